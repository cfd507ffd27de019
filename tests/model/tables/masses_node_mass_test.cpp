// Element and nodal masses, radii, the mass floor, the bad-element list and
// the identity kinematic tensors, on the 3 x 2 x 2 block of unit cells.
#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "masses_fixture.h"

using namespace masses_test;

namespace {

// Runs the mass step on small blocks whose masses can be worked out by hand and compares element
// masses, nodal masses, radii, fail flags and the attention file. Each test shapes the mesh, calls
// build() and then init_node_mass_(), which works on the arrays build() has filled. Bad point
// volumes go into the elements before build(), while special nodal masses are written after it.
// The stop tests expect the run to end with a message, and the last test covers the starting
// tensors instead of masses.
constexpr double kRho = 7850.0;
constexpr double kBlockMass = 12.0 * kRho;  // 94200

struct ClassCase {
  int32_t cls;
  double lumped_share;       // sum of the class's lumping weights
  double tolerance = 1e-12;  // relative; the pric sum is known to eight decimals
};

class NodeMassByClass : public MassesTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(NodeMassByClass, BlockMassIsRhoVAndSharesAddUpAtEveryNode) {
  const ClassCase c = GetParam();
  block(c.cls);
  build();
  init_node_mass_();
  const int32_t n = ig(kNodeCount);
  double total = 0.0;
  for (int32_t v = 1; v <= n; ++v) total += node_mass(v);
  // The lumping weights of some classes do not sum to exactly 1, so the expected total is scaled:
  // for kPric 94200 * 0.99998661 = 94198.7387, with an allowance of 5e-9 * 94200 = 0.000471.
  EXPECT_NEAR(total, kBlockMass * c.lumped_share, c.tolerance * kBlockMass);
  // Element masses carry the full rho V.
  double element_total = 0.0;
  for (int32_t e = 1; e <= solid_element_count(c.cls); ++e)
    element_total += element_mass_(e, c.cls);
  // Not scaled by the lumped share, since that affects only the distribution to nodes.
  EXPECT_NEAR(element_total, kBlockMass, 1e-12 * kBlockMass);
  // The per-element shares of element_node_mass_ add up to the nodal mass.
  std::vector<double> shares(static_cast<size_t>(n), 0.0);
  init_velocity_mass_frac_(0, shares);
  for (int32_t v = 1; v <= n; ++v) EXPECT_NEAR(shares[v - 1], node_mass(v), 1e-12 * kRho) << v;
}

INSTANTIATE_TEST_SUITE_P(Classes, NodeMassByClass,
                         ::testing::Values(ClassCase{kTetl, 1.0}, ClassCase{kHexl, 1.0},
                                           ClassCase{kTetq, 1.0}, ClassCase{kHexq, 1.0},
                                           ClassCase{kTetc, 1.0}, ClassCase{kHexc, 1.0},
                                           ClassCase{kPril, 1.0}, ClassCase{kPriq, 0.999993},
                                           ClassCase{kPric, 0.99998661, 5e-9}),
                         [](const auto& info) { return std::to_string(info.param.cls); });

TEST_F(MassesTest, HexlBlockInteriorAndCornerNodes) {
  block(kHexl);
  build();
  init_node_mass_();
  const int32_t interior = lattice(1, 1, 1), corner = lattice(0, 0, 0);
  // Eight cells meet here and each gives one eighth of its mass; the corner node belongs to a
  // single cell.
  EXPECT_NEAR(node_mass(interior), kRho, 1e-12 * kRho);
  EXPECT_NEAR(node_mass(corner), kRho / 8.0, 1e-12 * kRho);
  // Equal to 0.7 times the radius of a sphere of volume 1, which is 0.62035. The corner node has
  // one eighth of the volume and therefore half the radius.
  EXPECT_NEAR(node_radius(interior), 0.43424534362958, 1e-13);
  EXPECT_NEAR(node_radius(corner), 0.21712267181479, 1e-13);
  // Each element of a single cube lumps rho V / 8 on each of its corners.
  for (int32_t e = 1; e <= 12; ++e) EXPECT_NEAR(element_mass_(e, kHexl), kRho, 1e-12 * kRho);
}

TEST_F(MassesTest, SingleHexlCubeLumpsAnEighthOnEachCorner) {
  block(kHexl, 1, 1, 1);
  build();
  init_node_mass_();
  for (int32_t v = 1; v <= 8; ++v) EXPECT_DOUBLE_EQ(node_mass(v), kRho / 8.0);
}

TEST_F(MassesTest, FreeNodeGetsTheFloorAndRadiusZero) {
  block(kHexl, 1, 1, 1);
  // Added before build() so that it gets its place in the arrays, but it belongs to no element and
  // collects no mass.
  const int32_t free_node = fresh_node({5, 5, 5});
  build();
  init_node_mass_();
  // All eight corners carry 7850 / 8 = 981.25, and the floor is 1e-20 of that.
  EXPECT_DOUBLE_EQ(node_mass(free_node), 1e-20 * kRho / 8.0);
  EXPECT_EQ(node_radius(free_node), 0.0);
}

TEST_F(MassesTest, NaNMassIsRaisedToTheFloor) {
  block(kHexl, 1, 1, 1);
  build();
  // Written after build(), which zeroes the masses. Node 3 is a corner of the cube, yet the floor
  // is expected and not 981.25: shares are added to what the array holds, and NaN plus a share
  // stays NaN.
  db_at(slot::ip_node_mass, 3) = std::nan("");
  init_node_mass_();
  EXPECT_DOUBLE_EQ(node_mass(3), 1e-20 * kRho / 8.0);
}

TEST_F(MassesTest, ShellsLumpThirdsAndQuarters) {
  parts_[0].thickness = 0.1;
  const int32_t a = node({0, 0, 0}), b = node({2, 0, 0}), c = node({2, 1, 0}), d = node({0, 1, 0});
  shell(a, b, c, d);
  const int32_t e = node({3, 0, 0});
  // A triangle, given by repeating c. It must count c once and split its mass in thirds.
  shell(b, e, c, c);
  build();
  init_node_mass_();
  // The quadrilateral has area 2 and mass 1570, the triangle area 0.5 and mass 392.5. Node b takes
  // from both: 392.5 + 130.83 = 523.33.
  const double quad = kRho * 2.0 * 0.1, tri = kRho * 0.5 * 0.1;
  EXPECT_NEAR(db_at(slot::ip_shell_mass, 1), quad, 1e-9);
  EXPECT_NEAR(db_at(slot::ip_shell_volume, 2), 0.05, 1e-15);
  EXPECT_NEAR(node_mass(a), quad / 4, 1e-9);
  EXPECT_NEAR(node_mass(b), quad / 4 + tri / 3, 1e-9);
  EXPECT_NEAR(node_mass(e), tri / 3, 1e-9);
  EXPECT_EQ(node_radius(a), 0.0);  // shells add no volume
}

TEST_F(MassesTest, ZeroPointVolumeFailsAndListsTheElementKeepingTheRest) {
  block(kHexl, 2, 1, 1);
  Element& bad = elements_[1];
  // One of eight equal point volumes is removed. The element is flagged but keeps the mass of the
  // other seven, 7850 * 7 / 8 = 6868.75.
  bad.volumes[3] = 0.0;
  build();
  init_node_mass_();
  EXPECT_EQ(element_fail_(2, kHexl), 1);
  EXPECT_EQ(element_fail_(1, kHexl), 0);
  EXPECT_NEAR(element_mass_(2, kHexl), kRho * 7.0 / 8.0, 1e-9);
  const auto att = lines_of(read_file("kestrom.att"));
  const std::vector<std::string> expected = {
      "List of elements with bad aspect ratio or negative volume:", "", "         2", ""};
  ASSERT_GE(att.size(), expected.size());
  // Only the end of the file is compared, so lines logged earlier do not matter.
  EXPECT_EQ(std::vector<std::string>(att.end() - 4, att.end()), expected);
}

TEST_F(MassesTest, BadElementListIsAscendingEightPerLine) {
  block(kHexl, 10, 1, 1);
  // Seven points of 0.125 and one of -0.001 leave 0.874 per element, so the elements are listed
  // and the run goes on.
  for (Element& e : elements_) e.volumes[0] = -1e-3;  // point volume <= 0, sum still positive
  build();
  init_node_mass_();
  const auto att = lines_of(read_file("kestrom.att"));
  const std::vector<std::string> expected = {
      "List of elements with bad aspect ratio or negative volume:", "",
      "         1         2         3         4         5         6         7         8",
      "         9        10", ""};
  ASSERT_GE(att.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(att.end() - 5, att.end()), expected);
}

TEST_F(MassesTest, NothingWrittenWithLogFilesOffButFlagsStillSet) {
  block(kHexl, 1, 1, 1);
  elements_[0].volumes[0] = 0.0;
  build();
  // Switched off only after build(), so it affects just the mass step.
  ig(kLogFilesFlag) = 0;
  init_node_mass_();
  EXPECT_EQ(element_fail_(1, kHexl), 1);
  EXPECT_EQ(read_file("kestrom.att"), "");
}

TEST_F(MassesTest, AllNonPositiveMassesGetFloorZero) {
  block(kHexl, 1, 1, 1);
  materials_[0].density = 0.0;
  build();
  // With density 0 no element adds anything, so node 1 stays at -2 and the others at 0. No
  // positive mass is left to derive a floor from, and the floor becomes 0.
  db_at(slot::ip_node_mass, 1) = -2.0;
  init_node_mass_();
  for (int32_t v = 1; v <= 8; ++v) EXPECT_EQ(node_mass(v), 0.0);
}

// A summed volume below zero stops every class with message 145; a tetq of
// zero volume stops too, a hexl of zero volume is only listed.
struct StopCase {
  int32_t cls;
  double volume;
  bool stops;
};
class InvertedElement : public MassesTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(InvertedElement, StopsWithZeroOrNegativeJacobian) {
  const StopCase c = GetParam();
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  block(c.cls, 1, 1, 1);
  // Only the element with ID 1 is changed; in a block of tetrahedra or prisms the others stay
  // sound. Each point gets an equal share, so the sum is the volume of the case.
  for (Element& e : elements_)
    if (e.id == 1)
      for (double& v : e.volumes) v = c.volume / static_cast<double>(e.volumes.size());
  build();
  if (c.stops) {
    EXPECT_STOP_SAYING(init_node_mass_(), "Zero or negative Jacobian");
  } else {
    init_node_mass_();
    EXPECT_EQ(element_fail_(1, c.cls), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, InvertedElement,
                         ::testing::Values(StopCase{kHexl, -1.0, true}, StopCase{kTetl, -0.1, true},
                                           StopCase{kPril, -0.5, true}, StopCase{kHexc, -1.0, true},
                                           StopCase{kTetq, 0.0, true}, StopCase{kPric, 0.0, true},
                                           StopCase{kHexl, 0.0, false},
                                           StopCase{kHexq, 0.0, false}),
                         [](const auto& info) {
                           // Test names must be unique, and kHexl appears with both a negative and
                           // a zero volume, so the class number alone would not do.
                           return std::to_string(info.param.cls) + "_" +
                                  (info.param.volume < 0 ? "negative" : "zero");
                         });

// Elements the mass step fails are counted; a part left without a sound
// element (and so a model without one) stops the run with message 145 naming
// that part's first failed element, after the count on the screen.
struct LostCase {
  const char* name;
  std::vector<int32_t> failed;  // user IDs given a zero point volume
  int32_t count;                // elements counted as lost
  int32_t stop_id;              // element named by the stop, 0 for none
};
class LostElements : public MassesTest, public ::testing::WithParamInterface<LostCase> {};

TEST_P(LostElements, CountedOrStopWhenAPartHasNoneLeft) {
  const LostCase c = GetParam();
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  parts_.push_back({2, 1, 0.0, "second"});
  block(kHexl, 2, 1, 1);     // part 1: elements 1 and 2
  // Covers the same cells as the first block, so node() returns the same corners and the two parts
  // share their nodes, while the element IDs go on with 3 and 4.
  block(kHexl, 2, 1, 1, 2);  // part 2: elements 3 and 4
  for (const int32_t id : c.failed) element_with_id(id).volumes[2] = 0.0;
  build();
  init_node_mass_();
  // A pattern, not plain text, because the folder in front of the file name changes. For a count
  // of 1 it starts " 1 element of zero or negative volume is".
  const std::string count_line = " " + std::to_string(c.count) +
                                 (c.count == 1 ? " element of zero or negative volume is"
                                               : " elements of zero or negative volume are") +
                                 " listed in [^\n]*kestrom\\.att";
  if (c.stop_id != 0) {
    // The order matters: the count line has to come before the stop message, and (.|\n)* lets
    // other lines stand between them.
    EXPECT_STOP_SAYING(check_lost_elements(), count_line + "(.|\n)*Zero or negative Jacobian \\(" +
                                                  std::to_string(c.stop_id) + "\\)");
    return;
  }
  // Capturing starts after the mass step, so a count of 0 can be checked as empty output.
  testing::internal::CaptureStdout();
  EXPECT_EQ(check_lost_elements(), c.count);
  write_lost_element_count(c.count);
  const std::string screen = testing::internal::GetCapturedStdout();
  if (c.count == 0)
    EXPECT_EQ(screen, "");
  else
    EXPECT_THAT(screen, ::testing::ContainsRegex(count_line));
}

INSTANTIATE_TEST_SUITE_P(Cases, LostElements,
                         ::testing::Values(LostCase{"none", {}, 0, 0},
                                           LostCase{"one_in_each_part", {1, 3}, 2, 0},
                                           LostCase{"one_in_one_part", {4}, 1, 0},
                                           LostCase{"all_of_the_second_part", {3, 4}, 2, 3},
                                           LostCase{"all_of_the_model", {1, 2, 3, 4}, 4, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MassesTest, KinematicTensorsStartAsIdentity) {
  block(kHexq, 1, 1, 1);
  // Both blocks fill the same cell, which gives two classes with different numbers of points in
  // one model.
  block(kTetl, 1, 1, 1);
  build();
  init_umat_(kUmatArrays);
  init_ini_fmat_(kIniFmatArrays);
  init_rmat_(kRmatArrays);
  for (int32_t c : {kHexq, kTetl}) {
    const int64_t points = static_cast<int64_t>(solid_element_count(c)) * kClassPoints[c];
    for (int64_t p = 0; p < points; ++p) {
      for (int k = 1; k <= 6; ++k) {
        // Six values per point: the first three are 1 and the rest 0.
        EXPECT_EQ(db_at(kUmatArrays[c - 1], 6 * p + k), k <= 3 ? 1.0 : 0.0);
      }
      for (int k = 1; k <= 9; ++k) {
        // Entries 1, 5 and 9 are the diagonal of a 3 x 3 tensor stored as nine values.
        const double want = (k == 1 || k == 5 || k == 9) ? 1.0 : 0.0;
        EXPECT_EQ(db_at(kIniFmatArrays[c - 1], 9 * p + k), want);
        EXPECT_EQ(db_at(kRmatArrays[c - 1], 9 * p + k), want);
      }
    }
  }
  // A class without elements keeps its arrays untouched (none created).
  EXPECT_EQ(db_capacity(kPoolR, kUmatArrays[kHexl - 1]), 0);
}

}  // namespace
