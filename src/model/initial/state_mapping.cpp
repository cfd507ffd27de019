// "REMAP": the state of a source part carried onto the points and nodes of a
// target part in the same region. Source elements are sorted into a grid of
// buckets; each target point takes the least-outside source element of its
// bucket and copies (or, for plastic strain and temperature, interpolates
// from nodal averages) the state of that element's nearest point.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "initial_states.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_entry.h"
#include "shape_functions.h"
#include "model/tables/tables_internal.h"

namespace {

constexpr int32_t kMaxHistory = 200;
constexpr int32_t kCreepType = 24;

struct Pair {
  int32_t e, cls;
};

// Box of a source element's nodes, widened by 5 % of its largest edge, for
// the linear classes (whose elements lie inside their nodes' box); higher
// orders may bulge out of it and always pass.
struct Box {
  double lo[3], hi[3];
  bool may_hold(const double* x) const {
    return x[0] >= lo[0] && x[0] <= hi[0] && x[1] >= lo[1] && x[1] <= hi[1] && x[2] >= lo[2] &&
           x[2] <= hi[2];
  }
};

struct Grid {
  double lo[3]{}, len[3]{};
  int32_t n[3]{1, 1, 1};
  std::vector<int32_t> start;  // first pair of bucket b at start[b - 1], end at start[b]
  std::vector<Pair> list;
  std::vector<Box> boxes;  // parallel to list
  int32_t bucket(const double* x) const {
    int32_t ijk[3];
    for (int d = 0; d < 3; ++d) {
      const double t = len[d] > 0.0 ? (x[d] - lo[d]) / len[d] * n[d] : 0.0;
      const double f = std::floor(t);
      ijk[d] = f < 0.0 ? 0 : f >= n[d] ? n[d] - 1 : static_cast<int32_t>(f);
    }
    return 1 + ijk[0] + n[0] * (ijk[1] + n[1] * ijk[2]);
  }
  // Positions in list of the members of x's bucket: [first, end).
  std::pair<size_t, size_t> members(const double* x) const {
    const int32_t b = bucket(x);
    return {static_cast<size_t>(start[static_cast<size_t>(b - 1)]),
            static_cast<size_t>(start[static_cast<size_t>(b)])};
  }
};

double node_coord(int32_t node, int d) {
  return db_at(slot::ip_node_coord, 3LL * (node - 1) + 1 + d);
}

Grid make_grid(const std::vector<Pair>& sources) {
  Grid g;
  const int32_t nodes = ig(kNodeCount);
  double hi[3];
  for (int d = 0; d < 3; ++d) g.lo[d] = 1e300, hi[d] = -1e300;
  for (int32_t k = 1; k <= nodes; ++k)
    for (int d = 0; d < 3; ++d) {
      g.lo[d] = std::min(g.lo[d], node_coord(k, d));
      hi[d] = std::max(hi[d], node_coord(k, d));
    }
  double largest = 0.0;
  for (int d = 0; d < 3; ++d) largest = std::max(largest, hi[d] - g.lo[d]);
  for (int d = 0; d < 3; ++d) {
    g.lo[d] -= 0.001 * largest;
    g.len[d] = hi[d] - g.lo[d] + 0.001 * largest;
  }
  const double count = static_cast<double>(sources.size());
  const double volume = g.len[0] * g.len[1] * g.len[2];
  const double density = volume > 0.0 ? std::cbrt(count / volume) : 0.0;
  for (int d = 0; d < 3; ++d)
    g.n[d] = std::max<int32_t>(1, static_cast<int32_t>(std::lround(g.len[d] * density)));
  while (int64_t{g.n[0]} * g.n[1] * g.n[2] > std::max<int64_t>(1, sources.size())) {
    const int32_t top = std::max({g.n[0], g.n[1], g.n[2]});
    for (int d = 0; d < 3; ++d)
      if (g.n[d] == top) g.n[d] = std::max(1, g.n[d] - 1);
    if (top == 1) break;
  }
  const int64_t buckets = int64_t{g.n[0]} * g.n[1] * g.n[2];
  // Bucket ranges of each source element's box; the list is sized by count.
  std::vector<std::array<int32_t, 6>> ranges;
  ranges.reserve(sources.size());
  std::vector<Box> boxes;
  boxes.reserve(sources.size());
  std::vector<int32_t> counts(static_cast<size_t>(buckets) + 1, 0);
  std::array<int32_t, kMaxElementNodes> list{};
  for (const Pair& s : sources) {
    list.fill(0);
    const int32_t nn = element_nodes_(s.e, s.cls, list);
    double blo[3] = {1e300, 1e300, 1e300}, bhi[3] = {-1e300, -1e300, -1e300};
    for (int32_t k = 0; k < nn; ++k) {
      if (list[static_cast<size_t>(k)] < 1) continue;
      for (int d = 0; d < 3; ++d) {
        blo[d] = std::min(blo[d], node_coord(list[static_cast<size_t>(k)], d));
        bhi[d] = std::max(bhi[d], node_coord(list[static_cast<size_t>(k)], d));
      }
    }
    Box box{};
    const bool linear = s.cls == kTetl || s.cls == kHexl || s.cls == kPril;
    const double margin = 0.05 * std::max({bhi[0] - blo[0], bhi[1] - blo[1], bhi[2] - blo[2]});
    for (int d = 0; d < 3; ++d) {
      box.lo[d] = linear ? blo[d] - margin : -1e300;
      box.hi[d] = linear ? bhi[d] + margin : 1e300;
    }
    boxes.push_back(box);
    const int32_t a = g.bucket(blo) - 1, b = g.bucket(bhi) - 1;
    std::array<int32_t, 6> r{a % g.n[0], (a / g.n[0]) % g.n[1], a / (g.n[0] * g.n[1]),
                             b % g.n[0], (b / g.n[0]) % g.n[1], b / (g.n[0] * g.n[1])};
    ranges.push_back(r);
    for (int32_t k = r[2]; k <= r[5]; ++k)
      for (int32_t j = r[1]; j <= r[4]; ++j)
        for (int32_t i = r[0]; i <= r[3]; ++i)
          ++counts[static_cast<size_t>(i + g.n[0] * (j + g.n[1] * k))];
  }
  g.start.assign(static_cast<size_t>(buckets) + 1, 0);
  for (int64_t b = 0; b < buckets; ++b)
    g.start[static_cast<size_t>(b + 1)] =
        g.start[static_cast<size_t>(b)] + counts[static_cast<size_t>(b)];
  g.list.resize(static_cast<size_t>(g.start[static_cast<size_t>(buckets)]));
  g.boxes.resize(g.list.size());
  std::vector<int32_t> next(g.start.begin(), g.start.end() - 1);
  for (size_t s = 0; s < sources.size(); ++s) {
    const auto& r = ranges[s];
    for (int32_t k = r[2]; k <= r[5]; ++k)
      for (int32_t j = r[1]; j <= r[4]; ++j)
        for (int32_t i = r[0]; i <= r[3]; ++i) {
          const size_t at =
              static_cast<size_t>(next[static_cast<size_t>(i + g.n[0] * (j + g.n[1] * k))]++);
          g.list[at] = sources[s];
          g.boxes[at] = boxes[s];
        }
  }
  return g;
}

double outside_distance(int32_t cls, const std::array<double, 4>& xi) {
  double d = 0.0;
  if (is_tetrahedron(cls)) {
    for (double l : xi) d = std::max({d, -l, l - 1.0});
  } else if (is_hexahedron(cls)) {
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(xi[static_cast<size_t>(k)]) - 1.0);
  } else {
    for (int k = 0; k < 3; ++k)
      d = std::max({d, -xi[static_cast<size_t>(k)], xi[static_cast<size_t>(k)] - 1.0});
    d = std::max(d, std::abs(xi[3]) - 1.0);
  }
  return d;
}

