// Creep material at one point against closed forms: the creep rate under a
// held uniaxial stress, relaxation of a held strain, power-law plasticity
// without creep, constants from curves of the temperature, the thermal
// pressure of the start-up, the damage that never removes stress and
// objectivity under a rigid rotation while creeping.
#include "materials/models/mat_creep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kE = 200e9, kNu = 0.3, kRho = 7850.0;

struct CreepCard {
  double a = 300e6, b = 500e6, n = 0.4, c0 = 3.0, c1 = 4e9, c2 = 0.0, c3 = 0.0, d = 0.0;
};

Record creep_record(const CreepCard& k) {
  using namespace creep_slot;
  Record r = elastic_constants(kRho, kE, kNu);
  r[kA] = k.a;
  r[kB] = k.b;
  r[kN] = k.n;
  r[kC0] = k.c0;
  r[kC1] = k.c1;
  r[kC2] = k.c2;
  r[kC3] = k.c3;
  r[kD] = k.d;
  init_mat_creep_cmat_point(r.data());
  return r;
}

// Tabulated curve records 1, 2, ... over their pairs.
struct TestCurves {
  std::vector<int32_t> idat;
  std::vector<double> val;
  explicit TestCurves(const std::vector<std::vector<std::pair<double, double>>>& curves = {}) {
    for (const auto& pairs : curves) {
      std::vector<int32_t> words(10, 0);
      words[1] = static_cast<int32_t>(val.size() / 2 + 1);
      for (const auto& [x, y] : pairs) val.push_back(x), val.push_back(y);
      words[2] = static_cast<int32_t>(val.size() / 2);
      words[3] = 1;
      idat.insert(idat.end(), words.begin(), words.end());
    }
    if (idat.empty()) idat.assign(10, 0), val.assign(2, 0.0);
  }
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};

struct Creep {
  Record r;
  TestCurves curves{};
  double dt = 1.0;
  mutable double shear = 0.0, bulk = 0.0;
  PointState start(double temperature = 0.0) const {
    PointState p(creep_hist::kCount);
    p.hist[creep_hist::kTemperature] = temperature;
    init_mat_creep_point(r.data(), p.stress, p.hist.data(), curves.hook());
    return p;
  }
  template <class Damage = NoDamage>
  void update(PointState& p, const double* deps, Damage damage = {}) const {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    shear = bulk = 0.0;
    mat_creep_point(p.strain, deps, p.stress, p.hist.data(), r.data(), shear, bulk, dt,
                    curves.hook(), damage);
  }
};

// Uniaxial stress in x with a given axial increment: the two equal lateral
// increments are found by regula falsi (Illinois) on [-1e-3, 1e-3] until
// |sigma_yy| < 1e-10 |sigma_xx| + 1e-3.
template <class Update>
void held_lateral_step(PointState& point, double axial, Update&& update) {
  auto trial = [&](double lateral, PointState& out) {
    out = point;
    const double deps[6] = {axial, lateral, lateral, 0.0, 0.0, 0.0};
    update(out, deps);
    return out.stress[1];
  };
  PointState lo = point, hi = point, mid = point;
  double x_lo = -1e-3, x_hi = 1e-3;
  double f_lo = trial(x_lo, lo), f_hi = trial(x_hi, hi);
  int side = 0;
  for (int it = 0; it < 200; ++it) {
    const double x = (x_lo * f_hi - x_hi * f_lo) / (f_hi - f_lo);
    const double f = trial(x, mid);
    if (std::fabs(f) < 1e-10 * std::fabs(mid.stress[0]) + 1e-3) break;
    if ((f < 0.0) == (f_lo < 0.0)) {
      x_lo = x, f_lo = f;
      if (side == -1) f_hi *= 0.5;
      side = -1;
    } else {
      x_hi = x, f_hi = f;
      if (side == 1) f_lo *= 0.5;
      side = 1;
    }
  }
  point = mid;
}

