// The fragment utilities of the shared particle module: bin keys along a
// direction through a fragment's centre (also the eroded-aware form), the
// flags of one fragment's particles, and the selection of the entries that
// reach a maximum. The per-thread work is in fragment_measure_bodies.h.
#include <type_traits>

#include "device/device.h"
#include "fragment_measure_bodies.h"
#include "module_frame.h"
#include "vesk.h"
#include "vesk_fragments.h"

namespace {

using namespace vesk;

constexpr const char* kModule = "src/kernel_sph_fluid.cu";

KESTROM_MODULE_PARAMS()

template <class Real>
__global__ void kernel_sph_calculate_cg_distance_hash(const uint32_t* status, const uint32_t* label,
                                                      uint32_t* keys, uint32_t* index,
                                                      const Real4<Real>* positions, uint32_t bins,
                                                      fragment::Axis<Real> axis, uint32_t number,
                                                      uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  fragment::cg_distance_hash_body<Real>(i, status, label, keys, index, positions, bins, axis,
                                        number);
}

template <class Real>
__global__ void kernel_sph_calculate_eroded_hash(const uint32_t* status, const uint32_t* label,
                                                 uint32_t* keys, uint32_t* index,
                                                 const Real4<Real>* positions, uint32_t bins,
                                                 fragment::Axis<Real> axis, uint32_t number,
                                                 uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  fragment::eroded_hash_body<Real>(i, status, label, keys, index, positions, bins, axis, number);
}

__global__ void kernel_mark_non_eroded(const uint32_t* status, const uint32_t* label,
                                       uint32_t* active_selected, uint32_t* selected,
                                       uint32_t number, uint32_t all, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  fragment::mark_non_eroded_body(i, status, label, active_selected, selected, number, all);
}

template <class Real>
__global__ void kernel_select_max(const Real* values, uint32_t* flag, uint32_t* index, Real maximum,
                                  uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) fragment::select_max_body<Real>(i, values, flag, index, maximum);
}

// The launchers that need a stream array: without one the fault is
// reported as an invalid value under the kernel's name and nothing runs.
cudaStream_t stream_required(const char* kernel, cudaStream_t* streams, int line) {
  if (streams == nullptr) {
    __checkMsg(kernel, kModule, line);
    __gpuErrorCheck(cudaErrorInvalidValue, kModule, line);
    return nullptr;
  }
  return begin_without_wait({kernel, kModule, line}, streams);
}

template <auto Kernel, class Real, class Params>
void hash_keys(const char* kernel, const uint32_t* status, const uint32_t* label, uint32_t* keys,
               uint32_t* index, const Real4<Real>* positions, uint32_t bins,
               const fragment::Axis<Real>& axis, const Params& params, uint32_t number, uint32_t n,
               cudaStream_t* streams, int line) {
  const cudaStream_t stream = stream_required(kernel, streams, line);
  if (streams == nullptr) return;
  copy_params(module_block<Real>(), params, streams);
  launch_kernel<Kernel>(n, stream, status, label, keys, index, positions, bins, axis, number, n);
}

template <class Real>
void select_max(const char* kernel, const Real* values, uint32_t* flag, uint32_t* index, uint32_t n,
                cudaStream_t* streams, Real maximum, int line) {
  const cudaStream_t stream = begin({kernel, kModule, line}, streams);
  launch_kernel<kernel_select_max<Real>>(n, stream, values, flag, index, maximum, n);
}

}  // namespace

extern "C" {

#define KESTROM_FRAGMENT_HASH_LAUNCHERS(SUFFIX, R, R4, P)                                         \
  void kernelSPHCalculateCgDistanceHash##SUFFIX(                                                  \
      const uint32_t* status, const uint32_t* fragments, uint32_t* keys, uint32_t* index,         \
      const R4* positions, uint32_t bins, R cx, R cy, R cz, R dx, R dy, R dz, R length, P params, \
      uint32_t fragment, uint32_t n, cudaStream_t* streams) {                                     \
    hash_keys<kernel_sph_calculate_cg_distance_hash<R>, R>(                                       \
        "kernel_sph_calculate_cg_distance_hash", status, fragments, keys, index, positions, bins, \
        fragment::Axis<R>{cx, cy, cz, dx, dy, dz, length}, params, fragment, n, streams,          \
        __LINE__);                                                                                \
  }                                                                                               \
  void kernelSPHCalculateErodedHash##SUFFIX(                                                      \
      const uint32_t* status, const uint32_t* fragments, uint32_t* keys, uint32_t* index,         \
      const R4* positions, uint32_t bins, R cx, R cy, R cz, R dx, R dy, R dz, R length, P params, \
      uint32_t fragment, uint32_t n, cudaStream_t* streams) {                                     \
    hash_keys<kernel_sph_calculate_eroded_hash<R>, R>(                                            \
        "kernel_sph_calculate_eroded_hash", status, fragments, keys, index, positions, bins,      \
        fragment::Axis<R>{cx, cy, cz, dx, dy, dz, length}, params, fragment, n, streams,          \
        __LINE__);                                                                                \
  }

KESTROM_FRAGMENT_HASH_LAUNCHERS(, float, float4, SPHParams)
KESTROM_FRAGMENT_HASH_LAUNCHERS(_d, double, double4, SPHParams_d)
#undef KESTROM_FRAGMENT_HASH_LAUNCHERS

void kernelMarkNonEroded(const uint32_t* status, const uint32_t* fragments,
                         uint32_t* activeSelected, uint32_t* selected, uint32_t fragment,
                         uint32_t all, uint32_t n, cudaStream_t* streams) {
  const cudaStream_t stream = stream_required("kernel_mark_non_eroded", streams, __LINE__);
  if (streams == nullptr) return;
  launch_kernel<kernel_mark_non_eroded>(n, stream, status, fragments, activeSelected, selected,
                                        fragment, all, n);
}

void kernelSPHSelectFloatMax(const float* values, uint32_t* flag, uint32_t* index, uint32_t n,
                             cudaStream_t* streams, float maximum) {
  select_max<float>("kernel_select_float_max", values, flag, index, n, streams, maximum, __LINE__);
}
void kernelSPHSelectDoubleMax(const double* values, uint32_t* flag, uint32_t* index, uint32_t n,
                              cudaStream_t* streams, double maximum) {
  select_max<double>("kernel_select_double_max", values, flag, index, n, streams, maximum,
                     __LINE__);
}

}  // extern "C"
