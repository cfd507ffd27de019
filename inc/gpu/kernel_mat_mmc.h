// The MMC material (type 53) on the device: its parameter record and the
// launcher of its kernel, which runs the element body of the CPU stage over
// the elements of one material group with the MMC point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/material_record.h"
#include "materials/models/mat_mmc.h"

// The parameter record of the MMC kernel's constant block.
struct MatMMCParams {
  // Slots 6..25: "sig_c", "sig_x", "pressure_x", "cap on yield strength",
  // "alpha", "epsp_f", "yield", slot 13, "K", "beta", "epsv_max", "c",
  // "eps0", "psi", "d", slot 21 and the four constants of the start-up.
  double cards[20];
  double shearModulus, bulkModulus;  // slots 42, 43
  int32_t damageModel, failureType;  // I(slot 79), I(slot 80)
  double damageParams[9];            // slots 81..89
  double dt;
  int32_t moduleSwitch;  // carried, not read by the kernel
};

// The record of the material record `props` (200 doubles) and the step.
MatMMCParams matMMCParams(const double* props, double dt, int32_t moduleSwitch);

// Words of the material record the MMC point body reads (up to the bulk
// modulus); the kernel rebuilds them from the constant block.
inline constexpr int32_t kMMCRecordWords = 44;

// Fills the first kMMCRecordWords words of a material record from the
// parameter record (the words it does not carry are 0).
KESTROM_HD inline void mmcRecord(const MatMMCParams& p, double* record) {
  for (int32_t k = 0; k < kMMCRecordWords; ++k) record[k] = 0.0;
  for (int32_t k = 0; k < 20; ++k) record[mmc_slot::kSigmaC + k] = p.cards[k];
  record[mat_slot::kShearModulus] = p.shearModulus;
  record[mat_slot::kBulkModulus] = p.bulkModulus;
}

// Runs material::mmc::kernel over the group's numPoints / ngp elements, 192
// threads a block, one thread an element. `context` is the element body's
// context (its record and step are the kernel's own).
void kernelMatMMC(const GroupArrays& group, const MatMMCParams& params,
                  const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                  cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatMMC();
void runMatMMC(MatArray array, MatParam param, cudaStream_t stream);
