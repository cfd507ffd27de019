// The solid SPH module (formulation 1000): the Jaumann rotation of the
// deviatoric stress, the stress packing to and from the host columns, the
// material update, the artificial stress, the interaction sums (also over
// the mirror images and, for several GPUs, against a neighbour set), the
// stable time step, the fragment labelling and the fragment measurement.
// The per-thread work is in stress_bodies.h, solid_material_bodies.h,
// solid_flux_bodies.h, solid_integration_bodies.h, fragment_bodies.h and
// fragment_geometry_bodies.h.
#include <type_traits>

#include "device/device.h"
#include "fragment_bodies.h"
#include "fragment_geometry_bodies.h"
#include "module_frame.h"
#include "solid_flux_bodies.h"
#include "solid_integration_bodies.h"
#include "solid_material_bodies.h"
#include "stress_bodies.h"
#include "vesk.h"
#include "vesk_fragments.h"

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

// ---- Artificial stress, interaction sums, time step ----------------------------------

template <class Real>
__global__ void kernel_sph_artificial_stress(const uint32_t* status, const Real4<Real>* stress1,
                                             const Real4<Real>* stress2, const Real* pressure,
                                             Real4<Real>* out1, Real4<Real>* out2, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  solid::artificial_stress_body(i, status, stress1, stress2, pressure, out1, out2);
}

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_flux(solid::SolidSet<Real> set, solid::SolidFluxOut<Real> out, Real dt,
                                uint32_t first, uint32_t n) {
  KESTROM_THREAD_INDEX(t, n) {
    if constexpr (Images) {
      solid::solid_flux_boundary_body<Real, Dim>(first + t, set, set, module_params<Real>(), dt,
                                                 out);
    } else {
      solid::solid_flux_body<Real, Dim>(first + t, set, set, module_params<Real>(), dt, out);
    }
  }
}

template <class Real, int Dim, bool Images>
__global__ void kernel_sph_flux_mgpu(solid::SolidSet<Real> own, solid::SolidSet<Real> neighbours,
                                     solid::SolidFluxOut<Real> out, const uint32_t* out_index,
                                     Real dt, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) {
    if constexpr (Images) {
      solid::solid_flux_boundary_body<Real, Dim, true>(i, own, neighbours, module_params<Real>(),
                                                       dt, out, out_index);
    } else {
      solid::solid_flux_body<Real, Dim, true>(i, own, neighbours, module_params<Real>(), dt, out,
                                              out_index);
    }
  }
}

template <class Real>
__global__ void kernel_sph_time_step(const Real4<Real>* positions, const Real* sound_speed,
                                     Real* out, const uint32_t* status, const uint32_t* parts,
                                     const Real* properties, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  solid::solid_time_step_body(i, positions, sound_speed, out, status, parts, properties);
}

template <class Real>
void artificial_stress(const uint32_t* status, const Real4<Real>* stress1,
                       const Real4<Real>* stress2, const Real* pressure, Real4<Real>* out1,
                       Real4<Real>* out2, uint32_t n, const SPHParamsBlock<Real>& params,
                       cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_sph_artificial_stress", kModule, line}, streams);
  copy_params(module_block<Real>(), params, streams);
  launch_kernel<kernel_sph_artificial_stress<Real>>(n, stream, status, stress1, stress2, pressure,
                                                    out1, out2, n);
}

// The main sums write every output of an active particle and clear the
// heating scratch first (inactive particles heat nothing); the images add.
template <class Real, bool Images>
void flux(const char* kernel, const solid::SolidSet<Real>& set,
          const solid::SolidFluxOut<Real>& out, Real dt, int dimension, uint32_t n, uint32_t heated,
          cudaStream_t* streams, int gpu, int gpus, int line) {
  const cudaStream_t stream = begin({kernel, kModule, line}, streams);
  if (!Images) clear(out.heating, heated, streams);
  const uint32_t count = gpus > 0 ? static_cast<uint32_t>(gpus) : 1u;
  const Slice slice = gpu_slice(n, static_cast<uint32_t>(gpu), count);
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_flux<Real, decltype(dim)::value, Images>>(
        slice.count, stream, set, out, dt, slice.first, slice.count);
  });
}

