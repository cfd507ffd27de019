// The GPU polygon module: creation, memory, the first fill, the per-step
// preparation (coordinates, normals, tolerance budget), the set-up and
// activity uploads, and the size groups of the contact and particle searches.
#include "gpu/poly.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "gpu/gpu_error.h"
#include "gpu/kernel_contact.h"
#include "gpu/kernel_contact_setup.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_reduction.h"
#include "mesh_access.h"

namespace {

constexpr const char* kTag = "src/polygon";
constexpr int kRigidMaterialType = 4;
constexpr int32_t kSmallModelPolygons = 21999;

// Face nodes as the database lists them: 1-based, ended by the first 0.
int face_nodes(int32_t face, std::array<int32_t, 16>& nodes) {
  get_face_nodes_(face, std::span<int32_t, 16>(nodes));
  int count = 0;
  while (count < 16 && nodes[count] != 0) ++count;
  return count;
}

template <class T>
void upload(const T* host, T* device, uint64_t count, int line) {
  if (count > 0 && host != nullptr && device != nullptr)
    __copyArrayHtoD(count, sizeof(T), host, device, kTag, line);
}

template <class T>
void upload_async(const T* host, T* device, uint64_t count, cudaStream_t stream, int line) {
  if (count > 0 && host != nullptr && device != nullptr)
    __copyArrayHtoDAsync(count, sizeof(T), host, device, stream, kTag, line);
}

template <class T>
void zero(T* device, uint64_t count, int line) {
  if (count > 0 && device != nullptr) __setArrayValue(0, count, sizeof(T), device, kTag, line);
}

}  // namespace

template <class T>
void Poly::allocate(T*& pointer, uint64_t count, int line) {
  if (count == 0) return;
  void* block = __allocDevice(count, sizeof(T), kTag, line);
  if (getPredictionMode() || block == nullptr) return;
  pointer = static_cast<T*>(block);
  blocks_.push_back({reinterpret_cast<void**>(&pointer)});
}

Poly::Poly(PolygonInitParam param, int debugFlags, int beta, bool gpuInfo,
           const std::string& gpuInfoPath)
    : param_(param),
      debugFlags_(debugFlags),
      beta_(beta),
      gpuInfo_(gpuInfo),
      gpuInfoPath_(gpuInfoPath),
      setupTimer_(std::make_unique<Timer>(gpuInfoPath)),
      groupTimer_(std::make_unique<Timer>(gpuInfoPath)) {
  numNodes_ = std::max(0, param.numNodes);
  numFaces_ = std::max(0, param.numFaces);
  numPolygons_ = std::max(0, param.numPolygons);
  std::array<int32_t, 16> nodes{};
  for (int32_t f = 1; f <= numFaces_; ++f) numFaceNodes_ += face_nodes(f, nodes);
  cellCapacity_ = std::max(10 * numPolygons_, numFaces_);
  const bool small = numPolygons_ <= kSmallModelPolygons;
  maxGroups_ = small ? 3 : 15;
  minGroups_ = small ? 2 : 6;
  groupCount_[0] = groupCount_[1] = small ? 2 : 6;
  allRigid_ = param.gpuPart != nullptr && param.partMatId != nullptr && param.matType != nullptr;
  for (int32_t p = 0; allRigid_ && p < numPolygons_; ++p) {
    const int32_t material = param.partMatId[param.gpuPart[p] - 1];
    allRigid_ = material >= 1 && param.matType[material - 1] == kRigidMaterialType;
  }
}

Poly::~Poly() {
  releaseMemory();
}

// ---- Memory ----------------------------------------------------------------------------------

uint64_t Poly::getAllocatedSize() {
  allocateDeviceMemory(false);
  return getUsedMemoryModule(kTag);
}

int Poly::allocateMemory() {
  if (allocated_) return 0;
  allocateHostMemory(true);
  allocateDeviceMemory(true);
  allocated_ = true;
  return 0;
}

