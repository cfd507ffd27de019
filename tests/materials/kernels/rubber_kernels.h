// Launchers of the YEOH, MOONEY_RIVLIN and MULTILAYER_ORTHOTROPIC point
// kernels of the tests (class-array layout: six strain, increment and stress
// values and nine deformation-gradient values per point, the history of the
// type per point, one material record and one curve table for all points).
#pragma once

#include <cstdint>

namespace rubber_kernels {

void launch_mat_yeoh(int n, const double* strain, const double* deps, double* stress,
                     const double* fmat, double* hist, const double* cmat, double* shear,
                     double* bfac, int32_t* counter, const int32_t* lc_idat, const double* lc_val,
                     double dt);
void launch_mat_mooney_rivlin(int n, const double* strain, const double* deps, double* stress,
                              const double* fmat, double* hist, const double* cmat, double* bfac,
                              const int32_t* lc_idat, const double* lc_val, double dt);
void launch_mat_ml_orthotropic(int n, const double* strain, const double* deps, double* stress,
                               int32_t* counter, double* hist, const double* cmat, double dt_mean);
// Start-up values of one record (one thread): xi of each model, and the
// laminate's record part applied to its record.
void launch_rubber_startup(const double* yeoh, const double* mooney, double* laminate, double* xi);

}  // namespace rubber_kernels
