// The per-cycle steps of the GPU time-integration module: the acceleration
// set-up and acceleration step, and the integration step with its
// read-back. Uploads run on stream 1, kernels on stream 0, downloads on
// streams 1 and 2, ordered by events 0, 1 and 2.
#include <algorithm>

#include "gpu/gpu_error.h"
#include "gpu/kernel_acceleration.h"
#include "gpu/kernel_mass_scaling.h"
#include "gpu/kernel_node_coord.h"
#include "gpu/kernel_reduction.h"
#include "gpu/kernel_vector_operations.h"
#include "gpu/time_integration.h"
#include "time_integration.h"

namespace {

constexpr const char* kTag = "src/time_integration";

template <class T>
void upload(const T* host, T* device, uint64_t count, cudaStream_t stream, int line) {
  if (host != nullptr && device != nullptr && count > 0)
    __copyArrayHtoDAsync(count, sizeof(T), host, device, stream, kTag, line);
}

template <class T>
void download(const T* device, T* host, uint64_t count, cudaStream_t stream, int line) {
  if (host != nullptr && device != nullptr && count > 0)
    __copyArrayDtoHAsync(count, sizeof(T), device, host, stream, kTag, line);
}

template <class T>
void copy(const T* from, T* to, uint64_t count, cudaStream_t stream, int line) {
  if (from != nullptr && to != nullptr && count > 0)
    __copyArrayDtoDAsync(count, sizeof(T), from, to, stream, kTag, line);
}

void record(cudaEvent_t event, cudaStream_t stream, int line) {
  __gpuErrorCheck(cudaEventRecord(event, stream), kTag, line);
}

void wait(cudaStream_t stream, cudaEvent_t event, int line) {
  __gpuErrorCheck(cudaStreamWaitEvent(stream, event, 0), kTag, line);
}

void synchronize(cudaStream_t stream, int line) {
  __gpuErrorCheck(cudaStreamSynchronize(stream), kTag, line);
}

void synchronize_device(int line) {
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, line);
}

// Level l's part of a 1-based level list (positions ptr(l) .. ptr(l + 1) - 1),
// kept inside the first `limit` entries.
struct LevelRange {
  int64_t first = 0;
  int count = 0;
};

LevelRange level_range(const int32_t* ptr, int32_t level, int64_t limit) {
  if (ptr == nullptr) return {};
  const int64_t first = std::clamp<int64_t>(ptr[level - 1] - 1, 0, limit);
  const int64_t end = std::clamp<int64_t>(ptr[level] - 1, first, limit);
  return {first, static_cast<int>(end - first)};
}

}  // namespace

void TimeIntegration::lockHost(void*& locked, void* array, uint64_t count, int size) {
  if (array == nullptr || count == 0 || array == locked) return;
  // The database moves an array when its pool grows: the old range is given
  // back before the new one is locked.
  if (locked != nullptr) __pageUnlockMemory(locked, kTag, __LINE__);
  __pageLockMemory(array, count, size, kTag, __LINE__);
  locked = array;
}

// ---- Acceleration ---------------------------------------------------------------------------

void TimeIntegration::pageLockSetup(const AccelerationSetupParam& p) {
  void** l = lockedSetup_;
  lockHost(l[0], p.nodeFree, n_, sizeof(int32_t));
  lockHost(l[1], p.eforce, dofs_, sizeof(double));
  if (init_.numContacts > 0) lockHost(l[2], p.contactForce, dofs_, sizeof(float));
  if (init_.dampingForces != 0) lockHost(l[3], p.dforce, dofs_, sizeof(double));
  if (init_.jforceOn != 0) lockHost(l[4], p.jforce, dofs_, sizeof(double));
  if (init_.numMerges > 0) lockHost(l[5], p.mforce, dofs_, sizeof(double));
  if (init_.cforceOn != 0) lockHost(l[6], p.cforce, dofs_, sizeof(double));
}

