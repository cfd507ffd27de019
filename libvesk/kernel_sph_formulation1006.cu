// The Solid Nerivald-ALE module (formulation 1006): renormalisation,
// shifting sums, reference velocity, momentum sums (each also over the
// mirror images of the boundary set), the material update, the stable time
// step and the half-step rotation. The per-thread work is in
// solid_ale_bodies.h and solid_ale_material_bodies.h; the matrix's
// eigenvalue and inverse launchers are in kernel_sph_renormalisation_matrix.cu.
#include <type_traits>

#include "device/device.h"
#include "module_frame.h"
#include "solid_ale_bodies.h"
#include "solid_ale_material_bodies.h"
#include "stress_bodies.h"
#include "vesk.h"
#include "vesk_solid_ale.h"

namespace {

using namespace vesk;
using namespace vesk::ale;

constexpr const char* kModule = "src/kernel_sph_formulation1006.cu";

// The step's parameter block, copied by the renormalisation launcher; the
// other launchers of the step read that copy.
KESTROM_MODULE_PARAMS()

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_renormalized_solid_ale(AleSet<Real> set, MatrixOut<Real> out,
                                                  uint32_t first, uint32_t n) {
  KESTROM_THREAD_INDEX(t, n)
  renormalisation_body<Real, Dim, Images>(first + t, set, module_params<Real>(), out);
}

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_na_xsph_solid_ale(AleSet<Real> set, ShiftOut<Real> out, bool corrected,
                                             uint32_t first, uint32_t n) {
  KESTROM_THREAD_INDEX(t, n)
  shifting_body<Real, Dim, Images>(first + t, set, module_params<Real>(), corrected, out);
}

template <class Real>
__global__ void kernel_sph_vel_ref_solid_ale(VelrefIn<Real> in, Real4<Real>* out, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) velref_body<Real>(i, in, out);
}

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_momentum_renormalized_solid_ale(AleSet<Real> set, MaterialSet<Real> m,
                                                           MomentumOut<Real> out, Real dt,
                                                           uint32_t first, uint32_t n) {
  KESTROM_THREAD_INDEX(t, n) {
    const SPHParamsBlock<Real>& p = module_params<Real>();
    // The history rows and the dissipation plane, the one after "State".
    m.historyCount = p.history_count;
    out.plane = p.state_slot > 0 && p.state_slot < p.history_count
                    ? static_cast<int32_t>(p.state_slot)
                    : -1;
    momentum_body<Real, Dim, Images>(first + t, set, m, p, dt, out);
  }
}

template <class Real, int Dim>
__global__ void kernel_sph_ale_material(MaterialIo<Real> io, Real dt, Real dt_previous, Real time,
                                        uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  ale_material_body<Real, Dim>(i, io, module_params<Real>(), dt, dt_previous, time);
}

template <class Real>
__global__ void kernel_sph_ale_time_step(const Real4<Real>* positions,
                                         const Real4<Real>* velocities, const Real4<Real>* xsph,
                                         const Real* sound, const Real* pressure,
                                         const Real4<Real>* force, Real* out,
                                         const uint32_t* status, const uint32_t* parts,
                                         const Real* properties, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) {
    out[i] = status[i] != 0 ? Real(1e15)
                            : ale_time_step(positions[i], velocities[i], xsph[i], sound[i],
                                            pressure[i], force[i], record_of(properties, parts[i]));
  }
}

template <class Real>
__global__ void kernel_sph_jaumann05(Real4<Real>* diag, Real4<Real>* off, const Real4<Real>* spin,
                                     Real dt, const uint32_t* status, uint32_t n, uint32_t slice) {
  KESTROM_THREAD_INDEX(i, n) jaumann_body<Real>(i, diag, off, spin, dt, status, n, slice);
}

template <class Real>
AleSet<Real> set_of(const uint32_t* status, const Real4<Real>* positions,
                    const Real4<Real>* velocities, const Real* densities, const Real* properties,
                    const uint32_t* parts, const uint32_t* index, const uint32_t* start,
                    const uint32_t* end) {
  return AleSet<Real>{status, positions, velocities, densities, parts,
                      index,  start,     end,        properties};
}

