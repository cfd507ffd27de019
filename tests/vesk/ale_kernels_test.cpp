// The Nerivald-ALE fluid kernels (formulation 6) against known answers: the
// reference-velocity rules (thresholds, caps, the free-surface projection),
// the free-surface matrix of a lone particle and in the plane, the pair
// rules of the Riemann-type flux and the mirror images, a closed cluster
// whose forces and mass fluxes cancel, and the corrector's status, erosion,
// wall and time-step rules.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "ale_bodies.h"
#include "device/device_test_support.h"
#include "gpu/launch_fixture.h"
#include "vesk.h"
#include "vesk_test_support.h"

namespace {

using vesk_test::Vec4;
template <class Real>
using Vec3 = std::conditional_t<std::is_same_v<Real, float>, float3, double3>;

template <class Real>
struct Ale;
template <>
struct Ale<float> {
  static constexpr auto matrix = kernelSPHRenormalizedAle;
  static constexpr auto matrix_images = kernelSPHRenormalizedAleBoundaryCondition;
  static constexpr auto eigen = kernelSPHEigenSymmetricMatrix;
  static constexpr auto momentum = kernelSPHMomentumRenormalizedAle;
  static constexpr auto momentum_images = kernelSPHMomentumRenormalizedAleBoundaryCondition;
  static constexpr auto step2 = kernelIntegrationAleStep2;
};
template <>
struct Ale<double> {
  static constexpr auto matrix = kernelSPHRenormalizedAle_d;
  static constexpr auto matrix_images = kernelSPHRenormalizedAleBoundaryCondition_d;
  static constexpr auto eigen = kernelSPHEigenSymmetricMatrix_d;
  static constexpr auto momentum = kernelSPHMomentumRenormalizedAle_d;
  static constexpr auto momentum_images = kernelSPHMomentumRenormalizedAleBoundaryCondition_d;
  static constexpr auto step2 = kernelIntegrationAleStep2_d;
};

template <class Real>
class AleKernels : public GpuLaunchFixture {};
using Precisions = testing::Types<float, double>;
TYPED_TEST_SUITE(AleKernels, Precisions);
class AleKernelsDouble : public GpuLaunchFixture {};

// The reference-velocity rules on one particle (h = 1, c0 = 10, so that the
// shifting speed 2 c0 h |S| = 20 |S| exceeds every cap below).
TEST(AleReferenceVelocity, Table) {
  using V = double4;
  struct Case {
    const char* name;
    V v;
    double lambda;
    V s, x, n;
    std::array<double, 3> expected;
  };
  const V zero{0, 0, 0, 0};
  const V x{0.01, 0, 0, 0};
  const std::vector<Case> cases{
      {"uniform field: X below the threshold",
       {1, 0, 0, 1},
       1.0,
       {1, 0, 0, 0},
       {1e-7, 0, 0, 0},
       zero,
       {1, 0, 0}},
      {"inside, cap 0.4 |v|", {1, 0, 0, 1}, 1.0, {0, 2, 0, 0}, x, zero, {1.01, -0.4, 0}},
      {"lambda 0.375, cap 0.2 |v|",
       {1, 0, 0, 1},
       0.375,
       {0, 2, 0, 0},
       x,
       {0, 0, 1, 0},
       {1.01, -0.2, 0}},
      {"lambda 0.75 is free surface: normal part removed",
       {1, 0, 0, 1},
       0.75,
       {0, 2, 0, 0},
       x,
       {0, 1, 0, 0},
       {1.01, 0, 0}},
      {"at rest: delta = X", {0, 0, 0, 1}, 1.0, {0, 2, 0, 0}, x, zero, {0.01, 0, 0}},
      {"free surface without a normal: v", {1, 0, 0, 1}, 0.0, {0, 2, 0, 0}, x, zero, {1, 0, 0}},
      {"h |S| negligible: delta = X", {1, 0, 0, 1}, 1.0, {1e-9, 0, 0, 0}, x, zero, {1.01, 0, 0}},
      {"no neighbour of its part (lambda 0): X without its normal part",
       {1, 0, 0, 1},
       0.0,
       {0, 0, 0, 0},
       {0.01, 0.02, 0, 0},
       {1, 0, 0, 0},
       {1, 0.02, 0}},
  };
  for (const Case& c : cases) {
    const V out = vesk::reference_velocity<double>(c.v, 1.0, c.lambda, c.s, c.x, c.n, 10.0);
    EXPECT_NEAR(out.x, c.expected[0], 1e-12) << c.name;
    EXPECT_NEAR(out.y, c.expected[1], 1e-12) << c.name;
    EXPECT_NEAR(out.z, c.expected[2], 1e-12) << c.name;
    EXPECT_EQ(out.w, c.v.w) << c.name;
  }
}

// Particles in one grid cell (sorted order = particle order) with the
// arrays of the flux sums.
template <class Real>
struct Cluster {
  std::vector<Vec4<Real>> x, v, ref;
  std::vector<Real> rho, p, c, e, omega;
  std::vector<uint32_t> status, parts;
  std::vector<Real> props = std::vector<Real>(61, Real(0));
  SPHParamsBlock<Real> params{};

