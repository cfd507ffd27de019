// The card reader: the data lines of the commands of one keyword turned into
// the keyword store, field by field (fixed columns or comma-separated,
// expressions, unit conversion, include ID offsets), with the keyword
// specials that must happen while the deck is read.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "card_reader_internal.h"
#include "clocks.h"
#include "database.h"
#include "deck_expressions.h"
#include "deck_reader.h"
#include "input/deck/deck_store.h"
#include "input/deck/deck_text.h"
#include "element_classes.h"
#include "expressions.h"
#include "globals.h"
#include "input_lines.h"
#include "keyword_directory.h"
#include "keyword_table_internal.h"
#include "messages.h"
#include "units_system.h"
#include "util.h"

namespace dt = deck_text;

namespace {

constexpr int kLine = 160;
constexpr int32_t kCurveQuantityAbscissaField = 4;
constexpr int32_t kCurveQuantityOrdinateField = 5;
constexpr int32_t kFunctionUnitField = 7;
constexpr int32_t kFunctionOperandValues = 100;

// What a character means to the scan for the end of a comma-separated
// field: nothing (0), an expression character, a sign (an expression unless
// it follows an exponent "E"), an opening or closing bracket, a comma.
constexpr uint8_t kScanExpression = 1, kScanSign = 2, kScanOpen = 3, kScanClose = 4, kScanComma = 5;
constexpr std::array<uint8_t, 256> kScanKinds = [] {
  std::array<uint8_t, 256> kinds{};
  for (const char c : std::string_view("%/*"))
    kinds[static_cast<unsigned char>(c)] = kScanExpression;
  for (const char c : std::string_view("+-")) kinds[static_cast<unsigned char>(c)] = kScanSign;
  for (const char c : std::string_view("[(")) kinds[static_cast<unsigned char>(c)] = kScanOpen;
  for (const char c : std::string_view(")]")) kinds[static_cast<unsigned char>(c)] = kScanClose;
  kinds[static_cast<unsigned char>(',')] = kScanComma;
  return kinds;
}();

// The common integer field in one pass: blanks, an optional "-", up to nine
// digits, blanks. False for anything else (the general reading decides).
bool plain_integer(std::string_view range, int32_t& value) {
  size_t i = 0;
  const size_t n = range.size();
  while (i < n && range[i] == ' ') ++i;
  const bool negative = i < n && range[i] == '-';
  if (negative) ++i;
  const size_t first_digit = i;
  int32_t v = 0;
  while (i < n && range[i] >= '0' && range[i] <= '9' && i - first_digit < 9)
    v = v * 10 + (range[i++] - '0');
  if (i == first_digit) return false;
  while (i < n && range[i] == ' ') ++i;
  if (i != n) return false;
  value = negative ? -v : v;
  return true;
}

// The range holds one value: after its first value (which ends at a blank, a
// comma or a slash) only blanks follow. A second number in a field is
// refused rather than dropped.
bool one_value(std::string_view range) {
  size_t i = range.find_first_not_of(' ');
  if (i == std::string_view::npos) return true;
  while (i < range.size() && range[i] != ' ' && range[i] != ',' && range[i] != '/') ++i;
  return range.find_first_not_of(' ', i) == std::string_view::npos;
}

// A card whose columns 16 on are blank is read in comma mode, where a field
// without a comma runs to the end of the line and takes only its first
// number. A card of several numbers set out in columns without commas (its
// last fields left off) is read in its columns instead, so that the values
// after the first keep their fields. Lines with expression characters stay
// in comma mode.
constexpr int32_t kShortCardColumns = 15;
bool numbers_in_columns(const char* t, int32_t last) {
  if (last > kShortCardColumns) return false;
  int32_t words = 0;
  for (int32_t c = 1; c <= last; ++c) {
    const char ch = t[c - 1];
    if (ch == ' ') continue;
    const char before = c > 1 ? t[c - 2] : ' ';
    if (before == ' ') ++words;
    const uint8_t kind = kScanKinds[static_cast<unsigned char>(ch)];
    if (kind == 0 || (kind == kScanSign && (before == ' ' || before == 'E'))) continue;
    return false;
  }
  return words >= 2;
}

// A card blank in its first 80 columns with text past them sets its values
// out in columns beyond the usual card: read in comma mode they would move
// to its first field. In columns they keep their fields, and a value past
// the card's last field is refused.
bool text_only_past_short_card(const char* t, int32_t last) {
  if (last <= kShortLineWidth) return false;
  const std::string_view line(t, static_cast<size_t>(last));
  return line.find_first_not_of(' ') >= static_cast<size_t>(kShortLineWidth) &&
         line.find_first_of(",%[]") == std::string_view::npos;
}

// An expression names at least one operand: a lone sign or operator ("-",
// "+", "*") is refused rather than read as 0.
bool holds_operand(std::string_view range) {
  return std::any_of(range.begin(), range.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '%' || c == '.';
  });
}

// An integer result that an int32 holds (finite, in range).
bool fits_integer(double v) {
  return std::isfinite(v) && v > -2147483649.0 && v < 2147483648.0;
}

// Cycle counters of the levels beyond the iglobal_ words.
std::array<int32_t, kRepeatLevels> repeat_deep_levels{};

// Element keywords whose node lists are reordered in a mirrored include: the
// class code and the position of the first node among the command's integers.
struct ElementKeyword {
  int32_t keyword_id;
  int32_t cls;
};
constexpr ElementKeyword kElementKeywords[] = {
    {kKeywordElementLtet, kTetl},   {kKeywordElementLhex, kHexl},   {kKeywordElementQtet, kTetq},
    {kKeywordElementQhex, kHexq},   {kKeywordElementCtet, kTetc},   {kKeywordElementChex, kHexc},
    {kKeywordElementLprism, kPril}, {kKeywordElementQprism, kPriq}, {kKeywordElementCprism, kPric},
    {kKeywordElementShell, kShell},
};
constexpr size_t kFirstNodeInteger = 2;  // element ID, part ID, nodes

