// Line tests and listings of the card reader: card formats into fields, the
// ID-line and title-line tests (with the protection mask the deck merge uses)
// and the debug and error-stop listings.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "card_reader_internal.h"
#include "deck_expressions.h"
#include "deck_reader.h"
#include "input/deck/deck_text.h"
#include "fortio.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "logs.h"
#include "messages.h"
#include "units.h"
#include "util.h"

namespace dt = deck_text;

namespace {

// Columns are 1-based wherever b, c or d is used with dt::column below, and 0-based in the title
// test.
constexpr int kLine = 160;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The digits ending at index i - 1 (backwards) or starting at i, as a number;
// `fallback` when there are none.
int32_t digits_before(std::span<const char> s, size_t i, int32_t fallback) {
  size_t b = i;
  while (b > 0 && is_digit(s[b - 1])) --b;
  if (b == i) return fallback;
  int32_t value = 0;
  // Clamping at each digit keeps the next step inside int32: at most 1000000 * 10 + 9. A longer
  // run of digits stays at 1000000.
  for (size_t k = b; k < i; ++k) value = std::min(value * 10 + (s[k] - '0'), 1000000);
  return value;
}
int32_t digits_after(std::span<const char> s, size_t i, int32_t fallback) {
  size_t e = i;
  while (e < s.size() && is_digit(s[e])) ++e;
  if (e == i) return fallback;
  int32_t value = 0;
  for (size_t k = i; k < e; ++k) value = std::min(value * 10 + (s[k] - '0'), 1000000);
  return value;
}

}  // namespace

// Expands the formats into one entry per field. In "2i8,e16" the 'i' has 2 before it and 8 after
// it, giving two integers of width 8. The comma stops the backward search at 'e', so its repeat
// falls back to 1 and its width is 16. Digits directly before a letter count as its repeat, so a
// separator must stand between two formats.
CardLayout scan_card_formats_(std::span<const char> formats) {
  CardLayout layout;
  for (size_t i = 0; i < formats.size(); ++i) {
    char type = formats[i];
    if (type == 'l') type = 'L';
    if (type != 'i' && type != 'e' && type != 'a' && type != 'L') continue;
    const int32_t repeat = digits_before(formats, i, 1);
    const int32_t width = digits_after(formats, i + 1, 1);
    // The card follows from the position alone: each card owns kCardFormatWidth characters, so its
    // formats must start at a multiple of that width.
    const int32_t card = static_cast<int32_t>(i / kCardFormatWidth) + 1;
    for (int32_t r = 0; r < repeat; ++r) {
      layout.fields.push_back({type, width, card});
      // Zero means no field yet. The stored index is 1-based, being the size after the push, and
      // CardReader::run jumps back to it for each repetition of a repeating card.
      if (layout.first_field_of_card[static_cast<size_t>(card)] == 0)
        layout.first_field_of_card[static_cast<size_t>(card)] =
            static_cast<int32_t>(layout.fields.size());
      // These totals become the record lengths of the keyword store. A list field adds to none of
      // them, since its length depends on the text read.
      if (type == 'i') ++layout.integer_count;
      if (type == 'e') ++layout.real_count;
      if (type == 'a') layout.text_width += width;
    }
  }
  return layout;
}

// Tells an ID line from a first card. An id of 0 means "not an ID line": the reader then keeps the
// line and reads it as a card, so a line holding just 0 is not consumed either.
void check_keyword_id_(std::span<const char> line, int32_t& id, int32_t transform_number) {
  id = 0;
  const std::string_view text(line.data(), std::min<size_t>(line.size(), kLine));
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return;
  const int32_t b = static_cast<int32_t>(first) + 1;
  const char lead = text[first];
  if (lead == '[' || lead == '%') {
    // A comma outside the brackets shows a card of several fields, so the test ends with id 0.
    // With a leading '[' commas are accepted up to the first ']'; with a leading '%' none is.
    bool bracket = lead == '[';
    int32_t end = 0;
    for (int32_t c = b + 1; c <= kLine; ++c) {
      const char ch = dt::column(text, c);
      if (ch == ']') {
        end = c;
        bracket = false;
      } else if (ch == ',' && !bracket) {
        return;
      }
    }
    double value = 0.0;
    int32_t values = 1;
    look_for_expression_(line, b, end == 0 ? kLine : end, value, kExpressionInteger,
                         transform_number, values);
    // An ID beyond the integers (or not finite) is refused in the context set.
    if (!(std::isfinite(value) && value > -2147483649.0 && value < 2147483648.0)) {
      error0_(-1, -1, -1, -1, kMsgInvalidExpression, 1);
      stop_code_(1);
    }
    // The cast truncates toward zero, so a result of 0.5 gives 0 and the line counts as a card.
    id = static_cast<int32_t>(value);
    return;
  }
  // The first character is passed unchecked so that a sign may lead; read_free_integer judges it
  // later.
  int32_t d = b + 1;
  while (d <= kLine && is_digit(dt::column(text, d))) ++d;
  if (d > kLine) return;
  std::string_view id_text;
  if (dt::column(text, d) == ',')
    id_text = dt::columns(text, b, d - 1);
  else if (dt::column(text, d) != ' ')
    return;
  else
    id_text = dt::columns(text, b, b + 9);
  // The rest of the line must be blank: "42" and "42," give ID 42, while "42, 7" stays a card. A
  // first card holding a single whole number is therefore taken as the ID line.
  if (!dt::is_blank(dt::columns(text, d + 1, kLine))) return;
  int32_t value = 0;
  bool found = false;
  if (dt::read_free_integer(id_text, value, found) && found) id = value;
}

