// The Johnson-Holmquist ceramic (type 20) on the GPU: the properties, the
// run function and the launcher of its kernel. The kernel runs the CPU
// stage's element body over the group's elements, one thread an element,
// with the model's point call, which takes the current and initial point
// volumes for its pressure and marks a failed point of an "erode" 1 card in
// the element's status.
#include "gpu/device_material.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_jh_ceramic.h"
#include "gpu/launcher.h"
#include "materials/models/mat_jhc.h"

namespace material::jh_ceramic {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_jh_ceramic";
constexpr uint32_t kBlock = 192;
constexpr int32_t kType = 20;
}  // namespace

__constant__ MatJHCeramicParams cmat;

struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_jhc_point(c.deps, c.stress, *c.fail, c.history, c.record, *c.volume, *c.volume0, c.acc[1],
                  c.dt);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatJHCeramicParams& p,
                               ElementUpdateContext c) {
  double record[kJHCeramicRecordWords];
  jhCeramicRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint{});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c);
}

}  // namespace material::jh_ceramic

MatJHCeramicParams matJHCeramicParams(const double* props, double dt) {
  MatJHCeramicParams p{};
  for (int k = 0; k < 19; ++k) p.card[k] = props[6 + k];
  p.shear = props[mat_slot::kShearModulus];
  p.dt = dt;
  return p;
}

void kernelMatJHCeramic(const GroupArrays& group, const MatJHCeramicParams& params,
                        const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                        cudaStream_t stream) {
  using namespace material::jh_ceramic;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::jh_ceramic::kernel", kTag, __LINE__}, elements, kBlock, stream,
                      group, context, elements);
}

MatProperties getPropertiesMatJHCeramic() {
  return {false, true, 0};
}

// The run of one group. The point body holds the deviatoric trial update,
// the failed point (into the element's status) and the bulk stiffness word
// of the element: none of them is queued again. With extractDamage the
// points' damage for the host is read from the updated history.
void runMatJHCeramic(MatArray array, MatParam param, cudaStream_t stream) {
  using material::jh_ceramic::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, jhc_hist::kCount);
  kernelMatJHCeramic(group, matJHCeramicParams(array.props, param.dt), c, param.ngp,
                     param.numPoints, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, kType, 0, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
