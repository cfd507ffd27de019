// BATTERY point tests with a linear hardening curve sigma_y0 + H eps_p:
// uniaxial stress on the curve, the adiabatic temperature rise, the thermal
// runaway triggered by the plastic strain (release from the next cycle, the
// released totals and the heating), the volumetric stress without thermal
// expansion, a zero heat capacity, the start-up temperature, and objectivity
// under a rigid rotation.
#include "materials/models/mat_battery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

// With these constants uniaxial yield starts at a strain of 300e6 / 2e11 = 1.5e-3, and kRho times
// a heat capacity of 450 gives 3.5325e6 per kelvin and unit volume. kVolume turns the gas amounts
// per volume into totals of the point.
constexpr double kE = 2e11, kNu = 0.3, kRho = 7850.0;
constexpr double kSy0 = 300e6, kH = 2e9;
constexpr double kDt = 1e-6, kVolume = 1.25e-7;

// Record 1: the hardening line through (0, sigma_y0) and (1, sigma_y0 + H).
struct Line {
  std::vector<int32_t> idat = {0, 1, 2, 1, 0, 0, 0, 0, 0, 0};
  std::vector<double> val = {0.0, kSy0, 1.0, kSy0 + kH};
  // The hook carries pointers into this object's vectors, so the Line has to outlive every call
  // that uses it.
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

// A trigger of 0 is expected to stay off: the plastic strain test leaves t_trig at 0 with the
// point at 293 K and still expects it to be armed at first.
struct Cell {
  double cp = 450.0, beta = 0.9, alpha = 0.0, t_ref = 293.0;
  double t_trig = 0.0, eps_trig = 0.0, e_thermal = 0.0, e_gas = 0.0, m_gas = 0.0, release = 0.0;
  bool hardening = true;
};

Record battery_record(const Cell& c) {
  using namespace mat_slot;
  Record r = elastic_constants(kRho, kE, kNu);
  r[battery_slot::kHardeningCurve] = c.hardening ? 1.0 : 0.0;
  r[battery_slot::kTriggerTemperature] = c.t_trig;
  r[battery_slot::kTriggerPlasticStrain] = c.eps_trig;
  r[battery_slot::kThermalEnergy] = c.e_thermal;
  r[battery_slot::kGasEnergy] = c.e_gas;
  r[battery_slot::kGasMass] = c.m_gas;
  r[battery_slot::kReleaseTime] = c.release;
  r[kHeatCapacity] = c.cp;
  r[kPlasticWorkConversion] = c.beta;
  r[kHeatExpansion] = c.alpha;
  r[kReferenceTemperature] = c.t_ref;
  return r;
}

// The start-up has to run before the first update: it arms the trigger time and, where no
// temperature is given, sets the reference temperature.
PointState started(const Record& r) {
  PointState p(battery_hist::kCount);
  init_mat_battery_point(r.data(), p.hist.data());
  return p;
}

// The caller sets t before each update, because the trigger time and the release are measured on
// it.
struct Cycle {
  Record r;
  Line curve;
  double t = 0.0;
  void update(PointState& p, const double* deps) const {
    // The total strain is advanced first, so the material sees the strain at the end of the cycle
    // together with the increment that led there.
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    mat_battery_point(p.strain, deps, p.stress, p.hist.data(), r.data(), kVolume, kDt, t,
                      curve.hook());
  }
};

TEST(Battery, UniaxialStressOnTheCurveWithAdiabaticRise) {
  Cycle run{battery_record(Cell{})};
  PointState p = started(run.r);
  int plastic = 0;
  for (int n = 1; n <= 400; ++n) {
    run.t = n * kDt;
    uniaxial_stress_step(p, 2e-4, [&](PointState& q, const double* d) { run.update(q, d); });
    const double eps_p = p.hist[battery_hist::kPlasticStrain];
    // Elastic cycles have no plastic strain to compare. At 2e-4 per step yield comes within step
    // 8, at a strain of 1.5e-3.
    if (eps_p <= 0.0) continue;
    ++plastic;
    EXPECT_NEAR(p.stress[kXX], kSy0 + kH * eps_p, 1e-3 * kSy0) << n;
    EXPECT_NEAR(eps_p, p.strain[kXX] - p.stress[kXX] / kE, 1e-3 * eps_p + 1e-9) << n;
    // Area under the hardening line. At eps_p = 0.05 it is 15e6 + 2.5e6 = 17.5e6, and 0.9 of that
    // over 3.5325e6 heats the point by about 4.46 K.
    const double work = kSy0 * eps_p + 0.5 * kH * eps_p * eps_p;
    const double rise = 0.9 * work / (kRho * 450.0);
    EXPECT_NEAR(p.hist[battery_hist::kTemperature] - 293.0, rise, 1e-3 * rise) << n;
  }
  // Guards against a run that stays elastic and so skips all the checks above.
  EXPECT_GT(plastic, 300);
}

TEST(Battery, RunawayFromThePlasticStrainTrigger) {
  Cell c;
  c.eps_trig = 2e-3, c.e_thermal = 2e8, c.e_gas = 5e7, c.m_gas = 30.0, c.release = 1e-4;
  Cycle run{battery_record(c)};
  PointState p = started(run.r);
  EXPECT_EQ(p.hist[battery_hist::kTriggerTime], kBatteryArmed);
  // The lateral strains are held at 0, so the stress difference grows by 2G times the axial
  // strain; the plastic strain passes 2e-3 after about 50 steps, far below the limit of 1000.
  const double axial[6] = {1e-4, 0, 0, 0, 0, 0}, none[6] = {};
  int n = 0, triggered = 0;
  while (triggered == 0 && n < 1000) {
    run.t = ++n * kDt;
    run.update(p, axial);
    // Checked in the triggering cycle too, so firing and releasing in the same cycle would fail
    // here.
    EXPECT_EQ(p.hist[battery_hist::kGasEnergy], 0.0);
    if (p.hist[battery_hist::kTriggerTime] < kBatteryArmed) triggered = n;
  }
  ASSERT_GT(triggered, 0);
  EXPECT_GT(p.hist[battery_hist::kPlasticStrain], c.eps_trig);
  EXPECT_DOUBLE_EQ(p.hist[battery_hist::kTriggerTime], triggered * kDt);
  // Taken after the trigger. The later increments are zero, so no plastic work mixes with the
  // release heating of 2e8 / 3.5325e6, about 56.6 K.
  const double t0 = p.hist[battery_hist::kTemperature];
  // The release starts in the next cycle and runs for t_release.
  run.t = ++n * kDt;
  run.update(p, none);
  EXPECT_GT(p.hist[battery_hist::kGasEnergy], 0.0);
  // 200 cycles last 2e-4, twice the release time, so the release is over well before the totals
  // are compared.
  for (int k = 0; k < 200; ++k) {
    run.t = ++n * kDt;
    run.update(p, none);
  }
  // Within one cycle's share (the release ends on the cycle grid).
  const double share = 1.001 * kDt / c.release;
  const double energy = c.e_gas * kVolume, mass = c.m_gas * kVolume;
  EXPECT_NEAR(p.hist[battery_hist::kGasEnergy], energy, share * energy);
  EXPECT_NEAR(p.hist[battery_hist::kGasMass], mass, share * mass);
  const double rise = c.e_thermal / (kRho * c.cp);
  EXPECT_NEAR(p.hist[battery_hist::kTemperature] - t0, rise, share * rise);
  // Spent: nothing more.
  const double spent = p.hist[battery_hist::kGasEnergy];
  run.t = ++n * kDt;
  run.update(p, none);
  EXPECT_EQ(p.hist[battery_hist::kGasEnergy], spent);
}

TEST(Battery, HeatedAboveTheTriggerTemperature) {
  Cell c;
  c.t_trig = 400.0, c.e_gas = 1e6, c.release = 1e-5;
  Cycle run{battery_record(c)};
  PointState p = started(run.r);
  const double none[6] = {};
  run.t = kDt;
  run.update(p, none);
  EXPECT_EQ(p.hist[battery_hist::kTriggerTime], kBatteryArmed);  // 293 K: armed
  // Written straight into the history, since zero increments do no plastic work that could heat
  // the point past 400.
  p.hist[battery_hist::kTemperature] = 401.0;
  run.t = 2 * kDt;
  run.update(p, none);
  EXPECT_EQ(p.hist[battery_hist::kTriggerTime], 2 * kDt);
  EXPECT_EQ(p.hist[battery_hist::kGasEnergy], 0.0);
  run.t = 3 * kDt;
  run.update(p, none);
  // One cycle of 1e-6 in a release of 1e-5 gives a tenth of the total: 1e6 * 1.25e-7 * 0.1 =
  // 0.0125.
  EXPECT_NEAR(p.hist[battery_hist::kGasEnergy], c.e_gas * kVolume * 0.1, 1e-12);
}

TEST(Battery, VolumetricStressWithoutExpansion) {
  Cycle run{battery_record(Cell{})};
  PointState p = started(run.r);
  const double k_mod = run.r[mat_slot::kBulkModulus];
  // The trace is -2.5e-4 per cycle, while the deviatoric part reaches yield in about the ninth
  // cycle, so the relation is checked in plastic flow as well.
  const double deps[6] = {-1e-4, -2e-4, 5e-5, 0, 0, 0};
  for (int n = 1; n <= 10; ++n) {
    run.t = n * kDt;
    run.update(p, deps);
    const double trace = p.strain[0] + p.strain[1] + p.strain[2];
    EXPECT_NEAR((p.stress[0] + p.stress[1] + p.stress[2]) / 3.0, k_mod * trace,
                1e-12 * k_mod * std::fabs(trace));
  }
}

TEST(Battery, ZeroHeatCapacityHeatsNothing) {
  Cell c;
  // Both heat sources are active, plastic work and thermal release, and each rise would divide by
  // rho * cp = 0. The trigger must still fire while the temperature stays exactly at 293.
  c.cp = 0.0, c.eps_trig = 1e-3, c.e_thermal = 2e8, c.release = 1e-5;
  Cycle run{battery_record(c)};
  PointState p = started(run.r);
  const double deps[6] = {1e-4, -5e-5, -5e-5, 2e-4, 0, 0};
  for (int n = 1; n <= 100; ++n) {
    run.t = n * kDt;
    run.update(p, deps);
  }
  EXPECT_GT(p.hist[battery_hist::kPlasticStrain], 1e-3);
  EXPECT_LT(p.hist[battery_hist::kTriggerTime], kBatteryArmed);
  EXPECT_EQ(p.hist[battery_hist::kTemperature], 293.0);
}

// No initial temperature: the start-up puts the point at the reference
// temperature, so thermal expansion does not stress an undeformed cell.
TEST(Battery, UndeformedPointWithoutInitialTemperatureIsFree) {
  Cell c;
  // If the temperature stayed at 0, 293 K below the reference, this alpha would mean a thermal
  // strain of about 1 % and a large stress at zero strain.
  c.alpha = 3.6e-5;
  Cycle run{battery_record(c)};
  PointState p = started(run.r);
  EXPECT_EQ(p.hist[battery_hist::kTemperature], 293.0);
  const double none[6] = {};
  run.t = kDt;
  run.update(p, none);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.stress[i], 0.0) << i;
  // A given initial temperature is kept.
  PointState warm(battery_hist::kCount);
  // Has to be set before the start-up, which replaces only a missing temperature.
  warm.hist[battery_hist::kTemperature] = 350.0;
  init_mat_battery_point(run.r.data(), warm.hist.data());
  EXPECT_EQ(warm.hist[battery_hist::kTemperature], 350.0);
}

