// Particle clean-up during the run. On hand-built SPH particles: the
// fragment labels (the one-sided smoothing-length rule, removed particles
// that no longer connect, a long chain, a random cloud against the plain
// rescanning search, alike at 1 and 4 threads), the largest fragment kept
// without thresholds and the fragments removed by mass, kinetic energy and
// speed with and without a direction. On a built air and TNT domain: the
// geometry clean-up of one sub-domain and the schedule of the commands.
#include "particles/domain/particle_cleanup.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "model/build/build_test_support.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"
#include "particles_entry.h"

namespace {

using namespace pdomain;

// n_pre particles of other kinds (never touched), then n_sph SPH particles.
struct Cloud {
  int32_t n_pre = 0, n_sph = 0;
  std::vector<int32_t> idata = std::vector<int32_t>(100, 0);
  std::vector<float> rdata = std::vector<float>(100, 0.0f);
  std::vector<int32_t> leak, scratch;
  std::vector<float> coord, velo, mass, cmat;
  SphFragmentWork work;

  Cloud(int32_t pre, int32_t sph) : n_pre(pre), n_sph(sph) {
    const int32_t n = pre + sph;
    idata[0] = pre;
    idata[3] = sph;
    // A domain box far around every cloud here (the grid is clipped to it).
    for (int c = 0; c < 3; ++c) {
      rdata[c] = -1e6f;
      rdata[3 + c] = 1e6f;
    }
    leak.assign(n, 0);
    coord.assign(4 * n, 0.0f);
    velo.assign(4 * n, 0.0f);
    mass.assign(n, 1.0f);
    cmat.assign(3 * sph, 1.0f);
    scratch.assign(5 * n + sph + 8, 0);
  }
  int32_t index(int32_t l) const { return n_pre + l; }
  void place(int32_t l, double x, double y, double z) {
    float* p = &coord[4 * (index(l) - 1)];
    p[0] = static_cast<float>(x);
    p[1] = static_cast<float>(y);
    p[2] = static_cast<float>(z);
  }
  void move(int32_t l, double vx, double vy, double vz) {
    float* v = &velo[4 * (index(l) - 1)];
    v[0] = static_cast<float>(vx);
    v[1] = static_cast<float>(vy);
    v[2] = static_cast<float>(vz);
  }
  void smoothing(int32_t l, double h) { cmat[n_sph + l - 1] = static_cast<float>(h); }
  int32_t& removed(int32_t l) { return leak[index(l) - 1]; }
  SphGrid sort() {
    int32_t ns = n_sph;
    particle_sph_bucket_sort_(idata.data(), rdata.data(), coord.data(), leak.data(), cmat.data(),
                              scratch.data(), scratch.data() + 5 * (n_pre + n_sph), ns);
    return sph_grid(idata.data(), rdata.data(), scratch.data(), n_pre + n_sph);
  }
  int32_t fragments() {
    const SphGrid g = sort();
    return particle_sph_fragments_(g, coord.data(), leak.data(), cmat.data(), n_pre, n_sph, work);
  }
  int64_t cleanup(const SphCleanupLimits& limits) {
    const SphGrid g = sort();
    return particle_sph_cleanup_1_(g, coord.data(), velo.data(), mass.data(), leak.data(),
                                   cmat.data(), n_pre, n_sph, limits, work);
  }
};

// A cube of m^3 particles of spacing 1 (h 1.5) with its corner at x0,
// SPH-local particles first .. first + m^3 - 1, all moving with v.
void cube(Cloud& c, int32_t first, int32_t m, double x0, double mass = 1.0, double vx = 0.0,
          double vy = 0.0) {
  int32_t l = first;
  for (int32_t k = 0; k < m; ++k)
    for (int32_t j = 0; j < m; ++j)
      for (int32_t i = 0; i < m; ++i, ++l) {
        c.place(l, x0 + i, j, k);
        c.smoothing(l, 1.5);
        c.mass[c.index(l) - 1] = static_cast<float>(mass);
        c.move(l, vx, vy, 0.0);
      }
}

std::vector<int32_t> removed_particles(Cloud& c) {
  std::vector<int32_t> out;
  for (int32_t l = 1; l <= c.n_sph; ++l)
    if (c.removed(l) == 1) out.push_back(l);
  return out;
}

// ---- Labels ---------------------------------------------------------------------------
TEST(SphFragments, OneSidedSmoothingLengthAndRemovedBridges) {
  struct Row {
    const char* what;
    double h[3];
    int32_t bridge_removed;  // the middle particle removed before the search
    std::vector<int32_t> labels;
  };
  // Three particles 1 apart on a line, in index order along x.
  const std::vector<Row> rows = {
      {"the seed reaches the second, which does not reach the third",
       {1.5, 0.5, 0.5},
       0,
       {1, 1, 2}},
      {"the seed reaches nothing", {0.5, 1.5, 1.5}, 0, {1, 2, 2}},
      {"every particle reaches its neighbours", {1.5, 1.5, 1.5}, 0, {1, 1, 1}},
      {"a removed particle no longer connects", {1.5, 1.5, 1.5}, 1, {1, 0, 2}},
  };
  for (const Row& r : rows) {
    Cloud c(3, 3);
    for (int32_t l = 1; l <= 3; ++l) {
      c.place(l, l - 1.0, 0.0, 0.0);
      c.smoothing(l, r.h[l - 1]);
    }
    c.removed(2) = r.bridge_removed;
    EXPECT_EQ(c.fragments(), r.labels.back()) << r.what;
    EXPECT_EQ(c.work.label, r.labels) << r.what;
  }
}

TEST(SphFragments, ParticlesCloserThanTheFirstsSmoothingLengthJoinFromTheFrontier) {
  Cloud c(0, 2);
  c.place(1, 0.0, 0.0, 0.0);
  c.place(2, 1.0, 0.0, 0.0);
  c.smoothing(1, 1.2);
  c.smoothing(2, 0.8);
  EXPECT_EQ(c.fragments(), 1);
  EXPECT_EQ(c.work.label[1], 1);
  // The other way round the seed does not reach its neighbour.
  c.smoothing(1, 0.8);
  c.smoothing(2, 1.2);
  EXPECT_EQ(c.fragments(), 2);
  EXPECT_EQ(c.work.label[1], 2);
}

TEST(SphFragments, LongChainIsOneFragmentAndAGapSplitsIt) {
  const int32_t n = 20000;
  Cloud c(5, n);
  for (int32_t l = 1; l <= n; ++l) {
    // Index order runs against the chain's direction in its second half.
    const int32_t at = l <= n / 2 ? l : n + n / 2 + 1 - l;
    c.place(l, 0.9 * at, 0.0, 0.0);
    c.smoothing(l, 1.0);
  }
  EXPECT_EQ(c.fragments(), 1);
  // A gap after position 5000 along the chain.
  for (int32_t l = 1; l <= n; ++l)
    if (c.coord[4 * (c.index(l) - 1)] > 0.9f * 5000.5f) c.coord[4 * (c.index(l) - 1)] += 2.0f;
  EXPECT_EQ(c.fragments(), 2);
}

// The search as first written: after every frontier step all particles are
// scanned for the newly reached ones, the seed search starts at the first
// particle, and the neighbours are found by a walk over all particles.
std::vector<int32_t> rescanning_labels(const Cloud& c) {
  const int32_t n = c.n_sph;
  std::vector<int32_t> label(n, 0);
  auto active = [&](int32_t l) { return c.leak[c.index(l) - 1] != 1; };
  int32_t fragment = 0;
  for (;;) {
    int32_t seed = 0;
    for (int32_t l = 1; l <= n && seed == 0; ++l)
      if (active(l) && label[l - 1] == 0) seed = l;
    if (seed == 0) break;
    label[seed - 1] = ++fragment;
    std::vector<int32_t> frontier = {seed};
    while (!frontier.empty()) {
      for (const int32_t i : frontier) {
        const float* xi = &c.coord[4 * (c.index(i) - 1)];
        const float h = c.cmat[n + i - 1];
        for (int32_t j = 1; j <= n; ++j) {
          if (!active(j) || label[j - 1] != 0) continue;
          const float* xj = &c.coord[4 * (c.index(j) - 1)];
          const float dx = xj[0] - xi[0], dy = xj[1] - xi[1], dz = xj[2] - xi[2];
          if (std::sqrt(dx * dx + dy * dy + dz * dz) < h) label[j - 1] = -1;
        }
      }
      frontier.clear();
      for (int32_t j = 1; j <= n; ++j)
        if (label[j - 1] == -1) {
          label[j - 1] = fragment;
          frontier.push_back(j);
        }
    }
  }
  return label;
}

// Random particles in a box with smoothing lengths of 0.6 .. 1.4 spacings,
// some removed: many fragments of every size.
Cloud random_cloud(int32_t n, double extent, uint32_t seed) {
  Cloud c(7, n);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int32_t l = 1; l <= n; ++l) {
    c.place(l, extent * u(gen), extent * u(gen), extent * u(gen));
    c.smoothing(l, 0.6 + 0.8 * u(gen));
    if (u(gen) < 0.05) c.removed(l) = 1;
  }
  return c;
}

