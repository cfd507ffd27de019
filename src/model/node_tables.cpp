// Node tables from the NODE commands, the initial displacements and node
// relocations, and the copy of reals used for the initial volumes.
#include <algorithm>
#include <vector>

#include "globals.h"
#include "include_transform.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_tables.h"
#include "tables_internal.h"

using tables::int_word;
using tables::real_word;
using tables::rounded;

namespace {

// Field numbers count from 1, so raw record pointers subtract one when they use them. Fields 1 to
// 3 of the same record hold the coordinates.
constexpr int kNodeTransformField = 5;  // real field of the include transformation
constexpr int kNodeBoundaryField = 4;

int32_t node_commands() {
  return ig(kNodeCount);
}

// Largest ID among the NODE commands (0 when none is positive).
int32_t largest_command_node_id() {
  int32_t largest = 0;
  for (int32_t k = 1; k <= node_commands(); ++k)
    largest = std::max(largest, int_word(kKeywordNode, k, 1));
  return largest;
}

// The larger of `largest` and every node ID the element commands name.
int32_t largest_element_node_id(int32_t largest) {
  // In an element record the node IDs start at word 3, hence j + 2.
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
    for (int32_t e = 1; e <= tables::element_commands(cls); ++e)
      for (int32_t j = 1; j <= kClassRecordNodes[cls]; ++j)
        largest = std::max(largest, tables::element_word(cls, e, j + 2));
  // Shell commands have their own keyword and are not covered by the class loop; their four node
  // IDs are words 3 to 6.
  for (int32_t e = 1; e <= keyword_command_count(kKeywordElementShell); ++e)
    for (int32_t j = 3; j <= 6; ++j)
      largest = std::max(largest, int_word(kKeywordElementShell, e, j));
  return largest;
}

}  // namespace

// Rewrites the coordinates inside the NODE records, so later readers of those records get
// transformed values. The transformation number stays in the record, so a second call would
// transform the same coordinates again.
void init_node_transform_() {
  const int32_t n = node_commands();
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t t = rounded(real_word(kKeywordNode, k, kNodeTransformField));
    // Zero means that the node has no transformation; its coordinates stay as read.
    if (t == 0) continue;
    double x[3] = {real_word(kKeywordNode, k, 1), real_word(kKeywordNode, k, 2),
                   real_word(kKeywordNode, k, 3)};
    include_transform_coordinate_(x, t);
    for (int i = 0; i < 3; ++i) real_word(kKeywordNode, k, i + 1) = x[i];
  }
}

// Checks the IDs and leaves the largest in kLargestNodeId, which init_node_2_ uses as the upper
// bound of its walk over user IDs. Without NODE commands it stays 0.
void init_node_1_() {
  ig(kLargestNodeId) = 0;
  const int32_t n = node_commands();
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t id = int_word(kKeywordNode, k, 1);
    if (id < 1) error1_(kKeywordNode, k, 1, 1, kMsgInvalidNodeId, 1, id, 0, 0);
    ig(kLargestNodeId) = std::max(ig(kLargestNodeId), id);
  }
}

// Needs kLargestNodeId set and node_u2k zeroed on entry, because a nonzero entry counts as an ID
// already claimed. With IDs 10, 3, 7 in command order, node_u2k gets 1, 2, 3 at those IDs, and the
// ascending walk numbers 3 as node 1, 7 as node 2 and 10 as node 3.
void init_node_2_(std::span<int32_t> node_i2u, std::span<int32_t> node_u2i,
                  std::span<int32_t> node_u2k, std::span<int32_t> node_bc,
                  std::span<double> node_coord) {
  const int32_t n = node_commands();
  const int32_t largest = ig(kLargestNodeId);
  const DbView<int32_t> ints = db_view(db_sub(slot::ip_ikey, kKeywordNode));
  const DbView<double> reals = db_view(db_sub(slot::ip_rkey, kKeywordNode));
  // Records lie back to back, so command k starts at record length * (k - 1) in each view.
  const int64_t li = tables::int_record_length(kKeywordNode);
  const int64_t lr = tables::real_record_length(kKeywordNode);
  const int32_t* id_of = ints.data();
  const double* r = reals.data();

  // Claim the IDs in command order; the first duplicate names both commands.
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t u = id_of[li * (k - 1)];
    const int32_t j = node_u2k[u - 1];
    if (j != 0) {
      const int32_t tj = rounded(r[lr * (j - 1) + kNodeTransformField - 1]);
      const int32_t tk = rounded(r[lr * (k - 1) + kNodeTransformField - 1]);
      error1_(kKeywordNode, j, 1, 1, kMsgMultiplyDefinedNodeId, 0, u, tj, 1);
      ig(kMessageSeriesFlag) = -1;
      error1_(kKeywordNode, k, 1, 1, kMsgMultiplyDefinedNodeId, 1, u, tk, 1);
    }
    node_u2k[u - 1] = k;
  }
  // Number the nodes in ascending user ID.
  int32_t i = 0;
  for (int32_t u = 1; u <= largest; ++u) {
    // Gaps in the user IDs get no internal number, so internal numbers stay contiguous from 1.
    if (node_u2k[u - 1] == 0) continue;
    ++i;
    node_u2i[u - 1] = i;
    node_i2u[i - 1] = u;
  }
  // Boundary codes and coordinates in command order.
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t node = node_u2i[id_of[li * (k - 1)] - 1];
    const double* rec = r + lr * (k - 1);
    node_bc[node - 1] = rounded(rec[kNodeBoundaryField - 1]);
    for (int c = 0; c < 3; ++c) node_coord[3 * (node - 1) + c] = rec[c];
  }
}

