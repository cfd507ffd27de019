// Surface lists over the face table: neighbouring outside faces across each
// face edge, the local face number of every face pair, the edge-to-face and
// node-to-face lists and the bucket grid of the exterior faces.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "mesh_access.h"
#include "mesh_entry.h"
#include "mesh_setup.h"
#include "model_topology.h"
#include "topology_internal.h"

using namespace topo;

namespace {

// Derives lookup lists from the finished face and edge tables. The two neighbour passes take a
// face's edges from face_edges, widen each by its split copies and let neighbour_on_edge search
// the elements on them for another outside face. The edge, node and bucket list builders are
// called twice, first to count and then to fill, and the input tables must stay the same in
// between. Where split records exist, nodes are compared through a mapping, so that faces on
// duplicated nodes still meet.
bool split_nodes() {
  return ig(kSplitRecordCount) > 0;
}

// 0 marks a missing fourth corner and must stay 0 instead of being looked up.
int32_t original(int32_t n) {
  return n == 0 ? 0 : split_id_2_original_id_(n);
}

// Mapped corners of a face and the edge numbers of its face edges, found
// among the local edges of the face's first element.
struct FaceEdges {
  // edges[j] joins corners[j] to corners[(j + 1) % count] and stays 0 when no local edge of the
  // element matches.
  std::array<int32_t, 4> corners{};
  std::array<int32_t, 4> edges{};
  int32_t count = 0;
};

FaceEdges face_edges(int32_t f) {
  FaceEdges out;
  for (int32_t k = 1; k <= 4; ++k)
    out.corners[static_cast<size_t>(k - 1)] = original(face_word(f, k));
  const bool quad = out.corners[3] != 0 && out.corners[3] != out.corners[2];
  int32_t e, c;
  pair_at(slot::ip_face_3, db_at(slot::ip_face_2, f), e, c);
  out.count = quad && !is_tetrahedron(c) ? 4 : 3;
  const int32_t local_edges = class_edge_count(c);
  for (int32_t j = 0; j < out.count; ++j) {
    const int32_t a = out.corners[static_cast<size_t>(j)];
    const int32_t b = out.corners[static_cast<size_t>((j + 1) % out.count)];
    for (int32_t k = 1; k <= local_edges; ++k) {
      const int32_t p = local_edge_node(c, k, 1), q = local_edge_node(c, k, 2);
      // Element nodes are mapped like the corners; otherwise a split copy would not equal the
      // original it is compared with.
      const int32_t np = original(c == kShell ? shell_node(e, p) : node_at(c, e, p));
      const int32_t nq = original(c == kShell ? shell_node(e, q) : node_at(c, e, q));
      if ((np == a && nq == b) || (np == b && nq == a))
        out.edges[static_cast<size_t>(j)] = element_edge_(k, e, c);
    }
  }
  return out;
}

bool holds_edge(int32_t g, int32_t a, int32_t b) {
  bool has_a = false, has_b = false;
  for (int32_t k = 1; k <= 4; ++k) {
    const int32_t n = original(face_word(g, k));
    has_a = has_a || n == a;
    has_b = has_b || n == b;
  }
  return has_a && has_b;
}

// The edges searched for edge g: g, then its split copies.
std::vector<int32_t> edges_to_search(int32_t g) {
  std::vector<int32_t> list{g};
  if (!split_nodes()) return list;
  const int32_t end = db_at(slot::ip_split_edge_ptr, g + 1);
  for (int32_t j = db_at(slot::ip_split_edge_ptr, g); j < end; ++j)
    list.push_back(db_at(slot::ip_split_edge_neigh, j));
  return list;
}

// Faces across face edge j of face i among the elements of edge g that pass
// `accept`; `first` stops at the first find, otherwise the last stands.
template <typename Accept>
int32_t neighbour_on_edge(int32_t i, int32_t g, int32_t a, int32_t b, Accept accept, bool first) {
  int32_t found = 0;
  // The sharer lists exist during the model build only.
  db_require_(kPoolI, slot::ip_edge_2, int64_t{g} + 1);
  const int32_t end = db_at(slot::ip_edge_2, g + 1);
  for (int32_t j = db_at(slot::ip_edge_2, g); j < end; ++j) {
    int32_t e, c, count;
    pair_at(slot::ip_edge_3, j, e, c);
    std::array<int32_t, 6> faces{};
    element_face_list_(e, c, faces, count);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t h = faces[static_cast<size_t>(k)];
      if (h < 1 || h == i || !accept(h) || !holds_edge(h, a, b)) continue;
      if (first) return h;
      found = h;
      // One face per element is enough; the search goes on with the next element, whose find
      // replaces this one.
      break;
    }
  }
  return found;
}

}  // namespace

