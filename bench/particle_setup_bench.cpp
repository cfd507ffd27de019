// Particle set-up of the discrete particle domain: the model build of the
// particle domain (sizing, sampled volumes, generation) per deck, built
// in-process; and the volume estimate alone. Decks: air over the whole box,
// a TNT sphere in air, an SPH lattice of a fluid; 10^5 to 10^7 particles.
// Last argument: threads (0 = all cores). Counter: particles generated per
// second (sampling included); the volume estimate timed apart.
//
// Figures on the shared 15-core machine under a load average of about 75
// (wall time, so the all-core runs say little): air box, one thread, 1.02e5
// particles 0.46 M/s, 1.02e6 1.42 M/s, 1.02e7 1.48 M/s; SPH lattice, one
// thread, 1.02e6 1.22 M/s; TNT sphere in air 0.31 M/s at 1.02e6, most of it
// the estimate of the small charge (1e7 samples and 1.9e6 in its own box);
// the whole-box estimate alone 37 ms on one thread.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "deck_reader.h"
#include "deck_reader_entry.h"
#include "globals.h"
#include "material_layout.h"
#include "model/build/build_internal.h"
#include "parameters.h"
#include "particles/setup/particle_setup.h"
#include "reader_start.h"
#include "scratch_build.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_particle_setup_bench");
  return f.path();
}

enum Deck { kAirBox = 0, kTntInAir = 1, kSphLattice = 2 };

std::string deck_text(int deck, int64_t n) {
  std::string text = "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n";
  if (deck == kSphLattice)
    text += "*MAT_FLUID\n\"water\"\n1, 1000.0, 2.2e9, 0.0, -1.0e5, 0, 0\n0.0\n";
  if (deck == kTntInAir) text += "*GEOMETRY_SPHERE\n\"charge\"\n2, 0\n0.5, 0.5, 0.5, 0.1\n";
  text += "*PARTICLE_DOMAIN\n0, 0, " + std::to_string(n) +
          "\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n0, 0, 0, 0, 0, 0\n0.0, 0, 0\n";
  auto sub = [](const char* kw, int id, const char* name, int geometry) {
    char card[64];
    std::snprintf(card, sizeof card, "%-20s%10d", name, geometry);
    return std::string("*") + kw + "\n\"s\"\n" + std::to_string(id) + ", 0\n" + card +
           "\n0.0\n0.0\n";
  };
  if (deck == kSphLattice)
    text += sub("PARTICLE_SPH", 1, "1", 0);
  else
    text += sub("PARTICLE_AIR", 1, "AIR", 0);
  if (deck == kTntInAir) text += sub("PARTICLE_HE", 2, "TNT", 2);
  return text + "*END\n";
}

// Reads the deck and runs the build phases up to the particle domain.
BuildState read_through_mass_scaling(int deck, int64_t n) {
  const fs::path path = folder() / "particles.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  const std::string text = deck_text(deck, n);
  std::fputs(text.c_str(), f);
  std::fclose(f);
  read_bench_deck(folder(), path, 1 << 24);
  BuildState state;
  build_through_mass_scaling(state);
  return state;
}

// Arguments: deck, requested particles, threads.
void BM_ParticleSetup(benchmark::State& state) {
  const Threads threads(state.range(2));
  const int deck = static_cast<int>(state.range(0));
  const int64_t n = state.range(1);
  double seconds = 0.0;
  int64_t generated = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BuildState build = read_through_mass_scaling(deck, n);
    state.ResumeTiming();
    seconds += seconds_of([&] { build_particles(build); });
    state.PauseTiming();
    generated += ig(kParticleCount);
    db_reset_();
    state.ResumeTiming();
  }
  state.counters["particles"] = static_cast<double>(generated) / state.iterations();
  state.counters["particles_per_s"] = static_cast<double>(generated) / seconds;
}

// The volume estimate alone: the whole-box air sub-domain (one stop test)
// and a small sphere that the estimate refines in its own box.
void BM_VolumeEstimate(benchmark::State& state) {
  const Threads threads(state.range(1));
  const int deck = static_cast<int>(state.range(0));
  BuildState build = read_through_mass_scaling(deck, 1000000);
  build_particles(build);
  ParticleWorkLists lists;
  const int32_t subdomains = deck == kTntInAir ? 2 : 1;
  lists.prepare(subdomains);
  for (int32_t k = 1; k <= subdomains; ++k) {
    lists.order[k - 1] = k;
    lists.codes[k - 1] = k == 1 ? 1001 : 2001;
    lists.id_geometry[2 * (k - 1)] = k;
    lists.id_geometry[2 * (k - 1) + 1] = k == 1 ? 0 : 2;
  }
  pdomain::DomainBox box;
  box.hi = {1.0, 1.0, 1.0};
  pdomain::SortGrid grid;
  grid.nx = db_at(slot::ip_pdomain_idata, 35);
  grid.ny = db_at(slot::ip_pdomain_idata, 36);
  grid.nz = db_at(slot::ip_pdomain_idata, 37);
  for (auto _ : state) pdomain::init_particle_domain_volumes_(lists, box, grid, subdomains);
  db_reset_();
}

void particle_args(benchmark::internal::Benchmark* b) {
  for (int deck : {kAirBox, kTntInAir, kSphLattice})
    for (int64_t n : {100000, 1000000, 10000000})
      for (int threads : {1, 0}) b->Args({deck, n, threads});
}

}  // namespace

BENCHMARK(BM_ParticleSetup)->Apply(particle_args)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_VolumeEstimate)
    ->Args({kAirBox, 1})
    ->Args({kAirBox, 0})
    ->Args({kTntInAir, 1})
    ->Args({kTntInAir, 0})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