std::array<double, 4> clamped(int32_t cls, std::array<double, 4> xi) {
  if (is_tetrahedron(cls)) {
    for (int k = 0; k < 3; ++k)
      xi[static_cast<size_t>(k)] = std::clamp(xi[static_cast<size_t>(k)], 0.0, 1.0);
    xi[3] = 1.0 - xi[0] - xi[1] - xi[2];
  } else if (is_hexahedron(cls)) {
    for (int k = 0; k < 3; ++k)
      xi[static_cast<size_t>(k)] = std::clamp(xi[static_cast<size_t>(k)], -1.0, 1.0);
  } else {
    xi[0] = std::clamp(xi[0], 0.0, 1.0);
    xi[1] = std::clamp(xi[1], 0.0, 1.0);
    xi[2] = 1.0 - xi[0] - xi[1];
    xi[3] = std::clamp(xi[3], -1.0, 1.0);
  }
  return xi;
}

// Least-outside source element of the bucket of x (first wins ties), with
// its parametric point; limit: elements at or beyond it are not taken;
// stop_inside: the first element that holds x ends the search.
//
// Outside distances are never negative, so the first member that holds x
// (distance 0) can no longer be replaced. A first pass therefore locates x
// only in the members whose widened box holds it, in bucket order: a member
// whose box misses x lies clearly outside and cannot have distance 0. When
// that pass finds a holder it is the answer of the full search; otherwise the
// full search runs over every member, reusing the points already located.
bool find_source(const Grid& g, const double* x, double limit, bool stop_inside, Pair& best,
                 std::array<double, 4>& best_xi) {
  const auto [first, end] = g.members(x);
  // Parametric points of the first pass, kept for the full search.
  constexpr size_t kKept = 32;
  std::array<std::array<double, 4>, kKept> kept;
  std::array<bool, kKept> located{};
  for (size_t m = first; m < end; ++m) {
    if (!g.boxes[m].may_hold(x)) continue;
    const Pair& s = g.list[m];
    std::array<double, 4> xi{};
    parloc_(s.e, s.cls, x, xi.data(), 1e-6);
    if (outside_distance(s.cls, xi) == 0.0 && limit > 0.0) {
      best = s, best_xi = xi;
      return true;
    }
    if (m - first < kKept) kept[m - first] = xi, located[m - first] = true;
  }
  double least = limit;
  bool found = false;
  for (size_t m = first; m < end; ++m) {
    const Pair& s = g.list[m];
    std::array<double, 4> xi{};
    if (m - first < kKept && located[m - first]) {
      xi = kept[m - first];
    } else {
      parloc_(s.e, s.cls, x, xi.data(), 1e-6);
    }
    const double d = outside_distance(s.cls, xi);
    if (d < least) {
      least = d, best = s, best_xi = xi, found = true;
      if (stop_inside && d == 0.0) break;
    }
  }
  return found;
}

