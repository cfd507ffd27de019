// The damage models: each turns the state of one integration point in one
// cycle into a new damage D (and, for some, a new second damage variable S).
// Host-and-device, no globals: the time step is an argument. p holds the
// twelve parameters of the damage property (p[0] is parameter 1).
//
// s is the deviatoric stress (tensor shears), pressure is positive in
// compression (full stress s - p 1), strain the total strain (engineering
// shears), directions three vectors of three components (material axes or
// element size vectors). Principal values come from eigen_3x3_symm_ in the
// order largest, smallest, middle.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"

namespace damage_detail {

// b when it is larger than a, else a: a NaN b leaves a.
KESTROM_HD inline double larger(double a, double b) {
  return b > a ? b : a;
}
// b when it is smaller than a, else a.
KESTROM_HD inline double smaller(double a, double b) {
  return b < a ? b : a;
}

// Full stress s - p 1.
KESTROM_HD inline void full_stress(const double* s, double pressure, double* sigma) {
  for (int i = 0; i < 3; ++i) sigma[i] = s[i] - pressure;
  for (int i = 3; i < 6; ++i) sigma[i] = s[i];
}

// Largest principal value of t and its unit direction (of two equal largest
// values, the later one in the eigenvalue order).
KESTROM_HD inline double largest_direction(const double* t, double* n) {
  double values[3], vectors[9];
  eigen_3x3_symm_(t, values, vectors);
  int k = 0;
  for (int i = 1; i < 3; ++i)
    if (values[i] >= values[k]) k = i;
  for (int i = 0; i < 3; ++i) n[i] = vectors[3 * k + i];
  return values[k];
}

// Strain tensor with half the engineering shears.
KESTROM_HD inline void tensor_strain(const double* strain, double* e) {
  for (int i = 0; i < 3; ++i) e[i] = strain[i];
  for (int i = 3; i < 6; ++i) e[i] = 0.5 * strain[i];
}

// 13.5 a b c / q^3 of three principal values.
KESTROM_HD inline double lode_xi(const double* v, double q) {
  return 13.5 * v[0] * v[1] * v[2] / (q * q * q);
}

// Length sqrt(sum (a_k . n)^2) of the three size vectors along n.
KESTROM_HD inline double size_along(const double* directions, const double* n) {
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = dot_(directions + 3 * k, n);
    sum += d * d;
  }
  return sqrt(sum);
}

// Size factor of the regularised models: (l / ratio0)^c once D >= dmg0 and
// l / ratio0 > 1 along the largest principal direction of s; else 1.
KESTROM_HD inline double size_factor(const double* s, const double* directions, double damage,
                                     double ratio0, double dmg0, double c) {
  if (!(damage >= dmg0)) return 1.0;
  double n[3];
  largest_direction(s, n);
  const double ratio = size_along(directions, n) / ratio0;
  return ratio > 1.0 ? pow(ratio, c) : 1.0;
}

// Failure strain of the Johnson-Cook criterion (steps of model 1 before D
// changes); false when the point has no increment or no effective stress.
KESTROM_HD inline bool jc_failure_strain(const double* p, const double* s, double& effective_stress,
                                         double pressure, double increment, double& rate,
                                         double temperature, double dt, double& eps_f) {
  if (increment == 0.0) return false;
  if (effective_stress == 0.0) {
    effective_stress = eff_mises_(s);
    if (effective_stress == 0.0) return false;
  }
  if (rate == 0.0) rate = increment / dt;
  const double d4 = p[3], d5 = p[4], eps0 = p[5], t0 = p[6], tm = p[7];
  const double r = d4 != 0.0 && rate > eps0 ? 1.0 + d4 * log(rate / eps0) : 1.0;
  const double h = d5 != 0.0 && t0 < tm ? 1.0 + d5 * (temperature - t0) / (tm - t0) : 1.0;
  eps_f = r * h * (p[0] + p[1] * exp(fabs(p[2]) * pressure / effective_stress));
  eps_f = larger(eps_f, p[8]);
  return true;
}

