// Parametric locations and geometric queries: point location in tetrahedra,
// hexahedra, prisms and shells, the inside test, distances, centres, normals
// and face interpolation.

#include <gtest/gtest.h>

#include <cmath>

#include "access_mesh.h"

namespace {

constexpr double kNoDirection[3] = {0.0, 0.0, 1.0};

class Geometry : public AccessMesh {
 protected:
  // x = A xi + b for the sheared affine map used by the skewed elements.
  static void affine(const double* xi, double* x) {
    x[0] = 1.0 + 2.0 * xi[0] + 0.3 * xi[1] + 0.1 * xi[2];
    x[1] = -0.5 + 0.2 * xi[0] + 1.5 * xi[1] - 0.4 * xi[2];
    x[2] = 3.0 + 0.1 * xi[0] + 0.2 * xi[1] + 0.8 * xi[2];
  }
  // One affine hexahedron (class 2) and one skewed linear tetrahedron.
  void build_skewed() {
    material(1, 1, 1000.0);
    part(1, 1);
    const double s[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    std::vector<int32_t> hex;
    for (const auto& p : s) {
      double x[3];
      affine(p, x);
      hex.push_back(node(static_cast<int32_t>(nodes_.size()) + 1, x[0], x[1], x[2]));
    }
    element(kHexl, 1, 1, hex);
    const double t[4][3] = {{0.1, 0.2, 0.3}, {2.3, 0.1, -0.2}, {0.4, 1.9, 0.5}, {0.2, 0.3, 1.7}};
    std::vector<int32_t> tet;
    for (const auto& p : t)
      tet.push_back(node(static_cast<int32_t>(nodes_.size()) + 1, p[0], p[1], p[2]));
    element(kTetl, 2, 1, tet);
    build();
  }
  void locate(int32_t e, int32_t c, const double* x, double* xi, double tol = 0.0) {
    element_inside_parloc_(e, c, std::span<const double, 3>(x, 3), std::span<double, 4>(xi, 4), tol,
                           kNoDirection, 0);
  }
  int32_t inside(int32_t e, int32_t c, const double* x, double tol = 0.0) {
    double xi[4] = {};
    int32_t flag = -1;
    element_inside_(e, c, std::span<const double, 3>(x, 3), tol, kNoDirection, 0, xi, flag);
    return flag;
  }
};

TEST_F(Geometry, LinearTetrahedronLocationIsExact) {
  build_skewed();
  const double l[4] = {0.1, 0.2, 0.3, 0.4};
  double x[3] = {};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 3; ++i) x[i] += l[k] * nodes_[8 + k].x[i];
  double xi[4];
  locate(1, kTetl, x, xi);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(xi[k], l[k], 1e-12);
  // A point at a corner gives that corner's unit coordinates, inside.
  locate(1, kTetl, nodes_[9].x, xi);
  EXPECT_NEAR(xi[1], 1.0, 1e-12);
  EXPECT_NEAR(xi[0], 0.0, 1e-12);
  EXPECT_EQ(inside(1, kTetl, nodes_[9].x), 1);
}

struct HexCase {
  double xi[3];
  int32_t inside;
};

TEST_F(Geometry, AffineHexahedronPointsComeBackToTheirCoordinates) {
  build_skewed();
  const HexCase cases[] = {{{0.5, 0.0, 0.0}, 1},    {{-0.3, 0.7, 0.2}, 1},
                           {{0.95, -0.95, 0.9}, 1}, {{1.00005, 0.0, 0.0}, 1},
                           {{1.001, 0.0, 0.0}, 0},  {{0.0, 0.0, -1.05}, 0}};
  for (const auto& c : cases) {
    double x[3], xi[4] = {};
    affine(c.xi, x);
    locate(1, kHexl, x, xi);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(xi[i], c.xi[i], 1e-6) << c.xi[0] << " " << i;
    EXPECT_EQ(inside(1, kHexl, x), c.inside) << c.xi[0];
  }
}

TEST_F(Geometry, FarPointsAreOutsideWhateverTheTolerance) {
  build_skewed();
  const double far[3] = {3.0, 0.0, 0.0};
  double x[3];
  affine(far, x);
  for (double tol : {0.0, 1e-9, 1.0, 5.0}) {
    EXPECT_EQ(inside(1, kHexl, x, tol), 0) << tol;
    EXPECT_EQ(inside(1, kTetl, x, tol), 0) << tol;
  }
  // With a tolerance of 1 or more the one-step estimate is exact for an
  // affine element.
  const double in[3] = {0.25, -0.5, 0.1};
  affine(in, x);
  double xi[4] = {};
  locate(1, kHexl, x, xi, 2.0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(xi[i], in[i], 1e-12);
}

TEST_F(Geometry, StartValueIsTakenWhenAsked) {
  build_skewed();
  const double target[3] = {0.4, 0.4, -0.4};
  double x[3];
  affine(target, x);
  double xi[4] = {0.4, 0.4, -0.4, 0.0};
  element_inside_parloc_(1, kHexl, x, xi, 0.0, kNoDirection, 1);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(xi[i], target[i], 1e-9);
}

TEST_F(Geometry, FlatTetrahedronIsMarkedOutside) {
  material(1, 1, 1.0);
  part(1, 1);
  node(1, 0, 0, 0), node(2, 1, 0, 0), node(3, 0, 1, 0), node(4, 1, 1, 0);
  element(kTetl, 1, 1, {1, 2, 3, 4});
  build();
  const double x[3] = {0.2, 0.2, 0.0};
  double xi[4];
  locate(1, kTetl, x, xi);
  for (double v : xi) EXPECT_EQ(v, 1e6);
  EXPECT_EQ(inside(1, kTetl, x), 0);
}

TEST_F(Geometry, CurvedQuadraticTetrahedronIterationConverges) {
  material(1, 1, 1.0);
  part(1, 1);
  const double corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const auto& c : corners) node(static_cast<int32_t>(nodes_.size()) + 1, c[0], c[1], c[2]);
  // Mid-edge nodes 5 (1-2), 6 (2-3), 7 (1-3), 8 (2-4), 9 (3-4), 10 (1-4);
  // the one on edge 1-2 is pushed off the edge.
  const int32_t edges[6][2] = {{0, 1}, {1, 2}, {0, 2}, {1, 3}, {2, 3}, {0, 3}};
  for (int k = 0; k < 6; ++k) {
    double m[3];
    for (int i = 0; i < 3; ++i) m[i] = 0.5 * (corners[edges[k][0]][i] + corners[edges[k][1]][i]);
    if (k == 0) m[1] -= 0.05;
    node(static_cast<int32_t>(nodes_.size()) + 1, m[0], m[1], m[2]);
  }
  element(kTetq, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  build();
  const double l[4] = {0.3, 0.25, 0.2, 0.25};
  double n[10], x[3] = {};
  tetq_sf_(l, n);
  for (int k = 0; k < 10; ++k)
    for (int i = 0; i < 3; ++i) x[i] += n[k] * nodes_[k].x[i];
  double xi[4];
  locate(1, kTetq, x, xi, 1e-20);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(xi[k], l[k], 1e-6);
}

TEST_F(Geometry, AffinePrismLocation) {
  material(1, 1, 1.0);
  part(1, 1);
  // pril corners: 1 (L3 = 1, -1), 2 (L2, -1), 3 (L2, +1), 4 (L3, +1),
  // 5 (L1, -1), 6 (L1, +1); cross-section corners A (L1), B (L2), C (L3).
  const double a[3] = {0.0, 0.0, 0.0}, b[3] = {2.0, 0.1, 0.0}, c[3] = {0.3, 1.5, 0.2};
  const double axis[3] = {0.2, 0.1, 1.2};
  auto at = [&](const double* corner, double side) {
    return node(static_cast<int32_t>(nodes_.size()) + 1, corner[0] + 0.5 * (side + 1) * axis[0],
                corner[1] + 0.5 * (side + 1) * axis[1], corner[2] + 0.5 * (side + 1) * axis[2]);
  };
  const int32_t n1 = at(c, -1), n2 = at(b, -1), n3 = at(b, 1), n4 = at(c, 1), n5 = at(a, -1),
                n6 = at(a, 1);
  element(kPril, 1, 1, {n1, n2, n3, n4, n5, n6});
  build();
  const double target[4] = {0.2, 0.3, 0.5, 0.4};
  double x[3];
  for (int i = 0; i < 3; ++i)
    x[i] = target[0] * a[i] + target[1] * b[i] + target[2] * c[i] + 0.5 * (target[3] + 1) * axis[i];
  double xi[4];
  locate(1, kPril, x, xi);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(xi[k], target[k], 1e-6) << k;
  EXPECT_EQ(inside(1, kPril, x), 1);
  const double outside[3] = {x[0], x[1], x[2] + 2.0};
  EXPECT_EQ(inside(1, kPril, outside), 0);
}

TEST_F(Geometry, ParametricLocationOfTheElementFamilies) {
  build_skewed();
  const double target[3] = {0.5, 0.0, 0.0};
  double x[3], xi[4];
  affine(target, x);
  parloc_(1, kHexl, x, xi, 0.0);
  EXPECT_NEAR(xi[0], 0.5, 2e-3);  // to the tolerance on the squared step
  EXPECT_EQ(xi[3], 0.0);
  // A tolerance of 1 or more returns the start: the centre of a hexahedron,
  // the linear estimate of a tetrahedron.
  parloc_(1, kHexl, x, xi, 1.0);
  EXPECT_EQ(xi[0] + xi[1] + xi[2], 0.0);
  const double l[4] = {0.4, 0.3, 0.2, 0.1};
  double y[3] = {};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 3; ++i) y[i] += l[k] * nodes_[8 + k].x[i];
  parloc_(1, kTetl, y, xi, 5.0);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(xi[k], l[k], 1e-12);
  // An unreachable tolerance marks a point inside as unconverged.
  parloc_(1, kHexl, x, xi, 1e-300);
  EXPECT_EQ(xi[0], 1e6);
  EXPECT_EQ(xi[1], -1e6);
  // Unknown classes leave the point alone.
  xi[0] = 7.0;
  parloc_(1, 101, x, xi, 0.0);
  EXPECT_EQ(xi[0], 7.0);
}

struct InsideCase {
  double xi[4];
  int32_t code;
  double dist;
};

TEST(ParlocInside, DistanceOutsideTheParametricDomain) {
  const InsideCase cases[] = {{{0.2, 0.3, 0.6, -0.1}, kTetl, 0.1},
                              {{0.2, 0.3, 0.5, 1.2}, kPril, 0.2},
                              {{0.5, -1.25, 0.0, 0.0}, kHexq, 0.25},
                              {{0.5, 0.5, 0.0, 0.0}, kHexl, 0.0},
                              {{1e6, 1e6, 1e6, 1e6}, kTetc, 1e6 - 1.0}};
  for (const auto& c : cases) {
    double dist = -1.0;
    const bool inside = parloc_inside_(c.xi, c.code, 0.05, dist);
    EXPECT_NEAR(dist, c.dist, 1e-12) << c.code;
    EXPECT_EQ(inside, c.dist <= 0.05) << c.code;
  }
}

class StandardGeometry : public Geometry {
 protected:
  void SetUp() override {
    Geometry::SetUp();
    build_standard_mesh();
  }
};

TEST_F(StandardGeometry, ShellTestLooksAlongTheDirection) {
  const double behind[3] = {5.8, 5.2, 4.0}, front[3] = {5.8, 5.2, 6.0}, beside[3] = {9, 9, 4};
  EXPECT_EQ(inside(1, kShell, behind), 1);
  EXPECT_EQ(inside(1, kShell, front), 0);
  EXPECT_EQ(inside(1, kShell, beside), 0);
  EXPECT_EQ(inside(1, 55, beside), 1);  // other classes: always inside, no location
}

TEST_F(StandardGeometry, DistanceFromAnElement) {
  const double centre[3] = {0.5, 0.5, 0.5}, above[3] = {0.5, 0.5, 3.0}, side[3] = {-0.5, 0.5, 0.5};
  EXPECT_EQ(element_dist_(1, kHexl, centre), 0.0);
  // The face measure: 0.999 of the normal distance above a face.
  EXPECT_NEAR(element_dist_(1, kHexl, above), 1.998, 1e-12);
  EXPECT_NEAR(element_dist_(1, kHexl, side), 0.4995, 1e-12);
}

TEST_F(StandardGeometry, ElementAtACornerNodeContainingAPoint) {
  double xi[4];
  int32_t e, c;
  const double in_tet[3] = {0.1, 0.1, 1.5};
  parloc_corner_node_(in_tet, 13, xi, e, c);
  EXPECT_EQ(e, 1);
  EXPECT_EQ(c, kTetl);
  const double in_cube[3] = {0.2, 0.2, 0.2};
  parloc_corner_node_(in_cube, 1, xi, e, c);
  EXPECT_EQ(e, 1);
  EXPECT_EQ(c, kHexl);
  const double nowhere[3] = {-3, -3, -3};
  parloc_corner_node_(nowhere, 1, xi, e, c);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(c, 0);
}

TEST_F(StandardGeometry, CentresOfElementsAndFaces) {
  double c[3];
  element_center_(2, kHexl, c);
  EXPECT_DOUBLE_EQ(c[0], 1.5);
  EXPECT_DOUBLE_EQ(c[2], 0.5);
  // A triangular shell (node 4 = 0) averages its three nodes.
  element_center_(1, kShell, c);
  EXPECT_DOUBLE_EQ(c[0], 17.0 / 3.0);
  EXPECT_DOUBLE_EQ(c[1], 16.0 / 3.0);
  EXPECT_DOUBLE_EQ(c[2], 5.0);
  element_center_(1, 101, c);
  EXPECT_EQ(c[0], 0.0);
  db_at(slot::ip_node_coord, 1) = 100.0;  // current positions move, initial ones stay
  element_center_initial_(1, kHexl, c);
  EXPECT_DOUBLE_EQ(c[0], 0.5);
  face_center_initial_(face_of(kTetl, 1, 1), c);
  EXPECT_DOUBLE_EQ(c[0], 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(c[2], 1.0);
}

TEST_F(StandardGeometry, VolumesMassesAndSizes) {
  for (int p = 1; p <= 8; ++p) db_at(slot::ip_hexl_volume, 8 + p) = 0.125;
  db_at(slot::ip_hexl_mass, 2) = 7850.0;
  db_at(slot::ip_hexl_esize, 2) = 1.0;
  db_at(slot::ip_shell_volume, 1) = 0.01;
  EXPECT_DOUBLE_EQ(element_volume_(2, kHexl), 1.0);
  const int32_t e = 2, cls = kHexl;
  EXPECT_DOUBLE_EQ(element_volume_(&e, &cls), 1.0);
  EXPECT_DOUBLE_EQ(element_volume_(1, kShell), 0.01);
  EXPECT_EQ(element_volume_(1, 101), 0.0);
  EXPECT_EQ(element_mass_(2, kHexl), 7850.0);
  EXPECT_EQ(element_size_(2, kHexl), 1.0);
  EXPECT_EQ(element_size_(1, kShell), 0.0);
}

TEST_F(StandardGeometry, BoundingBoxes) {
  double box[6];
  element_bounding_box_(2, kHexl, box);
  EXPECT_EQ(std::vector<double>(box, box + 6), (std::vector<double>{1, 0, 0, 2, 1, 1}));
  element_bounding_box_(1, kShell, box);  // node 4 = 0 is not a node
  EXPECT_EQ(std::vector<double>(box, box + 6), (std::vector<double>{5, 5, 5, 6, 6, 5}));
  element_bounding_box_(1, 0, box);
  EXPECT_EQ(std::vector<double>(box, box + 6),
            (std::vector<double>{1e20, 1e20, 1e20, -1e20, -1e20, -1e20}));
  double lo[3], hi[3];
  face_xmin_xmax_(face_of(kHexl, 1, 2), lo, hi);
  EXPECT_EQ(lo[0], 1.0);
  EXPECT_EQ(hi[1], 1.0);
}

TEST_F(StandardGeometry, OutwardFaceNormals) {
  const double expected[6][3] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                 {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
  for (int f = 1; f <= 6; ++f) {
    double n[3];
    EXPECT_DOUBLE_EQ(element_face_normal_(1, kHexl, f, n), 2.0);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(n[i], expected[f - 1][i]) << f;
  }
  // Tetrahedron face 1 (corners 1, 3, 2 = nodes 5, 8, 6) lies in z = 1 and
  // faces down, out of the tetrahedron.
  double n[3];
  element_face_normal_(1, kTetl, 1, n);
  EXPECT_DOUBLE_EQ(n[2], -1.0);
  element_face_normal_(1, kShell, 1, n);
  EXPECT_DOUBLE_EQ(n[2], 1.0);
}

TEST_F(StandardGeometry, InterpolationAtParametricPoints) {
  const double xi[4] = {0.5, -0.5, 0.0, 0.0};
  double x[3], v[3];
  xi_coord_(1, kHexl, xi, x);
  EXPECT_DOUBLE_EQ(x[0], 0.75);
  EXPECT_DOUBLE_EQ(x[1], 0.25);
  EXPECT_DOUBLE_EQ(x[2], 0.5);
  coordinate_at_parametric_location_(1, 101, xi, x);
  EXPECT_EQ(x[0], 0.0);
  // Velocities equal to the positions give the position back.
  for (int j = 1; j <= 3 * 16; ++j) db_at(slot::ip_node_velo, j) = db_at(slot::ip_node_coord, j);
  velocity_at_parametric_location_(1, kHexl, xi, v);
  EXPECT_DOUBLE_EQ(v[0], 0.75);
}

TEST_F(StandardGeometry, FacePointsAndNormals) {
  const int32_t f = face_of(kHexl, 1, 2);  // corners 2, 3, 7, 6 at x = 1
  const double centre[3] = {0.0, 0.0, 0.0};
  double x[3];
  face_coord_at_parametric_location_(f, centre, x);
  EXPECT_DOUBLE_EQ(x[0], 1.0);
  EXPECT_DOUBLE_EQ(x[1], 0.5);
  EXPECT_DOUBLE_EQ(x[2], 0.5);
  double s[3];
  face_parloc_at_face_node_(f, 7, s);
  EXPECT_EQ(s[0], 1.0);
  EXPECT_EQ(s[1], 1.0);
  s[0] = s[1] = s[2] = 9.0;
  face_parloc_at_face_node_(f, 1, s);  // not a node of the face
  EXPECT_EQ(s[0] + s[1] + s[2], 0.0);
  double point[3] = {0.3, -0.2, 0.0}, n[3];
  face_normal_at_parametric_location_(f, point, n);
  EXPECT_NEAR(n[0], 1.0, 1e-15);
  const int32_t tri = face_of(kTetl, 1, 1);
  double area[3] = {0.2, 0.3, 0.5};
  face_normal_at_parametric_location_(tri, area, n);
  EXPECT_NEAR(std::fabs(n[2]), 1.0, 1e-15);
}

struct FaceInsideCase {
  double s[3];
  double type;
  double tol;
  int32_t inside;
};

TEST(FaceInside, TrianglesByAreaCoordinatesQuadrilateralsBySquare) {
  const FaceInsideCase cases[] = {
      {{0.2, 0.3, 0.5}, 1.0, 0.0, 1},     {{-0.01, 0.5, 0.51}, 3.0, 0.0, 0},
      {{-0.01, 0.5, 0.51}, 5.0, 0.02, 1}, {{0.9, -1.0, 0.0}, 2.0, 0.0, 1},
      {{1.05, 0.0, 0.0}, 4.0, 0.0, 0},    {{1.05, 0.0, 0.0}, 6.0, 0.1, 1}};
  for (const auto& c : cases) EXPECT_EQ(face_inside_(c.s, c.type, c.tol), c.inside) << c.type;
}

TEST_F(StandardGeometry, LargestNodeSpeed) {
  EXPECT_EQ(get_maximum_node_velocity_(), 0.0);
  db_at(slot::ip_node_velo, 3 * 5 - 2) = 3.0;
  db_at(slot::ip_node_velo, 3 * 5 - 1) = -4.0;
  EXPECT_DOUBLE_EQ(get_maximum_node_velocity_(), 5.0);
}

}  // namespace
