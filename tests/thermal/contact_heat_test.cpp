// Heat across touching faces on a built model of two stacked hexahedra whose
// contact points are set by hand: the heat moved against the capacities of
// the face points, the covered fractions, the heat total of the command,
// the stiffness fallback, one-way commands, and the friction heat of the
// contact worker reaching the face heat entries.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "contact/contact_face_heat.h"
#include "contact/contact_records.h"
#include "contact_entry.h"
#include "database.h"
#include "element_classes.h"
#include "elements_entry.h"
#include "thermal/heat_fixture.h"
#include "thermal/thermal_internal.h"

namespace {

constexpr double kLower = 300.0, kUpper = 400.0, kRho = 1000.0, kCap = 2.0, kSize = 0.01;

// Two cubes of edge kSize, the lower (z in [0, s], part ID 1) and the upper (ID 2), with
// a CONTACT whose thermal function is `thermal` (a curve or function ID, 0
// none); card 4 carries the one-way flag, card 2 the penalty stiffness.
std::string stacked_deck(const std::string& functions, int32_t thermal, int32_t one_way,
                         double penalty) {
  std::ostringstream d;
  d.precision(17);
  d << "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0, 0.9\n*PROP_THERMAL\n5, 0.0, " << kCap
    << ", 1000.0, 0.0, 0.0, 0.0, 1\n*MAT_ELASTIC\n1, " << kRho << ", 1.0e7, 0.0, 0, 5\n"
    << "*PART\n\"lower\"\n1, 1\n*PART\n\"upper\"\n2, 1\n*NODE\n";
  const double corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int32_t block = 0; block < 2; ++block)
    for (int32_t layer = 0; layer < 2; ++layer)
      for (int32_t c = 0; c < 4; ++c)
        d << 10 * block + 4 * layer + c + 1 << ", " << corner[c][0] * kSize << ", "
          << corner[c][1] * kSize << ", " << (block + layer) * kSize << "\n";
  d << "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n2, 2, 11, 12, 13, 14, 15, 16, 17, 18\n"
    << "*INITIAL_TEMPERATURE\n6, 1, 0, " << kLower << "\n*INITIAL_TEMPERATURE\n6, 2, 0, " << kUpper
    << "\n"
    << functions << "*CONTACT\n\"heat\"\n1\n6, 2, 6, 1, 0.0, " << penalty << "\n0\n0, 0, "
    << thermal << ", 0.0, " << one_way << "\n*END\n";
  return d.str();
}

class ContactHeat : public HeatTest {
 protected:
  void build_stacked(const std::string& functions, int32_t thermal, int32_t one_way = 0,
                     double penalty = 1.0e9) {
    build(stacked_deck(functions, thermal, one_way, penalty));
    compute_face_area_(0);
    // The per-cycle contact set-up: the triangles' elements and areas.
    csup_setup_();
    ASSERT_GE(ig(kContactPointCount), 1);
    rg(kCurrentTime) = 1e-3;
    rg(kTimeStep) = 1e-4;
  }
  // The face of triangle t and the height of its centre.
  static int32_t face_of(int32_t t) { return db_at(slot::ip_csup_face, t); }
  static double centre_z(int32_t f) { return db_at(slot::ip_face_center, 3LL * f); }
  static int32_t part_of(int32_t t) { return std::abs(db_at(slot::ip_csup_part, t)); }
  // Triangles on the touching faces: the lower block's top, the upper's bottom.
  std::vector<int32_t> touching(int32_t part) const {
    std::vector<int32_t> out;
    for (int32_t t = 1; t <= ig(kContactTriangleCount); ++t)
      if (part_of(t) == part && std::fabs(centre_z(face_of(t)) - kSize) < 1e-9) out.push_back(t);
    return out;
  }
  // Every point of the triangles of `from` touches the first triangle of
  // `to`, at penetration d; all other points touch nothing.
  void touch(int32_t from, int32_t to, float d) {
    for (int32_t j = 1; j <= ig(kContactPointCount); ++j) {
      db_at(slot::ip_csup_master, j) = 0;
      db_at(slot::ip_csup_pene, j) = 0.0f;
    }
    const int32_t m = touching(to).front();
    for (int32_t t : touching(from))
      for (int32_t j = db_at(slot::ip_csup_ptr_pene, t); j < db_at(slot::ip_csup_ptr_pene, t + 1);
           ++j) {
        db_at(slot::ip_csup_master, j) = m;
        db_at(slot::ip_csup_pene, j) = d;
      }
  }
  int32_t points_of(const std::vector<int32_t>& triangles) const {
    int32_t n = 0;
    for (int32_t t : triangles)
      n += db_at(slot::ip_csup_ptr_pene, t + 1) - db_at(slot::ip_csup_ptr_pene, t);
    return n;
  }
  // Sum of C T over all points of element e (1 lower, 2 upper).
  static double heat_of(int32_t id) {
    double s = 0.0;
    const int32_t e = index_of(id);
    for (int32_t p = 1; p <= 8; ++p)
      s += kRho * kCap * ip_volume_(e, kHexl, p) * temperature(id, p);
    return s;
  }
  static double face_capacity() { return 4.0 * kRho * kCap * kSize * kSize * kSize / 8.0; }
  static double shield(int32_t f) { return db_at(slot::ip_face_shield, f); }
  static double heat_total() { return contact_rdat(1, csup_rdat::kHeatTransfer); }
};

