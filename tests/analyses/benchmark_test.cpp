// The built-in benchmark decks: the text of a deck as written, the GPU lines
// in front of it, the file it goes to, and the parsing of the "bm=" option.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/benchmark_database.h"

namespace {

// Deck 1 line for line: the linear copper block.
const char* const kDeck1 =
    "*PARAMETER\n"
    "term = 0.2\n"
    "dx   = 20\n"
    "dy   = 20\n"
    "dz   = 10\n"
    "po   = 1\n"
    "*UNIT_SYSTEM\n"
    "SI\n"
    "*TIME\n"
    "[%term]\n"
    "*OUTPUT\n"
    "[%term/100], [%term/1000], [%term*2]\n"
    "*CHANGE_P-ORDER\n"
    "P, 1, [%po]\n"
    "*COMPONENT_BOX\n"
    "1, 1, [%dx], [%dy], [%dz]\n"
    "0, 0, 0, 1, 1, 0.5\n"
    "*MAT_JC\n"
    "1, 8960, 117e9, 0.355\n"
    "65e6, 356e6, 0.37, 0.013, 1.05, 293, 1377, 1\n"
    "*PART\n"
    "1, 1\n"
    "*END\n";

std::string read_file(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

TEST(Benchmarks, TheEightTestsInTheirOrder) {
  const BenchmarkDatabase db;
  int count = 0;
  std::vector<std::string> names;
  db.getTestList(count, names);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Linear elements", "Quadratic elements", "Cubic elements",
                       "Particle blast with element structure",
                       "Particle blast without element structure",
                       "Smoothed-particle hydrodynamics", "Contact test 1", "Contact test 2"}));
  for (int id = 1; id <= 8; ++id) {
    const std::string text = db.deckText(id, -1);
    EXPECT_EQ(text.find("*PARAMETER\n"), 0u) << id;
    EXPECT_NE(text.find("\n*UNIT_SYSTEM\nSI\n*TIME\n[%term]\n*OUTPUT\n"
                        "[%term/100], [%term/1000], [%term*2]\n"),
              std::string::npos)
        << id;
    EXPECT_TRUE(text.ends_with("\n*END\n")) << id;
  }
}

TEST(Benchmarks, DeckOneLineForLineAndTheGpuLines) {
  const BenchmarkDatabase db;
  EXPECT_EQ(db.deckText(1, -1), kDeck1);
  EXPECT_EQ(db.deckText(1, 0), std::string("*GPU\n1, 1, 1, 1\n") + kDeck1);
  EXPECT_EQ(db.deckText(1, 2), std::string("*GPU\n1, 1, 1, 1\n*GPU_DEVICE\n2\n") + kDeck1);
  // Decks 2 and 3 differ from deck 1 in their order only.
  std::string quadratic = kDeck1;
  quadratic.replace(quadratic.find("po   = 1"), 8, "po   = 2");
  EXPECT_EQ(db.deckText(2, -1), quadratic);
  // Lines the decks carry with a trailing blank.
  EXPECT_NE(db.deckText(5, -1).find("\n1, 8600.0, 1.23e11, 0.3 \n"), std::string::npos);
  EXPECT_NE(db.deckText(6, -1).find("\n*GEOMETRY_CYLINDER \n"), std::string::npos);
  EXPECT_NE(db.deckText(8, -1).find("\n2, 7850.0 \n"), std::string::npos);
}

// The deck goes to a new file of 20 characters of the alphabet; names drawn
// one after the other differ, and every written file holds its deck.
TEST(Benchmarks, EachDeckGoesToANewFile) {
  const BenchmarkDatabase db;
  std::set<std::string> seen;
  for (int id = 1; id <= 8; ++id) {
    std::string name;
    ASSERT_TRUE(db.getTest(id, id == 3 ? 4 : -1, name));
    EXPECT_EQ(name.size(), 20u);
    for (char c : name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
    EXPECT_TRUE(seen.insert(name).second) << name;
    EXPECT_EQ(read_file(name), db.deckText(id, id == 3 ? 4 : -1)) << id;
    std::filesystem::remove(name);
  }
  std::string name;
  EXPECT_FALSE(db.getTest(9, -1, name));
  EXPECT_FALSE(db.getTest(0, -1, name));
}

TEST(Benchmarks, OptionForms) {
  struct Row {
    const char* text;
    int error, id, device;
  };
  const Row rows[] = {
      {"t1", 0, 1, -1},
      {"gt1", 0, 1, 0},
      {"g2t1", 0, 1, 2},
      {"g12t8", 0, 8, 12},
      {"t3x", 0, 3, -1},  // trailing characters after the ID are ignored
      {"t9", 0, 9, -1},   // beyond the list: getTest refuses it
      {"t", benchmark::kNoTest, 0, -1},
      {"gt", benchmark::kNoTest, 0, 0},
      {"g1", benchmark::kInvalidId, 0, -1},
      {"", benchmark::kInvalidId, 0, -1},
      {"t0", benchmark::kInvalidId, 0, -1},
      {"tx", benchmark::kInvalidId, 0, -1},
      {"t5g", benchmark::kInvalidId, 0, -1},    // a "g" after the "t"
      {"gxt1", benchmark::kInvalidId, 0, -1},   // a device that is no number
      {"g123456789012345678901234t1", benchmark::kInvalidId, 0, -1},  // 24 characters
  };
  for (const Row& r : rows) {
    int id = 0, device = 7;
    EXPECT_EQ(benchmark::read_arg(r.text, id, device), r.error) << r.text;
    if (r.error == 0) {
      EXPECT_EQ(id, r.id) << r.text;
      EXPECT_EQ(device, r.device) << r.text;
    }
  }
}
