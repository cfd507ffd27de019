// The keyword-deck restart written in-process from a built model: parts 1
// (two linear hexahedra, one of them eroded) and 2 (a quadratic tetrahedron)
// selected through a part set, part 3 (a linear hexahedron) not. The state
// deck and the mesh file equal golden files; the binary state file and the
// velocity file are read back record by record.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_state.h"
#include "file_names.h"
#include "globals.h"
#include "keyword_positions.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"
#include "model_entry.h"
#include "output/restart/check_value.h"
#include "output/restart/restart_ascii.h"
#include "output/restart/restart_contact.h"
#include "output_entry.h"
#include "support/scratch_run.h"
#include "units.h"

namespace fs = std::filesystem;

namespace {

// The selection text goes in right after the time card, so a test can choose the restart parts or
// leave the card out. The deck has 30 nodes, but the IDs skip 13 to 20 and end at 38, so an
// internal node index written where a user ID belongs shows up as a wrong number. Elements 5 and 6
// share the nodes 5 to 8.
std::string deck(const std::string& selection) {
  return "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n" + selection +
         "*MAT_ELASTIC\n\"elastic\"\n1, 7850.0, 2.1e11, 0.3\n"
         "*MAT_JC\n\"jc steel\"\n2, 7850.0, 2.1e11, 0.3\n"
         "3.5e8, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, 1.0\n"
         "*PART\n\"cubes\"\n1, 1\n*PART\n\"tetrahedron\"\n2, 2\n*PART\n\"other\"\n3, 1\n"
         "*SET_PART\n\"selected\"\n10\n1, 2\n"
         "*NODE\n"
         "1, 0.0, 0.0, 0.0\n2, 1.0, 0.0, 0.0\n3, 1.0, 1.0, 0.0\n4, 0.0, 1.0, 0.0\n"
         "5, 0.0, 0.0, 1.0\n6, 1.0, 0.0, 1.0\n7, 1.0, 1.0, 1.0\n8, 0.0, 1.0, 1.0\n"
         "9, 0.0, 0.0, 2.0\n10, 1.0, 0.0, 2.0\n11, 1.0, 1.0, 2.0\n12, 0.0, 1.0, 2.0\n"
         "21, 2.0, 0.0, 0.0\n22, 3.0, 0.0, 0.0\n23, 2.0, 1.0, 0.0\n24, 2.0, 0.0, 1.0\n"
         "25, 2.5, 0.0, 0.0\n26, 2.5, 0.5, 0.0\n27, 2.0, 0.5, 0.0\n"
         "28, 2.5, 0.0, 0.5\n29, 2.0, 0.5, 0.5\n30, 2.0, 0.0, 0.5\n"
         "31, 5.0, 0.0, 0.0\n32, 6.0, 0.0, 0.0\n33, 6.0, 1.0, 0.0\n34, 5.0, 1.0, 0.0\n"
         "35, 5.0, 0.0, 1.0\n36, 6.0, 0.0, 1.0\n37, 6.0, 1.0, 1.0\n38, 5.0, 1.0, 1.0\n"
         "*ELEMENT_SOLID\n5, 1, 1, 2, 3, 4, 5, 6, 7, 8\n6, 1, 5, 6, 7, 8, 9, 10, 11, 12\n"
         "11, 3, 31, 32, 33, 34, 35, 36, 37, 38\n"
         "*ELEMENT_QTET\n9, 2\n21, 22, 23, 24, 25, 26, 27, 28, 29, 30\n"
         "*END\n";
}

// Opened as binary so that the bytes arrive unchanged. A file that can't be opened gives an empty
// string, so a test that needs the file to exist must check that by other means.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The records of a length-marked file; `whole` is false when the file ends
// inside a record or a trailing marker differs from its leading one.
struct Records {
  // The data of the records without their markers, in file order.
  std::vector<std::vector<char>> data;
  bool whole = true;
  // Here k counts 4-byte words from 0 within record r. The value is copied out because the byte
  // buffer carries no type of its own. The caller must know that the record is long enough, which
  // is why the tests assert counts and sizes first.
  int32_t i32(size_t r, size_t k) const {
    int32_t v;
    std::memcpy(&v, data[r].data() + 4 * k, 4);
    return v;
  }
  // Here k counts 8-byte values, not bytes or 4-byte words, so f64(r, 1) starts at byte 8 of the
  // record.
  double f64(size_t r, size_t k) const {
    double v;
    std::memcpy(&v, data[r].data() + 8 * k, 8);
    return v;
  }
};

// Walks the file from marker to marker. A record is a 4-byte length, the data and the same length
// again, so 8 bytes of data take 16 bytes in the file. Records read before a break are kept in the
// result. An empty or absent file gives no records and stays whole, so callers also check the
// record count.
Records read_records(const fs::path& path) {
  const std::string bytes = file_text(path);
  Records out;
  size_t at = 0;
  while (at < bytes.size()) {
    int32_t lead = 0, trail = 0;
    if (at + 4 > bytes.size()) return out.whole = false, out;
    std::memcpy(&lead, bytes.data() + at, 4);
    // The sign is tested before the cast: a length of -1 would wrap as an unsigned number, and the
    // sum would come out as at + 7, which could pass the size test.
    if (lead < 0 || at + 8 + static_cast<size_t>(lead) > bytes.size())
      return out.whole = false, out;
    std::memcpy(&trail, bytes.data() + at + 4 + lead, 4);
    // Leading and trailing lengths must agree; otherwise the next position would be computed from
    // a length that can't be relied on.
    if (trail != lead) return out.whole = false, out;
    out.data.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + 4 + lead));
    at += 8 + static_cast<size_t>(lead);
  }
  return out;
}

// A state file ends with its end record: 1999 and the CRC-32 of the data of
// every record before it.
void expect_end_record(const Records& r) {
  // A failed ASSERT leaves only this helper, not the test that called it, so the tests check the
  // record count themselves before they index into the data.
  ASSERT_GE(r.data.size(), 2u);
  CheckValue check;
  // The sum runs over the data alone, without the length markers, and stops before the last
  // record, which holds the result. Adding record by record gives the same value as one pass over
  // the joined data.
  for (size_t k = 0; k + 1 < r.data.size(); ++k) check.add(r.data[k].data(), r.data[k].size());
  const size_t last = r.data.size() - 1;
  ASSERT_EQ(r.data[last].size(), 8u);
  EXPECT_EQ(r.i32(last, 0), kEndRecordMark);
  // The stored word is a signed 32-bit integer, so it is compared with word(), the signed form of
  // the CRC, and not with value().
  EXPECT_EQ(r.i32(last, 1), check.word());
}

