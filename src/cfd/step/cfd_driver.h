// The gas step driver: the sub-cycling of the gas against the structural
// step, the choice between the CPU stages and the GPU gas module, and the
// host copies of the gas state that the host consumers of the GPU path read.
#pragma once

#include <cstdint>

namespace cfd::driver {

// The GPU gas module's entries the driver calls; a test replaces them.
struct GpuEntries {
  void (*run)(int32_t* block, float* ohm, float* eoff, float* tdet, float* densg, float* enrg,
              float* dbuf, float* ebuf, double* released_energy, double* boundary_energy,
              double* internal_energy, double* kinetic_energy, double* next_step,
              const float* step_length, float* max_sound_speed, float* max_gas_speed,
              const double* time, const float* unused_setting, const int32_t* geometry_countdown);
  void (*get_data)(float* densg, float* pres, float* velo, float* eta, float* enrg,
                   float* momentum, const int32_t* wait, float* dbuf);
  void (*set_data)(float* densg, float* pres, float* velo, float* eta, float* enrg, float* ohm);
  void (*get_database_data)(float* properties);
  void (*set_database_data)(float* properties);
  void (*pressure_run)(float* ebuf, float* surface_pressure, float* force, const double* dt,
                       const float* elapsed);
  // The pressures of listed cells; null: the face loads fetch the whole
  // pressure field.
  void (*get_pressure_at)(const int32_t* cells, const int32_t* count, float* values);
};
// The entries in use (the GPU driver's unless a test set others).
GpuEntries& gpu_entries();
void reset_gpu_entries();

// The gas runs on the GPU gas module (GPU switch 5 of a run that made it).
bool on_gpu();

// The whole gas state to the host from the device (density, pressure,
// velocity, explosive fraction, energy and the momentum totals; the buffers
// come back with every gas step): before a dump and the outputs that read
// the cells.
void gas_state_to_host();

// The geometry update of the coupled structure on its own, as a gas step
// whose countdown reached 0 runs it (the benchmark times it apart).
void geometry_update_now();

}  // namespace cfd::driver

// The gas step driver by mode: 1 the gas step of the cycle, 2 the loads on
// the structure and the particles, 3 the gas map of a keyword-deck restart.
void cfd_gas_(int32_t mode);

// Pressure loads of the gas on the coupled structure faces.
void cfd_apply_pressure_();
// CFD point sensors: tau = 0 writes the rows of "cfd_sensor.out", tau > 0
// moves the Lagrangian sensors with the gas by tau.
void cfd_sensor_(float tau);
