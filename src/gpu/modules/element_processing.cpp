// The GPU element module: set-up, strain and force passes, array access.
// The device arrays keep the host's point-major layout, and the passes run
// the CPU element stages' bodies, so that a slice gives the CPU stages' bits.
#include "gpu/element_processing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "element_classes.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_element.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_vector_operations.h"

namespace {

// The teardown code frees under the same string, and getAllocatedSize asks for the total booked
// under it, so the tags must change together.
constexpr const char* kTag = "src/element_processing";
constexpr int kStreams = 8;
// Elements of this material type get a 1 in rigid_, and a slice with no other type counts as
// allRigid_. setDeviceMemoryTemperature tests the same type as a plain 4.
constexpr int32_t kRigidType = 4;
// Stride of partReals: part 3 starts at word 2000, and its three erosion limits are words 2006 to
// 2008.
constexpr int kPartReals = 1000;

// Indexed by the integer value of ElementType. Entry 0 is a blank that keeps the labels aligned
// with codes starting at 1.
const char* const kFamilyLabels[10] = {"",     "ltet", "lhex", "qtet", "qhex",
                                       "ctet", "chex", "lpri", "qpri", "cpri"};

// A device block of count items of T; in prediction mode only recorded.
template <class T>
void allocate(T*& pointer, uint64_t count, int line) {
  allocateDeviceArray(pointer, count, kTag, line);
}

// Uploads count items of T when both sides exist.
template <class T>
void upload(const T* host, T* device, uint64_t count, int line) {
  uploadArray(host, device, count, kTag, line);
}

// Keeps a missing array recognisable: null plus an offset would no longer be null and would pass
// the null test in upload.
template <class T>
T* offsetOrNull(T* p, int64_t n) {
  return p != nullptr ? p + n : nullptr;
}

// Skips null and empty blocks, so the set-up can clear optional arrays without repeating the
// conditions they were allocated under.
template <class T>
void clear(T* device, uint64_t count, int line) {
  if (device != nullptr && count > 0) __setArrayValue(0, count, sizeof(T), device, kTag, line);
}

}  // namespace

// init_ keeps the host pointers of the parameter record, not the data behind them. Those host
// arrays must stay valid until setDeviceMemoryInit has uploaded them.
ElementProcessing::ElementProcessing(ElementType type, int numberOfElementGpus,
                                     ElemProcessInitParam init, GlobalInitParam global,
                                     std::string gpuInfoPath)
    : type_(type),
      numberOfElementGpus_(std::max(1, numberOfElementGpus)),
      init_(init),
      global_(global),
      gpuInfoPath_(std::move(gpuInfoPath)) {
  const int code = static_cast<int>(type_);
  // The class test also guards the table lookup, as a code outside the solid classes has no label.
  label_ = is_solid_class(code) ? kFamilyLabels[code] : "";
  strainsTimer_ = std::make_unique<Timer>(gpuInfoPath_);
  stressTimer_ = std::make_unique<Timer>(gpuInfoPath_);
  forcesTimer_ = std::make_unique<Timer>(gpuInfoPath_);
  sortAllocator_ = std::make_unique<CachedAllocator>();
  calcSizeParam();
}

ElementProcessing::~ElementProcessing() {
  // releaseMemory clears allocated_, so an object already released by its owner is not freed a
  // second time here.
  if (allocated_) releaseMemory();
  strainsTimer_.reset();
  stressTimer_.reset();
  forcesTimer_.reset();
  sortAllocator_.reset();
}

