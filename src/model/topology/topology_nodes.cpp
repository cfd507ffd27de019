// Generated higher-order nodes (user IDs, straight-sided positions, boundary
// codes), node kinds, and the bad- and overlapping-element checks.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "gpu_entry.h"
#include "logs.h"
#include "mesh_access.h"
#include "model_topology.h"
#include "topology_internal.h"
#include "units.h"
#include "util.h"

using namespace topo;

namespace {

// Fixed-direction pattern (x + 2y + 4z) of a boundary code and back; the
// map is its own inverse.
constexpr int32_t kCodePattern[8] = {0, 1, 2, 4, 3, 6, 5, 7};

int32_t pattern_of(int32_t code) {
  return code >= 0 && code <= 7 ? kCodePattern[code] : 0;
}

struct Placer {
  int32_t nf;
  int32_t c, e;

  int32_t node(int32_t k) const { return node_at(c, e, k); }
  double* x(int32_t n) const { return &db_at(slot::ip_node_coord, 3LL * n - 2); }
  bool generated(int32_t n) const { return n > nf; }

  // Node n at sum w_i x(corner_i) (weights already normalised).
  void place(int32_t n, const int32_t* nodes, const double* w, int count) const {
    double p[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i)
      for (int d = 0; d < 3; ++d) p[d] += w[i] * x(nodes[i])[d];
    std::copy(p, p + 3, x(n));
  }
  // Boundary code from the fixed directions common to all the corners.
  void code(int32_t n, const int32_t* nodes, int count) const {
    int32_t common = 7;
    for (int i = 0; i < count; ++i) common &= pattern_of(db_at(slot::ip_node_bc, nodes[i]));
    db_at(slot::ip_node_bc, n) = kCodePattern[common];
  }

  void edges() const {
    const int32_t order = kClassOrder[c];
    for (int32_t k = 1; k <= kClassEdges[c]; ++k) {
      const int32_t ends[2] = {node(local_edge_node(c, k, 1)), node(local_edge_node(c, k, 2))};
      for (int32_t which = 1; which <= order - 1; ++which) {
        const int32_t n = node(edge_node_position(c, k, which));
        if (!generated(n)) continue;
        const double w[2][2] = {{2.0 / 3.0, 1.0 / 3.0}, {1.0 / 3.0, 2.0 / 3.0}};
        const double mid[2] = {0.5, 0.5};
        place(n, ends, order == 2 ? mid : w[which - 1], 2);
        code(n, ends, 2);
      }
    }
  }
  void faces() const {
    for (int32_t k = 1; k <= kClassFaces[c]; ++k) {
      const auto corners = local_face_corners(c, e, k);
      const int count = corners[3] == 0 ? 3 : 4;
      const int32_t centre = face_centre_position(c, k);
      if (centre != 0 && generated(node(centre))) {
        const double w[4] = {1.0 / count, 1.0 / count, 1.0 / count, 1.0 / count};
        place(node(centre), corners.data(), w, count);
        code(node(centre), corners.data(), count);
      }
      if (face_interior_position(c, k, 1) == 0) continue;
      for (int32_t j = 1; j <= 4; ++j) {
        const int32_t n = node(face_interior_position(c, k, j));
        if (!generated(n)) continue;
        double w[4];
        for (int i = 0; i < 4; ++i) w[i] = face_node_weight(j, i + 1) / 9.0;
        place(n, corners.data(), w, 4);
        code(n, corners.data(), 4);
      }
    }
  }
  void body() const {
    int32_t corners[8];
    for (int32_t k = 1; k <= 8; ++k) corners[k - 1] = k <= kClassCorners[c] ? node(k) : 0;
    if (c == kHexq && generated(node(27))) {
      const double w[8] = {0.125, 0.125, 0.125, 0.125, 0.125, 0.125, 0.125, 0.125};
      place(node(27), corners, w, 8);
    }
    if (c == kHexc)
      for (int32_t m = 1; m <= 8; ++m) {
        if (!generated(node(56 + m))) continue;
        double w[8];
        for (int32_t j = 1; j <= 8; ++j) w[j - 1] = interior_weight(m, j) / 27.0;
        place(node(56 + m), corners, w, 8);
      }
    if (c == kPric) {
      const int32_t ends[2] = {node(37), node(38)};
      const double w[2][2] = {{2.0 / 3.0, 1.0 / 3.0}, {1.0 / 3.0, 2.0 / 3.0}};
      for (int which = 0; which < 2; ++which)
        if (generated(node(39 + which))) place(node(39 + which), ends, w[which], 2);
    }
  }
};

}  // namespace

