// Parameter descriptions (80 characters per parameter in ip_parm_cname) and the
// 13-character value texts of the parameter listing.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "database.h"

namespace {

// The description field of parameter k, or an empty span when the array has
// no room for it.
std::span<char> description_field(int32_t k) {
  const DbView<char> names = db_view(slot::ip_parm_cname);
  const int64_t end = int64_t{k} * kParameterDescriptionWidth;
  if (k < 1 || end > names.size()) return {};
  return names.span().subspan(static_cast<size_t>(end - kParameterDescriptionWidth),
                              kParameterDescriptionWidth);
}

// Writes `body` left-adjusted into characters 2..13 of text and the sign into
// character 1.
void place_value_text(std::span<char> text, bool negative, const std::string& body) {
  std::string out(kValueTextWidth, ' ');
  if (negative) out[0] = '-';
  const size_t begin = body.find_first_not_of(' ');
  if (begin != std::string::npos) {
    const std::string digits = body.substr(begin);
    std::copy_n(digits.begin(), std::min<size_t>(digits.size(), kValueTextWidth - 1),
                out.begin() + 1);
  }
  std::fill(text.begin(), text.end(), ' ');
  std::copy_n(out.begin(), std::min(text.size(), out.size()), text.begin());
}

}  // namespace

void store_parameter_description_(int32_t k, std::string_view line, int32_t p, int32_t q) {
  if (q <= p + 1) return;
  const std::span<char> field = description_field(k);
  if (field.empty()) return;
  // Characters p + 1 .. q - 1 (counted from 1), cut to the line and the field.
  const int64_t first = std::max<int64_t>(p, 0);
  const int64_t last = std::min<int64_t>(int64_t{q} - 1, static_cast<int64_t>(line.size()));
  if (last <= first) return;
  const size_t length = std::min<size_t>(static_cast<size_t>(last - first), field.size());
  std::copy_n(line.begin() + first, length, field.begin());
  // A shorter description replaces a longer one whole.
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(length), field.end(), ' ');
}

void get_parameter_description_(int32_t k, std::span<char> text) {
  std::fill(text.begin(), text.end(), ' ');
  const std::span<char> field = description_field(k);
  std::copy_n(field.begin(), std::min(field.size(), text.size()), text.begin());
}

void write_rval_to_string_(double x, std::span<char> text) {
  const double a = std::fabs(x);
  const double lower = static_cast<double>(1.0e-5f);
  char buffer[64];
  std::string body;
  if (x == 0.0 || (a > lower && a < 100000.0)) {
    int decimals = 8;
    if (x != 0.0) decimals = std::clamp(static_cast<int>(7.0 - std::log10(a)), 1, 8);
    std::snprintf(buffer, sizeof buffer, "%12.*f", decimals, a);
    body = buffer;
    // Blank the trailing zeros, keeping one digit behind the point.
    for (size_t c = body.size(); c-- > 1;) {
      if (body[c] == ' ') continue;
      if (body[c] != '0' || body[c - 1] == '.') break;
      body[c] = ' ';
    }
  } else {
    // One digit, the point, three digits and a signed exponent: 1.235E+05.
    std::snprintf(buffer, sizeof buffer, "%.3E", a);
    body = buffer;
  }
  place_value_text(text, x < 0.0, body);
}

void write_ival_to_string_(int32_t i, std::span<char> text) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d", i);
  const std::string digits = buffer;
  std::string out = i < 0 ? digits : " " + digits;
  out.resize(kValueTextWidth, ' ');
  std::fill(text.begin(), text.end(), ' ');
  std::copy_n(out.begin(), std::min(text.size(), out.size()), text.begin());
}
