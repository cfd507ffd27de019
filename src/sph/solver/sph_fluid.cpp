// Construction of the 3-D GPU SPH solver (device choice, counts, boundary
// box, emitters, the information file) and its teardown with the timing
// table and the memory estimate.
#include "sph/solver/sph_fluid.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "keyword_ids.h"
#include "messages.h"
#include "sph/solver/sph_device.h"
#include "util.h"

namespace {

constexpr const char* kFile = "cplus/sph_fluid";

[[noreturn]] void unknown_formulation(int32_t value) {
  std::printf("Unknown sph formulation:%i\n", value);
  std::fflush(stdout);
  stop_code_(1);
}

}  // namespace

SPHFluidSolver::SPHFluidSolver(SPHFluidStructureCreate create, std::string prefix)
    : outputPrefix(std::move(prefix)) {
  infoPath = outputPrefix + "sph.info";
  timerSort = std::make_unique<Timer>(infoPath);
  timerStep1 = std::make_unique<Timer>(infoPath);
  timerMomentum = std::make_unique<Timer>(infoPath);
  timerStep2 = std::make_unique<Timer>(infoPath);
  timerFragment = std::make_unique<Timer>(infoPath);

  formulation = create.formulation;
  restartFlag = create.restartFlag;
  chooseDevice(create);

  doublePrecision = create.precision == 1;
  supportRadiusD = create.supportRadius;
  supportRadiusF = create.supportRadius;

  const int32_t n = std::max(create.particleCount, 0);
  particleCount = static_cast<uint32_t>(n);
  partCount = create.partCount;
  partDetonated = static_cast<uint8_t*>(
      __callocHost(static_cast<uint64_t>(std::max(partCount, 1)), 1, kFile, __LINE__));
  cellCountFromParticles = create.boxCellCount == -1;
  cellCount =
      cellCountFromParticles ? 4u * particleCount : static_cast<uint32_t>(create.boxCellCount);
  positionValueCount = velocityValueCount = extraValueCount = 4u * particleCount;
  dimension = create.dimension;
  eosTypePart1 = partCount > 0 ? static_cast<int32_t>(std::floor(create.prop[9])) : 0;
  curveCount = std::max(create.curveCount, 0);
  curveIntCount = 10 * curveCount;
  curveValueCount = curveCount > 0 ? 2 * create.curveInts[10 * (curveCount - 1) + 2] : 0;
  fragmentPassCount = 0;
  historyCount = create.historyCount;
  fragmentOutput = (create.optionFlags & 2) != 0;
  // The fragment pass writes the last six history columns.
  if (fragmentOutput && (formulation == 1000 || formulation == 1006) && historyCount < 6) {
    error_note_(" SPH fragment output needs six history variables per particle, " +
                std::to_string(historyCount) + " given.");
    error1_(kKeywordSph, 1, 0, 0, kMsgInvalidValue, 1, historyCount, 0, 0);
    stop_code_(1);
  }
  stateSlot = create.stateSlot;
  constraintSlot = create.constraintSlot;

  if (formulation != 1006) std::printf("SPH formulation: %i\n", formulation);

  setBoundary(create);

  emitterActive = std::any_of(create.fail, create.fail + n, [](int32_t s) { return s == 2; });
  if (emitterActive) {
    std::printf("Emitter activated\n");
    // The particles active from the start (of parts that do not emit) take
    // part in the first step: the window of the emitter rule.
    firstActiveCount = -1;
    emitterWindow(reinterpret_cast<const uint32_t*>(create.fail));
  } else {
    activeCount = particleCount;
  }

  setDevice(device);
  allocateDeviceMemory(create);
  setDeviceMemoryInit(create);

  if (doublePrecision) {
    std::printf("SPH is using double precision\n");
    smoothingRatioD = create.smoothingRatio;
  } else {
    smoothingRatioF = create.smoothingRatio;
  }
  for (int k = 0; k < 3; ++k) {
    const float x = n > 0 ? create.coord[k] : 0.0f;
    domainMinD[k] = domainMaxD[k] = x;
    domainMinF[k] = domainMaxF[k] = x;
  }
  std::fflush(stdout);
  writeInformationFile();
  setDevice(device);
}

