// Shared ground of the device SPH particle model tests: curve tables and
// material rows as the device reads them, one particle's values for driving
// a model body directly, the SPH arrays of a small domain run through a
// model's run function on the host device over one range, and the tensor
// algebra of the rigid-spin checks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/kernel_particles_sph.h"
#include "gpu/particle_sph_bodies.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/particle_device_common.h"
#include "materials/models/particle_device_point.h"

namespace sph_model_test {

// Curve tables in the device layout: 10 ints per curve, words 2 and 3 the
// 1-based first and last data points; the data as (x, y) pairs.
struct Curves {
  std::vector<int32_t> ints;
  std::vector<double> values;
  // Adds a curve and returns its 0-based index.
  int32_t add(const std::vector<std::pair<double, double>>& points) {
    const int32_t first = static_cast<int32_t>(values.size() / 2) + 1;
    for (const auto& [x, y] : points) {
      values.push_back(x);
      values.push_back(y);
    }
    const int32_t c = static_cast<int32_t>(ints.size() / 10);
    ints.insert(ints.end(), 10, 0);
    ints[10 * c + 1] = first;
    ints[10 * c + 2] = first + static_cast<int32_t>(points.size()) - 1;
    return c;
  }
  // Adds a curve and returns the material parameter that names it (the
  // curve's 0-based index plus 1).
  double param(const std::vector<std::pair<double, double>>& points) {
    return static_cast<double>(add(points) + 1);
  }
  TabulatedCurves view() const { return TabulatedCurves{ints.data(), values.data()}; }
};

// A material's 200-value row; set(k, v) writes parameter k (from 1).
struct Row {
  std::vector<double> v = std::vector<double>(200, 0.0);
  Row& set(int k, double value) {
    v[k - 1] = value;
    return *this;
  }
};

// A particle at rest: no strain, stress, pressure or history.
inline particles::SphPoint rest_point() {
  particles::SphPoint p{};
  return p;
}

// One particle's values with stride 1, for the point bodies.
struct Point {
  std::array<float, 6> stress{};
  float pressure = 0.0f;
  std::array<float, 17> h{};
  float& hist(int k) { return h[k - 1]; }
  float hist(int k) const { return h[k - 1]; }
  particles::SphRow6 stressRow() { return particles::SphRow6{stress.data(), 1}; }
  particles::SphHistoryRow historyRow() { return particles::SphHistoryRow{h.data(), 1}; }
};

// One particle's deviator, strain increment, pressure and history values.
struct OneParticle {
  float s[6] = {};
  float de[6] = {};
  float p = 0.0f;
  float h[17] = {};

  particles::SphRow6 stress() { return {s, 1}; }
  particles::SphRow6 strain() { return {de, 1}; }
  particles::SphHistoryRow history() { return {h, 1}; }
  float& H(int k) { return h[k - 1]; }
};

// Equivalent stress of a deviator as the device takes it.
inline float seq_of(const float s[6]) {
  return particles::sph_equivalent_stress(s);
}

// Equivalent stress of a Voigt deviator in double.
inline double equivalent(const float* s) {
  double n = 0.0, t = 0.0;
  for (int i = 0; i < 3; ++i) n += double(s[i]) * s[i];
  for (int i = 3; i < 6; ++i) t += double(s[i]) * s[i];
  return std::sqrt(1.5 * n + 3.0 * t);
}

using Mat3 = std::array<std::array<double, 3>, 3>;
using Voigt = std::array<double, 6>;  // xx, yy, zz, xy, yz, zx

inline Mat3 matrix_of(const Voigt& s) {
  return Mat3{{{s[0], s[3], s[5]}, {s[3], s[1], s[4]}, {s[5], s[4], s[2]}}};
}
inline Voigt voigt_of(const Mat3& m) {
  return {m[0][0], m[1][1], m[2][2], m[0][1], m[1][2], m[2][0]};
}
inline Mat3 multiply(const Mat3& a, const Mat3& b) {
  Mat3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}
inline Mat3 transpose(const Mat3& a) {
  Mat3 t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = a[j][i];
  return t;
}
// Rotation by `angle` about the unit axis n.
inline Mat3 rotation(const std::array<double, 3>& n, double angle) {
  const double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
  return Mat3{{{c + n[0] * n[0] * k, n[0] * n[1] * k - n[2] * s, n[0] * n[2] * k + n[1] * s},
               {n[1] * n[0] * k + n[2] * s, c + n[1] * n[1] * k, n[1] * n[2] * k - n[0] * s},
               {n[2] * n[0] * k - n[1] * s, n[2] * n[1] * k + n[0] * s, c + n[2] * n[2] * k}}};
}
inline Voigt rotated(const Mat3& r, const Voigt& s) {
  return voigt_of(multiply(multiply(r, matrix_of(s)), transpose(r)));
}
// Trace, J2 and J3 of a symmetric tensor.
inline std::array<double, 3> invariants(const Voigt& s) {
  const double p = (s[0] + s[1] + s[2]) / 3.0;
  Mat3 d = matrix_of(s);
  for (int i = 0; i < 3; ++i) d[i][i] -= p;
  double j2 = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) j2 += 0.5 * d[i][j] * d[j][i];
  const double j3 = d[0][0] * (d[1][1] * d[2][2] - d[1][2] * d[2][1]) -
                    d[0][1] * (d[1][0] * d[2][2] - d[1][2] * d[2][0]) +
                    d[0][2] * (d[1][0] * d[2][1] - d[1][1] * d[2][0]);
  return {3.0 * p, j2, j3};
}

