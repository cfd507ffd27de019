#include "fortio.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "units.h"
#include "util.h"

namespace {

// ---- Exact decimal digits of a double ------------------------------------------

// Extra digits printed beyond a rounding position; a tail that could still be
// a tie ("5000..." or "4999...") is re-printed exactly.
constexpr int kExtraDigits = 20;
// Precision that prints any double exactly (at most 767 significant digits).
constexpr int kExactPrecision = 780;

// Significant digits of a positive finite value, printed with std::to_chars
// (which rounds the exact binary value correctly) and widened on demand, so
// that rounding to any number of digits can be decided exactly.
class Expansion {
 public:
  explicit Expansion(double positive) : value_(positive) {
    print(24);
    // A printed power of ten may come from a run of nines that carried into
    // the leading digit; the exact print tells the true leading exponent.
    if (m_.find_first_not_of('0', 1) == std::string::npos && m_[0] == '1') print(kExactPrecision);
  }
  // value = d.ddd x 10^lead
  int lead() const { return lead_; }

  // Rounds to sig >= 0 significant digits, ties away from zero. digits gets sig
  // characters ("1" when sig is 0 and the value rounds up to 10^(lead+1), ""
  // when it rounds to zero) and exponent is such that value = 0.digits x 10^exponent.
  void round(int sig, std::string& digits, int& exponent) {
    if (!exact_ && static_cast<int>(m_.size()) < sig + kExtraDigits + 1)
      print(std::min(sig + kExtraDigits, kExactPrecision));
    if (!exact_ && ambiguous_tail(sig)) print(kExactPrecision);
    const bool up = sig < static_cast<int>(m_.size()) && m_[static_cast<size_t>(sig)] >= '5';
    digits = m_.substr(0, static_cast<size_t>(std::min<int>(sig, static_cast<int>(m_.size()))));
    digits.resize(static_cast<size_t>(sig), '0');
    exponent = lead_ + 1;
    if (!up) return;
    int i = sig - 1;
    while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<size_t>(i)];
    } else {
      digits.assign(static_cast<size_t>(std::max(sig, 1)), '0');
      digits[0] = '1';
      ++exponent;
    }
  }

 private:
  void print(int precision) {
    char buffer[kExactPrecision + 32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value_,
                                      std::chars_format::scientific, precision);
    const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t e = text.find('e');
    m_.clear();
    for (size_t i = 0; i < e; ++i)
      if (text[i] != '.') m_.push_back(text[i]);
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    lead_);
    exact_ = precision >= kExactPrecision;
  }
  bool ambiguous_tail(int sig) const {
    if (sig >= static_cast<int>(m_.size())) return true;
    const std::string_view tail = std::string_view(m_).substr(static_cast<size_t>(sig));
    if (tail[0] == '5') return tail.find_first_not_of('0', 1) == std::string_view::npos;
    if (tail[0] == '4') return tail.find_first_not_of('9', 1) == std::string_view::npos;
    return false;
  }

  double value_;
  std::string m_;
  int lead_ = 0;
  bool exact_ = false;
};

// Digits N of a non-negative value rounded at the decimal place 10^place, so
// that value ~ N x 10^place; "0" when it rounds to zero.
std::string round_to_place(double positive, int place) {
  if (positive == 0.0) return "0";
  Expansion x(positive);
  const int sig = x.lead() - place + 1;
  if (sig < 0) return "0";
  std::string digits;
  int exponent = 0;
  x.round(sig, digits, exponent);
  if (digits.empty()) return "0";
  digits.resize(static_cast<size_t>(exponent - place), '0');
  return digits;
}

// ---- Single fields ---------------------------------------------------------------

std::string stars(int w) {
  return std::string(static_cast<size_t>(std::max(w, 1)), '*');
}

// Right-justifies text in w columns; asterisks when it does not fit; w = 0
// keeps the text as it is.
std::string justify(const std::string& text, int w) {
  if (w <= 0) return text;
  if (static_cast<int>(text.size()) > w) return stars(w);
  return std::string(static_cast<size_t>(w) - text.size(), ' ') + text;
}

std::string sign_text(bool negative, bool plus) {
  return negative ? "-" : (plus ? "+" : "");
}

