// The GPU element module: the strain (execute1), stress (execute2) and force
// (execute3) passes of one solid element family on one GPU. The driver keeps
// one object per family describing the whole family and, after the element
// split, one object per GPU slice (a contiguous range of the family's
// elements) that owns the device copies of the slice's arrays. The model
// database keeps the master copies; the per-cycle records and the array get
// and set operations exchange them. Every operation of a slice object runs
// on its GPU's worker thread.
//
// The device computes every quantity with the CPU path's per-element bodies,
// on arrays in the host's point-major layout.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/runtime.h"
#include "gpu/device_plan.h"
#include "gpu/gpu_api.h"
#include "gpu/mat_interface.h"
#include "gpu/material_model.h"
#include "gpu/timer.h"

// Solid element families; the codes key the launchers, the repacker and the
// driver's per-family vectors.
enum class ElementType : int32_t {
  tetl = 1,
  hexl = 2,
  tetq = 3,
  hexq = 4,
  tetc = 5,
  hexc = 6,
  pril = 7,
  priq = 8,
  pric = 9,
};

// Width of a point's inverse-Jacobian record: 12 for the families with four
// parametric coordinates (tetl, tetq, tetc, priq, pric), else 9.
constexpr int32_t inverseJacobianWidth(ElementType type) {
  switch (type) {
    case ElementType::tetl:
    case ElementType::tetq:
    case ElementType::tetc:
    case ElementType::priq:
    case ElementType::pric:
      return 12;
    default:
      return 9;
  }
}

// The family's host arrays and counts (the model database's), cut per slice
// by the repacker.
struct ElemProcessInitParam {
  uint32_t* connectivity = nullptr;        // nn per element
  double* dxiDyRef = nullptr;              // w per point
  double* defGradInit = nullptr;           // 9 per point
  double* volumeInit = nullptr;            // per point
  double* shapeDerivatives = nullptr;      // the family's derivative table
  double* weights = nullptr;               // ngp
  double* stretch = nullptr;               // 6 per point
  double* stress = nullptr;                // 6 per point
  double* strain = nullptr;                // 6 per point
  double* sizeFactors = nullptr;           // 4 per element (hexc)
  double* elementSize = nullptr;           // per element
  double* elementStiffness = nullptr;      // 6 per element
  double* history = nullptr;               // from the slice's first history word
  float* dampingData = nullptr;            // 2 per element
  float* dampingStress = nullptr;          // 6 per point
  uint32_t* curveDirectory = nullptr;      // 10 per curve
  double* curveReals = nullptr;            // load-curve reals
  double* curveValues = nullptr;           // load-curve points
  uint32_t* elementPart = nullptr;         // per element
  int32_t* stateVariableCounts = nullptr;  // per material type
  uint32_t* partMaterial = nullptr;        // per part
  uint32_t* materialType = nullptr;        // per material
  double* partReals = nullptr;             // 1000 per part
  uint32_t* partEos = nullptr;             // per part
  uint32_t* historyStart = nullptr;        // per element, 1-based
  int32_t numElements = 0;
  int32_t historyLength = 0;
  int32_t stressOnGpu = 0;
  int32_t nodesPerElement = 0;
  int32_t pointsPerElement = 0;
  int32_t numNodes = 0;
  int32_t numCurves = 0;
  int32_t numMaterials = 0;
  int32_t firstElement = 0;
  int32_t stiffnessDamping = 0;
  int32_t returnDefGrad = 0;
  // Per element: 1 where the element starts from its initial deformation
  // gradient (the database's flags; the host applies F0 per element).
  int32_t* initialDefGradFlags = nullptr;
  // Per element: 1 where the element was restored from a state (the class's
  // restart flags; null: none restored). Its first update keeps its stress
  // and history, as on the host.
  int32_t* restoredFlags = nullptr;
  // The equation-of-state data the run starts from (null: the class keeps
  // none): at the slice's first point's pressure word, the energies eosHalf
  // words (the family's points) further on, as in StressParam. The device
  // starts from them, so that a restart or an initial energy is kept.
  double* eosData = nullptr;
  uint64_t eosHalf = 0;
};

