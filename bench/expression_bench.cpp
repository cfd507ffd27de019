// Expression evaluation: a typical load history (ramp, oscillation and decay
// with parameters) evaluated a million times, as a scratch expression and as
// a *FUNCTION record, and a tabulated curve looked up through crv; and the
// model evaluations of the parameter fitting: a fitted expression with its X
// and D variables written before each evaluation, and a row of the
// Hosford-Coulomb and of the exponential fracture-strain damage sums.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>

#include "analyses/optimization_ga.h"
#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "input_lines.h"

namespace {

constexpr int64_t kEvaluations = 1'000'000;
constexpr const char* kLoadHistory =
    "%p0*smooth_d(1,0,%trise)*(1+0.1*sin(360*%freq*t))*exp(-t/%tau)";

void define(int32_t i, std::string_view name, double value) {
  for (size_t k = 0; k < name.size(); ++k)
    db_at(slot::ip_parm_name, kParameterNameWidth * (i - 1) + 1 + static_cast<int64_t>(k)) =
        static_cast<unsigned char>(name[k]);
  db_at(slot::ip_parm_value, kParameterValueSlots * (i - 1) + 1) = value;
  db_at(slot::ip_parm_size, i) = 1;
  db_at(slot::ip_parm_nrow, i) = 1;
}

// A database with four parameters, one tabulated curve (record 1, ID 7) and
// one function record (record 2, ID 8, depending on the point).
void make_model() {
  set_global_defaults_();
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
  scope_data_ = {};
  db_expand(slot::ip_parm_size, 8);
  db_expand(slot::ip_parm_nrow, 8);
  db_expand(slot::ip_parm_unit, 16);
  db_expand(slot::ip_parm_scope, 16);
  db_expand(slot::ip_parm_used, 8);
  db_expand(slot::ip_parm_type, 8);
  db_expand(slot::ip_parm_name, 8 * kParameterNameWidth);
  db_expand(slot::ip_parm_value, 8 * kParameterValueSlots);
  define(1, "p0", 2.5e6);
  define(2, "trise", 1e-4);
  define(3, "freq", 5000.0);
  define(4, "tau", 2e-3);
  ig(kParameterCount) = 4;

  ig(kCurveCount) = 1;
  ig(kFunctionCount) = 1;
  db_expand(slot::ip_lc_idat, 20);
  db_expand(slot::ip_lc_rdat, 20);
  db_expand(slot::ip_lc_u2i, 10);
  db_expand(slot::ip_lc_val, 2 * 50);
  db_at(slot::ip_lc_idat, 1) = 7;
  db_at(slot::ip_lc_idat, 2) = 1;
  db_at(slot::ip_lc_idat, 3) = 50;
  db_at(slot::ip_lc_idat, 4) = 1;
  for (int k = 1; k <= 50; ++k) {
    db_at(slot::ip_lc_val, 2 * k - 1) = 1e-4 * (k - 1);
    db_at(slot::ip_lc_val, 2 * k) = k * k;
  }
  db_at(slot::ip_lc_u2i, 7) = 1;
  db_at(slot::ip_lc_idat, 11) = 8;
  db_at(slot::ip_lc_idat, 14) = 3;
  db_at(slot::ip_lc_u2i, 8) = 2;
  ig(kModelBuildPhase) = 0;
}

void compile_into(int32_t slot, std::string_view text) {
  std::string line(text);
  line.resize(kExpressionTextWidth, ' ');
  int32_t level = 0;
  std::array<int32_t, kStateArgumentFlags> flags{};
  init_function_stack_(slot, line, 1, static_cast<int32_t>(text.size()), level, flags, 0, 0, 0);
}

// One benchmark iteration: a million evaluations at advancing times.
void run(benchmark::State& state, int32_t slot) {
  std::array<double, kSlotPositions> result{};
  rg(kCurrentTime) = 1e-9;  // after the start time
  for (auto _ : state) {
    for (int64_t k = 0; k < kEvaluations; ++k) {
      expression_variable(kVarTime) = 1e-9 * static_cast<double>(k);
      function_evaluate_(slot, result, 0, 0, 0, 1);
      benchmark::DoNotOptimize(result[0]);
    }
  }
  state.SetItemsProcessed(state.iterations() * kEvaluations);
}

void BM_LoadHistoryScratchSlot(benchmark::State& state) {
  make_model();
  compile_into(kScratchFunctionSlot, kLoadHistory);
  run(state, kScratchFunctionSlot);
}
BENCHMARK(BM_LoadHistoryScratchSlot)->Unit(benchmark::kMillisecond);

void BM_LoadHistoryFunctionRecord(benchmark::State& state) {
  make_model();
  compile_into(2, kLoadHistory);
  run(state, 2);
}
BENCHMARK(BM_LoadHistoryFunctionRecord)->Unit(benchmark::kMillisecond);

void BM_TabulatedCurveThroughCrv(benchmark::State& state) {
  make_model();
  compile_into(kScratchFunctionSlot, "crv(7,t*1e3)");
  run(state, kScratchFunctionSlot);
}
BENCHMARK(BM_TabulatedCurveThroughCrv)->Unit(benchmark::kMillisecond);

// The fitted curve of a type-1 fit: X1, X2 of the row and D1, D2 of the
// individual written, then the expression evaluated.
void BM_FitExpressionEvaluation(benchmark::State& state) {
  make_model();
  compile_into(kScratchFunctionSlot, "D1 + D2*X1");
  std::array<double, kSlotPositions> result{};
  for (auto _ : state) {
    for (int64_t k = 0; k < kEvaluations; ++k) {
      expression_variable(kDesignValueBase + 1) = 1e-6 * static_cast<double>(k);
      expression_variable(kDesignValueBase + 2) = 5.0;
      expression_variable(kDesignValueBase + 21) = 2.0;
      expression_variable(kDesignValueBase + 22) = 3.0;
      function_evaluate_(kScratchFunctionSlot, result, 0, 0, 0, 1);
      benchmark::DoNotOptimize(result[0]);
    }
  }
  state.SetItemsProcessed(state.iterations() * kEvaluations);
}
BENCHMARK(BM_FitExpressionEvaluation)->Unit(benchmark::kMillisecond);

// A million damage-sum rows: the increment over the fracture strain.
template <class Strain>
void damage_rows(benchmark::State& state, Strain strain) {
  for (auto _ : state) {
    double sum = 0.0;
    for (int64_t k = 0; k < kEvaluations; ++k)
      sum += 1e-3 / strain(0.3 + 1e-8 * static_cast<double>(k));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kEvaluations);
}

// A row of a type-2 target: the Hosford-Coulomb fracture strain.
void BM_FitHosfordCoulombRow(benchmark::State& state) {
  damage_rows(state, [](double eta) { return hosford_coulomb_strain(1.4, 0.6, 0.05, 0.12, eta, 0.5); });
}
BENCHMARK(BM_FitHosfordCoulombRow)->Unit(benchmark::kMillisecond);

// A row of a type-3 target: D1 + D2 exp(-D3 X1).
void BM_FitExponentialRow(benchmark::State& state) {
  damage_rows(state, [](double eta) { return 0.1 + 0.9 * std::exp(-1.5 * eta); });
}
BENCHMARK(BM_FitExponentialRow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
