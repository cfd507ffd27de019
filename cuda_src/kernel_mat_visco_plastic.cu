// The visco-plastic model (type 32) on the GPU: the properties, the run
// function and the launcher of its kernel. The kernel runs the CPU stage's
// element body (materials/element_update.h) over the group's elements, one
// thread an element, with the visco-plastic point body and damage model D as
// a compile-time instance. (The registry's header is not included: its
// global `material` would hide the device namespace of the same name.)
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_visco_plastic.h"
#include "gpu/launcher.h"
#include "materials/damage/damage_driver.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"

namespace material::viso_plastic {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_visco_plastic";
constexpr uint32_t kBlock = 256;
constexpr int32_t kHistory = visco_plastic_hist::kCount;
constexpr int32_t kType = 32;
}  // namespace

__constant__ MatViscoPlasticParams cmat;

// The visco-plastic point call with damage model D on the device: the
// element's relaxation factor, largest shear modulus and damping term are
// the body's accumulators 4, 1 and 3.
template <int32_t D>
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double dt;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_visco_plastic_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, c.acc[3],
                            c.acc[0], c.acc[2], c.dt, TabulatedCurves{c.lc_idat, c.lc_val},
                            DeviceDamage<D>{dt});
  }
};

template <int32_t D>
KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatViscoPlasticParams& p,
                               ElementUpdateContext c) {
  double record[kViscoPlasticRecordWords];
  viscoPlasticRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint<D>{p.dt});
}

template <int32_t D>
__global__ void kernel(GroupArrays g, ElementUpdateContext c, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element<D>(i, g, cmat, c);
}

}  // namespace material::viso_plastic

MatViscoPlasticParams matViscoPlasticParams(const double* props, double dt, int32_t moduleSwitch) {
  using namespace mat_slot;
  MatViscoPlasticParams p{};
  p.density = props[kDensity];
  p.youngModulus = props[kYoungsModulus];
  p.sigy = props[6];
  p.Q1 = props[7];
  p.C1 = props[8];
  p.Q2 = props[9];
  p.C2 = props[10];
  p.viscousCurve = recordCurve(props[visco_plastic_slot::kViscousCurve]);
  p.cdec = props[12];
  p.alpha = props[13];
  p.beta = props[14];
  p.m = props[15];
  p.T0 = props[16];
  p.Tm = props[17];
  p.l = props[18];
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

void kernelMatViscoPlastic(const GroupArrays& group, const MatViscoPlasticParams& params,
                           const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                           cudaStream_t stream) {
  using namespace material::viso_plastic;
  launch::copy_record(cmat, params, stream, launch::CopyMode::kBlocking);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  forDamageInstance<20>(params.damageModel, [&](auto d) {
    launch::launch_only<kernel<decltype(d)::value>, false>(elements, kBlock, stream, group, context,
                                                           elements);
  });
  __checkMsg("material::viso_plastic::kernel", kTag, __LINE__);
}

MatProperties getPropertiesMatViscoPlastic() {
  return {true, true, 3};
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the elastic trial inside the point body, the stiffness
// words 1, 3 and 4 (largest shear modulus, damping term, relaxation factor;
// in place of the per-point stiffness arrays and their maximum), and the
// failed-point count and status (in place of the failure check). A thermal
// run hands the device's temperatures to the history and back; the run's
// switch gates that, and a group without a device temperature array has
// none to hand over.
void runMatViscoPlastic(MatArray array, MatParam param, cudaStream_t stream) {
  using material::viso_plastic::kType;
  const bool thermal = param.thermal != 0 && array.temperature != nullptr;
  if (thermal)
    kernelMatModifyThermal(array.temperature, array.history, param.numPoints, kType, stream);
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::viso_plastic::kHistory);
  const MatViscoPlasticParams record =
      matViscoPlasticParams(array.props, param.dt, param.moduleSwitch);
  kernelMatViscoPlastic(group, record, c, param.ngp, param.numPoints, stream);
  if (thermal)
    kernelMatExtractThermal(array.temperature, array.history, param.numPoints, kType, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, kType,
                           record.damageModel, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
