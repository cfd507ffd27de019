// Element-wise vector kernels and their launchers. Each kernel is one index
// loop over its count calling its body (inc/gpu/kernel_vector_operations.h),
// so on the host device it runs as a plain parallel loop.
#include "gpu/kernel_vector_operations.h"
#include "gpu/launcher.h"

namespace vec_ops {

namespace {
constexpr const char* kTag = "cuda_src/kernel_vector_operations";
}

template <class T, class M>
__global__ void kernel_vector_mult(T* v, const M* m, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n) vector_mult(i, v, m);
}

template <class T>
__global__ void kernel_vector_add(T* y, const T* x, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n) vector_add(i, y, x);
}

// `runs` threads, thread i adding the six elements from 6i on (below n).
template <class T>
__global__ void kernel_vector_add_safe(T* y, const T* x, uint64_t runs, uint64_t n) {
  KESTROM_THREAD_INDEX(i, runs) vector_add_run(i, y, x, n);
}

template <class T>
__global__ void kernel_blas_dot(T* out, const T* a, const T* b, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n) blas_dot(i, out, a, b);
}

template <class T>
__global__ void kernel_blas_axpy(const T* x, T* y, uint64_t n, T a) {
  KESTROM_THREAD_INDEX(i, n) blas_axpy(i, x, y, a);
}

template <class T>
__global__ void kernel_blas_scal(T* x, uint64_t n, T a) {
  KESTROM_THREAD_INDEX(i, n) blas_scal(i, x, a);
}

template <class T>
__global__ void kernel_set_mem(T* p, uint64_t n, T v) {
  KESTROM_THREAD_INDEX(i, n) set_mem(i, p, v);
}

template <class T>
__global__ void kernel_set_index(T* p, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n) set_index(i, p);
}

template <class T>
__global__ void kernel_subtract(T* p, T a, T stride, T offset, T replacement, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n) subtract(i, p, a, stride, offset, replacement);
}

__global__ void kernel_reorder_from_stride(const double* in, double* out, unsigned a, unsigned b,
                                           unsigned c, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n) reorder_from_stride(i, in, out, a, b, c);
}

}  // namespace vec_ops

using namespace vec_ops;

void kernelVectorMult(double* v, const int* m, uint64_t n) {
  launch::run<kernel_vector_mult<double, int>>({"kernel_vector_mult", kTag, __LINE__}, n, 512,
                                               nullptr, v, m, n);
}

void kernelVectorAddFloat(float* y, const float* x, uint64_t n, cudaStream_t stream) {
  launch::run<kernel_vector_add<float>>({"kernel_vector_add", kTag, __LINE__}, n, 256, stream, y, x,
                                        n);
}

void kernelVectorAddDouble(double* y, const double* x, int64_t maxGrid, uint64_t n,
                           cudaStream_t stream) {
  const AddBlock choice = vector_add_double_block(maxGrid, n);
  if (choice.safe) {
    const uint64_t runs = launch::blocks_for(n, kSafeRun);
    launch::run<kernel_vector_add_safe<double>>({"kernel_vector_add_safe", kTag, __LINE__}, runs,
                                                choice.block, stream, y, x, runs, n);
    return;
  }
  launch::run<kernel_vector_add<double>>({"kernel_vector_add", kTag, __LINE__}, n, choice.block,
                                         stream, y, x, n);
}

void kernelBLASdot(double* out, const double* a, const double* b, uint64_t n) {
  launch::run<kernel_blas_dot<double>>({"kernel_blas_dot", kTag, __LINE__}, n, 256, nullptr, out, a,
                                       b, n);
}

void kernelBLASaxpy(const double* x, double* y, uint64_t n, double a) {
  launch::run<kernel_blas_axpy<double>>({"kernel_blas_axpy", kTag, __LINE__}, n, 256, nullptr, x, y,
                                        n, a);
}

void kernelBLASscal(double* x, uint64_t n, double a) {
  launch::run<kernel_blas_scal<double>>({"kernel_blas_scal", kTag, __LINE__}, n, 256, nullptr, x, n,
                                        a);
}

void kernelSetMemFloat(float* p, uint64_t n, cudaStream_t stream, float v) {
  launch::run<kernel_set_mem<float>>({"kernel_set_mem", kTag, __LINE__}, n, 512, stream, p, n, v);
}

void kernelSetMemDouble(double* p, uint64_t n, cudaStream_t stream, double v) {
  launch::run<kernel_set_mem<double>>({"kernel_set_mem", kTag, __LINE__}, n, 512, stream, p, n, v);
}

void kernelSetMemUint(unsigned* p, int v, uint64_t n, cudaStream_t stream) {
  launch::run<kernel_set_mem<unsigned>>({"kernel_set_mem", kTag, __LINE__}, n, 512, stream, p, n,
                                        static_cast<unsigned>(v));
}

void kernelSetIndexUint(unsigned* p, uint64_t n) {
  launch::run<kernel_set_index<unsigned>>({"kernel_set_index", kTag, __LINE__}, n, 256, nullptr, p,
                                          n);
}

void kernelSubstractInt(int* p, int a, int stride, int offset, int replacement, uint64_t n) {
  launch::run<kernel_subtract<int>>({"kernel_subtract", kTag, __LINE__}, n, 256, nullptr, p, a,
                                    stride, offset, replacement, n);
}

void kernelReorderFromStride(const double* in, double* out, unsigned a, unsigned b, unsigned c,
                             int64_t maxGrid, uint64_t e, cudaStream_t stream) {
  const uint64_t n = uint64_t{a} * e;
  launch::run<kernel_reorder_from_stride>({"kernel_reorder_from_stride", kTag, __LINE__}, n,
                                          reorder_block(maxGrid, a, e), stream, in, out, a, b, c,
                                          n);
}
