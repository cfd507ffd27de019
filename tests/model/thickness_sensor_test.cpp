// Wall-thickness sensors built in process on small decks: the thickness of a
// plate to rounding, the window start, faces at right angles rejected and the
// whole part searched again, and a local search around a node shared by more
// than a thousand faces.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "model/build/build_test_support.h"
#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "output/sensors/thickness_sensors.h"
#include "output_entry.h"

namespace {

// A plate 4 x 4 x 2 of unit hexahedra (x, y in [0, 4], z in [0, 2]).
std::string plate_deck(const std::string& sensors) {
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"plate\"\n1, 1\n"
    << "*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n*NODE\n";
  auto id = [](int i, int j, int k) { return 1 + i + 5 * (j + 5 * k); };
  for (int k = 0; k <= 2; ++k)
    for (int j = 0; j <= 4; ++j)
      for (int i = 0; i <= 4; ++i) d << id(i, j, k) << ", " << i << ", " << j << ", " << k << "\n";
  d << "*ELEMENT_SOLID\n";
  int e = 1;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i)
        d << e++ << ", 1, " << id(i, j, k) << ", " << id(i + 1, j, k) << ", " << id(i + 1, j + 1, k)
          << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1) << ", " << id(i + 1, j, k + 1)
          << ", " << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1) << "\n";
  return d.str() + sensors + "*END\n";
}

// One sensor command: ID, point, fixed flag, tb, preferred direction.
std::string sensor(int id, std::array<double, 3> x, int fixed, double tb, std::array<double, 3> n) {
  std::ostringstream s;
  s << "*OUTPUT_SENSOR_THICKNESS\n\"s" << id << "\"\n"
    << id << ", 1, " << x[0] << ", " << x[1] << ", " << x[2] << ", " << fixed << ", " << tb
    << ", 0.0\n"
    << n[0] << ", " << n[1] << ", " << n[2] << "\n";
  return s.str();
}

class ThicknessSensor : public BuildTest {
 protected:
  void build(const std::string& text) {
    read_deck_text(text);
    ig(kLogFilesFlag) = 0;
    run_build();
    BuildState state;
    build_geometries_and_sets(state);
    build_contact(state);
    build_loads_outputs(state);
    ig(kModelBuildPhase) = 0;
  }
  static double thickness(int32_t s) { return thickness::real_word(s, 4); }
  static std::array<double, 3> direction(int32_t s) {
    return {thickness::real_word(s, 5), thickness::real_word(s, 6), thickness::real_word(s, 7)};
  }
  static const double* normal(int32_t f) { return &db_at(slot::ip_face_norm, 3LL * f - 2); }
  // The exterior face whose centre is c.
  static int32_t face_at(std::array<double, 3> c) {
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
      if (db_at(slot::ip_face_ext, f) == 0) continue;
      double d = 0.0;
      for (int i = 0; i < 3; ++i)
        d += std::fabs(db_at(slot::ip_face_center, 3LL * f - 2 + i) - c[i]);
      if (d < 1e-12) return f;
    }
    return 0;
  }
};

// Mid-plane point, direction (0, 0, 1): thickness 2, the direction the normal
// of the near face (the top, whose normal lies in the cone of the direction),
// at the set-up and in every cycle after it.
TEST_F(ThicknessSensor, PlateOfThicknessTwo) {
  build(plate_deck(sensor(1, {1.5, 1.5, 1.0}, 1, 0.0, {0, 0, 1})));
  ASSERT_EQ(ig(kThicknessSensorCount), 1);
  for (int cycle = 0; cycle < 3; ++cycle) {
    EXPECT_NEAR(thickness(1), 2.0, 1e-9) << cycle;
    const auto d = direction(1);
    EXPECT_NEAR(d[2], 1.0, 1e-12);
    EXPECT_NEAR(std::hypot(d[0], d[1]), 0.0, 1e-12);
    const int32_t near_face = thickness::int_word(1, 3), far_face = thickness::int_word(1, 4);
    ASSERT_GT(near_face, 0);
    ASSERT_GT(far_face, 0);
    EXPECT_NEAR(normal(near_face)[2], 1.0, 1e-12);
    EXPECT_NEAR(normal(far_face)[2], -1.0, 1e-12);
    rg(kCurrentTime) = 1e-4 * cycle;
    output_sensor_thickness_();
  }
  EXPECT_DOUBLE_EQ(thickness_sensor_builtin_(1), thickness(1));
}

// "thicks" of an ID that names no thickness sensor stops the run.
TEST_F(ThicknessSensor, UnknownIdInAnExpression) {
  build(plate_deck(sensor(1, {1.5, 1.5, 1.0}, 1, 0.0, {0, 0, 1})));
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        thickness_sensor_builtin_(99);
      },
      ::testing::ExitedWithCode(1), "Invalid sensor ID \\(99\\)");
}

// A point on the surface itself has no direction from its foot point: the
// wall behind the near face is measured.
TEST_F(ThicknessSensor, PointOnTheNearFace) {
  build(plate_deck(sensor(5, {1.5, 1.5, 2.0}, 1, 0.0, {0, 0, 1})));
  EXPECT_NEAR(thickness(1), 2.0, 1e-9);
  EXPECT_NEAR(direction(1)[2], 1.0, 1e-12);
}

