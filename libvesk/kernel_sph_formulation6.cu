// The Nerivald-ALE fluid module (formulation 6): the renormalisation matrix
// with its same-part neighbour count (the free-surface detection), the
// shifting, XSPH and free-surface normal sums, the reference velocity, and
// the momentum, density, energy and volume rates; the sums each also over
// the mirror images of the boundary set. The per-thread work is in
// ale_bodies.h; the eigenvalue launcher is kernel_sph_renormalisation_matrix.cu.
// The cross-GPU launchers at the end add the sums over another GPU's
// neighbours (ale_mgpu_bodies.h).
#include "ale_bodies.h"
#include "ale_mgpu_bodies.h"
#include "device/device.h"
#include "module_frame.h"
#include "vesk.h"

namespace {

using namespace vesk;

constexpr const char* kModule = "src/kernel_sph_formulation6.cu";

// The step's parameter block, copied by the renormalisation launcher; the
// other launchers of the step read that copy.
KESTROM_MODULE_PARAMS()

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_renormalized_ale(Set101<Real> set, MatrixOut<Real> out, uint32_t first,
                                            uint32_t n) {
  KESTROM_THREAD_INDEX(t, n)
  renormalized_body<Real, Dim, Images, ale::kRule>(first + t, set, module_params<Real>(), out);
}

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_na_xsph_ale(Set101<Real> set, ShiftOut<Real> out, uint32_t first,
                                       uint32_t n) {
  KESTROM_THREAD_INDEX(t, n)
  na_xsph_body<Real, Dim, Images>(first + t, set, module_params<Real>(), out);
}

template <class Real>
struct VelrefArrays {
  const uint32_t* status;
  const Real4<Real>* shifting;
  const Real4<Real>* xsph;
  const Real4<Real>* normals;
  const Real4<Real>* velocities;
  const Real4<Real>* positions;
  const Real* surface;
  Real4<Real>* references;
};

template <class Real>
__global__ void kernel_sph_vel_ref_ale(VelrefArrays<Real> a, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) {
    if (a.status[i] == 0) {
      a.references[i] =
          reference_velocity(a.velocities[i], a.positions[i].w, a.surface[i], a.shifting[i],
                             a.xsph[i], a.normals[i], module_params<Real>().sound_speed);
    }
  }
}

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_momentum_renormalized_ale(Set101<Real> set, AleFields<Real> fields,
                                                     AleMomentumOut<Real> out, Real dt,
                                                     uint32_t first, uint32_t n) {
  KESTROM_THREAD_INDEX(t, n)
  ale_momentum_body<Real, Dim, Images>(first + t, set, fields, module_params<Real>(), dt, out);
}

template <class Real, int Dim>
__global__ void kernel_sph_momentum_renormalized_ale_signed_distance(Set101<Real> set,
                                                                     AleFields<Real> fields,
                                                                     AleMomentumOut<Real> out,
                                                                     Real dt, const Real* distances,
                                                                     uint32_t first, uint32_t n) {
  KESTROM_THREAD_INDEX(t, n)
  ale_wall_ghost_body<Real, Dim>(first + t, set, fields, module_params<Real>(), dt, distances, out);
}

template <class Real, int Dim>
__global__ void kernel_sph_na_xsph_ale_fe(Set101<Real> set, FaceGrid<Real> grid, ShiftOut<Real> out,
                                          uint32_t first, uint32_t n) {
  KESTROM_THREAD_INDEX(t, n)
  na_xsph_face_body<Real, Dim>(first + t, set, module_params<Real>(), grid, out);
}

template <class Real, int Dim>
__global__ void kernel_sph_momentum_renormalized_ale_fe(Set101<Real> set, AleFields<Real> fields,
                                                        AleMomentumOut<Real> out, Real dt,
                                                        FaceGrid<Real> grid, uint32_t first,
                                                        uint32_t n) {
  KESTROM_THREAD_INDEX(t, n)
  ale_momentum_face_body<Real, Dim>(first + t, set, fields, module_params<Real>(), dt, grid, out);
}

