// Concrete parts through the real element stages: one hexl of CONCRETE_2017
// (whose decks wait for node splitting) started up and compressed
// hydrostatically through the strain, material and force stages onto its
// compaction curve, with the stiffness records and the face forces of its
// stress; and the MM concrete scatter field drawn by the start-up in element
// and point order, one seed giving one field.
#include <cmath>
#include <vector>

#include "elements_entry.h"
#include "energy_fixture.h"
#include "expressions.h"
#include "materials/cards/material_derivations.h"
#include "materials/models/mat_concrete.h"
#include "materials/models/mat_mm_concrete.h"
#include "materials_entry.h"
#include "parameters.h"

namespace energy_test {
namespace {

constexpr double kH = 0.1;
constexpr double kG = 12e9, kK0 = 15e9, kKL = 30e9, kP0 = 40e6, kPL = 400e6, kEpsL = 0.05;

class ConcreteStage : public EnergyModel {
 protected:
  static double* record(int32_t material) {
    return &db_at(slot::ip_mat_parm, 200LL * (material - 1) + 1);
  }
  static double* history(int32_t e, int32_t p, int32_t nsv) {
    const ClassArrays& s = class_arrays(kHexl);
    return &db_at(s.history, db_at(s.lochis, e) + int64_t{p - 1} * nsv);
  }
  static double stress(int32_t e, int32_t p, int k) {
    return db_at(class_arrays(kHexl).stress, 48LL * (e - 1) + 6LL * (p - 1) + k + 1);
  }
  static double stiffness(int32_t e, int column) {
    return db_at(class_arrays(kHexl).stiffness, 6LL * (e - 1) + column);
  }
};

// CONCRETE_2017 under hydrostatic compression: p = K0 mu to p0, then on
// p0 + (pL - p0) (eps_c / eps_L)^2 (1 %); the face forces carry the stress
// (f = sigma A on the x = h face, the opposite on x = 0); the start-up and
// stage write G, the largest K(r), the damping term and the relaxation factor.
TEST_F(ConcreteStage, Concrete2017CompactsThroughTheElementStages) {
  cards_ = {Card{34, 2400.0, 30e9, 0.2}};
  hexl_block(1, 1, 1, kH);
  build_model();
  double* r = record(1);
  const double nu = (3.0 * kK0 - 2.0 * kG) / (6.0 * kK0 + 2.0 * kG);
  r[1] = 2.0 * kG * (1.0 + nu), r[2] = nu, r[42] = kG, r[43] = kK0;
  using namespace concrete_slot;
  r[kBulk0] = kK0, r[kBulkLocked] = kKL, r[kCapStart] = kP0, r[kCapLocked] = kPL;
  r[kLockStrain] = kEpsL, r[kCapExponent] = 2.0, r[kTensile] = 3e6, r[kCompressive] = 40e6;
  r[kFailTension] = 1e-3, r[kFailCompression] = 1e3, r[kViscosity] = 20.0, r[kFilterTime] = 1e-5;
  ASSERT_EQ(derive_concrete_2017(r), 0);
  init_mat_main_();
  EXPECT_EQ(stiffness(1, 1), kG);
  EXPECT_EQ(stiffness(1, 2), kK0);
  EXPECT_DOUBLE_EQ(stiffness(1, 3), 20.0 / std::sqrt(2.0 * r[1] * 2400.0));
  const int32_t nsv = concrete_hist::kCount;
  for (int32_t p = 1; p <= 8; ++p)
    EXPECT_NEAR(history(1, p, nsv)[concrete_hist::kLength], std::cbrt(kH * kH * kH / 8.0), 1e-12);
  rg(kTimeStep) = 1e-7;
  double scale = 1.0;
  int on_curve = 0;
  while (history(1, 1, nsv)[concrete_hist::kCompaction] < 0.5 * kEpsL) {
    scale *= 1.0 - 1e-5;
    rg(kCurrentTime) += rg(kTimeStep);
    move_nodes([&](const Vec3& x) { return Vec3{x[0] * scale, x[1] * scale, x[2] * scale}; });
    compute_dxi_dx_();
    compute_strain_();
    mat_main_();
    for (int32_t p = 1; p <= 8; ++p) {
      const double* h = history(1, p, nsv);
      const double pressure = -(stress(1, p, 0) + stress(1, p, 1) + stress(1, p, 2)) / 3.0;
      const double viscous = h[concrete_hist::kBulkViscosity];
      if (h[concrete_hist::kCompaction] == 0.0) {
        EXPECT_NEAR(pressure - viscous, -3.0 * kK0 * std::log(scale), 1e-3 * pressure);
      } else {
        const double ec = h[concrete_hist::kCompaction];
        const double curve = kP0 + (kPL - kP0) * (ec / kEpsL) * (ec / kEpsL);
        EXPECT_NEAR(pressure - viscous, curve, 0.01 * curve);
        ++on_curve;
      }
    }
  }
  EXPECT_GT(on_curve, 8 * 100);
  const double ec = history(1, 1, nsv)[concrete_hist::kCompaction];
  const double r_now = ec / kEpsL;
  EXPECT_NEAR(stiffness(1, 2), r_now * kKL + (1.0 - r_now) * kK0, 1e-3 * kKL);
  EXPECT_DOUBLE_EQ(stiffness(1, 4), std::exp(-0.01));
  compute_internal_forces_();
  const double sxx = stress(1, 1, 0);
  double high = 0.0, low = 0.0;
  for (int64_t n = 0; n < node_count(); ++n)
    (coords_[n][0] > 0.5 * kH ? high : low) += force()[3 * n];
  const double area = kH * kH * scale * scale;
  EXPECT_NEAR(std::fabs(high), std::fabs(sxx) * area, 1e-6 * std::fabs(sxx) * area);
  EXPECT_NEAR(high, -low, 1e-9 * std::fabs(high));
}

// MM concrete start-up: hist(17) = (2u - 1) mu from the run's generator in
// element and point order; the same seed gives the same field, another seed
// another one.
TEST_F(ConcreteStage, MmConcreteScatterOneSeedOneField) {
  cards_ = {Card{61, 2400.0, 30e9, 0.2}};
  hexl_block(2, 2, 1, kH);
  build_model();
  double* r = record(1);
  r[mm_concrete_slot::kScatter] = 0.15;
  r[mm_concrete_slot::kViscosity] = 10.0;
  const int32_t nsv = mm_concrete_hist::kCount;
  auto field = [&](int32_t seed) {
    initialize_random_number_generator_(seed);
    init_mat_main_();
    std::vector<double> values;
    for (int32_t e = 1; e <= 4; ++e)
      for (int32_t p = 1; p <= 8; ++p) {
        const double* h = history(e, p, nsv);
        EXPECT_EQ(h[mm_concrete_hist::kRegion], 1.0);
        EXPECT_NEAR(h[mm_concrete_hist::kLength], kH, 1e-12);
        values.push_back(h[mm_concrete_hist::kScatterFactor]);
      }
    return values;
  };
  const std::vector<double> first = field(12345), again = field(12345), other = field(54321);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  initialize_random_number_generator_(12345);
  for (double s : first) {
    EXPECT_GE(s, -0.15);
    EXPECT_LT(s, 0.15);
    EXPECT_EQ(s, (2.0 * uniform_random_double_() - 1.0) * 0.15);
  }
  EXPECT_DOUBLE_EQ(stiffness(1, 3), 1.1 * 10.0 / std::sqrt(2.0 * 30e9 * 2400.0));
}

}  // namespace
}  // namespace energy_test
