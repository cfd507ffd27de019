// The vulnerable-area GPU module: sized at 0 MB, timed, doing no work.
#include "gpu/vaa.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gpu/gpu_api.h"

namespace {

// Checks that the module reports no allocated memory, leaves no prediction state behind, and logs
// a timing row of zeros even after it has been executed.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Vaa, SizedAtZeroWithNoPredictionLeftBehind) {
  // The prediction mode and list are global, so they are reset before the module is built.
  gpu_api::resetForTesting();
  VAA vaa({}, true, "gpu.info");
  EXPECT_EQ(vaa.getAllocatedSize(), 0u);
  EXPECT_FALSE(getPredictionMode());
  EXPECT_TRUE(gpu_api::list_prediction.empty());
}

TEST(Vaa, TimingRowReadsZeroAfterViewsOnly) {
  gpu_api::resetForTesting();
  const auto log = std::filesystem::temp_directory_path() /
                   ("kestrom_vaa_" + std::to_string(getpid()) + ".info");
  std::filesystem::remove(log);
  VAA vaa({}, true, log.string());
  ASSERT_EQ(vaa.allocateMemory(), 0);
  VAAParam view{};
  // Repeated calls with a value-initialized view must succeed and still add nothing to the timer
  // total.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(vaa.executeVAA(view), 0);
  EXPECT_EQ(vaa.getTimerTotal(), 0.0f);
  vaa.printTimerResult();
  EXPECT_EQ(read_file(log),
            "   timer                     0.000       0.000       0.000       0.000\n");
  EXPECT_EQ(vaa.releaseMemory(), 0);
  EXPECT_EQ(alloct::getAllocatedSize(alloct::kPaged), 0u);
  std::filesystem::remove(log);
}

}  // namespace
