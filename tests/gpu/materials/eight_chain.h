// The closed form of the eight-chain rubbers in uniaxial stretch, the known
// answer both Bergstrom-Boyce device tests check their points against.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "gpu/materials/mat_device_group.h"

// L^-1(x) by bisection of coth(b) - 1/b = x.
inline double inverse_langevin(double x) {
  double lo = 1e-9, hi = 1e3;
  for (int k = 0; k < 200; ++k) {
    const double b = 0.5 * (lo + hi);
    (1.0 / std::tanh(b) - 1.0 / b < x ? lo : hi) = b;
  }
  return 0.5 * (lo + hi);
}

// Every point of g after a uniaxial stretch F = diag(l, 1, 1) of one
// network of modulus mu and locking stretch lock: the stress
// mu / (J lambda) L^-1(lambda / lock) / L^-1(1 / lock) dev(B-bar) plus
// K ln J on the normals, lambda^2 = tr(B-bar) / 3 (within the accuracy of the
// models' approximation of L^-1), and the chain stretch lambda in history
// slot `chain`.
inline void expect_eight_chain_uniaxial(MatGroup& g, double l, double mu, double lock, double bulk,
                                        int chain) {
  const double j = l, b11 = l * l / std::cbrt(j * j), b22 = 1.0 / std::cbrt(j * j);
  const double lambda = std::sqrt((b11 + 2.0 * b22) / 3.0);
  const double f =
      mu / (j * lambda) * inverse_langevin(lambda / lock) / inverse_langevin(1.0 / lock);
  const double p = bulk * std::log(l);
  const double sxx = f * 2.0 / 3.0 * (b11 - b22) + p, syy = -f / 3.0 * (b11 - b22) + p;
  for (size_t q = 0; q < g.points(); ++q) {
    EXPECT_NEAR(g.stress[6 * q], sxx, 5e-3 * std::fabs(sxx - p)) << l;
    EXPECT_NEAR(g.stress[6 * q + 1], syy, 5e-3 * std::fabs(syy - p)) << l;
    EXPECT_EQ(g.stress[6 * q + 1], g.stress[6 * q + 2]);
    EXPECT_EQ(g.stress[6 * q + 3], 0.0);
    EXPECT_NEAR(g.hist(q)[chain], lambda, 1e-14 * lambda);
  }
}
