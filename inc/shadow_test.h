// Whether a ray from a point meets a triangle: the ray-triangle test of the
// shadowing of loaded faces, also used by other point queries.
#pragma once

#include <cstdint>

// The triangle (x1, x2, x3) is projected along the unit ray direction onto
// the plane through `point` normal to it; a ray within 0.001 of the
// triangle's plane (|unit normal . direction| < 0.001) or a projection of
// zero area never hits. Mode 0: hit is set to 1 (never cleared) when the
// point's area coordinates in the projection all lie in (-0.001, 1.001).
// Other modes: when they all lie in (-0.01, 1.01), `extra` receives the signed
// distance along the ray from the point to the triangle, and hit is set when
// it is positive; otherwise `extra` is left as it is.
void shadow_parloc_tri_(const double* x1, const double* x2, const double* x3, const double* point,
                        const double* direction, int32_t& hit, int32_t mode, double& extra);
