// SPH step of the particle domain on hand-built arrays: the kernel (unit
// integral, central value, branch and support), the bucket grid (empty,
// capped, descending cells), density with the step back and the reference
// density, the least-squares gradient on linear fields and its fallbacks,
// the stress rotation of a prestressed block, the fluid law, the pair
// viscosity of separating pairs, the energies, shifting, and the pair stages
// against the plain loop over particles, bit for bit at 1 and 4 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "materials/models/particle_mat_fluid.h"
#include "particles/sph/particle_sph.h"
#include "particles/sph/particle_sph_laws.h"

namespace {

using namespace pdomain;

constexpr double kPi = std::numbers::pi;

// ---- Kernel -------------------------------------------------------------------------
TEST(SphKernel, IntegratesToOneOverItsSupport) {
  for (double h : {0.01, 1.0, 7.5}) {
    // Simpson's rule on each branch (the integrand is a polynomial of degree
    // 5 in r, so 2000 panels leave only rounding).
    auto simpson = [&](double a, double b) {
      const int n = 2000;
      const double dr = (b - a) / n;
      double s = 0;
      for (int k = 0; k <= n; ++k) {
        const double r = a + k * dr;
        const double f = 4.0 * kPi * r * r * sph_kernel_w(r, h);
        s += f * (k == 0 || k == n ? 1 : (k % 2 ? 4 : 2));
      }
      return s * dr / 3.0;
    };
    // The outer branch ends at the cut, where W is 0: integrate to just below.
    const double total = simpson(0.0, 0.5 * h) + simpson(0.5 * h, h * (1 - 1e-15));
    EXPECT_NEAR(total, 1.0, 1e-6) << "h " << h;
  }
}

TEST(SphKernel, CentreBranchAndCut) {
  const double h = 0.2;
  EXPECT_DOUBLE_EQ(sph_kernel_w(0.0, h), 8.0 / (kPi * h * h * h));
  // At h/2 exactly the outer branch is used: 16/(pi h^3) (1/2)^3.
  const double r = 0.5 * h;
  EXPECT_EQ(sph_kernel_w(r, h), kSphW2 / (h * h * h) * (0.5 * 0.5 * 0.5));
  EXPECT_DOUBLE_EQ(sph_kernel_dwdr(r, h), -kSphDW2 * 0.25 / (h * h * h * h));
  // Just inside h/2 the inner branch.
  const double ri = std::nextafter(r, 0.0), q = ri / h;
  EXPECT_EQ(sph_kernel_w(ri, h), kSphW1 / (h * h * h) * (1 - 6 * q * q + 6 * q * q * q));
  // Cut at h: zero at and beyond, positive just inside.
  EXPECT_EQ(sph_kernel_w(h, h), 0.0);
  EXPECT_EQ(sph_kernel_dwdr(h, h), 0.0);
  EXPECT_EQ(sph_kernel_w(1.5 * h, h), 0.0);
  EXPECT_GT(sph_kernel_w(0.999 * h, h), 0.0);
  // The slope is the derivative of the value (central differences).
  for (double x : {0.1, 0.3, 0.45, 0.55, 0.8, 0.95}) {
    const double e = 1e-7 * h;
    const double fd = (sph_kernel_w(x * h + e, h) - sph_kernel_w(x * h - e, h)) / (2 * e);
    EXPECT_NEAR(sph_kernel_dwdr(x * h, h), fd, 1e-6 * std::fabs(fd) + 1e-3) << x;
  }
  // The constants are 8/pi, 16/pi, 96/pi and 48/pi.
  EXPECT_DOUBLE_EQ(kSphW1, 8.0 / kPi);
  EXPECT_DOUBLE_EQ(kSphW2, 16.0 / kPi);
  EXPECT_DOUBLE_EQ(kSphDW1, 96.0 / kPi);
  EXPECT_DOUBLE_EQ(kSphDW2, 48.0 / kPi);
}

// ---- A hand-built SPH domain ------------------------------------------------------------
// n_pre non-SPH particles first (they take no part), then the SPH particles;
// one sub-domain per material row.
struct Domain {
  int32_t n_pre = 0, n_sph = 0;
  std::vector<int32_t> idata = std::vector<int32_t>(100, 0);
  std::vector<float> rdata = std::vector<float>(100, 0.0f);
  std::vector<int32_t> isph, leak, scratch;
  std::vector<float> coord, velo, mass, dens, dens0, depsv, pres, stress, astress, vgrad, hist,
      cmat, force, shift;
  std::vector<double> mat;
  SphNeighbours neighbours;
  double dt = 1e-4, t = 0, t_start = 0;

