// COMPOSITE_DAMAGE at one point against closed forms: the undamaged and
// damaged stiffness against the compliance, the material axes of the
// start-up, the undamaged paths, the fibre softening in tension, the
// friction-raised matrix strength, the failure rules and objectivity under a
// rigid rotation.
#include "materials/models/mat_composite_damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

// Every strength defaults to 0, which the start-up turns into a bound that is not reached:
// StartupState expects 1e20 in eight slots for this card. A test therefore switches on just the
// modes whose strengths it sets. The moduli are in Pa and alpha and phic in degrees.
struct DamageCard {
  double e1 = 60e9, e2 = 15e9, e3 = 12e9;
  double nu21 = 0.08, nu31 = 0.06, nu32 = 0.3;
  double g12 = 5e9, g23 = 4e9, g13 = 4.5e9;
  double xt = 0, xc = 0, yt = 0, yc = 0, zc = 0, sfs = 0, s12 = 0, s23 = 0, sffc = 0;
  double phic = 0, elim = 0, omax = 1, ecrh = 0, eexp = 0, am[4] = {2, 2, 2, 2}, erode = 0;
  double x0[3] = {0, 0, 0}, n[3] = {1, 0, 0}, alpha = 0;
};

// The start-up runs last because it works on the filled slots and rewrites some of them in place.
// Read the record, not the card, for what the model sees.
Record damage_record(const DamageCard& k) {
  using namespace cdamage_slot;
  Record r{};
  r[mat_slot::kDensity] = 1600;
  r[kE1] = k.e1, r[kE2] = k.e2, r[kE3] = k.e3;
  r[kNu21] = k.nu21, r[kNu31] = k.nu31, r[kNu32] = k.nu32;
  r[kG12] = k.g12, r[kG23] = k.g23, r[kG13] = k.g13;
  r[kXt] = k.xt, r[kXc] = k.xc, r[kYt] = k.yt, r[kYc] = k.yc, r[kZc] = k.zc;
  r[kSfs] = k.sfs, r[kS12] = k.s12, r[kS23] = k.s23, r[kSffc] = k.sffc;
  r[kPhic] = k.phic, r[kElim] = k.elim, r[kOmax] = k.omax, r[kEcrh] = k.ecrh, r[kEexp] = k.eexp;
  // The four exponents take consecutive slots from kAm1, so the order of am is the order of the
  // modes; am[0] is the one for fibre tension.
  for (int i = 0; i < 4; ++i) r[kAm1 + i] = k.am[i];
  r[kErode] = k.erode, r[kAngle] = k.alpha;
  for (int i = 0; i < 3; ++i) r[kOrigin + i] = k.x0[i], r[kDirection + i] = k.n[i];
  init_mat_composite_damage_cmat_(r.data());
  return r;
}

// Without corners the axes follow n instead of a hexahedron face. With the default n along x the
// material axes lie on the global ones, so tests can write strains by component. An axis pointing
// the other way flips a shear strain and its stress alike and does not show.
PointState damage_point(const Record& r, const double* corners = nullptr) {
  PointState p(cdamage_hist::kCount);
  init_mat_composite_damage_point(r.data(), p.hist.data(), corners);
  return p;
}

// Strains are totals and the shears are engineering strains. The point keeps strain, stress and
// history between calls, so repeated calls trace a path. The volume is measured against a
// reference of 1.0, which makes it V/V0 directly. The returned flag belongs to this call alone.
int32_t strain_to(PointState& p, const Record& r, const double* strain, double volume = 1.0) {
  double deps[6];
  // The increment must be taken before the stored total is overwritten; the other way round it
  // would be zero.
  for (int i = 0; i < 6; ++i) deps[i] = strain[i] - p.strain[i], p.strain[i] = strain[i];
  int32_t fail = 0;
  mat_composite_damage_point(p.strain, deps, p.stress, fail, p.hist.data(), r.data(), volume, 1.0);
  return fail;
}

