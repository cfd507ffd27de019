// Self-piercing rivets in-process: the law on plain values, the capture and
// the weights of node clouds on hand-made nodes, and the force and energy
// stages on hand-made rivet arrays.
#include "connectors/joints/spr.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "connectors/connector_anchors.h"
#include "connectors/joints/spr_laws.h"
#include "globals.h"

namespace {

namespace law = spr_law;

const law::Parameters kLaw{1000.0, 600.0, 0.1, 0.05, 0.3, 0.4, 1.0, 0.8, 0.6};

// ---- Law ----------------------------------------------------------------------------------

TEST(SprLaw, SofteningRisesToThePeakAndFallsLinearly) {
  const struct {
    double X, x_p, g;
  } table[] = {{0.0, 0.3, 0.0},
               {0.3, 0.3, 1.0},
               {1.0, 0.3, 0.0},
               {0.65, 0.3, 0.5},
               {0.15, 0.3, 1.0 - std::pow(0.5, 6)}};
  for (const auto& c : table) EXPECT_NEAR(law::softening(c.X, c.x_p), c.g, 1e-15) << c.X;
}

TEST(SprLaw, ModeWeightAndMixedModeFactor) {
  EXPECT_EQ(law::mode_weight(0.3, 0.0), 1.0);  // pure opening
  EXPECT_EQ(law::mode_weight(0.0, 0.3), 1.0);  // pure shear
  // beta = 2/3 at xi_n / xi_t = tan 60 degrees: no mode weight.
  EXPECT_NEAR(law::mode_weight(std::sqrt(3.0), 1.0), 0.0, 1e-14);
  EXPECT_DOUBLE_EQ(law::mixed_mode_factor(0.0, kLaw), kLaw.a1);
  EXPECT_DOUBLE_EQ(law::mixed_mode_factor(kLaw.xit, kLaw), kLaw.a2);
  EXPECT_DOUBLE_EQ(law::mixed_mode_factor(1.0, kLaw), kLaw.a3);
  EXPECT_DOUBLE_EQ(law::mixed_mode_factor(0.2, kLaw), 0.5 * (kLaw.a1 + kLaw.a2));
}

TEST(SprLaw, DamageIsMonotoneAndCapped) {
  const struct {
    double xi_n, xi_t, omega, X;
  } table[] = {
      {0.2, 0.0, 0.0, 0.2},                         // pure opening: X = xi_n
      {0.0, 0.25, 0.0, 0.25},                       // pure shear: X = xi_t
      {0.1, 0.0, 0.5, 0.5},                         // unloading keeps the damage
      {2.0, 0.0, 0.0, 1.0},                         // capped at 1
      {0.1 * std::sqrt(3.0), 0.1, 0.0, 0.2 / 1.0},  // beta = 2/3 at omega = 0: / a1
  };
  for (const auto& c : table)
    EXPECT_NEAR(law::evaluate(c.xi_n, c.xi_t, c.omega, kLaw).X, c.X, 1e-14) << c.xi_n;
  const law::State peak = law::evaluate(kLaw.xin, 0.0, 0.0, kLaw);
  // |f_n| = Fn at the peak opening displacement xin dn.
  EXPECT_NEAR(peak.factor_n * kLaw.xin * kLaw.dn, kLaw.Fn, 1e-9);
  const law::State none = law::evaluate(0.0, 0.0, 0.0, kLaw);
  EXPECT_EQ(none.factor_n, 0.0);
  EXPECT_EQ(none.factor_t, 0.0);
  const law::State failed = law::evaluate(1.5, 0.0, 0.0, kLaw);
  EXPECT_EQ(failed.factor_n, 0.0);
}

// ---- Capture and weights ----------------------------------------------------------------

TEST(SprSides, CaptureIsStrictAndTakesNodesOnTheAxis) {
  // Axis x through the origin, R = 1, h = 2.
  const std::vector<std::array<double, 3>> points = {
      {0.0, 0.0, 0.0},   // on the axis: taken
      {0.0, 1.0, 0.0},   // at R: not taken
      {2.0, 0.0, 0.0},   // at h: not taken
      {1.9, 0.0, 0.99},  // inside
      {-1.0, 0.5, 0.5},  // inside
  };
  std::vector<double> coord, normal(3 * points.size(), 0.0);
  for (const auto& p : points) coord.insert(coord.end(), p.begin(), p.end());
  const std::vector<int32_t> mask(points.size(), 1);
  anchors::CaptureRule rule;
  rule.radius = 1.0;
  rule.half_length = 2.0;
  rule.skip_facing_away = false;
  const double o[3] = {0, 0, 0}, e1[3] = {1, 0, 0};
  const anchors::Captured c =
      anchors::capture_nodes(mask, coord.data(), normal.data(), o, e1, rule);
  EXPECT_EQ(c.all_nodes, (std::vector<int32_t>{1, 4, 5}));
  // Three nodes: the element crossing; four: a node cloud.
  anchors::ChoiceRule choice{INT32_MAX, 4};
  EXPECT_EQ(anchors::choose_anchor(c, choice), anchors::AnchorKind::kElement);
  anchors::Captured four = c;
  four.all_nodes.push_back(6);
  EXPECT_EQ(anchors::choose_anchor(four, choice), anchors::AnchorKind::kAllNodes);
}

TEST(SprSides, CloudWeightsPutThePointOnTheAxis) {
  const double o[3] = {0, 0, 0}, b1[3] = {0, 1, 0}, b2[3] = {0, 0, 1};
  const struct {
    std::vector<double> coord;
    std::vector<double> weights;  // empty: check the point lies on the axis
  } table[] = {
      // Symmetric about the axis: equal weights, the centroid.
      {{0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1}, {0.25, 0.25, 0.25, 0.25}},
      // All in the plane y = 0 holding the axis (D = 0): equal weights.
      {{0, 0, 1, 0, 0, 2, 1, 0, -1, 1, 0, 3}, {0.25, 0.25, 0.25, 0.25}},
      // Lopsided: weights that centre the point on the axis.
      {{0, 1, 0, 0, 2, 0, 0, 0, 1, 0, -1, -1}, {}},
  };
  for (const auto& c : table) {
    const int32_t n = static_cast<int32_t>(c.coord.size() / 3);
    std::vector<int32_t> nodes(n);
    for (int32_t j = 0; j < n; ++j) nodes[j] = j + 1;
    std::vector<double> w(n);
    double point[3];
    spr_define_sfun_(nodes, w, c.coord.data(), b1, b2, o, point, 0, 0, nullptr);
    double sum = 0.0;
    for (double v : w) sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-14);
    if (!c.weights.empty())
      for (int32_t j = 0; j < n; ++j) EXPECT_NEAR(w[j], c.weights[j], 1e-14);
    else
      EXPECT_NEAR(std::hypot(point[1], point[2]), 0.0, 1e-14);
  }
}

