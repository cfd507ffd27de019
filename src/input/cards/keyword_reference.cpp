// The keyword reference ("docs/keywords.md"): every built command with its
// cards, and per field its name, type, columns, unit quantity, ID class and
// meaning, written from the keyword table, the field unit tables and the field
// names. `kestrom --keyword-reference` prints it; a test compares it with the
// file in the repository.
#include "keyword_reference.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "card_reader_internal.h"
#include "keyword_ids.h"
#include "keyword_table.h"
#include "materials_entry.h"
#include "messages.h"
#include "model_entry.h"
#include "text.h"
#include "units_system.h"

namespace {

constexpr int32_t kMatBase = 1000;
constexpr int32_t kDamageBase = 6000;
constexpr int32_t kEosBase = 9000;
constexpr int32_t kEosGruneisen = 1;  // the equation of state of the element stages
constexpr int32_t kEosJwl = 4;        // of SPH explosive rows

struct Field {
  char type = 0;  // 'i', 'e', 'a', 'l'
  int32_t width = 0;
  int32_t card = 0;
};

// Fields of all cards with their widths: "(2i10,e10.3,a80)" gives i10, i10,
// e10, a80.
std::vector<Field> card_fields(const KeywordEntry& e) {
  std::vector<Field> fields;
  for (int32_t k = 1; k <= keyword_card_count(e); ++k) {
    const std::string_view f = keyword_card_format(e, k);
    size_t pos = 0;
    while (pos < f.size()) {
      int32_t repeat = 0;
      while (pos < f.size() && f[pos] >= '0' && f[pos] <= '9')
        repeat = repeat * 10 + (f[pos++] - '0');
      if (pos >= f.size()) break;
      const char c = f[pos++];
      const char type = c == 'L' ? 'l' : c;
      if (type != 'i' && type != 'e' && type != 'a' && type != 'l') continue;
      int32_t width = 0;
      while (pos < f.size() && f[pos] >= '0' && f[pos] <= '9')
        width = width * 10 + (f[pos++] - '0');
      for (int32_t r = 0; r < std::max(repeat, 1); ++r) fields.push_back({type, width, k});
    }
  }
  return fields;
}

// Names every material and damage card shares when its own rows are silent.
// The user parameters of the user materials: c1, c2, ... from record value 7
// on, every one handed to the user's routines. A Python user material's
// cards start with the module name, which shifts its fields by one.
FieldDoc user_material_doc(int32_t uid, int32_t field) {
  static const std::array<std::string, 64> names = [] {
    std::array<std::string, 64> n;
    for (size_t k = 0; k < n.size(); ++k) n[k] = "c" + std::to_string(k + 1);
    return n;
  }();
  constexpr std::string_view kMeaning = "user parameter, handed to the user's routines";
  const bool python = uid >= kMatBase + 15;
  if (python && field == 1)
    return {uid, field, "module", "the script module whose functions serve the material"};
  const int32_t f = python ? field - 1 : field;
  if (f >= 9 && f <= 63) return {uid, field, names[static_cast<size_t>(f - 9)], kMeaning};
  if (python && f >= 5 && f <= 7) return {uid, field, "unused", "not read by this material"};
  return {uid, 0, "", ""};
}

FieldDoc shared_doc(int32_t uid, int32_t field);

FieldDoc common_doc(int32_t uid, int32_t field) {
  if (uid >= kMatBase + 10 && uid <= kMatBase + 19) {
    const FieldDoc user = user_material_doc(uid, field);
    if (user.field != 0) return user;
    if (uid >= kMatBase + 15) {
      FieldDoc shifted = shared_doc(uid, field - 1);
      shifted.field = field;
      return shifted;
    }
  }
  return shared_doc(uid, field);
}

// The names of the layout all material cards and damage properties share.
FieldDoc shared_doc(int32_t uid, int32_t field) {
  if (uid > kMatBase && uid < 2 * kMatBase) {
    switch (field) {
      case 1:
        return {uid, field, "mid", "material ID"};
      case 2:
        return {uid, field, "Density", ""};
      case 3:
        return {uid, field, "Young's modulus", ""};
      case 4:
        return {uid, field, "Poisson's ratio", ""};
      case 8:
        return {uid, field, "type", "set by the reader: the material type"};
      case 64:
        return {uid, field, "conceal", "set by the reader"};
      default:
        break;
    }
  }
  if (uid > kDamageBase && uid < kDamageBase + kMatBase) {
    switch (field) {
      case 1:
        return {uid, field, "id", "damage property ID"};
      case 2:
        return {uid, field, "ftype",
                "failure type: 0 zero stress, 1 element erosion, 2 to 4 node splitting (crack "
                "direction by strain, stress, mixed)"};
      case 3:
        return {uid, field, "icrack", "material interface cracks: 0 allowed, 1 not allowed"};
      case 4:
        return {uid, field, "dsplit", "split damage increment"};
      case 5:
        return {uid, field, "nsmooth", "pressure-smoothing interval (cycles)"};
      case 6:
        return {uid, field, "model", "set by the reader: the damage model"};
      case 22:
        return {uid, field, "conceal", "set by the reader"};
      default:
        break;
    }
  }
  return {uid, field, "", ""};
}

// True when the cards of `longer` begin with all the cards of `shorter`: the
// fields they share then have the same numbers.
bool cards_extend(const KeywordEntry& longer, const KeywordEntry& shorter) {
  const int32_t n = keyword_card_count(shorter);
  if (keyword_card_count(longer) < n) return false;
  for (int32_t k = 1; k <= n; ++k)
    if (keyword_card_format(longer, k) != keyword_card_format(shorter, k)) return false;
  return true;
}

// The field names of a unit-table id belong to the layout of the row that
// bears the command's message name (or its first row) and to a kind that adds
// cards after that layout's (CFD_HE after CFD_GAS); an alias with other cards
// has none.
bool names_apply(const KeywordEntry& e) {
  const int32_t uid = keyword_unit_table_id(e);
  const std::string_view named = keyword_message_name_(uid);
  const KeywordEntry* primary = nullptr;
  for (const KeywordEntry& r : keyword_table()) {
    if (keyword_unit_table_id(r) != uid) continue;
    if (primary == nullptr || r.name == named) primary = &r;
    if (r.name == named) break;
  }
  return primary == nullptr || primary->cards == e.cards || cards_extend(e, *primary);
}

FieldDoc field_doc(int32_t uid, int32_t field) {
  for (const FieldDoc& d : keyword_field_docs())
    if (d.unit_table_id == uid && d.field == field) return d;
  return common_doc(uid, field);
}

bool row_built(const KeywordEntry& e) {
  if (keyword_name_refused_(e.name)) return false;
  if (e.family == KeywordFamily::kMat) return material_type_accepted(e.sub_id);
  if (!keyword_accepted_(e.keyword_id)) return false;
  if (e.family == KeywordFamily::kEos) return e.sub_id == kEosGruneisen || e.sub_id == kEosJwl;
  // Detonation points light SPH explosive rows, given by coordinates.
  if (e.keyword_id == kKeywordDetonationPoint) return e.name == "DETONATION_POINT_COORDINATE";
  if (e.family == KeywordFamily::kComponent && e.keyword_id == kKeywordComponent)
    return component_type_built_(e.sub_id);
  return true;
}

std::string quantity_label(int32_t quantity) {
  if (quantity == 0) return "";
  // Quantities the unit labels leave without a name.
  switch (quantity) {
    case 13:
      return "force per length";
    case 14:
      return "stress times square root of length";
    case 15:
      return "stress per length";
    case 17:
      return "inverse temperature";
    case 18:
      return "heat capacity";
    case 19:
      return "thermal conductivity";
    case 20:
      return "mass times length squared";
    default:
      break;
  }
  std::array<char, 20> label{};
  get_units_(label, quantity, static_cast<int32_t>(label.size()));
  return std::string(trim_blanks(std::string_view(label.data(), label.size())));
}

std::string_view id_class_label(int32_t c) {
  switch (c) {
    case 1:
      return "node";
    case 2:
      return "element";
    case 3:
      return "part";
    case 4:
      return "material";
    case 5:
      return "set, geometry or other";
    case -1:
      return "by entity type";
    default:
      return "";
  }
}

std::string_view type_label(char type) {
  switch (type) {
    case 'i':
      return "integer";
    case 'e':
      return "real";
    case 'a':
      return "text";
    case 'l':
      return "integer list";
    default:
      return "";
  }
}

// Markdown table cells may not hold a bar.
std::string cell(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '|', '/');
  return out;
}

