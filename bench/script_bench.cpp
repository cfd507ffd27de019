// Calls of script-module functions: microseconds per call of a one-line
// function of a file module from an expression (0, 3 and 20 arguments; a
// real and a list result) and per update of an extended sensor (26
// arguments, two states back). Target: at most 2 us per call of the
// three-argument function on one core.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "python_engine.h"
#include "scratch_folder.h"
#include "scripting/python_engine_state.h"
#include "scripting_entry.h"

namespace {

constexpr const char* kModule =
    "def f0():\n    return 1.5\n"
    "def f3(a, b, c):\n    return a + b * c\n"
    "def f20(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, b0, b1, b2, b3, b4, b5, b6, b7, b8, b9):\n"
    "    return a0 + b9\n"
    "def l3(a, b, c):\n    return [a, b, c]\n"
    "def update(s0, s1, t, dt, e, c, d, tt, x0, x1, x2, x3, x4, x5, x6, x7, x8, x9, y0, y1, y2,\n"
    "           y3, y4, y5, y6, y7):\n"
    "    return [s0 + dt, t]\n";

// The model database and one file module "bm" in a scratch folder.
void make_engine() {
  static bool made = false;
  if (made) return;
  made = true;
  set_global_defaults_();
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
  ig(kModelBuildPhase) = 0;
  static const ScratchFolder scratch("kestrom_script_bench");
  const std::filesystem::path& folder = scratch.path();
  std::ofstream(folder / "bm.py") << kModule;
  py::create("kestrom", folder.string(), folder.string() + "/");
  python_engine_add_module_((folder / "bm.py").string());
}

int32_t compile(std::string_view text) {
  std::string line(text);
  line.resize(kExpressionTextWidth, ' ');
  int32_t level = 0;
  std::array<int32_t, kStateArgumentFlags> flags{};
  init_function_stack_(kScratchFunctionSlot, line, 1, static_cast<int32_t>(text.size()), level,
                       flags, 0, 0, 0);
  return kScratchFunctionSlot;
}

void per_call(benchmark::State& state) {
  state.counters["us_per_call"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One evaluation of the expression per iteration, at advancing times.
void from_expression(benchmark::State& state, std::string_view text) {
  make_engine();
  const int32_t slot = compile(text);
  std::array<double, kSlotPositions> result{};
  double t = 0.0;
  for (auto _ : state) {
    t += 1e-9;
    expression_variable(kVarTime) = t;
    function_evaluate_(slot, result, 0, 0, 0, 1);
    benchmark::DoNotOptimize(result[0]);
  }
  per_call(state);
}

void BM_ExpressionNoArgument(benchmark::State& state) {
  from_expression(state, "bm.f0()");
}
BENCHMARK(BM_ExpressionNoArgument);

void BM_ExpressionThreeArguments(benchmark::State& state) {
  from_expression(state, "bm.f3(t,1.5,2.5)");
}
BENCHMARK(BM_ExpressionThreeArguments);

void BM_ExpressionTwentyArguments(benchmark::State& state) {
  from_expression(state, "bm.f20(t,t,t,t,t,t,t,t,t,t,t,t,t,t,t,t,t,t,t,t)");
}
BENCHMARK(BM_ExpressionTwentyArguments);

void BM_ExpressionListResult(benchmark::State& state) {
  from_expression(state, "bm.l3(t,1.5,2.5)");
}
BENCHMARK(BM_ExpressionListResult);

// The engine's call alone, three arguments, one value back.
void BM_EngineThreeArguments(benchmark::State& state) {
  make_engine();
  int32_t id = 0, not_python = 0;
  python_engine_get_id_("bm.f3", id, not_python);
  std::array<double, 3> arguments{0.0, 1.5, 2.5};
  std::array<double, 1> value{};
  for (auto _ : state) {
    arguments[0] += 1e-9;
    int32_t count = 1;
    python_engine_run_(id, 3, arguments, count, value);
    benchmark::DoNotOptimize(value[0]);
  }
  per_call(state);
}
BENCHMARK(BM_EngineThreeArguments);

// One sensor update: two states and the 24 values of the point in, two
// states back.
void BM_SensorUpdate(benchmark::State& state) {
  make_engine();
  int32_t id = 0, not_python = 0;
  python_engine_get_id_("bm.update", id, not_python);
  std::vector<double> arguments(26, 0.5);
  std::array<double, 100> values{};
  for (auto _ : state) {
    int32_t count = 2;
    python_engine_run_(id, 26, arguments, count, values);
    arguments[0] = values[0];
    benchmark::DoNotOptimize(values[1]);
  }
  per_call(state);
}
BENCHMARK(BM_SensorUpdate);

}  // namespace

BENCHMARK_MAIN();
