/*
 * Checks both ends of the deck input path: how raw file records become adjusted 160-column lines
 * without trailing comments, and how such lines are packed into the line stores and read back. A
 * line's text goes into a byte store, and its origin, width, text position, scope and conceal flag
 * go into a parallel integer record. Stores, read cursor, current scope and conceal state live
 * outside the test objects, so the order of writes, resets and reads within a test is part of what
 * it checks. Sequential reads move the cursor, while reads by number name their line. The last
 * tests cover small helpers that change, classify or search line text.
 */
#include "input_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "deck_reader.h"
#include "input_test_support.h"

namespace {

using InputLines = InputTest;
using InputLinesDeathTest = InputTest;

std::array<int32_t, kLineRecordWords> record_of(int32_t store, int32_t k) {
  std::array<int32_t, kLineRecordWords> r{};
  const slot::I records = db_sub(slot::ip_ikey, store);
  for (int w = 0; w < kLineRecordWords; ++w)
    r[w] = db_at(records, (k - 1) * kLineRecordWords + w + 1);
  return r;
}

// The -1 defaults tell a value the reader did not set from a real 0, which it returns as file and
// line once the store is exhausted.
struct ReadBack {
  std::string text;
  int32_t file = -1, line = -1, width = -1;
};
// Takes the line at the shared cursor, so consecutive calls walk through the main store in the
// order of writing.
ReadBack read_back() {
  ReadBack r;
  std::array<char, kLineWidth> text;
  read_input_line_(text, r.file, r.line, r.width);
  // The explicit size matters: the text has no terminator and may itself contain NUL bytes, where
  // a plain C-string copy would stop early.
  r.text.assign(text.data(), text.size());
  return r;
}

// The counter goes in as well as out: the reader adds one for a line it delivers and leaves the
// number alone at the end of the file.
struct FileLine {
  std::string text;
  int32_t end = 0, width = -1, counter = 0;
};

// Reads one line of the file in file mode.
FileLine next_line(DeckFile& file, int32_t counter = 0) {
  FileLine d;
  d.counter = counter;
  std::array<char, kLineWidth> text;
  // Mode 0 selects the file; the index and the count of 0 passed below belong to buffer mode.
  int32_t buffer_mode = 0, buffer_index = 0;
  read_line_(text, file, buffer_mode, buffer_index, 0, d.end, d.counter, d.width);
  d.text.assign(text.data(), text.size());
  return d;
}

}  // namespace

// ---- The stores ------------------------------------------------------------------

// A converted solid's line stored as the conversion packed it is stored as
// its text would be: the same bytes, the same record, the same line read back.
TEST_F(InputLines, PackedSolidLinesAreStoredAsTheirText) {
  // The values cover signs, zero, digit-count steps such as 99 to 100, and both ends of the 32-bit
  // range. The smallest integer is written as -2147483647 - 1 because 2147483648 does not fit an
  // int before the minus sign is applied.
  const std::array<std::array<int32_t, 10>, 6> elements = {{
      {1, 1, 1, 2, 3, 4, 5, 6, 7, 8},
      {-5, 0, 99, 100, 999999999, 1000000000, 2147483647, -2147483647 - 1, 12345678, -1},
      {305252, 1, 314567, 314568, 319055, 319056, 9, 10, 99, 100},
      {0, 0, 10, 11, 12, 13, 14, 15, 16, 17},
      {3, 2, 1, 2, 3, 4, 5, 5, 6, 6},             // a prism
      {-12, 7, 1, 22, 333, 4444, 4444, 4444, 4444, 4444},  // a tetrahedron
  }};
  const slot::C texts = db_sub(slot::ip_ckey, kInputLineStore);
  int32_t k = 0;
  for (const std::array<int32_t, 10>& v : elements) {
    const SolidConversion c = convert_solid_element_(v);
    ASSERT_NE(c.kind, 0);
    // A text of more than 80 columns must be stored with width 1, since a width of 0 would drop
    // everything past column 80 when it is read back.
    const int32_t width = c.kind == 1 && c.length <= 80 ? 0 : 1;
    // long_global_[0] is the number of text bytes in the main store, so the bytes of one write run
    // from the count before it plus 1 up to the count after it.
    const int64_t before = long_global_[0];
    write_input_line_(c.text(), 4, 9, width, 0, kLineWidth);
    const int64_t between = long_global_[0];
    write_packed_input_line_(c.packed(), 4, 9, width, 0);
    // Two lines are stored per element, the text form at k - 1 and the packed form at k.
    k += 2;
    const std::string from_text(&db_at(texts, before + 1), static_cast<size_t>(between - before));
    const std::string from_packed(&db_at(texts, between + 1),
                                  static_cast<size_t>(long_global_[0] - between));
    EXPECT_EQ(from_packed, from_text) << c.text();
    std::array<int32_t, kLineRecordWords> first = record_of(kInputLineStore, k - 1);
    std::array<int32_t, kLineRecordWords> second = record_of(kInputLineStore, k);
    // The two copies necessarily start at different text positions, so that word is cleared before
    // the records are compared.
    first[kLineRecordPositionLow - 1] = second[kLineRecordPositionLow - 1] = 0;
    EXPECT_EQ(first, second);
    // Both reads are needed in this order: the cursor passes the text copy first and then the
    // packed one, and skipping either would shift the pairs of later elements.
    const ReadBack a = read_back(), b = read_back();
    EXPECT_EQ(b.text, a.text);
    EXPECT_EQ(a.text.substr(0, a.text.find_last_not_of(' ') + 1), std::string(c.text()));
  }
}