void Poly::allocateHostMemory(bool real) {
  if (!real) setPredictionMode(true);
  const uint64_t n = std::max(1, numPolygons_);
  polygonsHost_ = static_cast<int4*>(__allocHostPinned(n, sizeof(int4), kTag, __LINE__));
  binCountsHost_ =
      static_cast<int32_t*>(__allocHostPinned(kWidthBinLimit, sizeof(int32_t), kTag, __LINE__));
  groupBoundsHost_ =
      static_cast<int32_t*>(__allocHostPinned(maxGroups_ + 1, sizeof(int32_t), kTag, __LINE__));
  groupEndList_ =
      static_cast<uint32_t*>(__allocHostPinned(maxGroups_, sizeof(uint32_t), kTag, __LINE__));
  groupWidthsHost_ = static_cast<float*>(
      __allocHostPinned(kGroupSets * kWidthBinLimit, sizeof(float), kTag, __LINE__));
  widthRangeHost_ = static_cast<float*>(__allocHostPinned(2, sizeof(float), kTag, __LINE__));
  groupStartsHost_ =
      static_cast<uint32_t*>(__callocHost(kWidthBinLimit, sizeof(uint32_t), kTag, __LINE__));
  groupEndsHost_ =
      static_cast<uint32_t*>(__callocHost(kWidthBinLimit, sizeof(uint32_t), kTag, __LINE__));
  if (real) {
    std::fill_n(groupWidthsHost_, kGroupSets * kWidthBinLimit, 0.0f);
    streams_ = static_cast<cudaStream_t*>(
        __allocHost(uint64_t{sizeof(cudaStream_t)} * kStreams, kTag, __LINE__));
    events_ = static_cast<cudaEvent_t*>(
        __allocHost(uint64_t{sizeof(cudaEvent_t)} * kEvents, kTag, __LINE__));
    for (int k = 0; k < kStreams; ++k)
      __gpuErrorCheck(cudaStreamCreate(&streams_[k]), kTag, __LINE__);
    for (int k = 0; k < kEvents; ++k) __gpuErrorCheck(cudaEventCreate(&events_[k]), kTag, __LINE__);
  }
  if (!real) setPredictionMode(false);
}

// Every device array; with real = false only the sizes are recorded under
// the module's tag (prediction mode).
void Poly::allocateDeviceMemory(bool real) {
  if (!real) setPredictionMode(true);
  const uint64_t n = numPolygons_, nodes = numNodes_, faces = numFaces_;
  allocate(dActive_, n, __LINE__);
  allocate(dPolygons_, n, __LINE__);
  allocate(dParloc_, 3 * n, __LINE__);
  allocate(dPene_, n, __LINE__);
  allocate(dCrv_, n, __LINE__);
  allocate(dElement_, n, __LINE__);
  allocate(dPart_, n, __LINE__);
  allocate(dPolyFace_, n, __LINE__);
  allocate(dPolyFaceType_, n, __LINE__);
  allocate(dFaceType_, faces, __LINE__);
  allocate(dFaceNodes_, static_cast<uint64_t>(numFaceNodes_), __LINE__);
  allocate(dFaceNodeStart_, faces, __LINE__);
  allocate(dPolyNodeStart_, n, __LINE__);
  allocate(dNormalArea_, n, __LINE__);
  allocate(dAltitude_, n, __LINE__);
  allocate(dSpheres_, n, __LINE__);
  allocate(dWidth_, n, __LINE__);
  allocate(dWidthStat_, n, __LINE__);
  allocate(dCoord_, nodes, __LINE__);
  allocate(dPrevCoord_, nodes, __LINE__);
  allocate(dHashKey_, n, __LINE__);
  allocate(dHashIndex_, n, __LINE__);
  allocate(dSortedSpheres_, n, __LINE__);
  allocate(dSortedActive_, n, __LINE__);
  // Two entries beyond the cells: the out-of-grid key of a grid that uses
  // the whole cell limit gets its start and end there.
  const uint64_t cells = n > 0 ? static_cast<uint64_t>(cellCapacity_) + 2 : 0;
  allocate(dCellStart_, cells, __LINE__);
  allocate(dCellEnd_, cells, __LINE__);
  if (n > 0) {
    allocate(dBinCounts_, kWidthBinLimit, __LINE__);
    allocate(dGroupEnds_, static_cast<uint64_t>(maxGroups_), __LINE__);
    allocate(dGroupWidths_, static_cast<uint64_t>(maxGroups_), __LINE__);
  }
  if (!real) setPredictionMode(false);
}

