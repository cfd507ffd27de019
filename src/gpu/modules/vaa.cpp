// The GPU module of the vulnerable-area assessment.
#include "gpu/vaa.h"

#include <utility>

#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"

namespace {
// getUsedMemoryModule matches records by this text, so allocations and the size query must share
// it.
constexpr const char* kTag = "src/vaa";
}

// Members initialise in declaration order, so gpu_file_ must be declared before timer_, which is
// built from it.
VAA::VAA(VAAInitParam, bool log_files, std::string gpu_file)
    : log_files_(log_files),
      gpu_file_(std::move(gpu_file)),
      timer_(std::make_unique<Timer>(gpu_file_)) {}

int VAA::setDevicePlan(DevicePlan plan) {
  plan_ = plan;
  return 0;
}

int VAA::allocateMemory() {
  allocateHostMemory(true);
  allocateDeviceMemory(true);
  return 0;
}

void VAA::allocateHostMemory(bool) {
  streams_ = static_cast<cudaStream_t*>(
      __allocHost(sizeof(cudaStream_t) * static_cast<uint64_t>(stream_count_), kTag, __LINE__));
  // Null in prediction mode or when the heap fails; releaseMemory then skips the streams.
  if (streams_ == nullptr) return;
  // Stream creation is not checked: the module never uses its streams.
  for (int k = 0; k < stream_count_; ++k) (void)cudaStreamCreate(&streams_[k]);
}

void VAA::allocateDeviceMemory(bool real) {
  if (real) return;
  // The mode is process-wide and ends off, whatever it was before.
  setPredictionMode(true);
  setPredictionMode(false);
}

// With no records under kTag, rounding up to 2 MB units still gives 2 * ((0 + 2097151) / 2097152)
// = 0.
uint64_t VAA::getAllocatedSize() {
  allocateDeviceMemory(false);
  return getUsedMemoryModule(kTag);
}

int VAA::executeVAA(const VAAParam&) {
  return 0;
}

float VAA::getTimerTotal() const {
  return timer_ != nullptr ? timer_->getTotalTime() : 0.0f;
}

void VAA::printTimerResult() const {
  if (timer_ != nullptr) timer_->printTimerResult(1, "timer");
}

int VAA::setDeviceMemoryInit(const VAAParam& view) {
  return setDeviceMemory(view);
}

int VAA::setDeviceMemory(const VAAParam&) {
  timer_->startTimer(TimerType::send);
  // Nothing is copied; the timed span is the wait for pending device work.
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
  timer_->stopTimer(TimerType::send);
  return 0;
}

int VAA::getDeviceMemory(const VAAParam&) {
  timer_->startTimer(TimerType::receive);
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
  timer_->stopTimer(TimerType::receive);
  return 0;
}

int VAA::releaseMemory() {
  if (streams_ != nullptr) {
    for (int k = 0; k < stream_count_; ++k) (void)cudaStreamDestroy(streams_[k]);
    __freeHost(streams_, kTag, __LINE__);
    streams_ = nullptr;
  }
  // From here getTimerTotal gives 0 and printTimerResult prints nothing; setDeviceMemory and
  // getDeviceMemory need the timer, so they must run earlier.
  timer_.reset();
  return 0;
}
