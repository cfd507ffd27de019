// CPU side of the COMPOSITE and COMPOSITE_WOVEN materials: the stop of the
// run when a woven point turns thermodynamically unstable. The points of a
// run are updated in parallel; the first unstable point in element order is
// kept and reported once the run is done.
#pragma once

#include <cstdint>

// Keeps the point (element, point) of the material record cmat with its C11,
// C22, C33 when it comes before the one kept so far. Safe to call from
// several threads.
void composite_woven_flag_(int32_t element, int32_t point, const double* cmat, const double* c3);

// When a point was flagged: writes "Thermodynamically Unstable Material" and
// its C11, C22, C33 to standard output and stops the run with code 1 through
// the invalid-value message of the material command.
void composite_woven_stop_if_unstable_();