// Infinity and NaN: "Infinity" when the field allows, else "Inf"; "NaN".
std::string nonfinite_text(double value, int w, bool plus) {
  if (std::isnan(value)) return justify("NaN", w);
  const std::string sign = sign_text(std::signbit(value), plus);
  const int room = w - static_cast<int>(sign.size());
  if (w <= 0 || room >= 8) return justify(sign + "Infinity", w);
  if (room >= 3) return justify(sign + "Inf", w);
  return stars(w);
}

std::string integer_field(int64_t value, int w, int m, bool plus) {
  const uint64_t magnitude =
      value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  if (m == 0 && value == 0) digits.clear();
  if (m > static_cast<int>(digits.size()))
    digits.insert(0, static_cast<size_t>(m) - digits.size(), '0');
  return justify(sign_text(value < 0, plus) + digits, w);
}

std::string fixed_field(double value, int w, int d, int scale, bool plus) {
  if (!std::isfinite(value)) return nonfinite_text(value, w, plus);
  if (d < 0) return stars(w);
  // External value = |value| x 10^scale rounded to d decimals = N x 10^-d.
  const std::string n = round_to_place(std::fabs(value), -(d + scale));
  const size_t decimals = static_cast<size_t>(d);
  std::string whole, fraction;
  if (n.size() > decimals) {
    whole = n.substr(0, n.size() - decimals);
    fraction = n.substr(n.size() - decimals);
  } else {
    fraction = std::string(decimals - n.size(), '0') + n;
  }
  const size_t first = whole.find_first_not_of('0');
  whole = first == std::string::npos ? "" : whole.substr(first);
  const std::string sign = sign_text(std::signbit(value), plus);
  if (!whole.empty()) return justify(sign + whole + "." + fraction, w);
  // The zero before the point is optional: left out when the field is too narrow.
  const std::string with_zero = sign + "0." + fraction;
  if (w <= 0 || static_cast<int>(with_zero.size()) <= w) return justify(with_zero, w);
  return justify(sign + "." + fraction, w);
}

// E, D and ES fields. es selects the scientific form (one non-zero digit before
// the point, scale factor ignored).
std::string exponent_field(double value, int w, int d, int e, int scale, char letter, bool es,
                           bool plus) {
  if (!std::isfinite(value)) return nonfinite_text(value, w, plus);
  if (d < 0) return stars(w);
  if (es) scale = 1;
  if (!es && (scale <= -d || scale >= d + 2)) return stars(w);
  const int sig = scale > 0 ? d + 1 : d + scale;
  std::string digits(static_cast<size_t>(sig), '0');
  int shown_exponent = 0;
  if (value != 0.0) {
    int exponent = 0;
    Expansion(std::fabs(value)).round(sig, digits, exponent);
    shown_exponent = exponent - scale;
  }
  std::string mantissa;
  if (scale > 0) {
    mantissa = digits.substr(0, static_cast<size_t>(scale)) + "." +
               digits.substr(static_cast<size_t>(scale));
  } else {
    mantissa = "0." + std::string(static_cast<size_t>(-scale), '0') + digits;
  }
  // Exponent: E+dd up to 99, then +ddd without the letter; Ew.dEe gives e digits.
  const int magnitude = std::abs(shown_exponent);
  std::string exponent_text(1, shown_exponent < 0 ? '-' : '+');
  int digit_count = e;
  if (e <= 0) {
    if (magnitude > 999) return stars(w);
    digit_count = magnitude <= 99 ? 2 : 3;
  } else if (e < 10 && magnitude >= static_cast<int>(std::pow(10, e))) {
    return stars(w);
  }
  if (e > 0 || magnitude <= 99) exponent_text.insert(0, 1, letter);
  const std::string exponent_digits = std::to_string(magnitude);
  exponent_text.append(
      static_cast<size_t>(digit_count) -
          std::min<size_t>(exponent_digits.size(), static_cast<size_t>(digit_count)),
      '0');
  exponent_text += exponent_digits;
  const std::string sign = sign_text(std::signbit(value), plus);
  std::string text = sign + mantissa + exponent_text;
  if (w > 0 && static_cast<int>(text.size()) > w && mantissa[0] == '0')
    text = sign + mantissa.substr(1) + exponent_text;  // optional leading zero
  return justify(text, w);
}