void init_node_3_(int32_t nf, int32_t n) {
  if (n >= nf + 1) {
    const int32_t largest = ig(kLargestNodeId);
    for (int32_t j = nf + 1; j <= n; ++j) {
      const int32_t id = largest + (j - nf);
      db_at(slot::ip_node_u2i, id) = j;
      db_at(slot::ip_node_u2k, id) = -1;
      db_at(slot::ip_node_i2u, j) = id;
    }
    ig(kLargestNodeId) = largest + n - nf;
    for (int32_t c : {kTetq, kHexq, kPriq, kTetc, kHexc, kPric}) {
      const int32_t count = solid_element_count(c);
      for (int32_t e = 1; e <= count; ++e) {
        const Placer p{nf, c, e};
        p.edges();
        p.faces();
        p.body();
      }
    }
  }
  for (int64_t k = 1; k <= 3LL * n; ++k)
    db_at(slot::ip_node_ini_coord, k) = db_at(slot::ip_node_coord, k);
}

void init_node_4_() {
  const int32_t n = ig(kNodeCount);
  for (int32_t k = 1; k <= n; ++k) db_at(slot::ip_node_type, k) = db_at(slot::ip_node_type2, k) = 1;
  // Codes per class: corner, edge, face, interior (ip_node_type2).
  struct Kinds {
    int32_t c, corner, edge, face, interior;
  };
  constexpr Kinds kKinds[] = {{kTetq, 2, 3, 0, 0},     {kHexq, 4, 5, 6, 13}, {kTetc, 7, 8, 9, 0},
                              {kHexc, 10, 11, 12, 13}, {kPriq, 4, 5, 6, 0},  {kPric, 7, 8, 9, 13}};
  for (const Kinds& kind : kKinds) {
    const int32_t c = kind.c, count = solid_element_count(c);
    const int32_t corners = kClassCorners[c];
    const int32_t edge_end = corners + (kClassOrder[c] - 1) * kClassEdges[c];
    // Face nodes run from the edge nodes to the interior nodes.
    const int32_t face_end = c == kHexq ? 26 : c == kHexc ? 56 : c == kPric ? 38 : kClassNodes[c];
    for (int32_t e = 1; e <= count; ++e)
      for (int32_t k = 1; k <= kClassNodes[c]; ++k) {
        const int32_t node = node_at(c, e, k);
        if (node < 1) continue;
        if (k <= corners) {
          db_at(slot::ip_node_type2, node) = kind.corner;
        } else if (k <= edge_end) {
          db_at(slot::ip_node_type, node) = 2;
          db_at(slot::ip_node_type2, node) = kind.edge;
        } else if (k <= face_end) {
          db_at(slot::ip_node_type, node) = 3;
          db_at(slot::ip_node_type2, node) = kind.face;
        } else {
          db_at(slot::ip_node_type, node) = 4;
          db_at(slot::ip_node_type2, node) = kind.interior;
        }
      }
  }
}

void check_for_bad_elements_() {
  int32_t bad = 0;
  std::array<int32_t, kMaxElementNodes> row{};
  for (int32_t c = 1; c <= kSolidClassCount && bad < 10; ++c) {
    const int32_t count = solid_element_count(c);
    for (int32_t e = 1; e <= count && bad < 10; ++e) {
      const int32_t n = element_nodes_(e, c, row);
      if (std::find(row.begin(), row.begin() + n, 0) == row.begin() + n) continue;
      ++bad;
      report_line(" Error: Bad element with ID=" + std::to_string(element_user_id(e, c)));
    }
  }
  if (bad == 0) return;
  gpu_destroy_();
  stop_code_(1);
}

