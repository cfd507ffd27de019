// Headers of the ASCII result files: the file table, the column records with
// their plotting markers, byte-exact headers in several unit systems and the
// openings of a continued run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "output/histories/result_files.h"
#include "ascii_headers.h"
#include "globals.h"
#include "output_entry.h"
#include "support/scratch_run.h"
#include "units.h"
#include "units_system.h"

namespace {

using result_files::Facts;

// Bytes are read untranslated, so a golden comparison also covers line endings. A file that cannot
// be opened gives an empty string, so comparing with "" does not tell a missing file from an empty
// one.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Line ends are dropped, and a final newline adds no empty record: "a\nb\n" gives two lines.
// Record counts below rely on this.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

class ResultFileHeaders : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("headers");
    start_scratch_run(folder_, 1000);
  }
  void TearDown() override {
    // The range covers the streams of the result table and the numbers the tests open by hand.
    // They are closed before the folder is removed, so no stream still holds a file in it.
    for (int unit = 100; unit <= 164; ++unit) unit_close(unit);
    db_reset_();
    std::filesystem::remove_all(folder_);
  }
  void set_system(int32_t system) {
    // Blanks, not zero bytes, clear the shared unit texts, so nothing of an earlier system remains
    // in them. The system number has to be stored before the scale factors are computed, because
    // that call takes no argument.
    std::memset(&unit_string_, ' ', sizeof unit_string_);
    ig(kModelUnitSystem) = system;
    unit_system_scale_factors_();
  }
  // Flushes all result streams before reading. The file is read through a separate handle, which
  // sees only what has reached the disk and would miss rows still held in a stream's buffer.
  std::string file(const std::string& name) {
    for (int unit = 100; unit <= 164; ++unit) unit_flush(unit);
    return read_file(folder_ / name);
  }
  // Facts of a model of one elastic solid part.
  static Facts solid_part() {
    Facts f;
    f.parts = 1;
    f.finite_elements = 1;
    return f;
  }
  std::filesystem::path folder_;
};

// Strictly rising numbers also prove that no stream is used twice; the slots carry no order here,
// so a set counts them instead. The numbers 100 to 164 are 65, and the five unused ones leave the
// 60 files.
TEST_F(ResultFileHeaders, TableHoldsSixtyFilesOnTheirOwnStreamsInIncreasingOrder) {
  const auto table = result_files::result_file_table();
  ASSERT_EQ(table.size(), 60u);
  std::set<int32_t> streams;
  std::set<int> slots;
  // One below the first stream, so that the rising-order check already applies to the first entry.
  int32_t previous = 99;
  for (const auto& file : table) {
    EXPECT_GT(file.stream, previous);
    EXPECT_GE(file.stream, kUnitResultFirst);
    EXPECT_LE(file.stream, kUnitResultLast);
    previous = file.stream;
    streams.insert(file.stream);
    slots.insert(file.slot);
  }
  EXPECT_EQ(slots.size(), 60u);
  for (int32_t unused : {122, 125, 144, 148, 149}) EXPECT_EQ(streams.count(unused), 0u);
}

// Stream 100 is energy.out and 106 is part.out, as other tests here use them. The golden test
// writes with the same facts and finds dt.out as the third file.
TEST_F(ResultFileHeaders, OnlyTheGlobalFilesAreActiveForAModelOfOnePart) {
  std::vector<int32_t> active;
  for (const auto& file : result_files::result_file_table())
    if (file.active(solid_part())) active.push_back(file.stream);
  EXPECT_EQ(active, (std::vector<int32_t>{100, 106, 108}));
}

// A column added to or removed from a header has to be matched by the rows written under it, so
// the counts are fixed here as literals and not taken from the catalogue.
TEST_F(ResultFileHeaders, EveryCatalogueFileHasTheColumnCountOfItsRows) {
  const std::pair<const char*, size_t> expected[] = {{"energy.out", 30},
                                                     {"dt.out", 15},
                                                     {"node.out", 18},
                                                     {"element.out", 18},
                                                     {"part.out", 31},
                                                     {"rigid.out", 24},
                                                     {"connector_rigid.out", 24},
                                                     {"prescribed.out", 18},
                                                     {"prescribed_thermal.out", 4},
                                                     {"coordinate_system.out", 15},
                                                     {"add_mass.out", 13},
                                                     {"frequency_cutoff.out", 5},
                                                     {"contact.out", 20}};
  for (const auto& [name, columns] : expected) {
    const auto* header = result_files::file_header(name);
    // Stops the test at a name the catalogue lacks, since the next check dereferences the pointer.
    ASSERT_NE(header, nullptr) << name;
    EXPECT_EQ(header->columns.size(), columns) << name;
  }
}

