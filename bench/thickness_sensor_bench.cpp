// Thickness sensors: the set-up (one search over every exterior face of the
// part per sensor) in an n x n x n block of unit hexahedra, and the per-cycle
// measurement of 10^2 to 3 x 10^3 sensors that search around their last
// faces.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "material_layout.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "output_entry.h"
#include "scratch_build.h"

namespace {

// `count` OUTPUT_SENSOR_THICKNESS commands on part 1, measuring along z at
// points spread through the block.
void store_sensors(int32_t n, int32_t count) {
  const int32_t kw = kKeywordOutputSensorThickness;
  std::vector<int32_t> ints;
  std::vector<double> reals;
  for (int32_t s = 0; s < count; ++s) {
    for (int32_t v : {s + 1, 1, 0, 0}) ints.push_back(v);
    const double f = (s + 0.5) / count;
    for (double v : {n * f, n * (0.25 + 0.5 * f), n * (0.3 + 0.4 * f), 0.0, 0.0, 0.0, 0.0, 1.0})
      reals.push_back(v);
  }
  db_append(db_sub(slot::ip_ikey, kw), ints);
  db_append(db_sub(slot::ip_rkey, kw), reals);
  db_append(db_sub(slot::ip_ckey, kw), std::string(160 * static_cast<size_t>(count), ' '));
  keyword_command_count(kw) = count;
  keyword_record_length(0, kw) = 4;
  keyword_record_length(1, kw) = 8;
  ig(kThicknessSensorCount) = count;
}

void build_block(int32_t n, int32_t sensors) {
  fresh_run();
  store_unit_block(n);
  BuildState build;
  build_through_topology(build);
  build_geometries_and_sets(build);
  build_initial_states(build);
  build_contact(build);
  build_loads_outputs(build);
  store_sensors(n, sensors);
  create_array(slot::ip_sensor_thk_idata, 100LL * sensors);
  create_array(slot::ip_sensor_thk_rdata, 100LL * sensors);
  ig(kModelBuildPhase) = 0;
}

void BM_ThicknessSetUp(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  constexpr int32_t kSensors = 8;
  int64_t faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    build_block(n, kSensors);
    faces = ig(kFaceCount);
    state.ResumeTiming();
    init_output_sensor_thickness_();
  }
  state.counters["faces"] = static_cast<double>(faces);
  state.counters["face-visits/s"] = benchmark::Counter(
      static_cast<double>(faces) * kSensors, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ThicknessCycle(benchmark::State& state) {
  const int32_t sensors = static_cast<int32_t>(state.range(0));
  build_block(16, sensors);
  init_output_sensor_thickness_();
  for (auto _ : state) output_sensor_thickness_();
  state.counters["sensors/s"] =
      benchmark::Counter(sensors, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_ThicknessSetUp)
    ->Arg(16)
    ->Arg(32)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ThicknessCycle)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
