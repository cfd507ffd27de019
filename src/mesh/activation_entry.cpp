// Crack, element-activation and petrify stages called by the time loop and
// the acceleration step.
#include "mesh_entry.h"

// placeholder: element activation is not built yet (the model build refuses *ACTIVATE_ELEMENT).
void activate_element_() {}
// placeholder: element activation is not built yet.
void activate_element_set_fail_flag_(int32_t mode) {}
// placeholder: element activation is not built yet; no element is scaled.
void activate_element_scale_(int32_t mode) {}
// placeholder: petrify is not built yet (the model build refuses *PETRIFY).
void petrify_() {}
// placeholder: petrify is not built yet, so no element is petrified.
int32_t petrify_check_(int32_t element, int32_t cls) {
  return 0;
}
// placeholder: node splitting is not built yet; the edge's order range stays as it is.
void node_splitting_edge_order_(int32_t e1, int32_t e2, int32_t& low, int32_t& high) {}
// placeholder: node splitting is not built yet.
void node_splitting_fragment_distribution_() {}
// placeholder: component boxes are not built yet.
void remesh_component_box_() {}
// placeholder: node splitting is not built yet.
void node_splitting_merge_forces_(std::span<double> force) {}
// placeholder: node splitting is not built yet.
void node_splitting_(std::span<double> masses, int32_t mode) {}

// placeholder: no node is split yet, so every node stands for itself.
int32_t split_id_2_original_id_(int32_t node) {
  return node;
}
// placeholder: no crack is opened yet, so no face has a partner across one.
int32_t split_face_neighbor_(int32_t face) {
  (void)face;
  return 0;
}
// placeholder: node splitting with softening is not built yet; no cohesive forces.
void node_splitting_csoft_() {}
