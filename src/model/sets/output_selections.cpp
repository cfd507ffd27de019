// "OUTPUT_ELEMENT" and "OUTPUT_NODE": the element and node lists of the
// ASCII histories and the node motion export, counted in pass 1 and filled
// in pass 2.
#include <algorithm>
#include <vector>

#include "database.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "messages.h"
#include "model_masses.h"
#include "model_sets.h"
#include "model/tables/tables_internal.h"

using tables::int_word;

namespace {

// Pass 2 leaves the lists as created after an error that did not stop the
// build (such a build ends with exit code 2).
bool skip_fill(int32_t pass) {
  return pass == 2 && ig(kInputErrorFlag) != 0;
}

}  // namespace

// Both passes walk the commands in the same way, and only pass 2 writes, so the count of pass 1
// fits what pass 2 stores. Elements are not merged between commands: one named by two commands is
// listed twice.
void init_output_element_(int32_t pass) {
  constexpr int32_t kw = kKeywordOutputElement;
  if (skip_fill(pass)) return;
  const int32_t commands = keyword_command_count(kw);
  int32_t count = 0;
  std::vector<int32_t> pairs;
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t type = int_word(kw, k, 1), entity = int_word(kw, k, 2);
    const int32_t transform = int_word(kw, k, 4);
    int32_t node_offset = 0, element_offset = 0, part_offset = 0;
    include_transform_id_off_(node_offset, element_offset, part_offset, transform);
    pairs.clear();
    if (type == kEntityElement) {
      const int32_t id = entity + element_offset;
      int32_t index = 0, cls = 0;
      // The sign of the given id is tested before the offset counts, so -5 with an offset of 100
      // is rejected although 95 may exist. In each rejected case index stays 0 and leads to the
      // error below.
      if (entity >= 0 && id >= 1 && id <= ig(kLargestElementId)) element_u2i_(id, index, cls);
      if (index == 0) error1_(kw, k, 1, 2, kMsgInvalidElementId, 1, entity, transform, 2);
      pairs = {index, cls};
    } else if (type == kEntityElementSet) {
      // mark_set_ reports an unknown set by changing its id argument to -1, so it gets a copy and
      // entity keeps the number for the message.
      int32_t id = entity;
      mark_set_(id, kKeywordSetElement, {}, 0, &pairs);
      if (id == -1) error1_(kw, k, 1, 2, kMsgInvalidElementSetId, 1, entity, 0, 0);
    } else {
      error0_(kw, k, 1, 1, kMsgInvalidEntityType, 1);
    }
    for (size_t j = 0; j + 1 < pairs.size(); j += 2) {
      // Index 0 stands for no element; it is neither counted nor stored.
      if (pairs[j] == 0) continue;
      ++count;
      if (pass == 2) {
        // Two words per element, index then class, counted from 1: the third element fills words 5
        // and 6.
        db_at(slot::ip_output_element, 2LL * count - 1) = pairs[j];
        db_at(slot::ip_output_element, 2LL * count) = pairs[j + 1];
      }
    }
  }
  ig(kOutputElementCount) = count;
}

// Commands are first merged into one entry per node and only then counted, so a node named several
// times is listed once, in increasing order.
void init_output_node_(int32_t pass) {
  constexpr int32_t kw = kKeywordOutputNode;
  if (skip_fill(pass)) return;
  const int32_t nodes = ig(kNodeCount);
  const int32_t commands = keyword_command_count(kw);
  // For a node named more than once the last command decides the curve, even when it gives 0. If
  // the first command gives node 5 curve 3 and the second gives it curve 0, the node stays in the
  // output list but drops out of the curve list.
  std::vector<int32_t> selected(static_cast<size_t>(nodes), 0),
      curve(static_cast<size_t>(nodes), 0);
  std::vector<int32_t> set_mask(static_cast<size_t>(nodes), 0);
  for (int32_t k = 1; k <= commands; ++k) {
    error_code_(kw, k, -1, -1);
    const int32_t type = int_word(kw, k, 1), entity = int_word(kw, k, 2);
    const int32_t curve_id = int_word(kw, k, 3), transform = int_word(kw, k, 4);
    int32_t node_offset = 0, element_offset = 0, part_offset = 0;
    include_transform_id_off_(node_offset, element_offset, part_offset, transform);
    if (type == kEntityNode) {
      const int32_t n = node_u2i_(entity + node_offset, 0);
      if (n == 0) error1_(kw, k, 1, 2, kMsgInvalidNodeId, 1, entity, transform, 1);
      // The node and the split copies the model build made of it.
      std::fill(set_mask.begin(), set_mask.end(), 0);
      set_mask[static_cast<size_t>(n - 1)] = 1;
      mark_split_copies_of_(n, set_mask);
      for (size_t i = 0; i < set_mask.size(); ++i)
        if (set_mask[i] != 0) selected[i] = 1, curve[i] = curve_id;
    } else if (type == kEntityNodeSet) {
      // The mask is shared by all commands, so it is cleared first; nodes left from an earlier
      // command would otherwise take over this command's curve.
      std::fill(set_mask.begin(), set_mask.end(), 0);
      int32_t id = entity;
      mark_set_(id, kKeywordSetNode, set_mask, 0);
      if (id == -1) error1_(kw, k, 1, 2, kMsgInvalidNodeSetId, 1, entity, 0, 0);
      for (size_t n = 0; n < set_mask.size(); ++n)
        if (set_mask[n] != 0) selected[n] = 1, curve[n] = curve_id;
    } else {
      error0_(kw, k, 1, 1, kMsgInvalidEntityType, 1);
    }
  }
  int32_t count = 0, curves = 0;
  for (int32_t n = 1; n <= nodes; ++n) {
    if (selected[static_cast<size_t>(n - 1)] != 0) {
      ++count;
      if (pass == 2) db_at(slot::ip_output_inode, count) = n;
    }
    // A curve is set only together with the selection, so this list is a subset of the one above.
    // It has its own counter, since its pairs are packed without gaps.
    if (curve[static_cast<size_t>(n - 1)] != 0) {
      ++curves;
      if (pass == 2) {
        db_at(slot::ip_node_icurve, 2LL * curves - 1) = n;
        db_at(slot::ip_node_icurve, 2LL * curves) = curve[static_cast<size_t>(n - 1)];
      }
    }
  }
  ig(kOutputNodeCount) = count;
  // The recorded-node count gates both the motion records and their export.
  ig(kNodeMotionExportCount) = curves;
  ig(kMotionNodeCount) = curves;
}
