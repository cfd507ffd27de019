// The keyword table: the vocabulary of the input deck.
//
// One row per accepted command name gives its keyword id (the keyword-store
// slot of its commands), sub-id, match window, card formats, ID classes,
// reading options, restart permission and message name. The command
// recogniser looks every "*" line up here and hands the row to the card
// reader; the field unit tables and the numbered messages use the same ids.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Keyword families whose members are told apart by a sub-id. Members of the
// first nine select their field unit table by a family base plus the sub-id;
// DETONATION_POINT is matched like a family but keeps its keyword id.
enum class KeywordFamily : int8_t {
  kNone,
  kMat,                // MAT (9), member column 6, unit base 1000
  kCoordinateSystem,   // COORDINATE_SYSTEM (38), column 20, base 4001
  kGeometry,           // GEOMETRY (54), column 11, base 3000
  kEos,                // EOS (61), column 6, base 9000
  kPropDamage,         // PROP_DAMAGE (78), column 14, base 6000
  kMergeFailure,       // MERGE_FAILURE (83), column 16, base 8000
  kDetonationPoint,    // DETONATION_POINT (85), column 19, unit id = keyword id
  kComponent,          // COMPONENT (92), column 12, base 2000
  kMaterialDirection,  // INITIAL_MATERIAL_DIRECTION_ (111), column 29, base 5000
  kParticle,           // PARTICLE (133), whole names, base 7000
};

// Sub-ids that are not constants.
inline constexpr int32_t kSubIdScope = -1;       // FUNCTION: the current scope id
inline constexpr int32_t kSubIdInputUnits = -2;  // INCLUDE_BINARY: the input unit system

// One command name. Text columns use a small notation (checked when the
// program is compiled):
//  cards      card formats separated by blanks, "(8e10.3)x7" for seven equal
//             cards; at most 11 cards of at most 30 characters;
//  id_classes ID class per field, comma-separated, runs as "1x8"; "-" none;
//  options    t1/t2 title mode, i ID-line mode, x expression-reference mode,
//             rN repeating card, sN sub-id field, cN concealment field,
//             fN transformation-index field, pN repeat-counter field; "-" none;
//  message    the message name when it differs from the name, "-" for none.
struct KeywordEntry {
  std::string_view name;
  KeywordFamily family;
  int32_t keyword_id;
  int32_t sub_id;
  int32_t window;  // last column of the keyword line that is compared
  std::string_view cards;
  std::string_view id_classes;
  std::string_view options;
  bool restart;  // allowed in a deck read for a restart from a dump
  std::string_view message;
};

// The eight reading options of the card reader (0 = not used).
struct KeywordOptions {
  int32_t title_mode = 0;
  int32_t id_line_mode = 0;
  int32_t expression_mode = 0;
  int32_t repeating_card = 0;
  int32_t sub_id_field = 0;
  int32_t conceal_field = 0;
  int32_t transform_field = 0;
  int32_t repeat_counter_field = 0;
};

inline constexpr int kMaxCards = 11;
inline constexpr int kCardFormatWidth = 30;
inline constexpr int kCardFormatsWidth = kMaxCards * kCardFormatWidth;  // 330
inline constexpr int kMaxIdClasses = 1000;

// Every row in match order.
std::span<const KeywordEntry> keyword_table();

// ---- Row accessors -------------------------------------------------------------

KeywordOptions keyword_options(const KeywordEntry& entry);
// Number of cards and card k (1-based; empty beyond the last card).
int32_t keyword_card_count(const KeywordEntry& entry);
std::string_view keyword_card_format(const KeywordEntry& entry, int32_t k);
// The 11 card formats as 330 characters (30 per card, blank-padded).
void keyword_card_formats(const KeywordEntry& entry, std::span<char> formats);
// Fields of all cards together (i, e, a and L fields of every card).
int32_t keyword_field_count(const KeywordEntry& entry);
// Type letter of field f (1-based): 'i', 'e', 'a' or 'l'; 0 beyond the last.
char keyword_field_type(const KeywordEntry& entry, int32_t field);
// The ID classes, expanded, into `classes` (zeros after the listed ones);
// returns the number listed.
int32_t keyword_id_classes(const KeywordEntry& entry, std::span<int32_t> classes);
// Sub-id of a command: the row's constant, the current scope id for
// FUNCTION, the input unit system for INCLUDE_BINARY.
int32_t keyword_sub_id(const KeywordEntry& entry, int32_t scope_id, int32_t input_unit_system);
// Unit-table id: family base + sub-id for the nine unit families, else the
// keyword id.
int32_t keyword_unit_table_id(const KeywordEntry& entry);
// The name the numbered messages use for the row's command; empty for none.
std::string_view keyword_message_name(const KeywordEntry& entry);
// The message name of a unit-table id as the table produces it; empty when
// no row has that id or its rows have no message name.
std::string_view keyword_message_name_(int32_t unit_table_id);

// ---- Lookup --------------------------------------------------------------------

// What a line that starts a command (or a unit-block line) asks for.
enum class KeywordAction : int8_t {
  kCommand,      // a keyword row
  kConvertFrom,  // "~CONVERT_FROM": open a unit-conversion block
  kEndConvert,   // "~END_CONVERT": close the innermost block
  kParameter,    // PARAMETER, PARAMETER_GLOBAL, PARAMETER_DEFAULT
  kSkip,         // KEYWORD, INCLUDE
  kEnd,          // END
  kRepeatCycle,  // REPEAT_CYCLE
  kObsolete,     // a command no longer supported: message, stop
  kInvalid,      // no match, or a family prefix without a known member
};

struct KeywordLookup {
  KeywordAction action = KeywordAction::kInvalid;
  const KeywordEntry* entry = nullptr;  // kCommand
  int32_t message = 0;                  // kObsolete: 242, 243, 251, 259; kInvalid: 133
  int32_t command_id = 0;               // command ID of the message context
  int32_t scope_kind = 0;               // kParameter: 0 local, 1 global, 2 default
};

// Looks a keyword line (160 columns, "*" in column 1, upper case) or a
// unit-block line ("~" in column 1) up.
KeywordLookup find_keyword_(std::string_view line);
