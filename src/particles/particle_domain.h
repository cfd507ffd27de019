// The discrete particle domain as the per-cycle stages read and write it:
// the words of the domain records, the kind ranges, the clamp codes, the
// global members of the particle step, the bundle of particle arrays bound
// at each call, and the stages of one particle cycle (driver, particle step,
// bucket grid, partner search and collisions, soil contacts, ignition test,
// soil work, particles that follow solids, prescribed particle motion).
//
// Word numbers are 1-based, as db_at addresses them; particle numbers are
// 1-based too (particle i has its values at 4 (i - 1) + 1.. of a four-value
// array).
#pragma once

#include <cstdint>

#include "device/qualifiers.h"

struct ParticlesPPCollisionParam;

namespace pdomain {

// Particle (or node, or cell) loops of the domain run on the thread team
// only from this many items: below it a team costs more than it saves.
inline constexpr int32_t kParallelParticles = 16384;

// ---- Domain integer record ip_pdomain_idata (the words the cycle uses) ------------
namespace dint {
inline constexpr int32_t kAirCount = 1, kHeCount = 2, kSoilCount = 3, kSphCount = 4;
inline constexpr int32_t kGridX = 10, kGridY = 11, kGridZ = 12;  // pressure-grid cells
// Reflecting flags of the box faces x0, y0, z0 (20..22) and x1, y1, z1
// (23..25): 1 reflects, any other value lets particles leave.
inline constexpr int32_t kReflectLow = 20, kReflectHigh = 23;
inline constexpr int32_t kSphStageFlag = 27;  // cleared after the SPH stage of a CPU cycle
inline constexpr int32_t kActivated = 29;     // an HE particle activated or burnt last step
inline constexpr int32_t kSphSubdomains = 40;
inline constexpr int32_t kCollisions = 49;        // cumulative gas collisions
inline constexpr int32_t kMotionPrescribed = 70;  // a particle has a prescribed motion
}  // namespace dint

// ---- Domain real record ip_pdomain_rdata (the words the cycle uses) ----------------
namespace dreal {
inline constexpr int32_t kBox = 1;          // 1..6: x0, y0, z0, x1, y1, z1
inline constexpr int32_t kGridBox = 7;      // 7..12: initial pressure-grid box
inline constexpr int32_t kGridGrowth = 13;  // widening speed of the pressure-grid box
inline constexpr int32_t kEndTime = 26;
inline constexpr int32_t kImpulseSmoothing = 27;
inline constexpr int32_t kSoilDampingWork = 31, kSoilFrictionWork = 32;
inline constexpr int32_t kSphPlasticWork = 33, kSphDampingWork = 34;
inline constexpr int32_t kActivationStepLimit = 47;   // particle step limit after an activation
inline constexpr int32_t kStepLimit = 48;             // largest particle step limit
inline constexpr int32_t kLargestSpeed = 63;          // 63..66: air, HE, soil, SPH (GPU path)
inline constexpr int32_t kGasSpeedLimitSquared = 62;  // gas contact's squared speed limit (0: none)
// The ramp of the particle step limit after an activation: kActivationStepLimit
// after it, then 0.1 % more per cycle up to kStepLimit (0: not started).
inline constexpr int32_t kStepLimitRamp = 50;
}  // namespace dreal

// ---- Device records ip_pdomain_igpu / ip_pdomain_rgpu (device path only) -----------
// The device module's step state after the last step, so that a dump
// carries it: step counter + 1 (0: none yet), the dynamic-grid flag, the
// active-gas and active-particle counts, whether the run's first step is
// still to come, and the largest radius that step found.
namespace dgpu {
inline constexpr int32_t kStep = 1, kDynamicGrid = 2, kActiveGas = 3, kActiveParticles = 4;
inline constexpr int32_t kFirstStep = 5;
inline constexpr int32_t kLargestRadius = 1;  // ip_pdomain_rgpu
inline constexpr int32_t kWords = 100;
}  // namespace dgpu

// ---- Kind ranges -------------------------------------------------------------------
// Particles are stored air, HE, soil, SPH in four contiguous ranges; air and
// HE together are the gas. All bounds 1-based and inclusive.
struct KindRanges {
  int32_t n_air = 0, n_he = 0, n_soil = 0, n_sph = 0;
  int32_t first_he() const { return n_air + 1; }
  int32_t last_he() const { return n_air + n_he; }
  int32_t last_gas() const { return n_air + n_he; }
  int32_t first_soil() const { return n_air + n_he + 1; }
  int32_t last_soil() const { return n_air + n_he + n_soil; }
  int32_t first_sph() const { return n_air + n_he + n_soil + 1; }
  int32_t total() const { return n_air + n_he + n_soil + n_sph; }
  bool is_air(int32_t i) const { return i <= n_air; }
  bool is_he(int32_t i) const { return i > n_air && i <= n_air + n_he; }
  bool is_gas(int32_t i) const { return i <= n_air + n_he; }
  bool is_soil(int32_t i) const { return i > n_air + n_he && i <= n_air + n_he + n_soil; }
  bool is_sph(int32_t i) const { return i > n_air + n_he + n_soil; }
};
KindRanges kind_ranges(const int32_t* idata);

// ---- Clamp codes of ip_pdomain_clamp (held axes) ----------------------------------
inline constexpr int32_t kClampNone = 0, kClampX = 1, kClampY = 2, kClampZ = 3, kClampXY = 4,
                         kClampYZ = 5, kClampXZ = 6, kClampXYZ = 7;
// True when clamp code `code` holds axis a (0 x, 1 y, 2 z).
KESTROM_HD inline bool clamp_holds(int32_t code, int a) {
  constexpr unsigned char kAxes[8] = {0, 1, 2, 4, 3, 6, 5, 7};  // bit a: axis a held
  return code >= 0 && code <= 7 && ((kAxes[code] >> a) & 1) != 0;
}

// ---- Values of the removal flag, the collision mark and the activity --------------
inline constexpr int32_t kInPlay = 0, kOutOfPlay = 1;
inline constexpr int32_t kCollidedFirst = 2;
inline constexpr float kEnergyMovedOut = -1.0f;  // eint of a particle whose energy left
inline constexpr float kJustReached = -1e20f;    // tdet of a particle a detonation point reached
inline constexpr int32_t kSubdomainTableWords = 20;
inline constexpr int32_t kSubdomainTableReserve = 500;

// ---- Global members of the particle step (words chosen here) ----------------------
// rglobal_: the particle-domain energy account ("Wcont"), the powder-burn
// energy kept by the particle domain, the mid-step time step of the particle
// contacts, the energy the springs of the soil and SPH contacts with the
// structure hold at this cycle's contacts (not cumulative: a particle's
// energy pressed into a spring comes back as it leaves the face). The
// kinetic, internal and boundary-flux energies are words
// kParticleEnergyFirst..+2 of globals.h.
inline constexpr int kParticleEnergyAccount = 11585;
inline constexpr int kPowderBurnParticleEnergy = 11586;
inline constexpr int kParticleMidStep = 11587;
inline constexpr int kParticleContactElastic = 11588;
// iglobal_: the contact-type field of PARTICLE_DOMAIN, the new-particles
// flag (word 1213, which the conversion of solids into particles raises)
// and the
// surface-changed flag (erosion, node splitting, teleport or trimming
// changed the exterior).
inline constexpr int kParticleContactType = 3020;
inline constexpr int kNewParticlesFlag = 1213;
inline constexpr int kSurfaceChangedFlag = 3022;

// Model speed units per metre per second.
double speed_unit_factor();
// 1 unless the run is a check run without logging or a benchmark run.
bool output_files_on();

// ---- Kinetic temperature -------------------------------------------------------------
inline constexpr double kGasConstant = 8.3145;  // J/(mol K)
inline constexpr double kAirMolarMass = 0.029;  // kg/mol
// Temperature T = M v^2 / (3 R f^2) of a gas of molar mass M (kg/mol) whose
// thermal speeds have the mean square v2 in model units; f is the model's
// speed unit per m/s, so v/f is the speed in m/s.
KESTROM_HD inline double kinetic_temperature(double v2, double speed_factor,
                                             double molar_mass = kAirMolarMass) {
  return molar_mass * v2 / (3.0 * kGasConstant * speed_factor * speed_factor);
}

// ---- The particle arrays of one call ------------------------------------------------
// Bound from the model database at every call (a growth may move them); each
// points at the first value of its array (nullptr when the array does not
// exist). Four-value arrays hold particle i at 4 (i - 1).
struct ParticleArrays {
  int32_t* idata = nullptr;
  float* rdata = nullptr;
  int32_t* subid = nullptr;
  float* coord = nullptr;
  float* velo = nullptr;
  float* mass = nullptr;
  float* crad = nullptr;
  float* vthermal = nullptr;
  float* hist = nullptr;
  float* stress = nullptr;
  float* cfd_sph_vec = nullptr;
  int32_t* type = nullptr;
  float* dens = nullptr;
  float* pres = nullptr;
  float* dens0 = nullptr;
  float* pres0 = nullptr;
  float* bukpres = nullptr;
  float* bukvelo = nullptr;  // 4 per cell
  float* bukmass = nullptr;  // 2 per cell: air, HE
  float* bukcvol = nullptr;
  float* bukrmax = nullptr;
  float* bukvmax = nullptr;
  float* rad = nullptr;
  float* eint = nullptr;
  float* xi = nullptr;
  double* ascii = nullptr;
  int32_t* ptr_pbuk = nullptr;
  int32_t* collide = nullptr;
  int32_t* pbuk = nullptr;
  int32_t* leak = nullptr;
  int32_t* clist = nullptr;  // L per particle
  float* cdisp = nullptr;    // 3 L per particle
  float* force = nullptr;
  float* fforce = nullptr;
  float* dforce = nullptr;
  float* mdisp = nullptr;  // 3 L per particle
  int32_t* active = nullptr;
  float* edet = nullptr;  // 5 per particle
  float* tdet = nullptr;
  float* cinit = nullptr;      // 5 per particle
  float* cmat_soil = nullptr;  // value k of soil particle s at (k - 1) n_soil + s
  int32_t* element = nullptr;  // 2 per particle
  int32_t* fdet = nullptr;
  float* tdeath = nullptr;
  float* ini_coord = nullptr;  // 3 per particle
  int32_t* clamp = nullptr;
  float* vdet = nullptr;
  int32_t* xdet = nullptr;  // 3 per particle
  float* reactant = nullptr;
  float* oxygen = nullptr;
  int32_t* isph = nullptr;
  float* rsph = nullptr;
  int32_t* csup_active = nullptr;
  int32_t* csup_gpu_nactive = nullptr;
  float* csup_norm = nullptr;
  double* node_coord = nullptr;
  double* node_force = nullptr;
  double* node_gforce = nullptr;
  double* node_pforce = nullptr;
  double* node_mass = nullptr;
  float* sburn_dimp = nullptr;
  int32_t n_nodes = 0;
  KindRanges kinds;
};
// Binds every array of the particle step from the model database.
ParticleArrays bind_particle_arrays();

// ---- Bucket grid -----------------------------------------------------------------------
// Geometry of a particle bucket grid after a sort: cell (ix, iy, iz) is
// ix + nbx (iy - 1) + nbx nby (iz - 1); its particles are pbuk(ptr_pbuk(c) ..
// ptr_pbuk(c + 1) - 1), descending within a cell.
struct BucketGrid {
  double lower[3] = {0, 0, 0}, upper[3] = {0, 0, 0};
  double d[3] = {1, 1, 1};
  int32_t n[3] = {0, 0, 0};
  const int32_t* ptr_pbuk = nullptr;
  const int32_t* pbuk = nullptr;
};

// Sorts the particles first..last whose removal flag is not 1 into a uniform
// grid of at most one cell per particle of the range. The seventh argument
// is not read.
void particle_domain_bucket_sort_(int32_t first, int32_t last, const float* coord,
                                  int32_t* ptr_pbuk, int32_t* pbuk, const int32_t* leak,
                                  int32_t unused, double* lower, double* upper, double& dbx,
                                  double& dby, double& dbz, int32_t& nbx, int32_t& nby,
                                  int32_t& nbz);

// ---- Pressure grid and scans of the CPU step -------------------------------------------
// The pressure grid of the cycle: its box (widened with time and clipped to
// the domain box), cell sizes and counts; cell (ix, iy, iz), 1-based, is
// ix + nx (iy - 1) + nx ny (iz - 1).
struct PressureGrid {
  double lower[3] = {0, 0, 0}, upper[3] = {0, 0, 0};
  double d[3] = {1, 1, 1};
  int32_t n[3] = {0, 0, 0};
  int64_t cells() const { return int64_t{n[0]} * n[1] * n[2]; }
};
// Velocity extremes per component, the largest radius over all kinds and
// the largest radius and speed of the soil particles in play.
struct ParticleScans {
  double vmin[3] = {1e10, 1e10, 1e10}, vmax[3] = {-1e10, -1e10, -1e10};
  double r_max = 0.0, r_soil = 0.0, v_soil = 0.0;
};

// ---- Gas collisions and box faces ----------------------------------------------------
// One binary collision at time to contact tc with reference velocity vref;
// xi, xj, vi, vj are three values each (updated), ei, ej the internal
// energies (updated); flag 1 when an impulse was applied. The body is in
// particle_collide.h.
// Reflection at a box face (axis 1..3) with restitution e; the lost energy
// goes to the particle-domain energy account. A face that does not reflect
// removes the particle.
void particle_domain_check_boundary_(int32_t axis, int32_t reflect, double wall, double* x,
                                     double* v, int32_t& removal, double e, double m);

// Partner search and collisions of the CPU step on the grid of all
// particles: each particle 1 .. last soil in play and not yet collided as a
// first particle looks for its first colliding partner (gas-gas, gas-soil,
// gas-SPH, soil-SPH pairs), collides, runs the ignition test of inactive
// HE partners and counts the collision in integer 49. Sequential: partners
// and marks depend on the order.
void particle_domain_gas_collisions_(ParticleArrays& a, const BucketGrid& grid,
                                     const ParticleScans& scans, const PressureGrid& pressure,
                                     double dt_old, double t);

// ---- Sums of one particle step -------------------------------------------------------------
// 64-bit sums of the cycle; the works are cumulative (reals 31..34 of the
// domain record, loaded at entry and stored in the tail).
struct StepSums {
  double bulk_air = 0, bulk_he = 0;          // bulk kinetic energy (pressure grid)
  double internal_air = 0, internal_he = 0;  // eint
  double kinetic_air = 0, kinetic_he = 0;    // 1/2 m v^2
  double chemical_he = 0;
  double kinetic_soil = 0, kinetic_sph = 0;
  double soil_elastic = 0, sph_deviatoric = 0, sph_volumetric = 0;
  double soil_damping = 0, soil_friction = 0, sph_damping = 0, sph_plastic = 0;
  double momentum[4][3] = {};    // air, HE, soil, SPH
  double largest_speed[4] = {};  // air, HE, soil, SPH (device path)
};

// Block size of the fixed-order folds of per-particle totals: partial sums
// over consecutive blocks of this many particles are added in block order,
// so a total does not depend on the thread count.
inline constexpr int32_t kFoldBlock = 2048;

// The device path of the particle step: hands the step to the device
// particle module and takes its sums (steps of the hand-off); f_out is the
// output anticipation flag.
void particle_domain_gpu_path_(ParticleArrays& a, StepSums& sums, int32_t f_out);
// The device module's step as the device path calls it: the device module
// itself unless a test puts its own step in place.
using ParticleDeviceStep = void (*)(ParticlesPPCollisionParam&);
ParticleDeviceStep& particle_device_step();
// Progressive burn of the HE particles on the device path (tail of the
// particle step): raises the activation flag (integer 29) when a particle
// burnt.
void particle_domain_progressive_burn_(ParticleArrays& a, double t, double dt);
// The history rows of the domain and of every sub-domain number at an
// output time.
void particle_domain_write_rows_(const ParticleArrays& a, const StepSums& sums);

// ---- Stage clocks of the CPU step -------------------------------------------------------
// Wall seconds per stage of the CPU particle step and of the impulse release,
// added to while a benchmark points step_stage_seconds() at its record; the
// default, null, costs one test per stage and cycle.
struct StepStageSeconds {
  double pressure_grid = 0, scans = 0, soil_pairs = 0, sph = 0, bucket_sort = 0, collisions = 0;
  double update = 0, box_faces = 0, tail = 0, histories = 0, release = 0;
};
StepStageSeconds*& step_stage_seconds();
// Adds the wall time of its scope to one member of the record, when there is one.
class StageClock {
 public:
  explicit StageClock(double StepStageSeconds::*member);
  ~StageClock();
  StageClock(const StageClock&) = delete;
  StageClock& operator=(const StageClock&) = delete;

