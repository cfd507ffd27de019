// Weld beads: the triangle projection in each region of its plane, the
// face-list projection's selection, the nearest-face slots, the leg factor
// and the element counts per interval.
#include "mesh/components/weld/weld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using weld::V;

// ---- Triangle projection -----------------------------------------------------------

struct ProjectionCase {
  const char* name;
  V q;
  V point;
  double distance;
};
class WeldTriangle : public testing::TestWithParam<ProjectionCase> {};

// Triangle (0,0,0), (1,0,0), (0,1,0) projected along +z: inside the foot
// point at |gamma|; outside the nearest edge or corner point at
// sqrt(gamma^2 + 10 d^2) with d the lateral miss.
TEST_P(WeldTriangle, ProjectsToTheNearestPointOfItsRegion) {
  const ProjectionCase& c = GetParam();
  weld::Hit hit;
  ASSERT_TRUE(weld::weld_project_2_({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, c.q, {0, 0, 1}, hit));
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(hit.point[a], c.point[a], 1e-14) << a;
  EXPECT_NEAR(hit.distance, c.distance, 1e-14);
}
INSTANTIATE_TEST_SUITE_P(
    Regions, WeldTriangle,
    testing::Values(ProjectionCase{"inside", {0.25, 0.25, -2.0}, {0.25, 0.25, 0.0}, 2.0},
                    ProjectionCase{
                        "inside_margin", {1.0000005, 0.0, 1.0}, {1.0000005, 0.0, 0.0}, 1.0},
                    ProjectionCase{"edge_1", {0.5, -0.5, 1.0}, {0.5, 0.0, 0.0}, std::sqrt(3.5)},
                    ProjectionCase{"edge_2", {1.0, 1.0, 0.0}, {0.5, 0.5, 0.0}, std::sqrt(5.0)},
                    ProjectionCase{"edge_3", {-0.5, 0.5, 0.0}, {0.0, 0.5, 0.0}, std::sqrt(2.5)},
                    ProjectionCase{"corner_1", {-1.0, -1.0, 0.0}, {0.0, 0.0, 0.0}, std::sqrt(20.0)},
                    ProjectionCase{"corner_2", {2.0, -1.0, 0.0}, {1.0, 0.0, 0.0}, std::sqrt(20.0)},
                    ProjectionCase{"corner_3", {-1.0, 2.0, 0.0}, {0.0, 1.0, 0.0}, std::sqrt(20.0)}),
    [](const testing::TestParamInfo<ProjectionCase>& i) { return i.param.name; });

// A direction in the triangle's plane or a triangle without area is no
// candidate (it would otherwise return the first corner at distance 0).
TEST(WeldTriangle, SingularSystemIsNoCandidate) {
  weld::Hit hit;
  hit.distance = -1.0;
  EXPECT_FALSE(
      weld::weld_project_2_({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2, 0.2, 1}, {1, 0, 0}, hit));
  EXPECT_FALSE(
      weld::weld_project_2_({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0.2, 0.2, 1}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.distance, -1.0);
}

// ---- Face lists ------------------------------------------------------------------------

// A hand-made mesh: faces given by their corners, one element per face (its
// nodes), and a query node 1 at the origin in element 0 with the nodes given.
struct HandMesh {
  std::vector<double> coord, normal, node_normal;
  std::vector<int32_t> face, ccon1, ccon2;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> elements_of;  // per node
  weld::Mesh mesh;

  HandMesh() { add_node({0, 0, 0}); }
  int32_t add_node(const V& x) {
    coord.insert(coord.end(), x.begin(), x.end());
    node_normal.insert(node_normal.end(), {0, 0, 0});
    elements_of.emplace_back();
    return static_cast<int32_t>(coord.size() / 3);
  }
  // A face of the given corners (three or four) and unit normal, in an
  // element of its own (shared with node 1 when `with_node_1`).
  int32_t add_face(const std::vector<V>& corners, const V& n, bool with_node_1 = false) {
    const int32_t element = static_cast<int32_t>(face.size() / 6) + 1;
    std::array<int32_t, 4> ids{};
    for (size_t k = 0; k < corners.size(); ++k) {
      ids[k] = add_node(corners[k]);
      elements_of[static_cast<size_t>(ids[k] - 1)].push_back({element, 1});
    }
    if (with_node_1) elements_of[0].push_back({element, 1});
    face.insert(face.end(), {ids[0], ids[1], ids[2], ids[3], corners.size() == 3 ? 1 : 2, 0});
    normal.insert(normal.end(), n.begin(), n.end());
    return element;
  }
  const weld::Mesh& finish() {
    ccon1.assign(1, 1);
    for (const auto& list : elements_of) {
      for (const auto& e : list) ccon2.insert(ccon2.end(), {e.first, e.second});
      ccon1.push_back(ccon1.back() + static_cast<int32_t>(list.size()));
    }
    mesh.face = face.data();
    mesh.face_normal = normal.data();
    mesh.coord = coord.data();
    mesh.node_normal = node_normal.data();
    mesh.ccon1 = ccon1.data();
    mesh.ccon2 = ccon2.data();
    mesh.faces = static_cast<int32_t>(face.size() / 6);
    return mesh;
  }
};

// A horizontal triangle at height z below the origin, facing up.
std::vector<V> plate_at(double z) {
  return {{-1, -1, z}, {1, -1, z}, {0, 1, z}};
}

// Mode 1 takes faces with n.s above the threshold, mode 2 below it; the
// nearer qualifying face wins; a quadrilateral's second triangle counts.
TEST(WeldFaceList, ProjectsOntoTheNearestQualifyingFace) {
  HandMesh m;
  const int32_t up = m.add_face(plate_at(-2.0), {0, 0, 1});
  const int32_t down = m.add_face(plate_at(-1.0), {0, 0, -1});
  // A square at z = -3 whose second triangle (1, 3, 4) holds the point.
  const int32_t quad = m.add_face({{-1, -1, -3}, {1, -1, -3}, {1, 1, -3}, {-1, 1, -3}}, {0, 0, 1});
  const weld::Mesh& mesh = m.finish();
  const weld::FaceList list(mesh, {up, down, quad});
  V point{9, 9, 9};
  int32_t face = 0;
  ASSERT_TRUE(
      weld::weld_project_(mesh, list, {}, false, {0, 0, 1}, 1, 0.3, {0, 0, 0}, point, face));
  EXPECT_EQ(face, up);
  EXPECT_DOUBLE_EQ(point[2], -2.0);
  ASSERT_TRUE(
      weld::weld_project_(mesh, list, {0, 0, 1}, true, {0, 0, 1}, 2, -0.5, {0, 0, 0}, point, face));
  EXPECT_EQ(face, down);
  EXPECT_DOUBLE_EQ(point[2], -1.0);
  ASSERT_TRUE(weld::weld_project_(mesh, weld::FaceList(mesh, {quad}), {}, false, {0, 0, 1}, 1, 0.3,
                                  {-0.5, 0.6, 0}, point, face));
  EXPECT_EQ(face, quad);
  EXPECT_NEAR(point[0], -0.5, 1e-15);
  EXPECT_NEAR(point[1], 0.6, 1e-15);
  // No face qualifies: both outputs stay as they were.
  point = {7, 7, 7};
  face = -4;
  EXPECT_FALSE(
      weld::weld_project_(mesh, list, {}, false, {1, 0, 0}, 1, 0.3, {0, 0, 0}, point, face));
  EXPECT_EQ(face, -4);
  EXPECT_EQ(point, (V{7, 7, 7}));
}

// Five slots keep the five nearest faces within dmax, a nearer face taking
// the slot of the largest distance; a face with a node in an element of the
// given node is skipped however near.
TEST(WeldNearest, KeepsTheFiveNearestFacesNotTouchingTheNode) {
  HandMesh m;
  const double heights[] = {-6, -3, -1, -7, -4, -2, -5, -9};
  std::vector<int32_t> list;
  for (const double z : heights) list.push_back(m.add_face(plate_at(z), {0, 0, 1}));
  const int32_t touching = m.add_face(plate_at(-0.5), {0, 0, 1}, true);
  list.push_back(touching);
  const weld::Mesh& mesh = m.finish();
  const weld::Nearest near =
      weld::weld_nearest_(mesh, weld::FaceList(mesh, list), 1, {0, 0, 0}, 8.0);
  // Faces 1..8 at 6, 3, 1, 7, 4, 2, 5, 9: after the first five slots fill
  // with 6, 3, 1, 7, 4, the 2 replaces the 7 and the 5 replaces the 6; the 9
  // is beyond dmax.
  const std::array<int32_t, 5> faces = {7, 2, 3, 6, 5};
  const std::array<double, 5> distances = {5, 3, 1, 2, 4};
  EXPECT_EQ(near.face, faces);
  for (size_t k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(near.distance[k], distances[k]) << k;
  // Fewer faces than slots: the rest stay empty.
  const weld::Nearest few =
      weld::weld_nearest_(mesh, weld::FaceList(mesh, {list[2], touching}), 1, {0, 0, 0}, 8.0);
  EXPECT_EQ(few.face, (std::array<int32_t, 5>{3, 0, 0, 0, 0}));
  EXPECT_EQ(few.distance[1], 1e20);
}

// The grid of a long face list gives the answers of the whole scan: the
// same point and face for projections along D and along normals in both
// modes, and the same nearest slots, over a soup of small triangles and
// quadrilaterals with repeated (tied) faces.
TEST(WeldFaceList, GridGivesTheAnswersOfTheWholeScan) {
  HandMesh m;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<int32_t> faces;
  for (int f = 0; f < 1500; ++f) {
    const V c{2 * u(random), 2 * u(random), 0.2 * u(random)};
    V n{0.3 * u(random), 0.3 * u(random), 1.0};
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& v : n) v = (f % 3 == 0 ? -1.0 : 1.0) * v / l;
    std::vector<V> corners = {c, {c[0] + 0.1, c[1], c[2]}, {c[0], c[1] + 0.1, c[2] + 0.01}};
    if (f % 2 == 0) corners.push_back({c[0] + 0.1, c[1] + 0.1, c[2] + 0.02});
    faces.push_back(m.add_face(corners, n));
    if (f % 50 == 0) faces.push_back(m.add_face(corners, n));  // a tie
  }
  const weld::Mesh& mesh = m.finish();
  const weld::FaceList grid(mesh, faces), scan(mesh, faces, false);
  ASSERT_TRUE(grid.indexed());
  for (int k = 0; k < 400; ++k) {
    const V q{2.5 * u(random), 2.5 * u(random), 0.6 * u(random)};
    V d{u(random), u(random), u(random)};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& v : d) v /= l;
    const int mode = 1 + k % 2;
    const double threshold = k % 4 < 2 ? 0.3 : -5.0;
    for (const bool along : {true, false}) {
      V a{}, b{};
      int32_t fa = 0, fb = 0;
      const bool ga = weld::weld_project_(mesh, grid, d, along, d, mode, threshold, q, a, fa);
      const bool gb = weld::weld_project_(mesh, scan, d, along, d, mode, threshold, q, b, fb);
      ASSERT_EQ(ga, gb) << k;
      EXPECT_EQ(fa, fb) << k;
      EXPECT_EQ(a, b) << k;
    }
    const weld::Nearest na = weld::weld_nearest_(mesh, grid, 1, q, 0.3);
    const weld::Nearest nb = weld::weld_nearest_(mesh, scan, 1, q, 0.3);
    EXPECT_EQ(na.face, nb.face) << k;
    EXPECT_EQ(na.distance, nb.distance) << k;
  }
}

// ---- Legs and element counts ------------------------------------------------------------

TEST(WeldLegFactor, KeepsRightAnglesAndHoldsItsLimits) {
  struct Case {
    double c, f;
  } cases[] = {{0.0, 1.0},
               {0.5, 1.0 / (std::sqrt(2.0) * std::cos(M_PI / 6.0))},
               {-0.5, 1.0 / (std::sqrt(2.0) * std::cos(M_PI / 3.0))},
               {-0.95, 1.5},
               {-1.0, 1.5},
               {-2.0, 1.5},
               {1.0, 0.7071067811865475},
               {1.5, 0.7071067811865475},
               {std::nan(""), 1.5}};
  for (const Case& c : cases) EXPECT_NEAR(weld::weld_leg_factor_(c.c), c.f, 1e-15) << c.c;
}

TEST(WeldElementCounts, RoundsSharesAndReducesTheLargest) {
  struct Case {
    std::vector<double> lengths;
    int32_t elements;
    std::vector<int32_t> counts;
  } cases[] = {
      {{3.0, 1.0}, 10, {7, 3}},  // 7.5, 2.5 round to 8, 3: the 8 loses one
      {{1.0, 1.0, 1.0}, 100, {33, 33, 33}},
      {{1.0, 1.0}, 3, {1, 1}},    // 1.5, 1.5 round to 2, 2: both lose one
      {{10.0, 0.01}, 5, {4, 1}},  // at least one each
      {{2.0}, 4, {4}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(weld::weld_element_counts_(c.lengths, c.elements), c.counts);
}

}  // namespace
