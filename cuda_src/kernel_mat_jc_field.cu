// The Johnson-Cook model with field input (type 29) on the GPU: the
// properties, the run function and the launcher of its kernel. The kernel
// runs the CPU stage's element body (materials/element_update.h) over the
// group's elements, one thread an element, with the point body, which reads
// each point's constants (density, moduli, the card values or their fields
// at the point) from its history and holds its own damage. (The registry's
// header is not included: its global `material` would hide the device
// namespace of the same name.)
#include "gpu/device_material.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_jc_field.h"
#include "gpu/launcher.h"

namespace material::jc_field {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_jc_field";
constexpr uint32_t kBlock = 256;
constexpr int32_t kHistory = jc_field_hist::kCount;
constexpr int32_t kType = 29;
}  // namespace

__constant__ MatJCFieldParams cmat;

struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  JcFieldVariant variant;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_jc_field_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, c.dt, variant);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatJCFieldParams& p,
                               ElementUpdateContext c, const JcFieldVariant& variant) {
  double record[kJCFieldRecordWords];
  jcFieldRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint{variant});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, JcFieldVariant variant,
                       uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, variant);
}

}  // namespace material::jc_field

MatJCFieldParams matJCFieldParams(const double* props, double dt) {
  return MatJCFieldParams{recordOption(props[jc_field_slot::kErode]), dt};
}

void kernelMatJCField(const GroupArrays& group, const MatJCFieldParams& params,
                      const ElementUpdateContext& context, const JcFieldVariant& variant,
                      uint64_t ngp, uint64_t numPoints, cudaStream_t stream) {
  using namespace material::jc_field;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::jc_field::kernel", kTag, __LINE__}, elements, kBlock, stream,
                      group, context, variant, elements);
}

MatProperties getPropertiesMatJCField() {
  return {true, false, 18};
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the elastic trial with the point's moduli, the failed-
// point count and status 4 (in place of the failure check). No equation of
// state: the CPU routine has none.
void runMatJCField(MatArray array, MatParam param, cudaStream_t stream) {
  using material::jc_field::kType;
  const bool device = !gpuCpuArithmetic();
  if (param.thermal != 0 && param.temperatureOnDevice)
    kernelMatModifyThermal(array.temperature, array.history, param.numPoints, kType, stream);
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::jc_field::kHistory);
  const MatJCFieldParams record = matJCFieldParams(array.props, param.dt);
  kernelMatJCField(group, record, c, JcFieldVariant{device, device}, param.ngp, param.numPoints,
                   stream);
  if (param.thermal != 0 && param.temperatureOnDevice)
    kernelMatExtractThermal(array.temperature, array.history, param.numPoints, kType, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, kType, 0, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
