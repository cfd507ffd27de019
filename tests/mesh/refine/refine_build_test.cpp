// *REFINE on small meshes built in-process: child and node counts of the
// three shapes, exact volumes and positive Jacobians of the children of
// distorted parents, the block refined whole, the count rules (direction
// filter, thickness level, minimum length), constraint codes of new nodes,
// merging across neighbours, the command rules of the driver and the
// interface lists.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "database.h"
#include "globals.h"
#include "mesh/refine/refine.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"
#include "model/sets/sets_internal.h"
#include "refine_support.h"
#include "support/scratch_run.h"

namespace {

class RefineBuild : public BuildTest {
 protected:
  StoredMesh build(const RefineDeck& d, const std::string& refine) {
    RefineDeck copy;
    std::string text = d.str();
    text.insert(text.rfind("*END"), refine);
    build_deck(text);
    return StoredMesh::read();
  }
  void rebuild() {
    TearDown();
    SetUp();
  }
};

// A point moved off its regular place by a fixed pattern (no two nodes of
// one element move alike), keeping the element shapes valid.
std::array<double, 3> distort(std::array<double, 3> x) {
  return {x[0] + 0.13 * std::sin(3.1 * x[1] + 1.7 * x[2]) + 0.05 * x[0] * x[1],
          x[1] + 0.11 * std::cos(2.3 * x[0] + 0.7 * x[2]),
          x[2] + 0.09 * std::sin(1.9 * x[0] + 2.9 * x[1]) + 0.04 * x[2] * x[2]};
}

TEST_F(RefineBuild, BlockRefinedWholeMatchesADoubleResolutionBlock) {
  // With an angle limit the flat faces of the block stay flat: its edges and
  // corners are sharper than the limit, so no node moves.
  for (const char* refine : {"*REFINE\n100, 0, 2\n", "*REFINE\n100, 0, 2, 0, 0, 0.0, 30.0\n"})
    for (int32_t n : {2, 3}) {
      SCOPED_TRACE(testing::Message() << n << " " << refine);
      RefineDeck d;
      d.block(n, n, n);
      const StoredMesh m = build(d, refine);
      const int32_t fine = 2 * n;
      EXPECT_EQ(ig(kNodeCount), (fine + 1) * (fine + 1) * (fine + 1));
      EXPECT_EQ(static_cast<int32_t>(m.hex.size()), 8 * n * n * n);
      EXPECT_EQ(ig(kSolidCountFirst + 1), 8 * n * n * n);
      // Node IDs continue the deck's, element IDs too; the first child of
      // each parent keeps the parent's ID and record.
      EXPECT_EQ(m.node.rbegin()->first, (fine + 1) * (fine + 1) * (fine + 1));
      EXPECT_EQ(ig(kLargestNodeId), (fine + 1) * (fine + 1) * (fine + 1));
      EXPECT_EQ(ig(kLargestElementId), 8 * n * n * n);
      std::set<int32_t> ids;
      for (const auto& e : m.hex) ids.insert(e.id);
      EXPECT_EQ(static_cast<int32_t>(ids.size()), 8 * n * n * n);
      EXPECT_EQ(*ids.rbegin(), 8 * n * n * n);
      for (int32_t e = 1; e <= n * n * n; ++e) EXPECT_EQ(m.hex[e - 1].id, e);
      // Every node lies on the half-spaced lattice, each once.
      std::set<std::array<long, 3>> points;
      for (const auto& [id, x] : m.node) {
        std::array<long, 3> p{};
        for (int a = 0; a < 3; ++a) {
          p[a] = std::lround(2 * x[a]);
          EXPECT_NEAR(2 * x[a], p[a], 1e-12);
        }
        points.insert(p);
      }
      EXPECT_EQ(points.size(), m.node.size());
      // Every child is a cube of edge 1/2 with a positive Jacobian.
      for (const auto& e : m.hex) {
        double v = 0.0, det = 0.0;
        m.hex_measure(e, v, det);
        EXPECT_NEAR(v, 0.125, 1e-14);
        EXPECT_GT(det, 0.0);
      }
      // The topology sees every interior face shared by exactly two children.
      int32_t shared = 0, single = 0;
      for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
        const int32_t owners = db_at(slot::ip_face_2, f + 1) - db_at(slot::ip_face_2, f);
        shared += owners == 2;
        single += owners == 1;
      }
      EXPECT_EQ(shared, 3 * fine * fine * (fine - 1));
      EXPECT_EQ(single, 6 * fine * fine);
      rebuild();
    }
}

