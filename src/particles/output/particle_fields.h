// The particle fields of a result frame (output velocity, pressure,
// temperature, burn fraction) and the particle sensors, as workers on bound
// arrays so that they run on hand-filled particles too.
#pragma once

#include <cstdint>
#include <span>

namespace pdomain {

// The arrays the frame passes read and write. Four-value arrays hold
// particle i at 4 (i - 1); cinit five values per particle; rsub and isph
// 100 words per record. vthermal may be null: the pressure pass then takes
// each gas particle's thermal speed from its cell (the CPU path, where the
// device module never writes them).
struct FieldArrays {
  const int32_t* idata = nullptr;
  const float* rdata = nullptr;
  const float* rsub = nullptr;
  int64_t rsub_records = 0;
  const int32_t* id = nullptr;
  const float* coord = nullptr;
  const float* velo = nullptr;
  const float* mass = nullptr;
  const int32_t* leak = nullptr;
  const float* cinit = nullptr;
  const float* vthermal = nullptr;
  float* pres = nullptr;
  float* vout = nullptr;
  float* bout = nullptr;
  float* temp = nullptr;
};

// Velocity pass: gas particles get the mass-weighted cell velocity of a
// grid at half the pressure-grid resolution, interpolated between the
// nearest cell centres; soil and SPH particles copy their own velocity.
// bukvelo (4 per cell) and bukmass (1 per cell) are the work space for the
// mx my mz cells of that grid (velocity_grid_cells); when they are shorter,
// the call uses storage of its own.
void particle_domain_velocity_output_1_(const FieldArrays& a, std::span<float> bukvelo,
                                        std::span<float> bukmass);
int64_t velocity_grid_cells(const int32_t* idata);

// Pressure pass: gas temperatures, the dense-gas pressure of air, HE and
// soil particles from a grid of about one cell per 50 particles, the burn
// fraction and the gas speed limit (limit <= 0 or >= 1e20: none) on the
// output velocity. speed_factor and mass_factor are the model's units per
// m/s and per kg (the sub-domain molar masses are in model units).
void particle_gas_pressure_1_(const FieldArrays& a, double speed_factor, double mass_factor,
                              double speed_limit);

// SPH temperatures of the metal-type sub-domains (material types 3 and 41)
// from history component 4.
void particle_sph_temperature_1_(const int32_t* idata, const int32_t* isph, const float* hist,
                                 float* temp);

// Dense-gas factor of a gas of packing fraction eta.
inline double dense_gas_factor(double eta) {
  return 1.0 + 2.4 * eta + 18.0 * eta * eta + 15.0 * eta * eta * eta;
}

}  // namespace pdomain
