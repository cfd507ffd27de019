// Type steps of the material types 59 to 68: the modified Holmquist-Johnson-
// Cook, 2021 and MM concrete, Yeoh, Bergstrom-Boyce, Tolva, function hyper,
// battery, isotropic fabric and explosive initiation.
#include <string_view>

#include "curves.h"
#include "globals.h"
#include "logs.h"
#include "materials/cards/material_cards_internal.h"
#include "materials/cards/material_derivations.h"
#include "materials/cards/material_type_rows.h"
#include "messages.h"
#include "units_system.h"

namespace {

// Finishes the cards of material types 59 to 68, from defaults and derived constants to the
// listing. type_step_59_68 chooses a step by m.type, and the step changes m.record and the elastic
// constants of the MaterialContext in place. Concrete types run their derivation before
// echo_type_rows, so the rows show its results. The rubber types 62 and 63 do the reverse: they
// list the card first and then overwrite slots 1 and 2 with E and nu. Flags written through
// ig(...) hold for the whole model.
constexpr TypeRow kDensityRow{0, "Density", RowKind::kDensity};
constexpr TypeRow kShearRow{1, "G", RowKind::kShear};
constexpr TypeRow kYoungRow{1, "Young's modulus", RowKind::kYoung};
constexpr TypeRow kPoissonRow{2, "Poisson's ratio", RowKind::kPoisson};

void type_59(MaterialContext& m) {
  double* r = m.record;
  default_for_zero(r, 12, 1.0);
  // Slope of the line from the crushing point (mu_c, p_c) to the locking point (mu_l, p_l), kept
  // in slot 26, which has no card row. With p_c = 20, mu_c = 0.001, p_l = 1020 and mu_l = 0.101 it
  // is 1000 / 0.1 = 10000.
  r[26] = (r[19] - r[17]) / (r[20] - r[18]);
  echo_type_rows(m, {kDensityRow,
                     kShearRow,
                     {6, "B"},
                     {7, "N"},
                     {8, "C"},
                     {9, "S_max"},
                     {10, "f_c"},
                     {11, "f_t"},
                     {12, "edot_0"},
                     {14, "alpha"},
                     {15, "beta"},
                     {16, "epsf_min"},
                     {17, "p_c"},
                     {18, "mu_c"},
                     {19, "p_l"},
                     {20, "mu_l"},
                     {22, "K1"},
                     {23, "K2"},
                     {24, "K3"}});
  // The compacted material is expected to be at least as stiff as the initial one. For p_c = 20
  // and mu_c = 0.001 the initial modulus is 20000, so K1 = 15000 brings the message and K1 = 20000
  // does not. This is a notice only: no slot is refused and the values stay as given.
  if (r[22] < r[17] / r[18]) {
    constexpr std::string_view kHead =
        "Suspicious material parameters in *MAT_MHJC with material id ";
    constexpr std::string_view kInitial = "initial bulk modulus (p_c/mu_c)               = ";
    constexpr std::string_view kLocked = "bulk modulus of fully compacted material (K1) = ";
    // The writers take the text length as a separate argument. Reading it from size() keeps it
    // right when a text is edited.
    write_iattention_(kHead, m.id, static_cast<int32_t>(kHead.size()), 10);
    write_rattention_(kInitial, r[17] / r[18], static_cast<int32_t>(kInitial.size()), 16);
    write_rattention_(kLocked, r[22], static_cast<int32_t>(kLocked.size()), 16);
    write_battention_();
    ig(kAttentionWritten) = 1;
  }
}

void concrete_switches(MaterialContext& m) {
  // Only this first line concerns the material itself; the fracture energy flag below is shared by
  // all materials and is never cleared here.
  m.split = true;
  ig(kFractureEnergyTracked) = 1;
  brittle_stress_cracks();
}

void type_60(MaterialContext& m) {
  double* r = m.record;
  // Taken before the derivation, which gets the whole record and may change slot 15. The listing
  // then shows the value from the card.
  const double e = r[15];
  // Needs the reference rate in model units besides the record. A result other than 0 is a message
  // number, reported at slot 8 whichever value caused it.
  const int32_t fault = derive_concrete_2021(r, rate_in_model_units());
  if (fault != 0) refuse_slot(m, 8, fault);
  mat_concrete_plot_(r, m.id, m.type);
  echo_type_rows(m, {kDensityRow,
                     kShearRow,
                     {6, "K_0"},
                     {7, "K_L"},
                     {8, "p_0"},
                     {9, "p_L"},
                     {10, "eps_L"},
                     {11, "n", RowKind::kRounded},
                     {12, "f_t"},
                     {13, "f_c"},
                     {14, "S_max"}});
  // Printed from the saved copy and not as a row, since a row would read slot 15 as it is now.
  // This is why the listing is split into two calls, with e in its place between S_max and xi.
  echo_real("e", e);
  echo_type_rows(m, {{16, "xi"},
                     {17, "bulking"},
                     {18, "r"},
                     {19, "s"},
                     {20, "c_dev"},
                     {21, "c_vol"},
                     {22, "v"},
                     {23, "xi_ym"},
                     {24, "eps_ut"},
                     {25, "eps_uc"},
                     {26, "G_t"},
                     {27, "G_c"},
                     {28, "eps_fc"},
                     {29, "split", RowKind::kRounded},
                     {30, "associated flow", RowKind::kRounded},
                     {33, "edot_0"},
                     {31, "p_s"},
                     {32, "eta"}});
  concrete_switches(m);
}

void type_61(MaterialContext& m) {
  double* r = m.record;
  CompactionCurve curve;
  const int32_t index = row_rounded(r[8]);
  // Without a compaction curve the struct is passed on as constructed, and the derivation has to
  // manage with the record alone.
  if (index > 0) {
    load_curve_(index, 0.0, curve.p0);
    // The highest pressure must be known before the next call, which looks up the strain at which
    // the curve reaches it. For the points (0, 10), (0.05, 60) and (0.1, 200) this gives p0 = 10,
    // p_lock = 200 and eps_lock = 0.1.
    curve.p_lock = curve_max_f_(index);
    load_curve_x_f_(index, curve.p_lock, curve.eps_lock);
  }
  // Runs before the echo, so the rows show the record after the derivation. Here slot 8, the one
  // refused on any fault, is also the slot of the compaction curve ID.
  const int32_t fault = derive_mm_concrete(r, curve);
  if (fault != 0) refuse_slot(m, 8, fault);
  constexpr RowKind n = RowKind::kRounded;
  echo_type_rows(m, {kDensityRow,         kShearRow,          {6, "K_0"},         {7, "K_L"},
                     {8, "cid_cmp", n},   {9, "f_t"},         {10, "f_c"},        {11, "xi"},
                     {12, "lambda"},      {13, "gamma"},      {14, "xi_y"},       {15, "xi_r"},
                     {16, "epsp_u0"},     {17, "epsp_r0"},    {18, "psi_p"},      {19, "psi_r"},
                     {20, "epsp_umin"},   {21, "epsp_rmin"},  {22, "m"},          {23, "bulking"},
                     {24, "bulking_cap"}, {25, "cid_src", n}, {26, "cid_srt", n}, {27, "c"},
                     {28, "sig_ymin"},    {29, "sig_ymax"},   {30, "mu"},         {31, "G_r0"},
                     {32, "L_ref"},       {33, "nsplit", n},  {34, "p_0"},        {35, "p_L"},
                     {36, "eps_L"},       {37, "p_s"},        {38, "eta1"}});
}

void type_62(MaterialContext& m) {
  double* r = m.record;
  echo_type_rows(m, {kDensityRow,
                     {1, "Bulk modulus", RowKind::kBulk},
                     {6, "C10"},
                     {7, "C20"},
                     {8, "C30"},
                     {9, "r"},
                     {10, "m"},
                     {11, "q"},
                     {12, "psi_fail"},
                     {14, "alpha1"},
                     {15, "beta1"},
                     {16, "alpha2"},
                     {17, "beta2"},
                     {18, "alpha3"},
                     {19, "beta3"},
                     {20, "alpha4"},
                     {21, "beta4"}});
  // Half of C10 only seeds the start-up stiffness; the model's first update
  // replaces it.
  const double k = m.bulk;
  const double g = 0.5 * r[6];
  // Poisson's ratio from bulk and shear modulus. C10 = 2 gives g = 1, and with k = 1000 the ratio
  // is 2998 / 6002 = 0.4995 and E = 2.999. It turns negative once k falls below two thirds of g.
  const double nu = (3.0 * k - 2.0 * g) / (6.0 * k + 2.0 * g);
  // Written as a negated range so that NaN, as from k = g = 0, is reported too.
  if (!(nu >= 0.0 && nu <= 0.5))
    error1_(1062, m.command, 0, 0, kMsgInconsistentElasticProperties, 1, m.id, 0, 0);
  m.shear = g, m.nu = nu, m.young = 2.0 * g * (1.0 + nu);
  // Slot 1 held the card's bulk modulus until now, so this has to follow the echo. The bulk
  // modulus remains available in m.bulk.
  r[1] = m.young, r[2] = nu;
}

void type_63(MaterialContext& m) {
  double* r = m.record;
  // One per second expressed in the model's time unit: a model in milliseconds gets 0.001.
  default_for_zero(r, 20, convert_between_unit_systems_(1.0, kQuantityRate, kUnitSystemSi));
  echo_type_rows(m, {kDensityRow,
                     {1, "bulk", RowKind::kBulk},
                     {6, "mu_A"},
                     {7, "lam_lock"},
                     {8, "r"},
                     {9, "m"},
                     {10, "q"},
                     {14, "mu_B"},
                     {15, "b0"},
                     {16, "b1"},
                     {17, "b2"},
                     {18, "xi"},
                     {19, "sig_y", RowKind::kFunction, "Flow stress curve ID"},
                     {20, "gamma_0"},
                     {22, "Wc"},
                     {23, "lam_fail"}});
  // Only mu_A enters the elastic constants; mu_B does not. mu_A = 2 gives E = 6 with nu fixed at
  // 0.49, and slot 1 changes from the card's bulk modulus to E, which is why this comes after the
  // echo.
  m.shear = r[6];
  m.nu = 0.49;
  m.young = 3.0 * r[6];
  r[1] = m.young;
  r[2] = 0.49;
}

void type_64(MaterialContext& m) {
  constexpr RowKind f = RowKind::kFunction;
  constexpr RowKind id = RowKind::kFunctionId;
  constexpr RowKind n = RowKind::kRounded;
  // Slots 6 to 21 can hold only function IDs, unlike slots 1 and 2, which take a number or a
  // function. The type of a state variable sits 8 slots after its function: variable 1 uses slots
  // 14 and 22, variable 8 uses slots 21 and 29. Keep that distance when rows are changed.
  echo_type_rows(m, {kDensityRow,
                     {1, "Young's modulus", f, "Young's modulus (function)"},
                     {2, "Poisson's ratio", f, "Poisson's ratio (function)"},
                     {6, "Flow stress function 1", id},
                     {7, "Flow stress function 2", id},
                     {8, "Flow stress function 3", id},
                     {9, "Flow stress function 4", id},
                     {10, "Damage function 1", id},
                     {11, "Damage function 2", id},
                     {12, "Damage function 3", id},
                     {13, "Damage function 4", id},
                     {14, "State variable function 1", id},
                     {15, "State variable function 2", id},
                     {16, "State variable function 3", id},
                     {17, "State variable function 4", id},
                     {18, "State variable function 5", id},
                     {19, "State variable function 6", id},
                     {20, "State variable function 7", id},
                     {21, "State variable function 8", id},
                     {22, "State variable type 1", n},
                     {23, "State variable type 2", n},
                     {24, "State variable type 3", n},
                     {25, "State variable type 4", n},
                     {26, "State variable type 5", n},
                     {27, "State variable type 6", n},
                     {28, "State variable type 7", n},
                     {29, "State variable type 8", n},
                     {30, "beta"},
                     {31, "evol_min"},
                     {32, "evol_max"},
                     {33, "m", n},
                     {34, "erode_dmg2", n},
                     {35, "erode_dmg3", n},
                     {36, "dmg3_his", n}});
}

void type_66(MaterialContext& m) {
  echo_type_rows(m, {kDensityRow,
                     kYoungRow,
                     kPoissonRow,
                     {6, "lcid", RowKind::kCurve},
                     {7, "T_trig"},
                     {8, "epsp_trig"},
                     {9, "enrg_thermal"},
                     {10, "enrg_gas"},
                     {11, "mass_gas"},
                     {12, "t_release"}});
  // Assigned, not added up: after two materials of this type the entry is still 1.
  ig(kThermalRunawayCount) = 1;
}

void type_68(MaterialContext& m) {
  ig(kChemicalEnergy) = 1;
  // This card gives both moduli, shear in slot 1 and bulk in slot 6, so no Young or Poisson row
  // appears.
  echo_type_rows(m, {kDensityRow,
                     {1, "Shear modulus", RowKind::kShear},
                     {6, "Bulk modulus", RowKind::kBulk},
                     {7, "gamma"},
                     {8, "A"},
                     {9, "B"},
                     {10, "n"},
                     {11, "ohm"},
                     {12, "e_b"},
                     {13, "eps"},
                     {14, "xi"},
                     {15, "p_b"},
                     {16, "t_b"},
                     {17, "alpha"},
                     {18, "xi_eps"},
                     {19, "p_beps"},
                     {20, "t_beps"},
                     {21, "alpha_eps"},
                     {22, "l_ref"},
                     {23, "beta"}});
  // Slot 104 lies far beyond the last card row, slot 23, so this value is set by the code for
  // every material of the type and does not show in the listing.
  m.record[104] = 1.0;
}

}  // namespace

// False, with m untouched, means that the type is not in 59 to 68. A true result does not mean
// that the card is free of refused slots.
bool type_step_59_68(MaterialContext& m) {
  switch (m.type) {
    case 59:
      type_59(m);
      break;
    case 60:
      type_60(m);
      break;
    case 61:
      type_61(m);
      break;
    case 62:
      type_62(m);
      break;
    case 63:
      type_63(m);
      break;
    case 64:
      type_64(m);
      break;
    case 65:
      // The density and the energy function are all that is listed; there are no elastic constants
      // on this card to echo.
      echo_type_rows(m, {kDensityRow, {6, "Energy function", RowKind::kCurve}});
      break;
    case 66:
      type_66(m);
      break;
    case 67:
      echo_type_rows(m, {kDensityRow,
                         kYoungRow,
                         kPoissonRow,
                         {6, "xi"},
                         {7, "eps_lt"},
                         {8, "eps_lc"},
                         {14, "c"},
                         {15, "cdec"}});
      break;
    case 68:
      type_68(m);
      break;
    default:
      return false;
  }
  return true;
}
