// Positions and displacements of the non-corner nodes of higher-order solids:
// the re-centring of generated interior nodes after the surface nodes moved,
// the re-placement of a hexc element around moved corners, and the
// displacements of edge, face and hexc interior nodes that reproduce given
// coordinate differences through the augmentation rows of those nodes.
#include <array>
#include <span>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "model_topology.h"
#include "numerics.h"
#include "topology_internal.h"

using namespace topo;

namespace {

// Opposite face-centre pairs of a hexq.
constexpr int32_t kHexqPairs[3][2] = {{21, 22}, {23, 24}, {25, 26}};
// Face-node pairs of each hexc interior node 57..64.
constexpr int32_t kHexcPairs[8][3][2] = {
    {{41, 45}, {33, 37}, {49, 53}}, {{42, 48}, {37, 33}, {52, 54}}, {{48, 42}, {38, 36}, {51, 55}},
    {{45, 41}, {36, 38}, {50, 56}}, {{44, 46}, {34, 40}, {53, 49}}, {{43, 47}, {40, 34}, {54, 52}},
    {{47, 43}, {39, 35}, {55, 51}}, {{46, 44}, {35, 39}, {56, 50}}};

// Weights (of 729) of the twelve boundary nodes c1..c4, L1..L8 of a cubic
// quadrilateral face for its interior nodes L9..L12.
constexpr int32_t kFaceWeights[12][4] = {{144, 36, 9, 36}, {36, 144, 36, 9}, {9, 36, 144, 36},
                                         {36, 9, 36, 144}, {96, 48, 12, 24}, {48, 96, 24, 12},
                                         {24, 96, 48, 12}, {12, 48, 96, 24}, {12, 24, 96, 48},
                                         {24, 12, 48, 96}, {48, 12, 24, 96}, {96, 24, 12, 48}};
// Inverse of the 4 x 4 interior block of that face, times 16/81.
constexpr int32_t kFaceInverse[4][4] = {
    {4, -2, 1, -2}, {-2, 4, -2, 1}, {1, -2, 4, -2}, {-2, 1, -2, 4}};

// Node numbers count from 1, so node n starts at offset 3(n - 1); the long long factor keeps the
// product from overflowing 32 bits.
double* at(std::span<double> v, int32_t n) {
  return v.data() + 3LL * (n - 1);
}

// x(v) moved along the unit direction of p - q onto the plane through
// a p + (1 - a) q; a collapsed pair leaves it as it is.
void project_to_plane(std::span<double> x, int32_t v, int32_t p, int32_t q, double a) {
  double n[3], r[3], length = 0.0;
  for (int d = 0; d < 3; ++d) {
    n[d] = at(x, p)[d] - at(x, q)[d];
    r[d] = at(x, v)[d] - (a * at(x, p)[d] + (1.0 - a) * at(x, q)[d]);
  }
  normalize_(n, length);
  // r runs from the weighted point to v, so s is the signed distance from the plane, and removing
  // s n leaves the in-plane position untouched. On one axis with p at 3, q at 0, a = 2/3 and v at
  // 2.5, s is 0.5 and v lands at 2.
  const double s = dot_(r, n);
  for (int d = 0; d < 3; ++d) at(x, v)[d] -= s * n[d];
}

// After this copy delta() is zero for v, so the new position counts as undeformed and not as a
// displacement.
void copy_to_initial(std::span<const double> x, std::span<double> x0, int32_t v) {
  for (int d = 0; d < 3; ++d)
    x0[static_cast<size_t>(3LL * (v - 1) + d)] = x[static_cast<size_t>(3LL * (v - 1) + d)];
}

// Δ(v) = x(v) - x0(v), coordinate d.
double delta(std::span<const double> x, std::span<const double> x0, int32_t v, int d) {
  const auto j = static_cast<size_t>(3LL * (v - 1) + d);
  return x[j] - x0[j];
}
double& disp(std::span<double> u, int32_t v, int d) {
  return u[static_cast<size_t>(3LL * (v - 1) + d)];
}

}  // namespace

