// Gas-pair collision, coordinate and momentum kernels of the particle
// module on the host device: the head-on pair worked out by hand, the pair
// impulse against the CPU particle step's collision to the bit, conservation
// of momentum and energy, non-mutual partners, afterburning below and above
// the threshold, speed limits, reflecting and open faces, and momenta.
#if !defined(KESTROM_DEVICE_CUDA)

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gpu/kernel_particles.h"
#include "gpu/kernel_test_support.h"
#include "gpu/particle_motion_bodies.h"
#include "particles/domain/particle_collide.h"

namespace {

using ParticleMotion = GpuLayerTest;

// Box and layout shared by the tests: a unit cube with the air particles first and the HE
// particles after them. The last two start indices both equal air + he, so those ranges begin at
// the end and stay empty until a caller changes them, as soil_params does.
ParticlesParams gas_params(uint64_t air, uint64_t he) {
  ParticlesParams p{};
  p.numAir = air;
  p.numHe = he;
  p.start = ParticlesStartIndex{0, air, air + he, air + he};
  p.domainMin = float3{0.0f, 0.0f, 0.0f};
  p.domainMax = float3{1.0f, 1.0f, 1.0f};
  // Mode 1 turns a gas particle back and holds an SPH particle on the face.
  // CoordinatesMoveAndMeetTheFaces sets face 0 to 2 to open it.
  for (int32_t& m : p.faceModes) m = 1;
  return p;
}

// Host arrays of the gas-pair kernel and its run.
struct GasPair {
  std::vector<float4> x, v, force, flow, workPos, workVel;
  std::vector<uint32_t> reflected, state, collided;
  std::vector<int32_t> partner;
  std::vector<float> mass, reactant, oxygen, relrate, threshold, eint, eintNew, kinetic, xi;

  // The -7 in eintNew is a marker no energy can produce, so a test can tell "not written" from
  // "written as 0". A partner of -1 means none. The mass array stays at 1 even where a test puts
  // other masses in v.w.
  explicit GasPair(uint64_t n)
      : x(n), v(n), force(n, float4{0, 0, 0, 0}), flow(n, float4{0, 0, 0, 0}), workPos(n),
        workVel(n), reflected(n, 0u), state(n, 0u), collided(n, 0u), partner(n, -1), mass(n, 1),
        reactant(n, 0), oxygen(n, 0), relrate(n, 0), threshold(n, 0), eint(n, 0), eintNew(n, -7),
        kinetic(n, 0), xi(n, 0) {}

