// The GPU contact search: memory, the per-step preparation, reset and
// search, the broad search over the size groups, the grid block, the
// velocity factor and the debug reports.
#include "gpu/contact.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string_view>

#include "globals.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_contact.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_reduction.h"
#include "gpu/poly.h"
#include "logs.h"

namespace {

// Every allocation, copy and error check of this module carries this tag, and getAllocatedSize
// asks for the memory total under the same string, so the calls have to agree on it.
constexpr const char* kTag = "src/contact";
constexpr const char* kCandidateReport = "contact_max_colls.txt";
constexpr const char* kInfoReport = "contact_gpu_info.txt";
const std::string kDashes50(50, '-');
const std::string kDashes37(37, '-');
// The kind of the fine search: three penetrating slots and one in front.
constexpr int kFineKind = 4;
// More cells per axis than any cell limit allows (2^40, exact in single
// precision).
constexpr float kCellsBeyondLimit = 1099511627776.0f;

// Whether nx ny nz exceeds the limit. The product is taken in double
// precision so that it cannot wrap: it is exact up to 2^53, and a product
// above that exceeds every limit anyway.
bool cells_exceed(const uint64_t* n, uint64_t limit) {
  return static_cast<double>(n[0]) * static_cast<double>(n[1]) * static_cast<double>(n[2]) >
         static_cast<double>(limit);
}

// The folder of the GPU log: its path up to and including the last "/".
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  // A path without a slash gives an empty folder, so the reports then land in the working
  // directory; "out/gpu.log" gives "out/".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Opens and closes the file on each call, so that a report is complete on disk between steps. If
// the file cannot be opened the text is dropped without an error.
void write_text(const std::string& path, const std::string& text, const char* mode) {
  if (std::FILE* file = std::fopen(path.c_str(), mode)) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
}

template <class... A>
std::string format(const char* pattern, A... args) {
  // The first pass only measures the text and the second one writes it. The size passed to the
  // second call is one larger than the string, for the terminator that std::string already keeps
  // room for. A formatting error gives a negative length, held at 0, and so an empty string.
  const int n = std::snprintf(nullptr, 0, pattern, args...);
  std::string text(static_cast<size_t>(std::max(n, 0)), '\0');
  std::snprintf(text.data(), text.size() + 1, pattern, args...);
  return text;
}

}  // namespace

// Allocates a block and remembers the address of the pointer variable itself, not its value, so
// that releaseMemory can both free the block and null the member. The variable passed in must
// therefore live as long as its entry in blocks_. A zero count, prediction mode or a failed
// allocation leaves the pointer untouched, which is why users of the arrays test for null.
template <class T>
void Contact::allocate(T*& pointer, uint64_t count, int line) {
  if (count == 0) return;
  void* block = __allocDevice(count, sizeof(T), kTag, line);
  if (getPredictionMode() || block == nullptr) return;
  pointer = static_cast<T*>(block);
  blocks_.push_back({reinterpret_cast<void**>(&pointer)});
}

// Negative sizes are held at 0, so the later unsigned products cannot wrap to huge counts. With
// the debug log on, both reports are started afresh here in mode "w"; later writes append to them.
Contact::Contact(ContactInitParam param, int debugFlags, int beta, bool gpuInfo,
                 const std::string& gpuInfoPath)
    : param_(param),
      debugFlags_(debugFlags),
      beta_(beta),
      gpuInfo_(gpuInfo),
      gpuInfoPath_(gpuInfoPath),
      setupTimer_(std::make_unique<Timer>(gpuInfoPath)),
      sortTimer_(std::make_unique<Timer>(gpuInfoPath)),
      broadTimer_(std::make_unique<Timer>(gpuInfoPath)),
      fineTimer_(std::make_unique<Timer>(gpuInfoPath)),
      asciiTimer_(std::make_unique<Timer>(gpuInfoPath)) {
  numPoints_ = std::max(0, param_.numPenetration);
  capacity_ = std::max(0, param_.slotsPerPolygon);
  numNodes_ = std::max(0, param_.numNodes);
  numPolygons_ = std::max(0, param_.numPolygons);
  // Ten grid cells for each polygon: 1000 polygons allow 10000 cells. With no polygons the limit
  // is 0, which constructContactParams reads as "no limit".
  cellLimit_ = 10 * static_cast<uint64_t>(numPolygons_);
  point_ = std::make_unique<Point>(param, debugFlags, beta, gpuInfo, gpuInfoPath);
  const std::string folder = folder_of(gpuInfoPath_);
  collsPath_ = folder + kCandidateReport;
  infoPath_ = folder + kInfoReport;
  if (debugLog()) {
    write_text(collsPath_, "broad\tfine\tforce\trsearch\tfac\ttol\tpene\n", "w");
    std::string head = kDashes50 + "\n Contact information\n" + kDashes50 + "\n";
    head += format(" Points:   %zu\n", static_cast<size_t>(numPoints_));
    head += format(" Polygons: %d\n", numPolygons_);
    head += format(" Multiple: %d\n\n", capacity_);
    write_text(infoPath_, head, "w");
  }
}