int* TimeIntegration::executeAccelerationSetup(AccelerationSetupParam param) {
  if (n_ == 0 || !allocated_) return nullptr;
  pageLockSetup(param);
  accelerationTimer_->startTimer(TimerType::send);
  cudaStream_t s1 = streams_[1];
  upload(param.nodeFree, dFree, n_, s1, __LINE__);
  upload(param.eforce, dEforce, dofs_, s1, __LINE__);
  // The contact forces travel as floats in the velocity buffer.
  contactForceSent_ = init_.numContacts > 0 && param.contactForce != nullptr;
  if (contactForceSent_)
    upload(param.contactForce, reinterpret_cast<float*>(dVel), dofs_, s1, __LINE__);
  if (init_.dampingForces != 0) upload(param.dforce, dDforce, dofs_, s1, __LINE__);
  if (init_.jforceOn != 0) upload(param.jforce, dJforce, dofs_, s1, __LINE__);
  if (init_.numMerges > 0) upload(param.mforce, dMforce, dofs_, s1, __LINE__);
  if (init_.cforceOn != 0) upload(param.cforce, dCforce, dofs_, s1, __LINE__);
  return nullptr;
}

void TimeIntegration::pageLockAcceleration(const AccelerationParam& p) {
  void** l = lockedAcceleration_;
  const bool lumped = init_.selectiveMassScaling == 0;
  if (init_.numMergedEntries != 0) lockHost(l[0], p.mergeState, n_, sizeof(int32_t));
  if (init_.numMerges > 0) lockHost(l[1], p.mergeFail, 20ULL * init_.numMerges, sizeof(double));
  lockHost(l[2], p.nodeMass, n_, sizeof(double));
  lockHost(l[3], p.addMass, n_, sizeof(double));
  if (lumped && init_.vectorMass != 0) lockHost(l[4], p.vecMass, dofs_, sizeof(double));
  if (init_.numContacts > 0) lockHost(l[5], p.contactMass, n_ * init_.numContacts, sizeof(float));
  if (lumped) lockHost(l[6], p.acc, dofs_, sizeof(double));
  lockHost(l[7], p.force, dofs_, sizeof(double));
  lockHost(l[8], p.massOut, n_, sizeof(double));
}

int* TimeIntegration::executeAcceleration(AccelerationParam param) {
  if (n_ == 0 || !allocated_) return nullptr;
  pageLockAcceleration(param);
  calculateAcceleration(param);
  return nullptr;
}

// After a change of the split data: the copy count of every split record
// (the highest copy number, so that the 0-based groups 0 .. count - 1 are
// the host's copy numbers 1 .. count) and the 0-based group of every entry.
void TimeIntegration::uploadSplitChanges(const AccelerationParam& p) {
  if (pinnedSplit_ == nullptr || p.splitData == nullptr || p.splitList == nullptr) return;
  const int64_t entries = numSplitEntries_, records = init_.numSplitRecords;
  int32_t* groups = pinnedSplit_ + entries;
  int32_t* perRecord = pinnedSplit_ + 2 * entries;
  for (int64_t r = 0; r < records; ++r) perRecord[r] = p.splitData[10 * r];
  for (int64_t e = 0; e < entries; ++e) groups[e] = p.splitList[12 * e + 1] - 1;
  upload(perRecord, dSplitGroups, records, streams_[1], __LINE__);
  upload(groups, dSplitGroup, entries, streams_[1], __LINE__);
  splitUploaded_ = true;
}

