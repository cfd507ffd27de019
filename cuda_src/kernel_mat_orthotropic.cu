// The orthotropic model (type 9) on the GPU: the properties, the run
// function and the launcher of its kernels. The update of a group runs in
// four launches over the stages of the CPU point body
// (materials/models/mat_orthotropic.h), so that each kernel stays small:
//   1. kernel_transform_strain_to_stress, a thread a point: the entry of the
//      step, before the strain is turned into stress: a point of an eroded
//      element, or of one whose increments are over the limit, loses its
//      stress, and the latter element gets code 8, as the element body
//      would give them;
//   2. kernel_add_viscous_stress, a thread a point, only with a viscous
//      stress: the filtered strain rate the viscous stress is made of, in
//      the history;
//   3. kernel, a thread a point: the failure indices the stress of the step
//      raises, in the history;
//   4. kernel_transform_stress_to_global, a thread an element: the CPU
//      stage's element body (materials/element_update.h) with the rest of
//      the point body: the stress in the material axes from the strain and
//      the rate, its reduction by the indices, the global stress and the
//      largest index; with it the energy halves, the range check and the
//      element's erosion.
// Kernels 2 and 3 take only the points the body updates (the elements active
// after kernel 1 that are not held): the body finds their history as the
// point body leaves it before the reduction. A held element keeps its
// history, so the body runs the whole point body for it. (The registry's
// header is not included: its global `material` would hide the device
// namespace of the same name.)
#include "gpu/kernel_mat_orthotropic.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"
#include "materials/models/mat_orthotropic.h"
#include "materials_entry.h"

namespace material::orthotropic {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_orthotropic";
constexpr uint32_t kBlock = 192;
constexpr int32_t kHistory = ortho_hist::kCount;
constexpr int32_t kType = 9;
}  // namespace

__constant__ MatOrthotropicParams cmat;

KESTROM_HD inline bool held(const GroupArrays& g, uint64_t e) {
  return g.restored != nullptr && g.restored[e] != 0;
}

// Whether kernels 2 and 3 take the points of element e: active after the
// entry and not held.
KESTROM_HD inline bool staged(const GroupArrays& g, uint64_t e) {
  return g.status[e] <= 0 && !held(g, e);
}

// Point i at the entry of the step. The status word is read only for an
// element within the limit, and written only by the first point of one over
// it, so the points of an element do not race on it.
KESTROM_HD inline void point_entry(uint64_t i, const GroupArrays& g,
                                   const ElementUpdateContext& c) {
  const uint64_t e = i / static_cast<uint64_t>(c.nip);
  const bool over = c.energy && strain_increment_exceeds(g.deps + 6 * e * c.nip, c.nip, c.limit);
  if (!over && g.status[e] <= 0) return;
  for (int k = 0; k < 6; ++k) g.stress[6 * i + k] = 0.0;
  if (over && i % c.nip == 0 && g.status[e] <= 0) g.status[e] = kErosionLargeStrainIncrement;
}

// Point i's filtered strain rate.
KESTROM_HD inline void point_rate(uint64_t i, const GroupArrays& g, const ElementUpdateContext& c,
                                  const MatOrthotropicParams& p) {
  if (!staged(g, i / static_cast<uint64_t>(c.nip))) return;
  double record[kOrthotropicRecordWords];
  orthotropicRecord(p, record);
  double* hist = g.history + kHistory * i;
  orthotropic_filter_rate(g.deps + 6 * i, hist + ortho_hist::kAxes, hist,
                          orthotropic_filter_factor(record, p.dt), p.dt);
}

// The stress of the step in the material axes before the reduction: the
// elastic stress and the viscous stress of the rate the history holds.
KESTROM_HD inline void trial_stress(const double* strain, const double* hist, const double* record,
                                    double* s) {
  orthotropic_elastic_stress(strain, hist + ortho_hist::kAxes, record, s);
  if (orthotropic_viscous(record)) orthotropic_add_viscous(hist, record, s);
}

// Point i's failure indices.
KESTROM_HD inline void point_indices(uint64_t i, const GroupArrays& g,
                                     const ElementUpdateContext& c, const MatOrthotropicParams& p) {
  if (!staged(g, i / static_cast<uint64_t>(c.nip))) return;
  double record[kOrthotropicRecordWords];
  orthotropicRecord(p, record);
  double* hist = g.history + kHistory * i;
  double s[6];
  trial_stress(g.strain + 6 * i, hist, record, s);
  orthotropic_failure_indices(s, hist, record);
}

