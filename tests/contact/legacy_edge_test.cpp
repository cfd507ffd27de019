// Edge-to-edge contact of the routine library: the edge shape functions, the
// pair test of two edges (crossing, beyond a chord end, parallel, normals
// not facing) and the contact of two hand-built edge lists with its penalty
// forces, force sums and the travel budget of a far slave.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "contact/legacy_contact.h"
#include "globals.h"

namespace {

// ---- Edge shape functions ------------------------------------------------------------

// Parameter of each node along an edge of order p, in node order.
std::vector<double> node_parameters(int32_t p) {
  if (p == 1) return {0.0, 1.0};
  if (p == 2) return {0.0, 1.0, 0.5};
  return {0.0, 1.0, 1.0 / 3.0, 2.0 / 3.0};
}

TEST(EdgeShapeFunctions, PositionFunctionsInterpolateTheirNodesAndSumToOne) {
  for (int32_t p = 1; p <= 3; ++p) {
    const std::vector<double> at = node_parameters(p);
    for (size_t k = 0; k < at.size(); ++k) {
      double v[4];
      get_edge_shape_functions_(at[k], v, p);
      for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(v[i], i == k ? 1.0 : 0.0, 1e-14) << "order " << p << " node " << k;
    }
    for (double s = 0.0; s <= 1.0; s += 0.05) {
      double v[4];
      get_edge_shape_functions_(s, v, p);
      EXPECT_NEAR(v[0] + v[1] + v[2] + v[3], 1.0, 1e-14);
      // A straight edge with evenly spaced nodes maps s to itself.
      double x = 0.0;
      for (size_t i = 0; i < at.size(); ++i) x += v[i] * at[i];
      EXPECT_NEAR(x, s, 1e-14) << "order " << p;
    }
  }
}

TEST(EdgeShapeFunctions, ForceWeightsOfKnownPoints) {
  struct Case {
    int32_t p;
    double s;
    std::array<double, 4> w;
  };
  const Case cases[] = {
      {1, 0.25, {0.75, 0.25, 0, 0}},
      {2, 0.5, {3.0 / 8, 3.0 / 8, 1.0 / 4, 0}},  // mid-edge
      {2, 0.0, {1, 0, 0, 0}},
      {2, 1.0, {0, 1, 0, 0}},
      {3, 0.0, {1, 0, 0, 0}},
      {3, 1.0, {0, 1, 0, 0}},
      {3, 0.5, {0.25, 0.25, 0.25, 0.25}},
  };
  for (const Case& c : cases) {
    double w[4];
    get_edge_shape_functions_2_(c.s, w, c.p);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(w[i], c.w[i], 1e-14) << "order " << c.p << " s " << c.s << " node " << i;
  }
  for (int32_t p = 1; p <= 3; ++p)
    for (double s = 0.0; s <= 1.0; s += 0.05) {
      double w[4];
      get_edge_shape_functions_2_(s, w, p);
      EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-14);
      for (double x : w) EXPECT_GE(x, -1e-14) << "order " << p << " s " << s;
    }
}

// ---- Pair test -----------------------------------------------------------------------

// Node arrays of a few edges: coordinates, velocities and normals.
struct Nodes {
  std::vector<double> x, v, n;
  int32_t add(std::array<double, 3> p, std::array<double, 3> normal,
              std::array<double, 3> velocity = {0, 0, 0}) {
    for (int c = 0; c < 3; ++c) {
      x.push_back(p[c]);
      n.push_back(normal[c]);
      v.push_back(velocity[c]);
    }
    return static_cast<int32_t>(x.size() / 3);
  }
};

// Master edge along x at z = 0 with normal +z; slave edge along y at height
// z (its ends at y = y0 and y0 + 2) with normal nz (-1: facing the master),
// moving down at speed vz.
struct Pair {
  Nodes nodes;
  int32_t master[4], slave[4];
  Pair(double z, double nz = -1.0, double vz = 0.0, double y0 = -1.0) {
    master[0] = nodes.add({-1, 0, 0}, {0, 0, 1});
    master[1] = nodes.add({1, 0, 0}, {0, 0, 1});
    slave[0] = nodes.add({0.2, y0, z}, {0, 0, nz}, {0, 0, vz});
    slave[1] = nodes.add({0.2, y0 + 2, z}, {0, 0, nz}, {0, 0, vz});
    master[2] = master[3] = slave[2] = slave[3] = 0;
  }
};

