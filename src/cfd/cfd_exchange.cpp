// Exchange of the GPU gas module with the solver core's arrays: the state
// (with the total gas momentum), the pressures of listed cells and the
// per-cell material block.
#include <algorithm>

#include "cfd.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_reduction.h"

namespace {
constexpr const char* kTag = "src/cfd";
}  // namespace

// The state arrays of an exchange, page-locked once per module and address.
void CFD::lockExchangeArrays(const CFDDataParam& p) {
  for (float* a : {p.densg, p.pres, p.eta, p.enrg})
    exchangeLocks_.hold(a, n_, sizeof(float), kTag, __LINE__);
  exchangeLocks_.hold(p.velo, 4 * n_, sizeof(float), kTag, __LINE__);
}

int CFD::getData(CFDDataParam p) {
  if (!allocated_ || n_ == 0) return 0;
  const uint64_t n = n_;
  lockExchangeArrays(p);
  // A partial fetch (the pressure alone, for the face loads) leaves the
  // locks of the arrays it skips as they are.
  if (p.densg != nullptr && p.pres != nullptr && p.eta != nullptr && p.enrg != nullptr &&
      p.velo != nullptr)
    exchangeLocks_.keepOnly({p.densg, p.pres, p.eta, p.enrg, p.velo}, kTag, __LINE__);
  Timer& timer = *timers_[kDiffusion];
  timer.startTimer(TimerType::receive);
  cudaStream_t s3 = streams_[3];
  // The momentum total only when asked for: it reads every cell. Before the
  // module's first gas step its cells hold no momenta: the caller's total
  // (the set-up's, or the dump's in a continued run) is left as it is.
  if (p.momentum != nullptr && momentumCurrent_) {
    const float4* sum =
        kernelReductionCubFloat4AddAsync(dMomentum_, storage_, static_cast<int>(n), s3);
    float4 momentum{0.0f, 0.0f, 0.0f, 0.0f};
    if (sum != nullptr) __copyArrayDtoHAsync(1, sizeof(float4), sum, &momentum, s3, kTag, __LINE__);
    __gpuErrorCheck(cudaStreamSynchronize(s3), kTag, __LINE__);
    p.momentum[0] = momentum.x;
    p.momentum[1] = momentum.y;
    p.momentum[2] = momentum.z;
  }
  const auto down = [&](const float* device, float* host, uint64_t count) {
    if (host != nullptr && device != nullptr)
      __copyArrayDtoHAsync(count, sizeof(float), device, host, s3, kTag, __LINE__);
  };
  down(dEnergy_, p.enrg, n);
  down(dEta_, p.eta, n);
  down(dEnergy_ + n, p.densg, n);
  down(dPressure_, p.pres, n);
  down(reinterpret_cast<const float*>(dVelocity_), p.velo, 4 * n);
  down(dDensityBuffer_, p.dbuf, n);
  if (p.wait != 0) __gpuErrorCheck(cudaStreamSynchronize(s3), kTag, __LINE__);
  timer.stopTimer(TimerType::receive);
  return 0;
}

int CFD::getPressureAt(CFDPressureAtParam p) {
  if (!allocated_ || n_ == 0 || p.count == 0 || p.cells == nullptr || p.values == nullptr) return 0;
  // The gather's arrays grow to the largest list asked for, by half again.
  if (p.count > gatherRoom_) {
    freeDeviceArray(dGatherCells_, kTag, __LINE__);
    freeDeviceArray(dGatherValues_, kTag, __LINE__);
    gatherRoom_ = std::max<uint64_t>(p.count, gatherRoom_ + gatherRoom_ / 2);
    allocateDeviceArray(dGatherCells_, gatherRoom_, kTag, __LINE__);
    allocateDeviceArray(dGatherValues_, gatherRoom_, kTag, __LINE__);
    if (dGatherCells_ == nullptr || dGatherValues_ == nullptr) {
      gatherRoom_ = 0;
      return 0;
    }
  }
  Timer& timer = *timers_[kDiffusion];
  timer.startTimer(TimerType::receive);
  cudaStream_t s3 = streams_[3];
  __copyArrayHtoDAsync(p.count, sizeof(int32_t), p.cells, dGatherCells_, s3, kTag, __LINE__);
  kernelCFDGatherPressure(dPressure_, dGatherCells_, dGatherValues_, p.count,
                          static_cast<uint32_t>(n_), s3);
  __copyArrayDtoHAsync(p.count, sizeof(float), dGatherValues_, p.values, s3, kTag, __LINE__);
  __gpuErrorCheck(cudaStreamSynchronize(s3), kTag, __LINE__);
  timer.stopTimer(TimerType::receive);
  return 0;
}

int CFD::setData(CFDDataParam p) {
  if (!allocated_ || n_ == 0) return 0;
  const uint64_t n = n_;
  lockExchangeArrays(p);
  cudaStream_t s5 = streams_[5];
  // An array the record leaves null stays as the device holds it.
  const auto up = [&](const float* host, float* device, uint64_t count) {
    if (host != nullptr && device != nullptr)
      __copyArrayHtoDAsync(count, sizeof(float), host, device, s5, kTag, __LINE__);
  };
  up(p.enrg, dEnergy_, n);
  up(p.densg, dEnergy_ + n, n);
  up(p.pres, dPressure_, n);
  up(p.eta, dEta_, n);
  up(p.velo, reinterpret_cast<float*>(dVelocity_), 4 * n);
  up(p.ohm, dOmega_, n);
  __gpuErrorCheck(cudaStreamSynchronize(s5), kTag, __LINE__);
  return 0;
}

int CFD::getDatabaseData(CFDDatabaseDataParam p) {
  if (!allocated_ || n_ == 0 || p.prop == nullptr) return 0;
  __copyArrayDtoHAsync(cfd::kMaterialValues * n_, sizeof(float), dMaterial_, p.prop, streams_[0],
                       kTag, __LINE__);
  __gpuErrorCheck(cudaStreamSynchronize(streams_[0]), kTag, __LINE__);
  return 0;
}

int CFD::setDatabaseData(CFDDatabaseDataParam p) {
  if (!allocated_ || n_ == 0) return 0;
  if (p.prop != nullptr)
    __copyArrayHtoDAsync(cfd::kMaterialValues * n_, sizeof(float), p.prop, dMaterial_, streams_[5],
                         kTag, __LINE__);
  __gpuErrorCheck(cudaStreamSynchronize(streams_[5]), kTag, __LINE__);
  return 0;
}
