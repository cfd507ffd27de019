// The GPU discrete-particle module: grid sort, collisions, structure contact,
// gas flow, particle material models and surface calculation on the particle
// GPU.
//
// Every particle of the domain lies in one index range 0 ... N-1 ordered by
// kind (air, high explosive, soil, SPH); the sub parts are counted into the
// kinds by their kind code (below 2000 air, 2000-2999 HE, 3000-3999 soil,
// 4000-4999 SPH, 5000 and above none). Device memory is planned in a
// prediction pass (getAllocatedSize) and taken by allocateMemory under the
// tag "src/particles"; releaseMemory frees it and may be called twice.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cub_storage.h"
#include "gpu/cfd_particle_param.h"
#include "gpu/device_plan.h"
#include "gpu/gpu_api.h"
#include "gpu/host_page_locks.h"
#include "gpu/kernel_particles.h"
#include "gpu/kernel_particles_sph.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/module_params.h"
#include "gpu/particles_contact.h"
#include "gpu/timer.h"

class Poly;

// One SPH sub part with the host copy of its material's parameter row.
struct SPHMaterialParam {
  int64_t material = 0;  // 0-based
  int64_t type = 0;
  int64_t start = 0;  // within the SPH range
  int64_t count = 0;
  int64_t smoothing = 0;
  std::vector<double> parameters;  // the material's 200 values
};

// The 20 words per part of the step's part statistics: the momentum the
// air, HE, soil and SPH particles gave the part's faces (x, y, z per kind,
// 4 floats per part in `momentum[kind]`) added to words 0-11, the part's
// largest face overlap into word 13, the soil and SPH momenta over dt into
// words 14-16 and 17-19; word 12 is left as it is.
void addPartStatistics(double* words, int32_t parts, const float* const momentum[4],
                       const float* overlap, float dt);

// The module's own step state, carried in a dump so that a continued run
// steps on as the uninterrupted run would: the step counter (corner order of
// the collision search), the latched dynamic-grid flag and active-gas count,
// the active-particle count, whether the run's first step is still to come
// and the largest radius that step found.
struct ParticlesStepState {
  int32_t step = -1;
  int32_t dynamicGrid = 1;
  int64_t activeGas = 0;
  int64_t activeParticles = 0;
  int32_t firstStep = 1;
  float largestRadius = 0.0f;
};

class Particles {
 public:
  static constexpr int kStreams = 10;
  static constexpr int kEvents = 10;
  static constexpr int kTimers = 8;
  static constexpr int kResultBytes = 176;  // one statistics record per kind

  Particles(ParticlesInitParam param, int debugFlags, int beta, const std::string& gpuInfoPath);
  ~Particles();
  Particles(const Particles&) = delete;
  Particles& operator=(const Particles&) = delete;

  int executeCollision(ParticlesPPCollisionParam param);
  int executeSurfaceCalculation(float* surface);
  int setAutoSurfaceCalculation(int automatic, int wait);

  uint64_t getAllocatedSize();  // MB
  int allocateMemory();
  int setDevicePlan(DevicePlan plan);
  int getParticleStructureFlag();
  int setDeviceMemoryInit(Poly* polygons, double* deviceForce);
  CFDParticleParam getCFDParticleParams();
  int releaseMemory();
  float getTimerTotal();  // seconds
  void printTimerResult();

  // The parameter block of a grid box (the domain box or the bounding box of
  // the active particles). A domain over the sub-part or SPH sub-part limit
  // reports through the GPU error route (the stop is pending) and returns a
  // block without the sub-part tables.
  ParticlesParams constructParams(float3 lower, float3 upper);

