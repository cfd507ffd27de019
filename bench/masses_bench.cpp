// Cost of the nodal masses and of the initial velocities of the model build
// on cubic blocks of linear and quadratic hexahedra built in memory (one
// part, one material; an "INITIAL_VELOCITY" of the part with translation and
// spin). Reports elements/s and nodes/s.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "model_masses.h"

namespace {

// Grows the array of slot s by the length of values, then writes from the start of its view, not
// from the old end. It is therefore meant for a slot that is still empty, once per build. T must
// be the slot's own element type, or the pointer assignment does not compile.
template <class S, class T>
void put(S s, const std::vector<T>& values) {
  db_expand(s, static_cast<int64_t>(values.size()));
  T* data = db_view(s).data();
  std::copy(values.begin(), values.end(), data);
}

// A block of n^3 elements of class cls (hexl or hexq): the grid of points
// at steps of 1/order, shared between neighbours.
void build_block(int32_t cls, int32_t n) {
  set_global_defaults_();
  db_reset_();
  clear_keyword_counts_();
  // With n = 2 the grid has g = 3 and 27 nodes for hexl, g = 5 and 125 nodes for hexq, with 8
  // elements in both. The counts are formed in 64 bits but stored as int32_t, so g may not exceed
  // 1290.
  const int32_t order = cls == kHexq ? 2 : 1, g = order * n + 1;
  const int64_t nodes = static_cast<int64_t>(g) * g * g, elements = static_cast<int64_t>(n) * n * n;
  const int32_t nn = kClassNodes[cls], nip = kClassPoints[cls];
  // Room for what is put below. The integers need nn per element for the nodes, three more per
  // element and two per node; the reals need nip + 3 per element and eleven per node. The fixed
  // margin takes the part, material and keyword data. A new array on this model has to be added to
  // these sums.
  db_alloc(nn * elements + 6 * nodes + 100000, "i");
  db_alloc(nip * elements + 12 * nodes + 3 * elements + 100000, "r");
  db_alloc(1000, "s");
  db_alloc(1000, "c");
  ig(kNodeCount) = static_cast<int32_t>(nodes);
  std::vector<double> xyz;
  xyz.reserve(3 * nodes);
  // The first coordinate runs fastest, so grid point (i, j, k) becomes node 1 + i + g * (j + g *
  // k). The connectivity below uses the same formula and must change with it.
  for (int32_t k = 0; k < g; ++k)
    for (int32_t j = 0; j < g; ++j)
      for (int32_t i = 0; i < g; ++i)
        xyz.insert(xyz.end(), {double(i) / order, double(j) / order, double(k) / order});
  put(slot::ip_node_coord, xyz);
  put(slot::ip_node_velo, std::vector<double>(3 * nodes, 0.0));
  put(slot::ip_node_rad, std::vector<double>(3 * nodes, 0.0));
  put(slot::ip_node_mass, std::vector<double>(nodes, 0.0));
  put(slot::ip_node_vabs, std::vector<double>(nodes, 0.0));
  put(slot::ip_node_ccon1, std::vector<int32_t>(nodes + 1, 1));
  put(slot::ip_scratch_1, std::vector<int32_t>(nodes, 0));
  // Local node order: corners, then edge, face and centre points of the
  // 3 x 3 x 3 grid of the element (for hexl the corners only).
  std::vector<std::array<int32_t, 3>> local;
  // Counts the mid-side coordinates of a point: 0 is a corner, 1 an edge, 2 a face and 3 the
  // centre. For order 2 the four passes yield 8 + 12 + 6 + 1 = 27 points; for order 1 only the
  // first pass yields any, the 8 corners.
  const auto mid = [&](int32_t a) { return order == 2 && a == 1 ? 1 : 0; };
  for (int kind = 0; kind <= 3; ++kind)
    for (int32_t c = 0; c <= order; ++c)
      for (int32_t b = 0; b <= order; ++b)
        for (int32_t a = 0; a <= order; ++a)
          if (mid(a) + mid(b) + mid(c) == kind) local.push_back({a, b, c});
  std::vector<int32_t> node, pid(elements, 1), ids(elements);
  node.reserve(nn * elements);
  int32_t e = 0;
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) {
        // With hexq and g = 5, point (2, 0, 0) of element i = 0 and point (0, 0, 0) of element i =
        // 1 both give node 3, which is how neighbours come to share nodes.
        for (const auto& p : local)
          node.push_back(1 + (order * i + p[0]) +
                         g * ((order * j + p[1]) + g * (order * k + p[2])));
        ids[e] = e + 1;
        ++e;
      }
  ig(kSolidCountFirst + cls - 1) = static_cast<int32_t>(elements);
  const ClassArrays& a = class_arrays(cls);
  put(a.node, node);
  put(a.pid, pid);
  put(a.i2u, ids);
  put(a.fail, std::vector<int32_t>(elements, 0));
  // The elements are unit cubes, so the nip point volumes of 1/nip add up to 1.
  put(a.volume, std::vector<double>(nip * elements, 1.0 / nip));
  put(a.mass, std::vector<double>(elements, 0.0));
  put(a.mscale, std::vector<double>(2 * elements, 0.0));
  ig(kLargestElementId) = static_cast<int32_t>(elements);
  ig(kPartCount) = 1;
  ig(kMaterialCount) = 1;
  put(slot::ip_part_i2u, std::vector<int32_t>{1});
  put(slot::ip_part_matid, std::vector<int32_t>{1});
  put(slot::ip_part_rdata, std::vector<double>(1000, 0.0));
  put(slot::ip_mat_i2u, std::vector<int32_t>{1});
  put(slot::ip_mat_type, std::vector<int32_t>{1});
  std::vector<double> parm(200, 0.0);
  parm[0] = 7850.0;
  put(slot::ip_mat_parm, parm);
  // INITIAL_VELOCITY of part 1: translation and spin about the block axis.
  const double c = 0.5 * n;
  db_append(db_sub(slot::ip_ikey, kKeywordInitialVelocity), std::vector<int32_t>{6, 1, 0, 0, 0});
  const std::vector<double> reals = {1, 0, 0, 0, 0, 10, c, c, 0, 0, 0, 0};
  db_append(db_sub(slot::ip_rkey, kKeywordInitialVelocity), reals);
  db_append(db_sub(slot::ip_rfcn, kKeywordInitialVelocity), std::vector<double>(12, 0.0));
  // These lengths must equal the sizes of the vectors appended above: 5 integers, and 12 values in
  // both the rkey and the rfcn record.
  keyword_record_length(kPoolI, kKeywordInitialVelocity) = 5;
  keyword_record_length(kPoolR, kKeywordInitialVelocity) = 12;
  keyword_command_count(kKeywordInitialVelocity) = 1;
}

