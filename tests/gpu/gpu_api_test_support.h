// Shared set-up of the tests of the GPU memory layer and its error reports: a
// fresh host device, fresh layer state, the GPU log in a scratch folder of
// the test, and a last-output routine that only leaves a marker file.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "device/runtime.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"

namespace gpu_test {

// The marker file the last-output routine writes (set by the fixture).
inline std::string& marker_path() {
  static std::string path;
  return path;
}

inline void write_marker() {
  std::ofstream(marker_path()) << "last output\n";
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The support note of the function and kernel reports, each line led by
// `indent`, then an empty line.
inline std::string support_note(const std::string& indent) {
  return indent + "Check if the problem is already answered on our support page.\n" + indent +
         "If not, please report this problem to your distributor.\n" + indent +
         std::string(gpu_report::kSupportPageAddress) + "\n\n";
}

inline std::string driver_note() {
  return "        Please, visit " + std::string(gpu_report::kDriverDownloadAddress) +
         " and download the latest driver.\n\n";
}

inline void reset_layer(int devices) {
  gpu_api::resetForTesting();
  hostdev::reset_all(devices);
  debug_flags::setBits(0);
  setPendingTermination(false);
  alloct::setMemoryLeakageOutput(false);
}

class GpuLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child keeps the folder of its parent
    reset_layer(1);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("kestrom_gpu_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" +
               info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    setGPUFilePath((folder_ / "gpu.info").string());
    marker_path() = (folder_ / "last_output").string();
    gpu_report::set_last_output(write_marker);
  }
  void TearDown() override {
    reset_layer(1);
    setGPUFilePath("");
    std::filesystem::remove_all(folder_);
  }

  std::string log() const { return read_text(folder_ / "gpu.info"); }
  bool last_output_ran() const { return std::filesystem::exists(marker_path()); }
  std::filesystem::path path(const std::string& name) const { return folder_ / name; }

  // Runs `statement` in a death-test child with standard error (and standard
  // output after it) going to the file "stderr" of the folder.
  static void redirect_screen(const std::filesystem::path& file) {
    if (std::freopen(file.c_str(), "w", stderr) == nullptr) std::_Exit(10);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::fflush(stdout);
    if (::dup2(::fileno(stderr), 1) < 0) std::_Exit(11);
  }

  // Finds which of the first `tries` launches of step(after) (the launch
  // `after` clean launches refused) is the one of `kernel`, then checks that
  // refusing it ends a forked run with the kernel report naming `kernel` in
  // `file`, exit code 1.
  template <class Step>
  void expect_kernel_fault_ends_run(Step step, int tries, const std::string& kernel,
                                    const std::string& file) {
    int index = -1;
    for (int after = 0; after < tries && index < 0; ++after) {
      step(after);
      const bool hit = log().find(kernel) != std::string::npos;
      reset_layer(1);
      setGPUFilePath(path("gpu.info").string());
      std::filesystem::remove(path("gpu.info"));
      if (hit) index = after;
    }
    ASSERT_GE(index, 0) << kernel;
    expect_launch_fault_ends_run(step, index, kernel, file);
  }

  // Checks that step(after), the launch `after` clean launches refused, ends
  // a forked run with the kernel report naming `kernel` in `file`, exit
  // code 1.
  template <class Step>
  void expect_launch_fault_ends_run(Step step, int after, const std::string& kernel,
                                    const std::string& file) {
    EXPECT_EXIT(
        {
          redirect_screen(path("screen"));
          // The forked child has none of the parent's OpenMP workers.
          omp_set_num_threads(1);
          step(after);
          checkCUDAError();
          std::_Exit(7);
        },
        testing::ExitedWithCode(1), "");
    const std::string text = log();
    EXPECT_NE(text.find("[ CUDA KERNEL ERROR ]"), std::string::npos) << text;
    EXPECT_NE(text.find(kernel + " in file <" + file + ">"), std::string::npos) << text;
  }

  std::filesystem::path folder_;
};

}  // namespace gpu_test
