// State mapping after a slab cut: the old integration-point states of the
// elements around kept nodes are averaged to their corner nodes; every
// integration point of those elements, at its position in the cut geometry,
// is located in the old element that contains it (or comes closest) through
// a bucket grid, and takes the linear interpolation of the corner averages.
//
// Only elements of the cut part's material take part, as sources and as
// targets: the nodal records hold that material's history layout, which an
// element of another material could not read or write.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "material_layout.h"
#include "mesh/trim/trim_slab.h"
#include "mesh_access.h"
#include "shape_functions.h"

namespace {

struct Marked {
  int32_t e, c;
};

// Linear family of a class: shape-function code and the outside measure.
int32_t linear_code(int32_t c) {
  return is_tetrahedron(c) ? kTetl : (is_hexahedron(c) ? kHexl : kPril);
}

double outside_measure(int32_t c, const double* xi) {
  double m = 0.0;
  if (is_tetrahedron(c)) {
    for (int k = 0; k < 4; ++k) m = std::max({m, -xi[k], xi[k] - 1.0});
  } else if (is_hexahedron(c)) {
    for (int k = 0; k < 3; ++k) m = std::max(m, std::fabs(xi[k]) - 1.0);
  } else {
    for (int k = 0; k < 3; ++k) m = std::max({m, -xi[k], xi[k] - 1.0});
    m = std::max(m, std::fabs(xi[3]) - 1.0);
  }
  return m;
}

void clamp_into(int32_t c, double* xi) {
  if (is_tetrahedron(c)) {
    for (int k = 0; k < 3; ++k) xi[k] = std::clamp(xi[k], 0.0, 1.0);
    xi[3] = 1.0 - xi[0] - xi[1] - xi[2];
  } else if (is_hexahedron(c)) {
    for (int k = 0; k < 3; ++k) xi[k] = std::clamp(xi[k], -1.0, 1.0);
  } else {
    for (int k = 0; k < 2; ++k) xi[k] = std::clamp(xi[k], 0.0, 1.0);
    xi[2] = 1.0 - xi[0] - xi[1];
    xi[3] = std::clamp(xi[3], -1.0, 1.0);
  }
}

const int32_t* element_node_ptr(int32_t e, int32_t c) {
  return &db_at(class_arrays(c).node, int64_t{kClassNodes[c]} * (e - 1) + 1);
}

// Natural coordinates of the hexl corners and the tetl corners' volume
// coordinate (the index of the 1 in each corner's point).
struct LinearCorners {
  double hex[8][3];
  int tet[4];
};
const LinearCorners& linear_corners() {
  static const LinearCorners c = [] {
    LinearCorners t{};
    for (int k = 0; k < 8; ++k) {
      double pt[4] = {0, 0, 0, 0};
      solid_node_point_(kHexl, k + 1, pt);
      for (int a = 0; a < 3; ++a) t.hex[k][a] = pt[a];
    }
    for (int k = 0; k < 4; ++k) {
      double pt[4] = {0, 0, 0, 0};
      solid_node_point_(kTetl, k + 1, pt);
      t.tet[k] = static_cast<int>(std::max_element(pt, pt + 4) - pt);
    }
    return t;
  }();
  return c;
}

bool solve3(const double (&a)[3][3], const double* r, double* d) {
  const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1], c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2],
               c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  if (!(std::fabs(det) > 0.0)) return false;
  const double inv[3][3] = {{c00, a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][1] * a[1][2] - a[0][2] * a[1][1]},
                            {c01, a[0][0] * a[2][2] - a[0][2] * a[2][0], a[0][2] * a[1][0] - a[0][0] * a[1][2]},
                            {c02, a[0][1] * a[2][0] - a[0][0] * a[2][1], a[0][0] * a[1][1] - a[0][1] * a[1][0]}};
  for (int i = 0; i < 3; ++i) d[i] = (inv[i][0] * r[0] + inv[i][1] * r[1] + inv[i][2] * r[2]) / det;
  return true;
}

