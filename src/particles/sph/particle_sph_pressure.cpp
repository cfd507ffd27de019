// Pressure loads on the free surface of SPH sub-domains (LOAD_PRESSURE with
// entity type -9): the loaded particles at model build, and per cycle the
// pressure of the curve on every surface particle as a force along its
// outward normal, with the enclosed volume, the centre of gravity, the mean
// distance from it and the work of the load, one "load_pressure_sph.out" row
// per load at every ASCII output.
#include "particles/sph/particle_sph_pressure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "curves.h"
#include "database.h"
#include "expressions.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "loads/load_history.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "model_tables.h"
#include "particles/particle_records.h"
#include "particles/sph/particle_sph.h"
#include "particles_entry.h"
#include "text.h"

namespace pdomain {

namespace {
// Turns load curves into forces on surface particles and keeps a running record of each load. The
// set-up gives every load a range in one shared particle list, counting first and writing in pass
// 2. Each cycle the entry point binds the arrays, load_pressure_sph_1_ supplies the curve
// evaluation, and load_pressure_sph_apply_ does the arithmetic on plain arrays. Volume, work,
// centre and mean distance stay in the real record of the load, so a curve expression sees the
// values stored at the end of the cycle before.
constexpr float kAreaCap = 1.4f;
// Slots of the expression names vnorm, vol and vol0.
constexpr int kVarLoadNormalVelocity = 158, kVarLoadVolume = 240, kVarLoadInitialVolume = 241;
}  // namespace

// Applies all loads for one cycle. In the integer record, words 2 and 3 are the load id and curve,
// 5 and 6 the first and last list position. In the real record, words 0 to 2 are the pressure
// factor and the time window, 3 and 4 the current and initial volume, 5 the work, 6 to 8 the
// centre and 9 the mean distance.
void load_pressure_sph_apply_(const SphLoadCycle& cyc, const int32_t* iface, double* rface,
                              const int32_t* list, const float* coord, const float* velo,
                              const int32_t* leak, float* force, float* surfpres,
                              const float* surface, SphLoadRow* rows) {
  // All loads are cleared before the first one is applied, because a particle can belong to
  // several and their pressures add up. With the gas solver on, the values already in surfpres
  // stay and the loads add to them.
  if (!cyc.gas_solver)
    for (int32_t k = 0; k < cyc.loads; ++k) {
      const int32_t* ik = iface + int64_t{kSphLoadWords} * k;
      for (int32_t p = ik[5]; p <= ik[6]; ++p) surfpres[list[p - 1] - 1] = 0.0f;
    }
  for (int32_t k = 0; k < cyc.loads; ++k) {
    const int32_t* ik = iface + int64_t{kSphLoadWords} * k;
    double* rk = rface + int64_t{kSphLoadWords} * k;
    auto loaded = [&](int32_t i, float& s) {
      if (surface == nullptr || leak[i - 1] == 1) return false;
      s = surface[int64_t{kSurfaceWords} * (i - 1) + 3];
      return sph_surface_loaded(s);
    };
    // Area of a particle as its surface measure, capped at 1.4, times the radius squared: a
    // measure of 2 and r = 0.5 give 1.4 * 0.25 = 0.35.
    auto area = [&](int32_t i, float s) {
      const double r = coord[int64_t{kCoordWords} * (i - 1) + 3];
      return double{std::min(s, kAreaCap)} * r * r;
    };
    double c[3] = {rk[6], rk[7], rk[8]};
    // A stored volume of zero marks a load not yet applied. While no particle of the load is on
    // the surface the volume stays zero, so this step is repeated in the next cycle.
    if (rk[3] == 0.0) {
      // First application: the initial volume and this cycle's centre.
      double sa = 0.0, sax[3] = {0, 0, 0}, saxn[3] = {0, 0, 0};
      for (int32_t p = ik[5]; p <= ik[6]; ++p) {
        const int32_t i = list[p - 1];
        float s = 0.0f;
        if (!loaded(i, s)) continue;
        const double a = area(i, s);
        const float* x = coord + int64_t{kCoordWords} * (i - 1);
        const float* n = surface + int64_t{kSurfaceWords} * (i - 1);
        sa += a;
        for (int q = 0; q < 3; ++q) {
          sax[q] += a * x[q];
          saxn[q] += a * x[q] * n[q];
        }
      }
      // By the divergence theorem each sum of area, coordinate and normal component over a closed
      // surface is its volume; the three are averaged. A cube of side 2 about the origin gives 4 *
      // 1 * 1 + 4 * (-1) * (-1) = 8 on each axis, hence 8.
      rk[4] = (std::fabs(saxn[0]) + std::fabs(saxn[1]) + std::fabs(saxn[2])) / 3.0;
      for (int q = 0; q < 3; ++q) c[q] = sa > 0.0 ? sax[q] / sa : 0.0;
    }
    // Both ends count as inside. Outside the window the pressure is zero, yet volume, centre and
    // mean distance are still updated.
    const bool in_window = cyc.time >= rk[1] && cyc.time <= rk[2];
    double sa = 0.0, sfn[3] = {0, 0, 0}, sf = 0.0, saxn[3] = {0, 0, 0}, sad = 0.0;
    double sax[3] = {0, 0, 0}, work = rk[5];
    bool have_once = false;
    double once = 0.0;
    for (int32_t p = ik[5]; p <= ik[6]; ++p) {
      const int32_t i = list[p - 1];
      float s = 0.0f;
      if (!loaded(i, s)) continue;
      const double a = area(i, s);
      const float* x = coord + int64_t{kCoordWords} * (i - 1);
      const float* v = velo + int64_t{kVeloWords} * (i - 1);
      const float* n = surface + int64_t{kSurfaceWords} * (i - 1);
      double d = 0.0;
      for (int q = 0; q < 3; ++q) d += (x[q] - c[q]) * (x[q] - c[q]);
      d = std::sqrt(d);
      const double vn = double{n[0]} * v[0] + double{n[1]} * v[1] + double{n[2]} * v[2];
      double pressure = 0.0;
      if (in_window) {
        // When the curve needs one value per load, the first surface particle evaluates it and the
        // others reuse it; otherwise each particle evaluates the curve at its own point.
        if (!have_once) {
          SphLoadPoint pt{{x[0], x[1], x[2]},
                          {v[0], v[1], v[2]},
                          {n[0], n[1], n[2]},
                          vn,
                          d,
                          rk[3],
                          rk[4],
                          rk[9],
                          rk[5]};
          pressure = rk[0] * cyc.pressure(ik[3], pt);
          if (cyc.once_per_load(ik[3])) {
            have_once = true;
            once = pressure;
          }
        } else {
          pressure = once;
        }
      }
      // The force points against the outward normal, so a positive pressure pushes the surface
      // inwards.
      const double f = a * pressure;
      for (int q = 0; q < 3; ++q) force[int64_t{kCoordWords} * (i - 1) + q] -= float(f * n[q]);
      surfpres[i - 1] += static_cast<float>(pressure);
      // Outward motion against the pressure costs work, hence the subtraction. Area 2, normal
      // velocity -3, pressure 10 and dt = 0.01 give dw = -0.6, so the work rises by 0.6.
      const double dw = a * vn * pressure * cyc.dt;
      work -= dw;
      if (cyc.external_work != nullptr) *cyc.external_work -= dw;
      sa += a;
      sf += f;
      sad += a * d;
      for (int q = 0; q < 3; ++q) {
        sfn[q] += f * n[q];
        saxn[q] += a * x[q] * n[q];
        sax[q] += a * x[q];
      }
    }
    const double volume = (std::fabs(saxn[0]) + std::fabs(saxn[1]) + std::fabs(saxn[2])) / 3.0;
    double mean = rk[9];
    // With no particle on the surface the centre and mean distance keep their last values, which
    // also avoids a division by zero.
    if (sa > 0.0) {
      for (int q = 0; q < 3; ++q) c[q] = sax[q] / sa;
      mean = sad / sa;
    }
    rk[3] = volume;
    rk[5] = work;
    for (int q = 0; q < 3; ++q) rk[6 + q] = c[q];
    rk[9] = mean;
    if (rows != nullptr)
      rows[k] = {ik[2],
                 {sfn[0], sfn[1], sfn[2]},
                 sa > 0.0 ? sf / sa : 0.0,
                 {c[0], c[1], c[2]},
                 mean,
                 sa,
                 volume,
                 work};
  }
}

// Makes the state of one particle visible to curve expressions. The three components of a vector
// occupy consecutive slots.
void publish_sph_load_point_(const SphLoadPoint& pt) {
  for (int q = 0; q < 3; ++q) {
    expression_variable(kVarX + q) = pt.x[q];
    expression_variable(kVarVx + q) = pt.v[q];
    expression_variable(kVarXnorm + q) = pt.n[q];
  }
  expression_variable(kVarDistance) = pt.d;
  expression_variable(kVarLoadNormalVelocity) = pt.vn;
  expression_variable(kVarLoadVolume) = pt.volume;
  expression_variable(kVarLoadInitialVolume) = pt.initial_volume;
}

void load_pressure_sph_1_(const int32_t* iface, double* rface, const int32_t* list,
                          const int32_t* curves, const float* coord, const float* velo,
                          const int32_t* leak, const float* /*rad*/, float* force, float* surfpres,
                          const float* surface) {
  SphLoadCycle cyc;
  cyc.loads = static_cast<int32_t>(db_capacity(kPoolI, slot::ip_sph_load_iface) / kSphLoadWords);
  cyc.time = rg(kCurrentTime);
  cyc.dt = rg(kTimeStep);
  cyc.gas_solver = ig(kCfdOn) != 0;
  cyc.external_work = &rg(kExternalWork);
  // The variables are published first because the curve may be an expression that reads them.
  cyc.pressure = [](int32_t curve, const SphLoadPoint& pt) {
    publish_sph_load_point_(pt);
    double value = 0.0;
    load_curve_(curve, rg(kCurrentTime), value);
    return value;
  };
  // Without a curve table this answers false, and the curve is evaluated for each particle.
  cyc.once_per_load = [curves](int32_t curve) {
    return curves != nullptr && curves[10LL * (curve - 1) + kCurveArgument - 1] == 1;
  };
  std::vector<SphLoadRow> rows(static_cast<size_t>(std::max(cyc.loads, 0)));
  load_pressure_sph_apply_(cyc, iface, rface, list, coord, velo, leak, force, surfpres, surface,
                           rows.data());
  // The forces are applied in every cycle; only the rows wait for the output time.
  if (!load_history_row_due()) return;
  for (const SphLoadRow& r : rows)
    fwrite_unit(kUnitLoadPressureSph, "(e13.6,i10,11e13.5)",
                {cyc.time, r.id, r.force[0], r.force[1], r.force[2], r.pressure, r.centre[0],
                 r.centre[1], r.centre[2], r.mean_distance, r.area, r.volume, r.work});
}

}  // namespace pdomain

