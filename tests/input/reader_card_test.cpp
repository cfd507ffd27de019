// The command recogniser and the card reader: fields in fixed and comma form,
// title and ID lines, list commands, defaults, unit blocks, messages.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "reader_test_support.h"

namespace {

using CardReader = ReaderTest;
using CardReaderDeathTest = ReaderTest;

// These numbers select a command's stored records in count, ikey, rkey, ckey and ipos. They must
// match the keyword numbers the reader files its commands under, or a test looks at the records of
// another command.
constexpr int32_t kTime = 21;
constexpr int32_t kOutput = 36;
constexpr int32_t kNode = 1;
constexpr int32_t kMat = 9;
constexpr int32_t kSetNode = 12;
constexpr int32_t kCurve = 23;

// Pads the listed values with zeros to the six reals a *TIME record holds, because the reader
// stores a full record even for a short card. For example {0.01, 0.5} becomes 0.01, 0.5, 0, 0, 0,
// 0. More than six values would be cut to six.
std::vector<double> time_reals(std::initializer_list<double> first) {
  std::vector<double> v(first);
  v.resize(6, 0.0);
  return v;
}

// ---- Fields -----------------------------------------------------------------------

struct TimeCase {
  const char* name;
  const char* card;
  // The whole expected record of six reals, built with time_reals, not just the fields the card
  // gives.
  std::vector<double> reals;
  // Seventh field of the card and the one integer stored for *TIME; 0 where the card ends before
  // it.
  int32_t curve;
};

class TimeCards : public CardReader, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimeCards, CardGivesTheFields) {
  const TimeCase& c = GetParam();
  read_text(std::string("*TIME\n") + c.card + "\n*END\n");
  EXPECT_EQ(count(kTime), 1);
  // The doubles are compared exactly, without a tolerance: a value read even one rounding step
  // away from the compiler's own literal fails.
  EXPECT_EQ(rkey(kTime), c.reals);
  // Braces make a vector with one element holding the curve number; parentheses would make that
  // many zeros instead.
  EXPECT_EQ(ikey(kTime), std::vector<int32_t>{c.curve});
  // Expression-reference mode: one reference per field, none here.
  EXPECT_EQ(ifcn(kTime), std::vector<int32_t>{0});
  EXPECT_EQ(rfcn(kTime), std::vector<double>(6, 0.0));
}