int Poly::setDevicePlan(DevicePlan plan) {
  plan_ = plan;
  return 0;
}

PolygonInitParam Poly::getInitParam() {
  return param_;
}

int Poly::releaseMemory() {
  if (!allocated_) return 0;
  destroyStreamsAndEvents(streams_, kStreams, events_, kEvents, kTag, __LINE__);
  for (HostPageLocks* locks : {&preLocks_, &setupLocks_, &activityLocks_})
    locks->releaseAll(kTag, __LINE__);
  setupTimer_.reset();
  groupTimer_.reset();
  for (void* pinned : {static_cast<void*>(polygonsHost_), static_cast<void*>(binCountsHost_),
                       static_cast<void*>(groupBoundsHost_), static_cast<void*>(groupEndList_),
                       static_cast<void*>(groupWidthsHost_), static_cast<void*>(widthRangeHost_),
                       static_cast<void*>(prevCoordHost_)})
    if (pinned != nullptr) __freeHostPinned(pinned, kTag, __LINE__);
  for (void* plain : {static_cast<void*>(groupStartsHost_), static_cast<void*>(groupEndsHost_)})
    if (plain != nullptr) __freeHost(plain, kTag, __LINE__);
  polygonsHost_ = nullptr;
  binCountsHost_ = groupBoundsHost_ = nullptr;
  groupEndList_ = groupStartsHost_ = groupEndsHost_ = nullptr;
  groupWidthsHost_ = widthRangeHost_ = nullptr;
  prevCoordHost_ = nullptr;
  for (const Block& block : blocks_) {
    __freeDevice(*block.pointer, kTag, __LINE__);
    *block.pointer = nullptr;
  }
  blocks_.clear();
  dDoubleCoord_ = nullptr;
  allocated_ = false;
  return 0;
}

float Poly::getTimerTotal() {
  float total = 0.0f;
  if (setupTimer_) total += setupTimer_->getTotalTime();
  if (groupTimer_) total += groupTimer_->getTotalTime();
  return total;
}

void Poly::printTimerResult() {
  if (setupTimer_) setupTimer_->printTimerResult(1, "setup");
  if (groupTimer_) groupTimer_->printTimerResult(1, "group");
}

// ---- First fill ------------------------------------------------------------------------------

void Poly::setPolygonList(const int32_t* conn, const int32_t* edge) {
  for (int32_t p = 0; p < numPolygons_; ++p) {
    int flags = 0;
    for (int k = 0; k < 3; ++k)
      if (edge != nullptr && edge[3 * p + k] == 1) flags |= 1 << k;
    polygonsHost_[p] = {conn[3 * p] - 1, conn[3 * p + 1] - 1, conn[3 * p + 2] - 1, flags};
  }
}

void Poly::calculatePolygonLists() {
  std::vector<int32_t> faceNodes, faceStart(numFaces_), faceType(numFaces_);
  faceNodes.reserve(numFaceNodes_);
  std::array<int32_t, 16> nodes{};
  for (int32_t f = 1; f <= numFaces_; ++f) {
    faceStart[f - 1] = static_cast<int32_t>(faceNodes.size());
    const int count = face_nodes(f, nodes);
    for (int k = 0; k < count; ++k) faceNodes.push_back(nodes[k] - 1);
    faceType[f - 1] = param_.face1[6 * (f - 1) + 4] - 1;
  }
  std::vector<int32_t> polyType(numPolygons_), polyStart(numPolygons_);
  for (int32_t p = 0; p < numPolygons_; ++p) {
    const int32_t f = param_.face[p] - 1;
    polyType[p] = faceType[f];
    polyStart[p] = faceStart[f];
  }
  upload(faceNodes.data(), dFaceNodes_, faceNodes.size(), __LINE__);
  upload(faceStart.data(), dFaceNodeStart_, faceStart.size(), __LINE__);
  upload(faceType.data(), dFaceType_, faceType.size(), __LINE__);
  upload(polyType.data(), dPolyFaceType_, polyType.size(), __LINE__);
  upload(polyStart.data(), dPolyNodeStart_, polyStart.size(), __LINE__);
}

