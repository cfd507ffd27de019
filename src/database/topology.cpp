// Element, face and node topology queries over the tables of the mesh set-up:
// element node, face and edge lists, the face table with its element pairs,
// the node-to-element and node-to-face lists, split-node groups, exterior
// flags and the part-level counts.
//
// Pointer lists: the element pairs of face f are pairs ip_face_2(f) ..
// ip_face_2(f + 1) - 1 of ip_face_3; those of node n pairs ip_node_ccon1(n) ..
// ip_node_ccon1(n + 1) - 1 of ip_node_ccon2; the records of split group g are
// records ip_split_ptr(g) .. ip_split_ptr(g + 1) - 1 of ip_split_list (12
// integers each).

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "class_arrays.h"
#include "face_ip_table.h"
#include "gpu_entry.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "numerics.h"
#include "shape_functions.h"
#include "util.h"

namespace {

constexpr int kSplitRecordWidth = 12;

bool splitting_active() {
  return ig(kNodeSplitting) != 0;
}

// A list being filled up to the capacity of the caller's span.
struct ListFill {
  std::span<int32_t> out;
  int32_t& count;
  int32_t width;  // integers per entry
  bool truncated = false;

  ListFill(std::span<int32_t> o, int32_t& c, int32_t w) : out(o), count(c), width(w) { count = 0; }
  bool contains(const int32_t* entry) const {
    for (int32_t k = 0; k < count; ++k)
      if (std::equal(entry, entry + width, out.data() + static_cast<int64_t>(k) * width))
        return true;
    return false;
  }
  // Appends the entry unless it is listed already.
  void add_once(const int32_t* entry) {
    if (contains(entry)) return;
    if (static_cast<int64_t>(count + 1) * width > static_cast<int64_t>(out.size())) {
      truncated = true;
      return;
    }
    std::copy(entry, entry + width, out.data() + static_cast<int64_t>(count) * width);
    ++count;
  }
  int32_t result() const { return truncated ? 1 : 0; }
};

// Pair range of face f and its pair j.
int32_t face_first_pair(int32_t f) {
  return db_at(slot::ip_face_2, f);
}
int32_t face_pair_end(int32_t f) {
  return db_at(slot::ip_face_2, f + 1);
}
void face_pair(int32_t j, int32_t& e, int32_t& c) {
  e = db_at(slot::ip_face_3, 2LL * j - 1);
  c = db_at(slot::ip_face_3, 2LL * j);
}
int32_t face_corner(int32_t f, int32_t k) {
  return db_at(slot::ip_face_1, 6LL * (f - 1) + k);
}
int32_t face_ext(int32_t f) {
  return db_at(slot::ip_face_ext, f);
}

// The pair that stands for a face seen from the exterior: its only element;
// of two, the one that has not failed (flag +1: the first failed, -1: the
// second failed); the second for an interior face.
int32_t face_side_pair(int32_t f) {
  const int32_t first = face_first_pair(f);
  if (face_pair_end(f) - first <= 1 || face_ext(f) == -1) return first;
  return first + 1;
}

// Node-to-element pairs of node n.
int32_t node_first_pair(int32_t n) {
  return db_at(slot::ip_node_ccon1, n);
}
int32_t node_pair_end(int32_t n) {
  return db_at(slot::ip_node_ccon1, n + 1);
}
void node_pair(int32_t j, int32_t& e, int32_t& c) {
  e = db_at(slot::ip_node_ccon2, 2LL * j - 1);
  c = db_at(slot::ip_node_ccon2, 2LL * j);
}

// Split group of a node from its table, whatever the node-splitting word
// says; 0 when the table does not reach the node.
int32_t split_group_of(int32_t n) {
  if (n < 1 || 2LL * n > db_capacity(kPoolI, slot::ip_split_n2g)) return 0;
  return db_at(slot::ip_split_n2g, 2LL * n);
}
int32_t split_word(int32_t record, int32_t k) {
  return db_at(slot::ip_split_list, static_cast<int64_t>(kSplitRecordWidth) * (record - 1) + k);
}
int32_t group_first(int32_t g) {
  return db_at(slot::ip_split_ptr, g);
}
int32_t group_end(int32_t g) {
  return db_at(slot::ip_split_ptr, g + 1);
}

void face_ip_list(int32_t cls, int32_t local, std::span<int32_t, 16> out) {
  const int32_t n = face_ip::count(cls, local);
  for (int32_t k = 0; k < n; ++k) out[k] = face_ip::point(cls, local, k);
}

// Local faces next to an integration point and the share factor of a face's
// area; slot k of `local` is the face chosen by coordinate k (0 = none).
double ip_local_faces(int32_t cls, int32_t point, int32_t local[3]) {
  local[0] = local[1] = local[2] = 0;
  double xi[4];
  solid_integration_point_(cls, point, xi);
  if (cls == kHexl || cls == kHexq || cls == kHexc) {
    const double bound = cls == kHexc ? 0.8 : 0.1;
    for (int d = 0; d < 3; ++d) {
      if (xi[d] < -bound) local[d] = 2 * d + 1;
      if (xi[d] > bound) local[d] = 2 * d + 2;
    }
    return cls == kHexl ? 0.25 : (cls == kHexq ? 1.0 / 9.0 : 0.0625);
  }
  if (cls == kPric) {
    // A point lies next to the quadrilateral side face on which one of its
    // area coordinates vanishes when that coordinate is small (the outer ring
    // of points; L3 = 0 on face 1, L1 = 0 on face 2, L2 = 0 on face 3).
    constexpr int32_t kFaceOfCoordinate[3] = {2, 3, 1};
    int slot_used = 0;
    for (int32_t f = 1; f <= 3; ++f)
      for (int d = 0; d < 3; ++d)
        if (kFaceOfCoordinate[d] == f && xi[d] < 0.2) local[slot_used++] = f;
    local[2] = xi[3] < 0.0 ? 4 : 5;
    return 0.0625;
  }
  return 0.0;
}

// The element's corner nodes (count by class); 0 for a class without them.
int32_t element_corners(int32_t index, int32_t cls, int32_t* nodes) {
  int32_t all[kMaxElementNodes];
  const int32_t n = element_nodes_(index, cls, all);
  const int32_t corners = std::min(n, class_corner_count(cls));
  for (int32_t k = 0; k < corners; ++k) nodes[k] = all[k];
  return corners;
}

// Corners of face f with every corner in a split group shared by one of the
// query corners replaced by that query corner.
void face_corners_for_query(int32_t f, std::span<const int32_t> face1,
                            std::span<const int32_t, 4> query, int32_t out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = face1[6 * (static_cast<int64_t>(f) - 1) + k];
  if (!splitting_active()) return;
  for (int k = 0; k < 4; ++k) {
    const int32_t g = split_group_of(out[k]);
    if (g == 0) continue;
    for (int q = 0; q < 4; ++q)
      if (query[q] != 0 && split_group_of(query[q]) == g) out[k] = query[q];
  }
}

bool faces_match(const int32_t* a, std::span<const int32_t, 4> b) {
  int32_t position, orientation;
  match_face_(std::span<const int32_t, 4>(a, 4), b, position, orientation);
  return position != 0;
}

}  // namespace

