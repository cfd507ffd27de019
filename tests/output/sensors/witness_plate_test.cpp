// Witness plates: the reduction of the hits (perforated area, centre,
// enclosing radius, outline and its area) and the exact outline file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "output/sensors/witness_plates.h"

namespace {

using Elements = std::vector<std::array<double, 4>>;
constexpr double kView[3] = {0.0, 0.0, 1.0};

// Failed elements at the corners of a 10 x 10 square in the x-y plane, seen
// along z: the outline runs round the square and closes on its start.
TEST(WitnessPlate, FourCornerHitsEncloseTheSquare) {
  const Elements e = {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}, {0, 10, 0, 1}, {5, 5, 0, 1}};
  const std::vector<int8_t> hit = {1, 1, 1, 1, 0};
  const witness::PlateResult r = witness::plate_result(e, hit, kView);
  EXPECT_DOUBLE_EQ(r.enclosed, 100.0);
  EXPECT_DOUBLE_EQ(r.perforated, 4.0);
  EXPECT_DOUBLE_EQ(r.radius, std::sqrt(50.0));
  EXPECT_DOUBLE_EQ(r.centre[0], 5.0);
  EXPECT_DOUBLE_EQ(r.centre[1], 5.0);
  EXPECT_DOUBLE_EQ(r.centre[2], 0.0);
  // Start: the last hit at the largest distance; then round and back.
  EXPECT_EQ(r.outline, (std::vector<size_t>{3, 2, 1, 0, 3}));
}

struct ZeroCase {
  const char* name;
  std::vector<int8_t> hit;
  double perforated;
  size_t outline;
};

TEST(WitnessPlate, OneHitOrNoneGiveNoEnclosedArea) {
  const Elements e = {{1, 2, 3, 0.5}, {4, 5, 6, 0.25}};
  for (const ZeroCase& c :
       {ZeroCase{"one hit", {0, 1}, 0.25, 1}, ZeroCase{"no hit", {0, 0}, 0.0, 0}}) {
    const witness::PlateResult r = witness::plate_result(e, c.hit, kView);
    EXPECT_EQ(r.enclosed, 0.0) << c.name;
    EXPECT_EQ(r.radius, 0.0) << c.name;
    EXPECT_EQ(r.perforated, c.perforated) << c.name;
    EXPECT_EQ(r.outline.size(), c.outline) << c.name;
  }
  const witness::PlateResult one = witness::plate_result(e, std::vector<int8_t>{0, 1}, kView);
  EXPECT_EQ(one.centre[0], 4.0);
  EXPECT_EQ(one.centre[2], 6.0);
}

// Hits without an exterior face weigh nothing: they leave the centre alone
// but belong to the outline.
TEST(WitnessPlate, WeightlessHitsShapeTheOutlineOnly) {
  const Elements e = {{0, 0, 0, 1}, {10, 0, 0, 0}, {10, 10, 0, 1}, {0, 10, 0, 0}};
  const witness::PlateResult r = witness::plate_result(e, std::vector<int8_t>{1, 1, 1, 1}, kView);
  EXPECT_DOUBLE_EQ(r.perforated, 2.0);
  EXPECT_DOUBLE_EQ(r.centre[0], 5.0);
  EXPECT_DOUBLE_EQ(r.enclosed, 100.0);
}

// A walk that would never come back stops at the outline bound.
TEST(WitnessPlate, OutlineStaysWithinItsBound) {
  Elements e;
  for (int k = 0; k < 12000; ++k) {
    const double a = 2.0 * M_PI * k / 12000.0;
    e.push_back({std::cos(a), std::sin(a), 0.0, 1.0});
  }
  const std::vector<int8_t> hit(e.size(), 1);
  const witness::PlateResult r = witness::plate_result(e, hit, kView);
  EXPECT_EQ(r.outline.size(), witness::kMaxOutline);
}

TEST(WitnessPlate, PathFileRepeatsItsStartNode) {
  const Elements e = {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}, {0, 10, 0, 1}};
  const std::string text = witness::path_file_text(1.5e-3, e, {3, 2, 1, 0, 3});
  const std::string expected =
      "# t= 0.150E-02\n"
      "*NODE\n"
      "    1, 0.0000E+00, 0.1000E+02, 0.0000E+00\n"
      "    2, 0.1000E+02, 0.1000E+02, 0.0000E+00\n"
      "    3, 0.1000E+02, 0.0000E+00, 0.0000E+00\n"
      "    4, 0.0000E+00, 0.0000E+00, 0.0000E+00\n"
      "    5, 0.0000E+00, 0.1000E+02, 0.0000E+00\n"
      "*CONNECTOR_SPRING\n"
      "    1,    1,    2, 0.100E+01, 0.100E+01\n"
      "    2,    2,    3, 0.100E+01, 0.100E+01\n"
      "    3,    3,    4, 0.100E+01, 0.100E+01\n"
      "    4,    4,    5, 0.100E+01, 0.100E+01\n"
      "*END\n";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(witness::path_file_text(0.0, e, {}),
            "# t= 0.000E+00\n*NODE\n*CONNECTOR_SPRING\n*END\n");
  witness::write_path_file(text);
  std::ifstream in("witness_path.k");
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), expected);
  EXPECT_FALSE(std::filesystem::exists("witness_path.k.tmp"));
  std::filesystem::remove("witness_path.k");
}

}  // namespace
