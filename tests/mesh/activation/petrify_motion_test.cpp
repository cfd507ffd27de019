// Rigid motion of petrify groups on hand-built node arrays: a free group
// keeps its node distances and its velocity; a constant force adds
// delta F / M per cycle however it is spread; a free spin about a principal
// axis turns by |w| delta and the next cycle finds |w| again; a torque-free
// tumbling group keeps its angular momentum and energy, a couple adds its
// moment to the angular momentum; a
// singular inertia tensor translates only; zero mass is left untouched; nodes
// of no active element keep their place; nodes with boundary codes on
// symmetry planes leave the group only the motions that keep those nodes on
// their planes, with the largest part of its momentum. Also the group lists: the counting
// sort by group, emptied groups dropped, and the join of tied groups.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "globals.h"
#include "mesh/activation/petrify.h"

namespace {

constexpr double kDt = 1.0e-6;

struct Group {
  std::vector<int32_t> ptr, list, free, code;
  std::vector<double> x, v, a, f, m, add, placed;

  explicit Group(const std::vector<std::array<double, 3>>& points) {
    const size_t n = points.size();
    for (const auto& p : points) x.insert(x.end(), p.begin(), p.end());
    v.assign(3 * n, 0.0);
    a.assign(3 * n, 7.0);
    f.assign(3 * n, 0.0);
    m.assign(n, 1.0);
    add.assign(n, 0.0);
    free.assign(n, 0);
    placed.assign(3 * n, -99.0);
    ptr = {1, static_cast<int32_t>(n) + 1, 0};
    for (size_t i = 0; i < n; ++i) list.push_back(static_cast<int32_t>(n - i));
    list.push_back(0);
  }
  size_t size() const { return m.size(); }
  void step() {
    rg(kPreviousTimeStep) = kDt;
    rg(kTimeStep) = kDt;
    petrify_update_velocity_1_(ptr, list, placed, x, v, a, f, m, add, free, code);
  }
  // The placement of the time integration: listed node k at placed(k).
  void place() {
    for (size_t k = 0; k < size(); ++k) {
      const size_t i = static_cast<size_t>(list[k]) - 1;
      for (int d = 0; d < 3; ++d) x[3 * i + d] = placed[3 * k + d];
    }
  }
  double mass() const {
    double s = 0.0;
    for (size_t i = 0; i < size(); ++i) s += m[i] + add[i];
    return s;
  }
  std::array<double, 3> momentum() const {
    std::array<double, 3> p{};
    for (size_t i = 0; i < size(); ++i)
      for (int d = 0; d < 3; ++d) p[d] += (m[i] + add[i]) * v[3 * i + d];
    return p;
  }
  double distance(size_t i, size_t j) const {
    double s = 0.0;
    for (int d = 0; d < 3; ++d) s += std::pow(x[3 * i + d] - x[3 * j + d], 2);
    return std::sqrt(s);
  }
};

// A box of eight corners of edges 1, 2, 3 with unequal masses.
Group box() {
  std::vector<std::array<double, 3>> p;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) p.push_back({1.0 * i + 0.3, 2.0 * j - 0.1, 3.0 * k + 0.7});
  Group g(p);
  for (size_t i = 0; i < g.size(); ++i) g.m[i] = 1.0 + 0.25 * static_cast<double>(i);
  g.add[3] = 0.5;
  return g;
}

