// Second set-up pass of node splitting, once the node, element, face and edge
// tables exist: records in internal indices, split nodes for coincident
// higher-order face nodes, partner faces, owning elements with their corner
// faces, partner edges and the integration point of every corner.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "expressions.h"
#include "globals.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "model/build/build_placeholders.h"
#include "node_splitting.h"

namespace {

constexpr double kCoincident = 1e-10;

// Integration point of a 64-node hexahedron corner for split mode 7, by
// corner and by the pair of opposite exterior faces (column 1: none, 2: faces
// 1 and 2, 3: faces 3 and 4, 4: faces 5 and 6).
constexpr int32_t kHexcCornerPoint[8][4] = {{1, 9, 16, 25},  {2, 10, 11, 27}, {3, 13, 12, 29},
                                            {4, 14, 15, 31}, {5, 17, 24, 26}, {6, 18, 19, 28},
                                            {7, 21, 20, 30}, {8, 22, 23, 32}};

// Node 0, an absent corner, gives 0 without reading the table. Positive numbers are not checked
// against its size.
int32_t split_of(int32_t n) {
  return n > 0 ? split::n2g(n, 2) : 0;
}

// Faces whose corners include the node; the list grows until it holds them all.
void faces_using_node(int32_t node, std::vector<int32_t>& faces) {
  // The list comes back trimmed from the previous call, so it is first brought up to 64 entries;
  // an empty list would stay empty when doubled.
  if (faces.size() < 64) faces.resize(64);
  int32_t count = 0;
  while (get_faces_using_node_(node, faces, count) != 0) faces.resize(2 * faces.size());
  faces.resize(static_cast<size_t>(count));
}

// Callers reuse one array for many elements; clearing it first keeps nodes of a larger element
// from showing up behind those of a smaller one.
void element_nodes(int32_t e, int32_t c, std::array<int32_t, kMaxElementNodes>& nodes) {
  nodes.fill(0);
  element_nodes_(e, c, nodes);
}

double distance2(int32_t a, int32_t b) {
  double d = 0.0;
  for (int k = 1; k <= 3; ++k) {
    const double x = db_at(slot::ip_node_coord, 3LL * (a - 1) + k) -
                     db_at(slot::ip_node_coord, 3LL * (b - 1) + k);
    d += x * x;
  }
  return d;
}

// k runs from 1 to 4, and the fourth word is 0 on a triangle.
int32_t face_corner(int32_t f, int32_t k) {
  return db_at(slot::ip_face_1, 6LL * (f - 1) + k);
}

int32_t failure_type_of(int32_t e, int32_t c) {
  const int32_t m = element_mat_id_(e, c);
  return m > 0 ? split::nearest(split::mat_parm(m, split::kParmFailureType)) : 0;
}

// Coincident higher-order nodes of faces between splittable elements that
// were never shared become split nodes of their own (split mode 0).
class CoincidentGroups {
 public:
  CoincidentGroups(int32_t pass) : pass_(pass) {}

  // Pass 2 writes the new records behind the existing ones; another pass just counts. Both take
  // the same decisions and so return the same totals, provided the tables do not change in
  // between.
  void run(int32_t& split_nodes, int32_t& records) {
    const int32_t nodes = ig(kNodeCount), faces = ig(kFaceCount);
    const int32_t before = split::count();
    // Pass 1 leaves split::n2g alone, so this mark is what keeps a node already put in a group
    // from being grouped again through another face.
    processed_.assign(static_cast<size_t>(nodes) + 1, 0);
    split_nodes = records = 0;
    for (int32_t f = 1; f <= faces; ++f) {
      const int32_t first = db_at(slot::ip_face_4, f), end = db_at(slot::ip_face_4, f + 1);
      if (first == end || !splittable_owners(f)) continue;
      gather(f);
      for (int32_t j = first; j < end; ++j) {
        const int32_t node = db_at(slot::ip_face_5, j);
        if (node < 1) continue;
        if (split_of(node) != 0) {
          processed_[node] = 1;
          continue;
        }
        if (processed_[node] != 0) continue;
        processed_[node] = 1;
        if (gathered_.empty()) continue;
        collect_group(node);
        if (group_.size() < 2) continue;
        ++split_nodes;
        const int32_t size = static_cast<int32_t>(group_.size());
        records += size;
        if (pass_ != 2) continue;
        // Numbering goes on after the split nodes already present: with 10 of them, a first group
        // of 3 becomes number 11 and sets ptr(12) = ptr(11) + 3. ptr(11) must already hold the
        // first free record.
        const int32_t t = before + split_nodes;
        const int32_t start = split::ptr(t);
        split::ptr(t + 1) = start + size;
        for (int32_t k = 0; k < size; ++k) {
          const int32_t r = start + k;
          split::field(r, split::kNode) = group_[k].first;
          split::field(r, split::kCopy) = 1;
          split::field(r, split::kLevel) = 0;
          // This is still a user ID; init_node_splitting_5_ turns it into an internal index and a
          // class.
          split::field(r, split::kElement) = group_[k].second;
          split::n2g(group_[k].first, 1) = r;
          split::n2g(group_[k].first, 2) = t;
        }
      }
    }
  }

