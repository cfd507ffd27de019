// Rebar set-up in-process: bars given and generated (positions, counts,
// masses, steps, junctions), decks built as the model build builds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "connectors/rebar_records.h"
#include "connectors_entry.h"
#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "model/build_test_support.h"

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

}  // namespace