// A short field name for a "$" line: blanks become underscores, cut to the
// field's width less one column.
// A name longer than that becomes its usual symbol or the initials of its
// words.
std::string short_name(std::string_view name, int32_t width) {
  struct Symbol {
    std::string_view name, symbol;
  };
  static constexpr Symbol kSymbols[] = {
      {"Density", "ro"},
      {"Young's modulus", "e"},
      {"Poisson's ratio", "pr"},
      {"damage property ID", "dmgid"},
      {"thermal property ID", "thid"},
      {"equation-of-state ID", "eosid"},
  };
  const size_t room = static_cast<size_t>(std::max(width - 1, 1));
  std::string s(name.empty() ? "-" : name);
  std::replace(s.begin(), s.end(), ' ', '_');
  if (s.size() <= room) return s;
  for (const Symbol& k : kSymbols)
    if (k.name == name) return std::string(k.symbol);
  std::string initials;
  bool start = true;
  for (char c : name) {
    if (c == '(') break;  // a bracketed remark is not part of the name
    const bool word = std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (start && word) initials += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    start = !word;
  }
  if (initials.size() > 1 && initials.size() <= room) return initials;
  s.resize(room);
  return s;
}

// Fields the reader fills itself, which a deck leaves blank.
bool reader_field(const KeywordOptions& o, int32_t field) {
  const bool counter = o.repeat_counter_field > 0 && field >= o.repeat_counter_field &&
                       field < o.repeat_counter_field + 5;
  return field == o.sub_id_field || field == o.conceal_field || field == o.transform_field ||
         counter;
}