TEST_F(InputLines, StoredLinesComeBackWithTheirRecords) {
  write_input_line_(line160("*NODE"), 1, 7, 0, 0, 160);
  // Scope 3 applies to the second line only. Returning to 1 before the third write lets the reads
  // below show that the scope comes from each line's record.
  scope_data_.current = 3;
  std::string wide = line160("       1");
  // Index 149 is column 150. The blanks between the "1" in column 8 and this X number 141, which
  // at 31 per byte take five bytes; the seven leading blanks take one, and the two characters one
  // each, 8 in all.
  wide[149] = 'X';
  write_input_line_(wide, 2, 8, 1, 0, 160);
  scope_data_.current = 1;
  ig(kConcealLevel) = 1;
  write_input_line_("*END", 0, 0, 0, 0, 4);
  EXPECT_EQ(ig(kLineConcealFlag), 1);
  // With the level back at 0, a conceal flag of 1 after the third read can only come from that
  // line's record.
  ig(kConcealLevel) = 0;

  EXPECT_EQ(ig(kInputLineCount), 3);
  // Each line is kept up to its last non-blank column, its runs of blanks in
  // one byte per 31: the wide line takes 1 + 1 + 5 + 1.
  EXPECT_EQ(long_global_[0], 5 + 8 + 4);
  EXPECT_EQ(record_of(kInputLineStore, 1), (std::array<int32_t, 7>{1, 7, 0, 0, 0, 1, 0}));
  // Text positions count the bytes stored before the line: 5 after "*NODE", then 5 + 8 = 13 for
  // the third line.
  EXPECT_EQ(record_of(kInputLineStore, 2), (std::array<int32_t, 7>{2, 8, 1, 5, 0, 3, 0}));
  EXPECT_EQ(record_of(kInputLineStore, 3), (std::array<int32_t, 7>{0, 0, 0, 13, 0, 1, 1}));

  ReadBack a = read_back();
  EXPECT_EQ(a.text, line160("*NODE"));
  EXPECT_EQ(a.file, 1);
  EXPECT_EQ(a.line, 7);
  EXPECT_EQ(a.width, 0);
  ReadBack b = read_back();
  EXPECT_EQ(b.text, wide);
  EXPECT_EQ(b.width, 1);
  EXPECT_EQ(scope_data_.current, 3);  // the line's scope becomes current
  EXPECT_EQ(ig(kLineConcealFlag), 0);
  ReadBack c = read_back();
  EXPECT_EQ(c.text, line160("*END"));
  EXPECT_EQ(scope_data_.current, 1);
  EXPECT_EQ(ig(kLineConcealFlag), 1);
  EXPECT_EQ(ig(kInputLineCursor), 3);
}

