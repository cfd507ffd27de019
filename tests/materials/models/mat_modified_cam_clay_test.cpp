// Modified Cam-clay at one point against closed forms: the swelling and
// normal compression lines under isotropic compression, the critical-state
// ratio in undrained shear, the critical-state line on the shear side,
// volumetric tension, the once-only hardening by a cap return, the pc floor,
// the start-up and objectivity on the cap.
#include "materials/models/mat_modified_cam_clay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kSoilM = 1.2, kSoilLambda = 0.2, kSoilKappa = 0.05, kSoilE0 = 1.0, kNu = 0.3;

Record mcc_record(double pc, double k_min = 1e3) {
  Record r{};
  r[0] = 1800.0;
  r[mcc_slot::kPoissonsRatio] = kNu;
  r[mcc_slot::kSlopeM] = kSoilM;
  r[mcc_slot::kLambda] = kSoilLambda;
  r[mcc_slot::kKappa] = kSoilKappa;
  r[mcc_slot::kVoidRatio0] = kSoilE0;
  r[mcc_slot::kBulkMin] = k_min;
  r[mcc_slot::kPreconsolidation0] = pc;
  return r;
}

// A point started under the hydrostatic pressure p0.
PointState mcc_point(Record& r, double p0) {
  PointState p(mcc_hist::kCount);
  for (int i = 0; i < 3; ++i) p.stress[i] = -p0;
  double shear = 0.0, bulk = 0.0;
  init_mat_modified_cam_clay_point(r.data(), p.stress, p.hist.data(), shear, bulk);
  return p;
}

void step(PointState& p, const Record& r, const double* deps) {
  double shear = 0.0, bulk = 0.0;
  for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
  mat_modified_cam_clay_point(p.strain, deps, p.stress, p.hist.data(), r.data(), shear, bulk);
}

double pressure(const PointState& p) {
  return -(p.stress[0] + p.stress[1] + p.stress[2]) / 3.0;
}

// Hydrostatic steps of volumetric strain dv until the pressure passes target
// (dv < 0 compresses, dv > 0 unloads until the pressure falls below target).
void hydrostatic_to(PointState& p, const Record& r, double dv, double target) {
  const double deps[6] = {dv / 3, dv / 3, dv / 3, 0, 0, 0};
  for (int k = 0; k < 10000000; ++k) {
    if (dv < 0 ? pressure(p) >= target : pressure(p) <= target) return;
    step(p, r, deps);
  }
  FAIL() << "pressure " << target << " not reached";
}

TEST(MccStartup, ModuliFromTheInitialStressAndTheFloor) {
  struct Case {
    double p0, k_min, k;
  } cases[] = {{100e3, 1e3, (1 + kSoilE0) * 100e3 / kSoilKappa}, {0.0, 5e5, 5e5}, {10.0, 5e5, 5e5}};
  for (const Case& c : cases) {
    Record r = mcc_record(200e3, c.k_min);
    PointState p(mcc_hist::kCount);
    for (int i = 0; i < 3; ++i) p.stress[i] = -c.p0;
    double shear = 1.0, bulk = 1.0;
    init_mat_modified_cam_clay_point(r.data(), p.stress, p.hist.data(), shear, bulk);
    const double g = 3 * c.k * (1 - 2 * kNu) / (2 * (1 + kNu));
    EXPECT_DOUBLE_EQ(r[mcc_slot::kBulkModulus], c.k);
    EXPECT_DOUBLE_EQ(r[mcc_slot::kShearModulus], g);
    EXPECT_DOUBLE_EQ(r[mcc_slot::kYoungsModulus], 3 * c.k * (1 - 2 * kNu));
    EXPECT_DOUBLE_EQ(bulk, c.k);
    EXPECT_DOUBLE_EQ(shear, g);
    EXPECT_EQ(p.hist[mcc_hist::kPreconsolidation], 200e3);
    EXPECT_EQ(p.hist[mcc_hist::kVoidRatio], kSoilE0);
  }
}

