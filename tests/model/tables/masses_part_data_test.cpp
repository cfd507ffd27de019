// Part masses, centres of gravity and the "[ PART DATA ]" block.
#include <cmath>
#include <numbers>

#include "masses_fixture.h"

using namespace masses_test;

namespace {

// Checks the per-part results and their printed report. Each test sets up parts, materials and
// elements, calls build, and in most cases lets init_node_mass_ gather mass, centre and element
// count before part_to_info_file_ prints them. The tests then read the report back as text and
// look up some values in the part store. That store holds 1000 reals per part, addressed by the
// part's position in the list, not its ID, with k counted from 1.
double& part_slot(int32_t part, int k) {
  return db_at(slot::ip_part_rdata, 1000LL * (part - 1) + k);
}

TEST_F(MassesTest, PartDataOfTheBlockIsExact) {
  parts_ = {{1, 1, 0.0, "block"}, {7, 1, 0.0, ""}};
  materials_ = {{3, 1, 7850.0}};
  block(kHexl);
  build();
  // Written after build and before the report. The angle is stored in radians, so pi / 6 prints as
  // 30.0, and the particle count 2.6 below prints rounded as 3.
  part_slot(1, 3) = std::numbers::pi / 6.0;
  part_slot(1, 8) = 0.25;
  part_slot(1, 121) = 2.6;
  init_node_mass_();
  part_to_info_file_();
  // Twelve elements of unit volume at density 7850 give 12 * 7850 = 94200.
  EXPECT_DOUBLE_EQ(part_slot(1, 10), 94200.0);
  const std::vector<std::string> expected = {
      "[ PART DATA ]",
      "",
      info_line("  PART ID", "1"),
      info_line("  TITLE", "block"),
      info_line("  Material ID", "3"),
      info_line("  Equation-of-state ID", "0"),
      info_line("  Shell thickness", "0.0"),
      info_line("  Smoothing angle", "30.0"),
      info_line("  Erosion time step", "0.0"),
      info_line("  Erosion strain (geometric)", "not active"),
      info_line("  Volumetric erosion strain", "0.25"),
      info_line("  Discrete particles", "3"),
      info_line("  Discrete particle radius", "0.0"),
      info_line("  Discrete particle life span", "0.0"),
      info_line("  Mass", "9.4200E+04"),
      info_line("  x-center of gravity", "1.5"),
      info_line("  y-center of gravity", "1.0"),
      info_line("  z-center of gravity", "1.0"),
      info_line("  Number of elements", "12"),
      "",
      info_line("  PART ID", "7"),
      info_line("  TITLE", ""),
  };
  const auto block_lines = info_block("[ PART DATA ]");
  // Stops the test before the loop could index past the end. Lines beyond the expected ones are
  // not compared there.
  ASSERT_GE(block_lines.size(), expected.size());
  for (size_t j = 0; j < expected.size(); ++j) {
    // The blank title is written as the label alone.
    if (j + 1 == expected.size()) {
      // Nine characters cover the seven of the indented label and two blanks of padding.
      EXPECT_EQ(block_lines[j].substr(0, 9), "  TITLE  ");
      continue;
    }
    EXPECT_EQ(block_lines[j], expected[j]) << j;
  }
  // A part without elements: mass 0, centre 0, no elements.
  EXPECT_NE(
      std::find(block_lines.begin(), block_lines.end(), info_line("  Number of elements", "0")),
      block_lines.end());
  // Index 2 is the second part in the list, whose ID is 7.
  EXPECT_EQ(part_slot(2, 10), 0.0);
}

struct CentreCase {
  double off_axis;       // y = z of both element centres
  std::string expected;  // printed y and z
};
class PartCentre : public MassesTest, public ::testing::WithParamInterface<CentreCase> {};

// Two unit-mass cubes centred at x = 0 and x = 2: x = 1; small y and z are
// kept at 1e-3 (>= 1e-4 of the largest component) and cleaned to 0 at 1e-5.
TEST_P(PartCentre, SmallComponentsAreCleanedRelativeToTheLargest) {
  // The largest component is x = 1, so the limit is 1e-4: an offset of 0.001 stays and 1e-5 prints
  // as 0.0.
  const double o = GetParam().off_axis;
  materials_[0].density = 1.0;
  // The cubes span x from -0.5 to 0.5 and from 1.5 to 2.5, so they share no nodes. Equal masses
  // put the centre at (0 + 2) / 2 = 1.
  for (double cx : {0.0, 2.0}) {
    std::vector<int32_t> nodes;
    for (int k = 0; k < 2; ++k)
      for (auto [dx, dy] : {std::pair{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}})
        nodes.push_back(node({cx + dx, o + dy, o + (k == 0 ? -0.5 : 0.5)}));
    solid(kHexl, nodes, 1.0);
  }
  build();
  init_node_mass_();
  part_to_info_file_();
  const auto lines = info_block("[ PART DATA ]");
  for (const auto& want : {info_line("  x-center of gravity", "1.0"),
                           info_line("  y-center of gravity", GetParam().expected),
                           info_line("  z-center of gravity", GetParam().expected)})
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
}

INSTANTIATE_TEST_SUITE_P(Offsets, PartCentre,
                         ::testing::Values(CentreCase{0.001, "0.001"}, CentreCase{1.0e-5, "0.0"}));

TEST_F(MassesTest, RebarTrussesCountWithoutMassAndUnknownPartsAreSkipped) {
  block(kHexl, 1, 1, 1);
  build();
  ig(kRebarTrussCount) = 3;
  // Each truss takes 100 words with its part in the tenth, hence the indices 9, 109 and 209.
  std::vector<int32_t> trusses(300, 0);
  trusses[9] = 1;     // part 1
  trusses[109] = 1;   // part 1
  trusses[209] = 99;  // no such part
  put(slot::ip_rebar_itruss, trusses);
  init_node_mass_();
  part_to_info_file_();
  const auto lines = info_block("[ PART DATA ]");
  // One hexahedron plus the two trusses of part 1 make 3; the truss naming part 99 is not counted.
  EXPECT_NE(std::find(lines.begin(), lines.end(), info_line("  Number of elements", "3")),
            lines.end());
  // Still the mass of the one cube, 1 * 7850, because trusses raise the count but not the mass.
  EXPECT_DOUBLE_EQ(part_slot(1, 10), 7850.0);
}

TEST_F(MassesTest, NoPartsWritesNothing) {
  parts_.clear();
  build();
  part_to_info_file_();
  // The heading is the block's first line, so an empty result means that even the heading is
  // absent.
  EXPECT_TRUE(info_block("[ PART DATA ]").empty());
}

}  // namespace
