// The GPU module of the Eulerian gas solver: construction with its grids,
// the gas step's sequence of kernels, uploads, downloads and reductions, the
// next gas time step and the timing report. Memory is in cfd_memory.cpp,
// the host exchange in cfd_exchange.cpp.
#include "cfd.h"

#include <algorithm>
#include <cmath>

#include "cfd/cfd_records.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_reduction.h"
#include "gpu/kernel_vector_operations.h"

namespace {

// Advances the gas by one step per executeCFD call: it loads the device constants, locks the host
// arrays, runs the kernels in four timed phases and turns the reduced values into energies, top
// speeds and the next time step. The constructor derives the gas grid and the coarser coupling
// grid from the host records. Energy and density share one device block, energy in the first n_
// floats and density in the next n_, and a step ends by swapping that block with its scratch twin.
// The geometry countdown steers the exchange of the gas state: at 1 it goes down to the host, at 0
// it comes up again. Three streams let copies overlap kernels, with events and stream waits
// keeping the order.
constexpr const char* kTag = "src/cfd";

// The order must be that of the timer indices, because printTimerResult pairs label k with timer
// k.
constexpr const char* kTimerLabels[CFD::kTimers] = {
    "flux and velocity", "density and energy", "advection",          "diffusion",
    "sph mark cells",    "sph force coupling", "sph force smoothing"};

// The module whose grid and gas records the constant blocks of a device
// hold: a module fills them at its first step and again whenever another
// module has filled them since.
struct ConstantOwner {
  const CFD* module = nullptr;
  int device = -1;
};
// A single record covers all devices, so two modules that step in turn reload the constants at
// each change, even when they sit on different devices.
ConstantOwner constant_owner;

int current_device() {
  int device = 0;
  __gpuErrorCheck(cudaGetDevice(&device), kTag, __LINE__);
  return device;
}

// Counts are in elements, not bytes. A null pointer on either side or a zero count skips the copy
// silently, so optional arrays need no test at the call. The line is the caller's, so that an
// error points to the copy that failed.
template <class T>
void upload_async(const T* host, T* device, uint64_t count, cudaStream_t stream, int line) {
  if (host != nullptr && device != nullptr && count > 0)
    __copyArrayHtoDAsync(count, sizeof(T), host, device, stream, kTag, line);
}
// The host array may be read only after the stream has been synchronized; until then the copy can
// still be under way.
template <class T>
void download_async(const T* device, T* host, uint64_t count, cudaStream_t stream, int line) {
  if (host != nullptr && device != nullptr && count > 0)
    __copyArrayDtoHAsync(count, sizeof(T), device, host, stream, kTag, line);
}

}  // namespace

// A null module clears the record whoever owns it, which forces the next step of any module to
// load its constants again.
void CFD::forgetConstants(const CFD* module) {
  if (module == nullptr || constant_owner.module == module) constant_owner = ConstantOwner{};
}

// ---- Construction ----------------------------------------------------------------------

CFD::CFD(CFDInitParam param, int debugFlags, int beta, bool gpuInfo, const std::string& gpuInfoPath)
    : param_(param),
      debugFlags_(debugFlags),
      beta_(beta),
      gpuInfo_(gpuInfo),
      gpuInfoPath_(gpuInfoPath) {
  for (auto& t : timers_) t = std::make_unique<Timer>(gpuInfoPath);
  buildGrids();
  if (param.idata != nullptr) {
    geometryInterval_ = param.idata[cfd::idata::kGeometryUpdateInterval - 1];
    geometryFlag_ = param.idata[cfd::idata::kGeometryUpdateOn - 1];
  }
  feCoupling_ = param.zero;
  // The number of domains doubles as the coupling switch: anything but 0 turns the SPH paths of
  // the step and the timing report on.
  sphCoupling_ = param.numDomains;
}

CFD::~CFD() {
  if (allocated_) releaseMemory();
  // A later module can be built at this same address. If the record stayed, that module would pass
  // for the owner and step with the old grid's constants.
  forgetConstants(this);
}

