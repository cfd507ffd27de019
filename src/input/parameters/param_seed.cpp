// Seeding of the run's random generator from the deck parameter "seed", so
// that a deck that sets "seed" reproduces its random numbers.

#include <cmath>
#include <cstdint>

#include "expressions.h"
#include "globals.h"
#include "input/expressions/expr_machine.h"
#include "parameters.h"

void initialize_random_number_generator_(int32_t s) {
  if (s == 0) {
    double value = 0.0;
    get_variable_value_("%seed", 1, value, kUndefinedParameter);
    s = static_cast<int32_t>(std::lround(value));
  }
  // 1, the start-up value of "seed": the generator keeps its start state.
  if (s == 1) return;
  expr::seed_random_generator(s);
  // A seed of 0 stands as it is; the random built-ins do not draw a seed
  // from the clock after this.
  ig(kRandomStarted) = 1;
}