// Uniaxial stress held at target: the axial increment by the secant rule.
template <class Update>
void held_stress_step(PointState& point, double target, double guess, Update&& update) {
  auto axial_stress = [&](double axial, PointState& out) {
    out = point;
    held_lateral_step(out, axial, update);
    return out.stress[0] - target;
  };
  PointState a = point, b = point;
  double x0 = 0.0, x1 = guess;
  double f0 = axial_stress(x0, a), f1 = axial_stress(x1, b);
  for (int it = 0; it < 50 && std::fabs(f1) > 1e-10 * std::fabs(target); ++it) {
    const double x2 = x1 - f1 * (x1 - x0) / (f1 - f0);
    x0 = x1, f0 = f1;
    x1 = x2;
    f1 = axial_stress(x1, b);
  }
  point = b;
}

// Uniaxial stress held below yield (A high): the axial creep strain grows at
// (sigma / c1)^c0, for several exponents.
TEST(CreepHeld, AxialCreepRate) {
  for (double c0 : {1.0, 3.0, 5.0}) {
    CreepCard card;
    card.a = 1e12;
    card.c0 = c0;
    card.c1 = 200e6 / std::pow(1e-4, 1.0 / c0);  // 1e-4 /s at 200 MPa
    const Creep creep{creep_record(card)};
    PointState p = creep.start();
    auto update = [&](PointState& q, const double* d) { creep.update(q, d); };
    // Load to 200 MPa in one short step, then hold.
    held_stress_step(p, 200e6, 1e-3, update);
    for (int k = 0; k < 20; ++k) {
      const double strain = p.strain[0], creep_strain = p.hist[creep_hist::kCreepStrain];
      held_stress_step(p, 200e6, 1e-4 * creep.dt, update);
      const double expected = std::pow(200e6 / card.c1, c0);
      EXPECT_NEAR((p.hist[creep_hist::kCreepStrain] - creep_strain) / creep.dt, expected,
                  1e-3 * expected)
          << c0;
      EXPECT_NEAR((p.strain[0] - strain) / creep.dt, expected, 1e-3 * expected) << c0;
    }
  }
}

// c0 = 1: a strain held after a ramp relaxes as sigma0 exp(-E t / c1).
TEST(CreepHeld, RelaxationOfAHeldStrain) {
  CreepCard card;
  card.a = 1e12;
  card.c0 = 1.0;
  card.c1 = 2e14;  // E t / c1 = t / 1000 s
  const Creep creep{creep_record(card)};
  PointState p = creep.start();
  auto update = [&](PointState& q, const double* d) { creep.update(q, d); };
  Creep instant = creep;
  instant.dt = 1e-9;  // the ramp: no time to creep
  held_lateral_step(p, 1e-3, [&](PointState& q, const double* d) { instant.update(q, d); });
  const double sigma0 = p.stress[0];
  EXPECT_NEAR(sigma0, kE * 1e-3, 1e-6 * kE * 1e-3);
  for (int k = 1; k <= 3000; ++k) {
    held_lateral_step(p, 0.0, update);
    if (k % 500 != 0) continue;
    const double expected = sigma0 * std::exp(-kE * k * creep.dt / card.c1);
    EXPECT_NEAR(p.stress[0], expected, 0.01 * expected) << k;
  }
}

// The default creep resistance: power-law plasticity A + B eps_p^n in
// tension and compression, no creep.
TEST(CreepPlastic, DefaultResistanceGivesPowerLaw) {
  for (double sign : {1.0, -1.0}) {
    CreepCard card;
    card.c0 = 0.0;
    card.c1 = 0.0;
    const Creep creep{creep_record(card), TestCurves{}, 1e-6};
    EXPECT_EQ(creep.r[creep_slot::kC0], 1.0);
    EXPECT_EQ(creep.r[creep_slot::kC1], kCreepNoCreep);
    EXPECT_EQ(creep.r[creep_slot::kD], 2.0);
    PointState p = creep.start();
    int plastic = 0;
    for (int k = 0; k < 500; ++k) {
      uniaxial_stress_step(p, sign * 1e-4,
                           [&](PointState& q, const double* d) { creep.update(q, d); });
      const double eps = p.hist[creep_hist::kPlasticStrain];
      if (eps < 1e-3) continue;
      const double expected = card.a + card.b * std::pow(eps, card.n);
      ASSERT_NEAR(sign * p.stress[0], expected, 1e-3 * expected) << eps;
      ++plastic;
    }
    EXPECT_GT(plastic, 400);
    EXPECT_LT(p.hist[creep_hist::kCreepStrain], 1e-12);
  }
}

