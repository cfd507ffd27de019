// Element face and edge lists: every face and every edge of the mesh once,
// created by the sharing element with the smallest (class code, index) and
// listing all its sharers. The search walks only the node-to-element lists
// of the corners, through a fixed table of candidates.
#include <algorithm>
#include <array>

#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_tables.h"
#include "model_topology.h"
#include "topology_internal.h"
#include "util.h"

using namespace topo;

namespace {

// Builds the face and edge tables in one run of init_face_1_: solid faces class by class, then one
// face per shell, then the edges of both. For each local face or edge, a shared candidate table is
// filled from the node lists, check_face_ or check_edge_ confirms the matches, and the record is
// written only if no sharer precedes the current element. Sharers go to pair lists cut into ranges
// by a pointer array, so the running counters must carry over from class to class.
constexpr int32_t kCandidateLimit = 2000;

struct Candidate {
  int32_t e, c, count;
};

// Elements sharing the given nodes with element (e, c): each pair at the
// first node is a candidate; each further node raises the counts of the
// candidates it lists.
struct Candidates {
  std::array<Candidate, kCandidateLimit> list;
  int32_t size = 0;

  // An element missing at the first node cannot hold all n nodes, so later nodes only raise
  // counts. For nodes 3, 8, 9, an element listed at 3 and 8 ends with 2 and is dropped by the
  // callers, which want 3. A first node below 1 leaves the table empty.
  void collect(int32_t e, int32_t c, const int32_t* nodes, int32_t n) {
    size = 0;
    const int32_t first = nodes[0];
    if (first < 1) return;
    const int32_t end = db_at(slot::ip_node_ccon1, first + 1);
    for (int32_t j = db_at(slot::ip_node_ccon1, first); j < end; ++j) {
      int32_t pe, pc;
      pair_at(slot::ip_node_ccon2, j, pe, pc);
      if (pe == e && pc == c) continue;
      if (size == kCandidateLimit) too_many(first);
      list[static_cast<size_t>(size++)] = {pe, pc, 1};
    }
    for (int32_t k = 1; k < n; ++k) {
      const int32_t node = nodes[k];
      if (node < 1) continue;
      const int32_t stop = db_at(slot::ip_node_ccon1, node + 1);
      for (int32_t j = db_at(slot::ip_node_ccon1, node); j < stop; ++j) {
        int32_t pe, pc;
        pair_at(slot::ip_node_ccon2, j, pe, pc);
        if (pe == e && pc == c) continue;
        for (int32_t i = 0; i < size; ++i) {
          Candidate& d = list[static_cast<size_t>(i)];
          if (d.e == pe && d.c == pc) ++d.count;
        }
      }
    }
  }
  [[noreturn]] static void too_many(int32_t node) {
    const int32_t id = node_i2u_(node);
    error1_(kKeywordNode, node_u2k_(id), 1, 1, kMsgNodeInTooManyElements, 1, id, 0, 0);
    stop_code_(1);
  }
};

// One table serves faces and edges alike and each collect overwrites it, so a caller must finish
// with one face or edge before collecting for the next.
Candidates& candidates() {
  static Candidates table;
  return table;
}

// Class code decides before index: (9, 1) precedes (2, 3), and (2, 3) precedes (5, 3). Two
// different elements never tie.
bool precedes(int32_t ce, int32_t cc, int32_t e, int32_t c) {
  return cc < c || (cc == c && ce < e);
}

// A degenerate edge of an element defined by a hexahedron command stops the run.
void check_degenerate_edge(int32_t e, int32_t c) {
  int32_t record = 0, record_class = 0;
  element_i2k_(e, c, record, record_class);
  if (record_class == kHexl || record_class == kHexq || record_class == kHexc)
    error0_(kClassKeyword[record_class], record, 1, 0, kMsgBadElementConnectivity, 1);
}

// A triangular shell reads its fourth node as node 3, so an edge between those two gets equal
// ends, which both callers skip.
int32_t edge_end(int32_t c, int32_t e, int32_t k, int32_t end) {
  const int32_t local = local_edge_node(c, k, end);
  return c == kShell ? shell_node(e, local) : node_at(c, e, local);
}

}  // namespace

