// Builders of the model build whose subsystems are not built yet. The model
// build refuses every command they would read, so each does only what the
// driver needs from it: the counts and largest IDs that size its arrays.
#include "build_placeholders.h"

#include <algorithm>

#include "build_internal.h"
#include "globals.h"
#include "keyword_ids.h"
#include "messages.h"

// ---- tables (rebar part of the part-ID change) ------------------------------------------
// placeholder: no rebar truss changes its part.
void init_change_part_id_rebar_(std::span<int32_t> info, int32_t count) {}

// ---- topology ------------------------------------------------------------------------------
// placeholder: no face is counted at any node.
void init_node_normal_1_(int32_t& total) {
  total = 0;
}
// placeholder: no nodal normal is computed.
void init_node_normal_2_() {}
// placeholder: inner nodes of higher-order elements are not placed.
void adjust_internal_nodes_(int32_t nodes_before_rebar) {}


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

// ---- initial states --------------------------------------------------------------------
// The model build refuses the commands these read.
