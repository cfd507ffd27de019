// The TRIP steel on the host device: its kernel runs the CPU stage's element
// body over a group with the TRIP point body, so it gives the CPU body's
// stresses, history, stiffness words, status and energies bit for bit along
// uniaxial, shear and hydrostatic paths and a turned increment, at a steady
// temperature and while the points cool through the transformation; a
// hydrostatic element carries the mean stress of its bulk modulus less the
// phases' thermal strains; martensite forms to its equilibrium fraction at
// the device's temperatures, which go back out; the run queues the thermal
// hand-over only with device temperatures in a thermal run and the plastic
// strain last; the kernel runs in blocks of 256 and its launch check names
// it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpu/kernel_mat_global.h"
#include "gpu/kernel_mat_trip.h"
#include "gpu/launch_fixture.h"
#include "gpu/materials/mat_device_group.h"
#include "gpu/material_model.h"
#include "gpu/queued_kernels.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_trip.h"

namespace {

namespace h = trip_hist;
namespace s = trip_slot;

constexpr double kE = 200e9, kNu = 0.3, kRho = 7850.0, kMs = 650.0, kTref = 293.0;
constexpr double kAlpha1 = 2.2e-5;

// The CPU body's TRIP point call (the type has no CPU stage row while it
// waits for heat transfer at the points).
struct CpuTrip {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    mat_trip_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[0], c.acc[1],
                   CpuCurves(c.lc_idat, c.lc_val));
  }
};

// Phase card values with flow stress sigma0 rising to sigma_s at rate k,
// independent of the temperature: a = 0, b = ln(sinh(sigma alpha)).
void phase(double* c, double sigma0, double sigma_s, double alpha, double k) {
  c[0] = 0.0, c[1] = std::log(std::sinh(sigma0 * alpha)), c[2] = alpha;
  c[3] = 0.0, c[4] = std::log(std::sinh(sigma_s * alpha)), c[5] = alpha;
  c[6] = k, c[7] = 0.0;
}

// A started TRIP group: austenite with 5 % martensite, Young's modulus
// falling with the temperature, the driving force rising linearly below M_s,
// latent heat and transformation plasticity (`latent` false: neither), phase
// 2's thermal strain from its curve. Element e starts at temperatures[e].
MatGroup trip_group(std::vector<double> temperatures = {660.0, 700.0}, bool latent = true) {
  using namespace mat_slot;
  std::vector<double> r(kRecordWidth, 0.0);
  r[kDensity] = kRho;
  r[kYoungsModulus] = kE;
  r[kPoissonsRatio] = kNu;
  phase(r.data() + s::kPhase1, 200e6, 400e6, 1e-8, 20.0);
  phase(r.data() + s::kPhase2, 800e6, 1200e6, 1e-9, 30.0);
  r[s::kMs] = kMs;
  r[s::kCmpdff] = latent ? 1e-6 : 0.0;
  r[s::kAg] = 1.0;
  r[s::kBg] = 2.0;
  r[s::kLatentHeat] = latent ? 2e8 : 0.0;
  r[s::kInitialMartensite] = 0.05;
  r[s::kThermal1] = kAlpha1, r[s::kThermal1 + 1] = 450.0, r[s::kThermal1 + 2] = 30.0;
  r[s::kThermal1 + 3] = 0.9, r[s::kThermal1 + 4] = kTref;
  r[s::kThermal2] = 1.2e-5, r[s::kThermal2 + 1] = 500.0, r[s::kThermal2 + 2] = 25.0;
  r[s::kThermal2 + 3] = 0.9, r[s::kThermal2 + 4] = kTref;
  const auto elements = static_cast<int32_t>(temperatures.size());
  MatGroup g(48, h::kCount, r, kHexl, elements);
  g.record[s::kDrivingCurve] = g.add_curve({{0.0, 6.5}, {kMs, 0.0}, {2000.0, 0.0}});
  g.record[s::kYoungCurve] = g.add_curve({{0.0, 2.1e11}, {1000.0, 1.9e11}});
  // Phase 2's thermal strain: 3 (f(T) - f(Tr)) = 1.2e-5 (T - Tr).
  g.record[s::kThermalCurves2] = g.add_curve({{0.0, 0.0}, {1000.0, 4e-3}});
  double shear = 0.0, bulk = 0.0;
  for (size_t q = 0; q < g.points(); ++q) {
    g.hist(q)[h::kTemperature] = temperatures[q / 8];
    init_mat_trip_point(g.record.data(), &g.stress[6 * q], g.hist(q), shear, bulk,
                        CpuCurves(g.idat.data(), g.val.data()));
  }
  return g;
}

