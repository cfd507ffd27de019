// *TABLE commands read from a deck: the cell texts of the rows line up with
// the rows in the keyword store, and the table store built from them answers
// the lookups.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "expressions.h"
#include "reader_test_support.h"
#include "tables.h"

namespace {

using ReaderTable = ReaderTest;

constexpr int32_t kTable = 145;
constexpr double kEndReal = -1e20;

std::string padded(std::string_view text, size_t width) {
  std::string s(text);
  s.resize(width, ' ');
  return s;
}
// 16 cells of 20 characters, the given ones first.
std::string row_cells(std::vector<std::string> texts) {
  std::string cells;
  for (size_t c = 0; c < 16; ++c) cells += padded(c < texts.size() ? texts[c] : "", 20);
  return cells;
}
std::vector<double> row_values(std::vector<double> values) {
  values.resize(16, 0.0);
  return values;
}

// A 3 x 3 table of x + y (x down the first column, y along the first row),
// then a titled table with a text cell, with comments between its rows and a
// directive line after them.
constexpr const char* kDeck = R"(*KEYWORD
*TABLE
1, 3
0, 0, 1
0, 0, 1
1, 1, 2
*TABLE
"Materials"
2, 3
# a comment between the rows
1.5, "steel", 3
$ another comment
4, 5, "iron"
~CONVERT_FROM_SI
~END_CONVERT
*END
)";

TEST_F(ReaderTable, CellTextsFollowTheTitleRowByRow) {
  read_text(kDeck);
  ASSERT_EQ(count(kTable), 2);
  EXPECT_EQ(ikey(kTable), (std::vector<int32_t>{1, 3, 0, -14378, 2, 3, 0, -14378}));
  std::vector<double> reals;
  for (const auto& row : {row_values({0, 0, 1}), row_values({0, 0, 1}), row_values({1, 1, 2})})
    reals.insert(reals.end(), row.begin(), row.end());
  reals.push_back(kEndReal);
  // The quoted texts are blanked before the numbers are read.
  for (const auto& row : {row_values({1.5, 0, 3}), row_values({4, 5, 0})})
    reals.insert(reals.end(), row.begin(), row.end());
  reals.push_back(kEndReal);
  EXPECT_EQ(rkey(kTable), reals);
  const std::string blank_row = row_cells({});
  const std::string want = std::string(160, ' ') + blank_row + blank_row + blank_row + "*" +
                           padded("Materials", 160) + row_cells({"", "steel"}) +
                           row_cells({"", "", "iron"}) + "*";
  EXPECT_EQ(ckey(kTable), want);
}

TEST_F(ReaderTable, LookupsFindTheCellsOfTheDeck) {
  read_text(kDeck);
  // From the end of the merge to the end of the model build the keyword
  // store answers, text cells with their texts.
  ig(kDeckMergePhase) = 0;
  ig(kModelBuildPhase) = 1;
  std::array<double, 21> result{};
  get_table_value_(std::vector<double>{2, 1, 2}, result);
  EXPECT_EQ(result[0], -789987.0);
  const std::string steel = padded("steel", 20);
  for (size_t k = 0; k < 20; ++k)
    EXPECT_EQ(result[k + 1], static_cast<unsigned char>(steel[k])) << k;
  get_table_value_(std::vector<double>{2, 2, 2}, result);
  EXPECT_EQ(result[0], 5.0);
  // The built store answers afterwards, with numbers only.
  init_table_store_();
  ig(kModelBuildPhase) = 0;
  EXPECT_EQ(ig(kTableCount), 2);
  get_table_value_(std::vector<double>{2, 1, 3}, result);
  EXPECT_EQ(result[0], 3.0);
  get_table_fcn_value_(std::vector<double>{1, 0.5, 0.5, 0}, result);
  EXPECT_DOUBLE_EQ(result[0], 1.0);
  get_table_fcn_value_(std::vector<double>{1, 5, 5, 0}, result);
  EXPECT_DOUBLE_EQ(result[0], 2.0);  // not extrapolated
  std::string text;
  for (int64_t k = 1; k <= 20; ++k) text += db_at(slot::ip_table_cval, 9 * 20 + 20 + k);
  EXPECT_EQ(text, steel);
}

}  // namespace
