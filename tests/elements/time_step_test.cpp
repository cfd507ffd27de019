// Stable time step: the steel cube's wave-speed step, the step rules of a
// cycle, the contact step, the smallest-step list, the "dt.out" row and its
// triggers, erosion by time step and element mass scaling.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "time_step_mesh.h"
#include "units.h"

namespace solid_test {
namespace {

constexpr double kSteelStep = 1.59974e-6;  // 0.96 L / c, L = 10 mm, c = 6001.0 m/s

std::string scratch_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("kestrom_" + name + "_" + std::to_string(getpid())))
      .string();
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class TimeStep : public TimeStepMesh {};

// ---- The element step ----------------------------------------------------------------

TEST_F(TimeStep, SteelCubeGivesTheWaveSpeedStepScaledByTheFactor) {
  row_of_cubes(1, 0.01);
  assemble({Steel{}});
  EXPECT_NEAR(size(kHexl, 1), 0.0096, 1e-12);
  step();
  EXPECT_NEAR(rg(kSmallestElementStep), kSteelStep, 1e-5 * kSteelStep);
  EXPECT_NEAR(rg(kTimeStep), 1.43976e-6, 1e-5 * 1.43976e-6);
  EXPECT_EQ(rg(kPreviousTimeStep), kStepFirstCycle);
  EXPECT_EQ(ig(kTimeStepCount), 1);
  // The smallest step of the part, with the element's user ID.
  EXPECT_EQ(part(1, 51), 1.0);
  EXPECT_NEAR(part(1, 52), kSteelStep, 1e-5 * kSteelStep);
}

TEST_F(TimeStep, NearlyIncompressibleMaterialTakesTheBulkTwice) {
  Steel rubbery;
  rubbery.poisson = 0.49;
  row_of_cubes(1, 0.01);
  assemble({rubbery});
  step();
  const double g = rubbery.shear(), k = rubbery.bulk(), rho = rubbery.density;
  const double with_bulk_once = 0.0096 / std::sqrt((1.333333 * g + k) / rho);
  EXPECT_NEAR(rg(kSmallestElementStep), 0.0096 / std::sqrt((1.333333 * g + 2.0 * k) / rho),
              1e-12 * with_bulk_once);
  EXPECT_NEAR(with_bulk_once / rg(kSmallestElementStep), 1.405, 1e-3);
}

TEST_F(TimeStep, DampingLengthShortensTheStep) {
  row_of_cubes(1, 0.01);
  assemble({Steel{}});
  const double h = size(kHexl, 1);
  stiffness(kHexl, 1, 3) = h;  // xi = 1 without decay
  step();
  EXPECT_NEAR(rg(kSmallestElementStep), kSteelStep * (std::sqrt(2.0) - 1.0), 1e-5 * kSteelStep);
}

TEST_F(TimeStep, ElementWithoutStiffnessGivesNoStep) {
  row_of_cubes(1, 0.01);
  assemble({Steel{}});
  stiffness(kHexl, 1, 1) = 0.0;
  stiffness(kHexl, 1, 2) = -1.0;
  rg(kTerminationTime) = 1e30;
  step();
  EXPECT_EQ(rg(kTimeStep), 1e10);  // dt_max of *TIME
  EXPECT_EQ(rg(kSmallestElementStep), kStepNoLimit);
}

// ---- Step rules of a cycle ----------------------------------------------------------

struct RuleCase {
  const char* name;
  double previous;  // time step word before the call
  double t;         // current time
  double t_end;
  double dt_min;
  double connector;  // word 31
  double damper;     // word 11532
  double expected;   // new time step, in units of the steel cube's step
};

class StepRules : public TimeStepMesh, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(StepRules, NewStep) {
  const RuleCase& c = GetParam();
  row_of_cubes(1, 0.01);
  assemble({Steel{}});
  rg(kTimeStep) = c.previous * kSteelStep;
  rg(kCurrentTime) = c.t * kSteelStep;
  rg(kStartTime) = 0.0;
  rg(kTerminationTime) = c.t_end * kSteelStep;
  rg(kTimeStepMin) = c.dt_min * kSteelStep;
  // The connector-type stages set their words in their own stages; here the
  // stage is called alone.
  rg(kConnectorTimeStep) = c.connector * kSteelStep;
  rg(kDamperTimeStep) = c.damper * kSteelStep;
  step();
  EXPECT_NEAR(rg(kTimeStep), c.expected * kSteelStep, 1e-5 * c.expected * kSteelStep) << c.name;
  EXPECT_EQ(rg(kPreviousTimeStep), c.previous * kSteelStep);
}

constexpr double kNone = 1e20 / kSteelStep;
INSTANTIATE_TEST_SUITE_P(Cycle, StepRules,
                         ::testing::Values(
                             // The first cycle has no growth limit.
                             RuleCase{"first", kStepFirstCycle / kSteelStep, 0, 1e6, 0, kNone,
                                      kNone, 0.9},
                             // Later cycles grow by at most 10 %.
                             RuleCase{"growth", 0.5, 1, 1e6, 0, kNone, kNone, 0.55},
                             // The remaining time, slightly widened, ends the run.
                             RuleCase{"remaining", 0.9, 10, 10.5, 0, kNone, kNone, 0.500005},
                             // A connector step below dt_min is held at dt_min.
                             RuleCase{"connector", 0.9, 1, 1e6, 0.5, 0.01, kNone, 0.45},
                             // A damper step is not floored.
                             RuleCase{"damper", 0.9, 1, 1e6, 0.5, kNone, 0.01, 0.009},
                             // Connector and damper above the element step do not act.
                             RuleCase{"loose", 0.9, 1, 1e6, 0.0, 2.0, 3.0, 0.9}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeStep, ContactStepRisesByOnePercentOfTheGapAndDropsAtOnce) {
  row_of_cubes(1, 0.01);
  assemble({Steel{}});
  ig(kLegacyContactCounter) = 1;
  put(slot::ip_cont_rdata, std::vector<double>(50, 0.0));
  double& contact = db_at(slot::ip_cont_rdata, 7);
  contact = 1e-6;
  compute_contact_time_step_size_();
  EXPECT_EQ(rg(kContactTimeStep), 1e-6);  // from "no limit": taken as it is
  contact = 1e-4;
  compute_contact_time_step_size_();
  EXPECT_NEAR(rg(kContactTimeStep), 0.01 * 1e-4 + 0.99 * 1e-6, 1e-18);
  contact = 1e-8;
  compute_contact_time_step_size_();
  EXPECT_EQ(rg(kContactTimeStep), 1e-8);
  // A contact step below dt_min does not pull the cycle's step below it. The
  // run's first cycle comes first, so that the step history is this run's.
  step();
  rg(kTimeStepMin) = 0.5 * kSteelStep;
  rg(kTimeStep) = 0.9 * kSteelStep;
  rg(kCurrentTime) = kSteelStep;
  step();
  EXPECT_NEAR(rg(kTimeStep), 0.45 * kSteelStep, 1e-5 * kSteelStep);
  ig(kLegacyContactCounter) = 0;
}

// ---- The smallest element ------------------------------------------------------------

TEST_F(TimeStep, EqualSmallestStepsReportTheFirstForAnyThreadCount) {
  // 4,200 equal cubes, all mass scaled (their added mass gathered node by
  // node when several threads run): every element ties; the first one is reported.
  for (int32_t k = 0; k < 4200; ++k)
    box_element(kHexl, 0.01, {0.01 * (k % 70), 0.01 * (k / 70), 0.0});
  parts_[kHexl].assign(4200, 1);
  for (int32_t e = 2100; e < 4200; ++e) parts_[kHexl][e] = 2;
  assemble({Steel{}});
  for (int32_t e = 1; e <= 4200; ++e) db_at(class_arrays(kHexl).esize, e) = 0.0096;
  std::vector<double> reference;
  for (int threads : {1, 3, omp_get_max_threads()}) {
    omp_set_num_threads(threads);
    fresh_run();
    rg(kTimeStepMin) = 4.0 * kSteelStep;
    for (int p = 1; p <= 2; ++p) part(p, 40) = part(p, 41) = 0.0;
    ig(kSmallestListCount) = 0;
    for (int k = 0; k < 20; ++k) rg(kSmallestTimeStepFirst + k) = 1e20;
    step();
    std::vector<double> got = {rg(kTimeStep), rg(kSmallestElementStep),
                               part(1, 51),   part(1, 52),
                               part(2, 51),   part(1, 40),
                               part(1, 41),   part(2, 41)};
    for (int k = 1; k <= 20; ++k) got.push_back(ig(kSmallestListIdFirst + k - 1));
    const double* added = db_view(slot::ip_node_addmass).data();
    for (int64_t n = 0; n < node_count(); ++n) got.push_back(added[n]);
    if (reference.empty()) reference = got;
    EXPECT_EQ(got, reference) << threads << " threads";
  }
  EXPECT_GT(reference.back(), 0.0);  // the last node has its added mass
  EXPECT_EQ(reference[2], 1.0);      // part 1: element 1
  EXPECT_EQ(reference[4], 2101.0);   // part 2: its first element
  EXPECT_EQ(reference[6], 1.0);      // largest mass factor: element 1 first
  EXPECT_EQ(reference[7], 2101.0);
  for (int k = 1; k <= 20; ++k) EXPECT_EQ(ig(kSmallestListIdFirst + k - 1), k);
}

TEST_F(TimeStep, SmallestStepListOfAFewElementsIsWrittenInAscendingOrder) {
  box_element(kHexl, 0.02, {0, 0, 0});
  box_element(kHexl, 0.01, {0.1, 0, 0});
  box_element(kHexl, 0.03, {0.2, 0, 0});
  box_element(kHexl, 0.01, {0.3, 0, 0});
  assemble({Steel{}});
  db_at(class_arrays(kHexl).esize, 4) = size(kHexl, 2);
  const std::string info = scratch_path("smallest_list");
  ASSERT_TRUE(unit_open(kUnitInfo, info, UnitMode::kWrite));
  ig(kLogFilesFlag) = 1;
  step();
  unit_close(kUnitInfo);
  ASSERT_EQ(ig(kSmallestListCount), 4);
  const int32_t order[4] = {2, 4, 1, 3};  // equal steps in processing order
  for (int k = 0; k < 4; ++k) EXPECT_EQ(ig(kSmallestListIdFirst + k), order[k]);
  for (int k = 1; k < 4; ++k)
    EXPECT_LE(rg(kSmallestTimeStepFirst + k - 1), rg(kSmallestTimeStepFirst + k));
  EXPECT_EQ(rg(kSmallestTimeStepFirst + 4), 1e20);
  const std::vector<std::string> lines = lines_of(info);
  std::remove(info.c_str());
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "[ ELEMENTS WITH SMALLEST CRITICAL TIME STEPS ]");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "  Element ID    Time step size");
  EXPECT_EQ(lines[3], std::string("  2       ") + "    " + "  0.1600E-05" + "    ");
  EXPECT_EQ(lines[4].size(), 30u);
  EXPECT_EQ(lines[7], "");
}

