// Builders of the model build whose subsystems are not built yet. The model
// build refuses every command they would read, so each does only what the
// driver needs from it: the counts and largest IDs that size its arrays.
#include "build_placeholders.h"

#include <algorithm>

#include "build_internal.h"
#include "globals.h"
#include "keyword_ids.h"
#include "messages.h"

namespace {
constexpr int32_t kElementKeywords[] = {
    kKeywordElementLtet,   kKeywordElementSolid, kKeywordElementQtet,   kKeywordElementQhex,
    kKeywordElementCtet,   kKeywordElementChex,  kKeywordElementLprism, kKeywordElementQprism,
    kKeywordElementCprism, kKeywordElementShell};
constexpr int32_t kLargestElementIdAllowed = 500000000;
}  // namespace

// placeholder: no part index map is filled.
void init_part_i2u_() {}
// placeholder: no equation-of-state data are stored.
void init_eos_data_() {}
// placeholder: no part data are stored or echoed.
void init_part_info_() {}
// placeholder: no element changes its part.
void init_change_part_id_(std::span<int32_t> work) {}
// placeholder: the node tables stay empty.
void init_node_2_() {}
// placeholder: no node-to-element list is counted.
void init_solid_1_() {}
// placeholder: no node-to-element list is counted.
void init_shell_1_() {}
// placeholder: no node-to-element list or element ID map is filled.
void init_solid_2_() {}
// placeholder: no node-to-element list or element ID map is filled.
void init_shell_2_() {}
// placeholder: no polynomial order changes.
void init_solid_3_() {}
// placeholder: no element changes its class.
void init_solid_4_() {}
// placeholder: element tables stay empty; no history and no part referenced.
void init_solid_5_(std::span<int64_t, 9> history_length, int32_t& highest_part_id) {
  std::fill(history_length.begin(), history_length.end(), 0);
  highest_part_id = 0;
}
// placeholder: the shell tables stay empty.
void init_shell_3_() {}
// placeholder: the part element lists stay empty.
void init_part_element_list_() {}
// placeholder: no solid groups are counted.
void init_solid_6_(int32_t pass) {
  if (pass == 1)
    for (int c = 0; c < 9; ++c) ig(kSolidGroupFirst + c) = 0;
}
// placeholder: no node is relocated.
void relocate_node_() {}
// placeholder: no part-ID change is reported.
void init_change_part_id_info_(std::span<const int32_t> info, int32_t count, int32_t mode) {}
// placeholder: no rebar truss changes its part.
void init_change_part_id_rebar_(std::span<int32_t> info, int32_t count) {}

// ---- topology ------------------------------------------------------------------------------
// placeholder: no face or edge is built.
void init_face_1_() {
  ig(kFaceCount) = 0;
  ig(kEdgeCount) = 0;
}
// placeholder: faces are not matched.
void init_face_2_() {}
// placeholder: face and edge lists are not rebuilt.
void init_face_3_() {}
// placeholder: elements are not checked.
void check_for_bad_elements_() {}
// placeholder: node tables are not completed.
void init_node_3_(int32_t nodes_before_rebar) {}
// placeholder: node types are not set.
void init_node_4_() {}
// placeholder: no face is counted at any node.
void init_node_normal_1_(int32_t& total) {
  total = 0;
}
// placeholder: no nodal normal is computed.
void init_node_normal_2_() {}
// placeholder: inner nodes of higher-order elements are not placed.
void adjust_internal_nodes_(int32_t nodes_before_rebar) {}
// placeholder: the edge-to-face list is empty.
void init_edge_face_list_(int32_t& length, int32_t mode) {
  if (mode == 1) length = 0;
}
// placeholder: the node-to-face list is empty.
void init_node_face_list_(int32_t& length, int32_t pass) {
  if (pass == 1) length = 0;
}
// placeholder: no exterior face is sorted into buckets.
void init_bucket_sort_external_faces_(int32_t& length, int32_t pass) {
  if (pass == 1) length = 0;
}


// ---- coordinate systems -------------------------------------------------------------------
// placeholder: no coordinate system is set up.
void init_csys_(int32_t mode) {}

// ---- other: restart lists, mass scaling --------------------------------------------------
// placeholder: the restart part list is empty.
void init_restart_list_(int32_t& count, int32_t pass) {
  if (pass == 1) count = 0;
}
// placeholder: no mass-scaling part data.
void init_sms_info_() {}
