// The GPU polygon module: the contact triangles ("polygons") of the element
// faces on one GPU, with what the searches derive from them every step:
// single-precision coordinates of this and the previous step, normals and
// areas, largest altitudes, bounding spheres and widths, the tolerance budget
// with its velocity factor, the box of the contact nodes and the size groups
// in which the contact and particle searches process the triangles.
//
// Polygon, node and face indices are 0-based inside the module; the solver
// core's arrays hold 1-based numbers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cub_storage.h"
#include "device/runtime.h"
#include "gpu/device_plan.h"
#include "gpu/gpu_api.h"
#include "gpu/host_page_locks.h"
#include "gpu/module_params.h"
#include "gpu/timer.h"

// One size group of polygons, as the searches consume it.
struct ContactCollisionParam {
  int32_t group;    // position of the group in the group list
  float xRange[2];  // minimum and maximum x of the contact-node box
  float yRange[2];  // the same for y
  float zRange[2];  // the same for z
  float tolerance;  // the tolerance budget at the time of grouping
  float boxWidth;   // the group's box width
  int32_t first;    // first sorted position of the group
  int32_t count;    // number of polygons in the group
  uint32_t* index;  // polygon indices in group order, from `first`
  float4* spheres;  // sorted bounding spheres, from `first`
  int32_t* active;  // sorted activity words, from `first`
};

class Poly {
 public:
  // Group sets: 0 the contact search, 1 the particle search.
  static constexpr int kGroupSets = 2;
  static constexpr int kWidthBinLimit = 1000;
  static constexpr int kStreams = 6;
  static constexpr int kEvents = 6;

  Poly(PolygonInitParam param, int debugFlags, int beta, bool gpuInfo,
       const std::string& gpuInfoPath);
  ~Poly();
  Poly(const Poly&) = delete;
  Poly& operator=(const Poly&) = delete;

  // Construction and memory (GPU driver).
  uint64_t getAllocatedSize();  // MB, equal to what allocateMemory takes
  int allocateMemory();
  int setDevicePlan(DevicePlan plan);
  int setDeviceMemoryInit(double* deviceCoord);
  PolygonInitParam getInitParam();
  int releaseMemory();

  // Per-step and event operations.
  int executePolygonPre(ContactPreParam param);
  void calculateTolerance(ContactPreParam param);
  int executePolygonSetup(PolygonSetupParam param);
  int updateActiveList(int32_t* active, int32_t* conn, int32_t* edge, float* parloc);
  int updatePrevCoord(double* coordinates);

  // Bounding spheres, widths and the node box for a search time; nothing is
  // done when the time equals that of the last call.
  void setupContact(int32_t* active, int32_t* nodeFlags, double* coordinates, float* unused,
                    double time, int set);
  // The size groups of a set (0 contact, 1 particles): regrouped every tenth
  // search (once for an all-rigid model), otherwise reused from `key` and
  // `index` (one uint32 per polygon each, owned by the caller).
  std::vector<ContactCollisionParam> calculateNewGroups(int32_t* active, int32_t* nodeFlags,
                                                        double* coordinates, float* unused,
                                                        uint32_t* key, uint32_t* index, double time,
                                                        int counter, int set, int requested);

  // Accessors.
  int32_t getNumPolygons() const { return numPolygons_; }
  int32_t getNumNodes() const { return numNodes_; }
  int32_t getNumFaces() const { return numFaces_; }
  int32_t getNumFaceNodes() const { return numFaceNodes_; }
  int32_t getCellCapacity() const { return cellCapacity_; }  // cells; the arrays hold 2 more
  // Default width, smallest width, largest width.
  std::array<float, 3> getWidthInfo() const { return {defaultWidth_, minWidth_, maxWidth_}; }
  float getTimerTotal();  // seconds
  void printTimerResult();
  bool isAllRigid() const { return allRigid_; }
  int getGroupCount(int set) const { return groupCount_[set]; }
  int getMaxGroupCount() const { return maxGroups_; }
  int getMinGroupCount() const { return minGroups_; }
  int getWidthBins() const { return widthBins_; }
  // Host copy of the group widths of a set (getGroupCount(set) values).
  const float* getGroupWidths(int set) const { return groupWidthsHost_ + set * kWidthBinLimit; }
  std::array<float, 6> getNodeBox() const { return nodeBox_; }  // min x, y, z, max x, y, z

  // Search state that Contact reads and writes.
  float& toleranceBudget() { return budget_; }
  int& velocityFactor() { return velocityFactor_; }
  int getMaxVelocityFactor() const { return maxVelocityFactor_; }
  bool& setupPending() { return setupPending_; }
  double& trackedSpeed() { return trackedSpeed_; }
  // Takes the search state of the copy the contact search works on (budget,
  // velocity factor, pending set-up, tracked speed): a copy on another device
  // then sizes its boxes and groups as that copy does.
  void followSearchState(const Poly& searched);

