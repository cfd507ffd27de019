// Material records, point states and loading drivers of the material tests.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "materials/mat_elastic.h"
#include "materials/mat_jc.h"
#include "materials/material_record.h"
#include "numerics.h"

using Record = std::array<double, mat_slot::kRecordWidth>;

// Record with density, E, nu and the derived shear and bulk moduli, as the
// card processing leaves it.
inline Record elastic_constants(double rho, double e_mod, double nu) {
  Record r{};
  r[mat_slot::kDensity] = rho;
  r[mat_slot::kYoungsModulus] = e_mod;
  r[mat_slot::kPoissonsRatio] = nu;
  r[mat_slot::kShearModulusCard] = r[mat_slot::kShearModulus] = e_mod / (2.0 * (1.0 + nu));
  r[mat_slot::kBulkModulus] = e_mod / (3.0 * (1.0 - 2.0 * nu));
  return r;
}

inline double shear_of(const Record& r) {
  return r[mat_slot::kShearModulus];
}
inline double bulk_of(const Record& r) {
  return r[mat_slot::kBulkModulus];
}

// A steel in SI units with Johnson-Cook hardening and no rate or thermal
// effect; the record defaults of the start-up applied.
struct JcCard {
  double a = 350e6, b = 275e6, n = 0.36, c = 0.0, m = 0.0;
  double t0 = 293.0, tm = 1793.0, eps0 = 1.0, cp = 0.0, k = 0.9;
  double d = 0.0, e = 0.0, eps_t = 0.0, limit = 0.0;
};

// Strain increment of point p at cycle c for the element-update tests: a
// stretch along x with shears that differ from point to point, so the
// points yield at different cycles.
inline void jc_test_increment(int32_t p, int32_t c, double* d) {
  const double f = 1.0 + 0.37 * p + 0.011 * c;
  d[0] = 4e-4 * f;
  d[1] = -1.5e-4 * f;
  d[2] = -1.2e-4 * (2.0 - 0.05 * p);
  d[3] = 1e-4 * (p % 3 - 1);
  d[4] = 2e-5 * p;
  d[5] = -3e-5 * (c % 4);
}

// The steel with a rate term, thermal softening and adiabatic heating.
inline JcCard jc_hot_card() {
  JcCard c;
  c.c = 0.014;
  c.m = 0.8;
  c.cp = 452.0;
  c.eps0 = 1e-3;
  return c;
}

inline Record jc_record(const JcCard& card) {
  using namespace mat_slot;
  Record r = elastic_constants(7850.0, 200e9, 0.3);
  r[kJcA] = card.a;
  r[kJcB] = card.b;
  r[kJcN] = card.n;
  r[kJcC] = card.c;
  r[kJcM] = card.m;
  r[kJcRoomTemperature] = card.t0;
  r[kJcMeltTemperature] = card.tm;
  r[kJcReferenceRate] = card.eps0;
  r[kJcHeatCapacity] = card.cp;
  r[kJcHeatFraction] = card.k;
  r[kJcSofteningD] = card.d;
  r[kJcSofteningE] = card.e;
  r[kJcTransitionStrain] = card.eps_t;
  r[kJcSofteningLimit] = card.limit;
  init_mat_jc_cmat_(r.data());
  return r;
}

// State of one integration point.
struct PointState {
  double strain[6] = {};
  double stress[6] = {};
  std::vector<double> hist;
  int32_t counter = 0;
  explicit PointState(int nsv) : hist(nsv, 0.0) {}
};

// A started Johnson-Cook point.
inline PointState jc_point(const Record& r) {
  PointState p(hist_slot::kJcCount);
  init_mat_jc_point(r.data(), p.stress, p.hist.data());
  return p;
}

// One Johnson-Cook update with the increment added to the total strain.
inline void jc_update(PointState& p, const double* deps, const Record& r, double dt) {
  for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
  mat_jc_point(p.strain, deps, p.stress, p.counter, p.hist.data(), r.data(), dt, NoDamage{});
}