// The multi-GPU forms: no block copy, no clear, no wait, the given stream.
template <class Real, bool Images>
void flux_mgpu(const char* kernel, const solid::SolidSet<Real>& own,
               const solid::SolidSet<Real>& neighbours, const solid::SolidFluxOut<Real>& out,
               const uint32_t* out_index, Real dt, int dimension, uint32_t n, cudaStream_t stream,
               int line) {
  __checkMsg(kernel, kModule, line);
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_flux_mgpu<Real, decltype(dim)::value, Images>>(
        n, stream, own, neighbours, out, out_index, dt, n);
  });
}

template <class Real>
void time_step(const Real4<Real>* positions, const Real* sound_speed, Real* out,
               const uint32_t* status, const uint32_t* parts, const Real* properties, uint32_t n,
               cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_sph_time_step", kModule, line}, streams);
  launch_kernel<kernel_sph_time_step<Real>>(n, stream, positions, sound_speed, out, status, parts,
                                            properties, n);
}

template <class Real>
solid::SolidSet<Real> solid_set(const uint32_t* status, const Real4<Real>* positions,
                                const Real4<Real>* velocities, const Real* density,
                                const Real4<Real>* stress1, const Real4<Real>* stress2,
                                const Real4<Real>* artificial1, const Real4<Real>* artificial2,
                                const Real* pressure, const Real* energy, const Real* sound_speed,
                                const uint32_t* parts, const uint32_t* index,
                                const uint32_t* cell_start, const uint32_t* cell_end,
                                const Real* properties) {
  return solid::SolidSet<Real>{
      status,   positions, velocities,  density, stress1, stress2,    artificial1, artificial2,
      pressure, energy,    sound_speed, parts,   index,   cell_start, cell_end,    properties};
}

// ---- Fragment labelling ---------------------------------------------------------------

// Bond length over twice the mean smoothing length.
__device__ float fragment_length_to_2h = 0.5f;
__device__ double fragment_length_to_2h_d = 0.5;

template <class Real>
__device__ inline Real bond_ratio() {
  if constexpr (std::is_same_v<Real, float>) {
    return fragment_length_to_2h;
  } else {
    return fragment_length_to_2h_d;
  }
}

__global__ void kernel_initialize_fragment_id(uint32_t* label, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) label[i] = i;
}

template <class Real>
__global__ void kernel_fragment_id(const uint32_t* status, const Real4<Real>* positions,
                                   const uint32_t* parts, const Real* properties,
                                   const uint32_t* index, const uint32_t* cell_start,
                                   const uint32_t* cell_end, uint32_t* label, uint32_t* flag,
                                   uint32_t n, uint32_t exclusion) {
  KESTROM_THREAD_INDEX(i, n)
  fragment::fragment_id_body(i, status, positions, parts, properties, index, cell_start, cell_end,
                             label, flag, exclusion, bond_ratio<Real>(), module_params<Real>());
}

// The sweep against another GPU's particles; the ratio is the float one in
// both precisions.
template <class Real>
__global__ void kernel_fragment_id_mgpu(fragment::FragmentSide<Real> own,
                                        fragment::FragmentSide<Real> others, const Real* properties,
                                        const uint32_t* cell_start, const uint32_t* cell_end,
                                        uint32_t* label, uint32_t* flag, uint32_t n,
                                        uint32_t exclusion) {
  KESTROM_THREAD_INDEX(i, n)
  fragment::fragment_id_sweep_body<Real, true>(
      i, own, others, properties, cell_start, cell_end, label, flag, exclusion,
      static_cast<Real>(bond_ratio<float>()), module_params<Real>());
}

