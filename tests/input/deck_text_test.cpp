// The number reads of card fields: every valid text gives bitwise the value
// of a correctly rounded conversion of the same number, and invalid texts are
// refused, whichever way the reading takes.

#include "input/deck/deck_text.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "deck_reader.h"

namespace dt = deck_text;

namespace {

// The reference: the text checked against the grammar ([sign] digits
// [. digits] [exponent], the exponent a letter E, D or Q of either case with
// an optional sign, or a sign alone, then digits), written as a C number and
// converted by strtod; a result beyond the doubles is no number.
std::optional<double> reference(const std::string& s) {
  size_t i = 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    return i - start;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t count = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    count += digits();
  }
  if (count == 0) return std::nullopt;
  std::string c = s.substr(0, i);
  if (i < s.size()) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    const bool has_letter = letter == 'E' || letter == 'D' || letter == 'Q';
    if (has_letter) ++i;
    std::string sign;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) sign = s[i++];
    if (!has_letter && sign.empty()) return std::nullopt;
    const size_t from = i;
    if (digits() == 0 || i != s.size()) return std::nullopt;
    c += "e" + sign + s.substr(from);
  }
  char* end = nullptr;
  const double v = std::strtod(c.c_str(), &end);
  if (end != c.c_str() + c.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

void expect_same_as_reference(const std::string& text) {
  double value = 12345.0;
  const bool read = dt::parse_real(text, value);
  const std::optional<double> expected = reference(text);
  ASSERT_EQ(read, expected.has_value()) << "\"" << text << "\"";
  if (read)
    EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(*expected))
        << "\"" << text << "\" read " << value << ", expected " << *expected;
}

class RealTexts : public ::testing::TestWithParam<const char*> {};