int32_t element_class_of(int32_t keyword_id) {
  for (const ElementKeyword& e : kElementKeywords)
    if (e.keyword_id == keyword_id) return e.cls;
  return 0;
}

// ---- One call of the card reader --------------------------------------------------

class CardReader {
 public:
  CardReader(const KeywordCall& call, DeckLine& current, int32_t& progress, int32_t input_units,
             TransformList& transforms)
      : call_(call),
        line_(current),
        progress_(progress),
        input_units_(input_units),
        transforms_(transforms),
        layout_(scan_card_formats_(call.formats)),
        kw_(call.keyword_id),
        unit_id_(unit_table_id_(call.keyword_id, call.sub_id)),
        tindex_(transforms.index()),
        plain_integers_(plain_integers()),
        element_class_(element_class_of(call.keyword_id)) {}

  void run();

 private:
  // Reading lines.
  bool read_card_line();  // false: the keyword's data are over
  void read_store_line();
  void record_position();
  void reserve_for_block();
  void show_progress();
  // Fields.
  void read_field();
  void refuse_text_past_last_field() const;
  void field_range(int32_t& s, int32_t& e, bool& expression);
  bool comma_integer(int32_t& value);
  bool comma_real(double& value);
  void integer_field(int32_t s, int32_t e, bool expression);
  void store_integer(int32_t value);
  void real_field(int32_t s, int32_t e, bool expression);
  void store_real(double value);
  void text_field(int32_t s, int32_t e);
  void list_field(int32_t s, int32_t e);
  int32_t fixed_integer(int32_t f, int32_t value) const;
  bool fixed_real(int32_t f, double& value) const;
  // Commands.
  void begin_command();
  void complete_command();
  void complete_with_defaults();
  void store_title();
  void store_id(int32_t id);
  void flush();
  void end_of_keyword();
  void set_context(int32_t field_in_line) const {
    error_code_(unit_id_, ordinal(), line_index(), field_in_line);
  }
  // The card number (every repetition of the repeating card counted) plus the
  // title and ID lines.
  int32_t line_index() const { return current_card_ + repetitions_ + extra_lines_; }
  int32_t ordinal() const { return keyword_command_count(kw_) + 1; }
  int32_t id_class(int32_t f) const {
    const size_t k = static_cast<size_t>(f + call_.options.id_line_mode - 1);
    return k < call_.id_classes.size() ? call_.id_classes[k] : 0;
  }
  int32_t offset_of_class(int32_t c) const {
    return c >= 1 && c <= 5 ? transforms_.offsets[static_cast<size_t>(c - 1)] : 0;
  }
  const CardField& field(int32_t f) const { return layout_.fields[static_cast<size_t>(f - 1)]; }
  int32_t field_count() const { return static_cast<int32_t>(layout_.fields.size()); }
  std::string_view text() const { return line_.view(); }
  [[noreturn]] void stop(int32_t message, int32_t field_in_line) const;

  const KeywordCall& call_;
  DeckLine& line_;
  int32_t& progress_;
  const int32_t input_units_;
  TransformList& transforms_;
  const CardLayout layout_;
  const int32_t kw_;
  const int32_t unit_id_;
  const int32_t tindex_;
  // Every integer field is stored as read (see store_integer).
  bool plain_integers() const {
    const KeywordOptions& o = call_.options;
    const bool filled_fields = o.sub_id_field > 0 || o.transform_field > 0 || o.conceal_field > 0 ||
                               o.repeat_counter_field > 0;
    const bool special = unit_id_ == kKeywordCurve || unit_id_ == kKeywordFunction ||
                         unit_id_ == kKeywordUnitSystem ||
                         unit_id_ == kKeywordRandomNumberGeneratorSeed || kw_ == kKeywordSetNode ||
                         kw_ == kKeywordSetFace || kw_ == kKeywordSetElement ||
                         kw_ == kKeywordSetGeometry;
    return tindex_ == 0 && !filled_fields && !special;
  }
  const bool plain_integers_;
  const int32_t element_class_;  // of an element keyword, 0 for others
  int32_t model_units_ = 1;
  int32_t conceal_ = 0;
  bool no_data_yet_ = true;
  int32_t previous_class_ = 0;
  int32_t abscissa_quantity_ = 0;
  int32_t ordinate_quantity_ = 0;

  // The command being read.
  int32_t f_ = 1;
  int32_t current_card_ = 1;
  int32_t loaded_card_ = 0;
  int32_t repetitions_ = 0;
  int32_t extra_lines_ = 0;
  bool title_pending_ = true;
  bool id_pending_ = true;
  bool begun_ = false;
  bool header_stored_ = false;  // title and ID of the command are in the buffers
  bool position_recorded_ = false;
  bool comma_mode_ = false;
  int32_t start_column_ = 1;
  int32_t last_column_ = kLine;  // last non-blank column of the card
  int32_t field_in_line_ = 0;
  // A blank line read as a card of the command (every field 0): its line
  // number and card, named with any later refusal of the command, whose
  // cards it has shifted.
  int32_t blank_card_line_ = 0;
  int32_t blank_card_ = 0;
  std::array<char, kLine> title_{};

  // Room known free in the keyword-store arrays of the keyword (ikey, rkey,
  // ckey, ifcn, rfcn, ipos), looked up again only when it runs out; values
  // stored elsewhere only make it an overestimate, which the arrays' own
  // growth covers.
  std::array<int64_t, 6> room_{};
  template <class Slot, class Values>
  void append_values(Slot s, DbPool pool, int64_t& room, const Values& values);
  // The keyword's slots of those arrays, looked up at their first use.
  struct Slots {
    slot::I ikey{}, ifcn{}, ipos{};
    slot::R rkey{}, rfcn{};
    slot::C ckey{};
  } slots_;
  template <class Slot>
  Slot keyword_slot(Slot first, Slot& cached) const {
    if (cached == Slot{}) cached = db_sub(first, kw_);
    return cached;
  }

