// The fabric model (type 44) on the GPU: the run function and the launcher
// of its kernel. The kernel runs the CPU stage's element body
// (materials/element_update.h) over the group's elements, one thread an
// element, with the fabric point body and the number of fibre families as
// a compile-time instance. (The registry's header is not included: its
// global `material` would hide the device namespace of the same name.)
#include "gpu/kernel_mat_fabric.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"

namespace material::fabric {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_fabric";
constexpr uint32_t kBlock = 128;
constexpr int32_t kHistory = fabric_hist::kCount;
constexpr int32_t kType = 44;
}  // namespace

__constant__ MatFabricParams cmat;

// The fabric point call with K fibre families on the device. With `failed`
// (the device arithmetic) a point flagged failed in an earlier cycle keeps
// its stress and history, and a point the body counts as failed is flagged
// for the failure check.
template <int32_t K>
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  int32_t* failed;
  int32_t nip;
  KESTROM_HD void operator()(PointCall& c) const {
    int32_t* flag = failed != nullptr
                        ? failed + static_cast<int64_t>(c.element - 1) * nip + (c.point - 1)
                        : nullptr;
    if (flag != nullptr && *flag == 1) return;
    const int32_t before = *c.counter;
    mat_fabric_point<K>(c.strain, c.deps, c.stress, c.history, *c.volume, c.record, c.umat,
                        *c.counter, c.dt, c.time, c.start_time);
    if (flag != nullptr && *c.counter > before) *flag = 1;
  }
};

template <int32_t K>
KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatFabricParams& p,
                               ElementUpdateContext c, int32_t* failed) {
  double record[kFabricRecordWords];
  fabricRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  c.time = p.time;
  group_element_update(g, i, c, DevicePoint<K>{failed, c.nip});
}

template <int32_t K>
__global__ void kernel(GroupArrays g, ElementUpdateContext c, int32_t* failed, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element<K>(i, g, cmat, c, failed);
}

}  // namespace material::fabric

MatFabricParams matFabricParams(const double* props, double dt, double time) {
  using namespace mat_slot;
  namespace s = fabric_slot;
  MatFabricParams p{};
  p.youngsModulus = props[kYoungsModulus];
  p.poissonsRatio = props[kPoissonsRatio];
  for (int k = 0; k < 8; ++k) p.fibre[k] = props[s::kFibreModulus + k];
  for (int k = 0; k < 10; ++k) p.family[k] = props[s::kFractions + k];
  p.families = recordOption(props[s::kFamilies]);
  p.shear = props[kShearModulus];
  p.bulk = props[kBulkModulus];
  p.dt = dt;
  p.time = time;
  return p;
}

void kernelMatFabric(const GroupArrays& group, const MatFabricParams& params,
                     const ElementUpdateContext& context, int32_t* failed, uint64_t ngp,
                     uint64_t numPoints, cudaStream_t stream) {
  using namespace material::fabric;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  forDamageInstance<5>(params.families, [&](auto k) {
    if constexpr (decltype(k)::value >= 1)
      launch::launch_only<kernel<decltype(k)::value>, false>(elements, kBlock, stream, group,
                                                             context, failed, elements);
  });
  __checkMsg("material::fabric::kernel", kTag, __LINE__);
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the failed-point count and status 4. The failure check
// runs after it every time, so that a family count without an instance
// (0) still erodes the elements whose points are flagged failed; the
// history holds no plastic strain the host shows, so the extraction copies
// nothing. The device variant keeps a failed point as it was.
void runMatFabric(MatArray array, MatParam param, cudaStream_t stream) {
  using material::fabric::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::fabric::kHistory);
  const MatFabricParams record = matFabricParams(array.props, param.dt, param.time);
  int32_t* failed = gpuCpuArithmetic() ? nullptr : array.pointFailed;
  kernelMatFabric(group, record, c, failed, param.ngp, param.numPoints, stream);
  if (array.pointFailed != nullptr)
    kernelMatCheckFailure(array.pointFailed, array.elementStatus, param.ngp, param.numPoints,
                          param.elementType, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
  queueDamageOutput(array, param, kType, 0, stream);
}
