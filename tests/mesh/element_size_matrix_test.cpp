// Element size matrix: size vectors along the element's directions, the
// largest first, against the closed forms of boxes (stretched, rotated,
// sheared), tetrahedra and prisms, and read from a built model.
#include "mesh/element_size_matrix.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "element_classes.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"

namespace {

using Vec = std::array<double, 3>;
using Matrix = std::array<double, 9>;

// Face centres as the face table keeps them: the mean of the face's corners.
std::vector<std::array<double, 3>> face_centres(int32_t cls, const std::vector<Vec>& x) {
  const int faces = is_hexahedron(cls) ? 6 : 5;
  std::vector<std::array<double, 3>> c(static_cast<size_t>(faces));
  for (int f = 1; f <= faces; ++f) {
    const int corners = local_face_corner(cls, f, 4) == 0 ? 3 : 4;
    for (int k = 1; k <= corners; ++k)
      for (int d = 0; d < 3; ++d)
        c[static_cast<size_t>(f - 1)][static_cast<size_t>(d)] +=
            x[static_cast<size_t>(local_face_corner(cls, f, k) - 1)][static_cast<size_t>(d)] /
            corners;
  }
  return c;
}

Matrix size_matrix(int32_t cls, const std::vector<Vec>& x, double volume) {
  Matrix m;
  m.fill(-1.0);
  const std::vector<std::array<double, 3>> c =
      is_tetrahedron(cls) ? std::vector<std::array<double, 3>>(6) : face_centres(cls, x);
  element_size_matrix_1_(cls, reinterpret_cast<const double(*)[3]>(c.data()), volume, m.data());
  return m;
}

// The eight corners of the box a x b x c in the solid's node order, each
// mapped by x -> R (x + shear z e_x).
std::vector<Vec> box(double a, double b, double c, const std::array<double, 9>& r,
                     double shear = 0.0) {
  const Vec unit[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  std::vector<Vec> x;
  for (const Vec& u : unit) {
    const Vec p = {a * u[0] + shear * c * u[2], b * u[1], c * u[2]};
    x.push_back({r[0] * p[0] + r[1] * p[1] + r[2] * p[2], r[3] * p[0] + r[4] * p[1] + r[5] * p[2],
                 r[6] * p[0] + r[7] * p[1] + r[8] * p[2]});
  }
  return x;
}

constexpr std::array<double, 9> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Rotation by angle t about the unit axis n (Rodrigues).
std::array<double, 9> rotation(Vec n, double t) {
  const double c = std::cos(t), s = std::sin(t), v = 1.0 - c;
  return {c + n[0] * n[0] * v,        n[0] * n[1] * v - n[2] * s, n[0] * n[2] * v + n[1] * s,
          n[1] * n[0] * v + n[2] * s, c + n[1] * n[1] * v,        n[1] * n[2] * v - n[0] * s,
          n[2] * n[0] * v - n[1] * s, n[2] * n[1] * v + n[0] * s, c + n[2] * n[2] * v};
}

void expect_matrix(const Matrix& got, const Matrix& want, const std::string& what) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << what << " entry " << i + 1;
}

// Row by row times the class factor.
Matrix scaled(Matrix m, double factor) {
  for (double& v : m) v *= factor;
  return m;
}

}  // namespace

// A stretched box: the edge lengths along the axes of its face pairs, the
// largest first, times the class factor (3 for linear, 1.5 for quadratic,
// 1 for cubic hexahedra; the face centres are the corners' means). The
// shortest row is the longest direction crossed with the middle one.
TEST(ElementSizeMatrix, StretchedBoxGivesItsEdgesLargestFirst) {
  // b = 2 along y, then a along x, then c along y x x = -z.
  const Matrix rows = {0, 2, 0, 0.5, 0, 0, 0, 0, -0.25};
  for (const auto& [cls, factor] : {std::pair{kHexl, 3.0}, {kHexq, 1.5}, {kHexc, 1.0}})
    expect_matrix(size_matrix(cls, box(0.5, 2.0, 0.25, kIdentity), 0.25), scaled(rows, factor),
                  "class " + std::to_string(cls));
  // 2 x 1 x 0.5 along the face pairs 1-2, 3-4, 5-6.
  expect_matrix(size_matrix(kHexc, box(2.0, 1.0, 0.5, kIdentity), 1.0),
                {2, 0, 0, 0, 1, 0, 0, 0, 0.5}, "2 x 1 x 0.5");
}

// Equal lengths: row 1 follows faces 1-2, row 3 faces 3-4, row 2 faces 5-6.
TEST(ElementSizeMatrix, CubeTakesTheFirstPairsOnTies) {
  expect_matrix(size_matrix(kHexl, box(1, 1, 1, kIdentity), 1.0), {3, 0, 0, 0, 0, 3, 0, -3, 0},
                "unit cube");
}