// Sets local to the face of element (index, cls) that has the given corners in any order, or to 0
// when there is none or the class is not solid.
void check_face_(int32_t index, int32_t cls, std::span<const int32_t, 4> corners,
                 int32_t corner_count, int32_t& local) {
  local = 0;
  if (!is_solid_class(cls)) return;
  int32_t first = 1, last = kClassFaces[cls];
  if (is_tetrahedron(cls) && corner_count != 3) return;
  if (is_hexahedron(cls) && corner_count != 4) return;
  // A prism's faces 1 to 3 are quadrilaterals, 4 and 5 triangles, so the corner count picks the
  // range to search.
  if (is_prism(cls)) {
    first = corner_count == 3 ? 4 : 1;
    last = corner_count == 3 ? 5 : 3;
  }
  for (int32_t f = first; f <= last; ++f) {
    const auto mine = local_face_corners(cls, index, f);
    int32_t equal = 0;
    // Counts equal pairs instead of sorting: with distinct corners, the same four nodes in another
    // order still give 4, while three common nodes give 3 and fail.
    for (int32_t a = 0; a < corner_count; ++a)
      for (int32_t b = 0; b < corner_count; ++b)
        if (corners[static_cast<size_t>(a)] == mine[static_cast<size_t>(b)]) ++equal;
    if (equal == corner_count) local = f;
  }
}

void check_edge_(int32_t index, int32_t cls, int32_t a, int32_t b, int32_t& flag) {
  flag = 0;
  const int32_t edges = class_edge_count(cls);
  // Ordering the ends makes direction irrelevant: 12-7 and 7-12 both compare as 7 and 12.
  const int32_t lo = std::min(a, b), hi = std::max(a, b);
  for (int32_t k = 1; k <= edges; ++k) {
    const int32_t p = edge_end(cls, index, k, 1), q = edge_end(cls, index, k, 2);
    if (p == q) continue;
    if (std::min(p, q) == lo && std::max(p, q) == hi) {
      flag = 1;
      return;
    }
  }
}

void init_face_1b_(int32_t cls, int32_t& faces, int32_t& pairs) {
  Candidates& cand = candidates();
  const int32_t n = solid_element_count(cls);
  for (int32_t e = 1; e <= n; ++e) {
    for (int32_t k = 1; k <= kClassFaces[cls]; ++k) {
      const int32_t type = local_face_type(cls, k);
      const int32_t corner_count = iface_num_corner_nodes[type];
      const auto corners = local_face_corners(cls, e, k);
      cand.collect(e, cls, corners.data(), corner_count);
      int32_t lo = type, hi = type;
      bool creator = true;
      // The candidates that share the face, in candidate order.
      auto takes_part = [&](const Candidate& d, int32_t& local) {
        if (d.count != corner_count) return false;
        // Orders 2 and 3 add up to 5, so elements of these two orders never share a face here,
        // even on the same corners.
        if (element_order(d.c) + element_order(cls) == 5) return false;
        check_face_(d.e, d.c, corners, corner_count, local);
        return local != 0;
      };
      // A sharer that precedes e creates the face: the search stops there.
      for (int32_t i = 0; i < cand.size && creator; ++i) {
        Candidate& d = cand.list[static_cast<size_t>(i)];
        int32_t local;
        if (!takes_part(d, local)) {
          // A rejected candidate loses its count, since the append loop below tells sharers by the
          // count alone. That loop runs only after this search has seen the whole table.
          d.count = 0;
          continue;
        }
        const int32_t t = local_face_type(d.c, local);
        lo = std::min(lo, t);
        hi = std::max(hi, t);
        if (precedes(d.e, d.c, e, cls)) creator = false;
      }
      if (!creator) continue;
      ++faces;
      for (int32_t j = 1; j <= 4; ++j)
        face_word(faces, j) = j <= corner_count ? corners[static_cast<size_t>(j - 1)] : 0;
      face_word(faces, 5) = hi;
      face_word(faces, 6) = lo;
      auto append = [&](int32_t pe, int32_t pc) {
        ++pairs;
        db_at(slot::ip_face_3, 2LL * pairs - 1) = pe;
        db_at(slot::ip_face_3, 2LL * pairs) = pc;
      };
      append(e, cls);
      for (int32_t i = 0; i < cand.size; ++i) {
        const Candidate& d = cand.list[static_cast<size_t>(i)];
        if (d.count == corner_count) append(d.e, d.c);
      }
      // Closes this face's range and opens the next: a first face with two sharers leaves pairs at
      // 2 and pointer 2 at 3, so it owns pairs 1 and 2.
      db_at(slot::ip_face_2, faces + 1) = pairs + 1;
    }
  }
}