// ---- Entry points ------------------------------------------------------------------------

namespace {

using namespace pdomain;

std::string_view load_title(int32_t command) {
  return command_text(kKeywordLoadPressure, 80LL * (command - 1) + 1, 80);
}

}  // namespace

// Pass 1 counts the list entries and writes the title table; pass 2 makes the same selection and
// stores the particles. The list must have room for the count of pass 1 by then.
void init_load_pressure_sph_(int32_t& entries, int32_t pass) {
  entries = 0;
  const int32_t loads =
      static_cast<int32_t>(db_capacity(kPoolI, slot::ip_sph_load_iface) / kSphLoadWords);
  bool history = false;
  if (pass == 1 && loads > 0)
    history = open_load_history(kUnitLoadPressureSph, kSlotLoadPressureSph);
  if (history) load_title_table_head(kUnitLoadPressureSph);
  for (int32_t k = 1; k <= loads; ++k) {
    const int64_t w = int64_t{kSphLoadWords} * (k - 1);
    const int32_t command = db_at(slot::ip_sph_load_iface, w + 1);
    const int32_t sub_id = db_at(slot::ip_sph_load_iface, w + 2);
    const int32_t id = db_at(slot::ip_sph_load_iface, w + 3);
    int32_t geometry = db_at(slot::ip_sph_load_iface, w + 5);
    std::array<char, kLongTitleWidth> display{};
    const std::string title = blank_padded(load_title(command), 80);
    title_adjust_({title.data(), title.size()}, display, id, 80);
    // Ranges are 1-based and inclusive, and an empty one ends just before it starts. Loads with 3,
    // 0 and 2 particles get 1 to 3, 4 to 3 and 4 to 5, so loops over them need no special case.
    db_at(slot::ip_sph_load_iface, w + 6) = entries + 1;
    int32_t geo_type = 0;
    GeoRecord record{};
    if (geometry != 0) get_geo_data_(geometry, geo_type, record, kKeywordLoadPressure);
    if (history)
      load_title_table_line(kUnitLoadPressureSph, std::string_view(display.data(), 80), id, 80);
    int32_t count = 0;
    particle_sph_sub_id_list_(sub_id, count, nullptr, 1);
    if (count <= 0)
      error1_(kKeywordLoadPressure, command, 1, 3, kMsgInvalidSubDomainId, 1, sub_id, 0, 0);
    std::vector<int32_t> particles(static_cast<size_t>(count));
    particle_sph_sub_id_list_(sub_id, count, particles.data(), 2);
    for (int32_t i : particles) {
      // A geometry narrows the load to the particles inside it at model build; later motion does
      // not change the list.
      if (geometry != 0) {
        const float* x = &db_at(slot::ip_pdomain_coord, int64_t{kCoordWords} * (i - 1) + 1);
        int32_t inside = 0;
        geometry_inside_(std::array<double, 3>{x[0], x[1], x[2]}, record, geo_type, inside, 0.0);
        if (inside == 0) continue;
      }
      ++entries;
      if (pass == 2) db_at(slot::ip_sph_load_list, entries) = i;
    }
    db_at(slot::ip_sph_load_iface, w + 7) = entries;
  }
  if (history) load_title_table_end(kUnitLoadPressureSph);
  // The loads of a cycle run before the particle domain refreshes the
  // surface data: the start positions give the data of the first cycle,
  // which would otherwise find no surface and load nothing (on the device
  // path too: its module does not exist yet).
  if (pass == 2 && loads > 0) particle_sph_surface_();
}