void init_face_3_() {
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces; ++f) {
    // Pointers 5 and 6 mean a single sharer. All faces are flagged before the search, because a
    // neighbour can have a higher number than i.
    const bool alone = db_at(slot::ip_face_2, f + 1) - db_at(slot::ip_face_2, f) == 1;
    db_at(slot::ip_scratch_1, f) = alone && split_face_neighbor_(f) == 0 ? 1 : 0;
  }
  auto flagged = [](int32_t h) { return db_at(slot::ip_scratch_1, h) == 1; };
  // Only a model with seed geometries keeps the neighbours.
  if (db_capacity(kPoolI, slot::ip_face_6) < 4LL * faces) return;
  for (int32_t i = 1; i <= faces; ++i) {
    if (!flagged(i)) continue;
    const FaceEdges fe = face_edges(i);
    for (int32_t j = 0; j < fe.count; ++j) {
      const int32_t g = fe.edges[static_cast<size_t>(j)];
      if (g == 0) continue;
      const int32_t a = fe.corners[static_cast<size_t>(j)];
      const int32_t b = fe.corners[static_cast<size_t>((j + 1) % fe.count)];
      int32_t found = 0;
      for (int32_t h : edges_to_search(g)) {
        found = neighbour_on_edge(i, h, a, b, flagged, true);
        if (found != 0) break;
      }
      // Four slots per face: the second edge of face 3 goes to 4 * 2 + 1 + 1 = 10. A search
      // without a find stores 0.
      db_at(slot::ip_face_6, 4LL * (i - 1) + j + 1) = found;
    }
  }
}

void init_face_4_() {
  const int32_t faces = ig(kFaceCount);
  auto exterior = [](int32_t h) { return db_at(slot::ip_face_ext, h) != 0; };
  for (int32_t i = 1; i <= faces; ++i) {
    if (!exterior(i)) continue;
    const FaceEdges fe = face_edges(i);
    for (int32_t j = 0; j < fe.count; ++j) {
      const int32_t g = fe.edges[static_cast<size_t>(j)];
      if (g == 0) continue;
      const int32_t a = fe.corners[static_cast<size_t>(j)];
      const int32_t b = fe.corners[static_cast<size_t>((j + 1) % fe.count)];
      // Unlike in init_face_3_, nothing is written without a find, so the slot keeps what it held.
      // Where several exterior faces meet at the edge, the last one found stands.
      int32_t& slot_value = db_at(slot::ip_face_neigh, 4LL * (i - 1) + j + 1);
      for (int32_t h : edges_to_search(g)) {
        const int32_t found = neighbour_on_edge(i, h, a, b, exterior, false);
        if (found != 0) slot_value = found;
      }
    }
  }
}

void init_face_local_face_id_() {
  const int32_t faces = ig(kFaceCount);
  for (int32_t i = 1; i <= faces; ++i) {
    const int32_t c1 = face_word(i, 1), c2 = face_word(i, 2), c3 = face_word(i, 3);
    const int32_t end = db_at(slot::ip_face_2, i + 1);
    for (int32_t p = db_at(slot::ip_face_2, i); p < end; ++p) {
      int32_t e, c;
      pair_at(slot::ip_face_3, p, e, c);
      if (c == kShell) {
        db_at(slot::ip_face_7, p) = 1;
        continue;
      }
      if (!is_solid_class(c)) continue;
      for (int32_t k = 1; k <= kClassFaces[c]; ++k) {
        const auto corners = local_face_corners(c, e, k);
        auto has = [&](int32_t n) {
          return std::find(corners.begin(), corners.end(), n) != corners.end();
        };
        // Three corners identify the face: two faces of a tetrahedron, hexahedron or prism with
        // distinct nodes have at most two in common.
        if (has(c1) && has(c2) && has(c3)) db_at(slot::ip_face_7, p) = k;
      }
    }
  }
}

