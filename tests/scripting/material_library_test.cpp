// The material-library plug-in in-process: the search beside a folder, in
// "../gui" and through "gui.conf", the load failures, the entry points, the
// lines the "MAT_LIBRARY" command queues for the merge, and a merged and read
// deck whose library material arrives in the model's units.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "input/reader_test_support.h"
#include "keyword_ids.h"
#include "keyword_line_buffer.h"
#include "scripting/zeklib_test_support.h"
#include "scripting_entry.h"
#include "zeklib.h"

namespace fs = std::filesystem;

namespace {

void put_plugin(const fs::path& folder, const char* plugin) {
  fs::create_directories(folder);
  fs::copy_file(plugin, folder / "libzekmat.so", fs::copy_options::overwrite_existing);
}
void put_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class MaterialLibrary : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    zeklib_io::v_buffer.clear();
  }
  void TearDown() override {
    int32_t status = 0;
    matlib_uninitialize_(status);
    zeklib_io::v_buffer.clear();
    ReaderTest::TearDown();
  }
  int32_t load(const fs::path& folder) {
    int32_t status = -1;
    matlib_initialize_from_(folder.string(), status);
    return status;
  }
  // The test plug-in, loaded and ready.
  void load_fixture() {
    put_plugin(folder_ / "bin", KESTROM_ZEKMAT_FIXTURE);
    ASSERT_EQ(load(folder_ / "bin"), 0);
    ig(kPluginStatus) = 0;
  }
  // The lines one command queues, the offset after it.
  std::vector<std::string> queued(const std::vector<std::string>& lines,
                                  int32_t* offset = nullptr) {
    int32_t own = 10000000;
    int32_t& id_offset = offset != nullptr ? *offset : own;
    zeklib_io::v_buffer.clear();
    zeklib_mat_library(command_of(lines), id_offset, 3, 1);
    return {zeklib_io::v_buffer.begin(), zeklib_io::v_buffer.end()};
  }
};
using MaterialLibraryDeathTest = MaterialLibrary;

TEST_F(MaterialLibrary, SearchOrderAndGuiConf) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, const char*>> plugins;  // folder, library
    std::string conf;                                          // gui.conf in bin, "" none
    int32_t status;
  };
  const std::string named = (folder_ / "named").string();
  std::string long_named = named;  // the same folder named in exactly 255 characters
  long_named.resize(255, '/');
  const Case cases[] = {
      {"beside wins over gui.conf",
       {{"bin", KESTROM_ZEKMAT_FIXTURE}, {"named", KESTROM_ZEKMAT_FIXTURE_PARTIAL}},
       named + "\n",
       0},
      {"../gui before gui.conf",
       {{"gui", KESTROM_ZEKMAT_FIXTURE}, {"named", KESTROM_ZEKMAT_FIXTURE_PARTIAL}},
       named + "\n",
       0},
      {"gui.conf with LF", {{"named", KESTROM_ZEKMAT_FIXTURE}}, named + "\n", 0},
      {"gui.conf without line end", {{"named", KESTROM_ZEKMAT_FIXTURE}}, named, 0},
      {"gui.conf with CR LF keeps the CR", {{"named", KESTROM_ZEKMAT_FIXTURE}}, named + "\r\n", 9},
      {"empty gui.conf", {{"named", KESTROM_ZEKMAT_FIXTURE}}, "\n", 9},
      {"gui.conf naming a folder that does not exist", {}, named + "\n", 9},
      // A relative folder is taken from the executable's folder, where gui.conf
      // sits, never from the folder the run happens to work in.
      {"relative gui.conf folder", {{"named", KESTROM_ZEKMAT_FIXTURE}}, "../named\n", 0},
      {"only the first line counts", {{"named", KESTROM_ZEKMAT_FIXTURE}}, "\n" + named + "\n", 9},
      // Characters past the 255th are not read.
      {"first 255 characters", {{"named", KESTROM_ZEKMAT_FIXTURE}}, long_named + "junk\n", 0},
      {"nothing anywhere", {}, "", 9},
      {"no matlib_get_unit_system", {{"bin", KESTROM_ZEKMAT_FIXTURE_PARTIAL}}, "", 10},
      {"start-up fails", {{"bin", KESTROM_ZEKMAT_FIXTURE_FAILING}}, "", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_ / "bin");
    fs::remove_all(folder_ / "gui");
    fs::remove_all(folder_ / "named");
    fs::create_directories(folder_ / "bin");
    for (const auto& [where, plugin] : c.plugins) put_plugin(folder_ / where, plugin);
    if (!c.conf.empty()) put_text(folder_ / "bin" / "gui.conf", c.conf);
    testing::internal::CaptureStdout();
    EXPECT_EQ(load(folder_ / "bin"), c.status);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    int32_t status = -1;
    matlib_uninitialize_(status);
    EXPECT_EQ(status, c.status == 9 ? 11 : 0);  // the test plug-in releases with 0
  }
}

