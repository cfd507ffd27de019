// Launchers of the METAL and Mie-Grueneisen point kernels of the tests
// (class-array layout: six strain, increment and stress values per point, 31
// history values per point, one material record and one curve table for all
// points).
#pragma once

#include <cstdint>

namespace metal_kernels {

void launch_mat_metal(int n, const double* strain, const double* deps, double* stress,
                      int32_t* counter, double* hist, const double* cmat, const double* volume,
                      const int32_t* lc_idat, const double* lc_val, double dt);
void launch_init_mat_metal(int n, const double* cmat, double* stress, double* hist,
                           const int32_t* lc_idat, const double* lc_val);
// One element of eight points per thread: pressure, bulk and xi out.
void launch_eos_gruneisen(int elements, double* stress, const double* deps, const double* volume,
                          const double* volume0, const double* eos, const double* cmat,
                          double* pressure, const double* energy, double* bulk, double* xi,
                          double* size, double dt);

}  // namespace metal_kernels