  // Device arrays.
  int32_t* getActive() { return dActive_; }
  int4* getPolygonList() { return dPolygons_; }
  float2* getParloc() { return dParloc_; }  // three per polygon
  float* getPenetration() { return dPene_; }
  float2* getCurvature() { return dCrv_; }
  int2* getElement() { return dElement_; }
  int32_t* getPart() { return dPart_; }
  int32_t* getPolygonFace() { return dPolyFace_; }
  int32_t* getPolygonFaceType() { return dPolyFaceType_; }
  int32_t* getFaceType() { return dFaceType_; }
  int32_t* getFaceNodes() { return dFaceNodes_; }
  int32_t* getFaceNodeStart() { return dFaceNodeStart_; }
  int32_t* getPolygonNodeStart() { return dPolyNodeStart_; }
  float4* getNormalArea() { return dNormalArea_; }
  float* getMaxAltitude() { return dAltitude_; }
  float4* getSpheres() { return dSpheres_; }
  float* getWidth() { return dWidth_; }
  float* getWidthStat() { return dWidthStat_; }
  float4* getCoord() { return dCoord_; }
  float4* getPrevCoord() { return dPrevCoord_; }
  double* getDoubleCoord() { return dDoubleCoord_; }
  uint32_t* getHashKey() { return dHashKey_; }
  uint32_t* getHashIndex() { return dHashIndex_; }
  float4* getSortedSpheres() { return dSortedSpheres_; }
  int32_t* getSortedActive() { return dSortedActive_; }
  uint32_t* getCellStart() { return dCellStart_; }
  uint32_t* getCellEnd() { return dCellEnd_; }
  cudaStream_t getStream(int k) { return streams_ != nullptr ? streams_[k] : nullptr; }
  cudaEvent_t getEvent(int k) { return events_ != nullptr ? events_[k] : nullptr; }
  CachedAllocator& getAllocator() { return allocator_; }

 private:
  template <class T>
  void allocate(T*& pointer, uint64_t count, int line);
  void allocateHostMemory(bool real);
  void allocateDeviceMemory(bool real);
  void setPolygonList(const int32_t* conn, const int32_t* edge);
  void calculatePolygonLists();
  float defaultPolygonWidth(const int32_t* active, const double* coordinates, double time) const;
  void calculateSmartGroups(int set, int requested, uint32_t* key, uint32_t* index);
  int balanceGroups(int g, int n);

  PolygonInitParam param_;
  int debugFlags_;
  int beta_;
  bool gpuInfo_;
  std::string gpuInfoPath_;
  DevicePlan plan_{};
  std::unique_ptr<Timer> setupTimer_;
  std::unique_ptr<Timer> groupTimer_;

  int32_t numNodes_ = 0, numFaces_ = 0, numPolygons_ = 0, numFaceNodes_ = 0;
  int32_t cellCapacity_ = 0;
  int maxGroups_ = 15, minGroups_ = 6;
  int groupCount_[kGroupSets] = {6, 6};
  int widthBins_ = kWidthBinLimit;
  float maxWidth_ = 0.0f, minWidth_ = 0.0f, defaultWidth_ = 0.0f;
  double lastSetupTime_ = -1e20;
  bool allRigid_ = false;
  bool regroupPending_[kGroupSets] = {true, true};
  bool prevCoordInitialised_ = false;
  float4* prevCoordHost_ = nullptr;  // updatePrevCoord's coordinates, pinned
  bool prevCoordPending_ = false;    // updatePrevCoord's coordinates wait for the next preparation
  std::array<float, 6> nodeBox_{};
  float budget_ = 0.0f;
  double trackedSpeed_ = 0.0;
  int velocityFactor_ = 1;
  int maxVelocityFactor_ = 8;
  bool setupPending_ = true;
  bool allocated_ = false;

  // The host arrays this instance page-locks, per operation (the arrays of
  // the step preparation, of the set-up upload and of an activity change),
  // and the arrays of its last coordinate and activity uploads.
  HostPageLocks preLocks_, setupLocks_, activityLocks_;
  const double* uploadedCoord_ = nullptr;
  const int32_t* uploadedActive_ = nullptr;

  // Page-locked and plain host arrays.
  int4* polygonsHost_ = nullptr;
  int32_t* binCountsHost_ = nullptr;
  int32_t* groupBoundsHost_ = nullptr;
  float* groupWidthsHost_ = nullptr;  // per set, kWidthBinLimit each
  float* widthRangeHost_ = nullptr;
  uint32_t* groupStartsHost_ = nullptr;
  uint32_t* groupEndsHost_ = nullptr;
  uint32_t* groupEndList_ = nullptr;  // page-locked ends before the upload
  cudaStream_t* streams_ = nullptr;
  cudaEvent_t* events_ = nullptr;

  // Device arrays.
  struct Block {
    void** pointer;
  };
  std::vector<Block> blocks_;
  int32_t* dActive_ = nullptr;
  int4* dPolygons_ = nullptr;
  float2* dParloc_ = nullptr;
  float* dPene_ = nullptr;
  float2* dCrv_ = nullptr;
  int2* dElement_ = nullptr;
  int32_t* dPart_ = nullptr;
  int32_t* dPolyFace_ = nullptr;
  int32_t* dPolyFaceType_ = nullptr;
  int32_t* dFaceType_ = nullptr;
  int32_t* dFaceNodes_ = nullptr;
  int32_t* dFaceNodeStart_ = nullptr;
  int32_t* dPolyNodeStart_ = nullptr;
  float4* dNormalArea_ = nullptr;
  float* dAltitude_ = nullptr;
  float4* dSpheres_ = nullptr;
  float* dWidth_ = nullptr;
  float* dWidthStat_ = nullptr;
  float4* dCoord_ = nullptr;
  float4* dPrevCoord_ = nullptr;
  double* dDoubleCoord_ = nullptr;  // not owned
  uint32_t* dHashKey_ = nullptr;
  uint32_t* dHashIndex_ = nullptr;
  float4* dSortedSpheres_ = nullptr;
  int32_t* dSortedActive_ = nullptr;
  uint32_t* dCellStart_ = nullptr;
  uint32_t* dCellEnd_ = nullptr;
  int32_t* dBinCounts_ = nullptr;
  uint32_t* dGroupEnds_ = nullptr;
  float* dGroupWidths_ = nullptr;

  CachedAllocator allocator_;
  CubStorage cubStorage_;
};