__global__ void kernel_fragment_change_id(uint32_t* label, uint32_t* flag, uint32_t from,
                                          uint32_t to, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) fragment::fragment_change_id_body(i, label, flag, from, to);
}

template <class Real>
__global__ void kernel_fragment_shift_id(uint32_t* label, Real* history, int32_t shift,
                                         int32_t slot, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) fragment::fragment_shift_id_body(i, label, history, shift, slot, n);
}

template <class Real>
__global__ void kernel_select_fragment_vel(const Real4<Real>* velocity, Real4<Real>* scratch,
                                           const uint32_t* label, uint32_t fragment, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  fragment::select_fragment_vel_body<Real>(i, velocity, scratch, label, fragment);
}

template <class Real>
__global__ void kernel_set_fragment_momentum(Real* history, int32_t columns, const uint32_t* label,
                                             uint32_t fragment, uint32_t n, Real4<Real> sum) {
  KESTROM_THREAD_INDEX(i, n)
  fragment::set_fragment_momentum_body(i, history, columns, label, fragment, n, sum);
}

template <class Real>
void initialize_fragment_id(uint32_t* label, uint32_t n, const SPHParamsBlock<Real>& params,
                            cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_initialize_fragment_id", kModule, line}, streams);
  copy_params(module_block<Real>(), params, streams);
  launch_kernel<kernel_initialize_fragment_id>(n, stream, label, n);
}

template <class Real>
void fragment_id(const uint32_t* status, const Real4<Real>* positions, const uint32_t* parts,
                 const Real* properties, const uint32_t* index, const uint32_t* cell_start,
                 const uint32_t* cell_end, uint32_t* label, uint32_t* flag, uint32_t n,
                 uint32_t exclusion, cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_fragment_id", kModule, line}, streams);
  launch_kernel<kernel_fragment_id<Real>>(n, stream, status, positions, parts, properties, index,
                                          cell_start, cell_end, label, flag, n, exclusion);
}

template <class Real>
void fragment_shift_id(uint32_t* label, Real* history, int32_t shift, int32_t slot, uint32_t n,
                       cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_fragment_shift_id", kModule, line}, streams);
  launch_kernel<kernel_fragment_shift_id<Real>>(n, stream, label, history, shift, slot, n);
}

template <class Real>
void select_fragment_vel(const Real4<Real>* velocity, Real4<Real>* scratch, const uint32_t* label,
                         uint32_t fragment, uint32_t n, cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_select_fragment_vel", kModule, line}, streams);
  launch_kernel<kernel_select_fragment_vel<Real>>(n, stream, velocity, scratch, label, fragment, n);
}

template <class Real>
void set_fragment_momentum(Real* history, int32_t columns, const uint32_t* label, uint32_t fragment,
                           uint32_t n, Real4<Real> sum, cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_set_fragment_momentum", kModule, line}, streams);
  launch_kernel<kernel_set_fragment_momentum<Real>>(n, stream, history, columns, label, fragment, n,
                                                    sum);
}

// ---- Fragment measurement ---------------------------------------------------------------

__global__ void kernel_sph_calculate_hash_fragment(uint32_t* keys, uint32_t* index,
                                                   const uint32_t* label, uint32_t fragment,
                                                   uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) fragment::hash_fragment_body(i, keys, index, label, fragment);
}

template <class Real>
__global__ void kernel_sph_calculate_hash_fragment_surface(uint32_t* keys, uint32_t* index,
                                                           const uint32_t* label,
                                                           const Real* surface, uint32_t fragment,
                                                           uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  fragment::hash_fragment_surface_body<Real>(i, keys, index, label, surface, fragment);
}

// One instance per chord measure: length (x), distance from a line (y),
// projection (z).
template <class Real, class Measure>
__global__ void kernel_sph_compute_fragment_raw_distance(const uint32_t* cell_start,
                                                         const uint32_t* cell_end,
                                                         const Real4<Real>* positions,
                                                         Real* distance, uint32_t* partner,
                                                         uint32_t n, Measure measure) {
  KESTROM_THREAD_INDEX(i, n)
  fragment::raw_distance_body<Real>(i, cell_start, cell_end, positions, distance, partner, measure);
}

