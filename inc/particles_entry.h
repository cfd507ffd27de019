// Entry points of the discrete particle domain and of the particle set-up that
// the time loop calls.
#pragma once

#include <cstdint>

void particle_domain_run_();
void merge_sph_();
// Stops the free nodes marked by *PERODE.
void perode_free_nodes_();
// With the stress update on the GPU: pull (1) or push back (2) the element
// energies around the solid-to-particle conversion.
void solid_2_particles_get_set_energy_(int32_t mode);
// Replaces solid element `element` of class cls by discrete particles.
void solid_2_particles_(int32_t element, int32_t cls);
