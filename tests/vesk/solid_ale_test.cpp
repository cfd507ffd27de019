// The Solid Nerivald-ALE sums and updates against known answers: the lattice
// matrix and free-surface indicator, the Shepard density, a linear velocity
// field's strain and volume rates, the reference velocity's switches, the
// group penalty's reach, the diffusion of failed particles, the explosive
// burn and JWL pressure, the time step, the step-1 and step-2 removals, the
// history stride of a window shorter than the arrays, the rotation of a
// prestressed block, and a launch equal to its body in a plain loop.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "gpu/launch_fixture.h"
#include "solid_ale_bodies.h"
#include "solid_ale_integration_bodies.h"
#include "solid_ale_material_bodies.h"
#include "stress_bodies.h"
#include "vesk.h"
#include "vesk/vesk_test_support.h"
#include "vesk_solid_ale.h"

namespace {

using vesk_test::Vec4;
using R3 = vesk::Real3<double>;
using R4 = vesk::Real4<double>;

// Particles in one grid cell that holds them all (sorted order = host
// order), with the arrays the sums read.
struct Cloud {
  std::vector<R4> x, v;
  std::vector<double> rho, V, p, u, c, history;
  std::vector<R4> sd, so;
  std::vector<uint32_t> status, parts, index;
  std::vector<double> props = std::vector<double>(61 * 2, 0.0);
  std::vector<uint32_t> start{0}, end{0};
  SPHParams_d params{};

  Cloud() {
    const double origin[3] = {-50, -50, -50}, size[3] = {100, 100, 100};
    const uint32_t counts[3] = {1, 1, 1};
    params = vesk_test::grid<double>(origin, size, counts, 1);
    params.smoothing_ratio = 1.3;
    params.history_count = 4;
    for (int k = 0; k < 2; ++k) {
      props[61 * k + 0] = 1000;
      props[61 * k + 5] = 1.0;
      props[61 * k + 6] = 2.0;
      props[61 * k + 58] = k + 1;  // interaction group of the part
    }
  }
  void add(std::array<double, 3> at, std::array<double, 3> vel, double h, double m, double r,
           uint32_t part = 1) {
    x.push_back(R4{at[0], at[1], at[2], h});
    v.push_back(R4{vel[0], vel[1], vel[2], m});
    rho.push_back(r);
    V.push_back(m / r);
    p.push_back(0), u.push_back(0), c.push_back(10);
    sd.push_back(R4{0, 0, 0, 0}), so.push_back(R4{0, 0, 0, 0});
    for (int k = 0; k < 4; ++k) history.push_back(0);
    status.push_back(0), parts.push_back(part);
    index.push_back(static_cast<uint32_t>(index.size()));
    end[0] = n();
  }
  uint32_t n() const { return static_cast<uint32_t>(x.size()); }
  vesk::ale::AleSet<double> set() const {
    return {status.data(), x.data(),     v.data(),   rho.data(),  parts.data(),
            index.data(),  start.data(), end.data(), props.data()};
  }
  vesk::ale::MaterialSet<double> material() const {
    return {V.data(), sd.data(), so.data(), history.data(), p.data(), u.data(), c.data(), 4};
  }
};

// A regular lattice of nx^3 particles of spacing dx, h = 1.3 dx.
Cloud lattice(int nx, double dx, std::array<std::array<double, 3>, 3> gradient = {}) {
  Cloud s;
  for (int k = 0; k < nx; ++k)
    for (int j = 0; j < nx; ++j)
      for (int i = 0; i < nx; ++i) {
        const std::array<double, 3> at{(i + 0.5) * dx, (j + 0.5) * dx, (k + 0.5) * dx};
        std::array<double, 3> v{};
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) v[a] += gradient[a][b] * at[b];
        s.add(at, v, 1.3 * dx, 1000 * dx * dx * dx, 1000);
      }
  return s;
}