  // Values of the command not yet in the store.
  std::vector<int32_t> ikey_;
  std::vector<double> rkey_;
  std::string ckey_;
  std::vector<int32_t> ifcn_;
  std::vector<double> rfcn_;
};

[[noreturn]] void CardReader::stop(int32_t message, int32_t field_in_line) const {
  if (blank_card_line_ != 0)
    error_note_("Line " + std::to_string(blank_card_line_) + " is blank: it was read as card " +
                std::to_string(blank_card_) + " of the command, every field 0");
  error0_(unit_id_, ordinal(), line_index(), field_in_line, message, 1);
  stop_code_(1);
}

void CardReader::run() {
  model_units_ = std::max(ig(kModelUnitSystem), 1);
  conceal_ = ig(kLineConcealFlag);
  if (kw_ != kKeywordTransform)
    update_transformation_(transforms_.entries, tindex_, transforms_.states_built,
                           transforms_.title_prefix, transforms_.offsets);
  else
    transforms_.offsets.fill(0);

  const bool repeating = call_.options.repeating_card > 0;
  keyword_record_length(kPoolI, kw_) =
      layout_.integer_count + call_.options.id_line_mode + (repeating ? 1 : 0);
  keyword_record_length(kPoolR, kw_) = layout_.real_count + (repeating ? 1 : 0);
  keyword_record_length(kPoolC, kw_) = layout_.text_width + (repeating ? 1 : 0);
  // A FUNCTION command keeps the operand values of its expression with its reals.
  if (kw_ == kKeywordFunction)
    for (const CardField& fd : layout_.fields)
      if (fd.type == 'a' && (fd.width == 80 || fd.width == 160))
        keyword_record_length(kPoolR, kw_) += kFunctionOperandValues;

  reserve_for_block();
  if (field_count() == 0) {
    // A layout without fields has nothing to read: the keyword's lines pass.
    do read_store_line();
    while (line_.text[0] != '*' && line_.text[0] != '~');
    return;
  }
  for (;;) {
    begin_command();
    while (f_ <= field_count()) {
      if (loaded_card_ != current_card_ && !read_card_line()) return end_of_keyword();
      read_field();
      ++f_;
      if (f_ > field_count() || field(f_).card != current_card_) refuse_text_past_last_field();
      if (f_ <= field_count() && field(f_).card != current_card_) {
        current_card_ = field(f_).card;
      } else if (f_ == field_count() + 1 && current_card_ == call_.options.repeating_card) {
        f_ = layout_.first_field_of_card[static_cast<size_t>(current_card_)];
        ++repetitions_;
        loaded_card_ = 0;
        flush();
      }
    }
    complete_command();
    if (kw_ == kKeywordTransform) {
      read_store_line();
      return;
    }
  }
}

// Room in the keyword store for the cards of the block that follows, made
// once: a long block (the nodes or elements of a large mesh) then does not
// grow its arrays, and move the arrays behind them, dozens of times.
void CardReader::reserve_for_block() {
  constexpr int32_t kSmallBlock = 1000;  // below this, growth as it comes is cheap
  constexpr int32_t kLargestBlock = 50'000'000;
  const int32_t lines = input_store_block_length_(ig(kInputLineCursor) + 1, kLargestBlock);
  if (lines < kSmallBlock) return;
  int32_t cards = 1;
  for (const CardField& fd : layout_.fields) cards = std::max(cards, fd.card);
  const int64_t records = std::max<int64_t>(lines / cards, 1);
  auto room = [&](auto s, int pool) {
    deck_store::reserve(s, records * keyword_record_length(pool, kw_));
  };
  room(db_sub(slot::ip_ikey, kw_), kPoolI);
  room(db_sub(slot::ip_rkey, kw_), kPoolR);
  room(db_sub(slot::ip_ckey, kw_), kPoolC);
  if (call_.options.expression_mode == 1) {
    room(db_sub(slot::ip_ifcn, kw_), kPoolI);
    room(db_sub(slot::ip_rfcn, kw_), kPoolR);
  }
  if (kw_ >= 1 && kw_ <= 1000) deck_store::reserve(db_sub(slot::ip_ipos, kw_), 3 * records);
}

void CardReader::begin_command() {
  f_ = 1;
  current_card_ = field(1).card;
  loaded_card_ = 0;
  repetitions_ = 0;
  extra_lines_ = 0;
  title_pending_ = true;
  id_pending_ = true;
  begun_ = false;
  header_stored_ = false;
  position_recorded_ = false;
  comma_mode_ = false;
  blank_card_line_ = 0;
  title_.fill(' ');
}

// Values appended to one keyword-store array, its room looked up when the
// room known runs out.
template <class Slot, class Values>
void CardReader::append_values(Slot s, DbPool pool, int64_t& room, const Values& values) {
  const auto n = static_cast<int64_t>(std::size(values));
  if (room < n) {
    deck_store::reserve(s, n);
    room = db_capacity(pool, s) - db_filled_length(pool, s);
  }
  room -= n;
  db_append(s, values);
}

// The command's values into the store.
void CardReader::flush() {
  auto append = [this](auto first, auto& cached, DbPool pool, int64_t& room, const auto& values) {
    if (values.empty()) return;
    append_values(keyword_slot(first, cached), pool, room, values);
  };
  append(slot::ip_ikey, slots_.ikey, kPoolI, room_[0], ikey_);
  append(slot::ip_rkey, slots_.rkey, kPoolR, room_[1], rkey_);
  append(slot::ip_ckey, slots_.ckey, kPoolC, room_[2], std::string_view(ckey_));
  append(slot::ip_ifcn, slots_.ifcn, kPoolI, room_[3], ifcn_);
  append(slot::ip_rfcn, slots_.rfcn, kPoolR, room_[4], rfcn_);
  ikey_.clear();
  rkey_.clear();
  ckey_.clear();
  ifcn_.clear();
  rfcn_.clear();
}

