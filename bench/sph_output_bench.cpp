// SPH outputs on a built block of water (one box row, read in process).
// Arguments: particles (about), threads (0 = all cores).
//
// Vtu: one particle file per iteration (14 point arrays and three cell
// arrays of 4 or 12 bytes per particle, written whole into a scratch
// folder); "MB/s" counts the file's bytes.
//
// SensorsEnergies: one evaluation of a pressure, a water-level, a flow and a
// state sensor and the part energies per iteration; "us/particle-record" is
// the time per particle and per record (five records).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "loads.h"
#include "scratch_folder.h"
#include "sph/output/sph_output.h"
#include "sph/sph_records.h"
#include "sph_entry.h"
#include "units.h"

namespace {

constexpr int kSensorRecords = 5;

// Builds a unit cube of about `particles` particles with the sensors.
void build_block(const std::filesystem::path& folder, int64_t particles) {
  const double spacing = 1.0 / std::round(std::cbrt(static_cast<double>(particles)));
  const std::filesystem::path deck = folder / "block.k";
  std::FILE* f = std::fopen(deck.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n"
               "*MAT_FLUID\n\"water\"\n2, 1000.0, 2.2e9, 0.25, -1.0e5, 0, 0\n0.0\n"
               "*PART\n\"w\"\n1, 2, 0\n"
               "*GEOMETRY_BOX\n5, 0\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n"
               "*GEOMETRY_BOX\n6, 0\n0.0, 0.0, 0.0, 1.0, 1.0, 0.5\n"
               "*SPH\n0, 0, 0, 0.0, 0.0, 0.0, 1006\n1, 5, %.10g, %.10g, %.10g, 0.0, 0.0, 0.0\n"
               "*SPH_SENSOR_PRESSURE\n1, 6\n*SPH_SENSOR_WATER_LEVEL\n2, 6\n"
               "*SPH_SENSOR_FLOW\n3, 0.5, 0.5, 0.5, 0.3, 0.0, 0.0, 1.0\n"
               "*SPH_SENSOR_STATE\n4, 6, 0\n*END\n",
               spacing, spacing, spacing);
  std::fclose(f);
  read_bench_deck(folder, deck, int64_t{1} << 26);
  BuildState build;
  build_through_initial_states(build);
  gravity_direction(1) = 3;
  sph_clear_records_();
  process_input_data_sph_(0);
  set_output_folder(folder.string() + "/");
  rg(kCurrentTime) = 1e-4;
  rg(kTimeStep) = 1e-6;
}

void BM_SphVtu(benchmark::State& state) {
  const ScratchFolder folder("sph_output_bench");
  build_block(folder.path(), state.range(0));
  const Threads threads(state.range(1));
  const std::string name = (folder.path() / "sph_0000.vtu").string();
  double bytes = 0.0;
  for (auto _ : state) {
    sph_ig(kSphVtuFilesWritten) = 0;
    vtu_output_(db_view(slot::ip_sph_coord).data(), db_view(slot::ip_sph_density).data(),
                db_view(slot::ip_sph_pres).data(), db_view(slot::ip_sph_velo).data(),
                db_view(slot::ip_sph_stress).data(), db_view(slot::ip_sph_history).data(),
                db_view(slot::ip_sph_fail).data(), db_view(slot::ip_sph_part).data());
    bytes += static_cast<double>(std::filesystem::file_size(name));
  }
  state.counters["particles"] = static_cast<double>(ig(kSphPresent));
  state.counters["MB/s"] = benchmark::Counter(bytes * 1e-6, benchmark::Counter::kIsRate);
}

void BM_SphSensorsEnergies(benchmark::State& state) {
  const ScratchFolder folder("sph_output_bench");
  build_block(folder.path(), state.range(0));
  const Threads threads(state.range(1));
  const int units[] = {115, 116, 127};
  for (int u : units)
    unit_open(u, (folder.path() / ("sensor_" + std::to_string(u))).string(), UnitMode::kWrite);
  for (auto _ : state) {
    sph_collect_sensor_data_();
    sph_collect_energy_();
  }
  for (int u : units) unit_close(u);
  const double n = static_cast<double>(ig(kSphPresent));
  state.counters["particles"] = n;
  state.counters["us/particle-record"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n * kSensorRecords * 1e-6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {10000, 100000, 1000000})
    for (int64_t t : {1, 0}) b->Args({n, t});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_SphVtu)->Apply(sizes);
BENCHMARK(BM_SphSensorsEnergies)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