 private:
  int32_t pass_;
  std::vector<char> processed_;
  std::vector<std::pair<int32_t, int32_t>> gathered_;  // (element, class)
  std::vector<std::pair<int32_t, int32_t>> group_;     // (node, element user ID)

  // One owner with failure type 0 or 1 rules the face out. Owners are stored as (element, class)
  // pairs, entry j in words 2j - 1 and 2j.
  static bool splittable_owners(int32_t f) {
    const int32_t first = db_at(slot::ip_face_2, f), end = db_at(slot::ip_face_2, f + 1);
    for (int32_t j = first; j < end; ++j) {
      const int32_t e = db_at(slot::ip_face_3, 2LL * j - 1), c = db_at(slot::ip_face_3, 2LL * j);
      if (failure_type_of(e, c) <= 1) return false;
    }
    return true;
  }

  // The elements at the copies of the face's split corner nodes.
  void gather(int32_t f) {
    gathered_.clear();
    for (int32_t k = 1; k <= 4; ++k) {
      int32_t corner = face_corner(f, k);
      // A triangle looks at corner 3 twice, which adds nothing because elements already gathered
      // are skipped below.
      if (corner == 0 && k == 4) corner = face_corner(f, 3);
      const int32_t t = split_of(corner);
      if (t == 0) continue;
      for (int32_t r = split::ptr(t); r < split::ptr(t + 1); ++r) {
        const int32_t copy = split::field(r, split::kNode);
        const int32_t first = db_at(slot::ip_node_ccon1, copy);
        const int32_t end = db_at(slot::ip_node_ccon1, copy + 1);
        for (int32_t j = first; j < end; ++j) {
          const std::pair<int32_t, int32_t> entry{db_at(slot::ip_node_ccon2, 2LL * j - 1),
                                                  db_at(slot::ip_node_ccon2, 2LL * j)};
          if (std::find(gathered_.begin(), gathered_.end(), entry) == gathered_.end())
            gathered_.push_back(entry);
        }
      }
    }
  }

  // Nodes of the gathered elements of the same kind at the place of the
  // node. A node that already is a copy of another split node is not taken:
  // its record would lose its node-to-record entry.
  void collect_group(int32_t node) {
    group_.clear();
    std::array<int32_t, kMaxElementNodes> nodes{};
    int32_t owner = 0;
    for (const auto& [e, c] : gathered_) {
      element_nodes(e, c, nodes);
      // If several gathered elements use the node, the last one in the list becomes its owner.
      if (std::find(nodes.begin(), nodes.end(), node) != nodes.end()) owner = element_i2u_(e, c);
    }
    group_.emplace_back(node, owner);
    const int32_t kind = db_at(slot::ip_node_type, node);
    for (const auto& [e, c] : gathered_) {
      element_nodes(e, c, nodes);
      const int32_t id = element_i2u_(e, c);
      for (int32_t j = 0; j < kClassNodes[c]; ++j) {
        const int32_t m = nodes[j];
        if (m < 1 || m == node || processed_[m] != 0) continue;
        if (db_at(slot::ip_node_type, m) != kind || split_of(m) != 0) continue;
        if (distance2(m, node) >= kCoincident * kCoincident) continue;
        group_.emplace_back(m, id);
        // Marking m at once keeps a second element that shares it from adding it again, and keeps
        // run() from starting another group at it.
        processed_[m] = 1;
      }
    }
  }
};

}  // namespace

// Turns the node numbers of the records from user to internal and enters each node's record and
// split node in split::n2g. It must run once: a second run would take internal numbers for user
// numbers. All copies start in copy group 1.
void init_node_splitting_2_() {
  // The crack criterion reads the split damage of every integration point:
  // a stress update on the GPU keeps it in per-class device damage arrays.
  ig(kElementDamageNeeded) = 1;
  const int32_t n = split::count();
  for (int32_t s = 1; s <= n; ++s)
    for (int32_t r = split::ptr(s); r < split::ptr(s + 1); ++r) {
      const int32_t node = node_u2i_(split::field(r, split::kNode), 1);
      split::field(r, split::kNode) = node;
      split::field(r, split::kCopy) = 1;
      split::field(r, split::kLevel) = 0;
      split::n2g(node, 1) = r;
      split::n2g(node, 2) = s;
    }
}

