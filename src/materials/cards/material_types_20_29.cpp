// Type steps of the material types 20 to 29: ceramic and concrete of
// Holmquist and Johnson, foam, composites, creep, multilayer orthotropic,
// granular cap, Mooney-Rivlin and Johnson-Cook with functions.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "curves.h"
#include "globals.h"
#include "logs.h"
#include "materials/cards/material_cards_internal.h"
#include "materials/cards/material_derivations.h"
#include "materials/cards/material_type_rows.h"
#include "messages.h"

namespace {

// Pi / 180, the factor from degrees to radians.
constexpr double kDegree = 0.017453292519943295;

// Passes the length taken from the text itself, so a changed wording needs no recount.
void attention_id(std::string_view text, int32_t id) {
  write_iattention_(text, id, static_cast<int32_t>(text.size()), 10);
}
void attention_value(std::string_view text, double value) {
  write_rattention_(text, value, static_cast<int32_t>(text.size()), 16);
}

// The strengths are normalised by p_HEL and scaled by sigma_HEL, so HEL, a
// given p_HEL (below HEL) and the p_HEL the pressure polynomial gives when
// none is given must be positive.
void type_20(MaterialContext& m) {
  double* r = m.record;
  // Written as a negated comparison so that a value that is not a number is refused too. It comes
  // first because the pressure below is computed from HEL.
  if (!(r[14] > 0.0)) refuse_slot(m, 14, kMsgInvalidValue);
  // Computed even when the card gives p_HEL, because a given value is checked against it.
  const double computed = hel_pressure(m.shear, r[19], r[20], r[21], r[14]);
  // Must be noted before slot 15 is filled; afterwards a derived value could not be told from a
  // given one.
  const bool derived = r[15] == 0.0;
  // A given p_HEL may differ from the computed one by 5 % of itself: 2.0 against 2.08 passes
  // (0.04), against 2.12 it is refused (0.06). For a negative p_HEL the quotient is not positive,
  // so that case is left to the sign check further down.
  if (derived)
    r[15] = computed;
  else if (std::fabs(computed - r[15]) / r[15] > 0.05)
    refuse_slot(m, 15, kMsgPhelInconsistentWithHel);
  // HEL is the pressure plus two thirds of the equivalent stress, solved here for the stress: HEL
  // 6 and p_HEL 4 give 3. It is positive only while p_HEL lies below HEL.
  r[24] = 1.5 * (r[14] - r[15]);
  // A derived p_HEL comes from the polynomial, so the error points to K1 in slot 19 rather than to
  // a field the user left empty.
  if (derived && !(r[15] > 0.0)) refuse_slot(m, 19, kMsgInvalidValue);
  // Here the user wrote p_HEL, so slot 15 is named, both for a value that is not positive and for
  // one that reaches HEL.
  if (!derived && !(r[15] > 0.0 && r[24] > 0.0)) refuse_slot(m, 15, kMsgInvalidValue);
  default_for_zero(r, 11, rate_in_model_units());
  echo_type_rows(m, {{0, "Density", RowKind::kDensity},
                     {1, "G", RowKind::kShear},
                     {6, "A"},
                     {7, "B"},
                     {8, "C"},
                     {9, "m"},
                     {10, "n"},
                     {11, "eps0"},
                     {12, "T"},
                     {13, "sfmax"},
                     {14, "hel"},
                     {15, "phel"},
                     {24, "shel"},
                     {16, "beta"},
                     {17, "D1"},
                     {18, "D2"},
                     {19, "K1"},
                     {20, "K2"},
                     {21, "K3"},
                     {22, "erode", RowKind::kTruncated},
                     {23, "Y"}});
  // Slot 80 receives the erosion setting from slot 22; types 21, 26 and 29 fill the same slot from
  // theirs.
  r[80] = r[22];
  brittle_stress_cracks();
}

// Defaults and the derived slope in slot 26 are set before the echo, though slot 26 itself is not
// written out.
void type_21(MaterialContext& m) {
  double* r = m.record;
  default_for_zero(r, 12, rate_in_model_units());
  // With neither D1 nor D2 given, the strain to fracture would be zero. An unlimited D1 keeps
  // damage from building up instead.
  if (std::max(r[19], r[20]) == 0.0) r[19] = unlimited();
  // Slope of the pressure between the crushing point (uc, pc) and the locking point (ul, pl): from
  // (0.01, 10) to (0.11, 110) it is 100 / 0.1 = 1000. The two strains must differ.
  r[26] = (r[17] - r[15]) / (r[18] - r[16]);
  echo_type_rows(m, {{0, "Density", RowKind::kDensity},
                     {1, "G", RowKind::kShear},
                     {6, "A"},
                     {7, "B"},
                     {8, "n"},
                     {9, "C"},
                     {10, "fc"},
                     {11, "T"},
                     {12, "eps0"},
                     {13, "efmin"},
                     {14, "sfmax"},
                     {15, "pc"},
                     {16, "uc"},
                     {17, "pl"},
                     {18, "ul"},
                     {19, "D1"},
                     {20, "D2"},
                     {21, "K1"},
                     {22, "K2"},
                     {23, "K3"},
                     {24, "erode", RowKind::kTruncated},
                     {25, "lcid", RowKind::kCurve}});
  r[80] = r[24];
  // The compacted material should not be softer than the intact one. With pc = 10 and uc = 0.01
  // the initial modulus is 1000, so a K1 of 900 brings the note. The run continues with the values
  // as given.
  if (r[21] < r[15] / r[16]) {
    attention_id("Suspicious material parameters in *MAT_HJC_CONCRETE with material id", m.id);
    attention_value("initial bulk modulus (pc/us)                  =", r[15] / r[16]);
    attention_value("bulk modulus of fully compacted material (K1) =", r[21]);
    write_battention_();
    ig(kAttentionWritten) = 1;
  }
  brittle_stress_cracks();
}

void type_22(MaterialContext& m) {
  // Slot 6 holds the internal index by now, put there by resolve_hardening_curve.
  const int32_t index = row_rounded(m.record[6]);
  // A curve that is not tabulated turns off the GPU stress switch, and does so for the whole
  // model.
  if (index > 0 && function_type_(index) != kCurveTabulated) ig(kStressOnGpu) = 0;
  echo_type_rows(m, {{0, "Density", RowKind::kDensity},
                     {1, "Young's modulus", RowKind::kYoung},
                     {2, "Poisson's ratio", RowKind::kPoisson}});
  // Stands between two row lists because the ID is in curve_ids[0], while slot 6 holds the index.
  echo_integer("lcid", m.curve_ids[0]);
  echo_type_rows(m, {{7, "Tensile stress cutoff"}, {8, "Damping coefficient"}});
}

// Echo only, with no defaults, checks or derived values. Apart from the density the rows show the
// slots as they are, and slots 39 to 48 are not echoed.
void type_23(MaterialContext& m) {
  echo_type_rows(m, {{0, "Density", RowKind::kDensity},
                     {1, "e11"},
                     {2, "e22"},
                     {3, "e33"},
                     {4, "nu21"},
                     {5, "nu31"},
                     {6, "nu32"},
                     {7, "g12"},
                     {8, "g23"},
                     {9, "g13"},
                     {10, "bmod"},
                     {11, "smod"},
                     {12, "xt"},
                     {13, "xc"},
                     {14, "yt"},
                     {15, "yc"},
                     {16, "zt"},
                     {17, "zc"},
                     {18, "sfs"},
                     {19, "s12"},
                     {20, "s23"},
                     {21, "s31"},
                     {22, "sffc"},
                     {23, "phic"},
                     {24, "elim"},
                     {25, "sdel"},
                     {26, "omax"},
                     {27, "ecrh"},
                     {28, "eexp"},
                     {29, "crat"},
                     {30, "eref"},
                     {31, "am1"},
                     {32, "am2"},
                     {33, "am3"},
                     {34, "am4"},
                     {35, "cra2"},
                     {36, "cra3"},
                     {37, "cra4"},
                     {38, "erode"},
                     {49, "x0(1)"},
                     {50, "x0(2)"},
                     {51, "x0(3)"},
                     {52, "xn(1)"},
                     {53, "xn(2)"},
                     {54, "xn(3)"},
                     {55, "alpha"}});
}

void type_24(MaterialContext& m) {
  // A global switch: one creep material in the model is enough to set it.
  ig(kCreepPresent) = 1;
  // Each such row prints one of two things: if the deck gave function 12 for A, the row reads "A
  // (curve ID)" with 12, otherwise "A" with the number.
  constexpr RowKind f = RowKind::kFunction;
  echo_type_rows(m, {{0, "Density", RowKind::kDensity},
                     {1, "Young's modulus", f, "Young's modulus (curve ID)"},
                     {2, "Poisson's ratio", f, "Poisson's ratio (curve ID)"},
                     {6, "A", f, "A (curve ID)"},
                     {7, "B", f, "B (curve ID)"},
                     {8, "n", f, "n (curve ID)"},
                     {9, "c0", f, "c0 (curve ID)"},
                     {10, "c1", f, "c1 (curve ID)"},
                     {11, "c2", f, "c2 (curve ID)"},
                     {12, "c3", f, "c3 (curve ID)"}});
}

// Slots 1 and 2 describe the matrix and are echoed from the working values; the fiber modulus
// comes straight from slot 3. Nothing in the record is changed.
void type_25(MaterialContext& m) {
  echo_type_rows(m, {{0, "Density", RowKind::kDensity},
                     {1, "Young's modulus (matrix)", RowKind::kYoung},
                     {2, "Poisson's ratio (matrix)", RowKind::kPoisson},
                     {3, "Young's modulus (fiber)"},
                     {6, "x0"},
                     {7, "y0"},
                     {8, "z0"},
                     {9, "xn"},
                     {10, "yn"},
                     {11, "zn"},
                     {12, "alpha"},
                     {14, "lcid", RowKind::kCurve},
                     {15, "eta"},
                     {16, "c"},
                     {17, "Wc"},
                     {18, "sig_fail"},
                     {19, "erode", RowKind::kRounded}});
}

void type_26(MaterialContext& m) {
  double* r = m.record;
  // The sign on the card does not matter: the tensile limit is made positive and the compressive
  // one negative, so 0.02 for eps_c becomes -0.02. Done before the echo, which shows the signs the
  // model uses.
  r[11] = std::fabs(r[11]);
  r[12] = -std::fabs(r[12]);
  echo_type_rows(m, {{0, "Density", RowKind::kDensity},
                     {1, "E1"},
                     {2, "E2"},
                     {3, "G12"},
                     {4, "pr12"},
                     {6, "E3"},
                     {7, "G13"},
                     {8, "G23"},
                     {9, "pr13"},
                     {10, "pr23"},
                     {11, "eps_t"},
                     {12, "eps_c"},
                     {13, "erode", RowKind::kRounded},
                     {14, "ndir", RowKind::kRounded},
                     {15, "dir1"},
                     {16, "dir2"},
                     {17, "dir3"},
                     {18, "dir4"},
                     {19, "dir5"},
                     {20, "dir6"},
                     {21, "dir7"},
                     {22, "c"}});
  // Runs after the echo so that the listing shows the angles in degrees as on the card; 90 is then
  // stored as about 1.5708. The slots are converted in place, so a second run would scale them
  // again. All seven are converted whatever ndir says.
  for (int s = 15; s <= 21; ++s) r[s] *= kDegree;
  r[80] = r[13];
}

void type_27(MaterialContext& m) {
  double* r = m.record;
  // A cap stress of 0 means no cap, not a cap at zero stress.
  default_for_zero(r, 10, unlimited());
  constexpr RowKind f = RowKind::kFunction;
  echo_type_rows(m, {{0, "Density", RowKind::kDensity},
                     {1, "Young's modulus", f, "Young's modulus (curve ID)"},
                     {2, "Poisson's ratio", f, "Poisson's ratio (curve ID)"},
                     {6, "lcid1", RowKind::kCurve},
                     {7, "lcid2", RowKind::kCurve},
                     {8, "xi"},
                     {9, "eta"},
                     {10, "sig_cap"},
                     {11, "B0"},
                     {12, "B1"}});
  // With a function for Young's modulus, its value at abscissa 0 becomes the working modulus. The
  // comma keeps the copy into slot 1 under the same condition. It follows the echo, which shows
  // the function's ID.
  if (m.functions[1] != 0 && r[30] > 0.0)
    load_curve_(row_rounded(r[30]), 0.0, m.young), r[1] = m.young;
  if (m.functions[2] != 0 && r[31] > 0.0) load_curve_(row_rounded(r[31]), 0.0, m.nu), r[2] = m.nu;
  // Recomputed because either constant may just have changed. Young's modulus 200 and Poisson's
  // ratio 0.25 give a shear modulus of 80 and a bulk modulus of about 133.3.
  m.shear = m.young / (2.0 * (1.0 + m.nu));
  m.bulk = m.young / (3.0 * (1.0 - 2.0 * m.nu));
}

// A derived Poisson's ratio outside 0 .. 0.5 (or not a number) stops the run,
// naming the material.
void check_derived_poisson(const MaterialContext& m, double nu) {
  // Both ends of the range are accepted. The negated form matters: a value that is not a number
  // fails every comparison and is therefore refused.
  if (!(nu >= 0.0 && nu <= 0.5))
    error1_(1000 + m.type, m.command, 0, 0, kMsgInconsistentElasticProperties, 1, m.id, 0, 0);
}

// Slot 1 arrives as the bulk modulus and leaves as Young's modulus, so the echo has to come before
// the slots are rewritten at the end.
void type_28(MaterialContext& m) {
  double* r = m.record;
  echo_type_rows(m, {{0, "Density", RowKind::kDensity},
                     {1, "Bulk modulus"},
                     {6, "C1"},
                     {7, "C2"},
                     {8, "G1"},
                     {9, "beta1"},
                     {10, "G2"},
                     {11, "beta2"},
                     {12, "G3"},
                     {13, "beta3"},
                     {14, "G4"},
                     {15, "beta4"}});
  const double k = r[1];
  // Small-strain stiffness: the shear modulus is 2 (C1 + C2), and a nearly incompressible material
  // has a Young's modulus of three times that. C1 = 0.3 and C2 = 0.2 give 3.
  const double e = 6.0 * (r[6] + r[7]);
  // Follows from E = 3 K (1 - 2 nu). With E = 3 and K = 100 it is 297 / 600 = 0.495; with K = 0.5
  // it is -0.5, which the check below refuses. A bulk modulus of 0 gives no finite ratio and is
  // refused as well.
  const double nu = (3.0 * k - e) / (6.0 * k);
  check_derived_poisson(m, nu);
  // The context and the slots are both updated, so that later readers of either find the same
  // Young's modulus and Poisson's ratio.
  m.young = e, m.nu = nu, m.shear = e / (2.0 * (1.0 + nu)), m.bulk = k;
  r[1] = e, r[2] = nu;
}

void type_29(MaterialContext& m) {
  double* r = m.record;
  // Also fills the slot when a function is given for eps0; the echo still prefers the function's
  // ID.
  default_for_zero(r, 13, rate_in_model_units());
  constexpr RowKind f = RowKind::kFunction;
  echo_type_rows(m, {{0, "Density", f, "Density (function)"},
                     {1, "Young's modulus", f, "Young's modulus (function)"},
                     {2, "Poisson's ratio", f, "Poisson's ratio (function)"},
                     {6, "A", f, "A (function)"},
                     {7, "B", f, "B (function)"},
                     {8, "n", f, "n (function)"},
                     {9, "C", f, "C (function)"},
                     {10, "m", f, "m (function)"},
                     {11, "T0", f, "T0 (function)"},
                     {12, "Tm", f, "Tm (function)"},
                     {13, "eps0", f, "eps0 (function)"},
                     {14, "Cp", f, "Cp (function)"},
                     {15, "k", f, "k (function)"},
                     {16, "Wc0", f, "Wc0 (function)"},
                     {17, "c1", f, "c1 (function)"},
                     {18, "c2", f, "c2 (function)"},
                     {19, "erode", RowKind::kRounded}});
  // The model reads these as internal indices: an ID that names nothing
  // stops the run at its card and field.
  for (int32_t s = 0; s <= 19; ++s) {
    // 0 means no function was given and the slot's constant stands.
    if (m.functions[s] == 0) continue;
    const int32_t index = curve_u2i_(m.functions[s], 0);
    if (index == 0) refuse_slot(m, s, kMsgInvalidCurveFunctionId);
    // Replaced after the echo, which needs the IDs. The loop must run once per material, as a
    // second pass would take the indices for IDs.
    m.functions[s] = index;
  }
  r[80] = r[19];
  ig(kStrainCrackDirection) = 1;
  ig(kStressCrackDirection) = 1;
}

}  // namespace

// Returns true when the type was handled here and false otherwise, which lets type_card_step try
// the next group. A new type in this range needs a case, or it passes through without a step.
bool type_step_20_29(MaterialContext& m) {
  switch (m.type) {
    case 20:
      type_20(m);
      break;
    case 21:
      type_21(m);
      break;
    case 22:
      type_22(m);
      break;
    case 23:
      type_23(m);
      break;
    case 24:
      type_24(m);
      break;
    case 25:
      type_25(m);
      break;
    case 26:
      type_26(m);
      break;
    case 27:
      type_27(m);
      break;
    case 28:
      type_28(m);
      break;
    case 29:
      type_29(m);
      break;
    default:
      return false;
  }
  return true;
}
