// Lookups through the split nodes for other stages: the first copy of an
// intact split node, the partner face of a face, the orders of the faces
// across a split edge, and the copies of the nodes a set names. Only the
// last writes, into the caller's mask.
#include <algorithm>
#include <cstdint>
#include <span>

#include "database.h"
#include "globals.h"
#include "mesh_entry.h"
#include "node_splitting.h"

namespace {

// Gives 0 for node numbers below 1 and for a node table too short to hold both words of n. The 2LL
// keeps the size test from overflowing 32 bits for large node numbers.
int32_t split_of(int32_t n) {
  if (n < 1 || db_capacity(kPoolI, slot::ip_split_n2g) < 2LL * n) return 0;
  return split::n2g(n, 2);
}

}  // namespace

// While the copy count is at most 1 the copies still act as one point, so each maps to the node of
// the split node's first record. Once it exceeds 1, a copy keeps its own number.
int32_t split_id_2_original_id_(int32_t node) {
  if (split::count() <= 0) return node;
  const int32_t s = split_of(node);
  if (s == 0 || split::idata(s, split::kCopyCount) > 1) return node;
  return split::field(split::ptr(s), split::kNode);
}

void mark_split_copies_(std::span<int32_t> mask) {
  // The loop reads ptr(s + 1) as far as count + 1, so the pointer array must hold more than count
  // words.
  if (split::count() <= 0 || db_capacity(kPoolI, slot::ip_split_ptr) <= split::count()) return;
  const int64_t n = static_cast<int64_t>(mask.size());
  const auto copy = [](int32_t r) { return split::field(r, split::kNode); };
  for (int32_t s = 1; s <= split::count(); ++s) {
    const int32_t first = split::ptr(s), end = split::ptr(s + 1);
    bool named = false;
    for (int32_t r = first; r < end && !named; ++r)
      named = copy(r) >= 1 && copy(r) <= n && mask[static_cast<size_t>(copy(r) - 1)] != 0;
    if (!named) continue;
    // Entries that are already nonzero keep the caller's value; zero entries become 1.
    for (int32_t r = first; r < end; ++r)
      if (copy(r) >= 1 && copy(r) <= n && mask[static_cast<size_t>(copy(r) - 1)] == 0)
        mask[static_cast<size_t>(copy(r) - 1)] = 1;
  }
}

// Copies numbered beyond the end of the mask are skipped, so a shorter mask is allowed.
void mark_split_copies_of_(int32_t node, std::span<int32_t> mask) {
  const int32_t s = split::count() > 0 ? split_of(node) : 0;
  if (s < 1) return;
  const int64_t n = static_cast<int64_t>(mask.size());
  for (int32_t r = split::ptr(s); r < split::ptr(s + 1); ++r) {
    const int32_t c = split::field(r, split::kNode);
    if (c >= 1 && c <= n && mask[static_cast<size_t>(c - 1)] == 0) mask[static_cast<size_t>(c - 1)] = 1;
  }
}

int32_t split_face_neighbor_(int32_t face) {
  if (split::count() == 0) return 0;
  return split::face_neigh(face);
}

// lowest and highest are widened, not set: the caller must give them start values, and they stay
// as they are if an end is not split or no face is shared.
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
        // Integer division pairs the face types by order: 1 and 2 give 1, 3 and 4 give 2, 5 and 6
        // give 3.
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
