// Cost of the trim lines. The location of a point on a face along a
// direction: 10^6 points on cubic faces (16-node quadrilaterals bent to a
// cylinder, along a fixed direction and along the node normals; 10-node
// triangles along the node normals). Counter "ns_per_location": nanoseconds
// per location, one core. The cut: one line of 50 points (a zig-zag across
// the plate, swept through its thickness) cuts a plate of n cubic hexahedra
// one element thick (argument n; 10^5 is the reference size, smaller sizes
// build faster). Counters: "us_per_element" of the whole cut over the
// elements of the trimmed part, and the shares of the corner repairs, the
// higher-order node re-placement, the higher-order displacements, the
// exterior faces with the node normals and the scratch set-up, each run
// again after the cut.
//
// "--dump DUMP [--cycles N]": a mid-run state of a run with trim lines or
// slab cuts before they are due (the bent strip's "--cut" run of
// examples/bent_strip.py, written by bench/cycle/mesh_tools_bench.py), read
// as a "d=" continuation reads it. On it apart: the checks a cycle without a
// due cut makes (the trim-line test, the trim-line and slab entries), the
// element stages of a cycle for scale, then the trim-line cut at the first
// line's time and the slab cut at the first time its function is positive,
// each once on the dumped state read again (the fastest of three). Printed
// in us per cycle or per cut and us per solid element at the thread count of
// OMP_NUM_THREADS.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "block_deck.h"
#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "elements_entry.h"
#include "globals.h"
#include "materials_entry.h"
#include "mesh/trim/trim_cut.h"
#include "mesh/trim/trim_lines.h"
#include "mesh/trim/trim_slab.h"
#include "mesh_entry.h"
#include "midrun_main.h"
#include "model/build/build_internal.h"
#include "model_topology.h"
#include "scratch_folder.h"
#include "shape_functions.h"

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

// Node grid positions (thirds of the edge, -3..3) of the cubic hexahedron's
// 64 nodes in element order.
std::array<int, 3> hexc_grid(int32_t k) {
  double pt[4] = {};
  solid_node_point_(kHexc, k, pt);
  return {static_cast<int>(std::lround(1.5 * (pt[0] + 1.0))),
          static_cast<int>(std::lround(1.5 * (pt[1] + 1.0))),
          static_cast<int>(std::lround(1.5 * (pt[2] + 1.0)))};
}

// A plate of nx x ny cubic hexahedra of 1 x 1 x 0.5 and the 50-point line.
void write_plate(std::FILE* f, int nx, int ny) {
  const int gx = 3 * nx + 1, gy = 3 * ny + 1;
  const auto id = [&](int i, int j, int k) { return 1 + i + gx * (j + gy * k); };
  std::fprintf(f, "*KEYWORD\n*TIME\n1.0\n*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
                  "*PART\n\"plate\"\n1, 1\n*NODE\n");
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < gy; ++j)
      for (int i = 0; i < gx; ++i)
        std::fprintf(f, "%d, %.17g, %.17g, %.17g\n", id(i, j, k), i / 3.0, j / 3.0, k / 6.0);
  std::fprintf(f, "*ELEMENT_CHEX\n");
  int e = 1;
  std::array<std::array<int, 3>, 64> grid;
  for (int32_t k = 1; k <= 64; ++k) grid[k - 1] = hexc_grid(k);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      std::fprintf(f, "%d, 1\n", e++);
      for (int32_t k = 0; k < 64; ++k)
        std::fprintf(f, "%d%s", id(3 * i + grid[k][0], 3 * j + grid[k][1], grid[k][2]),
                     k % 10 == 9 || k == 63 ? "\n" : ", ");
    }
  std::fprintf(f, "*TRIM\n6, 1, 1, 0.5, 0.0, 0.0, 1.0\n");
  for (int p = 0; p < 50; ++p)
    std::fprintf(f, "%.17g, %.17g, 0.25\n", 0.55 * nx + 0.3 * (p % 2), -1.0 + (ny + 2.0) * p / 49.0);
  std::fprintf(f, "*END\n");
}

const std::filesystem::path& cut_folder() {
  static const ScratchFolder f("kestrom_trim_bench");
  return f.path();
}

void build_plate(int64_t elements) {
  const int ny = std::max<int>(1, static_cast<int>(std::sqrt(elements / 4.0)));
  const int nx = static_cast<int>(elements / ny);
  const std::filesystem::path path = cut_folder() / "plate.k";
  std::FILE* f = std::fopen(path.c_str(), "w");
  write_plate(f, nx, ny);
  std::fclose(f);
  read_bench_deck(cut_folder(), path, 1 << 26);
  int32_t work = 0;
  build_model_stages(work);
}

