// The per-thread cells of the expression evaluator: the main thread's are
// words of the global records, other threads may install their own.
#include "expressions.h"

namespace expr_cells {
thread_local constinit double* t_variable = &rglobal_[kExpressionVariableBase - 1];
thread_local constinit int32_t* t_word = &iglobal_[kEvaluatorWordFirst - 1];
thread_local constinit double* t_clock = &rglobal_[kCurrentTime - 1];
}  // namespace expr_cells

void copy_expression_cells_(ExpressionCells& cells) {
  for (int k = 1; k <= kExpressionVariableCount; ++k) cells.variable[k] = expression_variable(k);
  for (int k = 0; k < kEvaluatorWordCount; ++k)
    cells.word[k] = evaluator_word(kEvaluatorWordFirst + k);
  cells.clock = expression_clock();
}

ExpressionCellsScope::ExpressionCellsScope(ExpressionCells& cells)
    : outer_variable_(expr_cells::t_variable),
      outer_word_(expr_cells::t_word),
      outer_clock_(expr_cells::t_clock) {
  expr_cells::t_variable = cells.variable.data();
  expr_cells::t_word = cells.word.data();
  expr_cells::t_clock = &cells.clock;
}

ExpressionCellsScope::~ExpressionCellsScope() {
  expr_cells::t_variable = outer_variable_;
  expr_cells::t_word = outer_word_;
  expr_cells::t_clock = outer_clock_;
}