// One parent of each shape: children and new nodes, child volumes summing to
// the parent's and positive child Jacobians, also for distorted parents.
TEST_F(RefineBuild, ShapesGiveTheirChildrenAndNodes) {
  struct Row {
    const char* shape;
    const char* refine;
    int32_t hexes, prisms, new_nodes;
  } rows[] = {
      {"hex", "*REFINE\n100, 0, 2\n", 8, 0, 19},
      {"hex", "*REFINE\n100, 0, 3\n", 27, 0, 56},
      {"hex", "*REFINE\n100, 0, 4\n", 64, 0, 117},
      {"tet", "*REFINE\n100, 0, 2\n", 4, 0, 11},
      {"prism", "*REFINE\n100, 0, 2, 0, 1\n", 3, 0, 8},
      {"prism", "*REFINE\n100, 0, 4, 0, 2\n", 24, 0, 51},
      {"prism", "*REFINE\n100, 0, 2, 0, 3\n", 9, 0, 8 + 8 + 3 + 3},
  };
  for (bool distorted : {false, true})
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.shape) + " " + row.refine + (distorted ? " distorted" : ""));
      RefineDeck d;
      auto place = [&](double x, double y, double z) {
        return distorted ? distort({x, y, z}) : std::array<double, 3>{x, y, z};
      };
      auto put = [&](int32_t id, double x, double y, double z) {
        const auto p = place(x, y, z);
        d.node(id, p[0], p[1], p[2]);
      };
      double parent = 0.0;
      const std::string shape = row.shape;
      int32_t corners = 0;
      if (shape == "hex") {
        d.block(1, 1, 1, 1.0, 1.0, 1.0, {},
                [&](std::array<double, 3> x) { return place(x[0], x[1], x[2]); });
        corners = 8;
      } else if (shape == "tet") {
        put(1, 0, 0, 0);
        put(2, 1, 0, 0);
        put(3, 0, 1, 0);
        put(4, 0, 0, 1);
        d.tet(1, 1, {1, 2, 3, 4});
        corners = 4;
      } else {
        // Bottom c1, c2, c5 at z = 0 (c1, c5, c2 counter-clockwise seen from
        // above, so that the face normals point out), top c4, c3, c6 above.
        put(1, 0, 0, 0);
        put(2, 0, 1, 0);
        put(5, 1, 0, 0);
        put(4, 0, 0, 1);
        put(3, 0, 1, 1);
        put(6, 1, 0, 1);
        d.prism(1, 1, {1, 2, 3, 4, 5, 6});
        corners = 6;
      }
      const StoredMesh before = [&] {
        build_deck(d.str());
        return StoredMesh::read();
      }();
      double det = 0.0;
      if (shape == "hex") before.hex_measure(before.hex[0], parent, det);
      if (shape == "prism") before.prism_measure(before.prism[0], parent, det);
      if (shape == "tet") {
        const auto& t = before.tet[0].n;
        parent =
            std::abs(tet_volume(before.x(t[0]), before.x(t[1]), before.x(t[2]), before.x(t[3])));
      }
      rebuild();
      const StoredMesh m = build(d, row.refine);
      EXPECT_EQ(static_cast<int32_t>(m.hex.size()), row.hexes);
      EXPECT_EQ(static_cast<int32_t>(m.node.size()), corners + row.new_nodes);
      EXPECT_TRUE(m.tet.empty());
      double sum = 0.0;
      for (const auto& e : m.hex) {
        double v = 0.0, j = 0.0;
        m.hex_measure(e, v, j);
        EXPECT_GT(j, 0.0) << "child " << e.id;
        sum += v;
      }
      if (m.hex.empty())
        for (const auto& e : m.prism) {
          double v = 0.0, j = 0.0;
          m.prism_measure(e, v, j);
          sum += v;
        }
      EXPECT_NEAR(sum, parent, 1e-12 * parent);
      rebuild();
    }
}

