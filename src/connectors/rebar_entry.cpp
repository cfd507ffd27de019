// Rebar and tied-mesh stages called by the time loop and the integration step.
#include "connectors_entry.h"
#include "model/build_placeholders.h"

#include <algorithm>

#include "database.h"
#include "globals.h"
#include "size_factors.h"

// placeholder: rebar contact is not built yet; no rebar truss limits the time step.
void contact_rebar_() {
  rg(kRebarTimeStep) = 1e20;
}
// placeholder: rebar is not built yet (the model build refuses *COMPONENT_REBAR and *ELEMENT_REBAR); no step limit.
void rebar_force_update_() {
  rg(kRebarTimeStep) = 1e20;
}
// placeholder: tie failure is not built yet (the model build refuses *MERGE commands).
void merge_fail_(int32_t phase) {}
// placeholder: rebar is not built yet.
void rebar_transfer_forces_() {}
// placeholder: rebar is not built yet.
void rebar_update_velo_() {}

void set_element_merge_sf_(int32_t e, int32_t c, double factor) {
  if (c < 1 || c > 9 || e < 1) return;
  const int64_t k = static_cast<int64_t>(size_factor_entries(c)) * e;
  if (k > db_capacity(kPoolR, kSizeFactorSlots[c])) return;
  double& stored = db_at(kSizeFactorSlots[c], k);
  const double current = stored == 0.0 ? 1.0 : stored;
  stored = std::min(current, factor);
}

// placeholder: no cubic face node is paired with a quadratic face; the lists stay as given.
void init_merge_3rd_to_2nd_order_(std::vector<int32_t>& slave_list, int32_t& slave_count,
                                  std::vector<int32_t>& master_list, int32_t& master_count) {}
// placeholder: no merge is read (the model build refuses *MERGE and *MERGE_NODE_TO_FACE).
void init_merge_1_(int32_t pass, std::vector<int32_t>& slave_list, int32_t slave_count,
                   std::vector<int32_t>& master_list, int32_t master_count, int32_t& slave_nodes,
                   int32_t& master_nodes, int32_t& slave_faces, int32_t& master_faces) {
  slave_nodes = master_nodes = slave_faces = master_faces = 0;
}
// placeholder: no master face is searched; no merge spring.
void init_merge_2_(int32_t mode, std::span<int32_t> merge_node_list,
                   std::span<int32_t> merge_records, std::span<double> merge_coords,
                   std::span<int32_t> merge_node_flags) {
  ig(kMergeSpringCount) = 0;
}
// placeholder: merge data are not completed.
void init_merge_4_(std::span<int32_t> merge_records) {}
// placeholder: no merged node is written to the model information.
void write_merge_nodes_(std::span<const int32_t> merge_records) {}
// placeholder: no merge failure (the model build refuses *MERGE_FAILURE).
void init_merge_fail_1_(std::span<int32_t> merge_node_list, std::span<const int32_t> merge_records) {
  ig(kMergeFailureCount) = 0;
}
// placeholder: no failure law is read.
void init_merge_fail_2_(std::span<const double> merge_coords,
                        std::span<const int32_t> merge_records) {}
// placeholder: no merge definition is reported.
void init_merge_info_(int32_t split_slave_count) {}
