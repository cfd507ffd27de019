// The particle step on hand-filled particles: the record handed to the
// device particle module and what the step takes back from it, the
// progressive burn of explosive particles on that path, and the kinetic
// temperature of a Maxwellian gas.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "globals.h"
#include "gpu/module_params.h"
#include "model/build/build_test_support.h"
#include "particles/particle_domain.h"

namespace {

using namespace pdomain;

// A hand-filled domain of n_air air and n_he HE particles and a few nodes.
struct Arrays {
  // The vectors own the storage, and the pointers in a lead into it. Counts, flags and index data
  // are integers; the particle fields are single precision and the node fields double.
  std::vector<int32_t> idata = std::vector<int32_t>(100, 0), leak, active, fdet, csup_active,
                       csup_nactive;
  std::vector<float> rdata = std::vector<float>(100, 0.0f), coord, velo, force, mass, crad,
                     vthermal, hist, stress, cfd, dens, pres, dens0, pres0, eint, reactant, oxygen,
                     csup_norm, rsph, edet, cinit, rad, tdet, sburn;
  std::vector<double> node_coord, node_gforce, node_mass, node_force, node_pforce, ascii;
  ParticleArrays a;
  // Order matters here: the counts go into idata first, every vector gets its size, and then the
  // pointers are taken, because a later growth of a vector would leave its pointer in a behind.
  Arrays(int32_t n_air, int32_t n_he, int32_t nodes) {
    const int32_t n = n_air + n_he;
    idata[0] = n_air;
    idata[1] = n_he;
    // assign with an empty initialiser sets every entry to zero, so a test sets just the entries
    // it needs and can tell an added amount from a stored one.
    auto size = [](auto& v, size_t k) { v.assign(k, {}); };
    for (auto* v : {&leak, &active, &fdet, &csup_active, &csup_nactive}) size(*v, n);
    // These four get eight entries per particle, which leaves coord, velo, force and cfd the same
    // spacing whatever number of words a particle uses of them.
    for (auto* v : {&coord, &velo, &force, &cfd}) size(*v, 8 * size_t(n));
    for (auto* v : {&mass, &crad, &vthermal, &hist, &stress, &dens, &pres, &dens0, &pres0, &eint,
                    &reactant, &oxygen, &csup_norm, &rsph, &rad, &tdet})
      size(*v, n);
    // Five entries per particle: the data of the particle with zero-based index k start at 5 k, so
    // the HE particle behind two air particles starts at entry 10 of edet and of cinit.
    size(edet, 5 * size_t(n));
    size(cinit, 5 * size_t(n));
    size(sburn, nodes);
    for (auto* v : {&node_coord, &node_gforce, &node_mass, &node_force, &node_pforce})
      size(*v, 3 * size_t(nodes));
    size(ascii, 20);
    // A mass of 2 makes the kinetic energy 1/2 m v^2 equal to v^2, which keeps the expected
    // energies easy to work out by hand.
    std::fill(mass.begin(), mass.end(), 2.0f);
    a.idata = idata.data();
    a.rdata = rdata.data();
    a.leak = leak.data();
    a.active = active.data();
    a.fdet = fdet.data();
    a.coord = coord.data();
    a.velo = velo.data();
    a.force = force.data();
    a.mass = mass.data();
    a.crad = crad.data();
    a.vthermal = vthermal.data();
    a.hist = hist.data();
    a.stress = stress.data();
    a.cfd_sph_vec = cfd.data();
    a.dens = dens.data();
    a.pres = pres.data();
    a.dens0 = dens0.data();
    a.pres0 = pres0.data();
    a.eint = eint.data();
    a.reactant = reactant.data();
    a.oxygen = oxygen.data();
    a.csup_active = csup_active.data();
    a.csup_gpu_nactive = csup_nactive.data();
    a.csup_norm = csup_norm.data();
    a.rsph = rsph.data();
    a.edet = edet.data();
    a.cinit = cinit.data();
    a.rad = rad.data();
    a.tdet = tdet.data();
    a.sburn_dimp = sburn.data();
    a.node_coord = node_coord.data();
    a.node_gforce = node_gforce.data();
    a.node_mass = node_mass.data();
    a.node_force = node_force.data();
    a.node_pforce = node_pforce.data();
    a.ascii = ascii.data();
    a.n_nodes = nodes;
    // The ranges of the kinds are derived from the counts in idata, so this must come after
    // idata[0] and idata[1] are set.
    a.kinds = kind_ranges(idata.data());
  }
};

// What the test double saw and gives back.
ParticlesPPCollisionParam g_seen;
int g_calls = 0;
// Stands in for the device module: it keeps a copy of the record, whose pointers still lead to the
// arrays and sums of the running test, and writes its results through them. Plain assignments
// replace a value; the += entries add to what the step handed over, so a test sees whether earlier
// totals survive. It writes three components of node work, so the domain needs at least one node.
void device_double(ParticlesPPCollisionParam& p) {
  g_seen = p;
  ++g_calls;
  *p.stepValues[0] = 10.0;   // bulk kinetic energy of air
  *p.stepValues[1] = 20.0;   // kinetic energy of air
  *p.stepValues[4] += 1.0;   // soil friction work (cumulative)
  *p.moreValues[0] = 300.0;  // largest air speed
  *p.moreValues[1] = 400.0;  // largest HE speed
  *p.moreValues[2] = 500.0;  // largest soil speed: the domain holds no soil
  *p.moreValues[4] += 7.0;   // collisions
  *p.globalReals = 2e-7;     // contact time-step limit of the module
  for (int c = 0; c < 3; ++c) p.nodeWork[c] = c == 0 ? 3.0 : (c == 1 ? 4.0 : 0.0);
}

// Saves the globals that the tests change and puts them back on leaving the scope, also when a
// fatal assertion returns early. Values are restored by position, so the lists in the constructor
// and the assignments in the destructor must keep the same order.
struct GlobalsScope {
  std::array<double, 8> r;
  std::array<int32_t, 4> i;
  GlobalsScope() {
    r = {rg(kTimeStep),
         rg(kPreviousTimeStep),
         rg(kCurrentTime),
         rg(kParticleContactTimeStep),
         rg(kParticleVelocityCap),
         rg(kGasParticleVelocityCap),
         0,
         0};
    i = {ig(kParticleContactType), ig(kNewParticlesFlag), ig(kSurfaceChangedFlag),
         ig(kPowderBurnPresent)};
  }
  ~GlobalsScope() {
    rg(kTimeStep) = r[0];
    rg(kPreviousTimeStep) = r[1];
    rg(kCurrentTime) = r[2];
    rg(kParticleContactTimeStep) = r[3];
    rg(kParticleVelocityCap) = r[4];
    rg(kGasParticleVelocityCap) = r[5];
    ig(kParticleContactType) = i[0];
    ig(kNewParticlesFlag) = i[1];
    ig(kSurfaceChangedFlag) = i[2];
    ig(kPowderBurnPresent) = i[3];
    // The step function is not saved: it goes back to the module's own entry, whatever was set
    // before the scope opened.
    particle_device_step() = gpu_particles_collision_run_;
  }
};

TEST(ParticleDeviceHandOff, RecordOf58ReferencesInOrder) {
  GlobalsScope keep;
  Arrays d(2, 1, 2);
  StepSums s;
  // The time step, the previous step, the time and the two velocity caps all differ, so a swap
  // among them in the record shows up.
  rg(kTimeStep) = 1e-6;
  rg(kPreviousTimeStep) = 2e-6;
  rg(kCurrentTime) = 0.5;
  rg(kParticleContactTimeStep) = 1e-7;
  rg(kParticleVelocityCap) = 900.0;
  rg(kGasParticleVelocityCap) = 800.0;
  ig(kNewParticlesFlag) = 1;
  ig(kSurfaceChangedFlag) = 1;
  ig(kPowderBurnPresent) = 0;
  ig(kParticleContactType) = 0;
  // The dreal and dint positions count from 1, hence the - 1 for the vector. The value 0.25 is
  // exact in single precision, so the comparison with a double further down can be exact.
  d.rdata[dreal::kImpulseSmoothing - 1] = 0.25f;
  particle_device_step() = device_double;
  g_calls = 0;
  particle_domain_gpu_path_(d.a, s, 1);
  // Fatal on purpose: without a call g_seen would hold nothing of this step and the comparisons
  // below would mean nothing.
  ASSERT_EQ(g_calls, 1);
  const ParticlesPPCollisionParam& p = g_seen;
  // 1-23: the particle, contact and node arrays.
  const void* arrays[] = {d.a.leak,
                          d.a.coord,
                          d.a.velo,
                          d.a.force,
                          d.a.mass,
                          d.a.crad,
                          d.a.vthermal,
                          d.a.hist,
                          d.a.stress,
                          d.a.cfd_sph_vec,
                          d.a.dens,
                          d.a.pres,
                          d.a.dens0,
                          d.a.pres0,
                          d.a.eint,
                          d.a.reactant,
                          d.a.oxygen,
                          d.a.csup_active,
                          d.a.csup_gpu_nactive,
                          d.a.csup_norm,
                          d.a.node_coord,
                          d.a.node_gforce,
                          d.a.node_mass};
  // Some fields of the record have other names than the arrays they carry: work is the particle
  // force, nodeWork is node_gforce and norm is csup_norm. Both lists must stay in the same order,
  // as they are compared by position and by address.
  const void* seen[] = {p.leak,       p.coord, p.velo,      p.work,      p.mass,    p.crad,
                        p.vthermal,   p.hist,  p.stress,    p.cfdSphVec, p.dens,    p.pres,
                        p.dens0,      p.pres0, p.eint,      p.reactant,  p.oxygen,  p.active,
                        p.gpuNactive, p.norm,  p.nodeCoord, p.nodeWork,  p.nodeMass};
  for (int k = 0; k < 23; ++k) EXPECT_EQ(seen[k], arrays[k]) << "reference " << k + 1;
  // 24-36: the sums, 37 rsph, 38-41 momenta, 42 ascii, 43-47 speeds and count.
  const double* sums[] = {&s.bulk_air,      &s.kinetic_air,  &s.bulk_he,        &s.kinetic_he,
                          &s.soil_friction, &s.soil_damping, &s.soil_elastic,   &s.kinetic_soil,
                          &s.sph_plastic,   &s.sph_damping,  &s.sph_volumetric, &s.sph_deviatoric,
                          &s.kinetic_sph};
  for (int k = 0; k < 13; ++k) EXPECT_EQ(p.stepValues[k], sums[k]) << "reference " << k + 24;
  EXPECT_EQ(p.rsph, d.a.rsph);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(p.stepVectors[k], s.momentum[k]) << "reference " << k + 38;
  EXPECT_EQ(p.ascii, d.a.ascii);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(p.moreValues[k], &s.largest_speed[k]) << "reference " << k + 43;
  // The record carries the address of the global itself, so a limit written by the module
  // overwrites the kept one; the step must remember the old value to compare the two.
  EXPECT_EQ(p.globalReals, &rg(kParticleContactTimeStep));
  // 49-58: values.
  EXPECT_EQ(p.dt, 1e-6);
  EXPECT_EQ(p.globalReal, 2e-6);
  EXPECT_EQ(p.time, 0.5);
  EXPECT_EQ(p.stepCount, 1);
  EXPECT_EQ(p.globalInt1, 1);
  EXPECT_EQ(p.globalInt2, 1);
  EXPECT_EQ(p.stepValue, 0.25);
  EXPECT_EQ(p.globalInt3, 0);
  EXPECT_EQ(p.setting1, 900.0f);
  EXPECT_EQ(p.setting2, 800.0f);
}

TEST(ParticleDeviceHandOff, WhatTheStepTakesBack) {
  struct Row {
    const char* name;
    double kept;  // contact limit before the call
    int32_t contact_type;
    int32_t burn;
    double limit_after;
    double node_force_x, pforce, dimp;
  };
  const std::vector<Row> rows = {
      {"kept limit below the module's", 1e-7, 0, 0, 1e-7, 0.0, 0.0, 0.0},
      {"kept limit above the module's", 1e-6, 0, 0, 2e-7, 0.0, 0.0, 0.0},
      {"no kept limit: the module's", 0.0, 0, 0, 2e-7, 0.0, 0.0, 0.0},
      // Contact type 1: node forces (3, 4, 0) of magnitude 5 over dt = 1e-6.
      {"SPH face contact adds the node forces", 1e-7, 1, 0, 1e-7, 3.0, 5e-6, 0.0},
      {"and with a powder burn its impulses", 1e-7, 1, 1, 1e-7, 3.0, 5e-6, 5e-6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    GlobalsScope keep;
    Arrays d(2, 1, 1);
    d.idata[dint::kCollisions - 1] = 5;
    // One entry for each of the three particles, so the vector keeps its size and d.a.eint still
    // leads to these values.
    d.eint = {1.0f, 2.0f, 4.0f};
    d.leak = {0, 1, 0};
    // The HE particle: unburnt fraction 0.5 of energy 6 plus 1/2 m |v_det|^2
    // = 1/2 2 (1 + 4 + 4) = 9, reactant 1.5.
    float* ed = d.a.edet + 10;
    ed[0] = 1.0f;
    ed[1] = 2.0f;
    ed[2] = 2.0f;
    ed[3] = 6.0f;
    // Entry 12 is 5 x 2 + 2, the unburnt fraction of the third particle.
    d.a.cinit[12] = 0.5f;
    d.a.reactant[2] = 1.5f;
    rg(kTimeStep) = 1e-6;
    rg(kParticleContactTimeStep) = r.kept;
    ig(kParticleContactType) = r.contact_type;
    ig(kPowderBurnPresent) = r.burn;
    ig(kNewParticlesFlag) = 1;
    particle_device_step() = device_double;
    StepSums s;
    s.soil_friction = 2.0;
    particle_domain_gpu_path_(d.a, s, 0);
    // The smaller of the kept and the module's limit wins, except that a kept limit of zero means
    // none: 1e-6 against 2e-7 gives 2e-7, and so does 0 against 2e-7.
    EXPECT_DOUBLE_EQ(rg(kParticleContactTimeStep), r.limit_after);
    // 5 collisions from before plus the 7 of this call.
    EXPECT_EQ(d.idata[dint::kCollisions - 1], 12);
    EXPECT_EQ(ig(kNewParticlesFlag), 0);
    EXPECT_DOUBLE_EQ(d.node_force[0], r.node_force_x);
    EXPECT_NEAR(d.node_pforce[0], r.pforce, 1e-18);
    // sburn is single precision, so 5e-6 is met only to about 2e-13; the tolerance is wider than
    // for the double node_pforce above.
    EXPECT_NEAR(d.sburn[0], r.dimp, 1e-12);
    // Largest speeds of the kinds the domain holds (no soil, no SPH).
    EXPECT_EQ(d.rdata[dreal::kLargestSpeed - 1], 300.0f);
    EXPECT_EQ(d.rdata[dreal::kLargestSpeed], 400.0f);
    // The double reported 500 for soil, but the domain has no soil particles, so the entry keeps
    // its zero.
    EXPECT_EQ(d.rdata[dreal::kLargestSpeed + 1], 0.0f);
    // The module's sums and the host's gas sums (particle 2 is out of play).
    EXPECT_EQ(s.bulk_air, 10.0);
    EXPECT_EQ(s.kinetic_air, 20.0);
    // The 2.0 set before the call plus the 1.0 added by the double: the step does not clear the
    // cumulative sums.
    EXPECT_EQ(s.soil_friction, 3.0);
    EXPECT_DOUBLE_EQ(s.internal_air, 1.0);
    EXPECT_DOUBLE_EQ(s.internal_he, 4.0);
    // 0.5 x 15 + 1.5 = 9.
    EXPECT_DOUBLE_EQ(s.chemical_he, 0.5 * (6.0 + 9.0) + 1.5);
  }
}

// The burn time is read from a load curve, so these tests need the fixture that builds a model
// from a deck.
class ParticleProgressiveBurn : public BuildTest {};

TEST_F(ParticleProgressiveBurn, BurnsInPartsOfTheStepOverTheBurnTime) {
  // Curve 42 (internal 1): a burn time of 2 ms, so a step of 1 ms burns half.
  build_deck(
      "*KEYWORD\n*TIME\n0.01\n*CURVE\n        42       1.0       1.0\n"
      "                 0.0               0.002\n                 1.0               0.002\n"
      "*END\n");
  struct Row {
    const char* name;
    float lambda, tdet, vthermal;
    int32_t fdet;
    double lambda_after;
    int32_t active_after;
  };
  // The call below is at time 0.5, so a tdet of 0 is reached and one of 1 is not. The rows then
  // vary the other conditions one by one: heat, a pending detonation and the fraction left.
  const std::vector<Row> rows = {
      {"reached: burns half", 1.0f, 0.0f, 0.0f, 0, 0.5, 0},
      {"reached, half left: burns out", 0.5f, 0.0f, 0.0f, 0, 0.0, 1},
      {"hot before its time: burns", 1.0f, 1.0f, 1e9f, 0, 0.5, 0},
      {"not reached and cold: waits", 1.0f, 1.0f, 0.0f, 0, 1.0, 0},
      {"pending detonation: waits", 1.0f, 0.0f, 0.0f, 3, 1.0, 0},
      {"burnt: nothing left", 0.0f, 0.0f, 0.0f, 0, 0.0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    GlobalsScope keep;
    Arrays d(0, 1, 0);
    float* ci = d.a.cinit;
    ci[0] = 500.0f;  // ignition temperature
    ci[1] = 1.0f;    // burn-time curve
    ci[2] = r.lambda;
    ci[3] = 0.01f;  // radius before and after burning
    ci[4] = 0.03f;
    d.a.tdet[0] = r.tdet;
    d.a.vthermal[0] = r.vthermal;
    d.a.fdet[0] = r.fdet;
    d.a.edet[0] = 4.0f;  // velocity increment along x and energy
    d.a.edet[3] = 10.0f;
    d.a.velo[0] = 1.0f;
    d.a.eint[0] = 1.0f;
    const double burnt = r.lambda - r.lambda_after;
    // For the first row: internal energy 1, kinetic energy 1 and half of 10 + 16 make 15.
    // Afterwards the speed is 1 + 0.5 x 4 = 3 with kinetic energy 9, so the internal energy must
    // take up the remaining 6.
    const double e_after_expected = 1.0 + 0.5 * 2.0 * 1.0 + burnt * (10.0 + 0.5 * 2.0 * 16.0);
    particle_domain_progressive_burn_(d.a, 0.5, 1e-3);
    EXPECT_FLOAT_EQ(ci[2], r.lambda_after);
    // Activation marks the step in which the last part burns: the row that starts with nothing
    // left stays at 0.
    EXPECT_EQ(d.a.active[0], r.active_after);
    const double v = d.a.velo[0];
    EXPECT_FLOAT_EQ(v, 1.0f + burnt * 4.0f);
    EXPECT_NEAR(d.a.eint[0] + 0.5 * 2.0 * v * v, e_after_expected, 1e-5);
    EXPECT_EQ(d.idata[dint::kActivated - 1], burnt > 0.0 ? 1 : 0);
    // The radius goes linearly from 0.01 to 0.03 with the burnt fraction, 0.02 at half; it is
    // checked only where something burnt in this call.
    if (burnt > 0.0)
      EXPECT_FLOAT_EQ(d.a.rad[0],
                      static_cast<float>(0.01 * r.lambda_after + (1.0 - r.lambda_after) * 0.03));
    if (r.active_after == 1) EXPECT_EQ(d.a.edet[3], 0.0f);
  }
}

// ---- Kinetic temperature ---------------------------------------------------------------

TEST(ParticleKineticTemperature, MaxwellianAt300KelvinInSiAndMillimetreSecondTonne) {
  // Components of a Maxwellian at T have the variance R T / M.
  const double t = 300.0, sigma = std::sqrt(kGasConstant * t / kAirMolarMass);
  // The fixed seed makes the sample the same on each run with a given standard library.
  std::mt19937_64 generator(12345);
  std::normal_distribution<double> component(0.0, sigma);
  double sum = 0.0;
  const int n = 100000;
  // Three components for each of the n particles; dividing the sum by n, not 3 n, gives the mean
  // square speed 3 R T / M.
  for (int i = 0; i < 3 * n; ++i) {
    const double v = component(generator);
    sum += v * v;
  }
  const double v2 = sum / n;  // mean square speed in m^2/s^2
  // The scatter of the sample mean is about sqrt(2 / 300000), or 0.26 percent, so a tolerance of 2
  // percent leaves ample room.
  EXPECT_NEAR(kinetic_temperature(v2, 1.0), t, 0.02 * t);
  // mm/s: speeds 1000 times larger, the speed unit factor 1000.
  EXPECT_NEAR(kinetic_temperature(v2 * 1e6, 1000.0), kinetic_temperature(v2, 1.0), 1e-9 * t);
  // mm/ms is m/s.
  EXPECT_DOUBLE_EQ(kinetic_temperature(v2, 1.0, 0.029), 0.029 * v2 / 24.9435);
}

}  // namespace
