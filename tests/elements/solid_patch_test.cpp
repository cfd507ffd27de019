// Patch tests of every class on a distorted 2x2x2 block, the axial vibration
// of a fixed-free hexl bar, the thread-count invariance of a run of the
// element stages, the acceleration and the integration step, and the hexl
// passes of a block too large for the caches against the element bodies.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "solid_block.h"
#include "solid_kernels.h"
#include "solid_lanes_host.h"

namespace {

using namespace solid_test;

class SolidPatch : public SolidBlock, public ::testing::WithParamInterface<int32_t> {};

// Uniform stress on a distorted patch: the interior nodes get no force, to
// the accuracy of the class's stored rule.
TEST_P(SolidPatch, UniformStressLeavesInteriorNodesFree) {
  const int32_t cls = GetParam();
  constexpr int n = 2;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) fill_cell(cls, i, j, k, n);
  build();
  constexpr double s = 1.0;
  compute_dxi_dx_();
  compute_strain_();
  set_stress({s, 0.5 * s, -0.3 * s, 0.2 * s, 0.1 * s, -0.4 * s});
  compute_internal_forces_();
  double worst = 0.0, total[3] = {0, 0, 0};
  int interior = 0;
  for (int64_t node = 0; node < node_count(); ++node) {
    for (int d = 0; d < 3; ++d) total[d] += force()[3 * node + d];
    if (on_boundary(node, n)) continue;
    ++interior;
    for (int d = 0; d < 3; ++d) worst = std::max(worst, std::abs(force()[3 * node + d]));
  }
  EXPECT_GT(interior, 0);
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(total[d], 0.0, 1e-12);
  // Residuals of the stored rules, in s L^2 (L = 1).
  const double tolerance = cls == kHexl || cls == kTetl || cls == kTetq || cls == kPril ? 1e-8
                           : cls == kPriq                                               ? 1e-2
                                                                                        : 1e-3;
  EXPECT_LT(worst, tolerance * s);
  std::printf("class %d: %d interior nodes, largest interior force %.3e s L^2\n", cls, interior,
              worst);
}

INSTANTIATE_TEST_SUITE_P(EveryClass, SolidPatch,
                         ::testing::Values(kTetl, kHexl, kTetq, kHexq, kTetc, kHexc, kPril, kPriq,
                                           kPric));

// A fixed-free steel bar of 20 hexl elements, 1 m long, released from its
// first axial mode shape: it vibrates at sqrt(E / rho) / 4l.
TEST_F(SolidBlock, FixedFreeBarFrequency) {
  constexpr int elements = 20;
  constexpr double length = 1.0, side = 0.05, density = 7850.0;
  Elastic steel;  // E 210 GPa, nu 0: uniaxial stress
  for (int e = 0; e < elements; ++e)
    element(kHexl, [&](const Vec3& u) {
      return Vec3{(e + u[0]) * length / elements, side * u[1], side * u[2]};
    });
  build();
  lump_masses(density);
  int32_t* bc = db_view(slot::ip_node_bc).data();
  double* velo = db_view(slot::ip_node_velo).data();
  const double c = std::sqrt(steel.young / density);
  constexpr double amplitude = 0.1;  // m/s
  for (int64_t k = 0; k < node_count(); ++k) {
    const double x = coords_[k][0];
    if (x < 1e-12) bc[k] = 7;
    velo[3 * k] = amplitude * std::sin(M_PI * x / (2 * length));
  }
  const double dt = 0.5 * (length / elements) / c;
  rg(kTimeStep) = rg(kPreviousTimeStep) = dt;
  // Tip velocity zero crossings (a pure mode: velocity ~ cos(2 pi f t)).
  std::vector<double> crossings;
  int64_t tip = 0;
  for (int64_t k = 0; k < node_count(); ++k)
    if (coords_[k][0] > length - 1e-9) tip = k;
  double previous = amplitude;
  for (int cycle = 0; cycle < 2000 && crossings.size() < 7; ++cycle) {
    element_cycle(steel);
    compute_acceleration_();
    time_integration_();
    rg(kCurrentTime) += dt;
    const double v = db_view(slot::ip_node_velo).data()[3 * tip];
    if ((previous > 0) != (v > 0)) crossings.push_back(rg(kCurrentTime) - dt * v / (v - previous));
    previous = v;
  }
  ASSERT_GE(crossings.size(), 5u);
  const double period = 2.0 * (crossings.back() - crossings.front()) / (crossings.size() - 1);
  const double expected = c / (4 * length);
  std::printf("bar: %.1f Hz (expected %.1f Hz)\n", 1.0 / period, expected);
  EXPECT_NEAR(1.0 / period, expected, 0.02 * expected);
}