// Positions of the integration points of the last source element asked for
// (the points of one target element mostly fall into the same source element).
struct SourcePoints {
  Pair element{0, 0};
  std::array<std::array<double, 3>, kMaxIntegrationPoints> x{};
  const std::array<double, 3>& at(const Pair& s, int32_t q) {
    if (s.e != element.e || s.cls != element.cls) {
      element = s;
      for (int32_t k = 1; k <= kClassPoints[s.cls]; ++k)
        ip_coord_(s.e, s.cls, k, x[static_cast<size_t>(k - 1)]);
    }
    return x[static_cast<size_t>(q - 1)];
  }
};

struct Command {
  int32_t source = 0, target = 0, velocities = 0, stress = 0, history = 0, tensors = 0, axis = 0;
};

// What one command maps, shared by the points of all target elements.
struct MapContext {
  const Command& c;
  const Grid& grid;
  const std::vector<double>& averages;
  size_t width;
  int32_t nsv;
  const std::array<char, kMaxHistory + 1>& flagged;
  const double (&weight)[3];
};

// The points of target element t take the state of the nearest point of
// their least-outside source element.
void map_points(const MapContext& m, const Pair& t, SourcePoints& cache) {
  const int32_t e = t.e, cls = t.cls;
  const Command& c = m.c;
  const int32_t target_type = element_mat_type_(e, cls);
  const int32_t target_nsv = target_type >= 1 ? number_of_state_variables_[target_type - 1] : 0;
  for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
    std::array<double, 3> x{};
    ip_coord_(e, cls, p, x);
    Pair src{};
    std::array<double, 4> xi{};
    if (!find_source(m.grid, x.data(), 1e20, false, src, xi)) continue;
    int32_t nearest = 1;
    double least = 1e20;
    for (int32_t q = 1; q <= kClassPoints[src.cls]; ++q) {
      const std::array<double, 3>& y = cache.at(src, q);
      double d = 0.0;
      for (int k = 0; k < 3; ++k)
        d += m.weight[k] * (y[static_cast<size_t>(k)] - x[static_cast<size_t>(k)]) *
             (y[static_cast<size_t>(k)] - x[static_cast<size_t>(k)]);
      if (d < least) least = d, nearest = q;
    }
    if (c.stress == 1) {
      std::array<double, 6> s{};
      get_stress_tensor_(src.e, src.cls, nearest, s);
      set_stress_tensor_(e, cls, p, s);
    }
    if (c.history == 1) {
      const int32_t source_nsv = number_of_state_variables_[element_mat_type_(src.e, src.cls) - 1];
      // Only the variables both types have: the source holds no more.
      const int32_t common = std::min(target_nsv, source_nsv);
      for (int32_t v = 1; v <= common; ++v) {
        double value = 0.0;
        if (v <= kMaxHistory && m.flagged[static_cast<size_t>(v)] && src.cls != kTetl &&
            v <= m.nsv) {
          value = interpolate_mapped_value_(src.e, src.cls, xi, m.averages, m.width, v);
        } else {
          get_history_variable_(src.e, src.cls, nearest, v, value);
        }
        store_history_variable_(e, cls, p, v, value);
      }
    }
    if (c.tensors == 1) {
      std::array<double, 9> f{}, r{};
      std::array<double, 6> eps{}, u{};
      get_deformation_gradient_(src.e, src.cls, nearest, f);
      set_init_deformation_gradient_(e, cls, p, f);
      set_deformation_gradient_(e, cls, p, f);
      get_strain_tensor_(src.e, src.cls, nearest, eps);
      set_strain_tensor_(e, cls, p, eps);
      get_umat_tensor_(src.e, src.cls, nearest, u);
      set_umat_tensor_(e, cls, p, u);
      get_rmat_tensor_(src.e, src.cls, nearest, r);
      set_rmat_tensor_(e, cls, p, r);
      set_ip_initial_volume_(e, cls, p,
                             ip_volume_(e, cls, p) * std::exp(-(eps[0] + eps[1] + eps[2])));
    }
  }
}