// Count rules on one parent: level, direction filter, minimum length,
// thickness level; children and nodes of the refined mesh.
TEST_F(RefineBuild, CountRules) {
  const double tilt20 = std::tan(20.0 * std::numbers::pi / 180.0);
  const double tilt18 = std::tan(18.0 * std::numbers::pi / 180.0);
  struct Row {
    const char* name;
    int32_t nx, ny;
    double hz, tilt;  // element height; rise of the r direction over its length
    const char* refine;
    int32_t children, nodes;
  } rows[] = {
      {"level 1 untouched", 1, 1, 1.0, 0.0, "*REFINE\n100, 0, 1\n", 1, 8},
      {"code 3 divides r and s", 1, 1, 1.0, 0.0, "*REFINE\n100, 0, 2, 0, 0, 0.0, 0.0, 3\n", 4, 18},
      {"r at 20 degrees stays whole", 1, 1, 1.0, tilt20, "*REFINE\n100, 0, 2, 0, 0, 0.0, 0.0, 3\n",
       2, 12},
      {"r at 18 degrees is divided", 1, 1, 1.0, tilt18, "*REFINE\n100, 0, 2, 0, 0, 0.0, 0.0, 3\n",
       4, 18},
      {"code 7 divides nothing", 1, 1, 1.0, 0.0, "*REFINE\n100, 0, 2, 0, 0, 0.0, 0.0, 7\n", 1, 8},
      {"minimum length", 1, 1, 0.4, 0.0, "*REFINE\n100, 0, 2, 0, 0, 0.5\n", 4, 18},
      {"plate, thickness level 3", 2, 2, 0.1, 0.0, "*REFINE\n100, 0, 4, 0, 3\n", 4 * 48, 324},
      {"level 150 as 100", 1, 1, 0.1, 0.0, "*REFINE\n100, 0, 150, 0, 0, 0.0, 0.0, 3\n", 10000,
       101 * 101 * 2},
      {"second command of a higher level governs", 1, 1, 1.0, 0.0,
       "*REFINE\n100, 0, 2, 0, 0, 0.0, 0.0, 3\n*REFINE\n6, 1, 3\n", 27, 64},
      {"first command of a higher level keeps it", 1, 1, 1.0, 0.0,
       "*REFINE\n6, 1, 3\n*REFINE\n100, 0, 2, 0, 0, 0.0, 0.0, 3\n", 27, 64},
      {"equal levels: the first keeps it", 1, 1, 1.0, 0.0,
       "*REFINE\n100, 0, 2, 0, 0, 0.0, 0.0, 3\n*REFINE\n6, 1, 2\n", 4, 18},
      {"level 1 skips the command unchecked", 1, 1, 1.0, 0.0, "*REFINE\n6, 99, 1\n", 1, 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RefineDeck d;
    const double tilt = row.tilt;
    d.block(row.nx, row.ny, 1, 1.0, 1.0, row.hz, {}, [tilt](std::array<double, 3> x) {
      x[2] += tilt * x[0];
      return x;
    });
    const StoredMesh m = build(d, row.refine);
    EXPECT_EQ(static_cast<int32_t>(m.hex.size()), row.children);
    EXPECT_EQ(static_cast<int32_t>(m.node.size()), row.nodes);
    rebuild();
  }
}

// New nodes take the constraint code their spanning corners share: on a
// symmetry face whose corners carry code 3 the face's nodes keep 3, also for
// tetrahedra and prisms; nodes off the face get 0.
TEST_F(RefineBuild, NodesOnASymmetryFaceKeepItsCode) {
  struct Row {
    const char* shape;
    const char* refine;
    size_t nodes;
  } rows[] = {{"hex", "*REFINE\n100, 0, 2\n", 27},
              {"tet", "*REFINE\n100, 0, 2\n", 15},
              {"prism", "*REFINE\n100, 0, 2, 0, 1\n", 14}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shape);
    const std::string shape = row.shape;
    RefineDeck d;
    auto put = [&](int32_t id, double x, double y, double z) {
      d.node(id, x, y, z, z == 0.0 ? 3 : 0);
    };
    if (shape == "hex") {
      for (int32_t k = 0; k <= 1; ++k)
        for (int32_t j = 0; j <= 1; ++j)
          for (int32_t i = 0; i <= 1; ++i) put(1 + i + 2 * j + 4 * k, i, j, k);
      d.hex(1, 1, {1, 2, 4, 3, 5, 6, 8, 7});
    } else if (shape == "tet") {
      put(1, 0, 0, 0);
      put(2, 1, 0, 0);
      put(3, 0, 1, 0);
      put(4, 0, 0, 1);
      d.tet(1, 1, {1, 2, 3, 4});
    } else {
      put(1, 0, 0, 0);
      put(2, 0, 1, 0);
      put(5, 1, 0, 0);
      put(4, 0, 0, 1);
      put(3, 0, 1, 1);
      put(6, 1, 0, 1);
      d.prism(1, 1, {1, 2, 3, 4, 5, 6});
    }
    const StoredMesh m = build(d, row.refine);
    ASSERT_EQ(m.node.size(), row.nodes);
    for (const auto& [id, x] : m.node) {
      SCOPED_TRACE(id);
      EXPECT_EQ(x[3], x[2] == 0.0 ? 3.0 : 0.0);
    }
    rebuild();
  }
}