std::string text_field(std::string_view text, int w) {
  if (w < 0) return std::string(text);
  const size_t width = static_cast<size_t>(w);
  if (text.size() >= width) return std::string(text.substr(0, width));
  return std::string(width - text.size(), ' ') + std::string(text);
}

// ---- Format texts -----------------------------------------------------------------

enum class Op {
  kInteger,
  kFixed,
  kExponent,
  kScientific,
  kText,  // data descriptors
  kSkip,
  kTab,
  kTabLeft,
  kTabRight,
  kScale,
  kSlash,
  kColon,
  kLiteral,
  kSign,
  kGroup,
};
enum class SignMode { kDefault, kPlus };

struct Node {
  Op op = Op::kLiteral;
  int repeat = 1;
  int w = -1, d = -1, e = 0, m = -1;
  char letter = 'E';
  SignMode sign = SignMode::kDefault;
  std::string literal;
  std::vector<Node> children;
};

struct Format {
  bool valid = false;
  std::vector<Node> nodes;
  size_t reversion = 0;  // last top-level group, else 0
};

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Format parse() {
    Format f;
    skip_blanks();
    if (!take('(')) return f;
    if (!parse_list(f.nodes)) return f;
    skip_blanks();
    if (pos_ != text_.size()) return f;
    for (size_t i = 0; i < f.nodes.size(); ++i)
      if (f.nodes[i].op == Op::kGroup) f.reversion = i;
    f.valid = true;
    return f;
  }

 private:
  static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  char peek() {
    skip_blanks();
    return pos_ < text_.size() ? upper(text_[pos_]) : '\0';
  }
  bool take(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  // Unsigned integer; -1 when there is none.
  int number() {
    skip_blanks();
    int value = -1;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      value = (value < 0 ? 0 : value * 10) + (text_[pos_++] - '0');
      if (value > 100000000) return -2;
      skip_blanks();
    }
    return value;
  }

  // Items up to and including the closing parenthesis.
  bool parse_list(std::vector<Node>& list) {
    while (true) {
      const char c = peek();
      if (c == '\0') return false;
      if (c == ')') {
        ++pos_;
        return true;
      }
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (!parse_item(list)) return false;
    }
  }

  bool parse_item(std::vector<Node>& list) {
    bool negative = false;
    if (peek() == '-' || peek() == '+') negative = text_[pos_++] == '-';
    const int count = number();
    if (count == -2) return false;
    Node node;
    const char c = peek();
    if (c == '\0') return false;
    ++pos_;
    if (c == 'P') {
      if (count < 0) return false;
      node.op = Op::kScale;
      node.w = negative ? -count : count;
      list.push_back(std::move(node));
      return true;
    }
    if (negative || count == 0) return false;
    const int repeat = count < 0 ? 1 : count;
    switch (c) {
      case '(':
        node.op = Op::kGroup;
        node.repeat = repeat;
        if (!parse_list(node.children)) return false;
        break;
      case '\'':
      case '"':
        if (count >= 0) return false;
        node.op = Op::kLiteral;
        if (!parse_quoted(c, node)) return false;
        break;
      case 'H':
        if (count < 0 || pos_ + static_cast<size_t>(count) > text_.size()) return false;
        node.op = Op::kLiteral;
        node.literal = std::string(text_.substr(pos_, static_cast<size_t>(count)));
        pos_ += static_cast<size_t>(count);
        break;
      case 'X':
        node.op = Op::kSkip;
        node.w = repeat;
        break;
      case '/':
        node.op = Op::kSlash;
        node.repeat = repeat;
        break;
      case ':':
        if (count >= 0) return false;
        node.op = Op::kColon;
        break;
      case 'T':
        if (count >= 0 || !parse_tab(node)) return false;
        break;
      case 'S':
        if (count >= 0) return false;
        node.op = Op::kSign;
        if (take('P')) {
          node.sign = SignMode::kPlus;
        } else {
          take('S');
        }
        break;
      default:
        node.repeat = repeat;
        if (!parse_data(c, node)) return false;
    }
    list.push_back(std::move(node));
    return true;
  }

  bool parse_quoted(char quote, Node& node) {
    while (pos_ < text_.size()) {
      const char ch = text_[pos_++];
      if (ch != quote) {
        node.literal.push_back(ch);
      } else if (pos_ < text_.size() && text_[pos_] == quote) {
        node.literal.push_back(quote);
        ++pos_;
      } else {
        return true;
      }
    }
    return false;
  }

  bool parse_tab(Node& node) {
    node.op = Op::kTab;
    if (take('L'))
      node.op = Op::kTabLeft;
    else if (take('R'))
      node.op = Op::kTabRight;
    node.w = number();
    return node.w >= (node.op == Op::kTab ? 1 : 0);
  }

  // I, F, E, ES, D and A with their width, digits and exponent digits.
  bool parse_data(char c, Node& node) {
    switch (c) {
      case 'I':
        node.op = Op::kInteger;
        node.w = number();
        if (node.w < 0) return false;
        if (take('.') && (node.m = number()) < 0) return false;
        return true;
      case 'A':
        node.op = Op::kText;
        node.w = number();
        return node.w != 0 && node.w != -2;
      case 'F':
        node.op = Op::kFixed;
        return width_and_digits(node);
      case 'D':
        node.op = Op::kExponent;
        node.letter = 'D';
        return width_and_digits(node);
      case 'E':
        node.op = take('S') ? Op::kScientific : Op::kExponent;
        if (!width_and_digits(node)) return false;
        if (take('E') && (node.e = number()) <= 0) return false;
        return node.w > 0;
      default:
        return false;
    }
  }
  bool width_and_digits(Node& node) {
    node.w = number();
    if (node.w < 0 || !take('.')) return false;
    node.d = number();
    return node.d >= 0;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

const Format& parsed_format(std::string_view text) {
  // Each thread keeps its own cache, so writers on worker threads need no lock.
  thread_local std::unordered_map<std::string, Format> cache;
  auto it = cache.find(std::string(text));
  if (it == cache.end()) it = cache.emplace(std::string(text), Parser(text).parse()).first;
  if (!it->second.valid) {
    std::printf(" Invalid format text: %.*s\n", static_cast<int>(text.size()), text.data());
    stop_code_(1);
  }
  return it->second;
}

// Applies a parsed format to the values, record by record.
class Runner {
 public:
  Runner(const Format& format, std::span<const FortItem> items) : format_(format), items_(items) {}

  std::string run() {
    bool more = run_list(format_.nodes, 0);
    while (more && next_ < items_.size() && consumed_) {
      end_record();
      consumed_ = false;
      more = run_list(format_.nodes, format_.reversion);
    }
    return out_ + record_;
  }

 private:
  // false when the output stops (values exhausted at a data descriptor or ':').
  bool run_list(const std::vector<Node>& list, size_t from) {
    for (size_t i = from; i < list.size(); ++i)
      if (!run_node(list[i])) return false;
    return true;
  }

  bool run_node(const Node& node) {
    switch (node.op) {
      case Op::kGroup:
        for (int r = 0; r < node.repeat; ++r)
          if (!run_list(node.children, 0)) return false;
        return true;
      case Op::kSkip:
        pos_ += static_cast<size_t>(node.w);
        return true;
      case Op::kTab:
        pos_ = static_cast<size_t>(node.w - 1);
        return true;
      case Op::kTabLeft:
        pos_ -= std::min(pos_, static_cast<size_t>(node.w));
        return true;
      case Op::kTabRight:
        pos_ += static_cast<size_t>(node.w);
        return true;
      case Op::kScale:
        scale_ = node.w;
        return true;
      case Op::kSign:
        sign_ = node.sign;
        return true;
      case Op::kLiteral:
        put(node.literal);
        return true;
      case Op::kColon:
        return next_ < items_.size();
      case Op::kSlash:
        for (int r = 0; r < node.repeat; ++r) end_record();
        return true;
      default:
        for (int r = 0; r < node.repeat; ++r) {
          if (next_ >= items_.size()) return false;
          put(field(node, items_[next_++]));
          consumed_ = true;
        }
        return true;
    }
  }

  std::string field(const Node& node, const FortItem& item) const {
    using Kind = FortItem::Kind;
    const bool plus = sign_ == SignMode::kPlus;
    const bool number = item.kind() != Kind::kText;
    switch (node.op) {
      case Op::kInteger:
        if (item.kind() != Kind::kInteger) return stars(node.w);
        return integer_field(item.integer(), node.w, node.m, plus);
      case Op::kFixed:
        return number ? fixed_field(item.real(), node.w, node.d, scale_, plus) : stars(node.w);
      case Op::kExponent:
      case Op::kScientific:
        if (!number) return stars(node.w);
        return exponent_field(item.real(), node.w, node.d, node.e, scale_, node.letter,
                              node.op == Op::kScientific, plus);
      default:
        return number ? stars(node.w) : text_field(item.text(), node.w);
    }
  }

  // Writes at the current position; positions skipped over become blanks.
  void put(std::string_view text) {
    if (pos_ > record_.size()) record_.append(pos_ - record_.size(), ' ');
    const size_t overlap = std::min(text.size(), record_.size() - pos_);
    record_.replace(pos_, overlap, text.substr(0, overlap));
    record_.append(text.substr(overlap));
    pos_ += text.size();
  }
  void end_record() {
    out_ += record_;
    out_ += '\n';
    record_.clear();
    pos_ = 0;
  }

  const Format& format_;
  std::span<const FortItem> items_;
  size_t next_ = 0;
  bool consumed_ = false;
  std::string out_, record_;
  size_t pos_ = 0;
  int scale_ = 0;
  SignMode sign_ = SignMode::kDefault;
};

void write_lines(int unit, std::string_view text) {
  size_t from = 0;
  while (true) {
    const size_t nl = text.find('\n', from);
    unit_write_line(unit, text.substr(from, nl == std::string_view::npos ? nl : nl - from));
    if (nl == std::string_view::npos) return;
    from = nl + 1;
  }
}

}  // namespace