void TimeIntegration::calculateAcceleration(const AccelerationParam& p) {
  cudaStream_t s0 = streams_[0], s1 = streams_[1];
  cudaEvent_t* e = events_;
  const int n = static_cast<int>(n_);
  const bool lumped = init_.selectiveMassScaling == 0;
  const bool vectorMass = lumped && init_.vectorMass != 0;
  // 1-2: the force sum.
  synchronize(s1, __LINE__);
  accelerationTimer_->stopTimer(TimerType::send);
  upload(p.force, dForce, dofs_, s0, __LINE__);
  accelerationTimer_->startTimer(TimerType::compute);
  kernelAccAddForces(dFree, contactForceSent_ ? reinterpret_cast<const float*>(dVel) : nullptr,
                     dEforce, dDforce, dJforce, dMforce, dCforce, dForce,
                     contactForceSent_ ? init_.numContacts : 0, init_.dampingForces, init_.jforceOn,
                     init_.numMerges > 0 ? 1 : 0, init_.cforceOn, init_.cforceOnFreeNodes, n, s0);
  contactForceSent_ = false;
  // 3-4: the failure table, merge states and masses go up meanwhile.
  if (init_.numMerges > 0) upload(p.mergeFail, dMergeFail, 20ULL * init_.numMerges, s1, __LINE__);
  if (!hasSplitData()) copy(dForce, dAcc, dofs_, s0, __LINE__);
  record(e[0], s0, __LINE__);
  if (init_.numMergedEntries != 0) {
    upload(p.mergeState, dMergeState, n_, s1, __LINE__);
    record(e[2], s1, __LINE__);
  }
  upload(p.nodeMass, dMass, n_, s1, __LINE__);
  upload(p.addMass, dAddMass, n_, s1, __LINE__);
  if (init_.numContacts > 0)
    upload(p.contactMass, dContactMass, n_ * init_.numContacts, s1, __LINE__);
  record(e[1], s1, __LINE__);
  // 5: the forces of split-node groups, then the snapshot.
  if (hasSplitData()) {
    // The first step reads the split data too: a run that starts from a
    // restart dump may hold copy groups before any change.
    if (p.splitChanged != 0 || !splitUploaded_) {
      uploadSplitChanges(p);
      record(e[2], s1, __LINE__);
    }
    wait(s0, e[2], __LINE__);
    kernelAccMergeForces(dSplitPtr, dSplitGroups, dSplitNode, dSplitGroup, dMergeState, dForce,
                         init_.numSplitRecords, s0);
    copy(dForce, dAcc, dofs_, s0, __LINE__);
    record(e[0], s0, __LINE__);
  }
  // 6: the masses, then their snapshot.
  wait(s0, e[1], __LINE__);
  kernelAccSumMasses(dMass, dAddMass, dContactMass, dContactMass != nullptr ? p.contactMassOn : 0,
                     init_.numContacts, n, s0);
  copy(dMass, dAddMass, n_, s0, __LINE__);
  __gpuErrorCheck(cudaEventSynchronize(e[0]), kTag, __LINE__);
  synchronize_device(__LINE__);
  // 7: the hand-over through the levels.
  transferLevels(p);
  // 8-9: the accelerations.
  if (vectorMass) {
    upload(p.vecMass, dVecMass, dofs_, s1, __LINE__);
    record(e[0], s1, __LINE__);
  }
  synchronize(s0, __LINE__);
  __gpuErrorCheck(cudaEventSynchronize(e[0]), kTag, __LINE__);
  accelerationTimer_->stopTimer(TimerType::compute);
  accelerationTimer_->startTimer(TimerType::receive);
  if (lumped) {
    kernelRegularMassScaling(dForce, dMass, dVecMass, dAcc, vectorMass ? 1 : 0, n, s0);
    record(e[0], s0, __LINE__);
  }
  // 10: the read-back.
  download(dMass, p.massOut, n_, s1, __LINE__);
  download(dForce, p.force, dofs_, s1, __LINE__);
  if (init_.numMerges > 0) download(dMergeFail, p.mergeFail, 20ULL * init_.numMerges, s1, __LINE__);
  if (lumped) {
    wait(s0, e[0], __LINE__);
    download(dAcc, p.acc, dofs_, s0, __LINE__);
  }
  synchronize_device(__LINE__);
  accelerationTimer_->stopTimer(TimerType::receive);
}

