// The Johnson-Cook model (type 2) on the GPU: the run function and the
// launcher of its kernel. The kernel runs the CPU stage's element body
// (materials/element_update.h) over the group's elements, one thread an
// element, with the JC point body and damage model D as a compile-time
// instance; the body holds the elastic trial, so none is queued before it.
// (The registry's header is not included: its global `material` would hide
// the device namespace of the same name.)
#include "gpu/kernel_eos.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_jc.h"
#include "gpu/kernel_regularization.h"
#include "gpu/launcher.h"
#include "materials/damage/damage_driver.h"
#include "materials/material_record.h"

namespace material::jc {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_jc";
constexpr uint32_t kBlock = 256;
constexpr int32_t kHistory = hist_slot::kJcCount;
constexpr int32_t kType = 2;
}  // namespace

__constant__ MatJCParams cmat;

// The JC point call with damage model D on the device; the variant's
// pressure is the group's, each point reads its own.
template <int32_t D>
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double dt;
  JcVariant variant;
  int32_t nip;
  KESTROM_HD void operator()(PointCall& c) const {
    JcVariant v = variant;
    if (v.pressure != nullptr)
      v.pressure += static_cast<int64_t>(c.element - 1) * nip + (c.point - 1);
    mat_jc_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, c.dt,
                 DeviceDamage<D>{dt}, v);
  }
};

template <int32_t D>
KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatJCParams& p,
                               ElementUpdateContext c, const DeviceEos& eos,
                               const JcVariant& variant) {
  double record[kJCRecordWords];
  jcRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  useDeviceEos(c, eos);
  group_element_update(g, i, c, DevicePoint<D>{p.dt, variant, c.nip});
}

template <int32_t D>
__global__ void kernel(GroupArrays g, ElementUpdateContext c, DeviceEos eos, JcVariant variant,
                       uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element<D>(i, g, cmat, c, eos, variant);
}

}  // namespace material::jc

MatJCParams matJCParams(const double* props, double dt, int32_t moduleSwitch) {
  using namespace mat_slot;
  MatJCParams p{};
  p.density = props[kDensity];
  p.youngModulus = props[kYoungsModulus];
  p.poissonRatio = props[kPoissonsRatio];
  p.A = props[kJcA];
  p.B = props[kJcB];
  p.n = props[kJcN];
  p.C = props[kJcC];
  p.m = props[kJcM];
  p.T0 = props[kJcRoomTemperature];
  p.Tm = props[kJcMeltTemperature];
  p.eps0 = props[kJcReferenceRate];
  p.Cp = props[kJcHeatCapacity];
  p.k = props[kJcHeatFraction];
  p.d = props[kJcSofteningD];
  p.e = props[kJcSofteningE];
  p.weldStrain = props[kJcTransitionStrain];
  p.softLimit = props[kJcSofteningLimit];
  p.splitLimit = props[kJcSplitLimit];
  p.shearModulus = props[kShearModulus];
  p.bulkModulus = props[kBulkModulus];
  p.expansion = props[kHeatExpansion];
  p.refTemperature = props[kReferenceTemperature];
  p.damageModel = recordOption(props[kDamageModel]);
  p.failureType = recordOption(props[kFailureMode]);
  for (int k = 0; k < 12; ++k) p.damageParams[k] = props[kDamageParameterFirst + k];
  p.regLength = props[kRegularisationLength];
  p.regParam = props[kRegularisationCap];
  p.dt = dt;
  p.moduleSwitch = moduleSwitch;
  return p;
}

void kernelMatJC(const GroupArrays& group, const MatJCParams& params,
                 const ElementUpdateContext& context, const DeviceEos& eos,
                 const JcVariant& variant, uint64_t ngp, uint64_t numPoints, cudaStream_t stream) {
  using namespace material::jc;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  forDamageInstance<20>(params.damageModel, [&](auto d) {
    launch::launch_only<kernel<decltype(d)::value>, false>(elements, kBlock, stream, group, context,
                                                           eos, variant, elements);
  });
  __checkMsg("material::jc::kernel", kTag, __LINE__);
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the elastic trial, the failed-point count and status 4
// (in place of the failure check), the equation of state after the routine
// with the CPU arithmetic. The device variant floors the softening factor
// and the filtered rate, holds hot damaged points under the thermal node
// split limit, runs the equation of state first and the body takes each
// point's pressure from it. With a regularisation length the group's
// regularised strain is brought up to date before the model (start-up clears
// the length of a material with a damage property, so no damage model of
// the body reads it).
void runMatJC(MatArray array, MatParam param, cudaStream_t stream) {
  using material::jc::kType;
  const bool device = !gpuCpuArithmetic();
  const bool statePressure = device && param.eosId > 0 && array.pressure != nullptr;
  const MatJCParams record = matJCParams(array.props, param.dt, param.moduleSwitch);
  if (statePressure) runEOSGruneisen(array, param, stream);
  if (param.thermal != 0 && param.temperatureOnDevice)
    kernelMatModifyThermal(array.temperature, array.history, param.numPoints, kType, stream);
  if (record.regLength > 0.0 && array.regularizedStrain != nullptr)
    kernelComputeRegularization(array.elementStatus, array.strain, array.regularizedStrain,
                                param.ngp, param.numElements, param.elementType, record.regLength,
                                record.regParam, param.maxGridSize, stream);
  const GroupArrays group = deviceGroupArrays(array, param, !statePressure);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, material::jc::kHistory);
  const DeviceEos eos = statePressure ? DeviceEos{} : deviceEosAfter(array, param, kType);
  const JcVariant variant{device, device, statePressure ? array.pressure : nullptr, device};
  kernelMatJC(group, record, c, eos, variant, param.ngp, param.numPoints, stream);
  if (param.thermal != 0 && param.temperatureOnDevice)
    kernelMatExtractThermal(array.temperature, array.history, param.numPoints, kType, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, kType,
                           record.damageModel, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
