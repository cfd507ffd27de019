// SPH kernels of the particle domain on the host device: the strain
// increment and the stress rotation, the coordinate shifting, the density,
// velocity gradient and shifting from hand-built neighbour lists, and the
// free-surface detection, against closed forms.
#if !defined(KESTROM_DEVICE_CUDA)

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "gpu/kernel_grid.h"
#include "gpu/kernel_particles_sph.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_test_support.h"
#include "gpu/particle_sph_bodies.h"
#include "gpu/particles/sph_model_support.h"

namespace {

using SphKernels = GpuLayerTest;
using particles::SphGradHalves;

using sph_model_test::halves_of;
using sph_model_test::invariants;
using sph_model_test::Mat3;
using sph_model_test::matrix_of;
using sph_model_test::multiply;
using sph_model_test::rotation;
using sph_model_test::transpose;
using sph_model_test::voigt_of;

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

// ---- Density, velocity gradient and shifting ---------------------------------------

constexpr double kPi = 3.14159265358979323846;

// One SPH set: `nonSph` particles of other kinds first (they only appear in
// lists), then the SPH particles with their sub parts. Lists hold global
// particle indices, stride = all particles, -1 ended.
struct SphSet {
  uint64_t nonSph = 0;
  std::vector<float4> x, v, aux;
  std::vector<ParticlesSphPart> parts;
  std::vector<float> hist;  // 17 rows of numSph
  std::vector<uint32_t> state;
  std::vector<std::vector<int32_t>> lists;  // per SPH particle, global indices
  float dt = 1e-3f;

  uint64_t numSph() const { return x.size(); }
  uint64_t total() const { return nonSph + numSph(); }
  float& history(int k, uint64_t i) { return hist[(k - 1) * numSph() + i]; }

  // A particle of sub part `part` at p with velocity u and mass m.
  uint64_t add(float3 p, float3 u, float m, float size = 0.5f) {
    x.push_back(float4{p.x, p.y, p.z, size});
    v.push_back(float4{u.x, u.y, u.z, m});
    aux.push_back(float4{0, 0, 0, 0});
    state.push_back(0u);
    lists.emplace_back();
    return x.size() - 1;
  }
  void part(int32_t start, int32_t material, int32_t type, int32_t mode, float h) {
    ParticlesSphPart r{};
    r.start = start;
    r.material = material;
    r.type = type;
    r.smoothing = mode;
    r.h = h;
    parts.push_back(r);
  }
  // Lists of every SPH particle: all other SPH particles within (and at)
  // the smaller smoothing length of the pair.
  void list_within_h() {
    for (uint64_t i = 0; i < numSph(); ++i) {
      lists[i].clear();
      for (uint64_t j = 0; j < numSph(); ++j) {
        if (j == i) continue;
        const float h = std::min(h_of(i), h_of(j));
        const float dx = x[j].x - x[i].x, dy = x[j].y - x[i].y, dz = x[j].z - x[i].z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= h) lists[i].push_back(int32_t(nonSph + j));
      }
    }
  }
  float h_of(uint64_t i) const {
    return parts[particles::sph_sub_part_of(parts.data(), int64_t(parts.size()), int64_t(i))].h;
  }
};

struct SphResult {
  std::vector<float> density, change, velgrad;
  std::vector<float4> aux, shifting;
  std::vector<uint32_t> state;
  // Stored half k of SPH particle i.
  float half(uint64_t i, int k) const {
    const uint64_t n = density.size();
    if (k < 4) return velgrad[4 * i + k];
    if (k < 8) return velgrad[4 * n + 4 * i + (k - 4)];
    return velgrad[8 * n + i];
  }
};

const float4 kUnwritten{9.0f, 9.0f, 9.0f, 9.0f};

// setSphConstMemory, then one velocity-gradient launch per sub part (or
// only over [first, first + count) when count > 0), range pointers offset
// to the launch's first particle.
// `edit` may change the list array and the width W the launch gets.
using ListEdit = std::function<void(std::vector<int32_t>& list, uint64_t& width)>;
SphResult run_velgrad(SphSet& s, int64_t first = 0, int64_t count = 0, const ListEdit& edit = {}) {
  const uint64_t ns = s.numSph(), n = s.total();
  if (s.hist.empty()) s.hist.assign(17 * ns, 0.0f);
  uint64_t width = 1;
  for (const auto& l : s.lists) width = std::max<uint64_t>(width, l.size() + 1);
  std::vector<int32_t> list(width * n, -1);
  for (uint64_t i = 0; i < ns; ++i)
    for (uint64_t k = 0; k < s.lists[i].size(); ++k) list[k * n + s.nonSph + i] = s.lists[i][k];
  if (edit) edit(list, width);
  DeviceArray<int32_t> dList(list);
  DeviceArray<uint32_t> dState(s.state);
  DeviceArray<float> dGrad(std::vector<float>(9 * ns, -5.0f)), dHist(s.hist);
  DeviceArray<float4> dX(s.x), dV(s.v), dAuxIn(s.aux),
      dAuxOut(std::vector<float4>(ns, float4{-1, -1, -1, -1})),
      dShift(std::vector<float4>(ns, kUnwritten));
  DeviceArray<float> dDensity(std::vector<float>(ns, -1.0f)),
      dChange(std::vector<float>(ns, -1.0f));
  setSphConstMemory(s.parts.data(), int32_t(s.parts.size()),
                    ParticlesStartIndex{0, 0, 0, s.nonSph});
  auto launch = [&](int64_t b, int64_t c) {
    particles::ParticlesMatArray a{};
    a.list = dList.get() + s.nonSph + b;
    a.state = dState.get() + b;
    a.velgrad = dGrad.get();
    a.position = dX.get();
    a.velocity = dV.get();
    a.auxIn = dAuxIn.get();
    a.auxOut = dAuxOut.get();
    a.shifting = dShift.get();
    a.densityChange = dChange.get() + b;
    a.density = dDensity.get() + b;
    a.history = dHist.get() + b;
    a.historyAll = dHist.get();
    const particles::SphMatLaunch l{c, int64_t(s.parts.size()), int64_t(n), int64_t(ns), b,
                                    int64_t(width), s.dt, 0.0f};
    kernelParticleSPHVelgrad(nullptr, a, l);
  };
  if (count > 0) {
    launch(first, count);
  } else {
    for (size_t p = 0; p < s.parts.size(); ++p) {
      const int64_t b = s.parts[p].start;
      const int64_t e = p + 1 < s.parts.size() ? s.parts[p + 1].start : int64_t(ns);
      launch(b, e - b);
    }
  }
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  return SphResult{dDensity.read(), dChange.read(), dGrad.read(), dAuxOut.read(), dShift.read(),
                   dState.read()};
}

double self_density(double m, double h) { return m * 8.0 / (kPi * h * h * h); }