__global__ void kernel_sph_compute_fragment_raw_distance_x_mgpu(const float4* positions,
                                                                float* distance, uint32_t* partner,
                                                                const float4* other, uint32_t m,
                                                                uint32_t offset, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  fragment::raw_distance_other_body<float>(i, positions, distance, partner, other, m, offset);
}

template <class Real>
__global__ void kernel_sph_fragment_CoG(Real4<Real>* weighted, const Real4<Real>* velocity,
                                        uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) fragment::fragment_cog_body<Real>(i, weighted, velocity);
}

template <class Real>
__global__ void kernel_sph_fragment_Spin(const Real4<Real>* positions, const Real4<Real>* velocity,
                                         Real4<Real>* diagonal, Real4<Real>* off_diagonal,
                                         uint32_t n, Real4<Real> c) {
  KESTROM_THREAD_INDEX(i, n)
  fragment::fragment_spin_body<Real>(i, positions, velocity, diagonal, off_diagonal, c);
}

template <class Real>
__global__ void kernel_sph_fragment_Spin2(const Real4<Real>* positions, const Real4<Real>* velocity,
                                          Real4<Real>* out, uint32_t n, Real4<Real> c,
                                          Real4<Real> v, Real4<Real> inv_diagonal,
                                          Real4<Real> inv_off) {
  KESTROM_THREAD_INDEX(i, n)
  fragment::fragment_spin2_body<Real>(i, positions, velocity, out, c, v, inv_diagonal, inv_off);
}

