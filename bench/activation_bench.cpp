// Per-cycle cost of element activation and of the petrify group motion on a
// 46^3 block of unit linear hexahedra (97,336 elements, 103,823 nodes), built
// in-process from a deck in a temporary folder:
// - activate_element_ over one activation record per element, none of which
//   switches: argument 0 time criteria, 1 a deactivation function of time
//   (evaluated once per cycle), 2 a deactivation function of position
//   (evaluated per record at its centre). Counter ns_per_record.
// - petrify_update_velocity_ with the whole block in one petrified group.
//   Counter ns_per_node; compare with the time integration's per-node
//   figure of solid_bench (BM_NodalIntegration at one thread): the group
//   motion runs on the main thread.
//
// Figures at one thread on the shared 15-core machine (load about 30):
// activation 12.6 ns per record with time criteria, 18.0 ns with a function
// of time, 444 ns with a function of position (one expression per record);
// group motion 37 to 40 ns per node against 52 to 56 ns per node of the time
// integration (solid_bench BM_NodalIntegration/1).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "block_deck.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "mesh/activation/petrify.h"
#include "mesh_entry.h"
#include "model/build/build_internal.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCells = 46;

const fs::path& folder() {
  static const ScratchFolder f("kestrom_activation_bench");
  return f.path();
}

fs::path write_deck(const std::string& command) {
  const fs::path path = folder() / "block.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*TIME\n1.0e-3\n*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
               "*PART\n\"block\"\n1, 1\n*FUNCTION\n8\nt - 1.0\n*FUNCTION\n9\nx - 1000.0\n%s",
               command.c_str());
  write_hex_block(f, kCells, kCells, kCells, 1.0);
  std::fprintf(f, "*END\n");
  std::fclose(f);
  return path;
}

void BM_ActivationCycle(benchmark::State& state) {
  const char* off[] = {"0.0", "fcn(8)", "fcn(9)"};
  read_bench_deck(folder(), write_deck(std::string("*ACTIVATE_ELEMENT\n\"all\"\n1, 6, 1, 0.0, ") +
                                       off[state.range(0)] + ", 0.0\n"));
  BuildState build;
  build_through_initial_states(build);
  int32_t records = 0;
  init_activate_(records, 1);
  create_array(slot::ip_activate_idata, 6LL * records);
  create_array(slot::ip_activate_rdata, 3LL * records);
  init_activate_(records, 2);
  ig(kModelBuildPhase) = 0;
  ig(kTimeStepCount) = 10;
  rg(kCurrentTime) = 1.0e-6;
  activate_element_();
  for (auto _ : state) activate_element_();
  state.counters["records"] = records;
  state.counters["ns_per_record"] = benchmark::Counter(
      1e-9 * records, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

void BM_PetrifyGroupMotion(benchmark::State& state) {
  read_bench_deck(folder(), write_deck("*PETRIFY\n\"all\"\n1, 0\n6, 1, 0.0, 0.0, 0\n"));
  BuildState build;
  build_through_initial_states(build);
  const int32_t nodes = ig(kNodeCount);
  ig(kPetrifyCount) = 1;
  create_array(slot::ip_petrify_idata, 100);
  create_array(slot::ip_petrify_rdata, 100);
  create_array(slot::ip_petrify_ptr, nodes);
  create_array(slot::ip_petrify_node, 2LL * nodes);
  create_array(slot::ip_petrify_coord, 3LL * nodes);
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    create_array(db_sub(slot::ip_petrify_solid, c), ig(kSolidCountFirst + c - 1) + 1);
  init_petrify_();
  ig(kModelBuildPhase) = 0;
  for (int32_t k = 1; k <= nodes; ++k) {
    db_at(slot::ip_node_mass, k) = 7.85e3;
    db_at(slot::ip_node_velo, 3LL * k - 2) = 1.0e-3 * k;
    db_at(slot::ip_node_force, 3LL * k) = 1.0;
  }
  rg(kCurrentTime) = rg(kStartTime);
  rg(kTimeStep) = rg(kPreviousTimeStep) = 1.0e-6;
  petrify_switch_();
  if (db_at(slot::ip_petrify_ptr, 2) != nodes + 1) state.SkipWithError("not one group");
  for (auto _ : state) petrify_update_velocity_();
  state.counters["nodes"] = nodes;
  state.counters["ns_per_node"] = benchmark::Counter(
      1e-9 * nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

BENCHMARK(BM_ActivationCycle)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PetrifyGroupMotion)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