template <class Real, bool Images>
void renormalized(const char* kernel, const AleSet<Real>& set, Real3<Real>* diag, Real3<Real>* off,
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
    launch_kernel<kernel_sph_renormalized_solid_ale<Real, decltype(dim)::value, Images>>(
        l.threads.count, l.stream, set, out, l.threads.first, l.threads.count);
  });
}

template <class Real, bool Images>
void shifting(const char* kernel, const AleSet<Real>& set, ShiftOut<Real> out, bool corrected,
              int dimension, uint32_t n, cudaStream_t* streams, int gpu, int gpus,
              uint32_t slice_length, int line) {
  const Launch l = launch_of({kernel, kModule, line}, streams, n, gpu, gpus, slice_length);
  if (!Images && streams != nullptr) {
    const uint64_t all = uint64_t{gpu_count(gpus)} * n;
    Real4<Real>* const sums[] = {out.shift,      out.xsph,      out.normal,
                                 out.strainDiag, out.strainOff, out.spin};
    for (Real4<Real>* a : sums) clear(a, all, streams);
  }
  out.slice = l.slice;
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_na_xsph_solid_ale<Real, decltype(dim)::value, Images>>(
        l.threads.count, l.stream, set, out, corrected, l.threads.first, l.threads.count);
  });
}

template <class Real, bool Images>
void momentum(const char* kernel, const AleSet<Real>& set, const MaterialSet<Real>& m,
              MomentumOut<Real> out, Real dt, int dimension, uint32_t n, cudaStream_t* streams,
              int gpu, int gpus, uint32_t slice_length, int line) {
  const Launch l = launch_of({kernel, kModule, line}, streams, n, gpu, gpus, slice_length);
  if (!Images) {
    if (streams != nullptr) {
      const uint64_t all = uint64_t{gpu_count(gpus)} * n;
      Real4<Real>* const vectors[] = {out.force, out.diffusionDiag, out.diffusionOff};
      for (Real4<Real>* a : vectors) clear(a, all, streams);
      Real* const values[] = {out.forceAux, out.energyRate, out.dissipated, out.volumeRate};
      for (Real* a : values) clear(a, all, streams);
    } else {
      clear(out.dissipated, n, nullptr);
    }
  }
  out.slice = l.slice;
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_momentum_renormalized_solid_ale<Real, decltype(dim)::value, Images>>(
        l.threads.count, l.stream, set, m, out, dt, l.threads.first, l.threads.count);
  });
}

template <class Real>
void velref(const VelrefIn<Real>& in, Real4<Real>* out, uint32_t n, cudaStream_t* streams,
            int line) {
  const cudaStream_t stream = begin({"kernel_sph_vel_ref_solid_ale", kModule, line}, streams);
  launch_kernel<kernel_sph_vel_ref_solid_ale<Real>>(n, stream, in, out, n);
}

template <class Real>
void material(const MaterialIo<Real>& io, Real dt, Real dt_previous, Real time, int dimension,
              uint32_t n, cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_sph_ale_material", kModule, line}, streams);
  if (dimension == 3) {
    launch_kernel<kernel_sph_ale_material<Real, 3>>(n, stream, io, dt, dt_previous, time, n);
  } else if (dimension == 1 || dimension == 2) {
    launch_kernel<kernel_sph_ale_material<Real, 2>>(n, stream, io, dt, dt_previous, time, n);
  }
}

}  // namespace

// The arguments of both momentum launchers (the boundary form adds the slice
// length) and the call they share.
#define KESTROM_ALE_MOMENTUM_PARAMS(R, R3, R4)                                                     \
  const uint32_t *status, const R4 *positions, const R4 *velocities, const R4 *, const R *volumes, \
      const R *densities, const R4 *stressDiag, const R4 *stressOff, const R *history,             \
      const R *pressures, const R *energies, const R *sound, const R3 *, const R3 *, R4 *force,    \
      R *massRates, R *energyRates, R *dissipated, R *volumeRates, const R4 *strainDiag,           \
      const R4 *strainOff, const R4 *, R4 *diffusionDiag, R4 *diffusionOff, R *planes,             \
      const uint32_t *parts, const R *properties, const uint32_t *index,                           \
      const uint32_t *cellStart, const uint32_t *cellEnd, R dt, int dimension, uint32_t n,         \
      uint32_t stride, cudaStream_t *streams, int gpu, int gpus
