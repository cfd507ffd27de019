// Run-time slab trimming: when a "TRIM_SLAB" command's function first turns
// positive, every element of its parts that reaches beyond the plane of its
// coordinate system (normal to the local x axis, through the origin, both as
// they are now) fails, the nodes left on the new face go onto the plane (the
// exterior ones back onto the old surface at the rim), the neighbourhood is
// smoothed, the state is carried onto the new geometry for a single-part cut,
// the reshaped elements are re-based and sensors of removed elements move to
// the nearest remaining element. Each command cuts once. The cut leaves the
// nodes and elements of rigid bodies alone (a strip merged with rigid grips
// shares its nodes with them): such a node never moves, and a deformable
// element with one beyond the plane fails.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "class_arrays.h"
#include "coordinate_systems.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "face_projection.h"
#include "globals.h"
#include "gpu_memory.h"
#include "mesh/trim/trim_cut.h"
#include "mesh/trim/trim_slab.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "model_tables.h"
#include "model_topology.h"
#include "numerics.h"
#include "output/sensors/sensor_records.h"
#include "shape_functions.h"
#include "solid_elements.h"

namespace {

constexpr double kToleranceFactor = 1.8;
constexpr double kWeightSlope = 0.2;
constexpr int32_t kCleanupCorners = 4;
constexpr double kSurfaceCosine = 0.5;
constexpr double kCollapseRatio = 0.1;
constexpr double kFar = 1.0e20;
// Distance, in tolerances h, within which a face point is the point itself.
constexpr double kOnSurface = 1.0e-12;
// Distance, in face diagonals, within which the located face point stands
// for the point itself: the location on a face ends once the squared
// residual is below 1e-7 of the face's area, which leaves a point on a
// curved (higher-order) face up to 3.2e-4 of its size from its face point.
constexpr double kLocatedOnFace = 1.0e-3;
// Device array codes of the reference deformation gradients and the hexl
// initial point volumes.
constexpr int32_t kGpuArrayIniFmat = 3;
constexpr int32_t kGpuArrayInitialVolume = 17;
constexpr int32_t kRigidMaterialType = 4;

const int32_t* nodes_of(int32_t e, int32_t c) {
  return &db_at(class_arrays(c).node, int64_t{kClassNodes[c]} * (e - 1) + 1);
}
int32_t& fail_of(int32_t e, int32_t c) {
  return db_at(class_arrays(c).fail, e);
}
// An element of a rigid part (every rigid part is a rigid body).
bool rigid_element(int32_t e, int32_t c) {
  return ig(kRigidBodyCount) > 0 && element_mat_type_(e, c) == kRigidMaterialType;
}
int64_t moved_key(int32_t e, int32_t c) {
  return (int64_t{c} << 32) | static_cast<uint32_t>(e);
}
// Room for one element's force vector (3 per node of the largest class).
constexpr size_t kMaxElementForces = 3 * static_cast<size_t>(kClassNodes[kHexc]);
bool has_reset(int32_t c) {
  return c == kHexl || c == kHexc || c == kPric;
}

double tet_volume(const double* a, const double* b, const double* c, const double* d) {
  double u[3], v[3], w[3], x[3];
  for (int i = 0; i < 3; ++i) u[i] = b[i] - a[i], v[i] = c[i] - a[i], w[i] = d[i] - a[i];
  cross_(v, w, x);
  return (u[0] * x[0] + u[1] * x[1] + u[2] * x[2]) / 6.0;
}

// Volume of the straight-sided element on the corners (hexahedra as six and
// prisms as three tetrahedra around a diagonal).
double corner_volume(int32_t c, const int32_t* n, std::span<const double> x) {
  const auto p = [&](int k) { return &x[3 * static_cast<size_t>(n[k - 1] - 1)]; };
  if (is_tetrahedron(c)) return tet_volume(p(1), p(2), p(3), p(4));
  if (is_hexahedron(c)) {
    constexpr int t[6][4] = {{1, 2, 3, 7}, {1, 3, 4, 7}, {1, 4, 8, 7},
                             {1, 8, 5, 7}, {1, 5, 6, 7}, {1, 6, 2, 7}};
    double v = 0.0;
    for (const auto& q : t) v += tet_volume(p(q[0]), p(q[1]), p(q[2]), p(q[3]));
    return v;
  }
  return tet_volume(p(1), p(2), p(3), p(4)) + tet_volume(p(2), p(3), p(4), p(5)) +
         tet_volume(p(3), p(4), p(5), p(6));
}

// The device arrays the cut reads or writes. Besides the deformation
// gradients, stresses and history variables, the cut forms this cycle's
// forces of the elements it moves on the host (from their rotations, inverse
// Jacobians and point volumes), so those come from the device first; after
// it the re-based reference state, the inverse Jacobians and point volumes
// of the cubic classes and the failure flags of every class go back, so
// that the next cycle's device stages see the cut mesh as the host does.
constexpr int32_t kGpuArrayInverseJacobian = 15;
constexpr int32_t kGpuArrayPointVolume = 16;

void gpu_transfer(bool to_device) {
  if (ig(kGpuElementProcessing) == 0) return;
  const bool stress = ig(kStressOnGpu) == 1;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    if (solid_element_count(c) < 1) continue;
    const ClassArrays& a = class_arrays(c);
    const SolidArrays arrays = solid_arrays_(c);
    const bool cubic = c == kHexc || c == kPric;
    const auto move = [&](int32_t code, double* host) {
      if (host == nullptr) return;
      if (to_device) {
        gpu_set_memory_double_(c, code, host);
      } else {
        gpu_get_memory_double_(c, code, host);
      }
    };
    move(kGpuArrayFmat, db_view(a.fmat).data());
    if (!to_device) move(kGpuArrayRotation, arrays.rmat);
    if (cubic) move(kGpuArrayInverseJacobian, arrays.dxi_dx);
    if (to_device) {
      move(kGpuArrayIniFmat, db_view(a.ini_fmat).data());
      if (c == kHexl) move(kGpuArrayInitialVolume, db_view(a.inivol).data());
      if (cubic) move(kGpuArrayPointVolume, arrays.volume);
      gpu_set_memory_int_(c, kGpuArrayElementStatus, db_view(a.fail).data());
    }
    if (stress) {
      move(kGpuArrayStress, db_view(a.stress).data());
      move(kGpuArrayHistory, db_view(a.history).data());
    }
  }
}

