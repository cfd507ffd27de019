// Current and initial sheet thickness and thinning per node, measured along
// the element stacks through the sheet: the distance of a stack's end nodes
// projected on the thickness direction (the element's face normals, or the
// node normals where they agree with them).
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "numerics.h"
#include "shape_functions.h"
#include "sheet_forming.h"

namespace {

constexpr int32_t kMaxStacks = 16;

struct SheetArrays {
  const double* coord;
  const double* norm;  // null without node normals
  float* thickness;    // T: entries 0 .. n - 1
};

// The end nodes' places on the faces of the higher-order hexahedra are drawn
// towards the face centre.
double class_scale(int32_t cls) {
  return cls == kHexq || cls == kHexc ? 0.7 : 1.0;
}

// The face's node list and its type, fetched once per element face.
struct StackFace {
  int32_t face = 0, type = 0;
  int32_t nodes[16] = {};
};

StackFace stack_face(int32_t face) {
  StackFace f;
  f.face = face;
  if (face < 1) return f;
  f.type = face_type_(face);
  get_face_nodes_(face, f.nodes);
  return f;
}

// Parametric places of the nodes of a face type (drawn towards the face
// centre on the higher-order hexahedra) and the tangent derivatives of the
// face's shape functions there: the normal at a stack's end node then costs
// two weighted sums instead of a shape-function evaluation per stack.
struct NodeDerivatives {
  bool ready = false;
  int32_t count = 0, stride = 16;
  double s[16][3] = {};
  double dn[16][32] = {};
};

class FaceNormals {
 public:
  // Fills the tables of the face's type from the places of its nodes.
  void prepare(int32_t face, double scale) {
    if (face < 1) return;
    const int32_t type = face_type_(face);
    if (type < 1 || type > 6 || types_[type].ready) return;
    NodeDerivatives& t = types_[type];
    const StackFace f = stack_face(face);
    t.count = kFaceTypeNodes[type];
    t.stride = is_triangle_face_type(type) ? 10 : 16;
    double n[kMaxFaceNodes];
    for (int32_t k = 0; k < t.count; ++k) {
      std::array<double, 3> place{};
      face_parloc_at_face_node_(face, f.nodes[k], place);
      for (int i = 0; i < 3; ++i) t.s[k][i] = place[i] * scale;
      double pt[3] = {t.s[k][0], t.s[k][1], t.s[k][2]};
      if (is_triangle_face_type(type))
        shapefun_tri_(n, t.dn[k], pt, type);
      else
        shapefun_quad_(n, t.dn[k], pt, type);
    }
    t.ready = true;
  }

  // Unit normal of the face at its node `node`.
  void normal(const StackFace& f, int32_t node, const double* coord, double scale,
              double* out) const {
    // Without a face there is no direction: the stack measures 0.
    if (f.face < 1 || f.type < 1 || f.type > 6) {
      std::fill(out, out + 3, 0.0);
      return;
    }
    const NodeDerivatives* t = &types_[f.type];
    int32_t k = 0;
    if (t->ready)
      while (k < t->count && f.nodes[k] != node) ++k;
    if (!t->ready || k == t->count) {
      library_normal(f.face, node, scale, out);
      return;
    }
    double t1[3] = {0, 0, 0}, t2[3] = {0, 0, 0}, length = 0.0;
    for (int32_t j = 0; j < t->count; ++j) {
      if (f.nodes[j] < 1) continue;
      const double* x = coord + 3LL * (f.nodes[j] - 1);
      for (int i = 0; i < 3; ++i) {
        t1[i] += t->dn[k][j] * x[i];
        t2[i] += t->dn[k][t->stride + j] * x[i];
      }
    }
    normalize_(t1, length);
    normalize_(t2, length);
    // Near a collapsed corner the general routine moves the point inwards.
    if (!is_triangle_face_type(f.type) && std::fabs(dot_(t1, t2)) > 0.99) {
      std::array<double, 3> place{t->s[k][0], t->s[k][1], t->s[k][2]}, n{};
      face_normal_at_parametric_location_(f.face, place, n);
      std::copy(n.begin(), n.end(), out);
      return;
    }
    cross_(t1, t2, out);
    normalize_(out, length);
  }

