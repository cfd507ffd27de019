// Pressure smoothing for damage: every cycle the stress traces of the corner
// points of hexahedra and prisms of the METAL and HSS materials are summed
// at the element's corner nodes; every N cycles the node sums become node
// pressures, which the element shape functions carry back to the points of
// the elements whose material asks for smoothing (history variable 31 of
// METAL, 25 of HSS), where the damage driver reads them in place of the
// point's own pressure.
#pragma once

#include <cstdint>
#include <span>

#include "element_classes.h"

// Point coordinates of the smoothing per class (hexahedra xi, eta, zeta;
// prisms L1, L2, L3, zeta); null for the tetrahedra.
const double* smoothing_point_coordinates(int32_t cls);

// Pressure at point `point` (from 0) of class cls from the pressures of the
// element's corner nodes (8 for hexahedra, 6 for prisms).
double smoothing_point_pressure(int32_t cls, int32_t point, const double* corner_pressure);
// The same at the coordinates x of one point (3 for hexahedra, 4 for prisms).
double smoothing_pressure_at(int32_t cls, const double* x, const double* corner_pressure);

// One element class as the smoothing sees it: the element node lists (all
// nodes of an element, internal numbers from 1), the point stresses and the
// element state words.
struct SmoothingClass {
  int32_t cls = 0;
  int32_t count = 0;
  const int32_t* nodes = nullptr;
  const double* stress = nullptr;
  const int32_t* fail = nullptr;
};

// Accumulation of one class into psmooth (two values per node: the sum of
// stress traces and the number of contributions). contributes(e) says whether
// element e (from 1) is of a smoothed type; failed elements (state word 1)
// add nothing. Elements in increasing order, so the sums do not depend on the
// thread count.
template <class Contributes>
void smoothing_accumulate(const SmoothingClass& c, std::span<double> psmooth,
                          Contributes&& contributes);

// Averaging: split nodes (split_map, one entry per node: the master node, or
// the node itself / a non-positive value for none) first merged into their
// masters when `splitting`; then value 1 of every node becomes
// -sum / (3 count) (count 0 or 1: -sum / 3); the masters' values are copied
// back to their split copies.
void smooth_pressure_b_(std::span<double> psmooth, std::span<const int32_t> split_map,
                        bool splitting);

// Distribution of one class: for each element e with a target, the
// pressures of all its points from the node pressures go to store(e, point
// from 1, pressure). target(e) says whether element e receives them. The
// elements are distributed in parallel: target and store must be safe for
// distinct elements at once.
template <class Target, class Store>
void smoothing_distribute(const SmoothingClass& c, std::span<const double> psmooth, Target&& target,
                          Store&& store);

// The countdown of the distributions: true when this call distributes
// (countdown 0, reset to interval - 1), else the countdown is decremented.
bool smoothing_due(int32_t& countdown, int32_t interval);

// ---- The stage routines on the model database ----------------------------------------------

// The per-cycle entry of the material stage.
void smooth_pressure_dmg_();
// Accumulation of class cls (the split map is not used).
void smooth_pressure_a_(int32_t cls);
// Distribution to the points of class cls.
void smooth_pressure_c_(int32_t cls);
// Clears the node sums.
void smooth_pressure_d_();

// ---- Template bodies -----------------------------------------------------------------------

// Classes with fewer elements are distributed on the calling thread.
inline constexpr int32_t kSmoothingParallelRun = 256;

template <class Contributes>
void smoothing_accumulate(const SmoothingClass& c, std::span<double> psmooth,
                          Contributes&& contributes) {
  const int32_t nodes = kClassCorners[c.cls];
  const int32_t per = kClassNodes[c.cls];
  const int32_t points = kClassPoints[c.cls];
  for (int32_t e = 1; e <= c.count; ++e) {
    if (c.fail[e - 1] == 1 || !contributes(e)) continue;
    for (int32_t k = 0; k < nodes; ++k) {
      const int32_t n = c.nodes[static_cast<int64_t>(per) * (e - 1) + k];
      const double* s = c.stress + 6 * (static_cast<int64_t>(points) * (e - 1) + k);
      psmooth[2 * static_cast<size_t>(n - 1)] += s[0] + s[1] + s[2];
      psmooth[2 * static_cast<size_t>(n - 1) + 1] += 1.0;
    }
  }
}

template <class Target, class Store>
void smoothing_distribute(const SmoothingClass& c, std::span<const double> psmooth, Target&& target,
                          Store&& store) {
  const int32_t nodes = kClassCorners[c.cls];
  const int32_t per = kClassNodes[c.cls];
  const int32_t points = kClassPoints[c.cls];
  const double* coordinates = smoothing_point_coordinates(c.cls);
  const int32_t width = is_hexahedron(c.cls) ? 3 : 4;
  // Each element writes only its own points: elements in parallel.
#pragma omp parallel for schedule(static) if (c.count >= kSmoothingParallelRun)
  for (int32_t e = 1; e <= c.count; ++e) {
    if (!target(e)) continue;
    double corner[8];
    for (int32_t k = 0; k < nodes; ++k)
      corner[k] =
          psmooth[2 * static_cast<size_t>(c.nodes[static_cast<int64_t>(per) * (e - 1) + k] - 1)];
    for (int32_t i = 0; i < points; ++i)
      store(e, i + 1, smoothing_pressure_at(c.cls, coordinates + width * i, corner));
  }
}
