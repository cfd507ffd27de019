// The gas pressure on the SPH surface particles per structural cycle: the
// march with its work and the force smoothing, on the CPU path
// (cfd_sph_coupling_ and cfd_sph_smooth_force_ after one surface update) and
// on the host device (CFD::executeCFDPressure with the particle module's
// weights), over cube lattices of 10^4 to 10^6 particles in gas at uniform
// pressure; counter microseconds per SPH particle per cycle. Last argument:
// threads (0 = all cores).
//
// Figures on the shared 15-core machine under a load average of 50 to 60
// (wall time, old and new binaries in alternation): the CPU path 0.20, 0.087
// and 0.049 to 0.053 us per particle-cycle on one thread at 1.1e4, 9.7e4 and
// 1e6 particles (an interior particle's five probes find its cell once). The
// host device 0.44 to 0.66, 0.25 to 0.35 and 0.20 on one thread (was 1.3 to
// 1.8): the smoothing kernels skip the particles that neither give nor take,
// most of a lattice. Eight threads were slower than one under that load on
// both paths (each thread got about a quarter of a core), so the speed-up is
// not judged from these runs. Bitwise the same results at any thread count.
#include <benchmark/benchmark.h>

#include "../tests/cfd/cfd_sph_gpu_support.h"
#include "../tests/cfd/cfd_sph_support.h"
#include "bench_threads.h"

using namespace cfd_sph_test;

namespace {

// A cube lattice of m^3 particles of size 0.01 in a gas grid of cells 0.02
// with a margin of four cells, at uniform pressure, its cells covered.
struct Scene {
  Gas gas;
  Cloud cloud;
  Scene(int m) : gas(m / 2 + 8, 0.02f), cloud(lattice(m, 0.01f, 0.085f)) {
    std::fill(gas.pres.begin(), gas.pres.end(), 1e5f);
    gas.rdata[cfd::rdata::kGasStepSize - 1] = 1e-6f;
    init_cover(gas, cloud);
    for (int64_t p = 0; p < cloud.size(); ++p) cloud.velo[4 * p + 2] = 0.01f * float(p % 7);
  }
};

void BM_CpuCoupling(benchmark::State& state) {
  const Threads threads(state.range(1));
  Scene s(static_cast<int>(state.range(0)));
  Surface surface;
  surface.update(s.gas, s.cloud);
  for (auto _ : state) {
    couple(s.gas, s.cloud, surface);
    smooth(s.gas, s.cloud, surface, 1e-7);
  }
  state.counters["particles"] = double(s.cloud.size());
  state.counters["us_per_particle"] = benchmark::Counter(
      double(s.cloud.size()) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                         benchmark::Counter::kInvert);
}

void BM_DeviceCoupling(benchmark::State& state) {
  const Threads threads(state.range(1));
  Scene s(static_cast<int>(state.range(0)));
  Surface surface;
  surface.update(s.gas, s.cloud);  // the mean size and the bins of the module's coupling grid
  std::vector<float> normals(surface.vec);
  // The particle module's weights: the CPU normals with a surface weight of
  // 1 on the surface, 2.5 inside.
  for (int64_t p = 0; p < s.cloud.size(); ++p)
    if (normals[4 * p + 3] == 0.0f) normals[4 * p + 3] = 2.5f;
  DeviceCloud d(s.cloud, normals);
  Module m(s.gas, s.cloud, d);
  for (auto _ : state) m.pressure(s.gas, s.cloud, 1e-7f);
  state.counters["particles"] = double(s.cloud.size());
  state.counters["us_per_particle"] = benchmark::Counter(
      double(s.cloud.size()) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                         benchmark::Counter::kInvert);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int m : {22, 46, 100})
    for (int threads : {1, 8}) b->Args({m, threads});
}

}  // namespace

BENCHMARK(BM_CpuCoupling)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeviceCoupling)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
