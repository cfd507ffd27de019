// Grouping of bolt nodes into bodies and their location.
#include "connectors/welds/bolt_groups.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "mesh_access.h"
#include "messages.h"
#include "numerics.h"

namespace {

// Splits the marked nodes of a part into connected bodies and then finds centre, axis and length
// of each. prestress_sort_ moves a node from kCandidate to kReached when an element links it to
// the current layer, and to kNone once it is listed or ruled out, so no node is listed twice.
// prestress_location_ takes the resulting groups and returns one location per group in the same
// order, completing bodies cut by symmetry planes with mirrored copies. The flags of group_flags
// have the layout that face_in_set expects.
enum CandidateState : uint8_t { kNone = 0, kCandidate = 1, kReached = 2 };

// The planes of a symmetry-plane node code: bits 1 x, 2 y, 4 z.
constexpr int kPlaneBits[8] = {0, 1, 2, 4, 1 | 2, 2 | 4, 1 | 4, 1 | 2 | 4};

}  // namespace

bolts::Groups prestress_sort_(std::vector<int32_t>& mask) {
  bolts::Groups g;
  const int32_t nodes = ig(kNodeCount);
  std::vector<uint8_t> state(static_cast<size_t>(nodes) + 1, kNone);
  std::vector<int32_t> candidates;
  for (int32_t v = 1; v <= nodes && v < static_cast<int32_t>(mask.size()); ++v) {
    if (mask[static_cast<size_t>(v)] == 0) continue;
    if (db_at(slot::ip_node_type, v) == 1) {
      state[static_cast<size_t>(v)] = kCandidate;
      candidates.push_back(v);
    } else {
      // The caller's mask is changed here: nodes of another type are cleared from it and cannot
      // join a group.
      mask[static_cast<size_t>(v)] = 0;
    }
  }
  const bool splitting = ig(kNodeSplitting) != 0;
  std::vector<int32_t> frontier, next;
  int32_t element_nodes[kMaxElementNodes];
  size_t cursor = 0;
  for (;;) {
    // The cursor only moves forward, which is enough because a node set to kNone never becomes a
    // candidate again. Seeds therefore come in ascending node order.
    while (cursor < candidates.size() && state[static_cast<size_t>(candidates[cursor])] == kNone)
      ++cursor;
    if (cursor == candidates.size()) break;
    const int32_t seed = candidates[cursor];
    state[static_cast<size_t>(seed)] = kNone;
    g.list.push_back(seed);
    frontier.assign(1, seed);
    while (!frontier.empty()) {
      next.clear();
      const auto reach = [&](int32_t v) {
        if (v >= 1 && v <= nodes && state[static_cast<size_t>(v)] == kCandidate) {
          state[static_cast<size_t>(v)] = kReached;
          next.push_back(v);
        }
      };
      for (const int32_t d : frontier) {
        if (splitting) {
          const int32_t group = db_at(slot::ip_split_n2g, 2LL * d);
          if (group > 0)
            for (int32_t r = db_at(slot::ip_split_ptr, group);
                 r < db_at(slot::ip_split_ptr, group + 1); ++r)
              reach(db_at(slot::ip_split_list, 12LL * (r - 1) + 1));
        }
        for (int32_t j = db_at(slot::ip_node_ccon1, d); j < db_at(slot::ip_node_ccon1, d + 1);
             ++j) {
          const int32_t e = db_at(slot::ip_node_ccon2, 2LL * j - 1);
          const int32_t c = db_at(slot::ip_node_ccon2, 2LL * j);
          // No part test is made here. The mask limits the group instead, since reach accepts only
          // candidates.
          if (!is_solid_class(c)) continue;
          const int32_t count =
              element_nodes_(e, c, std::span<int32_t>(element_nodes, kMaxElementNodes));
          for (int32_t k = 0; k < count; ++k) {
            const int32_t v = element_nodes[k];
            if (k < kClassCorners[c]) {
              reach(v);
            } else if (v >= 1 && v <= nodes && state[static_cast<size_t>(v)] != kNone) {
              state[static_cast<size_t>(v)] = kNone;
            }
          }
        }
      }
      // The reached nodes that are still candidates, ascending.
      std::sort(next.begin(), next.end());
      frontier.clear();
      for (const int32_t v : next) {
        if (state[static_cast<size_t>(v)] != kReached) continue;
        state[static_cast<size_t>(v)] = kNone;
        g.list.push_back(v);
        frontier.push_back(v);
      }
    }
    // Closes the group with the position after its last node. Groups of 5 and 3 nodes give ptr 1,
    // 6, 9, so group 2 holds positions 6 to 8.
    g.ptr.push_back(static_cast<int32_t>(g.list.size()) + 1);
  }
  return g;
}

