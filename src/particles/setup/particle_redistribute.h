// Grading of the particle size inside particle-domain sub-domains
// (PARTICLE_REDISTRIBUTE).
#pragma once

namespace pdomain {

// The cubic spline kernel of support h at distance d: with q = d / h,
// 8 / (pi h^3) (1 - 6 q^2 + 6 q^3) below 1/2, 16 / (pi h^3) (1 - q)^3 below 1,
// 0 beyond. Its integral over the ball of radius h is 1.
double redistribution_kernel(double d, double h);

// Relaxation iterations per command.
inline constexpr int kRedistributionIterations = 500;

}  // namespace pdomain
