// The state one step hands the next beyond the particle arrays of the host:
// the last forces, density rates and energy rates, which the two-stage
// steps' predictor kicks with and the leapfrog step predicts the step-time
// velocity from, and the solids' sound speeds and deviatoric stresses. It
// travels in the restart dump as one float record: a six-word head (mark,
// layout, formulation, particles, and the emitters' first active count and
// window of the next step) and the arrays one after the other, each in its
// device layout.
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
  uint32_t components;
};
constexpr CarriedArray kCarried[] = {
    {&SPHDeviceArrays::rates, 4},
    {&SPHDeviceArrays::densityRates, 1},
    {&SPHDeviceArrays::energyRates, 1},
    // The solids' sound speeds and deviators: the host keeps neither (its
    // stress columns hold s - p, which does not give s back exactly).
    {&SPHDeviceArrays::soundSpeeds, 1},
    {&SPHDeviceArrays::stress1, 4},
    {&SPHDeviceArrays::stress2, 4},
};

void put_word(float* host, uint64_t k, int32_t word) {
  std::memcpy(host + k, &word, sizeof word);
}
int32_t get_word(const float* host, uint64_t k) {
  int32_t word = 0;
  std::memcpy(&word, host + k, sizeof word);
  return word;
}

}  // namespace

uint64_t SPHFluidSolver::carriedLength() const {
  uint64_t length = kHeadWords;
  for (const CarriedArray& a : kCarried)
    if (d.*a.slot != nullptr) length += uint64_t{a.components} * particleCount;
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
  uint64_t at = kHeadWords;
  for (const CarriedArray& a : kCarried) {
    const void* source = d.*a.slot;
    if (source == nullptr) continue;
    const uint64_t count = uint64_t{a.components} * particleCount;
    if (count == 0) continue;
    if (doublePrecision) {
      kernelextractdoubletofloat(static_cast<const double*>(source),
                                 static_cast<float*>(d.floatStaging),
                                 static_cast<uint32_t>(count), nullptr);
      (void)cudaDeviceSynchronize();
      source = d.floatStaging;
    }
    __copyArrayDtoH(count, 4, source, host + at, kFile, __LINE__);
    at += count;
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
  uint64_t at = kHeadWords;
  for (const CarriedArray& a : kCarried) {
    void* target = d.*a.slot;
    if (target == nullptr) continue;
    const uint64_t count = uint64_t{a.components} * particleCount;
    uploadReals(host + at, count, target);
    at += count;
  }
  return true;
}
