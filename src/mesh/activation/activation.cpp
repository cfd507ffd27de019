// Element activation during the run: the switching step after every time
// advance (and once at the start time), the stress scaling of flag-mode
// elements that are off around the stress update, and their failure marking
// around the bracketed stages of the cycle.
//
// Erosion mode (xi = 0) switches an element off by eroding it (code 6) and on
// by clearing its failure flag; flag mode (xi != 0) keeps the element in the
// element and material stages, stores xi times its stress while it is off and
// marks it failed only inside the bracketed stages. Every switch-on makes the
// element's current shape its stress-free reference.
#include "mesh/activation/activation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "elements_entry.h"
#include "energy_balance.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_memory.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "numerics.h"
#include "units.h"

namespace activation {

std::string switch_text(bool on, int32_t n, double t) {
  std::string text = on ? "Activating " : "Deactivating ";
  text += std::to_string(n);
  text += n == 1 ? " element at time " : " elements at time ";
  if (on) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.16E", t);
    text += buffer.data();
  } else {
    text += std::string(left_adjusted(fort_e(t, 12, 5)));
  }
  if (text.size() > 160) text.resize(160);
  return text;
}

}  // namespace activation

namespace {

using namespace activation;

constexpr int32_t kGpuArrayReferenceFmat = 3;
constexpr int64_t kPartWords = 1000;
constexpr int64_t kPartInternalEnergy = 12;
constexpr int64_t kPartActivationState = 201;
constexpr int64_t kPartGasKind = 300;

// xi != 0, a NaN counting as non-zero.
bool flag_mode(double xi) {
  return !(xi == 0.0);
}

// Values of the element-independent functions of one step, computed once.
class StepFunctions {
 public:
  explicit StepFunctions(double t) : t_(t) {}
  // Value of function (or curve) index at t for element e of class k.
  double value(int32_t index, int32_t e, int32_t k) {
    const bool shared = function_type_(index) <= 2;
    if (shared)
      for (const auto& [i, v] : cache_)
        if (i == index) return v;
    if (!shared) {
      std::array<double, 3> centre{}, initial{};
      element_center_(e, k, centre);
      element_center_initial_(e, k, initial);
      set_evaluation_position_(centre.data(), initial.data());
    }
    expression_variable(kVarTime) = t_;
    const double v = evaluate(index);
    if (shared) cache_.emplace_back(index, v);
    return v;
  }

 private:
  // A tabulated curve by its abscissa t; an expression plainly at the
  // evaluator's variables (its per-time cache would answer every element
  // with the first one's value).
  double evaluate(int32_t index) const {
    if (function_type_(index) == 1) {
      double v = 0.0;
      load_curve_(index, t_, v);
      return v;
    }
    std::array<double, kSlotPositions> result{};
    function_evaluate_(index, result, 0, 0, 2, 1);
    return result[0];
  }
  double t_;
  std::vector<std::pair<int32_t, double>> cache_;
};

// The element's current shape becomes its reference: F0^-1 of every point
// from the current positions relative to the mesh as read.
void reset_reference(int32_t e, int32_t k) {
  for (int32_t i = 1; i <= kClassPoints[k]; ++i) {
    std::array<double, 9> f{}, inverse{};
    double det = 0.0;
    compute_fmat_(e, k, i, f, 0);
    inv_3x3_(f.data(), inverse.data(), det);
    set_ini_fmat_(e, k, i, inverse);
  }
}

// Clears the failure flag of an element switched on and asks for the
// exterior faces and the free-node flags to be rebuilt at the start of the
// next cycle, as after an erosion: its nodes carry an element again.
void switch_on(int32_t e, int32_t k) {
  re_activate_element_(e, k);
  ig(kErosionFlag) = 1;
}

// Stresses of every point of the element set to 0.
void clear_stress(int32_t e, int32_t k) {
  double* s = &db_at(class_arrays(k).stress, point_value_index(k, e, 1, 6, 1));
  std::fill(s, s + 6LL * kClassPoints[k], 0.0);
}

// Internal energy of every point of the element set to 0: measured from a
// new stress-free reference, the element holds no strain energy yet.
// Returns the energy the points held.
double clear_internal_energy(int32_t e, int32_t k) {
  float* u = &db_at(class_arrays(k).eint, point_value_index(k, e, 1, 1, 1));
  double held = 0.0;
  for (int32_t i = 0; i < kClassPoints[k]; ++i) held += static_cast<double>(u[i]);
  std::fill(u, u + kClassPoints[k], 0.0F);
  return held;
}

void report(const std::string& text) {
  const std::string line = list_directed({text});
  for (int unit : {kUnitScreen, kUnitInfo}) {
    if (unit == kUnitInfo && ig(kLogFilesFlag) != 1) continue;
    unit_write_line(unit, "");
    unit_write_line(unit, line);
    unit_write_line(unit, "");
  }
}

}  // namespace

