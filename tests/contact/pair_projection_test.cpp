// When a contact point and a master triangle are in contact: the facing,
// sharp-edge and adjacency tests, the initial gap allowance at the start
// time, the point size, the barycentric bounds, the edge allowance for a
// point that slides over an edge, touching, the master normal of a shell's
// reversed triangle, and a pair whose command has no record.
#include <gtest/gtest.h>

#include <cmath>

#include "pair_fixture.h"

namespace {

using pair_test::FlatPair;
using pair_test::PairModel;

int32_t run(PairModel& m, const CsupPairCall& c, double& distance) {
  const CsupPairArrays a = m.arrays();
  return csup_triangle_to_triangle_(c, a, distance);
}

// Puts the point at x (current position) and x - motion (previous one).
void place(PairModel& m, int32_t k, const pair_test::Vec3& x,
           const pair_test::Vec3& motion = {0, 0, 0}) {
  for (int i = 0; i < 3; ++i) {
    m.xc[3 * (k - 1) + i] = x[i];
    m.xc0[3 * (k - 1) + i] = x[i] - motion[i];
  }
}

double own_force_z(const FlatPair& p) {
  double z = 0.0;
  for (int32_t n : p.own_nodes) z += p.m.node_force(n)[2];
  return z;
}

TEST(PairProjection, NormalsPointingTheSameWayWriteNothing) {
  FlatPair p(-0.01);
  p.m.build();
  p.m.pene[0] = 0.01f;  // in contact in the last cycle
  CsupPairCall c = p.m.call(p.point, p.master);
  c.normal_i[0] = 0.0, c.normal_i[1] = 0.6, c.normal_i[2] = 0.8;
  const std::vector<double> before = p.m.written();
  double distance = -1.0;
  EXPECT_EQ(run(p.m, c, distance), 0);
  EXPECT_EQ(distance, 0.0);
  EXPECT_EQ(p.m.written(), before);
}

TEST(PairProjection, FacingAndSharpEdges) {
  // The point penetrates by 0.01 and was in contact; the edge angle is 60
  // degrees (sine 0.866). Normals less opposed than that need the point's
  // sharp-edge flag, and then a node of the point's triangle on the edge
  // must have a normal opposed to the master's.
  enum Edge { kNone, kOwnNode, kMasterNode };
  struct Case {
    const char* name;
    double c;
    bool sharp;
    Edge edge;
    pair_test::Vec3 node_normal;
    bool contact;
  };
  const Case cases[] = {
      {"opposed normals", -1.0, false, kNone, {}, true},
      {"not opposed enough", -0.5, false, kNone, {}, false},
      {"sharp edge", -0.5, true, kNone, {}, true},
      {"own edge node faces away", -0.5, true, kOwnNode, {0, 0, -1}, true},
      {"own edge node turned", -0.5, true, kOwnNode, {1, 0, 0}, false},
      {"own edge node nearly turned", -0.5, true, kOwnNode, {0.995, 0, -0.0999}, false},
      {"master edge node turned", -0.5, true, kMasterNode, {1, 0, 0}, true},
  };
  for (const Case& t : cases) {
    FlatPair p(-0.01);
    const int32_t node = t.edge == kOwnNode ? p.own_nodes[1] : p.master_nodes[0];
    if (t.edge != kNone) p.m.set_node_normal(node, pair_test::unit(t.node_normal));
    p.m.build();
    p.m.pene[0] = 0.01f;
    CsupPairCall c = p.m.call(p.point, p.master);
    c.normal_i[0] = std::sqrt(1.0 - t.c * t.c), c.normal_i[1] = 0.0, c.normal_i[2] = t.c;
    c.sharp_edge = t.sharp;
    if (t.edge != kNone) c.edge_nodes[0] = node;
    const std::vector<double> before = p.m.written();
    double distance = -1.0;
    EXPECT_EQ(run(p.m, c, distance), t.contact ? p.master : 0) << t.name;
    if (!t.contact) {
      EXPECT_EQ(distance, 0.0) << t.name;
      EXPECT_EQ(p.m.written(), before) << t.name;
    }
  }
}

// A face sharing the master's corner at the origin, tilted down to z = -0.02
// at its other corners, or with that corner moved down too (not shared).
struct CornerPair {
  PairModel m;
  int32_t master = 0, own = 0, point = 0;
  CornerPair(bool shared) {
    const int32_t a = m.node({1, 0, 0}), b = m.node({0, 1, 0}), o = m.node({0, 0, 0});
    const int32_t p = m.node({0, 1, -0.02}), q = m.node({1, 0, -0.02});
    const int32_t s = shared ? o : m.node({0, 0, -0.02});
    master = m.triangle(m.face(1, {a, b, o}), {2, 3, 1});
    own = m.triangle(m.face(1, {p, q, s}), {2, 3, 1}, 2);
    point = m.point(own, 1.0 / 3.0, 1.0 / 3.0);
    m.time = m.start_time = 0.0;
  }
};

TEST(PairProjection, AdjacentFacesAtTheStart) {
  // At the start time a point penetrating by less than the initial gap
  // allowance (0.2 m/(rho A) |c| = 0.08 here) is in contact, unless its face
  // is adjacent to the master's: then there is no allowance.
  {
    CornerPair apart(false);
    apart.m.build();
    double distance;
    EXPECT_EQ(run(apart.m, apart.m.call(apart.point, apart.master), distance), apart.master);
  }
  {
    CornerPair shared(true);
    shared.m.build();
    const CsupPairCall c = shared.m.call(shared.point, shared.master);
    ASSERT_LT(c.normal_i[2], -0.99);  // folded onto the master: c <= -0.5
    double distance;
    EXPECT_EQ(run(shared.m, c, distance), 0);
    EXPECT_NEAR(distance, 0.04 / 3.0, 1e-6);  // examined, not in contact
  }
  {
    // Sharing a corner with normals less opposed than -0.5: never in contact.
    CornerPair shared(true);
    shared.m.build();
    CsupPairCall c = shared.m.call(shared.point, shared.master);
    c.normal_i[0] = std::sqrt(1.0 - 0.16), c.normal_i[1] = 0.0, c.normal_i[2] = -0.4;
    c.sharp_edge = 1;
    const std::vector<double> before = shared.m.written();
    double distance = -1.0;
    EXPECT_EQ(run(shared.m, c, distance), 0);
    EXPECT_EQ(distance, 0.0);
    EXPECT_EQ(shared.m.written(), before);
  }
  {
    // Two triangles of one face (a shell face's two orientations), the
    // point 0.01 behind the master: adjacent, no allowance.
    PairModel m;
    const int32_t f = m.face(1, {m.node({1, 0, 0}), m.node({0, 1, 0}), m.node({0, 0, 0})});
    const int32_t master = m.triangle(f, {2, 3, 1});
    const int32_t back = m.triangle(f, {3, 2, 1});
    const int32_t k = m.point(back, 1.0 / 3.0, 1.0 / 3.0);
    m.time = m.start_time = 0.0;
    m.build();
    place(m, k, {1.0 / 3.0, 1.0 / 3.0, -0.01});
    double distance;
    EXPECT_EQ(run(m, m.call(k, master), distance), 0);
    EXPECT_NEAR(distance, 0.01, 1e-9);
  }
}

TEST(PairProjection, InitialGapAllowanceAndOffsetAtTheStart) {
  // m = 0.1, rho = 1, A_i = 0.25, c = -1: a0 = 0.08 unless a maximum initial
  // penetration is given. The offset becomes min(initial offset, g) and only
  // the penetration beyond it pushes: F = k (g - offset) A_w.
  struct Case {
    double gap, max_initial, initial_offset;
    bool at_start, contact;
    double offset;
  };
  const Case cases[] = {
      {0.05, 0.0, 0.0, true, true, 0.0},
      {0.05, 0.0, 0.03, true, true, 0.03},
      {0.09, 0.0, 0.03, true, false, 0.03},
      {0.09, 0.1, 0.0, true, true, 0.0},
      {0.05, 0.0, 0.0, false, false, 0.0},
      {0.05, 0.0, 0.1, true, true, 0.05},  // all within the offset: kept, no force
  };
  for (const Case& t : cases) {
    FlatPair p(-t.gap);
    if (t.at_start) p.m.time = p.m.start_time;
    p.m.build();
    CsupPairCall c = p.m.call(p.point, p.master);
    c.max_initial_penetration = t.max_initial;
    c.initial_penetration_offset = t.initial_offset;
    double distance;
    const int32_t got = run(p.m, c, distance);
    const std::string name = std::to_string(t.gap) + " " + std::to_string(t.max_initial) + " " +
                             std::to_string(t.initial_offset);
    EXPECT_EQ(got, t.contact ? p.master : 0) << name;
    EXPECT_NEAR(p.m.offset[0], t.offset, 1e-7) << name;
    const double push = t.contact ? 1000.0 * (t.gap - t.offset) * 0.25 : 0.0;
    EXPECT_NEAR(own_force_z(p), push, 1e-3) << name;
    EXPECT_NEAR(p.m.pene[0], t.contact ? t.gap : 0.0, 1e-7) << name;
  }
}

TEST(PairProjection, PointSizeByPointCount) {
  // A point deeper than half the point size (plus q and the curvatures) is
  // outside the master; the size is the largest height (1 here) times 0.5,
  // 0.25, 0.17 or 0.1 for 1, 3, 6 or any other number of points.
  const struct {
    int32_t points;
    double factor;
  } cases[] = {{1, 0.5}, {3, 0.25}, {6, 0.17}, {7, 0.1}, {2, 0.1}};
  for (const auto& t : cases)
    for (double side : {0.98, 1.02}) {
      const double gap = 0.5 * t.factor * side;
      FlatPair p(-gap);
      p.m.build();
      p.m.pene[0] = 1.0f;  // admitted by the limit
      CsupPairCall c = p.m.call(p.point, p.master);
      c.point_count = t.points;
      double distance;
      EXPECT_EQ(run(p.m, c, distance), side < 1.0 ? p.master : 0) << t.points << " " << side;
      if (side > 1.0) EXPECT_NEAR(distance, gap, 1e-9);
    }
}

TEST(PairProjection, BarycentricBounds) {
  // The master's barycentric coordinate of its corner (1, 0, 0), its third,
  // is the point's x (height H = 1). After the start a penetrating point may
  // lie outside by min(0.4 g/H, 0.2 tau) with tau = g/H + 0.1 (g/H < 1) or
  // 1.1; at the start tau = 0.1; the third edge flag of the point's triangle
  // closes the bound.
  struct Case {
    double gap;
    bool at_start;
    double x;
    int32_t edge_flag;
    bool contact;
  };
  const Case cases[] = {
      {0.5, false, -0.11, 0, true}, {0.5, false, -0.13, 0, false},  {0.5, true, -0.01, 0, true},
      {0.5, true, -0.03, 0, false}, {0.05, false, -0.015, 0, true}, {0.05, false, -0.025, 0, false},
      {2.0, false, -0.2, 0, true},  {2.0, false, -0.23, 0, false},  {0.5, false, -0.01, 1, false},
      {0.5, false, 0.01, 1, true},
  };
  for (const Case& t : cases) {
    FlatPair p(-0.01);
    if (t.at_start) p.m.time = p.m.start_time;
    p.m.build();
    place(p.m, p.point, {t.x, 0.3, -t.gap});
    p.m.pene[0] = 10.0f;
    p.m.edge[3 * (p.own - 1) + 2] = t.edge_flag;
    CsupPairCall c = p.m.call(p.point, p.master);
    c.reference_penetration = 5.0;
    double distance;
    EXPECT_EQ(run(p.m, c, distance), t.contact ? p.master : 0)
        << t.gap << " " << t.at_start << " " << t.x << " " << t.edge_flag;
  }
  // A separated point: bound -0.1; beyond it the distance counts the edge.
  for (const double x : {-0.09, -0.11}) {
    FlatPair p(0.05);
    p.m.build();
    place(p.m, p.point, {x, 0.3, 0.05});
    double distance;
    EXPECT_EQ(run(p.m, p.m.call(p.point, p.master), distance), 0);
    const double expected = x > -0.1 ? 0.05 : std::hypot(0.11, 0.05);
    EXPECT_NEAR(distance, expected, 1e-9) << x;
    EXPECT_NEAR(p.m.dmin[1], expected, 1e-7) << x;
  }
}

TEST(PairProjection, EdgeAllowanceForAPointSlidingOverAnEdge) {
  // The point penetrates by 0.05 and slides 0.06 towards the right-angle
  // corner, away from the hypotenuse; the admission limit is
  // 0.7 x 0.06 = 0.042. Close enough to the hypotenuse (within 1.5 x 0.06)
  // and with c < -0.8 the limit grows by min(sqrt(1 - c^2) h_s, h_t)
  // (h_s = 0.5, h_t = 0.2).
  struct Case {
    const char* name;
    double c;
    double at;  // x = y of the point
    bool contact;
  };
  const Case cases[] = {
      {"near the edge", -0.9, 0.45, true},
      {"far from the edge", -0.9, 0.2, false},
      {"normals exactly opposed", -1.0, 0.45, false},
      {"c not below -0.8", -0.8, 0.45, false},
  };
  const double s = 0.06, r = s / std::sqrt(2.0);
  for (const Case& t : cases) {
    FlatPair p(-0.05);
    p.m.build();
    place(p.m, p.point, {t.at, t.at, -0.05}, {-r, -r, 0.0});
    CsupPairCall c = p.m.call(p.point, p.master);
    c.normal_i[0] = std::sqrt(1.0 - t.c * t.c), c.normal_i[1] = 0.0, c.normal_i[2] = t.c;
    c.sharp_edge = 1;
    double distance;
    EXPECT_EQ(run(p.m, c, distance), t.contact ? p.master : 0) << t.name;
    if (t.contact) {
      // Offset: the penetration beyond L + pene = 0.042.
      EXPECT_NEAR(p.m.offset[0], 0.05 - 0.7 * s, 1e-7) << t.name;
    }
  }
}

TEST(PairProjection, TouchingPoint) {
  // |g| below 0.001 of the master's smallest height (0.000707) touches: the
  // penetration is cleared and the point is examined again next cycle
  // (distance 0); otherwise the distance is |g|.
  const struct {
    double gap;
    bool touching;
  } cases[] = {{0.0, true}, {-0.0005, true}, {-0.001, false}, {-0.01, false}};
  for (const auto& t : cases) {
    FlatPair p(-t.gap);
    p.m.build();
    p.m.pene[0] = 0.3f;
    double distance = -1.0;
    EXPECT_EQ(run(p.m, p.m.call(p.point, p.master), distance), 0);
    EXPECT_NEAR(distance, t.touching ? 0.0 : -t.gap, 1e-12) << t.gap;
    EXPECT_NEAR(p.m.dmin[1], t.touching ? 0.0 : -t.gap, 1e-9) << t.gap;
    EXPECT_EQ(p.m.pene[0], t.touching ? 0.0f : 0.3f) << t.gap;
    EXPECT_EQ(own_force_z(p), 0.0) << t.gap;
  }
}

TEST(PairProjection, ReversedShellTriangleKeepsItsSide) {
  // The master is the reversed triangle of a shell face (facing -z while
  // its face faces +z). A point on its front side sliding past is
  // separated; a point behind it is pushed back to the front (-z).
  for (const double level : {-0.01, 0.01}) {
    PairModel m;
    const int32_t f = m.face(1, {m.node({1, 0, 0}), m.node({0, 1, 0}), m.node({0, 0, 0})});
    m.triangle(f, {2, 3, 1});
    const int32_t master = m.triangle(f, {3, 2, 1});
    const std::array<int32_t, 3> own = {m.node({1, 0, level}), m.node({0, 1, level}),
                                        m.node({0, 0, level})};
    const int32_t tri = m.triangle(m.face(1, {own[0], own[1], own[2]}), {2, 3, 1}, 2);
    const int32_t k = m.point(tri, 1.0 / 3.0, 1.0 / 3.0);
    for (int32_t n : own) m.move(n, {0.05, 0, 0});
    m.build();
    m.pene[0] = level > 0.0 ? 0.01f : 0.0f;
    const CsupPairCall c = m.call(k, master);
    ASSERT_LT(c.normal_j[2], -0.99);
    ASSERT_GT(c.normal_i[2], 0.99);
    double distance;
    const int32_t got = run(m, c, distance);
    double z = 0.0;
    for (int32_t n : own) z += m.node_force(n)[2];
    if (level < 0.0) {
      EXPECT_EQ(got, 0);
      EXPECT_EQ(z, 0.0);
      EXPECT_NEAR(distance, 0.01, 1e-9);
    } else {
      EXPECT_EQ(got, master);
      EXPECT_NEAR(z, -1000.0 * 0.01 * 0.25, 1e-4);
    }
  }
}

TEST(PairProjection, ContactIndexWithoutARecordIsSkipped) {
  // The particle-domain self-contact has an index beyond the command
  // records: the pair is not computed and nothing is read or written past
  // the last record.
  FlatPair p(-0.01);
  p.m.commands(1);
  p.m.build();
  p.m.pene[0] = 0.01f;
  for (int w = 1; w <= 100; ++w) p.m.record_real(2, w) = 7.0;
  CsupPairCall c = p.m.call(p.point, p.master);
  c.cid = 2;
  const std::vector<double> before = p.m.written();
  double distance = -1.0;
  EXPECT_EQ(run(p.m, c, distance), 0);
  EXPECT_EQ(distance, 0.0);
  EXPECT_EQ(p.m.written(), before);
  // The same pair under command 1 is in contact.
  c.cid = 1;
  EXPECT_EQ(run(p.m, c, distance), p.master);
}

}  // namespace
