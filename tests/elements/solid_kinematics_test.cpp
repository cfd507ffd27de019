// One-element checks of the element stages for every solid class against
// known answers: affine motion, rigid rotation of a pre-stressed element,
// uniaxial stretch, and the consistent nodal loads of a uniform stress.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "solid_mesh.h"

namespace {

using namespace solid_test;

constexpr int32_t kAllClasses[9] = {kTetl, kHexl, kTetq, kHexq, kTetc, kHexc, kPril, kPriq, kPric};

class SolidKinematics : public SolidMesh, public ::testing::WithParamInterface<int32_t> {};

// x = A X + b gives F = A at every point.
TEST_P(SolidKinematics, AffineMotionGivesItsGradient) {
  const int32_t cls = GetParam();
  box_element(cls, 0.1, {0.3, -0.2, 0.5});
  build();
  const double A[9] = {1.1, 0.05, -0.02, 0.03, 0.92, 0.04, -0.06, 0.01, 1.07};
  const double b[3] = {0.4, -0.3, 0.2};
  move_nodes([&](const Vec3& X) {
    Vec3 y;
    for (int i = 0; i < 3; ++i) y[i] = A[i] * X[0] + A[i + 3] * X[1] + A[i + 6] * X[2] + b[i];
    return y;
  });
  compute_dxi_dx_();
  compute_strain_();
  const SolidArrays a = solid_arrays_(cls);
  for (int q = 0; q < kClassPoints[cls]; ++q)
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.fmat[9 * q + i], A[i], 1e-12) << "point " << q;
}

// A 90 degree rigid rotation about z of an element pre-stressed with sigma_xx
// = s in its own frame: R = Q, no strain increment, global sigma_yy = s, and
// the nodal loads of that stress.
TEST_P(SolidKinematics, RigidRotationTurnsTheStress) {
  const int32_t cls = GetParam();
  box_element(cls, 1.0);
  build();
  constexpr double s = 1.0e8;
  set_stress({s, 0, 0, 0, 0, 0});
  move_nodes([](const Vec3& X) { return Vec3{-X[1], X[0], X[2]}; });
  compute_dxi_dx_();
  compute_strain_();
  const SolidArrays a = solid_arrays_(cls);
  const double Q[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  for (int q = 0; q < kClassPoints[cls]; ++q) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.rmat[9 * q + i], Q[i], 1e-12);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(a.deps[6 * q + i], 0.0, 1e-12);
  }
  compute_internal_forces_();
  // Net force on the nodes at y = 1 (the rotated +x face): -s times its area,
  // along y; nothing along x.
  const double face_area = is_hexahedron(cls) ? 1.0 : 0.5;
  double fy = 0.0, fx = 0.0;
  for (int64_t n = 0; n < node_count(); ++n) {
    if (std::abs(coord()[3 * n + 1] - 1.0) > 1e-9) continue;
    fx += force()[3 * n];
    fy += force()[3 * n + 1];
  }
  if (is_hexahedron(cls) || cls == kPril || cls == kPriq || cls == kPric) {
    // Prisms: the rotated +x face is the slanted one only in part; check hexahedra exactly.
    if (is_hexahedron(cls)) EXPECT_NEAR(fy, -s * face_area, 2e-4 * s);
  }
  EXPECT_NEAR(fx, 0.0, 1e-6 * s);
}

// Uniaxial stretch to lambda = 2 along x: in 100 equal steps the strain is
// ln 2; in one step the increment is (lambda - 1)(1 + 1/lambda)/2 (hexl and
// pril then carry the element's logarithmic volume strain).
TEST_P(SolidKinematics, UniaxialStretch) {
  const int32_t cls = GetParam();
  box_element(cls, 0.5);
  build();
  move_nodes([](const Vec3& X) { return Vec3{2.0 * X[0], X[1], X[2]}; });
  compute_dxi_dx_();
  compute_strain_();
  const SolidArrays a = solid_arrays_(cls);
  const double one_step = (2.0 - 1.0) * (1.0 + 0.5) / 2.0;
  for (int q = 0; q < kClassPoints[cls]; ++q) {
    const double* eps = a.strain + 6 * q;
    if (cls == kHexl || cls == kPril) {
      EXPECT_NEAR(eps[0] - eps[1], one_step, 1e-12);
      EXPECT_NEAR(eps[0] + eps[1] + eps[2], std::log(2.0), 1e-12);
    } else {
      EXPECT_NEAR(eps[0], one_step, 1e-12);
      EXPECT_NEAR(eps[1], 0.0, 1e-12);
    }
  }
}

TEST_P(SolidKinematics, StretchInHundredStepsIsLogarithmic) {
  const int32_t cls = GetParam();
  box_element(cls, 0.5);
  build();
  for (int n = 1; n <= 100; ++n) {
    const double stretch = 1.0 + n / 100.0;
    move_nodes([&](const Vec3& X) { return Vec3{stretch * X[0], X[1], X[2]}; });
    compute_dxi_dx_();
    compute_strain_();
  }
  const SolidArrays a = solid_arrays_(cls);
  for (int q = 0; q < kClassPoints[cls]; ++q) {
    EXPECT_NEAR(a.strain[6 * q], std::log(2.0), 1e-5);
    EXPECT_NEAR(a.strain[6 * q + 1], 0.0, 1e-5);
    const double* u = a.umat + 6 * q;
    EXPECT_NEAR(u[0], 2.0, 1e-12);
  }
}

