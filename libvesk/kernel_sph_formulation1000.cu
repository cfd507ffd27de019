// The solid SPH module (formulation 1000): the Jaumann rotation of the
// deviatoric stress and the stress packing to and from the host columns. The
// per-thread work is in stress_bodies.h.
#include "device/device.h"
#include "module_frame.h"
#include "stress_bodies.h"
#include "vesk.h"

namespace {

using namespace vesk;

constexpr const char* kModule = "src/kernel_sph_formulation1000.cu";

// One instance per dimension of the plane and spatial models; both turn the
// full three-dimensional stress.
template <class Real, int Dim>
__global__ void kernel_sph_jaumann(Real4<Real>* diagonal, Real4<Real>* off_diagonal,
                                   const Real4<Real>* spin, Real dt, const uint32_t* status,
                                   uint32_t n, uint32_t offset) {
  KESTROM_THREAD_INDEX(i, n) jaumann_body(i, diagonal, off_diagonal, spin, dt, status, n, offset);
}

template <class Real>
__global__ void kernel_pack_stress(const Real4<Real>* diagonal, const Real4<Real>* off_diagonal,
                                   const Real* pressure, float* out, uint32_t n, int dimension) {
  KESTROM_THREAD_INDEX(i, n)
  pack_stress_body(i, diagonal, off_diagonal, pressure, out, n, dimension);
}

template <class Real>
__global__ void kernel_unpack_stress(const Real* pressure, const float* in, Real4<Real>* diagonal,
                                     Real4<Real>* off_diagonal, uint32_t n, int dimension) {
  KESTROM_THREAD_INDEX(i, n)
  unpack_stress_body(i, pressure, in, diagonal, off_diagonal, n, dimension);
}

template <class Real>
void jaumann(Real4<Real>* diagonal, Real4<Real>* off_diagonal, const Real4<Real>* spin, Real dt,
             const uint32_t* status, uint32_t n, uint32_t offset, int dimension,
             cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_sph_jaumann", kModule, line}, streams);
  if (dimension == 2) {
    launch_kernel<kernel_sph_jaumann<Real, 2>>(n, stream, diagonal, off_diagonal, spin, dt, status,
                                               n, offset);
  } else {
    launch_kernel<kernel_sph_jaumann<Real, 3>>(n, stream, diagonal, off_diagonal, spin, dt, status,
                                               n, offset);
  }
}

template <class Real>
void pack(const Real4<Real>* diagonal, const Real4<Real>* off_diagonal, const Real* pressure,
          float* out, uint32_t n, int dimension, cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_pack_stress", kModule, line}, streams);
  launch_kernel<kernel_pack_stress<Real>>(n, stream, diagonal, off_diagonal, pressure, out, n,
                                          dimension);
}

template <class Real>
void unpack(const Real* pressure, const float* in, Real4<Real>* diagonal, Real4<Real>* off_diagonal,
            uint32_t n, int dimension, cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_unpack_stress", kModule, line}, streams);
  launch_kernel<kernel_unpack_stress<Real>>(n, stream, pressure, in, diagonal, off_diagonal, n,
                                            dimension);
}

}  // namespace

extern "C" {

void kernelSPHJaumann(float4* diagonal, float4* offDiagonal, const float4* spin, float dt,
                      const uint32_t* status, uint32_t n, uint32_t offset, int dimension,
                      cudaStream_t* streams) {
  jaumann<float>(diagonal, offDiagonal, spin, dt, status, n, offset, dimension, streams, __LINE__);
}
void kernelSPHJaumann_d(double4* diagonal, double4* offDiagonal, const double4* spin, double dt,
                        const uint32_t* status, uint32_t n, uint32_t offset, int dimension,
                        cudaStream_t* streams) {
  jaumann<double>(diagonal, offDiagonal, spin, dt, status, n, offset, dimension, streams, __LINE__);
}

void kernelSPHPackStress(const float4* diagonal, const float4* offDiagonal, const float* pressure,
                         float* out, uint32_t n, int dimension, cudaStream_t* streams) {
  pack<float>(diagonal, offDiagonal, pressure, out, n, dimension, streams, __LINE__);
}
void kernelSPHPackStress_d(const double4* diagonal, const double4* offDiagonal,
                           const double* pressure, float* out, uint32_t n, int dimension,
                           cudaStream_t* streams) {
  pack<double>(diagonal, offDiagonal, pressure, out, n, dimension, streams, __LINE__);
}

void kernelSPHUnpackStress(const float* pressure, const float* in, float4* diagonal,
                           float4* offDiagonal, uint32_t n, int dimension, cudaStream_t* streams) {
  unpack<float>(pressure, in, diagonal, offDiagonal, n, dimension, streams, __LINE__);
}
void kernelSPHUnpackStress_d(const double* pressure, const float* in, double4* diagonal,
                             double4* offDiagonal, uint32_t n, int dimension,
                             cudaStream_t* streams) {
  unpack<double>(pressure, in, diagonal, offDiagonal, n, dimension, streams, __LINE__);
}

}  // extern "C"
