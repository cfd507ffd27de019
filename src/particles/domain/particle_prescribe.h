// Prescribed blast-gas states (PARTICLE_PRESCRIBE_STATE): the shock state of
// a pressure peak and one application on the air particles in a geometry, as
// workers that run on hand-filled particles too.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace pdomain {

// Record words of ip_pdomain_ipresc and ip_pdomain_rpresc (100 per command).
namespace presc {
inline constexpr int32_t kWords = 100;
inline constexpr int32_t kId = 1, kCurve = 2, kShape = 11;  // integers
inline constexpr int32_t kCountdown = 1, kInterval = 2, kEndTime = 3, kPeak = 4,
                         kDirection = 5, kShapeRecord = 8, kBox = 24, kKappa = 32;  // reals
}  // namespace presc

// Temperature T* (K) and flow speed u behind the shock of the peak pressure
// ratio P = p_max / p0, for the current pressure p (model units) and the
// exponent kappa; c0 the ambient sound speed. u is 0 at or below p0 and when
// p_max <= p0.
struct ShockState {
  double temperature = 0.0, speed = 0.0;
};
ShockState prescribed_shock_state(double p, double p_max, double p0, double kappa, double c0);

// Exponent of the gas of particle 1: kappa = 1 + 2 / (3 (1 + xi)), the
// gamma of a particle gas whose internal energy is xi times its
// translational energy (1.4 for air, xi = 2/3).
double prescribed_kappa(double xi);
// The xi of the gas: that of the first air particle in play (flag not 1),
// so that the free slots in front of air read back from a state file do
// not stand for the gas; `fallback` when no air particle is in play.
double prescribed_gas_xi(std::span<const float> xi, std::span<const int32_t> leak, int32_t n_air,
                         double fallback);

// The air particles of one application and their per-particle arrays (four
// values per particle for coord and velo). element (2 per particle) may be
// null; bound(i) tells whether particle i is held by an element.
struct PrescribeArrays {
  int32_t n_air = 0;
  float* coord = nullptr;
  float* velo = nullptr;
  float* mass = nullptr;
  int32_t* leak = nullptr;
  float* eint = nullptr;
  float* xi = nullptr;
  float* rad = nullptr;
  // Death times (may be null): a copy takes its source's, so that a slot's
  // stale time does not take the copy out of play in the next step.
  float* tdeath = nullptr;
  std::function<bool(int32_t)> bound;
  // When set, an application adds to *flux the energy (kinetic plus
  // internal) that left the particles in play: the energy of the removed
  // ones and that of the inside gas before, less that of the inside gas and
  // the copies after (negative when the state puts energy in). The removed
  // particles' energies are marked as moved out.
  double* flux = nullptr;
};

// What one application needs of its command, the geometry and the run.
struct PrescribeCommand {
  double volume = 0.0;         // of the geometry
  double pressure = 0.0;       // curve value at t
  double peak = 0.0;           // p_max
  double kappa = 1.4;
  double direction[3] = {0, 0, 0};
  double box[6] = {0, 0, 0, 0, 0, 0};  // sampling box: lower x, y, z, upper x, y, z
  double p0 = 101300.0, gas_constant = 8.3145, molar_mass = 0.029, c0 = 340.0;
  std::function<bool(const double*)> inside;
  std::function<float()> draw;  // the run's uniform 32-bit generator
};

// One application (survey, temperature, count, scatter and flow). Returns
// the number of particles inside the geometry before it (0: nothing done,
// as for a pressure at or below 0, which prescribes no state).
int32_t particle_domain_prescribe_apply_(const PrescribeArrays& a, const PrescribeCommand& c);

}  // namespace pdomain
