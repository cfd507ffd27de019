// The spring pass on growing tables of user springs, each joining two nodes
// of its own: constant stiffness and damping, and a stiffness and damping
// given by tabulated functions (three evaluations per spring). Reports
// spring-cycles per second. Per spring-cycle the pass reads the 20-word
// record, both sides' nodes, weights, coordinates and velocities and adds
// into the two nodes' forces: about 400 bytes.
//
// The damper pass on growing tables of curve dampers, each joining two
// anchors of nine nodes (the interior nodes of two facing faces) with an
// axial curve, a velocity curve and the couple of a bending curve. Reports
// anchor-node-cycles per second: per node the pass reads its weight,
// coordinates and normal three times (centre, axis, couple) and writes its
// force twice.
#include <benchmark/benchmark.h>

#include <vector>

#include "connectors_entry.h"
#include "curves.h"
#include "database.h"
#include "globals.h"
#include "main_loop.h"

namespace {

void model(int32_t springs, bool functions) {
  set_global_defaults_();
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
  const int32_t n = 2 * springs;
  ig(kNodeCount) = n;
  for (slot::R s : {slot::ip_node_force, slot::ip_node_velo, slot::ip_node_coord})
    db_expand(s, 3LL * n);
  for (slot::R s : {slot::ip_node_mass, slot::ip_node_addmass}) db_expand(s, n);
  db_expand(slot::ip_node_free, n);
  for (int32_t k = 1; k <= n; ++k) {
    db_at(slot::ip_node_coord, 3LL * k - 2) = 0.01 * k;
    db_at(slot::ip_node_velo, 3LL * k - 2) = k % 2 == 0 ? 1.0 : -1.0;
  }
  ig(kSpringCount) = springs;
  db_expand(slot::ip_spring_i2u, springs);
  db_expand(slot::ip_spring_fail, springs);
  std::vector<int32_t> ptr(static_cast<size_t>(springs) + 1), side1, side2;
  for (int32_t i = 0; i <= springs; ++i) ptr[static_cast<size_t>(i)] = i + 1;
  for (int32_t i = 1; i <= springs; ++i) side1.push_back(2 * i - 1), side2.push_back(2 * i);
  db_append(slot::ip_spring_ptr_sn, ptr);
  db_append(slot::ip_spring_ptr_mn, ptr);
  db_append(slot::ip_spring_sn, side1);
  db_append(slot::ip_spring_mn, side2);
  db_append(slot::ip_spring_ssf, std::vector<double>(2 * static_cast<size_t>(springs), 1.0));
  db_append(slot::ip_spring_msf, std::vector<double>(2 * static_cast<size_t>(springs), 1.0));
  std::vector<double> data(20 * static_cast<size_t>(springs), 0.0);
  for (int32_t i = 0; i < springs; ++i) {
    double* r = &data[20 * static_cast<size_t>(i)];
    r[0] = 0.5, r[1] = 0.009, r[2] = -1e5, r[3] = 0.1, r[4] = 1e20;
    if (functions) r[7] = r[8] = 1;
  }
  db_append(slot::ip_spring_data, data);
  // Record 1: a tabulated curve through (0, 0) and (1, 1e5).
  db_append(slot::ip_lc_val, std::vector<double>{-1.0, -1e5, 1.0, 1e5});
  std::vector<int32_t> record(kCurveRecordWords, 0);
  record[kCurveUserId - 1] = 1;
  record[kCurveFirstPair - 1] = 1;
  record[kCurveLastPair - 1] = 2;
  record[kCurveKind - 1] = kCurveTabulated;
  db_append(slot::ip_lc_idat, record);
  db_expand(slot::ip_lc_rdat, kCurveRecordWords);
  ig(kCurveCount) = 1;
  rg(kTimeStep) = 1e-6;
  rg(kCurrentTime) = 1e-3;
  rg(kAsciiInterval) = 1.0;
}

void Springs(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  model(n, state.range(1) != 0);
  for (auto _ : state) spring_forces_();
  state.counters["spring-cycles/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

// n dampers; damper i joins nodes 18 i - 17 .. 18 i - 9 (slave face at x =
// -0.01) to nodes 18 i - 8 .. 18 i (master face at x = 0.01, turned by a
// small angle so that the bending curve acts). Curve 1 is the tabulated
// record of the springs, used for A, C and D.
void damper_model(int32_t dampers) {
  model(1, true);
  const int32_t n = 18 * dampers;
  ig(kNodeCount) = n;
  for (slot::R s :
       {slot::ip_node_coord, slot::ip_node_norm, slot::ip_node_jforce, slot::ip_node_velo})
    db_expand(s, 3LL * n);
  ig(kDamperCount) = dampers;
  db_expand(slot::ip_damper_idata, 100LL * dampers);
  db_expand(slot::ip_damper_rdata, 100LL * dampers);
  std::vector<int32_t> ptr(static_cast<size_t>(dampers) + 1), snode, mnode;
  for (int32_t i = 0; i <= dampers; ++i) ptr[static_cast<size_t>(i)] = 9 * i + 1;
  for (int32_t i = 1; i <= dampers; ++i) {
    for (int32_t j = 0; j < 9; ++j) {
      const int32_t s = 18 * (i - 1) + 1 + j, m = s + 9;
      snode.push_back(s);
      mnode.push_back(m);
      const double y = 0.01 * (j / 3 - 1), z = 0.01 * (j % 3 - 1);
      db_at(slot::ip_node_coord, 3LL * s - 2) = -0.01;
      db_at(slot::ip_node_coord, 3LL * s - 1) = y;
      db_at(slot::ip_node_coord, 3LL * s) = z;
      db_at(slot::ip_node_norm, 3LL * s - 2) = 1.0;
      db_at(slot::ip_node_coord, 3LL * m - 2) = 0.01 - 0.001 * y;
      db_at(slot::ip_node_coord, 3LL * m - 1) = y;
      db_at(slot::ip_node_coord, 3LL * m) = z;
      db_at(slot::ip_node_norm, 3LL * m - 2) = -0.99999950000004167;
      db_at(slot::ip_node_norm, 3LL * m - 1) = 0.00099999983333334168;
    }
    int32_t* id = &db_at(slot::ip_damper_idata, 100LL * (i - 1) + 1);
    id[0] = i;
    id[10] = 1, id[12] = 1, id[13] = 1;
    double* rd = &db_at(slot::ip_damper_rdata, 100LL * (i - 1) + 1);
    rd[6] = 0.25, rd[9] = 0.01, rd[11] = 0.0201;
    rd[20] = rd[21] = rd[22] = 1.0;
  }
  db_append(slot::ip_damper_ptr_snode, ptr);
  db_append(slot::ip_damper_ptr_mnode, ptr);
  db_append(slot::ip_damper_snode, snode);
  db_append(slot::ip_damper_mnode, mnode);
  db_append(slot::ip_damper_sfun, std::vector<double>(snode.size(), 1.0 / 9.0));
  db_append(slot::ip_damper_mfun, std::vector<double>(mnode.size(), 1.0 / 9.0));
  db_expand(slot::ip_damper_sforce, 3LL * static_cast<int64_t>(snode.size()));
  db_expand(slot::ip_damper_mforce, 3LL * static_cast<int64_t>(mnode.size()));
}

void Dampers(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  damper_model(n);
  for (auto _ : state) damper_();
  state.counters["anchor-node-cycles/s"] = benchmark::Counter(
      18.0 * static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(Dampers)->Arg(10)->Arg(1000)->Arg(10000)->ArgNames({"dampers"})->UseRealTime();
BENCHMARK(Springs)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"springs", "functions"})
    ->UseRealTime();
BENCHMARK_MAIN();