// ---- Stages on arrays -----------------------------------------------------------------------

// One rivet: four slave nodes around the axis at x = -0.25 and five master
// nodes at x = +0.25, lopsided (the fifth off to one side), all with normals
// along x.
struct Rivet {
  std::array<int32_t, 50> idata{};
  std::array<double, 60> rdata{};
  std::array<int32_t, 2> ptr_s{1, 5}, ptr_m{1, 6};
  std::array<int32_t, 4> snode{1, 2, 3, 4};
  std::array<int32_t, 5> mnode{5, 6, 7, 8, 9};
  std::array<double, 4> sfun{0.25, 0.25, 0.25, 0.25};
  std::array<double, 5> mfun{0.2, 0.4, 0.1, 0.2, 0.1};  // the point on the axis
  std::array<float, 12> sforce{};
  std::array<float, 15> mforce{};
  std::vector<double> coord, velo, normal, force;

  Rivet() {
    const double points[9][3] = {{-0.25, 1, 0},  {-0.25, -1, 0}, {-0.25, 0, 1},
                                 {-0.25, 0, -1}, {0.25, 1, 0},   {0.25, -1, 0},
                                 {0.25, 0, 1},   {0.25, 0, -1},  {0.25, 2, 1}};
    for (const auto& p : points) coord.insert(coord.end(), p, p + 3);
    velo.assign(27, 0.0);
    force.assign(27, 0.0);
    for (int k = 0; k < 9; ++k) normal.insert(normal.end(), {1.0, 0.0, 0.0});
    idata[0] = 5;
    const double* p = &kLaw.Fn;
    for (int w = 0; w < 9; ++w) rdata[19 + w] = p[w];
    rdata[29] = 0.5;
  }
  SprArrays arrays() {
    SprArrays a{};
    a.idata = idata.data();
    a.rdata = rdata.data();
    a.ptr_s = ptr_s.data(), a.ptr_m = ptr_m.data();
    a.snode = snode.data(), a.mnode = mnode.data();
    a.sfun = sfun.data(), a.mfun = mfun.data();
    a.sforce = sforce.data(), a.mforce = mforce.data();
    a.coord = coord.data(), a.velo = velo.data(), a.normal = normal.data();
    a.force = force.data();
    return a;
  }
  void move_master(double dx, double dy) {
    for (int k = 4; k < 9; ++k) coord[3 * k] += dx, coord[3 * k + 1] += dy;
  }
};