// Per slice, from the driver: this GPU's coordinates and force accumulator.
struct GlobalInitParam {
  double* coordinates = nullptr;  // device, 3 per node
  double* nodeForces = nullptr;   // device, 3 per node
  Timer* timer = nullptr;
  int32_t debugFlags = 0;
  int32_t moduleSwitch = 0;
};

struct DefgradRuntimeParam {
  uint32_t* elementFail = nullptr;    // per element
  double* nodeCoordinates = nullptr;  // whole; carried, not read
  double* elementSize = nullptr;      // per element
  double* dxiDx = nullptr;            // w per point
  double* volume = nullptr;           // per point
  double* strainIncrement = nullptr;  // 6 per point
  double* history = nullptr;          // whole table
};

// eosData holds two halves of one word per point of the whole family: the
// pressures, then the internal energies. A slice's record points at its own
// first point's pressure word (the repacker moves it by the points ahead of
// the slice), so slice point q writes eosData[q] and
// eosData[eosHalf + q], eosHalf being the family's points;
// the slices of a family thus write disjoint words.
struct StressParam {
  uint32_t* elementFail = nullptr;       // per element
  double* stress = nullptr;              // 6 per point
  double* rotation = nullptr;            // 9 per point
  double* elementStiffness = nullptr;    // 6 per element
  double* materialParameters = nullptr;  // 200 per material
  double* eosParameters = nullptr;       // 50 per equation of state
  double* eosData = nullptr;             // pressure half, then energy half
  float* damage = nullptr;               // per point
  int32_t thermal = 0;
  int32_t extractDamage = 0;
  double dtPrevious = 0.0;
  double dt = 0.0;
  double time = 0.0;
  // The element body's checks and energy: the start time of the run, the
  // largest stress an update may leave (model units), and the host part
  // records (1000 per part; null: none), whose internal energy (real 12)
  // execute2 adds each group's energy to, as the CPU stage does.
  double startTime = 0.0;
  double stressRange = 0.0;
  double* partReals = nullptr;
  // Words from a point's pressure to its energy in eosData: the family's
  // point count (eosData points at the slice's first pressure word).
  uint64_t eosHalf = 0;
};

struct InternalForcesParam {
  double* stress = nullptr;    // 6 per point
  double* strain = nullptr;    // 6 per point
  double* defGrad = nullptr;   // 9 per point
  double* rotation = nullptr;  // 9 per point
  double* history = nullptr;   // whole table
  double time = 0.0;
  double dt = 0.0;
  double startTime = 0.0;
};

// One material group: consecutive elements of the slice with the same
// material and the same three part erosion limits.
struct MaterialParam {
  int32_t materialType = 0;
  int32_t materialIndex = 0;  // 0-based
  int32_t firstElement = 0;   // slice-relative
  int32_t numElements = 0;
  int32_t historyOffset = 0;  // from the slice's first history word
  int32_t stateVariables = 0;
  int32_t eosId = 0;
  int32_t eosOffset = 0;
  double strainLimit = 0.0;
  double volumetricStrainLimit = 0.0;
  double plasticStrainLimit = 0.0;
  int32_t part = 0;  // 1-based
  MatProperties properties{};
};

class ElementProcessing {
 public:
  ElementProcessing(ElementType type, int numberOfElementGpus, ElemProcessInitParam init,
                    GlobalInitParam global, std::string gpuInfoPath);
  ~ElementProcessing();
  ElementProcessing(const ElementProcessing&) = delete;
  ElementProcessing& operator=(const ElementProcessing&) = delete;

  void setDevicePlan(DevicePlan plan);
  // The registry the groups' models come from: the built models by default,
  // a stand-in in tests. Takes effect at the next getMaterialInfo.
  void setMaterialModels(MaterialModel registry) { registry_ = std::move(registry); }
  void getMaterialInfo(const ElemProcessInitParam& init);
  int allocateMemory();
  // Predicted device MB of the module (nothing is allocated).
  uint64_t getAllocatedSize();
  int setDeviceMemoryInit();

