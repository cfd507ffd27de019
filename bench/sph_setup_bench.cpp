// Cost of the three-axis point-in-polyhedron test of the SPH set-up: random
// points in the box of a triangulated unit sphere, classified along z, x and
// y. Arguments: points, triangles (about), threads (0 = all cores). The
// counter "points/s" counts one point per axis run; "bytes/point" is the data
// streamed per point and run (three coordinates in, one flag out) plus the
// surface's grid, map and triangle records shared out over the points.
//
// The build of three overlapping box rows (both passes: count, then fill)
// of about `particles` particles in all. Arguments: particles, threads (0 =
// all cores). "particles/s" counts the particles of the model once per build;
// "bytes/particle" is what pass 2 writes per particle (identity, position and
// smoothing length, mass, density, energy, part, row, ghost flag and four
// history values).
//
// Part-geometry rows on a model read in process: one particle per element of
// a part of about 10^5 hexahedra ("particles/s"), and the lattice of about
// 10^6 candidates inside a triangulated sphere shell of about 10^4 triangles
// with its three inside runs ("candidates/s").
//
// The 2-D build of a box row next to the plane y = 0 (a ghost for each
// particle within 4h of it) and a disc row, about `particles` particles with
// the ghosts, both passes. Arguments: particles, threads (0 = all cores).
//
// The build of one sphere row and one full pipe row in rings (random turn
// per layer) of about `particles` particles, both passes through the row
// dispatch; the same counters.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../tests/sph/surfaces.h"
#include "bench_threads.h"
#include "block_deck.h"
#include "database.h"
#include "scratch_folder.h"
#include "globals.h"
#include "input/expressions/expr_machine.h"
#include "model_sets.h"
#include "sph/build/sph_fill.h"
#include "sph/build/sph_model_2d.h"
#include "sph/build/sph_row_build.h"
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

