// Tetrahedron refinement: a selected tetrahedron becomes four hexahedra, one
// per corner, on its edge midpoints, face centroids and centroid.
#include "keyword_ids.h"
#include "messages.h"
#include "refine.h"

namespace refine {

namespace {

// Row e describes the midpoint in local slot 5 + e, and kEdgeFaces must keep the same row order.
constexpr int kTetEdge[6][2] = {{1, 2}, {2, 3}, {3, 1}, {2, 4}, {3, 4}, {1, 4}};
// Faces (1..4) on either side of each edge.
constexpr int kEdgeFaces[6][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {3, 4}, {4, 2}};
// Entries are local slots: 1 to 4 corners, 5 to 10 edge midpoints, 11 to 14 face centroids, 15 the
// centroid. Each row holds one tetrahedron corner and slot 15.
constexpr int kHexConn[4][8] = {{1, 5, 11, 7, 10, 12, 15, 14},
                                {5, 2, 6, 11, 12, 8, 13, 15},
                                {11, 6, 3, 7, 15, 13, 9, 14},
                                {10, 12, 15, 14, 4, 8, 13, 9}};

}  // namespace

void split_element_tet_(Refinement& r) {
  const int32_t elements = static_cast<int32_t>(r.tet.size()) - 1;
  for (int32_t k = 1; k <= elements; ++k) {
    const Settings& set = r.tet_set[k];
    Element& el = r.tet[k];
    const int32_t n = set.level[0];
    // The level only decides whether to split; any value above 1 gives the same four hexahedra.
    if (n <= 1) continue;
    int32_t cpos[4];
    for (int c = 0; c < 4; ++c) cpos[c] = r.position(el.node[c]);
    int32_t fid[4];
    for (int f = 0; f < 4; ++f) {
      Quad q{cpos[kTetFace[f][0] - 1], cpos[kTetFace[f][1] - 1], cpos[kTetFace[f][2] - 1],
             cpos[kTetFace[f][2] - 1]};
      // The check overwrites its argument, so it gets a copy.
      Quad probe = q;
      if (external_face_check_(probe, el.part, r.faces) == -1)
        error1_(kKeywordElementLtet, k, 1, 0, kMsgBadConnectivityAtElement, 1, el.id, 0, 0);
      fid[f] = find_face_id_(q, r.faces);
      if (fid[f] != 0) r.faces.split[fid[f]] = {n, n};
    }
    for (int c = 0; c < 4; ++c) r.widen_box(r.xyz_of_position(cpos[c]));
    int32_t local[16] = {};
    for (int c = 0; c < 4; ++c) local[c + 1] = el.node[c];
    // Equal weights, 0.5 on an edge and 1/3 on a face, form the recipe by which merge_new_nodes
    // recognizes the same point made by a neighbour. The parent faces matter too, since merging
    // requires them to share a corner.
    auto add = [&](int slot, std::initializer_list<int> corners, int32_t f1, int32_t f2) {
      NewNode nn;
      const double w = 1.0 / static_cast<double>(corners.size());
      int s = 0;
      for (int c : corners) {
        nn.corner[s] = el.node[c - 1];
        nn.weight[s] = w;
        const double* x = r.xyz_of_position(cpos[c - 1]);
        for (int a = 0; a < 3; ++a) nn.xyz[a] += x[a];
        ++s;
      }
      for (double& v : nn.xyz) v /= static_cast<double>(corners.size());
      nn.face = {f1, f2};
      nn.code = common_code(r, nn);
      local[slot] = r.add_node(nn);
    };
    for (int e = 0; e < 6; ++e)
      add(5 + e, {kTetEdge[e][0], kTetEdge[e][1]}, fid[kEdgeFaces[e][0] - 1],
          fid[kEdgeFaces[e][1] - 1]);
    for (int f = 0; f < 4; ++f)
      add(11 + f, {kTetFace[f][0], kTetFace[f][1], kTetFace[f][2]}, fid[f], 0);
    // With no parent face, faces_touch is false for this node, so it is never merged.
    add(15, {1, 2, 3, 4}, 0, 0);
    // Must precede the pushes below, because it records the list position of the first child, and
    // must read el.id before pass 2 clears it.
    r.replaced.push_back({el.id, r.child_count() + 1});
    for (const auto& row : kHexConn) {
      Child ch{};
      // The count grows with each push, so with highest element 100 and no earlier children the
      // ids are 101 to 104.
      ch[0] = r.highest_element + r.child_count() + 1;
      ch[1] = el.part;
      for (int v = 0; v < 8; ++v) ch[2 + v] = local[row[v]];
      r.child.push_back(ch);
    }
    if (r.pass == 2) el.id = 0;
  }
}

}  // namespace refine
