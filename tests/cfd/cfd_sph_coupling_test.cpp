// The gas couplings of the particle domain on the host arrays: SPH coverage
// of cells in the three thick-structure modes, the bin grid, the surface of a
// cube lattice, the pressure march and its work, the force smoothing, and
// the soil particles' momentum exchange, with thread-count independence.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "cfd/cfd_coupling.h"
#include "cfd/cfd_records.h"
#include "cfd_sph_support.h"

using namespace cfd_sph_test;

// Coverage at set-up writes 2 - t over every covered cell, and the mean size;
// the per-step post-pass then closes (t = 1) or wraps (t = 0, 2).
TEST(CfdSphBlocking, CoverageAndPostPassPerMode) {
  struct Case {
    int32_t mode;
    int64_t init_open, init_partly, init_blocked;  // after the set-up coverage
    int64_t step_partly, step_blocked;              // after the per-step routine
  } cases[] = {
      {0, 512 - 27, 0, 27, 54, 27},  // a block wrapped in one layer of code 1
      {1, 512 - 27, 27, 0, 26, 1},   // only the inner cell closes
      {2, 512, 0, 0, 0, 0},          // the particles let the gas through
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    Gas g(8, 1.0f, k.mode);
    Cloud c = cell_block();
    init_cover(g, c);
    EXPECT_EQ(count_code(g, 0), k.init_open);
    EXPECT_EQ(count_code(g, 1), k.init_partly);
    EXPECT_EQ(count_code(g, 2), k.init_blocked);
    EXPECT_FLOAT_EQ(g.rdata[cfd::rdata::kSphMeanSize - 1],
                    static_cast<float>(0.8f * 27.0 / (27.0 + 1e-6)));
    std::fill(g.block.begin(), g.block.end(), 0);
    step_cover(g, c);
    EXPECT_EQ(count_code(g, 1), k.step_partly);
    EXPECT_EQ(count_code(g, 2), k.step_blocked);
  }
}

// Mode 2 opens covered cells whatever they held (the structure's code 2
// included); the wrap then marks the open cells that touch a structure cell.
TEST(CfdSphBlocking, MixedModeOpensCoveredStructureCells) {
  Gas g(8, 1.0f, 2);
  Cloud c = cell_block();
  g.block[g.cell(4, 4, 4)] = 2;  // structure inside the cloud: opened
  g.block[g.cell(6, 4, 4)] = 2;  // structure beside it: kept
  step_cover(g, c);
  EXPECT_EQ(g.block[g.cell(4, 4, 4)], 0);
  EXPECT_EQ(g.block[g.cell(6, 4, 4)], 2);
  EXPECT_EQ(count_code(g, 2), 1);
  // The six neighbours of the structure cell, the covered (5, 4, 4) among them.
  EXPECT_EQ(count_code(g, 1), 6);
  EXPECT_EQ(g.block[g.cell(5, 4, 4)], 1);
}

// Particles outside the grid mark nothing but count in the mean size; a
// particle across the border marks the clamped range; a leaked one neither.
TEST(CfdSphBlocking, OutsideAndLeakedParticles) {
  Gas g(4, 1.0f, 0);
  Cloud c;
  c.add(-3.0f, 1.5f, 1.5f, 1.0f);   // wholly outside
  c.add(-0.2f, 0.5f, 0.5f, 0.8f);   // across x = 0: cell (1, 1, 1)
  c.add(2.5f, 2.5f, 2.5f, 3.0f);    // leaked
  c.leak[2] = 1;
  as_sph(c);
  init_cover(g, c);
  EXPECT_EQ(count_code(g, 2), 1);
  EXPECT_EQ(g.block[g.cell(1, 1, 1)], 2);
  EXPECT_FLOAT_EQ(g.rdata[cfd::rdata::kSphMeanSize - 1], static_cast<float>(double(1.0f + 0.8f) / (2.0 + 1e-6)));
}

// Bins equal the cells when the cells are at least twice the mean size, else
// floor(n r) per axis with the domain kept.
TEST(CfdSphSurface, BinGridFromMeanSize) {
  struct Case {
    float mean;
    int32_t bins;
    float size;
  } cases[] = {{0.5f, 8, 1.0f}, {0.25f, 8, 1.0f}, {1.0f, 4, 2.0f}, {3.0f, 1, 8.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mean);
    Gas g(8, 1.0f);
    Cloud c;
    c.add(0.5f, 0.5f, 0.5f, k.mean);
    as_sph(c);
    g.rdata[cfd::rdata::kSphMeanSize - 1] = k.mean;
    Surface s;
    s.update(g, c);
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(g.idata[cfd::idata::kSphBinsFirst - 1 + a], k.bins);
      EXPECT_FLOAT_EQ(g.rdata[cfd::rdata::kSphBinSizeFirst - 1 + a], k.size);
    }
  }
}

