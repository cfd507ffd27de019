// The Classic SPH module (formulation 1): the momentum sums over the
// neighbour grid (force, density and energy rates, dissipated energy, XSPH
// sum) and their mirror-image twin over the boundary set. The per-thread
// work is in classic_bodies.h.
#include <type_traits>

#include "classic_bodies.h"
#include "classic_wall_bodies.h"
#include "device/device.h"
#include "module_frame.h"
#include "vesk.h"

namespace {

using namespace vesk;

constexpr const char* kModule = "src/kernel_sph_formulation1.cu";

// The step's parameter block, copied by the momentum launcher; the
// boundary launcher reads that copy.
KESTROM_MODULE_PARAMS()

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_momentum(Set101<Real> set, MomentumOut<Real> out, Real dt,
                                    uint32_t first, uint32_t n) {
  KESTROM_THREAD_INDEX(t, n)
  momentum_body<Real, Dim, Images>(first + t, set, module_params<Real>(), dt, out);
}

template <class Real, int Dim>
__global__ void kernel_sph_momentum_signed_distance(Set101<Real> set, MomentumOut<Real> out,
                                                    Real dt, const Real* distances,
                                                    const Real* reference, uint32_t first,
                                                    uint32_t n) {
  KESTROM_THREAD_INDEX(t, n)
  momentum_signed_distance_body<Real, Dim>(first + t, set, module_params<Real>(), dt, distances,
                                           reference, out);
}

template <class Real>
struct MomentumArgs {
  const uint32_t* status;
  const Real4<Real>* positions;
  const Real4<Real>* velocities;
  const Real* densities;
  const Real* pressures;
  const Real* soundSpeeds;
  const uint32_t* parts;
  Real4<Real>* force;
  Real* densityRates;
  Real* energyRates;
  Real* dissipated;
  Real4<Real>* xsph;
  const uint32_t* index;
  const uint32_t* cellStart;
  const uint32_t* cellEnd;
  const Real* properties;
};

template <class Real>
Set101<Real> set_of(const MomentumArgs<Real>& a) {
  return Set101<Real>{a.status, a.positions, a.velocities, a.densities, a.pressures, a.soundSpeeds,
                      a.parts,  a.index,     a.cellStart,  a.cellEnd,   a.properties};
}

// The main-set launcher copies `params` and clears: on a stream all five
// outputs over gpus * n, without one the dissipated energies over n.
template <class Real>
void momentum(const MomentumArgs<Real>& a, Real dt, int dimension, uint32_t n,
              const SPHParamsBlock<Real>& params, cudaStream_t* streams, int gpu, int gpus,
              int line) {
  const cudaStream_t stream = begin({"kernel_sph_momentum", kModule, line}, streams);
  copy_params(module_block<Real>(), params, streams);
  const uint32_t count = gpus > 0 ? static_cast<uint32_t>(gpus) : 1u;
  if (streams != nullptr) {
    const uint64_t all = uint64_t{count} * n;
    clear(a.force, all, streams);
    clear(a.xsph, all, streams);
    clear(a.densityRates, all, streams);
    clear(a.energyRates, all, streams);
    clear(a.dissipated, all, streams);
  } else {
    clear(a.dissipated, n, nullptr);
  }
  const uint64_t slice = streams != nullptr ? uint64_t{static_cast<uint32_t>(gpu)} * n : 0u;
  const MomentumOut<Real> out{a.force, a.densityRates, a.energyRates, a.dissipated, a.xsph, slice};
  const Slice s = gpu_slice(n, static_cast<uint32_t>(gpu), count);
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_momentum<Real, decltype(dim)::value, false>>(
        s.count, stream, set_of(a), out, dt, s.first, s.count);
  });
}

// Over the boundary set: 2-D instance for dimension 2, 3-D for any other.
template <class Real>
void momentum_images(const MomentumArgs<Real>& a, Real dt, int dimension, uint32_t n,
                     cudaStream_t* streams, int gpu, int gpus, uint32_t slice_length, int line) {
  const cudaStream_t stream =
      begin({"kernel_sph_momentum_boundary_condition", kModule, line}, streams);
  const uint32_t count = gpus > 0 ? static_cast<uint32_t>(gpus) : 1u;
  const uint64_t slice =
      streams != nullptr ? uint64_t{static_cast<uint32_t>(gpu)} * slice_length : 0u;
  const MomentumOut<Real> out{a.force, a.densityRates, a.energyRates, a.dissipated, a.xsph, slice};
  const Slice s = gpu_slice(n, static_cast<uint32_t>(gpu), count);
  if (dimension == 2) {
    launch_kernel<kernel_sph_momentum<Real, 2, true>>(s.count, stream, set_of(a), out, dt, s.first,
                                                      s.count);
  } else {
    launch_kernel<kernel_sph_momentum<Real, 3, true>>(s.count, stream, set_of(a), out, dt, s.first,
                                                      s.count);
  }
}

// Against the signed-distance wall, over the boundary set: 2-D instance for
// dimension 2, 3-D for any other.
template <class Real>
void momentum_signed_distance(const MomentumArgs<Real>& a, Real dt, int dimension, uint32_t n,
                              const Real* distances, const Real* reference, cudaStream_t* streams,
                              int gpu, int gpus, uint32_t slice_length, int line) {
  const cudaStream_t stream = begin({"kernel_sph_boundary_condition", kModule, line}, streams);
  const uint32_t count = gpus > 0 ? static_cast<uint32_t>(gpus) : 1u;
  const uint64_t slice =
      streams != nullptr ? uint64_t{static_cast<uint32_t>(gpu)} * slice_length : 0u;
  const MomentumOut<Real> out{a.force, a.densityRates, a.energyRates, a.dissipated, a.xsph, slice};
  const Slice s = gpu_slice(n, static_cast<uint32_t>(gpu), count);
  if (dimension == 2) {
    launch_kernel<kernel_sph_momentum_signed_distance<Real, 2>>(
        s.count, stream, set_of(a), out, dt, distances, reference, s.first, s.count);
  } else {
    launch_kernel<kernel_sph_momentum_signed_distance<Real, 3>>(
        s.count, stream, set_of(a), out, dt, distances, reference, s.first, s.count);
  }
}

}  // namespace