// One line goes into each store before the reset. Afterwards the new line has text position 0 and
// is read first, and the next read gives "*END" instead of an old line.
TEST_F(InputLines, ASecondMergeReadsOnlyItsOwnLines) {
  write_input_line_(line160("*NODE"), 1, 1, 0, 0, 160);
  write_input_line_(line160("1 2 3"), 1, 2, 0, 2, 160);
  reset_input_line_store_();
  write_input_line_(line160("*TIME"), 1, 1, 0, 0, 160);
  EXPECT_EQ(record_of(kInputLineStore, 1), (std::array<int32_t, 7>{1, 1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(read_back().text, line160("*TIME"));
  EXPECT_EQ(read_back().text, line160("*END"));
}

TEST_F(InputLines, ReadingPastTheLastLineGivesEndWithoutAdvancing) {
  write_input_line_(line160("*TIME"), 1, 1, 0, 0, 160);
  read_back();
  const ReadBack past = read_back();
  EXPECT_EQ(past.text, line160("*END"));
  EXPECT_EQ(past.file, 0);
  EXPECT_EQ(past.line, 0);
  // The cursor stays at the last line actually read, so asking again past the end does not move it
  // out of range.
  EXPECT_EQ(ig(kInputLineCursor), 1);
}

// A nonzero fifth argument sends the line to the repeat store, which has its own line count and
// its own byte count in long_global_[1]. The main store's count stays at 1.
TEST_F(InputLines, RepeatBodyLinesGoToTheirOwnStore) {
  write_input_line_(line160("*NODE"), 1, 1, 0, 0, 160);
  write_input_line_(line160("1 2 3"), 1, 2, 0, 2, 160);
  EXPECT_EQ(ig(kInputLineCount), 1);
  EXPECT_EQ(ig(kRepeatLineCount), 1);
  EXPECT_EQ(long_global_[1], 5);
  std::array<char, kLineWidth> text;
  int32_t record[kLineRecordWords];
  input_store_line_(kRepeatLineStore, 1, text, record);
  EXPECT_EQ(std::string(text.data(), text.size()), line160("1 2 3"));
  EXPECT_EQ(record[kLineRecordLine - 1], 2);
}

// A short line keeps 80 columns whatever its text holds beyond; blank lines
// and lines of trailing blanks come back whole, between their neighbours.
TEST_F(InputLines, LinesComeBackWithinTheirWidthAndPaddedWithBlanks) {
  std::string beyond = line160("1, 2");
  // Index 120 is column 121, outside the 80 columns that a line of width 0 keeps, so the X must
  // not come back.
  beyond[120] = 'X';
  write_input_line_(beyond, 1, 1, 0, 0, 160);
  write_input_line_(line160(""), 1, 2, 0, 0, 160);
  write_input_line_("", 1, 3, 1, 0, 0);
  std::string wide = line160("3");
  wide[159] = 'Y';
  write_input_line_(wide, 1, 4, 1, 0, 160);
  write_input_line_("*END      ", 1, 5, 0, 0, 10);
  EXPECT_EQ(read_back().text, line160("1, 2"));
  EXPECT_EQ(read_back().text, line160(""));
  EXPECT_EQ(read_back().text, line160(""));
  EXPECT_EQ(read_back().text, wide);
  EXPECT_EQ(read_back().text, line160("*END"));
  // Blank lines count as cards: the four lines before "*END" are counted although two of them are
  // empty.
  EXPECT_EQ(input_store_block_length_(1, 100), 4);
}

// Blank runs of every length up to a whole line, and the bytes the store
// uses to pack them, come back as they were written.
TEST_F(InputLines, BlankRunsAndControlBytesComeBackUnchanged) {
  std::vector<std::string> lines;
  // The lengths sit around the packing steps: 31 blanks fit one byte and 32 need two, 62 still fit
  // two and 63 need three.
  for (size_t run : {1, 2, 3, 8, 9, 10, 30, 31, 32, 40, 62, 63, 127, 150}) {
    std::string line = "a" + std::string(run, ' ') + "b";
    constexpr char kBytes[] = "\x01\x01   \x81 \x80\x01\x02\x08 \x1f\x0a\x0d";
    line += std::string(kBytes, sizeof kBytes - 1);
    // The NUL is added as a counted character, because appending it as a C string would add
    // nothing.
    line += std::string(1, '\0') + "c";
    // The longest case needs the cut: 1 + 150 + 1 + 15 + 2 = 169 characters, of which 160 are
    // stored.
    lines.push_back(line160(line.substr(0, 160)));
  }
  lines.push_back(line160(std::string(159, ' ') + "Z"));
  lines.push_back(line160("\x01"));
  for (const std::string& line : lines) write_input_line_(line, 1, 1, 1, 0, 160);
  for (const std::string& line : lines) EXPECT_EQ(read_back().text, line);
}

// Lines of blanks, letters, tabs and control bytes in every mix come back as
// they were written (tabs as blanks), whatever their width.
TEST_F(InputLines, MixedLinesComeBackUnchanged) {
  constexpr char kAlphabet[] = {' ',    ' ',    ' ',    ' ',  'a',    '7',
                                '\x01', '\x02', '\x1f', '\0', '\x80', '\t'};
  // A fixed seed makes each run produce the same 4000 lines, so a failure can be repeated. The
  // unsigned state wraps by definition, and the upper 16 bits are used because the low bits of
  // such a generator repeat after short periods.
  uint32_t state = 12345;
  auto next = [&state](uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 16) % n;
  };
  std::vector<std::pair<std::string, int32_t>> lines;
  for (int k = 0; k < 4000; ++k) {
    std::string line(kLineWidth, ' ');
    // The + 1 lets the used length reach the full 160 columns as well as 0, an entirely blank
    // line.
    const uint32_t used = next(kLineWidth + 1);
    for (uint32_t c = 0; c < used; ++c) line[c] = kAlphabet[next(sizeof kAlphabet)];
    const int32_t width = static_cast<int32_t>(next(2));
    lines.emplace_back(line, width);
    write_input_line_(line, 1, k + 1, width, 0, kLineWidth);
  }
  for (const auto& [line, width] : lines) {
    std::string expected = line;
    // The expected text loses everything past the short width when the line was stored with width
    // 0, as the reader returns blanks there.
    if (width == 0) std::fill(expected.begin() + kShortLineWidth, expected.end(), ' ');
    std::replace(expected.begin(), expected.end(), '\t', ' ');
    ASSERT_EQ(read_back().text, expected);
  }
}

TEST_F(InputLines, TabsComeBackAsBlanksAndStayBlanks) {
  write_input_line_(line160("1\t2\t3"), 1, 1, 0, 0, 160);
  write_input_line_(line160("\t         \t9"), 1, 2, 0, 0, 160);
  std::array<char, kLineWidth> text;
  int32_t record[kLineRecordWords];
  // The second pass shows that reading a line by number neither consumes nor alters it.
  for (int pass = 0; pass < 2; ++pass) {
    input_store_line_(kInputLineStore, 1, text, record);
    EXPECT_EQ(std::string(text.data(), text.size()), line160("1 2 3"));
    input_store_line_(kInputLineStore, 2, text, record);
    EXPECT_EQ(std::string(text.data(), text.size()), line160("           9"));
  }
  // Looks at the store itself: its second byte is the place of the first tab in "1\t2\t3", and it
  // holds a blank.
  EXPECT_EQ(db_at(db_sub(slot::ip_ckey, kInputLineStore), 2), ' ');
}

// A position is split at 2,000,000,000, which keeps both parts within 32 bits: 2,000,000,005
// becomes high part 1 and low part 5. Only the byte count is raised here, so no such amount of
// text has to be written.
TEST_F(InputLines, TextPositionsBeyondTwoBillionUseTheHighPart) {
  long_global_[0] = 2'000'000'005;
  write_input_line_(line160("*NODE"), 1, 1, 0, 0, 160);
  const auto r = record_of(kInputLineStore, 1);
  EXPECT_EQ(r[kLineRecordPositionLow - 1], 5);
  EXPECT_EQ(r[kLineRecordPositionHigh - 1], 1);
}

TEST_F(InputLines, BlockLengthCountsTheCardsBeforeTheNextCommandOrDirective) {
  for (const char* text : {"*NODE", "1", "2", "~end_convert", "3", "*END"})
    write_input_line_(line160(text), 1, 1, 0, 0, 160);
  EXPECT_EQ(input_store_block_length_(2, 100), 2);
  EXPECT_EQ(input_store_block_length_(2, 1), 1);  // at most the limit
  EXPECT_EQ(input_store_block_length_(5, 100), 1);
  EXPECT_EQ(input_store_block_length_(1, 100), 0);
  EXPECT_EQ(input_store_block_length_(7, 100), 0);  // beyond the store
}

// ---- Reading deck files ------------------------------------------------------------

TEST_F(InputLines, DeckLinesAreAdjustedAndStrippedOfComments) {
  // The "#" stands in column 91, past the short width. Since the comment is removed before the
  // width is decided, the line still counts as short, unlike the next one, whose "2" in column 100
  // is content.
  const std::string far_comment = "1, 2" + std::string(86, ' ') + "# note beyond column 80";
  std::string wide = "1" + std::string(98, ' ') + "2";
  const std::string deck = std::string("   *NODE\n") +  // command: to column 1
                           "   1  2  3\n" +             // data card keeps its columns
                           "1, 2 # two fields\n" +      // comment removed
                           "\"a#b\" 3 # c\n" +          // "#" inside quotes kept
                           "   # remark\n" +            // comment line, adjusted
                           "$ dollar\n" +               //
                           far_comment + "\n" +         // only a comment beyond 80
                           wide + "\n" +                // content beyond 80
                           "  ~IF %a\r\n";              // CR LF line end
  DeckFile file(write_file("deck.k", deck));
  ASSERT_TRUE(file.is_open());
  struct Expected {
    std::string text;
    int32_t width;
  };
  const std::vector<Expected> expected = {
      {"*NODE", 0},    {"   1  2  3", 0}, {"1, 2", 0}, {"\"a#b\" 3", 0}, {"# remark", 0},
      {"$ dollar", 0}, {"1, 2", 0},       {wide, 1},   {"~IF %a", 0},
  };
  // The counter is carried from line to line, so the loop also checks that comment lines count,
  // which keeps line numbers in step with the file.
  int32_t counter = 0;
  for (const Expected& e : expected) {
    const FileLine d = next_line(file, counter);
    EXPECT_EQ(d.text, line160(e.text)) << e.text;
    EXPECT_EQ(d.width, e.width) << e.text;
    EXPECT_EQ(d.end, 0);
    EXPECT_EQ(d.counter, counter + 1);
    counter = d.counter;
  }
  const FileLine end = next_line(file, counter);
  EXPECT_EQ(end.end, 1);
  EXPECT_EQ(end.text, line160(""));
  EXPECT_EQ(end.counter, counter);
}

// This reader cuts an overlong line without stopping; refusing it is the task of peek_line_safe_,
// which has to run before the line is consumed.
TEST_F(InputLines, LongRecordsAreCutAt160Columns) {
  DeckFile file(write_file("deck.k", std::string(170, '7') + "\n"));
  const FileLine d = next_line(file);
  EXPECT_EQ(d.text, std::string(160, '7'));
  EXPECT_EQ(d.width, 1);
}

// The buffer holds records of exactly 80 characters, and the 2 passed to each call is their
// number. The third call finds none left: it reports the end, switches the mode back to 0 and
// leaves the counter at 2. The DeckFile is never opened.
TEST_F(InputLines, BufferModeReadsTheUnformattedIncludeBuffer) {
  const slot::C buffer = db_sub(slot::ip_ckey, kUnformattedIncludeStore);
  db_append(buffer, std::string_view(line160("*NODE").data(), 80));
  db_append(buffer, std::string_view(line160("       1").data(), 80));
  DeckFile none;
  std::array<char, kLineWidth> text;
  int32_t mode = 1, index = 0, end = 0, counter = 0, width = -1;
  read_line_(text, none, mode, index, 2, end, counter, width);
  EXPECT_EQ(std::string(text.data(), 160), line160("*NODE"));
  EXPECT_EQ(width, 0);
  read_line_(text, none, mode, index, 2, end, counter, width);
  EXPECT_EQ(std::string(text.data(), 160), line160("       1"));
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(end, 0);
  read_line_(text, none, mode, index, 2, end, counter, width);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(counter, 2);
}

TEST_F(InputLines, PeekingDoesNotConsume) {
  DeckFile file(write_file("deck.k", "   *TIME\n1.0\n"));
  std::array<char, kLineWidth> text;
  peek_line_(text, file);
  EXPECT_EQ(std::string(text.data(), 160), line160("*TIME"));
  peek_line_safe_(file, 160, 1, 1);
  EXPECT_EQ(next_line(file).text, line160("*TIME"));
  EXPECT_EQ(next_line(file).text, line160("1.0"));
  peek_line_(text, file);
  EXPECT_EQ(std::string(text.data(), 160), line160(""));
}

// Unlike read_line_, this reader neither shifts the command to column 1 nor removes the comment.
TEST_F(InputLines, ReadLineSafeConsumesTheLineAsItStands) {
  DeckFile file(write_file("deck.k", "   *NODE # c\nnext\n"));
  std::array<char, kLineWidth> text;
  read_line_safe_(text, file, 160);
  EXPECT_EQ(std::string(text.data(), 160), line160("   *NODE # c"));
  EXPECT_EQ(next_line(file).text, line160("next"));
}

// The length that counts ends where a comment starts, so 159 digits and a "#" make 160 however
// long the comment is. Each record is read afterwards to show that the check neither consumed nor
// changed it.
TEST_F(InputLines, LinesWithinTheLimitAreAccepted) {
  const std::vector<std::string> accepted = {
      std::string(160, '1'),
      // The comment starts in column 160: the line counts as 160 long.
      std::string(159, '1') + "# comment running on past the limit",
      std::string(159, '1') + "$ comment",
      // A parameter line whose quoted description runs on past column 160.
      "a = 1, \"" + std::string(200, 'd') + "\"",
      "   *" + std::string(156, 'N'),
  };
  for (const std::string& text : accepted) {
    DeckFile file(write_file("deck.k", text + "\n"));
    peek_line_safe_(file, 160, 0, 0);
    std::string record;
    EXPECT_TRUE(file.read_record(record));
    EXPECT_EQ(record, text);
  }
}

// The first line is consumed so that the peek meets the long one. The file index and line number
// passed in serve the message, which shows the name registered for that index and not the path on
// disk.
TEST_F(InputLinesDeathTest, A161CharacterLineStopsNamingFileAndLine) {
  const std::string path = write_file("deck.k", "*NODE\n" + std::string(161, '1') + "\n");
  const int32_t file_index = add_input_file_name_("deck.k");
  DeckFile file(path);
  next_line(file);
  EXPECT_STOP_SAYING(
      peek_line_safe_(file, 160, file_index, 2),
      "Error, the following line exceeds the upper limit of 160 characters:\n1{161}\n"
      "(.|\n)*Error at line 2 in file deck.k\n Maximum line length of 160 characters exceeded");
}

// Here the "#" is in column 161, one past the last column where a comment may begin, so the line
// is refused although its data fills just 160 columns.
TEST_F(InputLinesDeathTest, CommentStartingAfterColumn160IsTooLong) {
  DeckFile file(write_file("deck.k", std::string(160, '1') + "# late comment\n"));
  EXPECT_STOP_SAYING(peek_line_safe_(file, 160),
                     "Error, the following line exceeds the upper limit of 160 characters:");
}

TEST_F(InputLines, RecordsAcrossManyBlocksComeBackWhole) {
  // Enough lines that the file is read in several blocks, with CR LF ends
  // and no line end after the last.
  std::string deck;
  const int32_t n = 60000;
  for (int32_t k = 1; k <= n; ++k)
    deck += std::to_string(k) + ", " + std::string(static_cast<size_t>(k % 37), 'x') +
            (k % 5 == 0 ? "\r\n" : "\n");
  deck.pop_back();
  if (deck.back() == '\r') deck.pop_back();
  DeckFile file(write_file("deck.k", deck));
  std::string record;
  int32_t k = 0;
  while (file.read_record(record)) {
    ++k;
    ASSERT_EQ(record, std::to_string(k) + ", " + std::string(static_cast<size_t>(k % 37), 'x'));
  }
  EXPECT_EQ(k, n);
}

// The record peeked at before the suspension has not been consumed, so it must be delivered again
// afterwards. A suspended file still reports itself open, and the next read resumes it without a
// separate call.
TEST_F(InputLines, SuspendedFileResumesWhereItStood) {
  DeckFile file(write_file("deck.k", "one\ntwo\nthree\n"));
  std::string record;
  ASSERT_TRUE(file.read_record(record));
  std::string_view peeked;
  ASSERT_TRUE(file.peek_record(peeked));
  file.suspend();
  EXPECT_TRUE(file.is_open());
  ASSERT_TRUE(file.read_record(record));
  EXPECT_EQ(record, "two");
  ASSERT_TRUE(file.read_record(record));
  EXPECT_EQ(record, "three");
  EXPECT_FALSE(file.read_record(record));
}

// A record limit small enough for a test; the default comes back afterwards.
class SmallRecordLimit : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // The limit is static and outlives the fixture, so without the reset in TearDown later tests
    // in the same process would also run with 1000.
    DeckFile::set_record_limit(1000);
  }
  void TearDown() override {
    DeckFile::set_record_limit(kDeckRecordLimit);
    InputTest::TearDown();
  }
};
using SmallRecordLimitDeathTest = SmallRecordLimit;

