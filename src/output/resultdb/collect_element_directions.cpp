// Material directions of the solid elements for the result database: the
// texture or layer directions of the materials that keep them, carried into
// the current configuration by each point's deformation gradient, averaged
// over the element's corner points and grouped by material.
#include <cmath>
#include <span>

#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "numerics.h"
#include "output_entry.h"

namespace {

// Corner integration points averaged per solid class (class codes 1..9).
constexpr int32_t kCornerPoints[10] = {0, 1, 8, 4, 8, 4, 8, 6, 6, 6};

constexpr int32_t kTypeOrthotropicLayers = 26;
constexpr int32_t kTypeFabric = 44;
constexpr int32_t kTypeTexturedSheet = 33;

double parameter(const double* parm, int32_t mat, int32_t p) {
  // Each material owns 200 consecutive values, and both numbers are 1-based: parameter 19 of
  // material 3 is at 200 * 2 + 18 = 418. The LL factor keeps the product in 64 bits.
  return parm[200LL * (mat - 1) + p - 1];
}

const double* properties() {
  const DbView view = db_view(slot::ip_mat_parm);
  // Gives null for an empty array, which the users of this pointer test before reading.
  return view.empty() ? nullptr : view.data();
}

// Calls visit(element index, class) for every live element of material
// `mat`, in ascending user ID.
template <class Visit>
void walk_material(int32_t mat, Visit visit) {
  // Every call runs through the whole range of user IDs. The counting and the filling pass share
  // this walk, so they meet the same elements in the same order as long as the model does not
  // change between them.
  const int32_t largest = ig(kLargestElementId);
  for (int32_t id = 1; id <= largest; ++id) {
    int32_t index = 0, cls = 0;
    element_u2i_(id, index, cls);
    // An ID that belongs to no element comes back with index 0, and classes outside the corner
    // table are passed over.
    if (index == 0 || cls < 1 || cls > 9) continue;
    if (element_fail_(index, cls) == 1) continue;
    if (element_mat_id_(index, cls) != mat) continue;
    visit(index, cls);
  }
}

}  // namespace

int32_t num_corner_ip(int32_t cls) {
  return cls >= 1 && cls <= 9 ? kCornerPoints[cls] : 0;
}

int32_t collect_element_ndir_(const double* parm, int32_t type, int32_t mat) {
  // Without parameters no material has directions, not even the types whose count is fixed.
  if (type < 3 || type > 44 || parm == nullptr) return 0;
  switch (type) {
    case 3:
    case 6:
    case 9:
    case kTypeTexturedSheet:
      return 3;
    case kTypeFabric: {
      int32_t n = 0;
      // One direction for each positive value among parameters 19 to 22: 0.5, 0, 0.2, 0 gives 2.
      for (int32_t p = 19; p <= 22; ++p) n += parameter(parm, mat, p) > 0.0 ? 1 : 0;
      return n;
    }
    case kTypeOrthotropicLayers:
      // The count is stored as a real, so it is rounded and not cut: 2.9999 still gives 3.
      return static_cast<int32_t>(std::lround(parameter(parm, mat, 15)));
    default:
      return 0;
  }
}

// Gives direction k (1-based) of one integration point as a vector in the current configuration.
// It first finds the undeformed direction v, then multiplies it by the deformation gradient and
// normalises the product.
void get_vec_direction_(int32_t index, int32_t cls, int32_t point, int32_t type, int32_t mat,
                        int32_t k, double* result) {
  double v[3] = {0.0, 0.0, 0.0};
  if (type == kTypeOrthotropicLayers) {
    double a[3], b[3];
    get_history_variable_range_(index, cls, point, 2, 4, a);
    get_history_variable_range_(index, cls, point, 5, 7, b);
    const double* parm = properties();
    // The layer angles follow the count in parameter 15, so layer 2 reads parameter 17. The angle
    // is in radians and turns from a towards b: 0 gives a, a quarter turn gives b.
    const double theta = parm == nullptr ? 0.0 : parameter(parm, mat, 15 + k);
    for (int c = 0; c < 3; ++c) v[c] = std::cos(theta) * a[c] + std::sin(theta) * b[c];
  } else {
    // Each direction takes three consecutive history variables, so direction 2 starts three places
    // after direction 1.
    const int32_t first = material_type_entry(location_of_texture_, type) + 3 * (k - 1);
    get_history_variable_range_(index, cls, point, first, first + 2, v);
  }
  double f[9];
  // At the start time the initial gradient is used, so the first frame shows the directions under
  // the deformation the model begins with.
  if (rg(kCurrentTime) == rg(kStartTime))
    get_init_deformation_gradient_(index, cls, point, f);
  else
    get_deformation_gradient_(index, cls, point, f);
  // The gradient is stored column by column, so the first row is f[0], f[3], f[6].
  for (int i = 0; i < 3; ++i) result[i] = f[i] * v[0] + f[i + 3] * v[1] + f[i + 6] * v[2];
  double length = 0.0;
  // Stretch changes the length of the vector; removing it gives the corner points equal weight in
  // the element average.
  normalize_(result, length);
}

