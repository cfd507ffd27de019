// The internal-energy update of the equation of state, the device
// Mie-Grueneisen state and their launchers.
#include "device/device.h"
#include "gpu/kernel_eos.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/launcher.h"

namespace eos {

namespace {
constexpr const char* kTag = "cuda_src/kernel_eos";
// Threads per block of the state for element types 1 to 9 (entry 0 unused):
// whole multiples of the type's points.
constexpr uint32_t kGruneisenBlocks[10] = {0, 128, 256, 128, 189, 160, 128, 192, 144, 224};
constexpr bool whole_elements() {
  for (int32_t t = 1; t <= 9; ++t)
    if (kGruneisenBlocks[t] % static_cast<uint32_t>(kClassPoints[t]) != 0) return false;
  return true;
}
static_assert(whole_elements(), "a block of the state must hold whole elements");
}  // namespace

__constant__ GruneisenParams constGruneisen;

template <uint32_t B, int32_t T>
__global__ void kernel_gruneisen(const int32_t* status, const double* rate, const double* volume,
                                 const double* volume0, const double* size, double* pressure,
                                 double* bulk, double* slot2, uint64_t, uint64_t total,
                                 uint64_t n) {
  // The type's points per element as a constant (the element of a point
  // without a division at run time) and the record in registers.
  constexpr uint64_t kNgp = static_cast<uint64_t>(kClassPoints[T]);
  const GruneisenParams c = constGruneisen;
  KESTROM_THREAD_INDEX(i, n)
  gruneisen_point(i, c, status, rate, volume, volume0, size, pressure, bulk, slot2, kNgp, total);
}

__global__ void kernel_update_eos(const double* deps, double* rate, const double* volume,
                                  double* pressure, int mode, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n) {
    const double tr = update_energy(static_cast<int64_t>(i), deps, volume, pressure, pressure + n);
    if (mode == 1) rate[i] = tr;
  }
}

}  // namespace eos

void kernelUpdateEOS(const double* strainIncrement, double* eosRate, const double* volume,
                     double* pressure, int mode, uint64_t n, cudaStream_t stream) {
  launch::run<eos::kernel_update_eos>({"kernel_update_eos", eos::kTag, __LINE__}, n, 256, stream,
                                      strainIncrement, eosRate, volume, pressure, mode, n);
}

GruneisenParams gruneisenParams(const MatArray& array, const MatParam& param) {
  const double* m = array.props;
  const double* e = array.eosProps;
  return GruneisenParams{
      m[0], m[41], m[43], e[0], e[1], e[2], param.dt, param.time, e[eos_slot::kPressureCutoff]};
}

void kernelEOSGruneisen(const int32_t* elementStatus, const double* eosRate, const double* volume,
                        const double* volumeInitial, const double* elementSize, double* pressure,
                        double* bulkStiffness, double* stiffnessSlot2, double* elementStiffness,
                        GruneisenParams params, uint64_t numPointsTotal, uint64_t ngp,
                        uint64_t numPoints, uint64_t elementType, cudaStream_t stream) {
  launch::copy_record(eos::constGruneisen, params, stream);
  const int32_t type = elementType <= 9 ? static_cast<int32_t>(elementType) : 0;
  launch::for_element_type(type, [&](auto t) {
    constexpr int32_t T = decltype(t)::value;
    constexpr uint32_t B = eos::kGruneisenBlocks[T];
    launch::launch_only<eos::kernel_gruneisen<B, T>, false>(
        numPoints, B, stream, elementStatus, eosRate, volume, volumeInitial, elementSize, pressure,
        bulkStiffness, stiffnessSlot2, ngp, numPointsTotal, numPoints);
  });
  __checkMsg("kernel_gruneisen", eos::kTag, __LINE__);
  kernelMatStiffMax(bulkStiffness, elementStiffness, 1, ngp, numPoints, elementType, stream);
  kernelMatStiffMax(stiffnessSlot2, elementStiffness, 2, ngp, numPoints, elementType, stream);
}

void runEOSGruneisen(const MatArray& a, const MatParam& p, cudaStream_t stream) {
  kernelEOSGruneisen(a.elementStatus, a.eosRate, a.volume, a.volumeInitial, a.elementSize,
                     a.pressure, a.bulkStiffness, a.stiffnessSlot2, a.elementStiffness,
                     gruneisenParams(a, p), p.numPointsTotal, p.ngp, p.numPoints, p.elementType,
                     stream);
}
