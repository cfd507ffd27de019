/*
 * Searches a set of surface faces for the one nearest to a point by testing each candidate as one
 * or two triangles. The entry at the bottom settles the empty set and passes the node coordinates
 * to the search above it. Cheap filters run first, and a bounding sphere then drops faces that
 * cannot beat the best distance so far.
 */
#include "surface_distance.h"

#include <algorithm>
#include <cmath>

#include "database.h"
#include "model_sets.h"
#include "numerics.h"

namespace {

constexpr double kNoFace = 1e20;
// Lies below kNoFace, so a tested face whose distance stays at this start value still replaces the
// no-face result.
constexpr double kFaceStart = 1e10;
constexpr double kDirectionCosine = 0.3;

}  // namespace

void distance_to_surface_1_(const double* point, const int32_t* faces, int32_t n, double& distance,
                            int32_t list_flag, int32_t exterior_flag, int32_t direction_flag,
                            double* direction, int32_t& nearest, const double* coordinates) {
  distance = kNoFace;
  nearest = 1;
  bool directed = false;
  if (direction_flag == 1 && direction != nullptr) {
    double length = 0.0;
    // Rescales the caller's own vector; a zero-length direction turns the filter off instead of
    // rejecting faces.
    normalize_(direction, length);
    directed = length > 0.0;
  }
  const auto x = [coordinates](int32_t node) { return coordinates + 3LL * (node - 1); };
  for (int32_t k = 1; k <= n; ++k) {
    // nearest reports k, not f: with faces {7, 9} and face 9 closest, it returns 2.
    const int32_t f = list_flag == 1 ? faces[k - 1] : k;
    if (f < 1) continue;
    if (exterior_flag == 1 && db_at(slot::ip_face_ext, f) == 0) continue;
    const int32_t* w = &db_at(slot::ip_face_1, 6LL * (f - 1) + 1);
    if (w[0] < 1 || w[1] < 1 || w[2] < 1) continue;
    const double* x1 = x(w[0]);
    const double* x2 = x(w[1]);
    const double* x3 = x(w[2]);
    // A triangle repeats its third corner, so the cross product of the diagonals below still gives
    // its normal.
    const double* x4 = w[3] > 0 ? x(w[3]) : x3;
    // The measure is at least 0.999 of the true distance, which is at least
    // the distance to the sphere around the corners: a face whose bound
    // exceeds the best so far cannot win (nor tie), and needs no test.
    if (distance < kNoFace) {
      const double* corner[4] = {x1, x2, x3, x4};
      const int corners = w[3] > 0 ? 4 : 3;
      double centre[3] = {0.0, 0.0, 0.0};
      for (int j = 0; j < corners; ++j)
        for (int i = 0; i < 3; ++i) centre[i] += corner[j][i] / corners;
      // Holds a squared radius until the root is taken in the bound. With the centre 10 away and a
      // radius of 2, the bound is 7.992, so a best distance of 5 skips the face.
      double reach = 0.0;
      for (int j = 0; j < corners; ++j) {
        const double d[3] = {corner[j][0] - centre[0], corner[j][1] - centre[1],
                             corner[j][2] - centre[2]};
        reach = std::max(reach, dot_(d, d));
      }
      const double d[3] = {point[0] - centre[0], point[1] - centre[1], point[2] - centre[2]};
      const double bound = 0.999 * (std::sqrt(dot_(d, d)) - std::sqrt(reach));
      if (bound > distance * (1.0 + 1e-12)) continue;
    }
    double a[3], b[3], normal[3], length = 0.0;
    for (int i = 0; i < 3; ++i) a[i] = x3[i] - x1[i], b[i] = x4[i] - x2[i];
    cross_(a, b, normal);
    normalize_(normal, length);
    if (length == 0.0) continue;
    if (directed && dot_(normal, direction) < kDirectionCosine) continue;
    double face_distance = kFaceStart, signed_distance = 0.0;
    const int32_t type = w[4];
    geo_check_inside_(x1, x2, x3, point, signed_distance, face_distance);
    if (!(type == 1 || type == 3 || type == 5) && w[3] > 0)
      geo_check_inside_(x1, x3, x4, point, signed_distance, face_distance);
    // The strict comparison keeps the earliest face on a tie.
    if (face_distance < distance) {
      distance = face_distance;
      nearest = k;
    }
  }
}

void distance_to_surface_(const double* point, const int32_t* faces, int32_t n, double& distance,
                          int32_t list_flag, int32_t exterior_flag, int32_t direction_flag,
                          double* direction, int32_t& nearest) {
  if (n < 1) {
    distance = kNoFace;
    nearest = 1;
    return;
  }
  distance_to_surface_1_(point, faces, n, distance, list_flag, exterior_flag, direction_flag,
                         direction, nearest, &db_at(slot::ip_node_coord, 1));
}
