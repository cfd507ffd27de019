// Rebar set-up in-process, on decks built as the model build builds them:
// bars given and generated (positions, counts, masses, steps, junctions),
// hosts, coupling springs, merging, part change and initial state, the
// coupling command, hinges and the refinement on the keyword store.
#include <gtest/gtest.h>
#include <omp.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "connectors/rebar/rebar_records.h"
#include "connectors/rebar/rebar_run.h"
#include "connectors_entry.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"
#include "support/scratch_run.h"

namespace {

using namespace rebar;

constexpr double kRho = 7800.0, kYoung = 2.0e11, kDiameter = 0.01;

// Materials and parts: 1 concrete (elastic), 2 and 3 bars (MAT_REBAR with
// curve 5, bond strength `tauf`, bend flag `bend`).
std::string materials(double tauf = 5e6, int bend = 0) {
  std::ostringstream d;
  d.precision(17);
  d << "*KEYWORD\n*TIME\n1e-3, 0, 0, 1e-4\n*MAT_ELASTIC\n1, 2400.0, 3.0e10, 0.2\n"
    << "*MAT_REBAR\n2, " << kRho << ", " << kYoung << "\n5, 0, 0, 0, " << tauf << ", " << bend
    << "\n*CURVE\n5\n0.0, 4e8\n0.1, 5e8\n"
    << "*PART\n\"concrete\"\n1, 1\n*PART\n\"bars\"\n2, 2, 0, " << kDiameter
    << "\n*PART\n\"more bars\"\n3, 2, 0, " << kDiameter << "\n";
  return d.str();
}

// A block of n x n x n linear hexahedra of edge a from the origin, in the concrete part,
// nodes 1.., elements 1...
std::string block(int n, double a, const std::string& keyword = "ELEMENT_SOLID") {
  std::ostringstream d;
  d.precision(17);
  auto id = [n](int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); };
  d << "*NODE\n";
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i)
        d << id(i, j, k) << ", " << i * a << ", " << j * a << ", " << k * a << "\n";
  d << "*" << keyword << "\n";
  int e = 1;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        d << e++ << ", 1, " << id(i, j, k) << ", " << id(i + 1, j, k) << ", " << id(i + 1, j + 1, k)
          << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1) << ", " << id(i + 1, j, k + 1)
          << ", " << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1) << "\n";
  return d.str();
}

std::string component(int id, int part, std::array<int, 3> n, int csys, std::array<double, 6> box,
                      double h, int penalty = 0, const std::string& title = "") {
  std::ostringstream d;
  d.precision(17);
  d << "*COMPONENT_REBAR\n";
  if (!title.empty()) d << "\"" << title << "\"\n";
  d << id << ", " << part << ", " << n[0] << ", " << n[1] << ", " << n[2] << ", " << csys << "\n";
  for (double v : box) d << v << ", ";
  d << h << ", " << penalty << "\n";
  return d.str();
}

class RebarBuild : public BuildTest {
 protected:
  // The build up to the node tables (the bars exist).
  // Each deck in a fresh database (the table cases build one after another).
  void fresh() {
    if (used_) {
      TearDown();
      SetUp();
    }
    used_ = true;
  }
  void generate(const std::string& text) {
    fresh();
    read_deck_text(text);
    run_build();
  }
  // The whole build: the bars in their hosts, the couplings and hinges.
  void build(const std::string& text) {
    fresh();
    read_deck_text(text);
    BuildState state;
    run_build_to_particles(state);
    build_particles(state);
    build_connectors(state);
  }
  static std::array<double, 3> x_of(int32_t node) {
    const double* x = coord(node);
    return {x[0], x[1], x[2]};
  }
  static std::array<double, 3> rebar_x(int32_t r) { return x_of(inode(r, kNodeIndex)); }
  bool used_ = false;
};

// ---- Positions ------------------------------------------------------------------------------

TEST_F(RebarBuild, ComponentNodesSitInTheRotatedOffsetFrameUnderTheIncludeTransform) {
  // Frame 5: origin (1, 2, 3), x axis (0.6, 0.8, 0), y axis (-0.8, 0.6, 0).
  // Include transform "rot": x' = 10 - y, y' = x, z' = z.
  const double o[3] = {1, 2, 3}, e[3][3] = {{0.6, 0.8, 0}, {-0.8, 0.6, 0}, {0, 0, 1}};
  auto expected = [&](const double* p) {
    double x[3];
    for (int a = 0; a < 3; ++a) x[a] = o[a] + p[0] * e[0][a] + p[1] * e[1][a] + p[2] * e[2][a];
    return std::array<double, 3>{10.0 - x[1], x[0], x[2]};
  };
  const struct {
    std::array<int, 3> n;
    std::array<double, 6> box;  // corners in the frame (x1 > x2 on purpose)
    double h;
  } table[] = {
      {{3, -2, 0}, {0.9, 0.1, 0.5, 0.0, 0.5, 0.5}, 0.1},
      {{2, 1, 2}, {0.0, 0.0, 0.0, 0.4, 0.3, 0.2}, 0.07},
  };
  for (const auto& c : table) {
    generate(materials() +
             "*COORDINATE_SYSTEM_FIXED\n5, 1.0, 2.0, 3.0\n0.6, 0.8, 0.0, -0.8, 0.6, 0.0\n" +
             "*TRANSFORM\nrot\n1, 1, 1\n0, 0, 0, 10, 0, 0\n0, 1, 0, -1, 0, 0, 0\n" +
             component(1, 2, c.n, 5, c.box, c.h) + "*TRANSFORM_END\n0\n*END\n");
    double lo[3], ext[3], size = 0.0;
    int32_t n[3], s[3], bars[3];
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(c.box[a], c.box[3 + a]);
      ext[a] = std::abs(c.box[3 + a] - c.box[a]);
      size = std::max(size, ext[a]);
      n[a] = std::abs(c.n[a]);
      bars[a] = c.n[a] >= 0;
      s[a] = n[a] == 0 ? 0 : static_cast<int32_t>(ext[a] / (n[a] * c.h) - 1e-6);
    }
    const double tol = 1e-12 * size;
    // Grid nodes first, i fastest.
    int32_t r = 0;
    for (int k = 0; k <= n[2]; ++k)
      for (int j = 0; j <= n[1]; ++j)
        for (int i = 0; i <= n[0]; ++i) {
          const double p[3] = {lo[0] + (n[0] ? i * ext[0] / n[0] : 0),
                               lo[1] + (n[1] ? j * ext[1] / n[1] : 0),
                               lo[2] + (n[2] ? k * ext[2] / n[2] : 0)};
          const auto want = expected(p);
          const auto got = rebar_x(++r);
          for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[a], want[a], tol) << "grid node " << r;
        }
    // The node count of the formula; every truss of one interval chain
    // is as long as the interval over s + 1 and the chains run in order.
    int64_t nodes = int64_t{n[0] + 1} * (n[1] + 1) * (n[2] + 1), trusses = 0;
    const int64_t lines[3] = {int64_t{n[1] + 1} * (n[2] + 1), int64_t{n[0] + 1} * (n[2] + 1),
                              int64_t{n[0] + 1} * (n[1] + 1)};
    for (int a = 0; a < 3; ++a) {
      nodes += bars[a] * n[a] * s[a] * lines[a];
      trusses += bars[a] * n[a] * (s[a] + 1) * lines[a];
    }
    EXPECT_EQ(ig(kRebarNodeCount), nodes);
    EXPECT_EQ(ig(kRebarTrussCount), trusses);
    int32_t t = 1;
    for (int a = 0; a < 3; ++a) {
      if (!bars[a]) continue;
      const double segment = ext[a] / n[a] / (s[a] + 1);
      for (int64_t q = 0; q < n[a] * lines[a]; ++q) {
        for (int m = 0; m <= s[a]; ++m, ++t) {
          EXPECT_NEAR(rtruss(t, kTrussLength), segment, tol) << "truss " << t;
          if (m > 0) EXPECT_EQ(itruss(t, kTrussEnd1), itruss(t - 1, kTrussEnd2)) << t;
          // Direction of the bar in the frame, transformed: along axis a.
          const auto xa = rebar_x(itruss(t, kTrussEnd1)), xb = rebar_x(itruss(t, kTrussEnd2));
          double p0[3] = {0, 0, 0}, p1[3] = {0, 0, 0};
          p1[a] = segment;
          const auto ea = expected(p0), eb = expected(p1);
          for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(xb[k] - xa[k], eb[k] - ea[k], tol) << "truss " << t;
        }
      }
    }
    EXPECT_EQ(t - 1, trusses);
    // Generated nodes continue the node numbering and the node IDs.
    const int32_t first = inode(1, kNodeIndex);
    for (int32_t q = 1; q <= ig(kRebarNodeCount); ++q) {
      EXPECT_EQ(inode(q, kNodeIndex), first + q - 1);
      EXPECT_EQ(node_u2i_(node_i2u_(first + q - 1), 0), first + q - 1);
      EXPECT_EQ(inode(q, kNodePart), 1);
    }
  }
}