TEST(SphFragments, SameLabelsAsTheRescanningSearch) {
  Cloud c = random_cloud(3000, 14.0, 7);
  const int32_t f = c.fragments();
  const std::vector<int32_t> expected = rescanning_labels(c);
  EXPECT_GT(f, 20);
  EXPECT_EQ(c.work.label, expected);
}

TEST(SphFragments, LabelsAlikeAtOneAndFourThreads) {
  // Dense enough for frontiers far wider than the parallel threshold.
  Cloud c = random_cloud(200000, 52.0, 11);
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  const int32_t f1 = c.fragments();
  const std::vector<int32_t> one = c.work.label;
  omp_set_num_threads(4);
  const int32_t f4 = c.fragments();
  omp_set_num_threads(saved);
  EXPECT_EQ(f1, f4);
  EXPECT_GT(f1, 1);
  EXPECT_EQ(one, c.work.label);
  // The largest fragment spans most of the cloud: the wide frontiers ran.
  std::vector<int32_t> count(f1 + 1, 0);
  for (const int32_t l : one) ++count[l];
  int32_t largest = 0;
  for (int32_t k = 1; k <= f1; ++k) largest = std::max(largest, count[k]);
  EXPECT_GT(largest, 100000);
}

// ---- Fragment clean-up ------------------------------------------------------------------
TEST(SphCleanup, WithoutThresholdsTheLargestFragmentStays) {
  struct Row {
    const char* what;
    int32_t first_size, second_size;
    bool second_kept;
  };
  const std::vector<Row> rows = {{"larger second", 2, 3, true},
                                 {"larger first", 3, 2, false},
                                 {"a tie keeps the lower index", 2, 2, false}};
  for (const Row& r : rows) {
    const int32_t a = r.first_size * r.first_size * r.first_size;
    const int32_t b = r.second_size * r.second_size * r.second_size;
    Cloud c(4, a + b);
    // The first fragment lies beyond the second in space.
    cube(c, 1, r.first_size, 20.0);
    cube(c, a + 1, r.second_size, 0.0);
    const int64_t gone = c.cleanup({});
    EXPECT_EQ(gone, r.second_kept ? a : b) << r.what;
    for (int32_t l = 1; l <= a + b; ++l)
      EXPECT_EQ(c.removed(l), (l > a) == r.second_kept ? 0 : 1) << r.what << " particle " << l;
    for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(c.leak[i - 1], 0) << "other kinds untouched";
  }
}

