// Heat across interfaces: the face integration-point lists, the lookup of a
// global face's points, the exchange law and its per-face limit, and the
// spreading of a face's change over its points.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <set>
#include <vector>

#include "clocks.h"
#include "database.h"
#include "element_classes.h"
#include "thermal/heat_fixture.h"
#include "thermal/interface_heat.h"
#include "thermal/thermal_internal.h"

namespace {

// ---- Face integration-point lists -------------------------------------------------

struct FaceCounts {
  int32_t cls;
  std::array<int32_t, 6> counts;  // per local face, 0 beyond the class's faces
};

TEST(FaceIpList, CountsByClassAndFace) {
  // In the three prism rows faces 1 to 3 carry more points than faces 4 and 5 (4 against 3 for
  // kPril), so a mix-up of the two kinds of face shows in the counts.
  const FaceCounts table[] = {
      {kTetl, {1, 1, 1, 1, 0, 0}}, {kHexl, {4, 4, 4, 4, 4, 4}}, {kTetq, {3, 3, 3, 3, 0, 0}},
      {kHexq, {9, 9, 9, 9, 9, 9}}, {kTetc, {6, 6, 6, 6, 0, 0}}, {kHexc, {16, 16, 16, 16, 16, 16}},
      {kPril, {4, 4, 4, 3, 3, 0}}, {kPriq, {6, 6, 6, 3, 3, 0}}, {kPric, {12, 12, 12, 6, 6, 0}},
  };
  for (const FaceCounts& row : table)
    for (int32_t f = 1; f <= 6; ++f) {
      // Zeroed for each face: an entry that the call counts but does not write stays 0 and fails
      // the p >= 1 check below.
      std::array<int32_t, 16> list{};
      // Starts at -1 so that a call which leaves count unset cannot match a row that expects 0.
      int32_t count = -1;
      element_face_ip_list_(row.cls, f, list, count);
      EXPECT_EQ(count, row.counts[f - 1]) << row.cls << " face " << f;
      // Distinct points of the element.
      std::set<int32_t> seen(list.begin(), list.begin() + std::max(count, 0));
      // A set drops repeats, so its size equals count only when no point is listed twice.
      EXPECT_EQ(static_cast<int32_t>(seen.size()), count) << row.cls << " face " << f;
      for (int32_t p : seen) EXPECT_TRUE(p >= 1 && p <= kClassPoints[row.cls]) << p;
    }
}

TEST(FaceIpList, TetlHasItsOnePointOnEveryFace) {
  for (int32_t f = 1; f <= 4; ++f) {
    std::array<int32_t, 16> list{};
    int32_t count = 0;
    element_face_ip_list_(kTetl, f, list, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0], 1);
  }
}

TEST(FaceIpList, LinearHexahedronTakesTheFaceCorners) {
  // The points of a linear hexahedron lie next to the corners of the same number.
  for (int32_t f = 1; f <= 6; ++f) {
    std::array<int32_t, 16> list{};
    int32_t count = 0;
    element_face_ip_list_(kHexl, f, list, count);
    // The order is compared too, not just the membership: list[k] is 0-based while the corner
    // argument runs from 1 to 4.
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(list[k], local_face_corner(kHexl, f, k + 1));
  }
}

TEST(FaceIpList, NothingOutsideTheClasses) {
  std::array<int32_t, 16> list{};
  int32_t count = -1;
  for (int32_t cls : {0, 10, kShell}) {
    element_face_ip_list_(cls, 1, list, count);
    EXPECT_EQ(count, 0) << cls;
  }
  // A linear tetrahedron has faces 1 to 4, so 5 is the first number past its range.
  element_face_ip_list_(kTetl, 5, list, count);
  EXPECT_EQ(count, 0);
}

// ---- A global face's points -----------------------------------------------------------