 private:
  double* to_ = nullptr;
  int64_t start_ = 0;
};

// ---- Particle step and driver -----------------------------------------------------------
// The driver is particle_domain_run_ (particles_entry.h).
// One particle step with the bound arrays; L is the soil contact-list length
// and n_soil_dim is overwritten with n_soil (leading dimension of cmat_soil).
void particle_domain_pp_(ParticleArrays& a, int32_t L, int32_t& n_soil_dim);
// Contacts of the particles with the structure: soil and SPH particles
// before the particle step, gas particles after it.
void particle_domain_ss_();
void particle_domain_gs_();
// SPH-particle face contact (contact type 1 on the CPU) and the prescribed
// particle states.
void particle_sph_contact_();
void particle_domain_prescribe_();
// Stages of the particle step that later work completes.
void particle_sph_jet_();
void particle_cleanup_();
// The particle SPH step: deviatoric and volumetric elastic energies, damping
// and plastic work (updated), switch 1 on the CPU path.
void particle_sph_(double& elastic_deviatoric, double& elastic_volumetric, double& damping_work,
                   double& plastic_work, int32_t mode);

// ---- Soil contacts, ignition test and soil work -----------------------------------------
// Soil pair forces of the CPU step: sorts the soil range into the bucket grid,
// walks every active soil particle in play against its neighbours within the
// half-width 2 (r_soil + dt_old v_soil), rebuilds its contact list (L entries,
// the previous list saved in saved_partners (L) and saved_vectors (6 L:
// springs, then second vectors)) and adds the soil elastic energy.
void particle_domain_soil_pairs_(ParticleArrays& a, double r_soil, double v_soil, int32_t L,
                                 int32_t* saved_partners, double* saved_vectors,
                                 double& elastic_energy);
// Spring, damper and friction force of one soil pair (i, j particle numbers;
// n the unit vector from i to j, vrel = v_j - v_i); spring is the
// tangential spring (updated), energy the elastic energy (updated).
void particle_domain_soil_force_(int32_t i, int32_t j, double ri, double rj, const double* n,
                                 const double* vrel, double d, double k, double mu, double c,
                                 double cap, float* force, float* fforce, float* dforce,
                                 double* spring, double& energy);
// hot = 1 when the kinetic temperature of the particles within 5 radii of
// particle p exceeds its ignition threshold cinit(1, p).
void particle_domain_det_criterion_(int32_t p, int32_t nbx, int32_t nby, int32_t nbz, double dbx,
                                    double dby, double dbz, int32_t& hot, const int32_t* ptr_pbuk,
                                    const int32_t* pbuk, const float* coord, const float* velo,
                                    const float* mass, const float* rad, const float* cinit,
                                    const double* lower);
// Friction and damping work of the soil particles over half a step (mode 1
// with dt_old, mode 2 with dt; mode 2 also clears fforce and dforce from the
// first soil particle on).
void particle_domain_energy_(const int32_t* idata, float* fforce, float* dforce, const float* velo,
                             const int32_t* leak, double& w_friction, double& w_damping,
                             int32_t mode);

// ---- Particles that follow solids --------------------------------------------------------
// Mode 1 carries attached particles with their elements and puts them back in
// play, 2 holds them out of play, 3 releases them; any other mode does nothing.
void particles_follow_solids_(int32_t mode);
void particles_follow_solids_1_(const int32_t* idata, const int32_t* element, const float* parloc,
                                int32_t* leak, float* coord, float* velo, int32_t mode);

// ---- Prescribed motion of particles --------------------------------------------------------
void bc_motion_particle_();
void bc_motion_particle_1_(const int32_t* idata, const int32_t* ibc, const float* rbc, float* coord,
                           float* old_coord, float* ini_coord, float* velo);

// First element of a database array, or null for an empty one.
template <class View>
auto first_of(View v) -> decltype(v.data()) {
  return v.size() == 0 ? nullptr : v.data();
}
inline double dot3(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace pdomain

// Names every particle-domain command whose stages are not built yet (true
// when one was refused) and records the domain's contact type.
bool refuse_unbuilt_particle_domain_kinds_();

// The device particle module's step with its record of 58 references, and
// the release of its memory after the end of the domain.
struct ParticlesPPCollisionParam;
void gpu_particles_collision_run_(ParticlesPPCollisionParam& record);
void gpu_particles_free_memory_();