// Compliance with retained factors x, y, z on the diagonal.
void compliance(const DamageCard& k, double x, double y, double z, double s[3][3]) {
  // Damage divides the diagonal only and the Poisson terms keep their undamaged values: x = 0.5
  // gives 1/(30e9) in the first entry and leaves -nu21/E2 as it was. A factor of 0 would divide by
  // zero, so the fully damaged state can't be checked through this matrix.
  const double a[3][3] = {{1 / (x * k.e1), -k.nu21 / k.e2, -k.nu31 / k.e3},
                          {-k.nu21 / k.e2, 1 / (y * k.e2), -k.nu32 / k.e3},
                          {-k.nu31 / k.e3, -k.nu32 / k.e3, 1 / (z * k.e3)}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s[i][j] = a[i][j];
}

// C S = I undamaged and for damages in (0, 1); at 1 the stiffness is finite.
TEST(CompositeDamage, StiffnessAgainstCompliance) {
  const DamageCard k;
  const Record r = damage_record(k);
  const std::array<double, 3> cases[] = {
      {1, 1, 1}, {0.5, 1, 1}, {0.3, 0.7, 0.9}, {0.05, 0.2, 0.6}, {1e-3, 1, 0.4}};
  for (const auto& f : cases) {
    double c[6], s[3][3];
    // The factors are the retained parts, not the damages: 0.05 stands for a damage of 0.95.
    composite_damage_stiffness(r.data(), f[0], f[1], f[2], c);
    compliance(k, f[0], f[1], f[2], s);
    // The six stiffness values are stored as 11, 22, 33, 12, 23, 31; the symmetric matrix is
    // unfolded here for the product.
    const double cm[3][3] = {{c[0], c[3], c[5]}, {c[3], c[1], c[4]}, {c[5], c[4], c[2]}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double sum = 0.0;
        for (int m = 0; m < 3; ++m) sum += cm[i][m] * s[m][j];
        EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12) << f[0] << f[1] << f[2] << i << j;
      }
  }
  // With nothing retained there is no compliance to compare with, so only finite values are asked
  // for. With the fibre direction alone lost, C11 must be exactly 0.
  double c[6];
  composite_damage_stiffness(r.data(), 0.0, 0.0, 0.0, c);
  for (double v : c) EXPECT_TRUE(std::isfinite(v));
  composite_damage_stiffness(r.data(), 0.0, 1.0, 1.0, c);
  EXPECT_EQ(c[0], 0.0);
  for (double v : c) EXPECT_TRUE(std::isfinite(v));
}

TEST(CompositeDamage, StartupState) {
  const DamageCard k;
  const Record r = damage_record(k);
  // Plain indices instead of the slot names pin the layout as well as the values, so moving a slot
  // breaks this test. Slot 16 is not in the list.
  for (int s : {12, 13, 14, 15, 17, 18, 19, 20}) EXPECT_EQ(r[s], 1e20) << s;
  const PointState p = damage_point(r);
  for (int i : {13, 14, 15, 17, 18, 19}) EXPECT_EQ(p.hist[i], 1.0) << i;
  for (int i = 20; i < 26; ++i) EXPECT_EQ(p.hist[i], 0.0) << i;
  // These entries must start as copies of the stiffness-related entries at 30 to 32, not as zeros.
  EXPECT_EQ(p.hist[53], p.hist[30]);
  EXPECT_EQ(p.hist[55], p.hist[31]);
  EXPECT_EQ(p.hist[56], p.hist[32]);
  EXPECT_EQ(p.hist[36], k.g12);
  EXPECT_EQ(p.hist[38], k.g13);
}

// Axes: on a hexahedron a in the largest face turned by alpha, c = -m; n
// along m and other families: a = n, b perpendicular, c = a x b.
struct AxesCase {
  // n need not have unit length and alpha is in degrees. Only a and c are expected values; b
  // follows from the cross product check.
  const char* name;
  bool hexahedron;
  double n[3], x0[3], alpha;
  double a[3], c[3];
};

class CompositeDamageAxes : public ::testing::TestWithParam<AxesCase> {};

