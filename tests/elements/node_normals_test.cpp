// Node normals and tributary areas: flat patches of every face type, the
// static-node rule, free-node discs, symmetry planes, a cube and a curved
// cylinder patch, and the same bits for any thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>

#include "elements_entry.h"
#include "surface_mesh.h"

namespace solid_test {
namespace {

void expect_vec(const Vec3& a, const Vec3& b, double tol = 1e-12) {
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(a[d], b[d], tol) << "component " << d;
}

class NodeNormals : public SurfaceMesh {
 protected:
  // A face of the given type whose nodes sit at the given points, in the
  // face node order (corners, then the higher-order nodes).
  int32_t face_at(int32_t type, const std::vector<Vec3>& points, int32_t ext = 1) {
    TestFace f;
    f.type = type;
    const int corners = is_triangle_face_type(type) ? 3 : 4;
    for (size_t k = 0; k < points.size(); ++k) {
      const int32_t n = add_node(points[k]);
      if (static_cast<int>(k) < corners) {
        f.corners[k] = n;
      } else {
        f.extra.push_back(n);
      }
    }
    f.entries.push_back({1, kShell});
    faces_.push_back(f);
    exts_.push_back(ext);
    return static_cast<int32_t>(faces_.size());
  }
  void finish() {
    build_surface();
    for (size_t i = 0; i < exts_.size(); ++i) face_ext(static_cast<int32_t>(i + 1)) = exts_[i];
  }
  int32_t at(const Vec3& x) { return node(x); }

  // Four unit squares making the square [0, 2]^2 at z = 0.
  void flat_square(int32_t ext) {
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        const double x = i, y = j;
        face_at(2, {{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}}, ext);
      }
  }
  std::vector<int32_t> exts_;
};

TEST_F(NodeNormals, FlatSquareOfFourBilinearFaces) {
  for (int32_t ext : {1, -1}) {
    faces_.clear(), exts_.clear(), coords_.clear(), node_index_.clear();
    flat_square(ext);
    finish();
    update_normals();
    EXPECT_NEAR(node_area(at({1, 1, 0})), 1.0, 1e-12);
    for (const Vec3& c : {Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{2, 2, 0}, Vec3{0, 2, 0}})
      EXPECT_NEAR(node_area(at(c)), 0.25, 1e-12);
    for (const Vec3& e : {Vec3{1, 0, 0}, Vec3{2, 1, 0}, Vec3{1, 2, 0}, Vec3{0, 1, 0}})
      EXPECT_NEAR(node_area(at(e)), 0.5, 1e-12);
    for (int32_t n = 1; n <= 9; ++n) expect_vec(node_norm(n), {0, 0, static_cast<double>(ext)});
  }
}

TEST_F(NodeNormals, LinearTriangleGivesEachNodeASixth) {
  face_at(1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  finish();
  update_normals();
  for (int32_t n = 1; n <= 3; ++n) {
    EXPECT_NEAR(node_area(n), 1.0 / 6.0, 1e-15);
    expect_vec(node_norm(n), {0, 0, 1});
  }
}

TEST_F(NodeNormals, QuadraticTriangleSharesByThePositiveBasis) {
  face_at(3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, 0, 0}, {0.5, 0.5, 0}, {0, 0.5, 0}});
  finish();
  update_normals();
  for (int32_t n = 1; n <= 3; ++n) EXPECT_NEAR(node_area(n), 0.125, 1e-6);
  for (int32_t n = 4; n <= 6; ++n) EXPECT_NEAR(node_area(n), 1.0 / 24.0, 1e-6);
  double total = 0.0;
  for (int32_t n = 1; n <= 6; ++n) total += node_area(n);
  EXPECT_NEAR(total, 0.5, 1e-6);
}

TEST_F(NodeNormals, BiquadraticFaceSharesByThePositiveBasis) {
  face_at(4, {{-1, -1, 0},
              {1, -1, 0},
              {1, 1, 0},
              {-1, 1, 0},
              {0, -1, 0},
              {1, 0, 0},
              {0, 1, 0},
              {-1, 0, 0},
              {0, 0, 0}});
  finish();
  update_normals();
  for (int32_t n = 1; n <= 4; ++n) EXPECT_NEAR(node_area(n), 25.0 / 36.0, 1e-5);
  for (int32_t n = 5; n <= 8; ++n) EXPECT_NEAR(node_area(n), 0.277777, 1e-5);
  EXPECT_NEAR(node_area(9), 0.11111, 1e-5);
  for (int32_t n = 1; n <= 9; ++n) expect_vec(node_norm(n), {0, 0, 1});
}