  int execute1(DefgradRuntimeParam param);
  int execute2(StressParam param);
  int execute3(InternalForcesParam param);

  int getDeviceMemoryArrayD(int code, double* host);
  int setDeviceMemoryArrayD(int code, double* host);
  int getDeviceMemoryArrayF(int code, float* host);
  int setDeviceMemoryArrayF(int code, float* host);
  // A whole 32-bit integer per-element array of the slice into the device
  // (code 20: the element failure flags).
  int setDeviceMemoryArrayI(int code, const int32_t* host);
  int getDeviceMemoryElementD(int code, int element, double* host);
  // Adds work to the point energies of one element (slice-relative), a share
  // 1/ngp to each point, each sum rounded to 32 bits as the host rounds it.
  int addElementEnergy(int element, double work);
  int setDeviceMemoryTemperature(double* host);

  int getNumElements() const { return ne_; }
  void getDampingEnergy(double* energy) const;
  // Seconds of the three timers, and of the strains and stress timers.
  void getTimerTotal(float& total, float& strainsAndStress) const;
  void printTimerResult() const;
  const ElemProcessInitParam& getInitParam() const { return init_; }
  int releaseMemory();

  const std::vector<MaterialParam>& materialGroups() const { return groups_; }
  // The energy sums of the last stress pass per block of kEnergyBlock
  // elements from each group's first element, the groups one after the
  // other in group order.
  const std::vector<double>& energyBlockSums() const { return energyBlockSums_; }
  // Adds the last stress pass's energy of each deformable group to its part
  // (real 12 of the 1000 per part), its block sums added in order from 0 as
  // the host stage adds a run's. The driver calls it on its own thread for
  // the slices in order, so slices sharing a part never write it at once.
  void addGroupEnergies(double* partReals) const;
  bool allRigid() const { return allRigid_; }

 private:
  void calcSizeParam();
  void allocateHostMemory();
  void allocateDeviceMemory();
  void calculateStress(const StressParam& param, const MaterialParam& group, cudaStream_t stream);
  void getDeviceMemory(const StressParam& param, const MaterialParam& group, cudaStream_t stream);
  void updateEosEnergy(const StressParam& param, int mode, cudaStream_t stream);
  void calculateInternalEnergy(cudaStream_t stream);
  void queueGroupEnergy(const MaterialParam& group, size_t index, cudaStream_t stream);
  void setDeviceMemory(const InternalForcesParam& param);
  void calculateInternalForces(const InternalForcesParam& param);

  // Set-up.
  ElementType type_;
  int numberOfElementGpus_ = 1;
  ElemProcessInitParam init_;
  GlobalInitParam global_;
  std::string gpuInfoPath_;
  DevicePlan plan_{};
  MaterialModel registry_;
  std::vector<MaterialParam> groups_;
  std::vector<int32_t> rigid_;

  // Sizes.
  int32_t ne_ = 0, ngp_ = 0, nn_ = 0, w_ = 9, slotsPerPoint_ = 1;
  int64_t npt_ = 0, nslot_ = 0, nnode_ = 0, nhist_ = 0, shapeWords_ = 0;
  int64_t curveDirectoryWords_ = 0, curveValueWords_ = 0;
  // The slice's first history word in the whole table, taken at construction:
  // the init record's host arrays may move when the database grows.
  int64_t historyFirst_ = 0;

  // Flags.
  bool firstCycle_ = true;
  bool allRigid_ = true;
  bool temperatureOnDevice_ = true;
  bool timingPending_ = true;
  bool initialDefGrad_ = true;
  bool defGradRowsCurrent_ = false;
  bool keepPressure_ = false;
  bool keepStiffness_ = false;
  int current_ = 0;
  bool fetched_[18] = {};
  double dampingEnergy_ = 0.0;

