// The TRIP steel (type 48) on the GPU: the properties, the run function and
// the launcher of its kernel. The kernel runs the CPU stage's element body
// (materials/element_update.h) over the group's elements, one thread an
// element, with the TRIP point body; the phases' values come from the
// constant block as pairs. The model has no damage and fails no point.
// (The registry's header is not included: its global `material` would hide
// the device namespace of the same name.)
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_trip.h"
#include "gpu/launcher.h"
#include "materials/material_record.h"
#include "materials/models/curve_lookup.h"

namespace material::trip {

namespace {
constexpr const char* kTag = "cuda_src/kernel_mat_trip";
constexpr uint32_t kBlock = 256;
constexpr int32_t kHistory = trip_hist::kCount;
constexpr int32_t kType = 48;
}  // namespace

__constant__ MatTripParams cmat;

// The TRIP point call on the device: the element's largest shear and bulk
// moduli are the body's first two accumulators.
struct DevicePoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_trip_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[0], c.acc[1],
                   TabulatedCurves{c.lc_idat, c.lc_val});
  }
};

template <class T, class T2>
KESTROM_HD inline void element(uint64_t i, const GroupArrays& g, const MatTripParams& p,
                               ElementUpdateContext c) {
  T record[kTripRecordWords];
  tripRecord<T, T2>(p, record);
  c.record = record;
  c.dt = p.dt;
  group_element_update(g, i, c, DevicePoint{});
}

template <class T, class T2>
__global__ void kernel(GroupArrays g, ElementUpdateContext c, uint64_t elements) {
  KESTROM_THREAD_INDEX(i, elements) element<T, T2>(i, g, cmat, c);
}

}  // namespace material::trip

MatTripParams matTripParams(const double* props, double dt) {
  using namespace mat_slot;
  namespace c = trip_slot;
  MatTripParams p{};
  p.density = props[kDensity];
  p.youngModulus = props[kYoungsModulus];
  p.poissonRatio = props[kPoissonsRatio];
  for (int32_t k = 0; k < 8; ++k)
    p.phases[k] = double2{props[c::kPhase1 + k], props[c::kPhase2 + k]};
  p.Ms = props[c::kMs];
  p.cmpdff = props[c::kCmpdff];
  p.ag = props[c::kAg];
  p.bg = props[c::kBg];
  p.drivingCurve = recordCurve(props[c::kDrivingCurve]);
  p.latentHeat = props[c::kLatentHeat];
  p.initialMartensite = props[c::kInitialMartensite];
  p.tripScale = props[31];
  p.youngCurve = recordCurve(props[c::kYoungCurve]);
  p.poissonCurve = recordCurve(props[c::kPoissonCurve]);
  for (int32_t k = 0; k < 4; ++k) {
    p.thermal[k] = double2{props[c::kThermal1 + k], props[c::kThermal2 + k]};
    p.thermalCurves[k] = int2{recordCurve(props[c::kThermalCurves1 + k]),
                              recordCurve(props[c::kThermalCurves2 + k])};
  }
  p.dt = dt;
  return p;
}

void kernelMatTrip(const GroupArrays& group, const MatTripParams& params,
                   const ElementUpdateContext& context, uint64_t ngp, uint64_t numPoints,
                   cudaStream_t stream) {
  using namespace material::trip;
  launch::copy_record(cmat, params, stream);
  const uint64_t elements = ngp > 0 ? numPoints / ngp : 0;
  launch::run<kernel<double, double2>>({"material::trip::kernel", kTag, __LINE__}, elements, kBlock,
                                       stream, group, context, elements);
}

MatProperties getPropertiesMatTrip() {
  return {true, true, 4};
}

// The run of one group. The body does on the device what the CPU stage does
// for the element: the elastic trial inside the point body and the element's
// shear and bulk stiffness words (in place of the per-point stiffness arrays
// and their maximum). The model keeps no damage and fails no point, so no
// damage goes out and no failure check runs. In a thermal run with the
// device's temperatures, they enter the history before the update and leave
// it after.
void runMatTrip(MatArray array, MatParam param, cudaStream_t stream) {
  using material::trip::kType;
  const bool thermal = param.thermal != 0 && param.temperatureOnDevice;
  if (thermal)
    kernelMatModifyThermal(array.temperature, array.history, param.numPoints, kType, stream);
  const GroupArrays group = deviceGroupArrays(array, param, false);
  const ElementUpdateContext c = deviceUpdateContext(array, param, kType, material::trip::kHistory);
  const MatTripParams record = matTripParams(array.props, param.dt);
  kernelMatTrip(group, record, c, param.ngp, param.numPoints, stream);
  if (thermal)
    kernelMatExtractThermal(array.temperature, array.history, param.numPoints, kType, stream);
  if (array.plasticStrainOut != nullptr)
    kernelMatExtractEqPlStrain(array.plasticStrainOut, array.history, param.numPoints, kType,
                               stream);
}
