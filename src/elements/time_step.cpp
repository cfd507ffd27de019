// The stable time step of a cycle: the limits of every stage that moves
// something, the element loop with erosion by time step and element mass
// scaling, the *TIME limits and the list of elements with the smallest
// critical steps.
//
// The element loop runs in parallel over contiguous element ranges, one per
// thread. Every thread keeps its own minima (with the element met first on a
// tie) and its own per-part records; they are merged in thread order, which
// is element order, so the result is that of one pass in element order for
// any thread count. Erosions and the offers to the smallest-step list follow
// the loop in element order.
#include "time_step.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "clocks.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "elements_entry.h"
#include "fortio.h"
#include "globals.h"
#include "logs.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "messages.h"
#include "size_factors.h"
#include "sms.h"
#include "surface_geometry.h"
#include "units.h"

namespace {

constexpr int kPartRecord = 1000;
constexpr int kMaterialRecord = 200;
constexpr int kStiffnessRecord = 6;
constexpr int kFreqCutRecord = 100;
constexpr int32_t kRigidMaterial = 4;
constexpr int32_t kDensityFunctionMaterial = 29;
constexpr int32_t kErodedBySmallStep = 1;
constexpr int64_t kMinParallelElements = 2048;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Part record entries of the step stage.
constexpr int kPartErosionStep = 6;
constexpr int kPartLargestFactor = 40;
constexpr int kPartLargestFactorId = 41;
constexpr int kPartSmallestId = 51;
constexpr int kPartSmallestStep = 52;
constexpr int kPartSmallestPerRun = 53;

// Best values of one part within one thread's range.
struct PartBest {
  double smallest;  // smallest critical step and its element
  int32_t smallest_e;
  double largest;  // largest mass factor and its element
  int32_t largest_e;
};

// What one thread found in its element range (a cache line of its own, so
// that the threads' running minima do not share one).
struct alignas(64) ThreadScan {
  double step_min = kStepNoLimit;
  double thermal_min = kStepNoLimit;
  double smallest = kStepNoLimit;
  int32_t smallest_e = 0;
  int64_t scaled = 0;  // unfailed elements of the range with a mass factor above 1
  std::vector<uint32_t> part_stamp;
  std::vector<PartBest> part;
  std::vector<int32_t> touched;
  std::vector<int32_t> eroded;
  uint32_t stamp = 0;