// sigma_eff dε / Wc (max(σ1, 0)/σeff + (1 - phi)(σ1 - σ3)/σeff)^gamma of the
// extended Cockcroft-Latham models.
KESTROM_HD inline double cl_extended_increment(const double* p, const double* s,
                                               double effective_stress, double pressure,
                                               double increment) {
  double v[3];
  eigval_3x3_symm_(s, v);
  const double s1 = v[0] - pressure, s3 = v[1] - pressure;
  const double base =
      larger(s1, 0.0) / effective_stress + (1.0 - p[1]) * (s1 - s3) / effective_stress;
  return effective_stress * increment / p[0] * pow(base, p[2]);
}

}  // namespace damage_detail

// Lode parameter of a stress tensor (tensor shears): 1 - 0.63622 acos(xi) of
// the principal deviator, 1 for xi >= 1, the formula's value at xi = -1 for
// xi <= -1.
KESTROM_HD inline double lode_parameter_(const double* stress) {
  double v[3];
  eigval_3x3_symm_(stress, v);
  const double mean = (v[0] + v[1] + v[2]) / 3.0;
  for (double& x : v) x -= mean;
  const double q = sqrt(1.5 * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  const double xi = damage_detail::lode_xi(v, q);
  if (xi >= 1.0) return 1.0;
  if (xi <= -1.0) return -0.9987440780668981;
  return 1.0 - 0.63622 * acos(xi);
}

// Model 1, Johnson-Cook: D += dε / εf with εf = R H (D1 + D2 exp(|D3| p / σeff)),
// at least eps_m. A zero effective stress or rate is derived and stored back.
KESTROM_HD inline void damage_jc_(const double* p, double& damage, const double* s,
                                  double& effective_stress, double pressure, double increment,
                                  double& rate, double temperature, double dt) {
  double eps_f;
  if (!damage_detail::jc_failure_strain(p, s, effective_stress, pressure, increment, rate,
                                        temperature, dt, eps_f))
    return;
  damage += increment / eps_f;
}

// Model 2, Cockcroft-Latham: plastic work of the largest principal stress over
// Wc (limited by the fracture energy when regularised, raised by the rate
// term, weighted by the Lode factor); S accumulates tensile-stress damage.
KESTROM_HD inline void damage_cl_(const double* p, double& damage, double& second, const double* s,
                                  double effective_stress, double pressure, double increment,
                                  double rate, int32_t regularise, double volume, double dt) {
  using namespace damage_detail;
  const double gi = p[1], sigs = p[2], ts = p[3], as = p[4], bs = p[5];
  double w = p[0];
  if (regularise == 1 && gi > 0.0 && volume > 0.0) {
    const double g = gi / cbrt(volume);
    w = w < g ? w : g;
  }
  if (increment == 0.0 && sigs == 0.0) return;
  double v[3];
  eigval_3x3_symm_(s, v);
  const double s1 = v[0] - pressure;
  if (increment != 0.0) {
    double u = 1.0;
    if (p[6] != 0.0) {
      const double xi = lode_xi(v, effective_stress);
      const double weight = xi > -1.0 && xi < 1.0 ? xi * xi : 1.0;
      u = 1.0 - p[6] + p[6] * weight;
    }
    if (w > 0.0) {
      if (p[8] > 0.0) w *= pow(rate / p[8] + 1.0, p[7]);
      damage += larger(s1, 0.0) * increment / (w * u);
    }
  }
  const double x = s1 + bs * pressure;
  if (sigs != 0.0 && x > sigs) {
    if (ts != 0.0)
      second += dt / ts * (as == 0.0 ? 1.0 : pow(x / sigs, as));
    else
      second = larger(second, 1.0);
  }
}

// Model 3, isotropic: S += Azek σ1+ dε, D = max(D, (Bzek σ1+ εp + S) / Wzek).
KESTROM_HD inline void damage_zek_iso_(const double* p, double& damage, double& second,
                                       const double* s, double pressure, double plastic_strain,
                                       double increment) {
  double v[3];
  eigval_3x3_symm_(s, v);
  const double s1 = damage_detail::larger(v[0] - pressure, 0.0);
  second += p[0] * s1 * increment;
  damage = damage_detail::larger(damage, (p[1] * s1 * plastic_strain + second) / p[2]);
}

// Model 4, anisotropic. Returns 1 when the strain has a shear component (the
// model does not treat it; the caller ends the run), else 0.
KESTROM_HD inline int32_t damage_zek_general_(const double* p, double& damage, double& second,
                                              const double* s, double pressure,
                                              const double* strain, double plastic_strain,
                                              double increment) {
  using namespace damage_detail;
  const double azek = p[0], bzek = p[1], czek = p[2], wzek = p[3];
  double v[3];
  eigval_3x3_symm_(s, v);
  if (azek == 0.0)
    second = 0.0;
  else
    second += larger(v[0] - pressure, 0.0) * azek * increment;
  if (strain[3] != 0.0 || strain[4] != 0.0 || strain[5] != 0.0) return 1;
  const double e_max = larger(larger(strain[0], strain[1]), strain[2]);
  double sigma[6];
  full_stress(s, pressure, sigma);
  const double rows[9] = {sigma[kXX], sigma[kXY], sigma[kXZ], sigma[kXY], sigma[kYY],
                          sigma[kYZ], sigma[kXZ], sigma[kYZ], sigma[kZZ]};
  double t[9];
  for (int i = 0; i < 3; ++i) {
    const double k = czek * (e_max - strain[i]);
    for (int j = 0; j < 3; ++j)
      t[3 * i + j] = k * rows[3 * i + j] + (i == j ? bzek * plastic_strain : 0.0);
  }
  damage = larger(damage, (max_inner_product_(t) + second) / wzek);
  return 0;
}

// Model 5, strain criteria: D recomputed from the geometric, principal,
// volumetric and deviatoric strain measures, plus S.
KESTROM_HD inline void damage_strain_(const double* p, double& damage, double second,
                                      const double* strain, double volumetric_strain) {
  using namespace damage_detail;
  const double* e = strain;
  double d = 0.0;
  if (p[0] != 0.0) {
    const double geo = sqrt(2.0 / 3.0 *
                            (e[0] * e[0] + e[1] * e[1] + e[2] * e[2] +
                             0.5 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5])));
    d = larger(0.0, geo / p[0]);
  }
  if (p[1] != 0.0 || p[2] != 0.0) {
    double t[6], v[3];
    tensor_strain(strain, t);
    eigval_3x3_symm_(t, v);
    if (p[1] != 0.0) d = larger(d, v[0] / p[1]);
    if (p[2] != 0.0) d = larger(d, v[1] / p[2]);
  }
  if (p[3] != 0.0) d = larger(d, volumetric_strain / p[3]);
  if (p[4] != 0.0) {
    const double m = (e[0] + e[1] + e[2]) / 3.0;
    const double a = e[0] - m, b = e[1] - m, c = e[2] - m;
    const double dev = sqrt(2.0 / 3.0 *
                            (a * a + b * b + c * c +
                             2.0 * (0.25 * e[3] * e[3] + 0.25 * e[4] * e[4] + 0.25 * e[5] * e[5])));
    d = larger(d, dev / p[4]);
  }
  damage = d + second;
}

