// Services of the model build and the mesh set-up that the model accessors
// use: the face list of an element and the face-matching rule.
#pragma once

#include <cstdint>
#include <span>

// Face-table indices of the element's local faces in local order and their
// count (4 for tetrahedra, 6 for hexahedra, 5 for prisms, 1 for a shell, 0
// for another class).
void element_face_list_(int32_t index, int32_t cls, std::span<int32_t, 6> faces, int32_t& count);

// Faces match when they have the same corners (four, the fourth 0 on a
// triangle) in the same cyclic order, in either direction. position: where
// b's first corner occurs in a (1-4, 0 when the faces differ); orientation
// +1 for the same cyclic order, -1 for the reverse.
void match_face_(std::span<const int32_t, 4> a, std::span<const int32_t, 4> b, int32_t& position,
                 int32_t& orientation);