// The sums of the first evaluation, body by body in plain loops.
struct Sums {
  std::vector<R3> diag, off;
  std::vector<double> lambda;
  std::vector<R4> shift, xsph, normal, rate_d, rate_o, spin, reference;
};
Sums first_evaluation(const Cloud& s) {
  const uint32_t n = s.n();
  Sums r;
  r.diag.resize(n), r.off.resize(n), r.lambda.resize(n);
  r.shift.resize(n), r.xsph.resize(n), r.normal.resize(n), r.rate_d.resize(n);
  r.rate_o.resize(n), r.spin.resize(n), r.reference = s.v;
  const auto set = s.set();
  for (uint32_t i = 0; i < n; ++i)
    vesk::ale::renormalisation_body<double, 3, false>(
        i, set, s.params, {r.diag.data(), r.off.data(), r.lambda.data(), 0});
  std::vector<R3> inverse_d = r.diag, inverse_o = r.off;
  for (uint32_t i = 0; i < n; ++i) {
    vesk::eigen_symmetric_body<double>(inverse_d[i], inverse_o[i], r.lambda[i], 3);
    vesk::inverse_symmetric_body<double, 3>(inverse_d[i], inverse_o[i]);
  }
  for (uint32_t i = 0; i < n; ++i)
    vesk::ale::shifting_body<double, 3, false>(
        i, set, s.params, false,
        {inverse_d.data(), inverse_o.data(), r.shift.data(), r.xsph.data(), r.normal.data(),
         r.rate_d.data(), r.rate_o.data(), r.spin.data(), 0});
  const vesk::ale::VelrefIn<double> in{s.status.data(),
                                       r.shift.data(),
                                       r.xsph.data(),
                                       r.normal.data(),
                                       s.v.data(),
                                       s.x.data(),
                                       r.lambda.data(),
                                       r.rate_d.data(),
                                       r.rate_o.data(),
                                       s.c.data(),
                                       s.props.data(),
                                       s.parts.data(),
                                       0};
  for (uint32_t i = 0; i < n; ++i) vesk::ale::velref_body<double>(i, in, r.reference.data());
  return r;
}

bool interior(int i, int j, int k, int nx) {
  return i >= 3 && j >= 3 && k >= 3 && i < nx - 3 && j < nx - 3 && k < nx - 3;
}

// A regular lattice at h = 1.3 dx: inside L = I within 2e-2, the smallest
// eigenvalue above 0.75 and the Shepard density rho within 1e-3; on the top
// layer the eigenvalue is below 0.75.
TEST(SolidAle, LatticeMatrixFreeSurfaceAndShepardDensity) {
  const int nx = 9;
  const Cloud s = lattice(nx, 0.1);
  const Sums r = first_evaluation(s);
  for (int k = 0; k < nx; ++k)
    for (int j = 0; j < nx; ++j)
      for (int i = 0; i < nx; ++i) {
        const int p = (k * nx + j) * nx + i;
        if (interior(i, j, k, nx)) {
          const double got[6] = {r.diag[p].x, r.diag[p].y, r.diag[p].z,
                                 r.off[p].x,  r.off[p].y,  r.off[p].z};
          for (int c = 0; c < 6; ++c) EXPECT_NEAR(got[c], c < 3 ? 1.0 : 0.0, 2e-2) << p;
          EXPECT_GT(r.lambda[p], 0.75) << p;
          EXPECT_NEAR(r.reference[p].w, 1000.0, 1.0) << p;
        }
        if (k == nx - 1) EXPECT_LT(r.lambda[p], 0.75) << p;
      }
}

