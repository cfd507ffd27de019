// BB (type 63) and the shared Bergstrom-Boyce helpers at one point against
// closed forms: the inverse Langevin function, the chain energy past the
// locking stretch, C = F^T F, network A along
// isochoric extension (eight-chain form and its small-strain shear modulus),
// hydrostatic states, network B at a held extension rate (flow stress
// reached) and below it (no flow), softening on unloading, both failure
// criteria, the undeformed start and objectivity.
#include "materials/models/mat_bb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "materials/material_test_support.h"
#include "numerics.h"
#include "materials/rubber_test_support.h"

namespace {

namespace s = bb_slot;
namespace h = bb_hist;

const TabulatedCurves kNoCurves{nullptr, nullptr};
constexpr double kMuA = 1.0e6, kK = 1.0e9, kLock = 3.0;

double langevin(double y) {
  return 1.0 / std::tanh(y) - 1.0 / y;
}

TEST(InverseLangevin, InvertsTheLangevinFunctionAndIsOdd) {
  for (double x = -0.989; x < 0.99; x += 0.0123) {
    if (std::fabs(x) < 1e-6) continue;
    const double y = linv_(x, 0.99);
    EXPECT_NEAR(langevin(y), x, 1e-3 * std::fabs(x)) << x;
    EXPECT_EQ(linv_(-x, 0.99), -y) << x;
  }
  const double k = 0.8413599729537964;
  EXPECT_NEAR(linv_(std::nextafter(k, 0.0), 0.99), linv_(k, 0.99), 1e-3 * linv_(k, 0.99));
  // Beyond the cap: the line meeting 1/(1 - |x|) at c in value and slope.
  for (double c : {0.95, 0.99}) {
    const double at = 1.0 / (1.0 - c), slope = 1.0 / ((1.0 - c) * (1.0 - c));
    EXPECT_NEAR(linv_(c, c), at, 1e-9 * at);
    EXPECT_NEAR(linv_(c + 0.5, c), at + 0.5 * slope, 1e-9 * slope);
    EXPECT_NEAR(linv_(-(c + 0.5), c), -(at + 0.5 * slope), 1e-9 * slope);
    EXPECT_NEAR(linv_(std::nextafter(c, 0.0), c), at, 1e-9 * at);
  }
  EXPECT_TRUE(std::isfinite(linv_(1.0, 0.99)));
  EXPECT_TRUE(std::isfinite(linv_(3.0, 0.99)));
}

// ln(beta / sinh beta) where sinh overflows, and the chain energy whose
// slope is lL beta on both sides of the cap and beyond the overflow.
TEST(InverseLangevin, ChainEnergyPastTheLockingStretch) {
  for (double b : {0.5, 19.9, 20.0, 45.0, 300.0, 700.0})
    EXPECT_NEAR(bb_detail::log_beta_over_sinh(b), std::log(b / std::sinh(b)),
                1e-13 * std::fabs(std::log(b / std::sinh(b))))
        << b;
  EXPECT_NEAR(bb_detail::log_beta_over_sinh(1e4), std::log(2e4) - 1e4, 1e-9);
  for (double c : {0.95, 0.99}) {
    for (double x : {0.5, 0.9, c + 0.01, 1.05, 1.9, 30.0}) {
      const double l = x * kLock, h = 1e-6 * l;
      auto w = [&](double lam) {
        return bb_detail::chain_energy(kLock, lam, linv_(lam / kLock, c), c);
      };
      const double slope = (w(l + h) - w(l - h)) / (2.0 * h);
      const double expected = kLock * linv_(x, c);
      EXPECT_TRUE(std::isfinite(w(l))) << c << " " << x;
      // Below the cap the slope holds as far as linv_ inverts L.
      EXPECT_NEAR(slope, expected, (x < c ? 2e-3 : 1e-6) * expected) << c << " " << x;
    }
    // Continuous at the cap.
    const double at = c * kLock;
    EXPECT_NEAR(bb_detail::chain_energy(kLock, std::nextafter(at, 0.0), linv_(c, c), c),
                bb_detail::chain_energy(kLock, at, linv_(c, c), c), 1e-9 * kLock * at / (1 - c));
  }
}

TEST(InverseLangevin, RightCauchyGreenOfRandomGradients) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n = 0; n < 20; ++n) {
    double f[9], c[6];
    for (double& v : f) v = u(gen);
    cauchygreenright_(f, c);
    const int ii[6] = {0, 1, 2, 0, 1, 2}, jj[6] = {0, 1, 2, 1, 2, 0};
    for (int q = 0; q < 6; ++q) {
      double e = 0.0;
      for (int k = 0; k < 3; ++k) e += f[k + 3 * ii[q]] * f[k + 3 * jj[q]];
      EXPECT_NEAR(c[q], e, 1e-14) << q;
    }
  }
}