// 50 cycles of a distorted block of mixed classes give bitwise the same
// forces, velocities and coordinates on 1 and 4 threads.
TEST_F(SolidBlock, ThreadCountInvariance) {
  // Enough elements and nodes for the parallel passes; the classes of
  // higher order in single cells.
  constexpr int n = 6;
  const int32_t classes[6] = {kHexl, kTetq, kPriq, kHexl, kTetl, kPril};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < 3; ++k) {
        int32_t cls = classes[(i + j + k) % 6];
        if (k == 2 && j == 0 && i < 4) cls = std::array{kHexq, kTetc, kHexc, kPric}[i];
        fill_cell(cls, i, j, k, n);
      }
  build();
  lump_masses(7850.0);
  Elastic steel;
  steel.poisson = 0.3;
  double* velo = db_view(slot::ip_node_velo).data();
  for (int64_t k = 0; k < node_count(); ++k)
    for (int d = 0; d < 3; ++d)
      velo[3 * k + d] = 5.0 * std::sin(1.3 * coords_[k][0] + 0.7 * d) * coords_[k][1];
  const int64_t nodes = node_count();
  const std::vector<double> start(db_view(slot::ip_node_coord).data(),
                                  db_view(slot::ip_node_coord).data() + 3 * nodes);
  const std::vector<double> start_velo(velo, velo + 3 * nodes);
  const int threads_before = omp_get_max_threads();
  std::vector<double> result[2][3];
  for (int run = 0; run < 2; ++run) {
    omp_set_num_threads(run == 0 ? 1 : 4);
    // Same start: coordinates, velocities, element state.
    std::memcpy(db_view(slot::ip_node_coord).data(), start.data(), 3 * nodes * sizeof(double));
    std::memcpy(db_view(slot::ip_node_velo).data(), start_velo.data(), 3 * nodes * sizeof(double));
    for (int32_t c = 1; c <= 9; ++c) {
      const SolidArrays a = solid_arrays_(c);
      const int64_t np = a.count * kClassPoints[c];
      std::fill(a.stress, a.stress + 6 * np, 0.0);
      std::fill(a.strain, a.strain + 6 * np, 0.0);
      for (int64_t q = 0; q < np; ++q)
        for (int i = 0; i < 6; ++i) a.umat[6 * q + i] = i < 3 ? 1.0 : 0.0;
    }
    const double dt = 2e-7;
    rg(kTimeStep) = rg(kPreviousTimeStep) = dt;
    for (int cycle = 0; cycle < 50; ++cycle) {
      element_cycle(steel);
      compute_acceleration_();
      time_integration_();
    }
    for (auto [k, s] : {std::pair{0, slot::ip_node_force}, std::pair{1, slot::ip_node_velo},
                        std::pair{2, slot::ip_node_coord}})
      result[run][k].assign(db_view(s).data(), db_view(s).data() + 3 * nodes);
  }
  omp_set_num_threads(threads_before);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(0, std::memcmp(result[0][k].data(), result[1][k].data(), 3 * nodes * sizeof(double)))
        << "array " << k;
  EXPECT_GT(nodes, 512);
  double moved = 0.0;
  for (int64_t i = 0; i < 3 * nodes; ++i)
    moved = std::max(moved, std::abs(result[0][2][i] - start[i]));
  EXPECT_GT(moved, 1e-6);
}

