// Makes the pre-packed sphere set of the particle generator: 10,000
// non-overlapping spheres in the periodic unit cube (so that cubes tiled side
// by side join without overlap), total sphere volume 0.626, radii in
// [0.0239, 0.0257] with the first radius 0.024485.
//
// Packing from a fixed seed: random centres at full size, then the overlap
// energy (half the squared overlap of every pair, minimum-image distances)
// minimised by FIRE (damped dynamics with velocity mixing) until no pair
// overlaps. Below the jamming fraction (about 0.64) the minimum has zero
// energy, so the spheres end apart.
//
//   g++ -O2 -std=c++20 -fopenmp make_packed_cube.cpp -o make_packed_cube
//   ./make_packed_cube > ../../src/particles/setup/packed_cube_data.inc
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kN = 10000;
constexpr double kRmin = 0.0239, kRmax = 0.0257, kFirst = 0.024485, kFraction = 0.626;
constexpr int kCells = 19;  // cell edge 1/19 > 2 kRmax

double sphere_sum(const std::vector<double>& r) {
  double s = 0.0;
  for (double x : r) s += 4.0 / 3.0 * std::numbers::pi * x * x * x;
  return s;
}

// Radii a + (b - a) u^k with k chosen so that the spheres fill kFraction.
std::vector<double> radii(std::mt19937_64& g) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> base(kN);
  for (double& x : base) x = u(g);
  auto make = [&](double k) {
    std::vector<double> r(kN);
    r[0] = kFirst;
    for (int i = 1; i < kN; ++i) r[i] = kRmin + (kRmax - kRmin) * std::pow(base[i], k);
    return r;
  };
  double lo = 0.1, hi = 10.0;  // larger k, smaller spheres
  for (int it = 0; it < 200; ++it) {
    const double k = 0.5 * (lo + hi);
    (sphere_sum(make(k)) > kFraction ? lo : hi) = k;
  }
  return make(0.5 * (lo + hi));
}

double wrap(double d) {
  return d - std::round(d);
}

struct Packing {
  std::vector<std::array<double, 3>> x;
  std::vector<double> r;
  std::vector<int> start, list;  // cell c holds list[start[c] .. start[c + 1])

  int cell_index(int i, int j, int k) const {
    auto m = [](int a) { return (a % kCells + kCells) % kCells; };
    return m(i) + kCells * (m(j) + kCells * m(k));
  }
  int cell_of(int p) const {
    int c[3];
    for (int a = 0; a < 3; ++a) c[a] = std::min(kCells - 1, static_cast<int>(x[p][a] * kCells));
    return cell_index(c[0], c[1], c[2]);
  }
  void sort() {
    const int m = kCells * kCells * kCells;
    start.assign(m + 1, 0);
    list.assign(kN, 0);
    for (int p = 0; p < kN; ++p) ++start[cell_of(p) + 1];
    for (int c = 0; c < m; ++c) start[c + 1] += start[c];
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int p = 0; p < kN; ++p) list[fill[cell_of(p)]++] = p;
  }
  template <class F>
  void neighbours(int p, F&& f) const {
    int c[3];
    for (int a = 0; a < 3; ++a) c[a] = std::min(kCells - 1, static_cast<int>(x[p][a] * kCells));
    for (int di = -1; di <= 1; ++di)
      for (int dj = -1; dj <= 1; ++dj)
        for (int dk = -1; dk <= 1; ++dk) {
          const int cell = cell_index(c[0] + di, c[1] + dj, c[2] + dk);
          for (int k = start[cell]; k < start[cell + 1]; ++k) f(list[k]);
        }
  }
  // Forces of the overlap energy at radius scale s; returns the largest
  // overlap.
  double forces(double s, std::vector<std::array<double, 3>>& f) {
    sort();
    f.assign(kN, {0.0, 0.0, 0.0});
    double worst = 0.0;
#pragma omp parallel for schedule(static) reduction(max : worst)
    for (int p = 0; p < kN; ++p) {
      neighbours(p, [&](int q) {
        if (q == p) return;
        double d[3], d2 = 0.0;
        for (int a = 0; a < 3; ++a) {
          d[a] = wrap(x[q][a] - x[p][a]);
          d2 += d[a] * d[a];
        }
        const double contact = s * (r[p] + r[q]);
        if (d2 >= contact * contact) return;
        const double dist = std::sqrt(d2);
        const double overlap = contact - dist;
        worst = std::max(worst, overlap);
        for (int a = 0; a < 3; ++a) f[p][a] -= overlap * d[a] / std::max(dist, 1e-12);
      });
    }
    return worst;
  }
  // Smallest gap d - (ri + rj) over all pairs (negative: overlap).
  double smallest_gap() {
    sort();
    double gap = 1.0;
    for (int p = 0; p < kN; ++p)
      neighbours(p, [&](int q) {
        if (q == p) return;
        double d2 = 0.0;
        for (int a = 0; a < 3; ++a) {
          const double d = wrap(x[q][a] - x[p][a]);
          d2 += d * d;
        }
        gap = std::min(gap, std::sqrt(d2) - (r[p] + r[q]));
      });
    return gap;
  }
};

}  // namespace

