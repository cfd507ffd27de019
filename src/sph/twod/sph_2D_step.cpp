// The launcher sequence of one 2-D SPH step: first half step, neighbour
// grid, renormalisation, reference velocity, momentum sums, second half
// step, stress rotation, material update with its sound-speed check, and
// the stable step.
#include <chrono>
#include <cstdio>
#include <string>

#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_reduction.h"
#include "keyword_ids.h"
#include "messages.h"
#include "sph/solver/sph_material_fault.h"
#include "sph/twod/sph_2D.h"
#include "util.h"

namespace {

constexpr const char* kFile = "cplus/sph_2D";

// The device array slots are untyped and counted in 4-byte words, so these four helpers only name
// the type a kernel reads; no data is converted.
float* F(void* p) {
  return static_cast<float*>(p);
}
float4* F4(void* p) {
  return static_cast<float4*>(p);
}
uint32_t* U(void* p) {
  return static_cast<uint32_t*>(p);
}
// The signed view matters for the ghost marks, where -1 stands for an ordinary particle without a
// stored ghost; read unsigned it would look like a huge source number.
int32_t* I(void* p) {
  return static_cast<int32_t*>(p);
}

// Adds the time since the previous mark to a stage's seconds; reads no clock
// while nothing is measured.
class StageMarks {
 public:
  explicit StageMarks(double* seconds) : seconds(seconds) {
    // With a null array the start mark stays unset, which is harmless because end() returns before
    // it reads it.
    if (seconds != nullptr) last = Clock::now();
  }
  // Adds to the stage rather than setting it, so one stage may be closed more than once in a step.
  // The integration stage collects both half steps this way: 2 ms and 3 ms give 5 ms.
  void end(int stage) {
    if (seconds == nullptr) return;
    const Clock::time_point now = Clock::now();
    seconds[stage] += std::chrono::duration<double>(now - last).count();
    last = now;
  }

 private:
  using Clock = std::chrono::steady_clock;
  double* seconds;
  Clock::time_point last;
};

// The length is in 4-byte values, not bytes; all-zero bytes read back as 0.0f. A zero length makes
// no device call.
void clear(void* array, uint64_t floats) {
  if (floats > 0) __gpuErrorCheck(cudaMemset(array, 0, floats * 4), kFile, __LINE__);
}

}  // namespace

// A sound speed that the material update made negative or not a number
// stops the run before any result of the step leaves the solver, naming
// the particle, its fill row and the value.
void SPH2DSolver::checkMaterialFault() const {
  const uint32_t particle = kernelSPHALEMaterialFault();
  // The all-ones word means that no particle is at fault. Any other value is a zero-based particle
  // index, used as such for the lookups below and printed plus one.
  if (particle == 0xFFFFFFFFu) return;
  const int32_t row = fillRows[particle];
  const float c = sph_device_value_<float>(d.soundSpeed, particle, kFile);
  char text[160];
  std::snprintf(text, sizeof text,
                " The material update of SPH fill row %d gave particle %u the sound speed %g.", row,
                particle + 1, static_cast<double>(c));
  error_note_(text);
  error1_(kKeywordSph, 1, 0, 0, kMsgInvalidValue, 1, row, 0, 0);
  stop_code_(1);
}

