// Wall thickness: the projected triangle hit test, and the measured face,
// node and element thicknesses of a flat plate and of a faceted tube.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "model/build/build_test_support.h"

namespace {

// ---- Projected point-in-triangle test ------------------------------------------------

struct TriangleCase {
  const char* name;
  std::array<double, 3> p, n;
  bool reversed_corners;
  int32_t inside;
  std::array<double, 3> l;
};
class ParlocTriangle : public testing::TestWithParam<TriangleCase> {};

// Triangle A (0,0,0), B (1,0,0), C (0,1,0) in the plane z = 0, the line
// through P along n (only its projection matters).
TEST_P(ParlocTriangle, BarycentricCoordinatesAndHit) {
  const TriangleCase& c = GetParam();
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, cc[3] = {0, 1, 0};
  int32_t inside = 0;
  double l[3] = {-9, -9, -9};
  if (c.reversed_corners) {
    // Clockwise order A, C, B: L1 still belongs to A; L2 now to C.
    thickness_parloc_tri_(a, cc, b, c.p.data(), c.n.data(), inside, l);
    std::swap(l[1], l[2]);
  } else {
    thickness_parloc_tri_(a, b, cc, c.p.data(), c.n.data(), inside, l);
  }
  EXPECT_EQ(inside, c.inside);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(l[i], c.l[i], 1e-12) << i;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, ParlocTriangle,
    testing::Values(
        TriangleCase{"corner_a", {0, 0, 5}, {0, 0, 1}, false, 1, {1, 0, 0}},
        TriangleCase{"edge_bc", {0.5, 0.5, -2}, {0, 0, 1}, false, 1, {0, 0.5, 0.5}},
        TriangleCase{
            "inside_reversed_normal", {0.2, 0.3, 1}, {0, 0, -1}, false, 1, {0.5, 0.2, 0.3}},
        TriangleCase{
            "just_outside_counts", {0.5, -0.005, 0}, {0, 0, 1}, false, 1, {0.505, 0.5, -0.005}},
        TriangleCase{"outside_band", {0.5, -0.02, 0}, {0, 0, 1}, false, 0, {0.52, 0.5, -0.02}},
        TriangleCase{"clockwise_corners", {0.2, 0.3, 1}, {0, 0, 1}, true, 1, {0.5, 0.2, 0.3}},
        // A slanted line projects the triangle along itself: P = (0.2, 0.3, 0)
        // + t (1, 0, 1)/sqrt(2) hits the same point of the triangle.
        TriangleCase{"slanted_line",
                     {0.2 + 0.5, 0.3, 0.5},
                     {M_SQRT1_2, 0, M_SQRT1_2},
                     false,
                     1,
                     {0.5, 0.2, 0.3}}),
    [](const testing::TestParamInfo<TriangleCase>& i) { return std::string(i.param.name); });

// A line lying in the triangle's plane leaves L and the flag untouched; a
// flag already set stays set on a miss.
TEST(ParlocTriangleEdges, DegenerateProjectionAndKeptFlag) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  const double p[3] = {0.5, 0.2, 0}, along_x[3] = {1, 0, 0};
  int32_t inside = 0;
  double l[3] = {7, 8, 9};
  thickness_parloc_tri_(a, b, c, p, along_x, inside, l);
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(l[0], 7);
  EXPECT_EQ(l[2], 9);
  const double far[3] = {5, 5, 1}, z[3] = {0, 0, 1};
  inside = 1;
  thickness_parloc_tri_(a, b, c, far, z, inside, l);
  EXPECT_EQ(inside, 1);
  EXPECT_LT(l[0], -1.0);
}

// ---- Measurement ----------------------------------------------------------------------

class WallThickness : public BuildTest {
 protected:
  void TearDown() override {
    ig(kWallThicknessForDirections) = 0;
    BuildTest::TearDown();
  }
  // Corner z coordinates of face f all equal (a face of the plate's top or bottom).
  static bool flat_in_z(int32_t f) {
    const double z = db_at(slot::ip_node_coord, 3LL * db_at(slot::ip_face_1, 6LL * (f - 1) + 1));
    for (int k = 2; k <= 4; ++k) {
      const int32_t n = db_at(slot::ip_face_1, 6LL * (f - 1) + k);
      if (n != 0 && db_at(slot::ip_node_coord, 3LL * n) != z) return false;
    }
    return true;
  }
  static bool exterior(int32_t f) {
    return db_at(slot::ip_face_2, f + 1) - db_at(slot::ip_face_2, f) == 1;
  }
};

