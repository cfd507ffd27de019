// Tables: the cell texts of data lines, the table store and its report, and
// the lookups in the three phases of a run.
#include <cmath>

#include "curve_test_support.h"
#include "logs.h"
#include "tables.h"

namespace {

class Tables : public CurveTest {
 protected:
  // A *TABLE command: rows of values (padded to 16) and cell texts.
  static void add_table(int32_t id, int32_t columns, std::vector<std::vector<double>> rows,
                        std::vector<std::vector<std::string>> texts = {},
                        std::string_view title = "") {
    std::vector<double> reals;
    std::string chars = padded(title, 160);
    for (size_t r = 0; r < rows.size(); ++r) {
      std::vector<double> row = rows[r];
      row.resize(16, 0.0);
      reals.insert(reals.end(), row.begin(), row.end());
      std::string cells;
      for (int c = 0; c < 16; ++c) {
        const bool given = r < texts.size() && static_cast<size_t>(c) < texts[r].size();
        cells += padded(given ? texts[r][static_cast<size_t>(c)] : "", 20);
      }
      chars += cells;
    }
    reals.push_back(kEndR);
    store(kKwTable, {id, columns, 0, kEndI}, reals, chars + "*");
  }
  // x + y over x in {0, 1} (rows 2, 3) and y in {0, 1} (columns 2, 3).
  static void add_sum_table(int32_t id) { add_table(id, 3, {{0, 0, 1}, {0, 0, 1}, {1, 1, 2}}); }
  static double lookup(std::vector<double> arguments) {
    std::array<double, 21> result{};
    get_table_value_(arguments, result);
    return result[0];
  }
  static double function(std::vector<double> arguments) {
    std::array<double, 21> result{};
    get_table_fcn_value_(arguments, result);
    return result[0];
  }
  static void run_phase() {
    init_table_store_();
    ig(kModelBuildPhase) = 0;
  }
};
using TablesDeathTest = Tables;

TEST_F(Tables, DataLineGivesItsQuotedTextsAsCells) {
  struct Case {
    std::string line, blanked;
    std::vector<std::string> texts;  // the non-blank cells from the first
  } cases[] = {
      {R"(1.5, "steel", 3)", "1.5,        , 3", {"", "steel"}},
      {R"("a b","  c  ",7)", "     ,       ,7", {"a b", "c"}},
      // Of a field only its first 20 characters are looked at.
      {R"(        "far away text here")", "", {"far away te"}},
      {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,\"x\"",
       "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,   ",
       {}},  // a 17th field is not part of the table
  };
  for (const Case& c : cases) {
    std::string line = padded(c.line, 160);
    const std::string cells = table_row_cells_(std::span<char>(line.data(), line.size()));
    ASSERT_EQ(cells.size(), 320u) << c.line;
    for (size_t k = 0; k < 16; ++k) {
      const std::string want = k < c.texts.size() ? padded(c.texts[k], 20) : std::string(20, ' ');
      EXPECT_EQ(cells.substr(20 * k, 20), want) << c.line << " cell " << k;
    }
    if (!c.blanked.empty()) EXPECT_EQ(line, padded(c.blanked, 160)) << c.line;
  }
}

TEST_F(Tables, StoreAndReport) {
  add_table(5, 0, {{1, 2.5}, {-3, 4}}, {{"", "steel"}}, "Materials");
  add_sum_table(6);
  init_table_store_();
  EXPECT_EQ(ig(kTableCount), 2);
  const auto w = [](int32_t t, int k) { return db_at(slot::ip_table_idata, 100LL * (t - 1) + k); };
  EXPECT_EQ(w(1, kTableColumnCount), 16);  // 0 columns stand for 16
  EXPECT_EQ(w(1, kTableRowCount), 2);
  EXPECT_EQ(w(1, kTableFirstCell), 1);
  EXPECT_EQ(w(1, kTableHasTitle), 1);
  EXPECT_EQ(w(2, kTableFirstCell), 33);
  EXPECT_EQ(w(2, kTableHasTitle), 0);
  EXPECT_EQ(db_at(slot::ip_table_val, 17), -3.0);
  std::string text;
  for (int k = 1; k <= 20; ++k) text += db_at(slot::ip_table_cval, 20 + k);
  EXPECT_EQ(text, padded("steel", 20));
  const std::string report = info();
  const std::string first_row = info_label("  Table data:") + "       0.1000000E+01" +
                                padded("  steel", 20) + "       0.0000000E+00";
  const std::string second_row =
      "\n" + std::string(30, ' ') + "      -0.3000000E+01       0.4000000E+01";
  EXPECT_NE(report.find("[ TABLES ]\n\n  TABLE ID                    5\n"
                        "  TITLE                       Materials\n" +
                        first_row),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(second_row), std::string::npos) << report;
}

TEST_F(Tables, EachPhaseReadsItsOwnStore) {
  // While the deck is merged: the rows the merge keeps (ID, columns, first
  // row, row end; 16 values a row).
  ig(kModelBuildPhase) = -1;
  ig(kDeckMergePhase) = -1;
  EXPECT_EQ(lookup({5, 1, 1}), 0.0);  // no table yet
  const int32_t merge_record[4] = {5, 2, 0, 2};
  db_append(slot::ip_table_idata, merge_record);
  std::vector<double> rows(32, 0.0);
  rows[0] = 1;
  rows[17] = 7;
  db_append(slot::ip_table_val, rows);
  EXPECT_EQ(lookup({5, 2, 2}), 7.0);
  EXPECT_EQ(lookup({5, 3, 1}), 0.0);  // beyond the rows
  EXPECT_EQ(lookup({6, 1, 1}), 0.0);  // unknown
  // From the merge's end to the end of the model build: the commands, with
  // their texts.
  ig(kDeckMergePhase) = 0;
  ig(kModelBuildPhase) = 1;
  add_table(5, 2, {{1, 2.5}, {3, 4}}, {{"", "steel"}});
  EXPECT_EQ(lookup({5, 2, 1}), 3.0);
  std::array<double, 21> result{};
  get_table_value_(std::vector<double>{5, 1, 2}, result);
  EXPECT_EQ(result[0], -789987.0);
  const std::string steel = padded("steel", 20);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(result[k + 1], static_cast<unsigned char>(steel[k]));
  EXPECT_EQ(lookup({5, 0, 1}), 0.0);
  EXPECT_EQ(lookup({5, 3, 1}), 0.0);
  // Once the model is built: the table store, numbers only.
  run_phase();
  EXPECT_EQ(lookup({5, 1, 2}), 2.5);
  EXPECT_EQ(lookup({5, 2, 2}), 4.0);
  EXPECT_EQ(lookup({5, 2, 3}), 0.0);  // no third column
  EXPECT_EQ(lookup({7, 1, 1}), 0.0);
  EXPECT_EQ(lookup({4.6, 1.4, 2.4}), 2.5);  // arguments rounded
}

TEST_F(TablesDeathTest, FaultsWhileTheModelIsBuilt) {
  add_table(5, 2, {{1, 2}});
  EXPECT_STOP_SAYING(lookup({9, 1, 1}), "Error: Invalid \\*TABLE ID +9");
  EXPECT_STOP_SAYING(lookup({5, 1, 3}), "Attempt to read from a non-existing data column");
  EXPECT_STOP_SAYING(
      {
        add_table(5, 3, {{1, 2}});
        init_table_store_();
      },
      "Multiply defined table ID");
}

TEST_F(TablesDeathTest, MoreThanSixteenColumnsStop) {
  add_table(5, 17, {{1, 2}});
  EXPECT_STOP_SAYING(init_table_store_(), "Invalid number of data columns");
}

TEST_F(Tables, FunctionOfTwoVariablesIsInterpolatedWithoutExtrapolation) {
  add_sum_table(1);
  const double r = std::sqrt(10.0);
  // log10(x) + log10(y) over x, y in {1, 10}.
  add_table(2, 3, {{0, 1, 10}, {1, 0, 1}, {10, 1, 2}});
  run_phase();
  struct Case {
    double id, x, y, mode, value;
  } cases[] = {
      {1, 0.5, 0.5, 0, 1.0},   {1, 5, 5, 0, 2.0},     {1, -1, -1, 0, 0.0}, {1, 0.25, 1, 0, 1.25},
      {1, -2e20, 0.5, 0, 0.5}, {2, r, r, 3, 1.0},     {2, r, 1, 1, 0.5},   {2, 1, r, 2, 0.5},
      {2, 5.5, 1, 0, 0.5},     {9, 0.5, 0.5, 0, 0.0},  // no such table
  };
  for (const Case& c : cases)
    EXPECT_NEAR(function({c.id, c.x, c.y, c.mode}), c.value, 1e-12)
        << c.id << " " << c.x << " " << c.y << " " << c.mode;
}

TEST_F(TablesDeathTest, FunctionOfASmallTableStops) {
  add_table(1, 2, {{0, 0}, {0, 0}, {1, 1}});
  add_table(2, 3, {{0, 0, 1}, {0, 0, 1}});
  run_phase();
  EXPECT_STOP_SAYING(function({1, 0.5, 0.5, 0}), "Invalid number of data columns");
  EXPECT_STOP_SAYING(function({2, 0.5, 0.5, 0}), "TABLE[^\n]*\n[^\n]*Invalid input format");
}

}  // namespace