void CardReader::complete_command() {
  // In a mirrored include an element keeps a positive volume (shells the
  // mirror image of their normal).
  const int32_t cls = element_class_;
  if (transforms_.offsets[5] == 1 && cls != 0 && ikey_.size() > kFirstNodeInteger)
    mirror_element_nodes_(cls, std::span<int32_t>(ikey_).subspan(kFirstNodeInteger));
  flush();
  ++keyword_command_count(kw_);
}

// ---- Lines ---------------------------------------------------------------------------

void CardReader::read_store_line() {
  read_input_line_(line_.text, line_.file_index, line_.line_number, line_.width_flag);
}

void CardReader::record_position() {
  if (position_recorded_) return;
  const int32_t record[3] = {line_.file_index, line_.line_number, conceal_};
  if (kw_ >= 1 && kw_ <= 1000)
    append_values(keyword_slot(slot::ip_ipos, slots_.ipos), kPoolI, room_[5],
                  std::span<const int32_t>(record));
  position_recorded_ = true;
}

void CardReader::show_progress() {
  const int32_t count = ig(kInputLineCount);
  if (count <= 0) return;
  const int64_t reached = static_cast<int64_t>(ig(kInputLineCursor)) * 100 / count;
  if (progress_ < reached) {
    progress_ += 2;
    print_progress_(progress_, "Reading input");
  }
}

bool CardReader::read_card_line() {
  field_in_line_ = 0;
  start_column_ = 1;
  for (;;) {
    read_store_line();
    const char first = line_.text[0];
    // One position record per command, at its first line; a TRANSFORM
    // occurrence always gets one, cards or not.
    const bool comment = first == '#' || first == '$';
    const bool repeat_line = first == '*' && dt::starts_with(text(), "*REPEAT_CYCLE");
    if (f_ == 1 && !comment && !repeat_line &&
        ((first != '~' && first != '*') || kw_ == kKeywordTransform))
      record_position();
    show_progress();
    if (comment) continue;
    if (repeat_line) {
      set_repeat_cycle_from_line_(text(), line_.file_index, line_.line_number);
      continue;
    }
    break;
  }
  if (line_.text[0] == '~' || line_.text[0] == '*') return false;

  // A title line (one quoted text) before the first card.
  while (title_pending_ && call_.options.title_mode != 0) {
    set_context(field_in_line_);
    int32_t found = 0;
    std::array<char, kLine> title;
    std::array<int32_t, kLine> mask;
    check_keyword_title_(line_.text, found, title, mask);
    if (found != 1) break;
    std::string full = std::string(
        trim_right_blanks(trim_blanks(std::string_view(transforms_.title_prefix.data(), kLine))));
    full += trim_blanks(std::string_view(title.data(), kLine));
    dt::put(title_, full);
    begun_ = true;
    extra_lines_ = 1;
    read_store_line();
    while (line_.text[0] == '#' || line_.text[0] == '$') read_store_line();
    if (line_.text[0] == '~' || line_.text[0] == '*') return false;
  }
  title_pending_ = false;

  if (current_card_ == 1) {
    store_title();
    if (kw_ == kKeywordContact) {
      const std::string body = std::string(trim_right_blanks(text()));
      if (std::count(body.begin(), body.end(), ',') > 2) {
        error0_(kKeywordContact, ordinal(), extra_lines_ + 1, 1, kMsgMissingContactIdOrEntityType,
                1);
        stop_code_(1);
      }
    }
  }

  if (id_pending_ && call_.options.id_line_mode == 1) {
    int32_t id = 0;
    check_keyword_id_(line_.text, id, tindex_);
    if (id != 0) {
      if (tindex_ != 0) id += offset_of_class(call_.id_classes[0]);
      begun_ = true;
      ++extra_lines_;
      read_store_line();
      while (line_.text[0] == '#' || line_.text[0] == '$') read_store_line();
    }
    store_id(id);
    if (line_.text[0] == '~' || line_.text[0] == '*') return false;
  }

  // A table row gives its cell texts before its numbers are read; only rows
  // do (comments, directives and the ending line give none), and they follow
  // the command's title.
  if (kw_ == kKeywordTable && current_card_ == 2) {
    flush();
    table_split_and_store_string_(line_.text);
  }

  // Beyond its last non-blank column a card holds nothing a field scan needs.
  // (A line stored with 80 columns is blank beyond them; blank words are
  // passed at once.)
  const size_t used =
      dt::without_blank_words(line_.text.data(), line_.width_flag == 0 ? kShortLineWidth : kLine);
  last_column_ = static_cast<int32_t>(trim_right_blanks(text().substr(0, used)).size());
  if (last_column_ == 0 && blank_card_line_ == 0) {
    blank_card_line_ = line_.line_number;
    blank_card_ = current_card_ + repetitions_;
  }
  const CardField& fd = field(f_);
  if (fd.type == 'a' && (fd.width == 80 || fd.width == 160))
    comma_mode_ = false;
  else
    comma_mode_ = line_struct_(text()) != 1 &&
                  !numbers_in_columns(line_.text.data(), last_column_) &&
                  !text_only_past_short_card(line_.text.data(), last_column_);
  no_data_yet_ = false;
  begun_ = true;
  loaded_card_ = current_card_;
  return true;
}

// ---- Fields ---------------------------------------------------------------------------

