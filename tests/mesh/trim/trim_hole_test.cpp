// Holes drilled at model build: the point-in-element and line-triangle
// tests, the hexahedron-to-prism cases, and "TRIM_HOLE" on structured plates
// of linear hexahedra (removed elements against the count of cells the hole
// reaches, wall nodes on the cylinder, volume against the closed form, the
// node placement options, thin holes, holes sharing an element, commands in
// sequence, axes from the surface) with every message of its checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "mesh/keyword_store_fixture.h"
#include "element_classes.h"
#include "mesh/trim/trim_hole.h"
#include "mesh_access.h"

namespace {

using namespace mesh_fixture;

// ---- Geometric tests ------------------------------------------------------------------------

std::vector<double> flat(std::initializer_list<P3> points) {
  std::vector<double> x;
  for (const P3& p : points) x.insert(x.end(), p.begin(), p.end());
  return x;
}
const std::vector<double> kTet = flat({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
const std::vector<double> kCube = flat({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
// A distorted hexahedron: the cube with its top face sheared and tilted.
const std::vector<double> kDistorted =
    flat({{0, 0, 0}, {1, 0, 0}, {1.1, 1, 0}, {0, 0.9, 0}, {0.2, 0, 1}, {1.2, 0.1, 1.2}, {1.3, 1, 1.1}, {0.2, 1, 1}});
// Triangles (1, 2, 5) at t = -1 and (4, 3, 6) at t = +1, 4 over 1, 3 over 2, 6 over 5.
const std::vector<double> kPrism = flat({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}});

// The trilinear map of the distorted hexahedron.
P3 distorted_at(double xi, double eta, double zeta) {
  static constexpr int s[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  P3 p{0, 0, 0};
  for (int k = 0; k < 8; ++k) {
    const double n = (1 + s[k][0] * xi) * (1 + s[k][1] * eta) * (1 + s[k][2] * zeta) / 8;
    for (int a = 0; a < 3; ++a) p[a] += n * kDistorted[3 * k + a];
  }
  return p;
}

struct InsideCase {
  const char* name;
  int32_t type;
  const std::vector<double>* nodes;
  P3 point;
  int32_t inside;
};
const InsideCase kInside[] = {
    {"tet_corner", 1, &kTet, {0, 0, 1}, 1},
    {"tet_face", 1, &kTet, {1.0 / 3, 1.0 / 3, 1.0 / 3}, 1},
    {"tet_1e-7_outside", 1, &kTet, {1.0 / 3 + 1e-7, 1.0 / 3, 1.0 / 3}, 1},
    {"tet_0.01_outside", 1, &kTet, {-0.01, 0.2, 0.2}, 0},
    {"tet_far", 1, &kTet, {50, 40, -30}, 0},
    {"hex_corner", 2, &kCube, {1, 1, 1}, 1},
    {"hex_face", 2, &kCube, {0.5, 1, 0.5}, 1},
    {"hex_1e-7_outside", 2, &kCube, {0.5, 0.5, 1 + 1e-7}, 1},
    {"hex_0.01_outside", 2, &kCube, {0.5, -0.01, 0.5}, 0},
    {"hex_far", 2, &kCube, {1e3, -2e3, 5e2}, 0},
    {"distorted_inside", 2, &kDistorted, distorted_at(0.3, -0.5, 0.9), 1},
    {"distorted_near_corner", 2, &kDistorted, distorted_at(0.99, 0.99, -0.99), 1},
    {"distorted_near_face", 2, &kDistorted, distorted_at(0.2, -0.3, 0.99), 1},
    {"distorted_outside", 2, &kDistorted, distorted_at(1.05, 0.2, 0), 0},
    {"prism_centroid", 7, &kPrism, {1.0 / 3, 1.0 / 3, 0.5}, 1},
    {"prism_corner", 7, &kPrism, {1, 0, 1}, 1},
    {"prism_slanted_face", 7, &kPrism, {0.5, 0.5, 0.25}, 1},
    {"prism_1e-7_outside", 7, &kPrism, {0.5 + 1e-7, 0.5 + 1e-7, 0.25}, 1},
    {"prism_0.01_outside", 7, &kPrism, {0.3, 0.3, 1.01}, 0},
    {"prism_far", 7, &kPrism, {10, 10, 10}, 0},
    {"other_type", 3, &kCube, {0.5, 0.5, 0.5}, 0},
};
class InsideElement : public ::testing::TestWithParam<InsideCase> {};
TEST_P(InsideElement, NaturalCoordinatesWithinTolerance) {
  const InsideCase& c = GetParam();
  EXPECT_EQ(trim_hole_inside_element_(c.type, *c.nodes, c.point.data()), c.inside);
}
INSTANTIATE_TEST_SUITE_P(Table, InsideElement, ::testing::ValuesIn(kInside),
                         [](const ::testing::TestParamInfo<InsideCase>& i) {
                           std::string s = i.param.name;
                           std::replace_if(s.begin(), s.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                           return s;
                         });

TEST(TrimHoleLine, HitsWithinTheEdgeToleranceAndKeepsTheNearest) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0}, d[3] = {0, 0, 1};
  double best = 1e20, hit[3] = {9, 9, 9};
  const double p[3] = {0.25, 0.25, 5};
  trim_hole_dist_tri_(a, b, c, p, d, best, hit);
  EXPECT_DOUBLE_EQ(best, 5.0);
  EXPECT_DOUBLE_EQ(hit[0], 0.25);
  EXPECT_DOUBLE_EQ(hit[2], 0.0);
  // A farther triangle does not replace the nearer hit.
  const double a2[3] = {0, 0, -1}, b2[3] = {1, 0, -1}, c2[3] = {0, 1, -1};
  trim_hole_dist_tri_(a2, b2, c2, p, d, best, hit);
  EXPECT_DOUBLE_EQ(best, 5.0);
  // 0.0005 outside edge x = 0 still hits; 0.002 outside does not.
  best = 1e20;
  const double near[3] = {-0.0005, 0.5, 1};
  trim_hole_dist_tri_(a, b, c, near, d, best, hit);
  EXPECT_DOUBLE_EQ(best, 1.0);
  best = 1e20;
  const double off[3] = {-0.002, 0.5, 1};
  trim_hole_dist_tri_(a, b, c, off, d, best, hit);
  EXPECT_EQ(best, 1e20);
  // Degenerate: collinear corners, and a line in the triangle's plane.
  const double e[3] = {2, 0, 0}, along[3] = {1, 0, 0}, q[3] = {0.5, 0, 0};
  trim_hole_dist_tri_(a, b, e, p, d, best, hit);
  trim_hole_dist_tri_(a, b, c, q, along, best, hit);
  EXPECT_EQ(best, 1e20);
}

TEST(TrimHoleFaces, LookupHoldsEveryNumberOfTheFace) {
  const std::vector<int32_t> list = {4, 3, 2, 1, 1, 7, 8, 9, 0, 1, 5, 6, 6, 7, 2};
  EXPECT_EQ(face_in_list_(std::array<int32_t, 4>{1, 2, 3, 4}, list, 3), 1);
  EXPECT_EQ(face_in_list_(std::array<int32_t, 4>{9, 8, 7, 0}, list, 3), 2);
  EXPECT_EQ(face_in_list_(std::array<int32_t, 4>{9, 8, 7, 7}, list, 3), 2);
  EXPECT_EQ(face_in_list_(std::array<int32_t, 4>{5, 6, 7, 0}, list, 3), 0);
  EXPECT_EQ(face_in_list_(std::array<int32_t, 4>{5, 6, 7, 7}, list, 3), 3);
  EXPECT_EQ(face_in_list_(std::array<int32_t, 4>{1, 2, 3, 4}, list, 0), 0);
}

// Every hexahedron edge as the free edge: a positive half of the cube whose
// e-f edge is that edge; pairs of nodes not on an edge have no case.
TEST(TrimHoleConversion, TwelveCasesGivePositivePrismsOnTheFreeEdge) {
  static constexpr int kEdges[12][2] = {{1, 2}, {2, 3}, {3, 4}, {1, 4}, {5, 6}, {6, 7},
                                        {7, 8}, {5, 8}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};
  std::array<P3, 8> cube;
  for (int k = 0; k < 8; ++k) cube[k] = {kCube[3 * k], kCube[3 * k + 1], kCube[3 * k + 2]};
  int cases = 0;
  for (int i = 1; i <= 8; ++i)
    for (int j = i + 1; j <= 8; ++j) {
      const int32_t c = trim_hole::conversion_case((1 << i) + (1 << j));
      const auto* edge = std::find_if(std::begin(kEdges), std::end(kEdges),
                                      [&](const int* e) { return e[0] == i && e[1] == j; });
      if (edge == std::end(kEdges)) {
        EXPECT_EQ(c, 0) << i << "-" << j;
        continue;
      }
      ++cases;
      ASSERT_EQ(c, edge - std::begin(kEdges) + 1);
      const auto& row = trim_hole::conversion_row(c);
      std::array<P3, 8> x;
      for (int k = 0; k < 8; ++k) x[k] = cube[row[k] - 1];
      EXPECT_NEAR(hex_volume(x), 0.5, 1e-12) << "case " << c;
      EXPECT_EQ(row[4], row[5]);
      EXPECT_EQ(row[6], row[7]);
      EXPECT_EQ(std::min(row[4], row[6]), i);
      EXPECT_EQ(std::max(row[4], row[6]), j);
      // The prism a, b, c, d, e, f in the inside test's numbering holds its centroid.
      std::vector<double> prism;
      for (int k : {0, 1, 2, 3, 4, 6}) prism.insert(prism.end(), x[k].begin(), x[k].end());
      P3 centre{0, 0, 0};
      for (int k = 0; k < 6; ++k)
        for (int a = 0; a < 3; ++a) centre[a] += prism[3 * k + a] / 6;
      EXPECT_EQ(trim_hole_inside_element_(7, prism, centre.data()), 1) << "case " << c;
    }
  EXPECT_EQ(cases, 12);
}

// ---- Drilled plates -------------------------------------------------------------------------

const std::string kHead =
    "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
    "*PART\n\"plate\"\n1, 1\n*PART\n\"other\"\n2, 1\n";

// A plate of n x n x nz hexahedra of size h centred on the z axis, top at z = t.
struct Plate {
  int n = 32, nz = 2;
  double h = 0.125;
  double t() const { return nz * h; }
  double half() const { return 0.5 * n * h; }
  std::string deck(const std::string& edits) const {
    const BlockText b = block(1, 1, 1, {n, n, nz}, {-half(), -half(), 0.0}, {h, h, h});
    return kHead + "*NODE\n" + b.nodes + "*ELEMENT_SOLID\n" + b.elements + edits + "*END\n";
  }
};

std::string table(int32_t id, int columns, const std::vector<std::vector<double>>& rows) {
  std::string s = "*TABLE\n" + std::to_string(id) + ", " + std::to_string(columns) + "\n";
  for (const auto& r : rows) {
    for (size_t k = 0; k < r.size(); ++k) s += (k ? ", " : "") + num(r[k]);
    s += "\n";
  }
  return s;
}
std::string hole(int32_t type, int32_t entity, int32_t table_id, double d, double l, double p, int32_t option) {
  return "*TRIM_HOLE\n\"hole\"\n1\n" + std::to_string(type) + ", " + std::to_string(entity) + ", " +
         std::to_string(table_id) + ", " + num(d) + ", " + num(l) + ", " + num(p) + ", " +
         std::to_string(option) + "\n";
}

class TrimHole : public KeywordStoreTest {
 protected:
  // Node cards: ID and hole number in card order.
  std::vector<std::pair<int32_t, int32_t>> hole_numbers() const {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t k = 1; k <= keyword_command_count(kKeywordNode); ++k)
      out.emplace_back(db_at(db_sub(slot::ip_ikey, kKeywordNode), k), db_at(slot::ip_trim_nhole, k));
    return out;
  }
  std::vector<Record> solids() const {
    auto all = records(kKeywordElementSolid);
    const auto prisms = records(kKeywordElementLprism);
    all.insert(all.end(), prisms.begin(), prisms.end());
    return all;
  }
  double volume() const {
    const auto m = nodes();
    double v = 0;
    for (const Record& e : solids()) {
      std::array<P3, 8> x;
      for (int k = 0; k < 8; ++k) x[k] = m.at(e[k + 2]);
      const double ev = hex_volume(x);
      EXPECT_GT(ev, 0.0) << e[0];
      v += ev;
    }
    return v;
  }
  std::array<double, 7> hole_record(int32_t h) const {
    std::array<double, 7> r;
    for (int a = 0; a < 7; ++a) r[a] = db_at(slot::ip_trim_rhole, 20LL * (h - 1) + a + 1);
    return r;
  }
};

// Distance of p from the axis through c along the unit d.
double axis_distance(const P3& p, const P3& c, const P3& d) {
  const P3 v = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
  const double a = v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
  return std::hypot(v[0] - a * d[0], v[1] - a * d[1], v[2] - a * d[2]);
}

// Cells of the plate with a corner within `reach` of the vertical axis through (0, 0).
int reached_cells(const Plate& plate, double reach) {
  int reached = 0;
  for (int i = 0; i < plate.n; ++i)
    for (int j = 0; j < plate.n; ++j) {
      bool in = false;
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
          in |= std::hypot(-plate.half() + (i + a) * plate.h, -plate.half() + (j + b) * plate.h) <= reach;
      reached += in;
    }
  return reached;
}

class Perpendicular : public TrimHole, public ::testing::WithParamInterface<int> {};
TEST_P(Perpendicular, HoleThroughAPlate) {
  const Plate plate;
  const double R = 1.0, p = 0.1;  // 8 elements per radius
  const int option = GetParam();
  {
    edit(plate.deck(table(5, 6, {{0, 0, plate.t(), 0, 0, -1}}) + hole(6, 1, 5, 2 * R, 2 * plate.t(), p, option)));
    // Removed: every column of cells with a corner within R - p of the axis.
    const int reached = reached_cells(plate, R - p);
    const auto hexes = records(kKeywordElementSolid), prisms = records(kKeywordElementLprism);
    EXPECT_EQ(hexes.size() + prisms.size(), static_cast<size_t>(plate.n * plate.n * plate.nz - reached * plate.nz));
    EXPECT_GT(prisms.size(), 0u);
    for (const Record& e : prisms) {
      EXPECT_EQ(e[6], e[7]);
      EXPECT_EQ(e[8], e[9]);
    }
    EXPECT_EQ(keyword_command_count(kKeywordElementLprism), ig(kSolidCountFirst + 6));
    EXPECT_EQ(keyword_command_count(kKeywordElementSolid), ig(kSolidCountFirst + 1));
    // Every wall node on the cylinder; no node of the kept mesh inside R - p.
    const auto m = nodes();
    int wall = 0;
    for (const auto& [id, h] : hole_numbers()) {
      if (h == 0) continue;
      EXPECT_EQ(h, 1);
      ++wall;
      EXPECT_NEAR(axis_distance(m.at(id), {0, 0, 0}, {0, 0, 1}), R, 1e-9 * R) << id;
    }
    EXPECT_GT(wall, 0);
    for (const Record& e : solids())
      for (int k = 2; k < 10; ++k) EXPECT_GT(axis_distance(m.at(e[k]), {0, 0, 0}, {0, 0, 1}), R - p);
    const double closed = (4 * plate.half() * plate.half() - std::numbers::pi * R * R) * plate.t();
    EXPECT_NEAR(volume(), closed, 0.05 * std::numbers::pi * R * R * plate.t());
    const auto r = hole_record(1);
    EXPECT_EQ(r[2], plate.t());
    EXPECT_EQ(r[5], -1.0);
    EXPECT_EQ(r[6], R);
  }
}
INSTANTIATE_TEST_SUITE_P(Options, Perpendicular, ::testing::Values(0, 1, 2));

TEST_F(TrimHole, EchoBlock) {
  const Plate plate;
  edit(plate.deck(table(5, 6, {{0, 0, plate.t(), 0, 0, -1}, {1.2, 1.2, plate.t(), 0, 0, -1}}) +
                  "*SET_PART\n3\n1, 2\n*TRIM_HOLE\n1\n7, 3, 5, 0.5, 0.5, 0.05, 0\n"));
  EXPECT_NE(info().find("[ TRIM HOLES ]\n\n"
                        "  TITLE                      -no title-\n"
                        "  Command ID                  1\n"
                        "  Entity type                 Part set\n"
                        "  Entity ID                   3\n"
                        "  Table ID                    5\n"
                        "  Hole diameter               0.5\n"
                        "  Hole length                 0.5\n"
                        "  Trim padding                0.05\n"
                        "  Number of holes             2\n\n"),
            std::string::npos)
      << info();
}

// An inclined hole: option 0 slides the top-face nodes in the face onto the
// wall, option 1 returns radially moved nodes to the face, option 2 moves
// them only radially (their axial position stays).
class Inclined : public TrimHole, public ::testing::WithParamInterface<int> {};
TEST_P(Inclined, PlacementOption) {
  const Plate plate;
  const double R = 0.6, p = 0.05, s = 1.0 / std::sqrt(2.0);
  const P3 c = {0, 0, plate.t()}, d = {s, 0, -s};
  const int option = GetParam();
  {
    edit(plate.deck(table(5, 6, {{c[0], c[1], c[2], d[0], d[1], d[2]}}) + hole(6, 1, 5, 2 * R, 1.0, p, option)));
    const auto m = nodes();
    int top = 0;
    for (const auto& [id, h] : hole_numbers()) {
      if (h == 0) continue;
      const P3 x = m.at(id);
      if (option != 1) EXPECT_NEAR(axis_distance(x, c, d), R, 1e-9 * R) << id;
      // Top-face nodes: their card coordinates had z = t (node ID in the top layer).
      const bool on_top = (id - 1) / ((plate.n + 1) * (plate.n + 1)) == plate.nz;
      if (!on_top) continue;
      ++top;
      if (option == 0 || option == 1) EXPECT_NEAR(x[2], plate.t(), 1e-9 * plate.t()) << id;
    }
    EXPECT_GT(top, 0);
    if (option == 2) {
      // Radial moves keep the axial coordinate: some top node leaves the face.
      int off = 0;
      for (const auto& [id, h] : hole_numbers())
        if (h != 0 && (id - 1) / ((plate.n + 1) * (plate.n + 1)) == plate.nz)
          off += std::abs(m.at(id)[2] - plate.t()) > 1e-6;
      EXPECT_GT(off, 0);
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Options, Inclined, ::testing::Values(0, 1, 2));

TEST_F(TrimHole, ThinHoleTakesTheElementsOnItsAxis) {
  const Plate plate;
  const double R = 0.03;  // no node inside
  const double x0 = 0.5 * plate.h, y0 = 0.5 * plate.h;
  edit(plate.deck(table(5, 6, {{x0, y0, plate.t(), 0, 0, -1}}) + hole(6, 1, 5, 2 * R, plate.t(), 0.0, 2)));
  EXPECT_EQ(records(kKeywordElementSolid).size() + records(kKeywordElementLprism).size(),
            static_cast<size_t>(plate.n * plate.n * plate.nz - plate.nz));
  const auto m = nodes();
  int wall = 0;
  for (const auto& [id, h] : hole_numbers())
    if (h == 1) {
      ++wall;
      EXPECT_NEAR(axis_distance(m.at(id), {x0, y0, 0}, {0, 0, 1}), R, 1e-9 * R);
    }
  EXPECT_EQ(wall, 4 * (plate.nz + 1));
}

// Holes A and B of one command reach into the cell between them: it stays,
// and its nodes go to the wall of the hole they were in.
TEST_F(TrimHole, TwoHolesShareAnElement) {
  Plate plate;
  plate.n = 8;
  plate.h = 1.0;
  plate.nz = 1;
  // Cell [0, 1] x [0, 1] (element 37); A takes x = 0 and -1, B x = 1 and 2.
  edit(plate.deck(table(5, 6, {{-0.3, 0.5, 1, 0, 0, -1}, {1.3, 0.5, 1, 0, 0, -1}}) + hole(6, 1, 5, 2.0, 1.0, 0.1, 2)));
  const auto hexes = solids();
  const auto it = std::find_if(hexes.begin(), hexes.end(), [](const Record& e) { return e[0] == 37; });
  ASSERT_NE(it, hexes.end());
  const auto m = nodes();
  const auto numbers = hole_numbers();
  for (int k = 2; k < 10; ++k) {
    const int32_t id = (*it)[k];
    const int32_t h = numbers[static_cast<size_t>(id - 1)].second;
    const P3 axis = h == 1 ? P3{-0.3, 0.5, 0} : P3{1.3, 0.5, 0};
    EXPECT_NE(h, 0);
    EXPECT_NEAR(axis_distance(m.at(id), axis, {0, 0, 1}), 1.0, 1e-9);
  }
}

// A second command on the same part sees the first's edits: the same hole
// again removes nothing more; its hole is numbered on.
TEST_F(TrimHole, SecondCommandSeesTheFirst) {
  const Plate plate;
  edit(plate.deck(table(5, 6, {{0, 0, plate.t(), 0, 0, -1}}) + hole(6, 1, 5, 1.0, 1.0, 0.1, 0) +
                  hole(6, 1, 5, 1.0, 1.0, 0.1, 0)));
  EXPECT_EQ(solids().size(), static_cast<size_t>((plate.n * plate.n - reached_cells(plate, 0.4)) * plate.nz));
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_trim_rhole), 40);
  EXPECT_EQ(hole_record(2)[6], 0.5);
}
TEST_F(TrimHole, SecondCommandNumbersItsHolesOn) {
  const Plate plate;
  edit(plate.deck(table(5, 6, {{0, 0, plate.t(), 0, 0, -1}}) + table(6, 6, {{1.2, 1.2, plate.t(), 0, 0, -1}}) +
                  hole(6, 1, 5, 1.0, 1.0, 0.1, 0) + hole(6, 1, 6, 0.6, 1.0, 0.05, 0)));
  int first = 0, second = 0;
  for (const auto& [id, h] : hole_numbers()) {
    first += h == 1;
    second += h == 2;
  }
  EXPECT_GT(first, 0);
  EXPECT_GT(second, 0);
  EXPECT_EQ(hole_record(2)[0], 1.2);
}

// Three columns: the axis is the reversed surface normal at the nearest
// node, here of a curved shell (a quarter of a tube of radius 5).
TEST_F(TrimHole, AxisFromTheSurfaceOfACurvedShell) {
  const int n = 12, nz = 2;
  std::string nodes_text, elements;
  auto id = [&](int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); };
  for (int k = 0; k <= nz; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const double theta = (i - n / 2) * 0.05, r = 5.0 + 0.1 * k;
        nodes_text += std::to_string(id(i, j, k)) + ", " + num(r * std::cos(theta)) + ", " + num(r * std::sin(theta)) +
                      ", " + num(0.1 * j) + "\n";
      }
  int e = 1;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        elements += std::to_string(e++) + ", 1, " + std::to_string(id(i, j, k)) + ", " + std::to_string(id(i + 1, j, k)) +
                    ", " + std::to_string(id(i + 1, j + 1, k)) + ", " + std::to_string(id(i, j + 1, k)) + ", " +
                    std::to_string(id(i, j, k + 1)) + ", " + std::to_string(id(i + 1, j, k + 1)) + ", " +
                    std::to_string(id(i + 1, j + 1, k + 1)) + ", " + std::to_string(id(i, j + 1, k + 1)) + "\n";
  edit(kHead + "*NODE\n" + nodes_text + "*ELEMENT_SOLID\n" + elements + table(5, 3, {{5.2, 0.0, 0.6}}) +
       hole(6, 1, 5, 0.2, 0.3, 0.0, 0) + "*END\n");
  const auto r = hole_record(1);
  EXPECT_NEAR(r[3], -1.0, 1e-12);
  EXPECT_NEAR(r[4], 0.0, 1e-12);
  EXPECT_NEAR(r[5], 0.0, 1e-12);
}

TEST_F(TrimHole, EmptyTableDrillsNothing) {
  const Plate plate;
  edit(plate.deck("*TABLE\n5, 6\n" + hole(6, 1, 5, 1.0, 1.0, 0.1, 0)));
  EXPECT_EQ(solids().size(), static_cast<size_t>(plate.n * plate.n * plate.nz));
  EXPECT_NE(info().find("  Number of holes             0\n"), std::string::npos);
}

// Node IDs out of card order and a part without solids: lookups go through
// the ID map; the other part's holes are still numbered.
TEST_F(TrimHole, PartWithoutSolidsNumbersItsHoles) {
  const Plate plate;
  edit(plate.deck(table(5, 6, {{0, 0, plate.t(), 0, 0, -1}}) + hole(6, 2, 5, 1.0, 1.0, 0.1, 0)));
  EXPECT_EQ(solids().size(), static_cast<size_t>(plate.n * plate.n * plate.nz));
  EXPECT_EQ(hole_record(1)[6], 0.5);
}

struct BadDeck {
  const char* name;
  std::string deck;
  const char* pattern;
};
class TrimHoleMessages : public TrimHole, public ::testing::WithParamInterface<BadDeck> {};
TEST_P(TrimHoleMessages, StopWithTheNumberedMessage) {
  EXPECT_STOP_SAYING(build_deck(GetParam().deck), GetParam().pattern);
}
const Plate kSmall = [] {
  Plate p;
  p.n = 4;
  p.h = 0.5;
  return p;
}();
const std::string kRow = table(5, 6, {{0, 0, 1, 0, 0, -1}});
const BadDeck kBadDecks[] = {
    {"table", kSmall.deck(kRow + hole(6, 1, 9, 1, 1, 0, 0)), "TRIM_HOLE at line [0-9]+,3 .*\n Invalid table ID \\(9\\)"},
    {"diameter", kSmall.deck(kRow + hole(6, 1, 5, 0, 1, 0, 0)), "TRIM_HOLE at line [0-9]+,4 .*\n Value must be larger than 0"},
    {"length", kSmall.deck(kRow + hole(6, 1, 5, 1, -1, 0, 0)), "TRIM_HOLE at line [0-9]+,5 .*\n Value must be larger than 0"},
    {"part_set", kSmall.deck(kRow + hole(7, 8, 5, 1, 1, 0, 0)), "TRIM_HOLE at line [0-9]+,2 .*\n Invalid part set ID \\(8\\)"},
    {"entity_type", kSmall.deck(kRow + hole(5, 1, 5, 1, 1, 0, 0)), "TRIM_HOLE at line [0-9]+,1 .*\n Invalid entity type"},
    {"two_columns", kSmall.deck(table(5, 2, {{0, 0}}) + hole(6, 1, 5, 1, 1, 0, 0)), "TRIM_HOLE at line [0-9]+,3 .*\n Invalid value"},
    {"intersecting", kSmall.deck(table(5, 6, {{0, 0, 1, 0, 0, -1}, {0.2, 0, 1, 0, 0, -1}}) + hole(6, 1, 5, 1, 1, 0, 0)),
     "TRIM_HOLE at line [0-9]+,3 .*\n Intersecting holes"},
    // A point inside the block: no exterior face at its nearest node, no axis.
    {"no_axis", kSmall.deck(table(5, 3, {{0, 0, 0.5}}) + hole(6, 1, 5, 0.4, 1, 0, 0)), "TABLE at line [0-9]+,1 .*\n Invalid value"},
};
INSTANTIATE_TEST_SUITE_P(Table, TrimHoleMessages, ::testing::ValuesIn(kBadDecks),
                         [](const ::testing::TestParamInfo<BadDeck>& i) { return std::string(i.param.name); });

}  // namespace

// A cubic-hexahedron plate (linear hexahedra raised to order 3 after the
// drilling): after the node-normal set-up every node of every wall face lies
// on the cylinder, and the initial coordinates are the current ones there.
TEST_F(TrimHole, CubicWallFacesLieOnTheCylinder) {
  Plate plate;
  plate.n = 16;
  plate.h = 0.25;
  plate.nz = 1;
  const double R = 1.0;
  build_deck(plate.deck(table(5, 6, {{0, 0, plate.t(), 0, 0, -1}}) + hole(6, 1, 5, 2 * R, 1.0, 0.1, 0) +
                        "*CHANGE_P-ORDER\n6, 1, 3, 0\n"));
  ASSERT_GT(ig(kSolidCountFirst + kHexc - 1), 0);
  const auto coord = [](int32_t v) {
    return P3{db_at(slot::ip_node_coord, 3LL * v - 2), db_at(slot::ip_node_coord, 3LL * v - 1),
              db_at(slot::ip_node_coord, 3LL * v)};
  };
  int walls = 0;
  std::array<int32_t, 16> nodes{};
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    if (face_type_(f) != 6) continue;
    get_face_nodes_(f, nodes);
    const bool wall = std::all_of(nodes.begin(), nodes.begin() + 4, [&](int32_t v) {
      return std::abs(axis_distance(coord(v), {0, 0, 0}, {0, 0, 1}) - R) <= 1e-9 * R;
    });
    if (!wall) continue;
    ++walls;
    for (int32_t v : nodes) {
      EXPECT_NEAR(axis_distance(coord(v), {0, 0, 0}, {0, 0, 1}), R, 1e-9 * R) << "face " << f << " node " << v;
      for (int a = 0; a < 3; ++a) EXPECT_EQ(db_at(slot::ip_node_ini_coord, 3LL * v - 2 + a), coord(v)[a]);
    }
  }
  EXPECT_GT(walls, 0);
}

// A prism of the deck in the eight-field form a, b, c, d, e, e, f, f is read
// as the prism a, b, c, d, e, f: a thin hole near its edge 4-6, outside the
// wedge that its first six fields would describe, removes it.
TEST_F(TrimHole, EightFieldPrismIsReadAsItsSixNodes) {
  // The unit prism of the inside test: triangles (1, 2, 5) at y = 0 and (4, 3, 6) at y = 1.
  edit(kHead +
       "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n5, 0, 0, 1\n6, 0, 1, 1\n"
       "*ELEMENT_LPRISM\n7, 1, 1, 2, 3, 4, 5, 5, 6, 6\n" +
       table(5, 6, {{0.05, 0.95, 1.5, 0, 0, -1}}) + hole(6, 1, 5, 0.02, 3.0, 0.0, 2) + "*END\n");
  EXPECT_EQ(records(kKeywordElementLprism).size(), 0u);
}
