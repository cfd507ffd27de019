// Particle grid hash, reorder and cell ranges, collision search, gas flow,
// gas-pair collision, coordinate and momentum kernels with their launchers.
// The per-thread work is in inc/gpu/particle_kernel_bodies.h and
// inc/gpu/particle_motion_bodies.h; the wrappers pass the constant block in.
#include <utility>

#include "device/device.h"
#include "gpu/gpu_api.h"
#include "gpu/kernel_particles.h"
#include "gpu/launcher.h"
#include "gpu/particle_kernel_bodies.h"
#include "gpu/particle_motion_bodies.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_particles";
}

namespace particles {

// The parameter block of the last hash launch.
__constant__ ParticlesParams dp_params;

__global__ void kernel_calculate_hash(uint32_t* keys, uint32_t* indices, const float4* coordinates,
                                      const uint32_t* state, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n) calculate_hash_body(dp_params, i, keys, indices, coordinates, state);
}

__global__ void kernel_reorder_cell_start(uint32_t* cellStart, uint32_t* cellEnd,
                                          float4* sortedPos, float4* sortedVel,
                                          const uint32_t* keys, const uint32_t* indices,
                                          const float4* oldPos, const float4* oldVel, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n)
  reorder_cell_start_body(i, n, cellStart, cellEnd, sortedPos, sortedVel, keys, indices, oldPos,
                          oldVel);
}

template <int Mode, bool StoreCounts>
__global__ void kernel_collision(CollisionArrays arrays, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n) collision_body<Mode, StoreCounts>(dp_params, arrays, i);
}

__global__ void kernel_flow(const uint32_t* state, const uint32_t* cellStart,
                            const uint32_t* cellEnd, const float4* sortedPos,
                            const float4* sortedVel, const uint32_t* indices, float4* flowVelocity,
                            float* variance, float* flowEnergy, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n)
  flow_body(dp_params, i, state, cellStart, cellEnd, sortedPos, sortedVel, indices, flowVelocity,
            variance, flowEnergy);
}

__global__ void kernel_flow_cells(const uint32_t* cellStart, const uint32_t* cellEnd,
                                  const float4* sortedVel, const uint32_t* indices,
                                  FlowMoments* moments, uint64_t cells) {
  KESTROM_THREAD_INDEX(c, cells)
  flow_cell_moments_body(dp_params, c, cellStart, cellEnd, sortedVel, indices, moments);
}

__global__ void kernel_flow_line(FlowMoments* moments, int axis, uint64_t lines) {
  KESTROM_THREAD_INDEX(l, lines) flow_line_body(dp_params, l, axis, moments);
}

__global__ void kernel_flow_gather(const uint32_t* state, const float4* sortedPos,
                                   const float4* sortedVel, const uint32_t* indices,
                                   const FlowMoments* moments, float4* flowVelocity,
                                   float* variance, float* flowEnergy, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n)
  flow_gather_body(dp_params, i, state, sortedPos, sortedVel, indices, moments, flowVelocity,
                   variance, flowEnergy);
}

__global__ void kernel_vel_gas(VelArrays vel, GasArrays gas, EnergyArrays energy,
                               const float4* coordinates, const float4* velocities, float dtA,
                               int32_t airHe, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n)
  vel_gas_body(dp_params, i, vel, gas, energy, coordinates, velocities, dtA, airHe);
}

template <int Mask, int Uniform>
__global__ void kernel_vel_mix(VelArrays vel, GasArrays gas, SoilArrays soil, SphArrays sph,
                               EnergyArrays energy, const float4* coordinates,
                               const float4* velocities, const float* stress, float dtA, float dtB,
                               int32_t airHe, int32_t width, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n)
  vel_mix_body<Mask, Uniform>(dp_params, i, n, width, vel, gas, soil, sph, energy, coordinates,
                              velocities, stress, dtA, dtB, airHe);
}

// Arguments of one velocity-kernel launch.
struct VelMixLaunch {
  VelArrays vel;
  GasArrays gas;
  SoilArrays soil;
  SphArrays sph;
  EnergyArrays energy;
  const float4* coordinates;
  const float4* velocities;
  const float* stress;
  float dtA, dtB;
  int32_t airHe, width;
  uint64_t n;
};

template <int Mask, int Uniform>
void launch_vel_mix(const VelMixLaunch& a, cudaStream_t stream, int line) {
  launch::run<kernel_vel_mix<Mask, Uniform>>(
      {"kernel_vel_mix", kTag, line}, a.n, kVelocityBlock, stream, a.vel, a.gas, a.soil, a.sph,
      a.energy, a.coordinates, a.velocities, a.stress, a.dtA, a.dtB, a.airHe, a.width, a.n);
}

