// The creep model (type 24) on the GPU: the properties, the run function and
// the launcher of its kernel. The kernel runs the CPU stage's element body
// (materials/element_update.h) over the group's elements, one thread an
// element, with the creep point body and damage model D as a compile-time
// instance. The body takes every point, also of an eroded element, as the
// CPU stage does. (The registry's header is not included: its global
// `material` would hide the device namespace of the same name.)
#include "gpu/kernel_mat_creep.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launcher.h"
#include "materials/damage/damage_driver.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"

namespace material::creep {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_creep";
constexpr uint32_t kBlock = 192;
constexpr int32_t kHistory = creep_hist::kCount;
constexpr int32_t kType = 24;
}  // namespace

__constant__ MatCreepParams cmat;

// The creep point call with damage model D on the device: the element's
// running shear and bulk moduli are the body's first two accumulators.
template <int32_t D>
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double dt;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_creep_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[0], c.acc[1], c.dt,
                    TabulatedCurves{c.lc_idat, c.lc_val}, DeviceDamage<D>{dt});
  }
};

template <int32_t D>
KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatCreepParams& p,
                               ElementUpdateContext c) {
  double record[kCreepRecordWords];
  creepRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint<D>{p.dt});
}

template <int32_t D>
__global__ void kernel(GroupArrays g, ElementUpdateContext c, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element<D>(i, g, cmat, c);
}

}  // namespace material::creep

MatCreepParams matCreepParams(const double* props, double dt, int32_t moduleSwitch) {
  using namespace mat_slot;
  MatCreepParams p{};
  p.density = props[kDensity];
  p.youngModulus = props[kYoungsModulus];
  p.poissonRatio = props[kPoissonsRatio];
  p.A = props[6];
  p.B = props[7];
  p.n = props[8];
  p.c0 = props[9];
  p.c1 = props[10];
  p.c2 = props[11];
  p.c3 = props[12];
  p.d = props[13];
  for (int k = 0; k < 9; ++k) p.curves[k] = recordCurve(props[creepCurveSlot(k)]);
  p.shearModulus = props[kShearModulus];
  p.bulkModulus = props[kBulkModulus];
  p.expansion = props[kHeatExpansion];
  p.heatCapacity = props[kHeatCapacity];
  p.workFraction = props[kPlasticWorkConversion];
  p.expansionCurve = recordCurve(props[creep_slot::kExpansionCurve]);
  p.heatCapacityCurve = recordCurve(props[creep_slot::kHeatCapacityCurve]);
  p.damageModel = recordOption(props[kDamageModel]);
  p.failureType = recordOption(props[kFailureMode]);
  for (int k = 0; k < 12; ++k) p.damageParams[k] = props[kDamageParameterFirst + k];
  p.dt = dt;
  p.moduleSwitch = moduleSwitch;
  return p;
}

void kernelMatCreep(const GroupArrays& group, const MatCreepParams& params,
                    const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                    cudaStream_t stream) {
  using namespace material::creep;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  forDamageInstance<20>(params.damageModel, [&](auto d) {
    launch::launch_only<kernel<decltype(d)::value>, false>(elements, kBlock, stream, group, context,
                                                           elements);
  });
  __checkMsg("material::creep::kernel", kTag, __LINE__);
}

MatProperties getPropertiesMatCreep() {
  return {true, true, 3};
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the elastic trial inside the point body, the element's
// shear and bulk stiffness words (in place of the per-point stiffness arrays
// and their maximum). Its damage is for output only and fails no point, so
// no failure check runs. The device's temperatures enter the history before
// the update and leave it after.
void runMatCreep(MatArray array, MatParam param, cudaStream_t stream) {
  using material::creep::kType;
  const bool thermal = param.thermal != 0 && param.temperatureOnDevice;
  if (thermal)
    kernelMatModifyThermal(array.temperature, array.history, param.numPoints, kType, stream);
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::creep::kHistory);
  const MatCreepParams record = matCreepParams(array.props, param.dt, param.moduleSwitch);
  kernelMatCreep(group, record, c, param.ngp, param.numPoints, stream);
  if (thermal)
    kernelMatExtractThermal(array.temperature, array.history, param.numPoints, kType, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, kType,
                           record.damageModel, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
