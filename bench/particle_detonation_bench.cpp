// Detonation set-up of an explosive charge: the build-time detonation times
// of a TNT block filling the particle domain (0.2 x 0.1 x 0.1 m), one point
// at a corner, 10^5 and 10^6 requested particles. The generator runs
// untimed; the timed part is the detonation routine over the HE range.
// Last argument: threads (0 = all cores). Counters: HE particles, sweeps,
// microseconds per particle-sweep and the total seconds.
//
// Figures on the shared 15-core machine (wall time; load average 11 to 34
// while they were taken, so the all-core runs say little):
//   1.02e5 HE particles, 54 sweeps: one thread 2.25 s (0.41 us per
//   particle-sweep), all cores 3.2 s under load 34 (3.6 s under load 11);
//   1.02e6 HE particles, 117 sweeps: one thread 28.5 s (0.24 us per
//   particle-sweep), all cores 14.5-15.5 s under load 11-34.
// The sweep count grows with the charge length over the joining radius
// (4 r0), so the work is particles x sweeps, about n^(4/3); the cost per
// particle-sweep stays flat (it falls with n as more particles sit behind or
// far ahead of the front and leave after the open-cell test).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "deck_reader.h"
#include "deck_reader_entry.h"
#include "globals.h"
#include "model/build/build_internal.h"
#include "parameters.h"
#include "particles/setup/particle_detonation.h"
#include "reader_start.h"
#include "scratch_build.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_particle_detonation_bench");
  return f.path();
}

std::string deck_text(int64_t n) {
  return "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*PARTICLE_DOMAIN\n0, 0, " + std::to_string(n) +
         "\n0.0, 0.0, 0.0, 0.2, 0.1, 0.1\n0, 0, 0, 0, 0, 0\n0.0, 0, 0\n"
         "*PARTICLE_HE\n\"charge\"\n1, 0\nTNT, 0\n0.0\n0.0\n"
         "*PARTICLE_DETONATION\n1, 0\n0.0, 0.0, 0.0, 0.0, 0.0, 0, 0, 0\n*END\n";
}

void build_charge(int64_t n) {
  const fs::path path = folder() / "charge.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  const std::string text = deck_text(n);
  std::fputs(text.c_str(), f);
  std::fclose(f);
  read_bench_deck(folder(), path, 1 << 24);
  BuildState state;
  build_through_mass_scaling(state);
  build_particles(state);
}

// Arguments: requested particles, threads.
void BM_DetonationSetUp(benchmark::State& state) {
  const int64_t n = state.range(0);
  build_charge(n);
  const Threads threads(state.range(1));
  const int64_t first = int64_t{db_at(slot::ip_pdomain_idata, 1)} + 1;
  const int64_t last = first + db_at(slot::ip_pdomain_idata, 2) - 1;
  double seconds = 0.0;
  for (auto _ : state) {
    for (int64_t b = first; b <= last; ++b) db_at(slot::ip_pdomain_tdet, b) = 1e10f;
    double t1 = 1e20, t2 = 1e20;
    seconds +=
        seconds_of([&] { pdomain::init_particle_domain_det_time_(first, last, t1, t2, nullptr); });
  }
  const double particles = static_cast<double>(last - first + 1);
  const double sweeps = static_cast<double>(pdomain::detonation_sweeps());
  const double per_run = seconds / static_cast<double>(state.iterations());
  state.counters["he_particles"] = particles;
  state.counters["sweeps"] = sweeps;
  state.counters["us_per_particle_sweep"] = 1e6 * per_run / (particles * sweeps);
  state.counters["total_s"] = per_run;
  db_reset_();
}

}  // namespace

BENCHMARK(BM_DetonationSetUp)
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
