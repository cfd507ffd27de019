// The contact points of the GPU contact search: memory, the point lists by
// face type and the per-step positions.
#include "gpu/point.h"

#include <algorithm>
#include <array>
#include <span>

#include "gpu/gpu_error.h"
#include "gpu/kernel_contact.h"
#include "gpu/kernel_contact_point.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_vector_operations.h"
#include "gpu/poly.h"
#include "mesh_access.h"

namespace {

constexpr const char* kTag = "src/point";
constexpr int kFaceTypes = 6;
constexpr int kMaxFaceNodes = 16;
// Values per point in "ip_csup_xi": xi, eta, then zeta or 0.
constexpr int kXiStride = 3;

}  // namespace

// The address of the pointer itself goes into blocks_, so that releaseMemory can free the block
// and null the member through it. Pass only members that live as long as this object, never a
// local. With count 0, in prediction mode or after a failed allocation the pointer keeps its old
// value and nothing is registered.
template <class T>
void Point::allocate(T*& pointer, uint64_t count, int line) {
  if (count == 0) return;
  void* block = __allocDevice(count, sizeof(T), kTag, line);
  if (getPredictionMode() || block == nullptr) return;
  pointer = static_cast<T*>(block);
  blocks_.push_back({reinterpret_cast<void**>(&pointer)});
}

Point::Point(ContactInitParam param, int debugFlags, int beta, bool gpuInfo,
             const std::string& gpuInfoPath)
    : param_(param),
      debugFlags_(debugFlags),
      beta_(beta),
      gpuInfo_(gpuInfo),
      gpuInfoPath_(gpuInfoPath) {
  // Negative counts become 0 here, because a later cast to uint64_t would turn -1 into an enormous
  // array size.
  numPoints_ = std::max(0, param_.numPenetration);
  numPolygons_ = std::max(0, param_.numPolygons);
  numFaces_ = std::max(0, param_.numFaces);
}

// The sort's scratch memory belongs to allocator_ and is not listed in blocks_, so it needs its
// own release.
Point::~Point() {
  releaseMemory();
  allocator_.freeAll();
}

void Point::allocateHostMemory(bool) {}

void Point::allocateDeviceMemory(bool real) {
  if (!real) setPredictionMode(true);
  const uint64_t p = static_cast<uint64_t>(numPoints_);
  allocate(dOwner_, p, __LINE__);
  allocate(dParloc_, p, __LINE__);
  allocate(dPointOrder_, p, __LINE__);
  allocate(dPointNodeStart_, p, __LINE__);
  allocate(dCurrent_, p, __LINE__);
  allocate(dPrevious_, p, __LINE__);
  allocate(dDouble_, 3 * p, __LINE__);
  // One sort of the polygons by face type.
  if (numPolygons_ > 0)
    __preAllocThrust(numPolygons_, sizeof(uint32_t), allocator_, kTag, __LINE__);
  if (!real) setPredictionMode(false);
}

// Runs the same list of allocations as the real one, in prediction mode, so an array added to
// allocateDeviceMemory is counted here without further work.
uint64_t Point::getAllocatedSize() {
  allocateDeviceMemory(false);
  return getUsedMemoryModule(kTag);
}

// allocated_ records that the allocation ran, not that it succeeded. The users therefore also test
// for a pending termination or a null array.
int Point::allocateMemory() {
  if (allocated_) return 0;
  allocateHostMemory(true);
  allocateDeviceMemory(true);
  allocated_ = true;
  return 0;
}

int Point::setDeviceMemoryInit(Poly* polygons, double* coordinates) {
  polygons_ = polygons;
  coord_ = coordinates;
  // After a failed allocation some arrays are missing: the set-up's check
  // ends the run.
  if (!allocated_ || getPendingTermination()) return 0;
  const uint64_t p = static_cast<uint64_t>(numPoints_);
  if (dPointOrder_ != nullptr) __setArrayValue(0, p, sizeof(int32_t), dPointOrder_, kTag, __LINE__);
  if (dPointNodeStart_ != nullptr)
    __setArrayValue(0, p, sizeof(int32_t), dPointNodeStart_, kTag, __LINE__);
  if (dCurrent_ != nullptr) __setArrayValue(0, p, sizeof(float4), dCurrent_, kTag, __LINE__);
  if (dPrevious_ != nullptr) __setArrayValue(0, p, sizeof(float4), dPrevious_, kTag, __LINE__);
  if (dDouble_ != nullptr) __setArrayValue(0, 3 * p, sizeof(double), dDouble_, kTag, __LINE__);
  calculateFaceParametricLocation();
  if (polygons_ != nullptr) calculatePointLists();
  return 0;
}