int Poly::setDeviceMemoryInit(double* deviceCoord) {
  const uint64_t n = numPolygons_;
  zero(dCoord_, numNodes_, __LINE__);
  zero(dPrevCoord_, numNodes_, __LINE__);
  zero(dWidth_, n, __LINE__);
  zero(dWidthStat_, n, __LINE__);
  zero(dPolyNodeStart_, n, __LINE__);
  // Every byte 1: each word has bit 0 set and bits 1 and 2 clear until the
  // first set-up upload replaces it.
  if (n > 0) __setArrayValue(1, n, sizeof(int32_t), dActive_, kTag, __LINE__);
  upload(reinterpret_cast<const float2*>(param_.parloc), dParloc_, 3 * n, __LINE__);
  zero(dFaceNodes_, numFaceNodes_, __LINE__);
  if (n > 0) {
    setPolygonList(param_.conn, param_.edge);
    upload(polygonsHost_, dPolygons_, n, __LINE__);
    upload(param_.gpuPart, dPart_, n, __LINE__);
    std::vector<int32_t> face(n);
    for (uint64_t p = 0; p < n; ++p) face[p] = param_.face[p] - 1;
    upload(face.data(), dPolyFace_, n, __LINE__);
  }
  calculatePolygonLists();
  dDoubleCoord_ = deviceCoord;
  return 0;
}

// ---- Per step --------------------------------------------------------------------------------

int Poly::executePolygonPre(ContactPreParam param) {
  setupTimer_->startTimer(TimerType::compute);
  // Page-locking is per instance and per address: a second instance (the
  // particle GPU's) and an array the database has moved get their own, and
  // the ranges of arrays that moved away are given back.
  preLocks_.hold(param.norm, 4ULL * numPolygons_, sizeof(float), kTag, __LINE__);
  preLocks_.hold(param.slide, numPolygons_, sizeof(float), kTag, __LINE__);
  preLocks_.keepOnly({param.norm, param.slide}, kTag, __LINE__);
  std::swap(dCoord_, dPrevCoord_);
  if (numPolygons_ > 0)
    kernelContactPolygonNormalArea(dActive_, dPolygons_, dDoubleCoord_, dNormalArea_, dAltitude_,
                                   numPolygons_, streams_[0]);
  if (numNodes_ > 0) {
    kernelContactConvertCoordToFloat(dDoubleCoord_, dCoord_, numNodes_, streams_[1]);
    if (!prevCoordInitialised_)
      __copyArrayDtoDAsync(numNodes_, sizeof(float4), dCoord_, dPrevCoord_, streams_[1], kTag,
                           __LINE__);
    else if (prevCoordPending_)
      upload_async(prevCoordHost_, dPrevCoord_, numNodes_, streams_[1], __LINE__);
  }
  prevCoordPending_ = false;
  prevCoordInitialised_ = true;
  calculateTolerance(param);
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
  setupTimer_->stopTimer(TimerType::compute);
  return 0;
}

// The budget is the search distance: a set-up fills it with the tolerance of
// several steps (2 t x factor), each step uses 2 t, and an empty budget asks
// the solver core for the next set-up.
void Poly::calculateTolerance(ContactPreParam param) {
  double speed = param.maxVelocity;
  if (trackedSpeed_ > 0.0 && speed / trackedSpeed_ > 1e6) {
    // A sudden jump of the largest speed is limited to doubling per step.
    trackedSpeed_ *= 2.0;
    speed = trackedSpeed_;
  } else {
    trackedSpeed_ = speed;
  }
  const double tolerance = static_cast<double>(static_cast<float>(speed * 1.1)) * param.dt;
  if (param.setupReal != nullptr) *param.setupReal = tolerance;
  if (param.rdat != nullptr) param.rdat[98] = 2.0 * tolerance;
  budget_ -= static_cast<float>(2.0 * tolerance);
  // A budget that is not a number (a speed that was not one) counts as used
  // up: it would never fall to 0 again, and the search would never be renewed.
  if (!(budget_ > 0.0f) || param.contactUpdate != 0 || setupPending_) {
    const double factor = param.contactUpdate != 0 ? 1.0 : velocityFactor_;
    budget_ = static_cast<float>(2.0 * tolerance * factor);
    if (param.setupInt != nullptr) *param.setupInt = 1;
    setupPending_ = true;
  }
}