// Neighbours merge the nodes they both create: level 2 beside level 4 share
// the points of equal recipe on their common face (four edge midpoints and
// the centre), the finer side's other face points stay its own.
TEST_F(RefineBuild, LevelTwoBesideLevelFour) {
  RefineDeck d;
  d.block(2, 1, 1, 1.0, 1.0, 1.0, [](int32_t e) { return e; });
  const StoredMesh m = build(d, "*REFINE\n6, 1, 2\n*REFINE\n6, 2, 4\n");
  EXPECT_EQ(static_cast<int32_t>(m.node.size()), 12 + 19 + 117 - 5);
  EXPECT_EQ(static_cast<int32_t>(m.hex.size()), 8 + 64);
  // Node IDs follow the creation order: the level-2 element's first.
  EXPECT_EQ(m.node.rbegin()->first, 12 + 19 + 117 - 5);
}

// Entities: an element set selects its members, a part set its parts.
TEST_F(RefineBuild, ElementAndPartSetsSelect) {
  struct Row {
    const char* commands;
    int32_t children;
  } rows[] = {
      {"*SET_ELEMENT\n\"second\"\n4\n2\n*REFINE\n5, 4, 2\n", 1 + 8 + 1},
      {"*SET_PART\n3\n1, 2\n*REFINE\n7, 3, 2\n", 8 + 8 + 1},
      {"*REFINE\n6, 2, 2\n", 1 + 8 + 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.commands);
    RefineDeck d;
    d.parts = 3;
    d.material = true;  // part sets hold parts with a material
    d.block(3, 1, 1, 1.0, 1.0, 1.0, [](int32_t e) { return e; });
    const StoredMesh m = build(d, row.commands);
    EXPECT_EQ(static_cast<int32_t>(m.hex.size()), row.children);
    rebuild();
  }
}

// Element sets that listed a split tetrahedron or prism hold its first child,
// as a set holds the first child of a split hexahedron: the build goes on.
TEST_F(RefineBuild, SetsOfSplitTetrahedraAndPrismsHoldTheirFirstChild) {
  struct Row {
    const char* shape;
    const char* refine;
    size_t hexes;
    int32_t first_child;
  } rows[] = {
      {"tet", "*REFINE\n5, 4, 2\n", 4, 3},
      {"prism", "*REFINE\n5, 4, 2, 0, 1\n", 3, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shape);
    RefineDeck d;
    d.material = true;
    if (std::string(row.shape) == "tet") {
      d.node(1, 0, 0, 0);
      d.node(2, 1, 0, 0);
      d.node(3, 0, 1, 0);
      d.node(4, 0, 0, 1);
      d.node(5, 1, 1, 1);
      d.tet(1, 1, {1, 2, 3, 4});
      d.tet(2, 1, {2, 3, 4, 5});
    } else {
      d.node(1, 0, 0, 0);
      d.node(2, 0, 1, 0);
      d.node(5, 1, 0, 0);
      d.node(4, 0, 0, 1);
      d.node(3, 0, 1, 1);
      d.node(6, 1, 0, 1);
      d.prism(1, 1, {1, 2, 3, 4, 5, 6});
    }
    const StoredMesh m = build(d, std::string("*SET_ELEMENT\n\"split\"\n4\n1\n") + row.refine);
    EXPECT_EQ(m.hex.size(), row.hexes);
    const auto sets = sets_detail::set_records(kKeywordSetElement);
    ASSERT_EQ(sets.size(), 1u);
    std::vector<int32_t> members;
    for (int64_t p = sets[0].head + 1; p < sets[0].end; ++p)
      if (const int32_t v = sets_detail::set_value(kKeywordSetElement, p); v != 0)
        members.push_back(v);
    EXPECT_EQ(members, std::vector<int32_t>{row.first_child});
    EXPECT_EQ(m.hex[row.hexes - 1].id, row.first_child + static_cast<int32_t>(row.hexes) - 1);
    rebuild();
  }
}

