// Creation of the GPU SPH solvers.
#include "sph_entry.h"

SphSolverCreation sph_fluid_creation_, sph_2d_creation_;

// placeholder: no 3-D GPU SPH solver exists yet; the creation keeps the first positions and values it is given.
void gpu_sph_fluid_create_(const char* prefix, float* coord, float* velo, float* density,
                           float* pres, float* prop, int32_t* ghost, int32_t* fail, int32_t* geo,
                           float* eint, float* history, float* stress, float* pdomain_rad,
                           float* domain_box, int32_t* grid_cells, double* node_coord,
                           int32_t* face_1, int32_t* contact_face_count, int32_t* part_count,
                           int32_t* restart_flag, int32_t* box_cell_count,
                           int32_t* particle_count, float* support_radius, int32_t* dimension,
                           int32_t* formulation, int32_t* symmetry_code,
                           float* smoothing_ratio, double* boundary_box,
                           int32_t* boundary_face_types, int32_t* curve_ints,
                           double* curve_values, int32_t* curve_count, int32_t* history_count,
                           int32_t* state_slot, int32_t* constraint_slot, int32_t* option_flags,
                           int32_t* particle_ids, int32_t* gpu_mode,
                           int32_t* binary_particle_count, int32_t* precision,
                           int32_t* requested_device, int32_t* device_order,
                           int32_t* device_list, int32_t* particle_data, int32_t* contact_on) {
  SphSolverCreation& c = sph_fluid_creation_;
  const int32_t calls = c.calls + 1;
  c = SphSolverCreation{};
  c.calls = calls;
  c.prefix = prefix;
  c.arrays = {coord, velo, density, pres, prop, eint, history, stress, pdomain_rad, domain_box,
              support_radius, smoothing_ratio};
  c.int_arrays = {ghost, fail, geo, grid_cells, face_1, boundary_face_types, curve_ints,
                  particle_ids, device_list, particle_data};
  c.real_arrays = {node_coord, boundary_box, curve_values};
  c.values = {*contact_face_count, *part_count,    *restart_flag,   *box_cell_count,
              *particle_count,     *dimension,     *formulation,    *symmetry_code,
              *curve_count,        *history_count, *state_slot,     *constraint_slot,
              *option_flags,       *gpu_mode,      *binary_particle_count, *precision,
              *requested_device,   *device_order,  *contact_on};
}

// placeholder: no 2-D GPU SPH solver exists yet; the creation keeps the first positions it is given.
void gpu_sph_2d_create_(const char* prefix, float* coord, float* velo, float* density, float* pres,
                        float* prop, int32_t* ghost, int32_t* fail, int32_t* geo, float* eint,
                        float* history, int32_t* part_count, int32_t* restart_flag,
                        int32_t* box_cell_count, int32_t* particle_count, float* support_radius,
                        int32_t* dimension, int32_t* formulation, int32_t* symmetry_code,
                        int32_t* requested_device, int32_t* device_order) {
  SphSolverCreation& c = sph_2d_creation_;
  const int32_t calls = c.calls + 1;
  c = SphSolverCreation{};
  c.calls = calls;
  c.prefix = prefix;
  c.arrays = {coord, velo, density, pres, prop, eint, history, support_radius};
  c.int_arrays = {ghost, fail, geo};
  c.values = {*part_count, *restart_flag, *box_cell_count, *particle_count,
              *dimension,  *formulation,  *symmetry_code,  *requested_device, *device_order};
}