// A field the reader fills itself (sub-id, transformation, concealment,
// ~repeat counters, a material's type), which a deck leaves blank.
bool reader_set(const KeywordOptions& o, const FieldDoc& d, int32_t field) {
  return reader_field(o, field) || d.note.starts_with("set by the reader");
}

// The "$" line naming the fields of one card in their columns (names right
// in their fields, texts left; "-" for the fields a deck leaves blank).
std::string card_comment(int32_t uid, const KeywordOptions& o, const std::vector<Field>& fields,
                         int32_t card) {
  std::string line = "$";
  int32_t column = 1;
  for (size_t f = 0; f < fields.size(); ++f) {
    if (fields[f].card != card) continue;
    const int32_t number = static_cast<int32_t>(f) + 1;
    const std::string_view full = field_doc(uid, number).name;
    const bool blank = reader_set(o, field_doc(uid, number), number) || full == "unused";
    const std::string name = short_name(blank ? "" : full, fields[f].width);
    const int32_t end = column + fields[f].width - 1;
    std::string text = name;
    if (fields[f].type == 'a') {
      if (static_cast<int32_t>(line.size()) < column) line.append(column - line.size(), ' ');
      line += text;
    } else {
      const int32_t start = end - static_cast<int32_t>(text.size()) + 1;
      if (static_cast<int32_t>(line.size()) < start - 1)
        line.append(start - 1 - line.size(), ' ');
      else
        line += ' ';
      line += text;
    }
    column = end + 1;
  }
  return line;
}

// A card of a material or damage property none of whose fields is named.
bool card_used(int32_t uid, const KeywordOptions& o, const std::vector<Field>& fields,
               int32_t card) {
  const bool shared =
      (uid > kMatBase && uid < 2 * kMatBase) || (uid > kDamageBase && uid < kDamageBase + kMatBase);
  if (!shared) return true;
  for (size_t f = 0; f < fields.size(); ++f) {
    const int32_t number = static_cast<int32_t>(f) + 1;
    if (fields[f].card == card && !reader_field(o, number) && !field_doc(uid, number).name.empty())
      return true;
  }
  return false;
}

std::string options_text(const KeywordOptions& o) {
  std::vector<std::string> parts;
  if (o.title_mode > 0)
    parts.push_back("an optional title line before the cards (one double-quoted text, " +
                    std::to_string(o.title_mode == 1 ? 80 : 160) + " characters)");
  if (o.id_line_mode > 0) parts.push_back("an optional line holding only the command ID");
  if (o.repeating_card > 0)
    parts.push_back("card " + std::to_string(o.repeating_card) +
                    " repeats for every further data line");
  if (o.expression_mode > 0) parts.push_back("real fields may name functions (fcn)");
  std::string out;
  for (size_t k = 0; k < parts.size(); ++k) out += (k == 0 ? "" : "; ") + parts[k];
  return out;
}

// The link target of a command's section: its first name in lower case.
std::string anchor(std::string_view name) {
  std::string a;
  for (char c : name) a += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a;
}

