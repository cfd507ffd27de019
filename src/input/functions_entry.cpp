// Services of the expression language, curves and functions used by the
// start-up and the time loop.
#include "functions_entry.h"

// placeholder: the parameter store is not built yet; the parameter is not kept.
void define_variable2_(std::string_view name, double value) {}

// placeholder: the parameter store is not built yet; there is nothing to list.
void write_variable_() {}
