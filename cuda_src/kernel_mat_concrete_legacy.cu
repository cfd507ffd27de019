// The 2017 concrete (type 34) on the GPU: the properties, the run function
// and the launcher of its kernel. The kernel runs the CPU stage's element
// body over the group's elements, one thread an element, with the concrete
// point body in its 2017 form (the body and point call the 2018 concrete
// runs, kernel_mat_concrete). (The registry's header is not included: its
// global `material` would hide the device namespace of the same name.)
#include "gpu/kernel_mat_concrete_legacy.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"

namespace material::concrete_legacy {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_concrete_legacy";
constexpr uint32_t kBlock = 192;
}  // namespace

__constant__ MatConcreteLegacyParams cmat;

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatConcreteLegacyParams& p,
                               ElementUpdateContext c) {
  double record[kConcreteRecordWords];
  concreteLegacyRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, ConcreteDevicePoint<false>{});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c);
}

}  // namespace material::concrete_legacy

MatConcreteLegacyParams matConcreteLegacyParams(const double* props, double dt) {
  using namespace concrete_slot;
  MatConcreteLegacyParams p{};
  p.density = props[kDensity];
  for (int32_t k = 0; k < 5; ++k) p.compaction[k] = props[kBulk0 + k];
  p.n = recordOption(props[kCapExponent]);
  for (int32_t k = 0; k < 10; ++k) p.cards[k] = props[kTensile + k];
  p.capFlow = props[kFlow2017];
  p.apex = props[kApex];
  p.slope = props[kSlope];
  p.shearModulus = props[kShearModulus];
  p.bulkModulus = props[mat_slot::kBulkModulus];
  p.damageModel = recordOption(props[mat_slot::kDamageModel]);
  p.failureType = recordOption(props[mat_slot::kFailureMode]);
  for (int32_t k = 0; k < 8; ++k) p.damageParams[k] = props[mat_slot::kDamageParameterFirst + k];
  p.dt = dt;
  return p;
}

void kernelMatConcreteLegacy(const GroupArrays& group, const MatConcreteLegacyParams& params,
                             const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                             cudaStream_t stream) {
  using namespace material::concrete_legacy;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::concrete_legacy::kernel", kTag, __LINE__}, elements, kBlock,
                      stream, group, context, elements);
}

MatProperties getPropertiesMatConcreteLegacy() {
  return {false, true, 0};
}

// The run of one group, as the 2018 concrete's: the point body holds the
// trial and writes the stiffness words; the outputs and the failure check
// follow it.
void runMatConcreteLegacy(MatArray array, MatParam param, cudaStream_t stream) {
  constexpr int32_t kType = 34;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, concrete_hist::kCount);
  const MatConcreteLegacyParams record = matConcreteLegacyParams(array.props, param.dt);
  kernelMatConcreteLegacy(group, record, c, param.ngp, param.numPoints, stream);
  concreteRunOutputs(array, param, kType, record.failureType, stream);
}
