#include "keyword_reference.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "input/cards/keyword_table_internal.h"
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

namespace {

// The headings of the reference's sections: the names of each, first first.
std::vector<std::vector<std::string>> section_names(const std::string& text) {
  std::vector<std::vector<std::string>> sections;
  for (size_t at = text.find("\n### *"); at != std::string::npos;
       at = text.find("\n### *", at + 1)) {
    const std::string heading = text.substr(at + 5, text.find('\n', at + 1) - at - 5);
    std::vector<std::string> names;
    for (size_t p = 0; p < heading.size();) {
      const size_t end = std::min(heading.find(", ", p), heading.size());
      names.push_back(heading.substr(p + 1, end - p - 1));  // without the "*"
      p = end + 2;
    }
    sections.push_back(std::move(names));
  }
  return sections;
}

}  // namespace

// The commands the deck reader takes itself (the lines of the keyword table
// that are no commands, and MAT_LIBRARY, which the deck merge replaces by the
// library's text) have their sections like every other command, every line
// with its name, type and meaning (or the word that the command has no
// cards), and no table command is described twice.
TEST(KeywordReference, CommandsTheReaderTakesItselfHaveTheirSections) {
  std::set<std::string> reader_commands = {"MAT_LIBRARY"};
  for (const NonCommandEntry& n : non_command_entries())
    if (n.action == KeywordAction::kParameter || n.action == KeywordAction::kSkip ||
        n.action == KeywordAction::kEnd)
      reader_commands.insert(std::string(n.pattern));
  std::set<std::string> documented;
  for (const ReaderCommandDoc& d : reader_command_docs())
    for (std::string_view n : d.names) {
      documented.insert(std::string(n));
      for (const KeywordEntry& e : keyword_table()) EXPECT_NE(e.name, n) << "a table command";
    }
  EXPECT_EQ(documented, reader_commands);
  for (const ReaderCommandDoc& d : reader_command_docs()) {
    const std::string name(d.names.front());
    if (d.lines.empty())
      EXPECT_NE(d.text.find("no cards"), std::string_view::npos) << name;
    for (const ReaderLineDoc& l : d.lines) {
      EXPECT_FALSE(l.line.empty()) << name;
      EXPECT_FALSE(l.name.empty()) << name << " line " << l.line;
      EXPECT_FALSE(l.type.empty()) << name << " " << l.name;
      EXPECT_FALSE(l.meaning.empty()) << name << " " << l.name;
    }
  }
  std::set<std::string> listed;
  for (const auto& names : section_names(keyword_reference_text()))
    for (const std::string& n : names) listed.insert(n);
  for (const std::string& n : reader_commands) EXPECT_TRUE(listed.contains(n)) << n;
  // The include's transformation cards are those of TRANSFORM, named.
  const std::string text = keyword_reference_text();
  const size_t include = text.find("\n### *INCLUDE\n");
  ASSERT_NE(include, std::string::npos);
  const std::string section = text.substr(include, text.find("\n### ", include + 1) - include);
  for (const char* card : {"Card 2 `(3e10.3,5i10)`", "| 8 | midoff |", "| 9 | gidoff |",
                           "| 22 | mirror |"})
    EXPECT_NE(section.find(card), std::string::npos) << card;
}

// Every name a command is accepted under stands in the index, in its letter,
// and leads to an anchor of its section; a second name names the first.
TEST(KeywordReference, IndexNamesEveryNameOfACommand) {
  const std::string text = keyword_reference_text();
  const std::string index = text.substr(0, text.find("\n<a id="));
  size_t sections_with_second_names = 0;
  for (const auto& names : section_names(text)) {
    if (names.size() > 1) ++sections_with_second_names;
    for (const std::string& n : names) {
      std::string a;
      for (char c : n) a += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string entry = "[*" + n + "](#" + a + ")";
      if (n != names.front()) entry += " (*" + names.front() + ")";
      const size_t at = index.find(entry);
      EXPECT_NE(at, std::string::npos) << entry;
      if (at == std::string::npos) continue;
      const size_t letter = index.rfind("\n\n**", at);
      ASSERT_NE(letter, std::string::npos);
      EXPECT_EQ(index[letter + 4], n.front()) << n;
      EXPECT_NE(text.find("<a id=\"" + a + "\"></a>"), std::string::npos) << n;
    }
  }
  // CONTACT_SUPER, VAA's section name, the PARAMETER forms, ...
  EXPECT_GT(sections_with_second_names, 5u);
  EXPECT_NE(index.find("[*CONTACT_SUPER](#contact_super) (*CONTACT)"), std::string::npos);
  EXPECT_NE(index.find("[*PARAMETER_GLOBAL](#parameter_global) (*PARAMETER)"), std::string::npos);
}
