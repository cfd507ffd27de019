// Element-wise vector kernels of the GPU modules (cuda_src/
// kernel_vector_operations.cu): fills, index sequences, 1-based to 0-based
// index conversion, sums and products, the level-1 operations of the
// conjugate gradient and a stride reordering. One thread per element, counts
// of 64 bits; a count of 0 launches nothing. The launchers without a stream
// argument run on the default stream.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"

void kernelVectorMult(double* v, const int* m, uint64_t n);
void kernelVectorAddFloat(float* y, const float* x, uint64_t n, cudaStream_t stream);
// maxGrid: the device's largest grid x-dimension (getMaxGridSize()).
void kernelVectorAddDouble(double* y, const double* x, int64_t maxGrid, uint64_t n,
                           cudaStream_t stream);
// out[i] = a[i] * b[i]; the sum is taken by a reduction.
void kernelBLASdot(double* out, const double* a, const double* b, uint64_t n);
void kernelBLASaxpy(const double* x, double* y, uint64_t n, double a);
void kernelBLASscal(double* x, uint64_t n, double a);
void kernelSetMemFloat(float* p, uint64_t n, cudaStream_t stream, float v);
void kernelSetMemDouble(double* p, uint64_t n, cudaStream_t stream, double v);
void kernelSetMemUint(unsigned* p, int v, uint64_t n, cudaStream_t stream);
void kernelSetIndexUint(unsigned* p, uint64_t n);
// p[i * stride + offset] -= a; an entry that would turn negative becomes
// `replacement` (a missing entry 0 of a 1-based list).
void kernelSubstractInt(int* p, int a, int stride, int offset, int replacement, uint64_t n);
// Component-major to item-major: for i < a * e, with j = i + b,
// out[i] = in[(j mod a) * c + j div a] (the source index in 32 bits).
void kernelReorderFromStride(const double* in, double* out, unsigned a, unsigned b, unsigned c,
                             int64_t maxGrid, uint64_t e, cudaStream_t stream);

namespace vec_ops {

// Block choice of kernelVectorAddDouble: 128, 256 or 512 threads by the
// count against the grid limit; past 512 * maxGrid the safe instance, whose
// threads add six consecutive elements each.
struct AddBlock {
  uint32_t block;
  bool safe;
  constexpr bool operator==(const AddBlock&) const = default;
};
inline constexpr uint64_t kSafeRun = 6;

constexpr AddBlock vector_add_double_block(int64_t maxGrid, uint64_t n) {
  const uint64_t g = maxGrid > 0 ? static_cast<uint64_t>(maxGrid) : 0;
  if (n < 128 * g) return {128, false};
  if (n < 256 * g) return {256, false};
  if (n < 512 * g) return {512, false};
  return {512, true};
}

// Block choice of kernelReorderFromStride over a * e items.
constexpr uint32_t reorder_block(int64_t maxGrid, unsigned a, uint64_t e) {
  if (a == 0) return 256;
  const uint64_t g = maxGrid > 0 ? static_cast<uint64_t>(maxGrid) : 0;
  return uint64_t{a} * e < (256 * g) / a ? 256 : 512;
}

// Per-thread work of the kernels (device and host alike).
template <class T, class M>
KESTROM_HD inline void vector_mult(uint64_t i, T* v, const M* m) {
  v[i] = v[i] * static_cast<T>(m[i]);
}

template <class T>
KESTROM_HD inline void vector_add(uint64_t i, T* y, const T* x) {
  y[i] = y[i] + x[i];
}

// Thread i of the safe instance: elements 6i to 6i + 5 below n.
template <class T>
KESTROM_HD inline void vector_add_run(uint64_t i, T* y, const T* x, uint64_t n) {
  const uint64_t first = i * kSafeRun;
  const uint64_t last = first + kSafeRun < n ? first + kSafeRun : n;
  for (uint64_t k = first; k < last; ++k) y[k] = y[k] + x[k];
}

KESTROM_HD inline void blas_dot(uint64_t i, double* out, const double* a, const double* b) {
  out[i] = a[i] * b[i];
}

// One fused multiply-add, on the device and on the host.
KESTROM_HD inline double fused_multiply_add(double a, double x, double y) {
#if defined(__CUDA_ARCH__)
  return fma(a, x, y);
#else
  return std::fma(a, x, y);
#endif
}

KESTROM_HD inline void blas_axpy(uint64_t i, const double* x, double* y, double a) {
  y[i] = fused_multiply_add(a, x[i], y[i]);
}

KESTROM_HD inline void blas_scal(uint64_t i, double* x, double a) {
  x[i] = x[i] * a;
}

template <class T>
KESTROM_HD inline void set_mem(uint64_t i, T* p, T v) {
  p[i] = v;
}

template <class T>
KESTROM_HD inline void set_index(uint64_t i, T* p) {
  p[i] = static_cast<T>(i);
}

template <class T>
KESTROM_HD inline void subtract(uint64_t i, T* p, T a, T stride, T offset, T replacement) {
  const int64_t k = static_cast<int64_t>(i) * stride + offset;
  const T v = p[k] - a;
  p[k] = v >= 0 ? v : replacement;
}

KESTROM_HD inline void reorder_from_stride(uint64_t i, const double* in, double* out, unsigned a,
                                           unsigned b, unsigned c) {
  const unsigned j = static_cast<unsigned>(i) + b;
  out[i] = in[(j % a) * c + j / a];
}

}  // namespace vec_ops
