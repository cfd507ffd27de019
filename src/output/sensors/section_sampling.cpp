// The sampling-point method of the section set-up: the elements the plane
// cuts (connected to the one nearest to the origin, or all within the
// radius), a grid of points over their box in the plane refined until it
// places the target number of points, each point mapped to the nearest
// integration point of the element that holds it, and records of equal
// integration points merged into one with a weight.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "output/sensors/section_setup.h"
#include "output/sensors/sections.h"
#include "shape_functions.h"

namespace sections {
namespace {

constexpr int32_t kw = kKeywordOutputSection;
constexpr int kCells = 20;
constexpr double kParlocTolerance = 1e-6;
// Refinements of the grid before a cut that takes too few points is given up.
constexpr int kMaxRefinements = 60;

double dot3(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

const double* node_x(int32_t n) {
  return &db_at(slot::ip_node_coord, 3LL * (n - 1) + 1);
}

// Every element of the entity that has nodes on both sides of the plane (a
// node in the plane counts on both); with a radius, only those whose last
// node lies within it.
std::vector<Listed> candidates(const Command& c) {
  std::vector<Listed> list;
  std::vector<int32_t> flags;
  std::array<int32_t, 64> nodes{};
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const int32_t count = ig(kSolidCountFirst + cls - 1);
    if (count < 1) continue;
    flags.assign(static_cast<size_t>(count), c.entity_type == kEntityAll ? 1 : 0);
    if (c.entity_type != kEntityAll) mark_elements_in_set_(c.entity_type, c.entity, cls, flags, kw);
    const int32_t nn = kClassNodes[cls];
    for (int32_t e = 1; e <= count; ++e) {
      if (flags[static_cast<size_t>(e - 1)] == 0) continue;
      element_nodes_(e, cls, nodes);
      bool below = false, above = false;
      double r2 = 0.0, d = 0.0;
      for (int32_t j = 0; j < nn; ++j) {
        const double* x = node_x(nodes[j]);
        const double r[3] = {x[0] - c.origin[0], x[1] - c.origin[1], x[2] - c.origin[2]};
        d = dot3(r, c.z.data());
        r2 = dot3(r, r);
        below = below || d <= 0.0;
        above = above || d >= 0.0;
      }
      if (!(below && above)) continue;
      if (c.radius != 0.0 && std::sqrt(std::max(r2 - d * d, 0.0)) > c.radius) continue;
      list.push_back({element_i2u_(e, cls), e, cls});
    }
  }
  std::sort(list.begin(), list.end());
  return list;
}

// Without a radius: the candidates connected through candidates to the one
// whose integration point lies nearest to the origin.
std::vector<Listed> connected_to_seed(const std::vector<Listed>& all, const Command& c) {
  size_t seed = 0;
  double best = 1e20;
  for (size_t i = 0; i < all.size(); ++i) {
    for (int32_t g = 1; g <= kClassPoints[all[i].cls]; ++g) {
      std::array<double, 3> x{};
      ip_coord_(all[i].index, all[i].cls, g, x);
      const double r[3] = {x[0] - c.origin[0], x[1] - c.origin[1], x[2] - c.origin[2]};
      const double dist = std::sqrt(dot3(r, r));
      if (dist < best) best = dist, seed = i;
    }
  }
  // Position of each candidate in the list, per class and element index.
  std::vector<std::vector<int64_t>> at(kSolidClassCount + 1);
  for (size_t i = 0; i < all.size(); ++i) {
    auto& row = at[static_cast<size_t>(all[i].cls)];
    if (row.empty()) row.assign(static_cast<size_t>(ig(kSolidCountFirst + all[i].cls - 1)) + 1, -1);
    row[static_cast<size_t>(all[i].index)] = static_cast<int64_t>(i);
  }
  auto position = [&](int32_t e, int32_t cls) -> int64_t {
    if (cls < 1 || cls > kSolidClassCount) return -1;
    const auto& row = at[static_cast<size_t>(cls)];
    return e >= 0 && static_cast<size_t>(e) < row.size() ? row[static_cast<size_t>(e)] : -1;
  };
  std::vector<int8_t> selected(all.size(), 0);
  std::vector<size_t> wave{seed}, next;
  std::vector<int32_t> pairs(2000);
  selected[seed] = 1;
  while (!wave.empty()) {
    next.clear();
    for (size_t i : wave) {
      int32_t count = 0;
      while (element_neighbor_list_(all[i].index, all[i].cls, pairs, count) != 0)
        pairs.resize(2 * pairs.size());
      for (int32_t j = 0; j < count; ++j) {
        const int64_t p = position(pairs[2 * j], pairs[2 * j + 1]);
        if (p < 0 || selected[static_cast<size_t>(p)] != 0) continue;
        selected[static_cast<size_t>(p)] = 1;
        next.push_back(static_cast<size_t>(p));
      }
    }
    std::swap(wave, next);
  }
  std::vector<Listed> out;
  for (size_t i = 0; i < all.size(); ++i)
    if (selected[i] != 0) out.push_back(all[i]);
  return out;
}

struct Grid {
  double umin = 0, umax = 0, vmin = 0, vmax = 0, du = 0, dv = 0;
  // Per occupancy cell the positions in the element list of the elements
  // whose plane box covers it, in list order.
  std::vector<std::vector<int32_t>> cell_elements;
  // Axis-aligned box of each listed element (lower corner, upper corner).
  std::vector<std::array<double, 6>> boxes;
  int cell(double t, double lo, double span) const {
    return std::min(static_cast<int>(std::floor(kCells * (t - lo) / span)) + 1, kCells);
  }
};

Grid plane_grid(const std::vector<Listed>& list, const Command& c) {
  Grid g;
  g.umin = g.vmin = 1e300;
  g.umax = g.vmax = -1e300;
  std::vector<std::array<double, 4>> boxes(list.size());
  std::array<int32_t, 64> nodes{};
  for (size_t i = 0; i < list.size(); ++i) {
    const int32_t n = element_nodes_(list[i].index, list[i].cls, nodes);
    std::array<double, 4>& b = boxes[i];
    b = {1e300, -1e300, 1e300, -1e300};
    for (int32_t j = 0; j < n; ++j) {
      const double* x = node_x(nodes[j]);
      const double r[3] = {x[0] - c.origin[0], x[1] - c.origin[1], x[2] - c.origin[2]};
      const double u = dot3(r, c.x.data()), v = dot3(r, c.y.data());
      b = {std::min(b[0], u), std::max(b[1], u), std::min(b[2], v), std::max(b[3], v)};
    }
    g.umin = std::min(g.umin, b[0]), g.umax = std::max(g.umax, b[1]);
    g.vmin = std::min(g.vmin, b[2]), g.vmax = std::max(g.vmax, b[3]);
  }
  g.du = g.umax - g.umin;
  g.dv = g.vmax - g.vmin;
  g.boxes.resize(list.size());
  for (size_t i = 0; i < list.size(); ++i)
    element_bounding_box_(list[i].index, list[i].cls, g.boxes[i]);
  g.cell_elements.assign(kCells * kCells, {});
  if (!(g.du > 0.0 && g.dv > 0.0)) return g;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::array<double, 4>& b = boxes[i];
    for (int a = g.cell(b[0], g.umin, g.du); a <= g.cell(b[1], g.umin, g.du); ++a)
      for (int d = g.cell(b[2], g.vmin, g.dv); d <= g.cell(b[3], g.vmin, g.dv); ++d)
        g.cell_elements[static_cast<size_t>((a - 1) * kCells + d - 1)].push_back(
            static_cast<int32_t>(i));
  }
  return g;
}

// The first listed element that holds p (its box, then its parametric
// location) and its integration point nearest to p; false when none holds it.
bool locate(const std::vector<Listed>& list, const Grid& g, const std::vector<int32_t>& in_cell,
            const std::array<double, 3>& p, int32_t& element, int32_t& point) {
  for (int32_t i : in_cell) {
    const Listed& l = list[static_cast<size_t>(i)];
    const std::array<double, 6>& box = g.boxes[static_cast<size_t>(i)];
    if (p[0] < box[0] || p[0] > box[3] || p[1] < box[1] || p[1] > box[4] || p[2] < box[2] ||
        p[2] > box[5])
      continue;
    double xi[4] = {};
    parloc_(l.index, l.cls, p.data(), xi, kParlocTolerance);
    if (!point_inside_element(l.cls, xi)) continue;
    point = nearest_integration_point(l.index, l.cls, p);
    element = i;
    return true;
  }
  return false;
}

}  // namespace

