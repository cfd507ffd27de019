// The list variant of the pair: the point's location on the master face
// comes with the candidate (from the device contact module). Fed the
// location that the projection finds, it gives what the projection variant
// gives on a flat face; with a sticking strength a point separated by less
// than strength / stiffness still carries a tensile force.
#include <gtest/gtest.h>

#include <cmath>

#include "pair_fixture.h"

namespace {

using pair_test::FlatPair;
using pair_test::PairModel;
using pair_test::Vec3;

int32_t run(PairModel& m, const CsupPairCall& c, double& distance) {
  const CsupPairArrays a = m.arrays();
  return csup_triangle_to_triangle_(c, a, distance);
}
int32_t run_list(PairModel& m, const CsupPairCall& c, const CsupListCall& l, double& distance) {
  const CsupPairArrays a = m.arrays();
  return csup_triangle_to_triangle_gpu_(c, l, a, distance);
}

Vec3 side_force(const PairModel& m, const std::array<int32_t, 3>& nodes) {
  Vec3 f{0, 0, 0};
  for (int32_t n : nodes)
    for (int i = 0; i < 3; ++i) f[i] += m.node_force(n)[i];
  return f;
}

// A master face in z = 0 (3-node triangle over the unit right triangle, or
// the unit square as a 4-node quadrilateral) and a point's triangle facing
// it from z = level, its point at (x, y); its face's nodes moved by `slide`.
struct Model {
  PairModel m;
  int32_t master = 0, point = 0;
  std::array<int32_t, 3> own{};
  Model(bool quad, double level, double x, double y, const Vec3& slide) {
    int32_t f;
    if (quad) {
      f = m.face(2, {m.node({0, 0, 0}), m.node({1, 0, 0}), m.node({1, 1, 0}), m.node({0, 1, 0})});
    } else {
      f = m.face(1, {m.node({1, 0, 0}), m.node({0, 1, 0}), m.node({0, 0, 0})});
    }
    master = m.triangle(f, {2, 3, 1});
    // The point's face: a unit right triangle with its centroid at (x, y).
    const double cx = x - 1.0 / 3.0, cy = y - 1.0 / 3.0;
    own = {m.node({cx, cy + 1, level}), m.node({cx + 1, cy, level}), m.node({cx, cy, level})};
    const int32_t t = m.triangle(m.face(1, {own[0], own[1], own[2]}), {2, 3, 1}, 2);
    point = m.point(t, 1.0 / 3.0, 1.0 / 3.0);
    for (int32_t n : own) m.move(n, slide);
    m.build();
  }
};

TEST(PairList, GivenTheProjectedLocationItEqualsTheProjectionVariant) {
  // Location (xi, eta) of the point on the master face and its distance
  // from the edge opposite the corner it slides towards, as the projection
  // finds them; the size value of the point's triangle is its largest
  // height, no sticking strength.
  struct Case {
    const char* name;
    bool quad;
    double gap, x, y;
    Vec3 slide;
    double c, mu, damping;
    float pene;
    float location[4];
  };
  const double r = 0.06 / std::sqrt(2.0);
  const double s2 = std::sqrt(2.0);
  const Case cases[] = {
      {"at rest",
       false,
       0.01,
       1.0 / 3,
       1.0 / 3,
       {0, 0, 0},
       -1.0,
       0.0,
       0.0,
       0.01f,
       {1.0f / 3, 1.0f / 3, 0, 0}},
      {"sliding with friction and damping",
       false,
       0.01,
       0.3,
       0.3,
       {0.05, 0, -1e-4},
       -1.0,
       0.5,
       2.0,
       0.01f,
       {0.35f, 0.3f, 0, 0}},
      {"slipping", false, 0.01, 0.2, 0.2, {0.1, 0, 0}, -1.0, 0.5, 0.0, 0.01f, {0.3f, 0.2f, 0, 0}},
      {"over an edge",
       false,
       0.05,
       0.45 + r,
       0.45 + r,
       {-r, -r, 0},
       -0.9,
       0.0,
       0.0,
       0.0f,
       {0.45f, 0.45f, 0, static_cast<float>(0.1 / s2)}},
      {"quadrilateral face",
       true,
       0.01,
       0.6,
       0.3,
       {0.05, 0.0, 0},
       -1.0,
       0.5,
       0.0,
       0.01f,
       {0.3f, -0.4f, 0, 0}},
  };
  for (const Case& t : cases) {
    Model cpu(t.quad, -t.gap, t.x, t.y, t.slide), list(t.quad, -t.gap, t.x, t.y, t.slide);
    CsupPairCall c = cpu.m.call(cpu.point, cpu.master);
    c.normal_i[0] = std::sqrt(1.0 - t.c * t.c), c.normal_i[1] = 0.0, c.normal_i[2] = t.c;
    c.friction_coefficient = t.mu;
    c.damping = t.damping;
    cpu.m.pene[0] = list.m.pene[0] = t.pene;
    CsupListCall l;
    for (int i = 0; i < 4; ++i) l.location[i] = t.location[i];
    double d_cpu = -1.0, d_list = -2.0;
    const int32_t got = run(cpu.m, c, d_cpu);
    EXPECT_EQ(got, cpu.master) << t.name;
    EXPECT_EQ(run_list(list.m, c, l, d_list), got) << t.name;
    EXPECT_NEAR(d_list, d_cpu, 1e-12) << t.name;
    // Both variants fill the face force sums alike.
    const std::vector<double> a = cpu.m.written(), b = list.m.written();
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k)
      EXPECT_NEAR(b[k], a[k], 1e-6 * (1.0 + std::fabs(a[k]))) << t.name << " entry " << k;
  }
}

