// The MM concrete model (type 61) on the device: its parameter record and
// the launcher of its two kernels, the bulk viscosity of each point's step
// and the element body of the CPU stage with the MM concrete point body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_mm_concrete.h"

// The parameter record of the MM concrete kernels' constant block (the
// record of the system's real type, double).
template <class Real>
struct MatMMConcreteParamsT {
  Real density;             // slot 0
  Real bulk[2];             // slots 6, 7: K_0, K_L
  int32_t compactionCurve;  // curve of slot 8 ("cid_cmp"), -1 none
  Real cards[14];           // slots 9..22: f_t, f_c, xi, lambda, gamma, xi_y, xi_r, epsp_u0,
                            // epsp_r0, psi_p, psi_r, epsp_umin, epsp_rmin, m
  Real bulking[2];          // slots 23, 24: bulking, bulking_cap
  int32_t rateCurves[2];    // curves of slots 25, 26 ("cid_src", "cid_srt"), -1 none
  Real viscous[6];          // slots 27..32: c, sig_ymin, sig_ymax, mu, G_r0, L_ref
  int32_t nsplit;           // I(slot 33)
  Real derived[5];          // slots 34..38: p_0, p_L, eps_L, p_s, eta1
  Real shearModulus;        // slot 42
  Real dtPrev, dt;
};
using MatMMConcreteParams = MatMMConcreteParamsT<double>;

// The record of the material record `props` (200 doubles) and the steps.
MatMMConcreteParams matMMConcreteParams(const double* props, double dtPrev, double dt);

// Words of the material record up to K (the point body reads up to G).
inline constexpr int32_t kMMConcreteRecordWords = 44;

// Fills the first kMMConcreteRecordWords words of a material record from the
// parameter record (the words it does not carry are 0; curves as record
// numbers, 0 for none).
KESTROM_HD inline void mmConcreteRecord(const MatMMConcreteParams& p, double* record) {
  using namespace mm_concrete_slot;
  for (int32_t k = 0; k < kMMConcreteRecordWords; ++k) record[k] = 0.0;
  record[kDensity] = p.density;
  record[kBulk0] = p.bulk[0];
  record[kBulkLocked] = p.bulk[1];
  record[kCompactionCurve] = p.compactionCurve + 1;
  for (int32_t k = 0; k < 14; ++k) record[kTensile + k] = p.cards[k];
  record[kBulking] = p.bulking[0];
  record[kBulkingCap] = p.bulking[1];
  record[kRateCompression] = p.rateCurves[0] + 1;
  record[kRateTension] = p.rateCurves[1] + 1;
  for (int32_t k = 0; k < 6; ++k) record[kViscosity + k] = p.viscous[k];
  record[kSplit] = p.nsplit;
  for (int32_t k = 0; k < 5; ++k) record[kCap0 + k] = p.derived[k];
  record[kShearModulus] = p.shearModulus;
}

// Whether the main kernel runs its instance with the strength-increase
// curves (1): when the record names either of them.
inline bool mmConcreteRateCurves(const MatMMConcreteParams& p) {
  return p.rateCurves[0] >= 0 || p.rateCurves[1] >= 0;
}

// Runs material::mm_concrete::kernel_eval over the group's points, each
// point's bulk viscosity of the step into `stepViscosity` (1 per point),
// then material::mm_concrete::kernel<C> over its numPoints / ngp elements
// (C = mmConcreteRateCurves), both 128 threads a block, each with its launch
// check. `context` is the element body's context (its record and step are
// the kernels' own).
void kernelMatMMConcrete(const GroupArrays& group, double* stepViscosity,
                         const MatMMConcreteParams& params, const ElementUpdateContext& context,
                         uint64_t ngp, uint64_t numPoints, cudaStream_t stream);

// The address of a kernel as the launches record it, for the tests of the
// launches: instance C (0 or 1) of the main kernel, or the evaluation pass
// for C = -1.
const void* mmConcreteKernel(int32_t instance);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatMMConcrete();
void runMatMMConcrete(MatArray array, MatParam param, cudaStream_t stream);