// Curves of E and A against the temperature: the elastic slope and the first
// yield of uniaxial stress at the point's temperature; simple shear G(T)
// gamma; hydrostatic strain -K(T) tr(eps).
TEST(CreepCurves, ConstantsAtTheTemperature) {
  CreepCard card;
  card.c1 = 0.0;
  Record r = creep_record(card);
  r[creep_slot::kCurveOffset + mat_slot::kYoungsModulus] = 1;
  r[creep_slot::kCurveOffset + creep_slot::kA] = 2;
  const Creep creep{
      r, TestCurves({{{0.0, 210e9}, {1000.0, 110e9}}, {{0.0, 400e6}, {1000.0, 100e6}}}), 1e-6};
  const double t = 600.0, e_t = 150e9, a_t = 220e6;
  PointState p = creep.start(t);
  uniaxial_stress_step(p, 1e-4, [&](PointState& q, const double* d) { creep.update(q, d); });
  EXPECT_NEAR(p.stress[0] / p.strain[0], e_t, 1e-10 * e_t);
  while (p.hist[creep_hist::kPlasticStrain] == 0.0)
    uniaxial_stress_step(p, 1e-5, [&](PointState& q, const double* d) { creep.update(q, d); });
  EXPECT_NEAR(p.stress[0], a_t + card.b * std::pow(p.hist[creep_hist::kPlasticStrain], card.n),
              2e-3 * a_t);
  EXPECT_NEAR(creep.shear, e_t / (2.0 * (1.0 + kNu)), 1e-6);
  PointState s = creep.start(t);
  const double gamma[6] = {0, 0, 0, 1e-4, 0, 0};
  creep.update(s, gamma);
  EXPECT_NEAR(s.stress[3], e_t / (2.0 * (1.0 + kNu)) * 1e-4, 1e-9 * e_t * 1e-4);
  PointState h = creep.start(t);
  const double v[6] = {-1e-4, -1e-4, -1e-4, 0, 0, 0};
  creep.update(h, v);
  const double k_t = e_t / (3.0 * (1.0 - 2.0 * kNu));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(h.stress[i], -3e-4 * k_t, 1e-9 * 3e-4 * k_t);
}

// Start-up: a zero temperature becomes T_ref, which is also the reference of
// the thermal strain, so no thermal pressure arises; a given temperature
// gives the pressure K alpha (T - T_ref); a stored stress gives the elastic
// strain and is kept.
TEST(CreepStartup, ThermalPressureAndStoredStress) {
  Record r = creep_record(CreepCard{});
  r[mat_slot::kHeatExpansion] = 3.6e-5;
  r[mat_slot::kReferenceTemperature] = 293.0;
  const Creep creep{r};
  const PointState cold = creep.start(0.0);
  EXPECT_EQ(cold.hist[creep_hist::kTemperature], 293.0);
  EXPECT_EQ(cold.hist[creep_hist::kThermalReference], 293.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cold.stress[i], 0.0);
  const PointState hot = creep.start(393.0);
  const double k_mod = kE / (3.0 * (1.0 - 2.0 * kNu));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(hot.stress[i], -k_mod * 3.6e-5 * 100.0, 1e-3);
  // The hot point, held, keeps its thermal pressure.
  PointState held = hot;
  const double zero[6] = {};
  creep.update(held, zero);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(held.stress[i], hot.stress[i], 1e-6);
  PointState stored(creep_hist::kCount);
  stored.stress[0] = 100e6;
  stored.stress[3] = 20e6;
  init_mat_creep_point(r.data(), stored.stress, stored.hist.data(), creep.curves.hook());
  const double g = kE / (2.0 * (1.0 + kNu));
  EXPECT_NEAR(stored.hist[creep_hist::kElasticStrain + 0], 2.0 / 3.0 * 100e6 / (2.0 * g), 1e-15);
  EXPECT_NEAR(stored.hist[creep_hist::kElasticStrain + 3], 20e6 / (2.0 * g), 1e-15);
  EXPECT_EQ(stored.stress[0], 100e6);
  EXPECT_NEAR(stored.hist[creep_hist::kYield], 300e6, 1e-6);
}