void load_pressure_sph_() {
  if (ig(kParticleDomainRun) == 0) {
    // Without a particle domain nothing limits the time step for the
    // particles; with one, the limits the particle cycle set stand.
    rg(kParticleTimeStep) = 1e20;
    rg(kParticleContactTimeStep) = 1e20;
  }
  if (db_capacity(kPoolI, slot::ip_sph_load_iface) < kSphLoadWords) return;
  // Without surface data no particle is on a loaded surface.
  const float* surface =
      db_capacity(kPoolS, slot::ip_cfd_sph_vec) > 0 ? &db_at(slot::ip_cfd_sph_vec, 1) : nullptr;
  // A load whose geometry holds no particle has an empty list.
  const int32_t* list =
      db_capacity(kPoolI, slot::ip_sph_load_list) > 0 ? &db_at(slot::ip_sph_load_list, 1) : nullptr;
  load_pressure_sph_1_(
      &db_at(slot::ip_sph_load_iface, 1), &db_at(slot::ip_sph_load_rface, 1), list,
      db_capacity(kPoolI, slot::ip_lc_idat) > 0 ? &db_at(slot::ip_lc_idat, 1) : nullptr,
      &db_at(slot::ip_pdomain_coord, 1), &db_at(slot::ip_pdomain_velo, 1),
      &db_at(slot::ip_pdomain_leak, 1), nullptr, &db_at(slot::ip_pdomain_force, 1),
      &db_at(slot::ip_pdomain_surfpres, 1), surface);
}
