// The GPU time-integration module: creation, memory, the upload of the
// topology at set-up, timers and release. The per-cycle steps are in
// time_integration_steps.cpp.
//
// Node-indexed device arrays hold n + 1 entries: entry n is a spare node,
// zero and never a real node, that takes the list entries without a node
// (0 in the host's 1-based lists). Its augmentation and merge lists are
// empty, so a kernel that meets it changes nothing of the real nodes.
#include "gpu/time_integration.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "gpu/gpu_error.h"
#include "gpu/kernel_element.h"
#include "gpu/kernel_node_coord.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_vector_operations.h"
#include "gpu/mat_interface.h"

namespace {

constexpr const char* kTag = "src/time_integration";
constexpr int kEvents = 6;

template <class T>
void upload(const T* host, T* device, uint64_t count, int line) {
  uploadArray(host, device, count, kTag, line);
}

// 1-based entries made 0-based in place; an entry 0 becomes `missing`.
void to_zero_based(int32_t* device, uint64_t count, int32_t missing, int stride = 1) {
  if (device != nullptr && count > 0) kernelSubstractInt(device, 1, stride, 0, missing, count);
}

}  // namespace

template <class T>
void TimeIntegration::allocate(T*& pointer, uint64_t count, int line) {
  if (count == 0) return;
  void* block = __allocDevice(count, sizeof(T), kTag, line);
  if (getPredictionMode() || block == nullptr) return;
  pointer = static_cast<T*>(block);
  blocks_.push_back({reinterpret_cast<void**>(&pointer), count * sizeof(T)});
}

TimeIntegration::TimeIntegration(TimeIntegrationInitParam init, int debugFlags, int betaValue,
                                 std::string gpuInfoPath)
    : init_(init),
      debugFlags_(debugFlags),
      betaValue_(betaValue),
      gpuInfoPath_(std::move(gpuInfoPath)),
      accelerationTimer_(std::make_unique<Timer>(gpuInfoPath_)),
      integrationTimer_(std::make_unique<Timer>(gpuInfoPath_)) {
  n_ = std::max(0, init_.numNodes);
  dofs_ = 3 * n_;
  hostWorkSums_ = gpuCpuArithmetic();
  if (n_ > 0) {
    if (init_.icon1 != nullptr) numIcon_ = std::max(0, init_.icon1[n_] - 1);
    if (init_.jcon1 != nullptr) numJcon_ = std::max(0, init_.jcon1[2 * n_] - 1);
    if (init_.numSplitRecords > 0 && init_.splitPtr != nullptr)
      numSplitEntries_ = std::max(0, init_.splitPtr[init_.numSplitRecords] - 1);
  }
  hasMerged_ = numJcon_ + init_.numMerges + init_.numMergedEntries != 0;
  streamCount_ = 6;
}

TimeIntegration::~TimeIntegration() {
  if (allocated_) releaseMemory();
  accelerationTimer_.reset();
  integrationTimer_.reset();
}

void TimeIntegration::setDevicePlan(DevicePlan plan) {
  plan_ = plan;
}

int TimeIntegration::allocateMemory() {
  if (n_ == 0 || allocated_) return 0;
  pinnedWork_ = static_cast<float*>(__allocHostPinned(2, sizeof(float), kTag, __LINE__));
  if (hostWorkSums_)
    pinnedWorkBlocks_ = static_cast<double*>(
        __allocHostPinned(2 * workBlockCount(n_), sizeof(double), kTag, __LINE__));
  if (hasSplitData()) {
    const uint64_t words = 2 * numSplitEntries_ + init_.numSplitRecords;
    pinnedSplit_ = static_cast<int32_t*>(__allocHostPinned(words, sizeof(int32_t), kTag, __LINE__));
  }
  streams_ = static_cast<cudaStream_t*>(
      __allocHost(uint64_t{sizeof(cudaStream_t)} * streamCount_, kTag, __LINE__));
  events_ = static_cast<cudaEvent_t*>(__allocHost(sizeof(cudaEvent_t) * kEvents, kTag, __LINE__));
  for (int k = 0; k < streamCount_; ++k)
    __gpuErrorCheck(cudaStreamCreate(&streams_[k]), kTag, __LINE__);
  for (int k = 0; k < kEvents; ++k) __gpuErrorCheck(cudaEventCreate(&events_[k]), kTag, __LINE__);
  allocateDeviceMemory(true);
  allocated_ = true;
  return 0;
}

uint64_t TimeIntegration::getAllocatedSize() {
  if (n_ == 0) return 0;
  allocateDeviceMemory(false);
  return getUsedMemoryModule(kTag);
}

// The same figure: the predicted MB, nothing written.
uint64_t TimeIntegration::printAllocatedSize(std::FILE*) {
  return getAllocatedSize();
}