void activate_element_1_(std::span<int32_t> idata, std::span<double> rdata,
                         std::span<double> part_rdata, int32_t& upload) {
  upload = 0;
  const int32_t records = ig(kActivationRecords);
  const double t = rg(kCurrentTime);
  const double t0 = rg(kStartTime);
  const bool at_start = t == t0;
  const bool late = ig(kTimeStepCount) > 2;
  const bool gas = ig(kCfdOn) != 0;
  // Erosion and the reference reset may grow the model database and move
  // its arrays: the record arrays are taken again after each switch when
  // they are the database's own.
  const bool bound = idata.data() == db_view(slot::ip_activate_idata).data() &&
                     rdata.data() == db_view(slot::ip_activate_rdata).data() &&
                     part_rdata.data() == db_view(slot::ip_part_rdata).data();
  const auto rebind = [&] {
    if (!bound) return;
    idata = db_view(slot::ip_activate_idata).span();
    rdata = db_view(slot::ip_activate_rdata).span();
    part_rdata = db_view(slot::ip_part_rdata).span();
  };
  StepFunctions functions(t);
  int32_t ons = 0, offs = 0;
  bool handed = false;
  for (int32_t r = 0; r < records; ++r) {
    const auto iw = [&](int64_t j) -> int32_t& {
      return idata[static_cast<size_t>(kIntWords * r + j - 1)];
    };
    const auto rw = [&](int64_t j) -> double& {
      return rdata[static_cast<size_t>(kRealWords * r + j - 1)];
    };
    const int32_t e = iw(kElement), k = iw(kClass);
    const double xi = rw(kXi);
    const bool flag = flag_mode(xi);
    const int32_t fail = element_fail_(e, k);
    const int32_t o = flag ? iw(kFlagOff) : fail;
    const double on_time = rw(kOnTime), off_time = rw(kOffTime);
    // An activation time of 0 brings an element back only in the first
    // cycles; later it never activates again.
    if (on_time == 0.0 && late) rw(kOnTime) = kNever;
    const int32_t fa = iw(kOnFunction), fd = iw(kOffFunction);
    const auto reached_on = [&] {
      return fa != 0 ? functions.value(fa, e, k) > 0.0 : t >= on_time;
    };
    const auto reached_off = [&] {
      return fd != 0 ? functions.value(fd, e, k) > 0.0 : t >= off_time;
    };
    const auto not_on_at_start = [&] {
      return fa != 0 ? functions.value(fa, e, k) < 0.0 : on_time > 0.0;
    };
    const int32_t request =
        decide(o, iw(kState), at_start, reached_on, reached_off, not_on_at_start);
    if (request == kNoRequest) continue;
    if (flag) {
      if (request == kOff && iw(kFlagOff) == 0) {
        iw(kFlagOff) = 1;
        if (!at_start) iw(kState) = 2;
        ++offs;
        ig(kErosionPending) = 1;
      } else if (request == kOn && iw(kFlagOff) == 1) {
        iw(kFlagOff) = 0;
        iw(kState) = 1;
        ig(kErosionPending) = 1;
        switch_on(e, k);
        reset_reference(e, k);
        // The internal energy the element took while it was off is the work
        // its scaled stress did (the stress scaling books it so): it stays
        // booked, as dissipated once its shape becomes the reference.
        scale_stress_tensor_(e, k, xi);
        rebind();
        // The device holds the reference gradients on the GPU element path.
        upload = 1;
        ++ons;
      }
      continue;
    }
    const int32_t p = element_pid_(e, k);
    const auto part = [&](int64_t j) -> double& {
      return part_rdata[static_cast<size_t>(kPartWords * (p - 1) + j - 1)];
    };
    if (request == kOff && fail == 0) {
      // The element's internal energy stays in its part's, as for any
      // eroded element: the work done on it was done on the model.
      if (p >= 1) part(kPartActivationState) = -1.0;
      erode_element_(e, k, kErosionProgrammedDeactivation);
      rebind();
      ++offs;
      iw(kState) = 0;
      ig(kErosionPending) = 1;
      if (gas && p >= 1 && part(kPartGasKind) != 0.0) {
        activate_element_gas_hand_over_(e, k, p);
        rebind();
        handed = true;
      }
    } else if (request == kOn && fail == 1) {
      upload = 1;
      switch_on(e, k);
      if (p >= 1) part(kPartActivationState) = 0.0;
      reset_reference(e, k);
      // A stress-free reference carries no stress: an element switched off
      // under load must not come back with its old stress.
      clear_stress(e, k);
      clear_internal_energy(e, k);
      rebind();
      iw(kState) = 1;
      ig(kErosionPending) = 1;
      ++ons;
    }
  }
  if (!at_start) {
    if (ons > 0) report(switch_text(true, ons, t));
    if (offs > 0) report(switch_text(false, offs, t));
  }
  if (handed) activate_element_gas_finish_();
}

