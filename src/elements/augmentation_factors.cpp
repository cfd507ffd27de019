// Augmentation factors and constraint lists of higher-order nodes: counts
// (pass 1), lists, dependency levels and level lists (pass 2).
#include "augmentation_factors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "element_classes.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_entry.h"
#include "messages.h"
#include "shape_functions.h"

namespace {

// Integers per edge in edge_1: two end nodes, two inner nodes and the order pair p, q, as edge_at
// unpacks them.
constexpr int kEdgeRecord = 6;
constexpr int kFaceRecord = 6;
// merge_info holds this many integers per node. merge_flag picks entry 6 of the node's record,
// which is index 5 counted from zero.
constexpr int kMergeRecord = 40;
constexpr int kMergeFlag = 6;           // entry of the merge record
constexpr int32_t kMergeFlagCut = 2;    // handed to the spring merge
constexpr int32_t kEdgeLevel = 2;       // level of a hanging edge node
constexpr int32_t kFaceLevel = 3;       // level of a hanging face node
constexpr int32_t kLevelLimit = 10000;  // level lists hold this many levels
// Levels of nodes that depend on each other in a cycle would rise without end. From this pass on,
// a constrained node that would still rise is cut instead.
constexpr int32_t kRaisePassLimit = 100;
constexpr int32_t kConstrainedLevelLimit = 200;
constexpr int32_t kGroupMasterLevel = 100;
// A free node is cut as soon as it needs this level, so 300 is the highest level a free node can
// be raised to.
constexpr int32_t kFreeLevelLimit = 301;
// A master whose force factor is not larger than this in magnitude does not raise the level of its
// slave.
constexpr double kMasterWeight = 1e-5;
constexpr double kThird = 0.33333;  // stored position of the cubic face and element nodes

int32_t node_count() {
  return ig(kNodeCount);
}
bool splitting() {
  return ig(kNodeSplitting) != 0;
}

// Non-corner node counts of one class: local nodes first..last get count.
struct CountRange {
  int32_t first, last, count;
};

// Sets the augmentation count of the non-corner nodes of one element class. The count is assigned
// and not added, so a node shared by several elements still gets the length of one list. Local and
// global node numbers both start at 1, hence the two -1 in the index.
void count_class(std::span<const int32_t> nodes, int32_t cls,
                 std::initializer_list<CountRange> ranges, std::span<int32_t> icon1) {
  const int32_t nn = kClassNodes[cls];
  const int64_t ne =
      std::min<int64_t>(ig(kSolidCountFirst + cls - 1), static_cast<int64_t>(nodes.size()) / nn);
  for (int64_t e = 0; e < ne; ++e)
    for (const CountRange& r : ranges)
      for (int32_t k = r.first; k <= r.last; ++k) icon1[nodes[nn * e + k - 1] - 1] = r.count;
}

// Edge k: end nodes, inner nodes and order range, with the order range
// widened through split nodes.
struct Edge {
  int32_t e1, e2, m1, m2, p, q;
};
// Both passes and the level solver read edges through this function, so they see the same widened
// orders. If pass 1 and pass 2 saw different orders, the places reserved would not match the
// masters written. An edge with p equal to 1 is not widened.
Edge edge_at(std::span<const int32_t> edge_1, int32_t k) {
  const int32_t* r = edge_1.data() + static_cast<int64_t>(kEdgeRecord) * (k - 1);
  Edge e{r[0], r[1], r[2], r[3], r[4], r[5]};
  if (splitting() && e.p != 1) node_splitting_edge_order_(e.e1, e.e2, e.q, e.p);
  return e;
}
// The edge count is limited by the whole records that edge_1 can hold, so a loop up to this total
// stays inside the array.
int32_t edge_total(std::span<const int32_t> edge_1) {
  return std::min<int32_t>(ig(kEdgeCount), static_cast<int32_t>(edge_1.size() / kEdgeRecord));
}

// Face k: type, lowest type of its elements (lowered through a split
// neighbour) and its nodes in face node order.
struct Face {
  int32_t type = 0, lowest = 0, count = 0;
  std::array<int32_t, kMaxFaceNodes> node{};
};
// Corners come from the face_1 record, and the remaining nodes from face_5, starting at the
// 1-based place face_4[k - 1]. A start of 0 or a place beyond face_5 leaves node 0, which callers
// take as no node. A type outside 1 to 6 returns with count 0 and only zero nodes.
Face face_at(std::span<const int32_t> face_1, std::span<const int32_t> face_4,
             std::span<const int32_t> face_5, std::span<const int32_t> split_face_neigh,
             int32_t k) {
  const int32_t* r = face_1.data() + static_cast<int64_t>(kFaceRecord) * (k - 1);
  Face f;
  f.type = r[4];
  f.lowest = r[5];
  if (splitting() && f.type > 3 && static_cast<size_t>(k) <= split_face_neigh.size()) {
    // Number of the face across the split, with 0 for none. Its own type is compared, not its
    // lowest type: a type 6 face next to a type 4 face gets lowest 4 at most and so counts as
    // hanging.
    const int32_t g = split_face_neigh[k - 1];
    if (g > 0)
      f.lowest = std::min(f.lowest, face_1[static_cast<int64_t>(kFaceRecord) * (g - 1) + 4]);
  }
  if (f.type < 1 || f.type > 6) return f;
  const int corners = is_triangle_face_type(f.type) ? 3 : 4;
  for (int j = 0; j < corners; ++j) f.node[j] = r[j];
  f.count = kFaceTypeNodes[f.type];
  const int32_t first = static_cast<size_t>(k) <= face_4.size() ? face_4[k - 1] : 0;
  for (int j = corners; j < f.count; ++j) {
    const int64_t place = first + (j - corners);
    f.node[j] = first > 0 && static_cast<size_t>(place) <= face_5.size() ? face_5[place - 1] : 0;
  }
  return f;
}
int32_t face_total(std::span<const int32_t> face_1) {
  return std::min<int32_t>(ig(kFaceCount), static_cast<int32_t>(face_1.size() / kFaceRecord));
}

// Constraint places of node i (1-based), counted in jcon1 during pass 1.
int32_t& con_count(std::span<int32_t> jcon1, int32_t i) {
  return jcon1[2 * (i - 1)];
}
// The level sits in the second slot of each pair in jcon1. Turning the counts into pointers
// touches only the first slots, so the level set in pass 1 is still there for pass 2, where 0
// marks a free node.
int32_t& con_level(std::span<int32_t> jcon1, int32_t i) {
  return jcon1[2 * (i - 1) + 1];
}

// A hanging node gets `places` constraint places and its level, unless it
// already holds places (of a MERGE tie, which it keeps).
void hang(std::span<int32_t> jcon1, std::span<int32_t> hanging, int32_t node, int32_t places,
          int32_t level) {
  // The count doubles as the mark for a node already taken. A node reached through a second edge
  // or face therefore keeps its first count and level.
  if (node < 1 || con_count(jcon1, node) != 0) return;
  con_count(jcon1, node) = places;
  con_level(jcon1, node) = level;
  hanging[node - 1] = 1;
}

// Turns counts at stride `stride` into place pointers (n + 1 entries).
void counts_to_pointers(std::span<int32_t> counts, int32_t n, int stride) {
  int32_t next = 1;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t c = counts[static_cast<size_t>(stride) * i];
    counts[static_cast<size_t>(stride) * i] = next;
    next += c;
  }
  counts[static_cast<size_t>(stride) * n] = next;
}

