// The GPU contact search of the surface-to-surface contact: for every contact
// point the triangles of the polygon module it touches or may touch within
// the tolerance, handed to the solver core as a contact list of up to four
// slots per point ("ip_csup_gpu_coll" ids, "ip_csup_gpu_gauss" data,
// slot-major, the width in word 31 of "ip_csup_idat").
//
// A broad search runs when a set-up is due: the triangles' size groups are
// hashed into grids and every point collects nearby triangles into its
// candidate list (capacity V). A fine search runs every step over the
// stored candidates and writes the contact list. A velocity factor, adapted
// from how full the candidate lists are, stretches or shortens the time
// between set-ups.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/runtime.h"
#include "gpu/device_plan.h"
#include "gpu/gpu_api.h"
#include "gpu/kernel_contact.h"
#include "gpu/module_params.h"
#include "gpu/point.h"
#include "gpu/timer.h"

class Poly;
struct ContactCollisionParam;

class Contact {
 public:
  static constexpr int kStreams = 6;
  static constexpr int kEvents = 6;
  static constexpr int kListSlots = 4;
  static constexpr int kLargestFineTable = 50;
  // Above this point count the list width is the largest contact count.
  static constexpr int64_t kWidthReductionPoints = 59999;
  static constexpr int kMaxRetries = 3;

  Contact(ContactInitParam param, int debugFlags, int beta, bool gpuInfo,
          const std::string& gpuInfoPath);
  ~Contact();
  Contact(const Contact&) = delete;
  Contact& operator=(const Contact&) = delete;

  int executeContactPre(ContactPreParam param);
  int executeContactReset(ContactPreParam param);
  int executeContactList(ContactParam param);
  int synchronize();

  uint64_t getAllocatedSize();  // MB
  int allocateMemory();
  int setDevicePlan(DevicePlan plan);
  int setDeviceMemoryInit(Poly* polygons, double* deviceCoord);
  int releaseMemory();
  float getTimerTotal();  // seconds
  // Seconds of the rows "setup", "sort", "broad", "fine" and "ascii".
  std::array<float, 5> getTimerTotals() const;
  void printTimerResult();

  // One broad search over all size groups; returns the largest candidate
  // count B.
  uint32_t calculateBroadSearch(const ContactParam& param);
  // The grid search of one size group.
  void collisionDetection(const ContactParam& param, const ContactCollisionParam& group);
  // The grid block of a group (and, with debug flag 8, its grid report).
  void constructContactParams(const float* xRange, const float* yRange, const float* zRange,
                              float padding, float boxWidth, float dt, float time, int32_t count,
                              int32_t group, ContactParams& block);
  // The velocity factor after a set-up whose candidate maximum was B.
  void adjustVelocityFactor(uint32_t candidateMax);

  // State read by the tests and the benchmark.
  uint32_t getCandidateMax() const { return candidateMax_; }
  uint32_t getListWidth() const { return listWidth_; }
  uint32_t getLargestListWidth() const { return largestListWidth_; }
  uint32_t getLargestCandidateMax() const { return largestCandidateMax_; }
  int getBroadSearches() const { return broadSearches_; }
  int getFineSearches() const { return fineSearches_; }
  int getRetries() const { return retries_; }
  float getSpeedChange() const { return speedChange_; }
  bool fullListsReported() const { return fullListsReported_; }
  int64_t getNumPoints() const { return numPoints_; }
  int32_t getCapacity() const { return capacity_; }
  const std::string& getInfoReportPath() const { return infoPath_; }
  const std::string& getCandidateReportPath() const { return collsPath_; }
  Point* getPoint() { return point_.get(); }
  uint32_t* getCandidates() { return dCandidates_; }
  uint32_t* getCandidateCounts() { return dCandidateCount_; }
  uint32_t* getContactCounts() { return dContactCount_; }
  int32_t* getListIds() { return dListIds_; }
  float4* getListData() { return dListData_; }
  cudaStream_t getStream(int k) { return streams_ != nullptr ? streams_[k] : nullptr; }
  const ContactParams* getGridBlock() const { return grid_; }

 private:
  struct MemTransfer {
    uint64_t count;  // elements
    int32_t size;    // bytes per element
    const void* source;
    void* destination;
  };

  template <class T>
  void allocate(T*& pointer, uint64_t count, int line);
  void allocateDeviceMemory(bool real);
  // The last pending copy on `stream`, taken off the list.
  void startLastCopy(cudaStream_t stream);
  void startAllCopies(cudaStream_t stream);
  void writeStepHeader(const ContactParam& param);
  void appendInfoReport(const std::string& text) const;
  void writeStatistics() const;
  void startTimer(Timer& timer, TimerType type);
  void stopTimer(Timer& timer, TimerType type);
  bool debugLog() const;

  ContactInitParam param_;
  int debugFlags_ = 0;
  int beta_ = 0;
  bool gpuInfo_ = false;
  std::string gpuInfoPath_;
  DevicePlan plan_{};
  int64_t numPoints_ = 0;  // W
  int32_t capacity_ = 0;   // V
  int32_t numNodes_ = 0;
  int32_t numPolygons_ = 0;
  uint64_t cellLimit_ = 0;  // 10 x polygons
  std::unique_ptr<Point> point_;
  Poly* polygons_ = nullptr;
  double* coord_ = nullptr;  // the GPU's double node coordinates, not owned
  bool allocated_ = false;
  bool firstSearch_ = true;

  cudaStream_t* streams_ = nullptr;
  cudaEvent_t* events_ = nullptr;
  ContactParams* grid_ = nullptr;  // page-locked
  std::unique_ptr<Timer> setupTimer_, sortTimer_, broadTimer_, fineTimer_, asciiTimer_;
  // The reset and the synchronisation run on the contact worker while the
  // calling thread times its own work.
  std::mutex timerMutex_;
  std::vector<MemTransfer> pending_;
  HostPageLocks locks_;
  std::string text_;  // step header and grid reports of the current set-up
  std::string infoPath_, collsPath_;

  uint32_t candidateMax_ = 0;  // B of the last broad search
  uint32_t listWidth_ = 0;
  uint32_t largestListWidth_ = 0;
  uint32_t largestCandidateMax_ = 0;
  int broadSearches_ = 0;
  int fineSearches_ = 0;
  float speedChange_ = 0.0f;
  int syncMode_ = 0;
  int retries_ = 0;
  bool fullListsReported_ = false;
  // The width of the last downloaded list, handed from the preparation to
  // the queued reset (the search of the same step may change listWidth_).
  std::atomic<uint32_t> resetWidth_{0};

  struct Block {
    void** pointer;
  };
  std::vector<Block> blocks_;
  uint32_t* dCandidateCount_ = nullptr;
  uint32_t* dContactCount_ = nullptr;
  uint32_t* dCandidates_ = nullptr;
  int32_t* dListIds_ = nullptr;
  float4* dListData_ = nullptr;
  uint32_t* dGroupKey_ = nullptr;
  uint32_t* dGroupIndex_ = nullptr;
  // The occupied cell box of the group searched (6 words), then its part
  // range and other-part boxes (14 words).
  uint32_t* dOccupiedCells_ = nullptr;
  CachedAllocator allocator_;
};
