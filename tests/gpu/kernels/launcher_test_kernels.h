// Test kernels of the launch convention and their launchers (compiled by
// nvcc and, on the host device, into test_gpu). Each launcher returns the
// source line its launch check names.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/launcher.h"

namespace launcher_test {

inline constexpr const char* kTag = "tests/gpu/launcher_test_kernels";

// Counters of kernel_count_threads: threads launched, threads that wrote,
// the grid's x extent.
enum Counter { kLaunched = 0, kWrote = 1, kGrid = 2, kCounters = 3 };

// ceil(n / block) blocks; out[i] += 1 for each i < n.
int launch_count_threads(uint64_t n, uint32_t block, cudaStream_t stream, unsigned* counters,
                         int* out);

// The instance of an element type (1 to 9) on `elements` elements of the
// per-integration-point block table: out[0] the block size, out[1] the
// instance's integration points, out[2] its nodes, out[3] the threads that
// ran. Any other type launches nothing; the check runs either way.
int launch_point_block(int32_t type, uint64_t elements, unsigned* out);

struct ScaleRecord {
  double scale;
  double offset;
};

// out[i] = scale * i + offset from the record copied into the kernel's
// constant block.
int launch_scaled(const ScaleRecord& record, uint64_t n, double* out, cudaStream_t stream,
                  launch::CopyMode mode);

// The L1 preference of the scaled kernel.
int prefer_l1_scaled();

}  // namespace launcher_test
