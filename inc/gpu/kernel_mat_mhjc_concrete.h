// The modified Holmquist-Johnson-Cook concrete (type 59) on the device: its
// parameter record and the launcher of its kernel, which runs the element
// body of the CPU stage over the elements of one material group with the
// MHJC point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_mhjc_concrete.h"

// The parameter record of the MHJC kernel's constant block.
struct MatMHJCConcreteParams {
  double cards[15];        // slots 6..20: B, N, C, S_max, f_c, f_t, edot_0, e0, alpha, beta,
                           // epsf_min, p_c, mu_c, p_l, mu_l
  double K1, K2, K3;       // slots 22..24
  double compactionSlope;  // slot 26: (p_l - p_c) / (mu_l - mu_c)
  double shearModulus;     // slot 42
  double dt;
  double density, young, bulkModulus;  // slots 0, 1, 43, read by an equation of state
};

// The record of `props`; an "edot_0" of 0 is taken as 1 (as start-up
// replaces it).
MatMHJCConcreteParams matMHJCConcreteParams(const double* props, double dt);

// Words of the material record the point body and the equation of state read.
inline constexpr int32_t kMHJCConcreteRecordWords = 44;

// Fills the first kMHJCConcreteRecordWords words of a material record from
// the parameter record (the words it does not carry are 0).
KESTROM_HD inline void mhjcConcreteRecord(const MatMHJCConcreteParams& p, double* record) {
  using namespace mhjc_slot;
  for (int32_t k = 0; k < kMHJCConcreteRecordWords; ++k) record[k] = 0.0;
  record[mat_slot::kDensity] = p.density;
  record[mat_slot::kYoungsModulus] = p.young;
  for (int32_t k = 0; k < 15; ++k) record[kB + k] = p.cards[k];
  record[kK1] = p.K1;
  record[kK2] = p.K2;
  record[kK3] = p.K3;
  record[kCompactionSlope] = p.compactionSlope;
  record[mat_slot::kShearModulus] = p.shearModulus;
  record[mat_slot::kBulkModulus] = p.bulkModulus;
}

// Runs material::mhjc_concrete::kernel over the group's numPoints / ngp
// elements, 128 threads a block, one thread an element, with the equation
// of state `eos` after the update where the part names one.
void kernelMatMHJCConcrete(const GroupArrays& group, const MatMHJCConcreteParams& params,
                           const ElementUpdateContext& context, const DeviceEos& eos, uint64_t ngp,
                           uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatMHJCConcrete();
void runMatMHJCConcrete(MatArray array, MatParam param, cudaStream_t stream);
