// Fragment search and statistics of the SPH particles (sph_fragments::find)
// per particle, for 1e5 particles grouped into 1, 100 and 1e4 fragments:
// cubic lattices of spacing 1 mm whose interaction radius links the face
// neighbours only, the lattices 10 spacings apart. Argument 0: fragments;
// argument 1: threads (0 = all cores). The bucket sort runs once before the
// timing (the output driver sorts for the step anyway). Counter: nanoseconds
// per particle of one call.
// Target: at most 500 ns per particle on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "analyses/particle_sph_fragments.h"
#include "bench_threads.h"
#include "particles/sph/particle_sph.h"

namespace {

constexpr int32_t kParticles = 100000;

struct Domain {
  std::vector<int32_t> idata = std::vector<int32_t>(100, 0), isph = std::vector<int32_t>(100, 0),
                       leak, scratch, num, list;
  std::vector<float> rdata = std::vector<float>(100, 0.0f), coord, velo, hist, cmat, mass, cog,
                     vel, spin, shape;
  std::vector<double> mat = std::vector<double>(200, 0.0);
  sph_fragments::Input in;
  sph_fragments::Output out;
};

// kParticles particles in `fragments` cubic lattices (the last lattice takes
// the remainder), each moving rigidly with its own spin.
Domain lattices(int32_t fragments) {
  Domain d;
  const int32_t per = kParticles / fragments;
  const int32_t edge = static_cast<int32_t>(std::ceil(std::cbrt(static_cast<double>(per))));
  const int32_t across = static_cast<int32_t>(std::ceil(std::cbrt(static_cast<double>(fragments))));
  const float s = 1e-3f, pitch = s * static_cast<float>(edge + 10);
  for (int32_t f = 0; f < fragments; ++f) {
    const int32_t count = f + 1 < fragments ? per : kParticles - per * (fragments - 1);
    const float c[3] = {pitch * static_cast<float>(f % across),
                        pitch * static_cast<float>((f / across) % across),
                        pitch * static_cast<float>(f / (across * across))};
    const int32_t side = static_cast<int32_t>(std::ceil(std::cbrt(static_cast<double>(count))));
    for (int32_t q = 0; q < count; ++q) {
      const float r[3] = {s * static_cast<float>(q % side),
                          s * static_cast<float>((q / side) % side),
                          s * static_cast<float>(q / (side * side))};
      for (int a = 0; a < 3; ++a) d.coord.push_back(c[a] + r[a]);
      d.coord.push_back(0.0f);
      d.velo.push_back(10.0f - 0.3f * r[1]);
      d.velo.push_back(-2.0f + 0.3f * r[0]);
      d.velo.push_back(1.0f);
      d.velo.push_back(1e-6f);
    }
  }
  const int32_t n = kParticles;
  d.idata[3] = n;
  d.idata[pdomain::sph_words::kSubdomains - 1] = 1;
  d.isph[0] = 1, d.isph[2] = 1, d.isph[3] = n;
  d.mat[0] = 7800.0;
  for (int a = 0; a < 3; ++a) d.rdata[a] = -0.01f, d.rdata[3 + a] = pitch * across + 0.01f;
  d.leak.assign(n, 0), d.hist.assign(17 * static_cast<size_t>(n), 0.0f);
  d.cmat.assign(3 * static_cast<size_t>(n), 0.0f);
  for (int32_t i = 0; i < n; ++i)
    d.cmat[pdomain::sph_column(pdomain::kCmatSmoothing, i + 1, n)] = 2.5f * s;
  d.scratch.assign(10 * static_cast<size_t>(n) + 10, 0);
  int32_t ns = n;
  pdomain::particle_sph_bucket_sort_(d.idata.data(), d.rdata.data(), d.coord.data(), d.leak.data(),
                                     d.cmat.data(), d.scratch.data(), d.scratch.data() + 5 * n, ns);
  d.num.assign(n + 1, 0), d.list.assign(n, 0);
  d.mass.assign(n, 0.0f), d.cog.assign(3 * static_cast<size_t>(n), 0.0f);
  d.vel.assign(3 * static_cast<size_t>(n), 0.0f), d.spin.assign(3 * static_cast<size_t>(n), 0.0f);
  d.shape.assign(9 * static_cast<size_t>(n), 0.0f);
  d.in.coord = d.coord.data(), d.in.velo = d.velo.data(), d.in.leak = d.leak.data();
  d.in.hist = d.hist.data(), d.in.cmat_sph = d.cmat.data(), d.in.isph = d.isph.data();
  d.in.subdomains = 1, d.in.mat_parm = d.mat.data(), d.in.n_pre = 0, d.in.n_sph = n;
  d.in.grid = pdomain::sph_grid(d.idata.data(), d.rdata.data(), d.scratch.data(), n);
  d.out = {d.num.data(), d.list.data(), d.mass.data(), d.cog.data(),
           d.vel.data(), d.spin.data(), d.shape.data()};
  return d;
}

void BM_SphFragments(benchmark::State& state) {
  const int32_t fragments = static_cast<int32_t>(state.range(0));
  Domain d = lattices(fragments);
  Threads threads(state.range(1));
  int32_t found = 0;
  for (auto _ : state) {
    found = sph_fragments::find(d.in, d.out);
    benchmark::DoNotOptimize(d.mass.data());
  }
  if (found != fragments) state.SkipWithError("fragment count differs from the lattices");
  state.counters["fragments"] = found;
  state.counters["ns_per_particle"] = benchmark::Counter(
      static_cast<double>(kParticles) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_SphFragments)
    ->ArgsProduct({{1, 100, 10000}, {1, 0}})
    ->ArgNames({"fragments", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
