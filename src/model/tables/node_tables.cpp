// Node tables from the NODE commands, the initial displacements and node
// relocations, and the copy of reals used for the initial volumes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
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

constexpr int kNodeTransformField = 5;  // real field of the include transformation
constexpr int kNodeBoundaryField = 4;
constexpr int kNodeBoundaryCardField = 5;  // the code's field on the NODE card
constexpr int32_t kLargestBoundaryCode = 7;
constexpr int32_t kShellRecordNodes = 4;  // node fields of an ELEMENT_SHELL command

int32_t node_commands() {
  return ig(kNodeCount);
}

// Node IDs share the element IDs' limit: the ID tables hold one entry per ID
// up to the largest, and every loop over them stays within 32 bits.
constexpr int32_t kNodeIdLimit = kElementIdLimit;

// Stops on a node ID at or above the limit, naming command k and its ID field.
void refuse_large_node_id(int32_t k, int32_t id) {
  if (id >= kNodeIdLimit) error1_(kKeywordNode, k, 1, 1, kMsgNodeIdTooLarge, 1, id, 0, 0);
}

// Stops on a boundary code outside 0 to 7, which would leave the node free.
[[noreturn]] void refuse_boundary_code(int32_t k, double code) {
  constexpr int32_t kw = kKeywordNode, field = kNodeBoundaryCardField;
  if (std::abs(code) < 1e9)
    error1_(kw, k, 1, field, kMsgInvalidTranslationalConstraint, 1, rounded(code), 0, 0);
  error0_(kw, k, 1, field, kMsgInvalidTranslationalConstraint, 1);
  std::abort();  // a stopping message does not return
}

// Largest ID among the NODE commands (0 when none is positive).
int32_t largest_command_node_id() {
  int32_t largest = 0;
  for (int32_t k = 1; k <= node_commands(); ++k) {
    const int32_t id = int_word(kKeywordNode, k, 1);
    refuse_large_node_id(k, id);
    largest = std::max(largest, id);
  }
  return largest;
}

// The NODE commands by node ID, for lookups before the node tables exist;
// sorted pairs rather than a table by ID, so that a sparse large ID costs
// nothing. Of commands with equal IDs the last one answers.
class NodeCommands {
 public:
  NodeCommands() {
    for (int32_t k = 1; k <= node_commands(); ++k) {
      const int32_t id = int_word(kKeywordNode, k, 1);
      if (id >= 1) ids_.push_back({id, k});
    }
    std::stable_sort(ids_.begin(), ids_.end(),
                     [](const Entry& a, const Entry& b) { return a.id < b.id; });
  }
  // Command position of node ID id; 0 when no command defines it.
  int32_t command_of(int32_t id) const {
    const auto after = std::upper_bound(ids_.begin(), ids_.end(), id,
                                        [](int32_t v, const Entry& e) { return v < e.id; });
    if (after == ids_.begin() || std::prev(after)->id != id) return 0;
    return std::prev(after)->command;
  }

 private:
  struct Entry {
    int32_t id, command;
  };
  std::vector<Entry> ids_;
};

// An ID plus an include ID offset; 0 (no entity) when the sum leaves 32 bits.
int32_t id_with_offset(int32_t id, int32_t offset) {
  const int64_t sum = int64_t{id} + offset;
  return sum == static_cast<int32_t>(sum) ? static_cast<int32_t>(sum) : 0;
}

// The node IDs the element commands of part part_id name (solids and shells,
// as written), ascending and once each.
std::vector<int32_t> part_node_ids(int32_t part_id) {
  std::vector<int32_t> ids;
  const auto visit = [&](int32_t kw, int32_t nodes) {
    for (int32_t e = 1; e <= keyword_command_count(kw); ++e) {
      if (int_word(kw, e, 2) != part_id) continue;
      for (int32_t j = 1; j <= nodes; ++j) ids.push_back(int_word(kw, e, j + 2));
    }
  };
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
    visit(kClassKeyword[cls], kClassRecordNodes[cls]);
  visit(kKeywordElementShell, kShellRecordNodes);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

}  // namespace

void init_node_transform_() {
  const int32_t n = node_commands();
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t t = rounded(real_word(kKeywordNode, k, kNodeTransformField));
    if (t == 0) continue;
    double x[3] = {real_word(kKeywordNode, k, 1), real_word(kKeywordNode, k, 2),
                   real_word(kKeywordNode, k, 3)};
    include_transform_coordinate_(x, t);
    for (int i = 0; i < 3; ++i) real_word(kKeywordNode, k, i + 1) = x[i];
  }
}

void init_node_1_() {
  ig(kLargestNodeId) = 0;
  const int32_t n = node_commands();
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t id = int_word(kKeywordNode, k, 1);
    refuse_large_node_id(k, id);
    if (id < 1) error1_(kKeywordNode, k, 1, 1, kMsgInvalidNodeId, 1, id, 0, 0);
    ig(kLargestNodeId) = std::max(ig(kLargestNodeId), id);
  }
}

void init_node_2_(std::span<int32_t> node_i2u, std::span<int32_t> node_u2i,
                  std::span<int32_t> node_u2k, std::span<int32_t> node_bc,
                  std::span<double> node_coord) {
  const int32_t n = node_commands();
  const int32_t largest = ig(kLargestNodeId);
  const DbView<int32_t> ints = db_view(db_sub(slot::ip_ikey, kKeywordNode));
  const DbView<double> reals = db_view(db_sub(slot::ip_rkey, kKeywordNode));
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
  for (int64_t u = 1; u <= largest; ++u) {
    if (node_u2k[u - 1] == 0) continue;
    ++i;
    node_u2i[u - 1] = i;
    node_i2u[i - 1] = static_cast<int32_t>(u);
  }
  // Boundary codes and coordinates in command order.
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t node = node_u2i[id_of[li * (k - 1)] - 1];
    const double* rec = r + lr * (k - 1);
    const double code = rec[kNodeBoundaryField - 1];
    if (!(code > -0.5 && code < kLargestBoundaryCode + 0.5)) refuse_boundary_code(k, code);
    node_bc[node - 1] = rounded(code);
    for (int c = 0; c < 3; ++c) node_coord[3 * (node - 1) + c] = rec[c];
  }
}

void init_displacement_() {
  constexpr int32_t kw = kKeywordInitialDisplacement;
  ig(kLargestNodeId) = largest_command_node_id();
  const NodeCommands nodes;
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
      const int32_t command = nodes.command_of(id_with_offset(entity, node_offset));
      // An unknown node is reported, as RELOCATE_NODE does, not passed over.
      if (command == 0) error1_(kw, k, 1, 2, kMsgInvalidNodeId, 1, entity, t, 1);
      shift(command, d);
    } else if (type == 6) {
      const int32_t part_id = id_with_offset(entity, part_offset);
      if (part_u2i_(part_id, 0) == 0) error1_(kw, k, 1, 2, kMsgInvalidPartId, 1, entity, t, 3);
      for (const int32_t id : part_node_ids(part_id)) {
        const int32_t command = nodes.command_of(id);
        if (command != 0) shift(command, d);
      }
    } else {
      error0_(kw, k, 1, 1, kMsgInvalidEntityType, 1);
    }
  }
}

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
      node_ini_coord[i] = node_coord[i];
    }
  }
}

void copy_real_data_(std::span<const double> source, std::span<double> destination, int64_t n) {
  if (n <= 0) return;
  std::copy_n(source.begin(), n, destination.begin());
}
