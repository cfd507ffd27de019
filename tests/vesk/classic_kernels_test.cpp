// The Classic SPH (formulation 1) and Renormalized Classic SPH (formulation
// 4) kernels against known answers: eigenvalues of symmetric matrices of
// known spectrum and the fall-backs to the identity, inverses, the
// renormalised gradient of a linear field exact to round-off, the lattice
// matrix and its free-surface indicator, the pair rules of the momentum
// sums, and a closed cluster whose force and power sums vanish.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/launch_fixture.h"
#include "vesk.h"
#include "vesk_test_support.h"

namespace {

using vesk_test::Vec4;

template <class Real>
using Vec3 = std::conditional_t<std::is_same_v<Real, float>, float3, double3>;

template <class Real>
struct Launchers;
template <>
struct Launchers<float> {
  static constexpr auto eigen = kernelSPHEigenSymmetricMatrix;
  static constexpr auto inverse = kernelSPHInverseSymmetricMatrix;
  static constexpr auto momentum = kernelSPHMomentum;
  static constexpr auto momentum_images = kernelSPHMomentumBoundaryCondition;
  static constexpr auto renormalized = kernelSPHRenormalized;
  static constexpr auto gradient = kernelSPHDensityGradRenormalized;
  static constexpr auto momentum4 = kernelSPHMomentumRenormalized;
};
template <>
struct Launchers<double> {
  static constexpr auto eigen = kernelSPHEigenSymmetricMatrix_d;
  static constexpr auto inverse = kernelSPHInverseSymmetricMatrix_d;
  static constexpr auto momentum = kernelSPHMomentum_d;
  static constexpr auto momentum_images = kernelSPHMomentumBoundaryCondition_d;
  static constexpr auto renormalized = kernelSPHRenormalized_d;
  static constexpr auto gradient = kernelSPHDensityGradRenormalized_d;
  static constexpr auto momentum4 = kernelSPHMomentumRenormalized_d;
};

// One symmetric matrix: diagonal xx, yy, zz; off-diagonal xy, yz, xz.
struct Matrix {
  std::array<double, 3> diag, off;
};

template <class Real>
struct MatrixResult {
  Matrix m;
  double count;
};

// The eigenvalue step (then the inverse when `invert`) over the matrices.
template <class Real>
std::vector<MatrixResult<Real>> post_process(const std::vector<Matrix>& in,
                                             const std::vector<double>& counts, int dimension,
                                             bool invert) {
  const size_t n = in.size();
  std::vector<Vec3<Real>> diag(n), off(n);
  std::vector<Real> count(n);
  std::vector<uint32_t> index(n);
  for (size_t i = 0; i < n; ++i) {
    diag[i] = Vec3<Real>{Real(in[i].diag[0]), Real(in[i].diag[1]), Real(in[i].diag[2])};
    off[i] = Vec3<Real>{Real(in[i].off[0]), Real(in[i].off[1]), Real(in[i].off[2])};
    count[i] = Real(counts[i]);
    index[i] = static_cast<uint32_t>(n - 1 - i);  // entries through the index
  }
  DeviceArray<Vec3<Real>> d(diag), o(off);
  DeviceArray<Real> c(count);
  DeviceArray<uint32_t> ix(index);
  Launchers<Real>::eigen(d.get(), o.get(), c.get(), ix.get(), static_cast<uint32_t>(dimension),
                         static_cast<int>(n), nullptr, 3u);
  if (invert)
    Launchers<Real>::inverse(d.get(), o.get(), ix.get(), dimension, static_cast<int>(n), nullptr,
                             3);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  const auto rd = d.read(), ro = o.read();
  const auto rc = c.read();
  std::vector<MatrixResult<Real>> out(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = {{{rd[i].x, rd[i].y, rd[i].z}, {ro[i].x, ro[i].y, ro[i].z}}, double(rc[i])};
  return out;
}

bool is_identity(const Matrix& m) {
  return m.diag == std::array<double, 3>{1, 1, 1} && m.off == std::array<double, 3>{0, 0, 0};
}

template <class Real>
class ClassicKernels : public GpuLaunchFixture {};
class ClassicKernelsDouble : public GpuLaunchFixture {};
using Precisions = testing::Types<float, double>;
TYPED_TEST_SUITE(ClassicKernels, Precisions);

// The eigenvalue step's table: too few neighbours, equal eigenvalues, the
// threshold 0.01, the plane's Lzz = 1, a line's zero eigenvalue.
TYPED_TEST(ClassicKernels, EigenvalueStepTable) {
  using Real = TypeParam;
  struct Case {
    Matrix m;
    double count;
    int dimension;
    bool identity;
    double lambda;
  };
  const std::vector<Case> cases{
      {{{2, 2, 1}, {0, 0, 0}}, 3, 2, true, 0},             // 3 in 2-D: too few
      {{{2, 3, 1}, {0.5, 0, 0}}, 4, 2, false, 1},          // 4 examined; Lzz = 1 is the least
      {{{2, 2, 2}, {0, 0, 0}}, 5, 3, true, 0},             // 5 in 3-D: too few
      {{{2, 2, 2}, {0, 0, 0}}, 6, 3, false, 2},            // equal eigenvalues: trace / 3
      {{{0.0099, 1, 1}, {0, 0, 0}}, 20, 3, true, 0},       // below 0.01
      {{{0.0101, 1, 1}, {0, 0, 0}}, 20, 3, false, 0.0101}, // kept
      {{{1, 0, 0}, {0, 0, 0}}, 20, 1, true, 0},            // a line: zero eigenvalues
      {{{1, 1, 1}, {0, 0, 0}}, 5.9, 3, true, 0},           // the count is truncated
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    const auto r = post_process<Real>({c.m}, {c.count}, c.dimension, false)[0];
    EXPECT_EQ(is_identity(r.m), c.identity) << k;
    const double tol = std::is_same_v<Real, float> ? 1e-5 : 1e-12;
    EXPECT_NEAR(r.count, c.lambda, tol) << k;
  }
}

// The inverse step: the identity to itself, det 150 and a diagonal entry
// 0.02 refused, and A A^-1 = I for accepted 2-D and 3-D matrices; in 1-D
// nothing is launched.
TYPED_TEST(ClassicKernels, InverseStepTable) {
  using Real = TypeParam;
  const double tol = std::is_same_v<Real, float> ? 1e-5 : 1e-13;
  const auto inverted = [](const Matrix& m, int dimension) {
    auto r = post_process<Real>({m}, {20}, dimension, true)[0];
    return r.m;
  };
  EXPECT_TRUE(is_identity(inverted({{1, 1, 1}, {0, 0, 0}}, 3)));
  EXPECT_TRUE(is_identity(inverted({{5, 5, 6}, {0, 0, 0}}, 3)));      // det 150
  EXPECT_TRUE(is_identity(inverted({{0.02, 2, 2}, {0, 0, 0}}, 3)));  // diagonal 0.02
  const Matrix a{{2, 3, 4}, {0.5, 0.2, 0.1}};
  const Matrix b = inverted(a, 3);
  // Full matrices (row-major) and their product.
  const auto full = [](const Matrix& m) {
    return std::array<double, 9>{m.diag[0], m.off[0], m.off[2], m.off[0], m.diag[1],
                                 m.off[1],  m.off[2], m.off[1], m.diag[2]};
  };
  const auto fa = full(a), fb = full(b);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += fa[3 * i + k] * fb[3 * k + j];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, tol) << i << j;
    }
  const Matrix p = inverted({{2, 3, 1}, {0.5, 0, 0}}, 2);
  const double det = 2 * 3 - 0.25;
  EXPECT_NEAR(p.diag[0], 3 / det, tol);
  EXPECT_NEAR(p.diag[1], 2 / det, tol);
  EXPECT_EQ(p.diag[2], 1.0);
  EXPECT_NEAR(p.off[0], -0.5 / det, tol);
  // 1-D: the eigenvalue step leaves a line's matrix as the identity, the
  // inverse step launches nothing (an accepted matrix would be inverted).
  const Matrix kept{{2, 2, 2}, {0, 0, 0}};
  const auto line = post_process<Real>({kept}, {20}, 1, true)[0];
  EXPECT_EQ(line.m.diag, kept.diag);
}

