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

// A node-to-face tie of a tied mesh (its record word 6 names the tied-mesh
// definition): it carries no mass of its own.
inline bool node_to_face_tie(const double* record) {
  return record[5] != 0.0;
}

// Mass factors of the node position classes 1-13 (ip_node_type2).
inline constexpr double kSpringMassFactor[13] = {
    1.0, 0.1, 3.498, 0.1, 0.15, 16.0, 0.3556, 2.3542, 7.0625, 0.1406, 0.8438, 5.0625, 0.1};

// Appends one 3-D spring between the parametric point xi1 (four values) of
// element 1 and xi2 of element 2: stiffness k, mass spread over both
// elements' nodes by the shape functions at the points, free length the
// points' distance, and the stable step 0.5 sqrt(mass / k) when step_flag
// is 1. The arrays grow by 1000 springs at a time.
void init_spring_3d_(int32_t element1, int32_t element2, int32_t class1, int32_t class2,
                     std::span<const double, 4> xi1, std::span<const double, 4> xi2, double k,
                     double mass, int32_t step_flag);
// The 3-D spring pass: each spring whose elements have not failed pulls its
// two points together; nodes take the shape-function shares.
void spring_3d_forces_();