struct BbCard {
  double mu_b = 1e-8 * kMuA, r = 0.0, m = 0.0, q = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0, xi = 0.0,
         yield = 0.0, rate0 = 1.0, wc = 0.0, lam_fail = 0.0, erode = 0.0;
};

Record bb_record(const BbCard& k) {
  Record r{};
  r[mat_slot::kDensity] = 1100.0;
  r[mat_slot::kBulkModulus] = kK;
  r[s::kMuA] = kMuA;
  r[s::kLock] = kLock;
  r[s::kR] = k.r, r[s::kM] = k.m, r[s::kQ] = k.q;
  r[s::kMuB] = k.mu_b;
  r[s::kB0] = k.b0, r[s::kB1] = k.b1, r[s::kB2] = k.b2, r[s::kXi] = k.xi;
  r[s::kYield] = k.yield, r[s::kRate0] = k.rate0;
  r[s::kWorkCritical] = k.wc, r[s::kLamFail] = k.lam_fail, r[s::kErode] = k.erode;
  bb_material_constants(r.data());
  return r;
}

// A driven BB point; `current` is the deformation gradient of the cycle.
struct Bb {
  Record r;
  Driven d{PointState(h::kCount)};
  double current[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double dt = 1e-4;
  explicit Bb(const BbCard& k) : r(bb_record(k)) {
    double a = 0.0, b = 0.0;
    init_mat_bb_point(r.data(), d.point.hist.data(), a, b);
  }
  void to(const double* f, int steps, bool isochoric = true) {
    const double from[9] = {current[0], current[1], current[2], current[3], current[4],
                            current[5], current[6], current[7], current[8]};
    drive_to(
        d, from, f, steps, current,
        [&](PointState& p, const double* deps) {
          mat_bb_point(p.strain, deps, p.stress, current, p.hist.data(), r.data(), 1.0, p.counter,
                       dt, kNoCurves);
        },
        isochoric);
  }
  double diff() const { return d.point.stress[kXX] - d.point.stress[kYY]; }
};

void extension(double l, double* f) {
  diagonal_f(l, 1.0 / std::sqrt(l), 1.0 / std::sqrt(l), f);
}

double network_a(double l) {
  const double lch = std::sqrt((l * l + 2.0 / l) / 3.0);
  const double beta0 = linv_(1.0 / kLock, 0.99), beta = linv_(lch / kLock, 0.99);
  return kMuA / lch * (beta / beta0) * (l * l - 1.0 / l);
}

TEST(Bb, NetworkAInIsochoricExtension) {
  Bb p{BbCard{}};
  for (double l : {1.2, 1.6, 2.5, 1.1, 0.7, 0.5}) {
    double f[9];
    extension(l, f);
    p.to(f, 40);
    EXPECT_NEAR(p.diff(), network_a(l), 1e-6 * std::fabs(network_a(l))) << l;
    EXPECT_NEAR(p.d.point.stress[kYY], p.d.point.stress[kZZ], 1e-9 * kMuA) << l;
  }
  // Small strain: shear modulus mu_A.
  Bb q{BbCard{}};
  const double l = 1.0 + 1e-5;
  double f[9];
  extension(l, f);
  q.to(f, 1);
  EXPECT_NEAR(q.diff(), 3.0 * kMuA * std::log(l), 1e-4 * 3.0 * kMuA * std::log(l));
}

TEST(Bb, HydrostaticState) {
  const Record r = bb_record(BbCard{});
  for (double l : {0.9, 0.97, 1.03}) {
    std::array<double, h::kCount> hist{};
    double a, b;
    init_mat_bb_point(r.data(), hist.data(), a, b);
    double f[9], stress[6];
    diagonal_f(l, l, l, f);
    const double e = std::log(l);
    const double strain[6] = {e, e, e, 0.0, 0.0, 0.0}, deps[6] = {e, e, e, 0.0, 0.0, 0.0};
    int32_t counter = 0;
    mat_bb_point(strain, deps, stress, f, hist.data(), r.data(), 1.0, counter, 1e-4, kNoCurves);
    const double mean = kK * std::log(l * l * l);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(stress[i], mean, 1e-12 * std::fabs(mean)) << l;
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(stress[i], 0.0, 1e-12 * std::fabs(mean)) << l;
    EXPECT_NEAR(stress[kXX] - stress[kYY], 0.0, 1e-12 * std::fabs(mean)) << l;
  }
}

// Undeformed start with softening on and m = 0: finite, zero stress.
TEST(Bb, UndeformedStartWithSoftening) {
  BbCard k;
  k.r = 2.0, k.q = 0.1, k.m = 0.0;
  Bb p{k};
  const double f[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  p.to(f, 3);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.d.point.stress[i], 0.0) << i;
  EXPECT_EQ(p.d.point.hist[h::kSoftening], 0.0);
}

// Held isochoric extension rate: network B settles on the flow stress
// sigma_y + b0 (lambda_p - 1 + xi)^b1 (sqrt(1.5) rate / rate0)^b2.
TEST(Bb, NetworkBAtAHeldExtensionRate) {
  BbCard k;
  // A stiff network B follows the slowly rising flow stress closely.
  k.mu_b = 1.0e9, k.b0 = 2.0e5, k.b1 = 1.0, k.b2 = 0.5, k.xi = 0.1, k.yield = 1.0e5, k.rate0 = 1.0;
  Bb p{k};
  const double rate = 10.0;
  p.dt = 1e-5;
  const int steps = 20000;  // to a log strain of 2 in steps of 1e-4
  double eps = 0.0;
  for (int n = 1; n <= steps; n += 100) {
    eps = rate * p.dt * (n + 99);
    double f[9];
    extension(std::exp(eps), f);
    p.to(f, 100);
  }
  const double l = std::exp(eps);
  const double net_b = p.diff() - network_a(l);
  // lambda_p from the viscous strain left now.
  double elastic[6];
  for (int i = 0; i < 6; ++i) elastic[i] = p.d.point.hist[h::kElastic + i];
  const double lam_p = bb_detail::viscous_chain_stretch(p.d.point.strain, elastic);
  const double expected =
      k.yield + k.b0 * std::pow(lam_p - 1.0 + k.xi, k.b1) * std::pow(std::sqrt(1.5) * rate, k.b2);
  EXPECT_NEAR(net_b, expected, 0.01 * expected);
  EXPECT_GT(p.d.point.hist[h::kViscousStrain], 1.0);
}

// Network B held elastic (a flow stress it never reaches) along a closed
// path through a changed volume: stretched at J = 1, compressed to J = 0.8,
// unstretched there and expanded back. At every corner the work per unit
// reference volume equals the stored energy of both networks and the mean
// stress (the point's energy density, its history over the reference volume
// 1 / J), and the closed path gives back all of it: an elastic network
// neither dissipates nor creates energy, whatever the volume it works at
// (with network B's stress not over J the path keeps a fifth of network B's
// energy at the stretch).
TEST(Bb, ElasticNetworkBStoresItsWorkAtAnyVolume) {
  BbCard k;
  k.mu_b = 2.0e6, k.b0 = 1.0e3, k.b1 = 1.0, k.b2 = 0.5, k.xi = 0.1, k.yield = 1.0e12;
  Bb p{k};
  const double l = 1.5, s = std::cbrt(0.8);
  double stretched[9], squeezed[9], squeezed_round[9], identity[9];
  extension(l, stretched);
  for (int i = 0; i < 9; ++i) {
    squeezed[i] = s * stretched[i];
    identity[i] = i % 4 == 0 ? 1.0 : 0.0;
    squeezed_round[i] = s * identity[i];
  }
  double peak = 0.0;
  for (const double* corner : {stretched, squeezed, squeezed_round, identity}) {
    p.to(corner, 400, false);
    const double stored = p.d.point.hist[h::kEnergy] * p.d.jacobian;
    peak = std::max(peak, stored);
    // The eight-chain energy 2.25 mu (w - w1) / w1^2 lies 0.15 % above the
    // work of its stress at these stretches (its factor against the exact
    // 3 / (beta0 lL)).
    EXPECT_NEAR(p.d.work, stored, 3e-3 * peak) << "J = " << p.d.jacobian;
  }
  EXPECT_EQ(p.d.point.hist[h::kViscousStrain], 0.0);
  // The stretch alone stores network B's eight-chain energy too.
  const double chain = std::sqrt((l * l + 2.0 / l) / 3.0);
  const double w1 = p.r[s::kW1];
  EXPECT_GT(peak, 2.25 * (kMuA + k.mu_b) *
                      (bb_detail::chain_energy(kLock, chain, linv_(chain / kLock, 0.99), 0.99) -
                       w1) / (w1 * w1));
  EXPECT_NEAR(p.d.work, 0.0, 1e-4 * peak);
}

// A step below the flow stress does not flow: network B keeps its trial
// elastic strain and the viscous strain stays 0.
TEST(Bb, StepBelowTheFlowStressIsElastic) {
  BbCard k;
  k.mu_b = 5.0e6, k.yield = 1.0e6;
  Bb p{k};
  double f[9];
  extension(1.01, f);
  p.to(f, 5);
  EXPECT_EQ(p.d.point.hist[h::kViscousStrain], 0.0);
  double trial[6];
  const double* e = p.d.point.strain;
  const double mean = (e[0] + e[1] + e[2]) / 3.0;
  for (int i = 0; i < 6; ++i) trial[i] = i < 3 ? e[i] - mean : 0.5 * e[i];
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(p.d.point.hist[h::kElastic + i], trial[i], 1e-12) << i;
}

// Unloading with r > 0: eta = 1 - erf((Wmax - W)/(q Wmax + m)) / r.
TEST(Bb, SofteningOnUnloading) {
  BbCard k;
  k.r = 1.5, k.q = 0.2, k.m = 1e4;
  Bb p{k};
  auto energy = [&](double l) {
    const double lch = std::sqrt((l * l + 2.0 / l) / 3.0);
    const double b = linv_(lch / kLock, 0.99);
    const double w = kLock * lch * b + kLock * kLock * std::log(b / std::sinh(b));
    const double w1 = p.r[s::kW1];
    return 2.25 * kMuA * (w - w1) / (w1 * w1);
  };
  double f[9];
  extension(1.8, f);
  p.to(f, 60);
  EXPECT_EQ(p.d.point.hist[h::kSoftening], 0.0);
  const double w_max = p.d.point.hist[h::kMaxEnergy];
  EXPECT_NEAR(w_max, energy(1.8), 1e-6 * w_max);
  for (double l : {1.6, 1.3}) {
    extension(l, f);
    p.to(f, 20);
    const double eta = 1.0 - std::erf((w_max - energy(l)) / (k.q * w_max + k.m)) / k.r;
    EXPECT_NEAR(p.d.point.hist[h::kSoftening], 1.0 - eta, 1e-6) << l;
    EXPECT_NEAR(p.diff(), eta * network_a(l), 1e-5 * network_a(l)) << l;
  }
}

// lam_fail = 2: D = 0.5 at lambda = 1.5 (chain stretch), and D reaching 1
// with mode 1 counts the point and leaves only the mean stress.
TEST(Bb, ChainStretchFailure) {
  BbCard k;
  k.lam_fail = 2.0, k.erode = 1.0;
  Bb p{k};
  // Chain stretch 1.5 of an isochoric extension l: l^2 + 2/l = 6.75.
  double l = 2.0;
  for (int n = 0; n < 60; ++n) l -= (l * l + 2.0 / l - 6.75) / (2.0 * l - 2.0 / (l * l));
  double f[9];
  extension(l, f);
  p.to(f, 50);
  EXPECT_NEAR(p.d.point.hist[h::kDamage], 0.5, 1e-12);
  EXPECT_EQ(p.d.point.counter, 0);
  diagonal_f(3.5 * 1.01, 1.0 / std::sqrt(3.5), 1.0 / std::sqrt(3.5), f);
  p.to(f, 50, false);
  EXPECT_EQ(p.d.point.hist[h::kDamage], 1.0);
  EXPECT_GT(p.d.point.counter, 0);
  const double mean = kK * (p.d.point.strain[0] + p.d.point.strain[1] + p.d.point.strain[2]);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.d.point.stress[i], mean, 1e-6 * std::fabs(mean));
  for (int i = 3; i < 6; ++i) EXPECT_EQ(p.d.point.stress[i], 0.0);
}