TEST_F(MaterialLibrary, FailedLoadPrintsThePathAndTheLoadersText) {
  put_text(folder_ / "bin" / "libzekmat.so", "not a library\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(load(folder_ / "bin"), 9);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string path = (folder_ / "bin" / "libzekmat.so").string();
  EXPECT_EQ(out.rfind("failed to open " + path + ": ", 0), 0u) << out;
  EXPECT_EQ(out.back(), '\n');
  int32_t status = 0;
  matlib_uninitialize_(status);
  EXPECT_EQ(status, 11);
}

TEST_F(MaterialLibrary, EntryPointsOnceLoaded) {
  int32_t status = -1, size = 100, conceal = 0, unit = 1, offset = 0;
  std::vector<char> text(100);
  matlib_command_("steel_si", 8, 1, offset, size, text.data(), conceal, unit, status);
  EXPECT_EQ(status, 1);  // nothing loaded
  matlib_get_unit_system_(status);
  EXPECT_EQ(status, 1);
  load_fixture();
  EXPECT_EQ(load(folder_ / "bin"), 11);  // already loaded
  // Only the first name_length characters reach the plug-in.
  status = -1;
  matlib_command_("steel_si and more", 8, 7, offset, size, text.data(), conceal, unit, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(text.data(), static_cast<size_t>(size)),
            "*MAT_ELASTIC\n7, 7850.0, 2.1e11, 0.3\n");
  matlib_get_unit_system_(status);
  EXPECT_EQ(status, 0);
}

TEST_F(MaterialLibrary, CommandQueuesTheTextInAConversionBlock) {
  load_fixture();
  struct Case {
    const char* name;
    std::vector<std::string> command;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"SI steel with title line",
       {"\"a title\"", "steel_si, 7"},
       {"~CONVERT_FROM_SI", "*MAT_ELASTIC", "\"steel_si\"", "7, 7850.0, 2.1E11, 0.3",
        "~END_CONVERT"}},
      {"MMTONS",
       {"steel_mmtons, 2"},
       {"~CONVERT_FROM_MMTONS", "*MAT_ELASTIC", "\"steel_mmtons\"", "2, 7.85E-9, 210000.0, 0.3",
        "~END_CONVERT"}},
      {"unit code 3", {"unit_3, 1"}, {"~CONVERT_FROM_CMGUS", "$ UNIT", "~END_CONVERT"}},
      {"unit code 0", {"unit_0, 1"}, {"~CONVERT_FROM_SI", "$ UNIT", "~END_CONVERT"}},
      {"unit code 7", {"unit_7, 1"}, {"~CONVERT_FROM_SI", "$ UNIT", "~END_CONVERT"}},
      {"MAT_METAL titled",
       {"metal, 4"},
       {"~CONVERT_FROM_SI", "*MAT_METAL", "\"metal\"", "4", "~END_CONVERT"}},
      {"blank lines, CR LF",
       {"blank_lines, 3"},
       {"~CONVERT_FROM_SI", "*MAT_ELASTIC", "\"blank_lines\"", "3, 1.0, 2.0, 0.3", "~END_CONVERT"}},
      {"concealed",
       {"concealed_steel, 5"},
       {"~conceal", "~CONVERT_FROM_SI", "*MAT_ELASTIC", "\"concealed_steel\"",
        "5, 7850.0, 2.1E11, 0.3", "~END_CONVERT", "~end_conceal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ig(kLineConcealFlag) = 0;
    EXPECT_EQ(queued(c.command), c.lines);
  }
}

TEST_F(MaterialLibrary, EachCommandGetsAFreshIdRange) {
  load_fixture();
  int32_t offset = 10000000;
  EXPECT_EQ(queued({"offset, 1"}, &offset)[3], "1, 10000000.0, 1.0, 0.3");
  EXPECT_EQ(queued({"offset, 2"}, &offset)[3], "2, 10002000.0, 1.0, 0.3");
  EXPECT_EQ(offset, 10004000);
  // The merge starts from the default offset: the plug-in's densities show it.
  zeklib_io::v_buffer.clear();
  read_text("*UNIT_SYSTEM\nSI\n*MAT_LIBRARY\noffset, 1\n*MAT_LIBRARY\noffset, 2\n*END\n");
  const std::vector<double> r = rkey(kKeywordMat);
  ASSERT_EQ(r.size() % 2, 0u);
  EXPECT_EQ(r[0], 10000000.0);
  EXPECT_EQ(r[r.size() / 2], 10002000.0);
}

// Library text that holds a library command: its material is read in its
// place, before the lines after the outer command.
TEST_F(MaterialLibrary, LibraryTextMayHoldALibraryCommand) {
  load_fixture();
  read_text("*UNIT_SYSTEM\nSI\n*MAT_LIBRARY\nnested, 4\n*MAT_ELASTIC\n6, 1.0, 2.0, 0.3\n*END\n");
  std::vector<std::string> texts;
  for (const Stored& s : stored()) texts.push_back(s.text);
  const std::vector<std::string> expected = {
      "*UNIT_SYSTEM",     " 1",           "~CONVERT_FROM_SI",       "~CONVERT_FROM_SI",
      "*MAT_ELASTIC",     "\"steel_si\"", "5, 7850.0, 2.1E11, 0.3", "~END_CONVERT",
      "~END_CONVERT",     "*MAT_ELASTIC", "6, 1.0, 2.0, 0.3",       "*TRANSFORM_END",
      "1",                "*END"};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(ikey(kKeywordMat)[0], 5);
}

// Concealed by the plug-in or by an open concealed block of the deck: the
// generated lines are stored concealed; a block that has ended conceals nothing.
TEST_F(MaterialLibrary, ConcealedLinesAreStoredConcealed) {
  load_fixture();
  read_text(
      "*UNIT_SYSTEM\nSI\n~conceal\n*MAT_LIBRARY\nsteel_si, 1\n~end_conceal\n"
      "*MAT_LIBRARY\nsteel_si, 2\n*MAT_LIBRARY\nconcealed_steel, 3\n*END\n");
  std::vector<std::pair<std::string, int32_t>> cards;
  for (const Stored& s : stored())
    if (s.text.find(", 7850.0") != std::string::npos) cards.emplace_back(s.text, s.concealed);
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"1, 7850.0, 2.1E11, 0.3", 1}, {"2, 7850.0, 2.1E11, 0.3", 0}, {"3, 7850.0, 2.1E11, 0.3", 1}};
  EXPECT_EQ(cards, expected);
}