// A linear velocity field v = A x: inside, the strain rate is the symmetric
// part of A (2 %) and the volume rate V div v.
TEST(SolidAle, LinearVelocityFieldStrainAndVolumeRate) {
  const int nx = 9;
  const std::array<std::array<double, 3>, 3> A{
      {{1.0, 0.4, 0.0}, {0.0, -0.5, 0.2}, {0.3, 0.0, 2.0}}};
  Cloud s = lattice(nx, 0.1, A);
  const Sums r = first_evaluation(s);
  const uint32_t n = s.n();
  std::vector<R4> force(n), diffusion_d(n), diffusion_o(n);
  std::vector<double> aux(n), energy(n), dissipated(n), volume(n);
  const vesk::ale::MomentumOut<double> out{force.data(),
                                           aux.data(),
                                           energy.data(),
                                           dissipated.data(),
                                           volume.data(),
                                           r.rate_d.data(),
                                           r.rate_o.data(),
                                           diffusion_d.data(),
                                           diffusion_o.data(),
                                           nullptr,
                                           n,
                                           -1,
                                           0};
  for (uint32_t i = 0; i < n; ++i)
    vesk::ale::momentum_body<double, 3, false>(i, s.set(), s.material(), s.params, 1e-4, out);
  const double div = A[0][0] + A[1][1] + A[2][2];
  const double scale = 2.0;  // the largest rate: the tolerances are relative to it
  for (int k = 3; k < nx - 3; ++k)
    for (int j = 3; j < nx - 3; ++j)
      for (int i = 3; i < nx - 3; ++i) {
        const int p = (k * nx + j) * nx + i;
        EXPECT_NEAR(r.rate_d[p].x, A[0][0], 0.02 * scale) << p;
        EXPECT_NEAR(r.rate_d[p].y, A[1][1], 0.02 * scale) << p;
        EXPECT_NEAR(r.rate_d[p].z, A[2][2], 0.02 * scale) << p;
        EXPECT_NEAR(r.rate_o[p].x, 0.5 * (A[0][1] + A[1][0]), 0.02 * scale) << p;
        EXPECT_NEAR(r.rate_o[p].y, 0.5 * (A[1][2] + A[2][1]), 0.02 * scale) << p;
        EXPECT_NEAR(r.rate_o[p].z, 0.5 * (A[0][2] + A[2][0]), 0.02 * scale) << p;
        EXPECT_NEAR(r.spin[p].x, 0.5 * (A[0][1] - A[1][0]), 0.02 * scale) << p;
        EXPECT_NEAR(volume[p], s.V[p] * div, 0.02 * s.V[p] * div) << p;
      }
}

// The reference velocity's switches: shifting coefficient 0, a strain rate
// below the threshold and a free-surface particle with no normal give the
// velocity itself, bit for bit.
TEST(SolidAle, ReferenceVelocityIsTheVelocityWhenShiftingIsOff) {
  struct Case {
    const char* name;
    double C, rate, lambda, normal;
  } cases[] = {
      {"coefficient 0", 0.0, 10.0, 1.0, 1.0},
      {"strain rate below threshold", 5.0, 1e-12, 1.0, 1.0},
      {"surface without normal", 5.0, 10.0, 0.5, 0.0},
  };
  for (const Case& t : cases) {
    const uint32_t status = 0, part = 1;
    std::vector<double> props(61, 0.0);
    props[57] = t.C;
    const R4 v{1.25, -3.5, 0.75, 2.0}, x{0, 0, 0, 0.1};
    const R4 shift{3, 4, 5, 2000}, xsph{0.5, 0.5, 0.5, 0}, normal{t.normal, 0, 0, 2};
    const R4 rd{t.rate, 0, 0, t.rate / 3}, ro{0, 0, 0, 0};
    const double lambda = t.lambda, c = 100;
    R4 out{};
    vesk::ale::velref_body<double>(
        0, {&status, &shift, &xsph, &normal, &v, &x, &lambda, &rd, &ro, &c, props.data(), &part, 0},
        &out);
    EXPECT_EQ(std::memcmp(&out, &v, 3 * sizeof(double)), 0) << t.name;
    EXPECT_EQ(out.w, 1000.0) << t.name;  // the Shepard density 2000 / 2
  }
}

// Two particles of different groups under group_contact_mode 1: just
// beyond h / kappa no force; just inside, a repulsion along x_ij.
TEST(SolidAle, GroupPenaltyActsOnlyWithinTheInitialSpacing) {
  for (double gap : {1.001, 0.999}) {
    Cloud s;
    s.props[4] = 1.0;
    const double h = 0.13, reach = h / 1.3;
    s.add({0, 0, 0}, {0, 0, 0}, h, 1.0, 1000, 1);
    s.add({gap * reach, 0, 0}, {0, 0, 0}, h, 1.0, 1000, 2);
    std::vector<R4> force(2), dd(2), od(2), rates(2, R4{0, 0, 0, 0});
    std::vector<double> aux(2), energy(2), dissipated(2), volume(2);
    const vesk::ale::MomentumOut<double> out{force.data(),
                                             aux.data(),
                                             energy.data(),
                                             dissipated.data(),
                                             volume.data(),
                                             rates.data(),
                                             rates.data(),
                                             dd.data(),
                                             od.data(),
                                             nullptr,
                                             2,
                                             -1,
                                             0};
    vesk::ale::momentum_body<double, 3, false>(0, s.set(), s.material(), s.params, 1e-5, out);
    if (gap > 1) {
      EXPECT_EQ(force[0].x, 0.0);
    } else {
      EXPECT_LT(force[0].x, 0.0);  // particle 0 is pushed away from particle 1
    }
    EXPECT_EQ(force[0].y, 0.0);
  }
}

