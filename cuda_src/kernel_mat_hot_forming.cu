// The hot forming model (type 56) on the GPU: the properties, the run
// function and the launcher of its two kernels. kernel_eupdate gives every
// point its moduli at its temperature and the rate of its increment;
// kernel<L> runs the CPU stage's element body (materials/element_update.h)
// over the group's elements, one thread an element, with the hot forming
// point body, which holds the elastic trial. The grain-size terms are
// compiled into instance L = 1 only. (The registry's header is not included:
// its global `material` would hide the device namespace of the same name.)
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_hot_forming.h"
#include "gpu/launcher.h"
#include "materials/damage/damage_driver.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"

namespace material::hot_forming {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_hot_forming";
constexpr uint32_t kBlock = 128;
constexpr int32_t kHistory = hot_forming_hist::kCount;
constexpr int32_t kType = 56;
}  // namespace

__constant__ MatHotFormingParams cmat;

// Point i: Young's modulus, G and K at the point's temperature (the curves
// of slots 100 and 101 when given) and the equivalent rate
// sqrt(2/3 e':e') / dt of its increment; a point of an eroded element is
// left alone.
KESTROM_HD inline void point_moduli(uint64_t i, const GroupArrays& g,
                                    const HotFormingPointArrays& a, const MatHotFormingParams& p,
                                    const int32_t* lc_idat, const double* lc_val, uint64_t ngp) {
  if (g.status[i / ngp] > 0) return;
  double record[kHotFormingRecordWords];
  hotFormingRecord(p, record);
  const double t = g.history[kHistory * i + hot_forming_hist::kTemperature];
  double e_mod, nu, cp;
  hot_forming_constants_(record, t, hot_forming_slot::kYoungCurve, hot_forming_slot::kPoissonCurve,
                         -1, TabulatedCurves{lc_idat, lc_val}, e_mod, nu, cp);
  const double* d = g.deps + 6 * i;
  const double mean = (d[0] + d[1] + d[2]) / 3.0;
  double q = 0.0;
  for (int k = 0; k < 3; ++k) q += (d[k] - mean) * (d[k] - mean);
  for (int k = 3; k < 6; ++k) q += 0.5 * d[k] * d[k];
  a.strainRate[i] = p.dt > 0.0 ? sqrt(2.0 / 3.0 * q) / p.dt : 0.0;
  a.shearStiffness[i] = e_mod / (2.0 * (1.0 + nu));
  a.bulkStiffness[i] = e_mod / (3.0 * (1.0 - 2.0 * nu));
  a.stiffnessSlot3[i] = e_mod;
}

__global__ void kernel_eupdate(GroupArrays g, HotFormingPointArrays a, const int32_t* lc_idat,
                               const double* lc_val, uint64_t ngp, uint64_t numPoints) {
  KESTROM_THREAD_INDEX(i, numPoints) point_moduli(i, g, a, cmat, lc_idat, lc_val, ngp);
}

// The damage step of the hot forming body: the record's damage model chosen
// at run time (the kernel's instances are the grain-size terms), otherwise
// DeviceDamage's step.
struct RecordDamage {
  double dt;
  KESTROM_HD void operator()(const double* c, double& damage, double& second,
                             DamageInput& in) const {
    const double none[9] = {};
    damage_1_(material_detail::rounded(c[mat_slot::kDamageModel]),
              material_detail::rounded(c[mat_slot::kFailureMode]), c + mat_slot::kDamageFieldFirst,
              c + mat_slot::kDamageParameterFirst, damage, second, in.deviator, in.effective_stress,
              in.pressure, in.strain, in.plastic_strain, in.plastic_increment, in.rate,
              in.temperature, in.volumetric_strain, none, 0, 0.0, dt, in.fields);
  }
};

// The hot forming point call on the device.
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double dt;
  HotFormingVariant variant;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_hot_forming_point(c.strain, c.deps, c.stress, c.history, c.record, *c.counter, c.dt,
                          TabulatedCurves{c.lc_idat, c.lc_val}, RecordDamage{dt}, variant);
  }
};

