// Contact of element-free components: analytic cylinders and truncated cones
// attached to a part push the exterior mesh nodes inside them out by a
// penalty force, and collect the reaction force and moment for the rigid-body
// stage.
//
// Arrays are spans over the model's 1-based arrays (entry j at [j - 1]):
// component records 100 words each, coordinates three per node, forces three
// 32-bit reals per node.
#pragma once

#include <cstdint>
#include <span>

namespace efc {
inline constexpr int kWords = 100;   // words per component record
inline constexpr int kCylinder = 5;  // integer word 1: the only type in contact
inline constexpr int kCells = 1000;  // largest number of grid cells
inline constexpr int kForce = 51;    // real words 51-53: force on the component
inline constexpr int kMoment = 54;   // real words 54-56: moment about the reference point
}  // namespace efc

// Stiffness factor of the push by node kind (ip_node_type2); kinds outside
// 1-13 take the factor of a node of linear elements.
double efc_kind_factor(int32_t kind);

// Cell grid of the exterior nodes (at most 1,000 cells), rebuilt from
// scratch: pointers (1,001 entries) and cell_nodes (one per node) as a
// counting sort, the nodes of cell c at positions pointers(c) ..
// pointers(c + 1) - 1 in increasing node number. counts, lower corner and
// cell widths describe the grid; false when no node is exterior.
struct EfcGrid {
  int32_t counts[3] = {1, 1, 1};
  double lower[3] = {0, 0, 0};
  double width[3] = {0, 0, 0};
};
bool build_efc_grid(std::span<const double> coordinates, std::span<const int32_t> exterior,
                    int32_t nodes, std::span<int32_t> pointers, std::span<int32_t> cell_nodes,
                    EfcGrid& grid);

// Pushes every exterior node inside a type-5 component out along the
// component's surface normal with 0.2 x factor(kind) x depth x mass / dt^2,
// added to forces; the component's words 51-53 lose and words 54-56 gain the
// reaction's force and moment about its reference point.
void contact_efc_1_(std::span<const int32_t> component_integers, std::span<double> component_reals,
                    std::span<int32_t> pointers, std::span<int32_t> cell_nodes,
                    std::span<const double> coordinates, std::span<const double> masses,
                    std::span<float> forces, std::span<const int32_t> exterior,
                    std::span<const int32_t> kinds, int32_t components, int32_t nodes, double dt);
