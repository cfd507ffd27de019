// Echo rows of the later material types and the helpers their steps share.
#include "materials/cards/material_type_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "globals.h"
#include "materials_entry.h"
#include "messages.h"

// NaN becomes 0 and out-of-range values saturate, because casting a double that int32_t cannot
// hold is undefined. Halves round away from zero: 2.5 gives 3, -2.5 gives -3, and 3e9 gives
// 2147483647.
int32_t row_rounded(double x) {
  if (std::isnan(x)) return 0;
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::clamp(std::round(x), kLow, kHigh));
}

// Same guards as row_rounded, but the fraction is dropped toward zero: 2.7 gives 2, -2.7 gives -2.
int32_t row_truncated(double x) {
  if (std::isnan(x)) return 0;
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::clamp(std::trunc(x), kLow, kHigh));
}

namespace {

// Slots 0 to 2 come from the context's working values, so the echo shows those even where the
// record differs.
double working_or_slot(const MaterialContext& m, int32_t slot) {
  switch (slot) {
    case 0:
      return m.rho;
    case 1:
      return m.young;
    case 2:
      return m.nu;
    default:
      return m.record[slot];
  }
}

}  // namespace

// Rows print in list order. The slot indexes the arrays without a general range check; the density
// to bulk kinds ignore it.
void echo_type_rows(const MaterialContext& m, std::initializer_list<TypeRow> rows) {
  const double* r = m.record;
  for (const TypeRow& row : rows) {
    const int32_t s = row.slot;
    switch (row.kind) {
      case RowKind::kReal:
        echo_real(row.label, r[s]);
        break;
      case RowKind::kRounded:
        echo_integer(row.label, row_rounded(r[s]));
        break;
      case RowKind::kTruncated:
        echo_integer(row.label, row_truncated(r[s]));
        break;
      case RowKind::kCurve:
        // Slots from 64 up echo 0 instead of indexing slot_ids.
        echo_integer(row.label, s < 64 ? m.slot_ids[s] : 0);
        break;
      case RowKind::kFunction:
        // A non-zero function ID is echoed in place of the number, under its own label.
        if (m.functions[s] != 0)
          echo_integer(row.function_label, m.functions[s]);
        else
          echo_real(row.label, working_or_slot(m, s));
        break;
      case RowKind::kFunctionId:
        echo_integer(row.label, m.functions[s]);
        break;
      case RowKind::kDensity:
        echo_real(row.label, m.rho);
        break;
      case RowKind::kYoung:
        echo_real(row.label, m.young);
        break;
      case RowKind::kPoisson:
        echo_real(row.label, m.nu);
        break;
      case RowKind::kShear:
        echo_real(row.label, m.shear);
        break;
      case RowKind::kBulk:
        echo_real(row.label, m.bulk);
        break;
    }
  }
}

// Slots count from 0 but the position lookup counts from 1, so slot 6 is passed as 7. The title
// count then shifts the reported card.
void refuse_slot(const MaterialContext& m, int32_t slot, int32_t message) {
  int32_t card = 0, field = 0;
  mat_pos2row_and_col_(slot + 1, card, field);
  error0_(1000 + m.type, m.command, card + m.title, field, message, 1);
}

double rate_in_model_units() {
  return unit_rate();
}

// Large but finite, so subtracting it from itself gives 0, where infinity would give NaN.
double unlimited() {
  return 1e20;
}

// Both flags are global and only ever set here, so repeated calls change nothing further.
void brittle_stress_cracks() {
  ig(kBrittleDamageOn) = 1;
  ig(kStressCrackDirection) = 1;
}