void activate_element_() {
  if (ig(kActivationRecords) < 1) return;
  // The reference gradients exist before the records are taken: creating
  // them moves the arrays behind them.
  for (int32_t k = 1; k <= kSolidClassCount; ++k)
    if (solid_element_count(k) > 0) ensure_ini_fmat_(k);
  int32_t upload = 0;
  activate_element_1_(db_view(slot::ip_activate_idata).span(),
                      db_view(slot::ip_activate_rdata).span(), db_view(slot::ip_part_rdata).span(),
                      upload);
  if (upload != 1 || ig(kGpuElementProcessing) < 1) return;
  for (int32_t k = 1; k <= kSolidClassCount; ++k) {
    if (solid_element_count(k) < 1) continue;
    gpu_set_memory_double_(k, kGpuArrayReferenceFmat, db_view(class_arrays(k).ini_fmat).data());
  }
}

namespace {

// The internal energies of the points of the flag-mode elements that are
// off, taken before the stress update (mode 2), per record from `first`.
struct HeldEnergies {
  std::vector<int64_t> first;
  std::vector<float> before;
};
HeldEnergies& held_energies() {
  static HeldEnergies h;
  return h;
}

float* point_energies(int32_t e, int32_t k) {
  return &db_at(class_arrays(k).eint, point_value_index(k, e, 1, 1, 1));
}

}  // namespace