void Poly::followSearchState(const Poly& searched) {
  budget_ = searched.budget_;
  velocityFactor_ = searched.velocityFactor_;
  setupPending_ = searched.setupPending_;
  trackedSpeed_ = searched.trackedSpeed_;
}

int Poly::executePolygonSetup(PolygonSetupParam param) {
  const uint64_t n = numPolygons_;
  setupLocks_.hold(param.gpuPene, n, sizeof(float), kTag, __LINE__);
  setupLocks_.hold(param.gpuCrv, 2 * n, sizeof(float), kTag, __LINE__);
  setupLocks_.hold(param.coord, 3ULL * numNodes_, sizeof(double), kTag, __LINE__);
  setupLocks_.hold(param.active, n, sizeof(int32_t), kTag, __LINE__);
  setupLocks_.keepOnly({param.gpuPene, param.gpuCrv, param.coord, param.active}, kTag, __LINE__);
  // The first upload of this instance, and again for an array the database
  // has moved: the coordinates and the activity words.
  if (param.coord != uploadedCoord_) {
    upload(param.coord, dDoubleCoord_, 3ULL * numNodes_, __LINE__);
    uploadedCoord_ = param.coord;
  }
  if (param.active != uploadedActive_) {
    upload(param.active, dActive_, n, __LINE__);
    uploadedActive_ = param.active;
  }
  upload_async(param.gpuPene, dPene_, n, streams_[0], __LINE__);
  upload_async(reinterpret_cast<const float2*>(param.gpuCrv), dCrv_, n, streams_[0], __LINE__);
  if (setupPending_)
    upload_async(reinterpret_cast<const int2*>(param.element), dElement_, n, streams_[0], __LINE__);
  return 0;
}

int Poly::updateActiveList(int32_t* active, int32_t* conn, int32_t* edge, float* parloc) {
  const uint64_t n = numPolygons_;
  activityLocks_.hold(parloc, 6 * n, sizeof(float), kTag, __LINE__);
  activityLocks_.hold(edge, 3 * n, sizeof(int32_t), kTag, __LINE__);
  activityLocks_.hold(active, n, sizeof(int32_t), kTag, __LINE__);
  activityLocks_.keepOnly({parloc, edge, active}, kTag, __LINE__);
  setupTimer_->startTimer(TimerType::send);
  upload_async(reinterpret_cast<const float2*>(parloc), dParloc_, 3 * n, streams_[0], __LINE__);
  upload_async(active, dActive_, n, streams_[0], __LINE__);
  if (n > 0) {
    setPolygonList(conn, edge);
    upload_async(polygonsHost_, dPolygons_, n, streams_[0], __LINE__);
  }
  __gpuErrorCheck(cudaEventRecord(events_[2], streams_[0]), kTag, __LINE__);
  setupTimer_->stopTimer(TimerType::send);
  return 0;
}

// A jump of the nodes (teleport) must not appear as motion: the moved
// coordinates become the previous ones of the next preparation. That
// preparation swaps the two coordinate arrays before it converts the step's
// coordinates, so they are kept (in single precision) and written into the
// previous array after the swap; the next search then sees the step's own
// motion from the moved coordinates, not the jump.
int Poly::updatePrevCoord(double* coordinates) {
  if (numNodes_ == 0) return 0;
  if (prevCoordHost_ == nullptr)
    prevCoordHost_ =
        static_cast<float4*>(__allocHostPinned(numNodes_, sizeof(float4), kTag, __LINE__));
  for (int32_t k = 0; k < numNodes_; ++k)
    prevCoordHost_[k] = {static_cast<float>(coordinates[3 * k]),
                         static_cast<float>(coordinates[3 * k + 1]),
                         static_cast<float>(coordinates[3 * k + 2]), 0.0f};
  prevCoordPending_ = true;
  return 0;
}

