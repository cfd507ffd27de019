// Build phase from the function slots to the per-class element arrays: model
// counts, mesh generators that append to the keyword store, the map, table,
// curve and path stores, materials and parts, the node tables and the element
// tables of the nine solid classes and of shells.
#include <array>
#include <algorithm>

#include "build_class_arrays.h"
#include "build_internal.h"
#include "coordinate_systems.h"
#include "analyses_entry.h"
#include "build_placeholders.h"
#include "model_sets.h"
#include "model_tables.h"
#include "curves.h"
#include "element_classes.h"
#include "expressions.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "materials_entry.h"
#include "mesh_entry.h"
#include "messages.h"
#include "output_entry.h"
#include "paths.h"
#include "solid_elements.h"
#include "tables.h"

namespace {

// Element keyword of each solid class code (entry 0 unused).
constexpr int32_t kClassKeyword[10] = {
    0,
    kKeywordElementLtet,
    kKeywordElementSolid,
    kKeywordElementQtet,
    kKeywordElementQhex,
    kKeywordElementCtet,
    kKeywordElementChex,
    kKeywordElementLprism,
    kKeywordElementQprism,
    kKeywordElementCprism,
};
// Points per element for the corner-point arrays, indexed by class code from 1. The linear
// tetrahedron has a single point; the other classes have as many as they have corners: 4, 8 or 6.
constexpr int32_t kCornerPoints[10] = {0, 1, 8, 4, 8, 4, 8, 6, 6, 6};

int32_t count(int32_t kw) {
  return command_count(kw);
}
// Returns a reference so that callers can assign the count. The words of the nine classes lie next
// to each other, which element_passes uses to pass them on as one span.
int32_t& class_word(int32_t c) {
  return ig(kSolidCountFirst + c - 1);
}
int64_t n_nodes() {
  return ig(kNodeCount);
}

// ---- Keyword-store append protocol of the mesh generators ----------------------------
// Room for the generated commands: one integer and five reals per node, ten
// integers per hexahedron and per prism. The keyword store lies low in its
// pools, so each growth moves everything above it: the three of the integer
// pool go as one.
void grow_for_generated(int64_t nodes, int64_t hexahedra, int64_t prisms) {
  // The batch must be declared before the calls it groups. It ends with the function, so the
  // growth is complete before a generator's second pass writes into the new room.
  const DbGrowthBatch batch;
  // Example: 4 nodes and 2 hexahedra add 4 integers, 20 reals and 20 integers to the three stores;
  // a count of zero adds nothing.
  create_array(db_sub(slot::ip_ikey, kKeywordNode), nodes);
  create_array(db_sub(slot::ip_rkey, kKeywordNode), 5 * nodes);
  create_array(db_sub(slot::ip_ikey, kKeywordElementSolid), 10 * hexahedra);
  create_array(db_sub(slot::ip_ikey, kKeywordElementLprism), 10 * prisms);
}
// The generated commands join the directory and model counts.
void raise_generated_counts(int64_t nodes, int64_t hexahedra, int64_t prisms) {
  // The sum is formed in 64 bits and then passed through checked_count, because the directory
  // holds 32-bit counts.
  keyword_command_count(kKeywordNode) = checked_count(int64_t{count(kKeywordNode)} + nodes);
  keyword_command_count(kKeywordElementSolid) =
      checked_count(int64_t{count(kKeywordElementSolid)} + hexahedra);
  keyword_command_count(kKeywordElementLprism) =
      checked_count(int64_t{count(kKeywordElementLprism)} + prisms);
  // Copied from the directory after it was raised, so the model counts and the directory cannot
  // disagree.
  ig(kNodeCount) = count(kKeywordNode);
  class_word(kHexl) = count(kKeywordElementSolid);
  class_word(kPril) = count(kKeywordElementLprism);
}
// Model counts copied from the directory after a generator raised it.
void copy_generated_counts() {
  // For generators whose second pass has raised the directory itself; adding the numbers here as
  // well would count the new commands twice. Unlike raise_generated_counts, this also refreshes
  // the linear tetrahedra.
  ig(kNodeCount) = count(kKeywordNode);
  class_word(kTetl) = count(kKeywordElementLtet);
  class_word(kHexl) = count(kKeywordElementSolid);
  class_word(kPril) = count(kKeywordElementLprism);
}

// ---- Steps 1 to 23 -------------------------------------------------------------------------
void function_slots() {
  // One slot beyond the curves and functions: 3 curves and 2 functions give 6 slots. The first
  // operand is widened so that the whole sum is 64-bit.
  const int64_t slots = int64_t{count(kKeywordCurve)} + count(kKeywordFunction) + 1;
  ensure_array(slot::ip_function_ival, kSlotPositions * slots);
  ensure_array(slot::ip_function_type, kSlotPositions * slots);
  ensure_array(slot::ip_function_length, slots);
  ensure_array(slot::ip_function_oper, kSlotOperationWords * slots);
  ensure_array(slot::ip_function_rval, kSlotPositions * slots);
}

void model_counts() {
  ig(kNodeCount) = count(kKeywordNode);
  ig(kGeometryCount) = count(kKeywordGeometry);
  for (int32_t c = 1; c <= kSolidClassCount; ++c) class_word(c) = count(kClassKeyword[c]);
}

void parts() {
  count_parts_();
  // At least one part is assumed, so the arrays are not empty in a model without parts. The count
  // is read after count_parts_, which has to come first.
  const int64_t p = std::max(1, ig(kPartCount));
  // This scratch array outlives the function: materials_and_parts hands it to init_part_info_ in
  // the second phase, so it must not be reused in between.
  create_array(slot::ip_scratch_1, p);
  create_array(slot::ip_part_i2u, p);
  create_array(slot::ip_part_matid, p);
  // Also sets the largest part ID, include part-ID offsets added.
  init_part_i2u_(db_view(slot::ip_part_i2u).span(), db_view(slot::ip_scratch_1).span(),
                 db_view(slot::ip_part_matid).span());
}

void part_sets() {
  ig(kPartSetCount) = count(kKeywordSetPart);
  const int64_t n = ig(kPartSetCount);
  if (n == 0) return;
  create_array(slot::ip_part_set_title, 80 * n);
  create_array(slot::ip_part_set_id, n);
  create_array(slot::ip_part_set_ptr, n + 1);
  int32_t length = 0;
  // The length comes first and the pass number second here, the reverse of most two-pass calls in
  // this phase.
  init_part_set_(length, 1);
  create_array(slot::ip_part_set_list, length);
  init_part_set_(length, 2);
}

void coordinate_systems() {
  ig(kCoordinateSystemCount) = count(kKeywordCoordinateSystem);
  const int64_t n = ig(kCoordinateSystemCount);
  if (n == 0) return;
  create_array(slot::ip_csys_idat, 20 * n);
  create_array(slot::ip_csys_rdat, 100 * n);
  init_csys_(1);
}

void components() {
  // Reset before the early return, so that a model without components has no remesh boxes.
  ig(kRemeshBoxCount) = 0;
  const int64_t n = count(kKeywordComponent);
  if (n == 0) return;
  create_array(slot::ip_efc_idata, 100 * n);
  create_array(slot::ip_efc_rdata, 100 * n);
  create_array(slot::ip_efc_ptr, 1001);
  // Uses the node count from before the components add their own nodes, because the count is
  // raised at the end of this function.
  create_array(slot::ip_efc_buk, n_nodes());
  create_array(slot::ip_remesh_box, kRemeshBoxRecordWords * n);
  int64_t nodes = 0, hexahedra = 0, prisms = 0;
  // The totals are 64-bit here, while the other generators return 32-bit ones. They can therefore
  // exceed what the directory holds, and the checks below need to see them unshortened.
  define_component_(1, nodes, hexahedra, prisms);
  // Room for the records before the generating pass writes them.
  checked_count(int64_t{count(kKeywordNode)} + nodes);
  // The returned values are dropped on purpose: these calls are made for their range check, before
  // any memory is grown.
  checked_count(int64_t{count(kKeywordElementSolid)} + hexahedra);
  checked_count(int64_t{count(kKeywordElementLprism)} + prisms);
  grow_for_generated(nodes, hexahedra, prisms);
  define_component_(2, nodes, hexahedra, prisms);
  // Raised only after the second pass, which therefore still sees the counts as they were before
  // generation.
  raise_generated_counts(nodes, hexahedra, prisms);
  // Matches the ten integers per hexahedron that grow_for_generated reserves.
  keyword_record_length(0, kKeywordElementSolid) = 10;
}

void merge_first_call(BuildState& state) {
  const int64_t n = count(kKeywordMergeDuplicatedNodes);
  if (n == 0) return;
  // Ten zeroed entries per merge command. The table is carried in the state through modes 0, 1 and
  // 2 of the merge and is emptied by merge_last_call.
  state.merge_work.assign(static_cast<size_t>(10 * n), 0);
  init_merge_nodes_(0, state.merge_work, state.refine_faces, state.refine_face_count);
}

void part_thickness(BuildState& state) {
  if (count(kKeywordSubdividePartThickness) == 0) return;
  // Mode 1 of the merge runs before the thickness subdivision is measured, and only if
  // merge_first_call has set up its work table.
  if (count(kKeywordMergeDuplicatedNodes) > 0)
    init_merge_nodes_(1, state.merge_work, state.refine_faces, state.refine_face_count);
  int32_t nodes = 0, hexahedra = 0, prisms = 0;
  subdivide_part_thickness_(1, nodes, hexahedra, prisms);
  grow_for_generated(nodes, hexahedra, prisms);
  subdivide_part_thickness_(2, nodes, hexahedra, prisms);
  copy_generated_counts();
}

void element_splitting(BuildState& state) {
  // The lists and counts are reset even when nothing is refined, because later steps, such as the
  // merge and the thermal surface loads, receive them regardless.
  state.split_slave_list.assign(static_cast<size_t>(n_nodes()), 0);
  state.split_master_list.assign(static_cast<size_t>(n_nodes()), 0);
  state.refine_faces.clear();
  state.split_slave_count = state.split_master_count = state.refine_face_count = 0;
  if (count(kKeywordRefine) == 0) return;
  int32_t nodes = 0, hexahedra = 0, prisms = 0;
  // Local counts for pass 1, so that the counts in the state remain zero if the function returns
  // below without new nodes.
  int32_t slaves = 0, masters = 0, faces = 0;
  split_elements_(1, nodes, hexahedra, prisms, state.split_slave_list, slaves,
                  state.split_master_list, masters, state.refine_faces, faces);
  if (nodes == 0) return;
  grow_for_generated(nodes, hexahedra, prisms);
  // assign clears the list as well as lengthening it, so nothing pass 1 wrote is kept. With 1000
  // nodes and 12 extra entries the list becomes 1012 zeros.
  state.split_slave_list.assign(state.split_slave_list.size() + static_cast<size_t>(slaves), 0);
  state.split_master_list.assign(state.split_master_list.size() + static_cast<size_t>(masters), 0);
  state.refine_faces.assign(4 * static_cast<size_t>(faces), 0);
  // This pass writes its counts straight into the state, where the merge and load steps find them
  // together with the lists.
  split_elements_(2, nodes, hexahedra, prisms, state.split_slave_list, state.split_slave_count,
                  state.split_master_list, state.split_master_count, state.refine_faces,
                  state.refine_face_count);
  copy_generated_counts();
  keyword_record_length(0, kKeywordElementSolid) = 10;
}

void rebar_refinement() {
  if (count(kKeywordElementRebar) == 0) return;
  int32_t nodes = 0, rebars = 0;
  init_rebar_refine_(1, nodes, rebars);
  // Rebar refinement adds nodes but no solid elements; the rebars grow their own store on the next
  // line, at five integers each.
  grow_for_generated(nodes, 0, 0);
  create_array(db_sub(slot::ip_ikey, kKeywordElementRebar), 5LL * rebars);
  init_rebar_refine_(2, nodes, rebars);
  ig(kNodeCount) = checked_count(int64_t{ig(kNodeCount)} + nodes);
  // The largest ID rises by the number of new nodes, in step with the count, so that arrays sized
  // by ID have room for them.
  ig(kLargestNodeId) = checked_count(int64_t{ig(kLargestNodeId)} + nodes);
  keyword_command_count(kKeywordNode) = checked_count(int64_t{count(kKeywordNode)} + nodes);
  keyword_command_count(kKeywordElementRebar) =
      checked_count(int64_t{count(kKeywordElementRebar)} + rebars);
}

void trim_holes() {
  if (count(kKeywordTrimHole) == 0) return;
  create_array(slot::ip_trim_nhole, n_nodes());
  int32_t prisms = 0, holes = 0;
  init_trim_hole_(1, prisms, holes);
  // Cutting holes reserves room for prisms alone. Pass 2 may write only after this growth, and the
  // counts are copied from the directory once it has finished.
  grow_for_generated(0, 0, prisms);
  create_array(slot::ip_trim_rhole, 20LL * holes);
  init_trim_hole_(2, prisms, holes);
  copy_generated_counts();
}

void merge_last_call(BuildState& state) {
  if (count(kKeywordMergeDuplicatedNodes) == 0) return;
  // Mode 2 comes after the generators of this phase, so the nodes they added are already in the
  // store.
  init_merge_nodes_(2, state.merge_work, state.refine_faces, state.refine_face_count);
  state.merge_work = {};
}

void model_totals() {
  ig(kMaterialCount) = count(kKeywordMat);
  ig(kEosCount) = count(kKeywordEos);
  // Summed in 64 bits over shells and the nine solid classes, then narrowed through checked_count.
  // It has to run after the generators, which change these counts.
  int64_t total = ig(kShellCount);
  for (int32_t c = 1; c <= kSolidClassCount; ++c) total += class_word(c);
  ig(kElementCount) = checked_count(total);
}

void function_discretisation() {
  ig(kFunctionSlotCount) = ig(kCurveRecordCount);
  ig(kDiscretizedFunctionCount) = count(kKeywordFunctionDiscretize);
  const int64_t n = ig(kDiscretizedFunctionCount);
  if (n == 0) return;
  create_array(slot::ip_function_idisc, 20 * n);
  create_array(slot::ip_function_rdisc, 20 * n);
  create_array(slot::ip_function_disc_i2l, ig(kFunctionSlotCount));
  int32_t length = 0;
  // Length first and pass second, as with the part sets. The value array is created between the
  // passes.
  init_function_discretize_(length, 1);
  create_array(slot::ip_function_vdisc, length);
  init_function_discretize_(length, 2);
}

// ---- Steps 24 to 40 ------------------------------------------------------------------------
void specimens() {
  ig(kSpecimenCount) = count(kKeywordSpecimen);
  // Exactly one specimen is set up; with none or several, the count is stored but no array is
  // created.
  if (ig(kSpecimenCount) != 1) return;
  create_array(slot::ip_specimen_idata, 1000);
  create_array(slot::ip_specimen_rdata, 1000);
  create_array(slot::ip_specimen_val, 10000);
  create_array(slot::ip_specimen_dist, 1000000);
  create_array(slot::ip_specimen_enrg, 100000);
  create_array(slot::ip_specimen_force, 100000);
  create_array(slot::ip_specimen_elong, 100000);
  std::array<int32_t, 5> integers{};
  std::array<double, 12> reals{};
  // Fields of a command record are numbered from 1, hence j + 1 for the array index j.
  for (size_t j = 0; j < integers.size(); ++j)
    integers[j] = command_record_integer(kKeywordSpecimen, 1, static_cast<int32_t>(j + 1));
  for (size_t j = 0; j < reals.size(); ++j)
    reals[j] = command_record_real(kKeywordSpecimen, 1, static_cast<int32_t>(j + 1));
  init_specimen_1_(integers, reals, db_view(slot::ip_specimen_val).span());
}

void materials_and_parts(BuildState& state) {
  const int64_t eos = ig(kEosCount);
  create_array(slot::ip_eos_i2u, eos);
  create_array(slot::ip_eos_type, eos);
  create_array(slot::ip_eos_parm, 50 * eos);
  init_eos_data_(db_view(slot::ip_eos_i2u).span(), db_view(slot::ip_eos_type).span(),
                 db_view(slot::ip_eos_parm).span());
  // One more entry than there are materials, so these arrays exist even when the count is zero.
  const int64_t m = int64_t{ig(kMaterialCount)} + 1;
  create_array(slot::ip_mat_i2u, m);
  create_array(slot::ip_mat_type, m);
  create_array(slot::ip_mat_parm, 200 * m);
  create_array(slot::ip_mat_fcn, 200 * m);
  init_mat_data_(state.brittle_damage);
  // Copied after the materials have been read. The state value decides in per_class_arrays whether
  // the brittle-damage family is created.
  ig(kBrittleDamageArrays) = state.brittle_damage;
  const int64_t p = std::max(1, ig(kPartCount));
  create_array(slot::ip_part_eosid, p);
  create_array(slot::ip_part_rdata, 1000 * p);
  create_array(slot::ip_part_title, 160 * p);
  // Needs the material and equation-of-state tables filled above, and the scratch and part tables
  // made by parts in the first phase.
  init_part_info_(db_view(slot::ip_mat_parm).span(), db_view(slot::ip_part_i2u).span(),
                  db_view(slot::ip_scratch_1).span(), db_view(slot::ip_mat_i2u).span(),
                  db_view(slot::ip_eos_i2u).span(), db_view(slot::ip_part_matid).span(),
                  db_view(slot::ip_part_eosid).span(), db_view(slot::ip_part_rdata).span(),
                  db_view(slot::ip_part_title).span());
  // Set at the very end, when the part tables this flag vouches for have been filled.
  ig(kPartMaterialsIndexed) = 1;
}

void restart_list() {
  if (ig(kRestartPartId) == 0 && ig(kRestartPartSelection) != 100) return;
  // The first pass gets an empty span because no list exists yet; its length arrives through
  // kRestartListLength.
  init_restart_list_({}, 1);
  create_array(slot::ip_restart_list, ig(kRestartListLength));
  init_restart_list_(db_view(slot::ip_restart_list).span(), 2);
}

void mass_scaling() {
  init_sms_info_();
  ig(kSmsLinearCount) = count(kKeywordSmsLinear);
  if (ig(kSmsLinearCount) > 0) {
    if (count(kKeywordSms) > 0) error0_(kKeywordSmsLinear, 1, 0, 0, kMsgNotWithSms, 1);
    // Set after init_sms_info_, so that SMS_LINEAR has the last word on the mode. Mode 2 later
    // receives the scaling factors but no scaled mass matrix.
    ig(kMassScalingMode) = 2;
  }
}

void part_id_changes(BuildState& state) {
  const int64_t n = count(kKeywordChangePartId);
  if (n == 0) return;
  state.change_part_id_info.assign(static_cast<size_t>(10 * n), 0);
  init_change_part_id_(state.change_part_id_info, static_cast<int32_t>(n));
}

void node_splitting_setup() {
  // Cleared before both early returns, so a check run or a model without splitting is left with no
  // split records.
  ig(kSplitRecordCount) = 0;
  if (ig(kCheckRunFlag) == 1) return;
  int32_t entries = 0, nodes = 0;
  init_node_splitting_(1, entries, nodes);
  if (entries <= 0) return;
  alloc_memory_node_split_(1, entries, nodes);
  grow_for_generated(nodes, 0, 0);
  create_array(slot::ip_split_ptr, int64_t{entries} + 1);
  // The node count has not been raised yet, so the new nodes are added by hand: 1000 nodes and 50
  // split nodes give 12,600 entries.
  create_array(slot::ip_split_list, 12 * (n_nodes() + nodes));
  create_array(slot::ip_split_idata, 10LL * entries);
  create_array(slot::ip_split_rdata, 15LL * entries);
  init_node_splitting_(2, entries, nodes);
  ig(kSplitRecordCount) = entries;
  // Node count, directory and largest ID rise together after pass 2. They must be final before
  // node_tables, which sizes its arrays from them.
  ig(kNodeCount) = checked_count(n_nodes() + nodes);
  keyword_command_count(kKeywordNode) = checked_count(int64_t{count(kKeywordNode)} + nodes);
  ig(kLargestNodeId) = checked_count(int64_t{ig(kLargestNodeId)} + nodes);
}

void node_tables(BuildState& state) {
  alloc_memory_nodes_(1);
  create_array(slot::ip_node_i2u, n_nodes());
  // The two tables read by user ID are as long as the largest ID, while the others follow the node
  // count. IDs 1, 2 and 900 need 900 entries here but 3 in the rest.
  create_array(slot::ip_node_u2i, ig(kLargestNodeId));
  create_array(slot::ip_node_u2k, ig(kLargestNodeId));
  state.node_u2k_length += ig(kLargestNodeId);
  create_array(slot::ip_node_bc, n_nodes());
  create_array(slot::ip_node_coord, 3 * n_nodes());
  init_node_2_(db_view(slot::ip_node_i2u).span(), db_view(slot::ip_node_u2i).span(),
               db_view(slot::ip_node_u2k).span(), db_view(slot::ip_node_bc).span(),
               db_view(slot::ip_node_coord).span());
}

// Corner nodes of all elements: 4 per tetrahedron and shell, 8 per
// hexahedron, 6 per prism of any order.
int64_t corner_total() {
  // Example: 10 shells and 5 linear hexahedra give 40 + 40 = 80 corners, so the second
  // connectivity array in element_passes gets 160 entries.
  int64_t total = 4LL * ig(kShellCount);
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    total += int64_t{kClassCorners[c]} * class_word(c);
  return total;
}

void element_passes(BuildState& state) {
  create_array(slot::ip_node_ccon1, n_nodes() + 1);
  create_array(slot::ip_node_ccon2, 2 * corner_total());
  // Solids and shells both go through their first pass before either starts its second, since the
  // two element kinds share one connectivity table.
  init_solid_1_(db_view(slot::ip_node_ccon1).span());
  init_shell_1_(db_view(slot::ip_node_ccon1).span());
  create_array(slot::ip_element_u2i, 3LL * ig(kLargestElementId));
  create_array(slot::ip_element_u2k, 2LL * ig(kLargestElementId));
  state.element_u2k_length += 2LL * ig(kLargestElementId);
  progress_step(state, kProgressElementConnectivity);
  // The views are taken after the last create_array call of this function, because growing a pool
  // can move its arrays and leave an older view pointing at the wrong place.
  const auto ccon1 = db_view(slot::ip_node_ccon1).span();
  const auto ccon2 = db_view(slot::ip_node_ccon2).span();
  const auto u2i = db_view(slot::ip_element_u2i).span();
  const auto u2k = db_view(slot::ip_element_u2k).span();
  init_solid_2_(ccon1, ccon2, u2i, u2k);
  init_shell_2_(ccon1, ccon2, u2i, u2k);
  if (count(kKeywordChangePOrder) > 0) init_solid_3_(u2i, count(kKeywordChangePOrder));
  // The span covers the nine class counts themselves and is writable, so the per-class arrays must
  // be sized after this call.
  init_solid_4_(u2i, std::span<int32_t>(&class_word(1), kSolidClassCount), ig(kLargestElementId));
}

// Step 40: the per-class element arrays, family by family in this order and
// within a family class by class. The initial deformation gradients
// (ini_fmat) are created by the first store of one (ensure_ini_fmat_).
void per_class_arrays(const BuildState& state) {
  alloc_memory_elements_(1);
  const DbGrowthBatch batch;
  // An entry gives the pool, the slots of the nine classes and the size per element, optionally
  // followed by a shell slot with its width and the brittle-only mark. The brittle family writes
  // 0, 0 for the shell fields just to reach that mark.
  const ClassFamily families[] = {
      {kPoolI, KESTROM_CLASS_SLOTS(restart), PerElement::kOne},
      {kPoolR, KESTROM_CLASS_SLOTS(dmgb), PerElement::kCornerPoints, 0, 0, true},
      {kPoolI, KESTROM_CLASS_SLOTS(i2u), PerElement::kOne, slot::ip_shell_i2u, 1},
      {kPoolI, KESTROM_CLASS_SLOTS(node), PerElement::kNodes, slot::ip_shell_node, 4},
      {kPoolS, KESTROM_CLASS_SLOTS(dmg), PerElement::kCornerPoints3},
      {kPoolI, KESTROM_CLASS_SLOTS(pid), PerElement::kOne, slot::ip_shell_pid, 1},
      {kPoolI, KESTROM_CLASS_SLOTS(lochis), PerElement::kOne},
      {kPoolR, KESTROM_CLASS_SLOTS(dxi_dx), PerElement::kForceJacobian},
      {kPoolR, KESTROM_CLASS_SLOTS(dxi_dy), PerElement::kReferenceJacobian},
      {kPoolR, KESTROM_CLASS_SLOTS(volume), PerElement::kPoints, slot::ip_shell_volume, 1},
      {kPoolR, KESTROM_CLASS_SLOTS(inivol), PerElement::kPoints},
      {kPoolR, KESTROM_CLASS_SLOTS(mass), PerElement::kOne, slot::ip_shell_mass, 1},
      {kPoolR, KESTROM_CLASS_SLOTS(mscale), PerElement::kTwo},
      {kPoolR, KESTROM_CLASS_SLOTS(fmat), PerElement::kFmat},
      {kPoolI, KESTROM_CLASS_SLOTS(inifmat_flg), PerElement::kOne},
      {kPoolR, KESTROM_CLASS_SLOTS(umat), PerElement::kPoints6},
      {kPoolR, KESTROM_CLASS_SLOTS(rmat), PerElement::kPoints9},
      {kPoolR, KESTROM_CLASS_SLOTS(stress), PerElement::kPoints6},
      {kPoolR, KESTROM_CLASS_SLOTS(strain), PerElement::kPoints6},
      {kPoolR, KESTROM_CLASS_SLOTS(deps), PerElement::kDeps},
      {kPoolS, KESTROM_CLASS_SLOTS(eint), PerElement::kPoints},
  };
  for (const ClassFamily& f : families) {
    // Skipped families get no create call at all, unlike families whose size per element is zero.
    if (f.brittle_only && state.brittle_damage == 0) continue;
    for (int32_t c = 1; c <= kSolidClassCount; ++c) create_family_array(f, c);
  }
  // Smoothed pressures of the points: only with pressure smoothing (a damage
  // card's interval, read with the materials, or a "SMOOTH_PRESSURE" command).
  if (ig(kPressureSmoothingInterval) > 0 || count(kKeywordSmoothPressure) > 0) {
    const ClassFamily f{kPoolR, KESTROM_CLASS_SLOTS(psmooth), PerElement::kPoints};
    for (int32_t c = 1; c <= kSolidClassCount; ++c) create_family_array(f, c);
  }
}

}  // namespace