struct Cut {
  int64_t nodes = 0;
  double o[3] = {0, 0, 0}, e[3] = {1, 0, 0};
  double h = 0.0, s = 0.0;
  std::vector<int32_t> flag, boundary, face_selected;
  std::vector<uint8_t> rigid;  // rigid-body node marks by node number
  std::vector<double> xnew, weight;
  std::vector<double> x;  // the uncut coordinates
  // This cycle's forces of the kept elements the cut moves, 3 per node from
  // moved_at[moved_key(element, class)], taken before the move.
  std::vector<double> moved_forces;
  std::unordered_map<int64_t, size_t> moved_at;
  bool rigid_node(size_t u) const { return rigid[u + 1] != 0; }
  double distance(const double* p) const {
    return (p[0] - o[0]) * e[0] + (p[1] - o[1]) * e[1] + (p[2] - o[2]) * e[2];
  }
};

// Element loop over the nine classes in order, within a class in index order.
template <class F>
void each_element(F&& f) {
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    for (int32_t e = 1; e <= solid_element_count(c); ++e) f(e, c);
}

bool any_corner(int32_t e, int32_t c, const std::vector<int32_t>& flag, int32_t value) {
  const int32_t* n = nodes_of(e, c);
  for (int32_t k = 0; k < kClassCorners[c]; ++k)
    if (flag[static_cast<size_t>(n[k] - 1)] == value) return true;
  return false;
}