TEST(EdgePairTest, CrossingEdges) {
  struct Case {
    const char* what;
    double z, nz, vz, y0, previous_gap;
    int32_t contact;
    double gap;
  };
  const double dt = 0.01;
  const Case cases[] = {
      // 0.01 deep, closing 2 x 1 x dt = 0.02 per step: a new contact.
      {"penetrating and closing", -0.01, -1, -1, -1, 0.0, 1, 0.01},
      {"penetrating, not closing, no previous gap", -0.01, -1, 0, -1, 0.0, 0, 0.01},
      {"penetrating within 1.1 x the previous gap", -0.01, -1, 0, -1, 0.0095, 1, 0.01},
      {"deeper than 1.1 x the previous gap", -0.02, -1, 0, -1, 0.01, 0, 0.02},
      {"apart", 0.05, -1, -1, -1, 0.0, 0, -0.05},
      {"normals not facing", -0.01, 1, -1, -1, 0.0, 0, 0.01},
      // Closest point beyond the slave's end: the distance to that end.
      {"beyond the chord", -0.01, -1, -1, 0.5, 0.0, 0, std::hypot(0.5, 0.01)},
  };
  for (const Case& c : cases) {
    Pair p(c.z, c.nz, c.vz, c.y0);
    double gap = -99, normal[3] = {0, 0, 0}, ws[4], wm[4];
    int32_t contact = -5;
    check_edge_contact_(p.nodes.x, p.nodes.v, p.nodes.n, p.master, p.slave, c.previous_gap, gap,
                        normal, ws, wm, contact, dt);
    EXPECT_EQ(contact, c.contact) << c.what;
    EXPECT_NEAR(gap, c.gap, 1e-12) << c.what;
    if (contact == 1) {
      EXPECT_NEAR(normal[2], 1.0, 1e-12) << c.what;
      // Master crossed at x = 0.2 (t = 0.6), slave at its middle.
      EXPECT_NEAR(wm[0], 0.4, 1e-12);
      EXPECT_NEAR(wm[1], 0.6, 1e-12);
      EXPECT_NEAR(ws[0], 0.5, 1e-12);
    }
  }
}

TEST(EdgePairTest, ParallelChordsReportNoContact) {
  Nodes nodes;
  const int32_t m[4] = {nodes.add({0, 0, 0}, {0, 0, 1}), nodes.add({2, 0, 0}, {0, 0, 1}), 0, 0};
  const int32_t s[4] = {nodes.add({0.5, 0, -0.01}, {0, 0, -1}),
                        nodes.add({1.5, 0, -0.01}, {0, 0, -1}), 0, 0};
  const int32_t point[4] = {nodes.add({0.5, 3, 4}, {0, 0, -1}), nodes.add({0.5, 3, 4}, {0, 0, -1}),
                            0, 0};
  struct Case {
    const char* what;
    const int32_t* slave;
    double gap;
  };
  const Case cases[] = {{"parallel chords", s, 0.01}, {"a slave of no length", point, 5.0}};
  for (const Case& c : cases) {
    double gap = -1, normal[3], ws[4], wm[4];
    int32_t contact = 1;  // left from an earlier pair
    check_edge_contact_(nodes.x, nodes.v, nodes.n, m, c.slave, 1.0, gap, normal, ws, wm, contact,
                        0.01);
    EXPECT_EQ(contact, 0) << c.what;
    EXPECT_NEAR(gap, c.gap, 1e-12) << c.what;
  }
}

