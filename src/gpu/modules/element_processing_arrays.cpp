// Array access, energies, timers and teardown of the GPU element module.
// Host pointers address the whole family's array; a slice reads and writes
// its own part, from its first element on. Every array keeps the host's
// layout, so no copy is reordered.
#include <vector>

#include "gpu/element_processing.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_element.h"
#include "numerics.h"

namespace {

constexpr const char* kTag = "src/element_processing";

template <class T>
void release(T*& pointer) {
  freeDeviceArray(pointer, kTag, __LINE__);
}

// The inverse stretches (array code 5) are not kept on the device: they are
// formed from the stretches when the host asks for them.
constexpr int kInverseStretch = 5;
constexpr int kLastForces = 19;
constexpr int kElementStatus = 20;

// count points' inverse stretches from their stretches, in place.
void invert_stretches(double* values, int64_t count) {
  for (int64_t p = 0; p < count; ++p) {
    double u[6];
    for (int k = 0; k < 6; ++k) u[k] = values[6 * p + k];
    stretch_inverse_(u, values + 6 * p);
  }
}

// A per-point array of the slice: its device block and words per point.
struct ElementArrayView {
  void* device = nullptr;
  int64_t width = 0;
};

ElementArrayView view_of(int code, double* rotation, double* defGrad, double* defGradInit,
                         double* stretch, double* stress, double* strain, double* increment,
                         double* dxiDx, double* volume, double* volumeInit, int64_t w) {
  switch (code) {
    case 1:
      return {rotation, 9};
    case 2:
      return {defGrad, 9};
    case 3:
      return {defGradInit, 9};
    case 4:
      return {stretch, 6};
    case 6:
      return {stress, 6};
    case 7:
      return {strain, 6};
    case 8:
      return {increment, 6};
    case 15:
      return {dxiDx, w};
    case 16:
      return {volume, 1};
    case 17:
      return {volumeInit, 1};
    default:
      return {};
  }
}

}  // namespace

void ElementProcessing::copyOut(int code, const void* device, void* host, uint64_t count,
                                int size) {
  if (code >= 0 && code < 18) fetched_[code] = true;
  if (device == nullptr || host == nullptr || count == 0) return;
  __copyArrayDtoH(count, size, device, host, kTag, __LINE__);
}

int ElementProcessing::getDeviceMemoryArrayD(int code, double* host) {
  if (!active()) return 0;
  if (code >= 0 && code < 18 && fetched_[code]) return 0;
  if (code == 9) {
    const int64_t first = historyFirst_;
    copyOut(code, dHistory, host != nullptr ? host + first : nullptr, nhist_, sizeof(double));
    return 0;
  }
  if (code == kInverseStretch) {
    copyOut(code, nullptr, nullptr, 0, 0);
    if (host == nullptr) return 0;
    double* out = host + int64_t{init_.firstElement} * ngp_ * 6;
    __copyArrayDtoH(6 * npt_, sizeof(double), dStretch, out, kTag, __LINE__);
    invert_stretches(out, npt_);
    return 0;
  }
  // Only the arrays the host reads back.
  if (code == 3 || code == 16 || code == 17) {
    copyOut(code, nullptr, nullptr, 0, 0);
    return 0;
  }
  const ElementArrayView v =
      view_of(code, dRotation, dDefGrad, dDefGradInit, dStretch, dStress, dStrain,
              dStrainIncrement[current_], dDxiDx, dVolume, dVolumeInit, w_);
  const int64_t offset = int64_t{init_.firstElement} * ngp_ * v.width;
  copyOut(code, v.device, host != nullptr ? host + offset : nullptr, v.width * npt_,
          sizeof(double));
  return 0;
}

