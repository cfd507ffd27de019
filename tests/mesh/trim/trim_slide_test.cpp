// The slide of a cut point along the cut direction onto the faces around its
// node: the face straight along d, the face too steep to take, outside
// faces taken only when they improve, perpendicular moves, and the triangle
// whose search gives no face point.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "database.h"
#include "elements/solid_mesh.h"
#include "mesh/trim/trim_lines.h"

namespace {

using V3 = std::array<double, 3>;
const V3 kX0 = {0.3, -0.2, 0.5};
const double kD[3] = {0, 0, 1};

// Faces written into the face tables, each with nodes of its own; node 1 is
// the cut node (normal +z).
class TrimSlide : public solid_test::SolidMesh {
 protected:
  void SetUp() override {
    SolidMesh::SetUp();
    add_node({0, 0, 0}, {0, 0, 1});
  }
  int32_t add_node(const V3& x, const V3& normal) {
    coords_xyz_.insert(coords_xyz_.end(), x.begin(), x.end());
    normals_.insert(normals_.end(), normal.begin(), normal.end());
    return static_cast<int32_t>(coords_xyz_.size() / 3);
  }
  // A square of half-width 1 centred at c in the plane spanned by the unit
  // vectors u and v, normal u x v.
  void square(const V3& c, const V3& u, const V3& v) {
    const V3 n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    std::array<int32_t, 4> corner;
    constexpr int s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k)
      corner[k] =
          add_node({c[0] + s[k][0] * u[0] + s[k][1] * v[0], c[1] + s[k][0] * u[1] + s[k][1] * v[1],
                    c[2] + s[k][0] * u[2] + s[k][1] * v[2]},
                   n);
    face({corner[0], corner[1], corner[2], corner[3]}, 2, n);
  }
  void flat_square(double cx, double cy, double z) { square({cx, cy, z}, {1, 0, 0}, {0, 1, 0}); }
  void face(std::array<int32_t, 4> corners, int32_t type, const V3& normal) {
    for (int32_t c : corners) face1_.push_back(c);
    face1_.push_back(type);
    face1_.push_back(0);
    face_normals_.insert(face_normals_.end(), normal.begin(), normal.end());
  }
  // The slid point from x0 over the faces in the given order.
  V3 slide(const std::vector<int32_t>& order) {
    const int64_t faces = static_cast<int64_t>(face1_.size() / 6);
    put(slot::ip_face_1, face1_);
    put(slot::ip_face_4, std::vector<int32_t>(faces + 1, 1));
    put(slot::ip_face_5, std::vector<int32_t>(1, 0));
    V3 x = kX0;
    trim_correct_position_in_cut_direction_(x.data(), coords_xyz_, normals_, order, face_normals_,
                                            kD, 1);
    return x;
  }
  std::vector<double> coords_xyz_, normals_, face_normals_;
  std::vector<int32_t> face1_;
};

void expect_at(const V3& x, const V3& expected) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], expected[i], 1e-12) << "component " << i;
}

TEST_F(TrimSlide, FaceStraightAlongTheDirection) {
  flat_square(0.0, 0.0, -0.25);
  expect_at(slide({1}), {kX0[0], kX0[1], -0.25});
}

// |d . n| = 0.35 < 0.4: the face is not taken.
TEST_F(TrimSlide, SteepFaceIsSkipped) {
  const double c = 0.35, s = std::sqrt(1.0 - c * c);
  square({0, 0, 0}, {c, 0, -s}, {0, 1, 0});
  EXPECT_NEAR(face_normals_[2], 0.35, 1e-15);
  expect_at(slide({1}), kX0);
}

// Faces whose projections fall outside at 1.2 and 1.1 (in either order):
// the point ends on the 1.1 face, which improves on the other.
TEST_F(TrimSlide, OutsideFacesTakenOnlyWhenTheyImprove) {
  flat_square(kX0[0] - 1.2, kX0[1], -0.1);
  flat_square(kX0[0] - 1.1, kX0[1], -0.3);
  expect_at(slide({1, 2}), {kX0[0], kX0[1], -0.3});
  expect_at(slide({2, 1}), {kX0[0], kX0[1], -0.3});
  // From 1.55 on nothing is taken.
  flat_square(kX0[0] - 1.6, kX0[1], -0.5);
  expect_at(slide({3}), kX0);
}

// A candidate in x0's own plane moves by zero, which counts as
// perpendicular: x stays x0, but its 1.2 bars the later 1.3 face. Alone,
// the 1.3 face is taken.
TEST_F(TrimSlide, PerpendicularCandidateKeepsItsBound) {
  flat_square(kX0[0] - 1.2, kX0[1], kX0[2]);
  flat_square(kX0[0] - 1.3, kX0[1], -0.4);
  expect_at(slide({1, 2}), kX0);
  expect_at(slide({2}), {kX0[0], kX0[1], -0.4});
}

// An inside face whose move is perpendicular is passed over: the point
// keeps the outside result taken before it, or goes on to the next face.
TEST_F(TrimSlide, PerpendicularInsideFaceIsPassedOver) {
  flat_square(kX0[0], kX0[1], kX0[2]);
  flat_square(kX0[0] - 1.3, kX0[1], -0.4);
  expect_at(slide({1, 2}), {kX0[0], kX0[1], -0.4});
  expect_at(slide({2, 1}), {kX0[0], kX0[1], -0.4});
}

// A triangle far below x0 (beyond its heights along the normal): its search
// returns without a face point, so it gives no candidate; a face whose
// normal disagrees with the node's is not taken either.
TEST_F(TrimSlide, FacesWithoutACandidate) {
  const V3 up = {0, 0, 1};
  face({add_node({0, 0, -10}, up), add_node({1, 0, -10}, up), add_node({0, 1, -10}, up), 0}, 1, up);
  const V3 down = {0, 0, -1};
  face({add_node({-1, -1, 0}, down), add_node({-1, 1, 0}, down), add_node({1, 1, 0}, down),
        add_node({1, -1, 0}, down)},
       2, down);
  expect_at(slide({1, 2}), kX0);
}

}  // namespace