void init_edge_face_list_1_(int32_t& count, int32_t mode) {
  const int32_t edges = ig(kEdgeCount), faces = ig(kFaceCount);
  const bool split = split_nodes();
  auto mapped = [split](int32_t n) { return split && n != 0 ? db_at(slot::ip_split_n2m, n) : n; };
  std::vector<int32_t> seen(static_cast<size_t>(faces) + 1, 0);
  count = 0;
  int32_t next = 1;
  for (int32_t g = 1; g <= edges; ++g) {
    if (mode == 2) db_at(slot::ip_edge_fptr, g) = next;
    const int32_t a = mapped(edge_word(g, 1)), b = mapped(edge_word(g, 2));
    const int32_t first = db_at(slot::ip_edge_2, g), end = db_at(slot::ip_edge_2, g + 1);
    for (int32_t j = first; j < end; ++j) {
      int32_t e, c, n;
      pair_at(slot::ip_edge_3, j, e, c);
      std::array<int32_t, 6> list{};
      element_face_list_(e, c, list, n);
      for (int32_t k = 0; k < n; ++k) {
        const int32_t f = list[static_cast<size_t>(k)];
        // Stamping with the edge number saves clearing seen for each edge; edges start at 1, so
        // the initial 0 matches none. Without the stamp, a face shared by two elements would be
        // listed twice.
        if (f < 1 || seen[static_cast<size_t>(f)] == g) continue;
        seen[static_cast<size_t>(f)] = g;
        int32_t hits = 0;
        for (int32_t w = 1; w <= 3; ++w) {
          const int32_t x = mapped(face_word(f, w));
          hits += x == a || x == b;
        }
        const int32_t fourth = mapped(face_word(f, 4));
        const bool fourth_on = fourth == a || fourth == b;
        // Either both ends lie among the first three corners, or one is the fourth. For face 1 2 3
        // 4, edge 1-2 gives two hits, and edge 3-4 gives one hit plus the fourth. A triangle's
        // fourth word, 0, equals no end.
        if ((!fourth_on && hits == 2) || (fourth_on && hits == 1)) {
          ++count;
          if (mode == 2) db_at(slot::ip_edge_face, count) = f;
        }
      }
    }
    if (end > first) next = count + 1;
  }
  if (mode == 2) db_at(slot::ip_edge_fptr, edges + 1) = next;
}

void init_edge_face_list_(int32_t& count, int32_t mode) {
  init_edge_face_list_1_(count, mode);
}

void init_node_face_list_(int32_t& count, int32_t pass) {
  const int32_t n = ig(kNodeCount), faces = ig(kFaceCount);
  std::array<int32_t, 16> nodes{};
  if (pass == 1) {
    for (int32_t v = 1; v <= n + 1; ++v) db_at(slot::ip_node_face_ptr, v) = 0;
    for (int32_t f = 1; f <= faces; ++f) {
      get_face_nodes_(f, nodes);
      for (int32_t v : nodes)
        if (v != 0) ++db_at(slot::ip_node_face_ptr, v);
    }
    // Each pointer becomes the last position of its node. With node 1 in two faces and node 2 in
    // three, the pointers are 2, 5, 5.
    for (int32_t v = 2; v <= n + 1; ++v)
      db_at(slot::ip_node_face_ptr, v) += db_at(slot::ip_node_face_ptr, v - 1);
    count = db_at(slot::ip_node_face_ptr, n + 1);
    return;
  }
  for (int32_t f = 1; f <= faces; ++f) {
    get_face_nodes_(f, nodes);
    for (int32_t v : nodes) {
      if (v == 0) continue;
      // Fills each range from its end downwards, so a node lists its faces by falling number, and
      // the example's pointers drop to 0, 2, 5.
      int32_t& at = db_at(slot::ip_node_face_ptr, v);
      db_at(slot::ip_node_face_list, at) = f;
      --at;
    }
  }
  // Raises the pointers to the range starts, 1, 3, 6 in the example. count is then 6, one past the
  // last entry, where pass 1 gave 5.
  for (int32_t v = 1; v <= n + 1; ++v) ++db_at(slot::ip_node_face_ptr, v);
  count = db_at(slot::ip_node_face_ptr, n + 1);
}