// ---- Element and face composition -------------------------------------------------

int32_t element_nodes_(int32_t index, int32_t cls, std::span<int32_t> nodes) {
  const int32_t n = std::min<int64_t>(class_node_count(cls), static_cast<int64_t>(nodes.size()));
  if (is_solid_class(cls)) {
    const int64_t base = static_cast<int64_t>(kClassNodes[cls]) * (index - 1);
    for (int32_t k = 1; k <= n; ++k) nodes[k - 1] = db_at(class_arrays(cls).node, base + k);
  } else if (cls == kShell) {
    for (int32_t k = 1; k <= n; ++k)
      nodes[k - 1] = db_at(slot::ip_shell_node, 4LL * (index - 1) + k);
  } else if (cls == kRebarTruss) {
    for (int32_t k = 1; k <= n; ++k)
      nodes[k - 1] = db_at(slot::ip_rebar_itruss, 100LL * (index - 1) + 6 + k);
  }
  return n;
}

void set_element_mnode_(int32_t index, int32_t cls, std::span<const int32_t> nodes) {
  if (!is_solid_class(cls)) return;
  const int32_t n = std::min<int64_t>(kClassNodes[cls], static_cast<int64_t>(nodes.size()));
  const int64_t base = static_cast<int64_t>(kClassNodes[cls]) * (index - 1);
  for (int32_t k = 1; k <= n; ++k) db_at(class_arrays(cls).mnode, base + k) = nodes[k - 1];
}

