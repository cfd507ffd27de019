// Contact of element-free components on hand-built component records: the
// push of nodes inside cylinders and cones against the analytic depth and
// surface normal, the reaction force and moment on the component, the nodes
// that get nothing, the node-kind factors, the cell grid of the exterior
// nodes and the conditions under which the stage does nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "contact/contact_efc.h"
#include "contact_entry.h"
#include "database.h"
#include "globals.h"

namespace {

using Vec = std::array<double, 3>;

struct Node {
  Vec x;
  double mass = 1.0;
  int32_t exterior = 1;
  int32_t kind = 1;
};

// A model of loose nodes and components, passed to contact_efc_1_.
struct Model {
  std::vector<int32_t> integers;
  std::vector<double> reals;
  std::vector<double> coordinates, masses;
  std::vector<int32_t> exterior, kinds, pointers = std::vector<int32_t>(1001), cells;
  std::vector<float> forces;

  void add_node(const Node& n) {
    coordinates.insert(coordinates.end(), n.x.begin(), n.x.end());
    masses.push_back(n.mass);
    exterior.push_back(n.exterior);
    kinds.push_back(n.kind);
  }
  // A component of type `type` from p0 (radius r1) to p1 (radius r2) with
  // the reference point w p0 + (1 - w) p1.
  void add_component(Vec p0, Vec p1, double r1, double r2, double w, int32_t type = 5) {
    const size_t at = integers.size();
    integers.resize(at + 100, 0);
    reals.resize(at + 100, 0.0);
    integers[at] = type;
    integers[at + 1] = 1;
    for (int a = 0; a < 3; ++a) reals[at + a] = p0[a], reals[at + 3 + a] = p1[a];
    reals[at + 6] = r1;
    reals[at + 7] = r2;
    reals[at + 8] = w;
  }
  int32_t nodes() const { return static_cast<int32_t>(masses.size()); }
  void run(double dt) {
    forces.assign(coordinates.size(), 0.0f);
    cells.assign(masses.size(), 0);
    contact_efc_1_(integers, reals, pointers, cells, coordinates, masses, forces, exterior, kinds,
                   static_cast<int32_t>(integers.size() / 100), nodes(), dt);
  }
  Vec force(int32_t node) const {
    const size_t at = 3 * static_cast<size_t>(node - 1);
    return {forces[at], forces[at + 1], forces[at + 2]};
  }
  Vec word(int32_t component, int32_t first) const {
    const size_t at = 100 * static_cast<size_t>(component - 1) + first - 1;
    return {reals[at], reals[at + 1], reals[at + 2]};
  }
};

Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

void expect_near(const Vec& got, const Vec& want, double tol, const char* what) {
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[a], want[a], tol) << what << " component " << a;
}

// The reaction on every component: words 51-53 balance the node forces and
// words 54-56 are the moment of the reactions about the reference point.
void expect_balanced(const Model& m, const Vec& centre) {
  Vec sum{}, moment{};
  for (int32_t j = 1; j <= m.nodes(); ++j) {
    const Vec f = m.force(j);
    const Vec x = {m.coordinates[3 * (j - 1)], m.coordinates[3 * (j - 1) + 1],
                   m.coordinates[3 * (j - 1) + 2]};
    const Vec arm = {x[0] - centre[0], x[1] - centre[1], x[2] - centre[2]};
    const Vec reaction = {-f[0], -f[1], -f[2]};
    const Vec r = cross(arm, reaction);
    for (int a = 0; a < 3; ++a) sum[a] += f[a], moment[a] += r[a];
  }
  const Vec total = m.word(1, 51);
  expect_near({-total[0], -total[1], -total[2]}, sum, 1e-4 * (1 + std::fabs(sum[0])), "force");
  expect_near(m.word(1, 54), moment, 1e-3, "moment");
}

constexpr double kDt = 0.01;
constexpr double kStiffness = 0.2 / (kDt * kDt);  // push per unit depth and mass