// A failed particle (damage 1) gives and receives no stress diffusion; an
// intact pair with beta < 0 does.
TEST(SolidAle, FailedParticleTakesNoDiffusion) {
  for (double damage : {0.0, 1.0}) {
    Cloud s;
    s.props[6] = -0.1;  // diffusion coefficient 0.1
    s.add({0, 0, 0}, {0, 0, 0}, 0.13, 1.0, 1000);
    s.add({0.1, 0, 0}, {0, 0, 0}, 0.13, 1.0, 1000);
    s.sd[1] = R4{1e6, 0, 0, 0};
    s.history[4 * 1 + 2] = damage;
    std::vector<R4> force(2), dd(2), od(2), rates(2, R4{0, 0, 0, 0});
    std::vector<double> aux(2), energy(2), dissipated(2), volume(2);
    const vesk::ale::MomentumOut<double> out{force.data(),
                                             aux.data(),
                                             energy.data(),
                                             dissipated.data(),
                                             volume.data(),
                                             rates.data(),
                                             rates.data(),
                                             dd.data(),
                                             od.data(),
                                             nullptr,
                                             2,
                                             -1,
                                             0};
    vesk::ale::momentum_body<double, 3, false>(0, s.set(), s.material(), s.params, 1e-5, out);
    if (damage >= 1) {
      EXPECT_EQ(dd[0].x, 0.0);
    } else {
      EXPECT_GT(dd[0].x, 0.0);  // toward the neighbour's larger stress
    }
  }
}

// The explosive equations of state: burn fraction 0.0009 is stored as 0,
// 0.96 as 1 under the programmed burn (40); the JWL pressure of TNT at
// V = 1 with rho0 e = 7 GPa is 8.3837 GPa once burnt (two-phase form 4).
TEST(SolidAle, ExplosiveBurnAndJwlPressure) {
  std::vector<double> pr(61, 0.0);
  pr[0] = 1630, pr[1] = 1630.0 * 2000 * 2000, pr[3] = -1e15;
  pr[10] = 371.2e9, pr[11] = 3.231e9, pr[12] = 4.15, pr[13] = 0.95, pr[14] = 0.3;
  pr[16] = 6930;  // detonation velocity
  std::vector<double> table(4, 0.0);
  const vesk::solid::History<double> hist{table.data(), 1, 0, 0};
  const vesk::solid::Block<double> block{0, 0.4, 2.5};
  const auto run = [&](int id, double fraction_wanted) {
    pr[9] = id;
    vesk::solid::Point<double> q{1630, 7e9 / 1630, 0, 0, 0.02, 0, {}, {}};
    table[2] = 0;
    // t + span - t_light = F h / 2 / D.
    const double t = fraction_wanted * 0.01 / 6930;
    vesk::ale::ale_eos<vesk::solid::EosPass::kMaterial>(pr.data(), q, hist, block, 0.0, 0.0, t, t);
    return std::pair<double, double>{table[2], q.p};
  };
  EXPECT_EQ(run(40, 0.0009).first, 0.0);
  EXPECT_EQ(run(40, 0.96).first, 1.0);
  const auto burnt = run(4, 0.6);
  EXPECT_EQ(burnt.first, 1.0);
  EXPECT_NEAR(burnt.second, 8.3837e9, 1e5);
}