  Domain(int32_t pre, int32_t sph) : n_pre(pre), n_sph(sph) {
    const int32_t n = pre + sph;
    idata[0] = pre;
    idata[3] = sph;
    for (int c = 0; c < 3; ++c) {
      rdata[c] = -1e3f;
      rdata[3 + c] = 1e3f;
    }
    leak.assign(n, 0);
    coord.assign(4 * n, 0.0f);
    velo.assign(4 * n, 0.0f);
    mass.assign(n, 1.0f);
    pres.assign(n, 0.0f);
    force.assign(4 * n, 0.0f);
    dens.assign(sph, 0.0f);
    dens0.assign(sph, 0.0f);
    depsv.assign(sph, 0.0f);
    stress.assign(6 * sph, 0.0f);
    astress.assign(6 * sph, 0.0f);
    vgrad.assign(9 * sph, 0.0f);
    hist.assign(17 * sph, 0.0f);
    cmat.assign(3 * sph, 0.0f);
    shift.assign(3 * sph, 0.0f);
    scratch.assign(5 * n + sph + 8, 0);
  }
  // Sub-domain of SPH-local particles first..last with material row values.
  void add_subdomain(int32_t first, int32_t last, int32_t type, double rho, double shear,
                     double bulk, int32_t shifting = 0) {
    const int32_t k = static_cast<int32_t>(isph.size() / 100) + 1;
    isph.resize(100 * k, 0);
    int32_t* r = &isph[100 * (k - 1)];
    r[0] = k;
    r[1] = type;
    r[2] = first;
    r[3] = last;
    r[4] = shifting;
    mat.resize(200 * k, 0.0);
    double* m = &mat[200 * (k - 1)];
    m[kSphMatDensity - 1] = rho;
    m[kSphMatShear - 1] = shear;
    m[kSphMatBulk - 1] = bulk;
    idata[sph_words::kSubdomains - 1] = k;
  }
  double* row(int32_t k) { return &mat[200 * (k - 1)]; }
  int32_t index(int32_t l) const { return n_pre + l; }
  void place(int32_t l, double x, double y, double z) {
    float* p = &coord[4 * (index(l) - 1)];
    p[0] = static_cast<float>(x);
    p[1] = static_cast<float>(y);
    p[2] = static_cast<float>(z);
  }
  void set_velocity(int32_t l, double x, double y, double z) {
    float* p = &velo[4 * (index(l) - 1)];
    p[0] = static_cast<float>(x);
    p[1] = static_cast<float>(y);
    p[2] = static_cast<float>(z);
  }
  void set_smoothing(double h, double c = 1.0) {
    for (int32_t l = 1; l <= n_sph; ++l) {
      cmat[l - 1] = static_cast<float>(c);
      cmat[n_sph + l - 1] = static_cast<float>(h);
    }
  }
  SphStepArrays arrays() {
    SphStepArrays a;
    a.idata = idata.data();
    a.rdata = rdata.data();
    a.isph = isph.empty() ? nullptr : isph.data();
    a.coord = coord.data();
    a.velo = velo.data();
    a.mass = mass.data();
    a.dens = dens.data();
    a.dens0 = dens0.data();
    a.depsv = depsv.data();
    a.pres = pres.data();
    a.stress = stress.data();
    a.astress = astress.data();
    a.vgrad = vgrad.data();
    a.hist = hist.data();
    a.cmat_sph = cmat.data();
    a.force = force.data();
    a.leak = leak.data();
    a.mat_parm = mat.empty() ? nullptr : mat.data();
    a.shift = shift.data();
    a.n_pre = n_pre;
    a.n_sph = n_sph;
    a.n_total = n_pre + n_sph;
    a.start = scratch.data();
    a.list = scratch.data() + 5 * a.n_total;
    a.dt = dt;
    a.t = t;
    a.t_start = t_start;
    return a;
  }
  SphStepArrays sort() {
    SphStepArrays a = arrays();
    int32_t ns = n_sph;
    particle_sph_bucket_sort_(a.idata, a.rdata, a.coord, a.leak, a.cmat_sph, a.start, a.list, ns);
    particle_sph_neighbours_(a, neighbours);
    return a;
  }
  int32_t cells(int c) const { return idata[sph_words::kCells - 1 + c]; }
};

// A cubic lattice of n^3 SPH particles of spacing s, corner at the origin.
Domain lattice(int32_t n, double s, double h, int32_t pre = 0) {
  Domain d(pre, n * n * n);
  int32_t l = 1;
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) d.place(l++, i * s, j * s, k * s);
  d.set_smoothing(h);
  return d;
}

// ---- Bucket grid --------------------------------------------------------------------
TEST(SphBucketSort, AllRemovedGivesTheInvertedBoxAndOneCell) {
  Domain d(2, 3);
  d.set_smoothing(0.1);
  for (int32_t l = 1; l <= 3; ++l) {
    d.place(l, l, 0, 0);
    d.leak[d.index(l) - 1] = 1;
  }
  d.sort();
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(d.cells(c), 1);
    EXPECT_EQ(d.rdata[sph_words::kGridLow - 1 + c], 1e20f);
    EXPECT_EQ(d.rdata[sph_words::kGridHigh - 1 + c], -1e20f);
  }
  EXPECT_EQ(d.scratch[0], 1);  // cell 1 starts and ends at 1: empty
  EXPECT_EQ(d.scratch[1], 1);
}

// A zero smoothing length makes the quotient of every spread axis infinite:
// one cell per axis, not a grid at the cap.
TEST(SphBucketSort, ZeroCellEdgeGivesOneCell) {
  Domain d(1000, 2);
  d.set_smoothing(0.0);
  d.place(1, 0, 0, 0);
  d.place(2, 5, 6, 7);
  d.sort();
  for (int c = 0; c < 3; ++c) EXPECT_EQ(d.cells(c), 1) << c;
  EXPECT_EQ(d.scratch[1], 3);  // both particles in the one cell
}

struct CapCase {
  std::string name;
  double box[3];  // particle spread along x, y, z
  int32_t n_total;
  int32_t expect[3];
};