namespace {

// Overlapping pairs among the elements of one bucket of class c, in bucket
// order (k1 at a position, k2 at a later one). Centres closer than t in
// their summed coordinate differences are closer than t along any one axis,
// so each element meets only the elements whose centre lies within t of its
// own along the given axis, found in a copy of the bucket sorted by that
// coordinate; a bucket of a structured mesh then costs n log n, not n^2.
void overlapping_pairs_in_bucket(int32_t c, std::span<const int32_t> members,
                                 const std::vector<std::array<double, 3>>& centre, int axis,
                                 int64_t& pairs, std::vector<std::array<int32_t, 2>>& recorded) {
  const size_t m = members.size();
  const auto key = [&](size_t position) {
    const double x = centre[static_cast<size_t>(members[position])][static_cast<size_t>(axis)];
    return std::isnan(x) ? std::numeric_limits<double>::infinity() : x;
  };
  std::vector<size_t> order(m);
  for (size_t q = 0; q < m; ++q) order[q] = q;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return key(a) < key(b) || (key(a) == key(b) && a < b);
  });
  std::vector<double> sorted(m);
  for (size_t q = 0; q < m; ++q) sorted[q] = key(order[q]);
  std::vector<size_t> later;
  for (size_t i = 0; i < m; ++i) {
    const int32_t k1 = members[i];
    const int32_t p1 = element_pid_(k1, c);
    std::array<double, 6> box1{};
    element_bounding_box_(k1, c, box1);
    const double t = 1e-4 * std::sqrt((box1[3] - box1[0]) * (box1[3] - box1[0]) +
                                      (box1[4] - box1[1]) * (box1[4] - box1[1]) +
                                      (box1[5] - box1[2]) * (box1[5] - box1[2]));
    const double x = key(i);
    if (!(t > 0.0) || std::isinf(x)) continue;  // no centre lies closer than t
    later.clear();
    const auto lo = std::lower_bound(sorted.begin(), sorted.end(), x - t);
    const auto hi = std::upper_bound(sorted.begin(), sorted.end(), x + t);
    for (auto q = lo; q != hi; ++q) {
      const size_t j = order[static_cast<size_t>(q - sorted.begin())];
      if (j > i) later.push_back(j);
    }
    std::sort(later.begin(), later.end());
    for (size_t j : later) {
      const int32_t k2 = members[j];
      if (element_pid_(k2, c) != p1) continue;
      double distance = 0;
      for (size_t d = 0; d < 3; ++d)
        distance +=
            std::abs(centre[static_cast<size_t>(k1)][d] - centre[static_cast<size_t>(k2)][d]);
      if (!(distance < t)) continue;
      std::array<double, 6> box2{};
      element_bounding_box_(k2, c, box2);
      double largest = 0;
      for (size_t d = 0; d < 6; ++d) largest = std::max(largest, std::abs(box1[d] - box2[d]));
      if (!(largest < t)) continue;
      if (++pairs <= 10) recorded.push_back({element_user_id(k1, c), element_user_id(k2, c)});
    }
  }
}

}  // namespace

void init_check_duplicated_elements_() {
  int64_t pairs = 0;
  std::vector<std::array<int32_t, 2>> recorded;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t n = solid_element_count(c);
    if (n < 2) continue;
    std::vector<std::array<double, 3>> centre(static_cast<size_t>(n) + 1);
    double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
    for (int32_t k = 1; k <= n; ++k) {
      auto& x = centre[static_cast<size_t>(k)];
      x = {0, 0, 0};
      for (int32_t j = 1; j <= kClassCorners[c]; ++j)
        for (int d = 0; d < 3; ++d)
          x[static_cast<size_t>(d)] += db_at(slot::ip_node_coord, 3LL * node_at(c, k, j) - 2 + d);
      for (int d = 0; d < 3; ++d) {
        x[static_cast<size_t>(d)] /= kClassCorners[c];
        lo[d] = std::min(lo[d], x[static_cast<size_t>(d)]);
        hi[d] = std::max(hi[d], x[static_cast<size_t>(d)]);
      }
    }
    int axis = 0;
    for (int d = 1; d < 3; ++d)
      if (hi[d] - lo[d] > hi[axis] - lo[axis]) axis = d;
    const double width = std::max((hi[axis] - lo[axis]) / n, 1e-20);
    // Bucket of each element along the sort axis, clamped to 1..n so that
    // the largest centre stays in the last bucket.
    std::vector<int32_t> bucket(static_cast<size_t>(n) + 1), start(static_cast<size_t>(n) + 2, 0),
        list(static_cast<size_t>(n) + 1);
    for (int32_t k = 1; k <= n; ++k) {
      const double b =
          std::clamp((centre[static_cast<size_t>(k)][static_cast<size_t>(axis)] - lo[axis]) / width,
                     1.0, static_cast<double>(n));
      bucket[static_cast<size_t>(k)] = static_cast<int32_t>(b);
      ++start[static_cast<size_t>(bucket[static_cast<size_t>(k)])];
    }
    for (int32_t b = 1; b <= n; ++b)
      start[static_cast<size_t>(b)] += start[static_cast<size_t>(b - 1)];
    std::vector<int32_t> end_of(start);
    for (int32_t k = 1; k <= n; ++k) {
      int32_t& at = end_of[static_cast<size_t>(bucket[static_cast<size_t>(k)])];
      list[static_cast<size_t>(at)] = k;
      --at;
    }
    for (int32_t b = 1; b <= n; ++b) {
      const int32_t first = end_of[static_cast<size_t>(b)] + 1,
                    last = start[static_cast<size_t>(b)];
      if (last > first)
        overlapping_pairs_in_bucket(
            c, std::span<const int32_t>(list).subspan(static_cast<size_t>(first),
                                                      static_cast<size_t>(last - first + 1)),
            centre, (axis + 1) % 3, pairs, recorded);
    }
  }
  if (pairs == 0) return;
  report_line("");
  report_line(" Error: Overlapping elements");
  report_line("");
  report_line(" Number of overlapping element pairs: " + std::to_string(pairs));
  report_line(" First 10 element pairs:");
  for (auto it = recorded.rbegin(); it != recorded.rend(); ++it)
    report_line(" " + std::to_string((*it)[0]) + " " + std::to_string((*it)[1]));
  gpu_destroy_();
  stop_code_(1);
}