// ---- Pass 2 writers ---------------------------------------------------------------

struct Lists {
  std::span<const int32_t> icon1;
  std::span<int32_t> icon2;
  std::span<double> rcon2;
  std::span<int32_t> jcon1, jcon2;
  std::span<double> scon2;
  std::vector<char> written;

  int32_t aug_first(int32_t i) const { return icon1[i - 1]; }
  int32_t aug_end(int32_t i) const { return icon1[i]; }
  int32_t con_first(int32_t i) const { return jcon1[2 * (i - 1)]; }
  // This is the pointer of node i + 1, and for the last node it is the closing entry.
  int32_t con_end(int32_t i) const { return jcon1[2 * i]; }

  // The augmentation list of node i, cut to its range.
  void augment(int32_t i, std::initializer_list<std::pair<int32_t, double>> entries) {
    int32_t place = aug_first(i);
    for (const auto& [node, factor] : entries) {
      // Surplus entries are dropped, because the next place already belongs to the following node.
      if (place >= aug_end(i)) break;
      icon2[place - 1] = node;
      rcon2[place - 1] = factor;
      ++place;
    }
    written[i - 1] = 1;
  }
  void augment(int32_t i, std::span<const int32_t> nodes, std::span<const double> factors) {
    int32_t place = aug_first(i);
    for (size_t k = 0; k < nodes.size() && place < aug_end(i); ++k, ++place) {
      icon2[place - 1] = nodes[k];
      rcon2[place - 1] = factors[k];
    }
    written[i - 1] = 1;
  }
  // Places pass 1 gave node i for hanging: the expected number, still empty
  // (a MERGE tie has written its masters there already).
  bool hanging_places(int32_t i, int32_t places) const {
    if (i < 1 || con_end(i) - con_first(i) != places) return false;
    return jcon2[con_first(i) - 1] == 0;
  }
  // k counts from 0 within the node's own places. Each place takes one master in jcon2 and three
  // consecutive factors in scon2, for force, velocity and mass.
  void constrain(int32_t i, int32_t k, int32_t master, double force, double velocity, double mass) {
    const int32_t place = con_first(i) + k;
    jcon2[place - 1] = master;
    scon2[3 * (place - 1)] = force;
    scon2[3 * (place - 1) + 1] = velocity;
    scon2[3 * (place - 1) + 2] = mass;
  }
};

