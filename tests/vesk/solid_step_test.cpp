// The per-particle bodies of the Solid SPH step: the predictor and
// corrector (held particles, constraints, walls, the speed limit), the
// stable time step, the artificial stress, the pair terms between material
// groups, and the fragment kernels (bond length, exclusions, shift, motion).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fragment_bodies.h"
#include "solid_flux_bodies.h"
#include "solid_integration_bodies.h"

namespace {

using namespace vesk;
using namespace vesk::solid;

constexpr int kProps = 61;

// One particle of the integration bodies, steel on the linear law.
struct OneParticle {
  float4 x{1, 2, 3, 0.1f}, v{1, 2, 3, 2}, v0{}, f{4, 6, 8, 10}, ext{0, 0, 0, 0}, u{0, 0, 0, 0};
  float4 s1{0, 0, 0, 0}, s2{0, 0, 0, 0};
  float rho = 1000, rho0 = 0, e = 5, e0 = 0, p = 0, c = 0, drho = 100, de = 40, t_light = 1e15f;
  uint32_t status = 0, part = 1;
  std::vector<float> history = std::vector<float>(4, 0.0f);
  std::vector<float> props = std::vector<float>(kProps, 0.0f);
  SPHParams block{};

  OneParticle() {
    props[0] = 1000;
    props[1] = 2.25e9f;
    props[3] = -1e15f;
    props[5] = 0.5f;
    props[8] = 1e15f;
    block.density_ratio_min = 0.4f;
    block.density_ratio_max = 2.5f;
    block.boundary_min_x = block.boundary_min_y = block.boundary_min_z = -100;
    block.boundary_max_x = block.boundary_max_y = block.boundary_max_z = 100;
  }
  SolidStep<float> arrays() {
    return {&x,
            &v,
            &v0,
            &rho,
            &rho0,
            &s1,
            &s2,
            &e,
            &e0,
            &p,
            &c,
            &f,
            &drho,
            &de,
            &t_light,
            &u,
            &ext,
            &status,
            history.data(),
            &part,
            props.data()};
  }
  void predictor(float dt_previous) {
    solid_step1_body<float, 3>(0, arrays(), block, 1e-3f, dt_previous, 0.0f, 1, 0);
  }
  void corrector(float dt, float dt_previous) {
    solid_step2_body<float, 3>(0, arrays(), block, dt, dt_previous, 1, 0);
  }
};

TEST(SolidStep, PredictorKicksActiveParticlesAndHoldsWaitingOnes) {
  for (const uint32_t status : {0u, 2u, 3u}) {
    OneParticle a;
    a.status = status;
    a.predictor(0.1f);
    const bool kicked = status == 0;
    EXPECT_FLOAT_EQ(a.v0.x, 1.0f);
    EXPECT_FLOAT_EQ(a.v.x, kicked ? 1.0f + 0.05f * 4 / 2 : 1.0f) << status;
    EXPECT_FLOAT_EQ(a.v.z, kicked ? 3.0f + 0.05f * 8 / 2 : 3.0f) << status;
    EXPECT_FLOAT_EQ(a.rho, kicked ? 1005.0f : 1000.0f) << status;
    EXPECT_FLOAT_EQ(a.e, kicked ? 7.0f : 5.0f) << status;
    // The equation of state is evaluated in every case: c0^2 (rho - rho0).
    EXPECT_NEAR(a.p, 2.25e6f * (a.rho - 1000.0f), 1.0f) << status;
    EXPECT_FLOAT_EQ(a.c, 1500.0f) << status;
  }
  OneParticle removed;
  removed.status = 1;
  removed.predictor(0.1f);
  EXPECT_FLOAT_EQ(removed.v.x, 1.0f);
  EXPECT_FLOAT_EQ(removed.p, 0.0f);
}

TEST(SolidStep, ConstraintCodesFixTheirComponents) {
  // code -> fixed x, y, z
  const struct {
    float code;
    bool fixed[3];
  } cases[] = {{0, {false, false, false}}, {1, {true, false, false}}, {2, {false, true, false}},
               {3, {false, false, true}},  {4, {true, true, false}},  {5, {false, true, true}},
               {6, {true, false, true}},   {7, {true, true, true}},   {8, {false, false, false}}};
  for (const auto& k : cases) {
    OneParticle a;
    a.block.constraint_slot = 2;
    a.history[1] = k.code;
    a.predictor(0.0f);
    a.corrector(0.01f, 0.0f);
    const float start[3] = {1, 2, 3};
    const float x[3] = {a.x.x, a.x.y, a.x.z}, v[3] = {a.v.x, a.v.y, a.v.z};
    for (int c = 0; c < 3; ++c) {
      if (k.fixed[c]) {
        EXPECT_EQ(x[c], start[c]) << k.code << " " << c;
        EXPECT_EQ(v[c], 0.0f) << k.code << " " << c;
      } else {
        EXPECT_NE(x[c], start[c]) << k.code << " " << c;
      }
    }
  }
}

TEST(SolidStep, SpeedLimitRemovesOnlyWhenPositive) {
  for (const float limit : {0.0f, -1.0f, 1.0f}) {
    OneParticle a;
    a.props[8] = limit;
    a.v0 = float4{1, 2, 3, 2};  // |v| about 3.7
    a.corrector(0.01f, 0.01f);
    const bool removed = limit > 0;
    EXPECT_EQ(a.status, removed ? 1u : 0u) << limit;
    EXPECT_EQ(a.rho == 0.0f, removed) << limit;
    EXPECT_EQ(a.v.x == 0.0f && a.e == 0.0f, removed) << limit;
  }
}

TEST(SolidStep, WallsMirrorPastTheOffsetPlane) {
  // Lower x wall at 0 with offset 0.25 h = 0.125 (exact binary values): a
  // particle moving onto the offset plane, and one moving past it.
  for (const float target : {0.125f, 0.0625f}) {
    OneParticle a;
    a.block.boundary_min_x = 0.0f;
    a.block.boundary_type_min_x = 1;
    a.block.boundary_offset_factor = 0.25f;
    a.x = float4{0.5f, 0, 0, 0.5f};
    a.v0 = float4{(target - 0.5f) / 0.5f, 0, 0, 2};
    a.f = float4{0, 0, 0, 0};
    a.corrector(0.5f, 0.5f);
    if (target == 0.125f) {
      EXPECT_EQ(a.x.x, 0.125f);
      EXPECT_LT(a.v.x, 0.0f);
    } else {
      EXPECT_EQ(a.x.x, 0.1875f);
      EXPECT_GT(a.v.x, 0.0f);
    }
  }
}

TEST(SolidStep, StableStepPerParticle) {
  const float4 x[4] = {{0, 0, 0, 0.1f}, {0, 0, 0, 0.1f}, {0, 0, 0, 0.1f}, {0, 0, 0, 1e-20f}};
  const float c[4] = {1500.0f, 1500.0f, std::numeric_limits<float>::quiet_NaN(), 1500.0f};
  const uint32_t status[4] = {0, 3, 0, 0}, part[4] = {1, 1, 1, 1};
  std::vector<float> props(kProps, 0.0f);
  props[5] = 0.5f;
  float out[4];
  for (uint32_t i = 0; i < 4; ++i)
    solid_time_step_body<float>(i, x, c, out, status, part, props.data());
  EXPECT_FLOAT_EQ(out[0], 0.3f * 0.1f / (1500.0f * 1.6f));
  EXPECT_EQ(out[1], 1e15f);
  EXPECT_EQ(out[2], 1e15f);
  EXPECT_EQ(out[3], 1e15f);
}

// R = -sum max(0, lambda) e e^T of the total stress s - p I.
TEST(SolidStep, ArtificialStressCountersTensionOnly) {
  const struct {
    float4 s1, s2;
    float p;
    double r[6];  // xx yy zz xy yz xz
  } cases[] = {
      // Uniaxial tension 3 along x: R = -3 e_x e_x.
      {{2, -1, -1, 0}, {0, 0, 0, 0}, -1, {-3, 0, 0, 0, 0, 0}},
      // Hydrostatic compression: nothing.
      {{0, 0, 0, 0}, {0, 0, 0, 0}, 5, {0, 0, 0, 0, 0, 0}},
      // Pure shear xy = 2: principal +2 along (1, 1)/sqrt 2, -2 along (1, -1)/sqrt 2.
      {{0, 0, 0, 0}, {2, 0, 0, 0}, 0, {-1, -1, 0, -1, 0, 0}},
      // Equal tension 4 in all directions: R = -4 I.
      {{0, 0, 0, 0}, {0, 0, 0, 0}, -4, {-4, -4, -4, 0, 0, 0}},
  };
  for (const auto& k : cases) {
    const uint32_t status = 0;
    float4 r1{9, 9, 9, 9}, r2{9, 9, 9, 9};
    artificial_stress_body<float>(0, &status, &k.s1, &k.s2, &k.p, &r1, &r2);
    const double got[6] = {r1.x, r1.y, r1.z, r2.x, r2.y, r2.z};
    for (int c = 0; c < 6; ++c) EXPECT_NEAR(got[c], k.r[c], 1e-5) << c;
    EXPECT_EQ(r1.w, 0.0f);
  }
  const uint32_t inactive = 1;
  float4 r1{9, 9, 9, 9}, r2{9, 9, 9, 9};
  const float4 s{1, 1, 1, 0};
  const float p = -1;
  artificial_stress_body<float>(0, &inactive, &s, &s, &p, &r1, &r2);
  EXPECT_EQ(r1.x, 9.0f);
}

// Pair terms: between different groups no artificial stress, and the
// doubled pressure repulsion only while the pair approaches.
TEST(SolidStep, PairTermsBetweenMaterialGroups) {
  const auto particle = [](float x, float vx, uint32_t group) {
    SolidParticle<double> q{};
    q.x[0] = x;
    q.h = 0.1;
    q.v[0] = vx;
    q.m = 1;
    q.rho = 1000;
    q.p = 1e5;
    q.c = 1500;
    q.epsilon = 0.3;
    q.group = group;
    q.r[0] = -1e6;  // tension counter-stress along x
    return q;
  };
  const double s[3] = {-0.1, 0, 0}, r = 0.1;
  const auto ax = [&](uint32_t group_j, float vi, float vj) {
    SolidSums<double> sum;
    solid_pair<double, 3>(sum, particle(0, vi, 1), particle(0.1f, vj, group_j), s, r, 1.3);
    return sum.a[0];
  };
  // Separating pairs (v_ij . r_ij > 0): different groups feel only the
  // pressure; equal groups also the artificial stress.
  const double equal = ax(1, -1, 1), different = ax(2, -1, 1);
  EXPECT_NE(equal, different);
  SolidSums<double> none;
  auto i = particle(0, -1, 1), j = particle(0.1f, 1, 2);
  i.r[0] = j.r[0] = 0;
  solid_pair<double, 3>(none, i, j, s, r, 1.3);
  EXPECT_DOUBLE_EQ(different, none.a[0]);
  // Approaching different groups: the pressure term doubles (no viscosity
  // when alpha = beta = 0).
  const double still = ax(2, 0, 0), approaching = ax(2, 1e-6f, -1e-6f);
  EXPECT_NEAR(approaching, 2 * still, 1e-6 * std::abs(still));
  EXPECT_LT(still, 0.0);  // repulsion pushes i (at the lower x) away
}

// The mirror plane of each axis is the one of the grid's half the particle
// lies in: a body two cells across sees both its planes; a plane of
// another type gives 1e15.
TEST(SolidStep, MirrorPlaneOfTheHalfTheParticleLiesIn) {
  SPHParams p{};
  p.cell_count_x = 200;
  p.cell_count_y = p.cell_count_z = 2;
  p.cell_size_x = 0.025f;
  p.cell_size_y = p.cell_size_z = 0.02f;
  p.boundary_min_x = p.boundary_min_y = p.boundary_min_z = 0.0f;
  p.boundary_max_x = 5.0f;
  p.boundary_max_y = p.boundary_max_z = 0.04f;
  p.boundary_type_min_x = p.boundary_type_min_y = p.boundary_type_min_z = 1;
  p.boundary_type_max_y = p.boundary_type_max_z = 1;
  p.boundary_type_max_x = 0;
  const struct {
    float x[3];
    float plane[3];
  } cases[] = {
      {{0.005f, 0.005f, 0.035f}, {0.0f, 0.0f, 0.04f}},
      {{0.295f, 0.035f, 0.005f}, {0.0f, 0.04f, 0.0f}},
      {{4.9f, 0.021f, 0.019f}, {1e15f, 0.04f, 0.0f}},
  };
  for (const auto& c : cases) {
    float plane[3];
    mirror_planes(c.x, p, plane);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(plane[a], c.plane[a]) << c.x[0] << " axis " << a;
  }
}

// Fragment bodies on a one-cell grid.
struct Grid {
  SPHParams p{};
  std::vector<float4> x;
  std::vector<uint32_t> status, parts, index, start{0}, end{0};
  std::vector<float> props = std::vector<float>(2 * kProps, 0.0f);
  std::vector<uint32_t> label, flag;