class FacePoints : public HeatTest {
 protected:
  void SetUp() override {
    HeatTest::SetUp();
    BarDeck d;
    d.n = 2;
    d.temperatures = initial_temperature_of_part(1, 300.0);
    build(d.text());
  }
  // The face shared by the two hexahedra.
  static int32_t shared_face() {
    // ip_face_2 holds where a face's pairs start in ip_face_3, and the next entry is where they
    // end. Offsets 5 and 7 would mean two elements at the face. Reading f + 1 at the last face
    // needs one entry more than there are faces.
    for (int32_t f = 1; f <= ig(kFaceCount); ++f)
      if (db_at(slot::ip_face_2, f + 1) - db_at(slot::ip_face_2, f) == 2) return f;
    // Faces are numbered from 1, so 0 can stand for "none found"; the caller asserts on it.
    return 0;
  }
  void lookup(int32_t f, int32_t& e, int32_t& c, int32_t& slot, std::array<int32_t, 16>& list,
              int32_t& count) {
    // The parameter slot does not hide the namespace here, since a name before :: is looked up
    // among namespaces and types, not variables. The tables are passed as pointers to their entry
    // 1.
    thermal_contact_face_2_ip_(f, &db_at(slot::ip_face_2, 1), &db_at(slot::ip_face_3, 1),
                               &db_at(slot::ip_face_ext, 1), e, c, slot, list, count);
  }
};

TEST_F(FacePoints, AFaceFlaggedMinusOneGoesToTheSecondElement) {
  const int32_t f = shared_face();
  ASSERT_NE(f, 0);
  const int32_t first = db_at(slot::ip_face_2, f);
  // Pair j has its element at 2j - 1. With first = 3 the two elements of the face are at entries 5
  // and 7.
  const int32_t e1 = db_at(slot::ip_face_3, 2LL * first - 1);
  const int32_t e2 = db_at(slot::ip_face_3, 2LL * first + 1);
  ASSERT_NE(e1, e2);
  for (int32_t flag : {0, 1, -1}) {
    // Written straight into the database, which lookup() hands over by pointer, so the next call
    // sees it. Flags 0 and 1 must both give the first element.
    db_at(slot::ip_face_ext, f) = flag;
    int32_t e = 0, c = 0, slot_t = 0, count = 0;
    std::array<int32_t, 16> list{};
    lookup(f, e, c, slot_t, list, count);
    EXPECT_EQ(e, flag == -1 ? e2 : e1) << flag;
    EXPECT_EQ(c, kHexl);
    // 7 is the history variable under which the tie tests read and store a point's temperature.
    EXPECT_EQ(slot_t, 7);
    ASSERT_EQ(count, 4);
    // The element's own local face of f.
    const int32_t local = local_face_of(e, c, f);
    // local_face_of gives 0 for a face the element does not hold, which must not go on as a face
    // number.
    ASSERT_NE(local, 0);
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(list[k], local_face_corner(kHexl, local, k + 1));
  }
}

TEST_F(FacePoints, AFaceNotInItsElementsListHasNoPoints) {
  // Face 1 with a pair table that names an element that does not hold it.
  const int32_t f = 1;
  const int32_t first = db_at(slot::ip_face_2, f);
  const int32_t e = db_at(slot::ip_face_3, 2LL * first - 1);
  const int32_t other = e == 1 ? 2 : 1;
  // Precondition of the test: if both elements held face 1, the swapped pair would still be valid
  // and the lookup would find points.
  ASSERT_EQ(local_face_of(other, kHexl, f), 0);
  // A copy, so that the wrong pair does not get into the database.
  std::vector<int32_t> pairs(db_view(slot::ip_face_3).data(),
                             db_view(slot::ip_face_3).data() + db_view(slot::ip_face_3).size());
  // The 0-based place of entry 2 * first - 1: for first = 3, index 4 is entry 5.
  pairs[2 * (first - 1)] = other;
  std::vector<int32_t> ext(static_cast<size_t>(ig(kFaceCount)), 1);
  int32_t el = 0, c = 0, slot_t = 0, count = -1;
  std::array<int32_t, 16> list{};
  thermal_contact_face_2_ip_(f, &db_at(slot::ip_face_2, 1), pairs.data(), ext.data(), el, c, slot_t,
                             list, count);
  // The element is reported as the table names it even though no points are found, so a caller has
  // to go by count.
  EXPECT_EQ(el, other);
  EXPECT_EQ(count, 0);
}

