// TOLVA / FUNCTION_HYPO point tests through a function hook with closed-form
// functions of the cells: the hardening function of "epsp" in uniaxial
// stress, the Hosford surface with m = 8 in uniaxial stress and pure shear,
// the default flow stress, the three kinds of state variable, the plastic
// compaction and its bounds, the failure-strain damage and its failure modes,
// adiabatic heating, a modulus function of T, the start-up temperature, and
// objectivity under a rigid rotation.
#include "materials/models/mat_function.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kE = 2e11, kNu = 0.3, kRho = 7850.0;
constexpr double kG = kE / (2.0 * (1.0 + kNu));
constexpr double kDt = 1e-6;
constexpr double kSigma0 = 300e6, kH = 2e9;

using Cells = FunctionCells;
using Function = std::function<double(const Cells&)>;

// Function records by index.
struct Functions {
  std::map<int32_t, Function> table;
  double operator()(int32_t index, const Cells& c) const { return table.at(index)(c); }
};

// No curves are named by these records.
struct NoCurves {
  double value(int32_t, double, const CurveState*) const {
    ADD_FAILURE() << "no curve expected";
    return 0.0;
  }
};

Record tolva_record() {
  Record r = elastic_constants(kRho, kE, kNu);
  r[function_slot::kExponent] = 2.0;
  return r;
}

struct Point {
  Record r;
  Functions fn;
  PointState p{function_hist::kCount};
  double t = 0.0;
  double bulk = 0.0;
  explicit Point(Record rec, Functions f = {}) : r(rec), fn(std::move(f)) {
    init_mat_function_temperature(r.data(), p.hist.data());
  }
  void update(PointState& q, const double* deps) {
    for (int i = 0; i < 6; ++i) q.strain[i] += deps[i];
    mat_function_point(q.strain, deps, q.stress, q.hist.data(), r.data(), q.counter, bulk, kDt, t,
                       fn, NoCurves{}, NoDamage{});
  }
  void step(const double* deps) {
    t += kDt;
    update(p, deps);
  }
  void uniaxial(double axial) {
    t += kDt;
    uniaxial_stress_step(p, axial, [&](PointState& q, const double* d) { update(q, d); });
  }
  double h(int k) const { return p.hist[k]; }
};

Functions linear_hardening() {
  Functions f;
  f.table[1] = [](const Cells& c) { return kSigma0 + kH * c.epsp; };
  return f;
}

TEST(Tolva, UniaxialStressFollowsTheHardeningFunction) {
  Record r = tolva_record();
  r[function_slot::kFlowFunctionFirst] = 1.0;
  Point pt(r, linear_hardening());
  int plastic = 0;
  for (int n = 0; n < 300; ++n) {
    pt.uniaxial(1e-4);
    const double sigma = pt.p.stress[kXX];
    const double eps_p = pt.p.strain[kXX] - sigma / kE;
    if (pt.h(function_hist::kPlasticStrain) == 0.0) {
      EXPECT_NEAR(sigma, kE * pt.p.strain[kXX], 1e-9 * kE * pt.p.strain[kXX]);
      continue;
    }
    ++plastic;
    EXPECT_NEAR(sigma, kSigma0 + kH * eps_p, 1e-4 * sigma) << n;
    EXPECT_NEAR(pt.h(function_hist::kPlasticStrain), eps_p, 1e-4 * sigma / kE + 1e-4 * eps_p) << n;
  }
  EXPECT_GT(plastic, 250);
  EXPECT_NEAR(pt.bulk, kE / (3.0 * (1.0 - 2.0 * kNu)), 1.0);
}