#define KESTROM_ALE_MOMENTUM_CALL(R, IMAGES, NAME, SLICE)                                       \
  momentum<R, IMAGES>(NAME,                                                                     \
                      set_of<R>(status, positions, velocities, densities, properties, parts,    \
                                index, cellStart, cellEnd),                                     \
                      {volumes, stressDiag, stressOff, history, pressures, energies, sound, 0}, \
                      {force, massRates, energyRates, dissipated, volumeRates, strainDiag,      \
                       strainOff, diffusionDiag, diffusionOff, planes, stride, -1, 0},          \
                      dt, dimension, n, streams, gpu, gpus, SLICE, __LINE__)

// The float and double launchers share one body each: R the real, R3/R4 its
// vectors, P the block.
#define KESTROM_SOLID_ALE_LAUNCHERS(SUFFIX, R, R3, R4, P)                                          \
  void kernelSPHRenormalizedSolidAle##SUFFIX(                                                      \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* densities,       \
      R3* diag, R3* off, R* counts, const R* properties, const uint32_t* parts,                    \
      const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd, int dimension,    \
      uint32_t n, uint32_t, P params, cudaStream_t* streams, int gpu, int gpus) {                  \
    renormalized<R, false>("kernel_sph_renormalized_Solid_Ale",                                    \
                           set_of<R>(status, positions, velocities, densities, properties, parts,  \
                                     index, cellStart, cellEnd),                                   \
                           diag, off, counts, dimension, n, &params, streams, gpu, gpus, n,        \
                           __LINE__);                                                              \
  }                                                                                                \
  void kernelSPHNaXsphSolidAle##SUFFIX(                                                            \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* densities,       \
      const R*, const R3* diag, const R3* off, const R* properties, const uint32_t* parts,         \
      const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd, R4* shift,        \
      R4* xsph, R4* normal, R4* strainDiag, R4* strainOff, R4* spin, int dimension,                \
      bool corrected, uint32_t n, uint32_t, cudaStream_t* streams, int gpu, int gpus) {            \
    shifting<R, false>("kernel_sph_na_xsph_solid_ale",                                             \
                       set_of<R>(status, positions, velocities, densities, properties, parts,      \
                                 index, cellStart, cellEnd),                                       \
                       {diag, off, shift, xsph, normal, strainDiag, strainOff, spin, 0},           \
                       corrected, dimension, n, streams, gpu, gpus, n, __LINE__);                  \
  }                                                                                                \
  void kernelSPHNaXsphSolidAleBoundaryCondition##SUFFIX(                                           \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* densities,       \
      const R*, const R3* diag, const R3* off, const R* properties, const uint32_t* parts,         \
      const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd, R4* shift,        \
      R4* xsph, R4* normal, R4* strainDiag, R4* strainOff, R4* spin, int dimension,                \
      bool corrected, uint32_t n, uint32_t, cudaStream_t* streams, int gpu, int gpus,              \
      uint32_t sliceLength) {                                                                      \
    shifting<R, true>("kernel_sph_na_xsph_solid_ale_boundary_condition",                           \
                      set_of<R>(status, positions, velocities, densities, properties, parts,       \
                                index, cellStart, cellEnd),                                        \
                      {diag, off, shift, xsph, normal, strainDiag, strainOff, spin, 0}, corrected, \
                      dimension, n, streams, gpu, gpus, sliceLength, __LINE__);                    \
  }                                                                                                \
  void kernelSPHVelrefSolidAle##SUFFIX(                                                            \
      const uint32_t* status, const R4* shift, const R4* xsph, const R4* normal,                   \
      const R4* velocities, const R4* positions, const R* lambda, const R4* strainDiag,            \
      const R4* strainOff, const R* sound, R4* reference, const R* properties,                     \
      const uint32_t* parts, uint32_t n, cudaStream_t* streams, uint32_t slice) {                  \
    const uint64_t s = streams == nullptr ? 0u : uint64_t{slice} * n;                              \
    velref<R>({status, shift, xsph, normal, velocities, positions, lambda, strainDiag, strainOff,  \
               sound, properties, parts, s},                                                       \
              reference, n, streams, __LINE__);                                                    \
  }                                                                                                \
  void kernelSPHMomentumRenormalizedSolidAle##SUFFIX(KESTROM_ALE_MOMENTUM_PARAMS(R, R3, R4)) {     \
    KESTROM_ALE_MOMENTUM_CALL(R, false, "kernel_sph_momentum_renormalized_solid_ale", n);          \
  }                                                                                                \
  void kernelSPHMomentumRenormalizedSolidAleBoundaryCondition##SUFFIX(                             \
      KESTROM_ALE_MOMENTUM_PARAMS(R, R3, R4), uint32_t sliceLength) {                              \
    KESTROM_ALE_MOMENTUM_CALL(                                                                     \
        R, true, "kernel_sph_momentum_renormalized_solid_ale_boundary_condition", sliceLength);    \
  }                                                                                                \
  void kernelSPHAleMaterial##SUFFIX(                                                               \
      const R4* positions, const R4* velocities, const R4*, R* densities, R* volumes,              \
      R4* stressDiag, R4* stressOff, R* energies, R* pressures, R* sound, const R4* diffusionDiag, \
      const R4* diffusionOff, const R4* rateDiag, const R4* rateOff, R4* strainDiag,               \
      R4* strainOff, R* planes, R* history, const R* detonation, R dt, R dtPrevious, R time,       \
      uint32_t* status, const uint32_t* parts, const R* properties, int dimension, uint32_t n,     \
      uint32_t stride, const int32_t* curveInts, const double* curveValues, cudaStream_t* streams, \
      uint32_t slice) {                                                                            \
    const uint64_t s = streams == nullptr ? 0u : uint64_t{slice} * n;                              \
    material<R>(                                                                                   \
        {positions, velocities, densities,     volumes,      stressDiag, stressOff, energies,      \
         pressures, sound,      diffusionDiag, diffusionOff, rateDiag,   rateOff,   strainDiag,    \
         strainOff, planes,     history,       detonation,   status,     parts,     properties,    \
         s,         stride,     curveInts,     curveValues},                                       \
        dt, dtPrevious, time, dimension, n, streams, __LINE__);                                    \
  }                                                                                                \
  void kernelSPHJaumann05##SUFFIX(R4* diag, R4* off, const R4* spin, const R4*, const R4*,         \
                                  const R*, const R*, R dt, const uint32_t* status, int,           \
                                  uint32_t n, cudaStream_t* streams, uint32_t slice) {             \
    const cudaStream_t stream = begin({"kernel_sph_jaumann", kModule, __LINE__}, streams);         \
    launch_kernel<kernel_sph_jaumann05<R>>(n, stream, diag, off, spin, dt, status, n,              \
                                           streams == nullptr ? 0u : slice);                       \
  }

