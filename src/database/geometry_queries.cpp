// Geometric queries: positions and velocities at parametric points of
// elements and faces, face normals, centres, volumes, masses, sizes and
// bounding boxes, outward face normals and the largest node speed.

#include <algorithm>
#include <cmath>

#include "class_arrays.h"
#include "element_state.h"
#include "mesh_access.h"
#include "numerics.h"
#include "shape_functions.h"

namespace {

// Positions of the face nodes in the face's parametric coordinates, by face
// type and node order (values as tabulated).
constexpr double kThird = 0.3333, kTwoThirds = 0.6667;
constexpr double kTri3[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
constexpr double kQuad4[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
constexpr double kTri6[3][3] = {{0.5, 0.5, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}};
constexpr double kQuad9[5][3] = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}};
constexpr double kTri10[7][3] = {{kTwoThirds, kThird, 0}, {kThird, kTwoThirds, 0},
                                 {0, kTwoThirds, kThird}, {0, kThird, kTwoThirds},
                                 {kThird, 0, kTwoThirds}, {kTwoThirds, 0, kThird},
                                 {kThird, kThird, kThird}};
constexpr double kQuad16[12][3] = {{-kThird, -1, 0},     {kThird, -1, 0},     {1, -kThird, 0},
                                   {1, kThird, 0},       {kThird, 1, 0},      {-kThird, 1, 0},
                                   {-1, kThird, 0},      {-1, -kThird, 0},    {-kThird, -kThird, 0},
                                   {kThird, -kThird, 0}, {kThird, kThird, 0}, {-kThird, kThird, 0}};

// Position of face node k (1-based) of a face type; false when there is none.
bool face_node_position(int32_t type, int32_t k, double* s) {
  const double* row = nullptr;
  const bool tri = is_triangle_face_type(type);
  if (k >= 1 && k <= (tri ? 3 : 4)) {
    row = tri ? kTri3[k - 1] : kQuad4[k - 1];
  } else if (type == 3 && k <= 6) {
    row = kTri6[k - 4];
  } else if (type == 4 && k <= 9) {
    row = kQuad9[k - 5];
  } else if (type == 5 && k <= 10) {
    row = kTri10[k - 4];
  } else if (type == 6 && k <= 16) {
    row = kQuad16[k - 5];
  }
  if (row == nullptr) return false;
  std::copy(row, row + 3, s);
  return true;
}

int32_t face_node_count(int32_t face) {
  const int32_t type = face_type_(face);
  return type >= 1 && type <= 6 ? kFaceTypeNodes[type] : 0;
}

// Sum of N_k v_k over nodes (0 entries skipped) of a per-node vector array.
void weighted_sum(const double* n, const int32_t* nodes, int32_t count, slot::R array,
                  std::span<double, 3> out) {
  std::fill(out.begin(), out.end(), 0.0);
  for (int32_t k = 0; k < count; ++k) {
    if (nodes[k] < 1) continue;
    for (int i = 0; i < 3; ++i) out[i] += n[k] * db_at(array, 3LL * nodes[k] - 2 + i);
  }
}

// Interpolation over an element with the Lagrange (or the positive) basis.
void element_interpolation(int32_t index, int32_t cls, std::span<const double, 4> xi, slot::R array,
                           bool positive, std::span<double, 3> out) {
  std::fill(out.begin(), out.end(), 0.0);
  int32_t nodes[kMaxElementNodes];
  const int32_t count = element_nodes_(index, cls, nodes);
  if (count == 0) return;
  double n[kMaxElementNodes];
  positive ? element_sfun_geo_(xi.data(), cls, n) : element_sfun_(xi.data(), cls, n);
  weighted_sum(n, nodes, count, array, out);
}

// Mean of the corner positions of an element in one of the node arrays; a
// triangular shell (node 4 = 0 or equal to node 3) averages its three nodes.
void corner_mean(int32_t index, int32_t cls, slot::R array, std::span<double, 3> out) {
  std::fill(out.begin(), out.end(), 0.0);
  int32_t nodes[kMaxElementNodes];
  if (!is_solid_class(cls) && cls != kShell) return;
  element_nodes_(index, cls, nodes);
  int32_t corners = class_corner_count(cls);
  if (cls == kShell && (nodes[3] == 0 || nodes[3] == nodes[2])) corners = 3;
  for (int32_t k = 0; k < corners; ++k) {
    if (nodes[k] < 1) continue;
    for (int i = 0; i < 3; ++i) out[i] += db_at(array, 3LL * nodes[k] - 2 + i);
  }
  for (int i = 0; i < 3; ++i) out[i] /= corners;
}

}  // namespace

