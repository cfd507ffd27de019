// The CPU particle step on closed boxes of particles: air, soil and a mixed
// box (half air, half soil) of 1 m3 with reflecting faces, 10^4 to 10^6
// requested particles; and the SPH step by stage on a block of water. The set-up runs untimed; each
// timed cycle is one particle step at the particles' own time step. Last argument: threads (0 = all
// cores). Counters: particles, microseconds per particle-cycle, particle-cycles per second per
// core, the share of the sequential partner search (timed alone on the same grid) and the bytes of
// particle arrays one particle-cycle reads or writes.
//
// Figures on the shared 15-core machine (wall time, load average 40 to 46
// while they were taken, so the all-core runs say nothing; 168 bytes per
// particle-cycle):
//   air 1.02e4, one thread: 0.46 us per particle-cycle (2.2e6 per second),
//     partner search 61 %;
//   air 1.02e5, one thread: 0.52 us (1.9e6 per second), search 64 %;
//   air 1.02e6, one thread: 0.49 us (2.04e6 per second), search 87 %;
//     all cores 0.88 us under load 46;
//   soil 1.02e5 and mixed 1.02e5, one thread: 0.13 and 0.12 us (the soil
//     pair forces are not in these figures until they are built).
//
// The SPH step (BM_SphStep) on a water block filling the box at the default
// smoothing length (2.5 spacings, about 64 neighbours within h), microseconds
// per SPH particle-cycle by stage, taken under load 40 to 53:
//   1.02e4, one thread: 14.3 (neighbour lists 3.8, density 2.3, gradient
//     2.6, forces 5.4, shifting 0.6, artificial stress 0.23, sort 0.03);
//   1.02e5, one thread: 16.5 (lists 3.7, density 2.8, gradient 3.2, forces
//     6.1, shifting 0.7);
//   1.02e6, one thread: 16.0 (lists 3.4, density 2.6, gradient 3.2, forces
//     6.0, shifting 0.6);
//   1.02e5, all cores under load 48: 10.0.
// The target of 2.5 us per SPH particle-cycle on one core is not met: the
// pair stages evaluate each pair from both partners (the lower partner
// gathers in the order of one loop over the particles), and every neighbour
// reads its values from eight separate arrays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "globals.h"
#include "model/build_internal.h"
#include "particles/particle_domain.h"
#include "particles/particle_sph.h"
#include "scratch_build.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const ScratchFolder f("kestrom_particles_bench");
  return f.path();
}

// kind 0 air, 1 soil, 2 half of each (air above z = 0.5, soil below).
std::string deck_text(int64_t n, int kind) {
  std::string t = "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0\n*PARTICLE_DOMAIN\n0, 0, " +
                  std::to_string(n) +
                  "\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n1, 1, 1, 1, 1, 1\n0.0, 0, 0\n";
  if (kind == 2) t += "*GEOMETRY_BOX\n\"lower\"\n2, 0\n0.0, 0.0, 0.0, 1.0, 1.0, 0.5\n";
  if (kind != 1) t += "*PARTICLE_AIR\n\"air\"\n1, 0\nAIR                          0\n0.0\n0.0\n";
  if (kind != 0)
    t += std::string("*PARTICLE_SOIL\n\"soil\"\n2, 0\nDRY                          ") +
         (kind == 2 ? "2" : "0") + "\n0.0\n0.0\n";
  return t + "*END\n";
}

void build_box(int64_t n, int kind) {
  const fs::path path = folder() / "box.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  const std::string text = deck_text(n, kind);
  std::fputs(text.c_str(), f);
  std::fclose(f);
  read_bench_deck(folder(), path, 1 << 26);
  BuildState state;
  build_through_mass_scaling(state);
  build_particles(state);
}

// Bytes of the particle arrays one particle-cycle touches: position,
// velocity and force (16 each), mass, radius, internal energy, ratio,
// removal, activity and collision flags (4 each), the two bucket lists (8),
// read or written about twice each over the stages of the step.
constexpr double kBytesPerParticleCycle = 2.0 * (3 * 16 + 7 * 4 + 8);

