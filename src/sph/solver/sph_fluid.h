// The 3-D GPU SPH solver: one GPU, one precision, one formulation for the
// whole run. It owns every SPH device array and the page-locked staging
// buffer, uploads the initial particle state at construction and writes the
// timing table when it is destroyed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "gpu/gpu_api.h"
#include "gpu/timer.h"
#include "sph/solver/run_sph.h"
#include "vesk.h"

// Element of a planned array: unsigned, int, the working real (single, a
// 3-vector or a 4-vector of it), float or double whatever the precision, and
// the page-locked host staging of doubles.
enum class SPHElement : uint8_t { kUint, kInt, kReal, kReal3, kReal4, kFloat, kDouble, kPinned };
// Length of a planned array in elements.
enum class SPHLength : uint8_t {
  kParticles,        // N
  kCells,            // C + 1
  kBoundary,         // B
  kParts,            // 61 P
  kHistory,          // H N
  kBoundaryHistory,  // H B
  kPackedStress,     // 6 N
  kFloatStaging,     // max(H, 6) N for the solid formulations, else 4 N
  kPinnedStaging,    // max(H N, 61 P, 4 N)
  kCurveInts,        // 10 K
  kCurveValues,      // V
};

// Every device array of the solver; null when the plan has no such array.
// Reals are float or double by the solver's precision.
struct SPHDeviceArrays {
  // Unsigned
  void* status = nullptr;
  void* partIndex = nullptr;
  void* particleIds = nullptr;
  void* cellStart = nullptr;
  void* cellEnd = nullptr;
  void* sortKeys = nullptr;
  void* sortIndices = nullptr;
  void* sortedPartIndex = nullptr;
  void* sortedStatus = nullptr;
  void* boundaryCellStart = nullptr;
  void* boundaryCellEnd = nullptr;
  void* boundaryKeys = nullptr;
  void* boundaryIndices = nullptr;
  void* boundarySortedPartIndex = nullptr;
  void* boundarySortedStatus = nullptr;
  void* fragmentId = nullptr;
  void* fragmentFlag = nullptr;
  void* fragmentKeys = nullptr;
  void* fragmentIndices = nullptr;
  // Double-precision staging: page-locked host doubles, device floats
  void* pinnedStaging = nullptr;
  void* floatStaging = nullptr;
  // Reals, always present
  void* splitX = nullptr;
  void* splitY = nullptr;
  void* splitZ = nullptr;
  void* reductionScratch = nullptr;
  void* positions = nullptr;
  void* velocities = nullptr;
  void* velocitiesStart = nullptr;
  void* densities = nullptr;
  void* densitiesStart = nullptr;
  void* pressures = nullptr;
  void* energies = nullptr;
  void* energiesStart = nullptr;
  void* rates = nullptr;
  void* externalForces = nullptr;
  void* densityRates = nullptr;
  void* energyRates = nullptr;
  void* xsphSums = nullptr;
  void* soundSpeeds = nullptr;
  void* detonationTimes = nullptr;
  void* previousDetonationTimes = nullptr;
  void* partProperties = nullptr;
  void* sortedPositions = nullptr;
  void* sortedVelocities = nullptr;
  void* sortedDensities = nullptr;
  void* sortedPressures = nullptr;
  void* sortedEnergies = nullptr;
  void* sortedSoundSpeeds = nullptr;
  // Reals of the boundary set
  void* boundarySortedPositions = nullptr;
  void* boundarySortedVelocities = nullptr;
  void* boundarySortedDensities = nullptr;
  void* boundarySortedVolumes = nullptr;
  void* boundarySortedPressures = nullptr;
  void* boundarySortedEnergies = nullptr;
  void* boundarySortedSoundSpeeds = nullptr;
  void* boundarySortedStress1 = nullptr;
  void* boundarySortedStress2 = nullptr;
  void* boundarySortedHistory = nullptr;
  void* boundaryArtificialStress1 = nullptr;
  void* boundaryArtificialStress2 = nullptr;
  // Reals of the formulations
  void* volumes = nullptr;
  void* volumesStart = nullptr;
  void* sortedVolumes = nullptr;
  void* renormDiagonal = nullptr;
  void* renormOffDiagonal = nullptr;
  void* neighbourCounts = nullptr;
  void* densityGradients = nullptr;
  void* stress1 = nullptr;  // deviatoric diagonal xx, yy, zz
  void* stress2 = nullptr;  // deviatoric off-diagonal xy, yz, xz
  void* sortedStress1 = nullptr;
  void* sortedStress2 = nullptr;
  void* materialWork1 = nullptr;
  void* materialWork2 = nullptr;
  void* velocityGradient1 = nullptr;  // strain-rate diagonal
  void* velocityGradient2 = nullptr;  // strain-rate off-diagonal
  void* velocityGradient3 = nullptr;  // spin
  void* history = nullptr;
  void* sortedHistory = nullptr;
  void* artificialStress1 = nullptr;
  void* artificialStress2 = nullptr;
  void* sortedArtificialStress1 = nullptr;
  void* sortedArtificialStress2 = nullptr;
  void* referenceVelocities = nullptr;
  void* shiftingSums = nullptr;
  void* freeSurfaceNormals = nullptr;
  void* volumeRates = nullptr;
  void* interactionExtra1 = nullptr;
  void* interactionExtra2 = nullptr;
  void* interactionExtra3 = nullptr;
  void* packedStress = nullptr;  // float, 6 N, component-major
  // Load curves
  void* curveInts = nullptr;
  void* curveValues = nullptr;
};

