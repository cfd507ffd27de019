// Cost of the node-normal set-up of the model build with the curving of
// generated nodes: a half tube (radii 0.5 and 1) of hexahedra raised to
// quadratic order, built in memory, with a part smoothing angle of 60 degrees
// so that every circumferential edge is curved. The counter "nodes/s" is the
// node count handled per second by init_node_normal_2_.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "model_topology.h"

namespace {

// na x nr x nz cells round half a tube; corner nodes only, the completion
// numbers the generated ones.
void build_tube(int32_t na, int32_t nr, int32_t nz) {
  // Every call starts again from default globals and a reset database, so the benchmark can
  // rebuild the tube for each iteration.
  set_global_defaults_();
  db_reset_();
  const int64_t cells = int64_t{na} * nr * nz;
  const int64_t nodes = int64_t{na + 1} * (nr + 1) * (nz + 1);
  // Face and edge counts before sharing: 6 and 12 per cell, with those common to neighbouring
  // cells counted repeatedly. For 100 x 2 x 50 cells that is 60000 faces and 120000 edges, and the
  // tables below are sized by them before the real counts are known.
  const int64_t f0 = 6 * cells, e0 = 12 * cells, extra = 8 * cells;
  const int64_t all = nodes + extra;
  db_alloc(27 * cells + 40 * f0 + 26 * e0 + 16 * cells + 40 * all + 1000, "i");
  db_alloc(20 * all + 2000, "r");
  db_alloc(1000, "s");
  db_alloc(1000, "c");
  // Node numbers start at 1 and run fastest round the tube, then through the wall, then along the
  // axis. With na = 100 and nr = 2, id(1, 1, 1) = 1 + 1 + 101 * (1 + 3) = 406.
  auto id = [=](int i, int j, int k) {
    return static_cast<int32_t>(1 + i + (na + 1) * (j + int64_t{nr + 1} * k));
  };
  db_expand(slot::ip_node_coord, 3 * nodes);
  for (int k = 0; k <= nz; ++k)
    for (int j = 0; j <= nr; ++j)
      for (int i = 0; i <= na; ++i) {
        const int64_t v = id(i, j, k);
        // The angle runs from 0 to pi inclusive, so the first and last columns of nodes are
        // distinct and the tube stays open. With nr = 2 the radii are 0.5, 0.75 and 1.
        const double t = std::numbers::pi * i / na, r = 0.5 + 0.5 * j / nr;
        db_at(slot::ip_node_coord, 3 * v - 2) = r * std::cos(t);
        db_at(slot::ip_node_coord, 3 * v - 1) = r * std::sin(t);
        db_at(slot::ip_node_coord, 3 * v) = static_cast<double>(k) / nr;
      }
  const auto& arrays = class_arrays(kHexq);
  db_expand(arrays.node, 27 * cells);
  db_expand(arrays.pid, cells);
  db_expand(arrays.i2u, cells);
  std::vector<int32_t> count(static_cast<size_t>(nodes) + 2, 0);
  int64_t e = 0;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < nr; ++j)
      for (int i = 0; i < na; ++i) {
        // Corners go outward first, then round the tube, then up the axis. Radius, angle and axis
        // form a right-handed set, so the cells have positive volume; swapping the i and j steps
        // would turn them inside out.
        const int32_t c[8] = {
            id(i, j, k),     id(i, j + 1, k),     id(i + 1, j + 1, k),     id(i + 1, j, k),
            id(i, j, k + 1), id(i, j + 1, k + 1), id(i + 1, j + 1, k + 1), id(i + 1, j, k + 1)};
        for (int q = 0; q < 8; ++q) {
          db_at(arrays.node, 27 * e + q + 1) = c[q];
          ++count[static_cast<size_t>(c[q])];
        }
        // The node table above uses e as a zero-based offset; the part and number entries below
        // are one-based, hence the increment between them.
        ++e;
        db_at(arrays.pid, e) = 1;
        db_at(arrays.i2u, e) = static_cast<int32_t>(e);
      }
  db_expand(slot::ip_node_ccon1, nodes + 1);
  db_expand(slot::ip_node_ccon2, 16 * cells);
  // Node-to-cell lists in compressed form: ccon1 holds the start of each node's list and the next
  // entry its end. Nodes 1 and 2 touch one and two cells, so the starts run 1, 2, 4.
  db_at(slot::ip_node_ccon1, 1) = 1;
  for (int64_t v = 1; v <= nodes; ++v)
    db_at(slot::ip_node_ccon1, v + 1) =
        db_at(slot::ip_node_ccon1, v) + count[static_cast<size_t>(v)];
  // A separate cursor for each node moves as its list fills, leaving the starts in ccon1 intact.
  std::vector<int32_t> next(static_cast<size_t>(nodes) + 1);
  for (int64_t v = 1; v <= nodes; ++v) next[static_cast<size_t>(v)] = db_at(slot::ip_node_ccon1, v);
  for (int64_t el = 1; el <= cells; ++el)
    for (int q = 1; q <= 8; ++q) {
      const int32_t v = db_at(arrays.node, 27 * (el - 1) + q);
      const int32_t at = next[static_cast<size_t>(v)]++;
      // Each list entry is a pair of cell number and element class, which is why ccon2 has 16
      // integers per cell for its 8 corners.
      db_at(slot::ip_node_ccon2, 2LL * at - 1) = static_cast<int32_t>(el);
      db_at(slot::ip_node_ccon2, 2LL * at) = kHexq;
    }
  ig(kNodeCount) = static_cast<int32_t>(nodes);
  ig(kLargestNodeId) = static_cast<int32_t>(nodes);
  ig(kSolidCountFirst + kHexq - 1) = static_cast<int32_t>(cells);
  db_expand(slot::ip_part_rdata, 1000);
  // The smoothing angle of part 1, 60 degrees in radians. At na = 100 neighbouring faces round the
  // tube differ by only 1.8 degrees, well inside it, while the 90 degree corners at the rims
  // exceed it.
  db_at(slot::ip_part_rdata, 3) = std::numbers::pi / 3.0;
  db_expand(slot::ip_face_1, 6 * f0);
  db_expand(slot::ip_face_2, f0 + 1);
  db_expand(slot::ip_face_3, 4 * f0);
  db_expand(slot::ip_edge_1, 6 * e0);
  db_expand(slot::ip_edge_2, e0 + 1);
  db_expand(slot::ip_edge_3, 4 * e0);
  db_expand(arrays.face, 6 * cells);
  db_expand(arrays.edge, 12 * cells);
  int32_t non_corner = 0;
  // Returns in non_corner the size needed for face_5 and leaves the real face and edge counts in
  // the globals, so the two tables that init_face_2_ needs can only be sized between the calls.
  init_face_1_(non_corner);
  const int64_t nf = ig(kFaceCount), ne = ig(kEdgeCount);
  db_expand(slot::ip_face_4, nf + 1);
  db_expand(slot::ip_face_5, non_corner);
  init_face_2_();
  // The node count has grown past the corner nodes by now. Coordinates already exist for the
  // corners and are extended by the added nodes only; the other node arrays are new and take all
  // n.
  const int64_t n = ig(kNodeCount), added = n - nodes;
  db_expand(slot::ip_node_i2u, n);
  db_expand(slot::ip_node_u2i, n);
  db_expand(slot::ip_node_u2k, n);
  db_expand(slot::ip_node_bc, n);
  db_expand(slot::ip_node_coord, 3 * added);
  db_expand(slot::ip_node_ini_coord, 3 * n);
  for (int64_t v = 1; v <= nodes; ++v)
    db_at(slot::ip_node_i2u, v) = db_at(slot::ip_node_u2i, v) = static_cast<int32_t>(v);
  init_node_3_(static_cast<int32_t>(nodes), static_cast<int32_t>(n));
  db_expand(slot::ip_cnorm_ptr, n + 1);
  db_expand(slot::ip_node_norm, 3 * n);
  db_expand(slot::ip_node_area, n);
  db_expand(slot::ip_node_ext, n);
  db_expand(slot::ip_edge_sharp, ne);
  db_expand(slot::ip_face_ext, nf);
  for (int64_t f = 1; f <= nf; ++f) {
    // A face whose cell list has length one belongs to a single cell and is therefore exterior.
    // Its nonzero corner entries mark their nodes as exterior too.
    const bool one = db_at(slot::ip_face_2, f + 1) - db_at(slot::ip_face_2, f) == 1;
    db_at(slot::ip_face_ext, f) = one ? 1 : 0;
    if (one)
      for (int c = 1; c <= 4; ++c)
        if (const int32_t v = db_at(slot::ip_face_1, 6 * (f - 1) + c); v != 0)
          db_at(slot::ip_node_ext, v) = 1;
  }
  int32_t total = 0;
  // The first pass yields the number of corner normals, which sizes the value array at three
  // components each; it must come before that array is expanded.
  init_node_normal_1_(total);
  db_expand(slot::ip_cnorm_val, 3LL * total);
}

