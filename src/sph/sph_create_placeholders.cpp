// Creation of the 2-D GPU SPH solver.
#include "sph_entry.h"

SphSolverCreation sph_2d_creation_;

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
