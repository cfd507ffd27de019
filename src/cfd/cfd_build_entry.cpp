// Set-ups of the Eulerian gas solver called by the model build that wait for
// their subsystems; the model build refuses the commands they would read.
#include "cfd_entry.h"

// placeholder: no reactive particle.
void init_cfd_reactive_particle_(int32_t& records, int32_t pass) {
  if (pass == 1) records = 0;
}
// placeholder: no element burns by thermal runaway.
void init_thermal_runaway_(int32_t& records, int32_t pass) {
  if (pass == 1) records = 0;
}