TEST_F(RebarBuild, CountsFollowTheTargetLengthAndTheSwitchedOffDirections) {
  // Box 1 x 1 (x, y), z flat. (N1, N2), h -> nodes, trusses.
  const struct {
    int n1, n2;
    double h;
    int32_t nodes, trusses;
  } table[] = {
      {2, 0, 0.0, 3, 2},    // one truss per interval; box 1 x 0
      {2, 0, 0.25, 5, 4},   // h = interval / 2: s = 1
      {2, 0, 2.0, 3, 2},    // beyond the interval: s = 0
      {2, 0, 0.2, 7, 6},    // 0.5 / 0.2 = 2.5: s = 2
      {-2, 0, 0.25, 3, 0},  // bars off: the grid nodes alone
      {3, -2, 0.0, 12, 9},  // 4 x 3 grid, x bars only
      {2, 1, 0.0, 9, 10},   // default h = 0.5 (the smallest interval): s_y = 1
      {2, 1, 0.5, 9, 10},   // the same, given
  };
  for (const auto& c : table) {
    const double y2 = c.n2 == 0 ? 0.0 : 1.0;
    generate(materials() + component(1, 2, {c.n1, c.n2, 0}, 0, {0, 0, 0, 1, y2, 0}, c.h) +
             "*END\n");
    EXPECT_EQ(ig(kRebarNodeCount), c.nodes) << c.n1 << " " << c.n2 << " " << c.h;
    EXPECT_EQ(ig(kRebarTrussCount), c.trusses) << c.n1 << " " << c.n2 << " " << c.h;
    EXPECT_EQ(ig(kRebarGroupCount), 1);
  }
}

TEST_F(RebarBuild, MassesStepsAndBondStrengthOfTheTrusses) {
  const struct {
    int bend;
    double tauf;
  } table[] = {{0, 5e6}, {1, 0.0}};
  for (const auto& c : table) {
    generate(materials(c.tauf, c.bend) + component(1, 2, {2, 0, 0}, 0, {0, 0, 0, 1, 0, 0}, 0.0) +
             "*END\n");
    ASSERT_EQ(ig(kRebarTrussCount), 2);
    const double L = 0.5, m = kRho * 0.785398 * kDiameter * kDiameter * L;
    for (int32_t t = 1; t <= 2; ++t) {
      EXPECT_DOUBLE_EQ(rtruss(t, kTrussMass), m);
      EXPECT_DOUBLE_EQ(rtruss(t, kTrussArea), 0.785398 * kDiameter * kDiameter);
      EXPECT_EQ(rtruss(t, kTrussTauf), c.tauf == 0.0 ? 1e20 : c.tauf);
      EXPECT_EQ(itruss(t, kTrussBend), c.bend);
      EXPECT_EQ(itruss(t, kTrussId), t);
      EXPECT_EQ(rtruss(t, kTrussStepCap), 1e20);
    }
    // The end nodes take m/2, the middle node m.
    EXPECT_DOUBLE_EQ(db_at(slot::ip_node_mass, inode(1, kNodeIndex)), m / 2);
    EXPECT_DOUBLE_EQ(db_at(slot::ip_node_mass, inode(2, kNodeIndex)), m);
    EXPECT_DOUBLE_EQ(rglob(1, 1), 2 * m);
    const double ta = L * std::sqrt(kRho / kYoung);
    double bound = ta;
    if (c.bend == 1) {
      const double lb = 1.3 * L, d = kDiameter;
      const double tb = lb * lb / d *
                        std::sqrt((12 * d * d + 16 * lb * lb) / (9 * d * d + 48 * lb * lb)) *
                        std::sqrt(kRho / kYoung);
      bound = std::min(ta, tb);
    }
    EXPECT_DOUBLE_EQ(rg(kRebarTimeStep), bound);
  }
}

TEST_F(RebarBuild, JunctionFlagsOfGridsAndSharedNodes) {
  // Three given bars meet at node 1, two at node 2.
  generate(materials() + "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n4, 0, 0, 1\n5, 2, 0, 0\n" +
           "*ELEMENT_REBAR\n4, 2, 1, 2, 0\n*ELEMENT_REBAR\n9, 3, 1, 3, 1\n*ELEMENT_REBAR\n2, 2, 1, "
           "4, 0\n" +
           "*ELEMENT_REBAR\n3, 2, 2, 5, 0\n" +
           component(1, 3, {2, 0, 0}, 0, {0, 5, 0, 1, 5, 0}, 0.0) +
           component(2, 3, {1, 1, 0}, 0, {0, 7, 0, 1, 8, 0}, 0.0) + "*END\n");
  ASSERT_EQ(ig(kRebarNodeCount), 5 + 3 + 4);
  EXPECT_EQ(inode(1, kNodeJunction), 1);
  EXPECT_EQ(inode(2, kNodeJunction), 0);
  for (int32_t r = 6; r <= 8; ++r) EXPECT_EQ(inode(r, kNodeJunction), 0);  // one direction
  for (int32_t r = 9; r <= 12; ++r) EXPECT_EQ(inode(r, kNodeJunction), 1);
  // Node 1 was used last by a command of the first bar part: rebar part number 1.
  EXPECT_EQ(inode(1, kNodePart), 1);
  EXPECT_EQ(inode(3, kNodePart), 2);
  // Generated trusses number on from the largest given ID.
  EXPECT_EQ(itruss(5, kTrussId), 10);
  EXPECT_EQ(itruss(2, kTrussSpringFlag), 1);
  EXPECT_EQ(iglob(1, 1), 2);
  EXPECT_EQ(iglob(2, 1), 3);
}

// ---- Hosts ---------------------------------------------------------------------------------