// ---- Per-class sizes -------------------------------------------------------------------------

int64_t class_count(int32_t c) {
  // Class codes start at 1, so class 1 maps to the first word.
  return ig(kSolidCountFirst + c - 1);
}
int64_t class_points(int32_t c) {
  return ig(kIntegrationPointsFirst + c - 1);
}

// Entries one element of class c needs in an array of the given kind. Some kinds depend on the
// class alone, others scale with its integration points, so those points must be set before arrays
// are created.
int64_t per_element(PerElement size, int32_t c) {
  switch (size) {
    case PerElement::kOne:
      return 1;
    case PerElement::kTwo:
      return 2;
    case PerElement::kSix:
      return 6;
    case PerElement::kNodes:
      return kClassNodes[c];
    case PerElement::kCornerPoints:
      return kCornerPoints[c];
    case PerElement::kCornerPoints3:
      return 3LL * kCornerPoints[c];
    case PerElement::kJacobian:
      // Tetrahedra and the two higher-order prisms store 12 values per point, the other classes 9:
      // a linear hexahedron with 8 points takes 72.
      return (is_tetrahedron(c) || c == kPriq || c == kPric ? 12 : 9) * class_points(c);
    case PerElement::kForceJacobian:
      // When the inverse Jacobians are not stored, the size is zero for linear hexahedra alone;
      // the other classes keep theirs.
      if (c == kHexl && hexl_inverse_jacobians_unstored()) return 0;
      return per_element(PerElement::kJacobian, c);
    case PerElement::kReferenceJacobian:
      if (c == kHexl && hexl_reference_inverses_formed()) return 0;
      return per_element(PerElement::kJacobian, c);
    case PerElement::kPoints:
      return class_points(c);
    case PerElement::kPoints6:
      return 6 * class_points(c);
    case PerElement::kPoints9:
      return 9 * class_points(c);
    case PerElement::kFmat:
      // A size of zero makes create_family_array request an array of length zero, so the callers
      // need no test of their own.
      return point_fmat_kept() ? 9 * class_points(c) : 0;
    case PerElement::kDeps:
      return point_deps_kept() ? 6 * class_points(c) : 0;
    case PerElement::kEosData:
      // The kPriq size is fixed at 27 and does not follow the point count, unlike the other
      // classes with 3 per point.
      return c == kPriq ? 27 : 3 * class_points(c);
    case PerElement::kSizeFactors:
      return is_tetrahedron(c) ? 2 : is_hexahedron(c) ? 4 : 3;
    case PerElement::kClusters:
      return is_tetrahedron(c) ? 1 : is_hexahedron(c) ? 3 : 2;
    case PerElement::kFaces:
      return kClassFaces[c];
    case PerElement::kEdges:
      return kClassEdges[c];
  }
  return 0;
}