TEST(ElementFreeComponent, CylinderPushesInsideNodesAlongTheRadius) {
  struct Case {
    const char* what;
    Vec x;
    double mass;
    Vec push;  // expected force
  };
  // Cylinder of radius 1 along z from 0 to 10.
  const Case cases[] = {
      {"inside", {0.5, 0, 5}, 2.0, {kStiffness * 0.5 * 2.0, 0, 0}},
      {"inside, diagonal", {0, -0.6, 3}, 1.0, {0, -kStiffness * 0.4, 0}},
      {"on the first end disc (t = 0)",
       {0.3, 0.4, 0},
       1.0,
       {kStiffness * 0.3, kStiffness * 0.4, 0}},
      {"on the second end disc (t = 1)", {0, 0.9, 10}, 1.0, {0, kStiffness * 0.1, 0}},
      {"outside the radius", {1.5, 0, 5}, 1.0, {0, 0, 0}},
      {"on the surface", {0, 1, 5}, 1.0, {0, 0, 0}},
      {"on the axis", {0, 0, 5}, 1.0, {0, 0, 0}},
      {"just beyond the first end", {0.5, 0, -1e-9}, 1.0, {0, 0, 0}},
      {"just beyond the second end", {0.5, 0, 10 + 1e-9}, 1.0, {0, 0, 0}},
  };
  Model m;
  for (const Case& c : cases) m.add_node({c.x, c.mass});
  m.add_node({{0.5, 0.0, 6.0}, 1.0, 0});  // inside but not exterior
  m.add_node({{-3, -3, -3}});             // spreads the grid
  m.add_node({{3, 3, 13}});
  m.add_component({0, 0, 0}, {0, 0, 10}, 1.0, 1.0, 0.25);
  m.run(kDt);
  int32_t j = 0;
  for (const Case& c : cases) expect_near(m.force(++j), c.push, 1e-3 * kStiffness, c.what);
  expect_near(m.force(++j), {0, 0, 0}, 0.0, "interior node");
  expect_balanced(m, {0, 0, 7.5});
}

TEST(ElementFreeComponent, ConeNormalTiltsTowardsTheNarrowEnd) {
  // r1 = 2 at P0, r2 = 1 at P1, length 4: a node at t = 0 with rho = 1.5 is
  // 0.5 deep; the surface line g = 4 z - x gives the normal (4, 0, 1) / sqrt(17).
  Model m;
  m.add_node({{1.5, 0, 0}, 3.0});
  m.add_node({{0, 0, 2}});     // on the axis
  m.add_node({{1.6, 0, 2}});   // r(0.5) = 1.5: outside
  m.add_node({{-1.2, 0, 2}});  // 0.3 deep, normal (-4, 0, 1) / sqrt(17)
  m.add_component({0, 0, 0}, {0, 0, 4}, 2.0, 1.0, 0.5);
  m.run(kDt);
  const double s = std::sqrt(17.0);
  const double f1 = kStiffness * 0.5 * 3.0, f4 = kStiffness * 0.3;
  expect_near(m.force(1), {f1 * 4 / s, 0, f1 / s}, 1e-3 * f1, "node at t = 0");
  expect_near(m.force(2), {0, 0, 0}, 0.0, "node on the axis");
  expect_near(m.force(3), {0, 0, 0}, 0.0, "node outside the cone");
  expect_near(m.force(4), {-f4 * 4 / s, 0, f4 / s}, 1e-3 * f4, "node at mid-length");
  expect_balanced(m, {0, 0, 2});
}

TEST(ElementFreeComponent, ConeOfTiltedAxisBalancesForceAndMoment) {
  Model m;
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> u(-2.0, 6.0);
  for (int j = 0; j < 400; ++j) m.add_node({{u(random), u(random), u(random)}, 0.5 + j % 3});
  m.add_component({0, 1, 0}, {3, 4, 2}, 0.8, 2.1, 0.3);
  m.run(kDt);
  int32_t pushed = 0;
  for (int32_t j = 1; j <= m.nodes(); ++j) pushed += m.force(j)[0] != 0.0f;
  EXPECT_GT(pushed, 10);
  expect_balanced(m, {0.3 * 0 + 0.7 * 3, 0.3 * 1 + 0.7 * 4, 0.7 * 2});
}

