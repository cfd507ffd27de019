// Stable step of distorted hexahedra: the step the stage offers each element
// (scale 1) against the element's own limit 2 / omega_max, omega_max^2 the
// largest eigenvalue of its fully integrated stiffness over its lumped mass.
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "shape_functions.h"
#include "time_step_mesh.h"

namespace solid_test {
namespace {

using Corners = std::array<Vec3, 8>;  // at the unit-cube corners (x fastest)

// Largest eigenvalue of a symmetric matrix (cyclic Jacobi rotations).
double largest_eigenvalue(std::vector<double> a, int n) {
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0, diag = 0.0;
    for (int i = 0; i < n; ++i) {
      diag += a[i * n + i] * a[i * n + i];
      for (int j = i + 1; j < n; ++j) off += a[i * n + j] * a[i * n + j];
    }
    if (off <= 1e-30 * diag) break;
    for (int p = 0; p < n; ++p) {
      for (int q = p + 1; q < n; ++q) {
        const double apq = a[p * n + q];
        if (apq == 0.0) continue;
        const double theta = (a[q * n + q] - a[p * n + p]) / (2.0 * apq);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1.0 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < n; ++k) {
          const double akp = a[k * n + p], akq = a[k * n + q];
          a[k * n + p] = c * akp - s * akq;
          a[k * n + q] = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = a[p * n + k], aqk = a[q * n + k];
          a[p * n + k] = c * apk - s * aqk;
          a[q * n + k] = s * apk + c * aqk;
        }
      }
    }
  }
  double top = a[0];
  for (int i = 1; i < n; ++i) top = std::max(top, a[i * n + i]);
  return top;
}

// 2 / omega_max of one trilinear hexahedron: isotropic linear elasticity
// integrated at 2 x 2 x 2 Gauss points, each node a share rho V / 8.
double element_limit(const std::array<Vec3, 8>& x, const std::array<Vec3, 8>& nat,
                     const Steel& m) {
  const double g = m.shear();
  const double lambda = m.bulk() - 2.0 * g / 3.0;
  std::vector<double> k(24 * 24, 0.0);
  double volume = 0.0;
  const double gp = 1.0 / std::sqrt(3.0);
  for (int q = 0; q < 8; ++q) {
    const double p[3] = {q & 1 ? gp : -gp, q & 2 ? gp : -gp, q & 4 ? gp : -gp};
    double dn[8][3], jac[3][3] = {};
    for (int a = 0; a < 8; ++a) {
      for (int d = 0; d < 3; ++d) {
        double v = 0.125 * nat[a][d];
        for (int o = 0; o < 3; ++o)
          if (o != d) v *= 1.0 + nat[a][o] * p[o];
        dn[a][d] = v;
      }
      for (int i = 0; i < 3; ++i)
        for (int d = 0; d < 3; ++d) jac[i][d] += x[a][i] * dn[a][d];
    }
    // jac[i][d] = dx_i / dxi_d; its inverse gives dxi / dx.
    const double det = jac[0][0] * (jac[1][1] * jac[2][2] - jac[1][2] * jac[2][1]) -
                       jac[0][1] * (jac[1][0] * jac[2][2] - jac[1][2] * jac[2][0]) +
                       jac[0][2] * (jac[1][0] * jac[2][1] - jac[1][1] * jac[2][0]);
    double inv[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
        inv[i][j] = (jac[i1][j1] * jac[i2][j2] - jac[i1][j2] * jac[i2][j1]) / det;
      }
    double b[8][3];  // dN_a / dx_i
    for (int a = 0; a < 8; ++a)
      for (int i = 0; i < 3; ++i) {
        b[a][i] = 0.0;
        for (int d = 0; d < 3; ++d) b[a][i] += dn[a][d] * inv[d][i];
      }
    volume += det;
    for (int a = 0; a < 8; ++a)
      for (int c = 0; c < 8; ++c)
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) {
            double v = lambda * b[a][i] * b[c][j] + g * b[a][j] * b[c][i];
            if (i == j)
              for (int l = 0; l < 3; ++l) v += g * b[a][l] * b[c][l];
            k[(3 * a + i) * 24 + 3 * c + j] += v * det;
          }
  }
  const double mass = m.density * volume / 8.0;
  for (double& v : k) v /= mass;
  return 2.0 / std::sqrt(largest_eigenvalue(k, 24));
}

