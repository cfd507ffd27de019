// The end-of-run fragment table of Solid SPH (formulation 1000) on the host
// device: about 1e5 particles of unit spacing in 1, 10 or 100 cubes far
// apart, each cube one fragment; one call copies the state, rebuilds the
// grid, labels the fragments, measures every one and writes the table.
//   sph_fragment_bench --benchmark_filter=FragmentTable
// Arguments: fragment count, thread count (0: all cores). Counters: the
// fastest call in ms, us per fragment, and ns per surface pair (the three
// extent searches compare every pair of a fragment's surface particles).
#include <benchmark/benchmark.h>

#if !defined(KESTROM_DEVICE_CUDA)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_threads.h"
#include "scratch_folder.h"
#include "sph/solver/run_sph.h"
#include "sph/solver/sph_fluid.h"
#include "sph_entry.h"

namespace {

constexpr uint32_t kParticles = 100000;

template <class T>
std::vector<T> read_back(const void* device, int32_t n) {
  std::vector<T> values(static_cast<size_t>(n));
  cudaMemcpy(values.data(), device, values.size() * sizeof(T), cudaMemcpyDeviceToHost);
  return values;
}

struct FragmentModel {
  std::vector<float> coord, velo, density, pres, eint, history, stress, prop, force;
  std::vector<int32_t> fail, geo, ids;
  std::vector<double> box{-1e15, -1e15, -1e15, 1e15, 1e15, 1e15};
  std::vector<int32_t> faces{0, 0, 0, 0, 0, 0}, devices{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  double newDt = 0, gravityWork = 0, gravity[3] = {0, 0, 0};
  int32_t axes[3] = {0, 0, 0};
  float stepSum = 0;
  int32_t n = 0;
  static constexpr int32_t kHistory = 6;

  // Cubes of side s particles, s = cbrt(1e5 / count), one spacing apart
  // in each cube and 2 s apart from each other along x; each drifts with
  // its own velocity and spins about z.
  explicit FragmentModel(int32_t count) {
    const int side = static_cast<int>(std::lround(std::cbrt(double(kParticles) / count)));
    for (int f = 0; f < count; ++f) {
      const double x0 = 3.0 * side * f;
      for (int k = 0; k < side; ++k)
        for (int j = 0; j < side; ++j)
          for (int i = 0; i < side; ++i) {
            coord.insert(coord.end(), {float(x0 + i), float(j), float(k), 1.3f});
            velo.insert(velo.end(),
                        {float(f) - 0.5f * (j - side / 2), 0.5f * (i - side / 2), 0.0f, 7850.0f});
            fail.push_back(0);
            geo.push_back(1);
            ids.push_back(++n);
          }
    }
    density.assign(n, 7850.0f);
    pres.assign(n, 0.0f);
    eint.assign(n, 0.0f);
    history.assign(kHistory * size_t(n), 0.0f);
    stress.assign(6 * size_t(n), 0.0f);
    force.assign(4 * size_t(n), 0.0f);
    prop.assign(61, 0.0f);
    prop[0] = 7850.0f;
    prop[1] = 160e9f;
    prop[8] = 1e15f;
    prop[26] = 1e15f;
    prop[30] = 1.0f;
    prop[33] = 80e9f;
    prop[58] = 1.0f;
  }

  void create(const std::string& prefix) {
    float unusedF[6] = {};
    int32_t unusedI[3] = {};
    double unusedD[1] = {};
    gpu_sph_fluid_create_(prefix.c_str(), coord.data(), velo.data(), density.data(), pres.data(),
                          prop.data(), unusedI, fail.data(), geo.data(), eint.data(),
                          history.data(), stress.data(), unusedF, unusedF, unusedI, unusedD,
                          unusedI, unusedI, 1, 0, -1, n, 2.6f, 3, 1000, 0, 1.3f, box.data(),
                          faces.data(), nullptr, unusedD, 0, kHistory, 0, 0, 2, ids.data(), 0, 0, 0,
                          -1, 0, devices.data(), unusedI, 0);
  }

  SPHFluidStructureRun run() {
    SPHFluidStructureRun r{};
    r.coord = coord.data();
    r.velo = velo.data();
    r.force = force.data();
    r.pres = pres.data();
    r.eint = eint.data();
    r.density = density.data();
    r.fail = fail.data();
    r.prop = prop.data();
    r.stress = stress.data();
    r.history = history.data();
    r.newTimeStepOut = &newDt;
    r.stepSumOut = &stepSum;
    r.gravity = gravity;
    r.gravityAxes = axes;
    r.gravityWorkOut = &gravityWork;
    r.dt = 1e-9;
    return r;
  }
};

void BM_FragmentTable(benchmark::State& state) {
  const auto fragments = static_cast<int32_t>(state.range(0));
  Threads threads(state.range(1));
  ScratchFolder folder("sph_fragment_bench");
  FragmentModel m(fragments);
  m.create(folder.path().string() + "/");
  SPHFluidSolver& s = *sph_fluid_solver;
  double best = 1e30;
  for (auto _ : state) {
    best = std::min(best, seconds_of([&] {
                      s.fragment_output(m.run());
                      cudaDeviceSynchronize();
                    }));
  }
  // Surface particles per fragment: indicator below 0.8.
  const auto label = read_back<uint32_t>(s.arrays().fragmentId, m.n);
  const auto indicator = read_back<float>(s.arrays().neighbourCounts, m.n);
  std::vector<double> surface(static_cast<size_t>(fragments) + 1, 0.0);
  for (int32_t i = 0; i < m.n; ++i) {
    if (label[i] <= uint32_t(fragments) && indicator[i] < 0.8f) surface[label[i]] += 1;
  }
  double pairs = 0;
  for (int32_t f = 1; f <= fragments; ++f) pairs += surface[f] * surface[f];
  state.counters["particles"] = m.n;
  state.counters["fragments"] = s.fragments();
  state.counters["table_ms"] = best * 1e3;
  state.counters["us_per_fragment"] = best * 1e6 / std::max<double>(s.fragments(), 1);
  state.counters["ns_per_surface_pair"] = best * 1e9 / std::max(3 * pairs, 1.0);
  gpu_sph_fluid_destroy_();
}

}  // namespace

BENCHMARK(BM_FragmentTable)
    ->ArgsProduct({{1, 10, 100}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

#endif  // !KESTROM_DEVICE_CUDA

BENCHMARK_MAIN();
