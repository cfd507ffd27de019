// The Yeoh rubber (type 62) on the device: its parameter record and the
// launcher of its kernel, which runs the element body of the CPU stage over
// the elements of one material group with the Yeoh point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_yeoh.h"

// The parameter record of the Yeoh kernel's constant block.
struct MatYeohParams {
  double density;                             // slot 0
  double energyCard[7];                       // slots 6..12: C10, C20, C30, r, m, beta, Wc
  double prony[8];                            // slots 14..21: four (G, tau)
  double bulkModulus;                         // slot 43
  int32_t expansionCurve, heatCapacityCurve;  // curves of slots 76, 77 (-1: none)
  double expansion, heatCapacity;             // slots 70, 71
  double workFraction, referenceTemperature;  // slots 73, 74
  double dt;
  // Slot 1, which the equation of state after the routine reads.
  double youngModulus;
};

// The record of the material record `props` (200 doubles) and the step.
MatYeohParams matYeohParams(const double* props, double dt);

// Words of the material record the Yeoh point body and the equation of
// state after it read (up to the heat capacity curve); the kernel rebuilds
// them from the constant block.
inline constexpr int32_t kYeohRecordWords = 78;

// Fills the first kYeohRecordWords words of a material record from the
// parameter record (the words it does not carry are 0; the curves as their
// record numbers, 0 for none). The reference temperature is word 74 and the
// expansion and heat capacity curves words 76 and 77, where the point body
// reads them.
KESTROM_HD inline void yeohRecord(const MatYeohParams& p, double* record) {
  for (int32_t k = 0; k < kYeohRecordWords; ++k) record[k] = 0.0;
  record[0] = p.density;
  record[1] = p.youngModulus;
  for (int32_t k = 0; k < 7; ++k) record[yeoh_slot::kC10 + k] = p.energyCard[k];
  for (int32_t k = 0; k < 8; ++k) record[yeoh_slot::kProny + k] = p.prony[k];
  record[43] = p.bulkModulus;
  record[70] = p.expansion;
  record[71] = p.heatCapacity;
  record[73] = p.workFraction;
  record[74] = p.referenceTemperature;
  record[76] = p.expansionCurve + 1;
  record[77] = p.heatCapacityCurve + 1;
}

// Runs material::yeoh::kernel over the group's numPoints / ngp elements, 192
// threads a block, one thread an element. `context` is the element body's
// context (its record and step are the kernel's own); `eos` the equation of
// state the body applies after the routine. `energy`, the launcher's energy
// array, is none of the model interface's and the body reads none: the run
// function passes null.
void kernelMatYeoh(const GroupArrays& group, const MatYeohParams& params,
                   const ElementUpdateContext& context, const DeviceEos& eos, const double* energy,
                   uint64_t ngp, uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatYeoh();
void runMatYeoh(MatArray array, MatParam param, cudaStream_t stream);