// Velocity of a node from the source element that holds it (false: none
// within an outside distance of 10).
bool source_velocity(const Grid& grid, int32_t node, std::span<const double> velo, double* v) {
  const double x[3] = {node_coord(node, 0), node_coord(node, 1), node_coord(node, 2)};
  Pair src{};
  std::array<double, 4> xi{};
  if (!find_source(grid, x, 10.0, true, src, xi)) return false;
  xi = clamped(src.cls, xi);
  std::array<double, kMaxElementNodes> shape{};
  element_sfun_(xi.data(), src.cls, shape.data());
  std::array<int32_t, kMaxElementNodes> snodes{};
  const int32_t sn = element_nodes_(src.e, src.cls, snodes);
  v[0] = v[1] = v[2] = 0.0;
  for (int32_t j = 0; j < sn; ++j)
    for (int d = 0; d < 3; ++d)
      v[d] += shape[static_cast<size_t>(j)] *
              velo[3 * static_cast<size_t>(snodes[static_cast<size_t>(j)] - 1) +
                   static_cast<size_t>(d)];
  return true;
}

// Target node velocities, node by node of the target elements in order. When
// no target node is a node of a source element, every velocity read is an
// original one and each node's result is the same whenever it is computed:
// the distinct nodes are then mapped once each, in parallel.
void map_velocities(const Grid& grid, const std::vector<Pair>& targets,
                    const std::vector<Pair>& sources, std::span<double> velo) {
  const int32_t nodes = ig(kNodeCount);
  std::vector<char> in_source(static_cast<size_t>(nodes) + 1, 0),
      seen(static_cast<size_t>(nodes) + 1, 0);
  std::array<int32_t, kMaxElementNodes> list{};
  for (const Pair& s : sources) {
    list.fill(0);
    const int32_t nn = element_nodes_(s.e, s.cls, list);
    for (int32_t k = 0; k < nn; ++k)
      if (list[static_cast<size_t>(k)] > 0)
        in_source[static_cast<size_t>(list[static_cast<size_t>(k)])] = 1;
  }
  std::vector<int32_t> order;
  bool shared = false;
  for (const Pair& t : targets) {
    list.fill(0);
    const int32_t nn = element_nodes_(t.e, t.cls, list);
    for (int32_t k = 0; k < nn; ++k) {
      const int32_t node = list[static_cast<size_t>(k)];
      if (node < 1) continue;
      shared = shared || in_source[static_cast<size_t>(node)] != 0;
      if (seen[static_cast<size_t>(node)] != 0) continue;
      seen[static_cast<size_t>(node)] = 1;
      order.push_back(node);
    }
  }
  if (shared) {
    for (const Pair& t : targets) {
      list.fill(0);
      const int32_t nn = element_nodes_(t.e, t.cls, list);
      for (int32_t k = 0; k < nn; ++k) {
        const int32_t node = list[static_cast<size_t>(k)];
        double v[3];
        if (node < 1 || !source_velocity(grid, node, velo, v)) continue;
        for (int d = 0; d < 3; ++d)
          velo[3 * static_cast<size_t>(node - 1) + static_cast<size_t>(d)] = v[d];
      }
    }
    return;
  }
  // Results go to a buffer first: velo is read throughout.
  const int64_t count = static_cast<int64_t>(order.size());
  std::vector<double> result(3 * order.size(), 0.0);
  std::vector<char> found(order.size(), 0);
#pragma omp parallel for schedule(dynamic, 64)
  for (int64_t j = 0; j < count; ++j)
    found[static_cast<size_t>(j)] = source_velocity(grid, order[static_cast<size_t>(j)], velo,
                                                    &result[3 * static_cast<size_t>(j)])
                                        ? 1
                                        : 0;
  for (size_t j = 0; j < order.size(); ++j)
    if (found[j] != 0)
      for (size_t d = 0; d < 3; ++d)
        velo[3 * static_cast<size_t>(order[j] - 1) + d] = result[3 * j + d];
}

