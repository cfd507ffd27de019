// Include transformations: states composed from TRANSFORM commands, the
// services applying them, titles, and the node order of mirrored elements.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "element_classes.h"
#include "include_transform.h"
#include "numerics.h"
#include "reader_test_support.h"

namespace {

using IncludeTransforms = ReaderTest;

constexpr int32_t kNode = 1;
constexpr int32_t kMat = 9;

// A TRANSFORM command: title, scales and offsets, q and p, a1, a2 and mirror.
std::string transform(const std::string& title, const std::string& scales_offsets,
                      const std::string& points, const std::string& axes) {
  return "*TRANSFORM\n" + title + "\n" + scales_offsets + "\n" + points + "\n" + axes + "\n";
}

std::array<double, 3> mapped(std::array<double, 3> x, int32_t t) {
  include_transform_coordinate_(x.data(), t);
  return x;
}

void expect_near(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-14) << "component " << k;
}

double det_of(int32_t t) {
  std::array<double, 12> c{};
  include_transform_coefficients_(t, c);
  return determinant_(c.data() + 3);
}

TEST_F(IncludeTransforms, RotationAboutZMovesTheFilesAxes) {
  read_text(transform("rot", "1, 1, 1", "0, 0, 0, 10, 0, 0", "0, 1, 0, -1, 0, 0, 0") +
            "*NODE\n1, 1.0, 0.0, 0.0\n*END\n");
  // The node command carries index 1 in its transformation field.
  EXPECT_EQ(rkey(kNode)[4], 1.0);
  expect_near(mapped({1, 0, 0}, 1), {10, 1, 0});
  expect_near(mapped({0, 1, 0}, 1), {9, 0, 0});
  EXPECT_NEAR(det_of(1), 1.0, 1e-15);
  int32_t mirror = -1;
  include_transform_mirror_(mirror, 1);
  EXPECT_EQ(mirror, 0);
}

TEST_F(IncludeTransforms, ScalesAboutTheReferencePointAndMirrors) {
  read_text(transform("", "2, 3, 4", "1, 1, 1, 0, 0, 0", "1, 0, 0, 0, 1, 0, 1") +
            "*NODE\n1\n*END\n");
  // x -> p + R S (x - q) with R = diag(1, 1, -1).
  expect_near(mapped({2, 2, 2}, 1), {2, 3, -4});
  EXPECT_NEAR(det_of(1), -24.0, 1e-12);
  int32_t mirror = 0;
  include_transform_mirror_(mirror, 1);
  EXPECT_EQ(mirror, 1);
  double r = 1.5;
  include_transform_radius_(r, 1);
  EXPECT_DOUBLE_EQ(r, 3.0);
}

TEST_F(IncludeTransforms, BlankCardsGiveTheIdentityWithOffsets) {
  read_text("*TRANSFORM\n\n0, 0, 0, 10, 20, 30, 40, 50\n*NODE\n1\n*END\n");
  expect_near(mapped({1, 2, 3}, 1), {1, 2, 3});
  int32_t n = 0, e = 0, p = 0, m = 0, g = 0;
  include_transform_id_off_(n, e, p, 1);
  include_transform_id_off2_(m, g, 1);
  EXPECT_EQ((std::vector<int32_t>{n, e, p, m, g}), (std::vector<int32_t>{10, 20, 30, 40, 50}));
  EXPECT_EQ(ikey(kNode), std::vector<int32_t>{11});
}