// Title boxes: the widths of their first line and of the ruled lines after it.
TEST_F(ResultFileHeaders, TitleBoxLinesHaveTheirWidths) {
  struct Box {
    const char* name;
    // "first" counts the leading "#", "ruled" is the full width of each later line including its
    // closing bar, and "lines" counts the first line too.
    size_t first, ruled, lines;
  };
  const Box boxes[] = {{"dt.out", 62, 214, 4},
                       {"node.out", 40, 232, 4},
                       {"element.out", 1, 229, 4},
                       {"part.out", 40, 398, 6},
                       {"rigid.out", 70, 310, 4},
                       {"connector_rigid.out", 1, 310, 4},
                       {"prescribed.out", 40, 232, 4},
                       {"prescribed_thermal.out", 1, 50, 4},
                       {"coordinate_system.out", 1, 190, 4},
                       {"add_mass.out", 1, 167, 4},
                       {"frequency_cutoff.out", 1, 63, 4},
                       {"contact.out", 42, 252, 6}};
  for (const Box& box : boxes) {
    const auto* header = result_files::file_header(box.name);
    ASSERT_EQ(header->title_box.size(), box.lines) << box.name;
    // A width of 62 means "#" and 61 blanks; a width of 1 is a bare "#".
    EXPECT_EQ(header->title_box[0], "#" + std::string(box.first - 1, ' ')) << box.name;
    for (size_t k = 1; k < box.lines; ++k) {
      EXPECT_EQ(header->title_box[k].size(), box.ruled) << box.name << " " << k;
      EXPECT_EQ(header->title_box[k].back(), '|') << box.name << " " << k;
    }
  }
  // Kept out of the table because its first line is as wide as the others, so the rule of a short
  // blank first line does not fit it.
  const auto* energy = result_files::file_header("energy.out");
  ASSERT_EQ(energy->title_box.size(), 7u);
  for (std::string_view line : energy->title_box) EXPECT_EQ(line.size(), 391u);
}

TEST_F(ResultFileHeaders, EnergyRecordsOfAModelWithoutParticlesSphJointsOrCfd) {
  const auto* energy = result_files::file_header("energy.out");
  const Facts facts = solid_part();
  // Rows count from 1 as in the file, while the vector counts from 0: row 20 is columns[19].
  for (size_t row = 18; row <= 29; ++row)
    EXPECT_EQ(result_files::column_text(energy->columns[row - 1], facts).substr(0, 2), "#.") << row;
  EXPECT_EQ(result_files::column_text(energy->columns[19], facts),
            "#. Discrete particle - unburned energy");
}

// The facts are derived from the global store at the moment of the call. Powder burn alone sets
// the discrete particle fact; together with CFD it does not. The fact changes the wording of a
// record as well as its marker: "unburned energy" becomes "unburned chemical energy".
TEST_F(ResultFileHeaders, PowderBurnWithoutCfdCountsAsDiscreteParticles) {
  ig(kPowderBurnPresent) = 1;
  ig(kCfdOn) = 0;
  const Facts facts = result_files::model_facts();
  EXPECT_EQ(facts.discrete_particles, 1);
  const auto* energy = result_files::file_header("energy.out");
  // Row 20 is left out of the loop because its whole text is compared below.
  for (size_t row : {18, 19, 21})
    EXPECT_EQ(result_files::column_text(energy->columns[row - 1], facts).substr(0, 2), "#!") << row;
  EXPECT_EQ(result_files::column_text(energy->columns[19], facts),
            "#! Discrete particle - unburned chemical energy");
  ig(kCfdOn) = 1;
  // The facts are built anew here, since the copy taken above keeps its old value when the store
  // changes.
  EXPECT_EQ(result_files::model_facts().discrete_particles, 0);
}

