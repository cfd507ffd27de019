// Cost of the three-axis point-in-polyhedron test of the SPH set-up: random
// points in the box of a triangulated unit sphere, classified along z, x and
// y. Arguments: points, triangles (about), threads (0 = all cores). The
// counter "points/s" counts one point per axis run; "bytes/point" is the data
// streamed per point and run (three coordinates in, one flag out) plus the
// surface's grid, map and triangle records shared out over the points.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "../tests/sph/surfaces.h"
#include "bench_threads.h"
#include "sph/services/sph_services.h"

namespace {

// Latitude count of a sphere of about `triangles` triangles (2 nlat^2).
int latitudes(int64_t triangles) {
  return std::max(4, static_cast<int>(std::lround(std::sqrt(triangles / 4.0))));
}

void BM_InsideTestThreeAxes(benchmark::State& state) {
  const int64_t npts = state.range(0);
  const int nlat = latitudes(state.range(1));
  const Threads threads(state.range(2));
  const sph_test::Surface surface = sph_test::sphere(nlat, 2 * nlat);
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> u(-1.1, 1.1);
  std::vector<double> x(static_cast<size_t>(npts)), y(x.size()), z(x.size());
  for (size_t i = 0; i < x.size(); ++i) x[i] = u(random), y[i] = u(random), z[i] = u(random);
  std::array<std::vector<int32_t>, 3> flags;
  int64_t inside = 0;
  // The test orients the triangles in place; later runs see them oriented.
  sph_test::Surface s = surface;
  for (auto _ : state) {
    sph::inpolyedron_three_axes_(0, s.ntri(), static_cast<int32_t>(npts), s.x, s.y, s.z,
                                 s.triangles, s.nx, s.ny, s.nz, x, y, z, flags);
    inside = 0;
    for (int32_t f : flags[0]) inside += f;
    benchmark::DoNotOptimize(inside);
  }
  const double ntri = surface.ntri(), nodes = static_cast<double>(surface.x.size());
  // Per run: triangle records (80 B), map entries (4 B, about 4 per
  // triangle), box starts (8 B per node-sized box).
  const double shared = ntri * 80.0 + ntri * 4.0 * 4.0 + nodes * 8.0;
  state.counters["triangles"] = ntri;
  state.counters["points/s"] = benchmark::Counter(
      3.0 * static_cast<double>(npts) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["bytes/point"] = 28.0 + shared / static_cast<double>(npts);
  state.counters["inside share"] = static_cast<double>(inside) / static_cast<double>(npts);
}

}  // namespace

BENCHMARK(BM_InsideTestThreeAxes)
    ->ArgsProduct({{10000, 100000, 1000000}, {1000, 10000, 100000}, {1, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