extern "C" {

KESTROM_SOLID_ALE_LAUNCHERS(, float, float3, float4, SPHParams)
KESTROM_SOLID_ALE_LAUNCHERS(_d, double, double3, double4, SPHParams_d)

// The boundary renormalisation reports the name of each precision.
void kernelSPHRenormalizedSolidAleBoundaryCondition(
    const uint32_t* status, const float4* positions, const float4* velocities,
    const float* densities, float3* diag, float3* off, float* counts, const float* properties,
    const uint32_t* parts, const uint32_t* index, const uint32_t* cellStart,
    const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t, cudaStream_t* streams, int gpu,
    int gpus, uint32_t sliceLength) {
  renormalized<float, true>("kernel_sph_renormalized_Solid_Ale_boundary_condition",
                            set_of<float>(status, positions, velocities, densities, properties,
                                          parts, index, cellStart, cellEnd),
                            diag, off, counts, dimension, n, nullptr, streams, gpu, gpus,
                            sliceLength, __LINE__);
}
void kernelSPHRenormalizedSolidAleBoundaryCondition_d(
    const uint32_t* status, const double4* positions, const double4* velocities,
    const double* densities, double3* diag, double3* off, double* counts, const double* properties,
    const uint32_t* parts, const uint32_t* index, const uint32_t* cellStart,
    const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t, cudaStream_t* streams, int gpu,
    int gpus, uint32_t sliceLength) {
  renormalized<double, true>("kernel_sph_renormalized_solid_Ale_boundary_condition",
                             set_of<double>(status, positions, velocities, densities, properties,
                                            parts, index, cellStart, cellEnd),
                             diag, off, counts, dimension, n, nullptr, streams, gpu, gpus,
                             sliceLength, __LINE__);
}

void kernelAleTimeStep(const float4* positions, const float4* velocities, const float4* xsph,
                       const float* sound, const float* pressure, const float4* force, float* out,
                       const uint32_t* status, const uint32_t* parts, const float* properties,
                       uint32_t n, cudaStream_t* streams) {
  const cudaStream_t stream = begin({"kernel_sph_time_step", kModule, __LINE__}, streams);
  launch_kernel<kernel_sph_ale_time_step<float>>(n, stream, positions, velocities, xsph, sound,
                                                 pressure, force, out, status, parts, properties,
                                                 n);
}
void kernelAleTimeStep_d(const double4* positions, const double4* velocities, const double4* xsph,
                         const double* sound, const double* pressure, const double4* force,
                         double* out, const uint32_t* status, const uint32_t* parts,
                         const double* properties, uint32_t n, cudaStream_t* streams) {
  const cudaStream_t stream = begin({"kernel_sph_time_step", kModule, __LINE__}, streams);
  launch_kernel<kernel_sph_ale_time_step<double>>(n, stream, positions, velocities, xsph, sound,
                                                  pressure, force, out, status, parts, properties,
                                                  n);
}

}  // extern "C"