  // Runs the gas-pair kernel alone. The work arrays start as copies of x and v, standing for the
  // result of a free-flight step. The inputs x, v and eint are left as they were, but reactant and
  // oxygen are overwritten, so a second run would start from the burnt values.
  void run(const ParticlesParams& p, float dtA, int32_t airHe) {
    const uint64_t n = x.size();
    workPos = x;
    workVel = v;
    DeviceArray<float4> dx(x), dv(v), dF(force), dU(flow), dWP(workPos), dWV(workVel);
    DeviceArray<uint32_t> dRef(reflected), dState(state), dCol(collided);
    DeviceArray<int32_t> dPartner(partner), dList(std::vector<int32_t>(n, -1));
    DeviceArray<float> dMass(mass), dReac(reactant), dOx(oxygen), dRel(relrate), dThr(threshold);
    DeviceArray<float> dE(eint), dEN(eintNew), dK(kinetic), dXi(xi);
    const particles::VelArrays V{dRef.get(),  dState.get(), dCol.get(), dList.get(), dPartner.get(),
                                 dMass.get(), dWP.get(),    dWV.get(),  dF.get(),    dU.get()};
    const particles::GasArrays G{dReac.get(), dOx.get(), dRel.get(), dThr.get()};
    const particles::EnergyArrays E{nullptr,  nullptr,  nullptr, nullptr,  nullptr,
                                    dE.get(), dEN.get(), dK.get(), nullptr, dXi.get()};
    ParticlesParams copy = p;
    // The hash launch copies the block to the constant memory.
    DeviceArray<uint32_t> keys(n), idx(n);
    // This has to come before the gas kernel, whose own argument list has no parameter block.
    kernelParticleHash(keys.get(), idx.get(), dx.get(), dState.get(), 0, nullptr, copy);
    kernelParticleVelocityGas(V, G, E, dx.get(), dv.get(), dtA, airHe, n, nullptr);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    workPos = dWP.read();
    workVel = dWV.read();
    collided = dCol.read();
    reactant = dReac.read();
    oxygen = dOx.read();
    eintNew = dEN.read();
    kinetic = dK.read();
  }
};

// Two particles overlapping on the x axis, i at the left.
GasPair head_on(float vi, float vj) {
  GasPair g(2);
  // The centres are 0.15 apart and the radii in w add up to 0.2, so the pair overlaps by 0.05. The
  // w of v is the mass.
  g.x = {float4{0.45f, 0.5f, 0.5f, 0.1f}, float4{0.6f, 0.5f, 0.5f, 0.1f}};
  g.v = {float4{vi, 0, 0, 1}, float4{vj, 0, 0, 1}};
  g.partner = {1, 0};
  return g;
}

TEST_F(ParticleMotion, HeadOnPairExchangesItsVelocities) {
  // Mass 1, xi 0, no internal energy, no flow: P = 0, Q = 2, J = -2.
  GasPair g = head_on(1.0f, -1.0f);
  g.run(gas_params(2, 0), 1e-3f, 0);
  EXPECT_EQ(g.workVel[0].x, -1.0f);
  EXPECT_EQ(g.workVel[1].x, 1.0f);
  EXPECT_EQ(g.workVel[0].w, 1.0f);
  EXPECT_EQ(g.collided[0], 1u);
  // Zero and not the -7 marker: the collision branch did write the new internal energy.
  EXPECT_EQ(g.eintNew[0], 0.0f);
  EXPECT_EQ(g.kinetic[0], 0.5f);
  // Impact time 0: the work positions stay.
  EXPECT_EQ(g.workPos[0].x, 0.45f);
  pdomain::PairImpulse r;
  const float pi[3] = {0.45f, 0.5f, 0.5f}, pj[3] = {0.6f, 0.5f, 0.5f};
  const float vi[3] = {1, 0, 0}, vj[3] = {-1, 0, 0}, vr[3] = {0, 0, 0};
  // The normal points from j to i, here (0.45 - 0.6) / 0.15 = -1. With J = -2 and mass 1, particle
  // i gets 1 - (-2)(-1) = -1 and particle j gets -1 + (-2)(-1) = 1, the exchange checked above.
  pdomain::pair_impulse(pi, pj, vi, vj, vr, 1, 1, 0, 0, 0, 0, r);
  EXPECT_EQ(r.impulse, -2.0f);
  EXPECT_EQ(r.n[0], -1.0f);
}

TEST_F(ParticleMotion, OverlappingPairsMatchTheCpuCollisionToTheBit) {
  // The fixed seed repeats the same trials from run to run, so a failing trial number can be
  // reproduced with the same standard library.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-3.0f, 3.0f), pos(0.3f, 0.7f), pos2(0.0f, 0.05f),
      m(0.5f, 3.0f), k(0.0f, 2.0f), e(0.0f, 0.5f);
  int collisions = 0;
  for (int trial = 0; trial < 200; ++trial) {
    GasPair g(2);
    const float x0 = pos(rng), y0 = pos(rng), z0 = pos(rng);
    // Offsets of up to 0.05 per axis keep the centres at most 0.05 * sqrt(3) = 0.087 apart, below
    // the radius sum of 0.1, so every trial overlaps. Positions stay between 0.3 and 0.75, well
    // away from the faces.
    g.x = {float4{x0, y0, z0, 0.05f},
           float4{x0 + pos2(rng), y0 + pos2(rng), z0 + pos2(rng), 0.05f}};
    g.v = {float4{u(rng), u(rng), u(rng), m(rng)}, float4{u(rng), u(rng), u(rng), m(rng)}};
    g.partner = {1, 0};
    g.eint = {e(rng), e(rng)};
    g.xi = {k(rng), k(rng)};
    // The device adds the impulse to v, the CPU step to v - U: bitwise equal
    // without a flow velocity, within rounding with one.
    const bool still = trial % 2 == 0;
    const float4 U = still ? float4{0, 0, 0, 0} : float4{u(rng), u(rng), u(rng), 0};
    g.flow = {U, U};
    GasPair cpu = g;
    g.run(gas_params(2, 0), 1e-3f, 0);
    // Local copies, because the CPU step updates velocities and energies in place; the checks
    // below compare the device results with these same variables.
    float xi[3] = {cpu.x[0].x, cpu.x[0].y, cpu.x[0].z}, xj[3] = {cpu.x[1].x, cpu.x[1].y, cpu.x[1].z};
    float vi[3] = {cpu.v[0].x, cpu.v[0].y, cpu.v[0].z}, vj[3] = {cpu.v[1].x, cpu.v[1].y, cpu.v[1].z};
    float ei = cpu.eint[0], ej = cpu.eint[1];
    const double vref[3] = {U.x, U.y, U.z};
    int32_t flag = 0;
    pdomain::particle_domain_collide_(xi, xj, vi, vj, cpu.v[0].w, cpu.v[1].w, ei, ej, cpu.xi[0],
                                      cpu.xi[1], vref, 0.0, flag);
    // The CPU step also asks for approach; the device search did that.
    float approach = 0;
    // Dot product of relative velocity and relative position, negative while the distance shrinks.
    // The head-on pair would give (-1 - 1) * (0.6 - 0.45) = -0.3. Indexing from x stops at z and
    // so leaves out w, which holds mass or radius.
    for (int a = 0; a < 3; ++a)
      approach += ((&cpu.v[1].x)[a] - (&cpu.v[0].x)[a]) * ((&cpu.x[1].x)[a] - (&cpu.x[0].x)[a]);
    // The partners were set by hand, so the device kernel may collide a separating pair that the
    // CPU step turns down; such trials can't be compared.
    if (approach >= 0) continue;
    EXPECT_EQ(g.collided[0] == 1u, flag == 1) << trial;
    if (flag != 1) continue;
    ++collisions;
    EXPECT_EQ(g.eintNew[0], ei) << trial;
    EXPECT_EQ(g.eintNew[1], ej) << trial;
    for (int a = 0; a < 3; ++a) {
      const float di = (&g.workVel[0].x)[a], dj = (&g.workVel[1].x)[a];
      if (still) {
        EXPECT_EQ(di, vi[a]) << trial;
        EXPECT_EQ(dj, vj[a]) << trial;
      } else {
        // The tolerance grows with the velocities involved and never drops below 5e-6, since
        // adding and removing U rounds differently on the two sides.
        EXPECT_NEAR(di, vi[a], 1e-6f * (1.0f + std::fabs(vi[a]) + std::fabs(U.x) + 4.0f)) << trial;
        EXPECT_NEAR(dj, vj[a], 1e-6f * (1.0f + std::fabs(vj[a]) + std::fabs(U.x) + 4.0f)) << trial;
      }
    }
    // Momentum and translational plus internal energy are kept.
    const float mi = g.v[0].w, mj = g.v[1].w;
    for (int a = 0; a < 3; ++a) {
      const float before = mi * (&g.v[0].x)[a] + mj * (&g.v[1].x)[a];
      const float after = mi * (&g.workVel[0].x)[a] + mj * (&g.workVel[1].x)[a];
      EXPECT_NEAR(after, before, 1e-4f * (1.0f + std::fabs(before))) << trial;
    }
  }
  // Guards against an empty pass: without it the test would succeed even if every trial were
  // skipped by the two continue lines.
  EXPECT_GT(collisions, 20);
}

TEST_F(ParticleMotion, OnlyMutualUnreflectedPartnersCollide) {
  struct Case {
    const char* what;
    int32_t partnerOfJ;
    uint32_t reflectedJ;
    uint32_t stateI;
  } cases[] = {
      {"partner does not name it back", -1, 0, 0},
      {"partner was reflected", 0, 1, 0},
      {"inactive particle keeps its energy", 0, 0, 1},
  };
  // Each case spoils one condition of an otherwise valid head-on collision, so a failure points at
  // that condition.
  for (const Case& c : cases) {
    GasPair g = head_on(1.0f, -1.0f);
    g.partner[1] = c.partnerOfJ;
    g.reflected[1] = c.reflectedJ;
    g.state[0] = c.stateI;
    g.eint[0] = 0.25f;
    g.run(gas_params(2, 0), 1e-3f, 0);
    EXPECT_EQ(g.collided[0], 0u) << c.what;
    // The velocity kernel's free-flight result stands.
    EXPECT_EQ(g.workVel[0].x, 1.0f) << c.what;
    // An inactive particle has its old energy of 0.25 carried over to eintNew. An active one
    // without a collision keeps the -7 marker, because this kernel writes nothing for it.
    EXPECT_EQ(g.eintNew[0], c.stateI != 0 ? 0.25f : -7.0f) << c.what;
  }
}

TEST_F(ParticleMotion, AfterburningNeedsTheThresholdAndACollision) {
  // HE particle 1 meets air particle 0 with internal energy 0.5. Without xi
  // every impulse is a collision; with xi 1 a separating pair gets J > 0.
  struct Case {
    const char* what;
    float threshold;
    float vAir, vHe, xi;
    bool burns;
  } cases[] = {
      {"above the threshold", 0.1f, 1.0f, -1.0f, 0.0f, true},
      {"below the threshold", 0.9f, 1.0f, -1.0f, 0.0f, false},
      {"no collision", 0.1f, -1.0f, 1.0f, 1.0f, false},
  };
  for (const Case& c : cases) {
    GasPair g = head_on(c.vAir, c.vHe);
    g.xi = {c.xi, c.xi};
    g.eint = {0.0f, 0.5f};
    g.threshold = {0.0f, c.threshold};
    // The oxygen slot has two meanings: for the air particle it is the stock of 0.6, for the HE
    // particle the oxygen used per unit of reactant, 2.
    g.oxygen = {0.6f, 2.0f};
    g.reactant = {0.0f, 0.4f};
    g.relrate = {0.0f, 0.5f};
    const GasPair before = g;
    g.run(gas_params(1, 1), 1e-3f, 1);
    // dE = 0.5 min(0.4, 0.6 / 2) = 0.15; reactant 0.4 - 0.15 = 0.25, the air
    // oxygen 0.6 - 0.15 * 2 = 0.3 (kept at 0 or above).
    if (c.burns) {
      EXPECT_FLOAT_EQ(g.reactant[1], 0.25f) << c.what;
      EXPECT_FLOAT_EQ(g.oxygen[0], 0.3f) << c.what;
      pdomain::PairImpulse r;
      const float pi[3] = {0.6f, 0.5f, 0.5f}, pj[3] = {0.45f, 0.5f, 0.5f};
      const float vi[3] = {c.vHe, 0, 0}, vj[3] = {c.vAir, 0, 0}, vr[3] = {0, 0, 0};
      // The HE particle takes the role of i here, so r.ei is its internal energy after the impulse
      // alone. The burnt 0.15 must come on top of that.
      pdomain::pair_impulse(pi, pj, vi, vj, vr, 1, 1, 0.5f, 0.0f, 0, 0, r);
      EXPECT_FLOAT_EQ(g.eintNew[1], r.ei + 0.15f) << c.what;
    } else {
      EXPECT_EQ(g.reactant[1], before.reactant[1]) << c.what;
      EXPECT_EQ(g.oxygen[0], before.oxygen[0]) << c.what;
    }
    // In these cases xi = 0 marks the pairs that collide. The one below the threshold still counts
    // as a collision although nothing burns.
    EXPECT_EQ(g.collided[1], c.xi == 0.0f ? 1u : 0u) << c.what;
  }
  // A large release rate empties the reactant and the oxygen, never below 0.
  GasPair g = head_on(1.0f, -1.0f);
  g.eint = {0.0f, 0.5f};
  g.oxygen = {0.6f, 2.0f};
  g.reactant = {0.0f, 0.4f};
  // The unlimited release would be 10 * min(0.4, 0.6 / 2) = 3, more than either stock can supply.
  g.relrate = {0.0f, 10.0f};
  g.run(gas_params(1, 1), 1e-3f, 1);
  EXPECT_EQ(g.reactant[1], 0.0f);
  EXPECT_EQ(g.oxygen[0], 0.0f);
}

// One particle's start and its expected end after a step of 0.1 along x. A state of 1 means that
// it left through an open face. For the speed limit, 8 is cut to 5 before the move, so x ends at
// 0.5 + 5 * 0.1 = 1.0, on the far face but still active.
struct MoveCase {
  const char* what;
  bool sph;
  float x, vx;
  int32_t modeXmin;
  float xAfter, vAfter;
  uint32_t state;
};

TEST_F(ParticleMotion, CoordinatesMoveAndMeetTheFaces) {
  // dt 0.1 in the unit box.
  const MoveCase cases[] = {
      {"free flight", false, 0.5f, 1.0f, 1, 0.6f, 1.0f, 0},
      {"reflected at x-min", false, 0.1f, -2.0f, 1, 0.1f, 2.0f, 0},
      {"SPH held on x-min", true, 0.1f, -2.0f, 1, 0.0f, 0.0f, 0},
      {"open x-min", false, 0.1f, -2.0f, 2, -0.1f, -2.0f, 1},
      {"speed limit 5", false, 0.5f, 8.0f, 1, 1.0f, 5.0f, 0},
  };
  for (const MoveCase& c : cases) {
    ParticlesParams p = gas_params(1, 0);
    if (c.sph) {
      p.numAir = 0;
      p.numSph = 1;
      // With the air count at 0 and the SPH range starting at 0, particle 0 is treated as SPH
      // instead of gas.
      p.start = ParticlesStartIndex{0, 0, 0, 0};
    }
    p.faceModes[0] = c.modeXmin;
    std::vector<float4> x = {float4{c.x, 0.5f, 0.5f, 0.01f}}, v = {float4{c.vx, 0, 0, 2.0f}};
    DeviceArray<float4> dx(x), dv(v), momentum(1);
    DeviceArray<uint32_t> state(std::vector<uint32_t>{0u}), keys(1), idx(1);
    // Starts at 9, which no case expects, so the check on speed proves that the kernel wrote it.
    DeviceArray<float> speed(std::vector<float>{9.0f});
    kernelParticleHash(keys.get(), idx.get(), dx.get(), state.get(), 0, nullptr, p);
    kernelParticleUpdateCoordinates(state.get(), dx.get(), dv.get(), speed.get(), 1, nullptr, 0.1f,
                                    5.0f, 5.0f);
    // Must follow the coordinate update, as it reads the state and velocity which that kernel has
    // just changed.
    kernelParticleEnergyMomentum(state.get(), dv.get(), momentum.get(), 1, nullptr);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    const float4 xa = dx.read()[0], va = dv.read()[0];
    EXPECT_NEAR(xa.x, c.xAfter, 1e-6f) << c.what;
    EXPECT_FLOAT_EQ(va.x, c.vAfter) << c.what;
    EXPECT_EQ(xa.w, 0.01f) << c.what;
    EXPECT_EQ(va.w, 2.0f) << c.what;
    EXPECT_EQ(state.read()[0], c.state) << c.what;
    // The speed is taken after the limit but before the face acts: the SPH particle held on x-min
    // ends with velocity 0 and still reports 2.
    EXPECT_FLOAT_EQ(speed.read()[0], std::min(std::fabs(c.vx), 5.0f)) << c.what;
    const float4 mom = momentum.read()[0];
    // Mass 2 times the final velocity, but zero for a particle that has left the domain.
    EXPECT_FLOAT_EQ(mom.x, c.state == 0 ? 2.0f * c.vAfter : 0.0f) << c.what;
    EXPECT_EQ(mom.w, 0.0f) << c.what;
  }
}

// One velocity step of a small domain: the velocity kernel and the gas-pair
// collision through the launcher.
struct VelocityStep {
  std::vector<float4> x, v, force, flow, workPos, workVel;
  std::vector<uint32_t> reflected, state, collided;
  std::vector<int32_t> partner, list;
  std::vector<float> mass, eint, eintNew, xi, gasKinetic, contKinetic, elastic, damping, friction;
  std::vector<float> soil;  // four rows of the soil particles (non-uniform soil)
  // Contact entries per particle. The constructor sizes list for 4, so a larger width needs a
  // longer list.
  int32_t width = 4;

