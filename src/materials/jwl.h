// The JWL form shared by the explosive models: pressure and bulk stiffness
// of a JWL equation of state at relative volume v, internal energy per unit
// current volume e (and pressure p).
#pragma once

#include <cmath>

#include "numerics.h"

KESTROM_HD inline double jwl_bulk_(double a, double b, double r1, double r2, double omega, double v,
                                   double e, double p) {
  const double k = (r1 - omega / v - omega / (r1 * v * v)) * a * std::exp(-r1 * v) +
                   (r2 - omega / v - omega / (r2 * v * v)) * b * std::exp(-r2 * v) +
                   omega * (e + p);
  return k > 0.0 ? k : 0.0;
}

// Pressure of a JWL equation of state at relative volume v and internal
// energy per unit current volume e.
KESTROM_HD inline double jwl_pressure_(double a, double b, double r1, double r2, double omega,
                                       double v, double e) {
  return a * (1.0 - omega / (r1 * v)) * std::exp(-r1 * v) +
         b * (1.0 - omega / (r2 * v)) * std::exp(-r2 * v) + omega * e;
}
