// Model database: cost of appending to named arrays and of element access
// through a view, compared with a plain array.

#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "database.h"

namespace {

// Empty database with two real arrays of n elements (coordinates, velocities).
void make_node_arrays(int64_t n) {
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
  db_expand(slot::ip_node_coord, n);
  db_expand(slot::ip_node_velo, n);
  DbView<double> velo = db_view(slot::ip_node_velo);
  std::iota(velo.begin(), velo.end(), 1.0);
}

// ---- Append ------------------------------------------------------------------

void BM_AppendOneValueByName(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    db_reset_();
    state.ResumeTiming();
    for (int32_t i = 0; i < n; ++i) {
      const int32_t value = i;
      db_istore_("ip_ikey", 3, {&value, 1}, 1);
    }
    benchmark::DoNotOptimize(db_pair(kPoolI, 3).last);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AppendOneValueByName)->Arg(100000);

void BM_AppendOneValueBySlot(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    db_reset_();
    state.ResumeTiming();
    for (int32_t i = 0; i < n; ++i) {
      const int32_t value = i;
      db_append(db_sub(slot::ip_ikey, 3), {&value, 1});
    }
    benchmark::DoNotOptimize(db_pair(kPoolI, 3).last);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AppendOneValueBySlot)->Arg(100000);

void BM_AppendRecordsOf64(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::vector<double> record(64, 1.0);
  for (auto _ : state) {
    state.PauseTiming();
    db_reset_();
    state.ResumeTiming();
    for (int32_t i = 0; i < n; i += 64) db_rstore_("ip_rkey", 9, record, 64);
    benchmark::DoNotOptimize(db_pair(kPoolR, 9).last);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AppendRecordsOf64)->Arg(1 << 20);

// Appending to the keyword store of a low keyword id while the arrays of the
// higher ids hold data: every growth moves them.
void BM_AppendBeforeFilledArrays(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    db_reset_();
    db_expand(slot::ip_em_cable_ival_b, 1 << 20);
    state.ResumeTiming();
    for (int32_t i = 0; i < n; ++i) {
      const int32_t value = i;
      db_append(db_sub(slot::ip_ikey, 1), {&value, 1});
    }
    benchmark::DoNotOptimize(db_pair(kPoolI, 1).last);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AppendBeforeFilledArrays)->Arg(100000);

// ---- Growth: creating many arrays -----------------------------------------------

// 100 arrays of pool r, each of n elements, created from the highest slot
// down, so that every creation lies before all arrays made so far (the worst
// order one by one). Arg 1 selects a DbGrowthBatch around the creations;
// arg 2 writes every array before the next batch of creations (written data
// must really move; untouched room moves as zero pages).
void BM_CreateArrays(benchmark::State& state) {
  const int64_t n = state.range(0);
  const bool batched = state.range(1) != 0, written = state.range(2) != 0;
  constexpr int kArrays = 100;
  constexpr int kPerStep = 10;  // arrays created before they are used
  for (auto _ : state) {
    state.PauseTiming();
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
    state.ResumeTiming();
    int32_t k = slot::ip_rend - 1;
    for (int step = 0; step < kArrays / kPerStep; ++step) {
      {
        DbGrowthBatch batch;
        if (!batched) db_apply_growth_batch();
        for (int a = 0; a < kPerStep; ++a, --k) {
          db_expand(static_cast<slot::R>(k), n);
          if (!batched) db_apply_growth_batch();
        }
      }
      if (written)
        for (int a = 1; a <= kPerStep; ++a) {
          double* x = db_view(static_cast<slot::R>(k + a)).data();
          for (int64_t j = 0; j < n; ++j) x[j] = 1.0;
        }
    }
    benchmark::DoNotOptimize(db_used_size(kPoolR));
  }
  state.SetItemsProcessed(state.iterations() * kArrays * n);
  db_reset_();
}
BENCHMARK(BM_CreateArrays)
    ->ArgsProduct({{1 << 16, 1 << 19}, {0, 1}, {0, 1}})
    ->ArgNames({"n", "batched", "written"})
    ->Unit(benchmark::kMillisecond);

// ---- Element access: x += dt * v over n nodes ---------------------------------

// The same two arrays back to back in one plain block, as the pool lays them
// out (so that both loops see the same addresses modulo the page).
void BM_UpdatePlainArrays(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::vector<double> block(static_cast<size_t>(2 * n), 0.0);
  std::iota(block.begin() + n, block.end(), 1.0);
  for (auto _ : state) {
    double* x = block.data();
    const double* v = block.data() + n;
    for (int64_t i = 0; i < n; ++i) x[i] += 1e-6 * v[i];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_UpdateViewPointer(benchmark::State& state) {
  const int64_t n = state.range(0);
  make_node_arrays(n);
  for (auto _ : state) {
    double* x = db_view(slot::ip_node_coord).data();
    const double* v = db_view(slot::ip_node_velo).data();
    for (int64_t i = 0; i < n; ++i) x[i] += 1e-6 * v[i];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_UpdateViewIndex(benchmark::State& state) {
  const int64_t n = state.range(0);
  make_node_arrays(n);
  for (auto _ : state) {
    const DbView<double> x = db_view(slot::ip_node_coord);
    const DbView<double> v = db_view(slot::ip_node_velo);
    for (int64_t i = 0; i < n; ++i) x[i] += 1e-6 * v[i];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Element j through the name record on every access (the addressing rule
// written out, without a view).
void BM_UpdateThroughNameRecord(benchmark::State& state) {
  const int64_t n = state.range(0);
  make_node_arrays(n);
  for (auto _ : state) {
    for (int64_t j = 1; j <= n; ++j)
      db_at(slot::ip_node_coord, j) += 1e-6 * db_at(slot::ip_node_velo, j);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Sum over n values (a reduction: no vectorisation without reassociation).
void BM_SumPlainArray(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::vector<double> velo(static_cast<size_t>(n));
  std::iota(velo.begin(), velo.end(), 1.0);
  for (auto _ : state) {
    double sum = 0.0;
    for (int64_t i = 0; i < n; ++i) sum += velo[static_cast<size_t>(i)];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_SumView(benchmark::State& state) {
  const int64_t n = state.range(0);
  make_node_arrays(n);
  for (auto _ : state) {
    const DbView<double> v = db_view(slot::ip_node_velo);
    double sum = 0.0;
    for (int64_t i = 0; i < n; ++i) sum += v[i];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

constexpr int64_t kSmall = 1 << 12, kMedium = 1 << 14, kLarge = 1 << 20;
BENCHMARK(BM_UpdatePlainArrays)->Arg(kSmall)->Arg(kMedium)->Arg(kLarge);
BENCHMARK(BM_UpdateViewPointer)->Arg(kSmall)->Arg(kMedium)->Arg(kLarge);
BENCHMARK(BM_UpdateViewIndex)->Arg(kSmall)->Arg(kMedium)->Arg(kLarge);
BENCHMARK(BM_UpdateThroughNameRecord)->Arg(kSmall)->Arg(kMedium)->Arg(kLarge);
BENCHMARK(BM_SumPlainArray)->Arg(kSmall)->Arg(kMedium)->Arg(kLarge);
BENCHMARK(BM_SumView)->Arg(kSmall)->Arg(kMedium)->Arg(kLarge);

}  // namespace

BENCHMARK_MAIN();
