// The per-cycle SPH step: variant choice, the 3-D step around one call of the
// GPU SPH solver (moving detonation points, the step, its time step and
// viscosity energy, contact forces cleared, state files, erosion), the 2-D
// step with gravity and its work, and the end-of-run fragment request.
#include "sph/sph_step.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "clocks.h"
#include "curves.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "fortio.h"
#include "loads.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "output_entry.h"
#include "sph/build/sph_property_record.h"
#include "sph/output/sph_output.h"
#include "sph/services/sph_services.h"
#include "sph/sph_records.h"
#include "sph_entry.h"
#include "units.h"
#include "util.h"

int32_t command_integer(int32_t keyword_id, int64_t k);
double command_real(int32_t keyword_id, int64_t k);

namespace {

constexpr int kSphCommands = 633;
constexpr int kWaterEntryCommands = 634;
constexpr int kModel2d = 884;
constexpr int kFragmentSwitches = 1196;
constexpr int kFragmentBit = 2;
constexpr int32_t kEndOfRows = -14378;
constexpr double kSmallestStep = 1e-15;
// Contact sub-cycling of the water-entry step: switch, factor, and the SPH
// step (in steps of the cycle) above which it pays.
constexpr int kSubcycleOn = 671;
constexpr int kSubcycleFactor = 672;
constexpr int32_t kSubcycleCycles = 20;
constexpr double kSubcycleThreshold = 40.0;
constexpr int kGravitySlotCount = 3;
// Particles per partial sum of a fold: fixed, so the sum is the same for any
// thread count.
constexpr int64_t kFoldChunk = 4096;
// Below this many particles the per-particle loops run on one thread: a
// parallel region costs more than the loop.
constexpr int64_t kParallelMin = 32768;

bool solver_exists() {
  return sph_fluid_solver != nullptr;
}

int64_t particle_count() {
  return ig(kSphPresent);
}

template <class S>
auto first(S s) {
  return db_view(s).data();
}

struct Gravity {
  std::array<double, kGravitySlotCount> g{};
  std::array<int32_t, kGravitySlotCount> axis{};
  bool any() const { return axis[0] != 0 || axis[1] != 0 || axis[2] != 0; }
};

Gravity gravity_now() {
  Gravity out;
  for (int32_t b = 1; b <= kGravitySlotCount; ++b) {
    out.axis[b - 1] = gravity_direction(b);
    out.g[b - 1] = gravity_value(b);
  }
  return out;
}

// fx, fy, fz of every particle to 0; the fourth value stays.
void clear_forces(float* force, int64_t n) {
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
  for (int64_t i = 0; i < n; ++i) force[4 * i] = force[4 * i + 1] = force[4 * i + 2] = 0.0f;
}

// The solver's stable step, clamped at 1e-15; a step that is not a number
// stops the run: a run crawling on at 1e-15 would give nothing usable.
double checked_step(double step) {
  if (std::isnan(step)) {
    list_write(kUnitScreen, "SPH solver returned a time step that is not a number");
    error0_(kKeywordSph, 1, 0, 0, kMsgInvalidValue, 1);
    stop_code_(1);
    return kSmallestStep;
  }
  return step < kSmallestStep ? kSmallestStep : step;
}

int32_t fill_row_part(int32_t k) {
  return command_integer(kKeywordSph, 2LL * k + 4);
}
int32_t fill_row_geometry(int32_t k) {
  return command_integer(kKeywordSph, 2LL * k + 5);
}

// Moving detonation points: any command with a coordinate or lighting time
// given by a curve moves the points of every JWL row whose geometry holds
// them; the last command inside a row's geometry wins.
void move_detonation_points() {
  constexpr int32_t kw = kKeywordDetonationPoint;
  const int32_t commands = keyword_command_count(kw);
  if (commands < 1) return;
  std::vector<std::array<double, 4>> points(static_cast<size_t>(commands));
  bool moving = false;
  for (int32_t c = 1; c <= commands; ++c)
    for (int j = 0; j < 4; ++j) {
      bool by_curve = false;
      points[c - 1][j] = sph::sph_real_or_curve_(kw, c, j + 1, by_curve);
      moving = moving || by_curve;
    }
  if (!moving) return;
  float* prop = first(slot::ip_sph_prop);
  for (int32_t k = 0; fill_row_part(k) != kEndOfRows && fill_row_part(k) != 0; ++k) {
    const GeoQuery shape(fill_row_geometry(k), kKeywordSph);
    const int32_t part = part_u2i_(fill_row_part(k), kKeywordSph);
    const int32_t eos = part > 0 ? db_at(slot::ip_part_eosid, part) : 0;
    if (eos <= 0 || db_at(slot::ip_eos_type, eos) != 4) continue;
    float* record = prop + static_cast<int64_t>(kSphPropPerRow) * k;
    for (const std::array<double, 4>& p : points) {
      if (!shape.inside(p.data(), 0.0)) continue;
      record[sph::prop::kLightingTime - 1] = static_cast<float>(p[3]);
      for (int a = 0; a < 3; ++a) record[sph::prop::kDetonationPoint - 1 + a] = static_cast<float>(p[a]);
    }
  }
}

// Whether this cycle writes an SPH state file: with the restart dump of the
// cycle, at the end time and when the run is being terminated.
bool state_file_due() {
  if (ig(kDumpBeyondEnd) == 1) return false;
  // The dump clock says when a dump is due, the time when the run ends: a
  // continued run starts its dump clock at 0 and would miss its last file.
  const double dt = rg(kTimeStep);
  return rg(kDumpAccumulator) + dt >= rg(kDumpInterval) ||
         (rg(kCurrentTime) + dt >= rg(kTerminationTime) && !springback_past_end_()) ||
         ig(kTerminateFlag) == 1;
}

// The 58 arguments of the 3-D solver call.
void call_fluid(SphFluidRunEntry entry, float& viscosity, double& step, Gravity& gravity) {
  const int32_t pull = 1;
  const int32_t erosion = sph_ig(kSphErosion);
  const int32_t nodes = ig(kNodeCount);
  const int32_t terminate = ig(kTerminateFlag);
  entry(first(slot::ip_sph_coord), first(slot::ip_sph_velo), first(slot::ip_sph_force),
        first(slot::ip_sph_pres), first(slot::ip_sph_eint), first(slot::ip_sph_density),
        first(slot::ip_sph_free_surface), first(slot::ip_sph_fail), first(slot::ip_sph_geo),
        first(slot::ip_sph_prop), &viscosity, first(slot::ip_sph_stress),
        first(slot::ip_sph_history), rg(kTimeStep), rg(kPreviousTimeStep), &step,
        rg(kCurrentTime), rg(kResultAccumulator), rg(kAsciiAccumulator), rg(kDumpAccumulator),
        rg(kResultInterval), rg(kAsciiInterval), rg(kDumpInterval), rg(kTerminationTime), pull,
        erosion, gravity.g.data(), gravity.axis.data(), &rg(kExternalWork),
        first(slot::ip_sph_id), first(slot::ip_sph_idata), first(slot::ip_sph_cont_node),
        first(slot::ip_node_coord), first(slot::ip_node_velo), first(slot::ip_node_ext),
        first(slot::ip_node_free), first(slot::ip_face_1), first(slot::ip_face_4),
        first(slot::ip_face_5), first(slot::ip_face_ext), first(slot::ip_sph_cont_face),
        first(slot::ip_sph_cont_ptr_buk), first(slot::ip_sph_cont_buk),
        first(slot::ip_sph_cont_buk_indx), first(slot::ip_sph_cont_cflg),
        first(slot::ip_sph_cont_cflg2), first(slot::ip_sph_cont_tsearch),
        first(slot::ip_sph_rdata), first(slot::ip_sph_cont_data), first(slot::ip_face_vmax),
        first(slot::ip_sph_cont_eta), first(slot::ip_sph_cont_xi), first(slot::ip_node_norm),
        nodes, first(slot::ip_sph_cont_force), first(slot::ip_face_norm),
        first(slot::ip_face_size), terminate);
}

void erode_model() {
  const int32_t geometry = static_cast<int32_t>(command_real(kKeywordSph, 3));
  sph_erosion_(geometry, first(slot::ip_sph_coord), first(slot::ip_sph_ghost),
               first(slot::ip_sph_fail), particle_count());
}

}  // namespace

