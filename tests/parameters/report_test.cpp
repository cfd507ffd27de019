// The report of the command-file parameters in the info file and the list
// of unreferenced parameters in the attention file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parameter_test_support.h"

namespace {

using Report = ParameterTest;

// A row of the listing: fields of 29, 13, 17 and 8 characters and the
// description, without trailing blanks.
std::string row(const std::string& name, const std::string& value, const std::string& dimension,
                const std::string& line, const std::string& description = "") {
  auto field = [](std::string text, size_t n) {
    text.resize(n, ' ');
    return text;
  };
  return trimmed(field(name, 29) + field(value, 13) + field(dimension, 17) + field(line, 8) +
                 description);
}

const std::string kColumns =
    "  PARAMETER                   VALUE       DIMENSION        LINE    DESCRIPTION";

TEST_F(Report, ParametersGroupedByFileAndScope) {
  write_file("main.k",
             "*PARAMETER\n"
             "a = 2\n"
             "~begin_scope\n"
             "*PARAMETER\n"
             "m = (1, 2, 3; 4, 5, 6) \"a matrix\"\n"
             "~end_scope\n"
             "*PARAMETER_GLOBAL\n"
             "g = 1.5 \"gap\", length\n"
             "*INCLUDE\n"
             "sub.k\n"
             "*END\n");
  write_file("sub.k",
             "*PARAMETER\n"
             "b = %a / 4\n"
             "v = (1, 2, 3) \"vector\"\n");
  read_deck({"main.k"});
  write_variable_2_();
  const std::string main = (folder_ / "main.k").string();
  const std::string sub = (folder_ / "sub.k").string();
  const std::vector<std::string> expected = {
      "[ COMMAND FILE PARAMETERS ]",
      "",
      "  Intrinsic:",
      kColumns,
      row("  seed", " 1", "-", "0", "seed to random number generator"),
      "",
      "  " + main,
      kColumns,
      row("  a", " 2", "-", "2"),
      "",
      "  " + main,
      kColumns,
      row("  m(1,1)", " 1", "-", "5", "a matrix"),
      row("  m(1,2)", " 2", "-", "5"),
      row("  m(1,3)", " 3", "-", "5"),
      row("  m(2,1)", " 4", "-", "5"),
      row("  m(2,2)", " 5", "-", "5"),
      row("  m(2,3)", " 6", "-", "5"),
      row("  g", " 1.5", "-unknown-", "8", "gap"),
      "",
      "  " + sub + " included from " + main + " at line 9",
      kColumns,
      row("  b", " 0.5", "-", "2"),
      row("  v(1)", " 1", "-", "3", "vector"),
      row("  v(2)", " 2", "-", "3"),
      row("  v(3)", " 3", "-", "3"),
      ""};
  EXPECT_EQ(info_section("[ COMMAND FILE PARAMETERS ]"), expected);

  const std::vector<std::string> unreferenced = {"List of unreferenced command file parameters:",
                                                 " m(1,1)",
                                                 " m(1,2)",
                                                 " m(1,3)",
                                                 " m(2,1)",
                                                 " m(2,2)",
                                                 " m(2,3)",
                                                 " g",
                                                 " b",
                                                 " v(1)",
                                                 " v(2)",
                                                 " v(3)",
                                                 ""};
  std::vector<std::string> attention;
  for (const std::string& line : attention_lines()) attention.push_back(trimmed(line));
  EXPECT_EQ(attention, unreferenced);
  EXPECT_EQ(ig(kAttentionFlagBase + 22), 1);
}

TEST_F(Report, EveryParameterReferencedLeavesTheAttentionFileEmpty) {
  read_deck_text("*PARAMETER\nn = 3\nk = %n * 2\n*TIME\n[%k]\n*END\n");
  write_variable_2_();
  EXPECT_TRUE(attention_lines().empty());
  EXPECT_EQ(ig(kAttentionFlagBase + 22), 0);
}

TEST_F(Report, NothingWithoutParameters) {
  ig(kParameterCount) = 0;
  write_variable_2_();
  EXPECT_TRUE(info_section("[ COMMAND FILE PARAMETERS ]").empty());
}

}  // namespace