// Cross-GPU sums ----------------------------------------------------------------

namespace {

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_renormalized_solid_ale_mgpu(AleSet<Real> own, AleSet<Real> halo,
                                                       MatrixOut<Real> out, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  renormalisation_pairs<Real, Dim, Images, true>(i, own, halo, module_params<Real>(), out);
}

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_na_xsph_solid_ale_mgpu(AleSet<Real> own, AleSet<Real> halo,
                                                  ShiftOut<Real> out, bool corrected, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  shifting_pairs<Real, Dim, Images, true>(i, own, halo, module_params<Real>(), corrected, out);
}

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_momentum_renormalized_solid_ale_mgpu(
    AleSet<Real> own, MaterialSet<Real> m, AleSet<Real> halo, MaterialSet<Real> hm,
    MomentumOut<Real> out, Real dt, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) {
    const SPHParamsBlock<Real>& p = module_params<Real>();
    m.historyCount = p.history_count;
    hm.historyCount = p.history_count;
    out.plane = p.state_slot > 0 && p.state_slot < p.history_count
                    ? static_cast<int32_t>(p.state_slot)
                    : -1;
    momentum_pairs<Real, Dim, Images, true>(i, own, m, halo, hm, p, dt, out);
  }
}

// The pending-error check under the launcher's name, then the launch on
// the first stream (the default stream without a stream array).
inline cudaStream_t mgpu_stream(const char* kernel, cudaStream_t* streams, int line) {
  __checkMsg(kernel, kModule, line);
  return streams == nullptr ? nullptr : streams[0];
}

template <class Real, bool Images>
void renormalized_mgpu(const char* kernel, const AleSet<Real>& own, const AleSet<Real>& halo,
                       const MatrixOut<Real>& out, int dimension, uint32_t n, cudaStream_t* streams,
                       int line) {
  const cudaStream_t stream = mgpu_stream(kernel, streams, line);
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_renormalized_solid_ale_mgpu<Real, decltype(dim)::value, Images>>(
        n, stream, own, halo, out, n);
  });
}

template <class Real, bool Images>
void shifting_mgpu(const char* kernel, const AleSet<Real>& own, const AleSet<Real>& halo,
                   const ShiftOut<Real>& out, bool corrected, int dimension, uint32_t n,
                   cudaStream_t* streams, int line) {
  const cudaStream_t stream = mgpu_stream(kernel, streams, line);
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_na_xsph_solid_ale_mgpu<Real, decltype(dim)::value, Images>>(
        n, stream, own, halo, out, corrected, n);
  });
}

template <class Real, bool Images>
void momentum_mgpu(const char* kernel, const AleSet<Real>& own, const MaterialSet<Real>& m,
                   const AleSet<Real>& halo, const MaterialSet<Real>& hm,
                   const MomentumOut<Real>& out, Real dt, int dimension, uint32_t n,
                   cudaStream_t* streams, int line) {
  const cudaStream_t stream = mgpu_stream(kernel, streams, line);
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<
        kernel_sph_momentum_renormalized_solid_ale_mgpu<Real, decltype(dim)::value, Images>>(
        n, stream, own, m, halo, hm, out, dt, n);
  });
}

}  // namespace

