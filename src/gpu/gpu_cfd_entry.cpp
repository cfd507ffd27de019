// Entry points of the GPU gas module: creation from the gas domain's
// arrays, the gas step, the particle coupling and the state and material
// exchanges. Each packs its record and hands it to the driver; without a
// driver it does nothing.
#include "gpu/kestrom_solver.h"
#include "gpu/module_params.h"
#include "gpu_entry.h"

// Passes the host's gas arrays to kestrom_solver as records of pointers, one call per exchange.
// Creation comes first: create_gpu_modules_ makes the gas module before it calls
// gpu_allocate_set_memory_. That path passes zero and particle_domains as addresses of local
// variables, so those two are valid only during the call. With no driver, output arguments are
// left untouched and nothing tells the caller.
void gpu_cfd_create_(float* rdata, int32_t* idata, int32_t* block, float* densg, float* pres,
                     float* enrg, float* prop, float* ohm, float* eoff, float* tdet, float* eta,
                     float* velo, float* dbuf, float* ebuf, int32_t* leak, float* pdomain_coord,
                     const int32_t* zero, const int32_t* particle_domains) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->createCFD(packCFDInitParam(rdata, idata, block, densg, pres, enrg, prop, ohm,
                                             eoff, tdet, eta, velo, dbuf, ebuf, leak,
                                             pdomain_coord, zero, particle_domains));
}

void gpu_cfd_run_(int32_t* block, float* ohm, float* eoff, float* tdet, float* densg, float* enrg,
                  float* dbuf, float* ebuf, double* released_energy, double* boundary_energy,
                  double* internal_energy, double* kinetic_energy, double* next_step,
                  const float* step_length, float* max_sound_speed, float* max_gas_speed,
                  const double* time, const float* unused_setting,
                  const int32_t* geometry_countdown) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->runCFD(packCFDParam(block, ohm, eoff, tdet, densg, enrg, dbuf, ebuf,
                                      released_energy, boundary_energy, internal_energy,
                                      kinetic_energy, next_step, step_length, max_sound_speed,
                                      max_gas_speed, time, unused_setting, geometry_countdown));
}

void gpu_cfd_pressure_run_(float* ebuf, float* surface_pressure, float* force, const double* dt,
                           const float* elapsed) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->runCFDPressure(packCFDPressureParam(ebuf, surface_pressure, force, dt, elapsed));
}

void gpu_cfd_get_data_(float* densg, float* pres, float* velo, float* eta, float* enrg,
                       float* momentum, const int32_t* wait, float* dbuf) {
  if (kestrom_solver == nullptr) return;
  CFDDataParam p = packCFDGetDataParam(densg, pres, velo, eta, enrg, momentum, wait);
  // packCFDGetDataParam takes no dbuf, so the field is filled in here, before the record is handed
  // over.
  p.dbuf = dbuf;
  kestrom_solver->getCFDData(p);
}

void gpu_cfd_get_pressure_at_(const int32_t* cells, const int32_t* count, float* values) {
  // The driver test comes first, so count is not read without a driver. Zero and negative counts
  // stop here: -1 cast to uint32_t would ask for 4294967295 cells.
  if (kestrom_solver == nullptr || *count <= 0) return;
  kestrom_solver->getCFDPressureAt({cells, static_cast<uint32_t>(*count), values});
}

void gpu_cfd_set_data_(float* densg, float* pres, float* velo, float* eta, float* enrg,
                       float* ohm) {
  if (kestrom_solver == nullptr) return;
  CFDDataParam p = packCFDSetDataParam(densg, pres, velo, eta, enrg);
  // Like dbuf in the read, ohm is not among the packing arguments and must go in before the call.
  p.ohm = ohm;
  kestrom_solver->setCFDData(p);
}

// Reading and writing use the same record; only the driver method called decides the direction.
void gpu_cfd_get_database_data_(float* properties) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->getCFDDatabaseData(packCFDDatabaseDataParam(properties));
}

void gpu_cfd_set_database_data_(float* properties) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->setCFDDatabaseData(packCFDDatabaseDataParam(properties));
}

// Both flags are dereferenced here, so the driver receives plain values rather than the caller's
// addresses.
void gpu_particles_set_auto_surface_calculation_(const int32_t* automatic, const int32_t* wait) {
  if (kestrom_solver == nullptr) return;
  kestrom_solver->setParticlesAutoSurface(*automatic, *wait);
}
