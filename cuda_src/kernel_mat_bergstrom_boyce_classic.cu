// The BB model (type 63, the classic Bergstrom-Boyce model) on the GPU: the
// run function and the launcher of its kernel (the properties stay with the
// registry). The kernel runs the CPU stage's element body
// (materials/element_update.h) over the group's elements, one thread an
// element, with the type-63 point body, which reads each point's
// deformation gradient and the yield curve. (The registry's header is not
// included: its global `material` would hide the device namespace of the
// same name.)
#include "gpu/kernel_mat_bergstrom_boyce_classic.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"

namespace material::bergstrom_classic {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_bergstrom_boyce_classic";
constexpr int32_t kHistory = bb_hist::kCount;
constexpr int32_t kType = 63;
}  // namespace

__constant__ MatBergstromBoyceClassicParams cmat;

// The type-63 point call on the device.
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  BbVariant variant;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_bb_point(c.strain, c.deps, c.stress, c.fmat, c.history, c.record, *c.volume, *c.counter,
                 c.dt, TabulatedCurves{c.lc_idat, c.lc_val}, variant);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g,
                               const MatBergstromBoyceClassicParams& p, ElementUpdateContext c,
                               const DeviceEos& eos, const BbVariant& variant) {
  double record[kBergstromBoyceClassicRecordWords];
  bergstromBoyceClassicRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  useDeviceEos(c, eos);
  group_element_update(g, i, c, DevicePoint{variant});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, DeviceEos eos, BbVariant variant,
                       uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, eos, variant);
}

}  // namespace material::bergstrom_classic

MatBergstromBoyceClassicParams matBergstromBoyceClassicParams(const double* props, double dt,
                                                              int32_t moduleSwitch) {
  MatBergstromBoyceClassicParams p{};
  for (int k = 0; k < 5; ++k) p.networkA[k] = props[bb_slot::kMuA + k];
  for (int k = 0; k < 7; ++k) p.networkB[k] = props[bb_slot::kMuB + k];
  for (int k = 0; k < 3; ++k) p.failure[k] = props[bb_slot::kWorkCritical + k];
  p.yieldCurve = recordCurve(props[bb_slot::kYieldCurve]);
  p.beta0 = props[bb_slot::kBeta0];
  p.w1 = props[bb_slot::kW1];
  p.bulkModulus = props[mat_slot::kBulkModulus];
  p.failureOption = recordOption(props[mat_slot::kFailureMode]);
  p.dt = dt;
  p.moduleSwitch = moduleSwitch;
  p.density = props[mat_slot::kDensity];
  p.youngModulus = props[mat_slot::kYoungsModulus];
  return p;
}

void kernelMatBergstromBoyceClassic(const GroupArrays& group,
                                    const MatBergstromBoyceClassicParams& params,
                                    const ElementUpdateContext& context, const DeviceEos& eos,
                                    const BbVariant& variant, uint64_t ngp, uint64_t maxGridSize,
                                    uint64_t numPoints, cudaStream_t stream) {
  using namespace material::bergstrom_classic;
  launch::prefer_l1(kernel, kTag, __LINE__);
  launch::copy_record(cmat, params, stream, launch::CopyMode::kBlocking);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::bergstrom_classic::kernel", kTag, __LINE__}, elements,
                      bergstromBoyceBlock(elements, maxGridSize), stream, group, context, eos,
                      variant, elements);
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the failed-point count and status 4 (in place of the
// failure check) and the part's equation of state after the routine, as for
// METAL, with its bulk and xi words (in place of the state before the
// kernel). The point energy the body keeps in the history; the launcher
// has no energy array of its own.
void runMatBergstromBoyceClassic(MatArray array, MatParam param, cudaStream_t stream) {
  using material::bergstrom_classic::kType;
  const DeviceEos eos = deviceEosAfter(array, param, kType);
  const GroupArrays group = deviceGroupArrays(array, param, eos.on != 0);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::bergstrom_classic::kHistory);
  const MatBergstromBoyceClassicParams record =
      matBergstromBoyceClassicParams(array.props, param.dt, param.moduleSwitch);
  kernelMatBergstromBoyceClassic(group, record, c, eos, bergstromBoyceVariant(gpuCpuArithmetic()),
                                 param.ngp, param.maxGridSize, param.numPoints, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, kType, 0, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