// From the last level to the first: the free-list nodes hand their force
// shares to their augmentation masters, then the released merged nodes do,
// the connection slots are summed, the merged nodes hand force and mass to
// their merge targets and the merge slots are summed. All on stream 0.
void TimeIntegration::transferLevels(const AccelerationParam& p) {
  cudaStream_t s0 = streams_[0];
  const int n = static_cast<int>(n_);
  const uint64_t nodes = n_ + 1;
  for (int32_t level = init_.numLevels; level >= 1; --level) {
    const LevelRange free = level_range(p.jconPtrFree, level, n_);
    const LevelRange merged = hasMerged_ ? level_range(p.jconPtrNode, level, n_) : LevelRange{};
    kernelSetMemFloat(reinterpret_cast<float*>(dSlots), 4 * numIcon_, s0, 0.0f);
    kernelSetMemUint(dTouched, 0, nodes, s0);
    if (numJcon_ > 0) {
      kernelSetMemDouble(dMergeSlotsD, numJcon_, s0, 0.0);
      kernelSetMemFloat(reinterpret_cast<float*>(dMergeSlots), 4 * numJcon_, s0, 0.0f);
      kernelSetMemUint(dMergeTouched, 0, nodes, s0);
    }
    if (free.count > 0)
      kernelAccNonMerged(dFreeList + free.first, dFree, dIcon1, dIcon2, dRcon2, dTouched, dSlotOf,
                         dSlots, dForce, dAcc, free.count, s0);
    if (merged.count > 0) {
      const int32_t* list = dMergedList + merged.first;
      kernelAccReleasedMerged(list, dMergeState, dFree, dIcon1, dIcon2, dRcon2, dTouched, dSlotOf,
                              dSlots, dForce, dAcc, merged.count, s0);
      kernelAccSum(dRunStart, dRunEnd, dTouched, nullptr, dSlots, nullptr, dForce, n, s0);
      kernelAccMerged(list, dMergeState, dFree, dJcon1, dJcon2, dScon2, dMass, dAddMass,
                      dMergeTouched, dMergeSlotOf, dMergeSlotsD, dMergeSlots, dForce, dMergeFail,
                      merged.count, s0);
      if (numJcon_ > 0)
        kernelAccSum(dMergeRunStart, dMergeRunEnd, dMergeTouched, dMergeSlotsD, dMergeSlots, dMass,
                     dForce, n, s0);
    } else {
      kernelAccSum(dRunStart, dRunEnd, dTouched, nullptr, dSlots, nullptr, dForce, n, s0);
    }
  }
}

// ---- Time integration -----------------------------------------------------------------------

void TimeIntegration::pageLockTimeIntegration(const TimeintParam& p) {
  void** l = lockedIntegration_;
  lockHost(l[0], p.nodeBc, n_, sizeof(int32_t));
  if (init_.numMergedEntries != 0) lockHost(l[1], p.mergeState, n_, sizeof(int32_t));
  if (init_.rebar == 0) lockHost(l[2], p.acc, dofs_, sizeof(double));
  lockHost(l[3], p.vel, dofs_, sizeof(double));
  lockHost(l[4], p.coord, dofs_, sizeof(double));
  lockHost(l[5], p.coordOld, dofs_, sizeof(double));
  if (init_.petrify > 0) {
    lockHost(l[6], p.petrifyNode, n_, sizeof(int32_t));
    lockHost(l[7], p.petrifyCoord, dofs_, sizeof(double));
  }
  lockHost(l[8], p.eforce, dofs_, sizeof(double));
  lockHost(l[9], p.velAbs, n_, sizeof(double));
  lockHost(l[10], p.disp, dofs_, sizeof(double));
}

int* TimeIntegration::executeTimeIntegration(TimeintParam param) {
  if (n_ == 0 || !allocated_) return nullptr;
  pageLockTimeIntegration(param);
  calculateTimeIntegration(param);
  getDeviceMemory(param);
  return nullptr;
}