// Nodes numbered up to nf keep their place; only higher-numbered interior nodes move. The surface
// nodes must be final before the call, since the face nodes and, for kPric, nodes 37 and 38 are
// read as they stand.
void adjust_internal_nodes_(int32_t nf) {
  const auto x = db_view(slot::ip_node_coord).span();
  const auto x0 = db_view(slot::ip_node_ini_coord).span();
  for (int32_t e = 1; e <= solid_element_count(kHexq); ++e) {
    const int32_t v = node_at(kHexq, e, 27);
    if (v <= nf) continue;
    // The projections run one after the other, so the node is sure to meet all three mid planes
    // only when the pair directions are at right angles; otherwise a later projection can shift it
    // off an earlier plane.
    for (const auto& pq : kHexqPairs)
      project_to_plane(x, v, node_at(kHexq, e, pq[0]), node_at(kHexq, e, pq[1]), 0.5);
    copy_to_initial(x, x0, v);
  }
  for (int32_t e = 1; e <= solid_element_count(kHexc); ++e)
    for (int32_t m = 1; m <= 8; ++m) {
      const int32_t v = node_at(kHexc, e, 56 + m);
      if (v <= nf) continue;
      // The first node of a pair carries the weight 2/3, so it must be the one nearer to the
      // interior node: with the pair at 0 and 3 the plane cuts at 1. Swapping the pair in the
      // table would put it at 2.
      for (const auto& pq : kHexcPairs[m - 1])
        project_to_plane(x, v, node_at(kHexc, e, pq[0]), node_at(kHexc, e, pq[1]), 2.0 / 3.0);
      copy_to_initial(x, x0, v);
    }
  for (int32_t e = 1; e <= solid_element_count(kPric); ++e) {
    const int32_t a = node_at(kPric, e, 37), b = node_at(kPric, e, 38);
    for (int32_t k = 0; k < 2; ++k) {
      const int32_t v = node_at(kPric, e, 39 + k);
      if (v <= nf) continue;
      // Node 39 lies one third of the way from node 37 to node 38, node 40 two thirds; their
      // earlier positions do not enter.
      const double wa = k == 0 ? 2.0 / 3.0 : 1.0 / 3.0, wb = k == 0 ? 1.0 / 3.0 : 2.0 / 3.0;
      for (int d = 0; d < 3; ++d) at(x, v)[d] = wa * at(x, a)[d] + wb * at(x, b)[d];
      copy_to_initial(x, x0, v);
    }
  }
}