double seconds(const std::chrono::steady_clock::time_point& a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

void BM_CutPlate(benchmark::State& state) {
  omp_set_num_threads(1);
  double cut = 0.0, repairs = 0.0, replace = 0.0, displacements = 0.0, surface = 0.0, scratch = 0.0;
  int32_t elements = 0;
  for (auto _ : state) {
    state.PauseTiming();
    build_plate(state.range(0));
    elements = solid_element_count(kHexc);
    rg(kCurrentTime) = 1.0;
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    trimming_();
    cut += seconds(start);
    state.PauseTiming();
    // The repairs and the re-placement once more on the cut's last positions.
    const TrimModel m = TrimModel::current();
    TrimScratch s;
    s.allocate(m.nodes, m.faces);
    const double d[3] = {0.0, 0.0, 1.0};
    start = std::chrono::steady_clock::now();
    trim_repair_opposite_edges_(m, s);
    trim_repair_folds_(m, d);
    repairs += seconds(start);
    start = std::chrono::steady_clock::now();
    for (int32_t e = 1; e <= m.hexc; ++e) trim_adjust_internal_hexc_(e, d, m, s);
    replace += seconds(start);
    start = std::chrono::steady_clock::now();
    const auto x = db_view(slot::ip_node_coord).span();
    const auto x0 = db_view(slot::ip_node_ini_coord).span();
    const auto u = db_view(slot::ip_node_disp).span();
    edge_displacement_(x, x0, u);
    face_displacement_(x, x0, u);
    hexc_int_displacement_(x, x0, u, db_view(slot::ip_icon1).span(), db_view(slot::ip_icon2).span(),
                           db_view(slot::ip_rcon2).span());
    displacements += seconds(start);
    start = std::chrono::steady_clock::now();
    mark_exterior_faces_();
    update_node_normal_();
    surface += seconds(start);
    start = std::chrono::steady_clock::now();
    TrimScratch fresh;
    fresh.allocate(m.nodes, m.faces);
    scratch += seconds(start);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations()) * elements;
  state.counters["elements"] = elements;
  state.counters["us_per_element"] = 1e6 * cut / n;
  state.counters["share_repairs"] = repairs / cut;
  state.counters["share_replacement"] = replace / cut;
  state.counters["share_displacements"] = displacements / cut;
  state.counters["share_surface"] = surface / cut;
  state.counters["share_scratch"] = scratch / cut;
}
BENCHMARK(BM_CutPlate)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// ---- A mid-run state from a restart dump ----------------------------------------------

int64_t solid_elements() {
  int64_t n = 0;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) n += ig(kSolidCountFirst + c - 1);
  return n;
}

// Time just past the first trim line's trim time (0: no trim line).
double trim_line_time() {
  if (ig(kTrimLineCount) < 1) return 0.0;
  const double t = db_at(slot::ip_trim_rdata, kTrimTime);
  return t + std::max(1e-12, 1e-9 * std::abs(t));
}

// The first time, from the dumped time in steps of 1e-6 s up to 1 s later,
// at which the first pending slab command's function is positive (0: none).
double slab_time() {
  if (db_capacity(kPoolI, slot::ip_trim_islab) < kSlabRecordWords ||
      db_at(slot::ip_trim_islab, kSlabCommand) <= 0)
    return 0.0;
  const int32_t function = db_at(slot::ip_trim_islab, kSlabFunction);
  // Function values are cached per time, as each cycle of the run does.
  const double dumped = rg(kCurrentTime);
  double due = 0.0;
  for (int k = 0; k <= 1000000 && due == 0.0; ++k) {
    const double t = dumped + 1e-6 * k;
    rg(kCurrentTime) = t;
    load_curve_f_of_t_();
    double value = 0.0;
    load_curve_(function, t, value);
    if (value > 0.0) due = t;
  }
  rg(kCurrentTime) = dumped;
  load_curve_f_of_t_();
  return due;
}

void bench_dump(const std::string& dump, int cycles) {
  midrun_read_dump(dump);
  midrun_hold_output();
  const int64_t elements = solid_elements();
  const double at = rg(kCurrentTime), line_at = trim_line_time(), slab_at = slab_time();
  std::printf(
      "\n%s: %d nodes, %lld solid elements at t = %.4g s, %d trim lines (first at %.4g "
      "s), slab cut at %.4g s, %d threads, %d cycles\n",
      dump.c_str(), ig(kNodeCount), static_cast<long long>(elements), at, ig(kTrimLineCount),
      line_at, slab_at, omp_get_max_threads(), cycles);
  if (elements == 0) return;
  const double stages = midrun_element_stages(cycles);
  // A cycle before any cut is due: the test that keeps the element stages in
  // one sweep, the trim-line entry and the slab entry (after the contact).
  const double due_test =
      midrun_best_per_call([] { benchmark::DoNotOptimize(trim_line_due_()); }, cycles);
  const double line_entry = midrun_best_per_call([] { trimming_(); }, cycles);
  const double slab_entry = midrun_best_per_call([] { trim_slab_(); }, cycles);
  std::printf("  %-46s %12s %14s %12s\n", "stage", "us/call", "us/element", "of el-cycle");
  const auto row = [&](const char* name, double seconds) {
    std::printf("  %-46s %12.3f %14.5f %11.4f%%\n", name, 1e6 * seconds, 1e6 * seconds / elements,
                100.0 * seconds / stages);
  };
  row("element stages (strains, material, forces)", stages);
  row("no cut due: trim-line test", due_test);
  row("no cut due: trim-line entry", line_entry);
  row("no cut due: slab entry", slab_entry);
  if (line_at > 0.0) {
    const double cut = midrun_best_once(
        [&] {
          midrun_read_dump(dump);
          rg(kCurrentTime) = line_at;
        },
        [] { trimming_(); });
    row("trim-line cut (once)", cut);
  }
  if (slab_at > 0.0) {
    const double cut = midrun_best_once(
        [&] {
          midrun_read_dump(dump);
          rg(kCurrentTime) = slab_at;
          load_curve_f_of_t_();
        },
        [] { trim_slab_(); });
    row("slab cut (once)", cut);
  }
}

int main(int argc, char** argv) {
  return midrun_main(argc, argv, bench_dump);
}
