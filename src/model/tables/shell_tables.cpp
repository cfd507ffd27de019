// Shell tables and the shell part of the node-to-element incidence; the last
// pass turns every incidence entry into (index within class, class code).
#include <algorithm>

#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_tables.h"
#include "tables_internal.h"

namespace {

constexpr int32_t kw = kKeywordElementShell;
constexpr int32_t kRigidMaterialType = 4;

int32_t shell_commands() {
  return keyword_command_count(kw);
}

// Node indices of the four node fields of shell command k (message 16 for a
// missing node).
void shell_nodes(int32_t k, int32_t nodes[4]) {
  // Word 1 is the element ID and word 2 the part ID, so the node fields are words 3 to 6.
  for (int32_t j = 0; j < 4; ++j) {
    const int32_t id = tables::int_word(kw, k, j + 3);
    nodes[j] = node_u2i_(id, 0);
    if (nodes[j] == 0) error1_(kw, k, 1, j + 3, kMsgInvalidNodeId, 1, id, 0, 0);
  }
}

// Corners that carry an incidence: three for a triangle (N4 = N3), else four.
int32_t incident_corners(int32_t k) {
  // Words 3 to 6 of 11, 12, 13, 13 give 3, so node 13 gets one entry for this shell, not two. The
  // counting and placing passes must agree on this number.
  return tables::int_word(kw, k, 6) == tables::int_word(kw, k, 5) ? 3 : 4;
}

}  // namespace

// Adds the shell corners to the counts already in node_ccon1, then turns the counts into running
// sums, so entry v - 1 becomes the last position of node v's run. Counts of 2, 0, 3 become 2, 2,
// 5. The span needs one entry more than there are nodes.
void init_shell_1_(std::span<int32_t> node_ccon1) {
  for (int32_t k = 1; k <= shell_commands(); ++k) {
    int32_t nodes[4];
    shell_nodes(k, nodes);
    for (int32_t j = 0; j < incident_corners(k); ++j) ++node_ccon1[nodes[j] - 1];
  }
  const int32_t n = ig(kNodeCount);
  // With no nodes, the lines below would read before the start of the span.
  if (n < 1) return;
  for (int32_t v = 2; v <= n; ++v) node_ccon1[v - 1] += node_ccon1[v - 2];
  node_ccon1[n] = node_ccon1[n - 1];
}

// Places the shell IDs in the runs sized by init_shell_1_, then registers each shell under its ID.
// The solid entries must be placed before the closing loop shifts node_ccon1.
void init_shell_2_(std::span<int32_t> node_ccon1, std::span<int32_t> node_ccon2,
                   std::span<int32_t> element_u2i, std::span<int32_t> element_u2k) {
  for (int32_t k = 1; k <= shell_commands(); ++k) {
    const int32_t id = tables::int_word(kw, k, 1);
    int32_t nodes[4];
    shell_nodes(k, nodes);
    for (int32_t j = 0; j < incident_corners(k); ++j) {
      const int32_t p = node_ccon1[nodes[j] - 1]--;
      node_ccon2[2 * static_cast<size_t>(p - 1)] = id;
    }
  }
  // Numbers in command order are provisional; init_shell_3_ replaces them with numbers in ID
  // order.
  int32_t s = 0;
  for (int32_t k = 1; k <= shell_commands(); ++k) {
    const int32_t id = tables::int_word(kw, k, 1);
    int32_t* u2i = element_u2i.data() + 3 * static_cast<size_t>(id - 1);
    if (u2i[0] != 0) error1_(kw, k, 1, 1, kMsgMultiplyDefinedElementId, 1, id, 0, 0);
    u2i[0] = ++s;
    u2i[1] = u2i[2] = kShell;
    element_u2k[2 * static_cast<size_t>(id - 1)] = k;
    element_u2k[2 * static_cast<size_t>(id - 1) + 1] = kShell;
  }
  const int32_t n = ig(kNodeCount);
  // Placing has moved each entry back to the position before its run, so adding 1 gives the run's
  // first position. The extra entry becomes one past the last pair.
  for (int32_t v = 1; v <= n + 1; ++v) ++node_ccon1[v - 1];
}

// Numbers the shells by ascending ID: commands with IDs 40, 7, 12 get 3, 1, 2. The pair rewrite
// covers solid entries too, so element_u2i must already hold their final indices, and a second run
// would take indices for IDs.
void init_shell_3_(std::span<const int32_t> node_ccon1, std::span<int32_t> node_ccon2,
                   std::span<int32_t> element_u2i, std::span<const int32_t> element_u2k,
                   std::span<int32_t> shell_i2u, std::span<int32_t> shell_node,
                   std::span<int32_t> shell_pid, std::span<const int32_t> part_i2u) {
  const int32_t largest = ig(kLargestElementId);
  const int32_t parts = ig(kPartCount);
  int32_t s = 0;
  for (int32_t id = 1; id <= largest; ++id) {
    int32_t* u2i = element_u2i.data() + 3 * static_cast<size_t>(id - 1);
    if (u2i[2] != kShell) continue;
    const int32_t k = element_u2k[2 * static_cast<size_t>(id - 1)];
    error_code_(kw, k, -1, -1);
    u2i[0] = ++s;
    u2i[1] = kShell;
    shell_i2u[s - 1] = id;
    int32_t nodes[4];
    shell_nodes(k, nodes);
    // A triangle keeps its repeated fourth node here, unlike in the incidence.
    std::copy_n(nodes, 4, shell_node.begin() + 4 * static_cast<size_t>(s - 1));
    const int32_t part_id = tables::int_word(kw, k, 2);
    const auto found = std::find(part_i2u.begin(), part_i2u.begin() + std::max(parts, 0), part_id);
    const int32_t p = parts > 0 && found != part_i2u.begin() + parts
                          ? static_cast<int32_t>(found - part_i2u.begin()) + 1
                          : 0;
    if (p == 0) error1_(kw, k, 1, 2, kMsgInvalidPartId, 1, part_id, 0, 0);
    shell_pid[s - 1] = p;
    if (part_mtype_(p) != kRigidMaterialType)
      error1_(kw, k, 1, 2, kMsgShellElementsMustBeRigid, 1, part_id, 0, 0);
  }
  // Every incidence pair becomes (final index, final class).
  const int32_t n = ig(kNodeCount);
  if (n < 1) return;
  const int32_t pairs = node_ccon1[n] - 1;
  for (int32_t j = 1; j <= pairs; ++j) {
    int32_t* pair = node_ccon2.data() + 2 * static_cast<size_t>(j - 1);
    const int32_t* u2i = element_u2i.data() + 3 * static_cast<size_t>(pair[0] - 1);
    pair[0] = u2i[0];
    pair[1] = u2i[2];
  }
}