TEST(PetrifyMotion, AFreeGroupKeepsItsDistancesAndItsVelocity) {
  Group g = box();
  for (size_t i = 0; i < g.size(); ++i)
    g.v[3 * i] = 3.0, g.v[3 * i + 1] = -1.0, g.v[3 * i + 2] = 2.0;
  std::vector<double> before;
  for (size_t i = 0; i < g.size(); ++i)
    for (size_t j = 0; j < i; ++j) before.push_back(g.distance(i, j));
  for (int cycle = 0; cycle < 50; ++cycle) {
    g.step();
    g.place();
  }
  size_t k = 0;
  for (size_t i = 0; i < g.size(); ++i)
    for (size_t j = 0; j < i; ++j, ++k) EXPECT_NEAR(g.distance(i, j), before[k], 1e-12 * before[k]);
  for (size_t i = 0; i < g.size(); ++i) {
    EXPECT_NEAR(g.v[3 * i], 3.0, 1e-9);
    EXPECT_NEAR(g.v[3 * i + 1], -1.0, 1e-9);
    EXPECT_NEAR(g.v[3 * i + 2], 2.0, 1e-9);
    for (int d = 0; d < 3; ++d) EXPECT_EQ(g.a[3 * i + d], 0.0);
  }
  EXPECT_EQ(rg(kAveragedStep), kDt);
}

TEST(PetrifyMotion, AConstantForceAddsDeltaFOverMPerCycleHoweverItIsSpread) {
  const std::array<double, 3> total{2.0e7, -1.0e7, 5.0e6};
  for (int spread = 0; spread < 2; ++spread) {
    Group g = box();
    for (int cycle = 0; cycle < 20; ++cycle) {
      // All on one corner (it also turns the group), or over all nodes.
      std::fill(g.f.begin(), g.f.end(), 0.0);
      for (int d = 0; d < 3; ++d) {
        if (spread == 0)
          g.f[3 * 5 + d] = total[d];
        else
          for (size_t i = 0; i < g.size(); ++i) g.f[3 * i + d] = total[d] * g.m[i] / 10.0;
      }
      if (spread == 1) {
        double s = 0.0;
        for (size_t i = 0; i < g.size(); ++i) s += g.m[i] / 10.0;
        for (double& fi : g.f) fi /= s;
      }
      const auto p0 = g.momentum();
      g.step();
      g.place();
      const auto p1 = g.momentum();
      for (int d = 0; d < 3; ++d)
        EXPECT_NEAR((p1[d] - p0[d]) / g.mass(), kDt * total[d] / g.mass(),
                    1e-9 * std::abs(kDt * total[d] / g.mass()))
            << "spread " << spread << " cycle " << cycle << " direction " << d;
    }
  }
}

TEST(PetrifyMotion, AFreeSpinTurnsByOmegaDeltaAndTheNextCycleFindsTheSameRate) {
  // Four equal masses on a square about the z axis and two on the axis: z is
  // a principal axis through the centre.
  Group g({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}});
  const double w = 2.0e4;  // rad/s: w delta = 0.02
  for (size_t i = 0; i < g.size(); ++i) {
    g.v[3 * i] = -w * g.x[3 * i + 1];
    g.v[3 * i + 1] = w * g.x[3 * i];
  }
  g.step();
  g.place();
  EXPECT_NEAR(std::atan2(g.x[1], g.x[0]), w * kDt, 1e-12);
  EXPECT_NEAR(std::hypot(g.x[0], g.x[1]), 1.0, 1e-12);
  EXPECT_NEAR(g.x[3 * 4 + 2], 1.0, 1e-12);
  // The nodes carry the rigid velocities w x r, so the next cycle turns by
  // w delta again.
  EXPECT_NEAR(std::hypot(g.v[0], g.v[1]), w, 1e-9 * w);
  const double before = std::atan2(g.x[1], g.x[0]);
  g.step();
  g.place();
  EXPECT_NEAR(std::atan2(g.x[1], g.x[0]) - before, w * kDt, 1e-12);
}

