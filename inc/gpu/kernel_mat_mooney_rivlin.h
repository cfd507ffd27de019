// The Mooney-Rivlin rubber (type 28) on the device: its parameter record and
// the launcher of its kernel, which runs the element body of the CPU stage
// over the elements of one material group with the Mooney-Rivlin point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_mooney_rivlin.h"

// The parameter record of the Mooney-Rivlin kernel's constant block.
struct MatMooneyRivlinParams {
  double density;                             // slot 0
  double coefficients[22];                    // slots 6..27: C1, C2, ten (G, beta)
  double bulkModulus;                         // slot 43
  int32_t expansionCurve, heatCapacityCurve;  // curves of slots 76, 77 (-1: none)
  double expansion, heatCapacity;             // slots 70, 71
  double workFraction, referenceTemperature;  // slots 73, 74
  double dt;
};

// The record of the material record `props` (200 doubles) and the step.
MatMooneyRivlinParams matMooneyRivlinParams(const double* props, double dt);

// Words of the material record the Mooney-Rivlin point body reads (up to the
// heat capacity curve); the kernel rebuilds them from the constant block.
inline constexpr int32_t kMooneyRivlinRecordWords = 78;

// Fills the first kMooneyRivlinRecordWords words of a material record from
// the parameter record (the words it does not carry are 0; the curves as
// their record numbers, 0 for none). The reference temperature is word 74
// and the expansion and heat capacity curves words 76 and 77, where the
// point body reads them.
KESTROM_HD inline void mooneyRivlinRecord(const MatMooneyRivlinParams& p, double* record) {
  for (int32_t k = 0; k < kMooneyRivlinRecordWords; ++k) record[k] = 0.0;
  record[0] = p.density;
  for (int32_t k = 0; k < 22; ++k) record[mooney_slot::kC1 + k] = p.coefficients[k];
  record[43] = p.bulkModulus;
  record[70] = p.expansion;
  record[71] = p.heatCapacity;
  record[73] = p.workFraction;
  record[74] = p.referenceTemperature;
  record[76] = p.expansionCurve + 1;
  record[77] = p.heatCapacityCurve + 1;
}

// Runs material::mooney_rivlin::kernel over the group's numPoints / ngp
// elements, 192 threads a block, one thread an element. `context` is the
// element body's context (its record and step are the kernel's own);
// `variant` the device's difference (a zero modulus skips its term).
void kernelMatMooneyRivlin(const GroupArrays& group, const MatMooneyRivlinParams& params,
                           const ElementUpdateContext& context, const MooneyRivlinVariant& variant,
                           uint64_t ngp, uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatMooneyRivlin();
void runMatMooneyRivlin(MatArray array, MatParam param, cudaStream_t stream);