  explicit Grid(std::vector<float4> points) : x(std::move(points)) {
    p.cell_count_x = p.cell_count_y = p.cell_count_z = 1;
    p.grid_origin_x = p.grid_origin_y = p.grid_origin_z = -10;
    p.cell_size_x = p.cell_size_y = p.cell_size_z = 20;
    const uint32_t n = static_cast<uint32_t>(x.size());
    status.assign(n, 0);
    parts.assign(n, 1);
    for (uint32_t i = 0; i < n; ++i) index.push_back(i), label.push_back(i);
    flag.assign(n, 0);
    end[0] = n;
    props[58] = 1;
    props[kProps + 58] = 2;
  }
  // Sweeps to the fixed point.
  void label_all() {
    const uint32_t n = static_cast<uint32_t>(x.size());
    for (int sweep = 0; sweep < 100; ++sweep) {
      for (uint32_t i = 0; i < n; ++i) {
        fragment::fragment_id_body<float>(i, status.data(), x.data(), parts.data(), props.data(),
                                          index.data(), start.data(), end.data(), label.data(),
                                          flag.data(), n, 0.5f, p);
      }
      bool done = true;
      for (uint32_t f : flag) done = done && f != 0;
      if (done) return;
    }
    FAIL() << "no fixed point";
  }
};

TEST(SolidFragments, BondsCloserThanHalfTheSmoothingLengthSum) {
  // h = 1 each: bonded below 0.5 (1 + 1) = 1.
  const struct {
    float distance;
    bool bonded;
  } cases[] = {{0.98f, true}, {1.0f, false}, {0.0f, false}};
  for (const auto& k : cases) {
    Grid g({{0, 0, 0, 1}, {k.distance, 0, 0, 1}});
    g.label_all();
    EXPECT_EQ(g.label[1] == 0, k.bonded) << k.distance;
  }
}

TEST(SolidFragments, ExcludedPartsAndOtherPartsNeverJoin) {
  // material models 8, 12, 46 and EOS type 4 excluded; a second part number apart.
  const struct {
    int entry;
    float value;
  } exclusions[] = {{30, 8}, {30, 12}, {30, 46}, {9, 4}};
  for (const auto& k : exclusions) {
    Grid g({{0, 0, 0, 1}, {0.5f, 0, 0, 1}, {1.0f, 0, 0, 1}});
    g.props[k.entry] = k.value;
    g.label_all();
    for (uint32_t l : g.label) EXPECT_EQ(l, 3u) << k.entry << " " << k.value;
  }
  Grid g({{0, 0, 0, 1}, {0.5f, 0, 0, 1}, {1.0f, 0, 0, 1}});
  g.parts[1] = 2;
  g.label_all();
  EXPECT_EQ(g.label[0], 0u);
  EXPECT_EQ(g.label[1], 1u);
  EXPECT_EQ(g.label[2], 2u);
}

TEST(SolidFragments, ShiftAndMotionColumns) {
  // Three particles, history of 7 columns: the exclusion label 3 shifts to 0.
  std::vector<uint32_t> label{3, 4, 5};
  std::vector<double> history(7 * 3, 9.0);
  for (uint32_t i = 0; i < 3; ++i)
    fragment::fragment_shift_id_body<double>(i, label.data(), history.data(), -3, 7, 3);
  EXPECT_EQ(label, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(history[6 * 3 + 2], 2.0);
  // Fragment 1 of mass 0: zeros in its five columns; fragment 2 of mass 2.
  for (uint32_t i = 0; i < 3; ++i) {
    fragment::set_fragment_momentum_body<double>(i, history.data(), 7, label.data(), 1, 3,
                                                 double4{1, 2, 3, 0});
    fragment::set_fragment_momentum_body<double>(i, history.data(), 7, label.data(), 2, 3,
                                                 double4{6, 0, 8, 2});
  }
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(history[c * 3 + 1], 0.0) << c;
  EXPECT_EQ(history[1 * 3 + 2], 3.0);
  EXPECT_EQ(history[2 * 3 + 2], 0.0);
  EXPECT_EQ(history[3 * 3 + 2], 4.0);
  EXPECT_EQ(history[4 * 3 + 2], 5.0);
  EXPECT_EQ(history[5 * 3 + 2], 2.0);
  EXPECT_EQ(history[1 * 3 + 0], 9.0);  // number 0 untouched here
}

// The multi-GPU flux: a cloud split into two halves, each summed against
// the whole cloud (own particles plus halo) and added at its output index,
// gives the single-GPU sums.
TEST(SolidFragments, SplitCloudFluxEqualsTheSingleFlux) {
  const uint32_t n = 64;
  std::vector<double4> x, v, s1(n, double4{1e6, -2e6, 1e6, 0}), s2(n, double4{3e5, 0, -1e5, 0});
  std::vector<double4> a1(n, double4{-1e5, 0, 0, 0}), a2(n, double4{0, 0, 0, 0});
  std::vector<double> rho(n, 7850), p(n, 1e7), e(n), c(n, 4500);
  std::vector<uint32_t> status(n, 0), parts(n, 1), index(n), start{0}, end{n};
  for (uint32_t i = 0; i < n; ++i) {
    const double q = 0.01 * i;
    x.push_back(double4{0.01 * (i % 4) + 1e-4 * std::sin(7 * q), 0.01 * (i / 4 % 4),
                        0.01 * (i / 16) + 1e-4 * std::cos(3 * q), 0.013});
    v.push_back(double4{std::sin(q), std::cos(2 * q), 0.5 * q, 7850e-6});
    e[i] = 100.0 * i;
    index[i] = i;
  }
  std::vector<double> props(kProps, 0.0);
  props[5] = 0.5;
  props[6] = 1.0;
  props[57] = 0.3;
  props[58] = 1;
  SPHParams_d grid{};
  grid.cell_count_x = grid.cell_count_y = grid.cell_count_z = 1;
  grid.grid_origin_x = grid.grid_origin_y = grid.grid_origin_z = -1;
  grid.cell_size_x = grid.cell_size_y = grid.cell_size_z = 2;
  grid.smoothing_ratio = 1.3;
  const SolidSet<double> all{status.data(), x.data(),     v.data(),   rho.data(),
                             s1.data(),     s2.data(),    a1.data(),  a2.data(),
                             p.data(),      e.data(),     c.data(),   parts.data(),
                             index.data(),  start.data(), end.data(), props.data()};
  struct Out {
    std::vector<double4> rates, d1, d2, w, xsph;
    std::vector<double> drho, de, heat;
    explicit Out(uint32_t n)
        : rates(n, double4{0, 0, 0, 0}),
          d1(rates),
          d2(rates),
          w(rates),
          xsph(rates),
          drho(n, 0.0),
          de(n, 0.0),
          heat(n, 0.0) {}
    SolidFluxOut<double> view() {
      return {rates.data(), drho.data(), d1.data(),   d2.data(),
              w.data(),     de.data(),   heat.data(), xsph.data()};
    }
  };
  Out single(n), split(n);
  for (uint32_t i = 0; i < n; ++i)
    solid_flux_body<double, 3>(i, all, all, grid, 1e-7, single.view());
  for (const uint32_t first : {0u, n / 2}) {
    SolidSet<double> own = all;
    own.status += first, own.positions += first, own.velocities += first, own.densities += first;
    own.stress1 += first, own.stress2 += first, own.artificial1 += first, own.artificial2 += first;
    own.pressures += first, own.energies += first, own.soundSpeeds += first, own.parts += first;
    const uint32_t* out_index = index.data() + first;
    for (uint32_t i = 0; i < n / 2; ++i)
      solid_flux_body<double, 3, true>(i, own, all, grid, 1e-7, split.view(), out_index);
  }
  for (uint32_t i = 0; i < n; ++i) {
    const double4 a = single.rates[i], b = split.rates[i];
    const double scale = std::abs(a.x) + std::abs(a.y) + std::abs(a.z) + 1e-30;
    EXPECT_NEAR(a.x, b.x, 1e-12 * scale) << i;
    EXPECT_NEAR(a.z, b.z, 1e-12 * scale) << i;
    EXPECT_NEAR(single.de[i], split.de[i], 1e-12 * (std::abs(single.de[i]) + 1e-30)) << i;
    EXPECT_NEAR(single.d1[i].w, split.d1[i].w, 1e-12 * (std::abs(single.d1[i].w) + 1e-30)) << i;
  }
}

}  // namespace
