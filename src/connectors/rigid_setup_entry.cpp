// Rigid-body and merge set-ups called by the model build.
#include "globals.h"
#include "model/build_setup_services.h"

// placeholder: no rigid body is made (rigid materials and *CONNECTOR_RIGID are refused).
void init_rigid_1_(int32_t& node_list_length) {
  ig(kRigidBodyCount) = 0;
  node_list_length = 0;
}
// placeholder: no rigid body is built (rigid materials and *CONNECTOR_RIGID are refused).
void init_rigid_2_() {}
// placeholder: no node is added to a rigid body (the model build refuses *RIGID_BODY_ADD_NODES).
void init_rigid_add_nodes_(int32_t flag) {}
// placeholder: no rigid-body damping (the model build refuses *RIGID_BODY_DAMPING).
void init_rigid_3_() {}
// placeholder: no rigid-body constraint flag is set (no rigid body exists).
void init_rigid_4_() {}
// placeholder: no merge information is written (the model build refuses *MERGE).
void init_merge_3_(std::span<const int32_t> merge_work) {}