void init_edge_1b_(int32_t cls, int32_t& pairs) {
  Candidates& cand = candidates();
  const int32_t n = element_count(cls);
  const int32_t edges = class_edge_count(cls);
  for (int32_t e = 1; e <= n; ++e) {
    for (int32_t k = 1; k <= edges; ++k) {
      const int32_t ends[2] = {edge_end(cls, e, k, 1), edge_end(cls, e, k, 2)};
      if (ends[0] == ends[1]) {
        check_degenerate_edge(e, cls);
        continue;
      }
      cand.collect(e, cls, ends, 2);
      const int32_t order = element_order(cls);
      int32_t lo = order, hi = order;
      bool creator = true;
      auto takes_part = [&](const Candidate& d) {
        // Holding both end nodes is not enough: a hexahedron also holds the two ends of a face
        // diagonal, so check_edge_ must find a real edge.
        if (d.count != 2 || element_order(d.c) + order == 5) return false;
        int32_t flag;
        check_edge_(d.e, d.c, ends[0], ends[1], flag);
        return flag == 1;
      };
      for (int32_t i = 0; i < cand.size && creator; ++i) {
        Candidate& d = cand.list[static_cast<size_t>(i)];
        if (!takes_part(d)) {
          d.count = 0;
          continue;
        }
        lo = std::min(lo, element_order(d.c));
        hi = std::max(hi, element_order(d.c));
        if (precedes(d.e, d.c, e, cls)) creator = false;
      }
      if (!creator) continue;
      const int32_t g = ++ig(kEdgeCount);
      const int32_t record[6] = {ends[0], ends[1], 0, 0, hi, lo};
      for (int32_t j = 1; j <= 6; ++j) edge_word(g, j) = record[j - 1];
      auto append = [&](int32_t pe, int32_t pc) {
        ++pairs;
        db_at(slot::ip_edge_3, 2LL * pairs - 1) = pe;
        db_at(slot::ip_edge_3, 2LL * pairs) = pc;
      };
      append(e, cls);
      for (int32_t i = 0; i < cand.size; ++i) {
        const Candidate& d = cand.list[static_cast<size_t>(i)];
        if (d.count == 2) append(d.e, d.c);
      }
      db_at(slot::ip_edge_2, g + 1) = pairs + 1;
    }
  }
}

// Solid faces get the low numbers and shells follow. non_corner sums the extra nodes by each
// face's highest type, so a shared face counts once.
void init_face_1_(int32_t& non_corner) {
  int32_t faces = 0, pairs = 0;
  ig(kFaceCount) = 0;
  ig(kEdgeCount) = 0;
  non_corner = 0;
  // Each record writes only the pointer after its own, so the start of the first range has to be
  // set here.
  if (db_capacity(kPoolI, slot::ip_face_2) > 0) db_at(slot::ip_face_2, 1) = 1;
  if (db_capacity(kPoolI, slot::ip_edge_2) > 0) db_at(slot::ip_edge_2, 1) = 1;
  for (int32_t c : kFaceClassOrder) init_face_1b_(c, faces, pairs);
  // Shell faces: never shared, never listed by a solid face.
  const int32_t shells = ig(kShellCount);
  for (int32_t s = 1; s <= shells; ++s) {
    // A shell 5 6 7 0 reads its fourth node as 7, equal to the third, and is stored as 5 6 7 0
    // with type 1.
    const int32_t n3 = node_at(kShell, s, 3), n4 = shell_node(s, 4);
    const bool triangle = n4 == n3;
    ++faces;
    for (int32_t j = 1; j <= 3; ++j) face_word(faces, j) = node_at(kShell, s, j);
    face_word(faces, 4) = triangle ? 0 : n4;
    face_word(faces, 5) = face_word(faces, 6) = triangle ? 1 : 2;
    ++pairs;
    db_at(slot::ip_face_3, 2LL * pairs - 1) = s;
    db_at(slot::ip_face_3, 2LL * pairs) = kShell;
    db_at(slot::ip_face_2, faces + 1) = pairs + 1;
  }
  ig(kFaceCount) = faces;
  for (int32_t f = 1; f <= faces; ++f) non_corner += kFaceTypeExtraNodes[face_word(f, 5)];

  pairs = 0;
  for (int32_t c : kTableClassOrder) init_edge_1b_(c, pairs);
  init_edge_1b_(kShell, pairs);
}
