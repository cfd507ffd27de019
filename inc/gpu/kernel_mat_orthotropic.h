// The orthotropic material (type 9) on the device: its parameter record and
// the launcher of its four kernels, which share the stages of the CPU point
// body: the entry of the step, the filtered strain rate, the failure indices
// and the element body of the CPU stage with the rest of the point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"

// The parameter record of the orthotropic kernels' constant block.
struct MatOrthotropicParams {
  double c, cdec;                  // slots 6, 7: viscosity and filter time
  double xt, xc, yt, yc, beta, s;  // slots 8..13: strengths and shear weight
  int32_t failure;                 // I(slot 80)
  double residual;                 // slot 15: "Residual strength"
  double c11, c22, c12, c23;       // slots 23..26: normal stiffness
  double twoG12, twoG23;           // slots 27, 28
  double c33, c13, twoG13;         // slots 24, 25, 27 again (transverse isotropy)
  double dt;
};

// The record of the material record `props` (200 doubles) and the step.
MatOrthotropicParams matOrthotropicParams(const double* props, double dt);

// Words of the material record the point body reads (up to the failure
// mode); the kernels rebuild them from the constant block.
inline constexpr int32_t kOrthotropicRecordWords = 81;

// Fills the first kOrthotropicRecordWords words of a material record from
// the parameter record (the words it does not carry are 0).
KESTROM_HD inline void orthotropicRecord(const MatOrthotropicParams& p, double* record) {
  for (int32_t k = 0; k < kOrthotropicRecordWords; ++k) record[k] = 0.0;
  record[6] = p.c;
  record[7] = p.cdec;
  record[8] = p.xt;
  record[9] = p.xc;
  record[10] = p.yt;
  record[11] = p.yc;
  record[12] = p.beta;
  record[13] = p.s;
  record[15] = p.residual;
  record[23] = p.c11;
  record[24] = p.c22;
  record[25] = p.c12;
  record[26] = p.c23;
  record[27] = p.twoG12;
  record[28] = p.twoG23;
  record[80] = p.failure;
}

// Runs the kernels of material::orthotropic over the group, 192 threads a
// block, in order: kernel_transform_strain_to_stress (one thread a point),
// kernel_add_viscous_stress (a point, only when "c" is not 0), kernel (a
// point) and kernel_transform_stress_to_global (one thread an element), each
// with its launch check. `context` is the element body's context (its record
// and step are the kernels' own).
void kernelMatOrthotropic(const GroupArrays& group, const MatOrthotropicParams& params,
                          const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                          cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatOrthotropic();
void runMatOrthotropic(MatArray array, MatParam param, cudaStream_t stream);
