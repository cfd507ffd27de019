// Face loads: the per-cycle face-load stage on a plate of n x n linear
// quadrilaterals (10^4 to 10^6 loaded faces), one pressure record per face,
// with a tabulated curve (records in parallel) and with a field function of
// the loaded point (records on the main thread); and the shadowing set-up of
// two stacked plates seen from a point source. Reports loaded faces per
// second of the stage and the time of one call.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "curves.h"
#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "loads.h"
#include "loads/face_loads.h"
#include "loads/shadowing.h"
#include "numerics.h"

namespace {

// The nodes of an n x n plate of unit size, gently waved, at height z.
void plate_nodes(int32_t n, double z, std::vector<double>& coord) {
  for (int32_t j = 0; j <= n; ++j)
    for (int32_t i = 0; i <= n; ++i) {
      const double x = static_cast<double>(i) / n, y = static_cast<double>(j) / n;
      coord.insert(coord.end(), {x, y, z + 0.01 * std::sin(6.0 * x) * std::cos(5.0 * y)});
    }
}

// Quadrilaterals of the plate whose first node is `first`; corners turn so
// that the outward normal is -z.
void plate_faces(int32_t n, int32_t first, std::vector<int32_t>& face1) {
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i) {
      const int32_t a = first + i + (n + 1) * j;
      face1.insert(face1.end(), {a, a + n + 1, a + n + 2, a + 1, 2, 0});
    }
}

void compile_into(int32_t slot, std::string_view text) {
  std::string line(text);
  line.resize(kExpressionTextWidth, ' ');
  int32_t level = 0;
  std::array<int32_t, kStateArgumentFlags> flags{};
  init_function_stack_(slot, line, 1, static_cast<int32_t>(text.size()), level, flags, 0, 0, 0);
}

// A database with the plate, one pressure record per face on curve record
// `curve` (1: a tabulated constant; 2: a function of the loaded point).
void plate_model(int32_t n, int32_t curve) {
  set_global_defaults_();
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
  ig(kLogFilesFlag) = 0;
  std::vector<double> coord;
  plate_nodes(n, 0.0, coord);
  std::vector<int32_t> face1;
  plate_faces(n, 1, face1);
  const int64_t nodes = static_cast<int64_t>(coord.size() / 3), faces = face1.size() / 6;
  ig(kNodeCount) = static_cast<int32_t>(nodes);
  ig(kFaceCount) = static_cast<int32_t>(faces);
  db_append(slot::ip_node_coord, coord);
  db_append(slot::ip_node_ini_coord, coord);
  for (slot::R s : {slot::ip_node_velo, slot::ip_node_eforce}) db_expand(s, 3 * nodes);
  for (slot::I s : {slot::ip_node_merge, slot::ip_merge_n2f}) db_expand(s, nodes);
  db_expand(slot::ip_cont_pressure, nodes);
  db_expand(slot::ip_cont_friction, nodes);
  db_expand(slot::ip_face_pressure, faces);
  db_append(slot::ip_face_1, face1);
  db_append(slot::ip_face_4, std::vector<int32_t>(faces + 1, 1));
  db_expand(slot::ip_face_5, 1);
  db_append(slot::ip_face_ext, std::vector<int32_t>(faces, 1));

  ig(kCurveCount) = 1;
  ig(kFunctionCount) = 1;
  db_expand(slot::ip_lc_idat, 20);
  db_expand(slot::ip_lc_rdat, 20);
  db_append(slot::ip_lc_val, std::vector<double>{0.0, 1e5, 1.0, 1e5});
  const int32_t records[20] = {7, 1, 2,  kCurveTabulated, 0, 0, 0, 0, 0, 0,
                               8, 0, -1, kCurveField,     0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 20; ++k) db_at(slot::ip_lc_idat, k + 1) = records[k];
  compile_into(2, "1.0e5*(1+x*y)+1.0e3*vnorm");
  ig(kModelBuildPhase) = 0;

  std::vector<int32_t> iface;
  std::vector<double> rface;
  for (int64_t f = 1; f <= faces; ++f) {
    iface.insert(iface.end(), {static_cast<int32_t>(f), curve, 0, 0, 0, 0, 0, 1, 0, 0});
    rface.insert(rface.end(), {1.0, 0.0, 1e20, 0, 0, 0, 0, 0, 0, 0});
  }
  db_append(slot::ip_load_iface, iface);
  db_append(slot::ip_load_rface, rface);
  db_expand(slot::ip_load_ioutput, 10);
  db_expand(slot::ip_load_routput, 10);
  ig(kLoadPressureCount) = 1;
  ig(kFaceLoadCount) = static_cast<int32_t>(faces);
  rg(kCurrentTime) = 1e-4;
  rg(kTimeStep) = 1e-7;
}

