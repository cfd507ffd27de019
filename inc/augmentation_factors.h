// Augmentation factors and constraint lists of the higher-order nodes, built
// once by the model build in two passes: the first counts the places of every
// node's augmentation and constraint lists (after the merge set-up has
// counted its ties into ip_jcon1), the second fills them, resolves the
// dependency levels and returns the nodes cut out of cyclic dependencies.
#pragma once

#include <cstdint>
#include <span>

// First pass: ip_icon1 (n + 1 place pointers) and ip_jcon1 (two integers per
// node, n + 1 nodes: first place, level) from the higher-order node lists and
// the face and edge tables; hanging nodes are set to 1 in `hanging` (one
// entry per node). Returns the augmentation total and the constraint total.
void init_augfac_1_(std::span<int32_t> hanging, int32_t& augmentation_total,
                    int32_t& constraint_total);

// Second pass: fills ip_icon2, ip_rcon2, ip_jcon2, ip_scon2, the level lists
// (ip_jcon_ptr_free, ip_jcon_free, ip_jcon_ptr_node, ip_jcon_node),
// ip_node_merge and ip_merge_type (from the merge flag, the sixth integer of
// each node's 40-integer record in merge_records); uses the two halves of
// ip_scratch_1 as work space. cut_nodes (0 on entry) returns the number of
// nodes cut out of the constraint structure.
void init_augfac_2_(std::span<const int32_t> merge_records, int32_t& cut_nodes);
