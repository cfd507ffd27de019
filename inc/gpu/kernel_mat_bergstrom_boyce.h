// The BERGSTROM_BOYCE material (type 40) on the device: its parameter
// record, the block rule both Bergstrom-Boyce kernels share and the launcher
// of its kernel, which runs the element body of the CPU stage over the
// elements of one material group with the type-40 point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_bergstrom_boyce.h"

// The parameter record of the type-40 kernel's constant block.
struct MatBergstromBoyceParams {
  double cards[20];       // slots 6..25
  double beta0, w1;       // slots 29, 30 (start-up constants)
  double bulkModulus;     // slot 43
  int32_t failureOption;  // I(slot 80)
  double dt;
  int32_t moduleSwitch;  // the run's BETA value, carried unused
};

// The record of the material record `props` (200 doubles), the step and the
// run's switch.
MatBergstromBoyceParams matBergstromBoyceParams(const double* props, double dt,
                                                int32_t moduleSwitch);

// Words of the material record the type-40 point body reads (up to the
// failure option); the kernel rebuilds them from the constant block.
inline constexpr int32_t kBergstromBoyceRecordWords = 81;

// Fills the first kBergstromBoyceRecordWords words of a material record from
// the parameter record (the words it does not carry are 0).
KESTROM_HD inline void bergstromBoyceRecord(const MatBergstromBoyceParams& p, double* record) {
  for (int32_t k = 0; k < kBergstromBoyceRecordWords; ++k) record[k] = 0.0;
  for (int32_t k = 0; k < 20; ++k) record[6 + k] = p.cards[k];
  record[bbl_slot::kBeta0] = p.beta0;
  record[bbl_slot::kW1] = p.w1;
  record[mat_slot::kBulkModulus] = p.bulkModulus;
  record[bbl_slot::kErode] = p.failureOption;
}

// The block of both Bergstrom-Boyce kernels for `threads` threads on a
// device whose largest first grid dimension is maxGridSize: 64 threads while
// 64 blocks a grid line would do, then 128, else 256.
inline uint32_t bergstromBoyceBlock(uint64_t threads, uint64_t maxGridSize) {
  if (threads < 64 * maxGridSize) return 64;
  if (threads < 128 * maxGridSize) return 128;
  return 256;
}

// The device's variant of both bodies (the CPU's with cpu): the flowing-
// fraction search bounded at 20 evaluations.
inline BbVariant bergstromBoyceVariant(bool cpu) {
  if (cpu) return BbVariant{};
  return BbVariant{kBbDeviceSearchEvaluations};
}

// Runs material::bergstrom::kernel over the group's numPoints / ngp
// elements, one thread an element, in blocks of bergstromBoyceBlock(elements,
// maxGridSize), preferring L1, its record copied with the blocking copy.
// `context` is the element body's context (its record and step are the
// kernel's own); `variant` the device's differences.
void kernelMatBergstromBoyce(const GroupArrays& group, const MatBergstromBoyceParams& params,
                             const ElementUpdateContext& context, const BbVariant& variant,
                             uint64_t ngp, uint64_t maxGridSize, uint64_t numPoints,
                             cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatBergstromBoyce();
void runMatBergstromBoyce(MatArray array, MatParam param, cudaStream_t stream);