TEST(ElementFreeComponent, NodeKindsScaleThePush) {
  const double factors[] = {0.0, 1.0, 1.0, 1.0,    1.0,    1.0,    1.0,
                            0.1, 0.2, 2.5, 0.1406, 0.8438, 5.0625, 0.1};
  Model m;
  for (int32_t kind = 1; kind <= 13; ++kind) m.add_node({{0.5, 0, 0.5 + 0.5 * kind}, 1.0, 1, kind});
  m.add_node({{0.5, 0, 8}, 1.0, 1, 0});   // no kind recorded: a linear node
  m.add_node({{0.5, 0, 9}, 1.0, 1, 14});  // unknown kind: likewise
  m.add_component({0, 0, 0}, {0, 0, 10}, 1.0, 1.0, 0.5);
  m.run(kDt);
  for (int32_t kind = 1; kind <= 13; ++kind)
    EXPECT_NEAR(m.force(kind)[0], kStiffness * 0.5 * factors[kind], 1e-4 * kStiffness)
        << "kind " << kind;
  EXPECT_NEAR(m.force(14)[0], kStiffness * 0.5, 1e-4 * kStiffness);
  EXPECT_NEAR(m.force(15)[0], kStiffness * 0.5, 1e-4 * kStiffness);
}

TEST(ElementFreeComponent, OnlyCylinderComponentsPushAndEachPushes) {
  Model m;
  m.add_node({{0.5, 0, 5}});
  m.add_component({0, 0, 0}, {0, 0, 10}, 1.0, 1.0, 0.5, 3);  // not a cylinder
  m.add_component({0, 0, 0}, {0, 0, 10}, 1.0, 1.0, 0.5);
  m.add_component({-1, 0, 5}, {2, 0, 5}, 0.5, 0.5, 0.5);  // crosses the first
  m.run(kDt);
  // Pushed along +x by the second; it lies on the axis of the third (y = 0,
  // z = 5), which gives no push.
  expect_near(m.force(1), {kStiffness * 0.5, 0, 0}, 1e-3 * kStiffness, "two components");
  expect_near(m.word(1, 51), {0, 0, 0}, 0.0, "type 3 untouched");
  m.coordinates = {0.5, 0.2, 5};
  m.run(kDt);
  // First cylinder: depth 1 - sqrt(0.29) along (0.5, 0.2)/sqrt(0.29); third:
  // depth 0.3 along +y.
  const double rho = std::sqrt(0.29);
  const double f = kStiffness * (1 - rho);
  expect_near(m.force(1), {f * 0.5 / rho, f * 0.2 / rho + kStiffness * 0.3, 0}, 1e-3 * kStiffness,
              "pushed by both");
}

TEST(ElementFreeComponent, NothingWithoutExteriorNodesOrStep) {
  Model m;
  m.add_node({{0.5, 0, 5}, 1.0, 0});
  m.add_component({0, 0, 0}, {0, 0, 10}, 1.0, 1.0, 0.5);
  m.run(kDt);
  expect_near(m.force(1), {0, 0, 0}, 0.0, "no exterior node");
  m.exterior[0] = 1;
  m.run(0.0);
  expect_near(m.force(1), {0, 0, 0}, 0.0, "no time step");
}

// ---- Cell grid --------------------------------------------------------------------

struct GridRun {
  std::vector<int32_t> pointers = std::vector<int32_t>(1001), cells;
  EfcGrid grid;
  bool built = false;
};

GridRun build_grid(const std::vector<double>& x, const std::vector<int32_t>& exterior) {
  GridRun g;
  g.cells.assign(exterior.size(), 0);
  g.built = build_efc_grid(x, exterior, static_cast<int32_t>(exterior.size()), g.pointers, g.cells,
                           g.grid);
  return g;
}

