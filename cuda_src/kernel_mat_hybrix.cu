// The Hybrix sandwich sheet (type 43) on the GPU: the run function and the
// launcher of its kernel. The kernel runs the CPU stage's element body
// (materials/element_update.h) over the group's elements, one thread an
// element, with the Hybrix point body and the values the host derived into
// the record. (The registry's header is not included: its global `material`
// would hide the device namespace of the same name.)
#include "gpu/kernel_mat_hybrix.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"

namespace material::hybrix {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_hybrix";
constexpr uint32_t kBlock = 160;
constexpr int32_t kHistory = hybrix_hist::kCount;
constexpr int32_t kType = 43;
}  // namespace

__constant__ MatHybrixParams cmat;

// The Hybrix point call on the device, with the record's derived values.
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  HybrixDerived derived;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_hybrix_point(c.strain, c.stress, c.history, c.record, *c.volume, derived);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatHybrixParams& p,
                               ElementUpdateContext c, bool offset) {
  double record[kHybrixRecordWords];
  hybrixRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint{hybrixDerived(p, offset)});
}

// The kernel in double precision, the only instance the model has.
template <class Real>
__global__ void kernel(GroupArrays g, ElementUpdateContext c, bool offset, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, offset);
}

}  // namespace material::hybrix

MatHybrixParams matHybrixParams(const double* props, double dt) {
  using namespace mat_slot;
  namespace s = hybrix_slot;
  MatHybrixParams p{};
  p.youngsModulus = props[kYoungsModulus];
  p.glueStiffness = props[s::kGlueStiffness];
  p.beta = props[s::kBeta];
  p.buckling = props[s::kBuckling];
  p.damageOnset = props[s::kDamageOnset];
  p.damageFull = props[s::kDamageFull];
  p.coreDamageMax = props[s::kCoreDamageMax];
  p.coreCrush = props[s::kCoreCrush];
  p.gap = props[s::kGap];
  const HybrixDerived d = hybrix_derived(props);
  p.damageSpan = d.damage_span;
  p.gapPower = d.gap_power;
  p.coreOffset = d.core_offset;
  p.shear = props[s::kShearModulus];
  p.bulk = props[s::kBulkModulus];
  p.dt = dt;
  return p;
}

void kernelMatHybrix(const GroupArrays& group, const MatHybrixParams& params,
                     const ElementUpdateContext& context, bool offset, uint64_t ngp,
                     uint64_t numPoints, cudaStream_t stream) {
  using namespace material::hybrix;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::launch_only<kernel<double>, false>(elements, kBlock, stream, group, context, offset,
                                             elements);
  __checkMsg("material::hybrix::kernel", kTag, __LINE__);
}

// The run of one group: the kernel only (the model has no failure check,
// plastic strain or stiffness words on the device). The device variant
// takes the core law's linear branch with the record's offset.
void runMatHybrix(MatArray array, MatParam param, cudaStream_t stream) {
  using material::hybrix::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::hybrix::kHistory);
  kernelMatHybrix(group, matHybrixParams(array.props, param.dt), c, !gpuCpuArithmetic(), param.ngp,
                  param.numPoints, stream);
  queueDamageOutput(array, param, kType, 0, stream);
}
