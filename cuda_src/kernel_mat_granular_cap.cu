// The granular cap (type 27) on the GPU: the properties, the run function
// and the launcher of its kernel. The kernel runs the CPU stage's element
// body over the group's elements, one thread an element, with the
// granular-cap point body: moduli from their curves, the shear strength
// below the cap, the elliptic cap return, the tension limit. Both returns
// grow the plastic strain by (1 - r) sigma_e / (3 G), as the CPU body.
#include "gpu/device_material.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_granular_cap.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"

namespace material::granular_cap {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_granular_cap";
constexpr uint32_t kBlock = 192;
constexpr int32_t kType = 27;
constexpr double kNoCap = 1e20;
}  // namespace

__constant__ MatGranularCapParams cmat;

struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_granular_cap_point(c.strain, c.deps, c.stress, c.history, c.record,
                           TabulatedCurves{c.lc_idat, c.lc_val});
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatGranularCapParams& p,
                               ElementUpdateContext c, const DeviceEos& eos) {
  double record[kGranularCapRecordWords];
  granularCapRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  useDeviceEos(c, eos);
  group_element_update(g, i, c, DevicePoint{});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, DeviceEos eos, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, eos);
}

}  // namespace material::granular_cap

MatGranularCapParams matGranularCapParams(const double* props, double dt) {
  using namespace granular_cap_slot;
  MatGranularCapParams p{};
  p.youngModulus = props[kYoungsModulus];
  p.poissonRatio = props[kPoissonsRatio];
  p.strengthCurve = recordCurve(props[kStrengthCurve]);
  p.tensionCurve = recordCurve(props[kTensionCurve]);
  for (int32_t k = 0; k < 8; ++k) p.cards[k] = props[kXi + k];
  if (p.cards[kSigmaCap - kXi] == 0.0) p.cards[kSigmaCap - kXi] = material::granular_cap::kNoCap;
  p.youngCurve = recordCurve(props[kYoungsCurve]);
  p.poissonCurve = recordCurve(props[kPoissonsCurve]);
  p.dt = dt;
  p.density = props[mat_slot::kDensity];
  p.bulkModulus = props[mat_slot::kBulkModulus];
  return p;
}

void kernelMatGranularCap(const GroupArrays& group, const MatGranularCapParams& params,
                          const ElementUpdateContext& context, const DeviceEos& eos, uint64_t ngp,
                          uint64_t numPoints, cudaStream_t stream) {
  using namespace material::granular_cap;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::granular_cap::kernel", kTag, __LINE__}, elements, kBlock, stream,
                      group, context, eos, elements);
}

MatProperties getPropertiesMatGranularCap() {
  return {false, false, 0};
}

// The run of one group: the point body holds the elastic trial; the plastic
// strain goes out after it.
void runMatGranularCap(MatArray array, MatParam param, cudaStream_t stream) {
  using material::granular_cap::kType;
  const DeviceEos eos = deviceEosAfter(array, param, kType);
  const GroupArrays group = deviceGroupArrays(array, param, eos.on != 0);
  const ElementUpdateContext c =
      deviceUpdateContext(array, param, kType, granular_cap_hist::kCount);
  const MatGranularCapParams record = matGranularCapParams(array.props, param.dt);
  kernelMatGranularCap(group, record, c, eos, param.ngp, param.numPoints, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
  queueDamageOutput(array, param, kType, 0, stream);
}
