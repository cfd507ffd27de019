// The TISSUE_DISPERSED material (type 30) on the device: its parameter
// record and the launcher of its kernel, which runs the element body of the
// CPU stage over the elements of one material group with the tissue point
// body.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/device_material.h"
#include "gpu/mat_interface.h"
#include "materials/element_update.h"
#include "materials/models/mat_tissue_dispersed.h"

// The parameter record of the tissue kernel's constant block.
struct MatTissueDispersedParams {
  double shearModulus;               // slot 1, mu of the matrix
  double zeta, inPlaneShare, kappa;  // slots 6, 7, 8
  int32_t fibreModel;                // I(slot 14): 1 helical, else exponential
  double a, b, fibreModulus;         // slots 15, 16, 17
  double k1, k2;                     // slots 15, 16 again
  int32_t fibreFamilies;             // I(slot 18)
  double separationAngle;            // slot 19, radians
  double sinTheta, cosTheta, sinMinusTheta, cosMinusTheta;
  int32_t stiffnessOption, texture;  // I(slot 20), I(slot 22)
  double unused[42];                 // zero
};

// The record of the material record `props` (200 doubles).
MatTissueDispersedParams matTissueDispersedParams(const double* props);

// Words of the material record the tissue point body reads (up to the
// texture option); the kernel rebuilds them from the constant block.
inline constexpr int32_t kTissueRecordWords = 23;

// Fills the first kTissueRecordWords words of a material record from the
// parameter record for the instance of `families` fibre families (1 or 2)
// and fibre law `law` (1 helical, 2 exponential); the words it does not
// carry are 0.
KESTROM_HD inline void tissueRecord(const MatTissueDispersedParams& p, int32_t families,
                                    int32_t law, double* record) {
  namespace s = tissue_slot;
  for (int32_t k = 0; k < kTissueRecordWords; ++k) record[k] = 0.0;
  record[s::kMu] = p.shearModulus;
  record[s::kZeta] = p.zeta;
  record[s::kInPlaneShare] = p.inPlaneShare;
  record[s::kKappa] = p.kappa;
  record[s::kLaw] = law;
  record[s::kA] = p.a;
  record[s::kB] = p.b;
  record[s::kFibreModulus] = p.fibreModulus;
  record[s::kFamilies] = families;
  record[s::kTheta] = p.separationAngle;
  record[s::kStiffness] = p.stiffnessOption;
  record[s::kTexture] = p.texture;
}

// The fibre families the launcher runs with: the record's count when it is 1
// or 2, else 1 (the device's rule); with cpu the CPU routine's rule, two
// families for any count above 1.
inline int32_t tissueFamilies(int32_t fibreFamilies, bool cpu) {
  if (cpu) return fibreFamilies > 1 ? 2 : 1;
  return static_cast<uint32_t>(fibreFamilies - 1) > 1u ? 1 : fibreFamilies;
}

// The launcher's refusal: two fibre families at no angle between them. The
// start-up refuses such a card; the launcher reports it through the
// pending stop and launches nothing.
inline constexpr const char* kTissueZeroSeparation =
    " Error: angle of separation is equal to zero for two family model";

// Runs instance (families, law) of material::tissue_dispersed::kernel over
// the group's numPoints / ngp elements, one thread an element, 256 threads a
// block, then waits for the device. families follows tissueFamilies (cpu:
// the CPU rule), law is 1 for the helical fibre model, else 2. `context` is
// the element body's context (its record is the kernel's own).
void kernelMatTissueDispersed(const GroupArrays& group, const MatTissueDispersedParams& params,
                              const ElementUpdateContext& context, bool cpu, uint64_t ngp,
                              uint64_t numPoints, cudaStream_t stream);

// The registry's entries of the model (declared in gpu/material_model.h too).
MatProperties getPropertiesMatTissueDispersed();
void runMatTissueDispersed(MatArray array, MatParam param, cudaStream_t stream);