// m = 8: yield at sigma_y in uniaxial stress and at sigma_y / (2^7 + 1)^(1/8)
// in pure shear; m = 2 is von Mises (sigma_y / sqrt(3)).
TEST(Tolva, HosfordYieldInUniaxialStressAndPureShear) {
  for (int m : {2, 8}) {
    Record r = tolva_record();
    r[function_slot::kFlowFirst] = kSigma0;
    r[function_slot::kExponent] = m;
    Point axial(r);
    for (int n = 0; n < 40; ++n) axial.uniaxial(1e-4);
    ASSERT_GT(axial.h(function_hist::kPlasticStrain), 1e-3);
    EXPECT_NEAR(axial.p.stress[kXX], kSigma0, 1e-4 * kSigma0) << m;
    Point shear(r);
    const double deps[6] = {0, 0, 0, 2e-4, 0, 0};
    for (int n = 0; n < 40; ++n) shear.step(deps);
    ASSERT_GT(shear.h(function_hist::kPlasticStrain), 1e-3);
    const double tau = kSigma0 / std::pow(std::pow(2.0, m - 1) + 1.0, 1.0 / m);
    EXPECT_NEAR(shear.p.stress[kXY], tau, 1e-4 * tau) << m;
    EXPECT_NEAR(shear.h(function_hist::kEffectiveStress), kSigma0, 1e-4 * kSigma0);
  }
}

TEST(Tolva, FlowStressFieldsAllZeroYieldAtOne) {
  // A soft solid, so the trial stress lies near the surface.
  Record r = elastic_constants(kRho, 1e3, kNu);
  r[function_slot::kExponent] = 2.0;
  Point pt(r);
  const double deps[6] = {0, 0, 0, 1e-2, 0, 0};
  pt.step(deps);
  EXPECT_GT(pt.h(function_hist::kPlasticStrain), 0.0);
  EXPECT_NEAR(pt.h(function_hist::kEffectiveStress), 1.0, 1e-4);
}

TEST(Tolva, StateVariableKinds) {
  Record r = tolva_record();
  r[function_slot::kFlowFirst] = kSigma0;
  for (int k = 0; k < 3; ++k) r[function_slot::kStateFunctionFirst + k] = 5 + k;
  r[function_slot::kStateTypeFirst + 0] = 2.0;  // rate
  r[function_slot::kStateTypeFirst + 1] = 0.0;  // value
  r[function_slot::kStateTypeFirst + 2] = 1.0;  // frozen
  Functions f;
  const double a = 3.5;
  f.table[5] = [a](const Cells&) { return a; };
  f.table[6] = [](const Cells& c) { return 2.0 * c.t + c.hist[0]; };
  f.table[7] = [](const Cells&) { return 99.0; };
  Point pt(r, f);
  pt.p.hist[2] = 7.0;
  const double none[6] = {};
  for (int n = 1; n <= 20; ++n) {
    const double before = pt.h(0);
    pt.step(none);
    EXPECT_NEAR(pt.h(0), a * pt.t, 1e-12 * a * pt.t) << n;
    // Type 0 reads the cells of the previous step.
    EXPECT_NEAR(pt.h(1), 2.0 * pt.t + before, 1e-15) << n;
    EXPECT_EQ(pt.h(2), 7.0);
  }
}

// A flow stress rising with the pressure: compaction only with beta > 0, and
// within [evol_min, evol_max].
TEST(Tolva, PressureSensitivityAndCompactionBounds) {
  for (double beta : {0.0, 1.0}) {
    Record r = tolva_record();
    r[function_slot::kFlowFunctionFirst] = 1.0;
    r[function_slot::kBeta] = beta;
    r[function_slot::kCompactionMin] = -2e-4;
    r[function_slot::kCompactionMax] = 5e-4;
    Functions f;
    f.table[1] = [](const Cells& c) { return 100e6 + 0.5 * c.p; };
    Point pt(r, f);
    const double deps[6] = {-1e-4, -1e-4, -1e-4, 3e-4, 0, 0};
    double largest = 0.0;
    for (int n = 0; n < 60; ++n) {
      pt.step(deps);
      const double eps_c = pt.h(function_hist::kCompaction);
      EXPECT_GE(eps_c, -2e-4 - 1e-18);
      EXPECT_LE(eps_c, 5e-4 + 1e-18);
      largest = std::max(largest, eps_c);
    }
    ASSERT_GT(pt.h(function_hist::kPlasticStrain), 1e-3);
    if (beta == 0.0)
      EXPECT_EQ(largest, 0.0);
    else
      EXPECT_NEAR(largest, 5e-4, 1e-15);
  }
}

