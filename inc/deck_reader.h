// The keyword deck reader: the deck merge (files, include files, directives,
// card rewrite) that fills the input-line store, the command recogniser that
// splits the store into commands, and the card reader that turns the data
// lines of a command into the keyword store (ip_ikey, ip_rkey, ip_ckey,
// ip_ifcn, ip_rfcn, ip_ipos of the command's keyword id, with the command
// count and record lengths in ip_pointer_).
//
// The start-up calls merge_keyword_ and read_keyword_ (deck_reader_entry.h);
// the routines below are their stages and the services other readers share.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "deck_reader_entry.h"
#include "include_transform.h"
#include "input_lines.h"
#include "keyword_ids.h"
#include "keyword_table.h"

inline constexpr int32_t kUnitTableParticleSph = 7004;

// Sentinels that close the list of a keyword with a repeating card.
inline constexpr int32_t kListEndInteger = -14378;
inline constexpr double kListEndReal = -1.0e20;
inline constexpr char kListEndCharacter = '*';

// Entity-type code of a card field -> ID offset class (1 node, 2 element,
// 3 part, 4 material, 5 set, geometry and other IDs; 0 none).
int32_t entity_offset_class_(int32_t entity_type);

// ~repeat cycle counters, levels 1..100 (levels 1..6 are the iglobal_ words
// the expression built-ins r1..r6 read). A level outside 1..100 stops the run
// with message 298 in the message context set.
inline constexpr int32_t kRepeatLevels = 100;
int32_t& repeat_cycle_(int32_t level);
// A "*REPEAT_CYCLE" line (level in columns 20-29, cycle in 30-39) sets its
// counter; a level outside 1..100 stops the run naming the line.
void set_repeat_cycle_from_line_(std::string_view line, int32_t file_index, int32_t line_number);

// ---- Command recogniser and card reader -------------------------------------------

// A line of the input-line store with its position.
struct DeckLine {
  std::array<char, 160> text{};
  int32_t file_index = 0;
  int32_t line_number = 0;
  int32_t width_flag = 0;
  std::string_view view() const { return {text.data(), text.size()}; }
};

// Transformation list, states built and title prefix of one read_keyword_.
struct TransformList {
  std::vector<int32_t> entries;  // +u, -u or 0 per TRANSFORM / TRANSFORM_END
  int32_t states_built = 0;
  std::array<char, 160> title_prefix{};
  std::array<int32_t, kIncludeTransformWords> offsets{};
  TransformList() { title_prefix.fill(' '); }
  int32_t index() const { return static_cast<int32_t>(entries.size()); }
};

// The layout and reading options of the command being read.
struct KeywordCall {
  std::array<char, kCardFormatsWidth> formats{};
  int32_t keyword_id = 0;
  int32_t sub_id = 0;
  KeywordOptions options;
  std::array<char, 160> fixed_text{};
  std::vector<int32_t> id_classes = std::vector<int32_t>(kMaxIdClasses, 0);
};

// Fills a call from a keyword-table row.
void keyword_call_from_entry_(const KeywordEntry& entry, int32_t sub_id, KeywordCall& call);
// Unit-table id of a keyword id and sub-id (family base + sub-id for the nine
// unit families).
int32_t unit_table_id_(int32_t keyword_id, int32_t sub_id);

// Reads all commands of one keyword occurrence: on entry `current` holds the
// keyword line, on return the line that ended the data (a line starting with
// "*" or "~"). progress is the "Reading input" counter.
void read_keyword_2_(const KeywordCall& call, DeckLine& current, int32_t& progress,
                     int32_t input_unit_system, TransformList& transforms);

// ID line test: the ID of a line that holds one integer (optionally followed
// by a comma) or one expression and nothing else, else 0.
void check_keyword_id_(std::span<const char> line, int32_t& id, int32_t transform_number);
// Title test: found = 1 when the line holds one double-quoted text and blanks
// only (title = the text); mask marks the protected characters of the line
// (quoted texts, expressions from "%" or "[", "fcn"/"fld" markers).
void check_keyword_title_(std::span<const char> line, int32_t& found, std::span<char> title,
                          std::span<int32_t> mask);

// ---- Deck merge -------------------------------------------------------------------

// Local path: the folder, relative to the command-line file's folder (or
// absolute), of the include file being read; saved holds the paths of the
// enclosing levels.
struct LocalPath {
  std::string path;
  std::vector<std::string> saved;
};
// Pushes the folder part of an include name (up to its last "/" or "\") onto
// the local path; a name without one keeps the path; an absolute name's
// folder replaces it.
void update_local_path_add_(std::string_view name, LocalPath& local);
// Pops the last pushed level; nothing on an empty stack.
void update_local_path_remove_(LocalPath& local);

// Card rewrite of a data card (protected characters keep their case and are
// never replaced): upper case, then preset words and unit words (not on
// "~CONVERT" lines) become their codes. Title cards are left as they are
// after upper-casing.
void rewrite_card_(std::span<char> line);
// The code of a field written as a word (entity and set types, degrees of
// freedom, directions, motion types: "NS" 1, "PS" 7, "XYZ" 7, "E" 4, "ALL"
// 100, ...): true when the whole field, blanks aside, is such a word. The
// card reader takes these codes only in integer fields that hold no ID.
bool field_word_code_(std::string_view field, int32_t& code);

// One element card of *ELEMENT_SOLID converted into LTET / LPRISM / LHEX text.
struct SolidConversion {
  int32_t kind = 0;  // 0 none (unreadable), 1 tetrahedron, 2 prism, 3 hexahedron
  // The element line, held in place (ten values of at most eleven
  // characters and their commas: 119; the rest is room that each value's
  // digits are copied in sixteen at a time).
  std::array<char, 144> line{};
  size_t length = 0;
  std::string_view text() const { return {line.data(), length}; }
  // The same line as the input-line store keeps it (its runs of blanks
  // packed), written on the way.
  std::array<char, 144> packed_line{};
  size_t packed_length = 0;
  std::string_view packed() const { return {packed_line.data(), packed_length}; }
};
// Element id, part id and nodes 1..8 of a card: fixed columns (8 each) or
// free format. needs_next_line: fixed format with nodes 1..4 all 0, the nodes
// follow on the next line (read_solid_nodes_). False when unreadable.
bool read_solid_card_(std::string_view card, std::array<int32_t, 10>& values,
                      bool& needs_next_line);
// The first column of text past the card's `fields` values (fixed columns of
// 8 when format_class is 1, free format otherwise), 0 when there is none.
int32_t solid_text_past_fields_(std::string_view card, int32_t format_class, int32_t fields);
// The same with the card's format class (line_struct_) known.
bool read_solid_card_(std::string_view card, int32_t format_class, std::array<int32_t, 10>& values,
                      bool& needs_next_line);
bool read_solid_nodes_(std::string_view line, std::array<int32_t, 10>& values);
SolidConversion convert_solid_element_(const std::array<int32_t, 10>& values);

// Reads one record of n x 80 characters of an open unformatted include into
// the unformatted-include buffer (ip_ckey 998); false when it cannot be read.
bool read_binary_restart_file_(std::FILE* file, int32_t line_count);

// The code text of one line of Python after a *SCRIPT_PYTHON_CODE card: the
// "#" comment outside single and double quotes removed, trailing blanks
// removed; indentation is kept.
std::string python_code_line_(std::string_view record);
