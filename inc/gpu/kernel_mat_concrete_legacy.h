// The 2017 concrete (type 34) on the device: its parameter record and the
// launcher of its kernel, which runs the element body of the CPU stage over
// the elements of one material group with the concrete point body in its
// 2017 form (the point call of kernel_mat_concrete.h).
#pragma once

#include <cstdint>

#include "gpu/kernel_mat_concrete.h"

// The parameter record of the 2017 concrete kernel's constant block.
struct MatConcreteLegacyParams {
  double density;        // slot 0
  double compaction[5];  // slots 6..10: K_0, K_L, p_0, p_L, eps_L
  int32_t n;             // I(slot 11)
  double cards[10];      // slots 12..21: f_t, f_c, r_s, r_p, epsf_t, epsf_c, c, G_I, xi, bfac
  double capFlow;        // slot 23: 1 for the associated cap flow
  double apex, slope;    // slots 30, 31 (derived from f_t and f_c)
  double shearModulus, bulkModulus;  // slots 42, 43
  int32_t damageModel, failureType;  // I(slot 79), I(slot 80)
  double damageParams[8];            // slots 81..88 (carried, not read)
  double dt;
};

// The record of the material record `props` (200 doubles) and the step.
MatConcreteLegacyParams matConcreteLegacyParams(const double* props, double dt);

// Fills the first kConcreteRecordWords words of a material record from the
// parameter record (the words it does not carry are 0).
KESTROM_HD inline void concreteLegacyRecord(const MatConcreteLegacyParams& p, double* record) {
  using namespace concrete_slot;
  for (int32_t k = 0; k < kConcreteRecordWords; ++k) record[k] = 0.0;
  record[kDensity] = p.density;
  for (int32_t k = 0; k < 5; ++k) record[kBulk0 + k] = p.compaction[k];
  record[kCapExponent] = p.n;
  for (int32_t k = 0; k < 10; ++k) record[kTensile + k] = p.cards[k];
  record[kFlow2017] = p.capFlow;
  record[kApex] = p.apex;
  record[kSlope] = p.slope;
  record[kShearModulus] = p.shearModulus;
  record[mat_slot::kBulkModulus] = p.bulkModulus;
}

// Runs material::concrete_legacy::kernel over the group's numPoints / ngp
// elements, 192 threads a block, one thread an element. `context` is the
// element body's context (its record and step are the kernel's own).
void kernelMatConcreteLegacy(const GroupArrays& group, const MatConcreteLegacyParams& params,
                             const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                             cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatConcreteLegacy();
void runMatConcreteLegacy(MatArray array, MatParam param, cudaStream_t stream);
