// Set-ups of the Eulerian gas solver called by the model build; the model build
// refuses the CFD commands until the solver exists.
#include "cfd_entry.h"

// placeholder: no CFD domain; no cells, faces or solids.
void init_cfd_(int32_t& cells, int32_t& faces, int32_t& solids, int32_t& bucket_list,
               int32_t pass) {
  cells = faces = solids = bucket_list = 0;
}
// placeholder: no CFD boundary condition.
void init_cfd_bc_() {}
// placeholder: no reactive particle.
void init_cfd_reactive_particle_(int32_t& records, int32_t pass) {
  if (pass == 1) records = 0;
}
// placeholder: no element burns by thermal runaway.
void init_thermal_runaway_(int32_t& records, int32_t pass) {
  if (pass == 1) records = 0;
}
