// Cells blocked by the structure: every coupled element is sampled at a
// lattice of parametric points about two per cell size along each edge, and
// the cells the points fall in are marked; the post-passes then form a wall
// layer, close the enclosed cells or vote on the octants.
#include "cfd/cfd_blocking.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>

#include "cfd/cfd_records.h"
#include "element_classes.h"
#include "element_state.h"
#include "mesh_access.h"
#include "mesh_setup.h"

namespace cfd {
namespace {

// Marks the cell of one physical point. Marks are idempotent (one value
// written, or one bit set), so the elements may be sampled in any order.
struct Marker {
  const Grid& g;
  int32_t mode;
  int32_t* codes;

  void mark(const std::array<double, 3>& x) const {
    int64_t index[3];
    int32_t octant = 0;
    for (int a = 0; a < 3; ++a) {
      const double q = (x[a] - double(g.lower[a])) / double(g.size[a]);
      // Truncation toward zero: a point less than a cell below the lower
      // corner falls into the first cell.
      if (!(q > -1.0 && q < double(g.count(a)))) return;
      const int64_t i = static_cast<int64_t>(q);
      index[a] = i + 1;
      if (q - double(i) > 0.5) octant |= 1 << a;
    }
    std::atomic_ref<int32_t> code(codes[g.at(index[0], index[1], index[2])]);
    if (mode == kMixed) {
      const int32_t bit = 1 << octant;
      if ((code.load(std::memory_order_relaxed) & bit) == 0)
        code.fetch_or(bit, std::memory_order_relaxed);
    } else {
      code.store(2 - mode, std::memory_order_relaxed);
    }
  }
};

// Sample count from a length over the smallest cell size, in the precision
// of the caller: lround(length / h + offset).
int64_t sample_count(double length, float h, double offset, bool single) {
  const double v = single ? double(static_cast<float>(length) / h + static_cast<float>(offset))
                          : length / double(h) + offset;
  // A degenerate element (coordinates not finite) gives no points.
  if (!(v >= 0.0 && v < 1e9)) return -1;
  return single ? std::lroundf(static_cast<float>(v)) : std::lround(v);
}

double diagonal(const std::array<double, 6>& box) {
  const double d[3] = {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Distance between the centres of the opposite faces 2m - 1 and 2m.
double face_distance(const int32_t* faces, int m, const double* face_center) {
  const double* a = face_center + 3LL * (faces[2 * m] - 1);
  const double* b = face_center + 3LL * (faces[2 * m + 1] - 1);
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// How far inside its faces an element's outer lattice points lie, in cells
// (modes thin and thick).
constexpr double kFaceInset = 1e-3;

struct Element {
  int32_t index, cls;
};

int64_t sample_hexahedron(const Element& e, float h, const Marker& m, const double* face_center,
                          const SampleRules& rules) {
  std::array<int32_t, 6> faces{};
  int32_t count = 0;
  element_face_list_(e.index, e.cls, faces, count);
  if (count < 6) return 0;
  int64_t n[3];
  double reach[3];
  for (int k = 0; k < 3; ++k) {
    const double length = face_distance(faces.data(), k, face_center);
    const int64_t c = sample_count(2.0 * length, h, 0.0, rules.single_precision);
    if (c < 0) return 0;
    n[k] = (c + 2) * (m.mode == kMixed ? 2 : 1);
    // In modes thin and thick one point decides its cell: the lattice
    // reaches the element's faces less a thousandth of a cell, so that a
    // face on a cell face (to the rounding of the single-precision grid)
    // marks only the element's own cells, where the rounding would pick
    // either side and, at some cell sizes, block the layer in front. The
    // octant vote of mixed mode takes the points as they lie.
    reach[k] = m.mode == kMixed ? 1.0
                                : 1.0 - std::min(0.5, 2.0 * kFaceInset * double(h) /
                                                          std::max(length, 1e-300));
  }
  std::array<double, 4> xi{};
  std::array<double, 3> x{};
  const auto at = [&](int k, int64_t i) {
    return reach[k] * (2.0 * double(i) / double(n[k] - 1) - 1.0);
  };
  for (int64_t c = 0; c < n[2]; ++c) {
    xi[2] = at(2, c);
    for (int64_t b = 0; b < n[1]; ++b) {
      xi[1] = at(1, b);
      for (int64_t a = 0; a < n[0]; ++a) {
        xi[0] = at(0, a);
        xi_coord_(e.index, e.cls, xi, x);
        m.mark(x);
      }
    }
  }
  return n[0] * n[1] * n[2];
}

int64_t sample_tetrahedron(const Element& e, int64_t n, const Marker& m) {
  std::array<double, 4> xi{};
  std::array<double, 3> x{};
  int64_t points = 0;
  const double dn = double(n);
  for (int64_t a = 1; a <= n; ++a)
    for (int64_t b = 1; b <= n - a + 1; ++b)
      for (int64_t c = 1; c <= n + 2 - a - b; ++c) {
        xi[0] = (double(a) - 2.0 / 3.0) / dn;
        xi[1] = (double(b) - 2.0 / 3.0) / dn;
        xi[2] = (double(c) - 2.0 / 3.0) / dn;
        xi[3] = 1.0 - xi[0] - xi[1] - xi[2];
        xi_coord_(e.index, e.cls, xi, x);
        m.mark(x);
        ++points;
      }
  return points;
}

int64_t sample_prism(const Element& e, int64_t n, const Marker& m) {
  if (m.mode == kMixed) n *= 2;
  const double dn = double(n), q = 1.0 - 1.0 / dn;
  std::array<double, 4> xi{};
  std::array<double, 3> x{};
  int64_t points = 0;
  for (int64_t c = 0; c < n; ++c) {
    xi[3] = double(c) * 2.0 * q / (dn - 1.0) - q;
    for (int64_t a = 1; a <= n; ++a)
      for (int64_t b = 1; b <= n - a + 1; ++b) {
        xi[0] = (double(a) - 2.0 / 3.0) / dn;
        xi[1] = (double(b) - 2.0 / 3.0) / dn;
        xi[2] = 1.0 - xi[0] - xi[1];
        xi_coord_(e.index, e.cls, xi, x);
        m.mark(x);
        ++points;
      }
  }
  return points;
}

int64_t sample_shell(const Element& e, int64_t n, const Marker& m) {
  const double dn = double(n), q = 1.0 - 1.0 / dn;
  std::array<double, 4> xi{};
  std::array<double, 3> x{};
  for (int64_t b = 0; b < n; ++b) {
    xi[1] = double(b) * 2.0 * q / (dn - 1.0) - q;
    for (int64_t a = 0; a < n; ++a) {
      xi[0] = double(a) * 2.0 * q / (dn - 1.0) - q;
      xi_coord_(e.index, e.cls, xi, x);
      m.mark(x);
    }
  }
  return n * n;
}

bool outside_domain(const std::array<double, 6>& box, const Grid& g) {
  for (int a = 0; a < 3; ++a)
    if (box[a] > double(g.upper[a]) || box[a + 3] < double(g.lower[a])) return true;
  return false;
}

int64_t sample_element(const Element& e, float h, const Marker& m, const double* face_center,
                       const SampleRules& rules) {
  const bool shell = e.cls == kShell;
  if (!is_solid_class(e.cls) && !(shell && rules.shells)) return 0;
  if (rules.skip_removed && element_fail_(e.index, e.cls) != 0) return 0;
  std::array<double, 6> box{};
  element_bounding_box_(e.index, e.cls, box);
  if (rules.skip_removed && outside_domain(box, m.g)) return 0;
  if (is_hexahedron(e.cls)) return sample_hexahedron(e, h, m, face_center, rules);
  const int64_t n = sample_count(diagonal(box), h, 1.5, rules.single_precision);
  if (n < 2) return 0;
  if (is_tetrahedron(e.cls)) return sample_tetrahedron(e, n, m);
  if (is_prism(e.cls)) return sample_prism(e, n, m);
  return sample_shell(e, n, m);
}

// Applies rule(cell, neighbours) to every cell in place. The rules only turn
// a code into one that their tests do not tell apart from it (0 -> 1 beside
// a 2; 1 -> 2 among non-zero codes), so any cell order gives the same codes.
template <class Rule>
void each_cell_in_place(const Grid& g, int32_t* codes, Rule rule) {
  for_each_cell(g, [&](int64_t i, int64_t j, int64_t k, int64_t c) {
    std::atomic_ref<int32_t> code(codes[c]);
    const int32_t own = code.load(std::memory_order_relaxed);
    int32_t around[6];
    const std::array<int64_t, 6> nb = face_neighbours(g, i, j, k);
    for (int f = 0; f < 6; ++f)
      around[f] = std::atomic_ref<int32_t>(codes[nb[f]]).load(std::memory_order_relaxed);
    const int32_t next = rule(own, around);
    if (next != own) code.store(next, std::memory_order_relaxed);
  });
}

}  // namespace

int64_t mark_structure_cells(const Grid& g, int32_t mode, std::span<const int32_t> solid,
                             const double* face_center, int32_t* codes, const SampleRules& rules) {
  if (g.n == 0) return 0;
  const float h = std::min({g.size[0], g.size[1], g.size[2]});
  const Marker m{g, mode, codes};
  const int64_t elements = static_cast<int64_t>(solid.size() / 2);
  int64_t points = 0;
#pragma omp parallel for schedule(dynamic, 16) reduction(+ : points) if (elements > 64)
  for (int64_t e = 0; e < elements; ++e)
    points += sample_element({solid[2 * e], solid[2 * e + 1]}, h, m, face_center, rules);
  return points;
}

void octants_to_codes(const Grid& g, int32_t* codes) {
  const int64_t n = g.n;
#pragma omp parallel for schedule(static) if (n > 4096)
  for (int64_t c = 0; c < n; ++c)
    codes[c] =
        std::popcount(static_cast<uint32_t>(codes[c]) & 0xffu) >= 5 ? kCodeBlocked : kCodeOpen;
}

void wall_layer(const Grid& g, int32_t* codes) {
  each_cell_in_place(g, codes, [](int32_t own, const int32_t* around) {
    if (own != kCodeOpen) return own;
    for (int f = 0; f < 6; ++f)
      if (around[f] == kCodeBlocked) return kCodePartly;
    return own;
  });
}

void close_enclosed_cells(const Grid& g, int32_t* codes) {
  each_cell_in_place(g, codes, [](int32_t own, const int32_t* around) {
    if (own != kCodePartly) return own;
    for (int f = 0; f < 6; ++f)
      if (around[f] == kCodeOpen) return own;
    return kCodeBlocked;
  });
}

void structure_post_pass(const Grid& g, int32_t mode, int32_t* codes) {
  if (mode == kThick) {
    close_enclosed_cells(g, codes);
    return;
  }
  if (mode == kMixed) octants_to_codes(g, codes);
  wall_layer(g, codes);
}

void cfd_geometry_update_(const int32_t* idata, const float* rdata, const int32_t* solid,
                          float* densg, float* eta, float* enrg, int32_t* block, float* ohm,
                          float* dbuf, float* ebuf, int32_t* clock, const double* face_center,
                          int32_t nx, int32_t ny, int32_t nz, const float* domain_min,
                          const float* domain_max, const float* cell_size) {
  const Grid g = grid_of(nx, ny, nz, domain_min, domain_max, cell_size);
  const int32_t mode = structure_mode(idata[idata::kThickStructureMode - 1]);
  std::fill_n(block, g.n, kCodeOpen);
  const int64_t pairs = idata[idata::kCoupledElementCount - 1];
  mark_structure_cells(g, mode, std::span<const int32_t>(solid, static_cast<size_t>(2 * pairs)),
                       face_center, block, kRunSampling);
  structure_post_pass(g, mode, block);
}

}  // namespace cfd
