// The isotropic fabric material (type 67) on the device: its parameter
// record and the launcher of its kernel, which runs the element body of the
// CPU stage over the elements of one material group with the isotropic
// fabric point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_fabric_isotropic.h"

// The parameter record of the isotropic fabric kernel's constant block.
struct MatFabricIsotropicParams {
  double youngsModulus, poissonsRatio;  // slots 1, 2
  double xi, tensionLocking;            // slots 6, 7: xi, eps_lt
  double compressionLocking;            // slot 8: eps_lc (stored -|eps_lc|, 0: -1e20)
  double viscosity, relaxationTime;     // slots 14, 15: c, cdec
  double shear, bulk;                   // slots 42, 43
  double dt, time;
};

// The record of the material record `props` (200 doubles), the step and the
// time.
MatFabricIsotropicParams matFabricIsotropicParams(const double* props, double dt, double time);

// Words of the material record the point body reads (up to the bulk
// modulus); the kernel rebuilds them from the constant block.
inline constexpr int32_t kFabricIsotropicRecordWords = 44;

// Fills the first kFabricIsotropicRecordWords words of a material record
// from the parameter record (the words it does not carry are 0).
KESTROM_HD inline void fabricIsotropicRecord(const MatFabricIsotropicParams& p, double* record) {
  namespace s = fabric_iso_slot;
  for (int32_t k = 0; k < kFabricIsotropicRecordWords; ++k) record[k] = 0.0;
  record[1] = p.youngsModulus;
  record[2] = p.poissonsRatio;
  record[s::kXi] = p.xi;
  record[s::kTensionLocking] = p.tensionLocking;
  record[s::kCompressionLocking] = p.compressionLocking;
  record[s::kViscosity] = p.viscosity;
  record[s::kRelaxationTime] = p.relaxationTime;
  record[42] = p.shear;
  record[43] = p.bulk;
}

// Runs material::fabric_isotropic::kernel over the group's numPoints / ngp
// elements, 128 threads a block, one thread an element. `context` is the
// element body's context (its record, step and time are the kernel's own).
// With `failed` (the group's failed flags, one a point; null for the CPU
// arithmetic) a point flagged failed keeps its stress and history.
void kernelMatFabricIsotropic(const GroupArrays& group, const MatFabricIsotropicParams& params,
                              const ElementUpdateContext& context, const int32_t* failed,
                              uint64_t ngp, uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatFabricIsotropic();
void runMatFabricIsotropic(MatArray array, MatParam param, cudaStream_t stream);
