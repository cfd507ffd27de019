// Helpers of the SPH particle model tests: one particle's own values for
// driving a model body directly, and the SPH arrays of a small domain for
// running a model's run function on the host device over one range.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/kernel_particles_sph.h"
#include "gpu/particle_sph_bodies.h"
#include "materials/models/particle_device_common.h"

namespace sph_test {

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

inline float seq_of(const float s[6]) {
  return particles::sph_equivalent_stress(s);
}

// The SPH arrays of a domain of `ns` particles as the particle module lays
// them out (rows of 6 and 17 with stride ns); a run covers one range.
struct SphDomain {
  uint64_t ns;
  std::vector<uint32_t> state;
  std::vector<float> velgrad;
  std::vector<float4> position;
  std::vector<float> delta, pressure, strain, stress, history;
  std::vector<double> row = std::vector<double>(200, 0.0);

  explicit SphDomain(uint64_t n)
      : ns(n),
        state(n, 0u),
        velgrad(9 * n, 0.0f),
        position(n, float4{0.0f, 0.0f, 0.0f, 0.0f}),
        delta(n, 0.0f),
        pressure(n, 0.0f),
        strain(6 * n, 0.0f),
        stress(6 * n, 0.0f),
        history(17 * n, 0.0f) {}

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
    particles::sph_store_gradient(velgrad.data(), i, ns, g);
  }

  // `steps` calls of a run function over [first, first + count) on the
  // default stream, the arrays uploaded before and read back after.
  template <class Run>
  void run(Run runFunction, uint64_t first, uint64_t count, float dt, int steps = 1) {
    DeviceArray<uint32_t> dState(state);
    DeviceArray<float> dGrad(velgrad), dDelta(delta), dPressure(pressure), dStrain(strain),
        dStress(stress), dHistory(history);
    DeviceArray<float4> dPosition(position);
    particles::ParticlesMatArray a{};
    a.params = row.data();
    a.state = dState.get() + first;
    a.velgrad = dGrad.get();
    a.position = dPosition.get();
    a.densityChange = dDelta.get() + first;
    a.pressure = dPressure.get() + first;
    a.strain = dStrain.get() + first;
    a.stress = dStress.get() + first;
    a.history = dHistory.get() + first;
    a.historyAll = dHistory.get();
    const particles::SphMatLaunch launch{int64_t(count), 1, int64_t(ns), int64_t(ns),
                                         int64_t(first), 1, dt,          0.0f};
    for (int k = 0; k < steps; ++k) runFunction(nullptr, a, launch);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    state = dState.read();
    pressure = dPressure.read();
    strain = dStrain.read();
    stress = dStress.read();
    history = dHistory.read();
  }
};

}  // namespace sph_test