void write_edges(Lists& l, std::span<const int32_t> edge_1) {
  const int32_t edges = edge_total(edge_1);
  for (int32_t k = 1; k <= edges; ++k) {
    const Edge e = edge_at(edge_1, k);
    // End nodes carry themselves with factor 1. The same list is simply written again for each
    // further edge that meets at the node.
    for (int32_t end : {e.e1, e.e2})
      if (end > 0) l.augment(end, {{end, 1.0}});
    // Unequal orders mean the inner nodes hang and follow the two end nodes. The augmentation list
    // further down is written whether or not they hang.
    if (e.p != e.q) {
      if (e.p == 2) {
        if (l.hanging_places(e.m1, 2)) {
          l.constrain(e.m1, 0, e.e1, 0.5, 0.5, 0.5);
          l.constrain(e.m1, 1, e.e2, 0.5, 0.5, 0.5);
        }
      } else {
        if (l.hanging_places(e.m1, 2)) {
          // The node lies a third of the way from e1, so linear interpolation gives 2/3 and 1/3.
          // The mass factors are the squares 4/9 and 1/9 scaled by 1.8 to sum to 1, which gives
          // 0.8 and 0.2.
          l.constrain(e.m1, 0, e.e1, 2.0 / 3.0, 2.0 / 3.0, 0.8);
          l.constrain(e.m1, 1, e.e2, 1.0 / 3.0, 1.0 / 3.0, 0.2);
        }
        if (l.hanging_places(e.m2, 2)) {
          l.constrain(e.m2, 0, e.e1, 1.0 / 3.0, 1.0 / 3.0, 0.2);
          l.constrain(e.m2, 1, e.e2, 2.0 / 3.0, 2.0 / 3.0, 0.8);
        }
      }
    }
    if (e.p == 2 && e.m1 > 0) {
      l.augment(e.m1, {{e.m1, 0.25}, {e.e1, 0.375}, {e.e2, 0.375}});
    } else if (e.p == 3 && e.m1 > 0 && e.m2 > 0) {
      // Stored decimals that sum to exactly 1.
      l.augment(e.m1, {{e.m1, 0.2963}, {e.e1, 0.44444}, {e.e2, 0.11111}, {e.m2, 0.14815}});
      // Mirror image of the list of m1 with the end nodes swapped. The decimals are the rounded
      // values of cubic_positive at a third: for s = -1/3 the four functions are 4/9, 8/27, 4/27
      // and 1/9.
      l.augment(e.m2, {{e.m2, 0.2963}, {e.e1, 0.11111}, {e.e2, 0.44444}, {e.m1, 0.14815}});
    }
  }
}

// Bilinear weights of the interior nodes 13-16 of a 16-node face (row) on
// its corners (column), in ninths.
constexpr double kBilinear[4][4] = {{4, 2, 1, 2}, {2, 4, 2, 1}, {1, 2, 4, 2}, {2, 1, 2, 4}};
// Positions of the interior nodes 13-16 of a 16-node face.
constexpr double kInteriorPosition[4][2] = {
    {-kThird, -kThird}, {kThird, -kThird}, {kThird, kThird}, {-kThird, kThird}};