// Every device array of the module; with real = false the sizes are only
// recorded under the module's tag (prediction mode).
void TimeIntegration::allocateDeviceMemory(bool real) {
  if (!real) setPredictionMode(true);
  const uint64_t n = n_, nodes = n_ + 1, vectors = 3 * nodes;
  allocate(dFreeList, n, __LINE__);
  allocate(dNodeBc, nodes, __LINE__);
  allocate(dRigid, nodes, __LINE__);
  allocate(dFree, nodes, __LINE__);
  allocate(dSymmNode, nodes, __LINE__);
  allocate(dIcon1, n + 2, __LINE__);
  allocate(dIcon2, numIcon_, __LINE__);
  allocate(dRcon2, numIcon_, __LINE__);
  if (hasMerged_) {
    allocate(dMergedList, n, __LINE__);
    allocate(dMergeState, nodes, __LINE__);
    allocate(dJcon1, 2 * n + 4, __LINE__);
    allocate(dJcon2, numJcon_, __LINE__);
    allocate(dScon2, 3 * numJcon_, __LINE__);
  }
  if (init_.petrify > 0) {
    allocate(dPetrifyNode, n, __LINE__);
    allocate(dPetrifyCoord, 3 * n, __LINE__);
  }
  if (init_.numMerges > 0) allocate(dMergeFail, 20ULL * init_.numMerges, __LINE__);
  allocate(dEforce, vectors, __LINE__);
  if (init_.dampingForces != 0) allocate(dDforce, vectors, __LINE__);
  if (init_.jforceOn != 0) allocate(dJforce, vectors, __LINE__);
  if (init_.numMerges > 0) allocate(dMforce, vectors, __LINE__);
  if (init_.cforceOn != 0) allocate(dCforce, vectors, __LINE__);
  allocate(dForce, vectors, __LINE__);
  allocate(dAcc, vectors, __LINE__);
  allocate(dVel, vectors, __LINE__);
  allocate(dDisp, vectors, __LINE__);
  allocate(dCoordOld, vectors, __LINE__);
  allocate(dMass, nodes, __LINE__);
  allocate(dAddMass, nodes, __LINE__);
  if (init_.selectiveMassScaling == 0 && init_.vectorMass != 0)
    allocate(dVecMass, vectors, __LINE__);
  if (init_.numContacts > 0) allocate(dContactMass, n * init_.numContacts, __LINE__);
  allocate(dPlaneDir, 9, __LINE__);
  allocate(dPlanePoint, 9, __LINE__);
  allocate(dVelAbs, nodes, __LINE__);
  allocate(dExtWork, n, __LINE__);
  allocate(dDampWork, n, __LINE__);
  if (hostWorkSums_) allocate(dWorkBlocks, 2 * workBlockCount(n_), __LINE__);
  if (hasSplitData()) {
    allocate(dSplitPtr, init_.numSplitRecords + 1ULL, __LINE__);
    allocate(dSplitNode, numSplitEntries_, __LINE__);
    allocate(dSplitGroup, numSplitEntries_, __LINE__);
    allocate(dSplitGroups, init_.numSplitRecords, __LINE__);
  }
  allocate(dSlots, numIcon_, __LINE__);
  allocate(dSlotOf, numIcon_, __LINE__);
  allocate(dTouched, nodes, __LINE__);
  allocate(dRunStart, nodes, __LINE__);
  allocate(dRunEnd, nodes, __LINE__);
  if (numJcon_ > 0) {
    allocate(dMergeSlots, numJcon_, __LINE__);
    allocate(dMergeSlotOf, numJcon_, __LINE__);
    allocate(dMergeTouched, nodes, __LINE__);
    allocate(dMergeRunStart, nodes, __LINE__);
    allocate(dMergeRunEnd, nodes, __LINE__);
    allocate(dMergeSlotsD, numJcon_, __LINE__);
  }
  // The pool of the scatter-map sorts.
  const int64_t sorted = std::max(numIcon_, numJcon_);
  if (sorted > 0) __preAllocThrust(2 * sorted, 4, allocator_, kTag, __LINE__);
  if (!real) setPredictionMode(false);
}

int TimeIntegration::setDeviceMemoryInit(double* coordinates) {
  // After a failed allocation some device arrays are missing: nothing is
  // uploaded, and the set-up's error check ends the run.
  if (n_ == 0 || !allocated_ || getPendingTermination()) return 0;
  dCoord = coordinates;
  for (const DeviceBlock& block : blocks_)
    __setArrayValue(0, block.bytes, 1, *block.pointer, kTag, __LINE__);
  uploadTopology();
  if (hasSplitData()) uploadSplitData();
  buildScatterMap(dIcon2, numIcon_, dRunStart, dRunEnd, dSlotOf);
  buildScatterMap(dJcon2, numJcon_, dMergeRunStart, dMergeRunEnd, dMergeSlotOf);
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
  return 0;
}

