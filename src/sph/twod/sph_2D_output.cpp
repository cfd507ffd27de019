// The results of a 2-D SPH step into the host arrays, and the energy and
// mass files written at the ASCII interval.
#include <cerrno>
#include <cstdio>

#include "messages.h"
#include "sph/twod/sph_2D.h"

namespace {

constexpr const char* kFile = "cplus/sph_2D";

// Writes `text` to the file, created anew or appended; a file that cannot be
// opened or written ends the run with the numbered write-fault message.
void write_file(const std::string& path, const char* mode, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr) report_write_fault_(path, errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int error = errno;
  if (std::fclose(file) != 0 || !written) report_write_fault_(path, written ? errno : error);
}

std::string formatted(const char* format, double a, double b) {
  char line[64];
  std::snprintf(line, sizeof line, format, a, b);
  return line;
}

}  // namespace

void SPH2DSolver::writeLevels(const SPH2DStructureRun& run) {
  const auto n = static_cast<uint64_t>(particleCount);
  const bool first = run.time <= 0.0f;
  const bool due = run.asciiClock >= run.asciiInterval;
  if (first) {
    write_file(energyFile, "w",
               "#! Time [s]\n#! Internal [J]\n#! ALE [J]\n#! Nerivald [J]\n#! Kinetic [J]\n"
               "#! Pseudo [J]\n#! Total [J]\n");
  }
  if (due) {
    hostLevels.resize(4 * n);
    if (n > 0) __copyArrayDtoH(4 * n, 4, d.energyLevels, hostLevels.data(), kFile, __LINE__);
    // Single-precision sums in particle order; the kinetic energy of the
    // in-plane velocities. Symmetry ghosts are images of their sources, not
    // part of the model: the sums are those of the model's own particles.
    float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float kinetic = 0.0f;
    for (uint64_t i = 0; i < n; ++i) {
      if (ghostMarks[i] > 0) continue;
      for (int k = 0; k < 4; ++k) sums[k] += hostLevels[4 * i + k];
      const float* v = run.velo + 4 * i;
      kinetic += 0.5f * v[3] * (v[0] * v[0] + v[1] * v[1]);
    }
    const float total = sums[0] + sums[1] + kinetic + sums[3];
    char line[160];
    std::snprintf(
        line, sizeof line, " %e  %e  %e  %e  %e  %e  %e  \n", static_cast<double>(run.time),
        static_cast<double>(sums[0]), static_cast<double>(sums[1]), static_cast<double>(sums[2]),
        static_cast<double>(kinetic), static_cast<double>(sums[3]), static_cast<double>(total));
    write_file(energyFile, "a", line);
  }
  if (first) write_file(massFile, "w", "#! Time [s]\n#! Total Mass [g]\n");
  if (due) {
    double mass = 0.0;
    for (uint64_t i = 0; i < n; ++i)
      if (ghostMarks[i] <= 0) mass += run.velo[4 * i + 3];
    write_file(massFile, "a", formatted(" %e  %e  \n", run.time, mass));
  }
}

// The specific energy each particle holds, E / m of its conserved state (a
// ghost shows its source's; a removed particle 0). The tensile cut-off of
// the material update clears the working copy of the step, not the energy
// the particle keeps, which the next step takes up again.
void SPH2DSolver::hostSpecificEnergy(const SPH2DStructureRun& run) {
  const auto n = static_cast<int64_t>(particleCount);
  hostLevels.resize(4 * static_cast<uint64_t>(n));
  __copyArrayDtoH(4 * static_cast<uint64_t>(n), 4, d.conserved, hostLevels.data(), kFile,
                  __LINE__);
#pragma omp parallel for schedule(static) if (n >= 32768)
  for (int64_t i = 0; i < n; ++i) {
    const int64_t s = ghostMarks[i] > 0 ? ghostMarks[i] - 1 : i;
    const float* u = hostLevels.data() + 4 * s;
    run.eint[i] = run.fail[i] == 1 || run.fail[s] == 1 ? 0.0f : u[3] / u[0];
  }
}

// The state stays as the step left it in `fail`; the material's failure
// flag goes to the third history block only (a flag taken as a state would
// bring a removed particle back, or freeze a failed one).
void SPH2DSolver::getDeviceMemory(const SPH2DStructureRun& run) {
  integrationTimer->startTimer(TimerType::receive);
  const auto n = static_cast<uint64_t>(particleCount);
  if (n > 0) __copyArrayDtoH(4 * n, 4, d.vel, run.velo, kFile, __LINE__);
  writeLevels(run);
  if (n > 0) {
    __copyArrayDtoH(4 * n, 4, d.pos, run.coord, kFile, __LINE__);
    __copyArrayDtoH(n, 4, d.pressure, run.pres, kFile, __LINE__);
    __copyArrayDtoH(n, 4, d.state, run.fail, kFile, __LINE__);
    hostSpecificEnergy(run);
  }
  if (run.resultClock + run.dt >= run.resultInterval && n > 0) {
    kernelSPHALEPackStress(static_cast<const float4*>(d.stressDiag),
                           static_cast<const float4*>(d.stressShear),
                           static_cast<const float*>(d.pressure),
                           static_cast<float*>(d.stressPacked), static_cast<uint32_t>(n));
    __copyArrayDtoH(6 * n, 4, d.stressPacked, run.stress, kFile, __LINE__);
    __copyArrayDtoH(n, 4, d.historyOutA, run.history, kFile, __LINE__);
    __copyArrayDtoH(n, 4, d.historyOutB, run.history + n, kFile, __LINE__);
    std::vector<uint32_t> flags(n);
    __copyArrayDtoH(n, 4, d.stateOut, flags.data(), kFile, __LINE__);
    for (uint64_t i = 0; i < n; ++i) run.history[2 * n + i] = static_cast<float>(flags[i]);
    // The density is the fourth component of the reference velocity.
    hostLevels.resize(4 * n);
    __copyArrayDtoH(4 * n, 4, d.velRef, hostLevels.data(), kFile, __LINE__);
    for (uint64_t i = 0; i < n; ++i) run.density[i] = hostLevels[4 * i + 3];
  }
  integrationTimer->stopTimer(TimerType::receive);
}