// The checked launch of one measurement kernel under its reported name.
template <auto Kernel, class... A>
void measure(const char* kernel, int line, uint32_t n, cudaStream_t* streams, const A&... args) {
  const cudaStream_t stream = begin({kernel, kModule, line}, streams);
  launch_kernel<Kernel>(n, stream, args...);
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

// The interaction, time-step and fragment launchers of one precision: the
// float set under the plain names, the double set with the suffix _d.
#define KESTROM_SOLID_LAUNCHERS(SUFFIX, R, R4, P)                                                  \
  void kernelSPHArtificialStress##SUFFIX(const uint32_t* status, const R4* stressDiagonal,         \
                                         const R4* stressOffDiagonal, const R* pressure,           \
                                         R4* artificialDiagonal, R4* artificialOffDiagonal,        \
                                         uint32_t n, P params, cudaStream_t* streams) {            \
    artificial_stress<R>(status, stressDiagonal, stressOffDiagonal, pressure, artificialDiagonal,  \
                         artificialOffDiagonal, n, params, streams, __LINE__);                     \
  }                                                                                                \
  void kernelSPHFlux##SUFFIX(                                                                      \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* density,         \
      const R4* stressDiagonal, const R4* stressOffDiagonal, const R4* artificialDiagonal,         \
      const R4* artificialOffDiagonal, const R* pressure, const R* energy, const R* soundSpeed,    \
      const uint32_t* parts, R4* rates, R* densityRates, R4* strainDiagonal,                       \
      R4* strainOffDiagonal, R4* spin, R* energyRates, R* heating, R4* xsph,                       \
      const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,                   \
      const R* properties, R dt, int dimension, uint32_t n, uint32_t, cudaStream_t* streams,       \
      int gpu, int gpus) {                                                                         \
    flux<R, false>(                                                                                \
        "kernel_sph_flux",                                                                         \
        solid_set<R>(status, positions, velocities, density, stressDiagonal, stressOffDiagonal,    \
                     artificialDiagonal, artificialOffDiagonal, pressure, energy, soundSpeed,      \
                     parts, index, cellStart, cellEnd, properties),                                \
        {rates, densityRates, strainDiagonal, strainOffDiagonal, spin, energyRates, heating,       \
         xsph},                                                                                    \
        dt, dimension, n, n, streams, gpu, gpus, __LINE__);                                        \
  }                                                                                                \
  void kernelSPHFluxBoundaryCondition##SUFFIX(                                                     \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* density,         \
      const R4* stressDiagonal, const R4* stressOffDiagonal, const R4* artificialDiagonal,         \
      const R4* artificialOffDiagonal, const R* pressure, const R* energy, const R* soundSpeed,    \
      const uint32_t* parts, R4* rates, R* densityRates, R4* strainDiagonal,                       \
      R4* strainOffDiagonal, R4* spin, R* energyRates, R* heating, R4* xsph,                       \
      const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,                   \
      const R* properties, R dt, int dimension, uint32_t n, uint32_t, cudaStream_t* streams,       \
      int gpu, int gpus) {                                                                         \
    flux<R, true>(                                                                                 \
        "kernel_sph_flux_boundary_condition",                                                      \
        solid_set<R>(status, positions, velocities, density, stressDiagonal, stressOffDiagonal,    \
                     artificialDiagonal, artificialOffDiagonal, pressure, energy, soundSpeed,      \
                     parts, index, cellStart, cellEnd, properties),                                \
        {rates, densityRates, strainDiagonal, strainOffDiagonal, spin, energyRates, heating,       \
         xsph},                                                                                    \
        dt, dimension, n, 0, streams, gpu, gpus, __LINE__);                                        \
  }                                                                                                \
  void kernelTimeStep##SUFFIX(const R4* positions, const R4*, const R* soundSpeed, const R4*,      \
                              R* out, const uint32_t* status, const uint32_t* parts,               \
                              const R* properties, uint32_t n, cudaStream_t* streams) {            \
    time_step<R>(positions, soundSpeed, out, status, parts, properties, n, streams, __LINE__);     \
  }                                                                                                \
  void kernelInitializeFragmentId##SUFFIX(uint32_t* label, uint32_t n, P params,                   \
                                          cudaStream_t* streams) {                                 \
    initialize_fragment_id<R>(label, n, params, streams, __LINE__);                                \
  }                                                                                                \
  void kernelFragmentId##SUFFIX(const uint32_t* status, const R4* positions,                       \
                                const uint32_t* parts, const R* properties, const R*,              \
                                const uint32_t* index, const uint32_t* cellStart,                  \
                                const uint32_t* cellEnd, uint32_t* label, uint32_t* flag,          \
                                uint32_t n, uint32_t, uint32_t exclusion, cudaStream_t* streams) { \
    fragment_id<R>(status, positions, parts, properties, index, cellStart, cellEnd, label, flag,   \
                   n, exclusion, streams, __LINE__);                                               \
  }                                                                                                \
  void kernelFragmentShiftId##SUFFIX(uint32_t* label, R* history, int32_t shift, int32_t slot,     \
                                     uint32_t n, cudaStream_t* streams) {                          \
    fragment_shift_id<R>(label, history, shift, slot, n, streams, __LINE__);                       \
  }                                                                                                \
  void kernelSelectFragmentVel##SUFFIX(const R4* velocity, R4* scratch, const uint32_t* label,     \
                                       uint32_t fragment, uint32_t n, cudaStream_t* streams) {     \
    select_fragment_vel<R>(velocity, scratch, label, fragment, n, streams, __LINE__);              \
  }                                                                                                \
  void kernelSetFragmentMomentum##SUFFIX(R* history, int32_t columns, const uint32_t* label,       \
                                         uint32_t fragment, uint32_t n, R4 sum,                    \
                                         cudaStream_t* streams) {                                  \
    set_fragment_momentum<R>(history, columns, label, fragment, n, sum, streams, __LINE__);        \
  }                                                                                                \
  void kernelSPHFluxMGPU##SUFFIX(                                                                  \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* density,         \
      const R4* stressDiagonal, const R4* stressOffDiagonal, const R4* artificialDiagonal,         \
      const R4* artificialOffDiagonal, const R* pressure, const R* energy, const R* soundSpeed,    \
      const uint32_t* parts, const uint32_t* nStatus, const R4* nPositions, const R4* nVelocities, \
      const R* nDensity, const R4* nStressDiagonal, const R4* nStressOffDiagonal,                  \
      const R4* nArtificialDiagonal, const R4* nArtificialOffDiagonal, const R* nPressure,         \
      const R* nEnergy, const R* nSoundSpeed, const uint32_t* nParts, R4* rates, R* densityRates,  \
      R4* strainDiagonal, R4* strainOffDiagonal, R4* spin, R* energyRates, R* heating, R4* xsph,   \
      const uint32_t* outIndex, const uint32_t* cellStart, const uint32_t* cellEnd,                \
      const R* properties, R dt, int dimension, uint32_t n, cudaStream_t stream) {                 \
    flux_mgpu<R, false>(                                                                           \
        "kernel_sph_flux_mgpu",                                                                    \
        solid_set<R>(status, positions, velocities, density, stressDiagonal, stressOffDiagonal,    \
                     artificialDiagonal, artificialOffDiagonal, pressure, energy, soundSpeed,      \
                     parts, nullptr, nullptr, nullptr, properties),                                \
        solid_set<R>(nStatus, nPositions, nVelocities, nDensity, nStressDiagonal,                  \
                     nStressOffDiagonal, nArtificialDiagonal, nArtificialOffDiagonal, nPressure,   \
                     nEnergy, nSoundSpeed, nParts, nullptr, cellStart, cellEnd, properties),       \
        {rates, densityRates, strainDiagonal, strainOffDiagonal, spin, energyRates, heating,       \
         xsph},                                                                                    \
        outIndex, dt, dimension, n, stream, __LINE__);                                             \
  }                                                                                                \
  void kernelSPHFluxBoundaryConditionMGPU##SUFFIX(                                                 \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* density,         \
      const R4* stressDiagonal, const R4* stressOffDiagonal, const R4* artificialDiagonal,         \
      const R4* artificialOffDiagonal, const R* pressure, const R* energy, const R* soundSpeed,    \
      const uint32_t* parts, const uint32_t* nStatus, const R4* nPositions, const R4* nVelocities, \
      const R* nDensity, const R4* nStressDiagonal, const R4* nStressOffDiagonal,                  \
      const R4* nArtificialDiagonal, const R4* nArtificialOffDiagonal, const R* nPressure,         \
      const R* nEnergy, const R* nSoundSpeed, const uint32_t* nParts, R4* rates, R* densityRates,  \
      R4* strainDiagonal, R4* strainOffDiagonal, R4* spin, R* energyRates, R* heating, R4* xsph,   \
      const uint32_t* outIndex, const uint32_t* cellStart, const uint32_t* cellEnd,                \
      const R* properties, R dt, int dimension, uint32_t n, cudaStream_t stream) {                 \
    flux_mgpu<R, true>(                                                                            \
        "kernel_sph_flux_boundary_condition_mgpu",                                                 \
        solid_set<R>(status, positions, velocities, density, stressDiagonal, stressOffDiagonal,    \
                     artificialDiagonal, artificialOffDiagonal, pressure, energy, soundSpeed,      \
                     parts, nullptr, nullptr, nullptr, properties),                                \
        solid_set<R>(nStatus, nPositions, nVelocities, nDensity, nStressDiagonal,                  \
                     nStressOffDiagonal, nArtificialDiagonal, nArtificialOffDiagonal, nPressure,   \
                     nEnergy, nSoundSpeed, nParts, nullptr, cellStart, cellEnd, properties),       \
        {rates, densityRates, strainDiagonal, strainOffDiagonal, spin, energyRates, heating,       \
         xsph},                                                                                    \
        outIndex, dt, dimension, n, stream, __LINE__);                                             \
  }

