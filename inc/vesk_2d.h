// The 2-D module of the SPH device library (kernel_sph_2D): its parameter
// block and its launchers, and the slot-based sorts and reductions of the
// module kernel_sph_cub.
//
// Every 2-D launcher runs on the current device's default stream and returns
// with its kernel finished: it launches, reports a launch error under its
// kernel's name through __checkMsg, waits for the device and checks the wait
// through __gpuErrorCheck. A launch over no particles starts nothing; the
// checks still run.
#pragma once

#include <cstdint>

#include "device/runtime.h"

// Parameter block of the 2-D kernels: nineteen 4-byte fields, built by the
// solver before every step and copied into the module's constant block by
// kernelsph2DCalculateHash.
struct SPH2DParams {
  float grid_origin_x;  // lower corner of the neighbour grid
  float grid_origin_y;
  float grid_origin_z;
  float cell_size_x;  // edge lengths of one cell
  float cell_size_y;
  float cell_size_z;
  float grid_length_x;  // edge lengths of the whole grid
  float grid_length_y;
  float grid_length_z;
  uint32_t grid_cells_x;  // cells per axis, at least 1 each
  uint32_t grid_cells_y;
  uint32_t grid_cells_z;
  float reference_sound_speed;  // sqrt(K / rho0) of the first material
  float reference_density;      // rho0 of the first material
  float material_value_4;       // slots 4, 2 and 3 of the first material
  float material_value_2;
  float material_value_3;
  float viscosity_alpha;  // slot 5: linear artificial viscosity
  float viscosity_beta;   // slot 6: quadratic viscosity / pressure-difference coefficient
};
static_assert(sizeof(SPH2DParams) == 19 * 4, "SPH2DParams is nineteen 4-byte fields");

