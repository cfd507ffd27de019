// Connector, rigid-body, weld and bolt stages called by the time loop.
#include "connectors_entry.h"
#include "model/build_placeholders.h"

#include "globals.h"

namespace {
// Without connectors, joints and dampers nothing of them limits the time step.
void no_connector_step_limits() {
  for (int word : {kConnectorTimeStep, kJointTimeStepLimit, kDamperTimeStep}) rg(word) = 1e20;
}
}  // namespace

// placeholder: rigid bodies are not built yet (the model build refuses *RIGID_BODY commands); no connector step limit.
void rigid_body_(int32_t mode) {
  no_connector_step_limits();
}
// placeholder: joints are not built yet; no connector step limit.
void joint_() {
  no_connector_step_limits();
}
// placeholder: self-piercing rivets are not built yet.
void spr_() {}
// placeholder: dampers are not built yet; no connector step limit.
void damper_() {
  no_connector_step_limits();
}
// placeholder: spring connectors are not built yet.
void spring_forces_() {}
// placeholder: glue lines are not built yet.
void glue_line_forces_() {}
// placeholder: glue surfaces are not built yet.
void glue_surface_forces_() {}
// placeholder: spot welds are not built yet.
void spot_weld_forces_() {}
// placeholder: self-piercing rivets are not built yet.
void spr_energy_update_() {}
// placeholder: dampers are not built yet.
void damper_energy_update_() {}

// placeholder: spring connectors are not read (the model build refuses *CONNECTOR_SPRING).
void init_spring_element_() {}
// placeholder: no spring is added for merges or cut constraint nodes.
void init_spring_merge_() {}
// placeholder: no spring mass or stiffness is derived.
void define_spring_data_() {}