  void start(int32_t parts) {
    step_min = thermal_min = smallest = kStepNoLimit;
    smallest_e = 0;
    scaled = 0;
    touched.clear();
    eroded.clear();
    if (static_cast<int32_t>(part_stamp.size()) < parts) {
      part_stamp.assign(parts, 0);
      part.resize(parts);
      stamp = 0;
    }
    ++stamp;
  }
  PartBest& best(int32_t p) {
    if (part_stamp[p - 1] != stamp) {
      part_stamp[p - 1] = stamp;
      part[p - 1] = {kStepNoLimit, 0, -std::numeric_limits<double>::infinity(), 0};
      touched.push_back(p);
    }
    return part[p - 1];
  }
  void lower_smallest(int32_t e, int32_t p, double step) {
    if (step < smallest) smallest = step, smallest_e = e;
    PartBest& b = best(p);
    if (step < b.smallest) b.smallest = step, b.smallest_e = e;
  }
};

// Workspace kept from cycle to cycle, so the loop allocates nothing once the
// model is running.
struct StepWorkspace {
  std::vector<ThreadScan> threads;
  std::vector<double> offered;  // steps offered to the smallest-step list (start time)
};
StepWorkspace& workspace() {
  static StepWorkspace ws;
  const size_t n = static_cast<size_t>(std::max(1, omp_get_max_threads()));
  if (ws.threads.size() < n) ws.threads.resize(n);
  return ws;
}

// The cycle's values the element loop reads.
struct StepContext {
  int32_t cls = 0;
  double t = 0.0, target = 0.0, factor_cap = 0.0;
  bool at_start = false, after_start = false, heat = false, petrify = false, sms = false,
       freq_cut = false;
  const int32_t *pid, *fail, *part_matid, *mat_type, *freq_e2i, *freq_idata;
  const double *esize, *stiffness, *tstiff, *mat_parm, *rdata;
  const double* size_sf;  // the size factors, size_entries per element (null: none)
  int32_t size_entries;
  double *mscale, *offered;
};

// Target step of element mass scaling: the minimum allowed step, limited by
// the particle step and, after the first cycle, by the growth limit.
double mass_scaling_target() {
  double dt_min = rg(kTimeStepMin);
  if (std::isnan(dt_min) || dt_min < 0.0) dt_min = 0.0;
  double target = min_ignoring_nan(dt_min, rg(kParticleTimeStep));
  if (rg(kTimeStep) != kStepFirstCycle)
    target = min_ignoring_nan(target, 1.1 * rg(kTimeStep) / rg(kTimeStepScaleFactor));
  return target;
}

// An element of a frequency cut-off command whose no-mass-scaling flag is set.
bool cut_off_exempt(const StepContext& x, int32_t e) {
  const int32_t id = solid_i2u_(e, x.cls);
  if (id < 1 || x.freq_e2i == nullptr) return false;
  const int32_t k = std::abs(x.freq_e2i[id - 1]);
  return k != 0 && x.freq_idata[static_cast<int64_t>(kFreqCutRecord) * (k - 1) + 15] == 1;
}

// Size factor of an element on its own (one with four corners of its own,
// the end of a bar): the model build gives it to such elements.
constexpr double kLoneSizeFactor = 0.75;

// The critical step of element e taken on its own. Within a mesh an element
// may vibrate above the step of its size (a hexahedron of a bar one element
// thick does): its neighbours' steps, as small as its own, keep the cycle's
// step below that. Mass scaling brings every scaled element to the same
// target and so takes that margin away; an element scaled for its own
// lone step cannot exceed it whatever its neighbours.
double lone_step(const StepContext& x, int32_t e, double dt) {
  if (x.size_sf == nullptr) return dt;
  const double s = x.size_sf[static_cast<int64_t>(x.size_entries) * e - 1];
  return s > kLoneSizeFactor ? dt * (kLoneSizeFactor / s) : dt;
}

// The mass-scaling rule: scales element e toward the target step; returns
// its new step. The factor brings the element's lone step to the target.
double mass_scale(const StepContext& x, ThreadScan& ts, int32_t e, int32_t p, double dt) {
  double* m = x.mscale + 2LL * (e - 1);
  if (!(x.target > dt)) {
    m[0] = 0.0;
    return dt;
  }
  if (!std::isnan(m[0])) m[1] = std::max(m[1], m[0]);
  if (x.freq_cut && cut_off_exempt(x, e)) {
    m[0] = 0.0;
    return dt;
  }
  dt = lone_step(x, e, dt);
  const double f = (x.target / dt) * (x.target / dt);
  m[0] = f;
  if (f > x.factor_cap) {
    m[0] = x.factor_cap;
    dt = x.target * std::sqrt(x.factor_cap / f);
  } else {
    dt = x.target;
  }
  PartBest& b = ts.best(p);
  if (m[0] > b.largest) b.largest = m[0], b.largest_e = e;
  return dt;
}

// Thermal step 0.3 L l^2 of an element of size h. A linear tetrahedron
// conducts across the quarter altitude from its centre to a face centre, but
// its size (2.7 V over the largest face area) is 0.9 of its smallest
// altitude, so with l = h its heat step diverges from a scale factor of
// about 0.56 on. It takes l = 1.5 V over the largest face area, half that
// altitude, as the quadratic tetrahedra do: stable beyond a scale factor of 1.
double thermal_step(double conduct, double h, int32_t cls) {
  const double l = cls == kTetl ? h * (1.5 / 2.7) : h;
  return 0.3 * conduct * l * l;
}

// Wave-speed ratio sqrt(0.9 s + 1) / c of the previous element, reused for the
// next element of equal moduli and density when neither is selectively scaled.
struct SpeedCache {
  bool valid = false;
  double bulk = 0.0, shear = 0.0, density = 0.0, sms = 0.0, ratio = 0.0, speed = 0.0;
};

// Elements first..last (1-based) of the class into the thread's scan.
void scan_elements(const StepContext& x, ThreadScan& ts, int32_t first, int32_t last) {
  SpeedCache cache;
  for (int32_t e = first; e <= last; ++e) {
    const int64_t k = e - 1;
    if (x.fail[k] != 0) continue;  // any failure value: eroded for NaN stress as well
    const int32_t p = x.pid[k];
    const int32_t m = x.part_matid[p - 1];
    const int32_t type = x.mat_type[m - 1];
    const double h = x.esize[k];
    const double conduct = x.tstiff != nullptr ? x.tstiff[k] : 0.0;
    bool rigid = type == kRigidMaterial;
    if (x.petrify && petrify_check_(e, x.cls) == 1) {
      x.mscale[2 * k] = 0.0;
      rigid = true;
    }
    if (rigid) {
      if (!x.heat || conduct == 0.0) continue;
      const double thermal = thermal_step(conduct, h, x.cls);
      ts.thermal_min = min_ignoring_nan(ts.thermal_min, thermal);
      ts.lower_smallest(e, p, thermal);
      ts.step_min = min_ignoring_nan(ts.step_min, max_ignoring_nan(thermal, x.target));
      continue;
    }
    const double s = x.sms ? sms_factor_(e, x.cls) : 0.0;
    const double rho = type == kDensityFunctionMaterial
                           ? element_density_(e, x.cls)
                           : x.mat_parm[static_cast<int64_t>(kMaterialRecord) * (m - 1)];
    const double* stiff = x.stiffness + kStiffnessRecord * k;
    const double shear = stiff[0], bulk = stiff[1], damping = stiff[2], decay = stiff[3];
    if (bulk <= 0.0 && shear <= 0.0) continue;
    if (!(cache.valid && bulk == cache.bulk && shear == cache.shear && rho == cache.density &&
          s == 0.0 && cache.sms == 0.0)) {
      const double ratio_x = shear <= 0.0 ? 2.0 : std::clamp(0.2 * bulk / shear, 1.0, 2.0);
      cache.speed = std::sqrt((1.333333 * shear + ratio_x * bulk) / rho);
      cache.ratio = std::sqrt(0.9 * s + 1.0) / cache.speed;
      cache = {true, bulk, shear, rho, s, cache.ratio, cache.speed};
    }
    double dt = cache.ratio * h;
    if (damping != 0.0) {
      const double xi = (1.0 - decay) * damping / h;
      dt *= std::sqrt(1.0 + xi * xi) - xi;
    }
    if (x.at_start) x.offered[k] = dt;
    // The element's own thermal step limits it; word 10188 keeps the minimum.
    if (conduct != 0.0) {
      const double thermal = thermal_step(conduct, h, x.cls);
      ts.thermal_min = min_ignoring_nan(ts.thermal_min, thermal);
      dt = min_ignoring_nan(dt, thermal);
    }
    if (x.after_start &&
        dt < x.rdata[static_cast<int64_t>(kPartRecord) * (p - 1) + kPartErosionStep - 1]) {
      ts.eroded.push_back(e);
      continue;
    }
    ts.lower_smallest(e, p, dt);
    dt = mass_scale(x, ts, e, p, dt);
    if (x.freq_cut) freq_cut_element_dt_(e, x.cls, dt, cache.speed, x.mscale[2 * k]);
    ts.step_min = min_ignoring_nan(ts.step_min, dt);
  }
}

double& part_entry(int32_t p, int k) {
  return db_at(slot::ip_part_rdata, static_cast<int64_t>(kPartRecord) * (p - 1) + k);
}

// Withdraws the selective-mass term of a failed element: the matrix holds it
// at the element's recorded factor (mass-scaling entry 2), which is cleared so
// that the term goes once.
void withdraw_selective_terms(int32_t e, int32_t c) {
  const double s = sms_factor_(e, c);
  double& recorded = db_at(class_arrays(c).mscale, 2LL * e);
  if (s == 0.0 || !(recorded > 0.0)) return;
  std::array<int32_t, kMaxElementNodes> nodes{};
  static thread_local std::vector<float> ke(static_cast<size_t>(kMaxElementNodes) *
                                            kMaxElementNodes);
  sms_element_terms_(e, c, s, 0.0, recorded, nodes, ke);
  sms_add_to_global_(c, {nodes.data(), static_cast<size_t>(kClassNodes[c])}, ke,
                     sms_gpu_layout_() ? 0 : 1);
  recorded = 0.0;
  ig(kSmsMatrixChanged) = 1;
}

// Failed elements that still carry a selective-mass term (eroded by damage or
// in another stage) give it up.
void withdraw_failed_elements(int32_t c, int32_t n) {
  if (ig(kSelectiveMassScaling) != 1) return;
  for (int32_t e = 1; e <= n; ++e)
    if (db_at(class_arrays(c).fail, e) != 0) withdraw_selective_terms(e, c);
}

// Erodes element e for its small step, withdrawing its selective-mass terms
// first.
void erode_for_small_step(int32_t e, int32_t c) {
  if (ig(kSelectiveMassScaling) == 1) withdraw_selective_terms(e, c);
  erode_element_(e, c, kErodedBySmallStep);
}

// Connector-type limits, the frequency cut-off relaxation and the steps of
// the other solvers: the running minimum before the element loop.
double other_limits() {
  const double dt_min = rg(kTimeStepMin);
  double dt = rg(kDamperTimeStep);
  for (int word : {kConnectorTimeStep, kContactTimeStep, kRebarTimeStep})
    dt = min_ignoring_nan(dt, max_ignoring_nan(rg(word), dt_min));
  if (ig(kFrequencyCutoffCount) > 0) {
    double xi = 1.0;
    freq_cut_xi_max_(xi);
    dt /= std::sqrt(xi);
    std::span<double> none;
    freq_cut_(none, 2);
  }
  for (int word : {kParticleTimeStep, kSphTimeStepLimit, kJointTimeStepLimit, kCfdTimeStep})
    dt = min_ignoring_nan(dt, rg(word));
  if (ig(kApolloCoupling) == 1) {
    const double imposed = db_at(slot::ip_apollo_rdata, 5);
    if (imposed != 0.0) dt = min_ignoring_nan(dt, imposed);
  }
  return dt;
}

// The *TIME functions of the minimum and maximum step, evaluated at the
// current time with the step, time and kinetic energies offered to them.
void evaluate_step_functions() {
  const int32_t fmin = ig(kMinTimeStepFunction), fmax = ig(kMaxTimeStepFunction);
  if (fmin == 0 && fmax == 0) return;
  const double total = kinetic_energy_(1), added = kinetic_energy_(2);
  rg(kFunctionTimeStep) = rg(kTimeStep);
  rg(kFunctionTime) = rg(kCurrentTime);
  rg(kFunctionKineticEnergy) = total;
  rg(kFunctionAddedMassEnergy) = added;
  if (fmin != 0) load_curve_(fmin, rg(kCurrentTime), rg(kTimeStepMin));
  if (fmax != 0) load_curve_(fmax, rg(kCurrentTime), rg(kTimeStepMax));
}

// The new step from the running minimum and the *TIME limits.
void set_new_step() {
  const double previous = rg(kTimeStep);
  rg(kPreviousTimeStep) = previous;
  double dt = rg(kTimeStepScaleFactor) * rg(kCriticalTimeStep);
  dt = min_ignoring_nan(dt, rg(kTimeStepMax));
  // Before the termination time the step stops short of overshooting it;
  // past it the springback phase steps on with the stable step, and the
  // cycle that closes the run after the phase takes none (the time advance).
  if (rg(kCurrentTime) < rg(kTerminationTime))
    dt = min_ignoring_nan(dt, 1.00001 * (rg(kTerminationTime) - rg(kCurrentTime)));
  if (ig(kActivationRecords) > 0)
    dt = min_ignoring_nan(dt, 1.00001 * (activation_next_time_() - rg(kCurrentTime)));
  if (previous != kStepFirstCycle) dt = min_ignoring_nan(dt, 1.1 * previous);
  rg(kTimeStep) = dt;
  if (ig(kTimeStepCurve) != 0)
    rg(kTimeStep) =
        min_ignoring_nan(rg(kTimeStep), curve_value_(ig(kTimeStepCurve), rg(kCurrentTime)));
}

// Warnings of a dropping step: up to ten a run, without limit under *DEBUG
// (which sets the counter to 999).
constexpr int32_t kDropWarningsPerRun = 10;
constexpr int32_t kDropWarningsDebug = 999;
// A step below this fraction of the first cycle's has collapsed: no sound
// run gets there.
constexpr double kCollapsedStep = 1.0e-6;

// The smallest element step of the first cycle or of the last warning, and
// the first cycle's time step of this run.
struct StepHistory {
  double reference = 0.0;
  double first_step = 0.0;
};
// The history of this run, started afresh in a run's first cycle (a
// continuation takes its first cycle in this process as the reference).
StepHistory& step_history() {
  static StepHistory history;
  return history;
}

std::string sci(double value) {
  return std::string(left_adjusted(fort_es(value, 12, 5)));
}

// A smallest element step below half of the previous cycle's, or below half
// of the one of the first cycle or the last warning (a step that keeps
// falling), drops rapidly: the five-line warning on the screen and in the
// info file and a line in the attention file, while the warning counter
// allows it.
void warn_on_dropping_step(double smallest, int32_t element, int32_t cls) {
  StepHistory& history = step_history();
  const int32_t given = ig(kStepDropWarnings);
  const double before = rg(kSmallestElementStep);
  rg(kSmallestElementStep) = smallest;
  if (element <= 0 || !(smallest > 0.0) || smallest >= kStepNoLimit) return;
  if (history.reference == 0.0) history.reference = smallest;
  const bool dropping =
      (before > 0.0 && smallest < 0.5 * before) || smallest < 0.5 * history.reference;
  if (!dropping || !(given < kDropWarningsPerRun || given >= kDropWarningsDebug)) return;
  const int32_t id = solid_i2u_(element, cls);
  for (int unit : {kUnitScreen, kUnitInfo}) {
    if (unit == kUnitInfo && ig(kLogFilesFlag) != 1) continue;
    list_write(unit, "Warning: Rapidly dropping time step");
    list_write(unit, "         time         =", rg(kCurrentTime));
    list_write(unit, "         dt_min       =", smallest);
    list_write(unit, "         element id   =", id);
    list_write(unit, "         element type =", cls);
  }
  if (ig(kLogFilesFlag) == 1) {
    unit_write_line(kUnitAttention,
                    "Attention: rapidly dropping time step at time " + sci(rg(kCurrentTime)) +
                        ", cycle " + std::to_string(ig(kCycleCounter)) + ": element " +
                        std::to_string(id) + " (element type " + std::to_string(cls) +
                        ") has a critical step of " + sci(smallest));
    unit_flush(kUnitAttention);
  }
  ig(kStepDropWarnings) = given + 1;
  // Under *DEBUG a warning also asks for an output of the cycle; without
  // it the results keep their own output times.
  if (given >= kDropWarningsDebug) ig(kOutputNowRequest) = 1;
  history.reference = smallest;
}

// A time step below 1e-6 of the first cycle's stops the run with the
// run-time error, after a line naming the element with the smallest step,
// the time and the cycle.
void stop_if_step_collapsed(double smallest, int32_t element, int32_t cls) {
  StepHistory& history = step_history();
  const double dt = rg(kTimeStep);
  if (history.first_step == 0.0) {
    history.first_step = dt;
    return;
  }
  if (!(dt < kCollapsedStep * history.first_step)) return;
  std::string line = " The time step collapses to " + sci(dt) + " at time " +
                     sci(rg(kCurrentTime)) + ", cycle " + std::to_string(ig(kCycleCounter));
  if (element > 0)
    line += ": element " + std::to_string(solid_i2u_(element, cls)) + " (element type " +
            std::to_string(cls) + ") has a critical step of " + sci(smallest);
  line += "; the first cycle's step was " + sci(history.first_step);
  unit_write_line(kUnitScreen, "");
  unit_write_line(kUnitScreen, line);
  if (ig(kLogFilesFlag) == 1) unit_write_line(kUnitInfo, line);
  ig(kMessageKeywordId) = 0;
  error0_(0, 0, 0, 0, kMsgFreeCollapsedTimeStep, 1);
}

}  // namespace

