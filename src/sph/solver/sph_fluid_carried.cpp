// The state one step hands the next beyond the particle arrays of the host:
// the last forces, density rates and energy rates, which the two-stage
// steps' predictor kicks with and the leapfrog step predicts the step-time
// velocity from, the solids' sound speeds and deviatoric stresses, and the
// volumes and volume rates of the steps that carry volume. It
// travels in the restart dump as one float record: a six-word head (mark,
// layout, formulation, particles, and the emitters' first active count and
// window of the next step) and the arrays one after the other, each in its
// device layout. A double-precision solver keeps each value whole (two
// words) and adds the particle state the float host arrays would round
// (positions, velocities, densities, energies, pressures, history and the
// step-start copies), so that it continues from its own bits.
#include <cstring>
#include <string>

#include "device/runtime.h"
#include "sph/solver/sph_fluid.h"
#include "vesk.h"

namespace {

constexpr const char* kFile = "cplus/sph_fluid";
constexpr int32_t kCarriedMark = kSPHCarriedMark;
constexpr int32_t kCarriedLayout = kSPHCarriedLayout;
constexpr uint64_t kHeadWords = kSPHCarriedHeadWords;

struct CarriedArray {
  void* SPHDeviceArrays::*slot;
  uint32_t components;  // per particle (per history variable for the history)
  bool history;         // H N values
  bool doubleOnly;      // the float host arrays hold it exactly in single precision
};
constexpr CarriedArray kCarried[] = {
    {&SPHDeviceArrays::rates, 4, false, false},
    {&SPHDeviceArrays::densityRates, 1, false, false},
    {&SPHDeviceArrays::energyRates, 1, false, false},
    // The solids' sound speeds and deviators: the host keeps neither (its
    // stress columns hold s - p, which does not give s back exactly).
    {&SPHDeviceArrays::soundSpeeds, 1, false, false},
    {&SPHDeviceArrays::stress1, 4, false, false},
    {&SPHDeviceArrays::stress2, 4, false, false},
    // The volumes of formulations 6 and 1006 and their rate: the host
    // arrays give only mass over density.
    {&SPHDeviceArrays::volumes, 1, false, false},
    {&SPHDeviceArrays::volumeRates, 1, false, false},
    {&SPHDeviceArrays::positions, 4, false, true},
    {&SPHDeviceArrays::velocities, 4, false, true},
    {&SPHDeviceArrays::velocitiesStart, 4, false, true},
    {&SPHDeviceArrays::densities, 1, false, true},
    {&SPHDeviceArrays::densitiesStart, 1, false, true},
    {&SPHDeviceArrays::energies, 1, false, true},
    {&SPHDeviceArrays::energiesStart, 1, false, true},
    {&SPHDeviceArrays::pressures, 1, false, true},
    {&SPHDeviceArrays::volumesStart, 1, false, true},
    {&SPHDeviceArrays::history, 1, true, true},
};

void put_word(float* host, uint64_t k, int32_t word) {
  std::memcpy(host + k, &word, sizeof word);
}
int32_t get_word(const float* host, uint64_t k) {
  int32_t word = 0;
  std::memcpy(&word, host + k, sizeof word);
  return word;
}

// Values of an array in the record; 0 when the solver has no such array or
// keeps it on the host exactly.
uint64_t carried_values(const SPHFluidSolver& s, const CarriedArray& a) {
  if (s.arrays().*a.slot == nullptr || (a.doubleOnly && !s.isDoublePrecision())) return 0;
  return a.history ? s.plannedLength(SPHLength::kHistory)
                   : uint64_t{a.components} * s.particles();
}

}  // namespace

uint64_t SPHFluidSolver::carriedLength() const {
  const uint64_t words = doublePrecision ? 2 : 1;
  uint64_t length = kHeadWords;
  for (const CarriedArray& a : kCarried) length += words * carried_values(*this, a);
  return length;
}

void SPHFluidSolver::carriedToHost(float* host) const {
  if (host == nullptr) return;
  put_word(host, 0, kCarriedMark);
  put_word(host, 1, kCarriedLayout);
  put_word(host, 2, formulation);
  put_word(host, 3, static_cast<int32_t>(particleCount));
  put_word(host, 4, firstActiveCount);
  put_word(host, 5, static_cast<int32_t>(activeCount));
  const int bytes = doublePrecision ? 8 : 4;
  uint64_t at = kHeadWords;
  for (const CarriedArray& a : kCarried) {
    const uint64_t count = carried_values(*this, a);
    if (count == 0) continue;
    __copyArrayDtoH(count, bytes, d.*a.slot, host + at, kFile, __LINE__);
    at += count * static_cast<uint64_t>(bytes / 4);
  }
}

bool SPHFluidSolver::carriedFromHost(const float* host, uint64_t length, std::string& fault) {
  if (host == nullptr || length < kHeadWords || get_word(host, 0) != kCarriedMark) {
    fault = "it holds no SPH step rates (written by an earlier version)";
    return false;
  }
  if (get_word(host, 1) != kCarriedLayout || get_word(host, 2) != formulation ||
      get_word(host, 3) != static_cast<int32_t>(particleCount) || length != carriedLength()) {
    fault = "its SPH step rates are of layout " + std::to_string(get_word(host, 1)) +
            ", formulation " + std::to_string(get_word(host, 2)) + " and " +
            std::to_string(get_word(host, 3)) + " particles, not of this model";
    return false;
  }
  // With emitters the window of the next step follows the emitter passes
  // so far, which the particle arrays do not tell.
  if (emitterActive) {
    firstActiveCount = get_word(host, 4);
    activeCount = static_cast<uint32_t>(get_word(host, 5));
    if (activeCount > particleCount) activeCount = particleCount;
  }
  const int bytes = doublePrecision ? 8 : 4;
  uint64_t at = kHeadWords;
  for (const CarriedArray& a : kCarried) {
    const uint64_t count = carried_values(*this, a);
    if (count == 0) continue;
    __copyArrayHtoD(count, bytes, host + at, d.*a.slot, kFile, __LINE__);
    at += count * static_cast<uint64_t>(bytes / 4);
  }
  return true;
}