// Work failure: each step adds max(s1 + p, 0) dgamma / Wc.
TEST(Bb, WorkFailureAccumulates) {
  BbCard k;
  k.mu_b = 5.0e6, k.b0 = 2.0e5, k.b1 = 0.0, k.b2 = 0.5, k.wc = 1.0e7;
  Bb p{k};
  double f[9];
  extension(1.05, f);
  p.to(f, 20);
  for (int n = 0; n < 10; ++n) {
    const PointState before = p.d.point;
    extension(1.05 + 0.002 * (n + 1), f);
    p.to(f, 1);
    const double dgamma = p.d.point.hist[h::kViscousStrain] - before.hist[h::kViscousStrain];
    // Network B stress alone: the total less network A and the mean stress.
    double sb[6];
    const double mean = kK * (p.d.point.strain[0] + p.d.point.strain[1] + p.d.point.strain[2]);
    double c[6];
    cauchygreenright_(p.current, c);
    const double jac = determinant_(p.current);
    for (double& v : c) v /= std::cbrt(jac * jac);
    const double tr = c[0] + c[1] + c[2], lam = std::sqrt(tr / 3.0);
    const double fa = kMuA / (jac * lam) * linv_(lam / kLock, 0.99) / p.r[s::kBeta0];
    for (int i = 0; i < 6; ++i)
      sb[i] = p.d.point.stress[i] - fa * (c[i] - (i < 3 ? tr / 3.0 : 0.0)) - (i < 3 ? mean : 0.0);
    double sp[3];
    eigval_3x3_symm_(sb, sp);
    const double s1 = std::max({sp[0], sp[1], sp[2]});
    EXPECT_GT(dgamma, 0.0);
    EXPECT_NEAR(p.d.point.hist[h::kDamage] - before.hist[h::kDamage],
                std::max(s1 + mean, 0.0) * dgamma / k.wc,
                1e-6 * std::max(s1 + mean, 0.0) * dgamma / k.wc)
        << n;
  }
}