TEST_F(ResultFileHeaders, TimeStepRecordsKeepTheirFixedForms) {
  // A system whose time unit is the microsecond is chosen on purpose: the clock time record must
  // still say seconds, which a system in seconds could not show.
  set_system(kUnitSystemCmGUs);
  Facts all = solid_part();
  all.sph_particles = all.discrete_particles = all.contact_commands = all.heat_transfer = 1;
  const auto* dt = result_files::file_header("dt.out");
  ASSERT_EQ(dt->columns.size(), 15u);
  for (const Facts& facts : {solid_part(), all})
    EXPECT_EQ(result_files::column_text(dt->columns[12], facts).substr(0, 2), "#.");
  // The "*" ends the title for the record builder and does not appear in the finished record; the
  // unit text of the column's quantity follows the title.
  EXPECT_EQ(ascii_header_record(result_files::column_text(dt->columns[14], all) + "*",
                                dt->columns[14].quantity, 120),
            "#! Clock time {Time [s]}");
}

// With one cell for each column the ruler would have 31 bars. Three columns sharing one cell take
// two bars away, which leaves 29.
TEST_F(ResultFileHeaders, PartClosingRulerJoinsThreeColumns) {
  const auto* part = result_files::file_header("part.out");
  ASSERT_EQ(part->columns.size(), 31u);
  const std::string_view ruler = part->title_box.back();
  EXPECT_EQ(std::count(ruler.begin(), ruler.end(), '|'), 29);
  EXPECT_EQ(part->title_box.front(), "#" + std::string(39, ' '));
}

// The prefix selects the golden files, such as "si_energy.out", and also names the test instance.
struct GoldenCase {
  int32_t system;
  const char* prefix;
};

class GoldenHeaders : public ResultFileHeaders, public ::testing::WithParamInterface<GoldenCase> {};

// energy.out and dt.out whole; part.out from its column records on (its set-up
// writes the unit-system records and the part table before them).
TEST_P(GoldenHeaders, HeadersEqualTheirGoldenFiles) {
  set_system(GetParam().system);
  // In a new run the part stream has to be open before the headers are written. Opening it here on
  // an empty file leaves out the set-up's records, so the file starts with its column records, as
  // the golden file does.
  ASSERT_TRUE(unit_open(106, file_name_slot(kSlotPart), UnitMode::kWrite));
  result_files::write_headers(0, solid_part());
  const std::filesystem::path golden =
      std::filesystem::path(KESTROM_TEST_SOURCE_DIR) / "output" / "golden";
  for (const char* name : {"energy.out", "dt.out", "part.out"})
    EXPECT_EQ(file(name), read_file(golden / (std::string(GetParam().prefix) + "_" + name)))
        << name;
  // Listing the folder catches files created for inactive table entries, which the comparisons by
  // name above would not notice.
  std::set<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    written.insert(entry.path().filename().string());
  EXPECT_EQ(written, (std::set<std::string>{"dt.out", "energy.out", "part.out"}));
}

TEST_P(GoldenHeaders, EveryRecordOfAHeaderWithUnitsFitsItsRows) {
  set_system(GetParam().system);
  result_files::write_headers(0, solid_part());
  const auto records = lines_of(file("energy.out"));
  // Unit-system records, 30 column records, 7 title lines.
  ASSERT_EQ(records.size(), 2u + 30u + 7u);
  // Records 0 and 1 describe the unit system, so the 30 column records take the indices 2 to 31
  // and the title box starts at 32.
  for (size_t k = 2; k < 32; ++k) EXPECT_EQ(records[k].substr(0, 1), "#") << records[k];
}

// GoogleTest accepts only letters, digits and underscores in these names and needs each to be
// unique, so a new prefix has to keep to that.
INSTANTIATE_TEST_SUITE_P(Systems, GoldenHeaders,
                         ::testing::Values(GoldenCase{kUnitSystemSi, "si"},
                                           GoldenCase{kUnitSystemMmKgMs, "mmkgms"},
                                           GoldenCase{kUnitSystemIps, "ips"},
                                           GoldenCase{kUnitSystemNone, "none"}),
                         [](const auto& info) { return std::string(info.param.prefix); });

// ---- Continued runs ------------------------------------------------------------------------

