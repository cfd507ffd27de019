// The fabric material (type 44) on the device: its parameter record and the
// launcher of its kernel, which runs the element body of the CPU stage over
// the elements of one material group with the fabric point body, the
// number of fibre families a compile-time instance.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_fabric.h"

// The parameter record of the fabric kernel's constant block. The fibre
// angles (slots 14..17) stay out: only the start-up reads them.
struct MatFabricParams {
  double youngsModulus, poissonsRatio;  // slots 1, 2
  double fibre[8];     // slots 6..13: Ef, eps_l, eps_f0, eps_f1, eps_erode, sig_y, pc, nc
  double family[10];   // slots 18..27: vf_1..vf_4, mu, xi, c, eps_0, W_c, eps_fc
  int32_t families;    // I(slot 29): the families with a positive fraction
  double shear, bulk;  // slots 42, 43
  double dt, time;
};

// The record of the material record `props` (200 doubles), the step and the
// time.
MatFabricParams matFabricParams(const double* props, double dt, double time);

// Words of the material record the fabric point body reads (up to the bulk
// modulus); the kernel rebuilds them from the constant block.
inline constexpr int32_t kFabricRecordWords = 44;

// Fills the first kFabricRecordWords words of a material record from the
// parameter record (the words it does not carry are 0).
KESTROM_HD inline void fabricRecord(const MatFabricParams& p, double* record) {
  for (int32_t k = 0; k < kFabricRecordWords; ++k) record[k] = 0.0;
  record[1] = p.youngsModulus;
  record[2] = p.poissonsRatio;
  for (int32_t k = 0; k < 8; ++k) record[fabric_slot::kFibreModulus + k] = p.fibre[k];
  for (int32_t k = 0; k < 10; ++k) record[fabric_slot::kFractions + k] = p.family[k];
  record[fabric_slot::kFamilies] = p.families;
  record[42] = p.shear;
  record[43] = p.bulk;
}

// Runs instance K = params.families (1..4; any other count launches
// nothing) of material::fabric::kernel over the group's numPoints / ngp
// elements, 128 threads a block, one thread an element; the launch check
// runs either way. `context` is the element body's context (its record,
// step and time are the kernel's own). With `failed` (the group's failed
// flags, one a point; null for the CPU arithmetic) a point flagged failed
// keeps its stress and history, and a point that fails is flagged.
void kernelMatFabric(const GroupArrays& group, const MatFabricParams& params,
                     const ElementUpdateContext& context, int32_t* failed, uint64_t ngp,
                     uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatFabric();
void runMatFabric(MatArray array, MatParam param, cudaStream_t stream);
