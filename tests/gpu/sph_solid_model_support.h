// Helpers of the device SPH solid model tests: curve tables, a material row,
// one particle driven through a model body, a range of particles driven
// through a run function on the host device, and the tensor algebra of the
// rigid-rotation checks.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/kernel_particles_sph.h"
#include "gpu/particle_sph_bodies.h"
#include "materials/models/particle_device_point.h"

namespace sph_solid_test {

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

// Equivalent stress of a Voigt deviator in double.
inline double equivalent(const float* s) {
  double n = 0.0, t = 0.0;
  for (int i = 0; i < 3; ++i) n += double(s[i]) * s[i];
  for (int i = 3; i < 6; ++i) t += double(s[i]) * s[i];
  return std::sqrt(1.5 * n + 3.0 * t);
}

// SPH arrays of numSph particles as the particle module holds them; the run
// function gets the range [first, first + count).
struct SphArrays {
  explicit SphArrays(uint64_t numSph)
      : numSph(numSph),
        velgrad(9 * numSph, 0.0f),
        strain(6 * numSph, 0.0f),
        stress(6 * numSph, 0.0f),
        pressure(numSph, 0.0f),
        delta(numSph, 0.0f),
        density(numSph, 0.0f),
        history(particles::kSphHistory * numSph, 0.0f),
        position(numSph, float4{0.0f, 0.0f, 0.0f, 0.0f}),
        state(numSph, 0u) {}
  float& hist(uint64_t k, int value) { return history[(value - 1) * numSph + k]; }
  float& comp(std::vector<float>& rows, uint64_t k, int m) { return rows[m * numSph + k]; }
  std::array<double, 6> stress_of(uint64_t k) const {
    std::array<double, 6> s{};
    for (int m = 0; m < 6; ++m) s[m] = stress[m * numSph + k];
    return s;
  }
  uint64_t numSph;
  std::vector<float> velgrad, strain, stress, pressure, delta, density, history;
  std::vector<float4> position;
  std::vector<uint32_t> state;
};

// `steps` calls of the run function of material `type` on the range, with
// the arrays kept on the device between the calls.
inline void run_range(int64_t type, const Row& row, const Curves& curves, SphArrays& h,
                      uint64_t first, uint64_t count, float dt, int steps = 1) {
  DeviceArray<float> velgrad(h.velgrad), strain(h.strain), stress(h.stress), pressure(h.pressure),
      delta(h.delta), density(h.density), history(h.history);
  DeviceArray<float4> position(h.position);
  DeviceArray<uint32_t> state(h.state);
  std::vector<int32_t> ints = curves.ints;
  std::vector<double> values = curves.values;
  if (ints.empty()) ints.assign(10, 0);
  if (values.empty()) values.assign(2, 0.0);
  DeviceArray<int32_t> curveInts(ints);
  DeviceArray<double> curveValues(values);
  particles::ParticlesMatArray a{};
  a.params = row.v.data();
  a.curveInts = curveInts.get();
  a.curveValues = curveValues.get();
  a.state = state.get() + first;
  a.velgrad = velgrad.get();
  a.position = position.get();
  a.densityChange = delta.get() + first;
  a.density = density.get() + first;
  a.pressure = pressure.get() + first;
  a.strain = strain.get() + first;
  a.stress = stress.get() + first;
  a.history = history.get() + first;
  a.historyAll = history.get();
  particles::SphMatLaunch launch{};
  launch.count = static_cast<int64_t>(count);
  launch.subParts = 1;
  launch.numSph = static_cast<int64_t>(h.numSph);
  launch.stride = static_cast<int64_t>(h.numSph);
  launch.first = static_cast<int64_t>(first);
  launch.dt = dt;
  for (int s = 0; s < steps; ++s)
    EXPECT_TRUE(particles::runParticlesMaterial(type, nullptr, a, launch));
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  h.strain = strain.read();
  h.stress = stress.read();
  h.pressure = pressure.read();
  h.history = history.read();
  h.state = state.read();
}

// ---- Rigid rotation ---------------------------------------------------------------------

using Mat3 = std::array<std::array<double, 3>, 3>;

inline Mat3 matrix_of(const std::array<double, 6>& s) {
  return Mat3{{{s[0], s[3], s[5]}, {s[3], s[1], s[4]}, {s[5], s[4], s[2]}}};
}
inline std::array<double, 6> voigt_of(const Mat3& m) {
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
// Trace, J2 and J3 of a symmetric tensor.
inline std::array<double, 3> invariants(const std::array<double, 6>& s) {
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

// A rigid spin of 0.1 rad about a tilted axis, applied in `steps` calls of
// the run function (variant 3 before, 2 after the model) to particle 1 of
// three: the stress turns with the body and keeps its invariants, and the
// particles outside the range keep theirs.
inline void expect_rigid_spin(int64_t type, const Row& row, const Curves& curves, SphArrays& h) {
  const double norm = std::sqrt(0.09 + 0.25 + 0.64);
  const std::array<double, 3> n{0.3 / norm, 0.5 / norm, 0.8 / norm};
  const double rate = 20.0, angle = 0.1;
  const int steps = 2000;
  const float dt = float(angle / rate / steps);
  Mat3 g{};  // v = w x x
  g[0][1] = -rate * n[2], g[0][2] = rate * n[1];
  g[1][0] = rate * n[2], g[1][2] = -rate * n[0];
  g[2][0] = -rate * n[1], g[2][1] = rate * n[0];
  const particles::SphGradHalves halves{
      {float(0.5 * g[0][0]), float(0.5 * g[1][0]), float(0.5 * g[2][0]), float(0.5 * g[0][2]),
       float(0.5 * g[0][1]), float(0.5 * g[1][1]), float(0.5 * g[2][1]), float(0.5 * g[1][2]),
       float(0.5 * g[2][2])}};
  particles::sph_store_gradient(h.velgrad.data(), 1, h.numSph, halves);
  const std::array<double, 6> s0 = h.stress_of(1);
  const std::vector<float> outside = h.stress;
  run_range(type, row, curves, h, 1, 1, dt, steps);

  const Mat3 r = rotation(n, angle);
  const std::array<double, 6> expected =
      voigt_of(multiply(multiply(r, matrix_of(s0)), transpose(r)));
  const std::array<double, 6> got = h.stress_of(1);
  double scale = 0.0, moved = 0.0;
  for (double v : s0) scale = std::max(scale, std::fabs(v));
  for (int m = 0; m < 6; ++m) {
    EXPECT_NEAR(got[m], expected[m], 0.01 * scale) << m;
    moved = std::max(moved, std::fabs(expected[m] - s0[m]));
  }
  EXPECT_GT(moved, 0.1 * scale);
  const auto i0 = invariants(s0), i1 = invariants(got);
  EXPECT_NEAR(i1[0], i0[0], 1e-5 * scale);
  EXPECT_NEAR(i1[1], i0[1], 1e-5 * std::fabs(i0[1]));
  EXPECT_NEAR(i1[2], i0[2], 1e-5 * std::pow(i0[1], 1.5));
  for (uint64_t k : {0u, 2u})
    for (int m = 0; m < 6; ++m) EXPECT_EQ(h.stress[m * h.numSph + k], outside[m * h.numSph + k]);
}

}  // namespace sph_solid_test
