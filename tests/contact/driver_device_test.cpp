// The force pass on the device path, on the hand-built arrays of the driver
// tests: the rows come from the device search (columns 1..S with four
// location values each), the kept partner is a column of the point's row,
// a point may keep a bond, and teleported triangles do not scan. The pair
// stand-in records the location values and the last-partner flag it is
// given and leaves a penetration from a table.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "contact/contact_cycle.h"
#include "driver_fixture.h"

namespace driver_test {
namespace {

struct DeviceStandIn : StandIn {
  std::vector<std::array<float, 4>> locations;
  std::vector<int32_t> last_partner;
  std::map<int32_t, float> leaves_pene;  // partner triangle -> penetration left
  float* pene = nullptr;
  int waits = 0;
  size_t calls_before_wait = 0;

  int32_t pair_list(const CsupPairCall& call, const CsupListCall& list, double& d) {
    locations.push_back({list.location[0], list.location[1], list.location[2], list.location[3]});
    last_partner.push_back(list.last_partner);
    const auto p = leaves_pene.find(call.tri_j);
    if (p != leaves_pene.end()) pene[call.point - 1] = p->second;
    return pair(call, d);
  }
  void wait_for_rows() {
    ++waits;
    calls_before_wait = calls.size();
  }
};

class DevicePass : public DriverTest {
 public:
  void SetUp() override {
    DriverTest::SetUp();
    gauss.assign(4 * kTriangles * kCand, 0.0f);
    mtri.assign(kTriangles, 0);
    iclad.assign(kTriangles, 0);
    sclad.assign(4 * kTriangles, 0.0f);
    teleport.assign(kTriangles, 0);
    slide.assign(kTriangles, 1.0f);
    rd(csup_rdat::kStickingStrength) = 1.0;  // band (-S / K, 0) = (-0.2, 0)
    // Location values of point 1 in column c: (c, 10 c, 100 c, -c).
    for (int32_t c = 1; c <= kCand; ++c)
      for (int v = 0; v < 4; ++v)
        location(c)[v] = static_cast<float>(c) * std::array<float, 4>{1, 10, 100, -1}[v];
  }
  float* location(int32_t c) { return &gauss[static_cast<size_t>(4 * (c - 1) * kTriangles)]; }
  void run_device(int32_t columns, int32_t start = 0) {
    CsupPassArrays& b = const_cast<CsupPassArrays&>(arrays());
    b.device = 1;
    b.wait_for_rows = 1;
    b.start_time = start;
    b.columns = columns;
    b.gauss = gauss.data();
    b.mtri = mtri.data();
    b.iclad = iclad.data();
    b.sclad = sclad.data();
    b.teleport = teleport.data();
    b.slide = slide.data();
    device.pene = pene.data();
    device.faces = env.faces;
    device.contact = env.contact;
    device.distance = env.distance;
    csup_pass_body_(b, device);
  }
  std::vector<int32_t> tried() const { return device.partners(); }
  void bond(int32_t partner, float value) {
    iclad[0] = partner;
    for (int v = 0; v < 4; ++v) sclad[v] = value;
  }