template <class Real, bool Images>
void renormalized(const char* kernel, const Set101<Real>& set, Real3<Real>* diag, Real3<Real>* off,
                  Real* count, int dimension, uint32_t n, const SPHParamsBlock<Real>* params,
                  cudaStream_t* streams, int gpu, int gpus, uint32_t slice_length, int line) {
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
    launch_kernel<kernel_sph_renormalized_ale<Real, decltype(dim)::value, Images>>(
        l.threads.count, l.stream, set, out, l.threads.first, l.threads.count);
  });
}

template <class Real, bool Images>
void na_xsph(const char* kernel, const Set101<Real>& set, const ShiftOut<Real>& sums, int dimension,
             uint32_t n, cudaStream_t* streams, int gpu, int gpus, uint32_t slice_length,
             int line) {
  const Launch l = launch_of({kernel, kModule, line}, streams, n, gpu, gpus, slice_length);
  if (!Images && streams != nullptr) {
    const uint64_t all = uint64_t{gpu_count(gpus)} * n;
    clear(sums.shifting, all, streams);
    clear(sums.xsph, all, streams);
    clear(sums.normals, all, streams);
  }
  ShiftOut<Real> out = sums;
  out.slice = l.slice;
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_na_xsph_ale<Real, decltype(dim)::value, Images>>(
        l.threads.count, l.stream, set, out, l.threads.first, l.threads.count);
  });
}

template <class Real>
void velref(const VelrefArrays<Real>& a, uint32_t n, cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_sph_vel_ref_ale", kModule, line}, streams);
  launch_kernel<kernel_sph_vel_ref_ale<Real>>(n, stream, a, n);
}

template <class Real, bool Images>
void momentum(const char* kernel, const Set101<Real>& set, const AleFields<Real>& fields,
              const AleMomentumOut<Real>& outputs, Real dt, int dimension, uint32_t n,
              cudaStream_t* streams, int gpu, int gpus, uint32_t slice_length, int line) {
  const Launch l = launch_of({kernel, kModule, line}, streams, n, gpu, gpus, slice_length);
  if (!Images) {
    if (streams != nullptr) {
      const uint64_t all = uint64_t{gpu_count(gpus)} * n;
      clear(outputs.force, all, streams);
      clear(outputs.densityRates, all, streams);
      clear(outputs.energyRates, all, streams);
      clear(outputs.dissipated, all, streams);
      clear(outputs.volumeRates, all, streams);
    } else {
      clear(outputs.dissipated, n, nullptr);
    }
  }
  AleMomentumOut<Real> out = outputs;
  out.slice = l.slice;
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_momentum_renormalized_ale<Real, decltype(dim)::value, Images>>(
        l.threads.count, l.stream, set, fields, out, dt, l.threads.first, l.threads.count);
  });
}

template <class Real>
void wall_ghosts(const Set101<Real>& set, const AleFields<Real>& fields,
                 const AleMomentumOut<Real>& outputs, Real dt, const Real* distances, int dimension,
                 uint32_t n, cudaStream_t* streams, int gpu, int gpus, int line) {
  const Launch l =
      launch_of({"kernel_sph_momentum_renormalized_ALE_signed_distance", kModule, line}, streams, n,
                gpu, gpus, n);
  AleMomentumOut<Real> out = outputs;
  out.slice = l.slice;
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_momentum_renormalized_ale_signed_distance<Real, decltype(dim)::value>>(
        l.threads.count, l.stream, set, fields, out, dt, distances, l.threads.first,
        l.threads.count);
  });
}

template <class Real>
void face_shift(const Set101<Real>& set, const FaceGrid<Real>& grid, const ShiftOut<Real>& sums,
                int dimension, uint32_t n, cudaStream_t* streams, int gpu, int gpus,
                uint32_t slice_length, int line) {
  const Launch l = launch_of({"kernel_sph_na_xsph_ale_FE_boundary_condition", kModule, line},
                             streams, n, gpu, gpus, slice_length);
  ShiftOut<Real> out = sums;
  out.slice = l.slice;
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_na_xsph_ale_fe<Real, decltype(dim)::value>>(
        l.threads.count, l.stream, set, grid, out, l.threads.first, l.threads.count);
  });
}

