// Launchers of the ORTHOTROPIC, ORTHOTROPIC_2, COMPOSITE, COMPOSITE_WOVEN and
// COMPOSITE_DAMAGE point kernels of the tests (class-array layout: six
// strain, increment and stress values and six stretch values per point, the
// history of the type per point, one record and one curve table for all
// points, volumes per point).
#pragma once

#include <cstdint>

namespace composite_kernels {

void launch_mat_orthotropic(int n, const double* strain, const double* deps, double* stress,
                            int32_t* fail, double* hist, const double* cmat, double* bfac,
                            double dt);
void launch_mat_orthotropic_2(int n, const double* strain, const double* deps, const double* u,
                              double* stress, int32_t* counter, double* hist, const double* cmat,
                              const int32_t* lc_idat, const double* lc_val);
// woven 0 or 1; stable receives the woven body's result (1 stable).
void launch_mat_composite(int n, int woven, const double* strain, const double* deps,
                          double* stress, int32_t* fail, double* hist, const double* cmat,
                          const double* volume, double dt, int32_t* stable);
void launch_mat_composite_damage(int n, const double* strain, const double* deps, double* stress,
                                 int32_t* fail, double* hist, const double* cmat,
                                 const double* volume);
// Start-up of one point of each model on a hexahedron's corners (one
// thread): the record parts applied to the records, the composite and
// composite-damage histories, the fibre direction and the stiffness terms.
void launch_composite_startup(double* ortho, double* composite, double* damage, const double* o2,
                              const double* corners, double* composite_hist, double* damage_hist,
                              double* out);

}  // namespace composite_kernels