TEST(SphBucketSort, CellCountStaysBelowFiveTimesTheParticles) {
  // Two SPH particles at opposite corners, h = 1, extra non-SPH particles
  // raise N.
  const CapCase cases[] = {
      // 100^3 > 10: s = (10/1e6)^(1/3), n = nint(2.154) + 1 = 3, 27 >= 9 -> 2.
      {"equal counts shrink together", {100, 100, 100}, 2, {2, 2, 2}},
      // 100 x 10 x 1: 23, 3, 1 after scaling, then the largest down to 3,
      // where the tie 3, 3 takes both to 2.
      {"ties reduce all of them", {100, 10, 1}, 2, {2, 2, 1}},
      // 4 x 3 x 2 = 24 below 5N - 1 = 49: unchanged.
      {"below the cap", {4, 3, 2}, 10, {4, 3, 2}},
      // Exactly at the cap bound: 7 x 7 x 1 = 49 >= 49 -> 6 x 6 x 1.
      {"at the bound", {7, 7, 1}, 10, {6, 6, 1}},
  };
  for (const CapCase& k : cases) {
    Domain d(k.n_total - 2, 2);
    d.set_smoothing(1.0);
    d.place(1, 0, 0, 0);
    d.place(2, k.box[0], k.box[1], k.box[2]);
    d.sort();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(d.cells(c), k.expect[c]) << k.name << " axis " << c;
    const int64_t nc = int64_t{d.cells(0)} * d.cells(1) * d.cells(2);
    EXPECT_LT(nc, 5 * k.n_total - 1) << k.name;
    // Both particles listed, the start table closed at 3.
    EXPECT_EQ(d.scratch[nc], 3) << k.name;
  }
}

TEST(SphBucketSort, CellsListTheirParticlesInDecreasingIndex) {
  Domain d(1, 5);
  d.set_smoothing(1.0);
  // Box 0..3 in x: cells of edge 1. Cell 1 holds 1, 3, 4; the last cell 2
  // and 5 (at the upper corner, clamped into it); cell 2 nothing.
  const double x[5] = {0.0, 2.5, 0.2, 0.3, 3.0};
  for (int32_t l = 1; l <= 5; ++l) d.place(l, x[l - 1], 0, 0);
  d.sort();
  ASSERT_EQ(d.cells(0), 3);
  const int32_t* start = d.scratch.data();
  const int32_t* list = start + 5 * 6;
  std::vector<int32_t> cell1(list + start[0] - 1, list + start[1] - 1);
  std::vector<int32_t> cell3(list + start[2] - 1, list + start[3] - 1);
  EXPECT_EQ(cell1, (std::vector<int32_t>{5, 4, 2}));  // domain indices of 4, 3, 1
  EXPECT_EQ(cell3, (std::vector<int32_t>{6, 3}));     // domain indices of 5, 2
  EXPECT_EQ(start[1], start[2]);                      // cell 2 empty
  EXPECT_FLOAT_EQ(d.rdata[sph_words::kCellSize - 1], 1.0f);
}

// ---- Density, gradient, forces ---------------------------------------------------------
TEST(SphStep, IsolatedParticleHasItsSelfDensityAndNoForce) {
  Domain d(3, 2);
  d.set_smoothing(0.5);
  d.add_subdomain(1, 2, 3, 1000.0, 1e6, 1e7);
  d.place(1, 0, 0, 0);
  d.place(2, 5, 0, 0);
  d.mass[d.index(1) - 1] = 2.0f;
  d.set_velocity(1, 1, 2, 3);
  d.set_velocity(2, -1, 0, 0);
  d.pres[d.index(1) - 1] = 1e5f;
  d.stress[0] = 1e6f;
  d.stress[1] = -1e6f;
  SphStepArrays a = d.sort();
  particle_sph_density_(a);
  particle_sph_velgrad_(a);
  SphEnergies e;
  particle_sph_force_(a, e);
  EXPECT_FLOAT_EQ(d.dens[0], static_cast<float>(2.0 * 8.0 / (kPi * 0.125)));
  EXPECT_EQ(d.depsv[0], 0.0f);
  EXPECT_EQ(d.dens0[0], d.dens[0]);  // first cycle: t equals the start time
  for (int c = 0; c < 9; ++c) EXPECT_EQ(d.vgrad[c], 0.0f);
  for (float f : d.force) EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(e.damping, 0.0);
  // p^2 V / (2K) with the particle's volume V = m / rho at its summed
  // density (here far below the material density 1000).
  EXPECT_NEAR(e.volumetric, 1e10 * (2.0 / d.dens[0]) / 2e7, 1e-12 * e.volumetric);
  EXPECT_GT(e.volumetric, 10 * 1e10 * (2.0 / 1000.0) / 2e7);
  // sigma_vm^2 V / (2G) of the metal particle: 1.5 (1e12 + 1e12).
  EXPECT_NEAR(e.deviatoric, 3e12 * (2.0 / d.dens[0]) / 2e6, 1e-12 * e.deviatoric);
}