// Instance L: L = 0 is the card without grain-size terms ("L_ref" 0), whose
// body skips them.
template <int32_t L>
KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatHotFormingParams& p,
                               ElementUpdateContext c, const HotFormingVariant& variant) {
  double record[kHotFormingRecordWords];
  hotFormingRecord(p, record);
  if constexpr (L == 0) record[hot_forming_slot::kLref] = 0.0;
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint{p.dt, variant});
}

template <int32_t L>
__global__ void kernel(GroupArrays g, ElementUpdateContext c, HotFormingVariant variant,
                       uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element<L>(i, g, cmat, c, variant);
}

}  // namespace material::hot_forming

MatHotFormingParams matHotFormingParams(const double* props, double dt) {
  using namespace mat_slot;
  namespace h = hot_forming_slot;
  MatHotFormingParams p{};
  p.density = props[kDensity];
  p.youngModulus = props[kYoungsModulus];
  p.poissonRatio = props[kPoissonsRatio];
  for (int k = 0; k < 7; ++k) p.cards[k] = props[6 + k];
  for (int k = 0; k < 15; ++k) p.rex[k] = props[14 + k];
  for (int k = 0; k < 8; ++k) p.precipitation[k] = props[30 + k];
  p.bulkModulus = props[kBulkModulus];
  p.expansion = props[kHeatExpansion];
  p.heatCapacity = props[kHeatCapacity];
  p.workFraction = props[kPlasticWorkConversion];
  p.refTemperature = props[kReferenceTemperature];
  p.expansionCurve = recordCurve(props[h::kExpansionCurve]);
  p.heatCapacityCurve = recordCurve(props[h::kHeatCapacityCurve]);
  p.damageModel = recordOption(props[kDamageModel]);
  p.failureType = recordOption(props[kFailureMode]);
  for (int k = 0; k < 12; ++k) p.damageParams[k] = props[kDamageParameterFirst + k];
  p.youngCurve = recordCurve(props[h::kYoungCurve]);
  p.poissonCurve = recordCurve(props[h::kPoissonCurve]);
  p.gasConstant = props[h::kGasConstant];
  p.dt = dt;
  return p;
}

void kernelMatHotForming(const GroupArrays& group, const HotFormingPointArrays& points,
                         const MatHotFormingParams& params, const ElementUpdateContext& context,
                         const HotFormingVariant& variant, uint64_t ngp, uint64_t numPoints,
                         cudaStream_t stream) {
  using namespace material::hot_forming;
  launch::copy_record(cmat, params, stream);
  if (ngp > 0)
    launch::launch_only<kernel_eupdate, false>(numPoints, kBlock, stream, group, points,
                                               context.lc_idat, context.lc_val, ngp, numPoints);
  __checkMsg("material::hot_forming::kernel_eupdate", kTag, __LINE__);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  if (params.rex[hot_forming_slot::kLref - 14] > 0.0)
    launch::launch_only<kernel<1>, false>(elements, kBlock, stream, group, context, variant,
                                          elements);
  else
    launch::launch_only<kernel<0>, false>(elements, kBlock, stream, group, context, variant,
                                          elements);
  __checkMsg("material::hot_forming::kernel", kTag, __LINE__);
}

MatProperties getPropertiesMatHotForming() {
  return {true, false, 2};
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the elastic trial inside the point body and, with failure
// mode 1, the failed-point count and status (in place of the failure
// check). The device variant tests the bisection's stop in single precision
// at 1e-5. A thermal run hands the device's temperatures to the history and
// back.
void runMatHotForming(MatArray array, MatParam param, cudaStream_t stream) {
  using material::hot_forming::kType;
  const bool thermal = param.thermal != 0 && param.temperatureOnDevice;
  if (thermal)
    kernelMatModifyThermal(array.temperature, array.history, param.numPoints, kType, stream);
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::hot_forming::kHistory);
  const MatHotFormingParams record = matHotFormingParams(array.props, param.dt);
  const HotFormingPointArrays points{array.strainRate, array.shearStiffness, array.bulkStiffness,
                                     array.stiffnessSlot3};
  kernelMatHotForming(group, points, record, c, HotFormingVariant{!gpuCpuArithmetic()}, param.ngp,
                      param.numPoints, stream);
  if (thermal)
    kernelMatExtractThermal(array.temperature, array.history, param.numPoints, kType, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, kType,
                           record.damageModel, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