// Of the 5001 characters, 1001 are returned. Consuming the record must skip the other 4000 too, or
// they would appear as a line of their own before "next".
TEST_F(SmallRecordLimit, LongerRecordIsCutAtTheLimitPlusOne) {
  DeckFile file(write_file("deck.k", "#" + std::string(5000, 'c') + "\nnext\n"));
  std::string_view record;
  ASSERT_TRUE(file.peek_record(record));
  EXPECT_TRUE(file.record_too_long());
  EXPECT_EQ(record.size(), 1001u);
  file.consume();
  ASSERT_TRUE(file.peek_record(record));
  EXPECT_EQ(record, "next");
  EXPECT_FALSE(file.record_too_long());
}

TEST_F(SmallRecordLimit, EveryLineIsWholeOrMarkedTooLongAndTheNextOneIntact) {
  // Lines around the limit, many of them, so that they cross the buffer's
  // refills; each line comes back whole, or cut at the limit plus one.
  std::string deck;
  std::vector<std::string> lines;
  for (int32_t k = 0; k < 20000; ++k) {
    // 7919 and 1400 share no factor, so each length from 0 to 1399 occurs once in 1400 lines,
    // including 1000, which is still whole, and 1001, which is marked too long although nothing is
    // cut from it.
    const size_t length = static_cast<size_t>((k * 7919) % 1400);
    std::string line(length, static_cast<char>('a' + k % 26));
    if (length > 0) line[0] = static_cast<char>('0' + k % 10);
    lines.push_back(line);
    deck += line + (k % 3 == 0 ? "\r\n" : "\n");
  }
  DeckFile file(write_file("deck.k", deck));
  for (const std::string& line : lines) {
    std::string_view record;
    ASSERT_TRUE(file.peek_record(record));
    if (line.size() > 1000) {
      ASSERT_TRUE(file.record_too_long());
      ASSERT_EQ(record, std::string_view(line).substr(0, 1001));
    } else {
      ASSERT_FALSE(file.record_too_long());
      ASSERT_EQ(record, line);
    }
    // Peeking does not advance, so without this call the next turn would see the same record
    // again.
    file.consume();
  }
  std::string_view end;
  EXPECT_FALSE(file.peek_record(end));
}