// Model 6: the stress seen through the compressive-strain weights of the
// strain's principal directions; D += max(0, its largest value) dε / Wc.
KESTROM_HD inline void damage_zek_(const double* p, double& damage, const double* s,
                                   double pressure, const double* strain, double increment) {
  using namespace damage_detail;
  if (increment == 0.0) return;
  double lambda[3], vectors[9];
  eigen_3x3_symm_(strain, lambda, vectors);
  double m[9] = {};
  for (int k = 0; k < 3; ++k) {
    const double w = 1.0 + p[1] * larger(-lambda[k] - p[2], 0.0);
    const double* v = vectors + 3 * k;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[3 * i + j] += w * v[i] * v[j];
  }
  double sigma[6], seen[6], v[3];
  full_stress(s, pressure, sigma);
  transform_tensor3_(sigma, m, seen, 1);
  eigval_3x3_symm_(seen, v);
  damage += larger(0.0, v[0]) * increment / p[0];
}

// Model 7, MTSB: D += min(dε / εf, 1) with a pressure- and rate-dependent εf.
KESTROM_HD inline void damage_mtsb_(const double* p, double& damage, double pressure,
                                    double increment, double dt) {
  if (!(increment > 0.0)) return;
  double eps_f = p[0] + p[1] * pressure + (p[2] + p[3] * pressure) * (increment / dt);
  eps_f = damage_detail::larger(eps_f, 1e-20);
  damage += damage_detail::smaller(increment / eps_f, 1.0);
}

