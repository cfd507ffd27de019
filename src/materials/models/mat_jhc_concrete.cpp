// CPU routines of MAT_HJC_CONCRETE: the record start-up with its check of the
// moduli, the per-point start value drawn from the solver's generator, and
// the routine of the dispatch table over the point body.
#include "materials/models/mat_jhc_concrete.h"

#include <algorithm>
#include <cmath>

#include "curves.h"
#include "database.h"
#include "element_state.h"
#include "expressions.h"
#include "globals.h"
#include "keyword_ids.h"
#include "materials/material_models.h"
#include "materials/models/mat_concrete_cpu.h"
#include "materials/models/mat_metal_cpu.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "parameters.h"

// Position of the material command whose record is cmat.
int32_t material_command_of_record_(const double* cmat) {
  // The record must lie inside the material array, since its row comes from its offset: two record
  // widths past the first gives material 3.
  const double* first = db_view(slot::ip_mat_parm).data();
  const int32_t material = static_cast<int32_t>((cmat - first) / mat_slot::kRecordWidth) + 1;
  const int32_t id = db_at(slot::ip_mat_i2u, material);
  for (int32_t c = 1; c <= command_count(kKeywordMat); ++c)
    if (command_record_integer(kKeywordMat, c, 1) == id) return c;
  return 0;
}

void init_mat_jhc_concrete_cmat_(double* cmat) {
  using namespace hjc_slot;
  // With both at zero the point body's fracture strain becomes 1e20, because a power with exponent
  // 0 is 1, so damage practically stops growing.
  if (std::max(cmat[kD1], cmat[kD2]) == 0.0) cmat[kD1] = 1e20;
  if (cmat[kEps0] == 0.0) cmat[kEps0] = 1.0;
  const int32_t curve = static_cast<int32_t>(cmat[kCurve]);
  cmat[kCurveLock] = 0.0;
  if (curve != 0) {
    double x_l = 0.0;
    load_curve_x_f_(curve, cmat[kPl], x_l);
    cmat[kK2] = cmat[kK3] = 0.0;
    // This slope makes the line K1 (mu - ul) reach pl exactly where the point body switches to the
    // curve: pl = 800, ul = 0.10 and x_l = 0.12 give 40000.
    cmat[kK1] = cmat[kPl] / (x_l - cmat[kUl]);
    cmat[kCurveLock] = x_l;
  }
  cmat[kCompactionSlope] = (cmat[kPl] - cmat[kPc]) / (cmat[kUl] - cmat[kUc]);
  // Tested after the curve branch, which may have replaced K1.
  if (cmat[kPc] / cmat[kUc] > cmat[kK1])
    error0_(1021, material_command_of_record_(cmat), 0, 0, kMsgK0AboveK1, 1);
}

void init_mat_jhc_concrete_(const double* cmat, double* hist, int32_t element, int32_t point,
                            int32_t element_class) {
  using namespace hjc_slot;
  if (cmat[kRandomAmplitude] == 0.0) return;
  // The global flag lets only the first point with a nonzero amplitude start the generator; later
  // points continue its sequence.
  if (ig(kRandomStarted) == 0) {
    ig(kRandomStarted) = 1;
    initialize_random_number_generator_(0);
  }
  const double r = uniform_random_float_();
  const double volume = ip_volume_(element, element_class, point);
  // Larger points get smaller values: r = 0.5, amplitude 0.2 and a volume equal to kRandomVolume
  // give 0.1 / e, about 0.037.
  hist[hjc_hist::kRandomStart] =
      r * cmat[kRandomAmplitude] * std::exp(-volume / cmat[kRandomVolume]);
}

void mat_jhc_concrete_(const double* strain, const double* deps, double* stress, int32_t& fail,
                       double* hist, const double* cmat, double& bulk) {
  mat_jhc_concrete_point(strain, deps, stress, fail, hist, cmat, bulk, rg(kTimeStep), CpuCurves{});
}
