// The kernels a device run function queues for one group, in their order,
// by the names of their launch checks: run k of the function has its launch
// k fail (the host device's fault injection after k clean launches), and the
// launch check of that launch names its kernel; the first run without a
// report ends the list.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/runtime.h"
#include "gpu/gpu_error.h"
#include "gpu/materials/mat_device_group.h"

// `make` builds a fresh group for each run; `prepare` arms the group before
// its cycle (its increment, temperatures...).
template <class Make, class Prepare>
std::vector<std::string> queued_kernels(Make make, Prepare prepare, MatRun run,
                                        int32_t extract = 1) {
  std::vector<std::string> names;
  constexpr int kMostLaunches = 16;
  for (int k = 0; k < kMostLaunches; ++k) {
    hostdev::reset_all(1);
    setPendingTermination(false);
    MatGroup g = make();
    prepare(g);
    hostdev::fail_next_launch(cudaErrorLaunchOutOfResources, k);
    testing::internal::CaptureStderr();
    device_cycle(g, run, 0, extract);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string head = " CUDA error [device 0]: ";
    const size_t at = errors.find(head);
    if (at == std::string::npos) break;
    const size_t from = at + head.size();
    names.push_back(errors.substr(from, errors.find(" in file <", from) - from));
  }
  hostdev::reset_all(1);
  setPendingTermination(false);
  return names;
}
