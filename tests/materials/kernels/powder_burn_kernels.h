// Launcher of the powder-burn propellant point kernel of the tests
// (class-array layout: six strain, increment and stress values per point,
// seven history values per point, one material record for all points).
#pragma once

#include <cstdint>

namespace powder_burn_kernels {

struct PointArrays {
  const double* strain;
  const double* deps;
  double* stress;
  double* hist;
  int32_t* counter;
};

void launch_mat_powder_burn(int n, const PointArrays& a, const double* cmat, double dt);

}  // namespace powder_burn_kernels
