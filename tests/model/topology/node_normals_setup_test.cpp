// Node normals, node areas, corner normals and edge angles of the model
// build, and the smoothing parameters of the SMOOTH_MESH commands and the
// part smoothing angles.
#include <cmath>
#include <numbers>

#include "keyword_ids.h"
#include "model/topology/node_smoothing.h"
#include "numerics.h"
#include "topology_fixture.h"

namespace {

// Lies about 0.00002 above 90, more than EXPECT_DOUBLE_EQ lets pass, so the outline edges are
// compared with this value and not with 90.0.
constexpr double kRightAngle = 90.00001872397223;
// Marks edges the passes leave alone: the tests expect 0 or about 90 for computed angles, so a
// surviving -7 means nothing was written.
constexpr double kUnset = -7.0;

// Base for the normal and smoothing tests. The first pass counts corner normals and sets their
// pointers, the value array is sized from that count, and the second pass fills normals, areas and
// edge angles; total_ carries the count between them. A test builds its model before calling
// prepare() or normals(), because the array sizes come from the node, edge and face counts.
class NormalsTest : public TopologyTest {
 public:
  // The arrays the driver creates, exterior flags on the faces with one
  // element pair, then the two passes.
  void prepare() {
    const int64_t n = ig(kNodeCount);
    db_expand(slot::ip_cnorm_ptr, n + 1);
    db_expand(slot::ip_node_norm, 3 * n);
    db_expand(slot::ip_node_area, n);
    db_expand(slot::ip_node_ext, n);
    db_expand(slot::ip_edge_sharp, ig(kEdgeCount));
    for (int32_t g = 1; g <= ig(kEdgeCount); ++g) db_at(slot::ip_edge_sharp, g) = kUnset;
    flag_one_pair_faces();
    // Only corner nodes of exterior faces are flagged; a triangle has 0 as its fourth corner and
    // that entry is skipped.
    for (int32_t f = 1; f <= ig(kFaceCount); ++f)
      if (db_at(slot::ip_face_ext, f) == 1)
        for (int k = 1; k <= 4; ++k)
          if (face_word(f, k) != 0) db_at(slot::ip_node_ext, face_word(f, k)) = 1;
  }
  // Runs the whole sequence. The value array takes three numbers per corner normal, so it can only
  // be sized once the first pass has returned total_.
  void normals() {
    prepare();
    init_node_normal_1_(total_);
    db_expand(slot::ip_cnorm_val, 3LL * total_);
    init_node_normal_2_(nf_, {}, {});
  }
  static int32_t internal(int32_t id) { return node_u2i_(id, 0); }
  static double area(int32_t n) { return db_at(slot::ip_node_area, n); }
  static std::array<double, 3> normal(int32_t n) {
    return {db_at(slot::ip_node_norm, 3LL * n - 2), db_at(slot::ip_node_norm, 3LL * n - 1),
            db_at(slot::ip_node_norm, 3LL * n)};
  }
  static int32_t corner_normals(int32_t n) {
    return db_at(slot::ip_cnorm_ptr, n + 1) - db_at(slot::ip_cnorm_ptr, n);
  }
  static double total_area() {
    double s = 0.0;
    for (int32_t n = 1; n <= ig(kNodeCount); ++n) s += area(n);
    return s;
  }
  int32_t total_ = 0;
};
using NormalsDeathTest = NormalsTest;

// Surface area of the 3 x 2 x 2 block by the polynomial order of its elements:
// linear and quadratic faces share out the whole area, the cubic face table
// 0.9996 of it.
struct AreaCase {
  int32_t order;
  double fraction;
};
class BlockArea : public NormalsTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(BlockArea, SumOfNodeAreas) {
  hexl_block(3, 2, 2);
  if (GetParam().order > 1) change_order(1, GetParam().order);
  build_topology();
  normals();
  // The 3 x 2 x 2 box has 2 (6 + 6 + 4) = 32 unit squares outside. In the cubic case the sum is 32
  // x 0.9996 = 31.9872.
  EXPECT_NEAR(total_area(), 32.0 * GetParam().fraction, 1e-12);
}
INSTANTIATE_TEST_SUITE_P(Orders, BlockArea,
                         ::testing::Values(AreaCase{1, 1.0}, AreaCase{2, 1.0},
                                           AreaCase{3, 0.9996}));

TEST_F(NormalsTest, BlockCornersEdgesAndCornerNormals) {
  hexl_block(3, 2, 2);
  build_topology();
  normals();
  const int32_t corner = internal(grid_id(0, 0, 0));
  // Three unit faces meet at the corner and each gives it a quarter of its area; their normals -x,
  // -y and -z average to (-1, -1, -1) / sqrt(3).
  EXPECT_DOUBLE_EQ(area(corner), 0.75);
  const double s = 1.0 / std::sqrt(3.0);
  for (double c : normal(corner)) EXPECT_NEAR(c, -s, 1e-15);
  EXPECT_EQ(corner_normals(corner), 3);
  for (double c : normal(internal(grid_id(3, 2, 2)))) EXPECT_NEAR(c, s, 1e-15);
  // A node on a box edge and a node inside a side both meet four faces.
  EXPECT_EQ(corner_normals(internal(grid_id(1, 0, 0))), 4);
  EXPECT_EQ(corner_normals(internal(grid_id(1, 1, 0))), 4);
  EXPECT_EQ(corner_normals(internal(grid_id(1, 1, 1))), 0);
  EXPECT_EQ(normal(internal(grid_id(1, 1, 1))), (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(db_at(slot::ip_cnorm_ptr, 1), 1);
  EXPECT_EQ(db_at(slot::ip_cnorm_ptr, ig(kNodeCount) + 1), total_ + 1);
  // Every corner normal is a unit vector.
  for (int32_t j = 1; j <= total_; ++j) {
    double l = 0.0;
    for (int i = 0; i < 3; ++i) l += std::pow(db_at(slot::ip_cnorm_val, 3LL * j - 2 + i), 2);
    EXPECT_NEAR(l, 1.0, 1e-15);
  }
  // Edge angles: outline 90 (by the fixed factor), flat sides 0, inner edges unset.
  const double extent[3] = {3, 2, 2};
  int outline = 0, flat = 0;
  for (int32_t g = 1; g <= ig(kEdgeCount); ++g) {
    const auto a = xyz(edge_word(g, 1)), b = xyz(edge_word(g, 2));
    int extremes = 0;
    for (int d = 0; d < 3; ++d) {
      const double m = 0.5 * (a[d] + b[d]);
      // Counts the axes on which the edge's midpoint lies on the box surface: 2 on the outline, 1
      // within a side, 0 inside. Coordinates are whole numbers and midpoints whole or half, so the
      // exact comparison holds.
      extremes += m == 0.0 || m == extent[d];
    }
    const double angle = db_at(slot::ip_edge_sharp, g);
    if (extremes == 2) {
      EXPECT_DOUBLE_EQ(angle, kRightAngle) << g;
      ++outline;
    } else if (extremes == 1) {
      EXPECT_EQ(angle, 0.0) << g;
      ++flat;
    } else {
      EXPECT_EQ(angle, kUnset) << g;
    }
  }
  // Four parallel outline edges per axis, cut into 3, 2 and 2 unit pieces: 12 + 8 + 8 = 28.
  EXPECT_EQ(outline, 4 * 3 + 4 * 2 + 4 * 2);
  EXPECT_GT(flat, 0);
}

TEST_F(NormalsTest, QuadraticFaceSharesItsCentreAndEdgeNodes) {
  hexl_block(1, 1, 1);
  change_order(1, 2);
  build_topology();
  normals();
  // Each of the six unit faces gives its centre 1/36 and each edge midpoint
  // 0.06944 of its area; an edge midpoint lies on two faces.
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    // The face's list begins with its four edge midpoints and has the centre fifth. With corner
    // shares of 0.17361 a face gives 4 x 0.17361 + 4 x 0.06944 + 0.02778 = 1, its whole area.
    const int32_t first = db_at(slot::ip_face_4, f);
    for (int32_t j = 0; j < 4; ++j)
      EXPECT_NEAR(area(db_at(slot::ip_face_5, first + j)), 2 * 0.06944444444444445, 1e-15);
    EXPECT_DOUBLE_EQ(area(db_at(slot::ip_face_5, first + 4)), 0.027777777777777776);
  }
  EXPECT_NEAR(area(internal(grid_id(0, 0, 0))), 3 * 0.1736111111111111, 1e-15);
}

TEST_F(NormalsTest, TriangleWithCornerFourZeroOrRepeated) {
  node(1, 0, 0, 0);
  node(2, 1, 0, 0);
  node(3, 0, 1, 0);
  node(4, 0, 0, 1);
  materials({{1, 1, 7850.0}});
  part({1}, 1);
  element(kTetl, 1, 1, {1, 2, 3, 4});
  build_topology();
  ASSERT_EQ(ig(kFaceCount), 4);
  normals();
  const int32_t n = ig(kNodeCount);
  std::vector<double> before;
  for (int32_t k = 1; k <= n; ++k) {
    before.push_back(area(k));
    for (double c : normal(k)) before.push_back(c);
    before.push_back(corner_normals(k));
  }
  for (int32_t f = 1; f <= 4; ++f) {
    ASSERT_EQ(face_word(f, 4), 0);
    // Face records are six words long, so the fourth corner of face f sits at 6 (f - 1) + 4.
    // Repeating corner 3 there is the second way to write a triangle, and both must give the same
    // results.
    db_at(slot::ip_face_1, 6LL * (f - 1) + 4) = face_word(f, 3);
  }
  int32_t total = 0;
  init_node_normal_1_(total);
  EXPECT_EQ(total, total_);
  EXPECT_EQ(total, 12);
  init_node_normal_2_(nf_, {}, {});
  std::vector<double> after;
  for (int32_t k = 1; k <= n; ++k) {
    after.push_back(area(k));
    for (double c : normal(k)) after.push_back(c);
    after.push_back(corner_normals(k));
  }
  // Exact equality also shows that a second run starts its sums afresh: areas added to the earlier
  // ones would come out doubled.
  EXPECT_EQ(before, after);
  // The right-angled corner's three faces have area 0.5 each; the slanted one sqrt(3)/2.
  EXPECT_NEAR(area(internal(1)), 0.5, 1e-15);
  // Node 2 touches two faces of 0.5 and the slanted one of 0.866 and receives a third of each:
  // 1.866 / 3 = 0.622.
  EXPECT_NEAR(area(internal(2)), (1.0 + std::sqrt(3.0) / 2.0) / 3.0, 1e-15);
}

TEST_F(NormalsTest, NoFacesLeavesPointersAtOneAndWritesNothing) {
  hexl_block(1, 1, 1);
  build_topology();
  prepare();
  // The counts are cleared after prepare(), so the arrays keep their full size and can be examined
  // for stray writes.
  ig(kFaceCount) = 0;
  ig(kEdgeCount) = 0;
  init_node_normal_1_(total_);
  EXPECT_EQ(total_, 0);
  init_node_normal_2_(nf_, {}, {});
  for (int32_t n = 1; n <= ig(kNodeCount) + 1; ++n) EXPECT_EQ(db_at(slot::ip_cnorm_ptr, n), 1);
  for (int32_t n = 1; n <= ig(kNodeCount); ++n) {
    EXPECT_EQ(area(n), 0.0);
    EXPECT_EQ(normal(n), (std::array<double, 3>{0, 0, 0}));
  }
  EXPECT_EQ(db_at(slot::ip_edge_sharp, 1), kUnset);
}

// A face with one element pair left unflagged keeps its counted entries
// empty; a flagged face with two pairs adds to normals and areas but never
// writes past the counted list.
TEST_F(NormalsTest, CornerListOnlyTakesCountedFaces) {
  hexl_block(2, 1, 1);
  build_topology();
  prepare();
  // The face at x = 1 lies between the two cells and so has two element pairs; flagging it by hand
  // makes it exterior without making it count in the first pass.
  const int32_t shared =
      face_with({grid_id(1, 0, 0), grid_id(1, 1, 0), grid_id(1, 0, 1), grid_id(1, 1, 1)});
  ASSERT_EQ(pairs_of_face(shared), 2);
  db_at(slot::ip_face_ext, shared) = 1;
  init_node_normal_1_(total_);
  EXPECT_EQ(total_, 10 * 4);
  db_expand(slot::ip_cnorm_val, 3LL * total_);
  init_node_normal_2_(nf_, {}, {});
  EXPECT_EQ(db_at(slot::ip_cnorm_ptr, 1), 1);
  EXPECT_EQ(db_at(slot::ip_cnorm_ptr, ig(kNodeCount) + 1), total_ + 1);
  EXPECT_NEAR(total_area(), 10.0 + 1.0, 1e-14);
  // Node (1, 0, 0) touches two faces on y = 0 and two on z = 0; the inner face would be a fifth
  // but has no entry reserved.
  EXPECT_EQ(corner_normals(internal(grid_id(1, 0, 0))), 4);
}

// ---- Smoothing parameters -------------------------------------------------------------

class SmoothingTest : public NormalsTest {
 public:
  // SMOOTH_MESH: type, ID, alpha_max, interior, geometry, match, edge limit, csys.
  void smooth(int32_t type, int32_t id, double alpha, int32_t interior = 0, int32_t geometry = 0,
              int32_t match = 0, double limit = 0.0, int32_t csys = 0,
              std::string_view title = "") {
    // Angles are stored in degrees, while the tests compare radians. Integers and reals go into
    // separate lists, so alpha and limit leave the parameter order; two integer places are fixed
    // at 0, and the title is padded to 160 characters.
    store(kKeywordSmoothMesh, {type, id, interior, geometry, match, 0, csys, 0}, {alpha, limit},
          padded(title, 160));
  }
  // Runs the setup steps in sequence on an emptied work_, so the parameters can be read without
  // any curving. Commands come before part angles; where a command has reached a node, as in
  // ExteriorNode below, its 30 degrees hold against the part's 10.
  void parameters() {
    prepare();
    work_ = {};
    init_smoothing_work_(work_);
    init_smoothing_refine_flags_(work_, {}, {});
    init_smoothing_commands_(work_);
    init_smoothing_part_angles_(work_);
  }
  SmoothingWork work_;
};
using SmoothingDeathTest = SmoothingTest;

TEST_F(SmoothingTest, LaterAngleWinsSmallerLimitAndMatchKept) {
  hexl_block(2, 2, 2);
  smooth(kEntityNode, grid_id(0, 0, 0), 30.0, 0, 0, 1, 2.5);
  // The second command leaves the limit 2.5 in place although it gives 0, replaces 30 degrees by
  // 45 and brings the match value from 1 to 0.
  smooth(kEntityNode, grid_id(0, 0, 0), 45.0, 0, 0, 0, 0.0);
  build_topology();
  parameters();
  const int32_t n = internal(grid_id(0, 0, 0));
  EXPECT_DOUBLE_EQ(work_.angle(n), std::numbers::pi / 4.0);
  EXPECT_EQ(work_.edge_limit[static_cast<size_t>(n - 1)], 2.5);
  EXPECT_EQ(work_.angle_match[static_cast<size_t>(n - 1)], 0);
}

struct SelectionCase {
  const char* name;
  int32_t interior;
  int32_t node;  // 0: the corner node, 1: the node at the block centre
  double part_degrees;
  double expected;  // radians
};
class SmoothingSelection : public SmoothingTest,
                           public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SmoothingSelection, AngleAtTheNode) {
  const auto& c = GetParam();
  block_nodes(2, 2, 2);
  materials({{1, 1, 7850.0}});
  part({1}, 1, 0, {0, c.part_degrees});
  int32_t id = 1;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) element(kHexl, id++, 1, hex_nodes(i, j, k));
  const int32_t target = c.node == 0 ? grid_id(0, 0, 0) : grid_id(1, 1, 1);
  if (c.interior >= 0) smooth(kEntityNode, target, 30.0, c.interior);
  build_topology();
  parameters();
  // With Interior 0 the command passes over the node at (1, 1, 1), which lies on no exterior face,
  // so the part's 10 degrees (0.1745) apply; with Interior 1 the command's 30 degrees (0.5236) do.
  EXPECT_DOUBLE_EQ(work_.angle(internal(target)), c.expected);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, SmoothingSelection,
    ::testing::Values(SelectionCase{"ExteriorNode", 0, 0, 10.0, std::numbers::pi / 6.0},
                      SelectionCase{"InsideNodeTakesPartAngle", 0, 1, 10.0,
                                    10.0 * std::numbers::pi / 180.0},
                      SelectionCase{"InsideNodeInterior", 1, 1, 10.0, std::numbers::pi / 6.0},
                      SelectionCase{"NoCommand", -1, 0, 20.0, 20.0 * std::numbers::pi / 180.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmoothingTest, NodeOfNoSolidGets100) {
  hexl_block(1, 1, 1);
  node(99, 5, 5, 5);
  build_topology();
  parameters();
  // 100 radians lies beyond any angle between normals, so a node without a solid can be told from
  // node 1, which belongs to a solid but has neither command nor part angle and gets 0.
  EXPECT_EQ(work_.angle(internal(99)), 100.0);
  EXPECT_EQ(work_.angle(internal(1)), 0.0);
}

TEST_F(SmoothingTest, AllPartsAndEcho) {
  hexl_block(1, 1, 1);
  smooth(100, -100, 30.0, 0, 0, 0, 0.0, 0, "rounded edges");
  build_topology();
  parameters();
  for (int32_t n = 1; n <= 8; ++n) EXPECT_DOUBLE_EQ(work_.angle(n), std::numbers::pi / 6.0);
  EXPECT_EQ(work_.edge_limit[0], 1e20);
  const std::string info = info_text();
  EXPECT_NE(info.find("[ SMOOTH MESH ]\n\n"
                      "  COMMAND ID                  1\n"
                      "  TITLE                       rounded edges\n"),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("  Entity ID                   0\n"), std::string::npos) << info;
}

TEST_F(SmoothingTest, RefinementFlagsOnNodesAndFaces) {
  hexl_block(1, 1, 1);
  build_topology();
  prepare();
  init_smoothing_work_(work_);
  // The four corners of the side x = 0 are spread over both lists, so neither list alone covers a
  // face; 12345 is no node of the model and must be passed over.
  const std::vector<int32_t> first = {grid_id(0, 0, 0), grid_id(0, 1, 0), 12345};
  const std::vector<int32_t> second = {grid_id(0, 0, 1), grid_id(0, 1, 1)};
  init_smoothing_refine_flags_(work_, first, second);
  int flagged = 0;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) flagged += work_.face_refine_flag[f - 1];
  // The neighbouring sides have two flagged corners each, which is not enough: a face counts only
  // with all its corners flagged.
  EXPECT_EQ(flagged, 1);
  EXPECT_EQ(work_.face_refine_flag[face_with({1, 3, 5, 7}) - 1], 1);
  EXPECT_EQ(work_.refine_flag[internal(grid_id(1, 0, 0)) - 1], 0);
}

TEST_F(SmoothingDeathTest, UnknownGeometryStops) {
  EXPECT_STOP_SAYING(
      {
        hexl_block(1, 1, 1);
        smooth(kEntityNode, 1, 30.0, 0, 7);
        build_topology();
        parameters();
      },
      "Invalid geometry ID");
}

TEST_F(SmoothingDeathTest, UnknownCoordinateSystemStops) {
  EXPECT_STOP_SAYING(
      {
        hexl_block(1, 1, 1);
        smooth(kEntityNode, 1, 30.0, 0, 0, 0, 0.0, 4);
        build_topology();
        parameters();
      },
      "Invalid coordinate system ID");
}

}  // namespace

