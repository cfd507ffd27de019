// The 2-D SPH module: its constant blocks, the launch pattern of its
// launchers and the neighbour grid (bounds, cell keys, cell tables and the
// gathers into cell order). The per-thread work is in sph2d_grid_bodies.h.
//
// The reorder kernels read the previous key from the sorted key array
// itself, so no place depends on another and no block barrier is needed.
#include "device/device.h"
#include "fluid_grid_bodies.h"
#include "module_frame.h"
#include "sph2d_grid_bodies.h"
#include "sph2d_integration_bodies.h"
#include "sph2d_kernel_bodies.h"
#include "sph2d_material_bodies.h"
#include "sph2d_momentum_bodies.h"
#include "sph2d_stress_bodies.h"
#include "vesk_2d.h"

namespace {

using namespace vesk;

constexpr const char* kModule = "src/kernel_sph_2D.cu";
constexpr const char* kGhostKernel = "kernel_sph2D_ghost_symmetry";

// The step's parameter block, written only by kernelsph2DCalculateHash, and
// the equation-of-state block, which no launcher writes and no kernel reads.
__constant__ SPH2DParams dp_params;
[[maybe_unused]] __constant__ float dp_eos_params[6];
// The lowest index of a particle whose sound speed the material update made
// negative or not a number (none: all bits set).
constexpr uint32_t kNoMaterialFault = 0xFFFFFFFFu;
__device__ uint32_t dp_material_fault_2d = kNoMaterialFault;

// The launch of every launcher of the module: ceil(n / 256) blocks of 256
// threads on the default stream, then the launch check, the wait and its
// check.
template <auto Kernel, class... A>
void launch2d(const char* name, int line, uint64_t n, const A&... args) {
  launch_then_check<Kernel>(Site{name, kModule, line}, n, args...);
}

// The checks that follow a symmetry-ghost launch, run whether or not the
// ghost kernel was launched.
void check_ghost_launch(int line) {
  __checkMsg(kGhostKernel, kModule, line);
  __gpuErrorCheck(cudaDeviceSynchronize(), kModule, line);
}

uint64_t count_of(int n) {
  return n > 0 ? static_cast<uint64_t>(n) : 0u;
}

__global__ void kernel_sph2d_calculate_hash(uint32_t* keys, uint32_t* index,
                                            const float4* positions, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) calculate_hash_2d_body(i, keys, index, positions, dp_params);
}

__global__ void kernel_sph2d_split_pos(const uint32_t* status, const float4* positions, float* x,
                                       float* y, float* z, float cx, float cy, float cz, int n) {
  KESTROM_THREAD_INDEX(i, n) split_position_body(i, status, positions, x, y, z, cx, cy, cz);
}

struct CellTables2D {
  uint32_t* start;
  uint32_t* end;
  const uint32_t* keys;
  const uint32_t* index;
  uint32_t cells;
};

template <class... T>
__global__ void kernel_sph2d_reorder(CellTables2D t, uint32_t n, GatherPair<T>... pairs) {
  KESTROM_THREAD_INDEX(i, n) {
    find_cell_start_2d_body(i, t.start, t.end, t.keys, n, t.cells);
    gather(i, t.index[i], pairs...);
  }
}

__global__ void kernel_sph2d_jaumann(float4* diag, float4* shear, const float4* spin, float dt,
                                     const uint32_t* status, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) jaumann_2d_body(i, diag, shear, spin, dt, status);
}

__global__ void kernel_sph2d_material(Material2D a, float dt, float dt_previous, float time,
                                      uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) {
    if (!material_2d_body(i, a, dt, dt_previous, time)) atomicMin(&dp_material_fault_2d, i);
  }
}

__global__ void kernel_sph2d_time_step(const float4* positions, const float4* velocities,
                                       const float* sound, float* step, const uint32_t* status,
                                       uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) time_step_2d_body(i, positions, velocities, sound, step, status);
}

__global__ void kernel_sph2d_pack_stress(const float4* diag, const float4* shear,
                                         const float* pressure, float* packed, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) pack_stress_2d_body(i, diag, shear, pressure, packed, n);
}

