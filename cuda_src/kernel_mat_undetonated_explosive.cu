// The undetonated explosive (type 68) on the GPU: the properties, the run
// function and the launcher of its kernel. The kernel runs the CPU stage's
// element body over the group's elements, one thread an element, with the
// model's point call (the elastic-plastic deviator up to 1.00001 times the
// yield stress, the burn fraction), then the part's equation of state as the
// CPU stage applies it.
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_undetonated_explosive.h"
#include "gpu/launcher.h"
#include "materials/models/mat_undetonated_explosive.h"

namespace material::undet_expl {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_undetonated_explosive";
constexpr uint32_t kBlock = 256;
constexpr int32_t kType = 68;
}  // namespace

__constant__ MatUEParams cmat;

struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_undetonated_explosive_point(c.strain, c.deps, c.stress, c.history, c.record, c.dt);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatUEParams& p,
                               ElementUpdateContext c, const DeviceEos& eos) {
  double record[kUERecordWords];
  ueRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  useDeviceEos(c, eos);
  group_element_update(g, i, c, DevicePoint{});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, DeviceEos eos, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, eos);
}

}  // namespace material::undet_expl

MatUEParams matUEParams(const double* props, double dt, double time) {
  using namespace mat_slot;
  MatUEParams p{};
  p.density = props[kDensity];
  for (int k = 0; k < 17; ++k) p.card[k] = props[7 + k];
  p.shear = props[kShearModulus];
  p.bulk = props[kBulkModulus];
  p.young = props[kYoungsModulus];
  p.dt = dt;
  p.time = time;
  return p;
}

void kernelMatUndetonatedExplosive(const GroupArrays& group, const MatUEParams& params,
                                   const ElementUpdateContext& context, const DeviceEos& eos,
                                   uint64_t ngp, uint64_t numPoints, cudaStream_t stream) {
  using namespace material::undet_expl;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::undet_expl::kernel", kTag, __LINE__}, elements, kBlock, stream,
                      group, context, eos, elements);
}

MatProperties getPropertiesMatUndetonatedExplosive() {
  return {false, true, 0};
}

// The run of one group: the element body holds the stiffness words and the
// equation of state after the routine (in both variants, as the CPU stage
// applies it).
void runMatUndetonatedExplosive(MatArray array, MatParam param, cudaStream_t stream) {
  using material::undet_expl::kType;
  const DeviceEos eos = deviceEosAfter(array, param, kType);
  const GroupArrays group = deviceGroupArrays(array, param, eos.on != 0);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, explosive_hist::kCount);
  kernelMatUndetonatedExplosive(group, matUEParams(array.props, param.dt, param.time), c, eos,
                                param.ngp, param.numPoints, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
  queueDamageOutput(array, param, kType, 0, stream);
}
