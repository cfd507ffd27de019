// The isotropic fabric model (type 67) on the GPU: the run function and the
// launcher of its kernel. The kernel runs the CPU stage's element body
// (materials/element_update.h) over the group's elements, one thread an
// element, with the isotropic fabric point body, which reads each point's
// stretch tensor. (The registry's header is not included: its global
// `material` would hide the device namespace of the same name.)
#include "gpu/kernel_mat_fabric_isotropic.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"

namespace material::fabric_isotropic {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_fabric_isotropic";
constexpr uint32_t kBlock = 128;
constexpr int32_t kHistory = fabric_iso_hist::kCount;
constexpr int32_t kType = 67;
}  // namespace

__constant__ MatFabricIsotropicParams cmat;

// The isotropic fabric point call on the device: the relaxation factor into
// the element's stiffness word 4. With `failed` (the device arithmetic) a
// point flagged failed keeps its stress and history.
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  const int32_t* failed;
  int32_t nip;
  KESTROM_HD void operator()(PointCall& c) const {
    if (failed != nullptr && failed[static_cast<int64_t>(c.element - 1) * nip + (c.point - 1)] == 1)
      return;
    mat_fabric_isotropic_point(c.deps, c.stress, c.history, c.record, c.umat, *c.volume, c.acc[3],
                               c.dt, c.time);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatFabricIsotropicParams& p,
                               ElementUpdateContext c, const int32_t* failed) {
  double record[kFabricIsotropicRecordWords];
  fabricIsotropicRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  c.time = p.time;
  group_element_update(g, i, c, DevicePoint{failed, c.nip});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, const int32_t* failed,
                       uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, failed);
}

}  // namespace material::fabric_isotropic

MatFabricIsotropicParams matFabricIsotropicParams(const double* props, double dt, double time) {
  using namespace mat_slot;
  namespace s = fabric_iso_slot;
  MatFabricIsotropicParams p{};
  p.youngsModulus = props[kYoungsModulus];
  p.poissonsRatio = props[kPoissonsRatio];
  p.xi = props[s::kXi];
  p.tensionLocking = props[s::kTensionLocking];
  p.compressionLocking = props[s::kCompressionLocking];
  p.viscosity = props[s::kViscosity];
  p.relaxationTime = props[s::kRelaxationTime];
  p.shear = props[kShearModulus];
  p.bulk = props[kBulkModulus];
  p.dt = dt;
  p.time = time;
  return p;
}

void kernelMatFabricIsotropic(const GroupArrays& group, const MatFabricIsotropicParams& params,
                              const ElementUpdateContext& context, const int32_t* failed,
                              uint64_t ngp, uint64_t numPoints, cudaStream_t stream) {
  using namespace material::fabric_isotropic;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::launch_only<kernel, false>(elements, kBlock, stream, group, context, failed, elements);
  __checkMsg("material::fabric_isotropic::kernel", kTag, __LINE__);
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the relaxation factor of its points into stiffness word 4
// (the same at every point, so it is also their smallest). The device
// variant leaves a point flagged failed as it was.
void runMatFabricIsotropic(MatArray array, MatParam param, cudaStream_t stream) {
  using material::fabric_isotropic::kType;
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, material::fabric_isotropic::kHistory);
  const MatFabricIsotropicParams record =
      matFabricIsotropicParams(array.props, param.dt, param.time);
  const int32_t* failed = gpuCpuArithmetic() ? nullptr : array.pointFailed;
  kernelMatFabricIsotropic(group, record, c, failed, param.ngp, param.numPoints, stream);
}
