// The Lee-Tarver explosive (type 46) on the GPU: the properties, the run
// function and the launcher of its kernel. The kernel runs the CPU stage's
// element body over the group's elements, one thread an element, with the
// model's point call. A point whose pressure is not a number leaves a
// non-finite stress, which the element body's stress check erodes with
// code 7 at the element's last sound state, as on the CPU.
#include "gpu/device_material.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_lee_tarver.h"
#include "gpu/launcher.h"
#include "materials/models/mat_lee_tarver.h"

namespace material::lee_tarver {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_lee_tarver";
constexpr uint32_t kBlock = 256;
constexpr int32_t kType = 46;
}  // namespace

__constant__ MatLeeTarverParams cmat;

// The point call on the device: the equilibrium iterations are not reported
// (a kernel writes no host log).
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  bool first_cycle;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_lee_tarver_point(c.deps, c.stress, c.history, c.record, c.acc[1], c.dt, first_cycle,
                         NoLeeTarverNotes{});
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatLeeTarverParams& p,
                               ElementUpdateContext c) {
  double record[kLeeTarverRecordWords];
  leeTarverRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint{p.time == c.start_time});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c);
}

}  // namespace material::lee_tarver

MatLeeTarverParams matLeeTarverParams(const double* props, double dt, double time) {
  using namespace mat_slot;
  MatLeeTarverParams p{};
  p.density = props[kDensity];
  for (int k = 0; k < 15; ++k) p.card[k] = props[6 + k];
  for (int k = 0; k < 15; ++k) p.reaction[k] = props[22 + k];
  p.shear = props[kShearModulus];
  p.bulk = props[kBulkModulus];
  p.dt = dt;
  p.time = time;
  return p;
}

void kernelMatLeeTarver(const GroupArrays& group, const MatLeeTarverParams& params,
                        const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                        cudaStream_t stream) {
  using namespace material::lee_tarver;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::lee_tarver::kernel", kTag, __LINE__}, elements, kBlock, stream,
                      group, context, elements);
}

MatProperties getPropertiesMatLeeTarver() {
  return {false, true, 0};
}

// The run of one group: the point body raises the element's bulk stiffness
// word; no bulk viscosity in the run's first cycle, as on the CPU.
void runMatLeeTarver(MatArray array, MatParam param, cudaStream_t stream) {
  using material::lee_tarver::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, lee_tarver_hist::kCount);
  kernelMatLeeTarver(group, matLeeTarverParams(array.props, param.dt, param.time), c, param.ngp,
                     param.numPoints, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
