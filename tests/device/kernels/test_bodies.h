// Per-thread bodies of the device test kernels, shared by the kernels and
// their host references.
#pragma once

#include "device/qualifiers.h"

KESTROM_HD inline void saxpy_body(int i, double a, const double* x, double* y) {
  y[i] = a * x[i] + y[i];
}

// Value a thread of the exchange kernel writes after round r, from the block's
// current values (read before any thread writes in that round).
KESTROM_HD inline int exchange_step(int round, int t, int block, const int* current) {
  const int partner = (round % 2 == 0) ? block - 1 - t : (t + round) % block;
  return current[t] * 3 + current[partner] - round;
}
