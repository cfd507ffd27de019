// Entry points of the discrete particle domain and of the particle set-up that
// the time loop calls.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

void particle_domain_run_();
// LOAD_PRESSURE on SPH sub-domains of the particle domain (external loads).
void load_pressure_sph_();
void merge_sph_();
// Stops the free nodes marked by *PERODE.
void perode_free_nodes_();
// True when the solid element (index, class 1-9) was turned into particles.
bool element_converted_(int32_t index, int32_t cls);
// Node marks of the conversions (ip_perode_node): a node of a converted
// element, and a node that also holds the share of an eroded element that
// was not converted (it keeps moving when freed).
inline constexpr int32_t kNodeOfConverted = 1, kNodeKeepsShare = 2;
// With the stress update on the GPU: pull (1) or push back (2) the element
// energies around the solid-to-particle conversion.
void solid_2_particles_get_set_energy_(int32_t mode);
// Stops the run when an eroding element of a converting part found its pool
// without a free slot in this cycle, naming the part and the particles needed.
void solid_2_particles_pool_check_();
// Output services of the particle domain: velocity bins, gas pressure and SPH
// temperature fields of a result frame; the particle sensors (mode 1 rows at
// ASCII times, 2 update only) and the particle-structure contact rows.
void particle_domain_velocity_output_();
void particle_gas_pressure_();
void particle_sph_temperature_();
void particle_domain_sensor_(int32_t mode);
void particle_domain_output_contact_();
// Replaces solid element `element` of class cls by discrete particles.
void solid_2_particles_(int32_t element, int32_t cls);
// The particle-domain restart data of a dump (with the keyword-deck restart).
void write_restart_blast_();
// Reads the particle-domain state files of the "INCLUDE_BINARY" commands
// into the particle arrays and marks them used; p returns the number of the
// last command whose file was read.
void particle_read_restart_bin_1_(int32_t kind, int32_t& p);

// ---- Model build: particle domain set-up (counts returned, pass 1 counts, 2 fills)
// The sub-domain work lists that the sizing stage fills and the generator
// reads, one entry per sub-domain command in ascending sub-domain ID order
// (entry p at index p - 1): ID and geometry ID (two words), type code, slot
// count, the 22 command reals (minus the function reference where a field is
// a function), sampled volume (entry n + 1: the mean element volume of the
// parts turned into particles); the occupancy table of the sorting cells,
// flag (p, c) at (p - 1) v + c - 1; and the ID order (command ordinals).
struct ParticleWorkLists {
  std::vector<int32_t> id_geometry, codes, counts, order;
  std::vector<double> reals, volumes;
  std::vector<uint8_t> occupancy;
  int64_t cells = 0;  // v, cells of the sorting grid
  // Sizes every list for n sub-domains and clears the codes and counts.
  void prepare(int32_t n);
};
// Reads PARTICLE_DOMAIN, its sub-domains and PARTICLE_DOMAIN_CLEANUP into the
// ip_pdomain_ arrays and the work lists; returns the domain contact nodes and
// faces, SPH sub-domain records, the SPH history-value total (pass 2), soil
// and SPH particles and sets the particle count (word 151). Without a
// PARTICLE_DOMAIN command every count is 0.
void init_particle_domain_1_(ParticleWorkLists& lists, int32_t& contact_nodes,
                             int32_t& contact_faces, int32_t& sph_subdomains, int32_t& sph_history,
                             int32_t& soil_particles, int32_t& sph_particles, int32_t pass);
// Generates the particles and writes the particle-domain echo.
void init_particle_domain_2_(ParticleWorkLists& lists);
void init_sph_redistribute_();
// The particle domain's sub-domain with user ID id: the largest particle
// speed (component 0) or the x, y, z of the fastest particle (1-3), removed
// particles left out, 0 otherwise; and its particle count with, for mode 2,
// the particle indices (every slot of the sub-domain) in increasing order.
double vmax_dp_(int32_t id, int32_t component);
void particle_sph_sub_id_list_(int32_t id, int32_t& count, int32_t* list, int32_t mode);
// Contact faces and their bucket grid; start-up SPH neighbour data.
void init_particle_domain_3_();
void init_particle_domain_4_();
void init_particle_domain_cleanup_(int32_t mode);
void init_particle_sph_jet_();
// At the end of the run: the profile file of the axial jet for the frame of
// the end time, written after the last particle step.
void particle_sph_jet_end_();
// Planar jet; returns the grid count G that sizes ip_pdomain_gjet (4 G).
void init_particle_sph_jet_lsc_(int32_t& grid_count);
void init_particle_domain_prescribe_();
void init_particle_sph_contact_offset_();
// SPH-to-face merges: returns the merge count K.
void init_merge_sph_fe_(int32_t& merges, int32_t pass);
// SPH-to-SPH merges: pass 1 returns the pair count and both passes the list length.
void init_merge_sph_sph_(int32_t& pairs, int32_t& list_length, int32_t pass);
// LOAD_PRESSURE entries on SPH particles: returns the list length K.
void init_load_pressure_sph_(int32_t& entries, int32_t pass);

// Hands the particle domain to the GPU particle module (gpu_particles_create_):
// the structure-contact switch (word 3111), the particle count, contacts per
// particle (163), words 19 and 630, the face, node and part counts, the
// largest SPH smoothing factor (real word 11530); the particle arrays, the
// sub-domain count (list entries), the domain records, the material table
// and the curve tables.
void init_particles_gpu_(int32_t structure_contact, int32_t particles,
                         int32_t contacts_per_particle, int32_t curve_records, int32_t word_630,
                         int32_t faces, int32_t nodes, int32_t parts, double smoothing_factor,
                         int32_t* leak, float* coord, float* xi, float* cmat_soil, float* cmat_sph,
                         int32_t subdomains, int32_t* ipart, int32_t* idata, float* rdata,
                         int32_t* isph, float* reactant, float* oxygen, float* relrate,
                         float* threshold, double* mat_parm, float* pres, float* stress,
                         float* hist, int32_t* lc_idat, double* lc_val);
