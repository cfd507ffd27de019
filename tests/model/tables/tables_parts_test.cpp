// Part order, part information, titles and the title table of "part.out".
#include <cmath>
#include <numbers>

#include "tables_fixture.h"

namespace {

// PART commands become ordered part tables in two steps, and the tests stop after whichever step
// they need. build_parts_first sorts the parts by user ID and copies what the commands say;
// build_part_info then resolves materials and equations of state, fills the real data and titles
// of the parts, and writes the title table. Many faults in a deck therefore show only after the
// second step. The last group calls the title functions directly on fixed-width text, without a
// database.
TEST_F(TablesTest, PartsOrderedByUserId) {
  part({30, 10, 20}, 7);
  build_parts_first();
  EXPECT_EQ(ig(kPartCount), 3);
  EXPECT_EQ(ints(slot::ip_part_i2u, 3), (std::vector<int32_t>{10, 20, 30}));
  // At this stage the slot still holds the material ID as written, and no material 7 has to exist.
  // build_part_info later replaces it by an index.
  EXPECT_EQ(ints(slot::ip_part_matid, 3), (std::vector<int32_t>{7, 7, 7}));
  EXPECT_EQ(ig(kLargestPartId), 30);
  EXPECT_EQ(part_u2i_(20, 0), 2);
}

TEST_F(TablesTest, IncludePartOffsetSortsWithTheOffset) {
  transform({0, 0, 0}, {0, 0, 1000, 0, 0});
  // The offset 1000 applies through the trailing 1. Part 3 becomes 1003 and sorts after 500;
  // sorted by its written ID it would come first.
  part({3}, 1, 0, {}, "", 1);
  part({500}, 2);
  build_parts_first();
  EXPECT_EQ(ints(slot::ip_part_i2u, 2), (std::vector<int32_t>{500, 1003}));
  EXPECT_EQ(ints(slot::ip_part_matid, 2), (std::vector<int32_t>{2, 1}));
}

// The ordering step accepts a repeated ID and keeps deck order among equals. The refusal comes
// from build_part_info, as the next death test shows.
TEST_F(TablesTest, PartDefinedTwiceGivesTwoPartsInDeckOrder) {
  part({5}, 1);
  part({5}, 2);
  build_parts_first();
  EXPECT_EQ(ints(slot::ip_part_i2u, 2), (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(ints(slot::ip_part_matid, 2), (std::vector<int32_t>{1, 2}));
}

TEST_F(TablesTest, NoPartCommandsGiveZeroParts) {
  build_parts_first();
  EXPECT_EQ(ig(kPartCount), 0);
}

// Both commands are identical, so the repeated ID alone is the conflict, not a difference in their
// data.
TEST_F(TablesDeathTest, OnePartIdInTwoCommandsConflicts) {
  EXPECT_STOP_SAYING(
      {
        materials({{1, 1, 7850.0}});
        part({5}, 1);
        part({5}, 1);
        build_parts_first();
        build_part_info();
      },
      "Conflicting part definitions");
}

TEST_F(TablesDeathTest, PartInformationFaults) {
  // Unknown material, unknown EOS, EOS twice, one particle, an ID of 0.
  EXPECT_STOP_SAYING(
      {
        materials({{1, 1, 7850.0}});
        part({5}, 2);
        build_parts_first();
        build_part_info();
      },
      "Invalid material ID");
  EXPECT_STOP_SAYING(
      {
        materials({{1, 1, 7850.0}});
        part({5}, 1, 4);
        build_parts_first();
        build_part_info();
      },
      "Invalid equation-of-state ID");
  // Material 1 names EOS 3 in its fourth value and the part names it again. The EOS exists, so
  // naming it in both places is the fault.
  EXPECT_STOP_SAYING(
      {
        materials({{1, 1, 7850.0, 3}});
        eos(3, 1, {});
        part({5}, 1, 3);
        build_parts_first();
        build_part_info();
      },
      "EOS already defined in material command");
  // The sixth real is the number of particles; exactly 1 is refused, while 0 asks for none.
  EXPECT_STOP_SAYING(
      {
        materials({{1, 1, 7850.0}});
        part({5}, 1, 0, {0, 0, 0, 0, 0, 1.0, 0, 0});
        build_parts_first();
        build_part_info();
      },
      "Total number of particles must be larger than 1");
  // Powder burn asking for gas particles, which need the particle set-up:
  // refused by name (exit code 2).
  EXPECT_EXIT(
      {
        dup2(2, 1);
        materials({{1, 39, 1600.0}});
        part({5}, 1, 0, {0, 0, 0, 0, 0, 100.0, 0, 0});
        build_parts_first();
        build_part_info();
      },
      ::testing::ExitedWithCode(2), "This command is not available in this version of the solver");
  // One bad ID in the list stops the run, even though the first ID is valid.
  EXPECT_STOP_SAYING(
      {
        materials({{1, 1, 7850.0}});
        part({5, -2}, 1);
        build_parts_first();
        build_part_info();
      },
      "Invalid part ID");
}

TEST_F(TablesTest, PartInformationSlotsAndIndices) {
  // Material 8 is second and brings EOS 6. In ascending order EOS 2 has index 1 and EOS 6 index 2,
  // although 6 is stored first.
  materials({{4, 1, 7850.0}, {8, 1, 2700.0, 6}});
  eos(6, 1, {});
  eos(2, 1, {});
  part({12, 11}, 8, 0, {0.0, 30.0, 0, 0, 0, -5.0, 0.25, 0.0}, "Plate");
  part({13}, 0, 2, {2.0, 0, 1e-9, 0.3, 0.1, 0, 0, 7.0});
  // The criteria have IDs 3, 1, 2 in deck order. Part 13 takes its values from ID 3, so the
  // position in the deck decides, not the ID.
  store(kKeywordErosionCriterion, {3, 6, 13}, {2, 2, 2, 2, 2, 0});  // part 13 only
  store(kKeywordErosionCriterion, {1, 100, 0}, {5e-9, 0.9, 0.8, 0.7, 0.6, 0});
  store(kKeywordErosionCriterion, {2, 100, 0}, {1, 1, 1, 1, 1, 0});
  build_parts_first();
  build_part_info();
  EXPECT_EQ(ints(slot::ip_part_i2u, 3), (std::vector<int32_t>{11, 12, 13}));
  // Part 13 has no material and gets the number of materials plus one, 2 + 1 = 3, instead of 0.
  EXPECT_EQ(ints(slot::ip_part_matid, 3), (std::vector<int32_t>{2, 2, 3}));  // 3: no material
  EXPECT_EQ(ints(slot::ip_part_eosid, 3), (std::vector<int32_t>{2, 2, 1}));  // by ascending EOS ID
  EXPECT_EQ(ig(kEquationOfStatePresent), 1);
  // A block of 1000 reals per part; p is the sorted index and s counts from 1.
  const auto slot_of = [](int32_t p, int s) {
    return db_at(slot::ip_part_rdata, 1000LL * (p - 1) + s);
  };
  // Parts 11 and 12 come from one command and share its data. The zeros written for slots 2 and
  // 123 turn into the defaults 1 and 1e20, 30 degrees into radians, and -5 into 5.
  for (int32_t p : {1, 2}) {
    EXPECT_EQ(slot_of(p, 2), 1.0);
    EXPECT_DOUBLE_EQ(slot_of(p, 3), 30.0 * std::numbers::pi / 180.0);
    EXPECT_EQ(slot_of(p, 49), 1.0);
    EXPECT_EQ(slot_of(p, 121), 5.0);
    EXPECT_EQ(slot_of(p, 122), 0.25);
    EXPECT_EQ(slot_of(p, 123), 1.0e20);
    // Erosion values from the first criterion only.
    EXPECT_EQ(slot_of(p, 6), 5e-9);
    EXPECT_EQ(slot_of(p, 7), 0.9);
    EXPECT_EQ(slot_of(p, 9), 0.7);
    EXPECT_EQ(slot_of(p, 91), 0.6);
  }
  EXPECT_EQ(slot_of(3, 2), 2.0);
  EXPECT_EQ(slot_of(3, 6), 1e-9);  // the command's own values win
  EXPECT_EQ(slot_of(3, 7), 0.3);
  EXPECT_EQ(slot_of(3, 8), 0.1);
  EXPECT_EQ(slot_of(3, 123), 7.0);
  // Slots 9 and 91 are not set by the part's own command, so the criterion for part 13 supplies
  // them.
  EXPECT_EQ(slot_of(3, 9), 2.0);  // the first criterion covering the part wins
  EXPECT_EQ(slot_of(3, 91), 2.0);
  // Titles are 160 characters each, so the third one starts at offset 320.
  const std::string titles(cspan(slot::ip_part_title).data(), 3 * 160);
  EXPECT_EQ(titles.substr(0, 5), "Plate");
  EXPECT_EQ(titles.substr(320, 10), "-no title-");
}

TEST_F(TablesTest, TitleTableOfPartOut) {
  materials({{1, 1, 7850.0}});
  part({2}, 1, 0, {}, "Plate");
  part({1}, 1);                // blank title: "-no title-", an empty text
  part({3}, 0, 0, {}, "Air");  // no material: no row
  build_parts_first();
  build_part_info();
  // The unit is closed first so that the file holds the whole table when it is read.
  unit_close(kUnitPartOut);
  const std::string rule =
      "#-------------------------------------------------------------------------------------------"
      "-|--------|\n";
  const std::string head =
      "#                                           title                                           "
      " |   id   |\n";
  // Rows follow ascending part ID. The title column is 90 wide and the ID is right-aligned in 10;
  // the TOTAL row carries ID 0.
  const std::string expected = "# UNIT SYSTEM: undefined\n#\n" + rule + head + rule + "#%" +
                               padded("", 90) + "         1\n" + "#%" + padded("Plate (2)", 90) +
                               "         2\n" + "#%" + padded("TOTAL", 90) + "         0\n#\n";
  EXPECT_EQ(read_file("part.out"), expected);
}

TEST_F(TablesTest, TitleTableWithoutMaterialsHasNoTotal) {
  part({2}, 0);
  build_parts_first();
  build_part_info();
  unit_close(kUnitPartOut);
  EXPECT_EQ(read_file("part.out").find("TOTAL"), std::string::npos);
}

// ---- title_adjust_ ------------------------------------------------------------------------

struct TitleCase {
  std::string title;
  // n is how many characters of the title are used, not the width of the result.
  int32_t id, n;
  std::string expected;
};
class TitleAdjust : public ::testing::TestWithParam<TitleCase> {};
TEST_P(TitleAdjust, TitleAndId) {
  const TitleCase& c = GetParam();
  std::string title = c.title;
  title.resize(160, ' ');
  // Filled with '?' so that any character the function leaves unwritten fails the comparison.
  std::string result(160, '?');
  title_adjust_(title, result, c.id, c.n);
  std::string expected = c.expected;
  expected.resize(160, ' ');
  EXPECT_EQ(result, expected);
}
// A blank title gives the ID alone, and ten leading blanks count as blank even with text after
// them, whereas "-no title-" gives an empty result. With n = 160, " (123)" takes 6 characters and
// leaves 154 for the title.
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleAdjust,
    ::testing::Values(TitleCase{"Plate", 12, 80, "Plate (12)"},
                      TitleCase{"Outer shell", 1234567, 80, "Outer shell (1234567)"},
                      TitleCase{"", 1234567, 80, "1234567"},
                      TitleCase{"          far right", 5, 80, "5"},
                      TitleCase{"-no title-", 5, 80, ""},
                      TitleCase{std::string(100, 'x'), 7, 80, std::string(80, 'x') + " (7)"},
                      // Full width: the title is cut so that " (ID)" stays inside.
                      TitleCase{std::string(160, 'y'), 123, 160, std::string(154, 'y') + " (123)"},
                      TitleCase{std::string(150, 'z') + "  ab", 9, 160,
                                std::string(150, 'z') + "  ab (9)"}));

TEST(SetTitle, BlankTitleReadsNoTitle) {
  std::string field(160, ' ');
  std::string out(160, '?');
  // Neither 0 nor 1, so the function has to set the flag itself: 0 for a blank title, 1 for a real
  // one, which is also moved to the left edge.
  int32_t flag = 7;
  set_title_(field, out, flag, 160);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(out, "-no title-" + std::string(150, ' '));
  field = "   Left";
  field.resize(160, ' ');
  set_title_(field, out, flag, 160);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(out.substr(0, 5), "Left ");
}

}  // namespace
