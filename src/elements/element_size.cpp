// Characteristic sizes of the solid elements, f V / q with q the largest
// scaled face area, read by the stable time step. The cubic hexahedron's size
// comes from its inverse-Jacobian pass instead.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "class_arrays.h"
#include "clocks.h"
#include "database.h"
#include "element_classes.h"
#include "elements_entry.h"
#include "globals.h"
#include "solid_elements.h"
#include "surface_geometry.h"

namespace {

constexpr int64_t kMinParallelElements = 1024;
constexpr double kTwoThirds = 2.0 / 3.0;
// The shape bound replaces the face size only when smaller than this share
// of it, so that round-off leaves the cube its face size.
constexpr double kShapeRoundOff = 1.0 - 1e-9;

struct SizeClass {
  int32_t cls;
  double factor;
};
// Classes in the order of the stage; the tetc factor is the double next
// above 1.2.
const SizeClass kSizeClasses[8] = {
    {kTetl, 2.7}, {kHexl, 0.96}, {kTetq, 1.5}, {kHexq, 0.8}, {kTetc, std::nextafter(1.2, 2.0)},
    {kPril, 0.8}, {kPriq, 0.5},  {kPric, 0.5}};

// Entries of ip_<c>_size_sf per element: one addend per face group and the
// final scale.
int32_t size_entries(int32_t cls) {
  return is_tetrahedron(cls) ? 2 : (is_hexahedron(cls) ? 4 : 3);
}

// Half the cross product of the diagonals of face f (1-6) of a hexl: the
// area the face stage gives it.
double reference_face_area(const double* const x[8], int32_t f) {
  const double* c[4];
  for (int32_t k = 0; k < 4; ++k) c[k] = x[local_face_corner(kHexl, f, k + 1) - 1];
  double a[3], b[3];
  for (int32_t i = 0; i < 3; ++i) a[i] = c[2][i] - c[0][i], b[i] = c[3][i] - c[1][i];
  const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
  return 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

// Per hexl, the share of the face size its shape allows: the shape bound
// over the face formula in the reference configuration, 1 where the bound
// is not smaller by more than round-off. Shapes are those of the reference
// nodes, so the shares follow from the model alone (a restart finds them
// again) and cost nothing per cycle; they are formed at the start time and
// whenever the class has changed its size.
struct ShapeShares {
  std::vector<double> share;
};

ShapeShares& shape_shares() {
  static ShapeShares s;
  return s;
}

const double* hexl_shape_shares(double factor) {
  const int32_t n = solid_element_count(kHexl);
  if (n < 1 || db_capacity(kPoolR, slot::ip_node_ini_coord) < 3LL * ig(kNodeCount)) return nullptr;
  std::vector<double>& share = shape_shares().share;
  if (static_cast<int32_t>(share.size()) == n && rg(kCurrentTime) != rg(kStartTime))
    return share.data();
  share.assign(static_cast<size_t>(n), 1.0);
  const int32_t* node = db_view(class_arrays(kHexl).node).data();
  const double* coord = db_view(slot::ip_node_ini_coord).data();
#pragma omp parallel for schedule(static) if (n > kMinParallelElements)
  for (int32_t e = 0; e < n; ++e) {
    const double* x[8];
    for (int32_t k = 0; k < 8; ++k) x[k] = coord + 3 * static_cast<int64_t>(node[8 * e + k] - 1);
    double volume = 0.0;
    const double bound = hexl_shape_bound(x, factor, &volume);
    if (!std::isfinite(bound)) continue;  // inside out: the model build refuses it
    double q = 0.0;
    for (int32_t f = 1; f <= 6; ++f) q = std::max(q, reference_face_area(x, f));
    const double face = factor * volume / q;
    if (bound < kShapeRoundOff * face) share[e] = bound / face;
  }
  return share.data();
}

void shape_bound_arrays(ElementSizes& sizes) {
  if (sizes.cls == kHexl) sizes.shape = hexl_shape_shares(sizes.factor);
}

}  // namespace

void ElementSizes::size(int64_t e) const {
  const double* s = size_sf + entries * e;
  const double scale = s[entries - 1];
  double v = 0.0;
  for (int32_t p = 0; p < points; ++p) v += volume[points * e + p];
  // Face groups (0-based faces): hexahedra pair the opposite faces, prisms
  // split the side faces (weight 0.6) from the end faces, tetrahedra have one.
  // The faces of a group share the divisor and the weight, so the group's
  // largest area gives its largest quotient: one root and one division per
  // group, the same bits as per face (rounding is monotone).
  const int32_t groups = is_hexahedron(cls) ? 3 : (is_prism(cls) ? 2 : 1);
  const int32_t* ids = face + faces * e;
  double q = 0.0;
  for (int32_t g = 0, f = 0; g < groups; ++g) {
    const int32_t end = is_hexahedron(cls) ? f + 2 : (is_prism(cls) && g == 0 ? 3 : faces);
    const double weight = is_prism(cls) && g == 0 ? 0.6 : 1.0;
    const double divisor = std::sqrt(1.0 + s[g]) * scale;
    double largest = 0.0;
    for (; f < end; ++f) {
      const int32_t id = ids[f];
      if (id < 1 || id > face_count) continue;  // face list not built
      const double area = face_area[id - 1];
      // A divisor that is not positive reverses the order: face by face.
      if (divisor > 0.0)
        largest = std::max(largest, area);
      else
        q = std::max(q, weight * area / divisor);
    }
    if (divisor > 0.0) q = std::max(q, weight * largest / divisor);
  }
  esize[e] = factor * v / q;
  if (shape != nullptr) esize[e] *= shape[e];
}

double hexl_shape_bound(const double* const x[8], double factor, double* volume_out) {
  // The node sums signed by the parametric coordinates of the nodes: eight
  // times the coefficients of x(xi, eta, zeta) = sum of N_a x_a.
  double e1[3], e2[3], e3[3], e12[3], e23[3], e13[3], e123[3];
  for (int32_t i = 0; i < 3; ++i) {
    const double x1 = x[0][i], x2 = x[1][i], x3 = x[2][i], x4 = x[3][i];
    const double x5 = x[4][i], x6 = x[5][i], x7 = x[6][i], x8 = x[7][i];
    e1[i] = (x2 - x1) + (x3 - x4) + (x6 - x5) + (x7 - x8);
    e2[i] = (x4 - x1) + (x3 - x2) + (x8 - x5) + (x7 - x6);
    e3[i] = (x5 - x1) + (x6 - x2) + (x7 - x3) + (x8 - x4);
    e12[i] = (x1 - x2) + (x3 - x4) + (x5 - x6) + (x7 - x8);
    e23[i] = (x1 - x4) + (x2 - x3) + (x7 - x6) + (x8 - x5);
    e13[i] = (x1 - x2) + (x4 - x3) + (x6 - x5) + (x7 - x8);
    e123[i] = (x2 - x1) + (x4 - x3) + (x5 - x6) + (x7 - x8);
  }
  // Per Gauss point g (coordinates +-1/sqrt(3), signs s): with K the
  // cofactor matrix of eight times its Jacobian and d its determinant,
  // the gradients give sum_a grad N_a grad N_a^T = K G K^T / (64 d^2) with
  // G = (3 I + s s^T) / 18; M = 3 K K^T + (K s)(K s)^T. The largest
  // eigenvalue of M is bounded by its mean plus sqrt(2/3) times its
  // deviation (exact for a cube, whose M has two equal eigenvalues).
  constexpr double g = 0.57735026918962576;
  double volume = 0.0, stiffness = 0.0;
  for (int32_t q = 0; q < 8; ++q) {
    const double s1 = q & 1 ? 1.0 : -1.0, s2 = q & 2 ? 1.0 : -1.0, s3 = q & 4 ? 1.0 : -1.0;
    const double xi = g * s1, eta = g * s2, zeta = g * s3;
    double c1[3], c2[3], c3[3];
    for (int32_t i = 0; i < 3; ++i) {
      c1[i] = e1[i] + eta * e12[i] + zeta * e13[i] + eta * zeta * e123[i];
      c2[i] = e2[i] + xi * e12[i] + zeta * e23[i] + xi * zeta * e123[i];
      c3[i] = e3[i] + eta * e23[i] + xi * e13[i] + xi * eta * e123[i];
    }
    double k[3][3];  // columns: c2 x c3, c3 x c1, c1 x c2
    const double* const pairs[3][2] = {{c2, c3}, {c3, c1}, {c1, c2}};
    for (int32_t j = 0; j < 3; ++j) {
      const double* a = pairs[j][0];
      const double* b = pairs[j][1];
      k[0][j] = a[1] * b[2] - a[2] * b[1];
      k[1][j] = a[2] * b[0] - a[0] * b[2];
      k[2][j] = a[0] * b[1] - a[1] * b[0];
    }
    const double det = c1[0] * k[0][0] + c1[1] * k[1][0] + c1[2] * k[2][0];
    // A point turned inside out: the element fails in its own stage.
    if (!(det > 0.0)) return std::numeric_limits<double>::infinity();
    double ks[3], m[3][3];
    for (int32_t i = 0; i < 3; ++i) ks[i] = s1 * k[i][0] + s2 * k[i][1] + s3 * k[i][2];
    for (int32_t i = 0; i < 3; ++i)
      for (int32_t j = i; j < 3; ++j)
        m[i][j] = 3.0 * (k[i][0] * k[j][0] + k[i][1] * k[j][1] + k[i][2] * k[j][2]) + ks[i] * ks[j];
    const double mean = (m[0][0] + m[1][1] + m[2][2]) / 3.0;
    const double d0 = m[0][0] - mean, d1 = m[1][1] - mean, d2 = m[2][2] - mean;
    const double spread =
        d0 * d0 + d1 * d1 + d2 * d2 + 2.0 * (m[0][1] * m[0][1] + m[0][2] * m[0][2] + m[1][2] * m[1][2]);
    volume += det;
    stiffness += (mean + std::sqrt(kTwoThirds * spread)) / det;
  }
  // The determinants are 512 times those of the Jacobians.
  if (volume_out != nullptr) *volume_out = volume / 512.0;
  // sqrt(3/8) makes the cube of edge L come out at L.
  return factor * std::sqrt(0.375 * volume / stiffness);
}

void compute_element_size_2_(const double* face_area, const double* volume, const int32_t* face,
                             double* esize, const double* size_sf, int32_t cls, int32_t points,
                             int32_t faces, int64_t n, double factor, int32_t entries) {
  ElementSizes sizes{face_area, volume, face,    esize,          size_sf, cls,
                     points,    faces,  entries, ig(kFaceCount), factor};
  shape_bound_arrays(sizes);
#pragma omp parallel for schedule(static) if (n > kMinParallelElements)
  for (int64_t e = 0; e < n; ++e) sizes.size(e);
}

bool element_sizes_(int32_t cls, ElementSizes& sizes) {
  const int32_t n = solid_element_count(cls);
  if (n < 1) return false;
  for (const SizeClass& c : kSizeClasses) {
    if (c.cls != cls) continue;
    const SolidArrays s = solid_arrays_(cls);
    sizes = ElementSizes{db_view(slot::ip_face_area).data(),
                         s.volume,
                         db_view(class_arrays(cls).face).data(),
                         s.esize,
                         s.size_sf,
                         cls,
                         kClassPoints[cls],
                         kClassFaces[cls],
                         size_entries(cls),
                         ig(kFaceCount),
                         c.factor};
    shape_bound_arrays(sizes);
    return true;
  }
  return false;
}

void compute_element_size_() {
  timer_start_(kClockTimeStep);
  for (const SizeClass& c : kSizeClasses) {
    ElementSizes sizes;
    if (!element_sizes_(c.cls, sizes)) continue;
    compute_element_size_2_(sizes.face_area, sizes.volume, sizes.face, sizes.esize, sizes.size_sf,
                            sizes.cls, sizes.points, sizes.faces, solid_element_count(c.cls),
                            sizes.factor, sizes.entries);
  }
}
