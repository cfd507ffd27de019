// The GPU gas module and the particle module's SPH particles on one device:
// the cells the particles cover, the gas pressure on the surface particles
// with the work returned to the gas, and the smoothing of their forces.
#include <algorithm>

#include "cfd.h"
#include "cfd/cfd_records.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_cfd_sph.h"
#include "gpu/kernel_grid.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_vector_operations.h"

namespace {

constexpr const char* kTag = "src/cfd";
constexpr float kSmoothingSupport = 2.5f;
// One constant for two uses: the hash criterion's threshold and an argument of the smoothing
// kernel, so both work with the same limit.
constexpr float kSmoothedWeight = 0.6f;

using UintBuffer = devlib::DoubleBuffer<uint32_t>;

}  // namespace

// Both kernels go to the same stream, so part 2 works on dBlock_ as part 1 left it. The closing
// synchronize makes the timer cover the kernels and leaves dBlock_ finished on return.
void CFD::calculateSPHBlockedCells() {
  Timer& timer = *timers_[kSphMark];
  timer.startTimer(TimerType::compute);
  cudaStream_t s0 = streams_[0];
  const uint64_t np = static_cast<uint64_t>(particles_.numSph);
  kernelCFDSPHMarkBlockedCellsPart1(particles_.state, particles_.position, dBlock_, grid_, np, s0);
  kernelCFDSPHMarkBlockedCellsPart2(dBlock_, grid_, s0);
  __gpuErrorCheck(cudaStreamSynchronize(s0), kTag, __LINE__);
  timer.stopTimer(TimerType::compute);
}

int CFD::executeCFDPressure(CFDPressureParam param) {
  const uint64_t np = static_cast<uint64_t>(particles_.numSph);
  // Done once, ahead of the early return below; the flag stays set until releaseMemory. With
  // firstSph = 1000 and np = 500 the held range is surfPres[1000] to surfPres[1499].
  if (!pressureLocked_ && sphCoupling_ != 0 && param.surfPres != nullptr && np > 0) {
    pressureLocks_.hold(param.surfPres + particles_.firstSph, np, sizeof(float), kTag, __LINE__);
    pressureLocked_ = true;
  }
  // The null test on the pointer must stay ahead of its dereference.
  if (sphCoupling_ == 0 || !allocated_ || particles_.allocated == nullptr ||
      !*particles_.allocated || geometryFlag_ == 0 || np == 0)
    return 0;
  if (param.ebuf != nullptr) {
    __copyArrayHtoDAsync(n_, sizeof(float), param.ebuf, dEnergyBuffer_, streams_[2], kTag,
                         __LINE__);
  }
  // Recorded with or without an upload, so that the wait before the energy sum refers to this
  // call's copy. The copy meanwhile overlaps the coupling kernel and the sort.
  __gpuErrorCheck(cudaEventRecord(events_[0], streams_[2]), kTag, __LINE__);
  // The order matters: smoothing corrects the force array handed to the coupling kernel, and both
  // methods use the same keys, indices and range arrays.
  calculateSPHCoupling(param);
  calculateSPHSmoothForce(param);
  return 0;
}

// Particle energies reach the cells by sorting: the kernel is given a key, an index and an energy
// per particle, the pairs are sorted by key, and each key's range is summed into dEnergyBuffer_.
// Keys 7, 3, 7 become 3, 7, 7, so the two energies of key 7 lie in one range.
void CFD::calculateSPHCoupling(const CFDPressureParam& p) {
  Timer& timer = *timers_[kSphForce];
  timer.startTimer(TimerType::compute);
  cudaStream_t s0 = streams_[0], s1 = streams_[1], s2 = streams_[2];
  const uint64_t np = static_cast<uint64_t>(particles_.numSph);
  // Borrowed as scratch: both arrays hold n_ + 2 four-byte words, enough for n_ range entries, and
  // their former contents are lost.
  auto* start = reinterpret_cast<uint32_t*>(dReleased_);
  auto* end = reinterpret_cast<uint32_t*>(dDivergenceAbs_);
  UintBuffer& keys = *static_cast<UintBuffer*>(particles_.keys);
  UintBuffer& indices = *static_cast<UintBuffer*>(particles_.indices);

  __setArrayValueAsync(0, n_, sizeof(uint32_t), start, s1, kTag, __LINE__);
  __setArrayValueAsync(0, n_, sizeof(uint32_t), end, s1, kTag, __LINE__);
  __gpuErrorCheck(cudaEventRecord(events_[1], s1), kTag, __LINE__);
  // The range clears above touch only this module's arrays; the wait must precede the first write
  // to the particle module's keys.
  if (particles_.event != nullptr)
    __gpuErrorCheck(cudaStreamWaitEvent(s1, *particles_.event, 0), kTag, __LINE__);
  __setArrayValueAsync(0, np, sizeof(uint32_t), keys.Current(), s1, kTag, __LINE__);
  // Stream 0 does not wait for the particle event or the key clear itself, so this host wait is
  // what puts the coupling kernel after both.
  __gpuErrorCheck(cudaStreamSynchronize(s1), kTag, __LINE__);

  const float volume = grid_.dx * grid_.dy * grid_.dz;
  // The record positions are 1-based: position 24 is rdata[23].
  const float stepLength = param_.rdata[cfd::rdata::kGasStepSize - 1];
  kernelCFDSPHCoupling(particles_.state, particles_.position, particles_.velocity,
                       particles_.normal, particles_.force, particles_.surfacePressure,
                       indices.Current(), keys.Current(), particles_.energy, dPressure_, dSound2_,
                       dBlock_, volume, stepLength, grid_, np, s0);
  // The pressure copy runs on another stream and must not start before the kernel has finished.
  __gpuErrorCheck(cudaStreamSynchronize(s0), kTag, __LINE__);
  if (p.surfPres != nullptr)
    __copyArrayDtoHAsync(np, sizeof(float), particles_.surfacePressure,
                         p.surfPres + particles_.firstSph, s1, kTag, __LINE__);
  // The sort may switch the current buffer, so Current() is asked again afterwards instead of
  // keeping a pointer from before.
  kernelRadixSortCubPairUint(keys, indices, storage_, static_cast<int>(np), s0);
  __gpuErrorCheck(cudaStreamWaitEvent(s0, events_[1], 0), kTag, __LINE__);
  kernelGridFindCellStart(start, end, keys.Current(), static_cast<uint32_t>(np), s0);
  __gpuErrorCheck(cudaStreamWaitEvent(s0, events_[0], 0), kTag, __LINE__);
  kernelCFDSPHSumKeyValue(start, end, indices.Current(), particles_.energy, dEnergyBuffer_, n_,
                          s0);
  // The host buffer follows the device's: the next structural step uploads
  // it again before the next gas step releases it, so the work of every
  // step in between reaches the gas.
  if (p.ebuf != nullptr) {
    __gpuErrorCheck(cudaStreamWaitEvent(s2, events_[0], 0), kTag, __LINE__);
    // Issued on the sum's own stream, so it copies the buffer after the addition.
    __copyArrayDtoHAsync(n_, sizeof(float), dEnergyBuffer_, p.ebuf, s0, kTag, __LINE__);
  }
  __gpuErrorCheck(cudaStreamSynchronize(s0), kTag, __LINE__);
  __gpuErrorCheck(cudaStreamSynchronize(s1), kTag, __LINE__);
  timer.stopTimer(TimerType::compute);
}

