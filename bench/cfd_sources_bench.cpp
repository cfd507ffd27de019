// Gas sources: the reactive particles of one gas step (drag, motion and the
// burn's release into the 27 cells around each particle) in microseconds
// per particle and gas step, 1e3 to 1e5 particles in a 20^3 grid; and the
// hand-over of the battery points (cell search, history read and reset,
// buffer sums) in microseconds per point, n x n x 1 hexahedra of 8 points.
// Both run in list order on one thread by design (each particle sees the gas
// the earlier ones left; several points add to one cell).
//
// Figures on the shared 15-core machine under a load average of about 22
// (one thread, median of 3): 0.18 us per particle and gas step at 1e3, 1e4
// and 1e5 particles (burning: every step releases into 27 cells); 0.065 us
// per battery point at 1.3e4 and 1.25e5 points, of which the history
// accessors (each looks up the element's material for the history layout)
// take about a third and the point position a tenth. A point that vented
// nothing costs one history read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "block_deck.h"
#include "cfd/cfd_grid.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd_bench_build.h"
#include "cfd_entry.h"
#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_cfd_sources_bench");
  return f.path();
}

constexpr const char* kDomain =
    "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*CFD_DOMAIN\n1\n0, 0, 0.005, 1\n"
    "0, 0, 0, 0.1, 0.1, 0.1, 0\n1, 1, 1, 1, 1, 1\n0\n";

// n burning particles spread over the box, slow enough never to burn out.
void build_particles(int64_t n) {
  const fs::path path = folder() / "particles.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f, "%s*TABLE\n5, 6\n", kDomain);
  for (int64_t k = 0; k < n; ++k)
    std::fprintf(f, "%.8g, %.8g, %.8g, 1, 0.5, 0\n", 0.001 + 0.098 * ((k * 37) % 1000) / 1000.0,
                 0.001 + 0.098 * ((k * 91) % 997) / 997.0, 0.001 + 0.098 * (k % 991) / 991.0);
  std::fprintf(f,
               "*CURVE\n7\n0, 1e-3\n1, 1e-3\n*CFD_REACTIVE_PARTICLE\n3\n5, 1000, 1e-3, 1, 0, "
               "1.2, 1e6, 0\n7, 0\n*PART\n\"p\"\n1, 0\n");
  write_hex_block(f, 1, 1, 1, 0.001);
  std::fprintf(f, "*END\n");
  std::fclose(f);
  build_cfd_bench_deck(folder(), path);
}

void BM_ReactiveParticles(benchmark::State& state) {
  const int64_t n = state.range(0);
  build_particles(n);
  for (auto _ : state) cfd_reactive_particle_(1e-6f);
  state.counters["us_per_particle"] =
      benchmark::Counter(double(n) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
  db_reset_();
}

// An n x n x 1 block of battery hexahedra in the box.
void build_battery(int n) {
  const fs::path path = folder() / "battery.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f, "%s*MAT_BATTERY\n1, 2000.0, 1e9, 0.3\n0, 400.0, 0.1, 1e6\n*PART\n\"p\"\n1, 1\n",
               kDomain);
  write_hex_block(f, n, n, 1, 0.1 / n);
  std::fprintf(f, "*END\n");
  std::fclose(f);
  build_cfd_bench_deck(folder(), path);
}

void BM_ThermalRunaway(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  build_battery(n);
  const int32_t elements = n * n;
  const cfd::Grid g = cfd::domain_grid();
  float* ebuf = db_view(slot::ip_cfd_ebuf).data();
  float* dbuf = db_view(slot::ip_cfd_dbuf).data();
  const int32_t* block = db_view(slot::ip_cfd_block).data();
  for (auto _ : state) {
    state.PauseTiming();
    for (int32_t e = 1; e <= elements; ++e)
      for (int32_t q = 1; q <= 8; ++q) {
        store_history_variable_(e, 2, q, 11, 1.0);
        store_history_variable_(e, 2, q, 12, 1e-6);
      }
    state.ResumeTiming();
    thermal_runaway_(nullptr, nullptr, ebuf, dbuf, block, g.nx, g.ny, g.nz, g.lower.data(),
                     g.size.data());
  }
  state.counters["us_per_point"] =
      benchmark::Counter(8.0 * elements * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
  db_reset_();
}

}  // namespace

BENCHMARK(BM_ReactiveParticles)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThermalRunaway)->Arg(40)->Arg(125)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
