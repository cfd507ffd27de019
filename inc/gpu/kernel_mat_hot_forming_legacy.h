// The legacy hot forming material (type 54) on the device: its parameter
// record and the launcher of its kernel, which runs the element body of the
// CPU stage over the elements of one material group with the legacy hot
// forming point body, damage model D a compile-time instance.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_hot_forming_legacy.h"

// The parameter record of the legacy hot forming kernel's constant block.
struct MatHotFormingLegacyParams {
  double density, youngModulus, poissonRatio;  // slots 0, 1, 2
  double cards[14];                            // slots 6..19: c_01 .. t_avg
  double creep[8];                             // slots 22..29: M .. c_r2, gas constant
  int32_t youngCurve, poissonCurve;            // curves of slots 30, 31
  double bulkModulus;                          // slot 43
  double expansion, heatCapacity, workFraction, refTemperature;  // slots 70, 71, 73, 74
  int32_t expansionCurve, heatCapacityCurve;                     // curves of slots 76, 77
  int32_t damageModel, failureType;                              // I(slot 79), I(slot 80)
  double damageParams[12];                                       // slots 81..92
  double dt;
};

// The record of the material record `props` (200 doubles) and the step.
MatHotFormingLegacyParams matHotFormingLegacyParams(const double* props, double dt);

// Words of the material record the point body and the equation of state
// read (up to the last damage parameter); the kernel rebuilds them from the
// constant block.
inline constexpr int32_t kHotFormingLegacyRecordWords = 93;

// Fills the first kHotFormingLegacyRecordWords words of a material record
// from the parameter record (the words it does not carry are 0; curves as
// record numbers, 0 for none).
KESTROM_HD inline void hotFormingLegacyRecord(const MatHotFormingLegacyParams& p, double* record) {
  for (int32_t k = 0; k < kHotFormingLegacyRecordWords; ++k) record[k] = 0.0;
  record[0] = p.density;
  record[1] = p.youngModulus;
  record[2] = p.poissonRatio;
  for (int32_t k = 0; k < 14; ++k) record[6 + k] = p.cards[k];
  for (int32_t k = 0; k < 8; ++k) record[22 + k] = p.creep[k];
  record[30] = p.youngCurve + 1;
  record[31] = p.poissonCurve + 1;
  record[43] = p.bulkModulus;
  record[70] = p.expansion;
  record[71] = p.heatCapacity;
  record[73] = p.workFraction;
  record[74] = p.refTemperature;
  record[76] = p.expansionCurve + 1;
  record[77] = p.heatCapacityCurve + 1;
  record[79] = p.damageModel;
  record[80] = p.failureType;
  for (int32_t k = 0; k < 12; ++k) record[81 + k] = p.damageParams[k];
}

// Runs instance D = params.damageModel (0..19; any other value launches
// nothing and still checks) of material::hot_forming_legacy::kernel over the
// group's numPoints / ngp elements, 256 threads a block, one thread an
// element, with the equation of state `eos` after the update where the part
// names one. `context` is the element body's context (its record and step
// are the kernel's own).
void kernelMatHotFormingLegacy(const GroupArrays& group, const MatHotFormingLegacyParams& params,
                               const ElementUpdateContext& context, const DeviceEos& eos,
                               uint64_t ngp, uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatHotFormingLegacy();
void runMatHotFormingLegacy(MatArray array, MatParam param, cudaStream_t stream);