// A hexl block large enough for the passes that write their results past
// the caches (9,261 elements), deformed, with a node pushed through its
// neighbours: on 1 and 4 threads every point's inverse Jacobian, volume, F,
// rotation, stretch, increment and strain are bitwise those of the element
// bodies, the inverted elements erode and keep their strain state, and the
// node forces are the element force bodies' vectors summed in element order.
TEST_F(SolidBlock, LargeHexlBlockGivesTheElementBodiesResults) {
  constexpr int n = 21;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) fill_cell(kHexl, i, j, k, n);
  build();
  const Vec3 pushed{10.0, 10.0, 10.0};
  move_nodes([&](const Vec3& x) {
    if (std::abs(x[0] - pushed[0]) < 0.3 && std::abs(x[1] - pushed[1]) < 0.3 &&
        std::abs(x[2] - pushed[2]) < 0.3)
      return Vec3{x[0] + 1.7, x[1], x[2]};
    return Vec3{x[0] + 0.01 * std::sin(0.3 * x[1]), x[1] * (1.0 + 0.002 * x[2]),
                x[2] - 0.004 * x[0]};
  });
  const SolidArrays a = solid_arrays_(kHexl);
  const int64_t ne = a.count, np = 8 * ne;
  ASSERT_GT(ne, 8192);
  // Non-trivial stretch state before the cycle.
  for (int64_t q = 0; q < np; ++q) a.umat[6 * q] = 1.0 + 1e-3 * std::sin(0.1 * q);
  struct State {
    std::vector<double> dxi_dx, volume, fmat, rmat, umat, strain, deps;
    std::vector<int32_t> fail;
  };
  const auto take = [&](const SolidArrays& s) {
    return State{
        {s.dxi_dx, s.dxi_dx + 9 * np}, {s.volume, s.volume + np}, {s.fmat, s.fmat + 9 * np},
        {s.rmat, s.rmat + 9 * np},     {s.umat, s.umat + 6 * np}, {s.strain, s.strain + 6 * np},
        {s.deps, s.deps + 6 * np},     {s.fail, s.fail + ne}};
  };
  const auto restore = [&](const State& t, const SolidArrays& s) {
    std::copy(t.dxi_dx.begin(), t.dxi_dx.end(), s.dxi_dx);
    std::copy(t.volume.begin(), t.volume.end(), s.volume);
    std::copy(t.fmat.begin(), t.fmat.end(), s.fmat);
    std::copy(t.rmat.begin(), t.rmat.end(), s.rmat);
    std::copy(t.umat.begin(), t.umat.end(), s.umat);
    std::copy(t.strain.begin(), t.strain.end(), s.strain);
    std::copy(t.deps.begin(), t.deps.end(), s.deps);
    std::copy(t.fail.begin(), t.fail.end(), s.fail);
  };
  const State before = take(a);

  // The element bodies, element by element.
  State expected = before;
  std::vector<char> inverted(ne, 0);
  const double* coord = db_view(slot::ip_node_coord).data();
  for (int64_t e = 0; e < ne; ++e) {
    double x[24];
    for (int k = 0; k < 8; ++k)
      for (int d = 0; d < 3; ++d) x[3 * k + d] = coord[3 * (a.node[8 * e + k] - 1) + d];
    solid_kernels::JacobianElement je{x,
                                      a.dxi_dy + 72 * e,
                                      expected.dxi_dx.data() + 72 * e,
                                      expected.volume.data() + 8 * e,
                                      a.inivol + 8 * e,
                                      expected.fmat.data() + 72 * e,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      true};
    inverted[e] =
        solid_kernels::jacobian_element<kHexl>(je, solid_dn_block_(kHexl), solid_weights_(kHexl))
            .erode;
    if (inverted[e]) continue;
    solid_kernels::strain_element<kHexl>(
        {expected.fmat.data() + 72 * e, expected.rmat.data() + 72 * e,
         expected.umat.data() + 48 * e, expected.strain.data() + 48 * e, expected.deps.data() + 48 * e,
         expected.volume.data() + 8 * e, a.inivol + 8 * e});
  }
  int64_t eroding = 0;
  for (char c : inverted) eroding += c;
  EXPECT_GT(eroding, 0);
  EXPECT_LT(eroding, 20);

  const int threads_before = omp_get_max_threads();
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    restore(before, solid_arrays_(kHexl));
    compute_dxi_dx_();
    compute_strain_();
    const State got = take(solid_arrays_(kHexl));
    EXPECT_EQ(got.dxi_dx, expected.dxi_dx) << threads;
    EXPECT_EQ(got.volume, expected.volume) << threads;
    EXPECT_EQ(got.fmat, expected.fmat) << threads;
    EXPECT_EQ(got.rmat, expected.rmat) << threads;
    EXPECT_EQ(got.umat, expected.umat) << threads;
    EXPECT_EQ(got.strain, expected.strain) << threads;
    EXPECT_EQ(got.deps, expected.deps) << threads;
    for (int64_t e = 0; e < ne; ++e) ASSERT_EQ(got.fail[e] != 0, inverted[e] != 0) << e;

    // Forces of a varied stress field: every node gets minus the sum of its
    // elements' force-body vectors, in element order; eroded elements add none.
    const SolidArrays b = solid_arrays_(kHexl);
    for (int64_t k = 0; k < 6 * np; ++k) b.stress[k] = 1e6 * std::sin(0.37 * k);
    const int64_t nodes = ig(kNodeCount);
    std::vector<double> want(3 * nodes, 0.0);
    for (int64_t e = 0; e < ne; ++e) {
      if (inverted[e]) continue;
      double f[24];
      solid_kernels::force_element<kHexl>(
          {b.volume + 8 * e, b.stress + 48 * e, b.dxi_dx + 72 * e, b.rmat + 72 * e},
          solid_dn_block_(kHexl), f);
      for (int k = 0; k < 8; ++k)
        for (int d = 0; d < 3; ++d) want[3 * (b.node[8 * e + k] - 1) + d] -= f[3 * k + d];
    }
    compute_internal_forces_();
    const double* force = db_view(slot::ip_node_force).data();
    EXPECT_EQ(std::vector<double>(force, force + 3 * nodes), want) << threads;
  }
  // The class routines called one after the other (their own streamed
  // passes) give the same.
  omp_set_num_threads(4);
  restore(before, solid_arrays_(kHexl));
  hexl_dxidx_(db_view(slot::ip_node_coord).data(), solid_arrays_(kHexl));
  hexl_compute_strain_(solid_arrays_(kHexl));
  const State apart = take(solid_arrays_(kHexl));
  EXPECT_EQ(apart.dxi_dx, expected.dxi_dx);
  EXPECT_EQ(apart.fmat, expected.fmat);
  EXPECT_EQ(apart.rmat, expected.rmat);
  EXPECT_EQ(apart.strain, expected.strain);
  EXPECT_EQ(apart.deps, expected.deps);
  omp_set_num_threads(threads_before);
}

