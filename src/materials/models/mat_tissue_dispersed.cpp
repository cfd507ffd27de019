// CPU routines of the TISSUE_DISPERSED material: the start-up with its stop
// for two families at no angle, and the stress routine over the point body.
#include "materials/models/mat_tissue_dispersed.h"

#include <cstdio>
#include <cstdlib>

#include "database.h"
#include "keyword_ids.h"
#include "materials/material_models.h"
#include "messages.h"
#include "model/build/build_internal.h"

namespace {

// Position of the material command that defines material index `material`.
int32_t material_command(int32_t material) {
  const int32_t id = db_at(slot::ip_mat_i2u, material);
  for (int32_t c = 1; c <= command_count(kKeywordMat); ++c)
    if (command_record_integer(kKeywordMat, c, 1) == id) return c;
  return 0;
}

}  // namespace

void init_mat_tissue_dispersed_(double* hist, const double* cmat, int32_t material) {
  if (!init_mat_tissue_dispersed_point(hist, cmat))
    error0_(1030, material_command(material), 0, 0, kMsgZeroSeparationAngle, 1);
}

void tissue_dispersed_check_(const double* cmat) {
  if (!tissue_detail::zero_separation(cmat)) return;
  std::printf("Error: angle of separation is equal to zero for two family model\n");
  std::fflush(stdout);
  std::exit(1);
}

void mat_tissue_dispersed_(double* stress, const double* fmat, const double* umat, double* hist,
                           const double* cmat, double& shear, double& bulk) {
  tissue_dispersed_check_(cmat);
  mat_tissue_dispersed_point(stress, fmat, umat, hist, cmat, shear, bulk);
}