int32_t element_face_(int32_t local, int32_t index, int32_t cls) {
  if (is_solid_class(cls))
    return db_at(class_arrays(cls).face,
                 static_cast<int64_t>(kClassFaces[cls]) * (index - 1) + local);
  return cls == kShell ? db_at(slot::ip_shell_face, index) : 0;
}

int32_t element_edge_(int32_t local, int32_t index, int32_t cls) {
  if (is_solid_class(cls)) {
    // The model build releases the maps at its end.
    const int64_t j = static_cast<int64_t>(kClassEdges[cls]) * (index - 1) + local;
    db_require_(kPoolI, class_arrays(cls).edge, j);
    return db_at(class_arrays(cls).edge, j);
  }
  return cls == kShell ? db_at(slot::ip_shell_edge, 4LL * (index - 1) + local) : 0;
}

int32_t face_type_(int32_t face) {
  return face_corner(face, 5);
}

void get_face_nodes_(int32_t face, std::span<int32_t, 16> nodes) {
  std::fill(nodes.begin(), nodes.end(), 0);
  for (int k = 1; k <= 4; ++k) nodes[k - 1] = face_corner(face, k);
  int32_t next = nodes[3] != 0 ? 4 : 3;
  const int32_t end = db_at(slot::ip_face_4, face + 1);
  for (int32_t j = db_at(slot::ip_face_4, face); j < end && next < kMaxFaceNodes; ++j)
    nodes[next++] = db_at(slot::ip_face_5, j);
}

int32_t get_face_mnodes_(int32_t face, std::span<int32_t> nodes) {
  const int32_t type = face_type_(face);
  const int32_t n = type >= 1 && type <= 6 ? kFaceTypeNodes[type] : 0;
  const int32_t first = db_at(slot::ip_face_mptr, face);
  const int32_t written = std::min<int64_t>(n, static_cast<int64_t>(nodes.size()));
  for (int32_t k = 0; k < written; ++k) nodes[k] = db_at(slot::ip_face_mnode, first + k);
  return written < n ? 1 : 0;
}

void get_face_part_(int32_t face, int32_t& part) {
  const int32_t first = face_first_pair(face), last = face_pair_end(face) - 1;
  const int32_t j = (last == first || face_ext(face) == -1) ? first : last;
  int32_t e, c;
  face_pair(j, e, c);
  part = element_pid_(e, c);
}

int32_t external_face_id_to_element_id_(int32_t face) {
  int32_t e, c;
  face_pair(face_side_pair(face), e, c);
  return element_i2u_(e, c);
}

void face_to_local_ip_list_(int32_t face, std::span<int32_t, 16> points) {
  std::fill(points.begin(), points.end(), 0);
  const int32_t j = face_side_pair(face);
  int32_t e, c;
  face_pair(j, e, c);
  face_ip_list(c, db_at(slot::ip_face_7, j), points);
}

void ip_external_face_(int32_t index, int32_t cls, int32_t point, std::span<int32_t, 3> faces,
                       std::span<double, 3> shares) {
  std::fill(faces.begin(), faces.end(), 0);
  std::fill(shares.begin(), shares.end(), 0.0);
  int32_t local[3];
  const double factor = ip_local_faces(cls, point, local);
  for (int k = 0; k < 3; ++k) {
    if (local[k] == 0) continue;
    const int32_t f = element_face_(local[k], index, cls);
    if (f < 1 || face_ext(f) != 1) continue;
    faces[k] = f;
    shares[k] = db_at(slot::ip_face_area, f) * factor;
  }
}

// ---- Face lookups ---------------------------------------------------------------------

