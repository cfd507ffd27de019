// The multilayer orthotropic model (type 26) on the GPU: the properties, the
// run function and the launcher of its kernels. The update of a group runs
// in two launches over the stages of the CPU point body
// (materials/models/mat_ml_orthotropic.h):
//   1. kernel, a thread a point: the failure index the fibre strains of the
//      step raise, in the history, for the points the element body updates
//      (active elements within the increment limit that are not held);
//   2. kernel_transform_stress, a thread an element: the CPU stage's element
//      body (materials/element_update.h) with the rest of the point body:
//      the layer stress by the index, the strain energy, the global stress
//      and the viscous stress; with it the failed-point count, the energy
//      halves, the range check and the element's erosion.
// The first kernel leaves a torn point, a held element and an erode option
// above 2 (whose layer stress depends on the index before the step) to the
// second, which runs the tear or the whole point body for them. (The registry's header is not
// included: its global `material` would hide the device namespace of the same name.)
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_ml_orthotropic.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"

namespace material::ml_orthotropic {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_ml_orthotropic";
constexpr uint32_t kBlock = 192;
constexpr int32_t kHistory = ml_hist::kCount;
constexpr int32_t kType = 26;
}  // namespace

__constant__ MatMLOrthotropicParams cmat;

// Whether the element body runs the point routine of element e this cycle
// and keeps what it changes: the element is active, its increments are
// within the limit and it is not held.
KESTROM_HD inline bool body_updates(const GroupArrays& g, uint64_t e,
                                    const ElementUpdateContext& c) {
  if (g.status[e] > 0 || (g.restored != nullptr && g.restored[e] != 0)) return false;
  return !(c.energy && strain_increment_exceeds(g.deps + 6 * e * c.nip, c.nip, c.limit));
}

// Whether the first kernel raises the index of an element's points: an
// erode option above 2 bears stress by the index before the step, which
// only the whole body sees.
KESTROM_HD inline bool staged_erode(int32_t erode) {
  return erode <= 2;
}

// Point i's failure index.
KESTROM_HD inline void point_index(uint64_t i, const GroupArrays& g, const ElementUpdateContext& c,
                                   const MatMLOrthotropicParams& p) {
  if (!staged_erode(p.erode) || ml_orthotropic_torn(g.deps + 6 * i)) return;
  if (!body_updates(g, i / static_cast<uint64_t>(c.nip), c)) return;
  double record[kMLOrthotropicRecordWords];
  mlOrthotropicRecord(p, record);
  double* hist = g.history + kHistory * i;
  double e[6];
  ml_orthotropic_layer_strain(g.strain + 6 * i, hist, e);
  if (ml_orthotropic_bearing(hist, ml_orthotropic_erode(record)))
    ml_orthotropic_failure_index(e, hist, record);
}

// The point call of the body after the first kernel: with erode 0 to 2 a
// layer whose index is below 1 bore stress before the step too, so the
// layer stress follows from the index the history holds.
struct StagedPoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double dt_visc;
  KESTROM_HD void operator()(PointCall& c) const {
    const int32_t erode = ml_orthotropic_erode(c.record);
    if (ml_orthotropic_torn(c.deps)) {
      ml_orthotropic_tear(c.stress, c.history, erode, *c.counter);
      return;
    }
    double e[6], s[6];
    ml_orthotropic_layer_strain(c.strain, c.history, e);
    ml_orthotropic_layer_stress(e, c.history, c.record, erode, true, s, *c.counter);
    ml_orthotropic_global_stress(c.deps, e, s, c.history, c.record, c.stress, dt_visc);
  }
};

// The whole point body, for the points the first kernel leaves alone.
struct WholePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double dt_visc;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_ml_orthotropic_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, dt_visc);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatMLOrthotropicParams& p,
                               ElementUpdateContext c, const MlOrthotropicVariant& variant) {
  double record[kMLOrthotropicRecordWords];
  mlOrthotropicRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  const double dt_visc = ml_orthotropic_viscous_step(variant, c.previous_dt, p.dt);
  const bool held = g.restored != nullptr && g.restored[i] != 0;
  if (held || !staged_erode(p.erode))
    group_element_update(g, i, c, WholePoint{dt_visc});
  else
    group_element_update(g, i, c, StagedPoint{dt_visc});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, uint64_t numPoints) {
  KESTROM_THREAD_INDEX(i, numPoints) point_index(i, g, c, cmat);
}

__global__ void kernel_transform_stress(GroupArrays g, ElementUpdateContext c,
                                        MlOrthotropicVariant variant, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, variant);
}

}  // namespace material::ml_orthotropic

MatMLOrthotropicParams matMLOrthotropicParams(const double* props, double dt) {
  namespace s = ml_slot;
  MatMLOrthotropicParams p{};
  p.tensileStrain = props[s::kTensileStrain];
  p.compressiveStrain = props[s::kCompressiveStrain];
  p.erode = recordOption(props[s::kErode]);
  p.directions = recordOption(props[s::kDirections]);
  for (int k = 0; k < 7; ++k) p.direction[k] = props[s::kDirection + k];
  p.c = props[s::kViscosity];
  for (int k = 0; k < 6; ++k) p.stiffness[k] = props[s::kStiffness + k];
  for (int k = 0; k < 3; ++k) p.shear[k] = props[s::kShear + k];
  p.dt = dt;
  return p;
}

void kernelMatMLOrthotropic(const GroupArrays& group, const MatMLOrthotropicParams& params,
                            const ElementUpdateContext& context,
                            const MlOrthotropicVariant& variant, uint64_t ngp, uint64_t numPoints,
                            cudaStream_t stream) {
  using namespace material::ml_orthotropic;
  launch::copy_record(cmat, params, stream);
  // Without points per element there is nothing to update.
  const uint64_t points = ngp > 0 ? numPoints : 0;
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::launch_only<kernel, false>(points, kBlock, stream, group, context, points);
  __checkMsg("material::ml_orthotropic::kernel", kTag, __LINE__);
  launch::launch_only<kernel_transform_stress, false>(elements, kBlock, stream, group, context,
                                                      variant, elements);
  __checkMsg("material::ml_orthotropic::kernel_transform_stress", kTag, __LINE__);
}

MatProperties getPropertiesMatMLOrthotropic() {
  return {false, false, 0};
}

// The run of one group. The body does on the device what the CPU stage does
// for the element, in place of the failure check: with erode 1 the element
// erodes once a quarter of its points is failed (status 4). The device
// variant takes the viscous rate over the current step. The damage for the
// host is the failure index, extracted with damage model number 0 whatever
// the material's damage property says.
void runMatMLOrthotropic(MatArray array, MatParam param, cudaStream_t stream) {
  using material::ml_orthotropic::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::ml_orthotropic::kHistory);
  const MatMLOrthotropicParams record = matMLOrthotropicParams(array.props, param.dt);
  kernelMatMLOrthotropic(group, record, c, MlOrthotropicVariant{!gpuCpuArithmetic()}, param.ngp,
                         param.numPoints, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, kType, 0, stream);
}