  explicit Cluster(double alpha = 1.0, double beta = 1.0) {
    const double origin[3] = {-50, -50, -50}, size[3] = {100, 100, 100};
    const uint32_t counts[3] = {1, 1, 1};
    params = vesk_test::grid<Real>(origin, size, counts, 1);
    params.smoothing_ratio = Real(1.3);
    params.sound_speed = Real(10);
    props[5] = Real(alpha);
    props[6] = Real(beta);
  }
  void add(std::array<double, 3> at, std::array<double, 3> vel, double p_ = 0, double rho_ = 1000,
           double omega_ = 1e-3, uint32_t part = 1) {
    x.push_back(Vec4<Real>{Real(at[0]), Real(at[1]), Real(at[2]), Real(0.13)});
    v.push_back(Vec4<Real>{Real(vel[0]), Real(vel[1]), Real(vel[2]), Real(rho_ * omega_)});
    ref.push_back(v.back());
    rho.push_back(Real(rho_));
    p.push_back(Real(p_));
    c.push_back(Real(10));
    e.push_back(Real(0));
    omega.push_back(Real(omega_));
    status.push_back(0);
    parts.push_back(part);
  }
  uint32_t n() const { return static_cast<uint32_t>(x.size()); }
};

template <class Real>
struct Flux {
  std::vector<Vec4<Real>> force;
  std::vector<Real> density, energy, dissipated, volume;
};

// The flux sums (with `images`, the mirror images of the cluster as its own
// boundary set added to them).
template <class Real>
Flux<Real> flux(const Cluster<Real>& s, Real dt, bool images = false) {
  const uint32_t n = s.n();
  std::vector<uint32_t> index(n), start{0, n}, end{n, n};
  for (uint32_t i = 0; i < n; ++i) index[i] = i;
  DeviceArray<Vec4<Real>> x(s.x), v(s.v), ref(s.ref), force{std::vector<Vec4<Real>>(n)};
  DeviceArray<Real> rho(s.rho), p(s.p), c(s.c), e(s.e), omega(s.omega), props(s.props),
      dr{std::vector<Real>(n)}, er{std::vector<Real>(n)}, dis{std::vector<Real>(n)},
      vr{std::vector<Real>(n)};
  DeviceArray<Vec3<Real>> diag{std::vector<Vec3<Real>>(n)}, off{std::vector<Vec3<Real>>(n)};
  DeviceArray<Real> counts{std::vector<Real>(n)};
  DeviceArray<uint32_t> st(s.status), parts(s.parts), ix(index), cs(start), ce(end);
  // The matrix launcher copies the block the other launchers read.
  Ale<Real>::matrix(st.get(), x.get(), v.get(), rho.get(), diag.get(), off.get(), counts.get(),
                    parts.get(), ix.get(), cs.get(), ce.get(), 3, n, 1, s.params, nullptr, 0, 1);
  Ale<Real>::momentum(st.get(), x.get(), v.get(), ref.get(), omega.get(), rho.get(), dt, p.get(),
                      e.get(), c.get(), diag.get(), off.get(), force.get(), dr.get(), er.get(),
                      dis.get(), vr.get(), parts.get(), props.get(), ix.get(), cs.get(), ce.get(),
                      3, n, 1, nullptr, 0, 1);
  if (images) {
    Ale<Real>::momentum_images(st.get(), x.get(), v.get(), ref.get(), omega.get(), rho.get(), dt,
                               p.get(), e.get(), c.get(), diag.get(), off.get(), force.get(),
                               dr.get(), er.get(), dis.get(), vr.get(), parts.get(), props.get(),
                               ix.get(), cs.get(), ce.get(), 3, n, 1, nullptr, 0, 1, 0);
  }
  (void)cudaDeviceSynchronize();
  return {force.read(), dr.read(), er.read(), dis.read(), vr.read()};
}

// The gradient grad_i W of the pair at separation s (h = 0.13, 3-D).
std::array<double, 3> gradient(const std::array<double, 3>& s) {
  const double r = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  const double f = vesk::Spline101<double, 3>::gradient(r / 0.13, 0.13, r);
  return {f * s[0], f * s[1], f * s[2]};
}

// The pair rules of the flux sums.
TYPED_TEST(AleKernels, FluxPairTable) {
  using Real = TypeParam;
  const double tol = std::is_same_v<Real, float> ? 1e-4 : 1e-10;
  const double omega = 1e-3;
  const std::array<double, 3> s{-0.1, 0, 0};  // x_0 - x_1
  const auto g = gradient(s);
  {  // Equal pressures at rest, references = velocities: -omega_ij (P_i + P_j) g only.
    Cluster<Real> k;
    k.add({0, 0, 0}, {0, 0, 0}, 5e4);
    k.add({0.1, 0, 0}, {0, 0, 0}, 5e4);
    const Flux<Real> f = flux(k, Real(1e-3));
    EXPECT_NEAR(f.force[0].x, -omega * omega * 1e5 * g[0],
                tol * std::abs(omega * omega * 1e5 * g[0]));
    EXPECT_NEAR(f.force[1].x, -f.force[0].x, tol * std::abs(f.force[0].x));
    EXPECT_EQ(f.density[0], Real(0));
    EXPECT_EQ(f.volume[0], Real(0));
    EXPECT_EQ(f.energy[0], Real(0));
    EXPECT_EQ(f.dissipated[0], Real(0));
  }
  {  // A receding pair gets no viscosity and dissipates nothing.
    Cluster<Real> k;
    k.add({0, 0, 0}, {-1, 0, 0});
    k.add({0.1, 0, 0}, {1, 0, 0});
    const Flux<Real> f = flux(k, Real(1e-3));
    EXPECT_EQ(f.dissipated[0], Real(0));
    EXPECT_EQ(f.dissipated[1], Real(0));
    k.v[0].x = 1, k.v[1].x = -1;  // approaching: viscous work
    k.ref = k.v;
    EXPECT_GT(flux(k, Real(1e-3)).dissipated[0], Real(0));
  }
  {  // At rest with P_j > P_i: mass flows from j to i.
    Cluster<Real> k;
    k.add({0, 0, 0}, {0, 0, 0}, 1e4);
    k.add({0.1, 0, 0}, {0, 0, 0}, 5e4);
    const Flux<Real> f = flux(k, Real(1e-3));
    EXPECT_GT(f.density[0], Real(0));
    EXPECT_LT(f.density[1], Real(0));
    // The mass rates omega drho/dt cancel.
    EXPECT_NEAR(f.density[0] + f.density[1], 0.0, tol * std::abs(f.density[0]));
  }
  {  // beta = 0: G = g . w; a transport 1 m/s slower than the pair in x.
    Cluster<Real> k(1.0, 0.0);
    k.add({0, 0, 0}, {1, 0, 0}, 1e4);
    k.add({0.1, 0, 0}, {1, 0, 0}, 5e4);
    k.ref[0].x = 0, k.ref[1].x = 0;
    const Flux<Real> f = flux(k, Real(1e-3));
    const double G = g[0] * 1.0;
    const double up = 1000 * (G > 0 ? G : 0) + 1000 * (G < 0 ? G : 0);
    EXPECT_NEAR(f.density[0], -2 * omega * omega * up / omega, tol * std::abs(up * omega));
  }
}

// The mirror images: a particle alone beside a mirror plane meets its own
// image (pushed away from the wall); with a plane of another type none.
TYPED_TEST(AleKernels, OwnMirrorImageCounts) {
  using Real = TypeParam;
  for (int type : {1, 3}) {
    Cluster<Real> k;
    k.params.boundary_type_min_x = type;
    k.params.boundary_min_x = Real(-49.95);
    k.params.boundary_type_min_y = k.params.boundary_type_min_z = 3;
    k.params.boundary_type_max_x = k.params.boundary_type_max_y = k.params.boundary_type_max_z = 3;
    k.add({-49.9, 0, 0}, {0, 0, 0}, 1e4);
    const Flux<Real> f = flux(k, Real(1e-3), true);
    if (type == 1) {
      EXPECT_GT(f.force[0].x, Real(0));
    } else {
      EXPECT_EQ(f.force[0].x, Real(0));
    }
  }
}

// A cloud of moving, unevenly pressed particles: the forces and the mass
// rates rho domega/dt + omega drho/dt sum to zero to round-off.
TEST_F(AleKernelsDouble, ClosedClusterForcesAndMassFluxesCancel) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Cluster<double> k;
  for (int i = 0; i < 60; ++i) {
    k.add({0.2 * u(gen), 0.2 * u(gen), 0.2 * u(gen)}, {u(gen), u(gen), u(gen)}, 1e4 * (2 + u(gen)),
          1000 * (1 + 0.01 * u(gen)), 1e-3 * (1 + 0.1 * u(gen)));
    k.ref.back().x += 0.1 * u(gen);
  }
  const Flux<double> f = flux(k, 1e-3);
  double force[3] = {0, 0, 0}, mass = 0, scale = 0, mass_scale = 0;
  for (uint32_t i = 0; i < k.n(); ++i) {
    force[0] += f.force[i].x, force[1] += f.force[i].y, force[2] += f.force[i].z;
    scale += std::abs(f.force[i].x);
    const double rate = k.omega[i] * f.density[i] + k.rho[i] * f.volume[i];
    mass += rate;
    mass_scale += std::abs(rate);
  }
  for (double c : force) EXPECT_NEAR(c, 0.0, 1e-12 * scale);
  EXPECT_NEAR(mass, 0.0, 1e-12 * mass_scale);
}

