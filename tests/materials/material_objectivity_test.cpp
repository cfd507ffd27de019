// Objectivity at one point: the deformation gradient is driven by hand, the
// co-rotated strain increment comes from the polar decomposition of two
// cycles, and the material works in the co-rotated frame. A stretch (elastic,
// or past yield with Johnson-Cook) followed by a rigid rotation of 90 degrees
// in 200 cycles leaves the co-rotated stress, eps_p, T and the stress work
// unchanged and turns the global stress into R sigma0 R^T.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kDt = 1e-6;

// Global stress R sigma R^T of the co-rotated stress.
void global_stress(const Driven& d, double* g) {
  transform_tensor3_(d.point.stress, d.rot, g, 0);
}

enum class Model { kElastic, kJc };

class Objectivity : public ::testing::TestWithParam<Model> {};

TEST_P(Objectivity, RigidRotationAfterStretch) {
  const Model model = GetParam();
  const Record r =
      model == Model::kElastic ? elastic_constants(7850.0, 200e9, 0.3) : jc_record(JcCard{});
  Driven d(model == Model::kElastic ? PointState(hist_slot::kElasticCount) : jc_point(r));
  auto update = [&](PointState& p, const double* deps) {
    if (model == Model::kElastic) {
      double shear = 0, bulk = 0, bfac = 0;
      mat_elastic_point(p.strain, deps, p.stress, p.counter, p.hist.data(), r.data(), shear, bulk,
                        bfac, kDt, NoDamage{});
    } else {
      mat_jc_point(p.strain, deps, p.stress, p.counter, p.hist.data(), r.data(), kDt, NoDamage{});
    }
  };
  // Stretch: 1 % along x with some shear (JC yields at about 0.2 %).
  const double stretch[9] = {1.01, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
  const int steps = 100;
  for (int k = 1; k <= steps; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / steps;
    drive(d, f, update);
  }
  if (model == Model::kJc) ASSERT_GT(d.point.hist[hist_slot::kJcPlasticStrain], 1e-3);
  const PointState held = d.point;
  const double work = d.work;
  double global0[6];
  global_stress(d, global0);
  const double rot0[9] = {d.rot[0], d.rot[1], d.rot[2], d.rot[3], d.rot[4],
                          d.rot[5], d.rot[6], d.rot[7], d.rot[8]};

  // Rigid rotation of 90 degrees in 200 cycles about a skew axis.
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);

  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  // Plastic strain and temperature.
  const std::vector<int> slots =
      model == Model::kElastic
          ? std::vector<int>{hist_slot::kElasticTemperature}
          : std::vector<int>{hist_slot::kJcPlasticStrain, hist_slot::kJcTemperature};
  for (const int i : slots)
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * std::fabs(held.hist[i])) << i;
  EXPECT_NEAR(d.work, work, 1e-10 * work);

  // Global stress: R sigma0 R^T with R the added rotation.
  double global1[6];
  global_stress(d, global1);
  double expected[6];
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
  // The rotation of the frame is the added rotation times the first one.
  double combined[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      combined[i + 3 * j] = 0.0;
      for (int m = 0; m < 3; ++m) combined[i + 3 * j] += turn[i + 3 * m] * rot0[m + 3 * j];
    }
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(d.rot[i], combined[i], 1e-12);
}
INSTANTIATE_TEST_SUITE_P(Models, Objectivity, ::testing::Values(Model::kElastic, Model::kJc));

}  // namespace
