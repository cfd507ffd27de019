// The strain pass (execute1) and the force pass (execute3) of the GPU
// element module.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "gpu/element_processing.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_element.h"

namespace {

constexpr const char* kTag = "src/element_processing";
constexpr int32_t kVolumetricErosion = 3;

}  // namespace

int ElementProcessing::execute1(DefgradRuntimeParam param) {
  if (!active()) return 0;
  std::fill(std::begin(fetched_), std::end(fetched_), false);
  current_ ^= 1;
  defGradRowsCurrent_ = false;
  if (firstCycle_) {
    __pageLockMemory(param.strainIncrement, 6 * npt_, sizeof(double), kTag, __LINE__);
    __pageLockMemory(param.volume, npt_, sizeof(double), kTag, __LINE__);
    __pageLockMemory(param.elementSize, ne_, sizeof(double), kTag, __LINE__);
    __pageLockMemory(param.elementFail, ne_, sizeof(uint32_t), kTag, __LINE__);
    __pageLockMemory(init_.weights, ngp_, sizeof(double), kTag, __LINE__);
    // The point volumes and strain increments the run starts from (a
    // restart's are those of its last cycle): an element failed before keeps
    // them, as no pass computes them again, and tetq measures its points
    // against the volumes.
    if (param.volume != nullptr)
      __copyArrayHtoD(npt_, sizeof(double), param.volume, dVolume, kTag, __LINE__);
    if (param.strainIncrement != nullptr)
      __copyArrayHtoD(6 * npt_, sizeof(double), param.strainIncrement,
                      dStrainIncrement[current_ ^ 1], kTag, __LINE__);
  }
  const int code = static_cast<int>(type_);
  ElementKernelArrays a;
  a.status = dElementStatus;
  a.rigid = dRigid;
  a.connectivity = dConnectivity;
  a.coordinates = global_.coordinates;
  a.shapeTable = dShapeDerivatives;
  a.dxiDyRef = dDxiDyRef;
  a.dxiDx = dDxiDx;
  a.volume = dVolume;
  a.volumeInit = dVolumeInit;
  a.defGrad = dDefGrad;
  a.defGradInit = initialDefGrad_ ? dDefGradInit : nullptr;
  a.initialFlags = dInitialDefGradFlags;
  a.sizeFactors = dSizeFactors;
  a.elementSize = dElementSize;
  a.rotation = dRotation;
  a.stretch = dStretch;
  a.strain = dStrain;
  a.increment = dStrainIncrement[current_];
  a.incrementPrevious = dStrainIncrement[current_ ^ 1];
  a.numElements = ne_;
  a.numNodes = static_cast<int32_t>(nnode_);

  // Jacobian pass: the element status first (failed elements are passed
  // over), then the Jacobian body on stream 0.
  strainsTimer_->startTimer(TimerType::compute);
  if (param.elementFail != nullptr)
    __copyArrayHtoDAsync(ne_, sizeof(int32_t), param.elementFail, dElementStatus, streams_[1], kTag,
                         __LINE__);
  __gpuErrorCheck(cudaEventRecord(statusUploaded_, streams_[1]), kTag, __LINE__);
  __gpuErrorCheck(cudaStreamWaitEvent(streams_[0], statusUploaded_, 0), kTag, __LINE__);
  if (type_ != ElementType::hexc && param.elementSize != nullptr)
    __copyArrayHtoDAsync(ne_, sizeof(double), param.elementSize, dElementSize, streams_[1], kTag,
                         __LINE__);
  kernelComputeDxdxi(a, init_.weights, firstCycle_, code, streams_[0]);
  // Strain pass: polar decomposition, increments, volumetric treatment and
  // accumulated strain, all in the strain body.
  kernelComputePolarDecomposition(a, code, streams_[0]);
  __gpuErrorCheck(cudaStreamSynchronize(streams_[0]), kTag, __LINE__);
  if (param.volume != nullptr)
    __copyArrayDtoHAsync(npt_, sizeof(double), dVolume, param.volume + 0, streams_[1], kTag,
                         __LINE__);
  if (type_ == ElementType::hexc && param.elementSize != nullptr)
    __copyArrayDtoHAsync(ne_, sizeof(double), dElementSize, param.elementSize, streams_[1], kTag,
                         __LINE__);
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
  strainsTimer_->stopTimer(TimerType::compute);

  if (init_.stressOnGpu == 0) {
    strainsTimer_->startTimer(TimerType::receive);
    if (param.strainIncrement != nullptr)
      __copyArrayDtoH(6 * npt_, sizeof(double), dStrainIncrement[current_], param.strainIncrement,
                      kTag, __LINE__);
    if (param.elementFail != nullptr) {
      __copyArrayDtoH(ne_, sizeof(int32_t), dElementStatus, param.elementFail, kTag, __LINE__);
      for (int32_t e = 0; e < ne_; ++e)
        if (static_cast<int32_t>(param.elementFail[e]) == kVolumetricErosion)
          std::printf("vol erosion: %d\n", e);
    }
    strainsTimer_->stopTimer(TimerType::receive);
  }
  return 0;
}

