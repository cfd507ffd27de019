// Metal law of the SPH particles on one point: uniaxial, shear and
// hydrostatic paths against the closed form of linear hardening, heating by
// plastic work, thermal and damage softening of the yield stress, the
// 1.00001 elastic margin and a fully damaged point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "materials/models/particle_mat_metal.h"

namespace {

using namespace pdomain;

constexpr double kG = 80e9, kK = 160e9, kSigma0 = 300e6, kHard = 1e9;

// Linear hardening sigma_y = sigma0 + H eps_p of record 1.
struct LinearCurve {
  double value(int32_t, double x, const CurveState*) const { return kSigma0 + kHard * x; }
};

struct MetalPoint {
  std::vector<double> mat = std::vector<double>(200, 0.0);
  std::vector<float> hist = std::vector<float>(17 * 3, 0.0f);  // three particles, point 2 used
  double s[6] = {0, 0, 0, 0, 0, 0};
  double p = 0.0;
  static constexpr int32_t l = 2, n = 3;

  MetalPoint() {
    mat[0] = 7800.0;  // density
    mat[6] = 1.0;     // yield curve
    mat[10] = 1.0;    // reference rate
    mat[13] = 1e20;   // melting temperature
    mat[14] = 1e20;   // damage threshold
    mat[42] = kG;
    mat[43] = kK;
    col(sph_metal::kHardeningYield) = static_cast<float>(kSigma0);
    col(sph_metal::kTemperature) = 293.0f;
  }
  float& col(int32_t k) { return hist[(k - 1) * n + (l - 1)]; }
  void step(const double* deps, float depsv, double dt = 1e-6) {
    particle_mat_metal_(s, p, deps, hist.data(), mat.data(), depsv, dt, l, n, LinearCurve{});
  }
};

struct PathCase {
  std::string name;
  double direction[6];  // deviatoric strain increment of one step (tensor shears)
  float depsv;
};

// A proportional path: the radial return of linear hardening is exact, so
// after any number of steps eps_p = (3G e - sigma0)/(3G + H) and
// sigma_eff = sigma_y(eps_p) with e the equivalent total deviatoric strain.
TEST(SphMetalLaw, ProportionalPathsFollowTheHardeningCurve) {
  const PathCase cases[] = {
      {"uniaxial", {2e-5 / 3, -1e-5 / 3, -1e-5 / 3, 0, 0, 0}, -1e-6f},
      {"shear", {0, 0, 0, 1e-5, 0, 0}, 0.0f},
      {"hydrostatic", {0, 0, 0, 0, 0, 0}, -1e-4f},
  };
  const int steps = 400;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MetalPoint pt;
    double total[6] = {};
    for (int k = 0; k < steps; ++k) {
      pt.step(c.direction, c.depsv);
      for (int q = 0; q < 6; ++q) total[q] += c.direction[q];
    }
    const double ee = total[0] * total[0] + total[1] * total[1] + total[2] * total[2] +
                      2.0 * (total[3] * total[3] + total[4] * total[4] + total[5] * total[5]);
    const double trial = 3.0 * kG * std::sqrt(2.0 / 3.0 * ee);
    const double eps_p = trial > kSigma0 ? (trial - kSigma0) / (3.0 * kG + kHard) : 0.0;
    const double sigma = trial > kSigma0 ? kSigma0 + kHard * eps_p : trial;
    EXPECT_NEAR(pt.col(sph_metal::kPlasticStrain), eps_p, 1e-5 * (eps_p + 1e-6));
    EXPECT_NEAR(eff_mises_(pt.s), sigma, 1e-5 * kSigma0);
    EXPECT_NEAR(pt.col(sph_metal::kEffectiveStress), sigma, 1e-5 * kSigma0);
    EXPECT_NEAR(pt.p, -kK * steps * static_cast<double>(c.depsv), 1e-9 * kK * 4e-2 + 1.0);
    if (eps_p > 0.0) {
      EXPECT_NEAR(pt.col(sph_metal::kHardeningYield), sigma, 1e-5 * kSigma0);
      EXPECT_NEAR(pt.col(sph_metal::kYield), sigma, 1e-5 * kSigma0);
      const double* dd = c.direction;
      const double de = std::sqrt(2.0 / 3.0 *
                                  (dd[0] * dd[0] + dd[1] * dd[1] + dd[2] * dd[2] +
                                   2.0 * (dd[3] * dd[3] + dd[4] * dd[4] + dd[5] * dd[5])));
      const double step_rate = 3.0 * kG * de / (3.0 * kG + kHard) / 1e-6;
      EXPECT_NEAR(pt.col(sph_metal::kRate), step_rate, 1e-3 * step_rate);
    }
  }
  // The paths reach the curve: uniaxial and shear go plastic.
  MetalPoint shear;
  const double d[6] = {0, 0, 0, 1e-5, 0, 0};
  for (int k = 0; k < 400; ++k) shear.step(d, 0.0f);
  EXPECT_GT(shear.col(sph_metal::kPlasticStrain), 1e-3f);
}

