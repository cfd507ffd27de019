// Point sensors: the location of sensors in an n x n x n block of unit
// hexahedra (every face of the model is visited per sensor), and the
// per-cycle update of 10^3 to 10^5 located sensors.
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

// `count` OUTPUT_SENSOR commands on part 1 at points spread through the block.
void store_sensors(int32_t n, int32_t count) {
  std::vector<int32_t> ints;
  std::vector<double> reals;
  for (int32_t s = 0; s < count; ++s) {
    for (int32_t v : {s + 1, 1, 0, 0, 0, 0, 0}) ints.push_back(v);
    const double f = (s + 0.5) / count;
    for (double v : {n * f, n * (0.25 + 0.5 * f), n * (1.0 - f), 0.0}) reals.push_back(v);
  }
  db_append(db_sub(slot::ip_ikey, kKeywordOutputSensor), ints);
  db_append(db_sub(slot::ip_rkey, kKeywordOutputSensor), reals);
  db_append(db_sub(slot::ip_ckey, kKeywordOutputSensor),
            std::string(80 * static_cast<size_t>(count), ' '));
  keyword_command_count(kKeywordOutputSensor) = count;
  keyword_record_length(0, kKeywordOutputSensor) = 7;
  keyword_record_length(1, kKeywordOutputSensor) = 4;
  ig(kSensorCount) = count;
}

// The block built through its loads and outputs, sensors not yet located.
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
  create_array(slot::ip_sensor_idata, 20LL * sensors);
  create_array(slot::ip_sensor_rdata, 100LL * sensors);
  create_array(slot::ip_sensor_title, 80LL * sensors);
  ig(kModelBuildPhase) = 0;
}

void BM_SensorLocation(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  constexpr int32_t kSensors = 8;
  int64_t faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    build_block(n, kSensors);
    faces = ig(kFaceCount);
    state.ResumeTiming();
    init_output_sensor_();
  }
  state.counters["faces"] = static_cast<double>(faces);
  state.counters["face-visits/s"] = benchmark::Counter(
      static_cast<double>(faces) * kSensors, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SensorUpdate(benchmark::State& state) {
  const int32_t sensors = static_cast<int32_t>(state.range(0));
  build_block(4, sensors);
  init_output_sensor_();
  for (auto _ : state) write_output_sensor_(0);
  state.counters["sensors/s"] =
      benchmark::Counter(sensors, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_SensorLocation)
    ->Arg(16)
    ->Arg(32)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SensorUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
