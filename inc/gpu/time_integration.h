// The GPU time-integration module: the nodal part of a cycle on one GPU. The
// acceleration step sums the force sources into the nodal forces, hands the
// forces and masses of dependent nodes on to their masters level by level
// and divides by the masses; the integration step advances velocities and
// coordinates level by level, applies petrified nodes and symmetry walls and
// adds the external and damping work of the step. The model database keeps
// the master copies; the records carry its array addresses on every call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cub_storage.h"
#include "device/runtime.h"
#include "gpu/device_plan.h"
#include "gpu/gpu_api.h"
#include "gpu/timer.h"

// Topology and switches, once at creation (host arrays of the model
// database; node numbers and list positions 1-based).
struct TimeIntegrationInitParam {
  int32_t* splitPtr;       // "ip_split_ptr": numSplitRecords + 1 group-list starts
  int32_t* splitList;      // "ip_split_list": 12 ints per entry, int 1 node, int 2 group
  int32_t* jconFree;       // "ip_jcon_free": non-merged nodes by constraint level
  int32_t* jconNode;       // "ip_jcon_node": merged nodes by constraint level
  int32_t* nodeRigid;      // "ip_node_rigid"
  int32_t* icon1;          // "ip_icon1": n + 1 augmentation-list starts
  int32_t* icon2;          // "ip_icon2": master node per entry (0 = none)
  double* rcon2;           // "ip_rcon2": weight per entry
  int32_t* jcon1;          // "ip_jcon1": 2 ints per node, the first the merge-list start
  int32_t* jcon2;          // "ip_jcon2": target node per merge entry (0 = none)
  double* scon2;           // "ip_scon2": 3 weights per merge entry
  int32_t* symmPlaneNode;  // "ip_symm_plane_node": membership code 0..7
  double* symmPlaneDir;    // "ip_symm_plane_dir": 3 unit normals
  double* symmPlaneCoord;  // "ip_symm_plane_coord": a point of each plane
  int32_t numNodes;
  int32_t numMerges;         // merge-failure records; non-zero: mforce in use
  int32_t numLevels;         // constraint levels
  int32_t petrify;           // > 0: petrified nodes may exist
  int32_t rebar;             // non-zero: the host updates the velocities
  int32_t dampingForces;     // non-zero: dforce in use
  int32_t jforceOn;          // non-zero: jforce in use
  int32_t numMergedEntries;  // entries of the merged-node list
  int32_t numContacts;       // contact definitions
  int32_t numSplitRecords;
  int32_t selectiveMassScaling;  // non-zero: forces and masses only
  int32_t vectorMass;            // non-zero: directional added mass (3 per node) in the divisor
  int32_t cforceOn;              // non-zero: cforce in use
  int32_t symmetryPlane1, symmetryPlane2, symmetryPlane3;
  // Non-zero: cforce reaches free nodes too (particle contact), as on the host.
  int32_t cforceOnFreeNodes;
};

// Sent early in the acceleration stage so the copies overlap host work.
struct AccelerationSetupParam {
  int32_t* nodeFree;    // "ip_node_free"
  float* contactForce;  // "ip_csup_force", 3n floats
  double* eforce;       // "ip_node_eforce"
  double* dforce;       // "ip_node_dforce"
  double* jforce;       // "ip_node_jforce"
  double* mforce;       // "ip_node_mforce"
  double* cforce;       // "ip_node_cforce"
};

struct AccelerationParam {
  int32_t* jconPtrFree;  // "ip_jcon_ptr_free": numLevels + 1 level starts
  int32_t* jconPtrNode;  // "ip_jcon_ptr_node"
  int32_t* splitList;    // "ip_split_list"
  int32_t* splitData;    // "ip_split_idata": 10 ints per record, int 1 the group count
  int32_t* mergeState;   // "ip_merge_n2f": > 0 merge record, < 0 released
  double* mergeFail;     // "ip_merge_rfail": 20 per merge record
  double* nodeMass;      // "ip_node_mass"
  double* addMass;       // "ip_node_addmass"
  double* vecMass;       // "ip_node_vecmass": 3 per node
  float* contactMass;    // "ip_csup_addmass": numContacts per node
  double* acc;           // "ip_node_acc" (out)
  double* force;         // "ip_node_force" (in: internal forces; out: summed forces)
  double* massOut;       // n working masses (out)
  int32_t splitChanged;
  int32_t contactMassOn;
};

