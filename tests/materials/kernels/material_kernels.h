// Launchers of the material point kernels of the tests (class-array layout:
// six strain, increment and stress values per point, the type's history
// count per point, one material record for all points).
#pragma once

#include <cstdint>

namespace material_kernels {

void launch_mat_elastic(int n, const double* strain, const double* deps, double* stress,
                        int32_t* counter, double* hist, const double* cmat, double* shear,
                        double* bulk, double* bfac, double dt);
void launch_mat_jc(int n, const double* strain, const double* deps, double* stress,
                   int32_t* counter, double* hist, const double* cmat, double dt);
void launch_init_mat_elastic(int n, const double* cmat, double* stress, const double* strain,
                             double* hist, double* xi);
void launch_init_mat_jc(int n, const double* cmat, double* stress, double* hist);
// Generalised Tresca check and return (exponent m, yield stress sigma_y,
// hardening h) of deviators s, six values per point, with the plastic
// increment out; then the derived values of the returned stress (twelve
// floats per point).
void launch_tresca_return(int n, int m, double g_mod, double sigma_y, double h, double* s,
                          double* deps_p, float* values);

}  // namespace material_kernels
