// The part erosion kernels and the internal-energy update of the equation of
// state against the host's criteria and update on the same arrays.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "device/device_test_support.h"
#include "elements/solid_mesh.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_eos.h"
#include "gpu/kernel_strain_erosion.h"
#include "material_layout.h"
#include "materials/material_services.h"
#include "solid_elements.h"

namespace {

using solid_test::SolidMesh;

constexpr int32_t kElements = 8;
constexpr int32_t kNip = 8;  // hexl
constexpr uint64_t kPoints = kElements * kNip;
constexpr int32_t kMetal = 3, kMetalHistory = 31;
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Eight hexl elements of a metal part. Strain of element e (1-based), all
// other points 0:
//   1 none;
//   2 point 3 deviatoric (0.2, -0.1, -0.1): equivalent strain 0.2, trace 0;
//   3 point 0 not a number, point 5 as element 2;
//   4 point 2 volumetric (0.3, 0.3, 0.3): trace 0.9, equivalent strain 0;
//   5 eroded already (state 1), point 0 as element 2 and trace -0.9;
//   6 point 7 engineering shear 0.16: equivalent strain 0.16 / sqrt(3) = 0.0924;
//   7 point 1 (-0.2, -0.2, -0.2): trace -0.6;
//   8 point 4 (0.25, 0, 0): trace 0.25, equivalent strain 1/6.
// Plastic strain (history slot 0 of the metal) 0.3 at point 6 of element 2,
// 0.05 elsewhere, 0.5 everywhere in element 5.
class ErosionAgainstHost : public SolidMesh {
 protected:
  void SetUp() override {
    SolidMesh::SetUp();
    hostdev::reset_all(1);
    setPendingTermination(false);
    saved_count_ = number_of_state_variables_[kMetal - 1];
    saved_plastic_ = location_of_plastic_strain_level_[kMetal - 1];
    number_of_state_variables_[kMetal - 1] = kMetalHistory;
    location_of_plastic_strain_level_[kMetal - 1] = 1;
    ig(kLogFilesFlag) = 0;
    ig(kParticleErosion) = 0;
    ig(kNodeSplitting) = 0;
    part_types_ = {kMetal};
    for (int32_t e = 0; e < kElements; ++e) box_element(kHexl, 1.0, {2.0 * e, 0.0, 0.0});
    build();
    const ClassArrays& c = class_arrays(kHexl);
    std::vector<int32_t> lochis(kElements);
    for (int32_t e = 0; e < kElements; ++e) lochis[e] = 1 + e * kNip * kMetalHistory;
    put(c.lochis, lochis);
    std::vector<double> history(kPoints * kMetalHistory, 0.0);
    for (uint64_t p = 0; p < kPoints; ++p) history[p * kMetalHistory] = p / kNip == 4 ? 0.5 : 0.05;
    history[(1 * kNip + 6) * kMetalHistory] = 0.3;
    put(c.history, history);
    strain_.assign(6 * kPoints, 0.0);
    set(2, 3, {0.2, -0.1, -0.1, 0, 0, 0});
    set(3, 0, {kNan, 0, 0, 0, 0, 0});
    set(3, 5, {0.2, -0.1, -0.1, 0, 0, 0});
    set(4, 2, {0.3, 0.3, 0.3, 0, 0, 0});
    set(5, 0, {-0.1, -0.4, -0.4, 0, 0, 0});
    set(6, 7, {0, 0, 0, 0.16, 0, 0});
    set(7, 1, {-0.2, -0.2, -0.2, 0, 0, 0});
    set(8, 4, {0.25, 0, 0, 0, 0, 0});
    double* strain = db_view(c.strain).data();
    std::copy(strain_.begin(), strain_.end(), strain);
  }
  void TearDown() override {
    number_of_state_variables_[kMetal - 1] = saved_count_;
    location_of_plastic_strain_level_[kMetal - 1] = saved_plastic_;
    hostdev::reset_all(1);
    SolidMesh::TearDown();
  }

  void set(int32_t e, int32_t p, std::array<double, 6> s) {
    for (int i = 0; i < 6; ++i) strain_[6 * ((e - 1) * kNip + p) + i] = s[i];
  }

  // State words before a pass: element 5 eroded.
  static std::vector<int32_t> states_before() {
    std::vector<int32_t> s(kElements, 0);
    s[4] = 1;
    return s;
  }

