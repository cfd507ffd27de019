// Type steps of the material types 50 to 58: HSS, the 2018 concrete, Ostrel,
// MMC, the hot-forming models and MMC-Ost. Types 57 and 58 have no step.
#include "globals.h"
#include "materials/cards/material_cards_internal.h"
#include "materials/cards/material_derivations.h"
#include "materials/cards/material_type_rows.h"
#include "messages.h"
#include "units_system.h"

namespace {

// Completes the records of material types 50 to 58 and lists them. type_step_50_58 picks a step by
// m.type, and each step works on the MaterialContext it is given. Values that a derivation or a
// test depends on are defaulted first, and the derivations of types 51 and 55 run before
// echo_type_rows so that the rows show their results. The thermal types 54 and 56 put the gas
// constant into a free slot and insist on a thermal property ID, while the concrete and brittle
// types end by setting switches that reach beyond the one material.
constexpr TypeRow kDensityRow{0, "Density", RowKind::kDensity};
constexpr TypeRow kShearRow{1, "G", RowKind::kShear};
constexpr TypeRow kYoungOrCurve{1, "Young's modulus", RowKind::kFunction,
                                "Young's modulus (curve ID)"};
constexpr TypeRow kPoissonOrCurve{2, "Poisson's ratio", RowKind::kFunction,
                                  "Poisson's ratio (curve ID)"};

// The universal gas constant, 8.3144598 J/(mol K), in the model's units.
double gas_constant() {
  // Converted as an entropy, energy per temperature, so the amount of substance stays in mol. In a
  // model in mm, tonne and s the energy unit is the millijoule and the result is 8314.4598.
  // Activation energies used with it therefore have to be per mol in the model's energy unit.
  return convert_between_unit_systems_(8.3144598, kQuantityEntropy, kUnitSystemSi);
}

void require_thermal_property(const MaterialContext& m) {
  // Slot 4 is the thermal property ID, and a value that rounds to 0 counts as not given. Types 54
  // and 56 call this last, after the card has been listed.
  if (row_rounded(m.record[4]) == 0) refuse_slot(m, 4, kMsgThermalPropertyIdMissing);
}

void type_50(MaterialContext& m) {
  constexpr RowKind f = RowKind::kFunction;
  // Slots 6 to 9 each take a number or a curve ID, and the second label is the one meant for a
  // curve. The remaining rows have a single label.
  echo_type_rows(m, {kDensityRow,
                     kYoungOrCurve,
                     kPoissonOrCurve,
                     {6, "A", f, "A (curve ID)"},
                     {7, "B", f, "B (curve ID)"},
                     {8, "n", f, "n (curve ID)"},
                     {9, "c", f, "viscous stress (curve ID)"},
                     {10, "c_dec"},
                     {11, "triax"},
                     {12, "hosford"},
                     {14, "edot_soft"},
                     {15, "eps0_soft"},
                     {16, "C_soft"},
                     {17, "eta_soft"},
                     {18, "Tmax_soft"},
                     {19, "Lref_soft"},
                     {20, "sig0_soft"},
                     {22, "c_rate"},
                     {23, "edot_0"}});
}

void type_51(MaterialContext& m) {
  // The result is 0 or a message number. It does not say which field is at fault, so slot 8 is
  // named in every case.
  const int32_t fault = derive_concrete_2018(m.record);
  if (fault != 0) refuse_slot(m, 8, fault);
  // Placed after the derivation because it receives the same record and is to work from the
  // derived values, not the raw card.
  mat_concrete_plot_(m.record, m.id, m.type);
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
                     {14, "r"},
                     {15, "k"},
                     {16, "epsf_t"},
                     {17, "epsf_c"},
                     {18, "c"},
                     {19, "G_I"},
                     {20, "xi"},
                     {21, "bfac"},
                     {22, "K_c"},
                     {23, "edot_0"},
                     {24, "Associated flow"},
                     {25, "gamma"},
                     {30, "p_s"},
                     {31, "eta"}});
  // The split flag belongs to this material alone; the fracture energy flag is shared by the model
  // and is not reset here.
  m.split = true;
  ig(kFractureEnergyTracked) = 1;
  brittle_stress_cracks();
}

void type_52(MaterialContext& m) {
  echo_type_rows(m, {kDensityRow,
                     kYoungOrCurve,
                     kPoissonOrCurve,
                     {6, "sig0"},
                     {7, "alpha"},
                     {8, "m"},
                     {9, "rp"},
                     {10, "fp"},
                     {11, "r0"},
                     {12, "L0"},
                     {13, "L1"},
                     {14, "L2"},
                     {15, "ohm"},
                     {16, "k"},
                     {17, "kv1"},
                     {18, "kv2"},
                     {19, "M0"},
                     {20, "Dm0"},
                     {21, "Qm0"},
                     {22, "Qv"},
                     {23, "Qmd"},
                     {24, "Qg"},
                     {25, "rho0"},
                     {26, "rho_rec0"},
                     {27, "Burgers vector (curve ID)", RowKind::kCurve},
                     {28, "gamma_gb"},
                     {29, "kg"},
                     {30, "Mg0"},
                     {31, "cd"},
                     {32, "cm"},
                     {33, "QN"},
                     {34, "kN"},
                     {35, "kr"}});
}