// Three boxes along x, each overlapping the one before by a quarter; a
// candidate inside an earlier box is dropped.
void BM_BoxRowsBuild(benchmark::State& state) {
  const double particles = static_cast<double>(state.range(0));
  const Threads threads(state.range(1));
  // Unit cubes: spacing d gives 1/d^3 points per cube.
  const double d = 1.0 / std::round(std::cbrt(particles / 2.5) / 2.0) / 2.0;
  const std::array<std::array<double, 6>, 3> boxes = {{{0.0, 0, 0, 1.0, 1, 1},
                                                      {0.75, 0, 0, 1.75, 1, 1},
                                                      {1.5, 0, 0, 2.5, 1, 1}}};
  std::vector<sph::SphBoxLattice> lattices;
  for (const auto& b : boxes) lattices.push_back(sph::sph_box_lattice_(b, d, d, d, 1006));
  auto rules_of = [&boxes](int row) {
    sph::SphCreationRules r;
    r.earlier_rows = [&boxes, row](const double* x) {
      int32_t n = 0;
      for (int j = 0; j < row; ++j)
        n += x[0] >= boxes[static_cast<size_t>(j)][0] && x[0] <= boxes[static_cast<size_t>(j)][3];
      return n;
    };
    return r;
  };
  int64_t n1 = 0;
  for (auto _ : state) {
    int64_t count = 0;
    float hmax = 0.0f;
    for (int k = 0; k < 3; ++k) {
      sph::SphRowValues row;
      row.row = k + 1;
      row.rho0 = 1000.0f;
      row.mass = sph::sph_cell_mass_(1000.0, lattices[static_cast<size_t>(k)].volume);
      sph::sph_fill_box_(lattices[static_cast<size_t>(k)], rules_of(k), row, 1, nullptr, count,
                         hmax);
    }
    n1 = count;
    const size_t n = static_cast<size_t>(n1);
    std::vector<int32_t> id(n), part(n), geo(n), ghost(n), fail(n);
    std::vector<float> coord(4 * n), velo(4 * n), density(n), eint(n), history(4 * n);
    sph::SphParticleArrays a{n1, 4, id, part, geo, ghost, fail, coord, velo, density, eint, history};
    count = 0;
    for (int k = 0; k < 3; ++k) {
      sph::SphRowValues row;
      row.row = k + 1;
      row.rho0 = 1000.0f;
      row.mass = sph::sph_cell_mass_(1000.0, lattices[static_cast<size_t>(k)].volume);
      sph::sph_fill_box_(lattices[static_cast<size_t>(k)], rules_of(k), row, 2, &a, count, hmax);
    }
    benchmark::DoNotOptimize(coord.data());
  }
  state.counters["particles"] = static_cast<double>(n1);
  state.counters["particles/s"] =
      benchmark::Counter(static_cast<double>(n1), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes/particle"] = 4.0 * (1 + 4 + 1 + 1 + 1 + 1 + 1 + 1 + 4);
}
BENCHMARK(BM_BoxRowsBuild)
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

namespace {

// Both passes of one row: fill(pass, arrays, count, hmax), the generator
// reseeded for each and the pass-2 arrays sized to the pass-1 count; the
// particle count.
template <class Fill>
int64_t two_passes(Fill&& fill) {
  int64_t n1 = 0;
  std::vector<int32_t> id, part, geo, ghost, fail;
  std::vector<float> coord, velo, density, eint, history;
  sph::SphParticleArrays a;
  for (int32_t pass = 1; pass <= 2; ++pass) {
    expr::seed_random_generator(5);
    ig(kRandomStarted) = 1;
    if (pass == 2) {
      const size_t n = static_cast<size_t>(n1);
      id.assign(n, 0), part = geo = ghost = fail = id;
      coord.assign(4 * n, 0.0f), velo = coord, density.assign(n, 0.0f), eint = density;
      history.assign(4 * n, 0.0f);
      a = {n1, 4, id, part, geo, ghost, fail, coord, velo, density, eint, history};
    }
    int64_t count = 0;
    float hmax = 0.0f;
    fill(pass, pass == 2 ? &a : nullptr, count, hmax);
    n1 = count;
  }
  benchmark::DoNotOptimize(coord.data());
  return n1;
}

// Both passes of one row of geometry `type`.
void row_build(benchmark::State& state, int32_t type, std::vector<double> shape, double d,
               double dy) {
  shape.resize(16, 0.0);
  const Threads threads(state.range(1));
  const sph::SphRowSpacing s =
      sph::sph_row_spacing_(std::array<double, 6>{d, dy, d, 0, 0, 0}, false);
  int64_t n1 = 0;
  for (auto _ : state) {
    sph::SphRowValues row;
    row.row = 1;
    row.rho0 = 1000.0f;
    const sph::SphCreationRules rules;
    n1 = two_passes([&](int32_t pass, sph::SphParticleArrays* a, int64_t& count, float& hmax) {
      bool ring = true;
      sph::sph_fill_row_(type, shape, s, 1006, rules, row, ring, pass, a, count, hmax);
    });
  }
  state.counters["particles"] = static_cast<double>(n1);
  state.counters["particles/s"] =
      benchmark::Counter(static_cast<double>(n1), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes/particle"] = 4.0 * (1 + 4 + 1 + 1 + 1 + 1 + 1 + 1 + 4);
}

// A unit sphere: 4224 particles at spacing 0.1, so d = 0.1 (4224 / N)^(1/3).
void BM_SphereRowBuild(benchmark::State& state) {
  const double d = 0.1 * std::cbrt(4224.0 / static_cast<double>(state.range(0)));
  row_build(state, kGeoSphere, {0, 0, 0, 1, 0}, d, d);
}
// A full pipe of radius 1 in rings at spacing 0.01 (about 31,300 particles a
// layer), as long as the particle count asks.
void BM_RingPipeRowBuild(benchmark::State& state) {
  const double layers = std::max(2.0, std::round(static_cast<double>(state.range(0)) / 31300.0));
  row_build(state, kGeoPipe, {0, 0, 0, 0, 0, 0.01 * layers, 1, 0, 1, 0}, 0.01, 0.01);
}

}  // namespace

BENCHMARK(BM_SphereRowBuild)
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RingPipeRowBuild)
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

namespace {

constexpr int kHexCells = 46;  // 46^3 = 97,336 hexahedra
constexpr int kShellLatitudes = 71;  // 2 * 71 * 70 = 9,940 triangles

// The model once: a block of hexahedra (part 1) and a closed sphere shell of
// radius 1 at x = 100 (part 4), each with its part geometry (30 and 31).
void read_part_model() {
  static bool read = false;
  if (read) return;
  read = true;
  static const ScratchFolder folder("kestrom_sph_part_bench");
  const std::string path = (folder.path() / "parts.k").string();
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "*KEYWORD\n*TIME\n1.0e-3\n*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
               "*MAT_RIGID\n\"rigid\"\n4, 7850.0, 2.1e11, 0.3\n*PART\n\"block\"\n1, 1\n"
               "*PART\n\"shell\"\n4, 4\n*GEOMETRY_PART\n30, 0\n1\n*GEOMETRY_PART\n31, 0\n4\n");
  write_hex_block(f, kHexCells, kHexCells, kHexCells, 0.01);
  const sph_test::Surface s = sph_test::sphere(kShellLatitudes, 2 * kShellLatitudes);
  const int32_t first = (kHexCells + 1) * (kHexCells + 1) * (kHexCells + 1) + 1;
  std::fprintf(f, "*NODE\n");
  for (size_t k = 0; k < s.x.size(); ++k)
    std::fprintf(f, "%d, %.12g, %.12g, %.12g\n", first + static_cast<int32_t>(k), 100.0 + s.x[k],
                 s.y[k], s.z[k]);
  std::fprintf(f, "*ELEMENT_SHELL\n");
  for (int32_t t = 0; t < s.ntri(); ++t) {
    int32_t c[3] = {s.triangles[3 * t], s.triangles[3 * t + 1], s.triangles[3 * t + 2]};
    // Node order gives the shell normal: outward, as the surface's normal.
    const sph_test::Vec a = s.node(c[0]), b = s.node(c[1]), d = s.node(c[2]);
    const double n[3] = {(b[1] - a[1]) * (d[2] - a[2]) - (b[2] - a[2]) * (d[1] - a[1]),
                         (b[2] - a[2]) * (d[0] - a[0]) - (b[0] - a[0]) * (d[2] - a[2]),
                         (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0])};
    if (n[0] * s.nx[t] + n[1] * s.ny[t] + n[2] * s.nz[t] < 0.0) std::swap(c[1], c[2]);
    std::fprintf(f, "%d, 4, %d, %d, %d, %d\n", 1000000 + t, first + c[0] - 1, first + c[1] - 1,
                 first + c[2] - 1, first + c[2] - 1);
  }
  std::fprintf(f, "*END\n");
  std::fclose(f);
  read_bench_deck(folder.path(), path);
  BuildState build;
  build_through_initial_states(build);
}