void select_nodes(Cut& cut, const int32_t* record) {
  const int32_t count = record[kSlabPartCount - 1];
  if (count == 0) {
    std::fill(cut.flag.begin(), cut.flag.end(), kSlabKept);
    return;
  }
  for (int32_t p = 0; p < count; ++p) mark_nodes_in_part_(record[kSlabFirstPart - 1 + p], cut.flag);
}

// h from the smallest positive volume of a non-failed deformable element
// with a selected corner: a failed or inverted element's volume says nothing
// about the mesh size (a negative one made h NaN, and nothing was cut), and
// a rigid one is never cut.
void tolerance(Cut& cut) {
  double smallest = kFar;
  each_element([&](int32_t e, int32_t c) {
    if (fail_of(e, c) != 0 || rigid_element(e, c) || !any_corner(e, c, cut.flag, kSlabKept)) return;
    const double v = element_volume_(e, c);
    if (v > 0.0 && v < smallest) smallest = v;
  });
  cut.h = kToleranceFactor * std::cbrt(smallest);
}

void select_faces(Cut& cut) {
  const int32_t faces = ig(kFaceCount);
  cut.face_selected.assign(static_cast<size_t>(faces), 0);
  const int32_t* ext = db_view(slot::ip_face_ext).data();
  const double* size = db_view(slot::ip_face_size).data();
  std::array<int32_t, 16> fn{};
  for (int32_t f = 1; f <= faces; ++f) {
    if (ext[f - 1] == 0) continue;
    get_face_nodes_(f, fn);
    if (fn[0] < 1 || cut.flag[static_cast<size_t>(fn[0] - 1)] != kSlabKept) continue;
    // A face of a rigid body is no part of the surface the cut restores.
    if (std::all_of(fn.begin(), fn.end(),
                    [&](int32_t n) { return n < 1 || cut.rigid[static_cast<size_t>(n)] != 0; }))
      continue;
    cut.face_selected[static_cast<size_t>(f - 1)] = 1;
    cut.s = std::max(cut.s, size[f - 1]);
  }
}

// Flags beyond h, the smoothing weights (0 everywhere without a selected
// face), and the boundary mark of kept nodes beyond the plane: such a node is
// no corner of a removed element when the plane lies less than h below it,
// and left where it is it would stand out of the new face. A node of a rigid
// body cannot go onto the plane: anywhere beyond it, it is beyond, and it
// keeps weight 0.
void classify(Cut& cut) {
  for (int64_t i = 0; i < cut.nodes; ++i) {
    const size_t u = static_cast<size_t>(i);
    if (cut.flag[u] != kSlabKept) continue;
    const double d = cut.distance(&cut.x[3 * u]);
    if (cut.rigid_node(u)) {
      if (d > 0.0) cut.flag[u] = kSlabBeyond;
      continue;
    }
    if (d > cut.h) cut.flag[u] = kSlabBeyond;
    else if (d > 0.0) cut.boundary[u] = 1;
    cut.weight[u] = cut.s > 0.0 ? std::max(0.0, 1.0 - kWeightSlope * std::fabs(d) / cut.s) : 0.0;
  }
}

// The cut runs after this cycle's force pass has gathered the forces of the
// elements it fails: their forces leave the node forces as they fail, and
// their energy closes at zero stress, as for an element eroded before its
// forces (replace_element_forces_).
void fail_cut_element(int32_t e, int32_t c) {
  if (fail_of(e, c) == 0) {
    std::array<double, kMaxElementForces> gathered{};
    const std::array<double, kMaxElementForces> none{};
    element_cycle_forces_(c, e, gathered);
    replace_element_forces_(c, e, gathered, none);
  }
  fail_of(e, c) = 1;
}

void fail_and_mark(Cut& cut, int32_t e, int32_t c) {
  fail_cut_element(e, c);
  const int32_t* n = nodes_of(e, c);
  for (int32_t k = 0; k < kClassCorners[c]; ++k) {
    const size_t u = static_cast<size_t>(n[k] - 1);
    if (cut.flag[u] == kSlabKept && !cut.rigid_node(u)) cut.boundary[u] = 1;
  }
}

