// The equivalent box of a fragment: for a uniform box of edges a, b, c the
// principal moments are M (b^2 + c^2) / 12 and so on, so the square roots of
// the combinations lambda_j + lambda_k - lambda_i are proportional to its
// edges; the box is scaled to the fragment's volume.
//
// Written as keyword text, fragment f becomes the coordinate system f at its
// centre along its box axes, the box geometry f and the one-element box
// component f of part f in that system, and the initial velocity of part f:
// the fragment's velocity and its spin about its centre.
#include "analyses/fragment_model.h"

#include <algorithm>
#include <cmath>

#include "fortio.h"
#include "numerics.h"
#include "units.h"

namespace {

constexpr int32_t kFirstFragmentUnit = 600;

// The fragment as keyword text on its unit.
void write_fragment_text(int unit, int32_t f, const float* cog, const float* velo,
                         const float* spin, const double* axes, const double* half) {
  if (!unit_is_open(unit)) return;
  constexpr std::string_view kSixReals = "(e16.8e3,5(\",\",e16.8e3))";
  const double c[3] = {cog[0], cog[1], cog[2]};
  unit_write_line(unit, "*COORDINATE_SYSTEM_FIXED");
  fwrite_unit(unit, "(i10,3(\",\",e16.8e3))", {f, c[0], c[1], c[2]});
  fwrite_unit(unit, kSixReals, {axes[0], axes[1], axes[2], axes[3], axes[4], axes[5]});
  unit_write_line(unit, "*GEOMETRY_BOX");
  fwrite_unit(unit, "(i10,\",\",i10)", {f, f});
  fwrite_unit(unit, kSixReals, {-half[0], -half[1], -half[2], half[0], half[1], half[2]});
  unit_write_line(unit, "*COMPONENT_BOX");
  fwrite_unit(unit, "(i10,5(\",\",i10))", {f, f, 1, 1, 1, f});
  fwrite_unit(unit, kSixReals, {-half[0], -half[1], -half[2], half[0], half[1], half[2]});
  unit_write_line(unit, "*INITIAL_VELOCITY");
  fwrite_unit(unit, "(i10,\",\",i10,6(\",\",e16.8e3))",
              {6, f, static_cast<double>(velo[0]), static_cast<double>(velo[1]),
               static_cast<double>(velo[2]), static_cast<double>(spin[0]),
               static_cast<double>(spin[1]), static_cast<double>(spin[2])});
  fwrite_unit(unit, "(e16.8e3,2(\",\",e16.8e3))", {c[0], c[1], c[2]});
}

}  // namespace

void write_fragment_model_(int32_t fragment, int32_t file_class, int32_t write_flag,
                           const float* cog, const float* velo, const float* spin, float,
                           double volume, const double* inertia, float* shape) {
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
  double half[3];
  for (int k = 0; k < 3; ++k) {
    half[k] = 0.5 * c * h[k];
    const double edge = 2.0 * half[k];
    for (int i = 0; i < 3; ++i) out[3 * k + i] = static_cast<float>(edge * axes[3 * k + i]);
  }
  for (float v : out)
    if (!std::isfinite(v)) return;
  std::copy(out, out + 9, shape);
  if (write_flag == 1)
    write_fragment_text(kFirstFragmentUnit + file_class, fragment, cog, velo, spin, axes, half);
}
