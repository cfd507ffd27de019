// Parameter definitions at scale: N parameters defined one line at a time,
// each from the one before it (every definition looks a name up and appends
// a new one). The time per parameter must not grow with N.

#include <benchmark/benchmark.h>

#include <string>

#include "database.h"
#include "deck_expressions.h"
#include "expressions.h"
#include "globals.h"
#include "input_lines.h"
#include "messages.h"
#include "parameters.h"

namespace {

// Rebuilds the store from empty, so each run starts with no parameters. The arrays get room for
// only 64, far fewer than either run defines, so their growth falls into the timed part.
void make_store() {
  set_global_defaults_();
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
  scope_data_ = {};
  constexpr int32_t n = 64;
  db_expand(slot::ip_parm_size, n);
  db_expand(slot::ip_parm_nrow, n);
  db_expand(slot::ip_parm_type, n);
  db_expand(slot::ip_parm_file, n);
  db_expand(slot::ip_parm_line, n);
  db_expand(slot::ip_parm_used, n);
  // Unit and scope take two entries per parameter, hence the doubled size.
  db_expand(slot::ip_parm_unit, 2 * n);
  db_expand(slot::ip_parm_scope, 2 * n);
  db_expand(slot::ip_parm_name, kParameterNameWidth * n);
  db_expand(slot::ip_parm_value, kParameterValueSlots * n);
  db_expand(slot::ip_parm_unit_sf, n);
  db_expand(slot::ip_parm_cname, kParameterDescriptionWidth * n);
  ig(kParameterCount) = 0;
  error_code_(kMessageKeywordParameter, 1, 1, 1);
}

void BM_DefineChainedParameters(benchmark::State& state) {
  const auto count = static_cast<int32_t>(state.range(0));
  std::string line;
  for (auto _ : state) {
    // The clock stops here so that resetting and allocating the store stays out of the time per
    // parameter.
    state.PauseTiming();
    make_store();
    state.ResumeTiming();
    for (int32_t k = 1; k <= count; ++k) {
      // For k = 3 the line reads "p3 = %p2 + 1"; p1 is 1, so parameter k has the value k.
      line = "p" + std::to_string(k) + " = " +
             (k == 1 ? std::string("1") : "%p" + std::to_string(k - 1) + " + 1");
      // Blanks fill the line to 160 characters; the longest definition, for k = 120000, needs 22,
      // so nothing is cut off.
      line.resize(160, ' ');
      int32_t file = 0, number = 0;
      define_variable_(line, kDefineFromLine, 0, 0, kParameterPlain, file, number);
    }
    benchmark::DoNotOptimize(ig(kParameterCount));
  }
  if (ig(kParameterCount) != count) state.SkipWithError("parameters missing");
  double last = 0.0;
  // The last value equals the count only if the links of the chain were evaluated correctly.
  get_parameter_value_2_(count, 1, last);
  if (last != count) state.SkipWithError("wrong value of the last parameter");
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DefineChainedParameters)
    ->Arg(40'000)
    ->Arg(120'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