// The stored halves of a velocity gradient G_ij = dv_i/dx_j.
inline particles::SphGradHalves halves_of(const Mat3& g) {
  return particles::SphGradHalves{{float(0.5 * g[0][0]), float(0.5 * g[1][0]),
                                   float(0.5 * g[2][0]), float(0.5 * g[0][2]),
                                   float(0.5 * g[0][1]), float(0.5 * g[1][1]),
                                   float(0.5 * g[2][1]), float(0.5 * g[1][2]),
                                   float(0.5 * g[2][2])}};
}

// The stored halves of the velocity gradient of a rigid spin of `rate`
// rad/s about the unit axis n (v = ω × x).
inline particles::SphGradHalves spin_halves(const std::array<double, 3>& n, double rate) {
  Mat3 g{};
  g[0][1] = -rate * n[2], g[0][2] = rate * n[1];
  g[1][0] = rate * n[2], g[1][2] = -rate * n[0];
  g[2][0] = -rate * n[1], g[2][1] = rate * n[0];
  return halves_of(g);
}

// The SPH arrays of a domain of numSph particles on the host, as the
// particle module lays them out (component m or history value m + 1 of SPH
// particle k at m * numSph + k). The density rows are there only when asked.
struct SphHostArrays {
  SphHostArrays(uint64_t numSph, bool withDensity, float smoothing)
      : numSph(numSph),
        state(numSph, 0u),
        velgrad(9 * numSph, 0.0f),
        strain(6 * numSph, 0.0f),
        stress(6 * numSph, 0.0f),
        pressure(numSph, 0.0f),
        delta(numSph, 0.0f),
        density(withDensity ? numSph : 0, 0.0f),
        history(particles::kSphHistory * numSph, 0.0f),
        position(numSph, float4{0.0f, 0.0f, 0.0f, smoothing}) {}

  Voigt stress_of(uint64_t k) const {
    Voigt v{};
    for (int m = 0; m < 6; ++m) v[m] = stress[m * numSph + k];
    return v;
  }
  void set_stress(uint64_t k, const Voigt& v) {
    for (int m = 0; m < 6; ++m) stress[m * numSph + k] = float(v[m]);
  }
  void set_gradient(uint64_t k, const particles::SphGradHalves& g) {
    particles::sph_store_gradient(velgrad.data(), k, numSph, g);
  }

  uint64_t numSph;
  std::vector<uint32_t> state;
  std::vector<float> velgrad, strain, stress, pressure, delta, density, history;
  std::vector<float4> position;
};

// Uploads the arrays (and the curves, when given), points a
// ParticlesMatArray at the range that starts at SPH particle `first`, calls
// step(a) `steps` times on the default stream and reads the state, strain,
// stress, pressure and history back.
template <class Step>
void run_on_device(SphHostArrays& h, const double* params, const Curves* curves, uint64_t first,
                   int steps, Step step) {
  DeviceArray<uint32_t> dState(h.state);
  DeviceArray<float> dVelgrad(h.velgrad), dStrain(h.strain), dStress(h.stress),
      dPressure(h.pressure), dDelta(h.delta), dHistory(h.history);
  DeviceArray<float4> dPosition(h.position);
  std::unique_ptr<DeviceArray<int32_t>> dInts;
  std::unique_ptr<DeviceArray<double>> dValues;
  particles::ParticlesMatArray a{};
  if (curves) {
    // Allocations of at least one element, for a material without curves.
    std::vector<int32_t> ints = curves->ints;
    std::vector<double> values = curves->values;
    ints.resize(std::max<size_t>(ints.size(), 10), 0);
    values.resize(std::max<size_t>(values.size(), 2), 0.0);
    dInts = std::make_unique<DeviceArray<int32_t>>(ints);
    dValues = std::make_unique<DeviceArray<double>>(values);
    a.curveInts = dInts->get();
    a.curveValues = dValues->get();
  }
  a.params = params;
  a.state = dState.get() + first;
  a.velgrad = dVelgrad.get();
  a.position = dPosition.get();
  a.densityChange = dDelta.get() + first;
  std::unique_ptr<DeviceArray<float>> dDensity;
  if (!h.density.empty()) {
    dDensity = std::make_unique<DeviceArray<float>>(h.density);
    a.density = dDensity->get() + first;
  }
  a.pressure = dPressure.get() + first;
  a.strain = dStrain.get() + first;
  a.stress = dStress.get() + first;
  a.history = dHistory.get() + first;
  a.historyAll = dHistory.get();
  for (int i = 0; i < steps; ++i) step(a);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  h.state = dState.read();
  h.strain = dStrain.read();
  h.stress = dStress.read();
  h.pressure = dPressure.read();
  h.history = dHistory.read();
}

