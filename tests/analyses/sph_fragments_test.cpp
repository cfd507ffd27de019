// Fragments of SPH particles on hand-filled particle-domain arrays: a
// spinning cluster against its rigid motion, separated clusters, failed and
// leaked particles, the order dependence of a pair of unequal radii, a single
// particle, a lattice's box and the search without eligible particles.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "analyses/particle_sph_fragments.h"
#include "particles/sph/particle_sph.h"

namespace {

constexpr double kDensity = 7800.0;

struct Particle {
  std::array<float, 3> x{};
  std::array<float, 3> v{};
  float mass = 1.0f, radius = 0.025f, damage = 0.0f;
  int32_t leak = 0;
};

// The particle domain of `p` (all SPH, one sub-domain of density kDensity),
// sorted into buckets, and the fragment arrays.
struct Domain {
  std::vector<Particle> p;
  std::vector<int32_t> idata = std::vector<int32_t>(100, 0), isph = std::vector<int32_t>(100, 0),
                       leak, scratch, num, list;
  std::vector<float> rdata = std::vector<float>(100, 0.0f), coord, velo, hist, cmat, mass, cog,
                     vel, spin, shape;
  std::vector<double> mat = std::vector<double>(200, 0.0);
  int32_t K = -1;

  int32_t find() {
    const int32_t n = static_cast<int32_t>(p.size());
    idata[3] = n;  // SPH count; no air, HE or soil particles
    idata[pdomain::sph_words::kSubdomains - 1] = 1;
    isph[0] = 1, isph[2] = 1, isph[3] = n;  // material 1, SPH-local 1..n
    mat[0] = kDensity;
    for (int a = 0; a < 3; ++a) rdata[a] = -10.0f, rdata[3 + a] = 10.0f;
    coord.assign(4 * n, 0.0f), velo.assign(4 * n, 0.0f), leak.assign(n, 0);
    hist.assign(17 * n, 0.0f), cmat.assign(3 * n, 0.0f);
    for (int32_t i = 0; i < n; ++i) {
      for (int a = 0; a < 3; ++a) coord[4 * i + a] = p[i].x[a], velo[4 * i + a] = p[i].v[a];
      velo[4 * i + 3] = p[i].mass;
      leak[i] = p[i].leak;
      hist[pdomain::sph_column(3, i + 1, n)] = p[i].damage;
      cmat[pdomain::sph_column(pdomain::kCmatSmoothing, i + 1, n)] = p[i].radius;
    }
    scratch.assign(10 * n + 10, 0);
    int32_t ns = n;
    pdomain::particle_sph_bucket_sort_(idata.data(), rdata.data(), coord.data(), leak.data(),
                                       cmat.data(), scratch.data(), scratch.data() + 5 * n, ns);
    num.assign(n + 1, -7), list.assign(n, -7);
    mass.assign(n, 0.0f), cog.assign(3 * n, 0.0f), vel.assign(3 * n, 0.0f);
    spin.assign(3 * n, 0.0f), shape.assign(9 * n, 0.0f);
    sph_fragments::Input in;
    in.coord = coord.data(), in.velo = velo.data(), in.leak = leak.data(), in.hist = hist.data();
    in.cmat_sph = cmat.data(), in.isph = isph.data(), in.subdomains = 1, in.mat_parm = mat.data();
    in.n_pre = 0, in.n_sph = n;
    in.grid = pdomain::sph_grid(idata.data(), rdata.data(), scratch.data(), n);
    K = sph_fragments::find(in, {num.data(), list.data(), mass.data(), cog.data(), vel.data(),
                                 spin.data(), shape.data()});
    return K;
  }
  // The members of fragment k (1-based), as the counts locate them.
  std::vector<int32_t> members(int32_t k) const {
    int32_t at = 0;
    for (int32_t j = 1; j < k; ++j) at += num[j - 1];
    return {list.begin() + at, list.begin() + at + num[k - 1]};
  }
};

// A block of nx x ny x nz particles at spacing s from corner c.
void block(Domain& d, std::array<float, 3> c, int nx, int ny, int nz, float s) {
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        Particle q;
        q.x = {c[0] + s * i, c[1] + s * j, c[2] + s * k};
        q.radius = 2.5f * s;  // half the radius reaches the face neighbours only
        d.p.push_back(q);
      }
}

}  // namespace

// Rigid motion v = v0 + w x (x - c) of a cluster of unequal masses: one
// fragment with its mass, the velocity of its centre, the spin w, and the
// momentum of the particles.
TEST(SphFragments, RigidMotionOfACluster) {
  Domain d;
  block(d, {0.1f, -0.2f, 0.3f}, 6, 5, 4, 0.01f);
  const double w[3] = {0.3, -0.7, 1.1}, v0[3] = {12.0, -3.0, 5.5};
  double m = 0.0, c[3] = {0, 0, 0};
  for (size_t i = 0; i < d.p.size(); ++i) {
    d.p[i].mass = 0.5f + 0.01f * static_cast<float>(i % 17);
    m += d.p[i].mass;
    for (int a = 0; a < 3; ++a) c[a] += double(d.p[i].mass) * d.p[i].x[a];
  }
  for (double& ca : c) ca /= m;
  double momentum[3] = {0, 0, 0};
  for (Particle& q : d.p) {
    const double r[3] = {q.x[0] - c[0], q.x[1] - c[1], q.x[2] - c[2]};
    const double wr[3] = {w[1] * r[2] - w[2] * r[1], w[2] * r[0] - w[0] * r[2],
                          w[0] * r[1] - w[1] * r[0]};
    for (int a = 0; a < 3; ++a) {
      q.v[a] = static_cast<float>(v0[a] + wr[a]);
      momentum[a] += double(q.mass) * q.v[a];
    }
  }
  ASSERT_EQ(d.find(), 1);
  EXPECT_EQ(d.num[0], 120);
  EXPECT_NEAR(d.mass[0], m, 1e-6 * m);
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(d.cog[a], c[a], 1e-6);
    EXPECT_NEAR(d.vel[a], v0[a], 1e-5 * 12.0);
    EXPECT_NEAR(d.spin[a], w[a], 1e-4 * std::fabs(w[a])) << a;
    EXPECT_NEAR(double(d.mass[0]) * d.vel[a], momentum[a], 1e-5 * std::fabs(m * 12.0)) << a;
  }
}