  // Read-only views for the driver's reports and the tests.
  uint64_t numParticles() const { return n_; }
  uint64_t numAir() const { return numAir_; }
  uint64_t numHe() const { return numHe_; }
  uint64_t numSoil() const { return numSoil_; }
  uint64_t numSph() const { return numSph_; }
  uint64_t numSphParts() const { return numSphParts_; }
  uint64_t numActiveGas() const { return activeGas_; }
  uint64_t cellBudget() const { return cellBudget_; }
  const ParticlesStartIndex& startIndex() const { return start_; }
  const ParticlesParams& hostParams() const { return params_; }
  const std::vector<SPHMaterialParam>& sphMaterials() const { return sphMaterials_; }
  const std::vector<uint32_t>& cumulativeCounts() const { return cumulative_; }
  const std::vector<uint32_t>& collisionGroups() const { return groups_; }
  int32_t uniformSoil() const { return uniformSoil_; }
  const float* uniformSoilConstants() const { return soilConstants_; }
  const int3* cornerDirections() const { return corners_; }
  bool allocated() const { return allocated_; }
  float largestSmoothingLength() const { return maxSmoothing_; }
  // Device arrays the tests read back.
  const float* deviceSoilConstants() const { return dSoilConst_; }
  const float4* deviceWorkPositions() const { return dWorkPos_; }
  const uint32_t* deviceState() const { return dState_; }
  const int32_t* devicePartner() const { return dPartner_; }
  const int32_t* deviceList() const { return dList_; }
  const float* deviceStress() const { return dStress_; }
  const uint32_t* deviceCellStart() const { return dCellStart_; }
  uint64_t cellArrayEntries() const { return cellBudget_ + 2; }
  void setLargestRadius(float r) { maxRadius_ = r; }
  ParticlesStepState stepState() const;
  // Before the process's first step only (a continued run): later calls are
  // ignored, the module's own state then being the newer one.
  void restoreStepState(const ParticlesStepState& state);
  int32_t stepCounter() const { return step_; }
  bool dynamicGrid() const { return dynamicGrid_; }
  uint64_t numActiveParticles() const { return activeParticles_; }
  // Seconds on one stage stopwatch, in report order ("dyngrid" ... "structure").
  float timerSeconds(int k) const { return timers_[static_cast<size_t>(k)]->getTotalTime(); }
  // Structure contact: its module (null without the structure flag), the
  // largest candidate count of the last structure step, the current
  // coordinate buffer and the cell ends.
  ParticlesContact* structureContact() { return contact_.get(); }
  uint64_t structureCount() const { return structureCount_; }
  const float4* deviceCoordinates() const { return dCoordA_; }
  const uint32_t* deviceCellEnd() const { return dCellEnd_; }
  // The sort again after a structure step moved particles (gas reflected
  // onto the faces): the device nodal forces go to the host array, the cell
  // ranges of the first sort are cleared, then hash, sort and reorder.
  void resortAfterStructure(const ParticlesPPCollisionParam& p);

 private:
  void calculateParticleProperties();
  void checkPropertiesSoil();
  void checkPropertiesSPH();
  void allocateHostMemory(bool real);
  void allocateDeviceMemory(bool real);
  void updateFacePartArrays();
  // Stages of one step.
  void setDeviceMemory(const ParticlesPPCollisionParam& p);
  void calculateSort(const ParticlesPPCollisionParam& p);
  void calculateDynamicGrid(const int32_t* state, const float* coordinates);
  void countActiveGas(const int32_t* state, int32_t retention);
  void calculateStructure(const ParticlesPPCollisionParam& p);
  void downloadNodeForces(const ParticlesPPCollisionParam& p);
  void setStructureContactInit();
  void calculateCollision(const ParticlesPPCollisionParam& p);
  void calculateStress(const ParticlesPPCollisionParam& p);
  void calculateVelocity(const ParticlesPPCollisionParam& p);
  void calculateSmoothCoord();
  void calculateSurface(float* out);
  particles::ParticlesMatArray sphArrays(const SPHMaterialParam& m) const;
  particles::SphMatLaunch sphLaunch(const SPHMaterialParam& m) const;
  void calculateCoordinate(const ParticlesPPCollisionParam& p);
  void getDeviceMemory(const ParticlesPPCollisionParam& p);
  // One queued device-to-host copy of a statistics value.
  struct MemTransfer {
    uint64_t count;
    int32_t size;
    const void* source;
    void* destination;
  };
  bool structureArrays() const { return structure_ != 0 && numPolygons_ > 0; }
  // SPH sub parts with a statistics slot (at most 30).
  size_t sphSubParts() const {
    return std::min<size_t>(sphMaterials_.size(), particles::kMaxSubParts);
  }
  template <class T>
  void allocate(T*& pointer, uint64_t count, int line);
  template <class T>
  T* pinned(uint64_t count, int line);

