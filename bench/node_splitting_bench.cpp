// Node splitting on an n x n x n block of unit linear hexahedra of
// Johnson-Cook steel whose damage definition asks for node splitting (about
// 10^4, 10^5 and, with the largest argument, 10^6 elements), built in-process
// from a deck written into a temporary folder:
// - BM_SplitBuild: the model build with the splitting set-up (failure type
//   2) and without it (failure type 1, element erosion); their difference
//   per element is the set-up cost of the copies and records;
// - BM_SplitCycle: per cycle on the uncracked block, the split-surface
//   normal stage and the split step (group synchronisation), against the
//   element stages (kinematics, strains, stress update, internal forces) of
//   the same block, at 1 thread and at all cores. Counters: us per stage,
//   bytes of split records per record, ratio of the two split stages to the
//   element stages;
// - BM_WholeCycle: cycles of the time loop of the split and the plain block;
// - BM_CrackStages: per cycle on the uncracked block, the crack criterion,
//   the split step and the split-surface normals one by one, against the
//   element stages; with a percentage of the split nodes active (their
//   records examined by the split loop without separating); counters: us per
//   stage, ns per split record, bytes of split arrays per record, ratio of
//   the three stages to the element stages;
// - BM_Separation: the split step in a cycle in which the given percentage
//   of the split nodes have records past their threshold under a uniaxial
//   stretch; counters: separations and us per separation.
//
// Figures of BM_CrackStages and BM_Separation on the 46^3 block (97336
// elements, 778680 split records), measured on a 15-core machine shared with
// other jobs (load average near 40, so the all-core figures are inflated):
// - 1 thread, uncracked: criterion 67-89 ms, split step 68-69 ms, normals
//   9-12 ms per cycle, 186-218 ns per split record; element stages 315-390 ms;
//   ratio 0.44-0.46 (target at most 0.5);
// - 1 thread, 10 % of the split nodes active: criterion 43-115 ms, step
//   63-77 ms, normals 8-10 ms; ratio 0.44-0.57;
// - all cores, uncracked: criterion 60 ms, step 142 ms, normals 57 ms;
//   element stages 245 ms; with 10 % active: 77, 179 and 75 ms against 288 ms;
// - 178 bytes of split arrays per split record;
// - separations: 1 % of the split nodes past threshold give 1080 separations
//   at 117 us each (the step's fixed cost spread over few), 10 % give 14261
//   at 13.6 us each on 1 thread, 22.6 us at all cores.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "deck_reader.h"
#include "deck_reader_entry.h"
#include "element_state.h"
#include "elements_entry.h"
#include "globals.h"
#include "main_loop.h"
#include "material_layout.h"
#include "materials_entry.h"
#include "mesh/splitting/node_splitting.h"
#include "mesh_entry.h"
#include "model/build/build_internal.h"
#include "model_tables.h"
#include "output/result_database.h"
#include "reader_start.h"
#include "scratch_build.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_node_splitting_bench");
  return f.path();
}

// End time in cycles of about 2e-7 s (1 mm elements).
fs::path write_deck(int n, int failure_type, double end_time) {
  const fs::path path = folder() / ("block_" + std::to_string(n) + ".k");
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*TIME\n%.6e\n*OUTPUT\n1.0, 1.0, 0.0\n*MAT_JC\n\"steel\"\n"
               "1, 7850.0, 2.1e11, 0.3, 10\n3.5e8, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, 1.0\n"
               "*PROP_DAMAGE_CL\n\"split damage\"\n10, %d, 0, 0.0\n1.0e12\n*PART\n\"block\"\n1, 1\n"
               "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, -60.0\n0.0, 0.0, 0.0\n*BC_SYMMETRY\n3\n",
               end_time, failure_type);
  write_hex_block(f, n, n, n, 1e-3);
  std::fprintf(f, "*END\n");
  std::fclose(f);
  return path;
}

void read_block(int n, int failure_type, double end_time) {
  reset_result_database_for_tests();
  read_bench_deck(folder(), write_deck(n, failure_type, end_time));
}

void build_rest(BuildState& build) {
  int32_t work_size = 0;
  check_part_materials_();
  build_geometries_and_sets(build);
  build_initial_states(build);
  build_contact(build);
  build_loads_outputs(build);
  build_mass_scaling(build);
  build_particles(build);
  build_connectors(build);
  build_end(build, work_size);
}