// Elements with a corner beyond h go, then, pass by pass, those left with
// more than four cut-boundary corners; elements of rigid bodies stay.
void remove_elements(Cut& cut) {
  each_element([&](int32_t e, int32_t c) {
    if (!rigid_element(e, c) && any_corner(e, c, cut.flag, kSlabBeyond)) fail_and_mark(cut, e, c);
  });
  for (bool failed = true; failed;) {
    failed = false;
    each_element([&](int32_t e, int32_t c) {
      if (fail_of(e, c) != 0 || rigid_element(e, c)) return;
      const int32_t* n = nodes_of(e, c);
      int32_t marked = 0;
      for (int32_t k = 0; k < kClassCorners[c]; ++k) {
        const size_t u = static_cast<size_t>(n[k] - 1);
        marked += cut.flag[u] == kSlabKept && cut.boundary[u] != 0;
      }
      if (marked > kCleanupCorners) fail_and_mark(cut, e, c), failed = true;
    });
  }
}

// A selected face's bounding box and the bound it gives on the closeness
// c = sqrt(u^2 + n^2) of a point at distance D from the box: the normal
// distance and the parametric overshoot (a lateral distance over at most the
// face's size L) give c >= D min(1, 1/L); half of that is taken.
struct FaceBox {
  int32_t face;
  double lo[3], hi[3], scale, diagonal;
  double bound(const double* x) const {
    double d2 = 0.0;
    for (int a = 0; a < 3; ++a) {
      const double g = std::max({lo[a] - x[a], x[a] - hi[a], 0.0});
      d2 += g * g;
    }
    return scale * std::sqrt(d2);
  }
};

std::vector<FaceBox> face_boxes(const Cut& cut) {
  std::vector<FaceBox> boxes;
  std::array<int32_t, 16> fn{};
  for (int32_t f = 1; f <= static_cast<int32_t>(cut.face_selected.size()); ++f) {
    if (cut.face_selected[static_cast<size_t>(f - 1)] == 0) continue;
    get_face_nodes_(f, fn);
    FaceBox b{f, {kFar, kFar, kFar}, {-kFar, -kFar, -kFar}, 0.0, 0.0};
    for (const int32_t n : fn) {
      if (n < 1) continue;
      for (int a = 0; a < 3; ++a) {
        const double v = cut.x[3 * static_cast<size_t>(n - 1) + a];
        b.lo[a] = std::min(b.lo[a], v), b.hi[a] = std::max(b.hi[a], v);
      }
    }
    double l2 = 0.0;
    for (int a = 0; a < 3; ++a) l2 += (b.hi[a] - b.lo[a]) * (b.hi[a] - b.lo[a]);
    b.diagonal = std::sqrt(l2);
    b.scale = 0.5 * std::min(1.0, 1.0 / std::max(b.diagonal, 1e-300));
    boxes.push_back(b);
  }
  return boxes;
}

// The point on the old surface for an exterior cut-boundary node at xp: of
// the selected faces whose point lies along the node normal (cosine above
// 0.5 in magnitude), the one closest to xp by c, the first of equal ones.
// Faces near xp are tried first; a face whose bound is above the best c so
// far cannot win and is not located.
std::array<double, 3> surface_point(const std::vector<FaceBox>& boxes, const double* normal,
                                    const std::array<double, 3>& xp, double near, double on_surface) {
  std::array<double, 3> target = xp;
  double best = kFar;
  int32_t best_face = 0;
  const auto consider = [&](const FaceBox& b) {
    std::array<double, 3> xi{}, p{};
    double dist = 0.0, outside = 0.0;
    face_parloc_point_(xp, b.face, xi, dist, outside, 0);
    const double c = std::sqrt(outside * outside + dist * dist);
    if (!(c < best || (c == best && b.face < best_face))) return;
    face_coord_at_parametric_location_(b.face, xi, p);
    double v[3] = {p[0] - xp[0], p[1] - xp[1], p[2] - xp[2]}, length = 0.0;
    normalize_(v, length);
    // A projection that already lies on the old surface stays there, on the
    // plane: its face point, equal to it up to the location's accuracy, has
    // no direction, and a farther face along the normal would carry the
    // node off (a corner of a cubic face once went to the opposite face).
    if (length <= std::max(on_surface, kLocatedOnFace * b.diagonal)) {
      target = xp, best = c, best_face = b.face;
    } else if (std::fabs(v[0] * normal[0] + v[1] * normal[1] + v[2] * normal[2]) > kSurfaceCosine) {
      target = p, best = c, best_face = b.face;
    }
  };
  for (const FaceBox& b : boxes)
    if (b.bound(xp.data()) <= near) consider(b);
  for (const FaceBox& b : boxes) {
    const double bound = b.bound(xp.data());
    if (bound > near && bound <= best) consider(b);
  }
  return target;
}

