// The Hoek-Brown rock mass (type 42) on the GPU: the properties, the run
// function and the launcher of its kernel. The kernel runs the CPU stage's
// element body over the group's elements, one thread an element, with the
// Hoek-Brown point body (its own elastic trial, the principal-stress return
// by bisection); its block follows the group's size.
#include "gpu/device_material.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_hoek_brown.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"

namespace material::hoek_brown {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_hoek_brown";
constexpr int32_t kType = 42;
}  // namespace

__constant__ MatHoekBrownParams cmat;

struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_hoek_brown_point(c.strain, c.deps, c.stress, c.history, c.record);
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatHoekBrownParams& p,
                               ElementUpdateContext c, const DeviceEos& eos) {
  double record[kHoekBrownRecordWords];
  hoekBrownRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  useDeviceEos(c, eos);
  group_element_update(g, i, c, DevicePoint{});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, DeviceEos eos, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, eos);
}

}  // namespace material::hoek_brown

MatHoekBrownParams matHoekBrownParams(const double* props, double dt) {
  using namespace hoek_brown_slot;
  MatHoekBrownParams p{};
  p.sig_ci = props[kSigmaCi];
  p.m_i = props[kMi];
  p.GSI = props[kGsi];
  p.D = props[kD];
  p.psi_max = props[kPsiMax];
  p.sig_psi = props[kSigmaPsi];
  p.m_b = props[kMb];
  p.s = props[kS];
  p.a = props[kA];
  p.sig_t = props[kSigmaT];
  p.shearModulus = props[kShearModulus];
  p.bulkModulus = props[kBulkModulus];
  p.dt = dt;
  p.density = props[mat_slot::kDensity];
  p.young = props[mat_slot::kYoungsModulus];
  return p;
}

void kernelMatHoekBrown(const GroupArrays& group, const MatHoekBrownParams& params,
                        const ElementUpdateContext& context, const DeviceEos& eos, uint64_t ngp,
                        uint64_t maxGridSize, uint64_t numPoints, cudaStream_t stream) {
  using namespace material::hoek_brown;
  launch::prefer_l1(kernel, kTag, __LINE__);
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::hoek_brown::kernel", kTag, __LINE__}, elements,
                      hoekBrownBlock(elements, maxGridSize), stream, group, context, eos, elements);
}

MatProperties getPropertiesMatHoekBrown() {
  return {false, false, 0};
}

// The run of one group: the point body holds the elastic trial, so no
// elastic update is queued before it; the plastic strain goes out after it.
void runMatHoekBrown(MatArray array, MatParam param, cudaStream_t stream) {
  using material::hoek_brown::kType;
  const DeviceEos eos = deviceEosAfter(array, param, kType);
  const GroupArrays group = deviceGroupArrays(array, param, eos.on != 0);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, hoek_brown_hist::kCount);
  const MatHoekBrownParams record = matHoekBrownParams(array.props, param.dt);
  kernelMatHoekBrown(group, record, c, eos, param.ngp, param.maxGridSize, param.numPoints, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