struct DamageSetter {
  double value;
  void operator()(const double*, double& damage, double&, DamageInput&) const { damage = value; }
};

// A damage of 1 is stored but never removes stress, in any failure mode.
TEST(CreepDamage, NeverRemovesStress) {
  for (int mode : {0, 1}) {
    Record r = creep_record(CreepCard{});
    r[mat_slot::kDamageModel] = 1;
    r[mat_slot::kFailureMode] = mode;
    const Creep plain{creep_record(CreepCard{}), TestCurves{}, 1e-3};
    const Creep damaged{r, TestCurves{}, 1e-3};
    PointState a = plain.start(), b = damaged.start();
    const double d[6] = {2e-3, -1e-3, -5e-4, 1e-3, 0, 0};
    plain.update(a, d);
    damaged.update(b, d, DamageSetter{1.0});
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.stress[i], a.stress[i]);
    EXPECT_EQ(b.hist[creep_hist::kDamage], 1.0);
    EXPECT_EQ(b.counter, 0);
  }
}

// A point without stress creeps by nothing.
TEST(CreepZero, NoStressNoCreep) {
  const Creep creep{creep_record(CreepCard{})};
  PointState p = creep.start();
  const double zero[6] = {};
  creep.update(p, zero);
  EXPECT_LT(p.hist[creep_hist::kCreepStrain], 1e-25);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.stress[i], 0.0);
}

// Objectivity while creeping past yield: a rigid rotation of 90 degrees in
// 200 cycles gives the co-rotated stress and history of the same cycles held
// still, and the global stress R sigma R^T.
TEST(CreepObjectivity, RigidRotationWhileCreeping) {
  CreepCard card;
  card.c1 = 120e6;  // about 16 /s at 300 MPa
  card.c2 = 1e8;
  const Creep creep{creep_record(card), TestCurves{}, 1e-6};
  Driven d(creep.start());
  auto update_in_place = [&](PointState& p, const double* deps) {
    double shear = 0, bulk = 0;
    mat_creep_point(p.strain, deps, p.stress, p.hist.data(), creep.r.data(), shear, bulk, creep.dt,
                    creep.curves.hook(), NoDamage{});
  };
  const double stretch[9] = {1.01, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update_in_place);
  }
  ASSERT_GT(d.point.hist[creep_hist::kPlasticStrain], 1e-4);
  ASSERT_GT(d.point.hist[creep_hist::kCreepStrain], 1e-4);
  Driven still = d;
  for (int k = 0; k < 200; ++k) drive(still, stretch, update_in_place);
  double global0[6];
  transform_tensor3_(still.point.stress, still.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update_in_place, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(still.point.stress[i]));
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(d.point.stress[i], still.point.stress[i], 1e-10 * scale) << i;
  double strain_size = 0.0;
  for (int i = 0; i < 6; ++i)
    strain_size =
        std::max(strain_size, std::fabs(still.point.hist[creep_hist::kElasticStrain + i]));
  for (int i = 0; i < creep_hist::kCount; ++i) {
    const bool strain = i >= creep_hist::kElasticStrain && i < creep_hist::kElasticStrain + 6;
    const double size = strain ? strain_size : std::max(std::fabs(still.point.hist[i]), 1e-12);
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i], 1e-10 * size) << i;
  }
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