using RunFunction = void (*)(cudaStream_t, const particles::ParticlesMatArray&,
                             const particles::SphMatLaunch&);

// numSph SPH particles, one material range [first, first + count) of them,
// with its material row and curves.
struct Range : SphHostArrays {
  Range(uint64_t numSph, uint64_t first, uint64_t count)
      : SphHostArrays(numSph, false, 0.01f), first(first), count(count), params(200, 0.0) {}

  float& s(int m, uint64_t k) { return stress[m * numSph + k]; }
  float& hist(int v, uint64_t k) { return history[(v - 1) * numSph + k]; }

  // `steps` calls of the run function with time step dt on the default
  // stream, the density change of each step as `delta` holds it.
  void run(RunFunction fn, float dt, int steps = 1) {
    particles::SphMatLaunch launch{};
    launch.count = int64_t(count);
    launch.numSph = int64_t(numSph);
    launch.first = int64_t(first);
    launch.dt = dt;
    run_on_device(*this, params.data(), &curves, first, steps,
                  [&](const particles::ParticlesMatArray& a) { fn(nullptr, a, launch); });
  }

  uint64_t first, count;
  std::vector<double> params;  // parameter k at params[k - 1]
  Curves curves;
};

// Particle 0 of `r` from a stressed deviator spun rigidly by 0.1 rad about
// the unit axis n in 2000 calls of fn: the stress turns with the body (to
// 1 % of its size), keeps its trace, keeps J2 and J3 to `drift` of
// themselves, and no plastic strain is booked.
inline void expect_range_spin(Range& r, RunFunction fn, const std::array<double, 3>& n,
                              double drift) {
  const double rate = 20.0, angle = 0.1;
  const int steps = 2000;
  const Voigt s0{-1.2e6, 0.35e6, 0.85e6, 0.45e6, -0.25e6, 0.8e6};  // deviatoric
  r.set_stress(0, s0);
  r.set_gradient(0, spin_halves(n, rate));
  r.run(fn, float(angle / rate / steps), steps);
  const Voigt want = rotated(rotation(n, angle), s0);
  const Voigt got = r.stress_of(0);
  for (int m = 0; m < 6; ++m) EXPECT_NEAR(got[m], want[m], 0.01 * 1.2e6) << m;
  const auto i0 = invariants(s0), i1 = invariants(got);
  EXPECT_NEAR(i1[0], i0[0], 1e-5 * std::max(1.2e6, std::fabs(i0[0])));
  EXPECT_NEAR(i1[1], i0[1], drift * i0[1]);
  EXPECT_NEAR(i1[2], i0[2], drift * std::pow(i0[1], 1.5));
  EXPECT_EQ(r.hist(1, 0), 0.0f);
}

// SPH arrays of numSph particles with density rows, for runs through the
// material dispatch.
struct SphArrays : SphHostArrays {
  explicit SphArrays(uint64_t numSph) : SphHostArrays(numSph, true, 0.0f) {}
  float& hist(uint64_t k, int value) { return history[(value - 1) * numSph + k]; }
  float& comp(std::vector<float>& rows, uint64_t k, int m) { return rows[m * numSph + k]; }
};

// `steps` calls of the run function of material `type` on the range, with
// the arrays kept on the device between the calls.
inline void run_range(int64_t type, const Row& row, const Curves& curves, SphArrays& h,
                      uint64_t first, uint64_t count, float dt, int steps = 1) {
  particles::SphMatLaunch launch{};
  launch.count = static_cast<int64_t>(count);
  launch.subParts = 1;
  launch.numSph = static_cast<int64_t>(h.numSph);
  launch.stride = static_cast<int64_t>(h.numSph);
  launch.first = static_cast<int64_t>(first);
  launch.dt = dt;
  run_on_device(h, row.v.data(), &curves, first, steps, [&](const particles::ParticlesMatArray& a) {
    EXPECT_TRUE(particles::runParticlesMaterial(type, nullptr, a, launch));
  });
}