  DeviceStandIn device;
  std::vector<float> gauss, sclad, slide;
  std::vector<int32_t> mtri, iclad, teleport;
};

// One point's cycle: its row, kept column, bond and teleport flag before the
// pass; the partners the pass tries, the kept column, the last partner and
// the bond after it.
struct DeviceCase {
  std::string name;
  std::vector<int32_t> row;  // columns 1.. of point 1
  int32_t columns;           // S
  int32_t master;
  int32_t bond;
  int32_t start;  // the pass runs at the start time
  int32_t teleported;
  std::map<int32_t, bool> contact;
  std::map<int32_t, float> leaves_pene;
  std::vector<int32_t> tried;
  int32_t master_after;
  int32_t mtri_after;
  int32_t bond_after;
  float first_location;  // location value 1 of the first tried pair (0: none tried)
  bool state_kept;       // penetration, force vector and offset as before the pass
};

std::vector<DeviceCase> device_cases() {
  return {
      // First cycle: the kept triangle 3 is in column 2 of the row.
      {"FirstCycleKeptPartnerInTheRowBecomesItsColumn",
       {2, 3},
       2,
       3,
       0,
       1,
       0,
       {{3, true}},
       {},
       {3},
       2,
       3,
       0,
       2.0f,
       false},
      // First cycle: triangle 5 is not in the row, so no partner is kept; the
      // scan tries the row.
      {"FirstCycleKeptPartnerNotInTheRowBecomesZero",
       {2, 3},
       2,
       5,
       0,
       1,
       0,
       {},
       {},
       {2, 3},
       0,
       0,
       0,
       1.0f,
       false},
      // Kept column 1 reports contact: it stays, with the column's location.
      {"KeptColumnInContactStays",
       {4, 2},
       2,
       1,
       0,
       0,
       0,
       {{4, true}},
       {},
       {4},
       1,
       4,
       0,
       1.0f,
       false},
      // Kept column loses contact: the scan finds triangle 2 in column 2.
      {"ScanKeepsTheColumnOfTheNewPartner",
       {4, 2},
       2,
       1,
       0,
       0,
       0,
       {{2, true}},
       {},
       {4, 2},
       2,
       2,
       0,
       1.0f,
       false},
      // Empty first column and no bond: the kept partner is dropped, the
      // point's state is kept.
      {"EmptyRowWithoutBondDropsTheColumnAndKeepsTheState",
       {},
       0,
       2,
       0,
       0,
       0,
       {},
       {},
       {},
       0,
       0,
       0,
       0.0f,
       true},
      // A column above S reads as empty: the stale triangle 4 in column 3 is
      // neither kept nor scanned.
      {"ColumnAboveTheRowWidthIsEmpty",
       {2, 5, 4},
       2,
       3,
       0,
       0,
       0,
       {{4, true}},
       {},
       {2, 5},
       0,
       0,
       0,
       1.0f,
       false},
      // A search that downloaded no column (S = 0) leaves the last rows in
      // place: they read as empty, the stale partner is not kept.
      {"StaleRowsOfAnEmptyDownloadAreEmpty",
       {4, 2},
       0,
       1,
       0,
       0,
       0,
       {{4, true}},
       {},
       {},
       0,
       0,
       0,
       0.0f,
       true},
      // A bond with an empty row: the bond is the kept partner, with its own
      // location values.
      {"BondIsTheKeptPartnerOfAnEmptyRow",
       {},
       0,
       1,
       3,
       0,
       0,
       {{3, true}},
       {{3, -0.1f}},
       {3},
       1,
       3,
       3,
       7.0f,
       false},
      // A bond with a row: the row's first is the kept partner, not the
      // triangle in the kept column, with the location values of column 1.
      {"BondKeepsTheFirstOfTheRow",
       {4, 2},
       2,
       2,
       3,
       0,
       0,
       {{4, true}},
       {{4, -0.1f}},
       {4},
       2,
       4,
       4,
       1.0f,
       false},
      // The bond is made inside the band and dropped outside it.
      {"BondMadeInsideTheBand",
       {4},
       1,
       1,
       0,
       0,
       0,
       {{4, true}},
       {{4, -0.1f}},
       {4},
       1,
       4,
       4,
       1.0f,
       false},
      {"BondDroppedAtPositivePenetration",
       {4},
       1,
       1,
       0,
       0,
       0,
       {{4, true}},
       {{4, 0.05f}},
       {4},
       1,
       4,
       0,
       1.0f,
       false},
      {"BondDroppedAtTheBandEdge",
       {4},
       1,
       1,
       0,
       0,
       0,
       {{4, true}},
       {{4, -0.2f}},
       {4},
       1,
       4,
       0,
       1.0f,
       false},
      // A teleported point that its kept partner does not hold does not scan
      // and ends with zero state; its column is left.
      {"TeleportedPointDoesNotScan",
       {4, 2},
       2,
       1,
       0,
       0,
       1,
       {{2, true}},
       {},
       {4},
       1,
       0,
       0,
       1.0f,
       false},
  };
}

class DevicePoints : public DevicePass, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DevicePoints, KeptColumnBondAndScan) {
  const DeviceCase& c = GetParam();
  for (size_t k = 0; k < c.row.size(); ++k) candidate(static_cast<int32_t>(k + 1)) = c.row[k];
  point_state(c.master, 0.01f, 0.002f, 0.1f);
  if (c.bond != 0) bond(c.bond, 7.0f);
  teleport[0] = c.teleported;
  env.contact = c.contact;
  device.leaves_pene = c.leaves_pene;
  run_device(c.columns, c.start);
  EXPECT_EQ(tried(), c.tried);
  EXPECT_EQ(master[0], c.master_after);
  EXPECT_EQ(mtri[0], c.mtri_after);
  EXPECT_EQ(iclad[0], c.bond_after);
  if (c.bond_after != 0)
    EXPECT_EQ(sclad[0], device.locations.front()[0]);
  else
    EXPECT_EQ(sclad[0], 0.0f);
  if (!c.tried.empty()) EXPECT_EQ(device.locations.front()[0], c.first_location);
  if (c.state_kept) {
    EXPECT_EQ(pene[0], 0.01f);
    EXPECT_EQ(offset[0], 0.002f);
    EXPECT_EQ(fvec[2], 0.1f);
  }
  if (c.teleported != 0) {
    EXPECT_EQ(pene[0], 0.0f);
    EXPECT_EQ(offset[0], 0.0f);
    EXPECT_EQ(fvec[2], 0.0f);
  }
  // The pass waits for the rows once, before it reads any of them.
  EXPECT_EQ(device.waits, 1);
  EXPECT_EQ(device.calls_before_wait, 0u);
}

INSTANTIATE_TEST_SUITE_P(Pass, DevicePoints, ::testing::ValuesIn(device_cases()),
                         [](const auto& info) { return info.param.name; });

// The kept partner is told whether it is the last one that reported
// contact; the scan never is.
TEST_F(DevicePass, LastPartnerFlagOnlyForTheKeptPartner) {
  candidate(1) = 4;
  candidate(2) = 2;
  point_state(1, 0.01f, 0.002f, 0.1f);
  mtri[0] = 4;
  env.contact = {{2, true}};
  run_device(2);
  EXPECT_EQ(tried(), (std::vector<int32_t>{4, 2}));
  EXPECT_EQ(device.last_partner, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(device.locations[1][0], 2.0f);  // the scan's column 2
}

// The scan tolerance grows from the triangle's size value: a candidate at a
// gap of 0.2 across a 0.9 normal product is tried with size 1 (tolerance
// 0.5 x sqrt(1 - 0.81)) and skipped with size 0.1.
TEST_F(DevicePass, ScanToleranceFromTheSizeValue) {
  for (float size : {1.0f, 0.1f}) {
    SCOPED_TRACE(size);
    device = DeviceStandIn{};
    candidate(1) = 2;
    gap(1) = 0.2f;
    normal(2, 0.0f, std::sqrt(0.19f), -0.9f);
    point_state(0, 0.0f, 0.0f, 0.0f);
    slide[0] = size;
    run_device(1);
    EXPECT_EQ(tried().size(), size == 1.0f ? 1u : 0u);
  }
}

// A candidate of a teleported triangle is skipped by the scan.
TEST_F(DevicePass, TeleportedCandidateIsSkipped) {
  candidate(1) = 3;
  candidate(2) = 2;
  teleport[2] = 1;
  point_state(0, 0.0f, 0.0f, 0.0f);
  run_device(2);
  EXPECT_EQ(tried(), std::vector<int32_t>{2});
}

// With two edges the sharpness is the larger of the two.
TEST_F(DevicePass, TwoEdgesTakeTheSharperOne) {
  candidate(1) = 2;
  p2e[0] = 1;
  p2e[1] = 2;
  edge_sharp = {50.0, 10.0};
  rd(csup_rdat::kEdgeAngle) = 30.0;
  point_state(0, 0.0f, 0.0f, 0.0f);
  run_device(1);
  ASSERT_EQ(device.calls.size(), 1u);
  EXPECT_EQ(device.calls[0].sharp_edge, 1);
}

// ---- The search budget of a cycle with a device search ------------------------------------

struct BudgetCase {
  std::string name;
  double budget, step_bound;
  bool activated;
  double last, expected;
};

class DeviceBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(DeviceBudget, ShrinksWithinItsBounds) {
  const BudgetCase& c = GetParam();
  const double r = csup_gpu_search_budget_(c.budget, c.step_bound, c.activated, c.last);
  EXPECT_DOUBLE_EQ(r, c.expected);
}

const double kNaN = std::nan("");

INSTANTIATE_TEST_SUITE_P(
    Setup, DeviceBudget,
    ::testing::Values(BudgetCase{"LessTheStepBound", 1.0, 0.1, false, 0.0, 0.9},
                      BudgetCase{"AtMostAboveTheLastBudget", 5.0, 0.1, false, 2.0, 2.2},
                      BudgetCase{"AtLeastAboveTheStepBound", 0.05, 0.1, false, 0.0, 0.11},
                      BudgetCase{"ActivationForcesTheLowerBound", 1.0, 0.1, true, 2.0, 0.11},
                      BudgetCase{"NanTakesTheUpperBound", kNaN, 0.1, false, 2.0, 2.2},
                      BudgetCase{"NanWithoutLastTakesTheLowerBound", kNaN, 0.1, false, 0.0, 0.11}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace driver_test