  // The host criterion over the class's arrays; the elements it eroded.
  std::vector<int32_t> host_pass(int code, double limit) {
    const ClassArrays& c = class_arrays(kHexl);
    int32_t* fail = db_view(c.fail).data();
    const std::vector<int32_t> before = states_before();
    std::copy(before.begin(), before.end(), fail);
    const double* strain = db_view(c.strain).data();
    if (code == 2) geometric_strain_erosion_(strain, fail, limit, kNip, 1, kElements, kHexl, 2);
    if (code == 3) volumetric_strain_erosion_(strain, fail, limit, kNip, 1, kElements, kHexl, 3);
    if (code == 9)
      effective_plastic_strain_erosion_(fail, kMetal, limit, kNip, 1, kElements, kHexl, 9);
    std::vector<int32_t> eroded;
    for (int32_t e = 0; e < kElements; ++e)
      if (before[e] == 0 && fail[e] == 1) eroded.push_back(e + 1);
    return eroded;
  }

  // The device kernel on the same arrays; the status words after it.
  std::vector<int32_t> device_pass(int code, double limit) {
    const ClassArrays& c = class_arrays(kHexl);
    DeviceArray<int32_t> status(states_before());
    DeviceArray<double> strain(strain_);
    const double* h = db_view(c.history).data();
    DeviceArray<double> history(std::vector<double>(h, h + kPoints * kMetalHistory));
    if (code == 2)
      kernelStrainErosion(status.get(), strain.get(), 2, kNip, kPoints, nullptr, limit);
    if (code == 3)
      kernelVolumetricStrainErosion(status.get(), strain.get(), 3, kNip, kPoints, nullptr, limit);
    if (code == 9)
      kernelEffectiveStrainErosion(status.get(), history.get(), kMetal, 9, kNip, kPoints, nullptr,
                                   limit);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    return status.read();
  }

