// The Johnson-Cook material (type 2) on the device: its parameter record and
// the launcher of its kernel, which runs the element body of the CPU stage
// over the elements of one material group with the Johnson-Cook point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/mat_jc.h"

// The parameter record of the JC kernel's constant block.
struct MatJCParams {
  double density, youngModulus, poissonRatio;  // slots 0, 1, 2
  double A, B, n, C, m, T0, Tm, eps0;          // slots 6..13
  double Cp, k, d, e;                          // slots 14..17
  double weldStrain, softLimit, splitLimit;    // slots 18, 19, 20
  double shearModulus, bulkModulus;            // slots 42, 43
  double expansion, refTemperature;            // slots 70, 74
  int32_t damageModel, failureType;            // I(slot 79), I(slot 80)
  double damageParams[12];                     // slots 81..92
  double regLength, regParam;                  // slots 98, 68
  double dt;
  int32_t moduleSwitch;  // carried, not read by the kernel
};

// The record of the material record `props` (200 doubles) and the step.
MatJCParams matJCParams(const double* props, double dt, int32_t moduleSwitch);

// Words of the material record the JC point body reads (up to the last
// damage parameter); the kernel rebuilds them from the constant block.
inline constexpr int32_t kJCRecordWords = 96;

// Fills the first kJCRecordWords words of a material record from the
// parameter record (the words it does not carry are 0).
KESTROM_HD inline void jcRecord(const MatJCParams& p, double* record) {
  for (int32_t k = 0; k < kJCRecordWords; ++k) record[k] = 0.0;
  record[mat_slot::kDensity] = p.density;
  record[mat_slot::kYoungsModulus] = p.youngModulus;
  record[mat_slot::kPoissonsRatio] = p.poissonRatio;
  const double cards[15] = {p.A,  p.B, p.n, p.C, p.m,          p.T0,        p.Tm,        p.eps0,
                            p.Cp, p.k, p.d, p.e, p.weldStrain, p.softLimit, p.splitLimit};
  for (int32_t k = 0; k < 15; ++k) record[mat_slot::kJcA + k] = cards[k];
  record[mat_slot::kShearModulus] = p.shearModulus;
  record[mat_slot::kBulkModulus] = p.bulkModulus;
  record[mat_slot::kHeatExpansion] = p.expansion;
  record[mat_slot::kReferenceTemperature] = p.refTemperature;
  record[mat_slot::kDamageModel] = p.damageModel;
  record[mat_slot::kFailureMode] = p.failureType;
  for (int32_t k = 0; k < 12; ++k) record[mat_slot::kDamageParameterFirst + k] = p.damageParams[k];
}

// Runs instance D = params.damageModel (0..19; any other value launches
// nothing) of material::jc::kernel over the group's numPoints / ngp
// elements, 256 threads a block, one thread an element. `context` is the
// element body's context (its record and step are the kernel's own); `eos`
// the equation of state the body applies after the routine (the CPU rule);
// `variant` the device's differences, its pressure the group's state
// pressures when the body reads them.
void kernelMatJC(const GroupArrays& group, const MatJCParams& params,
                 const ElementUpdateContext& context, const DeviceEos& eos,
                 const JcVariant& variant, uint64_t ngp, uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too;
// the properties are the registry's own).
MatProperties getPropertiesMatJC();
void runMatJC(MatArray array, MatParam param, cudaStream_t stream);