Vec3 trilinear(const Corners& c, const Vec3& u) {
  Vec3 r{0, 0, 0};
  for (int a = 0; a < 8; ++a) {
    const double w = (a & 1 ? u[0] : 1 - u[0]) * (a & 2 ? u[1] : 1 - u[1]) * (a & 4 ? u[2] : 1 - u[2]);
    for (int d = 0; d < 3; ++d) r[d] += w * c[a][d];
  }
  return r;
}

Corners box(const std::function<Vec3(const Vec3&)>& map) {
  Corners c;
  for (int a = 0; a < 8; ++a) c[a] = map({double(a & 1), double((a & 2) >> 1), double((a & 4) >> 2)});
  return c;
}

constexpr double kL = 0.01;

// The node of a cube-sphere of radius r at lattice point p of [-1, 1]^3: a
// block of half-width 0.75 r whose outer shell of nodes is projected
// radially onto the sphere.
Vec3 cube_sphere(const Vec3& p, double r) {
  const double a = 0.75 * r;
  const Vec3 x{a * p[0], a * p[1], a * p[2]};
  const double s = std::max({std::abs(p[0]), std::abs(p[1]), std::abs(p[2])});
  if (s < 1.0 - 1e-12) return x;
  const double norm = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  return {r * x[0] / norm, r * x[1] / norm, r * x[2] / norm};
}

// Element (i, j, k) of an n x n x n cube-sphere of radius r.
Corners cube_sphere_element(int n, int i, int j, int k, double r) {
  return box([=](const Vec3& u) {
    const Vec3 p{-1.0 + 2.0 * (i + u[0]) / n, -1.0 + 2.0 * (j + u[1]) / n,
                 -1.0 + 2.0 * (k + u[2]) / n};
    return cube_sphere(p, r);
  });
}

// The outer block of the Taylor bar's O-grid (core half-width R / 2, n x m
// cells beyond the core edge x = R / 2 up to the circle, angles 0 .. 45 deg),
// cell (r, j), extruded by dz.
Corners ogrid_element(int n, int m, int rr, int jj, double radius, double dz) {
  return box([=](const Vec3& u) {
    const double a = 0.5 * radius;
    const double jf = jj + u[1], t = (rr + u[0]) / m;
    const double theta = 0.25 * M_PI * jf / n;
    return Vec3{(1 - t) * a + t * radius * std::cos(theta),
                (1 - t) * a * jf / n + t * radius * std::sin(theta), dz * u[2]};
  });
}

// What the face formula f V / q alone does for the shape.
enum class Formula {
  kKept,      // it is the size, bit for bit
  kBounded,   // it would offer more than the cube's margin allows
  kEither,
};

struct Shape {
  std::string name;
  Corners corners;
  Formula formula;
};