// The record limit outranks the comment rule: a "#" in column 1 would otherwise make the line
// count as very short.
TEST_F(SmallRecordLimitDeathTest, CommentLineBeyondTheRecordLimitIsRefused) {
  // Only a comment by the 160-column rule, but longer than any deck line may be.
  DeckFile file(write_file("deck.k", "# " + std::string(3000, 'c')));
  EXPECT_STOP_SAYING(peek_line_safe_(file, 160),
                     "Error, the following line exceeds the upper limit of 160 characters:");
}

// ---- Line utilities ----------------------------------------------------------------

TEST_F(InputLines, AdjustLeftMovesOnlyCommandDirectiveAndCommentLines) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"   *NODE", "*NODE"}, {"  ~if %a", "~if %a"}, {" # c", "# c"},
      {"  $ c", "$ c"},      {"   1  2", "   1  2"}, {"", ""},
      {"*NODE", "*NODE"},
  };
  for (const auto& c : cases) {
    std::string line = line160(c.in);
    adjust_left_(line);
    EXPECT_EQ(line, line160(c.out)) << c.in;
  }
}

// The result is 1 for fixed columns, 0 for free format and -1 for a line with brackets. Brackets
// are decisive even inside quotes, while a quoted comma is ignored, and a parameter gives 0 even
// with content beyond column 16.
TEST_F(InputLines, LineStructClassifiesCards) {
  const struct {
    std::string card;
    int32_t expected;
  } cases[] = {
      {"       1       2       3", 1},   // three 8-column integer fields
      {"1,2,3", 0},                      // comma-separated
      {"       1       2       3,", 0},  // a comma anywhere
      {"      12", 0},                   // content ends before column 16
      {"               1", 1},           // content in column 16
      {"  [a+b]         1", -1},         // bracketed expression
      {"\"a]\"", -1},                    // "]" counts inside quotes too
      {"%p              1", 0},          // a parameter
      {"\"a,b\"                 1", 1},  // quoted comma does not count
  };
  for (const auto& c : cases) EXPECT_EQ(line_struct_(line160(c.card)), c.expected) << c.card;
}