void type_53(MaterialContext& m) {
  // A plain number, not scaled by the unit system: a zero cap becomes 1e15 in whatever stress unit
  // the model uses, high enough to act as no cap.
  default_for_zero(m.record, 9, 1e15);
  echo_type_rows(m, {kDensityRow,
                     kShearRow,
                     {6, "sig_c"},
                     {7, "sig_x"},
                     {8, "pressure_x"},
                     {9, "cap on yield strength"},
                     {10, "alpha"},
                     {11, "epsp_f"},
                     {12, "yield"},
                     {14, "K"},
                     {15, "beta"},
                     {16, "epsv_max"},
                     {17, "c"},
                     {18, "eps0"},
                     {19, "psi"},
                     {20, "d"},
                     {21, "d_dec"}});
  // The slope a of the linear strength divides by sig_c/3 - pressure_x, and
  // the tension cut-off by a (0 when sig_x = sig_c).
  if (m.record[6] / 3.0 - m.record[8] == 0.0) refuse_slot(m, 8, kMsgInvalidValue);
  // Both tests compare with exactly zero. For sig_c = 300 a pressure_x of 100 is refused because
  // 300 / 3 - 100 = 0, and so is a sig_x of 300, while nearby values pass.
  if (m.record[6] - m.record[7] == 0.0) refuse_slot(m, 7, kMsgInvalidValue);
  brittle_stress_cracks();
}

void type_54(MaterialContext& m) {
  double* r = m.record;
  default_for_zero(r, 18, rate_in_model_units());
  // A zero c_s1 becomes 1, whereas c_s2 in the next slot stays as given.
  default_for_zero(r, 8, 1.0);
  echo_type_rows(m, {kDensityRow,      kYoungOrCurve, kPoissonOrCurve, {6, "c_01"},   {7, "c_02"},
                     {8, "c_s1"},      {9, "c_s2"},   {10, "c_ss1"},   {11, "c_ss2"}, {12, "c_e1"},
                     {13, "c_e2"},     {14, "a"},     {15, "b"},       {16, "B"},     {17, "Q"},
                     {18, "edot_min"}, {19, "t_avg"}, {22, "M"},       {23, "alpha"}, {24, "U_0"},
                     {25, "V_0"},      {26, "v_D"},   {27, "c_r1"},    {28, "c_r2"}});
  // Slot 29 is free in this type, whose last row is slot 28. It is filled after the echo and is
  // not listed.
  r[29] = gas_constant();
  require_thermal_property(m);
}

void type_55(MaterialContext& m) {
  double* r = m.record;
  // Both caps are defaulted before the initialisation below, which gets the same record and would
  // otherwise see a cap of zero.
  default_for_zero(r, 9, unlimited());
  default_for_zero(r, 11, unlimited());
  const int32_t bad = init_mat_mmc_ost_cmat_(r);
  // The return value is itself the slot to refuse, and a negative value means no fault. The test
  // has to be >= 0 and not > 0, because slot 0, the density, is a valid answer.
  if (bad >= 0) refuse_slot(m, bad, kMsgInvalidNumber);
  echo_type_rows(m, {kDensityRow,
                     kShearRow,
                     {6, "sig_c"},
                     {7, "sig_x"},
                     {8, "p_x"},
                     {9, "cap_0"},
                     {10, "c1_f"},
                     {11, "cap_f"},
                     {12, "epsp_f", RowKind::kFunction, "Failure strain curve ID"},
                     {13, "soft"},
                     {14, "K1"},
                     {15, "K2"},
                     {16, "K3"},
                     {17, "yield"},
                     {18, "beta"},
                     {19, "epsv_max"},
                     {20, "c"},
                     {21, "edot_0"},
                     {22, "psi"},
                     {23, "d"},
                     {24, "d_dec"},
                     {25, "nsplit", RowKind::kRounded},
                     {30, "c1_0"},
                     {31, "c2_0"},
                     {32, "c3_0"},
                     {33, "c4_0"},
                     {34, "c3_f"},
                     {35, "c4_f"},
                     {37, "p_f"}});
  brittle_stress_cracks();
}

void type_56(MaterialContext& m) {
  double* r = m.record;
  // The default offset rate is a tenth of the reference rate that type 54 uses for its edot_min.
  default_for_zero(r, 12, 0.1 * rate_in_model_units());
  echo_type_rows(
      m, {kDensityRow,    kYoungOrCurve,   kPoissonOrCurve, {6, "c_01"},    {7, "c_02"},
          {8, "c_s1"},    {9, "c_s2"},     {10, "B"},       {11, "Q"},      {12, "edot_off"},
          {14, "d_1"},    {15, "d_2"},     {16, "d_3"},     {17, "d_4"},    {18, "Q_rex"},
          {19, "M"},      {20, "alpha"},   {21, "U_0"},     {22, "V_0"},    {23, "v_D"},
          {24, "e_1"},    {25, "e_2"},     {26, "L_ref"},   {27, "L_0"},    {28, "L_cap"},
          {29, "L_ini"},  {30, "Delta_T"}, {31, "alpha_p"}, {32, "beta_p"}, {33, "gamma_p"},
          {34, "fmax_p"}, {35, "f0_p"},    {36, "Q_p"},     {37, "n_p"}});
  // The gas constant cannot go to slot 29 as in type 54, because L_ini occupies it here. Slot 102
  // lies beyond the last row, slot 37, so no card value is overwritten.
  r[102] = gas_constant();
  require_thermal_property(m);
}

}  // namespace

// False leaves m untouched and tells the caller that the type is not in 50 to 58.
bool type_step_50_58(MaterialContext& m) {
  switch (m.type) {
    case 50:
      type_50(m);
      break;
    case 51:
      type_51(m);
      break;
    case 52:
      type_52(m);
      break;
    case 53:
      type_53(m);
      break;
    case 54:
      type_54(m);
      break;
    case 55:
      type_55(m);
      break;
    case 56:
      type_56(m);
      break;
    // These types do nothing but still return true. Without the two labels they would reach the
    // default branch and be reported as not belonging to this range.
    case 57:
    case 58:
      break;
    default:
      return false;
  }
  return true;
}