KESTROM_SOLID_LAUNCHERS(, float, float4, SPHParams)
KESTROM_SOLID_LAUNCHERS(_d, double, double4, SPHParams_d)
#undef KESTROM_SOLID_LAUNCHERS

// The fragment measurement launchers of one precision; "_d" is appended to
// the reported names of the double set.
#define KESTROM_FRAGMENT_LAUNCHERS(SUFFIX, R, R4, NAME)                                            \
  void kernelSPHCalculateHashFragmentSurface##SUFFIX(                                              \
      uint32_t* keys, uint32_t* index, const uint32_t* label, const R* surface, uint32_t fragment, \
      uint32_t n, cudaStream_t* streams) {                                                         \
    measure<kernel_sph_calculate_hash_fragment_surface<R>>(                                        \
        NAME("kernel_sph_calculate_hash_fragment_surface"), __LINE__, n, streams, keys, index,     \
        label, surface, fragment, n);                                                              \
  }                                                                                                \
  void kernelSPHComputeFragmentRawDistanceX##SUFFIX(                                               \
      const uint32_t* cellStart, const uint32_t* cellEnd, const R4* positions, R* distance,        \
      uint32_t* partner, uint32_t n, cudaStream_t* streams) {                                      \
    measure<kernel_sph_compute_fragment_raw_distance<R, fragment::ChordLength>>(                   \
        NAME("kernel_sph_compute_fragment_raw_distance_X"), __LINE__, n, streams, cellStart,       \
        cellEnd, positions, distance, partner, n, fragment::ChordLength{});                        \
  }                                                                                                \
  void kernelSPHComputeFragmentRawDistanceY##SUFFIX(                                               \
      const uint32_t* cellStart, const uint32_t* cellEnd, const R4* positions, R* distance,        \
      uint32_t* partner, uint32_t n, R ax, R ay, R az, cudaStream_t* streams) {                    \
    measure<kernel_sph_compute_fragment_raw_distance<R, fragment::ChordOffLine<R>>>(               \
        NAME("kernel_sph_compute_fragment_raw_distance_Y"), __LINE__, n, streams, cellStart,       \
        cellEnd, positions, distance, partner, n, fragment::ChordOffLine<R>{ax, ay, az});          \
  }                                                                                                \
  void kernelSPHComputeFragmentRawDistanceZ##SUFFIX(                                               \
      const uint32_t* cellStart, const uint32_t* cellEnd, const R4* positions, R* distance,        \
      uint32_t* partner, uint32_t n, R ax, R ay, R az, cudaStream_t* streams) {                    \
    measure<kernel_sph_compute_fragment_raw_distance<R, fragment::ChordAlong<R>>>(                 \
        NAME("kernel_sph_compute_fragment_raw_distance_Z"), __LINE__, n, streams, cellStart,       \
        cellEnd, positions, distance, partner, n, fragment::ChordAlong<R>{ax, ay, az});            \
  }                                                                                                \
  void kernelSPHFragmentCoG##SUFFIX(R4* weighted, const R4* velocity, uint32_t n,                  \
                                    cudaStream_t* streams) {                                       \
    measure<kernel_sph_fragment_CoG<R>>(NAME("kernel_sph_fragment_CoG"), __LINE__, n, streams,     \
                                        weighted, velocity, n);                                    \
  }                                                                                                \
  void kernelSPHFragmentSpin##SUFFIX(const R4* positions, const R4* velocity, R4* diagonal,        \
                                     R4* offDiagonal, uint32_t n, R4 centre,                       \
                                     cudaStream_t* streams) {                                      \
    measure<kernel_sph_fragment_Spin<R>>(NAME("kernel_sph_fragment_Spin"), __LINE__, n, streams,   \
                                         positions, velocity, diagonal, offDiagonal, n, centre);   \
  }                                                                                                \
  void kernelSPHFragmentSpin2##SUFFIX(                                                             \
      const R4* positions, const R4* velocity, R4* out, uint32_t n, R4 centre,                     \
      R4 velocityOfFragment, R4 inverseDiagonal, R4 inverseOffDiagonal, cudaStream_t* streams) {   \
    measure<kernel_sph_fragment_Spin2<R>>(NAME("kernel_sph_fragment_Spin2"), __LINE__, n, streams, \
                                          positions, velocity, out, n, centre, velocityOfFragment, \
                                          inverseDiagonal, inverseOffDiagonal);                    \
  }