// Adds the displacements to the coordinates in the NODE records, not to a node table, so it has to
// run before init_node_2_ copies them. Displacements from several commands on one node add up.
void init_displacement_() {
  constexpr int32_t kw = kKeywordInitialDisplacement;
  const int32_t largest = largest_command_node_id();
  ig(kLargestNodeId) = largest;
  // Command position of every node ID, and a mask by node user ID.
  std::vector<int32_t> command_of(static_cast<size_t>(largest) + 1, 0);
  for (int32_t k = 1; k <= node_commands(); ++k) {
    const int32_t id = int_word(kKeywordNode, k, 1);
    if (id >= 1) command_of[id] = k;
  }
  std::vector<int32_t> mask;
  // Stays negative until the first part command, so models without one skip the scan over all
  // elements.
  int32_t mask_size = -1;  // node IDs the element commands name, found once
  const auto shift = [](int32_t command, const double* d) {
    for (int c = 0; c < 3; ++c) real_word(kKeywordNode, command, c + 1) += d[c];
  };

  const int32_t commands = keyword_command_count(kw);
  for (int32_t k = 1; k <= commands; ++k) {
    error_code_(kw, k, -1, -1);
    const int32_t type = int_word(kw, k, 1);
    const int32_t entity = int_word(kw, k, 2);
    const int32_t t = int_word(kw, k, 3);
    double d[3] = {real_word(kw, k, 1), real_word(kw, k, 2), real_word(kw, k, 3)};
    int32_t node_offset, element_offset, part_offset;
    include_transform_id_off_(node_offset, element_offset, part_offset, t);
    include_transform_vector_(d, t);
    if (type == 0) {
      // The ID in the command is local to its include; the offset makes it comparable with the
      // NODE IDs. The error below reports the ID as written, without the offset.
      const int32_t id = entity + node_offset;
      // An unknown node is reported, as RELOCATE_NODE does, not passed over.
      if (id < 1 || id > largest || command_of[id] == 0)
        error1_(kw, k, 1, 2, kMsgInvalidNodeId, 1, entity, t, 1);
      shift(command_of[id], d);
    } else if (type == 6) {
      const int32_t part_id = entity + part_offset;
      if (part_u2i_(part_id, 0) == 0) error1_(kw, k, 1, 2, kMsgInvalidPartId, 1, entity, t, 3);
      // Elements may name IDs above the largest NODE ID, so the mask covers both ranges.
      if (mask_size < 0) mask_size = largest_element_node_id(largest);
      // Cleared for each command; otherwise nodes of an earlier part would be shifted again.
      mask.assign(static_cast<size_t>(mask_size), 0);
      mark_nodes_in_part_kw_(part_id, mask);
      // Walking the mask by node ID shifts a node shared by several elements of the part only
      // once.
      for (int32_t u = 1; u <= largest; ++u)
        if (mask[u - 1] == 1 && command_of[u] != 0) shift(command_of[u], d);
    } else {
      error0_(kw, k, 1, 1, kMsgInvalidEntityType, 1);
    }
  }
}

// Works on the node tables through internal numbers, so the user ID lookup must be ready.
void relocate_node_(std::span<double> node_coord, std::span<double> node_ini_coord) {
  constexpr int32_t kw = kKeywordRelocateNode;
  const int32_t commands = keyword_command_count(kw);
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t id = int_word(kw, k, 1);
    const int32_t t = int_word(kw, k, 2);
    const int32_t node = node_u2i_(id, 0);
    if (node == 0) error1_(kw, k, 1, 1, kMsgInvalidNodeId, 1, id, 0, 0);
    double d[3] = {real_word(kw, k, 1), real_word(kw, k, 2), real_word(kw, k, 3)};
    include_transform_vector_(d, t);
    for (int c = 0; c < 3; ++c) {
      const size_t i = 3 * static_cast<size_t>(node - 1) + c;
      node_coord[i] += d[c];
      // The initial coordinates follow the moved position, so a relocation does not appear as
      // displacement.
      node_ini_coord[i] = node_coord[i];
    }
  }
}

void copy_real_data_(std::span<const double> source, std::span<double> destination, int64_t n) {
  // A zero or negative count copies nothing; otherwise both spans must hold at least n values.
  if (n <= 0) return;
  std::copy_n(source.begin(), n, destination.begin());
}
