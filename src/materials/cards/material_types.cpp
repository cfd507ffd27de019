// Type-specific step of the material cards: the "Type" row, the slots each
// type echoes under which label, its defaults, derived values and checks.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "curves.h"
#include "globals.h"
#include "logs.h"
#include "material_layout.h"
#include "materials/cards/material_cards_internal.h"
#include "materials_entry.h"
#include "messages.h"

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The value has to lie within the int32_t
// range, because nothing here saturates.
int32_t rounded(double x) {
  return static_cast<int32_t>(std::lround(x));
}

// One echoed slot: the label and whether the value is written as an integer.
struct EchoRow {
  // An int8_t reaches slot 127 at most; a higher slot in a row list needs a wider type.
  int8_t slot;
  std::string_view label;
  bool integer = false;
};

// Rows are written in list order with the slot contents at the moment of the call. Defaults set
// before the call therefore show up in the echo, while later changes to a slot do not.
void echo_rows(const double* r, std::initializer_list<EchoRow> rows) {
  for (const EchoRow& row : rows) {
    if (row.integer)
      echo_integer(row.label, rounded(r[row.slot]));
    else
      echo_real(row.label, r[row.slot]);
  }
}

// Takes the working values held in the context, not slots 0 to 2, so it suits the types whose
// first three slots really are density, Young's modulus and Poisson's ratio.
void echo_elastic_constants(const MaterialContext& m) {
  echo_real("Density", m.rho);
  echo_real("Young's modulus", m.young);
  echo_real("Poisson's ratio", m.nu);
}

std::string_view type_name(int32_t t);

// Hardening curve of types 3, 6 and 22 (slot 6): the curve or function ID is
// replaced by its internal index; the echo shows the ID of the card.
int32_t resolve_hardening_curve(MaterialContext& m) {
  // Read before slot 6 is overwritten below; the caller stores the returned ID in curve_ids[0] for
  // the echo.
  const int32_t id = static_cast<int32_t>(m.record[6]);
  // ID 0 skips the lookup and gives index 0, so a curve left out and an ID that names nothing end
  // in the same error.
  const int32_t index = id == 0 ? 0 : curve_u2i_(id, 0);
  // The message number is 1000 plus the type, e.g. 1003 for type 3. m.title is added to the card
  // number so that it counts the title as well.
  if (index == 0) error0_(1000 + m.type, m.command, 2 + m.title, 1, kMsgInvalidCurveFunctionId, 1);
  // From here on slot 6 holds an index. Code that runs later must not look it up as an ID again.
  m.record[6] = single_precision(index);
  return id;
}

// Initial and lowest yield stress of a tabulated hardening curve.
void curve_yield(MaterialContext& m, int32_t index) {
  // y0 is the curve's value at abscissa 0 and lo its minimum from 0 to 1e20, so a softening curve
  // gives a lowest yield below the initial one. hi is there to satisfy the call and is dropped.
  double y0 = 0.0, lo = 0.0, hi = 0.0;
  load_curve_(index, 0.0, y0);
  load_curve_min_max_(index, 0.0, 1e20, lo, hi);
  m.yield = y0;
  m.lowest_yield = lo;
}

// A card value the model cannot use stops the run, naming its card and field.
void refuse_value(const MaterialContext& m, int32_t slot) {
  // Slots count from 0 but the position lookup counts from 1, hence slot + 1: slot 8 is asked for
  // as position 9.
  int32_t card = 0, field = 0;
  mat_pos2row_and_col_(slot + 1, card, field);
  error0_(1000 + m.type, m.command, card + m.title, field, kMsgInvalidNumber, 1);
}

// Slots whose card value must not be negative; 0 keeps its meaning of "no
// effect" or "default".
void refuse_negative(const MaterialContext& m, std::initializer_list<int32_t> slots) {
  for (int32_t s : slots)
    if (m.record[s] < 0.0) refuse_value(m, s);
}

// Elastic card: a negative viscosity or filter time constant makes the
// viscous stress grow without bound, and a positive pressure cut-off would
// push an unloaded body apart.
void check_elastic_card(const MaterialContext& m) {
  // Slots 8 and 9 are the ones echoed as c and cdec.
  refuse_negative(m, {8, 9});
  if (m.record[11] > 0.0) refuse_value(m, 11);
}