// The parametric point of x in a tetl (an exact solve) or hexl element
// (Newton's method on the trilinear map, converged to round-off): the
// general search stops at a coarse tolerance, too coarse to carry a field
// linearly. False where the solve fails, for the general search to take.
bool locate_linear(int32_t c, const int32_t* en, std::span<const double> coord, const double* x,
                   double* xi) {
  const LinearCorners& lc = linear_corners();
  const auto p = [&](int k) { return &coord[3 * static_cast<size_t>(en[k] - 1)]; };
  if (c == kTetl) {
    double a[3][3], r[3], l[3];
    for (int i = 0; i < 3; ++i) {
      for (int k = 1; k < 4; ++k) a[i][k - 1] = p(k)[i] - p(0)[i];
      r[i] = x[i] - p(0)[i];
    }
    if (!solve3(a, r, l)) return false;
    xi[lc.tet[0]] = 1.0 - l[0] - l[1] - l[2];
    for (int k = 1; k < 4; ++k) xi[lc.tet[k]] = l[k - 1];
    return true;
  }
  if (c != kHexl) return false;
  for (int a = 0; a < 4; ++a) xi[a] = 0.0;
  for (int iteration = 0; iteration < 30; ++iteration) {
    double r[3] = {-x[0], -x[1], -x[2]}, j[3][3] = {};
    for (int k = 0; k < 8; ++k) {
      const double* s = lc.hex[k];
      const double f[3] = {1.0 + s[0] * xi[0], 1.0 + s[1] * xi[1], 1.0 + s[2] * xi[2]};
      const double n = 0.125 * f[0] * f[1] * f[2];
      const double dn[3] = {0.125 * s[0] * f[1] * f[2], 0.125 * s[1] * f[0] * f[2], 0.125 * s[2] * f[0] * f[1]};
      for (int i = 0; i < 3; ++i) {
        r[i] += n * p(k)[i];
        for (int m = 0; m < 3; ++m) j[i][m] += dn[m] * p(k)[i];
      }
    }
    double d[3];
    if (!solve3(j, r, d)) return false;
    double step = 0.0;
    for (int a = 0; a < 3; ++a) xi[a] -= d[a], step = std::max(step, std::fabs(d[a]));
    if (!(step < 1e6) || std::fabs(xi[0]) + std::fabs(xi[1]) + std::fabs(xi[2]) > 1e6) return false;
    if (step <= 1e-14) return true;
  }
  return false;
}

// Halves away from zero, at least 1.
int64_t rounded_cells(double v) {
  const double r = std::round(v);
  return r < 1.0 || !(r == r) ? 1 : static_cast<int64_t>(std::min(r, 1.0e9));
}

// The grid over the enlarged bounding box of all nodes.
struct Grid {
  double lo[3] = {0, 0, 0}, len[3] = {1, 1, 1};
  int64_t cells[3] = {1, 1, 1};
  int64_t cell(int a, double v) const {
    const double s = (v - lo[a]) / len[a] * static_cast<double>(cells[a]);
    const int64_t i = s > 0.0 ? static_cast<int64_t>(std::min(s, 1.0e18)) : 0;
    return std::clamp<int64_t>(i, 0, cells[a] - 1);
  }
  int64_t bucket(int64_t ix, int64_t iy, int64_t iz) const {
    return ix + cells[0] * (iy + cells[1] * iz);
  }
};

Grid make_grid(std::span<const double> coord, int64_t n) {
  Grid g;
  double hi[3];
  for (int a = 0; a < 3; ++a) g.lo[a] = 1e300, hi[a] = -1e300;
  for (size_t i = 0; i + 2 < coord.size(); i += 3)
    for (int a = 0; a < 3; ++a)
      g.lo[a] = std::min(g.lo[a], coord[i + a]), hi[a] = std::max(hi[a], coord[i + a]);
  const double largest = std::max({hi[0] - g.lo[0], hi[1] - g.lo[1], hi[2] - g.lo[2], 0.0});
  const double pad = 0.001 * largest;
  for (int a = 0; a < 3; ++a) {
    g.lo[a] -= pad;
    g.len[a] = hi[a] - g.lo[a] + pad;
    if (!(g.len[a] > 0.0)) g.len[a] = 1.0;
  }
  trim_slab_grid_size_(n, g.len, g.cells);
  return g;
}

}  // namespace

void trim_slab_grid_size_(int64_t n, const double* l, int64_t* cells) {
  const double b = std::cbrt(static_cast<double>(std::max<int64_t>(n, 1)) / (l[0] * l[1] * l[2]));
  for (int a = 0; a < 3; ++a) cells[a] = rounded_cells(l[a] * b);
  while (cells[0] * cells[1] * cells[2] > std::max<int64_t>(n, 1)) {
    const int64_t top = std::max({cells[0], cells[1], cells[2]});
    for (int a = 0; a < 3; ++a)
      if (cells[a] == top) cells[a] = std::max<int64_t>(cells[a] - 1, 1);
  }
}

