// Sheet forming on solid sheets: the forming direction of every hexahedron
// and prism (the pair of opposite faces spanning the sheet) and the node
// stacks through the sheet along which the thickness is measured.
#pragma once

#include <cstdint>
#include <span>

#include "database/slots.h"

// The solid classes that carry a forming direction, in the order the set-up
// and the thickness walk them.
inline constexpr int32_t kFormingClasses[6] = {2, 4, 6, 7, 8, 9};  // hexl hexq hexc pril priq pric

// The forming-direction array of a forming class (pric for any other code).
slot::I forming_dir_slot(int32_t cls);

// Stacks per element of a forming class (hexl, hexq, hexc, pril, priq, pric:
// 4, 9, 16, 3, 6, 10); 0 for any other class.
int32_t forming_stack_count(int32_t cls);

// Stacks of element-local node positions through the sheet of a quadratic
// and a cubic hexahedron, per forming direction d (row d - 1): consecutive
// runs of 3 (first, middle, last) and 4 (first, two middles, last).
extern const int32_t ihexq_thickness_node[3][27];
extern const int32_t ihexc_thickness_node[3][64];

// The stacks of an element of class cls with forming direction d (1-3,
// ignored by prisms): 16 rows of (first, middle 1, middle 2, last) taken from
// the element's node list `nodes` (local order); absent middles and rows
// beyond the class's count are 0, and tetrahedra and other codes give all 0.
void element_thickness_node_(int32_t cls, int32_t d, std::span<const int32_t> nodes,
                             std::span<int32_t, 64> stacks);