SphSolverEntries sph_default_solver_entries_() {
  return {gpu_sph_fluid_run_, gpu_sph_fragment_output_, gpu_sph_2d_run_, solver_exists};
}
SphSolverEntries sph_solver_entries_ = sph_default_solver_entries_();


void sph_() {
  // The SPH contact of this cycle lowers it again.
  rg(kSphContactTimeStep) = 1e20;
  if (particle_count() == 0) return;
  if (ig(kSphCommands) == 1) {
    if (ig(kModel2d) == 1)
      sph_2d_();
    else
      sph_fluid_();
    return;
  }
  // The water-entry variant (its command is refused while nothing gives it
  // particles or a solver).
  if (ig(kWaterEntryCommands) == 1) {
    if (sph_water_entry_subcycling_())
      sph_water_entry_lab_sub_();
    else
      sph_water_entry_lab_();
  }
}

bool sph_water_entry_subcycling_() {
  if (ig(kCycleCounter) != 0) return ig(kSubcycleOn) != 0;
  ig(kSubcycleOn) = 0;
  if (!(rg(kSphTimeStepLimit) > kSubcycleThreshold * rg(kTimeStep))) return false;
  if (rg(kTimeStepMin) == rg(kTimeStepMax)) {
    list_write(kUnitScreen, "Subcycling activated");
    ig(kSubcycleOn) = 1;
    ig(kSubcycleFactor) = kSubcycleCycles;
    return true;
  }
  list_write(kUnitScreen, "Subcycling could be activated");
  list_write(kUnitScreen, "to do so define in *TIME dt_min=dt_max");
  return false;
}

