// lane_power's power and logarithm: their accuracy against the long double
// ones over tables of ranges (the Johnson-Cook hardening and softening
// powers, the rate factor's logarithm, any normal base), std pow and std log
// outside the kernels' range, and the four lanes bitwise the scalar forms,
// as in the Johnson-Cook lanes (zero bases, the linear exponent, masks).
// The lane values never cross a call: every routine on them is inlined.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "lane_power.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "materials/mat_jc.h"
#include "materials/mat_jc_lanes.h"

namespace {

bool same_bits(double x, double y) {
  return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y);
}

// |x - exact| in units of the last place of the double nearest exact.
double ulps(double x, long double exact) {
  const double nearest = static_cast<double>(exact);
  const double ulp = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
  return static_cast<double>(std::fabs(static_cast<long double>(x) - exact) / ulp);
}

bool fma_lanes() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// 10^u for u uniform in [low, high), or 1 + 10^u.
struct Range {
  const char* name;
  double log_low, log_high;
  bool near_one;
};
double draw(const Range& r, std::mt19937_64& random) {
  const double u = std::uniform_real_distribution<double>(r.log_low, r.log_high)(random);
  return r.near_one ? 1.0 + std::pow(10.0, u) : std::pow(10.0, u);
}

TEST(LanePower, PowerIsWithinHalfAnUlpAndAHairOfTheExactPower) {
  // Base and exponent ranges: plastic strains to the hardening exponents,
  // homologous temperatures to the softening exponents, rate factors, any
  // normal base with exponents of either sign (results to e^-700, e^700).
  struct Case {
    Range base, exponent;
    bool negative_too;  // exponents of both signs
    double max_ulps;
  };
  const Case cases[] = {
      {{"plastic strain", -8.0, 1.0, false}, {"hardening n", -2.0, 0.5, false}, false, 0.51},
      {{"homologous temperature", -6.0, 0.0, false},
       {"softening m", -0.5, 0.5, false},
       false,
       0.51},
      {{"rate factor", -15.0, 12.0, true}, {"rate c", -3.0, 0.0, false}, true, 0.51},
      {{"normal base", -300.0, 300.0, false}, {"exponent", -6.0, 3.0, false}, true, 0.51},
      {{"base near one", -3.0, 3.0, false}, {"exponent", -2.0, 3.0, false}, true, 0.51},
  };
  std::mt19937_64 random(20270101);
  for (const Case& k : cases) {
    double worst = 0.0;
    int taken = 0;
    for (int n = 0; n < 100000; ++n) {
      const double a = draw(k.base, random);
      double c = draw(k.exponent, random);
      if (k.negative_too && n % 2) c = -c;
      if (!(std::fabs(c * std::log(a)) < 700.0)) continue;
      const long double exact = powl(static_cast<long double>(a), static_cast<long double>(c));
      worst = std::max(worst, ulps(lane_power::power(a, c), exact));
      ++taken;
    }
    EXPECT_GT(taken, 50000) << k.base.name;
    EXPECT_LE(worst, k.max_ulps) << k.base.name << " ^ " << k.exponent.name;
    std::printf("%s ^ %s: worst %.4f ulp\n", k.base.name, k.exponent.name, worst);
  }
}

TEST(LanePower, LogarithmIsWithinHalfAnUlpAndAHairOfTheExactLogarithm) {
  const struct {
    Range x;
    double max_ulps;
  } cases[] = {{{"rate ratio above one", 0.0, 9.0, false}, 0.501},
               {{"just above one", -15.0, -1.0, true}, 0.501},
               {{"below one", -6.0, 0.0, false}, 0.501},
               {{"any normal", -307.0, 308.0, false}, 0.501}};
  std::mt19937_64 random(17);
  for (const auto& k : cases) {
    double worst = 0.0;
    for (int n = 0; n < 100000; ++n) {
      const double x = draw(k.x, random);
      if (x == 1.0) continue;
      worst = std::max(worst, ulps(lane_power::logarithm(x), logl(static_cast<long double>(x))));
    }
    EXPECT_LE(worst, k.max_ulps) << k.x.name;
    std::printf("log of %s: worst %.4f ulp\n", k.x.name, worst);
  }
  EXPECT_TRUE(same_bits(lane_power::logarithm(1.0), 0.0));
  EXPECT_EQ(lane_power::logarithm(std::exp(1.0)), 1.0);
}