int main() {
  std::mt19937_64 g(20240611);
  Packing pk;
  pk.r = radii(g);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  pk.x.resize(kN);
  for (auto& p : pk.x) p = {u(g), u(g), u(g)};
  // FIRE on spheres enlarged by a small margin; it stops once every overlap
  // of the enlarged spheres is below 40 % of the margin, so that the true
  // spheres stand apart by more than the rounding of the stored values.
  const double scale = 1.0 + 2e-5, enough = 0.4 * 2e-5 * 2.0 * kRmin;
  std::vector<std::array<double, 3>> f, v(kN, {0.0, 0.0, 0.0});
  double dt = 0.1, alpha = 0.1;
  int since_negative = 0;
  for (int it = 0; it < 2000000; ++it) {
    const double worst = pk.forces(scale, f);
    if (it % 1000 == 0) std::fprintf(stderr, "step %d overlap %.3e dt %.2e\n", it, worst, dt);
    if (worst < enough) break;
    double power = 0.0, vn = 0.0, fn = 0.0;
    for (int p = 0; p < kN; ++p)
      for (int a = 0; a < 3; ++a) {
        power += f[p][a] * v[p][a];
        vn += v[p][a] * v[p][a];
        fn += f[p][a] * f[p][a];
      }
    vn = std::sqrt(vn);
    fn = std::sqrt(fn);
    if (power > 0.0) {
      for (int p = 0; p < kN; ++p)
        for (int a = 0; a < 3; ++a)
          v[p][a] = (1.0 - alpha) * v[p][a] + alpha * vn * f[p][a] / std::max(fn, 1e-300);
      if (++since_negative > 5) {
        dt = std::min(dt * 1.1, 1.0);
        alpha *= 0.99;
      }
    } else {
      since_negative = 0;
      dt *= 0.5;
      alpha = 0.1;
      for (auto& w : v) w = {0.0, 0.0, 0.0};
    }
    for (int p = 0; p < kN; ++p)
      for (int a = 0; a < 3; ++a) {
        v[p][a] += dt * f[p][a];
        pk.x[p][a] += dt * v[p][a];
        pk.x[p][a] -= std::floor(pk.x[p][a]);
      }
  }
  const double gap = pk.smallest_gap();
  std::fprintf(stderr, "fraction %.6f smallest gap %.3e\n", sphere_sum(pk.r), gap);
  if (gap <= 0.0) return 1;
  std::printf("// Made by scripts/packed_cube/make_packed_cube.cpp; do not edit.\n");
  for (int p = 0; p < kN; ++p)
    std::printf("{%.9ef, %.9ef, %.9ef, %.9ef},\n", pk.x[p][0], pk.x[p][1], pk.x[p][2], pk.r[p]);
  return 0;
}
