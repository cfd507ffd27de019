// Couplings of the gas grid to the particle domain: soil particles exchange
// momentum with the gas of their cells; SPH particles block the cells they
// cover, their free surface is found and loaded with the gas pressure, whose
// work returns to the gas.
#pragma once

#include <cstdint>

// Set-up: the cells covered by the SPH particles of the particle domain get
// the code 2 - thick-structure mode; the mean particle size goes to the real
// record.
void init_cfd_sph_geometry_block_(int32_t* idata, float* rdata, int32_t* block,
                                  const int32_t* pdomain_idata, const float* pdomain_coord,
                                  const int32_t* pdomain_leak, int32_t nx, int32_t ny, int32_t nz,
                                  const float* domain_min, const float* cell_size);
// Geometry update of the CPU gas path: the same coverage, then thick mode
// closes the partly blocked cells with no open neighbour and the other modes
// wrap blocked cells in partly blocked ones.
void cfd_sph_geometry_block_(const int32_t* idata, const float* rdata, int32_t* block,
                             const int32_t* pdomain_idata, const float* pdomain_coord,
                             const int32_t* pdomain_leak, int32_t nx, int32_t ny, int32_t nz,
                             const float* domain_min, const float* cell_size);
// The bin grid and lists of the SPH particles, their surface normals and
// area factors (sph_vec), the lists compacted to the surface particles.
void cfd_sph_surface_update_(int32_t* idata, float* rdata, const int32_t* block, int32_t* sph_ptr,
                             int32_t* sph_block, float* sph_vec, float* sph_smooth,
                             const int32_t* pdomain_idata, const float* pdomain_coord,
                             const int32_t* pdomain_leak, int32_t nx, int32_t ny, int32_t nz,
                             const float* domain_min, const float* cell_size);
// The highest gas pressure met along each surface normal loads the SPH
// particle (force, applied pressure); its work over the gas step enters the
// energy buffer of that cell.
void cfd_sph_coupling_(const int32_t* idata, const float* rdata, const int32_t* block,
                       const float* sph_vec, const float* pres, float* ebuf,
                       const int32_t* pdomain_idata, float* pdomain_force,
                       const float* pdomain_velo, const float* pdomain_coord,
                       const int32_t* pdomain_leak, float* pdomain_surfpres, int32_t nx,
                       int32_t ny, int32_t nz, const float* domain_min, const float* cell_size);
// Moves part of each surface particle's force to neighbours that would move
// ahead of it along its normal within the structural step dt.
void cfd_sph_smooth_force_(const int32_t* idata, const float* rdata, const int32_t* sph_ptr,
                           const int32_t* sph_block, const float* sph_vec, float* sph_smooth,
                           const int32_t* pdomain_idata, const float* pdomain_coord,
                           const int32_t* pdomain_leak, float* pdomain_force,
                           const float* pdomain_velo, const float* domain_min, double dt);
// Soil particles and the gas of their cells take their common velocity.
void cfd_dp_coupling_(const int32_t* pdomain_idata, const float* pdomain_coord,
                      float* pdomain_velo, const int32_t* pdomain_leak, const int32_t* idata,
                      const float* rdata, float* cfd_velo, const float* cfd_densg);
