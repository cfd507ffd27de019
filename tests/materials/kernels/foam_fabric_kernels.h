// Launchers of the foam, fabric and cable point kernels of the tests
// (class-array layout: six strain, increment, stretch and stress values per
// point, the type's history values per point, one material record and one
// curve table for all points; one accumulator per point).
#pragma once

#include <cstdint>

namespace foam_fabric_kernels {

void launch_mat_foam(int n, const double* strain, const double* deps, double* stress,
                     const double* size, double* hist, const double* cmat, int32_t* counter,
                     const int32_t* lc_idat, const double* lc_val, double dt);
void launch_mat_viscous_foam(int n, const double* deps, const double* u, double* stress,
                             double* hist, const double* cmat, const double* volume, double* bfac,
                             const int32_t* lc_idat, const double* lc_val, double dt);
void launch_mat_fabric(int n, const double* strain, const double* deps, double* stress,
                       double* hist, const double* volume, const double* cmat, const double* u,
                       int32_t* counter, double dt, double t, double t0);
void launch_mat_fabric_isotropic(int n, const double* deps, double* stress, double* hist,
                                 const double* cmat, const double* u, const double* volume,
                                 double* bfac, double dt, double t);
void launch_mat_cable(int n, const double* strain, const double* u, double* stress,
                      int32_t* counter, double* hist, const double* cmat, double* gmax,
                      double* kmax);

}  // namespace foam_fabric_kernels