// Angular momentum about the centre of gravity and kinetic energy of a group.
struct Spin {
  std::array<double, 3> l{};
  double energy = 0.0;
};
Spin spin_of(const Group& g) {
  double mass = 0.0;
  std::array<double, 3> c{}, p{};
  for (size_t i = 0; i < g.size(); ++i) {
    const double m = g.m[i] + g.add[i];
    mass += m;
    for (int d = 0; d < 3; ++d) c[d] += m * g.x[3 * i + d], p[d] += m * g.v[3 * i + d];
  }
  Spin s;
  for (size_t i = 0; i < g.size(); ++i) {
    const double m = g.m[i] + g.add[i];
    double r[3], u[3];
    for (int d = 0; d < 3; ++d) r[d] = g.x[3 * i + d] - c[d] / mass, u[d] = g.v[3 * i + d] - p[d] / mass;
    s.l[0] += m * (r[1] * u[2] - r[2] * u[1]);
    s.l[1] += m * (r[2] * u[0] - r[0] * u[2]);
    s.l[2] += m * (r[0] * u[1] - r[1] * u[0]);
    for (int d = 0; d < 3; ++d) s.energy += 0.5 * m * g.v[3 * i + d] * g.v[3 * i + d];
  }
  return s;
}

TEST(PetrifyMotion, ATorqueFreeGroupKeepsItsAngularMomentumAndEnergy) {
  // The box of unequal masses spinning about an axis that is not principal,
  // so that it tumbles: over 1e4 cycles its angular momentum and its kinetic
  // energy stay those of the start.
  Group g = box();
  const std::array<double, 3> w0{300.0, -200.0, 500.0};  // |w| delta ~ 6e-4
  for (size_t i = 0; i < g.size(); ++i) {
    const double* r = &g.x[3 * i];
    g.v[3 * i] = 1.0 + w0[1] * r[2] - w0[2] * r[1];
    g.v[3 * i + 1] = w0[2] * r[0] - w0[0] * r[2];
    g.v[3 * i + 2] = w0[0] * r[1] - w0[1] * r[0];
  }
  g.step();  // the velocities become the rigid body's
  g.place();
  const Spin start = spin_of(g);
  const double size = std::sqrt(start.l[0] * start.l[0] + start.l[1] * start.l[1] +
                                start.l[2] * start.l[2]);
  for (int cycle = 0; cycle < 10000; ++cycle) {
    g.step();
    g.place();
  }
  const Spin end = spin_of(g);
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(end.l[d], start.l[d], 1e-6 * size) << d;
  EXPECT_NEAR(end.energy, start.energy, 1e-6 * start.energy);
}

TEST(PetrifyMotion, TheAngularMomentumGrowsByTheAppliedMoment) {
  // A couple of two opposite forces on the box: no resultant, a moment about
  // every axis; L grows by delta times the moment each cycle.
  Group g = box();
  const double f = 2.0e3;
  const auto moment = [&] {
    // Forces +f y on node 1, -f y on node 2 (x 0.3 and 1.3, z 0.7).
    std::fill(g.f.begin(), g.f.end(), 0.0);
    g.f[3 * 1 + 1] = f, g.f[3 * 0 + 1] = -f;
    g.f[3 * 1 + 2] = 0.5 * f, g.f[3 * 0 + 2] = -0.5 * f;
    std::array<double, 3> t{};
    for (size_t i : {size_t{0}, size_t{1}}) {
      const double* x = &g.x[3 * i];
      const double* fi = &g.f[3 * i];
      t[0] += x[1] * fi[2] - x[2] * fi[1];
      t[1] += x[2] * fi[0] - x[0] * fi[2];
      t[2] += x[0] * fi[1] - x[1] * fi[0];
    }
    return t;
  };
  g.step();
  g.place();
  const Spin start = spin_of(g);
  std::array<double, 3> impulse{};
  for (int cycle = 0; cycle < 2000; ++cycle) {
    const auto t = moment();
    for (int d = 0; d < 3; ++d) impulse[d] += kDt * t[d];
    g.step();
    g.place();
  }
  const Spin end = spin_of(g);
  const double size = std::sqrt(impulse[0] * impulse[0] + impulse[1] * impulse[1] +
                                impulse[2] * impulse[2]);
  for (int d = 0; d < 3; ++d)
    EXPECT_NEAR(end.l[d] - start.l[d], impulse[d], 1e-9 * size) << d;
}