// (xi, eta) of every point in single precision.
void Point::calculateFaceParametricLocation() {
  if (numPoints_ == 0 || param_.xi == nullptr || dParloc_ == nullptr) return;
  std::vector<float2> host(static_cast<size_t>(numPoints_));
  // Three values are stored per point and the third is skipped: point 2 reads xi[6] and xi[7].
  for (int64_t k = 0; k < numPoints_; ++k) {
    host[k].x = static_cast<float>(param_.xi[kXiStride * k]);
    host[k].y = static_cast<float>(param_.xi[kXiStride * k + 1]);
  }
  uploadArray(host.data(), dParloc_, host.size(), kTag, __LINE__);
}

// The face node lists of the polygon module, the owner of every point, and
// the points grouped by the face type of their triangle's face.
void Point::calculatePointLists() {
  // Dereferenced without a check: setDeviceMemoryInit calls this only when a polygon module is
  // set.
  Poly& poly = *polygons_;
  const int32_t n = numPolygons_;
  // Face nodes and types exactly as the polygon module lays them out.
  std::vector<int32_t> faceNodes, faceStart(numFaces_), faceType(numFaces_);
  std::array<int32_t, kMaxFaceNodes> nodes{};
  for (int32_t f = 0; f < numFaces_; ++f) {
    // Taken before the nodes are appended, so it is the index of the face's first node: faces of 4
    // and 3 nodes start at 0 and 4.
    faceStart[f] = static_cast<int32_t>(faceNodes.size());
    get_face_nodes_(f + 1, std::span<int32_t, kMaxFaceNodes>(nodes));
    for (int32_t node : nodes) {
      if (node == 0) break;
      faceNodes.push_back(node - 1);
    }
    // Six integers per face, the fifth being the 1-based type: for f = 2 a 3 in face1[16] gives
    // type 2. Without the table the type is -1, which ends up in key 6 below.
    faceType[f] = param_.face1 != nullptr ? param_.face1[6 * f + 4] - 1 : -1;
  }
  // A polygon without a valid face keeps type -1 and start 0, and so gets no record either.
  std::vector<int32_t> polygonType(n, -1), polygonStart(n, 0);
  for (int32_t p = 0; p < n; ++p) {
    const int32_t f = param_.face != nullptr ? param_.face[p] - 1 : -1;
    if (f < 0 || f >= numFaces_) continue;
    polygonType[p] = faceType[f];
    polygonStart[p] = faceStart[f];
  }
  const uint64_t listed = std::min<uint64_t>(faceNodes.size(), std::max(0, poly.getNumFaceNodes()));
  uploadArray(faceNodes.data(), poly.getFaceNodes(), listed, kTag, __LINE__);
  uploadArray(faceStart.data(), poly.getFaceNodeStart(), faceStart.size(), kTag, __LINE__);
  uploadArray(faceType.data(), poly.getFaceType(), faceType.size(), kTag, __LINE__);
  uploadArray(polygonType.data(), poly.getPolygonFaceType(), polygonType.size(), kTag, __LINE__);
  uploadArray(polygonStart.data(), poly.getPolygonNodeStart(), polygonStart.size(), kTag, __LINE__);

  // Owner polygon of every point, in point order.
  const int32_t* ptr = param_.ptrPene;
  // ptrPene holds n + 1 offsets of 1-based point numbers, and polygon p owns ptr[p] to ptr[p + 1]
  // - 1. With {1, 4, 4, 6} polygon 0 owns three points, polygon 1 none and polygon 2 two, giving
  // the owners 0, 0, 0, 2, 2.
  std::vector<int32_t> owner;
  owner.reserve(static_cast<size_t>(numPoints_));
  if (ptr != nullptr) {
    for (int32_t p = 0; p < n; ++p)
      for (int32_t k = ptr[p]; k < ptr[p + 1]; ++k) owner.push_back(p);
  }
  // Cut or padded with 0 to exactly the size of dOwner_, whatever the offsets add up to.
  owner.resize(static_cast<size_t>(numPoints_), 0);
  uploadArray(owner.data(), dOwner_, owner.size(), kTag, __LINE__);

  // The polygons sorted stably by face type - 1 and each type's range. A
  // type outside 1 to 6 sorts behind the six (key 6, within the two spare
  // cells of the polygon module's cell arrays) and gets no record.
  faceParams_.clear();
  if (n == 0) return;
  // The polygon module's hash and cell arrays serve as scratch space, and their former contents
  // are overwritten.
  uint32_t* keys = poly.getHashKey();
  uint32_t* values = poly.getHashIndex();
  uint32_t* start = poly.getCellStart();
  uint32_t* end = poly.getCellEnd();
  if (keys == nullptr || values == nullptr || start == nullptr || end == nullptr) return;
  std::vector<uint32_t> hostKeys(n);
  for (int32_t p = 0; p < n; ++p) {
    const int32_t t = polygonType[p];
    hostKeys[p] = t >= 0 && t < kFaceTypes ? static_cast<uint32_t>(t) : kFaceTypes;
  }
  uploadArray(hostKeys.data(), keys, hostKeys.size(), kTag, __LINE__);
  // The values start as the polygon numbers and travel with their keys. Types 2, 0, 2, 1 sort to
  // the polygons 1, 3, 0, 2, with the ranges 0-1, 1-2 and 2-4 (end exclusive) for types 0, 1 and
  // 2. The range search needs the keys already sorted.
  kernelSetIndexUint(values, n);
  kernelRadixSortKeyUint(keys, values, n, allocator_, nullptr);
  kernelContactFindCellStart(start, end, keys, n, kFaceTypes, nullptr);
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
  std::vector<uint32_t> sorted(n), starts(kFaceTypes), ends(kFaceTypes);
  __copyArrayDtoH(n, sizeof(uint32_t), values, sorted.data(), kTag, __LINE__);
  __copyArrayDtoH(kFaceTypes, sizeof(uint32_t), start, starts.data(), kTag, __LINE__);
  __copyArrayDtoH(kFaceTypes, sizeof(uint32_t), end, ends.data(), kTag, __LINE__);
  if (getPendingTermination()) return;

  for (int t = 0; t < kFaceTypes; ++t) {
    // Equal start and end mean that no polygon has this type. The two zeros in the record are
    // pointStart and numPoints, filled in by the next loop.
    if (starts[t] == ends[t]) continue;
    faceParams_.push_back(
        {t + 1, static_cast<int32_t>(starts[t]), 0, static_cast<int32_t>(ends[t] - starts[t]), 0});
  }
  // Each type gets a consecutive slice of dPointOrder_ and dPointNodeStart_, beginning at offset.
  // With the offsets {1, 4, 4, 6} and types 1, 0, 0, type 0 comes first with points 3, 4 at offset
  // 0, then type 1 with points 0, 1, 2 at offset 2.
  int32_t offset = 0;
  std::vector<int32_t> order, nodeStart;
  for (ContactFaceParam& record : faceParams_) {
    order.clear();
    nodeStart.clear();
    for (int32_t s = record.polygonStart; s < record.polygonStart + record.numPolygons; ++s) {
      const uint32_t p = sorted[s];
      if (ptr == nullptr) continue;
      for (int32_t k = ptr[p]; k < ptr[p + 1]; ++k) {
        order.push_back(k - 1);
        nodeStart.push_back(polygonStart[p]);
      }
    }
    uploadArray(order.data(), dPointOrder_ + offset, order.size(), kTag, __LINE__);
    uploadArray(nodeStart.data(), dPointNodeStart_ + offset, nodeStart.size(), kTag, __LINE__);
    record.pointStart = offset;
    record.numPoints = static_cast<int32_t>(order.size());
    offset += record.numPoints;
  }
}