// ---- Interpolation at parametric points ---------------------------------------------------

void xi_coord_(int32_t index, int32_t cls, std::span<const double, 4> xi, std::span<double, 3> x) {
  element_interpolation(index, cls, xi, slot::ip_node_coord, false, x);
}

void coordinate_at_parametric_location_(int32_t index, int32_t cls, std::span<const double, 4> xi,
                                        std::span<double, 3> x) {
  if (cls == kRebarTruss) {
    std::fill(x.begin(), x.end(), 0.0);
    return;
  }
  element_interpolation(index, cls, xi, slot::ip_node_coord, false, x);
}

void velocity_at_parametric_location_(int32_t index, int32_t cls, std::span<const double, 4> xi,
                                      std::span<double, 3> v) {
  if (cls == kRebarTruss) {
    std::fill(v.begin(), v.end(), 0.0);
    return;
  }
  element_interpolation(index, cls, xi, slot::ip_node_velo, true, v);
}

void face_coord_at_parametric_location_(int32_t face, std::span<const double, 3> s,
                                        std::span<double, 3> x) {
  int32_t nodes[16];
  get_face_nodes_(face, nodes);
  double n[kMaxFaceNodes];
  shapefun_(s.data(), face_type_(face), n);
  weighted_sum(n, nodes, face_node_count(face), slot::ip_node_coord, x);
}

void face_parloc_at_face_node_(int32_t face, int32_t node, std::span<double, 3> s) {
  std::fill(s.begin(), s.end(), 0.0);
  int32_t nodes[16];
  get_face_nodes_(face, nodes);
  const int32_t count = face_node_count(face);
  for (int32_t k = 1; k <= count; ++k)
    if (nodes[k - 1] == node && face_node_position(face_type_(face), k, s.data())) return;
}

void face_normal_at_parametric_location_(int32_t face, std::span<double, 3> s,
                                         std::span<double, 3> normal) {
  int32_t nodes[16];
  get_face_nodes_(face, nodes);
  const int32_t type = face_type_(face), count = face_node_count(face);
  double n[kMaxFaceNodes], dn[2 * kMaxFaceNodes], t1[3], t2[3], length;
  // Tangents t1 = sum dN/ds x, t2 = sum dN/dt x at the current point.
  auto tangents = [&]() {
    const bool tri = is_triangle_face_type(type);
    if (tri) {
      shapefun_tri_(n, dn, s.data(), type);
    } else {
      shapefun_quad_(n, dn, s.data(), type);
    }
    const int stride = tri ? 10 : 16;
    weighted_sum(dn, nodes, count, slot::ip_node_coord, t1);
    weighted_sum(dn + stride, nodes, count, slot::ip_node_coord, t2);
  };
  tangents();
  if (!is_triangle_face_type(type)) {
    // Near a collapsed corner the tangents turn parallel: move the point
    // towards the centre until they are not.
    for (int attempt = 0; attempt < 100; ++attempt) {
      normalize_(t1, length);
      normalize_(t2, length);
      if (std::fabs(dot_(t1, t2)) <= 0.99) break;
      s[0] *= static_cast<double>(0.95f);
      s[1] *= static_cast<double>(0.95f);
      tangents();
    }
  }
  cross_(t1, t2, normal.data());
  normalize_(normal.data(), length);
}

int32_t face_inside_(std::span<const double, 3> s, double type, double tol) {
  const int32_t code = static_cast<int32_t>(std::lround(type));
  double outside;
  if (code == 1 || code == 3 || code == 5) {
    outside = -1e300;
    for (double v : s) outside = std::max(outside, std::max(v - 1.0, -v));
  } else {
    outside = std::max(std::max(std::fabs(s[0]), std::fabs(s[1])), std::fabs(s[2])) - 1.0;
  }
  return outside <= tol ? 1 : 0;
}

// ---- Centres, sizes and bounds --------------------------------------------------------------

void element_center_(int32_t index, int32_t cls, std::span<double, 3> c) {
  corner_mean(index, cls, slot::ip_node_coord, c);
}
void element_center_initial_(int32_t index, int32_t cls, std::span<double, 3> c) {
  corner_mean(index, cls, slot::ip_node_ini_coord, c);
}
void element_center_velocity_(int32_t index, int32_t cls, std::span<double, 3> v) {
  corner_mean(index, cls, slot::ip_node_velo, v);
}