// Two tetrahedra and two prisms sharing a face: the nodes both create on it
// exist once (three edge midpoints and the centroid of the triangle; the
// midpoints of the prisms' common axial edge on the bottom and top).
TEST_F(RefineBuild, TetrahedraAndPrismsShareTheNodesOfTheirCommonFace) {
  {
    RefineDeck d;
    d.node(1, 0, 0, 0);
    d.node(2, 1, 0, 0);
    d.node(3, 0, 1, 0);
    d.node(4, 0, 0, 1);
    d.node(5, 1, 1, 1);
    d.tet(1, 1, {1, 2, 3, 4});
    d.tet(2, 1, {2, 3, 4, 5});
    const StoredMesh m = build(d, "*REFINE\n100, 0, 2\n");
    EXPECT_EQ(m.node.size(), 5u + 22u - 4u);
    EXPECT_EQ(m.hex.size(), 8u);
    rebuild();
  }
  RefineDeck d;
  d.node(1, 0, 0, 0);
  d.node(2, 0, 1, 0);
  d.node(5, 1, 0, 0);
  d.node(4, 0, 0, 1);
  d.node(3, 0, 1, 1);
  d.node(6, 1, 0, 1);
  d.node(7, -1, 0, 0);
  d.node(8, -1, 0, 1);
  d.prism(1, 1, {1, 2, 3, 4, 5, 6});
  d.prism(2, 1, {2, 1, 4, 3, 7, 8});
  const StoredMesh m = build(d, "*REFINE\n100, 0, 2, 0, 1\n");
  EXPECT_EQ(m.node.size(), 8u + 16u - 2u);
  ASSERT_EQ(m.hex.size(), 6u);
  EXPECT_TRUE(m.prism.empty());
  for (const auto& e : m.hex) {
    double v = 0.0, det = 0.0;
    m.hex_measure(e, v, det);
    EXPECT_GT(det, 0.0);
  }
}

// Children of tetrahedra take IDs above the highest element ID; the
// tetrahedron leaves the store, the hexahedron beside it is untouched.
TEST_F(RefineBuild, TetrahedronChildrenTakeNewIds) {
  RefineDeck d;
  d.block(1, 1, 1);
  d.node(9, 0.2, 0.2, -1.0);
  d.tet(7, 2, {1, 2, 4, 9});
  const StoredMesh m = build(d, "*REFINE\n6, 2, 2\n");
  ASSERT_EQ(m.hex.size(), 5u);
  EXPECT_TRUE(m.tet.empty());
  EXPECT_EQ(m.hex[0].id, 1);
  for (int32_t c = 1; c <= 4; ++c) EXPECT_EQ(m.hex[c].id, 7 + c);
  EXPECT_EQ(ig(kLargestElementId), 11);
  EXPECT_EQ(m.node.rbegin()->first, 9 + 11);
  EXPECT_EQ(ig(kSolidCountFirst), 0);
  EXPECT_EQ(ig(kSolidCountFirst + 1), 5);
}

// A prism whose triangle is shorter than the minimum length but whose axis is
// long becomes a stack of prisms.
TEST_F(RefineBuild, PrismWithAShortTriangleBecomesAStack) {
  RefineDeck d;
  d.node(1, 0, 0, 0);
  d.node(2, 0, 0.1, 0);
  d.node(5, 0.1, 0, 0);
  d.node(4, 0, 0, 1);
  d.node(3, 0, 0.1, 1);
  d.node(6, 0.1, 0, 1);
  d.prism(4, 1, {1, 2, 3, 4, 5, 6});
  const StoredMesh m = build(d, "*REFINE\n100, 0, 2, 0, 3, 0.5\n");
  EXPECT_TRUE(m.hex.empty());
  ASSERT_EQ(m.prism.size(), 3u);
  EXPECT_EQ(m.node.size(), 6u + 6u);
  double sum = 0.0;
  for (const auto& e : m.prism) {
    double v = 0.0, det = 0.0;
    m.prism_measure(e, v, det);
    sum += v;
    EXPECT_GT(e.id, 4);
  }
  EXPECT_NEAR(sum, 0.005, 1e-15);
}

