// The cable material (type 35) on the device: its parameter record and the
// launcher of its kernel, which runs the element body of the CPU stage over
// the elements of one material group with the cable point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"

// The parameter record of the cable kernel's constant block.
struct MatCableParams {
  double fibreModulus, quadratic;                        // slots 6, 7: Ef, Ef2
  double tangent, failureStrain, largestStress;          // slots 8, 9, 10 (9, 10: 1e20 for 0)
  double capStrain, transitionStress, transitionStrain;  // slots 14..16 (derived)
  double shear, bulk;                                    // slots 42, 43
  double dt;
};

// The record of the material record `props` (200 doubles) and the step.
MatCableParams matCableParams(const double* props, double dt);

// Words of the material record the cable point body reads (up to the bulk
// modulus); the kernel rebuilds them from the constant block.
inline constexpr int32_t kCableRecordWords = 44;

// Fills the first kCableRecordWords words of a material record from the
// parameter record (the words it does not carry are 0).
KESTROM_HD inline void cableRecord(const MatCableParams& p, double* record) {
  for (int32_t k = 0; k < kCableRecordWords; ++k) record[k] = 0.0;
  record[6] = p.fibreModulus;
  record[7] = p.quadratic;
  record[8] = p.tangent;
  record[9] = p.failureStrain;
  record[10] = p.largestStress;
  record[14] = p.capStrain;
  record[15] = p.transitionStress;
  record[16] = p.transitionStrain;
  record[42] = p.shear;
  record[43] = p.bulk;
}

// Runs material::cable::kernel over the group's numPoints / ngp elements,
// 128 threads a block, one thread an element. `context` is the element
// body's context (its record and step are the kernel's own).
void kernelMatCable(const GroupArrays& group, const MatCableParams& params,
                    const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                    cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatCable();
void runMatCable(MatArray array, MatParam param, cudaStream_t stream);
