// The ceramic (type 31) on the GPU: the properties, the run function and the
// launcher of its kernel. The kernel runs the CPU stage's element body over
// the group's elements, one thread an element, with the model's point call
// and damage model D (the spall of the brittle-fracture model for the cards
// that name it) as a compile-time instance.
#include "gpu/device_material.h"
#include "gpu/kernel_mat_ceramic.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launcher.h"
#include "materials/damage/damage_driver.h"
#include "materials/models/mat_ceramic.h"

namespace material::ceramic {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_ceramic";
constexpr uint32_t kBlock = 192;
constexpr int32_t kType = 31;
}  // namespace

__constant__ MatCeramicParams cmat;

template <int32_t D>
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double dt;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_ceramic_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1],
                      DeviceDamage<D>{dt});
  }
};

template <int32_t D>
KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatCeramicParams& p,
                               ElementUpdateContext c) {
  double record[kCeramicRecordWords];
  ceramicRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint<D>{p.dt});
}

template <int32_t D>
__global__ void kernel(GroupArrays g, ElementUpdateContext c, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element<D>(i, g, cmat, c);
}

}  // namespace material::ceramic

MatCeramicParams matCeramicParams(const double* props, double dt, int32_t moduleSwitch) {
  using namespace mat_slot;
  MatCeramicParams p{};
  for (int k = 0; k < 6; ++k) p.card[k] = props[6 + k];
  for (int k = 0; k < 4; ++k) p.pressure[k] = props[14 + k];
  p.intactCap = props[19];
  p.failedCap = props[20];
  p.bulkingLimit = props[21];
  p.shear = props[kShearModulus];
  p.bulk = props[kBulkModulus];
  p.damageModel = recordOption(props[kDamageModel]);
  p.failure = recordOption(props[kFailureMode]);
  for (int k = 0; k < 12; ++k) p.damage[k] = props[kDamageParameterFirst + k];
  p.dt = dt;
  p.moduleSwitch = moduleSwitch;
  return p;
}

void kernelMatCeramic(const GroupArrays& group, const MatCeramicParams& params,
                      const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                      cudaStream_t stream) {
  using namespace material::ceramic;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  forDamageInstance<20>(params.damageModel, [&](auto d) {
    launch::launch_only<kernel<decltype(d)::value>, false>(elements, kBlock, stream, group, context,
                                                           elements);
  });
  __checkMsg("material::ceramic::kernel", kTag, __LINE__);
}

MatProperties getPropertiesMatCeramic() {
  return {false, true, 0};
}

// The run of one group. The point body holds the deviatoric trial update
// and the bulk stiffness word; the element body the failed-point count. With
// extractDamage the points' damage for the host is read from the updated
// history.
void runMatCeramic(MatArray array, MatParam param, cudaStream_t stream) {
  using material::ceramic::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, ceramic_hist::kCount);
  kernelMatCeramic(group, matCeramicParams(array.props, param.dt, param.moduleSwitch), c, param.ngp,
                   param.numPoints, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamageSplit(array.damageOut, array.history, param.numPoints, kType, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
