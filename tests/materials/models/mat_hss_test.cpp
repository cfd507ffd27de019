// HSS at one point against closed forms: power-law hardening in uniaxial
// stress with and without rate hardening, the Hosford-type surface in simple
// shear, the pressure terms at first yield, the softening variable under a
// constant plastic rate, both viscous elements, hydrostatic pressure with
// thermal expansion, the start-up, failure through the damage hook and
// objectivity under a rigid rotation.
#include "materials/models/mat_hss.h"

#include <gtest/gtest.h>

#include <cmath>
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
    if (idat.empty()) idat.assign(10, 0), val.assign(2, 0.0);
  }
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

struct HssCard {
  double a = 300e6, b = 500e6, n = 0.3;
  double c = 0.0, c_dec = 0.0, triax = 0.0, hosford = 0.0;
  double edot_soft = 0.0, eps0_soft = 0.0, c_soft = 0.0, eta_soft = 0.0, tmax_soft = 0.0;
  double k = 0.0, c_rate = 0.0, edot_0 = 0.0;
};

Record hss_record(const HssCard& k) {
  using namespace hss_slot;
  Record r = elastic_constants(kRho, kE, kNu);
  r[kA] = k.a;
  r[kB] = k.b;
  r[kN] = k.n;
  r[kViscosity] = k.c;
  r[kFilterTime] = k.c_dec;
  r[kTriax] = k.triax;
  r[kHosford] = k.hosford;
  r[kSofteningRate] = k.edot_soft;
  r[kSofteningThreshold] = k.eps0_soft;
  r[kSofteningC] = k.c_soft;
  r[kSofteningMax] = k.eta_soft;
  r[kSofteningTmax] = k.tmax_soft;
  r[kSpring] = k.k;
  r[kRateExponent] = k.c_rate;
  r[kReferenceRate] = k.edot_0;
  init_mat_hss_cmat_(r.data());
  return r;
}

// Sets D to a fixed value: the failure consequences without a damage model.
struct DamageSetter {
  double value;
  void operator()(const double*, double& damage, double&, DamageInput&) const { damage = value; }
};

struct Hss {
  Record r;
  Curves curves{{}};
  double dt = 1e-6;
  double relaxation = 0.0, damping = 0.0;
  PointState start() const {
    PointState p(hss_hist::kCount);
    init_mat_hss_point(r.data(), p.hist.data(), 1.0, curves.hook());
    return p;
  }
  template <class Damage = NoDamage>
  void update(PointState& p, const double* deps, Damage damage = {}) {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    mat_hss_point(p.strain, deps, p.stress, p.counter, p.hist.data(), r.data(), 1.0, relaxation,
                  damping, dt, curves.hook(), damage);
  }
  void pull(PointState& p, double axial) {
    uniaxial_stress_step(p, axial, [&](PointState& q, const double* d) { update(q, d); });
  }
};

// Uniaxial stress at a constant axial rate: past yield the axial stress is
// (A + B eps_p^n) (1 + rate_p/edot_0)^c_rate, with and without rate hardening
// and in compression.
TEST(HssUniaxial, PowerLawWithRateHardening) {
  struct Case {
    double c_rate, edot_0, sign, b;
  };
  // The one-step secant of the rate return takes its hardening over the
  // estimate (sigma_e - sigma_y)/(3G): a strong rate term on a steep curve
  // lands up to a few tenths of a percent high, so the hardened rate cases
  // keep the rate term small and the strong ones run on a flat curve.
  for (const Case& c :
       {Case{0.0, 0.0, 1.0, 500e6}, Case{0.0, 0.0, -1.0, 500e6}, Case{0.01, 1.0, 1.0, 500e6},
        Case{0.1, 1.0, 1.0, 0.0}, Case{0.1, 20.0, -1.0, 0.0}}) {
    HssCard card;
    card.b = c.b;
    card.c_rate = c.c_rate;
    card.edot_0 = c.edot_0;
    Hss m{hss_record(card)};
    m.dt = 1e-5;
    PointState p = m.start();
    int checked = 0;
    for (int k = 0; k < 300; ++k) {
      const double before = p.hist[hss_hist::kPlasticStrain];
      m.pull(p, c.sign * 1e-4);
      const double eps_p = p.hist[hss_hist::kPlasticStrain];
      const double rate = (eps_p - before) / m.dt;
      if (eps_p < 5e-3) continue;
      ++checked;
      const double factor = c.c_rate != 0.0 ? std::pow(1.0 + rate / c.edot_0, c.c_rate) : 1.0;
      const double expected = (card.a + card.b * std::pow(eps_p, card.n)) * factor;
      EXPECT_NEAR(c.sign * p.stress[0], expected, 1e-3 * expected) << k << " c " << c.c_rate;
    }
    EXPECT_GT(checked, 150);
  }
}

