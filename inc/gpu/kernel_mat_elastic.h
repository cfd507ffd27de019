// The elastic material (type 1) on the device: its parameter record and the
// launcher of its kernel, which runs the element body of the CPU stage over
// the elements of one material group with the elastic point call.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"

// The parameter record of the elastic kernel's constant block.
struct MatElasticParams {
  double a, b, c, cdec, damp, pc;  // record slots 6..11
  double shear, bulk;              // slots 42, 43
  double expansion, reference;     // slots 70, 74
  int32_t damageModel, failure;    // I(slot 79), I(slot 80)
  double damage[12];               // slots 81..92
  double dt;
  int32_t moduleSwitch;
};

// The record of the material record `props` (200 doubles) and the step.
MatElasticParams matElasticParams(const double* props, double dt, int32_t moduleSwitch);

// Words of the material record the elastic point call reads (up to the last
// damage parameter); the kernel rebuilds them from the constant block.
inline constexpr int32_t kElasticRecordWords = 96;

// Fills the first kElasticRecordWords words of a material record from the
// parameter record (the words it does not carry are 0).
KESTROM_HD inline void elasticRecord(const MatElasticParams& p, double* record) {
  for (int32_t k = 0; k < kElasticRecordWords; ++k) record[k] = 0.0;
  const double first[6] = {p.a, p.b, p.c, p.cdec, p.damp, p.pc};
  for (int32_t k = 0; k < 6; ++k) record[6 + k] = first[k];
  record[42] = p.shear;
  record[43] = p.bulk;
  record[70] = p.expansion;
  record[74] = p.reference;
  record[79] = p.damageModel;
  record[80] = p.failure;
  for (int32_t k = 0; k < 12; ++k) record[81 + k] = p.damage[k];
}

// Runs instance D = params.damageModel (0..19; any other value launches
// nothing) of material::elastic::kernel over the group's numPoints / ngp
// elements, 192 threads a block, one thread an element. `context` is the
// element body's context (its record and step are the kernel's own);
// exactRoot selects the device variant of the effective strain.
void kernelMatElastic(const GroupArrays& group, const MatElasticParams& params,
                      const ElementUpdateContext& context, bool exactRoot, uint64_t ngp,
                      uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatElastic();
void runMatElastic(MatArray array, MatParam param, cudaStream_t stream);