// Checks come ahead of the first echo row, so a refused card is reported before any of its values
// are written. The rows damp and pc appear only when their slots are non-zero.
void type_elastic(MaterialContext& m) {
  check_elastic_card(m);
  const double* r = m.record;
  echo_elastic_constants(m);
  echo_rows(r, {{6, "a"}, {7, "b"}, {8, "c"}, {9, "cdec"}});
  if (r[10] != 0.0) echo_real("damp", r[10]);
  if (r[11] != 0.0) echo_real("pc", r[11]);
}

// Johnson-Cook card as written (a yield card left out, or one without
// strength, has been refused before). The hardening, rate and thermal
// constants and the heat values must not be negative; 0 keeps its meaning
// (C and m no effect, eps0, Cp and k default).
void check_jc_card(const MaterialContext& m) {
  // In echo labels these are A, B, n, C, m, eps0, Cp and k. T0 and Tm are left out here; type_jc
  // compares them with each other after Tm has its default.
  refuse_negative(m, {6, 7, 8, 9, 10, 13, 14, 15});
}

// The order matters: check the card, reconcile the heat values with slots 71 and 73, fill the
// defaults, echo, then derive the yield stresses. Echoing earlier would show zeros where the model
// uses defaults.
void type_jc(MaterialContext& m) {
  check_jc_card(m);
  double* r = m.record;
  const int32_t kw = 1002;
  // Slot 14 is the card's heat capacity and slot 71 the one it is reconciled with; in slot 71 both
  // 0 and 1e20 count as not given. A card value of 0 with 450 in slot 71 becomes 450, while 460 on
  // the card against 450 stops the run.
  if (r[14] == 0.0) {
    if (r[71] < 1e20) r[14] = r[71];
  } else if (r[71] != 0.0 && r[71] != 1e20 && r[71] != r[14]) {
    error0_(kw, m.command, 3 + m.title, 1, kMsgHeatCapacityMismatch, 1);
  }
  // A property that leaves its conversion out holds the default 0.9, which
  // neither conflicts with the card's k nor replaces it: the card's k is the
  // material's factor.
  if (r[15] == 0.0) {
    // Slot 73 may itself be 0, in which case the default of 0.9 further down still applies.
    r[15] = r[73];
  } else if (m.thermal_conversion_given && r[73] != r[15]) {
    error0_(kw, m.command, 3 + m.title, 2, kMsgHeatConversionFactorMismatch, 1);
  } else if (r[4] != 0.0) {
    // Reached when the property left its conversion out or both values already agree, so no
    // explicit property value is lost by the overwrite.
    r[73] = r[15];
  }
  // Must precede the comparison of T0 with Tm: with Tm left at 0, a T0 of 293 would be taken as
  // lying above the melting temperature.
  if (r[12] == 0.0) r[12] = single_precision(1e20);
  if (r[13] == 0.0) r[13] = unit_rate();
  // Has to follow the reconciliation above. Set earlier, the default would look like a value from
  // the card and could clash with the one in slot 73.
  if (r[15] == 0.0) r[15] = 0.9;
  echo_elastic_constants(m);
  echo_rows(r, {{6, "A"},
                {7, "B"},
                {8, "n"},
                {9, "C"},
                {10, "m"},
                {11, "T0"},
                {12, "Tm"},
                {13, "eps0"},
                {14, "Cp"},
                {15, "k"},
                {16, "d"},
                {17, "e"},
                {18, "Transition strain (WeldSim)"},
                {19, "Thermal softening limit"},
                {20, "Thermal node split limit"}});
  // A non-zero value in one of these slots is taken as a card written in the older layout. The
  // user gets a note and the run goes on.
  if (r[16] != 0.0 || r[21] != 0.0 || r[22] != 0.0) {
    for (std::string_view line :
         {"The *MAT_JC keyword input has changed from version 2.0. Damage parameters and",
          "element erosion flag are defined in *PROP_DAMAGE."})
      write_tattention_(line, static_cast<int32_t>(line.size()));
    write_battention_();
    ig(kAttentionWritten) = 1;
  }
  // Equal temperatures pass. Slot 11 is the sixth value of the card that starts at slot 6, hence
  // field 6.
  if (r[11] > r[12])
    error0_(kw, m.command, 2 + m.title, 6, kMsgReferenceAboveMeltingTemperature, 1);
  // A is the stress at zero plastic strain. Hardening with a B of 0 or more never takes the curve
  // below A, so A is the lowest yield stress too; for a negative B the lowest is set to 0.
  m.yield = r[6];
  m.lowest_yield = r[7] >= 0.0 ? r[6] : 0.0;
}

