// The granular cap (type 27) on the device: its parameter record and the
// launcher of its kernel, which runs the element body of the CPU stage over
// the elements of one material group with the granular-cap point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_granular_cap.h"

// The parameter record of the granular-cap kernel's constant block.
struct MatGranularCapParams {
  double youngModulus, poissonRatio;    // slots 1, 2
  int32_t strengthCurve, tensionCurve;  // curves of slots 6, 7 (-1: none)
  double cards[8];                      // slots 8..15: xi, eta, sig_cap, B0, B1, then 13..15
  int32_t youngCurve, poissonCurve;     // curves of slots 30, 31 set at start-up (-1: none)
  double dt;
  double density, bulkModulus;  // slots 0, 43, read by an equation of state after the update
};

// The record of `props`; a "sig_cap" of 0 is taken as no cap, 1e20 (as
// start-up replaces it).
MatGranularCapParams matGranularCapParams(const double* props, double dt);

// Words of the material record the point body and the equation of state read.
inline constexpr int32_t kGranularCapRecordWords = 44;

// Fills the first kGranularCapRecordWords words of a material record from
// the parameter record (the words it does not carry are 0; curves as record
// numbers, 0 for none).
KESTROM_HD inline void granularCapRecord(const MatGranularCapParams& p, double* record) {
  using namespace granular_cap_slot;
  for (int32_t k = 0; k < kGranularCapRecordWords; ++k) record[k] = 0.0;
  record[mat_slot::kDensity] = p.density;
  record[kYoungsModulus] = p.youngModulus;
  record[kPoissonsRatio] = p.poissonRatio;
  record[kStrengthCurve] = p.strengthCurve + 1;
  record[kTensionCurve] = p.tensionCurve + 1;
  for (int32_t k = 0; k < 8; ++k) record[kXi + k] = p.cards[k];
  record[kYoungsCurve] = p.youngCurve + 1;
  record[kPoissonsCurve] = p.poissonCurve + 1;
  record[mat_slot::kBulkModulus] = p.bulkModulus;
}

// Runs material::granular_cap::kernel over the group's numPoints / ngp
// elements, 192 threads a block, one thread an element, with the equation
// of state `eos` after the update where the part names one.
void kernelMatGranularCap(const GroupArrays& group, const MatGranularCapParams& params,
                          const ElementUpdateContext& context, const DeviceEos& eos, uint64_t ngp,
                          uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatGranularCap();
void runMatGranularCap(MatArray array, MatParam param, cudaStream_t stream);
