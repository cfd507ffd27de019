// The Zerilli-Armstrong model (type 41) on the GPU: the properties, the run
// function and the launcher of its kernel. The kernel runs the CPU stage's
// element body (materials/element_update.h) over the group's elements, one
// thread an element, with the ZA point body and damage model D as a
// compile-time instance. (The registry's header is not included: its global
// `material` would hide the device namespace of the same name.)
#include "gpu/kernel_eos.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_za.h"
#include "gpu/launcher.h"
#include "materials/damage/damage_driver.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"

namespace material::za {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_za";
constexpr uint32_t kBlock = 256;
constexpr int32_t kHistory = za_hist::kCount;
constexpr int32_t kType = 41;
}  // namespace

__constant__ MatZAParams cmat;

// The ZA point call with damage model D on the device; the variant's
// pressure is the group's, each point reads its own.
template <int32_t D>
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double dt;
  ZaVariant variant;
  int32_t nip;
  KESTROM_HD void operator()(PointCall& c) const {
    ZaVariant v = variant;
    if (v.pressure != nullptr)
      v.pressure += static_cast<int64_t>(c.element - 1) * nip + (c.point - 1);
    mat_za_point(c.strain, c.deps, c.stress, c.history, c.record, *c.counter, c.dt,
                 TabulatedCurves{c.lc_idat, c.lc_val}, DeviceDamage<D>{dt}, v);
  }
};

template <int32_t D>
KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatZAParams& p,
                               ElementUpdateContext c, const DeviceEos& eos,
                               const ZaVariant& variant) {
  double record[kZARecordWords];
  zaRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  useDeviceEos(c, eos);
  group_element_update(g, i, c, DevicePoint<D>{p.dt, variant, c.nip});
}

template <int32_t D>
__global__ void kernel(GroupArrays g, ElementUpdateContext c, DeviceEos eos, ZaVariant variant,
                       uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element<D>(i, g, cmat, c, eos, variant);
}

}  // namespace material::za

MatZAParams matZAParams(const double* props, double dt, int32_t moduleSwitch) {
  using namespace mat_slot;
  MatZAParams p{};
  p.density = props[kDensity];
  p.youngModulus = props[kYoungsModulus];
  p.poissonRatio = props[kPoissonsRatio];
  p.sig_g = props[6];
  p.k_h = props[7];
  p.l = props[8];
  p.K = props[9];
  p.n = props[10];
  p.B = props[11];
  p.B0 = props[12];
  p.alpha_0 = props[14];
  p.alpha_1 = props[15];
  p.beta_0 = props[16];
  p.beta_1 = props[17];
  p.e0 = props[18];
  p.sigA = props[za_slot::kAthermal];
  p.youngCurve = recordCurve(props[za_slot::kYoungCurve]);
  p.poissonCurve = recordCurve(props[za_slot::kPoissonCurve]);
  p.shearModulus = props[kShearModulus];
  p.bulkModulus = props[kBulkModulus];
  p.expansion = props[kHeatExpansion];
  p.heatCapacity = props[kHeatCapacity];
  p.workFraction = props[kPlasticWorkConversion];
  p.refTemperature = props[kReferenceTemperature];
  p.damageModel = recordOption(props[kDamageModel]);
  p.failureType = recordOption(props[kFailureMode]);
  for (int k = 0; k < 12; ++k) p.damageParams[k] = props[kDamageParameterFirst + k];
  p.dt = dt;
  p.moduleSwitch = moduleSwitch;
  return p;
}

void kernelMatZA(const GroupArrays& group, const MatZAParams& params,
                 const ElementUpdateContext& context, const DeviceEos& eos,
                 const ZaVariant& variant, uint64_t ngp, uint64_t numPoints, cudaStream_t stream) {
  using namespace material::za;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  forDamageInstance<20>(params.damageModel, [&](auto d) {
    launch::launch_only<kernel<decltype(d)::value>, false>(elements, kBlock, stream, group, context,
                                                           eos, variant, elements);
  });
  __checkMsg("material::za::kernel", kTag, __LINE__);
}

MatProperties getPropertiesMatZA() {
  return {true, false, 2};
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the elastic trial, the failed-point count and status 4
// (in place of the failure check), the equation of state after the routine
// with the CPU arithmetic. The device variant runs the equation of state
// first and the body takes each point's pressure from it.
void runMatZA(MatArray array, MatParam param, cudaStream_t stream) {
  using material::za::kType;
  const bool device = !gpuCpuArithmetic();
  const bool statePressure = device && param.eosId > 0 && array.pressure != nullptr;
  if (statePressure) runEOSGruneisen(array, param, stream);
  if (param.thermal != 0 && param.temperatureOnDevice)
    kernelMatModifyThermal(array.temperature, array.history, param.numPoints, kType, stream);
  const GroupArrays group = deviceGroupArrays(array, param, !statePressure);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, material::za::kHistory);
  const DeviceEos eos = statePressure ? DeviceEos{} : deviceEosAfter(array, param, kType);
  const ZaVariant variant{device, device, device, statePressure ? array.pressure : nullptr};
  const MatZAParams record = matZAParams(array.props, param.dt, param.moduleSwitch);
  kernelMatZA(group, record, c, eos, variant, param.ngp, param.numPoints, stream);
  if (param.thermal != 0 && param.temperatureOnDevice)
    kernelMatExtractThermal(array.temperature, array.history, param.numPoints, kType, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, kType,
                           record.damageModel, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