std::vector<Shape> shapes() {
  const double s30 = std::sin(M_PI / 6), c30 = std::cos(M_PI / 6);
  const double s60 = std::sin(M_PI / 3), c60 = std::cos(M_PI / 3);
  return {
      {"cube", box([](const Vec3& u) { return Vec3{kL * u[0], kL * u[1], kL * u[2]}; }),
       Formula::kKept},
      {"brick_10_to_1",
       box([](const Vec3& u) { return Vec3{10 * kL * u[0], kL * u[1], kL * u[2]}; }),
       Formula::kKept},
      {"skewed_30",
       box([&](const Vec3& u) { return Vec3{kL * (u[0] + s30 * u[1]), kL * c30 * u[1], kL * u[2]}; }),
       Formula::kBounded},
      {"skewed_60",
       box([&](const Vec3& u) { return Vec3{kL * (u[0] + s60 * u[1]), kL * c60 * u[1], kL * u[2]}; }),
       Formula::kBounded},
      {"tapered_4_to_1", box([](const Vec3& u) {
         const double w = 1.0 - 0.75 * u[0];  // the end x = L is a quarter as wide
         return Vec3{kL * u[0], kL * (0.5 + w * (u[1] - 0.5)), kL * (0.5 + w * (u[2] - 0.5))};
       }),
       Formula::kEither},
      {"cube_sphere_corner", cube_sphere_element(7, 6, 6, 6, 0.02), Formula::kBounded},
      {"cube_sphere_edge", cube_sphere_element(7, 6, 6, 3, 0.02), Formula::kEither},
      {"cube_sphere_face", cube_sphere_element(7, 6, 3, 3, 0.02), Formula::kEither},
      {"ogrid_corner", ogrid_element(4, 3, 2, 3, 3.2e-3, 0.6e-3), Formula::kEither},
      {"ogrid_edge", ogrid_element(4, 3, 2, 0, 3.2e-3, 0.6e-3), Formula::kEither},
      {"ogrid_inner_corner", ogrid_element(4, 3, 0, 3, 3.2e-3, 0.6e-3), Formula::kEither},
      // Degenerate shapes of real meshes: a top face pinched to nearly an
      // edge (a wedge), a plate 1:100, a needle, one edge collapsed to a
      // hundredth, a top face shrunk to a fiftieth (nearly a pyramid), a
      // parallelepiped skewed in two planes.
      {"wedge", box([](const Vec3& u) {
         return Vec3{kL * u[0], kL * (u[1] * (1 - 0.99 * u[2]) + 0.495 * u[2]), kL * u[2]};
       }),
       Formula::kEither},
      {"plate_100_to_1", box([](const Vec3& u) { return Vec3{kL * u[0], kL * u[1], 0.01 * kL * u[2]}; }),
       Formula::kKept},
      {"needle", box([](const Vec3& u) { return Vec3{kL * u[0], 0.01 * kL * u[1], 0.01 * kL * u[2]}; }),
       Formula::kKept},
      {"collapsed_edge", box([](const Vec3& u) {
         // The edge y = z = 1 shrinks to a hundredth of its length at x = 0.
         const double w = 1.0 - 0.99 * u[1] * u[2];
         return Vec3{kL * u[0] * w, kL * u[1], kL * u[2]};
       }),
       Formula::kEither},
      {"nearly_pyramid", box([](const Vec3& u) {
         const double w = 1.0 - 0.98 * u[2];
         return Vec3{kL * (0.5 + w * (u[0] - 0.5)), kL * (0.5 + w * (u[1] - 0.5)), kL * u[2]};
       }),
       Formula::kEither},
      {"skewed_twice", box([](const Vec3& u) {
         return Vec3{kL * (u[0] + 0.7 * u[1] + 0.7 * u[2]), kL * (0.7 * u[1] + 0.5 * u[2]), 0.5 * kL * u[2]};
       }),
       Formula::kEither},
  };
}

// The corners turned by a rotation about an oblique axis through the origin.
Corners rotated(const Corners& c) {
  const Vec3 n{1.0 / std::sqrt(14.0), 2.0 / std::sqrt(14.0), 3.0 / std::sqrt(14.0)};
  const double a = 0.7, cs = std::cos(a), sn = std::sin(a);
  Corners r;
  for (int k = 0; k < 8; ++k) {
    const Vec3& x = c[k];
    const double d = n[0] * x[0] + n[1] * x[1] + n[2] * x[2];
    const Vec3 cross{n[1] * x[2] - n[2] * x[1], n[2] * x[0] - n[0] * x[2], n[0] * x[1] - n[1] * x[0]};
    for (int i = 0; i < 3; ++i) r[k][i] = x[i] * cs + cross[i] * sn + n[i] * d * (1 - cs);
  }
  return r;
}