// The free-surface matrix: a particle without a neighbour of its part
// counts 0 and gets lambda 0; in the plane zz is 1 and a particle with three
// neighbours gets the identity.
TYPED_TEST(AleKernels, FreeSurfaceMatrixTable) {
  using Real = TypeParam;
  struct Case {
    int dimension;
    int neighbours;
    uint32_t part;
  };
  for (const Case c : {Case{3, 4, 2}, Case{2, 3, 1}}) {
    Cluster<Real> k;
    k.add({0, 0, 0}, {0, 0, 0});
    for (int j = 0; j < c.neighbours; ++j) {
      const double a = 2 * M_PI * j / c.neighbours;
      k.add({0.1 * std::cos(a), 0.1 * std::sin(a), 0}, {0, 0, 0}, 0, 1000, 1e-3, c.part);
    }
    const uint32_t n = k.n();
    std::vector<uint32_t> index(n), start{0, n}, end{n, n};
    for (uint32_t i = 0; i < n; ++i) index[i] = i;
    DeviceArray<Vec4<Real>> x(k.x), v(k.v);
    DeviceArray<Real> rho(k.rho), counts{std::vector<Real>(n, Real(9))};
    DeviceArray<Vec3<Real>> diag{std::vector<Vec3<Real>>(n)}, off{std::vector<Vec3<Real>>(n)};
    DeviceArray<uint32_t> st(k.status), parts(k.parts), ix(index), cs(start), ce(end);
    Ale<Real>::matrix(st.get(), x.get(), v.get(), rho.get(), diag.get(), off.get(), counts.get(),
                      parts.get(), ix.get(), cs.get(), ce.get(), c.dimension, n, 1, k.params,
                      nullptr, 0, 1);
    (void)cudaDeviceSynchronize();
    const auto raw = counts.read();
    EXPECT_EQ(raw[0], c.part == 1 ? Real(c.neighbours) : Real(0)) << c.dimension;
    if (c.dimension == 2) EXPECT_EQ(diag.read()[0].z, Real(1));
    Ale<Real>::eigen(diag.get(), off.get(), counts.get(), ix.get(), c.dimension, int(n), nullptr,
                     0u);
    (void)cudaDeviceSynchronize();
    EXPECT_EQ(counts.read()[0], Real(0)) << c.dimension;
    EXPECT_EQ(diag.read()[0].x, Real(1));
    EXPECT_EQ(off.read()[0].x, Real(0));
  }
}

