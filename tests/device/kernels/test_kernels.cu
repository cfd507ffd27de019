// Device test kernels and their launchers: compiled by nvcc and, on the host
// device, as C++ (tests/device/device_kernels.cpp).
#include "device/algorithms.h"
#include "device/device.h"
#include "device/kernels/test_bodies.h"
#include "device/kernels/test_kernels.h"

namespace test_kernels {

__constant__ ScaleParams cscale;

constexpr int kSumBlock = 256;
constexpr int kMaxExchangeBlock = 1024;

__global__ void kernel_saxpy(int n, double a, const double* x, double* y) {
  KESTROM_THREAD_INDEX(i, n) saxpy_body(i, a, x, y);
}

__global__ void kernel_saxpy_per_thread(int n, double a, const double* x, double* y) {
  const int i = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
  if (i < n) saxpy_body(i, a, x, y);
}

__global__ void kernel_indices(unsigned long long* out) {
  const unsigned long long block = blockIdx.x + static_cast<unsigned long long>(gridDim.x) *
                                                    (blockIdx.y + gridDim.y * blockIdx.z);
  const unsigned long long thread =
      threadIdx.x + blockDim.x * (threadIdx.y + blockDim.y * threadIdx.z);
  const unsigned long long threads = blockDim.x * blockDim.y * blockDim.z;
  out[block * threads + thread] = (static_cast<unsigned long long>(blockIdx.x) << 48) |
                                  (static_cast<unsigned long long>(blockIdx.y) << 40) |
                                  (static_cast<unsigned long long>(blockIdx.z) << 32) |
                                  (threadIdx.x << 16) | (threadIdx.y << 8) | threadIdx.z;
}

__global__ void kernel_block_sums(const int* in, long long* block_sums) {
  __shared__ long long partial[kSumBlock];
  const unsigned int t = threadIdx.x;
  partial[t] = in[blockIdx.x * kSumBlock + t];
  __syncthreads();
  for (unsigned int stride = kSumBlock / 2; stride > 0; stride /= 2) {
    if (t < stride) partial[t] += partial[t + stride];
    __syncthreads();
  }
  if (t == 0) block_sums[blockIdx.x] = partial[0];
}

__global__ void kernel_exchange(const int* in, int* out) {
  __shared__ int current[kMaxExchangeBlock];
  const int t = static_cast<int>(threadIdx.x);
  const int block = static_cast<int>(blockDim.x);
  current[t] = in[blockIdx.x * blockDim.x + t];
  __syncthreads();
  for (int round = 0; round < 3; ++round) {
    const int next = exchange_step(round, t, block, current);
    __syncthreads();
    current[t] = next;
    __syncthreads();
  }
  out[blockIdx.x * blockDim.x + t] = current[t];
}

__global__ void kernel_scale(int n, double* out) {
  KESTROM_THREAD_INDEX(i, n) out[i] = cscale.scale * i + cscale.offset;
}

__global__ void kernel_atomics(int n, int* ints, unsigned int* uints, float* fsum, double* dsum) {
  const int i = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
  if (i >= n) return;
  atomicAdd(&ints[0], 1);
  atomicMin(&ints[1], n - i);
  atomicMax(&ints[2], i);
  if (atomicCAS(&ints[3], 0, i + 1) == 0) atomicAdd(&uints[1], 1u);
  atomicAdd(&uints[0], 2u);
  atomicAdd(fsum, 0.5f);
  atomicAdd(dsum, 0.25);
}

__global__ void kernel_trap(int n, int at, int* out) {
  const int i = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
  if (i == at) __trap();
  if (i < n) out[i] = 1;
}

__global__ void kernel_barrier(int* out) {
  __shared__ int value[64];
  value[threadIdx.x] = static_cast<int>(threadIdx.x);
  __syncthreads();
  out[blockIdx.x * blockDim.x + threadIdx.x] = value[blockDim.x - 1 - threadIdx.x];
}

__global__ void kernel_umul24(int n, const unsigned int* a, const unsigned int* b,
                              unsigned int* out) {
  KESTROM_THREAD_INDEX(i, n) out[i] = __umul24(a[i], b[i]);
}

__global__ void kernel_add4(int n, const double4* a, const double4* b, double4* c) {
  KESTROM_THREAD_INDEX(i, n) c[i] = a[i] + b[i];
}

__global__ void kernel_printf(int value) {
  if (blockIdx.x == 0 && threadIdx.x == 0) printf("device says %d\n", value);
}

__global__ void kernel_barrier_rounds(int rounds, int* out) {
  int sum = 0;
  for (int r = 0; r < rounds; ++r) {
    sum += static_cast<int>(threadIdx.x) + r;
    __syncthreads();
  }
  out[blockIdx.x * blockDim.x + threadIdx.x] = sum;
}

// Threads below `leave` return before the barrier the others wait at.
__global__ void kernel_early_return(int leave, int* out) {
  if (static_cast<int>(threadIdx.x) < leave) return;
  __syncthreads();
  out[blockIdx.x * blockDim.x + threadIdx.x] = 1;
}

// Math functions as device code calls them: out[0..5] from x and k.
__global__ void kernel_math(float x, int k, unsigned int* uout, float* fout) {
  if (blockIdx.x != 0 || threadIdx.x != 0) return;
  uout[0] = min(k, 2u);  // mixed signed and unsigned compare as unsigned
  uout[1] = max(k, 2u);
  uout[2] = isnan(x) ? 1u : 0u;
  fout[0] = max(x, 1.0f);
  fout[1] = rsqrtf(4.0f);
  fout[2] = __saturatef(x);
}

// A thread frame of 96 KB across a barrier: needs the stack limit raised.
constexpr int kDeepWords = 12000;
__global__ void kernel_deep_stack(int* out) {
  volatile double scratch[kDeepWords];
  for (int k = 0; k < kDeepWords; ++k) scratch[k] = threadIdx.x + k;
  __syncthreads();
  double sum = 0;
  for (int k = 0; k < kDeepWords; ++k) sum += scratch[k];
  out[blockIdx.x * blockDim.x + threadIdx.x] =
      static_cast<int>(sum - 0.5 * kDeepWords * (kDeepWords - 1));
}

int blocks_for(int n, int block) {
  return (n + block - 1) / block;
}

}  // namespace test_kernels

