// The multilayer orthotropic material (type 26) on the device: its parameter
// record and the launcher of its two kernels, which share the stages of the
// CPU point body: the failure index of the step, then the element body of the
// CPU stage with the rest of the point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_ml_orthotropic.h"

// The parameter record of the multilayer orthotropic kernels' constant block.
struct MatMLOrthotropicParams {
  double tensileStrain, compressiveStrain;  // slots 11, 12: "eps_t", "eps_c"
  int32_t erode, directions;                // I(slot 13), I(slot 14): "erode", "ndir"
  double direction[7];                      // slots 15..21: "dir1" .. "dir7"
  double c;                                 // slot 22: viscosity
  double stiffness[6];                      // slots 30..35: C11, C22, C33, C12, C23, C13
  double shear[3];                          // slots 36..38: 2 G12, 2 G23, 2 G13
  double dt;
};

// The record of the material record `props` (200 doubles) and the step.
MatMLOrthotropicParams matMLOrthotropicParams(const double* props, double dt);

// Words of the material record the point body reads (up to the last shear
// stiffness); the kernels rebuild them from the constant block.
inline constexpr int32_t kMLOrthotropicRecordWords = 39;

// Fills the first kMLOrthotropicRecordWords words of a material record from
// the parameter record (the words it does not carry are 0).
KESTROM_HD inline void mlOrthotropicRecord(const MatMLOrthotropicParams& p, double* record) {
  for (int32_t k = 0; k < kMLOrthotropicRecordWords; ++k) record[k] = 0.0;
  record[11] = p.tensileStrain;
  record[12] = p.compressiveStrain;
  record[13] = p.erode;
  record[14] = p.directions;
  for (int32_t k = 0; k < 7; ++k) record[15 + k] = p.direction[k];
  record[22] = p.c;
  for (int32_t k = 0; k < 6; ++k) record[30 + k] = p.stiffness[k];
  for (int32_t k = 0; k < 3; ++k) record[36 + k] = p.shear[k];
}

// Runs material::ml_orthotropic::kernel over the group's points, then
// material::ml_orthotropic::kernel_transform_stress over its numPoints / ngp
// elements, 192 threads a block, each with its launch check. `context` is
// the element body's context (its record and step are the kernels' own);
// `variant` the device's differences.
void kernelMatMLOrthotropic(const GroupArrays& group, const MatMLOrthotropicParams& params,
                            const ElementUpdateContext& context,
                            const MlOrthotropicVariant& variant, uint64_t ngp, uint64_t numPoints,
                            cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatMLOrthotropic();
void runMatMLOrthotropic(MatArray array, MatParam param, cudaStream_t stream);