void step_once() {
  pdomain::ParticleArrays a = pdomain::bind_particle_arrays();
  int32_t n_soil = 0;
  rg(kParticleTimeStep) = 1e20;
  pdomain::particle_domain_pp_(a, ig(kParticleContactListLength), n_soil);
  const double dt = rg(kParticleTimeStep);
  rg(kCurrentTime) += rg(kTimeStep);
  rg(kPreviousTimeStep) = rg(kTimeStep);
  rg(kTimeStep) = dt;
}

// Arguments: requested particles, kind, threads.
void BM_ParticleStep(benchmark::State& state) {
  const int64_t requested = state.range(0);
  build_box(requested, static_cast<int>(state.range(1)));
  const Threads threads(state.range(2));
  rg(kCurrentTime) = 0.0;
  rg(kTimeStep) = rg(kPreviousTimeStep) = rg(kParticleTimeStep);
  rg(kAsciiInterval) = 1e20;
  const int32_t n = ig(kParticleCount);
  const int cycles = requested >= 1000000 ? 5 : 20;
  step_once();  // first cycle untimed
  double seconds = 0.0, search = 0.0;
  for (auto _ : state) {
    seconds += seconds_of([&] {
      for (int c = 0; c < cycles; ++c) step_once();
    });
    // The partner search alone on a fresh grid of the same particles.
    pdomain::ParticleArrays a = pdomain::bind_particle_arrays();
    pdomain::BucketGrid grid;
    pdomain::particle_domain_bucket_sort_(1, n, a.coord, a.ptr_pbuk, a.pbuk, a.leak, 0, grid.lower,
                                          grid.upper, grid.d[0], grid.d[1], grid.d[2], grid.n[0],
                                          grid.n[1], grid.n[2]);
    grid.ptr_pbuk = a.ptr_pbuk;
    grid.pbuk = a.pbuk;
    pdomain::ParticleScans scans;
    for (int32_t i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) {
        scans.vmin[k] = std::min(scans.vmin[k], double{a.velo[4 * i + k]});
        scans.vmax[k] = std::max(scans.vmax[k], double{a.velo[4 * i + k]});
        scans.r_max = std::max(scans.r_max, double{a.rad[i]});
      }
    pdomain::PressureGrid none;
    search += seconds_of([&] {
      pdomain::particle_domain_gas_collisions_(a, grid, scans, none, rg(kPreviousTimeStep),
                                               rg(kCurrentTime));
    });
    for (int32_t i = 0; i < n; ++i) a.collide[i] = 0;
  }
  const double per_cycle = seconds / (static_cast<double>(state.iterations()) * cycles);
  const double particle_cycles = static_cast<double>(n);
  const int cores = state.range(2) > 0 ? static_cast<int>(state.range(2)) : omp_get_num_procs();
  state.counters["particles"] = particle_cycles;
  state.counters["us_per_particle_cycle"] = 1e6 * per_cycle / particle_cycles;
  state.counters["particle_cycles_per_s_per_core"] = particle_cycles / per_cycle / cores;
  state.counters["search_share"] = search / static_cast<double>(state.iterations()) / per_cycle;
  state.counters["bytes_per_particle_cycle"] = kBytesPerParticleCycle;
  db_reset_();
}

// ---- The SPH step ------------------------------------------------------------------------
// A block of water (MAT_FLUID) filling the 1 m3 box at the default smoothing
// length, at rest under a uniform pressure of 1 MPa so that every stage has
// work; each stage of the SPH step is timed on its own over the same cycles.
std::string sph_deck_text(int64_t n) {
  return "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0\n*MAT_FLUID\n\"water\"\n"
         "1, 1000.0, 2.2e9, 1.0e-3, -1.0e5, 0, 0\n0.0\n*PARTICLE_DOMAIN\n0, 0, " +
         std::to_string(n) +
         "\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n1, 1, 1, 1, 1, 1\n0.0, 0, 0\n"
         "*PARTICLE_SPH\n\"water\"\n1, 0\n1                            0\n0.0\n0.0\n"
         "*FUNCTION\n5\n-1.0e6\n*INITIAL_STRESS_FUNCTION\n"
         "        -9         1         5         5         5         0         0         0\n"
         "         0\n*END\n";
}