// The n x n x n block of edge a (2 x 2 x 2 of 0.5 by default) as hexahedra,
// tetrahedra (six per cube) or prisms (two per cube).
std::string mesh(int32_t cls, int n = 2, double a = 0.5) {
  if (is_hexahedron(cls)) return block(n, a);
  std::ostringstream d;
  d.precision(17);
  const int m = n + 1;
  auto id = [m](int i, int j, int k) { return 1 + i + m * (j + m * k); };
  auto x = [&](int node, int c) {
    const int q = node - 1;
    const int v[3] = {q % m, (q / m) % m, q / (m * m)};
    return v[c] * a;
  };
  d << "*NODE\n";
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i)
        d << id(i, j, k) << ", " << i * a << ", " << j * a << ", " << k * a << "\n";
  auto volume = [&](std::array<int, 4> t) {
    double e[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) e[r][c] = x(t[r + 1], c) - x(t[0], c);
    return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
           e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
           e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
  };
  int e = 1;
  if (is_tetrahedron(cls)) {
    d << "*ELEMENT_LTET\n";
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
          for (const auto& p : axes) {
            int v[3] = {i, j, k};
            std::array<int, 4> t{};
            t[0] = id(v[0], v[1], v[2]);
            for (int s = 0; s < 3; ++s) {
              ++v[p[s]];
              t[s + 1] = id(v[0], v[1], v[2]);
            }
            if (volume(t) < 0) std::swap(t[2], t[3]);
            d << e++ << ", 1, " << t[0] << ", " << t[1] << ", " << t[2] << ", " << t[3] << "\n";
          }
        }
  } else {
    d << "*ELEMENT_LPRISM\n";
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          const int tris[2][3][2] = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}};
          // Local order: an edge of the triangle at the bottom and top (a
          // face), then the third corner at the bottom and the top.
          for (const auto& tri : tris) {
            auto at = [&](int c, int level) { return id(i + tri[c][0], j + tri[c][1], k + level); };
            d << e++ << ", 1, " << at(1, 0) << ", " << at(0, 0) << ", " << at(0, 1) << ", "
              << at(1, 1) << ", " << at(2, 0) << ", " << at(2, 1) << ", 0, 0\n";
          }
        }
  }
  return d.str();
}

// The block raised to order p.
std::string raised(int32_t cls, int order) {
  std::string text = mesh(cls);
  if (order > 1) text += "*CHANGE_P-ORDER\n\"raised\"\n6, 1, " + std::to_string(order) + "\n";
  return text;
}

TEST_F(RebarBuild, EveryNodeFindsItsHostAtItsNaturalCoordinates) {
  const struct {
    int32_t cls;
    int order;
    int32_t expected_class;
  } table[] = {{kHexl, 1, kHexl}, {kTetl, 1, kTetl}, {kPril, 1, kPril}, {kHexl, 2, kHexq}};
  for (const auto& c : table) {
    SCOPED_TRACE(c.expected_class);
    // A 3 x 3 x 2 grid inside the block; its top layer on the block's top
    // face (the box maximum of the solid nodes); one bar far outside.
    build(
        materials() + raised(c.cls, c.order) +
        component(1, 2, {2, 2, 2}, 0, {0.1, 0.15, 0.2, 0.9, 0.8, 1.0}, 0.3) +
        "*NODE\n901, 3.0, 3.0, 3.0\n902, 3.5, 3.0, 3.0\n*ELEMENT_REBAR\n1, 3, 901, 902, 0\n*END\n");
    ASSERT_GT(ig(kRebarNodeCount), 27);
    for (int32_t r = 1; r <= ig(kRebarNodeCount); ++r) {
      const auto x = rebar_x(r);
      if (x[0] > 2.0) {
        EXPECT_EQ(inode(r, kNodeHost), 0) << r;
        EXPECT_EQ(inode(r, kNodeHostClass), 0) << r;
        for (int a = 0; a < 4; ++a) EXPECT_EQ(rnode(r, kNodeXi + a), 0.0);
        continue;
      }
      const int32_t e = inode(r, kNodeHost), cls = inode(r, kNodeHostClass);
      ASSERT_NE(e, 0) << "rebar node " << r << " at " << x[0] << " " << x[1] << " " << x[2];
      EXPECT_EQ(cls, c.expected_class);
      EXPECT_EQ(inode(r, kNodeAnchor), e);
      EXPECT_EQ(inode(r, kNodeAnchorClass), cls);
      EXPECT_EQ(inode(r, kNodeHostPart), 1);
      std::array<double, 4> xi{};
      for (int a = 0; a < 4; ++a) {
        xi[a] = rnode(r, kNodeXi + a);
        EXPECT_EQ(rnode(r, kNodeAnchorXi + a), xi[a]);
      }
      std::array<double, 3> back{};
      xi_coord_(e, cls, xi, back);
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(back[a], x[a], 1e-12 * 0.5) << "rebar node " << r;
    }
  }
}

// A bonded node takes its velocity from its host's nodes at its natural
// coordinates; under a linear velocity field that is the field at the
// node's point. When the coordinates change between cycles (a sliding node
// moving in its host, a restart), the next update follows the new point.
TEST_F(RebarBuild, HostVelocityFollowsTheNaturalCoordinatesFromCycleToCycle) {
  const struct {
    int32_t cls;
    int order;
  } table[] = {{kHexl, 1}, {kTetl, 1}, {kPril, 1}, {kHexl, 2}};
  auto field = [](const std::array<double, 3>& x) {
    return std::array<double, 3>{1.0 + 2.0 * x[0] - x[2], -0.5 + 3.0 * x[1], 0.25 * x[0] + x[2]};
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.cls * 10 + c.order);
    build(materials() + raised(c.cls, c.order) +
          component(1, 2, {2, 2, 2}, 0, {0.1, 0.15, 0.2, 0.9, 0.8, 0.9}, 0.3) + "*END\n");
    const int32_t bars = ig(kRebarNodeCount);
    ASSERT_GT(bars, 8);
    for (int32_t node = 1; node <= ig(kNodeCount); ++node) {
      const auto v = field(x_of(node));
      std::copy(v.begin(), v.end(), &db_at(slot::ip_node_velo, 3LL * node - 2));
    }
    for (int cycle = 0; cycle < 3; ++cycle) {
      rebar_update_velo_1_();
      for (int32_t r = 1; r <= bars; ++r) {
        const int32_t e = inode(r, kNodeHost), cls = inode(r, kNodeHostClass);
        ASSERT_NE(e, 0) << r;
        std::array<double, 4> xi{};
        for (int a = 0; a < 4; ++a) xi[a] = rnode(r, kNodeXi + a);
        std::array<double, 3> at{};
        xi_coord_(e, cls, xi, at);
        const auto want = field(at);
        const double* v = &db_at(slot::ip_node_velo, 3LL * inode(r, kNodeIndex) - 2);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(v[a], want[a], 1e-12) << "node " << r;
        // The point moves inside the host for the next cycle: hexahedra
        // halfway to the centre, simplex coordinates halfway to the centroid.
        for (int a = 0; a < 4; ++a) {
          double& q = rnode(r, kNodeXi + a);
          if (is_hexahedron(cls)) q = a < 3 ? 0.5 * q : q;
          if (is_tetrahedron(cls)) q = 0.5 * q + 0.125;
          if (is_prism(cls)) q = a < 3 ? 0.5 * q + 1.0 / 6.0 : 0.5 * q;
        }
      }
    }
  }
}

