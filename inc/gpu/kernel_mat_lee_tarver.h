// The Lee-Tarver explosive (type 46) on the device: its parameter record,
// the JWL functions of its kernel and the launcher of the kernel, which runs
// the element body of the CPU stage over the elements of one material group
// with the model's point call.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/jwl.h"
#include "materials/material_record.h"

// The parameter record of the Lee-Tarver kernel's constant block.
struct MatLeeTarverParams {
  double density;       // slot 0
  double card[15];      // slots 6..20: A, B, n, the unreacted and the product JWL, e0_r, p0
  double reaction[15];  // slots 22..36: a, b, c, d, e, g, I, x, y, z, F1, F2, F3, G1, G2
  double shear, bulk;   // slots 42, 43 (the bulk modulus is not read)
  double dt, time;
};

MatLeeTarverParams matLeeTarverParams(const double* props, double dt, double time);

// Words of the material record the point call reads.
inline constexpr int32_t kLeeTarverRecordWords = 44;

KESTROM_HD inline void leeTarverRecord(const MatLeeTarverParams& p, double* record) {
  for (int32_t k = 0; k < kLeeTarverRecordWords; ++k) record[k] = 0.0;
  record[mat_slot::kDensity] = p.density;
  for (int32_t k = 0; k < 15; ++k) record[6 + k] = p.card[k];
  for (int32_t k = 0; k < 15; ++k) record[22 + k] = p.reaction[k];
  record[mat_slot::kShearModulus] = p.shear;
  record[mat_slot::kBulkModulus] = p.bulk;
}

namespace material::lee_tarver {

// JWL pressure at relative volume v and energy per unit volume e:
// A (1 - w / (R1 v)) exp(-R1 v) + B (1 - w / (R2 v)) exp(-R2 v) + w e.
KESTROM_HD inline double jwl_pressure(double a, double b, double r1, double r2, double omega,
                                      double v, double e) {
  return jwl_pressure_(a, b, r1, r2, omega, v, e);
}

// JWL bulk stiffness with the two energy terms e1, e2: the larger of 0 and
// (R1 - w / v - w / (R1 v^2)) A exp(-R1 v) + (R2 - w / v - w / (R2 v^2)) B
// exp(-R2 v) + w (e1 + e2).
KESTROM_HD inline double jwl_bulk(double a, double b, double r1, double r2, double omega, double v,
                                  double e1, double e2) {
  return jwl_bulk_(a, b, r1, r2, omega, v, e1, e2);
}

}  // namespace material::lee_tarver

// Runs material::lee_tarver::kernel over the group's numPoints / ngp
// elements, 256 threads a block, one thread an element.
void kernelMatLeeTarver(const GroupArrays& group, const MatLeeTarverParams& params,
                        const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                        cudaStream_t stream);

MatProperties getPropertiesMatLeeTarver();
void runMatLeeTarver(MatArray array, MatParam param, cudaStream_t stream);
