// The HSS model (type 50) on the GPU: the properties, the run function and
// the launcher of its kernel. The kernel runs the CPU stage's element body
// (materials/element_update.h) over the group's elements, one thread an
// element, with the HSS point body, damage model D and the yield surface S
// as compile-time instances. (The registry's header is not included: its
// global `material` would hide the device namespace of the same name.)
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_hss.h"
#include "gpu/launcher.h"
#include "materials/damage/damage_driver.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"

namespace material::hss {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_hss";
constexpr uint32_t kBlock = 128;
constexpr int32_t kHistory = hss_hist::kCount;
constexpr int32_t kType = 50;
}  // namespace

__constant__ MatHSSParams cmat;

// The HSS point call with damage model D on the device: the element's
// relaxation factor and viscous damping term are the body's accumulators 3
// and 2 (stiffness words 4 and 3), as on the CPU.
template <int32_t D>
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double dt;
  HssBisection bisection;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_hss_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, *c.volume, c.acc[3],
                  c.acc[2], c.dt, TabulatedCurves{c.lc_idat, c.lc_val}, DeviceMetalDamage<D>{dt},
                  bisection);
  }
};

template <int32_t D, int32_t S>
KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatHSSParams& p,
                               ElementUpdateContext c, const HssBisection& bisection) {
  double record[kHSSRecordWords];
  hssRecord(p, S, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint<D>{p.dt, bisection});
}

template <int32_t D, int32_t S>
__global__ void kernel(GroupArrays g, ElementUpdateContext c, HssBisection bisection,
                       uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element<D, S>(i, g, cmat, c, bisection);
}

}  // namespace material::hss

MatHSSParams matHSSParams(const double* props, double dt, bool cpuExponent) {
  using namespace mat_slot;
  MatHSSParams p{};
  p.density = props[kDensity];
  p.youngModulus = props[kYoungsModulus];
  p.poissonRatio = props[kPoissonsRatio];
  p.A = props[hss_slot::kA];
  p.B = props[hss_slot::kB];
  p.n = props[hss_slot::kN];
  p.c = props[hss_slot::kViscosity];
  p.c_dec = props[hss_slot::kFilterTime];
  p.triax = props[hss_slot::kTriax];
  p.hosford = cpuExponent ? hss_exponent_(props) : hssDeviceExponent(props[hss_slot::kHosford]);
  p.slot13 = props[13];
  p.edot_soft = props[14];
  p.eps0_soft = props[15];
  p.C_soft = props[16];
  p.eta_soft = props[17];
  p.Tmax_soft = props[18];
  p.sig0_soft = props[20];
  p.slot21 = props[21];
  p.c_rate = props[22];
  p.edot_0 = props[23];
  for (int k = 0; k < 4; ++k) p.slots24to27[k] = props[24 + k];
  for (int k = 0; k < 6; ++k) p.curves[k] = recordCurve(props[hss_slot::kYoungCurve + k]);
  p.expansionCurve = recordCurve(props[76]);
  p.heatCapacityCurve = recordCurve(props[hss_slot::kHeatCapacityCurve]);
  p.expansion = props[kHeatExpansion];
  p.heatCapacity = props[kHeatCapacity];
  p.workFraction = props[kPlasticWorkConversion];
  p.refTemperature = props[kReferenceTemperature];
  p.shearModulus = props[kShearModulus];
  p.bulkModulus = props[kBulkModulus];
  p.damageModel = recordOption(props[kDamageModel]);
  p.failureType = recordOption(props[kFailureMode]);
  for (int k = 0; k < 12; ++k) p.damageParams[k] = props[kDamageParameterFirst + k];
  p.dt = dt;
  return p;
}

void kernelMatHSS(const GroupArrays& group, const MatHSSParams& params,
                  const ElementUpdateContext& context, const HssBisection& bisection, uint64_t ngp,
                  uint64_t numPoints, cudaStream_t stream) {
  using namespace material::hss;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  forDamageInstance<20>(params.damageModel, [&](auto d) {
    constexpr int32_t D = decltype(d)::value;
    if (params.hosford != 0)
      launch::launch_only<kernel<D, 1>, false>(elements, kBlock, stream, group, context, bisection,
                                               elements);
    else
      launch::launch_only<kernel<D, 0>, false>(elements, kBlock, stream, group, context, bisection,
                                               elements);
  });
  __checkMsg(" material::hss::kernel", kTag, __LINE__);
}

MatProperties getPropertiesMatHSS() {
  return {true, true, 1};
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the elastic trial, the failed-point count and status 4
// (in place of the failure check), the element's viscous damping term and
// relaxation factor into stiffness words 3 and 4 (in place of the per-point
// arrays and their maxima). No equation of state: the CPU routine has none.
void runMatHSS(MatArray array, MatParam param, cudaStream_t stream) {
  using material::hss::kType;
  const bool cpu = gpuCpuArithmetic();
  if (param.thermal != 0 && param.temperatureOnDevice)
    kernelMatModifyThermal(array.temperature, array.history, param.numPoints, kType, stream);
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, material::hss::kHistory);
  const HssBisection bisection = cpu ? HssBisection{} : kHSSDeviceBisection;
  const MatHSSParams record = matHSSParams(array.props, param.dt, cpu);
  kernelMatHSS(group, record, c, bisection, param.ngp, param.numPoints, stream);
  if (param.thermal != 0 && param.temperatureOnDevice)
    kernelMatExtractThermal(array.temperature, array.history, param.numPoints, kType, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, kType,
                           record.damageModel, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