void map_command(const Command& c, std::span<double> velo) {
  const double weight[3] = {c.axis == 1 ? 4.0 : 1.0, c.axis == 2 ? 4.0 : 1.0,
                            c.axis == 3 ? 4.0 : 1.0};
  const int32_t source_type = part_mtype_(c.source);
  const int32_t nsv = source_type >= 1 ? number_of_state_variables_[source_type - 1] : 0;
  std::array<char, kMaxHistory + 1> flagged{};
  if (source_type >= 1) {
    for (int32_t slot : {location_of_plastic_strain_level_[source_type - 1],
                         location_of_temperature_[source_type - 1]})
      if (slot > 0 && slot <= kMaxHistory) flagged[static_cast<size_t>(slot)] = 1;
    if (source_type == kCreepType) flagged[2] = 1;
  }
  // Sources and nodal averages of their history.
  std::vector<Pair> sources;
  const int32_t nodes = ig(kNodeCount);
  const size_t width = static_cast<size_t>(std::max(nsv, 1));
  std::vector<int32_t> counts(static_cast<size_t>(nodes) + 1, 0);
  std::vector<double> averages(width * (static_cast<size_t>(nodes) + 1), 0.0);
  std::array<int32_t, kMaxElementNodes> list{};
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
    for (int32_t e = 1; e <= ig(kSolidCountFirst + cls - 1); ++e) {
      if (element_pid_(e, cls) != c.source) continue;
      sources.push_back({e, cls});
      list.fill(0);
      element_nodes_(e, cls, list);
      for (int32_t k = 1; k <= kClassCorners[cls]; ++k) {
        const int32_t node = list[static_cast<size_t>(k - 1)];
        if (node < 1) continue;
        ++counts[static_cast<size_t>(node)];
        for (int32_t t = 1; t <= nsv; ++t) {
          double v = 0.0;
          get_history_variable_(e, cls, cls == kTetl ? 1 : k, t, v);
          averages[width * static_cast<size_t>(node) + static_cast<size_t>(t - 1)] += v;
        }
      }
    }
  // A source without solid elements changes nothing.
  if (sources.empty()) return;
  for (int32_t n = 1; n <= nodes; ++n) {
    const double div = counts[static_cast<size_t>(n)] > 0 ? counts[static_cast<size_t>(n)] : 1.0;
    for (size_t t = 0; t < width; ++t) averages[width * static_cast<size_t>(n) + t] /= div;
  }
  const Grid grid = make_grid(sources);
  std::vector<Pair> targets;
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
    for (int32_t e = 1; e <= ig(kSolidCountFirst + cls - 1); ++e)
      if (element_pid_(e, cls) == c.target) targets.push_back({e, cls});
  // Storing initial gradients may create their arrays (the database grows):
  // done here, before any thread holds a position in it.
  if (c.tensors == 1)
    for (const Pair& t : targets) ensure_ini_fmat_(t.cls);
  const MapContext ctx{c, grid, averages, width, nsv, flagged, weight};
  // Each target point reads only source state, so the points map in parallel,
  // unless the target is the source itself (its points would read written ones).
  const int64_t count = static_cast<int64_t>(targets.size());
  if (c.source != c.target) {
#pragma omp parallel
    {
      SourcePoints cache;
#pragma omp for schedule(dynamic, 16)
      for (int64_t t = 0; t < count; ++t) map_points(ctx, targets[static_cast<size_t>(t)], cache);
    }
  } else {
    SourcePoints cache;
    for (const Pair& t : targets) map_points(ctx, t, cache);
  }
  if (c.velocities == 1) map_velocities(grid, targets, sources, velo);
}

}  // namespace