void trim_slab_map_(std::span<const int32_t> flags, std::span<const double> coord,
                    int32_t part_id) {
  const int32_t part = part_u2i_(part_id, 0);
  if (part == 0) return;
  const int32_t material = part_mid_(part), type = part_mtype_(part);
  const int32_t nvar = type >= 1 && type <= kMaterialTypeSlots ? number_of_state_variables_[type - 1] : 0;
  const int32_t width = nvar + 6;
  // Marked elements, in class and index order.
  std::vector<Marked> marked;
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    for (int32_t e = 1; e <= solid_element_count(c); ++e) {
      if (element_mat_id_(e, c) != material) continue;
      const int32_t* en = element_node_ptr(e, c);
      for (int32_t k = 0; k < kClassCorners[c]; ++k)
        if (flags[static_cast<size_t>(en[k] - 1)] == kSlabKept) {
          marked.push_back({e, c});
          break;
        }
    }
  const int64_t n = static_cast<int64_t>(marked.size());
  if (n == 0) return;
  // Nodal records of the corners the marked elements touch.
  std::vector<int64_t> record_of(flags.size(), -1);
  int64_t records = 0;
  for (const Marked& m : marked) {
    const int32_t* en = element_node_ptr(m.e, m.c);
    for (int32_t k = 0; k < kClassCorners[m.c]; ++k)
      if (record_of[static_cast<size_t>(en[k] - 1)] < 0) record_of[static_cast<size_t>(en[k] - 1)] = records++;
  }
  std::vector<double> value(static_cast<size_t>(records * width), 0.0);
  std::vector<int32_t> contributions(static_cast<size_t>(records), 0);
  std::vector<double> state(static_cast<size_t>(width));
  const auto read_state = [&](int32_t e, int32_t c, int32_t p) {
    for (int32_t k = 1; k <= nvar; ++k) get_history_variable_(e, c, p, k, state[static_cast<size_t>(k - 1)]);
    get_stress_tensor_(e, c, p, std::span<double, 6>(&state[static_cast<size_t>(nvar)], 6));
  };
  for (const Marked& m : marked) {
    const int32_t* en = element_node_ptr(m.e, m.c);
    for (int32_t k = 0; k < kClassCorners[m.c]; ++k) {
      // A tetl's single point goes to its four corners, otherwise point j to corner j.
      if (m.c != kTetl || k == 0) read_state(m.e, m.c, m.c == kTetl ? 1 : k + 1);
      const int64_t r = record_of[static_cast<size_t>(en[k] - 1)];
      for (int32_t v = 0; v < width; ++v) value[static_cast<size_t>(r * width + v)] += state[static_cast<size_t>(v)];
      ++contributions[static_cast<size_t>(r)];
    }
  }
  for (int64_t r = 0; r < records; ++r) {
    const double d = std::max(contributions[static_cast<size_t>(r)], 1);
    for (int32_t v = 0; v < width; ++v) value[static_cast<size_t>(r * width + v)] /= d;
  }
  // Buckets, in two passes so that each lists its elements in list order.
  const Grid g = make_grid(coord, n);
  const int64_t buckets = g.cells[0] * g.cells[1] * g.cells[2];
  std::vector<std::array<int64_t, 6>> range(static_cast<size_t>(n));
  std::vector<std::array<double, 6>> box(static_cast<size_t>(n));
  std::vector<int64_t> start(static_cast<size_t>(buckets + 1), 0);
  for (int64_t i = 0; i < n; ++i) {
    const Marked& m = marked[static_cast<size_t>(i)];
    const int32_t* en = element_node_ptr(m.e, m.c);
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int32_t k = 0; k < kClassNodes[m.c]; ++k)
      for (int a = 0; a < 3; ++a) {
        const double x = coord[3 * static_cast<size_t>(en[k] - 1) + a];
        lo[a] = std::min(lo[a], x), hi[a] = std::max(hi[a], x);
      }
    auto& r = range[static_cast<size_t>(i)];
    for (int a = 0; a < 3; ++a) r[2 * a] = g.cell(a, lo[a]), r[2 * a + 1] = g.cell(a, hi[a]);
    for (int a = 0; a < 3; ++a) box[static_cast<size_t>(i)][a] = lo[a], box[static_cast<size_t>(i)][3 + a] = hi[a];
    for (int64_t z = r[4]; z <= r[5]; ++z)
      for (int64_t y = r[2]; y <= r[3]; ++y)
        for (int64_t x = r[0]; x <= r[1]; ++x) ++start[static_cast<size_t>(g.bucket(x, y, z) + 1)];
  }
  for (int64_t b = 0; b < buckets; ++b) start[static_cast<size_t>(b + 1)] += start[static_cast<size_t>(b)];
  std::vector<int32_t> entries(static_cast<size_t>(start[static_cast<size_t>(buckets)]));
  {
    std::vector<int64_t> next(start.begin(), start.end() - 1);
    for (int64_t i = 0; i < n; ++i) {
      const auto& r = range[static_cast<size_t>(i)];
      for (int64_t z = r[4]; z <= r[5]; ++z)
        for (int64_t y = r[2]; y <= r[3]; ++y)
          for (int64_t x = r[0]; x <= r[1]; ++x)
            entries[static_cast<size_t>(next[static_cast<size_t>(g.bucket(x, y, z))]++)] = static_cast<int32_t>(i);
    }
  }
  // Map every point of every marked element that the cut moved: one whose
  // nodes all stayed has its points where they were, and keeps its own state
  // rather than the nodal means. Each point is written once and reads only
  // the nodal records, so the targets run in parallel.
  const double* cut = db_view(slot::ip_node_ini_coord).data();
  const auto moved = [&](const Marked& t) {
    const int32_t* en = element_node_ptr(t.e, t.c);
    for (int32_t k = 0; k < kClassNodes[t.c]; ++k)
      for (int a = 0; a < 3; ++a) {
        const size_t q = 3 * static_cast<size_t>(en[k] - 1) + a;
        if (cut[q] != coord[q]) return true;
      }
    return false;
  };
