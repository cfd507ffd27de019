// The integration points next to a face: by class and local face, and by
// global face through the element the face is attributed to.
#include <array>
#include <cmath>

#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_state.h"
#include "face_ip_table.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "thermal/thermal_internal.h"

// Links a global face to the integration points beside it and to the temperatures and heat
// capacities there. The lookup goes from face to element and class, then to the local face number,
// which selects the points from the face table.
void element_face_ip_list_(int32_t cls, int32_t face, std::span<int32_t, 16> list, int32_t& count) {
  count = face_ip::count(cls, face);
  for (int32_t k = 0; k < count; ++k) list[k] = face_ip::point(cls, face, k);
}

void thermal_contact_face_2_ip_(int32_t face, const int32_t* face_2, const int32_t* face_3,
                                const int32_t* face_ext, int32_t& element, int32_t& cls,
                                int32_t& slot, std::span<int32_t, 16> list, int32_t& count) {
  count = 0;
  // face_2 gives a 1-based pair number and face_3 holds element and class per pair: with face_2 =
  // 5 and flag -1, k = 6 reads entries 10 and 11.
  const int32_t k = face_2[face - 1] + (face_ext[face - 1] == -1 ? 1 : 0);
  element = face_3[2 * (k - 1)];
  cls = face_3[2 * (k - 1) + 1];
  slot = 0;
  // Element and class stay set on this and later early returns, so callers must test count.
  if (element < 1 || !is_solid_class(cls)) return;
  slot = material_type_entry(location_of_temperature_, element_mat_type_(element, cls));
  if (slot == 0) return;
  const int32_t local = local_face_of(element, cls, face);
  if (local == 0) return;
  element_face_ip_list_(cls, local, list, count);
}

int32_t local_face_of(int32_t element, int32_t cls, int32_t face) {
  std::array<int32_t, 6> faces{};
  int32_t n = 0;
  element_face_list_(element, cls, faces, n);
  for (int32_t j = 0; j < n && j < 6; ++j)
    if (faces[static_cast<size_t>(j)] == face) return j + 1;
  return 0;
}

double point_capacity(int32_t element, int32_t cls, int32_t point, const double* material,
                      double t) {
  // The curve number is stored as a real, hence the rounding; 0 keeps the constant capacity.
  const int32_t curve = static_cast<int32_t>(std::lround(material[thermal_word::kCapacityCurve]));
  double c = material[thermal_word::kHeatCapacity];
  if (curve != 0) load_curve_(curve, t, c);
  return ip_volume_(element, cls, point) * material[thermal_word::kDensity] * c;
}

double* point_temperatures(int32_t element, int32_t cls, int32_t slot, int32_t& stride) {
  stride = material_type_entry(number_of_state_variables_, element_mat_type_(element, cls));
  // Both lochis and slot count from 1: 101 and slot 3 give history position 103. Slot 0 would land
  // before the element's own values.
  return &db_at(class_arrays(cls).history, db_at(class_arrays(cls).lochis, element) - 1 + slot);
}
