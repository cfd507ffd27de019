// Rebar and tied-mesh stages called by the time loop and the integration step.
#include <algorithm>

#include "connectors_entry.h"
#include "database.h"
#include "globals.h"
#include "model/build_placeholders.h"
#include "size_factors.h"

// placeholder: tie failure is not built yet (the model build refuses *MERGE commands).
void merge_fail_(int32_t phase) {}

void set_element_merge_sf_(int32_t e, int32_t c, double factor) {
  if (c < 1 || c > 9 || e < 1) return;
  const int64_t k = static_cast<int64_t>(size_factor_entries(c)) * e;
  if (k > db_capacity(kPoolR, kSizeFactorSlots[c])) return;
  double& stored = db_at(kSizeFactorSlots[c], k);
  const double current = stored == 0.0 ? 1.0 : stored;
  stored = std::min(current, factor);
}

// placeholder: no merge failure (the model build refuses *MERGE_FAILURE).
void init_merge_fail_1_(std::span<int32_t> merge_node_list,
                        std::span<const int32_t> merge_records) {
  ig(kMergeFailureCount) = 0;
}
// placeholder: no failure law is read.
void init_merge_fail_2_(std::span<const double> merge_coords,
                        std::span<const int32_t> merge_records) {}
// placeholder: no merge definition is reported.
void init_merge_info_(int32_t split_slave_count) {}
