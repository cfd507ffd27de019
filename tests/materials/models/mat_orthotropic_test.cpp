// ORTHOTROPIC at one point against closed forms: the stiffness start-up,
// uniaxial stress along a and b, shear, hydrostatic strain, stress along x
// with the axes turned about z, the failure indices and their reductions,
// failure mode 1, the rate filter and objectivity under a rigid rotation.
#include "materials/models/mat_orthotropic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kEa = 140e9, kEb = 10e9, kGab = 5e9, kNu12 = 0.3, kNu23 = 0.4;
constexpr double kRho = 1550.0;
constexpr double kG23 = kEb / (2.0 * (1.0 + kNu23));

struct OrthoCard {
  double c = 0.0, tau = 0.0;
  double xt = 0.0, xc = 0.0, yt = 0.0, yc = 0.0, beta = 0.0, s = 0.0;
  double mode = 0.0, residual = 0.0;
};

Record ortho_record(const OrthoCard& k) {
  using namespace ortho_slot;
  Record r{};
  r[mat_slot::kDensity] = kRho;
  r[kE1] = kEa, r[kE2] = kEb, r[kG12] = kGab, r[kPr12] = kNu12, r[kPr23] = kNu23;
  r[kViscosity] = k.c, r[kFilterTime] = k.tau;
  r[kXt] = k.xt, r[kXc] = k.xc, r[kYt] = k.yt, r[kYc] = k.yc, r[kBeta] = k.beta, r[kS] = k.s;
  r[kErode] = k.mode, r[mat_slot::kFailureMode] = k.mode, r[kResidual] = k.residual;
  init_mat_orthotropic_cmat_(r.data());
  return r;
}

// A point whose axes are turned by angle (radians) about z.
PointState ortho_point(double angle = 0.0) {
  PointState p(ortho_hist::kCount);
  const double c = std::cos(angle), s = std::sin(angle);
  const double q[9] = {c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0};
  for (int i = 0; i < 9; ++i) p.hist[ortho_hist::kAxes + i] = q[i];
  return p;
}

struct Step {
  int32_t fail = 0;
  double bfac = -1.0;
};

// Sets the total strain (engineering shears) with that increment and updates.
Step strain_to(PointState& p, const Record& r, const double* strain, double dt = 1e-6) {
  double deps[6];
  for (int i = 0; i < 6; ++i) deps[i] = strain[i] - p.strain[i], p.strain[i] = strain[i];
  Step s;
  mat_orthotropic_point(p.strain, deps, p.stress, s.fail, p.hist.data(), r.data(), s.bfac, dt);
  return s;
}

// Engineering strain in material axes of a stress given in material axes
// (tensor shears), from the card's compliance.
void material_strain(const double* s, double* e) {
  e[0] = s[0] / kEa - kNu12 / kEa * (s[1] + s[2]);
  e[1] = -kNu12 / kEa * s[0] + s[1] / kEb - kNu23 / kEb * s[2];
  e[2] = -kNu12 / kEa * s[0] - kNu23 / kEb * s[1] + s[2] / kEb;
  e[3] = s[3] / kGab, e[4] = s[4] / kG23, e[5] = s[5] / kGab;
}

