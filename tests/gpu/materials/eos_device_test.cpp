// The device Mie-Grueneisen state on the host device: the known answers of
// its curve (the logarithmic branch, copper in compression), the bulk
// viscosity only when the time is not 0 with its closed form over L or the
// element size, the card's cut-off, one pressure curve with the CPU stage's
// body (the continuation past S eta = 0.9 included), the element stiffness
// words of its two reductions, eroded elements and element types outside
// 1 to 9, and the launch check's names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "device/device_test_support.h"
#include "element_classes.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_eos.h"
#include "materials/material_record.h"
#include "materials/models/eos_gruneisen.h"

namespace {

// Copper: rho0 8930, c0 3940 (the card has no sound speed: K = rho0 c0^2),
// S 1.49, Gamma 2.02; shear modulus 46 GPa.
constexpr double kRho = 8930.0, kC0 = 3940.0, kS = 1.49, kGamma = 2.02, kShear = 46e9;
const double kBulk = kRho * kC0 * kC0;

// The state's inputs per point of a group of one element class.
struct Points {
  int32_t cls = kHexl;
  int32_t elements = 1;
  std::vector<double> volume, volume0, energy, rate, size;
  std::vector<int32_t> status;

  Points(int32_t c, int32_t ne, double ratio) : cls(c), elements(ne) {
    const size_t n = size_t(ne) * kClassPoints[c];
    volume0.assign(n, 2e-6);
    volume.assign(n, ratio * 2e-6);
    energy.assign(n, 0.0);
    rate.assign(n, 0.0);
    size.assign(ne, 0.01);
    status.assign(ne, 0);
  }
  size_t count() const { return volume.size(); }
};

struct State {
  std::vector<double> pressure, bulk, xi, stiffness;
};

GruneisenParams params(double s, double gamma, double length, double time, double pcut = 0.0) {
  return GruneisenParams{kRho, kShear, kBulk, s, gamma, length, 1e-7, time, pcut};
}

// The launch over the points; the pressure array holds the energies in its
// second half, the stiffness arrays start at -1.
State run(const Points& q, const GruneisenParams& p, uint64_t type = 0) {
  const size_t n = q.count();
  std::vector<double> pressure(2 * n, -7.0);
  for (size_t i = 0; i < n; ++i) pressure[n + i] = q.energy[i];
  DeviceArray<int32_t> status(q.status);
  DeviceArray<double> rate(q.rate), volume(q.volume), volume0(q.volume0), size(q.size),
      press(pressure), bulk(std::vector<double>(n, -1.0)), xi(std::vector<double>(n, -1.0)),
      stiffness(std::vector<double>(6 * q.elements, -1.0));
  kernelEOSGruneisen(status.get(), rate.get(), volume.get(), volume0.get(), size.get(), press.get(),
                     bulk.get(), xi.get(), stiffness.get(), p, n, kClassPoints[q.cls], n,
                     type != 0 ? type : uint64_t(q.cls), nullptr);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  State s{press.read(), bulk.read(), xi.read(), stiffness.read()};
  s.pressure.resize(n);
  return s;
}

class GruneisenDevice : public HostDeviceTest {
 protected:
  void TearDown() override {
    EXPECT_FALSE(getPendingTermination());
    setPendingTermination(false);
    HostDeviceTest::TearDown();
  }
};

// p = K ln(V0 / V) for S = Gamma = 0, and copper at eta = 0.1 with E = 0:
// p = K eta (1 - Gamma eta / 2) / (1 - S eta)^2 = 17.20856 GPa. At time 0
// no viscosity: the stiffness term and element word 2 are 0.
TEST_F(GruneisenDevice, KnownAnswersAtTimeZero) {
  struct Case {
    const char* name;
    double s, gamma, expected;
  };
  const Case cases[] = {{"logarithmic", 0.0, 0.0, 0.1053605 * kBulk},
                        {"copper", kS, kGamma, 17.20856e9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Points q(kHexl, 3, 0.9);
    const State s = run(q, params(c.s, c.gamma, 0.0, 0.0));
    for (size_t i = 0; i < q.count(); ++i) {
      EXPECT_NEAR(s.pressure[i], c.expected, 1e-6 * c.expected);
      EXPECT_EQ(s.xi[i], 0.0);
    }
    for (int32_t e = 0; e < q.elements; ++e) EXPECT_EQ(s.stiffness[6 * e + 2], 0.0);
  }
  // The closed forms to 1e-9.
  const Points q(kTetl, 2, 0.9);
  EXPECT_NEAR(run(q, params(0.0, 0.0, 0.0, 0.0)).pressure[0], kBulk * std::log(1.0 / 0.9),
              1e-12 * kBulk);
  const double eta = 0.1, w = 1.0 - kS * eta;
  const double copper = kBulk * eta * (1.0 - 0.5 * kGamma * eta) / (w * w);
  EXPECT_NEAR(run(q, params(kS, kGamma, 0.0, 0.0)).pressure[1], copper, 1e-9 * copper);
  EXPECT_NEAR(copper, 17.20856e9, 1e-6 * 17.20856e9);
}

// At a time not 0 the viscous pressure and stiffness of the closed form, with
// every parameter non-zero: compression rate, energy, L given or (L = 0) the
// element size, Gamma and S.
TEST_F(GruneisenDevice, ViscosityOverLOrTheElementSize) {
  for (const double length : {0.004, 0.0}) {
    SCOPED_TRACE(length);
    Points q(kPril, 2, 0.95);
    const double dt = 1e-7, tr = -2e-4, energy = 3.0;
    for (size_t i = 0; i < q.count(); ++i) {
      q.rate[i] = tr;
      q.energy[i] = energy;
    }
    q.size = {0.012, 0.02};
    const State s = run(q, params(kS, kGamma, length, 5e-6));
    for (size_t i = 0; i < q.count(); ++i) {
      const double v = q.volume[i], v0 = q.volume0[i];
      const double eta = 1.0 - v / v0, w = 1.0 - kS * eta, f = 1.0 / (w * w);
      const double g = 1.0 - 0.5 * kGamma * eta;
      const double curve = kBulk * eta * f * g + kGamma * energy / v;
      const double h = length != 0.0 ? length : q.size[i / 6];
      const double rate = tr / dt;
      const double b = kRho * h * (1.5 * h * -rate + 0.06 * std::sqrt(kBulk / kRho));
      const double p = curve - rate * b;
      const double k =
          kGamma * (energy / v + curve) -
          (eta - 1.0) * kBulk * (f * g + 2.0 * kS * eta * f * g / w - 0.5 * f * kGamma * eta);
      EXPECT_NEAR(s.pressure[i], p, 1e-12 * std::fabs(p));
      EXPECT_GT(p - curve, 1e-3 * curve);  // the viscosity matters
      EXPECT_NEAR(s.bulk[i], k, 1e-12 * k);
      const double xi = b * std::sqrt((1.0 - eta) / (kShear * kRho));
      EXPECT_NEAR(s.xi[i], xi, 1e-12 * xi);
      EXPECT_NEAR(s.stiffness[6 * (i / 6) + 1], k, 1e-12 * k);
      EXPECT_NEAR(s.stiffness[6 * (i / 6) + 2], xi, 1e-12 * xi);
    }
  }
}

// The curve is the CPU stage's, bit for bit, on each branch: tension,
// compression below and past S eta = 0.9 (where both continue along the
// tangent), the logarithmic branch; the card's cut-off holds the pressure.
TEST_F(GruneisenDevice, OneCurveWithTheCpuStage) {
  struct Case {
    const char* name;
    double s, gamma, ratio, pcut;
  };
  const Case cases[] = {{"tension", kS, kGamma, 1.1, 0.0},
                        {"compression", kS, kGamma, 0.8, 0.0},
                        {"past the singularity", kS, kGamma, 0.3, 0.0},
                        {"logarithmic", 0.0, 0.0, 0.7, 0.0},
                        {"cut-off", kS, kGamma, 1.2, -1e9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Points q(kHexl, 1, c.ratio);
    for (size_t i = 0; i < q.count(); ++i) q.energy[i] = 1e-3 * double(i + 1);
    const State s = run(q, params(c.s, c.gamma, 0.0, 0.0, c.pcut));
    std::vector<double> record(mat_slot::kRecordWidth, 0.0);
    record[mat_slot::kDensity] = kRho;
    record[mat_slot::kBulkModulus] = kBulk;
    record[mat_slot::kYoungsModulus] = 120e9;
    const double eos[4] = {c.s, c.gamma, 0.0, c.pcut};
    double largest = 0.0;
    for (size_t i = 0; i < q.count(); ++i) {
      double stress[6] = {1e8, 2e8, 3e8, 1e7, 2e7, 3e7};
      const double deps[6] = {0, 0, 0, 0, 0, 0};
      double pressure = 0.0, bulk = 0.0, xi = 0.0, size = 0.01;
      eos_gruneisen_point(stress, deps, q.volume[i], q.volume0[i], eos, record.data(), pressure,
                          q.energy[i], bulk, xi, size, eos_pressure_cutoff(eos, kNoPressureCutoff),
                          1e-7, false);
      EXPECT_EQ(s.pressure[i], pressure);
      EXPECT_EQ(s.bulk[i], bulk);
      largest = std::max(largest, bulk);
    }
    EXPECT_EQ(s.stiffness[1], largest);
    if (c.pcut != 0.0) EXPECT_EQ(s.pressure[0], c.pcut);
  }
}

// An eroded element's points keep their words; an element type outside 1 to
// 9 launches nothing, yet the launch is checked.
TEST_F(GruneisenDevice, ErodedElementsAndOtherTypes) {
  Points q(kTetq, 3, 0.9);
  q.status[1] = 4;
  const State s = run(q, params(kS, kGamma, 0.0, 1e-6));
  for (size_t i = 0; i < q.count(); ++i) {
    const bool eroded = i / 4 == 1;
    EXPECT_EQ(s.pressure[i] == -7.0, eroded) << i;
    EXPECT_EQ(s.bulk[i] == -1.0, eroded) << i;
  }
  const State none = run(q, params(kS, kGamma, 0.0, 1e-6), 12);
  for (size_t i = 0; i < q.count(); ++i) EXPECT_EQ(none.pressure[i], -7.0);
  EXPECT_EQ(none.stiffness, std::vector<double>(18, -1.0));
}

TEST_F(GruneisenDevice, LaunchCheckNamesTheKernel) {
  const Points q(kHexc, 1, 0.9);
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  testing::internal::CaptureStderr();
  run(q, params(kS, kGamma, 0.0, 0.0));
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("kernel_gruneisen in file <cuda_src/kernel_eos>"), std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
  setPendingTermination(false);
}

}  // namespace
