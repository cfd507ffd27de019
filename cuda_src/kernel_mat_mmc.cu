// The MMC material (type 53) on the GPU: the properties, the run function
// and the launcher of its kernel. The kernel runs the CPU stage's element
// body (materials/element_update.h) over the group's elements, one thread an
// element, with the MMC point body: its deviatoric trial, the logarithmic
// pressure, the return with dilatancy, its own compression and tension
// damage and the filtered-rate viscous stress. (The registry's header is not
// included: its global `material` would hide the device namespace of the
// same name.)
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_mmc.h"
#include "gpu/launcher.h"

namespace material::mmc {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_mmc";
constexpr uint32_t kBlock = 192;
constexpr int32_t kHistory = mmc_hist::kCount;
constexpr int32_t kType = 53;
}  // namespace

__constant__ MatMMCParams cmat;

// The MMC point call on the device: the bulk modulus and the filter weight
// are the body's accumulators 2 and 4; the first cycle of the run starts the
// filtered rate at 0.
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_mmc_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.acc[3], c.dt,
                  c.time == c.start_time);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatMMCParams& p,
                               ElementUpdateContext c) {
  double record[kMMCRecordWords];
  mmcRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint{});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c);
}

}  // namespace material::mmc

MatMMCParams matMMCParams(const double* props, double dt, int32_t moduleSwitch) {
  using namespace mat_slot;
  MatMMCParams p{};
  for (int32_t k = 0; k < 20; ++k) p.cards[k] = props[mmc_slot::kSigmaC + k];
  p.shearModulus = props[kShearModulus];
  p.bulkModulus = props[kBulkModulus];
  p.damageModel = recordOption(props[kDamageModel]);
  p.failureType = recordOption(props[kFailureMode]);
  for (int32_t k = 0; k < 9; ++k) p.damageParams[k] = props[kDamageParameterFirst + k];
  p.dt = dt;
  p.moduleSwitch = moduleSwitch;
  return p;
}

void kernelMatMMC(const GroupArrays& group, const MatMMCParams& params,
                  const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                  cudaStream_t stream) {
  using namespace material::mmc;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::mmc::kernel", kTag, __LINE__}, elements, kBlock, stream, group,
                      context, elements);
}

MatProperties getPropertiesMatMMC() {
  return {false, true, 0};
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the deviatoric trial inside the point body (in place of
// the granular elastic update before it) and the element's bulk and filter
// words (in place of the per-point stiffness arrays and their reductions).
// The model keeps its own damage and fails no point, so no failure check
// runs. The damage of the history goes out when asked for, the plastic
// strain last.
void runMatMMC(MatArray array, MatParam param, cudaStream_t stream) {
  using material::mmc::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, material::mmc::kHistory);
  const MatMMCParams record = matMMCParams(array.props, param.dt, param.moduleSwitch);
  kernelMatMMC(group, record, c, param.ngp, param.numPoints, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamageSplit(array.damageOut, array.history, param.numPoints, kType, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