// A rotated box: the same sizes along the rotated directions, M' = M R^T.
TEST(ElementSizeMatrix, RotatedBoxRotatesItsVectors) {
  const double k = 1.0 / std::sqrt(3.0);
  const std::array<double, 9> r = rotation({k, k, k}, 0.7);
  const Matrix base = size_matrix(kHexc, box(3.0, 1.0, 2.0, kIdentity), 6.0);
  Matrix want{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int l = 0; l < 3; ++l) want[3 * i + j] += base[3 * i + l] * r[3 * j + l];
  expect_matrix(size_matrix(kHexc, box(3.0, 1.0, 2.0, r), 6.0), want, "rotated");
  expect_matrix(base, {3, 0, 0, 0, 0, 2, 0, -1, 0}, "unrotated");
}

// The unit cube sheared by x += g z: the line between faces 5 and 6 is
// (g, 0, 1), the longest; faces 1-2 give the shortest (1, 0, 0) (first of the
// two of length 1). Re-orthogonalised: u_S = (u_H x u_K) = (-1, 0, g) / |.|,
// u_K = u_S x u_H = (0, 1, 0).
TEST(ElementSizeMatrix, ShearedBoxFromItsFaceCentres) {
  for (double g : {0.3, -0.8, 2.0}) {
    const double n = std::sqrt(1.0 + g * g);
    expect_matrix(size_matrix(kHexl, box(1, 1, 1, kIdentity, g), 1.0),
                  scaled({g, 0, 1, 0, 1, 0, -1 / n, 0, g / n}, 3.0), "shear " + std::to_string(g));
  }
}

// Tetrahedra: the edge a of the regular tetrahedron of the same volume,
// V = a^3 / (6 sqrt 2), on the diagonal, for every tetrahedral class.
TEST(ElementSizeMatrix, TetrahedronGivesTheEdgeOfEqualVolume) {
  for (int32_t cls : {kTetl, kTetq, kTetc})
    for (double a : {1.0, 0.02, 7.5}) {
      const double volume = a * a * a / (6.0 * std::sqrt(2.0));
      expect_matrix(size_matrix(cls, {}, volume), {a, 0, 0, 0, a, 0, 0, 0, a},
                    "class " + std::to_string(cls) + " edge " + std::to_string(a));
    }
  // The corner tetrahedron of the unit cube (V = 1/6).
  const double a = std::cbrt(2.0 / std::sqrt(2.0));
  expect_matrix(size_matrix(kTetl, {}, 1.0 / 6.0), {a, 0, 0, 0, a, 0, 0, 0, a}, "corner");
}

// A right prism of height L over an equilateral triangle of side s: row 1
// of length L along the axis, rows 2 and 3 of length s / sqrt 2 across.
TEST(ElementSizeMatrix, RightPrismAlongZ) {
  const double s = 0.4, height = 1.5, h = s * std::sqrt(3.0) / 2.0;
  // Nodes 1, 2, 5 on z = 0 and 3, 4, 6 on z = L (faces 4 and 5).
  const std::vector<Vec> x = {{0, 0, 0},      {s, 0, 0},     {s, 0, height},
                              {0, 0, height}, {s / 2, h, 0}, {s / 2, h, height}};
  const double volume = std::sqrt(3.0) / 4.0 * s * s * height;
  const double c = s / std::sqrt(2.0);
  // u1 = (0, 0, 1): p = z, q = y, u2 = (0, 1, 0), u3 = u1 x u2 = (-1, 0, 0).
  expect_matrix(size_matrix(kPril, x, volume), {0, 0, height, -c, 0, 0, 0, c, 0}, "prism");
}

// Through the model: one stretched hexahedron of a built deck, read from the
// face table and the element's volume.
class ElementSizeMatrixModel : public BuildTest {};

TEST_F(ElementSizeMatrixModel, BuiltHexahedronAndTetrahedron) {
  read_deck_text(
      "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"block\"\n1, 0\n*NODE\n"
      "1, 0.0, 0.0, 0.0\n2, 0.4, 0.0, 0.0\n3, 0.4, 0.1, 0.0\n4, 0.0, 0.1, 0.0\n"
      "5, 0.0, 0.0, 0.2\n6, 0.4, 0.0, 0.2\n7, 0.4, 0.1, 0.2\n8, 0.0, 0.1, 0.2\n"
      "9, 1.0, 0.0, 0.0\n10, 2.0, 0.0, 0.0\n11, 1.0, 1.0, 0.0\n12, 1.0, 0.0, 1.0\n"
      "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n*ELEMENT_LTET\n2, 1, 9, 10, 11, 12\n*END\n");
  run_build_to_initial_states();
  Matrix m;
  element_size_matrix_(1, kHexl, m.data());
  expect_matrix(m, {1.2, 0, 0, 0, 0, 0.6, 0, -0.3, 0}, "hexahedron 0.4 x 0.1 x 0.2");
  element_size_matrix_(1, kTetl, m.data());
  const double a = std::cbrt(2.0 / std::sqrt(2.0));
  expect_matrix(m, {a, 0, 0, 0, a, 0, 0, 0, a}, "tetrahedron");
}