std::string fortran_format(std::string_view format, std::span<const FortItem> items) {
  return Runner(parsed_format(format), items).run();
}
std::string fortran_format(std::string_view format, std::initializer_list<FortItem> items) {
  return fortran_format(format, std::span<const FortItem>(items.begin(), items.size()));
}

void fwrite_unit(int unit, std::string_view format, std::span<const FortItem> items) {
  write_lines(unit, fortran_format(format, items));
}
void fwrite_unit(int unit, std::string_view format, std::initializer_list<FortItem> items) {
  fwrite_unit(unit, format, std::span<const FortItem>(items.begin(), items.size()));
}

std::string list_directed(std::span<const FortItem> items) {
  std::string line;
  for (const FortItem& item : items) {
    line += ' ';
    switch (item.kind()) {
      case FortItem::Kind::kText:
        line += item.text();
        break;
      case FortItem::Kind::kInteger:
        line += std::to_string(item.integer());
        break;
      case FortItem::Kind::kReal: {
        // Full double precision: the shortest text that reads back to the same value.
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, item.real());
        line.append(buffer, result.ptr);
        break;
      }
    }
  }
  return line;
}
std::string list_directed(std::initializer_list<FortItem> items) {
  return list_directed(std::span<const FortItem>(items.begin(), items.size()));
}
void list_write_items(int unit, std::initializer_list<FortItem> items) {
  unit_write_line(unit, list_directed(items));
}

std::string fort_i(int64_t value, int w, int m) {
  return integer_field(value, w, m, false);
}
std::string fort_f(double value, int w, int d, int scale) {
  return fixed_field(value, w, d, scale, false);
}
std::string fort_e(double value, int w, int d, int e, int scale) {
  return exponent_field(value, w, d, e, scale, 'E', false, false);
}
std::string fort_es(double value, int w, int d, int e) {
  return exponent_field(value, w, d, e, 1, 'E', true, false);
}
std::string fort_a(std::string_view text, int w) {
  return text_field(text, w);
}

std::string_view left_adjusted(std::string_view text, bool trim_right) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  text.remove_prefix(first);
  if (trim_right) text.remove_suffix(text.size() - 1 - text.find_last_not_of(' '));
  return text;
}
