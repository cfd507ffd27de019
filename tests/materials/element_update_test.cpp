// The element body of the material stage on its own: the states and codes
// of an element (failed, eroded, over the increment limit, a non-finite
// update), the hold of a restored element, and the equation of state after
// the routine, checked against their closed forms; and the body run as a
// kernel on the host device gives the CPU call's bits with the equation of
// state.
#include "materials/element_update.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "device/device.h"
#include "device/device_test_support.h"
#include "gpu/launcher.h"
#include "materials/damage/damage_driver.h"
#include "materials/mat_elastic.h"
#include "materials/material_record.h"

namespace {

constexpr double kShear = 30e9, kBulk = 50e9;
constexpr int32_t kNip = 8;  // hexl

struct ElasticPoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  KESTROM_HD void operator()(PointCall& c) const {
    mat_elastic_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, c.acc[0],
                      c.acc[1], c.acc[3], c.dt, DeviceDamage<0>{c.dt});
  }
};

// A routine whose update leaves a non-finite stress at its last point.
struct BrokenPoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    for (int i = 0; i < 6; ++i) c.stress[i] = c.point == kNip ? NAN : 1e6;
  }
};

// A routine whose every point fails, leaving a large finite stress.
struct FailingPoint {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    for (int i = 0; i < 6; ++i) c.stress[i] = 5e8;
    *c.counter += 1;
  }
};

// One hexl element's arrays.
struct Element {
  std::vector<double> stress, strain, deps, volume, fmat, umat, volume0, history, size, stiffness,
      pressure, adds;
  std::vector<int32_t> status{0};
  std::vector<float> eint;
  explicit Element(double e) {
    stress.assign(6 * kNip, 0.0);
    strain.assign(6 * kNip, 0.0);
    deps.assign(6 * kNip, 0.0);
    for (int p = 0; p < kNip; ++p) {
      for (int i = 0; i < 3; ++i) strain[6 * p + i] = deps[6 * p + i] = -e;  // compression
      strain[6 * p + 3] = deps[6 * p + 3] = 2e-4 * (p + 1);
      stress[6 * p + 3] = 1e6 * (p + 1);
    }
    volume.assign(kNip, 1e-6 * (1.0 - 3.0 * e));
    volume0.assign(kNip, 1e-6);
    fmat.assign(9 * kNip, 0.0);
    umat.assign(6 * kNip, 0.0);
    history.assign(10 * kNip, 0.0);
    for (int k = 0; k < 10 * kNip; ++k) history[k] = 0.25 * k;
    size.assign(1, 0.01);
    stiffness.assign(6, 0.0);
    pressure.assign(2 * kNip, 0.0);
    for (int p = 0; p < kNip; ++p) pressure[kNip + p] = 1e3 * p;  // energies
    adds.assign(kNip, 0.0);
    eint.assign(kNip, 0.0f);
  }
  ElementData data(bool held) {
    return ElementData{stress.data(),
                       strain.data(),
                       deps.data(),
                       volume.data(),
                       fmat.data(),
                       umat.data(),
                       volume0.data(),
                       history.data(),
                       nullptr,
                       0,
                       status.data(),
                       size.data(),
                       stiffness.data(),
                       eint.data(),
                       pressure.data(),
                       kNip,
                       1,
                       held};
  }
  GroupArrays group() {
    return GroupArrays{stress.data(),   strain.data(), deps.data(),      volume.data(),
                       fmat.data(),     umat.data(),   volume0.data(),   history.data(),
                       status.data(),   size.data(),   stiffness.data(), eint.data(),
                       pressure.data(), kNip,          adds.data()};
  }
};

std::vector<double> record() {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = 2700.0;
  r[kYoungsModulus] = 9.0 * kBulk * kShear / (3.0 * kBulk + kShear);
  r[kShearModulus] = kShear;
  r[kBulkModulus] = kBulk;
  return r;
}