TEST_F(IncludeTransforms, NestedStatesComposeAndEndsRestoreTheEnclosingState) {
  read_text(transform("outer", "0, 0, 0, 100", "0, 0, 0, 10, 0, 0", "") + "*NODE\n1\n" +
            transform("inner", "0, 0, 0, 1000, 0, 0, 5", "1, 0, 0, 0, 0, 0", "0, 1, 0, -1, 0, 0") +
            "*NODE\n2\n*MAT_ELASTIC\n\"steel\"\n3\n*TRANSFORM_END\n1\n*NODE\n3\n*TRANSFORM_END\n1\n"
            "*MAT_ELASTIC\n4\n*END\n");
  // State 2: x -> (10, 0, 0) + R (x - (1, 0, 0)).
  expect_near(mapped({2, 0, 0}, 2), {10, 1, 0});
  expect_near(mapped({0, 0, 0}, 3), {10, 0, 0});  // the outer state again
  expect_near(mapped({0, 0, 0}, 4), {0, 0, 0});   // no transformation
  EXPECT_EQ(ikey(kNode), (std::vector<int32_t>{101, 1102, 103}));
  // Material IDs: inner mid offset 5 (material class 4 on field 1).
  EXPECT_EQ(ikey(kMat)[0], 8);
  EXPECT_EQ(ikey(kMat)[2], 4);
  // Titles inside the include carry the prefix of the open includes (their
  // title cards are plain cards here, so upper case); a command without a
  // title stores blanks.
  EXPECT_EQ(ckey(kMat).substr(0, 160), line160("OUTER/INNER/steel"));
  EXPECT_EQ(ckey(kMat).substr(160), std::string(160, ' '));
}

TEST_F(IncludeTransforms, TitlePrefixFollowsTheIncludesStillOpen) {
  // Two inner includes one after the other inside an outer one: each title
  // carries the prefix of the includes open at its command, no more.
  read_text(transform("outer", "", "", "") + transform("first", "", "", "") +
            "*MAT_ELASTIC\n\"a\"\n1\n*TRANSFORM_END\n1\n*MAT_ELASTIC\n\"b\"\n2\n" +
            transform("second", "", "", "") +
            "*MAT_ELASTIC\n\"c\"\n3\n*TRANSFORM_END\n1\n*TRANSFORM_END\n1\n"
            "*MAT_ELASTIC\n\"d\"\n4\n*END\n");
  const std::string titles = ckey(kMat);
  ASSERT_EQ(titles.size(), 4u * 160u);
  EXPECT_EQ(titles.substr(0, 160), line160("OUTER/FIRST/a"));
  EXPECT_EQ(titles.substr(160, 160), line160("OUTER/b"));
  EXPECT_EQ(titles.substr(320, 160), line160("OUTER/SECOND/c"));
  EXPECT_EQ(titles.substr(480, 160), line160("d"));
}

