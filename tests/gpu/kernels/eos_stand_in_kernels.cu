// The stand-in models with an equation of state on the device.
#include "device/device.h"
#include "gpu/device_material.h"
#include "gpu/kernel_eos.h"
#include "gpu/kernels/eos_stand_in_kernels.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"
#include "materials/models/mat_fluid.h"

namespace eos_test {

namespace {

struct FluidRecord {
  double words[mat_slot::kRecordWidth];
};

__constant__ FluidRecord cfluid;

struct DeviceFluid {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_fluid_point(c.strain, c.deps, c.stress, c.history, c.record, c.dt);
  }
};

__global__ void kernel_fluid(GroupArrays g, ElementUpdateContext c, DeviceEos eos,
                             uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) {
    ElementUpdateContext local = c;
    local.record = cfluid.words;
    useDeviceEos(local, eos);
    group_element_update(g, i, local, DeviceFluid{});
  }
}

}  // namespace

void runStandInFluid(MatArray array, MatParam param, cudaStream_t stream) {
  FluidRecord record{};
  for (int k = 0; k < mat_slot::kRecordWidth; ++k) record.words[k] = array.props[k];
  launch::copy_record(cfluid, record, stream);
  const GroupArrays group = deviceGroupArrays(array, param, true);
  const ElementUpdateContext context =
      deviceUpdateContext(array, param, kFluidType, fluid_hist::kCount);
  const DeviceEos eos = deviceEosAfter(array, param, kFluidType);
  launch::run<kernel_fluid>({"eos_test::kernel_fluid", "tests/gpu/eos_stand_in_kernels", __LINE__},
                            param.numElements, 192, stream, group, context, eos, param.numElements);
}

void runStandInState(MatArray array, MatParam param, cudaStream_t stream) {
  if (param.eosId > 0) runEOSGruneisen(array, param, stream);
}

}  // namespace eos_test
