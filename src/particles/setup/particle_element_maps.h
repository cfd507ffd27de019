// Particles of a sub-domain on a part: located in the part's solid elements
// (bound to an element and its parametric place, or given the velocity the
// element's nodes interpolate there), and the initial stress of the SPH
// particles of a sub-domain from INITIAL_STRESS_FUNCTION.
#pragma once

#include <cstdint>

namespace pdomain {

// Locates each of n particles (coord: kCoordWords per particle) in the solid
// elements of the part with user ID part_id. A particle found inside gets
// element (index, class), its parametric place and active 0; the others keep
// theirs. Marks that particles bound to elements exist.
void particle_to_element_and_parloc_(const float* coord, int32_t* element, float* parloc,
                                     int32_t* active, int32_t part_id, int64_t n);

// Velocities (words 1-3 of velo, kVeloWords per particle) of n particles from
// the node velocities of the part's solid elements at their places; a
// particle in no element (outside measure above 0.001) gets leak 1. A part
// without solid elements changes nothing.
void init_particle_domain_velocity_map_(const float* coord, float* velo, int32_t* leak, int64_t n,
                                        int32_t part_id);

// Initial stresses of the SPH particles first..last (1-based slots) of the
// SPH sub-domain with user ID subdomain_id, from the INITIAL_STRESS_FUNCTION
// commands of entity type -7 or -9 that name it: the deviator into the
// stress array, the pressure (less the mean stress) apart.
void init_stress_function_sph_(int32_t subdomain_id, int32_t material, int32_t material_type,
                               int64_t first, int64_t last, int64_t n_air, int64_t n_he,
                               int64_t n_soil, int64_t n_sph);

}  // namespace pdomain