// Head of the restart record of the solver's last rates: four words (this
// mark, the layout, the formulation, the particle count) before the arrays.
inline constexpr int32_t kSPHCarriedMark = 0x53504852;
inline constexpr int32_t kSPHCarriedLayout = 3;
inline constexpr uint64_t kSPHCarriedHeadWords = 6;

// What decides the presence of a planned array.
struct SPHPlanCase {
  int32_t formulation;
  bool doublePrecision;
  bool boundarySet;
  bool fragmentOutput;
  bool curves;
};

// One row of the memory plan.
struct SPHPlannedArray {
  const char* name;
  void* SPHDeviceArrays::*slot;
  SPHElement element;
  SPHLength length;
  bool (*present)(const SPHPlanCase&);
};
// The plan in allocation order.
const std::vector<SPHPlannedArray>& sph_memory_plan();

// The four-component record of a working precision.
template <class Real>
using SPHReal4 = std::conditional_t<std::is_same_v<Real, float>, float4, double4>;
template <class Real>
using SPHReal3 = std::conditional_t<std::is_same_v<Real, float>, float3, double3>;

// What the step frame did so far: grid rebuilds, detonation-time snapshots,
// part lightings, ignition loops and their sweeps.
struct SPHFrameCounts {
  uint32_t gridRebuilds = 0;
  uint32_t snapshots = 0;
  uint32_t lightings = 0;
  uint32_t ignitionLoops = 0;
  uint32_t ignitionSweeps = 0;
};

// The solver fields of one working precision.
template <class Real>
struct SPHRealFields {
  Real* domainMin;
  Real* domainMax;
  Real* supportRadius;
  const Real* boundaryBox;
  Real smoothingRatio;
  Real boundaryOffsetFactor;
  Real densityRatioMin;
  Real densityRatioMax;
  SPHParamsBlock<Real>* params;
};

class SPHFluidSolver {
 public:
  SPHFluidSolver(SPHFluidStructureCreate create, std::string prefix);
  ~SPHFluidSolver();
  SPHFluidSolver(const SPHFluidSolver&) = delete;
  SPHFluidSolver& operator=(const SPHFluidSolver&) = delete;

  // One step: the frame (device, first-call grid, held-back parts,
  // detonation and ignition, upload) around the formulation's branch.
  void execute(SPHFluidStructureRun run);
  // The box of the particles in play (the previous box without any).
  void calculateDomain(SPHFluidStructureRun run);
  // The kernel parameter block over the measured box, with the neighbour grid
  // sized to it (tables grown or cells enlarged).
  SPHParams constructParams(SPHFluidStructureRun run);
  SPHParams_d constructParams_d(SPHFluidStructureRun run);
  // The host statuses and external forces of the step to the device.
  void setDeviceMemory(SPHFluidStructureRun run);
  // The box, the block and the neighbour grid of all particles, rebuilt.
  void refreshNeighbourGrid(SPHFluidStructureRun run);

