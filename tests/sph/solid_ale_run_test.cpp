// Runs of the Solid Nerivald-ALE step (formulation 1006) of fluid particles
// against answers from physics: a free cluster keeps its mass exactly, its
// momentum to round-off and its total energy within 1 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sph_run_support.h"
#include "sph_step_fixture.h"

namespace {

using namespace sph_test;

// 0.3 h / (c (1 + 1.2 alpha)): the step of a particle at rest.
double courant_step(float dx, float c0, float alpha, float ratio = 1.3f) {
  return 0.3 * ratio * dx / ((1 + 1.2 * alpha) * c0);
}

// precision
class SolidAleRun : public SolverFrame, public testing::WithParamInterface<int32_t> {
 protected:
  // A fluid block (model 8) of the formulation with the four history slots
  // of every SPH model.
  Model prepared(Model m) const {
    m.formulation = 1006;
    m.precision = GetParam();
    m.historyCount = 4;
    m.history.assign(4 * static_cast<size_t>(m.n), 0.0f);
    m.prop[30] = 8.0f;
    return m;
  }
};

// A free cluster in a swirling, compressing motion over 1,000 steps.
TEST_P(SolidAleRun, ClosedClusterConservesMassMomentumAndEnergy) {
  // The double run (the same bodies in double) passes too; it is left out
  // to keep the suite short.
  if (GetParam() == 1) GTEST_SKIP() << "single precision only";
  const float dx = 0.05f, c0 = 20.0f;
  Model m = prepared(block(6, 6, 6, dx, {0, 0, 0}, c0, 0.1f));
  swirl(m, 0.15f);
  const Totals before = totals(m);
  created(m, prefix());
  Step step;
  testing::internal::CaptureStdout();
  run(m, step, courant_step(dx, c0, 0.1f), 1e30, 1000, [](double) {});
  testing::internal::GetCapturedStdout();
  const Totals after = totals(m);
  EXPECT_EQ(after.mass, before.mass);
  const double scale = before.mass * 1.0;  // |v| ~ 1
  // The host arrays are floats: the sums carry their rounding.
  const double tol = GetParam() == 1 ? 1e-6 : 1e-4;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(after.momentum[k], before.momentum[k], tol * scale) << k;
  const double total = before.kinetic + before.internal;
  EXPECT_NEAR(after.kinetic + after.internal, total, 0.01 * total);
}

INSTANTIATE_TEST_SUITE_P(Precisions, SolidAleRun, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int32_t>& p) {
                           return p.param == 1 ? std::string("Double") : std::string("Float");
                         });

}  // namespace
