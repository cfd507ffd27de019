// The part erosion criteria on the device and their launchers. The thread of
// an element's first point tests the element's points in order with the host
// criterion's body, so the code an element gets does not depend on thread
// order.
#include "device/device.h"
#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_strain_erosion.h"
#include "gpu/launcher.h"

namespace erosion {

namespace {

constexpr const char* kTag = "cuda_src/kernel_strain_erosion";
constexpr uint32_t kBlock = 320;

// The element of point p when p is its first point and it is active, else -1.
KESTROM_HD inline int64_t active_element(uint64_t p, const int32_t* status, uint64_t ngp) {
  if (p % ngp != 0 || status[p / ngp] > 0) return -1;
  return static_cast<int64_t>(p / ngp);
}

}  // namespace

__global__ void kernel_strain_erosion(int32_t* status, const double* strain, int code, uint64_t ngp,
                                      uint64_t n, double limit) {
  KESTROM_THREAD_INDEX(p, n) {
    const int64_t e = active_element(p, status, ngp);
    if (e >= 0) {
      const int32_t c =
          geometric_strain_code(strain + 6 * p, static_cast<int64_t>(ngp), limit, code);
      if (c != 0) status[e] = c;
    }
  }
}

__global__ void kernel_volumetric_strain_erosion(int32_t* status, const double* strain, int code,
                                                 uint64_t ngp, uint64_t n, double limit) {
  KESTROM_THREAD_INDEX(p, n) {
    const int64_t e = active_element(p, status, ngp);
    if (e >= 0 && volumetric_strain_exceeds(strain + 6 * p, static_cast<int64_t>(ngp), limit))
      status[e] = code;
  }
}

template <std::size_t Row>
__global__ void kernel_effective_strain_erosion(int32_t* status, const double* history, int code,
                                                uint64_t ngp, uint64_t n, double limit) {
  constexpr gpu_material::global::HistoryLayout L = gpu_material::global::kHistoryLayouts[Row];
  KESTROM_THREAD_INDEX(p, n) {
    const int64_t e = active_element(p, status, ngp);
    if (e >= 0) {
      for (uint64_t q = p; q < p + ngp; ++q) {
        if (plastic_strain_reaches(history[q * L.nhv + L.plastic], limit)) {
          status[e] = code;
          break;
        }
      }
    }
  }
}

}  // namespace erosion

using namespace erosion;

// A limit of 0 switches the criterion off: nothing is launched, the check runs.
void kernelStrainErosion(int32_t* elementStatus, const double* strain, int code, uint64_t ngp,
                         uint64_t n, cudaStream_t stream, double limit) {
  launch::run<kernel_strain_erosion>({"kernel_strain_erosion", kTag, __LINE__},
                                     limit != 0.0 ? n : 0, kBlock, stream, elementStatus, strain,
                                     code, ngp, n, limit);
}

void kernelVolumetricStrainErosion(int32_t* elementStatus, const double* strain, int code,
                                   uint64_t ngp, uint64_t n, cudaStream_t stream, double limit) {
  launch::run<kernel_volumetric_strain_erosion>(
      {"kernel_volumetric_strain_erosion", kTag, __LINE__}, limit != 0.0 ? n : 0, kBlock, stream,
      elementStatus, strain, code, ngp, n, limit);
}

void kernelEffectiveStrainErosion(int32_t* elementStatus, const double* history, int materialType,
                                  int code, uint64_t ngp, uint64_t n, cudaStream_t stream,
                                  double limit) {
  gpu_material::global::for_history_layout(materialType, [&](auto row) {
    constexpr std::size_t r = decltype(row)::value;
    if constexpr (gpu_material::global::kHistoryLayouts[r].plastic >= 0) {
      launch::launch_only<kernel_effective_strain_erosion<r>, false>(
          limit != 0.0 ? n : 0, kBlock, stream, elementStatus, history, code, ngp, n, limit);
    }
  });
  __checkMsg("kernel_effective_strain_erosion", kTag, __LINE__);
}