// The list of concealed library materials holds 200: one more is refused,
// never echoed in the clear.
TEST_F(MaterialLibraryDeathTest, ConcealedListFullStops) {
  load_fixture();
  EXPECT_STOP_SAYING(
      {
        for (int32_t id = 1; id <= 201; ++id)
          queued({"concealed_steel, " + std::to_string(id)});
      },
      "Error in command \\*MAT_LIBRARY at line 1 in file[^\n]*\n Invalid value \\([0-9]+\\)\n At "
      "most 200 library materials can be concealed");
}

TEST_F(MaterialLibraryDeathTest, CommandFaultsStop) {
  load_fixture();
  const std::string at = "Error in command \\*MAT_LIBRARY at line 1 in file[^\n]*\n";
  struct Case {
    std::vector<std::string> command;
    std::string said;
  };
  const Case cases[] = {
      {{"title only"}, at + " Missing input\n"},
      {{"steel_si, 0"}, at + " Missing input\n"},
      {{"\" \", 5"}, at + " Missing input\n"},
      {{"no_such_material, 1"},
       " Material not found\n\n\n " + at + " Material not found in MATLIB\n"},
      {{"status_6, 1"},
       " Unit system not found\n\n\n " + at + " Unit system not found in MATLIB\n"},
      {{"status_8, 1"}, " Unknown status 8\n\n\n " + at + " Critical error in MATLIB \\(8\\)"},
      {{"oversize, 1"}, " Buffer is too small\n\n\n " + at + " Buffer is too small in MATLIB\n"},
      {{"negative_size, 1"},
       " Buffer is too small\n\n\n " + at + " Buffer is too small in MATLIB\n"},
      {{"long_line, 1"},
       at + " Maximum line length of 160 characters exceeded\n Material \"long_line\": a line of "
            "the library's text is longer than 160 characters"},
  };
  for (const Case& c : cases) EXPECT_STOP_SAYING(queued(c.command), c.said) << c.command[0];
}

