// Detonation times of explosive particles made by the generator: the front
// from a point reaches every particle no sooner than the straight distance
// over the detonation velocity allows, the particles next to the point at
// exactly that time; and the run-time front of a time-triggered point.
#include "particles/setup/particle_detonation.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_ids.h"
#include "model/build/build_test_support.h"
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
    run_build_to_particles(state);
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
  // The detonation routine run again over the HE range with the info echo
  // on; what it printed.
  std::string rerun_with_echo() {
    ig(kLogFilesFlag) = 1;
    unit_flush(kUnitInfo);
    const auto before = std::filesystem::file_size(folder_ / "kestrom.info");
    for (int64_t b = he_first(); b <= he_last(); ++b) db_at(slot::ip_pdomain_tdet, b) = 1e10f;
    double t1 = 1e20, t2 = 1e20;
    pdomain::init_particle_domain_det_time_(he_first(), he_last(), t1, t2, nullptr);
    ig(kLogFilesFlag) = 0;
    unit_flush(kUnitInfo);
    std::ifstream in(folder_ / "kestrom.info");
    std::stringstream info;
    info << in.rdbuf();
    return info.str().substr(static_cast<size_t>(before));
  }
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
  // The run-time front of a timed point.
  const std::string timed =
      tnt_deck("*FUNCTION\n9\nt - 1.0e-4\n" + point("0.2", "0.05", "0.05", "fcn(9)"), 20000);
  std::vector<float> fired[2];
  for (int k = 0; k < 2; ++k) {
    TearDown();
    SetUp();
    omp_set_num_threads(k == 0 ? 1 : 4);
    build(timed);
    pdomain::init_particle_domain_det_time_2_(db_at(slot::ip_pdomain_fdet, he_first()), 1.0e-4,
                                              he_first(), he_last());
    fired[k] = times();
  }
  EXPECT_TRUE(fired[0] == fired[1]);
  EXPECT_LT(*std::max_element(fired[0].begin(), fired[0].end()), 1e10f);
  omp_set_num_threads(2);
}

namespace {

std::string box_geometry(int id, const std::string& corners) {
  return "*GEOMETRY_BOX\n\"b" + std::to_string(id) + "\"\n" + std::to_string(id) + ", 0\n" +
         corners + "\n";
}
constexpr float kWindowUnset = 1e20f;
float window(int k) {
  return db_at(slot::ip_pdomain_rdata, pdomain::rdata::kDetonationWindow + k);
}

}  // namespace

// Without a command nothing is printed: the slots without a detonation
// velocity detonate at once, the others keep the preset, the window stays.
TEST_F(Detonation, NoCommandKeepsThePreset) {
  build(tnt_deck(""));
  int64_t reserved = 0;
  for (const Particle& q : particles()) {
    EXPECT_EQ(q.t, q.v == 0.0f ? -1.0f : 1e10f);
    reserved += q.v == 0.0f;
  }
  EXPECT_GT(reserved, 0);
  EXPECT_EQ(window(0), kWindowUnset);
  EXPECT_EQ(window(1), kWindowUnset);
  EXPECT_EQ(rerun_with_echo(), "");
}