// The smallest eigenvalue of 10^4 random symmetric matrices of known
// spectrum Q diag(l) Q^T.
TYPED_TEST(ClassicKernels, SmallestEigenvalueOfRandomMatrices) {
  using Real = TypeParam;
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<Matrix> ms;
  std::vector<double> lows;
  for (int k = 0; k < 10000; ++k) {
    const double l[3] = {0.05 + 2.95 * u(gen), 0.05 + 2.95 * u(gen), 0.05 + 2.95 * u(gen)};
    // A random rotation from a unit quaternion.
    double q[4] = {u(gen) - 0.5, u(gen) - 0.5, u(gen) - 0.5, u(gen) - 0.5};
    const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& c : q) c /= norm;
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    double a[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        a[i][j] = 0;
        for (int m = 0; m < 3; ++m) a[i][j] += r[i][m] * l[m] * r[j][m];
      }
    ms.push_back({{a[0][0], a[1][1], a[2][2]}, {a[0][1], a[1][2], a[0][2]}});
    lows.push_back(std::min({l[0], l[1], l[2]}));
  }
  const auto out = post_process<Real>(ms, std::vector<double>(ms.size(), 30), 3, false);
  for (size_t k = 0; k < ms.size(); ++k) {
    if constexpr (std::is_same_v<Real, float>) {
      ASSERT_NEAR(out[k].count, lows[k], 1e-3 * std::max(lows[k], 0.1)) << k;
    } else {
      ASSERT_NEAR(out[k].count, lows[k], 1e-5) << k;
    }
  }
}

