// Holmquist-Johnson-Cook law of the SPH particles on one point: the elastic
// line, the crush envelope reached through the unloading line, the locked
// cubic, the tension limit -T (1 - D), a uniaxial elastic strain path, and
// the strength on a shear path below and above the reference strain rate.
// The history is 32-bit: pressures read back against the stored volumetric
// strain agree to its rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "materials/models/particle_mat_hjc_concrete.h"

namespace {

using namespace pdomain;

constexpr double kA = 0.79, kB = 1.6, kN = 0.61, kC = 0.007, kFc = 48e6, kT = 4e6;
constexpr double kPc = 16e6, kUc = 0.001, kPl = 800e6, kUl = 0.1;
constexpr double kK1 = 85e9, kK2 = -171e9, kK3 = 208e9, kG = 14.86e9;
constexpr double kKel = kPc / kUc;

struct ConcretePoint {
  std::vector<double> mat = std::vector<double>(200, 0.0);
  std::vector<float> hist = std::vector<float>(17 * 2, 0.0f);
  double s[6] = {0, 0, 0, 0, 0, 0};
  double p = 0.0;
  static constexpr int32_t l = 1, n = 2;

  ConcretePoint() {
    const double v[] = {kA,  kB,  kN,  kC,  kFc,  kT,  1.0, 0.01, 7.0,
                        kPc, kUc, kPl, kUl, 0.04, 1.0, kK1, kK2,  kK3};
    for (int k = 0; k < 18; ++k) mat[6 + k] = v[k];
    mat[26] = (kPl - kPc) / (kUl - kUc);
    mat[42] = kG;
  }
  float& col(int32_t k) { return hist[(k - 1) * n + (l - 1)]; }
  void step(const double* deps, float depsv, double dt = 1e-6) {
    particle_mat_hjc_concrete_(s, p, deps, hist.data(), mat.data(), depsv, dt, l, n);
  }
  double mu() { return 1.0 - std::exp(static_cast<double>(col(sph_hjc::kVolumetricStrain))); }
};

const double kZero[6] = {0, 0, 0, 0, 0, 0};

TEST(SphConcreteLaw, ElasticLineBelowTheCrushStrain) {
  ConcretePoint pt;
  for (int k = 0; k < 8; ++k) pt.step(kZero, -1e-4f);
  EXPECT_LT(pt.mu(), kUc);
  EXPECT_NEAR(pt.p, kKel * pt.mu(), 1e-6 * kPc);
  EXPECT_EQ(pt.col(sph_hjc::kVolumetricPlastic), 0.0f);
  // Unloading retraces the line.
  for (int k = 0; k < 4; ++k) pt.step(kZero, 1e-4f);
  EXPECT_NEAR(pt.p, kKel * pt.mu(), 1e-6 * kPc);
}

// Crushing keeps the point on p = pc (1 - E) + pl E, E = mu_p / mu_l, where
// the unloading line (mu - mu_p)(Kel (1 - E) + K1 E) meets it.
TEST(SphConcreteLaw, CrushingFollowsTheEnvelope) {
  ConcretePoint pt;
  const int steps = 2000;
  for (int k = 0; k < steps; ++k) pt.step(kZero, static_cast<float>(-0.02 / steps));
  const double mu = pt.mu();
  ASSERT_GT(mu, 10 * kUc);
  // (mu - x ul)(Kel + (K1 - Kel) x) = pc + (pl - pc) x for x = mu_p / ul.
  const double qa = -kUl * (kK1 - kKel);
  const double qb = mu * (kK1 - kKel) - kUl * kKel - (kPl - kPc);
  const double qc = mu * kKel - kPc;
  const double x = (-qb - std::sqrt(qb * qb - 4.0 * qa * qc)) / (2.0 * qa);
  const double p_env = kPc + (kPl - kPc) * x;
  EXPECT_NEAR(pt.p, p_env, 1e-3 * p_env);
  EXPECT_NEAR(pt.col(sph_hjc::kVolumetricPlastic), x * kUl, 2e-3 * x * kUl);
  // Unloading from the envelope is elastic along Ku.
  const double mu_p = pt.col(sph_hjc::kVolumetricPlastic);
  pt.step(kZero, 1e-4f);
  const double e = mu_p / kUl;
  EXPECT_NEAR(pt.p, (pt.mu() - mu_p) * (kKel * (1.0 - e) + kK1 * e), 1e-7 * p_env);
}

TEST(SphConcreteLaw, LockedRegionTakesTheCubic) {
  for (const double mu : {0.105, 0.15, 0.2}) {
    ConcretePoint pt;
    pt.col(sph_hjc::kVolumetricPlastic) = static_cast<float>(1.1 * kUl);
    const float ev = static_cast<float>(std::log(1.0 - mu));
    pt.step(kZero, ev);
    const double mb = pt.mu() - kUl;
    const double pk = kK1 * mb + kK2 * mb * mb + kK3 * mb * mb * mb;
    EXPECT_NEAR(pt.p, pk, 1e-9 * std::fabs(pk)) << mu;
  }
}

// Tension stops at -T (1 - D); mu_p drops by the excess over Kel.
TEST(SphConcreteLaw, TensionStopsAtTheDamagedTensileStrength) {
  for (const double d : {0.0, 0.3, 0.9}) {
    ConcretePoint pt;
    pt.col(sph_hjc::kDamage) = static_cast<float>(d);
    pt.step(kZero, 1e-3f);
    const double pt_lim = -kT * (1.0 - static_cast<double>(static_cast<float>(d)));
    EXPECT_NEAR(pt.p, pt_lim, 1e-9 * kT) << d;
    const double mu = pt.mu();
    EXPECT_NEAR(pt.col(sph_hjc::kVolumetricPlastic), -(pt_lim - kKel * mu) / kKel, 1e-6 * -mu);
  }
}

// Uniaxial compressive strain below the strength: p on the elastic line and
// the deviator 2G e.
TEST(SphConcreteLaw, UniaxialElasticStrain) {
  ConcretePoint pt;
  const double e = 1e-5;
  const double d[6] = {-2.0 * e / 3.0, e / 3.0, e / 3.0, 0, 0, 0};
  for (int k = 0; k < 10; ++k) pt.step(d, static_cast<float>(-e));
  EXPECT_NEAR(pt.p, kKel * pt.mu(), 1e-6 * kPc);
  EXPECT_NEAR(pt.s[0], -2.0 * kG * 20.0 * e / 3.0, 1e-9 * kG * e);
  EXPECT_NEAR(pt.s[1], 2.0 * kG * 10.0 * e / 3.0, 1e-9 * kG * e);
  EXPECT_EQ(pt.col(sph_hjc::kPlasticStrain), 0.0f);
  EXPECT_NEAR(pt.col(sph_hjc::kTrialStress), 2.0 * kG * 10.0 * e, 1e-6 * kG * e);
}

// Shear at zero pressure returns to A c fc: c = 1 below eps0, 1 + C ln(rate
// / eps0) above it. A large fracture strain keeps the damage negligible.
TEST(SphConcreteLaw, ShearStrengthAndRateFactor) {
  struct RateCase {
    const char* name;
    double rate, factor;
  };
  const RateCase cases[] = {
      {"below eps0", 0.5, 1.0},
      {"at eps0", 1.0, 1.0},
      {"above eps0", 100.0, 1.0 + kC * std::log(100.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConcretePoint pt;
    pt.mat[13] = 1e6;  // efmin
    const double g12 = 1e-3;
    // Equivalent rate sqrt(2/3 * 2 g12^2) / dt.
    const double dt = std::sqrt(4.0 / 3.0) * g12 / c.rate;
    const double d[6] = {0, 0, 0, g12, 0, 0};
    pt.step(d, 0.0f, dt);
    EXPECT_NEAR(eff_mises_(pt.s), kA * c.factor * kFc, 1e-6 * kA * kFc);
    EXPECT_GT(pt.col(sph_hjc::kPlasticStrain), 0.0f);
    EXPECT_LT(pt.col(sph_hjc::kDamage), 1e-6f);
  }
}

// Above sfmax fc the trial is capped first.
TEST(SphConcreteLaw, StrengthCap) {
  ConcretePoint pt;
  pt.mat[13] = 1e6;
  pt.mat[14] = 0.5;  // sfmax below A
  const double d[6] = {0, 0, 0, 1e-3, 0, 0};
  pt.step(d, 0.0f, 1e-3);
  EXPECT_NEAR(pt.col(sph_hjc::kTrialStress), 0.5 * kFc, 1e-6 * kFc);
  EXPECT_NEAR(eff_mises_(pt.s), 0.5 * kFc, 1e-6 * kFc);
}

// A shear step under pressure above the reference rate, with damage
// already present: the strength (1 - D) A c + B c p*^N with the fracture
// strain D1 (p* + T/fc)^D2, the return to the strength with the damage
// Dn = (S - sigma* fc) / (eps_f 3G - c fc A) + D, written out here with
// every parameter in play.
TEST(SphConcreteLaw, DamagedShearUnderPressure) {
  ConcretePoint pt;
  pt.mat[19] = 0.04;   // D1
  pt.mat[20] = 1.0;    // D2
  pt.mat[13] = 0.001;  // efmin
  pt.mat[12] = 2.0;    // eps0
  const double d0 = 0.2;
  pt.col(sph_hjc::kDamage) = static_cast<float>(d0);
  pt.col(sph_hjc::kPlasticStrain) = 0.003f;
  // An elastic volumetric step to mu = 0.5 uc: p = Kel mu.
  const float ev = static_cast<float>(std::log(1.0 - 0.5 * kUc));
  const double g12 = 4e-3, dt = 1e-4;
  const double d[6] = {0, 0, 0, g12, 0, 0};
  pt.step(d, ev, dt);
  const double mu = 1.0 - std::exp(static_cast<double>(ev));
  const double p = kKel * mu;
  EXPECT_NEAR(pt.p, p, 1e-6 * p);
  const double rate = std::sqrt(2.0 / 3.0 * 2.0 * g12 * g12) / dt;
  const double c = 1.0 + kC * std::log(rate / 2.0);
  const double ps = p / kFc;
  const double a_c = kA * c, a_p = kB * c * std::pow(ps, kN);
  const double eps_f = std::max(0.001, 0.04 * (ps + kT / kFc));
  const double S = 2.0 * kG * g12 * std::sqrt(3.0);
  const double sigma_star = (1.0 - d0) * a_c + a_p;
  ASSERT_GT(S, sigma_star * kFc);
  const double dn = (S - sigma_star * kFc) / (eps_f * 3.0 * kG - c * kFc * kA) + d0;
  ASSERT_LT(dn, 1.0);
  const double target = ((1.0 - dn) * a_c + a_p) * kFc;
  EXPECT_NEAR(eff_mises_(pt.s), target, 1e-6 * target);
  EXPECT_NEAR(pt.col(sph_hjc::kDamage), dn, 1e-6);
  EXPECT_NEAR(pt.col(sph_hjc::kTrialStress), S, 1e-6 * S);
  EXPECT_NEAR(pt.col(sph_hjc::kPlasticStrain), 0.003 + (S - target) / (3.0 * kG), 1e-7);
  EXPECT_EQ(pt.col(sph_hjc::kVolumetricPlastic), 0.0f);
}

}  // namespace