void CardReader::field_range(int32_t& s, int32_t& e, bool& expression) {
  const CardField& fd = field(f_);
  s = start_column_;
  expression = false;
  if (!comma_mode_) {
    e = s + fd.width - 1;
    start_column_ = e + 1;
  } else if (start_column_ > kLine - 1) {
    e = kLine;
    start_column_ = kLine + 2;
  } else {
    e = kLine;
    int32_t depth = 0;
    const char* t = line_.text.data();
    for (int32_t c = s; c <= last_column_; ++c) {
      const char ch = t[c - 1];
      const uint8_t kind = kScanKinds[static_cast<unsigned char>(ch)];
      if (kind == 0) continue;  // digits, letters, blanks, points
      if (kind == kScanExpression) {
        expression = true;
      } else if (kind == kScanSign) {
        if (c == 1 || t[c - 2] != 'E') expression = true;
      } else if (kind == kScanOpen) {
        ++depth;
        expression = true;
      } else if (kind == kScanClose) {
        --depth;
      } else if (depth == 0) {  // a comma
        e = c - 1;
        break;
      }
    }
    start_column_ = e + 2;
  }
  ++field_in_line_;
  if (e > kLine) e = kLine;
  if (!expression && std::min(e, last_column_) - s + 1 >= 3) {
    const std::string_view range = dt::columns(text(), s, std::min(e, last_column_));
    for (size_t k = range.find('f');
         k != std::string_view::npos && k + 2 < range.size() && !expression;
         k = range.find('f', k + 1))
      expression = (range[k + 1] == 'c' && range[k + 2] == 'n') ||
                   (range[k + 1] == 'l' && range[k + 2] == 'd');
  }
}

// The common comma-separated number fields in one pass: what the field scan
// and the reading of its range would give, without either. False (nothing
// consumed) for any other field, which the general reading takes.
//
// An integer: blanks, one to nine digits, blanks, then a comma or the end of
// the card's text.
bool CardReader::comma_integer(int32_t& value) {
  const char* t = line_.text.data();
  const int32_t last = last_column_;
  int32_t c = start_column_;
  int32_t v = 0;
  int32_t digits = 0;
  // Eight characters at a time where the line holds sixteen from here: the
  // blanks, then up to seven digits (eight may have a ninth: read one by one).
  if (c + 15 <= kLine) {
    const int blanks = dt::leading_blanks8(t + c - 1);
    uint32_t word_value = 0;
    const int word_digits = blanks < 8 ? dt::leading_digits8(t + c - 1 + blanks, word_value) : 0;
    if (word_digits > 0 && word_digits < 8) {
      c += blanks + word_digits;
      v = static_cast<int32_t>(word_value);
      digits = word_digits;
    }
  }
  if (digits == 0) {
    while (c <= last && t[c - 1] == ' ') ++c;
    const int32_t first_digit = c;
    const int32_t digits_end = std::min(last, first_digit + 8);  // nine digits at most
    for (; c <= digits_end; ++c) {
      const auto digit = static_cast<uint32_t>(t[c - 1] - '0');
      if (digit > 9) break;
      v = v * 10 + static_cast<int32_t>(digit);
    }
    if (c == first_digit) return false;
  }
  while (c <= last && t[c - 1] == ' ') ++c;
  if (c <= last && t[c - 1] != ',') return false;
  // As the scan leaves it: the field ends before its comma, or at column
  // 160 when no comma follows.
  start_column_ = (c <= last ? c - 1 : kLine) + 2;
  ++field_in_line_;
  value = v;
  return true;
}

// A real: blanks, a number text of digits, points and "E" (a sign only
// directly behind an "E"), blanks, then a comma or the end of the text.
bool CardReader::comma_real(double& value) {
  const char* t = line_.text.data();
  const int32_t last = last_column_;
  int32_t c = start_column_;
  while (c <= last && t[c - 1] == ' ') ++c;
  const int32_t first = c;
  // Digits and one point, gathered as a decimal on the way (see
  // deck_text::exact_decimal); anything else of a number text is scanned on
  // and the text read whole.
  uint64_t m = 0;
  int significant = 0, scale = 0;
  bool point = false;
  // A run of digits, eight at a time where the line holds eight from here;
  // leading zeros count as no significant digit. Returns the run's length.
  auto digit_run = [&]() {
    const int32_t start = c;
    while (c + 7 <= kLine) {
      uint32_t word = 0;
      const int n = dt::leading_digits8(t + c - 1, word);
      if (n > last - c + 1) break;  // digits past the text's end: one at a time below
      if (n == 0) return c - start;
      static constexpr uint64_t kPowers[9] = {1,      10,      100,      1000,     10000,
                                              100000, 1000000, 10000000, 100000000};
      m = m * kPowers[n] + word;
      if (significant > 0) {
        significant += n;
      } else if (word != 0) {
        int length = 1;
        while (length < 8 && word >= kPowers[length]) ++length;
        significant = length;
      }
      c += n;
      if (n < 8) return c - start;
    }
    for (; c <= last; ++c) {
      const auto digit = static_cast<uint32_t>(t[c - 1] - '0');
      if (digit > 9) break;
      if (significant > 0 || digit != 0) {
        m = m * 10 + digit;
        ++significant;
      }
    }
    return c - start;
  };
  digit_run();
  if (c <= last && t[c - 1] == '.') {
    point = true;
    ++c;
    scale = -digit_run();
  }
  const int32_t plain_end = c;
  for (; c <= last; ++c) {
    const char ch = t[c - 1];
    if ((ch >= '0' && ch <= '9') || ch == '.' || ch == 'E') continue;
    if ((ch == '+' || ch == '-') && c > first && t[c - 2] == 'E') continue;
    break;
  }
  if (c == first) return false;
  const std::string_view token(t + first - 1, static_cast<size_t>(c - first));
  while (c <= last && t[c - 1] == ' ') ++c;
  if (c <= last && t[c - 1] != ',') return false;
  double v = 0.0;
  const bool digits = significant > 0 || plain_end - first > (point ? 1 : 0);
  const bool plain = plain_end == first + static_cast<int32_t>(token.size());
  if (!(plain && digits && dt::exact_decimal(m, significant, scale, v)) &&
      !dt::parse_real(token, v))
    return false;
  start_column_ = (c <= last ? c - 1 : kLine) + 2;
  ++field_in_line_;
  value = v;
  return true;
}

// A card holds nothing past its last field: a value there would be dropped,
// and a number running past the last column of its field would be cut. Blank
// columns and, in comma mode, empty fields are nothing. The message names the
// field cut short, or the first field past the card's end.
void CardReader::refuse_text_past_last_field() const {
  if (loaded_card_ != current_card_) return;
  const char* t = line_.text.data();
  for (int32_t c = start_column_; c <= last_column_; ++c) {
    if (t[c - 1] == ' ' || (comma_mode_ && t[c - 1] == ',')) continue;
    const bool cut = !comma_mode_ && c == start_column_ && c > 1 && t[c - 2] != ' ';
    stop(kMsgInvalidInputFormat, cut ? field_in_line_ : field_in_line_ + 1);
  }
}

