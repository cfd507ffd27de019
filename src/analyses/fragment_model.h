// The equivalent box of a fragment.
#pragma once

#include <cstdint>

// Fills shape (nine values: three edge vectors) with the box of the
// fragment's volume whose edges lie along the principal axes of its inertia
// tensor (nine values about the centre of gravity, column by column) and
// keep the proportions of its principal moments. Degenerate tensors (zero,
// or moments that form no box) give a zero shape. Only the shape is made:
// the fragment's centre, velocity, spin and mass, the file class and the
// write flag do not enter it, and nothing is written.
void write_fragment_model_(int32_t fragment, int32_t file_class, int32_t write_flag,
                           const float* cog, const float* velo, const float* spin, float mass,
                           double volume, const double* inertia, float* shape);