Contact::~Contact() {
  // The statistics come first, while the counters and the report path still stand; the scratch
  // memory of allocator_ goes last, after the arrays it served.
  if (debugLog()) writeStatistics();
  releaseMemory();
  allocator_.freeAll();
}

bool Contact::debugLog() const {
  return debug_flags::getFlag(debug_flags::kDebugLog);
}

// One mutex covers all five timers, so starts and stops from different threads take turns. It is
// held only for the call itself and does not serialise the timed work.
void Contact::startTimer(Timer& timer, TimerType type) {
  std::lock_guard<std::mutex> guard(timerMutex_);
  timer.startTimer(type);
}

void Contact::stopTimer(Timer& timer, TimerType type) {
  std::lock_guard<std::mutex> guard(timerMutex_);
  timer.stopTimer(type);
}

void Contact::appendInfoReport(const std::string& text) const {
  write_text(infoPath_, text, "a");
}

// The share is the number of broad searches per hundred fine ones: 20 broad and 200 fine searches
// give 10.00. It can pass 100, because each retry counts as a broad search of its own while a step
// adds at most one fine search.
void Contact::writeStatistics() const {
  std::string text = kDashes50 + "\n\n";
  text += format(" Maximum collisions: %7zu (%zu)\n", static_cast<size_t>(largestListWidth_),
                 static_cast<size_t>(largestCandidateMax_));
  const double share =
      fineSearches_ > 0 ? 100.0 * static_cast<double>(broadSearches_) / fineSearches_ : 0.0;
  text += format(" Num broad searches: %7d (%.2f)\n", broadSearches_, share);
  text += format(" Num fine searches:  %7d\n", fineSearches_);
  appendInfoReport(text);
}

// ---- Memory -----------------------------------------------------------------------------

void Contact::allocateDeviceMemory(bool real) {
  // With real false the same calls run in prediction mode, where allocate returns before it stores
  // a pointer. Keeping one list for both uses makes the predicted size follow any array added
  // here.
  if (!real) setPredictionMode(true);
  const uint64_t w = static_cast<uint64_t>(numPoints_), polygons = numPolygons_;
  allocate(dCandidateCount_, w, __LINE__);
  allocate(dContactCount_, w, __LINE__);
  allocate(dCandidates_, static_cast<uint64_t>(capacity_) * w, __LINE__);
  allocate(dListIds_, kListSlots * w, __LINE__);
  allocate(dListData_, kListSlots * w, __LINE__);
  allocate(dGroupKey_, polygons, __LINE__);
  allocate(dGroupIndex_, polygons, __LINE__);
  // Two results share this array: the first 6 entries are filled by kernelContactOccupiedCells,
  // the 14 from offset 6 on by kernelContactOtherPartCells.
  allocate(dOccupiedCells_, 6 + 14, __LINE__);
  // The scratch memory serves both the key sort over polygons and the reductions over points, so
  // it is sized by the larger of the two counts: 500 points and 800 polygons ask for 1600 items.
  const uint64_t sorted = 2 * std::max(w, polygons);
  if (sorted > 0) __preAllocThrust(sorted, sizeof(uint32_t), allocator_, kTag, __LINE__);
  if (!real) setPredictionMode(false);
}

uint64_t Contact::getAllocatedSize() {
  allocateDeviceMemory(false);
  return getUsedMemoryModule(kTag) + point_->getAllocatedSize();
}

// A second call does nothing until releaseMemory has cleared allocated_. The grid block lies in
// pinned host memory because the host fills it for each group and its address goes straight to the
// hash kernel.
int Contact::allocateMemory() {
  if (allocated_) return 0;
  streams_ =
      static_cast<cudaStream_t*>(__allocHost(sizeof(cudaStream_t) * kStreams, kTag, __LINE__));
  events_ = static_cast<cudaEvent_t*>(__allocHost(sizeof(cudaEvent_t) * kEvents, kTag, __LINE__));
  if (streams_ != nullptr)
    for (int k = 0; k < kStreams; ++k)
      __gpuErrorCheck(cudaStreamCreate(&streams_[k]), kTag, __LINE__);
  if (events_ != nullptr)
    for (int k = 0; k < kEvents; ++k) __gpuErrorCheck(cudaEventCreate(&events_[k]), kTag, __LINE__);
  grid_ = static_cast<ContactParams*>(__allocHostPinned(1, sizeof(ContactParams), kTag, __LINE__));
  if (grid_ != nullptr) *grid_ = ContactParams{};
  allocateDeviceMemory(true);
  point_->allocateMemory();
  allocated_ = true;
  return 0;
}

int Contact::setDevicePlan(DevicePlan plan) {
  plan_ = plan;
  return 0;
}

