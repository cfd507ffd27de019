// Energy balance of the model and its parts.
#include "elements_entry.h"

// placeholder: the energy balance is not built yet; no energy, time-step or part rows.
void compute_energies_(int32_t) {}
