// Gas pressure on the coupled structure faces: the face buckets of the
// shadow test, the march from a sample point to the cell whose pressure acts
// on it, the orientation factor and the smoothing over neighbouring faces.
#pragma once

#include <cstdint>

#include "cfd/cfd_grid.h"

namespace cfd::face_loads {

// A cell the march found: its pressure and zero-based number.
struct Candidate {
  float p = -1e20f;
  int64_t cell = -1;
};

// The march's results for one sample point: count 0, 1 or 2 candidates and
// the distance of the nearest structure hit along the ray.
struct March {
  int32_t count = 0;
  Candidate slot[2];
  double nearest = 1e20;
};

// What the march reads (zero-based pointers; face and node numbers 1-based
// into them). ptr and buk are null without face buckets.
struct SearchArrays {
  Grid grid;
  float hmin = 0.0f;
  const int32_t* block = nullptr;
  const float* pres = nullptr;
  const int32_t* ptr = nullptr;
  const int32_t* buk = nullptr;
  int32_t* fblock = nullptr;
  const int32_t* face1 = nullptr;  // 6 per face
  const double* norm = nullptr;    // 3 per face
  const int32_t* ext = nullptr;
  const double* coord = nullptr;  // 3 per node
  bool tunnel = false;            // a wind tunnel: the open cell always acts
};

// Zero-based number of the cell holding x, -1 outside the grid (indices cut
// toward zero in double precision).
int64_t cell_of(const Grid& g, const double* x);

// The march from sample point x0 of list entry `entry` (face `face` of
// element `element`) along the unit normal n: at most five positions at
// s hmin / 2, the face test of the buckets on a rebuild or for an entry
// flagged 2, the candidates of codes 1 and 0.
void cfd_apply_pressure_search_(const SearchArrays& a, int32_t entry, int32_t face, int32_t element,
                                const double* x0, const double* n, bool rebuild, March& m);

// Orientation factor of a face of type `type` with unit normal n.
double orientation_factor(int32_t type, const double* n);

// Rebuilds the face buckets of the list: the shadow flags cleared, every
// exterior list face registered in the cells of nonzero code that its corner
// box covers, in reverse list order within a cell. The bucket list grows when
// it cannot hold the registrations.
void rebuild_buckets(const Grid& g);

// `passes` smoothing passes over slot 1 of the face values (2 per face):
// 0.1 of a face's value moves to each exterior neighbour whose normal is
// within arccos 0.9 of its own.
void smooth_face_pressures(float* psmooth, int32_t faces, int32_t passes, const int32_t* neigh,
                           const int32_t* ext, const double* norm);

}  // namespace cfd::face_loads