template <class Real>
void face_momentum(const Set101<Real>& set, const AleFields<Real>& fields,
                   const AleMomentumOut<Real>& outputs, Real dt, const FaceGrid<Real>& grid,
                   int dimension, uint32_t n, cudaStream_t* streams, int gpu, int gpus,
                   uint32_t slice_length, int line) {
  const Launch l =
      launch_of({"kernel_sph_momentum_renormalized_ALE_FE_boundary_condition", kModule, line},
                streams, n, gpu, gpus, slice_length);
  AleMomentumOut<Real> out = outputs;
  out.slice = l.slice;
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_momentum_renormalized_ale_fe<Real, decltype(dim)::value>>(
        l.threads.count, l.stream, set, fields, out, dt, grid, l.threads.first, l.threads.count);
  });
}

}  // namespace

// The launchers of both precisions share their bodies through these macros
// of their argument lists.
#define KESTROM_ALE_MATRIX(R, R3, R4)                                                          \
  const uint32_t *status, const R4 *sortedPositions, const R4 *sortedVelocities,               \
      const R *sortedDensities, R3 *renormDiagonal, R3 *renormOffDiagonal, R *neighbourCounts, \
      const uint32_t *sortedParts, const uint32_t *index, const uint32_t *cellStart,           \
      const uint32_t *cellEnd, int dimension, uint32_t n, uint32_t
#define KESTROM_ALE_MATRIX_SET(R)                                                              \
  Set101<R>{status,      sortedPositions, sortedVelocities, sortedDensities, nullptr, nullptr, \
            sortedParts, index,           cellStart,        cellEnd,         nullptr},         \
      renormDiagonal, renormOffDiagonal, neighbourCounts, dimension, n
#define KESTROM_ALE_SHIFT(R, R3, R4)                                                      \
  const uint32_t *status, const R4 *sortedPositions, const R4 *sortedVelocities,          \
      const R *sortedDensities, const R3 *, const R3 *, const R *, const uint32_t *index, \
      const uint32_t *cellStart, const uint32_t *cellEnd, R4 *shiftingSums, R4 *xsphSums, \
      R4 *normalSums, int dimension, uint32_t n, uint32_t
#define KESTROM_ALE_SHIFT_SET(R)                                                           \
  Set101<R>{status,  sortedPositions, sortedVelocities, sortedDensities, nullptr, nullptr, \
            nullptr, index,           cellStart,        cellEnd,         nullptr},         \
      ShiftOut<R>{shiftingSums, xsphSums, normalSums, 0u}, dimension, n
#define KESTROM_ALE_MOMENTUM(R, R3, R4)                                                          \
  const uint32_t *status, const R4 *sortedPositions, const R4 *sortedVelocities,                 \
      const R4 *references, const R *sortedVolumes, const R *sortedDensities, R dt,              \
      const R *sortedPressures, const R *sortedEnergies, const R *sortedSoundSpeeds, const R3 *, \
      const R3 *, R4 *rates, R *densityRates, R *energyRates, R *dissipated, R *volumeRates,     \
      const uint32_t *sortedParts, const R *partProperties, const uint32_t *index,               \
      const uint32_t *cellStart, const uint32_t *cellEnd, int dimension, uint32_t n, uint32_t
#define KESTROM_ALE_MOMENTUM_SET(R)                                                         \
  Set101<R>{status,          sortedPositions,   sortedVelocities, sortedDensities,          \
            sortedPressures, sortedSoundSpeeds, sortedParts,      index,                    \
            cellStart,       cellEnd,           partProperties},                            \
      AleFields<R>{sortedEnergies, sortedVolumes, references},                              \
      AleMomentumOut<R>{rates, densityRates, energyRates, dissipated, volumeRates, 0u}, dt, \
      dimension, n