// Both modes compute the same grid. Mode 1 only increments the pointer array, so its entries up to
// one past the last bucket must be zero beforehand.
void init_bucket_sort_external_faces_(int32_t& count, int32_t mode) {
  const int32_t n_nodes = ig(kNodeCount), faces = ig(kFaceCount);
  double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
  for (int32_t v = 1; v <= n_nodes; ++v)
    for (int d = 0; d < 3; ++d) {
      const double x = db_at(slot::ip_node_coord, 3LL * v - 2 + d);
      if (x < lo[d]) lo[d] = x;  // a NaN never replaces a bound
      if (x > hi[d]) hi[d] = x;
    }
  const double extent = std::max(hi[2] - lo[2], std::max(hi[0] - lo[0], hi[1] - lo[1]));
  double length[3];
  for (int d = 0; d < 3; ++d) {
    // The margin uses the largest extent on all three axes, so a flat model still gets a small
    // thickness and a volume above zero.
    lo[d] -= 1e-6 * extent;
    hi[d] += 1e-6 * extent;
    db_at(slot::ip_face_ext_bound, d + 1) = lo[d];
    db_at(slot::ip_face_ext_bound, d + 4) = hi[d];
    length[d] = hi[d] - lo[d];
  }
  int32_t target = 0;
  for (int32_t f = 1; f <= faces; ++f) target += db_at(slot::ip_face_ext, f) == 1;
  // Buckets per unit length for about one face per bucket; one bucket along
  // a zero extent, and no count from a 0/0.
  int64_t nb[3] = {1, 1, 1};
  const double volume = length[0] * length[1] * length[2];
  const double a = volume > 0 && target > 0 ? std::cbrt(target / volume) : 0.0;
  for (int d = 0; d < 3; ++d) {
    const double want = a * length[d];
    // The cap of 1e6 per axis keeps the product of the three within 1e18, which fits int64_t.
    nb[d] =
        std::isfinite(want) && want > 1 ? static_cast<int64_t>(std::min(std::round(want), 1e6)) : 1;
  }
  // A flat 10 by 10 model with 1000 faces starts near 794 by 794 by 1, because its volume is tiny;
  // lowering the largest counts together ends at 31 by 31 by 1, or 961 buckets. With a target of
  // 0, the break ends the loop.
  while (target < nb[0] * nb[1] * nb[2]) {
    const int64_t largest = std::max({nb[0], nb[1], nb[2]});
    if (largest <= 1) break;
    for (int64_t& b : nb)
      if (b == largest) --b;
  }
  for (int64_t& b : nb) b = std::max<int64_t>(b, 1);
  for (int d = 0; d < 3; ++d) db_at(slot::ip_face_ext_nbuk, d + 1) = static_cast<int32_t>(nb[d]);
  const int64_t buckets = nb[0] * nb[1] * nb[2];
  double size[3];
  for (int d = 0; d < 3; ++d)
    size[d] = length[d] > 0 ? length[d] / static_cast<double>(nb[d]) : 1.0;

  // Bucket range of a coordinate interval, clamped in floating point so that
  // a NaN or far value never becomes an out-of-range integer.
  auto index = [&](double x, int d) {
    const double r = (x - lo[d]) / size[d];
    const double clamped = std::isnan(r) ? 0.0 : std::clamp(r, 0.0, static_cast<double>(nb[d] - 1));
    return static_cast<int64_t>(clamped) + 1;
  };
  count = 0;
  for (int32_t f = 1; f <= faces; ++f) {
    if (db_at(slot::ip_face_ext, f) == 0) continue;
    double bmin[3] = {1e30, 1e30, 1e30}, bmax[3] = {-1e30, -1e30, -1e30};
    for (int32_t k = 1; k <= 4; ++k) {
      const int32_t v = face_word(f, k);
      if (v == 0) continue;
      for (int d = 0; d < 3; ++d) {
        const double x = db_at(slot::ip_node_coord, 3LL * v - 2 + d);
        bmin[d] = std::isnan(x) ? bmin[d] : std::min(bmin[d], x);
        bmax[d] = std::isnan(x) ? bmax[d] : std::max(bmax[d], x);
      }
    }
    int64_t from[3], to[3];
    for (int d = 0; d < 3; ++d) {
      from[d] = index(bmin[d], d);
      // If all corner coordinates are NaN, the starting bounds would give an inverted range; the
      // max keeps one bucket, the last, so the face is still listed.
      to[d] = std::max(from[d], index(bmax[d], d));
    }
    for (int64_t ix = from[0]; ix <= to[0]; ++ix)
      for (int64_t iy = from[1]; iy <= to[1]; ++iy)
        for (int64_t iz = from[2]; iz <= to[2]; ++iz) {
          // x runs fastest: with 3 by 4 buckets per layer, (2, 3, 2) becomes 12 + 6 + 2 = 20.
          const int64_t k = (iz - 1) * nb[0] * nb[1] + (iy - 1) * nb[0] + ix;
          if (mode == 1) {
            ++db_at(slot::ip_face_ext_ptr, k);
            ++count;
          } else {
            // Same downward fill as in init_node_face_list_: mode 1 left the last position of each
            // bucket here.
            int32_t& p = db_at(slot::ip_face_ext_ptr, k);
            db_at(slot::ip_face_ext_buk, p) = f;
            --p;
          }
        }
  }
  if (mode == 1) {
    for (int64_t k = 2; k <= buckets + 1; ++k)
      db_at(slot::ip_face_ext_ptr, k) += db_at(slot::ip_face_ext_ptr, k - 1);
    return;
  }
  // After the fill each bucket's pointer sits one before its range. The entry past the last bucket
  // was never lowered and becomes the total plus one. Only mode 1 reports a size in count; mode 2
  // hands back 0.
  for (int64_t k = 1; k <= buckets + 1; ++k) ++db_at(slot::ip_face_ext_ptr, k);
  count = 0;
}
