// CPU routines of the HSS material: the thin routines of the dispatch tables
// over the point bodies, with the curve store and the damage driver as hooks.
#include "materials/models/mat_hss.h"

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "materials/models/mat_hss_cpu.h"
#include "materials/models/mat_metal_cpu.h"

void mat_hss_(const double* strain, const double* deps, double* stress, double* hist,
              const double* cmat, double volume, double& bfac, double& xi, int32_t& counter,
              int32_t element, int32_t point) {
  mat_hss_point(strain, deps, stress, counter, hist, cmat, volume, bfac, xi, rg(kTimeStep),
                CpuCurves{}, MetalCpuDamage{});
}

void init_mat_hss_(const double* cmat, double* hist, double mean_volume) {
  init_mat_hss_point(cmat, hist, mean_volume, CpuCurves{});
}

void init_mat_hss_element_(const double* cmat, double* hist, int32_t element, int32_t cls) {
  if (get_element_restart_(element, cls) != 0) return;
  const int32_t nip = kClassPoints[cls];
  const double* volume = db_view(class_arrays(cls).volume).data();
  double sum = 0.0;
  for (int32_t p = 0; p < nip; ++p) sum += volume[static_cast<int64_t>(element - 1) * nip + p];
  init_mat_hss_(cmat, hist, sum / nip);
}
