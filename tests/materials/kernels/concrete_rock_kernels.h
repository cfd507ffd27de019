// Launchers of the concrete point kernels of the tests (CONCRETE_2017 and
// 2018, MMC_OST, MM_CONCRETE; class-array layout: six strain, increment and
// stress values per point, the type's history values per point, two
// accumulators per point (bulk, bfac), one material record and one curve
// table for all points).
#pragma once

#include <cstdint>

namespace concrete_rock_kernels {

struct PointArrays {
  const double* strain;
  const double* deps;
  double* stress;
  double* hist;
  double* acc;
};

struct Clock {
  double dt, time, start_time;
};

void launch_mat_concrete(int n, const PointArrays& a, const double* cmat, Clock clock,
                         bool is_2018);
void launch_mat_mmc_ost(int n, const PointArrays& a, const double* cmat, Clock clock,
                        const int32_t* lc_idat, const double* lc_val);
void launch_mat_mm_concrete(int n, const PointArrays& a, const double* cmat, Clock clock,
                            const int32_t* lc_idat, const double* lc_val);

}  // namespace concrete_rock_kernels
