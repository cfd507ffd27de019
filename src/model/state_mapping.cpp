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
#include "tables_internal.h"

namespace {

// Limits the table of flagged variables in map_command. History variables above it are still
// mapped, but by copying from the nearest point.
constexpr int32_t kMaxHistory = 200;
constexpr int32_t kCreepType = 24;

// Elements count from 1 within their class, so an element is known only by both numbers.
struct Pair {
  int32_t e, cls;
};

// An element is listed in each bucket that its bounding box touches, so a search needs to look at
// one bucket only. With start = {0, 2, 2, 5}, bucket 1 holds list[0] and list[1], bucket 2 is
// empty and bucket 3 holds list[2] to list[4].
struct Grid {
  double lo[3]{}, len[3]{};
  int32_t n[3]{1, 1, 1};
  std::vector<int32_t> start;  // first pair of bucket b at start[b - 1], end at start[b]
  std::vector<Pair> list;
  int32_t bucket(const double* x) const {
    int32_t ijk[3];
    for (int d = 0; d < 3; ++d) {
      // With lo = 0, len = 10 and n = 5, x = 7 gives 3.5 and so cell 3. Points outside the box go
      // to the nearest border cell, and a direction without length has only cell 0.
      const double t = len[d] > 0.0 ? (x[d] - lo[d]) / len[d] * n[d] : 0.0;
      const double f = std::floor(t);
      ijk[d] = f < 0.0 ? 0 : f >= n[d] ? n[d] - 1 : static_cast<int32_t>(f);
    }
    // Buckets count from 1 with the first direction running fastest: n = {4, 3, 2} and cell {1, 2,
    // 1} give 1 + 1 + 4 * (2 + 3 * 1) = 22.
    return 1 + ijk[0] + n[0] * (ijk[1] + n[1] * ijk[2]);
  }
  std::span<const Pair> members(const double* x) const {
    const int32_t b = bucket(x);
    return {list.data() + start[static_cast<size_t>(b - 1)],
            static_cast<size_t>(start[static_cast<size_t>(b)] - start[static_cast<size_t>(b - 1)])};
  }
};

double node_coord(int32_t node, int d) {
  return db_at(slot::ip_node_coord, 3LL * (node - 1) + 1 + d);
}

Grid make_grid(const std::vector<Pair>& sources) {
  Grid g;
  // The box spans all nodes of the model, not just those of the sources, so that target points
  // fall into it as well.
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
    // The margin is added on both sides, as len is taken from the lowered lo: an extent from 0 to
    // 100 that is also the largest gives lo = -0.1 and len = 100.2. A flat direction thus still
    // gets a small length, and the volume is zero only if the whole model is a single point.
    g.lo[d] -= 0.001 * largest;
    g.len[d] = hi[d] - g.lo[d] + 0.001 * largest;
  }
  const double count = static_cast<double>(sources.size());
  const double volume = g.len[0] * g.len[1] * g.len[2];
  // Aims at about one bucket per source with cells of nearly equal sides: 1000 sources in a box of
  // 10 by 10 by 10 give a density of 1 and ten cells in each direction.
  const double density = volume > 0.0 ? std::cbrt(count / volume) : 0.0;
  for (int d = 0; d < 3; ++d)
    g.n[d] = std::max<int32_t>(1, static_cast<int32_t>(std::lround(g.len[d] * density)));
  // Rounding can give more buckets than sources. The directions with the most cells then lose one
  // each until the product fits: 10 sources with {3, 2, 2} = 12 buckets become {2, 2, 2} = 8.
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
    // The two corners of the box give the first and last cell in each direction, taken back out of
    // the bucket number. With n = {4, 3, 2}, bucket 22 becomes 21, and 21 % 4 = 1, (21 / 4) % 3 =
    // 2 and 21 / 12 = 1 give cell {1, 2, 1}.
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
  // One write position per bucket, starting at its first entry. The loops use the same ranges as
  // the count above, so each bucket is filled exactly. Sources keep their order inside a bucket,
  // and find_source relies on that order to settle ties.
  std::vector<int32_t> next(g.start.begin(), g.start.end() - 1);
  for (size_t s = 0; s < sources.size(); ++s) {
    const auto& r = ranges[s];
    for (int32_t k = r[2]; k <= r[5]; ++k)
      for (int32_t j = r[1]; j <= r[4]; ++j)
        for (int32_t i = r[0]; i <= r[3]; ++i)
          g.list[static_cast<size_t>(next[static_cast<size_t>(i + g.n[0] * (j + g.n[1] * k))]++)] =
              sources[s];
  }
  return g;
}