  std::vector<double> strain_;
  int32_t saved_count_ = 0, saved_plastic_ = 0;
};

TEST_F(ErosionAgainstHost, CodesOfThePartCriteria) {
  struct Case {
    std::string what;
    int code;
    double limit;
    std::vector<int32_t> status;  // device status words after the pass
  };
  const Case cases[] = {
      // Equivalent strain reaching 0.1: elements 2 and 8; element 3's first
      // point is not a number (code 5); the shear of element 6 counts halved.
      {"geometric 0.1", 2, 0.1, {0, 2, 5, 0, 1, 0, 0, 2}},
      {"geometric 0.18", 2, 0.18, {0, 2, 5, 0, 1, 0, 0, 0}},
      // The test is on the square of the equivalent strain: -0.1 acts as 0.1.
      {"geometric -0.1", 2, -0.1, {0, 2, 5, 0, 1, 0, 0, 2}},
      {"geometric 0 is off", 2, 0.0, {0, 0, 0, 0, 1, 0, 0, 0}},
      // A positive limit bounds |trace|: tension 0.9 and compression -0.6.
      {"volumetric 0.5", 3, 0.5, {0, 0, 0, 3, 1, 0, 3, 0}},
      // A negative limit bounds the compression only: -0.6 < -0.5.
      {"volumetric -0.5", 3, -0.5, {0, 0, 0, 0, 1, 0, 3, 0}},
      {"volumetric -0.7", 3, -0.7, {0, 0, 0, 0, 1, 0, 0, 0}},
      {"volumetric 0 is off", 3, 0.0, {0, 0, 0, 0, 1, 0, 0, 0}},
      // Plastic strain of the history slot, in double precision.
      {"plastic 0.3", 9, 0.3, {0, 9, 0, 0, 1, 0, 0, 0}},
      {"plastic 0.05", 9, 0.05, {9, 9, 9, 9, 1, 9, 9, 9}},
      {"plastic 0 is off", 9, 0.0, {0, 0, 0, 0, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int32_t> status = device_pass(c.code, c.limit);
    EXPECT_EQ(status, c.status);
    // The host eroded the same elements (the part run never calls a
    // criterion with a limit of 0).
    std::vector<int32_t> device_eroded;
    for (int32_t e = 0; e < kElements; ++e)
      if (e != 4 && status[e] != 0) device_eroded.push_back(e + 1);
    if (c.limit != 0.0) EXPECT_EQ(host_pass(c.code, c.limit), device_eroded);
  }
  EXPECT_FALSE(getPendingTermination());
}

TEST_F(ErosionAgainstHost, FirstPointDecidesBetweenTheLimitAndNotANumber) {
  // Element 3 has its non-finite point first: code 5. With the order
  // reversed the limit is met first: the passed code.
  set(3, 0, {0.2, -0.1, -0.1, 0, 0, 0});
  set(3, 5, {kNan, 0, 0, 0, 0, 0});
  EXPECT_EQ(device_pass(2, 0.1)[2], 2);
  // An infinite component makes q not a number: code 5. A finite strain
  // whose square overflows gives an infinite q, which reaches any limit.
  set(3, 0, {std::numeric_limits<double>::infinity(), 0, 0, 0, 0, 0});
  EXPECT_EQ(device_pass(2, 1e10)[2], 5);
  set(3, 0, {0, 0, 0, 1e200, 0, 0});
  EXPECT_EQ(device_pass(2, 1e10)[2], 2);
}

TEST_F(ErosionAgainstHost, LaunchChecksNameTheirKernel) {
  const char* names[] = {"kernel_strain_erosion", "kernel_volumetric_strain_erosion",
                         "kernel_effective_strain_erosion"};
  const int codes[] = {2, 3, 9};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(names[k]);
    setPendingTermination(false);
    hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
    testing::internal::CaptureStderr();
    device_pass(codes[k], 0.1);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find(std::string(names[k]) + " in file <cuda_src/kernel_strain_erosion>"),
              std::string::npos)
        << errors;
    EXPECT_TRUE(getPendingTermination());
    setPendingTermination(false);
  }
}

class EosUpdate : public HostDeviceTest {};

// The two passes around a stress update against the host's update on the
// same arrays, bit for bit; mode 1 alone stores the volumetric increments.
TEST_F(EosUpdate, TwoPassesMatchTheHostUpdate) {
  constexpr int32_t n = 1000;
  std::vector<double> deps(6 * n), volume(n), eos(2 * n);
  for (int32_t k = 0; k < n; ++k) {
    for (int i = 0; i < 6; ++i) deps[6 * k + i] = 1e-4 * std::sin(0.37 * k + i);
    volume[k] = 1e-6 * (1.0 + 0.001 * k);
    eos[k] = 1e8 * std::cos(0.11 * k);
    eos[n + k] = 50.0 + 0.01 * k;
  }
  DeviceArray<double> ddeps(deps), dvol(volume), deos(eos), rate(std::vector<double>(n, -1.0));
  kernelUpdateEOS(ddeps.get(), rate.get(), dvol.get(), deos.get(), 1, n, nullptr);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  const int32_t saved = ig(kEquationOfStatePresent);
  ig(kEquationOfStatePresent) = 1;
  std::vector<double> host = eos;
  update_eos_data_(deps.data(), volume.data(), host.data(), n);
  EXPECT_EQ(deos.read(), host);
  std::vector<double> expected_rate(n);
  for (int32_t k = 0; k < n; ++k)
    expected_rate[k] = deps[6 * k] + deps[6 * k + 1] + deps[6 * k + 2];
  EXPECT_EQ(rate.read(), expected_rate);
  // A new pressure, then the second pass (mode 0 leaves the rate alone).
  std::vector<double> now = deos.read();
  for (int32_t k = 0; k < n; ++k) now[k] = host[k] = 2e8 + k;
  DeviceArray<double> deos2(now), rate2(std::vector<double>(n, -1.0));
  kernelUpdateEOS(ddeps.get(), rate2.get(), dvol.get(), deos2.get(), 0, n, nullptr);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  update_eos_data_(deps.data(), volume.data(), host.data(), n);
  ig(kEquationOfStatePresent) = saved;
  EXPECT_EQ(deos2.read(), host);
  EXPECT_EQ(rate2.read(), std::vector<double>(n, -1.0));
  // Closed form of point 0 over both passes: -V tr (p_old + p_new) / 2.
  const double tr0 = expected_rate[0];
  EXPECT_NEAR(host[n], 50.0 - 0.5 * volume[0] * tr0 * (1e8 + 2e8),
              1e-12 * std::fabs(volume[0] * tr0 * 3e8) + 1e-12);
}

}  // namespace