TEST(PetrifyMotion, ASingularInertiaTranslatesOnly) {
  Group g({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}});
  for (size_t i = 0; i < g.size(); ++i) g.v[3 * i + 1] = 5.0 * g.x[3 * i];  // a spin about z
  g.f[1] = 3.0;
  const std::vector<double> x0 = g.x;
  g.step();
  // Centre velocity 20/3 in y plus delta F / M; no turn.
  const double vy = 20.0 / 3.0 + kDt * 3.0 / 3.0;
  for (size_t k = 0; k < g.size(); ++k) {
    const size_t i = static_cast<size_t>(g.list[k]) - 1;
    EXPECT_NEAR(g.placed[3 * k], x0[3 * i], 1e-15);
    EXPECT_NEAR(g.placed[3 * k + 1], x0[3 * i + 1] + kDt * vy, 1e-15);
    EXPECT_NEAR(g.v[3 * i + 1], vy, 1e-9);
  }
}

TEST(PetrifyMotion, ZeroMassIsUntouchedAndFreeNodesStayInPlace) {
  Group g = box();
  std::fill(g.m.begin(), g.m.end(), 0.0);
  std::fill(g.add.begin(), g.add.end(), 0.0);
  std::fill(g.v.begin(), g.v.end(), 1.5);
  g.step();
  for (double p : g.placed) EXPECT_EQ(p, -99.0);
  for (double v : g.v) EXPECT_EQ(v, 1.5);
  for (double a : g.a) EXPECT_EQ(a, 7.0);

  Group h = box();
  std::fill(h.v.begin(), h.v.end(), 1.5);
  h.free[2] = 1;
  h.v[3 * 2] = 9.0;
  h.step();
  const size_t k = h.size() - 3;  // list position of node 3
  ASSERT_EQ(h.list[k], 3);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(h.placed[3 * k + d], h.x[3 * 2 + d]);
  EXPECT_EQ(h.v[3 * 2], 9.0);
  EXPECT_EQ(h.a[3 * 2], 7.0);
}

TEST(PetrifyMotion, ASingleCountedNodeMovesByDeltaTimesItsNewVelocity) {
  Group g({{1, 2, 3}});
  g.m[0] = 2.0;
  g.v = {1.0, 0.0, -1.0};
  g.f = {4.0, 0.0, 0.0};
  g.step();
  EXPECT_NEAR(g.placed[0], 1.0 + kDt * (1.0 + kDt * 2.0), 1e-15);
  EXPECT_NEAR(g.placed[2], 3.0 - kDt, 1e-15);
}

// ---- Group lists ------------------------------------------------------------------

TEST(PetrifyGroups, ListsAreSortedByGroupWithNodesDescendingAndEmptyGroupsDropped) {
  struct Row {
    std::vector<int32_t> group, ptr, list;
  };
  const Row rows[] = {
      {{1, 2, 1, 0, 2, 1}, {1, 4, 6}, {6, 3, 1, 5, 2, 0}},
      // Group 2 emptied by a join: its start equals group 3's.
      {{1, 3, 1, 3, 0, 0}, {1, 3, 5}, {3, 1, 4, 2, 0, 0}},
      {{0, 0, 0}, {1}, {0, 0, 0}},
      {{4, 4, 1, 1}, {1, 3, 5}, {4, 3, 2, 1}},
  };
  for (const Row& r : rows) {
    std::vector<int32_t> ptr(r.group.size(), -5), list(r.group.size(), -5);
    const int32_t kept = petrify::build_group_lists(r.group, ptr, list);
    EXPECT_EQ(kept, static_cast<int32_t>(r.ptr.size()) - 1);
    for (size_t k = 0; k < r.ptr.size(); ++k) EXPECT_EQ(ptr[k], r.ptr[k]) << k;
    EXPECT_EQ(list, r.list);
  }
}