class SprStage : public ::testing::Test {
 protected:
  void SetUp() override {
    ig(kSprCount) = 1;
    rg(kStartTime) = 0.0;
    rg(kAsciiAccumulator) = 0.0;
    rg(kAsciiInterval) = 1.0;
    rg(kTimeStep) = 1e-3;
  }
  void TearDown() override { ig(kSprCount) = 0; }
};

TEST_F(SprStage, FirstCycleStoresTheOffsetAndAppliesNothing) {
  Rivet r;
  r.move_master(0.01, 0.0);
  rg(kCurrentTime) = 0.0;
  spr_1_(r.arrays());
  // d0 = (M - S) . n_m with M the weighted master point.
  EXPECT_NEAR(r.rdata[14], 0.51, 1e-14);
  for (float f : r.sforce) EXPECT_EQ(f, 0.0f);
  for (float f : r.mforce) EXPECT_EQ(f, 0.0f);
  for (double f : r.force) EXPECT_EQ(f, 0.0);
  EXPECT_EQ(r.rdata[28], 0.0);
}

TEST_F(SprStage, EntryForcesBalanceAndTheCoupleAddsNoAxialForce) {
  const struct { double dx, dy; } table[] = {{0.02, 0.0}, {0.0, 0.01}, {0.015, 0.008}};
  for (const auto& c : table) {
    Rivet r;
    rg(kCurrentTime) = 0.0;
    spr_1_(r.arrays());
    r.move_master(c.dx, c.dy);
    rg(kCurrentTime) = 1e-3;
    spr_1_(r.arrays());
    double total[3] = {0, 0, 0}, scale = 0.0, slave[3] = {0, 0, 0}, master_axial = 0.0;
    for (int k = 0; k < 9; ++k)
      for (int a = 0; a < 3; ++a) {
        total[a] += r.force[3 * k + a];
        scale = std::max(scale, std::fabs(r.force[3 * k + a]));
        if (k < 4) slave[a] += r.force[3 * k + a];
        if (k >= 4 && a == 0) master_axial += r.force[3 * k];
      }
    ASSERT_GT(scale, 0.0) << c.dx << " " << c.dy;
    for (double v : total) EXPECT_LE(std::fabs(v), 1e-12 * scale) << c.dx << " " << c.dy;
    // The master side carries -F along the axis, the couple nothing more.
    EXPECT_NEAR(master_axial, -slave[0], 1e-12 * scale);
    EXPECT_GT(r.rdata[28], 0.0);
    EXPECT_EQ(r.rdata[44], r.rdata[28]);
    // The stored forces are the 32-bit copies.
    EXPECT_EQ(r.sforce[0], static_cast<float>(r.force[0]));
  }
}

TEST_F(SprStage, TwoEnergyCallsBookTheWorkOfTheStep) {
  Rivet r;
  rg(kCurrentTime) = 0.0;
  spr_1_(r.arrays());
  r.move_master(0.02, 0.005);
  rg(kCurrentTime) = 1e-3;
  spr_1_(r.arrays());
  for (int k = 4; k < 9; ++k) r.velo[3 * k] = 2.0, r.velo[3 * k + 1] = -1.0;
  double power = 0.0;
  for (int k = 0; k < 5; ++k) power += 2.0 * r.mforce[3 * k] - 1.0 * r.mforce[3 * k + 1];
  rg(kPointConnectorEnergy) = 0.0;
  spr_energy_update_1_(r.arrays());
  spr_energy_update_1_(r.arrays());
  EXPECT_NEAR(r.rdata[49], -1e-3 * power, 1e-12 * std::fabs(power));
  EXPECT_EQ(rg(kPointConnectorEnergy), r.rdata[49]);
}

}  // namespace
