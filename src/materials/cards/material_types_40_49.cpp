// Type steps of the material types 40 to 49: Bergstrom-Boyce (legacy),
// Zerilli-Armstrong, Hoek-Brown, Hybrix, fabric, viscous foam, Lee-Tarver,
// glass, TRIP and modified Cam clay.
#include <cmath>

#include "curves.h"
#include "globals.h"
#include "logs.h"
#include "materials/cards/material_cards_internal.h"
#include "materials/cards/material_type_rows.h"
#include "messages.h"

namespace {

// Prepares one material of type 40 to 49: fills defaults, tests ranges, lists the card and stores
// derived values. type_step_40_49 selects the step by m.type, and the steps share data through the
// MaterialContext, whose record is changed in place. Order matters around echo_type_rows: defaults
// go in before it so that they are listed, while conversions and overwritten slots come after it
// so that the listing keeps the card's own units and meaning. Some steps also set model-wide
// switches through ig(...).
constexpr double kDegree = 0.017453292519943295;
constexpr TypeRow kDensityRow{0, "Density", RowKind::kDensity};
constexpr TypeRow kYoungRow{1, "Young's modulus", RowKind::kYoung};
constexpr TypeRow kPoissonRow{2, "Poisson's ratio", RowKind::kPoisson};
constexpr TypeRow kYoungOrCurve{1, "Young's modulus", RowKind::kFunction,
                                "Young's modulus (curve ID)"};
constexpr TypeRow kPoissonOrCurve{2, "Poisson's ratio", RowKind::kFunction,
                                  "Poisson's ratio (curve ID)"};

// Rubber models whose card gives the bulk modulus: G is the card's shear
// modulus, nu 0.49 and E = 3 G for the start-up stiffness.
void nearly_incompressible(MaterialContext& m, double shear) {
  // Must run after the echo, because slot 1 holds the card's bulk modulus until it is overwritten
  // with E here. A shear modulus of 2 gives E = 6 in both m.young and slot 1; m.bulk is left as it
  // is. The factor 3 is the limit of 2 (1 + nu) at nu = 0.5, slightly above the 2.98 that 0.49
  // would give.
  double* r = m.record;
  m.shear = shear;
  m.nu = 0.49;
  m.young = 3.0 * shear;
  r[1] = m.young;
  r[2] = 0.49;
}

void type_40(MaterialContext& m) {
  echo_type_rows(m, {kDensityRow,
                     {1, "bulk", RowKind::kBulk},
                     {6, "mu"},
                     {7, "lam_lock"},
                     {8, "a0"},
                     {9, "a1"},
                     {10, "vf_max"},
                     {11, "gamma0"},
                     {12, "xi"},
                     {13, "B"},
                     {14, "tau0"},
                     {15, "Q"},
                     {16, "C"},
                     {17, "m"},
                     {18, "cdec"},
                     {19, "beta"},
                     {20, "Wc"},
                     {21, "lam_fail"},
                     {22, "b0"},
                     {23, "b1"},
                     {24, "b2"},
                     {25, "mu_B"},
                     {26, "erode", RowKind::kTruncated}});
  nearly_incompressible(m, m.record[6]);
  attention_raise_(attention::kObsoleteBergstromBoyce);
}

void require_thermal_property(const MaterialContext& m) {
  // Slot 4 carries the thermal property ID. Only an ID that rounds to 0 is caught here; whether
  // the ID exists is not looked up.
  if (row_rounded(m.record[4]) == 0) refuse_slot(m, 4, kMsgThermalPropertyIdMissing);
}

void type_41(MaterialContext& m) {
  double* r = m.record;
  default_for_zero(r, 18, rate_in_model_units());
  // Filled before slot 29 is computed, since l stands under the square root there: a zero l then
  // counts as 1 and adds the full k_h.
  default_for_zero(r, 8, 1.0);
  echo_type_rows(m, {kDensityRow,
                     kYoungOrCurve,
                     kPoissonOrCurve,
                     {6, "sig_g"},
                     {7, "k_h"},
                     {8, "l"},
                     {9, "K"},
                     {10, "n"},
                     {11, "B"},
                     {12, "B0"},
                     {14, "alpha_0"},
                     {15, "alpha_1"},
                     {16, "beta_0"},
                     {17, "beta_1"},
                     {18, "e0"}});
  // Slot 29 is no card row but a stress computed once and kept in the record. With sig_g = 100,
  // k_h = 20 and l = 4 it is 100 + 20 / 2 = 110. A negative l has no real root, so sig_g is then
  // used alone.
  r[29] = r[8] > 0.0 ? r[6] + r[7] / std::sqrt(r[8]) : r[6];
  require_thermal_property(m);
}

void type_44(MaterialContext& m) {
  double* r = m.record;
  // These defaults must precede the two order tests. A zero eps_f0 would otherwise lie below any
  // positive eps_l and be refused, although it stands for no damage.
  for (int32_t s : {8, 9, 10}) default_for_zero(r, s, unlimited());
  if (r[8] < r[7]) refuse_slot(m, 8, kMsgFiberDamageOnsetBelowLocking);
  // Together with the test above this keeps eps_l <= eps_f0 <= eps_f1, equal values allowed.
  // Giving eps_f1 alone is refused, as eps_f0 is then unlimited and lies above it.
  if (r[8] > r[9]) refuse_slot(m, 9, kMsgFailureStrainBelowDamageOnset);
  echo_type_rows(m, {kDensityRow,   kYoungRow,     kPoissonRow,       {6, "E_f"},    {7, "eps_l"},
                     {8, "eps_f0"}, {9, "eps_f1"}, {10, "eps_erode"}, {11, "sig_y"}, {14, "ang_1"},
                     {15, "ang_2"}, {16, "ang_3"}, {17, "ang_4"},     {18, "vf_1"},  {19, "vf_2"},
                     {20, "vf_3"},  {21, "vf_4"},  {22, "mu"},        {23, "xi"},    {24, "c"},
                     {25, "eps_0"}, {26, "W_c"},   {27, "eps_fc"}});
  // Degrees become radians in place, after the echo, so the listing shows the card's angles: 45 is
  // listed and 0.7854 is stored. A second pass would scale them again.
  for (int32_t s = 14; s <= 17; ++s) r[s] *= kDegree;
  const double fill = r[18] + r[19] + r[20] + r[21];
  // Only the sum of the four fill fractions is tested, and slot 18 stands for all of them in the
  // message. The negated form also refuses NaN. Four times 0.2 gives 0.8 and passes; a sum of
  // exactly 1 passes too.
  if (!(fill > 0.0)) refuse_slot(m, 18, kMsgFiberFillSumNotPositive);
  if (fill > 1.0) refuse_slot(m, 18, kMsgFiberFillSumAboveOne);
}

void type_45(MaterialContext& m) {
  double* r = m.record;
  default_for_zero(r, 10, unlimited());
  // The loading curve exists: its steepest slope must not exceed E.
  const int32_t index = row_rounded(r[7]);
  // m.young is read ahead of the echo, so it must already hold E when this step starts. A slope
  // equal to E passes. The refusal points at the modulus in slot 1, not at the curve in slot 7.
  if (index > 0 && curve_max_slope_(index) > m.young) refuse_slot(m, 1, kMsgYoungModulusTooSmall);
  echo_type_rows(m, {kDensityRow,
                     kYoungRow,
                     kPoissonRow,
                     {6, "eta"},
                     {7, "lc_e", RowKind::kCurve},
                     {8, "lc_v", RowKind::kCurve},
                     {9, "cdec"},
                     {10, "sig_cap"},
                     {11, "gamma"}});
}

void type_46(MaterialContext& m) {
  double* r = m.record;
  ig(kChemicalEnergy) = 1;
  echo_type_rows(m, {kDensityRow,   {1, "Shear modulus", RowKind::kShear},
                     {6, "A"},      {7, "B"},
                     {8, "n"},      {9, "A_u"},
                     {10, "B_u"},   {11, "R1_u"},
                     {12, "R2_u"},  {13, "ohm_u"},
                     {14, "A_r"},   {15, "B_r"},
                     {16, "R1_r"},  {17, "R2_r"},
                     {18, "ohm_r"}, {19, "e0_r"},
                     {20, "p0"},    {22, "a"},
                     {23, "b"},     {24, "c"},
                     {25, "d"},     {26, "e"},
                     {27, "g"},     {28, "I"},
                     {29, "x"},     {30, "y"},
                     {31, "z"},     {32, "F1"},
                     {33, "F2"},    {34, "F3"},
                     {35, "G1"},    {36, "G2"},
                     {37, "L"}});
  // On the card slot 1 is the shear modulus. After the echo it is replaced by E, and slot 2
  // receives nu, so whatever reads the record later finds E and nu there.
  r[1] = m.young;
  r[2] = m.nu;
}

void type_48(MaterialContext& m) {
  ig(kTripResultColumns) = 1;
  echo_type_rows(
      m, {kDensityRow,      kYoungOrCurve,    kPoissonOrCurve, {6, "a1_0"},
          {7, "b1_0"},      {8, "alpha1_0"},  {9, "a1_s"},     {10, "b1_s"},
          {11, "alpha1_s"}, {12, "k1_0"},     {13, "k1_1"},    {14, "a2_0"},
          {15, "b2_0"},     {16, "alpha2_0"}, {17, "a2_s"},    {18, "b2_s"},
          {19, "alpha2_s"}, {20, "k2_0"},     {21, "k2_1"},    {22, "M_s"},
          {23, "cmpdff"},   {24, "a_g"},      {25, "b_g"},     {26, "idlc", RowKind::kCurve},
          {27, "L_pt"},     {30, "x_0"},      {31, "trip_sf"}});
  // Switched on for the whole model as soon as one material of this type is present.
  ig(kHeatTransferActive) = 1;
}

}  // namespace