// The sixteen variants (kind mask 0 ... 7, soil constants per particle or
// uniform): the shared-memory preference for all of them, then the launch
// of variant 2 * mask + uniform.
template <int... V>
void dispatch_vel_mix(int variant, const VelMixLaunch& a, cudaStream_t stream, int line,
                      std::integer_sequence<int, V...>) {
  (__gpuErrorCheck(cudaFuncSetCacheConfig(&kernel_vel_mix<V / 2, V % 2>, cudaFuncCachePreferShared),
                   kTag, line),
   ...);
  ((variant == V ? (launch_vel_mix<V / 2, V % 2>(a, stream, line), 0) : 0), ...);
}

__global__ void kernel_update_coord(uint32_t* state, float4* positions, float4* velocities,
                                    float* speed, float dt, uint64_t n, float limitContinuum,
                                    float limitGas) {
  KESTROM_THREAD_INDEX(i, n)
  update_coord_body(dp_params, i, state, positions, velocities, speed, dt, limitContinuum,
                    limitGas);
}

__global__ void kernel_energy_momentum(const uint32_t* state, const float4* velocities,
                                       float4* momentum, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n) energy_momentum_body(i, state, velocities, momentum);
}

// The shared-memory preference for the four kernels of a mode, then the
// launch of the one asked for.
template <int Mode>
void launch_collision(const CollisionArrays& arrays, uint64_t n, bool storeCounts,
                      cudaStream_t stream, int line) {
  for (auto* kernel : {&kernel_collision<Mode, false>, &kernel_collision<Mode, true>})
    __gpuErrorCheck(cudaFuncSetCacheConfig(kernel, cudaFuncCachePreferShared), kTag, line);
  const launch::Site site{"kernel_collision", kTag, line};
  if (storeCounts) {
    launch::run<kernel_collision<Mode, true>>(site, n, kCollisionBlock, stream, arrays, n);
  } else {
    launch::run<kernel_collision<Mode, false>>(site, n, kCollisionBlock, stream, arrays, n);
  }
}

}  // namespace particles

using namespace particles;

int particleCollisionMode(const ParticlesParams& params) {
  const bool gas = params.numAir + params.numHe > 0;
  const bool soil = params.numSoil > 0, sph = params.numSph > 0;
  if (gas && !soil && !sph) return 1;
  if (soil && !gas && !sph) return 2;
  if (sph && !gas && !soil) return 3;
  return 0;
}

void kernelParticleHash(uint32_t* keys, uint32_t* indices, const float4* coordinates,
                        const uint32_t* state, uint64_t n, cudaStream_t stream,
                        const ParticlesParams& params) {
  __gpuErrorCheck(launch::copy_record(dp_params, params, stream), kTag, __LINE__);
  launch::run<kernel_calculate_hash>({"kernel_calculate_hash", kTag, __LINE__}, n, kHashBlock,
                                     stream, keys, indices, coordinates, state, n);
}

void kernelParticleReorderDataAndFindCellStart(uint32_t* cellStart, uint32_t* cellEnd,
                                               float4* sortedPos, float4* sortedVel,
                                               const uint32_t* keys, const uint32_t* indices,
                                               const float4* oldPos, const float4* oldVel,
                                               uint64_t n, uint64_t /*cells*/,
                                               cudaStream_t stream) {
  launch::run<kernel_reorder_cell_start>({"kernel_reorder_cell_start", kTag, __LINE__}, n,
                                         kReorderBlock, stream, cellStart, cellEnd, sortedPos,
                                         sortedVel, keys, indices, oldPos, oldVel, n);
}

void kernelParticleCollision(const uint32_t* state, const uint32_t* reflected, uint32_t* counts,
                             int32_t* list, int32_t* partner, const uint32_t* cellStart, float dt,
                             const uint32_t* cellEnd, const float4* sortedPos,
                             const float4* sortedVel, const uint32_t* indices, uint64_t n,
                             int32_t width, int3 direction, const ParticlesParams& params,
                             int storeCounts, cudaStream_t stream) {
  const CollisionArrays arrays{state,    reflected, counts,    list,    partner,
                               cellStart, cellEnd,  sortedPos, sortedVel, indices,
                               n,        width,     dt,        direction};
  const bool store = storeCounts != 0;
  switch (particleCollisionMode(params)) {
    case 1:
      launch_collision<1>(arrays, n, store, stream, __LINE__);
      break;
    case 2:
      launch_collision<2>(arrays, n, store, stream, __LINE__);
      break;
    case 3:
      launch_collision<3>(arrays, n, store, stream, __LINE__);
      break;
    default:
      launch_collision<0>(arrays, n, store, stream, __LINE__);
      break;
  }
}

