// Row materials of the SPH build (elastic constants, history counts and
// start values, the refused types), the formulation codes and the history
// names within the history count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "globals.h"
#include "sph/build/sph_row_build.h"
#include "sph/sph_records.h"

namespace {

using sph::SphMaterialCheck;
using sph::SphRowMaterial;

// Parameter numbers are 1-based, as in p(2) for p[1], and must lie in 1 to 200 because the index
// is not checked. Unlisted parameters stay 0, and a number listed twice keeps its later value.
std::vector<double> params(std::initializer_list<std::pair<int, double>> values) {
  std::vector<double> p(200, 0.0);
  for (const auto& [k, v] : values) p[static_cast<size_t>(k - 1)] = v;
  return p;
}

TEST(SphRowMaterial, TypesGiveTheirConstantsAndHistory) {
  struct Case {
    int32_t type;
    std::vector<double> p;
    double bulk, shear;
    int32_t history;
    // Compared exactly, as floats. Rows expecting 1e15 supply no start value for that slot. The
    // 298 of type 46 comes from no parameter in its row, so it is a fixed start value.
    float hist4, hist7;
  };
  const Case cases[] = {
      // FLUID: K = p(2), history count unchanged.
      {8, params({{1, 1000}, {2, 2.2e9}}), 2.2e9, 0.0, 0, 1e15f, 1e15f},
      // ELASTIC: E = 3 K (1 - 2 nu); nu = 0.25 gives K = E / 1.5, G = E / 2.5.
      {1, params({{1, 7800}, {2, 3e9}, {3, 0.25}}), 2e9, 1.2e9, 16, 1e15f, 1e15f},
      // JC: start values p(12) and p(13), 1e15 when p(13) = 0.
      {2, params({{1, 7800}, {2, 3e9}, {3, 0.25}, {12, 293}}), 2e9, 1.2e9, 12, 293.0f, 1e15f},
      {3, params({{1, 7800}, {2, 3e9}, {3, 0.25}, {13, 300}, {14, 4}}), 2e9, 1.2e9, 12, 300.0f,
       4.0f},
      // Given by K and G.
      {20, params({{1, 3900}, {20, 2e9}, {43, 1.2e9}}), 2e9, 1.2e9, 6, 1e15f, 1e15f},
      // VISCO_PLASTIC: p(17) when p(75) <= 0.
      {32, params({{1, 7800}, {2, 3e9}, {3, 0.25}, {17, 290}, {18, 2}}), 2e9, 1.2e9, 22, 290.0f,
       2.0f},
      // STEINBERG_GUINAN: G = p(2), nu = p(3).
      {57, params({{1, 7800}, {2, 1.2e9}, {3, 0.25}, {75, 300}}), 2e9, 1.2e9, 12, 300.0f, 1e15f},
      {46, params({{1, 1700}, {2, 3e9}, {3, 0.25}}), 2e9, 1.2e9, 10, 298.0f, 1e15f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // A fresh record for each case, so no value from the previous type can satisfy a check.
    SphRowMaterial m;
    // A refusal ends the whole test here, since the values read below would mean nothing; the
    // remaining cases then do not run.
    ASSERT_EQ(sph::sph_row_material_(c.type, c.p, 1006, m), SphMaterialCheck::kTaken);
    EXPECT_EQ(m.rho0, c.p[0]);
    EXPECT_NEAR(m.bulk, c.bulk, c.bulk * 1e-12);
    // The fluid row expects shear 0, which makes the relative tolerance 0; the 1e-9 keeps an
    // absolute margin there.
    EXPECT_NEAR(m.shear, c.shear, c.shear * 1e-12 + 1e-9);
    EXPECT_EQ(m.history_count, c.history);
    EXPECT_EQ(m.hist4, c.hist4);
    EXPECT_EQ(m.hist7, c.hist7);
  }
}

TEST(SphRowMaterial, RefusedTypesLeaveTheRowValues) {
  SphRowMaterial m;
  // A marker value: the refused rows all carry density 2000, so a density written before the
  // refusal would show up as 2000 instead of 1. The record is shared by all cases, and the
  // accepted calls must come after the loop because they may overwrite the marker.
  m.rho0 = 1.0;
  struct Case {
    int32_t type;
    std::vector<double> p;
    int32_t formulation;
    SphMaterialCheck check;
  };
  const Case cases[] = {
      {5, params({{1, 2000}}), 1006, SphMaterialCheck::kUnsupported},
      {200, params({{1, 2000}}), 1006, SphMaterialCheck::kNoValues},
      {27, params({{1, 2000}}), 1, SphMaterialCheck::kSolidFormulation},
      {2, params({{1, 2000}, {80, 3}}), 1006, SphMaterialCheck::kBadDamage},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sph::sph_row_material_(c.type, c.p, c.formulation, m), c.check) << c.type;
    EXPECT_EQ(m.rho0, 1.0);
  }
  // The same materials as in two refused cases with one input changed: type 27 passes with
  // formulation 1000 instead of 1, and type 2 with p(80) = 12 instead of 3.
  EXPECT_EQ(sph::sph_row_material_(27, params({{1, 2000}}), 1000, m), SphMaterialCheck::kTaken);
  EXPECT_EQ(sph::sph_row_material_(2, params({{1, 2000}, {80, 12}}), 1006, m),
            SphMaterialCheck::kTaken);
}

TEST(SphFormulation, CodesDecodeToFormulationAndMode) {
  // The accepted codes are formulation + 1006 * mode: 2013 = 1 + 2 * 1006 gives formulation 1,
  // mode 2, and 3018 = 1006 + 2 * 1006 gives formulation 1006, mode 2. Codes that fit neither
  // formulation, such as 1005 and 2113, give 0 for both.
  const std::array<int32_t, 3> cases[] = {{1006, 1006, 0}, {1, 1, 0},     {2012, 1006, 1},
                                          {1007, 1, 1},    {2013, 1, 2},  {3018, 1006, 2},
                                          {2113, 0, 0},    {1005, 0, 0}};
  for (const auto& c : cases) {
    const auto [f, mode] = sph::sph_decode_formulation_(c[0]);
    EXPECT_EQ(f, c[1]) << c[0];
    EXPECT_EQ(mode, c[2]) << c[0];
  }
}

// Slot s lands at index s - 1, so n[8] below is slot 9. The strings are copies and stay valid when
// the records are cleared.
std::vector<std::string> names() {
  std::vector<std::string> out;
  for (int s = 1; s <= 20; ++s) out.emplace_back(sph_hist_name(s));
  return out;
}

TEST(SphHistoryNames, SlotsWithinTheCount) {
  sph_clear_records_();
  ig(kParticleSetupOptionB) = 0;
  sph_ig(kSphHistoryCount) = 12;
  const std::vector<int32_t> fluid{0, 0};
  sph::sph_name_history_(fluid, 1006);
  std::vector<std::string> n = names();
  EXPECT_EQ(n[0], "Effective stress");
  EXPECT_EQ(n[1], "Effective plastic strain");
  EXPECT_EQ(n[8], "Stress triaxiality ratio");
  EXPECT_EQ(n[9], "Lode angle");
  // Slot 11 is within the count of 12 but has no name for this row, so an empty name does not by
  // itself mean a slot beyond the count.
  EXPECT_EQ(n[10], "");
  EXPECT_EQ(n[4], "Effective Strain rate");
  EXPECT_EQ(n[7], "Max Principal Strain");
  // A type-11 row: the User2 set, slots beyond the count unnamed.
  sph_clear_records_();
  sph_ig(kSphHistoryCount) = 14;
  const std::vector<int32_t> user2{0, 11};
  sph::sph_name_history_(user2, 1006);
  n = names();
  EXPECT_EQ(n[1], "User2 Effective Plastic strain");
  EXPECT_EQ(n[8], "User2 Init Yield Stress");
  EXPECT_EQ(n[9], "");
  EXPECT_EQ(n[10], "User2 Softening");
  EXPECT_EQ(n[13], "User2 Plastic Work - CL");
  // Slot 15 is the first beyond the count of 14, whereas slot 10, also empty, lies within it.
  EXPECT_EQ(n[14], "");
  // History count 4: slots 1-4 only.
  sph_clear_records_();
  sph_ig(kSphHistoryCount) = 4;
  sph::sph_name_history_(fluid, 1);
  n = names();
  for (int s = 0; s < 4; ++s) EXPECT_NE(n[static_cast<size_t>(s)], "") << s;
  for (int s = 4; s < 20; ++s) EXPECT_EQ(n[static_cast<size_t>(s)], "") << s;
  // Mode 3 without a State slot: "GPU usage" replaces slot 1.
  sph_clear_records_();
  sph_ig(kSphHistoryCount) = 5;
  sph_ig(kSphGpuMode) = 3;
  sph::sph_name_history_(fluid, 1);
  EXPECT_EQ(sph_hist_name(1), "GPU usage");
  // Fragment output is cleared for formulation 1.
  ig(kParticleSetupOptionB) = 2;
  sph::sph_name_history_(fluid, 1);
  EXPECT_EQ(ig(kParticleSetupOptionB), 0);
  // Leaves no names or counts to later tests in the same process. Failed EXPECT checks do not end
  // the test, so this is still reached after one.
  sph_clear_records_();
}

}  // namespace