  explicit VelocityStep(uint64_t n)
      : x(n), v(n), force(n, float4{0, 0, 0, 0}), flow(n, float4{0, 0, 0, 0}), reflected(n, 0u),
        state(n, 0u), collided(n, 0u), partner(n, -1), list(4 * n, -1), mass(n, 1), eint(n, 0),
        eintNew(n, -7), xi(n, 0), gasKinetic(n, 0), contKinetic(n, 0), elastic(n, 0),
        damping(n, 0), friction(n, 0) {}

  void run(const ParticlesParams& p, float dtA, float dtB) {
    const uint64_t n = x.size();
    DeviceArray<float4> dx(x), dv(v), dF(force), dU(flow), dWP(x), dWV(v);
    DeviceArray<uint32_t> dRef(reflected), dState(state), dCol(collided);
    DeviceArray<int32_t> dPartner(partner), dList(list);
    DeviceArray<float> dMass(mass), dE(eint), dEN(eintNew), dXi(xi), dGK(gasKinetic);
    DeviceArray<float> dCK(contKinetic), dEl(elastic), dDa(damping), dFr(friction);
    DeviceArray<float> zero(std::vector<float>(n, 0.0f));
    // Without soil rows a zero buffer is uploaded and ns is 0, so the four row pointers below
    // coincide at its start. With two soil particles ns is 2 and the rows start at 0, 2, 4 and 6.
    std::vector<float> rows = soil.empty() ? std::vector<float>(4 * n, 0.0f) : soil;
    DeviceArray<float> dSoil(rows);
    const uint64_t ns = soil.size() / 4;
    const particles::VelArrays V{dRef.get(),  dState.get(), dCol.get(), dList.get(), dPartner.get(),
                                 dMass.get(), dWP.get(),    dWV.get(),  dF.get(),    dU.get()};
    const particles::GasArrays G{zero.get(), zero.get(), zero.get(), zero.get()};
    // The rows are not passed in storage order: first, fourth, second, third.
    const particles::SoilArrays S{dSoil.get(), dSoil.get() + 3 * ns, dSoil.get() + ns,
                                  dSoil.get() + 2 * ns};
    const particles::EnergyArrays E{dEl.get(),  dDa.get(), dFr.get(), nullptr,  nullptr,
                                    dE.get(),   dEN.get(), dGK.get(), dCK.get(), dXi.get()};
    DeviceArray<uint32_t> keys(1), idx(1);
    kernelParticleHash(keys.get(), idx.get(), dx.get(), dState.get(), 0, nullptr, p);
    kernelParticleApplyVelocity(dx.get(), dv.get(), dtA, dtB, 0, width, n, V, G, S, E, p,
                                nullptr);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    workPos = dWP.read();
    workVel = dWV.read();
    collided = dCol.read();
    reflected = dRef.read();
    eintNew = dEN.read();
    gasKinetic = dGK.read();
    contKinetic = dCK.read();
    elastic = dEl.read();
    damping = dDa.read();
    friction = dFr.read();
  }
};

ParticlesParams soil_params(uint64_t air, uint64_t soil, bool uniform) {
  ParticlesParams p = gas_params(air, 0);
  p.numSoil = soil;
  // Soil lies between the gas and the SPH range, so the SPH start has to move behind it. For one
  // air and one soil particle it becomes 2.
  p.start.sph = air + soil;
  p.uniformSoil = uniform ? 1 : 0;
  p.soilStiffness = 1e6f;
  return p;
}

TEST_F(ParticleMotion, SoilPairPushesApartAlongTheLineOfCentres) {
  // k = 1e6, no friction or damping, radii 0.01 at 0.015: overlap 0.005,
  // force 5000 on each, elastic energy 0.25 * 0.005 * 5000 each; the same
  // constants per particle give the same.
  for (bool uniform : {true, false}) {
    VelocityStep s(2);
    s.x = {float4{0.5f, 0.5f, 0.5f, 0.01f}, float4{0.5f, 0.515f, 0.5f, 0.01f}};
    s.v = {float4{0, 0, 0, 1}, float4{0, 0, 0, 1}};
    // The list is stored by rows of n: entry k of particle i is at k * n + i. The first row
    // therefore gives particle 0 the neighbour 1 and particle 1 the neighbour 0.
    s.list = {1, 0, -1, -1, -1, -1, -1, -1};
    // Stiffnesses 1e6 and 3e6 must give the same 5000 on both particles as the uniform run, so the
    // pair is expected to act with the softer value, not with a mean.
    if (!uniform) s.soil = {1e6f, 3e6f, 0, 0, 0, 0, 0, 0};
    const float dt = 1e-4f;
    s.run(soil_params(0, 2, uniform), dt, dt);
    EXPECT_NEAR(s.workVel[0].y, -5000.0f * dt, 1e-4f) << uniform;
    EXPECT_NEAR(s.workVel[1].y, 5000.0f * dt, 1e-4f) << uniform;
    EXPECT_EQ(s.workVel[0].x, 0.0f) << uniform;
    // Each particle books half of the spring energy: 0.5 * 1e6 * 0.005 * 0.005 = 12.5 for the
    // pair, 6.25 each.
    EXPECT_NEAR(s.elastic[0], 6.25f, 1e-3f) << uniform;
    EXPECT_NEAR(s.elastic[1], 6.25f, 1e-3f) << uniform;
    EXPECT_EQ(s.damping[0], 0.0f) << uniform;
    EXPECT_EQ(s.friction[0], 0.0f) << uniform;
    EXPECT_EQ(s.eintNew[0], 0.0f) << uniform;
    // Speed 0.5 after the step gives 0.5 * 1 * 0.25 = 0.125. Soil energy is booked in contKinetic,
    // gas energy in gasKinetic.
    EXPECT_NEAR(s.contKinetic[0], 0.5f * 0.25f, 1e-4f) << uniform;
  }
}

TEST_F(ParticleMotion, FreeFlightWithoutAMutualPartner) {
  // Gas particle 0 names 1, which names nobody: v + F dt / m.
  VelocityStep s(2);
  s.x = {float4{0.45f, 0.5f, 0.5f, 0.1f}, float4{0.6f, 0.5f, 0.5f, 0.1f}};
  s.v = {float4{1, 0, 0, 2}, float4{-1, 0, 0, 2}};
  s.mass = {2, 2};
  s.partner = {1, -1};
  s.force = {float4{4, 0, 0, 0}, float4{0, 0, 0, 0}};
  s.eint = {0.3f, 0.0f};
  s.run(gas_params(2, 0), 0.5f, 0.5f);
  // 1 + 4 * 0.5 / 2 = 2, the force acting over the whole step.
  EXPECT_FLOAT_EQ(s.workVel[0].x, 2.0f);
  EXPECT_EQ(s.collided[0], 0u);
  EXPECT_FLOAT_EQ(s.gasKinetic[0], 0.5f * 2.0f * 4.0f);
  // The full step carries the old energy over for an active particle without a collision, unlike
  // the gas-pair kernel run alone, which leaves the marker.
  EXPECT_EQ(s.eintNew[0], 0.3f);
  EXPECT_EQ(s.workPos[0].x, 0.45f);
}

TEST_F(ParticleMotion, GasMeetsSoilWithTheImpulseOfThePair) {
  // Air particle 0 (mass 1) hits soil particle 1 (mass 3) head-on: momentum
  // is kept, both are flagged as collided and reflected.
  VelocityStep s(2);
  s.x = {float4{0.45f, 0.5f, 0.5f, 0.05f}, float4{0.6f, 0.5f, 0.5f, 0.2f}};
  s.v = {float4{2, 0, 0, 1}, float4{0, 0, 0, 3}};
  s.mass = {1, 3};
  // Gas and soil meet through the partner slots; the contact list stays at -1 throughout.
  s.partner = {1, 0};
  s.run(soil_params(1, 1, true), 1e-3f, 1e-3f);
  EXPECT_NEAR(s.workVel[0].x * 1.0f + s.workVel[1].x * 3.0f, 2.0f, 1e-5f);
  EXPECT_LT(s.workVel[0].x, 0.0f);
  EXPECT_GT(s.workVel[1].x, 0.0f);
  // Elastic (xi 0, no internal energy): 1 -> -1/2 * 2, 3 -> 1.
  EXPECT_NEAR(s.workVel[0].x, -1.0f, 1e-5f);
  EXPECT_NEAR(s.workVel[1].x, 1.0f, 1e-5f);
  EXPECT_EQ(s.collided, (std::vector<uint32_t>{1u, 1u}));
  EXPECT_EQ(s.reflected, (std::vector<uint32_t>{1u, 1u}));
}

TEST_F(ParticleMotion, SphDomainsAreRefused) {
  ParticlesParams p = gas_params(0, 0);
  p.numSph = 1;
  VelocityStep s(1);
  s.x = {float4{0.5f, 0.5f, 0.5f, 0.1f}};
  s.v = {float4{0, 0, 0, 1}};
  // Capturing has to begin before the run, since the refusal is reported on standard output during
  // it.
  testing::internal::CaptureStdout();
  s.run(p, 1e-3f, 1e-3f);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("SPH"), std::string::npos);
  EXPECT_TRUE(getPendingTermination());
  // The termination request outlives this test's objects, so it is cleared here to keep it from
  // reaching tests that run later in the same process.
  setPendingTermination(false);
}

}  // namespace

#endif
