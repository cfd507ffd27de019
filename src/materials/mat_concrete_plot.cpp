// Failure-surface file of the concrete cards.
#include "materials/material_derivations.h"

// placeholder: the failure-surface file is not written until the concrete model exists.
void mat_concrete_plot_(const double* /*record*/, int32_t /*material_id*/) {}