// The surface exponent is twice the nearest integer to half of "hosford".
TEST(HssSurface, ExponentRounding) {
  const std::pair<double, int32_t> cases[] = {{0.0, 0}, {0.4, 0}, {1.0, 2}, {2.0, 2},
                                              {3.0, 4}, {5.0, 6}, {8.0, 8}, {8.9, 8}};
  for (const auto& [hosford, m] : cases) {
    Record r{};
    r[hss_slot::kHosford] = hosford;
    EXPECT_EQ(hss_exponent_(r.data()), m) << hosford;
  }
}

// Simple shear on a flat curve: tau = sigma_y (2 / (2 + 2^m))^(1/m) for the
// generalised Tresca surfaces, sigma_y / sqrt(3) for von Mises.
TEST(HssSurface, SimpleShearYield) {
  for (const double hosford : {0.0, 4.0, 8.0}) {
    HssCard card;
    card.b = 0.0;
    card.hosford = hosford;
    Hss m{hss_record(card)};
    PointState p = m.start();
    for (int k = 0; k < 100; ++k) {
      const double d[6] = {0, 0, 0, 4e-5, 0, 0};
      m.update(p, d);
    }
    const int32_t e = hss_exponent_(m.r.data());
    const double tau = e == 0 ? card.a / std::sqrt(3.0)
                              : card.a * std::pow(2.0 / (2.0 + std::pow(2.0, e)), 1.0 / e);
    EXPECT_NEAR(p.stress[kXY], tau, 1e-5 * tau) << hosford;
    for (int i : {0, 1, 2, 4, 5}) EXPECT_NEAR(p.stress[i], 0.0, 1e-6 * tau) << hosford;
    EXPECT_GT(p.hist[hss_hist::kPlasticStrain], 1e-3);
  }
}

// Pressure terms: first yield at A in tension and at A (1 + triax)/(1 - triax)
// in compression (flat curve: the stress holds at first yield).
TEST(HssSurface, TriaxFirstYield) {
  const double triax = 0.2;
  for (const double sign : {1.0, -1.0}) {
    HssCard card;
    card.b = 0.0;
    card.triax = triax;
    Hss m{hss_record(card)};
    PointState p = m.start();
    for (int k = 0; k < 60; ++k) m.pull(p, sign * 1e-4);
    ASSERT_GT(p.hist[hss_hist::kPlasticStrain], 1e-4);
    const double expected = sign > 0.0 ? card.a : card.a * (1.0 + triax) / (1.0 - triax);
    EXPECT_NEAR(sign * p.stress[0], expected, 1e-6 * expected) << sign;
  }
}