// hexl without stored inverse Jacobians (the model build's CPU layout), in a
// class large enough for the streamed sweep and in a small one: the stages
// leave dxi_dx null, and the node forces of the pass and the single-element
// forces are bitwise the force bodies' with the Jacobian bodies' inverses,
// on 1 and 4 threads; inverted elements erode and add nothing.
// A model built for one to three threads stores hexl's inverse Jacobians (the
// arithmetic binds there); for four or more it leaves them to the force pass.
TEST(UnstoredHexlRule, FromFourThreadsOn) {
  const int threads_before = omp_get_max_threads();
  for (const auto& [threads, unstored] : {std::pair{1, false}, {3, false}, {4, true}, {8, true}}) {
    omp_set_num_threads(threads);
    EXPECT_EQ(hexl_inverse_jacobians_unstored(), unstored) << threads;
  }
  omp_set_num_threads(threads_before);
}

class UnstoredHexl : public SolidBlock {
 protected:
  void check(int n);
};

TEST_F(UnstoredHexl, LargeClass) {
  check(21);
}
TEST_F(UnstoredHexl, SmallClass) {
  check(6);
}

void UnstoredHexl::check(int n) {
  store_hexl_inverse_ = false;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) fill_cell(kHexl, i, j, k, n);
  build();
  const double middle = n / 2;  // a node inside the block
  const Vec3 pushed{middle, middle, middle};
  move_nodes([&](const Vec3& x) {
    if (std::abs(x[0] - pushed[0]) < 0.3 && std::abs(x[1] - pushed[1]) < 0.3 &&
        std::abs(x[2] - pushed[2]) < 0.3)
      return Vec3{x[0] + 1.7, x[1], x[2]};
    return Vec3{x[0] + 0.01 * std::sin(0.3 * x[1]), x[1] * (1.0 + 0.002 * x[2]),
                x[2] - 0.004 * x[0]};
  });
  const SolidArrays a = solid_arrays_(kHexl);
  ASSERT_EQ(a.dxi_dx, nullptr);
  const int64_t ne = a.count, np = 8 * ne;
  // The Jacobian bodies' inverses, volumes and F; the strain bodies' rotations.
  std::vector<double> dxi(9 * np), volume(np), fmat(9 * np), rmat(a.rmat, a.rmat + 9 * np),
      umat(a.umat, a.umat + 6 * np), strain(a.strain, a.strain + 6 * np), deps(6 * np);
  std::vector<char> inverted(ne, 0);
  const double* coord = db_view(slot::ip_node_coord).data();
  for (int64_t e = 0; e < ne; ++e) {
    double x[24];
    for (int k = 0; k < 8; ++k)
      for (int d = 0; d < 3; ++d) x[3 * k + d] = coord[3 * (a.node[8 * e + k] - 1) + d];
    solid_kernels::JacobianElement je{x,
                                      a.dxi_dy + 72 * e,
                                      dxi.data() + 72 * e,
                                      volume.data() + 8 * e,
                                      a.inivol + 8 * e,
                                      fmat.data() + 72 * e,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      true};
    inverted[e] =
        solid_kernels::jacobian_element<kHexl>(je, solid_dn_block_(kHexl), solid_weights_(kHexl))
            .erode;
    if (inverted[e]) continue;
    solid_kernels::strain_element<kHexl>(
        {fmat.data() + 72 * e, rmat.data() + 72 * e, umat.data() + 48 * e, strain.data() + 48 * e,
         deps.data() + 48 * e, volume.data() + 8 * e, a.inivol + 8 * e});
  }
  int64_t eroding = 0;
  for (char c : inverted) eroding += c;
  EXPECT_GT(eroding, 0);
  std::vector<double> stress(6 * np);
  for (int64_t k = 0; k < 6 * np; ++k) stress[k] = 1e6 * std::sin(0.37 * k);
  const int64_t nodes = ig(kNodeCount);
  std::vector<double> want(3 * nodes, 0.0), element_want(24 * ne, 0.0);
  for (int64_t e = 0; e < ne; ++e) {
    if (inverted[e]) continue;
    solid_kernels::force_element<kHexl>(
        {volume.data() + 8 * e, stress.data() + 48 * e, dxi.data() + 72 * e, rmat.data() + 72 * e},
        solid_dn_block_(kHexl), element_want.data() + 24 * e);
    for (int k = 0; k < 8; ++k)
      for (int d = 0; d < 3; ++d)
        want[3 * (a.node[8 * e + k] - 1) + d] -= element_want[24 * e + 3 * k + d];
  }
  // The same start state for every thread count.
  const std::vector<double> umat0(a.umat, a.umat + 6 * np), strain0(a.strain, a.strain + 6 * np);
  const int threads_before = omp_get_max_threads();
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    SolidArrays s = solid_arrays_(kHexl);
    std::copy(umat0.begin(), umat0.end(), s.umat);
    std::copy(strain0.begin(), strain0.end(), s.strain);
    std::fill(s.fail, s.fail + ne, 0);
    compute_dxi_dx_();
    compute_strain_();
    s = solid_arrays_(kHexl);
    EXPECT_EQ(s.dxi_dx, nullptr);
    EXPECT_EQ(std::vector<double>(s.rmat, s.rmat + 9 * np), rmat) << threads;
    for (int64_t e = 0; e < ne; ++e) ASSERT_EQ(s.fail[e] != 0, inverted[e] != 0) << e;
    std::copy(stress.begin(), stress.end(), s.stress);
    compute_internal_forces_();
    const double* force = db_view(slot::ip_node_force).data();
    EXPECT_EQ(std::vector<double>(force, force + 3 * nodes), want) << threads;
    for (int64_t e : {int64_t{0}, ne / 2, ne - 1}) {
      std::vector<double> f(24, -1.0);
      solid_internal_forces_single_(s, static_cast<int32_t>(e + 1), f);
      const std::vector<double> expect(element_want.begin() + 24 * e,
                                       element_want.begin() + 24 * (e + 1));
      EXPECT_EQ(f, expect) << "element " << e + 1 << ", " << threads << " threads";
    }
  }
  omp_set_num_threads(threads_before);
}

