// Host part of the SPH step and the SPH state files. Arguments: particles,
// threads (0 = all cores).
//
// Step: per cycle, the contact forces cleared, gravity on the force array
// and the work of gravity (a fixed-order fold). "us/particle-cycle" is the
// time of the three per particle; "bytes/particle" what they stream (force
// 16 read and written twice, velocity 16, state 4 twice, ghost 4).
//
// State file: the records of every active particle (scatter by number,
// gather, 21 + S records) built and written whole into a scratch folder;
// "MB/s" counts the file's bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_threads.h"
#include "globals.h"
#include "loads.h"
#include "sph/sph_step.h"
#include "units.h"

namespace {

struct Particles {
  int64_t n;
  std::vector<float> coord, velo, force, density, pres, eint, history, stress;
  std::vector<int32_t> fail, ghost, geo, id;
  explicit Particles(int64_t count, int32_t s = 8)
      : n(count), coord(4 * n, 0.5f), velo(4 * n, 1.0f), force(4 * n, 0.0f), density(n, 1000.0f),
        pres(n, 1e5f), eint(n, 1.0f), history(s * n, 0.25f), stress(6 * n, 2.0f), fail(n, 0),
        ghost(n, 0), geo(n, 1), id(n) {
    // Numbers reversed against positions: the scatter is a real permutation.
    for (int64_t i = 0; i < n; ++i) id[i] = static_cast<int32_t>(n - i);
    for (int64_t i = 0; i < n; i += 97) fail[i] = 1;
  }
};

void start_records() {
  set_global_defaults_();
  gravity_direction(1) = 3;
  gravity_value(1) = 9.81;
  rg(kTimeStep) = 1e-6;
}

void BM_SphStepHost(benchmark::State& state) {
  Threads threads(state.range(1));
  start_records();
  Particles p(state.range(0));
  for (auto _ : state) {
    sph_external_forces_(p.force.data(), p.velo.data(), p.fail.data(), p.n);
    sph_update_external_work_(p.velo.data(), p.ghost.data(), p.fail.data(), p.n);
#pragma omp parallel for schedule(static) if (p.n >= 32768)
    for (int64_t i = 0; i < p.n; ++i) p.force[4 * i] = p.force[4 * i + 1] = p.force[4 * i + 2] = 0.0f;
    benchmark::DoNotOptimize(p.force.data());
  }
  const double cycles = static_cast<double>(state.iterations());
  state.counters["us/particle-cycle"] = benchmark::Counter(
      cycles * static_cast<double>(p.n) * 1e-6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bytes/particle"] = 16 * 4 + 16 + 8 + 4;
}

void BM_SphStateFile(benchmark::State& state) {
  Threads threads(state.range(1));
  start_records();
  const int32_t s = 8;
  Particles p(state.range(0), s);
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("sph_step_bench_" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(folder);
  int32_t written = 0;
  for (int32_t f : p.fail) written += f == 0 ? 1 : 0;
  double bytes = 0.0;
  for (auto _ : state) {
    std::string out;
    out.reserve(static_cast<size_t>((21 + s) * (8 + 4LL * written)));
    sph_dump_1_(p.geo.data(), p.coord.data(), p.velo.data(), p.density.data(), p.pres.data(),
                p.eint.data(), p.fail.data(), p.history.data(), p.stress.data(), written,
                p.id.data(), p.n, s, out);
    write_file_whole(folder + "/state.bin", out);
    bytes += static_cast<double>(out.size());
  }
  std::filesystem::remove_all(folder);
  state.counters["MB/s"] = benchmark::Counter(bytes * 1e-6, benchmark::Counter::kIsRate);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {10000, 100000, 1000000})
    for (int64_t t : {1, 0}) b->Args({n, t});
  b->UseRealTime();
}

}  // namespace

BENCHMARK(BM_SphStepHost)->Apply(sizes);
BENCHMARK(BM_SphStateFile)->Apply(sizes);
BENCHMARK_MAIN();
