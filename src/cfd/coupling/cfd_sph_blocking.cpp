// Cells covered by the SPH particles of the particle domain.
#include "cfd/cfd_coupling.h"

// placeholder: marks no cell covered by SPH particles and leaves the mean particle size 0; the
// model build refuses a CFD_DOMAIN together with a PARTICLE_DOMAIN.
void init_cfd_sph_geometry_block_(int32_t* idata, float* rdata, int32_t* block,
                                  const int32_t* pdomain_idata, const float* pdomain_coord,
                                  const int32_t* pdomain_leak, int32_t nx, int32_t ny, int32_t nz,
                                  const float* domain_min, const float* cell_size) {}
