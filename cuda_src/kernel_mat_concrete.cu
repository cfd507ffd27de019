// The 2018 concrete (type 51) on the GPU: the properties, the run function
// and the launcher of its kernel. The kernel runs the CPU stage's element
// body over the group's elements, one thread an element, with the concrete
// point body in its 2018 form: its own deviatoric trial and viscous terms,
// the largest bulk modulus and the filter's relaxation factor into
// stiffness words 1 and 3. (The registry's header is not included: its
// global `material` would hide the device namespace of the same name.)
#include "gpu/kernel_mat_concrete.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"

namespace material::concrete {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_concrete";
constexpr uint32_t kBlock = 192;
}  // namespace

__constant__ MatConcreteParams cmat;

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatConcreteParams& p,
                               ElementUpdateContext c) {
  double record[kConcreteRecordWords];
  concreteRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, ConcreteDevicePoint<true>{});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c);
}

}  // namespace material::concrete

MatConcreteParams matConcreteParams(const double* props, double dt) {
  using namespace concrete_slot;
  MatConcreteParams p{};
  p.density = props[kDensity];
  for (int32_t k = 0; k < 5; ++k) p.compaction[k] = props[kBulk0 + k];
  p.n = recordOption(props[kCapExponent]);
  for (int32_t k = 0; k < 10; ++k) p.cards[k] = props[kTensile + k];
  p.referenceRate = props[kReferenceRate];
  p.associatedFlow = recordOption(props[kFlow2018]);
  p.lodeReduction = props[kLodeReduction];
  p.tensionMode = recordOption(props[kTensionMode]);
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

void kernelMatConcrete(const GroupArrays& group, const MatConcreteParams& params,
                       const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                       cudaStream_t stream) {
  using namespace material::concrete;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::concrete::kernel", kTag, __LINE__}, elements, kBlock, stream,
                      group, context, elements);
}

void concreteRunOutputs(const MatArray& array, const MatParam& param, int32_t type,
                        int32_t failureType, cudaStream_t stream) {
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, type,
                               stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamageSplit(array.damageOut, array.history, param.numPoints, type, stream);
  if (failureType > 0)
    kernelMatCheckFailure(array.pointFailed, array.elementStatus, param.ngp, param.numPoints,
                          param.elementType, stream);
}

MatProperties getPropertiesMatConcrete() {
  return {false, true, 0};
}

// The run of one group: the point body holds the trial and writes the
// stiffness words (in place of the per-point stiffness arrays and their
// maximum); the outputs and the failure check follow it.
void runMatConcrete(MatArray array, MatParam param, cudaStream_t stream) {
  constexpr int32_t kType = 51;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, concrete_hist::kCount);
  const MatConcreteParams record = matConcreteParams(array.props, param.dt);
  kernelMatConcrete(group, record, c, param.ngp, param.numPoints, stream);
  concreteRunOutputs(array, param, kType, record.failureType, stream);
}
