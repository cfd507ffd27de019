// Lines of the keyword-deck restart: the short and long line writers, the
// free form of a card, the *NODE card and every element card form.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "element_classes.h"
#include "output/restart/restart_ascii.h"
#include "output/restart/restart_lines.h"

namespace {

// Brings text to exactly width characters: shorter text gets blanks behind it, longer text would
// be cut.
std::string padded(const std::string& text, size_t width) {
  std::string s = text;
  s.resize(width, ' ');
  return s;
}

// A value right-adjusted in ten columns.
std::string i10(int32_t v) {
  // The printed value must fit in ten characters, sign included, because the blank count below is
  // an unsigned subtraction.
  const std::string digits = std::to_string(v);
  return std::string(10 - digits.size(), ' ') + digits;
}

// Each value keeps its ten columns and a comma stands only between values, so {7, 3} gives "
// 7,         3" and an empty list gives an empty string.
std::string joined(const std::vector<int32_t>& values) {
  std::string s;
  for (size_t k = 0; k < values.size(); ++k) s += (k == 0 ? "" : ",") + i10(values[k]);
  return s;
}

TEST(RestartLines, ShortAndLongLineWriters) {
  struct Case {
    const char* name;
    std::string buffer;
    bool long_line;
    std::string text;
  };
  // The expected texts show that a short line keeps its length when leading blanks move: "  *NODE"
  // comes out as "*NODE" plus two blanks. In the 79-blank case only the A lies within the first 80
  // characters, so the B in column 81 is dropped.
  const Case cases[] = {
      {"blank short line", std::string(80, ' '), false, ""},
      {"blank long line", std::string(160, ' '), true, ""},
      {"leading blanks move behind a short line", padded("  *NODE", 80), false, "*NODE  "},
      {"a short line looks at 80 characters", padded(std::string(79, ' ') + "AB", 160), false,
       "A" + std::string(79, ' ')},
      {"long node line keeps its leading blanks", padded("         7,1", 160), true,
       "         7,1"},
      {"a long line looks at 160 characters", padded(std::string(160, 'x') + "y", 170), true,
       std::string(160, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.long_line ? restart_line_long_text(c.buffer) : restart_line_text(c.buffer), c.text);
  }
}

TEST(RestartLines, FreeFormOfACard) {
  struct Case {
    const char* name;
    std::string card;
    std::string free;
  };
  // Sixteen ten-column fields fill the card's 160 characters exactly, so the last field ends in
  // the last column.
  std::string full;
  for (int k = 0; k < 16; ++k) full += i10(k + 1);
  std::string full_free = "1";
  for (int k = 2; k <= 16; ++k) full_free += ", " + std::to_string(k);
  // Fields are told apart by the blanks between them, not by their ten-column positions:
  // "100.000000" has no blank in front of it and so runs on from the 1.
  const Case cases[] = {
      {"two right-adjusted fields", i10(1234) + " 0.100E+01", "1234, 0.100E+01"},
      {"a field in column 1 stays there", "ABC       DEF", "ABC, DEF"},
      {"a single field has no comma", "        42", "42"},
      {"a blank card stays blank", "", ""},
      // A card that reaches column 160 keeps the comma in front of its last
      // field: removing it would join the last two fields.
      {"a full card keeps every separator", full, full_free},
      {"a field filling its width joins the one before", i10(1) + "100.000000" + i10(2),
       "1100.000000, 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The line is rewritten in place and compared at its full 160 characters, so blanks must fill
    // whatever the shorter free form leaves over.
    std::string line = padded(c.card, 160);
    EXPECT_TRUE(compress_restart_line_(line));
    EXPECT_EQ(line, padded(c.free, 160));
  }
  // 80 one-character fields give 80 + 79 * 2 characters: the card stays as it was.
  std::string crowded;
  // The free form would need 238 characters, more than the 160 of the line; the false return must
  // leave no partly rewritten text behind.
  for (int k = 0; k < 80; ++k) crowded += "1 ";
  std::string line = padded(crowded, 160);
  EXPECT_FALSE(compress_restart_line_(line));
  EXPECT_EQ(line, padded(crowded, 160));
}

TEST(RestartLines, NodeCard) {
  // The mantissa lies between 0.1 and 1, which puts the exponent one above the usual scientific
  // form: 1234.5678 becomes 0.12345678E+004. A minus sign takes the place of the leading blank,
  // keeping each field 16 wide.
  const double x[3] = {0.5, -1.25, 1234.5678};
  EXPECT_EQ(restart_line_long_text(restart_node_card(17, x)),
            "        17, 0.50000000E+000,-0.12500000E+001, 0.12345678E+004");
  // Covers an exponent that needs all three digits, a negative zero that keeps its sign, and a
  // negative exponent.
  const double big[3] = {1.0e120, -0.0, 3.0e-5};
  EXPECT_EQ(restart_line_long_text(restart_node_card(1, big)),
            "         1, 0.10000000E+121,-0.00000000E+000, 0.30000000E-004");
}

TEST(RestartLines, EveryElementCardForm) {
  constexpr int32_t kId = 7, kPart = 3;
  // User node k of the element is 100 + k.
  auto nodes = [](int32_t first, int32_t last) {
    // Both ends are included: nodes(9, 18) gives the ten values 109 to 118.
    std::vector<int32_t> v(static_cast<size_t>(last - first + 1));
    std::iota(v.begin(), v.end(), 100 + first);
    return v;
  };
  // Takes the list by value, so the shared corner lists below stay unchanged.
  auto with_id = [](std::vector<int32_t> v) {
    v.insert(v.begin(), {kId, kPart});
    return v;
  };
  // The identifier line has its nine leading blanks moved to the end, while the node lines keep
  // theirs in front.
  const std::string id_line = "7,         3" + std::string(9, ' ');
  // Tetrahedra and prisms fill the eight node places of a solid card by repeating corners: node 4
  // five times here, nodes 5 and 6 twice each for the prism.
  const std::vector<int32_t> tet_corners{101, 102, 103, 104, 104, 104, 104, 104};
  const std::vector<int32_t> prism_corners{101, 102, 103, 104, 105, 105, 106, 106};
  struct Case {
    int32_t cls;
    const char* deck_header;
    const char* mesh_header;
    std::vector<std::string> deck;
    std::string mesh;
  };
  // For the linear classes deck and mesh cards agree. The higher-order ones list every node in the
  // deck, at most ten fields a line, but only corners in the mesh. The 18-node prism has no
  // separate identifier line: its two identifiers and first eight nodes make up ten fields.
  const Case cases[] = {
      {kShell, "*ELEMENT_SHELL", "*ELEMENT_SHELL", {joined(with_id(nodes(1, 4)))},
       joined(with_id(nodes(1, 4)))},
      {kTetl, "*ELEMENT_SOLID", "*ELEMENT_SOLID", {joined(with_id(tet_corners))},
       joined(with_id(tet_corners))},
      {kHexl, "*ELEMENT_SOLID", "*ELEMENT_SOLID", {joined(with_id(nodes(1, 8)))},
       joined(with_id(nodes(1, 8)))},
      {kPril, "*ELEMENT_SOLID", "*ELEMENT_SOLID", {joined(with_id(prism_corners))},
       joined(with_id(prism_corners))},
      {kTetq, "*ELEMENT_QTET", "*ELEMENT_LTET", {id_line, joined(nodes(1, 10))},
       joined(with_id(tet_corners))},
      {kHexq,
       "*ELEMENT_QHEX",
       "*ELEMENT_SOLID",
       {id_line, joined(nodes(1, 10)), joined(nodes(11, 20)), joined(nodes(21, 27))},
       joined(with_id(nodes(1, 8)))},
      {kTetc, "*ELEMENT_CTET", "*ELEMENT_LTET", {id_line, joined(nodes(1, 10)), joined(nodes(11, 20))},
       joined(with_id(tet_corners))},
      {kHexc,
       "*ELEMENT_CHEX",
       "*ELEMENT_SOLID",
       {id_line, joined(nodes(1, 10)), joined(nodes(11, 20)), joined(nodes(21, 30)),
        joined(nodes(31, 40)), joined(nodes(41, 50)), joined(nodes(51, 60)), joined(nodes(61, 64))},
       joined(with_id(nodes(1, 8)))},
      {kPriq,
       "*ELEMENT_QPRISM",
       "*ELEMENT_SOLID",
       {joined(with_id(nodes(1, 8))), joined(nodes(9, 18))},
       joined(with_id(prism_corners))},
      {kPric,
       "*ELEMENT_CPRISM",
       "*ELEMENT_SOLID",
       {id_line, joined(nodes(1, 10)), joined(nodes(11, 20)), joined(nodes(21, 30)),
        joined(nodes(31, 40))},
       joined(with_id(prism_corners))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    // The node list is as long as class_node_count says, so the deck lines of a case must add up
    // to that number, as 10 + 10 + 7 = 27 for kHexq.
    const RestartElementCards cards =
        restart_element_cards(c.cls, kId, kPart, nodes(1, class_node_count(c.cls)));
    EXPECT_EQ(cards.deck_header, c.deck_header);
    EXPECT_EQ(cards.mesh_header, c.mesh_header);
    EXPECT_EQ(cards.deck, c.deck);
    EXPECT_EQ(cards.mesh, c.mesh);
  }
}

}  // namespace
