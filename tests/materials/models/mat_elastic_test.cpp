// Elastic material: Hooke's law in total-strain form, thermal pressure,
// pressure cut-off, the filtered-rate viscosity, the shear nonlinearity and
// the start-up, through the CPU routines.
#include "materials/mat_elastic.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "globals.h"
#include "materials/material_test_support.h"
#include "materials/damage/damage.h"

namespace {

// Used as isotropic constants these give G = E / (2 (1 + nu)) = 80.8e9 and K = E / (3 (1 - 2 nu))
// = 175e9, handy for checking the expected values below by hand.
constexpr double kRho = 7850.0, kE = 210e9, kNu = 0.3;

// Drives one material point through the scalar routine. Strain, stress, history and the three
// outputs live in the fixture and carry over from one update to the next within a test.
class ElasticTest : public ::testing::Test {
 protected:
  // The routine takes its time step from this global, not from an argument. It outlives a test, so
  // it is set again here; a test that needs another step must write it after SetUp and before its
  // update.
  void SetUp() override { rg(kTimeStep) = 1e-6; }
  Record rec = elastic_constants(kRho, kE, kNu);
  PointState point{hist_slot::kElasticCount};
  double shear = 0.0, bulk = 0.0, bfac = 0.0;

  // The routine wants the strain at the end of the step together with the increment that led
  // there, so the increment is added before the call. Calling first would leave the stress one
  // increment behind point.strain.
  void update(const double* deps) {
    for (int i = 0; i < 6; ++i) point.strain[i] += deps[i];
    mat_elastic_(point.strain, deps, point.stress, point.counter, point.hist.data(), rec.data(),
                 shear, bulk, bfac);
  }
  // Moves the point to a given total strain by passing the difference from the present one. Adding
  // that difference back can round, so point.strain may miss the target in its last bit.
  void set_strain(const double* strain) {
    double deps[6];
    for (int i = 0; i < 6; ++i) deps[i] = strain[i] - point.strain[i];
    update(deps);
  }
};

// sigma = 2G dev(eps) + K tr(eps) I with tensor shears eps_xy = gamma_xy / 2.
void hooke(const Record& r, const double* strain, double* sigma) {
  const double g = shear_of(r), k = bulk_of(r);
  const double tr = strain[0] + strain[1] + strain[2];
  for (int i = 0; i < 3; ++i) sigma[i] = 2.0 * g * (strain[i] - tr / 3.0) + k * tr;
  // The 2 and the 0.5 cancel: an engineering shear of 2e-4 gives G * 2e-4.
  for (int i = 3; i < 6; ++i) sigma[i] = 2.0 * g * 0.5 * strain[i];
}

// The tolerance is set by the largest expected component, so one that nearly cancels is not held
// to its own tiny size. If all expected values are zero the tolerance is zero too and the match
// must be exact.
void expect_close(const double* actual, const double* expected, double rel) {
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(expected[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(actual[i], expected[i], rel * scale) << "component " << i;
}

class ElasticTotalStrain : public ElasticTest, public ::testing::WithParamInterface<int> {};

// Whatever the sequence of increments, the stress depends on the total strain.
TEST_P(ElasticTotalStrain, RandomHistoriesFollowHooke) {
  std::mt19937_64 engine(GetParam());
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  for (int step = 0; step < 50; ++step) {
    double strain[6];
    // A fresh target rather than a step from the last one, so a single increment can reach 0.04
    // while the total stays within 0.02.
    for (double& e : strain) e = 0.02 * unit(engine);
    set_strain(strain);
    double expected[6];
    // Uses the strain the point really holds, rounding included, and not the requested one.
    hooke(rec, point.strain, expected);
    expect_close(point.stress, expected, 1e-12);
  }
  // Exact equality after 50 updates: the moduli are reported as they are on the card, not summed
  // from call to call.
  EXPECT_EQ(bulk, bulk_of(rec));
  EXPECT_EQ(shear, shear_of(rec));
  EXPECT_EQ(point.counter, 0);
}
INSTANTIATE_TEST_SUITE_P(Seeds, ElasticTotalStrain, ::testing::Values(1, 2, 3, 4));

class ElasticUniaxialStrain : public ElasticTest, public ::testing::WithParamInterface<double> {};

// With only eps_xx set the deviator is (2/3, -1/3, -1/3) eps, hence the factors 4G/3 and -2G/3.
// For eps = 1e-3 that makes about 282.7e6 along x and 121.2e6 across it.
TEST_P(ElasticUniaxialStrain, LongitudinalAndLateralStress) {
  const double eps = GetParam();
  const double strain[6] = {eps, 0, 0, 0, 0, 0};
  set_strain(strain);
  const double g = shear_of(rec), k = bulk_of(rec);
  EXPECT_NEAR(point.stress[0], (k + 4.0 * g / 3.0) * eps, 1e-12 * std::fabs(k * eps));
  EXPECT_NEAR(point.stress[1], (k - 2.0 * g / 3.0) * eps, 1e-12 * std::fabs(k * eps));
  EXPECT_NEAR(point.stress[2], (k - 2.0 * g / 3.0) * eps, 1e-12 * std::fabs(k * eps));
}
INSTANTIATE_TEST_SUITE_P(Strains, ElasticUniaxialStrain, ::testing::Values(1e-3, -1e-3, 0.05));

// At zero strain the only source of stress is the temperature, which the routine reads from the
// point's history.
TEST_F(ElasticTest, ConstrainedHeatingGivesThermalPressure) {
  rec[mat_slot::kHeatExpansion] = 3.6e-5;
  rec[mat_slot::kReferenceTemperature] = 293.0;
  point.hist[hist_slot::kElasticTemperature] = 493.0;
  const double zero[6] = {};
  update(zero);
  // The coefficient acts on the volume as it stands, without a factor of 3: 175e9 * 3.6e-5 * 200 =
  // 1.26e9, a compression because the heated point cannot expand.
  const double p = bulk_of(rec) * 3.6e-5 * 200.0;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(point.stress[i], -p, 1e-12 * p);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(point.stress[i], 0.0);
}

struct CutoffCase {
  double pc;
  double trace;
  double expected_p;  // NaN: -K trace
};

class ElasticCutoff : public ElasticTest, public ::testing::WithParamInterface<CutoffCase> {};

// The cut-off may change only the pressure. The normal stresses are therefore checked as deviator
// minus p, and a shear strain is added to show that the shear stress stays G * gamma.
TEST_P(ElasticCutoff, PressureLimitedInTension) {
  const CutoffCase c = GetParam();
  rec[mat_slot::kElasticPressureCutoff] = c.pc;
  const double strain[6] = {c.trace, 0, 0, 2e-4, 0, 0};
  set_strain(strain);
  const double p = std::isnan(c.expected_p) ? -bulk_of(rec) * c.trace : c.expected_p;
  const double g = shear_of(rec);
  // 1e-12 * g is about 0.08, fine enough to resolve the limiting pressure of -100 beside a
  // deviatoric stress of about 1e8.
  EXPECT_NEAR(point.stress[0], 2.0 * g * (2.0 * c.trace / 3.0) - p, 1e-12 * g);
  EXPECT_NEAR(point.stress[1], 2.0 * g * (-c.trace / 3.0) - p, 1e-12 * g);
  EXPECT_DOUBLE_EQ(point.stress[3], g * 2e-4);
}
// A trace of 1e-3 would give p = -175e6, which the first case raises to -100. In the second a
// cut-off of 0 means no limit, not a limit at zero. In the third p = +175e6 is compression, which
// the limit leaves alone.
INSTANTIATE_TEST_SUITE_P(Cases, ElasticCutoff,
                         ::testing::Values(CutoffCase{-100.0, 1e-3, -100.0},
                                           CutoffCase{0.0, 1e-3, NAN},
                                           CutoffCase{-100.0, -1e-3, NAN}));

// With applied false the step is so small that the viscous part is skipped whole: no stress is
// added, and the stored rates and bfac keep their old values.
struct ViscousCase {
  double tau;
  double dt;
  bool applied;
};

class ElasticViscosity : public ElasticTest, public ::testing::WithParamInterface<ViscousCase> {};

TEST_P(ElasticViscosity, FilteredRateAndViscousStress) {
  const ViscousCase c = GetParam();
  const double eta = 5e4;
  rec[mat_slot::kElasticViscosity] = eta;
  rec[mat_slot::kElasticFilterTime] = c.tau;
  rg(kTimeStep) = c.dt;
  // Distinct nonzero rates, like the 0.25 in bfac below, make it visible whether the routine wrote
  // to them or left them alone.
  const double old_rate[6] = {10, -20, 30, 40, -50, 60};
  // Plain indices 0 to 5 are used here, so this test relies on the filtered rates being the first
  // history slots.
  for (int i = 0; i < 6; ++i) point.hist[i] = old_rate[i];
  bfac = 0.25;
  const double deps[6] = {1e-6, -2e-6, 0.5e-6, 3e-6, 1e-6, -1e-6};
  update(deps);
  double elastic[6];
  hooke(rec, point.strain, elastic);
  // A filter time of 0 means no memory, f = 0, and must be caught before the division. For tau =
  // 2e-6 and dt = 1e-6, f = exp(-0.5) = 0.607.
  const double f = c.tau != 0.0 ? std::exp(-c.dt / c.tau) : 0.0;
  for (int i = 0; i < 6; ++i) {
    // First component with that f: 0.607 * 10 + 0.393 * (1e-6 / 1e-6) = 6.46, which times eta adds
    // about 3.2e5 to the stress.
    const double rate = c.applied ? f * old_rate[i] + (1.0 - f) * deps[i] / c.dt : old_rate[i];
    EXPECT_NEAR(point.hist[i], rate, 1e-12 * std::fabs(rate)) << i;
    // Shear rates are stored as engineering rates, so half of each enters the stress.
    const double viscous = c.applied ? (i < 3 ? 1.0 : 0.5) * eta * rate : 0.0;
    EXPECT_NEAR(point.stress[i], elastic[i] + viscous, 1e-9 * std::fabs(elastic[0])) << i;
  }
  // An exact comparison, so f above has to be formed by the same expression as in the routine.
  EXPECT_EQ(bfac, c.applied ? f : 0.25);
}
INSTANTIATE_TEST_SUITE_P(Cases, ElasticViscosity,
                         ::testing::Values(ViscousCase{0.0, 1e-6, true},
                                           ViscousCase{2e-6, 1e-6, true},
                                           ViscousCase{0.0, 1e-20, false},
                                           ViscousCase{2e-6, 1e-21, false}));

struct NonlinearCase {
  double a, b;
  double strain[6];
};

class ElasticNonlinear : public ElasticTest, public ::testing::WithParamInterface<NonlinearCase> {};

// The factor 1 + a e + b e^2 scales the deviatoric stress only; the pressure stays linear in the
// trace.
TEST_P(ElasticNonlinear, ShearScaledAndTangentReported) {
  const NonlinearCase c = GetParam();
  rec[mat_slot::kElasticA] = c.a;
  rec[mat_slot::kElasticB] = c.b;
  set_strain(c.strain);
  const double tr = c.strain[0] + c.strain[1] + c.strain[2];
  double e[6];
  for (int i = 0; i < 3; ++i) e[i] = c.strain[i] - tr / 3.0;
  for (int i = 3; i < 6; ++i) e[i] = 0.5 * c.strain[i];
  double ee = 0.0;
  // Each shear stands for two entries of the symmetric tensor and so counts twice in e:e.
  for (int i = 0; i < 6; ++i) ee += (i < 3 ? 1.0 : 2.0) * e[i] * e[i];
  // The factor is the root of 2/3 cut to six digits and has to agree with the routine's. The full
  // root differs by 5e-7 relative, which the tolerance of 1e-12 * g would turn into a failure.
  const double eps_eff = 0.816497 * std::sqrt(ee);
  const double scale = 1.0 + c.a * eps_eff + c.b * eps_eff * eps_eff;
  const double g = shear_of(rec), k = bulk_of(rec);
  for (int i = 0; i < 6; ++i) {
    const double expected = 2.0 * g * e[i] * scale + (i < 3 ? k * tr : 0.0);
    EXPECT_NEAR(point.stress[i], expected, 1e-12 * g) << i;
  }
  // The shear handed back is the tangent, the derivative of e (1 + a e + b e^2), not the secant
  // that scales the stress. In the first case e = 1.155e-3 and a = 2, so the tangent is 1.0046 g
  // and the secant 1.0023 g.
  EXPECT_NEAR(shear, g * (1.0 + 2.0 * c.a * eps_eff + 3.0 * c.b * eps_eff * eps_eff), 1e-12 * g);
}
// The first case has only the linear term, under pure shear; the second only the quadratic one;
// the third mixes both with a negative a, which softens the shear.
INSTANTIATE_TEST_SUITE_P(
    Cases, ElasticNonlinear,
    ::testing::Values(NonlinearCase{2.0, 0.0, {0, 0, 0, 2e-3, 0, 0}},
                      NonlinearCase{0.0, 300.0, {1e-3, -4e-4, 0, 0, 1e-3, 0}},
                      NonlinearCase{-5.0, 80.0, {2e-3, 1e-3, -1e-3, 1e-3, -2e-3, 5e-4}}));

// The start-up keeps the deviator and the shears of the given stress but replaces its mean by the
// pressure that follows from strain and temperature.
TEST_F(ElasticTest, StartUpTemperatureViscousTermAndInitialPressure) {
  rec[mat_slot::kElasticViscosity] = 1e4;
  rec[mat_slot::kHeatExpansion] = 3e-5;
  rec[mat_slot::kReferenceTemperature] = 300.0;
  const double strain[6] = {1e-3, 2e-3, -1e-3, 4e-4, 0, 0};
  double stress[6] = {10e6, 20e6, 60e6, 5e6, 1e6, 2e6};
  PointState p(hist_slot::kElasticCount);
  double xi = -1.0;
  init_mat_elastic_(rec.data(), stress, strain, p.hist.data(), xi, 1, 2);
  // A history temperature of zero counts as not set and is filled from the card's reference value.
  EXPECT_EQ(p.hist[hist_slot::kElasticTemperature], 300.0);
  EXPECT_DOUBLE_EQ(xi, 1e4 / std::sqrt(2.0 * kE * kRho));
  // The thermal part is 0 because the point starts at the reference temperature; the trace is
  // 2e-3, so p0 = -350e6. The given mean is 30e6, and stress[0] becomes 10e6 - 30e6 + 350e6 =
  // 330e6.
  const double p0 = bulk_of(rec) * (0.0 - 2e-3);
  EXPECT_DOUBLE_EQ(stress[0], 10e6 - 30e6 - p0);
  EXPECT_DOUBLE_EQ(stress[1], 20e6 - 30e6 - p0);
  EXPECT_DOUBLE_EQ(stress[2], 60e6 - 30e6 - p0);
  EXPECT_EQ(stress[3], 5e6);

  // A temperature already set (an initial state) is kept and enters p0.
  PointState q(hist_slot::kElasticCount);
  q.hist[hist_slot::kElasticTemperature] = 400.0;
  // One array serves as both stress and strain, so the trace has to be taken before the stresses
  // are written.
  double zero[6] = {};
  init_mat_elastic_(rec.data(), zero, zero, q.hist.data(), xi, 1, 2);
  EXPECT_EQ(q.hist[hist_slot::kElasticTemperature], 400.0);
  EXPECT_DOUBLE_EQ(zero[0], -bulk_of(rec) * 3e-5 * 100.0);
}

// The element update in vector lanes against the point body, point by point
// in order, over cycles of changing increments: stress, history and the
// running shear, bulk and bfac bit for bit, at width 2 and at the widest
// width, for full and partly filled lane groups and every branch of the
// card.
struct ElasticLaneCase {
  std::string name;
  int32_t nip = 8;
  // The stride from point to point in the history; it may exceed the model's own slots, as in the
  // case with 13.
  int32_t nsv = hist_slot::kElasticCount;
  std::function<void(Record&)> card = [](Record&) {};
  int32_t nan_point = -1;  // whose increment turns NaN at cycle 2
};

class ElasticElementLanes : public ::testing::TestWithParam<ElasticLaneCase> {};

TEST_P(ElasticElementLanes, EveryPointMatchesThePointBodyBitForBit) {
  const ElasticLaneCase& tc = GetParam();
  Record r = elastic_constants(kRho, kE, kNu);
  tc.card(r);
  const int32_t nip = tc.nip, nsv = tc.nsv;
  std::vector<double> strain(6 * nip, 0.0), deps(6 * nip, 0.0), stress(6 * nip, 0.0);
  std::vector<double> hist(nsv * nip, 0.0);
  // Temperatures of 293, 333 and 373 in turn and rates that differ by point make a mix-up between
  // lanes change the result.
  for (int32_t p = 0; p < nip; ++p) {
    double* h = hist.data() + nsv * p;
    h[hist_slot::kElasticTemperature] = 293.0 + 40.0 * (p % 3);
    for (int i = 0; i < 6; ++i) h[hist_slot::kElasticRateFirst + i] = 10.0 * (p + 1) - i;
    // These slots are compared as well, so a vector store that runs past the model's slots is
    // noticed.
    for (int32_t j = hist_slot::kElasticCount; j < nsv; ++j) h[j] = 100.0 + j;  // not the model's
  }
  // All three variants start from the same state and then carry their own stress and history
  // through the cycles, so a deviation cannot be hidden by a reset. Strain and increments are
  // shared input.
  std::vector<double> stress_point = stress, hist_point = hist;
  std::vector<double> stress_narrow = stress, hist_narrow = hist;
  std::vector<double> stress_wide = stress, hist_wide = hist;
  const double dt = 2e-7;
  for (int32_t c = 0; c < 12; ++c) {
    for (int32_t p = 0; p < nip; ++p)
      for (int i = 0; i < 6; ++i) {
        double& d = deps[6 * p + i];
        d = 1e-4 * std::sin(0.7 * c + 1.3 * p + 0.9 * i) * (i < 3 ? 1.0 : 2.0);
        // The NaN also enters the total strain in the next statement and stays there, so every
        // later cycle runs with it.
        if (p == tc.nan_point && c == 2 && i == 1) d = std::numeric_limits<double>::quiet_NaN();
        strain[6 * p + i] += d;
      }
    // Fresh for each cycle but carried from point to point within it, so the lanes must reproduce
    // the result of visiting the points in order.
    double acc_point[3] = {0.0, 0.0, 0.0}, acc_narrow[3] = {0.0, 0.0, 0.0},
           acc_wide[3] = {0.0, 0.0, 0.0};
    int32_t counter = 0;
    for (int32_t p = 0; p < nip; ++p)
      mat_elastic_point(strain.data() + 6 * p, deps.data() + 6 * p, stress_point.data() + 6 * p,
                        counter, hist_point.data() + nsv * p, r.data(), acc_point[0], acc_point[1],
                        acc_point[2], dt, CpuDamage{});
    // The return value is the lane width used. Width 2 is asked for by name and must be granted,
    // even for an element with a single point.
    ASSERT_EQ(mat_elastic_element_lanes_(2, nip, strain.data(), deps.data(), stress_narrow.data(),
                                         hist_narrow.data(), nsv, r.data(), dt, acc_narrow[0],
                                         acc_narrow[1], acc_narrow[2]),
              2);
    // Width 0 leaves the choice to the routine. The width depends on the machine, so only a
    // refusal, returned as 0, is ruled out.
    EXPECT_NE(mat_elastic_element_lanes_(0, nip, strain.data(), deps.data(), stress_wide.data(),
                                         hist_wide.data(), nsv, r.data(), dt, acc_wide[0],
                                         acc_wide[1], acc_wide[2]),
              0);
    // Comparing bit patterns lets equal NaNs match, which == would not, and tells -0.0 from 0.0.
    for (const auto* other : {&stress_narrow, &stress_wide})
      for (size_t k = 0; k < stress_point.size(); ++k)
        ASSERT_EQ(std::bit_cast<uint64_t>((*other)[k]), std::bit_cast<uint64_t>(stress_point[k]))
            << "stress " << k << " at cycle " << c;
    for (const auto* other : {&hist_narrow, &hist_wide})
      for (size_t k = 0; k < hist_point.size(); ++k)
        ASSERT_EQ(std::bit_cast<uint64_t>((*other)[k]), std::bit_cast<uint64_t>(hist_point[k]))
            << "history " << k << " at cycle " << c;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(std::bit_cast<uint64_t>(acc_narrow[i]), std::bit_cast<uint64_t>(acc_point[i]));
      EXPECT_EQ(std::bit_cast<uint64_t>(acc_wide[i]), std::bit_cast<uint64_t>(acc_point[i]));
    }
  }
}

// The point counts leave uneven remainders: in groups of 4, 27 points leave 3 over, 10 leave 2 and
// 9 leave 1.
INSTANTIATE_TEST_SUITE_P(
    Cards, ElasticElementLanes,
    ::testing::Values(ElasticLaneCase{"linear_eight_points"}, ElasticLaneCase{"one_point", 1},
                      ElasticLaneCase{"six_points_wide_history", 6, 13},
                      ElasticLaneCase{"twenty_seven_points", 27},
                      ElasticLaneCase{"thermal_expansion", 8, hist_slot::kElasticCount,
                                      [](Record& r) {
                                        r[mat_slot::kHeatExpansion] = 1.2e-5;
                                        // Against the temperatures set above this gives
                                        // differences of -7, 33 and 73, so cooling and heating
                                        // occur in one element.
                                        r[mat_slot::kReferenceTemperature] = 300.0;
                                      }},
                      ElasticLaneCase{
                          "pressure_cut_off", 10, hist_slot::kElasticCount,
                          [](Record& r) { r[mat_slot::kElasticPressureCutoff] = -2e6; }},
                      ElasticLaneCase{"nonlinear_shear", 9, hist_slot::kElasticCount,
                                      [](Record& r) {
                                        r[mat_slot::kElasticA] = -5.0;
                                        r[mat_slot::kElasticB] = 80.0;
                                      }},
                      ElasticLaneCase{"viscous_filtered_rate", 8, hist_slot::kElasticCount,
                                      [](Record& r) {
                                        r[mat_slot::kElasticViscosity] = 1e4;
                                        // With dt = 2e-7 the filter factor is exp(-0.2) = 0.82, so
                                        // old and new rates both count.
                                        r[mat_slot::kElasticFilterTime] = 1e-6;
                                      }},
                      ElasticLaneCase{"viscous_unfiltered", 3, hist_slot::kElasticCount,
                                      [](Record& r) { r[mat_slot::kElasticViscosity] = 50.0; }},
                      ElasticLaneCase{"nan_increment", 8, hist_slot::kElasticCount,
                                      [](Record& r) { r[mat_slot::kElasticViscosity] = 1e3; }, 5}),
    [](const ::testing::TestParamInfo<ElasticLaneCase>& info) { return info.param.name; });

// A card with a damage model is left to the point body.
TEST(ElasticElementLanesRefusal, DamageModelTakesThePointBody) {
  Record r = elastic_constants(kRho, kE, kNu);
  r[mat_slot::kDamageModel] = 1.0;
  // The strain is nonzero so that an update made despite the refusal would show in the stress.
  double strain[6] = {1e-3, 0, 0, 0, 0, 0}, deps[6] = {1e-3, 0, 0, 0, 0, 0}, stress[6] = {};
  double hist[hist_slot::kElasticCount] = {};
  double shear = 0.0, bulk = 0.0, bfac = 0.0;
  EXPECT_EQ(mat_elastic_element_lanes_(0, 1, strain, deps, stress, hist, hist_slot::kElasticCount,
                                       r.data(), 1e-7, shear, bulk, bfac),
            0);
  // A refusal must leave stress and accumulators as they were, since the point body then starts
  // from them.
  for (double s : stress) EXPECT_EQ(s, 0.0);
  EXPECT_EQ(bulk, 0.0);
}

}  // namespace
