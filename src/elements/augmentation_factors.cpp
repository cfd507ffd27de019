// Augmentation factors and constraint lists of the higher-order nodes.
#include "augmentation_factors.h"

#include "database.h"
#include "globals.h"

// placeholder: one place per node, no constraint place (exact for linear meshes only).
void init_augfac_1_(std::span<int32_t> hanging, int32_t& augmentation_total,
                    int32_t& constraint_total) {
  const int32_t n = ig(kNodeCount);
  for (int32_t k = 1; k <= n + 1; ++k) {
    db_at(slot::ip_icon1, k) = k;
    db_at(slot::ip_jcon1, 2LL * k - 1) = 1;
    db_at(slot::ip_jcon1, 2LL * k) = 0;
  }
  for (int32_t& h : hanging) h = 0;
  augmentation_total = n;
  constraint_total = 0;
}

// placeholder: every node its own list (factor 1), free at level 1; no higher-order factors.
void init_augfac_2_(std::span<const int32_t> merge_records, int32_t& cut_nodes) {
  const int32_t n = ig(kNodeCount);
  for (int32_t k = 1; k <= n; ++k) {
    db_at(slot::ip_icon2, k) = k;
    db_at(slot::ip_rcon2, k) = 1.0;
    db_at(slot::ip_jcon1, 2LL * k) = 1;
    db_at(slot::ip_jcon_free, k) = k;
    db_at(slot::ip_node_merge, k) = 0;
    const size_t flag = 40 * static_cast<size_t>(k - 1) + 5;
    db_at(slot::ip_merge_type, k) = flag < merge_records.size() ? merge_records[flag] : 0;
  }
  ig(kMergeLevelCount) = n > 0 ? 1 : 0;
  db_at(slot::ip_jcon_ptr_free, 1) = 1;
  db_at(slot::ip_jcon_ptr_free, 2) = n + 1;
  db_at(slot::ip_jcon_ptr_node, 1) = 1;
  db_at(slot::ip_jcon_ptr_node, 2) = 1;
  cut_nodes = 0;
}