// Derives every count the allocations and uploads use, from init_ alone. It runs in the
// constructor, because getMaterialInfo already needs ne_ and the sizes must not change between
// allocation and upload.
void ElementProcessing::calcSizeParam() {
  const int code = static_cast<int>(type_);
  ne_ = std::max(0, init_.numElements);
  // A positive count in the record overrides the class default. Without either the count is 1,
  // which also keeps the division for slotsPerPoint_ valid.
  ngp_ = init_.pointsPerElement > 0 ? init_.pointsPerElement
                                    : (is_solid_class(code) ? kClassPoints[code] : 1);
  nn_ = init_.nodesPerElement > 0 ? init_.nodesPerElement
                                  : (is_solid_class(code) ? kClassNodes[code] : 1);
  w_ = inverseJacobianWidth(type_);
  // Rounded up, so that an element's points together offer at least one force slot per node. With
  // 10 nodes and 4 points this is 13 / 4 = 3, hence 12 slots, two of them without a node.
  slotsPerPoint_ = (nn_ + ngp_ - 1) / ngp_;
  // Widened before the multiplication, so the point count and all sizes built on it are computed
  // in 64 bits.
  npt_ = int64_t{ne_} * ngp_;
  nslot_ = npt_ * slotsPerPoint_;
  nnode_ = std::max(0, init_.numNodes);
  nhist_ = std::max(0, init_.historyLength);
  // historyStart counts from 1. The slice's first word, less one, is the offset at which its
  // history begins in the family's host table.
  historyFirst_ = ne_ > 0 && init_.historyStart != nullptr ? int64_t{init_.historyStart[0]} - 1 : 0;
  // Three words per node and point, or four when the inverse Jacobian is 12 wide: 4 points and 10
  // nodes then give 160 words instead of 120.
  shapeWords_ = int64_t{ngp_} * nn_ * (w_ == 12 ? 4 : 3);
  curveDirectoryWords_ = 0;
  curveValueWords_ = 0;
  if (init_.numCurves > 0 && init_.curveDirectory != nullptr) {
    // Ten directory words per curve. The third word of the last curve's record sets the size of
    // the value table: with 3 curves that is word 22, and a 100 there gives 200 values.
    curveDirectoryWords_ = 10LL * init_.numCurves;
    curveValueWords_ = 2LL * init_.curveDirectory[10LL * (init_.numCurves - 1) + 2];
  }
}

void ElementProcessing::setDevicePlan(DevicePlan plan) {
  plan_ = plan;
}