// The window from the latest and earliest times: T1 = 2 tmax - tmin,
// T2 = T1 + 2 (tmax - tmin); and the echo of the command, byte for byte.
TEST_F(Detonation, WindowAndEcho) {
  build(tnt_deck("*FUNCTION\n9\nt - 1.0e-4\n" + point("0.0", "0.0", "0.0", "2.0e-5") +
                 "*PARTICLE_DETONATION\n\"late\"\n4, 0\n0.2, fcn(9), 0.1, fcn(9), 0.5, 0, 0, 1\n"));
  double tmax = 0.0;
  for (const Particle& q : particles())
    if (q.leak != 1) tmax = std::max(tmax, double{q.t});
  ASSERT_LT(tmax, 1e-4);
  const double tmin = 0.0;  // the function time counts as 0
  EXPECT_EQ(window(0), static_cast<float>(2.0 * tmax - tmin));
  EXPECT_EQ(window(1), static_cast<float>(2.0 * tmax - tmin + 2.0 * (tmax - tmin)));
  EXPECT_EQ(rerun_with_echo(),
            "[ PARTICLE DETONATION ]\n\n"
            "  TITLE                      -no title-\n"
            "  Point ID                    1\n"
            "  xd                          0.0\n"
            "  yd                          0.0\n"
            "  zd                          0.0\n"
            "  td                          0.00002\n"
            "  R                           1.0000E+10\n"
            "  Geometry ID                 0\n"
            "  Sub-domain ID               0\n\n"
            "  TITLE                       late\n"
            "  Point ID                    4\n"
            "  xd                          0.2\n"
            "  yd - function ID            9\n"
            "  zd                          0.1\n"
            "  td - function ID            9\n"
            "  R                           0.5\n"
            "  Geometry ID                 0\n"
            "  Sub-domain ID               1\n\n");
}

// A geometry seeds every particle inside it at td; the front goes on from
// there.
TEST_F(Detonation, GeometrySeedsItsParticles) {
  const double td = 3.0e-6;
  build(tnt_deck(box_geometry(5, "0.0, 0.0, 0.0, 0.05, 0.1, 0.1") +
                 point("0.0", "0.0", "0.0", "3.0e-6", 0.0, 0, 5)));
  int64_t inside = 0;
  for (const Particle& q : particles()) {
    if (q.v == 0.0f) continue;
    if (q.x[0] <= 0.05) {
      EXPECT_EQ(q.t, static_cast<float>(td));
      ++inside;
    } else {
      EXPECT_GE(q.t, static_cast<float>(td + (q.x[0] - 0.05) / kTnt) * (1.0f - 1e-6f));
      EXPECT_LT(q.t, 1e10f);
    }
  }
  EXPECT_GT(inside, 100);
}

// A constant velocity curve of D gives the times of TNT's own D; a
// sub-domain filter leaves the other sub-domain unreached.
TEST_F(Detonation, VelocityCurveAndSubdomainFilter) {
  build(tnt_deck(point("0.0", "0.0", "0.0", "0.0")));
  const std::vector<float> tnt = times();
  TearDown();
  SetUp();
  std::string user =
      tnt_deck(point("0.0", "0.0", "0.0", "0.0") + "*CURVE\n5\n0.0, 6930.0\n1.0, 6930.0\n");
  user.replace(user.find("TNT, 0\n0.0\n"), std::string("TNT, 0\n0.0\n").size(),
               "USER, 0\n1630.0, 7.0e9, 1.299, 0.315, -5.0\n");
  build(user);
  EXPECT_TRUE(times() == tnt);
  TearDown();
  SetUp();
  std::string two = tnt_deck(box_geometry(6, "0.0, 0.0, 0.0, 0.1, 0.1, 0.1") +
                                 box_geometry(7, "0.1, 0.0, 0.0, 0.2, 0.1, 0.1") +
                                 point("0.2", "0.1", "0.1", "0.0", 0.0, 0, 0, 2),
                             6000, "6");
  two.insert(two.find("*PARTICLE_DETONATION"), "*PARTICLE_HE\n\"right\"\n2, 0\nTNT, 7\n0.0\n0.0\n");
  build(two);
  int64_t right = 0, left = 0;
  for (int64_t b = he_first(); b <= he_last(); ++b) {
    if (db_at(slot::ip_pdomain_leak, b) != 0) continue;
    const float t = db_at(slot::ip_pdomain_tdet, b);
    const float x = db_at(slot::ip_pdomain_coord, pdomain::kCoordWords * (b - 1) + 1);
    if (x > 0.1f) {
      EXPECT_LT(t, 1e10f);
      ++right;
    } else {
      EXPECT_EQ(t, 1e20f);
      ++left;
    }
  }
  EXPECT_GT(right, 100);
  EXPECT_GT(left, 100);
}

