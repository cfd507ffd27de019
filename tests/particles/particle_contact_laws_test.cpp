// Particle-to-face contact laws against hand-worked values: the soil law
// (contact mass by face type, stiffness of both penalty kinds and the step
// limit, a centre on the face with damping only, Coulomb slip and its energy,
// SPH particles undamped, the impulse), the sphere law (overlap from the
// foot point, initial overlaps cleared from the radius, passed-through and
// out-of-reach faces, creep of small soil radii, two overlaps sharing the
// spring of the deeper one) and a grain bouncing on a rigid face with each
// law, whose restitution is that of the damped oscillator; the energy the
// springs hold while an undamped particle presses on a face; the face node
// velocities the soil contact sees (corner nodes with their own velocity).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "particles/contact/particle_contact_soil_law.h"
#include "particles/contact/particle_soil_contact.h"
#include "particles/contact/particle_sph_contact_law.h"

namespace {

using std::numbers::pi;

double area_r2(float r) {
  const float r2 = r * r;
  return double{r2};
}

TEST(SoilContactLaw, ContactMassByFaceType) {
  double m[16];
  for (int k = 0; k < 16; ++k) m[k] = 1.0 + k;  // node k + 1 has mass k + 1
  const float r = 0.1f;
  const double cover = 3.14159 * area_r2(r) / 1.0;  // disc of r on a unit face
  struct Case {
    int32_t type;
    double expected;
  } cases[] = {
      {1, cover * 1.0},             // first node only
      {2, 0.25 * (1 + 2 + 3 + 4)},  // four quarters
      {3, (4 + 5 + 6) / 3.0},       // mid-side nodes only
      {4, 36.0 * 9.0 * cover},      // centre node
      {5, 0.03333333 * 6 + 0.075 * (4 + 5 + 6 + 7 + 8 + 9) + 0.45 * 10},
      {6, 36.0 * 16.0 * cover},  // last node
  };
  for (const Case& c : cases)
    EXPECT_NEAR(soil_contact_law::face_contact_mass(c.type, r, 1.0, m), c.expected,
                1e-12 * c.expected)
        << "type " << c.type;
  // A face smaller than the disc gives the whole node mass.
  EXPECT_DOUBLE_EQ(soil_contact_law::face_contact_mass(1, r, 1e-3, m), 1.0);
  // Weights of every face type sum to 1 (within the rounding of the table).
  for (int32_t type = 1; type <= 6; ++type) {
    double sum = 0.0;
    for (int32_t k = 1; k <= soil_contact_law::face_nodes(type); ++k)
      sum += soil_contact_law::face_node_weight(type, k);
    EXPECT_NEAR(sum, 1.0, 1e-5) << "type " << type;
  }
}

soil_contact_law::Input base_input() {
  soil_contact_law::Input in;
  in.m_particle = 1e-3;
  in.r_particle = 0.01f;
  in.m_face = 10.0;
  in.face_area = 1.0;
  in.penalty = -1000.0;
  in.dt_old = in.dt = in.dt_mid = 1e-4;
  in.dt_largest = 1e-5;
  in.n[2] = in.nc[2] = 1.0;
  return in;
}

TEST(SoilContactLaw, CentreOnTheFaceIsDampedOnly) {
  soil_contact_law::Input in = base_input();
  in.p = 0.0;
  in.mu = 0.5;
  in.g_rel[0] = 0.3;
  in.g_rel[2] = -2.0;
  in.v[2] = -2.0;
  float spring[3] = {1e-3f, 2e-3f, 0.0f};
  const auto r = soil_contact_law::contact(in, spring);
  const double kappa = 1000.0 * pi * area_r2(0.01f);
  EXPECT_NEAR(r.kappa, kappa, 1e-12 * kappa);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(r.normal[a], 0.0);
    EXPECT_EQ(r.friction[a], 0.0);
    EXPECT_EQ(spring[a], 0.0f);  // the Coulomb bound mu |p| is 0
  }
  const double c = std::sqrt(kappa * 1e-3);
  EXPECT_NEAR(r.damping[2], -2.0 * c, 1e-12 * c);
  EXPECT_NEAR(r.impulse[2], -2.0 * c * 1e-4, 1e-12 * c);
  EXPECT_NEAR(r.damping_work, 0.5 * 1e-4 * 4.0 * c, 1e-12 * c);  // dissipated: positive
}

