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
#include "sheet_forming.h"

namespace {

constexpr int32_t kMaxStacks = 16;

struct SheetArrays {
  const double* coord;
  const double* norm;  // null without node normals
  float* thickness;    // T: entries 0 .. n - 1
};

// Unit normal of face f at the parametric place of one of its nodes, drawn
// towards the face centre on the higher-order hexahedra.
void face_normal_at_node(int32_t face, int32_t node, double scale, double* normal) {
  std::array<double, 3> s{};
  face_parloc_at_face_node_(face, node, s);
  for (double& v : s) v *= scale;
  std::array<double, 3> n{};
  face_normal_at_parametric_location_(face, s, n);
  std::copy(n.begin(), n.end(), normal);
}

// Thickness across one stack from node a (face f_a) to node b (face f_b).
double stack_thickness(const SheetArrays& s, int32_t a, int32_t b, int32_t face_a, int32_t face_b,
                       double scale) {
  const double* xa = s.coord + 3LL * (a - 1);
  const double* xb = s.coord + 3LL * (b - 1);
  const double gap[3] = {xa[0] - xb[0], xa[1] - xb[1], xa[2] - xb[2]};
  double t[3], u[3];
  face_normal_at_node(face_a, a, scale, t);
  face_normal_at_node(face_b, b, scale, u);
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

// Walks the stacks of every measured element of one class in parallel; body
// gets (element, stack number, stack row, face a, face b).
template <class Body>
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
    const int32_t face_a = element_face_(is_hexahedron(cls) ? 2 * d - 1 : 4, e, cls);
    const int32_t face_b = element_face_(is_hexahedron(cls) ? 2 * d : 5, e, cls);
    for (int32_t k = 0; k < stacks; ++k) body(e, k, rows + 4 * k, face_a, face_b);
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
    for_each_stack(kFormingClasses[c],
                   [&](int32_t e, int32_t k, const int32_t* row, int32_t, int32_t) {
                     for (int32_t j = 0; j < 4; ++j)
                       if (row[j] != 0)
                         atomic_max(writer[static_cast<size_t>(row[j] - 1)], key(c, e, k));
                   });
  for (size_t c = 0; c < 6; ++c) {
    const int32_t cls = kFormingClasses[c];
    const double scale = cls == kHexq || cls == kHexc ? 0.7 : 1.0;
    for_each_stack(
        cls, [&](int32_t e, int32_t k, const int32_t* row, int32_t face_a, int32_t face_b) {
          const float h =
              static_cast<float>(stack_thickness(arrays, row[0], row[3], face_a, face_b, scale));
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