// The elastic row with or without the equation of state after the routine.
ElementUpdateContext context(const std::vector<double>& rec, const double* eos) {
  ElementUpdateContext c;
  c.dt = 1e-7;
  c.time = c.start_time = 0.0;  // first cycle: no viscous pressure
  c.row = MaterialRoutineRow{true,         PointCounter::kEvaluated,
                             {0, 0, 0, 0}, {1, 2, 0, 4},
                             false,        static_cast<int8_t>(eos != nullptr ? 1 : 0)};
  c.record = rec.data();
  c.eos_record = eos;
  c.nip = kNip;
  c.nsv = 10;
  c.element_class = 2;
  c.energy = true;
  c.limit = 0.5;
  c.stress_range = 1e22;
  return c;
}

double power(const double* s, const double* d) {
  double w = 0.0;
  for (int i = 0; i < 6; ++i) w += s[i] * d[i];
  return w;
}

// A point's volume before its step over its volume after: exp(-tr deps).
double start_ratio(const double* d) {
  return std::exp(-(d[0] + d[1] + d[2]));
}

TEST(ElementUpdate, StatesAndCodesOfAnElement) {
  const std::vector<double> rec = record();
  const ElementUpdateContext c = context(rec, nullptr);
  {  // failed: the stress is cleared, nothing else
    Element x(1e-3);
    double sum = 0.0;
    int32_t checked = -1;
    EXPECT_EQ(element_update_(c, x.data(false), 1, sum, checked, ElasticPoint{}), 0);
    EXPECT_EQ(checked, 0);
    for (double s : x.stress) EXPECT_EQ(s, 0.0);
    EXPECT_EQ(sum, 0.0);
  }
  {  // eroded: keeps stress and history and its code; the energy of sigma :
     // deps over the mean of the volumes before and after the step
    Element x(1e-3);
    const std::vector<double> stress = x.stress, history = x.history;
    double sum = 0.0;
    int32_t checked = 0;
    EXPECT_EQ(element_update_(c, x.data(false), 9, sum, checked, ElasticPoint{}), 9);
    EXPECT_EQ(x.stress, stress);
    EXPECT_EQ(x.history, history);
    double expected = 0.0;
    for (int p = 0; p < kNip; ++p)
      expected += power(&stress[6 * p], &x.deps[6 * p]) * x.volume[p] * 0.5 *
                  (1.0 + start_ratio(&x.deps[6 * p]));
    EXPECT_NEAR(sum, expected, 1e-8 * std::fabs(expected));
  }
  {  // over the increment limit: code 8 for the caller, the element left alone
    Element x(1e-3);
    x.deps[13] = 0.7;
    const std::vector<double> stress = x.stress;
    double sum = 0.0;
    int32_t checked = 0;
    EXPECT_EQ(element_update_(c, x.data(false), 0, sum, checked, ElasticPoint{}), 0);
    EXPECT_EQ(checked, kErosionLargeStrainIncrement);
    EXPECT_EQ(x.stress, stress);
    EXPECT_EQ(sum, 0.0);
  }
  {  // a non-finite update: code 7, the sound stress back; the element ends
     // the step unloaded, so each point gains half the work of that stress
    Element x(1e-3);
    const std::vector<double> stress = x.stress;
    double sum = 0.0;
    int32_t checked = 0;
    EXPECT_EQ(element_update_(c, x.data(false), 0, sum, checked, BrokenPoint{}),
              kErosionInvalidStress);
    EXPECT_EQ(x.stress, stress);
    double expected = 0.0;
    for (int p = 0; p < kNip; ++p) {
      const double half =
          0.5 * power(&stress[6 * p], &x.deps[6 * p]) * x.volume[p] * start_ratio(&x.deps[6 * p]);
      EXPECT_FLOAT_EQ(x.eint[p], static_cast<float>(half));
      expected += half;
    }
    EXPECT_NE(expected, 0.0);
    EXPECT_NEAR(sum, expected, 1e-8 * std::fabs(expected));
  }
  {  // a material that fails in the update: code 4; its new stress never
     // acts on the nodes, so each point gains half the work of the stress
     // before the step, not of the failed stress
    Element x(1e-3);
    const std::vector<double> stress = x.stress;
    double sum = 0.0;
    int32_t checked = 0;
    EXPECT_EQ(element_update_(c, x.data(false), 0, sum, checked, FailingPoint{}),
              kErosionMaterialFailure);
    EXPECT_EQ(x.status[0], 1);
    double expected = 0.0;
    for (int p = 0; p < kNip; ++p)
      expected +=
          0.5 * power(&stress[6 * p], &x.deps[6 * p]) * x.volume[p] * start_ratio(&x.deps[6 * p]);
    EXPECT_NE(expected, 0.0);
    EXPECT_NEAR(sum, expected, 1e-8 * std::fabs(expected));
  }
}