// Cut-boundary nodes onto the plane; exterior ones back onto the surface as
// it was before the cut where a face point lies along their normal.
void project(Cut& cut) {
  const int32_t* node_ext = db_view(slot::ip_node_ext).data();
  const double* norm = db_view(slot::ip_node_norm).data();
  const std::vector<FaceBox> boxes = face_boxes(cut);
  const int64_t nodes = cut.nodes;
#pragma omp parallel for schedule(dynamic, 16)
  for (int64_t i = 0; i < nodes; ++i) {
    const size_t u = static_cast<size_t>(i);
    if (cut.boundary[u] == 0 || cut.flag[u] != kSlabKept) continue;
    double* x = &cut.xnew[3 * u];
    const double d = cut.distance(x);
    const std::array<double, 3> xp{x[0] - cut.e[0] * d, x[1] - cut.e[1] * d, x[2] - cut.e[2] * d};
    const std::array<double, 3> target =
        node_ext[i] != 0 ? surface_point(boxes, &norm[3 * u], xp, cut.h, kOnSurface * cut.h) : xp;
    for (int k = 0; k < 3; ++k) x[k] = target[k];
  }
}

void smooth(Cut& cut) {
  const SlabNeighbours nb = trim_slab_neighbours_(cut.flag);
  SlabSmoothInput in;
  const int64_t nodes = cut.nodes, faces = ig(kFaceCount);
  const auto view = [](auto s, int64_t n) { return std::span(db_view(s).data(), static_cast<size_t>(n)); };
  in.flags = cut.flag;
  in.boundary = cut.boundary;
  in.node_ext = view(slot::ip_node_ext, nodes);
  in.face_ext = view(slot::ip_face_ext, faces);
  in.face_ptr = view(slot::ip_node_face_ptr, nodes + 1);
  in.face_list = view(slot::ip_node_face_list, db_view(slot::ip_node_face_ptr)[nodes] - 1);
  in.node_norm = view(slot::ip_node_norm, 3 * nodes);
  in.face_norm = view(slot::ip_face_norm, 3 * faces);
  in.weight = cut.weight;
  in.neighbours = &nb;
  trim_slab_smooth_(in, cut.xnew);
}

void hexc_nodes(Cut& cut) {
  std::array<int32_t, 64> nodes{}, flags{};
  for (int32_t e = 1; e <= solid_element_count(kHexc); ++e) {
    if (!any_corner(e, kHexc, cut.flag, kSlabKept)) continue;
    const int32_t* n = nodes_of(e, kHexc);
    for (size_t k = 0; k < 64; ++k) nodes[k] = n[k], flags[k] = cut.flag[static_cast<size_t>(n[k] - 1)];
    hexc_higher_order_node_coord_(nodes, cut.xnew, flags);
  }
}