void CardReader::read_field() {
  const char type = field(f_).type;
  if (comma_mode_ && start_column_ <= kLine - 1) {
    if (int32_t v = 0; type == 'i' && comma_integer(v)) {
      // The common case of store_integer without its call.
      if (plain_integers_ && call_.options.expression_mode != 1) return ikey_.push_back(v);
      return store_integer(v);
    }
    if (double v = 0.0; type == 'e' && comma_real(v)) return store_real(v);
  }
  int32_t s = 0, e = 0;
  bool expression = false;
  field_range(s, e, expression);
  switch (field(f_).type) {
    case 'i':
      return integer_field(s, e, expression);
    case 'e':
      return real_field(s, e, expression);
    case 'a':
      return text_field(s, e);
    default:
      return list_field(s, e);
  }
}

// The value of a field that the reader fills itself, else `value`.
int32_t CardReader::fixed_integer(int32_t f, int32_t value) const {
  const KeywordOptions& o = call_.options;
  if (f == o.sub_id_field) return call_.sub_id;
  if (f == o.transform_field) return tindex_;
  if (f == o.conceal_field) return conceal_;
  if (o.repeat_counter_field > 0 && f >= o.repeat_counter_field && f <= o.repeat_counter_field + 4)
    return repeat_cycle_(f - o.repeat_counter_field + 1);
  return value;
}

bool CardReader::fixed_real(int32_t f, double& value) const {
  if (f == call_.options.transform_field) {
    value = static_cast<float>(tindex_);
    return true;
  }
  if (f == call_.options.conceal_field) {
    value = static_cast<float>(conceal_);
    return true;
  }
  return false;
}

void CardReader::integer_field(int32_t s, int32_t e, bool expression) {
  int32_t value = 0;
  const bool empty = e < s || s > kLine;
  if (!empty && expression) {
    set_context(field_in_line_);
    if (!holds_operand(dt::columns(text(), s, e))) stop(kMsgInvalidExpression, field_in_line_);
    double result = 0.0;
    int32_t values = 1;
    look_for_expression_(line_.text, s, e, result, kExpressionInteger, tindex_, values);
    if (values > 1) stop(kMsgInvalidInputFormat, field_in_line_);
    if (!fits_integer(result)) stop(kMsgInvalidExpression, field_in_line_);
    value = static_cast<int32_t>(result);
  } else if (!empty) {
    const std::string_view range = dt::columns(text(), s, std::min(e, last_column_));
    // A word stands for its code only where no ID is read.
    const bool word = id_class(f_) == 0 && field_word_code_(range, value);
    if (!word && !plain_integer(range, value)) {
      if (!std::all_of(range.begin(), range.end(),
                       [](char c) { return c == ' ' || c == '-' || (c >= '0' && c <= '9'); }))
        stop(kMsgInvalidExpression, field_in_line_);
      bool found = false;
      if (!dt::read_free_integer(range, value, found)) stop(kMsgInvalidExpression, field_in_line_);
      if (!found) value = 0;
      if (!one_value(range)) stop(kMsgInvalidInputFormat, field_in_line_);
    }
  }
  store_integer(value);
}

void CardReader::store_integer(int32_t value) {
  if (plain_integers_) {
    // No field the reader fills, no offsets, no keyword special: the value
    // as read.
    ikey_.push_back(value);
    if (call_.options.expression_mode == 1) ifcn_.push_back(take_referenced_curve_id_());
    return;
  }
  value = fixed_integer(f_, value);
  if (tindex_ != 0 && value != 0) {
    const int32_t c = id_class(f_);
    if (c == -1 && previous_class_ != 0)
      value += offset_of_class(previous_class_);
    else if (c >= 1 && c <= 5)
      value += offset_of_class(c);
  }
  // The record end marker in a set's ID list would cut the set there and
  // make its tail a phantom set.
  if (value == kListEndInteger && current_card_ == call_.options.repeating_card &&
      (kw_ == kKeywordSetNode || kw_ == kKeywordSetFace || kw_ == kKeywordSetElement ||
       kw_ == kKeywordSetGeometry))
    stop(kMsgInvalidValue, field_in_line_);
  if (unit_id_ == kKeywordCurve && f_ == kCurveQuantityAbscissaField) abscissa_quantity_ = value;
  if (unit_id_ == kKeywordCurve && f_ == kCurveQuantityOrdinateField) ordinate_quantity_ = value;
  if (unit_id_ == kKeywordFunction && f_ == kFunctionUnitField) value = input_units_;
  if (unit_id_ == kKeywordUnitSystem && f_ == 1) {
    // Only the eight named systems have factors; any other code would leave
    // every unit name undefined.
    if (value < 1 || value > kUnitSystemCount) stop(kMsgInvalidUnitSystem, field_in_line_);
    ig(kModelUnitSystem) = value;
  }
  if (unit_id_ == kKeywordRandomNumberGeneratorSeed) set_deck_random_seed_(value);
  ikey_.push_back(value);
  previous_class_ = entity_offset_class_(value);
  if (call_.options.expression_mode == 1) {
    int32_t reference = take_referenced_curve_id_();
    if (tindex_ != 0 && reference != 0) reference += transforms_.offsets[4];
    ifcn_.push_back(reference);
  }
}

