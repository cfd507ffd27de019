// The spring block of the keyword-deck restart, written in-process from a
// built model: the cards of the springs still whole whose nodes the state
// deck keeps, in the formats of the block (reals "(e12.5)", functions by
// "fcn(ID)"), and the cards read back as the same springs.
#include "output/restart/restart_springs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "database.h"
#include "globals.h"
#include "model/build/build_test_support.h"
#include "model_entry.h"
#include "output_entry.h"

namespace fs = std::filesystem;

namespace {

// The cube of part ID 1 (nodes 1-8) is selected, the one of part ID 3 (nodes
// 31-38) not.
std::string deck(const std::string& springs) {
  return "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*OUTPUT_STATE\n7, 10\n"
         "*MAT_ELASTIC\n\"elastic\"\n1, 7850.0, 2.1e11, 0.3\n"
         "*PART\n\"cube\"\n1, 1\n*PART\n\"other\"\n3, 1\n"
         "*SET_PART\n\"selected\"\n10\n1\n"
         "*FUNCTION\n3\n1000*dnorm\n*FUNCTION\n4\n2*vnorm\n"
         "*NODE\n"
         "1, 0.0, 0.0, 0.0\n2, 1.0, 0.0, 0.0\n3, 1.0, 1.0, 0.0\n4, 0.0, 1.0, 0.0\n"
         "5, 0.0, 0.0, 1.0\n6, 1.0, 0.0, 1.0\n7, 1.0, 1.0, 1.0\n8, 0.0, 1.0, 1.0\n"
         "31, 5.0, 0.0, 0.0\n32, 6.0, 0.0, 0.0\n33, 6.0, 1.0, 0.0\n34, 5.0, 1.0, 0.0\n"
         "35, 5.0, 0.0, 1.0\n36, 6.0, 0.0, 1.0\n37, 6.0, 1.0, 1.0\n38, 5.0, 1.0, 1.0\n"
         "*ELEMENT_SOLID\n5, 1, 1, 2, 3, 4, 5, 6, 7, 8\n11, 3, 31, 32, 33, 34, 35, 36, 37, 38\n"
         "*CONNECTOR_SPRING\n" +
         springs + "*END\n";
}

// Springs 7 and 8 stay; 9 reaches node 31, which the state deck leaves out;
// 10 fails before the write.
const char* const kSprings =
    "7, 1, 7, 0.2, 5000.0, 0.1, 0.0, 1, 0.0\n"
    "8, 2, 8, 0.2, fcn(3), fcn(4), 250.0, 0, 1.5\n"
    "9, 3, 31, 0.2, 5000.0, 0.0, 0.0, 0, 0.0\n"
    "10, 4, 6, 0.2, 5000.0, 0.0, 0.0, 2, 0.0\n";

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RestartSprings : public BuildTest {
 protected:
  void build(const std::string& text) {
    read_deck_text(text);
    int32_t work_size = 0;
    process_input_data_(work_size);
    ig(kDumpCounter) = 1;
  }
};

TEST_F(RestartSprings, FileHoldsTheWholeSpringsOfTheKeptNodes) {
  build(deck(kSprings));
  ASSERT_EQ(ig(kSpringCount), 4);
  db_at(slot::ip_spring_fail, 4) = 1;
  write_restart_ascii_();
  // sqrt(3) = 1.7320508 is the distance of nodes 1 and 7.
  const std::string expected =
      "*CONNECTOR_SPRING\n"
      "7, 1, 7, 0.20000E+00, 0.50000E+04, 0.10000E+00, 0.10000E+21, 1, 0.17321E+01\n"
      "8, 2, 8, 0.20000E+00, fcn(3), fcn(4), 0.25000E+03, 0, 0.15000E+01\n"
      "*END\n";
  EXPECT_EQ(file_text(folder_ / "kestrom_state_spring1.k"), expected);
}

TEST_F(RestartSprings, CardsReadBackAsTheSameSprings) {
  build(deck(kSprings));
  std::string cards;
  for (int32_t i = 1; i <= 3; ++i) cards += restart_spring_card(i) + "\n";
  double before[3][20];
  for (int32_t i = 0; i < 3; ++i)
    for (int w = 0; w < 20; ++w) before[i][w] = db_at(slot::ip_spring_data, 20 * i + w + 1);
  // A fresh scratch run reads the cards as its deck.
  TearDown();
  SetUp();
  build(deck(cards));
  ASSERT_EQ(ig(kSpringCount), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(db_at(slot::ip_spring_i2u, i + 1), 7 + i);
    // Words 1-9 hold the card; the written reals keep five digits (half a
    // unit of the fifth is at most 5e-5 of the value).
    for (int w : {0, 1, 2, 3, 4, 6, 7, 8})
      EXPECT_NEAR(db_at(slot::ip_spring_data, 20 * i + w + 1), before[i][w],
                  5e-5 * std::abs(before[i][w]))
          << "spring " << i + 1 << " word " << w + 1;
  }
}

}  // namespace