// The device by the GPU mode: the planner's first device (mode 0; no other
// device is reset, as other GPU modules may hold memory there) or the first
// device of the SPH row of the device table, which must be one the planner
// found (mode 3). Unknown modes and formulations, and formulations without a
// one-dimensional integration, end the run.
void SPHFluidSolver::chooseDevice(const SPHFluidStructureCreate& create) {
  device = -1;
  const std::vector<DevicePlan> all =
      sph_plan_device_(create.requestedDevice, create.deviceOrder, device);

  if (create.gpuMode != 0 && create.gpuMode != 3) {
    unknown_formulation(create.gpuMode * 1006 + create.formulation);
  }
  (void)branchFor(create.formulation);  // an unknown formulation ends the run
  if (create.dimension == 1 && create.formulation != 1006) {
    std::printf(" Error: SPH formulation %i has no one-dimensional integration (dimension %i).\n",
                create.formulation, create.dimension);
    std::fflush(stdout);
    stop_code_(1);
  }
  if (create.gpuMode == 3) {
    const int32_t named = create.deviceList[0];
    const bool found = std::any_of(all.begin(), all.end(),
                                   [named](const DevicePlan& p) { return p.device == named; });
    if (!found) {
      std::printf(
          " Error: The SPH row of the GPU device table names device %i, which is not an "
          "available CUDA device.\n",
          named);
      std::fflush(stdout);
      stop_code_(1);
    }
    device = named;
    setDevice(device);
  }
}

void SPHFluidSolver::setBoundary(const SPHFluidStructureCreate& create) {
  std::copy(create.boundaryFaceTypes, create.boundaryFaceTypes + 6, faceTypes);
  for (int k = 0; k < 6; ++k) {
    boundaryBoxD[k] = create.boundaryBox[k];
    boundaryBoxF[k] = static_cast<float>(create.boundaryBox[k]);
  }
  mirrorBoundary = std::any_of(faceTypes, faceTypes + 6, [](int32_t t) { return (t & ~2) == 1; });
  // Axes of each symmetry code: x, y, z.
  static constexpr bool kAxes[8][3] = {
      {false, false, false}, {true, false, false}, {false, true, false}, {false, false, true},
      {true, true, false},   {false, true, true},  {true, false, true},  {true, true, true}};
  if (create.symmetryCode >= 1 && create.symmetryCode <= 7) {
    for (int axis = 0; axis < 3; ++axis) {
      if (!kAxes[create.symmetryCode][axis]) continue;
      faceTypes[axis] = 1;
      if (boundaryBoxD[axis] < 0) boundaryBoxD[axis] = 0;
      if (boundaryBoxF[axis] < 0) boundaryBoxF[axis] = 0;
      mirrorBoundary = true;
    }
  }
  mirrorBoundaryInt = mirrorBoundary ? 1 : 0;
  boundaryCapacity = mirrorBoundary ? std::max(particleCount / 100u, 1u) : 0u;
  boundaryCount = 0;
}

void SPHFluidSolver::writeInformationFile() const {
  std::FILE* file = std::fopen(infoPath.c_str(), "w");
  if (file == nullptr) report_write_fault_(infoPath, errno);
  std::fputs("[ SPH MODULE ]\n\n", file);
  if (dimension >= 1 && dimension <= 3) {
    std::fprintf(file, "  KESTROM SPH %iD module activated\n\n", dimension);
  }
  if (doublePrecision) std::fputs("SPH using double precision\n", file);
  std::fputs("[ SPH FORMULATION ]\n\n", file);
  switch (formulation) {
    case 1:
      std::fputs("  Classic SPH formulation\n\n", file);
      break;
    case 4:
      std::fputs("  Renormalized Classic formulation\n\n", file);
      break;
    case 6:
      std::fputs("  Nerivald-ALE formulation\n\n", file);
      break;
    case 101:
      std::fputs("  Symplectic SPH formulation\n\n", file);
      break;
    case 1000:
      std::fputs("  Solid SPH formulation\n\n", file);
      break;
    case 1006:
      std::fputs("  Solid Nerivald-ALE formulation\n\n", file);
      break;
    default:
      break;
  }
  std::fputs("[ GPU DEVICE(S) IN USE ]\n\n", file);
  std::fprintf(file, "  Using device: %d\n\n", device);
  if (std::fclose(file) != 0) report_write_fault_(infoPath, errno);
}

