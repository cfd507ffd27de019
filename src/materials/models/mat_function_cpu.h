// The hooks of the function-valued materials (types 64 and 65) on the CPU:
// a point's state is published into the evaluator's variable cells and the
// function evaluated in one step under one lock, so points updated in
// parallel never see each other's cells.
#pragma once

#include <cstdint>

#include "materials/models/mat_function.h"

// Function hook of type 64: the value of function record `index` for the
// state `cells` (through function_discretize_).
struct CpuFunctions {
  double operator()(int32_t index, const FunctionCells& cells) const;
};

// Energy hook of type 65: W of function record `index` with the cells "I1",
// "J2" and "J" holding I1bar, I2bar and J. A function is evaluated plainly
// at the point's invariants (the per-time cache of a function record would
// answer every point of a cycle with the first one's energy); a tabulated
// curve is read at abscissa 0.
struct CpuEnergy {
  double operator()(int32_t index, double i1, double i2, double j) const;
};

// Record start-up of a type-64 material, once before its points.
void init_mat_function_cmat_(double* cmat);
