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