// One corrector step of a single particle.
template <class Real>
struct Corrected {
  Vec4<Real> x, v;
  Real rho, step;
  uint32_t status;
};
template <class Real>
Corrected<Real> correct(uint32_t status, Vec4<Real> x, Vec4<Real> v, Vec4<Real> force,
                        const SPHParamsBlock<Real>& p, int dimension = 3, double cap = 1e15) {
  std::vector<Real> props(61, Real(0));
  props[0] = Real(1000), props[1] = Real(1000 * 100), props[3] = Real(-1e10);
  props[5] = Real(0.5), props[8] = Real(cap);
  DeviceArray<Vec4<Real>> xs(std::vector<Vec4<Real>>{x}), vs(std::vector<Vec4<Real>>{v}),
      vs0(std::vector<Vec4<Real>>{v}), ref(std::vector<Vec4<Real>>{v}),
      rates(std::vector<Vec4<Real>>{force}), ext(std::vector<Vec4<Real>>(1));
  const Real omega = v.w / Real(1000);
  DeviceArray<Real> rho(std::vector<Real>{1000}), rho0(std::vector<Real>{1000}),
      e(std::vector<Real>{0}), e0(std::vector<Real>{0}), w(std::vector<Real>{omega}),
      w0(std::vector<Real>{omega}), pr(std::vector<Real>{0}), c(std::vector<Real>{10}),
      dr(std::vector<Real>{0}), er(std::vector<Real>{0}), vr(std::vector<Real>{0}),
      det(std::vector<Real>{0}), pr_(props), steps(std::vector<Real>{-1});
  DeviceArray<uint32_t> st(std::vector<uint32_t>{status}), parts(std::vector<uint32_t>{1});
  Ale<Real>::step2(xs.get(), vs.get(), vs0.get(), rho.get(), rho0.get(), e.get(), Real(1e-3),
                   Real(1e-3), Real(0), e0.get(), ref.get(), w.get(), w0.get(), pr.get(), c.get(),
                   rates.get(), ext.get(), dr.get(), er.get(), vr.get(), det.get(), st.get(),
                   parts.get(), pr_.get(), steps.get(), dimension, 1, p, nullptr, 0);
  (void)cudaDeviceSynchronize();
  return {xs.read()[0], vs.read()[0], rho.read()[0], steps.read()[0], st.read()[0]};
}

