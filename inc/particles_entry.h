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