bool point_inside_element(int32_t cls, const double* xi) {
  if (is_hexahedron(cls))
    return std::max(std::max(std::fabs(xi[0]), std::fabs(xi[1])), std::fabs(xi[2])) <= 1.0;
  if (is_tetrahedron(cls)) {
    for (int i = 0; i < 4; ++i)
      if (!(xi[i] >= 0.0 && xi[i] <= 1.0)) return false;
    return true;
  }
  // Prisms: triangle coordinates and the axial coordinate.
  return std::min(std::min(xi[0], xi[1]), xi[2]) >= 0.0 && std::fabs(xi[3]) <= 1.0;
}

int32_t nearest_integration_point(int32_t e, int32_t cls, const std::array<double, 3>& p) {
  double best = 1e20;
  int32_t point = 0;
  for (int32_t g = 1; g <= kClassPoints[cls]; ++g) {
    std::array<double, 3> x{};
    ip_coord_(e, cls, g, x);
    const double r[3] = {x[0] - p[0], x[1] - p[1], x[2] - p[2]};
    const double dist = std::sqrt(dot3(r, r));
    if (dist < best) best = dist, point = g;
  }
  return point;
}

int32_t merge_sampling_records(slot::I records, int64_t first, int64_t count) {
  auto word = [&](int64_t r, int w) -> int32_t& { return db_at(records, 4 * (r - 1) + w); };
  auto key = [&](int64_t r) { return std::array<int32_t, 3>{word(r, 1), word(r, 2), word(r, 3)}; };
  std::vector<int64_t> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), first);
  std::stable_sort(order.begin(), order.end(),
                   [&](int64_t a, int64_t b) { return key(a) < key(b); });
  for (size_t i = 0; i < order.size();) {
    size_t j = i + 1;
    while (j < order.size() && key(order[j]) == key(order[i])) word(order[j++], 4) = 0;
    word(order[i], 4) = static_cast<int32_t>(j - i);
    i = j;
  }
  int64_t kept = 0;
  for (int64_t r = first; r < first + count; ++r) {
    if (word(r, 4) == 0) continue;
    const int64_t to = first + kept++;
    for (int w = 1; w <= 4; ++w) word(to, w) = word(r, w);
  }
  for (int64_t r = first + kept; r < first + count; ++r)
    for (int w = 1; w <= 4; ++w) word(r, w) = 0;
  return static_cast<int32_t>(kept);
}

