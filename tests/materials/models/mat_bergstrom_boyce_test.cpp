// BERGSTROM_BOYCE (type 40) at one point against closed forms: the dashpot
// form at a held isochoric extension rate (flow law 1), no viscous stress
// without a reference rate, the volume fraction growing only while the chain
// stretch rises, the second-network form against BB (type 63), the start-up
// and objectivity.
#include "materials/models/mat_bergstrom_boyce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "materials/material_test_support.h"
#include "materials/models/mat_bb.h"
#include "numerics.h"
#include "materials/rubber_test_support.h"

namespace {

namespace s = bbl_slot;
namespace h = bbl_hist;

constexpr double kMu = 1.0e6, kK = 1.0e9, kLock = 3.0;

struct LegacyCard {
  double a0 = 0.0, a1 = 0.0, vf_max = 0.0, rate0 = 1.0, xi = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0,
         mu_b = 0.0, cdec = 0.0, tau0 = 0.0;
};

Record legacy_record(const LegacyCard& k) {
  Record r{};
  r[mat_slot::kDensity] = 1100.0;
  r[mat_slot::kBulkModulus] = kK;
  r[mat_slot::kShearModulus] = kMu;
  r[s::kYoung] = 3.0 * kMu;
  r[s::kMu] = kMu, r[s::kLock] = kLock;
  r[s::kA0] = k.a0, r[s::kA1] = k.a1, r[s::kVfMax] = k.vf_max;
  r[s::kRate0] = k.rate0, r[s::kXi] = k.xi;
  r[s::kB0] = k.b0, r[s::kB1] = k.b1, r[s::kB2] = k.b2;
  r[s::kMuB] = k.mu_b, r[s::kDecay] = k.cdec, r[s::kTau0] = k.tau0;
  bergstrom_boyce_material_constants(r.data());
  return r;
}

// A point taken along isochoric extension in equal log-strain steps.
struct Legacy {
  Record r;
  std::array<double, h::kCount> hist{};
  double strain[6] = {}, stress[6] = {}, bfac = 0.0, e = 0.0;
  int32_t counter = 0;
  explicit Legacy(const LegacyCard& k) : r(legacy_record(k)) {
    double a, b, c;
    init_mat_bergstrom_boyce_point(r.data(), hist.data(), a, b, c);
  }
  void step(double de, double dt) {
    e += de;
    const double deps[6] = {de, -0.5 * de, -0.5 * de, 0.0, 0.0, 0.0};
    for (int i = 0; i < 6; ++i) strain[i] += deps[i];
    double f[9];
    diagonal_f(std::exp(e), std::exp(-0.5 * e), std::exp(-0.5 * e), f);
    mat_bergstrom_boyce_point(strain, deps, stress, f, hist.data(), r.data(), 1.0, bfac, counter,
                              dt);
  }
  double diff() const { return stress[kXX] - stress[kYY]; }
};

double chain_of(double l) { return std::sqrt((l * l + 2.0 / l) / 3.0); }
double network_a(double l) {
  const double lch = chain_of(l);
  return kMu / lch * linv_(lch / kLock, 0.99) / linv_(1.0 / kLock, 0.99) * (l * l - 1.0 / l);
}

// mu_B = 0, cdec = 0, flow law 1 at a held rate: the dashpot adds
// b0 max(lambda - 1 + xi, 0)^b1 (rate/rate0)^b2 to sigma_xx - sigma_yy.
TEST(BergstromBoyce, DashpotAtAHeldRate) {
  LegacyCard k;
  k.b0 = 3.0e5, k.b1 = 1.5, k.b2 = 0.3, k.xi = 0.05, k.rate0 = 2.0;
  for (double rate : {0.5, 20.0}) {
    Legacy p{k};
    const double dt = 1e-4;
    for (int n = 0; n < 400; ++n) {
      p.step(rate * dt, dt);
      const double l = std::exp(p.e);
      const double tau = k.b0 * std::pow(std::max(chain_of(l) - 1.0 + k.xi, 0.0), k.b1) *
                         std::pow(rate / k.rate0, k.b2);
      EXPECT_NEAR(p.diff(), network_a(l) + tau, 1e-10 * (network_a(l) + tau)) << n;
    }
    EXPECT_EQ(p.bfac, 0.0);
    EXPECT_NEAR(p.hist[h::kViscousStrain], rate * 400 * dt, 1e-12);
  }
}

// No reference rate: no viscous stress in either form.
TEST(BergstromBoyce, NoReferenceRateNoViscousStress) {
  for (double mu_b : {0.0, 2.0e6}) {
    LegacyCard k;
    k.b0 = 3.0e5, k.b2 = 0.3, k.rate0 = 0.0, k.mu_b = mu_b;
    Legacy p{k};
    for (int n = 0; n < 50; ++n) p.step(0.01, 1e-4);
    const double l = std::exp(p.e);
    if (mu_b == 0.0)
      EXPECT_NEAR(p.diff(), network_a(l), 1e-10 * network_a(l));
    else  // network B flows freely: no stress is left in it
      EXPECT_NEAR(p.diff(), network_a(l), 1e-3 * network_a(l));
  }
}

// The volume fraction grows only while the chain stretch rises; network A
// scales by 1 - vf.
TEST(BergstromBoyce, VolumeFractionGrowsOnlyWhileStretching) {
  LegacyCard k;
  k.a0 = 2.0, k.a1 = 1.0, k.vf_max = 0.4, k.rate0 = 0.0;
  Legacy p{k};
  double vf_before = 0.0;
  for (int n = 0; n < 60; ++n) {
    p.step(0.01, 1e-4);
    EXPECT_GT(p.hist[h::kVolumeFraction], vf_before) << n;
    vf_before = p.hist[h::kVolumeFraction];
  }
  EXPECT_LT(vf_before, k.vf_max);
  for (int n = 0; n < 30; ++n) {
    p.step(-0.01, 1e-4);
    EXPECT_EQ(p.hist[h::kVolumeFraction], vf_before) << n;
    const double l = std::exp(p.e);
    EXPECT_NEAR(p.diff(), (1.0 - vf_before) * network_a(l), 1e-10 * network_a(l)) << n;
  }
}

// The second-network form (mu_B != 0, flow law 1) meets BB with the same
// constants.
TEST(BergstromBoyce, SecondNetworkFormMeetsBb) {
  LegacyCard k;
  k.mu_b = 4.0e6, k.b0 = 2.0e5, k.b1 = 1.0, k.b2 = 0.5, k.xi = 0.1, k.rate0 = 1.0;
  Legacy p{k};
  Record bb{};
  bb[mat_slot::kBulkModulus] = kK;
  bb[bb_slot::kMuA] = kMu, bb[bb_slot::kLock] = kLock, bb[bb_slot::kMuB] = k.mu_b;
  bb[bb_slot::kB0] = k.b0, bb[bb_slot::kB1] = k.b1, bb[bb_slot::kB2] = k.b2;
  bb[bb_slot::kXi] = k.xi, bb[bb_slot::kRate0] = k.rate0;
  bb_material_constants(bb.data());
  std::array<double, bb_hist::kCount> hb{};
  double a, b;
  init_mat_bb_point(bb.data(), hb.data(), a, b);
  double stress_b[6];
  int32_t counter = 0;
  const TabulatedCurves none{nullptr, nullptr};
  const double dt = 1e-4;
  for (int n = 0; n < 300; ++n) {
    const double de = n < 200 ? 2e-3 : -1e-3;
    p.step(de, dt);
    double f[9];
    diagonal_f(std::exp(p.e), std::exp(-0.5 * p.e), std::exp(-0.5 * p.e), f);
    const double deps[6] = {de, -0.5 * de, -0.5 * de, 0.0, 0.0, 0.0};
    mat_bb_point(p.strain, deps, stress_b, f, hb.data(), bb.data(), 1.0, counter, dt, none);
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(p.stress[i], stress_b[i], 1e-9 * std::fabs(p.diff()) + 1e-6) << n << " " << i;
  }
  EXPECT_NEAR(p.hist[h::kViscousStrain], hb[bb_hist::kViscousStrain], 1e-9);
}

TEST(BergstromBoyce, StartupStiffness) {
  struct Case {
    double mu_b, b0, tau0, shear, damping;
  };
  const double scale = std::sqrt(2.0 * 1100.0 * kK);
  const Case cases[] = {
      {2.0e6, 1.0e5, 0.0, 20.0 * kMu + 2.0e6, 0.0},
      {0.0, 1.0e5, 3.0e5, 20.0 * kMu, 3.0e5 / scale},
      {0.0, 4.0e5, 3.0e5, 20.0 * kMu, 4.0e5 / scale},
  };
  for (const Case& c : cases) {
    LegacyCard k;
    k.mu_b = c.mu_b, k.b0 = c.b0, k.tau0 = c.tau0;
    const Record r = legacy_record(k);
    std::array<double, h::kCount> hist{};
    double shear, bulk, damping;
    init_mat_bergstrom_boyce_point(r.data(), hist.data(), shear, bulk, damping);
    EXPECT_EQ(shear, c.shear);
    EXPECT_EQ(bulk, kK);
    EXPECT_NEAR(damping, c.damping, 1e-15);
    EXPECT_EQ(hist[h::kChainStretch], 1.0);
  }
}

// Stretched with the smoothed dashpot (cdec > 0) and softening, turned
// rigidly by 90 degrees: co-rotated stress and history as for the same point
// held without turning, global stress turned with the body.
TEST(BergstromBoyce, ObjectiveUnderRigidRotation) {
  LegacyCard k;
  k.a0 = 1.0, k.a1 = 1.0, k.vf_max = 0.3, k.b0 = 3.0e5, k.b1 = 1.0, k.b2 = 0.3, k.cdec = 1e-3;
  const Record r = legacy_record(k);
  Driven d(PointState(h::kCount));
  double a, b, c, bfac = 0.0;
  init_mat_bergstrom_boyce_point(r.data(), d.point.hist.data(), a, b, c);
  double current[9];
  auto step = [&](PointState& q, const double* deps) {
    mat_bergstrom_boyce_point(q.strain, deps, q.stress, current, q.hist.data(), r.data(), 1.0,
                              bfac, q.counter, 1e-5);
  };
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double stretch[9] = {1.5, 0.05, 0.0, 0.1, 0.82, 0.0, 0.0, 0.0, 0.815};
  drive_to(d, identity, stretch, 100, current, step, true);
  Driven held = d;
  double held_f[9];
  for (int n = 0; n < 200; ++n) drive_f(held, stretch, held_f, [&](PointState& q, const double* deps) {
      mat_bergstrom_boyce_point(q.strain, deps, q.stress, held_f, q.hist.data(), r.data(), 1.0,
                                bfac, q.counter, 1e-5);
    });
  double global0[6];
  global_of(stretch, held.point.stress, global0);
  double turn[9];
  rotate_rigidly_f(d, stretch, current, step, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.point.stress[i]));
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(d.point.stress[i], held.point.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < h::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], held.point.hist[i],
                1e-10 * std::max(1.0, std::fabs(held.point.hist[i])))
        << i;
  double global1[6], expected[6];
  global_of(current, d.point.stress, global1);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace

