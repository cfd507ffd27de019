// Sphere and ellipsoid rows of the 3-D SPH model build: a cell-centred
// lattice over the cube around the shape, the points inside the shape kept.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model_sets.h"
#include "sph/build/sph_fill.h"
#include "sph/services/sph_services.h"

namespace sph {

// Fills spheres, hollow spheres and ellipsoids with cell-centred points. The lattice function
// turns the diameter and the wanted spacings into an even cell count, a step and a start per axis,
// and marks the lattice empty when an axis gets fewer than two cells. The filler returns at once
// on an empty lattice; otherwise it raises hmax and hands the shared lattice filler a function
// that gives a point's position and whether it lies in the shape.
SphSphereLattice sph_sphere_lattice_(int32_t type, std::span<const double> shape, double dx,
                                     double dy, double dz, int32_t formulation,
                                     std::array<int32_t, 3> symmetry) {
  SphSphereLattice b;
  b.ellipsoid = type == kGeoEllipsoid;
  b.centre = {shape[0], shape[1], shape[2]};
  double r = 0.0;
  if (b.ellipsoid) {
    b.semi = {shape[3], shape[4], shape[5]};
    r = std::max({shape[3], shape[4], shape[5]});
  } else {
    b.r_outer = shape[3];
    b.r_inner = shape[4];
    r = std::max(shape[3], shape[4]);
  }
  const double diameter = 2.0 * r;
  const double eps = static_cast<double>(0.01f);
  const std::array<double, 3> spacing{dx, dy, dz};
  std::array<int64_t, 3> cells{};
  for (size_t c = 0; c < 3; ++c) {
    const double q = diameter / spacing[c] + eps;
    // A NaN, infinite or huge quotient fails this range test and gives 0 cells, so the lattice
    // ends up empty and the cast never overflows.
    cells[c] = q >= 1.0 && q < 9.0e18 ? static_cast<int64_t>(q) : 0;
    // Odd counts drop by one: diameter 0.5 at spacing 0.1 gives 5.01, so 5 cells become 4 and the
    // step grows to 0.125.
    b.n[c] = cells[c] - cells[c] % 2;
  }
  if (cells[2] >= 2)
    b.factor = formulation == 1000 || formulation == 1006 ? 1.6 : 1.3;
  else
    b.factor = cells[1] <= 1 ? 2.0 : 1.3;
  b.empty = b.n[0] < 2 || b.n[1] < 2 || b.n[2] < 2;
  if (b.empty) return b;
  for (size_t c = 0; c < 3; ++c) {
    b.step[c] = diameter / static_cast<double>(static_cast<float>(b.n[c]));
    b.start[c] = b.centre[c] - r;
    // With symmetry the lattice begins at the plane, not on its negative side. Count and step stay
    // the same, so its far end may pass the shape, where inside_shape rejects the points.
    if (symmetry[c] == 1) b.start[c] = std::max(b.start[c], 0.0);
  }
  b.h = static_cast<float>(b.factor * std::max({b.step[0], b.step[1], b.step[2]}));
  b.volume = b.step[0] * b.step[1] * b.step[2];
  return b;
}

namespace {

// The cell-centre offset (i - 1/2) of index i, formed in single precision.
double half_cell(int64_t i) {
  return static_cast<double>(static_cast<float>(i) - 0.5f);
}

bool inside_shape(const SphSphereLattice& b, const double* x) {
  const double dx = x[0] - b.centre[0], dy = x[1] - b.centre[1], dz = x[2] - b.centre[2];
  if (b.ellipsoid) {
    const double u = dx / b.semi[0], v = dy / b.semi[1], w = dz / b.semi[2];
    return std::sqrt(u * u + v * v + w * w) < 1.0;
  }
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  // The relative margins keep points that rounding puts just across a surface. An inner radius of
  // 0 gives a solid sphere.
  return d < b.r_outer * 1.000001 && d >= b.r_inner * 0.999999;
}

}  // namespace

void sph_fill_sphere_(const SphSphereLattice& b, const SphCreationRules& rules,
                      const SphRowValues& row, int32_t pass, SphParticleArrays* arrays,
                      int64_t& count, float& hmax) {
  if (b.empty) return;
  hmax = std::max(hmax, b.h);
  auto point = [&b](int64_t i, int64_t j, int64_t k, double* local) {
    local[0] = b.start[0] + half_cell(i + 1) * b.step[0];
    local[1] = b.start[1] + half_cell(j + 1) * b.step[1];
    local[2] = b.start[2] + half_cell(k + 1) * b.step[2];
    return inside_shape(b, local);
  };
  sph_fill_lattice_(b.n[0], b.n[1], b.n[2], point, rules, b.h, row, pass, arrays, count);
}

}  // namespace sph
