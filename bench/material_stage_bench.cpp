// The material stage (mat_main_) on blocks of linear hexahedra held as the
// model database holds them: type 38 (no routine: criteria, increment check,
// work balance and erosion handling only), type 1 (elastic) and type 2
// (Johnson-Cook with a low yield stress, n = 0.36 and the rate term: plastic
// after the first cycles), on one thread and on all threads. Reported as
// element-cycles per second.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "db_put.h"
#include "element_classes.h"
#include "globals.h"
#include "material_layout.h"
#include "materials/mat_jc.h"
#include "materials/material_record.h"
#include "materials_entry.h"

namespace {

constexpr int32_t kHexl = 2;
constexpr int32_t kNip = 8;

// ne elements in runs of 25,000 over four parts of one material type.
void build(int32_t ne, int32_t type) {
  // Each benchmark case calls this again in the same process, so the model database is reset
  // before anything is stored; the pools are allocated before the first put.
  db_reset_();
  set_global_defaults_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1024, pool);
  set_history_layout_();
  ig(kLogFilesFlag) = 0;
  rg(kTimeStep) = 1e-7;
  constexpr int32_t kParts = 4;
  put(slot::ip_part_matid, std::vector<int32_t>(kParts, 1));
  put(slot::ip_part_eosid, std::vector<int32_t>(kParts, 0));
  put(slot::ip_part_i2u, std::vector<int32_t>{1, 2, 3, 4});
  put(slot::ip_mat_type, std::vector<int32_t>{type, 4});
  std::vector<double> parm(400, 0.0);
  parm[0] = 7850.0, parm[1] = 210e9, parm[2] = 0.3;
  // With E = 210e9 and Poisson's ratio 0.3 these are the shear modulus E / (2 * 1.3), about
  // 80.8e9, twice, and the bulk modulus E / (3 * 0.4) = 175e9. A change to parm[1] or parm[2] must
  // be carried over here by hand.
  parm[41] = parm[42] = 210e9 / 2.6, parm[43] = 210e9 / 1.2;
  if (type == 2) {
    using namespace mat_slot;
    parm[kJcA] = 1e6, parm[kJcB] = 2.75e8, parm[kJcN] = 0.36, parm[kJcC] = 0.022;
    parm[kJcM] = 1.0, parm[kJcRoomTemperature] = 293.0, parm[kJcMeltTemperature] = 1800.0;
    parm[kJcReferenceRate] = 1.0;
    // Runs once the constants above are in parm and before parm is stored; the per-point
    // initialisation further down reads the same array.
    init_mat_jc_cmat_(parm.data());
  }
  put(slot::ip_mat_parm, parm);
  put(slot::ip_eos_parm, std::vector<double>(50, 0.0));
  std::vector<double> rdata(1000 * kParts, 0.0);
  for (int32_t p = 0; p < kParts; ++p) rdata[1000 * p + 90] = 100.0;
  put(slot::ip_part_rdata, rdata);
  // At least one slot per point, so that a type without state variables still gets distinct
  // history offsets.
  const int32_t nsv = std::max(1, number_of_state_variables_[type - 1]);
  const ClassArrays& s = class_arrays(kHexl);
  std::vector<int32_t> pid, lochis, i2u;
  for (int32_t e = 1; e <= ne; ++e) {
    // Elements 1 to 25,000 get part 1 and 25,001 starts part 2, so the sizes 1,000 and 10,000 use
    // part 1 alone and 100,000 fills all four.
    pid.push_back(1 + ((e - 1) / 25000) % kParts);
    // One-based start of the element's history: with nsv = 1, element 2 starts at 9.
    lochis.push_back(1 + (e - 1) * kNip * nsv);
    i2u.push_back(e);
  }
  put(s.pid, pid);
  put(s.i2u, i2u);
  put(s.lochis, lochis);
  put(s.fail, std::vector<int32_t>(ne, 0));
  const int64_t n6 = 6LL * kNip * ne;
  std::vector<double> increments(n6);
  // Increments cycle through -3e-6 to 3e-6. The period 7 does not divide the 6 components, so
  // neighbouring points get different tensors.
  for (int64_t k = 0; k < n6; ++k) increments[k] = 1e-6 * static_cast<double>(k % 7 - 3);
  put(slot::ip_hexl_deps, increments);
  put(s.strain, std::vector<double>(n6, 0.0));
  put(s.stress, std::vector<double>(n6, 0.0));
  put(s.fmat, std::vector<double>(9LL * kNip * ne, 0.0));
  put(s.rmat, std::vector<double>(9LL * kNip * ne, 0.0));
  put(s.umat, std::vector<double>(n6, 0.0));
  put(s.esize, std::vector<double>(ne, 1.0));
  // Eight points of 0.125 make up a unit volume, equal to the initial volume below, so the
  // elements start uncompressed.
  put(s.volume, std::vector<double>(kNip * ne, 0.125));
  put(s.inivol, std::vector<double>(kNip * ne, 0.125));
  std::vector<double> history(int64_t{kNip} * nsv * ne + 1, 0.0);
  if (type == 2) {
    std::vector<double> stress(6, 0.0);
    // Zero-based point k starts at nsv * k, which agrees with the one-based lochis of its element.
    for (int64_t k = 0; k < int64_t{kNip} * ne; ++k)
      init_mat_jc_point(parm.data(), stress.data(), history.data() + nsv * k);
  }
  put(s.history, history);
  put(s.stiffness, std::vector<double>(6LL * ne, 0.0));
  put(s.eint, std::vector<float>(kNip * ne, 0.0f));
  put(s.gpu_dmg, std::vector<float>(kNip * ne, 0.0f));
  put(s.eosdata, std::vector<double>(2LL * kNip * ne, 0.0));
  put(s.field, std::vector<double>(kNip * ne, 0.0));
  std::vector<int32_t> group(10 * (ne / 1000 + 3), 0);
  int32_t runs = 0;
  for (int32_t e = 1; e <= ne; ++e)
    if (e == 1 || pid[e - 1] != pid[e - 2]) group[10 * runs++ + 1] = e;
  // A closing record, so that a run's end can be read from the next start: 100,000 elements give
  // starts 1, 25001, 50001, 75001 and then 100001.
  group[10 * runs + 1] = ne + 1;
  put(slot::ip_solid_group, group);
  ig(kSolidCountFirst + kHexl - 1) = ne;
  ig(kSolidGroupFirst + kHexl - 1) = runs;
  ig(kMaterialCount) = 1;
}

void stage(benchmark::State& state, int32_t type) {
  const int32_t ne = static_cast<int32_t>(state.range(0));
  const int threads = state.range(1) == 0 ? 1 : omp_get_num_procs();
  // Built once, outside the timed loop; iterations follow one another on the state the last one
  // left.
  build(ne, type);
  const int before = omp_get_max_threads();
  omp_set_num_threads(threads);
  for (auto _ : state) mat_main_();
  // The thread count is process-wide, so it is put back for the next case.
  omp_set_num_threads(before);
  state.counters["element_cycles_per_s"] =
      benchmark::Counter(static_cast<double>(ne), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["threads"] = threads;
}

void BM_StageNoRoutine(benchmark::State& state) {
  stage(state, 38);
}
void BM_StageElastic(benchmark::State& state) {
  stage(state, 1);
}
void BM_StageJohnsonCook(benchmark::State& state) {
  stage(state, 2);
}

}  // namespace

// The second argument picks one thread (0) or all processors (1). Wall time is used because the
// main thread's CPU time would not measure the parallel runs properly.
BENCHMARK(BM_StageNoRoutine)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StageElastic)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StageJohnsonCook)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