void BM_NodeMass(benchmark::State& state, int32_t cls) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  build_block(cls, n);
  for (auto _ : state) {
    // Masses and radii go back to zero before each pass, outside the timed span, so that no pass
    // starts from the sums of the one before.
    state.PauseTiming();
    std::fill_n(db_view(slot::ip_node_mass).data(), ig(kNodeCount), 0.0);
    std::fill_n(db_view(slot::ip_node_rad).data(), 3LL * ig(kNodeCount), 0.0);
    state.ResumeTiming();
    init_node_mass_();
  }
  const double elements = static_cast<double>(n) * n * n;
  state.counters["elements/s"] =
      benchmark::Counter(elements, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["nodes/s"] =
      benchmark::Counter(ig(kNodeCount), benchmark::Counter::kIsIterationInvariantRate);
  db_reset_();
}

void BM_InitialVelocity(benchmark::State& state, int32_t cls) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  build_block(cls, n);
  // Run once outside the loop, so its cost stays out of the result. The velocities are not reset
  // between passes.
  init_node_mass_();
  for (auto _ : state) init_velocity_(1);
  const double elements = static_cast<double>(n) * n * n;
  state.counters["elements/s"] =
      benchmark::Counter(elements, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["nodes/s"] =
      benchmark::Counter(ig(kNodeCount), benchmark::Counter::kIsIterationInvariantRate);
  db_reset_();
}

}  // namespace

// 10^4, 10^5 (46^3) and 10^6 elements.
BENCHMARK_CAPTURE(BM_NodeMass, hexl, kHexl)
    ->Arg(22)
    ->Arg(46)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
// At n = 100 the grid has g = 201, that is 8,120,601 nodes, and each array of three doubles per
// node takes about 195 MB.
BENCHMARK_CAPTURE(BM_NodeMass, hexq, kHexq)
    ->Arg(22)
    ->Arg(46)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InitialVelocity, hexl, kHexl)
    ->Arg(22)
    ->Arg(46)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InitialVelocity, hexq, kHexq)
    ->Arg(22)
    ->Arg(46)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
