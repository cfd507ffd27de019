// The Mooney-Rivlin rubber (type 28) on the GPU: the run function and the
// launcher of its kernel (the properties stay with the registry). The kernel
// runs the CPU stage's element body (materials/element_update.h) over the
// group's elements, one thread an element, with the Mooney-Rivlin point
// body, which reads each point's deformation gradient. (The registry's
// header is not included: its global `material` would hide the device
// namespace of the same name.)
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_mooney_rivlin.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_metal.h"

namespace material::mooney_rivlin {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_mooney_rivlin";
constexpr uint32_t kBlock = 192;
constexpr int32_t kHistory = mooney_hist::kCount;
constexpr int32_t kType = 28;
}  // namespace

__constant__ MatMooneyRivlinParams cmat;

// The Mooney-Rivlin point call on the device: the element's smallest decay
// factor in its accumulator 3.
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  MooneyRivlinVariant variant;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_mooney_rivlin_point(c.strain, c.deps, c.stress, c.fmat, c.history, c.record, c.acc[3], c.dt,
                            TabulatedCurves{c.lc_idat, c.lc_val}, variant);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatMooneyRivlinParams& p,
                               ElementUpdateContext c, const MooneyRivlinVariant& variant) {
  double record[kMooneyRivlinRecordWords];
  mooneyRivlinRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint{variant});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, MooneyRivlinVariant variant,
                       uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, variant);
}

}  // namespace material::mooney_rivlin

MatMooneyRivlinParams matMooneyRivlinParams(const double* props, double dt) {
  using namespace mat_slot;
  MatMooneyRivlinParams p{};
  p.density = props[kDensity];
  for (int k = 0; k < 22; ++k) p.coefficients[k] = props[mooney_slot::kC1 + k];
  p.bulkModulus = props[kBulkModulus];
  p.expansionCurve = recordCurve(props[metal_slot::kExpansionCurve]);
  p.heatCapacityCurve = recordCurve(props[rubber_detail::kHeatCapacityCurve]);
  p.expansion = props[kHeatExpansion];
  p.heatCapacity = props[kHeatCapacity];
  p.workFraction = props[kPlasticWorkConversion];
  p.referenceTemperature = props[kReferenceTemperature];
  p.dt = dt;
  return p;
}

void kernelMatMooneyRivlin(const GroupArrays& group, const MatMooneyRivlinParams& params,
                           const ElementUpdateContext& context, const MooneyRivlinVariant& variant,
                           uint64_t ngp, uint64_t numPoints, cudaStream_t stream) {
  using namespace material::mooney_rivlin;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::launch_only<kernel, false>(elements, kBlock, stream, group, context, variant, elements);
  __checkMsg("material::mooney_rivlin::kernel", kTag, __LINE__);
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the smallest decay factor of its points into stiffness
// word 3 (in place of the per-point values and their minimum). The
// temperature goes into the history before and out after, on a thermal run.
// The device variant skips a zero modulus and goes on with the later terms.
void runMatMooneyRivlin(MatArray array, MatParam param, cudaStream_t stream) {
  using material::mooney_rivlin::kType;
  const bool thermal = param.thermal != 0 && param.temperatureOnDevice;
  if (thermal)
    kernelMatModifyThermal(array.temperature, array.history, param.numPoints, kType, stream);
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::mooney_rivlin::kHistory);
  const MooneyRivlinVariant variant{!gpuCpuArithmetic()};
  const MatMooneyRivlinParams record = matMooneyRivlinParams(array.props, param.dt);
  kernelMatMooneyRivlin(group, record, c, variant, param.ngp, param.numPoints, stream);
  if (thermal)
    kernelMatExtractThermal(array.temperature, array.history, param.numPoints, kType, stream);
}
