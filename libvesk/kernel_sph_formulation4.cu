// The Renormalized Classic SPH module (formulation 4): the renormalisation
// matrix with its neighbour count, the density gradient, and the momentum
// with density diffusion, each over the neighbour grid and over the mirror
// images of the boundary set. The per-thread work is in classic_bodies.h;
// the matrix's eigenvalue and inverse launchers are in
// kernel_sph_renormalisation_matrix.cu.
#include <type_traits>

#include "classic_bodies.h"
#include "device/device.h"
#include "face_renormalisation_bodies.h"
#include "module_frame.h"
#include "vesk.h"

namespace {

using namespace vesk;

constexpr const char* kModule = "src/kernel_sph_formulation4.cu";

// The step's parameter block, copied by the renormalisation launcher; the
// other launchers of the step read that copy.
KESTROM_MODULE_PARAMS()

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_renormalized(Set101<Real> set, MatrixOut<Real> out, uint32_t first,
                                        uint32_t n) {
  KESTROM_THREAD_INDEX(t, n)
  renormalized_body<Real, Dim, Images>(first + t, set, module_params<Real>(), out);
}

template <class Real, int Dim>
__global__ void kernel_sph_renormalized_fe(Set101<Real> set, FaceGrid<Real> grid,
                                           MatrixOut<Real> out, uint32_t first, uint32_t n) {
  KESTROM_THREAD_INDEX(t, n)
  renormalized_face_body<Real, Dim>(first + t, set, module_params<Real>(), grid, out);
}

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_density_grad_renormalized(Set101<Real> set, Real3<Real>* gradients,
                                                     uint64_t slice, uint32_t first, uint32_t n) {
  KESTROM_THREAD_INDEX(t, n)
  density_gradient_body<Real, Dim, Images>(first + t, set, module_params<Real>(), gradients,
                                           slice);
}

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_momentum_renormalized(Set101<Real> set, const Real3<Real>* gradients,
                                                 MomentumOut<Real> out, Real dt, uint32_t first,
                                                 uint32_t n) {
  KESTROM_THREAD_INDEX(t, n)
  momentum_renormalized_body<Real, Dim, Images>(first + t, set, module_params<Real>(), dt,
                                                gradients, out);
}

template <class Real>
Set101<Real> set_of(const uint32_t* status, const Real4<Real>* positions,
                    const Real4<Real>* velocities, const Real* densities, const Real* pressures,
                    const Real* sound_speeds, const uint32_t* parts, const uint32_t* index,
                    const uint32_t* start, const uint32_t* end, const Real* properties) {
  return Set101<Real>{status, positions, velocities, densities, pressures, sound_speeds,
                      parts,  index,     start,      end,       properties};
}

template <class Real, bool Images>
void renormalized(const char* kernel, const Set101<Real>& set, Real3<Real>* diag,
                  Real3<Real>* off, Real* count, int dimension, uint32_t n,
                  const SPHParamsBlock<Real>* params, cudaStream_t* streams, int gpu, int gpus,
                  uint32_t slice_length, int line) {
  const Launch l = launch_of({kernel, kModule, line}, streams, n, gpu, gpus, slice_length);
  if (params != nullptr) {
    copy_params(module_block<Real>(), *params, streams);
    if (streams != nullptr) {
      const uint64_t all = uint64_t{gpu_count(gpus)} * n;
      clear(diag, all, streams);
      clear(off, all, streams);
      clear(count, all, streams);
    }
  }
  const MatrixOut<Real> out{diag, off, count, l.slice};
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_renormalized<Real, decltype(dim)::value, Images>>(
        l.threads.count, l.stream, set, out, l.threads.first, l.threads.count);
  });
}

// Adds the face-plane images to the matrices and counts; no block copy, no
// clearing.
template <class Real>
void renormalized_fe(const Set101<Real>& set, const FaceGrid<Real>& grid, Real3<Real>* diag,
                     Real3<Real>* off, Real* count, int dimension, uint32_t n,
                     cudaStream_t* streams, int gpu, int gpus, uint32_t slice_length, int line) {
  const Launch l = launch_of({"kernel_sph_renormalized_FE_boundary_condition", kModule, line},
                             streams, n, gpu, gpus, slice_length);
  const MatrixOut<Real> out{diag, off, count, l.slice};
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_renormalized_fe<Real, decltype(dim)::value>>(
        l.threads.count, l.stream, set, grid, out, l.threads.first, l.threads.count);
  });
}

