// The arithmetic switch of the material run functions within one process of
// many tests: a test that sets or clears KESTROM_GPU_CPU_ARITHMETIC gets the
// switch it asked for, and the next test gets the process's own again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "device/device_test_support.h"
#include "gpu/mat_interface.h"

namespace {

// The variable as the process was started (read before any test changes it).
const char* const kStartValue = std::getenv("KESTROM_GPU_CPU_ARITHMETIC");
const std::string kStart = kStartValue == nullptr ? std::string() : std::string(kStartValue);
const bool kStartSet = kStartValue != nullptr;

bool start_switch() {
  return kStartSet && !kStart.empty() && kStart != "0";
}

class CpuArithmeticSwitch : public HostDeviceTest {};

// The switch follows the variable from one test to the next: each value in
// turn, the process's own restored after every one of them.
TEST_F(CpuArithmeticSwitch, SetToOneTurnsTheCpuArithmeticOn) {
  setenv("KESTROM_GPU_CPU_ARITHMETIC", "1", 1);
  rereadGpuCpuArithmetic();
  EXPECT_TRUE(gpuCpuArithmetic());
}

TEST_F(CpuArithmeticSwitch, TheNextTestHasTheProcessSwitchAfterOne) {
  EXPECT_EQ(gpuCpuArithmetic(), start_switch());
  const char* now = std::getenv("KESTROM_GPU_CPU_ARITHMETIC");
  EXPECT_EQ(now != nullptr, kStartSet);
  if (now != nullptr && kStartSet) EXPECT_EQ(std::string(now), kStart);
}

TEST_F(CpuArithmeticSwitch, ZeroEmptyOrUnsetLeaveItOff) {
  for (const char* text : {"0", ""}) {
    setenv("KESTROM_GPU_CPU_ARITHMETIC", text, 1);
    rereadGpuCpuArithmetic();
    EXPECT_FALSE(gpuCpuArithmetic()) << '"' << text << '"';
  }
  unsetenv("KESTROM_GPU_CPU_ARITHMETIC");
  rereadGpuCpuArithmetic();
  EXPECT_FALSE(gpuCpuArithmetic());
}

TEST_F(CpuArithmeticSwitch, TheNextTestHasTheProcessSwitchAfterUnset) {
  EXPECT_EQ(gpuCpuArithmetic(), start_switch());
  EXPECT_EQ(std::getenv("KESTROM_GPU_CPU_ARITHMETIC") != nullptr, kStartSet);
}

// Read once: the variable changed without a re-read leaves the switch as it was.
TEST_F(CpuArithmeticSwitch, WithoutAReReadTheSwitchStaysAsRead) {
  const bool before = gpuCpuArithmetic();
  setenv("KESTROM_GPU_CPU_ARITHMETIC", before ? "0" : "1", 1);
  EXPECT_EQ(gpuCpuArithmetic(), before);
}

}  // namespace
