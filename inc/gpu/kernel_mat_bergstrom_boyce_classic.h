// The BB material (type 63, the classic Bergstrom-Boyce model) on the
// device: its parameter record and the launcher of its kernel, which runs
// the element body of the CPU stage over the elements of one material group
// with the type-63 point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/kernel_mat_bergstrom_boyce.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_bb.h"

// The parameter record of the type-63 kernel's constant block.
struct MatBergstromBoyceClassicParams {
  double networkA[5];     // slots 6..10: mu_A, lambda_lock, r, m, q
  double networkB[7];     // slots 14..20: mu_B, b0, b1, b2, xi, yield, rate0
  double failure[3];      // slots 22..24: critical work, failure stretch, cap
  int32_t yieldCurve;     // curve of slot 28 (-1: the yield number)
  double beta0, w1;       // slots 29, 30 (start-up constants)
  double bulkModulus;     // slot 43
  int32_t failureOption;  // I(slot 80)
  double dt;
  int32_t moduleSwitch;          // the run's BETA value, carried unused
  double density, youngModulus;  // slots 0, 1, read by the state after the routine
};

// The record of the material record `props` (200 doubles), the step and the
// run's switch.
MatBergstromBoyceClassicParams matBergstromBoyceClassicParams(const double* props, double dt,
                                                              int32_t moduleSwitch);

// Words of the material record the type-63 point body reads (up to the
// failure option); the kernel rebuilds them from the constant block.
inline constexpr int32_t kBergstromBoyceClassicRecordWords = 81;

// Fills the first kBergstromBoyceClassicRecordWords words of a material
// record from the parameter record (the words it does not carry are 0; the
// curve as its record number, 0 for none).
KESTROM_HD inline void bergstromBoyceClassicRecord(const MatBergstromBoyceClassicParams& p,
                                                   double* record) {
  for (int32_t k = 0; k < kBergstromBoyceClassicRecordWords; ++k) record[k] = 0.0;
  for (int32_t k = 0; k < 5; ++k) record[bb_slot::kMuA + k] = p.networkA[k];
  for (int32_t k = 0; k < 7; ++k) record[bb_slot::kMuB + k] = p.networkB[k];
  for (int32_t k = 0; k < 3; ++k) record[bb_slot::kWorkCritical + k] = p.failure[k];
  record[bb_slot::kYieldCurve] = p.yieldCurve + 1;
  record[bb_slot::kBeta0] = p.beta0;
  record[bb_slot::kW1] = p.w1;
  record[mat_slot::kDensity] = p.density;
  record[mat_slot::kYoungsModulus] = p.youngModulus;
  record[mat_slot::kBulkModulus] = p.bulkModulus;
  record[bb_slot::kErode] = p.failureOption;
}

// Runs material::bergstrom_classic::kernel over the group's numPoints / ngp
// elements, one thread an element, in blocks of bergstromBoyceBlock(elements,
// maxGridSize), preferring L1, its record copied with the blocking copy.
// `context` is the element body's context (its record and step are the
// kernel's own); `eos` the equation of state the body applies after the
// routine (the CPU rule); `variant` the device's differences.
void kernelMatBergstromBoyceClassic(const GroupArrays& group,
                                    const MatBergstromBoyceClassicParams& params,
                                    const ElementUpdateContext& context, const DeviceEos& eos,
                                    const BbVariant& variant, uint64_t ngp, uint64_t maxGridSize,
                                    uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatBergstromBoyceClassic();
void runMatBergstromBoyceClassic(MatArray array, MatParam param, cudaStream_t stream);
