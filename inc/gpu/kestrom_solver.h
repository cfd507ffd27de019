// The GPU driver: one object per run that plans the GPUs, starts one worker
// thread per planned GPU, owns every GPU module and the per-GPU coordinate
// and force buffers, places each module on its GPU, splits element work over
// the element GPUs and writes its set-up, memory and timing sections to
// "gpu.info".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cfd.h"
#include "device/runtime.h"
#include "gpu/conjugate_gradient.h"
#include "gpu/contact.h"
#include "gpu/device_plan.h"
#include "gpu/element_processing.h"
#include "gpu/module_params.h"
#include "gpu/particles.h"
#include "gpu/poly.h"
#include "gpu/thread_worker.h"
#include "gpu/time_integration.h"
#include "gpu/timer.h"
#include "gpu/vaa.h"

// Module codes of the device choice; each selects a row of the module
// device table.
enum GpuMemoryModules : int {
  kGpuModuleContact = 2,
  kGpuModuleConjugateGradient = 3,
  kGpuModuleTimeIntegration = 4,
  kGpuModuleParticles = 5,
  kGpuModuleElementProcessing = 6,
  kGpuModuleVaa = 7,
  kGpuModuleCfd = 8,
};

namespace gpu_split {

// Share of the element work per element GPU, indexed by GPU: an equal split
// over the most GPUs whose smallest free memory (capped at 65536 MB) exceeds
// E / i, else a fill in GPU order of 90 % of each GPU's free memory (75 % on a
// GPU with a run-time limit), where a GPU without usable memory keeps weight 0.
// The element GPU count is the length of the result.
std::vector<float> elementWeights(uint64_t elementMB, const std::vector<uint64_t>& freeMB,
                                  const std::vector<int>& unsafe);

struct Slice {
  int64_t first = 0;  // first element (0-based) of the slice
  int64_t count = 0;
};
// Contiguous slices of N elements in GPU order: floor(N w + 0.5) each, clipped
// to what remains, and the last GPU takes the rest, so every element lies in
// exactly one slice whatever the weights.
std::vector<Slice> elementSlices(int64_t numElements, const std::vector<float>& weights);

// The slice that holds element `element` (1-based over the whole type) of
// slices with the given element counts, and its 0-based index in that slice;
// slice -1 for an element outside the type.
struct ElementPlace {
  int slice = -1;
  int local = 0;
};
ElementPlace placeOfElement(const std::vector<int>& sliceCounts, int element);

// The pairs (device, peer) of element GPUs that try peer access: with 2 or 4
// element GPUs the planned records (0, 1) and (2, 3), when the first record's
// first peer is the second record's device.
std::vector<std::pair<int, int>> peerPairs(const std::vector<DevicePlan>& plans,
                                           uint64_t numElementGpus);

}  // namespace gpu_split

class KestromSolver {
 public:
  // Element types in the driver's order: linear, quadratic, cubic families.
  static constexpr std::array<int, 9> kElementTypeOrder = {1, 2, 7, 3, 4, 8, 5, 6, 9};
  static constexpr int kTableRows = 7;
  static constexpr int kTableSlots = 10;

  KestromSolver(int numNodes, int numGpus, const int32_t* moduleDeviceTable, int requestedDevice,
                int gpuPriority, int debugFlags, int betaValue, int benchmarkMode, int logFiles,
                std::string solverVersion, std::string outputFolder);
  ~KestromSolver();
  KestromSolver(const KestromSolver&) = delete;
  KestromSolver& operator=(const KestromSolver&) = delete;

  // Create operations: each builds one module on the calling thread (no GPU
  // is touched) and counts it. An element type outside 1 to 9 builds nothing
  // but is counted.
  void createElementProcessing(int type, ElemProcessInitParam param);
  void createConjugateGradient(ConjugateInitParam param);
  void createTimeIntegration(TimeIntegrationInitParam param);
  void createParticles(ParticlesInitParam param);
  void createContact(ContactInitParam param);
  void createPolygon(PolygonInitParam param);
  void createVAA(VAAInitParam param);
  void createCFD(CFDInitParam param);

