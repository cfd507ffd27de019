// The non-local regularisation of hexc groups on the device: known values of
// the gradient measure, the points it reads, eroded elements and the threads
// past the group within a block, the block size chosen from the grid limit,
// and the classes it leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gpu/kernel_regularization.h"
#include "launch_fixture.h"

namespace {

constexpr uint64_t kNgp = 64;
constexpr uint64_t kHexcType = 6;
constexpr uint64_t kLargeGrid = 1u << 20;
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Strain component c of point p of element e.
using StrainOf = std::function<double(uint64_t e, uint64_t p, int c)>;

bool read_point(uint64_t p) {
  return p < 8 || p >= 56;
}

// The group's strain; the points the measure does not read (8 to 55) get
// `middle`.
std::vector<double> strain_of(uint64_t elements, const StrainOf& f, double middle = kNan) {
  std::vector<double> s(6 * kNgp * elements);
  for (uint64_t e = 0; e < elements; ++e)
    for (uint64_t p = 0; p < kNgp; ++p)
      for (int c = 0; c < 6; ++c) s[6 * (e * kNgp + p) + c] = read_point(p) ? f(e, p, c) : middle;
  return s;
}

double norm(const double x[6]) {
  return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2] +
                   0.5 * (x[3] * x[3] + x[4] * x[4] + x[5] * x[5]));
}

// min(C, L/8 |A - B| / max(0.01, |A + B|)) from the sums A over points 0-7
// and B over points 56-63.
float expected_value(const StrainOf& f, uint64_t e, double L, double C) {
  double a[6] = {}, b[6] = {}, d[6], s[6];
  for (uint64_t p = 0; p < 8; ++p)
    for (int c = 0; c < 6; ++c) a[c] += f(e, p, c), b[c] += f(e, 56 + p, c);
  for (int c = 0; c < 6; ++c) d[c] = a[c] - b[c], s[c] = a[c] + b[c];
  return static_cast<float>(std::min(C, L * 0.125 * norm(d) / std::max(0.01, norm(s))));
}

// Every point of the element different and no component 0.
double general(uint64_t e, uint64_t p, int c) {
  const double sign = (p + static_cast<uint64_t>(c)) % 3 == 0 ? -1.0 : 1.0;
  return sign * 1e-3 * static_cast<double>((7 * p + 3 * static_cast<uint64_t>(c) + 5 * e) % 23 + 1);
}

class Regularization : public GpuLaunchFixture {
 protected:
  // Runs the launcher on a group and returns the values after it.
  static std::vector<float> run(const std::vector<double>& strain,
                                const std::vector<int32_t>& status,
                                const std::vector<float>& before, uint64_t type, double L, double C,
                                uint64_t maxGrid) {
    DeviceArray<double> ds(strain);
    DeviceArray<int32_t> dstatus(status);
    DeviceArray<float> out(before);
    kernelComputeRegularization(dstatus.get(), ds.get(), out.get(), kNgp, status.size(), type, L, C,
                                maxGrid, nullptr);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_FALSE(getPendingTermination());
    return out.read();
  }
};