TEST(SphStep, DensityOfAPairAndTheStepBack) {
  Domain d(0, 2);
  const double h = 1.0;
  d.set_smoothing(h);
  d.place(1, 0, 0, 0);
  d.place(2, 0.3, 0, 0);
  d.mass[1] = 3.0f;
  d.set_velocity(2, -1000.0, 0, 0);  // closing: one step back the pair was 0.4 apart
  d.dt = 1e-4;
  d.t = 0.5;
  d.t_start = 0.0;
  SphStepArrays a = d.sort();
  particle_sph_density_(a);
  const double w0 = static_cast<float>(8.0 / kPi), w = static_cast<float>(sph_kernel_w(0.3, h)),
               wb = static_cast<float>(sph_kernel_w(0.4, h));
  EXPECT_FLOAT_EQ(d.dens[0], static_cast<float>(1.0 * w0 + 3.0 * w));
  EXPECT_FLOAT_EQ(d.dens[1], static_cast<float>(3.0 * w0 + 1.0 * w));
  EXPECT_NEAR(d.depsv[0], (w0 + 3.0 * wb) / (w0 + 3.0 * w) - 1.0, 1e-6);
  EXPECT_LT(d.depsv[0], 0.0f);  // compression
  EXPECT_EQ(d.dens0[0], 0.0f);  // not the first cycle
}

TEST(SphStep, RigidTranslationHasNoVolumetricStrain) {
  Domain d = lattice(5, 0.1, 0.25);
  for (int32_t l = 1; l <= d.n_sph; ++l) d.set_velocity(l, 3, -2, 1);
  d.dt = 1e-3;
  SphStepArrays a = d.sort();
  particle_sph_density_(a);
  for (int32_t l = 1; l <= d.n_sph; ++l) EXPECT_NEAR(d.depsv[l - 1], 0.0f, 1e-6) << l;
}

TEST(SphStep, LeastSquaresGradientIsExactForALinearField) {
  // A jittered lattice of fluid particles with v = G x + v0.
  Domain d = lattice(6, 0.1, 0.25);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-0.02, 0.02);
  const double G[3][3] = {{1.5, -2.0, 0.3}, {0.7, -0.4, 2.2}, {-1.1, 0.9, 0.25}};
  for (int32_t l = 1; l <= d.n_sph; ++l) {
    float* x = &d.coord[4 * (l - 1)];
    for (int c = 0; c < 3; ++c) x[c] += static_cast<float>(u(rng));
    double v[3];
    for (int a = 0; a < 3; ++a) v[a] = 4.0 + G[a][0] * x[0] + G[a][1] * x[1] + G[a][2] * x[2];
    d.set_velocity(l, v[0], v[1], v[2]);
  }
  d.add_subdomain(1, d.n_sph, kSphFluidType, 1000.0, 0.0, 2e9);
  SphStepArrays a = d.sort();
  particle_sph_density_(a);
  particle_sph_velgrad_(a);
  for (int32_t l = 1; l <= d.n_sph; ++l)
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q < 3; ++q)
        ASSERT_NEAR(d.vgrad[9 * (l - 1) + p + 3 * q], G[p][q], 1e-4) << l << " " << p << q;
}

TEST(SphStep, LeastSquaresGradientFallsBackToZero) {
  struct Case {
    std::string name;
    std::vector<std::array<double, 3>> x;
  };
  const Case cases[] = {
      {"four particles", {{0, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0}, {0, 0, 0.1}}},
      {"a plane of particles",
       {{0, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0}, {0.1, 0.1, 0}, {-0.1, 0, 0}, {0, -0.1, 0}}},
      {"a line of particles", {{0, 0, 0}, {0.1, 0, 0}, {0.2, 0, 0}, {-0.1, 0, 0}, {-0.2, 0, 0}}},
  };
  for (const Case& k : cases) {
    Domain d(0, static_cast<int32_t>(k.x.size()));
    d.set_smoothing(0.5);
    for (int32_t l = 1; l <= d.n_sph; ++l) {
      d.place(l, k.x[l - 1][0], k.x[l - 1][1], k.x[l - 1][2]);
      d.set_velocity(l, k.x[l - 1][1], k.x[l - 1][0], 0);
    }
    d.vgrad.assign(d.vgrad.size(), 5.0f);
    d.add_subdomain(1, d.n_sph, kSphFluidType, 1000.0, 0.0, 2e9);
    SphStepArrays a = d.sort();
    particle_sph_density_(a);
    particle_sph_velgrad_(a);
    for (float v : d.vgrad) EXPECT_EQ(v, 0.0f) << k.name;
  }
}

// ---- Stress rotation --------------------------------------------------------------------
struct RotationCase {
  std::string name;
  double axis[3];
};

// Invariants of a symmetric stress (xx, yy, zz, xy, yz, zx).
void invariants(const double* s, double* out) {
  out[0] = s[0] + s[1] + s[2];
  out[1] = s[0] * s[1] + s[1] * s[2] + s[2] * s[0] - s[3] * s[3] - s[4] * s[4] - s[5] * s[5];
  out[2] = s[0] * (s[1] * s[2] - s[4] * s[4]) - s[3] * (s[3] * s[2] - s[4] * s[5]) +
           s[5] * (s[3] * s[4] - s[1] * s[5]);
}

