// Cost of the trim-line location of a point on a face along a direction: 10^6
// points on cubic faces (16-node quadrilaterals bent to a cylinder, along a
// fixed direction and along the node normals; 10-node triangles along the
// node normals). Counter "ns_per_location": nanoseconds per location, one
// core.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "mesh/trim/trim_lines.h"

namespace {

constexpr double kRadius = 2.5;

// Node positions of the cubic faces on the cylinder about the y axis and
// their radial unit normals.
struct CubicFace {
  int32_t type;
  std::vector<double> x, d;
  std::vector<int32_t> nodes;
  explicit CubicFace(int32_t t) : type(t) {
    const double b = 1.0 / 3.0;
    std::vector<std::array<double, 2>> q;
    if (t == 6) {
      const double u[4] = {-1.0, -b, b, 1.0};
      const int ij[16][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {1, 0}, {2, 0}, {3, 1}, {3, 2},
                             {2, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 1}, {2, 1}, {2, 2}, {1, 2}};
      for (const auto& k : ij) q.push_back({u[k[0]], u[k[1]]});
    } else {
      // Area coordinates (L1, L2) of the 10-node triangle.
      const double a = 2.0 / 3.0;
      q = {{1, 0}, {0, 1}, {0, 0}, {a, b}, {b, a}, {0, a}, {0, b}, {b, 0}, {a, 0}, {b, b}};
      for (auto& p : q) p = {2.0 * p[0] - 1.0, 2.0 * p[1] - 1.0};
    }
    for (const auto& p : q) {
      const double angle = 0.4 * p[0];
      x.insert(x.end(), {kRadius * std::sin(angle), 0.6 * p[1], kRadius * std::cos(angle)});
      d.insert(d.end(), {std::sin(angle), 0.0, std::cos(angle)});
      nodes.push_back(static_cast<int32_t>(nodes.size()) + 1);
    }
  }
};

// Points spread over and above the face.
std::vector<std::array<double, 3>> points(int count) {
  std::vector<std::array<double, 3>> p(count);
  for (int k = 0; k < count; ++k) {
    const double s = -0.8 + 1.6 * ((k * 37) % 101) / 100.0, t = -0.8 + 1.6 * ((k * 53) % 97) / 96.0;
    const double r = kRadius + 0.3 * std::sin(0.1 * k);
    p[k] = {r * std::sin(0.2 * s), 0.3 * t, r * std::cos(0.2 * s)};
  }
  return p;
}

void locate(benchmark::State& state, int32_t type, int32_t fixed) {
  const CubicFace face(type);
  const TrimFace view{face.x, face.d, face.nodes.data(), face.type};
  const std::vector<std::array<double, 3>> p = points(1024);
  const double d0[3] = {0.1, 0.0, 0.995};
  constexpr int kPerIteration = 1000000;
  double sum = 0.0;
  for (auto _ : state) {
    for (int k = 0; k < kPerIteration; ++k) {
      double pt[3] = {0, 0, 0}, t = 0.0, n[16], r = 0.0;
      trim_face_parloc_(view, p[k & 1023].data(), d0, pt, t, n, fixed, r);
      sum += t;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_location"] =
      benchmark::Counter(1e-9 * kPerIteration * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CubicQuadFixed(benchmark::State& s) {
  locate(s, 6, 1);
}
void BM_CubicQuadNormals(benchmark::State& s) {
  locate(s, 6, 0);
}
void BM_CubicTriangleNormals(benchmark::State& s) {
  locate(s, 5, 0);
}
BENCHMARK(BM_CubicQuadFixed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CubicQuadNormals)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CubicTriangleNormals)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