TEST(SphCleanup, ThresholdsOfMassKineticEnergyAndSpeed) {
  // Four fragments of 8 particles: 1 mass 8 at +10 x; 2 mass 0.8 at +10 x;
  // 3 mass 8 at -10 x; 4 mass 8 at +2 y. Kinetic energies 400, 40, 400, 16.
  auto make = [] {
    Cloud c(0, 32);
    cube(c, 1, 2, 0.0, 1.0, 10.0);
    cube(c, 9, 2, 10.0, 0.1, 10.0);
    cube(c, 17, 2, 20.0, 1.0, -10.0);
    cube(c, 25, 2, 30.0, 1.0, 0.0, 2.0);
    return c;
  };
  struct Row {
    const char* what;
    SphCleanupLimits limits;
    std::set<int32_t> removed;  // fragments
  };
  const std::vector<Row> rows = {
      {"minimum mass", {1.0, 0.0, 0.0, {0, 0, 0}}, {2}},
      {"minimum kinetic energy", {0.0, 100.0, 0.0, {0, 0, 0}}, {2, 4}},
      {"minimum speed", {0.0, 0.0, 5.0, {0, 0, 0}}, {4}},
      {"minimum speed along +x", {0.0, 0.0, 5.0, {1, 0, 0}}, {3, 4}},
      // Against the direction a speed threshold of 0 removes, and the
      // kinetic energy is that of the component along the direction.
      {"kinetic energy along +x", {0.0, 100.0, 0.0, {2, 0, 0}}, {2, 3, 4}},
      {"kinetic energy along y", {0.0, 10.0, 0.0, {0, 3, 0}}, {1, 2, 3}},
      {"speed 0 without a direction", {0.01, 0.0, 0.0, {0, 0, 0}}, {}},
      // Only values below a minimum go: fragments exactly at it stay.
      {"mass at the minimum", {8.0, 0.0, 0.0, {0, 0, 0}}, {2}},
      {"kinetic energy at the minimum", {0.0, 400.0, 0.0, {0, 0, 0}}, {2, 4}},
  };
  for (const Row& r : rows) {
    Cloud c = make();
    c.cleanup(r.limits);
    for (int32_t l = 1; l <= 32; ++l) {
      const int32_t fragment = (l - 1) / 8 + 1;
      EXPECT_EQ(c.removed(l), r.removed.count(fragment) ? 1 : 0)
          << r.what << ": particle " << l << " of fragment " << fragment;
    }
  }
}

