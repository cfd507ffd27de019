// The granular soil (type 7) on the GPU: the properties, the run function
// and the launcher of its kernel. The kernel runs the CPU stage's element
// body over the group's elements, one thread an element, with the soil's
// point body: its deviatoric trial, the pressure from the loading curve or
// the unloading line, and the damage grown only under a positive loading
// pressure (the CPU rule; a stored pressure of 0 or below grows none).
#include "gpu/device_material.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_soil.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"

namespace material::soil {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_soil";
constexpr uint32_t kBlock = 192;
constexpr int32_t kType = 7;
}  // namespace

__constant__ MatSoilParams cmat;

struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_soil_point(c.strain, c.deps, c.stress, c.history, c.record,
                   TabulatedCurves{c.lc_idat, c.lc_val});
  }
};

KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatSoilParams& p,
                               ElementUpdateContext c, const DeviceEos& eos) {
  double record[kSoilRecordWords];
  soilRecord(p, record);
  c.record = record;
  c.dt = p.dt;
  useDeviceEos(c, eos);
  group_element_update(g, i, c, DevicePoint{});
}

__global__ void kernel(GroupArrays g, ElementUpdateContext c, DeviceEos eos, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element(i, g, cmat, c, eos);
}

}  // namespace material::soil

MatSoilParams matSoilParams(const double* props, double dt) {
  using namespace mat_slot;
  MatSoilParams p{};
  p.density = props[kDensity];
  p.loadingCurve = recordCurve(props[soil_slot::kLoadingCurve]);
  p.yieldCurve = recordCurve(props[soil_slot::kYieldCurve]);
  p.compactionCurve = recordCurve(props[soil_slot::kCompactionCurve]);
  p.cutoffCurve = recordCurve(props[soil_slot::kCutoffCurve]);
  p.B0 = props[soil_slot::kB0];
  p.B1 = props[soil_slot::kB1];
  p.shearModulus = props[kShearModulus];
  p.bulkModulus = props[kBulkModulus];
  p.dt = dt;
  p.young = props[kYoungsModulus];
  return p;
}

void kernelMatSoil(const GroupArrays& group, const MatSoilParams& params,
                   const ElementUpdateContext& context, const DeviceEos& eos, uint64_t ngp,
                   uint64_t numPoints, cudaStream_t stream) {
  using namespace material::soil;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel>({"material::soil::kernel", kTag, __LINE__}, elements, kBlock, stream, group,
                      context, eos, elements);
}

MatProperties getPropertiesMatSoil() {
  return {false, false, 0};
}

// The run of one group: the point body holds the deviatoric trial, so no
// elastic update is queued before it; the plastic strain goes out after it.
void runMatSoil(MatArray array, MatParam param, cudaStream_t stream) {
  using material::soil::kType;
  const DeviceEos eos = deviceEosAfter(array, param, kType);
  const GroupArrays group = deviceGroupArrays(array, param, eos.on != 0);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, soil_hist::kCount);
  const MatSoilParams record = matSoilParams(array.props, param.dt);
  kernelMatSoil(group, record, c, eos, param.ngp, param.numPoints, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
  queueDamageOutput(array, param, kType, 0, stream);
}
