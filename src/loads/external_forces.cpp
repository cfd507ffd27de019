// The external-load driver: every load stage once per cycle, in fixed order,
// on the external-forces stopwatch.
#include "cfd_entry.h"
#include "clocks.h"
#include "loads.h"
#include "loads/face_loads.h"
#include "mesh_entry.h"
#include "particles_entry.h"

void apply_external_forces_() {
  timer_start_(kClockExternalForces);
  // Several stages add to these: cleared here, once, before the first.
  clear_load_columns();
  apply_load_face_();
  load_pressure_sph_();
  apply_node_forces_();
  undex_();
  gravity_();
  damping_();
  force_centrifugal_();
  node_splitting_csoft_();
  force_interact_();
  load_em_cable_();
  apollo_exchange_();
  cfd_(2);
  timer_stop_(kClockExternalForces);
}

