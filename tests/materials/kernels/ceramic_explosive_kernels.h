// Launchers of the JH ceramic, ceramic, initiation explosive and Lee-Tarver
// point kernels of the tests (class-array layout: six strain, increment and
// stress values per point, the history of the type per point, one material
// record for all points).
#pragma once

#include <cstdint>

namespace ceramic_explosive_kernels {

void launch_mat_jhc(int n, const double* deps, double* stress, int32_t* fail, double* hist,
                    const double* cmat, const double* volume, const double* volume0, double* bulk,
                    double dt);
// The ceramic with the damage driver as its damage step.
void launch_mat_ceramic(int n, const double* strain, const double* deps, double* stress,
                        double* hist, const double* cmat, double* bulk, double dt);
void launch_mat_undetonated_explosive(int n, const double* strain, const double* deps,
                                      double* stress, double* hist, const double* cmat, double dt);
// notes counts the reported equilibrium iterations of each point.
void launch_mat_lee_tarver(int n, const double* deps, double* stress, double* hist,
                           const double* cmat, double* bulk, double dt, bool first_cycle,
                           int32_t* notes);

}  // namespace ceramic_explosive_kernels