// Stretched with flow and softening active, then turned rigidly by 90
// degrees: co-rotated stress and history as without the turn, global
// stress turned with the body.
TEST(Bb, ObjectiveUnderRigidRotation) {
  BbCard k;
  k.mu_b = 5.0e6, k.b0 = 2.0e5, k.b1 = 1.0, k.b2 = 0.5, k.xi = 0.1, k.yield = 1.0e5;
  k.r = 1.5, k.q = 0.2, k.m = 1e4;
  Bb p{k};
  const double stretch[9] = {1.5, 0.05, 0.0, 0.1, 0.82, 0.0, 0.0, 0.0, 0.815};
  const double over[9] = {1.7, 0.05, 0.0, 0.1, 0.78, 0.0, 0.0, 0.0, 0.76};
  p.to(over, 100, true);
  p.to(stretch, 50, true);
  // The viscous network keeps relaxing while the body turns: the reference
  // is the same point held for the same 200 cycles without turning.
  Bb q = p;
  for (int n = 0; n < 200; ++n) q.to(q.current, 1, false);
  const PointState held = q.d.point;
  double global0[6];
  global_of(p.current, held.stress, global0);
  double turn[9];
  const double base[9] = {p.current[0], p.current[1], p.current[2], p.current[3], p.current[4],
                          p.current[5], p.current[6], p.current[7], p.current[8]};
  rotate_rigidly_f(
      p.d, base, p.current,
      [&](PointState& q, const double* deps) {
        mat_bb_point(q.strain, deps, q.stress, p.current, q.hist.data(), p.r.data(), 1.0, q.counter,
                     p.dt, kNoCurves);
      },
      turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(p.d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < h::kCount; ++i)
    EXPECT_NEAR(p.d.point.hist[i], held.hist[i], 1e-10 * std::max(1.0, std::fabs(held.hist[i])))
        << i;
  double global1[6], expected[6];
  global_of(p.current, p.d.point.stress, global1);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
