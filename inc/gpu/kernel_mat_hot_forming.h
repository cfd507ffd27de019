// The hot forming material (type 56) on the device: its parameter record and
// the launcher of its two kernels, the point moduli and rates of the step and
// the element body of the CPU stage with the hot forming point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_hot_forming.h"

// The parameter record of the hot forming kernels' constant block.
struct MatHotFormingParams {
  double density, youngModulus, poissonRatio;                    // slots 0, 1, 2
  double cards[7];                                               // slots 6..12: c_01 .. edot_off
  double rex[15];                                                // slots 14..28: d_1 .. L_cap
  double precipitation[8];                                       // slots 30..37: Delta_T .. n_p
  double bulkModulus;                                            // slot 43
  double expansion, heatCapacity, workFraction, refTemperature;  // slots 70, 71, 73, 74
  int32_t expansionCurve, heatCapacityCurve;                     // curves of slots 76, 77
  int32_t damageModel, failureType;                              // I(slot 79), I(slot 80)
  double damageParams[12];                                       // slots 81..92
  int32_t youngCurve, poissonCurve;                              // curves of slots 100, 101
  double gasConstant;                                            // slot 102
  double dt;
};

// The record of the material record `props` (200 doubles) and the step.
MatHotFormingParams matHotFormingParams(const double* props, double dt);

// Words of the material record the point body reads (up to the gas
// constant); the kernels rebuild them from the constant block.
inline constexpr int32_t kHotFormingRecordWords = 103;

// Fills the first kHotFormingRecordWords words of a material record from
// the parameter record (the words it does not carry are 0; curves as record
// numbers, 0 for none).
KESTROM_HD inline void hotFormingRecord(const MatHotFormingParams& p, double* record) {
  for (int32_t k = 0; k < kHotFormingRecordWords; ++k) record[k] = 0.0;
  record[0] = p.density;
  record[1] = p.youngModulus;
  record[2] = p.poissonRatio;
  for (int32_t k = 0; k < 7; ++k) record[6 + k] = p.cards[k];
  for (int32_t k = 0; k < 15; ++k) record[14 + k] = p.rex[k];
  for (int32_t k = 0; k < 8; ++k) record[30 + k] = p.precipitation[k];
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
  record[100] = p.youngCurve + 1;
  record[101] = p.poissonCurve + 1;
  record[102] = p.gasConstant;
}

// The per-point arrays of the first kernel: the equivalent strain rate of
// the increment, the shear and bulk moduli at the point's temperature and
// the thermal strain from the reference temperature.
struct HotFormingPointArrays {
  double* strainRate;
  double* shearStiffness;
  double* bulkStiffness;
  double* stiffnessSlot3;
};

// Runs material::hot_forming::kernel_eupdate over the group's points, then
// instance L (1 when "L_ref" > 0, else 0) of material::hot_forming::kernel
// over its numPoints / ngp elements, both 128 threads a block. `context` is
// the element body's context (its record and step are the kernels' own);
// `variant` the device's differences.
void kernelMatHotForming(const GroupArrays& group, const HotFormingPointArrays& points,
                         const MatHotFormingParams& params, const ElementUpdateContext& context,
                         const HotFormingVariant& variant, uint64_t ngp, uint64_t numPoints,
                         cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatHotForming();
void runMatHotForming(MatArray array, MatParam param, cudaStream_t stream);