// The time step: zero force leaves the sound-speed limit alone; a force
// limit 0.25 sqrt(h m / |F|), which has the dimension of a time.
TEST(SolidAle, TimeStepLimits) {
  std::vector<double> pr(61, 0.0);
  pr[5] = 1.0;
  const R4 x{0, 0, 0, 0.01}, v{0, 0, 0, 2.0}, xsph{0, 0, 0, 0};
  const double c = 1000;
  const double dt1 = 0.3 * 0.01 / (2.2 * 1000);
  EXPECT_DOUBLE_EQ(vesk::ale::ale_time_step(x, v, xsph, c, 0.0, R4{0, 0, 0, 0}, pr.data()), dt1);
  const R4 F{3e9, 4e9, 0, 0};  // |F| = 5e9 N
  EXPECT_DOUBLE_EQ(vesk::ale::ale_time_step(x, v, xsph, c, 0.0, F, pr.data()),
                   0.25 * std::sqrt(0.01 * 2.0 / 5e9));
  // The reactive explosive's burn limit: the larger of ΔFmax·h/cf and
  // ΔFmax/(1.5·Gb·p^bp).
  pr[30] = 12, pr[44] = 1e5, pr[50] = 0.3, pr[51] = 1e5, pr[53] = 1;
  EXPECT_DOUBLE_EQ(vesk::ale::ale_time_step(x, v, xsph, c, 100.0, R4{0, 0, 0, 0}, pr.data()),
                   0.3 * 0.01 / 1e5);
  EXPECT_DOUBLE_EQ(vesk::ale::ale_time_step(x, v, xsph, c, 10.0, R4{0, 0, 0, 0}, pr.data()),
                   0.3 / (1.5 * 1e5 * 10.0));
  pr[53] = 0;
  EXPECT_DOUBLE_EQ(vesk::ale::ale_time_step(x, v, xsph, c, 10.0, R4{0, 0, 0, 0}, pr.data()),
                   std::min(dt1, 0.3 / 1.5e5));
}

// Arrays of one integration step over n particles, all at rest.
struct StepArrays {
  uint32_t n;
  std::vector<uint32_t> status, parts;
  std::vector<R4> x, v, v0, s1, s2, rates, reference, external;
  std::vector<double> rho, rho0, e, e0, p, c, V, V0, dV, dm, dE, det, history, props, dt;
  explicit StepArrays(uint32_t count, uint32_t history_slots = 4)
      : n(count),
        status(n, 0),
        parts(n, 1),
        x(n, R4{0, 0, 0, 0.1}),
        v(n, R4{0, 0, 0, 1.0}),
        v0(n),
        s1(n),
        s2(n),
        rates(n, R4{0, 0, 0, 0}),
        reference(n, R4{0, 0, 0, 0}),
        external(n, R4{0, 0, 0, 0}),
        rho(n, 1000),
        rho0(n),
        e(n, 0),
        e0(n),
        p(n),
        c(n),
        V(n, 1e-3),
        V0(n),
        dV(n, 0),
        dm(n, 0),
        dE(n, 0),
        det(n, 1e15),
        history(history_slots * n, 0),
        props(61, 0.0),
        dt(n, 0) {
    props[0] = 1000, props[1] = 1000.0 * 1500 * 1500, props[9] = 0, props[30] = 8;
  }
  vesk::ale::AleStep<double> view() {
    return {status.data(),    x.data(),
            v.data(),         v0.data(),
            rho.data(),       rho0.data(),
            s1.data(),        s2.data(),
            e.data(),         e0.data(),
            p.data(),         c.data(),
            V.data(),         V0.data(),
            dV.data(),        rates.data(),
            dm.data(),        dE.data(),
            det.data(),       parts.data(),
            history.data(),   props.data(),
            reference.data(), external.data(),
            dt.data(),        n};
  }
};

SPHParams_d step_params() {
  SPHParams_d p{};
  p.density_ratio_min = 0.4, p.density_ratio_max = 2.5, p.history_count = 4;
  p.boundary_min_x = p.boundary_min_y = p.boundary_min_z = -10;
  p.boundary_max_x = p.boundary_max_y = p.boundary_max_z = 10;
  return p;
}

// Step 1 removes a particle whose volume became 0 with the Volume message;
// a mass rate is reported and dropped in step 1 and removes the particle in
// step 2.
TEST(SolidAle, StepRemovals) {
  const SPHParams_d p = step_params();
  {
    StepArrays a(1);
    a.dV[0] = -2.0;  // V + dt'/2 dV = 0
    testing::internal::CaptureStdout();
    vesk::ale::ale_step1_body<double, 3>(0, a.view(), p, 1e-3, 1e-3, 0.0);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(a.status[0], 1u);
    EXPECT_NE(said.find("eroded in step 1 for suspicious Volume"), std::string::npos) << said;
  }
  {
    StepArrays a(1);
    a.dm[0] = 0.5;
    testing::internal::CaptureStdout();
    vesk::ale::ale_step1_body<double, 3>(0, a.view(), p, 1e-3, 1e-3, 0.0);
    EXPECT_EQ(a.status[0], 0u);
    EXPECT_EQ(a.v[0].w, 1.0);  // the mass is kept
    vesk::ale::ale_step2_body<double, 3>(0, a.view(), p, 1e-3, 1e-3);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(a.status[0], 1u);
    EXPECT_EQ(a.v[0].w, 1.0);
    EXPECT_NE(said.find("Mass Variation step 1"), std::string::npos) << said;
    EXPECT_NE(said.find("Mass Variation step 2"), std::string::npos) << said;
  }
}