GeoRecord part_record(int32_t id) {
  int32_t type = 0;
  GeoRecord r{};
  sph::get_sph_geo_data_(id, type, r, 0);
  return r;
}

void BM_ElementCentreRowBuild(benchmark::State& state) {
  read_part_model();
  const Threads threads(state.range(0));
  const GeoRecord record = part_record(30);
  const sph::SphRowSpacing s =
      sph::sph_row_spacing_(std::array<double, 6>{0.01, 0.01, 0.01, 0, 0, 0}, true);
  int64_t n1 = 0;
  for (auto _ : state) {
    sph::SphRowValues row;
    row.row = 1, row.rho0 = 1000.0f;
    const sph::SphCreationRules rules;
    n1 = two_passes([&](int32_t pass, sph::SphParticleArrays* a, int64_t& count, float& hmax) {
      sph::sph_fill_part_(record, s, 1, rules, row, pass, a, count, hmax, 3);
    });
  }
  state.counters["particles"] = static_cast<double>(n1);
  state.counters["particles/s"] =
      benchmark::Counter(static_cast<double>(n1), benchmark::Counter::kIsIterationInvariantRate);
}

// Lattice of 100^3 cells over the shell's box (spacing 0.02), one pass.
void BM_ShellLatticeCandidates(benchmark::State& state) {
  read_part_model();
  const Threads threads(state.range(0));
  const sph::SphPartGeometry g = sph::sph_part_geometry_(part_record(31));
  const sph::SphRowSpacing s =
      sph::sph_row_spacing_(std::array<double, 6>{0.02, 0.02, 0.02, 0, 0, 0}, true);
  const sph::SphCreationRules rules;
  int64_t candidates = 0, inside = 0;
  for (auto _ : state) {
    const sph::SphShellLattice l = sph::sph_shell_lattice_(g, s, rules);
    candidates = l.count;
    inside = 0;
    for (int32_t v : l.inside) inside += v;
    benchmark::DoNotOptimize(inside);
  }
  state.counters["candidates"] = static_cast<double>(candidates);
  state.counters["candidates/s"] = benchmark::Counter(static_cast<double>(candidates),
                                                      benchmark::Counter::kIsIterationInvariantRate);
  state.counters["inside share"] = static_cast<double>(inside) / std::max<double>(1.0, candidates);
}

}  // namespace

