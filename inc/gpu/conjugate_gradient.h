// The GPU conjugate-gradient module: solves the selectively mass-scaled
// system M a = f for the accelerations, M a sparse node-by-node matrix in
// compressed rows (single-precision values) applied alike to x, y and z, with
// a mask that holds prescribed unknowns at zero. The host assembles and
// scales the matrix, prepares the right-hand side and the mask before each
// solve and turns the solution back into nodal accelerations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/runtime.h"
#include "gpu/device_plan.h"
#include "gpu/gpu_api.h"
#include "gpu/timer.h"

struct ConjugateInitParam {
  float* matrixValues;      // "ip_sms_val", numNonZeros
  int32_t* matrixRowStart;  // "ip_sms_row", zero-based row starts, node count + 1
  int32_t* matrixColumn;    // "ip_sms_col", zero-based node columns
  int32_t numNonZeros;
  int32_t numUnknowns;  // 3 x node count
};

struct ConjugateRuntimeParam {
  double* solution;       // "ip_sms_acc" (out)
  double* rightHandSide;  // "ip_sms_force"
  int32_t* mask;          // "ip_sms_bc": 1 free, 0 prescribed
};

class ConjugateGradient {
 public:
  // The iteration limit and the stop on the residual ratio rr / rr0.
  static constexpr int kMaxIterations = 200;
  static constexpr double kTolerance = 1e-8;

  ConjugateGradient(ConjugateInitParam init, int debugFlags, int betaValue,
                    std::string gpuInfoPath);
  ~ConjugateGradient();
  ConjugateGradient(const ConjugateGradient&) = delete;
  ConjugateGradient& operator=(const ConjugateGradient&) = delete;

  void setDevicePlan(DevicePlan plan);
  int allocateMemory();
  uint64_t getAllocatedSize();
  int setDeviceMemoryInit();
  int* execute(ConjugateRuntimeParam param);
  int updateMatrixVal(float* values);
  float getTimerTotal() const;
  void printTimerResult() const;
  int releaseMemory();

  // Iterations of the last solve (0: zero right-hand side after the mask).
  int lastIterations() const { return iterations_; }

 private:
  void allocateDeviceMemory(bool real);
  void setDeviceMemory(const ConjugateRuntimeParam& param);
  void calculateAcceleration();
  void getDeviceMemory(const ConjugateRuntimeParam& param);
  // Sum of a[i] * b[i] over the unknowns (products in dTemp).
  double dot(const double* a, const double* b);
  // Page-locks a host array of the unknowns, again when its address moved.
  void pageLock(void*& locked, void* array, int size);

  ConjugateInitParam init_;
  int debugFlags_ = 0;
  int betaValue_ = 0;
  std::string gpuInfoPath_;
  DevicePlan plan_{};
  std::unique_ptr<Timer> timer_;
  CachedAllocator allocator_;
  int streamCount_ = 3;
  std::vector<cudaStream_t> streams_;
  bool allocated_ = false;
  void* lockedRhs_ = nullptr;
  void* lockedMask_ = nullptr;
  double alpha_ = 0.0, beta_ = 0.0, rr_ = 0.0, rrPrev_ = 0.0;
  int iterations_ = 0;

  float* dValues = nullptr;
  int32_t* dColumn = nullptr;
  int32_t* dRowStart = nullptr;
  int32_t* dMask = nullptr;
  double* dRhs = nullptr;
  double* dDirection = nullptr;
  double* dResidual = nullptr;
  double* dSolution = nullptr;
  double* dProduct = nullptr;
  double* dTemp = nullptr;
};
