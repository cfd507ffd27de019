// Formulation 1's momentum sums against a signed-distance wall: a distance
// grid of the plane z = Z gives the sums of the mirror images across the
// domain face z = Z (the closed form of a flat wall), a particle outside
// the grid or over a constant field gets nothing, and the sums are the same
// bits at 1 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/launch_fixture.h"
#include "vesk.h"
#include "vesk_test_support.h"

namespace {

using vesk_test::Vec4;

class ClassicWall : public GpuLaunchFixture {};

template <class Real>
struct Rates {
  std::vector<Vec4<Real>> force, xsph;
  std::vector<Real> density, energy, dissipated;
};

// Selects the launch that follows the plain sums in run(): none, the mirror images of a domain
// face, or the distance grid.
enum class Wall { kNone, kMirror, kSignedDistance };

// A 5 x 5 x 4 lattice of spacing 0.1 above z = 0 in one grid cell, with
// random pressures, densities and velocities; a distance grid of 21^3 nodes
// of spacing 0.1 from -0.5 with node values `field`(z).
template <class Real>
struct Lattice {
  std::vector<Vec4<Real>> x, v;
  std::vector<Real> rho, p, c, props, distances, reference;
  std::vector<uint32_t> status, parts, index, start, end;
  SPHParamsBlock<Real> params{};

  Lattice() : props(61, Real(0)) {
    // One cell of 100 units holds the whole lattice, so all particles are neighbour candidates of
    // one another, and start and end need a single entry.
    const double origin[3] = {-50, -50, -50}, size[3] = {100, 100, 100};
    const uint32_t counts[3] = {1, 1, 1};
    params = vesk_test::grid<Real>(origin, size, counts, 1);
    params.viscosity = Real(1e-3);
    params.smoothing_ratio = Real(1.3);
    // 21 nodes of spacing 0.1 reach from -0.5 to 1.5. The particles lie between 0.05 and 0.45, so
    // each has grid nodes on all sides.
    params.sdf_cell_size_x = params.sdf_cell_size_y = params.sdf_cell_size_z = Real(0.1);
    params.sdf_cell_count_x = params.sdf_cell_count_y = params.sdf_cell_count_z = 21;
    params.sdf_origin_x = params.sdf_origin_y = params.sdf_origin_z = Real(-0.5);
    props[5] = Real(1);
    props[6] = Real(2);
    // The fixed seed gives separately built lattices of one precision the same particles, which
    // lets a test compare the results of two lattices entry by entry.
    std::mt19937 gen(6);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
          x.push_back(vesk_test::vec4<Real>(0.05 + 0.1 * i, 0.05 + 0.1 * j, 0.05 + 0.1 * k, 0.13));
          v.push_back(vesk_test::vec4<Real>(u(gen), u(gen), u(gen), 1.0));
          rho.push_back(Real(1000 + 5 * u(gen)));
          // u is at least -1, so the pressure stays between 0 and 2000 and does not turn negative.
          p.push_back(Real(1e3 * (1 + u(gen))));
          c.push_back(Real(10));
          status.push_back(0);
          parts.push_back(1);
          // The size is read before the push, so the index is the identity 0, 1, 2, ... and the
          // particles count as already sorted.
          index.push_back(static_cast<uint32_t>(index.size()));
        }
    start = {0};
    end = {static_cast<uint32_t>(x.size())};
    reference.assign(x.size(), Real(0));
  }
  template <class Field>
  void distance_field(Field&& field) {
    // Clearing first lets a second call replace the field. Node (i, j, k) lands at i + 21 (j + 21
    // k), x running fastest; k = 5 is the layer z = -0.5 + 0.5 = 0.
    distances.clear();
    for (int k = 0; k < 21; ++k)
      for (int j = 0; j < 21; ++j)
        for (int i = 0; i < 21; ++i) distances.push_back(Real(field(-0.5 + 0.1 * k)));
  }
  uint32_t n() const { return static_cast<uint32_t>(x.size()); }
};

template <class Real>
struct Launch;
template <>
struct Launch<float> {
  static constexpr auto plain = kernelSPHMomentum;
  static constexpr auto mirror = kernelSPHMomentumBoundaryCondition;
  static constexpr auto wall = kernelSPHMomentumBoundaryConditionSignedDistance;
};
template <>
struct Launch<double> {
  static constexpr auto plain = kernelSPHMomentum_d;
  static constexpr auto mirror = kernelSPHMomentumBoundaryCondition_d;
  static constexpr auto wall = kernelSPHMomentumBoundaryConditionSignedDistance_d;
};