// The hand-over gives each host node the weighted force and mass of its
// rebar nodes, many to one host here (and hosts of the parallel pass): as
// the weights sum to 1, the solid nodes gain the whole force and mass of
// the rebar nodes, which keep none; one thread and four give the same
// bytes, also in the velocity update that follows. The last case has so
// many nodes that one thread hands over in chunks and asks for the record
// lines ahead.
TEST_F(RebarBuild, HandOverKeepsTheTotalForceAndMassAtAnyThreadCount) {
  constexpr int kAxis = 5, kBondArea = 8, kBondStrength = 9, kRadius = 30;
  const struct {
    int32_t cls;
    int order;
    int lines;
    double length;
    int32_t at_least;
  } table[] = {{kHexl, 1, 2, 0.02, 257},
               {kHexl, 2, 2, 0.02, 257},
               {kTetl, 1, 2, 0.02, 257},
               {kHexl, 2, 7, 0.008, 6000}};
  for (const auto& c : table) {
    SCOPED_TRACE(c.cls * 10 + c.order);
    std::vector<double> first_force, first_added, first_velo;
    for (int threads : {1, 4}) {
      build(materials() + raised(c.cls, c.order) +
            component(1, 2, {c.lines, c.lines, c.lines}, 0, {0.1, 0.15, 0.2, 0.9, 0.8, 0.9},
                      c.length) +
            "*END\n");
      const int32_t bars = ig(kRebarNodeCount);
      ASSERT_GE(bars, c.at_least);
      double* force = db_view(slot::ip_node_force).data();
      double* added = db_view(slot::ip_node_addmass).data();
      const double* mass = db_view(slot::ip_node_mass).data();
      double want_force[3] = {0, 0, 0}, want_mass = 0.0;
      for (int32_t r = 1; r <= bars; ++r) {
        ASSERT_NE(inode(r, kNodeHost), 0) << r;
        const int32_t g = inode(r, kNodeIndex);
        rnode(r, kAxis) = 1.0, rnode(r, kAxis + 1) = 0.0, rnode(r, kAxis + 2) = 0.0;
        rnode(r, kBondArea) = 1.0;
        rnode(r, kBondStrength) = 1e20;
        rnode(r, kRadius) = 0.005;
        for (int a = 0; a < 3; ++a) {
          force[3 * (g - 1) + a] = std::sin(0.37 * r + a) * (a + 1);
          want_force[a] += force[3 * (g - 1) + a];
        }
        added[g - 1] = 0.125 * mass[g - 1];
        want_mass += mass[g - 1] + added[g - 1];
      }
      const int saved = omp_get_max_threads();
      omp_set_num_threads(threads);
      rebar_transfer_forces_1_();
      omp_set_num_threads(saved);
      std::vector<char> is_bar(static_cast<size_t>(ig(kNodeCount)) + 1, 0);
      for (int32_t r = 1; r <= bars; ++r) {
        const int32_t g = inode(r, kNodeIndex);
        is_bar[g] = 1;
        for (int a = 0; a < 3; ++a) EXPECT_EQ(force[3 * (g - 1) + a], 0.0) << r;
        EXPECT_EQ(added[g - 1], -mass[g - 1]) << r;
      }
      double got_force[3] = {0, 0, 0}, got_mass = 0.0;
      for (int32_t node = 1; node <= ig(kNodeCount); ++node) {
        if (is_bar[node]) continue;
        for (int a = 0; a < 3; ++a) got_force[a] += force[3 * (node - 1) + a];
        got_mass += added[node - 1];
      }
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(got_force[a], want_force[a], 1e-11 * bars) << a;
      EXPECT_NEAR(got_mass, want_mass, 1e-12 * want_mass);
      double* velo = db_view(slot::ip_node_velo).data();
      for (int32_t k = 0; k < 3 * ig(kNodeCount); ++k) velo[k] = std::sin(0.41 * k);
      omp_set_num_threads(threads);
      rebar_update_velo_1_();
      omp_set_num_threads(saved);
      const auto fv = db_view(slot::ip_node_force);
      const auto av = db_view(slot::ip_node_addmass);
      std::vector<double> f(fv.data(), fv.data() + fv.size()), m(av.data(), av.data() + av.size());
      std::vector<double> v(velo, velo + 3 * static_cast<size_t>(ig(kNodeCount)));
      if (first_force.empty()) {
        first_force = f, first_added = m, first_velo = v;
        continue;
      }
      EXPECT_EQ(0, std::memcmp(f.data(), first_force.data(), f.size() * sizeof(double)));
      EXPECT_EQ(0, std::memcmp(m.data(), first_added.data(), m.size() * sizeof(double)));
      EXPECT_EQ(0, std::memcmp(v.data(), first_velo.data(), v.size() * sizeof(double)));
    }
  }
}

// One thread hands over many rebar nodes a few at a time, before the bond
// steps of the nodes after them: that may not change what the later steps read.
// A rebar node on a host node of an earlier one, or two rebar nodes on one
// global node, read a force that an earlier hand-over writes: one thread
// then gives the bytes of four, which hand over after all the bond steps.
TEST_F(RebarBuild, HandOverOfEarlierNodesLeavesTheForcesLaterNodesReadAtAnyThreadCount) {
  constexpr int kAxis = 5, kBondArea = 8, kBondStrength = 9, kRadius = 30;
  enum Case { kApart, kOnHostNode, kSharedNode };
  for (Case c : {kApart, kOnHostNode, kSharedNode}) {
    SCOPED_TRACE(static_cast<int>(c));
    std::vector<double> first_force, first_added;
    for (int threads : {1, 4}) {
      // Enough nodes that one thread hands over in chunks.
      build(materials() + raised(kHexl, 1) +
            component(1, 2, {7, 7, 7}, 0, {0.1, 0.15, 0.2, 0.9, 0.8, 0.9}, 0.008) + "*END\n");
      const int32_t bars = ig(kRebarNodeCount);
      ASSERT_GE(bars, 6000);
      // The later node sits well after the earlier one's group of nodes.
      const int32_t earlier = 1, later = 200;
      const int32_t host = inode(earlier, kNodeHost), cls = inode(earlier, kNodeHostClass);
      ASSERT_NE(host, 0);
      if (c == kOnHostNode)
        inode(later, kNodeIndex) =
            db_at(class_arrays(cls).node, int64_t{kClassNodes[cls]} * (host - 1) + 1);
      if (c == kSharedNode) inode(later, kNodeIndex) = inode(earlier, kNodeIndex);
      double* force = db_view(slot::ip_node_force).data();
      double* added = db_view(slot::ip_node_addmass).data();
      const double* mass = db_view(slot::ip_node_mass).data();
      for (int32_t node = 1; node <= ig(kNodeCount); ++node)
        for (int a = 0; a < 3; ++a) force[3 * (node - 1) + a] = std::cos(0.23 * node + a);
      for (int32_t r = 1; r <= bars; ++r) {
        rnode(r, kAxis) = 1.0, rnode(r, kAxis + 1) = 0.0, rnode(r, kAxis + 2) = 0.0;
        rnode(r, kBondArea) = 1.0;
        rnode(r, kBondStrength) = 1e20;
        rnode(r, kRadius) = 0.005;
        added[inode(r, kNodeIndex) - 1] = 0.125 * mass[inode(r, kNodeIndex) - 1];
      }
      const int saved = omp_get_max_threads();
      omp_set_num_threads(threads);
      rebar_transfer_forces_1_();
      omp_set_num_threads(saved);
      const auto fv = db_view(slot::ip_node_force);
      const auto av = db_view(slot::ip_node_addmass);
      std::vector<double> f(fv.data(), fv.data() + fv.size()), m(av.data(), av.data() + av.size());
      if (first_force.empty()) {
        first_force = f, first_added = m;
        continue;
      }
      EXPECT_EQ(0, std::memcmp(f.data(), first_force.data(), f.size() * sizeof(double)));
      EXPECT_EQ(0, std::memcmp(m.data(), first_added.data(), m.size() * sizeof(double)));
    }
  }
}

