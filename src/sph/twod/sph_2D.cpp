// Construction of the 2-D GPU SPH solver (device choice, counts, the checks
// of the initial state, the information file) and its teardown with the
// timing table and the memory estimate.
#include "sph/twod/sph_2D.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>

#include "keyword_ids.h"
#include "messages.h"
#include "sph/solver/sph_device.h"
#include "util.h"

namespace {

// Sets up the solver so that nothing is uploaded before the caller's state has passed its checks,
// then runs each step as upload, box, interaction and download. The constructor fixes the file
// paths, the device and the counts, and every later stage reads these from the members. A part row
// or particle that fails a check ends the run through one helper that names its 1-based number.
// The information file is created once at set-up and only appended to afterwards, while four
// timers collect the times that the destructor tabulates before it releases the device arrays.
constexpr const char* kFile = "cplus/sph_2D";

// Ends the run under "SPH" with the numbered invalid-value message, the
// explanation and the part or particle number shown.
[[noreturn]] void refuse(const std::string& note, int32_t number) {
  error_note_(note);
  error1_(kKeywordSph, 1, 0, 0, kMsgInvalidValue, 1, number, 0, 0);
  // Must not return, since the function is declared noreturn and its callers go on as if the
  // checked value were good.
  stop_code_(1);
}

// Prints with %g because std::to_string has six fixed decimals and would show 1e-9 as 0.000000.
// The output has six significant digits, so the 32-byte buffer is ample.
std::string shown(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

// An unlisted number gives null, which the caller takes as no line to print; it does not stop the
// run.
const char* formulation_line(int32_t formulation) {
  switch (formulation) {
    case 1:
      return "  Classic SPH formulation\n\n";
    case 2:
      return "  MultiFluid SPH formulation\n\n";
    case 3:
      return "  Godunov SPH formulation\n\n";
    case 4:
      return "  Renormalized Classic formulation\n\n";
    case 5:
      return "  Surface tension formulation\n\n";
    case 10:
      return "  ALE-SPH formulation\n\n";
    case 101:
      return "  Symplectic SPH formulation\n\n";
    case 1000:
      return "  Solid SPH formulation\n\n";
    default:
      return nullptr;
  }
}

}  // namespace

SPH2DSolver::SPH2DSolver(SPH2DStructureCreate create, std::string prefix_)
    : prefix(std::move(prefix_)) {
  // The paths come first because the timers are constructed with infoFile. The prefix is joined as
  // it stands, so a folder must already end in its separator.
  infoFile = prefix + "sph.info";
  energyFile = prefix + "Energy_levels.out";
  massFile = prefix + "Mass.out";
  sortTimer = std::make_unique<Timer>(infoFile);
  densityTimer = std::make_unique<Timer>(infoFile);
  momentumTimer = std::make_unique<Timer>(infoFile);
  integrationTimer = std::make_unique<Timer>(infoFile);
  chooseDevice(create);
  // Runs on the raw record before any count is stored or any device array allocated, so a refused
  // model ends here with nothing to release.
  checkInitialState(create);

  particleCount = std::max(create.particleCount, 0);
  partCount = std::max(create.partCount, 0);
  fourLength = 4u * static_cast<uint32_t>(particleCount);
  cellSize = create.supportRadius;
  // Only -1 selects automatic sizing. With 1000 particles it gives 4000 cells; a count of 0 or
  // another negative value is raised to 1 cell.
  autoCells = create.boxCellCount == -1;
  // At least one cell, so that every key of the grid has a table entry.
  cellCapacity = std::max(autoCells ? 4u * static_cast<uint32_t>(particleCount)
                                    : static_cast<uint32_t>(std::max(create.boxCellCount, 0)),
                          1u);
  dimension = create.dimension;
  formulation = create.formulation;
  symmetryCode = create.symmetryCode;
  restartFlag = create.restartFlag;

  // Host copies of the two index arrays, kept for the solver's lifetime apart from the caller's
  // arrays. Their length is the clamped particleCount, which must be set before this.
  ghostMarks.assign(create.ghost, create.ghost + particleCount);
  fillRows.assign(create.geo, create.geo + particleCount);
  allocateDeviceMemory();
  sortTimer->startTimer(TimerType::send);
  setDeviceMemoryInit(create);
  sortTimer->stopTimer(TimerType::send);
  // The box corners start at zero and belong to the solver; the destructor frees them.
  domainMin = static_cast<float*>(__callocHost(3, sizeof(float), kFile, __LINE__));
  domainMax = static_cast<float*>(__callocHost(3, sizeof(float), kFile, __LINE__));
  writeInformationFile();
}

// One device among the valid ones, by the requested id and the order; the
// planner ends the run when there is none. The device is made current, so
// that every allocation and launch of the solver goes to it.
void SPH2DSolver::chooseDevice(const SPH2DStructureCreate& create) {
  (void)sph_plan_device_(create.requestedDevice, create.deviceOrder, device);
}

void SPH2DSolver::checkInitialState(const SPH2DStructureCreate& create) {
  const int32_t parts = std::max(create.partCount, 0);
  for (int32_t k = 1; k <= parts; ++k) {
    // The offset is formed in 64 bits so that a large part number cannot overflow it. Row 3 starts
    // at float 104.
    const float* row = create.prop + int64_t{kSPH2DPartValues} * (k - 1);
    // The negated comparison also refuses NaN, for which every ordered comparison is false;
    // isfinite then catches infinity.
    if (!(row[0] > 0.0f) || !std::isfinite(row[0])) {
      refuse(" SPH part row " + std::to_string(k) + ": the reference density " + shown(row[0]) +
                 " must be positive.",
             k);
    }
    // Unlike the density, a modulus of exactly zero is accepted.
    if (!(row[1] >= 0.0f) || !std::isfinite(row[1])) {
      refuse(" SPH part row " + std::to_string(k) + ": the bulk modulus " + shown(row[1]) +
                 " must not be negative.",
             k);
    }
  }
  const int64_t n = std::max(create.particleCount, 0);
  for (int64_t i = 0; i < n; ++i) {
    // Skipped particles may carry any part row, density or mass. State 2 (held) does not skip and
    // is checked like an active particle.
    if (create.fail[i] == 1) continue;  // removed: no longer part of the model
    const auto particle = static_cast<int32_t>(i + 1);
    const int32_t part = create.geo[i];
    // With no parts at all, the first particle that is not removed is refused here.
    if (part < 1 || part > parts) {
      refuse(" SPH particle " + std::to_string(particle) + ": its part row " +
                 std::to_string(part) + " is not one of the " + std::to_string(parts) + " rows.",
             particle);
    }
    // A symmetry ghost copies its source, which must be an ordinary particle:
    // the ghost kernels read sources that no thread of theirs writes.
    const int32_t source = create.ghost[i];
    // The range test comes first so that the lookup stays inside the array: with 10 particles,
    // source 11 is refused before ghost[10] is read. A particle naming itself is refused too,
    // because its own mark is at least 1. Marks of 0 or below mean no source and pass.
    if (source >= 1 && (source > n || create.ghost[source - 1] >= 1)) {
      refuse(" SPH particle " + std::to_string(particle) + ": its symmetry source " +
                 std::to_string(source) + " is not an ordinary particle.",
             particle);
    }
    const float rho = create.density[i];
    const float m = create.velo[4 * i + 3];
    if (!(rho > 0.0f) || !std::isfinite(rho)) {
      refuse(" SPH particle " + std::to_string(particle) + ": the density " + shown(rho) +
                 " must be positive.",
             particle);
    }
    if (!(m > 0.0f) || !std::isfinite(m)) {
      refuse(" SPH particle " + std::to_string(particle) + ": the mass " + shown(m) +
                 " must be positive.",
             particle);
    }
  }
}

void SPH2DSolver::writeInformationFile() const {
  // Mode "w" discards the file of an earlier run; the later writers open it with "a" and so add
  // below this text.
  std::FILE* file = std::fopen(infoFile.c_str(), "w");
  if (file == nullptr) report_write_fault_(infoFile, errno);
  std::fputs("[ SPH MODULE ]\n\n", file);
  // Other dimensions only leave the line out.
  if (dimension >= 1 && dimension <= 3) {
    std::fprintf(file, "  KESTROM SPH %dD module activated\n\n", dimension);
  }
  std::fputs("[ SPH FORMULATION ]\n\n", file);
  if (const char* line = formulation_line(formulation)) std::fputs(line, file);
  std::fputs("[ GPU DEVICE(S) IN USE ]\n\n", file);
  std::fprintf(file, "  Using device: %d\n\n", device);
  if (std::fclose(file) != 0) report_write_fault_(infoFile, errno);
}

SPH2DSolver::~SPH2DSolver() {
  if (std::FILE* file = std::fopen(infoFile.c_str(), "a")) {
    std::fputs("[ SPH TIMING INFO ]\n", file);
    std::fclose(file);
  }
  const int header = 1;
  // Must come before the timers are reset, because the table is read from them.
  printTimerResult(1, &header);
  sortTimer.reset();
  densityTimer.reset();
  momentumTimer.reset();
  integrationTimer.reset();
  __freeHost(domainMin, kFile, __LINE__);
  __freeHost(domainMax, kFile, __LINE__);
  domainMin = domainMax = nullptr;
  // The arrays were allocated on this device, and another one may have been made current since.
  setDevice(device);
  // Walks the memory plan instead of naming the arrays, so an array added to the solver needs a
  // row there to be released here.
  for (const SPH2DPlannedArray& row : sph_2d_memory_plan()) {
    // A reference into the array record, so that the null below lands in the record and not in a
    // copy.
    void*& pointer = d.*row.slot;
    if (pointer != nullptr) __freeDevice(pointer, kFile, __LINE__);
    pointer = nullptr;
  }
  cachedAllocator.freeAll();
}

float SPH2DSolver::printTimerResult(int toFile, const int* withHeader) {
  // Without the file the rows are skipped; the total does not depend on it.
  std::FILE* target = toFile != 0 ? std::fopen(infoFile.c_str(), "a") : stdout;
  // Summed before the file is tested, so the caller gets the total even when nothing can be
  // written.
  float total = sortTimer->getTotalTime();
  total += densityTimer->getTotalTime();
  total += momentumTimer->getTotalTime();
  total += integrationTimer->getTotalTime();
  if (target == nullptr) return total;
  // withHeader is read without a null test once there is a target, so it must point to a value.
  if (*withHeader == 1) {
    std::fputs("\n  --------------------------------------------------------------------\n",
               target);
    std::fputs("  MODULE                     TOTAL     COMPUTE        SEND     RECEIVE\n", target);
    std::fputs("  --------------------------------------------------------------------\n", target);
  }
  std::fprintf(target, "  %-22s%10.3f\n", "SPH", total);
  std::fflush(target);
  // The timers append their rows to the file themselves.
  if (toFile != 0) std::fclose(target);
  sortTimer->printTimerResult(toFile, "sort");
  densityTimer->printTimerResult(toFile, "density");
  momentumTimer->printTimerResult(toFile, "momentum");
  integrationTimer->printTimerResult(toFile, "integration");
  // Opened again because the first handle was closed to let the timers append; the total row then
  // follows theirs.
  std::FILE* tail = toFile != 0 ? std::fopen(infoFile.c_str(), "a") : stdout;
  if (tail == nullptr) return total;
  std::fprintf(tail, "  %-22s%10.3f\n\n", "Total time", total);
  std::fflush(tail);
  if (toFile != 0) std::fclose(tail);
  return total;
}

uint32_t SPH2DSolver::memoryEstimateMB(uint64_t particles, uint64_t cells) {
  // Computed in 64 bits, as 212 bytes per particle pass the 32-bit range at about 20 million
  // particles. The shift rounds down to whole MB: 1,000,000 particles with 4,000,000 cells take
  // 244,000,000 bytes, shown as 232, while a tiny model would give 0 and is raised to 1.
  const uint64_t bytes = 212 * particles + 8 * cells;
  return static_cast<uint32_t>(std::max<uint64_t>(bytes >> 20, 1));
}

uint32_t SPH2DSolver::getAllocatedSize() const {
  // Follows the current cellCapacity, so the figure changes if the cell tables are resized.
  return memoryEstimateMB(static_cast<uint64_t>(particleCount), cellCapacity);
}

uint32_t SPH2DSolver::printAllocatedSize(std::FILE* file) const {
  const uint32_t mb = getAllocatedSize();
  std::fputs(" Used GPU memory\n", file);
  std::fprintf(file, "%-8s%4d MB\n", "  SPH:", static_cast<int>(mb));
  return mb;
}

// The order matters: the box needs the states just uploaded, the interaction needs the box, and
// the results are fetched last.
void SPH2DSolver::execute(SPH2DStructureRun run) {
  setDevice(device);
  setDeviceMemory(run);
  calculateDomain();
  calculateParticleInteraction(run);
  getDeviceMemory(run);
}

void SPH2DSolver::setDeviceMemory(const SPH2DStructureRun& run) {
  sortTimer->startTimer(TimerType::send);
  const auto n = static_cast<uint64_t>(particleCount);
  // Only forces and states are sent each step. Host changes to coordinates or velocities are not
  // picked up by this upload.
  __copyArrayHtoD(4 * n, 4, run.force, d.extForce, kFile, __LINE__);
  __copyArrayHtoD(n, 4, run.fail, d.state, kFile, __LINE__);
  sortTimer->stopTimer(TimerType::send);
}