// The mean stress's stored energy per reference volume: 0 undeformed, its
// derivative along ev the work J K ev per reference volume (J = e^ev), and
// K ev^2 / 2 at small strains to full precision.
TEST(BergstromBoyce, VolumetricEnergyIsTheWorkOfTheMeanStress) {
  using bb_detail::log_volumetric_energy;
  EXPECT_EQ(log_volumetric_energy(kK, 0.0), 0.0);
  for (double j : {0.05, 0.2, 0.7, 1.3, 2.0, 8.0, 30.0}) {
    const double ev = std::log(j), h = 1e-6;
    const double slope =
        (log_volumetric_energy(kK, ev + h) - log_volumetric_energy(kK, ev - h)) / (2.0 * h);
    EXPECT_NEAR(slope, kK * j * ev, 1e-6 * kK * std::max(1.0, j * std::fabs(ev))) << j;
    EXPECT_NEAR(log_volumetric_energy(kK, ev), kK * (j * ev - j + 1.0), 1e-12 * kK * j) << j;
    EXPECT_GT(log_volumetric_energy(kK, ev), 0.0) << j;
  }
  const double eps = 1e-7;
  EXPECT_NEAR(log_volumetric_energy(kK, eps), 0.5 * kK * eps * eps, 1e-6 * 0.5 * kK * eps * eps);
  EXPECT_NEAR(log_volumetric_energy(kK, -eps), 0.5 * kK * eps * eps, 1e-6 * 0.5 * kK * eps * eps);
}