// One step from the virgin state: dT = chi sigma deps_p / (cp rho0) with the
// stress after the return.
TEST(SphMetalLaw, PlasticWorkHeatsThePoint) {
  MetalPoint pt;
  pt.mat[71] = 460.0;  // cp
  pt.mat[73] = 0.9;    // chi
  const double g12 = 3e-3;
  const double d[6] = {0, 0, 0, g12, 0, 0};
  pt.step(d, 0.0f);
  const double trial = 3.0 * kG * std::sqrt(2.0 / 3.0 * 2.0 * g12 * g12);
  const double deps_p = (trial - kSigma0) / (3.0 * kG + kHard);
  const double sigma = kSigma0 + kHard * deps_p;
  EXPECT_NEAR(pt.col(sph_metal::kPlasticStrain), deps_p, 1e-6 * deps_p);
  EXPECT_NEAR(pt.col(sph_metal::kTemperature) - 293.0, 0.9 * sigma * deps_p / (460.0 * 7800.0),
              1e-4);
  // Without a heat capacity the temperature stays.
  MetalPoint cold;
  cold.step(d, 0.0f);
  EXPECT_EQ(cold.col(sph_metal::kTemperature), 293.0f);
}

struct SofteningCase {
  std::string name;
  double m, t0, tm, limit, temperature, damage, s0, s1;
  double factor;  // expected softening factor of the yield stress
};

