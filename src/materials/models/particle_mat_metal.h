// Metal plasticity of the SPH particles of the particle domain (material
// type 3): pressure from the volumetric strain increment, elastic trial,
// thermal and damage softening of the yield curve, rate-independent or
// rate-dependent return, heating by plastic work. Host-and-device point body
// over a curve hook (value(record, x, state) as TabulatedCurves answers it);
// the law of the SPH step's dispatch reads the curves through load_curve_.
#pragma once

#include <cmath>
#include <cstdint>

#include "curves.h"
#include "device/qualifiers.h"
#include "materials/models/curve_lookup.h"
#include "materials/return_mapping.h"
#include "numerics.h"

namespace pdomain {

// Parameters of the metal row (1-based).
namespace sph_metal {
inline constexpr int32_t kDensity = 1, kYieldCurve = 7, kRateExponent = 10, kReferenceRate = 11;
inline constexpr int32_t kSofteningExponent = 12, kSofteningStart = 13, kMeltTemperature = 14;
inline constexpr int32_t kDamageStart = 15, kDamageStrength = 16, kSofteningLimit = 21;
inline constexpr int32_t kShear = 43, kBulk = 44, kHeatCapacity = 72, kHeatFraction = 74;
// History columns (1-based).
inline constexpr int32_t kPlasticStrain = 1, kEffectiveStress = 2, kDamage = 3;
inline constexpr int32_t kTemperature = 4, kHardeningYield = 5, kRate = 6, kYield = 7;
// The homologous temperature is capped below 1, so thermal softening never
// takes the whole strength before its limit applies.
inline constexpr double kHomologousCap = 0.9999;
}  // namespace sph_metal

template <class Curve>
KESTROM_HD inline void particle_mat_metal_(double* s, double& p, const double* deps, float* hist,
                                           const double* mat, float depsv, double dt, int32_t l,
                                           int32_t n_sph, const Curve& curve) {
  using namespace sph_metal;
  auto par = [mat](int32_t k) { return mat[k - 1]; };
  auto col = [hist, l, n_sph](int32_t k) -> float& {
    return hist[int64_t{k - 1} * n_sph + (l - 1)];
  };
  const double g_mod = par(kShear);
  p = p - par(kBulk) * static_cast<double>(depsv);
  for (int k = 0; k < 6; ++k) s[k] += 2.0 * g_mod * deps[k];

  double eps_p = col(kPlasticStrain);
  double temperature = col(kTemperature);
  double sigma_y = col(kHardeningYield);
  double rate = col(kRate);
  const double damage = col(kDamage);

  double theta = 1.0;
  const double m = par(kSofteningExponent), t0 = par(kSofteningStart);
  if (m != 0.0 && temperature > t0) {
    double ts = (temperature - t0) / (par(kMeltTemperature) - t0);
    if (ts > kHomologousCap) ts = kHomologousCap;
    const double f = 1.0 - pow(ts, m);
    const double limit = par(kSofteningLimit);
    theta = f > limit ? f : limit;  // the limit also when the power gives no number
  }
  double delta = 1.0;
  const double s0 = par(kDamageStart);
  if (damage > s0) {
    const double d = damage < 1.0 ? damage : 1.0;
    const double w = (d - s0) / (1.0 - s0);
    delta = 1.0 + (par(kDamageStrength) - 1.0) * (w < 1.0 ? w : 1.0);
  }
  const double phi = theta * delta;
  const double sigma_y_eff = phi * sigma_y;

  double sigma_eff = 0.0, deps_est = 0.0;
  int32_t plastic = 0;
  vonmises_1_(g_mod, sigma_y_eff, sigma_eff, s, deps_est, plastic);
  double yield = sigma_y_eff;
  if (plastic != 0) {
    const int32_t lc = static_cast<int32_t>(par(kYieldCurve) + 0.5);
    const double sigma_c = curve.value(lc, eps_p + deps_est, nullptr);
    const double c_rate = par(kRateExponent);
    double deps_p = 0.0;
    if (c_rate != 0.0 && dt > 1e-20) {
      vonmises_2_rate_(g_mod, sigma_y_eff, phi * sigma_c, sigma_eff, s, eps_p, deps_p, c_rate,
                       par(kReferenceRate), 0.0, dt, rate);
    } else {
      vonmises_2_(sigma_y_eff, phi * sigma_c, sigma_eff, s, deps_est, eps_p, deps_p);
      rate = dt > 0.0 ? deps_p / dt : 0.0;
    }
    if (deps_p > 0.0) {
      sigma_y = sigma_y + (sigma_c - sigma_y) * deps_p / deps_est;
      sigma_eff = eff_mises_(s);
      const double cp = par(kHeatCapacity);
      if (cp != 0.0) temperature += par(kHeatFraction) * sigma_eff * deps_p / (cp * par(kDensity));
      yield = phi * sigma_y;
    }
  }
  if (damage >= 1.0)
    for (int k = 0; k < 6; ++k) s[k] = 0.0;

  col(kPlasticStrain) = static_cast<float>(eps_p);
  col(kEffectiveStress) = static_cast<float>(sigma_eff);
  col(kTemperature) = static_cast<float>(temperature);
  col(kHardeningYield) = static_cast<float>(sigma_y);
  col(kRate) = static_cast<float>(rate);
  col(kYield) = static_cast<float>(yield);
}

// Curve hook of the SPH step: the store's lookup of the record.
struct SphStoreCurves {
  double value(int32_t r, double x, const CurveState*) const {
    double v = 0.0;
    load_curve_(r, x, v);
    return v;
  }
};

KESTROM_HD inline void particle_mat_metal_(double* s, double& p, const double* deps, float* hist,
                                           const double* mat, float depsv, double dt, int32_t l,
                                           int32_t n_sph) {
  particle_mat_metal_(s, p, deps, hist, mat, depsv, dt, l, n_sph, SphStoreCurves{});
}
}  // namespace pdomain
