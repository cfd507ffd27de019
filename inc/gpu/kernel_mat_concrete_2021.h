// The concrete 2021 model (type 60) on the device: its parameter record and
// the launcher of its kernel, which runs the element body of the CPU stage
// over the elements of one material group with the concrete 2021 point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_concrete_2021.h"

// The parameter record of the concrete 2021 kernel's constant block.
struct MatConcrete2021Params {
  double density;          // slot 0
  double cap[5];           // slots 6..10: K_0, K_L, p_0, p_L, eps_L
  int32_t n;               // I(slot 11)
  double cards[17];        // slots 12..28: f_t, f_c, S_max, e, xi, bulking, r, s, c_dev, c_vol,
                           // v, xi_ym, eps_ut, eps_uc, G_t, G_c, eps_fc
  int32_t split;           // I(slot 29)
  int32_t associated;      // I(slot 30)
  double derived[3];       // slots 31..33: p_s, eta, edot_0
  double shearModulus;     // slot 42
  double bulkModulus;      // slot 43
  int32_t damageModel;     // I(slot 79)
  int32_t failureMode;     // I(slot 80)
  double damageParams[8];  // slots 81..88
  double dt;
  // The card's own values of the three integer fields, which the CPU
  // routine reads as reals.
  double nCard, splitCard, associatedCard;
};

// The record of the material record `props` (200 doubles) and the step.
MatConcrete2021Params matConcrete2021Params(const double* props, double dt);

// Words of the material record the point body reads (up to G) and K.
inline constexpr int32_t kConcrete2021RecordWords = 44;

// The device's difference from the CPU routine: the cap exponent "n" and the
// "split" and "associated flow" switches are the record's rounded integers,
// where the CPU routine reads the card's reals.
struct Concrete2021Variant {
  bool integerFields = false;
};

// Fills the first kConcrete2021RecordWords words of a material record from
// the parameter record (the words it does not carry are 0).
KESTROM_HD inline void concrete2021Record(const MatConcrete2021Params& p,
                                          const Concrete2021Variant& v, double* record) {
  using namespace concrete21_slot;
  for (int32_t k = 0; k < kConcrete2021RecordWords; ++k) record[k] = 0.0;
  record[mat_slot::kDensity] = p.density;
  for (int32_t k = 0; k < 5; ++k) record[kK0 + k] = p.cap[k];
  record[kN] = v.integerFields ? p.n : p.nCard;
  for (int32_t k = 0; k < 17; ++k) record[kFt + k] = p.cards[k];
  record[kSplit] = v.integerFields ? p.split : p.splitCard;
  record[kAssociated] = v.integerFields ? p.associated : p.associatedCard;
  for (int32_t k = 0; k < 3; ++k) record[kPs + k] = p.derived[k];
  record[mat_slot::kShearModulus] = p.shearModulus;
  record[mat_slot::kBulkModulus] = p.bulkModulus;
}

// Runs material::concrete_2021::kernel over the group's numPoints / ngp
// elements, 192 threads a block, one thread an element. `context` is the
// element body's context (its record and step are the kernel's own).
void kernelMatConcrete2021(const GroupArrays& group, const MatConcrete2021Params& params,
                           const ElementUpdateContext& context, const Concrete2021Variant& variant,
                           uint64_t ngp, uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatConcrete2021();
void runMatConcrete2021(MatArray array, MatParam param, cudaStream_t stream);