void ElementProcessing::setDeviceMemory(const InternalForcesParam& param) {
  if (firstCycle_) {
    __pageLockMemory(param.stress, 6 * npt_, sizeof(double), kTag, __LINE__);
    __pageLockMemory(param.strain, 6 * npt_, sizeof(double), kTag, __LINE__);
    __pageLockMemory(param.defGrad, 9 * npt_, sizeof(double), kTag, __LINE__);
    __pageLockMemory(param.rotation, 9 * npt_, sizeof(double), kTag, __LINE__);
    if (param.history != nullptr)
      __pageLockMemory(param.history + historyFirst_, nhist_, sizeof(double), kTag, __LINE__);
  }
  if (init_.stressOnGpu == 0 && param.stress != nullptr) {
    forcesTimer_->startTimer(TimerType::send);
    __copyArrayHtoD(6 * npt_, sizeof(double), param.stress, dStress, kTag, __LINE__);
    forcesTimer_->stopTimer(TimerType::send);
  }
}

int ElementProcessing::execute3(InternalForcesParam param) {
  if (!active()) return 0;
  setDeviceMemory(param);
  calculateInternalForces(param);
  firstCycle_ = false;
  return 0;
}

void ElementProcessing::calculateInternalForces(const InternalForcesParam& param) {
  forcesTimer_->startTimer(TimerType::compute);
  cudaEvent_t start = nullptr, stop = nullptr;
  if (firstCycle_) {
    __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
    __gpuErrorCheck(cudaEventCreate(&start), kTag, __LINE__);
    __gpuErrorCheck(cudaEventCreate(&stop), kTag, __LINE__);
    __gpuErrorCheck(cudaEventRecord(start, nullptr), kTag, __LINE__);
  }
  // One guard for adding and removing the damping stress, the CPU stage's:
  // nothing at the start time.
  const bool damping = init_.stiffnessDamping != 0 && param.time != param.startTime;
  const double* increment = dStrainIncrement[current_];
  // The host's copy of the stresses, as the stress pass left them (before
  // the damping stress): the planned stress transfer reads it. Without
  // damping nothing of this pass writes the stresses, so the transfer reads
  // them in place.
  if (init_.stressOnGpu != 0 && damping)
    __copyArrayDtoD(6 * npt_, sizeof(double), dStress, dScratch + 6 * npt_, kTag, __LINE__);
  dampingEnergy_ = 0.0;
  if (damping) {
    kernelStiffnessDampingAdd(dElementStatus, dRigid, dDampingData, increment, dVolume,
                              dDampingElementEnergy, dDampingStress, param.dt, dStress, ngp_, ne_);
    kernelDampingEnergyBlocks(dElementStatus, dRigid, dDampingElementEnergy, dDampingBlockSums,
                              ne_);
    __copyArrayDtoH(dampingBlockSums_.size(), sizeof(double), dDampingBlockSums,
                    dampingBlockSums_.data(), kTag, __LINE__);
    // The block sums in block order, as the CPU stage adds them.
    for (const double sum : dampingBlockSums_) dampingEnergy_ += sum;
  }
  __gpuErrorCheck(cudaDeviceSetCacheConfig(cudaFuncCachePreferShared), kTag, __LINE__);
  for (const MemTransfer& t : transferPlan_) {
    void* host = plannedHost(t.code, param);
    if (host == nullptr) continue;
    const void* source = t.code == 6 ? stressCopySource(damping) : t.device;
    __copyArrayDtoHAsync(t.count, static_cast<int>(t.elementSize), source, host, streams_[0], kTag,
                         __LINE__);
    fetched_[t.code] = true;
  }
  ElementKernelArrays a;
  a.status = dElementStatus;
  a.rigid = dRigid;
  a.connectivity = dConnectivity;
  a.shapeTable = dShapeDerivatives;
  a.dxiDx = dDxiDx;
  a.volume = dVolume;
  a.rotation = dRotation;
  a.stress = dStress;
  a.numElements = ne_;
  a.numNodes = static_cast<int32_t>(nnode_);
  const int32_t slots = slotsPerPoint_ * ngp_;
  kernelComputeInternalForces(a, dSlotPosition, dSlotForces, slots, static_cast<int>(type_),
                              streams_[1]);
  kernelSumForces(dNodeStart, dNodeEnd, dSlotKey, dSlotForces, global_.nodeForces,
                  static_cast<int32_t>(nnode_), streams_[1]);
  __gpuErrorCheck(cudaDeviceSetCacheConfig(cudaFuncCachePreferNone), kTag, __LINE__);
  if (firstCycle_) {
    __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
    __gpuErrorCheck(cudaEventRecord(stop, nullptr), kTag, __LINE__);
    __gpuErrorCheck(cudaEventSynchronize(stop), kTag, __LINE__);
    float ms = 0.0f;
    __gpuErrorCheck(cudaEventElapsedTime(&ms, start, stop), kTag, __LINE__);
    __gpuErrorCheck(cudaEventDestroy(start), kTag, __LINE__);
    __gpuErrorCheck(cudaEventDestroy(stop), kTag, __LINE__);
    planTransfers(ms, param);
  }
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
  if (damping) {
    kernelStiffnessDampingRemove(dElementStatus, dRigid, dDampingData, dDampingStress, dStress,
                                 ngp_, ne_);
    // The CPU stage leaves (s + d) - d in the stress it keeps: so does the
    // host's copy, also over the planned transfer of the stresses.
    if (param.stress != nullptr)
      __copyArrayDtoH(6 * npt_, sizeof(double), dStress, param.stress, kTag, __LINE__);
  }
  forcesTimer_->stopTimer(TimerType::compute);
}