// Every exterior node once, in the cell holding its coordinates, in
// increasing node number within a cell.
void expect_sorted(const GridRun& g, const std::vector<double>& x,
                   const std::vector<int32_t>& exterior) {
  const int32_t cells = g.grid.counts[0] * g.grid.counts[1] * g.grid.counts[2];
  ASSERT_LE(cells, 1000);
  int32_t listed = 0;
  std::vector<int32_t> seen(exterior.size(), 0);
  for (int32_t c = 1; c <= cells; ++c) {
    ASSERT_LE(g.pointers[c - 1], g.pointers[c]);
    for (int32_t at = g.pointers[c - 1]; at < g.pointers[c]; ++at) {
      const int32_t node = g.cells[at - 1];
      if (at > g.pointers[c - 1]) EXPECT_LT(g.cells[at - 2], node);
      ++seen[node - 1];
      ++listed;
      int32_t idx[3];
      for (int a = 0; a < 3; ++a) {
        const double w = g.grid.width[a];
        idx[a] =
            w > 0 ? static_cast<int32_t>((x[3 * (node - 1) + a] - g.grid.lower[a]) / w) + 1 : 1;
      }
      EXPECT_EQ(idx[0] + g.grid.counts[0] * ((idx[1] - 1) + g.grid.counts[1] * (idx[2] - 1)), c);
    }
  }
  EXPECT_EQ(g.pointers[1000], listed + 1);
  for (size_t j = 0; j < exterior.size(); ++j) EXPECT_EQ(seen[j], exterior[j] == 1 ? 1 : 0);
}

TEST(ElementFreeGrid, CountsOfKnownNodeClouds) {
  struct Case {
    const char* what;
    Vec extent;  // nodes on a regular lattice over [0, extent]
    std::array<int32_t, 3> counts;
  };
  const Case cases[] = {
      // A flat square: both long counts (79) drop together to 31 x 31.
      {"flat plate", {10, 10, 0}, {31, 31, 1}},
      {"thin line", {10, 0, 0}, {630, 1, 1}},
      {"long thin box", {100, 10, 10}, {45, 4, 4}},
  };
  for (const Case& c : cases) {
    std::vector<double> x;
    std::vector<int32_t> ext;
    for (int i = 0; i <= 20; ++i)
      for (int j = 0; j <= 20; ++j)
        for (int k = 0; k <= 4; ++k) {
          x.insert(x.end(), {c.extent[0] * i / 20, c.extent[1] * j / 20, c.extent[2] * k / 4});
          ext.push_back((i + j + k) % 5 == 0 ? 0 : 1);
        }
    const GridRun g = build_grid(x, ext);
    ASSERT_TRUE(g.built) << c.what;
    EXPECT_EQ(std::vector<int32_t>(g.grid.counts, g.grid.counts + 3),
              std::vector<int32_t>(c.counts.begin(), c.counts.end()))
        << c.what;
    expect_sorted(g, x, ext);
  }
}

TEST(ElementFreeGrid, CoincidentNodesShareOneCell) {
  const std::vector<double> x = {1, 2, 3, 1, 2, 3, 1, 2, 3};
  const std::vector<int32_t> ext = {1, 0, 1};
  const GridRun g = build_grid(x, ext);
  ASSERT_TRUE(g.built);
  EXPECT_EQ(g.grid.counts[0] * g.grid.counts[1] * g.grid.counts[2], 1);
  EXPECT_EQ(g.pointers[0], 1);
  EXPECT_EQ(g.pointers[1], 3);
  EXPECT_EQ(g.cells[0], 1);
  EXPECT_EQ(g.cells[1], 3);
  // And the stage pushes them as one cloud.
  Model m;
  for (int j = 0; j < 3; ++j) m.add_node({{0.5, 0, 5}});
  m.add_component({0, 0, 0}, {0, 0, 10}, 1.0, 1.0, 0.5);
  m.run(kDt);
  for (int32_t j = 1; j <= 3; ++j)
    expect_near(m.force(j), {kStiffness * 0.5, 0, 0}, 1e-3 * kStiffness, "coincident");
}

