// Curve and function references of the material types 21 to 66: before the
// echo every reference becomes the internal index of its curve or function,
// a reference that names nothing stops the run at its card and field, an
// expression function moves the stress update of the types run on the GPU to
// the CPU, and Young's modulus and Poisson's ratio given as curves take their
// values at abscissa 0.
#include <cmath>

#include "curves.h"
#include "globals.h"
#include "keyword_ids.h"
#include "materials/cards/material_cards_internal.h"
#include "materials/cards/material_type_rows.h"
#include "messages.h"

namespace {

struct References {
  MaterialContext& m;
  bool gpu_rule = false;  // an expression function clears the GPU flag
  bool found_young = false, found_poisson = false;

  int32_t find(int32_t id, int32_t slot) {
    if (id == 0) return 0;
    const int32_t index = curve_u2i_(id, 0);
    if (index == 0) refuse_slot(m, slot, kMsgInvalidCurveFunctionId);
    if (gpu_rule && function_type_(index) != kCurveTabulated) ig(kStressOnGpu) = 0;
    return index;
  }

  // The slot itself names the curve; its user ID is kept for the echo.
  void slot(int32_t s, bool required, bool truncate = false) {
    const double v = m.record[s];
    const int32_t id = truncate ? row_truncated(v) : row_rounded(v);
    m.slot_ids[s] = id;
    if (id == 0 && required) refuse_slot(m, s, kMsgInvalidCurveFunctionId);
    m.record[s] = single_precision(find(id, s));
  }

  // The parameter of slot `from` was given as a curve: its index goes to
  // slot `to`, 0 without a curve. keep: the slot is written only when a
  // curve is named (for index slots past the cards, which nothing else
  // fills; a card field's own value is never taken for a curve index).
  void in_place(int32_t from, int32_t to, bool keep = false) {
    const int32_t index = find(m.functions[from], from);
    if (index == 0 && keep) return;
    m.record[to] = single_precision(index);
    if (index != 0 && from == 1) found_young = true;
    if (index != 0 && from == 2) found_poisson = true;
  }
  void in_place_run(int32_t from, int32_t to, int32_t count, bool keep = false) {
    for (int32_t k = 0; k < count; ++k) in_place(from + k, to + k, keep);
  }

  // Young's modulus and Poisson's ratio from their curves at abscissa 0, and
  // the moduli of the current values.
  void moduli(int32_t young_slot, int32_t poisson_slot, bool write_back) {
    double* r = m.record;
    if (found_young) load_curve_(row_rounded(r[young_slot]), 0.0, m.young);
    if (found_poisson) load_curve_(row_rounded(r[poisson_slot]), 0.0, m.nu);
    m.shear = 0.5 * m.young / (m.nu + 1.0);
    m.bulk = (m.young / 3.0) / (1.0 - 2.0 * m.nu);
    if (write_back) r[1] = m.young, r[2] = m.nu;
  }
};

// The fibre curve of type 25 is named under the material keyword family
// without a card position.
void fibre_curve(MaterialContext& m) {
  const int32_t id = row_truncated(m.record[14]);
  m.slot_ids[14] = id;
  const int32_t index = id == 0 ? 0 : curve_u2i_(id, 0);
  if (index == 0) error0_(kKeywordMat, m.command, 0, 0, kMsgInvalidCurveFunctionId, 1);
  m.record[14] = single_precision(index);
}

}  // namespace

void resolve_curve_references(MaterialContext& m) {
  References refs{m};
  switch (m.type) {
    case 21:
      if (m.record[25] != 0.0) refs.slot(25, false, true);
      break;
    case 24:
      refs.gpu_rule = true;
      refs.in_place(1, 21);
      refs.in_place(2, 22);
      refs.in_place_run(6, 26, 7);
      refs.moduli(21, 22, false);
      break;
    case 25:
      fibre_curve(m);
      break;
    case 27:
      refs.gpu_rule = true;
      refs.slot(6, false);
      refs.slot(7, false);
      refs.in_place(1, 30);
      refs.in_place(2, 31);
      break;
    case 32:
      refs.slot(11, false);
      break;
    case 33:
      refs.gpu_rule = true;
      refs.slot(6, true);
      refs.in_place_run(7, 23, 4);
      break;
    case 38:
      refs.slot(6, true, true);
      refs.in_place(10, 13);
      break;
    case 39:
      refs.slot(10, true, true);
      break;
    case 41:
    case 54:
      refs.gpu_rule = true;
      refs.in_place(1, 30);
      refs.in_place(2, 31);
      refs.moduli(30, 31, false);
      break;
    case 45:
      refs.slot(7, true);
      refs.slot(8, false);
      break;
    case 48:
      refs.gpu_rule = true;
      refs.slot(26, false);
      refs.in_place(1, 32);
      refs.in_place(2, 33);
      ig(kTripMaterialPresent) = 1;
      break;
    case 50:
      refs.gpu_rule = true;
      refs.in_place(1, 30);
      refs.in_place(2, 31);
      refs.in_place_run(6, 32, 4);
      for (int32_t s : {36, 37, 38}) m.record[s] = 0.0;
      refs.moduli(30, 31, true);
      break;
    case 52:
      refs.slot(27, true);  // the Burgers vector is read every step
      refs.in_place(1, 37);
      refs.in_place(2, 38);
      refs.moduli(37, 38, true);
      break;
    case 55:
      refs.in_place(12, 29);
      break;
    case 56:
      refs.gpu_rule = true;
      refs.in_place(1, 100);
      refs.in_place(2, 101);
      refs.moduli(100, 101, false);
      break;
    case 61:
      refs.gpu_rule = true;
      refs.slot(8, false);
      refs.slot(25, false);
      refs.slot(26, false);
      break;
    case 63:
      refs.in_place(19, 28);
      break;
    case 64:
      refs.in_place(1, 101, true);
      refs.in_place(2, 102, true);
      refs.in_place_run(6, 106, 16, true);
      break;
    case 65:
      refs.slot(6, true);  // the stress comes from the energy function alone
      break;
    case 66:
      if (m.record[6] != 0.0) refs.slot(6, false);
      break;
    default:
      break;
  }
}