// Loaded past yield (then unloaded a little, inside the surface), turned
// rigidly by 90 degrees: co-rotated stress and history unchanged, the global
// stress turned with the body.
TEST(Battery, ObjectiveUnderRigidRotation) {
  Cycle run{battery_record(Cell{})};
  Driven d(started(run.r));
  // Unlike Cycle::update this does not add deps to the strain; the driver has to have advanced it.
  // The constant time of 0 does no harm because both triggers are off.
  auto update = [&](PointState& q, const double* deps) {
    mat_battery_point(q.strain, deps, q.stress, q.hist.data(), run.r.data(), kVolume, kDt, 0.0,
                      run.curve.hook());
  };
  const double stretch[9] = {1.01, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
  const double back[9] = {1.0095, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    // Moves in equal parts from the identity to stretch, i % 4 == 0 picking the diagonal: at k =
    // 50, f[0] is 1.005.
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  // Steps back inside the yield surface; on the surface, round-off during the turn could cause
  // further flow and change the history.
  drive(d, back, update);
  ASSERT_GT(d.point.hist[battery_hist::kPlasticStrain], 1e-3);
  const PointState held = d.point;
  double global0[6];
  // Needs the rotation from before the turn, so it must come ahead of rotate_rigidly.
  transform_tensor3_(held.stress, d.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, back, update, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  // The tolerance scales with each entry, so one that was 0 must stay exactly 0.
  for (int i = 0; i < battery_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * std::fabs(held.hist[i])) << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