// Particles in one grid cell that holds them all (sorted order = particle
// order), with the arrays the momentum and renormalisation kernels read.
template <class Real>
struct Cluster {
  std::vector<Vec4<Real>> x, v;
  std::vector<Real> rho, p, c;
  std::vector<uint32_t> status, parts;
  std::vector<Real> props;
  SPHParamsBlock<Real> params{};

  explicit Cluster(int part_count = 1) : props(61 * part_count, Real(0)) {
    const double origin[3] = {-50, -50, -50}, size[3] = {100, 100, 100};
    const uint32_t counts[3] = {1, 1, 1};
    params = vesk_test::grid<Real>(origin, size, counts, 1);
    for (int k = 0; k < part_count; ++k) {
      props[61 * k + 5] = Real(1.0);  // alpha
      props[61 * k + 6] = Real(2.0);  // beta
    }
  }
  void add(std::array<double, 3> at, std::array<double, 3> vel, double h, double m, double rho_,
           double p_ = 0, uint32_t part = 1, uint32_t state = 0) {
    x.push_back(Vec4<Real>{Real(at[0]), Real(at[1]), Real(at[2]), Real(h)});
    v.push_back(Vec4<Real>{Real(vel[0]), Real(vel[1]), Real(vel[2]), Real(m)});
    rho.push_back(Real(rho_));
    p.push_back(Real(p_));
    c.push_back(Real(10));
    status.push_back(state);
    parts.push_back(part);
  }
  uint32_t n() const { return static_cast<uint32_t>(x.size()); }
};

template <class Real>
struct Rates {
  std::vector<Vec4<Real>> force, xsph;
  std::vector<Real> density, energy, dissipated;
};