// Isotropic compression: the swelling line up to pc, the normal compression
// line beyond, the swelling line again on unloading.
TEST(MccPaths, IsotropicCompressionFollowsTheSwellingAndCompressionLines) {
  Record r = mcc_record(200e3);
  PointState p = mcc_point(r, 50e3);
  const double dv = -2e-6;
  // Elastic to 0.9 pc.
  hydrostatic_to(p, r, dv, 180e3);
  double e = p.hist[mcc_hist::kVoidRatio];
  EXPECT_NEAR(kSoilE0 - e, kSoilKappa * std::log(pressure(p) / 50e3), 0.02 * (kSoilE0 - e));
  EXPECT_EQ(p.hist[mcc_hist::kVolumetricPlastic], 0.0);
  // On the normal compression line from 2 pc to 4 pc.
  hydrostatic_to(p, r, dv, 400e3);
  const double e1 = p.hist[mcc_hist::kVoidRatio], p1 = pressure(p);
  hydrostatic_to(p, r, dv, 800e3);
  const double e2 = p.hist[mcc_hist::kVoidRatio], p2 = pressure(p);
  EXPECT_NEAR(e1 - e2, kSoilLambda * std::log(p2 / p1), 0.02 * (e1 - e2));
  // Unloading to half the pressure.
  const double pc = p.hist[mcc_hist::kPreconsolidation];
  hydrostatic_to(p, r, 2e-6, 400e3);
  const double e3 = p.hist[mcc_hist::kVoidRatio], p3 = pressure(p);
  EXPECT_NEAR(e3 - e2, kSoilKappa * std::log(p2 / p3), 0.02 * (e3 - e2));
  // One update takes up the last cap return; unloading leaves pc after that.
  EXPECT_GE(p.hist[mcc_hist::kPreconsolidation], pc);
  const double pc_unloaded = p.hist[mcc_hist::kPreconsolidation];
  hydrostatic_to(p, r, 2e-6, 200e3);
  EXPECT_EQ(p.hist[mcc_hist::kPreconsolidation], pc_unloaded);
}

// Undrained (constant-volume) shear from a normally consolidated state ends
// on the critical-state line.
TEST(MccPaths, UndrainedShearReachesTheCriticalStateLine) {
  Record r = mcc_record(200e3);
  PointState p = mcc_point(r, 200e3);
  const double deps[6] = {0, 0, 0, 2e-6, 0, 0};
  for (int k = 0; k < 50000; ++k) step(p, r, deps);
  const double ratio = p.hist[mcc_hist::kEffectiveStress] / p.hist[mcc_hist::kPressure];
  EXPECT_NEAR(ratio, kSoilM, 0.02 * kSoilM);
  EXPECT_LT(pressure(p), 200e3);
  EXPECT_GT(p.hist[mcc_hist::kPlasticStrain], 0.0);
}

// Heavily overconsolidated: a large shear increment is capped at M p.
TEST(MccPaths, ShearBelowHalfPcIsCappedAtTheCriticalStateLine) {
  Record r = mcc_record(400e3);
  PointState p = mcc_point(r, 50e3);
  const double deps[6] = {0.05, -0.05, 0, 0.1, 0, 0};
  step(p, r, deps);
  double s[6];
  for (int i = 0; i < 6; ++i) s[i] = p.stress[i] + (i < 3 ? 50e3 : 0.0);
  EXPECT_NEAR(eff_mises_(s), kSoilM * 50e3, 1e-10 * kSoilM * 50e3);
  EXPECT_NEAR(pressure(p), 50e3, 1e-9);
  EXPECT_EQ(p.hist[mcc_hist::kStrength], kSoilM * 50e3);
  EXPECT_GT(p.hist[mcc_hist::kPlasticStrain], 0.0);
}