void BM_NodeNormalsWithCurving(benchmark::State& state) {
  const auto na = static_cast<int32_t>(state.range(0));
  const int32_t nr = 2, nz = static_cast<int32_t>(state.range(1));
  int64_t handled = 0;
  for (auto _ : state) {
    // Building the tube and the first normal pass stay outside the clock; only init_node_normal_2_
    // is timed, on a freshly built tube each time.
    state.PauseTiming();
    build_tube(na, nr, nz);
    // Despite its name this is the number of corner nodes, 101 * 3 * 51 = 15453 for the smallest
    // case; nodes numbered above it are the generated ones.
    const int32_t nf = static_cast<int32_t>(int64_t{na + 1} * (nr + 1) * (nz + 1));
    int32_t total = 0;
    init_node_normal_1_(total);
    state.ResumeTiming();
    init_node_normal_2_(nf, {}, {});
    // kNodeCount includes the generated nodes, so the rate covers corner and generated nodes
    // alike.
    handled += ig(kNodeCount);
  }
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(handled), benchmark::Counter::kIsRate);
  state.counters["elements"] = static_cast<double>(int64_t{na} * nr * nz);
}

}  // namespace

// Half tubes of 2 cells through the wall: 10^4, 10^5 and 10^6 elements.
BENCHMARK(BM_NodeNormalsWithCurving)
    ->Args({100, 50})
    ->Args({500, 100})
    ->Args({1000, 500})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_MAIN();