// A cube lattice of 10^3 particles: the surface is its outer layer, each
// normal within 10 degrees of its face normal on the faces (outward at the
// edges and corners), no interior particle; the bin lists hold exactly the
// particles of area factor above 0.6.
TEST(CfdSphSurface, CubeLatticeOuterLayer) {
  const int m = 10;
  const float h = 0.1f;
  Gas g(8, 0.25f);
  Cloud c = lattice(m, h, 0.55f);
  init_cover(g, c);
  Surface s;
  s.update(g, c);
  const double centre = 0.55 + 0.45;
  int64_t listed = 0;
  for (int64_t p = 0; p < c.size(); ++p) {
    const int i = static_cast<int>(p % m), j = static_cast<int>(p / m % m),
              k = static_cast<int>(p / (m * m));
    const int idx[3] = {i, j, k};
    int outer = 0, axis = -1;
    for (int a = 0; a < 3; ++a)
      if (idx[a] == 0 || idx[a] == m - 1) ++outer, axis = a;
    const float* nrm = s.normal(p);
    if (outer == 0) {
      EXPECT_EQ(s.area(p), 0.0f) << p;
      continue;
    }
    ASSERT_GT(s.area(p), 0.0f) << p;
    if (s.area(p) > 0.6f) ++listed;
    if (outer == 1) {
      const double sign = idx[axis] == 0 ? -1.0 : 1.0;
      int edge = m;
      for (int a = 0; a < 3; ++a)
        if (a != axis) edge = std::min({edge, idx[a], m - 1 - idx[a]});
      // Within 3h of an edge the support sees the other face and the normal
      // turns towards the edge.
      const double limit = edge >= 2 ? 10.0 : 35.0;
      EXPECT_GT(sign * nrm[axis], std::cos(limit * M_PI / 180.0)) << p;
    } else {
      double out = 0.0;
      for (int a = 0; a < 3; ++a) out += nrm[a] * (c.x(p)[a] - centre);
      EXPECT_GT(out, 0.0) << p;
    }
  }
  int64_t total = s.ptr[static_cast<size_t>(g.count())] - 1;
  EXPECT_EQ(total, listed);
  for (int64_t e = 0; e < total; ++e) EXPECT_GT(s.area(s.list[e] - 1), 0.6f);
}

// An isolated particle has no surface; particles of other sizes are no
// neighbours, so a different-size particle beside a lattice changes nothing.
TEST(CfdSphSurface, IsolatedAndOtherSizes) {
  Gas g(8, 0.25f);
  Cloud one;
  one.add(1.0f, 1.0f, 1.0f, 0.1f);
  as_sph(one);
  g.rdata[cfd::rdata::kSphMeanSize - 1] = 0.1f;
  Surface s;
  s.update(g, one);
  for (int a = 0; a < 4; ++a) EXPECT_EQ(s.vec[a], 0.0f);
  EXPECT_EQ(s.ptr[static_cast<size_t>(g.count())], 1);

  Cloud base = lattice(4, 0.1f, 0.55f);
  Cloud mixed = base;
  mixed.add(0.45f, 0.55f, 0.55f, 0.15f);  // touching the lattice, another size
  as_sph(mixed);
  Surface a, b;
  a.update(g, base);
  b.update(g, mixed);
  EXPECT_EQ(0, std::memcmp(a.vec.data(), b.vec.data(), a.vec.size() * sizeof(float)));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(b.vec[4 * base.size() + k], 0.0f);
}

