// Characteristic sizes of the solid elements, f V / q with q the largest
// scaled face area, read by the stable time step. The cubic hexahedron's size
// comes from its inverse-Jacobian pass instead.
#include <algorithm>
#include <cmath>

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
}

void compute_element_size_2_(const double* face_area, const double* volume, const int32_t* face,
                             double* esize, const double* size_sf, int32_t cls, int32_t points,
                             int32_t faces, int64_t n, double factor, int32_t entries) {
  const ElementSizes sizes{face_area, volume, face,    esize,          size_sf, cls,
                           points,    faces,  entries, ig(kFaceCount), factor};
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