// Each comma-separated field is judged on its own, so an expression or parameter stays as written
// while its neighbours change. An empty protection list protects nothing.
TEST_F(InputLines, UpperCasingTouchesOnlyPlainFields) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"*mat_elastic", "*MAT_ELASTIC"},
      {"abc, def,ghi", "ABC, DEF,GHI"},
      {"a*b, xyz", "a*b, XYZ"},                // "*" after column 1
      {"%par, abc", "%par, ABC"},              // a parameter
      {"sin(x), abc", "sin(x), ABC"},          // an expression
      {"1.5e-3, abc-def", "1.5E-3, abc-def"},  // exponent sign vs. word with "-"
      {"a/b, c", "a/b, C"},
      {"[x], y", "[x], Y"},
  };
  const std::vector<int32_t> no_protection;
  for (const auto& c : cases) {
    std::string line = line160(c.in);
    convert_from_lower_to_upper_case_(line, 160, no_protection);
    EXPECT_EQ(line, line160(c.out)) << c.in;
  }
  std::string line = line160("title text, abc");
  std::vector<int32_t> protect(160, 0);
  // Protection goes by column and not by word: columns 1 to 7 cover "title t", so the rest of
  // "text" is still raised.
  std::fill(protect.begin(), protect.begin() + 7, 1);
  convert_from_lower_to_upper_case_(line, 160, protect);
  EXPECT_EQ(line, line160("title tEXT, ABC"));
}