// Softening under a constant plastic rate (a point held on the flat surface
// in simple shear): eps_s = tau rate (1 - exp(-t/tau)) below the threshold;
// past it the yield stress falls but never below (1 - eta_soft) A and eps_s
// never decreases; above Tmax_soft eps_s is frozen.
TEST(HssSoftening, ConstantPlasticRate) {
  HssCard card;
  card.b = 0.0;
  card.edot_soft = 0.025;
  card.eps0_soft = 0.001;
  card.c_soft = 2000.0;
  card.eta_soft = 0.3;
  card.tmax_soft = 400.0;
  Hss m{hss_record(card)};
  m.dt = 1e-3;
  PointState p = m.start();
  const double tau_y = card.a / std::sqrt(3.0);
  p.stress[kXY] = tau_y;
  p.hist[hss_hist::kElastic + 3] = tau_y / (2.0 * kG);
  const double gamma = 5e-5 * std::sqrt(3.0);  // d eps_p = 5e-5 per cycle
  const double rate = 5e-5 / m.dt;
  const double tau_s = card.eps0_soft / card.edot_soft;
  double previous = 0.0;
  for (int k = 1; k <= 400; ++k) {
    const double d[6] = {0, 0, 0, gamma, 0, 0};
    m.update(p, d);
    const double eps_s = p.hist[hss_hist::kSoftening];
    EXPECT_GE(eps_s, previous) << k;
    previous = eps_s;
    if (eps_s < card.eps0_soft) {
      const double expected = tau_s * rate * (1.0 - std::exp(-k * m.dt / tau_s));
      EXPECT_NEAR(eps_s, expected, 1e-3 * expected) << k;
    }
    EXPECT_GE(p.stress[kXY], (1.0 - card.eta_soft) * tau_y * (1.0 - 1e-9)) << k;
  }
  EXPECT_GT(previous, card.eps0_soft);
  EXPECT_LT(p.stress[kXY], 0.9 * tau_y);
  EXPECT_GT(p.hist[hss_hist::kSofteningLevel], 0.1);
  EXPECT_LE(p.hist[hss_hist::kSofteningLevel], card.eta_soft);
  // Hot: frozen.
  p.hist[hss_hist::kTemperature] = 500.0;
  const double frozen = p.hist[hss_hist::kSoftening];
  for (int k = 0; k < 20; ++k) {
    const double d[6] = {0, 0, 0, gamma, 0, 0};
    m.update(p, d);
  }
  EXPECT_EQ(p.hist[hss_hist::kSoftening], frozen);
}

// Series spring and dashpot with a linear dashpot curve of slope c: a held
// viscous strain keeps the fraction c / (c + 2 k dt) per cycle, and the
// viscous stress is the spring's 2 k times the retained strain; the
// relaxation output is 1. The card viscosity and a curve agree.
TEST(HssViscous, SeriesSpringRetainsItsFraction) {
  const double k = 5e9, c = 3e4, dt = 2e-6;
  for (const bool curve : {false, true}) {
    HssCard card;
    card.a = 1e12;  // elastic
    card.k = k;
    card.c = curve ? 0.0 : c;
    Hss m{hss_record(card), curve ? Curves({{{0.0, 0.0}, {1e6, c * 1e6}}}) : Curves({})};
    if (curve) m.r[hss_slot::kViscousCurve] = 1;
    m.dt = dt;
    PointState p = m.start();
    const double load[6] = {0, 0, 0, 2e-3, 0, 0};
    m.update(p, load);
    EXPECT_EQ(m.relaxation, 1.0);
    EXPECT_EQ(m.damping, 0.0);
    const double retained = c / (c + 2.0 * k * dt);
    double v = p.hist[hss_hist::kViscous + 3];
    EXPECT_NEAR(v / 1e-3, retained, 1e-6);
    for (int n = 0; n < 10; ++n) {
      const double hold[6] = {};
      m.update(p, hold);
      const double next = p.hist[hss_hist::kViscous + 3];
      EXPECT_NEAR(next / v, retained, 1e-6) << n;
      const double elastic = 2.0 * kG * p.hist[hss_hist::kElastic + 3];
      EXPECT_NEAR(p.stress[kXY] - elastic, 2.0 * k * next, 1e-9 * 2.0 * k * next) << n;
      v = next;
    }
  }
}

