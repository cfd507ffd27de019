// Lookups through the split nodes for other stages: the first copy of an
// intact split node, the partner face of a face, and the orders of the faces
// across a split edge. None of them changes anything.
#include <algorithm>
#include <cstdint>

#include "database.h"
#include "globals.h"
#include "mesh_entry.h"
#include "node_splitting.h"

namespace {

int32_t split_of(int32_t n) {
  if (n < 1 || db_capacity(kPoolI, slot::ip_split_n2g) < 2LL * n) return 0;
  return split::n2g(n, 2);
}

}  // namespace

int32_t split_id_2_original_id_(int32_t node) {
  if (split::count() <= 0) return node;
  const int32_t s = split_of(node);
  if (s == 0 || split::idata(s, split::kCopyCount) > 1) return node;
  return split::field(split::ptr(s), split::kNode);
}

int32_t split_face_neighbor_(int32_t face) {
  if (split::count() == 0) return 0;
  return split::face_neigh(face);
}

void node_splitting_edge_order_1_(int32_t a, int32_t b, int32_t& lowest, int32_t& highest) {
  const int32_t sa = split_of(a), sb = split_of(b);
  if (sa == 0 || sb == 0) return;
  for (int32_t ra = split::ptr(sa); ra < split::ptr(sa + 1); ++ra) {
    if (split::field(ra, split::kNode) == a) continue;
    for (int i = 0; i < 3; ++i) {
      const int32_t f = split::field(ra, split::kFaceFirst + i);
      if (f == 0) continue;
      for (int32_t rb = split::ptr(sb); rb < split::ptr(sb + 1); ++rb) {
        if (split::field(rb, split::kNode) == b) continue;
        bool shared = false;
        for (int j = 0; j < 3; ++j) shared = shared || split::field(rb, split::kFaceFirst + j) == f;
        if (!shared) continue;
        const int32_t order = (db_at(slot::ip_face_1, 6LL * (f - 1) + 5) + 1) / 2;
        lowest = std::min(lowest, order);
        highest = std::max(highest, order);
      }
    }
  }
}

void node_splitting_edge_order_(int32_t a, int32_t b, int32_t& lowest, int32_t& highest) {
  node_splitting_edge_order_1_(a, b, lowest, highest);
}
