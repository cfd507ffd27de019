// The MMC-Ost material (type 55) on the GPU: the properties, the run
// function and the launcher of its kernel. The kernel runs the CPU stage's
// element body (materials/element_update.h) over the group's elements, one
// thread an element, with the MMC-Ost point body: its deviatoric trial, the
// polynomial equation of state, the blended surface, the return with
// dilatancy, its own damage over the failure strain (of its curve against
// the pressure when one is named) and the filtered-rate viscous stress.
// (The registry's header is not included: its global `material` would hide
// the device namespace of the same name.)
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_mmc_ost.h"
#include "gpu/launcher.h"
#include "materials/models/curve_lookup.h"

namespace material::mmc_ost {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_mmc_ost";
constexpr uint32_t kBlock = 192;
constexpr int32_t kHistory = mmc_ost_hist::kCount;
constexpr int32_t kType = 55;
}  // namespace

__constant__ MatMMCOSTParams cmat;

// The MMC-Ost point call on the device: the tangent bulk modulus and the
// filter weight are the body's accumulators 2 and 4.
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_mmc_ost_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.acc[3], c.dt,
                      c.time, c.start_time, TabulatedCurves{c.lc_idat, c.lc_val});
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatMMCOSTParams& p,
                               ElementUpdateContext c) {
  double record[kMMCOSTRecordWords];
  mmcOstRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint{});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c);
}

}  // namespace material::mmc_ost

MatMMCOSTParams matMMCOSTParams(const double* props, double dt, int32_t moduleSwitch) {
  using namespace mat_slot;
  namespace s = mmc_ost_slot;
  MatMMCOSTParams p{};
  for (int32_t k = 0; k < 19; ++k) p.cards[k] = props[s::kStrength + k];
  p.failureCurve = recordCurve(props[s::kFailureCurve]);
  for (int32_t k = 0; k < 6; ++k) p.surface[k] = props[s::kC1 + k];
  p.pf = props[s::kPressureFailed];
  p.shearModulus = props[kShearModulus];
  p.bulkModulus = props[kBulkModulus];
  p.damageModel = recordOption(props[kDamageModel]);
  p.failureType = recordOption(props[kFailureMode]);
  for (int32_t k = 0; k < 9; ++k) p.damageParams[k] = props[kDamageParameterFirst + k];
  p.dt = dt;
  p.moduleSwitch = moduleSwitch;
  return p;
}

void kernelMatMMCOST(const GroupArrays& group, const MatMMCOSTParams& params,
                     const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                     cudaStream_t stream) {
  using namespace material::mmc_ost;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::mmc_ost::kernel", kTag, __LINE__}, elements, kBlock, stream,
                      group, context, elements);
}

MatProperties getPropertiesMatMMCOST() {
  return {false, true, 0};
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the deviatoric trial inside the point body (in place of
// the granular elastic update before it) and the element's bulk and filter
// words (in place of the per-point stiffness arrays and their reductions).
// The model keeps its own damage and fails no point, so no failure check
// runs. The damage of the history goes out when asked for, the plastic
// strain last.
void runMatMMCOST(MatArray array, MatParam param, cudaStream_t stream) {
  using material::mmc_ost::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::mmc_ost::kHistory);
  const MatMMCOSTParams record = matMMCOSTParams(array.props, param.dt, param.moduleSwitch);
  kernelMatMMCOST(group, record, c, param.ngp, param.numPoints, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamageSplit(array.damageOut, array.history, param.numPoints, kType, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
