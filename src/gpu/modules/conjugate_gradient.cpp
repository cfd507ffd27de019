// The GPU conjugate-gradient module: unpreconditioned conjugate gradients on
// the masked system over all 3 x node unknowns at once (x, y and z share the
// matrix and the step lengths), every kernel and reduction on the default
// stream, the uploads of the right-hand side and the mask on two streams.
#include "gpu/conjugate_gradient.h"

#include <utility>

#include "fortio.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_reduction.h"
#include "gpu/kernel_spmv_csr.h"
#include "gpu/kernel_vector_operations.h"
#include "units.h"

namespace {

constexpr const char* kTag = "src/conjugate_gradient";

// A device block of count items of T; in prediction mode only recorded.
template <class T>
void allocate(T*& pointer, uint64_t count, int line) {
  allocateDeviceArray(pointer, count, kTag, line);
}

template <class T>
void release(T*& pointer, int line) {
  freeDeviceArray(pointer, kTag, line);
}

}  // namespace

ConjugateGradient::ConjugateGradient(ConjugateInitParam init, int debugFlags, int betaValue,
                                     std::string gpuInfoPath)
    : init_(init),
      debugFlags_(debugFlags),
      betaValue_(betaValue),
      gpuInfoPath_(std::move(gpuInfoPath)),
      timer_(std::make_unique<Timer>(gpuInfoPath_)) {}

ConjugateGradient::~ConjugateGradient() {
  releaseMemory();
}

void ConjugateGradient::setDevicePlan(DevicePlan plan) {
  plan_ = plan;
}

int ConjugateGradient::allocateMemory() {
  if (allocated_) return 0;
  streams_.assign(static_cast<size_t>(streamCount_), nullptr);
  for (cudaStream_t& s : streams_) __gpuErrorCheck(cudaStreamCreate(&s), kTag, __LINE__);
  allocateDeviceMemory(true);
  allocated_ = true;
  return 0;
}

// Every device array of the module (recorded only, in prediction mode).
void ConjugateGradient::allocateDeviceMemory(bool) {
  const uint64_t n = init_.numUnknowns > 0 ? static_cast<uint64_t>(init_.numUnknowns) : 0;
  const uint64_t entries = init_.numNonZeros > 0 ? static_cast<uint64_t>(init_.numNonZeros) : 0;
  if (n == 0) return;
  allocate(dValues, entries, __LINE__);
  allocate(dColumn, entries, __LINE__);
  allocate(dRowStart, n + 1, __LINE__);
  allocate(dMask, n, __LINE__);
  allocate(dRhs, n, __LINE__);
  allocate(dDirection, n, __LINE__);
  allocate(dResidual, n, __LINE__);
  allocate(dSolution, n, __LINE__);
  allocate(dProduct, n, __LINE__);
  allocate(dTemp, n, __LINE__);
}

uint64_t ConjugateGradient::getAllocatedSize() {
  setPredictionMode(true);
  allocateDeviceMemory(false);
  setPredictionMode(false);
  return getUsedMemoryModule(kTag);
}

int ConjugateGradient::setDeviceMemoryInit() {
  if (dRowStart == nullptr) return 0;
  updateMatrixVal(init_.matrixValues);
  timer_->startTimer(TimerType::send);
  const uint64_t entries = init_.numNonZeros > 0 ? static_cast<uint64_t>(init_.numNonZeros) : 0;
  if (entries > 0)
    __copyArrayHtoD(entries, sizeof(int32_t), init_.matrixColumn, dColumn, kTag, __LINE__);
  // The host holds rows + 1 row starts, all the product reads; the spare
  // device entries are cleared rather than read from past the host array.
  const uint64_t n = static_cast<uint64_t>(init_.numUnknowns);
  const uint64_t starts = n / 3 + 1;
  __copyArrayHtoD(starts, sizeof(int32_t), init_.matrixRowStart, dRowStart, kTag, __LINE__);
  __setArrayValue(0, n + 1 - starts, sizeof(int32_t), dRowStart + starts, kTag, __LINE__);
  timer_->stopTimer(TimerType::send);
  return 0;
}

int* ConjugateGradient::execute(ConjugateRuntimeParam param) {
  iterations_ = 0;
  if (dRowStart == nullptr) return nullptr;
  setDeviceMemory(param);
  calculateAcceleration();
  getDeviceMemory(param);
  return nullptr;
}

int ConjugateGradient::updateMatrixVal(float* values) {
  if (dValues == nullptr || values == nullptr) return 0;
  timer_->startTimer(TimerType::send);
  __copyArrayHtoD(static_cast<uint64_t>(init_.numNonZeros), sizeof(float), values, dValues, kTag,
                  __LINE__);
  timer_->stopTimer(TimerType::send);
  return 0;
}