// A rebar node that stands on a host node of other rebar nodes (a bar tied
// to the solid's nodes) writes the velocity that their updates read: the
// updates then run in node order, and four threads give the bytes of one.
// The node stands at the start of the second thread's share, its readers at
// the end of the first's, so that a parallel pass would read it written.
TEST_F(RebarBuild, VelocityUpdateOfABarOnAHostNodeIsTheSameAtAnyThreadCount) {
  build(materials() + raised(kHexl, 1) +
        component(1, 2, {2, 2, 2}, 0, {0.1, 0.15, 0.2, 0.9, 0.8, 0.9}, 0.02) + "*END\n");
  const int32_t bars = ig(kRebarNodeCount);
  ASSERT_GT(bars, 256);
  const int32_t writer = (bars + 3) / 4 + 1;  // first of the second share of four
  const int32_t host = inode(writer - 1, kNodeHost), cls = inode(writer - 1, kNodeHostClass);
  ASSERT_NE(host, 0);
  // The writer takes the first node of its reader's host, off its own
  // point, so that its update changes that node's velocity.
  inode(writer, kNodeIndex) =
      db_at(class_arrays(cls).node, int64_t{kClassNodes[cls]} * (host - 1) + 1);
  const int32_t n = ig(kNodeCount);
  std::vector<double> start(3 * static_cast<size_t>(n));
  for (size_t k = 0; k < start.size(); ++k) start[k] = std::sin(0.41 * static_cast<double>(k));
  std::vector<double> first;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    double* velo = db_view(slot::ip_node_velo).data();
    std::copy(start.begin(), start.end(), velo);
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    rebar_update_velo_1_();
    omp_set_num_threads(saved);
    std::vector<double> got(velo, velo + start.size());
    if (first.empty()) {
      first = got;
      continue;
    }
    EXPECT_EQ(std::memcmp(first.data(), got.data(), got.size() * sizeof(double)), 0);
  }
}

TEST_F(RebarBuild, SharedFacesGoToTheHigherElementAndTheFaceToleranceHolds) {
  // Bars of nodes on the face x = 0.5 between elements 1 and 2, and just
  // outside the face x = 0 of element 1 (half edge 0.25: natural 1e-6 and
  // 1e-4 beyond).
  build(materials() + mesh(kHexl) + "*NODE\n901, 0.5, 0.1, 0.1\n902, 0.5, 0.2, 0.2\n" +
        "903, -0.25e-6, 0.1, 0.1\n904, -0.25e-4, 0.2, 0.1\n" +
        "*ELEMENT_REBAR\n1, 2, 901, 902, 0\n*ELEMENT_REBAR\n2, 2, 903, 904, 0\n*END\n");
  ASSERT_EQ(ig(kRebarNodeCount), 4);
  EXPECT_EQ(inode(1, kNodeHost), 2);
  EXPECT_EQ(inode(2, kNodeHost), 2);
  EXPECT_EQ(inode(3, kNodeHost), 1);
  EXPECT_NEAR(rnode(3, kNodeXi), -1.0 - 1e-6, 1e-12);
  EXPECT_EQ(inode(4, kNodeHost), 0);

  // A hexahedron and a prism sharing the face x = 1: a node on it goes to
  // the prism, the higher class.
  build(materials() + block(1, 1.0) +
        "*NODE\n101, 2, 0, 0\n102, 2, 0, 1\n*ELEMENT_LPRISM\n2, 1, 2, 4, 8, 6, 101, 102, 0, 0\n" +
        "*NODE\n901, 1.0, 0.3, 0.5\n902, 0.5, 0.3, 0.5\n*ELEMENT_REBAR\n1, 2, 901, 902, 0\n*END\n");
  ASSERT_EQ(ig(kRebarNodeCount), 2);
  EXPECT_EQ(inode(1, kNodeHostClass), kPril);
  EXPECT_EQ(inode(1, kNodeHost), 1);
  EXPECT_EQ(inode(2, kNodeHostClass), kHexl);
}

TEST_F(RebarBuild, CandidatesBeyondFiveEntriesPerNodeStillFindTheHost) {
  // 20^3 cubes of six tetrahedra each: 48,000 candidates over 9,261 solid
  // nodes, more than five per model node, which no grid holds; the entry
  // storage grows with them and every node finds its host.
  build(materials() + mesh(kTetl, 20, 0.05) +
        component(1, 2, {2, 2, 0}, 0, {0.1, 0.1, 0.5, 0.9, 0.9, 0.5}, 0.0) + "*END\n");
  ASSERT_GT(solid_element_count(kTetl), 5 * ig(kNodeCount));
  for (int32_t r = 1; r <= ig(kRebarNodeCount); ++r) {
    const int32_t host = inode(r, kNodeHost);
    ASSERT_NE(host, 0) << r;
    std::array<double, 4> xi{};
    for (int a = 0; a < 4; ++a) xi[a] = rnode(r, kNodeXi + a);
    std::array<double, 3> back{};
    xi_coord_(host, kTetl, xi, back);
    const auto x = rebar_x(r);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(back[a], x[a], 1e-12 * 0.05);
  }
}

// ---- Coupling springs -------------------------------------------------------------------------

TEST_F(RebarBuild, CouplingPointsEveryHostSize) {
  // Blocks of edge 0.5 (order 1) or 0.1 (orders 2, 3): host sizes 0.5,
  // 0.05 and 0.1 / 3. Bars of 1.4 and 1.5 host sizes along x at y = z = 0.2
  // of the block.
  const struct {
    int order;
    double edge, ratio;
    int points;
  } table[] = {{1, 0.5, 1.4, 1}, {1, 0.5, 1.5, 2}, {2, 0.1, 1.4, 1}, {3, 0.1, 1.5, 2}};
  for (const auto& c : table) {
    SCOPED_TRACE(c.order * 10 + c.points);
    const double h = c.edge / c.order, length = c.ratio * h;
    std::ostringstream bars;
    bars.precision(17);
    const double x0 = 0.1 * c.edge, y = 0.4 * c.edge;
    bars << "*NODE\n901, " << x0 << ", " << y << ", " << y << "\n902, " << x0 + length << ", " << y
         << ", " << y << "\n903, -1.0, " << y << ", " << y << "\n"
         << "*ELEMENT_REBAR\n1, 2, 901, 902, 1\n*ELEMENT_REBAR\n2, 2, 903, 901, 1\n";
    std::string solids = block(2, c.edge);
    if (c.order > 1)
      solids += "*CHANGE_P-ORDER\n\"raised\"\n6, 1, " + std::to_string(c.order) + "\n";
    build(materials() + solids + bars.str() + "*END\n");
    ASSERT_EQ(ig(kSpring3dCount), c.points);  // bar 2 has an unhosted end
    const double dt = rg(kRebarTimeStep);
    const double element_mass = 2400.0 * c.edge * c.edge * c.edge;
    for (int32_t s = 1; s <= c.points; ++s) {
      const int32_t* id = &db_at(slot::ip_spring_3d_idata, 20LL * (s - 1) + 1);
      const double* rd = &db_at(slot::ip_spring_3d_rdata, 20LL * (s - 1) + 1);
      EXPECT_EQ(id[1], 1);
      EXPECT_EQ(id[2], kTrussClass);
      EXPECT_TRUE(is_hexahedron(id[4]));
      EXPECT_NEAR(rd[0], static_cast<double>(s) / (c.points + 1), 1e-15);
      const double ms = 0.1 * element_mass / c.points;
      // The element masses of the higher orders are rho V to 1e-4 (the
      // mass accessor's integration).
      EXPECT_NEAR(rd[10], ms, 2e-4 * ms);
      EXPECT_NEAR(rd[8], rd[10] / (dt * dt), 1e-12 * rd[8]);
      EXPECT_EQ(rd[11], 0.0);
    }
    EXPECT_NEAR(rtruss(1, kTrussStepCap), 0.5 * dt, 1e-12 * dt);
    EXPECT_EQ(rtruss(2, kTrussStepCap), 1e20);
  }
}

// ---- Merging ---------------------------------------------------------------------------------