// Filtered-rate dashpot: the stress gains c times the filtered rate, the
// relaxation output is exp(-dt/c_dec) and the damping term c / sqrt(2 E rho).
TEST(HssViscous, FilteredRateDashpot) {
  const double c = 2e5, c_dec = 1e-5, dt = 1e-6;
  HssCard card;
  card.a = 1e12;
  card.c = c;
  card.c_dec = c_dec;
  Hss m{hss_record(card)};
  m.dt = dt;
  PointState p = m.start();
  const double gamma = 1e-6;
  const double f = std::exp(-dt / c_dec);
  double filtered = 0.0;
  for (int n = 1; n <= 30; ++n) {
    const double d[6] = {0, 0, 0, gamma, 0, 0};
    m.update(p, d);
    filtered = f * filtered + (1.0 - f) * 0.5 * gamma / dt;
    EXPECT_NEAR(p.stress[kXY], kG * gamma * n + c * filtered, 1e-9 * p.stress[kXY]) << n;
  }
  EXPECT_DOUBLE_EQ(m.relaxation, f);
  EXPECT_DOUBLE_EQ(m.damping, c / std::sqrt(2.0 * kE * kRho));
}

// Hydrostatic compression: p = -K (tr eps - alpha (T - T_ref)); the
// start-up turns a zero temperature into T_ref, so an unstrained point
// carries no thermal stress.
TEST(HssHydrostatic, PressureAndThermalStrain) {
  HssCard card;
  Record r = hss_record(card);
  r[mat_slot::kHeatExpansion] = 3.6e-5;
  r[mat_slot::kReferenceTemperature] = 293.0;
  Hss m{r};
  PointState p = m.start();
  EXPECT_EQ(p.hist[hss_hist::kTemperature], 293.0);
  EXPECT_EQ(p.hist[hss_hist::kYield], card.a);
  const double zero[6] = {};
  m.update(p, zero);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.stress[i], 0.0) << i;
  const double k_mod = bulk_of(r);
  for (int n = 1; n <= 10; ++n) {
    const double d[6] = {-1e-4, -1e-4, -1e-4, 0, 0, 0};
    m.update(p, d);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.stress[i], k_mod * -3e-4 * n, 1e-12 * k_mod) << n;
  }
  p.hist[hss_hist::kTemperature] = 393.0;
  m.update(p, zero);
  EXPECT_NEAR(p.stress[0], k_mod * (-3e-3 - 3.6e-5 * 100.0), 1e-9 * k_mod);
  // A temperature of the initial state is kept, and a yield scale factor
  // taken as an initial yield stress.
  PointState q(hss_hist::kCount);
  q.hist[hss_hist::kTemperature] = 500.0;
  q.hist[hss_hist::kYieldScale] = 450e6;
  Record sized = r;
  sized[hss_slot::kSofteningLength] = 0.5;
  init_mat_hss_point(sized.data(), q.hist.data(), 0.001, m.curves.hook());
  EXPECT_EQ(q.hist[hss_hist::kTemperature], 500.0);
  EXPECT_DOUBLE_EQ(q.hist[hss_hist::kYieldScale], 1.5);
  EXPECT_DOUBLE_EQ(q.hist[hss_hist::kYield], 450e6);
  EXPECT_NEAR(q.hist[hss_hist::kSizeFactor], 0.2, 1e-15);
  EXPECT_EQ(q.hist[hss_hist::kDamageLimit], 1e20);
  // A yield stress of an initial state without a scale keeps the card's A.
  PointState given(hss_hist::kCount);
  given.hist[hss_hist::kYield] = 410e6;
  init_mat_hss_point(r.data(), given.hist.data(), 1.0, m.curves.hook());
  EXPECT_EQ(given.hist[hss_hist::kYield], 410e6);
  EXPECT_EQ(given.hist[hss_hist::kYieldScale], 1.0);
  EXPECT_EQ(given.hist[hss_hist::kSizeFactor], 1.0);
}

