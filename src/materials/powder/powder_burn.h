// Powder burn: propellant grains (connected groups of type-39 elements) that
// burn from their exterior surface once ignited, recede, lose mass and hand
// the burnt mass to the particle domain as gas particles. The set-up finds
// the grains and fills the ip_sburn_ arrays (powder_burn_setup.cpp); the
// step burns them back every cycle (powder_burn_step.cpp); the gas state
// around the grains, the rigid grains and the gas release work on the
// particle arrays (powder_burn_gas.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "database.h"

// Slots (1-based) of the integer grain record, 100 words per grain.
namespace grain_int {
inline constexpr int kMaterial = 1;
inline constexpr int kParticlePart = 2;  // entry of the particle-domain part table, 0 none
inline constexpr int kIgnition = 5;      // 0 none, -1 waiting for its time, 1 burning
inline constexpr int kPart = 6;
}  // namespace grain_int

// Slots (1-based) of the real grain record, 100 words per grain.
namespace grain_real {
inline constexpr int kMass = 1;
inline constexpr int kBurntUnreleased = 2;  // burnt mass not yet released as particles
inline constexpr int kPressure = 4;
inline constexpr int kArea = 5;
inline constexpr int kRate = 6;
inline constexpr int kEnergy = 7;  // e0
inline constexpr int kInitialMass = 8;
inline constexpr int kTemperature = 9;
inline constexpr int kGasTemperature = 10;
inline constexpr int kVelocity = 11;         // 11..13
inline constexpr int kAngularVelocity = 14;  // 14..16
inline constexpr int kCentre = 17;           // 17..19
inline constexpr int kIgnitionTime = 20;
inline constexpr int kMinimumRate = 21;
inline constexpr int kIgnitionEighth = 22;
inline constexpr int kGasVelocity = 23;  // 23..25
inline constexpr int kVolumeRate = 26;
inline constexpr int kRigidStarted = 27;  // 1 once the rigid update took the nodes' momentum
}  // namespace grain_real

inline constexpr int kGrainWords = 100;
inline constexpr int32_t kPowderBurnType = 39;
// Stream of "slowburn.out".
inline constexpr int32_t kUnitSlowburn = 126;

// Words of a grain record (1-based slot k of grain g).
int32_t& grain_i(int32_t g, int k);
double& grain_r(int32_t g, int k);

// One flag per grain-element entry: 1 for a propellant (type-39) element.
// Elements of other materials touching a grain stay listed but do not burn.
// Built once per model (materials do not change during a run).
const std::vector<uint8_t>& grain_propellant_flags();

// f(entry, element, class) for every element entry of grain g, in list order.
template <class F>
void for_grain_elements(int32_t g, F&& f) {
  for (int32_t k = db_at(slot::ip_sburn_ptr_element, g);
       k < db_at(slot::ip_sburn_ptr_element, g + 1); ++k)
    f(k, db_at(slot::ip_sburn_element, 2LL * k - 1), db_at(slot::ip_sburn_element, 2LL * k));
}

// f(node) for every node of grain g with a non-zero exterior flag, in list order.
template <class F>
void for_exterior_nodes(int32_t g, F&& f) {
  for (int32_t k = db_at(slot::ip_sburn_ptr_node, g); k < db_at(slot::ip_sburn_ptr_node, g + 1);
       ++k) {
    const int32_t d = db_at(slot::ip_sburn_node, k);
    if (db_at(slot::ip_node_ext, d) != 0) f(d);
  }
}

// ---- Set-up ------------------------------------------------------------------
// The grains burn into gas particles or, with the gas solver, into its cells.
// The gas variant stops with message 301 without a grain, starts the grain at
// the element temperature when T0 is 0, keeps the chemical energy in entry 2
// of ip_sburn_rdata, sets the face temperatures and time constants, and the
// ignition heats the faces of the igniting node.
enum class GrainSetup { kParticles, kGas };
void slowburn_define_grains_(int32_t& grains, int32_t& nodes, int32_t& elements, int32_t mode,
                             GrainSetup variant = GrainSetup::kParticles);
void slowburn_ignite_(GrainSetup variant = GrainSetup::kParticles);
// Opens "slowburn.out" with its unit line when log files are written.
void slowburn_open_history_();
void slowburn_subdomain_();