// The state onto the cut geometry, read through the initial coordinates,
// which hold the cut positions for the call.
void map_state(Cut& cut, int32_t part_id) {
  std::span<double> ini = db_view(slot::ip_node_ini_coord).span().first(cut.xnew.size());
  const std::vector<double> saved(ini.begin(), ini.end());
  std::copy(cut.xnew.begin(), cut.xnew.end(), ini.begin());
  trim_slab_map_(cut.flag, cut.x, part_id);
  ini = db_view(slot::ip_node_ini_coord).span().first(saved.size());
  std::copy(saved.begin(), saved.end(), ini.begin());
}

void update_geometry(Cut& cut) {
  const size_t n3 = cut.xnew.size();
  std::span<double> x = db_view(slot::ip_node_coord).span().first(n3);
  std::span<double> u = db_view(slot::ip_node_disp).span().first(n3);
  std::span<const double> x0 = db_view(slot::ip_node_ini_coord).span().first(n3);
  for (size_t k = 0; k < n3; ++k) x[k] = cut.xnew[k], u[k] = cut.xnew[k] - x0[k];
  if (ig(kEdgeCount) > 0) edge_displacement_(x, x0, u);
  if (ig(kFaceCount) > 0) face_displacement_(x, x0, u);
  if (solid_element_count(kHexc) > 0)
    hexc_int_displacement_(x, x0, u, db_view(slot::ip_icon1).span(), db_view(slot::ip_icon2).span(),
                           db_view(slot::ip_rcon2).span());
}

// An element with a kept node (a kept corner; for the reset classes, a kept
// one of their eight first nodes) and a node the cut moved. An element none
// of whose nodes moved keeps its reference state: the reset would rebuild
// the same one.
bool moved_kept(const Cut& cut, int32_t e, int32_t c) {
  const int32_t* n = nodes_of(e, c);
  const int32_t span = has_reset(c) ? std::min(8, kClassNodes[c]) : kClassCorners[c];
  bool kept = false;
  for (int32_t k = 0; k < span && !kept; ++k) kept = cut.flag[static_cast<size_t>(n[k] - 1)] == kSlabKept;
  bool moved = false;
  for (int32_t k = 0; k < kClassNodes[c] && kept && !moved; ++k) {
    const size_t q = 3 * static_cast<size_t>(n[k] - 1);
    moved = cut.x[q] != cut.xnew[q] || cut.x[q + 1] != cut.xnew[q + 1] || cut.x[q + 2] != cut.xnew[q + 2];
  }
  return moved;
}

// A point of a re-based element whose volume is not positive.
bool any_point_inverted(int32_t e, int32_t c) {
  const double* v = db_view(class_arrays(c).volume).data() + int64_t{kClassPoints[c]} * (e - 1);
  return std::any_of(v, v + kClassPoints[c], [](double p) { return !(p > 0.0); });
}

// This cycle's forces of the non-failed elements the cut moves, taken before
// the state mapping and the move change what they are computed from.
void keep_moved_forces(Cut& cut) {
  each_element([&](int32_t e, int32_t c) {
    if (fail_of(e, c) != 0 || !moved_kept(cut, e, c)) return;
    const size_t n = 3 * static_cast<size_t>(kClassNodes[c]);
    cut.moved_at.emplace(moved_key(e, c), cut.moved_forces.size());
    cut.moved_forces.resize(cut.moved_forces.size() + n, 0.0);
    element_cycle_forces_(c, e, std::span<double>(&cut.moved_forces[cut.moved_forces.size() - n], n));
  });
}

