// The hand-over of the particle domain to the GPU particle module.
#pragma once

#include <cstdint>

namespace pdomain {

// The entry init_particles_gpu_ hands the set-up to: gpu_particles_create_
// unless a test puts its own recorder of the same signature here.
using ParticleModuleCreate =
    void (*)(const int32_t* structure_contact, const int32_t* particles,
             const int32_t* contacts_per_particle, const int32_t* curve_records, const int32_t* word_630,
             const int32_t* faces, const int32_t* nodes, const int32_t* parts,
             const double* smoothing_factor, float* box, float* upper_corner, int32_t* walls,
             const int32_t* subdomains, int32_t* ipart, int32_t* isph, double* mat_parm,
             int32_t* leak, float* coord, float* xi, float* friction, float* cmat_soil,
             float* cmat_sph, float* reactant, float* oxygen, float* relrate, float* threshold,
             float* pres, float* stress, float* hist, int32_t* lc_idat, double* lc_val);
extern ParticleModuleCreate particle_module_create;

}  // namespace pdomain
