// Gas pressure on the coupled structure faces: the face buckets of the
// shadow test, the march from a sample point to the cell whose pressure acts
// on it, the orientation factor and the smoothing over neighbouring faces.
#pragma once

#include <cstdint>

#include "cfd/cfd_grid.h"

namespace cfd::face_loads {

// The pressure of an empty candidate slot.
constexpr float kEmptySlot = -1e20f;

// A cell the march found: its pressure and zero-based number.
struct Candidate {
  float p = kEmptySlot;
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

// Zero-based number of the cell holding x, -1 outside the grid (indices
// floored in double precision, so a point below a lower face is outside).
int64_t cell_of(const Grid& g, const double* x);

// The cells of one march whose pressure may act on its sample, in march
// order: the cells of code 1, then the open cell that ended it (`open`).
// At most one cell a position.
struct Path {
  int32_t count = 0;
  bool open = false;
  int64_t cell[5];
};

// Whether a cell of code 1 becomes a candidate: with the host's pressures,
// when it beats the empty slot (a pressure that is not a number never does).
struct HostPressureCounts {
  const float* pres;
  bool operator()(int64_t c) const { return pres[c] > kEmptySlot; }
};
// Pressures not known yet: every cell of code 1 counts; the caller checks
// the pressures against HostPressureCounts once it has them.
struct PressureUnknown {
  bool operator()(int64_t) const { return true; }
};

// The march of cfd_apply_pressure_search_ without the pressures: the cells
// it visits (which depend on the geometry, the codes, the buckets and the
// shadow flag only) into `path`; the shadow flag of the entry and the
// nearest hit as the search sets them, with `counts` telling whether a cell
// of code 1 filled slot 1.
template <class Counts>
void march_path(const SearchArrays& a, int32_t entry, int32_t face, int32_t element,
                const double* x0, const double* n, bool rebuild, Path& path, double& nearest,
                Counts counts);

// The candidates of a march path with the pressures `pres`: the highest
// cell of code 1 in slot 1, the open cell beside it (in slot 1 with a wind
// tunnel).
inline void candidates(const Path& path, const float* pres, bool tunnel, March& m) {
  const int32_t blocked = path.open ? path.count - 1 : path.count;
  for (int32_t k = 0; k < blocked; ++k) {
    const int64_t c = path.cell[k];
    const float p = pres[c];
    if (p > m.slot[0].p) m.slot[0] = {p, c}, m.count = 1;
  }
  if (!path.open) return;
  const int64_t c = path.cell[path.count - 1];
  const float p = pres[c];
  if (tunnel) {
    m.slot[0] = {p, c}, m.count = 1;
  } else {
    m.slot[m.count] = {p, c};
    ++m.count;
  }
}

// The march from sample point x0 of list entry `entry` (face `face` of
// element `element`) along the unit normal n: at most five positions at
// s hmin / 2, the face test of the buckets on a rebuild or for an entry
// flagged 2, the candidates of codes 1 and 0.
void cfd_apply_pressure_search_(const SearchArrays& a, int32_t entry, int32_t face, int32_t element,
                                const double* x0, const double* n, bool rebuild, March& m);

// Where a face pass on the GPU gas module takes the gas pressure from:
// `cells` brings the device's pressures of the listed cells (zero-based)
// into the host's copy, `whole` the whole field.
struct PressureFetch {
  void (*cells)(const int32_t* list, int64_t count);
  void (*whole)();
};

// cfd_apply_pressure_ on a pressure field the host does not hold: after a
// gas step the marches run first, then `fetch` brings the cells they
// visited, and the face values follow from those. Should one of those cells
// of code 1 hold no number (its march's shadow flags assumed one), the
// flags go back, the whole field comes and the marches run again. Null:
// the host's field as it stands.
void apply_pressure(const PressureFetch* fetch);
// The cells the last fetch of apply_pressure asked for (a cell as often as
// marches visited it).
int64_t fetched_cells();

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