// Fixed fields of *TIME are ten columns wide. In FixedWithBlankField the 0.3 ends in column 30, so
// it is field 3 and the blank columns 11 to 20 give 0 for field 2. The same text can differ by
// form: 2.5+1 is the Fortran number 25 in fixed columns but the sum 3.5 between commas. The name
// becomes the suffix of the gtest name, so it must be unique here and made of identifier
// characters.
INSTANTIATE_TEST_SUITE_P(
    Forms, TimeCards,
    ::testing::Values(
        TimeCase{"Comma", "0.01, 0.5, 0, 1e-3, 2, 0.25, 7",
                 time_reals({0.01, 0.5, 0, 1e-3, 2, 0.25}), 7},
        TimeCase{"Fixed", "      0.01       0.5       0.0     0.001       2.0      0.25         7",
                 time_reals({0.01, 0.5, 0.0, 0.001, 2.0, 0.25}), 7},
        TimeCase{"FixedWithBlankField", "      0.01                 0.3",
                 time_reals({0.01, 0.0, 0.3}), 0},
        TimeCase{"TwoCommasLeaveAZero", "0.01,,0.3", time_reals({0.01, 0.0, 0.3}), 0},
        TimeCase{"FewerValuesThanFields", "0.01, 0.5", time_reals({0.01, 0.5}), 0},
        // Columns 16..80 blank: comma form, a number longer than its field
        // included; numbers set out in columns keep their fields.
        TimeCase{"ShortLineOneLongNumber", "  0.0123456789", time_reals({0.0123456789}), 0},
        TimeCase{"ShortLineInColumns", "      0.01 0.5", time_reals({0.01, 0.5}), 0},
        TimeCase{"ShortLineLeftInFields", "0.01      0.5", time_reals({0.01, 0.5}), 0},
        // Fixed columns read Fortran numbers; in comma form a sign not
        // behind "E" makes the field an expression.
        TimeCase{"FixedFortranExponents", "    1.5D-2     2.5+1      .5E0",
                 time_reals({0.015, 25.0, 0.5}), 0},
        TimeCase{"CommaExpressions", "2.5+1, -0.5, [2*3], 1.5E-3, 1.5e+3",
                 time_reals({3.5, -0.5, 6.0, 1.5e-3, 1.5e3}), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Integer fields of 10 columns (element history requests: element, kind,
// interval, and the transformation field the reader fills): digits anywhere
// in their field, lines ending before column 16 included.
struct IntegerCase {
  const char* name;
  const char* card;
  // Four integers per record: the three fields of the card and then the transformation field,
  // which stays 0 as these decks open no transformation.
  std::vector<int32_t> integers;
};

class IntegerCards : public CardReader, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(IntegerCards, CardGivesTheFields) {
  read_text(std::string("*OUTPUT_ELEMENT\n") + GetParam().card + "\n*END\n");
  EXPECT_EQ(count(kKeywordOutputElement), 1);
  EXPECT_EQ(ikey(kKeywordOutputElement), GetParam().integers);
}

// The short lines test how a field cut off by the line end is read. In ShortLineDigitsToColumn15
// the 4 stands in column 10 and 1234 in columns 12 to 15, so the second field, columns 11 to 20,
// is only half there and must still give 1234. ShortLineSigned does the same with signs in columns
// 9 and 12.
INSTANTIATE_TEST_SUITE_P(
    Forms, IntegerCards,
    ::testing::Values(IntegerCase{"Comma", "4, 1", {4, 1, 0, 0}},
                      IntegerCase{"RightInFields", "         4         1", {4, 1, 0, 0}},
                      IntegerCase{"LeftInFields", "4         1         3", {4, 1, 3, 0}},
                      IntegerCase{"ShortLineLeftInSecondField", "         4  1", {4, 1, 0, 0}},
                      IntegerCase{"ShortLineDigitsToColumn15", "         4 1234", {4, 1234, 0, 0}},
                      IntegerCase{"ShortLineSigned", "        -4 -1", {-4, -1, 0, 0}},
                      IntegerCase{"ShortLineOneNumber", "  4", {4, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Comma-separated node cards: IDs of every digit count, blanks around the
// values, exponents, signs and fields far right on the line (read one
// character at a time there) give the values the text says.
struct NodeCase {
  const char* name;
  // An owning string, unlike the other case types, because some cards are put together at run time
  // from runs of blanks; a pointer into such a temporary would dangle once the table is built.
  std::string card;
  int32_t id;
  // May list fewer values than the record holds; the reals after them are not compared.
  std::vector<double> coordinates;
};

class NodeCards : public CardReader, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(NodeCards, CardGivesTheValues) {
  const NodeCase& c = GetParam();
  read_text("*NODE\n" + c.card + "\n*END\n");
  // ASSERT leaves the test here when the count is wrong, before at(0) reads the first stored ID.
  ASSERT_EQ(count(kNode), 1);
  EXPECT_EQ(ikey(kNode).at(0), c.id);
  std::vector<double> r = rkey(kNode);
  // A node record has five reals, so the tail behind the listed coordinates is cut off before the
  // exact comparison.
  r.resize(c.coordinates.size());
  EXPECT_EQ(r, c.coordinates);
}

// LongMantissas holds rounding ties: its first real is exactly 1 + 2^-53, halfway between two
// doubles, and 9007199254740993 is 2^53 + 1, also halfway. Both must round to the even neighbour,
// 1.0 and 9007199254740992, which a reader that drops or rounds digits early can miss.
// LeadingZeros shows that 000000042 is decimal 42, and FarRight puts its ID in columns 141 and
// 142, well past column 80.
INSTANTIATE_TEST_SUITE_P(
    Forms, NodeCards,
    ::testing::Values(
        NodeCase{"OneDigit", "7, 1.5, 2.5, 3.5", 7, {1.5, 2.5, 3.5}},
        NodeCase{"SevenDigits", "1234567,0.0125,0.025,0.0375", 1234567, {0.0125, 0.025, 0.0375}},
        NodeCase{"EightDigits", "12345678, 1, 2, 3", 12345678, {1, 2, 3}},
        NodeCase{"NineDigits", "123456789, 1, 2, 3", 123456789, {1, 2, 3}},
        NodeCase{"LeadingZeros", "000000042, 1, 2, 3", 42, {1, 2, 3}},
        NodeCase{
            "BlanksAround", "      12   ,   1.0E+3   , -2.5E-3,4.", 12, {1000.0, -2.5e-3, 4.0}},
        NodeCase{"LastFieldWithoutComma", "5,1,2,3", 5, {1, 2, 3}},
        NodeCase{"ManyDigitReals",
                 "9, 0.1234567890123456789, 12345678901234567890, 1E22",
                 9,
                 {0.1234567890123456789, 12345678901234567890.0, 1e22}},
        NodeCase{"PointForms", "3, .5, 5., 000.0125", 3, {0.5, 5.0, 0.0125}},
        NodeCase{"LongMantissas",
                 "4, 1.00000000000000011102230246251565404236316680908203125, "
                 "0.30000000000000004, 9007199254740993",
                 4,
                 {1.00000000000000011102230246251565404236316680908203125, 0.30000000000000004,
                  9007199254740993.0}},
        NodeCase{"DigitWords",
                 "6, 00000000012.5, 0.000000001234, 12345678.87654321",
                 6,
                 {12.5, 0.000000001234, 12345678.87654321}},
        NodeCase{"ManyLeadingZeros",
                 "8, 0000000000000000000000001.5, 0.0, 00000000.00000000",
                 8,
                 {1.5, 0.0, 0.0}},
        NodeCase{"FarRightReals",
                 std::string(135, ' ') + "7,12345678.5,0.25,9",
                 7,
                 {12345678.5, 0.25, 9}},
        NodeCase{"BlankWordsBeforeTheId",
                 std::string(23, ' ') + "3,  " + std::string(17, ' ') + "1,2,3",
                 3,
                 {1, 2, 3}},
        NodeCase{"FarRight", std::string(140, ' ') + "31,1.5,2,3", 31, {1.5, 2, 3}},
        NodeCase{
            "FarRightEightDigits", std::string(136, ' ') + "87654321,1,2", 87654321, {1, 2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CardReaderDeathTest, TenDigitIdBeyondTheIntegersIsRefused) {
  // 9876543210 exceeds the largest 32-bit integer, 2147483647. Cut to 32 bits it would become
  // 1286608618, a believable node ID, so the reader has to stop instead of storing it.
  write_file("deck.k", "*NODE\n9876543210, 1, 2, 3\n*END\n");
  EXPECT_STOP_SAYING(read({"deck.k"}),
                     "Error in command \\*NODE at line 2,1 in file [^\n]*\n Invalid expression");
}

TEST_F(CardReader, SeveralCommandsFollowOneKeywordLine) {
  // The form is chosen line by line: node 1 is in fixed columns and node 2 in comma form under the
  // same keyword line. Fixed *NODE cards have an ID field of 8 columns and coordinate fields of
  // 16, unlike the ten-column fields of *TIME.
  read_text(
      "*NODE\n"
      "       1             1.0             2.0             3.0\n"
      "$ a comment between commands\n"
      "2, 4.0, 5.0, 6.0\n"
      "*END\n");
  EXPECT_EQ(count(kNode), 2);
  EXPECT_EQ(ikey(kNode), (std::vector<int32_t>{1, 2}));
  // Five reals per node: the three coordinates and two more that are 0 here. The last of them is
  // the transformation index, which stays 0 while no transformation is open.
  EXPECT_EQ(rkey(kNode), (std::vector<double>{1, 2, 3, 0, 0, 4, 5, 6, 0, 0}));
  // Each command's position record: its first line (the comment is none).
  EXPECT_EQ(ipos(kNode), (std::vector<int32_t>{1, 2, 0, 1, 4, 0}));
}

TEST_F(CardReader, CommandCutShortIsCompletedWithDefaults) {
  // *END arrives where the second card of *OUTPUT would stand. What was not read must become zero,
  // and the record must keep its full length so that records behind it stay aligned.
  read_text("*OUTPUT\n1e-3, 1e-4\n*END\n");
  EXPECT_EQ(count(kOutput), 1);
  EXPECT_EQ(rkey(kOutput), (std::vector<double>{1e-3, 1e-4, 0, 0, 0}));
  // Parentheses make seven zeros; braces would make the two values 7 and 0.
  EXPECT_EQ(ikey(kOutput), std::vector<int32_t>(7, 0));
  EXPECT_EQ(keyword_record_length(kPoolI, kOutput), 7);
  EXPECT_EQ(keyword_record_length(kPoolR, kOutput), 5);
}

TEST_F(CardReader, ListCommandEndsWithOneSentinelRecord) {
  read_text(
      "*SET_NODE\n"
      "\"outer nodes\"\n"
      "7\n"
      "1, 2, 3\n"
      "*REPEAT_CYCLE      2         5\n"
      "4\n"
      "*END\n");
  EXPECT_EQ(count(kSetNode), 1);
  // The ID 7 comes first, then each data line fills a block of eight integers padded with zeros,
  // then one end mark closes the list: 1 + 8 + 8 + 1 = 18 integers. The *REPEAT_CYCLE line between
  // the data lines neither ends the list nor leaves a trace in it.
  std::vector<int32_t> expected = {7, 1, 2, 3, 0, 0, 0, 0, 0,
                                   4, 0, 0, 0, 0, 0, 0, 0, kListEndInteger};
  EXPECT_EQ(ikey(kSetNode), expected);
  // The command has no real fields, yet its real list still receives an end mark, so it is never
  // empty.
  EXPECT_EQ(rkey(kSetNode), std::vector<double>{kListEndReal});
  // The set's title takes 80 characters, half of what line160 gives, and the asterisk behind it is
  // the end mark of the character list.
  EXPECT_EQ(ckey(kSetNode), line160("outer nodes").substr(0, 80) + "*");
  // For a list command this length is not the amount stored: the deck above stores 18 integers
  // while the record length is 10.
  EXPECT_EQ(keyword_record_length(kPoolI, kSetNode), 10);
  EXPECT_EQ(keyword_record_length(kPoolR, kSetNode), 1);
  EXPECT_EQ(keyword_record_length(kPoolC, kSetNode), 1);
  // The counter line between data lines set the cycle of level 2.
  EXPECT_EQ(repeat_cycle_(2), 5);
}

TEST_F(CardReader, TitleAndFamilyMemberOfAMaterial) {
  read_text(
      "*MAT_ELASTIC\n"
      "\"steel\"\n"
      "3, 7.85e-9, 2.1e5, 0.3\n"
      "*END\n");
  EXPECT_EQ(count(kMat), 1);
  EXPECT_EQ(ckey(kMat), line160("steel"));
  // Integer fields 1 and 8: the ID and the sub-id field (material type 1).
  EXPECT_EQ(ikey(kMat), (std::vector<int32_t>{3, 1}));
  const std::vector<double> r = rkey(kMat);
  // The real record has a fixed size of 62, much longer than the card. ASSERT ends the test on a
  // wrong size, before the elements are indexed below.
  ASSERT_EQ(r.size(), 62u);
  EXPECT_DOUBLE_EQ(r[0], 7.85e-9);
  EXPECT_DOUBLE_EQ(r[1], 2.1e5);
  EXPECT_DOUBLE_EQ(r[2], 0.3);
}

TEST_F(CardReader, CommandCutShortAfterItsTitleKeepsItsTitle) {
  // "1..3" is a range that expands to 1, 2, 3. The second *PART has a title but no data card, and
  // the next keyword line ends it.
  read_text("*PART\n\"first\"\n1..3, 7, 8\n\"second\"\n*SET_NODE\n\"a set\"\n3\n1\n*END\n");
  constexpr int32_t kPart = 10;
  EXPECT_EQ(count(kPart), 2);
  EXPECT_EQ(ckey(kPart), line160("first") + line160("second"));
  // List count and values, two integers, the transformation field; the
  // second command's empty list keeps its count.
  EXPECT_EQ(ikey(kPart), (std::vector<int32_t>{3, 1, 2, 3, 7, 8, 0, 0, 0, 0, 0}));
  // The set following the incomplete part must still get its own title, which shows that ending
  // the part early did not swallow or shift a line.
  EXPECT_EQ(ckey(kSetNode), line160("a set").substr(0, 80) + "*");
}

TEST_F(CardReader, TextFieldsLoseTheirQuotesAndAreLeftAdjusted) {
  read_text("*OUTPUT_DEBUG\n   \"a note\"\n*END\n");
  EXPECT_EQ(ckey(kKeywordOutputDebug), line160("a note").substr(0, 80));
}

// ---- ID lines and titles ------------------------------------------------------------

struct IdCase {
  const char* line;
  int32_t id;
};

class IdLines : public CardReader, public ::testing::WithParamInterface<IdCase> {};

TEST_P(IdLines, LineHoldsOneIdOrNone) {
  // Starts at -1, a value no case expects, so a call that leaves the ID unwritten fails. Zero is
  // the answer for "no ID on this line".
  int32_t id = -1;
  check_keyword_id_(line160(GetParam().line), id, 0);
  EXPECT_EQ(id, GetParam().id) << GetParam().line;
}

// A comma with nothing behind it still leaves a lone ID, so "12," gives 12, while "12, 3" is a
// data line and gives 0. A bracketed expression is evaluated, so "[5]" counts as the ID 5.
INSTANTIATE_TEST_SUITE_P(Lines, IdLines,
                         ::testing::Values(IdCase{"12", 12}, IdCase{"   12,", 12}, IdCase{"-4", -4},
                                           IdCase{"12, 3", 0}, IdCase{"12 3", 0}, IdCase{"", 0},
                                           IdCase{"A12", 0}, IdCase{"x,", 0}, IdCase{"[5]", 5},
                                           IdCase{"[5], 2", 0}, IdCase{"1.5", 0}));

struct TitleCase {
  const char* line;
  int32_t found;
  // Compared only when a title is expected; the cases without one leave it empty.
  const char* title;
  const char* protected_columns;  // "1" under each protected column
};

class TitleLines : public CardReader, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleLines, QuotedTextAloneIsATitle) {
  const TitleCase& c = GetParam();
  int32_t found = -1;
  // Left uninitialised, so its content may be read only when the check reports a title.
  std::array<char, 160> title;
  std::array<int32_t, 160> mask;
  check_keyword_title_(line160(c.line), found, title, mask);
  EXPECT_EQ(found, c.found);
  if (c.found == 1) EXPECT_EQ(trimmed(std::string_view(title.data(), 160)), c.title);
  std::string marks;
  // Looks at the first 40 of the 160 columns. That is enough for the lines below, and it is why
  // the open quote, which protects the rest of its line, expects 40 marks.
  for (int k = 0; k < 40; ++k) marks += mask[static_cast<size_t>(k)] ? '1' : ' ';
  // Trimming keeps leading blanks, so a mark's position counts. In the first case the quoted text
  // starts in column 3 and is nine characters long with its quotes, giving two blanks and nine
  // marks.
  EXPECT_EQ(trimmed(marks), c.protected_columns) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TitleLines,
    ::testing::Values(TitleCase{"  \"a title\"  ", 1, "a title", "  111111111"},
                      TitleCase{"\"name\", 5", 0, "", "111111"},
                      TitleCase{"\"open", 0, "", "1111111111111111111111111111111111111111"},
                      TitleCase{"1, %pa, 2", 0, "", "   111"},
                      TitleCase{"[a, b] , x", 0, "", "111111"},
                      TitleCase{"fcn(3), 1", 0, "", "111"}));

// ---- Unit blocks, transformation list ---------------------------------------------------

TEST_F(CardReader, UnitBlocksNestAndTheInnermostWins) {
  // The model system is set before reading, because data are converted into it while the deck is
  // read. Node 1 is in inches, node 2 in the inner SI block, node 3 back in the outer block, and
  // node 4 outside both.
  ig(kModelUnitSystem) = kUnitSystemSi;
  read_text(
      "~CONVERT_FROM_IPS\n"
      "*NODE\n"
      "1, 1.0\n"
      "~CONVERT_FROM_SI\n"
      "*NODE\n"
      "2, 1.0\n"
      "~END_CONVERT\n"
      "*NODE\n"
      "3, 1.0\n"
      "~END_CONVERT\n"
      "*NODE\n"
      "4, 1.0\n"
      "*END\n");
  const std::vector<double> r = rkey(kNode);
  ASSERT_EQ(r.size(), 20u);
  // The first coordinates stand five reals apart, at 0, 5, 10 and 15. Converted ones get a
  // tolerance; those already in the model system must stay exactly 1.0.
  EXPECT_NEAR(r[0], 0.0254, 1e-15);  // inch
  EXPECT_EQ(r[5], 1.0);
  EXPECT_NEAR(r[10], 0.0254, 1e-15);
  EXPECT_EQ(r[15], 1.0);
  // With both blocks closed, the input system is the model system again.
  EXPECT_EQ(ig(kInputUnitSystem), kUnitSystemSi);
}

TEST_F(CardReader, NativeAndConvertedDataGiveTheSameReals) {
  // The same data are written twice, first in model units and then in SI. For the material, 7850
  // becomes 7.85e-9 and 2.1e11 Pa becomes 2.1e5 MPa. The *TIME cards are identical because both
  // systems use the second, so any factor applied to them shows up as a difference.
  read_text(
      "*UNIT_SYSTEM\n"
      "MMTONS\n"
      "*MAT_ELASTIC\n"
      "\"native\"\n"
      "1, 7.85e-9, 2.1e5, 0.3\n"
      "*TIME\n"
      "0.002, 0.9, 1e-7, 1e-4\n"
      "~CONVERT_FROM_SI\n"
      "*MAT_ELASTIC\n"
      "\"written in SI\"\n"
      "1, 7850.0, 2.1e11, 0.3\n"
      "*TIME\n"
      "0.002, 0.9, 1e-7, 1e-4\n"
      "~END_CONVERT\n"
      "*END\n");
  EXPECT_EQ(ig(kModelUnitSystem), kUnitSystemMmTonS);
  for (int32_t kw : {kMat, kTime}) {
    const std::vector<double> r = rkey(kw);
    ASSERT_EQ(r.size() % 2, 0u);
    // The first half of the reals comes from the native command and the second half from the
    // converted one, in deck order. The tolerance is relative, so where the native value is 0 the
    // converted one must be exactly 0.
    const size_t half = r.size() / 2;
    for (size_t k = 0; k < half; ++k)
      EXPECT_NEAR(r[half + k], r[k], 1e-12 * std::fabs(r[k])) << "keyword " << kw << " real " << k;
  }
}

// The explosive's law, its detonation point, the SPH emitter speed and the
// SPH domain box, written in SI inside a conversion block, equal the native
// values of an MMTONS model: pressures in MPa, lengths in mm, speeds in mm/s.
TEST_F(CardReader, ExplosiveAndEmitterFieldsAreConverted) {
  // Examples of the factors: 0.1 m becomes 100 mm, 6930 m/s becomes 6.93e6 mm/s, and 3.712e11 Pa
  // becomes 3.712e5 MPa. Fields such as 4.15, 0.95 and 0.30 are the same in both blocks, so they
  // must pass without a factor.
  read_text(
      "*UNIT_SYSTEM\n"
      "MMTONS\n"
      "*EOS_JWL\n"
      "1, 3.712e5, 3231.0, 4.15, 0.95, 0.30, 7000.0\n"
      "*DETONATION_POINT_COORDINATE\n"
      "100.0, 20.0, 30.0, 1.0e-6, 6.93e6, 5.0, 2.1e4\n"
      "*SPH_EMITTER\n"
      "1, 2, 2000.0\n"
      "*SPH_DOMAIN\n"
      "-100.0, 0.0, 0.0, 5000.0, 40.0, 40.0\n"
      "1, 1, 1, 0, 1, 1\n"
      "~CONVERT_FROM_SI\n"
      "*EOS_JWL\n"
      "1, 3.712e11, 3.231e9, 4.15, 0.95, 0.30, 7.0e9\n"
      "*DETONATION_POINT_COORDINATE\n"
      "0.1, 0.02, 0.03, 1.0e-6, 6930.0, 0.005, 2.1e10\n"
      "*SPH_EMITTER\n"
      "1, 2, 2.0\n"
      "*SPH_DOMAIN\n"
      "-0.1, 0.0, 0.0, 5.0, 0.04, 0.04\n"
      "1, 1, 1, 0, 1, 1\n"
      "~END_CONVERT\n"
      "*END\n");
  ASSERT_EQ(ig(kModelUnitSystem), kUnitSystemMmTonS);
  for (int32_t kw :
       {kKeywordEos, kKeywordDetonationPoint, kKeywordSphEmitter, kKeywordSphDomain}) {
    const std::vector<double> r = rkey(kw);
    // An empty record would satisfy the even-size check and then compare nothing, so it is ruled
    // out first.
    ASSERT_FALSE(r.empty()) << "keyword " << kw;
    ASSERT_EQ(r.size() % 2, 0u);
    const size_t half = r.size() / 2;
    for (size_t k = 0; k < half; ++k)
      EXPECT_NEAR(r[half + k], r[k], 1e-12 * std::fabs(r[k])) << "keyword " << kw << " real " << k;
  }
}

TEST_F(CardReader, TransformationListPairsStartsAndEnds) {
  read_text(
      "*TRANSFORM\nouter\n0, 0, 0, 100\n*NODE\n1\n"
      "*TRANSFORM\ninner\n0, 0, 0, 1000\n*NODE\n2\n"
      "*TRANSFORM_END\n1\n*NODE\n3\n"
      "*TRANSFORM_END\n1\n*NODE\n4\n"
      "*TRANSFORM_END\n1\n*NODE\n5\n*END\n");
  // List +1 +2 -2 -1 0: the inner offsets add to the outer ones, the end of
  // the inner include returns to the outer state, the end of the outer one to
  // none, and an end without an open transformation changes nothing.
  EXPECT_EQ(count(kKeywordTransform), 2);
  // Node 1 becomes 1 + 100 = 101 and node 2 becomes 2 + 100 + 1000 = 1102. Node 3 has the outer
  // offset alone and becomes 103, while nodes 4 and 5 keep their numbers.
  EXPECT_EQ(ikey(kNode), (std::vector<int32_t>{101, 1102, 103, 4, 5}));
  const std::vector<double> r = rkey(kNode);
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(r[static_cast<size_t>(5 * k + 4)], k + 1) << "node " << k + 1;
}

// ---- Messages ----------------------------------------------------------------------------

struct BadDeck {
  const char* name;
  const char* deck;
  // Regular expression for the message. A pair such as "3,2" is line and field; a single number is
  // the line alone.
  const char* pattern;
};

class CardReaderMessages : public CardReaderDeathTest,
                           public ::testing::WithParamInterface<BadDeck> {};

TEST_P(CardReaderMessages, MalformedInputStopsWithItsMessage) {
  write_file("deck.k", GetParam().deck);
  EXPECT_STOP_SAYING(read({"deck.k"}), GetParam().pattern);
}

INSTANTIATE_TEST_SUITE_P(
    Decks, CardReaderMessages,
    ::testing::Values(
        BadDeck{"NoInput", "*KEYWORD\n*TIME\n*OUTPUT\n1\n*END\n",
                "Error in command \\*TIME at line 3 in file [^\n]*\n No input has been defined"},
        BadDeck{"TextInIntegerField", "*SET_NODE\n\"t\"\nabc\n*END\n",
                "Error in command \\*SET_NODE at line 3,1 in file [^\n]*\n Invalid expression"},
        BadDeck{"DecimalInIntegerField", "*TIME\n0.01,0,0,0,0,0,1.5\n*END\n",
                "Error in command \\*TIME at line 2,7 in file [^\n]*\n Invalid expression"},
        BadDeck{"UnreadableReal", "*TIME\n0.0.1\n*END\n",
                "Error in command \\*TIME at line 2,1 in file [^\n]*\n Invalid expression"},
        BadDeck{"DataBeforeAnyCommand", "*KEYWORD\n1, 2\n*END\n",
                "Invalid command at line 2 in file "},
        BadDeck{"UnknownCommand", "*TIME\n0.01\n*NO_SUCH_THING\n*END\n",
                "Invalid command at line 3 in file "},
        BadDeck{"ObsoleteCommand", "*PSOIL\n*END\n", "PSOIL is obsolete"},
        BadDeck{
            "ContactWithTooManyCommas", "*CONTACT\n1, 2, 3, 4\n*END\n",
            "Error in command \\*CONTACT .*\n Missing contact command ID or missing entity type"},
        // A second number in a field is refused, never dropped.
        BadDeck{"TwoNumbersInAShortLineField", "*TIME\n0.01 0.5\n*END\n",
                "Error in command \\*TIME at line 2,1 in file [^\n]*\n Invalid input format"},
        BadDeck{"TwoNumbersInAFixedRealField", "*TIME\n      0.01  1.0 0.5       0.3\n*END\n",
                "Error in command \\*TIME at line 2,2 in file [^\n]*\n Invalid input format"},
        BadDeck{
            "TwoNumbersInAFixedIntegerField",
            "*TIME\n      0.01       0.0       0.0       0.0       0.0       0.0    1 2\n*END\n",
            "Error in command \\*TIME at line 2,7 in file [^\n]*\n Invalid input format"},
        BadDeck{"TwoNumbersInACommaField", "*TIME\n0.01, 0.5 0.25, 0.3\n*END\n",
                "Error in command \\*TIME at line 2,2 in file [^\n]*\n Invalid input format"},
        BadDeck{"SlashAfterAFixedReal", "*TIME\n      0.01     1.0/3       0.3\n*END\n",
                "Error in command \\*TIME at line 2,2 in file [^\n]*\n Invalid input format"},
        BadDeck{
            "CurveWithoutQuantities",
            "*UNIT_SYSTEM\nMMTONS\n~CONVERT_FROM_SI\n*CURVE\n1\n0.0, 1.0\n~END_CONVERT\n*END\n",
            "Error in command \\*CURVE.*\n Unit system conversion requires data type information"},
        BadDeck{"UnknownUnitSystem", "~CONVERT_FROM_FURLONGS\n*END\n", "Invalid unit system"},
        BadDeck{"OutputError", "*OUTPUT_ERROR\n\"stop here\"\n*END\n", "Error termination:"},
        // Nothing stands past a card's last field: a value there is refused
        // at the first field past the card, a number running past its
        // field's columns at the field it is cut in.
        BadDeck{"CommaValuePastTheLastField", "*OUTPUT_ELEMENT\n4, 1, 0, 0, 9\n*END\n",
                "Error in command \\*OUTPUT_ELEMENT at line 2,5 in file [^\n]*\n Invalid input "
                "format"},
        BadDeck{"FixedValuePastTheLastField",
                "*OUTPUT_ELEMENT\n         4         1         0         0         9\n*END\n",
                "Error in command \\*OUTPUT_ELEMENT at line 2,5 in file [^\n]*\n Invalid input "
                "format"},
        BadDeck{"FixedNumberCutAtItsLastColumn",
                "*OUTPUT_ELEMENT\n         4         1         012345678901\n*END\n",
                "Error in command \\*OUTPUT_ELEMENT at line 2,4 in file [^\n]*\n Invalid input "
                "format"},
        BadDeck{"ValuePastTheFirstCardOfTwo", "*OUTPUT\n1e-3, 1e-4, 0, 0, 0, 5\n1\n*END\n",
                "Error in command \\*OUTPUT at line 2,6 in file [^\n]*\n Invalid input format"},
        // Text is no number: a lone sign, a word where no word stands for a
        // code (a real field, an ID field).
        BadDeck{"LoneMinusInARealField", "*TIME\n0.01, -, 0, 0.001\n*END\n",
                "Error in command \\*TIME at line 2,2 in file [^\n]*\n Invalid expression"},
        BadDeck{"LonePlusInAnIntegerField", "*OUTPUT_ELEMENT\n4, +\n*END\n",
                "Error in command \\*OUTPUT_ELEMENT at line 2,2 in file [^\n]*\n Invalid "
                "expression"},
        BadDeck{"WordInARealField", "*TIME\n0.01, 0, 0, E\n*END\n",
                "Error in command \\*TIME at line 2,4 in file [^\n]*\n Invalid expression"},
        BadDeck{"WordInAnIdField", "*LOAD_GRAVITY\n\"g\"\n3, P, 0, 0, 9.81\n*END\n",
                "Error in command \\*LOAD_GRAVITY at line 3,2 in file [^\n]*\n Invalid "
                "expression"}),
    [](const auto& info) { return std::string(info.param.name); });

// Trailing blanks and empty comma fields are no values past the card.
TEST_F(CardReader, EmptyFieldsPastTheLastFieldAreNothing) {
  // The first card has only empty fields behind its fourth, and the second is padded with blanks
  // to column 80. Neither may raise the message for a value past the last field, nor add integers
  // to a record.
  read_text("*OUTPUT_ELEMENT\n4, 1, 0, 0,, ,\n         5         1" + std::string(60, ' ') +
            "\n*END\n");
  EXPECT_EQ(ikey(kKeywordOutputElement), (std::vector<int32_t>{4, 1, 0, 0, 5, 1, 0, 0}));
}

// A word stands for its code in an integer field that holds no ID (the
// gravity's direction), whole and in either case.
TEST_F(CardReader, WordsAreCodesWhereNoIdIsRead) {
  // The first direction is in comma form and lower case, the second in fixed columns and upper
  // case.
  read_text("*LOAD_GRAVITY\n\"g\"\nz, 0, 0, 0, 9.81\n*LOAD_GRAVITY\n\"h\"\n         X\n*END\n");
  const std::vector<int32_t> i = ikey(kKeywordLoadGravity);
  ASSERT_EQ(i.size(), 8u);
  EXPECT_EQ(i[0], 3);
  // Each record has four integers, so index 4 is the direction of the second command: X gives 1,
  // as z gave 3 above.
  EXPECT_EQ(i[4], 1);
}

TEST(FieldWords, WholeFieldsGiveTheirCodes) {
  // The order of the axis letters does not matter, so XYZ and zyx both give 7, and outer blanks
  // are ignored. Inner blanks or extra characters make it no word: ALLOY must not match as ALL.
  // Codes are not unique, as PS is 7 too, so a code has a meaning only within its field.
  const struct {
    const char* field;
    bool word;
    int32_t code;
  } cases[] = {{"ALL", true, 100}, {"  ns ", true, 1},   {"PS", true, 7},   {"XYZ", true, 7},
               {"zyx", true, 7},   {"YX", true, 4},      {"ZY", true, 5},   {"XZ", true, 6},
               {"RZ", true, 6},    {"E", true, 4},       {"G", true, 9},    {"PATH", true, -11},
               {"SPH", true, -9},  {"CFD", true, -10},   {"RB", true, -8},  {"ALLOY", false, 0},
               {"XYZW", false, 0}, {"1XY", false, 0},    {"N S", false, 0}, {"", false, 0},
               {"   ", false, 0},  {"SPHERE", false, 0}, {"4", false, 0}};
  for (const auto& c : cases) {
    // 12345 is the code of no word, so a match that forgets to write its code is caught. For a
    // field that is no word the value is not checked.
    int32_t code = 12345;
    EXPECT_EQ(field_word_code_(c.field, code), c.word) << "\"" << c.field << "\"";
    if (c.word) EXPECT_EQ(code, c.code) << c.field;
  }
}

TEST_F(CardReaderDeathTest, RestartDeckAcceptsOnlyTheRestartCommands) {
  write_file("deck.k", "*TIME\n0.5\n*NODE\n1, 0.0\n*END\n");
  // The restart flag must be set before read, since the commands are judged while the deck is
  // read. *TIME comes first and is accepted, so the message has to name *NODE.
  dump_flag_ = 1;
  EXPECT_STOP_SAYING(read({"deck.k"}), "\\*NODE +\n Error: command not allowed during restart");
}

// Trim lines act once at their time: a continued run may not add one.
TEST_F(CardReaderDeathTest, RestartDeckRefusesTrimLines) {
  // *TIME is allowed and passes first, so the stop must come from *TRIM itself.
  write_file("deck.k", "*TIME\n0.5\n*TRIM\n6, 1, 0, 0.1, 0, 0, 1\n0, 0, 0\n*END\n");
  dump_flag_ = 1;
  EXPECT_STOP_SAYING(read({"deck.k"}), "\\*TRIM +\n Error: command not allowed during restart");
}

TEST_F(CardReader, RestartDeckReadsTheRestartCommands) {
  write_file("deck.k", "*TIME\n0.5\n*PARAMETER\nx = 1\n*END\n");
  dump_flag_ = 1;
  read({"deck.k"});
  // Getting here already shows that *PARAMETER did not stop the reader; the count shows that *TIME
  // was stored as well.
  EXPECT_EQ(count(kTime), 1);
}

}  // namespace

namespace {

TEST_F(CardReader, DebugListingNamesTheCommandAndTheTransformation) {
  // The included file has no *END; reading goes on in the deck when it runs out. Its keyword is on
  // its first line, which is the line number the listing must show, not a line of the deck.
  write_file("part.k", "*OUTPUT_DEBUG\n\"inside the part\"\n");
  // The first card behind the file name gives the node offset 7, the second the origin 1.5, 0, 0.
  // Both must appear in the listing, as the debug command is read while this transformation is
  // open.
  write_file("deck.k", "*TIME\n0.5\n*INCLUDE\npart.k\n0, 0, 0, 7\n0, 0, 0, 1.5, 0, 0\n*END\n");
  read({"deck.k"});
  const std::vector<std::string> info = info_lines();
  const auto heading = std::find(info.begin(), info.end(), "[ OUTPUT DEBUG ]");
  ASSERT_NE(heading, info.end());
  // Pads the label to 30 columns, where the value begins. A label longer than that would be cut.
  auto row = [](std::string label, const std::string& value) {
    label.resize(30, ' ');
    return label + value;
  };
  // The include gives no rotation, so A is the identity matrix. Reals have their leading digit
  // behind the point, so 1.5 prints as 0.150E+01.
  const std::vector<std::string> expected = {"",
                                             row("  DEBUG MESSAGE", "\"inside the part\""),
                                             row("  File name", (folder_ / "part.k").string()),
                                             row("  Line number", "1"),
                                             row("  Repeat cycle r1", "0"),
                                             row("  Repeat cycle r2", "0"),
                                             row("  Repeat cycle r3", "0"),
                                             row("  nid_offset", "7"),
                                             row("  eid_offset", "0"),
                                             row("  pid_offset", "0"),
                                             row("  mid_offset", "0"),
                                             row("  gid_offset", "0"),
                                             row("  x0(:)", "0.150E+01  0.000E+00  0.000E+00"),
                                             row("  A(1,:)", "0.100E+01  0.000E+00  0.000E+00"),
                                             row("  A(2,:)", "0.000E+00  0.100E+01  0.000E+00"),
                                             row("  A(3,:)", "0.000E+00  0.000E+00  0.100E+01"),
                                             ""};
  // The heading and the 17 lines after it must exist before the range below is built, as an
  // iterator past the end would be undefined.
  ASSERT_GE(info.end() - heading, 18);
  EXPECT_EQ(std::vector<std::string>(heading + 1, heading + 18), expected);
}

}  // namespace

namespace {

TEST_F(CardReader, FunctionKeepsItsTextAndOperandValues) {
  // The scope is opened before the command, so the function must carry the scope's number, seen as
  // the 2 in the integers below.
  read_text("~begin_scope\n*FUNCTION\n\"f\"\n7\n2*t + 3.5\n~end_scope\n*END\n");
  EXPECT_EQ(count(kKeywordFunction), 1);
  // ID, field 2, fields 5..9: field 7 the input unit system, field 8 the
  // scope (sub-id), field 9 the transformation index.
  EXPECT_EQ(ikey(kKeywordFunction), (std::vector<int32_t>{7, 0, 0, 0, 0, 2, 0}));
  // Title and expression take 160 characters each, and the expression is kept as it was written.
  EXPECT_EQ(ckey(kKeywordFunction), line160("f") + line160("2*t + 3.5"));
  const std::vector<double> r = rkey(kKeywordFunction);
  ASSERT_EQ(r.size(), 102u);
  EXPECT_EQ(keyword_record_length(kPoolR, kKeywordFunction), 102);
  // Elements 2 to 100, that is 99 places for operand values. The test counts each constant of 2*t
  // + 3.5 once without fixing its place, so the order in which operands are stored may change.
  const std::vector<double> operands(r.begin() + 2, r.begin() + 101);
  EXPECT_EQ(std::count(operands.begin(), operands.end(), 2.0), 1);
  EXPECT_EQ(std::count(operands.begin(), operands.end(), 3.5), 1);
  EXPECT_EQ(r[101], 0.0);  // no operand scaled by a parameter's unit
}

}  // namespace

// Materials and equations of state add the sub-id to a base: 1000 + 5 = 1005 and 9000 + 1 = 9001.
// Coordinate systems are one further on, since sub-id 2 gives 4003. For a keyword outside the
// families the sub-id has no effect, so *FUNCTION with sub-id 3 still gives its own keyword
// number.
TEST(UnitTableIds, FamiliesCountFromTheirBaseOthersKeepTheKeywordId) {
  EXPECT_EQ(unit_table_id_(kKeywordMat, 5), 1005);
  EXPECT_EQ(unit_table_id_(kKeywordCoordinateSystem, 2), 4003);
  EXPECT_EQ(unit_table_id_(kKeywordParticle, 4), kUnitTableParticleSph);
  EXPECT_EQ(unit_table_id_(kKeywordEos, 1), 9001);
  EXPECT_EQ(unit_table_id_(kKeywordTime, 0), kKeywordTime);
  EXPECT_EQ(unit_table_id_(kKeywordFunction, 3), kKeywordFunction);
}
