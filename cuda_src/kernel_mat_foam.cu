// The crushable foam model (type 22) on the GPU: the run function and the
// launcher of its kernel. The kernel runs the CPU stage's element body
// (materials/element_update.h) over the group's elements, one thread an
// element, with the foam point body and damage model D as a compile-time
// instance. (The registry's header is not included: its global `material`
// would hide the device namespace of the same name.)
#include "gpu/kernel_mat_foam.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launcher.h"
#include "materials/damage/damage_driver.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"

namespace material::foam {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_foam";
constexpr uint32_t kBlock = 192;
constexpr int32_t kHistory = foam_hist::kCount;
constexpr int32_t kType = 22;
}  // namespace

__constant__ MatFoamParams cmat;

// The foam point call with damage model D on the device.
template <int32_t D>
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double dt;
  FoamVariant variant;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_foam_point(c.strain, c.deps, c.stress, *c.size, c.history, c.record, *c.counter, c.dt,
                   TabulatedCurves{c.lc_idat, c.lc_val}, DeviceDamage<D>{dt}, variant);
  }
};

template <int32_t D>
KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatFoamParams& p,
                               ElementUpdateContext c, const FoamVariant& variant) {
  double record[kFoamRecordWords];
  foamRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint<D>{p.dt, variant});
}

template <int32_t D>
__global__ void kernel(GroupArrays g, ElementUpdateContext c, FoamVariant variant,
                       uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element<D>(i, g, cmat, c, variant);
}

}  // namespace material::foam

MatFoamParams matFoamParams(const double* props, double dt) {
  using namespace mat_slot;
  MatFoamParams p{};
  p.density = props[kDensity];
  p.yieldCurve = recordCurve(props[foam_slot::kCurve]);
  p.tensionCutoff = props[foam_slot::kTensileCutoff];
  p.viscosity = props[foam_slot::kDamping];
  p.shearModulus = props[kShearModulus];
  p.bulkModulus = props[kBulkModulus];
  p.damageModel = recordOption(props[kDamageModel]);
  p.failureOption = recordOption(props[kFailureMode]);
  for (int k = 0; k < 12; ++k) p.damageParams[k] = props[kDamageParameterFirst + k];
  p.dt = dt;
  return p;
}

void kernelMatFoam(const GroupArrays& group, const MatFoamParams& params,
                   const ElementUpdateContext& context, const FoamVariant& variant, uint64_t ngp,
                   uint64_t numPoints, cudaStream_t stream) {
  using namespace material::foam;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  forDamageInstance<20>(params.damageModel, [&](auto d) {
    launch::launch_only<kernel<decltype(d)::value>, false>(elements, kBlock, stream, group, context,
                                                           variant, elements);
  });
  __checkMsg("material::foam::kernel", kTag, __LINE__);
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the elastic trial, the failed-point count and status 4
// (in place of the failure check). The device variant adds no damping
// stress.
void runMatFoam(MatArray array, MatParam param, cudaStream_t stream) {
  using material::foam::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::foam::kHistory);
  const FoamVariant variant{!gpuCpuArithmetic()};
  const MatFoamParams record = matFoamParams(array.props, param.dt);
  kernelMatFoam(group, record, c, variant, param.ngp, param.numPoints, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, kType,
                           record.damageModel, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
