// The Symplectic SPH module (formulation 101): the density-rate and
// acceleration sums over the neighbour grid, and their mirror-image twins
// over the boundary set. The per-thread work is in formulation101_bodies.h.
#include <type_traits>

#include "device/device.h"
#include "formulation101_bodies.h"
#include "module_frame.h"
#include "vesk.h"

namespace {

using namespace vesk;

constexpr const char* kModule = "src/kernel_sph_formulation101.cu";

// The step's parameter block, copied by the density launcher; the other
// launchers of the step read that copy.
KESTROM_MODULE_PARAMS()

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_density(Set101<Real> set, Real* rates, uint32_t first, uint32_t n,
                                   KeptNeighbours kept, bool keep) {
  KESTROM_THREAD_INDEX(t, n)
  density_body<Real, Dim, Images>(first + t, set, module_params<Real>(), rates,
                                  keep ? &kept : nullptr);
}

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_acceleration(Set101<Real> set, Acceleration101Out<Real> out, Real dt,
                                        uint32_t first, uint32_t n, KeptNeighbours kept,
                                        bool keep) {
  KESTROM_THREAD_INDEX(t, n)
  acceleration_body<Real, Dim, Images>(first + t, set, module_params<Real>(), dt, out,
                                       keep ? &kept : nullptr);
}

// The neighbour lists of the density sums kept for the acceleration sums of
// the same step, one for the particles and one for the boundary set, on the
// synchronous single-GPU path. The density launcher allocates the list and
// the acceleration launcher of its set takes it, when made for the same
// sorted arrays, grid and count, and frees it: no list outlives its step,
// so none is held across a device reset between runs. Indices per sorted
// place (the cost of the list: 4 bytes each, only during the step).
constexpr uint32_t kKeptCapacity = 64;

struct KeptStore {
  KeptNeighbours list{nullptr, nullptr, kKeptCapacity};
  uint64_t places = 0;  // allocated
  const void* positions = nullptr;
  const uint32_t* status = nullptr;
  const uint32_t* index = nullptr;
  const uint32_t* cellStart = nullptr;
  uint32_t count = 0;
  bool ready = false;
};
KeptStore kept_store[2];  // particles, boundary set

void release_kept(KeptStore& k) {
  if (k.list.entries != nullptr) (void)cudaFree(k.list.entries);
  if (k.list.counts != nullptr) (void)cudaFree(k.list.counts);
  k.list.entries = k.list.counts = nullptr;
  k.places = 0;
  k.ready = false;
}

// The store of a set made ready for n places; false when there is none
// (asynchronous or multi-GPU launch, allocation refused).
template <class Real>
bool prepare_kept(KeptStore& k, const Set101<Real>& set, uint32_t n, cudaStream_t* streams,
                  int gpus) {
  k.ready = false;
  if (streams != nullptr || gpus > 1 || n == 0) return false;
  if (k.places < n) {
    release_kept(k);
    void* entries = nullptr;
    void* counts = nullptr;
    if (cudaMalloc(&entries, uint64_t{n} * kKeptCapacity * sizeof(uint32_t)) != cudaSuccess ||
        cudaMalloc(&counts, uint64_t{n} * sizeof(uint32_t)) != cudaSuccess) {
      if (entries != nullptr) (void)cudaFree(entries);
      (void)cudaGetLastError();
      return false;
    }
    k.list.entries = static_cast<uint32_t*>(entries);
    k.list.counts = static_cast<uint32_t*>(counts);
    k.places = n;
  }
  // Places the kernel skips (status not 0) keep no list.
  (void)cudaMemset(k.list.counts, 0xFF, uint64_t{n} * sizeof(uint32_t));
  k.positions = set.positions;
  k.status = set.status;
  k.index = set.index;
  k.cellStart = set.cellStart;
  k.count = n;
  return true;
}

// Whether the kept list serves the acceleration sums of a set.
template <class Real>
bool take_kept(const KeptStore& k, const Set101<Real>& set, uint32_t n, cudaStream_t* streams,
               int gpus) {
  return k.ready && streams == nullptr && gpus <= 1 && k.positions == set.positions &&
         k.status == set.status && k.index == set.index && k.cellStart == set.cellStart &&
         k.count == n;
}

template <class Real>
Set101<Real> set_of(const uint32_t* status, const Real4<Real>* positions,
                    const Real4<Real>* velocities, const Real* densities, const Real* pressures,
                    const Real* sound_speeds, const uint32_t* parts, const uint32_t* index,
                    const uint32_t* start, const uint32_t* end, const Real* properties) {
  return Set101<Real>{status, positions, velocities, densities, pressures, sound_speeds,
                      parts,  index,     start,      end,       properties};
}

// A density launcher; `params` is copied only by the main-set launcher.
template <class Real, bool Images>
void density(const char* kernel, const Set101<Real>& set, Real* rates, int dimension, uint32_t n,
             const SPHParamsBlock<Real>* params, cudaStream_t* streams, int gpu, int gpus,
             int line) {
  const cudaStream_t stream = begin({kernel, kModule, line}, streams);
  if (params != nullptr) copy_params(module_block<Real>(), *params, streams);
  const uint32_t count = gpus > 0 ? static_cast<uint32_t>(gpus) : 1u;
  if (!Images && streams != nullptr) clear(rates, uint64_t{count} * n, streams);
  const Slice slice = gpu_slice(n, static_cast<uint32_t>(gpu), count);
  KeptStore& kept = kept_store[Images ? 1 : 0];
  const bool keep = prepare_kept(kept, set, n, streams, gpus);
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_density<Real, decltype(dim)::value, Images>>(
        slice.count, stream, set, rates, slice.first, slice.count, kept.list, keep);
  });
  kept.ready = keep;
}