// Uniaxial stress in x: the axial increment is prescribed and the two equal
// lateral increments are iterated (regula falsi with the Illinois rule on a
// bracket) until |sigma_yy| = |sigma_zz| < 1e-10 |sigma_xx|. The update is
// update(point, deps) on a copy of the point; the converged copy is kept.
template <class Update>
void uniaxial_stress_step(PointState& point, double axial, Update&& update) {
  auto trial = [&](double lateral, PointState& out) {
    out = point;
    const double deps[6] = {axial, lateral, lateral, 0.0, 0.0, 0.0};
    update(out, deps);
    return out.stress[1];
  };
  PointState lo = point, hi = point, mid = point;
  double x_lo = -axial, x_hi = 0.0;
  double f_lo = trial(x_lo, lo), f_hi = trial(x_hi, hi);
  int side = 0;
  for (int it = 0; it < 200; ++it) {
    const double x = (x_lo * f_hi - x_hi * f_lo) / (f_hi - f_lo);
    const double f = trial(x, mid);
    if (std::fabs(f) < 1e-10 * std::fabs(mid.stress[0])) break;
    if ((f < 0.0) == (f_lo < 0.0)) {
      x_lo = x, f_lo = f;
      if (side == -1) f_hi *= 0.5;
      side = -1;
    } else {
      x_hi = x, f_hi = f;
      if (side == 1) f_lo *= 0.5;
      side = 1;
    }
  }
  point = mid;
}

// A point driven by a deformation gradient: the co-rotated strain increment
// of each cycle from the polar decompositions of two cycles, the material
// update in the co-rotated frame, and the stress work per unit reference
// volume (midpoint rule with the volume ratio J).
struct Driven {
  PointState point;
  double u[6] = {1, 1, 1, 0, 0, 0}, u_inv[6] = {1, 1, 1, 0, 0, 0},
         rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double work = 0.0;
  double jacobian = 1.0;
  double stretch[6] = {1, 1, 1, 0, 0, 0};  // U of the cycle the update runs in
  explicit Driven(PointState p) : point(std::move(p)) {}
};

// Rotation by angle about the unit axis n, column by column.
inline void rotation(const double* n, double angle, double* r) {
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i + 3 * j] = t * n[i] * n[j] + (i == j ? c : 0.0);
  r[5] += s * n[0], r[7] -= s * n[0];
  r[6] += s * n[1], r[2] -= s * n[1];
  r[1] += s * n[2], r[3] -= s * n[2];
}

// One cycle to the deformation gradient f.
template <class Update>
inline void drive(Driven& d, const double* f, Update&& update) {
  double rot[9], u[6], u_inv[6], deps[6];
  polar_decomposition_(f, rot, u, u_inv);
  strain_increment_(u, d.u, u_inv, d.u_inv, deps);
  double before[6];
  for (int i = 0; i < 6; ++i) before[i] = d.point.stress[i];
  for (int i = 0; i < 6; ++i) d.point.strain[i] += deps[i];
  for (int i = 0; i < 6; ++i) d.stretch[i] = u[i];
  update(d.point, deps);
  const double jacobian = determinant_(f);
  const double j_mid = 0.5 * (jacobian + d.jacobian);
  for (int i = 0; i < 6; ++i) d.work += j_mid * 0.5 * (before[i] + d.point.stress[i]) * deps[i];
  d.jacobian = jacobian;
  for (int i = 0; i < 6; ++i) d.u[i] = u[i], d.u_inv[i] = u_inv[i];
  for (int i = 0; i < 9; ++i) d.rot[i] = rot[i];
}

// A rigid rotation of 90 degrees in 200 cycles about the skew axis (1, 2, 2)
// on top of the stretch: the objectivity check of every material. The final
// rotation goes to `turned` when given.
template <class Update>
inline void rotate_rigidly(Driven& d, const double* stretch, Update&& update,
                           double* turned = nullptr) {
  double axis[3] = {1.0, 2.0, 2.0}, length;
  normalize_(axis, length);
  double turn[9];
  for (int k = 1; k <= 200; ++k) {
    rotation(axis, 0.5 * M_PI * k / 200.0, turn);
    double f[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        f[i + 3 * j] = 0.0;
        for (int m = 0; m < 3; ++m) f[i + 3 * j] += turn[i + 3 * m] * stretch[m + 3 * j];
      }
    drive(d, f, update);
  }
  if (turned != nullptr)
    for (int i = 0; i < 9; ++i) turned[i] = turn[i];
}
