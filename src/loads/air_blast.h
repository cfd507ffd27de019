// Empirical air-blast model: pressure of a TNT charge at a point from the
// charge mass, the path length, the angle of incidence and the time, and the
// arrival time of the shock. The blast curves are polynomials in ln Z of the
// scaled distance Z = R / W^(1/3) (m/kg^(1/3)) for a hemispherical surface
// burst; a free-air burst is a surface burst of 1/1.8 of the mass, ground
// reflection an image charge loaded by the same routine.
//
// The curves work in SI units; the caller passes the model's unit factors
// (model units per SI unit). Both routines keep no state and allocate
// nothing: they run for every air-blast face record in every cycle.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/qualifiers.h"

// Model units per SI unit of length (m), time (s), stress (Pa), velocity
// (m/s) and impulse per area (Pa s).
struct BlastUnits {
  double length = 1.0, time = 1.0, stress = 1.0, velocity = 1.0, impulse = 1.0;
};

// The factors of the model's unit system (all 1 in SI or without a system).
BlastUnits blast_model_units();

namespace blast_detail {

// The fits were made in single precision: their coefficients are the decimal
// values rounded to 32 bits, then used in double precision.
KESTROM_HD constexpr double f32(float v) {
  return static_cast<double>(v);
}

template <int N>
KESTROM_HD inline double fit(const double (&c)[N], double l) {
  double s = c[N - 1];
  for (int k = N - 2; k >= 0; --k) s = s * l + c[k];
  return exp(s);
}

}  // namespace blast_detail

// Reflected overpressure (kPa) of a surface burst at scaled distance z.
KESTROM_HD inline double blast_reflected_kpa(double z) {
  using blast_detail::f32;
  constexpr double near[7] = {f32(9.006f),   f32(-2.6893f), f32(-0.6295f), f32(0.1011f),
                              f32(0.29255f), f32(0.13505f), f32(0.019736f)};
  constexpr double far[7] = {f32(8.8396f),  f32(-1.733f),  f32(-2.64f),  f32(2.293f),
                             f32(-0.8232f), f32(0.14247f), f32(-0.0099f)};
  const double l = log(z);
  return z < 2.0 ? blast_detail::fit(near, l) : blast_detail::fit(far, l);
}

// Incident (side-on) overpressure (kPa) of a surface burst.
KESTROM_HD inline double blast_incident_kpa(double z) {
  using blast_detail::f32;
  constexpr double near[5] = {f32(7.2106f), f32(-2.1069f), f32(-0.3229f), f32(0.1117f),
                              f32(0.0685f)};
  constexpr double mid[5] = {f32(7.5938f), f32(-3.0523f), f32(0.40977f), f32(0.0261f),
                             f32(-0.01267f)};
  constexpr double far[2] = {f32(6.0536f), f32(-1.4066f)};
  const double l = log(z);
  if (z < 2.9) return blast_detail::fit(near, l);
  if (z < 23.8) return blast_detail::fit(mid, l);
  return blast_detail::fit(far, l);
}

// Positive-phase duration per cube root of mass (ms/kg^(1/3)).
KESTROM_HD inline double blast_duration_scaled(double z) {
  using blast_detail::f32;
  constexpr double near[6] = {f32(0.5426f),  f32(3.2299f),  f32(-1.5931f),
                              f32(-5.9667f), f32(-4.0815f), f32(-0.9149f)};
  constexpr double mid[6] = {f32(0.544f),   f32(2.7082f),  f32(-9.7354f),
                             f32(14.3425f), f32(-9.7791f), f32(2.8535f)};
  constexpr double far[6] = {f32(-2.4608f), f32(7.1639f),   f32(-5.6215f),
                             f32(2.2711f),  f32(-0.44994f), f32(0.03486f)};
  const double l = log(z);
  if (z < 1.02) return blast_detail::fit(near, l);
  if (z < 2.8) return blast_detail::fit(mid, l);
  return blast_detail::fit(far, l);
}