// Bars A-B of the first bar part and C-D of the second, B and C coincident.
std::string two_bars(const std::string& extra) {
  return materials() + "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 0, 0\n4, 2, 0, 0\n" +
         "*SET_PART\n10\n2, 3\n*ELEMENT_REBAR\n1, 2, 1, 2, 0\n*ELEMENT_REBAR\n2, 3, 3, 4, 0\n" +
         extra + "*END\n";
}

TEST_F(RebarBuild, CoincidentNodesOfTwoPartsMerge) {
  const double m = kRho * 0.785398 * kDiameter * kDiameter;  // each bar is 1 long
  // Commands -> the node (rebar node number) that truss 1's second end and
  // truss 2's first end end on, and the nodes that keep no mass.
  const struct {
    std::string commands;
    int32_t end, emptied;
  } table[] = {
      {"*MERGE_DUPLICATED_NODES\n6, 2, 6, 3, 1e-6\n", 3, 2},  // B into C
      {"*MERGE_DUPLICATED_NODES\n6, 3, 6, 2, 1e-6\n", 2, 3},  // C into B
      {"*MERGE_DUPLICATED_NODES\n7, 10, 7, 10, 1e-6\n", 2,
       3},  // one set: the higher into the lower
      {"*MERGE_DUPLICATED_NODES\n100, 0, 100, 0, 1e-6\n", 2, 3},
      // The second command works on what the first left.
      {"*MERGE_DUPLICATED_NODES\n6, 2, 6, 3, 1e-6\n*MERGE_DUPLICATED_NODES\n6, 3, 6, 2, 1e-6\n", 2,
       3},
      {"*MERGE_DUPLICATED_NODES\n6, 2, 6, 3, 0.0\n", 0, 0},  // tolerance 0: nothing
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.commands);
    generate(two_bars(c.commands));
    ASSERT_EQ(ig(kRebarNodeCount), 4);
    auto mass = [](int32_t r) { return db_at(slot::ip_node_mass, inode(r, kNodeIndex)); };
    if (c.end == 0) {
      EXPECT_EQ(itruss(1, kTrussEnd2), 2);
      EXPECT_EQ(itruss(2, kTrussEnd1), 3);
      EXPECT_DOUBLE_EQ(mass(2), m / 2);
      continue;
    }
    EXPECT_EQ(itruss(1, kTrussEnd2), c.end);
    EXPECT_EQ(itruss(2, kTrussEnd1), c.end);
    EXPECT_EQ(itruss(1, kTrussNode2), inode(c.end, kNodeIndex));
    EXPECT_EQ(itruss(2, kTrussNode1), inode(c.end, kNodeIndex));
    EXPECT_EQ(mass(c.emptied), 0.0);
    EXPECT_DOUBLE_EQ(mass(c.end), m);
    EXPECT_DOUBLE_EQ(mass(1), m / 2);
  }
}

TEST_F(RebarBuild, MergeOnTheGridEqualsTheDoubleLoop) {
  // A coarse grid (spacing 0.5) over a fine one (spacing 0.125, shifted) and
  // a tolerance of 0.2: every coarse node has several partners; the first
  // in ascending order takes its mass and its bars.
  const double tol = 0.2;
  generate(materials() + component(1, 2, {2, 2, 0}, 0, {0, 0, 0, 1, 1, 0}, 0.0) +
           component(2, 3, {8, 8, 0}, 0, {0.01, 0.02, 0, 1.01, 1.02, 0}, 0.0) +
           "*MERGE_DUPLICATED_NODES\n6, 2, 6, 3, 0.2\n*END\n");
  const int32_t n = ig(kRebarNodeCount);
  ASSERT_EQ(n, 9 + 81);
  std::vector<std::array<double, 3>> x(n + 1);
  for (int32_t r = 1; r <= n; ++r) x[r] = rebar_x(r);
  // The masses as generated: bar mass / 2 per bar end (corner nodes of a
  // grid have 2 bar ends, edge nodes 3, inner nodes 4).
  const double area_rho = kRho * 0.785398 * kDiameter * kDiameter;
  std::vector<double> mass(n + 1, 0.0);
  for (int32_t r = 1; r <= n; ++r) {
    const bool coarse = r <= 9;
    const int32_t side = coarse ? 3 : 9, q = coarse ? r - 1 : r - 10;
    const int32_t i = q % side, j = q / side;
    const int ends = 4 - (i == 0 || i == side - 1) - (j == 0 || j == side - 1);
    mass[r] = ends * area_rho * (coarse ? 0.5 : 0.125) / 2;
  }
  // The reference double loop.
  std::vector<int32_t> target(n + 1, 0);
  for (int32_t j = 1; j <= 9; ++j) {
    for (int32_t k = 10; k <= n; ++k) {
      double d = 0;
      for (int c = 0; c < 3; ++c) d += (x[j][c] - x[k][c]) * (x[j][c] - x[k][c]);
      if (std::sqrt(d) < tol) {
        target[j] = k;
        mass[k] += mass[j];
        mass[j] = 0.0;
        break;
      }
    }
    ASSERT_NE(target[j], 0) << j;
  }
  for (int32_t r = 1; r <= n; ++r)
    EXPECT_NEAR(db_at(slot::ip_node_mass, inode(r, kNodeIndex)), mass[r], 1e-15) << r;
  // The coarse bars end on the targets of their ends.
  int32_t coarse_bars = 0;
  for (int32_t t = 1; t <= ig(kRebarTrussCount); ++t) {
    if (itruss(t, kTrussPart) != 1) continue;
    ++coarse_bars;
    for (int end = 0; end < 2; ++end) {
      const int32_t e = itruss(t, kTrussEnd1 + end);
      EXPECT_GT(e, 9) << t;
      EXPECT_EQ(itruss(t, kTrussNode1 + end), inode(e, kNodeIndex));
      bool found = false;
      for (int32_t j = 1; j <= 9; ++j) found = found || target[j] == e;
      EXPECT_TRUE(found) << t;
    }
  }
  EXPECT_EQ(coarse_bars, 12);
}

// ---- Part change and initial state ------------------------------------------------------------