// nx x ny hexahedra of unit size over one layer of thickness t.
std::string plate(int nx, int ny, double t) {
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"plate\"\n1, 1\n*NODE\n";
  const auto id = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
  for (int k = 0; k <= 1; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i)
        d << id(i, j, k) << ", " << i << ", " << j << ", " << k * t << "\n";
  d << "*ELEMENT_SOLID\n";
  int e = 1;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      d << e++ << ", 1, " << id(i, j, 0) << ", " << id(i + 1, j, 0) << ", " << id(i + 1, j + 1, 0)
        << ", " << id(i, j + 1, 0) << ", " << id(i, j, 1) << ", " << id(i + 1, j, 1) << ", "
        << id(i + 1, j + 1, 1) << ", " << id(i, j + 1, 1) << "\n";
  d << "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n*END\n";
  return d.str();
}

// A plate 3 x 3 x 0.2: the top and bottom faces record 0.2, every element
// gets 0.2; a side face finds the far side (3) and the clean-up drops it,
// being more than twice its element's thickness.
TEST_F(WallThickness, FlatPlate) {
  read_deck_text(plate(3, 3, 0.2));
  run_build_to_initial_states();
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) db_at(slot::ip_face_thickness, f) = 0.0f;
  ig(kWallThicknessForDirections) = 1;
  thickness_(1);
  int32_t top_bottom = 0;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    if (!exterior(f)) {
      EXPECT_EQ(db_at(slot::ip_face_thickness, f), 0.0f) << f;
      continue;
    }
    if (flat_in_z(f)) {
      ++top_bottom;
      EXPECT_NEAR(db_at(slot::ip_face_thickness, f), 0.2, 1e-6) << f;
    } else {
      EXPECT_EQ(db_at(slot::ip_face_thickness, f), 0.0f) << f;
    }
  }
  EXPECT_EQ(top_bottom, 18);
  for (int32_t e = 1; e <= 9; ++e)
    EXPECT_NEAR(element_part_thickness_(e, kHexl), 0.2, 1e-7) << e;  // 32-bit
}

// Without forming, regularised damage or direction commands nothing is
// measured; after the start time the direction flag no longer counts.
TEST_F(WallThickness, MeasuredOnlyWhenNeeded) {
  read_deck_text(plate(2, 2, 0.5));
  run_build_to_initial_states();
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) db_at(slot::ip_face_thickness, f) = 0.0f;
  ig(kWallThicknessForDirections) = 0;
  thickness_(1);
  ig(kWallThicknessForDirections) = 1;
  rg(kCurrentTime) = rg(kStartTime) + 1e-6;
  thickness_(1);
  rg(kCurrentTime) = rg(kStartTime);
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) EXPECT_EQ(db_at(slot::ip_face_thickness, f), 0.0f);
  EXPECT_EQ(element_part_thickness_(1, kHexl), 0.0);
}

// A tube of 12 flat facets round z (radii 1 and 1.2): the outer and inner
// faces lie on parallel planes 0.2 cos(15 deg) apart, which is the thickness
// of those faces and of every element.
TEST_F(WallThickness, FacetedTube) {
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"tube\"\n1, 1\n*NODE\n";
  constexpr int kRound = 12;
  const auto id = [](int i, int r, int k) { return 1 + (i % kRound) + kRound * (r + 2 * k); };
  d.precision(17);
  for (int k = 0; k <= 1; ++k)
    for (int r = 0; r <= 1; ++r)
      for (int i = 0; i < kRound; ++i) {
        const double phi = 2 * M_PI * i / kRound, radius = r == 0 ? 1.0 : 1.2;
        d << id(i, r, k) << ", " << radius * std::cos(phi) << ", " << radius * std::sin(phi) << ", "
          << 0.5 * k << "\n";
      }
  d << "*ELEMENT_SOLID\n";
  for (int i = 0; i < kRound; ++i)
    d << i + 1 << ", 1, " << id(i, 0, 0) << ", " << id(i, 1, 0) << ", " << id(i + 1, 1, 0) << ", "
      << id(i + 1, 0, 0) << ", " << id(i, 0, 1) << ", " << id(i, 1, 1) << ", " << id(i + 1, 1, 1)
      << ", " << id(i + 1, 0, 1) << "\n";
  d << "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n*END\n";
  read_deck_text(d.str());
  run_build_to_initial_states();
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) db_at(slot::ip_face_thickness, f) = 0.0f;
  ig(kWallThicknessForDirections) = 1;
  thickness_(1);
  const double wall = 0.2 * std::cos(M_PI / kRound);
  int32_t walls = 0;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    if (!exterior(f) || flat_in_z(f)) continue;
    ++walls;
    EXPECT_NEAR(db_at(slot::ip_face_thickness, f), wall, 1e-6) << f;
  }
  EXPECT_EQ(walls, 2 * kRound);
  for (int32_t e = 1; e <= kRound; ++e)
    EXPECT_NEAR(element_part_thickness_(e, kHexl), wall, 1e-7) << e;  // 32-bit
}

