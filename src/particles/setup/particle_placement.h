// Placement of the particles of one sub-domain: SPH particles on a regular
// lattice, air, HE and soil particles at the centres of the pre-packed
// sphere set tiled over the sub-domain; and the grain file of a soil
// sub-domain.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model_sets.h"
#include "particles/setup/particle_setup.h"

namespace pdomain {

// What the generator hands to the placement of one sub-domain.
struct Placement {
  int32_t kind = 0, position = 0;  // position k in ID order (1-based)
  int64_t first = 1, slots = 0;    // slot range [first, first + slots - 1]
  double volume = 0.0;
  int32_t per_site = 1;
  const GeoQuery* geometry = nullptr;  // nullptr: the whole domain box
  std::array<double, 3> lower{}, extent{};
  bool precheck = false;
  double mass = 0.0;
  // Gas (air and HE).
  double gamma = 0.0, temperature = 0.0, xi = 0.0, covolume = 0.0, oxygen_fraction = 0.0;
  double reactant = 0.0, oxygen = 0.0, release = 1.0, threshold = 0.0, molar_mass = 0.0;
  double detonation_velocity = 0.0, density = 0.0, first_input = 0.0;
  int32_t velocity_curve = 0, detonation_curve = 0;
  // Soil.
  double stiffness = 0.0, friction = 0.0, damping = 0.0, fill = 0.0, shear_cap = 1.0;
  // SPH.
  double smoothing = 2.5, radius_factor = 1.0, sound_speed = 0.0, start_value = 0.0, slide = 0.0;
  int32_t material_type = 0, csys = 0, geometry_csys = 0;
  int64_t sph_offset = 0;  // SPH ordinal of slot `first` minus 1
};

// The domain as the placement sees it.
struct PlacementDomain {
  DomainBox box;
  SortGrid grid;
  std::array<int32_t, 6> raw_flags{};  // boundary flags of the command, unreduced
  double gas_constant = 0.0;
  int64_t air_count = 0, he_count = 0, soil_count = 0, sph_count = 0;
  double cube_sum = 0.0, cube_first = 0.0;  // P and P1 of the packed cube
  const ParticleWorkLists* lists = nullptr;
  int32_t subdomains = 0;
  // Geometry of every sub-domain in ID order (nullptr: the whole box) and
  // whether it shares overlapping points.
  std::vector<const GeoQuery*> geometries;
  std::vector<uint8_t> sharing;
};

struct Placed {
  int64_t count = 0;
  double largest_radius = 0.0;
  double first_radius = 0.0;
  double smoothing_length = 0.0;
  std::vector<int32_t> sites;  // HE: site number g of each placed particle
};

Placed place_lattice(const PlacementDomain& d, const Placement& s);
Placed place_packed(const PlacementDomain& d, const Placement& s);

// Grain file "grains_" + k + ".k" in the output folder.
void write_grain_file(int32_t position, int32_t grains, int64_t first, int64_t placed);

}  // namespace pdomain