// Groups of consecutive elements with the same part, material and erosion
// limits. A new part always starts a group: the stress pass keeps the
// internal energy per part, as the CPU material stage does.
void ElementProcessing::getMaterialInfo(const ElemProcessInitParam& init) {
  // Everything is rebuilt from empty, so a second call, for instance after getAllocatedSize has
  // made the groups, does not append to them.
  groups_.clear();
  rigid_.assign(static_cast<size_t>(ne_), 0);
  keepPressure_ = false;
  keepStiffness_ = false;
  // History offsets are taken relative to the slice's first element: if it starts at word 1001, a
  // group starting at word 1401 gets offset 400.
  const int64_t firstHistory = init.historyStart != nullptr && ne_ > 0 ? init.historyStart[0] : 1;
  for (int32_t e = 0; e < ne_; ++e) {
    MaterialParam g;
    // Parts and materials count from 1, and 0 stands for none. Each lookup below tests for that
    // before subtracting 1, and an element without a material keeps materialIndex -1.
    g.part = init.elementPart != nullptr ? static_cast<int32_t>(init.elementPart[e]) : 0;
    const int32_t material = g.part >= 1 && init.partMaterial != nullptr
                                 ? static_cast<int32_t>(init.partMaterial[g.part - 1])
                                 : 0;
    g.materialIndex = material - 1;
    g.materialType = material >= 1 && init.materialType != nullptr
                         ? static_cast<int32_t>(init.materialType[material - 1])
                         : 0;
    if (g.part >= 1 && init.partReals != nullptr) {
      const double* reals = init.partReals + int64_t{kPartReals} * (g.part - 1);
      g.strainLimit = reals[6];
      g.volumetricStrainLimit = reals[7];
      g.plasticStrainLimit = reals[8];
    }
    g.eosId =
        g.part >= 1 && init.partEos != nullptr ? static_cast<int32_t>(init.partEos[g.part - 1]) : 0;
    // Set before the merge below, whose continue skips the rest of the loop; further down, only
    // the first element of each group would be marked.
    rigid_[e] = g.materialType == kRigidType ? 1 : 0;
    if (g.eosId > 0) keepPressure_ = true;
    // Only the latest group is compared, so a part that returns later opens a new one: parts 1, 1,
    // 2, 1 give three groups, of 2, 1 and 1 elements. This keeps each group a contiguous range,
    // which getElementHistory relies on.
    if (!groups_.empty()) {
      const MaterialParam& last = groups_.back();
      if (last.part == g.part && last.materialIndex == g.materialIndex &&
          last.strainLimit == g.strainLimit &&
          last.volumetricStrainLimit == g.volumetricStrainLimit &&
          last.plasticStrainLimit == g.plasticStrainLimit) {
        ++groups_.back().numElements;
        continue;
      }
    }
    g.firstElement = e;
    g.numElements = 1;
    g.historyOffset = init.historyStart != nullptr
                          ? static_cast<int32_t>(init.historyStart[e] - firstHistory)
                          : 0;
    g.stateVariables = g.materialType >= 1 && init.stateVariableCounts != nullptr
                           ? init.stateVariableCounts[g.materialType - 1]
                           : 0;
    g.properties = registry_.getProperties(g.materialType);
    // Each equation of state takes 50 words, so id 3 starts at word 100. It also makes the
    // stiffness variable, whatever the registry says, and must do so before the keepStiffness_
    // test below.
    if (g.eosId > 0) {
      g.eosOffset = (g.eosId - 1) * 50;
      g.properties.variableStiffness = true;
    }
    if (g.properties.variableStiffness) keepStiffness_ = true;
    groups_.push_back(g);
  }
  // For a slice without elements the list is empty and all_of returns true.
  allRigid_ = std::all_of(groups_.begin(), groups_.end(),
                          [](const MaterialParam& g) { return g.materialType == kRigidType; });
}

// Needs getMaterialInfo first: the groups set the number of events, and keepPressure_ and
// keepStiffness_ decide which optional arrays exist.
int ElementProcessing::allocateMemory() {
  if (!active()) return 0;
  allocateHostMemory();
  allocateDeviceMemory();
  allocated_ = true;
  return 0;
}

uint64_t ElementProcessing::getAllocatedSize() {
  // The family object sized before the split has no groups yet, and the
  // groups decide whether the slices allocate at all (all rigid: nothing)
  // and which optional arrays they take.
  if (ne_ > 0 && groups_.empty()) getMaterialInfo(init_);
  if (!active()) return 0;
  // The estimate runs the same routine as the real allocation, so an array added there is counted
  // here too. The mode must be switched off again, or later allocations would only be recorded.
  setPredictionMode(true);
  allocateDeviceMemory();
  setPredictionMode(false);
  return getUsedMemoryModule(kTag);
}

void ElementProcessing::allocateHostMemory() {
  streams_.assign(kStreams, nullptr);
  for (cudaStream_t& s : streams_) __gpuErrorCheck(cudaStreamCreate(&s), kTag, __LINE__);
  // One stress event and one copy event per group, and at least one of each when there are no
  // groups.
  const size_t groups = std::max<size_t>(1, groups_.size());
  stressEvents_.assign(groups, nullptr);
  copyEvents_.assign(groups, nullptr);
  for (cudaEvent_t& e : stressEvents_) __gpuErrorCheck(cudaEventCreate(&e), kTag, __LINE__);
  for (cudaEvent_t& e : copyEvents_) __gpuErrorCheck(cudaEventCreate(&e), kTag, __LINE__);
  __gpuErrorCheck(cudaEventCreate(&statusUploaded_), kTag, __LINE__);
  // Sized for all points of the slice, since a single thermal group may cover it whole;
  // setDeviceMemoryTemperature packs one group at a time from the start.
  pinnedTemperature_ =
      static_cast<double*>(__allocHostPinned(npt_, sizeof(double), kTag, __LINE__));
  pinnedValues_ = static_cast<double*>(__allocHostPinned(npt_, sizeof(double), kTag, __LINE__));
  // Holds one element's point values only. The single-element reads and addElementEnergy share it,
  // so its content lasts only until the next such call.
  pinnedElement_ = static_cast<float*>(__allocHostPinned(ngp_, sizeof(float), kTag, __LINE__));
  // Rounded up so that a last, partly filled block has its own sum. The count must stay equal to
  // that of dDampingBlockSums.
  dampingBlockSums_.assign((ne_ + kDampingEnergyBlock - 1) / kDampingEnergyBlock, 0.0);
}