  // A formulation's step branch; an unknown formulation ends the run.
  using Branch = void (SPHFluidSolver::*)(const SPHFluidStructureRun&);
  static Branch branchFor(int32_t formulation);
  // Runs `branch` in place of the formulation's branch (null: the
  // formulation's own).
  using StepBranch = std::function<void(SPHFluidSolver&, const SPHFluidStructureRun&)>;
  void setStepBranch(StepBranch branch) { stepBranch = std::move(branch); }
  // The particle state into the host arrays of the record: every step what
  // the record asks for every step, the rest when an output or a state file
  // is due (double precision through the float staging array).
  void resultsToHost(const SPHFluidStructureRun& run);
  // The end-of-run fragment table of the solid formulations: the final
  // state into the host arrays, a fresh grid, the labelling pass and, with
  // fragment output, one row per fragment in "fragment_lengths.out" behind
  // the output prefix.
  void fragment_output(SPHFluidStructureRun run);
  // Appends the int32 132456 to "kestrom_state_sph1.bin" in the working folder.
  void dump_increments(const char* name);
  // The last rates the next step starts from, as the restart dump's float
  // record: its length, the record written, and the record read back
  // (false with the fault when it is not of this solver's layout).
  uint64_t carriedLength() const;
  void carriedToHost(float* host) const;
  bool carriedFromHost(const float* host, uint64_t length, std::string& fault);

  // The SPH rows of the timing table into the information file (toFile) or
  // on standard output; the total in seconds.
  float printTimerResult(int toFile, const int* headerFlag, bool withFragment);
  // Device-memory estimate in MB, at least 1: 4 bytes per word of
  // 21 N + 2 C + 2 extra + 4 velocity + 2 position values.
  uint32_t getAllocatedSize() const;
  static uint32_t memoryEstimateMB(uint64_t particles, uint64_t cells, uint64_t positions,
                                   uint64_t velocities, uint64_t extras);
  int printAllocatedSize(std::FILE* stream) const;

  // Elements of a planned array with this solver's counts.
  uint64_t plannedLength(SPHLength length) const;
  // Bytes of one element of a planned array in this solver's precision.
  int elementBytes(SPHElement element) const;

  // Read access for the step and the tests.
  const SPHDeviceArrays& arrays() const { return d; }
  bool isDoublePrecision() const { return doublePrecision; }
  // Compute seconds so far of the step's stages: 0 "1st integration step",
  // 1 "Momentum", 2 "2nd integration step", 3 "Sort".
  float stageSeconds(int stage) const {
    const Timer* t[4] = {timerStep1.get(), timerMomentum.get(), timerStep2.get(), timerSort.get()};
    return stage >= 0 && stage < 4 && t[stage] != nullptr ? t[stage]->getTime(TimerType::compute)
                                                          : 0.0f;
  }
  uint32_t particles() const { return particleCount; }
  int32_t parts() const { return partCount; }
  int32_t formulationNumber() const { return formulation; }
  int32_t spatialDimension() const { return dimension; }
  int32_t historyVariables() const { return historyCount; }
  uint32_t cells() const { return cellCount; }
  bool cellsGrowOnDemand() const { return growOnDemand; }
  bool cellsFromParticles() const { return cellCountFromParticles; }
  uint32_t boundaryEntries() const { return boundaryCapacity; }
  bool mirrorBoundarySet() const { return mirrorBoundary; }
  const int32_t* boundaryFaceTypes() const { return faceTypes; }
  const double* boundaryBoxDouble() const { return boundaryBoxD; }
  const float* boundaryBoxFloat() const { return boundaryBoxF; }
  uint32_t activeParticles() const { return activeCount; }
  int32_t firstActiveParticles() const { return firstActiveCount; }
  bool emitters() const { return emitterActive; }
  bool explosive() const { return hasExplosive; }
  int32_t curveValues() const { return curveValueCount; }
  int32_t deviceId() const { return device; }
  const std::string& informationPath() const { return infoPath; }
  const CachedAllocator& cache() const { return cachedAllocator; }
  const SPHParams& paramsFloat() const { return paramsF; }
  const SPHParams_d& paramsDouble() const { return paramsD; }
  // The box and cell size in the working precision, widened to double.
  double domainMin(int axis) const { return doublePrecision ? domainMinD[axis] : domainMinF[axis]; }
  double domainMax(int axis) const { return doublePrecision ? domainMaxD[axis] : domainMaxF[axis]; }
  double cellSize() const { return doublePrecision ? supportRadiusD : supportRadiusF; }
  uint32_t boundaryParticles() const { return boundaryCount; }
  bool boundaryParticlesPresent() const { return boundaryPresent; }
  double previousCallTime() const { return previousTime; }
  double referenceTimeStep() const { return referenceDt; }
  bool timeStepWarningGiven() const { return dtWarningGiven; }
  bool partLit(int32_t part) const { return partDetonated[part - 1] != 0; }
  const SPHFrameCounts& frameCounts() const { return counts; }
  int32_t fragmentPasses() const { return fragmentPassCount; }
  uint32_t fragments() const { return fragmentCount; }

