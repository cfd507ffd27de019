// Rebar and tied-mesh stages called by the time loop and the integration step.
#include "connectors_entry.h"

// placeholder: rebar contact is not built yet.
void contact_rebar_() {}
// placeholder: rebar is not built yet (the model build refuses *COMPONENT_REBAR and *ELEMENT_REBAR).
void rebar_force_update_() {}
// placeholder: tie failure is not built yet (the model build refuses *MERGE commands).
void merge_fail_(int32_t phase) {}
// placeholder: rebar is not built yet.
void rebar_transfer_forces_() {}
// placeholder: rebar is not built yet.
void rebar_update_velo_() {}