// ---- Step --------------------------------------------------------------------
void slowburn_update_geometry_();
void slowburn_update_temperature_();
void slowburn_rigid_update_();
void slowburn_adjust_energy_();

// ---- Gas particles -----------------------------------------------------------
// Views over the particle arrays of the particle domain (entry p at p - 1).
struct GasParticles {
  int32_t* active = nullptr;
  float* mass = nullptr;
  float* coord = nullptr;      // 4 per particle: x, y, z, radius
  float* old_coord = nullptr;  // kOldCoordWords per particle
  float* velo = nullptr;       // 4 per particle: vx, vy, vz, mass
  // The domain's old coordinates: x, y, z and the energy the particle's
  // contact springs held (none at birth), as every writer keeps them.
  static constexpr int kOldCoordWords = 4;
  float* xi = nullptr;
  float* eint = nullptr;
  float* rad = nullptr;
  float* tinit = nullptr;
  int32_t* leak = nullptr;
  float* tdeath = nullptr;
  int64_t count = 0;  // particles scanned (the two counts of the domain)
};

// A burning face of the release list: its centre, outward unit normal and
// the running sum of rate x area up to and including it.
struct BurnFace {
  double centre[3];
  double normal[3];
  double cumulative;
  double area = 0.0;
  int32_t face = 0;
};

// Uniform number in [0, 1) drawn for the particle with this index: a
// counter-based draw, so a run continued from a dump draws as the
// uninterrupted run.
double powder_uniform_draw_(int64_t particle);

// Views over the particle-domain arrays; count is the length of the mass array.
GasParticles gas_particle_views();

// Creates particles first .. first + n - 1 on the listed faces (running sums
// normalised here, the last set to exactly 1), each of mass mp and radius rp,
// with the gas state of ratio gamma and specific energy e0. The unreleased
// powder energy is lowered by the energy each particle holds as stored
// (internal plus kinetic, e0 mp up to the storage rounding), kept at 0 or above.
void release_gas_particles_(GasParticles& p, int64_t first, int32_t n, std::vector<BurnFace>& faces,
                            double rp, double mp, double gamma, double e0,
                            double& unreleased_energy);

// Particles of n whole particle masses out of the burnt mass: the count is
// min(floor(burnt / mp), available); the rest of the burnt mass is returned.
int32_t particles_from_burnt_mass_(double burnt, double mp, int64_t available, double& rest);

// Gas state around the grains (one sample per call).
struct GasSample {
  bool any = false;  // a grid was built
  double temperature = 0.0;
  double velocity[3] = {0.0, 0.0, 0.0};
};
// Grid of the gas sampling over the box lo..hi (already widened): the cell
// counts for k cells at most.
void powder_grid_cells_(const double* edge, int64_t k, int32_t* n);
// Cell (0-based, packed ix + nx iy + nx ny iz) of a point; -1 outside.
int64_t powder_grid_cell_(const double* x, const double* lo, const double* h, const int32_t* n);

// Nodes of a rigid grain (its nodes that are not free), 3 values per node
// for coordinates, velocities, accelerations, forces and impulses.
struct RigidNodes {
  int64_t count;
  const double* mass;
  const double* coord;
  double* velo;
  double* acc;
  const double* force;
  const double* impulse;  // may be null
};
// Rotation by |w| dt about w (identity for w = 0), column by column: the
// basis u, n x u, n with n = w / |w| and u normal to n from the largest
// component of w (x, y, z on ties), R = B Z(|w| dt) B^T.
void rigid_rotation_(const double* w, double dt, double* r);

// One step of a rigid grain: state holds real grain slots 11..27 (velocity,
// angular velocity, centre, ..., the started flag at slot 27). Node
// velocities become the motion to the new position over dt, accelerations 0.
// Returns the impulse work of the step.
double rigid_grain_advance_(RigidNodes& nodes, double* state, double dt, double half_step);

// Relaxation of a smoothed gas value towards the sample of the step: the
// sample itself when ti <= 0.
double powder_relax_(double old, double sample, double dt, double ti);
// Temperature of the grain's points: the gas temperature when not below the
// grain temperature, else (also for a gas value that is not a number) the
// grain temperature.
double powder_point_temperature_(double gas, double grain);

// Multiplies the internal energy of every active, not leaked particle by
// max((c - b) / c, 0), c their summed internal energy; returns true when it
// did (b > 0, particles and c != 0).
bool powder_take_work_from_gas_(GasParticles& p, double work);
