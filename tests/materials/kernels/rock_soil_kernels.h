// Launchers of the rock and soil point kernels of the tests (HOEK_BROWN,
// GRANULAR_CAP, GRANULAR, MMC; class-array layout: six strain, increment and
// stress values per point, the type's history values per point, one
// material record and one curve table for all points).
#pragma once

#include <cstdint>

namespace rock_soil_kernels {

struct PointArrays {
  const double* strain;
  const double* deps;
  double* stress;
  double* hist;
  double* acc;  // two accumulators per point: bulk and bfac (MMC)
};

void launch_mat_hoek_brown(int n, const PointArrays& a, const double* cmat);
void launch_mat_granular_cap(int n, const PointArrays& a, const double* cmat,
                             const int32_t* lc_idat, const double* lc_val);
void launch_mat_soil(int n, const PointArrays& a, const double* cmat, const int32_t* lc_idat,
                     const double* lc_val);
void launch_mat_mmc(int n, const PointArrays& a, const double* cmat, double dt, bool first);

}  // namespace rock_soil_kernels