TEST(SoilContactLaw, StiffnessAndStepLimit) {
  struct Case {
    std::string name;
    double penalty, m_face, area, kappa, limit;
  };
  const double disc = pi * area_r2(0.01f);
  const Case cases[] = {
      // per-area penalty on a face much larger than the grain
      {"s_p -1000 large face", -1000.0, 10.0, 1.0, 1000.0 * disc,
       0.5 * std::sqrt(1e-3 / (1000.0 * disc))},
      // the face is smaller than the grain's disc, the face mass smaller than the grain
      {"s_p -1000 small face", -1000.0, 1e-4, 1e-5, 1000.0 * 1e-5,
       0.5 * std::sqrt(1e-4 / (1000.0 * 1e-5))},
      // mass-based: 0.1 s_p m_eff / max(dt_old, real 48)^2, no limit
      {"s_p 2", 2.0, 10.0, 1.0, 0.1 * 2.0 * 1e-3 / 1e-8, 1e20},
  };
  for (const Case& c : cases) {
    soil_contact_law::Input in = base_input();
    in.penalty = c.penalty;
    in.m_face = c.m_face;
    in.face_area = c.area;
    in.p = -1e-4;
    float spring[3] = {0, 0, 0};
    const auto r = soil_contact_law::contact(in, spring);
    EXPECT_NEAR(r.kappa, c.kappa, 1e-12 * c.kappa) << c.name;
    EXPECT_NEAR(r.step_limit, c.limit, 1e-12 * c.limit) << c.name;
    EXPECT_NEAR(r.normal[2], -1e-4 * c.kappa, 1e-12 * c.kappa) << c.name;
  }
  // The mass-based stiffness takes the larger of dt_old and real 48.
  soil_contact_law::Input in = base_input();
  in.penalty = 2.0;
  in.dt_largest = 1e-3;
  float spring[3] = {0, 0, 0};
  EXPECT_NEAR(soil_contact_law::contact(in, spring).kappa, 0.2 * 1e-3 / 1e-6, 1e-9);
}

TEST(SoilContactLaw, CoulombSlipAndItsEnergy) {
  soil_contact_law::Input in = base_input();
  in.p = -1e-3;
  in.mu = 0.5;
  in.dt = 1e-3;
  in.g_rel[0] = 1.0;   // sliding along x
  in.g_rel[2] = -0.5;  // and approaching: the normal part leaves the spring
  float spring[3] = {0, 0, 0};
  const auto r = soil_contact_law::contact(in, spring);
  const double bound = 0.5e-3;  // mu |p|
  EXPECT_NEAR(spring[0], bound, 1e-9);
  EXPECT_EQ(spring[1], 0.0f);
  EXPECT_NEAR(spring[2], 0.0f, 1e-12);
  EXPECT_NEAR(r.friction[0], r.kappa * bound, 1e-6 * r.kappa * bound);
  EXPECT_NEAR(r.slip_energy, r.kappa * bound * (1e-3 - bound), 1e-6 * r.kappa * bound * bound);
  // Below the bound the spring sticks: no slip energy.
  soil_contact_law::Input stick = in;
  stick.g_rel[0] = 0.1;
  float s2[3] = {0, 0, 0};
  const auto r2 = soil_contact_law::contact(stick, s2);
  EXPECT_NEAR(s2[0], 1e-4, 1e-10);
  EXPECT_EQ(r2.slip_energy, 0.0);
  // Without friction the spring is left as it is.
  soil_contact_law::Input none = in;
  none.mu = 0.0;
  float s3[3] = {7e-4f, 0, 0};
  const auto r3 = soil_contact_law::contact(none, s3);
  EXPECT_EQ(s3[0], 7e-4f);
  EXPECT_EQ(r3.friction[0], 0.0);
}

TEST(SoilContactLaw, SphParticlesAreNotDamped) {
  soil_contact_law::Input in = base_input();
  in.sph = true;
  in.p = -1e-4;
  in.g_rel[2] = -3.0;
  in.v[2] = -3.0;
  float spring[3] = {0, 0, 0};
  const auto r = soil_contact_law::contact(in, spring);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(r.damping[a], 0.0);
  EXPECT_EQ(r.damping_work, 0.0);
  EXPECT_NEAR(r.impulse[2], r.kappa * -1e-4 * 1e-4, 1e-18 * r.kappa);
}