// A point timed by a function is not propagated at build: its particles
// carry the function; a later timed point does not take them over, nor
// particles an earlier point reached.
TEST_F(Detonation, TimedPointsTagTheirParticles) {
  const std::string functions = "*FUNCTION\n9\nt - 1.0e-4\n*FUNCTION\n10\nt - 2.0e-4\n";
  build(tnt_deck(functions + point("0.0", "0.0", "0.0", "fcn(9)") +
                 point("0.2", "0.1", "0.1", "fcn(10)")));
  const int32_t c9 = db_at(slot::ip_pdomain_fdet, he_first());
  EXPECT_GT(c9, 0);
  for (int64_t b = he_first(); b <= he_last(); ++b) {
    EXPECT_EQ(db_at(slot::ip_pdomain_fdet, b), c9);
    for (int w = 1; w <= 3; ++w) EXPECT_EQ(db_at(slot::ip_pdomain_xdet, 3 * (b - 1) + w), 0);
    if (db_at(slot::ip_pdomain_vdet, b) != 0.0f) EXPECT_EQ(db_at(slot::ip_pdomain_tdet, b), 1e20f);
  }
  TearDown();
  SetUp();
  build(tnt_deck(functions + point("0.0", "0.0", "0.0", "0.0") +
                 point("fcn(9)", "0.1", "0.1", "fcn(10)")));
  for (int64_t b = he_first(); b <= he_last(); ++b) {
    if (db_at(slot::ip_pdomain_leak, b) == 1) continue;
    EXPECT_EQ(db_at(slot::ip_pdomain_fdet, b), 0);
    EXPECT_EQ(db_at(slot::ip_pdomain_xdet, 3 * (b - 1) + 1), 0);
  }
}

// The run-time front of a timed point: its seeds at t + d/D, every group
// particle no sooner than the straight path allows, the trigger cleared so
// that it fires once; constant coordinates start at the particle nearest
// the point; a slot without a velocity still gets a finite time.
TEST_F(Detonation, RunTimeFrontFiresOnce) {
  build(tnt_deck("*FUNCTION\n9\nt - 1.0e-4\n" + point("0.1", "0.05", "0.05", "fcn(9)")));
  const int32_t c = db_at(slot::ip_pdomain_fdet, he_first());
  ASSERT_GT(c, 0);
  const int64_t first = he_first(), last = he_last();
  const double r = r0();
  // Start particle: the one nearest the point.
  const double point_xyz[3] = {0.1, 0.05, 0.05};
  const std::vector<Particle> before = particles();
  size_t start = 0;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i].leak != 1 && dist(before[i], point_xyz) < dist(before[start], point_xyz))
      start = i;
  const double t = 1.5e-4;
  pdomain::init_particle_domain_det_time_2_(c, t, first, last);
  const std::vector<Particle> after = particles();
  int64_t finite = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    const Particle& q = after[i];
    EXPECT_EQ(db_at(slot::ip_pdomain_fdet, first + static_cast<int64_t>(i)), 0);
    if (q.leak == 1) continue;
    const double d = dist(q, after[start].x);
    const double v = q.v > 0.0f ? q.v : 1e-6;
    if (d <= 7.0 * r) EXPECT_EQ(q.t, static_cast<float>(t + d / v)) << d;
    if (q.v > 0.0f) EXPECT_GE(q.t, static_cast<float>(t + d / kTnt) * (1.0f - 1e-6f)) << d;
    EXPECT_LT(q.t, 1e20f);
    finite += q.t < 1e20f;
  }
  EXPECT_EQ(after[start].t, static_cast<float>(t));
  EXPECT_GT(finite, 1000);
  // Fired: a second call changes nothing.
  const std::vector<float> once = times();
  pdomain::init_particle_domain_det_time_2_(c, 2.0 * t, first, last);
  EXPECT_TRUE(times() == once);
}

