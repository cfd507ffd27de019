// The Johnson-Holmquist ceramic (type 20) on the device: its parameter
// record and the launcher of its kernel, which runs the element body of the
// CPU stage over the elements of one material group with the model's point
// call.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/material_record.h"

// The parameter record of the JH ceramic kernel's constant block.
struct MatJHCeramicParams {
  // Slots 6..24: A, B, C, m, n, eps0, T, sfmax, hel, phel, beta, D1, D2, K1,
  // K2, K3, erode, Y, shel.
  double card[19];
  double shear;  // slot 42
  double dt;
};

MatJHCeramicParams matJHCeramicParams(const double* props, double dt);

// Words of the material record the point call reads (and the equation of
// state would: the bulk modulus).
inline constexpr int32_t kJHCeramicRecordWords = 44;

KESTROM_HD inline void jhCeramicRecord(const MatJHCeramicParams& p, double* record) {
  for (int32_t k = 0; k < kJHCeramicRecordWords; ++k) record[k] = 0.0;
  for (int32_t k = 0; k < 19; ++k) record[6 + k] = p.card[k];
  record[mat_slot::kShearModulus] = p.shear;
}

// Runs material::jh_ceramic::kernel over the group's numPoints / ngp
// elements, 192 threads a block, one thread an element.
void kernelMatJHCeramic(const GroupArrays& group, const MatJHCeramicParams& params,
                        const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                        cudaStream_t stream);

MatProperties getPropertiesMatJHCeramic();
void runMatJHCeramic(MatArray array, MatParam param, cudaStream_t stream);
