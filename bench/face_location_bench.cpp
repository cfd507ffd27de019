// Cost of one point location on a face, for each search (along the face
// normal, along the nodal normals with the tied-mesh decision, along the
// nodal normals for rebar contact), each of the six face types, and a point
// that converges (above a curved face) or fails (beyond the face's bounds).
// Counter "per_call": seconds per search.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "face_projection.h"

namespace {

// Parametric positions of the face nodes of each type in face-node order:
// area coordinates (l1, l2) for triangles, (s, t) for quadrilaterals.
std::vector<std::array<double, 2>> parametric_nodes(int32_t type) {
  if (type == 1) return {{1, 0}, {0, 1}, {0, 0}};
  if (type == 3) return {{1, 0}, {0, 1}, {0, 0}, {0.5, 0.5}, {0, 0.5}, {0.5, 0}};
  const double a = 2.0 / 3.0, b = 1.0 / 3.0;
  if (type == 5)
    return {{1, 0}, {0, 1}, {0, 0}, {a, b}, {b, a}, {0, a}, {0, b}, {b, 0}, {a, 0}, {b, b}};
  if (type == 2) return {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  if (type == 4)
    return {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, 0}};
  const double u[4] = {-1.0, -b, b, 1.0};
  const int ij[16][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {1, 0}, {2, 0}, {3, 1}, {3, 2},
                         {2, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 1}, {2, 1}, {2, 2}, {1, 2}};
  std::vector<std::array<double, 2>> out;
  for (const auto& k : ij) out.push_back({u[k[0]], u[k[1]]});
  return out;
}

// Face of the type on the square [0, 10]^2 (quadrilaterals) or the triangle
// (10,0), (0,10), (0,0), its further nodes lifted by 0.5 to curve it; nodal
// normals +z.
struct Face {
  int32_t type;
  std::vector<double> coord, normal;
  std::vector<int32_t> nodes;
  explicit Face(int32_t t) : type(t) {
    const std::vector<std::array<double, 2>> q = parametric_nodes(t);
    const size_t corners = t % 2 ? 3 : 4;
    for (size_t k = 0; k < q.size(); ++k) {
      const double lift = k < corners ? 0.0 : 0.5;
      if (t % 2)
        add(10.0 * q[k][0], 10.0 * q[k][1], lift);
      else
        add(5.0 * (q[k][0] + 1.0), 5.0 * (q[k][1] + 1.0), lift);
    }
  }
  void add(double x, double y, double z) {
    coord.insert(coord.end(), {x, y, z});
    normal.insert(normal.end(), {0.0, 0.0, 1.0});
    nodes.push_back(static_cast<int32_t>(nodes.size()) + 1);
  }
};

// The point: above the face, or far beyond its first edge.
std::array<double, 3> point(int32_t type, bool converging) {
  if (converging)
    return type % 2 ? std::array<double, 3>{3.0, 2.5, 1.0} : std::array<double, 3>{6.5, 3.5, 1.0};
  return {-9.0, 4.0, 0.2};
}

void per_call(benchmark::State& state) {
  state.counters["per_call"] = benchmark::Counter(
      1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PointSearch(benchmark::State& state) {
  const Face f(static_cast<int32_t>(state.range(0)));
  const std::array<double, 3> p = point(f.type, state.range(1) != 0);
  double xi[3], d = 0.0, a = 0.0;
  for (auto _ : state) {
    if (f.type % 2)
      face_parloc_point_tri_(f.coord, p.data(), f.nodes.data(), f.type, xi, d, a, 1);
    else
      face_parloc_point_quad_(f.coord, p.data(), f.nodes.data(), f.type, xi, d, a, 1);
    benchmark::DoNotOptimize(d);
  }
  per_call(state);
}

void MergeSearch(benchmark::State& state) {
  Face f(static_cast<int32_t>(state.range(0)));
  const std::array<double, 3> p = point(f.type, state.range(1) != 0);
  f.add(p[0], p[1], p[2]);
  f.normal.back() = -1.0;
  const int32_t slave = f.nodes.back();
  const double face_normal[3] = {0.0, 0.0, 1.0};
  double xi[3], d = 0.0, n[3], shape[16], gap = 0.0, work = 0.0;
  int32_t inside = 0;
  for (auto _ : state) {
    xi[0] = xi[1] = xi[2] = 0.0;
    d = 0.0;
    face_parloc_merge_(f.coord.data(), p.data(), f.normal.data(), f.nodes.data(), f.type, xi, d, n,
                       shape, inside, slave, gap, 0.5, work, face_normal, 100.0);
    benchmark::DoNotOptimize(d);
  }
  per_call(state);
}

void RebarSearch(benchmark::State& state) {
  const Face f(static_cast<int32_t>(state.range(0)));
  const std::array<double, 3> p = point(f.type, state.range(1) != 0);
  double xi[3], d = 0.0, shape[16], reach = 0.0;
  for (auto _ : state) {
    xi[0] = xi[1] = xi[2] = 0.0;
    d = 0.0;
    rebar_face_parloc_(f.coord.data(), p.data(), f.normal.data(), f.nodes.data(), f.type, xi, d,
                       shape, reach);
    benchmark::DoNotOptimize(reach);
  }
  per_call(state);
}

}  // namespace

BENCHMARK(PointSearch)->ArgsProduct({{1, 2, 3, 4, 5, 6}, {1, 0}})->ArgNames({"type", "converging"});
BENCHMARK(MergeSearch)->ArgsProduct({{1, 2, 3, 4, 5, 6}, {1, 0}})->ArgNames({"type", "converging"});
BENCHMARK(RebarSearch)->ArgsProduct({{1, 2, 3, 4, 5, 6}, {1, 0}})->ArgNames({"type", "converging"});
BENCHMARK_MAIN();