TEST_F(SphKernels, KernelIsNormalisedWithItsPeakAtTheOrigin) {
  for (const float h : {0.01f, 1.0f, 2.5f}) {
    SCOPED_TRACE(h);
    EXPECT_NEAR(particles::sph_kernel_w(0.0f, h), 8.0 / (kPi * h * h * h),
                1e-6 * 8.0 / (kPi * h * h * h));
    EXPECT_EQ(particles::sph_kernel_w(h, h), 0.0f);
    EXPECT_EQ(particles::sph_kernel_w(1.5f * h, h), 0.0f);  // support h
    EXPECT_EQ(particles::sph_kernel_dw(h, h), 0.0f);
    // Simpson over [0, h] of 4 pi r^2 W.
    const int m = 20000;
    double sum = 0.0;
    for (int k = 0; k <= m; ++k) {
      const double r = h * double(k) / m;
      const double f = 4.0 * kPi * r * r * particles::sph_kernel_w(float(r), h);
      sum += f * (k == 0 || k == m ? 1.0 : (k % 2 == 1 ? 4.0 : 2.0));
    }
    EXPECT_NEAR(sum * h / m / 3.0, 1.0, 1e-6);
    // dW/dr is the derivative of W (central differences on both branches).
    for (const double q : {0.2, 0.45, 0.7, 0.9}) {
      const double r = q * h, e = 1e-3 * h;
      const double fd = (double(particles::sph_kernel_w(float(r + e), h)) -
                         particles::sph_kernel_w(float(r - e), h)) /
                        (2 * e);
      EXPECT_NEAR(particles::sph_kernel_dw(float(r), h), fd, 2e-3 * std::fabs(fd)) << q;
    }
  }
}

// The Part's edge cases and the pair rules, each a small set with the
// tested particle first.
TEST_F(SphKernels, PairRulesAndEdgeCases) {
  const float m = 2.0f, h = 0.5f;
  const double self = self_density(m, h);
  struct Row {
    const char* name;
    std::function<void(SphSet&)> build;
    double density;        // of particle 0
    bool zeroGradient;     // all nine halves 0
    bool shifted;          // shifting vector written
    uint32_t state;        // of particle 0 after the launch
  };
  const std::vector<Row> rows = {
      {"neighbours of another kind only",
       [&](SphSet& s) {
         s.nonSph = 3;
         s.part(0, 0, 8, 1, h);
         s.add({0, 0, 0}, {0, 0, 0}, m);
         s.lists[0] = {0, 1, 2};  // soil particles
       },
       self, true, false, 1u},
      {"other kind, shifting mode 0 keeps its state",
       [&](SphSet& s) {
         s.nonSph = 2;
         s.part(0, 0, 8, 0, h);
         s.add({0, 0, 0}, {0, 0, 0}, m);
         s.lists[0] = {1, 0};
       },
       self, true, false, 0u},
      {"other group, history 14 = 1: no interaction",
       [&](SphSet& s) {
         s.part(0, 0, 8, 1, h);
         s.part(1, 1, 8, 1, h);
         s.add({0, 0, 0}, {0, 0, 0}, m);
         s.add({0.2f, 0, 0}, {1, 2, 3}, m);
         s.aux[1] = float4{1, 1, 1, 1};
         s.hist.assign(34, 0.0f);
         s.history(14, 1) = 1.0f;
         s.list_within_h();
       },
       self, true, false, 1u},
      {"other group, history 14 = 0: they interact, mixed stops shifting",
       [&](SphSet& s) {
         s.part(0, 0, 8, 1, h);
         s.part(1, 1, 8, 1, h);
         s.add({0, 0, 0}, {0, 0, 0}, m);
         s.add({0.2f, 0, 0}, {1, 2, 3}, m);
         s.list_within_h();
       },
       self + m * particles::sph_kernel_w(0.2f, h), false, false, 1u},
      {"pair at r = h: W = 0 and nothing else",
       [&](SphSet& s) {
         s.part(0, 0, 8, 0, h);
         s.add({0, 0, 0}, {0, 0, 0}, m);
         s.add({h, 0, 0}, {0, 5, 0}, m);  // moving across: r' > h
         s.aux[1] = float4{1, 1, 1, 1};
         s.list_within_h();
       },
       self, true, false, 0u},
      {"pair at r = 0 adds no gradient",
       [&](SphSet& s) {
         s.part(0, 0, 8, 1, h);
         s.add({0, 0, 0}, {0, 0, 0}, m);
         s.add({0, 0, 0}, {3, -2, 1}, m);
         s.list_within_h();
       },
       2.0 * self, true, false, 1u},
      {"history 3 set on a fluid: no gradient",
       [&](SphSet& s) {
         s.part(0, 0, 8, 0, h);
         s.add({0, 0, 0}, {0, 0, 0}, m);
         s.add({0.2f, 0, 0}, {1, 0, 0}, m);
         s.hist.assign(34, 0.0f);
         s.history(3, 1) = 1.0f;
         s.list_within_h();
       },
       self + m * particles::sph_kernel_w(0.2f, h), true, false, 0u},
      {"history 3 set on HJC concrete: gradient kept",
       [&](SphSet& s) {
         s.part(0, 0, 21, 0, h);
         s.add({0, 0, 0}, {0, 0, 0}, m);
         s.add({0.2f, 0, 0}, {1, 0, 0}, m);
         s.hist.assign(34, 0.0f);
         s.history(3, 0) = 1.0f;
         s.history(3, 1) = 1.0f;
         s.list_within_h();
       },
       self + m * particles::sph_kernel_w(0.2f, h), false, false, 0u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SphSet s;
    row.build(s);
    const SphResult r = run_velgrad(s);
    EXPECT_NEAR(r.density[0], row.density, 1e-6 * row.density);
    double norm = 0.0;
    for (int k = 0; k < 9; ++k) {
      EXPECT_TRUE(std::isfinite(r.half(0, k)));
      norm += std::fabs(r.half(0, k));
    }
    if (row.zeroGradient)
      EXPECT_EQ(norm, 0.0);
    else
      EXPECT_GT(norm, 0.0);
    const float4 sh = r.shifting[0];
    EXPECT_EQ(sh.x == kUnwritten.x && sh.w == kUnwritten.w, !row.shifted);
    EXPECT_EQ(r.state[0], row.state);
    EXPECT_TRUE(std::isfinite(r.change[0]));
    if (row.zeroGradient && row.density == self) {
      // Nothing else either: no smoothing, no predicted change.
      EXPECT_EQ(r.change[0], 0.0f);
      EXPECT_EQ(r.aux[0].x, 0.0f);
      EXPECT_EQ(r.aux[0].w, 0.0f);
    }
  }
}

// The smoothing of the auxiliary vector, and the density change of an
// approaching pair: the density at the separation dx - dv dt (a step back)
// over the present one, less 1, is negative in compression, so that
// the volumetric sum of the models reads rho/rho0 = exp(-sum).
TEST_F(SphKernels, AuxiliarySmoothingAndPredictedDensity) {
  const float m = 1.5f, h = 1.0f, dt = 0.01f;
  SphSet s;
  s.dt = dt;
  s.part(0, 0, 8, 0, h);
  s.add({0, 0, 0}, {0, 0, 0}, m);
  s.add({0.5f, 0, 0}, {-4.0f, 0, 0}, m);  // closing at 4: r' = 0.54
  s.aux[0] = float4{2, 4, 6, 2};
  s.aux[1] = float4{1, 1, 1, 4};
  s.list_within_h();
  const SphResult r = run_velgrad(s, 0, 1);
  const double f = 0.5;
  EXPECT_NEAR(r.aux[0].x, 2 + 1 * f / 4 - 2 * f / 2, 1e-6);
  EXPECT_NEAR(r.aux[0].y, 4 + 1 * f / 4 - 4 * f / 2, 1e-6);
  EXPECT_NEAR(r.aux[0].z, 6 + 1 * f / 4 - 6 * f / 2, 1e-6);
  EXPECT_NEAR(r.aux[0].w, 2.0, 1e-6);
  auto w = [&](double q) {  // the cubic spline in double
    const double c = 8.0 / (kPi * h * h * h);
    return q < 0.5 ? c * (1 - 6 * q * q + 6 * q * q * q) : 2 * c * std::pow(1 - q, 3);
  };
  const double rho = self_density(m, h) + m * w(0.5);
  const double pred = self_density(m, h) + m * w(0.54);
  EXPECT_NEAR(r.density[0], rho, 1e-6 * rho);
  EXPECT_NEAR(r.change[0], pred / rho - 1.0, 1e-5);
  EXPECT_LT(r.change[0], 0.0f);
  // The gradient of the pair: G_xx = -(m/rho) dv_x dW/dr dx/r, the rest 0.
  const double dwdr = -(48.0 / kPi) * 0.25 / std::pow(h, 4);
  const double gxx = -(m / rho) * (-4.0) * dwdr * 0.5 / 0.5;
  EXPECT_NEAR(r.half(0, 0), 0.5 * gxx, 1e-5 * std::fabs(gxx));
  for (int k = 1; k < 9; ++k) EXPECT_EQ(r.half(0, k), 0.0f) << k;
}

// A cubic lattice of spacing 1 with h = 2.2: interior densities within 3 %
// of rho0 = m / spacing^3, and the velocity field v = G x (G not symmetric)
// gives the interior gradient G within 2 % of |G|, stored as halves in the
// two-float4-plus-scalar layout.
TEST_F(SphKernels, LatticeDensityAndLinearVelocityGradient) {
  const int n = 11;
  const float h = 2.2f, m = 1000.0f;
  const Mat3 g{{{0.3, -1.2, 0.5}, {0.8, -0.4, 0.25}, {-0.6, 0.9, 0.1}}};
  SphSet s;
  s.nonSph = 4;
  s.part(0, 0, 8, 0, h);
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const double p[3] = {double(x), double(y), double(z)};
        float u[3];
        for (int a = 0; a < 3; ++a) u[a] = float(g[a][0] * p[0] + g[a][1] * p[1] + g[a][2] * p[2]);
        s.add({float(x), float(y), float(z)}, {u[0], u[1], u[2]}, m);
      }
  s.list_within_h();
  const SphResult r = run_velgrad(s);
  double gnorm = 0.0;
  for (const auto& row : g)
    for (double v : row) gnorm += v * v;
  gnorm = std::sqrt(gnorm);
  int interior = 0;
  for (int z = 3; z < n - 3; ++z)
    for (int y = 3; y < n - 3; ++y)
      for (int x = 3; x < n - 3; ++x) {
        const uint64_t i = uint64_t(x + n * (y + n * z));
        ++interior;
        EXPECT_NEAR(r.density[i], m, 0.03 * m) << i;
        // a0 = G_xx/2, a1 = G_yx/2, a2 = G_zx/2, a3 = G_xz/2, a4 = G_xy/2,
        // a5 = G_yy/2, a6 = G_zy/2, a7 = G_yz/2, a8 = G_zz/2.
        const int rowOf[9] = {0, 1, 2, 0, 0, 1, 2, 1, 2}, colOf[9] = {0, 0, 0, 2, 1, 1, 1, 2, 2};
        for (int k = 0; k < 9; ++k)
          EXPECT_NEAR(2.0 * r.half(i, k), g[rowOf[k]][colOf[k]], 0.02 * gnorm) << i << " " << k;
      }
  EXPECT_EQ(interior, 125);
}

