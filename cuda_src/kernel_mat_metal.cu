// The METAL model (type 3) on the GPU: the run function and the launcher of
// its kernel (the properties stay with the registry). The kernel runs the
// CPU stage's element body (materials/element_update.h) over the group's
// elements, one thread an element, with the METAL point body, damage model
// D and the yield surface S as compile-time instances. (The registry's
// header is not included: its global `material` would hide the device
// namespace of the same name.)
#include "gpu/kernel_eos.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_metal.h"
#include "gpu/kernel_regularization.h"
#include "gpu/launcher.h"
#include "materials/damage/damage_driver.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"

namespace material::metal {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_metal";
constexpr uint32_t kBlock = 128;
constexpr int32_t kHistory = metal_hist::kCount;
constexpr int32_t kType = 3;
}  // namespace

__constant__ MatMetalParams cmat;

// The METAL point call with damage model D on the device: no field values
// (a group whose curves or damage read them stays on the CPU); the
// variant's pressure is the group's, each point reads its own, and its
// regularised strain the group's, each point reads its element's.
template <int32_t D>
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double dt;
  MetalVariant variant;
  int32_t nip;
  KESTROM_HD void operator()(PointCall& c) const {
    MetalVariant v = variant;
    if (v.pressure != nullptr)
      v.pressure += static_cast<int64_t>(c.element - 1) * nip + (c.point - 1);
    if (v.regularized != nullptr) v.regularized += c.element - 1;
    mat_metal_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, *c.volume, nullptr,
                    0, c.dt, TabulatedCurves{c.lc_idat, c.lc_val}, DeviceMetalDamage<D>{dt}, v);
  }
};

template <int32_t D, int32_t S>
KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatMetalParams& p,
                               ElementUpdateContext c, const DeviceEos& eos,
                               const MetalVariant& variant) {
  double record[kMetalRecordWords];
  metalRecord(p, S, record);
  c.record = record;
  c.dt = p.dt;
  useDeviceEos(c, eos);
  group_element_update(g, i, c, DevicePoint<D>{p.dt, variant, c.nip});
}

template <int32_t D, int32_t S>
__global__ void kernel_mat_metal(GroupArrays g, ElementUpdateContext c, DeviceEos eos,
                                 MetalVariant variant, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element<D, S>(i, g, cmat, c, eos, variant);
}

}  // namespace material::metal

MatMetalParams matMetalParams(const double* props, double dt) {
  using namespace mat_slot;
  namespace s = metal_slot;
  MatMetalParams p{};
  p.density = props[kDensity];
  p.youngModulus = props[kYoungsModulus];
  p.lcid = recordCurve(props[s::kCurve]);
  p.xi = props[s::kKinematic];
  p.tresca = recordOption(props[s::kTresca]);
  p.C = props[s::kRateExponent];
  p.eps0 = props[s::kReferenceRate];
  p.m = props[s::kSofteningExponent];
  p.T0 = props[s::kSofteningStart];
  p.Tm = props[s::kMeltTemperature];
  p.s0 = props[s::kDamageStart];
  p.s1 = props[s::kDamageStrength];
  p.evoid = props[s::kVoidStrain];
  p.viscousStress = props[s::kAdditiveRate];
  p.softLimit = props[s::kSofteningLimit];
  p.plasticStrainLimit = props[s::kPlasticStrainLimit];
  p.shearModulus = props[kShearModulus];
  p.bulkModulus = props[kBulkModulus];
  p.expansion = props[kHeatExpansion];
  p.heatCapacity = props[kHeatCapacity];
  p.workFraction = props[kPlasticWorkConversion];
  p.refTemperature = props[kReferenceTemperature];
  p.expansionCurve = recordCurve(props[s::kExpansionCurve]);
  p.heatCapacityCurve = recordCurve(props[s::kHeatCapacityCurve]);
  p.damageModel = recordOption(props[kDamageModel]);
  p.failureType = recordOption(props[kFailureMode]);
  for (int k = 0; k < 12; ++k) p.damageParams[k] = props[kDamageParameterFirst + k];
  p.regLength = props[s::kRegularisationLength];
  p.regParam = props[s::kRegularisationCap];
  p.dt = dt;
  return p;
}

void kernelMatMetal(const GroupArrays& group, const MatMetalParams& params,
                    const ElementUpdateContext& context, const DeviceEos& eos,
                    const MetalVariant& variant, uint64_t ngp, uint64_t numPoints,
                    cudaStream_t stream) {
  using namespace material::metal;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  forDamageInstance<20>(params.damageModel, [&](auto d) {
    constexpr int32_t D = decltype(d)::value;
    if (params.tresca != 0)
      launch::launch_only<kernel_mat_metal<D, 1>, false>(elements, kBlock, stream, group, context,
                                                         eos, variant, elements);
    else
      launch::launch_only<kernel_mat_metal<D, 0>, false>(elements, kBlock, stream, group, context,
                                                         eos, variant, elements);
  });
  __checkMsg("kernel_mat_metal", kTag, __LINE__);
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the elastic trial, the failed-point count and status 4
// (in place of the failure check), the equation of state after the routine
// with the CPU arithmetic. The device variant runs the equation of state
// first and the body takes each point's pressure from it. A group with a
// regularisation length (start-up clears it whenever a damage property is
// attached) has its per-element regularised strains before the body; the
// device variant scales the damage model's plastic strain increment by
// them.
void runMatMetal(MatArray array, MatParam param, cudaStream_t stream) {
  using material::metal::kType;
  const bool cpu = gpuCpuArithmetic();
  const bool statePressure = !cpu && param.eosId > 0 && array.pressure != nullptr;
  if (statePressure) runEOSGruneisen(array, param, stream);
  if (param.thermal != 0 && param.temperatureOnDevice)
    kernelMatModifyThermal(array.temperature, array.history, param.numPoints, kType, stream);
  const MatMetalParams record = matMetalParams(array.props, param.dt);
  const bool regularized = record.regLength > 0.0 && array.regularizedStrain != nullptr;
  if (regularized)
    kernelComputeRegularization(array.elementStatus, array.strain, array.regularizedStrain,
                                param.ngp, param.numElements, param.elementType, record.regLength,
                                record.regParam, param.maxGridSize, stream);
  const GroupArrays group = deviceGroupArrays(array, param, !statePressure);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::metal::kHistory);
  const DeviceEos eos = statePressure ? DeviceEos{} : deviceEosAfter(array, param, kType);
  const MetalVariant variant = metalVariant(cpu, statePressure ? array.pressure : nullptr,
                                            regularized ? array.regularizedStrain : nullptr);
  kernelMatMetal(group, record, c, eos, variant, param.ngp, param.numPoints, stream);
  if (param.thermal != 0 && param.temperatureOnDevice)
    kernelMatExtractThermal(array.temperature, array.history, param.numPoints, kType, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, kType,
                           record.damageModel, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
