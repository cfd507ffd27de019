// The undetonated explosive (type 68) on the device: its parameter record
// and the launcher of its kernel, which runs the element body of the CPU
// stage over the elements of one material group with the model's point
// call, and the part's equation of state after it where the part names one.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/material_record.h"

// The parameter record of the explosive kernel's constant block.
struct MatUEParams {
  double density;  // slot 0
  // Slots 7..23: gamma, A, B, n, ohm, e_b, eps, xi, p_b, t_b, alpha, xi_eps,
  // p_beps, t_beps, alpha_eps, l_ref, beta.
  double card[17];
  double shear, bulk;  // slots 42, 43
  double young;        // slot 1, read by the equation of state after the update
  double dt, time;
};

MatUEParams matUEParams(const double* props, double dt, double time);

// Words of the material record the point call and the equation of state
// read.
inline constexpr int32_t kUERecordWords = 44;

KESTROM_HD inline void ueRecord(const MatUEParams& p, double* record) {
  for (int32_t k = 0; k < kUERecordWords; ++k) record[k] = 0.0;
  record[mat_slot::kDensity] = p.density;
  record[mat_slot::kYoungsModulus] = p.young;
  for (int32_t k = 0; k < 17; ++k) record[7 + k] = p.card[k];
  record[mat_slot::kShearModulus] = p.shear;
  record[mat_slot::kBulkModulus] = p.bulk;
}

// Runs material::undet_expl::kernel over the group's numPoints / ngp
// elements, 256 threads a block, one thread an element, with the equation
// of state `eos` after the update.
void kernelMatUndetonatedExplosive(const GroupArrays& group, const MatUEParams& params,
                                   const ElementUpdateContext& context, const DeviceEos& eos,
                                   uint64_t ngp, uint64_t numPoints, cudaStream_t stream);

MatProperties getPropertiesMatUndetonatedExplosive();
void runMatUndetonatedExplosive(MatArray array, MatParam param, cudaStream_t stream);
