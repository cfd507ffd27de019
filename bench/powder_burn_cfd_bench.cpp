// Powder grains burning in the gas grid: one burn-back update of every grain
// (mass, face sums, recession of the surface nodes, the spread of the burnt
// volume, element history) followed by the release of the pending volume
// through the face hooks of the face-pressure stage, over g grains of one
// linear hexahedron of edge 0.01 (six exterior faces each) on a square grid
// in a gas domain of cells 0.01; counter microseconds per grain face and
// cycle. Last argument: threads (0 = all cores). The grains' sums, moves and
// face volumes run in parallel; erosion, burn-rate evaluations, re-basing and
// the element history run in grain order.
//
// Figures on the shared 15-core machine under a load average of about 60
// (wall time): 0.45, 0.46 and 0.67 us per grain face and cycle on one thread
// at 1e2, 1e3 and 1e4 grains. With 8 threads the threads wait for cores under
// that load (as the face-pressure benchmark shows at the same minutes): the
// parallel gain could not be measured.
// With the burn-out release and under a load average of 73 to 79, best of
// three: one thread 0.85, 1.57 and 1.24 us wall (0.40, 0.41 and 0.47 us of
// CPU time) per face and cycle at 1e2, 1e3 and 1e4 grains; eight threads
// 478, 60 and 6.5 us wall, every parallel region waiting for cores on the
// oversubscribed machine: again no parallel gain can be read from it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "bench_threads.h"
#include "block_deck.h"
#include "cfd/cfd_records.h"
#include "cfd/coupling/powder_burn_cfd.h"
#include "cfd/step/cfd_driver.h"
#include "database.h"
#include "elements_entry.h"
#include "globals.h"
#include "materials/powder/powder_burn.h"
#include "model_entry.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_powder_burn_cfd_bench");
  return f.path();
}

// g grains (k x k, k = ceil(sqrt(g))) 0.02 apart in the plane z = 0 ... 0.01.
void build_grains(int g) {
  const int k = static_cast<int>(std::ceil(std::sqrt(double(g))));
  const double h = 0.01, size = 2 * h * k;
  const fs::path path = folder() / "grains.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*CFD_DOMAIN\n\"gas\"\n1\n"
               "6, 1, %.12g, 1, 0, 0, 0, 0\n%.12g, %.12g, %.12g, %.12g, %.12g, %.12g, 0\n"
               "1, 1, 1, 1, 1, 1\n0\n*CURVE\n5\n0.0, 1.0\n1.0, 1.0\n"
               "*MAT_POWDER_BURN\n1, 1600.0, 0.0, 0.3, 0, 0, 0\n"
               "717.0, 1.4, 4.0e6, 0.0, 5, 0.0, 0.0, 0.0\n0.0, 1.0e7, 1.0e8, 0.5, 293.0\n"
               "*PART\n\"grains\"\n1, 1\n*NODE\n",
               h, -2 * h, -2 * h, -2 * h, size + 2 * h, size + 2 * h, 3 * h);
  int node = 1, count = 0;
  for (int j = 0; j < k && count < g; ++j)
    for (int i = 0; i < k && count < g; ++i, ++count)
      for (int c = 0; c < 8; ++c)
        std::fprintf(f, "%d, %.12g, %.12g, %.12g\n", node++, 2 * h * i + h * ((c + 1) / 2 % 2),
                     2 * h * j + h * (c / 2 % 2), h * (c / 4));
  std::fprintf(f, "*ELEMENT_SOLID\n");
  for (int e = 0; e < g; ++e)
    std::fprintf(f, "%d, 1, %d, %d, %d, %d, %d, %d, %d, %d\n", e + 1, 8 * e + 1, 8 * e + 2,
                 8 * e + 3, 8 * e + 4, 8 * e + 5, 8 * e + 6, 8 * e + 7, 8 * e + 8);
  std::fprintf(f, "*GPU\n         0         0         0         0         1         0         0"
                  "         0\n*END\n");
  std::fclose(f);
  read_bench_deck(folder(), path, 1 << 25);
  int32_t work = 0;
  process_input_data_(work);
  rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-7;
  rg(kCurrentTime) = 1e-7;
  for (int32_t q = 1; q <= db_at(slot::ip_sburn_idata, 1); ++q) grain_i(q, grain_int::kIgnition) = 1;
  const int64_t cells = db_view(slot::ip_cfd_pres).size();
  for (int64_t c = 1; c <= cells; ++c) db_at(slot::ip_cfd_pres, c) = 2e5f;
  db_at(slot::ip_cfd_rdata, cfd::rdata::kGasStepSize) = 1e-7f;
}

// Arguments: grains, threads.
void BM_BurnAndRelease(benchmark::State& state) {
  build_grains(static_cast<int>(state.range(0)));
  const Threads threads(state.range(1));
  cfd_apply_pressure_();
  for (auto _ : state) {
    slowburn_update_geometry_cfd_();
    db_at(slot::ip_cfd_idata, cfd::idata::kGasStepped) = 1;
    cfd_apply_pressure_();
  }
  const double faces = 6.0 * state.range(0);
  state.counters["faces"] = faces;
  state.counters["us_per_face"] = benchmark::Counter(
      faces * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  db_reset_();
}

void args(benchmark::internal::Benchmark* b) {
  for (int64_t g : {100, 1000, 10000})
    for (int threads : {1, 8}) b->Args({g, threads});
}

}  // namespace

BENCHMARK(BM_BurnAndRelease)->Apply(args)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
