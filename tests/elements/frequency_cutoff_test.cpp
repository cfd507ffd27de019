// Frequency cut-off: the grid filter passes uniform accelerations and removes
// the node-to-node content, leaves prescribed directions alone, scales by the
// spacing limit, follows the time window; the element hook raises the step
// to the target and records the cut-off ratio.
#include "frequency_cutoff.h"

#include <cmath>
#include <numeric>
#include <vector>

#include "class_arrays.h"
#include "solid_mesh.h"
#include "time_step.h"

namespace solid_test {
namespace {

constexpr double kH = 0.01;  // node spacing of the lattice

class FrequencyCutoff : public SolidMesh {
 protected:
  // A lattice of n x n x n nodes of unit mass, one command over all of them:
  // target T, ratio u, wave speed c and spacing factor f give the grid
  // spacing f c T; the region's smallest step of the cycle is T / 2.
  void set_up(int32_t n, double u, double spacing, int32_t budget = 100000) {
    n_ = n * n * n;
    ig(kNodeCount) = n_;
    std::vector<double> x;
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) x.insert(x.end(), {i * kH, j * kH, k * kH});
    put(slot::ip_node_coord, x);
    put(slot::ip_node_velo, std::vector<double>(3 * n_, 0.0));
    put(slot::ip_node_acc, std::vector<double>(3 * n_, 0.0));
    put(slot::ip_node_rigid, std::vector<int32_t>(n_, 0));
    put(slot::ip_node_free, std::vector<int32_t>(n_, 0));
    put(slot::ip_node_bc, std::vector<int32_t>(n_, 0));
    put(slot::ip_freq_cut_bc, std::vector<int32_t>(3 * n_, 0));
    std::vector<int32_t> list(n_);
    std::iota(list.begin(), list.end(), 1);
    put(slot::ip_freq_cut_list, list);
    put(slot::ip_freq_cut_val, std::vector<double>(6 * budget, 0.0));
    put(slot::ip_freq_cut_velo, std::vector<double>(4 * budget, 0.0));
    put(slot::ip_freq_cut_mass, std::vector<double>(budget, 0.0));
    put(slot::ip_freq_cut_e2i, std::vector<int32_t>(10, 0));
    put(slot::ip_freq_cut_r2i, std::vector<int32_t>(1, 0));
    put(slot::ip_freq_cut_xi, std::vector<double>(10, 0.0));
    std::vector<int32_t> idata(100, 0);
    idata[0] = 9;        // ID
    idata[1] = budget;   // grid budget
    idata[10] = 1;       // first list position
    idata[11] = n_;      // last list position
    idata[12] = 1;       // first grid point
    idata[13] = budget;  // last grid point
    idata[14] = 1;       // active
    put(slot::ip_freq_cut_idata, idata);
    const double target = 1e-6, speed = spacing / target;
    std::vector<double> rdata(100, 0.0);
    rdata[1] = u;             // cut-off ratio of the cycle
    rdata[2] = target;        // T0
    rdata[3] = 1e-12;         // reference density: a negligible background mass
    rdata[4] = speed;         // wave speed
    rdata[6] = 1e20;          // deactivation time
    rdata[7] = 0.0;           // s0
    rdata[8] = 0.5 * target;  // smallest step of the cycle
    rdata[9] = 1.0;           // spacing factor
    rdata[10] = 1e20;         // largest spacing
    put(slot::ip_freq_cut_rdata, rdata);
    ig(kFrequencyCutoffCount) = 1;
    ig(kLogFilesFlag) = 0;
    rg(kAsciiInterval) = 1.0;
    rg(kAsciiAccumulator) = 0.0;
    rg(kTerminationTime) = 1.0;
    mass_.assign(n_, 1.0);
  }
  double& acc(int32_t node, int d) { return db_at(slot::ip_node_acc, 3LL * (node - 1) + d + 1); }
  void uniform(const double a[3]) {
    for (int32_t j = 1; j <= n_; ++j)
      for (int d = 0; d < 3; ++d) acc(j, d) = a[d];
  }
  void filter() { freq_cut_(mass_, 1); }