// Relies on resolve_hardening_curve having run: slot 6 already holds the internal index and
// curve_ids[0] the ID from the card.
void type_metal(MaterialContext& m) {
  double* r = m.record;
  const int32_t id = m.curve_ids[0];
  const int32_t index = rounded(r[6]);
  // The reference rate falls back to a plain 1.0 here, whereas type_jc uses unit_rate().
  if (r[10] == 0.0) r[10] = 1.0;
  // A 0 for Tm, s0 or the plastic strain limit means no limit, so it becomes a value too large to
  // be reached. Left at 0, each would act as a limit of zero.
  for (int s : {13, 14, 21})
    if (r[s] == 0.0) r[s] = single_precision(1e20);
  echo_elastic_constants(m);
  // Writes the ID the user knows; slot 6 would show the internal index instead.
  echo_integer("lcid", id);
  echo_rows(r, {{7, "xi"},
                {8, "tresca", true},
                {9, "C"},
                {10, "eps0"},
                {11, "m"},
                {12, "T0"},
                {13, "Tm"},
                {14, "s0"},
                {15, "s1"},
                {16, "evoid"},
                {20, "Thermal softening limit"},
                {21, "Plastic strain limit"}});
  // Only a note: m keeps its value and the run continues.
  if (r[11] > 10.0) {
    // 55 is the length of the text and 3 that of the text on the next line. Both have to be
    // changed together with the wording.
    write_iattention_("Unusual thermal softening parameter of material with id", m.id, 55, 10);
    write_rattention_("m =", r[11], 3, 16);
    write_battention_();
    ig(kAttentionWritten) = 1;
  }
  // An index beyond the curve count is not one of the tabulated curves, so no yield stress is read
  // from a table. yield gets a fixed negative value and lowest_yield stays as it was. The GPU
  // switch is global, so one such material turns it off for the whole model.
  if (index > ig(kCurveCount)) {
    ig(kStressOnGpu) = 0;
    m.yield = -123456.0;
  } else {
    curve_yield(m, index);
  }
}

// Slot 6 holds the internal index by now, set in type_card_step, so the echo takes the ID from
// curve_ids[0] and the last line passes the slot on as an index.
void type_forming(MaterialContext& m) {
  double* r = m.record;
  const int32_t id = m.curve_ids[0];
  echo_elastic_constants(m);
  echo_integer("lcid", id);
  echo_rows(r, {{7, "xi"},
                {8, "a0"},
                {9, "a1"},
                {14, "e11"},
                {15, "e22"},
                {16, "e33"},
                {17, "s11"},
                {18, "s22"},
                {19, "s33"}});
  curve_yield(m, rounded(r[6]));
}

// Curves of the granular model (slots 6..9, IDs rounded): the first two are
// required, a missing optional one leaves 0.
void resolve_granular_curves(MaterialContext& m) {
  double* r = m.record;
  // k ties slot 6 + k, entry k of curve_ids and field k + 1 of the card together: k = 1 is slot 7,
  // the second ID and field 2.
  for (int k = 0; k < 4; ++k) {
    const int32_t id = rounded(r[6 + k]);
    const int32_t index = id == 0 ? 0 : curve_u2i_(id, 0);
    if (index == 0 && k < 2)
      error0_(1007, m.command, 2 + m.title, k + 1, kMsgInvalidCurveFunctionId, 1);
    // Saved before the slot is overwritten, because type_granular echoes the IDs and not the
    // indices.
    m.curve_ids[k] = id;
    r[6 + k] = single_precision(index);
  }
}

// The curve rows come from curve_ids since slots 6 to 9 were turned into indices beforehand. Only
// B0 and B1 are still read from the slots.
void type_granular(MaterialContext& m) {
  echo_elastic_constants(m);
  static constexpr std::string_view kLabels[4] = {"lcid1", "lcid2", "lcid3", "lcid4"};
  for (int k = 0; k < 4; ++k) echo_integer(kLabels[k], m.curve_ids[k]);
  echo_rows(m.record, {{10, "B0"}, {11, "B1"}});
}

