// The Holmquist-Johnson-Cook concrete (type 21) on the device: its
// parameter record and the launcher of its kernel, which runs the element
// body of the CPU stage over the elements of one material group with the
// HJC point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_jhc_concrete.h"

// The parameter record of the HJC kernel's constant block.
struct MatHJCConcreteParams {
  double cards[18];        // slots 6..23: A, B, n, C, fc, T, eps0, efmin, sfmax, pc, uc, pl,
                           // ul, D1, D2, K1, K2, K3
  int32_t erode;           // I(slot 24)
  int32_t lcid;            // I(slot 25): the 1-based "lcid" curve, 0 none
  double compactionSlope;  // slot 26: (pl - pc) / (ul - uc)
  double curveLock;        // slot 27: mu at which the curve reaches pl, 0 without one
  double shearModulus;     // slot 42
  double dt;
  double density, young, bulkModulus;  // slots 0, 1, 43, read by an equation of state
};

MatHJCConcreteParams matHJCConcreteParams(const double* props, double dt);

// Words of the material record the point body and the equation of state read.
inline constexpr int32_t kHJCConcreteRecordWords = 44;

// Fills the first kHJCConcreteRecordWords words of a material record from
// the parameter record (the words it does not carry are 0).
KESTROM_HD inline void hjcConcreteRecord(const MatHJCConcreteParams& p, double* record) {
  using namespace hjc_slot;
  for (int32_t k = 0; k < kHJCConcreteRecordWords; ++k) record[k] = 0.0;
  record[mat_slot::kDensity] = p.density;
  record[mat_slot::kYoungsModulus] = p.young;
  for (int32_t k = 0; k < 18; ++k) record[kA + k] = p.cards[k];
  record[kErode] = p.erode;
  record[kCurve] = p.lcid;
  record[kCompactionSlope] = p.compactionSlope;
  record[kCurveLock] = p.curveLock;
  record[mat_slot::kShearModulus] = p.shearModulus;
  record[mat_slot::kBulkModulus] = p.bulkModulus;
}

// Runs material::hjc_concrete::kernel over the group's numPoints / ngp
// elements, 192 threads a block, one thread an element, with the curve
// slope step `slopeStep` (kHjcCurveSlopeStep: the CPU arithmetic) and the
// equation of state `eos` after the update where the part names one.
void kernelMatHJCConcrete(const GroupArrays& group, const MatHJCConcreteParams& params,
                          const ElementUpdateContext& context, const DeviceEos& eos,
                          double slopeStep, uint64_t ngp, uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatHJCConcrete();
void runMatHJCConcrete(MatArray array, MatParam param, cudaStream_t stream);
