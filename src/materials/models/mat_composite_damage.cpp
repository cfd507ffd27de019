// CPU routines of the COMPOSITE_DAMAGE material: the start-up of a point's
// material axes from its element's corners and the thin routine of the
// dispatch table over the point body.
#include "materials/models/mat_composite_damage.h"

#include <array>

#include "database.h"
#include "element_classes.h"
#include "materials/material_models.h"
#include "mesh_access.h"

void mat_composite_damage_(const double* strain, const double* deps, double* stress,
                           const double* fmat, int32_t& fail, double size, double* hist,
                           const double* cmat, double volume, double volume0,
                           const int32_t* lc_idat, const double* lc_rdat, const double* lc_val,
                           const int32_t* lc_u2i, int32_t element, int32_t point) {
  mat_composite_damage_point(strain, deps, stress, fail, hist, cmat, volume, volume0);
}

void init_mat_composite_damage_(const double* cmat, double* hist, const double* node_coord,
                                int32_t element, int32_t point, int32_t element_class) {
  double corners[24];
  const double* x = nullptr;
  if (is_hexahedron(element_class)) {
    std::array<int32_t, kMaxElementNodes> nodes{};
    element_nodes_(element, element_class, nodes);
    const double* coord = node_coord != nullptr ? node_coord : db_view(slot::ip_node_coord).data();
    for (int k = 0; k < 8; ++k)
      for (int i = 0; i < 3; ++i) corners[3 * k + i] = coord[3LL * (nodes[k] - 1) + i];
    x = corners;
  }
  init_mat_composite_damage_point(cmat, hist, x);
}
