// Launchers of the soil, glass and sandwich-sheet point kernels of the tests
// (MCC, GLASS and HYBRIX; class-array layout: six strain, increment and
// stress values per point, the type's history values per point, one
// material record for all points).
#pragma once

#include <cstdint>

namespace soil_glass_sandwich_kernels {

struct PointArrays {
  const double* strain;
  const double* deps;
  double* stress;
  double* hist;
  double* acc;  // two accumulators per point: shear and bulk, or bfac
  const double* volume;
};

void launch_mat_modified_cam_clay(int n, const PointArrays& a, const double* cmat);
void launch_mat_glass(int n, const PointArrays& a, const double* cmat, double dt);
void launch_mat_hybrix(int n, const PointArrays& a, const double* cmat);

}  // namespace soil_glass_sandwich_kernels
