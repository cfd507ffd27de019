// Detonation times of explosive particles made by the generator: the front
// from a point reaches every particle no sooner than the straight distance
// over the detonation velocity allows, the particles next to the point at
// exactly that time; and the run-time front of a time-triggered point.
#include "particles/particle_detonation.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "model/build_test_support.h"
#include "particles/particle_records.h"
#include "support/scratch_run.h"

namespace {

constexpr double kTnt = 6930.0;  // m/s

// A TNT block filling the domain box 0.2 x 0.1 x 0.1 m, SI units, with the
// detonation commands and any other commands after it.
std::string tnt_deck(const std::string& commands, double n = 6000,
                     const std::string& geometry = "0") {
  std::ostringstream s;
  s << "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*PARTICLE_DOMAIN\n0, 0, " << n
    << "\n0.0, 0.0, 0.0, 0.2, 0.1, 0.1\n0, 0, 0, 0, 0, 0\n0.0, 0, 0\n"
    << "*PARTICLE_HE\n\"charge\"\n1, 0\nTNT, " << geometry << "\n0.0\n0.0\n"
    << commands << "*END\n";
  return s.str();
}
// PARTICLE_DETONATION: point, time, radius, initiation flag, geometry, sub-domain.
std::string point(const std::string& x, const std::string& y, const std::string& z,
                  const std::string& td, double r = 0.0, int flag = 0, int geometry = 0,
                  int sub = 0) {
  std::ostringstream s;
  s << "*PARTICLE_DETONATION\n1, 0\n"
    << x << ", " << y << ", " << z << ", " << td << ", " << r << ", " << flag << ", " << geometry
    << ", " << sub << "\n";
  return s.str();
}

struct Particle {
  double x[3];
  float t;
  int32_t leak;
  float v;
};

class Detonation : public BuildTest {
 protected:
  void build(const std::string& text) {
    read_deck_text(text);
    BuildState state;
    run_build(state);
    build_geometries_and_sets(state);
    build_initial_states(state);
    build_contact(state);
    build_loads_outputs(state);
    build_mass_scaling(state);
    build_particles(state);
  }
  int64_t he_first() const { return int64_t{db_at(slot::ip_pdomain_idata, 1)} + 1; }
  int64_t he_last() const {
    return int64_t{db_at(slot::ip_pdomain_idata, 1)} + db_at(slot::ip_pdomain_idata, 2);
  }
  std::vector<Particle> particles() const {
    std::vector<Particle> out;
    for (int64_t b = he_first(); b <= he_last(); ++b) {
      Particle p{};
      for (int a = 0; a < 3; ++a)
        p.x[a] = db_at(slot::ip_pdomain_coord, pdomain::kCoordWords * (b - 1) + a + 1);
      p.t = db_at(slot::ip_pdomain_tdet, b);
      p.leak = db_at(slot::ip_pdomain_leak, b);
      p.v = db_at(slot::ip_pdomain_vdet, b);
      out.push_back(p);
    }
    return out;
  }
  double r0() const { return db_at(slot::ip_pdomain_rad, he_first()); }
  std::vector<float> times() const {
    std::vector<float> t;
    for (int64_t b = he_first(); b <= he_last(); ++b) t.push_back(db_at(slot::ip_pdomain_tdet, b));
    return t;
  }
};

double dist(const Particle& p, const double* q) {
  return std::sqrt(std::pow(p.x[0] - q[0], 2) + std::pow(p.x[1] - q[1], 2) +
                   std::pow(p.x[2] - q[2], 2));
}

}  // namespace

