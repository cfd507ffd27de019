// Gas-pair collision, coordinate and momentum kernels of the particle
// module on the host device: the head-on pair worked out by hand, the pair
// impulse against the CPU particle step's collision to the bit, conservation
// of momentum and energy, non-mutual partners, afterburning below and above
// the threshold, speed limits, reflecting and open faces, and momenta.
#if !defined(KESTROM_DEVICE_CUDA)

#include <algorithm>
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

ParticlesParams gas_params(uint64_t air, uint64_t he) {
  ParticlesParams p{};
  p.numAir = air;
  p.numHe = he;
  p.start = ParticlesStartIndex{0, air, air + he, air + he};
  p.domainMin = float3{0.0f, 0.0f, 0.0f};
  p.domainMax = float3{1.0f, 1.0f, 1.0f};
  for (int32_t& m : p.faceModes) m = 1;
  return p;
}

// Host arrays of the gas-pair kernel and its run.
struct GasPair {
  std::vector<float4> x, v, force, flow, workPos, workVel;
  std::vector<uint32_t> reflected, state, collided;
  std::vector<int32_t> partner;
  std::vector<float> mass, reactant, oxygen, relrate, threshold, eint, eintNew, kinetic, xi;

  explicit GasPair(uint64_t n)
      : x(n), v(n), force(n, float4{0, 0, 0, 0}), flow(n, float4{0, 0, 0, 0}), workPos(n),
        workVel(n), reflected(n, 0u), state(n, 0u), collided(n, 0u), partner(n, -1), mass(n, 1),
        reactant(n, 0), oxygen(n, 0), relrate(n, 0), threshold(n, 0), eint(n, 0), eintNew(n, -7),
        kinetic(n, 0), xi(n, 0) {}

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
  EXPECT_EQ(g.eintNew[0], 0.0f);
  EXPECT_EQ(g.kinetic[0], 0.5f);
  // Impact time 0: the work positions stay.
  EXPECT_EQ(g.workPos[0].x, 0.45f);
  pdomain::PairImpulse r;
  const float pi[3] = {0.45f, 0.5f, 0.5f}, pj[3] = {0.6f, 0.5f, 0.5f};
  const float vi[3] = {1, 0, 0}, vj[3] = {-1, 0, 0}, vr[3] = {0, 0, 0};
  pdomain::pair_impulse(pi, pj, vi, vj, vr, 1, 1, 0, 0, 0, 0, r);
  EXPECT_EQ(r.impulse, -2.0f);
  EXPECT_EQ(r.n[0], -1.0f);
}