void write_faces(Lists& l, std::span<const int32_t> face_1, std::span<const int32_t> face_4,
                 std::span<const int32_t> face_5, std::span<const int32_t> split_face_neigh) {
  const int32_t faces = face_total(face_1);
  for (int32_t k = 1; k <= faces; ++k) {
    const Face f = face_at(face_1, face_4, face_5, split_face_neigh, k);
    const bool hangs = f.type != f.lowest;
    const auto& n = f.node;
    if (f.type == 4) {
      const int32_t c = n[8];
      if (c < 1) continue;
      if (hangs && l.hanging_places(c, 4))
        for (int j = 0; j < 4; ++j) l.constrain(c, j, n[j], 0.25, 0.25, 0.25);
      // Products of the edge factors 0.375 and 0.25: corners 0.375 * 0.375 = 0.140625, mid-edge
      // nodes 0.375 * 0.25 = 0.09375 and the centre 0.25 * 0.25 = 0.0625. The nine entries sum to
      // 1 and fill the 9 places counted in pass 1.
      l.augment(c, {{c, 0.0625},
                    {n[0], 0.140625},
                    {n[1], 0.140625},
                    {n[2], 0.140625},
                    {n[3], 0.140625},
                    {n[4], 0.09375},
                    {n[5], 0.09375},
                    {n[6], 0.09375},
                    {n[7], 0.09375}});
    } else if (f.type == 5) {
      const int32_t c = n[9];
      if (c < 1) continue;
      if (hangs && l.hanging_places(c, 3))
        for (int j = 0; j < 3; ++j) l.constrain(c, j, n[j], 1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0);
      const double a = 1.0 / 9.0, b = 2.0 / 27.0;
      // The ten factors sum to 1: 2/9 for the centre, 3/9 for the three corners and 4/9 for the
      // six edge nodes.
      l.augment(c, {{c, 2.0 / 9.0},
                    {n[0], a},
                    {n[1], a},
                    {n[2], a},
                    {n[3], b},
                    {n[4], b},
                    {n[5], b},
                    {n[6], b},
                    {n[7], b},
                    {n[8], b}});
    } else if (f.type == 6) {
      for (int k4 = 0; k4 < 4; ++k4) {
        const int32_t c = n[12 + k4];
        if (c < 1) continue;
        if (hangs && l.hanging_places(c, 4)) {
          for (int j = 0; j < 4; ++j) {
            // The factor 3.24 is 1.8 squared, the edge scaling applied in both directions. Weights
            // 4/9, 2/9, 2/9 and 1/9 give masses 0.64, 0.16, 0.16 and 0.04, which again sum to 1.
            const double w = kBilinear[k4][j] / 9.0;
            l.constrain(c, j, n[j], w, w, 3.24 * w * w);
          }
        }
        // The values are used in face node order, so the node itself is not first in its list as
        // it is for the centre of a type 4 or 5 face.
        double values[16];
        shapefun_quad_b_(values, kInteriorPosition[k4], 6);
        l.augment(c, {n.data(), 16}, values);
      }
    }
  }
}

// Position index 0..3 of a 1-D coordinate of the cubic node set.
int cubic_index(double x) {
  return x < -0.5 ? 0 : (x < 0.0 ? 1 : (x < 0.5 ? 2 : 3));
}
// The cubic 1-D positive functions at s.
void cubic_positive(double s, double* f) {
  const double m = 1.0 - s, p = 1.0 + s;
  f[0] = m * m / 4.0, f[1] = m * m * p / 4.0, f[2] = p * p * m / 4.0, f[3] = p * p / 4.0;
}