// Counting pass: its totals are those the filling pass reaches, because both use the same
// direction count and the same walk.
void collect_element_directions_1_(int32_t& elements, int32_t& directions, int32_t& materials,
                                   const double* parm) {
  elements = directions = materials = 0;
  for (int32_t mat = 1; mat <= ig(kMaterialCount); ++mat) {
    const int32_t c = collect_element_ndir_(parm, mat_type_(mat), mat);
    if (c == 0) continue;
    bool listed = false;
    walk_material(mat, [&](int32_t, int32_t) {
      elements += 1;
      directions += c;
      // A material counts only once a live element of it turns up, so one whose elements have all
      // failed adds nothing.
      if (!listed) materials += 1;
      listed = true;
    });
  }
}

// Filling pass: the arrays must have room for the totals of the counting pass, and the two pointer
// arrays for one entry more than there are materials.
void collect_element_directions_2_(int32_t& materials, int32_t* perMaterial, int32_t* elementPtr,
                                   int32_t* directionPtr, int32_t* elementIds, double* values,
                                   int32_t* materialIds, const double* parm) {
  materials = 0;
  int32_t elements = 0, directions = 0;
  // The pointers are 1-based starts with a closing entry. Ten elements with 3 directions followed
  // by five with 2 give elementPtr 1, 11, 16 and directionPtr 1, 31, 41.
  elementPtr[0] = 1;
  directionPtr[0] = 1;
  for (int32_t mat = 1; mat <= ig(kMaterialCount); ++mat) {
    const int32_t type = mat_type_(mat);
    const int32_t c = collect_element_ndir_(parm, type, mat);
    if (c == 0) continue;
    bool listed = false;
    walk_material(mat, [&](int32_t index, int32_t cls) {
      if (!listed) {
        materialIds[materials] = mat_i2u_(mat);
        perMaterial[materials] = c;
        materials += 1;
        listed = true;
      }
      elementIds[elements] = element_i2u_(index, cls);
      elements += 1;
      // Three reals per direction; directions still holds the count before this element, so out
      // points at its first free place.
      double* out = values + 3LL * directions;
      for (int32_t k = 1; k <= c; ++k) {
        double sum[3] = {0.0, 0.0, 0.0}, w[3];
        // Takes points 1 up to the class's corner count. The sum is not divided by that number
        // because the normalisation below removes any common factor.
        for (int32_t p = 1; p <= num_corner_ip(cls); ++p) {
          get_vec_direction_(index, cls, p, type, mat, k, w);
          for (int i = 0; i < 3; ++i) sum[i] += w[i];
        }
        double length = 0.0;
        normalize_(sum, length);
        for (int i = 0; i < 3; ++i) out[3 * (k - 1) + i] = sum[i];
      }
      if (type == kTypeTexturedSheet) {
        // First direction, the bisector of the first two, then the second.
        double d1[3], d2[3], bisector[3], length = 0.0;
        // The second direction is saved before its place is overwritten by the bisector; the third
        // one from the loop above is replaced. With d1 = (1, 0, 0) and d2 = (0, 1, 0) the bisector
        // is about (0.707, 0.707, 0).
        for (int i = 0; i < 3; ++i) {
          d1[i] = out[i];
          d2[i] = out[3 + i];
          bisector[i] = d1[i] + d2[i];
        }
        normalize_(bisector, length);
        for (int i = 0; i < 3; ++i) {
          out[3 + i] = bisector[i];
          out[6 + i] = d2[i];
        }
      }
      directions += c;
    });
    // Written after the walk, when materials already counts this one. If no live element was
    // found, the same entry is rewritten with the same value.
    elementPtr[materials] = 1 + elements;
    directionPtr[materials] = 1 + directions;
  }
}

void collect_element_directions_(int32_t& elements, int32_t& directions, int32_t& materials,
                                 int32_t* perMaterial, int32_t* elementPtr, int32_t* directionPtr,
                                 int32_t* elementIds, double* values, int32_t* materialIds,
                                 int32_t mode) {
  const double* parm = properties();
  // Mode 1 touches only the three counters and no array. Any other mode fills the arrays and sets
  // materials, leaving elements and directions as they were.
  if (mode == 1) {
    collect_element_directions_1_(elements, directions, materials, parm);
    return;
  }
  collect_element_directions_2_(materials, perMaterial, elementPtr, directionPtr, elementIds,
                                values, materialIds, parm);
}