  // Single-module runs: the module's GPU made current on the calling thread,
  // the module operation, then the pending-error check. Without the module
  // only the check runs.
  void runConjugateGradient(ConjugateRuntimeParam param);
  void runAccelerationSetup(AccelerationSetupParam param);
  void runAcceleration(AccelerationParam param);
  void runTimeIntegration(TimeintParam param);
  void runParticles(ParticlesPPCollisionParam param);
  void runParticlesSurfaceCalculation(float* surface);
  void runParticlesFreeMemory();
  void setParticlesAutoSurface(int automatic, int wait);
  // The particle module's step state for the dump; false without the module.
  bool particlesStepState(ParticlesStepState& state) const;
  void restoreParticlesStepState(const ParticlesStepState& state);
  void runContact(ContactParam param);
  void runVAA(VAAParam param);
  void runCFD(CFDParam param);
  void runCFDPressure(CFDPressureParam param);
  void getCFDData(CFDDataParam param);
  void getCFDPressureAt(CFDPressureAtParam param);
  void setCFDData(CFDDataParam param);
  void getCFDDatabaseData(CFDDatabaseDataParam param);
  void setCFDDatabaseData(CFDDatabaseDataParam param);
  void runPolygonSetup(PolygonSetupParam param);
  void runContactPre(ContactPreParam param);
  void runContactSync();
  void setContactActiveList(int32_t* active, int32_t* conn, int32_t* edge, float* parloc);
  void setContactUpdatePrevCoord(double* coordinates);
  // New values of the selective-mass matrix, uploaded on the module's worker.
  void setMassMatrixVal(float* values);
  // Uploads the host coordinates (numDofs doubles) to every planned GPU.
  void setInitCoord(double* coordinates);

  // Element passes of one type: each slice runs its cut of the record on its
  // GPU's worker, and the call returns when every element GPU is done.
  void runElementProcessing(int type, DefgradRuntimeParam param);
  void runElementProcessing(int type, StressParam param);
  void runElementProcessing(int type, InternalForcesParam param);
  // Element array transfers: each slice copies its own elements of the coded
  // array between the device and the host array (whole-type layout).
  void getElementProcessingArray(int type, int code, double* host);
  void getElementProcessingArray(int type, int code, float* host);
  void setElementProcessingArray(int type, int code, double* host);
  void setElementProcessingArray(int type, int code, float* host);
  void setElementProcessingArray(int type, int code, const int32_t* host);
  // One element (1-based over the whole type) from the slice that holds it;
  // an element outside the type copies nothing.
  void getElementProcessingElement(int type, int code, int element, double* values);
  // Adds work to the point energies of one element (1-based over the type).
  void addElementProcessingEnergy(int type, int element, double work);
  // Nodal forces: clearing of every GPU's accumulator, the download queued
  // behind the force passes (GPU 0 straight into the host array), and the
  // wait with the sum GPU 0 + GPU 1 + ... in GPU order.
  void setInitForce();
  void getTotalForce(double* force, double& dampingEnergy);
  void getTotalForceSync(double* force);
  // The slices of a type, in GPU order; empty without its whole-type object.
  std::vector<ElementProcessing*> getElementProcessingVector(int type) const;
  bool hasElementModules() const;

  // The set-up stage, once after every create operation.
  void setAndAllocateMemory();
  // MB of the driver's own per-GPU coordinate and force arrays (0 before any
  // module is created).
  uint64_t getAllocatedSize() const;
  uint64_t getContextSize() const { return contextSize; }
  bool checkP2P();
  void printRemainingBuffer();
  float printTimerResult();

  // Read-only views for reports, tests and benchmarks.
  const Particles* particlesModule() const { return particles.get(); }
  const std::vector<DevicePlan>& plans() const { return devicePlans; }
  uint64_t gpuCount() const { return numGpus; }
  uint64_t elementGpuCount() const { return numElementGpus; }
  int moduleCount() const { return numModules; }
  // Copy i of the contact polygons (on the contact module's device first).
  Poly* polygonCopy(size_t i) const {
    return i < polygonCopies.size() ? polygonCopies[i].get() : nullptr;
  }
  int getModuleDevice(GpuMemoryModules module, uint64_t requiredMB);
  int getDeviceFromList(int device) const;
  const std::vector<float>& weights() const { return elementWeights; }
  const Timer& getSetTimer() const { return *transferTimer; }
  CFD* cfdModule() const { return cfd.get(); }
  ThreadWorker* gpuWorker(size_t g) const {
    return g < gpuWorkers.size() ? gpuWorkers[g].get() : nullptr;
  }
  ElementProcessing* elementPrototype(int type) const;
  bool hasTimeIntegration() const { return timeIntegration != nullptr; }
  bool hasConjugateGradient() const { return conjugateGradient != nullptr; }
  // The workers of the nodal modules (null before their placement).
  const ThreadWorker* timeIntegrationWorkerOf() const { return timeIntegrationWorker; }
  const ThreadWorker* conjugateGradientWorkerOf() const { return cgWorker; }
  // The per-GPU device force accumulators (numDofs doubles each).
  const std::vector<double*>& forceArrays() const { return deviceForces; }

  // One slice per element GPU of a type: contiguous, in GPU order, every
  // element in exactly one slice; each is set up on its GPU's worker.
  void createMultiElementProcessing(ElementType type, const std::vector<float>& weights,
                                    ElemProcessInitParam param,
                                    std::vector<std::unique_ptr<ElementProcessing>>& slices);

 private:
  // Sizes predicted by the set-up, in MB.
  struct Sizes {
    uint64_t element = 0, particles = 0, conjugate = 0, timeIntegration = 0, polygon = 0,
             contact = 0, vaa = 0, cfd = 0, general = 0, total = 0;
  };

