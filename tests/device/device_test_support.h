// Helpers of the host device tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/runtime.h"
#include "gpu/mat_interface.h"

// Every test starts from a fresh host device state, and with the arithmetic
// switch of the material run functions as the process was started: a test
// may set or clear KESTROM_GPU_CPU_ARITHMETIC, and the next one (in the same
// process) neither sees its value nor the switch it cached.
class HostDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostdev::reset_all(1);
    const char* text = std::getenv(kCpuArithmetic);
    had_cpu_arithmetic_ = text != nullptr;
    if (had_cpu_arithmetic_) cpu_arithmetic_ = text;
    rereadGpuCpuArithmetic();
  }
  void TearDown() override {
    hostdev::reset_all(1);
    if (had_cpu_arithmetic_)
      setenv(kCpuArithmetic, cpu_arithmetic_.c_str(), 1);
    else
      unsetenv(kCpuArithmetic);
    rereadGpuCpuArithmetic();
  }

 private:
  static constexpr const char* kCpuArithmetic = "KESTROM_GPU_CPU_ARITHMETIC";
  bool had_cpu_arithmetic_ = false;
  std::string cpu_arithmetic_;
};

// Device array owned by the test.
template <class T>
class DeviceArray {
 public:
  explicit DeviceArray(std::size_t n) : n_(n) {
    EXPECT_EQ(cudaMalloc(reinterpret_cast<void**>(&data_), n * sizeof(T)), cudaSuccess);
  }
  explicit DeviceArray(const std::vector<T>& values) : DeviceArray(values.size()) {
    EXPECT_EQ(cudaMemcpy(data_, values.data(), n_ * sizeof(T), cudaMemcpyHostToDevice),
              cudaSuccess);
  }
  DeviceArray(const DeviceArray&) = delete;
  DeviceArray& operator=(const DeviceArray&) = delete;
  ~DeviceArray() { cudaFree(data_); }

  T* get() const { return data_; }
  std::vector<T> read() const {
    std::vector<T> values(n_);
    EXPECT_EQ(cudaMemcpy(values.data(), data_, n_ * sizeof(T), cudaMemcpyDeviceToHost),
              cudaSuccess);
    return values;
  }

 private:
  T* data_ = nullptr;
  std::size_t n_;
};
