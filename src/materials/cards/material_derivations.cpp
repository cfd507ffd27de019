// Derived values of the ceramic, concrete and MMC-Ost cards.
#include "materials/cards/material_derivations.h"

#include <cmath>
#include <initializer_list>

#include "messages.h"

double hel_pressure(double g, double k1, double k2, double k3, double hel) {
  // With k2 and k3 at 0 and a small strain this is close to the solution, so it sets the scale of
  // the walk. For g = 150, k1 = 200 and hel = 4 it gives 4 / 400 = 0.01, and mu runs from 0.00001
  // to 0.1.
  const double mu0 = hel / (k1 + 4.0 * g / 3.0);
  double best = 1e20, pressure = 0.0;
  // A fixed number of steps, so that the walk ends whatever mu0 is.
  for (int32_t k = 1; k <= 10000; ++k) {
    const double mu = k * mu0 / 1000.0;
    const double p = k1 * mu + k2 * mu * mu + k3 * mu * mu * mu;
    const double residual = std::fabs(4.0 * g / 3.0 * mu / (1.0 + mu) + p - hel);
    if (residual < best) best = residual, pressure = p;
  }
  return pressure;
}

namespace {

// Common part of the 2017 and 2018 concrete cards with gamma (0 for 2017).
int32_t cap_and_tension(double* r, double gamma) {
  const double p0 = r[8], ft = r[12], fc = r[13];
  if (r[20] == 0.0) r[20] = fc / (2.0 * p0);
  if (fc > 2.1 * p0) return kMsgP0BelowHalfFc;
  const double eta = 3.0 * (fc / (2.0 - gamma) - ft) / (fc + ft);
  if (eta < 0.0) return kMsgInvalidFtFcRelation;
  // With gamma 0, ft = 4 and fc = 40, eta is 3 * (20 - 4) / 44 = 1.09 and this slot becomes -5. An
  // ft above fc / (2 - gamma) makes eta negative and is refused before this line.
  r[30] = -(ft * fc / (fc + ft)) * (3.0 - gamma) / ((2.0 - gamma) * eta);
  r[31] = eta;
  return 0;
}

}  // namespace

int32_t derive_concrete_2017(double* r) {
  const int32_t fault = cap_and_tension(r, 0.0);
  if (fault != 0) return fault;
  if (r[15] == 0.0) r[15] = 1.0;
  return 0;
}

int32_t derive_concrete_2018(double* r) {
  const int32_t fault = cap_and_tension(r, r[25]);
  if (fault != 0) return fault;
  if (r[23] == 0.0) r[23] = 1.0;
  return 0;
}

int32_t derive_concrete_2021(double* r, double rate) {
  const double p0 = r[8], ft = r[12], fc = r[13];
  // Slot 15 is overwritten with its converted value, 0.8 becoming 0.25, so the function may run
  // only once on a record: a second run would turn 0.25 into 3.
  const double e_hat = 1.0 / r[15] - 1.0;
  r[15] = e_hat;
  if (r[16] == 0.0) r[16] = fc / (2.0 * p0);
  const double xi = r[16];
  if (fc > 3.0 * xi * p0) return kMsgP0BelowHalfFc;
  if (r[14] == 0.0) r[14] = 1e20;
  // The convergence test divides by f_t.
  if (!(ft > 0.0)) return kMsgInvalidFtFcRelation;
  double p = -ft / 2.0;
  for (int32_t pass = 1; pass <= kConcretePassLimit; ++pass) {
    const double a = (fc / 3.0 - p) / (p0 * xi - p);
    const double d = (1.0 - 2.0 * a + a * a) * e_hat;
    const double eta = 3.0 * (fc / (1.0 + d) - ft) / (fc + ft);
    if (eta < 0.0) return kMsgInvalidFtFcRelation;
    const double g = (fc * ft / (fc + ft)) * (d + 2.0) / ((1.0 + d) * eta);
    // The next p is the mean of p and -g, a half step towards the fixed point p = -g. Running out
    // of passes refuses the card with slots 31 to 33 unwritten.
    const double p_new = (p - g) / 2.0;
    if (std::fabs(g + p) / ft <= 1e-6) {
      r[31] = p_new;
      r[32] = eta;
      r[33] = rate;
      return 0;
    }
    p = p_new;
  }
  return kMsgInvalidValue;
}

