// The granular soil (type 7) on the device: its parameter record and the
// launcher of its kernel, which runs the element body of the CPU stage over
// the elements of one material group with the soil's point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_soil.h"

// The parameter record of the soil kernel's constant block.
struct MatSoilParams {
  double density;  // slot 0
  int32_t loadingCurve, yieldCurve, compactionCurve,
      cutoffCurve;                   // curves of slots 6..9 (-1: none)
  double B0, B1;                     // slots 10, 11
  double shearModulus, bulkModulus;  // slots 42, 43
  double dt;
  double young;  // slot 1, read by an equation of state after the update
};

MatSoilParams matSoilParams(const double* props, double dt);

// Words of the material record the soil's point body and the equation of
// state read.
inline constexpr int32_t kSoilRecordWords = 44;

// Fills the first kSoilRecordWords words of a material record from the
// parameter record (the words it does not carry are 0; curves as record
// numbers, 0 for none).
KESTROM_HD inline void soilRecord(const MatSoilParams& p, double* record) {
  for (int32_t k = 0; k < kSoilRecordWords; ++k) record[k] = 0.0;
  record[mat_slot::kDensity] = p.density;
  record[mat_slot::kYoungsModulus] = p.young;
  record[soil_slot::kLoadingCurve] = p.loadingCurve + 1;
  record[soil_slot::kYieldCurve] = p.yieldCurve + 1;
  record[soil_slot::kCompactionCurve] = p.compactionCurve + 1;
  record[soil_slot::kCutoffCurve] = p.cutoffCurve + 1;
  record[soil_slot::kB0] = p.B0;
  record[soil_slot::kB1] = p.B1;
  record[soil_slot::kShearModulus] = p.shearModulus;
  record[soil_slot::kBulkModulus] = p.bulkModulus;
}

// Runs material::soil::kernel over the group's numPoints / ngp elements,
// 192 threads a block, one thread an element, with the equation of state
// `eos` after the update where the part names one.
void kernelMatSoil(const GroupArrays& group, const MatSoilParams& params,
                   const ElementUpdateContext& context, const DeviceEos& eos, uint64_t ngp,
                   uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatSoil();
void runMatSoil(MatArray array, MatParam param, cudaStream_t stream);