int32_t face_nodes_2_face_id_(std::span<const int32_t> ccon1, std::span<const int32_t> ccon2,
                              std::span<const int32_t> face1, std::span<const int32_t, 4> corners,
                              int32_t order) {
  int32_t candidates[kMaxElementNodes * 4];
  int32_t count = 1;
  candidates[0] = corners[0];
  if (splitting_active()) node_splitting_group_list_(corners[0], candidates, count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t n = candidates[i];
    for (int32_t j = ccon1[n - 1]; j < ccon1[n]; ++j) {
      const int32_t e = ccon2[2 * (static_cast<int64_t>(j) - 1)];
      const int32_t c = ccon2[2 * (static_cast<int64_t>(j) - 1) + 1];
      if (c == kShell && order >= 2) continue;
      if (is_solid_class(c) && order > 0 && order != kClassOrder[c]) continue;
      for (int32_t local = 1; local <= class_face_count(c); ++local) {
        const int32_t f = element_face_(local, e, c);
        if (f < 1) continue;
        int32_t fc[4];
        face_corners_for_query(f, face1, corners, fc);
        if (faces_match(fc, corners)) return f;
      }
    }
  }
  return 0;
}

int32_t corner_nodes_2_face_id_(std::span<const int32_t, 4> corners, int32_t order) {
  return face_nodes_2_face_id_(db_view(slot::ip_node_ccon1).span(),
                               db_view(slot::ip_node_ccon2).span(), db_view(slot::ip_face_1).span(),
                               corners, order);
}

void face_nodes_2_element_id_(std::span<const int32_t, 4> corners, int32_t& index, int32_t& cls) {
  index = cls = 0;
  const int32_t n = corners[0];
  for (int32_t j = node_first_pair(n); j < node_pair_end(n); ++j) {
    int32_t e, c;
    node_pair(j, e, c);
    for (int32_t local = 1; local <= class_face_count(c); ++local) {
      const int32_t f = element_face_(local, e, c);
      if (f < 1) continue;
      int32_t fc[4];
      for (int k = 0; k < 4; ++k) fc[k] = face_corner(f, k + 1);
      if (!faces_match(fc, corners)) continue;
      if (face_pair_end(f) - face_first_pair(f) != 1) {
        std::printf("Error: Not an external face\n");
        std::fflush(stdout);
        gpu_destroy_();
        stop_code_(1);
      }
      face_pair(face_first_pair(f), index, cls);
      return;
    }
  }
}

int32_t get_faces_using_node_(int32_t node, std::span<int32_t> faces, int32_t& count) {
  ListFill list(faces, count, 1);
  for (int32_t j = node_first_pair(node); j < node_pair_end(node); ++j) {
    int32_t e, c;
    node_pair(j, e, c);
    for (int32_t local = 1; local <= class_face_count(c); ++local) {
      const int32_t f = element_face_(local, e, c);
      if (f < 1) continue;
      for (int k = 1; k <= 4; ++k)
        if (face_corner(f, k) == node) list.add_once(&f);
    }
  }
  return list.result();
}

int32_t get_faces_using_node_2_(int32_t node, int32_t element_id, std::span<int32_t> faces,
                                int32_t& count) {
  ListFill list(faces, count, 1);
  int32_t e, c;
  element_u2i_(element_id, e, c);
  if (!is_solid_class(c)) return 0;
  for (int32_t local = 1; local <= kClassFaces[c]; ++local) {
    const int32_t f = element_face_(local, e, c);
    if (f < 1) continue;
    int32_t nodes[16];
    get_face_nodes_(f, nodes);
    for (int k = 0; k < 16 && nodes[k] != 0; ++k)
      if (nodes[k] == node) list.add_once(&f);
  }
  return list.result();
}

int32_t get_external_part_faces_(int32_t part, std::span<int32_t> pairs, int32_t& count) {
  ListFill list(pairs, count, 2);
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces; ++f) {
    const int32_t first = face_first_pair(f), last = face_pair_end(f) - 1;
    if (last < first) continue;
    int32_t e, c;
    face_pair(first, e, c);
    const bool in1 = element_pid_(e, c) == part;
    face_pair(last, e, c);
    const bool in2 = element_pid_(e, c) == part;
    int32_t entry[2] = {f, 0};
    if (last == first) {
      entry[1] = in1 ? 1 : 0;
    } else if (in1 != in2) {
      entry[1] = in1 ? 1 : -1;
    }
    if (entry[1] != 0) list.add_once(entry);
  }
  return list.result();
}

// ---- Nodes and split-node groups -------------------------------------------------------

int32_t node_splitting_group_(int32_t node) {
  return splitting_active() ? split_group_of(node) : 0;
}