// Formulation 1's momentum sums (with `images`, also over the cluster as its
// own boundary set).
template <class Real>
Rates<Real> momentum1(const Cluster<Real>& s, Real dt, bool images = false) {
  const uint32_t n = s.n();
  std::vector<uint32_t> index(n), start{0, n}, end{n, n};
  for (uint32_t i = 0; i < n; ++i) index[i] = i;
  DeviceArray<Vec4<Real>> x(s.x), v(s.v), force(std::vector<Vec4<Real>>(n, Vec4<Real>{7, 7, 7, 7})),
      xsph(std::vector<Vec4<Real>>(n, Vec4<Real>{7, 7, 7, 7}));
  DeviceArray<Real> rho(s.rho), p(s.p), c(s.c), props(s.props), dr(std::vector<Real>(n, 7)),
      er(std::vector<Real>(n, 7)), dis(std::vector<Real>(n, 7));
  DeviceArray<uint32_t> st(s.status), parts(s.parts), ix(index), cs(start), ce(end);
  Launchers<Real>::momentum(st.get(), x.get(), v.get(), rho.get(), p.get(), nullptr, dt, c.get(),
                            parts.get(), force.get(), dr.get(), er.get(), dis.get(), xsph.get(),
                            ix.get(), cs.get(), ce.get(), props.get(), 3, n, 1, s.params, nullptr,
                            0, 1);
  if (images)
    Launchers<Real>::momentum_images(st.get(), x.get(), v.get(), rho.get(), p.get(), nullptr, dt,
                                     c.get(), parts.get(), force.get(), dr.get(), er.get(),
                                     dis.get(), xsph.get(), ix.get(), cs.get(), ce.get(),
                                     props.get(), 3, n, 1, nullptr, 0, 1, 0);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  return {force.read(), xsph.read(), dr.read(), er.read(), dis.read()};
}

// Formulation 4's stages: the matrix and its count, the eigenvalue and
// inverse steps, the density gradient and the momentum sums.
template <class Real>
struct Renormalized {
  std::vector<Vec3<Real>> diag, off, inverse_diag, inverse_off, gradient;
  std::vector<Real> count, lambda;
  Rates<Real> rates;
};
template <class Real>
Renormalized<Real> renormalized4(const Cluster<Real>& s, Real dt) {
  const uint32_t n = s.n();
  std::vector<uint32_t> index(n), start{0, n}, end{n, n};
  for (uint32_t i = 0; i < n; ++i) index[i] = i;
  const Vec3<Real> zero3{0, 0, 0};
  DeviceArray<Vec4<Real>> x(s.x), v(s.v), force(n), xsph(n);
  DeviceArray<Real> rho(s.rho), p(s.p), c(s.c), props(s.props), dr(n), er(n), dis(n),
      count(std::vector<Real>(n, 0));
  DeviceArray<Vec3<Real>> diag(std::vector<Vec3<Real>>(n, zero3)),
      off(std::vector<Vec3<Real>>(n, zero3)), grad(std::vector<Vec3<Real>>(n, zero3));
  DeviceArray<uint32_t> st(s.status), parts(s.parts), ix(index), cs(start), ce(end);
  Renormalized<Real> r;
  Launchers<Real>::renormalized(st.get(), x.get(), v.get(), rho.get(), diag.get(), off.get(),
                                count.get(), parts.get(), ix.get(), cs.get(), ce.get(), 3, n, 1,
                                s.params, nullptr, 0, 1);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  r.diag = diag.read(), r.off = off.read(), r.count = count.read();
  Launchers<Real>::eigen(diag.get(), off.get(), count.get(), ix.get(), 3u, static_cast<int>(n),
                         nullptr, 0u);
  Launchers<Real>::inverse(diag.get(), off.get(), ix.get(), 3, static_cast<int>(n), nullptr, 0);
  Launchers<Real>::gradient(st.get(), x.get(), v.get(), rho.get(), diag.get(), off.get(),
                            grad.get(), ix.get(), cs.get(), ce.get(), 3, n, 1, nullptr, 0, 1);
  Launchers<Real>::momentum4(st.get(), x.get(), v.get(), rho.get(), p.get(), nullptr, c.get(),
                             diag.get(), off.get(), grad.get(), force.get(), dr.get(), er.get(),
                             dis.get(), xsph.get(), parts.get(), props.get(), ix.get(), cs.get(),
                             ce.get(), dt, 3, n, 1, nullptr, 0, 1);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  r.inverse_diag = diag.read(), r.inverse_off = off.read(), r.lambda = count.read();
  r.gradient = grad.read();
  r.rates = {force.read(), xsph.read(), dr.read(), er.read(), dis.read()};
  return r;
}