// The gradient is normalised by the summed density, the density the SPH force
// terms take: on a lattice whose particles carry 3/4 of rho0 spacing^3
// (summed density 3/4 rho0) v = G x still gives the interior gradient G,
// with or without a table density.
TEST_F(SphKernels, GradientTakesTheSummedDensityOfTheForces) {
  const int n = 11;
  const float h = 2.2f, m = 750.0f;
  const Mat3 g{{{0.3, -1.2, 0.5}, {0.8, -0.4, 0.25}, {-0.6, 0.9, 0.1}}};
  struct Row {
    float tableDensity;
    double factor;  // interior gradient over G
  };
  for (const Row& row : {Row{1000.0f, 1.0}, Row{0.0f, 1.0}}) {
    SphSet s;
    s.nonSph = 4;
    s.part(0, 0, 8, 0, h);
    s.parts[0].tableDensity = row.tableDensity;
    for (int z = 0; z < n; ++z)
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          const double p[3] = {double(x), double(y), double(z)};
          float u[3];
          for (int a = 0; a < 3; ++a)
            u[a] = float(g[a][0] * p[0] + g[a][1] * p[1] + g[a][2] * p[2]);
          s.add({float(x), float(y), float(z)}, {u[0], u[1], u[2]}, m);
        }
    s.list_within_h();
    const SphResult r = run_velgrad(s);
    const int rowOf[9] = {0, 1, 2, 0, 0, 1, 2, 1, 2}, colOf[9] = {0, 0, 0, 2, 1, 1, 1, 2, 2};
    for (int z = 3; z < n - 3; ++z)
      for (int y = 3; y < n - 3; ++y)
        for (int x = 3; x < n - 3; ++x) {
          const uint64_t i = uint64_t(x + n * (y + n * z));
          EXPECT_NEAR(r.density[i], m, 0.03 * m) << i;
          for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(2.0 * r.half(i, k), row.factor * g[rowOf[k]][colOf[k]], 0.03)
                << "table density " << row.tableDensity << " particle " << i << " half " << k;
        }
  }
}

