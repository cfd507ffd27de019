// MMC (type 53): a pressure-dependent strength rising linearly from a
// tension cut-off and bending over exponentially into a cap, scaled by a
// strain-rate factor and a residual factor that follows the damage, with an
// optional principal-stress limit, non-associated flow with a dilatancy
// factor, separate compression and tension damage, a logarithmic volumetric
// law and a viscous stress from a filtered strain rate. The model keeps its
// own damage.
//
// Host-and-device; no globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"

// History of a point, counted from 0.
namespace mmc_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kVolumetricPlastic = 1;
inline constexpr int kInitialDamage = 2;  // moved into the damages at start-up
inline constexpr int kCompressionDamage = 3;
inline constexpr int kTensionDamage = 4;
inline constexpr int kDamage = 5;
inline constexpr int kRate = 6;  // six components, tensor shears
inline constexpr int kCrackFlag = 12;
inline constexpr int kCount = 13;
}  // namespace mmc_hist

// Card and derived slots of the record, counted from 0.
namespace mmc_slot {
inline constexpr int kDensity = 0;
inline constexpr int kYoungsModulus = 1;
inline constexpr int kSigmaC = 6;     // strength at p = sig_c / 3
inline constexpr int kSigmaX = 7;     // strength at pressure_x
inline constexpr int kPressureX = 8;  // end of the linear range
inline constexpr int kCap = 9;        // cap on the yield strength
inline constexpr int kAlpha = 10;     // residual strength factor at D = 1
inline constexpr int kFailureStrain = 11;
inline constexpr int kYieldLimit = 12;  // principal-stress limit factor, 0 off
inline constexpr int kBulkModulus = 14;
inline constexpr int kBeta = 15;  // dilatancy factor
inline constexpr int kVolumetricLimit = 16;
inline constexpr int kRateExponent = 17;
inline constexpr int kReferenceRate = 18;
inline constexpr int kPsi = 19;         // rate sensitivity of the cut-off
inline constexpr int kViscosity = 20;   // d
inline constexpr int kRelaxation = 21;  // filter time of the strain rate
inline constexpr int kSlope = 22;       // derived: a, c', h, k
inline constexpr int kIntercept = 23;
inline constexpr int kExponent = 24;
inline constexpr int kExponentConstant = 25;
inline constexpr int kShearModulus = 42;
}  // namespace mmc_slot

// The strength curve a p + c' up to p_g and cap (1 - exp(k - h p)) beyond,
// continuous in value and slope at p_g; once per material. A cap not above
// the larger strength of the card is lifted to 1e15.
KESTROM_HD inline void init_mat_mmc_record(double* cmat) {
  using namespace mmc_slot;
  const double sc = cmat[kSigmaC], sx = cmat[kSigmaX], px = cmat[kPressureX];
  const double e = sc > sx ? sc : sx;
  const double pg = px > sc / 3.0 ? px : sc / 3.0;
  const double a = (sc - sx) / (sc / 3.0 - px);
  double cap = cmat[kCap];
  if (cap <= e) cap = 1e15;
  const double c = (1.0 - a / 3.0) * sc;
  const double h = a / (cap - pg * a - c);
  const double k = log(a / (h * cap)) + h * pg;
  cmat[kCap] = cap;
  cmat[kSlope] = a;
  cmat[kIntercept] = c;
  cmat[kExponent] = h;
  cmat[kExponentConstant] = k;
}

// Start-up of one point: the initial damage joins both damages and D; the
// viscous term d / sqrt(2 E rho) of the stiffness record.
KESTROM_HD inline void init_mat_mmc_point(const double* cmat, double* hist, double& xi) {
  using namespace mmc_hist;
  const double d0 = hist[kInitialDamage];
  hist[kCompressionDamage] += d0;
  hist[kTensionDamage] += d0;
  hist[kDamage] += d0;
  hist[kInitialDamage] = 0.0;
  xi = cmat[mmc_slot::kViscosity] /
       sqrt(2.0 * cmat[mmc_slot::kYoungsModulus] * cmat[mmc_slot::kDensity]);
}