using namespace test_kernels;

cudaError_t launch_saxpy(int n, double a, const double* x, double* y, int block,
                         cudaStream_t stream) {
  KESTROM_LAUNCH(blocks_for(n, block), block, 0, stream, kernel_saxpy)(n, a, x, y);
  return cudaGetLastError();
}

cudaError_t launch_saxpy_per_thread(int n, double a, const double* x, double* y, int block,
                                    cudaStream_t stream) {
  KESTROM_LAUNCH(blocks_for(n, block), block, 0, stream, kernel_saxpy_per_thread)(n, a, x, y);
  return cudaGetLastError();
}

cudaError_t launch_indices(dim3 grid, dim3 block, unsigned long long* out, std::size_t shared,
                           cudaStream_t stream) {
  KESTROM_LAUNCH(grid, block, shared, stream, kernel_indices)(out);
  return cudaGetLastError();
}

cudaError_t launch_block_sums(int blocks, const int* in, long long* block_sums) {
  KESTROM_LAUNCH_BARRIER(blocks, kSumBlock, 0, 0, kernel_block_sums)(in, block_sums);
  return cudaGetLastError();
}

cudaError_t launch_exchange(int blocks, int block, const int* in, int* out) {
  KESTROM_LAUNCH_BARRIER(blocks, block, 0, 0, kernel_exchange)(in, out);
  return cudaGetLastError();
}

void exchange_reference(int blocks, int block, const int* in, int* out) {
  for (int b = 0; b < blocks; ++b) {
    int current[kMaxExchangeBlock];
    int next[kMaxExchangeBlock];
    for (int t = 0; t < block; ++t) current[t] = in[b * block + t];
    for (int round = 0; round < 3; ++round) {
      for (int t = 0; t < block; ++t) next[t] = exchange_step(round, t, block, current);
      for (int t = 0; t < block; ++t) current[t] = next[t];
    }
    for (int t = 0; t < block; ++t) out[b * block + t] = current[t];
  }
}

cudaError_t set_scale_params(const ScaleParams& params, cudaStream_t stream) {
  return cudaMemcpyToSymbolAsync(cscale, &params, sizeof params, 0, cudaMemcpyHostToDevice, stream);
}

cudaError_t get_scale_params(ScaleParams* params) {
  return cudaMemcpyFromSymbol(params, cscale, sizeof *params);
}

cudaError_t launch_scale(int n, double* out, cudaStream_t stream) {
  KESTROM_LAUNCH(blocks_for(n, 128), 128, 0, stream, kernel_scale)(n, out);
  return cudaGetLastError();
}

cudaError_t launch_atomics(int n, int* ints, unsigned int* uints, float* fsum, double* dsum) {
  KESTROM_LAUNCH(blocks_for(n, 64), 64, 0, 0, kernel_atomics)(n, ints, uints, fsum, dsum);
  return cudaGetLastError();
}

cudaError_t launch_trap(int n, int at, int* out) {
  KESTROM_LAUNCH(blocks_for(n, 32), 32, 0, 0, kernel_trap)(n, at, out);
  return cudaGetLastError();
}

