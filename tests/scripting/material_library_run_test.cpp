// Real runs of decks with "MAT_LIBRARY": a copy of the executable in a
// scratch folder with the plug-in beside it, in "../gui" or in the folder
// named by "gui.conf". A library material gives the histories of the same
// material written inline; a plug-in in another unit system is converted;
// the faults stop with their messages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// A one-element bar pulled along x (nu = 0.3, uniaxial stress with the
// lateral faces free), its element histories written every 10 us.
std::string bar_deck(const std::string& material) {
  return "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n    5.0e-4       0.5       0.0       0.0\n"
         "*OUTPUT\n    1.0e-3    1.0e-5    1.0e-3\n"
         "*CURVE\n        42\n0.0, 0.0\n1.0e-4, 5.0\n1.0, 5.0\n" +
         material +
         "*PART\n\"bar\"\n1, 1\n"
         "*NODE\n1, 0.00, 0.00, 0.00, 7\n2, 0.01, 0.00, 0.00, 5\n3, 0.01, 0.01, 0.00, 3\n"
         "4, 0.00, 0.01, 0.00, 6\n5, 0.00, 0.00, 0.01, 4\n6, 0.01, 0.00, 0.01, 2\n"
         "7, 0.01, 0.01, 0.01, 0\n8, 0.00, 0.01, 0.01, 1\n"
         "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n"
         "*SET_NODE\n\"pulled face\"\n         1\n         2         3         6         7\n"
         "*BC_MOTION\n1, 1\n1, 1, 42\n*OUTPUT_ELEMENT\n4, 1\n*END\n";
}
const std::string kInlineSteel = "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n";
std::string library(const std::string& name_line) {
  return "*MAT_LIBRARY\n" + name_line + "\n";
}

struct DeckRun {
  int rc = -1;
  std::string out;
  fs::path work;
  std::string file(const std::string& name) const {
    std::ifstream in(work / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

class MaterialLibraryRun : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = make_test_folder("matlib_run"); }

  // A copy of the executable (with the SPH library it loads from its folder).
  fs::path install(const fs::path& bin) {
    fs::create_directories(bin);
    for (const auto& [from, name] : {std::pair{KESTROM_EXECUTABLE, "kestrom"},
                                     std::pair{KESTROM_VESK_LIBRARY_FILE, "libvesk.so"}}) {
      std::error_code error;
      fs::create_hard_link(from, bin / name, error);
      if (error) fs::copy_file(from, bin / name, fs::copy_options::overwrite_existing);
    }
    return bin;
  }
  static void put_plugin(const fs::path& folder, const char* plugin) {
    fs::create_directories(folder);
    fs::copy_file(plugin, folder / "libzekmat.so", fs::copy_options::overwrite_existing);
  }

  // Runs the deck in a fresh working folder (or, to restart from a dump of
  // that folder, in the folder of an earlier run); screen output and exit code.
  DeckRun run(const fs::path& bin, const std::string& deck, const std::string& name,
              const std::string& dump = "") {
    DeckRun r;
    r.work = folder_ / ("work_" + name);
    fs::create_directories(r.work);
    std::ofstream(r.work / "deck.k") << deck;
    const std::string exe = (bin / "kestrom").string();
    const std::string restart = "d=" + dump;
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(r.work.c_str()) != 0) _exit(127);
      if (!std::freopen("screen.txt", "w", stdout)) _exit(127);
      dup2(fileno(stdout), 2);
      if (dump.empty())
        execl(exe.c_str(), exe.c_str(), "i=deck.k", static_cast<char*>(nullptr));
      else
        execl(exe.c_str(), exe.c_str(), restart.c_str(), "i=deck.k", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = r.file("screen.txt");
    return r;
  }

  fs::path folder_;
};

// The numbers of a history file, row after row.
std::vector<double> numbers(const std::string& text) {
  std::vector<double> values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    double v = 0.0;
    while (fields >> v) values.push_back(v);
  }
  return values;
}

