// Whether a point, projected along a direction, falls on a triangle.
#pragma once

#include <cstdint>

// Mode 0: sets hit to 1 (never clears it) when the direction is not parallel
// to the triangle (|unit normal . unit direction| >= 0.001) and the
// projection of the point along it onto the triangle's plane has all three
// area coordinates in (-0.001, 1.001); `extra` is left untouched.
void shadow_parloc_tri_(const double* x1, const double* x2, const double* x3, const double* point,
                        const double* direction, int32_t& hit, int32_t mode, double& extra);
