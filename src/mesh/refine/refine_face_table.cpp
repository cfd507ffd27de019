// The refinement face table over all linear solids of the store: faces in
// enumeration order (tetrahedra, prisms, hexahedra), bucketed by smallest node
// position with the last enumerated face of a bucket first, node incidence,
// the exterior test of every face, the hexahedron owners of each face and the
// hexahedron directions in which the mesh is one element thick.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/build/build_internal.h"
#include "numerics.h"
#include "refine.h"

namespace refine {

namespace {

// Counting sort into buckets 0..n by key, each bucket in reverse input order;
// returns the bucket starts (n + 2 entries, 1-based positions).
std::vector<int32_t> reverse_buckets(const std::vector<int32_t>& key, int32_t n,
                                     std::vector<int32_t>& order) {
  // Entry 0 of the input is an unused placeholder, while key 0 is a bucket of its own. The running
  // sums turn counts into bucket ends: with n = 2 and keys 2, 1, 2 they are 0, 1, 3, 3, and the
  // starts become 1, 1, 2, 4.
  std::vector<int32_t> end(static_cast<size_t>(n) + 2, 0);
  for (size_t i = 1; i < key.size(); ++i) ++end[static_cast<size_t>(key[i])];
  for (int32_t p = 1; p <= n + 1; ++p) end[p] += end[p - 1];
  std::vector<int32_t> start(static_cast<size_t>(n) + 2, 0);
  for (int32_t p = 0; p <= n; ++p) start[p] = (p == 0 ? 0 : end[p - 1]) + 1;
  start[n + 1] = end[n] + 1;
  order.assign(key.size(), 0);
  // Each bucket fills from its end downwards, which reverses the input order: keys 2, 1, 2 get
  // places 3, 1, 2. This uses up the ends, so the starts have to be taken before it.
  for (size_t i = 1; i < key.size(); ++i) order[i] = end[static_cast<size_t>(key[i])]--;
  return start;
}

}  // namespace

void build_face_table(Refinement& r) {
  const int32_t nodes = static_cast<int32_t>(r.node.size()) - 1;
  std::vector<Quad> faces{Quad{}};
  std::vector<int32_t> parts{0};
  auto add = [&](const Element& e, const Settings& s, const int* corners, int n) {
    Quad q{};
    // Local corner numbers count from 1. A triangle given with n = 3 repeats its third corner as
    // the fourth entry.
    for (int k = 0; k < 4; ++k) q[k] = r.position(e.node[corners[k < n ? k : n - 1] - 1]);
    // Negative positions mark a face of an element that will not be split, so code that needs the
    // node itself has to take the absolute value.
    if (s.level[0] <= 1)
      for (int32_t& v : q) v = -v;
    faces.push_back(q);
    parts.push_back(e.part);
  };
  for (size_t k = 1; k < r.tet.size(); ++k)
    for (const auto& c : kTetFace) add(r.tet[k], r.tet_set[k], c, 3);
  for (size_t k = 1; k < r.prism.size(); ++k)
    for (const auto& c : kPrismFace) add(r.prism[k], r.prism_set[k], c, 4);
  for (size_t k = 1; k < r.hex.size(); ++k)
    for (const auto& c : kHexFace) add(r.hex[k], r.hex_set[k], c, 4);

  FaceTable& t = r.faces;
  const size_t count = faces.size() - 1;
  std::vector<int32_t> key(faces.size(), 0), order;
  for (size_t f = 1; f <= count; ++f) {
    const Quad& q = faces[f];
    key[f] = std::min(std::min(std::abs(q[0]), std::abs(q[1])),
                      std::min(std::abs(q[2]), std::abs(q[3])));
  }
  t.first = reverse_buckets(key, nodes, order);
  t.face.assign(count + 1, Quad{});
  t.part.assign(count + 1, 0);
  for (size_t f = 1; f <= count; ++f) {
    t.face[order[f]] = faces[f];
    t.part[order[f]] = parts[f];
  }

  // Node incidence: a face under each stored corner entry (a tetrahedron
  // face under its three corners).
  std::vector<int32_t> inc_key{0}, inc_face{0};
  // f retraces the enumeration of the add calls, so these loops must keep the same element order
  // and the same number of faces per element; otherwise order[f] would name another face.
  size_t f = 0;
  auto enter = [&](int n) {
    ++f;
    const Quad& q = faces[f];
    for (int k = 0; k < n; ++k) {
      inc_key.push_back(std::abs(q[k]));
      inc_face.push_back(order[f]);
    }
  };
  for (size_t k = 1; k < r.tet.size(); ++k)
    for (int j = 0; j < 4; ++j) enter(3);
  for (size_t k = 1; k < r.prism.size(); ++k)
    for (int j = 0; j < 5; ++j) enter(4);
  for (size_t k = 1; k < r.hex.size(); ++k)
    for (int j = 0; j < 6; ++j) enter(4);
  std::vector<int32_t> inc_order;
  t.node_first = reverse_buckets(inc_key, nodes, inc_order);
  t.node_list.assign(inc_key.size(), 0);
  for (size_t i = 1; i < inc_key.size(); ++i) t.node_list[inc_order[i]] = inc_face[i];

  t.exterior.assign(count + 1, 0);
  for (int32_t g = 1; g <= static_cast<int32_t>(count); ++g) {
    Quad probe = t.face[g];
    const int32_t e = external_face_check_(probe, t.part[g], t);
    if (e == -1) {
      std::string text = "Error: Bad nodal connectivity at face with corner nodes";
      Quad c = t.face[g];
      for (int32_t& v : c) v = std::abs(v);
      // The map leads from node ID to position, so the message finds each ID by a scan; a position
      // without an ID prints as 0.
      if (c[3] == 0) c[3] = c[2];
      for (int32_t v : c) {
        int32_t id = 0;
        if (v >= 1 && v <= nodes)
          for (size_t u = 1; u < r.position_map.size(); ++u)
            if (r.position_map[u] == v) {
              id = static_cast<int32_t>(u);
              break;
            }
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, " %10d", id);
        text += buffer;
      }
      stop_build(text);
    }
    t.exterior[g] = e;
  }

