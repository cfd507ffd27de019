// Record writes of the foam, fabric and cable start-ups.
#include "materials/models/mat_foam_fabric_cpu.h"
#include "materials/models/mat_metal_cpu.h"

// Fills in the derived constants of one material's record, chosen by type; for type 35 this must
// precede its points, which read them, and unlisted types leave cmat untouched.
void init_foam_fabric_cable_records_(int32_t type, double* cmat) {
  switch (type) {
    case 35:
      init_mat_cable_cmat(cmat);
      break;
    case 44:
      init_mat_fabric_cmat(cmat);
      break;
    case 45:
      init_mat_viscous_foam_cmat(cmat, CpuCurves{});
      break;
    case 67:
      init_mat_fabric_isotropic_cmat(cmat);
      break;
    default:
      break;
  }
}