TEST(MccPaths, VolumetricTensionLeavesNoStressAndSeparates) {
  Record r = mcc_record(200e3);
  PointState p = mcc_point(r, 0.0);
  const double deps[6] = {1e-3, 1e-3, 1e-3, 0, 0, 0};
  step(p, r, deps);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.stress[i], 0.0) << i;
  EXPECT_EQ(p.hist[mcc_hist::kSeparated], 1.0);
  EXPECT_EQ(p.hist[mcc_hist::kPressure], 0.0);
}

// A cap return hardens pc once, at the next update, by the whole plastic
// volume change of the return; elastic cycles after that leave pc alone.
TEST(MccHardening, ACapReturnHardensOnceByItsWholeIncrement) {
  Record r = mcc_record(200e3);
  PointState p = mcc_point(r, 200e3);
  const double pc0 = p.hist[mcc_hist::kPreconsolidation];
  // A step that takes two cap iterations.
  const double load[6] = {-1e-2, -1e-2, -1e-2, 5e-3, 0, 0};
  step(p, r, load);
  const double gained = p.hist[mcc_hist::kVolumetricPlastic];
  ASSERT_GT(gained, 0.0);
  EXPECT_EQ(p.hist[mcc_hist::kCapIncrement], gained);
  EXPECT_EQ(p.hist[mcc_hist::kPreconsolidation], pc0);
  const double e = p.hist[mcc_hist::kVoidRatio];
  const double unload[6] = {1e-5, 1e-5, 1e-5, 0, 0, 0};
  step(p, r, unload);
  const double pc1 = pc0 * std::exp((1 + e) * gained / (kSoilLambda - kSoilKappa));
  EXPECT_NEAR(p.hist[mcc_hist::kPreconsolidation], pc1, 1e-12 * pc1);
  EXPECT_EQ(p.hist[mcc_hist::kCapIncrement], 0.0);
  const double back[6] = {-1e-5, -1e-5, -1e-5, 0, 0, 0};
  for (int k = 0; k < 100; ++k) {
    step(p, r, back);
    step(p, r, unload);
  }
  EXPECT_EQ(p.hist[mcc_hist::kPreconsolidation], pc1);
  EXPECT_EQ(p.hist[mcc_hist::kVolumetricPlastic], gained);
}

// With no preconsolidation the cap is centred at 5e-11 with pc = 1e-10: a
// pressure just below the centre is on the shear side.
TEST(MccHardening, TinyPcIsFloored) {
  Record r = mcc_record(0.0, 1e6);
  PointState p = mcc_point(r, 4e-11);
  const double deps[6] = {0, 0, 0, 1e-3, 0, 0};
  step(p, r, deps);
  EXPECT_EQ(p.hist[mcc_hist::kPreconsolidation], 1e-10);
  EXPECT_EQ(p.hist[mcc_hist::kStrength], kSoilM * 4e-11);
  EXPECT_NEAR(p.stress[3], kSoilM * 4e-11 / std::sqrt(3.0), 1e-25);
  PointState q = mcc_point(r, 6e-11);
  step(q, r, deps);
  EXPECT_EQ(q.hist[mcc_hist::kStrength], 1e-10);  // cap side: S = max(M pc / 2, 1e-10)
}

// Objectivity on the cap.
TEST(MccObjectivity, RigidRotationOnTheCap) {
  Record r = mcc_record(200e3);
  Driven d(mcc_point(r, 200e3));
  auto update = [&](PointState& p, const double* deps) {
    double shear = 0, bulk = 0;
    mat_modified_cam_clay_point(p.strain, deps, p.stress, p.hist.data(), r.data(), shear, bulk);
  };
  const double stretch[9] = {0.995, 0.002, 0.0, 0.003, 0.996, 0.0, 0.0, 0.0, 0.997};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[mcc_hist::kVolumetricPlastic], 1e-4);
  Driven still = d;
  for (int k = 0; k < 200; ++k) drive(still, stretch, update);
  double global0[6];
  transform_tensor3_(still.point.stress, still.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(still.point.stress[i]));
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(d.point.stress[i], still.point.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < mcc_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i],
                1e-10 * std::fabs(still.point.hist[i]) + 1e-20)
        << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