void TimeIntegration::calculateTimeIntegration(const TimeintParam& p) {
  cudaStream_t s0 = streams_[0], s1 = streams_[1], s2 = streams_[2];
  cudaEvent_t* e = events_;
  const int n = static_cast<int>(n_);
  // 1-2: the uploads, and the coordinates the step starts from (after the
  // host's own coordinates when it changed them).
  integrationTimer_->startTimer(TimerType::send);
  if (p.coordChanged != 0) {
    upload(p.coord, dCoord, dofs_, s1, __LINE__);
    record(e[1], s1, __LINE__);
  }
  upload(p.nodeBc, dNodeBc, n_, s1, __LINE__);
  upload(p.vel, dVel, dofs_, s1, __LINE__);
  // Tied nodes take their masters' accelerations in the moves: the host's
  // accelerations go up for them too, and come back after the step.
  if (init_.rebar == 0 || hasMerged_) upload(p.acc, dAcc, dofs_, s1, __LINE__);
  upload(p.disp, dDisp, dofs_, s1, __LINE__);
  wait(s2, e[1], __LINE__);
  download(dCoord, p.coordOld, dofs_, s2, __LINE__);
  wait(s0, e[1], __LINE__);
  copy(dCoord, dCoordOld, dofs_, s0, __LINE__);
  kernelSetMemFloat(dExtWork, n_, s0, 0.0f);
  kernelSetMemFloat(dDampWork, n_, s0, 0.0f);
  synchronize(s0, __LINE__);
  synchronize(s1, __LINE__);
  synchronize(s2, __LINE__);
  integrationTimer_->stopTimer(TimerType::send);
  integrationTimer_->startTimer(TimerType::compute);
  // 3-4: velocities, then the moves by levels.
  if (init_.rebar == 0)
    kernelNodeVelocity(dNodeBc, dRigid, dVel, dAcc, n, s0, p.velocityCap, 0.5 * (p.dtPrev + p.dt));
  moveLevels(p);
  // 5: the external forces of the work go up meanwhile.
  if (p.dt > 0.0) upload(p.eforce, dEforce, dofs_, s2, __LINE__);
  // 6-7: petrified nodes and symmetry walls.
  petrifyNodes(p);
  const int32_t planes[3] = {init_.symmetryPlane1, init_.symmetryPlane2, init_.symmetryPlane3};
  for (int j = 0; j < 3; ++j)
    if (planes[j] != 0)
      kernelNodeSymmetryWall(dSymmNode, dRigid, dVel, dCoord, dCoordOld, dPlanePoint, dPlaneDir, j,
                             n, s0);
  record(e[0], s0, __LINE__);
  // 8: the work of the step.
  if (p.dt > 0.0) {
    synchronize(s2, __LINE__);
    if (hostWorkSums_)
      kernelNodeExternalWorkBlocks(dCoord, dCoordOld, dEforce, dDforce, dVelAbs, dWorkBlocks, p.dt,
                                   init_.dampingForces, n, s0);
    else
      kernelNodeExternalWork(dCoord, dCoordOld, dEforce, dDforce, dVelAbs, dExtWork, p.dt,
                             dDampWork, init_.dampingForces, n, s0);
  }
  record(e[1], s0, __LINE__);
}

// The moves in the host's level order: the release of the merges whose
// master became free over all levels first, then level by level the
// displacements of the free-list nodes and the released merged nodes, the
// merged nodes' moves and the free-list nodes' moves.
void TimeIntegration::moveLevels(const TimeintParam& p) {
  cudaStream_t s0 = streams_[0];
  const int32_t levels = init_.numLevels;
  const double dt = p.dt;
  if (hasMerged_)
    for (int32_t level = 1; level <= levels; ++level) {
      const LevelRange merged = level_range(p.jconPtrNode, level, n_);
      if (merged.count > 0)
        kernelNodeCoordMergedFailed(dMergedList + merged.first, dMergeState, dFree, dJcon1, dJcon2,
                                    merged.count, s0);
    }
  for (int32_t level = 1; level <= levels; ++level) {
    const LevelRange free = level_range(p.jconPtrFree, level, n_);
    const LevelRange merged = hasMerged_ ? level_range(p.jconPtrNode, level, n_) : LevelRange{};
    const int32_t* freeList = dFreeList + free.first;
    const int32_t* mergedList = hasMerged_ ? dMergedList + merged.first : nullptr;
    if (free.count > 0)
      kernelNodeDisplace(freeList, dNodeBc, nullptr, dVel, dDisp, dt, free.count, s0);
    if (merged.count > 0) {
      kernelNodeDisplace(mergedList, dNodeBc, dMergeState, dVel, dDisp, dt, merged.count, s0);
      kernelNodeCoordMerged(mergedList, dNodeBc, dMergeState, dFree, dIcon1, dIcon2, dt, dRcon2,
                            dJcon1, dJcon2, dScon2, dCoord, dVel, dDisp, dAcc, merged.count, s0);
    }
    if (free.count > 0)
      kernelNodeCoordNonMerged(freeList, dNodeBc, dRigid, dFree, dIcon1, dIcon2, dt, dRcon2, dCoord,
                               dVel, free.count, s0);
  }
}