void create_family_array(const ClassFamily& f, int32_t c) {
  // Slots are kept as plain integers in the family. The cast to the slot type of the pool selects
  // the create_array overload, so a family with the wrong pool would address a different array.
  auto create = [&](int32_t k, int64_t n) {
    switch (f.pool) {
      case kPoolI:
        create_array(static_cast<slot::I>(k), n);
        break;
      case kPoolR:
        create_array(static_cast<slot::R>(k), n);
        break;
      case kPoolS:
        create_array(static_cast<slot::S>(k), n);
        break;
      case kPoolC:
        create_array(static_cast<slot::C>(k), n);
        break;
    }
  };
  create(f.slots[static_cast<size_t>(c)], per_element(f.size, c) * class_count(c));
  // The shell array is created along with the last solid class, hence once per family. A loop that
  // stopped before class 9 would leave it out.
  if (c == kSolidClassCount && f.shell_slot != 0)
    create(f.shell_slot, int64_t{f.shell_width} * ig(kShellCount));
}

// ---- Phase entries ------------------------------------------------------------------------------

void build_model_tables_1(BuildState& state) {
  // The order carries dependencies: the counts come before the steps that size arrays by them, the
  // generators run between the first and the last merge call, and the totals are taken when the
  // element counts have settled.
  function_slots();
  model_counts();
  if (ig(kGeometryCount) > 0) init_primitive_transform_();
  init_map_store_();
  ig(kShellCount) = count(kKeywordElementShell);
  init_element_1_();
  parts();
  part_sets();
  init_node_transform_();
  coordinate_systems();
  init_table_store_();
  components();
  merge_first_call(state);
  part_thickness(state);
  element_splitting(state);
  rebar_refinement();
  trim_holes();
  if (count(kKeywordInitialDisplacement) > 0) init_displacement_();
  merge_last_call(state);
  model_totals();
  // Rigid-body inertia commands hold numbers, not expression texts: the
  // text store is created empty.
  create_array(slot::ip_logical_string, 80LL * count(kKeywordRigidBodyInertia));
  init_load_curve_();
  init_path_store_();
  function_discretisation();
}

void build_components() {
  // This entry and the four after it run a single step of the first phase on its own. The caller
  // then has to provide what the earlier steps would have set up, such as the model counts or the
  // merge work table.
  components();
}
void build_merge_first_call(BuildState& state) {
  merge_first_call(state);
}
void build_part_thickness(BuildState& state) {
  part_thickness(state);
}
void build_trim_holes() {
  trim_holes();
}
void build_merge_last_call(BuildState& state) {
  merge_last_call(state);
}

// Continues from the counts and part tables of the first phase. Node splitting must precede the
// node tables, and the element passes must precede the per-class arrays, which are sized from the
// class counts they may change.
void build_model_tables_2(BuildState& state) {
  specimens();
  materials_and_parts(state);
  restart_list();
  mass_scaling();
  init_node_1_();
  part_id_changes(state);
  node_splitting_setup();
  node_tables(state);
  element_passes(state);
  per_class_arrays(state);
}
