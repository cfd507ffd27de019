// Shared ground of the device SPH particle model tests: curve tables as the
// device holds them, one particle's values for driving a model body
// directly, one SPH material range run through a model's run function on
// the host device, and the rotation helpers of the rigid-spin tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/kernel_particles_sph.h"
#include "gpu/particle_sph_bodies.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/particle_device_common.h"

namespace sph_model_test {

// Curve records of 10 ints (the 1-based first and last point numbers at
// positions 1 and 2) and (x, y) pairs.
struct Curves {
  std::vector<int32_t> ints;
  std::vector<double> values;

  // Adds a curve and returns the material parameter that names it (the
  // curve's 0-based index plus 1).
  double add(const std::vector<std::pair<double, double>>& points) {
    const size_t c = ints.size() / 10;
    ints.resize(ints.size() + 10, 0);
    ints[10 * c + 1] = static_cast<int32_t>(values.size() / 2 + 1);
    for (const auto& [x, y] : points) {
      values.push_back(x);
      values.push_back(y);
    }
    ints[10 * c + 2] = static_cast<int32_t>(values.size() / 2);
    return static_cast<double>(c + 1);
  }
  TabulatedCurves table() const { return TabulatedCurves{ints.data(), values.data()}; }
};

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

// The stored halves of the velocity gradient of a rigid spin of `rate`
// rad/s about the unit axis n (v = ω × x).
inline particles::SphGradHalves spin_halves(const std::array<double, 3>& n, double rate) {
  Mat3 g{};
  g[0][1] = -rate * n[2], g[0][2] = rate * n[1];
  g[1][0] = rate * n[2], g[1][2] = -rate * n[0];
  g[2][0] = -rate * n[1], g[2][1] = rate * n[0];
  return particles::SphGradHalves{{float(0.5 * g[0][0]), float(0.5 * g[1][0]),
                                   float(0.5 * g[2][0]), float(0.5 * g[0][2]),
                                   float(0.5 * g[0][1]), float(0.5 * g[1][1]),
                                   float(0.5 * g[2][1]), float(0.5 * g[1][2]),
                                   float(0.5 * g[2][2])}};
}

using RunFunction = void (*)(cudaStream_t, const particles::ParticlesMatArray&,
                             const particles::SphMatLaunch&);

// numSph SPH particles, one material range [first, first + count) of them;
// all arrays are whole SPH arrays on the host (component m or history value
// m + 1 of SPH particle k at m * numSph + k).
struct Range {
  Range(uint64_t numSph, uint64_t first, uint64_t count)
      : numSph(numSph), first(first), count(count), params(200, 0.0), state(numSph, 0u),
        velgrad(9 * numSph, 0.0f), strain(6 * numSph, 0.0f), stress(6 * numSph, 0.0f),
        pressure(numSph, 0.0f), delta(numSph, 0.0f), history(17 * numSph, 0.0f),
        position(numSph, float4{0.0f, 0.0f, 0.0f, 0.01f}) {}

  float& s(int m, uint64_t k) { return stress[m * numSph + k]; }
  float& hist(int v, uint64_t k) { return history[(v - 1) * numSph + k]; }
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

  // `steps` calls of the run function with time step dt on the default
  // stream, the density change of each step as `delta` holds it.
  void run(RunFunction fn, float dt, int steps = 1) {
    // Allocations of at least one element, for a material without curves.
    std::vector<int32_t> ints = curves.ints;
    std::vector<double> values = curves.values;
    ints.resize(std::max<size_t>(ints.size(), 10), 0);
    values.resize(std::max<size_t>(values.size(), 2), 0.0);
    DeviceArray<int32_t> dInts(ints);
    DeviceArray<double> dValues(values);
    DeviceArray<uint32_t> dState(state);
    DeviceArray<float> dVelgrad(velgrad), dStrain(strain), dStress(stress), dPressure(pressure),
        dDelta(delta), dHistory(history);
    DeviceArray<float4> dPosition(position);
    particles::ParticlesMatArray a{};
    a.params = params.data();
    a.curveInts = dInts.get();
    a.curveValues = dValues.get();
    a.state = dState.get() + first;
    a.velgrad = dVelgrad.get();
    a.position = dPosition.get();
    a.densityChange = dDelta.get() + first;
    a.pressure = dPressure.get() + first;
    a.strain = dStrain.get() + first;
    a.stress = dStress.get() + first;
    a.history = dHistory.get() + first;
    a.historyAll = dHistory.get();
    particles::SphMatLaunch launch{};
    launch.count = int64_t(count);
    launch.numSph = int64_t(numSph);
    launch.first = int64_t(first);
    launch.dt = dt;
    for (int i = 0; i < steps; ++i) fn(nullptr, a, launch);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    state = dState.read();
    strain = dStrain.read();
    stress = dStress.read();
    pressure = dPressure.read();
    history = dHistory.read();
  }

  uint64_t numSph, first, count;
  std::vector<double> params;  // parameter k at params[k - 1]
  Curves curves;
  std::vector<uint32_t> state;
  std::vector<float> velgrad, strain, stress, pressure, delta, history;
  std::vector<float4> position;
};

}  // namespace sph_model_test
