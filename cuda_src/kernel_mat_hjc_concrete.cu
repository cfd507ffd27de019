// The Holmquist-Johnson-Cook concrete (type 21) on the GPU: the properties,
// the run function and the launcher of its kernel. The kernel runs the CPU
// stage's element body over the group's elements, one thread an element,
// with the HJC point body: its deviatoric trial, the three-stage pressure
// (the "lcid" curve only for a curve id of 1 or more), the failed points
// counted per element and the tangent bulk modulus into the stiffness word.
// The device variant takes the curve's tangent over a step of 1e-4 in
// single precision.
#include "gpu/device_material.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_hjc_concrete.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"

namespace material::hjc_concrete {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_hjc_concrete";
constexpr uint32_t kBlock = 192;
constexpr int32_t kType = 21;
}  // namespace

__constant__ MatHJCConcreteParams cmat;

struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double slopeStep;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_jhc_concrete_point(c.strain, c.deps, c.stress, *c.fail, c.history, c.record, c.acc[1], c.dt,
                           TabulatedCurves{c.lc_idat, c.lc_val}, slopeStep);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatHJCConcreteParams& p,
                               ElementUpdateContext c, const DeviceEos& eos, double slopeStep) {
  double record[kHJCConcreteRecordWords];
  hjcConcreteRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  useDeviceEos(c, eos);
  group_element_update(g, i, c, DevicePoint{slopeStep});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, DeviceEos eos, double slopeStep,
                       uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, eos, slopeStep);
}

}  // namespace material::hjc_concrete

MatHJCConcreteParams matHJCConcreteParams(const double* props, double dt) {
  using namespace hjc_slot;
  MatHJCConcreteParams p{};
  for (int32_t k = 0; k < 18; ++k) p.cards[k] = props[kA + k];
  p.erode = recordOption(props[kErode]);
  p.lcid = recordOption(props[kCurve]);
  p.compactionSlope = props[kCompactionSlope];
  p.curveLock = props[kCurveLock];
  p.shearModulus = props[mat_slot::kShearModulus];
  p.dt = dt;
  p.density = props[mat_slot::kDensity];
  p.young = props[mat_slot::kYoungsModulus];
  p.bulkModulus = props[mat_slot::kBulkModulus];
  return p;
}

void kernelMatHJCConcrete(const GroupArrays& group, const MatHJCConcreteParams& params,
                          const ElementUpdateContext& context, const DeviceEos& eos,
                          double slopeStep, uint64_t ngp, uint64_t numPoints, cudaStream_t stream) {
  using namespace material::hjc_concrete;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::hjc_concrete::kernel", kTag, __LINE__}, elements, kBlock, stream,
                      group, context, eos, slopeStep, elements);
}

MatProperties getPropertiesMatHJCConcrete() {
  return {false, true, 0};
}

// The run of one group: the point body holds the deviatoric trial, the
// failed-point count (status in place of the failure check) and the bulk
// stiffness word; the damage and the plastic strain go out after it.
void runMatHJCConcrete(MatArray array, MatParam param, cudaStream_t stream) {
  using material::hjc_concrete::kType;
  const DeviceEos eos = deviceEosAfter(array, param, kType);
  const GroupArrays group = deviceGroupArrays(array, param, eos.on != 0);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, hjc_hist::kCount);
  const MatHJCConcreteParams record = matHJCConcreteParams(array.props, param.dt);
  const double step = gpuCpuArithmetic() ? kHjcCurveSlopeStep : kHjcDeviceCurveSlopeStep;
  kernelMatHJCConcrete(group, record, c, eos, step, param.ngp, param.numPoints, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamageSplit(array.damageOut, array.history, param.numPoints, kType, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
