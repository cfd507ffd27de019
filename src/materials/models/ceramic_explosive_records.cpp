// Record writes of the ceramic and explosive start-ups.
#include "materials/models/mat_ceramic_explosive_cpu.h"

void init_ceramic_explosive_records_(int32_t type, double* cmat) {
  switch (type) {
    case 20:
      init_mat_jhc_cmat_(cmat);
      break;
    case 31:
      init_mat_ceramic_cmat_(cmat);
      break;
    case 46:
      init_mat_lee_tarver_cmat_(cmat);
      break;
    default:
      break;
  }
}