TEST_F(ContactHeat, HeatMovesAtTheConductanceAndIsConserved) {
  build_stacked("*CURVE\n34\n0.0, 50.0\n1.0e12, 50.0\n", 34);
  const double total = heat_of(1) + heat_of(2);
  touch(2, 1, 1e-6f);
  const std::vector<int32_t> upper = touching(2);
  const int32_t n = points_of(upper);
  ASSERT_GT(n, 0);
  thermal_contact_();
  // Every point: (h/2) (area / points of its triangle) dt times the law.
  double expected = 0.0;
  const double c = face_capacity();
  for (int32_t t : upper) {
    const int32_t np = db_at(slot::ip_csup_ptr_pene, t + 1) - db_at(slot::ip_csup_ptr_pene, t);
    const double g = 25.0 * db_at(slot::ip_csup_area, t) / np * rg(kTimeStep);
    const double k = g * 2.0 / c;
    expected += np * g * (1.0 - std::exp(-k)) / k * (kUpper - kLower);
  }
  EXPECT_NEAR(heat_total(), expected, 1e-9 * expected);
  EXPECT_NEAR(heat_of(2), kRho * kCap * kSize * kSize * kSize * kUpper - expected, 1e-9 * total);
  EXPECT_NEAR(heat_of(1) + heat_of(2), total, 1e-12 * total);
  // Both faces are covered as a whole.
  const int32_t fu = face_of(upper.front()), fl = face_of(touching(1).front());
  EXPECT_NEAR(shield(fu), 1.0, 1e-6);
  EXPECT_GT(shield(fl), 0.0);
  // Many calls: the sum of C T holds, the total heat moved is the heat the upper block gave.
  for (int k = 0; k < 200; ++k) {
    rg(kCurrentTime) += rg(kTimeStep);
    thermal_contact_();
  }
  EXPECT_NEAR(heat_of(1) + heat_of(2), total, 1e-9 * total);
  const double given = kRho * kCap * kSize * kSize * kSize * kUpper - heat_of(2);
  EXPECT_NEAR(heat_total(), given, 1e-5 * given);
}

TEST_F(ContactHeat, EqualTemperaturesStillCoverBothFaces) {
  build_stacked("*CURVE\n34\n0.0, 50.0\n1.0e12, 50.0\n", 34);
  for (int32_t id : {1, 2})
    for (int32_t p = 1; p <= 8; ++p) store_history_variable_(index_of(id), kHexl, p, 7, 350.0);
  touch(2, 1, 1e-6f);
  thermal_contact_();
  EXPECT_EQ(heat_total(), 0.0);
  for (int32_t p = 1; p <= 8; ++p) EXPECT_EQ(temperature(2, p), 350.0);
  EXPECT_NEAR(shield(face_of(touching(2).front())), 1.0, 1e-6);
  EXPECT_GT(shield(face_of(touching(1).front())), 0.0);
}

