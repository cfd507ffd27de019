// The BERGSTROM_BOYCE model (type 40) on the GPU: the run function and the
// launcher of its kernel (the properties stay with the registry). The kernel
// runs the CPU stage's element body (materials/element_update.h) over the
// group's elements, one thread an element, with the type-40 point body,
// which reads each point's deformation gradient. (The registry's header is
// not included: its global `material` would hide the device namespace of the
// same name.)
#include "gpu/kernel_mat_bergstrom_boyce.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"

namespace material::bergstrom {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_bergstrom_boyce";
constexpr int32_t kHistory = bbl_hist::kCount;
constexpr int32_t kType = 40;
}  // namespace

__constant__ MatBergstromBoyceParams cmat;

// The type-40 point call on the device: the relaxation factor of the rate
// smoothing is the body's accumulator 4.
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  BbVariant variant;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_bergstrom_boyce_point(c.strain, c.deps, c.stress, c.fmat, c.history, c.record, *c.volume,
                              c.acc[3], *c.counter, c.dt, variant);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatBergstromBoyceParams& p,
                               ElementUpdateContext c, const BbVariant& variant) {
  double record[kBergstromBoyceRecordWords];
  bergstromBoyceRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint{variant});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, BbVariant variant,
                       uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, variant);
}

}  // namespace material::bergstrom

MatBergstromBoyceParams matBergstromBoyceParams(const double* props, double dt,
                                                int32_t moduleSwitch) {
  MatBergstromBoyceParams p{};
  for (int k = 0; k < 20; ++k) p.cards[k] = props[6 + k];
  p.beta0 = props[bbl_slot::kBeta0];
  p.w1 = props[bbl_slot::kW1];
  p.bulkModulus = props[mat_slot::kBulkModulus];
  p.failureOption = recordOption(props[mat_slot::kFailureMode]);
  p.dt = dt;
  p.moduleSwitch = moduleSwitch;
  return p;
}

void kernelMatBergstromBoyce(const GroupArrays& group, const MatBergstromBoyceParams& params,
                             const ElementUpdateContext& context, const BbVariant& variant,
                             uint64_t ngp, uint64_t maxGridSize, uint64_t numPoints,
                             cudaStream_t stream) {
  using namespace material::bergstrom;
  launch::prefer_l1(kernel, kTag, __LINE__);
  launch::copy_record(cmat, params, stream, launch::CopyMode::kBlocking);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::bergstrom::kernel", kTag, __LINE__}, elements,
                      bergstromBoyceBlock(elements, maxGridSize), stream, group, context, variant,
                      elements);
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the relaxation factor into stiffness word 4 (in place of
// the per-point values and their minimum) and the failed-point count and
// status 4 (in place of the failure check). The model has no damage model:
// the damage for output is its chain-stretch and work damage.
void runMatBergstromBoyce(MatArray array, MatParam param, cudaStream_t stream) {
  using material::bergstrom::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::bergstrom::kHistory);
  const MatBergstromBoyceParams record =
      matBergstromBoyceParams(array.props, param.dt, param.moduleSwitch);
  kernelMatBergstromBoyce(group, record, c, bergstromBoyceVariant(gpuCpuArithmetic()), param.ngp,
                          param.maxGridSize, param.numPoints, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, kType, 0, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
