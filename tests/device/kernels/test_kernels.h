// Launchers of the device test kernels (tests/device/kernels/test_kernels.cu).
// Every launcher returns the launch's error (cudaGetLastError after it).
#pragma once

#include <cstddef>

#include "device/runtime.h"

struct ScaleParams {
  double scale;
  double offset;
  int tag;
};

// y[i] = a * x[i] + y[i] for i < n, in the index-loop form.
cudaError_t launch_saxpy(int n, double a, const double* x, double* y, int block,
                         cudaStream_t stream);
// The same body with the index computed per thread (no index loop).
cudaError_t launch_saxpy_per_thread(int n, double a, const double* x, double* y, int block,
                                    cudaStream_t stream);
// Launches with an explicit configuration: every thread writes its encoded
// block and thread index at its linear position in `out`.
cudaError_t launch_indices(dim3 grid, dim3 block, unsigned long long* out, std::size_t shared,
                           cudaStream_t stream);
// Per-block sums of `in` (256 threads a block) by a shared-memory tree.
cudaError_t launch_block_sums(int blocks, const int* in, long long* block_sums);
// Three barrier-separated exchanges between the threads of a block.
cudaError_t launch_exchange(int blocks, int block, const int* in, int* out);
// Serial reference of launch_exchange.
void exchange_reference(int blocks, int block, const int* in, int* out);
// out[i] = params.scale * i + params.offset, params from constant storage.
cudaError_t set_scale_params(const ScaleParams& params, cudaStream_t stream);
cudaError_t get_scale_params(ScaleParams* params);
cudaError_t launch_scale(int n, double* out, cudaStream_t stream);
// Atomic updates: counters[0..3] = int add, unsigned add, int min, int max;
// sums[0..1] = float add, double add; cas_winner = first thread to swap 0.
cudaError_t launch_atomics(int n, int* ints, unsigned int* uints, float* fsum, double* dsum);
// Calls __trap() in thread `at`.
cudaError_t launch_trap(int n, int at, int* out);
// A barrier kernel launched in the plain form (a misuse).
cudaError_t launch_barrier_plain(int blocks, int* out);
// out[i] = __umul24(a[i], b[i]).
cudaError_t launch_umul24(int n, const unsigned int* a, const unsigned int* b, unsigned int* out);
// c[i] = a[i] + b[i] on 4-vectors.
cudaError_t launch_add4(int n, const double4* a, const double4* b, double4* c);
// Prints one line from thread 0 of block 0 with device printf.
cudaError_t launch_printf(int value);
// Per-barrier cost: `rounds` barriers in each of `blocks` blocks.
cudaError_t launch_barrier_rounds(int blocks, int block, int rounds, int* out);
// Threads below `leave` of each block return before a barrier; the others
// pass it and write 1.
cudaError_t launch_early_return(int blocks, int block, int leave, int* out);
// uout = {min(k, 2u), max(k, 2u), isnan(x)}, fout = {max(x, 1), rsqrtf(4), saturate(x)}.
cudaError_t launch_math(float x, int k, unsigned int* uout, float* fout);
// Each thread keeps 96 KB on its stack across a barrier and writes
// kDeepWords * threadIdx.x.
cudaError_t launch_deep_stack(int blocks, int block, int* out);

// Thrust calls through the wrapper: sum; positions of the first minimum and
// the first maximum; stable sort by key drawing temporaries from a pool
// (returns the pool's allocation count).
float thrust_sum_float(const float* values, int n, cudaStream_t stream);
int thrust_min_max(const float* values, int n, cudaStream_t stream, int* max_index);
int thrust_sort_pairs(unsigned int* keys, unsigned int* values, int n, cudaStream_t stream);

// Device-wide reductions and sorts through the wrapper (two-phase CUB form).
cudaError_t reduce_sum_int(const int* in, int n, int* out, void* temp, std::size_t& temp_bytes);
cudaError_t reduce_sum_float4(const float4* in, int n, float4* out, void* temp,
                              std::size_t& temp_bytes);
cudaError_t reduce_min_double(const double* in, int n, double* out, void* temp,
                              std::size_t& temp_bytes);
cudaError_t reduce_max_unsigned(const unsigned int* in, int n, unsigned int* out, void* temp,
                                std::size_t& temp_bytes);
cudaError_t sort_pairs_uint(unsigned int* keys[2], unsigned int* values[2], int* selector, int n,
                            int begin_bit, int end_bit, void* temp, std::size_t& temp_bytes);
