// Build phase after the node topology: the geometry store with its face lists
// and echo, the geometry sets, the node constraint pointers, the spring
// connectors, the node and face merges with their constraint factors, the
// duplicated-element check, the face sets and the node- and element-set
// reports.
#include <algorithm>
#include <new>

#include "augmentation_factors.h"
#include "build_internal.h"
#include "build_placeholders.h"
#include "globals.h"
#include "keyword_ids.h"
#include "model_sets.h"
#include "model_topology.h"

namespace {

int64_t nodes() {
  return ig(kNodeCount);
}

// Step 1: geometry store, cell lists of the part-surface geometries and the
// "[ GEOMETRIES ]" echo.
void geometries() {
  // With no geometries the function returns before it creates an array, so the geometry arrays get
  // no length here and neither pass of init_primitive_ runs.
  const int64_t g = ig(kGeometryCount);
  if (g == 0) return;
  create_array(slot::ip_geo_buk0, g + 1);
  create_array(slot::ip_geo_list_nbuk, 3 * g);
  create_array(slot::ip_geo_list_bbuk, 6 * g);
  create_array(slot::ip_geo_idata, 10 * g);
  create_array(slot::ip_geo_rdata, 10 * g);
  // Two passes: the first returns the total list length, the arrays are sized from it, and the
  // second fills them. The factors are 64-bit, so 50 * length is not formed in 32 bits; a length
  // of 50,000,000 gives 2,500,000,001 places.
  int32_t length = 0;
  init_primitive_(length, 1);
  create_array(slot::ip_geo_list, 50LL * length + 1);
  create_array(slot::ip_geo_list_ptr, int64_t{length} + g);
  create_array(slot::ip_geo_list_outside, int64_t{length} + g);
  init_primitive_(length, 2);
}

// Step 4: the springs of the deck.
void springs() {
  // The count is stored before the zero test, so it is right for a deck without springs too. It
  // covers the deck's springs alone: the growth for merges further down leaves it unchanged.
  ig(kSpringCount) = command_count(kKeywordConnectorSpring);
  if (ig(kSpringCount) == 0) return;
  grow_spring_arrays(ig(kSpringCount));
  init_spring_element_();
}

// Step 5: merge flags of the nodes and the driver's merge work tables.
void merge_work_tables(BuildState& state) {
  create_array(slot::ip_node_merge, nodes());
  create_array(slot::ip_node_merge_face, nodes());
  // Each node has a row in every table: 1,000 nodes give 40,000 record integers and 12,000
  // coordinates. The tables are sized whether or not the deck has merges.
  const auto n = static_cast<size_t>(nodes());
  try {
    state.merge_node_list.assign(n, 0);
    state.merge_records.assign(40 * n, 0);
    state.merge_coords.assign(12 * n, 0.0);
    state.merge_node_flags.assign(n, 0);
  } catch (const std::bad_alloc&) {
    stop_build("Allocation would exceed memory limit");
  }
}

// The answer is complete only after merges() has stored the node-to-face count and added the split
// pair to the merge count; constraint_factors() relies on both.
bool any_merge(const BuildState& state) {
  return ig(kMergeCount) != 0 || state.node_to_face_merges != 0;
}

// Steps 6 to 10: cubic-to-quadratic pairs, merge definitions and master faces.
void merges(BuildState& state) {
  init_merge_3rd_to_2nd_order_(state.split_slave_list, state.split_slave_count,
                               state.split_master_list, state.split_master_count);
  // The whole split slave list counts as one extra merge definition, whatever its length: with 2
  // merges and 500 slave entries the count becomes 3. The sum is taken in 64 bits so that
  // checked_count can stop the run instead of letting it wrap.
  if (state.split_slave_count >= 1) ig(kMergeCount) = checked_count(int64_t{ig(kMergeCount)} + 1);
  state.node_to_face_merges = command_count(kKeywordMergeNodeToFace);
  ig(kNodeToFaceMergeCount) = state.node_to_face_merges;
  if (!any_merge(state)) return;
  progress_step(state, kProgressMergeConnectivityPass1);
  const int64_t m = ig(kMergeCount);
  for (slot::I k :
       {slot::ip_merge_ptr_sn, slot::ip_merge_ptr_mn, slot::ip_merge_ptr_sf, slot::ip_merge_ptr_mf})
    create_array(k, m + 1);
  // With node-to-face merges alone m is 0, and the m + 1 still gives one record of 50 integers and
  // 80 characters.
  create_array(slot::ip_merge_data, 50 * (m + 1));
  create_array(slot::ip_merge_title, 80 * (m + 1));

  int32_t slave_nodes = 0, master_nodes = 0, slave_faces = 0, master_faces = 0;
  // Pass 1 yields the four list lengths and pass 2 runs on the arrays created from them. The break
  // matters because create_array grows an array: without it pass 2 would lengthen each list again.
  for (int32_t pass : {1, 2}) {
    init_merge_1_(pass, state.split_slave_list, state.split_slave_count, state.split_master_list,
                  state.split_master_count, slave_nodes, master_nodes, slave_faces, master_faces);
    if (pass == 2) break;
    create_array(slot::ip_merge_snode, slave_nodes);
    create_array(slot::ip_merge_mnode, master_nodes);
    create_array(slot::ip_merge_sface, slave_faces);
    create_array(slot::ip_merge_mface, master_faces);
    const int64_t k = master_faces;
    create_array(slot::ip_merge_ptr_buk, k + 1);
    create_array(slot::ip_merge_buk, 40 * k);
    create_array(slot::ip_merge_mfbuk, 6 * k);
    create_array(slot::ip_merge_level, nodes());
  }
  init_merge_2_(1, state.merge_node_list, state.merge_records, state.merge_coords,
                state.merge_node_flags);
  if (ig(kMergeSpringCount) != 0) grow_spring_arrays(ig(kMergeSpringCount));
}

// Steps 11 to 14: first augmentation pass, springs of the flagged merge nodes
// and the constraint-factor arrays.
void constraint_factors(BuildState& state) {
  const auto a = [](slot::I k) { return std::span<const int32_t>(array_span(k)); };
  // Only lengthens the table, for a node count that has risen since it was sized; flags already
  // set are kept and new nodes start at 0.
  if (state.merge_node_flags.size() < static_cast<size_t>(nodes()))
    state.merge_node_flags.resize(static_cast<size_t>(nodes()), 0);
  init_augfac_1_(a(slot::ip_tetq_node), a(slot::ip_tetc_node), a(slot::ip_hexq_node),
                 a(slot::ip_hexc_node), a(slot::ip_priq_node), a(slot::ip_pric_node),
                 a(slot::ip_tetq_pid), a(slot::ip_hexq_pid), a(slot::ip_tetc_pid),
                 a(slot::ip_hexc_pid), a(slot::ip_priq_pid), a(slot::ip_pric_pid),
                 a(slot::ip_face_1), a(slot::ip_face_4), a(slot::ip_face_5), a(slot::ip_edge_1),
                 array_span(slot::ip_icon1), array_span(slot::ip_jcon1),
                 a(slot::ip_split_face_neigh), state.merge_node_flags, state.constraint_entries,
                 state.constraint_nodes);
  if (any_merge(state)) {
    // One spring is added per node whose flag is exactly 1; other values are not counted.
    const int64_t flagged =
        std::count(state.merge_node_flags.begin(), state.merge_node_flags.end(), 1);
    if (flagged != 0) grow_spring_arrays(flagged);
  }
  // Copied to 64 bits for the products below: 800,000,000 constrained nodes need 2,400,000,000
  // places in ip_scon2, more than a 32-bit integer holds.
  const int64_t entries = state.constraint_entries, constrained = state.constraint_nodes;
  alloc_memory_constraint_factors_(state.constraint_entries, state.constraint_nodes);
  create_array(slot::ip_icon2, entries);
  create_array(slot::ip_jcon2, constrained);
  for (slot::I k : {slot::ip_jcon_ptr_free, slot::ip_jcon_ptr_node, slot::ip_jcon_ptr_edge,
                    slot::ip_jcon_ptr_face})
    create_array(k, kConstraintLevelPointers);
  create_array(slot::ip_jcon_free, nodes());
  create_array(slot::ip_jcon_node, nodes());
  create_array(slot::ip_rcon2, entries);
  create_array(slot::ip_scon2, 3 * constrained);
  if (!any_merge(state)) return;
  // Second mode of the call made in merges(), on the same four tables, which is why the state
  // keeps them between the two steps.
  init_merge_2_(2, state.merge_node_list, state.merge_records, state.merge_coords,
                state.merge_node_flags);
  init_merge_4_(state.merge_records);
}

// Step 18: face sets, counted, then filled.
void face_sets() {
  ig(kFaceSetCount) = command_count(kKeywordSetFace);
  const int64_t sets = ig(kFaceSetCount);
  if (sets == 0) return;
  create_array(slot::ip_face_set_id, sets);
  // One pointer more than there are sets, so 3 sets get 4 pointers.
  create_array(slot::ip_face_set_ptr, sets + 1);
  int32_t length = 0;
  init_face_set_(length, 1);
  create_array(slot::ip_face_set_list, length);
  init_face_set_(length, 2);
}

}  // namespace