// Messages against the command: a geometry without particles (265), a
// function with a geometry (309), an unknown function (143) or geometry (5).
TEST_F(Detonation, MessagesNameTheCommand) {
  struct Case {
    std::string commands, message;
  };
  const Case cases[] = {
      {box_geometry(5, "0.3, 0.0, 0.0, 0.4, 0.1, 0.1") +
           point("0.0", "0.0", "0.0", "0.0", 0.0, 0, 5),
       "No particles inside geometry"},
      {"*FUNCTION\n9\nt\n" + box_geometry(5, "0.0, 0.0, 0.0, 0.1, 0.1, 0.1") +
           point("0.0", "0.0", "0.0", "fcn(9)", 0.0, 0, 5),
       "Not possible to combine function with a geometry"},
      {point("fcn(99)", "0.0", "0.0", "0.0"), "Invalid function ID"},
      {point("0.0", "0.0", "0.0", "0.0", 0.0, 0, 77), "Invalid geometry ID"},
  };
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  for (const Case& c : cases)
    EXPECT_STOP_SAYING(build(tnt_deck(c.commands)),
                       "Error in command \\*PARTICLE_DETONATION(.|\n)*" + c.message);
}

namespace {

// Arrays of n particles a test fills.
struct Filled {
  std::vector<float> coord, tdet, rad, vdet;
  std::vector<int32_t> leak, xdet, fdet, type;
  explicit Filled(int64_t n)
      : coord(static_cast<size_t>(pdomain::kCoordWords * n), 0.0f),
        tdet(static_cast<size_t>(n), 1e20f),
        rad(static_cast<size_t>(n), 0.001f),
        vdet(static_cast<size_t>(n), 1000.0f),
        leak(static_cast<size_t>(n), 0),
        xdet(static_cast<size_t>(3 * n), 0),
        fdet(static_cast<size_t>(n), 0),
        type(static_cast<size_t>(n), 1) {}
  pdomain::DetonationArrays arrays() {
    pdomain::DetonationArrays a;
    a.coord = coord.data();
    a.tdet = tdet.data();
    a.leak = leak.data();
    a.rad = rad.data();
    a.xdet = xdet.data();
    a.fdet = fdet.data();
    a.vdet = vdet.data();
    a.type = type.data();
    a.n = static_cast<int64_t>(tdet.size());
    return a;
  }
};

}  // namespace

// The grid holds at most one cell per particle, every active particle once,
// in decreasing index within a cell; particles all at one point share one
// cell.
TEST(DetonationGrid, CellsAndOrder) {
  Filled row(200);
  for (int64_t i = 0; i < 200; ++i) row.coord[pdomain::kCoordWords * i] = 0.001f * i;
  row.leak[7] = 1;
  const pdomain::DetonationGrid g = pdomain::build_detonation_grid(row.arrays(), 0.008);
  EXPECT_LE(g.cells(), 200);
  EXPECT_EQ(g.start.back(), 199);
  for (int64_t c = 0; c < g.cells(); ++c)
    for (int64_t q = g.start[c] + 1; q < g.start[c + 1]; ++q) EXPECT_GT(g.list[q - 1], g.list[q]);
  EXPECT_EQ(std::count(g.list.begin(), g.list.end(), 7), 0);
  Filled point(50);
  for (int64_t i = 0; i < 50; ++i) point.coord[pdomain::kCoordWords * i] = 0.5f;
  const pdomain::DetonationGrid one = pdomain::build_detonation_grid(point.arrays(), 0.008);
  EXPECT_EQ(one.cells(), 1);
  EXPECT_EQ(one.start.back(), 50);
}