void CardReader::real_field(int32_t s, int32_t e, bool expression) {
  double value = 0.0;
  const bool empty = e < s || s > kLine;
  if (!empty && expression) {
    set_context(field_in_line_);
    if (!holds_operand(dt::columns(text(), s, e))) stop(kMsgInvalidExpression, field_in_line_);
    int32_t values = 1;
    look_for_expression_(line_.text, s, e, value, kExpressionReal, tindex_, values);
    if (values > 1) stop(kMsgInvalidExpression, field_in_line_);
  } else if (!empty) {
    bool found = false;
    const std::string_view range = dt::columns(text(), s, std::min(e, last_column_));
    if (!dt::read_free_real(range, value, found)) stop(kMsgInvalidExpression, field_in_line_);
    if (!found) value = 0.0;
    if (!one_value(range)) stop(kMsgInvalidInputFormat, field_in_line_);
  }
  store_real(value);
}

void CardReader::store_real(double value) {
  if (input_units_ != 0) {
    if (unit_id_ != kKeywordCurve) {
      // A value of a command the unit tables do not describe would stay in
      // the block's units.
      if (value != 0.0 && input_units_ != model_units_ && field_unit_unknown_(unit_id_))
        stop(kMsgUnitConversionNeedsDataType, field_in_line_);
      int32_t form_quantity = 0;
      if (!form_field_quantity_(kw_, call_.sub_id, f_, form_quantity))
        convert_unit_system_(unit_id_, f_, input_units_, value);
      else if (form_quantity != 0)
        value = convert_between_unit_systems_(value, form_quantity, input_units_);
    } else if (field(f_).card == 2) {
      if (input_units_ != model_units_ && abscissa_quantity_ == 0 && ordinate_quantity_ == 0) {
        error0_(unit_id_, ordinal(), line_index(), 5, kMsgUnitConversionNeedsDataType, 1);
        stop_code_(1);
      }
      const int32_t first = layout_.first_field_of_card[2];
      const int32_t quantity = f_ == first       ? abscissa_quantity_
                               : f_ == first + 1 ? ordinate_quantity_
                                                 : 0;
      if (quantity != 0) value = convert_between_unit_systems_(value, quantity, input_units_);
    }
  }
  if (tindex_ != 0 && value != 0.0) {
    const int32_t c = id_class(f_);
    if (c >= 1 && c <= 5) value += offset_of_class(c);
  }
  fixed_real(f_, value);
  // An infinite or undefined value (a literal beyond the range of a double,
  // an overflowing conversion) is refused here, whatever produced it.
  if (!std::isfinite(value)) stop(kMsgInvalidExpression, field_in_line_);
  rkey_.push_back(value);
  if (call_.options.expression_mode == 1)
    rfcn_.push_back(static_cast<float>(take_referenced_curve_id_()));
}

void CardReader::text_field(int32_t s, int32_t e) {
  const CardField& fd = field(f_);
  const size_t width = static_cast<size_t>(fd.width);
  std::array<char, kLine> buffer;
  buffer.fill(' ');
  if (f_ == call_.options.sub_id_field) {
    std::copy_n(call_.fixed_text.data(), std::min(width, buffer.size()), buffer.data());
  } else {
    const std::string_view range =
        e < s || s > kLine ? std::string_view{} : dt::columns(text(), s, e);
    std::string cleaned(range);
    std::replace(cleaned.begin(), cleaned.end(), '"', ' ');
    const size_t first = cleaned.find_first_not_of(' ');
    const std::string_view adjusted =
        first == std::string::npos ? std::string_view{} : std::string_view(cleaned).substr(first);
    dt::put(std::span(buffer).first(std::min(width, buffer.size())), adjusted);
  }
  if (kw_ == kKeywordSetPart) parse_and_replace_parameters_(buffer);
  if (kw_ == kKeywordOutputUser) {
    error_code_(kKeywordOutputUser, ordinal(), line_index(), field_in_line_);
    parse_and_evaluate_comment_(buffer);
  }
  const std::string_view stored(buffer.data(), std::min(width, buffer.size()));
  if (kw_ == kKeywordFunction) {
    if (fd.width == 80 || fd.width == 160) {
      set_context(field_in_line_);
      std::array<double, kFunctionOperandValues> values{};
      function_operand_values_(std::span<const char>(buffer.data(), width), tindex_, values);
      if (!std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); }))
        stop(kMsgInvalidExpression, field_in_line_);
      rkey_.insert(rkey_.end(), values.begin(), values.end());
    }
    ckey_.append(stored);
    return;
  }
  if (unit_id_ == kUnitTableParticleSph) {
    set_context(field_in_line_);
    double result = 0.0;
    int32_t values = 1;
    look_for_expression_(std::span<const char>(buffer.data(), width), 1,
                         static_cast<int32_t>(width), result, kExpressionInteger, tindex_, values);
    if (!fits_integer(result)) stop(kMsgInvalidExpression, field_in_line_);
    std::string number = std::to_string(static_cast<int32_t>(result));
    if (number.size() < 8) number.insert(0, 8 - number.size(), ' ');
    dt::put(buffer, number);
  }
  ckey_.append(buffer.data(), width);
  if (kw_ == kKeywordOutputDebug || kw_ == kKeywordOutputError)
    write_debug_listing_(kw_, ordinal(), line_index(), std::string(buffer.data(), width), tindex_);
}

void CardReader::list_field(int32_t s, int32_t e) {
  error_code_(unit_id_, ordinal(), line_index(), 0);
  std::vector<int32_t> values;
  if (!(e < s || s > kLine)) evaluate_integer_list_(line_.text, s, e, values, tindex_);
  ikey_.push_back(static_cast<int32_t>(values.size()));
  ikey_.insert(ikey_.end(), values.begin(), values.end());
}

void CardReader::store_title() {
  if (header_stored_) return;
  header_stored_ = true;
  if (call_.options.title_mode != 0)
    ckey_.append(title_.data(), call_.options.title_mode == 1 ? 80 : 160);
}

void CardReader::store_id(int32_t id) {
  id_pending_ = false;
  if (call_.options.id_line_mode != 1) return;
  ikey_.push_back(id);
  if (call_.options.expression_mode == 1) ifcn_.push_back(0);
}

// ---- End of a keyword ----------------------------------------------------------------------

