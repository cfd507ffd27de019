// The visco-plastic material (type 32) on the device: its parameter record
// and the launcher of its kernel, which runs the element body of the CPU
// stage over the elements of one material group with the visco-plastic
// point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_visco_plastic.h"

// The parameter record of the visco-plastic kernel's constant block.
struct MatViscoPlasticParams {
  double density, youngModulus;            // slots 0, 1
  double sigy, Q1, C1, Q2, C2;             // slots 6..10
  int32_t viscousCurve;                    // curve of slot 11, "lcv" (-1: none)
  double cdec, alpha, beta, m, T0, Tm, l;  // slots 12..18
  double shearModulus, bulkModulus;        // slots 42, 43
  double expansion, heatCapacity, workFraction, refTemperature;  // slots 70, 71, 73, 74
  int32_t damageModel, failureType;                              // I(slot 79), I(slot 80)
  double damageParams[12];                                       // slots 81..92
  double dt;
  int32_t moduleSwitch;  // carried, not read by the kernel
};

// The record of the material record `props` (200 doubles) and the step.
MatViscoPlasticParams matViscoPlasticParams(const double* props, double dt, int32_t moduleSwitch);

// Words of the material record the point body reads (up to the last damage
// parameter); the kernel rebuilds them from the constant block.
inline constexpr int32_t kViscoPlasticRecordWords = 96;

// Fills the first kViscoPlasticRecordWords words of a material record from
// the parameter record (the words it does not carry are 0; the curve as its
// record number, 0 for none).
KESTROM_HD inline void viscoPlasticRecord(const MatViscoPlasticParams& p, double* record) {
  for (int32_t k = 0; k < kViscoPlasticRecordWords; ++k) record[k] = 0.0;
  record[0] = p.density;
  record[1] = p.youngModulus;
  const double cards[5] = {p.sigy, p.Q1, p.C1, p.Q2, p.C2};
  for (int32_t k = 0; k < 5; ++k) record[6 + k] = cards[k];
  record[11] = p.viscousCurve + 1;
  const double more[7] = {p.cdec, p.alpha, p.beta, p.m, p.T0, p.Tm, p.l};
  for (int32_t k = 0; k < 7; ++k) record[12 + k] = more[k];
  record[42] = p.shearModulus;
  record[43] = p.bulkModulus;
  record[70] = p.expansion;
  record[71] = p.heatCapacity;
  record[73] = p.workFraction;
  record[74] = p.refTemperature;
  record[79] = p.damageModel;
  record[80] = p.failureType;
  for (int32_t k = 0; k < 12; ++k) record[81 + k] = p.damageParams[k];
}

// Copies the record into the kernel's constant block with the blocking copy
// and runs instance D = params.damageModel (0..19; any other value launches
// nothing) of material::viso_plastic::kernel over the group's
// numPoints / ngp elements, 256 threads a block, one thread an element.
// `context` is the element body's context (its record and step are the
// kernel's own).
void kernelMatViscoPlastic(const GroupArrays& group, const MatViscoPlasticParams& params,
                           const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                           cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatViscoPlastic();
void runMatViscoPlastic(MatArray array, MatParam param, cudaStream_t stream);
