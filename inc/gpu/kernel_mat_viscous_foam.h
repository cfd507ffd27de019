// The viscous foam (type 45) on the device: its parameter record and the
// launcher of its kernel, which runs the element body of the CPU stage over
// the elements of one material group with the viscous foam point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_viscous_foam.h"

// The parameter record of the viscous foam kernel's constant block.
struct MatViscousFoamParams {
  double youngModulus;               // slot 1
  double compactionLimit;            // slot 6: eta
  int32_t loadCurve, rateCurve;      // curves of slots 7, 8 (-1: none)
  double relaxationTime;             // slot 9
  double cards[5];                   // slots 10..14: cap, gamma, damage range, matrix G, yield
  double curveAtLimit;               // slot 30: the load curve at eta (derived)
  double relaxationFactor;           // exp(-dt / tau), 0 when tau is not positive
  double shearModulus, bulkModulus;  // slots 42, 43
  double dt;
};

// The record of the material record `props` (200 doubles) and the step,
// zero-initialised first; the relaxation factor of the step worked out here.
MatViscousFoamParams matViscousFoamParams(const double* props, double dt);

// Words of the material record the viscous foam point body reads (up to the
// bulk modulus); the kernel rebuilds them from the constant block.
inline constexpr int32_t kViscousFoamRecordWords = 44;

// Fills the first kViscousFoamRecordWords words of a material record from the
// parameter record (the words it does not carry are 0; the curves as their
// record numbers, 0 for none).
KESTROM_HD inline void viscousFoamRecord(const MatViscousFoamParams& p, double* record) {
  namespace s = viscous_foam_slot;
  for (int32_t k = 0; k < kViscousFoamRecordWords; ++k) record[k] = 0.0;
  record[1] = p.youngModulus;
  record[s::kEta] = p.compactionLimit;
  record[s::kLoadCurve] = p.loadCurve + 1;
  record[s::kRateCurve] = p.rateCurve + 1;
  record[s::kRelaxation] = p.relaxationTime;
  for (int32_t k = 0; k < 5; ++k) record[s::kTensileCap + k] = p.cards[k];
  record[s::kCurveAtEta] = p.curveAtLimit;
  record[42] = p.shearModulus;
  record[43] = p.bulkModulus;
}

// Runs material::viscous_foam::kernel over the group's numPoints / ngp
// elements, 192 threads a block, one thread an element. `context` is the
// element body's context (its record and step are the kernel's own).
void kernelMatViscousFoam(const GroupArrays& group, const MatViscousFoamParams& params,
                          const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                          cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatViscousFoam();
void runMatViscousFoam(MatArray array, MatParam param, cudaStream_t stream);