  // Device arrays of the slice.
  int32_t* dElementStatus = nullptr;
  int32_t* dInitialDefGradFlags = nullptr;  // per element
  int32_t* dRestoredFlags = nullptr;        // per element
  int32_t* dRigid = nullptr;
  uint32_t* dConnectivity = nullptr;
  double* dElementSize = nullptr;
  double* dSizeFactors = nullptr;
  double* dShapeDerivatives = nullptr;
  double* dDxiDyRef = nullptr;
  double* dDxiDx = nullptr;
  double* dDefGradInit = nullptr;
  double* dDefGrad = nullptr;
  double* dRotation = nullptr;
  double* dStretch = nullptr;
  double* dStretchWork = nullptr;
  double* dStrainIncrement[2] = {nullptr, nullptr};
  double* dStrain = nullptr;
  double* dStress = nullptr;
  double* dVolume = nullptr;
  double* dVolumeInit = nullptr;
  float* dPointEnergy = nullptr;
  float* dElementEnergy = nullptr;
  double* dScratch = nullptr;
  double* dDefGradRows = nullptr;
  uint32_t* dNodeStart = nullptr;
  uint32_t* dNodeEnd = nullptr;
  uint32_t* dSlotKey = nullptr;
  uint32_t* dSlotIndex = nullptr;
  uint32_t* dSlotPosition = nullptr;
  double* dSlotForces = nullptr;
  float* dDampingData = nullptr;
  float* dDampingStress = nullptr;
  float* dDampingEnergy = nullptr;
  // Material set (stresses on the GPU).
  double* dTemperature = nullptr;
  float* dDamageOut = nullptr;
  float* dPlasticStrainOut = nullptr;
  int32_t* dPointFailed = nullptr;
  float* dRegularizedStrain = nullptr;
  double* dHistory = nullptr;
  double* dPressure = nullptr;
  double* dElementStiffness = nullptr;
  int32_t* dCurveDirectory = nullptr;
  double* dCurveValues = nullptr;

  // Host side.
  std::vector<cudaStream_t> streams_;
  std::vector<cudaEvent_t> stressEvents_, copyEvents_;
  double* pinnedTemperature_ = nullptr;
  double* pinnedValues_ = nullptr;
  float* pinnedElement_ = nullptr;
  // A planned copy names its host array by code only: the host pool may
  // move its arrays between cycles, so each cycle's force record gives the
  // destination (plannedHost).
  struct MemTransfer {
    uint64_t count = 0;
    uint64_t elementSize = 0;
    const void* device = nullptr;
    int code = 0;
  };
  std::vector<MemTransfer> transferPlan_;
  // The stress pass's energy block sums (host) and each group's first block.
  std::vector<double> energyBlockSums_;
  std::vector<uint64_t> energyBlockFirst_;
  std::unique_ptr<Timer> strainsTimer_, stressTimer_, forcesTimer_;
  std::unique_ptr<CachedAllocator> sortAllocator_;

  // Set-up, strain and force passes (element_processing*.cpp).
  bool active() const { return ne_ > 0 && !allRigid_; }
  void copyOut(int code, const void* device, void* host, uint64_t count, int size);
  int getElementHistory(int element, double* host);
  int getElementLastForces(int element, double* host);
  void planTransfers(float forcePassMs, const InternalForcesParam& param);
  static void* plannedHost(int code, const InternalForcesParam& param);
  const double* stressCopySource(bool damping) const;
  std::string label_;  // family label of the timing rows
  bool allocated_ = false;
  cudaEvent_t statusUploaded_ = nullptr;
  double* dDampingElementEnergy = nullptr;  // per element, in double as the CPU stage sums
  double* dDampingBlockSums = nullptr;      // per block of the CPU stage's energy sum
  std::vector<double> dampingBlockSums_;
};

// Turns a whole-family record into the record of one slice: pointers moved
// to the slice's first element, counters rewritten; nothing is copied.
class ElementProcessingRepacker {
 public:
  ElemProcessInitParam repackInitParam(ElemProcessInitParam param, ElementType type, int start,
                                       int count) const;
  DefgradRuntimeParam repackDefgradParam(DefgradRuntimeParam param, ElementType type, int start,
                                         int pointsPerElement) const;
  StressParam repackStressParam(StressParam param, ElementType type, int start,
                                int pointsPerElement) const;
  InternalForcesParam repackInternalForceParam(InternalForcesParam param, ElementType type,
                                               int start, int pointsPerElement) const;
};