TEST_F(FacePoints, WithTheSwitchOffOrAtTimeZeroNothingRuns) {
  const double before = clock_seconds(kClockThermalContact);
  const double t_before = temperature(1, 1);
  ig(kHeatConduction) = 0;
  // A time above 0 leaves the switch as the one reason to stop; the second half reverses this,
  // with the switch on and the time at 0.
  rg(kCurrentTime) = 1.0;
  thermal_contact_();
  EXPECT_EQ(clock_seconds(kClockThermalContact), before);
  ig(kHeatConduction) = 1;
  rg(kCurrentTime) = 0.0;
  thermal_contact_();
  EXPECT_EQ(clock_seconds(kClockThermalContact), before);
  EXPECT_EQ(temperature(1, 1), t_before);
}

// ---- The exchange law -----------------------------------------------------------------

TEST(InterfaceExchange, SmallConductanceMovesConductanceTimesDifference) {
  const double g = 1e-6, c1 = 2.0, c2 = 3.0;
  const double q = interface_heat::exchange(g, c1, c2, 300.0, 400.0);
  // g (1/c1 + 1/c2) is about 8.3e-7 here, so the damping that bounds large conductances has to
  // stay within the relative tolerance of 1e-6. A positive result is heat into side 1, the colder
  // one.
  EXPECT_NEAR(q, g * 100.0, 1e-6 * g * 100.0);
  EXPECT_EQ(interface_heat::exchange(g, c1, c2, 400.0, 300.0), -q);
  EXPECT_EQ(interface_heat::exchange(g, c1, c2, 350.0, 350.0), 0.0);
  EXPECT_EQ(interface_heat::exchange(0.0, c1, c2, 300.0, 400.0), 0.0);
}

TEST(InterfaceExchange, LargeConductanceMovesAtMostHalfTheEqualisingHeat) {
  const double c1 = 2.0, c2 = 6.0, t1 = 300.0, t2 = 400.0;
  // The heat that brings both sides to one temperature: 100 / (1/2 + 1/6) = 150, which takes side
  // 1 up by 75 and side 2 down by 25, both to 375. The bound tested is half of it, 75.
  const double equalising = (t2 - t1) / (1.0 / c1 + 1.0 / c2);
  for (double g : {1.0, 10.0, 1e3, 1e9}) {
    const double q = interface_heat::exchange(g, c1, c2, t1, t2);
    EXPECT_LE(q, 0.5 * equalising * (1.0 + 1e-12)) << g;
    EXPECT_GT(q, 0.0) << g;
  }
  EXPECT_NEAR(interface_heat::exchange(1e9, c1, c2, t1, t2), 0.5 * equalising, 1e-9);
}

TEST(InterfaceExchange, FourPointsAtFiftyAreHeldAtTheMean) {
  // Four points of one face pair, K = 50 each: every point alone moves half
  // the equalising heat, together twice of it. The face limit keeps both
  // faces from passing each other, and the scaled exchanges conserve heat.
  const double c1 = 1.0, c2 = 1.0, t1 = 300.0, t2 = 400.0;
  const double g = 50.0 / (1.0 / c1 + 1.0 / c2);
  const double q = interface_heat::exchange(g, c1, c2, t1, t2);
  // Equalising heat is 50, so q is about 25 and four points move about 100: unlimited, the faces
  // would end near 400 and 300.
  const double d1 = 4.0 * q / c1, d2 = -4.0 * q / c2;
  EXPECT_GT(t1 + d1, t2 + d2);  // without a limit the faces swap
  const double f1 = interface_heat::face_factor(d1, t1, t2);
  const double f2 = interface_heat::face_factor(d2, t2, t1);
  // One scale for both faces: heat gained and lost cancel in d1 and d2, and this survives only if
  // both are multiplied by the same number.
  const double scale = std::min(f1, f2);
  const double n1 = t1 + scale * d1, n2 = t2 + scale * d2;
  EXPECT_LE(n1, n2 + 1e-12);
  EXPECT_NEAR(c1 * n1 + c2 * n2, c1 * t1 + c2 * t2, 1e-9);
  EXPECT_NEAR(n1, 350.0, 1e-9);
}

