// Launchers of the concrete point kernels of the tests (class-array layout:
// six strain, increment and stress values per point, the history of the type
// per point, one material record for all points).
#pragma once

#include <cstdint>

namespace concrete_kernels {

void launch_mat_concrete_2021(int n, const double* strain, const double* deps, double* stress,
                              double* hist, const double* cmat, double* bulk, double* bfac,
                              double dt, double time, double start_time);
// lc_idat, lc_val: the curve table of the record's "lcid" (may be null without one).
void launch_mat_jhc_concrete(int n, const double* strain, const double* deps, double* stress,
                             int32_t* fail, double* hist, const double* cmat, double* bulk,
                             double dt, const int32_t* lc_idat, const double* lc_val);
void launch_mat_mhjc_concrete(int n, const double* strain, const double* deps, double* stress,
                              double* hist, const double* cmat, double* bulk, double dt);

}  // namespace concrete_kernels