// The library steel written in SI gives the inline steel's results bit for
// bit; the same steel kept in MMTONS by the plug-in reaches the SI model as
// 7850 kg/m3 and 2.1e11 Pa and gives its histories to 1e-12.
TEST_F(MaterialLibraryRun, LibraryMaterialGivesTheInlineResults) {
  const fs::path bin = install(folder_ / "bin");
  put_plugin(bin, KESTROM_ZEKMAT_FIXTURE);
  const DeckRun inline_run = run(bin, bar_deck(kInlineSteel), "inline");
  const DeckRun si = run(bin, bar_deck(library("\"steel\"\nsteel_si, 1")), "si");
  const DeckRun mmtons = run(bin, bar_deck(library("steel_mmtons, 1")), "mmtons");
  for (const DeckRun* r : {&inline_run, &si, &mmtons}) ASSERT_EQ(r->rc, 0) << r->out;
  for (const char* name : {"element.out", "energy.out", "part.out"}) {
    SCOPED_TRACE(name);
    const std::string expected = inline_run.file(name);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(si.file(name), expected);
    const std::vector<double> want = numbers(expected), got = numbers(mmtons.file(name));
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k)
      EXPECT_NEAR(got[k], want[k], 1e-12 * std::fabs(want[k])) << k;
  }
  // The material echo holds the converted values.
  for (const DeckRun* r : {&si, &mmtons}) {
    const std::string info = r->file("kestrom.info");
    EXPECT_NE(info.find("  Density                     7850.0\n"), std::string::npos);
    EXPECT_NE(info.find("  Young's modulus             2.1000E+11\n"), std::string::npos);
  }
}

// The documented example plug-in, found in "../gui" and through "gui.conf"
// (which the copy beside the executable overrides).
TEST_F(MaterialLibraryRun, ExamplePluginFoundInGuiAndThroughGuiConf) {
  const std::string deck = bar_deck(library("\"S355 steel\", 1"));
  const fs::path gui_bin = install(folder_ / "gui_install" / "bin");
  put_plugin(folder_ / "gui_install" / "gui", KESTROM_ZEKMAT_EXAMPLE);
  const DeckRun gui = run(gui_bin, deck, "gui");
  EXPECT_EQ(gui.rc, 0) << gui.out;

  const fs::path conf_bin = install(folder_ / "conf_install" / "bin");
  put_plugin(folder_ / "plugins", KESTROM_ZEKMAT_EXAMPLE);
  std::ofstream(conf_bin / "gui.conf") << (folder_ / "plugins").string() << "\n";
  const DeckRun conf = run(conf_bin, deck, "conf");
  EXPECT_EQ(conf.rc, 0) << conf.out;
  EXPECT_EQ(conf.file("element.out"), gui.file("element.out"));

  // Beside the executable wins: the test plug-in knows no "S355 steel".
  put_plugin(conf_bin, KESTROM_ZEKMAT_FIXTURE);
  const DeckRun beside = run(conf_bin, deck, "beside");
  EXPECT_EQ(beside.rc, 1);
  EXPECT_NE(beside.out.find(" Material not found\n"), std::string::npos) << beside.out;
}

TEST_F(MaterialLibraryRun, FaultsStopWithTheirMessages) {
  const fs::path none = install(folder_ / "none");
  const fs::path broken = install(folder_ / "broken");
  std::ofstream(broken / "libzekmat.so") << "not a library\n";
  const fs::path partial = install(folder_ / "partial");
  put_plugin(partial, KESTROM_ZEKMAT_FIXTURE_PARTIAL);
  const fs::path whole = install(folder_ / "whole");
  put_plugin(whole, KESTROM_ZEKMAT_FIXTURE);
  const std::string at = "Error in command *MAT_LIBRARY at line ";
  struct Case {
    const char* name;
    fs::path bin;
    std::string material;
    int rc;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"no plug-in, no command", none, kInlineSteel, 0, {}},
      {"no plug-in",
       none,
       library("steel_si, 1"),
       1,
       {at + "13 in file", " MATLIB DLL not found\n"}},
      {"load fails, no command",
       broken,
       kInlineSteel,
       0,
       {"failed to open " + (broken / "libzekmat.so").string() + ": "}},
      {"load fails", broken, library("steel_si, 1"), 1, {" MATLIB DLL not found\n"}},
      {"entry point missing",
       partial,
       library("steel_si, 1"),
       1,
       {at + "13 in file", " MATLIB library is not available\n"}},
      {"ID 0", whole, library("steel_si, 0"), 1, {at + "14 in file", " Missing input\n"}},
      {"blank name", whole, library("\" \", 1"), 1, {at + "14 in file", " Missing input\n"}},
      {"unknown material",
       whole,
       library("\"t\"\nno_such, 1"),
       1,
       {" Material not found\n", at + "14 in file", " Material not found in MATLIB\n"}},
      {"oversized text",
       whole,
       library("oversize, 1"),
       1,
       {" Buffer is too small\n", " Buffer is too small in MATLIB\n"}},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DeckRun r = run(c.bin, bar_deck(c.material), "fault" + std::to_string(k++));
    EXPECT_EQ(r.rc, c.rc) << r.out;
    for (const std::string& text : c.said) EXPECT_NE(r.out.find(text), std::string::npos) << text;
  }
}