// tb > 0: thickness and direction 0 until tb, then measured.
TEST_F(ThicknessSensor, NothingBeforeTheWindowOpens) {
  build(plate_deck(sensor(2, {1.5, 1.5, 0.5}, 1, 1e-3, {0, 0, 0})));
  EXPECT_EQ(thickness(1), 0.0);
  EXPECT_EQ(direction(1), (std::array<double, 3>{}));
  rg(kCurrentTime) = 0.5e-3;
  output_sensor_thickness_();
  EXPECT_EQ(thickness(1), 0.0);
  EXPECT_EQ(thickness::int_word(1, 3), 0);
  rg(kCurrentTime) = 1e-3;
  output_sensor_thickness_();
  EXPECT_NEAR(thickness(1), 2.0, 1e-9);
  EXPECT_NEAR(direction(1)[2], -1.0, 1e-12);  // out of the bottom, the nearer face
}

// A direction that runs from a side face into the bottom: the pair meets at
// 90 degrees and is rejected (thickness kept, no faces, no direction); the
// same cycle then searches the whole part and finds the width across y.
TEST_F(ThicknessSensor, FacesAtRightAnglesAreRejectedThenTheWholePartSearched) {
  build(plate_deck(sensor(3, {1.5, 3.95, 1.0}, 1, 0.0, {0, 0, 0})));
  const double s = std::sqrt(0.3 * 0.3 + 0.954 * 0.954);
  const std::array<double, 3> p{1.5, 3.95, 1.0};
  thickness::Measure m;
  m.thickness = 7.0;
  m.direction = {0.0, 0.3 / s, 0.954 / s};
  std::vector<int32_t> mask(2 * static_cast<size_t>(ig(kFaceCount)), 1), list;
  thickness::full_candidates(mask, list);
  std::array<double, 3> none{};
  thickness::measure(list, p, none, m);
  EXPECT_EQ(m.near_face, 0);
  EXPECT_EQ(m.far_face, 0);
  EXPECT_EQ(m.direction, (std::array<double, 3>{}));
  EXPECT_EQ(m.thickness, 7.0);

  // The record of the last cycle: that direction and a pair whose
  // neighbourhood holds both faces the line meets.
  const int32_t side = face_at({1.5, 4.0, 0.5}), bottom = face_at({1.5, 3.5, 0.0});
  ASSERT_GT(side, 0);
  ASSERT_GT(bottom, 0);
  thickness::int_word(1, 3) = side;
  thickness::int_word(1, 4) = bottom;
  thickness::real_word(1, 4) = 7.0;
  thickness::real_word(1, 5) = 0.0;
  thickness::real_word(1, 6) = 0.3 / s;
  thickness::real_word(1, 7) = 0.954 / s;
  rg(kCurrentTime) = 1e-4;
  output_sensor_thickness_();
  EXPECT_NEAR(thickness(1), 4.0, 1e-9);
  EXPECT_NEAR(direction(1)[1], 1.0, 1e-12);
}

// A cone of tetrahedra around one axis: 1,200 exterior faces share the apex.
// The local search takes every one of them.
TEST_F(ThicknessSensor, LocalSearchListGrowsPastAThousandFaces) {
  constexpr int kRing = 1200;
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"cone\"\n1, 1\n"
    << "*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n*NODE\n1, 0, 0, 1\n2, 0, 0, 0\n";
  d.precision(17);
  for (int k = 0; k < kRing; ++k) {
    const double t = 2.0 * M_PI * k / kRing;
    d << 3 + k << ", " << std::cos(t) << ", " << std::sin(t) << ", 0\n";
  }
  d << "*ELEMENT_LTET\n";
  for (int k = 0; k < kRing; ++k)
    d << k + 1 << ", 1, 2, " << 3 + k << ", " << 3 + (k + 1) % kRing << ", 1\n";
  build(d.str() + sensor(4, {0.5, 0.0, 0.25}, 1, 0.0, {0, 0, 0}) + "*END\n");
  int32_t apex_face = 0, base_face = 0;
  for (int32_t f = 1; f <= ig(kFaceCount) && (apex_face == 0 || base_face == 0); ++f) {
    if (db_at(slot::ip_face_ext, f) == 0) continue;
    std::array<int32_t, 16> nodes{};
    get_face_nodes_(f, nodes);
    bool apex = false, centre = false;
    for (int32_t n : nodes) apex = apex || n == 1, centre = centre || n == 2;
    if (apex && apex_face == 0) apex_face = f;
    if (centre && !apex && base_face == 0) base_face = f;
  }
  ASSERT_GT(apex_face, 0);
  ASSERT_GT(base_face, 0);
  std::vector<int32_t> list;
  thickness::local_candidates(apex_face, base_face, list);
  EXPECT_GE(list.size(), static_cast<size_t>(2 * kRing));
  EXPECT_EQ(list[0], apex_face);
  EXPECT_EQ(list[1], base_face);
  std::vector<int32_t> sorted = list;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

}  // namespace
