// The 2018 concrete (type 51) on the device: its parameter record, the
// launcher of its kernel, and the concrete point call that the 2017
// concrete's kernel (kernel_mat_concrete_legacy.h) shares. The kernels run
// the element body of the CPU stage over the elements of one material group
// with the one concrete point body, its 2018 form chosen by a switch.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_concrete.h"

// The concrete point call: the element's largest bulk modulus and the
// filter's relaxation factor are the body's accumulators 2 and 4, which go
// to stiffness words 1 and 3 as the CPU stage writes them.
template <bool Is2018>
struct ConcreteDevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_concrete_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.acc[3], c.dt,
                       c.time, c.start_time, Is2018);
  }
};

// Words of the material record the concrete point body reads (up to the
// shear and bulk moduli); the kernels rebuild them from their constant
// blocks.
inline constexpr int32_t kConcreteRecordWords = 44;

// The parameter record of the 2018 concrete kernel's constant block.
struct MatConcreteParams {
  double density;          // slot 0
  double compaction[5];    // slots 6..10: K_0, K_L, p_0, p_L, eps_L
  int32_t n;               // I(slot 11)
  double cards[10];        // slots 12..21: f_t, f_c, r, k, epsf_t, epsf_c, c, G_I, xi, bfac
  double referenceRate;    // slot 23: edot_0
  int32_t associatedFlow;  // I(slot 24)
  double lodeReduction;    // slot 25
  int32_t tensionMode;     // I(slot 26)
  double apex, slope;      // slots 30, 31 (derived from f_t and f_c)
  double shearModulus, bulkModulus;  // slots 42, 43
  int32_t damageModel, failureType;  // I(slot 79), I(slot 80)
  double damageParams[8];            // slots 81..88 (carried, not read)
  double dt;
};

// The record of the material record `props` (200 doubles) and the step.
MatConcreteParams matConcreteParams(const double* props, double dt);

// Fills the first kConcreteRecordWords words of a material record from the
// parameter record (the words it does not carry are 0).
KESTROM_HD inline void concreteRecord(const MatConcreteParams& p, double* record) {
  using namespace concrete_slot;
  for (int32_t k = 0; k < kConcreteRecordWords; ++k) record[k] = 0.0;
  record[kDensity] = p.density;
  for (int32_t k = 0; k < 5; ++k) record[kBulk0 + k] = p.compaction[k];
  record[kCapExponent] = p.n;
  for (int32_t k = 0; k < 10; ++k) record[kTensile + k] = p.cards[k];
  record[kReferenceRate] = p.referenceRate;
  record[kFlow2018] = p.associatedFlow;
  record[kLodeReduction] = p.lodeReduction;
  record[kTensionMode] = p.tensionMode;
  record[kApex] = p.apex;
  record[kSlope] = p.slope;
  record[kShearModulus] = p.shearModulus;
  record[mat_slot::kBulkModulus] = p.bulkModulus;
}

// Runs material::concrete::kernel over the group's numPoints / ngp elements,
// 192 threads a block, one thread an element. `context` is the element
// body's context (its record and step are the kernel's own).
void kernelMatConcrete(const GroupArrays& group, const MatConcreteParams& params,
                       const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                       cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatConcrete();
void runMatConcrete(MatArray array, MatParam param, cudaStream_t stream);

// What the run functions of the two concrete models queue after their
// kernel: the plastic strain and, when asked, the damage of the split slot
// for output, and with failure mode above 0 the failure check (which finds
// no failed point: the concrete body marks none).
void concreteRunOutputs(const MatArray& array, const MatParam& param, int32_t type,
                        int32_t failureType, cudaStream_t stream);
