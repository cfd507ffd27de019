// The CPU hooks of TOLVA and FUNCTION_HYPER over the real expression
// evaluator: each point's functions read that point's own state on one thread
// and on four (the same arrays bit for bit), a function of the plastic
// strain alone (stored as a table over it) is read at the point's plastic
// strain, and an energy of J alone is evaluated at each point's J.
#include <omp.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "curves/curve_test_support.h"
#include "material_test_support.h"
#include "materials/models/mat_function.h"
#include "materials/models/mat_function_cpu.h"
#include "materials/models/mat_function_hyper.h"
#include "materials/models/mat_metal_cpu.h"
#include "numerics.h"

namespace {

class FunctionMaterialsCpu : public CurveTest {
 protected:
  static void build() {
    init_load_curve_();
    ig(kModelBuildPhase) = 0;
    ig(kStressOnGpu) = 0;  // the CPU stress update evaluates the functions
  }
};

bool same(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

constexpr double kE = 2e11, kNu = 0.3;

// Flow stress of the plastic strain and of a state variable that integrates
// the plastic strain rate; Young's modulus of T.
TEST_F(FunctionMaterialsCpu, TolvaPointsReadTheirOwnStateOnAnyThreadCount) {
  add_function({.id = 11, .expression = "2.0e8+1.0e9*epsp+0.1*hist(1)"});
  add_function({.id = 12, .expression = "2.0e11*(1.0-(T-293.0)/2000.0)"});
  add_function({.id = 13, .expression = "1.0e6*rate"});
  build();
  Record r = elastic_constants(7850.0, kE, kNu);
  r[function_slot::kExponent] = 2.0;
  r[function_slot::kFlowFunctionFirst] = curve_u2i_(11, 0);
  r[function_slot::kYoungFunction] = curve_u2i_(12, 0);
  r[function_slot::kStateFunctionFirst] = curve_u2i_(13, 0);
  r[function_slot::kStateTypeFirst] = 2.0;
  const int n = 64;
  auto run = [&](int threads) {
    std::vector<PointState> points(n, PointState(function_hist::kCount));
    for (int k = 0; k < n; ++k) points[k].hist[function_hist::kTemperature] = 293.0 + 5.0 * k;
#pragma omp parallel for num_threads(threads) schedule(static, 1)
    for (int k = 0; k < n; ++k) {
      const double d[6] = {0, 0, 0, 1e-4 * (1.0 + 0.01 * k), 0, 0};
      double bulk = 0.0;
      for (int s = 1; s <= 40; ++s) {
        for (int i = 0; i < 6; ++i) points[k].strain[i] += d[i];
        mat_function_point(points[k].strain, d, points[k].stress, points[k].hist.data(), r.data(),
                           points[k].counter, bulk, 1e-6, s * 1e-6, CpuFunctions{}, CpuCurves{},
                           NoDamage{});
      }
    }
    return points;
  };
  const std::vector<PointState> one = run(1), four = run(4);
  for (int k = 0; k < n; ++k) {
    const double eps_p = one[k].hist[function_hist::kPlasticStrain];
    ASSERT_GT(eps_p, 0.0) << k;
    // The state variable integrates the rate of the previous step: 1e6 times
    // the plastic strain before the last step.
    const double before = eps_p - one[k].hist[function_hist::kRate] * 1e-6;
    EXPECT_NEAR(one[k].hist[0], 1e6 * before, 1e-9 * 1e6 * eps_p) << k;
    // On its own flow stress.
    const double sigma = one[k].hist[function_hist::kEffectiveStress];
    EXPECT_NEAR(sigma, 2e8 + 1e9 * eps_p + 0.1 * one[k].hist[0], 1e-4 * sigma) << k;
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(same(four[k].stress[i], one[k].stress[i])) << k;
    for (int i = 0; i < function_hist::kCount; ++i)
      EXPECT_TRUE(same(four[k].hist[i], one[k].hist[i])) << k << " " << i;
  }
}

// A function of epsp alone is stored as a table over epsp: it is read at the
// point's plastic strain, not at the current time.
TEST_F(FunctionMaterialsCpu, FunctionOfThePlasticStrainAloneReadAtThePlasticStrain) {
  add_function({.id = 11, .expression = "3.0e8+2.0e9*epsp"});
  build();
  const int32_t index = curve_u2i_(11, 0);
  ASSERT_EQ(function_type_(index), kCurveTabulated);
  FunctionCells cells{};
  rg(kCurrentTime) = 0.004;
  for (double eps : {0.0, 0.01, 0.05, 0.2}) {
    cells.epsp = eps;
    cells.t = 0.004;
    EXPECT_NEAR(CpuFunctions{}(index, cells), 3e8 + 2e9 * eps, 1e-9 * 3e8) << eps;
  }
}

TEST_F(FunctionMaterialsCpu, HyperPointsReadTheirOwnInvariants) {
  add_function({.id = 21, .expression = "3.0e6*(I1-3)+1.0e6*(J2-3)+5.0e8*(J-1)^2"});
  add_function({.id = 22, .expression = "5.0e8*(J-1)^2"});
  build();
  Record r{};
  const int n = 48;
  for (int32_t id : {21, 22}) {
    r[function_hyper_slot::kEnergyFunction] = curve_u2i_(id, 0);
    auto run = [&](int threads) {
      std::vector<double> stress(6 * n);
#pragma omp parallel for num_threads(threads) schedule(static, 1)
      for (int k = 0; k < n; ++k) {
        const double l = 0.9 + 0.005 * k;
        const double f[9] = {l, 0.0, 0.0, 0.02 * k, 1.0, 0.0, 0.0, 0.0, 1.0};
        mat_function_hyper_point(f, stress.data() + 6 * k, r.data(), CpuEnergy{});
      }
      return stress;
    };
    const std::vector<double> one = run(1), four = run(4);
    for (int k = 0; k < n; ++k) {
      const double j = 0.9 + 0.005 * k;
      const double mean = (one[6 * k] + one[6 * k + 1] + one[6 * k + 2]) / 3.0;
      if (id == 22) {
        // Pure volumetric energy: mean stress W,J, no deviator.
        EXPECT_NEAR(mean, 1e9 * (j - 1.0), 0.1) << k;
      }
      for (int i = 0; i < 6; ++i) EXPECT_TRUE(same(four[6 * k + i], one[6 * k + i])) << k;
    }
    double g = 0.0, kb = 0.0;
    init_mat_function_hyper_point(r.data(), g, kb, CpuEnergy{});
    EXPECT_NEAR(g, id == 21 ? 8e6 : 0.0, 1e-6 * 8e6) << id;
    EXPECT_GT(kb, 0.0) << id;
  }
}

}  // namespace
