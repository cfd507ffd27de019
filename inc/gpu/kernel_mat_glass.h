// The glass (type 47) on the device: its parameter record and the launcher
// of its kernel, which runs the element body of the CPU stage over the
// elements of one material group with the model's point call.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/material_record.h"

// The parameter record of the glass kernel's constant block.
struct MatGlassParams {
  double density;      // slot 0
  double card[6];      // slots 6..11: c, c_dec, sig_c, K_c, t_c, a_c
  double decay;        // exp(-dt / c_dec) of this step, 0 when c_dec is 0
  double shear, bulk;  // slots 42, 43
  double dt;
};

MatGlassParams matGlassParams(const double* props, double dt);

// Words of the material record the point call reads.
inline constexpr int32_t kGlassRecordWords = 44;

KESTROM_HD inline void glassRecord(const MatGlassParams& p, double* record) {
  for (int32_t k = 0; k < kGlassRecordWords; ++k) record[k] = 0.0;
  record[mat_slot::kDensity] = p.density;
  for (int32_t k = 0; k < 6; ++k) record[6 + k] = p.card[k];
  record[mat_slot::kShearModulus] = p.shear;
  record[mat_slot::kBulkModulus] = p.bulk;
}

// Runs material::glass::kernel over the group's numPoints / ngp elements,
// 192 threads a block, one thread an element. recordDecay: the point body
// takes the record's decay factor (else it computes the factor itself, as
// the CPU routine does).
void kernelMatGlass(const GroupArrays& group, const MatGlassParams& params,
                    const ElementUpdateContext& context, bool recordDecay, uint64_t ngp,
                    uint64_t numPoints, cudaStream_t stream);

MatProperties getPropertiesMatGlass();
void runMatGlass(MatArray array, MatParam param, cudaStream_t stream);