int32_t sampling_point_section(int32_t k, int32_t s, const Command& c, int32_t pass, Counts& n) {
  int_word(s, kPointFirst) = n.records + 1;
  const std::vector<Listed> all = candidates(c);
  if (all.empty()) {
    if (c.radius == 0.0) error0_(kw, k, c.card, 4, kMsgTooFewNodesNearOrigin, 1);
    error0_(kw, k, c.card, 5, kMsgTooSmallRadius, 1);
  }
  const std::vector<Listed> list = c.radius == 0.0 ? connected_to_seed(all, c) : all;
  const Grid g = plane_grid(list, c);
  // A cut without extent in the plane can hold no point.
  if (!(g.du > 0.0 && g.dv > 0.0))
    error1_(kw, k, c.card, 4, kMsgTooFewNodesNearOrigin, 1, c.id, 0, 0);
  double h = std::sqrt(g.du * g.dv / c.points);
  if (pass == 1 && c.max_spacing != 0.0 && h > c.max_spacing) h = c.max_spacing;
  if (pass == 2) h = real_word(s, kSpacing);
  int64_t count = 0, nu = 0, nv = 0;
  for (int refinement = 0;; ++refinement) {
    nu = static_cast<int64_t>(std::floor(g.du / h)) + 2;
    nv = static_cast<int64_t>(std::floor(g.dv / h)) + 2;
    count = 0;
    for (int64_t i = 0; i < nu; ++i) {
      const double fu = static_cast<float>(i) / static_cast<float>(nu - 1);
      const double u = g.umin + fu * g.du;
      const int cu = g.cell(u, g.umin, g.du);
      for (int64_t j = 0; j < nv; ++j) {
        const double fv = static_cast<float>(j) / static_cast<float>(nv - 1);
        const double v = g.vmin + fv * g.dv;
        const auto& in_cell =
            g.cell_elements[static_cast<size_t>((cu - 1) * kCells + g.cell(v, g.vmin, g.dv) - 1)];
        if (in_cell.empty()) continue;
        const std::array<double, 3> p = {c.origin[0] + u * c.x[0] + v * c.y[0],
                                         c.origin[1] + u * c.x[1] + v * c.y[1],
                                         c.origin[2] + u * c.x[2] + v * c.y[2]};
        int32_t at = 0, point = 0;
        if (!locate(list, g, in_cell, p, at, point)) continue;
        ++count;
        if (pass == 2) {
          const int64_t r = 4 * (n.records + count - 1);
          db_at(slot::ip_section_ip, r + 1) = list[static_cast<size_t>(at)].index;
          db_at(slot::ip_section_ip, r + 2) = list[static_cast<size_t>(at)].cls;
          db_at(slot::ip_section_ip, r + 3) = point;
          db_at(slot::ip_section_ip, r + 4) = 1;
        }
      }
    }
    real_word(s, kSpacing) = h;
    if (count >= c.points) break;
    // A cut whose elements take too few points (prisms alone under the old
    // rule, or a mesh finer than any grid) would refine without end.
    if (refinement >= kMaxRefinements || pass == 2)
      error1_(kw, k, c.card, 7, kMsgTooFewNodesNearOrigin, 1, c.id, 0, 0);
    const double rho = std::sqrt(static_cast<float>(static_cast<double>(count) / c.points));
    h = rho > 0.2 ? 0.9 * rho * h : 0.18 * h;
  }
  int32_t kept = 0;
  if (pass == 2) kept = merge_sampling_records(slot::ip_section_ip, n.records + 1, count);
  n.records += static_cast<int32_t>(count);
  int_word(s, kPointFirst + 1) = n.records;
  const float cells = static_cast<float>(nu - 1) * static_cast<float>(nv - 1);
  real_word(s, kPointArea) = g.du * g.dv / cells;
  return kept;
}

}  // namespace sections