TEST(Orthotropic, RecordStartup) {
  const Record r = ortho_record(OrthoCard{});
  using namespace ortho_slot;
  for (int k : {kXt, kXc, kYt, kYc, kS}) EXPECT_EQ(r[k], 1e20) << k;
  const double s[3][3] = {{1 / kEa, -kNu12 / kEa, -kNu12 / kEa},
                          {-kNu12 / kEa, 1 / kEb, -kNu23 / kEb},
                          {-kNu12 / kEa, -kNu23 / kEb, 1 / kEb}};
  const double c[3][3] = {
      {r[kC11], r[kC12], r[kC12]}, {r[kC12], r[kC22], r[kC23]}, {r[kC12], r[kC23], r[kC22]}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 3; ++k) sum += c[i][k] * s[k][j];
      EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-14) << i << j;
    }
  EXPECT_EQ(r[kTwoG12], 2.0 * kGab);
  EXPECT_DOUBLE_EQ(r[kTwoG23], 2.0 * kG23);
  EXPECT_DOUBLE_EQ(init_mat_orthotropic_bulk(r.data()), kEa / (3.0 * (1.0 - 2.0 * kNu23)));
  OrthoCard viscous;
  viscous.c = 2e4;
  EXPECT_DOUBLE_EQ(init_mat_orthotropic_xi(ortho_record(viscous).data()),
                   2e4 / std::sqrt(2.0 * kEb * kRho));
  EXPECT_FALSE(axes_given(PointState(ortho_hist::kCount).hist.data() + ortho_hist::kAxes));
  EXPECT_TRUE(axes_given(ortho_point().hist.data() + ortho_hist::kAxes));
}

// One stress component in material axes: the strains of the compliance give
// back that stress alone (uniaxial along a: E1 and lateral -nu12; along b:
// E2, -nu23 on c, -nu12 E2/E1 on a; shears 2 G12 e_ab, 2 G23 e_bc, 2 G12
// e_ca; a hydrostatic strain gives sigma_aa = (C11 + 2 C12) eps).
struct PathCase {
  const char* name;
  double stress[6];  // material axes, tensor shears
};

class OrthoPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(OrthoPath, ClosedForm) {
  const PathCase c = GetParam();
  const Record r = ortho_record(OrthoCard{});
  PointState p = ortho_point();
  double e[6];
  material_strain(c.stress, e);
  strain_to(p, r, e);
  double scale = 0.0;
  for (double v : c.stress) scale = std::max(scale, std::fabs(v));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(p.stress[i], c.stress[i], 1e-10 * scale) << i;
}
INSTANTIATE_TEST_SUITE_P(Paths, OrthoPath,
                         ::testing::Values(PathCase{"a", {100e6, 0, 0, 0, 0, 0}},
                                           PathCase{"b", {0, 30e6, 0, 0, 0, 0}},
                                           PathCase{"ab", {0, 0, 0, 20e6, 0, 0}},
                                           PathCase{"bc", {0, 0, 0, 0, 15e6, 0}},
                                           PathCase{"ca", {0, 0, 0, 0, 0, -12e6}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Orthotropic, StrainRatiosOfUniaxialStress) {
  double e[6];
  const double sa[6] = {1e6, 0, 0, 0, 0, 0}, sb[6] = {0, 1e6, 0, 0, 0, 0};
  material_strain(sa, e);
  EXPECT_NEAR(e[1] / e[0], -kNu12, 1e-15);
  EXPECT_NEAR(e[2] / e[0], -kNu12, 1e-15);
  // The body gives these ratios back as the lateral strains of zero stress.
  const Record r = ortho_record(OrthoCard{});
  PointState p = ortho_point();
  const double along_b[6] = {-kNu12 * kEb / kEa * 1e-3, 1e-3, -kNu23 * 1e-3, 0, 0, 0};
  strain_to(p, r, along_b);
  EXPECT_NEAR(p.stress[0], 0.0, 1e-10 * kEb * 1e-3);
  EXPECT_NEAR(p.stress[2], 0.0, 1e-10 * kEb * 1e-3);
  EXPECT_NEAR(p.stress[1], kEb * 1e-3, 1e-10 * kEb * 1e-3);
  (void)sb;
}

TEST(Orthotropic, HydrostaticStrain) {
  const Record r = ortho_record(OrthoCard{});
  PointState p = ortho_point(0.4);
  const double eps = -1e-3;
  const double e[6] = {eps, eps, eps, 0, 0, 0};
  strain_to(p, r, e);
  using namespace ortho_slot;
  // Axes turned about z: sigma_zz is sigma_cc.
  const double scc = (r[kC12] + r[kC22] + r[kC23]) * eps;
  EXPECT_NEAR(p.stress[kZZ], scc, 1e-12 * std::fabs(scc));
  PointState q = ortho_point();
  strain_to(q, r, e);
  const double saa = (r[kC11] + 2.0 * r[kC12]) * eps;
  EXPECT_NEAR(q.stress[kXX], saa, 1e-12 * std::fabs(saa));
}

// Axes turned by theta about z, uniaxial stress along x: 1/Ex = cos^4/E1 +
// sin^4/E2 + (1/G12 - 2 nu12/E1) sin^2 cos^2.
class OrthoOffAxis : public ::testing::TestWithParam<double> {};

TEST_P(OrthoOffAxis, YoungsModulusAlongX) {
  const double theta = GetParam() * M_PI / 180.0;
  const Record r = ortho_record(OrthoCard{});
  PointState p = ortho_point(theta);
  const double* q = p.hist.data() + ortho_hist::kAxes;
  const double sigma = 50e6;
  const double global[6] = {sigma, 0, 0, 0, 0, 0};
  double local[6], e[6], et[6], eg[6];
  transform_tensor3_(global, q, local, 1);
  material_strain(local, e);
  for (int i = 0; i < 6; ++i) et[i] = i < 3 ? e[i] : 0.5 * e[i];
  transform_tensor3_(et, q, eg, 0);
  const double strain[6] = {eg[0], eg[1], eg[2], 2 * eg[3], 2 * eg[4], 2 * eg[5]};
  strain_to(p, r, strain);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(p.stress[i], global[i], 1e-10 * sigma) << i;
  const double c = std::cos(theta), s = std::sin(theta);
  const double ex = 1.0 / (std::pow(c, 4) / kEa + std::pow(s, 4) / kEb +
                           (1.0 / kGab - 2.0 * kNu12 / kEa) * s * s * c * c);
  EXPECT_NEAR(p.stress[0] / strain[0], ex, 1e-10 * ex);
}
INSTANTIATE_TEST_SUITE_P(Angles, OrthoOffAxis, ::testing::Values(0.0, 30.0, 90.0));

// Fibre tension: sigma_aa reaching Xt scales the whole stress by r; failure
// mode 1 also fails the element in that cycle, mode 0 does not.
class OrthoFibreBreak : public ::testing::TestWithParam<int> {};

TEST_P(OrthoFibreBreak, ReducedAndFailed) {
  OrthoCard card;
  card.xt = 0.99e9, card.residual = 0.1, card.mode = GetParam();
  const Record r = ortho_record(card);
  const Record plain = ortho_record(OrthoCard{});
  PointState p = ortho_point(), intact = ortho_point();
  int failed_at = 0;
  for (int k = 1; k <= 10; ++k) {
    const double sa = 0.125e9 * k;  // passes Xt at k = 8
    const double s[6] = {sa, 0, 0, 0, 0, 0};
    double e[6];
    material_strain(s, e);
    const Step step = strain_to(p, r, e);
    strain_to(intact, plain, e);
    const bool broken = k >= 8;
    EXPECT_NEAR(p.hist[ortho_hist::kFibreTension], std::min(1.0, (sa / 0.99e9) * (sa / 0.99e9)),
                1e-12);
    EXPECT_EQ(p.hist[ortho_hist::kLargest], p.hist[ortho_hist::kFibreTension]);
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(p.stress[i], (broken ? 0.1 : 1.0) * intact.stress[i], 1e-12 * sa)
          << k << " " << i;
    if (step.fail != 0 && failed_at == 0) failed_at = k;
  }
  EXPECT_EQ(failed_at, GetParam() == 1 ? 8 : 0);
}
INSTANTIATE_TEST_SUITE_P(Modes, OrthoFibreBreak, ::testing::Values(0, 1));

// The other indices and their reductions, on a fresh point each.
struct IndexCase {
  const char* name;
  double stress[6];  // material axes, tensor shears
  int slot;
  double index;
  double reduced[6];  // the stress after reduction with r = 0.25
};

class OrthoIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(OrthoIndex, IndexAndReduction) {
  const IndexCase c = GetParam();
  OrthoCard card;
  card.xt = 2e9, card.xc = 1e9, card.yt = 50e6, card.yc = 200e6, card.s = 80e6, card.beta = 1.0;
  card.residual = 0.25;
  const Record r = ortho_record(card);
  PointState p = ortho_point();
  double e[6];
  material_strain(c.stress, e);
  strain_to(p, r, e);
  EXPECT_NEAR(p.hist[c.slot], c.index, 1e-12) << c.name;
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(p.stress[i], c.reduced[i], 1e-6) << c.name << i;
}
// Matrix compression at sigma_bb = -150e6, tau = 40e6: ((Yc/2S)^2 - 1)
// sigma_bb/Yc + (sigma_bb/2S)^2 + (tau/S)^2.
constexpr double kMc = ((200.0 / 160.0) * (200.0 / 160.0) - 1.0) * (-150.0 / 200.0) +
                       (150.0 / 160.0) * (150.0 / 160.0) + 0.25;
INSTANTIATE_TEST_SUITE_P(
    Modes, OrthoIndex,
    ::testing::Values(
        // Pure shear below S: sigma_aa = 0 is no fibre tension, t is not added.
        IndexCase{
            "shear", {0, 0, 0, 40e6, 0, 0}, ortho_hist::kFibreTension, 0.0, {0, 0, 0, 40e6, 0, 0}},
        // A little fibre tension with the shear: (sigma_aa/Xt)^2 + |tau|/S.
        IndexCase{"tension_shear",
                  {0.2e9, 0, 0, 40e6, 0, 0},
                  ortho_hist::kFibreTension,
                  0.01 + 0.5,
                  {0.2e9, 0, 0, 40e6, 0, 0}},
        // Fibre compression at Xc: sigma_aa keeps the larger of itself and r
        // times itself (r sigma_aa, as it is negative), the shear is reduced.
        IndexCase{"fibre_compression",
                  {-1.2e9, 0, 0, 10e6, 0, 0},
                  ortho_hist::kFibreCompression,
                  1.0,
                  {-0.3e9, 0, 0, 2.5e6, 0, 0}},
        // Matrix tension past Yt: sigma_bb becomes r sigma_bb.
        IndexCase{"matrix_tension",
                  {0, 60e6, 0, 0, 0, 0},
                  ortho_hist::kMatrixTension,
                  1.0,
                  {0, 15e6, 0, 0, 0, 0}},
        // Matrix compression below its limit: index only.
        IndexCase{"matrix_compression",
                  {0, -150e6, 0, 40e6, 0, 0},
                  ortho_hist::kMatrixCompression,
                  kMc,
                  {0, -150e6, 0, 40e6, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Matrix compression past its limit: sigma_bb keeps min(sigma_bb, r sigma_bb),
// the compressive stress itself; the shear is reduced.
TEST(Orthotropic, MatrixCompressionKeepsTheCompressiveStress) {
  OrthoCard card;
  card.yc = 100e6, card.s = 80e6, card.residual = 0.25;
  const Record r = ortho_record(card);
  PointState p = ortho_point();
  const double s[6] = {0, -300e6, 0, 40e6, 0, 0};
  double e[6];
  material_strain(s, e);
  strain_to(p, r, e);
  EXPECT_EQ(p.hist[ortho_hist::kMatrixCompression], 1.0);
  EXPECT_NEAR(p.stress[kYY], -300e6, 1e-6);
  EXPECT_NEAR(p.stress[kXY], 10e6, 1e-6);
}

// The indices only grow: unloading keeps the reduction on the fresh stress.
TEST(Orthotropic, IndicesOnlyGrow) {
  OrthoCard card;
  card.yt = 50e6, card.residual = 0.5;
  const Record r = ortho_record(card);
  PointState p = ortho_point();
  for (double sb : {60e6, 20e6}) {
    const double s[6] = {0, sb, 0, 0, 0, 0};
    double e[6];
    material_strain(s, e);
    strain_to(p, r, e);
    EXPECT_EQ(p.hist[ortho_hist::kMatrixTension], 1.0);
    EXPECT_NEAR(p.stress[kYY], 0.5 * sb, 1e-6);
  }
}

// Rate filter: B = exp(-dt/tau), h <- B h + (1 - B) deps/dt per material
// component (tensor shears), sigma += c h; c = 0 gives B = 0 and leaves the
// rates alone; tau = 0 (or below) keeps no memory.
TEST(Orthotropic, ViscousStressFromTheFilteredRate) {
  const double dt = 1e-6;
  for (double tau : {0.0, -1e-6, 4e-6}) {
    OrthoCard card;
    card.c = 2e3, card.tau = tau;
    const Record r = ortho_record(card);
    const Record plain = ortho_record(OrthoCard{});
    PointState p = ortho_point(), q = ortho_point();
    const double b = tau > 0.0 ? std::exp(-dt / tau) : 0.0;
    double h[6] = {0, 0, 0, 0, 0, 0};
    for (int k = 1; k <= 3; ++k) {
      const double strain[6] = {1e-4 * k, -2e-5 * k * k, 3e-5 * k, 4e-5 * k, 0, -1e-5 * k};
      double deps[6];
      for (int i = 0; i < 6; ++i) deps[i] = strain[i] - p.strain[i];
      const Step s = strain_to(p, r, strain, dt);
      strain_to(q, plain, strain, dt);
      EXPECT_EQ(s.bfac, b);
      for (int i = 0; i < 6; ++i) {
        h[i] = b * h[i] + (1.0 - b) * (i < 3 ? 1.0 : 0.5) * deps[i] / dt;
        EXPECT_NEAR(p.hist[ortho_hist::kRate + i], h[i], 1e-9 * std::fabs(h[i]) + 1e-12);
        EXPECT_NEAR(p.stress[i], q.stress[i] + card.c * h[i], 1e-6 * std::fabs(q.stress[i]) + 1e-3)
            << tau << " " << k << " " << i;
      }
    }
  }
  OrthoCard plain;
  plain.tau = 1e-6;
  const Record r = ortho_record(plain);
  PointState p = ortho_point();
  const double strain[6] = {1e-4, 0, 0, 0, 0, 0};
  EXPECT_EQ(strain_to(p, r, strain).bfac, 0.0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.hist[ortho_hist::kRate + i], 0.0);
}

// Stretched past the matrix tension index and turned rigidly by 90 degrees:
// co-rotated stress and history unchanged, the global stress turned with
// the body.
TEST(Orthotropic, ObjectiveUnderRigidRotation) {
  OrthoCard card;
  card.yt = 20e6, card.s = 60e6, card.beta = 0.5, card.residual = 0.3, card.c = 50.0;
  card.tau = 1e-5;
  const Record r = ortho_record(card);
  Driven d(ortho_point(0.35));
  auto update = [&](PointState& p, const double* deps) {
    int32_t fail = 0;
    double bfac = 0.0;
    mat_orthotropic_point(p.strain, deps, p.stress, fail, p.hist.data(), r.data(), bfac, 1e-6);
  };
  const double stretch[9] = {1.004, 0.001, 0.0, 0.002, 1.006, 0.0, 0.0, 0.0, 0.999};
  const int steps = 50;
  for (int k = 1; k <= steps; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / steps;
    drive(d, f, update);
  }
  // Let the filtered rates settle at the held stretch.
  for (int k = 0; k < 400; ++k) drive(d, stretch, update);
  ASSERT_EQ(d.point.hist[ortho_hist::kMatrixTension], 1.0);
  const PointState held = d.point;
  double global0[6];
  transform_tensor3_(held.stress, d.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);
  double scale = 0.0;
  for (double v : held.stress) scale = std::max(scale, std::fabs(v));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < ortho_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * std::max(1.0, std::fabs(held.hist[i]))) << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