struct DamageCase {
  int mode;
  double eps_f;
};

// D2 = sum of deps_p / eps_f; mode 1 fails the point at D2 = 1, mode 2 only
// records D2 above 1 as splitting damage, mode 0 caps it.
TEST(Tolva, FailureStrainDamageModes) {
  for (const DamageCase& d : {DamageCase{0, 0.01}, DamageCase{1, 0.01}, DamageCase{2, 0.01}}) {
    Record r = tolva_record();
    r[function_slot::kFlowFirst] = kSigma0;
    r[function_slot::kDamageFunctionFirst] = 9.0;
    r[function_slot::kDamageFirst + 1] = 0.5;  // factor 2 a number
    r[function_slot::kErodeDamage2] = d.mode;
    Functions f;
    f.table[9] = [d](const Cells&) { return 2.0 * d.eps_f; };
    Point pt(r, f);
    const double deps[6] = {0, 0, 0, 4e-4, 0, 0};
    for (int n = 0; n < 200; ++n) {
      pt.step(deps);
      const double eps_p = pt.h(function_hist::kPlasticStrain);
      const double d2 = pt.h(function_hist::kDamage2);
      const double free = eps_p / d.eps_f;
      if (d.mode == 2) {
        EXPECT_NEAR(d2, free, 1e-9 * free) << n;
        EXPECT_EQ(pt.h(function_hist::kSplitDamage), d2);
        EXPECT_EQ(pt.p.counter, 0);
      } else {
        EXPECT_NEAR(d2, std::min(free, 1.0), 1e-9 * free) << n;
        EXPECT_EQ(pt.h(function_hist::kSplitDamage), 0.0);
        EXPECT_EQ(pt.p.counter > 0, d.mode == 1 && free >= 1.0) << n;
      }
      EXPECT_EQ(pt.h(function_hist::kDamage), d2);
    }
    ASSERT_GT(pt.h(function_hist::kPlasticStrain), 1.5 * d.eps_f);
  }
}

// The damage of the damage property through the damage hook: D1 grows with
// the plastic strain; failure mode 0 caps it at 1, mode 1 fails the point
// there and stops calling the hook, mode 2 only records it as splitting
// damage. The stress is never softened.
struct StrainDamage {
  int* calls;
  void operator()(const double*, double& damage, double& second, DamageInput& in) const {
    ++*calls;
    damage += in.plastic_increment / 0.01;
    EXPECT_EQ(second, 0.0);  // the failure-strain damage, not named here
  }
};

TEST(Tolva, DamagePropertyThroughTheHook) {
  for (int mode : {0, 1, 2}) {
    Record r = tolva_record();
    r[function_slot::kFlowFirst] = kSigma0;
    r[mat_slot::kDamageModel] = 5.0;
    r[mat_slot::kFailureMode] = mode;
    PointState p(function_hist::kCount);
    init_mat_function_temperature(r.data(), p.hist.data());
    int calls = 0;
    const double deps[6] = {0, 0, 0, 4e-4, 0, 0};
    double bulk = 0.0;
    for (int n = 1; n <= 100; ++n) {
      for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
      mat_function_point(p.strain, deps, p.stress, p.hist.data(), r.data(), p.counter, bulk, kDt,
                         n * kDt, Functions{}, NoCurves{}, StrainDamage{&calls});
    }
    const double eps_p = p.hist[function_hist::kPlasticStrain];
    ASSERT_GT(eps_p, 0.02);
    const double d1 = p.hist[function_hist::kDamage1];
    EXPECT_NEAR(p.stress[kXY], kSigma0 / std::sqrt(3.0), 1e-4 * kSigma0) << mode;
    if (mode == 2) {
      EXPECT_NEAR(d1, eps_p / 0.01, 1e-9 * d1);
      EXPECT_EQ(p.hist[function_hist::kSplitDamage], d1);
      EXPECT_EQ(p.counter, 0);
      EXPECT_EQ(calls, 100);
    } else {
      EXPECT_EQ(d1, 1.0) << mode;
      EXPECT_LT(calls, 100) << mode;
      EXPECT_EQ(p.counter > 0, mode == 1) << mode;
    }
    EXPECT_EQ(p.hist[function_hist::kDamage], d1);
  }
}