// Bytes of the split arrays per split record.
double bytes_per_record() {
  const int32_t s = ig(kSplitRecordCount);
  if (s == 0) return 0.0;
  const double records = db_at(slot::ip_split_ptr, s + 1) - 1;
  const double ints = static_cast<double>(
      db_capacity(kPoolI, slot::ip_split_ptr) + db_capacity(kPoolI, slot::ip_split_list) +
      db_capacity(kPoolI, slot::ip_split_idata) + db_capacity(kPoolI, slot::ip_split_n2g) +
      db_capacity(kPoolI, slot::ip_split_n2m) + db_capacity(kPoolI, slot::ip_split_face_neigh) +
      db_capacity(kPoolI, slot::ip_split_edge_ptr) +
      db_capacity(kPoolI, slot::ip_split_edge_neigh));
  const double reals = static_cast<double>(
      db_capacity(kPoolR, slot::ip_split_rdata) + db_capacity(kPoolR, slot::ip_split_dmg) +
      db_capacity(kPoolR, slot::ip_split_ndmg) + db_capacity(kPoolR, slot::ip_split_csoft));
  const double floats = static_cast<double>(db_capacity(kPoolS, slot::ip_node_cdir));
  return (4.0 * ints + 8.0 * reals + 4.0 * floats) / records;
}

