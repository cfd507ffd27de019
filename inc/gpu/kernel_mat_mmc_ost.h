// The MMC-Ost material (type 55) on the device: its parameter record and the
// launcher of its kernel, which runs the element body of the CPU stage over
// the elements of one material group with the MMC-Ost point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/material_record.h"
#include "materials/models/mat_mmc_ost.h"

// The parameter record of the MMC-Ost kernel's constant block.
struct MatMMCOSTParams {
  // Slots 6..24: "sig_c", "sig_x", "p_x", "cap_0", "c1_f", "cap_f",
  // "epsp_f", "soft", "K1", "K2", "K3", "yield", "beta", "epsv_max", "c",
  // "edot_0", "psi", "d", "d_dec".
  double cards[19];
  int32_t failureCurve;  // curve of slot 29, the failure strain (-1: none)
  // Slots 30..35: "c1_0", "c2_0", "c3_0", "c4_0", "c3_f", "c4_f"; slot 37
  // "p_f".
  double surface[6];
  double pf;
  double shearModulus, bulkModulus;  // slots 42, 43
  int32_t damageModel, failureType;  // I(slot 79), I(slot 80)
  double damageParams[9];            // slots 81..89
  double dt;
  int32_t moduleSwitch;  // carried, not read by the kernel
};

// The record of the material record `props` (200 doubles) and the step.
MatMMCOSTParams matMMCOSTParams(const double* props, double dt, int32_t moduleSwitch);

// Words of the material record the MMC-Ost point body reads (up to the bulk
// modulus); the kernel rebuilds them from the constant block.
inline constexpr int32_t kMMCOSTRecordWords = 44;

// Fills the first kMMCOSTRecordWords words of a material record from the
// parameter record (the words it does not carry are 0; the curve as its
// record number, 0 for none).
KESTROM_HD inline void mmcOstRecord(const MatMMCOSTParams& p, double* record) {
  using namespace mmc_ost_slot;
  for (int32_t k = 0; k < kMMCOSTRecordWords; ++k) record[k] = 0.0;
  for (int32_t k = 0; k < 19; ++k) record[kStrength + k] = p.cards[k];
  record[kFailureCurve] = p.failureCurve + 1;
  for (int32_t k = 0; k < 6; ++k) record[kC1 + k] = p.surface[k];
  record[kPressureFailed] = p.pf;
  record[mat_slot::kShearModulus] = p.shearModulus;
  record[mat_slot::kBulkModulus] = p.bulkModulus;
}

// Runs material::mmc_ost::kernel over the group's numPoints / ngp elements,
// 192 threads a block, one thread an element. `context` is the element
// body's context (its record and step are the kernel's own).
void kernelMatMMCOST(const GroupArrays& group, const MatMMCOSTParams& params,
                     const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                     cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatMMCOST();
void runMatMMCOST(MatArray array, MatParam param, cudaStream_t stream);