// Re-bases the moved hexl, hexc and pric elements; any moved element that
// the move collapsed below a tenth of its volume, or turned inside out at an
// integration point, fails (the classes without a reset judged on their
// corner volumes). A rim node moved back onto a tilted surface can pass the
// corners of a thin layer above it: the element keeps most of its volume
// but folds, and kept, its step collapses.
void reset_elements(Cut& cut) {
  const std::span<const double> xnew = cut.xnew;
  // The forces of the cycle a moved element gave its nodes before the cut,
  // replaced by those of its cut geometry and state (none once it fails).
  const auto account = [&](int32_t e, int32_t c) {
    const auto at = cut.moved_at.find(moved_key(e, c));
    if (at == cut.moved_at.end()) return;
    const std::span<const double> gathered(&cut.moved_forces[at->second],
                                           3 * static_cast<size_t>(kClassNodes[c]));
    // Stored only while it had not failed: failed now, the move collapsed it.
    std::array<double, kMaxElementForces> now{};
    if (fail_of(e, c) == 0) solid_internal_forces_single_(e, c, now);
    replace_element_forces_(c, e, gathered, now);
  };
  each_element([&](int32_t e, int32_t c) {
    if (!moved_kept(cut, e, c)) return;
    if (has_reset(c)) {
      // A failed element is left as it is (its ratio is not reported).
      const bool failed = fail_of(e, c) != 0;
      double ratio = 1.0;
      element_set_inifmat_(e, c, ratio);
      if (!failed && (ratio < kCollapseRatio || any_point_inverted(e, c))) fail_of(e, c) = 1;
    } else if (fail_of(e, c) == 0) {
      const int32_t* n = nodes_of(e, c);
      const double before = corner_volume(c, n, cut.x), after = corner_volume(c, n, xnew);
      if (!(after >= kCollapseRatio * before)) fail_of(e, c) = 1;
    }
    account(e, c);
  });
}

// Sensors of removed elements move to the nearest kept corner node of a
// non-failed element, into the first such element holding it, at its
// integration point nearest to the sensor.
void move_sensors(Cut& cut) {
  const int32_t sensors = ig(kSensorCount);
  if (sensors < 1) return;
  const double* x = db_view(slot::ip_node_coord).data();
  std::vector<char> candidate(static_cast<size_t>(cut.nodes), 0);
  each_element([&](int32_t e, int32_t c) {
    if (fail_of(e, c) != 0) return;
    const int32_t* n = nodes_of(e, c);
    for (int32_t k = 0; k < kClassCorners[c]; ++k)
      if (cut.flag[static_cast<size_t>(n[k] - 1)] == kSlabKept) candidate[static_cast<size_t>(n[k] - 1)] = 1;
  });
  using namespace sensors;
  for (int32_t s = 1; s <= sensors; ++s) {
    if (int_word(s, kKind) != kKindFiniteElement) continue;
    const int32_t node = int_word(s, kNode), e = int_word(s, kElement), c = int_word(s, kClass);
    if (node < 1 || node > cut.nodes || cut.flag[static_cast<size_t>(node - 1)] == kSlabNotSelected) continue;
    if (!is_solid_class(c) || e < 1 || fail_of(e, c) == 0) continue;
    const double* p = &x[3 * static_cast<size_t>(node - 1)];
    double best = kFar;
    int32_t nearest = 0;
    for (int64_t i = 0; i < cut.nodes; ++i) {
      if (candidate[static_cast<size_t>(i)] == 0) continue;
      const double* q = &x[3 * i];
      const double d = std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                 (q[2] - p[2]) * (q[2] - p[2]));
      if (d < best) best = d, nearest = static_cast<int32_t>(i + 1);
    }
    if (nearest == 0) continue;
    int32_t host = 0, host_class = 0;
    for (int32_t hc = 1; hc <= kSolidClassCount && host == 0; ++hc)
      for (int32_t he = 1; he <= solid_element_count(hc) && host == 0; ++he) {
        if (fail_of(he, hc) != 0) continue;
        const int32_t* n = nodes_of(he, hc);
        if (std::find(n, n + kClassNodes[hc], nearest) != n + kClassNodes[hc]) host = he, host_class = hc;
      }
    if (host == 0) continue;
    double closest = kFar;
    int32_t point = 1;
    for (int32_t q = 1; q <= kClassPoints[host_class]; ++q) {
      std::array<double, 3> y{};
      ip_coord_(host, host_class, q, y);
      const double d = std::sqrt((y[0] - p[0]) * (y[0] - p[0]) + (y[1] - p[1]) * (y[1] - p[1]) +
                                 (y[2] - p[2]) * (y[2] - p[2]));
      if (d < closest) closest = d, point = q;
    }
    std::array<double, 3> y{};
    ip_coord_(host, host_class, point, y);
    double xi[4] = {0, 0, 0, 0};
    parloc_(host, host_class, y.data(), xi, 0.0);
    int_word(s, kNode) = nearest;
    int_word(s, kElement) = host;
    int_word(s, kClass) = host_class;
    int_word(s, kPoint) = point;
    int_word(s, kFace) = 0;
    for (int k = 0; k < 4; ++k) real_word(s, kXi + k) = xi[k];
  }
}