  int32_t n_ = 0;
  std::vector<double> mass_;
};

TEST_F(FrequencyCutoff, UniformAccelerationPasses) {
  set_up(9, 0.125, 3 * kH);
  const double a[3] = {1.0, -2.0, 3.0};
  uniform(a);
  filter();
  for (int32_t j = 1; j <= n_; ++j)
    for (int d = 0; d < 3; ++d) ASSERT_NEAR(acc(j, d), a[d], 1e-9) << j << " " << d;
}

// A field alternating from node to node has no grid average: what stays is
// the element part u a.
TEST_F(FrequencyCutoff, NodeToNodeContentIsFiltered) {
  const int n = 13;
  const double u = 0.125;
  set_up(n, u, 4 * kH);
  std::vector<double> before(n_);
  for (int32_t j = 1; j <= n_; ++j) {
    const int i = (j - 1) % n, k = (j - 1) / n % n, l = (j - 1) / (n * n);
    before[j - 1] = (i + k + l) % 2 == 0 ? 1.0 : -1.0;
    acc(j, 0) = before[j - 1];
  }
  filter();
  double kept = 0.0, total = 0.0;
  for (int32_t j = 1; j <= n_; ++j) {
    kept += acc(j, 0) * before[j - 1];
    total += before[j - 1] * before[j - 1];
    ASSERT_LE(std::abs(acc(j, 0)), u + 0.1 * (1.0 - u)) << j;
  }
  EXPECT_NEAR(kept / total, u, 0.02);
}

// A direction with prescribed motion keeps its acceleration and adds mass,
// but no force, to the grid: it holds its neighbours back.
TEST_F(FrequencyCutoff, PrescribedDirectionsAreLeftAlone) {
  set_up(5, 0.25, 3 * kH);
  const double a[3] = {2.0, 2.0, 2.0};
  uniform(a);
  const int32_t held = 63, coded = 1;
  db_at(slot::ip_freq_cut_bc, 3LL * (held - 1) + 1) = 1;  // x prescribed
  acc(held, 0) = 500.0;
  db_at(slot::ip_node_bc, coded) = 3;  // boundary code: z held
  acc(coded, 2) = -7.0;
  filter();
  EXPECT_EQ(acc(held, 0), 500.0);
  EXPECT_NEAR(acc(held, 1), 2.0, 1e-9);
  EXPECT_EQ(acc(coded, 2), -7.0);
  for (int32_t j = 1; j <= n_; ++j) {
    if (j == held) continue;
    EXPECT_LT(acc(j, 0), 2.0 + 1e-12) << j;
    EXPECT_GT(acc(j, 0), 0.0) << j;
    EXPECT_NEAR(acc(j, 1), 2.0, 1e-9) << j;
  }
  EXPECT_LT(acc(64, 0), 2.0 - 0.01);  // next to the held node
}

// A spacing beyond the largest one: every blended acceleration is scaled by
// P = largest / spacing.
TEST_F(FrequencyCutoff, SpacingLimitScalesTheAccelerations) {
  set_up(5, 0.125, 8 * kH);
  db_at(slot::ip_freq_cut_rdata, 11) = 2 * kH;
  const double a[3] = {1.0, 1.0, -1.0};
  uniform(a);
  filter();
  for (int32_t j = 1; j <= n_; ++j)
    for (int d = 0; d < 3; ++d) ASSERT_NEAR(acc(j, d), 0.25 * a[d], 1e-9) << j;
}

// Mass-scaled elements carry slower waves: the spacing is divided by the
// square root of the smallest mass factor of the region's non-rigid elements
// (here 4: P = 2 kH / (8 kH / 2)); the rigid element's factor 1.5 is left out.
TEST_F(FrequencyCutoff, SpacingFollowsTheSmallestMassFactor) {
  set_up(5, 0.125, 8 * kH);
  db_at(slot::ip_freq_cut_rdata, 11) = 2 * kH;
  ig(kSolidCountFirst + kHexl - 1) = 2;
  put(class_arrays(kHexl).i2u, std::vector<int32_t>{4, 5});
  put(class_arrays(kHexl).pid, std::vector<int32_t>{1, 2});
  put(class_arrays(kHexl).mscale, std::vector<double>{4.0, 9.0, 1.5, 2.0});
  put(slot::ip_part_matid, std::vector<int32_t>{1, 2});
  put(slot::ip_mat_type, std::vector<int32_t>{1, 4});
  db_at(slot::ip_freq_cut_e2i, 4) = 1;
  db_at(slot::ip_freq_cut_e2i, 5) = 1;
  const double a[3] = {1.0, 1.0, -1.0};
  uniform(a);
  filter();
  EXPECT_EQ(db_at(slot::ip_freq_cut_rdata, 12), 4.0);
  for (int32_t j = 1; j <= n_; ++j)
    for (int d = 0; d < 3; ++d) ASSERT_NEAR(acc(j, d), 0.5 * a[d], 1e-9) << j;
}

// With T0 = 0 and s0 = 2 the target is twice the region's smallest step.
TEST_F(FrequencyCutoff, ScaleFactorAloneGivesTwiceTheSmallestStep) {
  set_up(3, 1.0, 3 * kH);
  db_at(slot::ip_freq_cut_rdata, 3) = 0.0;
  db_at(slot::ip_freq_cut_rdata, 8) = 2.0;
  db_at(slot::ip_freq_cut_rdata, 9) = 3.5e-7;
  filter();
  EXPECT_DOUBLE_EQ(db_at(slot::ip_freq_cut_rdata, 1), 7.0e-7);
  EXPECT_EQ(db_at(slot::ip_freq_cut_rdata, 9), 1e20);
}

// No element reported a step in the cycle: nothing to filter, and a target
// of s0 times "no step" does not scale the accelerations away.
TEST_F(FrequencyCutoff, RegionWithoutStepsIsNotFiltered) {
  set_up(5, 1.0, 3 * kH);
  db_at(slot::ip_freq_cut_rdata, 3) = 0.0;
  db_at(slot::ip_freq_cut_rdata, 8) = 2.0;
  db_at(slot::ip_freq_cut_rdata, 9) = 1e20;
  for (int32_t j = 1; j <= n_; ++j) acc(j, 0) = j;
  filter();
  for (int32_t j = 1; j <= n_; ++j) ASSERT_EQ(acc(j, 0), j);
}

// A budget of 8 points leaves 2 per direction: the filter still works on one
// cell, whatever the region's extent.
TEST_F(FrequencyCutoff, SmallBudgetKeepsTwoPointsPerDirection) {
  set_up(9, 0.125, kH, 8);
  const double a[3] = {0.0, 4.0, 0.0};
  uniform(a);
  filter();
  for (int32_t j = 1; j <= n_; ++j) {
    ASSERT_TRUE(std::isfinite(acc(j, 1))) << j;
    ASSERT_NEAR(acc(j, 1), 4.0, 1e-9) << j;
  }
}

// The element hook: the step rises to the target, the ratio is
// 0.5 (l / T)^2 with l floored by the minimum step unless the command exempts
// its elements, and the wave speed follows the mass factor.
TEST_F(FrequencyCutoff, ElementHookRaisesTheStepAndRecordsTheRatio) {
  set_up(2, 1.0, 3 * kH);
  ig(kSolidCountFirst + kHexl - 1) = 1;
  put(class_arrays(kHexl).i2u, std::vector<int32_t>{4});
  db_at(slot::ip_freq_cut_e2i, 4) = 1;
  db_at(slot::ip_freq_cut_rdata, 1) = 2e-6;  // T
  db_at(slot::ip_freq_cut_rdata, 5) = 0.0;
  db_at(slot::ip_freq_cut_rdata, 9) = 1e20;
  rg(kTimeStepMin) = 1.5e-6;
  double dt = 1e-6;
  freq_cut_element_dt_(1, kHexl, dt, 4000.0, 4.0);
  EXPECT_EQ(dt, 2e-6);
  EXPECT_DOUBLE_EQ(db_at(slot::ip_freq_cut_rdata, 2), 0.5 * 0.75 * 0.75);
  EXPECT_DOUBLE_EQ(db_at(slot::ip_freq_cut_xi, 4), 0.5 * 0.75 * 0.75);
  EXPECT_EQ(db_at(slot::ip_freq_cut_rdata, 9), 1e-6);
  EXPECT_EQ(db_at(slot::ip_freq_cut_rdata, 5), 2000.0);
  db_at(slot::ip_freq_cut_idata, 16) = 1;  // exempt: the element's own step
  dt = 1e-6;
  freq_cut_element_dt_(1, kHexl, dt, 4000.0, 1.0);
  EXPECT_DOUBLE_EQ(db_at(slot::ip_freq_cut_rdata, 2), 0.125);
  EXPECT_EQ(db_at(slot::ip_freq_cut_rdata, 5), 4000.0);
  double xi = 0.0;
  freq_cut_xi_max_(xi);
  EXPECT_DOUBLE_EQ(xi, 0.125);
  freq_cut_({}, 2);
  freq_cut_xi_max_(xi);
  EXPECT_EQ(xi, 1.0);
}

// Outside its window a command is switched off: its elements are ignored by
// the hook and its nodes left unfiltered; inside it is switched on again.
TEST_F(FrequencyCutoff, TimeWindowSwitchesTheCommand) {
  set_up(5, 0.125, 4 * kH);
  ig(kSolidCountFirst + kHexl - 1) = 1;
  put(class_arrays(kHexl).i2u, std::vector<int32_t>{4});
  put(class_arrays(kHexl).pid, std::vector<int32_t>{1});
  put(class_arrays(kHexl).mscale, std::vector<double>{0.0, 0.0});
  put(slot::ip_part_matid, std::vector<int32_t>{1});
  put(slot::ip_mat_type, std::vector<int32_t>{1});
  db_at(slot::ip_freq_cut_e2i, 4) = 1;
  db_at(slot::ip_freq_cut_rdata, 6) = 1e-3;  // activation
  db_at(slot::ip_freq_cut_rdata, 7) = 2e-3;  // deactivation
  for (const double t : {0.0, 3e-3}) {
    rg(kCurrentTime) = t;
    for (int32_t j = 1; j <= n_; ++j) acc(j, 0) = (j % 2) ? 1.0 : -1.0;
    filter();
    EXPECT_EQ(db_at(slot::ip_freq_cut_idata, 15), 0);
    EXPECT_EQ(db_at(slot::ip_freq_cut_e2i, 4), -1);
    for (int32_t j = 1; j <= n_; ++j) ASSERT_EQ(acc(j, 0), (j % 2) ? 1.0 : -1.0);
    double dt = 1e-7;
    freq_cut_element_dt_(1, kHexl, dt, 1.0, 1.0);
    EXPECT_EQ(dt, 1e-7);
  }
  rg(kCurrentTime) = 1.5e-3;
  db_at(slot::ip_freq_cut_rdata, 9) = 0.5e-6;
  filter();
  EXPECT_EQ(db_at(slot::ip_freq_cut_idata, 15), 1);
  EXPECT_EQ(db_at(slot::ip_freq_cut_e2i, 4), 1);
  double dt = 1e-7;
  freq_cut_element_dt_(1, kHexl, dt, 1.0, 1.0);
  EXPECT_EQ(dt, 1e-6);
}

TEST(FrequencyCutoffActivate, FlipsOnlyTheCommandsEntries) {
  std::vector<int32_t> map = {0, -2, 2, -3, 1, -2};
  freq_cut_activate_(map, 2, 1);
  EXPECT_EQ(map, (std::vector<int32_t>{0, 2, 2, -3, 1, 2}));
  freq_cut_activate_(map, 2, 0);
  EXPECT_EQ(map, (std::vector<int32_t>{0, -2, -2, -3, 1, -2}));
}

}  // namespace
}  // namespace solid_test
