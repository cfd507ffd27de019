// Thread count, wall-clock timing and device-copy helpers of the device
// benchmarks.
#pragma once

#include <omp.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "device/runtime.h"

// Sets the OpenMP thread count for one benchmark run (0 = all cores) and
// restores the previous count afterwards.
class Threads {
 public:
  explicit Threads(int64_t count) : saved_(omp_get_max_threads()) {
    omp_set_num_threads(count > 0 ? static_cast<int>(count) : omp_get_num_procs());
  }
  ~Threads() { omp_set_num_threads(saved_); }
  Threads(const Threads&) = delete;
  Threads& operator=(const Threads&) = delete;

 private:
  int saved_;
};

// Wall-clock seconds of one call.
template <class F>
double seconds_of(F&& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A device copy of `values`, freed by the caller with cudaFree.
template <class T>
T* deviceCopy(const std::vector<T>& values) {
  T* device = nullptr;
  cudaMalloc(reinterpret_cast<void**>(&device), values.size() * sizeof(T));
  cudaMemcpy(device, values.data(), values.size() * sizeof(T), cudaMemcpyHostToDevice);
  return device;
}