cudaError_t launch_barrier_plain(int blocks, int* out) {
  KESTROM_LAUNCH(blocks, 64, 0, 0, kernel_barrier)(out);
  return cudaGetLastError();
}

cudaError_t launch_umul24(int n, const unsigned int* a, const unsigned int* b, unsigned int* out) {
  KESTROM_LAUNCH(blocks_for(n, 256), 256, 0, 0, kernel_umul24)(n, a, b, out);
  return cudaGetLastError();
}

cudaError_t launch_add4(int n, const double4* a, const double4* b, double4* c) {
  KESTROM_LAUNCH(blocks_for(n, 128), 128, 0, 0, kernel_add4)(n, a, b, c);
  return cudaGetLastError();
}

cudaError_t launch_printf(int value) {
  KESTROM_LAUNCH(2, 32, 0, 0, kernel_printf)(value);
  const cudaError_t launch = cudaGetLastError();
  return launch != cudaSuccess ? launch : cudaDeviceSynchronize();
}

cudaError_t launch_barrier_rounds(int blocks, int block, int rounds, int* out) {
  KESTROM_LAUNCH_BARRIER(blocks, block, 0, 0, kernel_barrier_rounds)(rounds, out);
  return cudaGetLastError();
}

cudaError_t launch_early_return(int blocks, int block, int leave, int* out) {
  KESTROM_LAUNCH_BARRIER(blocks, block, 0, 0, kernel_early_return)(leave, out);
  return cudaGetLastError();
}

cudaError_t launch_math(float x, int k, unsigned int* uout, float* fout) {
  KESTROM_LAUNCH(1, 32, 0, 0, kernel_math)(x, k, uout, fout);
  return cudaGetLastError();
}

cudaError_t launch_deep_stack(int blocks, int block, int* out) {
  KESTROM_LAUNCH_BARRIER(blocks, block, 0, 0, kernel_deep_stack)(out);
  return cudaGetLastError();
}

namespace {

// A temporary-memory pool in the form Thrust's policies take.
struct CountingPool {
  using value_type = char;
  int allocations = 0;
  char* allocate(std::ptrdiff_t bytes) {
    void* p = nullptr;
    if (cudaMalloc(&p, static_cast<std::size_t>(bytes)) != cudaSuccess) throw std::bad_alloc();
    ++allocations;
    return static_cast<char*>(p);
  }
  void deallocate(char* p, std::size_t) { cudaFree(p); }
};

}  // namespace

float thrust_sum_float(const float* values, int n, cudaStream_t stream) {
  return devlib::reduce(devlib::par.on(stream), values, values + n, 0.0f);
}

int thrust_min_max(const float* values, int n, cudaStream_t stream, int* max_index) {
  CountingPool pool;
  const auto [lo, hi] = devlib::minmax_element(devlib::par(pool).on(stream), values, values + n);
  *max_index = static_cast<int>(hi - values);
  return static_cast<int>(lo - values);
}

int thrust_sort_pairs(unsigned int* keys, unsigned int* values, int n, cudaStream_t stream) {
  CountingPool pool;
  devlib::sort_by_key(devlib::par(pool).on(stream), keys, keys + n, values);
  return pool.allocations;
}

cudaError_t reduce_sum_int(const int* in, int n, int* out, void* temp, std::size_t& temp_bytes) {
  return devlib::DeviceReduce::Sum(temp, temp_bytes, in, out, n);
}

cudaError_t reduce_sum_float4(const float4* in, int n, float4* out, void* temp,
                              std::size_t& temp_bytes) {
  return devlib::DeviceReduce::Sum(temp, temp_bytes, in, out, n);
}

cudaError_t reduce_min_double(const double* in, int n, double* out, void* temp,
                              std::size_t& temp_bytes) {
  return devlib::DeviceReduce::Min(temp, temp_bytes, in, out, n);
}

cudaError_t reduce_max_unsigned(const unsigned int* in, int n, unsigned int* out, void* temp,
                                std::size_t& temp_bytes) {
  return devlib::DeviceReduce::Max(temp, temp_bytes, in, out, n);
}

cudaError_t sort_pairs_uint(unsigned int* keys[2], unsigned int* values[2], int* selector, int n,
                            int begin_bit, int end_bit, void* temp, std::size_t& temp_bytes) {
  devlib::DoubleBuffer<unsigned int> k(keys[*selector], keys[*selector ^ 1]);
  devlib::DoubleBuffer<unsigned int> v(values[*selector], values[*selector ^ 1]);
  const cudaError_t e =
      devlib::DeviceRadixSort::SortPairs(temp, temp_bytes, k, v, n, begin_bit, end_bit);
  if (temp != nullptr && e == cudaSuccess && k.Current() != keys[*selector]) *selector ^= 1;
  return e;
}