double min_ignoring_nan(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b < a ? b : a;
}
double max_ignoring_nan(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b > a ? b : a;
}

void compute_time_step_size_2_(int32_t cls, double& smallest, int32_t& element,
                               int32_t& element_class, bool with_sizes) {
  const int32_t n = solid_element_count(cls);
  if (n < 1) return;
  ElementSizes sizes;
  const bool sized = with_sizes && element_sizes_(cls, sizes);
  const ClassArrays& arrays = class_arrays(cls);
  StepWorkspace& ws = workspace();
  StepContext x;
  x.cls = cls;
  x.t = rg(kCurrentTime);
  x.target = mass_scaling_target();
  x.factor_cap = rg(kMassScalingLimit);
  x.at_start = x.t == rg(kStartTime);
  x.after_start = x.t > rg(kStartTime);
  x.heat = ig(kHeatTransferActive) == 1;
  x.petrify = ig(kPetrifyCount) > 0;
  x.sms = ig(kSelectiveMassScaling) != 0;
  x.freq_cut = ig(kFrequencyCutoffCount) > 0;
  x.pid = db_view(arrays.pid).data();
  x.fail = db_view(arrays.fail).data();
  x.part_matid = db_view(slot::ip_part_matid).data();
  x.mat_type = db_view(slot::ip_mat_type).data();
  x.esize = db_view(arrays.esize).data();
  x.stiffness = db_view(arrays.stiffness).data();
  x.tstiff = db_capacity(kPoolR, arrays.tstiff) >= n ? db_view(arrays.tstiff).data() : nullptr;
  x.mat_parm = db_view(slot::ip_mat_parm).data();
  x.rdata = db_view(slot::ip_part_rdata).data();
  x.mscale = db_view(arrays.mscale).data();
  x.size_entries = size_factor_entries(cls);
  x.size_sf = db_capacity(kPoolR, kSizeFactorSlots[cls]) >= static_cast<int64_t>(x.size_entries) * n
                  ? db_view(kSizeFactorSlots[cls]).data()
                  : nullptr;
  x.freq_e2i = x.freq_cut ? db_view(slot::ip_freq_cut_e2i).data() : nullptr;
  x.freq_idata = x.freq_cut ? db_view(slot::ip_freq_cut_idata).data() : nullptr;
  if (x.at_start) ws.offered.assign(static_cast<size_t>(n), kNaN);
  x.offered = ws.offered.data();
  const int32_t parts = ig(kPartCount);

  // The cut-off hook keeps per-command records: its elements go one by one.
  const bool parallel = n >= kMinParallelElements && !x.freq_cut;
  int32_t used = 1;
#pragma omp parallel if (parallel)
  {
    const int32_t nt = omp_get_num_threads(), tid = omp_get_thread_num();
    if (tid == 0) used = nt;
    ThreadScan& ts = ws.threads[static_cast<size_t>(tid)];
    ts.start(parts);
    const int32_t first = static_cast<int32_t>(static_cast<int64_t>(n) * tid / nt) + 1;
    const int32_t last = static_cast<int32_t>(static_cast<int64_t>(n) * (tid + 1) / nt);
    // An element's step reads only its own size: the range is sized first.
    if (sized)
      for (int64_t k = first - 1; k < last; ++k) sizes.size(k);
    scan_elements(x, ts, first, last);
    // The elements that may give added mass: failures later in the stage only
    // take some away, so added mass with none of them has nothing to add.
    for (int64_t k = first - 1; k < last; ++k)
      if (x.fail[k] == 0 && x.mscale[2 * k] > 1.0) ++ts.scaled;
  }

  int64_t scaled = 0;
  for (int32_t t = 0; t < used; ++t) scaled += ws.threads[static_cast<size_t>(t)].scaled;
  bound_scaled_elements(cls, scaled);
  // Merge in thread order (= element order): strict comparisons keep the
  // element met first.
  double& critical = rg(kCriticalTimeStep);
  for (int32_t t = 0; t < used; ++t) {
    ThreadScan& ts = ws.threads[static_cast<size_t>(t)];
    critical = min_ignoring_nan(critical, ts.step_min);
    rg(kThermalTimeStepLimit) = min_ignoring_nan(rg(kThermalTimeStepLimit), ts.thermal_min);
    if (ts.smallest < smallest) {
      smallest = ts.smallest;
      element = ts.smallest_e;
      element_class = cls;
    }
    for (int32_t p : ts.touched) {
      const PartBest& b = ts.part[p - 1];
      if (b.smallest_e > 0 && b.smallest < part_entry(p, kPartSmallestStep)) {
        part_entry(p, kPartSmallestStep) = b.smallest;
        part_entry(p, kPartSmallestId) = element_i2u_(b.smallest_e, cls);
      }
      if (b.largest_e > 0 && b.largest > part_entry(p, kPartLargestFactor)) {
        part_entry(p, kPartLargestFactor) = b.largest;
        part_entry(p, kPartLargestFactorId) = element_i2u_(b.largest_e, cls);
      }
    }
  }
  for (int32_t t = 0; t < used; ++t)
    for (int32_t e : ws.threads[static_cast<size_t>(t)].eroded) erode_for_small_step(e, cls);
  withdraw_failed_elements(cls, n);
  if (x.at_start) {
    for (int32_t e = 1; e <= n; ++e) {
      const double step = ws.offered[static_cast<size_t>(e - 1)];
      if (std::isnan(step)) continue;
      rg(kPreviousTimeStep) = step;
      update_list_of_smallest_elements_(e, cls);
    }
  }
}

