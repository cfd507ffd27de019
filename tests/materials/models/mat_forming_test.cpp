// FORMING at one point against closed forms: isotropic hardening on the curve
// in uniaxial stress and simple shear, kinematic hardening on reversal, the
// distortion of the surface by the plastic strain and by damage, hydrostatic
// pressure, the start-up along rotated material axes, failure through the
// damage hook and objectivity under a rigid rotation.
#include "materials/models/mat_forming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kE = 200e9, kNu = 0.3, kRho = 7850.0;
constexpr double kG = kE / (2.0 * (1.0 + kNu));

struct TestCurve {
  std::vector<int32_t> idat;
  std::vector<double> val;
  explicit TestCurve(const std::vector<std::pair<double, double>>& pairs) : idat(10, 0) {
    idat[1] = 1;
    idat[2] = static_cast<int32_t>(pairs.size());
    for (const auto& [x, y] : pairs) val.push_back(x), val.push_back(y);
  }
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
  double at(double x) const { return hook().value(1, x); }
};

const TestCurve kTable({{0.0, 300e6}, {0.02, 400e6}, {0.1, 450e6}, {1.0, 500e6}});
const TestCurve kLinear({{0.0, 300e6}, {10.0, 300e6 + 10.0 * 2e9}});

struct FormingCard {
  double xi = 0.0, a0 = 0.0, a1 = 0.0, d0 = 0.0, d1 = 0.0;
  double e[3] = {0.0, 0.0, 0.0}, s[3] = {0.0, 0.0, 0.0};
};

Record forming_record(const FormingCard& k) {
  using namespace forming_slot;
  Record r = elastic_constants(kRho, kE, kNu);
  r[kCurve] = 1;
  r[kKinematic] = k.xi;
  r[kShearGrowth] = k.a0;
  r[kNormalChange] = k.a1;
  r[kDamageThreshold] = k.d0;
  r[kDamageResidual] = k.d1;
  for (int i = 0; i < 3; ++i) r[kInitialStrain + i] = k.e[i], r[kInitialBack + i] = k.s[i];
  init_mat_forming_cmat_(r.data());
  return r;
}

struct DamageSetter {
  double value;
  void operator()(const double*, double& damage, double&, DamageInput&) const { damage = value; }
};

struct Forming {
  Record r;
  const TestCurve& curve;
  PointState start(const double* axes = nullptr) const {
    PointState p(forming_hist::kCount);
    if (axes)
      for (int i = 0; i < 9; ++i) p.hist[forming_hist::kDirections + i] = axes[i];
    init_mat_forming_point(r.data(), p.stress, p.hist.data(), curve.hook());
    return p;
  }
  template <class Damage = NoDamage>
  void update(PointState& p, const double* deps, Damage damage = {}) const {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    mat_forming_point(p.strain, deps, p.stress, p.counter, p.hist.data(), r.data(), curve.hook(),
                      damage);
  }
  void pull(PointState& p, double axial) const {
    uniaxial_stress_step(p, axial, [&](PointState& q, const double* d) { update(q, d); });
  }
  // Elastic unloading of a uniaxial stress along x to zero stress.
  void unload(PointState& p) const {
    const double a = -p.stress[0] / kE;
    const double d[6] = {a, -kNu * a, -kNu * a, 0, 0, 0};
    update(p, d);
  }
  // Uniaxial stress along `axis` at which p first flows, from one elastic
  // step (bisection on its size).
  double first_yield(const PointState& p, int axis, double sign) const {
    double lo = 0.0, hi = 2e-2;
    for (int k = 0; k < 80; ++k) {
      const double mid = 0.5 * (lo + hi);
      PointState q = p;
      double d[6] = {-kNu * mid, -kNu * mid, -kNu * mid, 0, 0, 0};
      d[axis] = mid;
      for (double& x : d) x *= sign;
      update(q, d);
      (q.hist[forming_hist::kPlasticStrain] > p.hist[forming_hist::kPlasticStrain] ? hi : lo) = mid;
    }
    return kE * lo;
  }
};