// Where the planned stress transfer reads: the copy taken before the
// damping stress was added, or the stresses themselves in a pass without it.
const double* ElementProcessing::stressCopySource(bool damping) const {
  return damping ? dScratch + 6 * npt_ : dStress;
}

// The host array of a planned copy in this cycle's force record: point-major
// F (2), the stress copy (6), R (1), strain (7).
void* ElementProcessing::plannedHost(int code, const InternalForcesParam& param) {
  switch (code) {
    case 2:
      return param.defGrad;
    case 6:
      return param.stress;
    case 1:
      return param.rotation;
    case 7:
      return param.strain;
    default:
      return nullptr;
  }
}

// The transfers that fit behind the force pass (1.1 times its time), tried
// in priority order, each timed once on its own.
void ElementProcessing::planTransfers(float forcePassMs, const InternalForcesParam& param) {
  transferPlan_.clear();
  // A device without a copy engine runs each copy between the kernels: no
  // transfer hides behind the force pass, and the host fetches every array
  // when it reads it.
  int device = 0, engines = 0;
  __gpuErrorCheck(cudaGetDevice(&device), kTag, __LINE__);
  __gpuErrorCheck(cudaDeviceGetAttribute(&engines, cudaDevAttrAsyncEngineCount, device), kTag,
                  __LINE__);
  if (engines == 0) return;
  struct Candidate {
    bool wanted;
    MemTransfer transfer;
  };
  const Candidate candidates[4] = {
      {init_.returnDefGrad != 0 && param.defGrad != nullptr,
       {uint64_t(9 * npt_), sizeof(double), dDefGrad, 2}},
      {init_.stressOnGpu != 0 && param.stress != nullptr,
       {uint64_t(6 * npt_), sizeof(double),
        stressCopySource(init_.stiffnessDamping != 0 && param.time != param.startTime), 6}},
      {param.rotation != nullptr, {uint64_t(9 * npt_), sizeof(double), dRotation, 1}},
      {param.strain != nullptr, {uint64_t(6 * npt_), sizeof(double), dStrain, 7}},
  };
  double budget = 1.1 * forcePassMs;
  for (const Candidate& c : candidates) {
    if (!c.wanted) continue;
    cudaEvent_t start = nullptr, stop = nullptr;
    __gpuErrorCheck(cudaEventCreate(&start), kTag, __LINE__);
    __gpuErrorCheck(cudaEventCreate(&stop), kTag, __LINE__);
    __gpuErrorCheck(cudaEventRecord(start, nullptr), kTag, __LINE__);
    __copyArrayDtoHAsync(c.transfer.count, static_cast<int>(c.transfer.elementSize),
                         c.transfer.device, plannedHost(c.transfer.code, param), streams_[0], kTag,
                         __LINE__);
    __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
    __gpuErrorCheck(cudaEventRecord(stop, nullptr), kTag, __LINE__);
    __gpuErrorCheck(cudaEventSynchronize(stop), kTag, __LINE__);
    float ms = 0.0f;
    __gpuErrorCheck(cudaEventElapsedTime(&ms, start, stop), kTag, __LINE__);
    __gpuErrorCheck(cudaEventDestroy(start), kTag, __LINE__);
    __gpuErrorCheck(cudaEventDestroy(stop), kTag, __LINE__);
    if (budget - ms > 0.0) {
      transferPlan_.push_back(c.transfer);
      budget -= ms;
    }
  }
}
