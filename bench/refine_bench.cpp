// Refinement time per parent element: both passes of the element refinement
// (with the growth of the keyword store between them, as the model build
// does) on an n x n x n block of linear hexahedra refined whole. Reported per
// parent element, so a linear refinement shows a flat figure across sizes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "model/build_placeholders.h"
#include "scratch_build.h"

namespace {

void store_block(int32_t n, int32_t level) {
  const int32_t m = n + 1;
  const int64_t nodes = int64_t{m} * m * m, elements = int64_t{n} * n * n;
  std::vector<int32_t> ids(static_cast<size_t>(nodes));
  std::vector<double> reals(static_cast<size_t>(5 * nodes), 0.0);
  for (int64_t k = 0; k < nodes; ++k) {
    ids[static_cast<size_t>(k)] = static_cast<int32_t>(k + 1);
    reals[static_cast<size_t>(5 * k)] = static_cast<double>(k % m);
    reals[static_cast<size_t>(5 * k + 1)] = static_cast<double>((k / m) % m);
    reals[static_cast<size_t>(5 * k + 2)] = static_cast<double>(k / (int64_t{m} * m));
  }
  db_append(db_sub(slot::ip_ikey, kKeywordNode), ids);
  db_append(db_sub(slot::ip_rkey, kKeywordNode), reals);
  keyword_command_count(kKeywordNode) = static_cast<int32_t>(nodes);
  keyword_record_length(0, kKeywordNode) = 1;
  keyword_record_length(1, kKeywordNode) = 5;
  auto id = [m](int32_t i, int32_t j, int32_t k) { return 1 + i + m * (j + m * k); };
  std::vector<int32_t> hexes;
  hexes.reserve(static_cast<size_t>(10 * elements));
  int32_t e = 1;
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i)
        for (int32_t v :
             {e++, 1, id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
              id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)})
          hexes.push_back(v);
  db_append(db_sub(slot::ip_ikey, kKeywordElementSolid), hexes);
  keyword_command_count(kKeywordElementSolid) = static_cast<int32_t>(elements);
  keyword_record_length(0, kKeywordElementSolid) = 10;
  ig(kLargestElementId) = static_cast<int32_t>(elements);
  // *REFINE of every part at the level.
  db_append(db_sub(slot::ip_ikey, kKeywordRefine), std::vector<int32_t>{100, 0, level, 0, 0, 0});
  db_append(db_sub(slot::ip_rkey, kKeywordRefine), std::vector<double>{0.0, 0.0});
  keyword_command_count(kKeywordRefine) = 1;
  keyword_record_length(0, kKeywordRefine) = 6;
  keyword_record_length(1, kKeywordRefine) = 2;
}

void BM_RefineHexBlock(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const int32_t level = static_cast<int32_t>(state.range(1));
  int64_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fresh_run();
    store_block(n, level);
    state.ResumeTiming();
    std::vector<int32_t> slaves, masters, faces;
    int32_t nodes = 0, hexahedra = 0, prisms = 0, s = 0, m = 0, f = 0;
    split_elements_(1, nodes, hexahedra, prisms, slaves, s, masters, m, faces, f);
    db_expand(db_sub(slot::ip_ikey, kKeywordNode), nodes);
    db_expand(db_sub(slot::ip_rkey, kKeywordNode), 5LL * nodes);
    db_expand(db_sub(slot::ip_ikey, kKeywordElementSolid), 10LL * hexahedra);
    split_elements_(2, nodes, hexahedra, prisms, slaves, s, masters, m, faces, f);
    made = nodes;
  }
  const double parents = std::pow(static_cast<double>(n), 3);
  state.counters["parents"] = parents;
  state.counters["new_nodes"] = static_cast<double>(made);
  state.counters["s_per_parent"] = benchmark::Counter(
      parents, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

// About 10^4 and 10^5 parents at level 2 (n = 22, 46), 10^4 and 2 x 10^4 at
// level 4 (n = 22, 27).
BENCHMARK(BM_RefineHexBlock)
    ->Args({22, 2})
    ->Args({46, 2})
    ->Args({22, 4})
    ->Args({27, 4})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
