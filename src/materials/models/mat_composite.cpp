// CPU routines of the COMPOSITE and COMPOSITE_WOVEN materials: the start-up
// with its checks of the material axes and the stability of the stiffness,
// the thin routines of the dispatch tables over the point bodies and the
// stop of the run at an unstable woven point.
#include "materials/models/mat_composite.h"

#include <cstdio>
#include <mutex>

#include "fortio.h"
#include "globals.h"
#include "gpu_entry.h"
#include "keyword_ids.h"
#include "materials/material_models.h"
#include "materials/models/mat_composite_cpu.h"
#include "materials/models/mat_composite_woven.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "util.h"

namespace {

// A stiffness that is not positive definite: the diagonal terms are shown
// and the run stops with the material command named.
[[noreturn]] void stop_unstable(const double* cmat, const double* c3) {
  std::printf("%s\n", list_directed({"Thermodynamically Unstable Material"}).c_str());
  std::printf("%s\n", list_directed({"C11= ", c3[0]}).c_str());
  std::printf("%s\n", list_directed({"C22= ", c3[1]}).c_str());
  std::printf("%s\n", list_directed({"C33= ", c3[2]}).c_str());
  std::fflush(stdout);
  const int32_t command = material_command_of_record_(cmat);
  const int32_t shown =
      command != 0 ? 1000 + command_record_integer(kKeywordMat, command, 2) : kKeywordMat;
  error0_(shown, command, 0, 0, kMsgInvalidValue, 1);
  stop_code_(1);
}

struct Unstable {
  std::mutex lock;
  bool flagged = false;
  int32_t element = 0, point = 0;
  const double* cmat = nullptr;
  double c3[3] = {0.0, 0.0, 0.0};
};

Unstable& unstable() {
  static Unstable u;
  return u;
}

void startup(const double* cmat, double* hist, double& a, double& b) {
  // A point without material axes cannot be stressed: the run stops.
  if (!axes_given(hist + composite_hist::kAxes))
    error0_(0, 0, 0, 0, kMsgFreeNoMaterialDirections, 1);
  double c3[3];
  if (!init_mat_composite_point(cmat, hist, a, b, c3)) stop_unstable(cmat, c3);
}

}  // namespace

void composite_woven_flag_(int32_t element, int32_t point, const double* cmat, const double* c3) {
  Unstable& u = unstable();
  std::lock_guard<std::mutex> guard(u.lock);
  if (u.flagged && (u.element < element || (u.element == element && u.point <= point))) return;
  u.flagged = true;
  u.element = element;
  u.point = point;
  u.cmat = cmat;
  for (int i = 0; i < 3; ++i) u.c3[i] = c3[i];
}

void composite_woven_stop_if_unstable_() {
  Unstable& u = unstable();
  if (!u.flagged) return;
  u.flagged = false;
  stop_unstable(u.cmat, u.c3);
}

void mat_composite_(const double* strain, const double* deps, double* stress, const double* fmat,
                    int32_t& fail, double size, double* hist, const double* cmat, double volume,
                    double volume0, int32_t element, int32_t point) {
  mat_composite_point(strain, deps, stress, fail, hist, cmat, volume, volume0, rg(kTimeStep));
}

void mat_composite_woven_(const double* strain, const double* deps, double* stress,
                          const double* fmat, int32_t& fail, double size, double* hist,
                          const double* cmat, double volume, double volume0, const int32_t* lc_idat,
                          const double* lc_rdat, const double* lc_val, const int32_t* lc_u2i,
                          int32_t element, int32_t point) {
  double c3[3];
  if (!mat_composite_woven_point(strain, deps, stress, fail, hist, cmat, volume, volume0,
                                 rg(kTimeStep), c3))
    stop_unstable(cmat, c3);
}

void init_mat_composite_(const double* cmat, double* hist, double& a, double& b, int32_t element,
                         int32_t point) {
  startup(cmat, hist, a, b);
}

void init_mat_composite_woven_(const double* cmat, double* hist, double& a, double& b,
                               int32_t element, int32_t point) {
  startup(cmat, hist, a, b);
}
