// Entry points of the discrete particle domain and of the particle set-up that
// the time loop calls.
#pragma once

#include <cstdint>

void particle_domain_run_();
// LOAD_PRESSURE on SPH sub-domains of the particle domain (external loads).
void load_pressure_sph_();
void merge_sph_();
// Stops the free nodes marked by *PERODE.
void perode_free_nodes_();
// With the stress update on the GPU: pull (1) or push back (2) the element
// energies around the solid-to-particle conversion.
void solid_2_particles_get_set_energy_(int32_t mode);
// Output services of the particle domain: velocity bins, gas pressure and SPH
// temperature fields of a result frame; the particle sensors (mode 1 rows at
// ASCII times, 2 update only) and the particle-structure contact rows.
void particle_domain_velocity_output_();
void particle_gas_pressure_();
void particle_sph_temperature_();
void particle_domain_sensor_(int32_t mode);
void particle_domain_output_contact_();
// Replaces solid element `element` of class cls by discrete particles.
void solid_2_particles_(int32_t element, int32_t cls);