// Model 8, brittle: S from the tensile stress over the strength sigs (1 - D).
KESTROM_HD inline void damage_brittle_fracture_(const double* p, double damage, double& second,
                                                const double* s, double pressure, double dt) {
  const double sigs = p[0], ts = p[2], as = p[3], bs = p[4];
  double v[3];
  eigval_3x3_symm_(s, v);
  const double x = v[0] - (1.0 - bs) * pressure;
  const double f = damage != 0.0 ? sigs * (1.0 - damage) : sigs;
  if (ts == 0.0)
    second = damage_detail::larger(x / f, 0.0);
  else if (x > f)
    second += dt / ts * pow(x / f, as);
}

// Model 9, anisotropic Cockcroft-Latham: the critical work along the largest
// principal direction from the material axes, with a Lode weight.
KESTROM_HD inline void damage_cl_anisotropic_(const double* p, double& damage, const double* s,
                                              double pressure, double increment,
                                              const double* directions) {
  using namespace damage_detail;
  if (increment == 0.0) return;
  double sigma[6], n[3];
  full_stress(s, pressure, sigma);
  const double s1 = largest_direction(sigma, n);
  if (s1 <= 0.0) return;
  double wn2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double w = p[k] * dot_(directions + 3 * k, n);
    wn2 += w * w;
  }
  double u = 1.0;
  if (p[3] != 0.0) {
    double t[3];
    eigval_3x3_symm_(sigma, t);
    for (double& x : t) x += pressure;
    const double q = sqrt(1.5 * (t[0] * t[0] + t[1] * t[1] + t[2] * t[2]));
    if (q > 0.0) {
      const double xi = lode_xi(t, q);
      double f;
      if (xi >= 1.0)
        f = 1.0;
      else if (xi <= -1.0)
        f = 0.9974897334736983;
      else
        f = (1.0 - 0.63622 * acos(xi)) * (1.0 - 0.63622 * acos(xi));
      u = 1.0 - p[3] + p[3] * f;
    }
  }
  damage += s1 * increment / (sqrt(wn2) * u);
}

// Models 10 and 17, Cockcroft-Latham (0/45/90): the critical work
// interpolated over the angle of the largest principal direction to the first
// material axis in the plane of the first two.
KESTROM_HD inline void damage_cl_0_45_90_(const double* p, double& damage, const double* s,
                                          double pressure, double increment,
                                          const double* directions) {
  using namespace damage_detail;
  if (increment == 0.0) return;
  double sigma[6], n[3];
  full_stress(s, pressure, sigma);
  const double s1 = largest_direction(sigma, n);
  if (s1 <= 0.0) return;
  const double t = dot_(n, directions), v = dot_(n, directions + 3);
  const double r = sqrt(t * t + v * v);
  if (r == 0.0) return;
  const double c = fabs(t) / r;
  const double theta = c >= 1.0 ? 0.0 : acos(c);
  constexpr double kQuarter = 0.785398;
  double w;
  if (theta < kQuarter) {
    w = (1.0 - theta / kQuarter) * p[0] + theta / kQuarter * p[1];
  } else {
    const double phi = (theta - kQuarter) / kQuarter;
    w = (1.0 - phi) * p[1] + phi * p[2];
  }
  damage += s1 * increment * r / w;
}