void CFD::buildGrids() {
  float* r = param_.rdata;
  int32_t* i = param_.idata;
  if (r == nullptr || i == nullptr) return;
  using namespace cfd;
  // The record constants count words from 1, hence the shift by one in both readers.
  auto rd = [r](int k) { return r[k - 1]; };
  auto id = [i](int k) { return i[k - 1]; };
  CFDGridParams& g = grid_;
  g.xmin = rd(rdata::kDomainMin), g.ymin = rd(rdata::kDomainMin + 1);
  g.zmin = rd(rdata::kDomainMin + 2);
  g.xmax = rd(rdata::kDomainMax), g.ymax = rd(rdata::kDomainMax + 1);
  g.zmax = rd(rdata::kDomainMax + 2);
  // A negative count becomes 0 before the conversion, which would otherwise wrap it to a huge
  // unsigned number. One zero count makes n_ 0, and executeCFD then does nothing.
  g.nx = static_cast<uint32_t>(std::max(id(idata::kCellsX), 0));
  g.ny = static_cast<uint32_t>(std::max(id(idata::kCellsY), 0));
  g.nz = static_cast<uint32_t>(std::max(id(idata::kCellsZ), 0));
  g.dx = (g.xmax - g.xmin) / static_cast<float>(g.nx);
  g.dy = (g.ymax - g.ymin) / static_cast<float>(g.ny);
  g.dz = (g.zmax - g.zmin) / static_cast<float>(g.nz);
  for (int k = 0; k < 6; ++k) g.bc[k] = id(idata::kBcFirst + k);
  g.thick = id(idata::kThickStructureMode);
  g.n = g.nx * g.ny * g.nz;
  n_ = g.n;

  // The coupling grid: cells no smaller than twice the coupling particle size.
  sphGrid_ = g;
  nSph_ = n_;
  const float s = rd(rdata::kSphMeanSize);
  if (s != 0.0f) {
    // The smallest cell edge sets one factor for all three axes. With edges of 0.25 and a particle
    // size of 0.25, o is 0.25 / 0.5 = 0.5; at 1 or more the gas cells are already large enough and
    // the grid stays as copied.
    const float o = std::min({g.dx, g.dy, g.dz}) / (2.0f * s);
    uint32_t* counts[3] = {&sphGrid_.nx, &sphGrid_.ny, &sphGrid_.nz};
    float* sizes[3] = {&sphGrid_.dx, &sphGrid_.dy, &sphGrid_.dz};
    if (o < 1.0f) {
      for (int a = 0; a < 3; ++a) {
        const float na = static_cast<float>(*counts[a]);
        // Rounding the count down makes the cells larger, never smaller, and the new edge keeps
        // the extent of the domain: 25 cells of 0.25 with o = 0.5 give 12 cells of 25 / 12 * 0.25
        // = 0.5208, still 6.25 in all. An axis that would drop below one cell keeps one, whose
        // edge can then be less than twice the particle size.
        const float m = std::max(std::floor(na * o), 1.0f);
        *sizes[a] = na / m * *sizes[a];
        *counts[a] = static_cast<uint32_t>(m);
      }
    }
    for (int a = 0; a < 3; ++a) {
      // The result is written back into the caller's records, so building a module changes them.
      // With a particle size of 0 they stay untouched.
      i[idata::kSphBinsFirst - 1 + a] = static_cast<int32_t>(*counts[a]);
      r[rdata::kSphBinSizeFirst - 1 + a] = *sizes[a];
    }
    // Widening the first factor makes the whole product 64-bit.
    nSph_ = uint64_t{sphGrid_.nx} * sphGrid_.ny * sphGrid_.nz;
  }

  CFDGasParams& gas = gas_;
  float* values[11] = {&gas.rhoE, &gas.A,  &gas.B,  &gas.R1,  &gas.R2,  &gas.omega,
                       &gas.e0,   &gas.D,  &gas.p0, &gas.rho0, &gas.c0};
  // The list follows the record's layout: entry k is read from word k + 1, so its order must not
  // change.
  for (int k = 0; k < 11; ++k) *values[k] = rd(k + 1);
  gas.velocityCap = rd(rdata::kVelocityCap);
  gas.resultInterval = rd(rdata::kResultIntervalClock);
  gas.asciiInterval = rd(rdata::kAsciiIntervalClock);
  gas.ea = rd(rdata::kHeEa);
  gas.ta = rd(rdata::kHeTa);
  gas.bulkViscosity = rd(rdata::kDomainExtra2);
}