template <class Real, bool Images>
void density_gradient(const char* kernel, const Set101<Real>& set, Real3<Real>* gradients,
                      int dimension, uint32_t n, cudaStream_t* streams, int gpu, int gpus,
                      uint32_t slice_length, int line) {
  const Launch l = launch_of({kernel, kModule, line}, streams, n, gpu, gpus, slice_length);
  if (!Images && streams != nullptr) clear(gradients, uint64_t{gpu_count(gpus)} * n, streams);
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_density_grad_renormalized<Real, decltype(dim)::value, Images>>(
        l.threads.count, l.stream, set, gradients, l.slice, l.threads.first, l.threads.count);
  });
}

template <class Real, bool Images>
void momentum(const char* kernel, const Set101<Real>& set, const Real3<Real>* gradients,
              const MomentumOut<Real>& outputs, Real dt, int dimension, uint32_t n,
              cudaStream_t* streams, int gpu, int gpus, uint32_t slice_length, int line) {
  const Launch l = launch_of({kernel, kModule, line}, streams, n, gpu, gpus, slice_length);
  if (!Images) {
    if (streams != nullptr) {
      const uint64_t all = uint64_t{gpu_count(gpus)} * n;
      clear(outputs.force, all, streams);
      clear(outputs.xsph, all, streams);
      clear(outputs.densityRates, all, streams);
      clear(outputs.energyRates, all, streams);
      clear(outputs.dissipated, all, streams);
    } else {
      clear(outputs.dissipated, n, nullptr);
    }
  }
  MomentumOut<Real> out = outputs;
  out.slice = l.slice;
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_momentum_renormalized<Real, decltype(dim)::value, Images>>(
        l.threads.count, l.stream, set, gradients, out, dt, l.threads.first, l.threads.count);
  });
}

}  // namespace

extern "C" {

void kernelSPHRenormalized(const uint32_t* status, const float4* sortedPositions,
                           const float4* sortedVelocities, const float* sortedDensities,
                           float3* renormDiagonal, float3* renormOffDiagonal,
                           float* neighbourCounts, const uint32_t* sortedParts,
                           const uint32_t* index, const uint32_t* cellStart,
                           const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t,
                           SPHParams params, cudaStream_t* streams, int gpu, int gpus) {
  renormalized<float, false>(
      "kernel_sph_renormalized",
      set_of<float>(status, sortedPositions, sortedVelocities, sortedDensities, nullptr, nullptr,
                    sortedParts, index, cellStart, cellEnd, nullptr),
      renormDiagonal, renormOffDiagonal, neighbourCounts, dimension, n, &params, streams, gpu,
      gpus, n, __LINE__);
}
void kernelSPHRenormalized_d(const uint32_t* status, const double4* sortedPositions,
                             const double4* sortedVelocities, const double* sortedDensities,
                             double3* renormDiagonal, double3* renormOffDiagonal,
                             double* neighbourCounts, const uint32_t* sortedParts,
                             const uint32_t* index, const uint32_t* cellStart,
                             const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t,
                             SPHParams_d params, cudaStream_t* streams, int gpu, int gpus) {
  renormalized<double, false>(
      "kernel_sph_renormalized",
      set_of<double>(status, sortedPositions, sortedVelocities, sortedDensities, nullptr, nullptr,
                     sortedParts, index, cellStart, cellEnd, nullptr),
      renormDiagonal, renormOffDiagonal, neighbourCounts, dimension, n, &params, streams, gpu,
      gpus, n, __LINE__);
}

void kernelSPHRenormalizedBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, float3* renormDiagonal, float3* renormOffDiagonal,
    float* neighbourCounts, const uint32_t* sortedParts, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t,
    cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength) {
  renormalized<float, true>(
      "kernel_sph_renormalized_boundary_condition",
      set_of<float>(status, sortedPositions, sortedVelocities, sortedDensities, nullptr, nullptr,
                    sortedParts, index, cellStart, cellEnd, nullptr),
      renormDiagonal, renormOffDiagonal, neighbourCounts, dimension, n, nullptr, streams, gpu,
      gpus, sliceLength, __LINE__);
}
void kernelSPHRenormalizedBoundaryCondition_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double* sortedDensities, double3* renormDiagonal, double3* renormOffDiagonal,
    double* neighbourCounts, const uint32_t* sortedParts, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t,
    cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength) {
  renormalized<double, true>(
      "kernel_sph_renormalized_boundary_condition",
      set_of<double>(status, sortedPositions, sortedVelocities, sortedDensities, nullptr, nullptr,
                     sortedParts, index, cellStart, cellEnd, nullptr),
      renormDiagonal, renormOffDiagonal, neighbourCounts, dimension, n, nullptr, streams, gpu,
      gpus, sliceLength, __LINE__);
}

void kernelSPHRenormalizedFEBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, float3* renormDiagonal, float3* renormOffDiagonal,
    float* neighbourCounts, const uint32_t* index, const uint32_t* cellStart,
    const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t, const uint32_t* faceCellStart,
    const uint32_t* faceCellEnd, const uint32_t* faceList, const int32_t* faceNodes,
    const float* nodeCoordinates, int searchRange, cudaStream_t* streams, int gpu, int gpus,
    uint32_t sliceLength) {
  renormalized_fe<float>(
      set_of<float>(status, sortedPositions, sortedVelocities, sortedDensities, nullptr, nullptr,
                    nullptr, index, cellStart, cellEnd, nullptr),
      FaceGrid<float>{faceCellStart, faceCellEnd, faceList, faceNodes, nodeCoordinates,
                      searchRange, true},
      renormDiagonal, renormOffDiagonal, neighbourCounts, dimension, n, streams, gpu, gpus,
      sliceLength, __LINE__);
}

void kernelSPHDensityGradRenormalized(const uint32_t* status, const float4* sortedPositions,
                                      const float4* sortedVelocities,
                                      const float* sortedDensities, const float3*, const float3*,
                                      float3* densityGradients, const uint32_t* index,
                                      const uint32_t* cellStart, const uint32_t* cellEnd,
                                      int dimension, uint32_t n, uint32_t, cudaStream_t* streams,
                                      int gpu, int gpus) {
  density_gradient<float, false>(
      "kernelSPHDensityGradRenormalized",
      set_of<float>(status, sortedPositions, sortedVelocities, sortedDensities, nullptr, nullptr,
                    nullptr, index, cellStart, cellEnd, nullptr),
      densityGradients, dimension, n, streams, gpu, gpus, n, __LINE__);
}
void kernelSPHDensityGradRenormalized_d(const uint32_t* status, const double4* sortedPositions,
                                        const double4* sortedVelocities,
                                        const double* sortedDensities, const double3*,
                                        const double3*, double3* densityGradients,
                                        const uint32_t* index, const uint32_t* cellStart,
                                        const uint32_t* cellEnd, int dimension, uint32_t n,
                                        uint32_t, cudaStream_t* streams, int gpu, int gpus) {
  density_gradient<double, false>(
      "kernelSPHDensityGradRenormalized",
      set_of<double>(status, sortedPositions, sortedVelocities, sortedDensities, nullptr, nullptr,
                     nullptr, index, cellStart, cellEnd, nullptr),
      densityGradients, dimension, n, streams, gpu, gpus, n, __LINE__);
}

void kernelSPHDensityGradRenormalizedBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, const float3*, const float3*, float3* densityGradients,
    const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd, int dimension,
    uint32_t n, uint32_t, cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength) {
  density_gradient<float, true>(
      "kernelSPHDensityGradRenormalizedBoundaryCondition",
      set_of<float>(status, sortedPositions, sortedVelocities, sortedDensities, nullptr, nullptr,
                    nullptr, index, cellStart, cellEnd, nullptr),
      densityGradients, dimension, n, streams, gpu, gpus, sliceLength, __LINE__);
}
void kernelSPHDensityGradRenormalizedBoundaryCondition_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double* sortedDensities, const double3*, const double3*, double3* densityGradients,
    const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd, int dimension,
    uint32_t n, uint32_t, cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength) {
  density_gradient<double, true>(
      "kernelSPHDensityGradRenormalizedBoundaryCondition",
      set_of<double>(status, sortedPositions, sortedVelocities, sortedDensities, nullptr, nullptr,
                     nullptr, index, cellStart, cellEnd, nullptr),
      densityGradients, dimension, n, streams, gpu, gpus, sliceLength, __LINE__);
}