// The cards first..last of a command: its "$" line and a row per field.
void write_cards(std::string& out, const KeywordEntry& e, int32_t first, int32_t last) {
  const int32_t quantity_id = keyword_unit_table_id(e);
  const int32_t uid = names_apply(e) ? quantity_id : 0;
  const KeywordOptions o = keyword_options(e);
  const std::vector<Field> fields = card_fields(e);
  std::array<int32_t, kMaxIdClasses> classes{};
  keyword_id_classes(e, classes);
  const int32_t id_line = o.id_line_mode > 0 ? 1 : 0;
  for (int32_t card = first; card <= last; ++card) {
    out += "Card " + std::to_string(card) + " `" + std::string(keyword_card_format(e, card)) + "`";
    if (!card_used(uid, o, fields, card)) {
      out += ": not read by this command.\n\n";
      continue;
    }
    out += "\n\n";
    out += "    " + card_comment(uid, o, fields, card) + "\n\n";
    out += "| # | name | type | columns | unit | ID | meaning |\n|---|---|---|---|---|---|---|\n";
    int32_t column = 1;
    for (size_t f = 0; f < fields.size(); ++f) {
      if (fields[f].card != card) continue;
      const int32_t number = static_cast<int32_t>(f) + 1;
      const FieldDoc d = field_doc(uid, number);
      const int32_t end = column + fields[f].width - 1;
      const std::string note(d.note);
      // Columns the reader fills itself are no fields of the deck.
      if (reader_set(o, d, number)) {
        column = end + 1;
        continue;
      }
      // A field the keyword name's form reads as its own quantity shows that.
      int32_t quantity = 0;
      if (fields[f].type == 'e' &&
          !form_field_quantity_(e.keyword_id, e.sub_id, number, quantity))
        quantity = field_table_quantity_(quantity_id, number);
      out += "| " + std::to_string(number) + " | " + cell(d.name.empty() ? "–" : d.name) + " | " +
             std::string(type_label(fields[f].type)) + " | " + std::to_string(column) + "–" +
             std::to_string(end) + " | " + quantity_label(quantity) + " | " +
             std::string(id_class_label(classes[static_cast<size_t>(number - 1 + id_line)])) +
             " | " + cell(note) + " |\n";
      column = end + 1;
    }
    out += "\n";
  }
}

// The link targets of a section, one per name, and its heading.
void write_heading(std::string& out, const std::vector<std::string_view>& names) {
  for (std::string_view n : names) out += "<a id=\"" + anchor(n) + "\"></a>\n";
  out += "\n### ";
  for (size_t k = 0; k < names.size(); ++k) out += (k == 0 ? "*" : ", *") + std::string(names[k]);
  out += "\n\n";
}

void write_command(std::string& out, const std::vector<const KeywordEntry*>& rows) {
  const KeywordEntry& e = *rows.front();
  std::vector<std::string_view> names;
  for (const KeywordEntry* r : rows) names.push_back(r->name);
  write_heading(out, names);
  const std::string opts = options_text(keyword_options(e));
  if (!opts.empty()) out += opts + ".\n\n";
  write_cards(out, e, 1, keyword_card_count(e));
}

// A command the deck reader takes itself: its text, its lines, and the cards
// of a table command it shares.
void write_reader_command(std::string& out, const ReaderCommandDoc& d) {
  write_heading(out, std::vector<std::string_view>(d.names.begin(), d.names.end()));
  out += std::string(d.text) + "\n\n";
  if (!d.lines.empty()) {
    out += "| line | name | type | meaning |\n|---|---|---|---|\n";
    for (const ReaderLineDoc& l : d.lines)
      out += "| " + std::string(l.line) + " | " + cell(l.name) + " | " + std::string(l.type) +
             " | " + cell(l.meaning) + " |\n";
    out += "\n";
  }
  if (d.cards_of.empty()) return;
  out += std::string(d.cards_text) + "\n\n";
  for (const KeywordEntry& e : keyword_table())
    if (e.name == d.cards_of) return write_cards(out, e, d.first_card, d.last_card);
}

std::string entity_codes() {
  std::string out = "| code | entity |\n|---|---|\n";
  for (int32_t code : {0, 1, 3, 4, 5, 6, 7, 8, 9, 100}) {
    std::array<char, kEntityTypeNameWidth> name{};
    std::fill(name.begin(), name.end(), ' ');
    get_entity_type_(code, name);
    out += "| " + std::to_string(code) + " | " +
           std::string(trim_blanks(std::string_view(name.data(), name.size()))) + " |\n";
  }
  return out + "\n";
}

}  // namespace

