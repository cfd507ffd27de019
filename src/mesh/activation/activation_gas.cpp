// Hand-over of elements that the activation switches off in erosion mode to
// the Eulerian gas: the first hand-over of a switching step brings the gas
// state (and, where they live on the device, the history variables) to the
// host, each element opens the cells it covers, and the finish sends the gas
// back and starts the detonation points that waited for their part.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "cfd_entry.h"
#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "gpu_memory.h"
#include "mesh/activation/activation.h"
#include "mesh_access.h"

namespace {

constexpr int kWords = 100;
// Integer words of a detonation record (1-based) and its reals.
constexpr int kFunctionX = 4, kStartFunction = 7, kDone = 11;
constexpr int kDetonationTime = 4, kSpeed = 6, kSecondSpeed = 7;

// The state of one switching step: whether a hand-over happened, and the
// detonation flag the replacements set.
struct StepState {
  bool handed = false;
  int32_t detonation = 0;
};
StepState& step_state() {
  static StepState s;
  return s;
}

double function_value(int32_t f, double t) {
  double v = 0.0;
  load_curve_(std::abs(f), t, v);
  return f < 0 ? -v : v;
}

void histories_to_host() {
  if (ig(kStressOnGpu) != 1) return;
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    if (solid_element_count(c) > 0)
      gpu_get_memory_double_(c, kGpuArrayHistory, db_view(class_arrays(c).history).data());
}

}  // namespace

void activate_element_gas_hand_over_(int32_t element, int32_t cls, int32_t part) {
  StepState& s = step_state();
  if (!s.handed) {
    cfd_hand_over_download_();
    histories_to_host();
    s.handed = true;
    s.detonation = 0;
  }
  cfd_replace_eroded_element_with_gas_(element, cls, part, s.detonation);
}

void activate_element_gas_finish_() {
  StepState& s = step_state();
  cfd_hand_over_upload_();
  activate_element_cfd_detonation_path_(
      &db_at(slot::ip_cfd_idata, 1), &db_at(slot::ip_cfd_rdata, 1),
      db_view(slot::ip_cfd_idet).data(), db_view(slot::ip_cfd_rdet).data(),
      &db_at(slot::ip_cfd_tdet, 1), &db_at(slot::ip_cfd_eta, 1), &db_at(slot::ip_cfd_block, 1),
      s.detonation);
  s = StepState{};
}

void activate_element_cfd_detonation_path_(int32_t* idata, float* rdata, int32_t* idet, float* rdet,
                                           float* tdet, float* eta, int32_t* block, int32_t flag) {
  if (idet == nullptr || rdet == nullptr) return;
  const int32_t nx = idata[1], ny = idata[2], nz = idata[3];
  const float lower[3] = {rdata[11], rdata[12], rdata[13]};
  const float size[3] = {(rdata[14] - rdata[11]) / float(nx), (rdata[15] - rdata[12]) / float(ny),
                         (rdata[16] - rdata[13]) / float(nz)};
  const double t = rg(kCurrentTime);
  const int64_t points = db_view(slot::ip_cfd_idet).size() / kWords;
  for (int64_t d = 0; d < points; ++d) {
    int32_t* w = idet + kWords * d;
    const float* r = rdet + kWords * d;
    if (w[kDone - 1] == 1) continue;
    const int32_t start = w[kStartFunction - 1];
    const double td = r[kDetonationTime - 1];
    const bool starts = start != 0 ? function_value(start, t) > 0.0 : t >= td;
    if (!starts) continue;
    double point[3];
    for (int a = 0; a < 3; ++a) {
      const int32_t f = w[kFunctionX - 1 + a];
      point[a] = f != 0 ? function_value(f, t) : double(r[a]);
    }
    w[kDone - 1] = 1;
    const float speed = flag == 1 ? r[kSpeed - 1] : r[kSecondSpeed - 1];
    init_cfd_detonation_path_(tdet, eta, nullptr, block, static_cast<int32_t>(d + 1), point, t,
                              speed, lower, size, nx, ny, nz, 2);
  }
}
