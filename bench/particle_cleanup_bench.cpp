// The fragment clean-up of the SPH particles (sort into the SPH bucket grid,
// fragment labels, sums, removal) per SPH particle.
//
// BM_CleanupShapes, on hand-built particles (lattice spacing 1, smoothing
// length 2.5 spacings as the set-up gives it, about 64 neighbours within h):
//   shape 0, blobs: 8 cubes of n/8 particles each, 4 spacings apart, so every
//     clean-up finds 8 fragments and removes 7 (the particles are put back
//     before the next run, untimed);
//   shape 1, a chain: n particles on a line, one fragment whose frontier
//     holds 2 particles at every step (n/2 steps).
// Arguments: particles, shape, threads (0 = all cores). Counters:
// particles, nanoseconds per SPH particle of one clean-up, and of its bucket
// sort and its labelling timed alone on the same particles.
//
// BM_CleanupAgainstStep: a water block filling the box (the block of the SPH
// step bench) built through the model build; one clean-up without
// thresholds (one fragment, nothing removed) and one SPH step of the CPU
// path alternated in the same run; counters: microseconds per SPH particle
// of each and their ratio.
//
// Figures on the shared 15-core machine (wall time, nanoseconds per SPH
// particle of one clean-up; labelling and sort alone in brackets), one
// thread, under load 21 to 23 and again under load 64 to 68:
//   blobs 8.0e3: 569 and 594 (labels 470, sort 16);
//   blobs 9.7e4: 681 and 721 (labels 683, sort 15);
//   blobs 1.0e6: 673 and 690 (labels 668, sort 18);
//   chain 1.0e5: 51 and 64 (labels 35, sort 11).
// Linear in the count: the cost per particle is flat from 10^4 to 10^6, and
// the chain, n/2 frontier steps of 2 particles, is cheaper per particle than
// the blobs (each frontier particle reads the labels of the about 400
// particles of its 27 cells at h = 2.5 spacings). Four threads, blobs 1.0e6:
// 330 against 677 on one thread with OMP_WAIT_POLICY=passive under load 19
// to 21; with spinning threads, or under load 64, no gain (the frontier steps
// end in a barrier each, about 40 per blob).
// Against the SPH step of the CPU path (BM_CleanupAgainstStep, the same
// block, alternated in one run), microseconds per SPH particle, clean-up /
// step (ratio), one thread:
//   1.02e4: 0.79 / 4.69 (0.17) under load 22; 0.88 / 5.42 (0.16) under 64;
//   1.02e5: 0.63 / 5.28 (0.12) under load 22; 0.80 / 5.88 (0.14) under 64;
// four threads under load 22: 1.02e4 0.77 / 2.22 (0.35); 1.02e5 0.49 / 2.08
// (0.24). A clean-up in every cycle costs an eighth to a sixth of the SPH
// step on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "globals.h"
#include "model/build/build_internal.h"
#include "particles/domain/particle_cleanup.h"
#include "particles/particle_domain.h"
#include "particles/sph/particle_sph.h"
#include "particles_entry.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

struct Particles {
  int32_t n = 0;
  std::vector<int32_t> idata = std::vector<int32_t>(100, 0);
  std::vector<float> rdata = std::vector<float>(100, 0.0f);
  std::vector<int32_t> leak, scratch;
  std::vector<float> coord, velo, mass, cmat;
  pdomain::SphFragmentWork work;

  explicit Particles(int32_t count) : n(count) {
    idata[3] = n;
    for (int c = 0; c < 3; ++c) {
      rdata[c] = -1e7f;
      rdata[3 + c] = 1e7f;
    }
    leak.assign(n, 0);
    coord.assign(4 * static_cast<size_t>(n), 0.0f);
    velo.assign(4 * static_cast<size_t>(n), 0.0f);
    mass.assign(n, 1.0f);
    cmat.assign(3 * static_cast<size_t>(n), 2.5f);
    scratch.assign(6 * static_cast<size_t>(n) + 8, 0);
  }
  void place(int32_t l, double x, double y, double z) {
    float* p = &coord[4 * static_cast<size_t>(l - 1)];
    p[0] = static_cast<float>(x);
    p[1] = static_cast<float>(y);
    p[2] = static_cast<float>(z);
  }
  void sort() {
    int32_t ns = n;
    pdomain::particle_sph_bucket_sort_(idata.data(), rdata.data(), coord.data(), leak.data(),
                                       cmat.data(), scratch.data(), scratch.data() + 5 * int64_t{n},
                                       ns);
  }
  int64_t cleanup() {
    sort();
    const pdomain::SphGrid g = pdomain::sph_grid(idata.data(), rdata.data(), scratch.data(), n);
    return pdomain::particle_sph_cleanup_1_(g, coord.data(), velo.data(), mass.data(), leak.data(),
                                            cmat.data(), 0, n, {}, work);
  }
};