// A jittered lattice of nx^3 particles of spacing dx, h = 1.3 dx, density
// rho(x) from `field`.
template <class Real, class Field>
Cluster<Real> lattice(int nx, double dx, double jitter, Field&& field, uint32_t seed = 3) {
  Cluster<Real> s;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-jitter, jitter);
  for (int k = 0; k < nx; ++k)
    for (int j = 0; j < nx; ++j)
      for (int i = 0; i < nx; ++i) {
        const std::array<double, 3> at{(i + 0.5) * dx + u(gen) * dx, (j + 0.5) * dx + u(gen) * dx,
                                       (k + 0.5) * dx + u(gen) * dx};
        s.add(at, {0, 0, 0}, 1.3 * dx, 1000 * dx * dx * dx, field(at), 1e3);
      }
  return s;
}

// L^-1 applied to the plain density gradient of a linear field gives its
// gradient to round-off, at every particle whose matrix was accepted.
TEST_F(ClassicKernelsDouble, RenormalisedGradientOfLinearFieldIsExact) {
  const std::array<double, 3> a{3.0, -2.0, 5.0};
  const auto field = [&](const std::array<double, 3>& x) {
    return 1000 + a[0] * x[0] + a[1] * x[1] + a[2] * x[2];
  };
  const Cluster<double> s = lattice<double>(7, 0.1, 0.2, field);
  const auto r = renormalized4<double>(s, 1e-4);
  int accepted = 0;
  for (uint32_t i = 0; i < s.n(); ++i) {
    if (r.lambda[i] == 0) continue;
    ++accepted;
    const auto& d = r.inverse_diag[i];
    const auto& o = r.inverse_off[i];
    const auto& g = r.gradient[i];
    const double out[3] = {d.x * g.x + o.x * g.y + o.z * g.z, o.x * g.x + d.y * g.y + o.y * g.z,
                           o.z * g.x + o.y * g.y + d.z * g.z};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], a[k], 1e-10 * 5) << i << " " << k;
  }
  EXPECT_GT(accepted, 300);  // the surface layers included
}

// A regular lattice at h = 1.3 dx: inside L = I within 2e-2 and lambda above
// 0.75; on the top layer lambda is below 0.75 (the free-surface indicator).
TYPED_TEST(ClassicKernels, LatticeMatrixAndFreeSurfaceIndicator) {
  using Real = TypeParam;
  const int nx = 9;
  const Cluster<Real> s = lattice<Real>(nx, 0.1, 0.0, [](const auto&) { return 1000.0; });
  const auto r = renormalized4<Real>(s, Real(1e-4));
  for (int k = 0; k < nx; ++k)
    for (int j = 3; j < nx - 3; ++j)
      for (int i = 3; i < nx - 3; ++i) {
        const int p = (k * nx + j) * nx + i;
        if (k >= 3 && k < nx - 3) {
          EXPECT_NEAR(r.diag[p].x, 1.0, 2e-2) << p;
          EXPECT_NEAR(r.diag[p].y, 1.0, 2e-2) << p;
          EXPECT_NEAR(r.diag[p].z, 1.0, 2e-2) << p;
          EXPECT_NEAR(r.off[p].x, 0.0, 2e-2) << p;
          EXPECT_NEAR(r.off[p].y, 0.0, 2e-2) << p;
          EXPECT_NEAR(r.off[p].z, 0.0, 2e-2) << p;
          EXPECT_GT(r.lambda[p], 0.75) << p;
        }
        if (k == nx - 1) EXPECT_LT(r.lambda[p], 0.75) << p;
      }
  // No laminar term, no XSPH, no dissipated energy in formulation 4.
  for (uint32_t i = 0; i < s.n(); ++i) {
    EXPECT_EQ(r.rates.dissipated[i], Real(0));
    EXPECT_EQ(r.rates.xsph[i].x, Real(0));
  }
}