TEST(SphereContactLaw, OverlapAndJudgement) {
  using sphere_contact_law::Judgement;
  // Foot point on the face, centre 0.3 in front, rho 0.5: overlap 0.2.
  EXPECT_NEAR(sphere_contact_law::overlap(0.5, 0.3, 0.0), 0.2, 1e-15);
  // Centre 0.1 behind the face: rho - q = 0.6.
  EXPECT_NEAR(sphere_contact_law::overlap(0.5, -0.1, 0.0), 0.6, 1e-15);
  // Foot point 0.3 beyond the edge, centre 0.4 in front: 0.5 - 0.5 = 0.
  EXPECT_NEAR(sphere_contact_law::overlap(0.5, 0.4, 0.3), 0.0, 1e-15);
  struct Case {
    std::string name;
    double rho, u, d_out, t_max;
    bool clearing;
    Judgement expected;
    double rho_after, u_after, clear_after;
  };
  const Case cases[] = {
      {"start time shrinks", 0.5, 0.1, 0.0, 1.0, true, Judgement::kCleared, 0.4, 0.0, 0.0},
      {"contact", 0.5, 0.1, 0.0, 1.0, false, Judgement::kContact, 0.5, 0.1, 0.0},
      {"passed through", 0.5, 0.3, 0.0, 0.2, false, Judgement::kNone, 0.5, 0.3, 0.3},
      {"out of reach", 0.5, -0.25, 0.0, 1.0, false, Judgement::kNone, 0.5, -0.25, 0.25},
      {"foot point beyond rho", 0.5, 0.1, 0.5, 1.0, false, Judgement::kNone, 0.5, 0.1, 0.1},
      // clearing takes only overlaps below the radius; deeper ones are judged
      {"clearing too deep", 0.5, 0.6, 0.0, 1.0, true, Judgement::kContact, 0.5, 0.6, 0.0},
  };
  for (const Case& c : cases) {
    double rho = c.rho, u = c.u, clear = 1e10;
    EXPECT_EQ(sphere_contact_law::judge(rho, u, c.d_out, c.t_max, c.clearing, clear), c.expected)
        << c.name;
    EXPECT_NEAR(rho, c.rho_after, 1e-15) << c.name;
    EXPECT_NEAR(u, c.u_after, 1e-15) << c.name;
    EXPECT_NEAR(clear, c.clear_after, 1e-15) << c.name;
  }
}

TEST(SphereContactLaw, SmallSoilRadiiGrow) {
  const double r = 0.01;
  EXPECT_NEAR(sphere_contact_law::radius_growth(0.2 * r, r, true), 0.00008 * r, 1e-18);
  EXPECT_EQ(sphere_contact_law::radius_growth(0.5 * r, r, true), 0.0);
  EXPECT_EQ(sphere_contact_law::radius_growth(0.2 * r, r, false), 0.0);  // SPH keeps its radius
}

TEST(SphereContactLaw, TwoOverlapsShareTheDeeperSpring) {
  const auto s = sphere_contact_law::stiffness(-1000.0, 0.5f, 2.0);
  EXPECT_NEAR(s.kappa, 1000.0 * pi * 0.25, 1e-9);
  EXPECT_NEAR(s.c, std::sqrt(s.kappa * 2.0), 1e-9);
  EXPECT_NEAR(s.step_limit, 0.5 * std::sqrt(2.0 / s.kappa), 1e-15);
  const double f1 = sphere_contact_law::shared_force(s, 0.2, 0.2, 0.3, 0.0);
  const double f2 = sphere_contact_law::shared_force(s, 0.1, 0.2, 0.3, 0.0);
  EXPECT_NEAR(f1 + f2, s.kappa * 0.2, 1e-9);
  EXPECT_NEAR(f1, 2.0 * f2, 1e-9);
  // Each contact adds half the damping of its own approach.
  EXPECT_NEAR(sphere_contact_law::shared_force(s, 0.1, 0.2, 0.3, 4.0) - f2, 0.5 * s.c * 4.0, 1e-9);
}

// A grain of mass m dropped at speed v0 on a fixed face with normal +z:
// integrated with the particle's explicit step (velocity, then position)
// at a twentieth of the step limit until it leaves; the ratio of the
// leaving to the arriving speed.
template <class Force>
double bounce(double v0, double dt, Force force) {
  double z = 0.0, v = -v0;  // centre on the face plane, arriving
  for (int step = 0; step < 1000000; ++step) {
    const double f = force(z, v);
    v += f * dt;
    z += v * dt;
    if (z > 0.0 && v > 0.0) return v / v0;
  }
  return -1.0;
}