int32_t node_splitting_group_list_(int32_t node, std::span<int32_t> nodes, int32_t& count) {
  ListFill list(nodes, count, 1);
  const int32_t g = split_group_of(node);
  if (g == 0) {
    list.add_once(&node);
    return list.result();
  }
  for (int32_t r = group_first(g); r < group_end(g); ++r) {
    if (count >= static_cast<int64_t>(nodes.size())) {
      list.truncated = true;
      break;
    }
    nodes[count++] = split_word(r, 1);
  }
  return list.result();
}

int32_t split_node_2_node_list_(int32_t node, int32_t& count, std::span<int32_t> nodes) {
  if (split_group_of(node) == 0) {
    count = 0;
    return 0;
  }
  return node_splitting_group_list_(node, nodes, count);
}

int32_t node_splitting_master_(int32_t node) {
  if (!splitting_active()) return node;
  const int32_t master = db_at(slot::ip_split_n2m, node);
  return master == 0 ? node : master;
}

int32_t node_external_(int32_t node) {
  const int32_t g = splitting_active() ? split_group_of(node) : 0;
  if (g == 0) return db_at(slot::ip_node_ext, node);
  int32_t tag = 0;
  for (int32_t r = group_first(g); r < group_end(g); ++r)
    if (split_word(r, 1) == node) tag = split_word(r, 2);
  for (int32_t r = group_first(g); r < group_end(g); ++r)
    if (split_word(r, 2) == tag && db_at(slot::ip_node_ext, split_word(r, 1)) == 1) return 1;
  return 0;
}

int32_t node_part_list_(int32_t node, int32_t& count, std::span<int32_t> parts) {
  ListFill list(parts, count, 1);
  const int32_t end = db_at(slot::ip_node_face_ptr, node + 1);
  for (int32_t j = db_at(slot::ip_node_face_ptr, node); j < end; ++j) {
    const int32_t f = db_at(slot::ip_node_face_list, j);
    for (int32_t p = face_first_pair(f); p < face_pair_end(f); ++p) {
      int32_t e, c;
      face_pair(p, e, c);
      const int32_t part = element_pid_(e, c);
      list.add_once(&part);
    }
  }
  return list.result();
}

int32_t check_node_dummy_(int32_t node) {
  for (int32_t j = node_first_pair(node); j < node_pair_end(node); ++j) {
    int32_t e, c;
    node_pair(j, e, c);
    if (element_mat_id_(e, c) > ig(kMaterialCount)) return 1;
  }
  return 0;
}

// ---- Element queries --------------------------------------------------------------

int32_t element_neighbor_list_(int32_t index, int32_t cls, std::span<int32_t> pairs,
                               int32_t& count) {
  ListFill list(pairs, count, 2);
  int32_t corners[8];
  const int32_t n = element_corners(index, cls, corners);
  const int32_t self[2] = {index, cls};
  for (int32_t k = 0; k < n; ++k) {
    const int32_t node = corners[k];
    if (node < 1) continue;
    const int32_t g = splitting_active() ? split_group_of(node) : 0;
    if (g != 0) {
      for (int32_t r = group_first(g); r < group_end(g); ++r) {
        const int32_t pair[2] = {split_word(r, 4), split_word(r, 5)};
        if (!std::equal(pair, pair + 2, self)) list.add_once(pair);
      }
      continue;
    }
    for (int32_t j = node_first_pair(node); j < node_pair_end(node); ++j) {
      int32_t pair[2];
      node_pair(j, pair[0], pair[1]);
      if (!std::equal(pair, pair + 2, self)) list.add_once(pair);
    }
  }
  return list.result();
}

int32_t element_global_corner_(int32_t index, int32_t cls) {
  if (!is_solid_class(cls)) return 0;
  int32_t corners[8];
  const int32_t n = element_corners(index, cls, corners);
  int32_t alone = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t node = corners[k];
    if (node == 0) continue;
    const int32_t s = splitting_active() ? split_group_of(node) : 0;
    if (s == 0) {
      if (node_pair_end(node) - node_first_pair(node) == 1) ++alone;
      continue;
    }
    // A copy moves with the other records of its copy number; copy number 0
    // has left every group.
    const int32_t copy = split_word(db_at(slot::ip_split_n2g, 2LL * node - 1), 2);
    int32_t members = 0;
    for (int32_t r = group_first(s); r < group_end(s) && members < 2; ++r)
      members += split_word(r, 2) == copy ? 1 : 0;
    if (copy == 0 || members == 1) ++alone;
  }
  return alone;
}