std::string keyword_reference_text() {
  std::string out =
      "# Keyword reference\n\n"
      "Written by `kestrom --keyword-reference` from the keyword table, the field unit tables "
      "and the field names the program holds; do not edit it by hand (regenerate it with "
      "`cmake --build --preset release --target keyword-reference`).\n\n"
      "Every command starts with \"*\" and its keyword; its cards follow, one data line each. "
      "A card is read in the fixed columns given below unless it holds a comma (then the "
      "values are separated by commas) or its columns 16 to 80 are blank. A blank field reads "
      "as 0, 0.0 or blanks; the meaning column gives what a 0 stands for where it is not "
      "zero. Lines starting with \"$\" or \"#\" are comments: the \"$\" line under each card "
      "names its fields in their columns and can be copied into a deck. The commands the deck "
      "reader takes itself (*INCLUDE, the *PARAMETER blocks, *MAT_LIBRARY, *KEYWORD, *END) are "
      "written in free form; a table gives their lines.\n\n"
      "*unit* is the quantity the field is converted as when the deck is read in another unit "
      "system than the model's (`~CONVERT_FROM` blocks, `*INCLUDE` with units); *ID* is the ID "
      "class that the offsets of an `*INCLUDE` transformation shift (by entity type: the class "
      "follows from the entity type in the field before). Entity types:\n\n" +
      entity_codes() + "## Commands\n\n";
  const auto table = keyword_table();
  std::vector<bool> done(table.size(), false);
  std::vector<std::string_view> unbuilt;
  std::vector<std::vector<const KeywordEntry*>> commands;
  for (size_t k = 0; k < table.size(); ++k) {
    if (done[k]) continue;
    if (!row_built(table[k])) {
      unbuilt.push_back(table[k].name);
      continue;
    }
    std::vector<const KeywordEntry*> rows;
    for (size_t j = k; j < table.size(); ++j) {
      if (done[j] || table[j].keyword_id != table[k].keyword_id ||
          table[j].sub_id != table[k].sub_id || table[j].cards != table[k].cards)
        continue;
      rows.push_back(&table[j]);
      done[j] = true;
    }
    commands.push_back(std::move(rows));
  }
  // The sections in the order of their first names: the table's commands and
  // those the deck reader takes itself.
  struct Section {
    std::vector<std::string_view> names;
    const std::vector<const KeywordEntry*>* rows = nullptr;
    const ReaderCommandDoc* reader = nullptr;
  };
  std::vector<Section> sections;
  for (const auto& rows : commands) {
    Section s;
    for (const KeywordEntry* r : rows) s.names.push_back(r->name);
    s.rows = &rows;
    sections.push_back(std::move(s));
  }
  for (const ReaderCommandDoc& d : reader_command_docs())
    sections.push_back({std::vector<std::string_view>(d.names.begin(), d.names.end()), nullptr, &d});
  std::sort(sections.begin(), sections.end(),
            [](const Section& a, const Section& b) { return a.names.front() < b.names.front(); });
  // The index names every name a command is accepted under; a second name
  // points to the section of the first.
  struct IndexEntry {
    std::string_view name, first;
  };
  std::vector<IndexEntry> index;
  for (const Section& s : sections)
    for (std::string_view n : s.names) index.push_back({n, s.names.front()});
  std::sort(index.begin(), index.end(),
            [](const IndexEntry& a, const IndexEntry& b) { return a.name < b.name; });
  out += "Index (a name in brackets is the first name of the same command):";
  char letter = 0;
  for (const IndexEntry& i : index) {
    if (i.name.front() != letter) {
      letter = i.name.front();
      out += std::string("\n\n**") + letter + "**";
    }
    out += " [*" + std::string(i.name) + "](#" + anchor(i.name) + ")";
    if (i.name != i.first) out += " (*" + std::string(i.first) + ")";
  }
  out += "\n\n";
  for (const Section& s : sections) {
    if (s.rows != nullptr) write_command(out, *s.rows);
    if (s.reader != nullptr) write_reader_command(out, *s.reader);
  }
  std::sort(unbuilt.begin(), unbuilt.end());
  out +=
      "## Commands refused\n\nA deck holding one of these stops before the first cycle with "
      "\"This command is not available in this version of the solver\", naming the command "
      "(exit code 2).\n\n";
  for (size_t k = 0; k < unbuilt.size(); ++k) out += (k == 0 ? "" : ", ") + std::string(unbuilt[k]);
  out += ".\n";
  return out;
}
