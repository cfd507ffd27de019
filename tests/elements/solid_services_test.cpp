// Single-element services of the solid classes: the deformation gradient of
// one point, re-basing on the current shape, the hexc volume ratio and the
// internal force vector of one hexahedron; and the polar decomposition over
// the stretches the element stages meet.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "numerics.h"
#include "solid_kernels.h"
#include "solid_mesh.h"

namespace {

using namespace solid_test;

class SolidServices : public SolidMesh {};

const double kA[9] = {1.1, 0.05, -0.02, 0.03, 0.92, 0.04, -0.06, 0.01, 1.07};

Vec3 affine(const Vec3& X) {
  Vec3 y;
  for (int i = 0; i < 3; ++i) y[i] = kA[i] * X[0] + kA[i + 3] * X[1] + kA[i + 6] * X[2] + 0.1 * i;
  return y;
}

// compute_fmat_ of every class returns A for x = A X + b; F0 applies to
// hexahedra and prisms with flag 1 only; codes outside 1-9 write nothing.
TEST_F(SolidServices, PointDeformationGradient) {
  for (int32_t cls = 1; cls <= 9; ++cls) box_element(cls, 0.5, {2.0 * cls, 0, 0});
  build();
  move_nodes(affine);
  const double f0[9] = {1.0, 0.0, 0.0, 0.1, 1.0, 0.0, 0.0, 0.0, 1.0};
  for (int32_t cls = 1; cls <= 9; ++cls) {
    int32_t* flag = db_view(class_slots(cls).inifmat_flg).data();
    flag[0] = 1;
    double* stored = db_view(class_slots(cls).ini_fmat).data();
    for (int q = 0; q < kClassPoints[cls]; ++q)
      for (int i = 0; i < 9; ++i) stored[9 * q + i] = f0[i];
    for (int32_t p = 1; p <= kClassPoints[cls]; p += 3) {
      std::array<double, 9> f{};
      compute_fmat_(1, cls, p, f, 0);
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(f[i], kA[i], 1e-12) << "class " << cls;
      compute_fmat_(1, cls, p, f, 1);
      double expected[9];
      solid_kernels::mat_mul(kA, f0, expected);
      for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(f[i], is_tetrahedron(cls) ? kA[i] : expected[i], 1e-12) << "class " << cls;
    }
  }
  std::array<double, 9> untouched{};
  untouched.fill(7.0);
  compute_fmat_(1, 0, 1, untouched, 0);
  compute_fmat_(1, 10, 1, untouched, 0);
  for (double v : untouched) EXPECT_EQ(v, 7.0);
}

// Re-basing keeps the total deformation gradient (F F0 unchanged), returns
// the volume ratio, and leaves a failed element alone.
TEST_F(SolidServices, RebasingKeepsTheDeformation) {
  box_element(kHexl, 1.0);
  box_element(kHexc, 1.0, {3, 0, 0});
  box_element(kPric, 1.0, {6, 0, 0});
  build();
  move_nodes(affine);
  compute_dxi_dx_();
  compute_strain_();
  // A trimming move: scale the nodes by 0.9 about the origin of each element.
  std::vector<std::vector<double>> before(10);
  for (int32_t cls : {kHexl, kHexc, kPric})
    before[cls].assign(solid_arrays_(cls).fmat, solid_arrays_(cls).fmat + 9 * kClassPoints[cls]);
  move_nodes([](const Vec3& X) {
    const double o = 3.0 * std::floor(X[0] / 3.0 + 1e-9);
    Vec3 y = affine({o + 0.9 * (X[0] - o), 0.9 * X[1], 0.9 * X[2]});
    return y;
  });
  double ratio[3] = {0, 0, 0};
  hexl_inifmat_(1, ratio[0]);
  hexc_inifmat_(1, ratio[1]);
  pric_inifmat_(1, ratio[2]);
  for (double r : ratio) EXPECT_NEAR(r, 0.729, 1e-12);
  for (int32_t cls : {kHexl, kHexc, kPric}) {
    db_view(class_slots(cls).inifmat_flg).data()[0] = 1;
    compute_dxi_dx_();
    const SolidArrays a = solid_arrays_(cls);
    for (int i = 0; i < 9 * kClassPoints[cls]; ++i)
      EXPECT_NEAR(a.fmat[i], before[cls][i], 1e-12) << "class " << cls;
  }
  EXPECT_NEAR(hexc_volume_ratio_(1), 1.0, 1e-12);
  solid_arrays_(kHexl).fail[0] = 1;
  double untouched = -3.0;
  hexl_inifmat_(1, untouched);
  EXPECT_EQ(untouched, -3.0);
}

// hexc compressed uniformly to a tenth of its volume: ratio 0.1.
TEST_F(SolidServices, HexcVolumeRatio) {
  box_element(kHexc, 2.0);
  build();
  const double k = std::cbrt(0.1);
  move_nodes([&](const Vec3& X) { return Vec3{k * X[0], k * X[1], k * X[2]}; });
  EXPECT_NEAR(hexc_volume_ratio_(1), 0.1, 1e-12);
}

// The single-element force vector equals what the class routine subtracts;
// a failed element gives zeros.
TEST_F(SolidServices, SingleHexahedronForces) {
  for (int32_t cls : {kHexl, kHexq, kHexc}) box_element(cls, 0.7, {2.0 * cls, 0, 0});
  build();
  move_nodes(affine);
  compute_dxi_dx_();
  compute_strain_();
  set_stress({1e6, -2e6, 5e5, 3e5, -1e5, 2e5});
  // Unequal mean stress over the hexl points exercises the averaging.
  solid_arrays_(kHexl).stress[6 * 3] = 4e6;
  compute_internal_forces_();
  for (int32_t cls : {kHexl, kHexq, kHexc}) {
    const SolidArrays a = solid_arrays_(cls);
    std::vector<double> f(3 * kClassNodes[cls]);
    if (cls == kHexl) hexl_internal_forces_single_(1, f);
    if (cls == kHexq) hexq_internal_forces_single_(1, f);
    if (cls == kHexc) hexc_internal_forces_single_(1, f);
    for (int k = 0; k < kClassNodes[cls]; ++k)
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(f[3 * k + i], -force()[3 * (a.node[k] - 1) + i], 1e-8) << "class " << cls;
    a.fail[0] = 1;
    f.assign(f.size(), 5.0);
    if (cls == kHexl) hexl_internal_forces_single_(1, f);
    if (cls == kHexq) hexq_internal_forces_single_(1, f);
    if (cls == kHexc) hexc_internal_forces_single_(1, f);
    for (double v : f) EXPECT_EQ(v, 0.0);
  }
}

// hexl's pressure averaging: hydrostatic stress moved between points at a
// constant volume-weighted mean leaves the forces unchanged.
TEST_F(SolidServices, HexlPressureAveraging) {
  box_element(kHexl, 1.0);
  build();
  move_nodes(affine);
  compute_dxi_dx_();
  compute_strain_();
  set_stress({1e6, 1e6, 1e6, 2e5, 0, 0});
  compute_internal_forces_();
  const std::vector<double> uniform(force(), force() + 3 * node_count());
  const SolidArrays a = solid_arrays_(kHexl);
  const double shift = 3e5 / a.volume[0];
  for (int i = 0; i < 3; ++i) {
    a.stress[i] += shift * 1.0;
    a.stress[6 + i] -= shift * a.volume[0] / a.volume[1];
  }
  compute_internal_forces_();
  for (int64_t i = 0; i < 3 * node_count(); ++i) EXPECT_NEAR(force()[i], uniform[i], 1e-6);
}

// Over the stretches met per point (here 0.75 to 1.2, any rotation) the
// polar decomposition recovers R and U to rounding.
TEST(SolidPolar, ModerateStretchesAreRecovered) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), stretch(0.75, 1.2);
  for (int n = 0; n < 300; ++n) {
    double axis[3] = {unit(rng), unit(rng), unit(rng)}, length;
    normalize_(axis, length);
    const double angle = 3.0 * unit(rng), c = std::cos(angle), s = std::sin(angle);
    double q[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double cross =
            (i == j) ? 0.0 : ((j == (i + 1) % 3) ? -axis[3 - i - j] : axis[3 - i - j]);
        q[i + 3 * j] = (i == j ? c : 0.0) + (1 - c) * axis[i] * axis[j] + s * cross;
      }
    // U from random principal stretches in a random frame (Q itself).
    const double l[3] = {stretch(rng), stretch(rng), n % 4 == 0 ? 1.0 : stretch(rng)};
    double u[9] = {}, f[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) u[i + 3 * j] += q[i + 3 * k] * l[k] * q[j + 3 * k];
    solid_kernels::mat_mul(q, u, f);
    double r[9], us[6], ui[6];
    polar_decomposition_(f, r, us, ui);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(r[i], q[i], 2e-15);
    const double full[6] = {u[0], u[4], u[8], u[3], u[7], u[6]};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(us[k], full[k], 2e-15);
    // U U^-1 = I
    const double a[9] = {us[0], us[3], us[5], us[3], us[1], us[4], us[5], us[4], us[2]};
    const double b[9] = {ui[0], ui[3], ui[5], ui[3], ui[1], ui[4], ui[5], ui[4], ui[2]};
    double prod[9];
    solid_kernels::mat_mul(a, b, prod);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(prod[i], i % 4 == 0 ? 1.0 : 0.0, 2e-15);
  }
}