#define KESTROM_FLOAT_NAME(name) name
#define KESTROM_DOUBLE_NAME(name) name "_d"
KESTROM_FRAGMENT_LAUNCHERS(, float, float4, KESTROM_FLOAT_NAME)
KESTROM_FRAGMENT_LAUNCHERS(_d, double, double4, KESTROM_DOUBLE_NAME)
#undef KESTROM_FLOAT_NAME
#undef KESTROM_DOUBLE_NAME
#undef KESTROM_FRAGMENT_LAUNCHERS

void kernelSPHCalculateHashFragment(uint32_t* keys, uint32_t* index, const uint32_t* label,
                                    uint32_t fragment, uint32_t n, cudaStream_t* streams) {
  measure<kernel_sph_calculate_hash_fragment>("kernel_sph_calculate_hash_fragment", __LINE__, n,
                                              streams, keys, index, label, fragment, n);
}

// Always on the given stream, never waiting.
void kernelSPHComputeFragmentRawDistanceX_MGPU(const float4* positions, float* distance,
                                               uint32_t* partner, const float4* other, uint32_t m,
                                               uint32_t offset, uint32_t n, cudaStream_t stream) {
  __checkMsg("kernel_sph_compute_fragment_raw_distance_X_MGPU", kModule, __LINE__);
  launch_kernel<kernel_sph_compute_fragment_raw_distance_x_mgpu>(n, stream, positions, distance,
                                                                 partner, other, m, offset, n);
}

