// Glass, modified Cam-clay and Hybrix parts on hexl class arrays written
// straight into the model database, through the start-up and one cycle of
// the material stage: the start-up stiffness records, the stress of a
// uniaxial strain, the glass viscous stress and its relaxation factor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "material_layout.h"
#include "materials/material_dispatch.h"
#include "materials/material_record.h"
#include "materials/models/mat_glass.h"
#include "materials/models/mat_hybrix.h"
#include "materials/models/mat_modified_cam_clay.h"
#include "materials_entry.h"
#include "support/scratch_run.h"

namespace {

constexpr int32_t kHexl = 2;
constexpr int32_t kNip = 8;
constexpr double kE = 70e9, kNu = 0.22, kRho = 2500.0;
constexpr double kGlassC = 2e3, kTau = 5e-7, kDt = 1e-7, kKmin = 2e8;

class SoilGlassSandwichStage : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("soil_glass_sandwich_stage");
    start_scratch_run(folder_, 1024);
    set_history_layout_();
    ig(kLogFilesFlag) = 1;
    rg(kCurrentTime) = 1e-6;
  }
  void TearDown() override {
    close_eroded_element_list_();
    end_scratch_run(folder_);
  }

  template <class Slot, class T>
  static void put(Slot s, const std::vector<T>& values) {
    const int64_t have = db_capacity(DbView<T>::kPool, s);
    const int64_t need = static_cast<int64_t>(values.size()) + 1;
    if (have < need) db_expand(s, need - have);
    for (size_t k = 0; k < values.size(); ++k) db_at(s, static_cast<int64_t>(k) + 1) = values[k];
  }

  // Element e of part e with material e of the type given, one per type.
  void build(const std::vector<int32_t>& types) {
    const int32_t n = static_cast<int32_t>(types.size());
    std::vector<int32_t> matid, i2u, parts, eids;
    for (int32_t p = 1; p <= n; ++p)
      matid.push_back(p), i2u.push_back(100 + p), parts.push_back(p), eids.push_back(1000 + p);
    put(slot::ip_part_matid, matid);
    put(slot::ip_part_eosid, std::vector<int32_t>(n, 0));
    put(slot::ip_part_i2u, i2u);
    put(slot::ip_mat_type, types);
    std::vector<double> parm(200 * (n + 1), 0.0);
    for (int32_t m = 0; m < n; ++m) {
      double* r = parm.data() + 200 * m;
      r[0] = kRho, r[1] = kE, r[2] = kNu;
      r[41] = r[42] = kE / (2.0 * (1.0 + kNu));
      r[43] = kE / (3.0 * (1.0 - 2.0 * kNu));
      if (types[m] == 47) {
        r[glass_slot::kViscosity] = kGlassC, r[glass_slot::kFilterTime] = kTau;
        r[glass_slot::kCriticalStress] = 1e12, r[glass_slot::kToughness] = 1e12;
        r[glass_slot::kFailureTime] = 1.0, r[glass_slot::kExponent] = 1.0;
      } else if (types[m] == 49) {
        r[mcc_slot::kSlopeM] = 1.2, r[mcc_slot::kLambda] = 0.2, r[mcc_slot::kKappa] = 0.05;
        r[mcc_slot::kVoidRatio0] = 1.0, r[mcc_slot::kBulkMin] = kKmin;
        r[mcc_slot::kPreconsolidation0] = 1e12;
      } else if (types[m] == 43) {
        r[hybrix_slot::kGapStrain] = 0.1, r[hybrix_slot::kBeta] = 2.0;
        r[hybrix_slot::kDamageOnset] = 1.0;
      }
    }
    put(slot::ip_mat_parm, parm);
    put(slot::ip_eos_parm, std::vector<double>(50, 0.0));
    std::vector<double> rdata(1000 * n, 0.0);
    for (int32_t p = 0; p < n; ++p) rdata[1000 * p + 90] = 100.0;  // increment limit
    put(slot::ip_part_rdata, rdata);
    const ClassArrays& s = class_arrays(kHexl);
    int32_t width = 0;
    for (int32_t t : types) width = std::max(width, number_of_state_variables_[t - 1]);
    std::vector<int32_t> lochis;
    for (int32_t e = 1; e <= n; ++e) lochis.push_back(1 + (e - 1) * kNip * width);
    put(s.pid, parts);
    put(s.i2u, eids);
    put(s.fail, std::vector<int32_t>(n, 0));
    put(s.lochis, lochis);
    const int64_t n6 = 6LL * kNip * n;
    put(s.strain, std::vector<double>(n6, 0.0));
    put(slot::ip_hexl_deps, std::vector<double>(n6, 0.0));
    put(s.stress, std::vector<double>(n6, 0.0));
    put(s.fmat, std::vector<double>(9LL * kNip * n, 0.0));
    put(s.rmat, std::vector<double>(9LL * kNip * n, 0.0));
    put(s.umat, std::vector<double>(n6, 0.0));
    put(s.esize, std::vector<double>(n, 1.0));
    put(s.volume, std::vector<double>(kNip * n, 0.125));
    put(s.inivol, std::vector<double>(kNip * n, 0.125));
    put(s.history, std::vector<double>(kNip * width * n + 1, 0.0));
    put(s.stiffness, std::vector<double>(6 * n, 0.0));
    put(s.eint, std::vector<float>(kNip * n, 0.0f));
    put(s.gpu_dmg, std::vector<float>(kNip * n, 0.0f));
    put(s.eosdata, std::vector<double>(2LL * kNip * n, 0.0));
    put(s.field, std::vector<double>(kNip * n, 0.0));
    // One run per element: entry 2 (hexl) of run g is its first element.
    std::vector<int32_t> group(10 * (n + 2), 0);
    for (int32_t e = 1; e <= n; ++e) group[10 * (e - 1) + 1] = e;
    group[10 * n + 1] = n + 1;
    put(slot::ip_solid_group, group);
    ig(kSolidCountFirst + kHexl - 1) = n;
    ig(kSolidGroupFirst + kHexl - 1) = n;
    ig(kMaterialCount) = n;
  }

  static double& deps(int32_t e, int32_t p, int32_t k) {
    return db_at(slot::ip_hexl_deps, 6LL * kNip * (e - 1) + 6LL * (p - 1) + k);
  }
  static double& strain(int32_t e, int32_t p, int32_t k) {
    return db_at(class_arrays(kHexl).strain, 6LL * kNip * (e - 1) + 6LL * (p - 1) + k);
  }
  static double stress(int32_t e, int32_t p, int32_t k) {
    return db_at(class_arrays(kHexl).stress, 6LL * kNip * (e - 1) + 6LL * (p - 1) + k);
  }
  static double stiffness(int32_t e, int32_t column) {
    return db_at(class_arrays(kHexl).stiffness, 6LL * (e - 1) + column);
  }

  std::filesystem::path folder_;
};