// Sets found to 1 when one quoted text makes up the whole line apart from blanks. The mask is
// filled either way, and title may hold a quoted text even when found is 0, so callers must test
// found first.
void check_keyword_title_(std::span<const char> line, int32_t& found, std::span<char> title,
                          std::span<int32_t> mask) {
  const int32_t n = static_cast<int32_t>(std::min<size_t>(line.size(), kLine));
  const std::string_view text(line.data(), static_cast<size_t>(n));
  std::fill(mask.begin(), mask.end(), 0);
  std::fill(title.begin(), title.end(), ' ');
  found = 0;
  // Clamped at both ends, so a mask shorter than the line is allowed.
  auto mark = [&](int32_t from, int32_t to) {  // 0-based, inclusive
    for (int32_t k = std::max(from, 0); k <= to && k < static_cast<int32_t>(mask.size()); ++k)
      mask[static_cast<size_t>(k)] = 1;
  };

  // Quoted texts: the last one is the title candidate.
  int32_t last_open = -1, last_close = -1;
  bool unclosed = false;
  for (int32_t i = 0; i < n; ++i) {
    if (text[static_cast<size_t>(i)] != '"') continue;
    const size_t close = text.find('"', static_cast<size_t>(i) + 1);
    if (close == std::string_view::npos) {
      // A quote that never closes protects everything up to the end of the line.
      mark(i, n - 1);
      unclosed = true;
      break;
    }
    const int32_t j = static_cast<int32_t>(close);
    mark(i, j);
    // Cleared again for each text, or a shorter one would keep the tail of a longer one before it.
    std::fill(title.begin(), title.end(), ' ');
    const std::string_view inner =
        text.substr(static_cast<size_t>(i) + 1, static_cast<size_t>(j - i - 1));
    std::copy_n(inner.data(), std::min(inner.size(), title.size()), title.data());
    last_open = i, last_close = j;
    found = 1;
    // Resumes behind the closing quote, which would otherwise be taken as the next opening one.
    i = j;
  }
  if (found == 1) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    // With two quoted texts the last one does not start at the first non-blank column, so the line
    // is no title.
    const bool whole =
        static_cast<int32_t>(first) == last_open && static_cast<int32_t>(last) == last_close;
    if (!whole || unclosed) found = 0;
  }
  // Evaluated in place, and not before the line is known to be a title.
  if (found == 1) parse_and_evaluate_comment_(title);

  // Expressions and function markers.
  int32_t depth = 0;
  for (int32_t i = 0; i < n; ++i) {
    const char c = text[static_cast<size_t>(i)];
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == '%' || c == '[') {
      // Starts at 1 for '[', so commas inside the bracket do not end the run; it goes on to the
      // first ']' or the end of the line.
      int32_t inner = c == '[' ? 1 : 0;
      int32_t k = i;
      for (; k < n; ++k) {
        const char ch = text[static_cast<size_t>(k)];
        if (ch == ']') break;
        if (k > i && ch == '[') ++inner;
        // A '%' outside parentheses and brackets ends before the next comma: in "12,%w*2,7"
        // indices 3 to 6 are marked. Within parentheses the comma is passed over, as it may
        // separate arguments.
        if (ch == ',' && depth == 0 && inner == 0) {
          --k;
          break;
        }
      }
      mark(i, std::min(k, n - 1));
    }
    if (i + 3 <= n) {
      const std::string_view window = text.substr(static_cast<size_t>(i), 3);
      // Just the three letters are marked, not what follows them.
      if (window == "fcn" || window == "fld") mark(i, i + 2);
    }
  }
}

