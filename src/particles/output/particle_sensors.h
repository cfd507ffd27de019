// The particle-domain sensors: discrete-particle sensors (gas state in a
// sphere, optionally moving with the gas) and SPH sensors (sphere average,
// highest particle along an axis, or one tracked particle), as workers on
// bound arrays that hand their rows back.
#pragma once

#include <cstdint>
#include <vector>

namespace pdomain {

// Sensor records: 20 integers and 100 reals per sensor (word w of sensor s
// at 20 (s - 1) + w - 1 and 100 (s - 1) + w - 1). Particle arrays as in the
// particle step: four values per particle for coord and velo; hist one block
// of n_sph values per component and stress six values per SPH particle,
// both SPH-local; pres and surfpres by particle number.
struct SensorArrays {
  const int32_t* idata = nullptr;
  const float* rdata = nullptr;
  int32_t* sensor_int = nullptr;
  double* sensor_real = nullptr;
  int32_t sensors = 0;
  const float* coord = nullptr;
  const float* velo = nullptr;
  const float* mass = nullptr;
  const int32_t* leak = nullptr;
  const float* hist = nullptr;
  const float* stress = nullptr;
  const float* pres = nullptr;
  const float* surfpres = nullptr;
};

// The clock of the call: time, current time step, start time, and the
// model's pressure unit per Pa.
struct SensorClock {
  double time = 0.0, dt = 0.0, start = 0.0, pressure_factor = 1.0;
};

// One row: sensor ID, the real columns after the time, the particle count.
struct ParticleSensorRow {
  int32_t id = 0;
  double values[11] = {};  // x, y, z, vx, vy, vz, rho_air, rho_he, rho_soil, rho_sph, p
  int32_t count = 0;
};
struct SphSensorRow {
  int32_t id = 0;
  // x, y, z, dx, dy, dz, vx, vy, vz, |v|, sig_eff, p, eps_p, dmg, T, eps_vol, applied p
  double values[17] = {};
  int32_t count = 0;
};

// Mode 1: every discrete-particle sensor, with its rows and value positions;
// mode 2: only the Lagrangian ones move, no row and no value position.
void particle_domain_sensor_1_(const SensorArrays& a, const SensorClock& clock, int32_t mode,
                               std::vector<ParticleSensorRow>& rows);
void particle_domain_sensor_sph_(const SensorArrays& a, const SensorClock& clock,
                                 std::vector<SphSensorRow>& rows);

}  // namespace pdomain