extern "C" {

void kernelSPHRenormalizedAle(KESTROM_ALE_MATRIX(float, float3, float4), SPHParams params,
                              cudaStream_t* streams, int gpu, int gpus) {
  renormalized<float, false>("kernel_sph_renormalized_ALE", KESTROM_ALE_MATRIX_SET(float), &params,
                             streams, gpu, gpus, n, __LINE__);
}
void kernelSPHRenormalizedAle_d(KESTROM_ALE_MATRIX(double, double3, double4), SPHParams_d params,
                                cudaStream_t* streams, int gpu, int gpus) {
  renormalized<double, false>("kernel_sph_renormalized_ALE", KESTROM_ALE_MATRIX_SET(double),
                              &params, streams, gpu, gpus, n, __LINE__);
}
void kernelSPHRenormalizedAleBoundaryCondition(KESTROM_ALE_MATRIX(float, float3, float4),
                                               cudaStream_t* streams, int gpu, int gpus,
                                               uint32_t sliceLength) {
  renormalized<float, true>("kernel_sph_renormalized_ALE_boundary_condition",
                            KESTROM_ALE_MATRIX_SET(float), nullptr, streams, gpu, gpus, sliceLength,
                            __LINE__);
}
void kernelSPHRenormalizedAleBoundaryCondition_d(KESTROM_ALE_MATRIX(double, double3, double4),
                                                 cudaStream_t* streams, int gpu, int gpus,
                                                 uint32_t sliceLength) {
  renormalized<double, true>("kernel_sph_renormalized_ALE_boundary_condition",
                             KESTROM_ALE_MATRIX_SET(double), nullptr, streams, gpu, gpus,
                             sliceLength, __LINE__);
}

void kernelSPHNaXsphAle(KESTROM_ALE_SHIFT(float, float3, float4), cudaStream_t* streams, int gpu,
                        int gpus) {
  na_xsph<float, false>("kernel_sph_na_xsph_ale", KESTROM_ALE_SHIFT_SET(float), streams, gpu, gpus,
                        n, __LINE__);
}
void kernelSPHNaXsphAle_d(KESTROM_ALE_SHIFT(double, double3, double4), cudaStream_t* streams,
                          int gpu, int gpus) {
  na_xsph<double, false>("kernel_sph_na_xsph_ale", KESTROM_ALE_SHIFT_SET(double), streams, gpu,
                         gpus, n, __LINE__);
}
void kernelSPHNaXsphAleBoundaryCondition(KESTROM_ALE_SHIFT(float, float3, float4),
                                         cudaStream_t* streams, int gpu, int gpus,
                                         uint32_t sliceLength) {
  na_xsph<float, true>("kernel_sph_na_xsph_ale_boundary_condition", KESTROM_ALE_SHIFT_SET(float),
                       streams, gpu, gpus, sliceLength, __LINE__);
}
void kernelSPHNaXsphAleBoundaryCondition_d(KESTROM_ALE_SHIFT(double, double3, double4),
                                           cudaStream_t* streams, int gpu, int gpus,
                                           uint32_t sliceLength) {
  na_xsph<double, true>("kernel_sph_na_xsph_ale_boundary_condition", KESTROM_ALE_SHIFT_SET(double),
                        streams, gpu, gpus, sliceLength, __LINE__);
}

void kernelSPHVelrefAle(const uint32_t* status, const float4* shiftingSums, const float4* xsphSums,
                        const float4* normalSums, const float4* velocities, const float4* positions,
                        const float* freeSurface, float4* references, uint32_t n,
                        cudaStream_t* streams, int) {
  velref<float>(
      {status, shiftingSums, xsphSums, normalSums, velocities, positions, freeSurface, references},
      n, streams, __LINE__);
}
void kernelSPHVelrefAle_d(const uint32_t* status, const double4* shiftingSums,
                          const double4* xsphSums, const double4* normalSums,
                          const double4* velocities, const double4* positions,
                          const double* freeSurface, double4* references, uint32_t n,
                          cudaStream_t* streams, int) {
  velref<double>(
      {status, shiftingSums, xsphSums, normalSums, velocities, positions, freeSurface, references},
      n, streams, __LINE__);
}

void kernelSPHMomentumRenormalizedAle(KESTROM_ALE_MOMENTUM(float, float3, float4),
                                      cudaStream_t* streams, int gpu, int gpus) {
  momentum<float, false>("kernel_sph_momentum_renormalized_ALE", KESTROM_ALE_MOMENTUM_SET(float),
                         streams, gpu, gpus, n, __LINE__);
}
void kernelSPHMomentumRenormalizedAle_d(KESTROM_ALE_MOMENTUM(double, double3, double4),
                                        cudaStream_t* streams, int gpu, int gpus) {
  momentum<double, false>("kernel_sph_momentum_renormalized_ALE", KESTROM_ALE_MOMENTUM_SET(double),
                          streams, gpu, gpus, n, __LINE__);
}
void kernelSPHMomentumRenormalizedAleBoundaryCondition(KESTROM_ALE_MOMENTUM(float, float3, float4),
                                                       cudaStream_t* streams, int gpu, int gpus,
                                                       uint32_t sliceLength) {
  momentum<float, true>("kernel_sph_momentum_renormalized_ALE_boundary_condition",
                        KESTROM_ALE_MOMENTUM_SET(float), streams, gpu, gpus, sliceLength, __LINE__);
}
void kernelSPHMomentumRenormalizedAleBoundaryCondition_d(KESTROM_ALE_MOMENTUM(double, double3,
                                                                              double4),
                                                         cudaStream_t* streams, int gpu, int gpus,
                                                         uint32_t sliceLength) {
  momentum<double, true>("kernel_sph_momentum_renormalized_ALE_boundary_condition",
                         KESTROM_ALE_MOMENTUM_SET(double), streams, gpu, gpus, sliceLength,
                         __LINE__);
}

void kernelSPHMomentumRenormalizedAleSignedDistance(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    const float4* references, const float* sortedVolumes, const float* sortedDensities, float dt,
    float, const float* sortedPressures, const float* sortedEnergies,
    const float* sortedSoundSpeeds, const float3*, const float3*, float4* rates,
    float* densityRates, float* energyRates, float* dissipated, float* volumeRates,
    const uint32_t* sortedParts, const float* partProperties, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t,
    const float* distances, const float*, cudaStream_t* streams, int gpu, int gpus) {
  wall_ghosts<float>(
      Set101<float>{status, sortedPositions, sortedVelocities, sortedDensities, sortedPressures,
                    sortedSoundSpeeds, sortedParts, index, cellStart, cellEnd, partProperties},
      AleFields<float>{sortedEnergies, sortedVolumes, references},
      AleMomentumOut<float>{rates, densityRates, energyRates, dissipated, volumeRates, 0u}, dt,
      distances, dimension, n, streams, gpu, gpus, __LINE__);
}

void kernelSPHNaXsphAleFEBoundaryCondition(
    const uint32_t* status, const float4* sortedPositions, const float4* sortedVelocities,
    float4* shiftingSums, float4* xsphSums, float4* normalSums, const float* sortedDensities,
    const float3*, const float3*, const float*, const uint32_t* index, const uint32_t* cellStart,
    const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t, const uint32_t* faceCellStart,
    const uint32_t* faceCellEnd, const uint32_t* faceIds, const int32_t* faces, const float* nodes,
    int searchRange, cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength) {
  face_shift<float>(Set101<float>{status, sortedPositions, sortedVelocities, sortedDensities,
                                  nullptr, nullptr, nullptr, index, cellStart, cellEnd, nullptr},
                    FaceGrid<float>{faceCellStart, faceCellEnd, faceIds, faces, nodes, searchRange},
                    ShiftOut<float>{shiftingSums, xsphSums, normalSums, 0u}, dimension, n, streams,
                    gpu, gpus, sliceLength, __LINE__);
}

void kernelSPHMomentumRenormalizedAleFEBoundaryCondition(
    KESTROM_ALE_MOMENTUM(float, float3, float4), const uint32_t* faceCellStart,
    const uint32_t* faceCellEnd, const uint32_t* faceIds, const int32_t* faces, const float* nodes,
    int searchRange, cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength) {
  face_momentum<float>(
      Set101<float>{status, sortedPositions, sortedVelocities, sortedDensities, sortedPressures,
                    sortedSoundSpeeds, sortedParts, index, cellStart, cellEnd, partProperties},
      AleFields<float>{sortedEnergies, sortedVolumes, references},
      AleMomentumOut<float>{rates, densityRates, energyRates, dissipated, volumeRates, 0u}, dt,
      FaceGrid<float>{faceCellStart, faceCellEnd, faceIds, faces, nodes, searchRange}, dimension, n,
      streams, gpu, gpus, sliceLength, __LINE__);
}

}  // extern "C"

