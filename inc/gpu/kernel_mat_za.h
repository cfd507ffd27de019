// The Zerilli-Armstrong material (type 41) on the device: its parameter
// record and the launcher of its kernel, which runs the element body of the
// CPU stage over the elements of one material group with the ZA point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_za.h"

// The parameter record of the ZA kernel's constant block.
struct MatZAParams {
  double density, youngModulus, poissonRatio;   // slots 0, 1, 2
  double sig_g, k_h, l, K, n, B, B0;            // slots 6..12
  double alpha_0, alpha_1, beta_0, beta_1, e0;  // slots 14..18
  double sigA;                                  // slot 29: sig_g + k_h / sqrt(l)
  int32_t youngCurve, poissonCurve;             // curves of slots 30, 31 (-1: none)
  double shearModulus, bulkModulus;             // slots 42, 43
  double expansion, heatCapacity, workFraction, refTemperature;  // slots 70, 71, 73, 74
  int32_t damageModel, failureType;                              // I(slot 79), I(slot 80)
  double damageParams[12];                                       // slots 81..92
  double dt;
  int32_t moduleSwitch;  // carried, not read by the kernel
};

// The record of the material record `props` (200 doubles) and the step.
MatZAParams matZAParams(const double* props, double dt, int32_t moduleSwitch);

// Words of the material record the ZA point body reads (up to the last
// damage parameter); the kernel rebuilds them from the constant block.
inline constexpr int32_t kZARecordWords = 96;

// Fills the first kZARecordWords words of a material record from the
// parameter record (the words it does not carry are 0; curves as record
// numbers, 0 for none).
KESTROM_HD inline void zaRecord(const MatZAParams& p, double* record) {
  for (int32_t k = 0; k < kZARecordWords; ++k) record[k] = 0.0;
  record[0] = p.density;
  record[1] = p.youngModulus;
  record[2] = p.poissonRatio;
  const double cards[7] = {p.sig_g, p.k_h, p.l, p.K, p.n, p.B, p.B0};
  for (int32_t k = 0; k < 7; ++k) record[6 + k] = cards[k];
  const double rates[5] = {p.alpha_0, p.alpha_1, p.beta_0, p.beta_1, p.e0};
  for (int32_t k = 0; k < 5; ++k) record[14 + k] = rates[k];
  record[29] = p.sigA;
  record[30] = p.youngCurve + 1;
  record[31] = p.poissonCurve + 1;
  record[42] = p.shearModulus;
  record[43] = p.bulkModulus;
  record[70] = p.expansion;
  record[71] = p.heatCapacity;
  record[73] = p.workFraction;
  record[74] = p.refTemperature;
  record[79] = p.damageModel;
  record[80] = p.failureType;
  for (int32_t k = 0; k < 12; ++k) record[81 + k] = p.damageParams[k];
}

// Runs instance D = params.damageModel (0..19; any other value launches
// nothing) of material::za::kernel over the group's numPoints / ngp
// elements, 256 threads a block, one thread an element. `context` is the
// element body's context (its record and step are the kernel's own); `eos`
// the equation of state the body applies after the routine (the CPU rule);
// `variant` the device's differences, its pressure the group's state
// pressures when the body reads them.
void kernelMatZA(const GroupArrays& group, const MatZAParams& params,
                 const ElementUpdateContext& context, const DeviceEos& eos,
                 const ZaVariant& variant, uint64_t ngp, uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatZA();
void runMatZA(MatArray array, MatParam param, cudaStream_t stream);