int Contact::setDeviceMemoryInit(Poly* polygons, double* deviceCoord) {
  // Both pointers are stored before the guard, so they are set even when there is no device memory
  // to clear yet. The coordinates are not filled here; the first executeContactList uploads them.
  polygons_ = polygons;
  coord_ = deviceCoord;
  if (!allocated_ || getPendingTermination()) return 0;
  const uint64_t w = static_cast<uint64_t>(numPoints_), polygons_count = numPolygons_;
  if (dCandidates_ != nullptr)
    __setArrayValue(0, capacity_ * w, sizeof(uint32_t), dCandidates_, kTag, __LINE__);
  if (dListIds_ != nullptr)
    __setArrayValue(0, kListSlots * w, sizeof(int32_t), dListIds_, kTag, __LINE__);
  if (dListData_ != nullptr)
    __setArrayValue(0, kListSlots * w, sizeof(float4), dListData_, kTag, __LINE__);
  if (dGroupKey_ != nullptr)
    __setArrayValue(0, polygons_count, sizeof(uint32_t), dGroupKey_, kTag, __LINE__);
  if (dGroupIndex_ != nullptr)
    __setArrayValue(0, polygons_count, sizeof(uint32_t), dGroupIndex_, kTag, __LINE__);
  point_->setDeviceMemoryInit(polygons, deviceCoord);
  return 0;
}

int Contact::releaseMemory() {
  destroyStreamsAndEvents(streams_, kStreams, events_, kEvents, kTag, __LINE__);
  if (grid_ != nullptr) __freeHostPinned(grid_, kTag, __LINE__);
  grid_ = nullptr;
  // Each entry leads back to the member that holds the block, so the member is nulled as well and
  // the null tests elsewhere hold after a release.
  for (const Block& block : blocks_) {
    __freeDevice(*block.pointer, kTag, __LINE__);
    *block.pointer = nullptr;
  }
  blocks_.clear();
  // Copies still waiting here name device arrays as their source, so they are dropped rather than
  // started later on released memory.
  pending_.clear();
  locks_.releaseAll(kTag, __LINE__);
  point_->releaseMemory();
  allocated_ = false;
  return 0;
}

float Contact::getTimerTotal() {
  return setupTimer_->getTotalTime() + sortTimer_->getTotalTime() + broadTimer_->getTotalTime() +
         fineTimer_->getTotalTime() + asciiTimer_->getTotalTime();
}

// The order is fixed: setup, sort, broad, fine, ascii. Callers tell the entries apart by position
// only.
std::array<float, 5> Contact::getTimerTotals() const {
  return {setupTimer_->getTotalTime(), sortTimer_->getTotalTime(), broadTimer_->getTotalTime(),
          fineTimer_->getTotalTime(), asciiTimer_->getTotalTime()};
}

void Contact::printTimerResult() {
  setupTimer_->printTimerResult(1, "setup");
  sortTimer_->printTimerResult(1, "sort");
  broadTimer_->printTimerResult(1, "broad");
  fineTimer_->printTimerResult(1, "fine");
  if (debugLog()) asciiTimer_->printTimerResult(1, "ascii");
}

// ---- Pending copies ---------------------------------------------------------------------

void Contact::startLastCopy(cudaStream_t stream) {
  // Takes the newest entry first, so copies leave in the reverse order of their queueing: slide,
  // norm, then the z, y and x blocks of the coordinates. The copy is only started; the caller has
  // to synchronise before the host data may be read.
  if (pending_.empty()) return;
  const MemTransfer t = pending_.back();
  pending_.pop_back();
  __copyArrayDtoHAsync(t.count, t.size, t.source, t.destination, stream, kTag, __LINE__);
}

void Contact::startAllCopies(cudaStream_t stream) {
  while (!pending_.empty()) startLastCopy(stream);
}

// ---- Per step ---------------------------------------------------------------------------

