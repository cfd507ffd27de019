// The equivalent box of a fragment: for a uniform box of edges a, b, c the
// principal moments are M (b^2 + c^2) / 12 and so on, so the square roots of
// the combinations lambda_j + lambda_k - lambda_i are proportional to its
// edges; the box is scaled to the fragment's volume.
#include "analyses/fragment_model.h"

#include <algorithm>
#include <cmath>

#include "numerics.h"

void write_fragment_model_(int32_t, int32_t, int32_t, const float*, const float*, const float*,
                           float, double volume, const double* inertia, float* shape) {
  std::fill(shape, shape + 9, 0.0f);
  // xx, yy, zz, xy, yz, zx of the tensor stored column by column.
  double t[6] = {inertia[0], inertia[4], inertia[8], inertia[3], inertia[7], inertia[2]};
  double s = 0.0;
  for (double v : t) s = std::max(s, std::abs(v));
  if (!(s > 0.0) || !std::isfinite(s)) return;
  for (double& v : t) v /= s;
  double lambda[3], axes[9];
  eigval_3x3_symm_(t, lambda);
  eigvec_3x3_symm_(t, lambda, axes);
  for (double& l : lambda) l *= s;
  // Combinations that rounding leaves slightly negative are taken as 0.
  const double h[3] = {std::sqrt(std::max(0.0, lambda[1] + lambda[2] - lambda[0])),
                       std::sqrt(std::max(0.0, lambda[0] + lambda[2] - lambda[1])),
                       std::sqrt(std::max(0.0, lambda[0] + lambda[1] - lambda[2]))};
  const double product = h[0] * h[1] * h[2];
  if (!(product > 0.0) || !(volume > 0.0)) return;
  const double c = std::pow(volume / product, 0.3333333333333333);
  float out[9];
  for (int k = 0; k < 3; ++k) {
    const double edge = 2.0 * (0.5 * c * h[k]);
    for (int i = 0; i < 3; ++i) out[3 * k + i] = static_cast<float>(edge * axes[3 * k + i]);
  }
  for (float v : out)
    if (!std::isfinite(v)) return;
  std::copy(out, out + 9, shape);
}