void reset_exterior_element_() {
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t n = solid_element_count(c);
    for (int32_t e = 1; e <= n; ++e) db_at(class_arrays(c).ext, e) = 0;
  }
}

void mark_exterior_element_(int32_t index, int32_t cls) {
  if (is_solid_class(cls)) db_at(class_arrays(cls).ext, index) = 1;
}

int32_t element_ext_(int32_t index, int32_t cls) {
  return is_solid_class(cls) ? db_at(class_arrays(cls).ext, index) : -1;
}

double element_thickness_(int32_t index, int32_t cls) {
  int32_t faces[6], count;
  element_face_list_(index, cls, faces, count);
  static constexpr int32_t kHexPairs[3][2] = {{1, 2}, {3, 4}, {5, 6}};
  static constexpr int32_t kPrismPair[1][2] = {{4, 5}};
  const int32_t(*pairs)[2] = count == 6 ? kHexPairs : kPrismPair;
  const int32_t npairs = count == 6 ? 3 : (count == 5 ? 1 : 0);
  double thickness = 1e20;
  bool found = false;
  for (int32_t k = 0; k < npairs; ++k) {
    const int32_t a = faces[pairs[k][0] - 1], b = faces[pairs[k][1] - 1];
    if (face_ext(a) == 0 || face_ext(b) == 0) continue;
    double u[3], d[3], length;
    for (int i = 0; i < 3; ++i) {
      u[i] =
          db_at(slot::ip_face_norm, 3LL * b - 2 + i) - db_at(slot::ip_face_norm, 3LL * a - 2 + i);
      d[i] = db_at(slot::ip_face_center, 3LL * a - 2 + i) -
             db_at(slot::ip_face_center, 3LL * b - 2 + i);
    }
    normalize_(u, length);
    thickness = std::min(thickness, std::fabs(dot_(d, u)));
    found = true;
  }
  return found ? thickness : 0.0;
}

void set_element_part_thickness_(int32_t index, int32_t cls, double thickness) {
  if (is_solid_class(cls)) db_at(class_arrays(cls).thick, index) = static_cast<float>(thickness);
}

double element_part_thickness_(int32_t index, int32_t cls) {
  return is_solid_class(cls) ? static_cast<double>(db_at(class_arrays(cls).thick, index)) : 0.0;
}

// ---- Part queries ------------------------------------------------------------------

int32_t empty_part_(int32_t part) {
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t n = solid_element_count(c);
    for (int32_t e = 1; e <= n; ++e)
      if (db_at(class_arrays(c).pid, e) == part) return 0;
  }
  const int32_t shells = ig(kShellCount);
  for (int32_t s = 1; s <= shells; ++s)
    if (db_at(slot::ip_shell_pid, s) == part) return 0;
  return 1;
}

double part_volume_(int32_t part) {
  double volume = 0.0;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t n = solid_element_count(c);
    for (int32_t e = 1; e <= n; ++e)
      if (db_at(class_arrays(c).pid, e) == part) volume += element_volume_(e, c);
  }
  return volume;
}

int32_t part_num_element_(int32_t part) {
  int32_t count = 0;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t n = solid_element_count(c);
    for (int32_t e = 1; e <= n; ++e)
      if (db_at(class_arrays(c).pid, e) == part) ++count;
  }
  return count;
}

// ---- Exports for the user-material library --------------------------------------

extern "C" void element_nodes_(const int32_t* index, const int32_t* cls, int32_t* nodes) {
  element_nodes_(*index, *cls, std::span<int32_t>(nodes, kMaxElementNodes));
}

extern "C" int32_t element_neighbor_list_(const int32_t* index, const int32_t* cls, int32_t* pairs,
                                          int32_t* count, const int32_t* capacity) {
  const size_t room = *capacity > 0 ? 2 * static_cast<size_t>(*capacity) : 0;
  return element_neighbor_list_(*index, *cls, std::span<int32_t>(pairs, room), *count);
}