// Reflected impulse per cube root of mass (kPa ms/kg^(1/3)).
KESTROM_HD inline double blast_impulse_scaled(double z) {
  using blast_detail::f32;
  constexpr double c[4] = {f32(6.7853f), f32(-1.3466f), f32(0.101f), f32(-0.01123f)};
  return blast_detail::fit(c, log(z));
}

// Arrival time (s) of the shock at scaled distance z for the cube root w3 of
// the effective charge mass. The two fits cover 0.06 <= z <= 40 and meet at
// z = 1.59; outside that range a linear form with an error-function start.
KESTROM_HD inline double load_air_blast_time_(double z, double w3) {
  using blast_detail::f32;
  if (z >= f32(0.06f) && z <= 40.0) {
    const double near[6] = {-0.7604, 1.8058, 0.1257, -f32(0.0437f), -0.031, -f32(0.00669f)};
    const double far[6] = {-0.7137, 1.5732, 0.5561, -f32(0.4213f), 0.1054, -f32(0.00929f)};
    const double l = log(z);
    const double scaled = z < 1.59 ? blast_detail::fit(near, l) : blast_detail::fit(far, l);
    return f32(0.001f) * scaled * w3;
  }
  const double t = 0.0024 * z - 0.0037 * erf(0.38 * z) - 0.0002;
  return (t > 0.0 ? t : 0.0) * w3;
}

// Cube root of the effective charge mass: a surface burst (burst != 0) uses
// the mass itself, a free-air burst 1/1.8 of it (0.82207 = (1/1.8)^(1/3)).
KESTROM_HD inline double blast_effective_cbrt(double w, int32_t burst) {
  return burst != 0 ? cbrt(w) : 0.82207 * cbrt(w);
}

// Pressure (model units) at model time t of charge w (kg TNT) detonated at
// model time -tshift, at path length r (model length) and angle of incidence
// theta (radians between the outward face normal and the direction towards
// the source); burst 0 is a free-air burst, any other value a surface burst.
// Positive is overpressure; 0 before the arrival and after the negative
// phase. Once the shock has arrived, b receives the decay coefficient of the
// positive phase.
KESTROM_HD inline double air_blast_pressure_(double w, double tshift, double r, double& b,
                                             double theta, int32_t burst, double t,
                                             const BlastUnits& u) {
  if (r == 0.0 || w == 0.0) return 0.0;
  const double w3 = blast_effective_cbrt(w, burst);
  const double z = r / (u.length * w3);
  const double ta = load_air_blast_time_(z, w3) * u.time;
  if (ta > t + tshift) return 0.0;
  const double half = burst != 0 ? 0.5 : 1.0;
  const double pr = 1000.0 * half * blast_reflected_kpa(z) * u.stress;
  const double pso = 1000.0 * half * blast_incident_kpa(z) * u.stress;
  const double td = 0.001 * blast_duration_scaled(z) * w3 * u.time;
  const double ir = half * blast_impulse_scaled(z) * w3 * u.impulse;
  // Decay of the Friedlander wave that carries the same impulse.
  const double x = pr * td / ir;
  const double root = x * x / 4.0 - x;
  b = root > 0.0 ? x / 2.0 + sqrt(root) : x / 2.0;
  const double tau = t + tshift - ta;
  const double cosine = cos(theta);
  const double peak = pso + (pr - pso) * (cosine > 0.0 ? cosine : 0.0);
  if (tau < td) return peak * (1.0 - tau / td) * exp(-b * tau / td);
  double tn;  // negative-phase duration (s)
  if (z < 0.3)
    tn = w3 * 0.0104;
  else if (z < 1.9)
    tn = w3 * (0.003125 * log(z) + 0.01201);
  else
    tn = w3 * 0.0139;
  const double sigma = (tau - td) / (u.time * tn);
  if (sigma >= 1.0) return 0.0;
  const double shape =
      0.5 * (1.0 - exp(-1.3 * z)) + 1.5 * (1.0 - exp(-blast_detail::f32(0.042f) * z));
  return -4.0 * (sigma - sigma * sigma) * (peak / pr) * (1.5 * ir / (u.time * tn)) * shape;
}