struct TimeintParam {
  int32_t* jconPtrFree;
  int32_t* jconPtrNode;
  int32_t* nodeBc;       // "ip_node_bc"
  int32_t* petrifyNode;  // "ip_petrify_node": 1-based nodes, ended by the first 0
  int32_t* mergeState;   // "ip_merge_n2f" (written back)
  double* acc;
  double* vel;           // "ip_node_velo" (written back)
  double* coord;         // "ip_node_coord" (written back)
  double* coordOld;      // "ip_node_old_coord" (out: coordinates before the step)
  double* petrifyCoord;  // "ip_petrify_coord"
  double* eforce;
  double* dforce;
  double* mforce;
  double* externalWork;  // running total, increased by the step's external work
  double* dampingWork;   // running total, decreased by the step's damping work
  double* velAbs;        // "ip_node_vabs" (written back)
  double velocityCap;    // largest nodal speed; not positive = no cap
  double dtPrev;
  double dt;
  int32_t petrifyChanged;
  int32_t coordChanged;  // the host moved coordinates this cycle: upload them
  // "ip_node_disp": the node displacements, advanced with the coordinates
  // (uploaded and written back).
  double* disp;
};

class TimeIntegration {
 public:
  TimeIntegration(TimeIntegrationInitParam init, int debugFlags, int betaValue,
                  std::string gpuInfoPath);
  ~TimeIntegration();
  TimeIntegration(const TimeIntegration&) = delete;
  TimeIntegration& operator=(const TimeIntegration&) = delete;

  void setDevicePlan(DevicePlan plan);
  int allocateMemory();
  // Predicted device MB (whole 2-MB units); nothing is allocated.
  uint64_t getAllocatedSize();
  uint64_t printAllocatedSize(std::FILE* file);
  // Keeps the driver's device coordinates of this GPU and uploads the topology.
  int setDeviceMemoryInit(double* coordinates);

  int* executeAccelerationSetup(AccelerationSetupParam param);
  int* executeAcceleration(AccelerationParam param);
  int* executeTimeIntegration(TimeintParam param);

  float getTimerTotal() const;
  void printTimerResult() const;
  int releaseMemory();

  const TimeIntegrationInitParam& getInitParam() const { return init_; }

 private:
  void allocateDeviceMemory(bool real);
  void pageLockSetup(const AccelerationSetupParam& param);
  void pageLockAcceleration(const AccelerationParam& param);
  void pageLockTimeIntegration(const TimeintParam& param);
  void calculateAcceleration(const AccelerationParam& param);
  void calculateTimeIntegration(const TimeintParam& param);
  void getDeviceMemory(const TimeintParam& param);
  // Set-up helpers: the 1-based topology made 0-based on the device, the
  // split lists staged, the slot runs of a scatter list found.
  void uploadTopology();
  void uploadSplitData();
  void buildScatterMap(const int32_t* targets, int64_t entries, uint32_t* runStart,
                       uint32_t* runEnd, uint32_t* slotOf);
  // The per-cycle parts of the two steps.
  void uploadSplitChanges(const AccelerationParam& param);
  void transferLevels(const AccelerationParam& param);
  void moveLevels(const TimeintParam& param);
  void petrifyNodes(const TimeintParam& param);
  // Page-locks `array` (count items of size bytes) unless it is the range
  // locked last for this field; a moved array's old range is given back.
  void lockHost(void*& locked, void* array, uint64_t count, int size);
  void destroyStreams();
  // Records a device block of count items (only its size, in prediction
  // mode); set-up clears and release frees every recorded block.
  template <class T>
  void allocate(T*& pointer, uint64_t count, int line);
  bool hasSplitData() const { return init_.numMerges > 0 && init_.numSplitRecords > 0; }