void stage(benchmark::State& state, int32_t curve) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  const int before = omp_get_max_threads();
  if (threads > 0) omp_set_num_threads(threads);
  plate_model(n, curve);
  clear_load_columns();
  apply_load_face_();  // builds the slots once
  for (auto _ : state) {
    clear_load_columns();
    apply_load_face_();
  }
  omp_set_num_threads(before);
  state.counters["faces"] = static_cast<double>(n) * n;
  state.counters["face-cycles/s"] =
      benchmark::Counter(static_cast<double>(n) * n, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FaceLoadCurve(benchmark::State& state) {
  stage(state, 1);
}
void BM_FaceLoadField(benchmark::State& state) {
  stage(state, 2);
}

// Plates of 10^4, 10^5 and 10^6 faces; 0 threads: the default count.
BENCHMARK(BM_FaceLoadCurve)
    ->Args({100, 0})
    ->Args({316, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FaceLoadField)
    ->Args({100, 0})
    ->Args({316, 0})
    ->Args({1000, 0})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Two plates of n x n faces at z = 1 and z = 2 facing a source at
// (0.5, 0.5, 0): the front plate is seen, the plate behind it hidden.
void BM_ShadowingSetup(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::vector<double> coord, centre, normal, area;
  std::vector<int32_t> face1;
  plate_nodes(n, 1.0, coord);
  const int32_t second = static_cast<int32_t>(coord.size() / 3) + 1;
  plate_nodes(n, 2.0, coord);
  plate_faces(n, 1, face1);
  plate_faces(n, second, face1);
  const int64_t faces = face1.size() / 6;
  for (int64_t f = 0; f < faces; ++f) {
    const int32_t* c = &face1[6 * f];
    auto x = [&](int k, int d) { return coord[3LL * (c[k] - 1) + d]; };
    double d1[3], d2[3], m[3], length;
    for (int d = 0; d < 3; ++d) {
      d1[d] = x(2, d) - x(0, d);
      d2[d] = x(3, d) - x(1, d);
      centre.push_back(0.25 * (x(0, d) + x(1, d) + x(2, d) + x(3, d)));
    }
    cross_(d1, d2, m);
    normalize_(m, length);
    normal.insert(normal.end(), m, m + 3);
    area.push_back(0.5 * length);
  }
  ShadowModel model;
  model.face_center = centre.data();
  model.face_norm = normal.data();
  model.face_area = area.data();
  model.face1 = face1.data();
  model.node_coord = coord.data();
  int64_t seen = 0;
  for (auto _ : state) {
    std::vector<int32_t> list(faces);
    for (int64_t f = 0; f < faces; ++f) list[f] = static_cast<int32_t>(f + 1);
    double source[3] = {0.5, 0.5, 0.0}, dmin = 0.0;
    shadowing_1_(source, list, static_cast<int32_t>(faces), dmin, ShadowOptions{}, model);
    seen = 0;
    for (int32_t f : list) seen += f > 0 ? 1 : 0;
  }
  state.counters["faces"] = static_cast<double>(faces);
  state.counters["seen"] = static_cast<double>(seen);
}
BENCHMARK(BM_ShadowingSetup)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
