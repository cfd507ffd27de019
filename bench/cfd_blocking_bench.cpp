// Cells blocked by the structure and path lighting of the gas domain: the
// geometry update of the gas step over a block of 10^3 to 10^5 coupled
// hexahedra of the cell size (64 sample points each), counter microseconds
// per sample point; the path lighting of a cube of explosive from its
// centre, counter microseconds per lit cell. Last argument: threads (0 = all
// cores).
//
// Figures on the shared 15-core machine under a load average of 60 to 80
// (wall time; the threads wait for cores, so they scale poorly here): the
// geometry update 0.07 to 0.11 us per sample point on one thread at 10^3 and
// 10^4 elements and 0.057 at 10^5; at 10^5 0.025 on 8 threads (2.3 times
// faster) and 0.04 on all cores. Path lighting 3.7 to 5.7 us per lit cell on
// one thread (9^3 sources with five sight tests each, pruned by the best time
// so far), 4.4 on 8 threads at 1.2e5 cells.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_threads.h"
#include "block_deck.h"
#include "cfd/cfd_blocking.h"
#include "cfd/cfd_records.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd_bench_build.h"
#include "cfd_entry.h"
#include "database.h"
#include "globals.h"
#include "model/build/build_internal.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_cfd_blocking_bench");
  return f.path();
}

// A gas domain of cell size h over the block of n^3 hexahedra of edge h,
// every element coupled; with `charge` the domain is filled with TNT and a
// path point lights it from the centre.
void build_domain(int n, bool charge) {
  const double h = 0.01, size = n * h;
  const fs::path path = folder() / "cfd.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(
      f,
      "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*CFD_DOMAIN\n1\n%s, 0, %.12g, 1, 2, 0, 0, "
      "0\n%.12g, %.12g, %.12g, %.12g, %.12g, %.12g, 0\n0, 0, 0, 0, 0, 0\n0\n*PART\n\"p\"\n"
      "1, 0\n",
      charge ? "0" : "100", h, -0.5 * h, -0.5 * h, -0.5 * h, size + 0.5 * h, size + 0.5 * h,
      size + 0.5 * h);
  if (charge)
    std::fprintf(
        f,
        "*GEOMETRY_BOX\n\"all\"\n1, 0\n-1, -1, -1, 2, 2, 2\n*CFD_HE\n1, 2\nTNT, 1, 0\n0\n0\n"
        "0\n*CFD_DETONATION\n1\n%.12g, %.12g, %.12g, 0, 0, 1, 0, 0\n",
        0.5 * size, 0.5 * size, 0.5 * size);
  write_hex_block(f, charge ? 1 : n, charge ? 1 : n, charge ? 1 : n, h);
  std::fprintf(f, "*END\n");
  std::fclose(f);
  build_cfd_bench_deck(folder(), path);
}

float* cells(slot::S k) {
  return &db_at(k, 1);
}

// Arguments: hexahedra per axis, threads.
void BM_GeometryUpdate(benchmark::State& state) {
  build_domain(static_cast<int>(state.range(0)), false);
  const Threads threads(state.range(1));
  const cfd::Grid g = cfd::domain_grid();
  const int32_t elements = db_at(slot::ip_cfd_idata, cfd::idata::kCoupledElementCount);
  std::vector<int32_t> scratch(static_cast<size_t>(g.n), 0);
  const int64_t points = cfd::mark_structure_cells(
      g, cfd::kThin, std::span<const int32_t>(&db_at(slot::ip_cfd_solid, 1), 2 * size_t(elements)),
      &db_at(slot::ip_face_center, 1), scratch.data(), cfd::kRunSampling);
  for (auto _ : state)
    cfd::cfd_geometry_update_(
        &db_at(slot::ip_cfd_idata, 1), &db_at(slot::ip_cfd_rdata, 1), &db_at(slot::ip_cfd_solid, 1),
        cells(slot::ip_cfd_densg), cells(slot::ip_cfd_eta), cells(slot::ip_cfd_enrg),
        &db_at(slot::ip_cfd_block, 1), cells(slot::ip_cfd_ohm), cells(slot::ip_cfd_dbuf),
        cells(slot::ip_cfd_ebuf), &db_at(slot::ip_cfd_clock, 1), &db_at(slot::ip_face_center, 1),
        g.nx, g.ny, g.nz, g.lower.data(), g.upper.data(), g.size.data());
  state.counters["elements"] = elements;
  state.counters["points"] = double(points);
  state.counters["us_per_point"] =
      benchmark::Counter(double(points) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
  db_reset_();
}

// Arguments: cells per axis of the charge, threads.
void BM_PathLighting(benchmark::State& state) {
  build_domain(static_cast<int>(state.range(0)), true);
  const Threads threads(state.range(1));
  const cfd::Grid g = cfd::domain_grid();
  const double point[3] = {db_at(slot::ip_cfd_rdet, 1), db_at(slot::ip_cfd_rdet, 2),
                           db_at(slot::ip_cfd_rdet, 3)};
  float* tdet = cells(slot::ip_cfd_tdet);
  for (auto _ : state) {
    state.PauseTiming();
    std::fill_n(tdet, g.n, -1e20f);
    state.ResumeTiming();
    init_cfd_detonation_path_(tdet, cells(slot::ip_cfd_eta), cells(slot::ip_cfd_vdet),
                              &db_at(slot::ip_cfd_block, 1), 1, point, 0.0,
                              db_at(slot::ip_cfd_rdata, 8), g.lower.data(), g.size.data(), g.nx,
                              g.ny, g.nz, 1);
  }
  state.counters["cells"] = double(g.n);
  state.counters["us_per_cell"] =
      benchmark::Counter(double(g.n) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
  db_reset_();
}

void update_args(benchmark::internal::Benchmark* b) {
  for (int64_t n : {10, 22, 46})
    for (int threads : {1, 8, 0}) b->Args({n, threads});
}
void path_args(benchmark::internal::Benchmark* b) {
  for (int64_t n : {24, 48})
    for (int threads : {1, 8, 0}) b->Args({n, threads});
}

}  // namespace

BENCHMARK(BM_GeometryUpdate)->Apply(update_args)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PathLighting)->Apply(path_args)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
