// The Lagrangian fluid (type 8) on the GPU: the properties, the run function
// and the launcher of its kernel. The kernel runs the CPU stage's element
// body over the group's elements, one thread an element, with the fluid's
// point call, then the part's equation of state as the CPU stage applies it.
#include "gpu/device_material.h"
#include "gpu/kernel_mat_fluid.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"

namespace material::fluid {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_fluid";
constexpr uint32_t kBlock = 192;
}  // namespace

__constant__ MatFluidParams cmat;

struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  FluidVariant variant;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_fluid_point(c.strain, c.deps, c.stress, c.history, c.record, c.dt, variant);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatFluidParams& p,
                               ElementUpdateContext c, const DeviceEos& eos, FluidVariant variant) {
  double record[kFluidRecordWords];
  fluidRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  useDeviceEos(c, eos);
  group_element_update(g, i, c, DevicePoint{variant});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, DeviceEos eos, FluidVariant variant,
                       uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, eos, variant);
}

}  // namespace material::fluid

MatFluidParams matFluidParams(const double* props, double dt, int32_t moduleSwitch) {
  using namespace mat_slot;
  MatFluidParams p{};
  p.density = props[kDensity];
  p.viscosity = props[fluid_slot::kViscosity];
  p.cutoff = props[fluid_slot::kPressureCutoff];
  p.shear = props[fluid_slot::kArtificialShear];
  p.bulk = props[kBulkModulus];
  p.expansion = props[kHeatExpansion];
  p.reference = props[kReferenceTemperature];
  p.young = props[kYoungsModulus];
  p.dt = dt;
  p.moduleSwitch = moduleSwitch;
  return p;
}

void kernelMatFluid(const GroupArrays& group, const MatFluidParams& params,
                    const ElementUpdateContext& context, const DeviceEos& eos, FluidVariant variant,
                    uint64_t ngp, uint64_t numPoints, cudaStream_t stream) {
  using namespace material::fluid;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::fluid::kernel", kTag, __LINE__}, elements, kBlock, stream, group,
                      context, eos, variant, elements);
}

MatProperties getPropertiesMatFluid() {
  return {true, true, 0};
}

// The run of one group: the element body holds the stiffness words and the
// equation of state after the routine (in both variants, as the CPU stage
// applies it). The temperature goes into history slot 0 and back when the
// device keeps the points' temperatures. The device variant adds the bulk
// viscosity and rounds the viscous strain rates to single precision.
void runMatFluid(MatArray array, MatParam param, cudaStream_t stream) {
  const DeviceEos eos = deviceEosAfter(array, param, kFluidType);
  const GroupArrays group = deviceGroupArrays(array, param, eos.on != 0);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kFluidType, fluid_hist::kCount);
  const MatFluidParams record = matFluidParams(array.props, param.dt, param.moduleSwitch);
  const bool device = !gpuCpuArithmetic();
  const bool thermal = param.thermal != 0 && param.temperatureOnDevice;
  if (thermal) kernelMatModifyThermal(array.temperature, array.history, param.numPoints, 8, stream);
  kernelMatFluid(group, record, c, eos, FluidVariant{device, device}, param.ngp, param.numPoints,
                 stream);
  if (thermal)
    kernelMatExtractThermal(array.temperature, array.history, param.numPoints, 8, stream);
}