TEST(SphCleanup, NoActiveParticleRemovesNothing) {
  Cloud c(2, 3);
  cube(c, 1, 1, 0.0);
  for (int32_t l = 1; l <= 3; ++l) c.removed(l) = 1;
  EXPECT_EQ(c.cleanup({}), 0);
  EXPECT_EQ(c.fragments(), 0);
}

// ---- Commands on a built domain ------------------------------------------------------------
// Air over the 2 x 1 x 0.5 box around a TNT sphere at (1, 0.5, 0.25), r 0.1;
// box 5 is the half x < 1. Command 1 cleans sub-domain 1 (air) inside box 5,
// command 2 sub-domain 2 (TNT) inside it, both at time 1.
const char* kDeck =
    "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n"
    "*PARTICLE_DOMAIN\n0, 0, 3000\n0.0, 0.0, 0.0, 2.0, 1.0, 0.5\n0, 0, 0, 0, 0, 0\n0.0, 0, 0\n"
    "*GEOMETRY_SPHERE\n\"charge\"\n2, 0\n1.0, 0.5, 0.25, 0.1\n"
    "*GEOMETRY_BOX\n\"left\"\n5, 0\n-1.0, -1.0, -1.0, 1.0, 2.0, 2.0\n"
    "*PARTICLE_AIR\n\"air\"\n1, 0\nAIR                          0\n0.0\n0.0\n"
    "*PARTICLE_HE\n\"charge\"\n2, 0\nTNT                          2\n0.0\n0.0\n"
    "*PARTICLE_DOMAIN_CLEANUP\n1, 1.0, 5, 0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0\n"
    "*CLEANUP_PARTICLE_SPH\n2, 1.0, 5, 0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0\n*END\n";

