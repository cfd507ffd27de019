// Element state accessors: history slots of damage, plastic strain and yield
// stress, density, energies, flags, stiffness, mass scaling and the derived
// quantities (effective stress of a part, Lode parameter, principal
// direction, speed of sound).

#include <gtest/gtest.h>

#include <cmath>

#include "access_mesh.h"
#include "curves.h"

namespace {

constexpr int32_t kType = 1;  // material type of the standard mesh

class ElementState : public AccessMesh {
 protected:
  void SetUp() override {
    AccessMesh::SetUp();
    build_standard_mesh();
  }
  // Material type 1 keeps five history variables per point.
  void with_history() {
    set_history_layout(kType, 5);
    write_history();
  }
  void set_column(int32_t j, int32_t k) {
    location_of_damage_level_[kType - 1 + 100 * (j - 1)] = k;
  }
};

TEST_F(ElementState, DamageSlotsOfTheMaterialType) {
  with_history();
  // No damage variable: getters 0, setters change nothing.
  set_damage_level_(1, kHexl, 2, 0.7);
  EXPECT_EQ(damage_level_(1, kHexl, 2), 0.0);
  EXPECT_EQ(damage_level_split_(1, kHexl, 2), 0.0);
  for (int k = 1; k <= 80; ++k) EXPECT_EQ(db_at(slot::ip_hexl_history, k), 0.0);
  set_column(1, 2);
  set_column(2, 4);
  set_damage_level_(1, kHexl, 2, 0.7);
  set_damage_level_split_(1, kHexl, 2, 0.3);
  EXPECT_EQ(damage_level_(1, kHexl, 2), 0.7);
  EXPECT_EQ(db_at(slot::ip_hexl_history, 5 + 2), 0.7);  // point 2, variable 2
  EXPECT_EQ(damage_level_split_(1, kHexl, 2), 0.3);
  EXPECT_EQ(damage_level_(1, kShell, 1), 0.0);
}

struct AddCase {
  int32_t kind;
  int32_t column3, column4;
  int32_t changed;  // variable that receives the increment, 0 = none
};

TEST_F(ElementState, AddedDamageGoesWhereItsKindSays) {
  with_history();
  const AddCase cases[] = {{0, 0, 0, 2}, {0, 3, 0, 3}, {1, 0, 5, 5}, {1, 0, 0, 0}, {3, 3, 5, 0}};
  for (const auto& c : cases) {
    for (int k = 1; k <= 5; ++k) store_history_variable_(1, kTetl, 1, k, 0.0);
    set_column(1, 2);
    set_column(3, c.column3);
    set_column(4, c.column4);
    add_damage_level_(1, kTetl, 1, 0.25, c.kind);
    for (int k = 1; k <= 5; ++k) {
      double v;
      get_history_variable_(1, kTetl, 1, k, v);
      EXPECT_EQ(v, k == c.changed ? 0.25 : 0.0) << c.kind << " " << k;
    }
  }
}

TEST_F(ElementState, CrackFlagAndBrittleDamage) {
  with_history();
  location_of_crack_flag_[kType - 1] = 5;
  set_crack_flag_(2, kHexl, 8);
  double v;
  get_history_variable_(2, kHexl, 8, 5, v);
  EXPECT_EQ(v, 1.0);
  set_damage_level_brittle_(2, kHexl, 3, 0.4);
  EXPECT_EQ(db_at(slot::ip_hexl_dmgb, 8 + 3), 0.4);
  EXPECT_EQ(damage_level_brittle_(2, kHexl, 3), 0.4);
  set_damage_level_brittle_(1, kTetl, 4, 0.6);  // tetl keeps one value
  EXPECT_EQ(damage_level_brittle_(1, kTetl, 1), 0.6);
}

TEST_F(ElementState, LargestDamageOfAnElementAndOfASet) {
  with_history();
  set_column(1, 1);
  for (int32_t p = 1; p <= 8; ++p) set_damage_level_(2, kHexl, p, -0.5);
  EXPECT_EQ(max_damage_in_element_(2, kHexl), 0.0);
  set_damage_level_(2, kHexl, 3, 0.4);
  set_damage_level_(2, kHexl, 6, 1.2);
  EXPECT_EQ(max_damage_in_element_(2, kHexl), 1.0);
  // Element set 77 holds the element; the set value is not clipped.
  const int32_t ids[] = {76, 77}, ptr[] = {1, 1, 2}, list[] = {2, kHexl};
  db_append(slot::ip_element_set_id, ids);
  db_append(slot::ip_element_set_ptr, ptr);
  db_append(slot::ip_element_set_list, list);
  EXPECT_EQ(max_damage_in_element_set_(77), 0.0);  // no set counted yet
  ig(kElementSetCount) = 2;
  EXPECT_EQ(max_damage_in_element_set_(77), 1.2);
  EXPECT_EQ(max_damage_in_element_set_(76), 0.0);
  EXPECT_EQ(max_damage_in_element_set_(78), 0.0);
  // While the element processing runs on the GPU, its damage copy counts.
  ig(kGpuElementProcessing) = 1;
  db_at(slot::ip_hexl_gpu_dmg, 8 + 2) = 0.5f;
  EXPECT_EQ(max_damage_in_element_(2, kHexl), 0.5);
}

TEST_F(ElementState, PlasticStrainAndYieldStressSlots) {
  with_history();
  location_of_plastic_strain_level_[kType - 1] = 3;
  location_of_weldsim_yield_stress_[kType - 1] = 4;
  set_plastic_strain_level_cpu_(1, kHexl, 5, 0.02);
  set_weldsim_yield_stress_(1, kHexl, 5, 250e6);
  EXPECT_EQ(plastic_strain_level_cpu_(1, kHexl, 5), 0.02);
  EXPECT_EQ(sigy_level_(1, kHexl, 5), 250e6);
  EXPECT_EQ(sigy_level_(1, kShell, 5), 0.0);
  // The stress-on-GPU switch is on by default: without a GPU driver the
  // value still comes from the host history.
  ASSERT_EQ(ig(kStressOnGpu), 1);
  EXPECT_EQ(plastic_strain_level_(1, kHexl, 5), 0.02);
  ig(kStressOnGpu) = 0;
  EXPECT_EQ(plastic_strain_level_(1, kHexl, 5), 0.02);
  location_of_plastic_strain_level_[kType - 1] = 0;
  EXPECT_EQ(plastic_strain_level_(1, kHexl, 5), 0.0);
}

TEST_F(ElementState, DensityOfElementsAndParts) {
  EXPECT_EQ(element_density_(1, kHexl), 7850.0);
  EXPECT_EQ(part_density_(2), 7850.0);
  set_element_density_(1, kHexl);  // not type 29: nothing happens
}

TEST_F(ElementState, DensityFromAFunctionForMaterialType29) {
  db_at(slot::ip_mat_type, 1) = 29;
  set_history_layout(29, 2);
  write_history();
  // Material function 1: a tabulated curve whose value at 0 is 2500.
  std::vector<int32_t> curve(10, 0);
  curve[1] = 1, curve[2] = 2, curve[3] = 1;
  db_append(slot::ip_lc_idat, curve);
  const double pairs[] = {-1.0, 2000.0, 1.0, 3000.0};
  db_append(slot::ip_lc_val, pairs);
  db_at(slot::ip_mat_fcn, 1) = 1;
  set_element_density_(2, kHexl);
  for (int32_t p = 1; p <= 8; ++p) {
    double v;
    get_history_variable_(2, kHexl, p, 1, v);
    EXPECT_EQ(v, 2500.0);
  }
  EXPECT_EQ(element_density_(2, kHexl), 2500.0);
  EXPECT_EQ(element_density_(1, kHexl), 0.0);  // not yet evaluated
  // Without a function the material's density is stored.
  db_at(slot::ip_mat_fcn, 1) = 0;
  set_element_density_(1, kHexl);
  EXPECT_EQ(element_density_(1, kHexl), 7850.0);
}

TEST_F(ElementState, InternalAndEquationOfStateEnergies) {
  add_internal_energy_(2, kHexl, 4, 1.5);
  add_internal_energy_(2, kHexl, 4, 1.5);
  float e[8];
  get_element_internal_energy_(2, kHexl, e);
  EXPECT_EQ(e[3], 3.0f);
  const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  store_element_internal_energy_(1, kHexl, values);
  EXPECT_EQ(db_at(slot::ip_hexl_eint, 8), 8.0f);
  // Block 2 of eosdata: first value 8 nE + 1, last 16 nE (nE = 2).
  db_at(slot::ip_hexl_eosdata, 8 * 2 + 1) = 11.0;
  db_at(slot::ip_hexl_eosdata, 16 * 2) = 22.0;
  EXPECT_EQ(eos_energy_(1, kHexl, 1), 11.0);
  EXPECT_EQ(eos_energy_(2, kHexl, 8), 22.0);
}

TEST_F(ElementState, FlagsStiffnessAndMassScaling) {
  set_element_failure_(2, kHexl, 1);
  EXPECT_EQ(element_fail_(2, kHexl), 1);
  EXPECT_EQ(get_failure_flag_(2, kHexl), 1);
  set_failure_flag_(2, kHexl, 0);
  EXPECT_EQ(element_fail_(2, kHexl), 0);
  EXPECT_EQ(element_fail_(1, kShell), 0);
  set_element_restart_(1, kTetl);
  EXPECT_EQ(get_element_restart_(1, kTetl), 1);
  store_thermal_stiffness_(1, kTetl, 3.5);
  EXPECT_EQ(thermal_stiffness_(1, kTetl), 3.5);
  db_at(slot::ip_hexl_stiffness, 6 + 2) = 175e9;
  EXPECT_EQ(element_bulk_modulus_(2, kHexl), 175e9);
  EXPECT_EQ(element_stiffness_(2, kHexl, 2), 175e9);
  db_at(slot::ip_hexl_mscale, 3) = 1.7;
  EXPECT_EQ(element_mscale_(2, kHexl), 1.7);
  EXPECT_EQ(element_mscale_(1, kShell), 1.0);
  store_sms_factor_(2, kHexl, 0.1);
  store_sms_factor_contact_(2, kHexl, 0.2);
  EXPECT_EQ(sms_factor_(2, kHexl), 0.0);  // switch off: 0 whatever is stored
  EXPECT_EQ(sms_factor_contact_(2, kHexl), 0.0);
  ig(kMassScalingClusterCount) = 1;
  EXPECT_EQ(sms_factor_contact_(2, kHexl), static_cast<double>(0.2f));
  ig(kSelectiveMassScaling) = 1;
  EXPECT_EQ(sms_factor_(2, kHexl), static_cast<double>(0.1f));
  db_at(slot::ip_hexl_cluster_id, 2) = 4;
  EXPECT_EQ(element_sms_cluster_id_(2, kHexl), 4);
}

TEST_F(ElementState, SpeedOfSoundOfSteel) {
  const double young = 210e9, nu = 0.3;
  db_at(slot::ip_hexl_stiffness, 1) = young / (2.0 * (1.0 + nu));
  db_at(slot::ip_hexl_stiffness, 2) = young / (3.0 * (1.0 - 2.0 * nu));
  EXPECT_NEAR(element_speed_of_sound_(1, kHexl), 6000.98, 0.005);
  db_at(slot::ip_hexl_stiffness, 1) = 0.0;
  EXPECT_DOUBLE_EQ(element_speed_of_sound_(1, kHexl), std::sqrt(175e9 / 7850.0));
  EXPECT_EQ(element_speed_of_sound_(1, kShell), 0.0);
}

struct StressCase {
  const char* name;
  double s[6];
  double expected;
};

TEST_F(ElementState, EffectiveStressOfAPart) {
  const double tau = 40.0;
  const StressCase cases[] = {{"tension", {100, 0, 0, 0, 0, 0}, 100.0},
                              {"compression", {0, -80, 0, 0, 0, 0}, 80.0},
                              {"shear", {0, 0, 0, 0, tau, 0}, std::sqrt(3.0) * tau},
                              {"pressure", {-50, -50, -50, 0, 0, 0}, 0.0}};
  for (const auto& c : cases) {
    set_stress_tensor_(1, kTetl, 1, c.s);
    EXPECT_NEAR(part_sig_eff_(2), c.expected, 1e-12 * (1.0 + c.expected)) << c.name;
  }
  EXPECT_EQ(part_sig_eff_(5), 0.0);  // a part without solid elements
}

TEST_F(ElementState, EffectiveStressVisitsEveryIntegrationPoint) {
  // A quadratic hexahedron of part 1 whose only stressed point is point 27,
  // beyond its eight corner points.
  ig(kSolidCountFirst + kHexq - 1) = 1;
  const int32_t pid[] = {1};
  db_append(slot::ip_hexq_pid, pid);
  db_expand(slot::ip_hexq_stress, 6 * 27 + 1);
  const double s[6] = {0, 0, 0, 30, 0, 0};
  set_stress_(1, kHexq, 27, s);
  EXPECT_NEAR(part_sig_eff_(1), std::sqrt(3.0) * 30.0, 1e-12);
}

struct LodeCase {
  double s[3];
  double lode;
  double deviator[3];
};

TEST(LodeParameter, ExactValuesForTensionShearAndCompression) {
  const LodeCase cases[] = {{{1, 0, 0}, 1.0, {2.0 / 3, -1.0 / 3, -1.0 / 3}},
                            {{1, 0, -1}, 0.0, {1, 0, -1}},
                            {{-1, 0, 0}, -1.0, {-2.0 / 3, 1.0 / 3, 1.0 / 3}},
                            {{5, 5, 5}, 0.0, {0, 0, 0}},
                            {{3, 1, 1}, 1.0, {4.0 / 3, -2.0 / 3, -2.0 / 3}}};
  for (const auto& c : cases) {
    double s[3] = {c.s[0], c.s[1], c.s[2]};
    EXPECT_NEAR(lode_parameter_eigval_(s), c.lode, 1e-12) << c.s[0];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], c.deviator[i], 1e-15);
  }
  // Between shear and tension the parameter runs monotonically.
  double s[3] = {2, 1, 0};
  const double mid = lode_parameter_eigval_(s);
  EXPECT_NEAR(mid, 0.0, 1e-12);  // (2, 1, 0) is shear plus pressure
  double t[3] = {2, 0.5, 0};
  EXPECT_GT(lode_parameter_eigval_(t), 0.0);
}