int Contact::executeContactPre(ContactPreParam param) {
  // Prepares a step: has point_ compute the points, then sends coordinates, normals and altitudes
  // to the host. When a new set-up is pending the copies are queued, and collisionDetection starts
  // one after each group's search; otherwise they start at once.
  if (!allocated_ || polygons_ == nullptr || getPendingTermination()) return 0;
  startTimer(*setupTimer_, TimerType::receive);
  point_->executeCalculatePoints(param, streams_[1], events_[1]);
  const double tracked = polygons_->trackedSpeed();
  // The change is in percent of the tracked speed: 11 against 10 gives 10. With a tracked speed of
  // 0 the former value stays, which avoids a division by zero. It only feeds the step header.
  if (tracked != 0.0)
    speedChange_ = static_cast<float>((param.maxVelocity / tracked - 1.0) * 100.0);
  const uint64_t w = static_cast<uint64_t>(numPoints_), polygons = numPolygons_;
  const double* positions = point_->getDoublePositions();
  if (polygons_->setupPending()) {
    // Deferred behind the broad phases of this step's set-up.
    if (param.coord != nullptr && positions != nullptr)
      for (uint64_t k = 0; k < 3; ++k)
        pending_.push_back({w, sizeof(double), positions + k * w, param.coord + k * w});
    if (param.norm != nullptr)
      pending_.push_back({4 * polygons, sizeof(float), polygons_->getNormalArea(), param.norm});
    if (param.slide != nullptr)
      pending_.push_back({polygons, sizeof(float), polygons_->getMaxAltitude(), param.slide});
  } else {
    if (param.slide != nullptr && polygons > 0)
      __copyArrayDtoHAsync(polygons, sizeof(float), polygons_->getMaxAltitude(), param.slide,
                           streams_[0], kTag, __LINE__);
    if (param.norm != nullptr && polygons > 0)
      __copyArrayDtoHAsync(4 * polygons, sizeof(float), polygons_->getNormalArea(), param.norm,
                           streams_[0], kTag, __LINE__);
    if (param.coord != nullptr && positions != nullptr && w > 0)
      __copyArrayDtoHAsync(3 * w, sizeof(double), positions, param.coord, streams_[1], kTag,
                           __LINE__);
  }
  // The reset queued after this step clears the distances of the list the
  // solver core last received.
  resetWidth_.store(listWidth_);
  stopTimer(*setupTimer_, TimerType::receive);
  return 0;
}

int Contact::executeContactReset(ContactPreParam param) {
  // Clears host arrays only: three force components per node, and the distances of the last list.
  // The width comes from resetWidth_ and not from listWidth_, because the next search may change
  // the latter before this reset runs. With 1000 points and width 3, 3000 distances are cleared.
  startTimer(*setupTimer_, TimerType::compute);
  if (param.force != nullptr && numNodes_ > 0)
    std::fill_n(param.force, 3 * static_cast<size_t>(numNodes_), 0.0f);
  const size_t distances = static_cast<size_t>(numPoints_) * resetWidth_.load();
  if (param.gpuDist != nullptr && distances > 0) std::fill_n(param.gpuDist, distances, 0.0f);
  stopTimer(*setupTimer_, TimerType::compute);
  return 0;
}

void Contact::writeStepHeader(const ContactParam& param) {
  const std::array<float, 3> widths = polygons_->getWidthInfo();  // default, smallest, largest
  std::ostringstream s;
  s << kDashes50 << "\n";
  s << " time:        " << param.time << "\n";
  s << std::fixed;
  s << " width:       " << widths[2] << " > " << widths[0] << " > " << widths[1] << "\n";
  s << " tolerance:   " << polygons_->toleranceBudget() << "\n";
  s << " max_vel:     " << polygons_->trackedSpeed() << " (" << std::setprecision(4) << speedChange_
    << " %)\n";
  s << " timestep:    " << std::scientific << param.dt << "\n";
  s << " vel factor:  " << polygons_->velocityFactor() << "\n";
  s << kDashes50 << "\n";
  // The header is only collected here; executeContactList writes text_ to the report once the
  // broad search has ended.
  text_ += s.str();
}