TEST(PairList, FaceForceSums) {
  // The normal and the friction force go into the face force sums, with
  // the signs of the two sides.
  Model p(false, -0.01, 0.3, 0.3, {0.1, 0, 0});
  p.m.pene[0] = 0.01f;
  CsupPairCall c = p.m.call(p.point, p.master);
  c.friction_coefficient = 0.5;
  CsupListCall l;
  l.location[0] = 0.4f, l.location[1] = 0.3f;
  double distance;
  ASSERT_EQ(run_list(p.m, c, l, distance), p.master);
  const float* own = &p.m.face_cforce[6];
  const float* master = &p.m.face_cforce[0];
  EXPECT_NEAR(own[2], 2.5, 1e-5);  // F = -F_n n_j, taken from the point's face
  EXPECT_NEAR(master[2], -2.5, 1e-5);
  EXPECT_NEAR(own[3], -1.25, 1e-5);  // friction at mu F_n along the sliding
  EXPECT_NEAR(master[3], 1.25, 1e-5);
}

TEST(PairList, StickingStrengthCarriesTension) {
  // k = 1000, A_w = 0.25. With a sticking strength S a point separated by
  // less than S / k stays in contact: F_n = k g A_w < 0 pulls it back, and
  // its friction spring sticks whatever the friction limit.
  struct Case {
    double strength, gap;
    bool contact;
  };
  const Case cases[] = {
      {100.0, -0.05, true}, {100.0, -0.099, true}, {100.0, -0.15, false},
      {0.0, -0.05, false},  {100.0, 0.01, true},
  };
  for (const Case& t : cases) {
    Model p(false, -t.gap, 0.3, 0.3, {0.02, 0, 0});
    p.m.pene[0] = 0.01f;
    CsupPairCall c = p.m.call(p.point, p.master);
    c.friction_coefficient = 0.5;
    CsupListCall l;
    l.location[0] = 0.32f, l.location[1] = 0.3f;
    l.sticking_strength = t.strength;
    double distance;
    EXPECT_EQ(run_list(p.m, c, l, distance), t.contact ? p.master : 0) << t.gap;
    EXPECT_NEAR(distance, t.contact ? 0.0 : std::fabs(t.gap), 1e-12) << t.gap;
    const Vec3 f = side_force(p.m, p.own);
    if (!t.contact) {
      EXPECT_EQ(f[2], 0.0) << t.gap;
      continue;
    }
    const double fn = 1000.0 * t.gap * 0.25;
    EXPECT_NEAR(f[2], fn, 1e-5) << t.gap;
    if (t.gap < 0.0) {
      EXPECT_LT(-fn, t.strength * 0.25);
      EXPECT_NEAR(f[0], -0.1 * 1000.0 * 0.25 * 0.02, 1e-5) << t.gap;  // the whole spring
      EXPECT_NEAR(p.m.pene[0], t.gap, 1e-7);
    }
  }
}

TEST(PairList, PenetratingPointsMayGoDeeper) {
  // A point that penetrated before (q > 0) is admitted that much deeper
  // (its whole penetration then becomes its offset: in contact, no force).
  const struct {
    double q, offset;
    bool contact;
  } cases[] = {{0.0, 0.1, false}, {0.01, 0.1, true}, {0.01, 0.0, false}};
  for (const auto& t : cases) {
    Model p(false, -0.05, 0.3, 0.3, {0, 0, 0});
    CsupPairCall c = p.m.call(p.point, p.master);
    c.reference_penetration = t.q;
    CsupListCall l;
    l.location[0] = 0.3f, l.location[1] = 0.3f;
    l.max_penetration_offset = t.offset;
    double distance;
    EXPECT_EQ(run_list(p.m, c, l, distance), t.contact ? p.master : 0) << t.q << " " << t.offset;
    EXPECT_EQ(side_force(p.m, p.own)[2], 0.0);
  }
}

TEST(PairList, LastPartnerSkipsTheEdgeAngleTest) {
  // Normals opposed less than the edge angle allows: only the point's last
  // partner is kept; normals pointing the same way never touch.
  const struct {
    double c;
    int32_t last;
    bool contact;
  } cases[] = {{-0.5, 0, false}, {-0.5, 1, true}, {0.5, 1, false}};
  for (const auto& t : cases) {
    Model p(false, -0.01, 0.3, 0.3, {0, 0, 0});
    p.m.pene[0] = 0.01f;
    CsupPairCall c = p.m.call(p.point, p.master);
    c.normal_i[0] = std::sqrt(1.0 - t.c * t.c), c.normal_i[1] = 0.0, c.normal_i[2] = t.c;
    CsupListCall l;
    l.location[0] = 0.3f, l.location[1] = 0.3f;
    l.last_partner = t.last;
    double distance;
    EXPECT_EQ(run_list(p.m, c, l, distance), t.contact ? p.master : 0) << t.c << " " << t.last;
  }
}

TEST(PairList, TouchingBySizeValue) {
  // Touching is |g| < 0.001 h_s with h_s the size value times the point
  // factor (0.5 for one point): 0.005 for size 10, 0.0005 for size 1.
  for (const float size : {10.0f, 1.0f}) {
    Model p(false, 0.004, 0.3, 0.3, {0, 0, 0});
    p.m.slide[1] = size;
    CsupPairCall c = p.m.call(p.point, p.master);
    CsupListCall l;
    l.location[0] = 0.3f, l.location[1] = 0.3f;
    double distance;
    EXPECT_EQ(run_list(p.m, c, l, distance), 0);
    EXPECT_NEAR(distance, size > 5.0f ? 0.0 : 0.004, 1e-12) << size;
  }
}

}  // namespace