#define KESTROM_SOLID_ALE_MATRIX_MGPU(R, R3, R4)                                          \
  const uint32_t *status, const R4 *positions, const R4 *velocities, const R *densities,  \
      const uint32_t *parts, const uint32_t *haloStatus, const R4 *haloPositions,         \
      const R4 *haloVelocities, const R *haloDensities, const uint32_t *haloParts,        \
      const R *properties, R3 *renormDiagonal, R3 *renormOffDiagonal, R *neighbourCounts, \
      const uint32_t *index, const uint32_t *haloCellStart, const uint32_t *haloCellEnd,  \
      int dimension, uint32_t n, cudaStream_t *streams
#define KESTROM_SOLID_ALE_MATRIX_MGPU_ARGS(R)                                                      \
  AleSet<R>{status, positions, velocities, densities, parts, index, nullptr, nullptr, properties}, \
      AleSet<R>{haloStatus, haloPositions, haloVelocities, haloDensities, haloParts,               \
                nullptr,    haloCellStart, haloCellEnd,    properties},                            \
      MatrixOut<R>{renormDiagonal, renormOffDiagonal, neighbourCounts, 0u}, dimension, n, streams, \
      __LINE__
#define KESTROM_SOLID_ALE_SHIFT_MGPU(R, R3, R4)                                                   \
  const uint32_t *status, const R4 *positions, const R4 *velocities, const R *densities,          \
      const R3 *renormDiagonal, const R3 *renormOffDiagonal, const uint32_t *parts,               \
      const uint32_t *haloStatus, const R4 *haloPositions, const R4 *haloVelocities,              \
      const R *haloDensities, const R3 *, const R3 *, const uint32_t *haloParts,                  \
      const R *properties, const uint32_t *index, const uint32_t *haloCellStart,                  \
      const uint32_t *haloCellEnd, R4 *shiftSums, R4 *xsphSums, R4 *normalSums,                   \
      R4 *strainRateDiagonal, R4 *strainRateOffDiagonal, R4 *spin, bool corrected, int dimension, \
      uint32_t n, cudaStream_t *streams
#define KESTROM_SOLID_ALE_SHIFT_MGPU_ARGS(R)                                                       \
  AleSet<R>{status, positions, velocities, densities, parts, index, nullptr, nullptr, properties}, \
      AleSet<R>{haloStatus, haloPositions, haloVelocities, haloDensities, haloParts,               \
                nullptr,    haloCellStart, haloCellEnd,    properties},                            \
      ShiftOut<R>{renormDiagonal,     renormOffDiagonal,     shiftSums, xsphSums, normalSums,      \
                  strainRateDiagonal, strainRateOffDiagonal, spin,      0u},                       \
      corrected, dimension, n, streams, __LINE__
#define KESTROM_SOLID_ALE_MOMENTUM_MGPU(R, R3, R4)                                                 \
  const uint32_t *status, const R4 *positions, const R4 *velocities, const R4 *, const R *volumes, \
      const R *densities, const R4 *stressDiagonal, const R4 *stressOffDiagonal, const R *history, \
      const R *pressures, const R *energies, const R *sound, const R3 *, const R3 *,               \
      const uint32_t *parts, const uint32_t *haloStatus, const R4 *haloPositions,                  \
      const R4 *haloVelocities, const R4 *, const R *haloVolumes, const R *haloDensities,          \
      const R4 *haloStressDiagonal, const R4 *haloStressOffDiagonal, const R *haloHistory,         \
      const R *haloPressures, const R *haloEnergies, const R *haloSound, const R3 *, const R3 *,   \
      const uint32_t *haloParts, const R *properties, R4 *force, R *massRates, R *energyRates,     \
      R *dissipated, R *volumeRates, const R4 *strainRateDiagonal,                                 \
      const R4 *strainRateOffDiagonal, const R4 *, R4 *diffusionDiagonal,                          \
      R4 *diffusionOffDiagonal, R *planes, const uint32_t *index, const uint32_t *haloCellStart,   \
      const uint32_t *haloCellEnd, R dt, int dimension, uint32_t n, uint32_t stride,               \
      cudaStream_t *streams