TEST_F(TimeStep, SmallestStepListKeepsTheTwentySmallest) {
  for (int32_t k = 0; k < 25; ++k) box_element(kHexl, 0.01 + 0.001 * (24 - k), {0.1 * k, 0, 0});
  assemble({Steel{}});
  step();
  ASSERT_EQ(ig(kSmallestListCount), 20);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(ig(kSmallestListIdFirst + k), 25 - k);
}

// ---- "dt.out" -------------------------------------------------------------------------

// Columns of a "dt.out" row: 12 reals of 15 characters, 2 integers of 10 and
// the clock time of 13.
std::vector<double> row_columns(const std::string& row) {
  std::vector<double> v;
  size_t at = 0;
  for (int k = 0; k < 15; ++k) {
    const size_t w = k < 12 ? 15 : (k < 14 ? 10 : 13);
    v.push_back(std::stod(row.substr(at, w)));
    at += w;
  }
  return v;
}

TEST_F(TimeStep, DtOutRowOfTheSteelCube) {
  row_of_cubes(1, 0.01);
  assemble({Steel{}});
  const std::string path = scratch_path("dt_out");
  ASSERT_TRUE(unit_open(108, path, UnitMode::kWrite));
  ig(kLogFilesFlag) = 1;
  rg(kAsciiAccumulator) = rg(kAsciiInterval);  // the first cycle writes
  step();
  unit_close(108);
  const std::vector<std::string> rows = lines_of(path);
  std::remove(path.c_str());
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 12u * 15 + 2 * 10 + 13);
  EXPECT_EQ(rows[0].substr(0, 24), "  0.0000000E+00  1.43976");
  EXPECT_EQ(rows[0].substr(26, 4), "E-06");
  const std::vector<double> c = row_columns(rows[0]);
  EXPECT_NEAR(c[1], 1.43976e-6, 1e-5 * 1.43976e-6);
  EXPECT_NEAR(c[2], kSteelStep, 1e-5 * kSteelStep);
  for (int k = 3; k < 12; ++k) EXPECT_EQ(c[k], 0.0) << "column " << k + 1;
  EXPECT_EQ(c[12], 1.0);  // the element's user ID
  EXPECT_EQ(c[13], 1.0);  // number of time steps
  EXPECT_EQ(rg(kTimeStepHistoryFirst), rg(kTimeStep));
  EXPECT_EQ(rg(kTimeStepHistoryFirst + 3), kStepFirstCycle);  // no contact: 1e-20
}