// Lists a message with its place in the deck, the repeat cycles and the include transform in
// force. For OUTPUT DEBUG it returns and reading goes on; for any other keyword it stops the run.
void write_debug_listing_(int32_t keyword_id, int32_t command_ordinal, int32_t line_index,
                          std::string text, int32_t transform_number) {
  const bool debug = keyword_id == kKeywordOutputDebug;
  // The reader counts a command after its fields are read, so the count is still 0 while the first
  // one is listed.
  if (debug && keyword_command_count(kKeywordOutputDebug) == 0 && command_ordinal == 1) {
    write_iinfo_("[ OUTPUT DEBUG ]", 0, 16, 0);
    write_blank_();
    unit_write_line(kUnitScreen, "");
    unit_write_line(kUnitScreen, "");
    unit_write_line(kUnitScreen, "Command file debug information is written to kestrom.info");
  }
  std::array<char, kLine> buffer;
  dt::put(buffer, text);
  parse_and_evaluate_comment_(buffer);
  error_code_(keyword_id, command_ordinal, line_index, 0);
  std::array<char, kMessageFileNameWidth> file_name;
  int32_t line = 0, extra = 0;
  get_file_and_line_(keyword_id, file_name, line, extra);
  line -= 1;
  std::array<double, 12> c{};
  include_transform_coefficients_(transform_number, c);
  // The order must match offset_names below: node, element and part come from the first call, the
  // other two from the second.
  int32_t offsets[5] = {0, 0, 0, 0, 0};
  include_transform_id_off_(offsets[0], offsets[1], offsets[2], transform_number);
  include_transform_id_off2_(offsets[3], offsets[4], transform_number);

  std::string message(1, '"');
  message.append(dt::printable(trim_blanks(std::string_view(buffer.data(), buffer.size()))));
  message.push_back('"');
  const std::string file =
      std::string(trim_right_blanks(std::string_view(file_name.data(), file_name.size())));
  auto three = [](double a, double b, double d) {
    return fort_e(a, 10, 3) + " " + fort_e(b, 10, 3) + " " + fort_e(d, 10, 3);
  };
  auto label = [](std::string_view l) { return info_label(l); };
  write_cinfo_(label(debug ? "  DEBUG MESSAGE" : "  ERROR MESSAGE"), message, kInfoLabelWidth,
               static_cast<int32_t>(message.size()));
  write_cinfo_(label("  File name"), file, kInfoLabelWidth, static_cast<int32_t>(file.size()));
  write_iinfo_(label("  Line number"), line, kInfoLabelWidth, 1);
  for (int32_t r = 1; r <= 3; ++r)
    write_iinfo_(label("  Repeat cycle r" + std::to_string(r)), repeat_cycle_(r), kInfoLabelWidth,
                 1);
  const char* offset_names[5] = {"  nid_offset", "  eid_offset", "  pid_offset", "  mid_offset",
                                 "  gid_offset"};
  for (int k = 0; k < 5; ++k) write_iinfo_(label(offset_names[k]), offsets[k], kInfoLabelWidth, 1);
  const std::string x0 = three(c[0], c[1], c[2]);
  write_cinfo_(label("  x0(:)"), x0, kInfoLabelWidth, static_cast<int32_t>(x0.size()));
  for (int row = 0; row < 3; ++row) {
    // The matrix lies column by column behind the three values of x0, so row 2 takes c[4], c[7]
    // and c[10].
    const std::string a = three(c[3 + row], c[6 + row], c[9 + row]);
    write_cinfo_(label("  A(" + std::to_string(row + 1) + ",:)"), a, kInfoLabelWidth,
                 static_cast<int32_t>(a.size()));
  }
  write_blank_();
  if (debug) return;

  unit_write_line(kUnitScreen, "");
  unit_write_line(kUnitScreen, "");
  unit_write_line(kUnitScreen, " Error termination:");
  unit_write_line(kUnitScreen, "  File name  " + fort_a(file, 80));
  std::string line_text = std::to_string(line);
  line_text.resize(30, ' ');
  unit_write_line(kUnitScreen, "  Line ID    " + line_text);
  unit_write_line(kUnitScreen, "  Message    " + fort_a(message, 80));
  unit_write_line(kUnitScreen, "");
  // Flushed before the stop so that the termination text is written out before the run ends.
  unit_flush(kUnitScreen);
  stop_code_(1);
}
