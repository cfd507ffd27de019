// Product of a compressed-row sparse matrix with a node vector
// (cuda_src/kernel_spmv_csr.cu), for the conjugate-gradient solve. Rows are
// nodes; x and y hold three doubles per node; values are single precision,
// widened in the multiply; indices are zero-based. Row r gives
// y[3r + d] = sum over its entries k of double(values[k]) * x[3 column[k] + d].
#pragma once

#include <cstdint>

#include "device/qualifiers.h"

// n = 3 * rows; maxGrid: the device's largest grid x-dimension. Runs on the
// default stream.
void kernelSparseMatrixVectorMultCSR(const float* values, const int* rowStart, const int* column,
                                     const double* x, double* y, int64_t maxGrid, unsigned n);

namespace spmv {

// The vector kernel: blocks of 10 warps, one warp per row.
inline constexpr uint32_t kVectorBlock = 320;
inline constexpr uint32_t kWarpsPerBlock = kVectorBlock / 32;
// Each lane's partial sums per component, padded by half a warp.
inline constexpr uint32_t kVectorShared = kVectorBlock + 16;
// The scalar kernel: one thread per row.
inline constexpr uint32_t kScalarBlock = 224;

// The vector kernel serves fewer rows than maxGrid * 10.
constexpr bool use_vector_kernel(int64_t maxGrid, uint64_t rows) {
  return maxGrid > 0 && rows < static_cast<uint64_t>(maxGrid) * kWarpsPerBlock;
}

// Adds the entries first, first + step, ... below last of one row to the
// three component sums.
KESTROM_HD inline void csr_row_sum(int first, int last, int step, const float* values,
                                   const int* column, const double* x, double sum[3]) {
  for (int k = first; k < last; k += step) {
    const double v = static_cast<double>(values[k]);
    const int64_t c = 3 * static_cast<int64_t>(column[k]);
    sum[0] += v * x[c];
    sum[1] += v * x[c + 1];
    sum[2] += v * x[c + 2];
  }
}

// Row `row` of the product in entry order (the scalar kernel's thread).
KESTROM_HD inline void csr_row_product(uint64_t row, const float* values, const int* rowStart,
                                       const int* column, const double* x, double* y) {
  double sum[3] = {0.0, 0.0, 0.0};
  csr_row_sum(rowStart[row], rowStart[row + 1], 1, values, column, x, sum);
  y[3 * row] = sum[0];
  y[3 * row + 1] = sum[1];
  y[3 * row + 2] = sum[2];
}

// Row `row` of the product in the vector kernel's order, without its warp:
// lane L's partial sums of the entries first + L, first + L + 32, ..., then
// the halves folded onto the lower lanes (16, 8, 4, 2, 1), as the warp's
// shared-memory fold adds them. The host device runs the vector kernel so,
// with the GPU's bits, instead of as 32 fibers a row meeting at six barriers.
KESTROM_HD inline void csr_row_product_warp_order(uint64_t row, const float* values,
                                                  const int* rowStart, const int* column,
                                                  const double* x, double* y) {
  double lane[3][32];
  const int first = rowStart[row];
  const int last = rowStart[row + 1];
  // Lane l takes the entries first + l, first + l + 32, ... in turn, each
  // sum starting from 0 (written lane by lane: a block clear of the array
  // costs more than the row).
  for (int l = 0; l < 32; ++l) {
    if (first + l < last) {
      const double v = static_cast<double>(values[first + l]);
      const int64_t c = 3 * static_cast<int64_t>(column[first + l]);
      lane[0][l] = 0.0 + v * x[c];
      lane[1][l] = 0.0 + v * x[c + 1];
      lane[2][l] = 0.0 + v * x[c + 2];
    } else {
      lane[0][l] = lane[1][l] = lane[2][l] = 0.0;
    }
  }
  for (int base = first + 32; base < last; base += 32) {
    const int width = last - base < 32 ? last - base : 32;
    for (int l = 0; l < width; ++l) {
      const double v = static_cast<double>(values[base + l]);
      const int64_t c = 3 * static_cast<int64_t>(column[base + l]);
      lane[0][l] += v * x[c];
      lane[1][l] += v * x[c + 1];
      lane[2][l] += v * x[c + 2];
    }
  }
  for (int offset = 16; offset > 0; offset /= 2)
    for (int d = 0; d < 3; ++d)
      for (int l = 0; l < offset; ++l) lane[d][l] += lane[d][l + offset];
  for (int d = 0; d < 3; ++d) y[3 * row + d] = lane[d][0];
}

}  // namespace spmv