// The heat transfer the model waits for, in its place: every point of the
// group `drop` kelvin cooler.
void cool(MatGroup& g, double drop) {
  for (size_t q = 0; q < g.points(); ++q) g.hist(q)[h::kTemperature] -= drop;
}

constexpr int kCycles = 30;
constexpr double kStep = 1.5e-4;

// Along every path, at a steady temperature above M_s and cooling by 4 K a
// cycle through the transformation, the device gives the CPU body's bits.
TEST_F(HostDeviceTest, TripGivesTheCpuBodyBitForBit) {
  use_cpu_arithmetic(true);
  for (double drop : {0.0, 4.0}) {
    for (const StrainPath& path : strain_paths(kStep)) {
      const std::string where = std::string(path.name) + (drop > 0.0 ? ", cooling" : "");
      MatGroup cpu = trip_group(), dev = trip_group();
      for (int k = 0; k < kCycles && !HasFailure(); ++k) {
        for (MatGroup* g : {&cpu, &dev}) {
          cool(*g, drop);
          g->step(path.deps);
        }
        cpu_cycle(cpu, CpuTrip{});
        device_cycle(dev, runMatTrip);
        expect_same_group(cpu, dev, where.c_str());
      }
      EXPECT_EQ(dev.status, std::vector<int32_t>(2, 0)) << where;
      if (std::string(path.name) != "hydrostatic")
        EXPECT_GT(dev.hist(0)[h::kPlastic], 0.0) << where;
      EXPECT_EQ(dev.hist(0)[h::kMartensite] > 0.05, drop > 0.0) << where;
      for (size_t q = 0; q < dev.points(); ++q)
        EXPECT_EQ(dev.plastic_out[q], static_cast<float>(dev.hist(q)[h::kPlastic])) << where;
    }
  }
}

// The device has no differences of its own: without the switch the run
// gives the CPU body's bits too.
TEST_F(HostDeviceTest, TripDeviceRunIsTheCpuArithmetic) {
  use_cpu_arithmetic(false);
  MatGroup cpu = trip_group(), dev = trip_group();
  const StrainPath path = strain_paths(kStep)[3];
  for (int k = 0; k < kCycles && !HasFailure(); ++k) {
    for (MatGroup* g : {&cpu, &dev}) {
      cool(*g, 4.0);
      g->step(path.deps);
    }
    cpu_cycle(cpu, CpuTrip{});
    device_cycle(dev, runMatTrip);
    expect_same_group(cpu, dev, "device");
  }
}