// Model 11, adiabatic shear band: S relaxes with h4 and grows with the plastic
// increment weighted by Lode parameter and triaxiality; D follows S up to
// dmg_max.
KESTROM_HD inline void damage_adiabatic_shear_band_(const double* p, double& damage, double& second,
                                                    const double* s, double effective_stress,
                                                    double pressure, double increment, double dt) {
  double b = 0.0;
  if (increment > 0.0) {
    const double l = lode_parameter_(s);
    const double eta = -pressure / effective_stress;
    b = p[0] * exp(-p[1] * l * l) * (1.0 + erf(p[2] * (eta - p[3]))) * increment;
  }
  second = exp(-dt / p[4]) * second + b;
  damage = damage_detail::larger(damage, damage_detail::smaller(second, p[5]));
}

// Model 12, Hosford-Coulomb: D += dε / εf of the Hosford-Coulomb fracture
// strain with rate and temperature factors; S the relaxed tensile damage.
KESTROM_HD inline void damage_hc_(const double* p, double& damage, double& second, double rate,
                                  const double* s, double effective_stress, double pressure,
                                  double increment, double temperature, double dt) {
  using namespace damage_detail;
  const double a = p[0], b = p[1], c = p[2], n = p[3], ta = p[4], tb = p[5];
  const double sigs = p[6], ts = p[7], as = p[8], cr = p[9], edot_r = p[10];
  double v[3];
  eigval_3x3_symm_(s, v);
  if (increment != 0.0) {
    double xi = lode_xi(v, effective_stress);
    if (xi > 1.0) xi = 1.0;
    if (xi < -1.0) xi = -1.0;
    const double lambda = 1.0 - 0.63622 * acos(xi);
    const double f1 = 2.0 / 3.0 * cos(0.5236 * (1.0 - lambda));
    const double f2 = 2.0 / 3.0 * cos(0.5236 * (lambda + 3.0));
    const double f3 = 2.0 / 3.0 * cos(0.5236 * (lambda + 1.0));
    const double eta = -pressure / effective_stress;
    const double g = 2.0 * eta < 2.0 ? 2.0 * eta : 2.0;
    const double h =
        pow(0.5 * pow(fabs(f1 - f2), a) + 0.5 * pow(fabs(f2 + f3), a) + 0.5 * pow(fabs(f1 + f3), a),
            1.0 / a);
    const double bb = h + c * (f1 + g - f3);
    if (bb > 0.0) {
      double eps_f = b * pow((1.0 + c) / bb, 1.0 / n);
      if (edot_r > 0.0) eps_f *= pow(rate / edot_r + 1.0, cr);
      if (tb != 0.0 && temperature > ta) eps_f *= exp((temperature - ta) / tb);
      damage += increment / eps_f;
    }
  }
  if (sigs == 0.0) return;
  const double s1 = v[0] - pressure;
  if (ts != 0.0) {
    const double beta = exp(-dt / ts);
    const double k = floor(second);
    double q;
    if (s1 < 0.0)
      q = 0.0;
    else if (s1 <= sigs)
      q = beta * second + (1.0 - beta) * s1 / sigs;
    else
      q = beta * second + (1.0 - beta) * (as * (1.0 - exp(-(s1 - sigs) / (sigs * as))) + 1.0);
    second = q != q ? k : larger(q, k);
  } else if (s1 > sigs) {
    second = larger(second, 1.0);
  }
}

