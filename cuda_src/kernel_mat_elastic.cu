// The isotropic elastic model (type 1) on the GPU: the properties, the run
// function and the launcher of its kernel. The kernel runs the CPU stage's
// element body (materials/element_update.h) over the group's elements, one
// thread an element, with the elastic point call and damage model D as a
// compile-time instance. (The registry's header is not included: its
// global `material` would hide the device namespace of the same name.)
#include <cstdlib>
#include <cstring>

#include "gpu/device_material.h"
#include "gpu/kernel_mat_elastic.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launcher.h"
#include "materials/damage/damage_driver.h"
#include "materials/mat_elastic.h"
#include "materials/material_record.h"

namespace material::elastic {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_elastic";
constexpr uint32_t kBlock = 192;
constexpr int32_t kHistory = hist_slot::kElasticCount;
}  // namespace

__constant__ MatElasticParams cmat;

// The elastic point call with damage model D on the device.
template <int32_t D>
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  double dt;
  bool exact_root;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_elastic_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, c.acc[0],
                      c.acc[1], c.acc[3], c.dt, DeviceDamage<D>{dt}, exact_root);
  }
};

template <int32_t D>
KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatElasticParams& p,
                               ElementUpdateContext c, bool exact_root) {
  double record[kElasticRecordWords];
  elasticRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint<D>{p.dt, exact_root});
}

template <int32_t D>
__global__ void kernel(GroupArrays g, ElementUpdateContext c, bool exact_root, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element<D>(i, g, cmat, c, exact_root);
}

}  // namespace material::elastic

MatElasticParams matElasticParams(const double* props, double dt, int32_t moduleSwitch) {
  using namespace mat_slot;
  MatElasticParams p{};
  p.a = props[6];
  p.b = props[7];
  p.c = props[8];
  p.cdec = props[9];
  p.damp = props[10];
  p.pc = props[11];
  p.shear = props[kShearModulus];
  p.bulk = props[kBulkModulus];
  p.expansion = props[kHeatExpansion];
  p.reference = props[kReferenceTemperature];
  p.damageModel = recordOption(props[kDamageModel]);
  p.failure = recordOption(props[kFailureMode]);
  for (int k = 0; k < 12; ++k) p.damage[k] = props[kDamageParameterFirst + k];
  p.dt = dt;
  p.moduleSwitch = moduleSwitch;
  return p;
}

void kernelMatElastic(const GroupArrays& group, const MatElasticParams& params,
                      const ElementUpdateContext& context, bool exactRoot, uint64_t ngp,
                      uint64_t numPoints, cudaStream_t stream) {
  using namespace material::elastic;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  forDamageInstance<20>(params.damageModel, [&](auto d) {
    launch::launch_only<kernel<decltype(d)::value>, false>(elements, kBlock, stream, group, context, exactRoot,
                                            elements);
  });
  __checkMsg("material::elastic::kernel", kTag, __LINE__);
}

MatProperties getPropertiesMatElastic() {
  return {true, true, 6};
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the failed-point count and status 4 (in place of the
// per-point failure check), the stiffness words 1, 2 and 4 of the element
// (in place of the per-point stiffness arrays and their maximum). The
// temperature stays in the history, where the CPU keeps it: no thermal
// hand-over kernels run. With extractDamage the points' damage for the host
// (damageOut) is read from the updated history.
void runMatElastic(MatArray array, MatParam param, cudaStream_t stream) {
  const GroupArrays group = deviceGroupArrays(array, param, false);
  ElementUpdateContext c = deviceUpdateContext(array, param, 1, material::elastic::kHistory);
  const MatElasticParams record = matElasticParams(array.props, param.dt, param.moduleSwitch);
  kernelMatElastic(group, record, c, !gpuCpuArithmetic(), param.ngp, param.numPoints, stream);
  if (param.extractDamage != 0 && array.damageOut != nullptr)
    kernelMatExtractDamage(array.damageOut, array.history, param.numPoints, 1, record.damageModel,
                           stream);
}