 private:
  // A face node the tables do not hold: the general routines.
  static void library_normal(int32_t face, int32_t node, double scale, double* out) {
    std::array<double, 3> s{}, n{};
    face_parloc_at_face_node_(face, node, s);
    for (double& v : s) v *= scale;
    face_normal_at_parametric_location_(face, s, n);
    std::copy(n.begin(), n.end(), out);
  }
  std::array<NodeDerivatives, 7> types_{};
};

// Thickness across one stack from node a (face f_a) to node b (face f_b).
double stack_thickness(const SheetArrays& s, const FaceNormals& normals, int32_t a, int32_t b,
                       const StackFace& face_a, const StackFace& face_b, double scale) {
  const double* xa = s.coord + 3LL * (a - 1);
  const double* xb = s.coord + 3LL * (b - 1);
  const double gap[3] = {xa[0] - xb[0], xa[1] - xb[1], xa[2] - xb[2]};
  double t[3], u[3];
  normals.normal(face_a, a, s.coord, scale, t);
  normals.normal(face_b, b, s.coord, scale, u);
  const double zero[3] = {0.0, 0.0, 0.0};
  const double* na = s.norm != nullptr ? s.norm + 3LL * (a - 1) : zero;
  const double* nb = s.norm != nullptr ? s.norm + 3LL * (b - 1) : zero;
  const double alpha = dot_(na, t), beta = dot_(nb, u);
  if (dot_(t, u) > 0.0)
    for (double& v : u) v = -v;
  double e[3];
  // The node normals stand for the sheet's direction only where they agree
  // with the element's own faces.
  const bool faces = alpha < 0.5 || beta < 0.5;
  for (int i = 0; i < 3; ++i) e[i] = faces ? t[i] - u[i] : na[i] - nb[i];
  double length = 0.0;
  normalize_(e, length);
  return std::fabs(dot_(gap, e));
}

// The measured faces of element e of class cls with forming direction d.
int32_t measured_face(int32_t e, int32_t cls, int32_t d, bool second) {
  const int32_t local = is_hexahedron(cls) ? 2 * d - (second ? 0 : 1) : (second ? 5 : 4);
  return element_face_(local, e, cls);
}

// Walks the stacks of every measured element of one class in parallel; body
// gets (element, stack number, stack row, face a, face b), the faces only
// when `faces` is set.
template <bool faces, class Body>
void for_each_stack(int32_t cls, Body&& body) {
  const int32_t count = ig(kSolidCountFirst + cls - 1);
  if (count < 1) return;
  const int32_t* dir = db_view(forming_dir_slot(cls)).data();
  const int32_t stacks = forming_stack_count(cls);
#pragma omp parallel for schedule(static)
  for (int32_t e = 1; e <= count; ++e) {
    const int32_t d = dir[e - 1];
    if (d == 0 || element_fail_(e, cls) == 1) continue;
    int32_t nodes[kMaxElementNodes] = {};
    element_nodes_(e, cls, std::span<int32_t>(nodes));
    int32_t rows[4 * kMaxStacks];
    element_thickness_node_(cls, d, nodes, rows);
    StackFace face_a, face_b;
    if constexpr (faces) {
      face_a = stack_face(measured_face(e, cls, d, false));
      face_b = stack_face(measured_face(e, cls, d, true));
    }
    for (int32_t k = 0; k < stacks; ++k) body(e, k, rows + 4 * k, face_a, face_b);
  }
}

// The normal tables of the measured face types of one class, from its first
// measured element (every element of a class measures faces of one type).
void prepare_normals(int32_t cls, FaceNormals& normals) {
  const int32_t count = ig(kSolidCountFirst + cls - 1);
  const int32_t* dir = count > 0 ? db_view(forming_dir_slot(cls)).data() : nullptr;
  const double scale = class_scale(cls);
  for (int32_t e = 1; e <= count; ++e) {
    if (dir[e - 1] == 0) continue;
    normals.prepare(measured_face(e, cls, dir[e - 1], false), scale);
    normals.prepare(measured_face(e, cls, dir[e - 1], true), scale);
    return;
  }
}

void atomic_max(int64_t& word, int64_t value) {
  std::atomic_ref<int64_t> ref(word);
  int64_t seen = ref.load(std::memory_order_relaxed);
  while (seen < value && !ref.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

}  // namespace

void compute_sheet_thickness_(int32_t initial) {
  const int64_t n = ig(kNodeCount);
  const DbView<float> thick = db_view(slot::ip_forming_thick);
  if (n < 1 || thick.size() < 3 * n) return;
  float* t = thick.data();
  float* t0 = t + n;
  float* r = t + 2 * n;
  std::fill(t, t + n, 0.0f);
  std::fill(r, r + n, 0.0f);
  const DbView<double> norm = db_view(slot::ip_node_norm);
  const SheetArrays arrays{db_view(slot::ip_node_coord).data(),
                           norm.size() >= 3 * n ? norm.data() : nullptr, t};

  // A node shared by several stacks keeps the thickness of the last of them
  // in class, element and stack order: the largest key written by any stack
  // through it decides, whatever the thread count.
  std::vector<int64_t> writer(static_cast<size_t>(n), -1);
  int64_t offset = 0;
  std::array<int64_t, 6> class_offset{};
  for (size_t c = 0; c < 6; ++c) {
    class_offset[c] = offset;
    offset += ig(kSolidCountFirst + kFormingClasses[c] - 1);
  }
  const auto key = [&](size_t c, int32_t e, int32_t k) {
    return (class_offset[c] + e - 1) * kMaxStacks + k;
  };
  for (size_t c = 0; c < 6; ++c)
    for_each_stack<false>(kFormingClasses[c], [&](int32_t e, int32_t k, const int32_t* row,
                                                  const StackFace&, const StackFace&) {
      for (int32_t j = 0; j < 4; ++j)
        if (row[j] != 0) atomic_max(writer[static_cast<size_t>(row[j] - 1)], key(c, e, k));
    });
  FaceNormals normals;
  for (const int32_t cls : kFormingClasses) prepare_normals(cls, normals);
  for (size_t c = 0; c < 6; ++c) {
    const double scale = class_scale(kFormingClasses[c]);
    for_each_stack<true>(kFormingClasses[c], [&](int32_t e, int32_t k, const int32_t* row,
                                                 const StackFace& face_a, const StackFace& face_b) {
      const float h = static_cast<float>(
          stack_thickness(arrays, normals, row[0], row[3], face_a, face_b, scale));
      const int64_t own = key(c, e, k);
      for (int32_t j = 0; j < 4; ++j)
        if (row[j] != 0 && writer[static_cast<size_t>(row[j] - 1)] == own) t[row[j] - 1] = h;
    });
  }

  const int32_t* free_flag =
      db_view(slot::ip_node_free).size() >= n ? db_view(slot::ip_node_free).data() : nullptr;
#pragma omp parallel for schedule(static)
  for (int64_t i = 0; i < n; ++i) {
    if (initial == 1 && t0[i] == 0.0f) t0[i] = t[i];
    if (t0[i] == 0.0f) continue;
    if (free_flag != nullptr && free_flag[i] != 0) {
      t[i] = t0[i] = r[i] = 0.0f;
    } else {
      r[i] = (1.0f - t[i] / t0[i]) * 100.0f;
    }
  }
}