// Failure through the damage hook: modes 0 and 1 clear the deviator (the
// point keeps its pressure), mode 1 counts the point, mode 2 keeps the
// stress; a failed point skips later updates and carries only the pressure.
TEST(HssDamage, FailureModes) {
  for (const int mode : {0, 1, 2}) {
    HssCard card;
    Record r = hss_record(card);
    r[mat_slot::kDamageModel] = 1;
    r[mat_slot::kFailureMode] = mode;
    Hss m{r};
    PointState p = m.start();
    const double d[6] = {1e-4, -2e-4, 0.5e-4, 1e-4, 0, 0};
    m.update(p, d, DamageSetter{1.0});
    const double mean = (p.strain[0] + p.strain[1] + p.strain[2]) * bulk_of(r);
    EXPECT_EQ(p.hist[hss_hist::kDamageLevel], 1.0);
    EXPECT_EQ(p.counter, mode == 1 ? 1 : 0) << mode;
    if (mode < 2) {
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.stress[i], mean, 1e-9 * std::fabs(mean)) << mode;
      for (int i = 3; i < 6; ++i) EXPECT_EQ(p.stress[i], 0.0) << mode;
      const std::vector<double> before = p.hist;
      m.update(p, d, DamageSetter{1.0});
      EXPECT_EQ(p.hist[hss_hist::kElastic], before[hss_hist::kElastic]);
      EXPECT_NEAR(p.stress[0], 2.0 * mean, 1e-9 * std::fabs(mean));
    } else {
      EXPECT_NEAR(p.stress[3], kG * 1e-4, 1e-9 * kG * 1e-4);
    }
  }
}

// Objectivity: past yield with softening and a series dashpot, a rigid
// rotation of 90 degrees in 200 cycles leaves the co-rotated state alone and
// turns the global stress into R sigma0 R^T.
TEST(HssObjectivity, RigidRotationAfterStretch) {
  for (const double hosford : {0.0, 8.0}) {
    HssCard card;
    card.hosford = hosford;
    card.edot_soft = 10.0;
    card.eps0_soft = 1e-4;
    card.c_soft = 10.0;
    card.eta_soft = 0.2;
    card.k = 1e9;
    card.c = 1e3;
    Hss m{hss_record(card)};
    Driven d(m.start());
    auto update = [&](PointState& p, const double* deps) {
      mat_hss_point(p.strain, deps, p.stress, p.counter, p.hist.data(), m.r.data(), 1.0,
                    m.relaxation, m.damping, m.dt, m.curves.hook(), NoDamage{});
    };
    const double stretch[9] = {1.01, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
    for (int k = 1; k <= 100; ++k) {
      double f[9];
      for (int i = 0; i < 9; ++i)
        f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
      drive(d, f, update);
    }
    ASSERT_GT(d.point.hist[hss_hist::kPlasticStrain], 1e-3);
    double global0[6];
    transform_tensor3_(d.point.stress, d.rot, global0, 0);
    // The same cycles held still (the dashpot keeps relaxing meanwhile).
    Driven still = d;
    for (int k = 0; k < 200; ++k) drive(still, stretch, update);
    const PointState& held = still.point;
    for (int i = 0; i < 6; ++i) global0[i] = 0.0;
    transform_tensor3_(held.stress, still.rot, global0, 0);
    double turn[9];
    rotate_rigidly(d, stretch, update, turn);
    double scale = 0.0;
    for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.stress[i]));
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i << " " << hosford;
    for (int i : {hss_hist::kPlasticStrain, hss_hist::kSoftening})
      EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * std::fabs(held.hist[i])) << i;
    double global1[6], expected[6];
    transform_tensor3_(d.point.stress, d.rot, global1, 0);
    transform_tensor3_(global0, turn, expected, 0);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
  }
}

}  // namespace