// A failure strain below 1e-9 (or not a number) counts as 1e-9.
TEST(Tolva, FailureStrainFloor) {
  for (double value : {0.0, -1.0, std::nan("")}) {
    Record r = tolva_record();
    r[function_slot::kFlowFirst] = kSigma0;
    r[function_slot::kDamageFunctionFirst] = 9.0;
    r[function_slot::kErodeDamage2] = 2.0;
    Functions f;
    f.table[9] = [value](const Cells&) { return value; };
    Point pt(r, f);
    const double deps[6] = {0, 0, 0, 4e-3, 0, 0};
    pt.step(deps);
    const double eps_p = pt.h(function_hist::kPlasticStrain);
    ASSERT_GT(eps_p, 0.0);
    EXPECT_NEAR(pt.h(function_hist::kDamage2), eps_p / 1e-9, 1e-9 * eps_p / 1e-9);
  }
}

TEST(Tolva, StateVariableDamage) {
  Record r = tolva_record();
  r[function_slot::kFlowFirst] = kSigma0;
  r[function_slot::kStateFunctionFirst + 1] = 4.0;
  r[function_slot::kStateTypeFirst + 1] = 2.0;
  r[function_slot::kDamage3History] = 2.0;
  r[function_slot::kErodeDamage3] = 1.0;
  Functions f;
  f.table[4] = [](const Cells&) { return 0.125 / kDt; };  // hist(2) grows by 1/8 a step
  Point pt(r, f);
  const double none[6] = {};
  for (int n = 1; n <= 10; ++n) {
    pt.step(none);
    EXPECT_NEAR(pt.h(function_hist::kDamage3), std::min(0.125 * n, 1.0), 1e-12) << n;
    EXPECT_EQ(pt.p.counter > 0, n >= 8) << n;
  }
}

TEST(Tolva, AdiabaticHeating) {
  Record r = tolva_record();
  r[function_slot::kFlowFirst] = kSigma0;
  r[mat_slot::kHeatCapacity] = 450.0;
  r[mat_slot::kPlasticWorkConversion] = 0.9;
  r[mat_slot::kReferenceTemperature] = 293.0;
  Point pt(r);
  EXPECT_EQ(pt.h(function_hist::kTemperature), 293.0);
  const double deps[6] = {0, 0, 0, 4e-4, 0, 0};
  for (int n = 0; n < 100; ++n) pt.step(deps);
  const double eps_p = pt.h(function_hist::kPlasticStrain);
  ASSERT_GT(eps_p, 0.01);
  const double rise = 0.9 * kSigma0 * eps_p / (450.0 * kRho);
  EXPECT_NEAR(pt.h(function_hist::kTemperature) - 293.0, rise, 1e-4 * rise);
}

