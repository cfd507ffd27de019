// The creep material (type 24) on the device: its parameter record and the
// launcher of its kernel, which runs the element body of the CPU stage over
// the elements of one material group with the creep point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_creep.h"

// The parameter record of the creep kernel's constant block.
struct MatCreepParams {
  double density, youngModulus, poissonRatio;  // slots 0, 1, 2
  double A, B, n, c0, c1, c2, c3, d;           // slots 6..13
  // Curves of E, nu, A, B, n, c0, c1, c2, c3 against the temperature
  // (slots 21, 22, 26..32; -1: none).
  int32_t curves[9];
  double shearModulus, bulkModulus;              // slots 42, 43
  double expansion, heatCapacity, workFraction;  // slots 70, 71, 73
  int32_t expansionCurve, heatCapacityCurve;     // curves of slots 76, 77
  int32_t damageModel, failureType;              // I(slot 79), I(slot 80)
  double damageParams[12];                       // slots 81..92
  double dt;
  int32_t moduleSwitch;  // carried, not read by the kernel
};

// The record slot of temperature curve k (0..8) of the record: E and nu in
// slots 21 and 22, A, B, n, c0..c3 in slots 26..32.
KESTROM_HD constexpr int32_t creepCurveSlot(int32_t k) {
  return k < 2 ? 21 + k : 24 + k;
}

// The record of the material record `props` (200 doubles) and the step.
MatCreepParams matCreepParams(const double* props, double dt, int32_t moduleSwitch);

// Words of the material record the creep point body reads (up to the last
// damage parameter); the kernel rebuilds them from the constant block.
inline constexpr int32_t kCreepRecordWords = 96;

// Fills the first kCreepRecordWords words of a material record from the
// parameter record (the words it does not carry are 0; curves as record
// numbers, 0 for none).
KESTROM_HD inline void creepRecord(const MatCreepParams& p, double* record) {
  for (int32_t k = 0; k < kCreepRecordWords; ++k) record[k] = 0.0;
  record[0] = p.density;
  record[1] = p.youngModulus;
  record[2] = p.poissonRatio;
  const double cards[8] = {p.A, p.B, p.n, p.c0, p.c1, p.c2, p.c3, p.d};
  for (int32_t k = 0; k < 8; ++k) record[6 + k] = cards[k];
  for (int32_t k = 0; k < 9; ++k) record[creepCurveSlot(k)] = p.curves[k] + 1;
  record[42] = p.shearModulus;
  record[43] = p.bulkModulus;
  record[70] = p.expansion;
  record[71] = p.heatCapacity;
  record[73] = p.workFraction;
  record[76] = p.expansionCurve + 1;
  record[77] = p.heatCapacityCurve + 1;
  record[79] = p.damageModel;
  record[80] = p.failureType;
  for (int32_t k = 0; k < 12; ++k) record[81 + k] = p.damageParams[k];
}

// Runs instance D = params.damageModel (0..19; any other value launches
// nothing) of material::creep::kernel over the group's numPoints / ngp
// elements, 192 threads a block, one thread an element. `context` is the
// element body's context (its record and step are the kernel's own).
void kernelMatCreep(const GroupArrays& group, const MatCreepParams& params,
                    const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                    cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatCreep();
void runMatCreep(MatArray array, MatParam param, cudaStream_t stream);