TEST_F(ParticleMotion, OverlappingPairsMatchTheCpuCollisionToTheBit) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-3.0f, 3.0f), pos(0.3f, 0.7f), pos2(0.0f, 0.05f),
      m(0.5f, 3.0f), k(0.0f, 2.0f), e(0.0f, 0.5f);
  int collisions = 0;
  for (int trial = 0; trial < 200; ++trial) {
    GasPair g(2);
    const float x0 = pos(rng), y0 = pos(rng), z0 = pos(rng);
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
    float xi[3] = {cpu.x[0].x, cpu.x[0].y, cpu.x[0].z}, xj[3] = {cpu.x[1].x, cpu.x[1].y, cpu.x[1].z};
    float vi[3] = {cpu.v[0].x, cpu.v[0].y, cpu.v[0].z}, vj[3] = {cpu.v[1].x, cpu.v[1].y, cpu.v[1].z};
    float ei = cpu.eint[0], ej = cpu.eint[1];
    const double vref[3] = {U.x, U.y, U.z};
    int32_t flag = 0;
    pdomain::particle_domain_collide_(xi, xj, vi, vj, cpu.v[0].w, cpu.v[1].w, ei, ej, cpu.xi[0],
                                      cpu.xi[1], vref, 0.0, flag);
    // The CPU step also asks for approach; the device search did that.
    float approach = 0;
    for (int a = 0; a < 3; ++a)
      approach += ((&cpu.v[1].x)[a] - (&cpu.v[0].x)[a]) * ((&cpu.x[1].x)[a] - (&cpu.x[0].x)[a]);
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
      pdomain::pair_impulse(pi, pj, vi, vj, vr, 1, 1, 0.5f, 0.0f, 0, 0, r);
      EXPECT_FLOAT_EQ(g.eintNew[1], r.ei + 0.15f) << c.what;
    } else {
      EXPECT_EQ(g.reactant[1], before.reactant[1]) << c.what;
      EXPECT_EQ(g.oxygen[0], before.oxygen[0]) << c.what;
    }
    EXPECT_EQ(g.collided[1], c.xi == 0.0f ? 1u : 0u) << c.what;
  }
  // A large release rate empties the reactant and the oxygen, never below 0.
  GasPair g = head_on(1.0f, -1.0f);
  g.eint = {0.0f, 0.5f};
  g.oxygen = {0.6f, 2.0f};
  g.reactant = {0.0f, 0.4f};
  g.relrate = {0.0f, 10.0f};
  g.run(gas_params(1, 1), 1e-3f, 1);
  EXPECT_EQ(g.reactant[1], 0.0f);
  EXPECT_EQ(g.oxygen[0], 0.0f);
}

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
      p.start = ParticlesStartIndex{0, 0, 0, 0};
    }
    p.faceModes[0] = c.modeXmin;
    std::vector<float4> x = {float4{c.x, 0.5f, 0.5f, 0.01f}}, v = {float4{c.vx, 0, 0, 2.0f}};
    DeviceArray<float4> dx(x), dv(v), momentum(1);
    DeviceArray<uint32_t> state(std::vector<uint32_t>{0u}), keys(1), idx(1);
    DeviceArray<float> speed(std::vector<float>{9.0f});
    kernelParticleHash(keys.get(), idx.get(), dx.get(), state.get(), 0, nullptr, p);
    kernelParticleUpdateCoordinates(state.get(), dx.get(), dv.get(), speed.get(), 1, nullptr, 0.1f,
                                    5.0f, 5.0f);
    kernelParticleEnergyMomentum(state.get(), dv.get(), momentum.get(), 1, nullptr);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    const float4 xa = dx.read()[0], va = dv.read()[0];
    EXPECT_NEAR(xa.x, c.xAfter, 1e-6f) << c.what;
    EXPECT_FLOAT_EQ(va.x, c.vAfter) << c.what;
    EXPECT_EQ(xa.w, 0.01f) << c.what;
    EXPECT_EQ(va.w, 2.0f) << c.what;
    EXPECT_EQ(state.read()[0], c.state) << c.what;
    EXPECT_FLOAT_EQ(speed.read()[0], std::min(std::fabs(c.vx), 5.0f)) << c.what;
    const float4 mom = momentum.read()[0];
    // A particle that left keeps its momentum in the sums, as on the CPU.
    EXPECT_FLOAT_EQ(mom.x, 2.0f * c.vAfter) << c.what;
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
  std::vector<float> reactant, oxygen, relrate, threshold;
  std::vector<float> soil;  // four rows of the soil particles (non-uniform soil)
  // SPH particles: pressure, 17 history rows, force accumulator, output,
  // stress (6 rows; empty for none) and the two SPH energies.
  // SPH density of the step (0: the sub part's table value is taken).
  std::vector<float> pressure, density, history, stress, sphA, sphB;
  std::vector<float4> accumulator, output;
  int32_t width = 4, airHe = 0;

  explicit VelocityStep(uint64_t n, uint64_t nsph = 0, int32_t slots = 4)
      : x(n),
        v(n),
        force(n, float4{0, 0, 0, 0}),
        flow(n, float4{0, 0, 0, 0}),
        reflected(n, 0u),
        state(n, 0u),
        collided(n, 0u),
        partner(n, -1),
        list(slots * n, -1),
        mass(n, 1),
        eint(n, 0),
        eintNew(n, -7),
        xi(n, 0),
        gasKinetic(n, 0),
        contKinetic(n, 0),
        elastic(n, 0),
        damping(n, 0),
        friction(n, 0),
        reactant(n, 0),
        oxygen(n, 0),
        relrate(n, 0),
        threshold(n, 0),
        pressure(nsph + 1, 0),
        density(nsph + 1, 0),
        history(17 * nsph + 1, 0),
        sphA(nsph + 1, 0),
        sphB(nsph + 1, 0),
        accumulator(nsph + 1, float4{0, 0, 0, 0}),
        output(nsph + 1, float4{-1, -1, -1, -1}),
        width(slots) {}

  void run(const ParticlesParams& p, float dtA, float dtB) {
    const uint64_t n = x.size();
    DeviceArray<float4> dx(x), dv(v), dF(force), dU(flow), dWP(x), dWV(v);
    DeviceArray<uint32_t> dRef(reflected), dState(state), dCol(collided);
    DeviceArray<int32_t> dPartner(partner), dList(list);
    DeviceArray<float> dMass(mass), dE(eint), dEN(eintNew), dXi(xi), dGK(gasKinetic);
    DeviceArray<float> dCK(contKinetic), dEl(elastic), dDa(damping), dFr(friction);
    DeviceArray<float> dReac(reactant), dOx(oxygen), dRel(relrate), dThr(threshold);
    DeviceArray<float> dPres(pressure), dDens(density), dHist(history), dSA(sphA), dSB(sphB);
    DeviceArray<float4> dAcc(accumulator), dOut(output);
    DeviceArray<float> dStress(stress.empty() ? std::vector<float>(1, 0.0f) : stress);
    std::vector<float> rows = soil.empty() ? std::vector<float>(4 * n, 0.0f) : soil;
    DeviceArray<float> dSoil(rows);
    const uint64_t ns = soil.size() / 4;
    const particles::VelArrays V{dRef.get(),  dState.get(), dCol.get(), dList.get(), dPartner.get(),
                                 dMass.get(), dWP.get(),    dWV.get(),  dF.get(),    dU.get()};
    const particles::GasArrays G{dReac.get(), dOx.get(), dRel.get(), dThr.get()};
    const particles::SoilArrays S{dSoil.get(), dSoil.get() + 3 * ns, dSoil.get() + ns,
                                  dSoil.get() + 2 * ns};
    const particles::SphArrays H{dPres.get(), dDens.get(), dPres.get(),
                                 dHist.get(), dAcc.get(),  dOut.get()};
    const particles::EnergyArrays E{dEl.get(), dDa.get(), dFr.get(), dSA.get(), dSB.get(),
                                    dE.get(),  dEN.get(), dGK.get(), dCK.get(), dXi.get()};
    DeviceArray<uint32_t> keys(1), idx(1);
    kernelParticleHash(keys.get(), idx.get(), dx.get(), dState.get(), 0, nullptr, p);
    kernelParticleApplyVelocity(dx.get(), dv.get(), dtA, dtB, airHe, width, n, V, G, S, H, E,
                                stress.empty() ? nullptr : dStress.get(), p, nullptr);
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
    reactant = dReac.read();
    oxygen = dOx.read();
    history = dHist.read();
    output = dOut.read();
    sphA = dSA.read();
    sphB = dSB.read();
  }
};

