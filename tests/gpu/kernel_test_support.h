// Helpers shared by the GPU layer tests on the host device.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>

#include "device/device_test_support.h"
#include "gpu/gpu_error.h"

// A fresh host device and no pending stop around every test.
class GpuLayerTest : public HostDeviceTest {
 protected:
  void SetUp() override {
    HostDeviceTest::SetUp();
    setPendingTermination(false);
  }
  void TearDown() override {
    EXPECT_FALSE(getPendingTermination());
    setPendingTermination(false);
    HostDeviceTest::TearDown();
  }
};

// Runs `run` with `threads` OpenMP threads and restores the count.
template <class F>
auto withThreads(int threads, F&& run) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  auto result = run();
  omp_set_num_threads(saved);
  return result;
}