__global__ void kernel_sph2d_renormalise(const float4* positions, const float4* velocities,
                                         const float* densities, float* inverse, float* eigen_min,
                                         const uint32_t* index, const uint32_t* cell_start,
                                         const uint32_t* cell_end, const uint32_t* material,
                                         const int32_t* ghost, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  renormalise_2d_body(i, positions, velocities, densities, inverse, eigen_min, index, cell_start,
                      cell_end, material, ghost, dp_params);
}

void renormalise(const char* name, int line, const float4* positions, const float4* velocities,
                 const float* densities, float* inverse, float* eigen_min, const uint32_t* index,
                 const uint32_t* cell_start, const uint32_t* cell_end, const uint32_t* material,
                 const int32_t* ghost, int n) {
  launch2d<kernel_sph2d_renormalise>(name, line, count_of(n), positions, velocities, densities,
                                     inverse, eigen_min, index, cell_start, cell_end, material,
                                     ghost, static_cast<uint32_t>(count_of(n)));
}

__global__ void kernel_sph2d_reference_velocity(const float4* positions, const float4* velocities,
                                                float4* reference, float4* sorted_reference,
                                                const float* densities, const float* sound,
                                                float4* gradient_sum, const float* eigen_min,
                                                const uint32_t* material, const uint32_t* index,
                                                const uint32_t* cell_start,
                                                const uint32_t* cell_end, const int32_t* ghost,
                                                uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  reference_velocity_2d_body(i, positions, velocities, reference, sorted_reference, densities,
                             sound, gradient_sum, eigen_min, material, index, cell_start, cell_end,
                             ghost, dp_params);
}

__global__ void kernel_sph2d_momentum(Momentum2DIn in, Momentum2DOut out, float dt, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) momentum_2d_body(i, in, out, dt, dp_params);
}

__global__ void kernel_sph2d_integration_step1(Integration2D a, float dt, float dt_previous,
                                               float time, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) integration_step1_2d_body(i, a, dt, dt_previous, time);
}

__global__ void kernel_sph2d_integration_step2(Integration2D a, float dt, float dt_previous,
                                               uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) integration_step2_2d_body(i, a, dt, dt_previous);
}

__global__ void kernel_sph2d_ghost_step1(Integration2D a, int axis, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) ghost_step1_2d_body(i, a, axis);
}

__global__ void kernel_sph2d_ghost_step2(Integration2D a, int axis, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) ghost_step2_2d_body(i, a, axis);
}

__global__ void kernel_sph2d_ghost_reference(const uint32_t* index, const int32_t* ghost,
                                             float4* reference, float4* sorted_reference, int axis,
                                             uint32_t n) {
  KESTROM_THREAD_INDEX(k, n)
  ghost_reference_2d_body(k, index, ghost, reference, sorted_reference, axis);
}

// The ghost kernel of a step after its integration, when there is a mirror
// plane; its checks either way.
template <auto Ghost>
void ghosts(const Integration2D& a, int axis, uint32_t n, int line) {
  if (axis > 0) launch_kernel<Ghost>(n, nullptr, a, axis, n);
  check_ghost_launch(line);
}

// Both tables cleared over `cells` entries, then the reorder kernel.
template <class... T>
void reorder2d(const char* name, int line, const CellTables2D& t, uint32_t n,
               GatherPair<T>... pairs) {
  vesk::clear(t.start, t.cells, nullptr);
  vesk::clear(t.end, t.cells, nullptr);
  launch2d<kernel_sph2d_reorder<T...>>(name, line, n, t, n, pairs...);
}

}  // namespace

