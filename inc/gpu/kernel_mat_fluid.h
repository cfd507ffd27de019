// The Lagrangian fluid (type 8) on the device: its parameter record and the
// launcher of its kernel, which runs the element body of the CPU stage over
// the elements of one material group with the fluid's point call, and the
// part's equation of state after it where the part names one.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_fluid.h"

// The parameter record of the fluid kernel's constant block.
struct MatFluidParams {
  double density;    // slot 0
  double viscosity;  // slot 2
  double cutoff;     // slot 3, the smallest pressure
  double shear;      // slot 6, the artificial shear stiffness
  double bulk;       // slot 43
  double expansion;  // slot 70
  double reference;  // slot 74
  double young;      // slot 1, read by the equation of state after the update
  double dt;
  int32_t moduleSwitch;
};

MatFluidParams matFluidParams(const double* props, double dt, int32_t moduleSwitch);

// Words of the material record the fluid's point call and the equation of
// state read.
inline constexpr int32_t kFluidRecordWords = 75;

// Fills the first kFluidRecordWords words of a material record from the
// parameter record (the words it does not carry are 0).
KESTROM_HD inline void fluidRecord(const MatFluidParams& p, double* record) {
  for (int32_t k = 0; k < kFluidRecordWords; ++k) record[k] = 0.0;
  record[mat_slot::kDensity] = p.density;
  record[mat_slot::kYoungsModulus] = p.young;
  record[fluid_slot::kViscosity] = p.viscosity;
  record[fluid_slot::kPressureCutoff] = p.cutoff;
  record[fluid_slot::kArtificialShear] = p.shear;
  record[mat_slot::kBulkModulus] = p.bulk;
  record[mat_slot::kHeatExpansion] = p.expansion;
  record[mat_slot::kReferenceTemperature] = p.reference;
}

// Runs material::fluid::kernel over the group's numPoints / ngp elements,
// 192 threads a block, one thread an element, with the point body's
// `variant` and the equation of state `eos` after the update.
void kernelMatFluid(const GroupArrays& group, const MatFluidParams& params,
                    const ElementUpdateContext& context, const DeviceEos& eos, FluidVariant variant,
                    uint64_t ngp, uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatFluid();
void runMatFluid(MatArray array, MatParam param, cudaStream_t stream);