  void gpuPlanner(int requestedDevice, int sortType);
  void createGPUContext(int k);
  std::vector<int> requestedDeviceList() const;
  void writePlannerReport(const std::vector<DevicePlan>& available);
  void resetUnplannedDevices(const std::vector<DevicePlan>& available);
  void startWorkers(const std::vector<DevicePlan>& available);

  Sizes predictSizes();
  void checkMemory(const Sizes& sizes, uint64_t freeTotal);
  void writeMemoryRows(std::FILE* file, const char* prefix, const Sizes& sizes,
                       uint64_t total) const;
  void allocateDeviceMemory();
  void setDeviceMemory();
  void placeModules(Sizes& sizes);
  void placeNodalModules(const Sizes& sizes);
  void splitElements(Sizes& sizes);
  void shareCores();
  Poly* newPolygonCopy(int g, ThreadWorker* worker);
  void enablePeerAccess();
  void writeUsageRows(const Sizes& sizes);
  std::string devicePart(std::vector<std::pair<int, float>> shares) const;

  void releaseBuffers();
  void releaseModules();
  void deleteModules();
  void resetDevices();
  void selectDevice(ThreadWorker* worker);
  template <class Param>
  void runSlices(int type, const Param& param);
  template <class Job>
  void transferSlices(int type, TimerType direction, Job job);
  template <class Param>
  void transferCFD(int (CFD::*transfer)(Param), Param param, TimerType direction);
  // Page-locks a host array once; a new address for the same use unlocks the
  // old range first.
  void pageLock(void*& locked, double* array);
  // Element slices of a type code (null outside 1 to 9).
  const std::vector<std::unique_ptr<ElementProcessing>>* slicesOf(int type) const;
  template <class Call>
  void onElementSlice(int type, int element, Call call);
  // Appends the info text buffer to gpu.info and empties it.
  void appendToInfo();

  int numValidDevices = 0;
  uint64_t numGpus = 0;
  uint64_t numElementGpus = 0;
  int numModules = 0;
  int numDofs = 0;
  uint64_t contextSize = 0;
  int numTableRows = kTableRows;
  int benchmarkMode = 0;
  int requestedDevice = -1;
  int gpuPriority = 0;
  std::vector<int32_t> moduleDeviceTable;
  int debugFlags = 0;
  int betaValue = 0;
  bool gpuInfoOn = false;
  bool p2pEnabled = false;
  bool p2pChecked = false;
  std::string solverVersion;
  std::string outputFolder;
  std::string gpuInfoPath;
  std::vector<double*> hostForceBuffers;
  std::vector<DevicePlan> devicePlans;
  std::vector<double*> deviceCoords;
  std::vector<double*> deviceForces;
  // Per element type code (index 1 to 9): the slices, one per element GPU.
  std::array<std::vector<std::unique_ptr<ElementProcessing>>, 10> elementSlices;
  // Per element type code: the element count of each slice, fixed at the split.
  std::array<std::vector<int>, 10> sliceCounts;
  std::vector<std::unique_ptr<Poly>> polygonCopies;
  std::unique_ptr<ElementProcessingRepacker> repacker;
  // Per element type code: the object that holds the whole type.
  std::array<std::unique_ptr<ElementProcessing>, 10> elementPrototypes;
  std::unique_ptr<ConjugateGradient> conjugateGradient;
  std::unique_ptr<Particles> particles;
  std::unique_ptr<TimeIntegration> timeIntegration;
  std::unique_ptr<Contact> contact;
  std::unique_ptr<Poly> polygon;
  std::unique_ptr<VAA> vaa;
  std::unique_ptr<CFD> cfd;
  std::vector<std::unique_ptr<ThreadWorker>> gpuWorkers;
  // The module workers are GPU workers, except the contact worker, a thread
  // of its own on the contact GPU.
  ThreadWorker* cgWorker = nullptr;
  ThreadWorker* particlesWorker = nullptr;
  ThreadWorker* timeIntegrationWorker = nullptr;
  std::unique_ptr<ThreadWorker> contactWorker;
  ThreadWorker* vaaWorker = nullptr;
  ThreadWorker* cfdWorker = nullptr;
  std::vector<ThreadWorker*> polygonWorkers;
  std::unique_ptr<Timer> transferTimer;
  std::unique_ptr<Timer> forceTimer;
  std::ostringstream infoBuffer;

  std::vector<int> usedDeviceIds;
  cudaStream_t* forceStreams = nullptr;
  std::vector<float> elementWeights;
  void* lockedCoordinates = nullptr;
  void* lockedForces = nullptr;
  bool setUp = false;
};

// The run's one driver, null before gpu_create_ and after gpu_destroy_.
extern std::unique_ptr<KestromSolver> kestrom_solver;