void write_elements(Lists& l, std::span<const int32_t> hexq_node,
                    std::span<const int32_t> hexc_node, std::span<const int32_t> pric_node) {
  const int64_t nq = std::min<int64_t>(ig(kSolidCountFirst + kHexq - 1),
                                       static_cast<int64_t>(hexq_node.size()) / 27);
  for (int64_t e = 0; e < nq; ++e) {
    const int32_t* n = hexq_node.data() + 27 * e;
    std::array<int32_t, 27> nodes{};
    std::array<double, 27> factors{};
    // The centre node goes first, so the other 26 nodes shift by one place. The factors are triple
    // products of 0.375 and 0.25: corners 27/512, edge nodes 9/256, face nodes 3/128 and the
    // centre 1/64, with sum 1.
    nodes[0] = n[26];
    factors[0] = 1.0 / 64.0;
    for (int k = 0; k < 26; ++k) {
      nodes[k + 1] = n[k];
      factors[k + 1] = k < 8 ? 27.0 / 512.0 : (k < 20 ? 9.0 / 256.0 : 3.0 / 128.0);
    }
    l.augment(n[26], nodes, factors);
  }
  // hexc interior nodes: products of the cubic 1-D positive functions.
  const int64_t nc = std::min<int64_t>(ig(kSolidCountFirst + kHexc - 1),
                                       static_cast<int64_t>(hexc_node.size()) / 64);
  // For each local node, its slot 0 to 3 along each of the three directions, used to pick the
  // matching 1-D function.
  std::array<std::array<int, 3>, 64> index{};
  for (int j = 0; j < 64; ++j) {
    double pt[4];
    solid_node_point_(kHexc, j + 1, pt);
    for (int d = 0; d < 3; ++d) index[j][d] = cubic_index(pt[d]);
  }
  // The factors depend only on the local position, so they are worked out once for the eight
  // interior nodes and reused for every element.
  std::array<std::array<double, 64>, 8> hexc_factors{};
  for (int k = 0; k < 8; ++k) {
    double pt[4], f[3][4];
    solid_node_point_(kHexc, 57 + k, pt);
    // Only the sign of the coordinate is used. The value itself is replaced by the stored third,
    // which matches the interior positions used for cubic faces.
    for (int d = 0; d < 3; ++d) cubic_positive(pt[d] < 0.0 ? -kThird : kThird, f[d]);
    for (int j = 0; j < 64; ++j)
      hexc_factors[k][j] = f[0][index[j][0]] * f[1][index[j][1]] * f[2][index[j][2]];
  }
  for (int64_t e = 0; e < nc; ++e) {
    const int32_t* n = hexc_node.data() + 64 * e;
    for (int k = 0; k < 8; ++k) l.augment(n[56 + k], {n, 64}, hexc_factors[k]);
  }
  // pric interior nodes 39 and 40.
  const int64_t np = std::min<int64_t>(ig(kSolidCountFirst + kPric - 1),
                                       static_cast<int64_t>(pric_node.size()) / 40);
  // Both nodes lie on the centre line of the triangle, node 39 at zeta -1/3 and node 40 at +1/3.
  // As for hexc, the factors are shared by all elements.
  std::array<std::array<double, 40>, 2> pric_factors{};
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 40; ++j)
      pric_factors[k][j] =
          pric_sfun_force_(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, k == 0 ? -1.0 / 3.0 : 1.0 / 3.0, j + 1);
  for (int64_t e = 0; e < np; ++e) {
    const int32_t* n = pric_node.data() + 40 * e;
    for (int k = 0; k < 2; ++k) l.augment(n[38 + k], {n, 40}, pric_factors[k]);
  }
}

// ---- Levels ----------------------------------------------------------------------

struct LevelSolver {
  const Lists& l;
  std::span<const int32_t> node_type;
  std::span<int32_t> merge_info;
  std::span<int32_t> cut;
  std::span<const int32_t> edge_1, face_1, face_4, face_5, split_face_neigh;
  std::vector<int32_t> level, group;
  std::vector<char> constrained;
  std::map<int32_t, std::vector<int32_t>> members;  // split-node groups
  int32_t& ncut;

  int32_t type(int32_t i) const {
    // Nodes beyond the end of node_type count as type 1.
    return static_cast<size_t>(i) <= node_type.size() ? node_type[i - 1] : 1;
  }
  int32_t& merge_flag(int32_t i) { return merge_info[kMergeRecord * (i - 1) + kMergeFlag - 1]; }

  // Makes the node free at level 1. The cut mark is permanent: raise and cut_detached both skip
  // marked nodes, so a node is counted once in ncut. Its masters stay in jcon2, and nodes already
  // raised above it keep their level.
  void cut_node(int32_t i) {
    level[i - 1] = 1;
    constrained[i - 1] = 0;
    cut[i - 1] = 1;
    merge_flag(i) = kMergeFlagCut;
    ++ncut;
  }

  // The nodes whose masters count for node i: its split-node group or itself.
  std::span<const int32_t> group_of(const int32_t& i) const {
    const int32_t g = group[i - 1];
    if (g != 0) {
      const auto found = members.find(g);
      if (found != members.end()) return found->second;
    }
    return {&i, 1};
  }

