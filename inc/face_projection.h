// Location of a point on an element face (connectors, welds and bolts).
#pragma once

#include <cstdint>
#include <span>

// Locates x on the face of type ftype whose nodes (face node order) are
// `nodes` in coord (three reals per node): face coordinates into xi (a
// quadrilateral (s, t, 0), a triangle its three area coordinates), the signed
// normal distance into dist and the distance outside the face into outside
// (physical units for mode 1, parametric otherwise).
void face_parloc_point_quad_(std::span<const double> coord, const double* x, const int32_t* nodes,
                             int32_t ftype, double* xi, double& dist, double& outside,
                             int32_t mode);
void face_parloc_point_tri_(std::span<const double> coord, const double* x, const int32_t* nodes,
                            int32_t ftype, double* xi, double& dist, double& outside, int32_t mode);
// The same for face `face` of the face table at the current coordinates
// (its type chooses the triangle or quadrilateral search). Without
// convergence dist and outside are both 1e10.
void face_parloc_point_(std::span<const double, 3> point, int32_t face, std::span<double, 3> xi,
                        double& dist, double& outside, int32_t mode);