TEST_F(NodeNormals, TriangleAndQuadrilateralEachByItsOwnRule) {
  const int32_t quad = face_at(2, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  face_at(1, {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}});
  (void)quad;
  finish();
  update_normals();
  EXPECT_NEAR(node_area(at({1, 0, 0})), 0.25 + 1.0 / 6.0, 1e-12);
  EXPECT_NEAR(node_area(at({2, 0, 0})), 1.0 / 6.0, 1e-12);
  EXPECT_NEAR(node_area(at({0, 0, 0})), 0.25, 1e-12);
}

TEST_F(NodeNormals, InteriorAndStaticFacesContributeNothing) {
  face_at(2, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0);
  face_at(2, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
  finish();
  db_at(slot::ip_face_static, 2) = 1;
  update_normals();
  for (int32_t n = 1; n <= 8; ++n) {
    EXPECT_EQ(node_area(n), 0.0);
    expect_vec(node_norm(n), {0, 0, 0}, 0.0);
  }
}

TEST_F(NodeNormals, FreeNodeGetsADiscAndNoNormal) {
  face_at(2, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  const int32_t loose = add_node({5, 5, 5});
  finish();
  db_at(slot::ip_node_free, loose) = 1;
  db_at(slot::ip_node_rad, 3LL * loose - 2) = 0.1;
  update_normals();
  EXPECT_NEAR(node_area(loose), 0.031416, 1e-15);
  expect_vec(node_norm(loose), {0, 0, 0}, 0.0);
}

TEST_F(NodeNormals, StaticNodeKeepsItsOwnValuesAndGainsTheSharesAfresh) {
  // Node 1 is the single node of a triangle pair that gives it area 1 with
  // normal (0, 0, 1): two triangles of area 3 each sharing node 1.
  face_at(1, {{0, 0, 0}, {6, 0, 0}, {0, 1, 0}});
  face_at(1, {{0, 0, 0}, {0, -1, 0}, {6, 0, 0}});
  finish();
  update_normals();
  ASSERT_NEAR(node_area(1), 2.0, 1e-12);
  // Take shares of half the size: scale y by 1/2 and keep node 1 static
  // with normal (1, 0, 0) and area 2.
  double* x = coord();
  for (int64_t k = 0; k < node_count(); ++k) x[3 * k + 1] *= 0.5;
  db_at(slot::ip_node_static, 1) = 1;
  db_at(slot::ip_node_norm, 1) = 1.0, db_at(slot::ip_node_norm, 2) = 0.0,
                            db_at(slot::ip_node_norm, 3) = 0.0;
  db_at(slot::ip_node_area, 1) = 2.0;
  for (int update = 0; update < 3; ++update) {
    update_normals();
    EXPECT_NEAR(node_area(1), 3.0, 1e-12) << "update " << update;
    expect_vec(node_norm(1), {std::sqrt(0.5), 0, std::sqrt(0.5)});
  }
  // No longer static: reset like any other node.
  db_at(slot::ip_node_static, 1) = 0;
  update_normals();
  EXPECT_NEAR(node_area(1), 1.0, 1e-12);
  expect_vec(node_norm(1), {0, 0, 1});
}

struct SymmetryCase {
  Vec3 second;        // second corner of the triangle (first (0,0,1), third 0)
  int32_t switch_on;  // word 165
  Vec3 expected;
};
class NodeNormalSymmetry : public NodeNormals, public testing::WithParamInterface<SymmetryCase> {};

TEST_P(NodeNormalSymmetry, ProjectionOntoThePlaneUnlessNearlyNormal) {
  const SymmetryCase& c = GetParam();
  // t1 = (0, 0, 1), t2 = second: normal t1 x t2.
  face_at(1, {{0, 0, 1}, c.second, {0, 0, 0}});
  finish();
  ig(kSymmetryPlaneFirst) = c.switch_on;
  db_at(slot::ip_symm_plane_dir, 1) = 1.0;
  for (int32_t n = 1; n <= 3; ++n) db_at(slot::ip_symm_plane_node, n) = 1;
  update_normals();
  expect_vec(node_norm(3), c.expected, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Planes, NodeNormalSymmetry,
                         testing::Values(SymmetryCase{{0.8, -0.6, 0}, 1, {0, 1, 0}},
                                         SymmetryCase{{0.14107, -0.99, 0}, 1, {0.99, 0.14107, 0}},
                                         SymmetryCase{{0.8, -0.6, 0}, 0, {0.6, 0.8, 0}}));

// ---- Solid meshes ----------------------------------------------------------------------

class SolidSurface : public NodeNormals {
 protected:
  // An n x n x n block of hexl of edge h.
  void block(int n, double h) {
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) box_element(kHexl, h, {i * h, j * h, k * h});
    faces_from_elements();
    build_surface();
    mark_exterior_faces_();
  }
};

TEST_F(SolidSurface, CubeCornersEdgesAndTotalArea) {
  const double l = 0.5;
  block(2, l);
  update_normals();
  const double s3 = 1.0 / std::sqrt(3.0), s2 = 1.0 / std::sqrt(2.0);
  for (int sx : {0, 1})
    for (int sy : {0, 1})
      for (int sz : {0, 1}) {
        const Vec3 c{2 * l * sx, 2 * l * sy, 2 * l * sz};
        expect_vec(node_norm(at(c)), {(2 * sx - 1) * s3, (2 * sy - 1) * s3, (2 * sz - 1) * s3});
      }
  expect_vec(node_norm(at({l, 0, 0})), {0, -s2, -s2});
  expect_vec(node_norm(at({2 * l, 2 * l, l})), {s2, s2, 0});
  expect_vec(node_norm(at({l, l, 2 * l})), {0, 0, 1});
  expect_vec(node_norm(at({l, l, l})), {0, 0, 0}, 0.0);  // inside
  double total = 0.0;
  for (int64_t n = 1; n <= node_count(); ++n) total += node_area(static_cast<int32_t>(n));
  EXPECT_NEAR(total, 24.0 * l * l, 1e-12);
}

TEST_F(SolidSurface, SameBitsForAnyThreadCountAndWithoutTheNodeFaceList) {
  block(14, 0.1);
  // A distorted surface, so the sums are not exact.
  double* x = coord();
  for (int64_t k = 0; k < node_count(); ++k)
    x[3 * k + 2] += 0.01 * std::sin(7.0 * x[3 * k]) * std::cos(5.0 * x[3 * k + 1]);
  const int threads_before = omp_get_max_threads();
  std::vector<double> first;
  for (int run = 0; run < 3; ++run) {
    omp_set_num_threads(run == 1 ? 1 : 4);
    if (run == 2) drop_node_face_list();
    compute_face_area_(0);
    update_normals();
    std::vector<double> now(db_view(slot::ip_node_norm).data(),
                            db_view(slot::ip_node_norm).data() + 3 * node_count());
    now.insert(now.end(), db_view(slot::ip_node_area).data(),
               db_view(slot::ip_node_area).data() + node_count());
    if (run == 0) {
      first = now;
    } else {
      ASSERT_EQ(now.size(), first.size());
      for (size_t k = 0; k < now.size(); ++k)
        ASSERT_EQ(now[k], first[k]) << "run " << run << " " << k;
    }
  }
  omp_set_num_threads(threads_before);
}

TEST_F(NodeNormals, CylinderPatchOfBiquadraticFacesIsRadial) {
  // A 30 degree patch of radius 3 and height 2 in 2 x 2 type 4 faces.
  const double r = 3.0, angle = M_PI / 6.0, height = 2.0;
  auto on = [&](double u, double v) {  // u, v in [0, 1]
    return Vec3{r * std::cos(u * angle), r * std::sin(u * angle), v * height};
  };
  const double pos[9][2] = {{-1, -1}, {1, -1}, {1, 1},  {-1, 1}, {0, -1},
                            {1, 0},   {0, 1},  {-1, 0}, {0, 0}};
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      std::vector<Vec3> points;
      for (const auto& p : pos)
        points.push_back(on(0.5 * (i + 0.5 * (p[0] + 1.0)), 0.5 * (j + 0.5 * (p[1] + 1.0))));
      face_at(4, points);
    }
  finish();
  update_normals();
  // Nodes inside the patch get the radial normal (their shares are
  // symmetric); the nodes of its two straight edges lean into the patch by
  // less than half a face.
  double total = 0.0;
  for (int64_t n = 1; n <= node_count(); ++n) {
    const Vec3 x = coords_[n - 1];
    const double rr = std::hypot(x[0], x[1]);
    const Vec3 radial{x[0] / rr, x[1] / rr, 0};
    const Vec3 v = node_norm(static_cast<int32_t>(n));
    const double theta = std::atan2(x[1], x[0]);
    if (theta > 1e-9 && theta < angle - 1e-9) {
      expect_vec(v, radial, 1e-12);
    } else {
      EXPECT_NEAR(v[2], 0.0, 1e-14);
      EXPECT_GT(v[0] * radial[0] + v[1] * radial[1], std::cos(angle / 4.0));
      const double lean = std::atan2(v[1], v[0]) - theta;
      EXPECT_GT(theta < 1e-9 ? lean : -lean, 0.0);
    }
    total += node_area(static_cast<int32_t>(n));
  }
  EXPECT_NEAR(total, r * angle * height, 2e-3 * r * angle * height);
}

TEST_F(NodeNormals, UpdateRunsEveryThirdCycleOrAfterAMeshChange) {
  face_at(2, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  finish();
  struct Step {
    int32_t cycle, changed;
    bool updated;
  };
  for (const Step s : {Step{1, 0, false}, Step{2, 0, false}, Step{3, 0, true}, Step{4, 1, true},
                       Step{5, -1, true}}) {
    db_at(slot::ip_node_area, 1) = -1.0;
    ig(kRunCycleCounter) = s.cycle;
    ig(kErosionFlag) = s.changed;
    update_node_normal_();
    EXPECT_EQ(node_area(1), s.updated ? 0.25 : -1.0) << "cycle " << s.cycle;
  }
}

}  // namespace
}  // namespace solid_test