// The petrified list goes up when it changed (and on the first step): its
// leading entries up to the first 0, at most n, take their frozen
// coordinates.
void TimeIntegration::petrifyNodes(const TimeintParam& p) {
  if (init_.petrify <= 0) return;
  cudaStream_t s1 = streams_[1];
  if ((p.petrifyChanged != 0 || !petrifyUploaded_) && p.petrifyNode != nullptr) {
    int64_t count = 0;
    while (count < n_ && p.petrifyNode[count] != 0) ++count;
    petrifyCount_ = count;
    upload(p.petrifyNode, dPetrifyNode, count, s1, __LINE__);
    petrifyUploaded_ = true;
  }
  if (petrifyCount_ == 0) return;
  upload(p.petrifyCoord, dPetrifyCoord, 3 * petrifyCount_, s1, __LINE__);
  synchronize(s1, __LINE__);
  kernelNodePetrify(dPetrifyNode, dCoord, dPetrifyCoord, static_cast<int>(petrifyCount_),
                    streams_[0]);
}

// The results of the step go back; the host clears its per-cycle forces
// while the copies run, then the work sums of the step are added.
void TimeIntegration::getDeviceMemory(const TimeintParam& p) {
  cudaStream_t s0 = streams_[0], s1 = streams_[1];
  cudaEvent_t* e = events_;
  const int n = static_cast<int>(n_);
  const bool work = p.dt > 0.0;
  const bool damping = init_.dampingForces != 0;
  __gpuErrorCheck(cudaEventSynchronize(e[0]), kTag, __LINE__);
  integrationTimer_->stopTimer(TimerType::compute);
  integrationTimer_->startTimer(TimerType::receive);
  if (init_.numMergedEntries != 0) download(dMergeState, p.mergeState, n_, s1, __LINE__);
  if (hasMerged_) download(dAcc, p.acc, dofs_, s1, __LINE__);
  download(dVel, p.vel, dofs_, s1, __LINE__);
  download(dCoord, p.coord, dofs_, s1, __LINE__);
  download(dDisp, p.disp, dofs_, s1, __LINE__);
  __gpuErrorCheck(cudaEventSynchronize(e[1]), kTag, __LINE__);
  // With the host's arithmetic the block sums go back and are added in
  // block order, as the host adds its own; else the device sums in single
  // precision.
  const bool blocks = work && hostWorkSums_;
  const float* extSum = work && !hostWorkSums_
                            ? kernelReductionCubFloatAddAsync(dExtWork, cubStorage_, n, s0)
                            : nullptr;
  const float* dampSum = work && damping && !hostWorkSums_
                             ? kernelReductionCubFloatAddAsync(dDampWork, cubStorage_, n, s0)
                             : nullptr;
  download(dVelAbs, p.velAbs, n_, s0, __LINE__);
  reset_external_force_vector_();
  download(extSum, pinnedWork_, 1, s0, __LINE__);
  download(dampSum, pinnedWork_ + 1, 1, s0, __LINE__);
  if (blocks) download(dWorkBlocks, pinnedWorkBlocks_, 2 * workBlockCount(n_), s0, __LINE__);
  synchronize(s0, __LINE__);
  if (blocks && pinnedWorkBlocks_ != nullptr) {
    double total[2] = {0.0, 0.0};
    for (int64_t b = 0; b < workBlockCount(n_); ++b) {
      total[0] += pinnedWorkBlocks_[2 * b];
      total[1] += pinnedWorkBlocks_[2 * b + 1];
    }
    if (p.externalWork != nullptr) *p.externalWork += total[0];
    if (damping && p.dampingWork != nullptr) *p.dampingWork -= total[1];
  }
  if (work && pinnedWork_ != nullptr) {
    if (extSum != nullptr && p.externalWork != nullptr)
      *p.externalWork += static_cast<double>(pinnedWork_[0]);
    if (dampSum != nullptr && p.dampingWork != nullptr)
      *p.dampingWork -= static_cast<double>(pinnedWork_[1]);
  }
  synchronize_device(__LINE__);
  integrationTimer_->stopTimer(TimerType::receive);
}
