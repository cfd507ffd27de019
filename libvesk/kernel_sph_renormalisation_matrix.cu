// The renormalisation-matrix launchers shared by the renormalised
// formulations: the smallest eigenvalue of every particle's matrix with its
// fall-back to the identity, then the inverse in place. One thread per
// particle; the per-thread work is in renormalisation_matrix_bodies.h.
#include "device/device.h"
#include "module_frame.h"
#include "renormalisation_matrix_bodies.h"
#include "vesk.h"

namespace {

using namespace vesk;

constexpr const char* kModule = "src/kernel_sph_formulation4.cu";

template <class Real>
__global__ void kernel_eigen_symmetric_matrix(Real3<Real>* diag, Real3<Real>* off, Real* count,
                                              const uint32_t* index, uint32_t dimension,
                                              uint32_t n, uint64_t slice) {
  KESTROM_THREAD_INDEX(i, n) {
    const uint64_t k = slice * n + index[i];
    eigen_symmetric_body<Real>(diag[k], off[k], count[k], dimension);
  }
}

template <class Real, int Dim>
__global__ void kernel_inverse_symmetric_matrix(Real3<Real>* diag, Real3<Real>* off,
                                                const uint32_t* index, uint32_t n,
                                                uint64_t slice) {
  KESTROM_THREAD_INDEX(i, n) {
    const uint64_t k = slice * n + index[i];
    inverse_symmetric_body<Real, Dim>(diag[k], off[k]);
  }
}

// Without a stream the slice is 0 whatever `gpu` says.
uint64_t slice_of(cudaStream_t* streams, int gpu) {
  return streams == nullptr || gpu < 0 ? 0u : static_cast<uint64_t>(gpu);
}

template <class Real>
void eigen(Real3<Real>* diag, Real3<Real>* off, Real* count, const uint32_t* index,
           uint32_t dimension, int n, cudaStream_t* streams, int gpu, int line) {
  const cudaStream_t stream =
      begin({"kernel_eigen_symmetric_matrix", kModule, line}, streams);
  if (n <= 0) return;
  const auto count_n = static_cast<uint32_t>(n);
  launch_kernel<kernel_eigen_symmetric_matrix<Real>>(count_n, stream, diag, off, count, index,
                                                      dimension, count_n, slice_of(streams, gpu));
}

template <class Real>
void inverse(Real3<Real>* diag, Real3<Real>* off, const uint32_t* index, int dimension, int n,
             cudaStream_t* streams, int gpu, int line) {
  const cudaStream_t stream =
      begin({"kernel_inverse_symmetric_matrix", kModule, line}, streams);
  if (n <= 0) return;
  const auto count_n = static_cast<uint32_t>(n);
  const uint64_t slice = slice_of(streams, gpu);
  if (dimension == 2) {
    launch_kernel<kernel_inverse_symmetric_matrix<Real, 2>>(count_n, stream, diag, off, index,
                                                            count_n, slice);
  } else if (dimension == 3) {
    launch_kernel<kernel_inverse_symmetric_matrix<Real, 3>>(count_n, stream, diag, off, index,
                                                            count_n, slice);
  }
}

}  // namespace

extern "C" {

void kernelSPHEigenSymmetricMatrix(float3* renormDiagonal, float3* renormOffDiagonal,
                                   float* neighbourCounts, const uint32_t* index,
                                   uint32_t dimension, int n, cudaStream_t* streams,
                                   uint32_t gpu) {
  eigen<float>(renormDiagonal, renormOffDiagonal, neighbourCounts, index, dimension, n, streams,
               static_cast<int>(gpu), __LINE__);
}
void kernelSPHEigenSymmetricMatrix_d(double3* renormDiagonal, double3* renormOffDiagonal,
                                     double* neighbourCounts, const uint32_t* index,
                                     uint32_t dimension, int n, cudaStream_t* streams,
                                     uint32_t gpu) {
  eigen<double>(renormDiagonal, renormOffDiagonal, neighbourCounts, index, dimension, n, streams,
                static_cast<int>(gpu), __LINE__);
}

void kernelSPHInverseSymmetricMatrix(float3* renormDiagonal, float3* renormOffDiagonal,
                                     const uint32_t* index, int dimension, int n,
                                     cudaStream_t* streams, int gpu) {
  inverse<float>(renormDiagonal, renormOffDiagonal, index, dimension, n, streams, gpu, __LINE__);
}
void kernelSPHInverseSymmetricMatrix_d(double3* renormDiagonal, double3* renormOffDiagonal,
                                       const uint32_t* index, int dimension, int n,
                                       cudaStream_t* streams, int gpu) {
  inverse<double>(renormDiagonal, renormOffDiagonal, index, dimension, n, streams, gpu, __LINE__);
}

}  // extern "C"