// On entry a non-zero flag marks a moved corner; on return each node placed here has flag 1.
// Placed nodes are weighted sums of corner coordinates alone, so any curvature they had before is
// lost.
void hexc_higher_order_node_coord_(std::span<const int32_t, 64> nodes, std::span<double> x,
                                   std::span<int32_t, 64> flags) {
  auto node = [&](int32_t k) { return nodes[static_cast<size_t>(k - 1)]; };
  auto flag = [&](int32_t k) -> int32_t& { return flags[static_cast<size_t>(k - 1)]; };
  auto place = [&](int32_t k, const int32_t* corners, const double* w, int count) {
    double p[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i)
      for (int d = 0; d < 3; ++d) p[d] += w[i] * at(x, node(corners[i]))[d];
    for (int d = 0; d < 3; ++d) at(x, node(k))[d] = p[d];
    flag(k) = 1;
  };
  // Flags of the corners on entry: edge and face nodes follow moved corners only.
  std::array<bool, 8> moved{};
  for (int32_t k = 1; k <= 8; ++k) moved[static_cast<size_t>(k - 1)] = flag(k) != 0;
  for (int32_t g = 1; g <= 12; ++g) {
    const int32_t ends[2] = {ihex_edge[g - 1][0], ihex_edge[g - 1][1]};
    if (!moved[static_cast<size_t>(ends[0] - 1)] && !moved[static_cast<size_t>(ends[1] - 1)])
      continue;
    // One moved end is enough to place both nodes again. With ends at 0 and 3, which = 1 gives 1
    // and which = 2 gives 2.
    const double w[2][2] = {{2.0 / 3.0, 1.0 / 3.0}, {1.0 / 3.0, 2.0 / 3.0}};
    for (int32_t which = 1; which <= 2; ++which)
      place(edge_node_position(kHexc, g, which), ends, w[which - 1], 2);
  }
  for (int32_t f = 1; f <= 6; ++f) {
    int32_t corners[4];
    bool any = false;
    for (int32_t i = 1; i <= 4; ++i) {
      corners[i - 1] = local_face_corner(kHexc, f, i);
      any = any || moved[static_cast<size_t>(corners[i - 1] - 1)];
    }
    if (!any) continue;
    for (int32_t j = 1; j <= 4; ++j) {
      double w[4];
      for (int32_t i = 1; i <= 4; ++i) w[i - 1] = face_node_weight(j, i) / 9.0;
      place(face_interior_position(kHexc, f, j), corners, w, 4);
    }
  }
  const int32_t corners[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // There is no test on moved corners here: the eight interior nodes are placed and flagged on
  // each call.
  for (int32_t m = 1; m <= 8; ++m) {
    double w[8];
    for (int32_t j = 1; j <= 8; ++j) w[j - 1] = interior_weight(m, j) / 27.0;
    place(56 + m, corners, w, 8);
  }
}

void edge_displacement_(std::span<const double> x, std::span<const double> x0,
                        std::span<double> u) {
  // The end displacements must already be in u, and this must run before face_displacement_, which
  // reads the edge nodes from u.
  for (int32_t g = 1; g <= ig(kEdgeCount); ++g) {
    const int32_t a = edge_word(g, 1), b = edge_word(g, 2), d1 = edge_word(g, 3),
                  d2 = edge_word(g, 4), order = edge_word(g, 5);
    for (int d = 0; d < 3; ++d) {
      if (order == 2) {
        // Row of the mid node: 0.25 itself, 0.375 each end.
        disp(u, d1, d) = 4.0 * delta(x, x0, d1, d) - 1.5 * (disp(u, a, d) + disp(u, b, d));
      } else if (order == 3) {
        // Times 27, the row of an inner node is 12 for the near end, 8 for itself, 4 for the other
        // inner node and 3 for the far end. So p = 8 u1 + 4 u2 and q = 4 u1 + 8 u2. If all
        // displacements are 1, p = q = 12 and both nodes get (24 - 12) / 12 = 1.
        const double p = 27.0 * delta(x, x0, d1, d) - 12.0 * disp(u, a, d) - 3.0 * disp(u, b, d);
        const double q = 27.0 * delta(x, x0, d2, d) - 12.0 * disp(u, b, d) - 3.0 * disp(u, a, d);
        disp(u, d1, d) = (2.0 * p - q) / 12.0;
        disp(u, d2, d) = (2.0 * q - p) / 12.0;
      }
    }
  }
}

void face_displacement_(std::span<const double> x, std::span<const double> x0,
                        std::span<double> u) {
  const auto face_4 = db_view(slot::ip_face_4);
  const auto face_5 = db_view(slot::ip_face_5);
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    const int32_t type = face_word(f, 5);
    if (type < 4 || type > 6) continue;
    const int64_t first = face_4(f);
    // The further nodes of a face list its edge nodes first and its interior nodes last: 4 + 1 for
    // type 4, 6 + 1 for type 5, 8 + 4 for type 6.
    auto further = [&](int32_t j) { return face_5(first + j - 1); };
    const int corners = type == 5 ? 3 : 4;
    for (int d = 0; d < 3; ++d) {
      double sc = 0.0;
      for (int k = 1; k <= corners; ++k) sc += disp(u, face_word(f, k), d);
      if (type == 4) {
        // Centre row: 0.0625 itself, 0.140625 each corner, 0.09375 each edge node.
        double sl = 0.0;
        for (int32_t j = 1; j <= 4; ++j) sl += disp(u, further(j), d);
        // Times 64 the row is 4, 9 and 6, so a common shift of 1 gives (64 - 36 - 24) / 4 = 1.
        disp(u, further(5), d) = (64.0 * delta(x, x0, further(5), d) - 9.0 * sc - 6.0 * sl) / 4.0;
      } else if (type == 5) {
        // Centre row: 2/9 itself, 1/9 each corner, 2/27 each edge node.
        double sl = 0.0;
        for (int32_t j = 1; j <= 6; ++j) sl += disp(u, further(j), d);
        disp(u, further(7), d) = (27.0 * delta(x, x0, further(7), d) - 3.0 * sc - 2.0 * sl) / 6.0;
      } else {
        int32_t boundary[12];
        for (int k = 0; k < 4; ++k) boundary[k] = face_word(f, k + 1);
        for (int32_t j = 1; j <= 8; ++j) boundary[3 + j] = further(j);
        double r[4];
        for (int i = 0; i < 4; ++i) {
          double s = 0.0;
          for (int b = 0; b < 12; ++b) s += kFaceWeights[b][i] * disp(u, boundary[b], d);
          r[i] = delta(x, x0, further(9 + i), d) - s / 729.0;
        }
        for (int i = 0; i < 4; ++i) {
          double s = 0.0;
          for (int m = 0; m < 4; ++m) s += kFaceInverse[i][m] * r[m];
          // 5.0625 is 81/16, the factor kept out of kFaceInverse. Under a common shift of 1 the
          // boundary takes 585 of 729, r is 144/729 = 16/81 at all four nodes, each row of the
          // inverse sums to 1, and the result is 1.
          disp(u, further(9 + i), d) = 5.0625 * s;
        }
      }
    }
  }
}