void activate_element_scale_1_(std::span<const int32_t> idata, std::span<const double> rdata,
                               int32_t mode) {
  const int32_t records = ig(kActivationRecords);
  // The material update of an element that is off works on its unscaled
  // stress, so it books 1 / xi times the work the scaled stress does on the
  // nodes: after the update the increments of its points' and its part's
  // internal energy are scaled by xi, so the balance sees the work done.
  HeldEnergies& held = held_energies();
  if (mode == 2) held.first.assign(static_cast<size_t>(records), -1), held.before.clear();
  const bool booked = mode == 1 && static_cast<int32_t>(held.first.size()) == records;
  const bool parts = booked && db_view(slot::ip_part_rdata).size() > 0;
  for (int32_t r = 0; r < records; ++r) {
    const int32_t* w = &idata[static_cast<size_t>(kIntWords * r)];
    const double xi = rdata[static_cast<size_t>(kRealWords * r + kXi - 1)];
    if (w[kFlagOff - 1] != 1 || !flag_mode(xi)) continue;
    const int32_t e = w[kElement - 1], k = w[kClass - 1];
    scale_stress_tensor_(e, k, mode == 1 ? xi : 1.0 / xi);
    if (!is_solid_class(k) || db_view(class_arrays(k).eint).size() == 0) continue;
    const float* u = point_energies(e, k);
    if (mode == 2) {
      held.first[static_cast<size_t>(r)] = static_cast<int64_t>(held.before.size());
      held.before.insert(held.before.end(), u, u + kClassPoints[k]);
      continue;
    }
    if (!booked || held.first[static_cast<size_t>(r)] < 0) continue;
    float* v = point_energies(e, k);
    const float* b = held.before.data() + held.first[static_cast<size_t>(r)];
    double excess = 0.0;
    for (int32_t i = 0; i < kClassPoints[k]; ++i) {
      const double increment = static_cast<double>(v[i]) - static_cast<double>(b[i]);
      excess += (1.0 - xi) * increment;
      v[i] = static_cast<float>(static_cast<double>(b[i]) + xi * increment);
    }
    const int32_t p = element_pid_(e, k);
    if (parts && p >= 1) db_at(slot::ip_part_rdata, kPartWords * (p - 1) + kPartInternalEnergy) -= excess;
  }
  if (mode == 1) held.first.clear();
}

double activation_next_time_() {
  const int32_t records = ig(kActivationRecords);
  double next = kNever;
  if (records < 1) return next;
  const DbView<int32_t> idata = db_view(slot::ip_activate_idata);
  const DbView<double> rdata = db_view(slot::ip_activate_rdata);
  const double t = rg(kCurrentTime);
  for (int32_t r = 0; r < records; ++r) {
    const int32_t* w = idata.data() + kIntWords * r;
    const double* q = rdata.data() + kRealWords * r;
    if (w[kState - 1] != 0 || w[kOnFunction - 1] != 0) continue;
    const bool off = flag_mode(q[kXi - 1]) ? w[kFlagOff - 1] == 1
                                           : element_fail_(w[kElement - 1], w[kClass - 1]) == 1;
    if (off && q[kOnTime - 1] > t && q[kOnTime - 1] < q[kOffTime - 1])
      next = std::min(next, q[kOnTime - 1]);
  }
  return next;
}

void activate_element_scale_(int32_t mode) {
  if (ig(kActivationRecords) < 1) return;
  activate_element_scale_1_(db_view(slot::ip_activate_idata).span(),
                            db_view(slot::ip_activate_rdata).span(), mode);
}

void activate_element_set_fail_flag_1_(std::span<const int32_t> idata,
                                       std::span<const double> rdata, int32_t mode) {
  if (mode != 1 && mode != 2) return;
  const int32_t records = ig(kActivationRecords);
  for (int32_t r = 0; r < records; ++r) {
    const int32_t* w = &idata[static_cast<size_t>(kIntWords * r)];
    const double xi = rdata[static_cast<size_t>(kRealWords * r + kXi - 1)];
    if (w[kFlagOff - 1] != 1 || !flag_mode(xi)) continue;
    const int32_t e = w[kElement - 1], k = w[kClass - 1];
    if (mode == 1) {
      if (element_fail_(e, k) == 0) set_failure_flag_(e, k, 1);
    } else {
      set_failure_flag_(e, k, 0);
    }
  }
}

void activate_element_set_fail_flag_(int32_t mode) {
  if (ig(kActivationRecords) < 1) return;
  activate_element_set_fail_flag_1_(db_view(slot::ip_activate_idata).span(),
                                    db_view(slot::ip_activate_rdata).span(), mode);
}