// Always on the given stream, never waiting.
#define KESTROM_FRAGMENT_ID_MGPU(SUFFIX, R, R4)                                                  \
  void kernelFragmentIdMGPU##SUFFIX(                                                             \
      const uint32_t* status, const R4* positions, const uint32_t* parts, const R* properties,   \
      const R*, const uint32_t* index, const uint32_t* otherCellStart,                           \
      const uint32_t* otherCellEnd, const uint32_t* otherStatus, const R4* otherPositions,       \
      const uint32_t* otherParts, const R*, const uint32_t* otherLabel, uint32_t* label,         \
      uint32_t* flag, uint32_t n, uint32_t, uint32_t exclusion, cudaStream_t stream) {           \
    __checkMsg("kernel_fragment_id_mgpu", kModule, __LINE__);                                    \
    launch_kernel<kernel_fragment_id_mgpu<R>>(                                                   \
        n, stream, fragment::FragmentSide<R>{status, positions, parts, label, index},            \
        fragment::FragmentSide<R>{otherStatus, otherPositions, otherParts, otherLabel, nullptr}, \
        properties, otherCellStart, otherCellEnd, label, flag, n, exclusion);                    \
  }
KESTROM_FRAGMENT_ID_MGPU(, float, float4)
KESTROM_FRAGMENT_ID_MGPU(_d, double, double4)
#undef KESTROM_FRAGMENT_ID_MGPU

void kernelFragmentChangeId(uint32_t* label, uint32_t* flag, uint32_t from, uint32_t to, uint32_t n,
                            cudaStream_t* streams) {
  const cudaStream_t stream = begin({"kernel_fragment_change_id", kModule, __LINE__}, streams);
  clear(flag, n, streams);
  launch_kernel<kernel_fragment_change_id>(n, stream, label, flag, from, to, n);
}

}  // extern "C"