// The corrector's rules: waiting and deactivated particles keep their
// fields and propose 1e15, eroded ones are cleared, the speed limit erodes,
// the mirror wall at b + 0.1 h reflects, the step is the acoustic one
// without force and 0.25 sqrt(h m / |F|) with one; dimension 1 moves
// nothing.
TYPED_TEST(AleKernels, CorrectorTable) {
  using Real = TypeParam;
  const double tol = std::is_same_v<Real, float> ? 1e-6 : 1e-12;
  SPHParamsBlock<Real> p{};
  p.boundary_offset_factor = Real(0.1);
  p.boundary_min_x = Real(0);
  p.boundary_type_min_x = 1;
  p.boundary_min_y = p.boundary_min_z = Real(-100);
  p.boundary_max_x = p.boundary_max_y = p.boundary_max_z = Real(100);
  const Vec4<Real> x{Real(0.1), Real(0), Real(0), Real(1)};
  const Vec4<Real> v{Real(-50), Real(0), Real(0), Real(2)};
  const Vec4<Real> none{0, 0, 0, 0};
  for (uint32_t held : {2u, 3u}) {
    const auto r = correct<Real>(held, x, v, none, p);
    EXPECT_EQ(r.step, Real(1e15));
    EXPECT_EQ(r.x.x, x.x);
    EXPECT_EQ(r.v.w, v.w);
    EXPECT_EQ(r.status, held);
  }
  const auto eroded = correct<Real>(1, x, v, none, p);
  EXPECT_EQ(eroded.v.w, Real(0));
  EXPECT_EQ(eroded.rho, Real(0));
  const auto fast = correct<Real>(0, x, v, none, p, 3, 50.0);
  EXPECT_EQ(fast.status, 1u);
  EXPECT_EQ(fast.v.w, Real(0));
  // x' = 0.1 - 0.05 = 0.05 behind the wall at 0.1 h: 0.15 with vx reversed.
  const auto walled = correct<Real>(0, x, v, none, p);
  EXPECT_NEAR(walled.x.x, 0.15, tol);
  EXPECT_EQ(walled.v.x, Real(50));
  EXPECT_NEAR(walled.step, 0.3 / (10 * 1.6), tol);
  SPHParamsBlock<Real> open = p;
  open.boundary_type_min_x = 3;
  EXPECT_NEAR(correct<Real>(0, x, v, none, open).x.x, 0.05, tol);
  const Vec4<Real> pushed{Real(0), Real(0), Real(2000), Real(0)};
  const auto loaded = correct<Real>(0, x, v, pushed, open);
  EXPECT_NEAR(loaded.step, 0.25 * std::sqrt(1.0 * 2.0 / 2000.0), tol);
  const auto line = correct<Real>(0, x, v, pushed, open, 1);
  EXPECT_EQ(line.x.x, x.x);
  EXPECT_EQ(line.v.x, v.x);
  EXPECT_EQ(line.step, Real(-1));
}

