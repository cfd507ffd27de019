// Header records of the ASCII result files: the column records with both
// text limits, the unit-system records and the left-justified integers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ascii_headers.h"
#include "globals.h"
#include "support/scratch_run.h"
#include "units.h"
#include "units_system.h"

namespace {

constexpr int kTestUnit = 177;

class HeaderRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    set_global_defaults_();
    // The expected unit texts, such as [s] and [J], depend on this system; tests for other systems
    // overwrite it before they write.
    ig(kModelUnitSystem) = kUnitSystemSi;
    folder_ = make_test_folder("headers");
    ASSERT_TRUE(unit_open(kTestUnit, (folder_ / "h.out").string(), UnitMode::kWrite));
  }
  void TearDown() override {
    unit_close(kTestUnit);
    std::filesystem::remove_all(folder_);
  }
  // The file's bytes so far.
  std::string written() {
    // The unit stays open between calls, so buffered records must reach the file before it is read
    // back.
    unit_flush(kTestUnit);
    std::ifstream in(folder_ / "h.out", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void set_names(std::string_view mass, std::string_view length, std::string_view time,
                        std::string_view temperature) {
    // Name fields have fixed width, are padded with blanks and get no terminator. The text must
    // not exceed kUnitNameWidth, or the copy would run into whatever follows the field; an empty
    // text leaves the field blank.
    auto put = [](char* field, std::string_view text) {
      std::memset(field, ' ', kUnitNameWidth);
      std::memcpy(field, text.data(), text.size());
    };
    put(unit_string_.mass, mass);
    put(unit_string_.length, length);
    put(unit_string_.time, time);
    put(unit_string_.temperature, temperature);
  }
  std::filesystem::path folder_;
};

// One call of ascii_header_record and its result. Quantity 0 stands for a record without unit
// text; limit bounds the text in front of the unit.
struct RecordCase {
  std::string text;
  int32_t quantity;
  size_t limit;
  std::string record;
};

TEST_F(HeaderRecords, ColumnRecords) {
  const std::string sixty(60, 'a');
  const std::string long_text = std::string(130, 'b') + "*";
  const std::string star_late = std::string(125, 'c') + "*";
  // The text ends at the first asterisk, or at its own end if there is none, and trailing blanks
  // go. A limit of n keeps at most n - 1 characters, leaving position n for the blank before the
  // brace: sixty characters stay whole under 120 but shrink to 59 under 60. An asterisk beyond the
  // limit has no effect, so star_late is cut to 119 even without a unit.
  const RecordCase cases[] = {
      {"#. Time*", 3, 120, "#. Time {Time [s]}"},
      {"#! Internal - elastic energy*", 6, 120, "#! Internal - elastic energy {Energy [J]}"},
      {"#! Internal - elastic energy*", 0, 120, "#! Internal - elastic energy"},
      {"#! Title with blanks   *", 0, 120, "#! Title with blanks"},
      {"*", 3, 120, " {Time [s]}"},
      {"*", 0, 120, ""},
      {"#$ Node id* ignored behind the marker", 0, 120, "#$ Node id"},
      {"#.x", 2, 120, "#.x {Displacement [m]}"},
      {sixty, 3, 120, sixty + " {Time [s]}"},
      {sixty, 3, 60, sixty.substr(0, 59) + " {Time [s]}"},
      {long_text, 3, 120, long_text.substr(0, 119) + " {Time [s]}"},
      {long_text, 3, 60, long_text.substr(0, 59) + " {Time [s]}"},
      {star_late, 0, 120, star_late.substr(0, 119)},
      {std::string(59, 'd') + "*", 3, 60, std::string(59, 'd') + " {Time [s]}"},
  };
  for (const RecordCase& c : cases)
    EXPECT_EQ(ascii_header_record(c.text, c.quantity, c.limit), c.record)
        << "text of " << c.text.size() << " characters, limit " << c.limit;
}

// The unit text starts at position 121 at the latest and the record never
// exceeds 160 characters.
TEST_F(HeaderRecords, LongestRecordHas160Characters) {
  ig(kModelUnitSystem) = kUnitSystemMmTonS;
  const std::string record = ascii_header_record(std::string(200, 'e'), 31, 120);
  // Offset 119 is position 120: the 200 characters are cut to 119, then come the blank and the
  // brace. The unit text here has 32 characters, which makes the record 152 long.
  EXPECT_EQ(record.substr(119, 2), " {");
  EXPECT_LE(record.size(), 160u);
  EXPECT_EQ(record.substr(120), "{Energy per unit area [mJ/mm^2]}");
}

TEST_F(HeaderRecords, WritersWriteOneRecordEach) {
  write_ascii_header_line_(kTestUnit, "#. Time*", 3);
  write_ascii_header_line_(kTestUnit, "#! Title   *", 0);
  // Losing one of the sixty characters shows that the abscissa writer works with the limit of 60;
  // under 120 the text would stay whole.
  write_ascii_header_line_abscissa_(kTestUnit, std::string(60, 'a'), 3);
  EXPECT_EQ(written(), "#. Time {Time [s]}\n#! Title\n" + std::string(59, 'a') + " {Time [s]}\n");
}

TEST_F(HeaderRecords, UnitSystemRecords) {
  // The arguments run mass, length, time, temperature, while the record puts length before mass.
  set_names("kg", "m", "s", "K");
  write_unit_system_out_(kTestUnit);
  EXPECT_EQ(written(), "# UNIT SYSTEM: m/kg/s/K\n#\n");
}

TEST_F(HeaderRecords, UnitSystemRecordsKeepNoBlanksOfTheNames) {
  ig(kModelUnitSystem) = kUnitSystemMmTonS;
  // Covers blanks on both sides: the two leading ones of the mass name and the padding behind each
  // name. The empty temperature leaves nothing after the last slash.
  set_names("  ton", "mm", "s", "");
  write_unit_system_out_(kTestUnit);
  EXPECT_EQ(written(), "# UNIT SYSTEM: mm/ton/s/\n#\n");
}

TEST_F(HeaderRecords, UndefinedUnitSystem) {
  ig(kModelUnitSystem) = kUnitSystemNone;
  // Valid names are set on purpose: the record must follow the unit system flag and ignore them.
  set_names("kg", "m", "s", "K");
  write_unit_system_out_(kTestUnit);
  EXPECT_EQ(written(), "# UNIT SYSTEM: undefined\n#\n");
}

TEST(AlignLeft, TenCharactersMovedLeft) {
  // The edges of the ten-character field: -999999999 and 2147483647 fill it exactly, while
  // -1000000000 needs eleven characters and turns into asterisks.
  const std::pair<int32_t, std::string> cases[] = {
      {12345, "12345     "},      {0, "0         "},           {-7, "-7        "},
      {-999999999, "-999999999"}, {-1000000000, "**********"}, {2147483647, "2147483647"},
  };
  for (const auto& [value, text] : cases) {
    // Four characters more than the field needs, all preset to x, so that a write past the tenth
    // character shows up.
    std::array<char, 14> field;
    field.fill('x');
    align_left_(field, value);
    EXPECT_EQ(std::string(field.data(), 10), text) << value;
    EXPECT_EQ(std::string(field.data() + 10, 4), "xxxx") << "characters after 10 untouched";
  }
}

}  // namespace
