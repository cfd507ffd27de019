#include "keyword_reference.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "keyword_ids.h"
#include "keyword_table.h"
#include "materials_entry.h"
#include "model_entry.h"

namespace {

// Largest field number of the commands with that unit-table id; 0 for none.
int32_t field_count_of(int32_t unit_table_id) {
  int32_t most = 0;
  for (const KeywordEntry& e : keyword_table())
    if (keyword_unit_table_id(e) == unit_table_id) most = std::max(most, keyword_field_count(e));
  return most;
}

}  // namespace

// A name row that no field stands behind (a card that lost fields, a wrong
// unit-table id) would name the wrong field or none: every row names a field
// of a command, once.
TEST(KeywordReference, EveryNameRowNamesOneFieldOfACommand) {
  std::set<std::pair<int32_t, int32_t>> seen;
  for (const FieldDoc& d : keyword_field_docs()) {
    const int32_t fields = field_count_of(d.unit_table_id);
    EXPECT_GT(fields, 0) << "no command with unit-table id " << d.unit_table_id;
    EXPECT_GE(d.field, 1) << d.unit_table_id;
    EXPECT_LE(d.field, fields) << d.unit_table_id << " field " << d.field << " (" << d.name << ")";
    EXPECT_FALSE(d.name.empty()) << d.unit_table_id << " field " << d.field;
    EXPECT_TRUE(seen.insert({d.unit_table_id, d.field}).second)
        << d.unit_table_id << " field " << d.field << " named twice";
  }
}

// Every command the model build turns into model data has its section, and
// no refused command has one.
TEST(KeywordReference, ListsEveryBuiltCommandAndNoOther) {
  const std::string text = keyword_reference_text();
  const std::string refused = text.substr(text.find("## Commands refused"));
  for (const KeywordEntry& e : keyword_table()) {
    // A name refused on its own (an alias with cards no stage reads) is not
    // built although its keyword is.
    const bool built = keyword_name_refused_(e.name)     ? false
                       : e.family == KeywordFamily::kMat ? material_type_accepted(e.sub_id)
                       : e.family == KeywordFamily::kEos
                           ? keyword_accepted_(e.keyword_id) && (e.sub_id == 1 || e.sub_id == 4)
                       : e.family == KeywordFamily::kComponent && e.keyword_id == kKeywordComponent
                           ? component_type_built_(e.sub_id)
                       // Detonation points light SPH explosive rows by coordinates.
                       : e.keyword_id == kKeywordDetonationPoint
                           ? e.name == "DETONATION_POINT_COORDINATE"
                           : keyword_accepted_(e.keyword_id);
    const std::string name(e.name);
    const bool listed = text.find("*" + name + "\n") != std::string::npos ||
                        text.find("*" + name + ",") != std::string::npos;
    EXPECT_EQ(listed, built) << name;
    if (!built) EXPECT_NE(refused.find(name), std::string::npos) << name;
  }
  EXPECT_TRUE(keyword_name_refused_("ORSA_VELK"));
  EXPECT_FALSE(keyword_name_refused_("OUTPUT_SECTION"));
}

// The "$" line of a card names its fields in their columns: the contact's
// second card (4i10, 4e10.3) ends each name in the last column of its field.
TEST(KeywordReference, CommentLinesStandInTheFieldColumns) {
  const std::string text = keyword_reference_text();
  const size_t contact = text.find("### *CONTACT, *CONTACT_SUPER");
  ASSERT_NE(contact, std::string::npos);
  const size_t card = text.find("Card 2 `(4i10,4e10.3)`", contact);
  ASSERT_NE(card, std::string::npos);
  const size_t start = text.find("    $", card) + 4;
  const std::string line = text.substr(start, text.find('\n', start) - start);
  EXPECT_EQ(line.size(), 80u) << line;
  for (size_t end = 10; end <= 80; end += 10) EXPECT_NE(line[end - 1], ' ') << line;
  EXPECT_EQ(line.substr(0, 10), "$    type1");
}

// Commands whose fields the reference does not name yet; the list only
// shrinks.
const std::set<std::string> kAwaitingNames = {};

// A user writes a deck from the reference alone: every field of every card an
// accepted command reads has its name (a field the deck leaves blank because
// the reader fills it is not listed; a material or damage property may leave
// out whole cards of its shared layout that it does not read). The commands
// still waiting for their names are listed above, and leave the list once
// named.
TEST(KeywordReference, EveryAcceptedCommandNamesItsFields) {
  const std::string text = keyword_reference_text();
  const std::string commands = text.substr(0, text.find("## Commands refused"));
  std::map<std::string, std::vector<std::string>> unnamed;
  size_t at = commands.find("\n### ");
  while (at != std::string::npos) {
    const size_t next = commands.find("\n### ", at + 1);
    const std::string section = commands.substr(at + 5, next - at - 5);
    const std::string name = section.substr(0, section.find('\n'));
    const bool shared = name.starts_with("*MAT_") || name.starts_with("*PROP_DAMAGE_");
    size_t card = section.find("\nCard ");
    while (card != std::string::npos) {
      const size_t end = section.find("\nCard ", card + 1);
      const std::string body = section.substr(card + 1, end - card - 1);
      const std::string head = body.substr(0, body.find('\n'));
      if (head.find("not read by this command") != std::string::npos && !shared)
        unnamed[name].push_back(head);
      size_t row = body.find("\n| ");
      while (row != std::string::npos) {
        const size_t stop = body.find('\n', row + 1);
        const std::string line = body.substr(row + 1, stop - row - 1);
        // Field rows: "| <number> | <name> | ...".
        if (line.size() > 2 && std::isdigit(static_cast<unsigned char>(line[2])) != 0) {
          const size_t a = line.find('|', 1);
          const size_t b = line.find('|', a + 1);
          if (line.substr(a + 1, b - a - 1) == " – ")
            unnamed[name].push_back("field" + line.substr(1, a - 2));
        }
        row = body.find("\n| ", row + 1);
      }
      card = end;
    }
    at = next;
  }
  for (const auto& [n, fields] : unnamed) {
    if (kAwaitingNames.contains(n)) continue;
    std::string list;
    for (const std::string& f : fields) list += (list.empty() ? "" : ", ") + f;
    ADD_FAILURE() << n << " has fields without a name: " << list;
  }
  for (const std::string& n : kAwaitingNames)
    EXPECT_TRUE(unnamed.contains(n)) << n << " names its fields now: take it off the list";
}
