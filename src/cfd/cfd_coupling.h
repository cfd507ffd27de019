// Couplings of the gas grid to the particle domain.
#pragma once

#include <cstdint>

// Set-up: the cells covered by the SPH particles of the particle domain get
// the code 2 - thick-structure mode; the mean particle size goes to the real
// record.
void init_cfd_sph_geometry_block_(int32_t* idata, float* rdata, int32_t* block,
                                  const int32_t* pdomain_idata, const float* pdomain_coord,
                                  const int32_t* pdomain_leak, int32_t nx, int32_t ny, int32_t nz,
                                  const float* domain_min, const float* cell_size);