TEST_P(RealTexts, ReadAsTheCorrectlyRoundedNumberOrRefused) {
  expect_same_as_reference(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Tricky, RealTexts,
    ::testing::Values(
        // Plain forms, signs and zeros.
        "0", "0.0", "-0.0", "+0.0", "-0", ".5", "5.", "-.5", "+5.", "0.012500", "1.000000",
        "0.000000", "00000000000000000000000000000.1", "123456789", "-987654321.123456789",
        // Exponents: letters of either case, 'd' and 'q', a sign alone.
        "1e5", "1E5", "1d5", "1D-5", "1q+5", "1Q-05", "2.5+1", "2.5-1", "1.5E-3", "1.5e+3", "7E+22",
        "7E+23", "1e-22", "1e-23", "1E0000", "1E0001", "1E00001", "0e9999", "0.0E-9999", "-0E400",
        "1e308", "1.7976931348623157e308", "1.7976931348623159e308", "1e309", "-1e309",
        "4.9406564584124654e-324", "2.4703282292062327e-324", "2.4703282292062328e-324",
        "2.2250738585072011e-308", "2.2250738585072014e-308", "1e-320", "1e-400", "-1e-400",
        // The exact-product limits: 2^53 and its neighbours, long mantissas.
        "9007199254740992", "9007199254740993", "9007199254740991", "9007199254740993e-5",
        "1234567890123456789", "12345678901234567890", "0.1234567890123456789",
        "0.12345678901234567890", "3.14159265358979323846264338327950288", "1.000000000000000111",
        "1.00000000000000011102230246251565404236316680908203125", "8.589973e9",
        "123456789012345678e3", "0.000000000000000000000000000001",
        // Invalid texts.
        "", "+", "-", ".", "e5", "1e", "1e+", "1.2.3", "1..2", "1e5.0", "1f5", "1 5", "1,5", "inf",
        "nan", "0x10", "1e5e5", "--1", "+-1", "1E+-5", "1E5-"),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Random texts of every shape the grammar has, read the same way.
TEST(RealTexts, RandomTextsAreReadAsTheReferenceReadsThem) {
  std::mt19937_64 random(20261217);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
  auto digits = [&](int n) {
    std::string d;
    for (int k = 0; k < n; ++k) d += static_cast<char>('0' + pick(10));
    return d;
  };
  const char* letters[] = {"", "E", "e", "D", "d", "Q", "q"};
  const char* signs[] = {"", "+", "-"};
  for (int n = 0; n < 200000; ++n) {
    std::string text = signs[pick(3)];
    text += digits(pick(12));
    if (pick(4) != 0) text += "." + digits(pick(21));
    if (pick(3) == 0) {
      text += letters[pick(7)];
      text += signs[pick(3)];
      text += digits(pick(4));
    }
    expect_same_as_reference(text);
    if (HasFailure()) break;
  }
}

// Field-width limits: the longest texts of a 10- and 16-column field.
TEST(RealTexts, TextsFillingTheirFieldsAreRead) {
  for (const char* text : {"-1.23456E-10", "1.23456789", "-1.2345678901234", "1.234567890123456",
                           "1234567890123456", "-0.000000000001"}) {
    expect_same_as_reference(text);
  }
}

// The eight-at-a-time scans give what a scan one character at a time gives.
TEST(WordScans, BlanksAndDigitsAsCountedOneByOne) {
  std::mt19937 random(7);
  const std::string alphabet = "0123456789 ,.-+E/\xfa\xff\x01";
  for (int n = 0; n < 300000; ++n) {
    std::array<char, 8> b;
    for (char& c : b) c = alphabet[random() % alphabet.size()];
    // Runs of digits or blanks are made likely.
    const int run = static_cast<int>(random() % 9);
    const bool blanks = random() % 2 == 0;
    for (int k = 0; k < run; ++k)
      b[static_cast<size_t>(k)] = blanks ? ' ' : static_cast<char>('0' + random() % 10);
    int count = 0;
    uint32_t value = 0;
    while (count < 8 && b[static_cast<size_t>(count)] >= '0' &&
           b[static_cast<size_t>(count)] <= '9')
      value = value * 10 + static_cast<uint32_t>(b[static_cast<size_t>(count++)] - '0');
    int leading = 0;
    while (leading < 8 && b[static_cast<size_t>(leading)] == ' ') ++leading;
    uint32_t word = 0;
    const int digits = dt::leading_digits8(b.data(), word);
    ASSERT_EQ(digits, count) << std::string(b.data(), 8);
    if (count > 0) ASSERT_EQ(word, value) << std::string(b.data(), 8);
    ASSERT_EQ(dt::leading_blanks8(b.data()), leading) << std::string(b.data(), 8);
  }
  uint32_t word = 0;
  EXPECT_EQ(dt::leading_digits8("99999999", word), 8);
  EXPECT_EQ(word, 99999999u);
  EXPECT_EQ(dt::leading_digits8("0000001,", word), 7);
  EXPECT_EQ(word, 1u);
}

struct IntegerList {
  const char* text;
  bool read;
  std::vector<int32_t> values;
};

class IntegerLists : public ::testing::TestWithParam<IntegerList> {};

TEST_P(IntegerLists, ValuesOrRefusal) {
  const IntegerList& c = GetParam();
  std::vector<int32_t> values(c.values.size(), -7);
  EXPECT_EQ(dt::read_free_integers(c.text, values), c.read) << c.text;
  if (c.read) EXPECT_EQ(values, c.values) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IntegerLists,
    ::testing::Values(IntegerList{"1,2,3", true, {1, 2, 3}},
                      IntegerList{" 1 2  3 ", true, {1, 2, 3}},
                      IntegerList{"1,,3", true, {1, 0, 3}},
                      IntegerList{"1, 2 / 9", true, {1, 2, 0}},
                      IntegerList{"2147483647,-2147483648", true, {2147483647, -2147483648}},
                      IntegerList{"2147483648", false, {0}}, IntegerList{"-2147483649", false, {0}},
                      IntegerList{"99999999999999999999999", false, {0}},
                      IntegerList{"000000000000000000000000000042", true, {42}},
                      IntegerList{"-0000000000000000000002147483648", true, {-2147483648}},
                      IntegerList{"0000000000000000000002147483648", false, {0}},
                      IntegerList{"+7,-0", true, {7, 0}}, IntegerList{"1a", false, {0}},
                      IntegerList{"1.5", false, {0}}, IntegerList{"-", false, {0}},
                      // Lines long enough to be read a word at a time.
                      IntegerList{"1,1,314567,12345678,1234567,-3,,7 ,8,  9          ", true,
                                  {1, 1, 314567, 12345678, 1234567, -3, 0, 7, 8, 9}},
                      IntegerList{"12,3/5,6,7,8,9,10", true, {12, 3, 0, 0}},
                      IntegerList{"1,2,3,4,5,6,7,8a,9,10,11", false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
                      IntegerList{"1,2,3,4,5,6,7,8,9,10,11,12,13", true, {1, 2, 3, 4, 5, 6, 7, 8}},
                      IntegerList{"0000001,0000002,0000003,0000004", true, {1, 2, 3, 4}}));

// The element line of a converted solid: right-aligned fields as printf
// writes them, wide and negative values keeping all their characters.
TEST(SolidConversionText, FieldsAreRightAlignedAndWideValuesKept) {
  const std::array<std::array<int32_t, 10>, 4> hexahedra = {{
      {1, 1, 1, 2, 3, 4, 5, 6, 7, 8},
      {-5, 0, 99, 100, 999999999, 1000000000, 2147483647, -2147483647 - 1, 12345678, -1},
      {305252, 1, 314567, 314568, 319055, 319056, 9, 10, 99, 100},
      {0, 0, 10, 11, 12, 13, 14, 15, 16, 17},
  }};
  for (const std::array<int32_t, 10>& v : hexahedra) {
    const SolidConversion c = convert_solid_element_(v);
    ASSERT_EQ(c.kind, 3);
    std::string expected;
    char field[32];
    for (size_t k = 0; k < 10; ++k) {
      std::snprintf(field, sizeof field, k < 9 ? "%9d," : "%9d", v[k]);
      expected += field;
    }
    EXPECT_EQ(c.text(), expected);
  }
  // Every count of digits, at both ends, either sign.
  std::vector<int32_t> boundaries;
  for (int64_t power = 1; power <= 1'000'000'000; power *= 10)
    for (const int64_t b : {power - 1, power, -power + 1, -power})
      boundaries.push_back(static_cast<int32_t>(b));
  int checked = 0;
  for (size_t first = 0; first < boundaries.size(); first += 3) {
    std::array<int32_t, 10> v{1, 1};
    for (size_t k = 0; k < 8; ++k) v[k + 2] = boundaries[(first + k) % boundaries.size()];
    const SolidConversion c = convert_solid_element_(v);
    if (c.kind != 3) continue;  // the hexahedra's lines
    ++checked;
    std::string expected;
    char field[32];
    for (size_t k = 0; k < 10; ++k) {
      std::snprintf(field, sizeof field, k < 9 ? "%9d," : "%9d", v[k]);
      expected += field;
    }
    EXPECT_EQ(c.text(), expected);
  }
  EXPECT_GE(checked, 10);
  // A tetrahedron: eight columns, the last field nine.
  const SolidConversion tet =
      convert_solid_element_({-12, 7, 1, 22, 333, 4444, 4444, 4444, 4444, 4444});
  EXPECT_EQ(tet.kind, 1);
  EXPECT_EQ(tet.text(), "     -12,       7,       1,      22,     333,     4444");
}

}  // namespace

// Echoed input: every byte a terminal would act on or could not show becomes
// "?", one for one; text, tabs (as blanks) and UTF-8 characters stay.
struct EchoCase {
  const char* name;
  std::string text;
  std::string shown;
};

class EchoTexts : public ::testing::TestWithParam<EchoCase> {};

TEST_P(EchoTexts, ControlBytesAndBrokenCharactersAreReplaced) {
  EXPECT_EQ(dt::printable(GetParam().text), GetParam().shown);
  EXPECT_EQ(dt::printable(GetParam().text).size(), GetParam().text.size());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EchoTexts,
    ::testing::Values(EchoCase{"Plain", "*TIME 0.01, 1e-3", "*TIME 0.01, 1e-3"},
                      EchoCase{"Tab", "1,\t2", "1, 2"},
                      EchoCase{"EscapeSequence", "x\x1b[2Jy", "x?[2Jy"},
                      EchoCase{"NulAndBell", std::string("a\0b\ac", 5), "a?b?c"},
                      EchoCase{"Delete", "a\x7f", "a?"},
                      EchoCase{"Utf8Characters", "d\xc3\xa9j\xc3\xa0 \xe2\x82\xac",
                               "d\xc3\xa9j\xc3\xa0 \xe2\x82\xac"},
                      EchoCase{"LoneContinuationByte", "a\x80z", "a?z"},
                      EchoCase{"EightBitControlSequence",
                               "\x9b"
                               "31m",
                               "?31m"},
                      EchoCase{"EncodedC1Control", "\xc2\x9b", "??"},
                      EchoCase{"CutCharacter", "ab\xe2\x82", "ab??"},
                      EchoCase{"OverlongSlash", "\xc0\xaf", "??"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextProbe, FileHeadsOfTextAndOfOtherBytes) {
  EXPECT_TRUE(dt::looks_like_text("*KEYWORD\r\n*TIME\n\t0.01\f\x1a"));
  EXPECT_TRUE(dt::looks_like_text(""));
  EXPECT_TRUE(dt::looks_like_text("$ d\xc3\xa9j\xc3\xa0\n"));
  EXPECT_FALSE(
      dt::looks_like_text(std::string("\x7f"
                                      "ELF\x02\x01\x01\0",
                                      8)));
  EXPECT_FALSE(dt::looks_like_text("*TIME\n\x1b[2J\n"));
}