namespace {

struct Plane {
  double point[3], normal[3];
};

// Reflects x through the plane; the formula needs a normal of unit length. For the plane x = 1,
// the point (3, 0, 0) has d = 2 and lands at (-1, 0, 0).
void mirror(const Plane& p, const double* x, double* y) {
  double d = 0.0;
  for (int i = 0; i < 3; ++i) d += (x[i] - p.point[i]) * p.normal[i];
  for (int i = 0; i < 3; ++i) y[i] = x[i] - 2.0 * d * p.normal[i];
}

}  // namespace

std::vector<bolts::Location> prestress_location_(int32_t kw, int32_t command,
                                                 const bolts::Groups& groups) {
  std::vector<bolts::Location> out(static_cast<size_t>(groups.count()));
  const bool planes_on =
      ig(kSymmetryPlaneFirst) + ig(kSymmetryPlaneFirst + 1) + ig(kSymmetryPlaneFirst + 2) != 0;
  Plane plane[3];
  if (planes_on)
    for (int p = 0; p < 3; ++p)
      for (int i = 0; i < 3; ++i) {
        plane[p].point[i] = db_at(slot::ip_symm_plane_coord, 3LL * p + i + 1);
        plane[p].normal[i] = db_at(slot::ip_symm_plane_dir, 3LL * p + i + 1);
      }
  const bool merged = db_view(slot::ip_node_merge).size() >= ig(kNodeCount);
  for (int32_t k = 1; k <= groups.count(); ++k) {
    bolts::Location& loc = out[static_cast<size_t>(k - 1)];
    const int32_t first = groups.first(k), end = groups.end(k);
    // An empty group keeps the default location; going on would divide by a mass of zero.
    if (end <= first) continue;
    int flags = 0;
    if (planes_on)
      for (int32_t j = first; j < end; ++j) {
        const int32_t code = db_at(slot::ip_symm_plane_node, groups.node(j));
        if (code == 7) error0_(kw, command, 0, 0, kMsgBoltNodeOnThreeSymmetryPlanes, 1);
        // The flags gather the planes touched by any node of the group. Code 4, for example,
        // stands for x and y and sets bits 1 and 2.
        if (code >= 0 && code <= 7) flags |= kPlaneBits[code];
      }
    double total = 0.0;
    for (int32_t j = first; j < end; ++j) total += db_at(slot::ip_node_mass, groups.node(j));
    const bool unit_mass = !(total > 0.0);
    // Finds the axis with all touched planes mirrored, then repeats without those that cut across
    // it. Each repeat removes at least one of three planes, so there are at most four rounds.
    for (;;) {
      double mass = 0.0, s1[3] = {0.0, 0.0, 0.0}, s2[6] = {0, 0, 0, 0, 0, 0};
      int copies = 1;
      for (int32_t j = first; j < end; ++j) {
        const int32_t v = groups.node(j);
        double m = unit_mass ? 1.0 : db_at(slot::ip_node_mass, v);
        // A node with a positive merge entry enters the sums with twice its mass.
        if (merged && db_at(slot::ip_node_merge, v) > 0) m *= 2.0;
        double x[8][3];
        for (int i = 0; i < 3; ++i) x[0][i] = db_at(slot::ip_node_coord, 3LL * (v - 1) + i + 1);
        copies = 1;
        for (int p = 0; p < 3; ++p) {
          if ((flags & (1 << p)) == 0) continue;
          // Each plane mirrors all copies made so far, so one, two or three planes give 2, 4 or 8
          // points. This is why x has room for 8.
          for (int c = 0; c < copies; ++c) mirror(plane[p], x[c], x[copies + c]);
          copies *= 2;
        }
        for (int c = 0; c < copies; ++c) {
          const double* q = x[c];
          mass += m;
          for (int i = 0; i < 3; ++i) s1[i] += m * q[i];
          s2[0] += m * q[0] * q[0], s2[1] += m * q[1] * q[1], s2[2] += m * q[2] * q[2];
          s2[3] += m * q[0] * q[1], s2[4] += m * q[1] * q[2], s2[5] += m * q[0] * q[2];
        }
      }
      double c[3];
      for (int i = 0; i < 3; ++i) c[i] = s1[i] / mass;
      // Inertia tensor about the centre: xx, yy, zz, xy, yz, xz.
      double inertia[6] = {
          s2[1] + s2[2] - mass * (c[1] * c[1] + c[2] * c[2]),
          s2[0] + s2[2] - mass * (c[0] * c[0] + c[2] * c[2]),
          s2[0] + s2[1] - mass * (c[0] * c[0] + c[1] * c[1]),
          -s2[3] + mass * c[0] * c[1],
          -s2[4] + mass * c[1] * c[2],
          -s2[5] + mass * c[0] * c[2],
      };
      double values[3], vectors[9];
      eigval_3x3_symm_(inertia, values);
      const double product = values[0] * values[1] * values[2];
      // Dividing by the cube root of the product brings the moments near 1 whatever the unit
      // system: 2, 4 and 8 have the product 64 and become 0.5, 1 and 2. A product that is not
      // positive leaves them unscaled.
      const double scale = product > 0.0 ? std::cbrt(product) : 1.0;
      for (double& v : inertia) v /= scale;
      for (double& v : values) v /= scale;
      eigvec_3x3_symm_(inertia, values, vectors);
      for (double& v : values) v *= scale;
      // A body of revolution has two equal moments across its axis, so the axis belongs to the
      // moment farthest from both others. For 1, 10 and 10.2 the separations are 9, 0.2 and 0.2,
      // which selects the first. This works for slender and for flat bodies alike.
      int best = 0;
      double widest = -1.0;
      for (int i = 0; i < 3; ++i) {
        const double a = std::fabs(values[i] - values[(i + 1) % 3]);
        const double b = std::fabs(values[i] - values[(i + 2) % 3]);
        const double separation = std::min(a, b);
        if (separation >= widest) widest = separation, best = i;
      }
      double axis[3] = {vectors[3 * best], vectors[3 * best + 1], vectors[3 * best + 2]};
      double length = 0.0;
      normalize_(axis, length);
      int kept = flags;
      // A plane that contains the axis has a normal across it, a product near 0, and stays. One
      // that cuts the bolt crosswise has a product near 1 and is dropped, because mirroring there
      // would double the bolt's length and shift its centre.
      for (int p = 0; p < 3; ++p)
        if ((flags & (1 << p)) != 0 && std::fabs(dot_(plane[p].normal, axis)) > 0.1)
          kept &= ~(1 << p);
      if (kept != flags) {
        flags = kept;
        continue;
      }
      for (int i = 0; i < 3; ++i) loc.centre[i] = c[i], loc.axis[i] = axis[i];
      loc.multiplicity = copies;
      break;
    }
    // The extremes start at 0, the centre itself. Two sets are kept: the plain one gives the
    // length, the other stretches merged nodes by 1.1 and only decides the direction.
    double max_k = 0.0, min_k = 0.0, max_e = 0.0, min_e = 0.0;
    for (int32_t j = first; j < end; ++j) {
      const int32_t v = groups.node(j);
      double d[3];
      for (int i = 0; i < 3; ++i)
        d[i] = db_at(slot::ip_node_coord, 3LL * (v - 1) + i + 1) - loc.centre[i];
      const double kk = dot_(d, loc.axis);
      const double e = merged && db_at(slot::ip_node_merge, v) != 0 ? 1.1 * kk : kk;
      max_k = std::max(max_k, kk), min_k = std::min(min_k, kk);
      max_e = std::max(max_e, e), min_e = std::min(min_e, e);
    }
    loc.length = std::fabs(max_k - min_k);
    // Turns the axis toward the end farther from the centre of gravity. Extremes of -12 and 8 flip
    // it, so the far end then lies at +12.
    if (std::fabs(min_e) > max_e)
      for (double& a : loc.axis) a = -a;
  }
  return out;
}

namespace bolts {

bool face_in_set(int32_t f, const std::vector<uint8_t>& in_set) {
  for (int k = 1; k <= 4; ++k) {
    int32_t v = db_at(slot::ip_face_1, 6LL * (f - 1) + k);
    // A zero fourth corner marks a triangle; its third corner is tested again instead, so the same
    // loop serves both shapes.
    if (k == 4 && v == 0) v = db_at(slot::ip_face_1, 6LL * (f - 1) + 3);
    // Node numbers outside the flag vector count as not in the set.
    if (v < 1 || v >= static_cast<int32_t>(in_set.size()) || in_set[static_cast<size_t>(v)] == 0)
      return false;
  }
  return true;
}

std::vector<uint8_t> group_flags(const Groups& g, int32_t k, int32_t nodes) {
  std::vector<uint8_t> flags(static_cast<size_t>(nodes) + 1, 0);
  for (int32_t j = g.first(k); j < g.end(k); ++j) flags[static_cast<size_t>(g.node(j))] = 1;
  return flags;
}

}  // namespace bolts