// Every device array of the slice (recorded only, in prediction mode).
void ElementProcessing::allocateDeviceMemory() {
  allocate(dElementStatus, ne_, __LINE__);
  allocate(dRigid, ne_, __LINE__);
  allocate(dConnectivity, uint64_t(nn_) * ne_, __LINE__);
  allocate(dElementSize, ne_, __LINE__);
  // Stays null for the other families; the upload in setDeviceMemoryInit is under the same
  // condition.
  if (type_ == ElementType::hexc) allocate(dSizeFactors, 4ULL * ne_, __LINE__);
  allocate(dShapeDerivatives, shapeWords_, __LINE__);
  allocate(dDxiDyRef, w_ * npt_, __LINE__);
  allocate(dDxiDx, w_ * npt_, __LINE__);
  allocate(dDefGradInit, 9 * npt_, __LINE__);
  allocate(dInitialDefGradFlags, ne_, __LINE__);
  allocate(dDefGrad, 9 * npt_, __LINE__);
  allocate(dRotation, 9 * npt_, __LINE__);
  allocate(dStretch, 6 * npt_, __LINE__);
  allocate(dStrainIncrement[0], 6 * npt_, __LINE__);
  allocate(dStrainIncrement[1], 6 * npt_, __LINE__);
  allocate(dStrain, 6 * npt_, __LINE__);
  allocate(dStress, 6 * npt_, __LINE__);
  allocate(dVolume, npt_, __LINE__);
  allocate(dVolumeInit, npt_, __LINE__);
  allocate(dPointEnergy, npt_, __LINE__);
  allocate(dElementEnergy, ne_, __LINE__);
  allocate(dScratch, 12 * npt_, __LINE__);
  allocate(dNodeStart, nnode_, __LINE__);
  allocate(dNodeEnd, nnode_, __LINE__);
  allocate(dSlotKey, nslot_, __LINE__);
  allocate(dSlotIndex, nslot_, __LINE__);
  allocate(dSlotPosition, nslot_, __LINE__);
  // Three components per slot. The forces lie in sorted order, so an element's own are found
  // through dSlotPosition, as getElementLastForces does.
  allocate(dSlotForces, 3 * nslot_, __LINE__);
  // Without damping these stay null, and a request for the damping stress then copies nothing.
  if (init_.stiffnessDamping != 0) {
    allocate(dDampingData, 2ULL * ne_, __LINE__);
    allocate(dDampingStress, 6 * npt_, __LINE__);
    allocate(dDampingElementEnergy, ne_, __LINE__);
    allocate(dDampingBlockSums, (ne_ + kDampingEnergyBlock - 1) / kDampingEnergyBlock, __LINE__);
  }
  if (init_.stressOnGpu != 0) {
    allocate(dTemperature, npt_, __LINE__);
    allocate(dDamageOut, npt_, __LINE__);
    allocate(dPlasticStrainOut, npt_, __LINE__);
    allocate(dPointFailed, npt_, __LINE__);
    allocate(dRegularizedStrain, ne_, __LINE__);
    allocate(dRestoredFlags, ne_, __LINE__);
    allocate(dHistory, nhist_, __LINE__);
    // Two values per point, stored as two blocks of npt_ words one after the other.
    if (keepPressure_) allocate(dPressure, 2 * npt_, __LINE__);
    if (keepStiffness_) allocate(dElementStiffness, 6ULL * ne_, __LINE__);
    allocate(dCurveDirectory, curveDirectoryWords_, __LINE__);
    allocate(dCurveValues, curveValueWords_, __LINE__);
  }
  // Reserves 4-byte items for twice the slot count, which equals one key and one index per slot,
  // in the allocator the slot sort uses.
  __preAllocThrust(2 * nslot_, 4, *sortAllocator_, kTag, __LINE__);
}