TEST(ElementUpdate, RestoredElementKeepsItsStateThroughTheFirstUpdate) {
  // The hold: stress and history as restored, the stiffness words of the
  // update (G and K of the elastic routine), the energy of the kept stress.
  const std::vector<double> rec = record();
  const ElementUpdateContext c = context(rec, nullptr);
  Element x(1e-3);
  const std::vector<double> stress = x.stress, history = x.history;
  double sum = 0.0;
  int32_t checked = 0;
  EXPECT_EQ(element_update_(c, x.data(true), 0, sum, checked, ElasticPoint{}), 0);
  EXPECT_EQ(x.stress, stress);
  EXPECT_EQ(x.history, history);
  EXPECT_EQ(x.stiffness[0], kShear);
  EXPECT_EQ(x.stiffness[1], kBulk);
  double expected = 0.0;
  for (int p = 0; p < kNip; ++p)
    expected += power(&stress[6 * p], &x.deps[6 * p]) * x.volume[p] * 0.5 *
                (1.0 + start_ratio(&x.deps[6 * p]));
  EXPECT_NEAR(sum, expected, 1e-8 * std::fabs(expected));
}

TEST(ElementUpdate, CompressionWorkFollowsTheShrinkingVolume) {
  // A pressure p held constant (an eroded element keeps its stress) while
  // the points' volume halves in n equal logarithmic steps: the work is
  // p (V0 - V0 / 2) whatever the path. Each step's old stress works over the
  // volume before the step, so the sum is the trapezoid of p V over
  // ln V and converges as 1 / n^2 (with the end volume for both halves it
  // lost a share of about ln 2 / (2 n), 3.5 % at n = 10), in the Pade range
  // of the volume ratio (n = 16, 64). Beyond it (n = 10) the mean stress
  // works over each step's volume change: the sum is exact.
  const std::vector<double> rec = record();
  const ElementUpdateContext c = context(rec, nullptr);
  constexpr double p = 2.0e8, v0 = 1e-6;
  const double exact = p * (v0 - 0.5 * v0) * kNip;
  double errors[3];
  const int steps[3] = {10, 16, 64};
  for (int run = 0; run < 3; ++run) {
    const int n = steps[run];
    const double x = std::log(0.5) / n;  // trace of each step's increment
    Element e(0.0);
    for (int q = 0; q < kNip; ++q)
      for (int i = 0; i < 6; ++i) {
        e.stress[6 * q + i] = i < 3 ? -p : 0.0;
        e.deps[6 * q + i] = i < 3 ? x / 3.0 : 0.0;
      }
    double sum = 0.0;
    for (int k = 1; k <= n; ++k) {
      for (int q = 0; q < kNip; ++q) e.volume[q] = v0 * std::exp(k * x);
      int32_t checked = 0;
      element_update_(c, e.data(false), 9, sum, checked, ElasticPoint{});
    }
    errors[run] = std::fabs(sum - exact) / exact;
    // The trapezoid in closed form: half of -p x (V_{k-1} + V_k) per step.
    const double trapezoid = kNip * 0.5 * (-p * x) * v0 * (1.0 + std::exp(x)) *
                             (1.0 - std::exp(n * x)) / (1.0 - std::exp(x));
    if (std::fabs(x) > kPadeVolumeStrain)
      EXPECT_NEAR(sum, exact, 1e-12 * exact) << n << " steps";
    else
      EXPECT_NEAR(sum, trapezoid, 1e-5 * exact) << n << " steps";
  }
  EXPECT_LT(errors[0], 1e-12);
  EXPECT_LT(errors[2], 2e-4);
  EXPECT_NEAR(errors[1] / errors[2], 16.0, 1.0);  // second order (first order: 4)
}

