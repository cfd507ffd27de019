// Checks of the node-splitting records after the model build: every record
// is its node copy's own record; the copies of a split node are distinct
// nodes at one place, each first-pass copy used by its owning element only;
// copy number 1, split level 0 and one crack-tip flag per split node;
// mutual partner faces. Returns the first violation, empty when all hold.
#pragma once

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "mesh_access.h"

namespace split_check {

inline int32_t rec(int64_t r, int k) {
  return db_at(slot::ip_split_list, 12 * (r - 1) + k);
}
inline int32_t first(int32_t s) {
  return db_at(slot::ip_split_ptr, s);
}
inline int32_t end(int32_t s) {
  return db_at(slot::ip_split_ptr, s + 1);
}

// How many solid elements use each node (by internal index).
inline std::vector<int32_t> users() {
  std::vector<int32_t> count(static_cast<size_t>(ig(kNodeCount)) + 1, 0);
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    for (int32_t e = 1; e <= ig(kSolidCountFirst + c - 1); ++e) {
      int32_t nodes[kMaxElementNodes] = {};
      const int32_t n = element_nodes_(e, c, nodes);
      for (int32_t k = 0; k < n; ++k)
        if (nodes[k] > 0) ++count[nodes[k]];
    }
  return count;
}

// first_pass_nodes: the split nodes made by the duplication pass (those of
// coincident higher-order nodes follow them and are not held to the
// one-element rule).
inline std::string violations(int32_t first_pass_nodes = -1) {
  std::ostringstream out;
  const int32_t n = ig(kSplitRecordCount);
  if (first_pass_nodes < 0) first_pass_nodes = n;
  const std::vector<int32_t> used = users();
  for (int32_t s = 1; s <= n; ++s) {
    if (end(s) - first(s) < 2) out << "split node " << s << " has fewer than two records; ";
    std::set<int32_t> seen;
    const int32_t n0 = rec(first(s), 1);
    for (int32_t r = first(s); r < end(s); ++r) {
      const int32_t node = rec(r, 1);
      if (db_at(slot::ip_split_n2g, 2LL * node - 1) != r ||
          db_at(slot::ip_split_n2g, 2LL * node) != s)
        out << "record " << r << " is not its node's own record; ";
      if (!seen.insert(node).second) out << "split node " << s << " repeats node " << node << "; ";
      double d = 0.0;
      for (int k = 1; k <= 3; ++k) {
        const double x = db_at(slot::ip_node_coord, 3LL * (node - 1) + k) -
                         db_at(slot::ip_node_coord, 3LL * (n0 - 1) + k);
        d += x * x;
      }
      if (std::sqrt(d) >= 1e-10) out << "record " << r << " lies apart from its split node; ";
      if (s <= first_pass_nodes && used[node] != 1)
        out << "node " << node << " is used by " << used[node] << " elements; ";
      if (rec(r, 2) != 1 || rec(r, 3) != 0) out << "record " << r << " is not in group 1 level 0; ";
      if (rec(r, 10) != rec(first(s), 10)) out << "split node " << s << " mixes crack-tip flags; ";
    }
  }
  if (n > 0) {
    const int32_t faces = ig(kFaceCount);
    for (int32_t f = 1; f <= faces; ++f) {
      const int32_t g = db_at(slot::ip_split_face_neigh, f);
      if (g != 0 && db_at(slot::ip_split_face_neigh, g) != f)
        out << "partner of face " << f << " is not mutual; ";
    }
  }
  return out.str();
}

}  // namespace split_check