TEST(EdgePairTest, CurvedMasterEdgeUsesItsMidNode) {
  // A quadratic master bulging up by 0.02 at its middle: the crossing point
  // lies on the curve, the force weights are 3/8, 3/8, 1/4.
  Nodes nodes;
  const int32_t m[4] = {nodes.add({-1, 0, 0}, {0, 0, 1}), nodes.add({1, 0, 0}, {0, 0, 1}),
                        nodes.add({0, 0, 0.02}, {0, 0, 1}), 0};
  const int32_t s[4] = {nodes.add({0, -1, 0.01}, {0, 0, -1}, {0, 0, -1}),
                        nodes.add({0, 1, 0.01}, {0, 0, -1}, {0, 0, -1}), 0, 0};
  double gap, normal[3], ws[4], wm[4];
  int32_t contact;
  check_edge_contact_(nodes.x, nodes.v, nodes.n, m, s, 0.0, gap, normal, ws, wm, contact, 0.01);
  EXPECT_EQ(contact, 1);
  EXPECT_NEAR(gap, 0.01, 1e-12);
  EXPECT_NEAR(wm[0], 3.0 / 8, 1e-12);
  EXPECT_NEAR(wm[1], 3.0 / 8, 1e-12);
  EXPECT_NEAR(wm[2], 1.0 / 4, 1e-12);
}

// ---- Edge contact of two lists ----------------------------------------------------------

class EdgeContact : public testing::Test {
 protected:
  static constexpr double kDt = 0.01;

