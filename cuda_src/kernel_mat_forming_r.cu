// The forming model with R-values (type 33) on the GPU: the properties, the
// run function and the launcher of its kernel. The kernel runs the CPU
// stage's element body (materials/element_update.h) over the group's
// elements, one thread an element, with the forming point body and damage
// model D as a compile-time instance; the body holds the elastic trial, so
// none is queued before it. (The registry's header is not included: its
// global `material` would hide the device namespace of the same name.)
#include "gpu/kernel_mat_forming_r.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_regularization.h"
#include "gpu/launcher.h"
#include "materials/damage/damage_driver.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"

namespace material::forming_r {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_forming_r";
constexpr uint32_t kBlock = 256;
constexpr int32_t kHistory = forming_r_hist::kCount;
constexpr int32_t kType = 33;
}  // namespace

__constant__ MatFormingRParams cmat;

// The forming point call with damage model D on the device: the damage
// takes the point's material axes, as on the CPU.
template <int32_t D>
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double dt;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_forming_r_point(c.strain, c.deps, c.stress, *c.fail, c.history, c.record,
                        TabulatedCurves{c.lc_idat, c.lc_val}, DeviceMetalDamage<D>{dt});
  }
};

template <int32_t D>
KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatFormingRParams& p,
                               ElementUpdateContext c) {
  double record[kFormingRRecordWords];
  formingRRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint<D>{p.dt});
}

template <int32_t D>
__global__ void kernel(GroupArrays g, ElementUpdateContext c, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element<D>(i, g, cmat, c);
}

}  // namespace material::forming_r

MatFormingRParams matFormingRParams(const double* props, double dt, int32_t moduleSwitch) {
  using namespace mat_slot;
  namespace f = forming_r_slot;
  MatFormingRParams p{};
  p.youngModulus = props[kYoungsModulus];
  p.poissonRatio = props[kPoissonsRatio];
  p.hardeningCurve = recordCurve(props[f::kCurve]);
  p.xi = props[f::kKinematic];
  p.R00 = props[f::kR00];
  p.R45 = props[f::kR45];
  p.R90 = props[f::kR90];
  p.s0 = props[f::kDamageThreshold];
  p.s1 = props[f::kDamageResidual];
  p.a0 = props[f::kYieldCorrection];
  p.a1 = props[f::kDamageCorrection];
  p.xiCurve = recordOption(props[f::kKinematicCurve]);
  p.r00Curve = recordOption(props[f::kR00Curve]);
  p.r45Curve = recordOption(props[f::kR45Curve]);
  p.r90Curve = recordOption(props[f::kR90Curve]);
  p.shearModulus = props[kShearModulus];
  p.bulkModulus = props[kBulkModulus];
  p.damageModel = recordOption(props[kDamageModel]);
  p.failureType = recordOption(props[kFailureMode]);
  for (int k = 0; k < 12; ++k) p.damageParams[k] = props[kDamageParameterFirst + k];
  p.regLength = props[kRegularisationLength];
  p.regParam = props[kRegularisationCap];
  p.dt = dt;
  p.moduleSwitch = moduleSwitch;
  return p;
}

void kernelMatFormingR(const GroupArrays& group, const MatFormingRParams& params,
                       const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                       cudaStream_t stream) {
  using namespace material::forming_r;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  forDamageInstance<20>(params.damageModel, [&](auto d) {
    launch::launch_only<kernel<decltype(d)::value>, false>(elements, kBlock, stream, group, context,
                                                           elements);
  });
  __checkMsg("material::forming_r::kernel", kTag, __LINE__);
}

MatProperties getPropertiesMatFormingR() {
  return {false, false, 0};
}

// The run of one group. A group with a regularisation length has its
// per-element regularised strains before the body (for the element
// module's output; the body reads none). The body does on the device what
// the CPU stage does for the element: the elastic trial inside the point
// body and, with failure mode 1, the element's fail flag and status (in
// place of the failure check).
void runMatFormingR(MatArray array, MatParam param, cudaStream_t stream) {
  using material::forming_r::kType;
  const MatFormingRParams record = matFormingRParams(array.props, param.dt, param.moduleSwitch);
  if (record.regLength > 0.0 && array.regularizedStrain != nullptr)
    kernelComputeRegularization(array.elementStatus, array.strain, array.regularizedStrain,
                                param.ngp, param.numElements, param.elementType, record.regLength,
                                record.regParam, param.maxGridSize, stream);
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::forming_r::kHistory);
  kernelMatFormingR(group, record, c, param.ngp, param.numPoints, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, kType,
                           record.damageModel, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
