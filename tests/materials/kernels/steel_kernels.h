// Launchers of the steel point kernels of the tests (HSS, FORMING, FORMING_R
// and TRIP; class-array layout: six strain, increment and stress values per
// point, the type's history values per point, one material record and one
// curve table for all points; per-point outputs).
#pragma once

#include <cstdint>

namespace steel_kernels {

struct PointArrays {
  const double* strain;
  const double* deps;
  double* stress;
  double* hist;
  int32_t* flag;  // counter or fail flag
  double* out1;   // relaxation or shear
  double* out2;   // damping or bulk
};

void launch_mat_hss(int n, const PointArrays& a, const double* cmat, const int32_t* lc_idat,
                    const double* lc_val, double dt);
void launch_mat_forming(int n, const PointArrays& a, const double* cmat, const int32_t* lc_idat,
                        const double* lc_val);
void launch_mat_forming_r(int n, const PointArrays& a, const double* cmat, const int32_t* lc_idat,
                          const double* lc_val);
void launch_mat_trip(int n, const PointArrays& a, const double* cmat, const int32_t* lc_idat,
                     const double* lc_val);

}  // namespace steel_kernels