// Step 1 with the Gruneisen equation of state in tension below p_min: with
// a damage time t (slot 15) D grows by 0.5·(p/p_min)^slot 16·Δt′/t and the
// particle keeps its pressure; D reaching 1 fails it in tension at ρ0 with
// V = m/ρ0; without a damage time it fails at once; the fluid takes none.
TEST(SolidAle, StepOneTensileDamageOfTheGruneisenForm) {
  SPHParams_d p = step_params();
  p.state_slot = 4;
  struct Case {
    double model, time, exponent, expected;  // expected D after one step
  };
  const double ratio = 2.25e7 / 1e7;  // p/p_min of a 1 % stretch
  for (const Case& k : {Case{1, 1e-2, 0, 0.05}, Case{1, 1e-2, 2, 0.05 * ratio * ratio},
                        Case{1, 0, 0, 1}, Case{8, 1e-2, 0, 0}, Case{1, 1e-4, 0, 1}}) {
    StepArrays a(1, 4);
    a.props[30] = k.model, a.props[9] = 1, a.props[3] = -1e7;
    a.props[10] = 1.5, a.props[15] = k.time, a.props[16] = k.exponent;
    a.rho[0] = 990, a.V[0] = 1.0 / 990;
    vesk::ale::ale_step1_body<double, 3>(0, a.view(), p, 1e-3, 1e-3, 0.0);
    EXPECT_NEAR(a.history[2], k.expected, 1e-12) << k.model << " " << k.time << " " << k.exponent;
    if (k.expected >= 1) {
      EXPECT_EQ(a.history[3], 2.0) << k.time;
      EXPECT_EQ(a.p[0], 0.0) << k.time;
      EXPECT_EQ(a.rho[0], 1000.0) << k.time;
      EXPECT_DOUBLE_EQ(a.V[0], 1.0 / 1000) << k.time;
    } else {
      EXPECT_EQ(a.history[3], 0.0) << k.time;
      EXPECT_NEAR(a.p[0], -2.25e7, 1e-6 * 2.25e7) << k.time;
    }
  }
}

// With a window of m particles shorter than the arrays (N), each particle
// reads its constraint from its own history row (slot k at k N + i).
TEST(SolidAle, HistoryStaysWithItsParticleInAShortWindow) {
  SPHParams_d p = step_params();
  p.constraint_slot = 2;
  const uint32_t N = 5;
  StepArrays a(N);
  for (uint32_t i = 0; i < N; ++i) {
    a.rates[i] = R4{1, 1, 1, 0};
    a.history[1 * N + i] = i == 1 ? 7 : 0;  // particle 1 fixed on all axes
  }
  for (uint32_t i = 0; i < 3; ++i)
    vesk::ale::ale_step1_body<double, 3>(i, a.view(), p, 1e-3, 1e-3, 0);
  EXPECT_EQ(a.v[1].x, 0.0);
  EXPECT_GT(a.v[0].x, 0.0);
  EXPECT_GT(a.v[2].x, 0.0);
}

