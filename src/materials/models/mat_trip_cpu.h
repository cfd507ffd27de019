// Routines of the TRIP material (type 48). The type is refused by name until
// heat transfer is built; the routines run the point bodies with the curve
// store as hook.
#pragma once

#include <cstdint>

void mat_trip_(const double* strain, const double* deps, double* stress, double* hist,
               const double* cmat, double& shear, double& bulk, int32_t element, int32_t point);
void init_mat_trip_(const double* cmat, double* stress, double* hist, double& a, double& b);
