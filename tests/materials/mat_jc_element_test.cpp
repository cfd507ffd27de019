// The element-phased Johnson-Cook update of the CPU stage (mat_jc_element_)
// against the per-point body the device kernels run (mat_jc_point): the same
// stresses and histories bit for bit, over elements whose points go elastic,
// plastic, hot and welded, with the history stride of the model database.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "material_test_support.h"

namespace {

struct ElementCase {
  const char* name;
  JcCard card;
  int32_t nip;
  int32_t nsv;     // history stride of a point (at least kJcCount)
  double weld;     // welded yield stress of the start (0: from A)
  double heat_at;  // start temperature (0: from T0)
};

class JcElementPhases : public ::testing::TestWithParam<ElementCase> {};

// Increment of point p at cycle c: a stretch along x with a shear that
// differs from point to point, so the points yield at different cycles.
void increment(int32_t p, int32_t c, double* deps) {
  const double f = 1.0 + 0.37 * p + 0.011 * c;
  deps[0] = 4e-4 * f;
  deps[1] = -1.5e-4 * f;
  deps[2] = -1.2e-4 * (2.0 - 0.05 * p);
  deps[3] = 1e-4 * (p % 3 - 1);
  deps[4] = 2e-5 * p;
  deps[5] = -3e-5 * (c % 4);
}

TEST_P(JcElementPhases, MatchesThePointBodyBitForBit) {
  const ElementCase& tc = GetParam();
  const Record r = jc_record(tc.card);
  const int32_t nip = tc.nip, nsv = tc.nsv;
  std::vector<double> strain(6 * nip, 0.0), deps(6 * nip, 0.0);
  std::vector<double> stress_point(6 * nip, 0.0), hist_point(nsv * nip, 0.0);
  for (int32_t p = 0; p < nip; ++p) {
    double* h = hist_point.data() + nsv * p;
    h[hist_slot::kJcWeldYield] = tc.weld;
    h[hist_slot::kJcTemperature] = tc.heat_at;
    init_mat_jc_point(r.data(), stress_point.data() + 6 * p, h);
  }
  std::vector<double> stress_element = stress_point, hist_element = hist_point;
  int32_t counter_point = 0, counter_element = 0;
  const double dt = 2e-6;
  for (int32_t c = 0; c < 40; ++c) {
    for (int32_t p = 0; p < nip; ++p) {
      increment(p, c, deps.data() + 6 * p);
      for (int i = 0; i < 6; ++i) strain[6 * p + i] += deps[6 * p + i];
    }
    for (int32_t p = 0; p < nip; ++p)
      mat_jc_point(strain.data() + 6 * p, deps.data() + 6 * p, stress_point.data() + 6 * p,
                   counter_point, hist_point.data() + nsv * p, r.data(), dt, NoDamage{});
    mat_jc_element_(nip, strain.data(), deps.data(), stress_element.data(), counter_element,
                    hist_element.data(), nsv, r.data(), dt, NoDamage{});
    for (size_t k = 0; k < stress_point.size(); ++k)
      ASSERT_EQ(std::bit_cast<uint64_t>(stress_point[k]),
                std::bit_cast<uint64_t>(stress_element[k]))
          << "cycle " << c << " stress " << k;
    for (size_t k = 0; k < hist_point.size(); ++k)
      ASSERT_EQ(std::bit_cast<uint64_t>(hist_point[k]), std::bit_cast<uint64_t>(hist_element[k]))
          << "cycle " << c << " history " << k;
    ASSERT_EQ(counter_point, counter_element);
  }
  // The walk reached the return at every point.
  for (int32_t p = 0; p < nip; ++p)
    EXPECT_GT(hist_point[nsv * p + hist_slot::kJcPlasticStrain], 0.0) << "point " << p;
}

JcCard rate_card() {
  JcCard c;
  c.c = 0.022;
  return c;
}
JcCard hot_card() {
  JcCard c;
  c.c = 0.014;
  c.m = 0.8;
  c.cp = 452.0;
  c.eps0 = 1e-3;
  return c;
}
JcCard welded_card() {
  JcCard c;
  c.eps_t = 0.02;
  return c;
}
JcCard linear_card() {
  JcCard c;
  c.n = 1.0;
  c.m = 1.0;
  c.cp = 452.0;
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JcElementPhases,
    ::testing::Values(ElementCase{"plain_hexahedron", JcCard{}, 8, hist_slot::kJcCount, 0.0, 0.0},
                      ElementCase{"rate_hexahedron", rate_card(), 8, hist_slot::kJcCount, 0.0, 0.0},
                      ElementCase{"hot_softening", hot_card(), 8, 10, 0.0, 900.0},
                      ElementCase{"welded_start", welded_card(), 8, hist_slot::kJcCount, 1e8, 0.0},
                      ElementCase{"linear_quadratic_class", linear_card(), 27, 9, 0.0, 0.0},
                      ElementCase{"one_point", rate_card(), 1, hist_slot::kJcCount, 0.0, 0.0},
                      ElementCase{"ten_points", hot_card(), 10, hist_slot::kJcCount, 0.0, 0.0},
                      ElementCase{"sixty_four_points", rate_card(), 64, 11, 0.0, 0.0}),
    [](const ::testing::TestParamInfo<ElementCase>& info) { return std::string(info.param.name); });

}  // namespace
