// Services shared by the stages of the particle-domain set-up: command
// fields, the unit factors, the seeding of the run's generator, the volume
// estimate, the part counts, the thermal velocity sampler and the pre-packed
// sphere set.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model_sets.h"
#include "particles_entry.h"

namespace pdomain {

// ---- Command fields (keyword store 133, command c in deck order) ---------------------
int32_t sub_integer(int32_t c, int32_t j);
double sub_real(int32_t c, int32_t j);
// Function reference written in place of real j (0 for a plain value).
int32_t sub_function(int32_t c, int32_t j);
// Characters first..first+n-1 (1-based) of the command's 100-character record.
std::string sub_text(int32_t c, int32_t first, int32_t n);
// Title line of the command ("-no title-" when blank), at most 80 characters.
std::string sub_title(int32_t c);
// Line of card `card` of the command counted from its keyword line.
int32_t sub_card_line(int32_t c, int32_t card);
int32_t domain_integer(int32_t j);
double domain_real(int32_t j);

// Reports message `message` against the sub-domain command c (keyword of its
// kind); with a value when `with_value`. Ends the run.
[[noreturn]] void stop_subdomain(int32_t c, int32_t card, int32_t field, int32_t message,
                                 bool with_value = false, int32_t value = 0);
[[noreturn]] void stop_domain(int32_t card, int32_t field, int32_t message, bool with_value = false,
                              int32_t value = 0);

// ---- Echo ------------------------------------------------------------------------------
// One labelled line of the info file, indented under the command's heading.
void label_i(std::string_view label, int32_t value);
void label_r(std::string_view label, double value);
void label_c(std::string_view label, std::string_view text);

// ---- Sub-domain list entries -------------------------------------------------------------
// Word w of list entry e, and the entry's title ("title (id)", blank padded).
int32_t& ipart_word(int32_t e, int32_t w);
void set_entry_title(int32_t e, const std::string& title, int32_t id);
std::string entry_title(int32_t e);

// ---- Units -----------------------------------------------------------------------------
// Model units per kilogram, metre and second.
double mass_factor();
double length_factor();
double time_factor();

// ---- Random numbers ---------------------------------------------------------------------
// Re-seeds the run's generator from the deck parameter "%seed", every value
// included (a seed of 1 too restarts the sequence).
void seed_from_parameter();

// ---- Volume estimate and part counts ----------------------------------------------------
struct DomainBox {
  std::array<double, 3> lo{}, hi{};
};
struct SortGrid {
  int32_t nx = 1, ny = 1, nz = 1;
  int64_t cells() const { return int64_t{nx} * ny * nz; }
  // Cell (1-based) holding the point, limited to the grid.
  int64_t cell_of(const DomainBox& box, const double* x) const;
};
// Estimates the volume of every sub-domain (entries 0..n-1 of lists.volumes)
// and fills the occupancy table. Stops with message 222 for a sub-domain
// that receives no sample.
void init_particle_domain_volumes_(ParticleWorkLists& lists, const DomainBox& box,
                                   const SortGrid& grid, int32_t n);
// Parts turned into particles: passes 1 and 2 raise the HE and soil counts
// and store the mean element volume in lists.volumes[n]; pass 3 inserts
// their entries into the sub-domain list (groups g[0..4]).
void init_pdomain_part_count_(ParticleWorkLists& lists, int32_t n, int32_t& soil, int32_t& he,
                              std::array<int32_t, 5>& groups, int32_t pass);
// True when part k (internal index) is explosive for the conversion.
bool part_is_explosive(int32_t k);
// Word `word` of the real record of part k and of material m (internal indices).
double part_real(int32_t k, int32_t word);
double mat_parm(int32_t m, int32_t word);

// ---- Thermal velocities -------------------------------------------------------------------
// Three components of a gas of molar mass M at temperature T (gas constant
// R), three draws of the run's generator.
void particle_domain_vdist_(double molar_mass, double gas_constant, double temperature,
                            std::span<double, 3> v, float& scratch);
// The spread sigma = 1.4494 sqrt(R T / M) of the sampler, and one component
// from one uniform draw u (the sampler's c = 1 - 2u kept in scratch).
double thermal_sigma(double molar_mass, double gas_constant, double temperature);
double thermal_component(double sigma, float u, float& scratch);
// erfinv(d / 100) to three decimals, d = 1..100 (entry d at [d - 1]).
extern const std::array<float, 100> kInverseErrorTable;

// Takes the mass-weighted mean off the detonation velocity increments of the
// explosive particles first .. first + count - 1 (xi their internal share),
// the charge keeping the energy of its draws.
void remove_mean_detonation_velocity(int64_t first, int64_t count, double xi);

// ---- Pre-packed sphere set ------------------------------------------------------------------
inline constexpr int32_t kCubePoints = 10000;
struct CubeSphere {
  float x, y, z, r;
};
// The fixed packing of 10,000 non-overlapping spheres in the periodic unit
// cube.
std::span<const CubeSphere, kCubePoints> packed_cube();

}  // namespace pdomain