// The corrector of a signed-distance wall (phi = z, in double): the
// reference distance set at time 0 (min(phi, 0.05 h / kappa) = 0.01), no
// push while the particle keeps it, then at depth 0.005 below it the push
// 0.1 m d / (2 dt)^2 = 250 N along +z into the rate; no mirror wall reflects.
TEST_F(AleKernelsDouble, SignedDistanceCorrectorPushesAtTheWall) {
  using V = double4;
  SPHParams_d p{};
  p.sdf_cell_size_x = p.sdf_cell_size_y = p.sdf_cell_size_z = 1.0;
  p.sdf_cell_count_x = p.sdf_cell_count_y = p.sdf_cell_count_z = 2;
  p.sdf_origin_x = p.sdf_origin_y = p.sdf_origin_z = -0.5;
  p.smoothing_ratio = 1.3;
  p.boundary_type_min_x = 1;
  p.boundary_min_x = 0.0;
  p.boundary_offset_factor = 0.1;
  std::vector<double> phi(8);
  for (int k = 0; k < 8; ++k) phi[k] = (k >> 2) & 1 ? 0.5 : -0.5;
  std::vector<double> props(61, 0.0);
  props[0] = 1000, props[1] = 1e5, props[3] = -1e10, props[8] = 1e15;
  const auto run = [&](double z, double time, DeviceArray<double>& refs) {
    DeviceArray<V> x(std::vector<V>{{0.01, 0, z, 1}}), v(std::vector<V>{{-50, 0, 0, 2}}),
        v0(std::vector<V>{{-50, 0, 0, 2}}), ref(std::vector<V>{{-50, 0, 0, 2}}),
        rates(std::vector<V>(1)), ext(std::vector<V>(1));
    DeviceArray<double> rho(std::vector<double>{1000}), rho0(std::vector<double>{1000}),
        e(std::vector<double>{0}), e0(std::vector<double>{0}), w(std::vector<double>{2e-3}),
        w0(std::vector<double>{2e-3}), pr(std::vector<double>{0}), c(std::vector<double>{10}),
        dr(std::vector<double>{0}), er(std::vector<double>{0}), vr(std::vector<double>{0}),
        det(std::vector<double>{0}), table(props), steps(std::vector<double>{0}), field(phi);
    DeviceArray<uint32_t> st(std::vector<uint32_t>{0}), parts(std::vector<uint32_t>{1});
    kernelIntegrationAleStep2SignedDistance_d(
        x.get(), v.get(), v0.get(), rho.get(), rho0.get(), e.get(), 1e-3, 1e-3, time, e0.get(),
        ref.get(), w.get(), w0.get(), pr.get(), c.get(), rates.get(), ext.get(), dr.get(), er.get(),
        vr.get(), det.get(), st.get(), parts.get(), table.get(), steps.get(), 3, 1, field.get(),
        refs.get(), p, nullptr, 0);
    (void)cudaDeviceSynchronize();
    return std::make_pair(rates.read()[0], x.read()[0]);
  };
  DeviceArray<double> refs(std::vector<double>{-1});
  const auto [kept, moved] = run(0.01, 0.0, refs);
  EXPECT_NEAR(refs.read()[0], 0.01, 1e-15);
  EXPECT_EQ(kept.z, 0.0);
  EXPECT_NEAR(moved.x, 0.01 - 0.05, 1e-15);  // through the mirror plane: no wall here
  const auto [pushed, unused] = run(0.005, 1e-3, refs);
  EXPECT_NEAR(refs.read()[0], 0.01, 1e-15);
  EXPECT_NEAR(pushed.z, 0.1 * 2 * 0.005 / 4e-6, 1e-9);
  EXPECT_EQ(pushed.x, 0.0);
}

