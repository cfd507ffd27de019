// Set-up of the gas domain per cell: the fill of a TNT sphere charge in air
// (eight corner tests per cell near the charge, sub-samples in the cut
// cells) and the placement of a gas map of the same grid, on 10^6 to 10^7
// cells. Last argument: threads (0 = all cores). Counter: microseconds per
// cell of the domain.
//
// Figures on the shared 15-core machine under a load average of about 18
// (wall time): the sphere fill 0.29 us per cell on one thread at 1e6 cells
// and 0.17 at 1e7 (the charge's share of cells is the same, the cut cells
// fewer per cell), 0.045 and 0.039 on all cores; the map placement, read of
// the file included, 0.07 and 0.11 on one thread, 0.07 on all cores (the
// read of the file dominates).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_threads.h"
#include "block_deck.h"
#include "cfd_bench_build.h"
#include "cfd/cfd_gas_map.h"
#include "cfd/setup/cfd_setup.h"
#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "model/build/build_internal.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_cfd_setup_bench");
  return f.path();
}

// A unit box of cells^3 cells with a TNT sphere of radius 0.3 in its centre;
// with a map, the map file is included.
void build_domain(int64_t cells, const std::string& map) {
  const fs::path path = folder() / "cfd.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*CFD_DOMAIN\n1\n0, 0, %.12g, 1\n"
               "0, 0, 0, 1, 1, 1, 0\n0, 0, 0, 0, 0, 0\n0\n"
               "*GEOMETRY_SPHERE\n\"charge\"\n1, 0\n0.5, 0.5, 0.5, 0.3\n"
               "*CFD_HE\n1, 2\nTNT, 1, 0\n0\n0\n0\n*PART\n\"p\"\n1, 0\n",
               1.0 / double(cells));
  if (!map.empty()) std::fprintf(f, "*INCLUDE_BINARY\n%s\n", map.c_str());
  write_hex_block(f, 1, 1, 1, 0.1);
  std::fprintf(f, "*END\n");
  std::fclose(f);
  build_cfd_bench_deck(folder(), path);
}

std::span<const float> whole(slot::S k) {
  return db_view(k).span();
}

// Arguments: cells per axis, threads.
void BM_SphereChargeFill(benchmark::State& state) {
  const int64_t cells = state.range(0);
  build_domain(cells, "");
  const Threads threads(state.range(1));
  const cfd::Grid grid = cfd::domain_grid();
  for (auto _ : state) benchmark::DoNotOptimize(cfd::fill_subdomains(grid));
  state.counters["cells"] = double(grid.n);
  state.counters["us_per_cell"] =
      benchmark::Counter(double(grid.n) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
  db_reset_();
}

void BM_GasMapPlacement(benchmark::State& state) {
  const int64_t cells = state.range(0);
  build_domain(cells, "");
  const cfd::Grid g = cfd::domain_grid();
  cfd_write_gas_map_bin_(whole(slot::ip_cfd_eta), whole(slot::ip_cfd_densg),
                         whole(slot::ip_cfd_enrg), whole(slot::ip_cfd_ohm),
                         whole(slot::ip_cfd_velo), whole(slot::ip_cfd_rdata),
                         whole(slot::ip_cfd_prop), g.nx, g.ny, g.nz, 0, 0, 0, g.lower, g.upper);
  const std::string map = file_name_slot(kSlotStateCfd);
  db_reset_();
  build_domain(cells, map);
  const Threads threads(state.range(1));
  const cfd::Grid grid = cfd::domain_grid();
  for (auto _ : state) {
    db_at(slot::ip_restart_idata, 1) = 0;
    cfd::place_gas_maps(grid);
  }
  state.counters["cells"] = double(grid.n);
  state.counters["us_per_cell"] =
      benchmark::Counter(double(grid.n) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
  db_reset_();
  fs::remove(map);
}

void cfd_args(benchmark::internal::Benchmark* b) {
  for (int64_t cells : {100, 215})
    for (int threads : {1, 0}) b->Args({cells, threads});
}

}  // namespace

BENCHMARK(BM_SphereChargeFill)->Apply(cfd_args)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GasMapPlacement)->Apply(cfd_args)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
