// Run functions of the fluid, HJC concrete and JH ceramic SPH models on the
// host device, over one range of a small SPH domain: only the range's active
// particles change, the particle size of the range's own positions drives
// the viscosity, the viscous fluid takes its strain increment from the
// velocity gradient, solids under a rigid spin keep their invariants, and a
// failed model launch ends the run naming its kernel file.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "gpu/gpu_api_test_support.h"
#include "gpu/kernel_particles_sph.h"
#include "gpu/particles/sph_model_support.h"

namespace {

using sph_model_test::SphDomain;

class SphMatRun : public gpu_test::GpuLayerTest {};

// A fluid range [2, 4) of five SPH particles: a compressed step raises the
// pressure by −K·Δ plus the viscous part of the particle's own size; the
// particle with a nonzero state word and those outside the range keep
// their values.
TEST_F(SphMatRun, FluidRangeAndParticleSize) {
  SphDomain d(5);
  d.param(1) = 1000;
  d.param(2) = 2e9;
  d.param(4) = -1e5;
  for (uint64_t i = 0; i < 5; ++i) {
    d.delta[i] = -1e-5f;
    d.pressure[i] = 7.0f;
    d.position[i].w = 0.01f * float(i + 1);
    d.s(3, i) = 5.0f;
  }
  d.state[3] = 1;
  // A velocity gradient that the strain calls would turn into a strain
  // increment and a rotation: the inviscid fluid launches neither.
  const float spin[3][3] = {{0.0f, 3.0f, 1.0f}, {-1.0f, 0.0f, 2.0f}, {0.5f, -2.0f, 0.0f}};
  for (uint64_t i = 0; i < 5; ++i) d.set_gradient(i, spin);
  const float dt = 1e-6f;
  d.run(runParticlesMatFluid, 2, 2, dt);
  const float q = (-1e-5f / dt) * 0.12f * std::sqrt(2e9f * 1000.0f) * 0.03f;
  EXPECT_NEAR(d.pressure[2], 7.0f + 2e4f - q, 1e-5f * std::fabs(q));
  EXPECT_NEAR(d.h(5, 2), -q, 1e-5f * std::fabs(q));
  EXPECT_NEAR(d.h(10, 2), -1e-5f, 1e-12f);
  for (uint64_t i : {0u, 1u, 3u, 4u}) {
    EXPECT_EQ(d.pressure[i], 7.0f) << i;
    EXPECT_EQ(d.h(10, i), 0.0f) << i;
  }
  for (uint64_t i = 0; i < 5; ++i) {
    EXPECT_EQ(d.s(3, i), 5.0f) << "inviscid: stresses kept";
    EXPECT_EQ(d.e(3, i), 0.0f) << "inviscid: no strain increment";
  }
}

// Two fluid ranges of different bulk moduli run one after the other on the
// same stream: each run copies its own constant block.
TEST_F(SphMatRun, EachRunCopiesItsOwnBlock) {
  SphDomain d(4);
  d.param(1) = 1000;
  d.param(4) = -1e5;
  for (uint64_t i = 0; i < 4; ++i) d.delta[i] = -1e-5f;
  d.param(2) = 2e9;
  d.run(runParticlesMatFluid, 0, 2, 1e-6f);
  d.param(2) = 1e9;
  d.run(runParticlesMatFluid, 2, 2, 1e-6f);
  for (uint64_t i = 0; i < 4; ++i) EXPECT_NEAR(d.pressure[i], i < 2 ? 2e4f : 1e4f, 1e-2f) << i;
}

// A viscous fluid under a simple shear v_x = g·y: s_xy = μ·g after the
// strain call, the model and the rotation call.
TEST_F(SphMatRun, ViscousFluidShear) {
  SphDomain d(3);
  d.param(1) = 1000;
  d.param(2) = 2e9;
  d.param(3) = 1e-3;
  d.param(4) = -1e5;
  const float g = 100.0f;
  const float G[3][3] = {{0.0f, g, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  for (uint64_t i = 0; i < 3; ++i) d.set_gradient(i, G);
  d.run(runParticlesMatFluid, 1, 2, 1e-6f);
  for (uint64_t i : {1u, 2u}) {
    EXPECT_NEAR(d.s(3, i), 1e-3f * g, 1e-6f) << i;
    EXPECT_NEAR(d.s(0, i) + d.s(1, i) + d.s(2, i), 0.0f, 1e-9f) << i;
    EXPECT_NEAR(d.e(3, i), 0.5f * g * 1e-6f, 1e-12f) << i;
  }
  EXPECT_EQ(d.s(3, 0), 0.0f);
}

// Invariants of a deviator: J2 and J3.
void invariants(const float s[6], double& j2, double& j3) {
  const double xx = s[0], yy = s[1], zz = s[2], xy = s[3], yz = s[4], zx = s[5];
  j2 = 0.5 * (xx * xx + yy * yy + zz * zz) + xy * xy + yz * yz + zx * zx;
  j3 = xx * (yy * zz - yz * yz) - xy * (xy * zz - yz * zx) + zx * (xy * yz - yy * zx);
}

// A stressed solid particle below its strength under a rigid spin about z
// (0.1 rad in 8000 steps): σ is rotated, its invariants and the pressure
// stay.
TEST_F(SphMatRun, SolidsKeepTheirInvariantsUnderRigidRotation) {
  struct Row {
    const char* model;
    void (*run)(cudaStream_t, const particles::ParticlesMatArray&, const particles::SphMatLaunch&);
    int G, K1;  // row places of the shear and bulk moduli
    double g, k;
  };
  const Row rows[] = {{"HJC", runParticlesMatHJCConcrete, 43, 22, 14.86e9, 85e9},
                      {"JH", runParticlesMatJHCeramic, 43, 20, 193e9, 204.785e9}};
  for (const Row& r : rows) {
    SphDomain d(2);
    d.param(r.G) = r.g;
    d.param(r.K1) = r.k;
    if (r.model[0] == 'H') {
      const double p[] = {0.79, 1.6,   0.61,  0.0, 48e6, 4e6, 1.0,  0.01,   7.0,
                          16e6, 0.001, 800e6, 0.1, 0.04, 1.0, 85e9, -171e9, 208e9};
      for (int k = 0; k < 18; ++k) d.param(7 + k) = p[k];
    } else {
      const double p[] = {0.96, 0.35,   0.0, 1.0,  0.65, 1.0,       0.37e9, 0.0,
                          0.0,  1.46e9, 1.0, 0.48, 0.48, 204.785e9, 0.0,    0.0};
      for (int k = 0; k < 16; ++k) d.param(7 + k) = p[k];
      d.param(25) = 2e9;
    }
    // A mildly compressed particle with a deviator below its strength.
    const double mu = 1e-4;
    d.h(10, 1) = r.model[0] == 'H' ? float(std::log(1.0 - mu)) : float(-std::log1p(mu));
    d.pressure[1] = float((r.model[0] == 'H' ? 16e9 : r.k) * mu);
    const float s0[6] = {4e6f, -1e6f, -3e6f, 2e6f, 1e6f, -5e5f};
    for (int k = 0; k < 6; ++k) d.s(k, 1) = s0[k];
    const double theta = 0.1;
    const int steps = 8000;  // the explicit update drifts by ~θ²/steps
    const float dt = 1e-6f;
    const float w = float(theta / (steps * dt));
    const float G[3][3] = {{0.0f, -w, 0.0f}, {w, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    d.set_gradient(1, G);
    const float p0 = d.pressure[1];
    d.run(r.run, 1, 1, dt, steps);
    float s[6];
    for (int k = 0; k < 6; ++k) s[k] = d.s(k, 1);
    double j2, j3, j20, j30;
    invariants(s, j2, j3);
    invariants(s0, j20, j30);
    EXPECT_NEAR(j2 / j20, 1.0, 1e-5) << r.model;
    EXPECT_NEAR(j3 / j30, 1.0, 1e-5) << r.model;
    EXPECT_NEAR(d.pressure[1] / p0, 1.0, 1e-5) << r.model;
    EXPECT_EQ(d.h(1, 1), 0.0f) << r.model << ": no plastic strain";
    // R·s0·Rᵀ about z by θ.
    const double c = std::cos(theta), n = std::sin(theta);
    const double xx = c * c * s0[0] + n * n * s0[1] - 2 * c * n * s0[3];
    const double xy = c * n * (s0[0] - s0[1]) + (c * c - n * n) * s0[3];
    const double yz = n * s0[5] + c * s0[4];
    EXPECT_NEAR(s[0], xx, 0.01 * std::fabs(xx)) << r.model;
    EXPECT_NEAR(s[3], xy, 0.01 * std::fabs(xy)) << r.model;
    EXPECT_NEAR(s[4], yz, 0.01 * std::fabs(yz)) << r.model;
    EXPECT_EQ(d.s(0, 0), 0.0f) << r.model << ": outside the range";
  }
}

// Solid ranges [1, 4) of five particles, each with its own density change:
// the range's active particles take their own elastic pressure, the
// inactive one and those outside the range keep theirs.
TEST_F(SphMatRun, SolidRangesTakeTheirOwnDensityChange) {
  struct Row {
    const char* model;
    void (*run)(cudaStream_t, const particles::ParticlesMatArray&, const particles::SphMatLaunch&);
  };
  for (const Row& r : {Row{"HJC", runParticlesMatHJCConcrete}, Row{"JH", runParticlesMatJHCeramic}}) {
    const bool hjc = r.model[0] == 'H';
    SphDomain d(5);
    if (hjc) {
      const double p[] = {0.79, 1.6,   0.61,  0.007, 48e6, 4e6, 1.0,  0.01,   7.0,
                          16e6, 0.001, 800e6, 0.1,   0.04, 1.0, 85e9, -171e9, 208e9};
      for (int k = 0; k < 18; ++k) d.param(7 + k) = p[k];
      d.param(43) = 14.86e9;
    } else {
      const double p[] = {0.96, 0.35,   0.01, 1.0,  0.65, 1.0,       0.37e9, 0.0,
                          0.0,  1.46e9, 1.0,  0.48, 0.48, 204.785e9, -160e9, 2774e9};
      for (int k = 0; k < 16; ++k) d.param(7 + k) = p[k];
      d.param(25) = 2e9;
      d.param(43) = 193e9;
    }
    for (uint64_t i = 0; i < 5; ++i) {
      d.delta[i] = -1e-4f * float(i + 1);
      d.pressure[i] = 3.0f;
    }
    d.state[3] = 1;
    d.run(r.run, 1, 3, 1e-6f);
    for (uint64_t i = 0; i < 5; ++i) {
      if (i == 0 || i == 3 || i == 4) {
        EXPECT_EQ(d.pressure[i], 3.0f) << r.model << " " << i;
        EXPECT_EQ(d.h(10, i), 0.0f) << r.model << " " << i;
        continue;
      }
      const double e9 = d.delta[i];
      double p;
      if (hjc) {
        p = 16e9 * -std::expm1(e9);
      } else {
        const double mu = std::expm1(-e9);
        p = 204.785e9 * mu - 160e9 * mu * mu + 2774e9 * mu * mu * mu;
      }
      EXPECT_NEAR(d.h(10, i), e9, 1e-9) << r.model << " " << i;
      EXPECT_NEAR(d.pressure[i] / p, 1.0, 1e-4) << r.model << " " << i;
    }
  }
}

// A failed model kernel ends the run with the kernel error report naming the
// model's kernel file.
TEST_F(SphMatRun, ModelLaunchFaultEndsTheRun) {
  struct Row {
    const char* file;
    void (*run)(cudaStream_t, const particles::ParticlesMatArray&, const particles::SphMatLaunch&);
    int launchesBefore;  // clean launches before the model kernel
    const char* kernel;
  };
  const Row rows[] = {
      {"cuda_src/kernel_particles_mat_fluid", runParticlesMatFluid, 0, "kernel_mat_fluid"},
      {"cuda_src/kernel_particles_mat_hjc_concrete", runParticlesMatHJCConcrete, 1,
       "kernel_mat_hjc_concrete"},
      {"cuda_src/kernel_particles_mat_jh_ceramic", runParticlesMatJHCeramic, 1,
       "kernel_mat_jh_ceramic"}};
  for (const Row& r : rows) {
    std::filesystem::remove(path("gpu.info"));
    EXPECT_EXIT(
        {
          redirect_screen(path("screen"));
          omp_set_num_threads(1);
          SphDomain d(2);
          d.param(1) = 1000;
          d.param(2) = 2e9;
          d.param(11) = 48e6;
          d.param(17) = 0.001;
          d.param(19) = 0.1;
          hostdev::fail_next_launch(cudaErrorLaunchOutOfResources, r.launchesBefore);
          d.run(r.run, 0, 2, 1e-6f);
          checkCUDAError();
          std::_Exit(7);
        },
        testing::ExitedWithCode(1), "");
    const std::string text = log();
    EXPECT_NE(text.find("[ CUDA KERNEL ERROR ]"), std::string::npos) << r.file << text;
    EXPECT_NE(text.find(std::string(r.kernel) + " in file <" + r.file + ">"), std::string::npos)
        << text;
  }
}

}  // namespace
