// FORMING_R at one point against closed forms: the target R-value, the
// Lankford ratios of uniaxial stress at 0, 45 and 90 degrees to the rolling
// axis, von Mises flow for R = 1, the clipped kinematic share curve, the
// yield reduction by damage, the start-up, failure through the damage hook
// and objectivity under a rigid rotation.
#include "materials/models/mat_forming_r.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kE = 200e9, kNu = 0.3, kRho = 7850.0;
constexpr double kG = kE / (2.0 * (1.0 + kNu));

// Tabulated curve records 1, 2, ... over their pairs.
struct Curves {
  std::vector<int32_t> idat;
  std::vector<double> val;
  explicit Curves(const std::vector<std::vector<std::pair<double, double>>>& records) {
    for (const auto& pairs : records) {
      const int32_t first = static_cast<int32_t>(val.size() / 2) + 1;
      for (const auto& [x, y] : pairs) val.push_back(x), val.push_back(y);
      std::vector<int32_t> words(10, 0);
      words[1] = first;
      words[2] = static_cast<int32_t>(val.size() / 2);
      idat.insert(idat.end(), words.begin(), words.end());
    }
  }
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

constexpr double kSy = 300e6, kH = 2e9;
const std::vector<std::pair<double, double>> kLinear = {{0.0, kSy}, {10.0, kSy + 10.0 * kH}};
const std::vector<std::pair<double, double>> kFlat = {{0.0, kSy}, {10.0, kSy}};

struct Card {
  double xi = 0.0, r00 = 0.0, r45 = 0.0, r90 = 0.0, s0 = 0.0, s1 = 0.0, a0 = 0.0, a1 = 0.0;
  double back[3] = {0.0, 0.0, 0.0};
};

Record forming_r_record(const Card& k) {
  using namespace forming_r_slot;
  Record r = elastic_constants(kRho, kE, kNu);
  r[kCurve] = 1;
  r[kKinematic] = k.xi;
  r[kR00] = k.r00;
  r[kR45] = k.r45;
  r[kR90] = k.r90;
  r[kDamageThreshold] = k.s0;
  r[kDamageResidual] = k.s1;
  r[kYieldCorrection] = k.a0;
  r[kDamageCorrection] = k.a1;
  for (int i = 0; i < 3; ++i) r[kInitialBack + i] = k.back[i];
  init_mat_forming_r_cmat_(r.data());
  return r;
}

struct DamageSetter {
  double value;
  void operator()(const double*, double& damage, double&, DamageInput&) const { damage = value; }
};

// Material axes turned by angle about z, column by column.
std::vector<double> axes_at(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0};
}

struct FormingR {
  Record r;
  Curves curves;
  int32_t fail = 0;
  PointState start(const std::vector<double>& axes = {}) const {
    PointState p(forming_r_hist::kCount);
    for (size_t i = 0; i < axes.size(); ++i) p.hist[forming_r_hist::kDirections + i] = axes[i];
    init_mat_forming_r_point(r.data(), p.hist.data(), curves.hook());
    return p;
  }
  template <class Damage = NoDamage>
  void update(PointState& p, const double* deps, Damage damage = {}) {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    mat_forming_r_point(p.strain, deps, p.stress, fail, p.hist.data(), r.data(), curves.hook(),
                        damage);
  }
  // Uniaxial stress along x: the axial increment prescribed, yy, zz and the
  // xy shear iterated (Newton with difference quotients) until their
  // stresses vanish. Returns the increments.
  std::array<double, 6> pull(PointState& p, double axial) {
    double x[3] = {-0.5 * axial, -0.5 * axial, 0.0};
    auto residual = [&](const double* y, double* res, PointState& out) {
      out = p;
      const double d[6] = {axial, y[0], y[1], y[2], 0.0, 0.0};
      update(out, d);
      res[0] = out.stress[1], res[1] = out.stress[2], res[2] = out.stress[3];
    };
    PointState out = p;
    double res[3];
    for (int it = 0; it < 30; ++it) {
      residual(x, res, out);
      if (std::fabs(res[0]) + std::fabs(res[1]) + std::fabs(res[2]) <=
          1e-9 * std::fabs(out.stress[0]))
        break;
      double jac[9];
      for (int j = 0; j < 3; ++j) {
        double y[3] = {x[0], x[1], x[2]}, r2[3];
        const double h = 1e-4 * std::fabs(axial);
        y[j] += h;
        PointState tmp = p;
        residual(y, r2, tmp);
        for (int i = 0; i < 3; ++i) jac[i + 3 * j] = (r2[i] - res[i]) / h;
      }
      double inv[9], det;
      inv_3x3_(jac, inv, det);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) x[i] -= inv[i + 3 * j] * res[j];
    }
    residual(x, res, out);
    p = out;
    return {axial, x[0], x[1], x[2], 0.0, 0.0};
  }
};