void compute_contact_time_step_size_() {
  const double old = rg(kContactTimeStep);
  double next = kStepNoLimit;
  const int32_t legacy = ig(kLegacyContactCounter), surface = ig(kContactCount);
  for (int32_t k = 1; k <= legacy; ++k)
    next = min_ignoring_nan(next, db_at(slot::ip_cont_rdata, 50LL * (k - 1) + 7));
  for (int32_t k = 1; k <= surface; ++k)
    next = min_ignoring_nan(next, db_at(slot::ip_csup_rdat, 100LL * (k - 1) + 3));
  if (ig(kParticleDomainPresent) != 0) next = min_ignoring_nan(next, rg(kParticleContactTimeStep));
  if (ig(kSphPresent) != 0) next = min_ignoring_nan(next, rg(kSphContactTimeStep));
  if (surface > 0 && rg(kCurrentTime) == rg(kStartTime))
    next = min_ignoring_nan(next, db_at(slot::ip_csup_rdat, 34));
  if (next != kStepNoLimit && old != kStepNoLimit)
    next = min_ignoring_nan(next, 0.01 * next + 0.99 * old);
  rg(kContactTimeStep) = next;
}

double kinetic_energy_(int32_t kind) {
  const int64_t n = ig(kNodeCount);
  if ((kind != 1 && kind != 2) || n < 1) return 0.0;
  const double* v = db_view(slot::ip_node_velo).data();
  const double* mass = db_view(slot::ip_node_mass).data();
  const double* added = db_view(slot::ip_node_addmass).data();
  const bool rolling = ig(kRollingMassScaling) != 0;
  const int32_t* marked = rolling ? db_view(slot::ip_sms_roll_mark).data() : nullptr;
  const double* rolled = rolling ? db_view(slot::ip_sms_roll_energy).data() : nullptr;
  // Fixed chunks summed in order: the same sum for any thread count.
  constexpr int64_t kChunks = 64;
  double partial[kChunks] = {};
#pragma omp parallel for schedule(static) if (n > 4096)
  for (int64_t chunk = 0; chunk < kChunks; ++chunk) {
    double sum = 0.0;
    for (int64_t j = n * chunk / kChunks; j < n * (chunk + 1) / kChunks; ++j) {
      const double v2 =
          v[3 * j] * v[3 * j] + v[3 * j + 1] * v[3 * j + 1] + v[3 * j + 2] * v[3 * j + 2];
      if (rolling && marked[j] != 0) {
        sum += kind == 1 ? 0.5 * mass[j] * v2 + rolled[j] : rolled[j];
      } else {
        sum += 0.5 * (kind == 1 ? mass[j] + added[j] : added[j]) * v2;
      }
    }
    partial[chunk] = sum;
  }
  double total = 0.0;
  for (double p : partial) total += p;
  return total;
}