int Contact::executeContactList(ContactParam param) {
  // Runs one search step: renew the candidates if a set-up is pending, else reuse the stored ones,
  // then narrow them with the fine search and start copying the lists to the host. The copies are
  // still under way on return, so the host arrays may be read only after synchronize.
  if (!allocated_ || polygons_ == nullptr || getPendingTermination()) return 0;
  const uint64_t w = static_cast<uint64_t>(numPoints_);
  // The host coordinates are uploaded on the first search only; this class does not send them
  // again. The flag is cleared even when there is nothing to copy.
  if (firstSearch_) {
    firstSearch_ = false;
    if (coord_ != nullptr && param.coord != nullptr && numNodes_ > 0)
      __copyArrayHtoD(3 * static_cast<uint64_t>(numNodes_), sizeof(double), param.coord, coord_,
                      kTag, __LINE__);
  }
  // Each instance locks the ranges it is handed, each address once; a moved
  // array's old range is given back.
  locks_.hold(param.gpuColl, kListSlots * w, sizeof(int32_t), kTag, __LINE__);
  locks_.hold(param.gpuGauss, 4 * kListSlots * w, sizeof(float), kTag, __LINE__);
  locks_.hold(param.element, 2 * static_cast<uint64_t>(numPolygons_), sizeof(int32_t), kTag,
              __LINE__);
  // Must follow the hold calls: any range that is not one of the three arrays of this call is
  // unlocked, which is how the old place of a moved array is let go.
  locks_.keepOnly({param.gpuColl, param.gpuGauss, param.element}, kTag, __LINE__);

  startTimer(*setupTimer_, TimerType::compute);
  if (w > 0) {
    // These clears go to stream 2, where the fine search is launched later, so the stream's own
    // order puts them ahead of that kernel without the host having to wait.
    __setArrayValueAsync(0, kListSlots * w, sizeof(int32_t), dListIds_, streams_[2], kTag,
                         __LINE__);
    __setArrayValueAsync(0, w, sizeof(uint32_t), dContactCount_, streams_[2], kTag, __LINE__);
  }
  stopTimer(*setupTimer_, TimerType::compute);

  // Both are references into polygons_, so the retries below and adjustVelocityFactor change the
  // values held there, and the fine search is handed the budget of the last attempt.
  int& factor = polygons_->velocityFactor();
  float& budget = polygons_->toleranceBudget();
  retries_ = 0;
  if (polygons_->setupPending()) {
    if (debugLog()) {
      startTimer(*asciiTimer_, TimerType::compute);
      writeStepHeader(param);
      stopTimer(*asciiTimer_, TimerType::compute);
    }
    uint32_t b = calculateBroadSearch(param);
    // A longest list equal to the capacity is taken as full. Each retry lowers the factor by 2 but
    // not below 1, for example 6, 4, 2, 1, and searches again with a smaller tolerance. The loop
    // ends when the lists fit, the factor is 1 or the retries are used up.
    while (b == static_cast<uint32_t>(capacity_) && factor > 1 && retries_ < kMaxRetries) {
      factor = factor - 2 > 0 ? factor - 2 : 1;
      // Drops the grid text of the failed attempt, so that only the grids of the last attempt
      // reach the report.
      text_.clear();
      // The budget grows with the factor: a time step of 1e-6, a speed of 1e4 and a factor of 5
      // give 2 * 1e-6 * 1e4 * 5 = 0.1.
      budget = static_cast<float>(2.0 * param.dt * polygons_->trackedSpeed() * factor);
      b = calculateBroadSearch(param);
      ++retries_;
    }
    // The test for b > 0 keeps a capacity of 0, where 0 equals 0, from being reported as full
    // lists.
    if (b > 0 && b == static_cast<uint32_t>(capacity_) && !fullListsReported_) {
      // The lists are used as they are: candidates beyond the capacity are
      // lost in grid order. Said once per run.
      fullListsReported_ = true;
      const std::string label = "GPU contact search, cycle " + std::to_string(ig(kCycleCounter)) +
                                ": candidate lists full after the retries, capacity ";
      write_iattention_(label, capacity_, static_cast<int32_t>(label.size()), 3);
    }
    // Has to be cleared before adjustVelocityFactor, which may set it again to ask for a new broad
    // search in the next step. Clearing it afterwards would lose that request.
    polygons_->setupPending() = false;
    if (debugLog()) {
      startTimer(*asciiTimer_, TimerType::send);
      appendInfoReport(text_);
      text_.clear();
      stopTimer(*asciiTimer_, TimerType::send);
    }
    largestCandidateMax_ = std::max(largestCandidateMax_, b);
    adjustVelocityFactor(b);
  } else {
    // Without a broad search there is no device-wide wait on this path, so the fine search is held
    // back on the device: event 0 marks the end of the last list copies, event 1 was handed to
    // point_ in executeContactPre. The host itself does not block.
    __gpuErrorCheck(cudaStreamWaitEvent(streams_[2], events_[0], 0), kTag, __LINE__);
    __gpuErrorCheck(cudaStreamWaitEvent(streams_[2], events_[1], 0), kTag, __LINE__);
  }

  uint32_t width = 0;
  // candidateMax_ outlives the step, so a step without a set-up works on the candidate lists of
  // the last broad search.
  const uint32_t b = candidateMax_;
  if (b > 0) {
    startTimer(*fineTimer_, TimerType::compute);
    kernelContactFineSearch(
        dCandidates_, dListIds_, dListData_, dCandidateCount_, dContactCount_, point_->getOwner(),
        budget, polygons_->getFaceNodes(), polygons_->getPolygonNodeStart(),
        polygons_->getPolygonList(), polygons_->getPolygonFaceType(), polygons_->getMaxAltitude(),
        polygons_->getPenetration(), polygons_->getParloc(), polygons_->getNormalArea(),
        polygons_->getCoord(), polygons_->getPrevCoord(), point_->getPositions(),
        point_->getPrevPositions(), polygons_->getHashIndex(), static_cast<int32_t>(w),
        static_cast<int32_t>(b), capacity_, kFineKind, streams_[2]);
    // Whatever the groups did not take from the queue goes out on stream 0 beside the running fine
    // search; the device-wide wait that follows covers both.
    startAllCopies(streams_[0]);
    __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
    stopTimer(*fineTimer_, TimerType::compute);
    startTimer(*fineTimer_, TimerType::send);
    // Starts from the full slot count. Only above kWidthReductionPoints points is the true largest
    // contact count worked out, trading a reduction for a smaller copy.
    uint32_t f = kListSlots;
    if (static_cast<int64_t>(w) > kWidthReductionPoints)
      f = static_cast<uint32_t>(
          std::max(0, kernelReductionIntMax(reinterpret_cast<const int32_t*>(dContactCount_), w,
                                            allocator_, streams_[1])));
    // A point cannot have more contacts than candidates, so the smaller value is enough: 12
    // candidates and a largest contact count of 3 give width 3.
    width = std::min(b, f);
    largestListWidth_ = std::max(largestListWidth_, width);
    if (param.searchCount != nullptr) *param.searchCount = static_cast<int32_t>(width);
    listWidth_ = width;
    ++fineSearches_;
    stopTimer(*fineTimer_, TimerType::send);
  } else {
    // With no candidates the fine search is skipped, but the queued copies still have to leave;
    // otherwise they would stay queued into a later step.
    startAllCopies(streams_[0]);
    if (param.searchCount != nullptr) *param.searchCount = 0;
    listWidth_ = 0;
  }

  if (debugLog()) {
    startTimer(*asciiTimer_, TimerType::receive);
    const float pene = numPolygons_ > 0 && polygons_->getPenetration() != nullptr
                           ? kernelReductionFloatMax(polygons_->getPenetration(), numPolygons_,
                                                     allocator_, nullptr)
                           : 0.0f;
    // The columns follow the heading written by the constructor. The factor is read through the
    // reference, so in a step with a set-up it is the value already adjusted for the next search.
    write_text(collsPath_,
               format("%2zu\t%2zu\t%2d\t%2d\t%2d\t%e\t%e\n", static_cast<size_t>(b),
                      static_cast<size_t>(width), param.contactUpdate, retries_, factor,
                      static_cast<double>(budget), static_cast<double>(pene)),
               "a");
    stopTimer(*asciiTimer_, TimerType::receive);
  }

  startTimer(*fineTimer_, TimerType::receive);
  // Only the leading width * w entries travel: width 3 and 1000 points move 3000 ids and 12000
  // floats, four to an entry. A width of 0 copies nothing and leaves nothing to wait for.
  if (width > 0) {
    if (param.gpuColl != nullptr)
      __copyArrayDtoHAsync(width * w, sizeof(int32_t), dListIds_, param.gpuColl, streams_[0], kTag,
                           __LINE__);
    if (param.gpuGauss != nullptr)
      __copyArrayDtoHAsync(width * w * 4, sizeof(float), dListData_, param.gpuGauss, streams_[0],
                           kTag, __LINE__);
    // Recorded on the stream of both copies and after them, so reaching the event means that both
    // lists have arrived. syncMode_ tells synchronize that there is something to wait for.
    __gpuErrorCheck(cudaEventRecord(events_[0], streams_[0]), kTag, __LINE__);
    syncMode_ = 1;
  }
  stopTimer(*fineTimer_, TimerType::receive);
  return 0;
}