// The level lists, rigid flags, symmetry planes, augmentation and merge
// lists, 0-based on the device (a missing node becomes the spare node n).
void TimeIntegration::uploadTopology() {
  const int32_t n = static_cast<int32_t>(n_);
  const TimeIntegrationInitParam& p = init_;
  upload(p.jconFree, dFreeList, n, __LINE__);
  to_zero_based(dFreeList, n, n);
  upload(p.nodeRigid, dRigid, n, __LINE__);
  upload(p.symmPlaneNode, dSymmNode, n, __LINE__);
  upload(p.symmPlaneCoord, dPlanePoint, 9, __LINE__);
  upload(p.symmPlaneDir, dPlaneDir, 9, __LINE__);
  // The spare node's list starts where the last one ends: it is empty.
  if (p.icon1 != nullptr) {
    upload(p.icon1, dIcon1, n + 1, __LINE__);
    upload(p.icon1 + n, dIcon1 + n + 1, 1, __LINE__);
    to_zero_based(dIcon1, n + 2, 0);
  }
  upload(p.icon2, dIcon2, numIcon_, __LINE__);
  to_zero_based(dIcon2, numIcon_, n);
  upload(p.rcon2, dRcon2, numIcon_, __LINE__);
  if (!hasMerged_) return;
  upload(p.jconNode, dMergedList, n, __LINE__);
  to_zero_based(dMergedList, n, n);
  if (p.jcon1 != nullptr) {
    upload(p.jcon1, dJcon1, 2 * n + 2, __LINE__);
    upload(p.jcon1 + 2 * n, dJcon1 + 2 * n + 2, 2, __LINE__);
    to_zero_based(dJcon1, n + 2, 0, 2);
  }
  upload(p.jcon2, dJcon2, numJcon_, __LINE__);
  to_zero_based(dJcon2, numJcon_, n);
  upload(p.scon2, dScon2, 3 * numJcon_, __LINE__);
}

// The node (int 1) and group (int 2) of every split entry, 0-based, staged
// in the page-locked buffer; the groups per record stay zero until the
// first change.
void TimeIntegration::uploadSplitData() {
  const int64_t entries = numSplitEntries_, records = init_.numSplitRecords;
  if (pinnedSplit_ != nullptr && init_.splitList != nullptr) {
    int32_t* nodes = pinnedSplit_;
    int32_t* groups = pinnedSplit_ + entries;
    for (int64_t e = 0; e < entries; ++e) {
      const int32_t node = init_.splitList[12 * e];
      nodes[e] = node > 0 ? node - 1 : static_cast<int32_t>(n_);
      groups[e] = init_.splitList[12 * e + 1] - 1;
    }
    upload(nodes, dSplitNode, entries, __LINE__);
    upload(groups, dSplitGroup, entries, __LINE__);
  }
  upload(init_.splitPtr, dSplitPtr, records + 1, __LINE__);
  to_zero_based(dSplitPtr, records + 1, 0);
}

// The slots of a scatter list: the entries sorted by target node (stably,
// so a node's slots keep list order), each target's run [start, end) and
// every entry's slot.
void TimeIntegration::buildScatterMap(const int32_t* targets, int64_t entries, uint32_t* runStart,
                                      uint32_t* runEnd, uint32_t* slotOf) {
  if (entries == 0 || targets == nullptr) return;
  auto* keys = static_cast<uint32_t*>(__allocDevice(entries, sizeof(uint32_t), kTag, __LINE__));
  auto* values = static_cast<uint32_t*>(__allocDevice(entries, sizeof(uint32_t), kTag, __LINE__));
  if (keys != nullptr && values != nullptr) {
    __copyArrayDtoD(entries, sizeof(uint32_t), targets, keys, kTag, __LINE__);
    kernelSetIndexUint(values, entries);
    kernelRadixSortKeyUint(keys, values, entries, allocator_, nullptr);
    kernelForcesFindNodeStart(runStart, runEnd, keys, values, slotOf, entries);
  }
  __freeDevice(keys, kTag, __LINE__);
  __freeDevice(values, kTag, __LINE__);
}

float TimeIntegration::getTimerTotal() const {
  return accelerationTimer_->getTotalTime() + integrationTimer_->getTotalTime();
}

void TimeIntegration::printTimerResult() const {
  accelerationTimer_->printTimerResult(1, "acceleration");
  integrationTimer_->printTimerResult(1, "time integration");
}

void TimeIntegration::destroyStreams() {
  destroyStreamsAndEvents(streams_, streamCount_, events_, kEvents, kTag, __LINE__);
}

int TimeIntegration::releaseMemory() {
  if (!allocated_) return 0;
  for (const DeviceBlock& block : blocks_) {
    __freeDevice(*block.pointer, kTag, __LINE__);
    *block.pointer = nullptr;
  }
  blocks_.clear();
  destroyStreams();
  if (pinnedWork_ != nullptr) __freeHostPinned(pinnedWork_, kTag, __LINE__);
  if (pinnedWorkBlocks_ != nullptr) __freeHostPinned(pinnedWorkBlocks_, kTag, __LINE__);
  if (pinnedSplit_ != nullptr) __freeHostPinned(pinnedSplit_, kTag, __LINE__);
  pinnedWork_ = nullptr;
  pinnedWorkBlocks_ = nullptr;
  pinnedSplit_ = nullptr;
  dCoord = nullptr;
  allocated_ = false;
  return 0;
}
