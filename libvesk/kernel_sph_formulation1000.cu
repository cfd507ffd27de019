// The solid SPH module (formulation 1000): the Jaumann rotation of the
// deviatoric stress, the stress packing to and from the host columns and the
// material update. The per-thread work is in stress_bodies.h and
// solid_material_bodies.h.
#include <type_traits>

#include "device/device.h"
#include "module_frame.h"
#include "solid_material_bodies.h"
#include "stress_bodies.h"
#include "vesk.h"

namespace {

using namespace vesk;

constexpr const char* kModule = "src/kernel_sph_formulation1000.cu";

// The module's parameter blocks, one per precision, and the lowest index of
// a particle whose sound speed the material kernel made negative or not a
// number (none: all bits set).
__constant__ SPHParams dp_params;
__constant__ SPHParams_d dp_params_d;
constexpr uint32_t kNoFault = 0xFFFFFFFFu;
__device__ uint32_t dp_material_fault = kNoFault;

template <class Real>
__device__ inline const SPHParamsBlock<Real>& module_params() {
  if constexpr (std::is_same_v<Real, float>) {
    return dp_params;
  } else {
    return dp_params_d;
  }
}

template <class Real>
const SPHParamsBlock<Real>& module_block() {
  if constexpr (std::is_same_v<Real, float>) {
    return dp_params;
  } else {
    return dp_params_d;
  }
}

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

template <class Real, int Dim>
__global__ void kernel_sph_material(solid::MaterialArrays<Real> arrays, Real dt, Real dt_previous,
                                    Real time, uint32_t n, uint32_t offset) {
  KESTROM_THREAD_INDEX(i, n) {
    const solid::Block<Real> block = solid::block_of(module_params<Real>());
    if (!solid::solid_material_body<Dim>(i, arrays, dt, dt_previous, time, n, offset, block)) {
      atomicMin(&dp_material_fault, i);
    }
  }
}

template <class Real>
void material(const solid::MaterialArrays<Real>& arrays, Real dt, Real dt_previous, Real time,
              uint32_t n, uint32_t offset, int dimension, cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_sph_material", kModule, line}, streams);
  if (dimension == 2) {
    launch_kernel<kernel_sph_material<Real, 2>>(n, stream, arrays, dt, dt_previous, time, n,
                                                offset);
  } else if (dimension == 3) {
    launch_kernel<kernel_sph_material<Real, 3>>(n, stream, arrays, dt, dt_previous, time, n,
                                                offset);
  }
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

void kernelSPHMaterial(const float4* positions, const float4* velocities, float* density,
                       float4* stressDiagonal, float4* stressOffDiagonal, const float* energy,
                       float* pressure, float* soundSpeed, const float4* rateDiagonal,
                       const float4* rateOffDiagonal, float* history, const float* detonationTime,
                       float dt, float dtPrevious, float time, uint32_t* status,
                       const uint32_t* partIndex, const float* properties, uint32_t n,
                       const int32_t* curveInts, const double* curveValues, uint32_t offset,
                       int dimension, cudaStream_t* streams) {
  (void)velocities;
  const solid::MaterialArrays<float> arrays{
      positions,  density,      stressDiagonal,  stressOffDiagonal, energy,         pressure,
      soundSpeed, rateDiagonal, rateOffDiagonal, history,           detonationTime, status,
      partIndex,  properties,   curveInts,       curveValues};
  material<float>(arrays, dt, dtPrevious, time, n, offset, dimension, streams, __LINE__);
}
void kernelSPHMaterial_d(const double4* positions, const double4* velocities, double* density,
                         double4* stressDiagonal, double4* stressOffDiagonal, const double* energy,
                         double* pressure, double* soundSpeed, const double4* rateDiagonal,
                         const double4* rateOffDiagonal, double* history,
                         const double* detonationTime, double dt, double dtPrevious, double time,
                         uint32_t* status, const uint32_t* partIndex, const double* properties,
                         uint32_t n, const int32_t* curveInts, const double* curveValues,
                         uint32_t offset, int dimension, cudaStream_t* streams) {
  (void)velocities;
  const solid::MaterialArrays<double> arrays{
      positions,  density,      stressDiagonal,  stressOffDiagonal, energy,         pressure,
      soundSpeed, rateDiagonal, rateOffDiagonal, history,           detonationTime, status,
      partIndex,  properties,   curveInts,       curveValues};
  material<double>(arrays, dt, dtPrevious, time, n, offset, dimension, streams, __LINE__);
}

void kernelSPHMaterialParams(SPHParams params, cudaStream_t* streams) {
  copy_params(module_block<float>(), params, streams);
}
void kernelSPHMaterialParams_d(SPHParams_d params, cudaStream_t* streams) {
  copy_params(module_block<double>(), params, streams);
}

uint32_t kernelSPHMaterialFault() {
  uint32_t first = kNoFault;
  __gpuErrorCheck(cudaMemcpyFromSymbol(&first, dp_material_fault, sizeof first), kModule, __LINE__);
  const uint32_t none = kNoFault;
  __gpuErrorCheck(cudaMemcpyToSymbol(dp_material_fault, &none, sizeof none), kModule, __LINE__);
  return first;
}

}  // extern "C"
