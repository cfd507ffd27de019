// Pressure loads on the free surface of SPH sub-domains: the per-cycle body
// over hand-given records, with the pressure of a load supplied by the
// caller, and the rows it reports.
#pragma once

#include <cstdint>
#include <functional>

namespace pdomain {

// Records of ip_sph_load_iface (integers) and ip_sph_load_rface (64-bit
// reals), 100 words per load: integers command index, sub-domain ID, command
// ID, curve, geometry ID, first and last list position; reals scale factor,
// start and end time, volume V (0 before the first application), initial
// volume V0, work, centre of gravity (3), mean distance from it.
inline constexpr int32_t kSphLoadWords = 100;
inline constexpr int kUnitLoadPressureSph = 162;

// What the pressure of a surface particle may depend on.
struct SphLoadPoint {
  double x[3], v[3], n[3];
  double vn, d;                   // normal velocity, distance from the centre
  double volume, initial_volume;  // of the load
  double mean_distance, work;     // of the load
};

struct SphLoadCycle {
  int32_t loads = 0;
  double time = 0.0, dt = 0.0;
  bool gas_solver = false;          // with a gas solver the surface pressures add to its own
  double* external_work = nullptr;  // the system's external-work total, or none
  // Curve value (before the command's scale factor) for one particle.
  std::function<double(int32_t curve, const SphLoadPoint&)> pressure;
  // Whether the curve is evaluated once per load and cycle.
  std::function<bool(int32_t curve)> once_per_load;
};

// Sets what a pressure function of the load may read for one surface
// particle: x, y, z, vx, vy, vz, xnorm, ynorm, znorm, the normal velocity
// vnorm, the distance dist from the centre, the load's current and initial
// volume vol and vol0. (The mean distance and the work have no name in the
// expression language.)
void publish_sph_load_point_(const SphLoadPoint& pt);

// One row of "load_pressure_sph.out" after the time: command ID, force,
// average pressure (0 without loaded area), centre, mean distance, area,
// volume, work.
struct SphLoadRow {
  int32_t id = 0;
  double force[3] = {0, 0, 0};
  double pressure = 0.0;
  double centre[3] = {0, 0, 0};
  double mean_distance = 0.0, area = 0.0, volume = 0.0, work = 0.0;
};

// Applies every load once: surface particles (active, 0 < s < 3.5) of each
// load's list get the force -A p n with A = min(s, 1.4) r^2 and p the curve
// value times the scale factor inside the command's start and end time (0
// outside); the load's state records move on and rows[k] (when given) takes
// the row of load k.
void load_pressure_sph_apply_(const SphLoadCycle& cyc, const int32_t* iface, double* rface,
                              const int32_t* list, const float* coord, const float* velo,
                              const int32_t* leak, float* force, float* surfpres,
                              const float* surface, SphLoadRow* rows);

}  // namespace pdomain