// The SPH arrays of a domain of `ns` particles with a material row and no
// curves; a run covers one range.
struct SphDomain : SphHostArrays {
  explicit SphDomain(uint64_t n) : SphHostArrays(n, false, 0.0f), ns(n) {}

  float& s(int k, uint64_t i) { return stress[k * ns + i]; }
  float& e(int k, uint64_t i) { return strain[k * ns + i]; }
  float& h(int k, uint64_t i) { return history[(k - 1) * ns + i]; }
  // Parameter k of the material row.
  double& param(int k) { return row[k - 1]; }

  // Velocity gradient G_ij = dv_i/dx_j of particle i, stored as halves.
  void set_gradient(uint64_t i, const float G[3][3]) {
    particles::SphGradHalves g{{0.5f * G[0][0], 0.5f * G[1][0], 0.5f * G[2][0], 0.5f * G[0][2],
                                0.5f * G[0][1], 0.5f * G[1][1], 0.5f * G[2][1], 0.5f * G[1][2],
                                0.5f * G[2][2]}};
    SphHostArrays::set_gradient(i, g);
  }

  // `steps` calls of a run function over [first, first + count) on the
  // default stream, the arrays uploaded before and read back after.
  template <class Run>
  void run(Run runFunction, uint64_t first, uint64_t count, float dt, int steps = 1) {
    const particles::SphMatLaunch launch{int64_t(count), 1, int64_t(ns), int64_t(ns),
                                         int64_t(first), 1, dt,          0.0f};
    run_on_device(*this, row.data(), nullptr, first, steps,
                  [&](const particles::ParticlesMatArray& a) { runFunction(nullptr, a, launch); });
  }

  uint64_t ns;
  std::vector<double> row = std::vector<double>(200, 0.0);
};

// Spin axes of the rigid-rotation tests: x, y, z and a tilted one.
inline const std::array<std::array<double, 3>, 4> kSpinAxes = {
    {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {0.3, 0.5, 0.8}}};

// A rigid spin of 0.1 rad about `axis` (a tilted one unless given), applied
// in `steps` calls of the run function (variant 3 before, 2 after the model)
// to particle 1 of three: the stress turns with the body and keeps its
// invariants, and the particles outside the range keep theirs.
inline void expect_rigid_spin(int64_t type, const Row& row, const Curves& curves, SphArrays& h,
                              const std::array<double, 3>& axis = {0.3, 0.5, 0.8}) {
  const double norm = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  const std::array<double, 3> n{axis[0] / norm, axis[1] / norm, axis[2] / norm};
  const double rate = 20.0, angle = 0.1;
  const int steps = 2000;
  const float dt = float(angle / rate / steps);
  h.set_gradient(1, spin_halves(n, rate));
  const std::array<double, 6> s0 = h.stress_of(1);
  const std::vector<float> outside = h.stress;
  run_range(type, row, curves, h, 1, 1, dt, steps);

  const Voigt expected = rotated(rotation(n, angle), s0);
  const std::array<double, 6> got = h.stress_of(1);
  double scale = 0.0, moved = 0.0;
  for (double v : s0) scale = std::max(scale, std::fabs(v));
  for (int m = 0; m < 6; ++m) {
    EXPECT_NEAR(got[m], expected[m], 0.01 * scale) << m;
    moved = std::max(moved, std::fabs(expected[m] - s0[m]));
  }
  // The spin turns the stress visibly: about a coordinate axis some
  // components keep their values, so 5 % of its size is asked there.
  const bool tilted = axis[0] != 0.0 && axis[1] != 0.0 && axis[2] != 0.0;
  EXPECT_GT(moved, (tilted ? 0.1 : 0.05) * scale);
  const auto i0 = invariants(s0), i1 = invariants(got);
  EXPECT_NEAR(i1[0], i0[0], 1e-5 * scale);
  EXPECT_NEAR(i1[1], i0[1], 1e-5 * std::fabs(i0[1]));
  EXPECT_NEAR(i1[2], i0[2], 1e-5 * std::pow(i0[1], 1.5));
  for (uint64_t k : {0u, 2u})
    for (int m = 0; m < 6; ++m) EXPECT_EQ(h.stress[m * h.numSph + k], outside[m * h.numSph + k]);
}

}  // namespace sph_model_test