void build_sph_block(int64_t n) {
  const fs::path path = folder() / "sph.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  const std::string text = sph_deck_text(n);
  std::fputs(text.c_str(), f);
  std::fclose(f);
  read_bench_deck(folder(), path, 1 << 26);
  BuildState state;
  build_through_mass_scaling(state);
  build_particles(state);
}

// Arguments: requested particles, threads.
void BM_SphStep(benchmark::State& state) {
  const int64_t requested = state.range(0);
  build_sph_block(requested);
  const Threads threads(state.range(1));
  rg(kCurrentTime) = 0.0;
  rg(kTimeStep) = rg(kPreviousTimeStep) =
      rg(kParticleTimeStep) < 1e19 ? rg(kParticleTimeStep) : 1e-7;
  rg(kAsciiInterval) = 1e20;
  step_once();  // first cycle untimed (reference densities)
  const int cycles = requested >= 1000000 ? 3 : 10;
  // Sort, density, gradient, stress, artificial stress, forces, shifting, the
  // whole step, neighbour lists.
  double stage[9] = {};
  int32_t n_sph = 0;
  for (auto _ : state) {
    for (int c = 0; c < cycles; ++c) {
      pdomain::SphStepArrays a = pdomain::bind_sph_step();
      n_sph = a.n_sph;
      pdomain::SphEnergies e;
      int32_t ns = a.n_sph;
      stage[0] += seconds_of([&] {
        pdomain::particle_sph_bucket_sort_(a.idata, a.rdata, a.coord, a.leak, a.cmat_sph, a.start,
                                           a.list, ns);
      });
      pdomain::SphNeighbours nb;
      stage[8] += seconds_of([&] { pdomain::particle_sph_neighbours_(a, nb); });
      stage[1] += seconds_of([&] { pdomain::particle_sph_density_(a); });
      stage[2] += seconds_of([&] { pdomain::particle_sph_velgrad_(a); });
      stage[3] += seconds_of([&] { pdomain::particle_sph_stress_(a); });
      stage[4] += seconds_of([&] { pdomain::particle_sph_astress_(a); });
      stage[5] += seconds_of([&] { pdomain::particle_sph_force_(a, e); });
      stage[6] += seconds_of([&] { pdomain::particle_sph_tmp_(a); });
      // The whole SPH step as the particle step calls it.
      double dev = 0, vol = 0, visc = 0, work = 0;
      stage[7] += seconds_of([&] { pdomain::particle_sph_(dev, vol, visc, work, 1); });
    }
  }
  const double per = 1e6 / (static_cast<double>(state.iterations()) * cycles * n_sph);
  static constexpr const char* kNames[9] = {
      "us_sort",      "us_density", "us_gradient", "us_stress",
      "us_astress",   "us_forces",  "us_shifting", "us_per_sph_particle_cycle",
      "us_neighbours"};
  state.counters["sph_particles"] = n_sph;
  for (int k = 0; k < 9; ++k) state.counters[kNames[k]] = stage[k] * per;
  db_reset_();
}

}  // namespace

BENCHMARK(BM_SphStep)
    ->ArgNames({"n", "threads"})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_ParticleStep)
    ->ArgNames({"n", "kind", "threads"})
    ->Args({10000, 0, 1})
    ->Args({100000, 0, 1})
    ->Args({1000000, 0, 1})
    ->Args({1000000, 0, 0})
    ->Args({100000, 1, 1})
    ->Args({100000, 2, 1})
    ->Args({100000, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