// The shifting decision by mode: particle 0 at the origin, a symmetric pair
// at y = +-0.3 and one more at x = e, all of its sub part (h = 1), so the
// mean offset is s = e/3 and only the extra one shifts (when e < c h).
TEST_F(SphKernels, ShiftingDecisionByMode) {
  struct Row {
    const char* name;
    int32_t mode;
    float e;        // extra neighbour's x
    float size;     // particle size (h / size >= 2.51 lowers mode 1's limit)
    float history1;
    float history14;
    bool mixed;     // a neighbour of another sub part within h
    bool written;
  };
  const Row rows[] = {
      {"mode 1, s = 0.117", 1, 0.35f, 0.5f, 0, 0, false, true},
      {"mode 1, s = 0.23 below 0.24", 1, 0.69f, 0.5f, 0, 0, false, true},
      {"mode 1, s = 0.23, h/size 3.3: limit 0.22", 1, 0.69f, 0.3f, 0, 0, false, false},
      {"mode 1, s = 0.25", 1, 0.75f, 0.5f, 0, 0, false, false},
      {"mode 1, s = 0.007 too small", 1, 0.02f, 0.5f, 0, 0, false, false},
      {"mode 1, history 14 = 2", 1, 0.35f, 0.5f, 0, 2, false, false},
      {"mode 1, mixed neighbour", 1, 0.35f, 0.5f, 0, 0, true, false},
      {"mode 2, history 1 > 0, s = 0.117", 2, 0.35f, 0.5f, 1, 0, false, true},
      {"mode 2, history 1 > 0, s = 0.23", 2, 0.69f, 0.5f, 1, 0, false, true},
      {"mode 2, history 1 = 0", 2, 0.35f, 0.5f, 0, 0, false, false},
      {"mode 3, s = 0.117", 3, 0.35f, 0.5f, 0, 0, false, true},
      {"mode 3, s = 0.21", 3, 0.63f, 0.5f, 0, 0, false, false},
      {"mode 0", 0, 0.35f, 0.5f, 0, 0, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SphSet s;
    s.part(0, 0, 8, row.mode, 1.0f);
    if (row.mixed) s.part(4, 0, 8, row.mode, 1.0f);
    s.add({0, 0, 0}, {0, 0, 0}, 1.0f, row.size);
    s.add({0, 0.3f, 0}, {0, 0, 0}, 1.0f, row.size);
    s.add({0, -0.3f, 0}, {0, 0, 0}, 1.0f, row.size);
    s.add({row.e, 0, 0}, {0, 0, 0}, 1.0f, row.size);
    if (row.mixed) s.add({0, 0, 0.6f}, {0, 0, 0}, 1.0f, row.size);
    s.hist.assign(17 * s.numSph(), 0.0f);
    s.history(1, 0) = row.history1;
    s.history(14, 0) = row.history14;
    s.lists[0] = {1, 2, 3};
    if (row.mixed) s.lists[0].push_back(4);
    const SphResult r = run_velgrad(s, 0, 1);
    const float4 sh = r.shifting[0];
    if (!row.written) {
      EXPECT_EQ(sh.x, kUnwritten.x);
      EXPECT_EQ(sh.w, kUnwritten.w);
    } else {
      const float c = row.mode == 2 ? 0.5f : 0.45f;
      const double expected = row.e < c ? 0.05 * (c - row.e) : 0.0;
      EXPECT_NEAR(sh.x, expected, 1e-6);
      EXPECT_NEAR(sh.y, 0.0, 1e-7);
      EXPECT_EQ(sh.z, 0.0f);
      EXPECT_EQ(sh.w, 0.0f);
    }
    EXPECT_EQ(r.state[0], 0u);  // three neighbours of its sub part
  }
}

// ---- Free surface ------------------------------------------------------------------

// The module's grid by hand: cells of edge `cell` from `origin`, particles
// with state 0 sorted by cell (stably), start and end per cell.
struct SurfaceRun {
  std::vector<float4> first, second;
};
SurfaceRun run_surface(const std::vector<float4>& x, const std::vector<uint32_t>& state,
                       float3 origin, float cell, uint3 cells) {
  const uint64_t n = x.size();
  const uint32_t count = cells.x * cells.y * cells.z;
  std::vector<std::pair<uint32_t, uint32_t>> keyed;
  for (uint32_t i = 0; i < n; ++i) {
    if (state[i] != 0) continue;
    auto c = [&](float p, float o, uint32_t m) {
      const float q = std::floor((p - o) / cell);
      return q <= 0.0f ? 0u : std::min(uint32_t(q), m - 1u);
    };
    keyed.push_back({(c(x[i].z, origin.z, cells.z) * cells.y + c(x[i].y, origin.y, cells.y)) *
                             cells.x +
                         c(x[i].x, origin.x, cells.x),
                     i});
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<uint32_t> sorted, start(count + 2, 0u), end(count + 2, 0u);
  for (uint32_t k = 0; k < keyed.size(); ++k) {
    sorted.push_back(keyed[k].second);
    if (k == 0 || keyed[k].first != keyed[k - 1].first) start[keyed[k].first] = k;
    end[keyed[k].first] = k + 1;
  }
  sorted.resize(std::max<size_t>(sorted.size(), 1));
  DeviceArray<float4> dx(x), first(std::vector<float4>(n, float4{0, 0, 0, 0})),
      second(std::vector<float4>(n, float4{0, 0, 0, 0}));
  DeviceArray<uint32_t> dState(state), dSorted(sorted), dStart(start), dEnd(end);
  kernelParticleSPHCalcSurface(dState.get(), dx.get(), first.get(), second.get(), dSorted.get(),
                               dStart.get(), dEnd.get(), 3.0f, 0.5f, 0.58445f, origin,
                               float3{cell, cell, cell}, cells, n, nullptr);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  return SurfaceRun{first.read(), second.read()};
}

// A lattice block of 8^3 particles (spacing 1, size 0.5: support 1.5): the
// interior is not surface, the particles inside each face get the face's
// outward normal (10 degrees); an inactive particle and one of another size
// end with zeros and do not disturb their neighbours.
TEST_F(SphKernels, SurfaceOfALatticeBlock) {
  const int n = 8;
  std::vector<float4> x;
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int xx = 0; xx < n; ++xx) x.push_back(float4{float(xx), float(y), float(z), 0.5f});
  std::vector<uint32_t> state(x.size(), 0u);
  x.push_back(float4{3.5f, 3.5f, -0.7f, 0.5f});  // inactive, below the z = 0 face
  state.push_back(1u);
  x.push_back(float4{4.5f, 3.5f, -0.7f, 0.4f});  // another size, below the face
  state.push_back(0u);
  const SurfaceRun r = run_surface(x, state, float3{-1.0f, -1.0f, -1.0f}, 1.5f, uint3{7, 7, 7});
  int faces = 0;
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int xx = 0; xx < n; ++xx) {
        const float4 f = r.first[size_t(xx + n * (y + n * z))];
        const int c[3] = {xx, y, z};
        int onFace = 0, axis = -1;
        double outward[3] = {0, 0, 0};
        for (int a = 0; a < 3; ++a) {
          if (c[a] == 0 || c[a] == n - 1) {
            ++onFace;
            axis = a;
            outward[a] = c[a] == 0 ? -1.0 : 1.0;
          }
        }
        if (onFace == 0) {
          EXPECT_EQ(f.w, 0.0f) << xx << y << z;
          EXPECT_EQ(f.x, 0.0f);
          continue;
        }
        if (onFace != 1) continue;  // edges and corners: no single normal
        const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
        if (c[a1] == 1 || c[a1] == n - 2 || c[a2] == 1 || c[a2] == n - 2) continue;  // by an edge
        ++faces;
        EXPECT_GT(f.w, 0.0f) << xx << y << z;
        const double dot = f.x * outward[0] + f.y * outward[1] + f.z * outward[2];
        const double len = std::sqrt(double(f.x) * f.x + double(f.y) * f.y + double(f.z) * f.z);
        EXPECT_NEAR(len, 1.0, 1e-5);
        EXPECT_GT(dot, std::cos(10.0 * kPi / 180.0)) << xx << y << z;
      }
  EXPECT_EQ(faces, 6 * 16);
  for (size_t k : {x.size() - 2, x.size() - 1}) {
    EXPECT_EQ(r.first[k].w, 0.0f);
    EXPECT_EQ(r.first[k].x, 0.0f);
  }
}