// The strain increment of a point whose stretch was set from outside the
// strain stage (an initial state read from a state file sets U from its F):
// the previous inverse stretch is formed from that U, so the first increment
// of a further stretch is the trapezoidal one, (l1 - l0)(1/l0 + 1/l1)/2,
// for every class body, and a rigid rotation on top adds nothing.
TEST(PointStrainIncrement, PreviousInverseFollowsASetStretch) {
  for (double l0 : {1.5, 0.7, 1.0}) {
    for (double angle : {0.0, 0.3}) {
      const double l1 = l0 * (1.0 + 1e-3);
      double u[6] = {l0, 1.0, 1.0, 0.0, 0.0, 0.0};
      const double c = std::cos(angle), s = std::sin(angle);
      // F = Q diag(l1, 1, 1) with Q a rotation about z.
      const double f[9] = {c * l1, s * l1, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0};
      double r[9], deps[6];
      solid_kernels::point_strain_increment(f, r, u, deps);
      const double expected = (l1 - l0) * (1.0 / l0 + 1.0 / l1) / 2.0;
      EXPECT_NEAR(deps[0], expected, 1e-15) << l0 << " " << angle;
      for (int k = 1; k < 6; ++k) EXPECT_NEAR(deps[k], 0.0, 1e-16) << l0 << " " << k;
      EXPECT_NEAR(u[0], l1, 4e-16) << l0;
      EXPECT_NEAR(r[1], s, 4e-16) << l0;
    }
  }
}

