// The cable model (type 35) on the GPU: the properties, the run function and
// the launcher of its kernel. The kernel runs the CPU stage's element body
// (materials/element_update.h) over the group's elements, one thread an
// element, with the cable point body, which reads each point's stretch
// tensor. (The registry's header is not included: its global `material`
// would hide the device namespace of the same name.)
#include "gpu/kernel_mat_cable.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"
#include "materials/models/mat_cable.h"

namespace material::cable {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_cable";
constexpr uint32_t kBlock = 128;
constexpr int32_t kHistory = cable_hist::kCount;
constexpr int32_t kType = 35;
}  // namespace

__constant__ MatCableParams cmat;

// The cable point call on the device: strain, stretch tensor, the element's
// shear and bulk maxima.
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_cable_point(c.strain, c.umat, c.stress, *c.counter, c.history, c.record, c.acc[0],
                    c.acc[1]);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatCableParams& p,
                               ElementUpdateContext c) {
  double record[kCableRecordWords];
  cableRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint{});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c);
}

}  // namespace material::cable

MatCableParams matCableParams(const double* props, double dt) {
  using namespace mat_slot;
  namespace s = cable_slot;
  MatCableParams p{};
  p.fibreModulus = props[s::kFibreModulus];
  p.quadratic = props[s::kQuadratic];
  p.tangent = props[s::kTangent];
  p.failureStrain = props[s::kFailureStrain];
  p.largestStress = props[s::kLargestStress];
  p.capStrain = props[s::kCapStrain];
  p.transitionStress = props[s::kTransitionStress];
  p.transitionStrain = props[s::kTransitionStrain];
  p.shear = props[kShearModulus];
  p.bulk = props[kBulkModulus];
  p.dt = dt;
  return p;
}

void kernelMatCable(const GroupArrays& group, const MatCableParams& params,
                    const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                    cudaStream_t stream) {
  using namespace material::cable;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::launch_only<kernel, false>(elements, kBlock, stream, group, context, elements);
  __checkMsg("material::cable::kernel", kTag, __LINE__);
}

MatProperties getPropertiesMatCable() {
  return {false, true, 0};
}

// The run of one group. The body does on the device what the CPU stage does
// for the element, every cycle: the failed-point count and status 4 (the
// failure check, which the cable always runs) and the element's shear and
// bulk stiffness words 1 and 2 (the maxima of its points). The largest
// excess of the fibre strain over the cap strain is the plastic strain the
// host shows.
void runMatCable(MatArray array, MatParam param, cudaStream_t stream) {
  using material::cable::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::cable::kHistory);
  const MatCableParams record = matCableParams(array.props, param.dt);
  kernelMatCable(group, record, c, param.ngp, param.numPoints, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
  queueDamageOutput(array, param, kType, 0, stream);
}