// Blocks the host until the list copies of the last search are done. The mode is reset, so a
// second call returns at once.
int Contact::synchronize() {
  if (syncMode_ == 1) {
    startTimer(*fineTimer_, TimerType::receive);
    __gpuErrorCheck(cudaEventSynchronize(events_[0]), kTag, __LINE__);
    stopTimer(*fineTimer_, TimerType::receive);
  }
  syncMode_ = 0;
  return 0;
}

// ---- Broad search -----------------------------------------------------------------------

uint32_t Contact::calculateBroadSearch(const ContactParam& param) {
  const uint64_t w = static_cast<uint64_t>(numPoints_);
  // On entry searchCount still holds the width of the previous list; it bounds how much is
  // cleared. A null pointer or a negative count clears nothing.
  const uint64_t previous =
      param.searchCount != nullptr ? static_cast<uint64_t>(std::max(0, *param.searchCount)) : 0;
  // The bounds keep each clear inside its array: capacity_ slots per point for the candidates,
  // kListSlots for the list data. A previous width of 3 and 1000 points clear 3000 entries of
  // each, if both bounds are at least 3.
  const uint64_t cleared = std::min<uint64_t>(previous, capacity_);
  if (w > 0) {
    if (cleared > 0) {
      __setArrayValueAsync(0, cleared * w, sizeof(uint32_t), dCandidates_, streams_[1], kTag,
                           __LINE__);
      __setArrayValueAsync(0, std::min<uint64_t>(cleared, kListSlots) * w, sizeof(float4),
                           dListData_, streams_[2], kTag, __LINE__);
    }
    __setArrayValueAsync(0, w, sizeof(uint32_t), dCandidateCount_, streams_[3], kTag, __LINE__);
  }
  // The groups' own work runs on the default stream: the clears go first.
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
  // The counts are cleared once before the groups and not between them, so the results of all
  // groups gather in the same lists. A pending termination ends the loop early.
  const std::vector<ContactCollisionParam> groups =
      polygons_->calculateNewGroups(param.active, param.gpuNactive, param.coord, nullptr,
                                    dGroupKey_, dGroupIndex_, param.time, broadSearches_, 0, 0);
  for (const ContactCollisionParam& group : groups) {
    if (getPendingTermination()) break;
    if (group.count > 1) collisionDetection(param, group);
  }
  // The groups' kernels run on stream 0 and the reduction below on the default stream, so the
  // counts must be final first. A pending termination leaves b at 0, and the caller then sees
  // empty lists.
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
  startTimer(*sortTimer_, TimerType::receive);
  uint32_t b = 0;
  if (w > 0 && !getPendingTermination())
    b = static_cast<uint32_t>(
        std::max(0, kernelReductionIntMax(reinterpret_cast<const int32_t*>(dCandidateCount_), w,
                                          allocator_, nullptr)));
  stopTimer(*sortTimer_, TimerType::receive);
  ++broadSearches_;
  candidateMax_ = b;
  return b;
}