TEST(PetrifyGroups, NodesTiedToAFaceJoinTheGroupOfItsFirstNode) {
  // Nodes 1-2 group 1, 3-4 group 2, 5-6 group 3; node 5 (group 3) is tied to
  // face 1, whose first node is 2 (group 1); node 3 tied with type 2 is not
  // followed; node 4 has a negative merge entry.
  std::vector<int32_t> group{1, 1, 2, 2, 3, 3};
  const std::vector<int32_t> n2f{0, 0, 1, -1, 1, 0};
  const std::vector<int32_t> face{0, 0, 2, 2, 1, 0};
  const std::vector<int32_t> type{1, 1, 2, 1, 1, 1};
  const std::vector<int32_t> face_1{2, 3, 4, 1, 1, 0, 5, 6, 1, 2, 1, 0};
  petrify::merge_tied_groups(group, n2f, face, type, face_1);
  EXPECT_EQ(group, (std::vector<int32_t>{1, 1, 2, 2, 1, 1}));
  // A tie to the face whose first node is 5 joins groups 1 and 3 through 2.
  std::vector<int32_t> chain{1, 1, 2, 2, 3, 3};
  const std::vector<int32_t> face2{0, 0, 0, 2, 1, 0};
  const std::vector<int32_t> n2f2{0, 0, 0, 1, 1, 0};
  petrify::merge_tied_groups(chain, n2f2, face2, type, face_1);
  EXPECT_EQ(chain, (std::vector<int32_t>{1, 1, 1, 1, 1, 1}));
}

}  // namespace

namespace {

// A box of corners (0 or 1, 0 or 2, 0 or 3) with unequal masses: codes 1 on
// its x = 0 face, 2 on its y = 0 face (4 on their common edge) for `planes`
// 2, only the x = 0 face for `planes` 1.
Group box_on_planes(int planes) {
  std::vector<std::array<double, 3>> p;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) p.push_back({1.0 * i, 2.0 * j, 3.0 * k});
  Group g(p);
  for (size_t i = 0; i < g.size(); ++i) g.m[i] = 1.0 + 0.25 * static_cast<double>(i);
  g.code.assign(g.size(), 0);
  for (size_t i = 0; i < g.size(); ++i) {
    const bool on_x = g.x[3 * i] == 0.0, on_y = planes == 2 && g.x[3 * i + 1] == 0.0;
    g.code[i] = on_x && on_y ? 4 : on_x ? 1 : on_y ? 2 : 0;
  }
  return g;
}

}  // namespace