// The normalisation of the body alone, from a prescribed second result:
// s > 0.6 gives the unit N and 7.84/(s - 0.5718), s <= 0.6 zeros (0.6f is
// just above 0.6).
TEST_F(SphKernels, SurfaceNormalisation) {
  struct Row {
    float s;
    double w;  // expected fourth component, 0 for zeros
  };
  const float below = std::nextafter(0.6f, 0.0f);
  for (const Row row : {Row{0.6f, 7.84 / (double(0.6f) - 0.5718)}, Row{below, 0.0},
                        Row{0.0f, 0.0}, Row{-1.0f, 0.0}, Row{2.0f, 7.84 / (2.0 - 0.5718)}}) {
    SCOPED_TRACE(row.s);
    float4 first = kUnwritten, second{3.0f, 0.0f, -4.0f, row.s};
    const float4 pos{0, 0, 0, 1};
    const uint32_t state = 0;
    particles::sph_calc_surface_body<2>(0, &state, &pos, &first, &second,
                                        particles::SphCellWalk{}, pdomain::SurfaceConstants{});
    if (row.w == 0.0) {
      EXPECT_EQ(first.x, 0.0f);
      EXPECT_EQ(first.y, 0.0f);
      EXPECT_EQ(first.z, 0.0f);
      EXPECT_EQ(first.w, 0.0f);
    } else {
      EXPECT_NEAR(first.w, row.w, 1e-5 * row.w);
      EXPECT_NEAR(first.x, 0.6, 1e-6);
      EXPECT_EQ(first.y, 0.0f);
      EXPECT_NEAR(first.z, -0.8, 1e-6);
    }
  }
  EXPECT_NEAR(7.84 / (double(0.6f) - 0.5718), 278.0, 0.1);
}

// ---- Launches ----------------------------------------------------------------------