// Hydrostatic compression above M_s: no deviator, no flow, no
// transformation; the mean stress is K(T) (eps_v - (1 - f) alpha_1 (T - Tr)
// - f alpha_2 (T - Tr)) with K of E(T), and the element's stiffness words
// are G(T) and K(T).
TEST_F(HostDeviceTest, TripHydrostaticMeanStressFollowsTheBulkModulusLessTheThermalStrains) {
  const double t = 900.0;
  MatGroup g = trip_group({t});
  const double deps[6] = {-1e-4, -1e-4, -1e-4, 0, 0, 0};
  for (int k = 0; k < 10; ++k) {
    g.step(deps);
    device_cycle(g, runMatTrip);
  }
  const double e_t = 2.1e11 - 2e7 * t;
  const double k_t = e_t / (3.0 * (1.0 - 2.0 * kNu)), g_t = e_t / (2.0 * (1.0 + kNu));
  const double f = 0.05;
  const double thermal = ((1.0 - f) * kAlpha1 + f * 1.2e-5) * (t - kTref);
  for (size_t q = 0; q < g.points(); ++q) {
    const double* sq = &g.stress[6 * q];
    const double eps_v = g.strain[6 * q] + g.strain[6 * q + 1] + g.strain[6 * q + 2];
    const double expected = k_t * (eps_v - thermal);
    EXPECT_NEAR((sq[0] + sq[1] + sq[2]) / 3.0, expected, 1e-9 * std::fabs(expected)) << q;
    EXPECT_NEAR(sq[0] - sq[1], 0.0, 1e-6) << q;
    EXPECT_EQ(g.hist(q)[h::kPlastic], 0.0) << q;
    EXPECT_EQ(g.hist(q)[h::kMartensite], f) << q;
    EXPECT_EQ(g.hist(q)[h::kTemperature], t) << q;
  }
  EXPECT_NEAR(g.stiffness[0], g_t, 1e-12 * g_t);
  EXPECT_NEAR(g.stiffness[1], k_t, 1e-12 * k_t);
}

// The temperatures of a thermal run with device temperatures (`on_device`
// false: the run has none): in `temperatures` before the run, read back
// after it.
std::vector<double> temperatures;
bool on_device = true;
void run_with_temperatures(MatArray a, MatParam p, cudaStream_t stream) {
  DeviceArray<double> values(temperatures);
  a.temperature = on_device ? values.get() : nullptr;
  p.thermal = 1;
  p.temperatureOnDevice = on_device;
  runMatTrip(a, p, stream);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  temperatures = values.read();
}

// The device's 550 K reach the history of points at 900 K: below M_s and
// below their lowest temperature, without latent heat, martensite forms to
// the equilibrium fraction 1 / (1 + a_g g^-b_g) with g(550 K) = 1, i.e. 0.5,
// and the temperatures go back unchanged. Without device temperatures the
// points keep their own 900 K and their fraction.
TEST_F(HostDeviceTest, TripMartensiteFormsAtTheDeviceTemperatures) {
  for (bool device : {true, false}) {
    on_device = device;
    MatGroup g = trip_group({900.0}, false);
    temperatures.assign(g.points(), 550.0);
    const double none[6] = {};
    g.step(none);
    device_cycle(g, run_with_temperatures);
    for (size_t q = 0; q < g.points(); ++q) {
      EXPECT_EQ(g.hist(q)[h::kTemperature], device ? 550.0 : 900.0) << q;
      EXPECT_NEAR(g.hist(q)[h::kMartensite], device ? 0.5 : 0.05, 1e-12) << q;
      EXPECT_EQ(temperatures[q], 550.0) << q;
    }
  }
}

// The run's queue by its conditions: the thermal hand-over around the model
// kernel only in a thermal run with device temperatures; no damage and no
// failure check (the model has neither); the plastic strain last.
class TripLaunch : public GpuLaunchFixture {};

MatParam launch_case;
void run_case(MatArray a, MatParam p, cudaStream_t stream) {
  DeviceArray<double> values(std::vector<double>(p.numPoints, 600.0));
  a.temperature = launch_case.temperatureOnDevice ? values.get() : nullptr;
  p.thermal = launch_case.thermal;
  p.temperatureOnDevice = launch_case.temperatureOnDevice;
  runMatTrip(a, p, stream);
}

TEST_F(TripLaunch, QueueFollowsTheThermalSwitchAndTheDeviceTemperatures) {
  const std::vector<std::string> plain = {"material::trip::kernel", "kernel_mat_extract_eps"};
  const std::vector<std::string> thermal = {"kernel_mat_modify_thermal", "material::trip::kernel",
                                            "kernel_mat_extract_thermal", "kernel_mat_extract_eps"};
  struct Case {
    int32_t thermal;
    bool on_device;
    std::vector<std::string> expected;
  };
  const Case cases[] = {{0, false, plain}, {0, true, plain}, {1, false, plain}, {1, true, thermal}};
  for (const Case& c : cases) {
    launch_case.thermal = c.thermal;
    launch_case.temperatureOnDevice = c.on_device;
    const auto prepare = [](MatGroup& g) { g.step(strain_paths(kStep)[1].deps); };
    EXPECT_EQ(queued_kernels([] { return trip_group(); }, prepare, run_case), c.expected)
        << c.thermal << " " << c.on_device;
  }
}

