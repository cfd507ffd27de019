// The internal-energy update of the equation of state and its launcher.
#include "device/device.h"
#include "gpu/kernel_eos.h"
#include "gpu/launcher.h"

namespace eos {

namespace {
constexpr const char* kTag = "cuda_src/kernel_eos";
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
  return GruneisenParams{m[0], m[41], m[43], e[0], e[1], e[2], param.dt, param.time};
}

// placeholder: the device state kernel is being built; it writes nothing yet.
void kernelEOSGruneisen(const int32_t*, const double*, const double*, const double*, const double*,
                        double*, double*, double*, double*, GruneisenParams, uint64_t, uint64_t,
                        uint64_t, uint64_t, cudaStream_t) {}

void runEOSGruneisen(const MatArray& a, const MatParam& p, cudaStream_t stream) {
  kernelEOSGruneisen(a.elementStatus, a.eosRate, a.volume, a.volumeInitial, a.elementSize,
                     a.pressure, a.bulkStiffness, a.stiffnessSlot2, a.elementStiffness,
                     gruneisenParams(a, p), p.numPointsTotal, p.ngp, p.numPoints, p.elementType,
                     stream);
}