  ParticlesInitParam param_{};
  int debugFlags_ = 0;
  int beta_ = 0;
  std::string gpuInfoPath_;
  DevicePlan plan_{};

  // Counts.
  uint64_t n_ = 0, numAir_ = 0, numHe_ = 0, numSoil_ = 0, numSph_ = 0;
  uint64_t numGas_ = 0, numCont_ = 0, numSphParts_ = 0, numParts_ = 0;
  uint64_t activeGas_ = 0, activeParticles_ = 0, structureCount_ = 0;
  uint64_t sphHistory_ = 0;
  ParticlesStartIndex start_{};
  int32_t width_ = 0;
  uint64_t listLength_ = 0;
  uint64_t cellBudget_ = 0;
  uint64_t coordLength_ = 0;
  int32_t numCurves_ = 0;
  uint64_t curveInts_ = 0, curveValues_ = 0;
  int32_t numPolygons_ = 0, numFaces_ = 0, numNodes_ = 0, numModelParts_ = 0;
  int32_t structure_ = 0;
  float scale_ = 1.0f;
  float3 domainMin_{}, domainMax_{};
  int32_t faceModes_[6] = {};
  float maxRadius_ = 0.0f;
  float maxSmoothing_ = 0.0f;
  float domainVolume_ = 0.0f, gridVolume_ = 0.0f;
  int32_t uniformSoil_ = 0;
  float soilConstants_[4] = {};
  int32_t stressParts_ = 0, fluidParts_ = 0;
  float time_ = 0.0f, dtA_ = 0.0f, dtB_ = 0.0f, dt_ = 0.0f;
  int32_t step_ = -1;
  bool firstStep_ = true, allocated_ = false, dynamicGrid_ = true;
  // The reference pressures go up at the process's first step, also in a
  // continued run (the device copy is not in the dump).
  bool pressure0Uploaded_ = false;
  // The structure contact's previous coordinates, seeded alike.
  bool previousSeeded_ = false;
  int32_t autoSurface_ = 0, autoSurfaceWait_ = 0;
  int3 corners_[8] = {};
  ParticlesParams params_{};
  int32_t coordSelector_ = 0;
  int32_t keySelector_ = 0, indexSelector_ = 0;
  std::vector<SPHMaterialParam> sphMaterials_;
  std::vector<ParticlesSphPart> sphRecords_;
  std::vector<uint32_t> cumulative_;
  std::vector<uint32_t> groups_;
  std::vector<int32_t> partCodes_;
  // The SPH stress in the device order (one component per row), on its way
  // between the device rows and the host's six values per particle.
  std::vector<float> stressRows_;

  cudaStream_t* streams_ = nullptr;
  cudaEvent_t* events_ = nullptr;
  std::vector<std::unique_ptr<Timer>> timers_;
  CubStorage cub_;
  Poly* poly_ = nullptr;
  double* deviceForce_ = nullptr;
  std::unique_ptr<ParticlesContact> contact_;

  // Host arrays.
  uint32_t* partFaceStart_ = nullptr;  // plain host memory, one per part
  uint32_t* partFaceEnd_ = nullptr;
  int32_t* facePartKey_ = nullptr;  // page-locked, one per face
  int32_t* facePartValue_ = nullptr;
  float* faceForceHost_ = nullptr;  // 16 per face
  float* faceValueHost_ = nullptr;  // 1 per face
  void* results_[4] = {};           // kResultBytes each: air, HE, soil, SPH
  float* partMomentum_[4] = {};     // 4 per part per kind
  HostPageLocks stepLocks_;  // the step's host arrays, per module and address