// A trigger group all at one point: one cell, every particle at t.
TEST(DetonationGrid, RunTimeFrontAtOnePoint) {
  Filled point(20);
  for (int64_t i = 0; i < 20; ++i) point.fdet[static_cast<size_t>(i)] = 3;
  pdomain::DetonationArrays a = point.arrays();
  pdomain::clear_detonation_start_points();
  pdomain::detonation_times_at_run(a, 3, 2.0e-4);
  for (int64_t i = 0; i < 20; ++i) {
    EXPECT_EQ(point.tdet[static_cast<size_t>(i)], 2.0e-4f);
    EXPECT_EQ(point.fdet[static_cast<size_t>(i)], 0);
  }
}

// Function-driven coordinates: the front starts at the particle the caller
// marked; a slot without a velocity gets a finite time.
TEST(DetonationGrid, RunTimeFrontFromTheMarkedParticle) {
  Filled row(100);
  for (int64_t i = 0; i < 100; ++i) {
    row.coord[pdomain::kCoordWords * i] = 0.001f * i;
    row.fdet[static_cast<size_t>(i)] = 4;
  }
  row.tdet[60] = -1e20f;
  row.vdet[90] = 0.0f;
  pdomain::DetonationArrays a = row.arrays();
  pdomain::clear_detonation_start_points();
  pdomain::detonation_times_at_run(a, 4, 1.0e-3);
  EXPECT_EQ(row.tdet[60], 1.0e-3f);
  for (int64_t i = 0; i < 100; ++i) {
    const double d = std::fabs(0.001 * (i - 60));
    EXPECT_LT(row.tdet[static_cast<size_t>(i)], 1e20f) << i;
    if (i != 90)
      EXPECT_GE(row.tdet[static_cast<size_t>(i)], (1.0e-3 + d / 1000.0) * (1 - 1e-6)) << i;
  }
}

// A velocity curve at run time: the curve's value at the distance from the
// start point (a constant 6930 m/s here), not the stored curve index.
TEST_F(Detonation, RunTimeFrontWithAVelocityCurve) {
  std::string user = tnt_deck("*FUNCTION\n9\nt - 1.0e-4\n*CURVE\n5\n0.0, 6930.0\n1.0, 6930.0\n" +
                              point("0.0", "0.0", "0.0", "fcn(9)"));
  user.replace(user.find("TNT, 0\n0.0\n"), std::string("TNT, 0\n0.0\n").size(),
               "USER, 0\n1630.0, 7.0e9, 1.299, 0.315, -5.0\n");
  build(user);
  const int32_t c = db_at(slot::ip_pdomain_fdet, he_first());
  ASSERT_GT(c, 0);
  const double t = 2.0e-4;
  pdomain::init_particle_domain_det_time_2_(c, t, he_first(), he_last());
  const std::vector<Particle> all = particles();
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].leak != 1 && all[i].t < all[start].t) start = i;
  int64_t reached = 0;
  for (const Particle& q : all) {
    if (q.leak == 1 || q.v == 0.0f) continue;
    ASSERT_LT(q.v, 0.0f);
    const double d = dist(q, all[start].x);
    EXPECT_GE(q.t, static_cast<float>(t + d / kTnt) * (1.0f - 1e-6f)) << d;
    EXPECT_LT(q.t, static_cast<float>(t + 2.0 * d / kTnt + 1e-5)) << d;
    ++reached;
  }
  EXPECT_GT(reached, 1000);
}

// Two particles per placement site: after the first sweep each particle is
// reached from its own site number, so both layers of the charge burn, each
// no sooner than the straight path allows.
TEST_F(Detonation, SiteNumbersKeepTheirOwnFronts) {
  std::string text = tnt_deck(point("0.0", "0.0", "0.0", "0.0"), 12000);
  text.replace(text.find("\"charge\"\n1, 0\n"), std::string("\"charge\"\n1, 0\n").size(),
               "\"charge\"\n1, 2\n");
  build(text);
  const double p[3] = {0, 0, 0};
  int64_t placed = 0;
  for (const Particle& q : particles()) {
    if (q.leak != 0) continue;
    ++placed;
    EXPECT_LT(q.t, 1e10f);
    EXPECT_GE(q.t, static_cast<float>(dist(q, p) / kTnt) * (1.0f - 1e-6f));
  }
  EXPECT_GT(placed, 1000);
}

