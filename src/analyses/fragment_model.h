// The equivalent box of a fragment.
#pragma once

#include <cstdint>

// Fills shape (nine values: three edge vectors) with the box of the
// fragment's volume whose edges lie along the principal axes of its inertia
// tensor (nine values about the centre of gravity, column by column) and
// keep the proportions of its principal moments. Degenerate tensors (zero,
// or moments that form no box) give a zero shape. Only the volume and the
// tensor enter the shape. With write flag 1 a fragment with a box is also
// written as keyword text to unit 600 + file_class, when that unit is open:
// "*COORDINATE_SYSTEM_FIXED" f at the centre of gravity with the first two
// box axes as its directions, "*GEOMETRY_BOX" f and "*COMPONENT_BOX" f (part
// f, one element each way) from minus to plus the half edges in that system,
// and "*INITIAL_VELOCITY" of part f: the velocity, and the spin about the
// centre. The mass is not read.
void write_fragment_model_(int32_t fragment, int32_t file_class, int32_t write_flag,
                           const float* cog, const float* velo, const float* spin, float mass,
                           double volume, const double* inertia, float* shape);
