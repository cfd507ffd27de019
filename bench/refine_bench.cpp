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
#include "model/build/build_placeholders.h"
#include "scratch_build.h"

namespace {

void store_block(int32_t n, int32_t level) {
  store_lattice_nodes(n);
  store_unit_hexahedra(n);
  ig(kLargestElementId) = n * n * n;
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
