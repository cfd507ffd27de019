// The 2-D GPU SPH solver: one GPU, single precision. It owns every device
// array of the 2-D model, uploads the initial particle state with its
// derived arrays (volumes, sound speeds, lighting times, conserved
// quantities) at construction, and writes its timing table when destroyed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gpu/gpu_api.h"
#include "gpu/timer.h"
#include "sph/twod/run_sph_2D.h"
#include "vesk_2d.h"

// Every device array of the solver (4-byte elements).
struct SPH2DDeviceArrays {
  void* splitX = nullptr;
  void* splitY = nullptr;
  void* splitZ = nullptr;
  void* scratch = nullptr;  // energy increment, then stable time step, per particle
  void* pos = nullptr;
  void* posStart = nullptr;
  void* vel = nullptr;
  void* velStart = nullptr;
  void* rho = nullptr;
  void* rhoStart = nullptr;
  void* pressure = nullptr;
  void* energy = nullptr;
  void* energyStart = nullptr;
  void* ghostFlag = nullptr;
  void* state = nullptr;
  void* stateOut = nullptr;
  void* partIndex = nullptr;
  void* step2Work = nullptr;
  void* extForce = nullptr;
  void* renorm = nullptr;
  void* renormSum = nullptr;
  void* velRef = nullptr;
  void* volume = nullptr;
  void* volumeStart = nullptr;
  void* velRefExtra = nullptr;
  void* velRefSorted = nullptr;
  void* volumeSorted = nullptr;
  void* rateScalar = nullptr;
  void* rates = nullptr;
  void* conserved = nullptr;
  void* conservedStart = nullptr;
  void* materialInA = nullptr;
  void* materialInB = nullptr;
  void* materialInC = nullptr;
  void* energyLevels = nullptr;
  void* historySorted = nullptr;
  void* stressDiag = nullptr;
  void* stressShear = nullptr;
  void* stressDiagStart = nullptr;
  void* stressShearStart = nullptr;
  void* strainRate = nullptr;
  void* shearRate = nullptr;
  void* spin = nullptr;
  void* historyOutA = nullptr;
  void* historyOutB = nullptr;
  void* historyDev = nullptr;
  void* stressPacked = nullptr;
  void* step2ScalarA = nullptr;
  void* step2ScalarB = nullptr;
  void* soundSpeed = nullptr;
  void* lightTime = nullptr;
  void* partTable = nullptr;
  void* cellStart = nullptr;
  void* cellEnd = nullptr;
  void* gridHash = nullptr;
  void* gridIndex = nullptr;
  void* posSorted = nullptr;
  void* velSorted = nullptr;
  void* rhoSorted = nullptr;
  void* pressureSorted = nullptr;
  void* energySorted = nullptr;
  void* soundSpeedSorted = nullptr;
  void* stressDiagSorted = nullptr;
  void* stressShearSorted = nullptr;
  void* stateSorted = nullptr;
  void* partIndexSorted = nullptr;
};

// Length of a planned array in 4-byte elements.
enum class SPH2DLength : uint8_t { kN, k3N, k4N, k6N, kParts, kCells };

// One row of the memory plan: the array, its length, and whether
// construction zeroes it (the others are uploaded or written by the step).
struct SPH2DPlannedArray {
  const char* name;
  void* SPH2DDeviceArrays::*slot;
  SPH2DLength length;
  bool zeroed;
};
// The plan in allocation order.
const std::vector<SPH2DPlannedArray>& sph_2d_memory_plan();

// Floats of the part table per part.
inline constexpr int32_t kSPH2DPartValues = 52;

class SPH2DSolver {
 public:
  SPH2DSolver(SPH2DStructureCreate create, std::string prefix);
  ~SPH2DSolver();
  SPH2DSolver(const SPH2DSolver&) = delete;
  SPH2DSolver& operator=(const SPH2DSolver&) = delete;