// The point call of the body after kernels 2 and 3: the stress from the
// strain and the history, its reduction, the global stress; the relaxation
// factor into the element's stiffness word 4, as the whole body gives it.
struct StagedPoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    double s[6];
    trial_stress(c.strain, c.history, c.record, s);
    c.acc[3] = orthotropic_viscous(c.record) ? orthotropic_filter_factor(c.record, c.dt) : 0.0;
    orthotropic_reduce(s, c.history, c.record, *c.fail);
    orthotropic_global_stress(s, c.history + ortho_hist::kAxes, c.history, c.stress);
  }
};

// The whole point body, for a held element.
struct WholePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_orthotropic_point(c.strain, c.deps, c.stress, *c.fail, c.history, c.record, c.acc[3], c.dt);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatOrthotropicParams& p,
                               ElementUpdateContext c) {
  double record[kOrthotropicRecordWords];
  orthotropicRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  if (held(g, i))
    group_element_update(g, i, c, WholePoint{});
  else
    group_element_update(g, i, c, StagedPoint{});
}

__global__ void kernel_transform_strain_to_stress(GroupArrays g, ElementUpdateContext c,
                                                  uint64_t numPoints) {
  KESTROM_THREAD_INDEX(i, numPoints) point_entry(i, g, c);
}

__global__ void kernel_add_viscous_stress(GroupArrays g, ElementUpdateContext c,
                                          uint64_t numPoints) {
  KESTROM_THREAD_INDEX(i, numPoints) point_rate(i, g, c, cmat);
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, uint64_t numPoints) {
  KESTROM_THREAD_INDEX(i, numPoints) point_indices(i, g, c, cmat);
}

__global__ void kernel_transform_stress_to_global(GroupArrays g, ElementUpdateContext c,
                                                  uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c);
}

}  // namespace material::orthotropic

MatOrthotropicParams matOrthotropicParams(const double* props, double dt) {
  namespace s = ortho_slot;
  MatOrthotropicParams p{};
  p.c = props[s::kViscosity];
  p.cdec = props[s::kFilterTime];
  p.xt = props[s::kXt];
  p.xc = props[s::kXc];
  p.yt = props[s::kYt];
  p.yc = props[s::kYc];
  p.beta = props[s::kBeta];
  p.s = props[s::kS];
  p.failure = recordOption(props[mat_slot::kFailureMode]);
  p.residual = props[s::kResidual];
  p.c11 = props[s::kC11];
  p.c22 = props[s::kC22];
  p.c12 = props[s::kC12];
  p.c23 = props[s::kC23];
  p.twoG12 = props[s::kTwoG12];
  p.twoG23 = props[s::kTwoG23];
  p.c33 = props[s::kC22];
  p.c13 = props[s::kC12];
  p.twoG13 = props[s::kTwoG12];
  p.dt = dt;
  return p;
}

void kernelMatOrthotropic(const GroupArrays& group, const MatOrthotropicParams& params,
                          const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                          cudaStream_t stream) {
  using namespace material::orthotropic;
  launch::copy_record(cmat, params, stream);
  // Without points per element there is nothing to update.
  const uint64_t points = ngp > 0 ? numPoints : 0;
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::launch_only<kernel_transform_strain_to_stress, false>(points, kBlock, stream, group,
                                                                context, points);
  __checkMsg("kernel_transform_strain_to_stress", kTag, __LINE__);
  // A NaN is not 0: it runs the viscous kernel, as the point body takes it.
  if (params.c != 0.0) {
    launch::launch_only<kernel_add_viscous_stress, false>(points, kBlock, stream, group, context,
                                                          points);
    __checkMsg("kernel_add_viscous_stress", kTag, __LINE__);
  }
  launch::launch_only<kernel, false>(points, kBlock, stream, group, context, points);
  __checkMsg("kernel_mat_orthotropic", kTag, __LINE__);
  launch::launch_only<kernel_transform_stress_to_global, false>(elements, kBlock, stream, group,
                                                                context, elements);
  __checkMsg("kernel_transform_stress_to_global", kTag, __LINE__);
}

// Variable stiffness: the update writes the viscous filter's relaxation
// factor into stiffness word 4 every cycle, which the host's time step reads.
MatProperties getPropertiesMatOrthotropic() {
  return {false, true, 0};
}

// The run of one group. The body does on the device what the CPU stage does
// for the element, in place of the failure check: with failure mode 1 broken
// fibres erode the element (status 4); and it writes the relaxation factor
// of the rate filter into the element's stiffness word 4.
void runMatOrthotropic(MatArray array, MatParam param, cudaStream_t stream) {
  using material::orthotropic::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::orthotropic::kHistory);
  const MatOrthotropicParams record = matOrthotropicParams(array.props, param.dt);
  kernelMatOrthotropic(group, record, c, param.ngp, param.numPoints, stream);
  queueDamageOutput(array, param, kType, 0, stream);
}