// target_r_: R00 or R90 without shear, the constants at a = b, a weight that
// runs continuously to them and never exceeds (pi/4)^2.
TEST(FormingRTarget, WeightsAndLimits) {
  const double r00 = 1.7, r45 = 1.1, r90 = 2.3, k_max = M_PI * M_PI / 16.0;
  EXPECT_NEAR(target_r_(2.0, 1.0, 0.0, 0.0, r00, r45, r90), r00, 1e-12);
  EXPECT_NEAR(target_r_(1.0, 2.0, 0.0, 0.0, r00, r45, r90), r90, 1e-12);
  EXPECT_NEAR(target_r_(1.0, 1.0, 0.0, 0.3, r00, r45, r90),
              0.3831497249319151 * r90 + 0.6168502750680849 * r45, 1e-12);
  EXPECT_NEAR(target_r_(1.0, 1.0, 0.0, 0.0, r00, r45, r90),
              0.3831497249319151 * r90 + 0.6168502750680849 * r45, 1e-12);
  EXPECT_NEAR(0.6168502750680849, k_max, 1e-15);
  for (const double gap : {1e-6, 1e-10, 1e-14}) {
    EXPECT_NEAR(target_r_(1.0 + gap, 1.0, 0.0, 0.5, r00, r45, r90),
                (1.0 - k_max) * r00 + k_max * r45, 1e-5 * gap / 1e-6 + 1e-12);
    EXPECT_NEAR(target_r_(1.0 - gap, 1.0, 0.0, 0.5, r00, r45, r90),
                (1.0 - k_max) * r90 + k_max * r45, 1e-5 * gap / 1e-6 + 1e-12);
  }
  std::mt19937_64 engine(3);
  std::uniform_real_distribution<> u(-1.0, 1.0);
  for (int k = 0; k < 10000; ++k) {
    const double a = u(engine), b = u(engine), d = u(engine);
    // With R00 = R90 = 0 and R45 = 1 the target is the weight itself.
    const double w = target_r_(a, b, 0.0, d, 0.0, 1.0, 0.0);
    EXPECT_GE(w, 0.0);
    EXPECT_LE(w, k_max + 1e-15);
  }
}

// Lankford ratios: uniaxial stress at 0, 45 and 90 degrees to the rolling
// axis on a flat curve: the plastic width over thickness strain rate is
// R00, R45, R90.
TEST(FormingRValues, UniaxialAtThreeAngles) {
  Card card;
  card.r00 = 1.8, card.r45 = 1.2, card.r90 = 2.4;
  for (const auto& [angle, expected] :
       {std::pair{0.0, 1.8}, std::pair{M_PI / 4.0, 1.2}, std::pair{M_PI / 2.0, 2.4}}) {
    FormingR m{forming_r_record(card), Curves({kFlat})};
    // Rolling axis at -angle to x: the pull along x is at +angle to it.
    PointState p = m.start(axes_at(-angle));
    for (int k = 0; k < 30; ++k) m.pull(p, 1e-4);
    ASSERT_GT(p.hist[forming_r_hist::kPlasticStrain], 1e-3) << angle;
    // Small steps: the return follows the direction of its trial state, so
    // the increments carry the flow direction of the held uniaxial stress
    // to the step size over the yield strain.
    for (int k = 0; k < 5; ++k) m.pull(p, 1e-7);
    const PointState before = p;
    const auto d = m.pull(p, 1e-7);
    // Steady flow on the flat curve: the increments are plastic apart from
    // the elastic change of the held stress.
    const double ds[3] = {p.stress[0] - before.stress[0], p.stress[1] - before.stress[1],
                          p.stress[2] - before.stress[2]};
    const double width = d[1] - (ds[1] - kNu * (ds[0] + ds[2])) / kE;
    const double thick = d[2] - (ds[2] - kNu * (ds[0] + ds[1])) / kE;
    EXPECT_NEAR(width / thick, expected, 1e-4 * expected) << angle;
    EXPECT_NEAR(p.stress[1], 0.0, 1e-6 * kSy);
  }
}