BENCHMARK(BM_ElementCentreRowBuild)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShellLatticeCandidates)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

// A box of 1 x 0.2 beside y = 0 (its rows within 4h of the plane get
// ghosts) and a disc of radius 0.5 far from it.
void BM_Model2dBuild(benchmark::State& state) {
  const double particles = static_cast<double>(state.range(0));
  const Threads threads(state.range(1));
  // Box: 0.2 / d^2 particles and its ghosts; disc: pi 0.25 / d^2.
  const double d = std::sqrt((0.4 + std::acos(-1.0) * 0.25) / particles);
  GeoRecord box{}, disc{};
  box[3] = 1.0, box[4] = 0.2;
  disc[0] = 3.0, disc[1] = 3.0, disc[3] = 0.5;
  int64_t n1 = 0;
  for (auto _ : state) {
    sph::Sph2dSink count;
    count.rho0 = 1000.0f;
    count.symmetry = {0, 1, 0};
    sph::sph_2d_box_(box, d, d, count);
    sph::sph_2d_disc_(disc, d, d, count);
    n1 = count.count;
    const size_t n = static_cast<size_t>(n1);
    std::vector<float> coord(4 * n), velo(4 * n), density(n), pres(n);
    std::vector<int32_t> ghost(n), part(n), geo(n);
    sph::Sph2dSink sink;
    sink.write = true;
    sink.rho0 = 1000.0f;
    sink.symmetry = {0, 1, 0};
    sink.coord = coord, sink.velo = velo, sink.density = density, sink.pres = pres;
    sink.ghost = ghost, sink.part = part, sink.geo = geo;
    sph::sph_2d_box_(box, d, d, sink);
    sph::sph_2d_disc_(disc, d, d, sink);
    benchmark::DoNotOptimize(coord.data());
  }
  state.counters["particles"] = static_cast<double>(n1);
  state.counters["particles/s"] =
      benchmark::Counter(static_cast<double>(n1), benchmark::Counter::kIsIterationInvariantRate);
  // Position and smoothing length, mass, density, pressure, ghost, part, row.
  state.counters["bytes/particle"] = 4.0 * (4 + 1 + 1 + 1 + 1 + 1 + 1);
}
BENCHMARK(BM_Model2dBuild)
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