void Contact::collisionDetection(const ContactParam& param, const ContactCollisionParam& group) {
  // One group's search: build the grid, hash, sort, find the cell ranges, then collect candidates.
  // The block behind grid_ is reused by each group; that works because the hash kernel, the only
  // one handed its address, has finished before this method can return.
  ContactParams& block = *grid_;
  constructContactParams(group.xRange, group.yRange, group.zRange, 0.5f * group.tolerance,
                         group.boxWidth, static_cast<float>(param.dt),
                         static_cast<float>(param.time), group.count, group.group, block);
  const bool kernelSync = debug_flags::getFlag(debug_flags::kKernelSync);
  cudaStream_t s0 = streams_[0];
  uint32_t* keys = polygons_->getHashKey();
  uint32_t* index = polygons_->getHashIndex();
  const uint32_t cells = block.cells.x * block.cells.y * block.cells.z;

  startTimer(*sortTimer_, TimerType::compute);
  kernelContactCalculateHash(keys, index, group.spheres, group.active, grid_, group.count, s0);
  // This wait is made whatever the debug flag says, since its result decides whether the keys can
  // be used. On an error the collected grid text is written out before the error is checked.
  const cudaError_t hashed = cudaStreamSynchronize(s0);
  if (hashed != cudaSuccess) {
    appendInfoReport(kDashes37 + "\n" + text_);
    __gpuErrorCheck(hashed, kTag, __LINE__);
    stopTimer(*sortTimer_, TimerType::compute);
    return;
  }
  // A failed launch leaves the keys unwritten: cell ranges formed from them
  // would index outside the cell arrays.
  if (getPendingTermination()) {
    stopTimer(*sortTimer_, TimerType::compute);
    return;
  }
  // Sorting carries the index along with its key and brings equal cell keys together; the cell
  // ranges found next depend on that order.
  kernelRadixSortKeyUint(keys, index, group.count, allocator_, s0);
  // With the debug flag set, the host waits after single kernels, so an error is tied to the
  // kernel that raised it and not to a later one.
  if (kernelSync) __gpuErrorCheck(cudaStreamSynchronize(s0), kTag, __LINE__);
  kernelContactFindCellStart(polygons_->getCellStart(), polygons_->getCellEnd(), keys, group.count,
                             cells, s0);
  if (kernelSync) __gpuErrorCheck(cudaStreamSynchronize(s0), kTag, __LINE__);
  // Comes after the sort, which moves index, and before the two kernels that use index together
  // with the arrays of polygons_.
  kernelSetCorrectIndex(index, group.index, group.count, s0);
  kernelContactOccupiedCells(dOccupiedCells_, keys, group.count, block.cells, s0);
  kernelContactOtherPartCells(dOccupiedCells_ + 6, keys, index, polygons_->getPart(), group.count,
                              block.cells, s0);
  __gpuErrorCheck(cudaStreamSynchronize(s0), kTag, __LINE__);
  stopTimer(*sortTimer_, TimerType::compute);
  // Nor may the candidate search read ranges or an occupied box that a failed
  // launch left unwritten.
  if (getPendingTermination()) return;

  startTimer(*broadTimer_, TimerType::compute);
  kernelContactCollision(
      dCandidates_, dCandidateCount_, point_->getOwner(), polygons_->getCellStart(),
      polygons_->getCellEnd(), polygons_->getActive(), 0.5f * group.tolerance, polygons_->getPart(),
      polygons_->getElement(), polygons_->getPolygonList(), polygons_->getPenetration(),
      polygons_->getCurvature(), polygons_->getNormalArea(), polygons_->getSpheres(),
      polygons_->getCoord(), point_->getPositions(), index, static_cast<int32_t>(numPoints_),
      group.count, capacity_, s0, dOccupiedCells_, dOccupiedCells_ + 6);
  if (kernelSync) __gpuErrorCheck(cudaStreamSynchronize(s0), kTag, __LINE__);
  stopTimer(*broadTimer_, TimerType::compute);

  // One queued copy is started per group, then the host waits for it and the group's search. With
  // an empty queue there is no wait here; later kernels on stream 0 still keep their order.
  if (!pending_.empty()) {
    startLastCopy(streams_[1]);
    __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
  }
}

