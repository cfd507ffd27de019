// The Hoek-Brown rock mass (type 42) on the device: its parameter record and
// the launcher of its kernel, which runs the element body of the CPU stage
// over the elements of one material group with the Hoek-Brown point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_hoek_brown.h"

// The parameter record of the Hoek-Brown kernel's constant block.
struct MatHoekBrownParams {
  double sig_ci, m_i, GSI, D, psi_max, sig_psi;  // slots 6..11
  double m_b, s, a, sig_t;                       // slots 30..33, derived at start-up
  double shearModulus, bulkModulus;              // slots 42, 43
  double dt;
  double density, young;  // slots 0, 1, read by an equation of state after the update
};

MatHoekBrownParams matHoekBrownParams(const double* props, double dt);

// Words of the material record the point body and the equation of state read.
inline constexpr int32_t kHoekBrownRecordWords = 44;

// Fills the first kHoekBrownRecordWords words of a material record from the
// parameter record (the words it does not carry are 0).
KESTROM_HD inline void hoekBrownRecord(const MatHoekBrownParams& p, double* record) {
  using namespace hoek_brown_slot;
  for (int32_t k = 0; k < kHoekBrownRecordWords; ++k) record[k] = 0.0;
  record[mat_slot::kDensity] = p.density;
  record[mat_slot::kYoungsModulus] = p.young;
  const double cards[6] = {p.sig_ci, p.m_i, p.GSI, p.D, p.psi_max, p.sig_psi};
  for (int32_t k = 0; k < 6; ++k) record[kSigmaCi + k] = cards[k];
  record[kMb] = p.m_b;
  record[kS] = p.s;
  record[kA] = p.a;
  record[kSigmaT] = p.sig_t;
  record[kShearModulus] = p.shearModulus;
  record[kBulkModulus] = p.bulkModulus;
}

// The block of the Hoek-Brown kernel for `threads` threads on a device whose
// largest first grid dimension is maxGridSize: 64 threads while 64 blocks a
// grid dimension cover them, else 128, else 256.
inline uint32_t hoekBrownBlock(uint64_t threads, uint64_t maxGridSize) {
  if (threads < 64 * maxGridSize) return 64;
  if (threads < 128 * maxGridSize) return 128;
  return 256;
}

// Runs material::hoek_brown::kernel over the group's numPoints / ngp
// elements, one thread an element, in blocks of hoekBrownBlock(elements,
// maxGridSize), preferring L1, with the equation of state `eos` after the
// update where the part names one.
void kernelMatHoekBrown(const GroupArrays& group, const MatHoekBrownParams& params,
                        const ElementUpdateContext& context, const DeviceEos& eos, uint64_t ngp,
                        uint64_t maxGridSize, uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatHoekBrown();
void runMatHoekBrown(MatArray array, MatParam param, cudaStream_t stream);