void SPH2DSolver::calculateParticleInteraction(const SPH2DStructureRun& run) {
  // Has to come first: it may free and reallocate the cell tables and change cellCapacity, so the
  // capacity and the table pointers are read only afterwards. In automatic mode with enough free
  // memory, 600000 needed cells against a capacity of 500000 give tables of 1200000. It also
  // widens the box in place, by 3 cell edges in x and y, so calculateDomain must renew the bounds
  // between steps or the box keeps growing.
  const SPH2DParams params = constructParams(run);
  const int n = particleCount;
  const auto count = static_cast<uint64_t>(particleCount);
  const uint32_t cells = cellCapacity;
  const float dt = run.dt, dtPrevious = run.dtPrevious, time = run.time;
  // The second half step moves the conserved state by this step's rates over
  // the mean step; the energy shares and the viscous heating of the step are
  // taken over the same interval, so that they balance the state's change
  // (the first step, with no previous step, is half a step long).
  const float rateStep = 0.5f * (dt + dtPrevious);
  StageMarks marks(stageSeconds);

  densityTimer->startTimer(TimerType::compute);
  // The rates passed here are still those left by the previous step, or the zeros of the initial
  // upload in the first one. They may therefore be cleared only after this call.
  kernelsph2DALESolIntegration_step1(
      F4(d.pos), F4(d.posStart), F4(d.vel), F4(d.velStart), F(d.rho), F(d.rhoStart),
      F4(d.stressDiag), F4(d.stressShear), F4(d.stressDiagStart), F4(d.stressShearStart),
      F(d.energy), F(d.energyStart), F(d.pressure), F(d.soundSpeed), F(d.volume), F(d.volumeStart),
      F4(d.velRef), F4(d.conserved), F4(d.conservedStart), F(d.rateScalar), F4(d.rates),
      F4(d.extForce), F(d.lightTime), I(d.ghostFlag), dt, dtPrevious, time, U(d.state),
      U(d.stateOut), U(d.partIndex), F(d.partTable), dimension, symmetryCode, n);
  densityTimer->stopTimer(TimerType::compute);
  marks.end(kStageIntegration);

  sortTimer->startTimer(TimerType::compute);
  kernelsph2DCalculateHash(U(d.gridHash), U(d.gridIndex), F4(d.pos), n, params);
  sortTimer->startTimer(TimerType::receive);
  // Sorts the hashes and carries the particle indices along. Equal hashes must lie side by side
  // before the next kernel can record where each cell starts and ends.
  kernelRadixSortKeyUint(U(d.gridHash), U(d.gridIndex), count, cachedAllocator, nullptr);
  sortTimer->stopTimer(TimerType::receive);
  // From here on the sorted copies are in cell order, and gridIndex leads back to the particle's
  // own place. The velocity goes in twice, as the source of both velSorted and velRefSorted.
  kernelsph2DALESolReorderDataAndFindCellStart(
      U(d.cellStart), U(d.cellEnd), F4(d.posSorted), F4(d.velSorted), F4(d.velRefSorted),
      F(d.volumeSorted), F(d.rhoSorted), F4(d.stressDiagSorted), F4(d.stressShearSorted),
      F4(d.historySorted), F(d.pressureSorted), F(d.energySorted), F(d.soundSpeedSorted),
      U(d.stateSorted), U(d.partIndexSorted), U(d.gridHash), U(d.gridIndex), F4(d.pos), F4(d.vel),
      F4(d.vel), F(d.volume), F(d.rho), F4(d.stressDiag), F4(d.stressShear), F4(d.historyDev),
      F(d.pressure), F(d.energy), F(d.soundSpeed), U(d.state), U(d.partIndex),
      static_cast<uint32_t>(count), cells);
  sortTimer->stopTimer(TimerType::compute);
  marks.end(kStageGrid);

  momentumTimer->startTimer(TimerType::compute);
  // Construction zeroes these arrays only once, so without this the sums of the last step would
  // still be in them.
  clear(d.renorm, 3 * count);
  clear(d.renormSum, count);
  kernelSPH2DSolRenorm(U(d.stateSorted), F4(d.posSorted), F4(d.velSorted), F(d.rhoSorted),
                       F(d.renorm), F(d.renormSum), U(d.gridIndex), U(d.cellStart), U(d.cellEnd),
                       U(d.partIndexSorted), I(d.ghostFlag), n, cells);
  marks.end(kStageRenormalisation);
  kernelSPH2DSolvelref(U(d.stateSorted), F4(d.posSorted), F4(d.velSorted), F4(d.velRef),
                       F4(d.velRefSorted), F(d.rhoSorted), F(d.pressureSorted),
                       F(d.soundSpeedSorted), F4(d.velRefExtra), F(d.renorm), F(d.renormSum),
                       F(d.partTable), U(d.partIndexSorted), U(d.gridIndex), U(d.cellStart),
                       U(d.cellEnd), I(d.ghostFlag), dt, n, cells);
  // Runs between the reference velocities and the momentum sums, because the latter read
  // velRefSorted and need the ghosts' entries settled.
  kernelsph2DGhostReference(U(d.gridIndex), I(d.ghostFlag), F4(d.velRef), F4(d.velRefSorted),
                            symmetryCode, n);
  marks.end(kStageReference);
  for (void* array :
       {d.step2Work, d.rates, d.strainRate, d.shearRate, d.spin, d.materialInA, d.materialInB})
    clear(array, 4 * count);
  for (void* array : {d.step2ScalarA, d.step2ScalarB, d.rateScalar, d.materialInC})
    clear(array, count);
  // Leaves one value per particle in scratch, which the reduction below must add up before the
  // second half step is handed the same array. The energyLevels filled here are what writeLevels
  // later sums for the energy file.
  kernelSPH2DALESolMomentumRenormalized(
      U(d.stateSorted), F4(d.posSorted), F4(d.velSorted), F4(d.velRefSorted), F(d.volumeSorted),
      F(d.rhoSorted), F4(d.stressDiagSorted), F4(d.stressShearSorted), F4(d.historySorted),
      F(d.pressureSorted), F4(d.velRefExtra), F(d.energySorted), F(d.soundSpeedSorted),
      U(d.partIndexSorted), F(d.renorm), F(d.rateScalar), F4(d.rates), F4(d.strainRate),
      F4(d.shearRate), F4(d.spin), F(d.step2ScalarB), F4(d.materialInA), F4(d.materialInB),
      F4(d.materialInC), F(d.scratch), F4(d.energyLevels), I(d.ghostFlag), U(d.gridIndex),
      U(d.cellStart), U(d.cellEnd), F(d.partTable), rateStep, n, cells);
  *run.stepSumOut = kernelReductionFloatAdd(F(d.scratch), count, cachedAllocator, nullptr);
  momentumTimer->stopTimer(TimerType::compute);
  marks.end(kStageMomentum);

  integrationTimer->startTimer(TimerType::compute);
  kernelsph2DALESolIntegration_step2(
      F4(d.pos), F4(d.posStart), F4(d.vel), F4(d.velStart), F(d.rho), F(d.rhoStart), F(d.energy),
      F(d.energyStart), F4(d.conserved), F4(d.conservedStart), F(d.pressure), F(d.soundSpeed),
      F4(d.step2Work), F4(d.extForce), F(d.step2ScalarA), F(d.step2ScalarB), F(d.volume),
      F(d.volumeStart), F4(d.velRef), F(d.rateScalar), F4(d.rates), F(d.lightTime), I(d.ghostFlag),
      dt, dtPrevious, time, U(d.state), U(d.partIndex), F(d.partTable), F(d.scratch), symmetryCode,
      n);
  marks.end(kStageIntegration);
  // Takes the spin from the momentum sums and must precede the material update, which works on the
  // same stress arrays.
  kernelSPHALEJaumann(F4(d.pos), F4(d.stressDiag), F4(d.stressShear), F4(d.spin), dt, U(d.state),
                      dimension, static_cast<uint32_t>(count));
  // The failure flags go to stateOut, apart from the particle state, and reach the host only as
  // the third history block.
  kernelSPHALEMaterial(F4(d.pos), F(d.rho), F4(d.stressDiag), F4(d.stressShear),
                       F4(d.stressDiagStart), F4(d.stressShearStart), F(d.energy), F(d.pressure),
                       F(d.soundSpeed), F4(d.materialInA), F4(d.materialInB), F4(d.strainRate),
                       F4(d.shearRate), F(d.historyOutA), F4(d.materialInC), F4(d.historyDev),
                       F(d.historyOutB), F(d.lightTime), dt, dtPrevious, time, U(d.state),
                       U(d.stateOut), U(d.partIndex), F(d.partTable), dimension, n);
  // Checked before the time step kernel, which takes the sound speed as input, so a bad value
  // cannot shape the next step size.
  checkMaterialFault();
  marks.end(kStageMaterial);
  // Reuses scratch for one step limit per particle; the smallest of them becomes the new time
  // step.
  kernelALETimeStep(F4(d.pos), F4(d.vel), F(d.soundSpeed), F(d.scratch), U(d.state), n);
  *run.newTimeStepOut = kernelReductionFloatMin(F(d.scratch), count, cachedAllocator, nullptr);
  marks.end(kStageTimeStep);
  integrationTimer->stopTimer(TimerType::compute);
}
