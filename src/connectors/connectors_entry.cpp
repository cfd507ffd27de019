// Connector, rigid-body, weld and bolt stages called by the time loop.
#include "connectors_entry.h"

#include "globals.h"
#include "model/build_placeholders.h"

// placeholder: rigid bodies are not built yet (the model build refuses *RIGID_BODY commands).
void rigid_body_(int32_t mode) {}
// placeholder: joints are not built yet; no joint limits the time step.
void joint_() {
  rg(kJointTimeStepLimit) = 1e20;
}
// placeholder: self-piercing rivets are not built yet.
void spr_() {}
// placeholder: dampers are not built yet.
void damper_() {}
// placeholder: spot welds are not built yet.
void spot_weld_forces_() {}
// placeholder: self-piercing rivets are not built yet.
void spr_energy_update_() {}
// placeholder: dampers are not built yet.
void damper_energy_update_() {}