// The deviator is kept as elastic strain: E(T) rescales it with G.
TEST(Tolva, ModulusFunctionOfTemperatureRescalesTheDeviator) {
  Record r = tolva_record();
  r[function_slot::kFlowFirst] = 1e12;
  r[function_slot::kYoungFunction] = 2.0;
  r[mat_slot::kReferenceTemperature] = 293.0;
  Functions f;
  f.table[2] = [](const Cells& c) { return kE * (1.0 - (c.temperature - 293.0) / 1000.0); };
  Point pt(r, f);
  const double deps[6] = {1e-4, -5e-5, -5e-5, 2e-4, 0, 1e-4};
  pt.step(deps);
  const PointState cold = pt.p;
  pt.p.hist[function_hist::kTemperature] = 493.0;
  const double none[6] = {};
  pt.step(none);
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(pt.p.stress[i], 0.8 * cold.stress[i], 1e-12 * kE * 1e-4);
  const double m0 = (cold.stress[0] + cold.stress[1] + cold.stress[2]) / 3.0;
  const double m1 = (pt.p.stress[0] + pt.p.stress[1] + pt.p.stress[2]) / 3.0;
  EXPECT_NEAR(m1, 0.8 * m0, 1e-9 * std::fabs(m0));
}

// No initial temperature: the point starts at the reference temperature and
// an undeformed point carries no thermal pressure.
TEST(Tolva, UndeformedPointWithoutInitialTemperatureIsFree) {
  Record r = tolva_record();
  r[function_slot::kFlowFirst] = kSigma0;
  r[mat_slot::kHeatExpansion] = 3.6e-5;
  r[mat_slot::kReferenceTemperature] = 293.0;
  Point pt(r);
  EXPECT_EQ(pt.h(function_hist::kTemperature), 293.0);
  const double none[6] = {};
  pt.step(none);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pt.p.stress[i], 0.0) << i;
  PointState warm(function_hist::kCount);
  warm.hist[function_hist::kTemperature] = 350.0;
  init_mat_function_temperature(r.data(), warm.hist.data());
  EXPECT_EQ(warm.hist[function_hist::kTemperature], 350.0);
}

TEST(Tolva, RecordStartupExponentAndRateStates) {
  Record r = tolva_record();
  r[function_slot::kExponent] = 0.0;
  r[function_slot::kStateFunctionFirst + 0] = 3.0;
  r[function_slot::kStateFunctionFirst + 1] = 4.0;
  r[function_slot::kStateTypeFirst + 1] = 1.0;
  init_mat_function_cmat_point(r.data(), [](int32_t index) { return index == 3 ? 1 : 0; });
  EXPECT_EQ(r[function_slot::kExponent], 2.0);
  EXPECT_EQ(r[function_slot::kStateTypeFirst + 0], 2.0);
  EXPECT_EQ(r[function_slot::kStateTypeFirst + 1], 1.0);
}

// Loaded past yield (then unloaded a little, inside the surface), turned
// rigidly by 90 degrees: co-rotated stress and history unchanged, the global
// stress turned with the body.
TEST(Tolva, ObjectiveUnderRigidRotation) {
  Record r = tolva_record();
  r[function_slot::kFlowFunctionFirst] = 1.0;
  Point pt(r, linear_hardening());
  Driven d(pt.p);
  auto update = [&](PointState& q, const double* deps) {
    double bulk = 0.0;
    mat_function_point(q.strain, deps, q.stress, q.hist.data(), r.data(), q.counter, bulk, kDt, 0.0,
                       pt.fn, NoCurves{}, NoDamage{});
  };
  const double stretch[9] = {1.01, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
  const double back[9] = {1.0095, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  drive(d, back, update);
  ASSERT_GT(d.point.hist[function_hist::kPlasticStrain], 1e-3);
  const PointState held = d.point;
  double global0[6];
  transform_tensor3_(held.stress, d.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, back, update, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  double strain_size = 0.0;  // of the elastic deviatoric strain
  for (int i = 0; i < 6; ++i)
    strain_size =
        std::max(strain_size, std::fabs(held.hist[function_hist::kElasticStrainFirst + i]));
  for (int i = 0; i < function_hist::kCount; ++i) {
    const bool strain =
        i >= function_hist::kElasticStrainFirst && i < function_hist::kElasticStrainFirst + 6;
    const double size = strain ? strain_size : std::fabs(held.hist[i]);
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * size) << i;
  }
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
