// Linear selective mass scaling per cycle: the force split against known
// answers (factor 0, an exactly linear field, no fitted component) and the
// velocity filter.
#include <cmath>
#include <vector>

#include "time_step_mesh.h"

namespace solid_test {
namespace {

class SmsLinear : public TimeStepMesh {
 protected:
  // Eight nodes of a unit-size box around x0 = 0, one command over them.
  void set_up(double beta, double base, int32_t switches) {
    row_of_cubes(1, 2.0);
    assemble({Steel{}});
    const int32_t n = static_cast<int32_t>(node_count());
    std::vector<double> shifted(3 * n);
    for (int32_t k = 0; k < n; ++k)
      for (int d = 0; d < 3; ++d) shifted[3 * k + d] = coords_[k][d] - 1.0;
    put(slot::ip_node_coord, shifted);
    put(slot::ip_node_velo, std::vector<double>(3 * n, 0.0));
    put(slot::ip_node_ptr_pre, std::vector<int32_t>(6 * (n + 1), 1));
    std::vector<int32_t> idata(100, 0);
    idata[1] = 1;
    idata[2] = n;
    for (int k = 0; k < 9; ++k) idata[10 + k] = switches;
    std::vector<double> rdata(100, 0.0);
    rdata[0] = beta;
    rdata[1] = base;
    put(slot::ip_sms_l_idata, idata);
    put(slot::ip_sms_l_rdata, rdata);
    std::vector<int32_t> list;
    for (int32_t k = 1; k <= n; ++k) list.push_back(k);
    put(slot::ip_sms_l_node, list);
    ig(kSmsLinearCount) = 1;
    rg(kTimeStep) = 1e-3;
    rg(kTerminationTime) = 1.0;
    masses_.assign(n, 0.0);
    for (int32_t k = 0; k < n; ++k) masses_[k] = 1.0 + 0.25 * k;
  }
  const double* x() { return db_view(slot::ip_node_coord).data(); }
  std::vector<double> masses_;
};

struct SplitCase {
  const char* name;
  double beta;
  int32_t switches;
  bool linear_field;  // forces m (G w) (else an arbitrary set)
  double expected_scale;  // F' = F * scale (0: F' = F expected from the fit)
};

class SmsLinearSplit : public SmsLinear, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SmsLinearSplit, ForcesAsExpected) {
  const SplitCase& c = GetParam();
  set_up(c.beta, 1.0, c.switches);
  const int32_t n = static_cast<int32_t>(node_count());
  std::vector<double> f(3 * n);
  const double grad[3][3] = {{2.0, -1.0, 0.5}, {0.3, 4.0, -2.0}, {1.0, 0.0, -3.0}};
  for (int32_t k = 0; k < n; ++k)
    for (int d = 0; d < 3; ++d) {
      double s = 0.0;
      for (int q = 0; q < 3; ++q) s += grad[d][q] * x()[3 * k + q];
      f[3 * k + d] = c.linear_field ? masses_[k] * s : 10.0 * (k + 1) * (d + 2) * (k % 3 == 1 ? -1 : 1);
    }
  std::vector<double> out = f;
  sms_linear_(out, masses_);
  for (size_t i = 0; i < f.size(); ++i)
    EXPECT_NEAR(out[i], f[i] * c.expected_scale, 1e-9 * std::abs(f[i]) + 1e-12) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmsLinearSplit,
    ::testing::Values(SplitCase{"ZeroFactorLeavesForces", 0.0, 1, false, 1.0},
                      SplitCase{"LinearFieldIsKept", 3.0, 1, true, 1.0},
                      SplitCase{"NoFittedComponentDivides", 3.0, 0, true, 0.25},
                      SplitCase{"NoFittedComponentDividesAnySet", 1.0, 0, false, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

// A prescribed direction keeps its force; the others are split.
TEST_F(SmsLinear, PrescribedDirectionKeepsItsForce) {
  set_up(1.0, 1.0, 0);
  const int32_t n = static_cast<int32_t>(node_count());
  // Node 1 has a record for x (pointers 1 .. 2 of direction 1).
  std::vector<int32_t> ptr(6 * (n + 1), 1);
  for (int32_t k = 1; k <= n; ++k) ptr[k] = 2;
  put(slot::ip_node_ptr_pre, ptr);
  std::vector<double> f(3 * n, 8.0);
  sms_linear_(f, masses_);
  EXPECT_EQ(f[0], 8.0);
  EXPECT_EQ(f[1], 4.0);
  EXPECT_EQ(f[3], 4.0);
}

// The filter damps the velocities off the fitted field by N^(dt / t_end) and
// leaves them alone with N = 1; a fractional base keeps its fraction.
TEST_F(SmsLinear, VelocityFilter) {
  for (double base : {1.0, 0.5}) {
    set_up(0.0, base, 0);
    const int32_t n = static_cast<int32_t>(node_count());
    std::vector<double> v(3 * n);
    for (int32_t i = 0; i < 3 * n; ++i) v[i] = 0.1 * (i + 1);
    put(slot::ip_node_velo, v);
    std::vector<double> f(3 * n, 0.0);
    sms_linear_(f, masses_);
    const double factor = std::pow(base, 1e-3);
    for (int32_t i = 0; i < 3 * n; ++i)
      EXPECT_NEAR(db_at(slot::ip_node_velo, i + 1), v[i] * factor, 1e-12) << base;
  }
}

}  // namespace
}  // namespace solid_test
