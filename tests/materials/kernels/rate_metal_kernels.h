// Launchers of the point kernels of the rate, temperature and creep metals
// (Zerilli-Armstrong, visco-plastic, creep, Johnson-Cook with field input)
// in the class-array layout: six strain, increment and stress values per
// point, nsv history values per point, one material record and one curve
// table for all points; the element outputs of a point in out[4 i ...].
#pragma once

#include <cstdint>

namespace rate_metal_kernels {

enum class Model : int32_t { kZa, kViscoPlastic, kCreep, kJcField };

void launch_update(Model model, int n, const double* strain, const double* deps, double* stress,
                   int32_t* counter, double* hist, const double* cmat, const int32_t* lc_idat,
                   const double* lc_val, double* out, double dt);
void launch_init(Model model, int n, const double* cmat, double* stress, double* hist,
                 const int32_t* lc_idat, const double* lc_val, double* out);

}  // namespace rate_metal_kernels
