// Curves and functions as the rest of the solver reads them.
#pragma once

#include <cstdint>

// Value of curve or function `index` (internal index; curves and functions
// are numbered together) at abscissa x. An expression function is evaluated
// at the evaluator's current position.
void load_curve_(int32_t index, double x, double& value);

// Sets the evaluator's position variables: the current and the initial
// position of the point at which functions of position are evaluated.
void set_evaluation_position_(const double* current, const double* initial);
