// The device path of the particle step: the record of 58 references handed
// to the device particle module, and what the step takes back from it.
#include <algorithm>
#include <cmath>

#include "database.h"
#include "globals.h"
#include "gpu/kestrom_solver.h"
#include "gpu/module_params.h"
#include "particles/particle_domain.h"

// Without a solver the call returns with the record's outputs untouched, so the caller sees the
// values it packed.
void gpu_particles_collision_run_(ParticlesPPCollisionParam& record) {
  if (kestrom_solver != nullptr) kestrom_solver->runParticles(record);
}

void gpu_particles_free_memory_() {
  if (kestrom_solver != nullptr) kestrom_solver->runParticlesFreeMemory();
}

namespace pdomain {

// Returns a reference to a static that is set on first use, so assigning to the result replaces
// the step that particle_domain_gpu_path_ runs.
ParticleDeviceStep& particle_device_step() {
  static ParticleDeviceStep step = gpu_particles_collision_run_;
  return step;
}

namespace {

// The device records of the first domain, when the device path made them.
bool device_records() {
  // Both records must hold kWords entries, because the accessors below index them without a check
  // of their own.
  return db_view(slot::ip_pdomain_igpu).size() >= dgpu::kWords &&
         db_view(slot::ip_pdomain_rgpu).size() >= dgpu::kWords;
}
int32_t& int_record(int32_t w) {
  return db_at(slot::ip_pdomain_igpu, w);
}
float& real_record(int32_t w) {
  return db_at(slot::ip_pdomain_rgpu, w);
}

// A continued run hands the dumped step state to a module that has not
// stepped yet; after each step the module's state goes back into the records.
void restore_device_state() {
  if (kestrom_solver == nullptr || !device_records() || int_record(dgpu::kStep) <= 0) return;
  ParticlesStepState state;
  // The record stores the step plus one, so 0 can mean that nothing was saved: a stored 1 restores
  // step 0, while a stored 0 returns above.
  state.step = int_record(dgpu::kStep) - 1;
  state.dynamicGrid = int_record(dgpu::kDynamicGrid);
  state.activeGas = int_record(dgpu::kActiveGas);
  state.activeParticles = int_record(dgpu::kActiveParticles);
  state.firstStep = int_record(dgpu::kFirstStep);
  state.largestRadius = real_record(dgpu::kLargestRadius);
  kestrom_solver->restoreParticlesStepState(state);
}

// When the solver reports no state, the records keep their earlier contents.
void keep_device_state() {
  ParticlesStepState state;
  if (kestrom_solver == nullptr || !device_records() ||
      !kestrom_solver->particlesStepState(state))
    return;
  int_record(dgpu::kStep) = state.step + 1;
  int_record(dgpu::kDynamicGrid) = state.dynamicGrid;
  int_record(dgpu::kActiveGas) = static_cast<int32_t>(state.activeGas);
  int_record(dgpu::kActiveParticles) = static_cast<int32_t>(state.activeParticles);
  int_record(dgpu::kFirstStep) = state.firstStep;
  real_record(dgpu::kLargestRadius) = state.largestRadius;
}

}  // namespace

// Restores the module's state, clears the cycle's outputs, runs the step, saves the state and then
// folds the results into the host arrays. The internal and chemical energies are added to whatever
// the caller left in the sums.
void particle_domain_gpu_path_(ParticleArrays& a, StepSums& s, int32_t f_out) {
  const KindRanges& k = a.kinds;
  restore_device_state();
  // These forces are added to node_force after the step, so leftovers from the last cycle would
  // count twice.
  if (a.node_gforce != nullptr) std::fill(a.node_gforce, a.node_gforce + 3LL * a.n_nodes, 0.0);
  // The module's values of the cycle; the four works are cumulative.
  s.bulk_air = s.kinetic_air = s.bulk_he = s.kinetic_he = 0.0;
  s.soil_elastic = s.kinetic_soil = s.sph_volumetric = s.sph_deviatoric = s.kinetic_sph = 0.0;
  for (auto& m : s.momentum) m[0] = m[1] = m[2] = 0.0;
  for (double& v : s.largest_speed) v = 0.0;
  // The module gets the address of the global time step and may overwrite it, so the earlier value
  // is saved here.
  const double kept = rg(kParticleContactTimeStep);
  double collisions = a.idata[dint::kCollisions - 1];
  const double dt = rg(kTimeStep), dt_old = rg(kPreviousTimeStep), t = rg(kCurrentTime);
  const double smoothing = a.rdata[dreal::kImpulseSmoothing - 1];
  // The record is given addresses of locals such as collisions, dt and smoothing, so the step must
  // be done with them before this function returns.
  ParticlesPPCollisionParam record = packParticlesPPCollisionParam(
      a.leak, a.coord, a.velo, a.force, a.mass, a.crad, a.vthermal, a.hist, a.stress, a.cfd_sph_vec,
      a.dens, a.pres, a.dens0, a.pres0, a.eint, a.reactant, a.oxygen, a.csup_active,
      a.csup_gpu_nactive, a.csup_norm, a.node_coord, a.node_gforce, a.node_mass, &s.bulk_air,
      &s.kinetic_air, &s.bulk_he, &s.kinetic_he, &s.soil_friction, &s.soil_damping, &s.soil_elastic,
      &s.kinetic_soil, &s.sph_plastic, &s.sph_damping, &s.sph_volumetric, &s.sph_deviatoric,
      &s.kinetic_sph, a.rsph, s.momentum[0], s.momentum[1], s.momentum[2], s.momentum[3], a.ascii,
      &s.largest_speed[0], &s.largest_speed[1], &s.largest_speed[2], &s.largest_speed[3],
      &collisions, &rg(kParticleContactTimeStep), &dt, &dt_old, &t, &f_out, &ig(kNewParticlesFlag),
      &ig(kSurfaceChangedFlag), &smoothing, &ig(kPowderBurnPresent), &rg(kParticleVelocityCap),
      &rg(kGasParticleVelocityCap));
  particle_device_step()(record);
  keep_device_state();
  a.idata[dint::kCollisions - 1] = static_cast<int32_t>(std::llround(collisions));
  // The smaller step wins, and a kept 0 counts as unset: kept 2e-6 against a new 3e-6 gives 2e-6,
  // but kept 0 leaves 3e-6.
  if (kept != 0.0) rg(kParticleContactTimeStep) = std::min(kept, rg(kParticleContactTimeStep));
  if (ig(kParticleContactType) == 1 && a.node_gforce != nullptr) {
    const bool burn = ig(kPowderBurnPresent) == 1;
    for (int32_t n = 0; n < a.n_nodes; ++n) {
      const double* g = a.node_gforce + 3LL * n;
      for (int c = 0; c < 3; ++c) a.node_force[3LL * n + c] += g[c];
      // The impulse uses the force's magnitude, so it never cancels between cycles: force (3, 4,
      // 0) over dt 0.001 adds 0.005.
      const double impulse = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]) * dt;
      a.node_pforce[3LL * n] += impulse;
      if (burn && a.sburn_dimp != nullptr)
        a.sburn_dimp[n] = static_cast<float>(a.sburn_dimp[n] + impulse);
    }
  }
  // Cleared only after the step, since the module reads this flag through the record.
  ig(kNewParticlesFlag) = 0;
  const int32_t counts[4] = {k.n_air, k.n_he, k.n_soil, k.n_sph};
  // A kind without particles keeps its previous largest speed in rdata.
  for (int kind = 0; kind < 4; ++kind)
    if (counts[kind] > 0)
      a.rdata[dreal::kLargestSpeed - 1 + kind] = static_cast<float>(s.largest_speed[kind]);
  for (int32_t i = 1; i <= k.last_gas(); ++i) {
    if (a.leak[i - 1] == 1) continue;
    if (k.is_air(i)) {
      s.internal_air += a.eint[i - 1];
      continue;
    }
    s.internal_he += a.eint[i - 1];
    const float* ed = a.edet + 5 * (i - 1);
    const double e2 = double{ed[0]} * ed[0] + double{ed[1]} * ed[1] + double{ed[2]} * ed[2];
    // For example, with a cinit word of 0.5, ed = (3, 4, 0, 10), mass 2 and reactant 1, e2 is 25
    // and the particle adds 0.5 * (10 + 25) + 1 = 18.5.
    s.chemical_he +=
        a.cinit[5 * (i - 1) + 2] * (ed[3] + 0.5 * a.mass[i - 1] * e2) + a.reactant[i - 1];
  }
}

}  // namespace pdomain