// hexl's reference inverse Jacobians formed from the reference coordinates
// (the model build's layout from four threads on) against the stored ones,
// on a reference mesh that is not a lattice: the same bits in every reader,
// through a cycle, F of single points, a re-basing of some elements on their
// current shape mid-run (which changes their reference state) and a cycle
// after it, in a class large enough for the streamed sweep and a small one,
// on 1 and 4 threads.
class FormedHexlReference : public SolidBlock,
                            public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  struct Outcome {
    std::vector<double> force1, fmat_points, ini_fmat, inivol, esize, ratios, fmat2, force2;
    std::vector<int32_t> fail;
  };
  Outcome run(bool stored);
};

FormedHexlReference::Outcome FormedHexlReference::run(bool stored) {
  const auto [n, threads] = GetParam();
  store_hexl_reference_ = stored;
  if (coords_.empty()) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) fill_cell(kHexl, i, j, k, n);
    for (Vec3& x : coords_)
      x = Vec3{x[0] + 0.07 * std::sin(1.3 * x[1] + 0.4 * x[2]), x[1] * (1.0 + 0.01 * x[0]),
               x[2] + 0.05 * std::cos(0.9 * x[0] * x[1])};
  }
  const int threads_before = omp_get_max_threads();
  omp_set_num_threads(threads);
  build();
  SolidArrays a = solid_arrays_(kHexl);
  EXPECT_EQ(a.dxi_dy == nullptr, !stored);
  const int64_t ne = a.count, np = 8 * ne, nodes = ig(kNodeCount);
  const auto deform = [&](double scale) {
    move_nodes([&](const Vec3& x) {
      return Vec3{x[0] + scale * std::sin(0.3 * x[1]), x[1] * (1.0 + 0.2 * scale * x[2]),
                  x[2] - 0.4 * scale * x[0]};
    });
  };
  const auto cycle = [&](std::vector<double>& force) {
    compute_dxi_dx_();
    compute_strain_();
    const SolidArrays b = solid_arrays_(kHexl);
    for (int64_t k = 0; k < 6 * np; ++k) b.stress[k] = 1e6 * std::sin(0.37 * k);
    compute_internal_forces_();
    const double* f = db_view(slot::ip_node_force).data();
    force.assign(f, f + 3 * nodes);
  };
  Outcome o;
  deform(0.01);
  cycle(o.force1);
  for (int32_t e = 1; e <= ne; e += 7)
    for (int32_t p = 1; p <= 8; ++p) {
      std::array<double, 9> f{};
      hexl_compute_fmat_(e, p, 1, f);
      o.fmat_points.insert(o.fmat_points.end(), f.begin(), f.end());
    }
  // Re-base every fifth element on its current shape.
  for (int32_t e = 1; e <= ne; e += 5) {
    double ratio = 0.0;
    hexl_inifmat_(e, ratio);
    db_at(slot::ip_hexl_inifmat_flg, e) = 1;
    o.ratios.push_back(ratio);
  }
  a = solid_arrays_(kHexl);
  o.ini_fmat.assign(a.ini_fmat, a.ini_fmat + 9 * np);
  o.inivol.assign(a.inivol, a.inivol + np);
  o.esize.assign(a.esize, a.esize + ne);
  deform(0.02);
  cycle(o.force2);
  a = solid_arrays_(kHexl);
  o.fmat2.assign(a.fmat, a.fmat + 9 * np);
  o.fail.assign(a.fail, a.fail + ne);
  omp_set_num_threads(threads_before);
  return o;
}

