// The Yeoh rubber (type 62) on the GPU: the run function and the launcher of
// its kernel (the properties stay with the registry). The kernel runs the
// CPU stage's element body (materials/element_update.h) over the group's
// elements, one thread an element, with the Yeoh point body, which reads
// each point's deformation gradient. (The registry's header is not
// included: its global `material` would hide the device namespace of the
// same name.)
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_yeoh.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_metal.h"

namespace material::yeoh {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_yeoh";
constexpr uint32_t kBlock = 192;
constexpr int32_t kHistory = yeoh_hist::kCount;
constexpr int32_t kType = 62;
}  // namespace

__constant__ MatYeohParams cmat;

// The Yeoh point call on the device: the element's largest tangent 2 W' in
// accumulator 0, the last point's smallest decay factor in accumulator 3,
// the points at their failure energy counted.
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_yeoh_point(c.strain, c.deps, c.stress, c.fmat, c.history, c.record, c.acc[0], c.acc[3],
                   *c.counter, c.dt, TabulatedCurves{c.lc_idat, c.lc_val});
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatYeohParams& p,
                               ElementUpdateContext c, const DeviceEos& eos) {
  double record[kYeohRecordWords];
  yeohRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  useDeviceEos(c, eos);
  group_element_update(g, i, c, DevicePoint{});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, DeviceEos eos, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, eos);
}

}  // namespace material::yeoh

MatYeohParams matYeohParams(const double* props, double dt) {
  using namespace mat_slot;
  MatYeohParams p{};
  p.density = props[kDensity];
  for (int k = 0; k < 7; ++k) p.energyCard[k] = props[yeoh_slot::kC10 + k];
  for (int k = 0; k < 8; ++k) p.prony[k] = props[yeoh_slot::kProny + k];
  p.bulkModulus = props[kBulkModulus];
  p.expansionCurve = recordCurve(props[metal_slot::kExpansionCurve]);
  p.heatCapacityCurve = recordCurve(props[rubber_detail::kHeatCapacityCurve]);
  p.expansion = props[kHeatExpansion];
  p.heatCapacity = props[kHeatCapacity];
  p.workFraction = props[kPlasticWorkConversion];
  p.referenceTemperature = props[kReferenceTemperature];
  p.dt = dt;
  p.youngModulus = props[kYoungsModulus];
  return p;
}

void kernelMatYeoh(const GroupArrays& group, const MatYeohParams& params,
                   const ElementUpdateContext& context, const DeviceEos& eos,
                   const double* /*energy*/, uint64_t ngp, uint64_t numPoints,
                   cudaStream_t stream) {
  using namespace material::yeoh;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::launch_only<kernel, false>(elements, kBlock, stream, group, context, eos, elements);
  __checkMsg("material::yeoh::kernel", kTag, __LINE__);
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: its largest tangent into stiffness word 0 and the decay
// factor into word 3, the failed-point count and status 4 (in place of the
// failure check), the part's equation of state after the routine, as the
// CPU stage applies it. The temperature goes into the history before and
// out after, on a thermal run; the damage shown is the failure ratio (the
// host's damage level of the type).
void runMatYeoh(MatArray array, MatParam param, cudaStream_t stream) {
  using material::yeoh::kType;
  const bool thermal = param.thermal != 0 && param.temperatureOnDevice;
  if (thermal)
    kernelMatModifyThermal(array.temperature, array.history, param.numPoints, kType, stream);
  const DeviceEos eos = deviceEosAfter(array, param, kType);
  const GroupArrays group = deviceGroupArrays(array, param, eos.on != 0);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, material::yeoh::kHistory);
  const MatYeohParams record = matYeohParams(array.props, param.dt);
  kernelMatYeoh(group, record, c, eos, nullptr, param.ngp, param.numPoints, stream);
  if (thermal)
    kernelMatExtractThermal(array.temperature, array.history, param.numPoints, kType, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, kType, 0, stream);
}