// Slots 1 and 2 hold bulk modulus and viscosity for this type, so the rows are read from the slots
// instead of through echo_elastic_constants.
void type_fluid(MaterialContext& m) {
  double* r = m.record;
  // Remembered before the slot is overwritten, as the note at the end depends on it.
  const bool no_cutoff = r[3] == 0.0;
  // Tension is negative pressure, so a huge negative cut-off is never reached. A card cannot ask
  // for a cut-off of exactly 0, since 0 is read as left out.
  if (no_cutoff) r[3] = -1e20;
  echo_rows(r, {{0, "Density"},
                {1, "Bulk modulus"},
                {2, "Viscosity"},
                {3, "Pressure cut-off"},
                {6, "Artificial shear stiffness"}});
  // Without a cut-off the fluid carries any tension an expansion gives.
  if (no_cutoff)
    write_attention_note_("*MAT_FLUID material ID " + std::to_string(m.id) +
                          " has no pressure cut-off: the material sets no limit to tension");
}

// Echo only: the record is not changed. Slots 1 to 5 are the type's own elastic constants, which
// is why the shared elastic rows are not used.
void type_orthotropic(MaterialContext& m) {
  const double* r = m.record;
  echo_rows(r, {{0, "Density"},
                {1, "E1"},
                {2, "E2"},
                {3, "G12"},
                {4, "pr12"},
                {5, "pr23"},
                {6, "c"},
                {7, "cdec"},
                {8, "Xt"},
                {9, "Xc"},
                {10, "Yt"},
                {11, "Yc"},
                {12, "beta"},
                {13, "S"}});
  // Written apart from the lists because an integer row would round: 0.9 reads 0 here but would
  // read 1 there.
  echo_integer("erode", static_cast<int32_t>(r[14]));
  echo_rows(r, {{15, "Residual strength"}, {16, "Kc"}, {17, "tc"}, {18, "ac"}});
}

// Compiled (10..14) and Python (15..19) user materials: echo, failure type
// from the material's settings and curve references of the declared
// parameter positions.
void type_user(MaterialContext& m) {
  double* r = m.record;
  echo_elastic_constants(m);
  // c1 to c16 are slots 6 to 21. The loop runs before the curve IDs below are replaced, so a
  // parameter that names a curve is echoed with the ID from the card.
  for (int k = 1; k <= 16; ++k) {
    std::string label = "c";
    label += std::to_string(k);
    echo_real(label, r[5 + k]);
  }
  // Numbers the user materials from 1: type 10 gives 1 and type 19 gives 10, so compiled and
  // Python materials share the same tables.
  const int32_t u = m.type - 9;
  // A value of 0 or more is the failure type itself. A negative one points to a parameter position
  // counted from 1: -7 reads slot 6, which is c1. Positions beyond 200 leave slot 80 as it was.
  const int32_t v = user_variable_.damage[u - 1];
  if (v >= 0)
    r[80] = v;
  else if (-v - 1 < 200)
    r[80] = r[-v - 1];
  for (int j = 0; j < 25; ++j) {
    // The table is flat with kUserMaterialFlags entries per user material; type 12, for example,
    // starts at twice that number.
    const int32_t p = user_variable_.exchange[kUserMaterialFlags * (u - 1) + j];
    // Entries outside 1 to 200 declare no curve and are skipped, which also keeps the slot access
    // below within slots 0 to 199.
    if (p < 1 || p > 200) continue;
    const int32_t id = rounded(r[p - 1]);
    const int32_t index = id == 0 ? 0 : curve_u2i_(id, 0);
    // A declared position must name an existing curve: an ID of 0 is refused just like an unknown
    // one.
    if (index == 0) {
      int32_t card = 0, field = 0;
      mat_pos2row_and_col_(p, card, field);
      error0_(1000 + m.type, m.command, card + m.title, field, kMsgInvalidCurveFunctionId, 1);
    }
    // The slot changes from ID to index, so a position should be declared once; a second pass
    // would look up the index as if it were an ID.
    r[p - 1] = single_precision(index);
  }
  // Set for every user material whatever its failure type. The switches are global and affect the
  // whole model.
  ig(kBrittleDamageOn) = 1;
  ig(kStrainCrackDirection) = 1;
  ig(kStressCrackDirection) = 1;
}

}  // namespace

