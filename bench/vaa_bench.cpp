// Vulnerable area assessment at model build, on a plate of 40 x 40 x 2 unit
// linear hexahedra (armour) with a grid of cells about 2 elements wide:
// - the bucket sort's two passes (phases 2 and 3). Counter
//   us_per_registration, per entry of the cell search list.
// - the armour fill over every listed cell, on 1 and 8 threads. Counter
//   us_per_sample, per armour-fill sample (8 per cell, plus n^3 in the
//   cells that pass 1 does not settle).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "analyses/vulnerability/vulnerability.h"
#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "globals.h"
#include "model/build/build_internal.h"
#include "scratch_build.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_vaa_bench");
  return f.path();
}

fs::path write_deck() {
  const fs::path path = folder() / "plate.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  // Critical thickness 10 gives base cells of 2; armour part 1, no target.
  std::fprintf(f,
               "*KEYWORD\n*TIME\n1.0e-3\n*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
               "*PART\n\"plate\"\n1, 1\n*VULNERABLE_AREA_ASSESSMENT\n1, 0\n"
               "6, 1, 0, 0, 0, 10.0\n0.0, 360.0, 36, 0.0, 80.0, 9\n0\n");
  write_hex_block(f, 40, 40, 2, 1.0);
  std::fprintf(f, "*END\n");
  std::fclose(f);
  return path;
}

// Builds the plate and creates the arrays phases 1 to 3 need.
void build_plate() {
  read_bench_deck(folder(), write_deck());
  BuildState build;
  build_through_initial_states(build);
  create_array(slot::ip_va_idata, 100);
  create_array(slot::ip_va_sdata, 100);
  init_vulnerability_1_(1);
  const int64_t nc = vaa_stored_grid().cells();
  create_array(slot::ip_va_search_ptr, nc + 1);
  create_array(slot::ip_va_cell_rha, 2 * nc);
  create_array(slot::ip_va_cell_data, 2 * nc);
  create_array(slot::ip_va_cell_norm, 3 * nc);
}

int32_t sort_lists() {
  for (int32_t& p : db_view(slot::ip_va_search_ptr)) p = 0;
  init_vulnerability_1_(2);
  const int32_t ne = db_at(slot::ip_va_idata, kVaElementCount);
  const int32_t nl = db_at(slot::ip_va_idata, kVaSearchListLength);
  create_array(slot::ip_va_element_id, ne);
  create_array(slot::ip_va_element_type, ne);
  create_array(slot::ip_va_element_conn, 8LL * ne);
  create_array(slot::ip_va_search_list, nl);
  create_array(slot::ip_va_element_rha, ne);
  init_vulnerability_1_(3);
  return nl;
}

void BM_BucketSort(benchmark::State& state) {
  build_plate();
  int32_t nl = 0;
  for (auto _ : state) nl = sort_lists();
  state.counters["registrations"] = nl;
  state.counters["us_per_registration"] = benchmark::Counter(
      1e-6 * nl, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}
BENCHMARK(BM_BucketSort)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ArmourFill(benchmark::State& state) {
  build_plate();
  sort_lists();
  const int32_t ne = db_at(slot::ip_va_idata, kVaElementCount);
  for (int32_t e = 1; e <= ne; ++e) db_at(slot::ip_va_element_rha, e) = 1.0f;
  const VaaGrid grid = vaa_stored_grid();
  const std::vector<int32_t> fragments(static_cast<size_t>(ig(kLargestElementId)) + 1, 0);
  const Threads threads(state.range(0));
  // rho 1: n = 15, so 8 samples per settled cell and 8 + 3375 otherwise.
  int64_t samples = 0;
  for (auto _ : state) vulnerability_fill_armour_(fragments, 1.0, grid);
  for (int64_t k = 1; k <= grid.cells(); ++k) {
    if (db_at(slot::ip_va_search_ptr, k) == db_at(slot::ip_va_search_ptr, k + 1)) continue;
    samples += 8;
    if (db_at(slot::ip_va_cell_rha, 2 * k - 1) <= 0.999f) samples += 15 * 15 * 15;
  }
  state.counters["samples"] = static_cast<double>(samples);
  state.counters["us_per_sample"] = benchmark::Counter(
      1e-6 * static_cast<double>(samples),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}
BENCHMARK(BM_ArmourFill)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