// Two blocks further apart than half a radius: two fragments, numbered from
// the block holding the lowest index, with their own masses and velocities.
TEST(SphFragments, SeparatedBlocksInSeedOrder) {
  Domain d;
  block(d, {0.5f, 0.0f, 0.0f}, 3, 3, 3, 0.01f);  // indices 1..27
  block(d, {0.0f, 0.0f, 0.0f}, 2, 2, 2, 0.01f);  // indices 28..35
  for (size_t i = 0; i < d.p.size(); ++i) d.p[i].v = {i < 27 ? 1.0f : -2.0f, 0.0f, 0.0f};
  ASSERT_EQ(d.find(), 2);
  EXPECT_EQ(d.num[0], 27);
  EXPECT_EQ(d.num[1], 8);
  EXPECT_FLOAT_EQ(d.mass[0], 27.0f);
  EXPECT_FLOAT_EQ(d.vel[0], 1.0f);
  EXPECT_FLOAT_EQ(d.vel[3], -2.0f);
  // Within a fragment the list runs from the highest index down.
  const std::vector<int32_t> second = d.members(2);
  ASSERT_EQ(second.size(), 8u);
  EXPECT_EQ(second.front(), 35);
  EXPECT_EQ(second.back(), 28);
}

// A chain of five particles split by a failed or a leaked middle particle:
// two fragments of two, the middle one neither listed nor summed.
TEST(SphFragments, FailedAndLeakedParticlesSplitAChain) {
  for (const bool leaked : {false, true}) {
    Domain d;
    block(d, {0.0f, 0.0f, 0.0f}, 5, 1, 1, 0.01f);
    if (leaked)
      d.p[2].leak = 1;
    else
      d.p[2].damage = 1.0f;
    d.p[2].mass = 100.0f;
    ASSERT_EQ(d.find(), 2) << leaked;
    EXPECT_EQ(d.members(1), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(d.members(2), (std::vector<int32_t>{5, 4}));
    EXPECT_FLOAT_EQ(d.mass[0] + d.mass[1], 4.0f);
  }
}

// A pair of radii ra > rb at 0.5 rb <= d < 0.5 ra: the larger one, seeded
// first, reaches the smaller; seeded second, it finds it numbered already.
TEST(SphFragments, TheExpandingParticleDecides) {
  const struct {
    bool large_first;
    int32_t fragments;
  } rows[] = {{true, 1}, {false, 2}};
  for (const auto& r : rows) {
    Domain d;
    Particle a, b;
    a.radius = 0.04f, b.radius = 0.02f;
    b.x = {0.015f, 0.0f, 0.0f};
    d.p = r.large_first ? std::vector<Particle>{a, b} : std::vector<Particle>{b, a};
    EXPECT_EQ(d.find(), r.fragments) << r.large_first;
  }
}

// One particle: its mass, position and velocity; no spin, no box.
TEST(SphFragments, SingleParticle) {
  Domain d;
  Particle q;
  q.x = {0.25f, -0.5f, 1.5f}, q.v = {3.0f, 4.0f, -5.0f}, q.mass = 2.5f;
  d.p = {q};
  ASSERT_EQ(d.find(), 1);
  EXPECT_EQ(d.num[0], 1);
  EXPECT_EQ(d.num[1], 2);  // the end offset
  EXPECT_FLOAT_EQ(d.mass[0], 2.5f);
  for (int a = 0; a < 3; ++a) {
    EXPECT_FLOAT_EQ(d.cog[a], q.x[a]);
    EXPECT_FLOAT_EQ(d.vel[a], q.v[a]);
    EXPECT_EQ(d.spin[a], 0.0f);
  }
  for (int k = 0; k < 9; ++k) EXPECT_EQ(d.shape[k], 0.0f);
}

// A cubic lattice of equal masses: a cube of the fragment's volume
// (sum of m / rho), its edges along the axes.
TEST(SphFragments, LatticeGivesACubeOfItsVolume) {
  Domain d;
  block(d, {0.0f, 0.0f, 0.0f}, 4, 4, 4, 0.01f);
  for (Particle& q : d.p) q.mass = 7.8e-3f;
  ASSERT_EQ(d.find(), 1);
  const double volume = 64 * double(7.8e-3f) / kDensity, edge = std::cbrt(volume);
  for (int k = 0; k < 3; ++k) {
    const float* e = &d.shape[3 * k];
    EXPECT_NEAR(std::sqrt(double(e[0]) * e[0] + double(e[1]) * e[1] + double(e[2]) * e[2]),
                edge, 1e-6 * edge)
        << k;
  }
}

// No eligible particle: no fragment, and the arrays are left alone.
TEST(SphFragments, NoEligibleParticle) {
  Domain d;
  block(d, {0.0f, 0.0f, 0.0f}, 2, 1, 1, 0.01f);
  d.p[0].damage = 1.0f;
  d.p[1].leak = 1;
  EXPECT_EQ(d.find(), 0);
  EXPECT_EQ(d.num[0], -7);
  EXPECT_EQ(d.list[0], -7);
}