// Arguments: n, failure type (2 splits, 1 does not).
void BM_SplitBuild(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int type = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    read_block(n, type, 1e-6);
    state.ResumeTiming();
    BuildState build;
    build_through_topology(build);
    build_rest(build);
  }
  const double elements = std::pow(n, 3);
  state.counters["elements"] = elements;
  state.counters["split_nodes"] = ig(kSplitRecordCount);
  state.counters["us_per_element"] = benchmark::Counter(
      elements * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

// Arguments: n, threads (0 = all cores).
void BM_SplitCycle(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Threads threads(state.range(1));
  read_block(n, 2, 1e-6);
  BuildState build;
  build_through_topology(build);
  build_rest(build);
  const int64_t nodes = ig(kNodeCount);
  std::vector<double> mass(static_cast<size_t>(nodes));
  for (int64_t k = 1; k <= nodes; ++k)
    mass[static_cast<size_t>(k - 1)] =
        db_at(slot::ip_node_mass, k) + db_at(slot::ip_node_addmass, k);
  rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-8;
  double normals = 0.0, step = 0.0, elements = 0.0;
  int64_t count = 0;
  for (auto _ : state) {
    elements += seconds_of([] {
      compute_dxi_dx_();
      compute_strain_();
      mat_main_();
      compute_internal_forces_();
    });
    normals += seconds_of([] { node_splitting_({}, 2); });
    step += seconds_of([&] { node_splitting_({mass.data(), mass.size()}, 1); });
    ++count;
  }
  state.counters["normals_us"] = 1e6 * normals / count;
  state.counters["step_us"] = 1e6 * step / count;
  state.counters["elements_us"] = 1e6 * elements / count;
  state.counters["ratio"] = (normals + step) / elements;
  state.counters["bytes_per_record"] = bytes_per_record();
  db_reset_();
}

// Arguments: n, failure type, threads (0 = all cores). Ten cycles or so of the time loop.
void BM_WholeCycle(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int type = static_cast<int>(state.range(1));
  const Threads threads(state.range(2));
  int32_t cycles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    read_block(n, type, 2e-6);
    BuildState build;
    build_through_topology(build);
    build_rest(build);
    state.ResumeTiming();
    main_loop_();
    cycles = ig(kRunCycleCounter);
  }
  state.counters["cycles"] = cycles;
  state.counters["nodes"] = ig(kNodeCount);
  state.counters["us_per_cycle"] = benchmark::Counter(
      cycles * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

// Arguments: n, threads (0 = all cores), percentage of active split nodes.
void BM_CrackStages(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Threads threads(state.range(1));
  const int active = static_cast<int>(state.range(2));
  read_block(n, 2, 1e-6);
  BuildState build;
  build_through_topology(build);
  build_rest(build);
  const int64_t nodes = ig(kNodeCount);
  std::vector<double> mass(static_cast<size_t>(nodes));
  for (int64_t k = 1; k <= nodes; ++k)
    mass[static_cast<size_t>(k - 1)] =
        db_at(slot::ip_node_mass, k) + db_at(slot::ip_node_addmass, k);
  rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-8;
  rg(kCurrentTime) = rg(kStartTime) + 1e-8;
  const int32_t split_nodes = ig(kSplitRecordCount);
  const double records = db_at(slot::ip_split_ptr, split_nodes + 1) - 1;
  double criterion = 0.0, step = 0.0, normals = 0.0, elements = 0.0;
  int64_t count = 0;
  for (auto _ : state) {
    elements += seconds_of([] {
      compute_dxi_dx_();
      compute_strain_();
      mat_main_();
      compute_internal_forces_();
    });
    // Active nodes are examined by the split loop; their damage stays below
    // the threshold, so nothing separates.
    for (int32_t s = 1; s <= split_nodes; ++s)
      db_at(slot::ip_split_idata, 10LL * (s - 1) + 8) = s % 100 < active ? 1 : 0;
    criterion += seconds_of([] { node_splitting_1_(); });
    step += seconds_of([&] { node_splitting_2_({mass.data(), mass.size()}); });
    normals += seconds_of([] { node_splitting_({}, 2); });
    ++count;
  }
  state.counters["criterion_us"] = 1e6 * criterion / count;
  state.counters["step_us"] = 1e6 * step / count;
  state.counters["normals_us"] = 1e6 * normals / count;
  state.counters["elements_us"] = 1e6 * elements / count;
  state.counters["ns_per_record"] = 1e9 * (criterion + step + normals) / count / records;
  state.counters["ratio"] = (criterion + step + normals) / elements;
  state.counters["bytes_per_record"] = bytes_per_record();
  state.counters["records"] = records;
  db_reset_();
}

// Arguments: n, threads (0 = all cores), percentage of split nodes that separate.
void BM_Separation(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Threads threads(state.range(1));
  const int share = static_cast<int>(state.range(2));
  int64_t separations = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    read_block(n, 2, 1e-6);
    BuildState build;
    build_through_topology(build);
    build_rest(build);
    const int64_t nodes = ig(kNodeCount);
    std::vector<double> mass(static_cast<size_t>(nodes), 1.0);
    rg(kCurrentTime) = rg(kStartTime) + 1e-8;
    // A uniaxial stretch along z at every point: the crack planes are z planes.
    const double f[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1.01};
    for (int32_t e = 1; e <= ig(kSolidCountFirst + 1); ++e)
      for (int32_t p = 1; p <= 8; ++p)
        set_deformation_gradient_(e, 2, p, std::span<const double, 9>(f, 9));
    const int32_t split_nodes = ig(kSplitRecordCount);
    node_splitting_2_({mass.data(), mass.size()});
    for (int32_t s = 1; s <= split_nodes; ++s) {
      if (s % 100 >= share) continue;
      db_at(slot::ip_split_idata, 10LL * (s - 1) + 8) = 1;
      for (int32_t r = db_at(slot::ip_split_ptr, s); r < db_at(slot::ip_split_ptr, s + 1); ++r)
        db_at(slot::ip_split_dmg, 2LL * (r - 1) + 1) = 1.5;
    }
    int64_t before = 0;
    for (int32_t s = 1; s <= split_nodes; ++s)
      before += db_at(slot::ip_split_idata, 10LL * (s - 1) + 1);
    state.ResumeTiming();
    seconds += seconds_of([&] { node_splitting_2_({mass.data(), mass.size()}); });
    state.PauseTiming();
    int64_t after = 0;
    for (int32_t s = 1; s <= split_nodes; ++s)
      after += db_at(slot::ip_split_idata, 10LL * (s - 1) + 1);
    separations += after - before;
    db_reset_();
    state.ResumeTiming();
  }
  state.counters["separations"] = static_cast<double>(separations) / state.iterations();
  state.counters["us_per_separation"] =
      separations > 0 ? 1e6 * seconds / static_cast<double>(separations) : 0.0;
}

BENCHMARK(BM_CrackStages)
    ->Args({46, 1, 0})
    ->Args({46, 1, 10})
    ->Args({46, 0, 0})
    ->Args({46, 0, 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_Separation)
    ->Args({46, 1, 1})
    ->Args({46, 1, 10})
    ->Args({46, 0, 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_SplitBuild)
    ->Args({22, 1})
    ->Args({22, 2})
    ->Args({46, 1})
    ->Args({46, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_SplitCycle)
    ->Args({46, 1})
    ->Args({46, 4})
    ->Args({46, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_WholeCycle)
    ->Args({46, 1, 1})
    ->Args({46, 2, 1})
    ->Args({46, 1, 0})
    ->Args({46, 2, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
// The 10^6-element block: BM_SplitBuild/100/1 and /100/2 (run with
// --benchmark_filter=BM_SplitBuild/100).
BENCHMARK(BM_SplitBuild)
    ->Args({100, 1})
    ->Args({100, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