extern "C" {

void kernelsph2DCalculateHash(uint32_t* keys, uint32_t* index, const float4* positions, int n,
                              SPH2DParams params) {
  copy_params(dp_params, params, nullptr);
  launch2d<kernel_sph2d_calculate_hash>("kernel_sph2D_calculate_hash", __LINE__, count_of(n), keys,
                                        index, positions, static_cast<uint32_t>(count_of(n)));
}

void kernelsph2DSplitPos(const uint32_t* status, const float4* positions, float* x, float* y,
                         float* z, float cx, float cy, float cz, int n) {
  launch2d<kernel_sph2d_split_pos>("kernel_sph2D_split_pos", __LINE__, count_of(n), status,
                                   positions, x, y, z, cx, cy, cz, n);
}

void kernelsph2DReorderDataAndFindCellStart(uint32_t* cellStart, uint32_t* cellEnd, float4* sortedA,
                                            float4* sortedB, float* sortedC, float* sortedD,
                                            float* sortedE, float* sortedF, uint32_t* sortedG,
                                            uint32_t* sortedH, const uint32_t* keys,
                                            const uint32_t* index, const float4* a, const float4* b,
                                            const float* c, const float* d, const float* e,
                                            const float* f, const uint32_t* g, const uint32_t* h,
                                            uint32_t n, uint32_t cells) {
  reorder2d("kernel_sph2D_reorder_data_and_find_cell_start", __LINE__,
            CellTables2D{cellStart, cellEnd, keys, index, cells}, n, pair(sortedA, a),
            pair(sortedB, b), pair(sortedC, c), pair(sortedD, d), pair(sortedE, e),
            pair(sortedF, f), pair(sortedG, g), pair(sortedH, h));
}

void kernelsph2DALEReorderDataAndFindCellStart(
    uint32_t* cellStart, uint32_t* cellEnd, float4* sortedA, float4* sortedB, float4* sortedC,
    float* sortedD, float* sortedE, float* sortedF, float* sortedG, float* sortedH,
    uint32_t* sortedI, uint32_t* sortedJ, const uint32_t* keys, const uint32_t* index,
    const float4* a, const float4* b, const float4* c, const float* d, const float* e,
    const float* f, const float* g, const float* h, const uint32_t* i, const uint32_t* j,
    uint32_t n, uint32_t cells) {
  reorder2d("kernel_sph2D_ALE_reorder_data_and_find_cell_start", __LINE__,
            CellTables2D{cellStart, cellEnd, keys, index, cells}, n, pair(sortedA, a),
            pair(sortedB, b), pair(sortedC, c), pair(sortedD, d), pair(sortedE, e),
            pair(sortedF, f), pair(sortedG, g), pair(sortedH, h), pair(sortedI, i),
            pair(sortedJ, j));
}

void kernelsph2DALESolReorderDataAndFindCellStart(
    uint32_t* cellStart, uint32_t* cellEnd, float4* sortedPositions, float4* sortedVelocities,
    float4* sortedReference, float* sortedVolumes, float* sortedDensities, float4* sortedStressDiag,
    float4* sortedStressShear, float4* sortedHistory, float* sortedPressures, float* sortedEnergies,
    float* sortedSoundSpeeds, uint32_t* sortedStates, uint32_t* sortedParts, const uint32_t* keys,
    const uint32_t* index, const float4* positions, const float4* velocities,
    const float4* reference, const float* volumes, const float* densities, const float4* stressDiag,
    const float4* stressShear, const float4* history, const float* pressures, const float* energies,
    const float* soundSpeeds, const uint32_t* states, const uint32_t* parts, uint32_t n,
    uint32_t cells) {
  reorder2d("kernel_sph2D_ALESol_reorder_data_and_find_cell_start", __LINE__,
            CellTables2D{cellStart, cellEnd, keys, index, cells}, n,
            pair(sortedPositions, positions), pair(sortedVelocities, velocities),
            pair(sortedReference, reference), pair(sortedVolumes, volumes),
            pair(sortedDensities, densities), pair(sortedStressDiag, stressDiag),
            pair(sortedStressShear, stressShear), pair(sortedHistory, history),
            pair(sortedPressures, pressures), pair(sortedEnergies, energies),
            pair(sortedSoundSpeeds, soundSpeeds), pair(sortedStates, states),
            pair(sortedParts, parts));
}

void kernelSPH2DRenorm(const uint32_t*, const float4* positions, const float4* velocities,
                       const float* densities, float* inverse, float* eigenMin,
                       const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,
                       const uint32_t* material, int n, uint32_t) {
  renormalise("kernel_sph2D_renormalized", __LINE__, positions, velocities, densities, inverse,
              eigenMin, index, cellStart, cellEnd, material, nullptr, n);
}

void kernelSPH2DSolRenorm(const uint32_t*, const float4* positions, const float4* velocities,
                          const float* densities, float* inverse, float* eigenMin,
                          const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,
                          const uint32_t* material, const int32_t* ghost, int n, uint32_t) {
  renormalise("kernel_sph2Dsol_renormalized", __LINE__, positions, velocities, densities, inverse,
              eigenMin, index, cellStart, cellEnd, material, ghost, n);
}

void kernelSPH2DSolvelref(const uint32_t*, const float4* positions, const float4* velocities,
                          float4* reference, float4* sortedReference, const float* densities,
                          const float*, const float* soundSpeeds, float4* gradientSum, const float*,
                          const float* eigenMin, const float*, const uint32_t* material,
                          const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,
                          const int32_t* ghost, float, int n, uint32_t) {
  launch2d<kernel_sph2d_reference_velocity>(
      "kernel_sph2Dsol_velref", __LINE__, count_of(n), positions, velocities, reference,
      sortedReference, densities, soundSpeeds, gradientSum, eigenMin, material, index, cellStart,
      cellEnd, ghost, static_cast<uint32_t>(count_of(n)));
}

void kernelsph2DGhostReference(const uint32_t* index, const int32_t* ghost, float4* reference,
                               float4* sortedReference, int mirrorAxis, int n) {
  if (mirrorAxis > 0) {
    launch_kernel<kernel_sph2d_ghost_reference>(count_of(n), nullptr, index, ghost, reference,
                                                sortedReference, mirrorAxis,
                                                static_cast<uint32_t>(count_of(n)));
  }
  check_ghost_launch(__LINE__);
}

void kernelSPH2DALESolMomentumRenormalized(
    const uint32_t* status, const float4* positions, const float4* velocities,
    const float4* reference, const float* volumes, const float* densities, const float4* stressDiag,
    const float4* stressShear, const float4* history, const float* pressures, const float4*,
    const float* energies, const float* soundSpeeds, const uint32_t* material, const float*,
    float* volumeRate, float4* conservedRate, float4* strainDiag, float4* strainShear, float4* spin,
    float* zero, float4* stressDiagRate, float4* stressShearRate, float4* historyRate,
    float* dissipation, float4* energyLevels, const int32_t* ghost, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, const float*, float dt, int n, uint32_t) {
  vesk::clear(dissipation, count_of(n), nullptr);
  const Momentum2DIn in{status,     positions,   velocities, reference, volumes,  densities,
                        stressDiag, stressShear, history,    pressures, energies, soundSpeeds,
                        material,   ghost,       index,      cellStart, cellEnd};
  const Momentum2DOut out{volumeRate,  conservedRate, strainDiag,     strainShear,
                          spin,        zero,          stressDiagRate, stressShearRate,
                          historyRate, dissipation,   energyLevels};
  launch2d<kernel_sph2d_momentum>("kernel_sph2D_ALESol_momentum_renormalized", __LINE__,
                                  count_of(n), in, out, dt, static_cast<uint32_t>(count_of(n)));
}

void kernelsph2DALESolIntegration_step1(
    float4* positions, float4*, float4* velocities, float4* velocitiesOld, float* densities,
    float* densitiesOld, float4* stressDiag, float4* stressShear, float4* stressDiagOld,
    float4* stressShearOld, float* energies, float* energiesOld, float* pressures,
    float* soundSpeeds, float* volumes, float* volumesOld, const float4*, float4* conserved,
    float4* conservedOld, const float* volumeRate, float4* conservedRate, const float4*,
    const float* lightingTimes, const int32_t* ghost, float dt, float dtPrevious, float time,
    uint32_t* status, const uint32_t*, const uint32_t* material, const float* table, int,
    int mirrorAxis, int n) {
  const Integration2D a{positions,   velocities,  velocitiesOld, densities,      densitiesOld,
                        stressDiag,  stressShear, stressDiagOld, stressShearOld, energies,
                        energiesOld, pressures,   soundSpeeds,   volumes,        volumesOld,
                        nullptr,     conserved,   conservedOld,  volumeRate,     conservedRate,
                        nullptr,     nullptr,     lightingTimes, ghost,          status,
                        material,    table,       nullptr};
  const uint64_t count = count_of(n);
  launch2d<kernel_sph2d_integration_step1>("kernel_sph2D_ALESol_integration", __LINE__, count, a,
                                           dt, dtPrevious, time, static_cast<uint32_t>(count));
  ghosts<kernel_sph2d_ghost_step1>(a, mirrorAxis, static_cast<uint32_t>(count), __LINE__);
}

void kernelsph2DALESolIntegration_step2(
    float4* positions, float4*, float4* velocities, float4*, float* densities, float*,
    float* energies, float*, float4* conserved, float4* conservedOld, float* pressures,
    float* soundSpeeds, float4* force, const float4* externalForce, float*, float*, float* volumes,
    float* volumesOld, const float4* reference, const float* volumeRate, float4* conservedRate,
    const float*, const int32_t* ghost, float dt, float dtPrevious, float, uint32_t* status,
    const uint32_t*, const float* table, float* stepDt, int mirrorAxis, int n) {
  const Integration2D a{
      positions,  velocities, nullptr,   densities,    nullptr,    nullptr,       nullptr,
      nullptr,    nullptr,    energies,  nullptr,      pressures,  soundSpeeds,   volumes,
      volumesOld, reference,  conserved, conservedOld, volumeRate, conservedRate, externalForce,
      force,      nullptr,    ghost,     status,       nullptr,    table,         stepDt};
  const uint64_t count = count_of(n);
  launch2d<kernel_sph2d_integration_step2>("kernel_sph2D_ALEsol_integration_step2", __LINE__, count,
                                           a, dt, dtPrevious, static_cast<uint32_t>(count));
  ghosts<kernel_sph2d_ghost_step2>(a, mirrorAxis, static_cast<uint32_t>(count), __LINE__);
}

void kernelSPHALEJaumann(const float4*, float4* stressDiag, float4* stressShear, const float4* spin,
                         float dt, const uint32_t* status, int, uint32_t n) {
  launch2d<kernel_sph2d_jaumann>("kernel_sph_ALE_jaumann", __LINE__, n, stressDiag, stressShear,
                                 spin, dt, status, n);
}

void kernelSPHALEMaterial(const float4* positions, float* densities, float4* stressDiag,
                          float4* stressShear, float4*, float4*, float* energies, float* pressures,
                          float* soundSpeeds, const float4* stressDiagRate,
                          const float4* stressShearRate, const float4* strainDiag,
                          const float4* strainShear, float* plasticStrain, const float4*,
                          float4* history, float* equivalentStress, const float* lightingTimes,
                          float dt, float dtPrevious, float time, const uint32_t* status,
                          uint32_t* failureFlag, const uint32_t* material, const float* table, int,
                          int n) {
  const Material2D a{positions,       densities,        stressDiag,    stressShear,
                     energies,        pressures,        soundSpeeds,   stressDiagRate,
                     stressShearRate, strainDiag,       strainShear,   plasticStrain,
                     history,         equivalentStress, lightingTimes, status,
                     failureFlag,     material,         table};
  launch2d<kernel_sph2d_material>("kernel_sph_ALE_material", __LINE__, count_of(n), a, dt,
                                  dtPrevious, time, static_cast<uint32_t>(count_of(n)));
}

uint32_t kernelSPHALEMaterialFault() {
  uint32_t first = kNoMaterialFault;
  __gpuErrorCheck(cudaMemcpyFromSymbol(&first, dp_material_fault_2d, sizeof first), kModule,
                  __LINE__);
  const uint32_t none = kNoMaterialFault;
  __gpuErrorCheck(cudaMemcpyToSymbol(dp_material_fault_2d, &none, sizeof none), kModule, __LINE__);
  return first;
}

void kernelALETimeStep(const float4* positions, const float4* velocities, const float* soundSpeeds,
                       float* stepDt, const uint32_t* status, int n) {
  launch2d<kernel_sph2d_time_step>("kernel_sph_ALE_time_step", __LINE__, count_of(n), positions,
                                   velocities, soundSpeeds, stepDt, status,
                                   static_cast<uint32_t>(count_of(n)));
}

void kernelSPHALEPackStress(const float4* stressDiag, const float4* stressShear,
                            const float* pressures, float* packed, uint32_t n) {
  launch2d<kernel_sph2d_pack_stress>("kernel_ale_pack_stress", __LINE__, n, stressDiag, stressShear,
                                     pressures, packed, n);
}

}  // extern "C"