// A quarter ring of six hexahedra (radii 1 and 2, 15 degrees each): with an
// angle limit above 15 degrees the new nodes of the outer arc move from the
// chords onto the circle of radius 2 (to 1e-3, the sagitta being 0.017);
// with limit 0 they stay on the chords.
TEST_F(RefineBuild, NewSurfaceNodesFollowACurvedSurface) {
  const double step = std::numbers::pi / 12, chord = 2.0 * std::cos(step / 2);
  for (double limit : {0.0, 30.0}) {
    SCOPED_TRACE(limit);
    RefineDeck d;
    auto id = [](int32_t a, int32_t r, int32_t z) { return 1 + r + 2 * a + 14 * z; };
    for (int32_t z = 0; z <= 1; ++z)
      for (int32_t a = 0; a <= 6; ++a)
        for (int32_t r = 0; r <= 1; ++r)
          d.node(id(a, r, z), (1 + r) * std::cos(a * step), (1 + r) * std::sin(a * step), z);
    for (int32_t a = 0; a < 6; ++a)
      d.hex(a + 1, 1,
            {id(a, 0, 0), id(a, 1, 0), id(a + 1, 1, 0), id(a + 1, 0, 0), id(a, 0, 1), id(a, 1, 1),
             id(a + 1, 1, 1), id(a + 1, 0, 1)});
    std::ostringstream refine;
    refine << "*REFINE\n100, 0, 2, 0, 0, 0.0, " << limit << "\n";
    const StoredMesh m = build(d, refine.str());
    int32_t midpoints = 0;
    for (const auto& [nid, x] : m.node) {
      if (nid <= 28 || x[2] != 0.0) continue;
      const double radius = std::hypot(x[0], x[1]);
      if (radius < 1.9) continue;  // the outer arc of the bottom face
      ++midpoints;
      // At the ends of the ring one corner of the arc lies on an edge
      // sharper than the limit and adds no shift: half the sagitta.
      const double angle = std::atan2(x[1], x[0]);
      const bool end = angle < step || angle > 5 * step;
      if (limit == 0.0)
        EXPECT_NEAR(radius, chord, 1e-12);
      else if (end)
        EXPECT_NEAR(radius, chord + (2.0 - chord) / 2, 1e-3);
      else
        EXPECT_NEAR(radius, 2.0, 1e-3);
    }
    EXPECT_EQ(midpoints, 6);
    for (const auto& e : m.hex) {
      double v = 0.0, det = 0.0;
      m.hex_measure(e, v, det);
      EXPECT_GT(det, 0.0);
    }
    rebuild();
  }
}

// A node shared by elements of two commands takes the smaller angle limit,
// also from a command whose geometry leaves the element out and whose level
// selects nothing.
TEST_F(RefineBuild, CurvatureLimitsComeFromEveryMatchingCommand) {
  RefineDeck d;
  d.block(2, 1, 1, 1.0, 1.0, 1.0, [](int32_t e) { return e; });
  d.extra << "*GEOMETRY_BOX\n5, 0\n10, 10, 10, 11, 11, 11\n";
  build(d,
        "*REFINE\n6, 1, 2, 0, 0, 0.0, 30.0\n*REFINE\n6, 2, 0, 5, 0, 0.0, 10.0\n"
        "*REFINE\n6, 2, 2, 0, 0, 0.0, 40.0\n");
  // The store now holds the refined mesh; read its commands again.
  refine::Refinement r;
  refine::read_store(r);
  refine::read_commands(r);
  const double degree = 0.01745328888888889;
  EXPECT_DOUBLE_EQ(r.curvature_limit[r.position(1)], 30.0 * degree);
  EXPECT_DOUBLE_EQ(r.curvature_limit[r.position(2)], 10.0 * degree);  // shared
  EXPECT_DOUBLE_EQ(r.curvature_limit[r.position(3)], 10.0 * degree);
  // The geometry's command takes no element: the third command governs.
  const int32_t second = static_cast<int32_t>(r.hex.size()) - 1;
  ASSERT_GE(second, 2);
  int32_t taken = 0;
  for (size_t k = 1; k < r.hex.size(); ++k)
    if (r.hex[k].part == 2 && r.hex_set[k].level[0] == 2) {
      ++taken;
      EXPECT_DOUBLE_EQ(r.hex_set[k].angle, 40.0 * degree);
    }
  EXPECT_EQ(taken, 8);
}