 private:
  void chooseDevice(const SPHFluidStructureCreate& create);
  void setBoundary(const SPHFluidStructureCreate& create);
  void allocateDeviceMemory(SPHFluidStructureCreate create);
  void setDeviceMemoryInit(SPHFluidStructureCreate create);
  void writeInformationFile() const;
  // Host floats into a device array of reals (widened through the
  // page-locked staging in double precision).
  void uploadReals(const float* host, uint64_t count, void* device_array) const;
  // A host buffer of working reals into a device array.
  void uploadWorking(const std::vector<double>& values, void* device_array) const;
  void clear(void* device_array, SPHElement element, SPHLength length) const;

  template <class Real>
  SPHRealFields<Real> realFields();
  template <class Real>
  void measureDomain();
  template <class Real>
  SPHParamsBlock<Real> buildParams(const SPHFluidStructureRun& run);
  // Grid cell counts and edges of the lengths for cell size s; the product
  // of the counts in 64 bits, each count saturated at 2^32 - 1.
  template <class Real>
  uint64_t gridCells(const Real length[3], Real s, uint32_t counts[3], Real edges[3]) const;
  void reallocateCellTables(uint32_t capacity);
  template <class Real>
  void storeParams(const SPHFluidStructureRun& run);
  template <class Real>
  void rebuildGrid(uint32_t hashed, uint32_t sorted, uint32_t reordered);
  template <class Real>
  void refreshGrid(const SPHFluidStructureRun& run);
  template <class Real>
  void firstCall(const SPHFluidStructureRun& run);
  template <class Real>
  void detonate(const SPHFluidStructureRun& run, bool replay);
  template <class Real>
  void propagateIgnition(double threshold);
  void finishStep(const SPHFluidStructureRun& run);
  // The boundary set's cell tables and sorted copies over the first n
  // particles, and its size.
  template <class Real>
  void reorderBoundarySet(uint32_t n);
  // The boundary set's size from its cell table after a reorder (every
  // active particle when the table is empty).
  void countBoundarySet();
  // Boundary arrays doubled until they hold the set, at most n entries.
  void growBoundarySet();
  // The boundary set sorted by `reorder` (which sets its size), its arrays
  // grown and the set sorted again when it outgrew them; none without mirror
  // walls.
  template <class Reorder>
  void sortBoundarySet(Reorder&& reorder) {
    if (!mirrorBoundary) {
      boundaryPresent = false;
      return;
    }
    reorder();
    if (boundaryCount > boundaryCapacity) {
      growBoundarySet();
      reorder();
    }
    boundaryPresent = boundaryCount != 0;
  }

  // The Symplectic SPH step's stages.
  template <class Real>
  void symplecticStep(const SPHFluidStructureRun& run);
  template <class Real>
  void symplecticBoundary();
  template <class Real>
  void symplecticSums(const SPHFluidStructureRun& run);
  template <class Real>
  void symplecticIntegration(const SPHFluidStructureRun& run);
  // Emitters, outflow, part windows, box, block, keys and sort; the main
  // reorder too unless `reorder` is false (a step that reorders first).
  template <class Real>
  void symplecticPopulation(const SPHFluidStructureRun& run, bool reorder = true);
  void countEmitted();
  void emitterWindow(const uint32_t* status);
  // Part activation and deactivation times reached by the step.
  void partWindows(const SPHFluidStructureRun& run);

  // The Solid SPH step's stages and the fragment labelling pass.
  template <class Real>
  void solidStep(const SPHFluidStructureRun& run);
  template <class Real>
  void solidReorder();
  template <class Real>
  void solidBoundary();
  template <class Real>
  void solidCorrector(const SPHFluidStructureRun& run);
  template <class Real>
  void solidStress(const SPHFluidStructureRun& run);
  template <class Real>
  void solidResults(const SPHFluidStructureRun& run);
  template <class Real>
  uint32_t fragmentPass();
  // Device reals into a host float array (through the float staging array
  // in double precision).
  template <class Real>
  void pullReals(const void* source, float* host, uint64_t count) const;

  // The fragment table's stages.
  template <class Real>
  void fragmentTable(const SPHFluidStructureRun& run);
  template <class Real>
  void fragmentStateToHost(const SPHFluidStructureRun& run);
  // The solid reorder of the first n particles by the given keys into the
  // main sorted copies and cell tables (history stride N), gathering the
  // first `gathered` sorted places (all by default).
  template <class Real>
  void fragmentReorder(const uint32_t* keys, const uint32_t* index,
                       uint32_t gathered = 0xFFFFFFFFu);
  template <class Real>
  void fragmentSurfaceIndicator(const SPHFluidStructureRun& run);
  template <class Real>
  void fragmentRows(const SPHFluidStructureRun& run, uint32_t fragments);