// Stress update of one point in place. bulk becomes K; bfac the filter
// weight, except in the first cycle, where it is left and the filtered rate
// starts at 0.
KESTROM_HD inline void mat_mmc_point(const double* strain, const double* deps, double* stress,
                                     double* hist, const double* cmat, double& bulk, double& bfac,
                                     double dt, bool first_cycle) {
  using namespace mmc_slot;
  using namespace mmc_hist;
  const double g = cmat[kShearModulus], kb = cmat[kBulkModulus];
  const double visc = cmat[kViscosity];
  const double a = cmat[kSlope], c = cmat[kIntercept], h = cmat[kExponent],
               kexp = cmat[kExponentConstant], cap = cmat[kCap];
  double* r = hist + kRate;
  double d = hist[kDamage];
  // 1. The viscous stress of the last step removed.
  for (int i = 0; i < 6; ++i) stress[i] -= visc * r[i];
  // 2. Pressure from the total strain and the plastic volumetric strain.
  double elastic = kb * (exp(-(strain[0] + strain[1] + strain[2])) - 1.0);
  if (d == 1.0 && elastic < 0.0) elastic = 0.0;
  double evp = hist[kVolumetricPlastic];
  double p = elastic + kb * evp;
  // 3. Deviatoric trial stress.
  const double dv = deps[0] + deps[1] + deps[2];
  const double mean = (stress[0] + stress[1] + stress[2]) / 3.0;
  double de[6];
  for (int i = 0; i < 3; ++i) de[i] = deps[i] - dv / 3.0;
  for (int i = 3; i < 6; ++i) de[i] = 0.5 * deps[i];
  double s[6];
  for (int i = 0; i < 3; ++i) s[i] = stress[i] - mean + 2.0 * g * de[i];
  for (int i = 3; i < 6; ++i) s[i] = stress[i] + 2.0 * g * de[i];
  const double se = eff_mises_(s);
  // 4. Rate factor.
  double f_rate = 1.0;
  const double cr = cmat[kRateExponent], eps0 = cmat[kReferenceRate];
  if (cr > 0.0 && eps0 > 0.0) {
    const double dd = de[0] * de[0] + de[1] * de[1] + de[2] * de[2] +
                      2.0 * (de[3] * de[3] + de[4] * de[4] + de[5] * de[5]);
    const double rate = sqrt(2.0 / 3.0 * dd) / dt;
    f_rate = pow(rate / eps0 + 1.0, cr);
  }
  // 5. Cut-off, residual factor and shift of the cap.
  const double p_t = -(1.0 + cmat[kPsi] * (f_rate - 1.0)) * (1.0 - d) * c / a;
  const double res = 1.0 + (cmat[kAlpha] - 1.0) * d;
  const double p_s = c / a + p_t;
  const double sc = cmat[kSigmaC], px = cmat[kPressureX];
  const double pg = px > sc / 3.0 ? px : sc / 3.0;
  const double scale = res * f_rate;
  // 6. Strength.
  const bool in_cap = p >= pg + p_s;
  double y;
  if (in_cap) {
    y = cap * scale * (1.0 - exp(kexp - h * (p - p_s)));
  } else {
    y = a * scale * (p - p_t);
    if (!(y > 0.0)) y = 0.0;
  }
  // 7. Principal-stress limit.
  const double limit = cmat[kYieldLimit];
  if (limit > 0.0) {
    double values[3];
    eigval_3x3_symm_(s, values);
    const double s_max = values[0];
    const double l = (2.0 - (limit < 1.0 ? limit : 1.0) * (1.0 - d)) / 3.0 * y;
    if (l < s_max) {
      const double bound = se * l / s_max;
      if (bound < y) y = bound;
    }
  }
  // 8. Return with dilatancy and damage.
  if (se > y) {
    double f = se - y;
    const double q = 1.0 - se / (cap * scale);
    double dp = 0.0;
    if (q > 0.0 && y > 0.0) {
      double p_y = se / (scale * a) + p_t;
      if (in_cap || !(p_y < pg + p_s)) p_y = p_s - (log(q) - kexp) / h;
      const double m = f / (p_y - p);
      const double evp_max = cmat[kVolumetricLimit];
      const double beta = cmat[kBeta];
      if (evp_max == 0.0 || p < 0.0 || d != 1.0) {
        dp = beta * m * f / (m * m * beta + 1.0);
        f -= m * dp;
      } else {
        const double z = m * m * kb + 3.0 * g;
        const double yy = (3.0 * g * p + kb * y * m) / z;
        const double xx = sqrt((se * se - y * y) * kb / z + yy * yy);
        const double u = f - m * (xx - yy);
        double factor = (xx - yy) / (m * u);
        if (factor > beta) factor = beta;
        if (!(factor > 0.0)) factor = 0.0;
        dp = factor * m * u;
        f -= m * dp;
      }
    }
    evp += dp / kb;
    const double evp_max = cmat[kVolumetricLimit];
    if (evp_max != 0.0 && evp > evp_max) evp = evp_max;
    const double dep = f / (3.0 * g);
    hist[kPlasticStrain] += dep;
    const double shrink = 1.0 - f / se;
    for (int i = 0; i < 6; ++i) s[i] *= shrink;
    double dc = hist[kCompressionDamage], dt_damage = hist[kTensionDamage];
    if (dc < 1.0) {
      const double ef = cmat[kFailureStrain];
      const double add = dep / (ef > 1e-12 ? ef : 1e-12);
      if (p > 0.0) {
        dc += add;
        if (dc > 1.0) dc = 1.0;
      } else {
        dt_damage += add;
        if (dt_damage > 1.0) dt_damage = 1.0;
      }
    }
    d = dc > dt_damage ? dc : dt_damage;
    hist[kCompressionDamage] = dc;
    hist[kTensionDamage] = dt_damage;
    p += dp;
  }
  // 9. Normal components.
  for (int i = 0; i < 3; ++i) stress[i] = s[i] - p;
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
  // 10. Filtered strain rate and the viscous stress.
  if (first_cycle) {
    for (int i = 0; i < 6; ++i) r[i] = 0.0;
  } else {
    const double tau = cmat[kRelaxation];
    const double w = tau > 0.0 ? exp(-dt / tau) : 0.0;
    for (int i = 0; i < 3; ++i) r[i] = w * r[i] + (1.0 - w) * deps[i] / dt;
    for (int i = 3; i < 6; ++i) r[i] = w * r[i] + 0.5 * (1.0 - w) * deps[i] / dt;
    for (int i = 0; i < 6; ++i) stress[i] += visc * r[i];
    bfac = w;
  }
  // 11. State.
  hist[kVolumetricPlastic] = evp;
  hist[kDamage] = d;
  bulk = kb;
}