// Two plates of different parts stacked (0.2 on 0.3, 2 x 2 elements each,
// sharing the nodes of their interface): each part measures its own wall,
// the interface faces looking into the part they bound.
TEST_F(WallThickness, StackedPartsMeasureTheirOwnWall) {
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"lower\"\n1, 1\n*PART\n\"upper\"\n2, 1\n"
       "*NODE\n";
  const double z[3] = {0.0, 0.2, 0.5};
  const auto id = [](int i, int j, int k) { return 1 + i + 3 * (j + 3 * k); };
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j <= 2; ++j)
      for (int i = 0; i <= 2; ++i)
        d << id(i, j, k) << ", " << i << ", " << j << ", " << z[k] << "\n";
  d << "*ELEMENT_SOLID\n";
  int e = 1;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i)
        d << e++ << ", " << k + 1 << ", " << id(i, j, k) << ", " << id(i + 1, j, k) << ", "
          << id(i + 1, j + 1, k) << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1) << ", "
          << id(i + 1, j, k + 1) << ", " << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1)
          << "\n";
  d << "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n*END\n";
  read_deck_text(d.str());
  run_build_to_initial_states();
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) db_at(slot::ip_face_thickness, f) = 0.0f;
  ig(kWallThicknessForDirections) = 1;
  thickness_(1);
  for (int32_t el = 1; el <= 8; ++el)
    EXPECT_NEAR(element_part_thickness_(el, kHexl), el <= 4 ? 0.2 : 0.3, 1e-7) << el;  // 32-bit
  // The interface faces keep the distance of the part measured last.
  int32_t interface = 0;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    if (exterior(f) || !flat_in_z(f)) continue;
    ++interface;
    EXPECT_NEAR(db_at(slot::ip_face_thickness, f), 0.3, 1e-6) << f;
  }
  EXPECT_EQ(interface, 4);
}

// One part of two such plates 300 apart along the diagonal: a grid of some
// nine million cells of which a few dozen hold faces (kept sparse); each
// plate still measures 0.2.
TEST_F(WallThickness, FarApartPlatesOfOnePart) {
  std::string deck = plate(3, 3, 0.2);
  std::ostringstream far;
  for (int k = 0; k <= 1; ++k)
    for (int j = 0; j <= 3; ++j)
      for (int i = 0; i <= 3; ++i)
        far << 100 + i + 4 * (j + 4 * k) << ", " << 300 + i << ", " << 300 + j << ", "
            << 300 + k * 0.2 << "\n";
  far << "*ELEMENT_SOLID\n";
  int e = 10;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const auto id = [](int a, int b, int c) { return 100 + a + 4 * (b + 4 * c); };
      far << e++ << ", 1, " << id(i, j, 0) << ", " << id(i + 1, j, 0) << ", " << id(i + 1, j + 1, 0)
          << ", " << id(i, j + 1, 0) << ", " << id(i, j, 1) << ", " << id(i + 1, j, 1) << ", "
          << id(i + 1, j + 1, 1) << ", " << id(i, j + 1, 1) << "\n";
    }
  deck.insert(deck.find("*MAT_ELASTIC"), "*NODE\n" + far.str());
  read_deck_text(deck);
  run_build_to_initial_states();
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) db_at(slot::ip_face_thickness, f) = 0.0f;
  ig(kWallThicknessForDirections) = 1;
  thickness_(1);
  int32_t top_bottom = 0;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    if (!exterior(f) || !flat_in_z(f)) continue;
    ++top_bottom;
    EXPECT_NEAR(db_at(slot::ip_face_thickness, f), 0.2, 1e-6) << f;
  }
  EXPECT_EQ(top_bottom, 36);
  for (int32_t el = 1; el <= 18; ++el)
    EXPECT_NEAR(element_part_thickness_(el, kHexl), 0.2, 1e-7) << el;  // 32-bit
}

}  // namespace