// Uniaxial strain eps (compression) through the start-up and one cycle:
// sigma_xx = (K + 4G/3) eps for the glass and the sheet, the glass adding
// 2 c (1 - B) (2/3) eps / dt with B = exp(-dt / tau) in the relaxation
// column; the soil from K_min on its critical-state line.
TEST_F(SoilGlassSandwichStage, UniaxialStrainThroughStartUpAndStage) {
  build({47, 49, 43});
  init_mat_main_();
  const double g = kE / (2.0 * (1.0 + kNu)), k = kE / (3.0 * (1.0 - 2.0 * kNu));
  EXPECT_DOUBLE_EQ(stiffness(1, 1), g);
  EXPECT_DOUBLE_EQ(stiffness(1, 2), k);
  EXPECT_DOUBLE_EQ(stiffness(1, 3), kGlassC / std::sqrt(2.0 * kE * kRho));
  const double g_soil = 3.0 * kKmin * (1.0 - 2.0 * kNu) / (2.0 * (1.0 + kNu));
  EXPECT_DOUBLE_EQ(stiffness(2, 1), g_soil);
  EXPECT_DOUBLE_EQ(stiffness(2, 2), kKmin);
  EXPECT_DOUBLE_EQ(stiffness(3, 1), g);
  EXPECT_DOUBLE_EQ(stiffness(3, 2), k);
  const double eps = -1e-5;
  for (int32_t e = 1; e <= 3; ++e)
    for (int32_t p = 1; p <= kNip; ++p) deps(e, p, 1) = eps, strain(e, p, 1) = eps;
  rg(kTimeStep) = kDt;
  mat_main_2_(material_class_args(kHexl));
  const double b = std::exp(-kDt / kTau);
  const double viscous = 2.0 * kGlassC * (1.0 - b) * (2.0 / 3.0) * eps / kDt;
  // The soil's trial deviator 2 G_soil |eps| exceeds M p = M K_min |eps|: it
  // is held on the critical-state line, sigma_xx = -p - (2/3) M p.
  const double p_soil = -kKmin * eps;
  const double expected[3] = {(k + 4.0 * g / 3.0) * eps + viscous,
                              -p_soil - 2.0 / 3.0 * 1.2 * p_soil, (k + 4.0 * g / 3.0) * eps};
  for (int32_t e = 1; e <= 3; ++e)
    for (int32_t p = 1; p <= kNip; ++p)
      EXPECT_NEAR(stress(e, p, 1), expected[e - 1], 1e-12 * std::fabs(expected[e - 1])) << e;
  EXPECT_DOUBLE_EQ(stiffness(1, 4), b);
  EXPECT_DOUBLE_EQ(stiffness(2, 1), g_soil);
  EXPECT_DOUBLE_EQ(stiffness(2, 2), kKmin);
}

}  // namespace