// Everything after the "%" stays, including the "B" that is not part of the parameter's name.
TEST_F(InputLines, LowerCasingStopsAtTheFirstParameter) {
  std::string line = line160("~IF %Par_A > B");
  convert_from_upper_to_lower_case_(line, 160);
  EXPECT_EQ(line, line160("~if %Par_A > B"));
}

// Names are compared with entries of 10 columns each, and the result is the entry's number from 1,
// or 0 for no match or an empty list. A blank, "(" or "," ends the name, so "SOIL(2)" finds entry
// 3.
TEST_F(InputLines, CheckStringFindsCutNames) {
  const std::string list = "AIR       HE        SOIL      ";
  EXPECT_EQ(check_string_("HE", 10, list, 10, 3), 2);
  EXPECT_EQ(check_string_("AIR more text", 10, list, 10, 3), 1);
  EXPECT_EQ(check_string_("SOIL(2)", 10, list, 10, 3), 3);
  EXPECT_EQ(check_string_("SOIL,x", 10, list, 10, 3), 3);
  EXPECT_EQ(check_string_("WATER", 10, list, 10, 3), 0);
  EXPECT_EQ(check_string_("AIR", 10, list, 10, 0), 0);
  EXPECT_EQ(check_string_("AIR", 10, "AIR       ", 10, 1), 1);
}

// The range counts columns from 1 and includes both ends: the dots in columns 2 and 4 change, the
// one in column 6 does not.
TEST_F(InputLines, ReplaceDotWorksInItsRange) {
  std::string text = "a.b.c.d";
  replace_dot_(text, 1, 4);
  EXPECT_EQ(text, "a_b_c.d");
}