// Cross-GPU sums -------------------------------------------------------------

namespace {

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_renormalized_ale_mgpu(Set101<Real> local, Set101<Real> remote,
                                                 const uint32_t* remoteParts, MatrixOut<Real> out,
                                                 uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  renormalized_mgpu_body<Real, Dim, Images>(i, local, remote, remoteParts, module_params<Real>(),
                                            out);
}

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_na_xsph_ale_mgpu(Set101<Real> local, Set101<Real> remote,
                                            ShiftOut<Real> out, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  na_xsph_mgpu_body<Real, Dim, Images>(i, local, remote, module_params<Real>(), out);
}

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_momentum_renormalized_ale_mgpu(Set101<Real> local,
                                                          AleFields<Real> fields,
                                                          AleRemote<Real> remote,
                                                          AleMomentumOut<Real> out, Real dt,
                                                          uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  ale_momentum_mgpu_body<Real, Dim, Images>(i, local, fields, remote, module_params<Real>(), dt,
                                            out);
}

// The cross-GPU launches: the pending-error check, then the launch on the
// caller's stream; no block copy, no clearing, no wait (the outputs are
// added to after the local sums queued before on the same stream).
template <class Real, bool Images>
void renormalized_mgpu(const char* kernel, const Set101<Real>& local, const Set101<Real>& remote,
                       const uint32_t* remoteParts, const MatrixOut<Real>& out, int dimension,
                       uint32_t n, cudaStream_t stream, int line) {
  __checkMsg(kernel, kModule, line);
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_renormalized_ale_mgpu<Real, decltype(dim)::value, Images>>(
        n, stream, local, remote, remoteParts, out, n);
  });
}

