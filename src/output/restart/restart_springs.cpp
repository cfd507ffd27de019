// The spring block of the keyword-deck restart.
#include "output/restart/restart_springs.h"

#include <string>
#include <string_view>

#include "curves.h"
#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "mesh_access.h"
#include "output/restart/restart_lines.h"

namespace {

// Every field is built in a buffer of this width.
constexpr size_t kFieldWidth = 20;
constexpr size_t kLineWidth = 160;

// Left-adjusting comes before the cut, so leading blanks do not use up the field width.
std::string field(std::string text) {
  std::string out(left_adjusted(text));
  if (out.size() > kFieldWidth) out.resize(kFieldWidth);
  return out;
}
std::string real_field(double value) {
  return field(fort_e(value, 12, 5));
}
// A function field names the user ID of the function's record.
std::string function_field(int32_t index) {
  // For a record with user ID 12 the field reads "fcn(12)".
  return field(
      "fcn(" +
      std::to_string(db_at(slot::ip_lc_idat, kCurveRecordWords * (index - 1) + kCurveUserId)) +
      ")");
}
// The cast drops the fraction, so half is added away from zero first: 2.7 gives 3 and -2.7 gives
// -3.
int32_t rounded(double value) {
  return static_cast<int32_t>(value < 0.0 ? value - 0.5 : value + 0.5);
}

}  // namespace

// Builds the free-form card of spring i (1-based) from its 20 real words. Two values change on the
// way out: r[0] is doubled, so 0.5 is written as 1.0, and a constant stiffness is written as
// -r[2].
std::string restart_spring_card(int32_t i) {
  const double* r = &db_at(slot::ip_spring_data, 20LL * (i - 1) + 1);
  // The pointer array gives a position in the node list, and the list gives the internal node
  // number; the second end works the same way.
  const int32_t first = db_at(slot::ip_spring_sn, db_at(slot::ip_spring_ptr_sn, i));
  const int32_t second = db_at(slot::ip_spring_mn, db_at(slot::ip_spring_ptr_mn, i));
  // These words hold curve indices stored as reals. Zero selects the constant value, any other
  // index the function field.
  const int32_t stiffness = rounded(r[7]), damping = rounded(r[8]);
  const std::string fields[9] = {
      field(std::to_string(db_at(slot::ip_spring_i2u, i))),
      field(std::to_string(node_i2u_(first))),
      field(std::to_string(node_i2u_(second))),
      real_field(2.0 * r[0]),
      stiffness == 0 ? real_field(-r[2]) : function_field(stiffness),
      damping == 0 ? real_field(r[3]) : function_field(damping),
      real_field(r[4]),
      field(std::to_string(rounded(r[6]))),
      real_field(r[1]),
  };
  std::string line;
  for (int k = 0; k < 9; ++k) {
    if (k > 0) line += ", ";
    line += fields[k];
  }
  // Nine fields of up to 20 characters and eight separators of two could reach 196, so the line is
  // cut at its end.
  if (line.size() > kLineWidth) line.resize(kLineWidth);
  return line;
}

// Writes the springs that have not failed and have both ends in the mask. The keyword and *END are
// written even when no spring qualifies. The long writer is used because a card can exceed 80
// characters.
void write_restart_spring_(std::span<const int32_t> node_mask, int32_t unit) {
  write_restart_line_long_("*CONNECTOR_SPRING", unit);
  const int32_t n = ig(kSpringCount);
  const auto in_mask = [&](int32_t node) {
    // Only a mask value of exactly 1 selects a node; other nonzero values do not.
    return node >= 1 && static_cast<size_t>(node) <= node_mask.size() && node_mask[node - 1] == 1;
  };
  for (int32_t i = 1; i <= n; ++i) {
    if (db_at(slot::ip_spring_fail, i) == 1) continue;
    const int32_t first = db_at(slot::ip_spring_sn, db_at(slot::ip_spring_ptr_sn, i));
    const int32_t second = db_at(slot::ip_spring_mn, db_at(slot::ip_spring_ptr_mn, i));
    if (!in_mask(first) || !in_mask(second)) continue;
    write_restart_line_long_(restart_spring_card(i), unit);
  }
  write_restart_line_long_("*END", unit);
}