double outside_distance(int32_t cls, const std::array<double, 4>& xi) {
  // The result is 0 inside or on the border, otherwise the largest overshoot in parametric units:
  // a hexahedron point (1.2, 0, -0.5) gives 0.2. Tetrahedra have four coordinates from 0 to 1; the
  // remaining classes have three of these and a fourth from -1 to 1.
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
  // For tetrahedra and prisms the dependent coordinate is computed last, so that the sum stays 1
  // after clamping. The prism point (0.6, -0.1, 0.5, 1.3) becomes (0.6, 0, 0.4, 1).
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
bool find_source(const Grid& g, const double* x, double limit, bool stop_inside, Pair& best,
                 std::array<double, 4>& best_xi) {
  double least = limit;
  bool found = false;
  for (const Pair& s : g.members(x)) {
    std::array<double, 4> xi{};
    parloc_(s.e, s.cls, x, xi.data(), 1e-6);
    const double d = outside_distance(s.cls, xi);
    if (d < least) {
      least = d, best = s, best_xi = xi, found = true;
      // The exact comparison works because outside_distance starts from 0.0 and only ever raises
      // it, so a point inside gives just that value.
      if (stop_inside && d == 0.0) break;
    }
  }
  return found;
}

// Source and target are internal part indices. The four switches act only when they are 1, and an
// axis other than 1 to 3 leaves all directions with the same weight.
struct Command {
  int32_t source = 0, target = 0, velocities = 0, stress = 0, history = 0, tensors = 0, axis = 0;
};

void map_command(const Command& c, std::span<double> velo) {
  // The weight applies to squared differences, so distance along the chosen axis counts double.
  // With axis 3, a point 1 away along the axis scores 4 and loses to one 1.5 away across it, which
  // scores 2.25.
  const double weight[3] = {c.axis == 1 ? 4.0 : 1.0, c.axis == 2 ? 4.0 : 1.0,
                            c.axis == 3 ? 4.0 : 1.0};
  const int32_t source_type = part_mtype_(c.source);
  const int32_t nsv = source_type >= 1 ? number_of_state_variables_[source_type - 1] : 0;
  std::array<char, kMaxHistory + 1> flagged{};
  if (source_type >= 1) {
    // Marks the history variables to be interpolated instead of copied. A location of 0 or one
    // beyond the table marks nothing.
    for (int32_t slot : {location_of_plastic_strain_level_[source_type - 1],
                         location_of_temperature_[source_type - 1]})
      if (slot > 0 && slot <= kMaxHistory) flagged[static_cast<size_t>(slot)] = 1;
    if (source_type == kCreepType) flagged[2] = 1;
  }
  // Sources and nodal averages of their history.
  std::vector<Pair> sources;
  const int32_t nodes = ig(kNodeCount);
  // Each node has a row of width values, with variable t of node n at width * n + t - 1; row 0 is
  // unused. At least one column is kept, so the row length is not zero for a material without
  // history variables.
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
      // Only corner nodes collect values, as the interpolation later uses corner shape functions.
      // Corner k takes the value of point k, except that in kTetl point 1 serves all corners.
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
    // A node that received 0.1, 0.2 and 0.3 from three elements ends with 0.2. Nodes that no
    // source touches are divided by 1 and stay at zero.
    const double div = counts[static_cast<size_t>(n)] > 0 ? counts[static_cast<size_t>(n)] : 1.0;
    for (size_t t = 0; t < width; ++t) averages[width * static_cast<size_t>(n) + t] /= div;
  }
  const Grid grid = make_grid(sources);
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
    for (int32_t e = 1; e <= ig(kSolidCountFirst + cls - 1); ++e) {
      if (element_pid_(e, cls) != c.target) continue;
      const int32_t target_type = element_mat_type_(e, cls);
      const int32_t target_nsv = target_type >= 1 ? number_of_state_variables_[target_type - 1] : 0;
      for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
        std::array<double, 3> x{};
        ip_coord_(e, cls, p, x);
        Pair src{};
        std::array<double, 4> xi{};
        // Without a source in its bucket the point keeps the state it had. The large limit means
        // that otherwise some element is taken, even when the point lies well outside it.
        if (!find_source(grid, x.data(), 1e20, false, src, xi)) continue;
        int32_t nearest = 1;
        double least = 1e20;
        // Only the points of the chosen element compete, even if a point of a neighbour lies
        // closer. On equal distance the lower point number stays.
        for (int32_t q = 1; q <= kClassPoints[src.cls]; ++q) {
          std::array<double, 3> y{};
          ip_coord_(src.e, src.cls, q, y);
          double d = 0.0;
          for (int k = 0; k < 3; ++k)
            d += weight[k] * (y[static_cast<size_t>(k)] - x[static_cast<size_t>(k)]) *
                 (y[static_cast<size_t>(k)] - x[static_cast<size_t>(k)]);
          if (d < least) least = d, nearest = q;
        }
        if (c.stress == 1) {
          std::array<double, 6> s{};
          get_stress_tensor_(src.e, src.cls, nearest, s);
          set_stress_tensor_(e, cls, p, s);
        }
        if (c.history == 1) {
          const int32_t source_nsv =
              number_of_state_variables_[element_mat_type_(src.e, src.cls) - 1];
          // Only the variables both types have: the source holds no more.
          const int32_t common = std::min(target_nsv, source_nsv);
          for (int32_t v = 1; v <= common; ++v) {
            double value = 0.0;
            // Interpolation needs a column in the averages, and these hold just the nsv variables
            // of the source part's material type. Flagged variables in kTetl elements and all
            // unflagged ones are copied from the nearest point.
            if (v <= kMaxHistory && flagged[static_cast<size_t>(v)] && src.cls != kTetl &&
                v <= nsv) {
              value = interpolate_mapped_value_(src.e, src.cls, xi, averages, width, v);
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
          // The same gradient is stored as the initial and as the current one, so the target
          // starts from the deformation of the source.
          set_deformation_gradient_(e, cls, p, f);
          get_strain_tensor_(src.e, src.cls, nearest, eps);
          set_strain_tensor_(e, cls, p, eps);
          get_umat_tensor_(src.e, src.cls, nearest, u);
          set_umat_tensor_(e, cls, p, u);
          get_rmat_tensor_(src.e, src.cls, nearest, r);
          set_rmat_tensor_(e, cls, p, r);
          // The initial volume is worked back from the current one through the volume strain, the
          // sum of the first three strain components. A volume of 2 with a sum of 0.01 gives 2 *
          // exp(-0.01), about 1.980.
          set_ip_initial_volume_(e, cls, p,
                                 ip_volume_(e, cls, p) * std::exp(-(eps[0] + eps[1] + eps[2])));
        }
      }
      if (c.velocities == 1) {
        list.fill(0);
        const int32_t nn = element_nodes_(e, cls, list);
        for (int32_t k = 0; k < nn; ++k) {
          const int32_t node = list[static_cast<size_t>(k)];
          if (node < 1) continue;
          const double x[3] = {node_coord(node, 0), node_coord(node, 1), node_coord(node, 2)};
          Pair src{};
          std::array<double, 4> xi{};
          // An element ten or more parametric units away is not taken, and the node then keeps its
          // velocity. The first element that holds the node ends the search, as no later one could
          // be better.
          if (!find_source(grid, x, 10.0, true, src, xi)) continue;
          // Clamping comes before the shape functions, so a node slightly outside takes the
          // velocity at the border of the element instead of one extrapolated beyond it.
          xi = clamped(src.cls, xi);
          std::array<double, kMaxElementNodes> shape{};
          element_sfun_(xi.data(), src.cls, shape.data());
          std::array<int32_t, kMaxElementNodes> snodes{};
          const int32_t sn = element_nodes_(src.e, src.cls, snodes);
          double v[3] = {0.0, 0.0, 0.0};
          for (int32_t j = 0; j < sn; ++j)
            for (int d = 0; d < 3; ++d)
              v[d] += shape[static_cast<size_t>(j)] *
                      velo[3 * static_cast<size_t>(snodes[static_cast<size_t>(j)] - 1) +
                           static_cast<size_t>(d)];
          for (int d = 0; d < 3; ++d)
            velo[3 * static_cast<size_t>(node - 1) + static_cast<size_t>(d)] = v[d];
        }
      }
    }
}

}  // namespace

double interpolate_mapped_value_(int32_t e, int32_t cls, std::span<const double, 4> xi,
                                 std::span<const double> averages, size_t width, int32_t v) {
  std::array<double, 4> pt = clamped(cls, {xi[0], xi[1], xi[2], xi[3]});
  // The averages exist only at corner nodes, so elements of higher order are evaluated with the
  // linear class of the same shape, whose shape functions match the corners one to one.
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
  // Commands run in their order and each writes its result at once, so a part that was the target
  // of one command can be the source of a later one and pass on the mapped state.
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
  // Without nodes there is no first velocity entry whose address could be taken for the span, so
  // this return must come before it.
  if (n == 0) return;
  init_mapping_1_(std::span<double>(&db_at(slot::ip_node_velo, 1), static_cast<size_t>(n)));
}