template <class Real, bool Images>
void na_xsph_mgpu(const char* kernel, const Set101<Real>& local, const Set101<Real>& remote,
                  const ShiftOut<Real>& out, int dimension, uint32_t n, cudaStream_t stream,
                  int line) {
  __checkMsg(kernel, kModule, line);
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_na_xsph_ale_mgpu<Real, decltype(dim)::value, Images>>(n, stream, local,
                                                                                   remote, out, n);
  });
}

template <class Real, bool Images>
void momentum_mgpu(const char* kernel, const Set101<Real>& local, const AleFields<Real>& fields,
                   const AleRemote<Real>& remote, const AleMomentumOut<Real>& out, Real dt,
                   int dimension, uint32_t n, cudaStream_t stream, int line) {
  __checkMsg(kernel, kModule, line);
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_momentum_renormalized_ale_mgpu<Real, decltype(dim)::value, Images>>(
        n, stream, local, fields, remote, out, dt, n);
  });
}

}  // namespace

// The argument lists of the cross-GPU launchers, shared by both precisions
// and by each launcher's boundary twin.
#define KESTROM_ALE_MATRIX_MGPU(R, R3, R4)                                                       \
  const uint32_t *status, const R4 *sortedPositions, const R4 *, const R *,                      \
      const uint32_t *sortedParts, const uint32_t *remoteStatus, const R4 *remotePositions,      \
      const R4 *remoteVelocities, const R *remoteDensities, const uint32_t *remoteParts,         \
      R3 *renormDiagonal, R3 *renormOffDiagonal, R *neighbourCounts, const uint32_t *index,      \
      const uint32_t *remoteCellStart, const uint32_t *remoteCellEnd, int dimension, uint32_t n, \
      cudaStream_t stream
