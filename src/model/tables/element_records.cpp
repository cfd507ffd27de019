// Services on single elements: the raw solid element command by position
// and class, the mass shares of an element's nodes, and node marking by part
// on the element tables and on the raw commands.
#include <algorithm>

#include "class_arrays.h"
#include "globals.h"
#include "keyword_ids.h"
#include "model_tables.h"
#include "tables_internal.h"

namespace {

// Node count of the command's node list as the class reads it.
int32_t record_nodes(int32_t cls) {
  return kClassNodes[cls];
}

// Entry n - 1 stands for node n. Zero, negative and too large numbers are ignored, so callers may
// pass unfilled node words. Entries are only ever set, never cleared, so repeated calls on one
// mask gather the union of several parts.
void mark(std::span<int32_t> mask, int32_t n) {
  if (n >= 1 && static_cast<size_t>(n) <= mask.size()) mask[n - 1] = 1;
}

}  // namespace

void get_element_keyword_data_(int32_t position, int32_t cls, int32_t& id, int32_t& part_id,
                               std::span<int32_t> node_ids) {
  id = tables::element_word(cls, position, 1);
  part_id = tables::element_word(cls, position, 2);
  // Word 1 holds the ID and word 2 the part, so node j sits in word j + 2; node_ids needs room for
  // all nodes of the class.
  for (int32_t j = 1; j <= record_nodes(cls); ++j)
    node_ids[j - 1] = tables::element_word(cls, position, j + 2);
  // Prism rule on the copy: node 6 equal to node 5 reads node 7.
  if (cls == kPril && node_ids[5] == node_ids[4])
    node_ids[5] = tables::element_word(cls, position, 9);
}

// Stores the list as it stands. After a read that applied the prism rule, writing the same list
// back puts node 7 into word 8, where the command had repeated node 5.
void set_element_keyword_data_(int32_t position, int32_t cls, int32_t id, int32_t part_id,
                               std::span<const int32_t> node_ids) {
  tables::element_word(cls, position, 1) = id;
  tables::element_word(cls, position, 2) = part_id;
  for (int32_t j = 1; j <= record_nodes(cls); ++j)
    tables::element_word(cls, position, j + 2) = node_ids[j - 1];
}

void element_node_mass_(int32_t index, int32_t cls, std::span<double> shares,
                        std::span<double> added_shares) {
  if (is_solid_class(cls)) {
    const ClassArrays& a = class_arrays(cls);
    const double mass = db_at(a.mass, index);
    // Two scale values are stored per element and the first is read: element 3 uses entry 5.
    const double scale = db_at(a.mscale, 2LL * index - 1);
    // Scales of 1 or less add nothing. With weight 0.125, mass 16 and scale 1.5, the share is 2
    // and the added share 1.
    const double added = scale > 1.0 ? scale - 1.0 : 0.0;
    for (int32_t j = 1; j <= kClassNodes[cls]; ++j) {
      shares[j - 1] = lumping_weight(cls, j) * mass;
      added_shares[j - 1] = lumping_weight(cls, j) * mass * added;
    }
  } else if (cls == kShell) {
    const double mass = db_at(slot::ip_shell_mass, index);
    const bool triangle =
        db_at(slot::ip_shell_node, 4LL * index) == db_at(slot::ip_shell_node, 4LL * index - 1);
    for (int32_t j = 0; j < 4; ++j) {
      // A triangle repeats its third node as the fourth, which gets 0 so that the node is not
      // counted twice: mass 12 gives 4, 4, 4, 0, or 3 each for a quadrilateral.
      shares[j] = triangle ? (j < 3 ? mass / 3.0 : 0.0) : mass / 4.0;
      added_shares[j] = 0.0;
    }
  }
}

void mark_nodes_in_part_(int32_t part_id, std::span<int32_t> mask) {
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t n = solid_element_count(c);
    if (n == 0) continue;
    const ClassArrays& a = class_arrays(c);
    const int32_t* node = db_view(a.node).data();
    const int32_t* pid = db_view(a.pid).data();
    // The failure flags exist once the element state arrays are created.
    const bool flags = db_capacity(kPoolI, a.fail) >= n;
    const int32_t* fail = flags ? db_view(a.fail).data() : nullptr;
    for (int32_t e = 0; e < n; ++e) {
      // The table holds internal part numbers while part_id is a user ID. The test for p below 1
      // must come first, as the number is used as an index.
      if (pid[e] < 1 || db_at(slot::ip_part_i2u, pid[e]) != part_id) continue;
      // A failed element marks nothing, but its nodes are still marked if a sound element of the
      // part shares them.
      if (flags && fail[e] != 0) continue;
      for (int32_t j = 0; j < kClassNodes[c]; ++j)
        mark(mask, node[static_cast<size_t>(kClassNodes[c]) * e + j]);
    }
  }
  const int32_t shells = ig(kShellCount);
  for (int32_t s = 1; s <= shells; ++s) {
    const int32_t p = db_at(slot::ip_shell_pid, s);
    if (p < 1 || db_at(slot::ip_part_i2u, p) != part_id) continue;
    for (int32_t j = 0; j < 4; ++j) mark(mask, db_at(slot::ip_shell_node, 4LL * (s - 1) + j + 1));
  }
}

// Compares the part word directly with part_id and marks node IDs as the commands hold them, so
// the mask must reach the largest such ID; higher ones are dropped silently.
void mark_nodes_in_part_kw_(int32_t part_id, std::span<int32_t> mask) {
  constexpr int32_t kKeywords[] = {2, 3, 4, 5, 6, 7, 34, 53, 50, 26};
  // Node words to scan for the keyword at the same position above; both lists and the loop bound
  // of 10 must stay in step.
  constexpr int32_t kNodeWords[] = {4, 8, 10, 27, 20, 64, 8, 18, 40, 4};
  for (int i = 0; i < 10; ++i) {
    const int32_t kw = kKeywords[i];
    const int32_t commands = keyword_command_count(kw);
    for (int32_t k = 1; k <= commands; ++k) {
      if (tables::int_word(kw, k, 2) != part_id) continue;
      for (int32_t j = 1; j <= kNodeWords[i]; ++j) mark(mask, tables::int_word(kw, k, j + 2));
    }
  }
}
