// Per-element and per-face arithmetic of heat conduction on plain values, shared
// by the host passes and the device: the decay of the point temperatures
// towards the element mean, the face conductivity and the heat that crosses a
// face in one heat step.
#pragma once

#include <cmath>

#ifndef KESTROM_HD
#ifdef __CUDACC__
#define KESTROM_HD __host__ __device__
#else
#define KESTROM_HD
#endif
#endif

namespace conduction {

// Words of the conduction records, counted from 0.
inline constexpr int kElementInts = 22;
inline constexpr int kElementReals = 10;
inline constexpr int kFaceInts = 10;
inline constexpr int kFaceReals = 10;
// Element integers: index, class, temperature slot, conductivity and heat
// capacity curves, face count, six face numbers, their six local numbers.
inline constexpr int kElement = 0;
inline constexpr int kClass = 1;
inline constexpr int kSlot = 2;
inline constexpr int kConductivityCurve = 3;
inline constexpr int kCapacityCurve = 4;
inline constexpr int kFaceSlots = 9;
inline constexpr int kFaceFirst = 10;
inline constexpr int kLocalFirst = 16;
inline constexpr int kMaxFaces = 6;
// Element reals: conductivity, heat capacity (without the curve factor when a
// curve is given), mean temperature at the start of the step, new mean
// temperature, trial change of the iterate scheme.
inline constexpr int kConductivity = 0;
inline constexpr int kCapacity = 1;
inline constexpr int kMeanStart = 2;
inline constexpr int kMeanNew = 3;
inline constexpr int kTrial = 4;
// Face integers: global face, elements A and B, their conductivity curves.
inline constexpr int kFace = 0;
inline constexpr int kFirst = 1;
inline constexpr int kSecond = 2;
inline constexpr int kFirstCurve = 3;
inline constexpr int kSecondCurve = 4;
// Face reals: face conductivity, face temperature.
inline constexpr int kFaceConductivity = 0;
inline constexpr int kFaceTemperature = 1;

// The harmonic mean of two conductivities, 0 unless both are positive (with
// one of them 0 the mean is 0 anyway; a negative one carries no heat).
KESTROM_HD inline double harmonic_mean(double a, double b) {
  return a > 0.0 && b > 0.0 ? 2.0 * a * b / (a + b) : 0.0;
}

// Factor by which the deviation of a point temperature from the element mean
// shrinks over dt: exp(-12 k dt L / C).
KESTROM_HD inline double decay_factor(double k, double dt, double length, double capacity) {
  return std::exp(-12.0 * k * dt * length / capacity);
}

// Heat through one face of the hotter element over dt (0 when the face does
// not lie downhill of the element centre). g: the element's temperature
// gradient; x: offset of the face centre; normal_g: |n . g| with n the unit
// face normal; half: half the difference of the two mean temperatures; kf:
// the face conductivity; area: the face area.
KESTROM_HD inline double face_heat(const double* g, const double* x, double normal_g, double half,
                                   double kf, double area, double dt) {
  const double gx = g[0] * x[0] + g[1] * x[1] + g[2] * x[2];
  if (gx >= 0.0) return 0.0;
  const double gn = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  const double gl = gn > 1e-20 ? gn : 1e-20;
  const double along = std::fabs(gx / gl);
  const double d = along > 1e-20 ? along : 1e-20;
  const double limit = half / d;
  const double r = gn <= limit ? 1.0 : limit / gn;
  const double xn = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  const double excess = half + gx > 0.0 ? half + gx : 0.0;
  return (normal_g * r + 0.5 * excess / xn) * kf * area * dt;
}

// The heat of the second pass of the iterate scheme: damped by
// (1 - exp(-beta dt)) / (beta dt) when the relaxation rate beta exceeds 1.
KESTROM_HD inline double damped_heat(double q, double beta, double dt) {
  if (!(beta > 1.0)) return q;
  const double bt = beta * dt;
  return q * (1.0 - std::exp(-bt)) / bt;
}

}  // namespace conduction
