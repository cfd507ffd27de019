// The contact points of the GPU contact search: every point sits on the
// element face behind its contact triangle at fixed face parametric
// coordinates (xi, eta). Every step the module evaluates the points' current
// positions from the face nodes and shape functions (double precision, then
// single precision for the search), keeps those of the previous step and
// tells which triangle owns each point.
//
// Points are numbered in the order of "ip_csup_ptr_pene": the points of
// triangle p are ptr(p) - 1 ... ptr(p + 1) - 2, triangle after triangle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/runtime.h"
#include "gpu/gpu_api.h"
#include "gpu/host_page_locks.h"
#include "gpu/module_params.h"

class Poly;

class Point {
 public:
  Point(ContactInitParam param, int debugFlags, int beta, bool gpuInfo,
        const std::string& gpuInfoPath);
  ~Point();
  Point(const Point&) = delete;
  Point& operator=(const Point&) = delete;

  void allocateHostMemory(bool real);
  // The seven device arrays and the sort pool under "src/point"; with
  // real = false only their sizes are recorded (prediction mode).
  void allocateDeviceMemory(bool real);
  uint64_t getAllocatedSize();  // MB
  int allocateMemory();
  // Keeps the polygon module and the GPU's double node coordinates, clears
  // the position arrays, uploads the parametric locations and builds the
  // point lists.
  int setDeviceMemoryInit(Poly* polygons, double* coordinates);
  // This step's positions on `stream`; `event` is recorded after them.
  int executeCalculatePoints(ContactPreParam param, cudaStream_t stream, cudaEvent_t event);
  // After a jump of the nodes: the positions at the moved coordinates become
  // the previous ones of the next step, on the device and in the solver
  // core's previous buffer, so the next search sees the step's own motion
  // and not the jump.
  int setPreviousCoordinates(const double* coordinates);
  int releaseMemory();

  int64_t getNumPoints() const { return numPoints_; }
  const std::vector<ContactFaceParam>& getFaceParams() const { return faceParams_; }
  int32_t* getOwner() { return dOwner_; }
  float2* getParloc() { return dParloc_; }
  int32_t* getPointOrder() { return dPointOrder_; }
  int32_t* getPointNodeStart() { return dPointNodeStart_; }
  float4* getPositions() { return dCurrent_; }
  float4* getPrevPositions() { return dPrevious_; }
  double* getDoublePositions() { return dDouble_; }

 private:
  template <class T>
  void allocate(T*& pointer, uint64_t count, int line);
  void calculateFaceParametricLocation();
  void calculatePointLists();

  ContactInitParam param_;
  int debugFlags_ = 0;
  int beta_ = 0;
  bool gpuInfo_ = false;
  std::string gpuInfoPath_;
  int64_t numPoints_ = 0;
  int32_t numPolygons_ = 0;
  int32_t numFaces_ = 0;
  Poly* polygons_ = nullptr;
  double* coord_ = nullptr;  // the GPU's double node coordinates, not owned
  bool allocated_ = false;
  bool firstStep_ = true;
  bool previousPending_ = false;
  double* dJumpCoord_ = nullptr;   // node coordinates of the jump, on its first use
  double* dJumpDouble_ = nullptr;  // the points' positions at them
  std::vector<ContactFaceParam> faceParams_;
  HostPageLocks locks_;

  struct Block {
    void** pointer;
  };
  std::vector<Block> blocks_;
  int32_t* dOwner_ = nullptr;
  float2* dParloc_ = nullptr;
  int32_t* dPointOrder_ = nullptr;
  int32_t* dPointNodeStart_ = nullptr;
  float4* dCurrent_ = nullptr;
  float4* dPrevious_ = nullptr;
  double* dDouble_ = nullptr;  // x, y, z per point
  CachedAllocator allocator_;
};