void ConjugateGradient::pageLock(void*& locked, void* array, int size) {
  if (locked == array) return;
  // The database moves an array when its pool grows: the old range is given
  // back before the new one is locked.
  if (locked != nullptr) __pageUnlockMemory(locked, kTag, __LINE__);
  __pageLockMemory(array, static_cast<uint64_t>(init_.numUnknowns), size, kTag, __LINE__);
  locked = array;
}

void ConjugateGradient::setDeviceMemory(const ConjugateRuntimeParam& param) {
  const uint64_t n = static_cast<uint64_t>(init_.numUnknowns);
  pageLock(lockedRhs_, param.rightHandSide, sizeof(double));
  pageLock(lockedMask_, param.mask, sizeof(int32_t));
  timer_->startTimer(TimerType::send);
  __copyArrayHtoDAsync(n, sizeof(double), param.rightHandSide, dRhs, streams_[0], kTag, __LINE__);
  __copyArrayHtoDAsync(n, sizeof(int32_t), param.mask, dMask, streams_[1], kTag, __LINE__);
  __setArrayValue(0, n, sizeof(double), dSolution, kTag, __LINE__);
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
  timer_->stopTimer(TimerType::send);
}

double ConjugateGradient::dot(const double* a, const double* b) {
  const uint64_t n = static_cast<uint64_t>(init_.numUnknowns);
  kernelBLASdot(dTemp, a, b, n);
  return kernelReductionDoubleAdd(dTemp, n, allocator_, nullptr);
}

void ConjugateGradient::calculateAcceleration() {
  timer_->startTimer(TimerType::compute);
  const uint64_t n = static_cast<uint64_t>(init_.numUnknowns);
  const int64_t maxGrid = getMaxGridSize();
  kernelVectorMult(dRhs, dMask, n);
  __copyArrayDtoD(n, sizeof(double), dRhs, dResidual, kTag, __LINE__);
  __copyArrayDtoD(n, sizeof(double), dRhs, dDirection, kTag, __LINE__);
  const double rr0 = dot(dResidual, dResidual);
  rr_ = rr0;
  rrPrev_ = 0.0;
  bool converged = rr0 == 0.0;
  for (int it = 1; it <= kMaxIterations && !converged; ++it) {
    kernelSparseMatrixVectorMultCSR(dValues, dRowStart, dColumn, dDirection, dProduct, maxGrid,
                                    static_cast<unsigned>(n));
    kernelVectorMult(dProduct, dMask, n);
    alpha_ = rr_ / dot(dDirection, dProduct);
    kernelBLASaxpy(dDirection, dSolution, n, alpha_);
    kernelBLASaxpy(dProduct, dResidual, n, -alpha_);
    const double rrNew = dot(dResidual, dResidual);
    beta_ = rrNew / rr_;
    rrPrev_ = rr_;
    rr_ = rrNew;
    kernelBLASscal(dDirection, n, beta_);
    kernelVectorAddDouble(dDirection, dResidual, maxGrid, n, nullptr);
    iterations_ = it;
    // A ratio that is not a number stops the solve as well.
    converged = !(rrNew / rr0 > kTolerance);
  }
  timer_->stopTimer(TimerType::compute);
  // The last iterate stands, as on the CPU path, which says so.
  if (!converged) list_write(kUnitScreen, "Warning: Slow convergence in SMS");
}

void ConjugateGradient::getDeviceMemory(const ConjugateRuntimeParam& param) {
  timer_->startTimer(TimerType::receive);
  __copyArrayDtoH(static_cast<uint64_t>(init_.numUnknowns), sizeof(double), dSolution,
                  param.solution, kTag, __LINE__);
  timer_->stopTimer(TimerType::receive);
}

float ConjugateGradient::getTimerTotal() const {
  return timer_ != nullptr ? timer_->getTotalTime() : 0.0f;
}

void ConjugateGradient::printTimerResult() const {
  if (timer_ != nullptr) timer_->printTimerResult(1, "sms");
}

int ConjugateGradient::releaseMemory() {
  if (!allocated_) return 0;
  for (cudaStream_t& s : streams_) __gpuErrorCheck(cudaStreamDestroy(s), kTag, __LINE__);
  streams_.clear();
  for (void** locked : {&lockedRhs_, &lockedMask_}) {
    if (*locked != nullptr) __pageUnlockMemory(*locked, kTag, __LINE__);
    *locked = nullptr;
  }
  release(dValues, __LINE__);
  release(dColumn, __LINE__);
  release(dRowStart, __LINE__);
  release(dMask, __LINE__);
  release(dRhs, __LINE__);
  release(dDirection, __LINE__);
  release(dResidual, __LINE__);
  release(dSolution, __LINE__);
  release(dProduct, __LINE__);
  release(dTemp, __LINE__);
  allocator_.freeAll();
  allocated_ = false;
  return 0;
}
