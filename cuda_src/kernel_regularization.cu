// The non-local regularisation kernel and its launcher: 16 threads an
// element, lanes 0-7 on the element's points 0-7 and lanes 8-15 on its points
// 56-63, summing each strain component over the two groups in the block's
// shared buffer.
#include "device/device.h"
#include "gpu/kernel_regularization.h"
#include "gpu/launcher.h"

namespace regularization {

namespace {
constexpr const char* kTag = "cuda_src/kernel_regularization";
constexpr uint32_t kLanes = 16;            // threads per element
constexpr uint64_t kRegularizedClass = 6;  // hexc
}  // namespace

// Sums `value` over lanes 0-7 (first) and over lanes 8-15 (second) of the
// calling thread's element, in the element's 16 doubles of the block buffer:
// pairwise sums 4, 2 and 1 lanes apart within each group of eight, the last
// one taken straight into the results. Each step ends at a block barrier, so
// every thread of the block calls it, also those without a point (with 0);
// the last barrier frees the buffer for the next call.
__device__ inline void reduction(double* eps_sh, double value, double& first, double& second,
                                 uint32_t lane) {
  double* sh = eps_sh + (threadIdx.x - lane);
  sh[lane] = value;
  __syncthreads();
  if ((lane & 7u) < 4) sh[lane] += sh[lane + 4];
  __syncthreads();
  if ((lane & 7u) < 2) sh[lane] += sh[lane + 2];
  __syncthreads();
  first = sh[0] + sh[1];
  second = sh[8] + sh[9];
  __syncthreads();
}

// n: 16 threads per element of the group. Threads past n and the threads of
// eroded elements take part in every barrier with 0 and store nothing.
template <uint32_t B, uint32_t Lanes>
__global__ void __launch_bounds__(B)
    kernel_regularization(const int32_t* elementStatus, const double* __restrict__ strain,
                          float* regularizedStrain, double L, double C, uint64_t ngp, uint64_t n) {
  static_assert(Lanes == kLanes && B % Lanes == 0, "a block holds whole elements");
  __shared__ double eps_sh[B];
  const uint64_t t = static_cast<uint64_t>(blockIdx.x) * B + threadIdx.x;
  const uint64_t e = t / Lanes;
  const uint32_t lane = static_cast<uint32_t>(t % Lanes);
  const bool active = t < n && elementStatus[e] <= 0;
  // Lanes 0-7: points 0-7; lanes 8-15: points 56-63 (the lane with the bits
  // of 48 set).
  const uint64_t point = (lane & 8u) != 0 ? (lane | 48u) : lane;
  const double* s = strain + 6 * (e * ngp + point);
  double a[6], b[6];
  for (int c = 0; c < 6; ++c) reduction(eps_sh, active ? __ldg(s + c) : 0.0, a[c], b[c], lane);
  if (!active || lane != 0) return;
  double d[6], m[6];
  for (int c = 0; c < 6; ++c) {
    d[c] = a[c] - b[c];
    m[c] = a[c] + b[c];
  }
  const double dn = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] +
                         0.5 * (d[3] * d[3] + d[4] * d[4] + d[5] * d[5]));
  const double sn = sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2] +
                         0.5 * (m[3] * m[3] + m[4] * m[4] + m[5] * m[5]));
  const float r = static_cast<float>((L * 0.125 * dn) / max(0.01, sn));
  regularizedStrain[e] = static_cast<float>(min(C, static_cast<double>(r)));
}

template <uint32_t B>
void launch_regularization(const int32_t* elementStatus, const double* strain,
                           float* regularizedStrain, double L, double C, uint64_t ngp, uint64_t n,
                           cudaStream_t stream) {
  launch::prefer_l1(kernel_regularization<B, kLanes>, kTag, __LINE__);
  launch::launch_only<kernel_regularization<B, kLanes>, true>(n, B, stream, elementStatus, strain,
                                                              regularizedStrain, L, C, ngp, n);
}

}  // namespace regularization

// The grid stays below maxGridSize blocks up to 16 * numElements < 512 *
// maxGridSize threads (the comparisons are strict); the device's grid limit
// of 2^31 - 1 blocks puts larger groups beyond any memory.
void kernelComputeRegularization(const int32_t* elementStatus, const double* strain,
                                 float* regularizedStrain, uint64_t ngp, uint64_t numElements,
                                 uint64_t elementType, double L, double C, uint64_t maxGridSize,
                                 cudaStream_t stream) {
  using namespace regularization;
  if (elementType != kRegularizedClass) return;
  const uint64_t n = kLanes * numElements;
  if (n < 128 * maxGridSize) {
    launch_regularization<128>(elementStatus, strain, regularizedStrain, L, C, ngp, n, stream);
  } else if (n < 256 * maxGridSize) {
    launch_regularization<256>(elementStatus, strain, regularizedStrain, L, C, ngp, n, stream);
  } else {
    launch_regularization<512>(elementStatus, strain, regularizedStrain, L, C, ngp, n, stream);
  }
  __checkMsg("kernel_regularization", kTag, __LINE__);
}
