// The one-pass element update of the material models that take an active
// element of 4 or 8 points whole (increment check, stress power before,
// stress update, range check, stress power after, point energies): the
// element's places and limits, and what the pass did.
#pragma once

#include <cstdint>

struct ElementPassArgs {
  const double* strain;
  const double* deps;
  double* stress;
  double* hist;
  int32_t nsv;
  const double* volume;
  float* eint;   // null: no point energies
  double limit;  // strain-increment limit of the part
  double range;  // largest stress magnitude an update may leave
};

enum class ElementPass : int32_t {
  kNotTaken,            // the model's pass does not take it: the caller runs the general update
  kUpdated,             // stress, history and energies updated; adds[] filled
  kIncrementOverLimit,  // an increment is NaN or over the limit: nothing changed
  kStressOutOfRange,    // the history and accumulators updated, the stress kept; adds[] filled
                        // with the halves of the stress before (the element ends unloaded)
};