class CleanupCommands : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    read_deck_text(kDeck);
    BuildState state;
    run_build_to_particles(state);
    build_particles(state);
    kinds = kind_ranges(db_view(slot::ip_pdomain_idata).data());
  }
  int32_t& leak(int32_t i) { return db_at(slot::ip_pdomain_leak, i); }
  float x(int32_t i) { return db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + 1); }
  int32_t& iclean(int32_t c, int32_t w) {
    return db_at(slot::ip_pdomain_iclean, int64_t{clean::kWords} * (c - 1) + w);
  }
  float& sclean(int32_t c, int32_t w) {
    return db_at(slot::ip_pdomain_sclean, int64_t{clean::kWords} * (c - 1) + w);
  }
  void run_at(double t) {
    rg(kCurrentTime) = t;
    particle_cleanup_();
  }
  KindRanges kinds;
};

TEST_F(CleanupCommands, GeometryCleanupTakesOnlyTheMatchingSubdomain) {
  ASSERT_EQ(ig(kCleanupCommandCount), 2);
  ASSERT_GT(kinds.n_air, 100);
  ASSERT_GT(kinds.n_he, 10);
  std::vector<int32_t> before(kinds.total());
  for (int32_t i = 1; i <= kinds.total(); ++i) before[i - 1] = leak(i);
  // Air first (command 2 waits), then TNT.
  sclean(2, clean::kNextTime) = 5.0f;
  run_at(2.0);
  int32_t air_gone = 0, he_gone = 0;
  for (int32_t i = 1; i <= kinds.total(); ++i) {
    const bool inside = x(i) < 1.0f;
    const bool was_in = before[i - 1] != 1;
    const bool expected = kinds.is_air(i) && inside ? false : was_in;
    EXPECT_EQ(leak(i) != 1, expected) << "particle " << i;
    air_gone += kinds.is_air(i) && was_in && leak(i) == 1;
    he_gone += kinds.is_he(i) && was_in && leak(i) == 1;
  }
  EXPECT_GT(air_gone, 100);
  EXPECT_EQ(he_gone, 0);
  run_at(6.0);
  for (int32_t i = 1; i <= kinds.total(); ++i) {
    if (!kinds.is_he(i) || before[i - 1] == 1) continue;
    EXPECT_EQ(leak(i) == 1, x(i) < 1.0f) << "HE particle " << i;
    he_gone += leak(i) == 1;
  }
  EXPECT_GT(he_gone, 5);
}

TEST_F(CleanupCommands, ScheduleOfTheCommands) {
  struct Row {
    const char* what;
    float time, interval;
    int32_t repeat;
    std::vector<std::pair<double, bool>> runs;  // time, whether it runs
  };
  const std::vector<Row> rows = {
      {"time 0 with repeat: every cycle after 0",
       0.0f,
       0.0f,
       1,
       {{0.0, false}, {1e-7, true}, {2e-7, true}, {3e-7, true}}},
      {"t_c with repeat: after t_c, 2 t_c, ...",
       1e-4f,
       1e-4f,
       1,
       {{0.5e-4, false},
        {1e-4f, false},
        {1.1e-4, true},
        {1.5e-4, false},
        {2.1e-4, true},
        {2.5e-4, false},
        {3.1e-4, true}}},
      {"negative: never", -1e-4f, -1e-4f, 1, {{1e-4, false}, {1.0, false}}},
      {"without repeat: once", 1e-4f, 1e-4f, 0, {{1.1e-4, true}, {2.1e-4, false}, {1.0, false}}},
      {"repeat flag other than 1: once", 1e-4f, 1e-4f, 2, {{1.1e-4, true}, {2.1e-4, false}}},
  };
  // Particle p, an air particle moved inside box 5 before every call.
  const int32_t p = 1;
  sclean(2, clean::kNextTime) = -1.0f;
  for (const Row& r : rows) {
    sclean(1, clean::kNextTime) = r.time;
    sclean(1, clean::kInterval) = r.interval;
    iclean(1, clean::kRepeat) = r.repeat;
    for (const auto& [t, runs] : r.runs) {
      db_at(slot::ip_pdomain_coord, kCoordWords * (p - 1) + 1) = 0.5f;
      leak(p) = 0;
      run_at(t);
      EXPECT_EQ(leak(p) == 1, runs) << r.what << " at t = " << t;
    }
  }
}

}  // namespace
