// The Johnson-Cook material with field input (type 29) on the device: its
// parameter record and the launcher of its kernel, which runs the element
// body of the CPU stage over the elements of one material group with the
// field Johnson-Cook point body. Its constants are per point, in the history.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_jc_field.h"

// The parameter record of the kernel's constant block: the "erode" switch
// (I(slot 19)) and the step.
struct MatJCFieldParams {
  int32_t failureType;
  double dt;
};

// The record of the material record `props` (200 doubles) and the step.
MatJCFieldParams matJCFieldParams(const double* props, double dt);

// Words of the material record the point body reads (up to "erode").
inline constexpr int32_t kJCFieldRecordWords = 20;

KESTROM_HD inline void jcFieldRecord(const MatJCFieldParams& p, double* record) {
  for (int32_t k = 0; k < kJCFieldRecordWords; ++k) record[k] = 0.0;
  record[jc_field_slot::kErode] = p.failureType;
}

// Runs material::jc_field::kernel over the group's numPoints / ngp
// elements, 256 threads a block, one thread an element. `context` is the
// element body's context (its record and step are the kernel's own);
// `variant` the device's differences.
void kernelMatJCField(const GroupArrays& group, const MatJCFieldParams& params,
                      const ElementUpdateContext& context, const JcFieldVariant& variant,
                      uint64_t ngp, uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatJCField();
void runMatJCField(MatArray array, MatParam param, cudaStream_t stream);