void face_center_initial_(int32_t face, std::span<double, 3> c) {
  std::fill(c.begin(), c.end(), 0.0);
  int32_t corners = 0;
  for (int k = 1; k <= 4; ++k) {
    const int32_t node = db_at(slot::ip_face_1, 6LL * (face - 1) + k);
    if (node == 0) continue;
    ++corners;
    for (int i = 0; i < 3; ++i) c[i] += db_at(slot::ip_node_ini_coord, 3LL * node - 2 + i);
  }
  for (int i = 0; i < 3 && corners > 0; ++i) c[i] /= corners;
}

double element_volume_(int32_t index, int32_t cls) {
  if (cls == kShell) return db_at(slot::ip_shell_volume, index);
  if (!is_solid_class(cls)) return 0.0;
  double volume = 0.0;
  for (int32_t p = 1; p <= kClassPoints[cls]; ++p) volume += ip_volume_(index, cls, p);
  return volume;
}

double element_mass_(int32_t index, int32_t cls) {
  if (cls == kShell) return db_at(slot::ip_shell_mass, index);
  return is_solid_class(cls) ? db_at(class_arrays(cls).mass, index) : 0.0;
}

double element_size_(int32_t index, int32_t cls) {
  return is_solid_class(cls) ? db_at(class_arrays(cls).esize, index) : 0.0;
}

void element_bounding_box_(int32_t index, int32_t cls, std::span<double, 6> box) {
  for (int i = 0; i < 3; ++i) box[i] = 1e20, box[i + 3] = -1e20;
  if (!is_solid_class(cls) && cls != kShell) return;
  int32_t nodes[kMaxElementNodes];
  const int32_t count = element_nodes_(index, cls, nodes);
  for (int32_t k = 0; k < count; ++k) {
    if (nodes[k] < 1) continue;
    for (int i = 0; i < 3; ++i) {
      const double x = db_at(slot::ip_node_coord, 3LL * nodes[k] - 2 + i);
      box[i] = std::min(box[i], x);
      box[i + 3] = std::max(box[i + 3], x);
    }
  }
}

void face_xmin_xmax_(int32_t face, std::span<double, 3> lo, std::span<double, 3> hi) {
  std::fill(lo.begin(), lo.end(), 1e20);
  std::fill(hi.begin(), hi.end(), -1e20);
  int32_t nodes[16];
  get_face_nodes_(face, nodes);
  for (int k = 0; k < 16 && nodes[k] != 0; ++k)
    for (int i = 0; i < 3; ++i) {
      const double x = db_at(slot::ip_node_coord, 3LL * nodes[k] - 2 + i);
      lo[i] = std::min(lo[i], x);
      hi[i] = std::max(hi[i], x);
    }
}

double element_face_normal_(int32_t index, int32_t cls, int32_t local, std::span<double, 3> n) {
  std::fill(n.begin(), n.end(), 0.0);
  if (!is_solid_class(cls) && cls != kShell) return 0.0;
  int32_t nodes[kMaxElementNodes], c[4] = {};
  element_nodes_(index, cls, nodes);
  if (cls == kShell) {
    for (int k = 0; k < 4; ++k) c[k] = nodes[k];
    if (c[3] == 0) c[3] = c[2];
  } else {
    for (int k = 0; k < 4; ++k) {
      const int32_t corner = local_face_corner(cls, local, k + 1);
      c[k] = corner == 0 ? c[2] : nodes[corner - 1];
    }
  }
  double a[3], b[3], length;
  for (int i = 0; i < 3; ++i) {
    a[i] = db_at(slot::ip_node_coord, 3LL * c[2] - 2 + i) -
           db_at(slot::ip_node_coord, 3LL * c[0] - 2 + i);
    b[i] = db_at(slot::ip_node_coord, 3LL * c[3] - 2 + i) -
           db_at(slot::ip_node_coord, 3LL * c[1] - 2 + i);
  }
  cross_(a, b, n.data());
  return normalize_(n.data(), length);
}

double get_maximum_node_velocity_() {
  const int32_t nodes = ig(kNodeCount);
  double largest = 0.0;
  for (int32_t k = 1; k <= nodes; ++k) {
    const double* v = node_velo_ptr(k);
    largest = std::max(largest, v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  return std::sqrt(largest);
}

// ---- Export for the user-material library ---------------------------------------------------

extern "C" double element_volume_(const int32_t* index, const int32_t* cls) {
  return element_volume_(*index, *cls);
}