void update_list_of_smallest_elements_(int32_t e, int32_t c) {
  const double s = rg(kPreviousTimeStep);
  int32_t n = ig(kSmallestListCount);
  auto step = [](int32_t k) -> double& { return rg(kSmallestTimeStepFirst + k - 1); };
  auto id = [](int32_t k) -> int32_t& { return ig(kSmallestListIdFirst + k - 1); };
  if (n + 1 > 19) {
    n = kSmallestTimeStepCount;
    if (!(s < step(n))) return;
  } else {
    n += 1;
    if (!(s < step(n))) return;
  }
  int32_t k = 1;
  while (k < n && !(step(k) > s)) ++k;
  for (int32_t j = n; j > k; --j) {
    step(j) = step(j - 1);
    id(j) = id(j - 1);
  }
  step(k) = s;
  id(k) = element_i2u_(e, c);
  ig(kSmallestListCount) = n;
}

void write_list_of_smallest_elements_() {
  const int32_t n = ig(kSmallestListCount);
  if (n < 1 || ig(kLogFilesFlag) != 1) return;
  unit_write_line(kUnitInfo, "[ ELEMENTS WITH SMALLEST CRITICAL TIME STEPS ]");
  unit_write_line(kUnitInfo, "");
  unit_write_line(kUnitInfo, "  Element ID    Time step size");
  for (int32_t k = 1; k <= n; ++k) {
    std::string id(left_adjusted(fort_i(ig(kSmallestListIdFirst + k - 1), 8), false));
    id.resize(8, ' ');
    std::string line = "  " + id + "    " + fort_e(rg(kSmallestTimeStepFirst + k - 1), 12, 4);
    line.resize(30, ' ');
    unit_write_line(kUnitInfo, line);
  }
  unit_write_line(kUnitInfo, "");
}

