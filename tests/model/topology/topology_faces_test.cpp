// Faces and edges with their sharers, higher-order node completion and the
// generated nodes, on small block meshes.
#include <cmath>

#include "topology_fixture.h"

namespace {

// A 3 x 2 x 2 block has 4 * 3 * 3 = 36 nodes, 16 + 18 + 18 = 52 faces over the three axes and 27 +
// 24 + 24 = 75 edges. Outside lie 8 + 12 + 12 = 32 faces, which have one element pair.
TEST_F(TopologyTest, HexlBlockCountsHoldEulerAndSharers) {
  hexl_block(3, 2, 2);
  build_topology();
  const int32_t nf = ig(kFaceCount), ne = ig(kEdgeCount), nn = ig(kNodeCount);
  EXPECT_EQ(nf, 52);
  EXPECT_EQ(ne, 75);
  EXPECT_EQ(nn, 36);
  EXPECT_EQ(non_corner_, 0);
  int32_t single = 0;
  for (int32_t f = 1; f <= nf; ++f) single += pairs_of_face(f) == 1;
  EXPECT_EQ(single, 32);
  // Nodes - edges + faces - cells is 1 for a solid block: 36 - 75 + 52 - 12. One face or edge too
  // many or too few breaks it.
  EXPECT_EQ(nn - ne + nf - 12, 1);
  EXPECT_EQ(db_at(slot::ip_node_ccon1, nn + 1) - 1, 96);
  // Every face lists its creator first: the smallest element index.
  for (int32_t f = 1; f <= nf; ++f)
    if (pairs_of_face(f) == 2) EXPECT_LT(face_pair(f, 1).first, face_pair(f, 2).first);
  // Each element's local faces point at faces with the same corners.
  for (int32_t e = 1; e <= 12; ++e)
    for (int32_t k = 1; k <= 6; ++k) {
      const int32_t f = element_face_(k, e, kHexl);
      ASSERT_GT(f, 0);
      std::set<int32_t> a, b;
      for (int32_t j = 1; j <= 4; ++j) {
        a.insert(face_word(f, j));
        // Rows hold 8 nodes per element and ihex_face holds positions counted from 1: position 5
        // of element 2 is entry 8 + 5 = 13.
        b.insert(db_at(class_arrays(kHexl).node, 8LL * (e - 1) + ihex_face[k - 1][j - 1]));
      }
      EXPECT_EQ(a, b);
    }
  // Linear meshes leave every node type 1.
  for (int32_t n = 1; n <= nn; ++n) {
    EXPECT_EQ(db_at(slot::ip_node_type, n), 1);
    EXPECT_EQ(db_at(slot::ip_node_type2, n), 1);
  }
}

struct Conversion {
  const char* name;
  // nodes is the total after conversion, face_nodes the summed length of the non-corner lists of
  // all faces, and grid the number of parts a unit cell edge is cut into.
  int32_t order, nodes, face_nodes, grid;
};
class ConvertedBlock : public TopologyTest, public ::testing::WithParamInterface<Conversion> {};

TEST_P(ConvertedBlock, NumbersAndPlacesEveryGeneratedNode) {
  const Conversion& c = GetParam();
  hexl_block(3, 2, 2);
  change_order(1, c.order);
  build_topology();
  const int32_t nn = ig(kNodeCount), nf = ig(kFaceCount), ne = ig(kEdgeCount);
  EXPECT_EQ(nn, c.nodes);
  EXPECT_EQ(non_corner_, c.face_nodes);
  EXPECT_EQ(db_at(slot::ip_face_4, nf + 1) - 1, c.face_nodes);
  // Straight-sided positions: every node on the refined grid, all distinct.
  std::set<std::tuple<long, long, long>> points;
  for (int32_t n = 1; n <= nn; ++n) {
    const auto x = xyz(n);
    long g[3];
    for (int d = 0; d < 3; ++d) {
      // Scaling by grid gives whole numbers: on the cubic block x = 4/3 becomes 4. Two nodes at
      // one place would leave the set smaller than nn.
      g[d] = std::lround(x[static_cast<size_t>(d)] * c.grid);
      EXPECT_NEAR(x[static_cast<size_t>(d)] * c.grid, static_cast<double>(g[d]), 1e-12) << n;
    }
    points.insert({g[0], g[1], g[2]});
  }
  EXPECT_EQ(static_cast<int32_t>(points.size()), nn);
  // Generated nodes: edge nodes in edge order, then face nodes, then body nodes.
  const int32_t per_edge = c.order - 1;
  // Inner edge nodes start at word 3. After the 36 input nodes, edge 2 gets 36 + 2 * 1 + 1 = 39
  // and 40 in order 3, and 38 in order 2.
  for (int32_t g = 1; g <= ne; ++g)
    for (int32_t w = 0; w < per_edge; ++w)
      EXPECT_EQ(edge_word(g, 3 + w), 36 + per_edge * (g - 1) + w + 1);
  int32_t last_type = 1;
  // Input corners have type 1, so generated nodes start at 2. A type that falls from one node to
  // the next would show the edge, face and body nodes mixed.
  for (int32_t n = 37; n <= nn; ++n) {
    const int32_t type = db_at(slot::ip_node_type, n);
    EXPECT_GE(type, last_type) << n;
    EXPECT_GE(type, 2);
    last_type = type;
  }
  // Generated IDs follow the largest input ID; the initial coordinates copy.
  EXPECT_EQ(ig(kLargestNodeId), nn);
  EXPECT_EQ(db_at(slot::ip_node_u2k, nn), -1);
  EXPECT_EQ(db_at(slot::ip_node_ini_coord, 3LL * nn), db_at(slot::ip_node_coord, 3LL * nn));
  // Each face node list holds the nodes of its face only.
  for (int32_t f = 1; f <= nf; ++f) {
    // Room for a cubic quadrilateral with 4 + 8 + 4 = 16 nodes. A quadratic one fills 9, and the
    // zeros behind them are skipped below.
    std::array<int32_t, 16> nodes{};
    get_face_nodes_(f, nodes);
    // The corners come first in the list and agree in the coordinate across the face. They have
    // whole-number coordinates, so == is enough for them; the generated nodes get a tolerance.
    int axis = -1;
    for (int d = 0; d < 3 && axis < 0; ++d) {
      bool flat = true;
      for (int k = 1; k < 4; ++k)
        flat = flat && xyz(nodes[static_cast<size_t>(k)])[d] == xyz(nodes[0])[d];
      if (flat) axis = d;
    }
    ASSERT_GE(axis, 0);
    for (int32_t n : nodes)
      if (n != 0)
        EXPECT_NEAR(xyz(n)[static_cast<size_t>(axis)], xyz(nodes[0])[static_cast<size_t>(axis)],
                    1e-14);
  }
}
// The refined grids have 7 * 5 * 5 = 175 and 10 * 7 * 7 = 490 nodes. A quadratic face lists 4
// mid-edge nodes and a centre, 52 * 5 = 260; a cubic one 8 edge and 4 interior nodes, 52 * 12 =
// 624.
INSTANTIATE_TEST_SUITE_P(Orders, ConvertedBlock,
                         ::testing::Values(Conversion{"Hexq", 2, 175, 260, 2},
                                           Conversion{"Hexc", 3, 490, 624, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TopologyTest, CubicUnitCubePlacesInteriorAndEdgeNodes) {
  hexl_block(1, 1, 1);
  change_order(1, 3);
  build_topology();
  // The row runs 8 corners, 24 edge nodes, 24 face nodes and 8 body nodes, so indices 0, 8, 32 and
  // 56 are the first of each group.
  std::vector<int32_t> row(64);
  element_nodes_(1, kHexc, row);
  const auto interior = xyz(row[56]);
  for (double v : interior) EXPECT_NEAR(v, 1.0 / 3.0, 1e-15);
  const auto edge = xyz(row[8]);
  EXPECT_NEAR(edge[0], 1.0 / 3.0, 1e-15);
  EXPECT_EQ(edge[1], 0.0);
  EXPECT_EQ(edge[2], 0.0);
  // Face 1 (corners 1, 5, 8, 4 on x = 0): its first interior node lies next to corner 1.
  const auto face = xyz(row[32]);
  EXPECT_EQ(face[0], 0.0);
  EXPECT_NEAR(face[1], 1.0 / 3.0, 1e-15);
  EXPECT_NEAR(face[2], 1.0 / 3.0, 1e-15);
  EXPECT_EQ(db_at(slot::ip_node_type2, row[0]), 10);
  EXPECT_EQ(db_at(slot::ip_node_type2, row[8]), 11);
  EXPECT_EQ(db_at(slot::ip_node_type2, row[32]), 12);
  EXPECT_EQ(db_at(slot::ip_node_type2, row[56]), 13);
}

TEST_F(TopologyTest, GeneratedIdsFollowTheLargestInputId) {
  node(10, 0, 0, 0);
  node(20, 1, 0, 0);
  node(500, 0, 1, 0);
  build_all();
  const int32_t nf = ig(kNodeCount);
  // No element generates nodes here, so the count is raised by hand. nf_ must keep the old count,
  // because build_generated_nodes grows the tables by the difference, 6 - 3 = 3.
  ig(kNodeCount) = nf + 3;
  nf_ = nf;
  build_generated_nodes();
  EXPECT_EQ(ig(kLargestNodeId), 503);
  for (int32_t j = 1; j <= 3; ++j) {
    EXPECT_EQ(db_at(slot::ip_node_i2u, nf + j), 500 + j);
    EXPECT_EQ(db_at(slot::ip_node_u2i, 500 + j), nf + j);
    EXPECT_EQ(db_at(slot::ip_node_u2k, 500 + j), -1);
  }
}

struct Codes {
  int32_t a, b, expected;
};
class EdgeNodeCode : public TopologyTest, public ::testing::WithParamInterface<Codes> {};
TEST_P(EdgeNodeCode, TakesTheDirectionsFixedAtBothEnds) {
  node(1, 0, 0, 0, GetParam().a);
  node(2, 1, 0, 0, GetParam().b);
  node(3, 0, 1, 0);
  node(4, 0, 0, 1);
  materials({{1, 1, 7850.0}});
  part({1}, 1);
  element(kTetl, 1, 1, {1, 2, 3, 4});
  change_order(1, 2);
  build_topology();
  std::vector<int32_t> row(10);
  element_nodes_(1, kTetq, row);
  EXPECT_EQ(db_at(slot::ip_node_bc, row[4]), GetParam().expected);  // edge 1-2
  const auto mid = xyz(row[4]);
  EXPECT_EQ(mid[0], 0.5);
  EXPECT_EQ(db_at(slot::ip_node_bc, row[0]), GetParam().a);  // input nodes keep theirs
}
// The result is what both ends have in common: 1 and 4 share the direction of 1, 1 and 2 share
// none and give 0, 5 and 6 share that of 3. A free end, code 0, frees the edge node even beside a
// 7.
INSTANTIATE_TEST_SUITE_P(Pairs, EdgeNodeCode,
                         ::testing::Values(Codes{1, 4, 1}, Codes{1, 2, 0}, Codes{5, 6, 3},
                                           Codes{7, 7, 7}, Codes{0, 7, 0}));

// The two elements touch at node 1 alone. Node 100 belongs to just the tetq and shows 2; node 1
// belongs to both and ends at 4, while its ip_node_type stays 1.
TEST_F(TopologyTest, CornerOfTetqAndHexqEndsHexqKind) {
  block_nodes(1, 1, 1);
  node(100, -1, -1, -1);
  node(101, -1, 0, 0);
  node(102, 0, -1, 0);
  materials({{1, 1, 7850.0}});
  part({1}, 1);
  element(kHexl, 1, 1, hex_nodes(0, 0, 0));
  element(kTetl, 2, 1, {1, 100, 101, 102});
  change_order(1, 2);
  build_topology();
  EXPECT_EQ(db_at(slot::ip_node_type2, node_u2i_(1, 0)), 4);
  EXPECT_EQ(db_at(slot::ip_node_type2, node_u2i_(100, 0)), 2);
  EXPECT_EQ(db_at(slot::ip_node_type, node_u2i_(1, 0)), 1);
}

// ---- Sharing rules ----

TEST_F(TopologyTest, SingleHexahedron) {
  hexl_block(1, 1, 1);
  build_topology();
  ASSERT_EQ(ig(kFaceCount), 6);
  ASSERT_EQ(ig(kEdgeCount), 12);
  for (int32_t f = 1; f <= 6; ++f) {
    EXPECT_EQ(pairs_of_face(f), 1);
    // Word 5 goes by shape and order: 2 for this linear quadrilateral, 1 for a linear triangle, 4
    // once a hexq uses the face, as the tests below show.
    EXPECT_EQ(face_word(f, 5), 2);
    EXPECT_EQ(face_word(f, 6), 2);
  }
  // An edge is listed once per element, not once per face, so it has one pair although two faces
  // meet there.
  for (int32_t g = 1; g <= 12; ++g) {
    EXPECT_EQ(pairs_of_edge(g), 1);
    EXPECT_EQ(edge_word(g, 5), 1);
    EXPECT_EQ(edge_word(g, 6), 1);
  }
}

TEST_F(TopologyTest, LinearGluedToQuadraticTakesTheQuadraticFace) {
  block_nodes(2, 1, 1);
  materials({{1, 1, 7850.0}});
  part({1}, 1);
  part({2}, 1);
  element(kHexl, 1, 1, hex_nodes(0, 0, 0));
  element(kHexl, 2, 2, hex_nodes(1, 0, 0));
  change_order(2, 2);
  build_topology();
  const int32_t f = face_with({2, 5, 8, 11});
  ASSERT_GT(f, 0);
  EXPECT_EQ(face_word(f, 5), 4);
  EXPECT_EQ(face_word(f, 6), 2);
  EXPECT_EQ(face_pair(f, 1), std::make_pair(1, kHexl));  // created by the linear element
  // Both pairs read number 1 because elements are numbered within their class: input element 2 is
  // the first hexq.
  EXPECT_EQ(face_pair(f, 2), std::make_pair(1, kHexq));
  const int32_t g = edge_with(2, 5);
  EXPECT_EQ(edge_word(g, 5), 2);
  EXPECT_EQ(edge_word(g, 6), 1);
  // Corner order and centre: those of the hexq's face 1 (corners 1, 5, 8, 4).
  std::vector<int32_t> row(27);
  element_nodes_(1, kHexq, row);
  for (int k = 1; k <= 4; ++k)
    EXPECT_EQ(face_word(f, k), row[static_cast<size_t>(ihex_face[0][k - 1] - 1)]);
  const int32_t first = db_at(slot::ip_face_4, f);
  // The non-corner list of a quadratic face holds four mid-edge nodes, then the centre. In the
  // hexq row the centres follow 8 corners and 12 edge nodes, hence index 20.
  EXPECT_EQ(db_at(slot::ip_face_5, first + 4), row[20]);     // centre of face 1
  EXPECT_EQ(db_at(slot::ip_face_5, first), row[8 + 9 - 1]);  // edge 9 (1-5) first
  const auto centre = xyz(row[20]);
  EXPECT_EQ(centre[0], 1.0);
  EXPECT_EQ(centre[1], 0.5);
  EXPECT_EQ(centre[2], 0.5);
}

TEST_F(TopologyTest, QuadraticAndCubicNeverShare) {
  node(1, 0, 0, 0);
  node(2, 1, 0, 0);
  node(3, 0, 1, 0);
  node(4, 0, 0, 1);
  node(5, 0, 0, -1);
  materials({{1, 1, 7850.0}});
  part({1}, 1);
  part({2}, 1);
  element(kTetl, 1, 1, {1, 2, 3, 4});
  element(kTetl, 2, 2, {1, 3, 2, 5});
  change_order(1, 2);
  change_order(2, 3);
  build_topology();
  // Both tetrahedra have the triangle 1, 2, 3. Sharing it would give 7 faces and 9 edges; with
  // orders 2 and 3 there are 4 + 4 faces and 6 + 6 edges.
  EXPECT_EQ(ig(kFaceCount), 8);
  EXPECT_EQ(ig(kEdgeCount), 12);
  for (int32_t f = 1; f <= 8; ++f) EXPECT_EQ(pairs_of_face(f), 1);
}

TEST_F(TopologyTest, ShellOnSolidFaceSharesEdgesOnly) {
  hexl_block(1, 1, 1);
  part({2}, 2);
  // The shell runs round the bottom of the cube. It gets a seventh face of its own despite the
  // equal corners, but its four edges are found among the solid's 12.
  shell(2, 2, 1, 2, 4, 3);
  build_topology();
  EXPECT_EQ(ig(kFaceCount), 7);
  EXPECT_EQ(ig(kEdgeCount), 12);
  EXPECT_EQ(face_pair(7, 1), std::make_pair(1, kShell));
  EXPECT_EQ(pairs_of_face(7), 1);
  EXPECT_EQ(db_at(slot::ip_shell_face, 1), 7);
  const int32_t g = edge_with(1, 2);
  ASSERT_EQ(pairs_of_edge(g), 2);
  for (int k = 1; k <= 4; ++k) EXPECT_GT(db_at(slot::ip_shell_edge, k), 0);
}

TEST_F(TopologyTest, TriangularShellHasThreeEdges) {
  node(1, 0, 0, 0);
  node(2, 1, 0, 0);
  node(3, 0, 1, 0);
  materials({{2, 4, 7850.0}});
  part({1}, 2);
  // Repeating node 3 as the fourth node makes the shell a triangle, whose fourth corner and fourth
  // edge entries are 0.
  shell(1, 1, 1, 2, 3, 3);
  build_topology();
  EXPECT_EQ(ig(kFaceCount), 1);
  EXPECT_EQ(face_word(1, 4), 0);
  EXPECT_EQ(face_word(1, 5), 1);
  EXPECT_EQ(ig(kEdgeCount), 3);
  EXPECT_EQ(ints(slot::ip_shell_edge, 4), (std::vector<int32_t>{1, 2, 3, 0}));
}

TEST_F(TopologyTest, DifferingInputMidNodesAreReported) {
  node(1, 0, 0, 0);
  node(2, 1, 0, 0);
  node(3, 0, 1, 0);
  node(4, 0, 0, 1);
  node(5, 0, 0, -1);
  for (int32_t id = 11; id <= 22; ++id) node(id, 0.1 * id, 0, 0);
  materials({{1, 1, 7850.0}});
  part({1}, 1);
  // Edge 1-2 is mid node 11 in the first and 17 in the second element.
  element(kTetq, 1, 1, {1, 2, 3, 4, 11, 12, 13, 14, 15, 16});
  // With corners 1 and 2 swapped, mid nodes 17, 13 and 12 lie on edges 2-1, 1-3 and 3-2. The last
  // two match the first element, so edge 1-2 is the sole conflict.
  element(kTetq, 2, 1, {2, 1, 3, 5, 17, 13, 12, 18, 19, 20});
  build_topology();
  const int32_t g = edge_with(1, 2);
  EXPECT_EQ(node_i2u_(edge_word(g, 3)), 11);  // the first tetq's node stays
  std::vector<int32_t> row(10);
  element_nodes_(2, kTetq, row);
  EXPECT_EQ(node_i2u_(row[4]), 11);
  const std::string text = info_text();
  EXPECT_NE(text.find("Warning: node 17 replaced by node 11 on the edge between nodes 1 and 2"),
            std::string::npos)
      << text;
}

TEST_F(TopologyTest, DifferingInputFaceCentresAreReported) {
  node(1, 0, 0, 0);
  node(2, 1, 0, 0);
  node(3, 0, 1, 0);
  node(4, 0, 0, 1);
  node(5, 0, 0, -1);
  node(100, 0.3, 0.3, 0);
  node(101, 0.3, 0.3, 0);
  for (int32_t id = 200; id < 230; ++id) node(id, 0.01 * id, 0, 0);
  materials({{1, 1, 7850.0}});
  part({1}, 1);
  // Edge and other face nodes of their own; face 1 centres differ.
  std::vector<int32_t> a = {1, 2, 3, 4}, b = {1, 3, 2, 5};
  for (int32_t k = 0; k < 16; ++k) {
    a.push_back(200 + k);
    b.push_back(k < 12 ? 200 + k : 212 + k);
  }
  a[16] = 100;  // centre of face 1 (1, 3, 2)
  b[16] = 101;  // centre of face 1 (1, 2, 3)
  element(kTetc, 1, 1, a);
  element(kTetc, 2, 1, b);
  build_topology();
  std::vector<int32_t> row(20);
  // Both rows must end with the same centre. On the edge in the test above the first element's
  // node stayed; here the second element's 101 displaces the 100 of the first.
  for (int32_t e = 1; e <= 2; ++e) {
    element_nodes_(e, kTetc, row);
    EXPECT_EQ(node_i2u_(row[16]), 101) << e;  // the larger input node stays
  }
  const std::string text = info_text();
  EXPECT_NE(text.find("Warning: node 100 replaced by node 101 on the face with corner nodes 1 3 2"),
            std::string::npos)
      << text;
}

// ---- Connectivity reports ----

TEST_F(TopologyDeathTest, ThreeElementsOnOneFace) {
  EXPECT_STOP_SAYING(
      {
        block_nodes(2, 1, 1);
        for (int32_t id = 100; id <= 103; ++id) node(id, 1.5, 0.5, 0.1 * id);
        materials({{1, 1, 7850.0}});
        part({1}, 1);
        element(kHexl, 1, 1, hex_nodes(0, 0, 0));
        element(kHexl, 2, 1, hex_nodes(1, 0, 0));
        element(kHexl, 3, 1, {2, 100, 101, 5, 8, 102, 103, 11});
        build_topology();
      },
      "Error: Connectivity error at face with corner nodes:.*\n.*Elements connected to this face: "
      "+1 +3 +2");
}

// Element 9 repeats element 1, so the face towards element 2 gets three sharers. The identical
// pair is reported, not the general connectivity message.
TEST_F(TopologyDeathTest, IdenticalElementsWithAThirdOnTheirFace) {
  EXPECT_STOP_SAYING(
      {
        hexl_block(2, 1, 1);
        element(kHexl, 9, 1, hex_nodes(0, 0, 0));
        build_topology();
      },
      "Error: Two identical overlapping elements\n       Elements ID's:       1       9");
}

// The second element still has corners 2, 5, 8 and 11 on the face, but walks 2, 8, 5, 11 and so
// crosses a diagonal. Matching the corner sets alone would accept it.
TEST_F(TopologyDeathTest, HexahedronFaceInCrossingOrder) {
  EXPECT_STOP_SAYING(
      {
        block_nodes(2, 1, 1);
        materials({{1, 1, 7850.0}});
        part({1}, 1);
        element(kHexl, 1, 1, hex_nodes(0, 0, 0));
        auto nodes = hex_nodes(1, 0, 0);
        std::swap(nodes[3], nodes[7]);  // face 1 reads 1, 5, 4, 8
        element(kHexl, 2, 1, nodes);
        build_topology();
      },
      "Error: Bad connectivity, please check element 2  and its neighbors");
}

TEST_F(TopologyDeathTest, DegenerateEdgeOfASolidCommand) {
  EXPECT_STOP_SAYING(
      {
        hexl_block(1, 1, 1);
        auto nodes = hex_nodes(0, 0, 0);
        nodes[1] = nodes[0];
        element(kHexl, 5, 1, nodes);
        build_topology();
      },
      "Bad nodal connectivity of element");
}

// All 12 elements get a zero as third node, then the check is called directly. The pattern allows
// no further B after the line for ID 10, so an eleventh report would fail the test.
TEST_F(TopologyDeathTest, BadElementsAreListedUpToTen) {
  EXPECT_STOP_SAYING(
      {
        hexl_block(4, 3, 1);
        build_faces();
        for (int32_t e = 1; e <= 12; ++e) db_at(class_arrays(kHexl).node, 8LL * (e - 1) + 3) = 0;
        check_for_bad_elements_();
      },
      "Error: Bad element with ID=10\n[^B]*$");
}

}  // namespace

namespace {

// A cubic hexahedron next to a cubic prism whose quadrilateral face runs the
// other way round from another corner: each shared interior face node lies
// next to the same corner in both elements' frames.
TEST_F(TopologyTest, CubicPrismTakesTheHexahedronFaceNodesRotated) {
  block_nodes(1, 1, 1);
  node(9, 2, 0.5, 0);
  node(10, 2, 0.5, 1);
  materials({{1, 1, 7850.0}});
  part({1}, 1);
  part({2}, 1);
  element(kHexl, 1, 1, hex_nodes(0, 0, 0));
  element(kPril, 2, 2, {4, 8, 6, 2, 9, 10});
  change_order(1, 3);
  change_order(2, 3);
  build_topology();
  ASSERT_EQ(ig(kSolidCountFirst + kPric - 1), 1);
  const int32_t f = face_with({2, 4, 6, 8});
  ASSERT_GT(f, 0);
  ASSERT_EQ(pairs_of_face(f), 2);
  std::vector<int32_t> prism(40), hex(64);
  element_nodes_(1, kPric, prism);
  element_nodes_(1, kHexc, hex);
  int32_t k = 0;
  for (int32_t local = 1; local <= 3; ++local)
    if (element_face_(local, 1, kPric) == f) k = local;
  ASSERT_GT(k, 0);
  std::set<int32_t> from_prism, from_hex;
  for (int32_t j = 1; j <= 4; ++j) {
    const int32_t n = prism[static_cast<size_t>(face_interior_position(kPric, k, j) - 1)];
    from_prism.insert(n);
    from_hex.insert(hex[static_cast<size_t>(face_interior_position(kHexc, 2, j) - 1)]);
    // Node j sits 4/9 toward the prism face's corner j.
    std::array<double, 3> expected{};
    for (int32_t i = 0; i < 4; ++i) {
      // r counts the steps from corner j to corner i + 1; adding 4 keeps the remainder from going
      // negative. The weights are products of 2/3 and 1/3 and add up to 1. For j = 2, i = 0 gives
      // r = 3 and weight 2/9.
      const int r = (i - (j - 1) + 4) % 4;
      const double w = r == 0 ? 4.0 / 9.0 : r == 2 ? 1.0 / 9.0 : 2.0 / 9.0;
      const auto c = xyz(prism[static_cast<size_t>(local_face_corner(kPric, k, i + 1) - 1)]);
      for (int d = 0; d < 3; ++d) expected[static_cast<size_t>(d)] += w * c[static_cast<size_t>(d)];
    }
    for (int d = 0; d < 3; ++d)
      EXPECT_NEAR(xyz(n)[static_cast<size_t>(d)], expected[static_cast<size_t>(d)], 1e-14) << j;
  }
  EXPECT_EQ(from_prism, from_hex);
}

// The 2002 tetrahedra have node 1 in common and three nodes each of their own (5, 6 and 7 for k =
// 1). They share no edge or face, so just the limit per node is exceeded.
void node_in_too_many_elements(TopologyTest& t) {
  t.node(1, 0, 0, 0);
  for (int32_t k = 0; k < 2002; ++k) {
    t.node(3 * k + 2, 1, k, 0);
    t.node(3 * k + 3, 0, k, 1);
    t.node(3 * k + 4, 1, k, 1);
  }
  t.materials({{1, 1, 7850.0}});
  t.part({1}, 1);
  for (int32_t k = 0; k < 2002; ++k)
    t.element(kTetl, k + 1, 1, {1, 3 * k + 2, 3 * k + 3, 3 * k + 4});
  t.build_topology();
}

TEST_F(TopologyDeathTest, NodeInMoreThan2000Elements) {
  EXPECT_STOP_SAYING(node_in_too_many_elements(*this),
                     "A node is not allowed to be connected to more than 2000 elements");
}

}  // namespace

namespace {

TEST_F(TopologyTest, PrismRewritesTheCornerOrderOfATriangleSharedWithATetrahedron) {
  node(1, 0, 0, 0);
  node(2, 1, 0, 0);
  node(3, 0, 0, 1);
  node(4, 0, -1, 0);
  node(5, 1, 1, 0);
  node(6, 0, 1, 0);
  node(7, 0, 1, 1);
  materials({{1, 1, 7850.0}});
  part({1}, 1);
  element(kTetl, 1, 1, {1, 2, 3, 4});
  element(kPril, 2, 1, {1, 2, 5, 6, 3, 7});
  build_topology();
  const int32_t f = face_with({1, 2, 3});
  ASSERT_GT(f, 0);
  // The tetrahedron created the face and stays first in its pair list, even though the corner
  // order is the prism's.
  EXPECT_EQ(face_pair(f, 1), std::make_pair(1, kTetl));
  EXPECT_EQ(pairs_of_face(f), 2);
  // The prism's face 4 (corners 1, 2, 5 of its row) runs last.
  EXPECT_EQ(node_i2u_(face_word(f, 1)), 1);
  EXPECT_EQ(node_i2u_(face_word(f, 2)), 2);
  EXPECT_EQ(node_i2u_(face_word(f, 3)), 3);
  EXPECT_EQ(face_word(f, 4), 0);
}

}  // namespace
