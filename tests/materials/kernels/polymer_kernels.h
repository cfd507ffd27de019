// Launchers of the BB, BERGSTROM_BOYCE and TISSUE_DISPERSED point kernels of
// the tests (class-array layout: six strain, increment and stress values,
// nine deformation-gradient and six stretch values per point, the history of
// the type per point, one material record and one curve table for all
// points).
#pragma once

#include <cstdint>

namespace polymer_kernels {

void launch_mat_bb(int n, const double* strain, const double* deps, double* stress,
                   const double* fmat, double* hist, const double* cmat, int32_t* counter,
                   const int32_t* lc_idat, const double* lc_val, double dt);
void launch_mat_bergstrom_boyce(int n, const double* strain, const double* deps, double* stress,
                                const double* fmat, double* hist, const double* cmat,
                                double* bfac, int32_t* counter, double dt);
void launch_mat_tissue_dispersed(int n, double* stress, const double* fmat, const double* umat,
                                 const double* hist, const double* cmat, double* gmax,
                                 double* kmax);

}  // namespace polymer_kernels