TEST_F(RebarBuild, PartChangeGivesTheNewMaterialMassAndBond) {
  // The new part with ID 5: MAT_REBAR 4 (rho 7000, E 1.9e11, tauf 0, curve 6), diameter 0.02.
  const std::string deck = materials() +
                           "*MAT_REBAR\n4, 7000.0, 1.9e11\n6, 0, 0, 0, 0.0, 0\n*CURVE\n6\n0.0, "
                           "3e8\n1.0, 3.5e8\n*PART\n\"new\"\n5, 4, 0, 0.02\n" +
                           "*NODE\n1, 0, 0, 0\n2, 2, 0, 0\n3, 4, 0, 0\n" +
                           "*ELEMENT_REBAR\n1, 2, 1, 2, 0\n*ELEMENT_REBAR\n2, 3, 2, 3, 0\n" +
                           "*CHANGE_PART_ID\n1\n2, 5, 0\n" +
                           "*INITIAL_STATE_REBAR\n2, 0.011, 2.5, 0.1, 0.02, 1e8\n" +
                           "*INITIAL_STATE_REBAR\n2, 0.012, 2.6, 0.2, 0.03, 2e8\n*END\n";
  generate(deck);
  const double d = 0.02, area = std::numbers::pi / 4 * d * d, mass = 7000.0 * area * 2.0;
  EXPECT_EQ(itruss(1, kTrussPartId), 5);
  EXPECT_DOUBLE_EQ(rtruss(1, kTrussYoung), 1.9e11);
  EXPECT_DOUBLE_EQ(rtruss(1, kTrussDiameter), d);
  EXPECT_DOUBLE_EQ(rtruss(1, kTrussArea), area);
  EXPECT_DOUBLE_EQ(rtruss(1, kTrussMass), mass);
  EXPECT_EQ(rtruss(1, kTrussTauf), 1e20);  // a tauf of 0 is unlimited, as generated
  // The end nodes carry the new mass: node 1 m/2, node 2 m/2 + the other bar's half.
  const double other = kRho * 0.785398 * kDiameter * kDiameter * 2.0;
  EXPECT_DOUBLE_EQ(db_at(slot::ip_node_mass, inode(1, kNodeIndex)), mass / 2);
  EXPECT_DOUBLE_EQ(db_at(slot::ip_node_mass, inode(2, kNodeIndex)), mass / 2 + other / 2);
  // The part change leaves the rebar part numbers and the generation diameter.
  EXPECT_EQ(itruss(1, kTrussPart), 1);
  EXPECT_DOUBLE_EQ(rtruss(1, kTrussDiameter0), kDiameter);
  // The unmoved bar keeps its part; the later initial state applies.
  EXPECT_EQ(itruss(2, kTrussPartId), 3);
  EXPECT_DOUBLE_EQ(rtruss(2, kTrussDiameter), 0.012);
  EXPECT_DOUBLE_EQ(rtruss(2, kTrussLength), 2.6);
  EXPECT_DOUBLE_EQ(rtruss(2, kTrussDamage), 0.2);
  EXPECT_DOUBLE_EQ(rtruss(2, kTrussPlasticStrain), 0.03);
  EXPECT_DOUBLE_EQ(rtruss(2, kTrussStress), 2e8);
  EXPECT_DOUBLE_EQ(rtruss(1, kTrussLength), 2.0);
  // The moved bar's new material bounds the rebar step: L sqrt(rho / E) of the
  // lighter, stiffer steel is below the old one.
  EXPECT_DOUBLE_EQ(rg(kRebarTimeStep), 2.0 * std::sqrt(7000.0 / 1.9e11));
}

// ---- Coupling command
// ----------------------------------------------------------------------------

TEST_F(RebarBuild, CouplingRebarDeletesOrDecouplesBarsOutsideTheConcrete) {
  // Concrete block [0, 1]^3 (part ID 1) and a steel plate x in [1.5, 2] (part ID 4);
  // a bar along x: 0.2 - 0.6 in concrete, 0.6 - 1.7 into the plate, 1.7 - 2.5
  // out of every solid.
  std::ostringstream plate;
  plate << "*PART\n\"plate\"\n4, 1\n*NODE\n";
  int id = 500;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i)
        plate << id++ << ", " << 1.5 + 0.5 * i << ", " << j << ", " << k << "\n";
  plate << "*ELEMENT_SOLID\n100, 4, 500, 501, 503, 502, 504, 505, 507, 506\n";
  const std::string bars =
      "*NODE\n901, 0.2, 0.3, 0.3\n902, 0.6, 0.3, 0.3\n903, 1.7, 0.3, 0.3\n904, 2.5, 0.3, 0.3\n"
      "*ELEMENT_REBAR\n1, 2, 901, 902, 0\n*ELEMENT_REBAR\n2, 2, 902, 903, 0\n"
      "*ELEMENT_REBAR\n3, 2, 903, 904, 0\n";
  for (int option : {0, 1}) {
    SCOPED_TRACE(option);
    build(materials() + block(2, 0.5) + plate.str() + bars + "*COUPLING_REBAR\n7\n6, 2, 6, 1, " +
          std::to_string(option) + ", 0\n*END\n");
    ASSERT_EQ(ig(kRebarTrussCount), 3);
    EXPECT_EQ(inode(4, kNodeHost), 0);  // out of every solid
    if (option == 0) {
      EXPECT_EQ(itruss(1, kTrussFailed), 0);
      EXPECT_EQ(itruss(2, kTrussFailed), 1);
      EXPECT_EQ(itruss(3, kTrussFailed), 1);
      EXPECT_NE(inode(3, kNodeHost), 0);  // hosts stay
    } else {
      for (int32_t t = 1; t <= 3; ++t) EXPECT_EQ(itruss(t, kTrussFailed), 0);
      EXPECT_EQ(inode(3, kNodeHost), 0);  // the end in the plate is decoupled
      EXPECT_EQ(inode(3, kNodeHostPart), 0);
      EXPECT_NE(inode(3, kNodeAnchor), 0);  // the anchor copy stays
      EXPECT_NE(inode(2, kNodeHost), 0);
    }
  }
}

// ---- Hinges
// -----------------------------------------------------------------------------------------

TEST_F(RebarBuild, HingesAtNodesOfExactlyTwoBendBars) {
  // Parts 2 and 3 bend (diameter 0.01), part ID 5 not (diameter 0.02).
  const double s3 = std::sqrt(3.0) / 2;
  std::ostringstream d;
  d.precision(17);
  d << materials(5e6, 1) << "*MAT_REBAR\n4, 7800.0, 2.0e11\n5, 0, 0, 0, 5e6, 0\n"
    << "*PART\n\"straight\"\n5, 4, 0, 0.02\n*NODE\n"
    << "1, 0, 0, 0\n2, 1, 0, 0\n3, 2, 0, 0\n"                       // straight
    << "4, 0, 5, 0\n5, 1, 5, 0\n6, 1, 6, 0\n"                       // right angle
    << "7, 1, 10, 0\n8, 0, 10, 0\n9, 0.5, " << 10 + s3 << ", 0\n"   // 60 degrees at 8
    << "10, 0, 20, 0\n11, 1, 20, 0\n12, -1, 20, 0\n13, 0, 21, 0\n"  // T
    << "14, 0, 30, 0\n15, 1, 30, 0\n16, 2, 30, 0\n";                // bend and not
  const int bars[][4] = {{1, 2, 1, 2},   {2, 2, 2, 3},    {3, 2, 4, 5},   {4, 3, 5, 6},
                         {5, 2, 7, 8},   {6, 2, 8, 9},    {7, 2, 10, 11}, {8, 2, 10, 12},
                         {9, 2, 10, 13}, {10, 2, 14, 15}, {11, 5, 15, 16}};
  for (const auto& b : bars)
    d << "*ELEMENT_REBAR\n" << b[0] << ", " << b[1] << ", " << b[2] << ", " << b[3] << ", 0\n";
  build(d.str() + "*END\n");
  auto rebar_of = [](int32_t node_id) {
    for (int32_t r = 1; r <= ig(kRebarNodeCount); ++r)
      if (node_i2u_(inode(r, kNodeIndex)) == node_id) return r;
    return 0;
  };
  const struct {
    int32_t node;
    bool hinge;
    double angle;
  } table[] = {{2, true, 0.0},
               {5, true, std::numbers::pi / 2},
               {8, true, 2 * std::numbers::pi / 3},
               {10, false, 0.0},
               {15, false, 0.0},
               {1, false, 0.0}};
  for (const auto& c : table) {
    SCOPED_TRACE(c.node);
    const int32_t r = rebar_of(c.node);
    ASSERT_NE(r, 0);
    EXPECT_EQ(inode(r, kNodeHingeA) != 0 && inode(r, kNodeHingeB) != 0, c.hinge);
    if (!c.hinge) {
      EXPECT_EQ(inode(r, kNodeHingeA), 0);
      EXPECT_EQ(inode(r, kNodeHingeB), 0);
      EXPECT_EQ(inode(r, kNodeHingeTrussA), 0);
      continue;
    }
    EXPECT_NEAR(rnode(r, kNodeHingeAngle), c.angle, 1e-14);
  }
  // The two trusses of the hinge at node 5: bars 3 and 4.
  EXPECT_EQ(inode(rebar_of(5), kNodeHingeTrussA), 3);
  EXPECT_EQ(inode(rebar_of(5), kNodeHingeTrussB), 4);
  // Node 15: the reals of the higher truss (part ID 5: diameter 0.02), the
  // yield stress of its curve at 0.
  EXPECT_DOUBLE_EQ(rnode(rebar_of(15), kNodeHingeDiameter), 0.02);
  EXPECT_DOUBLE_EQ(rnode(rebar_of(15), kNodeHingeYield), 4e8);
  EXPECT_DOUBLE_EQ(rnode(rebar_of(14), kNodeHingeDiameter), kDiameter);
  EXPECT_DOUBLE_EQ(rnode(rebar_of(1), kNodeHingeYoung), kYoung);
}

