// Eulerian gas stage called by the time loop.
#include "cfd_entry.h"

// placeholder: the Eulerian gas solver is not built yet (the model build refuses *CFD_ commands).
void cfd_(int32_t mode) {}