// Row v runs from entry icon1[v - 1] up to but not including icon1[v], counted from 1, with node
// numbers in icon2 and coefficients in rcon2. Edge and face displacements must already be in u,
// because they are moved to the right-hand side.
void hexc_int_displacement_(std::span<const double> x, std::span<const double> x0,
                            std::span<double> u, std::span<const int32_t> icon1,
                            std::span<const int32_t> icon2, std::span<const double> rcon2) {
  for (int32_t e = 1; e <= solid_element_count(kHexc); ++e) {
    int32_t inner[8];
    for (int32_t k = 0; k < 8; ++k) inner[k] = node_at(kHexc, e, 57 + k);
    auto is_inner = [&](int32_t v) {
      for (int32_t k : inner)
        if (k == v) return true;
      return false;
    };
    for (int d = 0; d < 3; ++d) {
      double r[8];
      for (int k = 0; k < 8; ++k) {
        const int32_t v = inner[k];
        r[k] = delta(x, x0, v, d);
        for (int32_t j = icon1[static_cast<size_t>(v - 1)]; j < icon1[static_cast<size_t>(v)];
             ++j) {
          const int32_t m = icon2[static_cast<size_t>(j - 1)];
          // The element's own eight interior nodes are the unknowns; their old values in u must
          // not enter r, and the inverse below accounts for their coefficients.
          if (!is_inner(m)) r[k] -= rcon2[static_cast<size_t>(j - 1)] * disp(u, m, d);
        }
      }
      for (int k = 0; k < 8; ++k) {
        double s = 0.0;
        for (int m = 0; m < 8; ++m) {
          // 8, -4, 2, -1 by the parametric sides the two corners share.
          const int32_t same = interior_weight(k + 1, m + 1);
          const int32_t shared = same == 8 ? 3 : same == 4 ? 2 : same == 2 ? 1 : 0;
          s += (shared == 3 ? 8 : shared == 2 ? -4 : shared == 1 ? 2 : -1) * r[m];
        }
        // A row of the inverse sums to 8 - 12 + 6 - 1 = 1, so r = 64/729 at all eight nodes gives
        // a displacement of 1.
        disp(u, inner[k], d) = 729.0 / 64.0 * s;
      }
    }
  }
}