// Formulation 1's pair rules.
TYPED_TEST(ClassicKernels, MomentumPairTable) {
  using Real = TypeParam;
  const double h = 0.5, m = 1, rho = 1000;
  const auto pair = [&](double gap, double speed) {
    Cluster<Real> s;
    s.add({0, 0, 0}, {speed, 0, 0}, h, m, rho, 100);
    s.add({gap, 0, 0}, {-speed, 0, 0}, h, m, rho, 100);
    return momentum1<Real>(s, Real(1e-3));
  };
  const auto approaching = pair(0.6, 1.0);
  EXPECT_GT(approaching.dissipated[0], Real(0));
  EXPECT_GT(approaching.density[0], Real(0));  // compression
  const auto receding = pair(0.6, -1.0);
  EXPECT_EQ(receding.dissipated[0], Real(0));
  // At exactly 2 h no contribution; every output written (the 7s cleared).
  const auto apart = pair(1.0, 1.0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(apart.force[i].x, Real(0));
    EXPECT_EQ(apart.force[i].w, Real(0));
    EXPECT_EQ(apart.density[i], Real(0));
    EXPECT_EQ(apart.energy[i], Real(0));
    EXPECT_EQ(apart.dissipated[i], Real(0));
    EXPECT_EQ(apart.xsph[i].x, Real(0));
  }
  // 600 neighbours at one place sum to 600 times one of them.
  Cluster<Real> one, many;
  one.add({0, 0, 0}, {1, 0, 0}, h, m, rho, 100);
  many.add({0, 0, 0}, {1, 0, 0}, h, m, rho, 100);
  one.add({0.3, 0.1, 0}, {0, 0, 0}, h, m, rho, 50);
  for (int k = 0; k < 600; ++k) many.add({0.3, 0.1, 0}, {0, 0, 0}, h, m, rho, 50);
  const auto a = momentum1<Real>(one, Real(1e-3)), b = momentum1<Real>(many, Real(1e-3));
  const double tol = std::is_same_v<Real, float> ? 1e-4 : 1e-12;
  EXPECT_NEAR(b.force[0].x, 600 * a.force[0].x, tol * std::abs(600 * a.force[0].x));
  EXPECT_NEAR(b.density[0], 600 * a.density[0], tol * std::abs(600 * a.density[0]));
  // A particle alone in the cell's reach of the wall-less box: zeros, and
  // with a mirror wall its own image pushes it off the wall.
  Cluster<Real> lone;
  lone.add({0.2, 0, 0}, {-1, 0, 0}, h, m, rho, 100);
  lone.params.boundary_min_x = Real(0);
  lone.params.boundary_type_min_x = 1;
  const auto alone = momentum1<Real>(lone, Real(1e-3));
  EXPECT_EQ(alone.force[0].x, Real(0));
  const auto walled = momentum1<Real>(lone, Real(1e-3), true);
  EXPECT_GT(walled.force[0].x, Real(0));
  EXPECT_GT(walled.dissipated[0], Real(0));  // it approaches its image
}

