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
#include "model/build_internal.h"
#include "model/build_setup_services.h"
#include "output_entry.h"
#include "scratch_build.h"

namespace {

// PART, NODE and ELEMENT_SOLID of the block, as the card reader stores them.
void store_block(int32_t n) {
  db_append(db_sub(slot::ip_ikey, kKeywordPart), std::vector<int32_t>{1, 1, 0, 0, 0});
  db_append(db_sub(slot::ip_rkey, kKeywordPart), std::vector<double>(8, 0.0));
  db_append(db_sub(slot::ip_ckey, kKeywordPart), std::string(160, ' '));
  keyword_command_count(kKeywordPart) = 1;
  const int32_t m = n + 1;
  const int64_t nodes = int64_t{m} * m * m;
  std::vector<int32_t> ids(static_cast<size_t>(nodes));
  std::vector<double> reals(static_cast<size_t>(5 * nodes), 0.0);
  for (int64_t k = 0; k < nodes; ++k) {
    ids[static_cast<size_t>(k)] = static_cast<int32_t>(k + 1);
    reals[static_cast<size_t>(5 * k)] = static_cast<double>(k % m);
    reals[static_cast<size_t>(5 * k + 1)] = static_cast<double>((k / m) % m);
    reals[static_cast<size_t>(5 * k + 2)] = static_cast<double>(k / (int64_t{m} * m));
  }
  db_append(db_sub(slot::ip_ikey, kKeywordNode), ids);
  db_append(db_sub(slot::ip_rkey, kKeywordNode), reals);
  keyword_command_count(kKeywordNode) = static_cast<int32_t>(nodes);
  keyword_record_length(0, kKeywordNode) = 1;
  keyword_record_length(1, kKeywordNode) = 5;
  auto id = [m](int32_t i, int32_t j, int32_t k) { return 1 + i + m * (j + m * k); };
  std::vector<int32_t> hexes;
  int32_t e = 1;
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i)
        for (int32_t v :
             {e++, 1, id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
              id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)})
          hexes.push_back(v);
  db_append(db_sub(slot::ip_ikey, kKeywordElementSolid), hexes);
  keyword_command_count(kKeywordElementSolid) = e - 1;
  keyword_record_length(0, kKeywordElementSolid) = 10;
}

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
  store_block(n);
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