namespace {

// ---- Curving of generated nodes: a tube of 8 hexahedra round, radii 0.5 and 1 --------------

class TubeTest : public SmoothingTest {
 public:
  // Node of angle step i, radial step r (0 inner) and height k; layers cells
  // through the wall.
  int32_t tube_id(int i, int r, int k) const { return 1 + (i % 8) + 8 * (r + (layers_ + 1) * k); }
  void tube(int32_t order, double part_degrees = 0.0, int layers = 1) {
    // tube_id() takes its step from layers_, so the value has to be set before the first node is
    // numbered.
    layers_ = layers;
    for (int k = 0; k <= 1; ++k)
      for (int r = 0; r <= layers; ++r)
        for (int i = 0; i < 8; ++i) {
          const double t = 2.0 * std::numbers::pi * i / 8.0, radius = 0.5 + 0.5 * r / layers;
          node(tube_id(i, r, k), radius * std::cos(t), radius * std::sin(t), k);
        }
    materials({{1, 1, 7850.0}});
    part({1}, 1, 0, {0, part_degrees});
    int32_t id = 1;
    // i + 1 wraps round through the modulus in tube_id(), so the eighth cell closes the ring by
    // using the nodes of step 0.
    for (int r = 0; r < layers; ++r)
      for (int i = 0; i < 8; ++i)
        element(kHexl, id++, 1,
                {tube_id(i, r, 0), tube_id(i, r + 1, 0), tube_id(i + 1, r + 1, 0),
                 tube_id(i + 1, r, 0), tube_id(i, r, 1), tube_id(i, r + 1, 1),
                 tube_id(i + 1, r + 1, 1), tube_id(i + 1, r, 1)});
    if (order > 1) change_order(1, order);
  }
  int layers_ = 1;
  static double radius(int32_t v) {
    const auto p = xyz(v);
    return std::hypot(p[0], p[1]);
  }
  // Circumferential edges: ends at one radius and height, different angles.
  std::vector<int32_t> circumferential() const {
    // Radial edges fail the equal-radius test and axial ones the equal-height test. One layer
    // leaves 8 edges on 2 radii at 2 heights, 32 in all.
    std::vector<int32_t> list;
    for (int32_t g = 1; g <= ig(kEdgeCount); ++g) {
      const auto a = xyz(edge_word(g, 1)), b = xyz(edge_word(g, 2));
      if (std::abs(radius(edge_word(g, 1)) - radius(edge_word(g, 2))) < 1e-12 && a[2] == b[2] &&
          std::hypot(a[0] - b[0], a[1] - b[1]) > 0.1)
        list.push_back(g);
    }
    return list;
  }
};

constexpr double kCos = 0.92387953251129;  // cos(22.5 degrees)

struct TubeCase {
  const char* name;
  double smooth_degrees;  // SMOOTH_MESH angle; 0: no command
  double part_degrees;
  bool curved;
};
class TubeCurving : public TubeTest, public ::testing::WithParamInterface<TubeCase> {};

TEST_P(TubeCurving, QuadraticMidNodes) {
  const auto& c = GetParam();
  tube(2, c.part_degrees);
  if (c.smooth_degrees > 0) smooth(100, 0, c.smooth_degrees);
  build_topology();
  // The curving happens inside normals(): the second pass picks up the stored command or part
  // angle, with no separate call here.
  normals();
  const auto edges = circumferential();
  ASSERT_EQ(edges.size(), 32u);
  for (int32_t g : edges) {
    const double r = radius(edge_word(g, 1));
    const int32_t m = edge_word(g, 3);
    // Neighbouring facets turn by 45 degrees, so a limit of 60 joins them and 30 does not. A
    // curved midpoint lies on the circle; a straight one stays on the chord at 0.9239 r.
    EXPECT_NEAR(radius(m), c.curved ? r : kCos * r, 1e-12) << g;
    EXPECT_EQ(db_at(slot::ip_node_ini_coord, 3LL * m - 2), db_at(slot::ip_node_coord, 3LL * m - 2));
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, TubeCurving,
                         ::testing::Values(TubeCase{"Smooth60", 60.0, 0.0, true},
                                           TubeCase{"Smooth30", 30.0, 0.0, false},
                                           TubeCase{"PartAngle60", 0.0, 60.0, true},
                                           TubeCase{"NoAngle", 0.0, 0.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TubeTest, CubicThirdPointsOffTheChord) {
  tube(3);
  smooth(100, 0, 60.0);
  build_topology();
  normals();
  const auto edges = circumferential();
  ASSERT_EQ(edges.size(), 32u);
  const double phi = std::numbers::pi / 4.0;
  for (int32_t g : edges) {
    const auto a = xyz(edge_word(g, 1)), b = xyz(edge_word(g, 2));
    const double r = radius(edge_word(g, 1)), length = 2.0 * r * std::sin(phi / 2.0);
    // M: the radial direction at the mid angle; outwards on both surfaces' arcs.
    double m[3] = {a[0] + b[0], a[1] + b[1], 0.0}, l = 0.0;
    normalize_(m, l);
    for (int k = 0; k < 2; ++k) {
      const auto p = xyz(edge_word(g, 3 + k));
      const double wa = k == 0 ? 2.0 / 3.0 : 1.0 / 3.0;
      // The node nearer a is m1; either end order gives the same offset.
      double off = 0.0;
      // off is the node's distance from the chord's third point along m; what remains sideways is
      // lateral and must vanish.
      for (int i = 0; i < 3; ++i) off += (p[i] - (wa * a[i] + (1 - wa) * b[i])) * m[i];
      const double lateral = std::hypot(p[0] - (wa * a[0] + (1 - wa) * b[0]) - off * m[0],
                                        p[1] - (wa * a[1] + (1 - wa) * b[1]) - off * m[1]);
      // For the outer circle the chord is 0.7654 and the offset 0.7854 x 0.7654 / 9 = 0.0668,
      // slightly less than the 0.0676 of the true arc.
      EXPECT_NEAR(std::abs(off), phi * length / 9.0, 1e-12) << g;
      EXPECT_NEAR(lateral, 0.0, 1e-12) << g;
      EXPECT_GT(radius(edge_word(g, 3 + k)),
                std::hypot(wa * a[0] + (1 - wa) * b[0], wa * a[1] + (1 - wa) * b[1]));
    }
  }
}

TEST_F(TubeTest, CylindricalSystemKeepsTheRadialPart) {
  tube(2);
  build_topology();
  prepare();
  init_node_normal_1_(total_);
  db_expand(slot::ip_cnorm_val, 3LL * total_);
  init_smoothing_work_(work_);
  init_smoothing_refine_flags_(work_, {}, {});
  for (auto& a : work_.smooth_angle) a = std::numbers::pi / 3.0;
  // A cylindrical system along z through (0.3, 0, 0), off the tube's axis.
  work_.csys_type = 2;
  for (size_t v = 0; v < work_.csys_flag.size(); ++v) {
    work_.csys_flag[v] = 1;
    work_.csys_axis[3 * v + 2] = 1.0;
    work_.csys_origin[3 * v] = 0.3;
  }
  std::vector<std::array<double, 3>> before;
  for (int32_t n = 1; n <= ig(kNodeCount); ++n) before.push_back(xyz(n));
  // Node normals first (the curving reads them), then the edges.
  init_node_normal_2_(ig(kNodeCount), {}, {});
  // Called directly because the coordinate system exists only in work_, which the second pass
  // above does not receive.
  curve_edges_(work_, nf_);
  int moved = 0;
  for (int32_t g : circumferential()) {
    const int32_t m = edge_word(g, 3);
    const auto p = xyz(m), q = before[static_cast<size_t>(m - 1)];
    double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    // The allowed direction runs from the axis at x = 0.3 through the node's old place, so it
    // differs from the tube's own radius. A zero cross product with the movement d means they are
    // parallel.
    double r[3] = {q[0] - 0.3, q[1], 0.0}, l = 0.0;
    normalize_(r, l);
    double c[3];
    cross_(d, r, c);
    EXPECT_NEAR(std::hypot(c[0], c[1], c[2]), 0.0, 1e-14) << g;
    // A node that stayed put also has a zero cross product, so the test counts real movements too.
    moved += std::hypot(d[0], d[1], d[2]) > 1e-3;
  }
  EXPECT_GT(moved, 0);
}

TEST_F(TubeTest, TenNodeFaceCentreMovesOneAndAHalfTimes) {
  node(1, 0, 0, 0);
  node(2, 1, 0, 0);
  node(3, 0, 1, 0);
  node(4, 0, 0, 1);
  materials({{1, 1, 7850.0}});
  part({1}, 1);
  element(kTetl, 1, 1, {1, 2, 3, 4});
  change_order(1, 3);
  build_topology();
  prepare();
  init_smoothing_work_(work_);
  const int32_t f = face_with({1, 2, 3});
  ASSERT_EQ(face_word(f, 6), 5);
  const int32_t first = db_at(slot::ip_face_4, f);
  double u[3] = {0, 0, -1};
  const double s = 0.03;
  const auto centre = xyz(db_at(slot::ip_face_5, first + 6));
  // Only the six edge nodes, listed first, are moved; the corners stay and the centre is the
  // seventh entry.
  for (int j = 0; j < 6; ++j) {
    const int32_t v = db_at(slot::ip_face_5, first + j);
    for (int i = 0; i < 3; ++i) db_at(slot::ip_node_coord, 3LL * v - 2 + i) += s * u[i];
  }
  place_face_interior_nodes_(work_, nf_);
  const auto moved = xyz(db_at(slot::ip_face_5, first + 6));
  // The factor fits weights of 1/4 on each edge node and -1/6 on each corner: 6 x 0.03 / 4 = 0.045
  // = 1.5 x 0.03.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(moved[i] - centre[i], 1.5 * s * u[i], 1e-15);
}

}  // namespace

namespace {

// ---- Feature-aware normal at an edge end ------------------------------------------------

struct EdgeEndCase {
  const char* name;
  int shape;  // 0 flat hexq top, 1 box rim, 2 tube rim, 3 box corner with the edge across a face
  std::array<double, 3> normal;  // expected N (x of {0,0,0}: either of the rim's two planes)
  double arc;
  int32_t flat, excluded;
  double alpha_degrees = 30.0;
};
class EdgeEnd : public TubeTest, public ::testing::WithParamInterface<EdgeEndCase> {};

TEST_P(EdgeEnd, NormalArcAndFlags) {
  const auto& c = GetParam();
  int32_t a = 0, b = 0;
  // The normal is taken at a, the first node. On the tube rim a lies at angle 0, so the two facets
  // facing -22.5 and 22.5 degrees join under the limit of 60 and average to (1, 0, 0), with an arc
  // of 45 degrees.
  switch (c.shape) {
    case 0:
      hexl_block(2, 2, 1);
      change_order(1, 2);
      a = grid_id(1, 1, 1), b = grid_id(2, 1, 1);
      break;
    case 1:
      hexl_block(2, 1, 1);
      a = grid_id(1, 0, 1), b = grid_id(2, 0, 1);
      break;
    case 2:
      tube(2);
      a = tube_id(0, 1, 0), b = tube_id(1, 1, 0);
      break;
    default:
      hexl_block(1, 1, 1);
      a = grid_id(0, 0, 1), b = grid_id(0, 0, 0);
  }
  build_topology();
  prepare();
  init_smoothing_work_(work_);
  SmoothingFaceList list;
  EdgeEndNormal out;
  const double zero[3] = {0, 0, 0};
  init_smoothing_normal_(internal(a), internal(b), 1, c.alpha_degrees * std::numbers::pi / 180.0, 0,
                         zero, work_, list, out);
  if (c.shape == 1) {
    // Region 1 is the plane of the first collected face.
    const double* first = list.normals.data();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out.normal[i], first[i], 1e-15);
    // The rim lies between the top (+z) and the side y = 0 (-y), 90 degrees apart and over the
    // limit of 30, so the planes are not averaged; which one comes first depends on the collection
    // order.
    EXPECT_TRUE(std::abs(out.normal[2] - 1.0) < 1e-15 || std::abs(out.normal[1] + 1.0) < 1e-15);
  } else {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out.normal[i], c.normal[i], 1e-15) << i;
  }
  EXPECT_NEAR(out.arc, c.arc, 1e-14);
  EXPECT_EQ(out.mode, c.flat);
  EXPECT_EQ(out.excluded, c.excluded);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeEnd,
    ::testing::Values(EdgeEndCase{"FlatQuadraticFace", 0, {0, 0, 1}, 0.0, 1, 0},
                      EdgeEndCase{"BoxRim", 1, {0, 0, 0}, 0.0, 1, 0},
                      EdgeEndCase{"TubeRim", 2, {1, 0, 0}, std::numbers::pi / 4.0, 0, 0, 60.0},
                      EdgeEndCase{"RegionAcrossTheEdge", 3, {-1, 0, 0}, 0.0, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Flat-faced solids whose creases are all sharper than the smoothing angle:
// the curving moves no node.
class FlatSolid : public TubeTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(FlatSolid, NothingMoves) {
  const int32_t cls = GetParam();
  const bool prism = cls == kPriq || cls == kPric;
  const bool tet = cls == kTetq || cls == kTetc;
  block_nodes(1, 1, 1);
  node(9, 2, 0.5, 0);
  node(10, 2, 0.5, 1);
  materials({{1, 1, 7850.0}});
  part({1}, 1);
  if (prism)
    element(kPril, 1, 1, {2, 4, 8, 6, 9, 10});
  else if (tet)
    element(kTetl, 1, 1, {1, 2, 3, 5});
  else
    element(kHexl, 1, 1, hex_nodes(0, 0, 0));
  change_order(1, cls == kHexq || cls == kPriq || cls == kTetq ? 2 : 3);
  // The smallest turn between neighbouring faces of these solids is 90 degrees, far above 30, so
  // no crease may be smoothed.
  smooth(100, 0, 30.0);
  build_topology();
  std::vector<std::array<double, 3>> before;
  for (int32_t n = 1; n <= ig(kNodeCount); ++n) before.push_back(xyz(n));
  normals();
  for (int32_t n = 1; n <= ig(kNodeCount); ++n)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz(n)[i], before[n - 1][i], 1e-12) << n;
}
INSTANTIATE_TEST_SUITE_P(Classes, FlatSolid,
                         ::testing::Values(kTetq, kHexq, kTetc, kHexc, kPriq, kPric));

}  // namespace

namespace {

// A node shared by 400 tetrahedra meets 1,200 exterior faces: the face list
// grows to hold them all.
TEST_F(SmoothingTest, CrowdedNodeListsEveryFace) {
  node(1, 0, 0, 0);
  materials({{1, 1, 7850.0}});
  part({1}, 1);
  constexpr int kTets = 400;
  for (int k = 0; k < kTets; ++k) {
    const double t = 2.0 * std::numbers::pi * k / kTets, c = std::cos(t), s = std::sin(t);
    // Each tetrahedron gets three nodes of its own, k = 0 taking 2 to 4 and k = 399 taking 1199 to
    // 1201. Only node 1 is shared, so no face is, and each solid adds three exterior faces at node
    // 1.
    const int32_t id = 2 + 3 * k;
    node(id, c, s, 1.0);
    node(id + 1, 1.1 * c, 1.1 * s, 1.0);
    node(id + 2, 1.05 * c, 1.05 * s, 1.1);
    element(kTetl, k + 1, 1, {1, id, id + 1, id + 2});
  }
  build_topology();
  prepare();
  init_smoothing_work_(work_);
  SmoothingFaceList list;
  init_smoothing_face_list_no_split_(internal(1), internal(2), 1, work_, list);
  EXPECT_EQ(list.faces.size(), 3u * kTets);
  EXPECT_EQ(list.normals.size(), 9u * kTets);
}

}  // namespace

namespace {

// Two cells through the wall with Interior smoothing: the mid nodes of the
// middle surface are carried along with the curved inner and outer edges,
// to the mean of their moves after ten halving sweeps.
TEST_F(TubeTest, RelaxationCarriesTheMiddleSurface) {
  tube(2, 0.0, 2);
  smooth(100, 0, 60.0, 1);
  build_topology();
  normals();
  const double c = std::cos(std::numbers::pi / 8.0);
  // The straight midpoint lies at 0.75 c = 0.6929, and the moves of the inner and outer edges
  // average 0.75 (1 - c) = 0.0571. Each sweep halves what is left, so after ten the node is 0.0571
  // / 1024 short of 0.75, at 0.74994.
  const double expected = 0.75 * c + (1.0 - std::ldexp(1.0, -10)) * 0.75 * (1.0 - c);
  int middle = 0;
  for (int32_t g : circumferential()) {
    const double r = radius(edge_word(g, 1));
    const double expect = std::abs(r - 0.75) < 1e-12 ? expected : r;
    middle += std::abs(r - 0.75) < 1e-12;
    EXPECT_NEAR(radius(edge_word(g, 3)), expect, 1e-12) << g << " at " << r;
  }
  EXPECT_EQ(middle, 16);
}

}  // namespace
