// Spring connectors: the set-ups that other subsystems call to add internal
// springs to the spring table.
#pragma once

#include <cstdint>
#include <span>

// Node-to-face spring at table position `index` (N_u + N_i after the caller
// raised N_i): side 1 the slave node with weights (1, 1), side 2 the face's
// nodes (3, 4, 6, 9, 10 or 16 for face types 1-6) with their position and
// velocity weights; word 6 the tied-mesh definition. The caller has grown
// the spring arrays.
void define_spring_connectivity_(int32_t index, int32_t slave_node,
                                 std::span<const int32_t> face_nodes,
                                 std::span<const double> position_weights,
                                 std::span<const double> velocity_weights, int32_t face_type,
                                 int32_t definition);

// Mass factors of the node position classes 1-13 (ip_node_type2).
inline constexpr double kSpringMassFactor[13] = {
    1.0, 0.1, 3.498, 0.1, 0.15, 16.0, 0.3556, 2.3542, 7.0625, 0.1406, 0.8438, 5.0625, 0.1};
// Nodes of the face types 1-6.
inline constexpr int32_t kFaceTypeNodes[6] = {3, 4, 6, 9, 10, 16};