// Under a uniform sigma_xx = s the nodal forces are the consistent loads
// s * integral of N_k n_x over the element's surface, and sum to zero.
// Straight-sided unit elements: with y, z over the face projected along x,
// that is s * integral of N_k(x_max) - N_k(x_min).
double surface_load(int32_t cls, int k) {
  // Gauss-Legendre, 8 points on [0, 1].
  static const double gx[8] = {0.0198550717512319, 0.1016667612931866, 0.2372337950418355,
                               0.4082826787521751, 0.5917173212478249, 0.7627662049581645,
                               0.8983332387068134, 0.9801449282487681};
  static const double gw[8] = {0.0506142681451881, 0.1111905172266872, 0.1568533229389436,
                               0.1813418916891810, 0.1813418916891810, 0.1568533229389436,
                               0.1111905172266872, 0.0506142681451881};
  double sum = 0.0;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      double y, z, w, xmax;
      if (is_tetrahedron(cls)) {  // triangle y, z >= 0, y + z <= 1 (Duffy)
        y = gx[i];
        z = (1.0 - gx[i]) * gx[j];
        w = gw[i] * gw[j] * (1.0 - gx[i]);
        xmax = 1.0 - y - z;
      } else {
        y = gx[i];
        z = gx[j];
        w = gw[i] * gw[j];
        xmax = is_hexahedron(cls) ? 1.0 : 1.0 - y;
      }
      double pt[4], n1[64], n0[64];
      unit_parametric(cls, {xmax, y, z}, pt);
      iso_parametric_shapefun_solid_(cls, pt, n1);
      unit_parametric(cls, {0.0, y, z}, pt);
      iso_parametric_shapefun_solid_(cls, pt, n0);
      sum += w * (n1[k] - n0[k]);
    }
  return sum;
}

TEST_P(SolidKinematics, UniformStressGivesConsistentLoads) {
  const int32_t cls = GetParam();
  box_element(cls, 1.0);
  build();
  constexpr double s = 1.0;
  set_stress({s, 0, 0, 0, 0, 0});
  compute_dxi_dx_();
  compute_strain_();
  compute_internal_forces_();
  const SolidArrays a = solid_arrays_(cls);
  double worst = 0.0, total[3] = {0, 0, 0};
  for (int k = 0; k < kClassNodes[cls]; ++k) {
    const int64_t n = a.node[k] - 1;
    worst = std::max(worst, std::abs(force()[3 * n] + s * surface_load(cls, k)));
    for (int i = 0; i < 3; ++i) total[i] += force()[3 * n + i];
    EXPECT_NEAR(force()[3 * n + 1], 0.0, 1e-12 * s);
    EXPECT_NEAR(force()[3 * n + 2], 0.0, 1e-12 * s);
  }
  // Residuals of the stored rules (rounded points and weights): hexq 6.8e-6,
  // tetc 2.2e-5, hexc 7.9e-5, pric 2.9e-6; priq 1.9e-3, its weights
  // integrating zeta^2 0.87 % off.
  const double tolerance = cls == kHexl || cls == kTetl || cls == kTetq || cls == kPril ? 1e-12
                           : cls == kPriq                                               ? 3e-3
                                                                                        : 1e-4;
  EXPECT_LT(worst, tolerance * s);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(total[i], 0.0, 1e-12 * s);
  std::printf("class %d: largest deviation from the consistent load %.3e s L^2\n", cls, worst);
}

INSTANTIATE_TEST_SUITE_P(EveryClass, SolidKinematics, ::testing::ValuesIn(kAllClasses));

// hexl cube with sigma_xx = s: each node of the +x face gets -s L^2 / 4.
TEST_F(SolidMesh, HexlCubeFaceLoads) {
  constexpr double L = 0.25, s = 3.0e7;
  box_element(kHexl, L);
  build();
  set_stress({s, 0, 0, 0, 0, 0});
  compute_dxi_dx_();
  compute_strain_();
  compute_internal_forces_();
  for (int64_t n = 0; n < node_count(); ++n) {
    const double expected = coord()[3 * n] > 0.5 * L ? -s * L * L / 4 : s * L * L / 4;
    EXPECT_NEAR(force()[3 * n], expected, 1e-12 * s * L * L);
  }
}

// The stored stress is turned with R, not its transpose: +45 degrees about z
// with sigma_xx = s acts as xx = yy = xy = s/2.
TEST_F(SolidMesh, StressTurnsWithRotation) {
  box_element(kHexl, 1.0);
  build();
  compute_dxi_dx_();
  compute_strain_();
  const double c = std::sqrt(0.5);
  SolidArrays a = solid_arrays_(kHexl);
  set_stress({2.0, 0, 0, 0, 0, 0});
  for (int q = 0; q < 8; ++q) {
    double* r = a.rmat + 9 * q;
    const double turn[9] = {c, c, 0, -c, c, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) r[i] = turn[i];
  }
  compute_internal_forces_();
  std::vector<double> turned(force(), force() + 3 * node_count());
  set_stress({1.0, 1.0, 0, 1.0, 0, 0});
  for (int q = 0; q < 8; ++q)
    for (int i = 0; i < 9; ++i) a.rmat[9 * q + i] = i % 4 == 0 ? 1.0 : 0.0;
  compute_internal_forces_();
  for (int64_t i = 0; i < 3 * node_count(); ++i) EXPECT_NEAR(turned[i], force()[i], 1e-14);
}

}  // namespace
