// CPU routines of the ORTHOTROPIC_2 material: the start-up of a point's
// fibre direction from its element's corners and the thin routine of the
// dispatch table over the point body.
#include "materials/models/mat_orthotropic_2.h"

#include <array>

#include "database.h"
#include "element_classes.h"
#include "materials/material_models.h"
#include "mesh_access.h"

void mat_orthotropic_2_(const double* strain, const double* deps, double* stress, double* hist,
                        const double* fmat, int32_t& counter, const double* cmat) {
  // The stretch of the point from its deformation gradient.
  double r[9], u[6], u_inv[6];
  polar_decomposition_(fmat, r, u, u_inv);
  mat_orthotropic_2_point(strain, deps, u, stress, counter, hist, cmat, CpuCurves());
}

void init_mat_orthotropic_2_(const double* cmat, double* hist, double* stiffness,
                             const double* node_coord, int32_t element, int32_t element_class) {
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
  orthotropic_2_fibre(cmat, x, hist + ortho2_hist::kFibre);
  stiffness[0] = init_mat_orthotropic_2_shear(cmat);
  stiffness[1] = init_mat_orthotropic_2_bulk(cmat);
}