void init_node_splitting_3_(int32_t pass, int32_t& split_nodes, int32_t& records) {
  CoincidentGroups(pass).run(split_nodes, records);
}

void init_node_splitting_4_() {
  // The faces at each node copy, listed once per copy.
  const int32_t node_count = ig(kNodeCount);
  // The faces of node n run from listed[start[n]] up to, but not including, listed[start[n + 1]];
  // unsplit nodes get an empty range. The last node writes start[node_count + 1], hence the two
  // extra entries.
  std::vector<int32_t> start(static_cast<size_t>(node_count) + 2, 0), listed;
  std::vector<int32_t> faces;
  for (int32_t n = 1; n <= node_count; ++n) {
    if (split_of(n) != 0) {
      faces_using_node(n, faces);
      listed.insert(listed.end(), faces.begin(), faces.end());
    }
    start[n + 1] = static_cast<int32_t>(listed.size());
  }
  auto faces_at = [&](int32_t n) {
    return std::span<const int32_t>(listed.data() + start[n], listed.data() + start[n + 1]);
  };
  // Corner keys of a face: a copy stands for its split node (negated), any
  // other corner for itself; two corners match when their keys are equal.
  auto key = [](int32_t q) { return split_of(q) != 0 ? -split_of(q) : q; };
  // If nodes 12 and 40 are copies of split node 3, both give key -3, while an unsplit node 12
  // gives 12. The sign keeps split node numbers and node numbers apart.
  auto corner_keys = [&](int32_t f, std::array<int32_t, 4>& k) {
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t q = face_corner(f, i + 1);
      k[i] = q == 0 ? 0 : key(q);
    }
  };
  // Corner order is ignored, since the elements on the two sides may number the shared face
  // differently. The test runs from u to w: each nonzero key of u must occur in w.
  auto keys_match = [](const std::array<int32_t, 4>& u, const std::array<int32_t, 4>& w) {
    for (int32_t i = 0; i < 4 && u[i] != 0; ++i) {
      bool found = false;
      for (int32_t j = 0; j < 4 && w[j] != 0 && !found; ++j) found = u[i] == w[j];
      if (!found) return false;
    }
    return true;
  };
  std::array<int32_t, 4> ku{}, kw{};
  std::array<int32_t, kMaxElementNodes> nodes{};
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t count = ig(kSolidCountFirst + c - 1);
    for (int32_t e = 1; e <= count; ++e) {
      element_nodes(e, c, nodes);
      for (int32_t k = 0; k < kClassCorners[c]; ++k) {
        const int32_t corner = nodes[k];
        const int32_t t = split_of(corner);
        if (t == 0) continue;
        // Compares the faces at this corner with those at the other copies of the same split node
        // and links a match in both directions. Meeting the same pair again from another corner
        // just repeats the link.
        for (int32_t u : faces_at(corner)) {
          corner_keys(u, ku);
          for (int32_t r = split::ptr(t); r < split::ptr(t + 1); ++r) {
            const int32_t d = split::field(r, split::kNode);
            if (d == corner) continue;
            for (int32_t w : faces_at(d)) {
              corner_keys(w, kw);
              if (keys_match(ku, kw)) {
                split::face_neigh(u) = w;
                split::face_neigh(w) = u;
              }
            }
          }
        }
      }
    }
  }
}

void init_node_splitting_5_() {
  const int32_t n = split::count();
  for (int32_t s = 1; s <= n; ++s)
    for (int32_t r = split::ptr(s); r < split::ptr(s + 1); ++r) {
      // Reads a user ID that is then replaced by the internal index, so this pass must run once,
      // after the records of init_node_splitting_3_ are written. For ID 4 the index is in word 3 *
      // 4 - 2 = 10 and the class in word 12.
      const int32_t id = split::field(r, split::kElement);
      int32_t faces[3] = {0, 0, 0}, count = 0;
      get_faces_using_node_2_(split::field(r, split::kNode), id, faces, count);
      split::field(r, split::kElement) = db_at(slot::ip_element_u2i, 3LL * id - 2);
      split::field(r, split::kClass) = db_at(slot::ip_element_u2i, 3LL * id);
      for (int k = 0; k < 3; ++k) split::field(r, split::kFaceFirst + k) = faces[k];
    }
}