#define KESTROM_ALE_MATRIX_MGPU_SETS(R)                                                       \
  Set101<R>{status,      sortedPositions, nullptr, nullptr, nullptr, nullptr,                 \
            sortedParts, index,           nullptr, nullptr, nullptr},                         \
      Set101<R>{                                                                              \
          remoteStatus, remotePositions, remoteVelocities, remoteDensities, nullptr, nullptr, \
          nullptr,      nullptr,         remoteCellStart,  remoteCellEnd,   nullptr},         \
      remoteParts, MatrixOut<R>{renormDiagonal, renormOffDiagonal, neighbourCounts, 0u},      \
      dimension, n, stream
#define KESTROM_ALE_SHIFT_MGPU(R, R3, R4)                                                          \
  const uint32_t *status, const R4 *sortedPositions, const R4 *sortedVelocities,                   \
      const R *sortedDensities, const R3 *, const R3 *, const uint32_t *remoteStatus,              \
      const R4 *remotePositions, const R4 *remoteVelocities, const R *remoteDensities, const R3 *, \
      const R3 *, const R *, const uint32_t *index, const uint32_t *remoteCellStart,               \
      const uint32_t *remoteCellEnd, R4 *shiftingSums, R4 *xsphSums, R4 *normalSums,               \
      int dimension, uint32_t n, cudaStream_t stream
#define KESTROM_ALE_SHIFT_MGPU_SETS(R)                                                        \
  Set101<R>{status,  sortedPositions, sortedVelocities, sortedDensities, nullptr, nullptr,    \
            nullptr, index,           nullptr,          nullptr,         nullptr},            \
      Set101<R>{                                                                              \
          remoteStatus, remotePositions, remoteVelocities, remoteDensities, nullptr, nullptr, \
          nullptr,      nullptr,         remoteCellStart,  remoteCellEnd,   nullptr},         \
      ShiftOut<R>{shiftingSums, xsphSums, normalSums, 0u}, dimension, n, stream
#define KESTROM_ALE_MOMENTUM_MGPU(R, R3, R4)                                                     \
  const uint32_t *status, const R4 *sortedPositions, const R4 *sortedVelocities,                 \
      const R4 *references, const R *sortedVolumes, const R *sortedDensities,                    \
      const R *sortedPressures, const R *sortedEnergies, const R *sortedSoundSpeeds, const R3 *, \
      const R3 *, const uint32_t *sortedParts, const uint32_t *remoteStatus,                     \
      const R4 *remotePositions, const R4 *remoteVelocities, const R4 *remoteReferences,         \
      const R *remoteVolumes, const R *remoteDensities, const R *remotePressures,                \
      const R *remoteEnergies, const R *remoteSoundSpeeds, const R3 *, const R3 *,               \
      const uint32_t *remoteParts, const R *partProperties, R4 *rates, R *densityRates,          \
      R *energyRates, R *dissipated, R *volumeRates, const uint32_t *index,                      \
      const uint32_t *remoteCellStart, const uint32_t *remoteCellEnd, R dt, int dimension,       \
      uint32_t n, cudaStream_t stream
#define KESTROM_ALE_MOMENTUM_MGPU_SETS(R)                                                      \
  Set101<R>{status,          sortedPositions,   sortedVelocities, sortedDensities,             \
            sortedPressures, sortedSoundSpeeds, sortedParts,      index,                       \
            nullptr,         nullptr,           partProperties},                               \
      AleFields<R>{sortedEnergies, sortedVolumes, references},                                 \
      AleRemote<R>{Set101<R>{remoteStatus, remotePositions, remoteVelocities, remoteDensities, \
                             remotePressures, remoteSoundSpeeds, remoteParts, nullptr,         \
                             remoteCellStart, remoteCellEnd, partProperties},                  \
                   AleFields<R>{remoteEnergies, remoteVolumes, remoteReferences}},             \
      AleMomentumOut<R>{rates, densityRates, energyRates, dissipated, volumeRates, 0u}, dt,    \
      dimension, n, stream