// A closed cluster in random motion and pressure: the forces sum to zero
// and the power of the forces balances the internal-energy rate, both to
// round-off; formulation 4's forces sum to zero as well.
TEST_F(ClassicKernelsDouble, ClosedClusterConservesMomentumAndEnergy) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Cluster<double> s = lattice<double>(6, 0.1, 0.25, [&](const auto&) { return 1000 + 20 * u(gen); });
  for (uint32_t i = 0; i < s.n(); ++i) {
    s.v[i].x = u(gen), s.v[i].y = u(gen), s.v[i].z = u(gen);
    s.p[i] = 1e4 * (1 + u(gen));
    s.c[i] = 10 + 2 * u(gen);
  }
  s.params.viscosity = 1e-3;
  const auto r = momentum1<double>(s, 1e-4);
  double sum[3] = {0, 0, 0}, scale = 0, power = 0, heat = 0, power_scale = 0;
  for (uint32_t i = 0; i < s.n(); ++i) {
    const double f[3] = {r.force[i].x, r.force[i].y, r.force[i].z};
    const double v[3] = {s.v[i].x, s.v[i].y, s.v[i].z};
    for (int k = 0; k < 3; ++k) {
      sum[k] += f[k];
      scale += std::abs(f[k]);
      power += v[k] * f[k];
      power_scale += std::abs(v[k] * f[k]);
    }
    heat += s.v[i].w * r.energy[i];
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(sum[k], 0.0, 1e-12 * scale) << k;
  EXPECT_NEAR(heat + power, 0.0, 1e-12 * power_scale);
  const auto r4 = renormalized4<double>(s, 1e-4);
  double sum4[3] = {0, 0, 0}, scale4 = 0;
  for (uint32_t i = 0; i < s.n(); ++i) {
    sum4[0] += r4.rates.force[i].x, sum4[1] += r4.rates.force[i].y, sum4[2] += r4.rates.force[i].z;
    scale4 += std::abs(r4.rates.force[i].x) + std::abs(r4.rates.force[i].y) +
              std::abs(r4.rates.force[i].z);
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(sum4[k], 0.0, 1e-12 * scale4) << k;
}

// Formulation 4's pair rules: other parts enter the gradient and momentum
// but not the matrix; receding pairs are damped too; a uniform density has
// no diffusion; a waiting neighbour counts, an eroded one does not.
TYPED_TEST(ClassicKernels, RenormalizedPairTable) {
  using Real = TypeParam;
  const double h = 0.5, m = 1;
  Cluster<Real> mixed(2);
  mixed.add({0, 0, 0}, {0, 0, 0}, h, m, 1000, 100, 1);
  for (int k = 0; k < 8; ++k)
    mixed.add({0.3 * std::cos(k), 0.3 * std::sin(k), 0.1 * k - 0.35}, {0, 0, 0}, h, m,
              1000 + 10 * k, 100, 2);
  const auto r = renormalized4<Real>(mixed, Real(1e-3));
  EXPECT_EQ(r.count[0], Real(0));
  EXPECT_EQ(r.diag[0].x, Real(0));
  EXPECT_EQ(r.lambda[0], Real(0));  // too few: the identity
  EXPECT_EQ(r.inverse_diag[0].x, Real(1));
  EXPECT_NE(r.gradient[0].x, Real(0));
  EXPECT_NE(r.rates.force[0].x, Real(0));
  // Receding without pressure: formulation 4 damps, formulation 1 not.
  Cluster<Real> pair;
  pair.add({0, 0, 0}, {-1, 0, 0}, h, m, 1000, 0);
  pair.add({0.6, 0, 0}, {1, 0, 0}, h, m, 1000, 0);
  EXPECT_NE(renormalized4<Real>(pair, Real(1e-3)).rates.force[0].x, Real(0));
  EXPECT_EQ(momentum1<Real>(pair, Real(1e-3)).force[0].x, Real(0));
  // Uniform density: psi = 0, the continuity sum of formulation 1.
  const auto r4 = renormalized4<Real>(pair, Real(1e-3));
  const auto r1 = momentum1<Real>(pair, Real(1e-3));
  EXPECT_EQ(r4.gradient[0].x, Real(0));
  EXPECT_NEAR(r4.rates.density[0], r1.density[0], 1e-6 * std::abs(r1.density[0]));
  // Statuses: a waiting (2) neighbour contributes, an eroded (1) one not;
  // a waiting centre gets no output.
  Cluster<Real> states;
  states.add({0, 0, 0}, {1, 0, 0}, h, m, 1000, 100);
  states.add({0.3, 0, 0}, {0, 0, 0}, h, m, 1000, 100, 1, 2);
  states.add({-0.3, 0, 0}, {0, 0, 0}, h, m, 1000, 100, 1, 1);
  const auto rs = renormalized4<Real>(states, Real(1e-3));
  EXPECT_LT(rs.rates.force[0].x, Real(0));  // pushed away from the waiting one only
  Cluster<Real> alone;
  alone.add({0, 0, 0}, {1, 0, 0}, h, m, 1000, 100);
  alone.add({-0.3, 0, 0}, {0, 0, 0}, h, m, 1000, 100, 1, 1);
  EXPECT_EQ(renormalized4<Real>(alone, Real(1e-3)).rates.force[0].x, Real(0));
}

}  // namespace