int ElementProcessing::setDeviceMemoryArrayD(int code, double* host) {
  if (!active() || host == nullptr) return 0;
  if (code >= 0 && code < 18) fetched_[code] = false;
  if (code == 9) {
    const int64_t first = historyFirst_;
    if (dHistory != nullptr && nhist_ > 0)
      __copyArrayHtoD(nhist_, sizeof(double), host + first, dHistory, kTag, __LINE__);
    return 0;
  }
  if (code == 14) return setDeviceMemoryTemperature(host);
  // The inverse stretches are formed on request, never stored; the inverse
  // Jacobians (code 15) are set by a mesh change between the Jacobian and the
  // force pass of a cycle.
  if (code == kInverseStretch) return 0;
  // A new stretch changes the inverse formed from it.
  if (code == 4) fetched_[kInverseStretch] = false;
  const ElementArrayView v =
      view_of(code, dRotation, dDefGrad, dDefGradInit, dStretch, dStress, dStrain,
              dStrainIncrement[current_], dDxiDx, dVolume, dVolumeInit, w_);
  if (v.device == nullptr) return 0;
  const int64_t offset = int64_t{init_.firstElement} * ngp_ * v.width;
  __copyArrayHtoD(v.width * npt_, sizeof(double), host + offset, v.device, kTag, __LINE__);
  // A set initial F holds for every element of the slice.
  if (code == 3) {
    initialDefGrad_ = true;
    const std::vector<int32_t> all(static_cast<size_t>(ne_), 1);
    __copyArrayHtoD(ne_, sizeof(int32_t), all.data(), dInitialDefGradFlags, kTag, __LINE__);
  }
  return 0;
}

int ElementProcessing::getDeviceMemoryElementD(int code, int element, double* host) {
  if (!active() || host == nullptr || element < 0 || element >= ne_) return 0;
  if (code == 11) {
    if (dPlasticStrainOut == nullptr) return 0;
    __copyArrayDtoH(ngp_, sizeof(float), dPlasticStrainOut + int64_t{element} * ngp_,
                    pinnedElement_, kTag, __LINE__);
    for (int q = 0; q < ngp_; ++q) host[q] = pinnedElement_[q];
    return 0;
  }
  if (code == 9) return getElementHistory(element, host);
  if (code == kLastForces) return getElementLastForces(element, host);
  if (code == kInverseStretch) {
    __copyArrayDtoH(6 * ngp_, sizeof(double), dStretch + int64_t{element} * ngp_ * 6, host, kTag,
                    __LINE__);
    invert_stretches(host, ngp_);
    return 0;
  }
  if (code != 1 && code != 4 && code != 6 && code != 7 && code != 8) return 0;
  const ElementArrayView v =
      view_of(code, dRotation, dDefGrad, dDefGradInit, dStretch, dStress, dStrain,
              dStrainIncrement[current_], dDxiDx, dVolume, dVolumeInit, w_);
  const int64_t own = int64_t{element} * ngp_ * v.width;
  __copyArrayDtoH(ngp_ * v.width, sizeof(double), static_cast<double*>(v.device) + own, host, kTag,
                  __LINE__);
  return 0;
}

// The history words of one element (slice-relative), found through its
// group: the group's elements follow each other with ngp points of the
// group's state variables each.
int ElementProcessing::getElementHistory(int element, double* host) {
  if (dHistory == nullptr) return 0;
  for (const MaterialParam& g : groups_) {
    if (element < g.firstElement || element >= g.firstElement + g.numElements) continue;
    const int64_t words = int64_t{ngp_} * g.stateVariables;
    const int64_t start = g.historyOffset + (element - g.firstElement) * words;
    if (words > 0 && start >= 0 && start + words <= nhist_)
      __copyArrayDtoH(words, sizeof(double), dHistory + start, host, kTag, __LINE__);
    return 0;
  }
  return 0;
}

