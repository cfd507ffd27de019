// Repairs of the shapes a trim-line cut leaves, on the new positions before
// the higher-order nodes follow: hexahedra straddling a kink of the line
// (their corners slide onto the plane through the kink's vertex), hexahedra
// flattened against the surface (a corner set back on the straight line of
// its neighbours), and quadrilateral faces whose cut edge has folded back
// (the edge collapsed, its ends pulled back towards their projected
// neighbours). Corners move; no element fails.
#include <algorithm>
#include <cmath>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "mesh/trim/trim_cut.h"
#include "mesh/trim/trim_hole.h"

namespace {

using trim_hole::dot;
using trim_hole::sub;
using trim_hole::unit;
using trim_hole::V3;

// The edge diagonally opposite each edge of ihex_edge.
constexpr int8_t kOppositeEdge[12] = {7, 8, 5, 6, 3, 4, 1, 2, 11, 12, 9, 10};
// Per edge (a - a'): a, the two other corners next to a, a', the two other
// corners next to a'.
constexpr int8_t kEdgeInterpolate[12][6] = {
    {1, 4, 5, 2, 3, 6}, {2, 1, 6, 3, 4, 7}, {3, 2, 7, 4, 1, 8}, {4, 3, 8, 1, 2, 5},
    {5, 1, 8, 6, 2, 7}, {6, 2, 5, 7, 3, 8}, {7, 3, 6, 8, 4, 5}, {8, 4, 7, 5, 1, 6},
    {1, 2, 4, 5, 6, 8}, {2, 1, 3, 6, 5, 7}, {3, 2, 4, 7, 6, 8}, {4, 1, 3, 8, 5, 7}};
// The three edges at each corner.
constexpr int8_t kCornerEdge[8][3] = {{1, 4, 9},  {1, 2, 10}, {2, 3, 11}, {3, 4, 12},
                                      {5, 8, 9},  {5, 6, 10}, {6, 7, 11}, {7, 8, 12}};

V3 load(const double* p) {
  return {p[0], p[1], p[2]};
}
void store(double* p, const V3& v) {
  std::copy(v.begin(), v.end(), p);
}

int32_t projected_corners(const TrimModel& m, const int32_t* n) {
  int32_t count = 0;
  for (int k = 0; k < 8; ++k) count += m.projected(n[k]) ? 1 : 0;
  return count;
}

// Slides x along the unit s onto the plane through v normal to s.
void slide(double* x, const V3& s, const double* v) {
  const double along = dot(s, sub(load(v), load(x)));
  for (int a = 0; a < 3; ++a) x[a] += s[a] * along;
}

}  // namespace

void trim_repair_kinks_(const TrimModel& m, const TrimScratch& s, const TrimLineView& line) {
  const auto normal = [&](int32_t v) { return load(&s.cut_normal[3 * static_cast<size_t>(v)]); };
  for (int32_t e = 1; e <= m.hexc; ++e) {
    const int32_t* n = m.hexc_nodes(e);
    if (projected_corners(m, n) != 6) continue;
    double smallest = 1.0;
    int32_t g_min = 100000, g_max = 0;
    for (int i = 0; i < 8; ++i) {
      if (!m.projected(n[i])) continue;
      const int32_t g = s.segment[n[i]];
      g_min = std::min(g_min, g), g_max = std::max(g_max, g);
      for (int j = i + 1; j < 8; ++j)
        if (m.projected(n[j])) smallest = std::min(smallest, dot(normal(n[i]), normal(n[j])));
    }
    if (smallest >= 0.5) continue;
    int32_t chosen = 0;
    for (int k = 0; k < 12; ++k)
      if (s.segment[n[ihex_edge[k][0] - 1]] == 0 && s.segment[n[ihex_edge[k][1] - 1]] == 0)
        chosen = kOppositeEdge[k];
    if (chosen == 0) continue;
    const bool adjacent = g_max - g_min == 1;
    // Across the point where a closed line meets itself: its first segment
    // (first point) and its last (the point before the last).
    const bool closing = g_min == line.first && g_max == line.last - 1;
    if (!adjacent && !closing) continue;
    for (int end = 0; end < 2; ++end) {
      const int32_t v = n[ihex_edge[chosen - 1][end] - 1];
      const bool on_first = s.segment[v] == g_min;
      V3 dir;
      const double* vertex;
      if (adjacent) {
        dir = on_first ? unit(sub(load(line.q(g_min + 1)), load(line.q(g_min))))
                       : unit(sub(load(line.q(g_max)), load(line.q(g_max + 1))));
        vertex = on_first ? line.q(g_min + 1) : line.q(g_max);
      } else {
        dir = on_first ? unit(sub(load(line.q(g_min)), load(line.q(g_min + 1))))
                       : unit(sub(load(line.q(g_max + 1)), load(line.q(g_max))));
        vertex = on_first ? line.q(g_min) : line.q(g_max + 1);
      }
      slide(m.x(v), dir, vertex);
    }
  }
}