// Returns false, with m untouched, for a type outside 40 to 49. True says that the type was
// handled, even if a test refused a slot.
bool type_step_40_49(MaterialContext& m) {
  switch (m.type) {
    case 40:
      type_40(m);
      break;
    case 41:
      type_41(m);
      break;
    case 42:
      echo_type_rows(m, {kDensityRow,
                         kYoungRow,
                         kPoissonRow,
                         {6, "sig_ci"},
                         {7, "m_i"},
                         {8, "GSI"},
                         {9, "D"},
                         {10, "psi_max"},
                         {11, "sig_psi"}});
      break;
    // The range test is negated so that NaN is refused as well. eps_gap = 0.2 corresponds to a gap
    // strain of 0.223 and 0 to no gap, while 1 would make the logarithm infinite.
    case 43:
      // The gap strain -ln(1 - eps_gap) needs 0 <= eps_gap < 1.
      if (!(m.record[7] >= 0.0 && m.record[7] < 1.0)) refuse_slot(m, 7, kMsgInvalidNumber);
      echo_type_rows(m, {kDensityRow,
                         kYoungRow,
                         kPoissonRow,
                         {6, "Glue stiffness"},
                         {7, "eps_gap"},
                         {8, "beta"},
                         {9, "p_buckling"},
                         {10, "t_0"},
                         {11, "t_max"},
                         {12, "s_0"},
                         {13, "s_max"}});
      break;
    case 44:
      type_44(m);
      break;
    case 45:
      type_45(m);
      break;
    case 46:
      type_46(m);
      break;
    case 47:
      echo_type_rows(m, {kDensityRow,
                         kYoungRow,
                         kPoissonRow,
                         {6, "c"},
                         {7, "c_dec"},
                         {8, "sig_c"},
                         {9, "K_c"},
                         {10, "t_c"},
                         {11, "a_c"}});
      break;
    case 48:
      type_48(m);
      break;
    case 49:
      // Slot 1 has no row for this type, so the shared Young row is left out and the listing goes
      // from the density to Poisson's ratio.
      echo_type_rows(m, {kDensityRow,
                         kPoissonRow,
                         {6, "M"},
                         {7, "l"},
                         {8, "k"},
                         {9, "e0"},
                         {10, "K_min"},
                         {11, "cp"}});
      break;
    default:
      return false;
  }
  return true;
}