// An elastic step stores the softened yield stress in column 7.
TEST(SphMetalLaw, ThermalAndDamageSofteningScaleTheYieldStress) {
  const SofteningCase cases[] = {
      {"no exponent", 0.0, 293.0, 1800.0, 0.0, 1000.0, 0.0, 1e20, 0.0, 1.0},
      {"at the reference temperature", 1.0, 293.0, 1800.0, 0.0, 293.0, 0.0, 1e20, 0.0, 1.0},
      {"half way", 2.0, 300.0, 1300.0, 0.0, 800.0, 0.0, 1e20, 0.0, 0.75},
      {"at melting", 1.0, 300.0, 1300.0, 0.0, 1300.0, 0.0, 1e20, 0.0, 1.0 - 0.9999},
      {"above melting", 2.0, 300.0, 1300.0, 0.0, 5000.0, 0.0, 1e20, 0.0, 1.0 - 0.9999 * 0.9999},
      {"limit", 1.0, 300.0, 1300.0, 0.4, 1200.0, 0.0, 1e20, 0.0, 0.4},
      {"damage", 0.0, 0.0, 1e20, 0.0, 0.0, 0.5, 0.2, 0.4, 1.0 - 0.6 * 0.3 / 0.8},
      {"damage past one", 0.0, 0.0, 1e20, 0.0, 0.0, 0.99, 0.2, 0.4, 1.0 - 0.6 * 0.79 / 0.8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MetalPoint pt;
    pt.mat[11] = c.m;
    pt.mat[12] = c.t0;
    pt.mat[13] = c.tm;
    pt.mat[20] = c.limit;
    pt.mat[14] = c.s0;
    pt.mat[15] = c.s1;
    pt.col(sph_metal::kTemperature) = static_cast<float>(c.temperature);
    pt.col(sph_metal::kDamage) = static_cast<float>(c.damage);
    const double zero[6] = {};
    pt.step(zero, 0.0f);
    EXPECT_NEAR(pt.col(sph_metal::kYield), c.factor * kSigma0, 1e-6 * kSigma0);
    EXPECT_EQ(pt.col(sph_metal::kPlasticStrain), 0.0f);
  }
}

// The largest shear trial that is not above 1.00001 sigma_y stays elastic;
// the next representable strain step yields.
TEST(SphMetalLaw, TrialAtTheMarginIsElastic) {
  const float yf = static_cast<float>(kSigma0);
  const double margin = 1.00001 * static_cast<double>(yf);
  auto trial = [](double g12) {
    const double s[6] = {0, 0, 0, 0.0 + 2.0 * kG * g12, 0, 0};
    return eff_mises_(s);
  };
  double g12 = margin / (std::sqrt(3.0) * 2.0 * kG);
  while (trial(g12) > margin) g12 = std::nextafter(g12, 0.0);
  while (!(trial(std::nextafter(g12, 1.0)) > margin)) g12 = std::nextafter(g12, 1.0);
  EXPECT_NEAR(trial(g12), margin, 1e-12 * margin);
  for (const double step : {g12, std::nextafter(g12, 1.0)}) {
    MetalPoint pt;
    const double d[6] = {0, 0, 0, step, 0, 0};
    pt.step(d, 0.0f);
    const bool elastic = step == g12;
    EXPECT_EQ(pt.col(sph_metal::kPlasticStrain) == 0.0f, elastic);
    if (elastic) EXPECT_EQ(pt.s[3], 2.0 * kG * step);
  }
}

// D >= 1 carries pressure only.
TEST(SphMetalLaw, FullyDamagedPointCarriesPressureOnly) {
  MetalPoint pt;
  pt.col(sph_metal::kDamage) = 1.0f;
  pt.p = 1e6;
  const double d[6] = {1e-4, -1e-4, 0, 1e-4, 0, 0};
  pt.step(d, -1e-5f);
  for (double v : pt.s) EXPECT_EQ(v, 0.0);
  EXPECT_NEAR(pt.p, 1e6 + kK * 1e-5, 1.0);
  EXPECT_EQ(pt.col(sph_metal::kDamage), 1.0f);
}

// With a rate exponent the stress sits on sigma_y (1 + rate/eps0)^C.
TEST(SphMetalLaw, RateHardeningRaisesTheReturnStress) {
  MetalPoint pt;
  pt.mat[9] = 0.05;  // C
  pt.mat[10] = 1.0;  // eps0
  const double d[6] = {0, 0, 0, 1e-5, 0, 0};
  const double dt = 1e-6;
  for (int k = 0; k < 400; ++k) pt.step(d, 0.0f, dt);
  const double rate = pt.col(sph_metal::kRate);
  const double eps_p = pt.col(sph_metal::kPlasticStrain);
  EXPECT_GT(rate, 1.0);
  const double expected = (kSigma0 + kHard * eps_p) * std::pow(1.0 + rate, 0.05);
  EXPECT_NEAR(eff_mises_(pt.s), expected, 2e-3 * expected);
}

// A plastic step of a hot point: with theta = 1 - T*^m the return follows
// the softened line theta (sigma0 + H eps), so the plastic increment is
// (trial - theta sigma_y) / (3G + theta H); the hardening column keeps the
// unsoftened sigma_y + H deps_p, column 7 its softened value, and the heat
// chi sigma deps_p / (cp rho0) comes from the softened stress.
TEST(SphMetalLaw, SoftenedPlasticStepHardensAndHeats) {
  MetalPoint pt;
  pt.mat[11] = 2.0;     // m
  pt.mat[12] = 300.0;   // T0
  pt.mat[13] = 1300.0;  // Tm
  pt.mat[20] = 0.1;     // softening limit
  pt.mat[71] = 460.0;   // cp
  pt.mat[73] = 0.9;     // chi
  pt.col(sph_metal::kTemperature) = 800.0f;
  pt.col(sph_metal::kPlasticStrain) = 0.01f;
  const double base = kSigma0 + kHard * double{0.01f};  // the curve at the stored strain
  pt.col(sph_metal::kHardeningYield) = static_cast<float>(base);
  pt.p = 2e6;
  const double theta = 1.0 - 0.5 * 0.5;
  const double g12 = 2e-3;
  const double d[6] = {0, 0, 0, g12, 0, 0};
  pt.step(d, -1e-6f);
  const double trial = 3.0 * kG * std::sqrt(2.0 / 3.0 * 2.0 * g12 * g12);
  const double base32 = static_cast<float>(base);
  const double deps_p = (trial - theta * base32) / (3.0 * kG + theta * kHard);
  const double sigma = theta * (base32 + kHard * deps_p);
  EXPECT_NEAR(pt.col(sph_metal::kPlasticStrain), 0.01 + deps_p, 1e-6 * deps_p + 1e-9);
  EXPECT_NEAR(eff_mises_(pt.s), sigma, 1e-6 * sigma);
  EXPECT_NEAR(pt.col(sph_metal::kEffectiveStress), sigma, 1e-6 * sigma);
  EXPECT_NEAR(pt.col(sph_metal::kHardeningYield), base32 + kHard * deps_p, 1e-6 * kSigma0);
  EXPECT_NEAR(pt.col(sph_metal::kYield), sigma, 1e-6 * sigma);
  EXPECT_NEAR(pt.col(sph_metal::kTemperature) - 800.0, 0.9 * sigma * deps_p / (460.0 * 7800.0),
              1e-3);
  EXPECT_NEAR(pt.p, 2e6 + kK * 1e-6, 1e-3);
  EXPECT_NEAR(pt.col(sph_metal::kRate), deps_p / 1e-6, 1e-6 * deps_p / 1e-6);
}

}  // namespace