// The march: a non-surface particle takes its own cell's pressure without
// force (none in a blocked cell); the first open probe ends the march; code-2
// cells are looked through; the highest pressure loads the particle.
TEST(CfdSphCoupling, MarchCases) {
  struct Case {
    const char* name;
    float normal[4];                 // normal and area factor of the particle
    std::vector<int32_t> codes;      // cells x = 1..8 of row (j, k) = (1, 1)
    std::vector<float> pressures;
    float applied, force_x;
  } cases[] = {
      {"interior particle, open cell", {0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0, 0},
       {5, 7, 9, 0, 0, 0, 0, 0}, 7.0f, 0.0f},
      {"interior particle, blocked cell", {0, 0, 0, 0}, {2, 2, 0, 0, 0, 0, 0, 0},
       {5, 7, 9, 0, 0, 0, 0, 0}, 0.0f, 0.0f},
      {"first probe open", {1, 0, 0, 1}, {1, 1, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 9, 9, 9, 9, 9},
       3.0f, -3.0f * 0.25f},
      {"blocked cells looked through", {1, 0, 0, 1}, {1, 2, 2, 2, 0, 0, 0, 0},
       {1, 2, 3, 4, 6, 9, 9, 9}, 6.0f, -6.0f * 0.25f},
      {"highest met, not the last", {1, 0, 0, 1}, {1, 1, 1, 1, 1, 0, 0, 0},
       {1, 2, 8, 4, 5, 3, 0, 0}, 8.0f, -8.0f * 0.25f},
      {"mean zero: no load", {1, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0},
       0.0f, 0.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Gas g(8, 1.0f);
    for (int i = 1; i <= 8; ++i) {
      g.block[g.cell(i, 1, 1)] = k.codes[i - 1];
      g.pres[g.cell(i, 1, 1)] = k.pressures[i - 1];
    }
    Cloud c;
    c.add(1.5f, 0.5f, 0.5f, 0.5f);  // in cell 2; probes at 2.0, 2.5, 3.0, 3.5, 4.0
    as_sph(c);
    c.force[3] = 99.0f;
    Surface s;
    s.vec.assign(k.normal, k.normal + 4);
    couple(g, c, s);
    EXPECT_FLOAT_EQ(c.surfpres[0], k.applied);
    EXPECT_FLOAT_EQ(c.force[3], k.applied);
    EXPECT_FLOAT_EQ(c.force[0], k.force_x);
    EXPECT_EQ(c.force[1], 0.0f);
  }
}

// The work of a moving surface particle goes to the cell of the highest
// pressure: (v . n) F tau / V, negative when it moves away from the gas.
TEST(CfdSphCoupling, WorkToTheGas) {
  for (const float speed : {2.0f, -3.0f}) {
    Gas g(4, 0.5f);
    g.rdata[cfd::rdata::kGasStepSize - 1] = 1e-3f;
    std::fill(g.pres.begin(), g.pres.end(), 1e5f);
    g.pres[g.cell(3, 2, 2)] = 2e5f;
    g.block[g.cell(2, 2, 2)] = 1;
    Cloud c;
    c.add(0.9f, 0.75f, 0.75f, 0.2f);
    as_sph(c);
    c.velo[0] = speed;
    Surface s;
    s.vec = {1.0f, 0.0f, 0.0f, 1.5f};
    g.ebuf[g.cell(3, 2, 2)] = 1.0f;
    couple(g, c, s);
    const double f = 2e5 * 1.5 * 0.2f * 0.2f;
    EXPECT_NEAR(c.force[0], -f, 1e-3);
    EXPECT_NEAR(g.ebuf[g.cell(3, 2, 2)], 1.0 + speed * f * 1e-3 / 0.125, 1e-3);
  }
}

// A flat face at uniform pressure p: away from its edges (two particles and
// more) each face particle carries p h^2 within 5 % along its normal, so the
// face interior's total is p A within 5 % with an in-plane part below 1 %.
TEST(CfdSphCoupling, FlatFaceUniformPressure) {
  const int m = 10;
  const float h = 0.1f, p0 = 1e5f;
  Gas g(12, 0.25f);
  Cloud c = lattice(m, h, 1.05f);
  init_cover(g, c);
  std::fill(g.pres.begin(), g.pres.end(), p0);
  Surface s;
  s.update(g, c);
  couple(g, c, s);
  double fx = 0.0, fy = 0.0, fz = 0.0;
  int64_t face = 0;
  for (int64_t q = 0; q < c.size(); ++q) {
    const int i = static_cast<int>(q % m), j = static_cast<int>(q / m % m);
    if (q / (m * m) != m - 1 || std::min({i, j, m - 1 - i, m - 1 - j}) < 2) continue;
    ++face;
    EXPECT_NEAR(-c.force[4 * q + 2], p0 * h * h, 0.05 * p0 * h * h) << q;
    fx += c.force[4 * q], fy += c.force[4 * q + 1], fz += c.force[4 * q + 2];
  }
  ASSERT_EQ(face, 36);
  const double area = double(face) * h * h;
  EXPECT_NEAR(-fz, p0 * area, 0.05 * p0 * area);
  EXPECT_LT(std::hypot(fx, fy), 0.01 * std::fabs(fz));
}

// Smoothing: a particle without neighbours keeps its force; of two side by
// side the one pushed faster gives the share beta = (a_q - a_p) m/(dt |F|)
// of its force to the slower along the slower's normal; total force kept.
TEST(CfdSphSmoothing, TransferBetweenTwoParticles) {
  Gas g(8, 1.0f);
  g.rdata[cfd::rdata::kSphMeanSize - 1] = 0.5f;
  Cloud c;
  c.add(2.5f, 2.5f, 2.5f, 0.5f);
  c.add(3.0f, 2.5f, 2.5f, 0.5f);
  c.add(6.5f, 6.5f, 6.5f, 0.5f);  // alone
  as_sph(c);
  Surface s;
  s.update(g, c);  // the bins (no particle is a surface particle here)
  // Both listed with the normal +z, area factor 1, in their bins.
  s.vec = {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1};
  const int32_t b0 = 1 + 2 * 8 + 2 * 64, b1 = 2 + 2 * 8 + 2 * 64, b2 = 6 + 6 * 8 + 6 * 64;
  std::vector<int32_t> ptr(513 + 1);
  for (int32_t b = 0; b <= 512; ++b) ptr[b] = 1 + (b > b0) + (b > b1) + (b > b2);
  s.ptr.assign(ptr.begin(), ptr.end() - 1);
  s.ptr.resize(static_cast<size_t>(g.count() + 1));
  s.list = {1, 2, 3};
  const float f = 4.0f;
  c.force = {0, 0, -2 * f, 0, 0, 0, -f, 0, 0, 0, -f, 0};
  const double dt = 1e-3;
  smooth(g, c, s, dt);
  // beta = min(1, (f dt/m) m/(dt 2f)) = 0.5; w = beta W/S_p = 0.5.
  EXPECT_FLOAT_EQ(c.force[2], -f);
  EXPECT_FLOAT_EQ(c.force[6], -2 * f);
  EXPECT_FLOAT_EQ(c.force[2] + c.force[6], -3 * f);
  EXPECT_FLOAT_EQ(c.force[10], -f);
  // The kernel sums are those of one neighbour at rho = 0.5/1.25.
  const float rho = 0.5f / (2.5f * 0.5f), w = (1 - rho * rho) * (1 - rho * rho);
  EXPECT_FLOAT_EQ(s.smooth[3], w);
  EXPECT_EQ(s.smooth[11], 0.0f);
}

// One soil particle in a cell: the common velocity by momentum, momentum
// kept to float rounding, kinetic energy lost m_p m_g/(m_p + m_g) |dv|^2 / 2;
// two particles in one cell in order; an empty cell takes the particle's
// velocity; a particle just below the grid couples with cell 1.
TEST(CfdDpCoupling, InelasticExchange) {
  Gas g(4, 0.5f);
  std::fill(g.densg.begin(), g.densg.end(), 1.2f);
  const int64_t c1 = g.cell(2, 2, 2);
  g.velo[4 * c1] = 10.0f;
  Cloud cl;
  cl.add(0.7f, 0.7f, 0.7f, 0.1f, 0.3f);
  cl.velo[0] = -50.0f, cl.velo[1] = 5.0f;
  cl.idata = std::vector<int32_t>(100, 0);
  cl.idata[2] = 1;
  const double mp = 0.3, mg = 0.125 * double(1.2f);
  const double ke0 = 0.5 * mp * (50.0 * 50.0 + 25.0) + 0.5 * mg * 100.0;
  const double px0 = mp * -50.0 + mg * 10.0;
  cfd_dp_coupling_(cl.idata.data(), cl.coord.data(), cl.velo.data(), cl.leak.data(),
                   g.idata.data(), g.rdata.data(), g.velo.data(), g.densg.data());
  const float vx = static_cast<float>(px0 / (mp + mg));
  const float vy = static_cast<float>(mp * 5.0 / (mp + mg));
  EXPECT_EQ(cl.velo[0], vx);
  EXPECT_EQ(g.velo[4 * c1], vx);
  EXPECT_EQ(g.velo[4 * c1 + 1], vy);
  EXPECT_NEAR((mp + mg) * vx, px0, 1e-6 * std::fabs(px0));
  const double ke1 = 0.5 * (mp + mg) * (double(vx) * vx + double(vy) * vy);
  const double lost = 0.5 * mp * mg / (mp + mg) * (60.0 * 60.0 + 25.0);
  EXPECT_NEAR(ke0 - ke1, lost, 1e-5 * lost);

  // Two particles in one empty cell, one below the grid, one leaked.
  Gas e(4, 0.5f);
  Cloud two;
  two.add(0.2f, 0.2f, 0.2f, 0.1f, 1.0f);
  two.add(0.3f, 0.3f, 0.3f, 0.1f, 3.0f);
  two.add(-0.3f, 0.2f, 0.2f, 0.1f, 1.0f);  // trunc(-0.6) = 0: cell 1
  two.add(0.3f, 0.3f, 0.3f, 0.1f, 1.0f);
  two.leak[3] = 1;
  two.velo[0] = 4.0f, two.velo[4] = 0.0f, two.velo[8] = 8.0f, two.velo[12] = 100.0f;
  two.idata[2] = 4;
  e.densg[0] = 2.0f;  // mass 0.25
  e.densg[0] = 0.0f;  // an empty cell
  cfd_dp_coupling_(two.idata.data(), two.coord.data(), two.velo.data(), two.leak.data(),
                   e.idata.data(), e.rdata.data(), e.velo.data(), e.densg.data());
  // First: the empty cell takes 4; second: (3 * 0 + 0 * 4)/3 = 0 with an
  // empty cell (the gas mass is 0); third: 8 into the cell.
  EXPECT_EQ(two.velo[0], 4.0f);
  EXPECT_EQ(two.velo[4], 0.0f);
  EXPECT_EQ(two.velo[8], 8.0f);
  EXPECT_EQ(e.velo[0], 8.0f);
  EXPECT_EQ(two.velo[12], 100.0f);
}

// Coverage, surface, coupling and smoothing give the same bits on 1 and 4
// threads, on a grid whose cells are visited in parallel.
TEST(CfdSphCoupling, ThreadCountIndependent) {
  auto run = [](int threads) {
    omp_set_num_threads(threads);
    Gas g(20, 0.15f);
    Cloud c = lattice(12, 0.1f, 0.9f);
    for (int64_t p = 0; p < c.size(); ++p) {
      c.x(p)[0] += 0.01f * std::sin(float(p));
      c.velo[4 * p + 2] = 0.5f * std::cos(float(3 * p));
    }
    g.idata[cfd::idata::kSmoothingPasses - 1] = 2;
    g.rdata[cfd::rdata::kGasStepSize - 1] = 1e-4f;
    init_cover(g, c);
    for (int64_t q = 0; q < g.count(); ++q) g.pres[q] = 1e5f + 10.0f * float(q % 37);
    step_cover(g, c);
    Surface s;
    s.update(g, c);
    couple(g, c, s);
    smooth(g, c, s, 1e-5);
    std::vector<float> out = c.force;
    out.insert(out.end(), g.ebuf.begin(), g.ebuf.end());
    out.insert(out.end(), s.vec.begin(), s.vec.end());
    for (int32_t b : g.block) out.push_back(float(b));
    return out;
  };
  const int before = omp_get_max_threads();
  const std::vector<float> one = run(1), four = run(4);
  omp_set_num_threads(before);
  ASSERT_EQ(one.size(), four.size());
  EXPECT_EQ(0, std::memcmp(one.data(), four.data(), one.size() * sizeof(float)));
}

// An SPH block pushed at constant speed into gas under pressure: over ten
// structural steps the energy the gas receives is the work p A v t of the
// face within 5 %; the forces the particles keep after the smoothing (which
// turns part of them along the side particles' normals) do that work
// within 10 %.
TEST(CfdSphCoupling, PushedBlockWorksOnTheGas) {
  const int m = 10;
  const float h = 0.1f, speed = 10.0f;
  const double dt = 1e-4;
  Gas g(16, 0.25f);
  g.rdata[cfd::rdata::kGasStepSize - 1] = static_cast<float>(dt);
  Cloud c = lattice(m, h, 1.05f);
  init_cover(g, c);
  // The gas ahead of the block's +x face (x > 2) under 1e5, none behind.
  for (int k = 1; k <= 16; ++k)
    for (int j = 1; j <= 16; ++j)
      for (int i = 9; i <= 16; ++i) g.pres[g.cell(i, j, k)] = 1e5f;
  Surface s;
  s.update(g, c);
  for (int64_t p = 0; p < c.size(); ++p) c.velo[4 * p] = speed;
  double work = 0.0;
  for (int step = 0; step < 10; ++step) {
    couple(g, c, s);
    smooth(g, c, s, dt);
    for (int64_t p = 0; p < c.size(); ++p) {
      work -= double(c.force[4 * p]) * speed * dt;  // the gas takes the reaction
      c.x(p)[0] += static_cast<float>(speed * dt);
    }
  }
  double received = 0.0;
  for (float e : g.ebuf) received += double(e) * 0.25 * 0.25 * 0.25;
  const double expected = 1e5 * 1.0 * speed * 10 * dt;  // p A v t of the face
  EXPECT_NEAR(received, expected, 0.05 * expected);
  EXPECT_NEAR(work, received, 0.1 * received);
}