TEST(InterfaceExchange, FaceFactorKeepsSmallChanges) {
  EXPECT_EQ(interface_heat::face_factor(1.0, 300.0, 400.0), 1.0);
  EXPECT_EQ(interface_heat::face_factor(0.0, 300.0, 300.0), 1.0);
  // With a gap of 100, a change of 100 is cut to 50, halfway to the other face.
  EXPECT_NEAR(interface_heat::face_factor(100.0, 300.0, 400.0), 0.5, 1e-15);
  // Without a gap any change would pass the other face, so nothing is let through; a change of 0
  // at no gap, above, still gives 1.
  EXPECT_EQ(interface_heat::face_factor(1.0, 300.0, 300.0), 0.0);
}

// ---- Spreading over the points ----------------------------------------------------------

struct SpreadCase {
  const char* name;
  // Change of the face's mean temperature, weighted by the heat capacities of the points.
  double d;
  std::array<double, 4> t;
};

TEST(InterfaceSpread, TheMeanRiseIsTheFaceChange) {
  const std::array<double, 4> c = {1.0, 2.0, 3.0, 4.0};
  const SpreadCase cases[] = {
      {"heating within the spread", 2.0, {300.0, 305.0, 310.0, 302.0}},
      {"cooling within the spread", -2.0, {300.0, 305.0, 310.0, 302.0}},
      {"heating beyond the spread", 30.0, {300.0, 305.0, 310.0, 302.0}},
      {"cooling beyond the spread", -30.0, {300.0, 305.0, 310.0, 302.0}},
      {"equal points", 5.0, {300.0, 300.0, 300.0, 300.0}},
  };
  for (const SpreadCase& k : cases) {
    std::array<double, 4> t_new{};
    interface_heat::spread(4, c.data(), k.t.data(), k.d, t_new.data());
    double rise = 0.0, sc = 0.0;
    for (int i = 0; i < 4; ++i) {
      rise += c[i] * (t_new[i] - k.t[i]);
      sc += c[i];
    }
    // The capacities add up to 10, so d = 2 has to appear as a heat of 20 over the points, however
    // it is shared out.
    EXPECT_NEAR(rise / sc, k.d, 1e-9) << k.name;
    // Largest minus smallest temperature of the first four cases (310 - 300). With d = 30 each
    // point must move by at least 20. The case of equal points has no spread and is left out by
    // the condition below.
    const double s = 10.0;
    // Beyond the spread every point moves at least by the excess.
    if (std::fabs(k.d) > s && k.t[0] != k.t[1])
      for (int i = 0; i < 4; ++i)
        EXPECT_GE((t_new[i] - k.t[i]) * (k.d > 0 ? 1.0 : -1.0), std::fabs(k.d) - s - 1e-9)
            << k.name;
  }
}

TEST(InterfaceSpread, HeatingFavoursTheColderPoints) {
  // Equal capacities, so that differences between the points' changes come from their temperatures
  // alone.
  const std::array<double, 3> c = {1.0, 1.0, 1.0}, t = {300.0, 310.0, 320.0};
  std::array<double, 3> up{}, down{};
  interface_heat::spread(3, c.data(), t.data(), 3.0, up.data());
  interface_heat::spread(3, c.data(), t.data(), -3.0, down.data());
  EXPECT_GT(up[0] - t[0], up[1] - t[1]);
  EXPECT_GT(up[1] - t[1], up[2] - t[2]);
  // The changes are negative when cooling, so the smaller value is the larger drop: the hottest
  // point gives up the most.
  EXPECT_LT(down[2] - t[2], down[1] - t[1]);
  EXPECT_LT(down[1] - t[1], down[0] - t[0]);
}

}  // namespace