// Interfaces between finer and coarser regions: the lists of the refinement,
// the interface records and the flagged coarse faces.
class RefineInterfaces : public RefineBuild {
 protected:
  BuildState state;
  void build_to_contact(const RefineDeck& d, const std::string& commands) {
    std::string text = d.str();
    text.insert(text.rfind("*END"), commands);
    read_deck_text(text);
    run_build(state);
    build_geometries_and_sets(state);
    build_initial_states(state);
    build_contact(state);
  }
  // Node IDs of the model faces flagged as coarse interface faces, sorted.
  std::vector<std::vector<int32_t>> flagged() {
    std::vector<std::vector<int32_t>> out;
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
      if (db_at(slot::ip_face_refine, f) == 0) continue;
      std::vector<int32_t> ids;
      for (int k = 1; k <= 4; ++k)
        if (const int32_t p = db_at(slot::ip_face_1, 6LL * (f - 1) + k); p != 0)
          ids.push_back(node_i2u_(p));
      std::sort(ids.begin(), ids.end());
      out.push_back(ids);
    }
    return out;
  }
};

TEST_F(RefineInterfaces, LevelTwoBesideAnUnrefinedElement) {
  RefineDeck d;
  d.material = true;
  d.block(2, 1, 1, 1.0, 1.0, 1.0, [](int32_t e) { return e; });
  build_to_contact(d, "*REFINE\n6, 1, 2\n");
  // One coarse face, the unrefined element's x = 1 face, in its own corner order.
  ASSERT_EQ(state.refine_face_count, 1);
  EXPECT_EQ(std::vector<int32_t>(state.refine_faces.begin(), state.refine_faces.begin() + 4),
            (std::vector<int32_t>{2, 8, 11, 5}));
  EXPECT_EQ(state.split_slave_count, 5);  // the new nodes of the fine face
  EXPECT_EQ(ig(kRefineInterfaceFaceCount), 1);
  // j = 4 fine faces: 5 j + 6 = 26 integers.
  ASSERT_EQ(db_at(slot::ip_refine_interface, 1), 4);
  std::vector<int32_t> coarse;
  for (int k = 2; k <= 5; ++k) coarse.push_back(db_at(slot::ip_refine_interface, k));
  std::sort(coarse.begin(), coarse.end());
  EXPECT_EQ(coarse, (std::vector<int32_t>{2, 5, 8, 11}));
  EXPECT_EQ(db_at(slot::ip_refine_interface, 22), 2) << "the coarse face's element";
  std::set<int32_t> fine;
  for (int k = 23; k <= 26; ++k) fine.insert(db_at(slot::ip_refine_interface, k));
  EXPECT_EQ(fine.size(), 4u);
  EXPECT_EQ(fine.count(2), 0u);
  EXPECT_EQ(db_at(slot::ip_refine_interface, 27), 0);
  EXPECT_EQ(flagged(), (std::vector<std::vector<int32_t>>{{2, 5, 8, 11}}));
}

TEST_F(RefineInterfaces, EqualLevelsLeaveNone) {
  RefineDeck d;
  d.material = true;
  d.block(2, 1, 1, 1.0, 1.0, 1.0, [](int32_t e) { return e; });
  build_to_contact(d, "*REFINE\n100, 0, 2\n");
  EXPECT_EQ(state.refine_face_count, 0);
  EXPECT_EQ(state.split_slave_count, 0);
  EXPECT_EQ(ig(kRefineInterfaceFaceCount), 0);
  EXPECT_TRUE(flagged().empty());
}

TEST_F(RefineInterfaces, RefineInterfaceCommandsReplaceTheFaces) {
  RefineDeck d;
  d.material = true;
  d.block(2, 1, 1, 1.0, 1.0, 1.0, [](int32_t e) { return e; });
  build_to_contact(d, "*REFINE\n6, 1, 2\n*REFINE_INTERFACE\n3, 6, 12, 9\n");
  EXPECT_EQ(state.refine_face_count, 1);
  EXPECT_EQ(flagged(), (std::vector<std::vector<int32_t>>{{3, 6, 9, 12}}));
}

// A refined tetrahedron beside an unrefined one: the coarse face is a
// triangle, listed with its third corner repeated, and is flagged all the same.
TEST_F(RefineInterfaces, CoarseTriangleIsFlagged) {
  RefineDeck d;
  d.material = true;
  d.node(1, 0, 0, 0);
  d.node(2, 1, 0, 0);
  d.node(3, 0, 1, 0);
  d.node(4, 0, 0, 1);
  d.node(5, 1, 1, 1);
  d.tet(1, 1, {1, 2, 3, 4});
  d.tet(2, 2, {2, 3, 4, 5});
  build_to_contact(d, "*REFINE\n6, 1, 2\n");
  ASSERT_EQ(state.refine_face_count, 1);
  EXPECT_EQ(std::vector<int32_t>(state.refine_faces.begin(), state.refine_faces.begin() + 4),
            (std::vector<int32_t>{2, 4, 3, 3}));
  EXPECT_EQ(flagged(), (std::vector<std::vector<int32_t>>{{2, 3, 4}}));
  EXPECT_EQ(ig(kRefineInterfaceFaceCount), 1);
}

