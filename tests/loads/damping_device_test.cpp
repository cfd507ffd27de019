// The stiffness-damping and periodic pair bodies launched as kernels on the
// host device give the CPU path's results bit for bit, at 1 and 4 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "device/device_test_support.h"
#include "loads/kernels/damping_kernels.h"

namespace {

// The sizes are compared first, so memcmp stays within both buffers. Comparing bytes is stricter
// than comparing values: 0.0 and -0.0 differ here, while two NaNs with the same bits match.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// 517 is 4 * 129 + 1, so four threads cannot get equal shares of the elements.
constexpr int64_t kElements = 517;
constexpr int kPoints = 8;

// Inputs for one run: two floats per element in data, six components per point in damp, stress and
// deps, and one volume per point. The values depend on the indices alone, so two instances start
// out identical.
struct ElementData {
  std::vector<float> data, damp;
  std::vector<double> stress, deps, volume;
  ElementData() {
    for (int64_t e = 0; e < kElements; ++e) {
      // Every fifth element undamped, every third without relaxation.
      data.push_back(e % 5 == 0 ? 0.0f : static_cast<float>(1e3 * (1 + e % 7)));
      // Element 7 gets 1000 and 4e-6; element 0 and every fifteenth after it get zero for both.
      data.push_back(e % 3 == 0 ? 0.0f : static_cast<float>(1e-6 * (1 + e % 4)));
    }
    for (int64_t k = 0; k < 6 * kPoints * kElements; ++k) {
      damp.push_back(static_cast<float>(std::sin(0.37 * k)));
      stress.push_back(1e6 * std::cos(0.11 * k));
      deps.push_back(1e-6 * std::sin(0.53 * k + 1.0));
    }
    for (int64_t k = 0; k < kPoints * kElements; ++k)
      volume.push_back(1e-6 * (1.0 + 0.01 * (k % 13)));
  }
  // The pointers borrow the vectors' storage, so the object must outlive them and the vectors must
  // not grow meanwhile.
  StiffDampingArrays arrays() {
    return {kPoints, data.data(), damp.data(), stress.data(), deps.data(), volume.data()};
  }
};

class DampingDevice : public HostDeviceTest {};

TEST_F(DampingDevice, StiffDampingBodyMatchesTheCpuPath) {
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    ElementData cpu, dev;
    std::vector<double> cpu_energy(kElements);
    const double dt = 2e-7;
    // Phase 1 covers all elements before phase 2 begins, in the order of the two launches below.
    // The assignment leaves the value returned by phase 2 in cpu_energy.
    for (int32_t phase : {1, 2}) {
      const StiffDampingArrays a = cpu.arrays();
      for (int64_t e = 0; e < kElements; ++e)
        cpu_energy[e] = stiff_damping_element(a, e, phase, dt);
    }
    DeviceArray<float> data(dev.data), damp(dev.damp);
    DeviceArray<double> stress(dev.stress), deps(dev.deps), volume(dev.volume), energy(kElements);
    const StiffDampingArrays d{kPoints,      data.get(), damp.get(),
                               stress.get(), deps.get(), volume.get()};
    for (int32_t phase : {1, 2})
      damping_kernels::launch_stiff_damping(kElements, d, phase, dt, energy.get());
    // The launches have to finish before the arrays are read back.
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_TRUE(same_bits(damp.read(), cpu.damp)) << threads << " threads";
    EXPECT_TRUE(same_bits(stress.read(), cpu.stress)) << threads << " threads";
    EXPECT_TRUE(same_bits(energy.read(), cpu_energy)) << threads << " threads";
  }
}

TEST_F(DampingDevice, PeriodicPairBodyMatchesTheCpuPath) {
  const double c = std::cos(0.3), s = std::sin(0.3);
  // In each triple the third vector is the cross product of the first two; the second triple is
  // the first turned by 0.3 rad about z.
  const PeriodicFrames frames{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {c, s, 0}, {0, 0, 1}, {s, -c, 0}};
  constexpr int64_t kPairs = 1000;
  // Pair k joins nodes k and 1000 + k, counted from zero. No node is in two pairs, so the order in
  // which threads take the pairs cannot change the result.
  std::vector<int32_t> list;
  for (int64_t k = 0; k < kPairs; ++k)
    list.insert(list.end(), {static_cast<int32_t>(k), static_cast<int32_t>(kPairs + k)});
  std::vector<double> force, mass;
  for (int64_t k = 0; k < 2 * kPairs; ++k) {
    for (int d = 0; d < 3; ++d) force.push_back(std::sin(1.3 * k + d));
    mass.push_back(1.0 + 0.1 * (k % 9));
  }
  // The body works in place, so the CPU path gets a copy and force stays the untouched input of
  // both device runs.
  std::vector<double> cpu = force;
  for (int64_t k = 0; k < kPairs; ++k)
    periodic_tie_pair(frames, &cpu[3 * list[2 * k]], &cpu[3 * list[2 * k + 1]], mass[list[2 * k]],
                      mass[list[2 * k + 1]]);
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    DeviceArray<int32_t> dlist(list);
    DeviceArray<double> dforce(force), dmass(mass);
    damping_kernels::launch_periodic_pairs(kPairs, frames, dlist.get(), dforce.get(), dmass.get());
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_TRUE(same_bits(dforce.read(), cpu)) << threads << " threads";
  }
}

}  // namespace