// ---- Refinement on keyword stores ------------------------------------------------------------

TEST_F(RebarBuild, RefinementCutsSelectedBarsIntoEqualLengths) {
  // Bar 1 (length 1, part ID 2) and bar 5 (length 1, part ID 3), inside geometry 1
  // (a box around x < 1.5) or half inside.
  const struct {
    std::string refine;
    int32_t first, second;  // the bars' final numbers of lengths
  } table[] = {
      {"*REFINE\n6, 2, 4, 0, 0, 0.3\n", 3, 1},           // s = 0.3 L: 3
      {"*REFINE\n6, 2, 4, 0, 0, 0.0\n", 4, 1},           // s = 0: n_max
      {"*REFINE\n6, 2, 2\n*REFINE\n100, 0, 3\n", 3, 3},  // the larger count wins
      {"*REFINE\n100, 0, 1\n", 1, 1},                    // n_max 1: unchanged
      {"*REFINE\n6, 2, 4, 0, 0, 2.0\n", 1, 1},           // limit above the length
      {"*REFINE\n100, 0, 4, 1\n", 4, 1},                 // bar 5 is half outside
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.refine);
    generate(materials() + "*GEOMETRY_BOX\n1, 0\n-1, -1, -1, 1.5, 1, 1\n" +
             "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 0.5, 0\n4, 2, 0.5, 0\n" +
             "*ELEMENT_REBAR\n1, 2, 1, 2, 1\n*ELEMENT_REBAR\n5, 3, 3, 4, 0\n" + c.refine +
             "*END\n");
    ASSERT_EQ(ig(kRebarTrussCount), c.first + c.second);
    // The bars run in order: the first lengths of bar 1, then bar 5, then
    // the appended ones of bar 1 and bar 5.
    auto length = [](int32_t t) { return rtruss(t, kTrussLength); };
    EXPECT_NEAR(length(1), 1.0 / c.first, 1e-15);
    EXPECT_NEAR(length(2), 1.0 / c.second, 1e-15);
    for (int32_t k = 1; k < c.first; ++k) {
      EXPECT_NEAR(length(2 + k), 1.0 / c.first, 1e-15);
      EXPECT_EQ(itruss(2 + k, kTrussId), 5 + k);  // above the largest given ID
      EXPECT_EQ(itruss(2 + k, kTrussSpringFlag), 1);
      EXPECT_EQ(itruss(2 + k, kTrussPartId), 2);
    }
  }
}

using RebarBuildDeathTest = RebarBuild;

// The refinement's bad commands on the keyword store (the model build still
// refuses REFINE in decks): message and field.
TEST_F(RebarBuildDeathTest, RefinementRefusesUnknownEntities) {
  const struct {
    std::string refine, message;
  } table[] = {
      {"*REFINE\n7, 44, 4\n", "\\*REFINE at line 28,2(.|\n)*Invalid part set ID \\(44\\)"},
      {"*REFINE\n6, 44, 4\n", "\\*REFINE at line 28,2(.|\n)*Invalid part ID \\(44\\)"},
      {"*REFINE\n5, 2, 4\n", "\\*REFINE at line 28,1(.|\n)*Invalid entity type \\(5\\)"},
      {"*REFINE\n6, 2, 4, 12\n", "\\*REFINE at line 28,4(.|\n)*Invalid geometry ID \\(12\\)"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.refine);
    EXPECT_STOP_SAYING(generate(materials() + "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n" +
                                "*ELEMENT_REBAR\n1, 2, 1, 2, 1\n" + c.refine + "*END\n"),
                       c.message);
  }
}

// A bar part whose diameter is not positive stops the run naming the part's
// command, as a missing one does.
TEST_F(RebarBuildDeathTest, BarPartWithoutAPositiveDiameterStops) {
  for (const char* d : {"0.0", "-0.01"}) {
    SCOPED_TRACE(d);
    // The second bar part (ID 3), bend-flagged, with the given diameter.
    std::string deck = materials(5e6, 1);
    const size_t at = deck.find("\"more bars\"\n3, 2, 0, ");
    ASSERT_NE(at, std::string::npos);
    const size_t from = deck.find("3, 2, 0, ", at), to = deck.find('\n', from);
    deck.replace(from, to - from, std::string("3, 2, 0, ") + d);
    EXPECT_STOP_SAYING(generate(deck + "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n" +
                                "*ELEMENT_REBAR\n1, 3, 1, 2, 0\n*END\n"),
                       "\\*PART(.|\n)*rebar diameter");
  }
}

// A bar moved to a part without a diameter stops the run naming that part.
TEST_F(RebarBuildDeathTest, PartChangeToAPartWithoutADiameterStops) {
  const std::string deck = materials() + "*PART\n\"no diameter\"\n5, 2\n" +
                           "*NODE\n1, 0, 0, 0\n2, 2, 0, 0\n*ELEMENT_REBAR\n1, 2, 1, 2, 0\n" +
                           "*CHANGE_PART_ID\n1\n2, 5, 0\n*END\n";
  EXPECT_STOP_SAYING(generate(deck), "\\*PART(.|\n)*rebar diameter");
}

// An initial state of a huge element ID matches no bar and takes no table up
// to that ID: the build fits in 2 GB of address space.
TEST_F(RebarBuildDeathTest, InitialStateOfAHugeIdTakesNoTableUpToIt) {
  const std::string deck = materials() + "*NODE\n1, 0, 0, 0\n2, 2, 0, 0\n" +
                           "*ELEMENT_REBAR\n1, 2, 1, 2, 0\n" +
                           "*INITIAL_STATE_REBAR\n2000000000, 0.02, 2.5\n" +
                           "*INITIAL_STATE_REBAR\n1, 0.012, 2.6\n*END\n";
  EXPECT_EXIT(
      {
        rlimit limit;
        limit.rlim_cur = limit.rlim_max = rlim_t{2} << 30;
        setrlimit(RLIMIT_AS, &limit);
        generate(deck);
        std::_Exit(rtruss(1, kTrussDiameter) == 0.012 && rtruss(1, kTrussLength) == 2.6 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// Component trusses number on from the largest given bar ID: past the
// integer range the component stops instead of wrapping to negative IDs.
TEST_F(RebarBuildDeathTest, ComponentTrussIdsBeyondTheIntegerRangeStop) {
  const std::string deck = materials() + "*NODE\n1, 0, 0, 0\n2, 2, 0, 0\n" +
                           "*ELEMENT_REBAR\n2147483647, 2, 1, 2, 0\n" +
                           component(7, 2, {1, 0, 0}, 0, {0, 0, 0, 1, 0, 0}, 0.0) + "*END\n";
  EXPECT_STOP_SAYING(generate(deck),
                     "\\*COMPONENT_REBAR(.|\n)*Invalid element ID \\(2147483647\\)");
}

}  // namespace