TEST_F(ContactHeat, ACommandOutsideItsActivationWindowMovesNoHeat) {
  // The points keep the partner and penetration of their last active cycle
  // (a deactivated command no longer searches); the window decides.
  struct Window {
    double activation, deactivation;
    bool moves;
  };
  // The last one is active: the windows run in this order on one model.
  const Window windows[] = {{0.0, -1.0, false}, {1.0e30, 2.0e30, false}, {0.0, 1.0e30, true}};
  build_stacked("*CURVE\n34\n0.0, 50.0\n1.0e12, 50.0\n", 34);
  for (const Window& w : windows) {
    contact_rdat(1, csup_rdat::kActivationTime) = w.activation;
    contact_rdat(1, csup_rdat::kDeactivationTime) = w.deactivation;
    touch(2, 1, 1e-6f);
    thermal_contact_();
    const int32_t fu = face_of(touching(2).front());
    if (w.moves) {
      EXPECT_GT(heat_total(), 0.0);
      EXPECT_NEAR(shield(fu), 1.0, 1e-6);
      continue;
    }
    EXPECT_EQ(heat_total(), 0.0) << w.activation << " " << w.deactivation;
    for (int32_t p = 1; p <= 8; ++p) EXPECT_EQ(temperature(2, p), kUpper);
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) EXPECT_EQ(shield(f), 0.0) << f;
  }
}

TEST_F(ContactHeat, TrianglesThatNoLongerTakePartMoveNoHeat) {
  // A triangle out of the contact (flag bit 1 clear, or bit 2 set: outside
  // its geometry) keeps the partners of its last cycle.
  build_stacked("*CURVE\n34\n0.0, 50.0\n1.0e12, 50.0\n", 34);
  touch(2, 1, 1e-6f);
  const int32_t touched = touching(1).front();
  const std::vector<int32_t> own = touching(2);
  struct Case {
    bool touched_off, own_off;
    int32_t flag;
  };
  const Case cases[] = {{true, false, 0}, {true, false, 3}, {false, true, 0}, {false, true, 3}};
  for (const Case& c : cases) {
    std::vector<int32_t> saved;
    for (int32_t t = 1; t <= ig(kContactTriangleCount); ++t)
      saved.push_back(db_at(slot::ip_csup_active, t));
    ASSERT_EQ(saved[static_cast<size_t>(touched - 1)] & 3, 1);
    if (c.touched_off) db_at(slot::ip_csup_active, touched) = c.flag;
    if (c.own_off)
      for (int32_t t : own) db_at(slot::ip_csup_active, t) = c.flag;
    thermal_contact_();
    EXPECT_EQ(heat_total(), 0.0) << c.touched_off << " " << c.flag;
    for (int32_t p = 1; p <= 8; ++p) EXPECT_EQ(temperature(2, p), kUpper);
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) EXPECT_EQ(shield(f), 0.0) << f;
    for (int32_t t = 1; t <= ig(kContactTriangleCount); ++t)
      db_at(slot::ip_csup_active, t) = saved[static_cast<size_t>(t - 1)];
  }
  thermal_contact_();
  EXPECT_GT(heat_total(), 0.0);
}

TEST_F(ContactHeat, WithoutAThermalFunctionNothingChanges) {
  build_stacked("", 0);
  touch(2, 1, 1e-6f);
  thermal_contact_();
  EXPECT_EQ(heat_total(), 0.0);
  for (int32_t p = 1; p <= 8; ++p) EXPECT_EQ(temperature(2, p), kUpper);
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) EXPECT_EQ(shield(f), 0.0) << f;
}

TEST_F(ContactHeat, TheConductanceFollowsThePressureAndAZeroStiffnessTakesThePartStiffness) {
  // h = p: the pressure is the stiffness times the mean penetration.
  struct Case {
    const char* name;
    double penalty;
  };
  for (const Case& k : {Case{"card stiffness", 1.0e9}, Case{"part stiffness", 0.0}}) {
    SCOPED_TRACE(k.name);
    build_stacked("*FUNCTION\n35\np\n", 35, 0, k.penalty);
    const double stiffness = k.penalty != 0.0 ? k.penalty
                                              : std::min<double>(db_at(slot::ip_csup_pstiff, 1),
                                                                 db_at(slot::ip_csup_pstiff, 2));
    ASSERT_GT(stiffness, 0.0);
    touch(2, 1, 1e-6f);
    thermal_contact_();
    const double h = stiffness * static_cast<double>(1e-6f);
    double expected = 0.0;
    const double c = face_capacity();
    for (int32_t t : touching(2)) {
      const int32_t np = db_at(slot::ip_csup_ptr_pene, t + 1) - db_at(slot::ip_csup_ptr_pene, t);
      const double g = 0.5 * h * db_at(slot::ip_csup_area, t) / np * rg(kTimeStep);
      const double kk = g * 2.0 / c;
      expected += np * g * std::min(-std::expm1(-kk), 0.5) / kk * (kUpper - kLower);
    }
    EXPECT_NEAR(heat_total(), expected, 1e-6 * expected);
    TearDown();
    SetUp();
  }
}

