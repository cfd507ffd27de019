// The glass (type 47) on the GPU: the properties, the run function and the
// launcher of its kernel. The kernel runs the CPU stage's element body over
// the group's elements, one thread an element, with the model's point call:
// the stress from the total strain, the static fatigue damage and the
// filtered viscous stress, without a preceding elastic update.
#include "gpu/device_material.h"
#include "gpu/kernel_mat_glass.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launcher.h"
#include "materials/models/mat_glass.h"

namespace material::glass {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_glass";
constexpr uint32_t kBlock = 192;
constexpr int32_t kType = 47;
}  // namespace

__constant__ MatGlassParams cmat;

struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double decay;  // negative: the body computes it
  KESTROM_HD void operator()(PointCall& c) const {
    mat_glass_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[3], c.dt, decay);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatGlassParams& p,
                               ElementUpdateContext c, bool recordDecay) {
  double record[kGlassRecordWords];
  glassRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint{recordDecay ? p.decay : -1.0});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, bool recordDecay, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, recordDecay);
}

}  // namespace material::glass

MatGlassParams matGlassParams(const double* props, double dt) {
  using namespace mat_slot;
  MatGlassParams p{};
  p.density = props[kDensity];
  for (int k = 0; k < 6; ++k) p.card[k] = props[6 + k];
  p.decay = glass_decay(dt, props[glass_slot::kFilterTime]);
  p.shear = props[kShearModulus];
  p.bulk = props[kBulkModulus];
  p.dt = dt;
  return p;
}

void kernelMatGlass(const GroupArrays& group, const MatGlassParams& params,
                    const ElementUpdateContext& context, bool recordDecay, uint64_t ngp,
                    uint64_t numPoints, cudaStream_t stream) {
  using namespace material::glass;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::glass::kernel", kTag, __LINE__}, elements, kBlock, stream, group,
                      context, recordDecay, elements);
}

MatProperties getPropertiesMatGlass() {
  return {false, true, 0};
}

// The run of one group; the record's decay factor is rebuilt from this
// step's dt at every call. The element body keeps the smallest filter
// factor in stiffness word 4, as the CPU stage does. With extractDamage the
// points' damage for the host is read from the updated history.
void runMatGlass(MatArray array, MatParam param, cudaStream_t stream) {
  using material::glass::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, glass_hist::kCount);
  kernelMatGlass(group, matGlassParams(array.props, param.dt), c, !gpuCpuArithmetic(), param.ngp,
                 param.numPoints, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamageSplit(array.damageOut, array.history, param.numPoints, kType, stream);
}
