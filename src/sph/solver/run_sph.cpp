// Entry points of the 3-D GPU SPH solver: they fill the records from the
// caller's variables and forward to the one solver instance.
#include "sph/solver/run_sph.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "sph/solver/sph_fluid.h"
#include "sph_entry.h"
#include "text.h"

SPHFluidSolver* sph_fluid_solver = nullptr;

namespace {

#define KESTROM_SPH_RUN_ARGUMENTS                                                                  \
  coord, velo, force, pres, eint, density, freeSurface, fail, geo, prop, stepSumOut, stress,       \
      history, dt, dtPrevious, newTimeStepOut, time, resultClock, asciiClock, dumpClock,           \
      resultInterval, asciiInterval, dumpInterval, endTime, pullEveryStep, erosionMode, gravity,   \
      gravityAxes, gravityWorkOut, particleIds, particleData, contNode, nodeCoord, nodeVelo,       \
      nodeExt, nodeFree, face1, face4, face5, faceExt, contFace, contPtrBuk, contBuk, contBukIndx, \
      contCflg, contCflg2, contTsearch, rdata, contData, faceVmax, contEta, contXi, nodeNorm,      \
      nodeCount, contForce, faceNorm, faceSize, terminate

// The run record holds the arguments in their order.
SPHFluidStructureRun run_record(KESTROM_SPH_RUN_PARAMETERS) {
  return SPHFluidStructureRun{KESTROM_SPH_RUN_ARGUMENTS};
}

}  // namespace

void gpu_sph_fluid_create_(
    const char* prefix, float* coord, float* velo, float* density, float* pres, float* prop,
    int32_t* ghost, int32_t* fail, int32_t* geo, float* eint, float* history, float* stress,
    float* pdomainRad, float* domainBox, int32_t* gridCells, double* nodeCoord, int32_t* face1,
    int32_t* contactFaceCount, const int32_t& partCount, const int32_t& restartFlag,
    const int32_t& boxCellCount, const int32_t& particleCount, const float& supportRadius,
    const int32_t& dimension, const int32_t& formulation, const int32_t& symmetryCode,
    const float& smoothingRatio, double* boundaryBox, int32_t* boundaryFaceTypes,
    int32_t* curveInts, double* curveValues, const int32_t& curveCount, const int32_t& historyCount,
    const int32_t& stateSlot, const int32_t& constraintSlot, const int32_t& optionFlags,
    int32_t* particleIds, const int32_t& gpuMode, const int32_t& binaryParticleCount,
    const int32_t& precision, const int32_t& requestedDevice, const int32_t& deviceOrder,
    int32_t* deviceList, int32_t* particleData, const int32_t& contactOn) {
  // clang-format off
  const SPHFluidStructureCreate create{
      coord, velo, density, pres, ghost, fail, geo, eint, history, stress, prop, pdomainRad,
      domainBox, gridCells, nodeCoord, face1, contactFaceCount, partCount, restartFlag,
      supportRadius, boxCellCount, particleCount, dimension, formulation, symmetryCode,
      smoothingRatio, boundaryBox, boundaryFaceTypes, curveInts, curveValues, curveCount,
      historyCount, stateSlot, constraintSlot, optionFlags, particleIds, gpuMode,
      binaryParticleCount, precision, requestedDevice, deviceOrder, deviceList, particleData,
      contactOn};
  // clang-format on
  const std::string folder(trim_right_blanks(prefix == nullptr ? "" : prefix));
  // A second create replaces the first solver, which is released in order.
  gpu_sph_fluid_destroy_();
  sph_fluid_solver = std::make_unique<SPHFluidSolver>(create, folder).release();
}

void gpu_sph_fluid_run_(KESTROM_SPH_RUN_PARAMETERS) {
  if (sph_fluid_solver == nullptr) return;
  sph_fluid_solver->execute(run_record(KESTROM_SPH_RUN_ARGUMENTS));
}

void gpu_sph_fragment_output_(KESTROM_SPH_RUN_PARAMETERS) {
  if (sph_fluid_solver == nullptr) return;
  sph_fluid_solver->fragment_output(run_record(KESTROM_SPH_RUN_ARGUMENTS));
}

// The instance is released here only, never by the exit of the process: a
// run that stops has no device left to free it on.
void gpu_sph_fluid_destroy_() {
  std::unique_ptr<SPHFluidSolver>(std::exchange(sph_fluid_solver, nullptr)).reset();
}

void gpu_sph_fluid_allocated_(int32_t& total_mb) {
  if (sph_fluid_solver != nullptr) {
    total_mb += static_cast<int32_t>(sph_fluid_solver->getAllocatedSize());
  }
}

void gpu_sph_dump_increments_(const char* name) {
  if (sph_fluid_solver != nullptr) sph_fluid_solver->dump_increments(name);
}

int64_t gpu_sph_carried_length_() {
  return sph_fluid_solver == nullptr ? 0
                                     : static_cast<int64_t>(sph_fluid_solver->carriedLength());
}

void gpu_sph_carried_to_host_(float* host) {
  if (sph_fluid_solver != nullptr) sph_fluid_solver->carriedToHost(host);
}

bool gpu_sph_carried_from_host_(const float* host, int64_t length, std::string& fault) {
  if (sph_fluid_solver == nullptr) return true;
  return sph_fluid_solver->carriedFromHost(host, static_cast<uint64_t>(std::max<int64_t>(0, length)),
                                           fault);
}