TEST_F(ContactHeat, AOneWayContactConductsWithTheWholeConductance) {
  double moved[2];
  for (int32_t one_way : {0, 1}) {
    build_stacked("*CURVE\n34\n0.0, 5.0\n1.0e12, 5.0\n", 34, one_way);
    touch(2, 1, 1e-6f);
    thermal_contact_();
    moved[one_way] = heat_total();
    TearDown();
    SetUp();
  }
  // The same points: twice the heat (the exchange is far from its limits).
  EXPECT_NEAR(moved[1], 2.0 * moved[0], 1e-4 * moved[1]);
}

TEST_F(ContactHeat, AFacePairWithManyStiffPointsMeetsAtTheMeanWithoutPassingIt) {
  build_stacked("*CURVE\n34\n0.0, 1.0e12\n1.0e12, 1.0e12\n", 34);
  touch(2, 1, 1e-6f);
  const int32_t fu = face_of(touching(2).front()), fl = face_of(touching(1).front());
  for (int k = 0; k < 5; ++k) {
    thermal_contact_();
    double tu = 0.0, tl = 0.0;
    std::array<int32_t, 16> pts{};
    int32_t n = 0;
    element_face_ip_list_(kHexl, local_face_of(index_of(2), kHexl, fu), pts, n);
    for (int32_t i = 0; i < n; ++i) tu += temperature(2, pts[i]) / n;
    element_face_ip_list_(kHexl, local_face_of(index_of(1), kHexl, fl), pts, n);
    for (int32_t i = 0; i < n; ++i) tl += temperature(1, pts[i]) / n;
    EXPECT_GE(tu, tl - 1e-9) << k;
    rg(kCurrentTime) += rg(kTimeStep);
  }
}

TEST_F(ContactHeat, WorkerFrictionHeatReachesTheFacesAfterTheJoin) {
  build_stacked("", 0);
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces; ++f) db_at(slot::ip_face_dq, f) = f == 1 ? 0.0 : kNoFrictionHeat;
  db_at(slot::ip_face_t, 1) = 123.0;
  contact_face_heat_start_();
  double* t = nullptr;
  double* heat = nullptr;
  ASSERT_TRUE(contact_face_heat_buffers_(t, heat));
  EXPECT_EQ(t[0], 123.0);
  // The heat step changes the model's entries while the worker runs.
  db_at(slot::ip_face_t, 1) = 200.0;
  heat[0] += 3.0;
  heat[1] += 5.0;
  EXPECT_EQ(t[0], 123.0);
  EXPECT_EQ(db_at(slot::ip_face_dq, 1), 0.0);
  contact_face_heat_join_();
  EXPECT_EQ(db_at(slot::ip_face_dq, 1), 3.0);
  // A face without friction heat keeps its marker.
  EXPECT_EQ(db_at(slot::ip_face_dq, 2), kNoFrictionHeat);
  EXPECT_EQ(heat[0], 0.0);
  EXPECT_EQ(heat[1], 0.0);
}