TEST(ElementUpdate, EquationOfStateFollowsTheRoutine) {
  // S = Gamma = 0: p = K ln(V0 / V) replaces the mean stress; the bulk word
  // is K; each point's pressure word is p.
  const std::vector<double> rec = record();
  double eos[eos_slot::kRecordWidth] = {};
  ElementUpdateContext c = context(rec, eos);
  c.eos_cutoff = kNoPressureCutoff;
  const double e = 2e-3;
  Element x(e);
  double sum = 0.0;
  int32_t checked = 0;
  EXPECT_EQ(element_update_(c, x.data(false), 0, sum, checked, ElasticPoint{}), 0);
  const double p = kBulk * std::log(1.0 / (1.0 - 3.0 * e));
  for (int k = 0; k < kNip; ++k) {
    EXPECT_NEAR(x.pressure[k], p, 1e-12 * p);
    const double mean = (x.stress[6 * k] + x.stress[6 * k + 1] + x.stress[6 * k + 2]) / 3.0;
    EXPECT_NEAR(mean, -p, 1e-9 * p);
    EXPECT_NEAR(x.stress[6 * k + 3], kShear * x.strain[6 * k + 3], 1e-9 * kShear * 1e-4);
  }
  EXPECT_EQ(x.stiffness[1], kBulk);
}

template <class Point>
__global__ void kernel_body(GroupArrays g, ElementUpdateContext c, uint64_t n) {
  KESTROM_THREAD_INDEX(i, n) group_element_update(g, i, c, Point{});
}

class ElementUpdateDevice : public HostDeviceTest {};

TEST_F(ElementUpdateDevice, KernelGivesTheCpuBitsWithTheEquationOfState) {
  const std::vector<double> rec = record();
  double eos[eos_slot::kRecordWidth] = {};
  eos[eos_slot::kSlope] = 1.3;
  eos[eos_slot::kGruneisen] = 2.0;
  ElementUpdateContext c = context(rec, eos);
  c.time = 1e-4;  // viscous pressure on
  Element cpu(2e-3), dev(2e-3);
  double sum = 0.0;
  int32_t checked = 0;
  element_update_(c, cpu.data(false), 0, sum, checked, ElasticPoint{});
  DeviceArray<double> stress(dev.stress), strain(dev.strain), deps(dev.deps), volume(dev.volume),
      fmat(dev.fmat), umat(dev.umat), volume0(dev.volume0), history(dev.history), size(dev.size),
      stiffness(dev.stiffness), pressure(dev.pressure), adds(dev.adds);
  DeviceArray<int32_t> status(dev.status);
  DeviceArray<float> eint(dev.eint);
  const GroupArrays g{stress.get(),    strain.get(),  deps.get(),     volume.get(), fmat.get(),
                      umat.get(),      volume0.get(), history.get(),  status.get(), size.get(),
                      stiffness.get(), eint.get(),    pressure.get(), kNip,         adds.get()};
  launch::run<kernel_body<ElasticPoint>>({"kernel_body", "tests", __LINE__}, 1, 64, nullptr, g, c,
                                         uint64_t{1});
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  auto same = [](const auto& a, const auto& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
  };
  EXPECT_TRUE(same(stress.read(), cpu.stress));
  EXPECT_TRUE(same(history.read(), cpu.history));
  EXPECT_TRUE(same(stiffness.read(), cpu.stiffness));
  EXPECT_TRUE(same(pressure.read(), cpu.pressure));
  EXPECT_TRUE(same(eint.read(), cpu.eint));
  const std::vector<double> a = adds.read();
  double device_sum = 0.0;
  for (double v : a) device_sum += v;
  EXPECT_EQ(std::memcmp(&device_sum, &sum, sizeof sum), 0);
  EXPECT_GT(cpu.stiffness[2], 0.0);  // the viscous xi of the equation of state
}

}  // namespace
