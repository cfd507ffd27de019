// The forming material with R-values (type 33) on the device: its parameter
// record and the launcher of its kernel, which runs the element body of the
// CPU stage over the elements of one material group with the forming point
// body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_forming_r.h"

// The parameter record of the forming kernel's constant block.
struct MatFormingRParams {
  double youngModulus, poissonRatio;  // slots 1, 2
  int32_t hardeningCurve;             // curve of slot 6, "lcid" (0-based; always given)
  double xi, R00, R45, R90, s0, s1;   // slots 7..12
  double a0, a1;                      // slots 14, 15
  // Curves of "xi", "R00", "R45", "R90" against the plastic strain (slots
  // 23..26), kept as record numbers counted from 1 (0: none).
  int32_t xiCurve, r00Curve, r45Curve, r90Curve;
  double shearModulus, bulkModulus;  // slots 42, 43
  int32_t damageModel, failureType;  // I(slot 79), I(slot 80)
  double damageParams[12];           // slots 81..92
  double regLength, regParam;        // slots 98, 68
  double dt;
  int32_t moduleSwitch;  // carried, not read by the kernel
};

// The record of the material record `props` (200 doubles) and the step.
MatFormingRParams matFormingRParams(const double* props, double dt, int32_t moduleSwitch);

// Words of the material record the point body reads (up to the
// regularisation length); the kernel rebuilds them from the constant block.
inline constexpr int32_t kFormingRRecordWords = 99;

// Fills the first kFormingRRecordWords words of a material record from the
// parameter record (the words it does not carry are 0; curves as record
// numbers, 0 for none).
KESTROM_HD inline void formingRRecord(const MatFormingRParams& p, double* record) {
  for (int32_t k = 0; k < kFormingRRecordWords; ++k) record[k] = 0.0;
  record[1] = p.youngModulus;
  record[2] = p.poissonRatio;
  record[6] = p.hardeningCurve + 1;
  const double cards[6] = {p.xi, p.R00, p.R45, p.R90, p.s0, p.s1};
  for (int32_t k = 0; k < 6; ++k) record[7 + k] = cards[k];
  record[14] = p.a0;
  record[15] = p.a1;
  record[23] = p.xiCurve;
  record[24] = p.r00Curve;
  record[25] = p.r45Curve;
  record[26] = p.r90Curve;
  record[42] = p.shearModulus;
  record[43] = p.bulkModulus;
  record[68] = p.regParam;
  record[79] = p.damageModel;
  record[80] = p.failureType;
  for (int32_t k = 0; k < 12; ++k) record[81 + k] = p.damageParams[k];
  record[98] = p.regLength;
}

// Runs instance D = params.damageModel (0..19; any other value launches
// nothing) of material::forming_r::kernel over the group's numPoints / ngp
// elements, 256 threads a block, one thread an element. `context` is the
// element body's context (its record and step are the kernel's own).
void kernelMatFormingR(const GroupArrays& group, const MatFormingRParams& params,
                       const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                       cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatFormingR();
void runMatFormingR(MatArray array, MatParam param, cudaStream_t stream);