namespace {

// Gravity, the placeholder solver step and the work of gravity.
void water_entry_solver_part() {
  timer_start_(kClockSph);
  const int64_t n = particle_count();
  sph_external_forces_(first(slot::ip_sph_force), first(slot::ip_sph_velo),
                       first(slot::ip_sph_fail), n);
  sph_wel_gpu_(first(slot::ip_sph_coord), first(slot::ip_sph_velo), first(slot::ip_sph_density),
               first(slot::ip_sph_pres), first(slot::ip_sph_force));
  sph_update_external_work_(first(slot::ip_sph_velo), first(slot::ip_sph_ghost),
                            first(slot::ip_sph_fail), n);
  timer_stop_(kClockSph);
}

}  // namespace

void sph_water_entry_lab_() {
  timer_start_(kClockSphContact);
  sph_contact_();
  timer_stop_(kClockSphContact);
  water_entry_solver_part();
}

void sph_water_entry_lab_sub_() {
  timer_start_(kClockSphContact);
  sph_contact_sub_();
  timer_stop_(kClockSphContact);
  if (ig(kCycleCounter) % std::max(1, ig(kSubcycleFactor)) == 0) water_entry_solver_part();
}

// placeholder: the water-entry solver step moves no particle; it sets the SPH step to 1e-15 and clears the particle forces.
void sph_wel_gpu_(float*, float*, float*, float*, float* force) {
  rg(kSphTimeStepLimit) = kSmallestStep;
  clear_forces(force, particle_count());
}

void sph_fluid_() {
  timer_start_(kClockSphContact);
  if (sph_ig(kSphContactOn) == 1) sph_contact_();
  timer_stop_(kClockSphContact);
  timer_start_(kClockSph);
  sph_gpu_();
  if (sph_ig(kSphErosion) == 1) erode_model();
  timer_stop_(kClockSph);
}

void sph_gpu_() {
  move_detonation_points();
  float viscosity = 0.0f;
  double step = rg(kSphTimeStepLimit);
  Gravity gravity = gravity_now();
  call_fluid(sph_solver_entries_.run, viscosity, step, gravity);
  rg(kSphTimeStepLimit) = checked_step(step);
  rg(kSphViscosityEnergy) += static_cast<double>(viscosity);
  clear_forces(first(slot::ip_sph_force), particle_count());
  if (state_file_due()) {
    sph_dump_(rg(kDumpAccumulator), rg(kTimeStep), rg(kDumpInterval), rg(kSphTimeStepLimit));
    sph_carried_record_write_();
  }
  if (sph_ig(kSphVtuSwitch) == 1)
    sph_vtu_(first(slot::ip_sph_coord), first(slot::ip_sph_density), first(slot::ip_sph_pres),
             first(slot::ip_sph_velo), first(slot::ip_sph_stress), first(slot::ip_sph_history),
             first(slot::ip_sph_fail), first(slot::ip_sph_part));
}

void sph_2d_() {
  timer_start_(kClockSphContact);
  sph_contact_();
  timer_stop_(kClockSphContact);
  timer_start_(kClockSph);
  const int64_t n = particle_count();
  sph_external_forces_(first(slot::ip_sph_force), first(slot::ip_sph_velo),
                       first(slot::ip_sph_fail), n);
  sph_2d_gpu_();
  erode_model();
  sph_update_external_work_(first(slot::ip_sph_velo), first(slot::ip_sph_ghost),
                            first(slot::ip_sph_fail), n);
  timer_stop_(kClockSph);
}

