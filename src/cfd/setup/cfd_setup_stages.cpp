// Stages of the filling pass that follow the sub-domains: the cells blocked
// by the structure and the lighting times of the explosive.
#include "cfd/setup/cfd_setup.h"

namespace cfd {

// placeholder: no cell is blocked by the structure or the particle domain (the model build refuses CFD_DOMAIN).
void init_cfd_blocked_cells_(const Grid&) {}

// placeholder: no detonation point lights a cell; the lighting times stay as set (the model build refuses CFD_DOMAIN and CFD_DETONATION).
void init_cfd_detonation_points_(const Grid&, bool) {}

// placeholder: no blocked cell to empty, and explosive cells keep their lighting time (the model build refuses CFD_DOMAIN).
void init_cfd_empty_blocked_cells_(const Grid&) {}

}  // namespace cfd