void cut_once(const int32_t* record) {
  Cut cut;
  cut.nodes = ig(kNodeCount);
  const std::span<const double> current =
      db_view(slot::ip_node_coord).span().first(static_cast<size_t>(3 * cut.nodes));
  cut.x.assign(current.begin(), current.end());
  int32_t type = 0;
  std::array<double, 3> o{}, ex{}, ey{}, ez{}, v{};
  get_csys_data_(record[kSlabCsys - 1], 0, 0, type, o, ex, ey, ez, v);
  double length = 0.0;
  std::copy(o.begin(), o.end(), cut.o);
  std::copy(ex.begin(), ex.end(), cut.e);
  normalize_(cut.e, length);
  cut.flag.assign(static_cast<size_t>(cut.nodes), kSlabNotSelected);
  cut.boundary.assign(static_cast<size_t>(cut.nodes), 0);
  cut.weight.assign(static_cast<size_t>(cut.nodes) + 1, 0.0);
  cut.xnew.assign(cut.x.begin(), cut.x.end());
  cut.rigid = rigid_body_node_marks(static_cast<int32_t>(cut.nodes));
  select_nodes(cut, record);
  tolerance(cut);
  // No usable element among the selection: nothing is cut.
  if (!std::isfinite(cut.h) || cut.h >= kToleranceFactor * std::cbrt(kFar)) return;
  select_faces(cut);
  classify(cut);
  remove_elements(cut);
  project(cut);
  smooth(cut);
  hexc_nodes(cut);
  // Rigid-body nodes are never boundary nodes and smooth with weight 0; a
  // higher-order node one of them may be is put back as well.
  for (size_t u = 0; u < static_cast<size_t>(cut.nodes); ++u)
    if (cut.rigid_node(u)) std::copy(&cut.x[3 * u], &cut.x[3 * u] + 3, &cut.xnew[3 * u]);
  keep_moved_forces(cut);
  if (record[kSlabPartCount - 1] == 1) map_state(cut, record[kSlabFirstPart - 1]);
  update_geometry(cut);
  reset_elements(cut);
  move_sensors(cut);
  // The outputs of this cycle, the exterior faces and the contact see the cut.
  ig(kErosionFlag) = 1;
  ig(kTopologyChanged) = 1;
  ig(kErosionPending) = 1;
}

}  // namespace

void trim_slab_1_() {
  const int64_t commands = db_capacity(kPoolI, slot::ip_trim_islab) / kSlabRecordWords;
  for (int64_t k = 1; k <= commands; ++k) {
    const int64_t first = kSlabRecordWords * (k - 1);
    if (db_at(slot::ip_trim_islab, first + kSlabCommand) <= 0) continue;
    double value = 0.0;
    load_curve_(db_at(slot::ip_trim_islab, first + kSlabFunction), rg(kCurrentTime), value);
    if (!(value > 0.0)) continue;
    gpu_transfer(false);
    db_at(slot::ip_trim_islab, first + kSlabCommand) = kSlabDone;
    const std::vector<int32_t> record(&db_at(slot::ip_trim_islab, first + 1),
                                      &db_at(slot::ip_trim_islab, first + 1) + kSlabRecordWords);
    cut_once(record.data());
    gpu_transfer(true);
  }
}

void trim_slab_() {
  if (db_capacity(kPoolI, slot::ip_trim_islab) < kSlabRecordWords) return;
  trim_slab_1_();
}
