// The viscous foam (type 45) on the GPU: the run function and the launcher
// of its kernel (the properties stay with the registry). The kernel runs the
// CPU stage's element body (materials/element_update.h) over the group's
// elements, one thread an element, with the viscous foam point body, which
// reads each point's stretch tensor. (The registry's header is not
// included: its global `material` would hide the device namespace of the
// same name.)
#include "gpu/kernel_mat_viscous_foam.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"

namespace material::viscous_foam {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_viscous_foam";
constexpr uint32_t kBlock = 192;
constexpr int32_t kHistory = viscous_foam_hist::kCount;
constexpr int32_t kType = 45;
}  // namespace

__constant__ MatViscousFoamParams cmat;

// The viscous foam point call on the device: the relaxation factor of the
// record, the element's factor in accumulator 3.
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double relaxation;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_viscous_foam_point(c.deps, c.umat, c.stress, c.history, c.record, *c.volume, c.acc[3], c.dt,
                           TabulatedCurves{c.lc_idat, c.lc_val}, &relaxation);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatViscousFoamParams& p,
                               ElementUpdateContext c) {
  double record[kViscousFoamRecordWords];
  viscousFoamRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint{p.relaxationFactor});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c);
}

}  // namespace material::viscous_foam

MatViscousFoamParams matViscousFoamParams(const double* props, double dt) {
  using namespace mat_slot;
  namespace s = viscous_foam_slot;
  MatViscousFoamParams p{};
  p.youngModulus = props[kYoungsModulus];
  p.compactionLimit = props[s::kEta];
  p.loadCurve = recordCurve(props[s::kLoadCurve]);
  p.rateCurve = recordCurve(props[s::kRateCurve]);
  p.relaxationTime = props[s::kRelaxation];
  for (int k = 0; k < 5; ++k) p.cards[k] = props[s::kTensileCap + k];
  p.curveAtLimit = props[s::kCurveAtEta];
  p.relaxationFactor = viscous_foam_relaxation(p.relaxationTime, dt);
  p.shearModulus = props[kShearModulus];
  p.bulkModulus = props[kBulkModulus];
  p.dt = dt;
  return p;
}

void kernelMatViscousFoam(const GroupArrays& group, const MatViscousFoamParams& params,
                          const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                          cudaStream_t stream) {
  using namespace material::viscous_foam;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::launch_only<kernel, false>(elements, kBlock, stream, group, context, elements);
  __checkMsg("material::viscous_foam::kernel", kTag, __LINE__);
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the relaxation factor of the viscous stress into
// stiffness word 3 (in place of the per-point values and their minimum).
void runMatViscousFoam(MatArray array, MatParam param, cudaStream_t stream) {
  using material::viscous_foam::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::viscous_foam::kHistory);
  const MatViscousFoamParams record = matViscousFoamParams(array.props, param.dt);
  kernelMatViscousFoam(group, record, c, param.ngp, param.numPoints, stream);
  queueDamageOutput(array, param, kType, 0, stream);
}