TEST_P(FormedHexlReference, GivesTheStoredBitsInEveryReader) {
  const Outcome stored = run(true);
  // Formed bitwise as the set-up call stored them.
  const SolidArrays a = solid_arrays_(kHexl);
  const double* x0 = db_view(slot::ip_node_ini_coord).data();
  const auto& tables = solid_kernels::hexl_tables_of(solid_dn_block_(kHexl));
  for (int64_t e = 0; e < a.count; ++e) {
    double x[24], formed[72];
    for (int k = 0; k < 8; ++k)
      for (int d = 0; d < 3; ++d) x[3 * k + d] = x0[3 * (a.node[8 * e + k] - 1) + d];
    solid_kernels::hexl_reference_inverses_host(x, tables, solid_kernels::wide_lanes(), formed);
    ASSERT_EQ(std::memcmp(formed, a.dxi_dy + 72 * e, sizeof formed), 0) << "element " << e + 1;
  }
  const Outcome formed = run(false);
  EXPECT_EQ(formed.force1, stored.force1);
  EXPECT_EQ(formed.fmat_points, stored.fmat_points);
  EXPECT_EQ(formed.ratios, stored.ratios);
  EXPECT_EQ(formed.ini_fmat, stored.ini_fmat);
  EXPECT_EQ(formed.inivol, stored.inivol);
  EXPECT_EQ(formed.esize, stored.esize);
  EXPECT_EQ(formed.fmat2, stored.fmat2);
  EXPECT_EQ(formed.force2, stored.force2);
  EXPECT_EQ(formed.fail, stored.fail);
}

