// Fast "Ew.d" fields. std::to_chars gives the d significant digits correctly
// rounded; it breaks exact ties to even, where the Fortran fields round away
// from zero, so a value whose next digit could be an exact tie takes the full
// formatter.
#include "row_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "fortio.h"

void append_e_field(std::string& row, double value, int w, int d) {
  if (!std::isfinite(value) || value == 0.0 || d < 1 || d > 17) {
    row += fort_e(value, w, d);
    return;
  }
  char longer[64];
  auto more =
      std::to_chars(longer, longer + sizeof longer, value, std::chars_format::scientific, d);
  // d + 1 significant digits ending in 5: possibly an exact tie.
  const char* e_more =
      std::find(static_cast<const char*>(longer), static_cast<const char*>(more.ptr), 'e');
  if (more.ec != std::errc() || *(e_more - 1) == '5') {
    row += fort_e(value, w, d);
    return;
  }
  char digits[64];
  auto done =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, d - 1);
  const char* end = done.ptr;
  const char* e_pos = std::find(static_cast<const char*>(digits), end, 'e');
  // The text is d.ddd...e[+-]xx: the field's exponent is one more.
  int shown = 0;
  for (const char* q = e_pos + 2; q < end; ++q) shown = 10 * shown + (*q - '0');
  const int exponent = (e_pos[1] == '-' ? -shown : shown) + 1;
  const int magnitude = std::abs(exponent);
  // Fields wider than w, or exponents beyond three digits, take the full path.
  const int length = (value < 0 ? 1 : 0) + 2 + d + 4;  // sign, "0.", digits, exponent
  if (length > w || magnitude > 999) {
    row += fort_e(value, w, d);
    return;
  }
  row.append(static_cast<size_t>(w - length), ' ');
  if (value < 0) row += '-';
  row += "0.";
  const char* p = digits + (value < 0 ? 1 : 0);
  for (; p < e_pos; ++p)
    if (*p != '.') row += *p;
  char exp_text[8];
  if (magnitude <= 99) {
    exp_text[0] = 'E';
    exp_text[1] = exponent < 0 ? '-' : '+';
    exp_text[2] = static_cast<char>('0' + magnitude / 10);
    exp_text[3] = static_cast<char>('0' + magnitude % 10);
  } else {
    exp_text[0] = exponent < 0 ? '-' : '+';
    exp_text[1] = static_cast<char>('0' + magnitude / 100);
    exp_text[2] = static_cast<char>('0' + magnitude / 10 % 10);
    exp_text[3] = static_cast<char>('0' + magnitude % 10);
  }
  row.append(exp_text, 4);
}
