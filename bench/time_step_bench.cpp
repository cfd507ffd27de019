// The stable-time-step stage on a block of about 100,000 distorted hexl
// elements, without element mass scaling (minimum step 0) and with every
// element mass scaled (minimum step twice the element steps); at 1 thread and
// at 3 threads and at all cores (the second argument is the thread count,
// 0 = all).
//
// Counter "per_element": wall seconds per element of one
// compute_time_step_size_ call (element loop, added mass and the step rules).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "db_put.h"
#include "distorted_block.h"
#include "element_classes.h"
#include "elements_entry.h"
#include "globals.h"
#include "keyword_directory.h"
#include "time_step.h"

namespace {

constexpr int kCells[3] = {47, 47, 46};

// The block in four parts of one elastic steel, with element sizes that vary
// like those of the distorted grid.
struct Block {
  int64_t elements = 0, nodes = 0;
  double element_step = 0.0;  // the smallest element step
  Block() {
    db_reset_();
    clear_keyword_counts_();
    set_global_defaults_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
    const double h = 0.01;
    const DistortedBlock block = distorted_block(kCells, h);
    elements = static_cast<int64_t>(block.node.size()) / 8;
    nodes = static_cast<int64_t>(block.coord.size()) / 3;
    constexpr int32_t parts = 4;
    ig(kNodeCount) = static_cast<int32_t>(nodes);
    ig(kPartCount) = parts;
    ig(kMaterialCount) = 1;
    ig(kSolidCountFirst + kHexl - 1) = static_cast<int32_t>(elements);
    put(slot::ip_node_coord, block.coord);
    put(slot::ip_node_addmass, std::vector<double>(nodes, 0.0));
    put(slot::ip_node_addstat, std::vector<double>(nodes, 0.0));
    put(slot::ip_part_matid, std::vector<int32_t>(parts, 1));
    put(slot::ip_mat_type, std::vector<int32_t>{1});
    std::vector<double> parm(200, 0.0);
    parm[0] = 7850.0;
    put(slot::ip_mat_parm, parm);
    put(slot::ip_part_rdata, std::vector<double>(1000 * parts, 0.0));
    const double g = 210e9 / 2.6, k = 210e9 / 1.2;
    std::vector<int32_t> pid(elements), ids(elements);
    std::vector<double> size(elements), stiff(6 * elements, 0.0);
    for (int64_t e = 0; e < elements; ++e) {
      pid[e] = static_cast<int32_t>(1 + parts * e / elements);
      ids[e] = static_cast<int32_t>(e + 1);
      size[e] = 0.96 * h * (1.0 + 0.1 * std::sin(0.37 * static_cast<double>(e)));
      stiff[6 * e] = g;
      stiff[6 * e + 1] = k;
    }
    put(slot::ip_hexl_node, block.node);
    put(slot::ip_hexl_pid, pid);
    put(slot::ip_hexl_i2u, ids);
    put(slot::ip_hexl_fail, std::vector<int32_t>(elements, 0));
    put(slot::ip_hexl_esize, size);
    put(slot::ip_hexl_stiffness, stiff);
    put(slot::ip_hexl_mass, std::vector<double>(elements, 7850.0 * h * h * h));
    put(slot::ip_hexl_mscale, std::vector<double>(2 * elements, 0.0));
    put(slot::ip_hexl_tstiff, std::vector<double>(elements, 0.0));
    element_step = 0.96 * h * 0.9 / std::sqrt((1.333333 * g + k) / 7850.0);
  }
};

Block& block() {
  static Block b;
  return b;
}

// A cycle after the start time with every other stage reporting no limit.
void cycle_words(double dt_min) {
  rg(kTerminationTime) = 1.0;
  rg(kCurrentTime) = 1e-6;
  rg(kStartTime) = 0.0;
  rg(kTimeStepScaleFactor) = 0.9;
  rg(kTimeStepMin) = dt_min;
  rg(kTimeStepMax) = 1e10;
  rg(kMassScalingLimit) = 1e20;
  // A previous step that lets the target reach dt_min.
  rg(kTimeStep) = rg(kPreviousTimeStep) = dt_min > 0.0 ? dt_min : 1e-6;
  for (int word : {kConnectorTimeStep, kDamperTimeStep, kRebarTimeStep, kParticleTimeStep,
                   kParticleContactTimeStep, kSphTimeStepLimit, kSphContactTimeStep,
                   kJointTimeStepLimit, kCfdTimeStep, kContactTimeStep})
    rg(word) = 1e20;
  ig(kLogFilesFlag) = 0;
}

void BM_TimeStep(benchmark::State& state) {
  Block& b = block();
  omp_set_num_threads(state.range(1) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(1)));
  const double dt_min = state.range(0) == 0 ? 0.0 : 2.0 * b.element_step;
  for (auto _ : state) {
    cycle_words(dt_min);
    compute_time_step_size_();
  }
  if (dt_min > 0.0 && !(db_at(slot::ip_hexl_mscale, 1) > 1.0)) state.SkipWithError("not scaled");
  state.counters["per_element"] = benchmark::Counter(
      static_cast<double>(b.elements),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

// Arguments: mass scaling (0 off, 1 every element scaled), threads (0 = all).
BENCHMARK(BM_TimeStep)
    ->ArgsProduct({{0, 1}, {1, 3, 0}})
    ->ArgNames({"mass_scaling", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