  // One raise of node i in pass `pass`; true when something changed.
  bool raise(int32_t i, int32_t pass) {
    if (cut[i - 1] != 0) return false;
    int32_t need = level[i - 1];
    for (int32_t place = l.aug_first(i); place < l.aug_end(i); ++place) {
      const int32_t a = l.icon2[place - 1];
      if (a < 1 || a == i) continue;
      // A listed node of lower type must lie strictly below node i, otherwise an equal level is
      // enough. With a at level 3, node i needs 4 if type(a) is smaller and 3 if not.
      need = std::max(need, level[a - 1] + (type(a) < type(i) ? 1 : 0));
    }
    if (constrained[i - 1] != 0) {
      bool own_group_master = false;
      for (int32_t member : group_of(i)) {
        // One cut member takes the whole split-node group with it. Flags that merge_info already
        // held before the solve count too.
        if (merge_flag(member) == kMergeFlagCut) {
          cut_node(i);
          return true;
        }
        for (int32_t place = l.con_first(member); place < l.con_end(member); ++place) {
          const int32_t m = l.jcon2[place - 1];
          if (m < 1 || !(std::abs(l.scon2[3 * (place - 1)]) > kMasterWeight)) continue;
          // A slave must lie above every master that counts, also above the masters of its group
          // partners. Masters that depend on each other push one another up until one of the
          // limits below cuts a node.
          need = std::max(need, level[m - 1] + 1);
          if (group[i - 1] != 0 && group[m - 1] == group[i - 1]) own_group_master = true;
        }
      }
      // A master inside the node's own group makes the group wait for itself. It is tolerated up
      // to level 100, and the node is cut beyond that.
      if (own_group_master && level[i - 1] > kGroupMasterLevel) {
        cut_node(i);
        return true;
      }
      if (need > level[i - 1] && (pass >= kRaisePassLimit || need > kConstrainedLevelLimit)) {
        cut_node(i);
        return true;
      }
    } else if (need >= kFreeLevelLimit) {
      cut_node(i);
      return true;
    }
    // need starts from the current level and can only grow, so a level never falls except through
    // a cut. Together with the limits this makes the passes come to an end.
    if (need == level[i - 1]) return false;
    level[i - 1] = need;
    return true;
  }

  bool lists(int32_t i, std::span<const int32_t> anchors) const {
    for (int32_t place = l.aug_first(i); place < l.aug_end(i); ++place)
      for (int32_t a : anchors)
        if (a > 0 && l.icon2[place - 1] == a) return true;
    return false;
  }
  bool any_free(std::span<const int32_t> anchors) const {
    for (int32_t a : anchors)
      if (a > 0 && constrained[a - 1] == 0) return true;
    return false;
  }
  // A constrained inner node that lists none of its edge's end nodes (face's
  // corners) while one of them is free.
  bool cut_detached(int32_t i, std::span<const int32_t> anchors) {
    if (i < 1 || cut[i - 1] != 0 || constrained[i - 1] == 0) return false;
    if (lists(i, anchors) || !any_free(anchors)) return false;
    cut_node(i);
    return true;
  }
  bool cut_detached_nodes() {
    bool changed = false;
    const int32_t edges = edge_total(edge_1);
    for (int32_t k = 1; k <= edges; ++k) {
      const Edge e = edge_at(edge_1, k);
      const int32_t ends[2] = {e.e1, e.e2};
      // The call stands before the || so that it runs for every node. The other way round, the
      // first change would skip all later nodes.
      for (int32_t m : {e.m1, e.m2}) changed = cut_detached(m, ends) || changed;
    }
    const int32_t faces = face_total(face_1);
    for (int32_t k = 1; k <= faces; ++k) {
      const Face f = face_at(face_1, face_4, face_5, split_face_neigh, k);
      const int corners = is_triangle_face_type(f.type) ? 3 : 4;
      const std::span<const int32_t> anchors(f.node.data(), static_cast<size_t>(corners));
      if (f.type == 4) changed = cut_detached(f.node[8], anchors) || changed;
      if (f.type == 5) changed = cut_detached(f.node[9], anchors) || changed;
      if (f.type == 6)
        for (int j = 12; j < 16; ++j) changed = cut_detached(f.node[j], anchors) || changed;
    }
    return changed;
  }

  // Levels are updated in place, so a node already sees the new levels of lower-numbered nodes in
  // the same pass. Detached nodes are checked in every pass because a cut can free an anchor,
  // which may then detach another node.
  void solve(int32_t n) {
    for (int32_t pass = 1;; ++pass) {
      bool changed = false;
      for (int32_t i = 1; i <= n; ++i) changed = raise(i, pass) || changed;
      changed = cut_detached_nodes() || changed;
      if (!changed) break;
    }
  }
};

}  // namespace

double pric_sfun_force_(double l1, double l2, double l3, double zeta, int32_t k) {
  // A node number outside 1 to 40 gives 0. Otherwise all 40 functions are evaluated and one is
  // returned.
  if (k < 1 || k > 40) return 0.0;
  const double pt[4] = {l1, l2, l3, zeta};
  double n[40];
  element_sfun_geo_(pt, kPric, n);
  return n[k - 1];
}

