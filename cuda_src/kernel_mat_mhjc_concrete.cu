// The modified Holmquist-Johnson-Cook concrete (type 59) on the GPU: the
// properties, the run function and the launcher of its kernel. The kernel
// runs the CPU stage's element body over the group's elements, one thread an
// element, with the MHJC point body: its own elastic trial (nothing is
// queued before it), the pressure stages, the rate-dependent return by
// bisection and the tangent bulk modulus into the stiffness word.
#include "gpu/device_material.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_mhjc_concrete.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"

namespace material::mhjc_concrete {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_mhjc_concrete";
constexpr uint32_t kBlock = 128;
constexpr int32_t kType = 59;
}  // namespace

__constant__ MatMHJCConcreteParams cmat;

struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_mhjc_concrete_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.dt);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatMHJCConcreteParams& p,
                               ElementUpdateContext c, const DeviceEos& eos) {
  double record[kMHJCConcreteRecordWords];
  mhjcConcreteRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  useDeviceEos(c, eos);
  group_element_update(g, i, c, DevicePoint{});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, DeviceEos eos, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, eos);
}

}  // namespace material::mhjc_concrete

MatMHJCConcreteParams matMHJCConcreteParams(const double* props, double dt) {
  using namespace mhjc_slot;
  MatMHJCConcreteParams p{};
  for (int32_t k = 0; k < 15; ++k) p.cards[k] = props[kB + k];
  if (p.cards[kEdot0 - kB] == 0.0) p.cards[kEdot0 - kB] = 1.0;
  p.K1 = props[kK1];
  p.K2 = props[kK2];
  p.K3 = props[kK3];
  p.compactionSlope = props[kCompactionSlope];
  p.shearModulus = props[mat_slot::kShearModulus];
  p.dt = dt;
  p.density = props[mat_slot::kDensity];
  p.young = props[mat_slot::kYoungsModulus];
  p.bulkModulus = props[mat_slot::kBulkModulus];
  return p;
}

void kernelMatMHJCConcrete(const GroupArrays& group, const MatMHJCConcreteParams& params,
                           const ElementUpdateContext& context, const DeviceEos& eos, uint64_t ngp,
                           uint64_t numPoints, cudaStream_t stream) {
  using namespace material::mhjc_concrete;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::mhjc_concrete::kernel", kTag, __LINE__}, elements, kBlock, stream,
                      group, context, eos, elements);
}

MatProperties getPropertiesMatMHJCConcrete() {
  return {false, true, 0};
}

// The run of one group: the point body holds the elastic trial and the bulk
// stiffness word; the damage and the plastic strain go out after it.
void runMatMHJCConcrete(MatArray array, MatParam param, cudaStream_t stream) {
  using material::mhjc_concrete::kType;
  const DeviceEos eos = deviceEosAfter(array, param, kType);
  const GroupArrays group = deviceGroupArrays(array, param, eos.on != 0);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, mhjc_hist::kCount);
  const MatMHJCConcreteParams record = matMHJCConcreteParams(array.props, param.dt);
  kernelMatMHJCConcrete(group, record, c, eos, param.ngp, param.numPoints, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamageSplit(array.damageOut, array.history, param.numPoints, kType, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