TEST(ElementFreeGrid, RandomCloudsAreSortedWholly) {
  std::mt19937_64 random(11);
  for (int trial = 0; trial < 20; ++trial) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const Vec scale = {std::pow(10.0, u(random) * 3), std::pow(10.0, u(random) * 3),
                       std::pow(10.0, u(random) * 3)};
    std::vector<double> x;
    std::vector<int32_t> ext;
    // Some clouds large enough to be sorted by several threads.
    const int n = 1 + static_cast<int>(random() % (trial % 4 == 3 ? 100000 : 3000));
    for (int j = 0; j < n; ++j) {
      for (int a = 0; a < 3; ++a) x.push_back(scale[a] * u(random));
      ext.push_back(random() % 4 == 0 ? 0 : 1);
    }
    const GridRun g = build_grid(x, ext);
    if (std::count(ext.begin(), ext.end(), 1) == 0) {
      EXPECT_FALSE(g.built);
      continue;
    }
    expect_sorted(g, x, ext);
  }
}

// ---- The stage of the cycle ---------------------------------------------------------

class ElementFreeStage : public testing::Test {
 protected:
  void SetUp() override {
    set_global_defaults_();
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 14, pool);
    ig(kNodeCount) = 2;
    ig(kElementFreeComponentCount) = 1;
    ig(kContactCount) = 1;
    rg(kStartTime) = 0.0;
    rg(kCurrentTime) = 0.1;
    rg(kTimeStep) = kDt;
    db_expand(slot::ip_efc_idata, 100);
    db_expand(slot::ip_efc_rdata, 100);
    db_expand(slot::ip_efc_ptr, 1001);
    db_expand(slot::ip_efc_buk, 2);
    db_expand(slot::ip_node_coord, 6);
    db_expand(slot::ip_node_mass, 2);
    db_expand(slot::ip_node_ext, 2);
    db_expand(slot::ip_node_type2, 2);
    db_expand(slot::ip_csup_force, 6);
    const double x[6] = {0.5, 0, 5, 3, 3, 3};
    for (int j = 1; j <= 6; ++j) db_at(slot::ip_node_coord, j) = x[j - 1];
    for (int j = 1; j <= 2; ++j) {
      db_at(slot::ip_node_mass, j) = 1.0;
      db_at(slot::ip_node_ext, j) = 1;
      db_at(slot::ip_node_type2, j) = 1;
    }
    db_at(slot::ip_efc_idata, 1) = 5;
    const double r[9] = {0, 0, 0, 0, 0, 10, 1, 1, 0.5};
    for (int j = 1; j <= 9; ++j) db_at(slot::ip_efc_rdata, j) = r[j - 1];
    db_at(slot::ip_csup_force, 1) = 7.0f;  // the contact worker's share
  }
  void TearDown() override { db_reset_(); }
};

TEST_F(ElementFreeStage, AddsToTheContactForcesOfTheCycle) {
  contact_efc_();
  EXPECT_NEAR(db_at(slot::ip_csup_force, 1), 7.0 + kStiffness * 0.5, 1e-2);
  EXPECT_NEAR(db_at(slot::ip_efc_rdata, 51), -kStiffness * 0.5, 1e-6);
}

TEST_F(ElementFreeStage, DoesNothingWhenItMustNot) {
  struct Case {
    const char* what;
    int32_t components, contacts;
    double time;
  };
  const Case cases[] = {
      {"at the start time", 1, 1, 0.0},
      {"without a contact definition", 1, 0, 0.1},
      {"without components", 0, 1, 0.1},
  };
  for (const Case& c : cases) {
    ig(kElementFreeComponentCount) = c.components;
    ig(kContactCount) = c.contacts;
    rg(kCurrentTime) = c.time;
    contact_efc_();
    EXPECT_EQ(db_at(slot::ip_csup_force, 1), 7.0f) << c.what;
    EXPECT_EQ(db_at(slot::ip_efc_rdata, 51), 0.0) << c.what;
  }
}

}  // namespace