namespace {

void time_step_stage(bool with_sizes) {
  for (int32_t p = 1; p <= ig(kPartCount); ++p) {
    if (part_entry(p, kPartSmallestPerRun) == 1.0) continue;
    part_entry(p, kPartSmallestId) = 0.0;
    part_entry(p, kPartSmallestStep) = kStepNoLimit;
  }
  ig(kSmsMatrixChanged) = 0;
  evaluate_step_functions();
  compute_contact_time_step_size_();
  rg(kCriticalTimeStep) = other_limits();

  rg(kThermalTimeStepLimit) = kStepNoLimit;
  double smallest = kStepNoLimit;
  int32_t element = 0, element_class = 0;
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    compute_time_step_size_2_(c, smallest, element, element_class, with_sizes);
  add_mass_();
  if (rg(kCurrentTime) == rg(kStartTime)) write_list_of_smallest_elements_();
  set_new_step();
  if (rg(kPreviousTimeStep) == kStepFirstCycle) step_history() = StepHistory{};
  warn_on_dropping_step(smallest, element, element_class);
  ig(kTimeStepCount) += 1;
  write_time_step_row_(smallest, element > 0 ? solid_i2u_(element, element_class) : 0);
  stop_if_step_collapsed(smallest, element, element_class);
  timer_stop_(kClockTimeStep);
}

}  // namespace

void compute_time_step_size_() {
  time_step_stage(false);
}

void compute_element_size_and_time_step_() {
  // The frequency cut-off and the step functions run before the element
  // loop and may read the sizes: with them the sizes come first.
  if (ig(kFrequencyCutoffCount) > 0 || ig(kMinTimeStepFunction) != 0 ||
      ig(kMaxTimeStepFunction) != 0) {
    compute_element_size_();
    time_step_stage(false);
    return;
  }
  timer_start_(kClockTimeStep);
  time_step_stage(true);
}