TEST(PetrifyMotion, CodedNodesKeepTheGroupOnItsSymmetryPlanes) {
  // A push along z off the centre, a start velocity with components across
  // the planes and a spin: on both planes only the z translation is left,
  // on x = 0 alone also the y translation and the turn about x.
  struct Case {
    int planes;
    bool turns;
  };
  for (const Case& cs : {Case{2, false}, Case{1, true}}) {
    Group g = box_on_planes(cs.planes);
    for (size_t i = 0; i < g.size(); ++i) {
      g.v[3 * i] = 4.0 - 100.0 * g.x[3 * i + 1];
      g.v[3 * i + 1] = 3.0 + 100.0 * g.x[3 * i];
      g.v[3 * i + 2] = -50.0;
    }
    std::vector<double> before;
    for (size_t i = 0; i < g.size(); ++i)
      for (size_t j = 0; j < i; ++j) before.push_back(g.distance(i, j));
    double turned = 0.0;
    for (int cycle = 0; cycle < 40; ++cycle) {
      std::fill(g.f.begin(), g.f.end(), 0.0);
      g.f[3 * 7 + 2] = 2.0e6;  // the corner (1, 2, 3)
      const auto p0 = g.momentum();
      g.step();
      g.place();
      const auto p1 = g.momentum();
      for (size_t i = 0; i < g.size(); ++i) {
        if (g.code[i] == 1 || g.code[i] == 4) {
          EXPECT_EQ(g.x[3 * i], 0.0) << "planes " << cs.planes << " node " << i;
          EXPECT_NEAR(g.v[3 * i], 0.0, 1e-9);
        }
        if (g.code[i] == 2 || g.code[i] == 4) {
          EXPECT_EQ(g.x[3 * i + 1], 0.0) << "planes " << cs.planes << " node " << i;
          EXPECT_NEAR(g.v[3 * i + 1], 0.0, 1e-9);
        }
      }
      // Nothing holds the group along z: the push adds delta F / M.
      // (chord velocities of nodes 3 m out over a step of 1e-6: 1e-9 of rounding)
      EXPECT_NEAR(p1[2] - p0[2], kDt * 2.0e6, 1e-7 * kDt * 2.0e6) << "cycle " << cycle;
      turned = std::max(turned, std::abs(g.x[3 * 7 + 2] - g.x[3 * 6 + 2]));
    }
    size_t k = 0;
    for (size_t i = 0; i < g.size(); ++i)
      for (size_t j = 0; j < i; ++j, ++k)
        EXPECT_NEAR(g.distance(i, j), before[k], 1e-12 * before[k]);
    // Nodes 6 and 7, the edge (0..1, 2, 3), stay level unless the group
    // turns about y, which the x = 0 plane forbids; the turn about x tilts
    // the top face y = 2 against y = 0 instead.
    EXPECT_LT(turned, 1e-12);
    const double tilt = std::abs(g.x[3 * 6 + 2] - g.x[3 * 4 + 2]);
    if (cs.turns)
      EXPECT_GT(tilt, 1e-6);
    else
      EXPECT_LT(tilt, 1e-12);
    if (!cs.turns)
      for (size_t i = 0; i < g.size(); ++i) {
        EXPECT_NEAR(g.v[3 * i], 0.0, 1e-9);
        EXPECT_NEAR(g.v[3 * i + 1], 0.0, 1e-9);
      }
  }
}

TEST(PetrifyMotion, UncodedNodesLeaveTheRigidMotionBitwiseAlone) {
  Group a = box(), b = box();
  b.code.assign(b.size(), 0);
  for (Group* g : {&a, &b}) {
    for (size_t i = 0; i < g->size(); ++i) g->v[3 * i + 1] = 7.0 * g->x[3 * i];
    g->f[3 * 5] = 3.0e6;
    for (int cycle = 0; cycle < 5; ++cycle) {
      g->step();
      g->place();
    }
  }
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.v, b.v);
}

TEST(PetrifyMotion, AGroupFixedInEveryDirectionStaysPut) {
  Group g = box_on_planes(2);
  g.code[0] = 7;
  g.code[1] = 7;
  g.code[2] = 7;
  std::fill(g.v.begin(), g.v.end(), 0.0);
  g.f[3 * 7 + 2] = 1.0e6;
  const std::vector<double> x0 = g.x;
  g.step();
  g.place();
  for (size_t i = 0; i < g.x.size(); ++i) EXPECT_NEAR(g.x[i], x0[i], 1e-15);
}