TEST_F(Regularization, KnownValuesOfOneElement) {
  // Groups: "first" fills points 0-7, "second" points 56-63.
  auto groups = [](std::vector<double> first, std::vector<double> second) -> StrainOf {
    return [=](uint64_t, uint64_t p, int c) { return p < 8 ? first[c] : second[c]; };
  };
  struct Case {
    const char* what;
    StrainOf f;
    double L, C;
    float expected;
  };
  const Case cases[] = {
      // Points of each group differ from one another, the groups equal.
      {"equal groups", [](uint64_t, uint64_t p, int c) { return general(0, p % 8, c); }, 2.0, 1.0,
       0.0f},
      {"no strain", groups({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}), 2.0, 1.0, 0.0f},
      // A_xx = 0.16, B_xx = 0.08: 0.6/8 * 0.08 / 0.24.
      {"normal difference", groups({0.02, 0, 0, 0, 0, 0}, {0.01, 0, 0, 0, 0, 0}), 0.6, 1.0, 0.025f},
      // |d| = 0.16 sqrt(1/2), |s| = 0.16 sqrt(3/2) with the half weight of
      // the shears: 0.8/8 / sqrt(3) (without it 0.1 / sqrt(2)).
      {"xy shear, half weight", groups({0.01, 0, 0, 0.02, 0, 0}, {0.01, 0, 0, 0, 0, 0}), 0.8, 1.0,
       static_cast<float>(0.1 / std::sqrt(3.0))},
      // d = (0, 0, 0, 0, 0.16, -0.16), s = (0.16, 0, 0, 0, 0.16, 0.16):
      // 0.1 / sqrt(2) (without the half weight 0.1 sqrt(2/3)).
      {"yz and zx shears", groups({0.01, 0, 0, 0, 0.02, 0}, {0.01, 0, 0, 0, 0, 0.02}), 0.8, 1.0,
       static_cast<float>(0.1 / std::sqrt(2.0))},
      {"yy and zz", groups({0, 0.03, -0.01, 0, 0, 0}, {0, 0.01, 0.01, 0, 0, 0}), 1.0, 1.0,
       static_cast<float>(0.125 * std::sqrt(0.16 * 0.16 + 0.16 * 0.16) / 0.32)},
      // |s| = 0.0008 < 0.01: 1/8 * 0.0072 / 0.01 (dividing by |s|: 1.125).
      {"small sum divides by 0.01", groups({5e-4, 0, 0, 0, 0, 0}, {-4e-4, 0, 0, 0, 0, 0}), 1.0,
       10.0, 0.09f},
      {"capped at C", groups({5e-4, 0, 0, 0, 0, 0}, {-4e-4, 0, 0, 0, 0, 0}), 1.0, 0.05, 0.05f},
      {"general", general, 3.0, 10.0, expected_value(general, 0, 3.0, 10.0)},
      {"general capped", general, 3.0, 0.01, 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float got = run(strain_of(1, c.f), {0}, {-3.5f}, kHexcType, c.L, c.C, kLargeGrid)[0];
    if (c.expected == 0.0f) {
      EXPECT_EQ(got, 0.0f);
    } else {
      EXPECT_FLOAT_EQ(got, c.expected);
    }
  }
  // The general case is not degenerate: the cap did not act and every
  // component of both groups is non-zero.
  EXPECT_LT(expected_value(general, 0, 3.0, 10.0), 10.0f);
  EXPECT_GT(expected_value(general, 0, 3.0, 10.0), 0.0f);
  for (uint64_t p : {0, 7, 56, 63})
    for (int c = 0; c < 6; ++c) EXPECT_NE(general(0, p, c), 0.0);
}

// Points 8 to 55 are not read: the values with them 0, large or not a
// number are the same, bit for bit.
TEST_F(Regularization, ReadsPointsZeroToSevenAndFiftySixToSixtyThreeOnly) {
  constexpr uint64_t ne = 5;
  const std::vector<int32_t> status(ne, 0);
  const std::vector<float> before(ne, -1.0f);
  const std::vector<float> with_zero =
      run(strain_of(ne, general, 0.0), status, before, kHexcType, 2.0, 10.0, kLargeGrid);
  for (uint64_t e = 0; e < ne; ++e)
    EXPECT_FLOAT_EQ(with_zero[e], expected_value(general, e, 2.0, 10.0)) << e;
  for (double middle : {1e6, -0.7, kNan}) {
    SCOPED_TRACE(middle);
    EXPECT_EQ(run(strain_of(ne, general, middle), status, before, kHexcType, 2.0, 10.0, kLargeGrid),
              with_zero);
  }
  // A changed point of either group changes the value.
  auto changed = [](uint64_t p) {
    return [p](uint64_t e, uint64_t q, int c) { return general(e, q, c) + (q == p ? 0.5 : 0.0); };
  };
  for (uint64_t p : {0, 7, 56, 63}) {
    SCOPED_TRACE(p);
    const std::vector<float> got =
        run(strain_of(ne, changed(p)), status, before, kHexcType, 2.0, 10.0, kLargeGrid);
    EXPECT_NE(got[0], with_zero[0]);
    EXPECT_FLOAT_EQ(got[0], expected_value(changed(p), 0, 2.0, 10.0));
  }
}

// Blocks of 128 threads hold eight elements: block 0 with two eroded
// elements, block 1 with five elements (the last eroded) and 48 threads past
// the group. Those threads still meet the block's barriers (the host device
// fails a launch whose threads pass different numbers of barriers), and the
// active elements get their values; eroded ones keep theirs.
TEST_F(Regularization, ErodedElementsAndThreadsPastTheGroupKeepTheBlockInStep) {
  constexpr uint64_t ne = 13;
  std::vector<int32_t> status(ne, 0);
  status[2] = 1;
  status[5] = 7;
  status[12] = 4;
  status[9] = -1;  // active
  std::vector<float> before(ne);
  for (uint64_t e = 0; e < ne; ++e) before[e] = -2.0f - static_cast<float>(e);
  const std::vector<float> got =
      run(strain_of(ne, general), status, before, kHexcType, 2.0, 10.0, kLargeGrid);
  EXPECT_EQ(hostdev::last_launch().block.x, 128u);
  EXPECT_EQ(hostdev::last_launch().grid.x, 2u);
  for (uint64_t e = 0; e < ne; ++e) {
    SCOPED_TRACE(e);
    if (status[e] > 0) {
      EXPECT_EQ(got[e], before[e]);
    } else {
      EXPECT_FLOAT_EQ(got[e], expected_value(general, e, 2.0, 10.0));
    }
  }
  // A block with every element eroded.
  const std::vector<float> all_eroded =
      run(strain_of(3, general), {1, 1, 1}, {1.f, 2.f, 3.f}, kHexcType, 2.0, 10.0, kLargeGrid);
  EXPECT_EQ(all_eroded, (std::vector<float>{1.f, 2.f, 3.f}));
}

// B = 128 while 16 ne < 128 G, else 256 while 16 ne < 256 G, else 512; the
// grid is ceil(16 ne / B) blocks; the instance prefers L1 and runs in the
// barrier form.
TEST_F(Regularization, BlockSizeFromTheGridLimit) {
  struct Case {
    uint64_t ne, grid_limit;
    uint32_t block;
  };
  const Case cases[] = {
      {1, 1, 128},     // 16 < 128
      {7, 1, 128},     // 112 < 128
      {8, 1, 256},     // 128 = 128 G: strict
      {15, 2, 128},    // 240 < 256
      {16, 2, 256},    // 256 = 128 G
      {31, 2, 256},    // 496 < 512
      {32, 2, 512},    // 512 = 256 G
      {40, 2, 512},    // 640
      {100, 0, 512},   // no limit given
      {100, 20, 128},  // 1600 < 2560
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ne << " elements, grid limit " << c.grid_limit);
    const uint64_t before_count = hostdev::last_launch().count;
    const std::vector<float> got =
        run(strain_of(c.ne, general), std::vector<int32_t>(c.ne, 0),
            std::vector<float>(c.ne, -1.0f), kHexcType, 2.0, 10.0, c.grid_limit);
    const hostdev::LaunchRecord r = hostdev::last_launch();
    ASSERT_EQ(r.count, before_count + 1);
    EXPECT_EQ(r.block.x, c.block);
    EXPECT_EQ(r.grid.x, (16 * c.ne + c.block - 1) / c.block);
    EXPECT_TRUE(r.barrier);
    EXPECT_EQ(hostdev::function_cache_config(r.kernel), cudaFuncCachePreferL1);
    for (uint64_t e = 0; e < c.ne; ++e)
      ASSERT_FLOAT_EQ(got[e], expected_value(general, e, 2.0, 10.0)) << e;
  }
}

