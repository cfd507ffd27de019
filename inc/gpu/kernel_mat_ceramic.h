// The ceramic (type 31) on the device: its parameter record and the launcher
// of its kernel, which runs the element body of the CPU stage over the
// elements of one material group with the model's point call and damage
// model D as a compile-time instance.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/material_record.h"

// The parameter record of the ceramic kernel's constant block.
struct MatCeramicParams {
  double card[6];                // slots 6..11: A0, B0, Af, Bf, eps_fail, sig_spall
  double pressure[4];            // slots 14..17: K1, K2, K3, beta
  double intactCap;              // slot 19, sig0_max
  double failedCap;              // slot 20
  double bulkingLimit;           // slot 21
  double shear, bulk;            // slots 42, 43
  int32_t damageModel, failure;  // I(slot 79), I(slot 80)
  double damage[12];             // slots 81..92
  double dt;
  int32_t moduleSwitch;
};

MatCeramicParams matCeramicParams(const double* props, double dt, int32_t moduleSwitch);

// Words of the material record the point call and its damage step read (up
// to the last damage parameter).
inline constexpr int32_t kCeramicRecordWords =
    mat_slot::kDamageParameterFirst + mat_slot::kDamageParameterCount;

KESTROM_HD inline void ceramicRecord(const MatCeramicParams& p, double* record) {
  for (int32_t k = 0; k < kCeramicRecordWords; ++k) record[k] = 0.0;
  for (int32_t k = 0; k < 6; ++k) record[6 + k] = p.card[k];
  for (int32_t k = 0; k < 4; ++k) record[14 + k] = p.pressure[k];
  record[19] = p.intactCap;
  record[20] = p.failedCap;
  record[21] = p.bulkingLimit;
  record[mat_slot::kShearModulus] = p.shear;
  record[mat_slot::kBulkModulus] = p.bulk;
  record[mat_slot::kDamageModel] = p.damageModel;
  record[mat_slot::kFailureMode] = p.failure;
  for (int32_t k = 0; k < 12; ++k) record[mat_slot::kDamageParameterFirst + k] = p.damage[k];
}

// Runs instance D = params.damageModel (0..19; any other value launches
// nothing) of material::ceramic::kernel over the group's numPoints / ngp
// elements, 192 threads a block, one thread an element.
void kernelMatCeramic(const GroupArrays& group, const MatCeramicParams& params,
                      const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                      cudaStream_t stream);

MatProperties getPropertiesMatCeramic();
void runMatCeramic(MatArray array, MatParam param, cudaStream_t stream);