  TimeIntegrationInitParam init_;
  int debugFlags_ = 0;
  int betaValue_ = 0;
  std::string gpuInfoPath_;
  DevicePlan plan_{};
  std::unique_ptr<Timer> accelerationTimer_;
  std::unique_ptr<Timer> integrationTimer_;
  CachedAllocator allocator_;
  CubStorage cubStorage_;
  int streamCount_ = 6;
  cudaStream_t* streams_ = nullptr;
  cudaEvent_t* events_ = nullptr;
  float* pinnedWork_ = nullptr;  // the two work sums
  // With the host's arithmetic (gpuCpuArithmetic): the work sums of the
  // host's node blocks, two per block, summed in block order on the host.
  bool hostWorkSums_ = false;
  double* pinnedWorkBlocks_ = nullptr;
  int32_t* pinnedSplit_ = nullptr;  // 2 numSplitEntries + numSplitRecords ints
  int64_t petrifyCount_ = 0;
  bool petrifyUploaded_ = false;  // the petrified list went up at least once
  bool splitUploaded_ = false;    // the split groups went up at least once
  bool allocated_ = false;
  bool contactForceSent_ = false;  // dVel holds this cycle's contact forces
  struct DeviceBlock {
    void** pointer;
    uint64_t bytes;
  };
  std::vector<DeviceBlock> blocks_;
  // Host address each record field was page-locked at, by field.
  void* lockedSetup_[7] = {};
  void* lockedAcceleration_[9] = {};
  void* lockedIntegration_[11] = {};

  // Derived counts.
  int64_t n_ = 0, dofs_ = 0, numIcon_ = 0, numJcon_ = 0, numSplitEntries_ = 0;
  bool hasMerged_ = false;

  // Device arrays. Node-indexed arrays hold one spare entry (node n), the
  // target of a list entry without a node, which no real node receives.
  int32_t* dFreeList = nullptr;
  int32_t* dMergedList = nullptr;
  int32_t* dNodeBc = nullptr;
  int32_t* dMergeState = nullptr;
  int32_t* dRigid = nullptr;
  int32_t* dFree = nullptr;
  int32_t* dPetrifyNode = nullptr;
  int32_t* dSymmNode = nullptr;
  int32_t* dIcon1 = nullptr;
  int32_t* dIcon2 = nullptr;
  double* dRcon2 = nullptr;
  int32_t* dJcon1 = nullptr;
  int32_t* dJcon2 = nullptr;
  double* dScon2 = nullptr;
  double* dMergeFail = nullptr;
  double* dEforce = nullptr;
  double* dDforce = nullptr;
  double* dJforce = nullptr;
  double* dMforce = nullptr;
  double* dCforce = nullptr;
  double* dForce = nullptr;
  double* dAcc = nullptr;  // the force snapshot during the acceleration step
  double* dVel = nullptr;  // the float contact forces during the acceleration step
  double* dDisp = nullptr;
  double* dCoord = nullptr;  // the driver's, not owned
  double* dCoordOld = nullptr;
  double* dPetrifyCoord = nullptr;
  double* dMass = nullptr;
  double* dAddMass = nullptr;  // the mass snapshot after the mass sum
  double* dVecMass = nullptr;
  float* dContactMass = nullptr;
  double* dPlaneDir = nullptr;
  double* dPlanePoint = nullptr;
  double* dVelAbs = nullptr;
  float* dExtWork = nullptr;
  float* dDampWork = nullptr;
  double* dWorkBlocks = nullptr;  // 2 per block of node_update::kWorkBlockNodes nodes
  int32_t* dSplitPtr = nullptr;
  int32_t* dSplitNode = nullptr;
  int32_t* dSplitGroup = nullptr;
  int32_t* dSplitGroups = nullptr;
  float4* dSlots = nullptr;
  uint32_t* dSlotOf = nullptr;
  uint32_t* dTouched = nullptr;
  uint32_t* dRunStart = nullptr;
  uint32_t* dRunEnd = nullptr;
  float4* dMergeSlots = nullptr;
  uint32_t* dMergeSlotOf = nullptr;
  uint32_t* dMergeTouched = nullptr;
  uint32_t* dMergeRunStart = nullptr;
  uint32_t* dMergeRunEnd = nullptr;
  double* dMergeSlotsD = nullptr;
};