// Works in three passes over the type: resolve the curve references, write the "Type" row, then
// run the type's own step. The steps depend on the first pass, since they read slots that already
// hold internal indices.
void type_card_step(MaterialContext& m) {
  // Curve references are resolved before anything of the material's type is
  // echoed: a missing curve stops the run without a partial echo.
  switch (m.type) {
    case 3:
    case 6:
    case 22:
      // The ID is kept here for types 3, 6 and 22 alike; type_22 in the 20 to 29 steps reads it
      // from curve_ids[0] as well.
      m.curve_ids[0] = resolve_hardening_curve(m);
      break;
    case 7:
      resolve_granular_curves(m);
      break;
    default:
      resolve_curve_references(m);
      break;
  }
  switch (m.type) {
    // No "Type" row is written here for these two types, and their entries in the name table are
    // empty.
    case 57:
    case 58:
      break;
    default:
      echo_text("Type", type_name(m.type));
      break;
  }
  switch (m.type) {
    case 1:
      type_elastic(m);
      break;
    case 2:
      type_jc(m);
      break;
    case 3:
      type_metal(m);
      break;
    case 4:
      // Type 4 echoes its density and nothing more from this step.
      echo_real("Density", m.rho);
      break;
    case 6:
      type_forming(m);
      break;
    case 7:
      type_granular(m);
      break;
    case 8:
      type_fluid(m);
      break;
    case 9:
      type_orthotropic(m);
      break;
    default:
      // Types 10 to 19 share one step. The next line then ends the case for every type below 20,
      // including those without a step of their own, such as type 5.
      if (m.type >= 10 && m.type <= 19) type_user(m);
      if (m.type < 20) break;
      // Each step returns whether it handled the type, and || stops at the first that did. For
      // type 34 the first call returns false and the search moves on. The final result is not
      // used.
      type_step_20_29(m) || type_step_30_39(m) || type_step_40_49(m) || type_step_50_58(m) ||
          type_step_59_68(m);
      break;
  }
}

namespace {
std::string_view type_name(int32_t t) {
  // The index is the type number, so a name must stay at its position and a type without a name
  // needs an empty entry. A missing entry in the middle would shift the names of all later types.
  static constexpr std::string_view kNames[kMaxCardType + 1] = {"",
                                                                "elastic",
                                                                "Johnson-Cook",
                                                                "metal",
                                                                "rigid",
                                                                "",
                                                                "forming",
                                                                "granular",
                                                                "fluid",
                                                                "orthotropic elastic",
                                                                "user defined 1",
                                                                "user defined 2",
                                                                "user defined 3",
                                                                "user defined 4",
                                                                "user defined 5",
                                                                "user defined python 1",
                                                                "user defined python 2",
                                                                "user defined python 3",
                                                                "user defined python 4",
                                                                "user defined python 5",
                                                                "Johnson-Holmquist ceramic",
                                                                "Holmquist-Johnson-Cook concrete",
                                                                "foam",
                                                                "composite damage",
                                                                "creep",
                                                                "orthotropic for fiber composites",
                                                                "multi-layer orthotropic",
                                                                "granular with cap",
                                                                "Mooney-Rivlin",
                                                                "Johnson-Cook (field version)",
                                                                "tissue dispersed",
                                                                "ceramic",
                                                                "visco-plastic",
                                                                "forming with R-values",
                                                                "concrete legacy",
                                                                "cable",
                                                                "composite",
                                                                "woven composite",
                                                                "rebar",
                                                                "powder burn",
                                                                "Bergstrom-Boyce (legacy)",
                                                                "Zerilli-Armstrong",
                                                                "Hoek-Brown",
                                                                "Hybrix",
                                                                "fabric",
                                                                "viscous foam",
                                                                "Lee-Tarver",
                                                                "glass",
                                                                "TRIP",
                                                                "modified Cam clay",
                                                                "HSS",
                                                                "concrete 2018",
                                                                "Ostrel",
                                                                "MMC",
                                                                "hot forming (legacy)",
                                                                "MMC-Ost",
                                                                "hot forming",
                                                                "",
                                                                "",
                                                                "MHJC concrete",
                                                                "concrete",
                                                                "MM concrete",
                                                                "Yeoh",
                                                                "Bergstrom-Boyce",
                                                                "Tolva",
                                                                "function hyper",
                                                                "battery",
                                                                "fabric isotropic",
                                                                "explosive"};
  // Numbers outside the table give an empty name instead of reading past its ends.
  return t >= 0 && t <= kMaxCardType ? kNames[t] : std::string_view{};
}
}  // namespace