TEST(SphStep, PrestressedBlockTurnsWithTheBody) {
  const RotationCase cases[] = {{"about z", {0, 0, 1}},
                                {"about x", {1, 0, 0}},
                                {"about y", {0, 1, 0}},
                                {"about a skew axis", {0.48, -0.6, 0.64}}};
  const double omega = 10.0, dt = 1e-4, theta = omega * dt;
  const double s0[6] = {3e8, -1e8, 5e7, 2e7, -4e7, 6e7};
  for (const RotationCase& k : cases) {
    Domain d(0, 1);
    d.set_smoothing(0.1);
    // A type without a law: only the two half rotations act.
    d.add_subdomain(1, 1, 1, 1000.0, 1e9, 1e9);
    d.dt = dt;
    for (int c = 0; c < 6; ++c) d.stress[c] = static_cast<float>(s0[c]);
    // Rigid spin: v = w x x, L_ab = eps_acb w_c.
    const double w[3] = {omega * k.axis[0], omega * k.axis[1], omega * k.axis[2]};
    const double L[9] = {0, w[2], -w[1], -w[2], 0, w[0], w[1], -w[0], 0};  // column-major
    for (int c = 0; c < 9; ++c) d.vgrad[c] = static_cast<float>(L[c]);
    SphStepArrays a = d.arrays();
    particle_sph_stress_(a);
    // The exact rotation R s R^T about the axis by theta.
    const double* n = k.axis;
    const double ct = std::cos(theta), st = std::sin(theta);
    double R[3][3];
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q < 3; ++q) {
        double cross = 0;
        if (p != q) {
          const int m = 3 - p - q;
          const double sign = ((q - p + 3) % 3 == 1) ? -1.0 : 1.0;
          cross = sign * n[m];
        }
        R[p][q] = ct * (p == q) + (1 - ct) * n[p] * n[q] + st * cross;
      }
    const int idx[3][3] = {{0, 3, 5}, {3, 1, 4}, {5, 4, 2}};
    double exact[6];
    for (int p = 0; p < 3; ++p)
      for (int q = p; q < 3; ++q) {
        double v = 0;
        for (int m = 0; m < 3; ++m)
          for (int o = 0; o < 3; ++o) v += R[p][m] * s0[idx[m][o]] * R[q][o];
        exact[idx[p][q]] = v;
      }
    double got[6];
    for (int c = 0; c < 6; ++c) got[c] = d.stress[c];
    for (int c = 0; c < 6; ++c) {
      const double change = exact[c] - s0[c];
      EXPECT_NEAR(got[c] - s0[c], change, 0.01 * std::fabs(change) + 64.0) << k.name << " " << c;
    }
    if (k.name == "about z") {
      // d s12 = +theta (s11 - s22).
      EXPECT_NEAR(got[3] - s0[3], theta * (s0[0] - s0[1]), 0.01 * theta * (s0[0] - s0[1]));
    }
    double i0[3], i1[3];
    invariants(s0, i0);
    invariants(got, i1);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(i1[c], i0[c], 1e-5 * std::fabs(i0[c])) << k.name << " invariant " << c;
  }
}

// ---- Fluid law ----------------------------------------------------------------------
TEST(SphFluidLaw, PressureCutoffAndViscousStress) {
  struct Case {
    std::string name;
    double p0, cutoff;
    float depsv;
    double dt;
    double p;
  };
  const double K = 2e9, mu = 1e-3;
  const Case cases[] = {
      {"no volume change keeps the pressure", 1e5, -1e20, 0.0f, 1e-6, 1e5},
      {"compression", 0.0, -1e20, -1e-4f, 1e-6, 2e9 * static_cast<double>(1e-4f)},
      {"tension stops at the cut-off", 0.0, -1e3, 1e-4f, 1e-6, -1e3},
      {"no cut-off given (-1e20)", 0.0, -1e20, 1e-4f, 1e-6, -2e9 * static_cast<double>(1e-4f)},
      {"not a number takes the cut-off", std::nan(""), -50.0, 0.0f, 1e-6, -50.0},
  };
  for (const Case& k : cases) {
    double mat[200] = {};
    mat[kSphFluidBulk - 1] = K;
    mat[kSphFluidViscosity - 1] = mu;
    mat[kSphFluidCutoff - 1] = k.cutoff;
    double s[6] = {9, 9, 9, 9, 9, 9}, de[6] = {1e-6, -2e-6, 1e-6, 3e-7, 0, -5e-7};
    double p = k.p0;
    particle_mat_fluid_(s, p, de, mat, k.depsv, k.dt);
    EXPECT_DOUBLE_EQ(p, k.p) << k.name;
    for (int c = 0; c < 6; ++c) EXPECT_DOUBLE_EQ(s[c], 2 * mu * de[c] / k.dt) << k.name;
  }
  // A step of at most 1e-20 leaves no viscous stress.
  double mat[200] = {};
  mat[kSphFluidViscosity - 1] = 1.0;
  double s[6] = {1, 1, 1, 1, 1, 1}, de[6] = {1, 1, 1, 1, 1, 1}, p = 0;
  particle_mat_fluid_(s, p, de, mat, 0.0f, 1e-20);
  for (double v : s) EXPECT_EQ(v, 0.0);
  // The dispatch reaches the fluid by type and refuses other types.
  double q = 0;
  float hist[17] = {};
  EXPECT_TRUE(particle_sph_law_(kSphFluidType, s, q, de, hist, mat, 0.0f, 1e-3, 1, 1));
  EXPECT_FALSE(particle_sph_law_(5, s, q, de, hist, mat, 0.0f, 1e-3, 1, 1));
}

