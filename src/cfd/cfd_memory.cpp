// Memory of the GPU gas module: the prediction pass and the allocation of
// the device arrays, the face-slot index of the trapped-gas hand-over, the
// streams, events and page-locked records, the first upload and the release.
#include <algorithm>

#include "cfd.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_radixsort.h"

namespace {
constexpr const char* kTag = "src/cfd";
}  // namespace

template <class T>
void CFD::allocate(T*& pointer, uint64_t count, int line) {
  if (count == 0) return;
  void* block = __allocDevice(count, sizeof(T), kTag, line);
  if (getPredictionMode() || block == nullptr) return;
  pointer = static_cast<T*>(block);
  deviceBlocks_[numDeviceBlocks_++] = reinterpret_cast<void**>(&pointer);
}

uint64_t CFD::getAllocatedSize() {
  allocateDeviceMemory(false);
  return getUsedMemoryModule(kTag);
}

int CFD::allocateMemory() {
  if (allocated_) return 0;
  allocateHostMemory();
  allocateDeviceMemory(true);
  return 0;
}

// Every array in a fixed order; the face slots and the share buffers only
// when the structure can trap gas (geometry updates on). Both buffers exist
// in every module: host sources put gas into them whatever the flag.
void CFD::allocateDeviceMemory(bool real) {
  if (!real) setPredictionMode(true);
  const uint64_t n = n_;
  allocate(dBlock_, n, __LINE__);
  allocate(dGas_, 4 * n, __LINE__);
  allocate(dFlux_, 6 * n, __LINE__);
  for (float** a : {&dPressure_, &dOmega_, &dOffset_, &dDetonation_, &dEta_}) allocate(*a, n, __LINE__);
  allocate(dVelocity_, n, __LINE__);
  allocate(dMaterial_, cfd::kMaterialValues * n, __LINE__);
  allocate(dWeightedMaterial_, cfd::kMaterialValues * n, __LINE__);
  for (float** a : {&dDivergence_, &dCellEnergy_, &dKinetic_, &dWeightedOmega_, &dWeightedOffset_})
    allocate(*a, n, __LINE__);
  allocate(dMass_, n, __LINE__);
  allocate(dMomentum_, n, __LINE__);
  allocate(dDensityBuffer_, n, __LINE__);
  allocate(dEnergyBuffer_, n, __LINE__);
  if (n > 0) {
    allocate(dReleased_, n + 2, __LINE__);
    allocate(dDivergenceAbs_, n + 2, __LINE__);
  }
  for (float** a : {&dOutflow_, &dSound2_, &dSpeed2_, &dInternal_, &dKineticEnergy_})
    allocate(*a, n, __LINE__);
  if (n > 0) allocate(dStepFactor_, 1, __LINE__);
  if (trappedGas()) {
    allocate(dFaceSlots_, 6 * n, __LINE__);
    allocate(dDensityShares_, 6 * n, __LINE__);
    allocate(dEnergyShares_, 6 * n, __LINE__);
  }
  if (!real) {
    setPredictionMode(false);
    return;
  }
  dEnergy_ = dGas_;
  dScratch_ = dGas_ != nullptr ? dGas_ + 2 * n : nullptr;
  if (trappedGas() && n > 0) buildFaceSlots();
  allocated_ = true;
}

// For each cell c, entries 6c ... 6c + 5 of the face slots name the six
// slots (c' + m n) whose neighbour across face m is c: the slots sorted by
// their neighbour.
void CFD::buildFaceSlots() {
  const uint64_t slots = 6 * n_;
  auto* keys = static_cast<uint32_t*>(__allocDevice(slots, sizeof(uint32_t), kTag, __LINE__));
  if (keys == nullptr || dFaceSlots_ == nullptr) return;
  kernelCFDKeyIndex(keys, dFaceSlots_, grid_, nullptr);
  forgetConstants(nullptr);  // the key index filled the grid block alone
  CachedAllocator cache;
  kernelRadixSortKeyUint(keys, dFaceSlots_, slots, cache, nullptr);
  cache.freeAll();
  __freeDevice(keys, kTag, __LINE__);
}

void CFD::allocateHostMemory() {
  createStreamsAndEvents(streams_, kStreams, events_, kEvents, kTag, __LINE__);
  results_ = static_cast<float*>(__allocHostPinned(kResults, sizeof(float), kTag, __LINE__));
  gridRecord_ =
      static_cast<CFDGridParams*>(__allocHostPinned(1, sizeof(CFDGridParams), kTag, __LINE__));
  sphGridRecord_ =
      static_cast<CFDGridParams*>(__allocHostPinned(1, sizeof(CFDGridParams), kTag, __LINE__));
  gasRecord_ =
      static_cast<CFDGasParams*>(__allocHostPinned(1, sizeof(CFDGasParams), kTag, __LINE__));
  if (results_ != nullptr) std::fill_n(results_, kResults, 0.0f);
  if (gridRecord_ != nullptr) *gridRecord_ = grid_;
  if (sphGridRecord_ != nullptr) *sphGridRecord_ = sphGrid_;
  if (gasRecord_ != nullptr) *gasRecord_ = gas_;
}

