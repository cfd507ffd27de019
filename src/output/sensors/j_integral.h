// The J-integral's flux at one integration point, shared with its tests.
#pragma once

#include <array>

namespace jintegral {

// What the flux reads of one integration point: stress in global axes (xx,
// yy, zz, xy, yz, zx), deformation gradient (by columns), position, internal
// energy and volume.
struct PointState {
  double stress[6] = {};
  double fmat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double x[3] = {};
  double energy = 0.0, volume = 1.0;
};

// (e / V) n1 - t . du/dx1 in the crack-front frame (e1 along the crack, e3
// along the front), with n the radial unit normal of the point about the
// front: the integrand of J per unit of cylinder area. 0 on the front itself.
double point_flux(const PointState& s, const std::array<double, 3>& origin,
                  const std::array<double, 3>& e1, const std::array<double, 3>& e2,
                  const std::array<double, 3>& e3);

}  // namespace jintegral
