// One solid particle for the material-kernel tests: a hand-filled part
// record, history table and state, run through the per-particle body of
// either precision and either dimension.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "solid_material_bodies.h"

namespace solid_test {

using vesk::Real4;
using vesk::solid::Block;
using vesk::solid::History;
using vesk::solid::MaterialArrays;
using vesk::solid::Point;

inline constexpr uint32_t kSlots = 26;      // history values per particle
inline constexpr uint32_t kStateSlot = 26;  // 1-based "State" slot

template <class Real>
Real4<Real> v4(double x, double y, double z, double w) {
  return Real4<Real>{Real(x), Real(y), Real(z), Real(w)};
}

template <class Real>
struct Particle {
  std::vector<Real> props = std::vector<Real>(vesk::properties_number, Real(0));
  std::vector<Real> hist = std::vector<Real>(kSlots, Real(0));
  Real4<Real> pos = v4<Real>(0, 0, 0, 0.001);
  Real4<Real> sd = v4<Real>(0, 0, 0, 0), so = v4<Real>(0, 0, 0, 0);
  Real4<Real> rd = v4<Real>(0, 0, 0, 0), ro = v4<Real>(0, 0, 0, 0);
  Real rho = 0, e = 0, p = 0, c = 0, t_light = Real(1e15);
  uint32_t status = 0, part = 1;
  std::vector<int32_t> curve_ints;
  std::vector<double> curve_values;
  Block<Real> block{kStateSlot, Real(0.4), Real(2.5)};

  Real& prop(int k) { return props[static_cast<size_t>(k)]; }
  Real& slot(int k) { return hist[static_cast<size_t>(k)]; }
  Real state() const { return hist[kStateSlot - 1]; }

  // A deviatoric strain rate (dxx, dyy, dzz, dxy, dyz, dxz); dm formed.
  void rate(double xx, double yy, double zz, double xy = 0, double yz = 0, double xz = 0) {
    rd = v4<Real>(xx, yy, zz, (xx + yy + zz) / 3.0);
    ro = v4<Real>(xy, yz, xz, 0);
  }

  MaterialArrays<Real> arrays() {
    return MaterialArrays<Real>{&pos,
                                &rho,
                                &sd,
                                &so,
                                &e,
                                &p,
                                &c,
                                &rd,
                                &ro,
                                hist.data(),
                                &t_light,
                                &status,
                                &part,
                                props.data(),
                                curve_ints.empty() ? nullptr : curve_ints.data(),
                                curve_values.empty() ? nullptr : curve_values.data()};
  }

  // One material update; false when the sound speed came out negative.
  template <int Dim = 3>
  bool step(double dt, double dt_previous = -1, double time = 0) {
    if (dt_previous < 0) dt_previous = dt;
    return vesk::solid::solid_material_body<Dim>(0, arrays(), Real(dt), Real(dt_previous),
                                                 Real(time), 1, 0, block);
  }

  Point<Real> point() const { return Point<Real>{rho, e, p, c, pos.w, t_light, sd, so}; }
  History<Real> history() { return History<Real>{hist.data(), 1, 0, block.state_slot}; }

  double seq() const { return static_cast<double>(vesk::solid::equivalent_stress(sd, so)); }
};

// Relative difference, with an absolute floor for values near 0.
inline double rel(double a, double b, double floor = 1e-30) {
  const double scale = std::fmax(std::fabs(b), floor);
  return std::fabs(a - b) / scale;
}

}  // namespace solid_test
