// Services of the expression language, curves and functions used by the
// start-up and the time loop.
#include "functions_entry.h"

#include "parameters.h"

void define_variable2_(std::string_view name, double value) {
  define_variable2_b_(name, value);
}

void write_variable_() {
  write_variable_2_();
}