TEST(PrincipalDirection, EigenvectorOfTheLargestEigenvalue) {
  const double s[6] = {1, 5, 2, 0, 0, 0};
  double v[3];
  eigvec_max_3x3_symm_(s, v);
  EXPECT_NEAR(std::fabs(v[1]), 1.0, 1e-14);
  // Tension along (1, 1, 0)/sqrt(2).
  const double t[6] = {0.5, 0.5, 0, 0.5, 0, 0};
  eigvec_max_3x3_symm_(t, v);
  EXPECT_NEAR(std::fabs(v[0] + v[1]) / std::sqrt(2.0), 1.0, 1e-14);
  // Three equal eigenvalues: the first eigenvector (the x axis).
  const double iso[6] = {2, 2, 2, 0, 0, 0};
  eigvec_max_3x3_symm_(iso, v);
  EXPECT_EQ(v[0], 1.0);
}

TEST_F(ElementState, PerCycleResetClearsOnlyTheMarks) {
  for (int p = 0; p < 2; ++p)
    for (int w = 101; w <= 120; ++w) db_at(slot::ip_part_rdata, 1000 * p + w) = w;
  reset_time_history_data_();
  for (int p = 0; p < 2; ++p)
    for (int w = 101; w <= 120; ++w) {
      const bool mark = w == 105 || w == 115 || w == 120;
      EXPECT_EQ(db_at(slot::ip_part_rdata, 1000 * p + w), mark ? 0.0 : w) << w;
    }
  std::vector<double> rdata(2000, 1.0);
  reset_time_history_data_1_(rdata);
  EXPECT_EQ(rdata[104], 0.0);
  EXPECT_EQ(rdata[1119], 0.0);
  EXPECT_EQ(rdata[103], 1.0);
}

TEST(SumArray, SumsTheFirstN) {
  const int32_t v[] = {1, 2, 3, 4};
  int32_t total = -1;
  sum_array_(v, 3, total);
  EXPECT_EQ(total, 6);
  sum_array_(v, 0, total);
  EXPECT_EQ(total, 0);
}

}  // namespace