TEST_F(ResultFileHeaders, ContinuedRunAppendsToPresentFilesWithoutHeader) {
  set_system(kUnitSystemSi);
  // Each temporary stream closes at the end of its statement, so the earlier text is on disk
  // before the headers are written.
  std::ofstream(folder_ / "energy.out") << "earlier energy\n";
  std::ofstream(folder_ / "dt.out") << "earlier dt\n";
  std::ofstream(folder_ / "part.out") << "earlier part\n";
  result_files::write_headers(1, solid_part());
  EXPECT_EQ(file("energy.out"), "earlier energy\n");
  EXPECT_EQ(file("dt.out"), "earlier dt\n");
  EXPECT_EQ(file("part.out"), "earlier part\n");
  // The row shows that the stream was left open and placed at the end of the earlier text.
  unit_write_line(100, "row");
  EXPECT_EQ(file("energy.out"), "earlier energy\nrow\n");
}

// None of the files exists beforehand, so a continued run has to create them. What it writes first
// depends on the file: part.out gets no unit-system records, the other two do.
TEST_F(ResultFileHeaders, ContinuedRunRecreatesMissingFilesByTheirKind) {
  set_system(kUnitSystemSi);
  Facts facts = solid_part();
  facts.connector_rigid = 1;  // "connector_rigid.out", created again with unit records
  const auto* connector = result_files::file_header("connector_rigid.out");
  result_files::write_headers(1, facts);
  const std::filesystem::path golden =
      std::filesystem::path(KESTROM_TEST_SOURCE_DIR) / "output" / "golden";
  // A: unit-system records and the full header.
  EXPECT_EQ(file("energy.out"), read_file(golden / "si_energy.out"));
  // B: column records and title box only.
  EXPECT_EQ(file("part.out"), read_file(golden / "si_part.out"));
  // C: unit-system records first.
  const auto records = lines_of(file("connector_rigid.out"));
  // 2 unit-system records, 24 columns and 4 title lines make 30 records.
  ASSERT_EQ(records.size(), 2 + connector->columns.size() + connector->title_box.size());
  EXPECT_EQ(records[0], "# UNIT SYSTEM: m/kg/s/K");
  EXPECT_EQ(records[1], "#");
  EXPECT_EQ(records[2], "#. Time {Time [s]}");
  EXPECT_EQ(records.back(), connector->title_box.back());
}

// The two modes are opposites: one needs the file to be absent, the other needs it to be present
// and must not create it. Stream 150 is used again after each refusal, so a failed opening must
// leave the number free.
TEST_F(ResultFileHeaders, NewOpeningRefusesAnExistingFileAndOldAppendAMissingOne) {
  const std::string present = (folder_ / "present.out").string();
  const std::string missing = (folder_ / "missing.out").string();
  std::ofstream(present) << "x\n";
  EXPECT_FALSE(unit_open(150, present, UnitMode::kNew));
  EXPECT_FALSE(unit_open(150, missing, UnitMode::kOldAppend));
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_TRUE(unit_open(150, missing, UnitMode::kNew));
  unit_close(150);
  EXPECT_TRUE(unit_open(150, present, UnitMode::kOldAppend));
  unit_write_line(150, "y");
  unit_close(150);
  EXPECT_EQ(read_file(present), "x\ny\n");
}

TEST_F(ResultFileHeaders, AnActiveFileWithoutBuiltHeaderStopsTheRunNamingIt) {
  Facts facts = solid_part();
  // Particle sensors without a particle domain: no header for their file.
  facts.particle_sensors = 1;
  // The sensors make the file active, while the absent domain leaves it without a header. The run
  // has to stop with a message that names the file.
  facts.particle_domain_setup = 0;
  EXPECT_STOP_SAYING(result_files::write_headers(0, facts), "pblast_sensor");
}

// The flag is a request that the call answers by resetting it: zero does nothing, and one flushes
// and comes back as zero. The file is read directly, because the fixture's own reader would flush
// first and hide the difference.
TEST_F(ResultFileHeaders, FlushWithFlagZeroLeavesEverythingUnchanged) {
  ASSERT_TRUE(unit_open(164, (folder_ / "load_em_cable.out").string(), UnitMode::kWrite));
  unit_write_line(164, "row");
  int32_t flag = 0;
  flush_ascii_buffers_(flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(read_file(folder_ / "load_em_cable.out"), "");
  flag = 1;
  flush_ascii_buffers_(flag);
  EXPECT_EQ(flag, 0);
  // Stream 164 is flushed with the others.
  EXPECT_EQ(read_file(folder_ / "load_em_cable.out"), "row\n");
}

}  // namespace
