// Fixture of the launcher tests: a fresh host device, no pending stop, no
// debug flags and no GPU log, before and after every test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "device/device_test_support.h"
#include "gpu/gpu_error.h"

class GpuLaunchFixture : public HostDeviceTest {
 public:
  // Runs `action` and returns what it wrote to standard error.
  template <class F>
  static std::string stderr_of(F&& action) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
  }

 protected:
  void SetUp() override {
    HostDeviceTest::SetUp();
    clear();
  }
  void TearDown() override {
    clear();
    HostDeviceTest::TearDown();
  }

  static void clear() {
    setPendingTermination(false);
    debug_flags::setBits(0);
    setGPUFilePath("");
  }
};