  t.owner.assign(count + 1, {0, 0});
  for (int32_t h = 1; h < static_cast<int32_t>(r.hex.size()); ++h)
    for (const auto& c : kHexFace) {
      Quad q{};
      for (int k = 0; k < 4; ++k) q[k] = r.position(r.hex[h].node[c[k] - 1]);
      // A face shared by two elements was entered once for each, so the two slots work only if the
      // lookup gives the same entry for both. The lower hexahedron index lands in slot 0, and an
      // empty slot 1 means that no second hexahedron lies behind the face.
      const int32_t g = find_face_id2_(q, t);
      if (g == 0) continue;
      if (t.owner[g][0] == 0)
        t.owner[g][0] = h;
      else
        t.owner[g][1] = h;
    }
  t.split.assign(count + 1, {0, 0});
  t.side.assign(count + 1, {0, 0});
}

namespace {

Quad hex_face(const Refinement& r, int32_t h, int j) {
  Quad q{};
  for (int k = 0; k < 4; ++k) q[k] = r.position(r.hex[h].node[kHexFace[j][k] - 1]);
  return q;
}

}  // namespace

// Needs the owners from build_face_table. A hexahedron takes its keep flags from its neighbours,
// not from its own faces: where a neighbour has no second owner on two opposite faces, that face
// normal is collected, and the directions of this hexahedron that run roughly along it are
// flagged. split_element_hex_ reads the flags only when a thickness level is set.
void find_keep_directions(Refinement& r) {
  const FaceTable& t = r.faces;
  std::vector<Vec3> normals;
  for (int32_t h = 1; h < static_cast<int32_t>(r.hex.size()); ++h) {
    normals.clear();
    for (int j = 0; j < 6; ++j) {
      const int32_t f = find_face_id2_(hex_face(r, h, j), t);
      if (f == 0) continue;
      const int32_t nb = t.owner[f][0] == h ? t.owner[f][1] : t.owner[f][0];
      if (nb == 0) continue;
      int e[6] = {};
      for (int i = 0; i < 6; ++i) {
        const int32_t g = find_face_id2_(hex_face(r, nb, i), t);
        e[i] = g != 0 && t.owner[g][1] == 0 ? 1 : 0;
        // Faces 0 and 1, 2 and 3, 4 and 5 are opposite pairs, so a pair is judged once its odd
        // member is known.
        if (i % 2 == 1 && e[i - 1] == 1 && e[i] == 1) {
          Vec3 n{};
          face_normal_(hex_face(r, nb, i), r.node, n.data());
          normals.push_back(n);
        }
      }
    }
    for (int k = 0; k < 6; ++k) {
      Vec3 n{};
      face_normal_(hex_face(r, h, k), r.node, n.data());
      // For unit normals 0.3 means less than about 72 degrees apart. The absolute value makes it
      // irrelevant which way either normal points.
      for (const Vec3& v : normals)
        if (std::abs(dot_(n.data(), v.data())) > 0.3) r.hex_set[h].keep[k / 2] = 1;
    }
  }
}

}  // namespace refine