void CardReader::complete_with_defaults() {
  for (; f_ <= field_count(); ++f_) {
    const CardField& fd = field(f_);
    if (fd.type == 'i') {
      int32_t value = fixed_integer(f_, 0);
      if (unit_id_ == kKeywordCurve && f_ == kCurveQuantityAbscissaField)
        abscissa_quantity_ = value;
      if (unit_id_ == kKeywordCurve && f_ == kCurveQuantityOrdinateField)
        ordinate_quantity_ = value;
      if (unit_id_ == kKeywordFunction && f_ == kFunctionUnitField) value = input_units_;
      ikey_.push_back(value);
      if (call_.options.expression_mode == 1) ifcn_.push_back(0);
    } else if (fd.type == 'e') {
      double value = 0.0;
      fixed_real(f_, value);
      rkey_.push_back(value);
      if (call_.options.expression_mode == 1) rfcn_.push_back(0.0);
    } else if (fd.type == 'a') {
      std::string value(static_cast<size_t>(fd.width), ' ');
      if (f_ == call_.options.sub_id_field)
        value.assign(call_.fixed_text.data(),
                     std::min<size_t>(value.size(), call_.fixed_text.size())),
            value.resize(static_cast<size_t>(fd.width), ' ');
      if (kw_ == kKeywordFunction && (fd.width == 80 || fd.width == 160))
        rkey_.insert(rkey_.end(), kFunctionOperandValues, 0.0);
      ckey_.append(value);
    } else {
      ikey_.push_back(0);  // an empty list keeps the record readable
    }
  }
}

void CardReader::end_of_keyword() {
  if (no_data_yet_ && kw_ != kKeywordTransform) {
    record_position();
    ikey_.clear(), rkey_.clear(), ckey_.clear(), ifcn_.clear(), rfcn_.clear();
    error0_(unit_id_, ordinal(), 0, 0, kMsgNoInputDefined, 1);
    stop_code_(1);
  }
  if (call_.options.repeating_card > 0) {
    if (begun_) {
      store_title();
      if (id_pending_) store_id(0);
    }
    flush();
    db_append(db_sub(slot::ip_ikey, kw_), std::span<const int32_t>(&kListEndInteger, 1));
    db_append(db_sub(slot::ip_rkey, kw_), std::span<const double>(&kListEndReal, 1));
    db_append(db_sub(slot::ip_ckey, kw_), std::string_view(&kListEndCharacter, 1));
    if (call_.options.expression_mode == 1) {
      db_append(db_sub(slot::ip_rfcn, kw_), std::span<const double>(&kListEndReal, 1));
      db_append(db_sub(slot::ip_ifcn, kw_), std::span<const int32_t>(&kListEndInteger, 1));
    }
    ++keyword_command_count(kw_);
    return;
  }
  // A command begun (a field, a title or an ID read) is completed with
  // defaults; a TRANSFORM occurrence always stores one record.
  if (!begun_ && kw_ != kKeywordTransform) {
    ikey_.clear(), rkey_.clear(), ckey_.clear(), ifcn_.clear(), rfcn_.clear();
    return;
  }
  // A command cut short before its first card still stores its title and ID.
  store_title();
  if (id_pending_) store_id(0);
  complete_with_defaults();
  complete_command();
}

}  // namespace

// ---- Public routines ---------------------------------------------------------------------------

int32_t& repeat_cycle_(int32_t level) {
  constexpr int32_t kIglobalLevels = 6;
  if (level >= 1 && level <= kIglobalLevels) return ig(kRepeatCycleFirst + level - 1);
  if (level > kIglobalLevels && level <= kRepeatLevels)
    return repeat_deep_levels[static_cast<size_t>(level - 1)];
  error0_(-1, -1, -1, -1, kMsgInvalidRepeatArgument, 1);
  stop_code_(1);
}

void set_repeat_cycle_from_line_(std::string_view line, int32_t file_index, int32_t line_number) {
  std::array<int32_t, 2> cycle{};
  const bool level_read =
      dt::read_free_integers(dt::columns(line, 20, 29), std::span(cycle).first(1));
  const bool cycle_read =
      dt::read_free_integers(dt::columns(line, 30, 39), std::span(cycle).subspan(1));
  if (!level_read || !cycle_read || cycle[0] < 1 || cycle[0] > kRepeatLevels) {
    const std::string shown =
        dt::printable(trim_right_blanks(line.substr(0, std::min<size_t>(line.size(), kLine))));
    error2_(kMessageKeywordInputFile, 1, file_index, line_number, kMsgInvalidRepeatArgument, 1,
            shown, 1, static_cast<int32_t>(shown.size()));
    stop_code_(1);
  }
  repeat_cycle_(cycle[0]) = cycle[1];
}

int32_t entity_offset_class_(int32_t entity_type) {
  constexpr int32_t kClass[10] = {1, 5, 4, 5, 2, 5, 3, 5, 5, 5};
  if (entity_type < 0) return 5;
  if (entity_type > 9) return 0;
  return kClass[entity_type];
}

int32_t unit_table_id_(int32_t keyword_id, int32_t sub_id) {
  // The keyword table's families say which ids have a unit table of their
  // own per member (base + sub-id).
  for (const KeywordFamilyInfo& f : keyword_families())
    if (f.unit_base != 0 && f.keyword_id == keyword_id) return f.unit_base + sub_id;
  return keyword_id;
}

void keyword_call_from_entry_(const KeywordEntry& entry, int32_t sub_id, KeywordCall& call) {
  keyword_card_formats(entry, call.formats);
  call.keyword_id = entry.keyword_id;
  call.sub_id = sub_id;
  call.options = keyword_options(entry);
  call.fixed_text.fill(' ');
  call.id_classes.assign(
      static_cast<size_t>(std::max(kMaxIdClasses, keyword_field_count(entry) + 1)), 0);
  keyword_id_classes(entry, call.id_classes);
}

void read_keyword_2_(const KeywordCall& call, DeckLine& current, int32_t& progress,
                     int32_t input_unit_system, TransformList& transforms) {
  CardReader reader(call, current, progress, input_unit_system, transforms);
  reader.run();
}