// The bases and exponents of the edges: zero of both signs, subnormal, the
// ends of the normal range, infinite, not a number, negative; exponents 0, 1,
// negative, large, not finite.
const double kEdgeBases[] = {0.0, -0.0, 5e-324, 1e-310,       2.2250738585072014e-308, 1e-300,
                             0.3, 1.0,  2.0,    1e300,        1.7976931348623157e308,  INFINITY,
                             NAN, -0.5, -2.0,   1.0 + 0x1p-52};
const double kEdgeExponents[] = {0.36, 1.0, 0.0, -0.5, 2.0, 2.5, 1e3, -1e3, 1e-310, INFINITY, NAN};

TEST(LanePower, OutsideTheKernelsRangeStdPowAndStdLogGiveTheValue) {
  for (const double a : kEdgeBases) {
    const bool normal = a >= 2.2250738585072014e-308 && a <= 1.7976931348623157e308;
    if (!normal) EXPECT_TRUE(same_bits(lane_power::logarithm(a), std::log(a))) << a;
    for (const double c : kEdgeExponents) {
      const double ours = lane_power::power(a, c);
      if (!normal || !std::isfinite(c) || std::fabs(c * std::log(a)) > 709.0)
        EXPECT_TRUE(same_bits(ours, std::pow(a, c))) << a << " ^ " << c;
      else
        EXPECT_LE(ulps(ours, powl(static_cast<long double>(a), static_cast<long double>(c))), 0.51)
            << a << " ^ " << c;
    }
  }
  // Exact where the result is representable and the kernel's sums cancel.
  EXPECT_EQ(lane_power::power(1.0, 0.36), 1.0);
  EXPECT_EQ(lane_power::power(2.0, 0.0), 1.0);
  EXPECT_EQ(lane_power::power(4.0, 0.5), 2.0);
  EXPECT_EQ(lane_power::power(2.0, 10.0), 1024.0);
}

TEST(LanePower, TheHardeningPowerKeepsItsZeroBaseAndLinearExponent) {
  EXPECT_TRUE(same_bits(jc_hardening_power(0.0, 0.36), 0.0));
  EXPECT_TRUE(same_bits(jc_hardening_power(-0.0, 0.36), 0.0));
  EXPECT_TRUE(same_bits(jc_hardening_power(-0.0, 1.0), -0.0));
  EXPECT_EQ(jc_hardening_power(0.0, 0.0), 1.0);
  EXPECT_EQ(jc_hardening_power(0.0, -0.5), INFINITY);
  for (const double x : {1e-310, 0.1234567, 3.0, 1e300}) EXPECT_EQ(jc_hardening_power(x, 1.0), x);
  EXPECT_TRUE(std::isnan(jc_hardening_power(-0.5, 0.36)));
  EXPECT_TRUE(std::isnan(jc_hardening_power(NAN, 0.36)));
}