// The wall ghosts of a signed-distance field phi = z (float): a particle
// 2 h or more from the wall, or outside the field, gets nothing; one close
// to it is pushed away from the wall by its ghosts, the more the closer,
// and receives no mass through them (no transport-relative velocity, equal
// pressures in front of the wall).
TEST_F(AleKernelsDouble, WallGhostsPushAwayFromTheWall) {
  const auto push = [](double z) {
    Cluster<float> k;
    k.params.sdf_cell_size_x = k.params.sdf_cell_size_y = k.params.sdf_cell_size_z = 1.0f;
    k.params.sdf_cell_count_x = k.params.sdf_cell_count_y = k.params.sdf_cell_count_z = 2;
    k.params.sdf_origin_x = k.params.sdf_origin_y = k.params.sdf_origin_z = -0.5f;
    k.add({0, 0, z}, {0, 0, 0}, 1e4);
    std::vector<float> phi(8);
    for (int c = 0; c < 8; ++c) phi[c] = (c >> 2) & 1 ? 0.5f : -0.5f;
    const uint32_t n = 1;
    std::vector<uint32_t> index{0}, start{0, n}, end{n, n};
    DeviceArray<float4> x(k.x), v(k.v), ref(k.ref), force{std::vector<float4>(n)};
    DeviceArray<float> rho(k.rho), p(k.p), c(k.c), e(k.e), omega(k.omega), props(k.props),
        dr{std::vector<float>(n)}, er{std::vector<float>(n)}, dis{std::vector<float>(n)},
        vr{std::vector<float>(n)}, field(phi), counts{std::vector<float>(n)};
    DeviceArray<float3> diag{std::vector<float3>(n)}, off{std::vector<float3>(n)};
    DeviceArray<uint32_t> st(k.status), parts(k.parts), ix(index), cs(start), ce(end);
    kernelSPHRenormalizedAle(st.get(), x.get(), v.get(), rho.get(), diag.get(), off.get(),
                             counts.get(), parts.get(), ix.get(), cs.get(), ce.get(), 3, n, 1,
                             k.params, nullptr, 0, 1);
    kernelSPHMomentumRenormalizedAleSignedDistance(
        st.get(), x.get(), v.get(), ref.get(), omega.get(), rho.get(), 1e-3f, 0.0f, p.get(),
        e.get(), c.get(), diag.get(), off.get(), force.get(), dr.get(), er.get(), dis.get(),
        vr.get(), parts.get(), props.get(), ix.get(), cs.get(), ce.get(), 3, n, 1, field.get(),
        nullptr, nullptr, 0, 1);
    (void)cudaDeviceSynchronize();
    EXPECT_EQ(dr.read()[0], 0.0f) << z;
    return force.read()[0].z;
  };
  EXPECT_EQ(push(0.3), 0.0f);  // d = 0.3 >= 2 h = 0.26
  EXPECT_EQ(push(0.7), 0.0f);  // outside the field
  const float near = push(0.05), closer = push(0.01);
  EXPECT_GT(near, 0.0f);
  EXPECT_GT(closer, near);
}

// One flat face z = 0 under a particle (float): its shifting, XSPH and
// normal sums gain exactly the terms of the face images of itself and of
// the neighbour on its side; the neighbour behind the face gives none, and
// a search range below 0 finds no face.
TEST_F(AleKernelsDouble, FaceImagesOnlyOfNeighboursOnTheParticlesSide) {
  Cluster<float> k;
  for (int32_t* t : {&k.params.boundary_type_min_x, &k.params.boundary_type_min_y,
                     &k.params.boundary_type_min_z, &k.params.boundary_type_max_x,
                     &k.params.boundary_type_max_y, &k.params.boundary_type_max_z}) {
    *t = 3;
  }
  k.add({0, 0, 0.05}, {1, 0, 0});
  k.add({0.05, 0, 0.1}, {0, 1, 0});
  k.add({0, 0.05, -0.05}, {0, 0, 1});
  const uint32_t n = k.n();
  std::vector<uint32_t> index{0, 1, 2}, start{0, n}, end{n, n}, faceStart{0}, faceEnd{1},
      faceIds{0};
  std::vector<int32_t> faces{1, 2, 3, 4, 0, 0};
  std::vector<float> nodes{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
  const auto sums = [&](int range) {
    DeviceArray<float4> x(k.x), v(k.v), S{std::vector<float4>(n)}, X{std::vector<float4>(n)},
        N{std::vector<float4>(n)};
    DeviceArray<float> rho(k.rho), counts{std::vector<float>(n)}, nd(nodes);
    DeviceArray<float3> diag{std::vector<float3>(n)}, off{std::vector<float3>(n)};
    DeviceArray<uint32_t> st(k.status), parts(k.parts), ix(index), cs(start), ce(end),
        fs(faceStart), fe(faceEnd), fi(faceIds);
    DeviceArray<int32_t> fc(faces);
    kernelSPHRenormalizedAle(st.get(), x.get(), v.get(), rho.get(), diag.get(), off.get(),
                             counts.get(), parts.get(), ix.get(), cs.get(), ce.get(), 3, n, 1,
                             k.params, nullptr, 0, 1);
    kernelSPHNaXsphAleFEBoundaryCondition(st.get(), x.get(), v.get(), S.get(), X.get(), N.get(),
                                          rho.get(), diag.get(), off.get(), nullptr, ix.get(),
                                          cs.get(), ce.get(), 3, n, 1, fs.get(), fe.get(), fi.get(),
                                          fc.get(), nd.get(), range, nullptr, 0, 1, n);
    (void)cudaDeviceSynchronize();
    return std::array<float4, 3>{S.read()[0], X.read()[0], N.read()[0]};
  };
  // The expected terms of the images of particles 0 and 1 across z = 0.
  const auto particle = [&](uint32_t j, bool mirrored) {
    vesk::Particle101<double> q{};
    q.x = double4{k.x[j].x, k.x[j].y, mirrored ? -k.x[j].z : k.x[j].z, k.x[j].w};
    q.v = double4{k.v[j].x, k.v[j].y, mirrored ? -k.v[j].z : k.v[j].z, k.v[j].w};
    q.rho = k.rho[j];
    return q;
  };
  double expected[9] = {};
  const auto me = particle(0, false);
  for (uint32_t j : {0u, 1u}) {
    const auto image = particle(j, true);
    const double s[3] = {me.x.x - image.x.x, me.x.y - image.x.y, me.x.z - image.x.z};
    const double r = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    ASSERT_LT(r, 0.26);
    vesk::shift_terms<double, 3>(me, image, s, r, 1.3, expected);
  }
  const auto with = sums(0);
  const auto without = sums(-1);
  for (int t = 0; t < 3; ++t) {
    const double got[3] = {with[t].x, with[t].y, with[t].z};
    const double none[3] = {without[t].x, without[t].y, without[t].z};
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(none[a], 0.0) << t << a;
      EXPECT_NEAR(got[a], expected[3 * t + a], 1e-4 * (std::abs(expected[3 * t + a]) + 1e-3))
          << t << a;
    }
  }
}