// The plug-in's units are converted to the model's: a model without a unit
// system is refused, as the model build refuses it for the material library.
TEST_F(MaterialLibraryRun, LibraryMaterialNeedsTheModelsUnitSystem) {
  const fs::path bin = install(folder_ / "bin");
  put_plugin(bin, KESTROM_ZEKMAT_FIXTURE);
  std::string deck = bar_deck(library("steel_si, 1"));
  deck.erase(deck.find("*UNIT_SYSTEM\nSI\n"), 16);
  const DeckRun r = run(bin, deck, "no_units");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.out.find("*UNIT_SYSTEM command required when using built in material library"),
            std::string::npos)
      << r.out;
}

// The plug-in's concealment flag keeps the material's values out of the
// info file; the run is the same.
TEST_F(MaterialLibraryRun, ConcealedMaterialIsNotEchoed) {
  const fs::path bin = install(folder_ / "bin");
  put_plugin(bin, KESTROM_ZEKMAT_FIXTURE);
  const DeckRun open = run(bin, bar_deck(library("steel_si, 1")), "open");
  const DeckRun hidden = run(bin, bar_deck(library("concealed_steel, 1")), "hidden");
  ASSERT_EQ(open.rc, 0) << open.out;
  ASSERT_EQ(hidden.rc, 0) << hidden.out;
  EXPECT_NE(open.file("kestrom.info").find("7850.0"), std::string::npos);
  EXPECT_EQ(hidden.file("kestrom.info").find("7850.0"), std::string::npos);
  EXPECT_EQ(hidden.file("kestrom.info").find("2.1000E+11"), std::string::npos);
  EXPECT_EQ(hidden.file("element.out"), open.file("element.out"));
}

// A restart goes by the plug-in this run loaded, not by the status the dump
// holds from the run that wrote it.
TEST_F(MaterialLibraryRun, RestartUsesThisRunsPluginStatus) {
  const fs::path whole = install(folder_ / "whole");
  put_plugin(whole, KESTROM_ZEKMAT_FIXTURE);
  const fs::path none = install(folder_ / "none");
  // The bar deck with restart dumps every 1e-4 s.
  const auto dumping = [](std::string deck) {
    const std::string output = "    1.0e-3    1.0e-5    1.0e-3\n";
    return deck.replace(deck.find(output), output.size(), "    1.0e-3    1.0e-5    1.0e-4\n");
  };
  const std::string deck = dumping(bar_deck(library("steel_si, 1")));
  const std::string restart_deck =
      "*KEYWORD\n*TIME\n    6.0e-4       0.5       0.0       0.0\n" + library("steel_si, 2") +
      "*END\n";
  struct Case {
    const char* name;
    fs::path first, restart;
    std::string said;
  };
  const Case cases[] = {
      {"dump with a plug-in, restart without", whole, none, " MATLIB DLL not found\n"},
      {"dump without a plug-in, restart with", none, whole, "command not allowed during restart"},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "restart" + std::to_string(k++);
    const DeckRun first = run(c.first, deck, name);
    if (c.first == none) {
      // Without the plug-in the first run cannot use a library material.
      ASSERT_EQ(first.rc, 1) << first.out;
      const DeckRun inline_run = run(c.first, dumping(bar_deck(kInlineSteel)), name);
      ASSERT_EQ(inline_run.rc, 0) << inline_run.out;
    } else {
      ASSERT_EQ(first.rc, 0) << first.out;
    }
    ASSERT_TRUE(fs::exists(first.work / "kestrom_database1.bin"));
    const DeckRun again = run(c.restart, restart_deck, name, "kestrom_database1.bin");
    EXPECT_EQ(again.rc, 1) << again.out;
    EXPECT_NE(again.out.find(c.said), std::string::npos) << again.out;
  }
}

}  // namespace