int Point::executeCalculatePoints(ContactPreParam param, cudaStream_t stream, cudaEvent_t event) {
  if (!allocated_ || getPendingTermination()) return 0;
  const uint64_t p = static_cast<uint64_t>(numPoints_);
  // The solver core alternates its two point-coordinate arrays by cycle
  // parity: both are locked, each address once.
  locks_.hold(param.coord, 3 * p, sizeof(double), kTag, __LINE__);
  locks_.hold(param.prevCoord, 3 * p, sizeof(double), kTag, __LINE__);
  locks_.keepOnly({param.coord, param.prevCoord}, kTag, __LINE__);
  // Last step's positions become the previous ones without a copy, and the kernels below overwrite
  // the older array. The device addresses of both change roles at each call, so a pointer kept
  // from an earlier step refers to the other array.
  std::swap(dCurrent_, dPrevious_);
  if (polygons_ != nullptr) {
    for (const ContactFaceParam& record : faceParams_) {
      if (record.numPoints == 0) continue;
      // Only the order and node start arrays are shifted to the record's slice. The others are
      // passed whole, because the order holds point numbers counted over the entire model.
      kernelContactPoint(dPointOrder_ + record.pointStart, dParloc_,
                         dPointNodeStart_ + record.pointStart, polygons_->getFaceNodes(), coord_,
                         dCurrent_, dDouble_, record.numPoints, record.faceType, stream);
    }
  }
  // After a jump of the nodes the previous positions are computed again from the coordinates kept
  // by setPreviousCoordinates. This must follow the swap, which would otherwise move the result
  // into dCurrent_. Clearing firstStep_ keeps the copy further down from replacing it with the
  // current positions.
  if (previousPending_ && polygons_ != nullptr) {
    previousPending_ = false;
    firstStep_ = false;
    for (const ContactFaceParam& record : faceParams_) {
      if (record.numPoints == 0) continue;
      kernelContactPoint(dPointOrder_ + record.pointStart, dParloc_,
                         dPointNodeStart_ + record.pointStart, polygons_->getFaceNodes(),
                         dJumpCoord_, dPrevious_, dJumpDouble_, record.numPoints, record.faceType,
                         stream);
    }
    if (param.prevCoord != nullptr && p > 0)
      __copyArrayDtoHAsync(3 * p, sizeof(double), dJumpDouble_, param.prevCoord, stream, kTag,
                           __LINE__);
  }
  // Recorded behind the position kernels in the same stream, so once the event is reached their
  // results are complete.
  __gpuErrorCheck(cudaEventRecord(event, stream), kTag, __LINE__);
  // On the first step the swap has left the zeros of the set-up in dPrevious_, which would look
  // like motion from the origin.
  if (firstStep_) {
    // No relative motion in the first search; the solver core's previous
    // step array receives this step's positions.
    firstStep_ = false;
    if (p > 0) {
      __copyArrayDtoDAsync(p, sizeof(float4), dCurrent_, dPrevious_, stream, kTag, __LINE__);
      if (param.prevCoord != nullptr)
        __copyArrayDtoHAsync(3 * p, sizeof(double), dDouble_, param.prevCoord, stream, kTag,
                             __LINE__);
    }
  }
  return 0;
}