// A particle at rest without pressure 0.005 above a face z = 0 (float):
// its own face image exchanges nothing, and the wall penalty of the plane
// nearer than 0.1 h is 0.1 m (0.1 h - d) / dt^2 along +z.
TEST_F(AleKernelsDouble, FacePenaltyPushesOffTheFace) {
  Cluster<float> k;
  for (int32_t* t : {&k.params.boundary_type_min_x, &k.params.boundary_type_min_y,
                     &k.params.boundary_type_min_z, &k.params.boundary_type_max_x,
                     &k.params.boundary_type_max_y, &k.params.boundary_type_max_z}) {
    *t = 3;
  }
  k.params.boundary_offset_factor = 0.1f;
  k.add({0, 0, 0.005}, {0, 0, 0});
  const uint32_t n = 1;
  std::vector<uint32_t> index{0}, start{0, n}, end{n, n}, faceStart{0}, faceEnd{1}, faceIds{0};
  std::vector<int32_t> faces{1, 2, 3, 4, 0, 0};
  std::vector<float> nodes{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
  DeviceArray<float4> x(k.x), v(k.v), ref(k.ref), force{std::vector<float4>(n)};
  DeviceArray<float> rho(k.rho), p(k.p), c(k.c), e(k.e), omega(k.omega), props(k.props),
      dr{std::vector<float>(n)}, er{std::vector<float>(n)}, dis{std::vector<float>(n)},
      vr{std::vector<float>(n)}, counts{std::vector<float>(n)}, nd(nodes);
  DeviceArray<float3> diag{std::vector<float3>(n)}, off{std::vector<float3>(n)};
  DeviceArray<uint32_t> st(k.status), parts(k.parts), ix(index), cs(start), ce(end), fs(faceStart),
      fe(faceEnd), fi(faceIds);
  DeviceArray<int32_t> fc(faces);
  kernelSPHRenormalizedAle(st.get(), x.get(), v.get(), rho.get(), diag.get(), off.get(),
                           counts.get(), parts.get(), ix.get(), cs.get(), ce.get(), 3, n, 1,
                           k.params, nullptr, 0, 1);
  kernelSPHMomentumRenormalizedAleFEBoundaryCondition(
      st.get(), x.get(), v.get(), ref.get(), omega.get(), rho.get(), 1e-3f, p.get(), e.get(),
      c.get(), diag.get(), off.get(), force.get(), dr.get(), er.get(), dis.get(), vr.get(),
      parts.get(), props.get(), ix.get(), cs.get(), ce.get(), 3, n, 1, fs.get(), fe.get(), fi.get(),
      fc.get(), nd.get(), 0, nullptr, 0, 1, n);
  (void)cudaDeviceSynchronize();
  const float4 f = force.read()[0];
  EXPECT_NEAR(f.z, 0.1 * 1.0 * (0.013 - 0.005) / 1e-6, 1e-2);
  EXPECT_EQ(f.x, 0.0f);
  EXPECT_EQ(dr.read()[0], 0.0f);
}

}  // namespace