// R = 1: the von Mises radial return with linear hardening, to rounding, on
// a random strain path; the material axes do not matter.
TEST(FormingRValues, UnitValuesGiveVonMises) {
  for (const double angle : {0.0, M_PI / 6.0}) {
    FormingR m{forming_r_record({}), Curves({kLinear})};
    PointState p = m.start(axes_at(angle));
    double s_ref[6] = {}, eps_ref = 0.0;
    std::mt19937_64 engine(11);
    std::uniform_real_distribution<> u(-1.0, 1.0);
    int plastic = 0;
    for (int k = 0; k < 300; ++k) {
      double d[6];
      for (double& x : d) x = 2e-4 * u(engine);
      d[0] += 1e-4;
      m.update(p, d);
      double s[6];
      metal_trial_deviator_(s_ref, d, kG, s);
      const double se = eff_mises_(s), sy = kSy + kH * eps_ref;
      if (se > sy) {
        const double dp = (se - sy) / (3.0 * kG + kH);
        for (double& x : s) x *= 1.0 - 3.0 * kG * dp / se;
        eps_ref += dp;
        ++plastic;
      }
      for (int i = 0; i < 6; ++i) s_ref[i] = s[i];
      const double mean = (p.stress[0] + p.stress[1] + p.stress[2]) / 3.0;
      for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(p.stress[i] - (i < 3 ? mean : 0.0), s_ref[i], 1e-10 * kSy) << k << " " << i;
      EXPECT_NEAR(p.hist[forming_r_hist::kPlasticStrain], eps_ref, 1e-12) << k;
    }
    EXPECT_GT(plastic, 100);
  }
}

// The kinematic share curve is clipped to [0, 1]: 1.7 acts as 1, -0.5 as 0.
TEST(FormingRKinematic, ShareCurveIsClipped) {
  auto run = [](double card_xi, double curve_xi, bool with_curve) {
    Card card;
    card.xi = card_xi;
    FormingR m{forming_r_record(card), Curves({kLinear, {{0.0, curve_xi}, {10.0, curve_xi}}})};
    if (with_curve) m.r[forming_r_slot::kKinematicCurve] = 2;
    PointState p = m.start();
    std::vector<double> trace;
    for (int k = 0; k < 120; ++k) {
      const double d[6] = {k < 60 ? 1e-4 : -1e-4, -0.5e-4 * (k < 60 ? 1 : -1), 0, 3e-5, 0, 0};
      m.update(p, d);
      trace.push_back(p.stress[0]);
    }
    return trace;
  };
  const auto one = run(1.0, 0.0, false), clipped_high = run(0.0, 1.7, true);
  const auto zero = run(0.0, 0.0, false), clipped_low = run(0.0, -0.5, true);
  for (size_t k = 0; k < one.size(); ++k) {
    EXPECT_EQ(clipped_high[k], one[k]) << k;
    EXPECT_NEAR(clipped_low[k], zero[k], 1e-9 * kSy) << k;
  }
  EXPECT_GT(std::fabs(one.back() - zero.back()), 1e6);
}

// A point between sigma_y and its yield stress raised by the R-value
// correction (a0) does not flow and keeps its back stress; past the raised
// surface it flows.
TEST(FormingRKinematic, RaisedSurfaceWithoutFlowKeepsTheBackStress) {
  Card card;
  card.xi = 0.5, card.a0 = 0.5;
  FormingR m{forming_r_record(card), Curves({kLinear})};
  // Uniaxial along x with R = 1: F_R = |-1/sqrt(5) + 1/2| a0 + 1.
  const double f_r = std::fabs(-1.0 / std::sqrt(5.0) + 0.5) * 0.5 + 1.0;
  for (const double level : {0.5 * (1.0 + f_r), 1.0 + 1.5 * (f_r - 1.0)}) {
    PointState p = m.start();
    p.stress[0] = level * kSy;
    const double zero[6] = {};
    m.update(p, zero);
    const bool flows = level > f_r;
    EXPECT_EQ(p.hist[forming_r_hist::kPlasticStrain] > 0.0, flows) << level;
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(p.hist[forming_r_hist::kBackStress + i] != 0.0, flows && i < 3) << level << i;
    // The pressure comes from the (zero) strain: the deviator carries the load.
    const double effective = 1.5 * p.stress[0];
    if (!flows) EXPECT_NEAR(effective, level * kSy, 1e-6 * kSy);
    if (flows) EXPECT_NEAR(effective, f_r * kSy, 1e-3 * kSy);
  }
}