// The forces of one element (slice-relative) from the last force pass, 3 per
// node in node order: its slots hold them negated, in sorted places.
int ElementProcessing::getElementLastForces(int element, double* host) {
  if (dSlotPosition == nullptr || dSlotForces == nullptr) return 0;
  const int32_t slots = slotsPerPoint_ * ngp_;
  std::vector<uint32_t> places(static_cast<size_t>(slots));
  __copyArrayDtoH(slots, sizeof(uint32_t), dSlotPosition + int64_t{slots} * element, places.data(),
                  kTag, __LINE__);
  for (int32_t k = 0; k < nn_; ++k) {
    double f[3];
    __copyArrayDtoH(3, sizeof(double), dSlotForces + 3 * int64_t{places[k]}, f, kTag, __LINE__);
    for (int d = 0; d < 3; ++d) host[3 * k + d] = -f[d];
  }
  return 0;
}

int ElementProcessing::addElementEnergy(int element, double work) {
  if (!active() || dPointEnergy == nullptr || element < 0 || element >= ne_) return 0;
  float* energy = dPointEnergy + int64_t{element} * ngp_;
  __copyArrayDtoH(ngp_, sizeof(float), energy, pinnedElement_, kTag, __LINE__);
  for (int32_t q = 0; q < ngp_; ++q)
    pinnedElement_[q] = static_cast<float>(static_cast<double>(pinnedElement_[q]) + work / ngp_);
  __copyArrayHtoD(ngp_, sizeof(float), pinnedElement_, energy, kTag, __LINE__);
  fetched_[10] = fetched_[13] = false;
  return 0;
}

int ElementProcessing::getDeviceMemoryArrayF(int code, float* host) {
  if (!active()) return 0;
  if (code >= 0 && code < 18 && fetched_[code]) return 0;
  const int64_t point = int64_t{init_.firstElement} * ngp_;
  float* out = host;
  switch (code) {
    case 10:
      // Element sums of the point energies, copied out, then cleared.
      kernelSumEnergy(dPointEnergy, dElementEnergy, ngp_, ne_, nullptr);
      copyOut(code, dElementEnergy, out != nullptr ? out + init_.firstElement : nullptr, ne_,
              sizeof(float));
      __setArrayValue(0, ne_, sizeof(float), dElementEnergy, kTag, __LINE__);
      return 0;
    case 12:
      copyOut(code, dDamageOut, out != nullptr ? out + point : nullptr, npt_, sizeof(float));
      return 0;
    case 13:
      copyOut(code, dPointEnergy, out != nullptr ? out + point : nullptr, npt_, sizeof(float));
      return 0;
    case 18:
      // The stiffness-damping stress, state of the run that a dump keeps.
      copyOut(code, dDampingStress, out != nullptr ? out + 6 * point : nullptr, 6 * npt_,
              sizeof(float));
      return 0;
    default:
      copyOut(code, nullptr, nullptr, 0, 0);
      return 0;
  }
}

int ElementProcessing::setDeviceMemoryArrayF(int code, float* host) {
  if (!active() || host == nullptr) return 0;
  if (code >= 0 && code < 18) fetched_[code] = false;
  const int64_t point = int64_t{init_.firstElement} * ngp_;
  float* device = code == 12 ? dDamageOut : code == 13 ? dPointEnergy : nullptr;
  if (device != nullptr) __copyArrayHtoD(npt_, sizeof(float), host + point, device, kTag, __LINE__);
  return 0;
}

int ElementProcessing::setDeviceMemoryArrayI(int code, const int32_t* host) {
  if (!active() || host == nullptr) return 0;
  // The failure flags the strain pass took: a mesh change between it and
  // the force pass (a cut) sets them again, so failed elements add no force.
  if (code == kElementStatus && dElementStatus != nullptr)
    __copyArrayHtoD(ne_, sizeof(int32_t), host + init_.firstElement, dElementStatus, kTag,
                    __LINE__);
  return 0;
}