void kernelSPHMomentumRenormalized(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, const float* sortedPressures, const float*,
    const float* sortedSoundSpeeds, const float3*, const float3*, const float3* densityGradients,
    float4* force, float* densityRates, float* energyRates, float* dissipated, float4* xsph,
    const uint32_t* sortedParts, const float* properties, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, float dt, int dimension, uint32_t n,
    uint32_t, cudaStream_t* streams, int gpu, int gpus) {
  momentum<float, false>(
      "kernel_sph_momentum_renormalized",
      set_of<float>(status, sortedPositions, sortedVelocities, sortedDensities, sortedPressures,
                    sortedSoundSpeeds, sortedParts, index, cellStart, cellEnd, properties),
      densityGradients, {force, densityRates, energyRates, dissipated, xsph, 0}, dt, dimension, n,
      streams, gpu, gpus, n, __LINE__);
}
void kernelSPHMomentumRenormalized_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double* sortedDensities, const double* sortedPressures, const double*,
    const double* sortedSoundSpeeds, const double3*, const double3*,
    const double3* densityGradients, double4* force, double* densityRates, double* energyRates,
    double* dissipated, double4* xsph, const uint32_t* sortedParts, const double* properties,
    const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd, double dt,
    int dimension, uint32_t n, uint32_t, cudaStream_t* streams, int gpu, int gpus) {
  momentum<double, false>(
      "kernel_sph_momentum_renormalized",
      set_of<double>(status, sortedPositions, sortedVelocities, sortedDensities, sortedPressures,
                     sortedSoundSpeeds, sortedParts, index, cellStart, cellEnd, properties),
      densityGradients, {force, densityRates, energyRates, dissipated, xsph, 0}, dt, dimension, n,
      streams, gpu, gpus, n, __LINE__);
}

void kernelSPHMomentumRenormalizedBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, const float* sortedPressures, const float*,
    const float* sortedSoundSpeeds, const float3*, const float3*, const float3* densityGradients,
    float4* force, float* densityRates, float* energyRates, float* dissipated, float4* xsph,
    const uint32_t* sortedParts, const float* properties, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, float dt, int dimension, uint32_t n,
    uint32_t, cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength) {
  momentum<float, true>(
      "kernel_sph_momentum_renormalized_boundary_condition",
      set_of<float>(status, sortedPositions, sortedVelocities, sortedDensities, sortedPressures,
                    sortedSoundSpeeds, sortedParts, index, cellStart, cellEnd, properties),
      densityGradients, {force, densityRates, energyRates, dissipated, xsph, 0}, dt, dimension, n,
      streams, gpu, gpus, sliceLength, __LINE__);
}
void kernelSPHMomentumRenormalizedBoundaryCondition_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double* sortedDensities, const double* sortedPressures, const double*,
    const double* sortedSoundSpeeds, const double3*, const double3*,
    const double3* densityGradients, double4* force, double* densityRates, double* energyRates,
    double* dissipated, double4* xsph, const uint32_t* sortedParts, const double* properties,
    const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd, double dt,
    int dimension, uint32_t n, uint32_t, cudaStream_t* streams, int gpu, int gpus,
    uint32_t sliceLength) {
  momentum<double, true>(
      "kernel_sph_momentum_renormalized_boundary_condition",
      set_of<double>(status, sortedPositions, sortedVelocities, sortedDensities, sortedPressures,
                     sortedSoundSpeeds, sortedParts, index, cellStart, cellEnd, properties),
      densityGradients, {force, densityRates, energyRates, dissipated, xsph, 0}, dt, dimension, n,
      streams, gpu, gpus, sliceLength, __LINE__);
}

}  // extern "C"