// Fixture for tests that write a restart from a model built in this process. A test calls build(),
// changes the global arrays as it needs, calls write_restart_ascii_() and then reads the files in
// folder_.
class RestartWrite : public BuildTest {
 protected:
  // The default selection is entity type 7, a part set, with ID 10. That set holds parts 1 and 2,
  // so part 3 stays out of the restart.
  void build(const std::string& selection = "*OUTPUT_STATE\n7, 10\n") {
    read_deck_text(deck(selection));
    int32_t work_size = 0;
    process_input_data_(work_size);
    // The counter supplies the number in the file names: 1 gives kestrom_state1.k and 2 gives
    // kestrom_state2.k. It is set by hand because the tests call the writer directly.
    ig(kDumpCounter) = 1;
  }
  // Turns a user element ID into the index within its class. The class found on the way is
  // dropped, so callers name it themselves, as in element(6) with kHexl.
  static int32_t element(int32_t id) {
    int32_t index = 0, cls = 0;
    element_u2i_(id, index, cls);
    return index;
  }
  fs::path golden(const std::string& name) const {
    return fs::path(KESTROM_TEST_SOURCE_DIR) / "output" / "golden" / name;
  }
};

TEST_F(RestartWrite, StateDeckAndMeshFileEqualTheGoldenFiles) {
  build();
  ASSERT_EQ(ig(kRestartListLength), 2);
  // Element 6 is marked failed after the build and before the write, so the golden files are
  // compared with the output for a model that has an eroded element in a selected part.
  set_element_failure_(element(6), kHexl, 1);
  write_restart_ascii_();
  EXPECT_EQ(file_text(folder_ / "kestrom_state1.k"), file_text(golden("restart_state1.k")));
  EXPECT_EQ(file_text(folder_ / "kestrom_state_mesh1.k"),
            file_text(golden("restart_state_mesh1.k")));
  // The model has no contact, so no contact state file may appear.
  EXPECT_FALSE(fs::exists(folder_ / "kestrom_state_contact1.k"));
  for (const auto& entry : fs::directory_iterator(folder_))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST_F(RestartWrite, StateFileHoldsEveryPointOfTheWrittenElements) {
  build();
  const int32_t hex = element(5), tet = element(9);
  set_element_failure_(element(6), kHexl, 1);
  // Point 3 of the hexahedron: F column by column 1..9, stress 11..16,
  // strain 21..26, internal energy 2.5.
  const ClassArrays& h = class_arrays(kHexl);
  // Zero-based number of the point over the whole class: eight points per hexahedron, and + 2 for
  // the third point. With hex = 1, q is 2, so F takes entries 19 to 27 and stress 13 to 18 of
  // their arrays, which count from 1.
  const int64_t q = 8LL * (hex - 1) + 2;
  for (int j = 0; j < 9; ++j) db_at(h.fmat, 9 * q + j + 1) = j + 1.0;
  for (int j = 0; j < 6; ++j) db_at(h.stress, 6 * q + j + 1) = 11.0 + j;
  for (int j = 0; j < 6; ++j) db_at(h.strain, 6 * q + j + 1) = 21.0 + j;
  db_at(h.eint, q + 1) = 2.5f;
  // Every history value of the tetrahedron is 7.
  const ClassArrays& t = class_arrays(kTetq);
  // The number of history values follows from the tetrahedron's material. The two assertions below
  // keep it between 1 and kStateHistoryValues - 1, so the file must show both filled values and
  // zero padding.
  const int32_t nsv =
      material_type_entry(number_of_state_variables_, element_mat_type_(tet, kTetq));
  ASSERT_GE(nsv, 1);
  ASSERT_LT(nsv, kStateHistoryValues);
  // The lochis entry is the position of the element's first history value. Its four points follow
  // each other with nsv values each, so the loop fills 4 * nsv entries.
  for (int64_t k = 0; k < 4LL * nsv; ++k) db_at(t.history, db_at(t.lochis, tet) + k) = 7.0;
  // Each velocity component is its direction number times the user node ID: node 21 gets 21, 42
  // and 63. A value filed under a wrong node or direction is therefore visible.
  for (int32_t n = 1; n <= ig(kNodeCount); ++n)
    for (int d = 0; d < 3; ++d)
      db_at(slot::ip_node_velo, 3LL * (n - 1) + d + 1) = (d + 1.0) * node_i2u_(n);
  write_restart_ascii_();

  const Records s = read_records(folder_ / "kestrom_state1.bin");
  ASSERT_TRUE(s.whole);
  // The five records are a leading number, a kind with the point count, the integer table, the
  // real table and the end record.
  ASSERT_EQ(s.data.size(), 5u);
  expect_end_record(s);
  EXPECT_EQ(s.i32(0, 0), 1);
  EXPECT_EQ(s.i32(1, 0), 1003);
  // Eight points of hexahedron 5 and four of tetrahedron 9. The failed hexahedron 6 adds none;
  // with it the count would be 20.
  ASSERT_EQ(s.i32(1, 1), 12);
  ASSERT_EQ(s.data[2].size(), 12u * 4 * 4);
  // A point has 83 reals: the initial volume at 0, F at 1 to 9, stress at 10 to 15, strain at 16
  // to 21, history values from 22 on and the internal energy at 82.
  ASSERT_EQ(s.data[3].size(), 12u * 83 * 8);
  for (int32_t k = 0; k < 12; ++k) {
    const bool is_hex = k < 8;
    EXPECT_EQ(s.i32(2, 4 * k), is_hex ? 5 : 9);
    EXPECT_EQ(s.i32(2, 4 * k + 1), is_hex ? kHexl : kTetq);
    // Points are numbered from 1 within their element, so the rows k = 0 to 7 hold 1 to 8 and the
    // rows 8 to 11 start again at 1.
    EXPECT_EQ(s.i32(2, 4 * k + 2), is_hex ? k + 1 : k - 7);
    EXPECT_EQ(s.i32(2, 4 * k + 3), element_mat_type_(is_hex ? hex : tet, is_hex ? kHexl : kTetq));
  }
  // F row by row: components 1, 4, 7, 2, 5, 8, 3, 6, 9 of the stored block.
  const double expected[] = {1,  4,  7,  2,  5,  8,  3,  6,  9,  11, 12,
                             13, 14, 15, 16, 21, 22, 23, 24, 25, 26};
  // The row of the third point starts at 83 * 2 = 166, and the + 1 steps over the initial volume.
  // The stored F held 1 to 9 column by column, so the first row read back is 1, 4, 7.
  for (int j = 0; j < 21; ++j) EXPECT_EQ(s.f64(3, 83 * 2 + 1 + j), expected[j]) << j;
  EXPECT_EQ(s.f64(3, 83 * 2 + 82), 2.5);
  EXPECT_EQ(s.f64(3, 83 * 2), db_at(h.inivol, q + 1));
  // Values up to nsv carry the 7 set above and the rest of the fixed-width block must be zero, so
  // a reader can take the same number of values for any material.
  for (int32_t k = 8; k < 12; ++k)
    for (int32_t v = 1; v <= kStateHistoryValues; ++v)
      EXPECT_EQ(s.f64(3, 83 * k + 21 + v), v <= nsv ? 7.0 : 0.0) << "point " << k << " value " << v;

  const Records v = read_records(folder_ / "kestrom_state_velo1.bin");
  ASSERT_TRUE(v.whole);
  ASSERT_EQ(v.data.size(), 5u);
  expect_end_record(v);
  EXPECT_EQ(v.i32(0, 0), 1);
  EXPECT_EQ(v.i32(1, 0), 1002);
  // Eighteen nodes are left: 1 to 8 from hexahedron 5 and 21 to 30 from the tetrahedron. Nodes 9
  // to 12 belong to the failed hexahedron alone and are not written.
  ASSERT_EQ(v.i32(1, 1), 18);
  const int32_t ids[] = {1, 2, 3, 4, 5, 6, 7, 8, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
  for (int k = 0; k < 18; ++k) {
    EXPECT_EQ(v.i32(2, k), ids[k]);
    for (int d = 0; d < 3; ++d) EXPECT_EQ(v.f64(3, 3 * k + d), (d + 1.0) * ids[k]);
  }
}

TEST_F(RestartWrite, OutputStateSwitches) {
  struct Case {
    const char* switches;
    bool velocities, state_file, include_line;
  };
  const Case cases[] = {
      {"", true, true, true},
      {", 1", false, true, true},       // field 3: the velocity file stays empty
      {", 0, 1", true, false, false},   // field 4: no binary state file
      {", 0, 0, 1", true, true, true},  // field 5: no contact state (no contact here)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    // Each case needs an empty folder and a new model. The framework has already run SetUp once
    // and will run TearDown once more at the end, so the loop tears down first and sets up second
    // to keep the calls paired.
    TearDown();
    SetUp();
    build(std::string("*OUTPUT_STATE\n7, 10") + c.switches + "\n");
    write_restart_ascii_();
    // The velocity file exists in every case, and only its size tells whether velocities were
    // written. The binary state file, by contrast, is absent when switched off.
    EXPECT_TRUE(fs::exists(folder_ / "kestrom_state_velo1.bin"));
    EXPECT_EQ(fs::file_size(folder_ / "kestrom_state_velo1.bin") > 0, c.velocities);
    EXPECT_EQ(fs::exists(folder_ / "kestrom_state1.bin"), c.state_file);
    // The deck's include line has to follow the state file: a deck that names a file which was not
    // written could not be read back.
    EXPECT_EQ(file_text(folder_ / "kestrom_state1.k")
                  .starts_with("*INCLUDE_BINARY\nkestrom_state1.bin\n"),
              c.include_line);
  }
}

TEST_F(RestartWrite, SelectionOfEntityTypes) {
  struct Case {
    const char* selection;
    std::vector<int32_t> parts;  // user IDs
  };
  const Case cases[] = {
      {"*OUTPUT_STATE\n6, 3\n", {3}},
      {"*OUTPUT_STATE\n7, 10\n", {1, 2}},
      {"*OUTPUT_STATE\n100\n", {1, 2, 3}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    TearDown();
    SetUp();
    build(c.selection);
    ASSERT_EQ(ig(kRestartListLength), static_cast<int32_t>(c.parts.size()));
    // The restart list holds internal part numbers and counts from 1, so each entry is turned into
    // a user ID before it is compared. The order of the list is checked as well.
    for (size_t k = 0; k < c.parts.size(); ++k)
      EXPECT_EQ(part_i2u_(db_at(slot::ip_restart_list, static_cast<int64_t>(k) + 1)), c.parts[k]);
    write_restart_ascii_();
    // An empty restart list means that the write call produces no state deck at all.
    EXPECT_EQ(fs::exists(folder_ / "kestrom_state1.k"), !c.parts.empty());
  }
}

TEST_F(RestartWrite, AllPartsAreKeptAsTheSetOfEveryPart) {
  build("*OUTPUT_STATE\n100\n");
  // Type 100 of the card does not survive as such: it is stored as type 7, the type of a part set,
  // with the ID -100. Code that reads the pair has to expect this negative ID.
  EXPECT_EQ(ig(kRestartPartSelection), 7);
  EXPECT_EQ(ig(kRestartPartId), -100);
}

TEST_F(RestartWrite, ARestartFileNamedLikeAnInputFileGetsAnUnderscore) {
  build();
  // The run's input list holds a deck where the second state deck goes.
  const fs::path input = folder_ / "kestrom_state2.k";
  // The input files really exist and have known text, so the test can show afterwards that the
  // write left them as they were.
  std::ofstream(input) << "*KEYWORD\n*END\n";
  // An entry of exactly 100 characters before it does not end the scan.
  add_input_file_name_(std::string(100, 'x'));
  add_input_file_name_(input.string());
  // The side files are checked too.
  const fs::path mesh_input = folder_ / "kestrom_state_mesh2.k";
  std::ofstream(mesh_input) << "*KEYWORD\n*END\n";
  add_input_file_name_(mesh_input.string());
  ig(kDumpCounter) = 2;
  write_restart_ascii_();
  EXPECT_EQ(file_text(input), "*KEYWORD\n*END\n");
  EXPECT_EQ(file_text(mesh_input), "*KEYWORD\n*END\n");
  EXPECT_TRUE(fs::exists(folder_ / "_kestrom_state_mesh2.k"));
  EXPECT_TRUE(fs::exists(folder_ / "_kestrom_state2.k"));
  // The underscore is added per file. The binary state file clashes with no input, so it keeps its
  // plain name and the renamed deck still includes kestrom_state2.bin.
  EXPECT_TRUE(file_text(folder_ / "_kestrom_state2.k")
                  .starts_with("*INCLUDE_BINARY\nkestrom_state2.bin\n"));
  // The changed name stays: the next write with digit 2 goes there too.
  fs::remove(folder_ / "_kestrom_state2.k");
  // The renamed deck was removed just before, so finding it again proves that this second write
  // made it.
  write_restart_ascii_();
  EXPECT_TRUE(fs::exists(folder_ / "_kestrom_state2.k"));
  EXPECT_EQ(file_text(input), "*KEYWORD\n*END\n");
}

TEST(RestartNames, SameFileByIdentityOrNormalizedPath) {
  const fs::path folder =
      fs::temp_directory_path() / ("kestrom_names_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "a");
  std::ofstream(folder / "a" / "deck.k") << "x";
  // Through the link, one file is reached by two paths that differ as text, so only the identity
  // of the file can show that they are the same.
  fs::create_symlink(folder / "a", folder / "link");
  struct Case {
    fs::path a, b;
    bool same;
  };
  // The third pair names a file that does not exist, so there is no identity to compare and the
  // cleaned-up path has to decide. In the last two pairs just one of the files exists, and the
  // answer must be no.
  const Case cases[] = {
      {folder / "a" / "deck.k", folder / "a" / "." / "deck.k", true},
      {folder / "a" / "deck.k", folder / "link" / "deck.k", true},
      {folder / "a" / "new.k", folder / "a" / ".." / "a" / "new.k", true},  // neither exists
      {folder / "a" / "deck.k", folder / "a" / "deck.k2", false},
      {folder / "a" / "deck.k", folder / "deck.k", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(same_file(c.a.string(), c.b.string()), c.same) << c.a << " " << c.b;
  fs::remove_all(folder);
}

}  // namespace

namespace {

// The state deck under its final name, when there is one, is whole and names
// a whole state file whose entries are the points of the deck's elements.
void expect_whole_pair(const fs::path& folder, int64_t k) {
  const fs::path deck = folder / "kestrom_state1.k";
  // No deck under the final name is an accepted outcome of a killed write. What must not happen is
  // a deck that is cut or that belongs to other data files.
  if (!fs::exists(deck)) return;
  const std::string text = file_text(deck);
  ASSERT_TRUE(text.ends_with("\n*END\n")) << "limit " << k << ": the deck is cut";
  ASSERT_TRUE(text.starts_with("*INCLUDE_BINARY\nkestrom_state1.bin\n")) << "limit " << k;
  // Points named by the deck: eight per linear hexahedron, four per tetrahedron.
  std::istringstream lines(text);
  // The variable block remembers the latest keyword line, so each data line is counted by the card
  // it stands under.
  std::string line, block;
  int64_t points = 0;
  while (std::getline(lines, line)) {
    if (line.starts_with("*")) {
      block = line;
      continue;
    }
    if (block == "*ELEMENT_SOLID") points += 8;
    // A tetrahedron takes more than one line in the deck. Only a line that doesn't start with a
    // blank counts, so an element adds its four points once. A hexahedron fits on one line, and
    // every line under its card counts.
    if (block == "*ELEMENT_QTET" && !line.starts_with(" ")) points += 4;
  }
  const Records s = read_records(folder / "kestrom_state1.bin");
  ASSERT_TRUE(s.whole) << "limit " << k << ": the state file is cut";
  ASSERT_EQ(s.data.size(), 5u) << "limit " << k;
  expect_end_record(s);
  // The counts tell the writes apart: parts 1 and 2 together have 2 * 8 + 4 = 20 points, part 1
  // alone has 16. An old deck beside a newer state file would give 20 against 16.
  EXPECT_EQ(s.i32(1, 1), points) << "limit " << k << ": deck and state file of different writes";
  const Records v = read_records(folder / "kestrom_state_velo1.bin");
  EXPECT_TRUE(v.whole) << "limit " << k;
}

}  // namespace

TEST_F(RestartWrite, KilledMidWriteLeavesADeckWithItsOwnWholeFiles) {
  build();
  write_restart_ascii_();  // parts 1 and 2
  // Each later write selects part 1 only, in a child process that the file
  // size limit kills (SIGXFSZ) when a file grows past k bytes.
  db_at(slot::ip_restart_list, 1) = part_u2i_(1, 0);
  // Shortening the length is enough to drop part 2; its entry stays in the list behind the end.
  ig(kRestartListLength) = 1;
  // The limits run from no room at all to 1,048,576 bytes, which is enough for the whole write.
  // Those between let the write stop at different places.
  const int64_t limits[] = {0, 1, 64, 700, 1500, 4000, 6000, 8192, 1 << 20};
  for (int64_t k : limits) {
    // Text still in the buffer at the fork would exist in both processes and could come out twice.
    std::cout.flush();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Set in the child only, so the parent keeps its room for later files. The child ends by the
      // signal or by _exit and so never runs on into the rest of the test.
      const rlimit limit{static_cast<rlim_t>(k), static_cast<rlim_t>(k)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      write_restart_ascii_();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Between the smallest and the largest limit either ending is accepted, since the test does
    // not depend on the exact file sizes. An error exit or another signal fails it.
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
    const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(killed || ended) << "limit " << k << ": status " << status;
    if (k == (1 << 20)) EXPECT_TRUE(ended);
    if (k == 0) EXPECT_TRUE(killed);
    // The folder is not emptied between limits, so each killed write meets the files of the writes
    // before it, which is the situation in which a mixed pair could arise.
    expect_whole_pair(folder_, k);
  }
  // The last write had room: part 1 alone, two hexahedra.
  EXPECT_EQ(read_records(folder_ / "kestrom_state1.bin").i32(1, 1), 16);
}

// ---- Initial contact state ----------------------------------------------------------------

namespace {

// Contact triangles by the user IDs of their corners, with their point counts.
struct Triangle {
  std::array<int32_t, 3> corners;
  int32_t points;
};

// Fills the contact arrays by hand: triangles, their points, no contact yet.
void set_contact(const std::vector<Triangle>& triangles) {
  // Callers give the triangles in the order of their numbers, starting at 1. With point counts 3,
  // 1 and 1 the pointer array becomes 1, 4, 5, 6: the points of triangle t run from entry t up to,
  // but not including, entry t + 1.
  const int64_t t = static_cast<int64_t>(triangles.size());
  int64_t points = 0;
  for (const Triangle& tr : triangles) points += tr.points;
  // Grows an array only by what it lacks. An array that is already larger keeps its size, so a
  // test can call set_contact again with fewer triangles.
  auto size_i = [](slot::I s, int64_t n) {
    if (db_capacity(kPoolI, s) < n) db_expand(s, n - db_capacity(kPoolI, s));
  };
  auto size_s = [](slot::S s, int64_t n) {
    if (db_capacity(kPoolS, s) < n) db_expand(s, n - db_capacity(kPoolS, s));
  };
  size_i(slot::ip_csup_conn, 3 * t);
  size_i(slot::ip_csup_ptr_pene, t + 1);
  size_i(slot::ip_csup_master, points);
  size_s(slot::ip_csup_pene, points);
  size_s(slot::ip_csup_fvec, 3 * points);
  int32_t next = 1;
  for (int64_t k = 1; k <= t; ++k) {
    const Triangle& tr = triangles[static_cast<size_t>(k - 1)];
    for (int c = 0; c < 3; ++c)
      db_at(slot::ip_csup_conn, 3 * k - 2 + c) = node_u2i_(tr.corners[c], 0);
    db_at(slot::ip_csup_ptr_pene, k) = next;
    next += tr.points;
  }
  // The closing entry, one past the last point, lets the last triangle be read like the others.
  db_at(slot::ip_csup_ptr_pene, t + 1) = next;
  for (int64_t j = 1; j <= points; ++j) {
    // Master 0 means that the point is not in contact. Clearing every point also removes what an
    // earlier call in the same test left behind.
    db_at(slot::ip_csup_master, j) = 0;
    db_at(slot::ip_csup_pene, j) = 0.0f;
    for (int d = 0; d < 3; ++d) db_at(slot::ip_csup_fvec, 3 * j - 2 + d) = 0.0f;
  }
  ig(kContactCount) = 1;
  ig(kContactTriangleCount) = static_cast<int32_t>(t);
}

// Needs set_contact first, which sizes the arrays. The point number j runs over all triangles. The
// master is a triangle number, or a column of the candidate table on the device path.
void set_point(int32_t j, int32_t master, float pene, std::array<float, 3> v) {
  db_at(slot::ip_csup_master, j) = master;
  db_at(slot::ip_csup_pene, j) = pene;
  for (int d = 0; d < 3; ++d) db_at(slot::ip_csup_fvec, 3LL * j - 2 + d) = v[d];
}

struct PointState {
  int32_t master;
  float pene;
  std::array<float, 3> v;
  // Floats are compared exactly, so values that pass through a contact file must survive its four
  // digits.
  bool operator==(const PointState&) const = default;
};
PointState point(int32_t j) {
  return {db_at(slot::ip_csup_master, j),
          db_at(slot::ip_csup_pene, j),
          {db_at(slot::ip_csup_fvec, 3LL * j - 2), db_at(slot::ip_csup_fvec, 3LL * j - 1),
           db_at(slot::ip_csup_fvec, 3LL * j)}};
}

// The records of a written contact file, parsed as the deck reader stores them.
struct ParsedRecords {
  std::vector<int32_t> ints;
  std::vector<double> reals;
  int32_t count = 0;
  InitialContactRecords view() const { return {ints, reals, count}; }
  // Appends seven integers (point number, three slave corners, three master corners) and four
  // reals (penetration and the vector), so record r starts at 7 * r in one array and at 4 * r in
  // the other, counted from 0.
  void add(std::array<int32_t, 7> i, std::array<double, 4> r) {
    ints.insert(ints.end(), i.begin(), i.end());
    reals.insert(reals.end(), r.begin(), r.end());
    ++count;
  }
};

ParsedRecords parse_contact_file(const std::string& text) {
  ParsedRecords p;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("*")) continue;
    std::istringstream fields(line);
    std::string f;
    std::array<int32_t, 7> i{};
    std::array<double, 4> r{};
    // Fields 0 to 6 are read as integers and 7 to 10 as reals. The blanks that pad the columns are
    // skipped by the number conversion.
    for (int k = 0; k < 11 && std::getline(fields, f, ','); ++k)
      (k < 7 ? void(i[static_cast<size_t>(k)] = std::stoi(f))
             : void(r[static_cast<size_t>(k - 7)] = std::stod(f)));
    p.add(i, r);
  }
  return p;
}

}  // namespace

class InitialContact : public RestartWrite {
 protected:
  // The mask has one entry per node in index order, and 0 marks a node outside the restart. The
  // unit is closed before the text is read so that nothing stays in its buffer.
  std::string write_contact(std::span<const int32_t> mask) {
    const std::string path = (folder_ / "contact.k").string();
    unit_open(kUnitStateContact, path, UnitMode::kWrite);
    write_initial_contact_super_(mask, kUnitStateContact);
    unit_close(kUnitStateContact);
    return file_text(path);
  }
  std::vector<int32_t> all_nodes() const {
    return std::vector<int32_t>(static_cast<size_t>(ig(kNodeCount)), 1);
  }
};

TEST_F(InitialContact, WrittenThenReadIntoARenumberedTriangleSet) {
  build();
  // Slave triangles 1-2-3 (three points) and 21-22-23 (one point), master 5-6-7.
  set_contact({{{1, 2, 3}, 3}, {{5, 6, 7}, 1}, {{21, 22, 23}, 1}});
  // Point 2 is the second point of triangle 1, and point 5 is the single point of triangle 3. Both
  // have triangle 2, with corners 5-6-7, as master.
  set_point(2, 2, 0.25f, {1.0f, -2.0f, 3.5f});
  set_point(5, 2, -1.5e-3f, {0.0f, 0.5f, 0.0f});
  const std::string text = write_contact(all_nodes());
  EXPECT_EQ(text,
            "*INITIAL_CONTACT\n"
            "   2,         1,         2,         3,         5,         6,         7,  0.2500E+00,"
            "  0.1000E+01, -0.2000E+01,  0.3500E+01\n"
            "   1,        21,        22,        23,         5,         6,         7, -0.1500E-02,"
            "  0.0000E+00,  0.5000E+00,  0.0000E+00\n"
            "*END\n");
  // The new model numbers its triangles otherwise; the corners after the first
  // may come in either order.
  set_contact({{{5, 7, 6}, 2}, {{21, 23, 22}, 1}, {{1, 3, 2}, 3}});
  read_initial_contact_records(parse_contact_file(text).view());
  // Triangle 1-3-2 is now the third, behind 2 + 1 points, so its second point is 3 + 2 = 5. The
  // master 5-7-6 has become triangle 1.
  EXPECT_EQ(point(5), (PointState{1, 0.25f, {1.0f, -2.0f, 3.5f}}));
  EXPECT_EQ(point(3), (PointState{1, -1.5e-3f, {0.0f, 0.5f, 0.0f}}));
  for (int32_t j : {1, 2, 4, 6}) EXPECT_EQ(point(j).master, 0) << j;
}

// On the device path the master of a point is a column of its row of the
// device candidate table: columns 2, 0 and 4 of a table two columns wide
// name the row's second triangle, none, and none (beyond the width).
TEST_F(InitialContact, DevicePathReadsTheMasterAsAColumn) {
  build();
  set_contact({{{1, 2, 3}, 3}, {{5, 6, 7}, 1}, {{21, 22, 23}, 1}});
  const int64_t points = 5, columns = 4;
  ig(kGpuContact) = 1;
  ig(kContactPointCount) = static_cast<int32_t>(points);
  ig(kCandidatesPerContactPoint) = static_cast<int32_t>(columns);
  if (db_capacity(kPoolI, slot::ip_csup_gpu_coll) < points * columns)
    db_expand(slot::ip_csup_gpu_coll,
              points * columns - db_capacity(kPoolI, slot::ip_csup_gpu_coll));
  if (db_capacity(kPoolI, slot::ip_csup_idat) < 100)
    db_expand(slot::ip_csup_idat, 100 - db_capacity(kPoolI, slot::ip_csup_idat));
  db_at(slot::ip_csup_idat, 31) = 2;  // the last search filled two columns
  // Row of point j: column c holds triangle (c == 2 ? 2 : 3); column 4 a
  // stale 2 left by an earlier, wider search.
  for (int64_t j = 1; j <= points; ++j)
    for (int64_t c = 1; c <= columns; ++c)
      db_at(slot::ip_csup_gpu_coll, (c - 1) * points + j) = c == 2 || c == 4 ? 2 : 3;
  // Column 2 of row 1 is entry (2 - 1) * 5 + 1 = 6 of the table and holds triangle 2, so this
  // point is written. Point 3 names column 4, which also holds a 2 but lies beyond the two filled
  // columns.
  set_point(1, 2, 0.25f, {1.0f, -2.0f, 3.5f});
  set_point(2, 0, 0.5f, {0.0f, 0.0f, 0.0f});
  set_point(3, 4, 0.75f, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(write_contact(all_nodes()),
            "*INITIAL_CONTACT\n"
            "   1,         1,         2,         3,         5,         6,         7,  0.2500E+00,"
            "  0.1000E+01, -0.2000E+01,  0.3500E+01\n"
            "*END\n");
  // The flag is global, so it is put back rather than left to steer later contact code.
  ig(kGpuContact) = 0;
}

TEST_F(InitialContact, EdgeCases) {
  build();
  const auto u2i = [](int32_t id) { return node_u2i_(id, 0); };
  // No point in contact: the file holds "*END" alone.
  set_contact({{{1, 2, 3}, 1}, {{5, 6, 7}, 1}});
  EXPECT_EQ(write_contact(all_nodes()), "*END\n");
  // A point whose master has a node outside the restart is not written.
  set_point(1, 2, 1.0f, {1, 1, 1});
  std::vector<int32_t> mask = all_nodes();
  // Node 6 is a corner of the master triangle 5-6-7. Node indices count from 1 and the mask from
  // 0, hence the - 1.
  mask[static_cast<size_t>(u2i(6) - 1)] = 0;
  EXPECT_EQ(write_contact(mask), "*END\n");

  struct Case {
    const char* name;
    std::vector<Triangle> triangles;
    std::vector<std::pair<std::array<int32_t, 7>, std::array<double, 4>>> records;
    std::vector<PointState> expected;  // points 1, 2, ...
  };
  const PointState none{0, 0.0f, {0, 0, 0}};
  // In the second case both corner sets start with 1 and add up to 12 (1 + 5 + 6 and 1 + 4 + 7),
  // so only a full comparison separates them. In the third, point number 3 on a triangle with two
  // points would land on the next triangle's point. The fourth also shows that swapped second and
  // third corners still match.
  const Case cases[] = {
      {"the first corner must be the record's first node",
       {{{2, 3, 1}, 1}, {{5, 6, 7}, 1}},
       {{{1, 1, 2, 3, 5, 6, 7}, {0.5, 1, 2, 3}}},
       {none, none}},
      // Same first node, same smallest index and same index sum, other nodes.
      {"a different triangle with the same key is not taken",
       {{{1, 5, 6}, 1}, {{2, 3, 4}, 1}},
       {{{1, 1, 4, 7, 2, 3, 4}, {0.5, 1, 2, 3}}},
       {none, none}},
      {"a point number beyond the triangle's points skips the record",
       {{{1, 2, 3}, 2}, {{5, 6, 7}, 1}},
       {{{3, 1, 2, 3, 5, 6, 7}, {0.5, 1, 2, 3}}, {{0, 1, 2, 3, 5, 6, 7}, {0.5, 1, 2, 3}}},
       {none, none, none}},
      {"the later record for a point wins",
       {{{1, 2, 3}, 2}, {{5, 6, 7}, 1}},
       {{{2, 1, 2, 3, 5, 6, 7}, {0.5, 1, 2, 3}}, {{2, 1, 3, 2, 5, 7, 6}, {0.75, 4, 5, 6}}},
       {none, {2, 0.75f, {4, 5, 6}}, none}},
      {"a record without its master triangle is dropped",
       {{{1, 2, 3}, 1}},
       {{{1, 1, 2, 3, 5, 6, 7}, {0.5, 1, 2, 3}}},
       {none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the points, so no case sees the contact of the one before it.
    set_contact(c.triangles);
    ParsedRecords p;
    for (const auto& [i, r] : c.records) p.add(i, r);
    read_initial_contact_records(p.view());
    // Points that no record should reach are compared too, so a value stored in the wrong place
    // fails the case.
    for (size_t j = 0; j < c.expected.size(); ++j)
      EXPECT_EQ(point(static_cast<int32_t>(j + 1)), c.expected[j]) << "point " << j + 1;
  }
}

TEST_F(InitialContact, UnknownNodeIdsAreCheckedInFieldOrder2536547) {
  build();
  set_contact({{{1, 2, 3}, 1}, {{5, 6, 7}, 1}});
  const int32_t file = add_input_file_name_("contact.k");
  // The position record supplies the line number and the file that the stop message names.
  add_keyword_position_record_(kKeywordInitialContact, file, 40, 0);
  // Bad IDs in two fields: the field checked first is named.
  const std::pair<std::array<int, 2>, int> cases[] = {
      {{3, 5}, 5}, {{6, 3}, 3}, {{4, 6}, 6}, {{4, 7}, 4}, {{7, 2}, 2}};
  for (const auto& [bad, named] : cases) {
    ParsedRecords p;
    std::array<int32_t, 7> i{1, 1, 2, 3, 5, 6, 7};
    // Fields count from 1 and field 1 is the point number, so field f sits at index f - 1. No node
    // has the ID 999. Together the pairs fix the order 5, 3, 6, 4, 7 and put 2 before 7.
    for (int f : bad) i[static_cast<size_t>(f - 1)] = 999;
    p.add(i, {0, 0, 0, 0});
    EXPECT_STOP_SAYING(read_initial_contact_records(p.view()),
                       "at line 40," + std::to_string(named) + " in file contact.k");
  }
}

namespace {

// Two columns of two unit cubes, z in [0, 2] (node IDs 1..12) and [2, 4]
// (IDs 101..112), the upper resting on the lower through a contact;
// `reversed` lists the elements in the opposite order, so the contact
// triangles are numbered otherwise.
std::string contact_deck(bool reversed, const std::string& extra) {
  // Node IDs are 100 * block + 4 * z + 2 * y + x + 1, so the top corner x = y = 1 of the upper
  // column is 100 + 8 + 2 + 1 + 1 = 112. At height 2 both columns have nodes of their own at the
  // same places, so only the contact connects them.
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n1.0e-3, 0.9\n*OUTPUT_STATE\n100\n"
       "*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n*PART\n\"base\"\n1, 1\n*PART\n\"block\"\n2, "
       "1\n*NODE\n";
  for (int block = 0; block < 2; ++block)
    for (int z = 0; z <= 2; ++z)
      for (int y = 0; y <= 1; ++y)
        for (int x = 0; x <= 1; ++x)
          d << 100 * block + 4 * z + 2 * y + x + 1 << ", " << x << ", " << y << ", "
            << 2 * block + z << "\n";
  std::vector<std::string> elements;
  for (int block = 0; block < 2; ++block)
    for (int z = 0; z < 2; ++z) {
      // Here b is the element's lowest node ID and t the node above it. Corners go round the face,
      // so b + 3 comes before b + 2: the third element gets 101, 102, 104, 103 and then 105, 106,
      // 108, 107.
      const int b = 100 * block + 4 * z + 1, t = b + 4;
      std::ostringstream e;
      e << 2 * block + z + 1 << ", " << block + 1 << ", " << b << ", " << b + 1 << ", " << b + 3
        << ", " << b + 2 << ", " << t << ", " << t + 1 << ", " << t + 3 << ", " << t + 2;
      elements.push_back(e.str());
    }
  if (reversed) std::reverse(elements.begin(), elements.end());
  d << "*ELEMENT_SOLID\n";
  for (const std::string& e : elements) d << e << "\n";
  d << "*CONTACT\n\"pair\"\n         1         0         0\n"
       "         6         2         6         1 0.000e+00 1.000e+12\n"
       "         0 0.000e+00         0         0\n"
       "         0         0         0 0.000e+00         0         2\n"
    << extra << "*END\n";
  return d.str();
}

// Names a contact point by user node IDs and its place k within the triangle, not by triangle or
// point numbers, which differ between two models of the same mesh.
struct ContactPoint {
  std::array<int32_t, 3> slave, master;  // user IDs
  int32_t k;
  float pene;
  std::array<float, 3> v;
  bool operator==(const ContactPoint&) const = default;
};

std::array<int32_t, 3> user_corners(int32_t t) {
  return {node_i2u_(db_at(slot::ip_csup_conn, 3LL * t - 2)),
          node_i2u_(db_at(slot::ip_csup_conn, 3LL * t - 1)),
          node_i2u_(db_at(slot::ip_csup_conn, 3LL * t))};
}

// Corners as a sorted set behind the first corner, for comparing two models.
std::array<int32_t, 3> canonical(std::array<int32_t, 3> c) {
  // The first corner stays in place because it has to match a record's first node; only the other
  // two may change order. So 5-7-6 becomes 5-6-7, while 6-5-7 stays different from both.
  if (c[1] > c[2]) std::swap(c[1], c[2]);
  return c;
}

std::vector<ContactPoint> points_in_contact() {
  std::vector<ContactPoint> out;
  for (int32_t t = 1; t <= ig(kContactTriangleCount); ++t)
    for (int32_t j = db_at(slot::ip_csup_ptr_pene, t); j < db_at(slot::ip_csup_ptr_pene, t + 1);
         ++j) {
      const int32_t m = db_at(slot::ip_csup_master, j);
      if (m == 0) continue;
      const PointState p = point(j);
      // The place within the triangle counts from 1: with a first point of 4, point 5 gives k = 2.
      out.push_back({canonical(user_corners(t)), canonical(user_corners(m)),
                     j - db_at(slot::ip_csup_ptr_pene, t) + 1, p.pene, p.v});
    }
  // Slave corners and k together identify a point, so the sorted order no longer depends on how
  // the model numbers its triangles.
  std::sort(out.begin(), out.end(), [](const ContactPoint& a, const ContactPoint& b) {
    return std::tie(a.slave, a.k) < std::tie(b.slave, b.k);
  });
  return out;
}

}  // namespace

TEST_F(InitialContact, AStateDeckContactFileRestoresTheContactOfTheNextModel) {
  read_deck_text(contact_deck(false, ""));
  int32_t work_size = 0;
  process_input_data_(work_size);
  ig(kDumpCounter) = 1;
  ASSERT_GE(ig(kContactTriangleCount), 2);
  // Every point of the first triangle of each part touches the other part's first triangle.
  int32_t first_of[3] = {0, 0, 0};
  for (int32_t t = 1; t <= ig(kContactTriangleCount); ++t) {
    // Node IDs above 100 belong to the upper column, which is part 2. Entry 0 of first_of is
    // unused, so parts index it directly.
    const int32_t part = user_corners(t)[0] > 100 ? 2 : 1;
    if (first_of[part] == 0) first_of[part] = t;
  }
  ASSERT_NE(first_of[1], 0);
  ASSERT_NE(first_of[2], 0);
  // Steps of 1/8 are exact as floats and fit the file's four digits up to 9.875, so the values
  // read back can be compared for equality. Every point gets its own value, which exposes swapped
  // points.
  float value = 0.125f;
  for (int part : {1, 2}) {
    // The expression 3 - part turns 1 into 2 and 2 into 1, so each triangle takes the other part's
    // as its master.
    const int32_t t = first_of[part], m = first_of[3 - part];
    for (int32_t j = db_at(slot::ip_csup_ptr_pene, t); j < db_at(slot::ip_csup_ptr_pene, t + 1);
         ++j) {
      set_point(j, m, value, {value, -value, 2 * value});
      value += 0.125f;
    }
  }
  // Taken before the model is replaced, since the points live in global arrays that the second
  // build fills again.
  const std::vector<ContactPoint> written = points_in_contact();
  ASSERT_FALSE(written.empty());
  write_restart_ascii_();
  const std::string contact = file_text(folder_ / "kestrom_state_contact1.k");
  ASSERT_TRUE(contact.starts_with("*INITIAL_CONTACT\n"));
  fs::copy_file(folder_ / "kestrom_state_contact1.k", folder_ / "contact_state.k");

  // The next model reads the records back from its deck.
  TearDown();
  SetUp();
  write_file("contact_state.k", contact);
  // The reversed element order numbers the contact triangles otherwise, so the records can find
  // their triangles only by the node IDs.
  read_deck_text(contact_deck(true, "*INCLUDE\ncontact_state.k\n"));
  process_input_data_(work_size);
  EXPECT_EQ(points_in_contact(), written);
}

// Part flags cover every part: a model of 10,001 parts, the last one selected.
TEST_F(RestartWrite, PartFlagsCoverEveryPart) {
  constexpr int32_t kParts = 10001;
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*OUTPUT_STATE\n6, " << kParts
    << "\n*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n";
  for (int32_t p = 1; p <= kParts; ++p) d << "*PART\n\"p\"\n" << p << ", 1\n";
  // One tetrahedron per part, each on its own four nodes.
  d << "*NODE\n";
  // Tetrahedron p uses the IDs 4 * p + 1 to 4 * p + 4 and stands 2 apart from the next in x, so no
  // two share a node. The last one, p = 10000, has 40001 to 40004.
  for (int32_t p = 0; p < kParts; ++p)
    d << 4 * p + 1 << ", " << 2 * p << ", 0, 0\n"
      << 4 * p + 2 << ", " << 2 * p + 1 << ", 0, 0\n"
      << 4 * p + 3 << ", " << 2 * p << ", 1, 0\n"
      << 4 * p + 4 << ", " << 2 * p << ", 0, 1\n";
  d << "*ELEMENT_LTET\n";
  for (int32_t p = 0; p < kParts; ++p)
    d << p + 1 << ", " << p + 1 << ", " << 4 * p + 1 << ", " << 4 * p + 2 << ", " << 4 * p + 3
      << ", " << 4 * p + 4 << "\n";
  d << "*END\n";
  read_deck_text(d.str());
  int32_t work_size = 0;
  process_input_data_(work_size);
  ig(kDumpCounter) = 1;
  write_restart_ascii_();
  const std::string text = file_text(folder_ / "kestrom_state1.k");
  // A linear tetrahedron is written as a solid with eight nodes, its fourth node filling the last
  // five places. The expected text also shows that the last part's element ends the deck.
  EXPECT_TRUE(
      text.ends_with("*ELEMENT_SOLID\n     10001,     10001,     40001,     40002,     40003,"
                     "     40004,     40004,     40004,     40004,     40004\n*END\n"))
      << text;
}

// With crack node splitting, a node made by splitting is written under the
// node it came from: absent from *NODE and the velocity file, replaced in
// the element cards.
TEST_F(RestartWrite, SplitNodesAreWrittenUnderTheirOriginalNodes) {
  build();
  const int32_t split = node_u2i_(12, 0), from = node_u2i_(8, 0);
  const int64_t nodes = ig(kNodeCount);
  if (db_capacity(kPoolI, slot::ip_split_n2m) < nodes)
    db_expand(slot::ip_split_n2m, nodes - db_capacity(kPoolI, slot::ip_split_n2m));
  // An entry of 0 marks a node that did not come from splitting. All entries are set, because the
  // array may just have been enlarged.
  for (int64_t n = 1; n <= nodes; ++n) db_at(slot::ip_split_n2m, n) = 0;
  db_at(slot::ip_split_n2m, split) = from;
  ig(kNodeSplitting) = 1;
  write_restart_ascii_();
  const std::string text = file_text(folder_ / "kestrom_state1.k");
  EXPECT_EQ(text.find("\n        12,"), std::string::npos);
  // Node 11 is looked for in the same layout, which shows that the missing 12 is not just a matter
  // of column width.
  EXPECT_NE(text.find("\n        11, "), std::string::npos);
  EXPECT_NE(
      text.find("\n         6,         1,         5,         6,         7,         8,         9,"
                "        10,        11,         8\n"),
      std::string::npos);
  const Records v = read_records(folder_ / "kestrom_state_velo1.bin");
  ASSERT_EQ(v.data.size(), 5u);
  for (int32_t k = 0; k < v.i32(1, 1); ++k) EXPECT_NE(v.i32(2, k), 12);
  // Part 1 has twelve nodes, of which the split node 12 drops out, and the tetrahedron adds ten.
  // No element has failed here, so nodes 9 to 11 are included.
  EXPECT_EQ(v.i32(1, 1), 11 + 10);
}

TEST_F(InitialContact, SplitCornersAreWrittenAndFoundUnderTheirOriginalNodes) {
  build();
  const int64_t nodes = ig(kNodeCount);
  if (db_capacity(kPoolI, slot::ip_split_n2m) < nodes)
    db_expand(slot::ip_split_n2m, nodes - db_capacity(kPoolI, slot::ip_split_n2m));
  for (int64_t n = 1; n <= nodes; ++n) db_at(slot::ip_split_n2m, n) = 0;
  db_at(slot::ip_split_n2m, node_u2i_(12, 0)) = node_u2i_(3, 0);  // 12 split from 3
  ig(kNodeSplitting) = 1;
  set_contact({{{1, 2, 12}, 1}, {{5, 6, 7}, 1}});
  set_point(1, 2, 0.5f, {1, 2, 3});
  const std::string text = write_contact(all_nodes());
  EXPECT_EQ(text,
            "*INITIAL_CONTACT\n"
            "   1,         1,         2,         3,         5,         6,         7,  0.5000E+00,"
            "  0.1000E+01,  0.2000E+01,  0.3000E+01\n*END\n");
  // The reader must match the record's 1-2-3 to the triangle 1-12-2, whose corner 12 stands for
  // node 3. That triangle now comes second, behind one point, so the contact lands on point 2 with
  // triangle 1 as master.
  set_contact({{{5, 6, 7}, 1}, {{1, 12, 2}, 1}});
  read_initial_contact_records(parse_contact_file(text).view());
  EXPECT_EQ(point(2), (PointState{1, 0.5f, {1, 2, 3}}));
}