class DistortedStep : public TimeStepMesh {
 protected:
  // Drops the mesh and the arrays of the last case.
  void fresh_mesh() {
    TearDown();
    coords_.clear();
    node_index_.clear();
    for (int c = 0; c < 10; ++c) elements_[c].clear(), parts_[c].clear(), element_faces_[c].clear();
    faces_.clear();
    edges_.clear();
    SetUp();
  }
  // Offered step (scale 1) and the element's own limit of one element.
  void offer(const Corners& corners, double& offered, double& limit, double& face_size) {
    element(kHexl, [&](const Vec3& u) { return trilinear(corners, u); });
    assemble({Steel{}});
    std::array<Vec3, 8> x, nat;
    const int32_t* nodes = db_view(class_arrays(kHexl).node).data();
    for (int a = 0; a < 8; ++a) {
      double pt[4];
      solid_node_point_(kHexl, a + 1, pt);
      for (int d = 0; d < 3; ++d) {
        nat[a][d] = pt[d];
        x[a][d] = coord()[3 * (nodes[a] - 1) + d];
      }
    }
    limit = element_limit(x, nat, Steel{});
    // The face formula f V / q of the size stage.
    const SolidArrays s = solid_arrays_(kHexl);
    double v = 0.0, q = 0.0;
    for (int p = 0; p < 8; ++p) v += s.volume[p];
    for (int f = 1; f <= 6; ++f)
      q = std::max(q, db_at(slot::ip_face_area, db_at(class_arrays(kHexl).face, f)));
    face_size = 0.96 * v / q;
    step();
    offered = rg(kSmallestElementStep);
  }
};

TEST_F(DistortedStep, OfferedStepKeepsTheCubesMarginBelowTheElementsOwnLimit) {
  const std::vector<Shape> table = shapes();
  std::vector<double> offered(table.size()), limit(table.size()), face(table.size()),
      sizes(table.size());
  for (size_t k = 0; k < table.size(); ++k) {
    fresh_mesh();
    offer(table[k].corners, offered[k], limit[k], face[k]);
    sizes[k] = size(kHexl, 1);
  }
  // Today's cube: the margin every element keeps.
  const double ratio = offered[0] / limit[0];
  const double c = std::sqrt((4.0 / 3.0 * Steel{}.shear() + Steel{}.bulk()) / Steel{}.density);
  for (size_t k = 0; k < table.size(); ++k) {
    const Shape& shape = table[k];
    EXPECT_LE(offered[k], ratio * limit[k] * (1 + 1e-12)) << shape.name;
    if (shape.formula == Formula::kKept) EXPECT_EQ(sizes[k], face[k]) << shape.name;
    if (shape.formula == Formula::kBounded) {
      EXPECT_GT(face[k] / c, ratio * limit[k]) << shape.name;
      EXPECT_LT(sizes[k], face[k]) << shape.name;
    }
  }
}

// The step offered is the element's, not its orientation's: every shape of
// the table turned about an oblique axis is offered its unturned step (to
// round-off) and keeps the cube's margin below its own limit.
TEST_F(DistortedStep, TurnedElementsAreOfferedTheirUnturnedStep) {
  const std::vector<Shape> table = shapes();
  double cube_ratio = 0.0;
  for (size_t k = 0; k < table.size(); ++k) {
    double offered = 0.0, limit = 0.0, face = 0.0, turned = 0.0, turned_limit = 0.0;
    fresh_mesh();
    offer(table[k].corners, offered, limit, face);
    fresh_mesh();
    offer(rotated(table[k].corners), turned, turned_limit, face);
    if (k == 0) cube_ratio = offered / limit;
    EXPECT_NEAR(turned / offered, 1.0, 1e-12) << table[k].name;
    EXPECT_NEAR(turned_limit / limit, 1.0, 1e-9) << table[k].name;
    EXPECT_LE(turned, cube_ratio * turned_limit * (1 + 1e-9)) << table[k].name;
  }
}

}  // namespace
}  // namespace solid_test