// Isotropic hardening on a tabulated curve: uniaxial stress follows
// curve(eps_p) in tension and compression; simple shear curve(eps_p)/sqrt(3).
// (The yield stress grows along the slope found at the start of each step,
// so a step across a kink of the curve leaves an offset of the size of the
// slope change times the step: the steps here are explicit-sized.)
TEST(FormingIsotropic, UniaxialAndShearOnTheCurve) {
  const Forming m{forming_record({}), kTable};
  for (const double sign : {1.0, -1.0}) {
    PointState p = m.start();
    int checked = 0;
    for (int k = 0; k < 2000; ++k) {
      m.pull(p, sign * 2e-5);
      const double eps_p = p.hist[forming_hist::kPlasticStrain];
      if (eps_p < 1e-3) continue;
      ++checked;
      EXPECT_NEAR(sign * p.stress[0], kTable.at(eps_p), 1e-3 * kTable.at(eps_p)) << k;
      EXPECT_NEAR(p.hist[forming_hist::kPlasticTensor], sign * eps_p, 1e-9) << k;
    }
    EXPECT_GT(checked, 1500);
  }
  PointState p = m.start();
  int checked = 0;
  for (int k = 0; k < 2000; ++k) {
    const double d[6] = {0, 0, 0, 4e-5, 0, 0};
    m.update(p, d);
    const double eps_p = p.hist[forming_hist::kPlasticStrain];
    if (eps_p < 1e-3) continue;
    ++checked;
    const double tau = kTable.at(eps_p) / std::sqrt(3.0);
    EXPECT_NEAR(p.stress[kXY], tau, 1e-3 * tau) << k;
    for (int i : {0, 1, 2, 4, 5}) EXPECT_NEAR(p.stress[i], 0.0, 1e-6 * tau) << k;
  }
  EXPECT_GT(checked, 1500);
}

// Kinematic hardening (xi = 1, linear curve): after tension to sigma_max the
// reverse yield is at sigma_max - 2 sigma_0.
TEST(FormingKinematic, ReverseYield) {
  FormingCard card;
  card.xi = 1.0;
  const Forming m{forming_record(card), kLinear};
  PointState p = m.start();
  for (int k = 0; k < 100; ++k) m.pull(p, 2e-4);
  const double sigma_max = p.stress[0];
  ASSERT_GT(sigma_max, 320e6);
  EXPECT_NEAR(p.hist[forming_hist::kYield], 300e6, 1e-9 * 300e6);
  m.unload(p);
  const double reverse = -m.first_yield(p, 0, -1.0);
  EXPECT_NEAR(reverse, sigma_max - 2.0 * 300e6, 1e-3 * 300e6);
}

// Distortion by the plastic strain (a1): after a prestrain along x the
// surface is curve(eps_p) along x and curve(eps_p)/sqrt(1 + 0.3 a1
// atan(5 eps_p/6)) along y; a0 only changes the shear weights.
TEST(FormingDistortion, PrestrainThenReload) {
  for (const double a1 : {0.0, 0.5, 2.0}) {
    FormingCard card;
    card.a1 = a1;
    card.a0 = 0.7;
    const Forming m{forming_record(card), kLinear};
    PointState p = m.start();
    for (int k = 0; k < 100; ++k) m.pull(p, 5e-4);
    m.unload(p);
    const double eps_p = p.hist[forming_hist::kPlasticStrain];
    ASSERT_GT(eps_p, 0.03);
    const double sy = kLinear.at(eps_p);
    EXPECT_NEAR(m.first_yield(p, 0, 1.0), sy, 1e-3 * sy) << a1;
    const double along_y = sy / std::sqrt(1.0 + 0.3 * a1 * std::atan(5.0 * eps_p / 6.0));
    EXPECT_NEAR(m.first_yield(p, 1, 1.0), along_y, 1e-3 * sy) << a1;
  }
}

// Distortion by damage past the threshold: along the only positive
// principal plastic strain the yield stress is scaled by
// F = 1 - (1 - s1)(D - s0)/(1 - s0); below the threshold nothing changes.
TEST(FormingDistortion, DamageScalesTheYieldAlongTheStretch) {
  FormingCard card;
  card.d0 = 0.2;
  card.d1 = 0.5;
  const Forming m{forming_record(card), kLinear};
  PointState p = m.start();
  for (int k = 0; k < 40; ++k) m.pull(p, 5e-4);
  m.unload(p);
  const double sy = kLinear.at(p.hist[forming_hist::kPlasticStrain]);
  for (const double d : {0.1, 0.6}) {
    PointState q = p;
    q.hist[forming_hist::kDamage] = d;
    const double f = d > card.d0 ? 1.0 - (1.0 - card.d1) * (d - card.d0) / (1.0 - card.d0) : 1.0;
    EXPECT_NEAR(m.first_yield(q, 0, 1.0), f * sy, 1e-3 * sy) << d;
  }
}

// Hydrostatic compression: p = -K (tr eps - alpha (T - T_ref)); a zero start
// temperature becomes T_ref.
TEST(FormingHydrostatic, PressureAndStartTemperature) {
  Record r = forming_record({});
  r[mat_slot::kHeatExpansion] = 3.6e-5;
  r[mat_slot::kReferenceTemperature] = 293.0;
  const Forming m{r, kTable};
  PointState p = m.start();
  EXPECT_EQ(p.hist[forming_hist::kTemperature], 293.0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.stress[i], 0.0);
  for (int n = 1; n <= 10; ++n) {
    const double d[6] = {-1e-3, -1e-3, -1e-3, 0, 0, 0};
    m.update(p, d);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(p.stress[i], bulk_of(r) * -3e-3 * n, 1e-12 * bulk_of(r)) << n;
    EXPECT_EQ(p.hist[forming_hist::kPlasticStrain], 0.0);
  }
  PointState hot(forming_hist::kCount);
  hot.hist[forming_hist::kTemperature] = 393.0;
  init_mat_forming_point(r.data(), hot.stress, hot.hist.data(), kTable.hook());
  EXPECT_NEAR(hot.stress[0], -bulk_of(r) * 3.6e-5 * 100.0, 1e-9 * bulk_of(r));
}