TEST(PetrifyMotion, OnOnePlaneTheGroupKeepsItsMomentumAlongThePlaneAndItsSpinAboutTheNormal) {
  // The box on the plane x = 0 alone, with masses that make every product of
  // inertia non-zero, a velocity with every component, a spin about every
  // axis and a force with every component off the centre. The plane leaves
  // the translations along y and z and the turn about x through the centre;
  // the motion of least kinetic-energy change keeps P_y, P_z and the spin
  // L_x / I_xx, and one step adds delta F / M and delta M_x / I_xx to the
  // spin the step turns with.
  Group g = box_on_planes(1);
  const size_t n = g.size();
  for (size_t i = 0; i < n; ++i) g.m[i] = 1.0 + 0.3 * static_cast<double>(i * i % 5) + 0.1 * i;
  const std::array<double, 3> v0{5.0, -3.0, 7.0}, w0{40.0, -25.0, 60.0};
  for (size_t i = 0; i < n; ++i) {
    const double* r = &g.x[3 * i];
    g.v[3 * i] = v0[0] + w0[1] * r[2] - w0[2] * r[1];
    g.v[3 * i + 1] = v0[1] + w0[2] * r[0] - w0[0] * r[2];
    g.v[3 * i + 2] = v0[2] + w0[0] * r[1] - w0[1] * r[0];
  }
  g.f[3 * 7] = 1.5e5, g.f[3 * 7 + 1] = -2.0e5, g.f[3 * 7 + 2] = 3.0e5;
  g.f[3 * 2] = -0.5e5, g.f[3 * 2 + 1] = 0.7e5, g.f[3 * 2 + 2] = 1.1e5;
  // Closed form from the nodes: mass, centre, I_xx, momentum, L_x and the
  // resultant and its moment about the centre.
  double mass = 0.0;
  std::array<double, 3> c{}, p{}, force{};
  for (size_t i = 0; i < n; ++i) {
    mass += g.m[i];
    for (int d = 0; d < 3; ++d) {
      c[d] += g.m[i] * g.x[3 * i + d];
      p[d] += g.m[i] * g.v[3 * i + d];
      force[d] += g.f[3 * i + d];
    }
  }
  for (double& v : c) v /= mass;
  double ixx = 0.0, ixy = 0.0, lx = 0.0, mx = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double y = g.x[3 * i + 1] - c[1], z = g.x[3 * i + 2] - c[2], x = g.x[3 * i] - c[0];
    ixx += g.m[i] * (y * y + z * z);
    ixy -= g.m[i] * x * y;
    lx += g.m[i] * (y * g.v[3 * i + 2] - z * g.v[3 * i + 1]);
    mx += y * g.f[3 * i + 2] - z * g.f[3 * i + 1];
  }
  ASSERT_GT(std::abs(ixy), 1e-3);  // the axes are not principal
  const double vy = (p[1] + kDt * force[1]) / mass, vz = (p[2] + kDt * force[2]) / mass;
  const double theta = kDt * (lx + kDt * mx) / ixx;
  const std::vector<double> x0 = g.x;
  g.step();
  g.place();
  const double co = std::cos(theta), si = std::sin(theta);
  double energy = 0.0;
  std::array<double, 3> p1{};
  for (size_t i = 0; i < n; ++i) {
    const double y = x0[3 * i + 1] - c[1], z = x0[3 * i + 2] - c[2];
    EXPECT_EQ(g.x[3 * i], x0[3 * i]) << "node " << i;
    EXPECT_NEAR(g.x[3 * i + 1], c[1] + kDt * vy + co * y - si * z, 1e-13) << "node " << i;
    EXPECT_NEAR(g.x[3 * i + 2], c[2] + kDt * vz + si * y + co * z, 1e-13) << "node " << i;
    for (int d = 0; d < 3; ++d) p1[d] += g.m[i] * g.v[3 * i + d];
    for (int d = 0; d < 3; ++d) energy += 0.5 * g.m[i] * g.v[3 * i + d] * g.v[3 * i + d];
  }
  EXPECT_NEAR(p1[0], 0.0, 1e-6);
  EXPECT_NEAR(p1[1], mass * vy, 1e-7 * std::abs(mass * vy));
  EXPECT_NEAR(p1[2], mass * vz, 1e-7 * std::abs(mass * vz));
  // The kinetic energy of the rigid velocities: the translation plus the
  // spin theta / delta about x.
  const double spin = theta / kDt;
  const double expected = 0.5 * mass * (vy * vy + vz * vz) + 0.5 * ixx * spin * spin;
  EXPECT_NEAR(energy, expected, 1e-9 * expected);
}
