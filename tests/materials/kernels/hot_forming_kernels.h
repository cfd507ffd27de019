// Launchers of the hot-forming point kernels of the tests (HOT_FORMING,
// HOT_FORMING_LEGACY and OSTREL; class-array layout: six strain, increment
// and stress values per point, the type's history values per point, one
// material record and one curve table for all points).
#pragma once

#include <cstdint>

namespace hot_forming_kernels {

struct PointArrays {
  const double* strain;
  const double* deps;
  double* stress;
  double* hist;
  int32_t* counter;
};

void launch_mat_hot_forming(int n, const PointArrays& a, const double* cmat,
                            const int32_t* lc_idat, const double* lc_val, double dt);
void launch_mat_hot_forming_legacy(int n, const PointArrays& a, const double* cmat,
                                   const int32_t* lc_idat, const double* lc_val, double dt,
                                   double dt_previous);
void launch_mat_ostrel(int n, const PointArrays& a, const double* cmat, const int32_t* lc_idat,
                       const double* lc_val, double dt);

}  // namespace hot_forming_kernels