// Keeps the node coordinates for the next executeCalculatePoints, and a second call before that
// step replaces the first. The two buffers are created on first use and then reused until
// releaseMemory. If either is missing, the pending flag stays as it was and the step uses the
// swapped positions.
int Point::setPreviousCoordinates(const double* coordinates) {
  const uint64_t nodes = param_.numNodes > 0 ? static_cast<uint64_t>(param_.numNodes) : 0;
  const uint64_t p = static_cast<uint64_t>(numPoints_);
  if (!allocated_ || nodes == 0 || p == 0) return 0;
  if (dJumpCoord_ == nullptr) allocate(dJumpCoord_, 3 * nodes, __LINE__);
  if (dJumpDouble_ == nullptr) allocate(dJumpDouble_, 3 * p, __LINE__);
  if (dJumpCoord_ == nullptr || dJumpDouble_ == nullptr) return 0;
  __copyArrayHtoD(3 * nodes, sizeof(double), coordinates, dJumpCoord_, kTag, __LINE__);
  previousPending_ = true;
  return 0;
}

// May be called repeatedly: blocks_ is emptied, so the destructor frees nothing twice after an
// explicit release, and allocateMemory can run again afterwards.
int Point::releaseMemory() {
  locks_.releaseAll(kTag, __LINE__);
  for (const Block& block : blocks_) {
    __freeDevice(*block.pointer, kTag, __LINE__);
    *block.pointer = nullptr;
  }
  blocks_.clear();
  dJumpCoord_ = nullptr;
  dJumpDouble_ = nullptr;
  allocated_ = false;
  return 0;
}
