// Type steps of the material types 30 to 39: tissue, ceramic, visco-plastic,
// forming with R-values, the 2017 concrete, cable, composites, rebar and
// powder burn.
#include <algorithm>
#include <cmath>

#include "curves.h"
#include "globals.h"
#include "materials/cards/material_cards_internal.h"
#include "materials/cards/material_derivations.h"
#include "materials/cards/material_type_rows.h"
#include "messages.h"

namespace {

// Defaults, checks and lists the card values of one material, chosen by its type number.
// type_step_30_39 switches on m.type and passes the MaterialContext to one step, which works in
// place on m.record, indexed by slot. Defaults and derived record values go in before
// echo_type_rows, because a row names only a slot and a label and the value comes from the record.
// Switches set through ig(...) are shared by the whole model, not held per material.
constexpr TypeRow kDensityRow{0, "Density", RowKind::kDensity};
constexpr TypeRow kYoungRow{1, "Young's modulus", RowKind::kYoung};
constexpr TypeRow kPoissonRow{2, "Poisson's ratio", RowKind::kPoisson};

void type_30(MaterialContext& m) {
  const double* r = m.record;
  echo_type_rows(m, {kDensityRow,
                     {1, "Isotropic shear modulus"},
                     {6, "zeta"},
                     {7, "f"},
                     {8, "kappa"},
                     {14, "Type", RowKind::kRounded},
                     {15, "(A/H0)"},
                     {16, "(B/R0)"},
                     {17, "Ef"},
                     {18, "Number of fibers", RowKind::kRounded},
                     {19, "theta"},
                     {20, "Stiffness calculation", RowKind::kRounded},
                     {22, "Texture", RowKind::kRounded}});
  // With nu = 0, E equals 2 G, so the doubled slot 1 can be compared with Ef and the larger one
  // kept: G = 5 gives E = 10 for Ef = 8, but E = 30 for Ef = 30.
  const double twice = 2.0 * r[1];
  // std::max returns its first argument when that is NaN, so the test is needed to fall back to
  // Ef.
  m.young = std::isnan(twice) ? r[17] : std::max(twice, r[17]);
  m.nu = 0.0;
  // Taken from the chosen E, not from slot 1: G = 5 with Ef = 30 gives a shear modulus of 15.
  m.shear = 0.5 * m.young;
  m.bulk = r[8];
}

void type_31(MaterialContext& m) {
  double* r = m.record;
  // A zero spall strength becomes half of A0, for example 20 for A0 = 40.
  default_for_zero(r, 11, 0.5 * r[6]);
  default_for_zero(r, 19, unlimited());
  default_for_zero(r, 20, unlimited());
  echo_type_rows(m, {kDensityRow,
                     {1, "G", RowKind::kShear},
                     {6, "A0"},
                     {7, "B0"},
                     {8, "Af"},
                     {9, "Bf"},
                     {10, "eps_fail"},
                     {11, "sig_spall"},
                     {12, "t_spall"},
                     {13, "alpha_spall"},
                     {14, "K1"},
                     {15, "K2"},
                     {16, "K3"},
                     {17, "beta"},
                     {18, "Kc"},
                     {19, "sig0_max"},
                     {20, "sigf_max"}});
  brittle_stress_cracks();
}

void type_32(MaterialContext& m) {
  echo_type_rows(m, {kDensityRow,
                     kYoungRow,
                     kPoissonRow,
                     {6, "sigy"},
                     {7, "Q1"},
                     {8, "C1"},
                     {9, "Q2"},
                     {10, "C2"},
                     {11, "lcv", RowKind::kCurve},
                     {12, "cdec"},
                     {13, "alpha"},
                     {14, "beta"},
                     {15, "m"},
                     {16, "T0"},
                     {17, "Tm"}});
  const int32_t index = row_rounded(m.record[11]);
  // Cleared for the whole model, so one such material is enough, and nothing here sets it again. A
  // card without lcv, or with a tabulated one, leaves the switch alone.
  if (m.slot_ids[11] != 0 && index > 0 && function_type_(index) != kCurveTabulated)
    ig(kStressOnGpu) = 0;
}

void type_33(MaterialContext& m) {
  constexpr RowKind f = RowKind::kFunction;
  // Rows with a fourth entry have a second label for a field that holds a curve ID: slot 8 reads
  // R00 as a number and lc00 as a curve.
  echo_type_rows(m, {kDensityRow,
                     kYoungRow,
                     kPoissonRow,
                     {6, "lcid", RowKind::kCurve},
                     {7, "xi", f, "lcxi"},
                     {8, "R00", f, "lc00"},
                     {9, "R45", f, "lc45"},
                     {10, "R90", f, "lc90"},
                     {11, "s0"},
                     {12, "s1"},
                     {14, "a0"},
                     {15, "a1"}});
}

// Faults of the concrete derivations point at card 2, field 3.
void refuse_concrete(const MaterialContext& m, int32_t message) {
  if (message != 0) refuse_slot(m, 8, message);
}

void concrete_switches(MaterialContext& m) {
  m.split = true;
  ig(kFractureEnergyTracked) = 1;
  brittle_stress_cracks();
}

void type_34(MaterialContext& m) {
  // Runs before the echo so that the rows show the record as the derivation leaves it.
  refuse_concrete(m, derive_concrete_2017(m.record));
  echo_type_rows(m, {kDensityRow,    {1, "G", RowKind::kShear},
                     {6, "K_0"},     {7, "K_L"},
                     {8, "p_0"},     {9, "p_L"},
                     {10, "eps_L"},  {11, "n", RowKind::kRounded},
                     {12, "f_t"},    {13, "f_c"},
                     {14, "r_s"},    {15, "r_p"},
                     {16, "epsf_t"}, {17, "epsf_c"},
                     {18, "c"},      {19, "G_I"},
                     {20, "xi"},     {21, "bfac"},
                     {22, "K_c"},    {30, "p_s"},
                     {31, "eta"}});
  concrete_switches(m);
}

// Both types use the same rows. Slots 1 to 3 hold three moduli here, so slot 2 is Eb, and the
// shared Young and Poisson rows do not fit.
void type_36_37(MaterialContext& m) {
  echo_type_rows(
      m, {kDensityRow,  {1, "Ea"},    {2, "Eb"},    {3, "Ec"},    {6, "nuba"},  {7, "nuca"},
          {8, "nucb"},  {9, "Gab"},   {10, "Gbc"},  {11, "Gca"},  {12, "Sat"},  {13, "Sac"},
          {14, "Sbt"},  {15, "Sbc"},  {16, "Sfc"},  {17, "Sfs"},  {18, "S_ab"}, {19, "Sffc"},
          {20, "elim"}, {21, "omax"}, {22, "erch"}, {23, "eexp"}, {24, "cral"}, {25, "eref"},
          {26, "am1"},  {27, "am2"},  {28, "am3"},  {29, "am4"},  {30, "cra2"}, {31, "cra3"},
          {32, "cra4"}, {33, "phic"}, {34, "erode"}});
  brittle_stress_cracks();
}

void type_38(MaterialContext& m) {
  // The bar's rate factor divides by eps0 (0 = no rate effect): a negative
  // value or one whose reciprocal overflows would give the return no finite
  // rate to bracket.
  const double eps0 = m.record[8];
  // Zero passes, while 1e-310 is refused because its reciprocal exceeds the largest double. NaN
  // needs its own test, since it fails both comparisons before it.
  if (eps0 < 0.0 || (eps0 > 0.0 && !std::isfinite(1.0 / eps0)) || std::isnan(eps0))
    refuse_slot(m, 8, kMsgInvalidNumber);
  // A yield curve with a negative stress, a negative critical work or bond
  // strength has no meaning for a bar; the bend flag is 0 or 1.
  const int32_t curve = static_cast<int32_t>(std::lround(m.record[6]));
  if (curve > 0) {
    double lowest = 0.0, highest = 0.0;
    load_curve_min_max_(curve, -1e300, 1e300, lowest, highest);
    // The stress at 0 is tested beside the lowest value, so a negative start is refused even if
    // the reported minimum is not negative.
    if (lowest < 0.0 || curve_value_(curve, 0.0) < 0.0) refuse_slot(m, 6, kMsgInvalidValue);
  }
  if (m.record[9] < 0.0) refuse_slot(m, 9, kMsgInvalidValue);
  // The sign is tested only when no function is attached to the slot; otherwise the field is not a
  // plain strength.
  if (m.functions[10] == 0 && m.record[10] < 0.0) refuse_slot(m, 10, kMsgInvalidValue);
  const long bend = std::lround(m.record[11]);
  // Tested after rounding: 0.9 counts as 1 and passes, 1.5 rounds to 2 and is refused.
  if (bend != 0 && bend != 1) refuse_slot(m, 11, kMsgInvalidValue);
  echo_type_rows(m, {kDensityRow,
                     kYoungRow,
                     {6, "lcid", RowKind::kCurve},
                     {7, "C"},
                     {8, "eps0"},
                     {9, "Wc"},
                     {10, "tauf", RowKind::kFunction, "tauf (curve ID)"},
                     {11, "bend", RowKind::kRounded}});
}

void type_39(MaterialContext& m) {
  ig(kChemicalEnergy) = 1;
  echo_type_rows(m, {kDensityRow,
                     kYoungRow,
                     kPoissonRow,
                     {6, "cv"},
                     {7, "gamma"},
                     {8, "e0"},
                     {9, "b"},
                     {10, "lcid", RowKind::kCurve},
                     {11, "Ti"},
                     {12, "pi"},
                     {13, "ti"},
                     {14, "Local burn"},
                     {15, "A"},
                     {16, "B"},
                     {17, "n"},
                     {18, "T0"}});
  ig(kPowderBurnPresent) = 1;
}

}  // namespace

// False means that the type is outside 30 to 39 and m was not touched. True means only that a step
// ran, not that the card passed its checks.
bool type_step_30_39(MaterialContext& m) {
  switch (m.type) {
    case 30:
      type_30(m);
      break;
    case 31:
      type_31(m);
      break;
    case 32:
      type_32(m);
      break;
    case 33:
      type_33(m);
      break;
    case 34:
      type_34(m);
      break;
    case 35:
      echo_type_rows(m, {kDensityRow, kYoungRow, kPoissonRow, {6, "Ef"}, {7, "Ef2"}});
      break;
    case 36:
    case 37:
      type_36_37(m);
      break;
    case 38:
      type_38(m);
      break;
    case 39:
      type_39(m);
      break;
    default:
      return false;
  }
  return true;
}
