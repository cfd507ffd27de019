// Location of a point on an element face.
#include "face_projection.h"

// placeholder: no face search yet; gives the face centre, distance 0, outside 1e20.
void face_parloc_point_quad_(std::span<const double>, const double*, const int32_t*, int32_t,
                             double* xi, double& dist, double& outside, int32_t) {
  xi[0] = xi[1] = xi[2] = 0.0;
  dist = 0.0;
  outside = 1e20;
}

// placeholder: no face search yet; gives the centroid, distance 0, outside 1e20.
void face_parloc_point_tri_(std::span<const double>, const double*, const int32_t*, int32_t,
                            double* xi, double& dist, double& outside, int32_t) {
  xi[0] = xi[1] = xi[2] = 1.0 / 3.0;
  dist = 0.0;
  outside = 1e20;
}