void CFD::loadConstants() {
  const int device = current_device();
  if (constant_owner.module == this && constant_owner.device == device) return;
  cfdLoadConstants(grid_, gas_);
  constant_owner = ConstantOwner{this, device};
}

int CFD::getSPHCouplingFlag() {
  return sphCoupling_;
}

int CFD::setDevicePlan(DevicePlan plan) {
  plan_ = plan;
  return 0;
}

// ---- The gas step ----------------------------------------------------------------------

int CFD::executeCFD(CFDParam param) {
  // The return value is 0 here too, so the caller cannot tell a skipped step from a completed one.
  if (n_ == 0 || !allocated_) return 0;
  loadConstants();
  setDeviceMemory(param);
  // With SPH coupling on, calculateCFD leaves the block flags alone, so they are uploaded here,
  // ahead of the marking of the cells blocked by particles.
  if (param.geometryCountdown == 0 && sphCoupling_ != 0 && particles_.allocated != nullptr &&
      *particles_.allocated) {
    upload_async(param.block, dBlock_, n_, streams_[0], __LINE__);
    calculateSPHBlockedCells();
  }
  calculateCFD(param);
  getDeviceMemory(param);
  return 0;
}

void CFD::setDeviceMemory(const CFDParam& p) {
  Timer& timer = *timers_[kFluxVelocity];
  timer.startTimer(TimerType::send);
  // Each array is locked once per module and address; a moved array is
  // locked at its new address and the old range given back.
  stepLocks_.hold(p.block, n_, sizeof(int32_t), kTag, __LINE__);
  for (float* a : {p.ohm, p.eoff, p.densg, p.enrg, p.dbuf, p.ebuf})
    stepLocks_.hold(a, n_, sizeof(float), kTag, __LINE__);
  // The list names the same seven arrays as the calls above; a further array has to be added in
  // both places.
  stepLocks_.keepOnly({p.block, p.ohm, p.eoff, p.densg, p.enrg, p.dbuf, p.ebuf}, kTag, __LINE__);
  timer.stopTimer(TimerType::send);
}