// A prestressed block turned rigidly through rotation, material and
// rotation keeps its equivalent stress to O(dt^2); the half-step rotation
// of this module turns the stress as kernelSPHJaumann does.
TEST(SolidAle, RigidRotationKeepsTheEquivalentStress) {
  const double omega = 100.0, dt = 1e-5;
  const R4 spin{-omega, 0, 0, 0};  // w_xy of the spin rate
  R4 d{1e8, -5e7, -5e7, 0}, o{3e7, 0, 0, 0};
  const double before = vesk::solid::equivalent_stress(d, o);
  const uint32_t status = 0;
  for (int k = 0; k < 200; ++k) {
    vesk::jaumann_body<double>(0, &d, &o, &spin, dt, &status, 1, 0);
    vesk::jaumann_body<double>(0, &d, &o, &spin, dt, &status, 1, 0);
  }
  EXPECT_NEAR(vesk::solid::equivalent_stress(d, o), before, before * 200 * 2 * 1e-6);
  // The module's launcher against the formulation-1000 rotation.
  DeviceArray<R4> a(std::vector<R4>{R4{1e8, -5e7, -5e7, 0}}), b(std::vector<R4>{R4{3e7, 0, 0, 0}});
  DeviceArray<R4> c(std::vector<R4>{R4{1e8, -5e7, -5e7, 0}}), e(std::vector<R4>{R4{3e7, 0, 0, 0}});
  DeviceArray<R4> w(std::vector<R4>{spin});
  DeviceArray<uint32_t> st(std::vector<uint32_t>{0});
  kernelSPHJaumann05_d(a.get(), b.get(), w.get(), nullptr, nullptr, nullptr, nullptr, dt, st.get(),
                       3, 1, nullptr, 0);
  kernelSPHJaumann_d(c.get(), e.get(), w.get(), dt, st.get(), 1, 0, 3, nullptr);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_EQ(a.read()[0].x, c.read()[0].x);
  EXPECT_EQ(b.read()[0].x, e.read()[0].x);
  EXPECT_NE(a.read()[0].x, 1e8);
}

// The momentum launcher on the host device equals its body in a plain loop,
// bit for bit.
TEST(SolidAle, MomentumLaunchEqualsTheBodyLoop) {
  Cloud s = lattice(6, 0.1, {{{1.0, 0.4, 0.0}, {0.0, -0.5, 0.2}, {0.3, 0.0, 2.0}}});
  for (uint32_t i = 0; i < s.n(); ++i) {
    s.p[i] = 1e5 * std::sin(double(i)), s.u[i] = 10.0 * i, s.sd[i] = R4{1e4 * i, -3e3, 2e3, 0};
  }
  const Sums r = first_evaluation(s);
  const uint32_t n = s.n();
  std::vector<R4> force(n), dd(n), od(n);
  std::vector<double> aux(n), energy(n), dissipated(n), volume(n);
  for (uint32_t i = 0; i < n; ++i)
    vesk::ale::momentum_body<double, 3, false>(
        i, s.set(), s.material(), s.params, 1e-4,
        {force.data(), aux.data(), energy.data(), dissipated.data(), volume.data(), r.rate_d.data(),
         r.rate_o.data(), dd.data(), od.data(), nullptr, n, -1, 0});
  DeviceArray<uint32_t> st(s.status), parts(s.parts), ix(s.index), cs(s.start), ce(s.end);
  DeviceArray<R4> x(s.x), v(s.v), sd(s.sd), so(s.so), rd(r.rate_d), ro(r.rate_o), f(n), ddd(n),
      odd(n);
  DeviceArray<R3> md(r.diag), mo(r.off), d3(r.diag), o3(r.off);
  DeviceArray<double> rho(s.rho), V(s.V), hist(s.history), p(s.p), u(s.u), c(s.c), props(s.props),
      cnt(r.lambda), aux_d(n), en(n), dis(n), vol(n);
  // The renormalisation launcher uploads the block the momentum launcher reads.
  kernelSPHRenormalizedSolidAle_d(st.get(), x.get(), v.get(), rho.get(), d3.get(), o3.get(),
                                  cnt.get(), props.get(), parts.get(), ix.get(), cs.get(), ce.get(),
                                  3, n, 1, s.params, nullptr, 0, 1);
  kernelSPHMomentumRenormalizedSolidAle_d(
      st.get(), x.get(), v.get(), nullptr, V.get(), rho.get(), sd.get(), so.get(), hist.get(),
      p.get(), u.get(), c.get(), md.get(), mo.get(), f.get(), aux_d.get(), en.get(), dis.get(),
      vol.get(), rd.get(), ro.get(), nullptr, ddd.get(), odd.get(), nullptr, parts.get(),
      props.get(), ix.get(), cs.get(), ce.get(), 1e-4, 3, n, n, nullptr, 0, 1);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  const auto launched = f.read();
  const auto launched_energy = en.read();
  EXPECT_EQ(std::memcmp(launched.data(), force.data(), n * sizeof(R4)), 0);
  EXPECT_EQ(std::memcmp(launched_energy.data(), energy.data(), n * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(vol.read().data(), volume.data(), n * sizeof(double)), 0);
}

}  // namespace