extern "C" {

void kernelSPHMomentum(const uint32_t* status, const float4* sortedPositions,
                       const float4* sortedVelocities, const float* sortedDensities,
                       const float* sortedPressures, const float*, float dt,
                       const float* sortedSoundSpeeds, const uint32_t* sortedParts, float4* force,
                       float* densityRates, float* energyRates, float* dissipated, float4* xsph,
                       const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,
                       const float* properties, int dimension, uint32_t n, uint32_t,
                       SPHParams params, cudaStream_t* streams, int gpu, int gpus) {
  momentum<float>({status, sortedPositions, sortedVelocities, sortedDensities, sortedPressures,
                   sortedSoundSpeeds, sortedParts, force, densityRates, energyRates, dissipated,
                   xsph, index, cellStart, cellEnd, properties},
                  dt, dimension, n, params, streams, gpu, gpus, __LINE__);
}
void kernelSPHMomentum_d(const uint32_t* status, const double4* sortedPositions,
                         const double4* sortedVelocities, const double* sortedDensities,
                         const double* sortedPressures, const double*, double dt,
                         const double* sortedSoundSpeeds, const uint32_t* sortedParts,
                         double4* force, double* densityRates, double* energyRates,
                         double* dissipated, double4* xsph, const uint32_t* index,
                         const uint32_t* cellStart, const uint32_t* cellEnd,
                         const double* properties, int dimension, uint32_t n, uint32_t,
                         SPHParams_d params, cudaStream_t* streams, int gpu, int gpus) {
  momentum<double>({status, sortedPositions, sortedVelocities, sortedDensities, sortedPressures,
                    sortedSoundSpeeds, sortedParts, force, densityRates, energyRates, dissipated,
                    xsph, index, cellStart, cellEnd, properties},
                   dt, dimension, n, params, streams, gpu, gpus, __LINE__);
}

void kernelSPHMomentumBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, const float* sortedPressures, const float*, float dt,
    const float* sortedSoundSpeeds, const uint32_t* sortedParts, float4* force,
    float* densityRates, float* energyRates, float* dissipated, float4* xsph,
    const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,
    const float* properties, int dimension, uint32_t n, uint32_t, cudaStream_t* streams, int gpu,
    int gpus, uint32_t sliceLength) {
  momentum_images<float>({status, sortedPositions, sortedVelocities, sortedDensities,
                          sortedPressures, sortedSoundSpeeds, sortedParts, force, densityRates,
                          energyRates, dissipated, xsph, index, cellStart, cellEnd, properties},
                         dt, dimension, n, streams, gpu, gpus, sliceLength, __LINE__);
}
void kernelSPHMomentumBoundaryCondition_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double* sortedDensities, const double* sortedPressures, const double*, double dt,
    const double* sortedSoundSpeeds, const uint32_t* sortedParts, double4* force,
    double* densityRates, double* energyRates, double* dissipated, double4* xsph,
    const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,
    const double* properties, int dimension, uint32_t n, uint32_t, cudaStream_t* streams, int gpu,
    int gpus, uint32_t sliceLength) {
  momentum_images<double>({status, sortedPositions, sortedVelocities, sortedDensities,
                           sortedPressures, sortedSoundSpeeds, sortedParts, force, densityRates,
                           energyRates, dissipated, xsph, index, cellStart, cellEnd, properties},
                          dt, dimension, n, streams, gpu, gpus, sliceLength, __LINE__);
}

void kernelSPHMomentumBoundaryConditionSignedDistance(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, const float* sortedPressures, const float*, float dt,
    const float* sortedSoundSpeeds, const uint32_t* sortedParts, float4* force,
    float* densityRates, float* energyRates, float* dissipated, float4* xsph,
    const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,
    const float* properties, int dimension, uint32_t n, uint32_t, const float* distances,
    const float* referenceDistances, cudaStream_t* streams, int gpu, int gpus,
    uint32_t sliceLength) {
  momentum_signed_distance<float>(
      {status, sortedPositions, sortedVelocities, sortedDensities, sortedPressures,
       sortedSoundSpeeds, sortedParts, force, densityRates, energyRates, dissipated, xsph, index,
       cellStart, cellEnd, properties},
      dt, dimension, n, distances, referenceDistances, streams, gpu, gpus, sliceLength, __LINE__);
}
void kernelSPHMomentumBoundaryConditionSignedDistance_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double* sortedDensities, const double* sortedPressures, const double*, double dt,
    const double* sortedSoundSpeeds, const uint32_t* sortedParts, double4* force,
    double* densityRates, double* energyRates, double* dissipated, double4* xsph,
    const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,
    const double* properties, int dimension, uint32_t n, uint32_t, const double* distances,
    const double* referenceDistances, cudaStream_t* streams, int gpu, int gpus,
    uint32_t sliceLength) {
  momentum_signed_distance<double>(
      {status, sortedPositions, sortedVelocities, sortedDensities, sortedPressures,
       sortedSoundSpeeds, sortedParts, force, densityRates, energyRates, dissipated, xsph, index,
       cellStart, cellEnd, properties},
      dt, dimension, n, distances, referenceDistances, streams, gpu, gpus, sliceLength, __LINE__);
}

}  // extern "C"