void CFD::calculateCFD(const CFDParam& p) {
  cudaStream_t s0 = streams_[0], s1 = streams_[1], s2 = streams_[2];
  const uint32_t nx = grid_.nx, ny = grid_.ny, nz = grid_.nz;
  const float dt = p.stepLength, t = p.time;
  // This pointer holds only until the swap at the end of the step; later code has to form it again
  // from dEnergy_.
  float* density = dEnergy_ + n_;
  timers_[kFluxVelocity]->startTimer(TimerType::compute);
  if (p.geometryCountdown == 0) {
    upload_async(p.ohm, dOmega_, n_, s0, __LINE__);
    upload_async(p.eoff, dOffset_, n_, s0, __LINE__);
    upload_async(p.densg, density, n_, s0, __LINE__);
    upload_async(p.enrg, dEnergy_, n_, s0, __LINE__);
    upload_async(p.dbuf, dDensityBuffer_, n_, s0, __LINE__);
    if (sphCoupling_ == 0) upload_async(p.block, dBlock_, n_, s0, __LINE__);
  }
  upload_async(p.tdet, dDetonation_, n_, s2, __LINE__);
  // Marks the end of the detonation upload on its own stream, so that the flux kernels need not
  // wait for it.
  __gpuErrorCheck(cudaEventRecord(events_[2], s2), kTag, __LINE__);

  kernelCFDFluxSF(density, dFlux_, dBlock_, nx, ny, nz, s0);
  kernelCFDVelocityUpdate(density, dPressure_, dVelocity_, dEnergy_, dOmega_, dEta_, dBlock_, dt,
                          p.unusedSetting, nx, ny, nz, s0);
  // Starts at 1, which leaves the next time step unscaled; the second advection kernel receives it
  // later.
  kernelSetMemFloat(dStepFactor_, 1, s0, 1.0f);
  // The buffers come up every step, so that what a host source put into
  // them reaches the device; their release runs every step.
  if (sphCoupling_ == 0) {
    upload_async(p.ebuf, dEnergyBuffer_, n_, s1, __LINE__);
    upload_async(p.dbuf, dDensityBuffer_, n_, s1, __LINE__);
    __gpuErrorCheck(cudaEventRecord(events_[1], s1), kTag, __LINE__);
    // The kernels that use the buffers run on another stream, which knows nothing of these
    // uploads, so the host waits for them before it queues those kernels.
    __gpuErrorCheck(cudaEventSynchronize(events_[1]), kTag, __LINE__);
  }
  if (trappedGas()) {
    // Each cell has six share slots per quantity. They start from 0 so that nothing of an earlier
    // step enters the sums added to the buffers.
    __setArrayValueAsync(0, 6 * n_, sizeof(float), dDensityShares_, s0, kTag, __LINE__);
    __setArrayValueAsync(0, 6 * n_, sizeof(float), dEnergyShares_, s0, kTag, __LINE__);
    kernelCFDBlockFlux(dPressure_, density, dEnergy_, dDensityBuffer_, dEnergyBuffer_, dBlock_,
                       dDensityShares_, dEnergyShares_, nx, ny, nz, s0);
    kernelCFDBlockFluxSumBuffer(dDensityBuffer_, dEnergyBuffer_, dDensityShares_, dEnergyShares_,
                                dFaceSlots_, grid_.n, s0);
  }
  kernelCFDBlockFluxEmptyBuffer(dPressure_, density, dEnergy_, dDensityBuffer_, dEnergyBuffer_,
                                dVelocity_, nx, ny, nz, s0);
  // Without this wait the timer would measure only the queueing of the kernels. It also completes
  // the buffer release before the buffers are downloaded on another stream.
  __gpuErrorCheck(cudaStreamSynchronize(s0), kTag, __LINE__);
  timers_[kFluxVelocity]->stopTimer(TimerType::compute);

  timers_[kDensityEnergy]->startTimer(TimerType::compute);
  // The update reads the detonation array, so its stream waits on the device for that upload; the
  // host itself is not held up.
  __gpuErrorCheck(cudaStreamWaitEvent(s0, events_[2], 0), kTag, __LINE__);
  kernelCFDDensityEnergyUpdate(density, dPressure_, dEnergy_, dOffset_, dDetonation_, dEta_, dMass_,
                               dVelocity_, dDivergence_, dCellEnergy_, dReleased_,
                               dDivergenceAbs_, dMaterial_, dt, t, nx, ny, nz, s0);
  const int cells = static_cast<int>(n_);
  // Each reduction has to follow the kernel that fills its array. The results stay on the device
  // and only their addresses are kept, for getDeviceMemory to fetch together.
  reduced_[0] = kernelReductionCubFloatAddAsync(dReleased_, storage_, cells, s0);
  reduced_[1] = kernelReductionCubFloatMaxAsync(dDivergenceAbs_, storage_, cells, s0);
  __gpuErrorCheck(cudaEventRecord(events_[0], s1), kTag, __LINE__);
  download_async(dEnergyBuffer_, p.ebuf, n_, s2, __LINE__);
  download_async(dDensityBuffer_, p.dbuf, n_, s2, __LINE__);
  __gpuErrorCheck(cudaEventSynchronize(events_[0]), kTag, __LINE__);
  timers_[kDensityEnergy]->stopTimer(TimerType::compute);

  timers_[kAdvection]->startTimer(TimerType::compute);
  kernelCFDMassWeight(dOmega_, dOffset_, dKinetic_, dWeightedOmega_, dWeightedOffset_, dMass_,
                      dVelocity_, dMomentum_, dMaterial_, dWeightedMaterial_, nx, ny, nz, s0);
  kernelCFDAdvectionPart1(dFlux_, dCellEnergy_, dWeightedOmega_, dWeightedOffset_, dMass_,
                          dKinetic_, dOutflow_, dVelocity_, dMomentum_, dMaterial_,
                          dWeightedMaterial_, dEnergy_, dOmega_, dOffset_, dEta_, density,
                          dPressure_, dt, nx, ny, nz, s0);
  reduced_[2] = kernelReductionCubFloatAddAsync(dOutflow_, storage_, cells, s0);
  kernelCFDAdvectionPart2(dMass_, dCellEnergy_, dWeightedOmega_, dWeightedOffset_, dDetonation_,
                          dDivergence_, dVelocity_, dMaterial_, dWeightedMaterial_, dOmega_,
                          dOffset_, dEta_, dEnergy_, density, dPressure_, dSound2_, dStepFactor_,
                          dt, nx, ny, nz, s0);
  // Placed after the second advection kernel and before the reductions, so that the wait on it
  // below ends as soon as the arrays to be downloaded are ready, while the third kernel goes on.
  __gpuErrorCheck(cudaEventRecord(events_[0], s0), kTag, __LINE__);
  reduced_[3] = kernelReductionCubFloatMaxAsync(dSound2_, storage_, cells, s0);
  // This is already a single device float, so it joins the results without a reduction.
  reduced_[4] = dStepFactor_;
  kernelCFDAdvectionPart3(dMomentum_, dEnergy_, density, dKinetic_, dVelocity_, dSpeed2_,
                          dInternal_, dKineticEnergy_, nx, ny, nz, s0);
  reduced_[5] = kernelReductionCubFloatMaxAsync(dSpeed2_, storage_, cells, s0);
  reduced_[6] = kernelReductionCubFloatAddAsync(dInternal_, storage_, cells, s0);
  reduced_[7] = kernelReductionCubFloatAddAsync(dKineticEnergy_, storage_, cells, s0);
  __gpuErrorCheck(cudaEventSynchronize(events_[0]), kTag, __LINE__);
  download_async(dOmega_, p.ohm, n_, s1, __LINE__);
  download_async(dOffset_, p.eoff, n_, s1, __LINE__);
  download_async(dDetonation_, p.tdet, n_, s1, __LINE__);
  __gpuErrorCheck(cudaStreamSynchronize(s0), kTag, __LINE__);
  timers_[kAdvection]->stopTimer(TimerType::compute);

  timers_[kDiffusion]->startTimer(TimerType::compute);
  // Clears both halves of the twin block, which receives the smoothed energy and density.
  __setArrayValueAsync(0, 2 * n_, sizeof(float), dScratch_, s0, kTag, __LINE__);
  // The smoothing leaves the cells' new momentum in dMomentum_, so the
  // module's momentum total is the one after it.
  kernelCFDDiffusion(dPressure_, density, dEnergy_, dVelocity_, dScratch_ + n_, dScratch_,
                     dMomentum_, dDetonation_, dEta_, dBlock_, dt, t, sphCoupling_, nx, ny, nz,
                     s0);
  kernelCFDDiffusionVelocity(dScratch_ + n_, dMomentum_, dScratch_, dVelocity_, nx, ny, nz, s0);
  momentumCurrent_ = true;
  for (cudaStream_t s : {s0, s1, s2}) __gpuErrorCheck(cudaStreamSynchronize(s), kTag, __LINE__);
  // The smoothed state becomes the current one without a copy. All streams have been waited for,
  // so no queued work still uses the old roles of the two blocks.
  std::swap(dEnergy_, dScratch_);
  timers_[kDiffusion]->stopTimer(TimerType::compute);
}