template <class Real, bool Images>
void acceleration(const char* kernel, const Set101<Real>& set, const Acceleration101Out<Real>& out,
                  Real dt, int dimension, uint32_t n, cudaStream_t* streams, int gpu, int gpus,
                  int line) {
  const cudaStream_t stream = begin({kernel, kModule, line}, streams);
  const uint32_t count = gpus > 0 ? static_cast<uint32_t>(gpus) : 1u;
  if (!Images) {
    if (streams != nullptr) {
      clear(out.rates, uint64_t{count} * n, streams);
      clear(out.xsph, uint64_t{count} * n, streams);
      clear(out.energyRates, uint64_t{count} * n, streams);
      clear(out.dissipated, uint64_t{count} * n, streams);
    } else {
      // Particles that take no part keep their rates but dissipate nothing.
      clear(out.dissipated, n, nullptr);
    }
  }
  const Slice slice = gpu_slice(n, static_cast<uint32_t>(gpu), count);
  KeptStore& kept = kept_store[Images ? 1 : 0];
  const bool keep = take_kept(kept, set, n, streams, gpus);
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_acceleration<Real, decltype(dim)::value, Images>>(
        slice.count, stream, set, out, dt, slice.first, slice.count, kept.list, keep);
  });
  release_kept(kept);
}

}  // namespace

