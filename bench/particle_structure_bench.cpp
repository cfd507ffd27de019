// Start-up removal of the particles inside the structure: air over the box
// -0.25..1.25 (m) around a block of n^3 linear hexahedra filling 0..1 that
// the domain names as its structure. The model build runs untimed; the timed
// part is the contact-face grid and the removal, from the particles as the
// generator placed them. Arguments: requested particles, block
// edge n (faces about 3 n^3), threads (0 = all cores). Counters: particles,
// contact faces, removed particles, nanoseconds per particle, total seconds.
//
// Figures on the shared 15-core machine (wall time, load average 46 to 76
// while they were taken, so they are upper bounds):
//   1.02e5 particles, 16^3 elements (13,056 faces), 29,878 removed: one
//   thread 1.06 s (10.4 us per particle), all cores 0.31 s (3.0 us).
// The 10^6-particle runs were not taken under that load.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "globals.h"
#include "model/build/build_internal.h"
#include "particles/particle_records.h"
#include "particles_entry.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_particle_structure_bench");
  return f.path();
}

void build_block(int64_t particles, int n, bool structure) {
  const fs::path path = folder() / "block.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*MAT_ELASTIC\n\"steel\"\n1, 7850.0, "
               "2.1e11, 0.3\n*PART\n\"block\"\n1, 1\n*PARTICLE_DOMAIN\n%d, %d, %lld\n-0.25, -0.25, "
               "-0.25, 1.25, 1.25, 1.25\n0, 0, 0, 0, 0, 0\n0.0, 0, 0\n*PARTICLE_AIR\n\"air\"\n1, "
               "0\nAIR                          0\n0.0\n0.0\n",
               structure ? 6 : 0, structure ? 1 : 0, static_cast<long long>(particles));
  write_hex_block(f, n, n, n, 1.0 / n);
  std::fprintf(f, "*END\n");
  std::fclose(f);
  read_bench_deck(folder(), path, 1 << 26);
  BuildState state;
  build_through_mass_scaling(state);
  build_particles(state);
}

void BM_StructureRemoval(benchmark::State& state) {
  // The particles as the generator places them (the same seed without the
  // structure), then put back into the build with the structure.
  build_block(state.range(0), static_cast<int>(state.range(1)), false);
  const int64_t n = ig(kParticleCount);
  std::vector<float> coord, velo, eint;
  std::vector<int32_t> leak;
  for (int64_t i = 1; i <= pdomain::kCoordWords * n; ++i)
    coord.push_back(db_at(slot::ip_pdomain_coord, i));
  for (int64_t i = 1; i <= pdomain::kVeloWords * n; ++i)
    velo.push_back(db_at(slot::ip_pdomain_velo, i));
  for (int64_t i = 1; i <= n; ++i) {
    leak.push_back(db_at(slot::ip_pdomain_leak, i));
    eint.push_back(db_at(slot::ip_pdomain_eint, i));
  }
  const double energy = rg(38);
  db_reset_();
  build_block(state.range(0), static_cast<int>(state.range(1)), true);
  const Threads threads(state.range(2));
  double seconds = 0.0;
  int64_t removed = 0;
  for (auto _ : state) {
    for (int64_t i = 1; i <= pdomain::kCoordWords * n; ++i)
      db_at(slot::ip_pdomain_coord, i) = coord[static_cast<size_t>(i - 1)];
    for (int64_t i = 1; i <= pdomain::kVeloWords * n; ++i)
      db_at(slot::ip_pdomain_velo, i) = velo[static_cast<size_t>(i - 1)];
    for (int64_t i = 1; i <= n; ++i) {
      db_at(slot::ip_pdomain_leak, i) = leak[static_cast<size_t>(i - 1)];
      db_at(slot::ip_pdomain_eint, i) = eint[static_cast<size_t>(i - 1)];
    }
    rg(38) = energy;
    seconds += seconds_of([] { init_particle_domain_3_(); });
    removed = 0;
    for (int64_t i = 1; i <= n; ++i)
      removed += db_at(slot::ip_pdomain_leak, i) == 1 && leak[static_cast<size_t>(i - 1)] == 0;
  }
  const double per_run = seconds / static_cast<double>(state.iterations());
  state.counters["particles"] = static_cast<double>(n);
  state.counters["faces"] = db_at(slot::ip_pdomain_ptr_face, 2) - 1;
  state.counters["removed"] = static_cast<double>(removed);
  state.counters["ns_per_particle"] = 1e9 * per_run / static_cast<double>(n);
  state.counters["total_s"] = per_run;
  db_reset_();
}

}  // namespace

BENCHMARK(BM_StructureRemoval)
    ->Args({100000, 16, 1})
    ->Args({100000, 16, 0})
    ->Args({1000000, 32, 1})
    ->Args({1000000, 32, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
