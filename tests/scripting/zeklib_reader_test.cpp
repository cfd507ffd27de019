// The library-command line reader: the collector of a command's data lines,
// the parser (title, name line, values, variable lines), the cutter of a
// returned text block, the status texts and the status messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "deck_expressions.h"
#include "input/reader_test_support.h"
#include "parameters.h"
#include "scripting/zeklib_test_support.h"
#include "scripting_entry.h"
#include "zeklib.h"

namespace {

using ZeklibReader = ReaderTest;
using ZeklibReaderDeathTest = ReaderTest;

// Each case collects from a fresh line source and checks the kept texts, their file and line
// numbers, the end flag, and how far the source was read.
TEST_F(ZeklibReader, CollectorKeepsDataLinesWithTheirOrigins) {
  struct Case {
    const char* name;
    std::vector<std::string> input;
    std::vector<std::string> collected;
    // Numbers count every line of the input, skipped ones included: in the "comments" case the
    // second kept line is number 4 because two notes stand before it.
    std::vector<int32_t> numbers;
    // 1 when the input ran out, 0 when a line starting with "~" or "*" ended the command.
    int32_t end_flag;
    // The line that ends a command is only peeked at, so it stays for the next reader: "tilde
    // ends" stops with 1 line read, not 2.
    size_t left_unread;  // lines read when the collection stopped
  };
  const Case cases[] = {
      {"brace block", {"{", "hidden", "}", "steel, 5"}, {"steel, 5"}, {4}, 1, 4},
      {"nested braces", {"{", "{", "a", "}", "b", "}", "c"}, {"c"}, {7}, 1, 7},
      // A stray closing brace, which the deck ignores, does not open the next block.
      {"stray closing brace", {"}", "{", "hidden", "}", "steel, 5"}, {"steel, 5"}, {5}, 1, 5},
      {"comments", {"steel, 5", "$ note", "# note", "x = 1"}, {"steel, 5", "x = 1"}, {1, 4}, 1, 4},
      {"tilde ends", {"steel, 5", "~end_convert", "more"}, {"steel, 5"}, {1}, 0, 1},
      {"command ends", {"title", "steel, 5", "*PART", "more"}, {"title", "steel, 5"}, {1, 2}, 0, 2},
      {"end of input", {"steel, 5"}, {"steel, 5"}, {1}, 1, 1},
      {"nothing", {"*PART"}, {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines source(c.input);
    ZeklibCommand command;
    // Neither valid outcome, so a collector that leaves the flag unset fails the check below.
    int32_t end = -1;
    zeklib_read_io_command(source, command, end);
    // Must be fatal: the loop below runs to command.count and indexes the expected lists with it.
    ASSERT_EQ(command.count, static_cast<int32_t>(c.collected.size()));
    for (int32_t k = 0; k < command.count; ++k) {
      ZeklibLine line;
      // Data lines are asked for by a number from 1, while the arrays of origins are indexed from
      // 0.
      zeklib_peek_cmd_line(line, k + 1, command);
      EXPECT_EQ(text_of(line), c.collected[static_cast<size_t>(k)]);
      EXPECT_EQ(command.file_numbers[static_cast<size_t>(k)], 3);
      EXPECT_EQ(command.line_numbers[static_cast<size_t>(k)], c.numbers[static_cast<size_t>(k)]);
    }
    EXPECT_EQ(end, c.end_flag);
    EXPECT_EQ(source.next_, c.left_unread);
  }
  ZeklibLine line = line_of("x");
  // Asking past the last data line blanks the buffer; the "x" put there first shows that old text
  // does not survive.
  zeklib_peek_cmd_line(line, 2, command_of({"a"}));
  EXPECT_EQ(text_of(line), "");
}

// A 101st data line would overrun the block of 100.
TEST_F(ZeklibReaderDeathTest, CollectorRefusesTheHundredAndFirstLine) {
  std::vector<std::string> lines(100, "x = 1");
  // Exactly 100 lines still fit, so the stop below comes from the one extra line alone.
  EXPECT_EQ(command_of(lines).count, 100);
  lines.push_back("x = 2");
  EXPECT_STOP_SAYING(command_of(lines),
                     "Error in command \\*MAT_LIBRARY at line 101 in file[^\n]*\n Invalid input "
                     "format\n A library command takes at most 100 data lines");
}

TEST_F(ZeklibReader, ParserFindsTitleNameAndValues) {
  int32_t file = 0, number = 0;
  // The "deck parameter" case needs this definition: %base*2+0.6 is 4*2+0.6 = 8.6, which rounds to
  // 9.
  ZeklibLine definition = line_of("base = 4");
  define_variable_(definition, kDefineFromLine, 0, 0, kParameterPlain, file, number);
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string title, material;
    std::vector<int32_t> values;
  };
  // Values round to the nearest integer, halves away from zero. An empty field counts as 0 and
  // keeps its place, an eighth value is dropped, and a comma inside quotes belongs to the name.
  // The longest field allowed has 20 characters: nine times "1+" and then "11", which also happens
  // to sum to 20.
  const Case cases[] = {
      {"title and name line", {"word", "steel, 5"}, "word", "steel", {5}},
      {"name line alone", {"steel, 5"}, "preset", "steel", {5}},
      {"blank lines passed over", {"", "word", " ", "steel, 5"}, "word", "steel", {5}},
      {"half up", {"steel, 2.5"}, "preset", "steel", {3}},
      {"half down", {"steel, -2.5"}, "preset", "steel", {-3}},
      {"deck parameter", {"steel, %base*2+0.6"}, "preset", "steel", {9}},
      {"twenty characters", {"steel, 1+1+1+1+1+1+1+1+1+11"}, "preset", "steel", {20}},
      {"empty field", {"steel, , 4"}, "preset", "steel", {0, 4}},
      {"quoted name", {"\"mild, cold drawn\", 7"}, "preset", "mild, cold drawn", {7}},
      {"no value", {"t", "steel"}, "t", "steel", {}},
      {"seven values", {"s, 1, 2, 3, 4, 5, 6, 7, 8"}, "preset", "s", {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZeklibParsed parsed;
    // A title set beforehand tells the two outcomes apart: it must survive when the command has no
    // title line and be replaced when it has one.
    parsed.title.fill(' ');
    std::copy_n("preset", 6, parsed.title.begin());
    zeklib_command_parser(command_of(c.lines), parsed, kZeklibModeMaterial);
    EXPECT_EQ(text_of(parsed.title), c.title);
    EXPECT_EQ(text_of(parsed.name), c.material);
    EXPECT_EQ(parsed.name_length, static_cast<int32_t>(c.material.size()));
    ASSERT_EQ(parsed.value_count, static_cast<int32_t>(c.values.size()));
    for (size_t k = 0; k < c.values.size(); ++k) EXPECT_EQ(parsed.values[k], c.values[k]);
  }
}

// The first variable line defines a parameter; every "=" line after the name
// line is rewritten with its value.
TEST_F(ZeklibReader, ParserRewritesVariableLines) {
  ZeklibParsed parsed;
  // Order matters here: the second variable line uses %yield, which exists only once the line
  // before it has been evaluated.
  zeklib_command_parser(
      command_of({"steel, 5", "yield = 2*3", "hard = %yield+0.5, kept, as is", "no equals"}),
      parsed, kZeklibModeMaterial);
  ASSERT_EQ(parsed.variable_count, 2);
  // The text up to "=" is kept and the value follows it directly, without the blank of the input.
  // From the first comma on, the rest of a line is copied unchanged, as the next check shows.
  EXPECT_EQ(text_of(parsed.variable_lines[0]), "yield =6");
  EXPECT_EQ(text_of(parsed.variable_lines[1]), "hard =6.5, kept, as is");
  double value = 0.0;
  int32_t count = 0;
  // Columns 1 to 6 hold "%yield". The parameter is still defined after the parser has returned, so
  // later expressions can use it.
  look_for_expression_(line_of("%yield"), 1, 6, value, kExpressionReal, 0, count);
  EXPECT_EQ(value, 6.0);
  // Not a variable block: a line starting with "*", or without "=".
  for (const char* second : {"*x = 1", "plain"}) {
    ZeklibParsed none;
    // The line right after the name line decides: "y = 1" would qualify by itself, but is not
    // taken up once the line before it has failed the test.
    zeklib_command_parser(command_of({"steel, 5", second, "y = 1"}), none, kZeklibModeMaterial);
    EXPECT_EQ(none.variable_count, 0) << second;
  }
}

TEST_F(ZeklibReaderDeathTest, ParserRefusesValueFieldsOverTwentyCharacters) {
  // Eleven ones joined by ten plus signs make 21 characters, one too many. The name counts as
  // field 1, so the value is field 2, and the caret stands under its first character.
  EXPECT_STOP_SAYING(
      {
        ZeklibParsed parsed;
        zeklib_command_parser(command_of({"title", "steel, 1+1+1+1+1+1+1+1+1+1+1"}), parsed,
                              kZeklibModeMaterial);
      },
      "Error in command \\*MAT_LIBRARY at line 2 in file[^\n]*\n Invalid value\n Field 2 has "
      "more than 20 characters\n steel, 1\\+1[^\n]*\n        \\^");
}

TEST_F(ZeklibReader, TextBlockIsCutIntoLines) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  // A newline ends a line only after some content. In "A\n\nB" the second newline has none before
  // it, so it becomes the first character of the next line.
  const Case cases[] = {
      {"two lines", "A\nB\n", {"A", "B"}},
      {"passed-over newline stays", "A\n\nB", {"A", "\nB"}},
      {"last line without newline", "A\nlast", {"A", "last"}},
      {"codes below 10 are no content", "\x01\nA\n", {"\x01\nA"}},
      {"empty", "", {}},
      {"newlines only: one line of them", "\n\n", {"\n\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The position in the text counts from 1; position, count and end carry the state from one
    // call to the next.
    int32_t position = 1, count = 0, end = 0;
    std::vector<std::string> got;
    // Bounds the loop should the end flag never be set; the longest case needs three passes, two
    // lines and the call that finds the end.
    for (int guard = 0; guard < 10; ++guard) {
      ZeklibLine peeked, line;
      const int32_t at = position, counted = count;
      // With a last argument of 0 the call only looks ahead: position and count must stay as they
      // were, and the call with 1 must then deliver the same line.
      zeklib_parse_cdata(peeked, c.text, static_cast<int32_t>(c.text.size()), position, count, end,
                         0);
      EXPECT_EQ(position, at);
      EXPECT_EQ(count, counted);
      const int32_t length = zeklib_parse_cdata(line, c.text, static_cast<int32_t>(c.text.size()),
                                                position, count, end, 1);
      // The call that reports the end delivers no line, so leave before comparing or storing; it
      // does not raise the count either.
      if (end == 1) break;
      EXPECT_EQ(peeked, line);
      // Cut by the returned length instead of text_of, so that no newline or control code is
      // trimmed from the comparison.
      got.push_back(std::string(line.data(), static_cast<size_t>(length)));
    }
    EXPECT_EQ(end, 1);
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(count, static_cast<int32_t>(c.lines.size()));
  }
  // A line longer than 160 characters: its length is returned, 160 copied.
  const std::string longer(170, 'x');
  int32_t position = 1, count = 0, end = 0;
  ZeklibLine line;
  // The returned length can exceed the buffer, so a caller has to limit it to 160 before using it
  // to index the line.
  EXPECT_EQ(zeklib_parse_cdata(line, longer, 170, position, count, end, 1), 170);
  EXPECT_EQ(std::string(line.data(), line.size()), std::string(160, 'x'));
}

TEST(MatlibStatusTexts, EveryCodeHasItsText) {
  // 8 is a gap inside the table; it and the codes beyond either end give a text that contains the
  // number itself.
  const std::pair<int32_t, const char*> cases[] = {
      {0, "Success"},
      {1, "Critical error"},
      {2, "Usage error"},
      {3, "Database error"},
      {4, "Material not found"},
      {5, "Buffer is too small"},
      {6, "Unit system not found"},
      {7, "Invalid material command"},
      {8, "Unknown status 8"},
      {9, "DLL not found"},
      {10, "Material library is not available"},
      {11, "Invalid operation"},
      {12, "Load failed"},
      {13, "Unknown status 13"},
      {-1, "Unknown status -1"},
  };
  for (const auto& [code, text] : cases) {
    std::array<char, 100> out;
    int32_t length = -1;
    matlib_get_error_message_(code, length, out);
    // Only the first `length` characters are read, since the buffer is not cleared before the
    // call.
    EXPECT_EQ(std::string(out.data(), static_cast<size_t>(length)), text) << code;
  }
}

// Before a command: each status stops with its message, one outside the
// table with the critical error and the code.
TEST_F(ZeklibReaderDeathTest, StatusStopsWithItsMessage) {
  // Codes 8, 13 and -3 share the wording of status 1 but add the code in brackets, unlike the
  // "Unknown status" texts of matlib_get_error_message_.
  const std::pair<int32_t, const char*> cases[] = {
      {1, " Critical error in MATLIB\n"},
      {2, " Usage error in MATLIB\n"},
      {3, " Database error in MATLIB\n"},
      {4, " Material not found in MATLIB\n"},
      {5, " Buffer is too small in MATLIB\n"},
      {6, " Unit system not found in MATLIB\n"},
      {7, " Invalid material command in MATLIB\n"},
      {9, " MATLIB DLL not found\n"},
      {10, " MATLIB library is not available\n"},
      {11, " Invalid operation\n"},
      {12, " Load failed\n"},
      {8, " Critical error in MATLIB \\(8\\)"},
      {13, " Critical error in MATLIB \\(13\\)"},
      {-3, " Critical error in MATLIB \\(-3\\)"},
  };
  write_file("deck.k", "*MAT_LIBRARY\n");
  // The messages name the deck by its registered file number, so the file is added before any
  // status is checked.
  const int32_t file = add_input_file_name_((folder_ / "deck.k").string());
  for (const auto& [status, text] : cases)
    EXPECT_STOP_SAYING(
        matlib_check_status_(status, file, 1),
        std::string("Error in command \\*MAT_LIBRARY at line 1 in file [^\n]*deck\\.k\n") + text)
        << status;
  // Status 0 has to return normally; a stop here would end the test itself.
  matlib_check_status_(0, file, 1);
}

}  // namespace