// Launches the plain sums and then, if asked, one wall on the same output arrays, so the result is
// plain plus wall. The order matters: the wall launches take no parameter block, and the plain
// launch is the one here that is handed s.params.
template <class Real>
Rates<Real> run(const Lattice<Real>& s, Wall wall) {
  const uint32_t n = s.n();
  DeviceArray<Vec4<Real>> x(s.x), v(s.v), force(n), xsph(n);
  // A lattice without a distance field still needs a valid array here, so one placeholder entry
  // stands in; only the signed-distance launch receives it.
  DeviceArray<Real> rho(s.rho), p(s.p), c(s.c), props(s.props), dr(n), er(n), dis(n),
      distances(s.distances.empty() ? std::vector<Real>(1) : s.distances), ref(s.reference);
  DeviceArray<uint32_t> st(s.status), parts(s.parts), ix(s.index), cs(s.start), ce(s.end);
  const Real dt = Real(1e-4);
  Launch<Real>::plain(st.get(), x.get(), v.get(), rho.get(), p.get(), nullptr, dt, c.get(),
                      parts.get(), force.get(), dr.get(), er.get(), dis.get(), xsph.get(), ix.get(),
                      cs.get(), ce.get(), props.get(), 3, n, 1, s.params, nullptr, 0, 1);
  if (wall == Wall::kMirror)
    Launch<Real>::mirror(st.get(), x.get(), v.get(), rho.get(), p.get(), nullptr, dt, c.get(),
                         parts.get(), force.get(), dr.get(), er.get(), dis.get(), xsph.get(),
                         ix.get(), cs.get(), ce.get(), props.get(), 3, n, 1, nullptr, 0, 1, n);
  if (wall == Wall::kSignedDistance)
    Launch<Real>::wall(st.get(), x.get(), v.get(), rho.get(), p.get(), nullptr, dt, c.get(),
                       parts.get(), force.get(), dr.get(), er.get(), dis.get(), xsph.get(),
                       ix.get(), cs.get(), ce.get(), props.get(), 3, n, 1, distances.get(),
                       ref.get(), nullptr, 0, 1, n);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_FALSE(getPendingTermination());
  return {force.read(), xsph.read(), dr.read(), er.read(), dis.read()};
}

// The bound is absolute for small values and relative for large ones: with 1e-9, a value of 1000
// may differ by about 1e-6. A tolerance of 0 demands equal values.
void expect_close(const Rates<double>& a, const Rates<double>& b, double tolerance) {
  const auto near = [&](double x, double y, uint32_t i) {
    EXPECT_NEAR(x, y, tolerance * (1 + std::fabs(y))) << i;
  };
  for (uint32_t i = 0; i < a.force.size(); ++i) {
    near(a.force[i].x, b.force[i].x, i), near(a.force[i].y, b.force[i].y, i);
    near(a.force[i].z, b.force[i].z, i), near(a.force[i].w, b.force[i].w, i);
    near(a.xsph[i].x, b.xsph[i].x, i), near(a.xsph[i].z, b.xsph[i].z, i);
    near(a.density[i], b.density[i], i), near(a.energy[i], b.energy[i], i);
    near(a.dissipated[i], b.dissipated[i], i);
  }
}

// The wall z = Z from the distance grid of z (reference Z) sums what the
// mirror across the domain face z = Z sums.
TEST_F(ClassicWall, FlatWallGivesTheMirrorImageSums) {
  // Both planes lie below the lowest particles at z = 0.05. The grid keeps the distance z in both
  // passes, and the plane moves through the reference alone; 0.02 also falls between two grid
  // nodes.
  for (double Z : {0.0, 0.02}) {
    SCOPED_TRACE(Z);
    Lattice<double> mirror;
    mirror.params.boundary_min_z = Z;
    mirror.params.boundary_type_min_z = 1;
    Lattice<double> wall;
    wall.distance_field([](double z) { return z; });
    wall.reference.assign(wall.n(), Z);
    const Rates<double> expected = run(mirror, Wall::kMirror);
    const Rates<double> plain = run(wall, Wall::kNone);
    const Rates<double> got = run(wall, Wall::kSignedDistance);
    // The two walls reach the same sums by different arithmetic, so they agree to rounding and not
    // to the bit.
    expect_close(got, expected, 1e-9);
    // The wall adds: the bottom layer is pushed up.
    EXPECT_GT(got.force[12].z, plain.force[12].z);
  }
}

// Outside the distance grid, or over a field without gradient, the wall
// adds nothing.
TEST_F(ClassicWall, NoGridOrNoGradientAddsNothing) {
  Lattice<double> far;
  far.distance_field([](double z) { return z; });
  // The grid now covers x from 10 to 12, while the particles end at 0.45.
  far.params.sdf_origin_x = 10.0;
  Lattice<double> flat;
  flat.distance_field([](double) { return 0.3; });
  for (const Lattice<double>* s : {&far, &flat}) {
    const Rates<double> plain = run(*s, Wall::kNone);
    const Rates<double> got = run(*s, Wall::kSignedDistance);
    // Tolerance 0: the launch must leave the plain sums exactly as they were, not just add
    // something small.
    expect_close(got, plain, 0.0);
  }
}

TEST_F(ClassicWall, SameBitsAtOneAndEightThreads) {
  Lattice<float> s;
  // The quadratic term makes the gradient change with z, so the wall terms differ from layer to
  // layer in more than distance.
  s.distance_field([](double z) { return z + 0.01 * z * z; });
  // The thread count outlives the test, so it is saved here and put back after the second run.
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const Rates<float> one = run(s, Wall::kSignedDistance);
  omp_set_num_threads(8);
  const Rates<float> eight = run(s, Wall::kSignedDistance);
  omp_set_num_threads(threads);
  // The byte comparison is stricter than ==, which would accept 0 for -0.
  const std::size_t bytes = one.force.size() * sizeof(Vec4<float>);
  EXPECT_EQ(std::memcmp(one.force.data(), eight.force.data(), bytes), 0);
  EXPECT_EQ(std::memcmp(one.xsph.data(), eight.xsph.data(), bytes), 0);
  EXPECT_EQ(one.density, eight.density);
  EXPECT_EQ(one.energy, eight.energy);
  EXPECT_EQ(one.dissipated, eight.dissipated);
}

}  // namespace