void kernelParticleFlow(const uint32_t* state, const uint32_t* cellStart, const uint32_t* cellEnd,
                        const float4* sortedPos, const float4* sortedVel, const uint32_t* indices,
                        float4* flowVelocity, float* variance, float* flowEnergy, uint64_t n,
                        cudaStream_t stream) {
  launch::run<kernel_flow>({"kernel_flow", kTag, __LINE__}, n, kFlowBlock, stream, state,
                           cellStart, cellEnd, sortedPos, sortedVel, indices, flowVelocity,
                           variance, flowEnergy, n);
}

void kernelParticleFlowCells(const uint32_t* state, const uint32_t* cellStart,
                             const uint32_t* cellEnd, const float4* sortedPos,
                             const float4* sortedVel, const uint32_t* indices,
                             float4* flowVelocity, float* variance, float* flowEnergy,
                             FlowMoments* moments, uint64_t n, const ParticlesParams& params,
                             cudaStream_t stream) {
  const uint64_t nx = params.cells.x, ny = params.cells.y, nz = params.cells.z;
  const uint64_t cells = nx * ny * nz;
  if (n == 0 || cells == 0) return;
  launch::run<kernel_flow_cells>({"kernel_flow_cells", kTag, __LINE__}, cells, kFlowBlock, stream,
                                 cellStart, cellEnd, sortedVel, indices, moments, cells);
  const uint64_t lines[3] = {ny * nz, nx * nz, nx * ny};
  for (int axis = 0; axis < 3; ++axis)
    launch::run<kernel_flow_line>({"kernel_flow_line", kTag, __LINE__}, lines[axis], kFlowBlock,
                                  stream, moments, axis, lines[axis]);
  launch::run<kernel_flow_gather>({"kernel_flow_gather", kTag, __LINE__}, n, kFlowBlock, stream,
                                  state, sortedPos, sortedVel, indices, moments, flowVelocity,
                                  variance, flowEnergy, n);
}

void kernelParticleVelocityGas(const VelArrays& vel, const GasArrays& gas,
                               const EnergyArrays& energy, const float4* coordinates,
                               const float4* velocities, float dtA, int32_t airHe, uint64_t n,
                               cudaStream_t stream) {
  launch::run<kernel_vel_gas>({"kernel_vel_gas", kTag, __LINE__}, n, kVelocityBlock, stream, vel,
                              gas, energy, coordinates, velocities, dtA, airHe, n);
}

void kernelParticleUpdateCoordinates(uint32_t* state, float4* positions, float4* velocities,
                                     float* speed, uint64_t n, cudaStream_t stream, float dt,
                                     float speedLimitContinuum, float speedLimitGas) {
  if (n > 0) __setArrayValueAsync(0, n, sizeof(float), speed, stream, kTag, __LINE__);
  launch::run<kernel_update_coord>({"kernel_update_coord", kTag, __LINE__}, n, kCoordinateBlock,
                                   stream, state, positions, velocities, speed, dt, n,
                                   speedLimitContinuum, speedLimitGas);
}

void kernelParticleEnergyMomentum(const uint32_t* state, const float4* velocities,
                                  float4* momentum, uint64_t n, cudaStream_t stream) {
  if (n > 0) __setArrayValueAsync(0, n, sizeof(float4), momentum, stream, kTag, __LINE__);
  launch::run<kernel_energy_momentum>({"kernel_energy_momentum", kTag, __LINE__}, n,
                                      kMomentumBlock, stream, state, velocities, momentum, n);
}

void kernelParticleApplyVelocity(const float4* coordinates, const float4* velocities, float dtA,
                                 float dtB, int32_t airHe, int32_t width, uint64_t n,
                                 const VelArrays& vel, const GasArrays& gas, const SoilArrays& soil,
                                 const SphArrays& sph, const EnergyArrays& energy,
                                 const float* stress, const ParticlesParams& params,
                                 cudaStream_t stream) {
  const int mask = velocity_mask(params);
  const int variant = 2 * mask + (params.uniformSoil == 1 ? 1 : 0);
  const VelMixLaunch a{vel, gas, soil,  sph,   energy, coordinates, velocities, stress,
                       dtA, dtB, airHe, width, n};
  dispatch_vel_mix(variant, a, stream, __LINE__, std::make_integer_sequence<int, 16>{});
  if ((mask & kMaskGas) != 0)
    kernelParticleVelocityGas(vel, gas, energy, coordinates, velocities, dtA, airHe, n, stream);
}