extern "C" {

void kernelSPHRenormalizedAleMGPU(KESTROM_ALE_MATRIX_MGPU(float, float3, float4)) {
  renormalized_mgpu<float, false>("kernel_sph_renormalized_ALE_mgpu",
                                  KESTROM_ALE_MATRIX_MGPU_SETS(float), __LINE__);
}
void kernelSPHRenormalizedAleMGPU_d(KESTROM_ALE_MATRIX_MGPU(double, double3, double4)) {
  renormalized_mgpu<double, false>("kernel_sph_renormalized_ALE_mgpu",
                                   KESTROM_ALE_MATRIX_MGPU_SETS(double), __LINE__);
}
void kernelSPHRenormalizedAleBoundaryConditionMGPU(KESTROM_ALE_MATRIX_MGPU(float, float3, float4)) {
  renormalized_mgpu<float, true>("kernel_sph_renormalized_ALE_boundary_condition_mgpu",
                                 KESTROM_ALE_MATRIX_MGPU_SETS(float), __LINE__);
}
void kernelSPHRenormalizedAleBoundaryConditionMGPU_d(KESTROM_ALE_MATRIX_MGPU(double, double3,
                                                                             double4)) {
  renormalized_mgpu<double, true>("kernel_sph_renormalized_ALE_boundary_condition_mgpu",
                                  KESTROM_ALE_MATRIX_MGPU_SETS(double), __LINE__);
}

void kernelSPHNaXsphAleMGPU(KESTROM_ALE_SHIFT_MGPU(float, float3, float4)) {
  na_xsph_mgpu<float, false>("kernel_sph_na_xsph_ale_mgpu", KESTROM_ALE_SHIFT_MGPU_SETS(float),
                             __LINE__);
}
void kernelSPHNaXsphAleMGPU_d(KESTROM_ALE_SHIFT_MGPU(double, double3, double4)) {
  na_xsph_mgpu<double, false>("kernel_sph_na_xsph_ale_mgpu", KESTROM_ALE_SHIFT_MGPU_SETS(double),
                              __LINE__);
}
void kernelSPHNaXsphAleBoundaryConditionMGPU(KESTROM_ALE_SHIFT_MGPU(float, float3, float4)) {
  na_xsph_mgpu<float, true>("kernel_sph_na_xsph_ale_boundary_condition_mgpu",
                            KESTROM_ALE_SHIFT_MGPU_SETS(float), __LINE__);
}
void kernelSPHNaXsphAleBoundaryConditionMGPU_d(KESTROM_ALE_SHIFT_MGPU(double, double3, double4)) {
  na_xsph_mgpu<double, true>("kernel_sph_na_xsph_ale_boundary_condition_mgpu",
                             KESTROM_ALE_SHIFT_MGPU_SETS(double), __LINE__);
}

void kernelSPHMomentumRenormalizedAleMGPU(KESTROM_ALE_MOMENTUM_MGPU(float, float3, float4)) {
  momentum_mgpu<float, false>("kernel_sph_momentum_renormalized_ALE_mgpu",
                              KESTROM_ALE_MOMENTUM_MGPU_SETS(float), __LINE__);
}
void kernelSPHMomentumRenormalizedAleMGPU_d(KESTROM_ALE_MOMENTUM_MGPU(double, double3, double4)) {
  momentum_mgpu<double, false>("kernel_sph_momentum_renormalized_ALE_mgpu",
                               KESTROM_ALE_MOMENTUM_MGPU_SETS(double), __LINE__);
}
void kernelSPHMomentumRenormalizedAleBoundaryConditionMGPU(KESTROM_ALE_MOMENTUM_MGPU(float, float3,
                                                                                     float4)) {
  momentum_mgpu<float, true>("kernel_sph_momentum_renormalized_ALE_boundary_condition_mgpu",
                             KESTROM_ALE_MOMENTUM_MGPU_SETS(float), __LINE__);
}
void kernelSPHMomentumRenormalizedAleBoundaryConditionMGPU_d(KESTROM_ALE_MOMENTUM_MGPU(double,
                                                                                       double3,
                                                                                       double4)) {
  momentum_mgpu<double, true>("kernel_sph_momentum_renormalized_ALE_boundary_condition_mgpu",
                              KESTROM_ALE_MOMENTUM_MGPU_SETS(double), __LINE__);
}

}  // extern "C"
