// Output services of the Eulerian gas solver.
#include "cfd_entry.h"

// placeholder: the CFD domain is not built yet (refused by the build).
void cfd_db_end_() {}
// placeholder: CFD sensors are not built yet (refused by the build).
void cfd_out_() {}
