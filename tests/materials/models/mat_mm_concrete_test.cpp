// MM concrete at one point against closed forms: first yield at f_c and f_t
// with the maximum surface as the initial one, the hydrostatic path onto the
// compaction curve, the rate overstress of a strength-increase curve in
// steady flow, the strengths and compaction scaled by the point's scatter,
// a compaction curve without compaction, the start-up, the viscous stress
// outside the first cycle, and objectivity past first yield.
#include "materials/models/mat_mm_concrete.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "materials/material_test_support.h"
#include "materials/cards/material_derivations.h"
#include "materials/models/curve_lookup.h"
#include "numerics.h"

namespace {

using namespace mm_concrete_slot;

constexpr double kG = 12e9, kK0 = 15e9, kKL = 30e9, kFt = 3e6, kFc = 40e6;
constexpr double kP0 = 40e6, kPL = 400e6, kEpsL = 0.05;

// Curve records: 1 the compaction curve, 2 the compression strength increase
// (1e5 per unit rate), 3 a flat compaction curve.
struct Curves {
  std::vector<int32_t> idat;
  std::vector<double> val;
  Curves() {
    const std::vector<std::vector<std::pair<double, double>>> records = {
        {{0.0, kP0}, {0.01, 100e6}, {kEpsL, kPL}, {1.0, kPL}},
        {{0.0, 0.0}, {1e4, 1e9}},
        {{0.0, kP0}, {1.0, kP0}}};
    for (const auto& rec : records) {
      const int32_t first = static_cast<int32_t>(val.size() / 2) + 1;
      for (const auto& [x, y] : rec) val.push_back(x), val.push_back(y);
      const int32_t last = static_cast<int32_t>(val.size() / 2);
      std::vector<int32_t> words(10, 0);
      words[1] = first, words[2] = last;
      idat.insert(idat.end(), words.begin(), words.end());
    }
  }
  TabulatedCurves hook() const { return TabulatedCurves{idat.data(), val.data()}; }
};
const Curves kCurves;

struct Card {
  double gamma = 0.0, harden = 1e-3, soften = 5e-3, bulking = 0.0, c = 0.0, mu = 0.0;
  int32_t rate_curve = 0, compaction = 1;
  double xi_y = 1.0;
};

Record mm_record(const Card& card) {
  Record r{};
  r[kDensity] = 2400.0;
  r[kModulusCard] = 30e9;
  r[kShearModulus] = kG;
  r[kBulk0] = kK0, r[kBulkLocked] = kKL, r[kCompactionCurve] = card.compaction;
  r[kTensile] = kFt, r[kCompressive] = kFc, r[kCapFactor] = 0.5, r[kShape] = 0.5;
  r[kLode] = card.gamma, r[kInitialYield] = card.xi_y, r[kResidualSlope] = 0.5;
  r[kHardenStrain] = card.harden, r[kSoftenStrain] = card.soften;
  r[kBulking] = card.bulking, r[kRateCompression] = card.rate_curve;
  r[kViscosity] = card.c, r[kScatter] = card.mu;
  CompactionCurve curve{kP0, kPL, kEpsL};
  if (card.compaction == 3) curve = CompactionCurve{kP0, kP0, 0.0};
  EXPECT_EQ(derive_mm_concrete(r.data(), curve), 0);
  return r;
}

struct MmRun {
  Record r;
  double dt = 1.0, time = 1.0, start = 0.0, bulk = 0.0, bfac = 0.0;
  void operator()(PointState& p, const double* deps) {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    body(p, deps);
  }
  void body(PointState& p, const double* deps) {
    mat_mm_concrete_point(p.strain, deps, p.stress, p.hist.data(), r.data(), bulk, bfac, dt, time,
                          start, kCurves.hook());
  }
};

double pressure(const PointState& p) {
  return -(p.stress[0] + p.stress[1] + p.stress[2]) / 3.0;
}

PointState started(double scatter = 0.0) {
  PointState p(mm_concrete_hist::kCount);
  p.hist[mm_concrete_hist::kRegion] = 1.0;
  p.hist[mm_concrete_hist::kScatterFactor] = scatter;
  return p;
}

double first_yield(MmRun& run, double axial, double scatter = 0.0) {
  PointState p = started(scatter);
  for (int k = 0; k < 100000; ++k) {
    const double before = p.stress[0];
    uniaxial_stress_step(p, axial, run);
    if (p.hist[mm_concrete_hist::kPlasticStrain] > 0.0) {
      EXPECT_LT(std::fabs(before), std::fabs(p.stress[0]));
      return p.stress[0];
    }
  }
  ADD_FAILURE() << "no yield";
  return 0.0;
}

// With xi_y = 1 the initial surface is the maximum surface: uniaxial
// compression yields at f_c and tension at f_t for any gamma; a scattered
// point (mu > 0, s = hist(17)) at f_c (1 + s) and f_t (1 + s).
TEST(MmConcretePoint, FirstYieldAtTheStrengths) {
  for (double gamma : {0.0, 0.5}) {
    for (double s : {0.0, 0.15, -0.1}) {
      Card card;
      card.gamma = gamma, card.mu = s != 0.0 ? 0.2 : 0.0;
      MmRun run{mm_record(card)};
      EXPECT_NEAR(first_yield(run, -2e-6, s), -kFc * (1.0 + s), 1e-6 * kFc) << gamma << " " << s;
      EXPECT_NEAR(first_yield(run, 2e-7, s), kFt * (1.0 + s), 1e-6 * kFt) << gamma << " " << s;
    }
  }
}

// Hydrostatic compression: elastic with K0 to the cap pressure p_0, then
// every compacting increment ends on the compaction curve at the inelastic
// volumetric strain it started from. A scattered point follows the curve
// scaled as its ends are, (1 + s) curve(eps_v / (1 - s)): no step in the cap
// pressure as compaction starts, and the cap ends at eps_L (1 - s) at
// p_L (1 + s).
TEST(MmConcretePoint, HydrostaticCompaction) {
  for (double s : {0.0, 0.1}) {
    Card card;
    card.mu = s != 0.0 ? 0.2 : 0.0;
    MmRun run{mm_record(card)};
    PointState p = started(s);
    const double dv = -2e-5;
    const double deps[6] = {dv / 3, dv / 3, dv / 3, 0, 0, 0};
    TabulatedCurves curve = kCurves.hook();
    int on_cap = 0;
    while (p.hist[mm_concrete_hist::kCompaction] < 0.6 * kEpsL) {
      const double ev = p.hist[mm_concrete_hist::kCompaction];
      run(p, deps);
      const double mu = -(p.strain[0] + p.strain[1] + p.strain[2]);
      if (p.hist[mm_concrete_hist::kCompaction] == 0.0) {
        EXPECT_NEAR(pressure(p), kK0 * mu, 1e-9 * kK0 * mu);
        EXPECT_LE(pressure(p), kP0 * (1.0 + s) * (1.0 + 1e-3));
      } else if (p.hist[mm_concrete_hist::kCompaction] > ev) {
        const double expected =
            ev == 0.0 ? kP0 * (1.0 + s) : (1.0 + s) * curve.value(1, ev / (1.0 - s));
        EXPECT_NEAR(pressure(p), expected, 0.01 * expected) << ev;
        ++on_cap;
      }
      EXPECT_EQ(p.stress[3], 0.0);
    }
    EXPECT_GT(on_cap, 100);
    double last = pressure(p);
    while (p.hist[mm_concrete_hist::kCompaction] < kEpsL * (1.0 - s) * 0.9999) {
      run(p, deps);
      EXPECT_GT(pressure(p), last);  // the cap only rises under compaction
      last = pressure(p);
    }
    EXPECT_NEAR(pressure(p), kPL * (1.0 + s), 0.01 * kPL);
    for (int k = 0; k < 50; ++k) run(p, deps);
    EXPECT_NEAR(p.hist[mm_concrete_hist::kCompaction], kEpsL * (1.0 - s), 1e-12);
  }
}

// Uniaxial tension past f_t: hardening to h = 1, then tensile damage over
// eps_r; once Dt = 1 the point carries no tensile mean stress.
TEST(MmConcretePoint, TensileDamageEndsTheMeanTension) {
  MmRun run{mm_record(Card{})};
  PointState p = started();
  int k = 0;
  for (; k < 100000 && p.hist[mm_concrete_hist::kDamageTension] < 1.0; ++k) {
    run(p, std::array<double, 6>{2e-5, -4e-6, -4e-6, 0, 0, 0}.data());
    if (p.hist[mm_concrete_hist::kHardening] < 1.0)
      EXPECT_EQ(p.hist[mm_concrete_hist::kDamageTension], 0.0);
  }
  ASSERT_EQ(p.hist[mm_concrete_hist::kDamageTension], 1.0);
  EXPECT_EQ(p.hist[mm_concrete_hist::kDamageLevel], 1.0);
  EXPECT_GE(p.hist[mm_concrete_hist::kPlasticStrain], 1e-3 + 5e-3 * 0.99);
  for (int j = 0; j < 20; ++j) {
    run(p, std::array<double, 6>{1e-4, 1e-4, 1e-4, 0, 0, 0}.data());
    EXPECT_GE(pressure(p), 0.0);
  }
}

// A compaction curve whose largest value is its value at 0: nothing to
// compact, the point keeps K0 and stays on the shear side (finite stress).
TEST(MmConcretePoint, FlatCompactionCurve) {
  Card card;
  card.compaction = 3;
  MmRun run{mm_record(card)};
  EXPECT_EQ(run.r[kCapLocked], run.r[kCap0]);
  PointState p = started();
  const double deps[6] = {-1e-4, -1e-4, -1e-4, 0, 0, 0};
  for (int k = 0; k < 100; ++k) {
    run(p, deps);
    const double mu = -(p.strain[0] + p.strain[1] + p.strain[2]);
    EXPECT_NEAR(pressure(p), kK0 * mu, 1e-9 * kK0 * mu);
    EXPECT_EQ(run.bulk, kK0);
  }
  EXPECT_EQ(p.hist[mm_concrete_hist::kCompaction], 0.0);
  EXPECT_LT(p.hist[mm_concrete_hist::kRegion], 3.0);
}

// Steady uniaxial compression at 10 per second with the compression curve
// I = 1e5 x (the point hardening so slowly that it never softens): the stress
// is the maximum surface at p = sigma / 3 plus I of the axial rate.
TEST(MmConcretePoint, RateOverstressInSteadyFlow) {
  Card card;
  card.rate_curve = 2, card.harden = 1e3;
  MmRun run{mm_record(card)};
  run.dt = 1e-6;
  PointState p = started();
  for (int k = 0; k < 1500; ++k) uniaxial_stress_step(p, -1e-5, run);
  ASSERT_GT(p.hist[mm_concrete_hist::kPlasticStrain], 0.005);
  const double sigma = -p.stress[0], pr = sigma / 3.0;
  const double eta = run.r[kSlope], ps = run.r[kApex], third = kFc / 3.0;
  const double s3 = eta * (third - ps), k = 0.5 * eta, pcap = 0.5 * kP0, span = pcap - third;
  ASSERT_GT(pr, third);
  ASSERT_LT(pr, pcap);
  const double y = (pr - third) / span;
  const double surface = s3 + k * span * (1.0 - (1.0 - y) * (1.0 - y));
  EXPECT_NEAR(sigma, surface + 1e5 * 10.0, 1e-3 * sigma);
  EXPECT_NEAR(p.hist[mm_concrete_hist::kRate], 10.0, 0.01);
}

// Start-up: damping term, length, region and the scatter (2u - 1) mu in
// [-mu, mu).
TEST(MmConcretePoint, StartUp) {
  Card card;
  card.c = 30.0, card.mu = 0.25;
  Record r = mm_record(card);
  for (double u : {0.0, 0.5, 0.999999}) {
    PointState p(mm_concrete_hist::kCount);
    double xi = 0.0;
    init_mat_mm_concrete_point(r.data(), p.hist.data(), 1e-6, u, xi);
    EXPECT_DOUBLE_EQ(xi, 1.1 * 30.0 / std::sqrt(2.0 * 30e9 * 2400.0));
    EXPECT_DOUBLE_EQ(p.hist[mm_concrete_hist::kLength], 0.01);
    EXPECT_EQ(p.hist[mm_concrete_hist::kRegion], 1.0);
    EXPECT_EQ(p.hist[mm_concrete_hist::kScatterFactor], (2.0 * u - 1.0) * 0.25);
    EXPECT_GE(p.hist[mm_concrete_hist::kScatterFactor], -0.25);
    EXPECT_LT(p.hist[mm_concrete_hist::kScatterFactor], 0.25);
  }
}

// The first cycle of a run adds no viscous stress and leaves the rates at 0;
// later cycles store the strain rate (half the engineering shear) and add c
// times it; the relaxation factor is 0.
TEST(MmConcretePoint, ViscousStress) {
  Card card;
  card.c = 1e4;
  MmRun run{mm_record(card)};
  MmRun plain{mm_record(Card{})};
  run.dt = plain.dt = 1e-6;
  const double deps[6] = {-1e-6, 2e-7, 3e-7, 4e-7, -2e-7, 1e-7};
  run.time = run.start = plain.time = plain.start = 0.5;
  PointState a = started(), b = started();
  run.bfac = 3.0;
  run(a, deps);
  plain(b, deps);
  EXPECT_EQ(run.bfac, 0.0);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(a.hist[mm_concrete_hist::kRates + i], 0.0);
    EXPECT_EQ(a.stress[i], b.stress[i]);
  }
  run.time = plain.time = 0.75;
  run(a, deps);
  plain(b, deps);
  for (int i = 0; i < 6; ++i) {
    const double rate = (i < 3 ? 1.0 : 0.5) * deps[i] / 1e-6;
    EXPECT_EQ(a.hist[mm_concrete_hist::kRates + i], rate);
    EXPECT_NEAR(a.stress[i] - b.stress[i], 1e4 * rate, 1e-9 * std::fabs(b.stress[0]));
  }
}

// Past first yield, rotated rigidly against held still.
TEST(MmConcretePoint, ObjectivityPastFirstYield) {
  Card card;
  card.gamma = 0.3, card.c = 1e3, card.bulking = 0.2, card.rate_curve = 2;
  MmRun run{mm_record(card)};
  run.dt = 1e-6;
  auto update = [&](PointState& p, const double* deps) {
    run.time += run.dt;
    run.body(p, deps);
  };
  Driven d{started()};
  const double stretch[9] = {0.998, 0.0015, 0.0, 0.001, 1.0005, 0.0, 0.0, 0.0, 1.0003};
  for (int k = 1; k <= 100; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, update);
  }
  ASSERT_GT(d.point.hist[mm_concrete_hist::kPlasticStrain], 1e-4);
  Driven still = d;
  const double time = run.time;
  for (int k = 0; k < 200; ++k) drive(still, stretch, update);
  run.time = time;
  double global0[6];
  transform_tensor3_(still.point.stress, still.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(still.point.stress[i]));
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(d.point.stress[i], still.point.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < mm_concrete_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i], 1e-10 * std::fabs(still.point.hist[i]) + 1e-9)
        << i;
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
