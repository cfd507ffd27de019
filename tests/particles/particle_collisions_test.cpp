// Gas particle collisions on hand-filled particles: the collision of one
// pair (momentum, energy, the internal energies each particle leaves with),
// the partner search with its contact-time test, the bucket grid and the
// reflection at the box faces.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "globals.h"
#include "particles/domain/particle_collide.h"
#include "particles/particle_domain.h"

namespace {

using pdomain::particle_domain_collide_;

struct PairState {
  std::array<float, 3> xi, xj, vi, vj;
  float mi, mj, ei, ej, ki, kj;
  std::array<double, 3> vref;
};

double dot3(const float* a, const float* b) {
  return double{a[0]} * b[0] + double{a[1]} * b[1] + double{a[2]} * b[2];
}
double relative_ke(const std::array<float, 3>& v, float m, const std::array<double, 3>& vref) {
  double s = 0.0;
  for (int a = 0; a < 3; ++a) s += (v[a] - vref[a]) * (v[a] - vref[a]);
  return 0.5 * m * s;
}
double total_energy(const PairState& p) {
  return relative_ke(p.vi, p.mi, p.vref) + relative_ke(p.vj, p.mj, p.vref) + p.ei + p.ej;
}

// Pairs that approach: equal and unequal masses, a reference velocity, an
// oblique impact and unequal ratios; tc > 0 moves them to contact first.
TEST(ParticleCollide, PairKeepsMomentumAndEnergyAndLeavesWithRatioTimesEnergy) {
  struct Row {
    const char* name;
    PairState s;
    double tc;
  };
  const std::vector<Row> rows = {
      {"head-on equal masses in equilibrium",
       {{-1, 0, 0}, {1, 0, 0}, {3, 0, 0}, {-3, 0, 0}, 1, 1, 6.75f, 6.75f, 1.5f, 1.5f, {0, 0, 0}},
       0.0},
      {"head-on unequal masses",
       {{0, 0, 0}, {2, 0, 0}, {5, 0, 0}, {-1, 0, 0}, 2, 0.5f, 1, 3, 1.5f, 1.5f, {0, 0, 0}},
       0.1},
      {"moving reference",
       {{0, 0, 0}, {2, 0, 0}, {15, 1, 0}, {8, -1, 0}, 1, 1, 2, 2, 1.5f, 1.5f, {10, 0, 0}},
       0.05},
      {"oblique",
       {{0, 0, 0}, {1.5f, 1, 0.2f}, {4, 3, 0}, {-2, -1, 1}, 1, 3, 0.5f, 4, 1.5f, 2.5f, {0, 0, 0}},
       0.0},
      {"cold gas",
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {-2, 0, 0}, 1, 1, 0, 0, 1.5f, 1.5f, {0, 0, 0}},
       0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PairState p = row.s;
    const double before = total_energy(p);
    double momentum[3];
    for (int a = 0; a < 3; ++a) momentum[a] = double{p.mi} * p.vi[a] + double{p.mj} * p.vj[a];
    int32_t flag = -1;
    particle_domain_collide_(p.xi.data(), p.xj.data(), p.vi.data(), p.vj.data(), p.mi, p.mj, p.ei,
                             p.ej, p.ki, p.kj, p.vref.data(), row.tc, flag);
    ASSERT_EQ(flag, 1);
    const double scale = std::sqrt(2.0 * before * (p.mi + p.mj));
    for (int a = 0; a < 3; ++a)
      EXPECT_NEAR(double{p.mi} * p.vi[a] + double{p.mj} * p.vj[a], momentum[a], 2e-6 * scale);
    EXPECT_NEAR(total_energy(p), before, 1e-6 * before);
    // Each leaves with its ratio times its own relative energy plus the
    // shared correction q <= 0.
    const double qi = p.ei - p.ki * relative_ke(p.vi, p.mi, p.vref);
    const double qj = p.ej - p.kj * relative_ke(p.vj, p.mj, p.vref);
    EXPECT_NEAR(qi, qj, 1e-6 * before);
    EXPECT_LE(qi, 1e-6 * before);
  }
}

TEST(ParticleCollide, EqualParticlesInEquilibriumBounceBack) {
  PairState p{{-1, 0, 0}, {1, 0, 0}, {3, 0, 0}, {-3, 0, 0}, 1,        1,
              6.75f,      6.75f,     1.5f,      1.5f,       {0, 0, 0}};
  int32_t flag = 0;
  particle_domain_collide_(p.xi.data(), p.xj.data(), p.vi.data(), p.vj.data(), p.mi, p.mj, p.ei,
                           p.ej, p.ki, p.kj, p.vref.data(), 0.0, flag);
  EXPECT_EQ(flag, 1);
  EXPECT_FLOAT_EQ(p.vi[0], -3.0f);
  EXPECT_FLOAT_EQ(p.vj[0], 3.0f);
  EXPECT_FLOAT_EQ(p.ei, 6.75f);
  EXPECT_FLOAT_EQ(p.xi[0], -1.0f);
}

// Pairs that change nothing: receding, and an impulse that would be positive.
TEST(ParticleCollide, RecedingOrPositiveImpulseChangesNothing) {
  const std::vector<PairState> rows = {
      // moving apart
      {{0, 0, 0}, {2, 0, 0}, {-1, 0, 0}, {1, 0, 0}, 1, 1, 1, 1, 1.5f, 1.5f, {0, 0, 0}},
      // j catches up with i, the ratios differ: J = -D/2 > 0
      {{2, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 1, 1, 0, 0, 0, 1, {10, 0, 0}},
  };
  for (const PairState& row : rows) {
    PairState p = row;
    int32_t flag = -1;
    particle_domain_collide_(p.xi.data(), p.xj.data(), p.vi.data(), p.vj.data(), p.mi, p.mj, p.ei,
                             p.ej, p.ki, p.kj, p.vref.data(), 0.1, flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(p.xi, row.xi);
    EXPECT_EQ(p.xj, row.xj);
    EXPECT_EQ(p.vi, row.vi);
    EXPECT_EQ(p.vj, row.vj);
    EXPECT_EQ(p.ei, row.ei);
    EXPECT_EQ(p.ej, row.ej);
  }
}

// Cold particles far from the reference velocity have no real impulse root:
// both internal energies drop by the same q < 0 and the energy is kept.
TEST(ParticleCollide, NoRealRootLowersBothInternalEnergiesByTheSameAmount) {
  PairState p{{0, 0, 0}, {1, 0, 0}, {10.1f, 0, 0}, {9.9f, 0, 0}, 1, 1, 0, 0, 1, 1, {0, 0, 0}};
  const double before = total_energy(p);
  int32_t flag = 0;
  particle_domain_collide_(p.xi.data(), p.xj.data(), p.vi.data(), p.vj.data(), p.mi, p.mj, p.ei,
                           p.ej, p.ki, p.kj, p.vref.data(), 0.0, flag);
  ASSERT_EQ(flag, 1);
  const double qi = p.ei - p.ki * relative_ke(p.vi, p.mi, p.vref);
  const double qj = p.ej - p.kj * relative_ke(p.vj, p.mj, p.vref);
  EXPECT_LT(qi, -1.0);
  EXPECT_NEAR(qi, qj, 1e-6 * before);
  // The impulse is -D/2 = -0.1: the velocities meet at 10.
  EXPECT_NEAR(p.vi[0], 10.0f, 1e-5);
  EXPECT_NEAR(p.vj[0], 10.0f, 1e-5);
  EXPECT_NEAR(total_energy(p), before, 1e-6 * before);
}

// ---- Reflection at the box faces -----------------------------------------------------

TEST(ParticleBoxFaces, ReflectionRestitutionAndRemoval) {
  struct Row {
    int32_t axis, reflect;
    double e, wall, x, v;
    double x_after, v_after, account, removal;
  };
  const std::vector<Row> rows = {
      {1, 1, 1.0, 0.0, -0.25, -2.0, 0.25, 2.0, 0.0, 0},       // mirror, no loss
      {2, 1, 1.0, 5.0, 5.5, 3.0, 4.5, -3.0, 0.0, 0},          // upper face
      {3, 1, 0.0, 1.0, 1.2, 4.0, 1.0, 0.0, 0.5 * 2 * 16, 0},  // on the face, energy lost
      {1, 0, 1.0, 0.0, -0.25, -2.0, -0.25, -2.0, 0.0, 1},     // open face removes
      {1, 2, 1.0, 0.0, -0.25, -2.0, -0.25, -2.0, 0.0, 1},     // any value but 1 is open
  };
  for (const Row& r : rows) {
    double x[3] = {7, 7, 7}, v[3] = {9, 9, 9};
    x[r.axis - 1] = r.x;
    v[r.axis - 1] = r.v;
    int32_t removal = 0;
    double account = 0.0;
    pdomain::check_boundary_body(r.axis, r.reflect, r.wall, x, v, removal, r.e, 2.0, account);
    EXPECT_DOUBLE_EQ(x[r.axis - 1], r.x_after);
    EXPECT_DOUBLE_EQ(v[r.axis - 1], r.v_after);
    EXPECT_DOUBLE_EQ(account, r.account);
    EXPECT_EQ(removal, r.removal);
    for (int a = 0; a < 3; ++a)
      if (a != r.axis - 1) EXPECT_EQ(x[a] + v[a], 16.0);
  }
  // The named routine books the loss into the particle-domain energy account.
  rg(pdomain::kParticleEnergyAccount) = 1.0;
  double x[3] = {0, 0, -1}, v[3] = {0, 0, -3};
  int32_t removal = 0;
  pdomain::particle_domain_check_boundary_(3, 1, 0.0, x, v, removal, 0.0, 4.0);
  EXPECT_DOUBLE_EQ(rg(pdomain::kParticleEnergyAccount), 1.0 + 18.0);
  EXPECT_DOUBLE_EQ(x[2], 0.0);
  rg(pdomain::kParticleEnergyAccount) = 0.0;
}

// ---- Bucket grid ------------------------------------------------------------------------

struct Sorted {
  std::vector<int32_t> ptr, list;
  double lower[3] = {}, upper[3] = {}, d[3] = {};
  int32_t n[3] = {};
  std::vector<int32_t> cell(int64_t c) const {  // 1-based cell
    return {list.begin() + ptr[c - 1] - 1, list.begin() + ptr[c] - 1};
  }
};
Sorted sort(const std::vector<std::array<float, 4>>& at, const std::vector<int32_t>& leak) {
  std::vector<float> coord;
  for (const auto& p : at) coord.insert(coord.end(), p.begin(), p.end());
  Sorted s;
  s.ptr.assign(at.size() + 1, -5);
  s.list.assign(at.size(), -5);
  pdomain::particle_domain_bucket_sort_(1, static_cast<int32_t>(at.size()), coord.data(),
                                        s.ptr.data(), s.list.data(), leak.data(), 0, s.lower,
                                        s.upper, s.d[0], s.d[1], s.d[2], s.n[0], s.n[1], s.n[2]);
  return s;
}

TEST(ParticleBucketGrid, CornersOfACubeGetOneCellEach) {
  std::vector<std::array<float, 4>> at;
  for (int k = 0; k < 8; ++k) at.push_back({float(k & 1), float((k >> 1) & 1), float(k >> 2), 0});
  const Sorted s = sort(at, std::vector<int32_t>(8, 0));
  // Padded by 0.001: 27 cells of 0.501 shrink to 2 x 2 x 2 for 8 particles.
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(s.n[a], 2);
    EXPECT_DOUBLE_EQ(s.lower[a], -0.001);
    EXPECT_DOUBLE_EQ(s.upper[a], 1.001);
    EXPECT_NEAR(s.d[a], 0.501, 1e-15);
  }
  for (int k = 0; k < 8; ++k) EXPECT_EQ(s.cell(k + 1), std::vector<int32_t>{k + 1});
  EXPECT_EQ(s.ptr[8], 9);
}

TEST(ParticleBucketGrid, BoundaryGoesUpDescendingWithinACellRemovedSkipped) {
  // Particles 1..3 on x = 0, 1000 and 333, particles 4, 5 on x = 0 with 5
  // removed: padded by 1, 3 cells of 334 for the 5 particles of the range
  // along x (y and z one cell each); x = 333 lies on the first boundary.
  const std::vector<std::array<float, 4>> at = {
      {0, 0, 0, 0}, {1000, 0, 0, 7}, {333, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  const Sorted s = sort(at, {0, 0, 0, 0, 1});
  EXPECT_EQ(s.n[0], 5);  // int(L / h) + 1 = 108 reduced while the product exceeds 5
  EXPECT_EQ(s.n[1], 1);
  EXPECT_EQ(s.n[2], 1);
  EXPECT_DOUBLE_EQ(s.lower[0], -1.0);
  EXPECT_DOUBLE_EQ(s.d[0], 1002.0 / 5);
  // Cells: x = 0 -> 1 (1, 4 descending), 333 -> int(334 / 200.4) + 1 = 2,
  // 1000 -> 5.
  EXPECT_EQ(s.cell(1), (std::vector<int32_t>{4, 1}));
  EXPECT_EQ(s.cell(2), std::vector<int32_t>{3});
  EXPECT_TRUE(s.cell(3).empty());
  EXPECT_TRUE(s.cell(4).empty());
  EXPECT_EQ(s.cell(5), std::vector<int32_t>{2});
  EXPECT_EQ(s.ptr[5], 5);
}

TEST(ParticleBucketGrid, ParticleOnACellBoundaryGoesToTheHigherCell) {
  const std::vector<std::array<float, 4>> at = {{0, 0, 0, 0}, {1000, 0, 0, 0}, {333, 0, 0, 0}};
  const Sorted s = sort(at, {0, 0, 0});
  ASSERT_EQ(s.n[0], 3);
  ASSERT_DOUBLE_EQ(s.d[0], 334.0);
  EXPECT_EQ(s.cell(1), std::vector<int32_t>{1});
  EXPECT_EQ(s.cell(2), std::vector<int32_t>{3});
  EXPECT_EQ(s.cell(3), std::vector<int32_t>{2});
}

TEST(ParticleBucketGrid, EveryParticleRemovedGivesTheWideBoxAndEmptyCells) {
  const std::vector<std::array<float, 4>> at(4, {1, 2, 3, 0.5f});
  const Sorted s = sort(at, {1, 1, 1, 1});
  const double pad = 0.001 * 2e10 + 0.5;
  for (int a = 0; a < 3; ++a) {
    EXPECT_DOUBLE_EQ(s.lower[a], -1e10 - pad);
    EXPECT_DOUBLE_EQ(s.upper[a], 1e10 + pad);
    EXPECT_EQ(s.n[a], 1);
  }
  EXPECT_EQ(s.ptr[0], 1);
  EXPECT_EQ(s.ptr[1], 1);
}

TEST(ParticleBucketGrid, EmptyRangeLeavesTheOutputs) {
  float coord[4] = {0, 0, 0, 0};
  int32_t ptr[2] = {-3, -3}, list[1] = {-3}, leak[1] = {0};
  double lower[3] = {-3, -3, -3}, upper[3] = {-3, -3, -3}, d[3] = {-3, -3, -3};
  int32_t n[3] = {-3, -3, -3};
  pdomain::particle_domain_bucket_sort_(2, 1, coord, ptr, list, leak, 0, lower, upper, d[0], d[1],
                                        d[2], n[0], n[1], n[2]);
  EXPECT_EQ(ptr[0], -3);
  EXPECT_EQ(n[0], -3);
  EXPECT_EQ(lower[0], -3);
}

// ---- Partner search ----------------------------------------------------------------------

// A hand-filled domain: n_air air particles, then HE, soil and SPH.
struct Domain {
  std::vector<int32_t> idata = std::vector<int32_t>(100, 0);
  std::vector<float> coord, velo, mass, rad, eint, xi, cinit, tdet;
  std::vector<int32_t> leak, collide, active, ptr, list;
  std::vector<float> bukvelo = std::vector<float>(4, 0.0f);
  pdomain::ParticleArrays a;
  pdomain::BucketGrid grid;
  pdomain::ParticleScans scans;
  pdomain::PressureGrid pressure;

  void add(std::array<float, 3> x, std::array<float, 3> v, float r, float m = 1.0f) {
    coord.insert(coord.end(), {x[0], x[1], x[2], r});
    velo.insert(velo.end(), {v[0], v[1], v[2], m});
    mass.push_back(m);
    rad.push_back(r);
    eint.push_back(1.5f * 0.5f * m * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    xi.push_back(1.5f);
    leak.push_back(0);
    collide.push_back(0);
    active.push_back(1);
    tdet.push_back(1e10f);
    for (int k = 0; k < 5; ++k) cinit.push_back(0.0f);
  }
  void run(std::array<int32_t, 4> kinds, double dt_old) {
    for (int k = 0; k < 4; ++k) idata[k] = kinds[k];
    const int32_t n = static_cast<int32_t>(mass.size());
    ptr.assign(n + 1, 0);
    list.assign(n, 0);
    a.idata = idata.data();
    a.coord = coord.data();
    a.velo = velo.data();
    a.mass = mass.data();
    a.rad = rad.data();
    a.eint = eint.data();
    a.xi = xi.data();
    a.leak = leak.data();
    a.collide = collide.data();
    a.active = active.data();
    a.cinit = cinit.data();
    a.tdet = tdet.data();
    a.bukvelo = bukvelo.data();
    a.kinds = pdomain::kind_ranges(idata.data());
    pdomain::particle_domain_bucket_sort_(1, n, a.coord, ptr.data(), list.data(), a.leak, 0,
                                          grid.lower, grid.upper, grid.d[0], grid.d[1], grid.d[2],
                                          grid.n[0], grid.n[1], grid.n[2]);
    grid.ptr_pbuk = ptr.data();
    grid.pbuk = list.data();
    for (int32_t i = 0; i < n; ++i) {
      for (int k = 0; k < 3; ++k) {
        scans.vmin[k] = std::min(scans.vmin[k], double{velo[4 * i + k]});
        scans.vmax[k] = std::max(scans.vmax[k], double{velo[4 * i + k]});
      }
      scans.r_max = std::max(scans.r_max, double{rad[i]});
    }
    // One pressure cell over everything with a resting gas.
    pressure.n[0] = pressure.n[1] = pressure.n[2] = 1;
    for (int k = 0; k < 3; ++k) {
      pressure.lower[k] = -1e3;
      pressure.d[k] = 2e3;
    }
    pdomain::particle_domain_gas_collisions_(a, grid, scans, pressure, dt_old, 0.0);
  }
  int32_t collisions() const { return idata[pdomain::dint::kCollisions - 1]; }
  float x(int32_t i, int k = 0) const { return coord[4 * (i - 1) + k]; }
  float v(int32_t i, int k = 0) const { return velo[4 * (i - 1) + k]; }
};

TEST(ParticlePartnerSearch, ContactTimeCases) {
  struct Row {
    const char* name;
    float xj, vi, vj, ri, rj;
    double dt_old;
    int32_t collided;
  };
  const std::vector<Row> rows = {
      // 1 at 0 moving +1, 2 at 1.5 moving -1, radii 0.5: contact at tc = 0.25.
      {"meets within the step", 1.5f, 1, -1, 0.5f, 0.5f, 0.5, 1},
      {"meets after the step", 1.5f, 1, -1, 0.5f, 0.5f, 0.2, 0},
      {"overlapping and closing: tc = 0", 0.8f, 1, -1, 0.5f, 0.5f, 0.01, 1},
      {"overlapping and moving apart", 0.8f, -1, 1, 0.5f, 0.5f, 0.01, 0},
      {"equal velocities, apart", 1.5f, 1, 1, 0.5f, 0.5f, 10.0, 0},
      {"equal velocities, overlapping", 0.8f, 1, 1, 0.5f, 0.5f, 10.0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Domain d;
    d.add({0, 0, 0}, {r.vi, 0, 0}, r.ri);
    d.add({r.xj, 0, 0}, {r.vj, 0, 0}, r.rj);
    d.run({2, 0, 0, 0}, r.dt_old);
    EXPECT_EQ(d.collisions(), r.collided);
    EXPECT_EQ(d.collide[0], r.collided ? 2 : 0);
    EXPECT_EQ(d.collide[1], r.collided ? 2 : 0);
    if (r.collided) {
      // Equal particles in equilibrium bounce back and pass through the
      // contact positions with the reversed velocities.
      EXPECT_FLOAT_EQ(d.v(1), r.vj);
      EXPECT_FLOAT_EQ(d.v(2), r.vi);
    } else {
      EXPECT_FLOAT_EQ(d.v(1), r.vi);
      EXPECT_FLOAT_EQ(d.x(1), 0.0f);
    }
  }
}

TEST(ParticlePartnerSearch, MeetingWithinTheStepPassesThroughTheContactPositions) {
  Domain d;
  d.add({0, 0, 0}, {1, 0, 0}, 0.5f);
  d.add({1.5f, 0, 0}, {-1, 0, 0}, 0.5f);
  d.run({2, 0, 0, 0}, 0.5);
  // Contact at tc = 0.25 at x = 0.25 and 1.25, then back by tc with the
  // reversed velocities: 0.25 - (-1)(0.25) = 0.5 and 1.25 - 0.25 = 1.0.
  EXPECT_FLOAT_EQ(d.x(1), 0.5f);
  EXPECT_FLOAT_EQ(d.x(2), 1.0f);
}

TEST(ParticlePartnerSearch, HighExplosiveWorkingRadius) {
  struct Row {
    const char* name;
    std::array<int32_t, 4> kinds;  // particle 1 then 2 by kind counts
    float r1, r2, gap;             // centre distance
    int32_t collided;
  };
  // Closing at speed 2 in a step of 1e-3: only an overlap of the working
  // radii (tc = 0) collides.
  const std::vector<Row> rows = {
      // air r 1, HE r 0.1: HE works with min(0.3, 0.5) = 0.3; sum 1.3.
      {"air then small HE overlapping with 3 r", {1, 1, 0, 0}, 1.0f, 0.1f, 1.2f, 1},
      {"air then small HE apart", {1, 1, 0, 0}, 1.0f, 0.1f, 1.35f, 0},
      // air r 1, HE r 1: HE works with min(3, 0.5) = 0.5; sum 1.5.
      {"air then large HE within r_a / 2", {1, 1, 0, 0}, 1.0f, 1.0f, 1.45f, 1},
      {"air then large HE beyond r_a / 2", {1, 1, 0, 0}, 1.0f, 1.0f, 1.7f, 0},
      // HE r 1 then soil r 1: HE works with 0.5 as the first particle.
      {"HE then soil beyond r_s / 2", {0, 1, 1, 0}, 1.0f, 1.0f, 1.7f, 0},
      {"HE then soil within r_s / 2", {0, 1, 1, 0}, 1.0f, 1.0f, 1.45f, 1},
      // Two HE particles keep their radii.
      {"HE and HE", {0, 2, 0, 0}, 1.0f, 1.0f, 1.9f, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Domain d;
    d.add({0, 0, 0}, {1, 0, 0}, r.r1);
    d.add({r.gap, 0, 0}, {-1, 0, 0}, r.r2);
    d.run(r.kinds, 1e-3);
    EXPECT_EQ(d.collisions(), r.collided);
  }
}

TEST(ParticlePartnerSearch, PairKindsSoilSoilAndSphSphAreLeftToTheirStages) {
  struct Row {
    std::array<int32_t, 4> kinds;
    int32_t collided;
  };
  const std::vector<Row> rows = {
      {{2, 0, 0, 0}, 1},  // air-air
      {{1, 0, 1, 0}, 1},  // air-soil
      {{1, 0, 0, 1}, 1},  // air-SPH
      {{0, 0, 1, 1}, 1},  // soil-SPH
      {{0, 0, 2, 0}, 0},  // soil-soil
      {{0, 0, 0, 2}, 0},  // SPH-SPH: SPH particles do not search
  };
  for (const Row& r : rows) {
    Domain d;
    d.add({0, 0, 0}, {1, 0, 0}, 0.5f);
    d.add({0.9f, 0, 0}, {-1, 0, 0}, 0.5f);
    d.run(r.kinds, 1e-3);
    EXPECT_EQ(d.collisions(), r.collided);
  }
}

// A first pair whose impulse would be positive ends the search of its first
// particle: nothing changes, nothing is counted, and a later partner of that
// particle is not tried.
TEST(ParticlePartnerSearch, PositiveImpulseConsumesTheSearchUncounted) {
  Domain d;
  // 1 ahead at x = 2 moving +1, 2 behind at x = 1.1 (overlapping) catching up at +2, both
  // cold with the ratios 0 and 1 against a gas at rest: J > 0 at contact.
  d.add({2, 0, 0}, {1, 0, 0}, 0.5f);
  d.add({1.1f, 0, 0}, {2, 0, 0}, 0.5f);
  d.eint = {0, 0};
  d.xi = {0, 1};
  d.bukvelo = {10, 0, 0, 0};
  d.run({2, 0, 0, 0}, 1e-3);
  EXPECT_EQ(d.collisions(), 0);
  EXPECT_EQ(d.collide[0], 0);
  EXPECT_FLOAT_EQ(d.v(1), 1.0f);
  EXPECT_FLOAT_EQ(d.v(2), 2.0f);
}

TEST(ParticlePartnerSearch, CollidedParticleIsNotSearchedAgainButCanBeAPartner) {
  Domain d;
  // 1 and 2 collide; 3 overlaps 2 and closes on it, but 2 is marked and does
  // not search again...
  d.add({0, 0, 0}, {1, 0, 0}, 0.5f);
  d.add({0.9f, 0, 0}, {-1, 0, 0}, 0.5f);
  d.add({1.8f, 0, 0}, {-1, 0, 0}, 0.5f);
  d.run({3, 0, 0, 0}, 1e-3);
  // ... unless 3 itself finds nobody above it: particle 3 searches j > 3 only.
  EXPECT_EQ(d.collisions(), 1);
  EXPECT_EQ(d.collide[2], 0);
  // Particle 2 already moves away from 3 after its bounce: (+1) vs (-1).
  EXPECT_FLOAT_EQ(d.v(2), 1.0f);

  // With a first particle that is already marked, its partner j is still
  // found by a lower particle.
  Domain e;
  e.add({0.9f, 0, 0}, {-1, 0, 0}, 0.5f);
  e.add({0, 0, 0}, {1, 0, 0}, 0.5f);
  e.collide = {0, 2};
  e.run({2, 0, 0, 0}, 1e-3);
  EXPECT_EQ(e.collisions(), 1);
}

TEST(ParticlePartnerSearch, RemovedParticlesNeitherSearchNorCollide) {
  Domain d;
  d.add({0, 0, 0}, {1, 0, 0}, 0.5f);
  d.add({0.9f, 0, 0}, {-1, 0, 0}, 0.5f);
  d.leak = {0, 1};
  d.run({2, 0, 0, 0}, 1e-3);
  EXPECT_EQ(d.collisions(), 0);
  Domain e;
  e.add({0, 0, 0}, {1, 0, 0}, 0.5f);
  e.add({0.9f, 0, 0}, {-1, 0, 0}, 0.5f);
  e.leak = {2, 0};  // not in play: searches nobody
  e.run({2, 0, 0, 0}, 1e-3);
  EXPECT_EQ(e.collisions(), 0);
}

// A box of gas past the team threshold: the search on three, four and eight
// threads against one, and the conservation of every collision (no
// reference velocity: momentum and translational plus internal energy).
// Sparse: a few collisions per sweep; dense: many, so proposals are
// revised, searched again, and the changed particles held first in a list
// and then by cell. In random order, or numbered along z as a generated
// lattice is (a particle's neighbours are then near it in number too, and
// most collisions change a particle a later search reads).
TEST(ParticlePartnerSearch, TeamSearchGivesTheOrderedResult) {
  struct Row {
    const char* name;
    float radius, speed;
    bool sorted;
    int32_t at_least;  // collisions the sweep must reach
  };
  const std::vector<Row> rows = {
      {"sparse", 0.06f, 1.0f, false, 10},
      {"dense", 0.25f, 40.0f, false, 2000},
      {"sparse numbered along z", 0.06f, 1.0f, true, 10},
      {"dense numbered along z", 0.25f, 40.0f, true, 2000},
  };
  const int saved = omp_get_max_threads();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto fill = [&](Domain& d) {
      std::mt19937 rng(7);
      std::uniform_real_distribution<float> x(0.0f, 30.0f), v(-r.speed, r.speed);
      std::vector<std::array<float, 6>> p(20000);
      for (auto& q : p) q = {x(rng), x(rng), x(rng), v(rng), v(rng), v(rng)};
      if (r.sorted)
        std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a[2] < b[2]; });
      for (const auto& q : p) d.add({q[0], q[1], q[2]}, {q[3], q[4], q[5]}, r.radius);
    };
    Domain one;
    fill(one);
    omp_set_num_threads(1);
    one.run({20000, 0, 0, 0}, 1e-2);
    EXPECT_GE(one.collisions(), r.at_least);
    Domain team;
    for (const int threads : {3, 4, 8}) {
      SCOPED_TRACE(threads);
      team = Domain();
      fill(team);
      omp_set_num_threads(threads);
      team.run({20000, 0, 0, 0}, 1e-2);
      omp_set_num_threads(saved);
      EXPECT_EQ(one.collisions(), team.collisions());
      EXPECT_EQ(one.ptr, team.ptr);
      EXPECT_EQ(one.list, team.list);
      EXPECT_EQ(one.coord, team.coord);
      EXPECT_EQ(one.velo, team.velo);
      EXPECT_EQ(one.eint, team.eint);
      EXPECT_EQ(one.collide, team.collide);
    }
    Domain before;
    fill(before);
    double p0[3] = {0, 0, 0}, p1[3] = {0, 0, 0}, e0 = 0.0, e1 = 0.0, scale = 0.0;
    for (size_t i = 0; i < before.mass.size(); ++i) {
      for (int k = 0; k < 3; ++k) {
        p0[k] += before.mass[i] * before.velo[4 * i + k];
        p1[k] += team.mass[i] * team.velo[4 * i + k];
      }
      e0 += 0.5 * before.mass[i] * dot3(&before.velo[4 * i], &before.velo[4 * i]) + before.eint[i];
      e1 += 0.5 * team.mass[i] * dot3(&team.velo[4 * i], &team.velo[4 * i]) + team.eint[i];
      scale += before.mass[i] * r.speed;
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p1[k], p0[k], 1e-5 * scale);
    EXPECT_NEAR(e1, e0, 1e-5 * e0);
  }
}

}  // namespace