  // One step.
  void execute(SPH2DStructureRun run);
  // The host's external forces and states to the device.
  void setDeviceMemory(const SPH2DStructureRun& run);
  // The box of the active particles into boxMin / boxMax (particles not
  // active count as the previous box's centre).
  void calculateDomain();
  // The parameter block over the box, widened in place; the neighbour grid
  // sized to it: the cell tables grown or the cells enlarged.
  SPH2DParams constructParams(const SPH2DStructureRun& run);
  // The step's launcher sequence over the block of constructParams; the
  // energy increment sum into *stepSumOut, the next stable step into
  // *newTimeStepOut.
  void calculateParticleInteraction(const SPH2DStructureRun& run);
  // The step's results into the host arrays of the record, and the energy
  // and mass rows at the ASCII interval ("Energy_levels.out", "Mass.out"
  // behind the output prefix, created anew at time 0).
  void getDeviceMemory(const SPH2DStructureRun& run);
  // The free-memory query of the automatic cell growth (cudaMemGetInfo; a
  // test puts its own figure in its place).
  using MemoryQuery = std::function<cudaError_t(std::size_t* free, std::size_t* total)>;
  void setMemoryQuery(MemoryQuery query) { memoryQuery = std::move(query); }
  // Seconds of each stage of the launcher sequence, in this order, added to
  // the array while it is set (the benchmark's split; null: not measured).
  enum Stage : uint8_t {
    kStageIntegration,
    kStageGrid,
    kStageRenormalisation,
    kStageReference,
    kStageMomentum,
    kStageMaterial,
    kStageTimeStep,
    kStageCount
  };
  void setStageSeconds(double* seconds) { stageSeconds = seconds; }

  // Device memory estimate in MB, at least 1: 212 n + 8 C bytes.
  uint32_t getAllocatedSize() const;
  static uint32_t memoryEstimateMB(uint64_t particles, uint64_t cells);
  // " Used GPU memory" and the "  SPH:" row; returns the estimate.
  uint32_t printAllocatedSize(std::FILE* file) const;
  // The timing table into the information file (toFile) or on standard
  // output, with its header when *withHeader is 1; the total in seconds.
  float printTimerResult(int toFile, const int* withHeader);

  // Elements of a planned array with this solver's counts.
  uint64_t plannedLength(SPH2DLength length) const;

  // Read access for the step and the tests.
  const SPH2DDeviceArrays& arrays() const { return d; }
  int32_t particles() const { return particleCount; }
  int32_t parts() const { return partCount; }
  uint32_t cells() const { return cellCapacity; }
  bool automaticCells() const { return autoCells; }
  float gridCellSize() const { return cellSize; }
  int32_t spatialDimension() const { return dimension; }
  int32_t formulationNumber() const { return formulation; }
  int32_t symmetry() const { return symmetryCode; }
  bool restarted() const { return restartFlag != 0; }
  int32_t deviceId() const { return device; }
  const std::string& informationPath() const { return infoFile; }
  const float* boxMin() const { return domainMin; }
  const float* boxMax() const { return domainMax; }
  const CachedAllocator& cache() const { return cachedAllocator; }
  const SPH2DParams& params() const { return block; }

 private:
  void chooseDevice(const SPH2DStructureCreate& create);
  // Refuses part rows and particles whose initial state has no finite
  // volume or sound speed.
  static void checkInitialState(const SPH2DStructureCreate& create);
  void allocateDeviceMemory();
  void setDeviceMemoryInit(const SPH2DStructureCreate& create);
  void writeInformationFile() const;
  // Cell counts and edges for cell size h over the lengths; the product in
  // 64 bits.
  static uint64_t gridCells(const float length[3], float h, uint32_t counts[3], float sizes[3]);
  // The cell size enlarged until the grid fits the cell tables.
  uint64_t enlargeCells(const float length[3], uint64_t total, uint32_t counts[3], float sizes[3]);
  void reallocateCellTables(uint32_t capacity);
  // Stops the run when the material update left a sound speed negative or
  // not a number.
  void checkMaterialFault() const;
  // The specific energy of every particle into run.eint.
  void hostSpecificEnergy(const SPH2DStructureRun& run);
  // The energy and mass files of the step.
  void writeLevels(const SPH2DStructureRun& run);

  int32_t particleCount = 0;
  int32_t partCount = 0;
  uint32_t cellCapacity = 0;
  bool autoCells = false;
  float cellSize = 0.0f;
  int32_t dimension = 2;
  int32_t formulation = 0;
  int32_t symmetryCode = 0;
  int32_t restartFlag = 0;
  uint32_t fourLength = 0;     // 4 n, the floats of every four-component array
  float* domainMin = nullptr;  // host, 3 floats
  float* domainMax = nullptr;
  SPH2DParams block{};
  std::string prefix;
  std::string infoFile;
  std::unique_ptr<Timer> sortTimer, densityTimer, momentumTimer, integrationTimer;
  CachedAllocator cachedAllocator;
  MemoryQuery memoryQuery;
  double* stageSeconds = nullptr;
  std::vector<float> hostLevels;  // energy levels, then reference velocities, 4 n
  std::vector<int32_t> ghostMarks;  // the symmetry source of each particle, 0 for none
  std::vector<int32_t> fillRows;    // the fill row of each particle (the device holds its material)
  std::string energyFile, massFile;
  int32_t device = -1;
  SPH2DDeviceArrays d;
};