// A command read from an included file with a transformation: the point
// moves with it and the radius scales with it.
TEST_F(Detonation, IncludeTransformMovesThePointAndScalesTheRadius) {
  const double R = 0.01, td = 0.0;
  build(tnt_deck(point("0.05", "0.025", "0.025", "0.0", R, 1)));
  // x -> (0, 0, 0) + 2 x
  const int32_t words[kIncludeTransformWords] = {0, 0, 0, 0, 0, 0};
  set_include_transform_record_(1, words);
  std::vector<double> state = {0.0, 0.0, 0.0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
  const int64_t filled = db_filled_length(kPoolR, slot::ip_transform_rdat);
  if (filled < 15) db_append(slot::ip_transform_rdat, state);
  for (int k = 0; k < 15; ++k) db_at(slot::ip_transform_rdat, k + 1) = state[k];
  db_at(db_sub(slot::ip_ikey, kKeywordParticleDetonation), 2) = 1;
  {
    double x[3] = {0.05, 0.025, 0.025}, r = R;
    include_transform_coordinate_(x, 1);
    include_transform_radius_(r, 1);
    ASSERT_DOUBLE_EQ(x[0], 0.1);
    ASSERT_DOUBLE_EQ(r, 2.0 * R);
  }
  for (int64_t b = he_first(); b <= he_last(); ++b) db_at(slot::ip_pdomain_tdet, b) = 1e10f;
  double t1 = 1e20, t2 = 1e20;
  pdomain::init_particle_domain_det_time_(he_first(), he_last(), t1, t2, nullptr);
  const double p[3] = {0.1, 0.05, 0.05};
  int64_t seeded = 0;
  for (const Particle& q : particles()) {
    if (q.v == 0.0f) continue;
    const double d = dist(q, p);
    if (d <= 2.0 * R) {
      EXPECT_EQ(q.t, static_cast<float>(td + d / kTnt)) << d;
      ++seeded;
    }
  }
  EXPECT_GT(seeded, 100);
}

// Two fronts, one limited by its radius, give the same times at one and four
// threads.
TEST_F(Detonation, TwoFrontsSameTimesAtAnyThreadCount) {
  const std::string deck = tnt_deck(
      point("0.0", "0.0", "0.0", "0.0", 0.12) + point("0.2", "0.1", "0.05", "3.0e-6"), 20000);
  std::vector<float> t[2];
  for (int k = 0; k < 2; ++k) {
    if (k > 0) {
      TearDown();
      SetUp();
    }
    omp_set_num_threads(k == 0 ? 1 : 4);
    build(deck);
    t[k] = times();
  }
  omp_set_num_threads(2);
  EXPECT_TRUE(t[0] == t[1]);
  EXPECT_LT(*std::max_element(t[0].begin(), t[0].end()), 1e10f);
}

// A second card cut short after the point: time 0, no radius limit.
TEST_F(Detonation, ShortCardTakesTimeZeroAndNoLimit) {
  build(tnt_deck("*PARTICLE_DETONATION\n1, 0\n0.0, 0.0, 0.0\n"));
  const double p[3] = {0, 0, 0};
  int64_t seeds = 0;
  for (const Particle& q : particles()) {
    if (q.v == 0.0f) continue;
    EXPECT_LT(q.t, 1e10f);
    const double d = dist(q, p);
    if (d <= 8.0 * r0()) {
      EXPECT_EQ(q.t, static_cast<float>(d / kTnt));
      ++seeds;
    }
  }
  EXPECT_GT(seeds, 0);
}
