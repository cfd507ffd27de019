// ID offsets of the include transformations, as the keyword reader keeps them
// (six 32-bit integers per transformation: node, element, part, material and
// other ID offset, and one further word).
#pragma once

#include <cstdint>
#include <span>

inline constexpr int kIncludeTransformWords = 6;

// Node, element and part ID offsets of a transformation; zeros for number 0
// (and for a number that defines no transformation).
void include_transform_id_off_(int32_t& node_offset, int32_t& element_offset, int32_t& part_offset,
                               int32_t transform_number);
// Material and other ID offsets of a transformation; zeros for number 0.
void include_transform_id_off2_(int32_t& material_offset, int32_t& other_offset,
                                int32_t transform_number);

// Filling the store (the keyword reader, and tests): defines transformation
// transform_number (1-based) with its six words.
void set_include_transform_record_(int32_t transform_number,
                                   std::span<const int32_t, kIncludeTransformWords> record);
void clear_include_transforms_();

// ---- Transformation states and the services that apply them ---------------------
//
// State n (n >= 1) of an include transformation maps a point x written in the
// included file to x0 + A x; ip_transform_rdat holds per state x0 (3), A (9,
// column by column) and three zeros, ip_transform_idat the six words above
// (the sixth is 1 when det A < 0, i.e. the state mirrors). Number 0 is the
// identity with zero offsets.
inline constexpr int kIncludeTransformReals = 15;

// Makes sure the state of list length `length` exists (building it from the
// TRANSFORM commands in the keyword store when states_built < length),
// returns its six words in `offsets` and, when a state is built, rebuilds the
// 160-character title prefix from the titles of the active TRANSFORM commands.
// list holds the entries +u / -u (0 for an end without an open transformation)
// of positions 1.. in list[0..].
void update_transformation_(std::span<const int32_t> list, int32_t length, int32_t& states_built,
                            std::span<char> title_prefix,
                            std::span<int32_t, kIncludeTransformWords> offsets);

void include_transform_coordinate_(double* x, int32_t transform_number);  // x := x0 + A x
void include_transform_radius_(double& r, int32_t transform_number);      // r := r |A e1|
// Rotation R = [b1, b2, b1 x b2] of the normalised first two columns of A:
// v := R v; M := R M (column by column); S := R S R^T (xx, yy, zz, xy, yz, zx).
// A zero first column leaves the argument unchanged.
void include_transform_vector_(double* v, int32_t transform_number);
void include_transform_matrix_(double* m, int32_t transform_number);
void include_transform_symm_tensor_(double* s, int32_t transform_number);
void include_transform_mirror_(int32_t& mirror, int32_t transform_number);
// x0 and A (column by column); the identity for number 0.
void include_transform_coefficients_(int32_t transform_number, std::span<double, 12> c);

// An 8-node list of a mirrored hexahedron: nodes 5..8 and 1..4 change places;
// any other n leaves the list unchanged.
void flip_mirror_(std::span<int32_t> nodes, int32_t n);
// Reorders the node list of an element of class code cls (solid classes
// 1..9, 100 shells) so that an element read in a mirrored include keeps a
// positive volume (shells: the normal of the mirror image). Other codes and
// lists shorter than the class's node count are left unchanged.
void mirror_element_nodes_(int32_t cls, std::span<int32_t> nodes);
