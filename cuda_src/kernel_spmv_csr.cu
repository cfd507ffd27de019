// Compressed-row sparse matrix times node vector: a warp per row while the
// rows fit the grid limit in blocks of 10 rows, else a thread per row.
#include "gpu/kernel_spmv_csr.h"
#include "gpu/launcher.h"

namespace spmv {

namespace {
constexpr const char* kTag = "cuda_src/kernel_spmv_csr";
}

// One warp per row: lane L sums the entries start + L, start + L + 32, ...;
// the 32 partial sums of each component are folded in shared memory.
__global__ void kernel_csr_vector(const float* values, const int* rowStart, const int* column,
                                  const double* x, double* y, uint32_t rows) {
  __shared__ double sum_x[kVectorShared];
  __shared__ double sum_y[kVectorShared];
  __shared__ double sum_z[kVectorShared];
  __shared__ int bounds[kWarpsPerBlock][2];
  const uint32_t t = threadIdx.x;
  const uint32_t lane = t % 32;
  const uint32_t warp = t / 32;
  const uint64_t row = uint64_t{blockIdx.x} * kWarpsPerBlock + warp;
  const bool active = row < rows;
  if (active && lane < 2) bounds[warp][lane] = rowStart[row + lane];
  __syncthreads();
  double sum[3] = {0.0, 0.0, 0.0};
  if (active) csr_row_sum(bounds[warp][0] + lane, bounds[warp][1], 32, values, column, x, sum);
  sum_x[t] = sum[0];
  sum_y[t] = sum[1];
  sum_z[t] = sum[2];
  __syncthreads();
  for (uint32_t offset = 16; offset > 0; offset /= 2) {
    if (lane < offset) {
      sum_x[t] += sum_x[t + offset];
      sum_y[t] += sum_y[t + offset];
      sum_z[t] += sum_z[t + offset];
    }
    __syncthreads();
  }
  if (active && lane == 0) {
    y[3 * row] = sum_x[t];
    y[3 * row + 1] = sum_y[t];
    y[3 * row + 2] = sum_z[t];
  }
}

#if !defined(__CUDACC__)
// The vector kernel on the host device: one thread per row, the warp's sums.
__global__ void kernel_csr_vector_rows(const float* values, const int* rowStart, const int* column,
                                       const double* x, double* y, uint32_t rows) {
  KESTROM_THREAD_INDEX(row, rows) csr_row_product_warp_order(row, values, rowStart, column, x, y);
}
#endif

// One thread per row, its entries in order.
__global__ void kernel_csr_scalar(const float* values, const int* rowStart, const int* column,
                                  const double* x, double* y, uint32_t rows) {
  KESTROM_THREAD_INDEX(row, rows) csr_row_product(row, values, rowStart, column, x, y);
}

}  // namespace spmv

using namespace spmv;

void kernelSparseMatrixVectorMultCSR(const float* values, const int* rowStart, const int* column,
                                     const double* x, double* y, int64_t maxGrid, unsigned n) {
  const uint32_t rows = n / 3;
  if (use_vector_kernel(maxGrid, rows)) {
#if defined(__CUDACC__)
    launch::run_barrier<kernel_csr_vector>({"kernel_csr_vector", kTag, __LINE__},
                                           uint64_t{32} * rows, kVectorBlock, nullptr, values,
                                           rowStart, column, x, y, rows);
#else
    launch::run<kernel_csr_vector_rows>({"kernel_csr_vector", kTag, __LINE__}, rows, kWarpsPerBlock,
                                        nullptr, values, rowStart, column, x, y, rows);
#endif
    return;
  }
  // Blocks cover n threads, as many as the node vector has values.
  launch::run<kernel_csr_scalar>({"kernel__csr_scalar", kTag, __LINE__}, n, kScalarBlock, nullptr,
                                 values, rowStart, column, x, y, rows);
}
