// Eroding solids turned into soil particles: a 10 x 10 x 10 block of linear
// hexahedra or tetrahedra (edge 10 mm, one tetrahedron per cell) in the
// middle of a 1 m box of air particles, its part's pool of 10^2 to 10^4
// slots filled about twenty particles per element. The set-up runs untimed;
// the timed loop converts elements one after another until the pool is
// full. Counters: microseconds per converted element, particles made per
// element, the domain's particle count. The cost must not grow with the air
// around the block.
//
// Figures (one thread, shared 15-core machine at load 46):
//   hexl, 17-20 particles per element: 151 us per element (pool 10^2, 10^4
//     air), 159 (pool 10^4), 167 (10^5 air), 178 (10^6 air);
//   tetl, 14 particles per element: 135 us with 10^4 and with 10^6 air.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "globals.h"
#include "model/build/build_internal.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"
#include "particles_entry.h"
#include "scratch_build.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_particle_conversion_bench");
  return f.path();
}

constexpr int kCells = 10;
constexpr double kEdge = 0.01;

// cls 2 hexahedra, 1 tetrahedra; radius for about twenty grains an element.
void build(int64_t pool, int64_t air, int cls) {
  const fs::path path = folder() / "conversion.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  const double radius = cls == 2 ? 0.00185 : 0.00102;
  std::fprintf(f,
               "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0\n*MAT_ELASTIC\n1, 2000.0, 1.0e8, 0.3\n"
               "*PART\n\"block\"\n1, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.0, %lld, %g, 1.0\n",
               static_cast<long long>(pool), radius);
  const double x0 = 0.5 - 0.5 * kCells * kEdge;
  const int m = kCells + 1;
  auto node = [m](int i, int j, int k) { return 1 + i + m * (j + m * k); };
  std::fprintf(f, "*NODE\n");
  for (int k = 0; k < m; ++k)
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i)
        std::fprintf(f, "%d, %.10g, %.10g, %.10g\n", node(i, j, k), x0 + kEdge * i, x0 + kEdge * j,
                     x0 + kEdge * k);
  std::fprintf(f, cls == 2 ? "*ELEMENT_SOLID\n" : "*ELEMENT_LTET\n");
  int id = 0;
  for (int k = 0; k < kCells; ++k)
    for (int j = 0; j < kCells; ++j)
      for (int i = 0; i < kCells; ++i) {
        if (cls == 2)
          std::fprintf(f, "%d,1,%d,%d,%d,%d,%d,%d,%d,%d\n", ++id, node(i, j, k), node(i + 1, j, k),
                       node(i + 1, j + 1, k), node(i, j + 1, k), node(i, j, k + 1),
                       node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1));
        else
          std::fprintf(f, "%d,1,%d,%d,%d,%d\n", ++id, node(i, j, k), node(i + 1, j, k),
                       node(i, j + 1, k), node(i, j, k + 1));
      }
  std::fprintf(f,
               "*PARTICLE_DOMAIN\n0, 0, %lld\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n1, 1, 1, 1, 1, 1\n"
               "0.0, 0, 0\n*PARTICLE_AIR\n\"air\"\n5, 0\nAIR                          0\n0.0\n"
               "0.0\n*END\n",
               static_cast<long long>(air));
  std::fclose(f);
  read_bench_deck(folder(), path, 1 << 26);
  BuildState state;
  build_through_mass_scaling(state);
  build_particles(state);
}

// Arguments: pool slots, requested air particles, class.
void BM_Conversion(benchmark::State& state) {
  const int64_t pool = state.range(0);
  const int cls = static_cast<int>(state.range(2));
  const Threads threads(1);
  double seconds = 0.0, converted = 0.0, made = 0.0;
  for (auto _ : state) {
    build(pool, state.range(1), cls);
    const int64_t first = int64_t{db_at(slot::ip_pdomain_ipart, 3)} + 1;
    const int32_t elements = kCells * kCells * kCells;
    int32_t e = 0;
    seconds += seconds_of([&] {
      while (e < elements && db_at(slot::ip_pdomain_active, first + pool - 1) == 0)
        solid_2_particles_(++e, cls);
    });
    converted += e;
    for (int64_t j = first; j < first + pool; ++j) made += db_at(slot::ip_pdomain_active, j) != 0;
    state.counters["particles"] = ig(kParticleCount);
    db_reset_();
  }
  state.counters["us_per_element"] = 1e6 * seconds / converted;
  state.counters["particles_per_element"] = made / converted;
}

}  // namespace

BENCHMARK(BM_Conversion)
    ->ArgNames({"pool", "air", "cls"})
    ->Args({100, 10000, 2})
    ->Args({10000, 10000, 2})
    ->Args({10000, 100000, 2})
    ->Args({10000, 1000000, 2})
    ->Args({10000, 10000, 1})
    ->Args({10000, 1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