// A deck merged and read: the command's place holds the plug-in's material,
// converted from MMTONS to the model's SI.
// Every unit system of the plug-in into every model unit system: the steel
// reaches the model as the closed-form conversion (IPS: 175.1268 kg per
// slinch, 0.0254 m per inch).
TEST_F(MaterialLibrary, LibraryMaterialConvertsToEveryUnitSystem) {
  load_fixture();
  const double slinch = 175.1268, inch = 0.0254;
  struct Case {
    const char* system;
    double density, modulus;  // 7850 kg/m3 and 2.1e11 Pa in the system
  };
  const Case cases[] = {
      {"SI", 7850.0, 2.1e11},
      {"MMTONS", 7.85e-9, 2.1e5},
      {"CMGUS", 7.85, 2.1},
      {"IPS", 7850.0 * std::pow(inch, 3) / slinch, 2.1e11 * inch / slinch},
      {"MMKGMS", 7.85e-6, 210.0},
  };
  for (const Case& c : cases)
    for (const char* material : {"steel_si", "steel_mmtons"}) {
      SCOPED_TRACE(std::string(material) + " into " + c.system);
      ReaderTest::TearDown();
      ReaderTest::SetUp();
      zeklib_io::v_buffer.clear();
      ig(kPluginStatus) = 0;
      read_text(std::string("*UNIT_SYSTEM\n") + c.system + "\n*MAT_LIBRARY\n" + material +
                ", 1\n*END\n");
      const std::vector<double> r = rkey(kKeywordMat);
      ASSERT_GE(r.size(), 2u);
      EXPECT_NEAR(r[0], c.density, 1e-12 * c.density);
      EXPECT_NEAR(r[1], c.modulus, 1e-12 * c.modulus);
    }
}

TEST_F(MaterialLibrary, LibraryMaterialReachesTheModelInItsUnits) {
  put_plugin(folder_ / "bin", KESTROM_ZEKMAT_EXAMPLE);
  ASSERT_EQ(load(folder_ / "bin"), 0);
  ig(kPluginStatus) = 0;
  read_text(
      "*UNIT_SYSTEM\nSI\n*MAT_LIBRARY\n$ steel from the library\n\"S355 steel\", 1\n"
      "*MAT_ELASTIC\n\"inline\"\n2, 7850.0, 2.1e11, 0.3\n*END\n");
  const std::vector<double> r = rkey(kKeywordMat);
  ASSERT_EQ(r.size() % 2, 0u);
  const size_t half = r.size() / 2;
  EXPECT_NEAR(r[0], 7850.0, 1e-12 * 7850.0);
  EXPECT_NEAR(r[1], 2.1e11, 1e-12 * 2.1e11);
  for (size_t k = 1; k < half; ++k) EXPECT_NEAR(r[k], r[half + k], 1e-12 * std::fabs(r[k])) << k;
  EXPECT_EQ(ikey(kKeywordMat)[0], 1);
  EXPECT_EQ(ig(kMaterialLibraryUsed), 1);
  // The stored deck: the generated lines where the command stood, the title
  // line from the name, the deck's own line numbers.
  std::vector<std::string> texts;
  for (const Stored& s : stored()) texts.push_back(s.text);
  const std::vector<std::string> expected = {"*UNIT_SYSTEM",
                                             " 1",
                                             "~CONVERT_FROM_MMTONS",
                                             "*MAT_ELASTIC",
                                             "\"S355 steel\"",
                                             "1, 7.85E-09, 210000, 0.3",
                                             "~END_CONVERT",
                                             "*MAT_ELASTIC",
                                             "\"inline\"",
                                             "2, 7850.0, 2.1E11, 0.3",
                                             "*TRANSFORM_END",
                                             "1",
                                             "*END"};
  EXPECT_EQ(texts, expected);
}

}  // namespace