  // The Solid Nerivald-ALE step's stages (1006).
  template <class Real>
  void solidAleStep(const SPHFluidStructureRun& run);
  template <class Real>
  void solidAleEmitters(const SPHFluidStructureRun& run);
  template <class Real>
  void solidAleReorder();
  template <class Real>
  void solidAleSums(bool second);
  template <class Real>
  void solidAleMomentum(Real dt);
  template <class Real>
  void solidAleMaterial(const SPHFluidStructureRun& run);

  // The Classic and Renormalized Classic SPH step's stages (1 and 4).
  template <class Real>
  void classicStep(const SPHFluidStructureRun& run);
  template <class Real>
  void classicReorder();
  template <class Real>
  void classicInteraction(const SPHFluidStructureRun& run);
  template <class Real>
  void classicEndOfStep(const SPHFluidStructureRun& run);
  void classicResults(const SPHFluidStructureRun& run);
  void freeSurfaceToHost(const SPHFluidStructureRun& run);

  // The Nerivald-ALE step's stages (6).
  template <class Real>
  void aleStep(const SPHFluidStructureRun& run);
  template <class Real>
  void aleReorder();
  template <class Real>
  void aleInteraction(const SPHFluidStructureRun& run);
  template <class Real>
  void aleIntegration(const SPHFluidStructureRun& run);

  // The formulation branches.
  void stepSymplectic(const SPHFluidStructureRun& run);
  void stepClassic(const SPHFluidStructureRun& run);
  void stepNerivaldAle(const SPHFluidStructureRun& run);
  void stepSolid(const SPHFluidStructureRun& run);
  void stepSolidAle(const SPHFluidStructureRun& run);

  bool doublePrecision = false;
  int32_t historyCount = 0;
  int32_t stateSlot = 0;
  int32_t constraintSlot = 0;
  bool fragmentOutput = false;
  double densityRatioMinD = 0.4, densityRatioMaxD = 2.5;
  float densityRatioMinF = 0.4f, densityRatioMaxF = 2.5f;
  bool boundaryPresent = false;
  CachedAllocator cachedAllocator;
  int32_t device = -1;
  int32_t curveCount = 0;
  int32_t curveIntCount = 0;
  int32_t curveValueCount = 0;
  bool emitterActive = false;
  bool mirrorBoundary = false;
  uint32_t particleCount = 0;
  uint32_t activeCount = 0;
  uint32_t boundaryCount = 0;
  uint32_t boundaryCapacity = 0;
  int32_t firstActiveCount = -1;
  int32_t partCount = 0;
  uint32_t cellCount = 0;
  bool growOnDemand = false;
  int32_t dimension = 3;
  int32_t formulation = 0;
  int32_t eosTypePart1 = 0;
  uint8_t* partDetonated = nullptr;
  double boundaryOffsetFactorD = 0.1;
  double boundaryBoxD[6] = {};
  float boundaryOffsetFactorF = 0.1f;
  float boundaryBoxF[6] = {};
  int32_t faceTypes[6] = {};
  std::string outputPrefix;
  std::string infoPath;
  bool cellCountFromParticles = false;
  int32_t mirrorBoundaryInt = 0;
  uint32_t positionValueCount = 0, velocityValueCount = 0, extraValueCount = 0;
  std::unique_ptr<Timer> timerSort, timerStep1, timerMomentum, timerStep2, timerFragment;
  int32_t fragmentPassCount = 0;
  uint32_t fragmentCount = 0;  // of the last fragment pass
  double supportRadiusD = 0, smoothingRatioD = 0;
  double domainMinD[3] = {}, domainMaxD[3] = {};
  float supportRadiusF = 0, smoothingRatioF = 0;
  float domainMinF[3] = {}, domainMaxF[3] = {};
  // The box before the last widening, while no particle was in play to
  // measure a new one (the widening then starts from it again).
  double unwidenedBox[6] = {};
  bool boxWidened = false;
  bool hasExplosive = false;
  int32_t restartFlag = 0;
  // The step frame's own state.
  bool firstCallDone = false;
  double referenceDt = 0;
  double previousTime = 0;
  bool dtWarningGiven = false;
  SPHParams paramsF{};
  SPHParams_d paramsD{};
  StepBranch stepBranch;
  SPHFrameCounts counts;
  std::vector<uint32_t> hostStatus;  // the emitter pass's statuses
  SPHDeviceArrays d;
};