// Every launcher's block size, and a refused launch of each kernel named
// with the file on the error stream and the run stopped.
TEST_F(SphKernels, LaunchBlocksAndLaunchFaults) {
  SphSet set;
  set.part(0, 0, 8, 0, 1.0f);
  for (int k = 0; k < 3; ++k) set.add({float(k), 0, 0}, {0, 0, 0}, 1.0f);
  set.list_within_h();
  StrainArrays strain(3, SphGradHalves{}, {1, 2, 3, 4, 5, 6});
  std::vector<float4> x{{0, 0, 0, 0.5f}, {1, 0, 0, 0.5f}};
  std::vector<uint32_t> state{0u, 0u};
  DeviceArray<uint32_t> dState(state);
  DeviceArray<float4> dx(x), dShift(std::vector<float4>(2, float4{0, 0, 0, 0}));
  struct Case {
    const char* kernel;
    int after;  // clean launches before the refused one
    uint32_t block;
    std::function<void()> launch;
  };
  const std::vector<Case> cases = {
      {"kernel_sph_velgrad", 0, 256, [&] { run_velgrad(set); }},
      {"kernel_sph_jaumann_dstrain", 0, 256, [&] { run_strain(strain, 3, 0, 3, 1e-3f); }},
      {"kernel_sph_smooth_coord", 0, 256,
       [&] { kernelParticleSPHSmoothCoord(dState.get(), dx.get(), dShift.get(), 2, nullptr); }},
      {"kernel_sph_calc_surface<0>", 0, 64,
       [&] { run_surface(x, state, float3{0, 0, 0}, 1.5f, uint3{2, 1, 1}); }},
      {"kernel_sph_calc_surface<1>", 1, 64,
       [&] { run_surface(x, state, float3{0, 0, 0}, 1.5f, uint3{2, 1, 1}); }},
      {"kernel_sph_calc_surface_normalize", 2, 64,
       [&] { run_surface(x, state, float3{0, 0, 0}, 1.5f, uint3{2, 1, 1}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kernel);
    setPendingTermination(false);
    c.launch();
    EXPECT_EQ(hostdev::last_launch().block.x, c.block);
    EXPECT_FALSE(getPendingTermination());
    hostdev::fail_next_launch(cudaErrorInvalidConfiguration, c.after);
    testing::internal::CaptureStderr();
    c.launch();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find(std::string(c.kernel) + " in file <cuda_src/kernel_particles_sph>"),
              std::string::npos)
        << errors;
    EXPECT_TRUE(getPendingTermination());
    cudaGetLastError();  // a refused configuration is not sticky
  }
  setPendingTermination(false);
}

// The same lattice at 1 and 4 threads: bitwise the same densities,
// gradients, shifting and surface.
TEST_F(SphKernels, ResultsDoNotDependOnTheThreadCount) {
  auto lattice = [] {
    SphSet s;
    s.part(0, 0, 8, 1, 2.2f);
    s.part(200, 0, 8, 3, 2.2f);
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> jitter(-0.1f, 0.1f);
    for (int z = 0; z < 7; ++z)
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
          s.add({x + jitter(gen), y + jitter(gen), z + jitter(gen)},
                {jitter(gen), jitter(gen), jitter(gen)}, 1.0f);
    s.list_within_h();
    return s;
  };
  auto run = [&](int threads) {
    return withThreads(threads, [&] {
      SphSet s = lattice();
      SphResult r = run_velgrad(s);
      std::vector<uint32_t> state(s.numSph(), 0u);
      SurfaceRun f = run_surface(s.x, state, float3{-1, -1, -1}, 1.5f, uint3{7, 7, 7});
      return std::make_pair(r, f);
    });
  };
  const auto one = run(1), four = run(4);
  auto same = [](const auto& a, const auto& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
  };
  EXPECT_TRUE(same(one.first.density, four.first.density));
  EXPECT_TRUE(same(one.first.change, four.first.change));
  EXPECT_TRUE(same(one.first.velgrad, four.first.velgrad));
  EXPECT_TRUE(same(one.first.shifting, four.first.shifting));
  EXPECT_TRUE(same(one.first.aux, four.first.aux));
  EXPECT_TRUE(same(one.second.first, four.second.first));
  int shifted = 0, surface = 0;
  for (const float4& v : one.first.shifting) shifted += v.x != kUnwritten.x;
  for (const float4& v : one.second.first) surface += v.w != 0.0f;
  EXPECT_GT(shifted, 0);
  EXPECT_GT(surface, 0);
}

// ---- Further pair, range and surface cases -----------------------------------------

// The sub part of an SPH-local index: the record before the first record
// (from the second on) whose start exceeds it, else the last one; an empty
// sub part (two records with one start) is never the answer.
TEST_F(SphKernels, SubPartOfAnSphIndex) {
  auto records = [](std::vector<int32_t> starts) {
    std::vector<ParticlesSphPart> r(starts.size());
    for (size_t k = 0; k < starts.size(); ++k) r[k].start = starts[k];
    return r;
  };
  struct Row {
    std::vector<int32_t> starts;
    int64_t index;
    int32_t part;
  };
  const Row rows[] = {
      {{0}, 0, 0},          {{0}, 7, 0},          {{0, 4, 4, 9}, 0, 0},  {{0, 4, 4, 9}, 3, 0},
      {{0, 4, 4, 9}, 4, 2}, {{0, 4, 4, 9}, 8, 2}, {{0, 4, 4, 9}, 9, 3},  {{0, 4, 4, 9}, 500, 3},
      {{2, 5}, 0, 0},       {{2, 5}, 5, 1},       {{0, 1, 2}, 1, 1},     {{0, 1, 2}, 2, 2},
  };
  for (const Row& row : rows) {
    const auto r = records(row.starts);
    EXPECT_EQ(particles::sph_sub_part_of(r.data(), int64_t(r.size()), row.index), row.part)
        << row.starts.size() << " records, index " << row.index;
  }
}

// More pair rules: sub parts of one group interact, history 14 of the
// particle itself separates groups, the isolation count, and history 3 on
// either side of a pair against the tolerant types.
TEST_F(SphKernels, PairRulesAcrossSubPartsAndHistoryFlags) {
  const float m = 2.0f, h = 0.5f;
  const double self = self_density(m, h), pair = m * particles::sph_kernel_w(0.2f, h);
  struct Row {
    const char* name;
    std::function<void(SphSet&)> build;
    double density;
    bool zeroGradient;
    uint32_t state;
  };
  // Particle 0 at the origin, two neighbours at x = -0.2 and 0.2 moving
  // apart; `second` puts the neighbours into a second sub part.
  auto three = [&](SphSet& s, int32_t mode, int32_t type0, int32_t type1, int32_t group1,
                   bool second) {
    s.part(0, 0, type0, mode, h);
    if (second) s.part(1, group1, type1, mode, h);
    s.add({0, 0, 0}, {0, 0, 0}, m);
    s.add({-0.2f, 0, 0}, {-1.0f, 0.5f, 0}, m);
    s.add({0.2f, 0, 0}, {1.0f, 0.25f, 0}, m);
    s.hist.assign(17 * 3, 0.0f);
    s.list_within_h();
  };
  const std::vector<Row> rows = {
      {"neighbours all in another sub part of its group: they interact, no shift, isolated",
       [&](SphSet& s) { three(s, 1, 8, 8, 0, true); }, self + 2 * pair, false, 1u},
      {"history 14 = 1 on the particle itself, other group: no interaction",
       [&](SphSet& s) {
         three(s, 1, 8, 8, 1, true);
         s.history(14, 0) = 1.0f;
       },
       self, true, 1u},
      {"history 14 = 1 within one group: they interact",
       [&](SphSet& s) {
         three(s, 1, 8, 8, 0, true);
         s.history(14, 0) = 1.0f;
         s.history(14, 1) = 1.0f;
         s.history(14, 2) = 1.0f;
       },
       self + 2 * pair, false, 1u},
      {"history 14 = 2 (not 1) across groups: they interact",
       [&](SphSet& s) {
         three(s, 1, 8, 8, 1, true);
         s.history(14, 0) = 2.0f;
         s.history(14, 1) = 2.0f;
         s.history(14, 2) = 0.5f;
       },
       self + 2 * pair, false, 1u},
      {"history 3 = 0.5 (not 1) on a fluid: gradient kept",
       [&](SphSet& s) {
         three(s, 0, 8, 8, 0, false);
         s.history(3, 0) = 0.5f;
         s.history(3, 1) = 2.0f;
       },
       self + 2 * pair, false, 0u},
      {"two neighbours of its sub part keep the state", [&](SphSet& s) { three(s, 1, 8, 8, 0, false); },
       self + 2 * pair, false, 0u},
      {"one neighbour of its sub part: isolated",
       [&](SphSet& s) {
         three(s, 2, 8, 8, 0, false);
         s.lists[0] = {2};
       },
       self + pair, false, 1u},
      {"history 3 on the fluid particle itself: no gradient",
       [&](SphSet& s) {
         three(s, 0, 8, 8, 0, false);
         s.history(3, 0) = 1.0f;
       },
       self + 2 * pair, true, 0u},
      {"history 3 on tolerant neighbours (granular cap) of a fluid: gradient kept",
       [&](SphSet& s) {
         three(s, 0, 8, 27, 1, true);
         s.history(3, 1) = 1.0f;
         s.history(3, 2) = 1.0f;
       },
       self + 2 * pair, false, 0u},
      {"a listed neighbour beyond h (moving closer) adds nothing at all",
       [&](SphSet& s) {
         s.part(0, 0, 8, 1, h);
         s.add({0, 0, 0}, {0, 0, 0}, m);
         s.add({0.6f, 0, 0}, {-3.0f, 1.0f, 0}, m);  // r' = 0.603: also beyond h
         s.aux[1] = float4{1, 1, 1, 1};
         s.lists[0] = {1};
       },
       self, true, 1u},
      {"history 3 on metal neighbours of a tolerant particle: no gradient",
       [&](SphSet& s) {
         three(s, 0, 55, 3, 1, true);
         s.history(3, 1) = 1.0f;
         s.history(3, 2) = 1.0f;
       },
       self + 2 * pair, true, 0u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SphSet s;
    row.build(s);
    const SphResult r = run_velgrad(s, 0, 1);
    EXPECT_NEAR(r.density[0], row.density, 1e-6 * row.density);
    double norm = 0.0;
    for (int k = 0; k < 9; ++k) norm += std::fabs(r.half(0, k));
    if (row.zeroGradient) {
      EXPECT_EQ(norm, 0.0);
    } else {
      // The pair sums over the listed neighbours (all on the x axis at
      // r = 0.2): G_ab = -(m/rho) sum dv_a dW/dr dx_b / r, so only G_xx and G_yx.
      const double dwdr = particles::sph_kernel_dw(0.2f, h), rho = r.density[0];
      double gxx = 0.0, gyx = 0.0;
      for (const int32_t j : s.lists[0]) {
        const double dx = s.x[j].x, dir = dx / std::fabs(dx);
        gxx -= (m / rho) * s.v[j].x * dwdr * dir;
        gyx -= (m / rho) * s.v[j].y * dwdr * dir;
      }
      EXPECT_NEAR(2.0 * r.half(0, 0), gxx, 1e-5 * std::fabs(gxx));
      EXPECT_NEAR(2.0 * r.half(0, 1), gyx, 1e-5 * std::fabs(gxx));
      for (int k = 2; k < 9; ++k) EXPECT_EQ(r.half(0, k), 0.0f) << k;
    }
    EXPECT_EQ(r.shifting[0].x, kUnwritten.x);  // no offset to shift (or a mixed pair)
    EXPECT_EQ(r.state[0], row.state);
    if (row.density == self) {
      EXPECT_EQ(r.change[0], 0.0f);
      EXPECT_EQ(r.aux[0].w, 0.0f);
    }
  }
}

// A neighbour on top of the particle adds nothing to the shifting sum (its
// offset is zero), while a second one still shifts: the vector stays finite.
TEST_F(SphKernels, CoincidentNeighbourKeepsTheShiftingFinite) {
  SphSet s;
  s.part(0, 0, 8, 1, 1.0f);
  s.add({0, 0, 0}, {0, 0, 0}, 1.0f);
  s.add({0, 0, 0}, {0, 0, 0}, 1.0f);
  s.add({0.3f, 0, 0}, {0, 0, 0}, 1.0f);
  s.lists[0] = {1, 2};
  const SphResult r = run_velgrad(s, 0, 1);
  // Mean offset 0.15 (s = 0.15 < 0.24): 0.05 * 0.3 * (0.45 - 0.3) / 0.3.
  EXPECT_NEAR(r.shifting[0].x, 0.05 * 0.15, 1e-7);
  EXPECT_EQ(r.shifting[0].y, 0.0f);
  EXPECT_EQ(r.shifting[0].z, 0.0f);
  EXPECT_EQ(r.shifting[0].w, 0.0f);
  EXPECT_EQ(r.state[0], 0u);
}

// A launch over the second sub part reads history, state and list through
// its range pointers (range particle t is SPH particle b + t) and writes the
// density at its own range entry; the list is read only up to its width W,
// also when no end marker comes before it.
TEST_F(SphKernels, SecondRangeReadsItsOwnRowsAndStopsAtTheListWidth) {
  const float m = 1.0f, h = 0.5f;
  SphSet s;
  s.nonSph = 2;
  s.part(0, 0, 8, 0, h);
  s.part(3, 1, 8, 0, h);
  for (int part = 0; part < 2; ++part)
    for (int k = 0; k < 3; ++k)
      s.add({0.2f * k, 10.0f * part, 0}, {0.3f * k, -0.1f * k * k, 0.05f}, m);
  s.hist.assign(17 * 6, 0.0f);
  s.history(3, 4) = 1.0f;  // the middle particle of the second range: no gradient
  s.list_within_h();
  ASSERT_EQ(s.lists[1].size(), 2u);
  // Particle 1 (first range) has a full list of width 2 and, past it, an
  // entry naming itself, which would add its self weight again.
  const ListEdit full = [&](std::vector<int32_t>& list, uint64_t& width) {
    const uint64_t n = s.total();
    width = 2;
    list.resize(3 * n, -1);
    for (uint64_t i = 0; i < s.numSph(); ++i) list[2 * n + s.nonSph + i] = -1;
    list[2 * n + s.nonSph + 1] = int32_t(s.nonSph + 1);
  };
  const SphResult r = run_velgrad(s, 0, 0, full);
  const double self = self_density(m, h), w2 = m * particles::sph_kernel_w(0.2f, h),
               w4 = m * particles::sph_kernel_w(0.4f, h);
  const double expected[6] = {self + w2 + w4, self + 2 * w2, self + w2 + w4,
                              self + w2 + w4, self + 2 * w2, self + w2 + w4};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(r.density[i], expected[i], 1e-6 * expected[i]) << i;
  auto norm = [&](int i) {
    double v = 0.0;
    for (int k = 0; k < 9; ++k) v += std::fabs(r.half(i, k));
    return v;
  };
  EXPECT_GT(norm(1), 0.0);
  EXPECT_EQ(norm(4), 0.0);
  EXPECT_GT(norm(3), 0.0);  // particles 3 and 5 still see each other
  EXPECT_GT(norm(5), 0.0);
}

// Rigid spins about each coordinate axis in turn (variant 3 then 2 per
// step): a stress with every component set turns with the body.
TEST_F(SphKernels, RigidSpinAboutEachAxis) {
  const std::array<double, 6> s0{-120.0, 35.0, 60.0, 45.0, -25.0, 80.0};
  const double rate = 20.0, angle = 0.1;
  const int steps = 2000;
  const float dt = float(angle / rate / steps);
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    std::array<double, 3> n{0, 0, 0};
    n[axis] = (axis == 1 ? -1.0 : 1.0);  // y spun the other way round
    Mat3 g{};
    g[0][1] = -rate * n[2], g[0][2] = rate * n[1];
    g[1][0] = rate * n[2], g[1][2] = -rate * n[0];
    g[2][0] = -rate * n[1], g[2][1] = rate * n[0];
    StrainArrays a(1, halves_of(g), s0);
    run_strain(a, 3, 0, 1, dt, steps, 2);
    const Mat3 r = rotation(n, angle);
    const auto expected = voigt_of(multiply(multiply(r, matrix_of(s0)), transpose(r)));
    const auto got = row_of(a.stress, 1, 0);
    for (int m = 0; m < 6; ++m) EXPECT_NEAR(got[m], expected[m], 0.01 * 120.0) << m;
    const auto i0 = invariants(s0), i1 = invariants(got);
    EXPECT_NEAR(i1[1], i0[1], 1e-5 * i0[1]);
  }
}

// The grid of the particle module for the surface: hash (state 0 only),
// radix sort and cell tables of the grid kernels, as the module builds it.
struct ModuleGrid {
  std::vector<uint32_t> sorted, start, end;
};
ModuleGrid module_grid(const std::vector<float4>& x, const std::vector<uint32_t>& state,
                       float3 lower, float3 upper, float3 cell, uint3 cells) {
  const uint32_t n = uint32_t(x.size());
  const size_t table = size_t(cells.x) * cells.y * cells.z + 2;
  DeviceArray<float4> dx(x);
  DeviceArray<uint32_t> dState(state), hash(n), hash2(n), index(n), index2(n);
  DeviceArray<uint32_t> start(std::vector<uint32_t>(table, 0u)),
      end(std::vector<uint32_t>(table, 0u));
  devlib::DoubleBuffer<uint32_t> keys(hash.get(), hash2.get()), values(index.get(), index2.get());
  CubStorage storage;
  kernelGridCalculateHash(keys.Current(), values.Current(), dx.get(), dState.get(), lower, upper,
                          cell, cells, HashCriterion{}, n, nullptr);
  kernelRadixSortCubPairUint(keys, values, storage, int(n), nullptr);
  kernelGridFindCellStart(start.get(), end.get(), keys.Current(), n, nullptr);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  ModuleGrid g{std::vector<uint32_t>(n), start.read(), end.read()};
  EXPECT_EQ(cudaMemcpy(g.sorted.data(), values.Current(), n * 4, cudaMemcpyDeviceToHost),
            cudaSuccess);
  return g;
}

// Every particle of the set within reach of x: what the cell walk must
// visit at least.
struct EveryParticle {
  const std::vector<uint32_t>* state;
  template <class Fn>
  void operator()(const double*, double, Fn&& fn) const {
    for (size_t j = 0; j < state->size(); ++j)
      if ((*state)[j] == 0) fn(int64_t(j));
  }
};

// The cell walk visits every hashed particle within reach, also one whose
// coordinate the hash's single-precision cell formula rounds up onto the
// next cell: x_j just below a cell face that (x_j - lower) rounds onto,
// reached from a particle whose reach ends between x_j and that face.
TEST_F(SphKernels, SurfaceWalkReachesAParticleRoundedIntoTheNextCell) {
  const float3 lower{-1.0f, -1.0f, -1.0f}, upper{3.0f, 3.0f, 3.0f}, cell{0.5f, 0.5f, 0.5f};
  const uint3 cells{8, 8, 8};
  const float xj = std::nextafter(1.0f, 0.0f);  // xj + 1 rounds to 2: cell 4, not 3
  const float size = 0.4f;                     // reach R = 1.2 (in double)
  float xi = -0.2f;
  for (int k = 0; k < 3; ++k) xi = std::nextafter(xi, -1.0f);
  const double R = 3.0 * double(size);
  ASSERT_GT(double(xi) + R, double(xj));  // j is within reach of i
  ASSERT_LT(double(xi) + R, 1.0);         // and the reach ends short of the face
  const std::vector<float4> x{{xi, 0.25f, 0.25f, size}, {xj, 0.25f, 0.25f, size}};
  const std::vector<uint32_t> state{0u, 0u};
  const ModuleGrid g = module_grid(x, state, lower, upper, cell, cells);
  const particles::SphCellWalk walk{g.sorted.data(), g.start.data(), g.end.data(),
                                    lower,           cell,           cells};
  const double at[3] = {xi, 0.25, 0.25};
  bool found = false;
  walk(at, R, [&](int64_t j) { found = found || j == 1; });
  EXPECT_TRUE(found);
}

// The surface over the module's own grid (hash, sort, cell tables): each
// particle's walk visits every active particle within its reach once (a
// lattice on the cell faces with its last layer on the grid's upper faces,
// cells wider and narrower than the reach), and the results of a jittered
// block with mixed sizes and inactive particles equal those over all
// particles.
TEST_F(SphKernels, SurfaceOverTheModuleGridMatchesTheWholeSet) {
  struct Row {
    const char* name;
    float jitter, cell;
  };
  for (const Row row : {Row{"lattice on the cell faces", 0.0f, 1.0f},
                        Row{"jittered block, wide cells", 0.15f, 1.7f},
                        Row{"jittered block, narrow cells", 0.15f, 0.45f}}) {
    SCOPED_TRACE(row.name);
    const int n = 7;
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> jit(-row.jitter, row.jitter), u(0.0f, 1.0f);
    std::vector<float4> x;
    std::vector<uint32_t> state;
    for (int z = 0; z < n; ++z)
      for (int y = 0; y < n; ++y)
        for (int xx = 0; xx < n; ++xx) {
          const bool other = row.jitter > 0.0f && u(gen) < 0.05f;
          x.push_back(float4{xx + jit(gen), y + jit(gen), z + jit(gen), other ? 0.45f : 0.5f});
          state.push_back(row.jitter > 0.0f && u(gen) < 0.05f ? 1u : 0u);
        }
    // The box ends on the last layer (lattice) or just around the block.
    const float pad = row.jitter;
    const float3 lower{-pad, -pad, -pad}, upper{float(n - 1) + pad, float(n - 1) + pad,
                                                 float(n - 1) + pad};
    const uint32_t c = uint32_t(std::ceil((upper.x - lower.x) / row.cell));
    const uint3 cells{c, c, c};
    const ModuleGrid g = module_grid(x, state, lower, upper, float3{row.cell, row.cell, row.cell},
                                     cells);
    // The walk of each particle visits every active particle within its
    // reach exactly once.
    const particles::SphCellWalk walk{g.sorted.data(), g.start.data(), g.end.data(),
                                      lower,           float3{row.cell, row.cell, row.cell},
                                      cells};
    for (size_t i = 0; i < x.size(); ++i) {
      const double at[3] = {x[i].x, x[i].y, x[i].z}, R = 3.0 * double(x[i].w);
      std::vector<int> seen(x.size(), 0);
      walk(at, R, [&](int64_t j) { ++seen[size_t(j)]; });
      for (size_t j = 0; j < x.size(); ++j) {
        const double d[3] = {at[0] - x[j].x, at[1] - x[j].y, at[2] - x[j].z};
        const bool within = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < R * R;
        if (state[j] != 0)
          ASSERT_EQ(seen[j], 0) << i << " " << j;
        else if (within)
          ASSERT_EQ(seen[j], 1) << i << " " << j;
        else
          ASSERT_LE(seen[j], 1) << i << " " << j;
      }
    }
    // The exact lattice has ties (normals at right angles, n_i.n_j = 0)
    // that the order of the sums decides; its results are not compared.
    if (row.jitter == 0.0f) continue;
    DeviceArray<float4> dx(x), first(std::vector<float4>(x.size(), float4{0, 0, 0, 0})),
        second(std::vector<float4>(x.size(), float4{0, 0, 0, 0}));
    DeviceArray<uint32_t> dState(state), dSorted(g.sorted), dStart(g.start), dEnd(g.end);
    kernelParticleSPHCalcSurface(dState.get(), dx.get(), first.get(), second.get(), dSorted.get(),
                                 dStart.get(), dEnd.get(), 3.0f, 0.5f, 0.58445f, lower,
                                 float3{row.cell, row.cell, row.cell}, cells, x.size(), nullptr);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    const std::vector<float4> got = first.read();

    std::vector<float4> f(x.size(), float4{0, 0, 0, 0}), s(x.size(), float4{0, 0, 0, 0});
    const pdomain::SurfaceConstants k{3.0f, 0.5f, 0.58445f};
    for (int pass = 0; pass < 3; ++pass)
      for (size_t i = 0; i < x.size(); ++i)
        if (pass == 2 || state[i] == 0)
          pdomain::sph_surface_body(pass, int64_t(i), EveryParticle{&state},
                                    reinterpret_cast<const float*>(x.data()),
                                    reinterpret_cast<float*>(f.data()),
                                    reinterpret_cast<float*>(s.data()), k);
    int surface = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      ASSERT_EQ(got[i].w == 0.0f, f[i].w == 0.0f) << i;
      surface += f[i].w != 0.0f;
      EXPECT_NEAR(got[i].w, f[i].w, 1e-5 * std::fabs(f[i].w)) << i;
      EXPECT_NEAR(got[i].x, f[i].x, 1e-5) << i;
      EXPECT_NEAR(got[i].y, f[i].y, 1e-5) << i;
      EXPECT_NEAR(got[i].z, f[i].z, 1e-5) << i;
    }
    EXPECT_GT(surface, 50);
  }
}

}  // namespace

#endif  // !KESTROM_DEVICE_CUDA