// Start-up along material axes at 30 degrees about z: the card's plastic
// strains and back stresses are rotated into the element axes, the yield
// stress is sigma_0 - sqrt(1.5 s:s); unset axes are the identity.
TEST(FormingStartup, CardValuesAlongRotatedAxes) {
  FormingCard card;
  card.e[0] = 0.02, card.e[1] = -0.01, card.e[2] = -0.01;
  card.s[0] = 20e6, card.s[1] = -10e6, card.s[2] = -10e6;
  const Forming m{forming_record(card), kTable};
  const double c = std::cos(M_PI / 6.0), s = std::sin(M_PI / 6.0);
  const double axes[9] = {c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0};
  PointState p = m.start(axes);
  // Q diag(v) Q^T with the first axis (c, s, 0) and the second (-s, c, 0).
  auto rotated = [&](const double* v, double* out) {
    out[0] = v[0] * c * c + v[1] * s * s;
    out[1] = v[0] * s * s + v[1] * c * c;
    out[2] = v[2];
    out[3] = (v[0] - v[1]) * c * s;
    out[4] = out[5] = 0.0;
  };
  double e[6], b[6];
  rotated(card.e, e);
  rotated(card.s, b);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(p.hist[forming_hist::kPlasticTensor + i], e[i], 1e-15) << i;
    EXPECT_NEAR(p.hist[forming_hist::kBackStress + i], b[i], 1e-8) << i;
  }
  EXPECT_NEAR(p.hist[forming_hist::kYield], 300e6 - std::sqrt(1.5 * 600e12), 1e-6);
  EXPECT_EQ(p.hist[forming_hist::kPlasticStrain], 0.0);
  const PointState q = m.start();
  EXPECT_EQ(q.hist[forming_hist::kDirections], 1.0);
  EXPECT_EQ(q.hist[forming_hist::kDirections + 4], 1.0);
  EXPECT_EQ(q.hist[forming_hist::kDirections + 8], 1.0);
  EXPECT_EQ(q.hist[forming_hist::kPlasticTensor], 0.02);
}

// Failure through the damage hook: modes 0 and 1 leave the pressure only,
// mode 1 counts the point, mode 2 keeps the stress.
TEST(FormingDamage, FailureModes) {
  for (const int mode : {0, 1, 2}) {
    Record r = forming_record({});
    r[mat_slot::kDamageModel] = 1;
    r[mat_slot::kFailureMode] = mode;
    const Forming m{r, kTable};
    PointState p = m.start();
    const double d[6] = {1e-4, -2e-4, 0.5e-4, 1e-4, 0, 0};
    m.update(p, d, DamageSetter{1.0});
    const double mean = bulk_of(r) * -0.5e-4;
    EXPECT_EQ(p.counter, mode == 1 ? 1 : 0) << mode;
    for (int i = 0; i < 3; ++i)
      if (mode < 2) EXPECT_NEAR(p.stress[i], mean, 1e-9 * std::fabs(mean)) << mode;
    EXPECT_NEAR(p.stress[kXY], mode < 2 ? 0.0 : kG * 1e-4, 1e-6) << mode;
  }
}

// Objectivity past yield with kinematic hardening, distortion and material
// axes at 30 degrees: a rigid rotation of 90 degrees in 200 cycles leaves the
// co-rotated state unchanged and turns the global stress into R sigma0 R^T.
TEST(FormingObjectivity, RigidRotationAfterStretch) {
  FormingCard card;
  card.xi = 0.5, card.a0 = 0.5, card.a1 = 1.0;
  card.e[0] = 0.01, card.e[1] = -0.005, card.e[2] = -0.005;
  const Forming m{forming_record(card), kTable};
  const double c = std::cos(M_PI / 6.0), s = std::sin(M_PI / 6.0);
  const double axes[9] = {c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0};
  Driven d(m.start(axes));
  auto update = [&](PointState& p, const double* deps) { m.update(p, deps); };
  const double stretch[9] = {1.01, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[forming_hist::kPlasticStrain], 1e-3);
  const PointState held = d.point;
  double global0[6];
  transform_tensor3_(d.point.stress, d.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < 13; ++i)
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * (i >= 7 ? scale : 1.0)) << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
