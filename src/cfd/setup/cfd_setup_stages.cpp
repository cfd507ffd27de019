// Stages of the filling pass that follow the sub-domains: the cells blocked
// by the structure and the lighting times of the explosive. The model build
// refuses CFD_DOMAIN and CFD_DETONATION until they exist.
#include "cfd/setup/cfd_setup.h"

namespace cfd {

// placeholder: no cell is blocked by the structure or the particle domain.
void init_cfd_blocked_cells_(const Grid&) {}

// placeholder: no detonation point lights a cell; lighting times stay -1e20.
void init_cfd_detonation_points_(const Grid&, bool) {}

// placeholder: no blocked cell is emptied; unlit explosive cells keep -1e20.
void init_cfd_empty_blocked_cells_(const Grid&) {}

}  // namespace cfd