void CFD::getDeviceMemory(const CFDParam& p) {
  Timer& timer = *timers_[kDiffusion];
  timer.startTimer(TimerType::receive);
  cudaStream_t s0 = streams_[0];
  for (int k = kResults - 1; k >= 0; --k)
    __copyArrayDtoHAsync(1, sizeof(float), reduced_[k], results_ + k, s0, kTag, __LINE__);
  // Before this wait results_ may still hold the values of the previous step.
  __gpuErrorCheck(cudaStreamSynchronize(s0), kTag, __LINE__);
  const float* r = results_;
  // Released and boundary energy are running totals over the steps, while the speeds and the other
  // two energies are overwritten. The speeds were reduced as squares, hence the roots.
  if (p.releasedEnergy != nullptr) *p.releasedEnergy -= double(r[0]);
  if (p.boundaryEnergy != nullptr) *p.boundaryEnergy += double(r[2]);
  if (p.maxSoundSpeed != nullptr) *p.maxSoundSpeed = std::sqrt(r[3]);
  if (p.maxGasSpeed != nullptr) *p.maxGasSpeed = std::sqrt(r[5]);
  if (p.internalEnergy != nullptr) *p.internalEnergy = double(r[6]);
  if (p.kineticEnergy != nullptr) *p.kineticEnergy = double(r[7]);
  if (p.nextStep != nullptr) {
    const double h = std::min({grid_.dx, grid_.dy, grid_.dz});
    // The floor keeps a gas at rest from dividing by 0 and limits the next step to about 0.1 /
    // 1e-6 = 1e5.
    const double r1 = r[1] >= 1e-6f ? double(r[1]) : double(1e-6f);
    // The step is bounded by cell size over speed and by the strongest divergence. With h = 0.01,
    // factor 1, gas speed 500 and sound speed 1000, the larger term is 8 * 500 = 4000 and the
    // first bound 2.5e-6; a divergence of 1000 gives 1e-4, so 2.5e-6 is taken.
    const double speeds = std::max(8.0 * std::sqrt(double(r[5])), 2.0 * std::sqrt(double(r[3])));
    *p.nextStep = std::min(h * double(r[4]) / speeds, 0.1 / r1);
  }
  // The host gets the gas state one step before the countdown reaches 0, when calculateCFD uploads
  // it again. The density address is formed after the swap and so reads the new state.
  if (p.geometryCountdown == 1) {
    download_async(dEnergy_ + n_, p.densg, n_, s0, __LINE__);
    download_async(dEnergy_, p.enrg, n_, s0, __LINE__);
    download_async(dDensityBuffer_, p.dbuf, n_, s0, __LINE__);
    download_async(dEnergyBuffer_, p.ebuf, n_, s0, __LINE__);
    __gpuErrorCheck(cudaStreamSynchronize(s0), kTag, __LINE__);
  }
  timer.stopTimer(TimerType::receive);
}

// ---- Timing report ---------------------------------------------------------------------

float CFD::getTimerTotal() {
  // Without coupling the last three timers, those of the SPH kernels, are left out.
  // printTimerResult uses the same rule, so the total matches the printed rows.
  const int rows = sphCoupling_ != 0 ? kTimers : 4;
  float total = 0.0f;
  for (int k = 0; k < rows; ++k) total += timers_[static_cast<size_t>(k)]->getTotalTime();
  return total;
}

void CFD::printTimerResult() {
  const int rows = sphCoupling_ != 0 ? kTimers : 4;
  for (int k = 0; k < rows; ++k)
    timers_[static_cast<size_t>(k)]->printTimerResult(1, kTimerLabels[k]);
}