// Level 4 beside an unrefined element: every hanging node of the coarse face
// is tied to it, also the quarter points whose directions to the coarse and
// the fine face centres are exactly opposite.
TEST_F(RefineInterfaces, EveryHangingNodeOfAFinerLevelIsTied) {
  for (int32_t level : {2, 3, 4, 6}) {
    SCOPED_TRACE(level);
    state = BuildState{};
    RefineDeck d;
    d.material = true;
    d.block(2, 1, 1, 2e-3, 2e-3, 2e-3, [](int32_t e) { return e; });
    build_to_contact(d, "*REFINE\n6, 1, " + std::to_string(level) + "\n");
    int32_t hanging = 0, tied = 0;
    for (int32_t n = 1; n <= ig(kNodeCount); ++n) {
      const int32_t id = node_i2u_(n);
      if (id <= 12 || std::abs(db_at(slot::ip_node_coord, 3LL * n - 2) - 2e-3) > 1e-12) continue;
      ++hanging;
      if (db_at(slot::ip_node_merge_face, n) != 0) ++tied;
    }
    EXPECT_EQ(hanging, (level + 1) * (level + 1) - 4);
    EXPECT_EQ(tied, hanging);
    rebuild();
  }
}

using RefineBuildDeathTest = RefineBuild;

TEST_F(RefineBuildDeathTest, CommandsThatStopTheRun) {
  struct Row {
    const char* shape;
    const char* refine;
    const char* message;
  } rows[] = {
      {"hex", "*REFINE\n6, 99, 0\n", "Invalid part ID"},
      {"hex", "*REFINE\n7, 99, 2\n", "Invalid part set ID"},
      {"hex", "*REFINE\n5, 99, 2\n", "Invalid element set ID"},
      {"hex", "*REFINE\n3, 1, 2\n", "Invalid entity type"},
      {"hex", "*REFINE\n100, 0, 2, 12\n", "Invalid geometry ID"},
      {"tet", "*REFINE\n100, 0, 3\n", "Refine level must not exceed 2 for tetrahedra elements"},
      {"prism", "*REFINE\n100, 0, 3\n", "Refine level must be an even number for pentahedra"},
      {"prism", "*REFINE\n100, 0, 1, 0, 2\n", "Refine level must be an even number for pentahedra"},
      {"block", "*REFINE\n100, 0, 2, 0, 2\n", "Refine thick option can not be used at element"},
      {"hex", "*REFINE\n100, 0, 2, 0, -3\n", "Invalid value"},
      {"prism", "*REFINE\n100, 0, 2, 0, -1\n", "Invalid value"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.refine);
    RefineDeck d;
    const std::string shape = row.shape;
    if (shape == "hex") d.block(1, 1, 1);
    if (shape == "block") d.block(2, 2, 2);
    if (shape == "tet") {
      d.block(1, 1, 1);
      d.tet(2, 1, {1, 2, 3, 5});
    }
    if (shape == "prism") {
      d.block(1, 1, 1);
      d.prism(2, 1, {1, 2, 6, 5, 3, 7});
    }
    EXPECT_STOP_SAYING(build(d, row.refine), row.message);
  }
}

// A face that three elements of one part share stops the run naming its nodes.
TEST_F(RefineBuildDeathTest, FaceOfThreeElementsStops) {
  RefineDeck d;
  d.block(2, 1, 1);
  // A third element on the face x = 1, overlapping the second.
  d.node(13, 1.5, 0, 0);
  d.node(14, 1.5, 1, 0);
  d.node(15, 1.5, 0, 1);
  d.node(16, 1.5, 1, 1);
  d.hex(3, 1, {2, 13, 14, 5, 8, 15, 16, 11});
  EXPECT_STOP_SAYING(build(d, "*REFINE\n6, 1, 2\n"),
                     "Error: Bad nodal connectivity at face with corner nodes +2 +8 +11 +5");
}
}  // namespace