  void SetUp() override {
    set_global_defaults_();
    rg(kStartTime) = 0.0;
    rg(kCurrentTime) = 0.5;
    rg(kTimeStep) = kDt;
    definitions.assign(50, 0.0);
    definitions[edge_contact::kStart - 1] = 0.0;
    definitions[edge_contact::kEnd - 1] = 1e20;
  }
  int32_t node(std::array<double, 3> p, std::array<double, 3> normal, double mass,
               std::array<double, 3> v = {0, 0, 0}) {
    const int32_t j = nodes.add(p, normal, v);
    masses.push_back(mass);
    speeds.push_back(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    flags.push_back(0);
    return j;
  }
  int32_t edge(int32_t a, int32_t b) {
    edges.insert(edges.end(), {a, b, 0, 0, 0, 0});
    return static_cast<int32_t>(edges.size() / 6);
  }
  void run() {
    const size_t ns = slaves.size(), nm = masters.size();
    forces.assign(nodes.x.size(), 0.0);
    slots.resize(10 * ns, 0);
    reals.resize(10 * ns, 0.0);
    boxes.resize(6 * nm, 0.0);
    pointers.resize(nm + 1, 0);
    entries.resize(8 * nm, 0);
    const std::vector<int32_t> sp = {1, static_cast<int32_t>(ns) + 1};
    const std::vector<int32_t> mp = {1, static_cast<int32_t>(nm) + 1};
    contact_3_(sp, mp, slaves, masters, nodes.x, nodes.v, forces, speeds, masses, nodes.n,
               definitions, edges, slots, reals, boxes, pointers, entries, flags, 1);
  }
  std::array<double, 3> force(int32_t j) const {
    return {forces[3 * (j - 1)], forces[3 * (j - 1) + 1], forces[3 * (j - 1) + 2]};
  }

  Nodes nodes;
  std::vector<double> masses, speeds, forces, definitions, reals, boxes;
  std::vector<int32_t> flags, edges, slaves, masters, slots, pointers, entries;
};

TEST_F(EdgeContact, CrossingEdgesPushEachOtherApart) {
  // A grid of master edges along x at z = 0, one slave crossing edge 3 0.01
  // deep and closing, and a far slave 5 above.
  for (int i = 0; i < 5; ++i) {
    const int32_t a = node({-1, 2.0 * i, 0}, {0, 0, 1}, 2.0);
    const int32_t b = node({1, 2.0 * i, 0}, {0, 0, 1}, 3.0);
    masters.push_back(edge(a, b));
  }
  const int32_t s1 = node({0.2, 3, -0.01}, {0, 0, -1}, 0.5, {0, 0, -1});
  const int32_t s2 = node({0.2, 5, -0.01}, {0, 0, -1}, 0.5, {0, 0, -1});
  slaves.push_back(edge(s1, s2));
  const int32_t far1 = node({0, 0, 5}, {0, 0, -1}, 1.0);
  slaves.push_back(edge(far1, node({0, 2, 5}, {0, 0, -1}, 1.0)));
  run();
  const double f = static_cast<double>(0.02f) * 0.5 * 0.01 / (kDt * kDt);
  EXPECT_NEAR(force(s1)[2] + force(s2)[2], f, 1e-9 * f);
  EXPECT_NEAR(force(s1)[2], 0.5 * f, 1e-9 * f);
  double on_masters = 0.0;
  for (int32_t j = 1; j <= 10; ++j) on_masters += force(j)[2];
  EXPECT_NEAR(on_masters, -f, 1e-9 * f);
  EXPECT_NEAR(force(5)[2], -0.4 * f, 1e-9 * f);  // master edge 3, end 1 (t = 0.6)
  EXPECT_EQ(slots[0], 3);
  EXPECT_NEAR(reals[0], 0.01, 1e-12);
  EXPECT_NEAR(definitions[edge_contact::kForceSums + 1], f, 1e-9 * f);
  EXPECT_EQ(reals[edge_contact::kBudget - 1], 0.0);
  // The far slave found nothing: nothing moves, so its budget is its margin.
  EXPECT_NEAR(reals[10 + edge_contact::kBudget - 1], 0.2, 1e-12);
  EXPECT_EQ(slots[10], 0);
}

TEST_F(EdgeContact, FarSlaveSleepsUntilItsBudgetIsSpent) {
  masters.push_back(
      edge(node({-1, 0, 0}, {0, 0, 1}, 1.0, {0, 0, 1}), node({1, 0, 0}, {0, 0, 1}, 1.0)));
  slaves.push_back(edge(node({0, 0, 5}, {0, 0, -1}, 1.0), node({0, 2, 5}, {0, 0, -1}, 1.0)));
  run();
  const double travel = 1.0 * kDt;
  EXPECT_NEAR(reals[2], 0.2 - travel, 1e-12);
  int sleeping = 0;
  for (int call = 0; call < 40; ++call) {
    const double before = reals[2];
    run();
    if (reals[2] == before - travel) ++sleeping;
  }
  // From 0.19 it sleeps while the travel is below the budget: 18 calls of
  // 0.01, then a search sets 0.19 again.
  EXPECT_GE(sleeping, 30);
  EXPECT_LT(sleeping, 40);
}

TEST_F(EdgeContact, NothingAtTheStartOrOutsideTheDefinitionsTimes) {
  // Nodes 1, 2 on the master, 3, 4 on the slave.
  const int32_t m1 = node({-1, 0, 0}, {0, 0, 1}, 1.0);
  masters.push_back(edge(m1, node({1, 0, 0}, {0, 0, 1}, 1.0)));
  const int32_t s1 = node({0.2, -1, -0.01}, {0, 0, -1}, 1.0, {0, 0, -1});
  slaves.push_back(edge(s1, node({0.2, 1, -0.01}, {0, 0, -1}, 1.0, {0, 0, -1})));
  struct Case {
    const char* what;
    double time, start, end;
    int32_t flagged;
    bool force;
    double dt = kDt;
  };
  const Case cases[] = {
      {"in contact", 0.5, 0.0, 1e20, 0, true},
      {"at the start time", 0.0, 0.0, 1e20, 0, false},
      {"before the start", 0.5, 0.6, 1e20, 0, false},
      {"after the end", 0.5, 0.0, 0.4, 0, false},
      {"a master node flagged", 0.5, 0.0, 1e20, 1, false},
      {"a slave node flagged", 0.5, 0.0, 1e20, 3, false},
      {"no time step", 0.5, 0.0, 1e20, 0, false, 0.0},
  };
  for (const Case& c : cases) {
    rg(kCurrentTime) = c.time;
    rg(kTimeStep) = c.dt;
    definitions[edge_contact::kStart - 1] = c.start;
    definitions[edge_contact::kEnd - 1] = c.end;
    masters = {1};
    slaves = {2};
    slots.assign(10, 0);
    reals.assign(10, 0.0);
    for (int32_t& f : flags) f = 0;
    if (c.flagged != 0) flags[c.flagged - 1] = 1;
    run();
    EXPECT_EQ(force(3)[2] != 0.0, c.force) << c.what;
    if (c.flagged == 1) EXPECT_EQ(masters[0], 0) << c.what;
    if (c.flagged == 3) EXPECT_EQ(slaves[0], 0) << c.what;
  }
}

}  // namespace