// Sorts the particles again, now by the cells of sphGrid_, and gathers the smoothing in
// forceCorrection, which is added to the forces only once the kernel is through.
void CFD::calculateSPHSmoothForce(const CFDPressureParam& p) {
  Timer& timer = *timers_[kSphSmoothing];
  timer.startTimer(TimerType::compute);
  cudaStream_t s0 = streams_[0], s1 = streams_[1];
  const uint64_t np = static_cast<uint64_t>(particles_.numSph);
  auto* start = reinterpret_cast<uint32_t*>(dReleased_);
  auto* end = reinterpret_cast<uint32_t*>(dDivergenceAbs_);
  UintBuffer& keys = *static_cast<UintBuffer*>(particles_.keys);
  UintBuffer& indices = *static_cast<UintBuffer*>(particles_.indices);

  // The same borrowed arrays, now with nSph_ entries, which must fit in their n_ + 2 words.
  __setArrayValueAsync(0, nSph_, sizeof(uint32_t), start, s1, kTag, __LINE__);
  __setArrayValueAsync(0, nSph_, sizeof(uint32_t), end, s1, kTag, __LINE__);
  __setArrayValueAsync(0, np, sizeof(float), particles_.weightSum, s1, kTag, __LINE__);
  __setArrayValueAsync(0, 4 * np, sizeof(float), particles_.forceCorrection, s1, kTag, __LINE__);
  __gpuErrorCheck(cudaEventRecord(events_[1], s1), kTag, __LINE__);

  const CFDGridParams& g = sphGrid_;
  HashCriterion surface{};
  // Stride 4 and offset 3 pick the fourth component of each normal: particle 2 is tested on float
  // 4 * 2 + 3 = 11.
  surface.values = reinterpret_cast<const float*>(particles_.normal);
  surface.kind = 1;  // surface weight above the threshold
  surface.stride = 4;
  surface.offset = 3;
  surface.threshold = kSmoothedWeight;
  surface.id = 0;  // active particles
  kernelGridCalculateHash(keys.Current(), indices.Current(), particles_.position,
                          particles_.state, make_float3(g.xmin, g.ymin, g.zmin),
                          make_float3(g.xmax, g.ymax, g.zmax), make_float3(g.dx, g.dy, g.dz),
                          make_uint3(g.nx, g.ny, g.nz), surface, static_cast<uint32_t>(np), s0);
  kernelRadixSortCubPairUint(keys, indices, storage_, static_cast<int>(np), s0);
  // No host wait on stream 1 comes before this, so the event alone keeps the range search and the
  // smoothing kernel behind the clears.
  __gpuErrorCheck(cudaStreamWaitEvent(s0, events_[1], 0), kTag, __LINE__);
  kernelGridFindCellStart(start, end, keys.Current(), static_cast<uint32_t>(np), s0);
  __gpuErrorCheck(cudaStreamSynchronize(s0), kTag, __LINE__);

  kernelCFDSPHSmoothForce(particles_.state, particles_.position, particles_.velocity,
                          particles_.force, particles_.normal, particles_.forceCorrection,
                          particles_.weightSum, indices.Current(), start, end, kSmoothingSupport,
                          kSmoothedWeight, p.dt, g, np, s0);
  kernelVectorAddFloat(reinterpret_cast<float*>(particles_.force),
                       reinterpret_cast<const float*>(particles_.forceCorrection), 4 * np, s0);
  __gpuErrorCheck(cudaStreamSynchronize(s0), kTag, __LINE__);
  // Four floats per particle: firstSph = 1000 writes from p.force[4000]. The synchronize above
  // ensures the copy sees the corrected forces.
  if (p.force != nullptr)
    __copyArrayDtoHAsync(4 * np, sizeof(float), reinterpret_cast<const float*>(particles_.force),
                         p.force + 4 * particles_.firstSph, s1, kTag, __LINE__);
  __gpuErrorCheck(cudaStreamSynchronize(s1), kTag, __LINE__);
  timer.stopTimer(TimerType::compute);
}