void trim_repair_opposite_edges_(const TrimModel& m, const TrimScratch& s) {
  for (int32_t e = 1; e <= m.hexc; ++e) {
    const int32_t* n = m.hexc_nodes(e);
    int32_t kept_side = 0;
    for (int k = 0; k < 8; ++k) kept_side += s.side[n[k]] == 1 ? 1 : 0;
    if (kept_side < 4 || projected_corners(m, n) != 6) continue;
    for (int k = 0; k < 12; ++k) {
      if (m.projected(n[ihex_edge[k][0] - 1]) || m.projected(n[ihex_edge[k][1] - 1])) continue;
      const int8_t* row = kEdgeInterpolate[kOppositeEdge[k] - 1];
      const auto x = [&](int j) { return m.x(n[row[j] - 1]); };
      const V3 a = load(x(0)), n1 = load(x(1)), n2 = load(x(2));
      if (std::fabs(dot(unit(sub(a, n1)), unit(sub(n2, a)))) < 0.9) continue;
      for (int c = 0; c < 3; ++c) {
        x(0)[c] = 0.5 * (n1[c] + n2[c]);
        x(3)[c] = 0.5 * (x(4)[c] + x(5)[c]);
      }
      break;
    }
  }
}

namespace {

// Pulls the merged end of a collapsed edge back by a tenth of each edge of
// a hexahedron at it that leads to a projected corner and agrees with r.
void pull_back(const TrimModel& m, int32_t end, int32_t partner, const V3& r, const double* d) {
  const V3 dir = load(d);
  for (int32_t j = m.ccon1[end - 1]; j < m.ccon1[end]; ++j) {
    const int32_t e = m.ccon2[2LL * j - 2], cls = m.ccon2[2LL * j - 1];
    if (!is_hexahedron(cls)) continue;
    const int32_t* n = &db_at(class_arrays(cls).node, int64_t{kClassNodes[cls]} * (e - 1) + 1);
    int corner = -1;
    bool holds_partner = false;
    for (int k = 0; k < 8; ++k) {
      if (n[k] == end) corner = k;
      holds_partner = holds_partner || n[k] == partner;
    }
    if (corner < 0 || holds_partner) continue;
    for (int g = 0; g < 3; ++g) {
      const int32_t edge = kCornerEdge[corner][g] - 1;
      const int32_t u = n[ihex_edge[edge][0] - 1], w = n[ihex_edge[edge][1] - 1];
      V3 v = sub(load(m.x(u)), load(m.x(w)));
      const double length = trim_hole::normalized(v);
      if (std::fabs(dot(v, dir)) > 0.8) continue;
      // v points from the projected corner to the end.
      const bool from_w = u == end && m.projected(w), from_u = w == end && m.projected(u);
      if (!from_w && !from_u) continue;
      if (from_u)
        for (double& c : v) c = -c;
      if (dot(r, v) <= 0.1) continue;
      double* x = m.x(end);
      for (int c = 0; c < 3; ++c) x[c] -= 0.1 * length * v[c];
    }
  }
}

}  // namespace

void trim_repair_folds_(const TrimModel& m, const double* d) {
  for (int32_t f = 1; f <= m.faces; ++f) {
    if (m.face_type(f) % 2 != 0) continue;
    const int32_t* c = m.face_corners(f);
    for (int k = 0; k < 4; ++k) {
      const int32_t a = c[k], b = c[(k + 1) % 4], p = c[(k + 3) % 4], q = c[(k + 2) % 4];
      if (!m.projected(a) || !m.projected(b) || m.projected(p) || m.projected(q)) continue;
      const V3 v1 = unit(sub(load(m.x(a)), load(m.x(p))));
      const V3 v2 = unit(sub(load(m.x(b)), load(m.x(a))));
      const V3 v3 = unit(sub(load(m.x(q)), load(m.x(b))));
      const double g1 = dot(v1, v2), g2 = dot(v2, v3);
      if (!(std::min(g1, g2) < -0.8 && std::max(g1, g2) > 0.5)) continue;
      V3 mid;
      for (int i = 0; i < 3; ++i) mid[i] = 0.5 * (m.x(a)[i] + m.x(b)[i]);
      store(m.x(a), mid);
      store(m.x(b), mid);
      pull_back(m, a, b, v1, d);
      pull_back(m, b, a, {-v3[0], -v3[1], -v3[2]}, d);
    }
  }
}