Particles blobs(int64_t requested) {
  const int32_t side = std::max<int32_t>(2, static_cast<int32_t>(std::cbrt(requested / 8.0)));
  Particles p(8 * side * side * side);
  int32_t l = 1;
  for (int b = 0; b < 8; ++b) {
    const double origin[3] = {(b & 1) * (side + 4.0), ((b >> 1) & 1) * (side + 4.0),
                              ((b >> 2) & 1) * (side + 4.0)};
    for (int32_t k = 0; k < side; ++k)
      for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i)
          p.place(l++, origin[0] + i, origin[1] + j, origin[2] + k);
  }
  return p;
}

Particles chain(int64_t requested) {
  Particles p(static_cast<int32_t>(requested));
  for (int32_t l = 1; l <= p.n; ++l) p.place(l, l, 0.0, 0.0);
  return p;
}

// Arguments: particles, shape (0 blobs, 1 chain), threads.
void BM_CleanupShapes(benchmark::State& state) {
  Particles p = state.range(1) == 0 ? blobs(state.range(0)) : chain(state.range(0));
  const Threads threads(state.range(2));
  int64_t removed = 0;
  double seconds = 0.0, sort = 0.0, labels = 0.0;
  for (auto _ : state) {
    std::fill(p.leak.begin(), p.leak.end(), 0);
    seconds += seconds_of([&] { removed = p.cleanup(); });
    // The sort and the labels alone, on the same particles.
    std::fill(p.leak.begin(), p.leak.end(), 0);
    sort += seconds_of([&] { p.sort(); });
    const pdomain::SphGrid g =
        pdomain::sph_grid(p.idata.data(), p.rdata.data(), p.scratch.data(), p.n);
    labels += seconds_of([&] {
      pdomain::particle_sph_fragments_(g, p.coord.data(), p.leak.data(), p.cmat.data(), 0, p.n,
                                       p.work);
    });
  }
  state.counters["particles"] = p.n;
  state.counters["removed"] = static_cast<double>(removed);
  const double per = 1e9 / (static_cast<double>(state.iterations()) * p.n);
  state.counters["ns_per_particle"] = seconds * per;
  state.counters["ns_sort"] = sort * per;
  state.counters["ns_labels"] = labels * per;
}
BENCHMARK(BM_CleanupShapes)
    ->ArgsProduct({{10000, 100000, 1000000}, {0}, {1, 4}})
    ->Args({100000, 1, 1})
    ->Args({100000, 1, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

const fs::path& folder() {
  static const ScratchFolder f("kestrom_particle_cleanup_bench");
  return f.path();
}

// The water block of the SPH step bench, at rest under 1 MPa.
void build_sph_block(int64_t n) {
  const fs::path path = folder() / "sph.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  const std::string text =
      "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0\n*MAT_FLUID\n\"water\"\n"
      "1, 1000.0, 2.2e9, 1.0e-3, -1.0e5, 0, 0\n0.0\n*PARTICLE_DOMAIN\n0, 0, " +
      std::to_string(n) +
      "\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n1, 1, 1, 1, 1, 1\n0.0, 0, 0\n"
      "*PARTICLE_SPH\n\"water\"\n1, 0\n1                            0\n0.0\n0.0\n"
      "*FUNCTION\n5\n-1.0e6\n*INITIAL_STRESS_FUNCTION\n"
      "        -9         1         5         5         5         0         0         0\n"
      "         0\n*END\n";
  std::fputs(text.c_str(), f);
  std::fclose(f);
  read_bench_deck(folder(), path, 1 << 26);
  BuildState state;
  build_through_mass_scaling(state);
  build_particles(state);
}

// Arguments: requested particles, threads.
void BM_CleanupAgainstStep(benchmark::State& state) {
  build_sph_block(state.range(0));
  const Threads threads(state.range(1));
  rg(kCurrentTime) = 0.0;
  rg(kTimeStep) = rg(kPreviousTimeStep) =
      rg(kParticleTimeStep) < 1e19 ? rg(kParticleTimeStep) : 1e-7;
  const double none[3] = {0.0, 0.0, 0.0};
  double dev = 0, vol = 0, visc = 0, work = 0;
  pdomain::particle_sph_(dev, vol, visc, work, 1);  // reference densities, untimed
  double cleanup = 0.0, step = 0.0;
  for (auto _ : state) {
    cleanup += seconds_of([&] { pdomain::particle_sph_cleanup_(0.0, 0.0, 0.0, none); });
    step += seconds_of([&] { pdomain::particle_sph_(dev, vol, visc, work, 1); });
  }
  const double n_sph = pdomain::kind_ranges(db_view(slot::ip_pdomain_idata).data()).n_sph;
  const double per = 1e6 / (static_cast<double>(state.iterations()) * n_sph);
  state.counters["sph_particles"] = n_sph;
  state.counters["us_cleanup"] = cleanup * per;
  state.counters["us_sph_step"] = step * per;
  state.counters["cleanup_over_step"] = cleanup / step;
  db_reset_();
}
BENCHMARK(BM_CleanupAgainstStep)
    ->ArgsProduct({{10000, 100000}, {1, 4}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