// The four-lane forms where the processor has them, built as the
// Johnson-Cook lanes are (AVX2 with FMA).
[[gnu::target("avx2,fma")]] void quad_powers(const double* a, const double* c, double* out) {
  lane_power::PowerQuad va, vc;
  std::memcpy(&va, a, sizeof va);
  std::memcpy(&vc, c, sizeof vc);
  const lane_power::PowerQuad v = lane_power::quad_power(va, vc);
  std::memcpy(out, &v, sizeof v);
}
[[gnu::target("avx2,fma")]] void quad_logarithms(const double* a, double* out) {
  lane_power::PowerQuad va;
  std::memcpy(&va, a, sizeof va);
  const lane_power::PowerQuad v =
      lane_power::quad_logarithm(va, lane_power::PowerQuadFlags{-1, -1, -1, -1});
  std::memcpy(out, &v, sizeof v);
}
// jc_powers and jc_logs on four lanes, lane l taken where take[l].
[[gnu::target("avx2,fma")]] void jc_quad(const double* x, const bool* take, double n, double* power,
                                         double* log) {
  lanes::Lanes<4> v, m;
  for (int l = 0; l < 4; ++l) v.set(l, x[l]), m.set(l, take[l] ? 1.0 : 0.0);
  const lanes::Mask<4> mask = m > lanes::Lanes<4>(0.5);
  const lanes::Lanes<4> p = jc_powers(mask, v, n), q = jc_logs(mask, v);
  const lanes::Lanes<4> all = jc_powers(true, v, n);
  for (int l = 0; l < 4; ++l) {
    power[l] = p[l];
    log[l] = q[l];
    power[4 + l] = all[l];
  }
}

TEST(LanePower, FourLanesAreTheScalarFormsBitwise) {
  if (!fma_lanes()) GTEST_SKIP() << "no AVX2 with FMA";
  std::vector<double> bases(std::begin(kEdgeBases), std::end(kEdgeBases));
  std::vector<double> exponents(std::begin(kEdgeExponents), std::end(kEdgeExponents));
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int n = 0; n < 4000; ++n) {
    bases.push_back(n % 2 ? 1.0 + std::pow(10.0, -16.0 + 28.0 * unit(random))
                          : std::pow(10.0, -308.0 + 616.0 * unit(random)));
    exponents.push_back((n % 3 ? 1.0 : -1.0) * std::pow(10.0, -4.0 + 7.0 * unit(random)));
  }
  for (size_t i = 0; i + 4 <= bases.size(); ++i) {
    double logs[4];
    quad_logarithms(&bases[i], logs);
    for (int l = 0; l < 4; ++l)
      ASSERT_TRUE(same_bits(logs[l], lane_power::logarithm(bases[i + l]))) << bases[i + l];
    for (size_t j = 0; j + 4 <= exponents.size(); j += exponents.size() / 16 + 1) {
      double powers[4];
      quad_powers(&bases[i], &exponents[j], powers);
      for (int l = 0; l < 4; ++l)
        ASSERT_TRUE(same_bits(powers[l], lane_power::power(bases[i + l], exponents[j + l])))
            << bases[i + l] << " ^ " << exponents[j + l];
    }
  }
}

TEST(LanePower, JohnsonCookLanesAreTheScalarPowerAndLogarithm) {
  // Every mask of four lanes over the edge bases (zeros among them, as at the
  // elastic points), at the card exponents of the edges.
  if (!fma_lanes()) GTEST_SKIP() << "no AVX2 with FMA";
  const std::vector<double> bases(std::begin(kEdgeBases), std::end(kEdgeBases));
  for (const double n : kEdgeExponents)
    for (size_t i = 0; i + 4 <= bases.size(); ++i)
      for (int mask = 0; mask < 16; ++mask) {
        bool take[4];
        for (int l = 0; l < 4; ++l) take[l] = (mask >> l) & 1;
        double power[8], log[4];
        jc_quad(&bases[i], take, n, power, log);
        for (int l = 0; l < 4; ++l) {
          const double x = bases[i + l];
          const double p = n == 1.0 ? x : jc_hardening_power(x, n);
          ASSERT_TRUE(same_bits(power[l], take[l] ? p : x)) << x << " ^ " << n << " " << mask;
          ASSERT_TRUE(same_bits(power[4 + l], p)) << x << " ^ " << n;
          ASSERT_TRUE(same_bits(log[l], take[l] ? jc_rate_log(x) : x)) << x << " " << mask;
        }
      }
}

}  // namespace