// Adds room for k springs behind those already there, so it is called once per group of new
// springs. The pointer arrays gain k + 1 each time: groups of 4 and 3 leave 7 ID entries but 9
// pointers. Zero or less changes nothing, so a caller may pass an empty group.
void grow_spring_arrays(int64_t k) {
  if (k <= 0) return;
  const DbGrowthBatch batch;
  create_array(slot::ip_spring_i2u, k);
  create_array(slot::ip_spring_ptr_sn, k + 1);
  create_array(slot::ip_spring_ptr_mn, k + 1);
  create_array(slot::ip_spring_sn, 16 * k);
  create_array(slot::ip_spring_mn, 16 * k);
  create_array(slot::ip_spring_ssf, 32 * k);
  create_array(slot::ip_spring_msf, 32 * k);
  create_array(slot::ip_spring_data, 20 * k);
}

void build_geometries_and_sets(BuildState& state) {
  geometries();
  if (command_count(kKeywordSetGeometry) > 0) init_geo_set_();
  // Both arrays must exist before constraint_factors(), which hands them to the first augmentation
  // pass as writable spans.
  create_array(slot::ip_icon1, nodes() + 1);
  create_array(slot::ip_jcon1, 2 * nodes() + 2);
  springs();
  merge_work_tables(state);
  merges(state);
  constraint_factors(state);
  progress_step(state, kProgressElementPropertiesPass2);
  init_check_duplicated_elements_();
  face_sets();
  write_node_set_info_();
  write_element_set_info_();
}
