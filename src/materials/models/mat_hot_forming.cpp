// CPU routines of the hot-forming material: the routines of the dispatch
// tables over the point bodies, with the curve store and the damage driver
// as hooks.
#include "materials/models/mat_hot_forming.h"

#include "database.h"
#include "globals.h"
#include "keyword_ids.h"
#include "materials/damage/damage.h"
#include "materials/models/mat_hot_forming_cpu.h"
#include "materials/models/mat_metal_cpu.h"
#include "messages.h"
#include "model/build/build_internal.h"

void mat_hot_forming_(const double* strain, const double* deps, double* stress, double* hist,
                      const double* cmat, int32_t& counter, int32_t element, int32_t point) {
  mat_hot_forming_point(strain, deps, stress, hist, cmat, counter, rg(kTimeStep), CpuCurves{},
                        CpuDamage{});
}

void init_mat_hot_forming_(const double* cmat, double* hist, double& a, double& b) {
  if (!init_mat_hot_forming_point(cmat, hist, a, b)) stop_on_absolute_zero_(cmat, 56);
}

void init_mat_hot_forming_cmat_(double* cmat) {
  init_mat_hot_forming_cmat_point(cmat, CpuCurves{});
}

void stop_on_absolute_zero_(const double* cmat, int32_t type) {
  // The material index from the record's place in ip_mat_parm, its ID, and
  // the position of the MAT_ command with that ID.
  const double* first = db_view(slot::ip_mat_parm).data();
  const int32_t material = static_cast<int32_t>((cmat - first) / mat_slot::kRecordWidth) + 1;
  const int32_t id = db_at(slot::ip_mat_i2u, material);
  int32_t command = 0;
  for (int32_t c = 1; c <= command_count(kKeywordMat) && command == 0; ++c)
    if (command_record_integer(kKeywordMat, c, 1) == id) command = c;
  error0_(1000 + type, command, 0, 0, kMsgInvalidValue, 1);
}