// Any class but hexc: no launch and no launch check (an error left by an
// earlier call stays the last error), the values untouched.
TEST_F(Regularization, OtherClassesAreLeftAlone) {
  for (uint64_t type : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10}) {
    SCOPED_TRACE(type);
    DeviceArray<double> strain(strain_of(2, general));
    DeviceArray<int32_t> status(std::vector<int32_t>{0, 0});
    DeviceArray<float> out(std::vector<float>{-1.0f, 4.0f});
    void* p = nullptr;
    hostdev::fail_next_calls(cudaErrorMemoryAllocation);
    ASSERT_EQ(cudaMalloc(&p, 16), cudaErrorMemoryAllocation);
    const uint64_t before_count = hostdev::last_launch().count;
    const std::string errors = stderr_of([&] {
      kernelComputeRegularization(status.get(), strain.get(), out.get(), kNgp, 2, type, 2.0, 10.0,
                                  kLargeGrid, nullptr);
    });
    EXPECT_EQ(errors, "");
    EXPECT_EQ(cudaGetLastError(), cudaErrorMemoryAllocation);
    EXPECT_EQ(hostdev::last_launch().count, before_count);
    EXPECT_FALSE(getPendingTermination());
    EXPECT_EQ(out.read(), (std::vector<float>{-1.0f, 4.0f}));
  }
}

// The launch check names the kernel and its file; a launch that cannot start
// leaves the values as they were. An empty group launches nothing and still
// checks.
TEST_F(Regularization, LaunchCheckNamesTheKernel) {
  DeviceArray<double> strain(strain_of(2, general));
  DeviceArray<int32_t> status(std::vector<int32_t>{0, 0});
  DeviceArray<float> out(std::vector<float>{-1.0f, 4.0f});
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  std::string errors = stderr_of([&] {
    kernelComputeRegularization(status.get(), strain.get(), out.get(), kNgp, 2, kHexcType, 2.0,
                                10.0, kLargeGrid, nullptr);
  });
  EXPECT_NE(errors.find("kernel_regularization in file <cuda_src/kernel_regularization>"),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
  EXPECT_EQ(out.read(), (std::vector<float>{-1.0f, 4.0f}));
  setPendingTermination(false);

  void* p = nullptr;
  hostdev::fail_next_calls(cudaErrorInvalidValue);
  ASSERT_EQ(cudaMalloc(&p, 16), cudaErrorInvalidValue);
  const uint64_t before_count = hostdev::last_launch().count;
  errors = stderr_of([&] {
    kernelComputeRegularization(status.get(), strain.get(), out.get(), kNgp, 0, kHexcType, 2.0,
                                10.0, kLargeGrid, nullptr);
  });
  EXPECT_EQ(hostdev::last_launch().count, before_count);
  EXPECT_NE(errors.find("kernel_regularization in file <cuda_src/kernel_regularization>"),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
  EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}

}  // namespace