double interpolate_mapped_value_(int32_t e, int32_t cls, std::span<const double, 4> xi,
                                 std::span<const double> averages, size_t width, int32_t v) {
  std::array<double, 4> pt = clamped(cls, {xi[0], xi[1], xi[2], xi[3]});
  int32_t linear = kHexl;
  if (is_tetrahedron(cls)) linear = kTetl;
  if (is_prism(cls)) {
    linear = kPril;
    // priq and pric number their corners against pril (node 1 at L1 = 1).
    if (cls == kPriq || cls == kPric) std::swap(pt[0], pt[2]);
  }
  std::array<double, 8> shape{};
  element_sfun_(pt.data(), linear, shape.data());
  std::array<int32_t, kMaxElementNodes> list{};
  element_nodes_(e, cls, list);
  double value = 0.0;
  for (int32_t k = 0; k < kClassCorners[cls]; ++k)
    value += shape[static_cast<size_t>(k)] *
             averages[width * static_cast<size_t>(list[static_cast<size_t>(k)]) +
                      static_cast<size_t>(v - 1)];
  return value;
}

void init_mapping_1_(std::span<double> velo) {
  constexpr int32_t kw = kKeywordRemap;
  for (int32_t k = 1; k <= keyword_command_count(kw); ++k) {
    Command c;
    const int32_t source_id = tables::int_word(kw, k, 2), target_id = tables::int_word(kw, k, 3);
    c.source = part_u2i_(source_id, 0);
    if (c.source == 0) error1_(kw, k, 2, 1, kMsgInvalidPartId, 1, source_id, 0, 0);
    c.target = part_u2i_(target_id, 0);
    if (c.target == 0) error1_(kw, k, 2, 2, kMsgInvalidPartId, 1, target_id, 0, 0);
    c.velocities = tables::int_word(kw, k, 4);
    c.stress = tables::int_word(kw, k, 5);
    c.history = tables::int_word(kw, k, 6);
    c.tensors = tables::int_word(kw, k, 7);
    c.axis = tables::int_word(kw, k, 9);
    map_command(c, velo);
  }
}

void init_mapping_() {
  const int64_t n = 3LL * ig(kNodeCount);
  if (n == 0) return;
  init_mapping_1_(std::span<double>(&db_at(slot::ip_node_velo, 1), static_cast<size_t>(n)));
}
