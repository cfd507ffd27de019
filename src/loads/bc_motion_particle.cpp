// BC_MOTION on the discrete particles inside a geometry: the set-up gives
// each particle three axis words (-1 fixed, 0 free, > 0 the velocity curve)
// with a scale factor per axis and the activation window, and the per-step
// stage holds the fixed axes and drives the others at s f(t).
#include "bc_motion_particle.h"

#include <algorithm>
#include <cstdint>

#include "curves.h"
#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "keyword_ids.h"
#include "loads.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"

namespace {

constexpr int32_t kw = kKeywordBcMotion;
constexpr int kCards = 6;
constexpr double kNoEnd = 1e20;

}  // namespace

namespace particle_bc {

void assign(const Prescription& p, int32_t* ibc, float* rbc) {
  for (int a = 0; a < 3; ++a) {
    ibc[a] = p.axis[a];
    rbc[a] = static_cast<float>(p.scale[a]);
  }
  rbc[3] = static_cast<float>(p.start);
  rbc[4] = static_cast<float>(p.end);
}

Prescription prescription_of(int32_t command) {
  auto iw = [command](int32_t j) { return command_record_integer(kw, command, j); };
  Prescription p{};
  p.start = command_record_real(kw, command, 1);
  p.end = command_record_real(kw, command, 2);
  if (p.end == 0.0) p.end = kNoEnd;
  const int32_t code = std::clamp(iw(4), 0, 7);
  for (int a = 0; a < 3; ++a) {
    p.axis[a] = -kConstraintAxes[code][a];
    p.scale[a] = 0.0;
  }
  for (int k = 0; k < kCards; ++k) {
    const int32_t direction = iw(9 + 4 * k), curve_id = iw(10 + 4 * k);
    if (direction < 1 || direction > 3 || curve_id == 0) continue;
    double scale = command_record_real(kw, command, 3 + k);
    if (scale == 0.0) scale = 1.0;
    p.axis[direction - 1] = curve_u2i_(curve_id, 0);
    p.scale[direction - 1] = scale;
  }
  return p;
}

void apply(const Arrays& a, double t, double dt, double start_time, double dt_old) {
  int32_t last_curve = 0;
  double last_value = 0.0;
  for (int64_t i = 0; i < a.n; ++i) {
    const int32_t* ibc = a.ibc + 3 * i;
    const float* rbc = a.rbc + 5 * i;
    if (!(rbc[3] <= t && t <= rbc[4])) continue;
    float* x = a.coord + a.coord_stride * i;
    float* x_old = a.old_coord + a.old_stride * i;
    float* v = a.velo + a.velo_stride * i;
    // Before its window the particle's old coordinates are not kept (a
    // particle that no contact pass visits has none): the window starts
    // from where the particle is.
    const bool first = t == start_time || t - dt_old < rbc[3];
    double base[3];
    for (int c = 0; c < 3; ++c) base[c] = first ? x[c] : x_old[c];
    for (int c = 0; c < 3; ++c) {
      const int32_t word = ibc[c];
      if (word == 0) continue;
      if (word < 0) {
        v[c] = 0.0f;
        x[c] = x_old[c] = static_cast<float>(base[c]);
        continue;
      }
      double f = 0.0;
      if (function_type_(word) == kCurveField) {
        const double initial[3] = {a.ini_coord[3 * i], a.ini_coord[3 * i + 1],
                                   a.ini_coord[3 * i + 2]};
        set_evaluation_position_(base, initial);
        for (int d = 0; d < 3; ++d) expression_variable(kVarVx + d) = v[d];
        load_curve_(word, t, f);
        last_curve = 0;
      } else if (word == last_curve) {
        f = last_value;
      } else {
        load_curve_(word, t, f);
        last_curve = word;
        last_value = f;
      }
      const double speed = rbc[c] * f;
      v[c] = static_cast<float>(speed);
      // The particle step moves the particle on by v dt from here; the old
      // coordinate keeps the prescribed position at the end of the step, the
      // base of the next call.
      x[c] = static_cast<float>(base[c]);
      x_old[c] = static_cast<float>(base[c] + speed * dt);
    }
  }
}

}  // namespace particle_bc

void init_bc_motion_particle_() {
  const int64_t np = ig(kParticleCount);
  const int32_t commands = command_count(kw);
  if (np < 1 || commands < 1) return;
  int32_t* ibc = &db_at(slot::ip_pdomain_ibc, 1);
  float* rbc = &db_at(slot::ip_pdomain_rbc, 1);
  const float* coord = &db_at(slot::ip_pdomain_coord, 1);
  bool any = false;
  for (int32_t i = 1; i <= commands; ++i) {
    if (command_record_integer(kw, i, 2) != kEntityGeometry) continue;
    const GeoQuery geometry(command_record_integer(kw, i, 3), 0);
    if (!geometry.ok()) continue;
    const particle_bc::Prescription p = particle_bc::prescription_of(i);
    for (int64_t k = 0; k < np; ++k) {
      const float* x = coord + pdomain::kCoordWords * k;
      const double point[3] = {x[0], x[1], x[2]};
      if (!geometry.inside(point, 0.0)) continue;
      particle_bc::assign(p, ibc + 3 * k, rbc + 5 * k);
      any = true;
    }
  }
  if (any) db_at(slot::ip_pdomain_idata, pdomain::dint::kMotionPrescribed) = 1;
}

namespace pdomain {

void bc_motion_particle_() {
  if (ig(kParticleCount) < 1 || db_capacity(kPoolI, slot::ip_pdomain_ibc) < 1) return;
  bc_motion_particle_1_(&db_at(slot::ip_pdomain_idata, 1), &db_at(slot::ip_pdomain_ibc, 1),
                        &db_at(slot::ip_pdomain_rbc, 1), &db_at(slot::ip_pdomain_coord, 1),
                        &db_at(slot::ip_pdomain_old_coord, 1),
                        &db_at(slot::ip_pdomain_ini_coord, 1), &db_at(slot::ip_pdomain_velo, 1));
}

void bc_motion_particle_1_(const int32_t* idata, const int32_t* ibc, const float* rbc, float* coord,
                           float* old_coord, float* ini_coord, float* velo) {
  if (idata[pdomain::dint::kMotionPrescribed - 1] == 0) return;
  const particle_bc::Arrays a{ig(kParticleCount),
                              ibc,
                              rbc,
                              coord,
                              pdomain::kCoordWords,
                              old_coord,
                              particle_bc::kOldCoordWords,
                              ini_coord,
                              velo,
                              pdomain::kVeloWords};
  particle_bc::apply(a, rg(kCurrentTime), rg(kTimeStep), rg(kStartTime), rg(kPreviousTimeStep));
}

}  // namespace pdomain