extern "C" {

void kernelSPHDensity(const uint32_t* status, const float4* sortedPositions,
                      const float4* sortedVelocities, const float* sortedDensities, const float*,
                      float* densityRates, float, const uint32_t* index, const uint32_t* cellStart,
                      const uint32_t* cellEnd, const float*, int dimension, uint32_t n, uint32_t,
                      SPHParams params, cudaStream_t* streams, int gpu, int gpus) {
  density<float, false>(
      "kernel_sph_density",
      set_of<float>(status, sortedPositions, sortedVelocities, sortedDensities, nullptr, nullptr,
                    nullptr, index, cellStart, cellEnd, nullptr),
      densityRates, dimension, n, &params, streams, gpu, gpus, __LINE__);
}
void kernelSPHDensity_d(const uint32_t* status, const double4* sortedPositions,
                        const double4* sortedVelocities, const double* sortedDensities,
                        const double*, double* densityRates, double, const uint32_t* index,
                        const uint32_t* cellStart, const uint32_t* cellEnd, const double*,
                        int dimension, uint32_t n, uint32_t, SPHParams_d params,
                        cudaStream_t* streams, int gpu, int gpus) {
  density<double, false>(
      "kernel_sph_density",
      set_of<double>(status, sortedPositions, sortedVelocities, sortedDensities, nullptr, nullptr,
                     nullptr, index, cellStart, cellEnd, nullptr),
      densityRates, dimension, n, &params, streams, gpu, gpus, __LINE__);
}

void kernelSPHDensityBoundaryCondition(const uint32_t* status, const float4* sortedPositions,
                                       const float4* sortedVelocities, const float* sortedDensities,
                                       const float*, float* densityRates, float,
                                       const uint32_t* index, const uint32_t* cellStart,
                                       const uint32_t* cellEnd, const float*, int dimension,
                                       uint32_t n, uint32_t, cudaStream_t* streams, int gpu,
                                       int gpus, uint32_t) {
  density<float, true>("kernel_sph_density_boundary_condition",
                       set_of<float>(status, sortedPositions, sortedVelocities, sortedDensities,
                                     nullptr, nullptr, nullptr, index, cellStart, cellEnd, nullptr),
                       densityRates, dimension, n, nullptr, streams, gpu, gpus, __LINE__);
}
void kernelSPHDensityBoundaryCondition_d(const uint32_t* status, const double4* sortedPositions,
                                         const double4* sortedVelocities,
                                         const double* sortedDensities, const double*,
                                         double* densityRates, double, const uint32_t* index,
                                         const uint32_t* cellStart, const uint32_t* cellEnd,
                                         const double*, int dimension, uint32_t n, uint32_t,
                                         cudaStream_t* streams, int gpu, int gpus, uint32_t) {
  density<double, true>(
      "kernel_sph_density_boundary_condition",
      set_of<double>(status, sortedPositions, sortedVelocities, sortedDensities, nullptr, nullptr,
                     nullptr, index, cellStart, cellEnd, nullptr),
      densityRates, dimension, n, nullptr, streams, gpu, gpus, __LINE__);
}

void kernelSPHAcceleration(const uint32_t* status, const float4* sortedPositions,
                           const float4* sortedVelocities, const float* sortedDensities,
                           const float* sortedPressures, const float*, float dt,
                           const float* sortedSoundSpeeds, const uint32_t* sortedParts,
                           float4* rates, float* energyRates, float* dissipated, float4* xsph,
                           const uint32_t* index, const uint32_t* cellStart,
                           const uint32_t* cellEnd, const float* properties, int dimension,
                           uint32_t n, uint32_t, cudaStream_t* streams, int gpu, int gpus) {
  acceleration<float, false>(
      "kernel_sph_acceleration",
      set_of<float>(status, sortedPositions, sortedVelocities, sortedDensities, sortedPressures,
                    sortedSoundSpeeds, sortedParts, index, cellStart, cellEnd, properties),
      {rates, energyRates, dissipated, xsph}, dt, dimension, n, streams, gpu, gpus, __LINE__);
}
void kernelSPHAcceleration_d(const uint32_t* status, const double4* sortedPositions,
                             const double4* sortedVelocities, const double* sortedDensities,
                             const double* sortedPressures, const double*, double dt,
                             const double* sortedSoundSpeeds, const uint32_t* sortedParts,
                             double4* rates, double* energyRates, double* dissipated, double4* xsph,
                             const uint32_t* index, const uint32_t* cellStart,
                             const uint32_t* cellEnd, const double* properties, int dimension,
                             uint32_t n, uint32_t, cudaStream_t* streams, int gpu, int gpus) {
  acceleration<double, false>(
      "kernel_sph_acceleration",
      set_of<double>(status, sortedPositions, sortedVelocities, sortedDensities, sortedPressures,
                     sortedSoundSpeeds, sortedParts, index, cellStart, cellEnd, properties),
      {rates, energyRates, dissipated, xsph}, dt, dimension, n, streams, gpu, gpus, __LINE__);
}

void kernelSPHAccelerationBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float* sortedDensities, const float* sortedPressures, const float*, float dt,
    const float* sortedSoundSpeeds, const uint32_t* sortedParts, float4* rates, float* energyRates,
    float* dissipated, float4* xsph, const uint32_t* index, const uint32_t* cellStart,
    const uint32_t* cellEnd, const float* properties, int dimension, uint32_t n, uint32_t,
    cudaStream_t* streams, int gpu, int gpus, uint32_t) {
  acceleration<float, true>(
      "kernel_sph_acceleration_boundary_condition",
      set_of<float>(status, sortedPositions, sortedVelocities, sortedDensities, sortedPressures,
                    sortedSoundSpeeds, sortedParts, index, cellStart, cellEnd, properties),
      {rates, energyRates, dissipated, xsph}, dt, dimension, n, streams, gpu, gpus, __LINE__);
}
void kernelSPHAccelerationBoundaryCondition_d(
    const uint32_t* status, const double4* sortedPositions, const double4* sortedVelocities,
    const double* sortedDensities, const double* sortedPressures, const double*, double dt,
    const double* sortedSoundSpeeds, const uint32_t* sortedParts, double4* rates,
    double* energyRates, double* dissipated, double4* xsph, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, const double* properties, int dimension,
    uint32_t n, uint32_t, cudaStream_t* streams, int gpu, int gpus, uint32_t) {
  acceleration<double, true>(
      "kernel_sph_acceleration_boundary_condition",
      set_of<double>(status, sortedPositions, sortedVelocities, sortedDensities, sortedPressures,
                     sortedSoundSpeeds, sortedParts, index, cellStart, cellEnd, properties),
      {rates, energyRates, dissipated, xsph}, dt, dimension, n, streams, gpu, gpus, __LINE__);
}

}  // extern "C"
