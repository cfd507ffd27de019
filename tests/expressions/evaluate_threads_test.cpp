// Functions evaluated by two threads at once, each with the arguments it set:
// the main thread with its cells, a second thread with cells of its own
// copied from the main thread's.
#include <atomic>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "curves.h"
#include "expr_test_support.h"

namespace {

constexpr int32_t kFirstFunctionId = 8;  // records 1, 2, ... have IDs 8, 9, ...

// Expression functions in records 1.. (IDs 8..), each compiled into the slot
// of its record.
class ThreadedFunctions : public ExpressionTest {
 protected:
  void make_store(const std::vector<std::string>& texts) {
    const auto records = static_cast<int32_t>(texts.size());
    ig(kCurveCount) = 0;
    ig(kFunctionCount) = records;
    db_expand(slot::ip_lc_idat, 10 * records);
    db_expand(slot::ip_lc_rdat, 10 * records);
    db_expand(slot::ip_lc_u2i, kFirstFunctionId + records);
    for (int32_t r = 1; r <= records; ++r) {
      word(r, 1) = kFirstFunctionId + r - 1;
      word(r, 2) = 1;
      word(r, 4) = 2;
      db_at(slot::ip_lc_u2i, kFirstFunctionId + r - 1) = r;
      const Compiled c = compile(texts[static_cast<size_t>(r - 1)], r);
      word(r, 4) = std::max(2, c.level);
    }
    ig(kModelBuildPhase) = 0;
  }
  static int32_t& word(int32_t record, int w) {
    return db_at(slot::ip_lc_idat, 10LL * (record - 1) + w);
  }
  // The lookup a stage makes after setting the variables.
  static double value(int32_t record) {
    double v = 0.0;
    load_curve_(record, 0.0, v);
    return v;
  }
};

}  // namespace

// The main thread and a second thread set different pressures and positions
// and evaluate the same functions many times at once; every value is the one
// of the thread's own arguments.
TEST_F(ThreadedFunctions, EachThreadEvaluatesWithItsOwnArguments) {
  make_store({"2*p+x", "p*p-y+t"});
  rg(kCurrentTime) = 0.25;
  expression_variable(kVarTime) = 0.25;
  constexpr int kIterations = 200000;
  ExpressionCells worker_cells;
  copy_expression_cells_(worker_cells);
  std::atomic<bool> go{false};
  std::atomic<int> worker_wrong{0};
  std::thread worker([&] {
    const ExpressionCellsScope own(worker_cells);
    while (!go.load()) std::this_thread::yield();
    for (int k = 0; k < kIterations; ++k) {
      expression_variable(kVarPressure) = -k;
      expression_variable(kVarX) = 3.0;
      expression_variable(kVarY) = 5.0;
      if (value(1) != -2.0 * k + 3.0) ++worker_wrong;
      if (value(2) != double(k) * k - 5.0 + 0.25) ++worker_wrong;
    }
  });
  int main_wrong = 0;
  go.store(true);
  for (int k = 0; k < kIterations; ++k) {
    expression_variable(kVarPressure) = k;
    expression_variable(kVarX) = 1.0;
    expression_variable(kVarY) = 7.0;
    if (value(1) != 2.0 * k + 1.0) ++main_wrong;
    if (value(2) != double(k) * k - 7.0 + 0.25) ++main_wrong;
  }
  worker.join();
  EXPECT_EQ(main_wrong, 0);
  EXPECT_EQ(worker_wrong.load(), 0);
  // The main thread's cells are the global words; the worker never wrote them.
  EXPECT_EQ(rg(kExpressionVariableBase + kVarPressure), kIterations - 1.0);
  EXPECT_EQ(rg(kExpressionVariableBase + kVarX), 1.0);
}

// A thread's cells start as a copy of the main thread's: the time and the
// arguments set before the copy are there; later changes on either side stay
// on that side. The words an evaluation reports are the thread's own too.
TEST_F(ThreadedFunctions, SecondThreadStartsFromTheMainThreadsValues) {
  make_store({"10*t+p", "1,2,3"});
  expression_variable(kVarTime) = 0.3;
  expression_variable(kVarPressure) = 0.5;
  ExpressionCells cells;
  copy_expression_cells_(cells);
  expression_variable(kVarTime) = 0.7;
  double seen = 0.0;
  int32_t count = 0;
  std::thread worker([&] {
    const ExpressionCellsScope own(cells);
    seen = value(1);
    std::array<double, kSlotPositions> result{};
    function_evaluate_(2, result, 0, 0, 1, 1);
    count = evaluator_word(kResultCount);
  });
  worker.join();
  EXPECT_DOUBLE_EQ(seen, 3.5);
  EXPECT_EQ(count, 3);
  EXPECT_DOUBLE_EQ(value(1), 7.5);
  EXPECT_EQ(ig(kResultCount), 1);
  EXPECT_DOUBLE_EQ(cells.variable[kVarTime], 0.3);
}

// The scope gives the thread back its previous cells when it ends.
TEST_F(ThreadedFunctions, ScopeRestoresTheThreadsCells) {
  expression_variable(kVarDamage) = 0.125;
  ExpressionCells cells;
  {
    const ExpressionCellsScope own(cells);
    EXPECT_EQ(expression_variable(kVarDamage), 0.0);
    expression_variable(kVarDamage) = 0.75;
  }
  EXPECT_EQ(expression_variable(kVarDamage), 0.125);
  EXPECT_EQ(cells.variable[kVarDamage], 0.75);
}

// The main thread evaluates loads at times of its own by moving the
// current-time word for a moment; a second thread keeps evaluating at the time
// its cells were taken at (the rate of a cosine ramp reads that time).
TEST_F(ThreadedFunctions, SecondThreadEvaluatesAtTheTimeItStartedAt) {
  make_store({"smooth_v(2,0,1)"});
  rg(kCurrentTime) = 0.25;
  ExpressionCells cells;
  copy_expression_cells_(cells);
  EXPECT_EQ(cells.clock, 0.25);
  const double at_start = std::numbers::pi * std::sin(0.25 * std::numbers::pi);
  constexpr int kIterations = 100000;
  std::atomic<bool> go{false};
  std::atomic<int> worker_wrong{0};
  std::thread worker([&] {
    const ExpressionCellsScope own(cells);
    while (!go.load()) std::this_thread::yield();
    for (int k = 0; k < kIterations; ++k)
      if (expression_clock() != 0.25 || value(1) != at_start) ++worker_wrong;
  });
  go.store(true);
  int main_wrong = 0;
  for (int k = 0; k < kIterations; ++k) {
    rg(kCurrentTime) = 0.5 + 0.25 * (k % 2);
    if (expression_clock() != rg(kCurrentTime)) ++main_wrong;
  }
  worker.join();
  EXPECT_EQ(worker_wrong.load(), 0);
  EXPECT_EQ(main_wrong, 0);
}