  // Device arrays (every one freed through deviceBlocks_).
  std::vector<void**> deviceBlocks_;
  uint32_t* dReflected_ = nullptr;
  float* dZero_ = nullptr;
  float4* dForce_ = nullptr;
  float4* dCoordA_ = nullptr;
  float4* dCoordB_ = nullptr;
  float4* dVelocity_ = nullptr;
  float* dXi_ = nullptr;
  uint32_t* dState_ = nullptr;
  // Structure-contact work arrays.
  uint64_t* dNodeWord_ = nullptr;
  uint32_t* dNodeStart_ = nullptr;
  uint32_t* dNodeEnd_ = nullptr;
  float* dFace16_ = nullptr;
  float* dFace32_ = nullptr;
  uint32_t* dFaceSlots_ = nullptr;  // 64 words per face: two key and two value buffers
  uint32_t* dPartKey4_ = nullptr;
  uint32_t* dPartIdx4_ = nullptr;
  float* dPartValue_ = nullptr;
  float* dPart16_ = nullptr;
  uint32_t* dPolyKey_ = nullptr;
  uint32_t* dPolyIdx_ = nullptr;
  uint32_t* dFacePartKey_[2] = {};  // faces sorted by part
  uint32_t* dFacePartValue_[2] = {};
  uint32_t* dFacePosition_ = nullptr;
  uint32_t* dPartStart_ = nullptr;  // each part's run of faces
  uint32_t* dPartEnd_ = nullptr;
  // Search.
  uint32_t* dCountsCollided_ = nullptr;  // counts, then collided flags (N each)
  int32_t* dPartner_ = nullptr;
  int32_t* dList_ = nullptr;
  float* dEint_ = nullptr;
  float* dEintNew_ = nullptr;
  float* dSpeed_ = nullptr;
  float* dMass_ = nullptr;
  // Gas.
  float* dGasKinetic_ = nullptr;
  float4* dFlowVelocity_ = nullptr;
  float* dFlowEnergy_ = nullptr;
  float* dVariance_ = nullptr;
  float* dReactant_ = nullptr;
  float* dOxygen_ = nullptr;
  float* dRelrate_ = nullptr;
  float* dThreshold_ = nullptr;
  // Soil.
  float* dSoilFriction_ = nullptr;
  float* dSoilConst_ = nullptr;  // four rows of N_soil
  // SPH.
  float* dVelGrad_ = nullptr;
  float* dDensity_ = nullptr;
  float* dPressure_ = nullptr;
  float* dPressure0_ = nullptr;
  float* dSphExtra_ = nullptr;
  float* dSph6_ = nullptr;
  float4* dSmoothed_ = nullptr;
  float4* dAccumA_ = nullptr;
  float4* dAccumB_ = nullptr;
  float* dGasShare_ = nullptr;
  float4* dSurfaceA_ = nullptr;
  float4* dSurfaceB_ = nullptr;
  float* dStress_ = nullptr;
  float* dHistory_ = nullptr;
  int32_t* dCurveInts_ = nullptr;
  double* dCurveValues_ = nullptr;
  // Continuum.
  float* dContKinetic_ = nullptr;
  float* dContElastic_ = nullptr;
  float* dContDamping_ = nullptr;
  float* dContRadius_ = nullptr;
  float* dSphEnergyA_ = nullptr;
  float* dSphEnergyB_ = nullptr;
  // Grid sort.
  uint32_t* dKeys_[2] = {};
  uint32_t* dIndices_[2] = {};
  devlib::DoubleBuffer<uint32_t> keyBuffer_{};
  devlib::DoubleBuffer<uint32_t> indexBuffer_{};
  uint32_t* dCellStart_ = nullptr;
  uint32_t* dCellEnd_ = nullptr;
  float4* dWorkPos_ = nullptr;
  float4* dWorkVel_ = nullptr;
  FlowMoments* dFlowMoments_ = nullptr;
};
