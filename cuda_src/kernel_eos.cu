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
