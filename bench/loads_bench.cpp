// Per-cycle load stages on growing node models: gravity, node loads (one
// record per node) and phase 2 of prescribed motion (one velocity record per
// node). Reports node-cycles per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "curves.h"
#include "database.h"
#include "globals.h"
#include "loads.h"
#include "main_loop.h"

namespace {

// Google Benchmark may enter a benchmark function several times while it settles the iteration
// count, so the reset has to come before the appends, or curves and load records of an earlier
// call could pile up. Callers add their own records after this returns.
void model(int32_t n) {
  set_global_defaults_();
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
  ig(kNodeCount) = n;
  for (slot::R s : {slot::ip_node_eforce, slot::ip_node_force, slot::ip_node_velo,
                    slot::ip_node_acc, slot::ip_node_coord, slot::ip_node_ini_coord})
    db_expand(s, 3LL * n);
  db_expand(slot::ip_node_mass, n);
  db_expand(slot::ip_node_addmass, n);
  db_expand(slot::ip_node_rigid, n);
  db_expand(slot::ip_symm_plane_node, n);
  for (int32_t k = 1; k <= n; ++k) db_at(slot::ip_node_mass, k) = 1.0;
  // Two (abscissa, value) pairs, (0, 1) and (1e6, 1): a curve that is constantly 1, so it leaves
  // the scale factors of the loads unchanged.
  db_append(slot::ip_lc_val, std::vector<double>{0.0, 1.0, 1e6, 1.0});
  std::vector<int32_t> record(kCurveRecordWords, 0);
  // The kCurve constants count record words from 1, hence the -1 on each index.
  record[kCurveUserId - 1] = 1;
  record[kCurveFirstPair - 1] = 1;
  record[kCurveLastPair - 1] = 2;
  record[kCurveKind - 1] = kCurveTabulated;
  db_append(slot::ip_lc_idat, record);
  db_expand(slot::ip_lc_rdat, kCurveRecordWords);
  ig(kCurveCount) = 1;
  rg(kTimeStep) = 1e-6;
}

void Gravity(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  model(n);
  gravity_direction(1) = 3;
  gravity_curve(1) = 1;
  gravity_scale(1) = 9.81;
  gravity_on_added_mass(1) = 1;
  for (auto _ : state) gravity_();
  state.counters["node-cycles/s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

void NodeLoads(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  model(n);
  std::vector<int32_t> ints;
  std::vector<double> reals;
  // One record of ten integers and ten reals per node, kept in step. The direction 1 + k % 3
  // cycles through 2, 3, 1 for k = 1, 2, 3, and the factors 1/n add up to 1 over the model.
  for (int32_t k = 1; k <= n; ++k) {
    ints.insert(ints.end(), {k, 1, 1 + k % 3, 0, 1, 1, 0, 0, 0, 0});
    reals.insert(reals.end(), {1.0 / n, 0.0, 1e10, 0, 0, 0, 0, 0, 0, 0});
  }
  db_append(slot::ip_node_iload, ints);
  db_append(slot::ip_node_rload, reals);
  db_expand(slot::ip_load_ioutput, 10);
  db_expand(slot::ip_load_routput, 10);
  ig(kLoadForceCount) = 1;
  ig(kNodeLoadCount) = n;
  for (auto _ : state) apply_node_forces_();
  state.counters["node-cycles/s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

void PrescribedPhase2(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  model(n);
  std::vector<int32_t> ptr(6LL * (n + 1)), ints;
  std::vector<double> reals;
  for (int32_t k = 1; k <= n + 1; ++k) ptr[k - 1] = k;
  // For n = 3 the table reads 1 2 3 4 followed by twenty 4s. Taken as one-based start offsets, the
  // first block gives each node one record and the other five blocks are empty.
  for (int64_t p = n + 1; p < 6LL * (n + 1); ++p) ptr[p] = n + 1;
  for (int32_t k = 1; k <= n; ++k) {
    ints.insert(ints.end(), {1, 1, 1, 0, k, 0, 0, 0, 0, 0});
    reals.insert(reals.end(), {1.0, 0.0, 1e20, 0, 0, 0, 0, 0, 0, 0});
  }
  db_append(slot::ip_node_ptr_pre, ptr);
  db_append(slot::ip_node_ipresc, ints);
  db_append(slot::ip_node_rpresc, reals);
  db_expand(slot::ip_presc_data, 100);
  db_expand(slot::ip_presc_id, 1);
  ig(kBcMotionCount) = 1;
  ig(kPrescribedNodeRecords) = n;
  for (auto _ : state) bc_motion_node_2_();
  state.counters["node-cycles/s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Gives n = 1000, 10000 and 100000.
BENCHMARK(Gravity)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK(NodeLoads)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK(PrescribedPhase2)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK_MAIN();