void init_augfac_1_(std::span<const int32_t> tetq_node, std::span<const int32_t> tetc_node,
                    std::span<const int32_t> hexq_node, std::span<const int32_t> hexc_node,
                    std::span<const int32_t> priq_node, std::span<const int32_t> pric_node,
                    std::span<const int32_t>, std::span<const int32_t>, std::span<const int32_t>,
                    std::span<const int32_t>, std::span<const int32_t>, std::span<const int32_t>,
                    std::span<const int32_t> face_1, std::span<const int32_t> face_4,
                    std::span<const int32_t> face_5, std::span<const int32_t> edge_1,
                    std::span<int32_t> icon1, std::span<int32_t> jcon1,
                    std::span<const int32_t> split_face_neigh, std::span<int32_t> hanging,
                    int32_t& naug, int32_t& ncon) {
  const int32_t n = node_count();
  // Every node starts with one place, for itself. The class counts then replace this for
  // non-corner nodes, and corner nodes keep 1.
  for (int32_t i = 0; i < n; ++i) icon1[i] = 1;
  // The counts must equal the lengths of the lists written in pass 2: for example 3 for a
  // quadratic edge node, 9 for the centre of a four-sided face and 27 for the centre of a hexq
  // element.
  count_class(tetq_node, kTetq, {{5, 10, 3}}, icon1);
  count_class(hexq_node, kHexq, {{9, 20, 3}, {21, 26, 9}, {27, 27, 27}}, icon1);
  count_class(priq_node, kPriq, {{7, 15, 3}, {16, 18, 9}}, icon1);
  count_class(tetc_node, kTetc, {{5, 16, 4}, {17, 20, 10}}, icon1);
  count_class(hexc_node, kHexc, {{9, 32, 4}, {33, 56, 16}, {57, 64, 64}}, icon1);
  count_class(pric_node, kPric, {{7, 24, 4}, {25, 36, 16}, {37, 38, 10}, {39, 40, 40}}, icon1);

  const int32_t edges = edge_total(edge_1);
  for (int32_t k = 1; k <= edges; ++k) {
    const Edge e = edge_at(edge_1, k);
    if (e.p == e.q) continue;
    hang(jcon1, hanging, e.m1, 2, kEdgeLevel);
    // An edge with p equal to 2 has a single inner node, so m2 gets places only for other orders.
    if (e.p != 2) hang(jcon1, hanging, e.m2, 2, kEdgeLevel);
  }
  const int32_t faces = face_total(face_1);
  for (int32_t k = 1; k <= faces; ++k) {
    const Face f = face_at(face_1, face_4, face_5, split_face_neigh, k);
    if (f.type == f.lowest) continue;
    if (f.type == 4) hang(jcon1, hanging, f.node[8], 4, kFaceLevel);
    if (f.type == 5) hang(jcon1, hanging, f.node[9], 3, kFaceLevel);
    if (f.type == 6)
      for (int j = 12; j < 16; ++j) hang(jcon1, hanging, f.node[j], 4, kFaceLevel);
  }
  // This must follow all counting, because hang reads the first slots of jcon1 as counts.
  // Afterwards they are places and are no longer 0 for free nodes.
  counts_to_pointers(icon1, n, 1);
  counts_to_pointers(jcon1, n, 2);
  naug = icon1[n] - 1;
  ncon = jcon1[2 * n] - 1;
}