ParticlesParams soil_params(uint64_t air, uint64_t soil, bool uniform) {
  ParticlesParams p = gas_params(air, 0);
  p.numSoil = soil;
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
    s.list = {1, 0, -1, -1, -1, -1, -1, -1};
    if (!uniform) s.soil = {1e6f, 3e6f, 0, 0, 0, 0, 0, 0};
    const float dt = 1e-4f;
    s.run(soil_params(0, 2, uniform), dt, dt);
    EXPECT_NEAR(s.workVel[0].y, -5000.0f * dt, 1e-4f) << uniform;
    EXPECT_NEAR(s.workVel[1].y, 5000.0f * dt, 1e-4f) << uniform;
    EXPECT_EQ(s.workVel[0].x, 0.0f) << uniform;
    EXPECT_NEAR(s.elastic[0], 6.25f, 1e-3f) << uniform;
    EXPECT_NEAR(s.elastic[1], 6.25f, 1e-3f) << uniform;
    EXPECT_EQ(s.damping[0], 0.0f) << uniform;
    EXPECT_EQ(s.friction[0], 0.0f) << uniform;
    EXPECT_EQ(s.eintNew[0], 0.0f) << uniform;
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
  EXPECT_FLOAT_EQ(s.workVel[0].x, 2.0f);
  EXPECT_EQ(s.collided[0], 0u);
  EXPECT_FLOAT_EQ(s.gasKinetic[0], 0.5f * 2.0f * 4.0f);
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

// A domain of `gas` air particles, `soil` soil particles and `sph` SPH
// particles in one SPH sub part of smoothing length h, table density 1,
// speed value c and shear modulus G.
ParticlesParams mixed_params(uint64_t air, uint64_t he, uint64_t soil, uint64_t sph, float h,
                             float c = 0.0f, float shear = 0.0f, float fluid = 0.0f) {
  ParticlesParams p = gas_params(air, he);
  p.numSoil = soil;
  p.numSph = sph;
  p.start.sph = air + he + soil;
  p.uniformSoil = 1;
  p.soilStiffness = 1e6f;
  p.numSphParts = sph > 0 ? 1 : 0;
  p.sph[0].h = h;
  p.sph[0].density = 1.0f;
  p.sph[0].tableDensity = 1.0f;
  p.sph[0].speed = c;
  p.sph[0].shear = shear;
  p.sph[0].fluid = fluid;
  return p;
}

// Two SPH particles of one sub part, i at the origin side, j at +r along
// the direction d.
VelocityStep sph_pair(float r, const float d[3], float mi, float mj) {
  VelocityStep s(2, 2);
  s.x = {float4{0.5f, 0.5f, 0.5f, 0.01f},
         float4{0.5f + r * d[0], 0.5f + r * d[1], 0.5f + r * d[2], 0.01f}};
  s.v = {float4{0, 0, 0, mi}, float4{0, 0, 0, mj}};
  s.mass = {mi, mj};
  s.list = {1, 0, -1, -1, -1, -1, -1, -1};
  return s;
}

TEST_F(ParticleMotion, SphPairPressureForceOfTheCubicSpline) {
  // h = 1, r = 0.75: dW/dr = -(48 / pi) 0.25^2; equal pressures p and
  // density 1: P = -A 2 p, the force on i pushes it away from j with
  // 2 p m_i m_j |dW/dr|; the neighbour weight is 1 + 0.25.
  const float d[3] = {1.0f, 0.0f, 0.0f};
  VelocityStep s = sph_pair(0.75f, d, 2.0f, 3.0f);
  s.pressure = {5.0f, 5.0f, 0.0f};
  const float dt = 1e-3f;
  s.run(mixed_params(0, 0, 0, 2, 1.0f), dt, dt);
  const double slope = 48.0 / M_PI * 0.0625;
  const double force = 2.0 * 5.0 * 2.0 * 3.0 * slope;
  EXPECT_NEAR(s.workVel[0].x, -force * dt / 2.0, 1e-5 * force * dt / 2.0);
  EXPECT_NEAR(s.workVel[1].x, force * dt / 3.0, 1e-5 * force * dt / 3.0);
  EXPECT_EQ(s.workVel[0].y, 0.0f);
  EXPECT_FLOAT_EQ(s.output[0].w, 1.25f);
  EXPECT_EQ(s.output[0].x, 0.0f);
  // Equal pressures are not smoothed; no viscosity at rest.
  EXPECT_EQ(s.history[11 * 2 + 0], 0.0f);
  EXPECT_EQ(s.damping[0], 0.0f);
  EXPECT_EQ(s.eintNew[0], 0.0f);
}

TEST_F(ParticleMotion, SphPairTermsTakeEachParticlesOwnDensity) {
  // h = 1, r = 0.75 along x, m_i = 2, m_j = 3, table density 1, reference
  // density 4: A = m_i m_j dW/dr with dW/dr = -(48 / pi) 0.25^2, and with
  // the particles' SPH densities rho_i, rho_j (the table value where one is
  // 0) the force on i is -(V + P + S_x) with
  //   P = -A (p_i / rho_i^2 + p_j / rho_j^2),
  //   V = 0.05 c v_n / (rho_i + rho_j) A,
  //   S_x = 2 m_i m_j / max(rho_i, rho_j)^2 sigma_xx dW/dr.
  // The elastic energy keeps V0 = m / rho0.
  struct Case {
    const char* what;
    float rhoI, rhoJ, pi, pj, speed, vi, vj, sxx, shear;
  } cases[] = {
      {"pressure, densities below and above the table", 0.8f, 1.25f, 5.0f, 2.0f, 0, 0, 0, 0, 0},
      {"pressure, density 0 takes the table value", 0.0f, 1.25f, 5.0f, 2.0f, 0, 0, 0, 0, 0},
      {"viscosity of an approaching pair", 0.8f, 1.25f, 0.0f, 0.0f, 40.0f, 1.0f, -1.0f, 0, 0},
      {"stress of an elastic pair", 0.8f, 1.25f, 0.0f, 0.0f, 0, 0, 0, 6.0f, 10.0f},
      {"all three", 1.6f, 0.7f, 5.0f, -3.0f, 40.0f, 0.5f, -0.25f, -4.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float d[3] = {1.0f, 0.0f, 0.0f};
    const double mi = 2.0, mj = 3.0, dt = 1e-3;
    VelocityStep s = sph_pair(0.75f, d, float(mi), float(mj));
    s.v[0].x = c.vi;
    s.v[1].x = c.vj;
    s.pressure = {c.pi, c.pj, 0.0f};
    s.density = {c.rhoI, c.rhoJ, 0.0f};
    s.stress.assign(12, 0.0f);
    s.stress[0] = s.stress[1] = c.sxx;
    ParticlesParams p = mixed_params(0, 0, 0, 2, 1.0f, c.speed, c.shear);
    p.sph[0].density = 4.0f;
    s.run(p, float(dt), float(dt));

    const double ri = c.rhoI > 0.0f ? c.rhoI : 1.0, rj = c.rhoJ > 0.0f ? c.rhoJ : 1.0;
    const double slope = -48.0 / M_PI * 0.0625, A = mi * mj * slope;
    const double P = -A * (c.pi / (ri * ri) + c.pj / (rj * rj));
    const double V = 0.05 * c.speed * (double(c.vj) - c.vi) / (ri + rj) * A;
    const double rmax = std::max(ri, rj);
    const double S = c.shear > 0.0f ? 2.0 * mi * mj / (rmax * rmax) * c.sxx * slope : 0.0;
    const double fi = -(V + P + S);
    ASSERT_NE(fi, 0.0);
    // The velocity change to 1e-5, plus the float rounding of v + dv.
    EXPECT_NEAR(s.workVel[0].x - c.vi, fi * dt / mi,
                1e-5 * std::fabs(fi * dt / mi) + 2e-7 * std::fabs(c.vi));
    EXPECT_NEAR(s.workVel[1].x - c.vj, -fi * dt / mj,
                1e-5 * std::fabs(fi * dt / mj) + 2e-7 * std::fabs(c.vj));
    EXPECT_EQ(s.workVel[0].y, 0.0f);
    if (c.shear > 0.0f) {
      // sigma_vm^2 = 1.5 sigma_xx^2, V0 = m_i / 4.
      const double energy = mi / 4.0 * 1.5 * c.sxx * c.sxx / (6.0 * c.shear);
      EXPECT_NEAR(s.elastic[0], energy, 1e-6 * energy);
    }
  }
}

TEST_F(ParticleMotion, SphPairForcesAreEqualAndOpposite) {
  // Pressure, viscosity (approaching pair) and stress (elastic and fluid
  // sub parts) at distances inside and outside h / 2, along a skew line:
  // the two forces cancel to float rounding, so the momentum is kept.
  struct Case {
    const char* what;
    float r, shear, fluid;
  } cases[] = {
      {"pressure and viscosity, q > 1/2", 0.8f, 0.0f, 0.0f},
      {"pressure and viscosity, q < 1/2", 0.3f, 0.0f, 0.0f},
      {"elastic stress", 0.6f, 1e3f, 0.0f},
      {"fluid stress", 0.45f, 0.0f, 1.0f},
  };
  const float len = std::sqrt(1.0f + 4.0f + 9.0f);
  const float d[3] = {1.0f / len, -2.0f / len, 3.0f / len};
  for (const Case& c : cases) {
    VelocityStep s = sph_pair(c.r * 0.2f, d, 1.5f, 0.5f);
    s.v[0] = float4{0.3f, -0.4f, 0.9f, 1.5f};
    s.v[1] = float4{-0.6f, 0.8f, -1.2f, 0.5f};
    s.pressure = {7.0f, 2.0f, 0.0f};
    s.stress = {1.0f, -2.0f, 3.0f, 0.5f, -0.25f, 0.75f, 2.0f, 1.0f, -1.0f, 0.1f, 0.2f, 0.3f};
    const float dt = 1e-3f;
    s.run(mixed_params(0, 0, 0, 2, 0.2f, 40.0f, c.shear, c.fluid), dt, dt);
    double p[3], f[3];
    const float4 v0[2] = {float4{0.3f, -0.4f, 0.9f, 1.5f}, float4{-0.6f, 0.8f, -1.2f, 0.5f}};
    for (int a = 0; a < 3; ++a) {
      const double dv0 = (&s.workVel[0].x)[a] - (&v0[0].x)[a];
      const double dv1 = (&s.workVel[1].x)[a] - (&v0[1].x)[a];
      p[a] = 1.5 * dv0 + 0.5 * dv1;
      f[a] = std::fabs(1.5 * dv0);
    }
    const double scale = std::max({f[0], f[1], f[2]});
    EXPECT_GT(scale, 0.0) << c.what;
    for (int a = 0; a < 3; ++a) EXPECT_LT(std::fabs(p[a]), 1e-5 * scale) << c.what << " " << a;
    // Approaching: the viscous term takes energy into damping.
    EXPECT_GT(s.damping[0], 0.0f) << c.what;
    EXPECT_FLOAT_EQ(s.damping[0], s.damping[1]) << c.what;
    // Unequal pressures are smoothed towards each other.
    EXPECT_LT(s.history[11 * 2 + 0], 0.0f) << c.what;
    EXPECT_GT(s.history[11 * 2 + 1], 0.0f) << c.what;
  }
}

TEST_F(ParticleMotion, UniformPressureGivesNoNetForceInside) {
  // A 3 x 3 x 3 lattice of spacing 0.5 at uniform pressure, h = 1: every
  // neighbour of the centre particle has its mirror image, so the pressure
  // forces cancel; a single neighbour's force is of order 2 p m^2 |dW/dr|.
  const uint64_t n = 27;
  VelocityStep s(n, n, 26);
  for (uint64_t k = 0; k < n; ++k) {
    const float ox = 0.5f * static_cast<float>(k % 3), oy = 0.5f * static_cast<float>(k / 3 % 3);
    const float oz = 0.5f * static_cast<float>(k / 9);
    s.x[k] = float4{0.25f + ox, 0.25f + oy, 0.25f + oz, 0.01f};
    s.v[k] = float4{0, 0, 0, 1};
  }
  const uint64_t centre = 13;
  int32_t slot = 0;
  for (uint64_t k = 0; k < n; ++k)
    if (k != centre) s.list[static_cast<uint64_t>(slot++) * n + centre] = static_cast<int32_t>(k);
  s.pressure.assign(n + 1, 100.0f);
  s.run(mixed_params(0, 0, 0, n, 1.0f), 1e-3f, 1e-3f);
  const double single = 2.0 * 100.0 * (48.0 / M_PI) * 0.25 * 1e-3;  // dv of one face neighbour
  for (float c : {s.workVel[centre].x, s.workVel[centre].y, s.workVel[centre].z})
    EXPECT_LT(std::fabs(c), 1e-5 * single);
  // Weight 1 + 6 (0.5) + 12 (1 - sqrt(0.5)) + 8 (1 - sqrt(0.75)).
  const double w = 1.0 + 3.0 + 12.0 * (1.0 - std::sqrt(0.5)) + 8.0 * (1.0 - std::sqrt(0.75));
  EXPECT_NEAR(s.output[centre].w, w, 1e-5);
}

TEST_F(ParticleMotion, SphEnergiesFromStressAndHistory) {
  // One elastic SPH particle of mass 2, reference density 4 (V0 = 0.5),
  // G = 10: sigma_vm^2 = 1.5 (1 + 4 + 9) + 3 (0.25 + 0 + 1) = 24.75.
  const float d[3] = {1.0f, 0.0f, 0.0f};
  VelocityStep s = sph_pair(5.0f, d, 2.0f, 2.0f);
  s.x[1].x = 0.9f;  // outside h
  s.list = {-1, -1, -1, -1, -1, -1, -1, -1};
  s.stress = {1.0f, 0.0f, 2.0f, 0.0f, -3.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
  s.history[10 * 2 + 0] = 6.0f;   // value 11
  s.history[14 * 2 + 0] = -2.0f;  // value 15
  s.force[0] = float4{4.0f, 0.0f, 0.0f, 0.0f};
  s.accumulator[0] = float4{1.0f, 0.0f, 0.0f, 0.0f};
  ParticlesParams p = mixed_params(0, 0, 0, 2, 0.1f, 0.0f, 10.0f);
  p.sph[0].density = 4.0f;
  s.run(p, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(s.elastic[0], 0.5f * 24.75f / 60.0f);
  EXPECT_FLOAT_EQ(s.sphA[0], 3.0f);
  EXPECT_FLOAT_EQ(s.sphB[0], -1.0f);
  // External force minus the accumulator: (4 - 1) 0.5 / 2.
  EXPECT_FLOAT_EQ(s.workVel[0].x, 0.75f);
  EXPECT_FLOAT_EQ(s.contKinetic[0], 0.5f * 2.0f * 0.75f * 0.75f);
  EXPECT_FLOAT_EQ(s.output[0].w, 1.0f);
}

TEST_F(ParticleMotion, GasMeetsSphThatCountsFourTimesItsMass) {
  // Air (mass 1, speed 2) hits an SPH particle of mass 0.5, which collides
  // as 2: elastic, the air leaves with (1 - 2) / 3 * 2; the SPH particle
  // takes no collision force, only the flags.
  VelocityStep s(2, 1);
  s.x = {float4{0.45f, 0.5f, 0.5f, 0.05f}, float4{0.6f, 0.5f, 0.5f, 0.2f}};
  s.v = {float4{2, 0, 0, 1}, float4{0, 0, 0, 0.5f}};
  s.mass = {1.0f, 0.5f};
  s.partner = {1, 0};
  s.run(mixed_params(1, 0, 0, 1, 0.05f), 1e-3f, 1e-3f);
  EXPECT_NEAR(s.workVel[0].x, -2.0f / 3.0f, 1e-5f);
  EXPECT_EQ(s.workVel[1].x, 0.0f);
  EXPECT_EQ(s.collided, (std::vector<uint32_t>{1u, 1u}));
  EXPECT_EQ(s.reflected, (std::vector<uint32_t>{1u, 1u}));
}

TEST_F(ParticleMotion, AfterburningOnlyWithACollisionInEveryVariant) {
  // HE particle 1 and air particle 0 as a mutual pair, with soil and SPH
  // particles far away for the mixed masks; each variant with gas: a
  // separating pair (xi 1, J > 0) gets no energy and consumes nothing, an
  // approaching one burns 0.15 with reactant and oxygen held at 0 or above.
  for (int mask : {1, 3, 5, 7}) {
    for (int uniform : {0, 1}) {
      for (bool approaching : {false, true}) {
        const uint64_t soil = (mask & 2) != 0 ? 1 : 0, sph = (mask & 4) != 0 ? 1 : 0;
        const uint64_t n = 2 + soil + sph;
        VelocityStep s(n, sph);
        s.x[0] = float4{0.45f, 0.5f, 0.5f, 0.1f};
        s.x[1] = float4{0.6f, 0.5f, 0.5f, 0.1f};
        const float va = approaching ? 1.0f : -1.0f;
        s.v[0] = float4{va, 0, 0, 1};
        s.v[1] = float4{-va, 0, 0, 1};
        for (uint64_t k = 2; k < n; ++k) {
          s.x[k] = float4{0.1f, 0.1f, 0.2f * static_cast<float>(k), 0.01f};
          s.v[k] = float4{0, 0, 0, 1};
        }
        s.partner[0] = 1;
        s.partner[1] = 0;
        s.xi[0] = s.xi[1] = approaching ? 0.0f : 1.0f;
        s.eint[1] = 0.5f;
        s.threshold[1] = 0.1f;
        s.oxygen = std::vector<float>(n, 0.0f);
        s.oxygen[0] = 0.6f;
        s.oxygen[1] = 2.0f;
        s.reactant[1] = 0.4f;
        s.relrate[1] = approaching ? 0.5f : 10.0f;
        s.airHe = 1;
        ParticlesParams p = mixed_params(1, 1, soil, sph, 0.05f);
        p.uniformSoil = uniform;
        if (uniform == 0 && soil > 0) s.soil = {1e6f, 0.0f, 0.0f, 0.0f};
        ASSERT_EQ(particles::velocity_mask(p), mask);
        s.run(p, 1e-3f, 1e-3f);
        const std::string what = "mask " + std::to_string(mask) + " uniform " +
                                 std::to_string(uniform) + (approaching ? " approaching" : "");
        if (approaching) {
          EXPECT_FLOAT_EQ(s.reactant[1], 0.25f) << what;
          EXPECT_FLOAT_EQ(s.oxygen[0], 0.3f) << what;
          EXPECT_EQ(s.collided[1], 1u) << what;
          pdomain::PairImpulse r;
          const float pi[3] = {0.6f, 0.5f, 0.5f}, pj[3] = {0.45f, 0.5f, 0.5f};
          const float vi[3] = {-va, 0, 0}, vj[3] = {va, 0, 0}, vr[3] = {0, 0, 0};
          pdomain::pair_impulse(pi, pj, vi, vj, vr, 1, 1, 0.5f, 0.0f, 0, 0, r);
          EXPECT_FLOAT_EQ(s.eintNew[1], r.ei + 0.15f) << what;
        } else {
          EXPECT_EQ(s.reactant[1], 0.4f) << what;
          EXPECT_EQ(s.oxygen[0], 0.6f) << what;
          EXPECT_EQ(s.collided[1], 0u) << what;
          EXPECT_EQ(s.eintNew[1], 0.5f) << what;
          EXPECT_EQ(s.eintNew[0], 0.0f) << what;
        }
        EXPECT_GE(s.reactant[1], 0.0f) << what;
        EXPECT_GE(s.oxygen[0], 0.0f) << what;
      }
    }
  }
}

}  // namespace

#endif