// The kernel runs one thread an element in blocks of 256, and its launch
// check names it and its source.
TEST_F(TripLaunch, LaunchCheckNamesTheKernel) {
  MatGroup g = trip_group(std::vector<double>(300, 700.0));
  g.step(strain_paths(kStep)[0].deps);
  const double before = g.stress[6 * (8 * 299)];  // the last element's first point
  device_cycle(g, [](MatArray a, MatParam p, cudaStream_t stream) {
    kernelMatTrip(deviceGroupArrays(a, p, false), matTripParams(a.props, p.dt),
                  deviceUpdateContext(a, p, 48, h::kCount), p.ngp, p.numPoints, stream);
  });
  EXPECT_NE(g.stress[6 * (8 * 299)], before);
  const hostdev::LaunchRecord kernel = hostdev::last_launch();
  EXPECT_EQ(kernel.block.x, 256u);
  EXPECT_EQ(kernel.grid.x, 2u);  // 300 elements
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string errors = stderr_of([&] { device_cycle(g, runMatTrip, 0, 0); });
  EXPECT_NE(errors.find(" CUDA error [device 0]: material::trip::kernel in file "
                        "<cuda_src/kernel_mat_trip>, line "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

// The record carries each phase-1 value with its phase-2 twin as one pair,
// the curve slots as 0-based indices (-1: none); the kernel's record gives
// the point body back the slots it reads.
TEST(TripRecord, PairsAndCurvesOfTheRecord) {
  std::vector<double> props(mat_slot::kRecordWidth, 0.0);
  for (int k = 0; k < 67; ++k) props[k] = 100.0 + k;
  props[s::kDrivingCurve] = 3.0;
  props[s::kYoungCurve] = 0.0;
  props[s::kPoissonCurve] = 1.6;
  for (int k = 0; k < 4; ++k) {
    props[s::kThermalCurves1 + k] = k;
    props[s::kThermalCurves2 + k] = 4 - k;
  }
  const MatTripParams p = matTripParams(props.data(), 1e-6);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(p.phases[k].x, 106.0 + k) << k;
    EXPECT_EQ(p.phases[k].y, 114.0 + k) << k;
  }
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(p.thermal[k].x, 149.0 + k) << k;
    EXPECT_EQ(p.thermal[k].y, 154.0 + k) << k;
    EXPECT_EQ(p.thermalCurves[k].x, k - 1) << k;
    EXPECT_EQ(p.thermalCurves[k].y, 3 - k) << k;
  }
  EXPECT_EQ(p.drivingCurve, 2);
  EXPECT_EQ(p.youngCurve, -1);
  EXPECT_EQ(p.poissonCurve, 1);
  EXPECT_EQ(p.Ms, 122.0);
  EXPECT_EQ(p.latentHeat, 127.0);
  EXPECT_EQ(p.initialMartensite, 130.0);
  EXPECT_EQ(p.tripScale, 131.0);
  double record[kTripRecordWords];
  tripRecord<double, double2>(p, record);
  for (int k : {0, 1, 2, 6, 13, 14, 21, 22, 25, 27, 30, 49, 52, 54, 57})
    EXPECT_EQ(record[k], props[k]) << k;
  for (int k : {26, 32, 33, 59, 60, 61, 62, 63, 64, 65, 66})
    EXPECT_EQ(record[k], std::floor(props[k] + 0.5)) << k;
  EXPECT_EQ(record[53], 0.0);  // the reference temperatures serve the start-up only
  EXPECT_EQ(record[58], 0.0);
}

}  // namespace