void Contact::constructContactParams(const float* xRange, const float* yRange, const float* zRange,
                                     float padding, float boxWidth, float dt, float time,
                                     int32_t count, int32_t group, ContactParams& block) {
  const float* range[3] = {xRange, yRange, zRange};
  float lower[3], upper[3], extent[3];
  uint64_t n[3];
  int32_t neighbour[3];
  // Widens each axis by the padding and cuts it into cells no narrower than the box. A range of 0
  // to 9 with padding 0.5 has extent 10; a box width of 3 gives 3 cells of about 3.33. A quotient
  // below 1 or not a number gives one cell, and an axis with one cell has no neighbour to visit.
  for (int a = 0; a < 3; ++a) {
    lower[a] = range[a][0] - padding;
    upper[a] = range[a][1] + padding;
    extent[a] = upper[a] - lower[a];
    // A zero or tiny box width gives a quotient beyond any integer: it is
    // held at kCellsBeyondLimit, which the cell limit below then reduces.
    const float cells = std::min(std::floor(extent[a] / boxWidth), kCellsBeyondLimit);
    n[a] = cells >= 1.0f ? static_cast<uint64_t>(cells) : 1;
    neighbour[a] = n[a] > 1 ? 1 : 0;
  }
  const uint64_t limit = cellLimit_;
  if (cells_exceed(n, limit) && limit > 0) {
    // The edge of a cube holding the volume that each allowed cell may take. Extents 100, 100 and
    // 12 with a limit of 100 give s of about 10.6 and 9 x 9 x 1 = 81 cells.
    const float s =
        std::pow(extent[0] * extent[1] * extent[2] / static_cast<float>(limit), 0.33333334f);
    for (int a = 0; a < 3; ++a) {
      const float cells = std::floor(extent[a] / s);
      n[a] = cells >= 1.0f ? static_cast<uint64_t>(cells) : 1;
    }
    // Raising a thin axis to one cell can still leave too many: extents 100, 100 and 1 with a
    // limit of 100 give 21 x 21 x 1. All axes tied for the largest count shrink together, here
    // down to 10 x 10 x 1. The limit is at least 10 at this point, so the loop ends before a count
    // could reach 0.
    while (cells_exceed(n, limit)) {
      const uint64_t largest = std::max({n[0], n[1], n[2]});
      for (uint64_t& m : n)
        if (m == largest) --m;
    }
  }
  const auto vec = [](const float* v) { return make_float3(v[0], v[1], v[2]); };
  float cellSize[3];
  // Taken from the final counts, so that the cells fill the padded extent exactly even after the
  // limit has reduced them.
  for (int a = 0; a < 3; ++a) cellSize[a] = extent[a] / static_cast<float>(n[a]);
  block.lower = vec(lower);
  block.upper = vec(upper);
  block.cellSize = vec(cellSize);
  block.extent = vec(extent);
  block.cells = make_uint3(static_cast<uint32_t>(n[0]), static_cast<uint32_t>(n[1]),
                           static_cast<uint32_t>(n[2]));
  block.neighbour = make_int3(neighbour[0], neighbour[1], neighbour[2]);
  block.dt = dt;
  block.time = time;
  // The block is complete here; the rest only adds the debug text.
  if (!debugLog()) return;
  startTimer(*asciiTimer_, TimerType::compute);
  std::ostringstream s;
  s << std::fixed << std::setprecision(5);
  const auto triple = [&s](const auto& v) { s << v.x << ", " << v.y << ", " << v.z << ")\n"; };
  s << " " << std::setw(2) << group << " | grid_size: (";
  triple(block.extent);
  s << "    | cell size: (";
  triple(block.cellSize);
  s << "    | boxes:     (";
  triple(block.cells);
  s << "    | bwidth:    " << boxWidth << "\n";
  s << "    | average:   "
    << static_cast<float>(count) / static_cast<float>(block.cells.x * block.cells.y * block.cells.z)
    << "\n";
  s << "    | tasks:     " << count << "\n";
  s << "    | padding:   " << padding << "\n\n";
  text_ += s.str();
  stopTimer(*asciiTimer_, TimerType::compute);
}

void Contact::adjustVelocityFactor(uint32_t candidateMax) {
  // Steers the factor by how full the longest list is. With a capacity of 100, no candidates raise
  // it by 2, 1 to 59 leave it, 60 to 79 lower it by 1 and 80 or more by 2. Lowering also requests
  // a new set-up, since the present lists were built with the larger factor.
  int& f = polygons_->velocityFactor();
  const int largest = polygons_->getMaxVelocityFactor();
  const double b = candidateMax, v = capacity_;
  if (candidateMax == 0) {
    if (f < largest)
      f += 2;
    else if (f == 1)
      f = 2;
  } else if (b >= 0.8 * v) {
    f -= 2;
    polygons_->setupPending() = true;
  } else if (b >= 0.6 * v) {
    f -= 1;
    polygons_->setupPending() = true;
  }
  // Brings the steps above back into range: a factor of 1 lowered by 2 becomes -1 and is set to 1
  // again. std::clamp requires largest to be at least 1.
  f = std::clamp(f, 1, largest);
}