namespace solid_test {
namespace {

// Few counted faces among many (fewer than the threads, or spread unevenly
// over the blocks of the numbering), as erosion and static nodes leave them:
// every thread count gives the bits of one thread, and so does the pass
// without the node-to-face list.
TEST_F(SolidSurface, FewCountedFacesGiveTheSameBitsForAnyThreadCount) {
  block(14, 0.1);
  double* x = coord();
  for (int64_t k = 0; k < node_count(); ++k)
    x[3 * k + 2] += 0.01 * std::sin(7.0 * x[3 * k]) * std::cos(5.0 * x[3 * k + 1]);
  const int64_t faces = ig(kFaceCount);
  std::vector<int32_t> exterior;
  for (int32_t f = 1; f <= faces; ++f)
    if (db_at(slot::ip_face_ext, f) != 0) exterior.push_back(f);
  ASSERT_GT(faces, 4096);  // more than one block of the numbering
  const int threads_before = omp_get_max_threads();
  // Counted: every `stride`-th exterior face from `offset`, at most `most`.
  struct Counted {
    size_t offset, stride, most;
  };
  const Counted cases[] = {
      {0, 1, 0},  {0, 1, 1},  {exterior.size() - 1, 1, 1}, {3, 97, 2},
      {5, 41, 6}, {0, 1, 14}, {1, 3, exterior.size()},     {exterior.size() / 2, 1, 16}};
  const auto normals = [&](const Counted& c, int threads) {
    size_t counted = 0;
    for (size_t i = 0; i < exterior.size(); ++i) {
      const bool on = i >= c.offset && (i - c.offset) % c.stride == 0 && counted < c.most;
      counted += on ? 1 : 0;
      db_at(slot::ip_face_static, exterior[i]) = on ? 0 : 1;
    }
    omp_set_num_threads(threads);
    compute_face_area_(0);
    update_normals();
    std::vector<double> v(db_view(slot::ip_node_norm).data(),
                          db_view(slot::ip_node_norm).data() + 3 * node_count());
    v.insert(v.end(), db_view(slot::ip_node_area).data(),
             db_view(slot::ip_node_area).data() + node_count());
    return v;
  };
  std::vector<std::vector<double>> serial;
  for (const Counted& c : cases) serial.push_back(normals(c, 1));
  for (bool list : {true, false}) {
    if (!list) drop_node_face_list();
    for (int threads : {2, 3, 7, 15, 16})
      for (size_t i = 0; i < std::size(cases); ++i) {
        const std::vector<double> now = normals(cases[i], threads);
        ASSERT_EQ(now.size(), serial[i].size());
        for (size_t k = 0; k < now.size(); ++k)
          ASSERT_EQ(now[k], serial[i][k])
              << "case " << i << ", " << threads << " threads, list " << list << ", value " << k;
      }
  }
  omp_set_num_threads(threads_before);
}

}  // namespace
}  // namespace solid_test
