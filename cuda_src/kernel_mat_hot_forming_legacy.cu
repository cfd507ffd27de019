// The legacy hot forming model (type 54) on the GPU: the properties, the run
// function and the launcher of its kernel. The kernel runs the CPU stage's
// element body (materials/element_update.h) over the group's elements, one
// thread an element, with the legacy hot forming point body (which shares
// the flow, bisection and damage steps of the type-56 body), damage model D
// a compile-time instance, and the part's equation of state after it as the
// CPU stage applies it. The bisection keeps the CPU's double-precision test
// at 1e-6. (The registry's header is not included: its global `material`
// would hide the device namespace of the same name.)
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_hot_forming_legacy.h"
#include "gpu/launcher.h"
#include "materials/damage/damage_driver.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"

namespace material::hot_forming_legacy {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_hot_forming_legacy";
constexpr uint32_t kBlock = 256;
constexpr int32_t kHistory = hot_forming_legacy_hist::kCount;
constexpr int32_t kType = 54;
}  // namespace

__constant__ MatHotFormingLegacyParams cmat;

// The legacy hot forming point call with damage model D on the device; the
// averaging weight takes the step before this one from the context.
template <int32_t D>
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double dt;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_hot_forming_legacy_point(c.strain, c.deps, c.stress, c.history, c.record, *c.counter, c.dt,
                                 c.previous_dt, TabulatedCurves{c.lc_idat, c.lc_val},
                                 DeviceDamage<D>{dt});
  }
};

template <int32_t D>
KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatHotFormingLegacyParams& p,
                               ElementUpdateContext c, const DeviceEos& eos) {
  double record[kHotFormingLegacyRecordWords];
  hotFormingLegacyRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  useDeviceEos(c, eos);
  group_element_update(g, i, c, DevicePoint<D>{p.dt});
}

template <int32_t D>
__global__ void kernel(GroupArrays g, ElementUpdateContext c, DeviceEos eos, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element<D>(i, g, cmat, c, eos);
}

}  // namespace material::hot_forming_legacy

MatHotFormingLegacyParams matHotFormingLegacyParams(const double* props, double dt) {
  using namespace mat_slot;
  namespace h = hot_forming_legacy_slot;
  MatHotFormingLegacyParams p{};
  p.density = props[kDensity];
  p.youngModulus = props[kYoungsModulus];
  p.poissonRatio = props[kPoissonsRatio];
  for (int k = 0; k < 14; ++k) p.cards[k] = props[h::kC01 + k];
  for (int k = 0; k < 8; ++k) p.creep[k] = props[h::kTaylor + k];
  p.youngCurve = recordCurve(props[h::kYoungCurve]);
  p.poissonCurve = recordCurve(props[h::kPoissonCurve]);
  p.bulkModulus = props[kBulkModulus];
  p.expansion = props[kHeatExpansion];
  p.heatCapacity = props[kHeatCapacity];
  p.workFraction = props[kPlasticWorkConversion];
  p.refTemperature = props[kReferenceTemperature];
  p.expansionCurve = recordCurve(props[hot_forming_slot::kExpansionCurve]);
  p.heatCapacityCurve = recordCurve(props[hot_forming_slot::kHeatCapacityCurve]);
  p.damageModel = recordOption(props[kDamageModel]);
  p.failureType = recordOption(props[kFailureMode]);
  for (int k = 0; k < 12; ++k) p.damageParams[k] = props[kDamageParameterFirst + k];
  p.dt = dt;
  return p;
}

void kernelMatHotFormingLegacy(const GroupArrays& group, const MatHotFormingLegacyParams& params,
                               const ElementUpdateContext& context, const DeviceEos& eos,
                               uint64_t ngp, uint64_t numPoints, cudaStream_t stream) {
  using namespace material::hot_forming_legacy;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  forDamageInstance<20>(params.damageModel, [&](auto d) {
    launch::launch_only<kernel<decltype(d)::value>, false>(elements, kBlock, stream, group, context,
                                                           eos, elements);
  });
  __checkMsg("material::hot_forming_legacy::kernel", kTag, __LINE__);
}

MatProperties getPropertiesMatHotFormingLegacy() {
  return {true, false, 2};
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the elastic trial inside the point body, the failed-point
// count and status with failure mode 1 (in place of the failure check) and
// the part's equation of state after the routine. A thermal run hands the
// device's temperatures to the history and back. The type's history layout
// names no damage slot: the damage extraction leaves the output as it is.
void runMatHotFormingLegacy(MatArray array, MatParam param, cudaStream_t stream) {
  using material::hot_forming_legacy::kType;
  const bool thermal = param.thermal != 0 && param.temperatureOnDevice;
  if (thermal)
    kernelMatModifyThermal(array.temperature, array.history, param.numPoints, kType, stream);
  const DeviceEos eos = deviceEosAfter(array, param, kType);
  const GroupArrays group = deviceGroupArrays(array, param, eos.on != 0);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::hot_forming_legacy::kHistory);
  const MatHotFormingLegacyParams record = matHotFormingLegacyParams(array.props, param.dt);
  kernelMatHotFormingLegacy(group, record, c, eos, param.ngp, param.numPoints, stream);
  if (thermal)
    kernelMatExtractThermal(array.temperature, array.history, param.numPoints, kType, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, kType,
                           record.damageModel, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