#define KESTROM_SOLID_ALE_MOMENTUM_MGPU_ARGS(R)                                                    \
  AleSet<R>{status, positions, velocities, densities, parts, index, nullptr, nullptr, properties}, \
      MaterialSet<R>{                                                                              \
          volumes, stressDiagonal, stressOffDiagonal, history, pressures, energies, sound, 0},     \
      AleSet<R>{haloStatus, haloPositions, haloVelocities, haloDensities, haloParts,               \
                nullptr,    haloCellStart, haloCellEnd,    properties},                            \
      MaterialSet<R>{haloVolumes,                                                                  \
                     haloStressDiagonal,                                                           \
                     haloStressOffDiagonal,                                                        \
                     haloHistory,                                                                  \
                     haloPressures,                                                                \
                     haloEnergies,                                                                 \
                     haloSound,                                                                    \
                     0},                                                                           \
      MomentumOut<R>{force,                                                                        \
                     massRates,                                                                    \
                     energyRates,                                                                  \
                     dissipated,                                                                   \
                     volumeRates,                                                                  \
                     strainRateDiagonal,                                                           \
                     strainRateOffDiagonal,                                                        \
                     diffusionDiagonal,                                                            \
                     diffusionOffDiagonal,                                                         \
                     planes,                                                                       \
                     stride,                                                                       \
                     -1,                                                                           \
                     0},                                                                           \
      dt, dimension, n, streams, __LINE__

#define KESTROM_SOLID_ALE_MGPU_LAUNCHERS(SUFFIX, R, R3, R4)                                      \
  void kernelSPHRenormalizedSolidAleMGPU##SUFFIX(KESTROM_SOLID_ALE_MATRIX_MGPU(R, R3, R4)) {     \
    renormalized_mgpu<R, false>("kernel_sph_renormalized_solid_Ale_mgpu",                        \
                                KESTROM_SOLID_ALE_MATRIX_MGPU_ARGS(R));                          \
  }                                                                                              \
  void kernelSPHRenormalizedSolidAleBoundaryConditionMGPU##SUFFIX(                               \
      KESTROM_SOLID_ALE_MATRIX_MGPU(R, R3, R4)) {                                                \
    renormalized_mgpu<R, true>("kernel_sph_renormalized_ale_boundary_condition_mgpu",            \
                               KESTROM_SOLID_ALE_MATRIX_MGPU_ARGS(R));                           \
  }                                                                                              \
  void kernelSPHNaXsphSolidAleMGPU##SUFFIX(KESTROM_SOLID_ALE_SHIFT_MGPU(R, R3, R4)) {            \
    shifting_mgpu<R, false>("kernel_sph_na_xsph_solid_ale_mgpu",                                 \
                            KESTROM_SOLID_ALE_SHIFT_MGPU_ARGS(R));                               \
  }                                                                                              \
  void kernelSPHNaXsphSolidAleBoundaryConditionMGPU##SUFFIX(                                     \
      KESTROM_SOLID_ALE_SHIFT_MGPU(R, R3, R4)) {                                                 \
    shifting_mgpu<R, true>("kernel_sph_na_xsph_solid_ale_boundary_condition_mgpu",               \
                           KESTROM_SOLID_ALE_SHIFT_MGPU_ARGS(R));                                \
  }                                                                                              \
  void kernelSPHMomentumRenormalizedSolidAleMGPU##SUFFIX(                                        \
      KESTROM_SOLID_ALE_MOMENTUM_MGPU(R, R3, R4)) {                                              \
    momentum_mgpu<R, false>("kernel_sph_momentum_renormalized_solid_ale_mgpu",                   \
                            KESTROM_SOLID_ALE_MOMENTUM_MGPU_ARGS(R));                            \
  }                                                                                              \
  void kernelSPHMomentumRenormalizedSolidAleBoundaryConditionMGPU##SUFFIX(                       \
      KESTROM_SOLID_ALE_MOMENTUM_MGPU(R, R3, R4)) {                                              \
    momentum_mgpu<R, true>("kernel_sph_momentum_renormalized_solid_ale_boundary_condition_mgpu", \
                           KESTROM_SOLID_ALE_MOMENTUM_MGPU_ARGS(R));                             \
  }

extern "C" {

KESTROM_SOLID_ALE_MGPU_LAUNCHERS(, float, float3, float4)
KESTROM_SOLID_ALE_MGPU_LAUNCHERS(_d, double, double3, double4)

}  // extern "C"
