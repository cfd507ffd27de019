// The METAL material (type 3) on the device: its parameter record and the
// launcher of its kernel, which runs the element body of the CPU stage over
// the elements of one material group with the METAL point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_metal.h"

// The parameter record of the METAL kernel's constant block.
struct MatMetalParams {
  double density;                            // slot 0
  double youngModulus;                       // slot 1, read by the state after the routine
  int32_t lcid;                              // hardening curve of slot 6 (-1: none)
  double xi;                                 // slot 7
  int32_t tresca;                            // I(slot 8): 0 von Mises, else the exponent
  double C, eps0, m, T0, Tm, s0, s1, evoid;  // slots 9..16
  double viscousStress;                      // slot 17
  double softLimit, plasticStrainLimit;      // slots 20, 21
  double shearModulus, bulkModulus;          // slots 42, 43
  double expansion, heatCapacity, workFraction, refTemperature;  // slots 70, 71, 73, 74
  int32_t expansionCurve, heatCapacityCurve;                     // curves of slots 76, 77
  int32_t damageModel, failureType;                              // I(slot 79), I(slot 80)
  double damageParams[12];                                       // slots 81..92
  double regLength, regParam;                                    // slots 98, 68
  double dt;
};

// The record of the material record `props` (200 doubles) and the step.
MatMetalParams matMetalParams(const double* props, double dt);

// Words of the material record the METAL point body reads (up to the last
// damage parameter); the kernel rebuilds them from the constant block.
inline constexpr int32_t kMetalRecordWords = 96;

// Fills the first kMetalRecordWords words of a material record from the
// parameter record (the words it does not carry are 0; curves as record
// numbers, 0 for none); surface 0 is von Mises.
KESTROM_HD inline void metalRecord(const MatMetalParams& p, int32_t surface, double* record) {
  for (int32_t k = 0; k < kMetalRecordWords; ++k) record[k] = 0.0;
  record[0] = p.density;
  record[1] = p.youngModulus;
  record[6] = p.lcid + 1;
  record[7] = p.xi;
  record[8] = surface != 0 ? p.tresca : 0;
  const double cards[9] = {p.C, p.eps0, p.m, p.T0, p.Tm, p.s0, p.s1, p.evoid, p.viscousStress};
  for (int32_t k = 0; k < 9; ++k) record[9 + k] = cards[k];
  record[20] = p.softLimit;
  record[21] = p.plasticStrainLimit;
  record[42] = p.shearModulus;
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

// The device's variant of the body (the CPU's with cpu): at most 50 rate
// passes, the smoothed rate of a rate-independent return, the state's
// pressure when the group has one (`pressure`, else null) and the group's
// regularised strains when it is regularised (`regularized`, else null).
inline MetalVariant metalVariant(bool cpu, const double* pressure, const float* regularized) {
  if (cpu) return MetalVariant{};
  return MetalVariant{kMetalDeviceRatePasses, true, pressure, regularized};
}

// Runs instance <D, S> (D = params.damageModel 0..19, any other value
// launches nothing; S = 1 for the generalised Tresca surface, 0 for von
// Mises) of material::metal::kernel_mat_metal over the group's numPoints /
// ngp elements, 128 threads a block, one thread an element. `context` is
// the element body's context (its record and step are the kernel's own);
// `eos` the equation of state the body applies after the routine (the CPU
// rule); `variant` the device's differences, its pressure the group's state
// pressures and its regularized the group's per-element values when the
// body reads them.
void kernelMatMetal(const GroupArrays& group, const MatMetalParams& params,
                    const ElementUpdateContext& context, const DeviceEos& eos,
                    const MetalVariant& variant, uint64_t ngp, uint64_t numPoints,
                    cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatMetal();
void runMatMetal(MatArray array, MatParam param, cudaStream_t stream);
