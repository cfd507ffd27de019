// The particle-domain set-up handed to the GPU particle module in one call:
// the domain box, the upper corner of the current box, the wall flags and
// the friction data copied into small blocks, the pressures pointed at the
// first SPH particle.
#include "particles/setup/particle_gpu_handover.h"

#include <array>

#include "gpu_entry.h"
#include "particles/particle_records.h"
#include "particles_entry.h"

namespace pdomain {

ParticleModuleCreate particle_module_create = gpu_particles_create_;

}  // namespace pdomain

void init_particles_gpu_(int32_t structure_contact, int32_t particles,
                         int32_t contacts_per_particle, int32_t curve_records, int32_t word_630,
                         int32_t faces, int32_t nodes, int32_t parts, double smoothing_factor,
                         int32_t* leak, float* coord, float* xi, float* cmat_soil, float* cmat_sph,
                         int32_t subdomains, int32_t* ipart, int32_t* idata, float* rdata,
                         int32_t* isph, float* reactant, float* oxygen, float* relrate,
                         float* threshold, double* mat_parm, float* pres, float* stress,
                         float* hist, int32_t* lc_idat, double* lc_val) {
  using namespace pdomain;
  std::array<float, 6> box{};
  std::array<float, 3> upper{};
  std::array<int32_t, 6> walls{};
  std::array<float, 2> friction{};
  for (int k = 0; k < 6; ++k) box[k] = rdata[rdata::kBox - 1 + k];
  for (int k = 0; k < 3; ++k) upper[k] = rdata[rdata::kCurrentBox + 3 - 1 + k];
  for (int k = 0; k < 6; ++k) walls[k] = idata[idata::kBoundaryFirst - 1 + k];
  friction[0] = rdata[rdata::kFriction - 1];
  friction[1] = rdata[rdata::kPenalty - 1];
  // The pressures start at the first SPH particle, after the last soil one.
  const int64_t before_sph = int64_t{idata[idata::kAirCount - 1]} + idata[idata::kHeCount - 1] +
                             idata[idata::kSoilCount - 1];
  particle_module_create(&structure_contact, &particles, &contacts_per_particle, &curve_records,
                         &word_630, &faces, &nodes, &parts, &smoothing_factor, box.data(),
                         upper.data(), walls.data(), &subdomains, ipart, isph, mat_parm, leak,
                         coord, xi, friction.data(), cmat_soil, cmat_sph, reactant, oxygen, relrate,
                         threshold, pres + before_sph, stress, hist, lc_idat, lc_val);
}
