// Cost of the per-integration-point kinematics: polar decomposition of the
// deformation gradient followed by the strain increment, as every solid
// element family calls them once per integration point and cycle: from
// scratch with the previous inverse stretch given, and started from the
// previous stretch with the previous inverse formed from it (as the element
// stages run them).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "numerics.h"

namespace {

constexpr size_t kPoints = 4096;  // a power of two

struct Point {
  double f[9];    // deformation gradient of this cycle
  double u0[6];   // stretch of the previous cycle
  double ui0[6];  // inverse stretch of the previous cycle
};

// Deformation gradients R (I + E) with rotations of any angle and strains up
// to about 20 %, and the previous cycle's stretch from a slightly smaller
// deformation.
std::vector<Point> make_points() {
  std::mt19937_64 engine(42);
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  std::vector<Point> points(kPoints);
  for (Point& p : points) {
    double axis[3] = {unit(engine), unit(engine), unit(engine)};
    double length;
    normalize_(axis, length);
    const double angle = 3.14159 * unit(engine);
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    double r[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i + 3 * j] = t * axis[i] * axis[j] + (i == j ? c : 0.0);
    r[5] += s * axis[0], r[7] -= s * axis[0];
    r[6] += s * axis[1], r[2] -= s * axis[1];
    r[1] += s * axis[2], r[3] -= s * axis[2];
    double strain[9];
    for (double& e : strain) e = 0.1 * unit(engine);
    double previous[9], rot[9], u[6];
    for (int step = 0; step < 2; ++step) {
      const double scale = step == 0 ? 0.99 : 1.0;
      double g[9];
      for (int k = 0; k < 9; ++k) g[k] = scale * strain[k] + (k % 4 == 0 ? 1.0 : 0.0);
      double* out = step == 0 ? previous : p.f;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          out[i + 3 * j] = 0.0;
          for (int k = 0; k < 3; ++k) out[i + 3 * j] += r[i + 3 * k] * g[k + 3 * j];
        }
    }
    polar_decomposition_(previous, rot, u, p.ui0);
    for (int k = 0; k < 6; ++k) p.u0[k] = u[k];
  }
  return points;
}

const std::vector<Point>& points() {
  static const std::vector<Point> data = make_points();
  return data;
}

// One call pair per iteration, cycling through the points.
void BM_PolarAndStrainIncrement(benchmark::State& state) {
  const std::vector<Point>& data = points();
  size_t i = 0;
  for (auto _ : state) {
    const Point& p = data[i];
    double r[9], u[6], ui[6], de[6];
    polar_decomposition_(p.f, r, u, ui);
    strain_increment_(u, p.u0, ui, p.ui0, de);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(de);
    i = (i + 1) & (kPoints - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PolarAndStrainIncrement);

// An element-loop-like sweep over all points, writing the rotations and
// increments to arrays: point(p, rotation, increment) per point.
template <class PointStep>
void time_sweep(benchmark::State& state, PointStep point) {
  const std::vector<Point>& data = points();
  std::vector<std::array<double, 9>> rotations(kPoints);
  std::vector<std::array<double, 6>> increments(kPoints);
  for (auto _ : state) {
    for (size_t i = 0; i < kPoints; ++i) point(data[i], rotations[i].data(), increments[i].data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.counters["ns_per_point"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kPoints),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PolarAndStrainIncrementSweep(benchmark::State& state) {
  time_sweep(state, [](const Point& p, double* r, double* de) {
    double u[6], ui[6];
    polar_decomposition_(p.f, r, u, ui);
    strain_increment_(u, p.u0, ui, p.ui0, de);
  });
}
BENCHMARK(BM_PolarAndStrainIncrementSweep);

// The same sweep as the element stages run it now: the polar decomposition
// started from the previous stretch, the previous inverse stretch formed from
// the previous stretch instead of read.
void BM_PolarFromPreviousAndStrainIncrementSweep(benchmark::State& state) {
  time_sweep(state, [](const Point& p, double* r, double* de) {
    double u[6], ui[6], p0[6];
    numerics_detail::symmetric_inverse(p.u0, p0);
    polar_decomposition_from_(p.f, p.u0, r, u, ui);
    strain_increment_(u, p.u0, ui, p0, de);
  });
  const std::vector<Point>& data = points();
  // Points that took the route from the previous stretch.
  int near = 0;
  for (const Point& p : data) {
    double e[6], u[6], ui[6];
    numerics_detail::green_strain_twice(p.f, e);
    near += numerics_detail::stretch_near<double, bool>(e, p.u0[0] + p.u0[1] + p.u0[2], u, ui);
  }
  state.counters["near_fraction"] = static_cast<double>(near) / kPoints;
}
BENCHMARK(BM_PolarFromPreviousAndStrainIncrementSweep);

// One decomposition per iteration, cycling through the points.
template <class Decompose>
void time_decomposition(benchmark::State& state, Decompose decompose) {
  const std::vector<Point>& data = points();
  size_t i = 0;
  for (auto _ : state) {
    double r[9], u[6], ui[6];
    decompose(data[i], r, u, ui);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(u);
    benchmark::DoNotOptimize(ui);
    i = (i + 1) & (kPoints - 1);
  }
}

void BM_PolarFromPrevious(benchmark::State& state) {
  time_decomposition(state, [](const Point& p, double* r, double* u, double* ui) {
    polar_decomposition_from_(p.f, p.u0, r, u, ui);
  });
}
BENCHMARK(BM_PolarFromPrevious);

void BM_SymmetricInverse(benchmark::State& state) {
  const std::vector<Point>& data = points();
  size_t i = 0;
  for (auto _ : state) {
    double p0[6];
    numerics_detail::symmetric_inverse(data[i].u0, p0);
    benchmark::DoNotOptimize(p0);
    i = (i + 1) & (kPoints - 1);
  }
}
BENCHMARK(BM_SymmetricInverse);

void BM_PolarDecomposition(benchmark::State& state) {
  time_decomposition(state, [](const Point& p, double* r, double* u, double* ui) {
    polar_decomposition_(p.f, r, u, ui);
  });
}
BENCHMARK(BM_PolarDecomposition);

void BM_StrainIncrement(benchmark::State& state) {
  const std::vector<Point>& data = points();
  size_t i = 0;
  for (auto _ : state) {
    const Point& p = data[i];
    const Point& q = data[(i + 1) & (kPoints - 1)];
    double de[6];
    strain_increment_(q.u0, p.u0, q.ui0, p.ui0, de);
    benchmark::DoNotOptimize(de);
    i = (i + 1) & (kPoints - 1);
  }
}
BENCHMARK(BM_StrainIncrement);

void BM_EigenSymmetric(benchmark::State& state) {
  const std::vector<Point>& data = points();
  size_t i = 0;
  for (auto _ : state) {
    double values[3], vectors[9];
    eigen_3x3_symm_(data[i].u0, values, vectors);
    benchmark::DoNotOptimize(values);
    benchmark::DoNotOptimize(vectors);
    i = (i + 1) & (kPoints - 1);
  }
}
BENCHMARK(BM_EigenSymmetric);

}  // namespace

BENCHMARK_MAIN();
