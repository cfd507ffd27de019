// Every damage model launched through the driver body as a kernel on the
// host device gives the CPU call's damage, second variable, effective stress
// and rate bit for bit, on random states in tension, shear and compression.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "materials/damage/damage_driver.h"
#include "materials/kernels/damage_kernels.h"

namespace {

constexpr int kPoints = 2000;
constexpr double kDt = 1e-7;

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  // The size test comes first so that memcmp never reads past the shorter vector. Comparing bytes
  // is stricter than ==: 0.0 and -0.0 differ, while two NaNs with the same bits count as equal.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Inputs and in-out values of one model run, held as flat arrays. Tensors take six consecutive
// values per point, so point i starts at 6 * i; the other quantities take one.
struct States {
  std::vector<double> deviator, strain, pressure, eps_p, increment, temperature, eps_v, damage,
      second, effective, rate;
  std::vector<int32_t> status;
  // The constructor draws from the caller's engine in a fixed order, so an engine with the same
  // seed rebuilds the same states. The test uses this to recover the starting values after a run.
  explicit States(std::mt19937_64& engine)
      : deviator(6 * kPoints),
        strain(6 * kPoints),
        pressure(kPoints),
        eps_p(kPoints),
        increment(kPoints),
        temperature(kPoints),
        eps_v(kPoints),
        damage(kPoints),
        second(kPoints),
        effective(kPoints),
        rate(kPoints),
        status(kPoints, 0) {
    std::uniform_real_distribution<> unit(-1.0, 1.0), u01(0.0, 1.0);
    for (int i = 0; i < kPoints; ++i) {
      double* s = &deviator[6 * i];
      for (int k = 0; k < 6; ++k) s[k] = 3e8 * unit(engine);
      // Removing the mean of the first three components leaves a trace of zero up to rounding, as
      // a deviator needs. For example (3e8, 0, 0) has mean 1e8 and becomes (2e8, -1e8, -1e8).
      const double mean = (s[0] + s[1] + s[2]) / 3.0;
      for (int k = 0; k < 3; ++k) s[k] -= mean;
      // Every fourth point without shear strain (model 4 treats only those).
      for (int k = 0; k < 6; ++k)
        strain[6 * i + k] = i % 4 == 0 && k >= 3 ? 0.0 : 0.02 * unit(engine);
      pressure[i] = 3e8 * unit(engine);
      eps_p[i] = 0.3 * u01(engine);
      // Exact zeros come at periods 7 here, 5 for effective and 3 for rate. These and the period 4
      // of the shear-free points share no factor, so every combination of them occurs within 420
      // points, and point 0 has them all.
      increment[i] = i % 7 == 0 ? 0.0 : 1e-3 * u01(engine);
      temperature[i] = 293.0 + 1000.0 * u01(engine);
      eps_v[i] = 0.01 * unit(engine);
      // Damage starts below 0.9, so no point begins fully damaged and each has room to grow.
      damage[i] = 0.9 * u01(engine);
      second[i] = 1.5 * u01(engine);
      effective[i] = i % 5 == 0 ? 0.0 : 4e8 * u01(engine);
      rate[i] = i % 3 == 0 ? 0.0 : 1e3 * u01(engine);
    }
  }
};

// Parameters of each model: positive values of the sizes of its quantities.
std::vector<double> parameters_of(int32_t model) {
  // Each case returns exactly twelve values, padded with zeros where a model has fewer, so one
  // array length serves every model on both sides.
  switch (model) {
    case 1:
    case 16:
      return {0.05, 3.44, -2.12, 0.002, 0.61, 1.0, 293.0, 1793.0, 0.01, 0.5, 0.3, 2.0};
    case 2:
      return {4e8, 1e7, 2e8, 1e-6, 1.5, 0.3, 0.4, 0.1, 10.0, 0, 0, 0};
    case 3:
    case 4:
      return {2.0, 1.5, 0.5, 4e8, 0, 0, 0, 0, 0, 0, 0, 0};
    case 5:
      return {0.05, 0.04, -0.03, 0.02, 0.05, 0, 0, 0, 0, 0, 0, 0};
    case 6:
      return {4e8, 10.0, 0.002, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    case 7:
      return {0.1, 1e-10, 1e-5, 1e-14, 0, 0, 0, 0, 0, 0, 0, 0};
    case 8:
      return {2e8, 1e20, 1e-6, 1.5, 0.3, 0, 0, 0, 0, 0, 0, 0};
    case 9:
    case 10:
    case 17:
      return {3e8, 4e8, 5e8, 0.5, 0.3, 2.0, 0, 0, 0, 0, 0, 0};
    case 11:
      return {2.0, 1.0, 3.0, 0.1, 1e-5, 0.8, 0, 0, 0, 0, 0, 0};
    case 12:
      return {1.5, 0.8, 0.05, 0.1, 500.0, 300.0, 2e8, 1e-6, 1.0, 0.01, 1.0, 0.0};
    case 13:
      return {1.0, 0.5, 0.4, 0.2, 2.0, 0, 0, 0, 0, 0, 0, 0};
    case 14:
      return {4e8, 0.5, 0.3, 2.0, 0, 0, 0, 0, 0, 0, 0, 0};
    case 15:
      return {0.5, 0.2, 0.0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    case 18:
      return {4e8, 0.4, 1.5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    case 19:
      return {4e8, 0.4, 1.5, 0.5, 0.3, 2.0, 0, 0, 0, 0, 0, 0};
    // Within the test's range only models 0 and 20 land here, with all parameters zero.
    default:
      return std::vector<double>(12, 0.0);
  }
}

class DamageDevice : public HostDeviceTest {};

TEST_F(DamageDevice, EveryModelMatchesTheCpuCallBitForBit) {
  const std::vector<double> fields(12, 0.0);
  const std::vector<double> directions = {1.2, 0.1, 0.0, -0.1, 0.8, 0.2, 0.0, 0.3, 1.1};
  // The range goes one past the parameterised models 1 to 19 at each end, so that numbers without
  // a model are compared as well.
  for (int32_t model = 0; model <= 20; ++model) {
    // The seed depends on the model alone, so a failure reported for one model can be reproduced
    // without running those before it.
    std::mt19937_64 engine(static_cast<uint64_t>(11 + model));
    States cpu(engine);
    // The copy must be taken before the CPU loop, which overwrites damage and second in cpu. Taken
    // later, the device would start from finished results.
    States dev = cpu;
    const std::vector<double> p = parameters_of(model);
    // Models 2, 5, 8, 11, 14, 17 and 20 run with failure type 2 and the others with type 1, so
    // each model is tested under one type only.
    const int32_t failure_type = model % 3 == 2 ? 2 : 1;
    for (int i = 0; i < kPoints; ++i)
      cpu.status[i] =
          damage_1_(model, failure_type, fields.data(), p.data(), cpu.damage[i], cpu.second[i],
                    &cpu.deviator[6 * i], cpu.effective[i], cpu.pressure[i], &cpu.strain[6 * i],
                    cpu.eps_p[i], cpu.increment[i], cpu.rate[i], cpu.temperature[i], cpu.eps_v[i],
                    directions.data(), 1, 2e-6, kDt, nullptr);

    DeviceArray<double> d_fields(fields), d_p(p), d_dir(directions), deviator(dev.deviator),
        strain(dev.strain), pressure(dev.pressure), eps_p(dev.eps_p), increment(dev.increment),
        temperature(dev.temperature), eps_v(dev.eps_v), damage(dev.damage), second(dev.second),
        effective(dev.effective), rate(dev.rate);
    DeviceArray<int32_t> status(dev.status);
    // The struct carries plain device pointers in a fixed order, nearly all of the same type, so
    // the compiler would not notice two swapped arrays. The DeviceArray objects must outlive the
    // launch.
    const damage_kernels::DamagePoints a{deviator.get(),  strain.get(),    pressure.get(),
                                         eps_p.get(),     increment.get(), temperature.get(),
                                         eps_v.get(),     damage.get(),    second.get(),
                                         effective.get(), rate.get(),      status.get()};
    damage_kernels::launch_damage(kPoints, model, failure_type, d_fields.get(), d_p.get(),
                                  d_dir.get(), 1, 2e-6, kDt, a);
    // Launches may return before the kernel has finished, so the results are read only after this
    // wait. The ASSERT stops the test here if the device reported an error.
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_TRUE(same_bits(damage.read(), cpu.damage)) << "model " << model;
    EXPECT_TRUE(same_bits(second.read(), cpu.second)) << "model " << model;
    EXPECT_TRUE(same_bits(effective.read(), cpu.effective)) << "model " << model;
    EXPECT_TRUE(same_bits(rate.read(), cpu.rate)) << "model " << model;
    EXPECT_TRUE(same_bits(status.read(), cpu.status)) << "model " << model;
    // The model changed something (models 0 and 20 only cap).
    if (model >= 1 && model <= 19) {
      // The CPU run has overwritten its starting values, so they are drawn again from the same
      // seed.
      std::mt19937_64 again(static_cast<uint64_t>(11 + model));
      const States before(again);
      // A change in either damage or the second variable is enough. Without this check two sides
      // that both did nothing would agree and pass.
      EXPECT_FALSE(same_bits(before.damage, cpu.damage) && same_bits(before.second, cpu.second))
          << "model " << model;
    }
  }
}

}  // namespace