// ---- Search boxes and size groups ------------------------------------------------------------

// The width of the first usable taking-part polygon: its largest coordinate
// extent plus the budget; 0 when none qualifies.
float Poly::defaultPolygonWidth(const int32_t* active, const double* coordinates,
                                double time) const {
  for (int32_t p = 0; p < numPolygons_; ++p) {
    if (active[p] < 1) continue;
    const int4 t = polygonsHost_[p];
    float x[3][3];
    for (int a = 0; a < 3; ++a)
      for (int c = 0; c < 3; ++c)
        x[a][c] = static_cast<float>(coordinates[3 * (a == 0 ? t.x : a == 1 ? t.y : t.z) + c]);
    if (time > 0.0) {
      const double e1[3] = {x[0][0] - x[1][0], x[0][1] - x[1][1], x[0][2] - x[1][2]};
      const double e2[3] = {x[0][0] - x[2][0], x[0][1] - x[2][1], x[0][2] - x[2][2]};
      const double nx = e1[1] * e2[2] - e1[2] * e2[1], ny = e1[2] * e2[0] - e1[0] * e2[2],
                   nz = e1[0] * e2[1] - e1[1] * e2[0];
      if (std::sqrt(nx * nx + ny * ny + nz * nz) < 1e-20) continue;
    }
    float extent = 0.0f;
    for (int c = 0; c < 3; ++c) {
      const float lo = std::min({x[0][c], x[1][c], x[2][c]});
      const float hi = std::max({x[0][c], x[1][c], x[2][c]});
      extent = std::max(extent, hi - lo);
    }
    const float width = extent + budget_;
    if (defaultWidth_ > 0.0f && width > 1e6f * defaultWidth_) continue;
    return width;
  }
  return 0.0f;
}

void Poly::setupContact(int32_t* active, int32_t* nodeFlags, double* coordinates, float*,
                        double time, int set) {
  if (time == lastSetupTime_) return;
  setupTimer_->startTimer(TimerType::compute);
  defaultWidth_ = defaultPolygonWidth(active, coordinates, time);
  const bool reduce = numPolygons_ > 0 && !(allRigid_ && !regroupPending_[set]);
  if (numPolygons_ > 0) {
    kernelContactPolygonBoundingBox(dActive_, dPene_, dPolygons_, dCoord_, dSpheres_, dWidth_,
                                    dWidthStat_, dCrv_, defaultWidth_, 0.5f * budget_, numPolygons_,
                                    streams_[0]);
    if (reduce)
      kernelReductionFloatMinMaxAsync(dWidthStat_, widthRangeHost_, numPolygons_, allocator_,
                                      streams_[0]);
  }
  double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
  for (int32_t k = 0; k < numNodes_; ++k) {
    if (nodeFlags[k] != 1) continue;
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], coordinates[3 * k + c]);
      hi[c] = std::max(hi[c], coordinates[3 * k + c]);
    }
  }
  for (int c = 0; c < 3; ++c) {
    nodeBox_[c] = static_cast<float>(lo[c]);
    nodeBox_[3 + c] = static_cast<float>(hi[c]);
  }
  __gpuErrorCheck(cudaStreamSynchronize(streams_[0]), kTag, __LINE__);
  if (reduce) {
    minWidth_ = widthRangeHost_[0];
    maxWidth_ = widthRangeHost_[1];
  }
  lastSetupTime_ = time;
  setupTimer_->stopTimer(TimerType::compute);
}

