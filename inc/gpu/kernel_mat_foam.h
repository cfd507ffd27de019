// The crushable foam material (type 22) on the device: its parameter record
// and the launcher of its kernel, which runs the element body of the CPU
// stage over the elements of one material group with the foam point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_foam.h"

// The parameter record of the foam kernel's constant block.
struct MatFoamParams {
  double density;                      // slot 0
  int32_t yieldCurve;                  // curve of slot 6 (-1: none)
  double tensionCutoff, viscosity;     // slots 7, 8
  double shearModulus, bulkModulus;    // slots 42, 43
  int32_t damageModel, failureOption;  // I(slot 79), I(slot 80)
  double damageParams[12];             // slots 81..92
  double dt;
};

// The record of the material record `props` (200 doubles) and the step.
MatFoamParams matFoamParams(const double* props, double dt);

// Words of the material record the foam point body reads (up to the last
// damage parameter); the kernel rebuilds them from the constant block.
inline constexpr int32_t kFoamRecordWords = 96;

// Fills the first kFoamRecordWords words of a material record from the
// parameter record (the words it does not carry are 0; the curve as its
// record number, 0 for none).
KESTROM_HD inline void foamRecord(const MatFoamParams& p, double* record) {
  for (int32_t k = 0; k < kFoamRecordWords; ++k) record[k] = 0.0;
  record[0] = p.density;
  record[foam_slot::kCurve] = p.yieldCurve + 1;
  record[foam_slot::kTensileCutoff] = p.tensionCutoff;
  record[foam_slot::kDamping] = p.viscosity;
  record[42] = p.shearModulus;
  record[43] = p.bulkModulus;
  record[79] = p.damageModel;
  record[80] = p.failureOption;
  for (int32_t k = 0; k < 12; ++k) record[81 + k] = p.damageParams[k];
}

// Runs instance D = params.damageModel (0..19; any other value launches
// nothing) of material::foam::kernel over the group's numPoints / ngp
// elements, 192 threads a block, one thread an element. `context` is the
// element body's context (its record and step are the kernel's own);
// `variant` the device's difference (no damping stress).
void kernelMatFoam(const GroupArrays& group, const MatFoamParams& params,
                   const ElementUpdateContext& context, const FoamVariant& variant, uint64_t ngp,
                   uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatFoam();
void runMatFoam(MatArray array, MatParam param, cudaStream_t stream);
