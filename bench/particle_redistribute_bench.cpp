// PARTICLE_REDISTRIBUTE over a particle SPH sub-domain filling the box
// 0..2 x 0..1 x 0..1 (m), the size doubling along x. The model build without
// the command runs untimed; the timed part is the 500 relaxation iterations
// of one command (their screen lines go to /dev/null). Arguments: requested
// particles, threads (0 = all cores). Counters: particles, nanoseconds per
// particle and iteration, total seconds.
//
// Figures on the shared 15-core machine (wall time, load average 46 to 95
// while they were taken, so they are upper bounds):
//   2.04e4 particles: one thread 307 s (30 us per particle and iteration,
//   104 s CPU: 10 us), all cores 111 s (10.9 us per particle and
//   iteration). The one-thread figure predates the contiguous work arrays.
// The 10^5-particle runs were not taken under that load.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "globals.h"
#include "model/build/build_internal.h"
#include "particles/setup/particle_redistribute.h"
#include "particles_entry.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Standard output sent to /dev/null while it lives (the iteration lines).
class Quiet {
 public:
  Quiet() : saved_(dup(1)) {
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~Quiet() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  int saved_;
};

const fs::path& folder() {
  static const ScratchFolder f("kestrom_particle_redistribute_bench");
  return f.path();
}

void build_water(int64_t particles) {
  const fs::path path = folder() / "water.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*MAT_FLUID\n\"water\"\n1, 1000.0, "
               "2.2e9, 0.0, -1.0e5, 0, 0\n0.0\n*FUNCTION\n22\n1.0 + x / 2.0\n"
               "*PARTICLE_DOMAIN\n0, 0, %lld\n0.0, 0.0, 0.0, 2.0, 1.0, 1.0\n0, 0, 0, 0, 0, "
               "0\n0.0, 0, 0\n*PARTICLE_SPH\n\"water\"\n4, 0\n1                            0\n"
               "0.0\n0.0\n*PARTICLE_REDISTRIBUTE\n0\n4, 0, 0, 22\n*END\n",
               static_cast<long long>(particles));
  std::fclose(f);
  read_bench_deck(folder(), path, 1 << 26);
  BuildState state;
  build_through_mass_scaling(state);
  // The build runs the command once; the timed runs repeat it.
  const Quiet quiet;
  build_particles(state);
}

void BM_Redistribution(benchmark::State& state) {
  build_water(state.range(0));
  const Threads threads(state.range(1));
  double seconds = 0.0;
  for (auto _ : state) {
    const Quiet quiet;
    seconds += seconds_of([] { init_sph_redistribute_(); });
  }
  const double n = db_at(slot::ip_pdomain_idata, 4);
  const double per_run = seconds / static_cast<double>(state.iterations());
  state.counters["particles"] = n;
  state.counters["ns_per_particle_iteration"] =
      1e9 * per_run / (n * pdomain::kRedistributionIterations);
  state.counters["total_s"] = per_run;
  db_reset_();
}

}  // namespace

BENCHMARK(BM_Redistribution)
    ->Args({20000, 1})
    ->Args({20000, 0})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