struct TriggerCase {
  const char* name;
  double step_change;     // relative change of the time step
  double contact;         // contact step of the cycle (1e20: none)
  double contact_before;  // previous cycle's contact value
  bool at_output;         // an ASCII output is due
  bool due;
};

class RowTriggers : public TimeStepMesh, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(RowTriggers, RowIsWrittenWhenDue) {
  const TriggerCase& c = GetParam();
  row_of_cubes(1, 0.01);
  assemble({Steel{}});
  const std::string path = scratch_path(std::string("row_") + c.name);
  ASSERT_TRUE(unit_open(108, path, UnitMode::kWrite));
  ig(kLogFilesFlag) = 1;
  rg(kCurrentTime) = 0.5;
  rg(kTimeStepHistoryFirst) = 1e-6;
  rg(kTimeStep) = 1e-6 * (1.0 + c.step_change);
  rg(kContactTimeStep) = c.contact;
  rg(kTimeStepHistoryFirst + 3) = c.contact_before;
  rg(kAsciiAccumulator) = c.at_output ? rg(kAsciiInterval) : 0.0;
  write_time_step_row_(1e-6, 1);
  unit_close(108);
  EXPECT_EQ(lines_of(path).size(), c.due ? 1u : 0u) << c.name;
  std::remove(path.c_str());
  EXPECT_EQ(rg(kTimeStepHistoryFirst + 3), c.contact >= 1e20 ? kStepFirstCycle : c.contact);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, RowTriggers,
    ::testing::Values(TriggerCase{"steady", 0.0, 1e20, kStepFirstCycle, false, false},
                      TriggerCase{"grows", 0.02, 1e20, kStepFirstCycle, false, true},
                      TriggerCase{"shrinks", -0.02, 1e20, kStepFirstCycle, false, true},
                      TriggerCase{"small_change", 0.005, 1e20, kStepFirstCycle, false, false},
                      TriggerCase{"output_time", 0.0, 1e20, kStepFirstCycle, true, true},
                      // A contact present for the first time makes a row due.
                      TriggerCase{"contact_appears", 0.0, 1e-7, kStepFirstCycle, false, true},
                      // A shrinking contact step alone does not.
                      TriggerCase{"contact_shrinks", 0.0, 1e-7, 2e-7, false, false},
                      TriggerCase{"contact_grows", 0.0, 1e-7, 0.5e-7, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeStep, RowAtTheEndOfTheRun) {
  row_of_cubes(1, 0.01);
  assemble({Steel{}});
  const std::string path = scratch_path("row_end");
  ASSERT_TRUE(unit_open(108, path, UnitMode::kWrite));
  ig(kLogFilesFlag) = 1;
  rg(kTimeStepHistoryFirst) = rg(kTimeStep) = 1e-6;
  rg(kCurrentTime) = rg(kTerminationTime);
  write_time_step_row_(1e-6, 1);
  ig(kSpringbackActive) = 1;  // a springback phase follows: no row
  write_time_step_row_(1e-6, 1);
  ig(kSpringbackActive) = 0;
  unit_close(108);
  EXPECT_EQ(lines_of(path).size(), 1u);
  std::remove(path.c_str());
}

// ---- Erosion and the mended element rules --------------------------------------------

TEST_F(TimeStep, ElementBelowItsPartsErosionStepErodesWithCodeOne) {
  box_element(kHexl, 0.01, {0, 0, 0});
  box_element(kHexl, 0.02, {0.1, 0, 0});
  parts_[kHexl] = {1, 2};
  assemble({Steel{}});
  part(2, 6) = 0.0;
  part(1, 6) = 2.0 * kSteelStep;  // element 1 lies below
  rg(kTimeStep) = kSteelStep;
  rg(kCurrentTime) = kSteelStep;  // after the start time
  step();
  EXPECT_EQ(fail(kHexl, 1), 1);
  EXPECT_EQ(fail(kHexl, 2), 0);
  EXPECT_EQ(ig(kErosionFlag), 1);
  // The eroded element does not limit the step.
  EXPECT_NEAR(rg(kSmallestElementStep), 2.0 * kSteelStep, 1e-5 * kSteelStep);
}

TEST_F(TimeStep, NoErosionByTimeStepAtTheStartTime) {
  row_of_cubes(1, 0.01);
  assemble({Steel{}});
  part(1, 6) = 2.0 * kSteelStep;
  step();
  EXPECT_EQ(fail(kHexl, 1), 0);
}

// An element that failed with any code (7: NaN stress) neither limits the
// step nor takes added mass.
TEST_F(TimeStep, FailedElementOfAnyCodeIsLeftOut) {
  box_element(kHexl, 0.005, {0, 0, 0});
  box_element(kHexl, 0.01, {0.1, 0, 0});
  assemble({Steel{}});
  fail(kHexl, 1) = 7;
  factor(kHexl, 1, 1) = 16.0;  // a factor left from an earlier cycle
  step();
  EXPECT_NEAR(rg(kSmallestElementStep), kSteelStep, 1e-5 * kSteelStep);
  const double* added = db_view(slot::ip_node_addmass).data();
  for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(added[elements_[kHexl][0][k] - 1], 0.0);
}

// An unscaled element after a selectively scaled one of the same moduli and
// density gets its own wave speed, not the scaled one's.
TEST_F(TimeStep, WaveSpeedOfASelectivelyScaledElementIsNotReused) {
  row_of_cubes(2, 0.01);
  assemble({Steel{}});
  ig(kSelectiveMassScaling) = 1;
  store_sms_factor_(1, kHexl, 10.0);
  store_sms_factor_(2, kHexl, 0.0);
  step();
  ig(kSelectiveMassScaling) = 0;
  // Element 2 is the smallest: sqrt(0.9 * 10 + 1) = sqrt(10) times element 1's step.
  EXPECT_EQ(part(1, 51), 2.0);
  EXPECT_NEAR(rg(kSmallestElementStep), kSteelStep, 1e-5 * kSteelStep);
}

// An element's thermal limit is its own 0.3 L h^2; the running minimum over
// the elements is kept in word 10188 but limits no other element.
TEST_F(TimeStep, ThermalStepOfOneElementDoesNotErodeAnother) {
  box_element(kHexl, 0.01, {0, 0, 0});
  box_element(kHexl, 0.01, {0.1, 0, 0});
  parts_[kHexl] = {1, 2};
  assemble({Steel{}});
  const double h = size(kHexl, 1);
  const double thermal = 0.1 * kSteelStep;
  db_at(class_arrays(kHexl).tstiff, 1) = thermal / (0.3 * h * h);
  part(2, 6) = 0.5 * kSteelStep;  // element 2's own step lies above
  rg(kTimeStep) = kSteelStep;
  rg(kCurrentTime) = kSteelStep;
  step();
  EXPECT_EQ(fail(kHexl, 2), 0);
  EXPECT_NEAR(rg(kThermalTimeStepLimit), thermal, 1e-12 * thermal);
  EXPECT_NEAR(part(2, 52), kSteelStep, 1e-5 * kSteelStep);
  EXPECT_NEAR(part(1, 52), thermal, 1e-12 * thermal);
}

// ---- Element mass scaling ------------------------------------------------------------

TEST_F(TimeStep, MassScalingToFourTimesTheElementStep) {
  row_of_cubes(1, 0.01);
  assemble({Steel{}});
  const double dt_e = rg(kSmallestElementStep);  // not computed yet: use the known step
  (void)dt_e;
  // Scaled for its step on its own: its size factor 0.75 where it is 1 (a
  // lone element's is 0.75 already), so the factor is (4 / 0.75)^2.
  rg(kTimeStepMin) = 4.0 * kSteelStep;
  step();
  const double f = 16.0 / (0.75 * 0.75);
  EXPECT_NEAR(factor(kHexl, 1, 1), f, f * 2e-5);
  EXPECT_NEAR(rg(kTimeStep), 0.9 * 4.0 * kSteelStep, 1e-5 * kSteelStep);
  const double me = db_at(class_arrays(kHexl).mass, 1);
  const double* added = db_view(slot::ip_node_addmass).data();
  for (int32_t k = 0; k < 8; ++k)
    EXPECT_NEAR(added[elements_[kHexl][0][k] - 1], (f - 1.0) * me * 0.125, 1e-4 * me);
  EXPECT_NEAR(part(1, 40), f, f * 2e-5);
  EXPECT_EQ(part(1, 41), 1.0);
  // The smallest step is reported unscaled.
  EXPECT_NEAR(rg(kSmallestElementStep), kSteelStep, 1e-5 * kSteelStep);
  // Next cycle without the need: the factor returns to 0, the added mass to
  // the static added mass, and the largest factor is remembered.
  rg(kTimeStepMin) = 0.0;
  step();
  EXPECT_EQ(factor(kHexl, 1, 1), 0.0);
  EXPECT_EQ(db_view(slot::ip_node_addmass).data()[0], 0.0);
}

TEST_F(TimeStep, MassScalingFactorIsCappedAndTheElementKeepsTheReachableStep) {
  row_of_cubes(1, 0.01);
  assemble({Steel{}});
  rg(kTimeStepMin) = 4.0 * kSteelStep;
  rg(kMassScalingLimit) = 4.0;
  step();
  EXPECT_EQ(factor(kHexl, 1, 1), 4.0);
  EXPECT_EQ(part(1, 40), 4.0);
  // The lone step 0.75 dt_e times sqrt(f_max) = 2.
  EXPECT_NEAR(rg(kTimeStep), 0.9 * 1.5 * kSteelStep, 1e-5 * kSteelStep);
}

// Fixed-free bar of 20 hexl elements (nu = 0, so the bar speed is the wave
// speed) vibrating in its first axial mode; returns the period.
class ScaledBar : public TimeStepMesh {
 protected:
  double period(double dt_min_over_element_step) {
    constexpr double kLength = 0.2, kYoung = 210e9, kDensity = 7850.0;
    Steel bar;
    bar.poisson = 0.0;
    row_of_cubes(20, 0.01);
    assemble({bar});
    lump_masses(kDensity);
    const double c = std::sqrt(kYoung / kDensity);
    rg(kTimeStepMin) = dt_min_over_element_step * 0.96 * 0.01 / c;
    double* v = db_view(slot::ip_node_velo).data();
    for (int64_t n = 0; n < node_count(); ++n)
      v[3 * n] = std::sin(M_PI * coords_[n][0] / (2.0 * kLength));
    const Elastic material{kYoung, 0.0};
    double t = 0.0, crossings[2] = {0.0, 0.0}, tip_before = 1.0;
    int found = 0;
    for (int cycle = 0; cycle < 5000 && found < 2; ++cycle) {
      compute_element_size_();
      step();
      const double dt = rg(kTimeStep);
      element_cycle(material);
      double* x = coord();
      v = db_view(slot::ip_node_velo).data();
      const double* f = force();
      const double* m = db_view(slot::ip_node_mass).data();
      const double* added = db_view(slot::ip_node_addmass).data();
      double tip = 0.0;
      for (int64_t n = 0; n < node_count(); ++n) {
        if (coords_[n][0] == 0.0) continue;  // the fixed end
        for (int d = 0; d < 3; ++d) {
          v[3 * n + d] += f[3 * n + d] / (m[n] + added[n]) * dt;
          x[3 * n + d] += v[3 * n + d] * dt;
        }
        if (coords_[n][0] == kLength) tip += 0.25 * v[3 * n];
      }
      t += dt;
      rg(kCurrentTime) = t;
      if ((tip > 0.0) != (tip_before > 0.0)) crossings[found++] = t - dt * tip / (tip - tip_before);
      tip_before = tip;
    }
    EXPECT_EQ(found, 2);
    return 2.0 * (crossings[1] - crossings[0]);
  }
};

TEST_F(ScaledBar, MassScalingToFourTimesTheStepSlowsTheBarAsItsLoneElements) {
  const double plain = period(0.0);
  // First axial mode of a fixed-free bar: f = c / 4 l.
  EXPECT_NEAR(plain, 4.0 * 0.2 / std::sqrt(210e9 / 7850.0), 0.02 * plain);
  const double first_steps = rg(kTimeStep);
  TearDown();
  SetUp();
  // Every element is scaled for its step on its own, 0.75 of its size step
  // (the fixture's size factors are 1): f = (4 / 0.75)^2, the period grows
  // by 4 / 0.75 and the step by 4.
  const double scaled = period(4.0);
  EXPECT_NEAR(scaled / plain, 4.0 / 0.75, 0.1);
  EXPECT_NEAR(rg(kTimeStep) / first_steps, 4.0, 0.08);
}

TEST_F(TimeStep, AddedMassOfATetqWithFactorTwo) {
  box_element(kTetq, 1.0);
  assemble({Steel{}});
  db_at(class_arrays(kTetq).mass, 1) = 1.0;
  factor(kTetq, 1, 1) = 2.0;
  add_mass_();
  const double* added = db_view(slot::ip_node_addmass).data();
  for (int32_t k = 0; k < 10; ++k)
    EXPECT_DOUBLE_EQ(added[elements_[kTetq][0][k] - 1], k < 4 ? 0.15625 : 0.0625);
}

TEST(AddedMassWeights, EveryClassSumsToOne) {
  for (int32_t c = 1; c <= 9; ++c) {
    double sum = 0.0;
    for (int32_t i = 1; i <= kClassNodes[c]; ++i) {
      EXPECT_GT(added_mass_weight(c, i), 0.0);
      sum += added_mass_weight(c, i);
    }
    // The stored constants of the prism classes sum to 1 in their last digits.
    EXPECT_NEAR(sum, 1.0, 2e-5) << "class " << c;
    EXPECT_EQ(added_mass_weight(c, kClassNodes[c] + 1), 0.0);
  }
}

TEST(StepMinima, NaNOperandIsIgnored) {
  const double nan = std::nan("");
  EXPECT_EQ(min_ignoring_nan(nan, 2.0), 2.0);
  EXPECT_EQ(min_ignoring_nan(2.0, nan), 2.0);
  EXPECT_EQ(max_ignoring_nan(nan, 2.0), 2.0);
  EXPECT_EQ(max_ignoring_nan(3.0, nan), 3.0);
  EXPECT_EQ(min_ignoring_nan(1.0, 2.0), 1.0);
}

TEST_F(TimeStep, KineticEnergiesWithAndWithoutTheAddedMass) {
  row_of_cubes(1, 0.01);
  assemble({Steel{}});
  double* v = db_view(slot::ip_node_velo).data();
  double* m = db_view(slot::ip_node_mass).data();
  double* a = db_view(slot::ip_node_addmass).data();
  for (int64_t n = 0; n < node_count(); ++n) {
    v[3 * n] = 2.0;
    m[n] = 1.0;
    a[n] = 3.0;
  }
  EXPECT_DOUBLE_EQ(kinetic_energy_(1), 0.5 * 8 * 4.0 * 4.0);
  EXPECT_DOUBLE_EQ(kinetic_energy_(2), 0.5 * 8 * 3.0 * 4.0);
  EXPECT_EQ(kinetic_energy_(3), 0.0);
}

}  // namespace
}  // namespace solid_test