TEST_F(IncludeTransforms, DirectionsTurnWithTheProperRotation) {
  read_text(transform("", "2, 2, 2", "0, 0, 0, 0, 0, 0", "0, 1, 0, -1, 0, 0, 1") +
            "*NODE\n1\n*END\n");
  std::array<double, 3> v = {1, 0, 0};
  include_transform_vector_(v.data(), 1);
  expect_near(v, {0, 1, 0});
  std::array<double, 3> z = {0, 0, 1};
  include_transform_vector_(z.data(), 1);
  expect_near(z, {0, 0, 1});  // the rotation carries neither scale nor mirror
  std::array<double, 9> m = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  include_transform_matrix_(m.data(), 1);
  const std::array<double, 9> rotation = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(m[k], rotation[k], 1e-15);
  std::array<double, 6> s = {1, 2, 3, 0.5, 0, 0};  // xx, yy, zz, xy, yz, zx
  include_transform_symm_tensor_(s.data(), 1);
  const std::array<double, 6> turned = {2, 1, 3, -0.5, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(s[k], turned[k], 1e-15);
}

TEST_F(IncludeTransforms, NumberZeroIsTheIdentity) {
  std::array<double, 12> c{};
  include_transform_coefficients_(0, c);
  EXPECT_EQ(c, (std::array<double, 12>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
  std::array<double, 3> x = {1, 2, 3};
  include_transform_coordinate_(x.data(), 0);
  include_transform_vector_(x.data(), 0);
  EXPECT_EQ(x, (std::array<double, 3>{1, 2, 3}));
  std::vector<int32_t> hex = {1, 2, 3, 4, 5, 6, 7, 8};
  flip_mirror_(hex, 8);
  EXPECT_EQ(hex, (std::vector<int32_t>{5, 6, 7, 8, 1, 2, 3, 4}));
  flip_mirror_(hex, 6);
  EXPECT_EQ(hex, (std::vector<int32_t>{5, 6, 7, 8, 1, 2, 3, 4}));
}

// ---- Mirrored elements -------------------------------------------------------------------------

using Point = std::array<double, 3>;

// Volume of a linear solid from its faces: (1/3) sum of c1 . S over the
// faces, S the outward area vector of the local face convention.
double volume(int32_t cls, const std::vector<Point>& x, const std::vector<int32_t>& order) {
  auto at = [&](int32_t local) {
    return x[static_cast<size_t>(order[static_cast<size_t>(local - 1)] - 1)];
  };
  double v = 0.0;
  for (int32_t f = 1; f <= kClassFaces[cls]; ++f) {
    const Point c1 = at(local_face_corner(cls, f, 1)), c2 = at(local_face_corner(cls, f, 2));
    const Point c3 = at(local_face_corner(cls, f, 3));
    const int32_t fourth = local_face_corner(cls, f, 4);
    const Point c4 = fourth == 0 ? c3 : at(fourth);
    double a[3], b[3], s[3];
    for (int k = 0; k < 3; ++k)
      a[k] = c3[k] - c1[k], b[k] = (fourth == 0 ? c3[k] - c2[k] : c4[k] - c2[k]);
    cross_(a, b, s);
    v += dot_(c1.data(), s) / 6.0;
  }
  return v;
}

struct LinearCase {
  int32_t cls;
  std::vector<Point> nodes;
};

class MirroredElements : public ::testing::TestWithParam<LinearCase> {};

TEST_P(MirroredElements, ReorderedNodesKeepAPositiveVolume) {
  const LinearCase& c = GetParam();
  std::vector<int32_t> order(c.nodes.size());
  std::iota(order.begin(), order.end(), 1);
  ASSERT_GT(volume(c.cls, c.nodes, order), 0.0);
  std::vector<Point> mirrored = c.nodes;
  for (Point& p : mirrored) p[0] = -p[0];
  EXPECT_LT(volume(c.cls, mirrored, order), 0.0);
  mirror_element_nodes_(c.cls, order);
  EXPECT_NEAR(volume(c.cls, mirrored, order), volume(c.cls, c.nodes, {1, 2, 3, 4, 5, 6, 7, 8}),
              1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, MirroredElements,
    ::testing::Values(
        LinearCase{kTetl, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        LinearCase{kHexl,
                   {{0, 0, 0},
                    {1, 0, 0},
                    {1, 1, 0},
                    {0, 1, 0},
                    {0, 0, 1},
                    {1, 0, 1},
                    {1, 1, 1},
                    {0, 1, 1}}},
        LinearCase{kPril, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}}}));

TEST(MirroredElementOrder, HexahedraSwapTheirEnds) {
  std::vector<int32_t> hex = {11, 12, 13, 14, 15, 16, 17, 18};
  mirror_element_nodes_(kHexl, hex);
  EXPECT_EQ(hex, (std::vector<int32_t>{15, 16, 17, 18, 11, 12, 13, 14}));
}

TEST(MirroredElementOrder, ShellsReverseTheirCycle) {
  std::vector<int32_t> quad = {1, 2, 3, 4};
  mirror_element_nodes_(kShell, quad);
  EXPECT_EQ(quad, (std::vector<int32_t>{1, 4, 3, 2}));
  std::vector<int32_t> triangle = {1, 2, 3, 3};
  mirror_element_nodes_(kShell, triangle);
  EXPECT_EQ(triangle, (std::vector<int32_t>{1, 3, 2, 2}));
}

// Higher-order classes: the reorder is its own inverse and moves the corner
// nodes as the linear class of the same shape does.
TEST(MirroredElementOrder, HigherOrderClassesFollowTheirCorners) {
  const std::array<std::pair<int32_t, int32_t>, 6> pairs = {{{kTetq, kTetl},
                                                             {kTetc, kTetl},
                                                             {kHexq, kHexl},
                                                             {kHexc, kHexl},
                                                             {kPriq, kPril},
                                                             {kPric, kPril}}};
  for (const auto& [cls, linear] : pairs) {
    const int32_t n = kClassNodes[cls];
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    std::vector<int32_t> once = order;
    mirror_element_nodes_(cls, once);
    std::vector<int32_t> twice = once;
    mirror_element_nodes_(cls, twice);
    EXPECT_EQ(twice, order) << "class " << cls;
    std::vector<int32_t> sorted = once;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, order) << "class " << cls;
    std::vector<int32_t> corners(static_cast<size_t>(kClassNodes[linear]));
    std::iota(corners.begin(), corners.end(), 1);
    mirror_element_nodes_(linear, corners);
    const std::vector<int32_t> head(once.begin(), once.begin() + kClassCorners[cls]);
    EXPECT_EQ(head, std::vector<int32_t>(corners.begin(), corners.begin() + kClassCorners[cls]))
        << "class " << cls;
  }
}

}  // namespace

namespace {

// Fields of class -1 take the offset of the entity type read just before.
TEST_F(IncludeTransforms, EntityIdsTakeTheOffsetOfTheirEntityType) {
  write_file("loads.k", "*LOAD_FORCE_INTERACT\n\"load\"\n3\n6, 5, 4, 7, 100, 9\n");
  write_file("deck.k", "*INCLUDE\nloads.k\n0, 0, 0, 100, 1000, 10, 20, 30\n*END\n");
  read({"deck.k"});
  constexpr int32_t kLoadForceInteract = 171;
  // ID (set class) + 30; part 5 + 10; element 7 + 1000; after the type 100
  // (all) nothing is added.
  EXPECT_EQ(ikey(kLoadForceInteract), (std::vector<int32_t>{33, 6, 15, 4, 1007, 100, 9, 0, 0}));
}

TEST_F(IncludeTransforms, TransformationCardsInAUnitBlockAreConverted) {
  write_file("part.k", "*NODE\n1\n");
  write_file(
      "deck.k",
      "*UNIT_SYSTEM\nMMTONS\n~CONVERT_FROM_SI\n*INCLUDE\npart.k\n1, 1, 1\n0, 0, 0, 0.5, 0, 0\n"
      "~END_CONVERT\n*END\n");
  read({"deck.k"});
  // p = 0.5 m is 500 mm in the model.
  expect_near(mapped({0, 0, 0}, 1), {500, 0, 0});
}

TEST_F(IncludeTransforms, BinaryIncludeIsACommandWithItsPath) {
  write_file("deck.k", "~CONVERT_FROM_SI\n*INCLUDE_BINARY\n  state.bin\n~END_CONVERT\n*END\n");
  read({"deck.k"});
  constexpr int32_t kIncludeBinary = 108;
  EXPECT_EQ(count(kIncludeBinary), 1);
  EXPECT_EQ(trimmed(ckey(kIncludeBinary)), (folder_ / "state.bin").string());
  // Transformation index, then the sub-id field: the unit system of the block.
  EXPECT_EQ(ikey(kIncludeBinary), (std::vector<int32_t>{0, kUnitSystemSi}));
}

}  // namespace

namespace {

// Card-1 fields 5 to 7 that hold moduli, ratios or a cut-off are not IDs: an
// include's material offset shifts the material ID and leaves them alone.
struct NonIdFields {
  const char* command;
  const char* fields;  // card 1 from field 2 on
  std::vector<double> kept;
};

class MaterialOffsetKeepsValues : public ReaderTest,
                                  public ::testing::WithParamInterface<NonIdFields> {};

TEST_P(MaterialOffsetKeepsValues, OnlyTheMaterialIdMoves) {
  const NonIdFields& c = GetParam();
  const std::string card = std::string("*") + c.command + "\n";
  write_file("mat.k", card + "2, " + c.fields + "\n");
  write_file("deck.k", card + "1, " + c.fields + "\n*INCLUDE\nmat.k\n0, 0, 0, 0, 0, 0, 100, 0\n*END\n");
  read({"deck.k"});
  const std::vector<int32_t> ids = ikey(kMat);
  const std::vector<double> reals = rkey(kMat);
  ASSERT_EQ(reals.size() % 2, 0u);
  const size_t width = reals.size() / 2;
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[ids.size() / 2], 102);
  for (double v : c.kept) {
    size_t at = width;
    for (size_t k = 0; k < width; ++k)
      if (reals[k] == v) at = k;
    ASSERT_LT(at, width) << v << " not stored";
    EXPECT_EQ(reals[width + at], v) << c.command << ": the offset shifted " << v;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Materials, MaterialOffsetKeepsValues,
    ::testing::Values(
        NonIdFields{"MAT_FLUID", "1000.0, 2.2e9, 0.0, -1.0e5", {-1.0e5}},
        NonIdFields{"MAT_ORTHOTROPIC", "1500.0, 1.4e11, 9.0e9, 5.0e9, 0.3, 0.45", {5.0e9, 0.3, 0.45}},
        NonIdFields{"MAT_MULTILAYER_ORTHOTROPIC", "1500.0, 1.4e11, 9.0e9, 5.0e9, 0.3", {5.0e9, 0.3}},
        NonIdFields{"MAT_ORTHOTROPIC_2", "1500.0, 3.0e9, 0.35, 7.0e10", {7.0e10}},
        NonIdFields{"MAT_COMPOSITE", "1500.0, 3.0e9, 0.35, 7.0e10", {7.0e10}},
        NonIdFields{"MAT_COMPOSITE_WOVEN", "1500.0, 3.0e9, 0.35, 7.0e10", {7.0e10}},
        NonIdFields{"MAT_COMPOSITE_DAMAGE", "1500.0, 1.4e11, 9.0e9, 9.5e9, 0.021, 0.022",
                    {9.5e9, 0.021, 0.022}}),
    [](const ::testing::TestParamInfo<NonIdFields>& info) { return std::string(info.param.command); });

}  // namespace

namespace {

// The stress functions of an included INITIAL_STRESS_FUNCTION move with the
// include's function offset, its entity ID with the offset of its entity
// type; the material offset moves neither.
struct StressFunctionCase {
  int32_t type;
  int32_t shifted_id;
};

class IncludedStressFunctions : public ReaderTest,
                                public ::testing::WithParamInterface<StressFunctionCase> {};

TEST_P(IncludedStressFunctions, TakeTheFunctionOffset) {
  constexpr int32_t kInitialStressFunction = 105;
  const StressFunctionCase& c = GetParam();
  write_file("stress.k", "*INITIAL_STRESS_FUNCTION\n" + std::to_string(c.type) +
                             ", 5, 1, 2, 3, 4, 5, 6\n1\n");
  // Offsets: nodes 1, elements 2, parts 10, materials 100, sets and functions 1000.
  write_file("deck.k", "*INCLUDE\nstress.k\n0, 0, 0, 1, 2, 10, 100, 1000\n*END\n");
  read({"deck.k"});
  EXPECT_EQ(ikey(kInitialStressFunction),
            (std::vector<int32_t>{c.type, c.shifted_id, 1001, 1002, 1003, 1004, 1005, 1006, 1}));
}

INSTANTIATE_TEST_SUITE_P(EntityTypes, IncludedStressFunctions,
                         ::testing::Values(StressFunctionCase{6, 15},      // a part
                                           StressFunctionCase{7, 1005},    // a part set
                                           StressFunctionCase{-9, 1005}),  // an SPH sub-domain
                         [](const ::testing::TestParamInfo<StressFunctionCase>& info) {
                           return info.index == 0   ? std::string("Part")
                                  : info.index == 1 ? std::string("PartSet")
                                                    : std::string("SphDomain");
                         });

}  // namespace