// One point at a corner, no radius: the particles within 8 r0 start at
// td + d/D exactly; every other one no sooner than the straight path
// allows, and away from the point at most 5 % later; slots without a
// detonation velocity detonate at once (-1).
TEST_F(Detonation, OnePointFrontFollowsTheStraightPath) {
  const double td = 1.0e-5;
  build(tnt_deck(point("0.0", "0.0", "0.0", "1.0e-5"), 50000));
  const double p[3] = {0, 0, 0};
  const double r = r0();
  ASSERT_GT(r, 0.0);
  int64_t seeds = 0, far = 0, reserved = 0;
  for (const Particle& q : particles()) {
    if (q.v == 0.0f) {
      EXPECT_EQ(q.t, -1.0f);
      ++reserved;
      continue;
    }
    const double d = dist(q, p);
    const double straight = td + d / kTnt;
    if (d <= 8.0 * r) {
      EXPECT_EQ(q.t, static_cast<float>(straight)) << d;
      ++seeds;
    } else {
      EXPECT_GE(q.t, static_cast<float>(straight) * (1.0f - 1e-6f)) << d;
      // The sparser layer of the packing along the charge faces bends the
      // front near the seeds: there the bound holds from 20 r0 on.
      const bool inner = std::min({q.x[0], q.x[1], q.x[2]}) > 3.0 * r;
      if (d > 20.0 * r || (d > 10.0 * r && inner)) {
        EXPECT_LE(q.t - td, 1.05 * (straight - td)) << d;
        ++far;
      }
    }
  }
  EXPECT_GT(seeds, 0);
  EXPECT_GT(far, 1000);
  EXPECT_GT(reserved, 0);
}

// Initiation flag 1: every particle within R starts at td + d/D; flag 0:
// the same R only limits the front, nothing beyond it is reached.
TEST_F(Detonation, RadiusSeedsOrLimits) {
  const double R = 0.05, td = 0.0;
  const double p[3] = {0.1, 0.05, 0.05};
  for (int flag : {1, 0}) {
    SCOPED_TRACE(flag);
    build(tnt_deck(point("0.1", "0.05", "0.05", "0.0", R, flag)));
    for (const Particle& q : particles()) {
      if (q.v == 0.0f) continue;
      const double d = dist(q, p);
      if (flag == 1 && d <= R) EXPECT_EQ(q.t, static_cast<float>(td + d / kTnt)) << d;
      if (flag == 0 && d > R) EXPECT_EQ(q.t, 1e20f) << d;
      if (flag == 0 && d < 0.8 * R) EXPECT_LT(q.t, 1e10f) << d;
    }
    TearDown();
    SetUp();
  }
}

// A point far outside the charge seeds only the nearest particle; two
// points give every particle the earlier of their times.
TEST_F(Detonation, FarPointAndTwoPoints) {
  build(tnt_deck(point("-1.0", "0.05", "0.05", "2.0e-5")));
  {
    const std::vector<Particle> all = particles();
    const double p[3] = {-1.0, 0.05, 0.05};
    double dmin = 1e30;
    for (const Particle& q : all)
      if (q.leak == 0) dmin = std::min(dmin, dist(q, p));
    int64_t at_start = 0;
    for (const Particle& q : all) {
      if (q.leak != 0) continue;
      const double d = dist(q, p);
      if (d <= 1.00001 * dmin) {
        EXPECT_EQ(q.t, static_cast<float>(2.0e-5 + d / kTnt));
        ++at_start;
      }
      EXPECT_GE(q.t, static_cast<float>(2.0e-5 + dmin / kTnt));
    }
    EXPECT_GE(at_start, 1);
  }
  TearDown();
  SetUp();
  build(tnt_deck(point("0.0", "0.0", "0.0", "0.0")));
  const std::vector<Particle> a = particles();
  TearDown();
  SetUp();
  build(tnt_deck(point("0.2", "0.1", "0.1", "5.0e-6")));
  const std::vector<Particle> b = particles();
  TearDown();
  SetUp();
  build(tnt_deck(point("0.0", "0.0", "0.0", "0.0") + point("0.2", "0.1", "0.1", "5.0e-6")));
  const std::vector<Particle> both = particles();
  ASSERT_EQ(both.size(), a.size());
  for (size_t i = 0; i < both.size(); ++i)
    if (both[i].v != 0.0f) {
      EXPECT_LE(both[i].t, std::min(a[i].t, b[i].t) * (1.0f + 1e-6f));
      EXPECT_GE(both[i].t, std::min(a[i].t, b[i].t) * 0.98f);
    }
}

// Times bitwise equal at one and four threads.
TEST_F(Detonation, SameTimesAtAnyThreadCount) {
  omp_set_num_threads(1);
  build(tnt_deck(point("0.0", "0.0", "0.0", "0.0"), 20000));
  const std::vector<float> one = times();
  TearDown();
  SetUp();
  omp_set_num_threads(4);
  build(tnt_deck(point("0.0", "0.0", "0.0", "0.0"), 20000));
  EXPECT_TRUE(one == times());
  omp_set_num_threads(2);
}
