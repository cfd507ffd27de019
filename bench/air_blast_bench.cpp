// Air blast: the blast pressure of one face record (the work of the face-load
// stage per air-blast face and cycle), and the LOAD_AIR_BLAST set-up (both
// passes) on the exterior faces of n x n x n hexahedron blocks, a charge in
// front of one side, without and with two diffraction levels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "loads/air_blast.h"
#include "material_layout.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "scratch_build.h"

namespace {

// One evaluation per record of a table of path lengths, angles and times,
// as the face-load stage makes them.
void BM_AirBlastPressure(benchmark::State& state) {
  const int32_t n = 4096;
  std::vector<double> path(n), angle(n), decay(n, 0.0);
  for (int32_t k = 0; k < n; ++k) {
    path[k] = 0.5 + 4.0 * k / n;
    angle[k] = 1.5 * std::fmod(0.618 * k, 1.0);
  }
  const BlastUnits si{};
  const double t = 2e-3;  // every phase occurs over the path lengths
  for (auto _ : state) {
    double sum = 0.0;
    for (int32_t k = 0; k < n; ++k)
      sum += air_blast_pressure_(1.8, 0.0, path[k], decay[k], angle[k], 0, t, si);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["face-evaluations/s"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
}

// PART, NODE and ELEMENT_SOLID of an n x n x n block of unit hexahedra from
// the origin, and one LOAD_AIR_BLAST on its part with the charge in front of
// the face x = 0, as the card reader stores them.
void store_model(int32_t n, int32_t levels) {
  store_unit_block(n);

  const double half = 0.5 * n;
  db_append(db_sub(slot::ip_ikey, kKeywordLoadAirBlast),
            std::vector<int32_t>{1, 6, 1, 0, levels, 0, 0, 0});
  db_append(db_sub(slot::ip_rkey, kKeywordLoadAirBlast),
            std::vector<double>{100.0, -2.0 * n, half, half, 0.0, 0.0});
  db_append(db_sub(slot::ip_ckey, kKeywordLoadAirBlast), std::string(160, ' '));
  keyword_command_count(kKeywordLoadAirBlast) = 1;
  keyword_record_length(0, kKeywordLoadAirBlast) = 8;
  keyword_record_length(1, kKeywordLoadAirBlast) = 6;
}

void BM_AirBlastSetup(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const int32_t levels = static_cast<int32_t>(state.range(1));
  int64_t faces = 0, records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fresh_run();
    store_model(n, levels);
    BuildState build;
    build_through_topology(build);
    build_geometries_and_sets(build);
    build_initial_states(build);
    build_contact(build);
    build_loads_outputs(build);
    std::vector<int32_t> counts(static_cast<size_t>(ig(kFaceCount)), 0);
    faces = ig(kFaceCount);
    state.ResumeTiming();
    int32_t total = 0;
    init_load_air_blast_(1, counts, total);
    create_array(slot::ip_load_iface, 10LL * total);
    create_array(slot::ip_load_rface, 10LL * total);
    init_load_air_blast_(2, counts, total);
    records = total;
  }
  state.counters["faces/s"] =
      benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["records"] = static_cast<double>(records);
}

}  // namespace

BENCHMARK(BM_AirBlastPressure);
BENCHMARK(BM_AirBlastSetup)
    ->ArgsProduct({{8, 16, 32}, {0, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_MAIN();