int32_t derive_mm_concrete(double* r, const CompactionCurve& curve) {
  const double ft = r[9], fc = r[10];
  const double a = 1.0 / (2.0 - r[13]);
  const double ps = (a + 1.0) * ft * fc / (3.0 * (ft - a * fc));
  const double eta = fc / (fc / 3.0 - ps);
  if (eta < 0.0) return kMsgInvalidFtFcRelation;
  if (std::lround(r[8]) == 0) return kMsgUndefinedPressureCurveId;
  if (r[11] == 0.0) r[11] = 0.5;
  if (r[12] == 0.0)
    r[12] = 0.5;
  else if (r[12] < 0.001)
    r[12] = 0.001;
  if (r[14] == 0.0) r[14] = 1.0;
  if (r[22] == 0.0) r[22] = 1.0;
  if (r[24] == 0.0) r[24] = 1.0;
  if (r[29] == 0.0) r[29] = 1e20;
  r[34] = curve.p0;
  r[35] = curve.p_lock;
  r[36] = curve.eps_lock;
  // Tested after slot 11 has its default: with fc = 40 and slot 11 at 0.5, the curve must start at
  // about 26.7 or higher.
  if (r[11] * r[34] < fc / 3.0) return kMsgInvalidXiP0FcCombination;
  r[37] = ps;
  r[38] = eta;
  return 0;
}

int32_t init_mat_mmc_ost_cmat_(double* r) {
  const double sig_c = r[6], sig_x = r[7], p_x = r[8], c1_f = r[10];
  const double g = std::fmax(sig_c, sig_x);
  const double h = sig_c / 3.0;
  const double l = std::fmax(p_x, h);
  if (r[9] <= g) r[9] = 1e20;
  if (r[11] == 0.0) r[11] = 1e20;
  const double cap_0 = r[9], cap_f = r[11];
  // Slope of the line through (sig_c / 3, sig_c) and (p_x, sig_x). For sig_c = 300, sig_x = 200
  // and p_x = 0 it is 1, and the intercept c2_0 is 200.
  const double c1_0 = (sig_c - sig_x) / (h - p_x);
  const double c2_0 = (1.0 - c1_0 / 3.0) * sig_c;
  const double c3_0 = c1_0 / (cap_0 - l * c1_0 - c2_0);
  r[30] = c1_0;
  r[31] = c2_0;
  r[32] = c3_0;
  // Slots 32 and 33 make cap_0 * (1 - exp(r[33] - r[32] * p)) meet that line at p = l with equal
  // value and slope. Slots 34 and 35 do the same at p_f for the line c1_f * p and cap_f.
  r[33] = std::log(c1_0 / (c3_0 * cap_0)) + l * c3_0;
  const double p_f = (cap_f / cap_0) * g / c1_f;
  r[37] = p_f;
  const double c3_f = c1_f / (cap_f - c1_f * p_f);
  r[34] = c3_f;
  r[35] = std::log(c1_f / (c3_f * cap_f)) + c3_f * p_f;
  // A constant that is not a finite number would leave every state of the
  // material elastic: the parameter behind it is refused.
  auto finite = [&](std::initializer_list<int32_t> slots) {
    for (int32_t k : slots)
      if (!std::isfinite(r[k])) return false;
    return true;
  };
  if (!std::isfinite(c1_0)) return 8;                       // p_x = sig_c / 3
  if (!finite({31, 32, 33})) return c1_0 == 0.0 ? 7 : 9;    // sig_x = sig_c, or the cap
  if (!finite({34, 35, 37})) return c1_f == 0.0 ? 10 : 11;  // c1_f = 0, or the cap
  return -1;
}
