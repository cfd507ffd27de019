// Laws of the soil grains and of the explosive particles as host-and-device
// bodies on plain values: the contact force of one soil pair (linear spring,
// linear damper and a Coulomb friction spring with a shear cap), the power
// term of the friction and damping work, and the kinetic temperature of a
// neighbourhood of gas particles. Nothing is allocated or kept between calls.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"

namespace soil_law {

// Forces of one pair, all on the second particle j (the first particle i
// takes their opposites), and the elastic energy of the normal spring.
struct PairForce {
  double total[3];     // normal + damping + friction
  double friction[3];  // tangential spring force
  double damping[3];   // normal damping force
  double elastic;      // 1/2 k overlap^2
};

// Contact of two grains of radii ri, rj whose centres lie d apart along the
// unit vector n (from i to j), with the relative velocity vrel = vj - vi and
// the pair values k (stiffness), mu (friction), c (damping) and cap (shear
// cap). The tangential spring carries the stretch of the earlier cycles: the
// tangential relative displacement of the previous step dt_old is added to
// it, and its length is limited by the Coulomb bound mu overlap (spring force
// at most mu |normal force|) and by the cap, cap mu (ri + rj). With mu = 0
// there is no friction and the spring is left as it is.
KESTROM_HD inline PairForce pair_force(double ri, double rj, const double* n, const double* vrel,
                                       double d, double k, double mu, double c, double cap,
                                       double dt_old, double* spring) {
  PairForce f{};
  const double overlap = fmax(0.0, ri + rj - d);
  const double w = vrel[0] * n[0] + vrel[1] * n[1] + vrel[2] * n[2];
  double normal[3], tangential[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < 3; ++a) {
    normal[a] = k * overlap * n[a];
    f.damping[a] = -c * w * n[a];
  }
  if (mu != 0.0) {
    for (int a = 0; a < 3; ++a) spring[a] += (vrel[a] - w * n[a]) * dt_old;
    double direction[3] = {spring[0], spring[1], spring[2]}, length = 0.0;
    normalize_(direction, length);
    length = fmin(fmin(length, mu * overlap), cap * mu * (ri + rj));
    for (int a = 0; a < 3; ++a) {
      spring[a] = direction[a] * length;
      tangential[a] = -k * spring[a];
    }
  }
  for (int a = 0; a < 3; ++a) {
    f.friction[a] = tangential[a];
    f.total[a] = normal[a] + f.damping[a] + tangential[a];
  }
  f.elastic = 0.5 * k * overlap * overlap;
  return f;
}

// x rounded to a 32-bit real. On the host the value passes through a
// register the compiler cannot see into: GCC 12 at -O2 drops the rounding
// of a float term added to a double sum inside a vectorised loop.
KESTROM_HD inline float round_to_float(double x) {
  float y = static_cast<float>(x);
#if !defined(__CUDA_ARCH__) && (defined(__x86_64__) || defined(__i386__))
  __asm__("" : "+x"(y));
#endif
  return y;
}

// Work of a force f on a particle moving with v over the time h, rounded to
// a 32-bit real as the work totals take it.
KESTROM_HD inline float work_term(const float* f, const float* v, double h) {
  const double power = double{f[0]} * v[0] + double{f[1]} * v[1] + double{f[2]} * v[2];
  return round_to_float(power * h);
}

}  // namespace soil_law