#pragma omp parallel for schedule(dynamic, 64)
  for (int64_t i = 0; i < n; ++i) {
    const Marked t = marked[static_cast<size_t>(i)];
    if (!moved(t)) continue;
    const int32_t tvar =
        std::min(nvar, number_of_state_variables_[std::clamp(element_mat_type_(t.e, t.c), 1, kMaterialTypeSlots) - 1]);
    std::vector<double> out(static_cast<size_t>(width));
    for (int32_t p = 1; p <= kClassPoints[t.c]; ++p) {
      std::array<double, 3> x{};
      ip_coord_initial_(t.e, t.c, p, x);
      const int64_t b = g.bucket(g.cell(0, x[0]), g.cell(1, x[1]), g.cell(2, x[2]));
      // The smallest outside measure, the first of equal ones in bucket
      // order. An element whose node box does not hold X has a positive
      // measure, so the elements that hold it are tried first and the search
      // ends at a measure of 0.
      double best = 1e20, best_xi[4] = {0, 0, 0, 0};
      int64_t winner = -1, winner_at = 0;
      const int64_t first = start[static_cast<size_t>(b)], last = start[static_cast<size_t>(b + 1)];
      const auto holds = [&](int64_t j) {
        const auto& q = box[static_cast<size_t>(entries[static_cast<size_t>(j)])];
        for (int a = 0; a < 3; ++a) {
          const double slack = 1e-9 * (q[3 + a] - q[a]);
          if (x[a] < q[a] - slack || x[a] > q[3 + a] + slack) return false;
        }
        return true;
      };
      const auto consider = [&](int64_t j) {
        const Marked& s = marked[static_cast<size_t>(entries[static_cast<size_t>(j)])];
        double xi[4] = {0, 0, 0, 0};
        if (!locate_linear(s.c, element_node_ptr(s.e, s.c), coord, x.data(), xi))
          parloc_1_(s.e, s.c, x.data(), xi, coord, 0.0);
        const double m = outside_measure(s.c, xi);
        if (m < best || (m == best && j < winner_at))
          best = m, winner = entries[static_cast<size_t>(j)], winner_at = j, std::copy_n(xi, 4, best_xi);
      };
      for (int64_t j = first; j < last && best > 0.0; ++j)
        if (holds(j)) consider(j);
      if (best > 0.0)
        for (int64_t j = first; j < last; ++j)
          if (!holds(j)) consider(j);
      if (winner < 0) continue;  // an empty bucket keeps the old state
      const Marked& s = marked[static_cast<size_t>(winner)];
      clamp_into(s.c, best_xi);
      double shape[8];
      iso_parametric_shapefun_solid_(linear_code(s.c), best_xi, shape);
      std::fill(out.begin(), out.end(), 0.0);
      const int32_t* en = element_node_ptr(s.e, s.c);
      for (int32_t k = 0; k < kClassCorners[s.c]; ++k) {
        const double* v = &value[static_cast<size_t>(record_of[static_cast<size_t>(en[k] - 1)] * width)];
        for (int32_t w = 0; w < width; ++w) out[static_cast<size_t>(w)] += shape[k] * v[w];
      }
      for (int32_t k = 1; k <= tvar; ++k) store_history_variable_(t.e, t.c, p, k, out[static_cast<size_t>(k - 1)]);
      set_stress_tensor_(t.e, t.c, p, std::span<const double, 6>(&out[static_cast<size_t>(nvar)], 6));
    }
  }
}