INSTANTIATE_TEST_SUITE_P(SizesAndThreads, FormedHexlReference,
                         ::testing::Values(std::pair{6, 1}, std::pair{6, 4}, std::pair{21, 1},
                                           std::pair{21, 4}),
                         [](const auto& info) {
                           return "n" + std::to_string(info.param.first) + "_threads" +
                                  std::to_string(info.param.second);
                         });

// The set-up call passes over a failed element and leaves its reference
// inverses as created (zero), which the reference coordinates do not give:
// a model whose build left them unstored stores them for the run after all.
TEST_F(SolidBlock, FailedHexlAtTheSetUpKeepsTheReferenceInverses) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) fill_cell(kHexl, i, j, k, 3);
  store_hexl_reference_ = false;
  build();
  EXPECT_EQ(solid_arrays_(kHexl).dxi_dy, nullptr);
  EXPECT_FALSE(hexl_reference_inverses_kept_by_state());
  failed_hexl_ = {5};
  build();
  const SolidArrays a = solid_arrays_(kHexl);
  ASSERT_NE(a.dxi_dy, nullptr);
  EXPECT_TRUE(hexl_reference_inverses_kept_by_state());
  for (int64_t e = 0; e < a.count; ++e) {
    const bool zero = std::all_of(a.dxi_dy + 72 * e, a.dxi_dy + 72 * (e + 1),
                                  [](double v) { return v == 0.0; });
    EXPECT_EQ(zero, e == 4) << "element " << e + 1;
  }
}

}  // namespace