// Call after getMaterialInfo and allocateMemory, as it uploads rigid_ and fills the blocks they
// prepared.
int ElementProcessing::setDeviceMemoryInit() {
  // After a failed allocation some device arrays are missing: nothing is
  // uploaded, and the set-up's error check ends the run.
  if (!active() || getPendingTermination()) return 0;
  // The initial F applies per element where the database flags it, as on
  // the host (the words of an unflagged element are not an F). A record
  // without flags counts it present for all when its averages differ from I.
  std::vector<int32_t> flags(static_cast<size_t>(ne_), 0);
  // Only the value 1 counts as flagged; any other value becomes 0.
  if (init_.initialDefGradFlags != nullptr) {
    for (int32_t e = 0; e < ne_; ++e) flags[e] = init_.initialDefGradFlags[e] == 1 ? 1 : 0;
  } else if (init_.defGradInit != nullptr && npt_ > 0) {
    double mean[9] = {};
    for (int64_t k = 0; k < npt_; ++k)
      for (int i = 0; i < 9; ++i) mean[i] += init_.defGradInit[9 * k + i];
    for (double& m : mean) m /= static_cast<double>(npt_);
    const double trace = mean[0] + mean[4] + mean[8] - 3.0;
    const double off = mean[1] + mean[2] + mean[3] + mean[5] + mean[6] + mean[7];
    if (std::abs(trace) >= 1e-9 || std::abs(off) >= 1e-9) std::fill(flags.begin(), flags.end(), 1);
  }
  initialDefGrad_ =
      init_.defGradInit != nullptr && std::find(flags.begin(), flags.end(), 1) != flags.end();
  upload(flags.data(), dInitialDefGradFlags, ne_, __LINE__);
  upload(init_.dxiDyRef, dDxiDyRef, w_ * npt_, __LINE__);
  // The current inverse Jacobians start as a copy of the reference ones, just as the current
  // volumes start from the initial volumes below.
  upload(init_.dxiDyRef, dDxiDx, w_ * npt_, __LINE__);
  upload(init_.defGradInit, dDefGradInit, 9 * npt_, __LINE__);
  {
    // R starts as I, F as the initial F of a flagged element, else I.
    std::vector<double> identity(9 * npt_, 0.0);
    for (int64_t k = 0; k < npt_; ++k)
      identity[9 * k] = identity[9 * k + 4] = identity[9 * k + 8] = 1.0;
    // R must be uploaded before the initial F is written over parts of the same host buffer.
    upload(identity.data(), dRotation, 9 * npt_, __LINE__);
    if (initialDefGrad_)
      for (int32_t e = 0; e < ne_; ++e)
        if (flags[e] == 1)
          std::copy_n(init_.defGradInit + 9LL * ngp_ * e, 9 * ngp_,
                      identity.begin() + 9LL * ngp_ * e);
    upload(identity.data(), dDefGrad, 9 * npt_, __LINE__);
  }
  upload(init_.shapeDerivatives, dShapeDerivatives, shapeWords_, __LINE__);
  upload(init_.connectivity, dConnectivity, uint64_t(nn_) * ne_, __LINE__);
  upload(init_.stretch, dStretch, 6 * npt_, __LINE__);
  upload(init_.stress, dStress, 6 * npt_, __LINE__);
  upload(init_.strain, dStrain, 6 * npt_, __LINE__);
  upload(init_.volumeInit, dVolumeInit, npt_, __LINE__);
  upload(init_.volumeInit, dVolume, npt_, __LINE__);
  clear(dStrainIncrement[0], 6 * npt_, __LINE__);
  clear(dStrainIncrement[1], 6 * npt_, __LINE__);
  clear(dElementStatus, ne_, __LINE__);
  if (init_.stiffnessDamping != 0) {
    upload(init_.dampingData, dDampingData, 2ULL * ne_, __LINE__);
    upload(init_.dampingStress, dDampingStress, 6 * npt_, __LINE__);
    clear(dDampingElementEnergy, ne_, __LINE__);
  }
  if (type_ == ElementType::hexc) upload(init_.sizeFactors, dSizeFactors, 4ULL * ne_, __LINE__);
  upload(init_.elementSize, dElementSize, ne_, __LINE__);
  clear(dPointEnergy, npt_, __LINE__);
  clear(dElementEnergy, ne_, __LINE__);
  upload(rigid_.data(), dRigid, ne_, __LINE__);
  if (init_.stressOnGpu != 0) {
    // The pressures and energies the run starts from (a restart's, or an
    // initial energy), else none.
    if (init_.eosData != nullptr) {
      // The second block starts eosHalf words on in the host array but npt_ words on in the device
      // array, so the two are copied separately.
      upload(init_.eosData, dPressure, npt_, __LINE__);
      upload(init_.eosData + init_.eosHalf, offsetOrNull(dPressure, npt_), npt_, __LINE__);
    } else {
      clear(dPressure, 2 * npt_, __LINE__);
    }
    upload(init_.elementStiffness, dElementStiffness, 6ULL * ne_, __LINE__);
    if (keepStiffness_) clear(dScratch + npt_, 4 * npt_, __LINE__);
    upload(init_.history, dHistory, nhist_, __LINE__);
    clear(dDamageOut, npt_, __LINE__);
    clear(dPlasticStrainOut, npt_, __LINE__);
    clear(dPointFailed, npt_, __LINE__);
    clear(dRegularizedStrain, ne_, __LINE__);
    // Here any nonzero value counts as set, unlike the initial F flags, where only 1 does.
    std::vector<int32_t> restored(static_cast<size_t>(ne_), 0);
    if (init_.restoredFlags != nullptr)
      for (int32_t e = 0; e < ne_; ++e) restored[e] = init_.restoredFlags[e] != 0 ? 1 : 0;
    upload(restored.data(), dRestoredFlags, ne_, __LINE__);
    upload(reinterpret_cast<const int32_t*>(init_.curveDirectory), dCurveDirectory,
           curveDirectoryWords_, __LINE__);
    upload(init_.curveValues, dCurveValues, curveValueWords_, __LINE__);
  }
  // The force-gather lists: slots keyed by node, sorted (stably, so that a
  // node's slots stay in element order), each node's run found.
  clear(dNodeStart, nnode_, __LINE__);
  clear(dNodeEnd, nnode_, __LINE__);
  clear(dSlotPosition, nslot_, __LINE__);
  // The three calls depend on each other: the keys are written per element slot, the sort brings
  // equal nodes together, and only then can each node's run be found. The slot count per element
  // is the rounded-up one, so it can exceed nn_.
  kernelForcesKeyIndex(dConnectivity, dSlotKey, dSlotIndex, static_cast<int32_t>(nnode_), nn_,
                       slotsPerPoint_ * ngp_, ne_);
  kernelRadixSortKeyUint(dSlotKey, dSlotIndex, nslot_, *sortAllocator_, nullptr);
  // Also fills dSlotPosition, which leads from an element's slot to its sorted place.
  kernelForcesFindNodeStart(dNodeStart, dNodeEnd, dSlotKey, dSlotIndex, dSlotPosition, nslot_);
  clear(dSlotForces, 3 * nslot_, __LINE__);
  // Blocks until the queued device work has finished, so the gather lists are complete on return
  // and an error from that work can show up here.
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
  return 0;
}
