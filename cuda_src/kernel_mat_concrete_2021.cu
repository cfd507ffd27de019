// The concrete 2021 model (type 60) on the GPU: the properties, the run
// function and the launcher of its kernel. The kernel runs the CPU stage's
// element body over the group's elements, one thread an element, with the
// concrete 2021 point body: its own elastic trial, the shear and cap
// returns, the damage, the viscous stresses and the bulk modulus and
// relaxation factor into the stiffness words. The device variant reads the
// cap exponent and the two switches as the record's rounded integers.
#include "gpu/device_material.h"
#include "gpu/kernel_mat_concrete_2021.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"

namespace material::concrete_2021 {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_concrete_2021";
constexpr uint32_t kBlock = 192;
constexpr int32_t kType = 60;
}  // namespace

__constant__ MatConcrete2021Params cmat;

struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_concrete_2021_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.acc[3],
                            c.dt, c.time, c.start_time);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatConcrete2021Params& p,
                               ElementUpdateContext c, const Concrete2021Variant& variant) {
  double record[kConcrete2021RecordWords];
  concrete2021Record(p, variant, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint{});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, Concrete2021Variant variant,
                       uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, variant);
}

}  // namespace material::concrete_2021

MatConcrete2021Params matConcrete2021Params(const double* props, double dt) {
  using namespace concrete21_slot;
  using namespace mat_slot;
  MatConcrete2021Params p{};
  p.density = props[kDensity];
  for (int32_t k = 0; k < 5; ++k) p.cap[k] = props[kK0 + k];
  p.n = recordOption(props[kN]);
  for (int32_t k = 0; k < 17; ++k) p.cards[k] = props[kFt + k];
  p.split = recordOption(props[kSplit]);
  p.associated = recordOption(props[kAssociated]);
  for (int32_t k = 0; k < 3; ++k) p.derived[k] = props[kPs + k];
  p.shearModulus = props[kShearModulus];
  p.bulkModulus = props[kBulkModulus];
  p.damageModel = recordOption(props[kDamageModel]);
  p.failureMode = recordOption(props[kFailureMode]);
  for (int32_t k = 0; k < 8; ++k) p.damageParams[k] = props[kDamageParameterFirst + k];
  p.dt = dt;
  p.nCard = props[kN];
  p.splitCard = props[kSplit];
  p.associatedCard = props[kAssociated];
  return p;
}

void kernelMatConcrete2021(const GroupArrays& group, const MatConcrete2021Params& params,
                           const ElementUpdateContext& context, const Concrete2021Variant& variant,
                           uint64_t ngp, uint64_t numPoints, cudaStream_t stream) {
  using namespace material::concrete_2021;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::concrete_2021::kernel", kTag, __LINE__}, elements, kBlock, stream,
                      group, context, variant, elements);
}

MatProperties getPropertiesMatConcrete2021() {
  return {false, true, 0};
}

// The run of one group. The point body holds the elastic trial, the bulk
// modulus (stiffness word 1) and the relaxation factor (word 3); the routine
// counts no failed points, so the status needs no failure check. The plastic
// strain and the damage go out after it.
void runMatConcrete2021(MatArray array, MatParam param, cudaStream_t stream) {
  using material::concrete_2021::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, concrete21_hist::kCount);
  const MatConcrete2021Params record = matConcrete2021Params(array.props, param.dt);
  const Concrete2021Variant variant{!gpuCpuArithmetic()};
  kernelMatConcrete2021(group, record, c, variant, param.ngp, param.numPoints, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamageSplit(array.damageOut, array.history, param.numPoints, kType, stream);
}