// Slabs of n x n x 1 hexahedra of 1 cm, the upper (part ID 2) on the lower,
// with temperatures that vary along the slabs.
std::string slabs_deck(int n) {
  std::ostringstream d;
  d.precision(17);
  d << "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0, 0.9\n*PROP_THERMAL\n5, 0.0, 1.0, 1000.0, 0.0, "
       "0.0, 0.0, 1\n*MAT_ELASTIC\n1, 1000.0, 1.0e7, 0.0, 0, 5\n*PART\n\"lower\"\n1, "
       "1\n*PART\n\"upper\"\n2, 1\n*NODE\n";
  const int m = n + 1;
  const auto node = [m](int b, int i, int j, int k) {
    return 1 + b * 2 * m * m + i + m * (j + m * k);
  };
  for (int b = 0; b < 2; ++b)
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i)
          d << node(b, i, j, k) << ", " << 0.01 * i << ", " << 0.01 * j << ", " << 0.01 * (b + k)
            << "\n";
  d << "*ELEMENT_SOLID\n";
  int id = 0;
  for (int b = 0; b < 2; ++b)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        d << ++id << ", " << b + 1 << ", " << node(b, i, j, 0) << ", " << node(b, i + 1, j, 0)
          << ", " << node(b, i + 1, j + 1, 0) << ", " << node(b, i, j + 1, 0) << ", "
          << node(b, i, j, 1) << ", " << node(b, i + 1, j, 1) << ", " << node(b, i + 1, j + 1, 1)
          << ", " << node(b, i, j + 1, 1) << "\n";
  d << "*INITIAL_TEMPERATURE\n6, 1, 9, 0.0\n*INITIAL_TEMPERATURE\n6, 2, 10, 0.0\n"
    << "*FUNCTION\n9\n300.0 + 1000.0 * (x + 0.5 * y)\n*FUNCTION\n10\n500.0 - 800.0 * (x + y)\n"
    << "*CURVE\n34\n0.0, 1.0e5\n1.0e12, 1.0e5\n*CONTACT\n\"heat\"\n1\n6, 2, 6, 1, 0.0, "
       "1.0e9\n0\n0, 0, 34\n*END\n";
  return d.str();
}

// Every point of the upper slab's bottom touches the lower slab's triangle
// below its own, on many triangles at once: the result on 1 and on 4 threads
// is the same to the last bit.
TEST_F(ContactHeat, ManyTouchingTrianglesGiveTheSameTemperaturesOnAnyThreadCount) {
  std::vector<double> result[2];
  const int threads[2] = {1, 4};
  for (int run = 0; run < 2; ++run) {
    omp_set_num_threads(threads[run]);
    build(slabs_deck(16));
    compute_face_area_(0);
    csup_setup_();
    rg(kCurrentTime) = 1e-3;
    rg(kTimeStep) = 1e-4;
    const int32_t triangles = ig(kContactTriangleCount);
    // Triangles by part, face centre and corner set: the lower partner of an
    // upper triangle is the first lower triangle on the face below it.
    const auto centre = [](int32_t t, int c) {
      return db_at(slot::ip_face_center, 3LL * db_at(slot::ip_csup_face, t) - 3 + c + 1);
    };
    int32_t touching = 0;
    for (int32_t t = 1; t <= triangles; ++t) {
      if (part_of(t) != 2 || std::fabs(centre(t, 2) - 0.01) > 1e-9) continue;
      int32_t below = 0;
      for (int32_t u = 1; u <= triangles && below == 0; ++u)
        if (part_of(u) == 1 && std::fabs(centre(u, 2) - 0.01) < 1e-9 &&
            std::fabs(centre(u, 0) - centre(t, 0)) < 1e-9 &&
            std::fabs(centre(u, 1) - centre(t, 1)) < 1e-9)
          below = u;
      ASSERT_NE(below, 0);
      ++touching;
      for (int32_t j = db_at(slot::ip_csup_ptr_pene, t); j < db_at(slot::ip_csup_ptr_pene, t + 1);
           ++j) {
        db_at(slot::ip_csup_master, j) = below;
        db_at(slot::ip_csup_pene, j) = 1e-7f;
      }
    }
    ASSERT_GE(touching, 256);
    for (int k = 0; k < 5; ++k) {
      thermal_contact_();
      rg(kCurrentTime) += rg(kTimeStep);
    }
    for (int32_t e = 1; e <= solid_element_count(kHexl); ++e)
      for (int32_t p = 1; p <= 8; ++p) {
        double t = 0.0;
        get_history_variable_(e, kHexl, p, 7, t);
        result[run].push_back(t);
      }
    result[run].push_back(heat_total());
    TearDown();
    SetUp();
  }
  omp_set_num_threads(2);
  ASSERT_EQ(result[0].size(), result[1].size());
  EXPECT_GT(result[0].back(), 0.0);
  for (size_t k = 0; k < result[0].size(); ++k) ASSERT_EQ(result[0][k], result[1][k]) << k;
}

}  // namespace