SPHFluidSolver::~SPHFluidSolver() {
  if (std::FILE* file = std::fopen(infoPath.c_str(), "a")) {
    std::fputs("[ SPH TIMING INFO ]\n", file);
    std::fclose(file);
  }
  const int header = 1;
  printTimerResult(1, &header, fragmentOutput);
  printTimerResult(0, &header, fragmentOutput);
  timerSort.reset();
  timerStep1.reset();
  timerMomentum.reset();
  timerStep2.reset();
  timerFragment.reset();
  for (const SPHPlannedArray& row : sph_memory_plan()) {
    void*& pointer = d.*row.slot;
    if (pointer == nullptr) continue;
    if (row.element == SPHElement::kPinned) {
      __freeHostPinned(pointer, kFile, __LINE__);
    } else {
      __freeDevice(pointer, kFile, __LINE__);
    }
    pointer = nullptr;
  }
  __freeHost(partDetonated, kFile, __LINE__);
  partDetonated = nullptr;
  cachedAllocator.freeAll();
}

float SPHFluidSolver::printTimerResult(int toFile, const int* headerFlag, bool withFragment) {
  // The file copy is skipped when the file cannot be opened; standard
  // output does not depend on it.
  std::FILE* target = toFile != 0 ? std::fopen(infoPath.c_str(), "a") : stdout;
  const bool write = target != nullptr;
  if (write && *headerFlag == 1) {
    std::fputs("\n  --------------------------------------------------------------------\n",
               target);
    std::fputs("  MODULE                     TOTAL     COMPUTE        SEND     RECEIVE\n", target);
    std::fputs("  --------------------------------------------------------------------\n", target);
  }
  float total = timerSort->getTotalTime();
  total += timerStep1->getTotalTime();
  total += timerMomentum->getTotalTime();
  total += timerStep2->getTotalTime();
  if (withFragment) total += timerFragment->getTotalTime();
  if (!write) return total;
  std::fprintf(target, " %-22s%10.3f\n", "SPH", total);
  std::fflush(target);
  timerSort->printTimerResult(toFile, "Sort");
  timerStep1->printTimerResult(toFile, "1st integration step");
  timerMomentum->printTimerResult(toFile, "Momentum");
  timerStep2->printTimerResult(toFile, "2nd integration step");
  if (withFragment) timerFragment->printTimerResult(toFile, "Fragment research");
  std::fflush(stdout);
  std::fprintf(target, " %-22s%10.3f\n\n", "Total time", total);
  std::fflush(target);
  if (toFile != 0) std::fclose(target);
  return total;
}

uint32_t SPHFluidSolver::memoryEstimateMB(uint64_t particles, uint64_t cells, uint64_t positions,
                                          uint64_t velocities, uint64_t extras) {
  const uint64_t words = 21 * particles + 2 * cells + 2 * extras + 4 * velocities + 2 * positions;
  return static_cast<uint32_t>(std::max<uint64_t>((4 * words) >> 20, 1));
}

uint32_t SPHFluidSolver::getAllocatedSize() const {
  return memoryEstimateMB(particleCount, cellCount, positionValueCount, velocityValueCount,
                          extraValueCount);
}

int SPHFluidSolver::printAllocatedSize(std::FILE* stream) const {
  const uint32_t mb = getAllocatedSize();
  std::fputs(" Used GPU memory\n", stream);
  std::fprintf(stream, "%-8s%4d MB\n", "  SPH:", static_cast<int>(mb));
  return static_cast<int>(mb);
}

void SPHFluidSolver::dump_increments(const char*) {
  // A file that cannot be opened is left alone: the write does nothing.
  if (std::FILE* file = std::fopen("kestrom_state_sph1.bin", "ab")) {
    const int32_t value = 132456;
    const unsigned char bytes[4] = {static_cast<unsigned char>(value & 0xFF),
                                    static_cast<unsigned char>((value >> 8) & 0xFF),
                                    static_cast<unsigned char>((value >> 16) & 0xFF),
                                    static_cast<unsigned char>((value >> 24) & 0xFF)};
    std::fwrite(bytes, 1, sizeof bytes, file);
    std::fclose(file);
  }
}