// ---- Pair viscosity -----------------------------------------------------------------
TEST(SphStep, PairViscosityNeverPushesSeparatingPairsApart) {
  struct Case {
    std::string name;
    double v;  // speed of particle 2 along +x (particle 1 at rest, to its left)
    int sign;  // expected sign of the force on particle 2 along x
  };
  const double c = 30.0;
  const Case cases[] = {
      {"approaching: pushed apart", -5.0, +1},
      {"separating slowly: held back", 5.0, -1},
      {"separating at 2c/3: free", 20.0, 0},
      {"separating faster than 2c/3: free", 40.0, 0},
  };
  for (const Case& k : cases) {
    for (double shear : {0.0, 1e6}) {
      Domain d(0, 2);
      d.set_smoothing(0.5, c);
      d.add_subdomain(1, 2, 3, 1000.0, shear, 1e9);
      d.place(1, 0, 0, 0);
      d.place(2, 0.2, 0, 0);
      d.set_velocity(2, k.v, 0, 0);
      d.dt = 1e-5;
      d.t = 1.0;
      SphStepArrays a = d.sort();
      particle_sph_density_(a);
      SphEnergies e;
      particle_sph_force_(a, e);
      const float f = d.force[4];
      if (k.sign == 0) {
        EXPECT_EQ(f, 0.0f) << k.name << " G " << shear;
        EXPECT_EQ(e.damping, 0.0) << k.name;
      } else {
        EXPECT_EQ(f > 0 ? 1 : -1, k.sign) << k.name << " G " << shear;
        EXPECT_GT(e.damping, 0.0) << k.name;
      }
      EXPECT_EQ(d.force[0], -f) << k.name;  // equal and opposite
    }
  }
}

TEST(SphStep, PressurePushesAndTensionPulls) {
  for (double p : {1e6, -1e6}) {
    Domain d(0, 2);
    d.set_smoothing(0.5);
    d.add_subdomain(1, 2, kSphFluidType, 1000.0, 0.0, 1e9);
    d.place(1, 0, 0, 0);
    d.place(2, 0, 0.2, 0);
    d.pres[0] = d.pres[1] = static_cast<float>(p);
    SphStepArrays a = d.sort();
    particle_sph_density_(a);
    SphEnergies e;
    particle_sph_force_(a, e);
    // Hand value: a = -m m g (2 p / rho^2) along e = (x2 - x1)/r on particle 2.
    const double rho = d.dens[0], g = static_cast<float>(sph_kernel_dwdr(0.2, 0.5));
    EXPECT_NEAR(d.force[5], -g * 2.0 * p / (rho * rho), 1e-6 * std::fabs(p)) << p;
    EXPECT_EQ(d.force[4], 0.0f);
    EXPECT_EQ(e.deviatoric, 0.0);  // fluid: no deviatoric energy
  }
}

// ---- Shifting ---------------------------------------------------------------------------
struct ShiftCase {
  std::string name;
  int32_t shifting;
  std::vector<std::array<double, 3>> x;  // particle 1 first
  double shift[3];                       // expected shift of particle 1
};

TEST(SphShifting, CrowdedParticlesMoveApartOnlyInShiftingSubdomains) {
  // h = 1. A neighbour at r < h/2 pushes by (x_i - x_j)(h/2 - r)/r, 0.1 of
  // the sum is the shift while the mean offset F stays below h/4; between
  // h/4 and 0.3 h the part along the mean offset is removed.
  // Two-neighbour case: j1 (0, 0.45, 0), j2 (0.1, 0.1, 0): mean offset
  // (0.05, 0.275), F = 0.27951; pushes (0, -0.05) and (-0.1, -0.1)(0.5 -
  // 0.141421)/0.141421.
  const double f2 = (0.5 - std::sqrt(0.02)) / std::sqrt(0.02);
  const double push[2] = {-0.1 * f2, -0.05 - 0.1 * f2};
  const double m[2] = {0.05, 0.275}, mm = std::sqrt(m[0] * m[0] + m[1] * m[1]);
  const double along = (push[0] * m[0] + push[1] * m[1]) / mm;
  const ShiftCase cases[] = {
      {"a close pair", 1, {{0, 0, 0}, {0.2, 0, 0}}, {-0.03, 0, 0}},
      {"switch off: no shift", 0, {{0, 0, 0}, {0.2, 0, 0}}, {0, 0, 0}},
      {"centred between two: the pushes cancel",
       1,
       {{0, 0, 0}, {0.2, 0, 0}, {-0.2, 0, 0}},
       {0, 0, 0}},
      {"mean offset 0.3 h: no shift", 1, {{0.2, 0, 0}, {0, 0, 0}, {-0.2, 0, 0}}, {0, 0, 0}},
      {"mean offset between h/4 and 0.3 h: across the offset only",
       1,
       {{0, 0, 0}, {0, 0.45, 0}, {0.1, 0.1, 0}},
       {0.1 * (push[0] - along * m[0] / mm), 0.1 * (push[1] - along * m[1] / mm), 0}},
  };
  for (const ShiftCase& k : cases) {
    Domain d(0, static_cast<int32_t>(k.x.size()));
    d.set_smoothing(1.0);
    d.add_subdomain(1, d.n_sph, kSphFluidType, 1000.0, 0.0, 1e9, k.shifting);
    for (int32_t l = 1; l <= d.n_sph; ++l) d.place(l, k.x[l - 1][0], k.x[l - 1][1], k.x[l - 1][2]);
    SphStepArrays a = d.sort();
    particle_sph_tmp_(a);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(d.shift[c], k.shift[c], 1e-7) << k.name << " " << c;
      EXPECT_NEAR(d.coord[c], k.x[0][c] + k.shift[c], 1e-7) << k.name << " " << c;
    }
  }
}

