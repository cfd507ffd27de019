// Launchers of the FLUID, BATTERY, TOLVA and FUNCTION_HYPER point kernels of
// the tests (class-array layout: six strain, increment and stress values per
// point, nine deformation-gradient values per point, the type's history
// values per point, one material record and one curve table for all points).
// The function-valued types run on the CPU only; their kernels take
// closed-form function hooks, so that their bodies compile for the device
// and answer as on the host.
#pragma once

#include <cstdint>

#include "device/qualifiers.h"
#include "materials/models/mat_function.h"

namespace function_materials_kernels {

struct PointArrays {
  const double* strain;
  const double* deps;
  double* stress;
  double* hist;
  int32_t* counter = nullptr;
  const double* fmat = nullptr;
};

// Flow stress of TOLVA: function 1 is 300 MPa + 2 GPa epsp + 0.1 hist(1),
// function 2 (a state-variable rate) 1e6 rate, function 3 (Young's modulus)
// 2e11 (1 - (T - 293)/2000).
struct TolvaFunctions {
  KESTROM_HD double operator()(int32_t index, const FunctionCells& c) const {
    if (index == 1) return 300e6 + 2e9 * c.epsp + 0.1 * c.hist[0];
    if (index == 2) return 1e6 * c.rate;
    return 2e11 * (1.0 - (c.temperature - 293.0) / 2000.0);
  }
};

// Mooney-Rivlin energy 3e6 (I1 - 3) + 1e6 (I2 - 3) + 5e8 (J - 1)^2.
struct MooneyEnergy {
  KESTROM_HD double operator()(int32_t, double i1, double i2, double j) const {
    return 3e6 * (i1 - 3.0) + 1e6 * (i2 - 3.0) + 5e8 * (j - 1.0) * (j - 1.0);
  }
};

void launch_mat_fluid(int n, const PointArrays& a, const double* cmat, double dt);
void launch_mat_battery(int n, const PointArrays& a, const double* cmat, const int32_t* lc_idat,
                        const double* lc_val, double volume, double dt, double t);
void launch_mat_function(int n, const PointArrays& a, const double* cmat, const int32_t* lc_idat,
                         const double* lc_val, double dt, double t);
void launch_mat_function_hyper(int n, const PointArrays& a, const double* cmat);

}  // namespace function_materials_kernels
