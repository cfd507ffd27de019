// Forces of a pair in contact: the penalty force on the nodes of both faces
// (equal and opposite, acting where the point is), the stiffness ratio of
// unequal faces, viscous damping, Coulomb friction through the tangential
// spring, the sums of the command, the node penetration record, the
// stiffness for the contact time step and the mass-scaling demand.
#include <gtest/gtest.h>

#include <cmath>

#include "pair_fixture.h"

namespace {

using pair_test::FlatPair;
using pair_test::PairModel;
using pair_test::Vec3;

constexpr double kStiffness = 1000.0;

int32_t run(PairModel& m, const CsupPairCall& c) {
  const CsupPairArrays a = m.arrays();
  double distance;
  return csup_triangle_to_triangle_(c, a, distance);
}

Vec3 side_force(const PairModel& m, const std::array<int32_t, 3>& nodes) {
  Vec3 f{0, 0, 0};
  for (int32_t n : nodes)
    for (int i = 0; i < 3; ++i) f[i] += m.node_force(n)[i];
  return f;
}

TEST(PairForce, FlatFacesPressedByAGap) {
  // Two flat faces of area 0.5 overlap by 0.01. Each of the three points
  // (weight 1/3) carries the penalty force k g qw A_i with A_i half the face
  // area: together k g A_i = 2.5 pushing the point's face out of the master
  // (+z) and the master face in (-z), acting at the points' centroid.
  const double gap = 0.01;
  FlatPair p(-gap, 3);
  p.m.build();
  for (int k = 0; k < 3; ++k) p.m.pene[k] = static_cast<float>(gap);
  for (int32_t k = 1; k <= 3; ++k)
    EXPECT_EQ(run(p.m, p.m.call(k, p.master, kStiffness)), p.master) << k;

  const double total = kStiffness * gap * 0.25;
  const Vec3 own = side_force(p.m, p.own_nodes), master = side_force(p.m, p.master_nodes);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(own[i] + master[i], 0.0, 1e-6) << i;
  EXPECT_NEAR(own[0], 0.0, 1e-9);
  EXPECT_NEAR(own[1], 0.0, 1e-9);
  EXPECT_NEAR(own[2], total, 1e-5);
  // The force acts at the centroid (1/3, 1/3) on both faces: moment balance.
  for (const auto* nodes : {&p.own_nodes, &p.master_nodes}) {
    double mx = 0.0, my = 0.0, fz = 0.0;
    for (int32_t n : *nodes) {
      const double f = p.m.node_force(n)[2];
      mx += p.m.node_coord[3 * (n - 1)] * f;
      my += p.m.node_coord[3 * (n - 1) + 1] * f;
      fz += f;
    }
    EXPECT_NEAR(mx / fz, 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(my / fz, 1.0 / 3.0, 1e-6);
  }
  // Nodal pressures carry the normal force on both sides.
  double pressure = 0.0;
  for (float v : p.m.pressure) pressure += v;
  EXPECT_NEAR(pressure, 2.0 * total, 1e-5);

  // The command's sums: force, elastic energy g F / 2, contact area (the
  // face area), deepest penetration with the first node of the point's
  // triangle; the contact flags of both parts.
  EXPECT_NEAR(p.m.record_real(1, csup_rdat::kForceSumX + 2), total, 1e-5);
  EXPECT_NEAR(p.m.record_real(1, csup_rdat::kForceSumX), 0.0, 1e-9);
  EXPECT_NEAR(p.m.record_real(1, csup_rdat::kElasticEnergy), 0.5 * gap * total, 1e-7);
  EXPECT_NEAR(p.m.record_real(1, csup_rdat::kContactArea), 0.5, 1e-9);
  EXPECT_NEAR(p.m.record_real(1, csup_rdat::kLargestPenetration), gap, 1e-7);
  EXPECT_EQ(p.m.record_int(1, csup_idat::kDeepestNode),
            p.m.node_i2u[p.m.conn[3 * (p.own - 1)] - 1]);
  EXPECT_EQ(p.m.part_rdata[59], 1.0);
  EXPECT_EQ(p.m.part_rdata[1000 + 59], 1.0);
  // The stiffness k qw A_i of every point on both triangles, with the command.
  for (int32_t t : {p.master, p.own}) {
    EXPECT_NEAR(p.m.dt[2 * (t - 1)], kStiffness * 0.25, 1e-3);
    EXPECT_EQ(p.m.dt[2 * (t - 1) + 1], 1.0f);
  }
  // Node penetrations: the depth, with the direction in which each side
  // faces the other (-n_j for the point's side, n_j for the master's).
  for (int32_t n : p.own_nodes) {
    EXPECT_NEAR(p.m.npene[5 * (n - 1)], gap, 1e-9);
    EXPECT_EQ(p.m.npene[5 * (n - 1) + 4], -1.0f);
  }
  for (int32_t n : p.master_nodes) {
    EXPECT_NEAR(p.m.npene[5 * (n - 1)], gap, 1e-9);
    EXPECT_EQ(p.m.npene[5 * (n - 1) + 4], 1.0f);
  }
  // Examined again next cycle.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(p.m.dmin[2 * k + 1], 0.0f);
}

TEST(PairForce, DeeperNodePenetrationIsKept) {
  FlatPair p(-0.01);
  p.m.build();
  p.m.pene[0] = 0.01f;
  const int32_t n = p.master_nodes[0];
  p.m.npene[5 * (n - 1)] = 0.5f;
  p.m.npene[5 * (n - 1) + 2] = 7.0f;
  run(p.m, p.m.call(p.point, p.master));
  EXPECT_EQ(p.m.npene[5 * (n - 1)], 0.5f);
  EXPECT_EQ(p.m.npene[5 * (n - 1) + 2], 7.0f);
}

TEST(PairForce, StiffnessOfUnequalFaces) {
  // The point's face has legs L (area L^2/2); the master's area is 0.5.
  // A larger point face takes the stiffness times A_j / A_i, so the spring
  // k A never exceeds the smaller face's; the tangential stiffness alike.
  const double gap = 0.01, slide = 0.01;
  for (const double L : {0.5, 1.0, 2.0}) {
    PairModel m;
    const std::array<int32_t, 3> master = {m.node({1, 0, 0}), m.node({0, 1, 0}), m.node({0, 0, 0})};
    const std::array<int32_t, 3> own = {m.node({0, L, -gap}), m.node({L, 0, -gap}),
                                        m.node({0, 0, -gap})};
    const int32_t j = m.triangle(m.face(1, {master[0], master[1], master[2]}), {2, 3, 1});
    const int32_t i = m.triangle(m.face(1, {own[0], own[1], own[2]}), {2, 3, 1}, 2);
    const int32_t k = m.point(i, 0.2 / L, 0.2 / L);
    for (int32_t n : own) m.move(n, {slide, 0, 0});
    m.build();
    m.pene[0] = static_cast<float>(gap);
    CsupPairCall c = m.call(k, j, kStiffness);
    c.friction_coefficient = 10.0;  // sticks
    ASSERT_EQ(run(m, c), j) << L;
    const double Ai = 0.25 * L * L, Aj = 0.25;
    const double ratio = Ai > Aj ? Aj / Ai : 1.0;
    const Vec3 f = side_force(m, own);
    EXPECT_NEAR(f[2], kStiffness * ratio * gap * Ai, 1e-5) << L;
    EXPECT_NEAR(f[0], -0.1 * kStiffness * ratio * slide * Ai, 1e-5) << L;
    EXPECT_NEAR(m.dt[2 * (i - 1)], kStiffness * ratio * Ai, 1e-3) << L;
  }
}

TEST(PairForce, DampingOpposesTheNormalVelocity) {
  // The point moves by 1e-7 along the normal in a step of 1e-6 (0.1 per
  // unit time); the damping force sqrt(min(m) A_m) sqrt(k) c |v_n| adds to
  // the push while approaching and takes from it while separating; its work
  // is force times the mean of the normal travels before and after it: half
  // of it with the travel of its own cycle, the other half in the next cycle
  // with that cycle's, which at a steady speed books force times travel.
  const double gap = 0.01, step = 1e-7;
  for (const double direction : {-1.0, 1.0}) {
    FlatPair p(-gap);
    for (int32_t n : p.own_nodes) p.m.move(n, {0, 0, direction * step});
    p.m.build();
    p.m.pene[0] = static_cast<float>(gap);
    CsupPairCall c = p.m.call(p.point, p.master, kStiffness);
    c.damping = std::sqrt(kStiffness) * 0.5;
    ASSERT_EQ(run(p.m, c), p.master);
    const double penetration = gap - direction * step;
    const double cd = std::sqrt(0.1 * 0.25) * c.damping * 0.1;
    const double push = kStiffness * penetration * 0.25 - direction * cd;
    EXPECT_NEAR(side_force(p.m, p.own_nodes)[2], push, 1e-5) << direction;
    EXPECT_NEAR(p.m.record_real(1, csup_rdat::kDampingWork), 0.5 * cd * step, 1e-9) << direction;
    // The force kept for the next cycle, the one on the master: along the
    // normal, with the point's motion.
    EXPECT_NEAR(p.m.fdamp[7], direction * cd, 1e-6 * cd) << direction;
    EXPECT_EQ(p.m.fdamp[8], 1.0f) << "its command";
    // The next cycle at the same speed: the pass moves this cycle's force
    // to the last cycle's, and the pair books both halves.
    for (int d = 0; d < 5; ++d) {
      p.m.fdamp[d] = p.m.fdamp[5 + d];
      p.m.fdamp[5 + d] = 0.0f;
    }
    p.m.record_real(1, csup_rdat::kDampingWork) = 0.0;
    ASSERT_EQ(run(p.m, c), p.master);
    EXPECT_NEAR(p.m.record_real(1, csup_rdat::kDampingWork), cd * step, 1e-9) << direction;
    EXPECT_EQ(p.m.fdamp[2], 0.0f) << "the last cycle's force is booked once";
  }
}

TEST(PairForce, LastCyclesDampingForceIsBookedOnceWithTheMotion) {
  // The point comes down on its master by 1e-7 in the step; the damping
  // force kept from the last cycle (on the master, along the motion) books
  // its second half, F s / 2, in the first pair that finds the point's
  // motion relative to its triangle: not in a candidate beside the point
  // (tried first, the point outside it), and once only, whatever the pairs
  // tried after it.
  const double gap = 0.01, step = 1e-7, force = 2.0;
  FlatPair p(-gap);
  const std::array<int32_t, 3> beside = {p.m.node({6, 0, 0}), p.m.node({5, 1, 0}),
                                         p.m.node({5, 0, 0})};
  const int32_t far = p.m.triangle(p.m.face(1, {beside[0], beside[1], beside[2]}), {2, 3, 1});
  for (int32_t n : p.own_nodes) p.m.move(n, {0, 0, step});
  p.m.build();
  p.m.pene[0] = static_cast<float>(gap);
  p.m.fdamp[2] = static_cast<float>(force);
  double& booked = p.m.record_real(1, csup_rdat::kDampingWork);
  EXPECT_EQ(run(p.m, p.m.call(p.point, far, kStiffness)), 0);
  EXPECT_EQ(booked, 0.0);
  EXPECT_EQ(p.m.fdamp[2], static_cast<float>(force));
  // Its partner: the kept half with this cycle's motion, and half of this
  // cycle's own force over it.
  CsupPairCall c = p.m.call(p.point, p.master, kStiffness);
  c.damping = std::sqrt(kStiffness) * 0.5;
  ASSERT_EQ(run(p.m, c), p.master);
  const double cd = std::sqrt(0.1 * 0.25) * c.damping * 0.1;
  EXPECT_NEAR(booked, 0.5 * force * step + 0.5 * cd * step, 1e-12);
  EXPECT_EQ(p.m.fdamp[2], 0.0f);
  // The same pair tried again in the cycle books this cycle's half alone.
  booked = 0.0;
  ASSERT_EQ(run(p.m, c), p.master);
  EXPECT_NEAR(booked, 0.5 * cd * step, 1e-12);
}

TEST(PairForce, ASpringThatComesOnOrGoesOffWithinAStepBooksItsShare) {
  // No damping. The point's face moves by s along the normal in the step;
  // the spring of penetration g holds F_n g / 2 with F_n = k g qw A_i. A
  // touch from a gap s - g: the force works over the whole approach s, and
  // F_n (s - g) / 2 leaves the motion. A parting after a cycle at g through
  // to a gap s - g: the spring's force of the last cycle works over the
  // whole separation s, and the motion takes F_n (s - g) / 2 back. In
  // lasting contact neither is booked.
  struct Case {
    const char* name;
    float last_gap;    // the point's penetration of the last cycle
    float last_force;  // its spring force then
    double move;       // of the point's face along z (+z parts it from the master)
    double expected;   // damping work booked
  };
  const double gap = 0.01, s = 0.015, Fn = kStiffness * gap * 0.25;
  const Case cases[] = {
      {"touch", 0.0f, 0.0f, -s, 0.5 * Fn * (s - gap)},
      {"parting", static_cast<float>(gap), static_cast<float>(Fn), s, -0.5 * Fn * (s - gap)},
      {"lasting", static_cast<float>(gap), static_cast<float>(Fn), 0.0, 0.0},
  };
  for (const Case& t : cases) {
    FlatPair p(t.move < 0.0 ? -gap - t.move : -gap);
    for (int32_t n : p.own_nodes) p.m.move(n, {0, 0, t.move});
    p.m.build();
    p.m.pene[0] = t.last_gap;
    p.m.fdamp[4] = t.last_force;
    run(p.m, p.m.call(p.point, p.master, kStiffness));
    EXPECT_NEAR(p.m.record_real(1, csup_rdat::kDampingWork), t.expected, 1e-9 * Fn) << t.name;
    EXPECT_EQ(p.m.fdamp[4], 0.0f) << t.name << ": the last cycle's spring force is taken once";
  }
}

TEST(PairForce, FrictionSticksBelowTheLimitAndSlipsAtIt) {
  // F_n = k g A_w = 2.5, mu = 0.5: the limit is 1.25. The point's face
  // slides by s along x; the spring t = previous spring + s has the force
  // 0.1 k A_w |t| = 25 |t|. Sticking keeps the whole spring and books no
  // work; slipping cuts it back to mu F_n / (k_t A_w) = 0.05 and books the
  // work of the spring force over the slide, taken at the mean of the force
  // before (25 x the previous spring) and after, less the energy the spring
  // gains (25/2 (0.05^2 - |previous|^2)); half of it is heat on each face.
  struct Case {
    const char* name;
    double mu, s;
    Vec3 spring;  // before
    double force, spring_after, work;
  };
  const Case cases[] = {
      {"stick", 0.5, 0.02, {0, 0, 0}, 0.5, 0.02, 0.0},
      {"slip", 0.5, 0.1, {0, 0, 0}, 1.25, 0.05, 0.5 * (0.0 + 1.25) * 0.1 - 12.5 * 0.05 * 0.05},
      {"slip on a stretched spring",
       0.5,
       0.1,
       {-0.03, 0, 0},
       1.25,
       0.05,
       0.5 * (-0.75 + 1.25) * 0.1 - 12.5 * (0.05 * 0.05 - 0.03 * 0.03)},
      {"the normal part of the spring is dropped", 0.5, 0.02, {0, 0, 0.3}, 0.5, 0.02, 0.0},
      {"no friction", 0.0, 0.1, {0.01, 0.02, 0}, 0.0, -1.0, 0.0},
  };
  for (const Case& t : cases) {
    FlatPair p(-0.01);
    for (int32_t n : p.own_nodes) p.m.move(n, {t.s, 0, 0});
    p.m.build();
    p.m.pene[0] = 0.01f;
    for (int i = 0; i < 3; ++i) p.m.fvec[i] = static_cast<float>(t.spring[i]);
    CsupPairCall c = p.m.call(p.point, p.master, kStiffness);
    c.friction_coefficient = t.mu;
    ASSERT_EQ(run(p.m, c), p.master) << t.name;
    // Friction on the point's face opposes its sliding.
    EXPECT_NEAR(side_force(p.m, p.own_nodes)[0], -t.force, 1e-5) << t.name;
    EXPECT_NEAR(side_force(p.m, p.master_nodes)[0], t.force, 1e-5) << t.name;
    if (t.spring_after < 0.0) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(p.m.fvec[i], static_cast<float>(t.spring[i]));
    } else {
      EXPECT_NEAR(p.m.fvec[0], t.spring_after, 1e-7) << t.name;
      EXPECT_EQ(p.m.fvec[2], 0.0f) << t.name;
    }
    EXPECT_NEAR(p.m.record_real(1, csup_rdat::kFrictionWork), t.work, 1e-7) << t.name;
    for (double dq : p.m.face_dq) EXPECT_NEAR(dq, 0.5 * t.work, 1e-7) << t.name;
    double friction = 0.0;
    for (int32_t n : p.own_nodes) friction += p.m.friction[n - 1];
    EXPECT_NEAR(friction, t.force, 1e-5) << t.name;
  }
}

TEST(PairForce, MassScalingDemand) {
  // Contact time of each side tau = sqrt(m f / (k A_i)) with f = 1 (shell
  // elements): 0.02 for the point's triangle (m = 0.1) and 0.04 for the
  // master (m = 0.4). Below the minimum time step the face asks for the
  // mass factor ((dt_min - tau) / tau)^2, kept with the command when larger
  // than what the face has.
  struct Case {
    double dt_min, before;
    double own, master;  // demand stored, -1: unchanged
  };
  const Case cases[] = {
      {0.05, 0.0, 2.25, 0.0625}, {0.03, 0.0, 0.25, -1.0}, {0.02, 0.0, -1.0, -1.0},
      {0.0, 0.0, -1.0, -1.0},    {0.05, 1.0, 2.25, -1.0},
  };
  for (const Case& t : cases) {
    FlatPair p(-0.01);
    p.m.triangle_record(p.master).mass = 0.4;
    p.m.commands(2);
    p.m.min_time_step = t.dt_min;
    p.m.build();
    p.m.pene[0] = 0.01f;
    for (int f = 0; f < 2; ++f) p.m.mscale[2 * f] = static_cast<float>(t.before);
    CsupPairCall c = p.m.call(p.point, p.master, kStiffness);
    c.cid = 2;
    ASSERT_EQ(run(p.m, c), p.master);
    const int32_t own_face = 2, master_face = 1;
    for (const auto& [face, demand] :
         {std::pair{own_face, t.own}, std::pair{master_face, t.master}}) {
      const float* record = &p.m.mscale[2 * (face - 1)];
      if (demand < 0.0) {
        EXPECT_EQ(record[0], static_cast<float>(t.before)) << t.dt_min << " face " << face;
        EXPECT_EQ(record[1], 0.0f);
      } else {
        EXPECT_NEAR(record[0], demand, 1e-5 * demand) << t.dt_min << " face " << face;
        EXPECT_EQ(record[1], 2.0f);
      }
    }
    EXPECT_EQ(p.m.dt[1], 2.0f);
  }
}

}  // namespace