std::vector<ContactCollisionParam> Poly::calculateNewGroups(int32_t* active, int32_t* nodeFlags,
                                                            double* coordinates, float* unused,
                                                            uint32_t* key, uint32_t* index,
                                                            double time, int counter, int set,
                                                            int requested) {
  std::vector<ContactCollisionParam> groups;
  if (numPolygons_ == 0) return groups;
  groupTimer_->startTimer(TimerType::compute);
  setupContact(active, nodeFlags, coordinates, unused, time, set);
  // A set that was never grouped has no keys to reuse yet.
  const bool regroup = regroupPending_[set] || (!allRigid_ && counter % 10 == 0);
  if (regroup) calculateSmartGroups(set, requested, key, index);
  const int g = groupCount_[set];
  kernelContactReorderDataAndFindCellStart(dCellStart_, dCellEnd_, key, index, dSortedSpheres_,
                                           dSortedActive_, dSpheres_, dActive_, numPolygons_, g);
  __copyArrayDtoH(g, sizeof(uint32_t), dCellStart_, groupStartsHost_, kTag, __LINE__);
  __copyArrayDtoH(g, sizeof(uint32_t), dCellEnd_, groupEndsHost_, kTag, __LINE__);
  const float* widths = groupWidthsHost_ + set * kWidthBinLimit;
  for (int k = 0; k < g; ++k) {
    const uint32_t first = groupStartsHost_[k], end = groupEndsHost_[k];
    if (first == end) continue;
    ContactCollisionParam group{};
    group.group = k;
    group.xRange[0] = nodeBox_[0];
    group.xRange[1] = nodeBox_[3];
    group.yRange[0] = nodeBox_[1];
    group.yRange[1] = nodeBox_[4];
    group.zRange[0] = nodeBox_[2];
    group.zRange[1] = nodeBox_[5];
    group.tolerance = budget_;
    group.boxWidth = widths[k];
    group.first = static_cast<int32_t>(first);
    group.count = static_cast<int32_t>(end - first);
    group.index = index + first;
    group.spheres = dSortedSpheres_ + first;
    group.active = dSortedActive_ + first;
    groups.push_back(group);
  }
  groupTimer_->stopTimer(TimerType::compute);
  return groups;
}

namespace {

// Costs of groups of bins: group k covers the bins bounds[k] ...
// bounds[k + 1] - 1, and each bin's polygons weigh with the number of bins
// from it to the group's last bin. From running sums over the bins, so a
// cost takes constant time: sum over m of (b1 - m) count(m) = b1 (P(b1) -
// P(b0)) - (Q(b1) - Q(b0)) with P the running count and Q the running sum
// of m count(m). The terms are integers, so the sums are exact and equal
// the bin-by-bin sum in double precision.
class BinCosts {
 public:
  BinCosts(const int32_t* counts, int n) : count_(n + 1, 0), moment_(n + 1, 0) {
    for (int m = 0; m < n; ++m) {
      count_[m + 1] = count_[m] + counts[m];
      moment_[m + 1] = moment_[m] + int64_t{m} * counts[m];
    }
  }
  double operator()(const int32_t* bounds, int k) const {
    const int64_t b0 = bounds[k], b1 = bounds[k + 1];
    if (b1 <= b0) return 0.0;
    return static_cast<double>(b1 * (count_[b1] - count_[b0]) - (moment_[b1] - moment_[b0]));
  }

 private:
  std::vector<int64_t> count_, moment_;
};

}  // namespace

// Moves the bin bounds of g groups over n bins until neighbouring costs are
// within 10 % or the cost sum oscillates; returns the passes run.
int Poly::balanceGroups(int g, int n) {
  int32_t* bound = groupBoundsHost_;
  const BinCosts costOf(binCountsHost_, n);
  std::vector<double> cost(g);
  double previous = 1e20, beforePrevious = 1e20;
  int passes = 0;
  for (; passes < n / g; ++passes) {
    double sum = 0.0;
    for (int k = 0; k < g; ++k) sum += cost[k] = costOf(bound, k);
    if (sum < previous && sum == beforePrevious) break;
    beforePrevious = previous;
    previous = sum;
    for (int k = 0; k + 1 < g; ++k) {
      if (cost[k] > 1.1 * cost[k + 1]) {
        bound[k + 1] = std::max(0, bound[k + 1] - 1);
      } else if (cost[k + 1] > 1.1 * cost[k]) {
        bound[k + 1] = std::min(n, bound[k + 1] + 1);
      } else {
        continue;
      }
      cost[k] = costOf(bound, k);
      cost[k + 1] = costOf(bound, k + 1);
    }
  }
  return passes;
}