// Finds, for an edge with two split ends, the matching edges between other copies of those ends.
// Pass 2 fills the pointer and partner tables; another pass just returns the number of entries.
void init_node_splitting_6_(int32_t pass, int32_t& entries) {
  const int32_t edges = ig(kEdgeCount);
  if (pass == 2) db_at(slot::ip_split_edge_ptr, 1) = 1;
  entries = 0;
  // Two copies are taken to lie on a common element if the first element and class in their
  // connectivity lists agree. The node must have at least one element.
  auto first_element = [](int32_t node) {
    const int32_t j = db_at(slot::ip_node_ccon1, node);
    return std::pair{db_at(slot::ip_node_ccon2, 2LL * j - 1), db_at(slot::ip_node_ccon2, 2LL * j)};
  };
  for (int32_t g = 1; g <= edges; ++g) {
    const int32_t a = db_at(slot::ip_edge_1, 6LL * (g - 1) + 1);
    const int32_t b = db_at(slot::ip_edge_1, 6LL * (g - 1) + 2);
    const int32_t ta = split_of(a), tb = split_of(b);
    if (ta != 0 && tb != 0) {
      for (int32_t ra = split::ptr(ta); ra < split::ptr(ta + 1); ++ra) {
        const int32_t a2 = split::field(ra, split::kNode);
        if (a2 == a) continue;
        const auto ea = first_element(a2);
        for (int32_t rb = split::ptr(tb); rb < split::ptr(tb + 1); ++rb) {
          const int32_t b2 = split::field(rb, split::kNode);
          if (b2 == b || first_element(b2) != ea) continue;
          const auto [e, c] = ea;
          for (int32_t k = 1; k <= kClassEdges[c]; ++k) {
            const int32_t h = element_edge_(k, e, c);
            if (h == 0) continue;
            const int32_t h1 = db_at(slot::ip_edge_1, 6LL * (h - 1) + 1);
            const int32_t h2 = db_at(slot::ip_edge_1, 6LL * (h - 1) + 2);
            if ((h1 == a2 && h2 == b2) || (h1 == b2 && h2 == a2)) {
              ++entries;
              if (pass == 2) db_at(slot::ip_split_edge_neigh, entries) = h;
            }
          }
        }
      }
    }
    // Written for edges without partners too, which gives them an empty range. If edge 1 has 3
    // partners, the first two pointers are 1 and 4.
    if (pass == 2) db_at(slot::ip_split_edge_ptr, g + 1) = entries + 1;
  }
}

// Needs the internal element index and class in the records, so it has to follow
// init_node_splitting_5_.
void init_node_splitting_5b_() {
  const int32_t n = split::count();
  std::array<int32_t, kMaxElementNodes> nodes{};
  for (int32_t s = 1; s <= n; ++s) {
    // Read before the stored mode is rewritten, because the choice of the point below still has to
    // recognise mode 7.
    const int32_t mode = split::idata(s, split::kMode);
    // Mode 7 splits along the largest stretch; its interface guard (the
    // negative sign) is kept.
    if (mode == 7) split::idata(s, split::kMode) = 2;
    if (mode == -7) split::idata(s, split::kMode) = -2;
    for (int32_t r = split::ptr(s); r < split::ptr(s + 1); ++r) {
      const int32_t e = split::field(r, split::kElement), c = split::field(r, split::kClass);
      const int32_t node = split::field(r, split::kNode);
      element_nodes(e, c, nodes);
      // Stays 0 for a higher-order node, since just the corners are searched; its point is then 0
      // too, except in class kTetl.
      int32_t corner = 0;
      for (int32_t k = 0; k < kClassCorners[c] && corner == 0; ++k)
        if (nodes[k] == node) corner = k + 1;
      int32_t point = corner;
      if (c == kTetl) {
        point = 1;
      } else if (c == kHexc) {
        // Corners 1 to 8 give points 57 to 64.
        split::field(r, split::kPoint2) = corner + 56;
        if (mode == 7) {
          std::array<int32_t, 6> faces{};
          int32_t count = 0;
          element_face_list_(e, c, faces, count);
          auto exterior = [&](int i) { return db_at(slot::ip_face_ext, faces[i]) == 1; };
          // The first pair with both faces exterior wins. If just faces 3 and 4 are exterior, the
          // column is 3, and corner 2 reads kHexcCornerPoint[1][2] = 11.
          const int32_t column = exterior(0) && exterior(1)   ? 2
                                 : exterior(2) && exterior(3) ? 3
                                 : exterior(4) && exterior(5) ? 4
                                                              : 1;
          point = corner == 0 ? 0 : kHexcCornerPoint[corner - 1][column - 1];
        }
      }
      split::field(r, split::kPoint) = point;
    }
  }
}