void init_augfac_2_(std::span<const int32_t> edge_1, std::span<const int32_t> face_1,
                    std::span<const int32_t> face_4, std::span<const int32_t> face_5,
                    std::span<const int32_t> icon1, std::span<int32_t> icon2,
                    std::span<double> rcon2, std::span<int32_t> jcon1, std::span<int32_t> jcon2,
                    std::span<double> scon2, std::span<int32_t> node_merge,
                    std::span<int32_t> merge_type, std::span<int32_t> free_list,
                    std::span<int32_t> cut, std::span<int32_t> jcon_ptr_free,
                    std::span<int32_t> jcon_free, std::span<int32_t> jcon_ptr_node,
                    std::span<int32_t> jcon_node, std::span<const int32_t> hexq_node,
                    std::span<const int32_t> hexc_node, std::span<const int32_t> pric_node,
                    std::span<const int32_t> node_type, std::span<const int32_t> split_face_neigh,
                    std::span<const int32_t> split_n2g, std::span<const int32_t> split_ptr,
                    std::span<const int32_t> split_list, std::span<int32_t> merge_info,
                    int32_t& ncut) {
  (void)split_ptr;
  (void)split_list;
  const int32_t n = node_count();
  Lists l{icon1, icon2, rcon2, jcon1, jcon2, scon2, std::vector<char>(n, 0)};
  write_edges(l, edge_1);
  write_faces(l, face_1, face_4, face_5, split_face_neigh);
  write_elements(l, hexq_node, hexc_node, pric_node);
  // Nodes that no edge, face or element list has reached carry themselves with factor 1. This has
  // to precede the solver, which walks the list of every node.
  for (int32_t i = 1; i <= n; ++i)
    if (l.written[i - 1] == 0) l.augment(i, {{i, 1.0}});

  // The values follow the declaration order of the members. s keeps references to l and ncut, so
  // both must live as long as it does.
  LevelSolver s{l,
                node_type,
                merge_info,
                cut,
                edge_1,
                face_1,
                face_4,
                face_5,
                split_face_neigh,
                std::vector<int32_t>(n),
                std::vector<int32_t>(n, 0),
                std::vector<char>(n, 0),
                {},
                ncut};
  for (int32_t i = 1; i <= n; ++i) {
    // The level left by pass 1 or by a tie decides the start: 0 means a free node at level 1, and
    // any other value means a constrained node at that level.
    const int32_t given = jcon1[2 * (i - 1) + 1];
    s.level[i - 1] = given == 0 ? 1 : given;
    s.constrained[i - 1] = given == 0 ? 0 : 1;
    cut[i - 1] = 0;
    if (splitting() && split_n2g.size() >= 2 * static_cast<size_t>(n)) {
      // split_n2g holds two integers per node, the second being the group number, with 0 for none.
      // Members are gathered here in node order.
      s.group[i - 1] = split_n2g[2 * (i - 1) + 1];
      if (s.group[i - 1] != 0) s.members[s.group[i - 1]].push_back(i);
    }
  }
  s.solve(n);

  // Levels in use, renumbered 1, 2, ... in increasing order.
  std::vector<int32_t> used(s.level);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  const int32_t levels = static_cast<int32_t>(used.size());
  if (levels > kLevelLimit) error0_(kKeywordMerge, 0, 0, 0, kMsgTooManyCyclicMergeDependencies, 1);
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t rank = static_cast<int32_t>(
        std::lower_bound(used.begin(), used.end(), s.level[i - 1]) - used.begin() + 1);
    s.level[i - 1] = rank;
    // Replaces the starting level in the second slot. The place pointers in the first slots stay
    // as they are.
    jcon1[2 * (i - 1) + 1] = rank;
  }
  ig(kMergeLevelCount) = levels;

  // Level lists in node order: constrained nodes and free nodes per level.
  std::vector<int32_t> per_level_con(levels + 2, 0), per_level_free(levels + 2, 0);
  for (int32_t i = 1; i <= n; ++i)
    ++(s.constrained[i - 1] != 0 ? per_level_con : per_level_free)[s.level[i - 1]];
  int32_t con_place = 1, free_place = 1;
  // The step past the last level writes the closing pointer. With 2, 0 and 3 constrained nodes on
  // three levels, the pointers are 1, 3, 3 and 6, and equal neighbours mark a level with none.
  for (int32_t lv = 1; lv <= levels + 1; ++lv) {
    if (static_cast<size_t>(lv) <= jcon_ptr_node.size()) jcon_ptr_node[lv - 1] = con_place;
    if (static_cast<size_t>(lv) <= jcon_ptr_free.size()) jcon_ptr_free[lv - 1] = free_place;
    con_place += per_level_con[lv];
    free_place += per_level_free[lv];
  }
  // Working copies of the level starts, advanced as nodes are placed, so the pointers themselves
  // remain unchanged.
  std::vector<int32_t> next_con(levels + 1), next_free(levels + 1);
  for (int32_t lv = 1; lv <= levels; ++lv) {
    next_con[lv] = jcon_ptr_node[lv - 1];
    next_free[lv] = jcon_ptr_free[lv - 1];
  }
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t lv = s.level[i - 1];
    if (s.constrained[i - 1] != 0) {
      jcon_node[next_con[lv]++ - 1] = i;
      // Marks the state after solving, so a node that was cut counts as free here and gets 0.
      node_merge[i - 1] = 1;
    } else {
      free_list[next_free[lv]++ - 1] = i;
      node_merge[i - 1] = 0;
    }
  }
  // free_place has advanced past the last free node, so free_place - 1 is the number of free nodes
  // to copy.
  std::copy_n(free_list.begin(), free_place - 1, jcon_free.begin());
  for (int32_t i = 1; i <= n; ++i) merge_type[i - 1] = s.merge_flag(i);
}