// Temperatures of the thermal groups from the host history (the whole
// table) into the device.
int ElementProcessing::setDeviceMemoryTemperature(double* host) {
  if (!active() || host == nullptr || dTemperature == nullptr) return 0;
  fetched_[14] = false;
  const int64_t first = historyFirst_;
  for (const MaterialParam& g : groups_) {
    if (!g.properties.thermal || g.materialType == 4) continue;
    const int64_t points = int64_t{g.numElements} * ngp_;
    const double* history = host + first + g.historyOffset + g.properties.temperatureSlot;
    for (int64_t q = 0; q < points; ++q) pinnedTemperature_[q] = history[g.stateVariables * q];
    __copyArrayHtoD(points, sizeof(double), pinnedTemperature_,
                    dTemperature + int64_t{g.firstElement} * ngp_, kTag, __LINE__);
    // placeholder: the group's temperature-dependent properties are not
    // refreshed on the device yet (the shared thermal kernel is not built).
  }
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
  return 0;
}

void ElementProcessing::getDampingEnergy(double* energy) const {
  if (energy != nullptr) *energy += dampingEnergy_;
}

void ElementProcessing::getTimerTotal(float& total, float& strainsAndStress) const {
  const float strains = strainsTimer_ != nullptr ? strainsTimer_->getTotalTime() : 0.0f;
  const float stress = stressTimer_ != nullptr ? stressTimer_->getTotalTime() : 0.0f;
  const float forces = forcesTimer_ != nullptr ? forcesTimer_->getTotalTime() : 0.0f;
  total = strains + stress + forces;
  strainsAndStress = strains + stress;
}

void ElementProcessing::printTimerResult() const {
  if (strainsTimer_ == nullptr) return;
  strainsTimer_->printTimerResult(1, label_ + " strains");
  if (init_.stressOnGpu != 0) stressTimer_->printTimerResult(1, label_ + " stress");
  forcesTimer_->printTimerResult(1, label_ + " forces");
}

int ElementProcessing::releaseMemory() {
  if (!allocated_) return 0;
  for (cudaStream_t& s : streams_) __gpuErrorCheck(cudaStreamDestroy(s), kTag, __LINE__);
  streams_.clear();
  for (cudaEvent_t& e : stressEvents_) __gpuErrorCheck(cudaEventDestroy(e), kTag, __LINE__);
  for (cudaEvent_t& e : copyEvents_) __gpuErrorCheck(cudaEventDestroy(e), kTag, __LINE__);
  stressEvents_.clear();
  copyEvents_.clear();
  if (statusUploaded_ != nullptr)
    __gpuErrorCheck(cudaEventDestroy(statusUploaded_), kTag, __LINE__);
  statusUploaded_ = nullptr;
  for (void* p : {static_cast<void*>(pinnedTemperature_), static_cast<void*>(pinnedValues_),
                  static_cast<void*>(pinnedElement_)})
    if (p != nullptr) __freeHostPinned(p, kTag, __LINE__);
  pinnedTemperature_ = pinnedValues_ = nullptr;
  pinnedElement_ = nullptr;
  release(dElementStatus);
  release(dRigid);
  release(dConnectivity);
  release(dElementSize);
  release(dSizeFactors);
  release(dShapeDerivatives);
  release(dDxiDyRef);
  release(dDxiDx);
  release(dDefGradInit);
  release(dInitialDefGradFlags);
  release(dDefGrad);
  release(dRotation);
  release(dStretch);
  release(dStretchWork);
  release(dStrainIncrement[0]);
  release(dStrainIncrement[1]);
  release(dStrain);
  release(dStress);
  release(dVolume);
  release(dVolumeInit);
  release(dPointEnergy);
  release(dElementEnergy);
  release(dScratch);
  release(dDefGradRows);
  release(dNodeStart);
  release(dNodeEnd);
  release(dSlotKey);
  release(dSlotIndex);
  release(dSlotPosition);
  release(dSlotForces);
  release(dDampingData);
  release(dDampingStress);
  release(dDampingEnergy);
  release(dDampingElementEnergy);
  release(dDampingBlockSums);
  release(dTemperature);
  release(dDamageOut);
  release(dPlasticStrainOut);
  release(dPointFailed);
  release(dRegularizedStrain);
  release(dRestoredFlags);
  release(dHistory);
  release(dPressure);
  release(dElementStiffness);
  release(dCurveDirectory);
  release(dCurveValues);
  allocated_ = false;
  return 0;
}
