// The Hybrix sandwich sheet (type 43) on the device: its parameter record,
// with three values the host derives when it builds it, and the launcher of
// its kernel, which runs the element body of the CPU stage over the
// elements of one material group with the Hybrix point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_hybrix.h"

// The parameter record of the Hybrix kernel's constant block. The gap
// strain eps_gap (slot 7) stays out: only the start-up reads it.
struct MatHybrixParams {
  double youngsModulus;             // slot 1 (the kernel does not use it)
  double glueStiffness;             // slot 6: kg
  double beta, buckling;            // slots 8, 9: beta, p_buckling
  double damageOnset, damageFull;   // slots 10, 11: t_0, t_max
  double coreDamageMax, coreCrush;  // slots 12, 13: s_0, s_max
  double gap;                       // slot 14: g = -ln(1 - eps_gap)
  double damageSpan;                // t_max - t_0
  double gapPower;                  // g^beta
  double coreOffset;                // g / (1 + beta) - g
  double shear, bulk;               // slots 42, 43
  double dt;
};

// The record of the material record `props` (200 doubles) and the step; the
// three derived values in double precision from the same slots, each call.
MatHybrixParams matHybrixParams(const double* props, double dt);

// Words of the material record the Hybrix point body reads (up to the bulk
// modulus); the kernel rebuilds them from the constant block.
inline constexpr int32_t kHybrixRecordWords = 44;

// Fills the first kHybrixRecordWords words of a material record from the
// parameter record (the words it does not carry are 0).
KESTROM_HD inline void hybrixRecord(const MatHybrixParams& p, double* record) {
  namespace s = hybrix_slot;
  for (int32_t k = 0; k < kHybrixRecordWords; ++k) record[k] = 0.0;
  record[1] = p.youngsModulus;
  record[s::kGlueStiffness] = p.glueStiffness;
  record[s::kBeta] = p.beta;
  record[s::kBuckling] = p.buckling;
  record[s::kDamageOnset] = p.damageOnset;
  record[s::kDamageFull] = p.damageFull;
  record[s::kCoreDamageMax] = p.coreDamageMax;
  record[s::kCoreCrush] = p.coreCrush;
  record[s::kGap] = p.gap;
  record[s::kShearModulus] = p.shear;
  record[s::kBulkModulus] = p.bulk;
}

// What the point body derives, taken from the parameter record; `offset`
// selects the core law's linear branch as c plus the record's offset (the
// device arithmetic) instead of the CPU routine's c - g beta / (beta + 1).
KESTROM_HD inline HybrixDerived hybrixDerived(const MatHybrixParams& p, bool offset) {
  HybrixDerived d;
  d.damage_span = p.damageSpan;
  d.gap_power = p.gapPower;
  d.core_offset = p.coreOffset;
  d.offset = offset;
  return d;
}

// Runs material::hybrix::kernel over the group's numPoints / ngp elements,
// 160 threads a block, one thread an element. `context` is the element
// body's context (its record and step are the kernel's own); `offset` the
// device arithmetic of the core law (hybrixDerived).
void kernelMatHybrix(const GroupArrays& group, const MatHybrixParams& params,
                     const ElementUpdateContext& context, bool offset, uint64_t ngp,
                     uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatHybrix();
void runMatHybrix(MatArray array, MatParam param, cudaStream_t stream);