int CFD::setDeviceMemoryInit(CFDParticleParam particles) {
  if (!allocated_ || n_ == 0) return 0;
  const uint64_t n = n_;
  // The work arrays start zero, so that a readback before the first step
  // finds numbers.
  __setArrayValue(0, 4 * n, sizeof(float), dGas_, kTag, __LINE__);
  for (float* a : {dDivergence_, dCellEnergy_, dKinetic_, dWeightedOmega_, dWeightedOffset_,
                   dOutflow_, dSound2_, dSpeed2_, dInternal_, dKineticEnergy_})
    __setArrayValue(0, n, sizeof(float), a, kTag, __LINE__);
  __setArrayValue(0, n, sizeof(float4), dMomentum_, kTag, __LINE__);
  momentumCurrent_ = false;
  __setArrayValue(0, n, sizeof(float2), dMass_, kTag, __LINE__);
  __setArrayValue(0, n + 2, sizeof(float), dReleased_, kTag, __LINE__);
  __setArrayValue(0, n + 2, sizeof(float), dDivergenceAbs_, kTag, __LINE__);
  __setArrayValue(0, cfd::kMaterialValues * n, sizeof(float), dWeightedMaterial_, kTag, __LINE__);
  const CFDInitParam& p = param_;
  uploadArray(p.block, dBlock_, n, kTag, __LINE__);
  uploadArray(p.ohm, dOmega_, n, kTag, __LINE__);
  uploadArray(p.eoff, dOffset_, n, kTag, __LINE__);
  uploadArray(p.tdet, dDetonation_, n, kTag, __LINE__);
  uploadArray(p.eta, dEta_, n, kTag, __LINE__);
  uploadArray(p.enrg, dEnergy_, n, kTag, __LINE__);
  uploadArray(p.densg, dEnergy_ + n, n, kTag, __LINE__);
  uploadArray(p.pres, dPressure_, n, kTag, __LINE__);
  uploadArray(reinterpret_cast<const float4*>(p.velo), dVelocity_, n, kTag, __LINE__);
  uploadArray(p.prop, dMaterial_, cfd::kMaterialValues * n, kTag, __LINE__);
  uploadArray(p.dbuf, dDensityBuffer_, n, kTag, __LINE__);
  uploadArray(p.ebuf, dEnergyBuffer_, n, kTag, __LINE__);
  if (sphCoupling_ != 0) {
    if (particles.numSph == 0) {
      sphCoupling_ = 0;
      return 0;
    }
    particles_ = particles;
    particleOffset_ = 4 * static_cast<uint64_t>(particles.firstSph);
    const uint64_t count = static_cast<uint64_t>(particles.numSph);
    if (p.leak != nullptr && particles.state != nullptr)
      __copyArrayHtoD(count, sizeof(int32_t), p.leak + particles.firstSph, particles.state, kTag,
                      __LINE__);
    if (p.pdomainCoord != nullptr && particles.position != nullptr)
      __copyArrayHtoD(4 * count, sizeof(float), p.pdomainCoord + particleOffset_,
                      particles.position, kTag, __LINE__);
  }
  return 0;
}

int CFD::releaseMemory() {
  destroyStreamsAndEvents(streams_, kStreams, events_, kEvents, kTag, __LINE__);
  for (void* record : {static_cast<void*>(results_), static_cast<void*>(gridRecord_),
                       static_cast<void*>(sphGridRecord_), static_cast<void*>(gasRecord_)})
    if (record != nullptr) __freeHostPinned(record, kTag, __LINE__);
  results_ = nullptr, gridRecord_ = sphGridRecord_ = nullptr, gasRecord_ = nullptr;
  // The gas block is one allocation whatever view is current.
  for (int b = 0; b < numDeviceBlocks_; ++b) {
    void** block = deviceBlocks_[b];
    if (*block != nullptr) __freeDevice(*block, kTag, __LINE__);
    *block = nullptr;
  }
  numDeviceBlocks_ = 0;
  dEnergy_ = dScratch_ = nullptr;
  freeDeviceArray(dGatherCells_, kTag, __LINE__);
  freeDeviceArray(dGatherValues_, kTag, __LINE__);
  gatherRoom_ = 0;
  stepLocks_.releaseAll(kTag, __LINE__);
  exchangeLocks_.releaseAll(kTag, __LINE__);
  pressureLocks_.releaseAll(kTag, __LINE__);
  pressureLocked_ = false;
  momentumCurrent_ = false;
  allocated_ = false;
  return 0;
}
