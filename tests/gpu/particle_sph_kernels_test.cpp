// SPH kernels of the particle domain on the host device: the strain
// increment and the stress rotation, the coordinate shifting, the density,
// velocity gradient and shifting from hand-built neighbour lists, and the
// free-surface detection, against closed forms.
#if !defined(KESTROM_DEVICE_CUDA)

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gpu/kernel_particles_sph.h"
#include "gpu/kernel_test_support.h"
#include "gpu/particle_sph_bodies.h"

namespace {

using SphKernels = GpuLayerTest;
using particles::SphGradHalves;

using Mat3 = std::array<std::array<double, 3>, 3>;

// The stored halves of a velocity gradient G_ij = dv_i/dx_j.
SphGradHalves halves_of(const Mat3& g) {
  return SphGradHalves{{float(0.5 * g[0][0]), float(0.5 * g[1][0]), float(0.5 * g[2][0]),
                        float(0.5 * g[0][2]), float(0.5 * g[0][1]), float(0.5 * g[1][1]),
                        float(0.5 * g[2][1]), float(0.5 * g[1][2]), float(0.5 * g[2][2])}};
}

// Voigt order xx, yy, zz, xy, yz, zx to a symmetric matrix and back.
Mat3 matrix_of(const std::array<double, 6>& s) {
  return Mat3{{{s[0], s[3], s[5]}, {s[3], s[1], s[4]}, {s[5], s[4], s[2]}}};
}
std::array<double, 6> voigt_of(const Mat3& m) {
  return {m[0][0], m[1][1], m[2][2], m[0][1], m[1][2], m[2][0]};
}

Mat3 multiply(const Mat3& a, const Mat3& b) {
  Mat3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}
Mat3 transpose(const Mat3& a) {
  Mat3 t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = a[j][i];
  return t;
}

// Rotation by `angle` about the unit axis n (Rodrigues).
Mat3 rotation(const std::array<double, 3>& n, double angle) {
  const double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
  return Mat3{{{c + n[0] * n[0] * k, n[0] * n[1] * k - n[2] * s, n[0] * n[2] * k + n[1] * s},
               {n[1] * n[0] * k + n[2] * s, c + n[1] * n[1] * k, n[1] * n[2] * k - n[0] * s},
               {n[2] * n[0] * k - n[1] * s, n[2] * n[1] * k + n[0] * s, c + n[2] * n[2] * k}}};
}

// The three invariants of a symmetric stress: trace, J2 and det of the
// deviator.
std::array<double, 3> invariants(const std::array<double, 6>& s) {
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

// SPH arrays of numSph particles for the strain launcher: every particle the
// same gradient, the range's stress rows as given.
struct StrainArrays {
  StrainArrays(uint64_t numSph, const SphGradHalves& g, const std::array<double, 6>& s)
      : numSph(numSph), velgrad(9 * numSph), strain(6 * numSph, -7.0f), stress(6 * numSph),
        state(numSph, 0u) {
    for (uint64_t k = 0; k < numSph; ++k) particles::sph_store_gradient(velgrad.data(), k, numSph, g);
    for (uint64_t k = 0; k < numSph; ++k)
      for (int m = 0; m < 6; ++m) stress[m * numSph + k] = float(s[m]);
  }
  uint64_t numSph;
  std::vector<float> velgrad, strain, stress;
  std::vector<uint32_t> state;
};

// Runs the launcher over the range [first, first + count) of the arrays:
// state, strain and stress are passed as range pointers (offset by first,
// stride numSph), the gradient as the SPH array.
void run_strain(StrainArrays& a, int variant, uint64_t first, uint64_t count, float dt,
                int calls = 1, int second = -1) {
  DeviceArray<float> velgrad(a.velgrad), strain(a.strain), stress(a.stress);
  DeviceArray<uint32_t> state(a.state);
  for (int c = 0; c < calls; ++c) {
    kernelParticleSPHStrainJaumann(variant, state.get() + first, velgrad.get(),
                                   strain.get() + first, stress.get() + first, first, dt, a.numSph,
                                   count, nullptr);
    if (second >= 0)
      kernelParticleSPHStrainJaumann(second, state.get() + first, velgrad.get(),
                                     strain.get() + first, stress.get() + first, first, dt,
                                     a.numSph, count, nullptr);
  }
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  a.strain = strain.read();
  a.stress = stress.read();
}

std::array<double, 6> row_of(const std::vector<float>& v, uint64_t numSph, uint64_t k) {
  std::array<double, 6> s{};
  for (int m = 0; m < 6; ++m) s[m] = v[m * numSph + k];
  return s;
}

// A rigid spin about a tilted axis, 0.1 rad in steps of variant 3 then
// variant 2: the stress turns with the body, its invariants stay, and the
// strain increment of a spin is zero.
TEST_F(SphKernels, RigidSpinRotatesTheStressAndKeepsItsInvariants) {
  const double norm = std::sqrt(0.09 + 0.25 + 0.64);
  const std::array<double, 3> n{0.3 / norm, 0.5 / norm, 0.8 / norm};
  const double rate = 20.0;  // rad/s
  const int steps = 2000;  // 5e-5 rad a step: the explicit update drifts < 1e-5
  const double angle = 0.1;
  const float dt = float(angle / rate / steps);
  Mat3 g{};  // v = w x x
  g[0][1] = -rate * n[2], g[0][2] = rate * n[1];
  g[1][0] = rate * n[2], g[1][2] = -rate * n[0];
  g[2][0] = -rate * n[1], g[2][1] = rate * n[0];
  const std::array<double, 6> s0{-120.0, 35.0, 60.0, 45.0, -25.0, 80.0};
  StrainArrays a(3, halves_of(g), s0);
  run_strain(a, 3, 1, 1, dt, steps, 2);

  const Mat3 r = rotation(n, angle);
  const std::array<double, 6> expected = voigt_of(multiply(multiply(r, matrix_of(s0)), transpose(r)));
  const std::array<double, 6> got = row_of(a.stress, 3, 1);
  double scale = 0.0;
  for (double v : s0) scale = std::max(scale, std::fabs(v));
  double moved = 0.0;
  for (int m = 0; m < 6; ++m) {
    EXPECT_NEAR(got[m], expected[m], 0.01 * scale) << m;
    moved = std::max(moved, std::fabs(expected[m] - s0[m]));
  }
  EXPECT_GT(moved, 0.1 * scale);  // the rotation is not a trivial one
  const auto i0 = invariants(s0), i1 = invariants(got);
  EXPECT_NEAR(i1[0], i0[0], 1e-5 * scale);
  EXPECT_NEAR(i1[1], i0[1], 1e-5 * std::fabs(i0[1]));
  // J3 against its own scale J2^(3/2), as J2 against J2.
  EXPECT_NEAR(i1[2], i0[2], 1e-5 * std::pow(i0[1], 1.5));
  for (int m = 0; m < 6; ++m) EXPECT_NEAR(a.strain[m * 3 + 1], 0.0, 1e-9) << m;
  // Particles outside the range keep their stress and strain.
  for (uint64_t k : {0u, 2u}) {
    for (int m = 0; m < 6; ++m) {
      EXPECT_EQ(a.stress[m * 3 + k], float(s0[m]));
      EXPECT_EQ(a.strain[m * 3 + k], -7.0f);
    }
  }
}

// Strain variants on a symmetric gradient (stretch plus shear): the
// increment is the deviatoric strain rate times dt, a symmetric gradient
// turns nothing, and variants 0 and 7 launch nothing.
TEST_F(SphKernels, StrainIncrementIsTheDeviatoricRateTimesDt) {
  const Mat3 d{{{3.0, 0.4, -0.2}, {0.4, -1.0, 0.6}, {-0.2, 0.6, 0.5}}};
  const double tr = (3.0 - 1.0 + 0.5) / 3.0;
  const std::array<double, 6> dev{(3.0 - tr), (-1.0 - tr), (0.5 - tr), 0.4, 0.6, -0.2};
  const std::array<double, 6> s0{10.0, 20.0, 30.0, 4.0, 5.0, 6.0};
  const float dt = 1e-3f;
  struct Row {
    int variant;
    bool strain;    // writes the increment
    bool launches;  // a kernel runs
  };
  for (const Row row : {Row{0, false, false}, Row{1, true, true}, Row{2, false, true},
                        Row{3, true, true}, Row{7, false, false}, Row{-1, false, false}}) {
    SCOPED_TRACE(row.variant);
    StrainArrays a(4, halves_of(d), s0);
    a.state[3] = 1;  // inactive: untouched
    const uint64_t before = hostdev::last_launch().count;
    run_strain(a, row.variant, 2, 2, dt);
    EXPECT_EQ(hostdev::last_launch().count - before, row.launches ? 1u : 0u);
    for (int m = 0; m < 6; ++m) {
      EXPECT_NEAR(a.stress[m * 4 + 2], s0[m], 1e-5 * 30.0) << m;
      EXPECT_EQ(a.stress[m * 4 + 3], float(s0[m])) << m;
      EXPECT_EQ(a.strain[m * 4 + 3], -7.0f) << m;
      if (row.strain)
        EXPECT_NEAR(a.strain[m * 4 + 2], dev[m] * dt, 1e-6 * dt) << m;
      else
        EXPECT_EQ(a.strain[m * 4 + 2], -7.0f) << m;
    }
  }
}

// The coordinate shifting moves active particles by minus their vector and
// clears it; inactive ones keep both.
TEST_F(SphKernels, SmoothCoordMovesActiveParticlesAndClearsTheirShift) {
  const std::vector<float4> x{{1, 2, 3, 0.5f}, {4, 5, 6, 0.5f}, {7, 8, 9, 0.5f}};
  const std::vector<float4> s{{0.1f, -0.2f, 0.3f, 0}, {1, 1, 1, 0}, {0.5f, 0.5f, 0.5f, 0.25f}};
  DeviceArray<float4> dx(x), ds(s);
  DeviceArray<uint32_t> state(std::vector<uint32_t>{0, 1, 0});
  kernelParticleSPHSmoothCoord(state.get(), dx.get(), ds.get(), 3, nullptr);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  const auto gx = dx.read(), gs = ds.read();
  for (int k : {0, 2}) {
    EXPECT_FLOAT_EQ(gx[k].x, x[k].x - s[k].x);
    EXPECT_FLOAT_EQ(gx[k].y, x[k].y - s[k].y);
    EXPECT_FLOAT_EQ(gx[k].z, x[k].z - s[k].z);
    EXPECT_FLOAT_EQ(gx[k].w, x[k].w - s[k].w);
    EXPECT_EQ(gs[k].x, 0.0f);
    EXPECT_EQ(gs[k].w, 0.0f);
  }
  EXPECT_EQ(gx[1].x, 4.0f);
  EXPECT_EQ(gs[1].x, 1.0f);
}

}  // namespace

#endif  // !KESTROM_DEVICE_CUDA