// Past the damage threshold the yield stress is f_D sigma_y with
// f_D = (s1 - 1) min((D - s0)/(1 - s0), 1) + 1.
TEST(FormingRDamage, YieldReduction) {
  Card card;
  card.s0 = 0.2, card.s1 = 0.4;
  for (const double d : {0.1, 0.5, 0.9, 0.99}) {
    FormingR m{forming_r_record(card), Curves({kFlat})};
    PointState p = m.start();
    p.hist[forming_r_hist::kDamage] = d;
    for (int k = 0; k < 40; ++k) m.pull(p, 1e-4);
    const double f = d < 0.2 ? 1.0 : (0.4 - 1.0) * std::min((d - 0.2) / 0.8, 1.0) + 1.0;
    EXPECT_NEAR(p.stress[0], f * kSy, 1e-5 * kSy) << d;
  }
}

// Start-up: the card's back stress along rotated material axes, the yield
// stress sigma_0 in both yield slots, R-values and thresholds defaulted.
TEST(FormingRStartup, BackStressAndDefaults) {
  Card card;
  card.back[0] = 20e6, card.back[1] = -10e6, card.back[2] = -10e6;
  FormingR m{forming_r_record(card), Curves({kLinear})};
  EXPECT_EQ(m.r[forming_r_slot::kR00], 1.0);
  EXPECT_EQ(m.r[forming_r_slot::kR90], 1.0);
  EXPECT_EQ(m.r[forming_r_slot::kDamageThreshold], 1e20);
  EXPECT_EQ(m.r[forming_r_slot::kDamageResidual], 1.0);
  const double c = std::cos(M_PI / 6.0), s = std::sin(M_PI / 6.0);
  PointState p = m.start(axes_at(M_PI / 6.0));
  EXPECT_NEAR(p.hist[forming_r_hist::kBackStress], 20e6 * c * c - 10e6 * s * s, 1e-7);
  EXPECT_NEAR(p.hist[forming_r_hist::kBackStress + 1], 20e6 * s * s - 10e6 * c * c, 1e-7);
  EXPECT_NEAR(p.hist[forming_r_hist::kBackStress + 3], 30e6 * c * s, 1e-7);
  EXPECT_EQ(p.hist[forming_r_hist::kYield], kSy);
  EXPECT_EQ(p.hist[forming_r_hist::kLastYield], kSy);
  const PointState q = m.start();
  EXPECT_EQ(q.hist[forming_r_hist::kDirections], 1.0);
  EXPECT_EQ(q.hist[forming_r_hist::kDirections + 8], 1.0);
}

// Failure through the damage hook: modes 0 and 1 leave the pressure, mode 1
// sets the element's fail flag, mode 2 keeps the stress.
TEST(FormingRDamage, FailureModes) {
  for (const int mode : {0, 1, 2}) {
    Record r = forming_r_record({});
    r[mat_slot::kDamageModel] = 1;
    r[mat_slot::kFailureMode] = mode;
    FormingR m{r, Curves({kLinear})};
    PointState p = m.start();
    const double d[6] = {1e-4, -2e-4, 0.5e-4, 1e-4, 0, 0};
    m.update(p, d, DamageSetter{1.0});
    EXPECT_EQ(m.fail, mode == 1 ? 1 : 0) << mode;
    const double mean = bulk_of(r) * -0.5e-4;
    if (mode < 2)
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.stress[i], mean, 1e-9 * std::fabs(mean)) << mode;
    EXPECT_NEAR(p.stress[kXY], mode < 2 ? 0.0 : kG * 1e-4, 1e-6) << mode;
  }
}

// Objectivity past yield with anisotropy, kinematic hardening and material
// axes at 30 degrees.
TEST(FormingRObjectivity, RigidRotationAfterStretch) {
  Card card;
  card.xi = 0.3, card.r00 = 1.8, card.r45 = 1.2, card.r90 = 2.2, card.a0 = 0.2;
  FormingR m{forming_r_record(card), Curves({kLinear})};
  Driven d(m.start(axes_at(M_PI / 6.0)));
  auto update = [&](PointState& p, const double* deps) { m.update(p, deps); };
  const double stretch[9] = {1.01, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[forming_r_hist::kPlasticStrain], 1e-3);
  // Held still for the same cycles: a point left on its raised surface
  // settles within the return's tolerance meanwhile.
  Driven still = d;
  for (int k = 0; k < 200; ++k) drive(still, stretch, update);
  const PointState held = still.point;
  double global0[6];
  transform_tensor3_(held.stress, still.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  EXPECT_NEAR(d.point.hist[forming_r_hist::kPlasticStrain],
              held.hist[forming_r_hist::kPlasticStrain], 1e-12);
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(d.point.hist[forming_r_hist::kBackStress + i],
                held.hist[forming_r_hist::kBackStress + i], 1e-10 * scale)
        << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