TEST_P(CompositeDamageAxes, RightHandedFrame) {
  const AxesCase t = GetParam();
  DamageCard k;
  for (int i = 0; i < 3; ++i) k.n[i] = t.n[i], k.x0[i] = t.x0[i];
  k.alpha = t.alpha;
  const Record r = damage_record(k);
  // Flat box: the largest faces are normal to z.
  const double corners[24] = {0, 0, 0,   2, 0, 0,   2, 2, 0,   0, 2, 0,
                              0, 0, 0.5, 2, 0, 0.5, 2, 2, 0.5, 0, 2, 0.5};
  double q[9];
  // The frame comes back as a, b, c in consecutive triples. Null corners select the path for the
  // other element families.
  composite_damage_axes(r.data(), t.hexahedron ? corners : nullptr, q);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(q[i], t.a[i], 1e-12) << t.name << " a" << i;
    EXPECT_NEAR(q[6 + i], t.c[i], 1e-12) << t.name << " c" << i;
  }
  // Three unit lengths together with a x b = c also prove the right angles, since |a x b| is the
  // sine of the angle between a and b.
  double axb[3];
  cross_(q, q + 3, axb);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(axb[i], q[6 + i], 1e-12) << t.name;
  for (int k2 = 0; k2 < 3; ++k2) EXPECT_NEAR(dot_(q + 3 * k2, q + 3 * k2), 1.0, 1e-12);
}
const double kC30 = std::cos(30 * kCardDegree), kS30 = std::sin(30 * kCardDegree);
// In hex_30, m = +z and n x m = -y, so a = cos 30 n + sin 30 (n x m) = (kC30, -kS30, 0). In
// hex_30_above n has a z part that must be dropped before the turn. tetrahedron_x has alpha = 30
// and still expects a = n: the angle acts on hexahedra only.
INSTANTIATE_TEST_SUITE_P(
    Frames, CompositeDamageAxes,
    ::testing::Values(
        // x0 below the box: m = +z, n x m = -y, c = -z.
        AxesCase{"hex_0", true, {1, 0, 0}, {1, 1, -5}, 0.0, {1, 0, 0}, {0, 0, -1}},
        AxesCase{"hex_30", true, {1, 0, 0}, {1, 1, -5}, 30.0, {kC30, -kS30, 0}, {0, 0, -1}},
        // x0 above: m = -z, c = +z.
        AxesCase{"hex_30_above", true, {2, 0, 1}, {1, 1, 5}, 30.0, {kC30, kS30, 0}, {0, 0, 1}},
        AxesCase{"hex_along_normal", true, {0, 0, 3}, {1, 1, 5}, 0.0, {0, 0, 1}, {0, -1, 0}},
        AxesCase{"tetrahedron_x", false, {3, 0, 0}, {0, 0, 0}, 30.0, {1, 0, 0}, {0, 0, -1}},
        AxesCase{"tetrahedron_z", false, {0, 0, 2}, {0, 0, 0}, 0.0, {0, 0, 1}, {0, -1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Undamaged paths: the stress is the orthotropic response C eps of the
// start-up stiffness, with the card's compliance giving back one stress.
class CompositeDamagePath : public ::testing::TestWithParam<int> {};

TEST_P(CompositeDamagePath, OrthotropicResponse) {
  const DamageCard k;
  const Record r = damage_record(k);
  PointState p = damage_point(r);
  double s[6] = {0, 0, 0, 0, 0, 0};
  // For component 0 the strains are 5e-4, -1.6e-4 and -1.5e-4. The lateral strains must cancel the
  // coupling terms exactly, so the five zero stresses test the Poisson terms too.
  s[GetParam()] = 30e6;
  double c[3][3];
  compliance(k, 1, 1, 1, c);
  const double shear[3] = {k.g12, k.g23, k.g13};
  double e[6];
  for (int i = 0; i < 3; ++i) e[i] = c[i][0] * s[0] + c[i][1] * s[1] + c[i][2] * s[2];
  for (int i = 3; i < 6; ++i) e[i] = s[i] / shear[i - 3];
  strain_to(p, r, e);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(p.stress[i], s[i], 1e-10 * 30e6) << i;
}
INSTANTIATE_TEST_SUITE_P(Components, CompositeDamagePath, ::testing::Range(0, 6));

TEST(CompositeDamage, Hydrostatic) {
  const Record r = damage_record(DamageCard{});
  PointState p = damage_point(r);
  const double eps = -1e-3;
  strain_to(p, r, std::array<double, 6>{eps, eps, eps, 0, 0, 0}.data());
  // The expected stress uses the stiffness held in the history, so this checks the product only;
  // the stiffness itself is checked against the compliance above.
  const double* c = p.hist.data() + cdamage_hist::kStiffness;
  const double expected[3] = {(c[0] + c[3] + c[5]) * eps, (c[3] + c[1] + c[4]) * eps,
                              (c[5] + c[4] + c[2]) * eps};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.stress[i], expected[i], 1e-12 * 1e8) << i;
}

// Tension along a: sigma = E1 eps exp((1 - r^m)/m), r = E1 eps / xt, and
// 1 - 1/r for m = 0.
class CompositeDamageTension : public ::testing::TestWithParam<double> {};

TEST_P(CompositeDamageTension, FibreSoftening) {
  DamageCard k;
  // Without Poisson coupling the stress along a is the retained part times E1 eps, which is what
  // makes the closed form hold.
  k.nu21 = k.nu31 = k.nu32 = 0.0;
  k.xt = 600e6, k.am[0] = GetParam();
  const Record r = damage_record(k);
  PointState p = damage_point(r);
  // The index starts at 1 and never falls, so the factor is exactly 1 up to the strength, reached
  // at eps = 0.01 (n = 100).
  double r_max = 1.0;
  for (int n = 1; n <= 300; ++n) {
    const double eps = 1e-4 * n;
    strain_to(p, r, std::array<double, 6>{eps, 0, 0, 0, 0, 0}.data());
    r_max = std::max(r_max, k.e1 * eps / k.xt);
    const double m = k.am[0];
    // m = 0 is the limit of the exponential, since (1 - r^m)/m tends to -ln r; it needs its own
    // branch to avoid dividing by zero. At eps = 0.02, r = 2: m = 2 leaves exp(-1.5) = 0.223 of
    // 1200 MPa, while m = 0 leaves half and holds the stress at xt.
    const double factor = m == 0.0 ? 1.0 / r_max : std::exp((1.0 - std::pow(r_max, m)) / m);
    EXPECT_NEAR(p.stress[0], k.e1 * eps * factor, 1e-10 * k.e1 * eps) << n;
  }
}
INSTANTIATE_TEST_SUITE_P(Exponents, CompositeDamageTension, ::testing::Values(2.0, 0.7, 0.0));

// Fibre compression: the mode damage is held to 1 - sffc/r2 while the
// fibres are compressed.
TEST(CompositeDamage, ResidualFibreCompressionLimitsTheDamage) {
  DamageCard k;
  k.nu21 = k.nu31 = k.nu32 = 0.0;
  k.xc = 100e6, k.sffc = 1.2;
  const Record r = damage_record(k);
  PointState p = damage_point(r);
  strain_to(p, r, std::array<double, 6>{-4e-3, 0, 0, 0, 0, 0}.data());
  // r2 = 240/100 = 2.4, so the damage is held to 1 - 1.2/2.4 = 0.5 and the stress to -120 MPa. The
  // exponential law with m = 2 would give about 0.91.
  const double r2 = k.e1 * 4e-3 / k.xc;
  EXPECT_NEAR(p.hist[cdamage_hist::kFibreCompression], r2, 1e-12);
  EXPECT_NEAR(p.hist[cdamage_hist::kDamage], 1.0 - k.sffc / r2, 1e-12);
  EXPECT_NEAR(p.stress[0], (k.sffc / r2) * k.e1 * -4e-3, 1e-9 * k.e1 * 4e-3);
}

// Transverse compression raises the matrix shear strength by tan(phi)
// <-sigma_b>.
TEST(CompositeDamage, FrictionRaisesTheMatrixShearStrength) {
  DamageCard k;
  k.nu21 = k.nu31 = k.nu32 = 0.0;
  k.s12 = 40e6, k.phic = 30.0;
  const Record r = damage_record(k);
  PointState p = damage_point(r);
  const double eb = -2e-3, gamma = 2e-2;
  strain_to(p, r, std::array<double, 6>{0, eb, 0, gamma, 0, 0}.data());
  // The normal stress of 30 MPa adds 17.3 MPa to the strength of 40 MPa: the index is 100/57.3 =
  // 1.74 instead of 2.5. Keep the short pi: more digits would shift the index by about 7e-10, well
  // over the tolerance.
  const double tau_f = std::tan(30 * 3.14159265 / 180.0) * k.e2 * 2e-3;
  EXPECT_NEAR(p.hist[cdamage_hist::kMatrix], k.g12 * gamma / (k.s12 + tau_f), 1e-12);
}

// Element failure: V/V0 below ecrh or above eexp (eexp = 0 off), the fibre
// strain past elim once wa reached omax (only with omax > 0); erode (to the
// nearest integer) 2 only marks the point.
struct FailCase {
  const char* name;
  double ecrh, eexp, omax, elim, xt, strain, volume, erode;
  int32_t fail;
  double mark;
};

class CompositeDamageFail : public ::testing::TestWithParam<FailCase> {};

TEST_P(CompositeDamageFail, Rules) {
  const FailCase c = GetParam();
  DamageCard k;
  k.ecrh = c.ecrh, k.eexp = c.eexp, k.omax = c.omax, k.elim = c.elim, k.xt = c.xt;
  k.erode = c.erode;
  const Record r = damage_record(k);
  PointState p = damage_point(r);
  // One step is enough, as the index reads the current strain. With xt = 100 MPa a strain of 0.05
  // gives an index of about 30, so the damage reaches omax = 0.5 at once and elim alone decides.
  const int32_t fail =
      strain_to(p, r, std::array<double, 6>{c.strain, 0, 0, 0, 0, 0}.data(), c.volume);
  EXPECT_EQ(fail, c.fail) << c.name;
  EXPECT_EQ(p.hist[cdamage_hist::kMark], c.mark) << c.name;
}
// A marked point reports fail = 0 and mark = 1, a failed one the reverse, so the two outcomes
// exclude each other. An erode of 1.5 rounds to 2 and marks, 1.4 rounds to 1 and fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompositeDamageFail,
    ::testing::Values(FailCase{"intact", 0.5, 1.5, 1.0, 0.01, 0, 1e-3, 1.0, 0, 0, 0},
                      FailCase{"below_ecrh", 0.5, 1.5, 1.0, 0.01, 0, 1e-3, 0.4, 0, 1, 0},
                      FailCase{"above_eexp", 0.5, 1.5, 1.0, 0.01, 0, 1e-3, 1.6, 0, 1, 0},
                      FailCase{"eexp_off", 0.0, 0.0, 1.0, 0.01, 0, 1e-3, 1.6, 0, 0, 0},
                      FailCase{"marked", 0.5, 1.5, 1.0, 0.01, 0, 1e-3, 1.6, 2, 0, 1},
                      FailCase{"marked_below_ecrh", 0.5, 1.5, 1.0, 0.01, 0, 1e-3, 0.4, 2, 0, 1},
                      FailCase{"erode_rounded_up", 0.5, 1.5, 1.0, 0.01, 0, 1e-3, 1.6, 1.5, 0, 1},
                      FailCase{"erode_rounded_down", 0.5, 1.5, 1.0, 0.01, 0, 1e-3, 1.6, 1.4, 1, 0},
                      FailCase{"fibre_exhausted", 0.0, 0.0, 0.5, 0.01, 100e6, 0.05, 1.0, 0, 1, 0},
                      FailCase{"below_elim", 0.0, 0.0, 0.5, 0.1, 100e6, 0.05, 1.0, 0, 0, 0},
                      FailCase{"omax_zero", 0.0, 0.0, 0.0, 0.0, 100e6, 0.05, 1.0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Damaged, then turned rigidly by 90 degrees: co-rotated stress and history
// unchanged, the global stress turned with the body.
TEST(CompositeDamage, ObjectiveUnderRigidRotation) {
  DamageCard k;
  k.xt = 150e6, k.yt = 40e6, k.s12 = 30e6, k.sfs = 200e6, k.omax = 0.8;
  // The fibres lie oblique to the global axes, so an update that mixed up the two frames would
  // show.
  k.n[0] = 0.8, k.n[1] = 0.6, k.n[2] = 0.0;
  const Record r = damage_record(k);
  Driven d(damage_point(r));
  auto update = [&](PointState& q, const double* deps) {
    int32_t fail = 0;
    mat_composite_damage_point(q.strain, deps, q.stress, fail, q.hist.data(), r.data(), 1.0, 1.0);
  };
  const double stretch[9] = {1.004, 0.001, 0.0, 0.002, 1.005, 0.0, 0.0, 0.0, 0.999};
  const int steps = 50;
  for (int n = 1; n <= steps; ++n) {
    // Linear ramp from the identity to the full stretch; i % 4 == 0 picks the diagonal of the 3 x
    // 3 matrix. Halfway, f[0] is 1.002.
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + n * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / steps;
    drive(d, f, update);
  }
  // Without damage the comparison below would say nothing about the damaged state, so the test
  // stops here.
  ASSERT_GT(d.point.hist[cdamage_hist::kDamage], 0.0);
  const PointState held = d.point;
  double global0[6];
  transform_tensor3_(held.stress, d.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);
  double scale = 0.0;
  for (double v : held.stress) scale = std::max(scale, std::fabs(v));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  // Small entries such as damages are compared absolutely and large ones such as moduli relative
  // to their size.
  for (int i = 0; i < cdamage_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * std::max(1.0, std::fabs(held.hist[i]))) << i;
  // The new stress goes to global axes with the rotation after the turn, the old global stress is
  // turned directly; both routes must agree.
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
