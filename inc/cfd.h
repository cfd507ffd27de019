// The GPU module of the Eulerian gas solver: gas steps on a Cartesian grid,
// the gas pressure on structure faces and particles, and the exchange of the
// gas state with the solver core's arrays.
//
// The gas state lives on the module's device between steps; the host sees
// what it asks for. Life cycle: constructed, sized (getAllocatedSize runs a
// prediction pass), allocated, plan set, first upload (setDeviceMemoryInit),
// then gas steps and exchanges, releaseMemory, destroyed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "cub_storage.h"
#include "gpu/cfd_particle_param.h"
#include "gpu/device_plan.h"
#include "gpu/host_page_locks.h"
#include "gpu/kernel_cfd.h"
#include "gpu/module_params.h"
#include "gpu/timer.h"

class CFD {
 public:
  static constexpr int kStreams = 10;
  static constexpr int kEvents = 10;
  static constexpr int kResults = 8;
  static constexpr int kTimers = 7;
  // Timers in report order; the first four are the gas step's.
  enum TimerId { kFluxVelocity, kDensityEnergy, kAdvection, kDiffusion, kSphMark, kSphForce,
                 kSphSmoothing };

  CFD(CFDInitParam param, int debugFlags, int beta, bool gpuInfo, const std::string& gpuInfoPath);
  ~CFD();
  CFD(const CFD&) = delete;
  CFD& operator=(const CFD&) = delete;

  int executeCFD(CFDParam param);
  int executeCFDPressure(CFDPressureParam param);
  int getData(CFDDataParam param);
  // The pressures of the listed cells alone (a gather on the device).
  int getPressureAt(CFDPressureAtParam param);
  int setData(CFDDataParam param);
  int getDatabaseData(CFDDatabaseDataParam param);
  int setDatabaseData(CFDDatabaseDataParam param);

  uint64_t getAllocatedSize();  // MB
  int getSPHCouplingFlag();
  int allocateMemory();
  int setDevicePlan(DevicePlan plan);
  int setDeviceMemoryInit(CFDParticleParam particles);
  int releaseMemory();
  float getTimerTotal();  // seconds
  void printTimerResult();

  const CFDGridParams& grid() const { return grid_; }
  const CFDGridParams& couplingGrid() const { return sphGrid_; }
  const CFDGasParams& gas() const { return gas_; }
  const Timer& timer(int id) const { return *timers_[static_cast<size_t>(id)]; }
  // The eight step results R0 ... R7 of the last step, as read back.
  const float* stepResults() const { return results_; }

 private:
  void buildGrids();
  void allocateDeviceMemory(bool real);
  void allocateHostMemory();
  void buildFaceSlots();
  void loadConstants();
  // The constant blocks no longer hold `module`'s records (any module's for null).
  static void forgetConstants(const CFD* module);
  bool trappedGas() const { return geometryInterval_ > 0 && geometryFlag_ == 1; }
  void setDeviceMemory(const CFDParam& p);
  void calculateCFD(const CFDParam& p);
  void getDeviceMemory(const CFDParam& p);
  void calculateSPHBlockedCells();
  void calculateSPHCoupling(const CFDPressureParam& p);
  void calculateSPHSmoothForce(const CFDPressureParam& p);
  void lockExchangeArrays(const CFDDataParam& p);
  void queueReductions();
  template <class T>
  void allocate(T*& pointer, uint64_t count, int line);

  CFDInitParam param_;
  CFDParticleParam particles_{};
  int debugFlags_ = 0, beta_ = 0;
  bool gpuInfo_ = false;
  std::string gpuInfoPath_;
  std::array<std::unique_ptr<Timer>, kTimers> timers_;
  CubStorage storage_;
  DevicePlan plan_{};

  CFDGridParams grid_{};
  CFDGridParams sphGrid_{};
  CFDGasParams gas_{};
  uint64_t n_ = 0, nSph_ = 0;
  int32_t geometryInterval_ = 0, geometryFlag_ = 0;
  int32_t feCoupling_ = 0, sphCoupling_ = 0;
  uint64_t particleOffset_ = 0;
  bool allocated_ = false;

  cudaStream_t* streams_ = nullptr;
  cudaEvent_t* events_ = nullptr;
  float* results_ = nullptr;  // page-locked, kResults floats
  CFDGridParams* gridRecord_ = nullptr;
  CFDGridParams* sphGridRecord_ = nullptr;
  CFDGasParams* gasRecord_ = nullptr;
  HostPageLocks stepLocks_;      // the step's host arrays
  HostPageLocks exchangeLocks_;  // the state exchange's host arrays
  HostPageLocks pressureLocks_;  // the particle coupling's surface pressures
  bool pressureLocked_ = false;

  // Device arrays.
  int32_t* dBlock_ = nullptr;
  float* dGas_ = nullptr;       // 4n: energy, density, scratch energy, scratch density
  float* dEnergy_ = nullptr;    // current energy; the density is dEnergy_ + n
  float* dScratch_ = nullptr;   // the other pair
  float* dFlux_ = nullptr;      // 6n
  float *dPressure_ = nullptr, *dOmega_ = nullptr, *dOffset_ = nullptr, *dDetonation_ = nullptr,
        *dEta_ = nullptr;
  float4* dVelocity_ = nullptr;
  float *dMaterial_ = nullptr, *dWeightedMaterial_ = nullptr;  // 9n each
  float *dDivergence_ = nullptr, *dCellEnergy_ = nullptr, *dKinetic_ = nullptr,
        *dWeightedOmega_ = nullptr, *dWeightedOffset_ = nullptr;
  float2* dMass_ = nullptr;
  float4* dMomentum_ = nullptr;
  // dMomentum_ holds the cells' momenta of a gas step run on this module;
  // until then (a new module, or one a restart refilled) the host's total
  // stands.
  bool momentumCurrent_ = false;
  float *dDensityBuffer_ = nullptr, *dEnergyBuffer_ = nullptr;
  float* dReleased_ = nullptr;          // n + 2; cell starts of the coupling
  float* dDivergenceAbs_ = nullptr;     // n + 2; cell ends of the coupling
  float *dOutflow_ = nullptr, *dSound2_ = nullptr, *dSpeed2_ = nullptr, *dInternal_ = nullptr,
        *dKineticEnergy_ = nullptr;
  float* dStepFactor_ = nullptr;
  uint32_t* dFaceSlots_ = nullptr;  // 6n
  // The cells of a pressure gather and their values, grown at need.
  int32_t* dGatherCells_ = nullptr;
  float* dGatherValues_ = nullptr;
  uint64_t gatherRoom_ = 0;
  float *dDensityShares_ = nullptr, *dEnergyShares_ = nullptr;  // 6n each
  void** deviceBlocks_[64] = {};
  int numDeviceBlocks_ = 0;

  // Device results of the step's reductions, R0 ... R7.
  const float* reduced_[kResults] = {};
};