TEST(ContactLaws, GrainBouncesOnARigidFaceWithTheOscillatorsRestitution) {
  const double m = 1e-3, v0 = 1.0;
  const float r = 0.01f;
  // Soil law: damping ratio 1/2, e = exp(-pi 0.5 / sqrt(0.75)).
  {
    soil_contact_law::Input in = base_input();
    in.m_particle = m;
    in.m_face = 1e6;  // rigid: the grain's mass is the effective mass
    float spring[3] = {0, 0, 0};
    const double limit = soil_contact_law::contact(in, spring).step_limit;
    in.dt = in.dt_old = in.dt_mid = limit / 20.0;
    const double e = bounce(v0, in.dt, [&](double z, double v) {
      in.p = z;
      in.g_rel[2] = v;
      in.v[2] = v;
      const auto res = soil_contact_law::contact(in, spring);
      return -(res.normal[2] + res.friction[2] + res.damping[2]) / m;
    });
    EXPECT_NEAR(e, std::exp(-pi * 0.5 / std::sqrt(0.75)), 0.05 * 0.163);
  }
  // Sphere law: half the damping, ratio 1/4, e = exp(-pi 0.25 / sqrt(1 - 1/16)).
  {
    const auto s = sphere_contact_law::stiffness(-1000.0, r, m);
    const double rho = 0.5 * r;
    const double e = bounce(v0, s.step_limit / 20.0, [&](double z, double v) {
      const double u = sphere_contact_law::overlap(rho, z + rho, 0.0);
      if (u <= 0.0) return 0.0;
      return sphere_contact_law::shared_force(s, u, u, u, -v) / m;
    });
    EXPECT_NEAR(e, std::exp(-pi * 0.25 / std::sqrt(1.0 - 1.0 / 16.0)), 0.05 * 0.444);
  }
}

// An undamped (SPH) particle pressed into a rigid face and back out: its
// kinetic energy plus what the springs hold stays the approach energy at
// every step (the springs' energy is the normal 1/2 kappa p^2 plus the
// friction spring's 1/2 kappa |u|^2); without the springs' share the sum
// dips by the whole approach energy at the deepest point.
TEST(ContactLaws, SpringsHoldThePressedParticlesEnergy) {
  const double m = 1e-3, v0 = 1.0;
  soil_contact_law::Input in = base_input();
  in.m_particle = m;
  in.m_face = 1e6;
  in.sph = true;
  in.mu = 0.5;
  float spring[3] = {0, 0, 0};
  const double dt = soil_contact_law::contact(in, spring).step_limit / 40.0;
  in.dt = in.dt_old = in.dt_mid = dt;
  // Approach along -z with a slight slide along x that stays below the slip bound.
  double z = 0.0, vz = -v0, vx = 1e-3, worst = 0.0, deepest = 0.0;
  const double start = 0.5 * m * (vz * vz + vx * vx);
  for (int step = 0; step < 100000 && z <= 0.0; ++step) {
    in.p = z;
    in.g_rel[0] = in.v[0] = vx;
    in.g_rel[2] = in.v[2] = vz;
    const auto r = soil_contact_law::contact(in, spring);
    EXPECT_EQ(r.slip_energy, 0.0);
    vz -= (r.normal[2] + r.friction[2]) / m * dt;
    vx -= (r.normal[0] + r.friction[0]) / m * dt;
    const double held = 0.5 * m * (vz * vz + vx * vx) + r.elastic;
    worst = std::max(worst, std::fabs(held - start));
    deepest = std::max(deepest, r.elastic);
    z += vz * dt;
  }
  EXPECT_GT(z, 0.0);  // it came back out
  EXPECT_GT(deepest, 0.9 * start);
  EXPECT_LT(worst, 0.1 * start);
}

}  // namespace

namespace {

// The face velocity the soil contact sees: a corner node (no augmentation
// entries, or no lists at all) moves with its own velocity, a higher-order
// node with the weighted velocities of the nodes it lists.
TEST(SoilContactNodeVelocity, CornerNodesMoveWithTheirOwnVelocity) {
  const double velo[9] = {1, 2, 3, 10, 20, 30, 100, 200, 300};
  const int32_t icon1[4] = {1, 1, 1, 3};  // nodes 1, 2: none; node 3: two entries
  const int32_t icon2[2] = {1, 2};
  const double rcon2[2] = {0.25, 0.75};
  pdomain::NodeTables t;
  t.velo = velo;
  t.n_nodes = 3;
  double v[3];
  pdomain::soil_contact_node_velocity(t, 2, v);  // no lists
  EXPECT_EQ(v[0], 10.0);
  EXPECT_EQ(v[2], 30.0);
  t.icon1 = icon1;
  t.icon2 = icon2;
  t.rcon2 = rcon2;
  pdomain::soil_contact_node_velocity(t, 1, v);  // empty range
  EXPECT_EQ(v[1], 2.0);
  pdomain::soil_contact_node_velocity(t, 3, v);
  EXPECT_DOUBLE_EQ(v[0], 0.25 * 1 + 0.75 * 10);
  EXPECT_DOUBLE_EQ(v[2], 0.25 * 3 + 0.75 * 30);
}

}  // namespace