void sph_2d_gpu_() {
  float viscosity = 0.0f;
  float step = static_cast<float>(rg(kSphTimeStepLimit));
  auto f = [](int k) { return static_cast<float>(rg(k)); };
  sph_solver_entries_.run_2d(
      first(slot::ip_sph_coord), first(slot::ip_sph_velo), first(slot::ip_sph_force),
      first(slot::ip_sph_pres), first(slot::ip_sph_eint), first(slot::ip_sph_density),
      first(slot::ip_sph_free_surface), first(slot::ip_sph_fail), first(slot::ip_sph_geo),
      first(slot::ip_sph_prop), &viscosity, first(slot::ip_sph_stress),
      first(slot::ip_sph_history), f(kTimeStep), f(kPreviousTimeStep), &step, f(kCurrentTime),
      f(kResultAccumulator), f(kAsciiAccumulator), f(kDumpAccumulator), f(kResultInterval),
      f(kAsciiInterval), f(kDumpInterval), ig(kCycleCounter));
  rg(kSphTimeStepLimit) = checked_step(static_cast<double>(step));
  rg(kSphViscosityEnergy) += static_cast<double>(viscosity);
  clear_forces(first(slot::ip_sph_force), particle_count());
}

void sph_erosion_(int32_t geometry_id, const float* coord, const int32_t* ghost, int32_t* fail,
                  int64_t n) {
  if (geometry_id == 0 || n < 1) return;
  const GeoQuery shape(geometry_id, kKeywordSph);
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
  for (int64_t i = 0; i < n; ++i) {
    if (fail[i] == 2 || ghost[i] != 0) continue;
    const double p[3] = {coord[4 * i], coord[4 * i + 1], coord[4 * i + 2]};
    if (!shape.inside(p, 0.0)) fail[i] = 1;
  }
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
  for (int64_t i = 0; i < n; ++i) {
    const int32_t j = ghost[i];
    if (j >= 1 && j <= n && fail[j - 1] == 1) fail[i] = 1;
  }
}

void sph_external_forces_(float* force, const float* velo, const int32_t* fail, int64_t n) {
  const Gravity gravity = gravity_now();
  if (!gravity.any() || n < 1) return;
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
  for (int64_t i = 0; i < n; ++i) {
    float* f = force + 4 * i;
    if (fail[i] != 0) {
      f[0] = f[1] = f[2] = f[3] = 0.0f;
      continue;
    }
    const double m = velo[4 * i + 3];
    for (int k = 0; k < kGravitySlotCount; ++k) {
      const int32_t d = gravity.axis[k];
      if (d >= 1 && d <= 3) f[d - 1] = static_cast<float>(f[d - 1] - gravity.g[k] * m);
    }
  }
}

void sph_update_external_work_(const float* velo, const int32_t* ghost, const int32_t* fail,
                               int64_t n) {
  const Gravity gravity = gravity_now();
  if (!gravity.any() || n < 1) return;
  const double dt = rg(kTimeStep);
  const int64_t chunks = (n + kFoldChunk - 1) / kFoldChunk;
  std::vector<double> partial(static_cast<size_t>(chunks), 0.0);
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
  for (int64_t c = 0; c < chunks; ++c) {
    double sum = 0.0;
    const int64_t end = std::min(n, (c + 1) * kFoldChunk);
    for (int64_t i = c * kFoldChunk; i < end; ++i) {
      if (ghost[i] > 0 || fail[i] != 0) continue;
      double power = 0.0;
      for (int k = 0; k < kGravitySlotCount; ++k) {
        const int32_t d = gravity.axis[k];
        if (d >= 1 && d <= 3) power += gravity.g[k] * velo[4 * i + d - 1];
      }
      sum += static_cast<double>(velo[4 * i + 3]) * power * dt;
    }
    partial[static_cast<size_t>(c)] = sum;
  }
  double work = 0.0;
  for (double s : partial) work += s;
  rg(kExternalWork) -= work;
}

void count_non_eroded_sph_node_(const int32_t* fail, int32_t& count) {
  const int64_t n = particle_count();
  int64_t active = 0;
#pragma omp parallel for schedule(static) reduction(+ : active)
  for (int64_t i = 0; i < n; ++i) active += fail[i] == 0 ? 1 : 0;
  count = n < 1 ? 0 : static_cast<int32_t>(active);
}

void output_sph_() {
  if (ig(kSphCommands) == 1) sph_gpu_output_();
}

void sph_gpu_output_() {
  if ((ig(kFragmentSwitches) & kFragmentBit) == 0 || ig(kModel2d) == 1) return;
  if (!sph_solver_entries_.fluid_exists()) return;
  float viscosity = 0.0f;
  double step = rg(kSphTimeStepLimit);
  Gravity gravity = gravity_now();
  call_fluid(sph_solver_entries_.fragments, viscosity, step, gravity);
}