// A point whose stretch collapsed in a direction (bounded from below by the
// smallest stretch): the next increment pairs that stretch with a finite
// inverse, so a point that stays collapsed gets a zero increment, and one
// that opens again a finite one. The collapsed direction lies along an axis
// or turned (where the adjugate of U has a zero or negative determinant).
TEST(PointStrainIncrement, CollapsedStretchGivesFiniteIncrements) {
  struct Case {
    const char* name;
    double n[3];  // the collapsed direction
  };
  const Case cases[] = {
      {"along x", {1, 0, 0}}, {"turned in a plane", {1, 1, 0}}, {"turned in space", {1, -2, 2}}};
  for (const Case& c : cases) {
    double n[3] = {c.n[0], c.n[1], c.n[2]}, length;
    normalize_(n, length);
    // F = I - n n^T: the direction n has no length left.
    double f[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) f[i + 3 * j] = (i == j ? 1.0 : 0.0) - n[i] * n[j];
    double u[6] = {1, 1, 1, 0, 0, 0}, r[9], deps[6];
    solid_kernels::point_strain_increment(f, r, u, deps);
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(std::isfinite(deps[k])) << c.name << " " << k;
    // Staying collapsed: no strain in the cycle.
    solid_kernels::point_strain_increment(f, r, u, deps);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(deps[k], 0.0) << c.name << " " << k;
    // Opening again to half the length along n: finite.
    double g[9];
    for (int i = 0; i < 9; ++i) g[i] = f[i];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) g[i + 3 * j] += 0.5 * n[i] * n[j];
    solid_kernels::point_strain_increment(g, r, u, deps);
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(std::isfinite(deps[k])) << c.name << " " << k;
    // n^T (deps with tensor shears) n: far beyond the ln 2 of a regular point.
    const double along = deps[0] * n[0] * n[0] + deps[1] * n[1] * n[1] + deps[2] * n[2] * n[2] +
                         deps[3] * n[0] * n[1] + deps[4] * n[1] * n[2] + deps[5] * n[0] * n[2];
    EXPECT_GT(along, 1e3) << c.name;
  }
}

// The inverse formed from a stretch: the adjugate where the stretch is
// regular (the same bits), the bounded principal inverse where it collapsed.
TEST(StretchInverse, RegularAndCollapsedStretches) {
  const double regular[6] = {1.2, 0.9, 1.05, 0.05, -0.02, 0.01};
  double a[6], b[6];
  numerics_detail::symmetric_inverse(regular, a);
  stretch_inverse_(regular, b);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(a[k], b[k]) << k;
  // Collapsed along n = (1, 1, 0) / sqrt 2: U = I - n n^T has determinant 0
  // (its adjugate over it is not a number). The inverse is finite: huge along
  // n (the collapsed stretch is rounding of U, bounded by kMinStretch), 1 in
  // the plane across n.
  const double collapsed[6] = {0.5, 0.5, 1.0, -0.5, 0.0, 0.0};
  double det = numerics_detail::symmetric_inverse(collapsed, a);
  EXPECT_EQ(det, 0.0);
  stretch_inverse_(collapsed, b);
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(std::isfinite(b[k])) << k;
  EXPECT_GT(0.5 * (b[0] + b[1]) + b[3], 1e12);         // n^T U^-1 n
  EXPECT_NEAR(0.5 * (b[0] + b[1]) - b[3], 1.0, 1e-6);  // m^T U^-1 m, m = (1, -1, 0) / sqrt 2
  EXPECT_NEAR(b[2], 1.0, 1e-12);
  EXPECT_EQ(b[4], 0.0);
  EXPECT_EQ(b[5], 0.0);
}

}  // namespace