// ---- Pair stages: the plain loop, and 1 and 4 threads --------------------------------
// The density stage as one loop over the particles in increasing index that
// updates both partners of every pair.
void plain_density(SphStepArrays& a) {
  const SphGrid g = sph_grid(a.idata, a.rdata, a.start, a.n_total);
  for (int32_t l = 1; l <= a.n_sph; ++l) {
    if (a.leak[a.n_pre + l - 1] == 1) continue;
    const double h = a.cmat_sph[a.n_sph + l - 1];
    a.dens[l - 1] = a.depsv[l - 1] =
        a.mass[a.n_pre + l - 1] * static_cast<float>(sph_kernel_w(0, h));
  }
  for (int32_t l = 1; l <= a.n_sph; ++l) {
    const int32_t i = a.n_pre + l;
    if (a.leak[i - 1] == 1) continue;
    const double h = a.cmat_sph[a.n_sph + l - 1];
    const float* xi = a.coord + 4 * (i - 1);
    const double x[3] = {xi[0], xi[1], xi[2]};
    sph_for_each_neighbour(g, x, [&](int32_t j) {
      if (j >= i) return;
      const float* xj = a.coord + 4 * (j - 1);
      const float *vi = a.velo + 4 * (i - 1), *vj = a.velo + 4 * (j - 1);
      double d[3], r2 = 0, b2 = 0;
      for (int c = 0; c < 3; ++c) {
        d[c] = double{xi[c]} - double{xj[c]};
        r2 += d[c] * d[c];
        const double e = d[c] - (double{vi[c]} - double{vj[c]}) * a.dt;
        b2 += e * e;
      }
      const int32_t lj = j - a.n_pre;
      if (r2 < h * h) {
        const float w = static_cast<float>(sph_kernel_w(std::sqrt(r2), h));
        a.dens[l - 1] += a.mass[j - 1] * w;
        a.dens[lj - 1] += a.mass[i - 1] * w;
      }
      if (b2 < h * h) {
        const float w = static_cast<float>(sph_kernel_w(std::sqrt(b2), h));
        a.depsv[l - 1] += a.mass[j - 1] * w;
        a.depsv[lj - 1] += a.mass[i - 1] * w;
      }
    });
  }
  for (int32_t l = 1; l <= a.n_sph; ++l)
    if (a.leak[a.n_pre + l - 1] != 1) a.depsv[l - 1] = a.depsv[l - 1] / a.dens[l - 1] - 1.0f;
}

Domain cloud(int32_t n) {
  Domain d(7, n);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int32_t l = 1; l <= n; ++l) {
    d.place(l, u(rng), u(rng), 0.5 * u(rng));
    d.set_velocity(l, u(rng) - 0.5, u(rng) - 0.5, u(rng) - 0.5);
    d.mass[d.index(l) - 1] = static_cast<float>(0.5 + u(rng));
    d.cmat[l - 1] = 50.0f;
    d.cmat[n + l - 1] = static_cast<float>(0.04 + 0.02 * u(rng));
    d.pres[d.index(l) - 1] = static_cast<float>(1e3 * (u(rng) - 0.3));
    for (int c = 0; c < 6; ++c)
      d.stress[6 * (l - 1) + c] = static_cast<float>(100 * (u(rng) - 0.5));
    if (l % 97 == 0) d.leak[d.index(l) - 1] = 1;
  }
  d.add_subdomain(1, n / 2, 3, 1000.0, 1e5, 1e6);
  d.add_subdomain(n / 2 + 1, n, kSphFluidType, 1000.0, 0.0, 1e6);
  d.dt = 1e-3;
  d.t = 1.0;
  return d;
}

// The pruned walk visits every particle within its reach, in the order of
// the full walk: for reaches from a tenth of the cell to a whole cell, and
// for points inside the box, on cell faces and outside it.
TEST(SphStep, PrunedNeighbourWalkKeepsEveryParticleWithinReach) {
  Domain d = cloud(3000);
  SphStepArrays a = d.sort();
  const SphGrid g = sph_grid(a.idata, a.rdata, a.start, a.n_total);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-0.2, 1.2);
  std::vector<std::array<double, 3>> points;
  for (int k = 0; k < 200; ++k) points.push_back({u(rng), u(rng), 0.6 * u(rng)});
  points.push_back({g.lo[0] + 2 * g.d[0], g.lo[1] + 3 * g.d[1], g.lo[2] + g.d[2]});
  for (const auto& x : points)
    for (double share : {0.1, 0.5, 0.99, 1.0}) {
      const double reach = share * std::min({g.d[0], g.d[1], g.d[2]});
      auto within = [&](int32_t j) {
        double r2 = 0;
        for (int c = 0; c < 3; ++c) {
          const double e = x[c] - a.coord[4 * (j - 1) + c];
          r2 += e * e;
        }
        return r2 <= reach * reach;
      };
      std::vector<int32_t> full, pruned;
      int64_t visited = 0, all = 0;
      sph_for_each_neighbour(g, x.data(), [&](int32_t j) {
        ++all;
        if (within(j)) full.push_back(j);
      });
      sph_for_each_neighbour_within(g, x.data(), reach, [&](int32_t j) {
        ++visited;
        if (within(j)) pruned.push_back(j);
      });
      EXPECT_EQ(pruned, full) << x[0] << " " << x[1] << " " << x[2] << " " << share;
      EXPECT_LE(visited, all);
    }
}