// Model 13, Xue-Wierzbicki: εf between the triaxiality branches A and B by the
// Lode parameter (a negative L enters as -|L|^(1/n)).
KESTROM_HD inline void damage_xw_(const double* p, double& damage, const double* s,
                                  double effective_stress, double pressure, double increment) {
  const double eta = -pressure / effective_stress;
  const double a = p[0] * exp(-p[1] * eta);
  const double b = p[2] * exp(-p[3] * eta);
  const double l = lode_parameter_(s);
  const double root = l < 0.0 ? -pow(-l, 1.0 / p[4]) : pow(l, 1.0 / p[4]);
  const double eps_f = a - (a - b) * pow(1.0 - root, p[4]);
  damage += increment / eps_f;
}

// Model 14, Cockcroft-Latham with the element-size factor.
KESTROM_HD inline void damage_cl_regularize_(const double* p, double& damage, const double* s,
                                             double pressure, double increment,
                                             const double* directions) {
  using namespace damage_detail;
  if (increment == 0.0) return;
  double v[3];
  eigval_3x3_symm_(s, v);
  const double s1 = v[0] - pressure;
  const double f = size_factor(s, directions, damage, p[1], p[2], p[3]);
  damage += f * larger(s1, 0.0) * increment / p[0];
}

// Model 15, Goldthorpe: S the void growth under tension, D = S plus the
// shear term (A / S0) (εmax - εmin) / 2.
KESTROM_HD inline void damage_goldthorpe_(const double* p, double& damage, double& second,
                                          double effective_stress, double pressure,
                                          const double* strain, double increment) {
  if (increment != 0.0 && pressure < 0.0) {
    const double eta = -pressure / effective_stress;
    second += 0.67 * exp(1.5 * eta - 0.03999999910593033 * pow(eta, -1.5)) * increment / p[0];
  }
  double t[6], v[3];
  damage_detail::tensor_strain(strain, t);
  eigval_3x3_symm_(t, v);
  damage = second + p[1] / p[0] * 0.5 * (v[0] - v[1]);
}

// Model 16, Johnson-Cook with the element-size factor, full at triaxiality
// 1/3 and above, fading to none at triaxiality 0.
KESTROM_HD inline void damage_jc_regularize_(const double* p, double& damage, const double* s,
                                             double& effective_stress, double pressure,
                                             double increment, double& rate, double temperature,
                                             const double* directions, double dt) {
  using namespace damage_detail;
  double eps_f;
  if (!jc_failure_strain(p, s, effective_stress, pressure, increment, rate, temperature, dt, eps_f))
    return;
  double f = 1.0;
  if (damage >= p[10]) {
    const double full = size_factor(s, directions, damage, p[9], p[10], p[11]);
    const double r = pressure / effective_stress;
    if (r <= -1.0 / 3.0) {
      f = full;
    } else {
      const double x = 3.0 * (r + 1.0 / 3.0);
      f = x < 1.0 ? full * (1.0 - x) + x : 1.0;
    }
  }
  damage += f * increment / eps_f;
}

// Model 18, extended Cockcroft-Latham.
KESTROM_HD inline void damage_cl_extended_(const double* p, double& damage, const double* s,
                                           double effective_stress, double pressure,
                                           double increment) {
  if (increment == 0.0 || effective_stress <= 0.0) return;
  damage += damage_detail::cl_extended_increment(p, s, effective_stress, pressure, increment);
}

// Model 19, extended Cockcroft-Latham with the element-size factor.
KESTROM_HD inline void damage_cl_extended_regularize_(const double* p, double& damage,
                                                      const double* s, double effective_stress,
                                                      double pressure, double increment,
                                                      const double* directions) {
  using namespace damage_detail;
  if (increment == 0.0) return;
  const double f = size_factor(s, directions, damage, p[3], p[4], p[5]);
  if (effective_stress <= 0.0) return;
  damage += f * cl_extended_increment(p, s, effective_stress, pressure, increment);
}