void Poly::calculateSmartGroups(int set, int requested, uint32_t* key, uint32_t* index) {
  const double a = maxWidth_, b = minWidth_;
  const double average =
      kernelReductionFloatAdd(dWidth_, numPolygons_, allocator_, streams_[0]) / numPolygons_;
  int g = minGroups_;
  if (average > 0.0) {
    const double ratio = std::min(a / average, b > 0.0 ? average / b : a / average);
    if (std::isfinite(ratio)) g = static_cast<int>(std::floor(ratio)) - 1;
  }
  g = std::min(std::max(g, minGroups_), maxGroups_);
  if (requested >= 1 && requested <= g) g = requested;
  const int n = std::min(cellCapacity_, kWidthBinLimit);
  widthBins_ = n;
  const float binSize = static_cast<float>(a / n);
  float* widths = groupWidthsHost_ + set * kWidthBinLimit;
  if (g < 2 || !(binSize > 0.0f)) {
    // One group as wide as the widest polygon (also when every width is 0).
    g = 1;
    widths[0] = static_cast<float>(a);
  } else {
    kernelSetBoxSizeOrderEven(dWidthStat_, index, key, n, numPolygons_, binSize);
    kernelRadixSortKeyUint(key, index, numPolygons_, allocator_, nullptr);
    kernelFindStartEnd(dCellStart_, dCellEnd_, key, numPolygons_, n);
    kernelCalcNumPerCell(dBinCounts_, dCellStart_, dCellEnd_, n, streams_[0]);
    __gpuErrorCheck(cudaStreamSynchronize(streams_[0]), kTag, __LINE__);
    __copyArrayDtoH(n, sizeof(int32_t), dBinCounts_, binCountsHost_, kTag, __LINE__);
    int32_t* bound = groupBoundsHost_;
    for (int k = 0; k < g; ++k) bound[k] = static_cast<int32_t>(int64_t{n} * k / g);
    bound[g] = n;
    balanceGroups(g, n);
    std::vector<double> cost(g + 1, 0.0);
    const BinCosts costOf(binCountsHost_, n);
    for (int k = 0; k < g; ++k) cost[k] = costOf(bound, k);
    // Running totals: polygons in bins 0 ... m.
    std::vector<int64_t> total(n);
    int64_t sum = 0;
    for (int m = 0; m < n; ++m) total[m] = sum += binCountsHost_[m];
    // Each group ends one bin before its bound; the widest bin's polygons
    // form a last group of their own.
    int ends = 0;
    for (int j = 1; j <= g; ++j) {
      if (j != g && cost[j] == 0.0) continue;
      const int q = bound[j];
      const int m = q > 1 ? q - 2 : std::max(q - 1, 0);
      groupEndList_[ends++] = static_cast<uint32_t>(std::max<int64_t>(total[m] - 1, 0));
    }
    const uint32_t last = static_cast<uint32_t>(std::max<int64_t>(total[n - 1] - 1, 0));
    if (ends < maxGroups_) {
      groupEndList_[ends++] = last;
    } else {
      groupEndList_[ends - 1] = last;
    }
    g = ends;
    upload(groupEndList_, dGroupEnds_, g, __LINE__);
    kernelGetWidth(dGroupWidths_, key, dGroupEnds_, g, binSize);
    __copyArrayDtoH(g, sizeof(float), dGroupWidths_, widths, kTag, __LINE__);
  }
  groupCount_[set] = g;
  kernelSetBoxSizeOrder(dWidth_, index, key, widths, g, numPolygons_);
  kernelRadixSortKeyUint(key, index, numPolygons_, allocator_, nullptr);
  regroupPending_[set] = false;
}