TEST(SphStep, PairStagesMatchThePlainLoopAtAnyThreadCount) {
  const int32_t n = 6000;  // above the parallel threshold
  Domain plain = cloud(n);
  SphStepArrays p = plain.sort();
  plain_density(p);
  std::vector<float> forces[2], dens[2];
  SphEnergies energies[2];
  const int saved = omp_get_max_threads();
  for (int k = 0; k < 2; ++k) {
    omp_set_num_threads(k == 0 ? 1 : 4);
    Domain d = cloud(n);
    SphStepArrays a = d.sort();
    particle_sph_density_(a);
    particle_sph_velgrad_(a);
    particle_sph_astress_(a);
    particle_sph_force_(a, energies[k]);
    forces[k] = d.force;
    dens[k] = d.dens;
    if (k == 0) {
      EXPECT_EQ(std::memcmp(d.dens.data(), plain.dens.data(), 4 * n), 0);
      EXPECT_EQ(std::memcmp(d.depsv.data(), plain.depsv.data(), 4 * n), 0);
    }
  }
  omp_set_num_threads(saved);
  EXPECT_EQ(std::memcmp(dens[0].data(), dens[1].data(), 4 * n), 0);
  EXPECT_EQ(std::memcmp(forces[0].data(), forces[1].data(), 4 * forces[0].size()), 0);
  EXPECT_EQ(energies[0].damping, energies[1].damping);
  EXPECT_EQ(energies[0].plastic, energies[1].plastic);
  EXPECT_EQ(energies[0].deviatoric, energies[1].deviatoric);
  // Momentum: the pair forces cancel (to 32-bit rounding of the sums).
  double sum[3] = {0, 0, 0}, mag = 0;
  for (int32_t l = 1; l <= n; ++l)
    for (int c = 0; c < 3; ++c) {
      sum[c] += forces[0][4 * (7 + l - 1) + c];
      mag += std::fabs(forces[0][4 * (7 + l - 1) + c]);
    }
  for (int c = 0; c < 3; ++c) EXPECT_LT(std::fabs(sum[c]), 1e-5 * mag);
}

// With the mirror positions of the lists the density and force terms of a
// pair are evaluated by its higher particle and kept for the lower one; the
// step gives what it gives when each partner evaluates the pair itself, bit
// for bit: densities, gradients (both branches, metal and fluid), forces
// and the shifted positions, with one smoothing length for all and with
// mixed ones.
TEST(SphStep, KeptPairTermsGiveWhatEachPartnerEvaluatingThePairGives) {
  const int32_t n = 6000;
  // Four threads: the lists keep the mirror positions up to that count.
  const int saved = omp_get_max_threads();
  omp_set_num_threads(4);
  for (const bool one_length : {true, false}) {
    SCOPED_TRACE(one_length ? "one smoothing length" : "mixed smoothing lengths");
    std::vector<float> dens[2], vgrad[2], coord[2], force[2];
    for (int k = 0; k < 2; ++k) {
      Domain d = cloud(n);
      if (one_length)
        for (int32_t l = 1; l <= n; ++l) d.cmat[n + l - 1] = 0.08f;
      for (size_t r = 0; r < d.isph.size(); r += 100) d.isph[r + 4] = 1;  // shifting on
      SphStepArrays a = d.sort();
      EXPECT_NE(a.nb_mirror, nullptr);
      if (k == 1) a.nb_mirror = nullptr;
      particle_sph_density_(a);
      particle_sph_velgrad_(a);
      particle_sph_astress_(a);
      SphEnergies e;
      particle_sph_force_(a, e);
      particle_sph_tmp_(a);
      dens[k] = d.dens;
      vgrad[k] = d.vgrad;
      coord[k] = d.coord;
      force[k] = d.force;
    }
    // Enough of the pairs take part: most gradients are not zero and the
    // shifting moved particles.
    const std::vector<float> start = cloud(n).coord;
    int64_t moved = 0, graded = 0;
    for (int32_t l = 1; l <= n; ++l) {
      graded += vgrad[0][9 * (l - 1)] != 0.0f;
      moved +=
          coord[0][4 * static_cast<size_t>(7 + l - 1)] != start[4 * static_cast<size_t>(7 + l - 1)];
    }
    EXPECT_GT(moved, n / 10);
    EXPECT_GT(graded, n / 2);
    EXPECT_EQ(std::memcmp(dens[0].data(), dens[1].data(), 4 * dens[0].size()), 0);
    EXPECT_EQ(std::memcmp(vgrad[0].data(), vgrad[1].data(), 4 * vgrad[0].size()), 0);
    EXPECT_EQ(std::memcmp(coord[0].data(), coord[1].data(), 4 * coord[0].size()), 0);
    EXPECT_EQ(std::memcmp(force[0].data(), force[1].data(), 4 * force[0].size()), 0);
  }
  omp_set_num_threads(saved);
}

}  // namespace
