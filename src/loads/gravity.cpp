// LOAD_GRAVITY: up to three gravity slots in the global records, set up once
// and applied to every node each cycle.
#include <algorithm>
#include <cmath>
#include <string>

#include "curves.h"
#include "database.h"
#include "globals.h"
#include "keyword_ids.h"
#include "keyword_directory.h"
#include "loads.h"
#include "loads_internal.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "particles/sph/particle_sph.h"
#include "text.h"

namespace {

// Keeps each gravity command as a slot in the global records and turns it into forces on nodes and
// particles. init_gravity_ checks the commands and fills the slots from 1 upward; gravity_ reads
// them until the first slot whose direction is 0, so that word both selects the axis and ends the
// list. The acceleration is the curve value times the scale, and a positive one pushes against the
// direction vector.
constexpr int32_t kw = kKeywordLoadGravity;
constexpr int kTitleWidth = 80;

// Four integers per slot: word 3 of slot 2 is kGravityIntFirst + 7.
int32_t& slot_word(int32_t b, int32_t w) { return ig(kGravityIntFirst + 4 * (b - 1) + w); }

// The titles lie end to end in 80-character fields: slot 2 starts at character 81.
std::string_view title_of(int32_t b) {
  return command_text(kw, static_cast<int64_t>(kTitleWidth) * (b - 1) + 1, kTitleWidth);
}

// Reads direction, scale and added-mass flag back from the slot, so it must run after they are
// stored, and an input scale of 0 is shown as 1. The IDs are passed in because the slot holds
// internal indices.
void echo(int32_t b, int32_t curve_id, int32_t csys_id) {
  if (b == 1) {
    write_iinfo_("[ GRAVITY LOADING ]", 0, 19, 0);
    write_blank_();
  }
  const std::string_view title = trim_right_blanks(title_of(b));
  write_cinfo_(info_label("  TITLE"), title.empty() ? "-no title-" : title, kInfoLabelWidth, 80);
  const char* axis[] = {"X", "Y", "Z"};
  write_cinfo_(info_label("  Direction"), axis[gravity_direction(b) - 1], kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Curve ID"), curve_id, kInfoLabelWidth, 1);
  write_cinfo_(info_label("  Gravity load on added mass"),
               gravity_on_added_mass(b) != 0 ? "yes" : "no", kInfoLabelWidth, 3);
  write_iinfo_(info_label("  Local coordinate system ID"), csys_id, kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Scale factor"), gravity_scale(b), kInfoLabelWidth);
  write_blank_();
}

// Unit vector of direction d: a global axis or axis d of a coordinate system.
void direction_vector(int32_t d, int32_t csys, double* e) {
  e[0] = e[1] = e[2] = 0.0;
  if (csys == 0) {
    e[d - 1] = 1.0;
    return;
  }
  csys_axis(csys, d, e);
}

// Gravity on the particles of the particle domain: the high-explosive
// particles, or, when the particles follow the solids, the soil and SPH
// particles (with the hydrostatic start pressure of the SPH particles in the
// cycle at the start time: density x g x depth below the highest SPH particle).
void particle_gravity(double g, const double* e) {
  const int32_t* counts = db_view(slot::ip_pdomain_idata).data();
  const int64_t air = counts[0], explosive = counts[1], soil = counts[2], sph = counts[3];
  const bool follow = ig(kParticleFollowSolids) == 1;
  // The domain holds air, explosive, soil and SPH particles in that order. With counts 100, 20, 30
  // and 40, the range is 100..119 normally and 120..189 when the particles follow the solids; air
  // is in neither.
  const int64_t first = follow ? air + explosive : air;
  const int64_t last = follow ? air + explosive + soil + sph : air + explosive;
  const float* x = db_view(slot::ip_pdomain_coord).data();
  if (follow && sph > 0 && rg(kCurrentTime) == rg(kStartTime)) {
    const int64_t s0 = air + explosive + soil;
    // Height is measured along e, so the highest particle gets pressure 0 and, for positive g, the
    // pressure grows against e.
    double top = -1e20;
    for (int64_t i = s0; i < s0 + sph; ++i)
      top = std::max(top, x[4 * i] * e[0] + x[4 * i + 1] * e[1] + x[4 * i + 2] * e[2]);
    // The start pressure is indexed by the domain index; the SPH columns
    // (density in column 3) by the SPH-local index.
    float* pres0 = db_view(slot::ip_pdomain_pres0).data();
    const float* cmat = db_view(slot::ip_pdomain_cmat_sph).data();
    const auto ns = static_cast<int32_t>(sph);
    for (int64_t i = s0; i < s0 + sph; ++i) {
      const auto l = static_cast<int32_t>(i - s0 + 1);
      const double h = x[4 * i] * e[0] + x[4 * i + 1] * e[1] + x[4 * i + 2] * e[2];
      pres0[i] = static_cast<float>(cmat[pdomain::sph_column(pdomain::kCmatDensity, l, ns)] * g * (top - h));
    }
  }
  const int32_t* leak = db_view(slot::ip_pdomain_leak).data();
  const float* mass = db_view(slot::ip_pdomain_mass).data();
  const float* velo = db_view(slot::ip_pdomain_velo).data();
  float* force = db_view(slot::ip_pdomain_force).data();
  const double dt = rg(kTimeStep);
  double work = 0.0;
  for (int64_t i = first; i < last; ++i) {
    if (leak[i] == 1) continue;
    const double m = mass[i];
    for (int c = 0; c < 3; ++c) force[4 * i + c] -= static_cast<float>(g * m * e[c]);
    // Work is force times velocity times step. The force is -g m e, so with positive g a particle
    // moving against e adds positive work.
    const double ve = velo[4 * i] * e[0] + velo[4 * i + 1] * e[1] + velo[4 * i + 2] * e[2];
    work -= ve * m * g * dt;
  }
  rg(kExternalWork) += work;
}

}  // namespace

int32_t& gravity_direction(int32_t b) { return slot_word(b, 0); }
int32_t& gravity_curve(int32_t b) { return slot_word(b, 1); }
int32_t& gravity_on_added_mass(int32_t b) { return slot_word(b, 2); }
int32_t& gravity_csys(int32_t b) { return slot_word(b, 3); }
// Scale and value alternate: slot 2 has them at kGravityRealFirst + 2 and + 3.
double& gravity_scale(int32_t b) { return rg(kGravityRealFirst + 2 * (b - 1)); }
double& gravity_value(int32_t b) { return rg(kGravityRealFirst + 2 * (b - 1) + 1); }

void init_gravity_() {
  const int32_t commands = command_count(kw);
  // Cleared before the early return, so that without commands gravity_ stops at slot 1.
  for (int32_t b = 1; b <= kGravitySlots; ++b) gravity_direction(b) = 0;
  if (commands < 1) return;
  if (commands > kGravitySlots) error0_(kw, kGravitySlots + 1, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  for (int32_t b = 1; b <= commands; ++b) {
    error_code_(kw, b, 0, 0);
    const int32_t direction = command_record_integer(kw, b, 1);
    const int32_t curve_id = command_record_integer(kw, b, 2);
    const int32_t no_added_mass = command_record_integer(kw, b, 3);
    const int32_t csys_id = command_record_integer(kw, b, 4);
    const double scale = command_record_real(kw, b, 1);
    // A direction outside 1..3 would index past the node's entries and 0
    // would end the slot list early: both are rejected.
    if (direction < 1 || direction > 3) error0_(kw, b, 0, 0, kMsgInvalidDefinitionDirection, 1);
    gravity_direction(b) = direction;
    // The input flag leaves added mass out while the slot's flag includes it, so an input of 0
    // stores 1.
    gravity_on_added_mass(b) = 1 - no_added_mass;
    // 0 is taken as 1, so a zero scale does not switch the load off.
    gravity_scale(b) = scale == 0.0 ? 1.0 : scale;
    gravity_value(b) = 0.0;
    gravity_csys(b) = 0;
    if (csys_id != 0) {
      // A 0 in the slot means the global axes; an unknown ID would otherwise be taken for that.
      gravity_csys(b) = csys_u2i_(csys_id, 0);
      if (gravity_csys(b) == 0) error0_(kw, b, 0, 0, kMsgInvalidCoordinateSystemId90, 1);
    }
    gravity_curve(b) = curve_u2i_(curve_id, 0);
    if (gravity_curve(b) == 0) error0_(kw, b, 0, 0, kMsgInvalidCurveFunctionId, 1);
    echo(b, curve_id, csys_id);
    if (curve_end_(curve_id) < rg(kTerminationTime)) {
      write_tattention_("Curve is being used beyond its last data point in *LOAD_GRAVITY", 80);
      write_iattention_("  Curve ID = ", curve_id, 13, 10);
      write_battention_();
    }
  }
}

void gravity_() {
  const int64_t n = ig(kNodeCount);
  for (int32_t b = 1; b <= kGravitySlots; ++b) {
    const int32_t d = gravity_direction(b);
    if (d == 0) break;
    double g = 0.0;
    load_curve_(gravity_curve(b), rg(kCurrentTime), g);
    g *= gravity_scale(b);
    gravity_value(b) = g;
    double e[3];
    direction_vector(d, gravity_csys(b), e);
    // Comes before the node test, so particles are loaded even in a model without nodes.
    if (ig(kParticleDomainPresent) == 1) particle_gravity(g, e);
    if (n < 1) continue;
    double* force = db_view(slot::ip_node_eforce).data();
    const double* mass = db_view(slot::ip_node_mass).data();
    const double* added = gravity_on_added_mass(b) != 0 ? db_view(slot::ip_node_addmass).data()
                                                        : nullptr;
#pragma omp parallel for schedule(static) if (n > 4096)
    for (int64_t k = 0; k < n; ++k) {
      const double m = mass[k] + (added != nullptr ? added[k] : 0.0);
      // Subtracted from what is already there, so several slots add up. Each k writes only its own
      // three entries, which lets the loop run in parallel.
      for (int c = 0; c < 3; ++c) force[3 * k + c] -= g * m * e[c];
    }
  }
}