extern "C" {

// 2-D neighbour grid -------------------------------------------------------

// Cell key of each particle (cell by floor of (x - origin) / size per axis,
// each index taken modulo its axis's cell count through unsigned
// arithmetic; key = (iz * ny + iy) * nx + ix) and index[i] = i. Copies the
// block into the module's constant block first (blocking).
void kernelsph2DCalculateHash(uint32_t* keys, uint32_t* index, const float4* positions, int n,
                              SPH2DParams params);
// x, y, z of each particle of status 0; (cx, cy, cz) for every other.
void kernelsph2DSplitPos(const uint32_t* status, const float4* positions, float* x, float* y,
                         float* z, float cx, float cy, float cz, int n);
// Cell tables (cleared over `cells` entries, then the first sorted place and
// one past the last of each key present) and the gathers of the sorted
// copies: out[i] = in[index[i]], the k-th output of a type from the k-th
// source of that type. Positions are copied bit for bit.
void kernelsph2DReorderDataAndFindCellStart(uint32_t* cellStart, uint32_t* cellEnd, float4* sortedA,
                                            float4* sortedB, float* sortedC, float* sortedD,
                                            float* sortedE, float* sortedF, uint32_t* sortedG,
                                            uint32_t* sortedH, const uint32_t* keys,
                                            const uint32_t* index, const float4* a, const float4* b,
                                            const float* c, const float* d, const float* e,
                                            const float* f, const uint32_t* g, const uint32_t* h,
                                            uint32_t n, uint32_t cells);
void kernelsph2DALEReorderDataAndFindCellStart(
    uint32_t* cellStart, uint32_t* cellEnd, float4* sortedA, float4* sortedB, float4* sortedC,
    float* sortedD, float* sortedE, float* sortedF, float* sortedG, float* sortedH,
    uint32_t* sortedI, uint32_t* sortedJ, const uint32_t* keys, const uint32_t* index,
    const float4* a, const float4* b, const float4* c, const float* d, const float* e,
    const float* f, const float* g, const float* h, const uint32_t* i, const uint32_t* j,
    uint32_t n, uint32_t cells);
// The solid ALE set: positions, velocities, reference velocities (the solver
// passes the velocities), volumes, densities, normal and shear stress,
// history, pressures, specific energies, sound speeds, states, part rows.
void kernelsph2DALESolReorderDataAndFindCellStart(
    uint32_t* cellStart, uint32_t* cellEnd, float4* sortedPositions, float4* sortedVelocities,
    float4* sortedReference, float* sortedVolumes, float* sortedDensities, float4* sortedStressDiag,
    float4* sortedStressShear, float4* sortedHistory, float* sortedPressures, float* sortedEnergies,
    float* sortedSoundSpeeds, uint32_t* sortedStates, uint32_t* sortedParts, const uint32_t* keys,
    const uint32_t* index, const float4* positions, const float4* velocities,
    const float4* reference, const float* volumes, const float* densities, const float4* stressDiag,
    const float4* stressShear, const float4* history, const float* pressures, const float* energies,
    const float* soundSpeeds, const uint32_t* states, const uint32_t* parts, uint32_t n,
    uint32_t cells);

// 2-D renormalisation ------------------------------------------------------

// Per sorted particle, over its neighbours of the same material
// (1e-15 < r < 2h): the inverse of L = -sum V_j x_ij (x) grad W as (xx, yy,
// xy) at its sorted place, and the smaller eigenvalue of L at its own index;
// the identity and 0 for fewer than four neighbours or an ill-conditioned L
// (det <= 0.1 or a diagonal <= 0.25). The status and the trailing cell count
// are not read. The solid ALE form also takes the ghost marks (particle
// order): the images across y = 0 of the particles marked -1 join the sums
// as stored ghosts do; null for none.
void kernelSPH2DRenorm(const uint32_t* status, const float4* sortedPositions,
                       const float4* sortedVelocities, const float* sortedDensities, float* inverse,
                       float* eigenMin, const uint32_t* index, const uint32_t* cellStart,
                       const uint32_t* cellEnd, const uint32_t* sortedMaterial, int n,
                       uint32_t cells);
void kernelSPH2DSolRenorm(const uint32_t* status, const float4* sortedPositions,
                          const float4* sortedVelocities, const float* sortedDensities,
                          float* inverse, float* eigenMin, const uint32_t* index,
                          const uint32_t* cellStart, const uint32_t* cellEnd,
                          const uint32_t* sortedMaterial, const int32_t* ghost, int n,
                          uint32_t cells);

// Reference velocity of the solid ALE scheme per sorted particle (XSPH and
// shifting over the neighbours of its material, only the tangential part
// near a free surface): (vx, vy, 0, rho) at the sorted place and at the
// particle's own index, (Gx, Gy, 0, 0) of the kernel gradient sum, with the
// images of the particles marked -1 in the ghost marks (null: none). The
// status, pressures, inverse matrix, material table and dt are not read.
void kernelSPH2DSolvelref(const uint32_t* status, const float4* sortedPositions,
                          const float4* sortedVelocities, float4* reference,
                          float4* sortedReference, const float* sortedDensities,
                          const float* sortedPressures, const float* sortedSoundSpeeds,
                          float4* gradientSum, const float* inverse, const float* eigenMin,
                          const float* materialTable, const uint32_t* sortedMaterial,
                          const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,
                          const int32_t* ghost, float dt, int n, uint32_t cells);

// With mirrorAxis 1, 2 or 3: the reference velocity of every symmetry ghost
// (sorted place k, particle index[k]) is its source's mirrored, at both
// places. Runs after kernelSPH2DSolvelref, which gives a ghost the value of
// its own cut-off neighbourhood.
void kernelsph2DGhostReference(const uint32_t* index, const int32_t* ghost, float4* reference,
                               float4* sortedReference, int mirrorAxis, int n);

// Solid ALE momentum sums of every sorted particle of status 0 over its
// neighbours not removed: volume rate, conserved rates (mass, momentum x,
// y, energy), strain rate (xx, yy, 0, mean), shear rate and spin (xy), the
// convection rates of the stress and the history, all at the particle's own
// index; the energy shares (internal, ALE, pressure difference, viscosity)
// times dt added to the energy levels, the viscous one also to the
// dissipation (cleared first) of a particle that is not a ghost. The
// gradient sum, inverse matrix and material table are not read.
void kernelSPH2DALESolMomentumRenormalized(
    const uint32_t* sortedStatus, const float4* sortedPositions, const float4* sortedVelocities,
    const float4* sortedReference, const float* sortedVolumes, const float* sortedDensities,
    const float4* sortedStressDiag, const float4* sortedStressShear, const float4* sortedHistory,
    const float* sortedPressures, const float4* gradientSum, const float* sortedEnergies,
    const float* sortedSoundSpeeds, const uint32_t* sortedMaterial, const float* inverse,
    float* volumeRate, float4* conservedRate, float4* strainDiag, float4* strainShear, float4* spin,
    float* zero, float4* stressDiagRate, float4* stressShearRate, float4* historyRate,
    float* dissipation, float4* energyLevels, const int32_t* ghost, const uint32_t* index,
    const uint32_t* cellStart, const uint32_t* cellEnd, const float* materialTable, float dt, int n,
    uint32_t cells);

// 2-D solid ALE time integration -------------------------------------------
//
// Both steps run their symmetry-ghost kernel afterwards when mirrorAxis is
// 1, 2 or 3 (mirror plane x, y or z = 0): a ghost (ghost[i] = s + 1) copies
// particle s with the normal component negated; no source may be a ghost.

// First half step of every particle not removed: conserved state and volume
// advanced by half the previous step with the last rates, density, energy
// and velocity from them, out-of-plane shear cleared, start values kept,
// equation of state at t + dt. The arguments without names are not read.
void kernelsph2DALESolIntegration_step1(
    float4* positions, float4* positionsOld, float4* velocities, float4* velocitiesOld,
    float* densities, float* densitiesOld, float4* stressDiag, float4* stressShear,
    float4* stressDiagOld, float4* stressShearOld, float* energies, float* energiesOld,
    float* pressures, float* soundSpeeds, float* volumes, float* volumesOld,
    const float4* reference, float4* conserved, float4* conservedOld, const float* volumeRate,
    float4* conservedRate, const float4* externalForce, const float* lightingTimes,
    const int32_t* ghost, float dt, float dtPrevious, float time, uint32_t* status,
    const uint32_t* unused, const uint32_t* material, const float* table, int dimension,
    int mirrorAxis, int n);
// Second half step of every active particle: the external force joins the
// rates; conserved state over the mean step; motion with the transport
// velocity; deletion at the velocity limit (slot 8 of material 1; 0 or less
// none); energy, volume, density. Removed and held particles get a step of
// 1e15.
void kernelsph2DALESolIntegration_step2(
    float4* positions, float4* positionsOld, float4* velocities, float4* velocitiesOld,
    float* densities, float* densitiesOld, float* energies, float* energiesOld, float4* conserved,
    float4* conservedOld, float* pressures, float* soundSpeeds, float4* force,
    const float4* externalForce, float* unusedA, float* unusedB, float* volumes, float* volumesOld,
    const float4* reference, const float* volumeRate, float4* conservedRate,
    const float* lightingTimes, const int32_t* ghost, float dt, float dtPrevious, float time,
    uint32_t* status, const uint32_t* material, const float* table, float* stepDt, int mirrorAxis,
    int n);

// 2-D stress rotation, time step and stress output ------------------------

// Jaumann rotation of the deviatoric stress of every particle of status 0
// by its spin (wxy, wyz, wxz) over dt. The position and dimension are not
// read.
void kernelSPHALEJaumann(const float4* positions, float4* stressDiag, float4* stressShear,
                         const float4* spin, float dt, const uint32_t* status, int dimension,
                         uint32_t n);
// Material update of every particle: status 1 clears its pressure, sound
// speed and stress, status 2 keeps everything; the others take the elastic
// trial with the stress convection, their strength model by slot 30 (2
// Johnson-Cook, 8 fluid, any other elastic), the plastic strain and von
// Mises stress, and the equation of state by slot 9 (0, 2, 3, 4 as in the
// integration without the burn factor in the sound speed, 1 Mie-Grüneisen
// with its tensile cut-off, any other unchanged). The old stresses, the
// history rate and the dimension are not read. A sound speed that ends
// negative or not a number is kept for kernelSPHALEMaterialFault.
void kernelSPHALEMaterial(const float4* positions, float* densities, float4* stressDiag,
                          float4* stressShear, float4* stressDiagOld, float4* stressShearOld,
                          float* energies, float* pressures, float* soundSpeeds,
                          const float4* stressDiagRate, const float4* stressShearRate,
                          const float4* strainDiag, const float4* strainShear, float* plasticStrain,
                          const float4* historyRate, float4* history, float* equivalentStress,
                          const float* lightingTimes, float dt, float dtPrevious, float time,
                          const uint32_t* status, uint32_t* failureFlag, const uint32_t* material,
                          const float* table, int dimension, int n);
// The lowest particle index whose sound speed a material update since the
// last call made negative or not a number (0xFFFFFFFF: none); clears it.
uint32_t kernelSPHALEMaterialFault();
// Stable step 0.2 h / (c + |v|) per particle; 1e15 for status 1 and for a
// value that is not a number, below 2e-15 or above 1e15.
void kernelALETimeStep(const float4* positions, const float4* velocities, const float* soundSpeeds,
                       float* stepDt, const uint32_t* status, int n);
// Total stress in six blocks of n: sxx - p, syy - p, szz - p, sxy, syz, sxz.
void kernelSPHALEPackStress(const float4* stressDiag, const float4* stressShear,
                            const float* pressures, float* packed, uint32_t n);

// Slot-based sorts and reductions (kernel_sph_cub) -------------------------
//
// 24 slots of key/value double buffers with their temporary storage; slots
// 0 to 7 also hold one result buffer per reduction. A call that cannot be
// carried out (a slot out of range, initialised twice, freed while empty, a
// reduction on a slot without result buffers, or a refused device call) is
// reported through __gpuErrorCheck and changes nothing. None of them waits
// for its stream.

inline constexpr uint32_t kSPHCubSlots = 24;
inline constexpr uint32_t kSPHCubResultSlots = 8;

// Buffers of n keys and n values for the slot, temporary storage for the
// sort and for every reduction of up to n values; the current key and value
// buffers into *keys and *values. The last argument is not read.
void InitializeRadixSortCub(uint32_t** keys, uint32_t** values, uint32_t slot, uint64_t n,
                            int unused);
// Stable ascending sort of the slot's first n (key, value) pairs over all 32
// key bits; the buffers that now hold them into *keys and *values.
void kernelRadixSortKeyUintCub(uint32_t** keys, uint32_t** values, uint32_t slot, int n,
                               cudaStream_t stream);
// Returns the slot's buffers; both pointers null afterwards.
void FreeRadixSortCub(uint32_t** keys, uint32_t** values, uint32_t slot);

// Reduction of n values into the slot's result buffer of that type and
// operation, whose device address goes to *result. Over n = 0: 0 for a sum,
// the type's largest value for a minimum, its lowest for a maximum.
void kernelReductionDoubleAddCub(double** result, const double* values, int n, uint32_t slot,
                                 cudaStream_t stream);
void kernelReductionDouble4AddCub(double4** result, const double4* values, int n, uint32_t slot,
                                  cudaStream_t stream);
void kernelReductionFloatAddCub(float** result, const float* values, int n, uint32_t slot,
                                cudaStream_t stream);
void kernelReductionFloat4AddCub(float4** result, const float4* values, int n, uint32_t slot,
                                 cudaStream_t stream);
void kernelReductionUintAddCub(uint32_t** result, const uint32_t* values, int n, uint32_t slot,
                               cudaStream_t stream);
void kernelReductionDoubleMinCub(double** result, const double* values, int n, uint32_t slot,
                                 cudaStream_t stream);
void kernelReductionDoubleMaxCub(double** result, const double* values, int n, uint32_t slot,
                                 cudaStream_t stream);
void kernelReductionFloatMinCub(float** result, const float* values, int n, uint32_t slot,
                                cudaStream_t stream);
void kernelReductionFloatMaxCub(float** result, const float* values, int n, uint32_t slot,
                                cudaStream_t stream);
void kernelReductionUintMinCub(uint32_t** result, const uint32_t* values, int n, uint32_t slot,
                               cudaStream_t stream);
void kernelReductionUintMaxCub(uint32_t** result, const uint32_t* values, int n, uint32_t slot,
                               cudaStream_t stream);

}  // extern "C"
