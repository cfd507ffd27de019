// The law of one spot-weld point checked against its closed forms: the peak
// force at the strength, failure at twice the fracture energy over the
// strength with that energy dissipated, and the behaviour when held, pushed
// together or given no strength.
#include "connectors/welds/spot_weld_law.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using spot_weld_law::Weld;

constexpr double kK = 2.0e7, kFn = 8000.0, kFt = 5000.0, kWn = 4.0, kWt = 3.0;
const Weld kWeld{kK, kFn, kFt, kWn, kWt};

struct Drive {
  double peak = 0.0, peak_at = 0.0, failed_at = -1.0, dissipated = 0.0, damage = 0.0;
  double work = 0.0, elastic = 0.0;
  double last[2] = {0.0, 0.0};  // elongation and force of the last step
  // Books a step: the work by the trapezoidal rule, the booked energies.
  void book(double delta, double force) {
    work += 0.5 * (last[1] + force) * (delta - last[0]);
    double step = 0.0;
    elastic = spot_weld_law::book(last, delta, force, step);
    dissipated += step;
  }
};

// The point pulled at the fixed cosine c from 0 to `mid` and on to `end`,
// each in `steps` equal increments (so that `mid` is met exactly).
Drive drive(const Weld& w, double c, double mid, double end, int steps) {
  Drive r;
  for (int i = 1; i <= 2 * steps; ++i) {
    const double delta = i <= steps ? mid * i / steps : mid + (end - mid) * (i - steps) / steps;
    const spot_weld_law::Step s = spot_weld_law::step(w, c, delta, r.damage);
    r.damage = s.damage;
    r.book(delta, s.force);
    if (s.force > r.peak) r.peak = s.force, r.peak_at = delta;
    if (s.failed) {
      r.failed_at = delta;
      break;
    }
  }
  return r;
}

TEST(SpotWeldLaw, PeaksAtStrengthAndFailsAtTwiceEnergyOverStrength) {
  const struct {
    const char* name;
    double c, strength, energy;
  } cases[] = {
      {"along the direction", -1.0, kFn, kWn},
      {"along the direction, reversed", 1.0, kFn, kWn},
      {"across the direction", 0.0, kFt, kWt},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    const double onset = t.strength / kK, failure = 2.0 * t.energy / t.strength;
    // Increments that land on the onset and on the failure elongation.
    const int steps = 4000;
    const Drive r = drive(kWeld, t.c, onset, failure * (1.0 + 1e-9), steps);
    EXPECT_NEAR(r.peak, t.strength, 1e-6 * t.strength);
    EXPECT_NEAR(r.peak_at, onset, 1e-6 * onset);
    EXPECT_NEAR(r.failed_at, failure, 1e-6 * failure);
    EXPECT_NEAR(r.dissipated, t.energy, 1e-6 * t.energy);
    EXPECT_EQ(r.damage, 1.0);
  }
}

TEST(SpotWeldLaw, MixedModeInterpolatesBySquaredCosine) {
  const double c = std::sqrt(0.25);
  const spot_weld_law::Mix m = spot_weld_law::mix(kWeld, c);
  EXPECT_DOUBLE_EQ(m.fmax, 0.25 * kFn + 0.75 * kFt);
  EXPECT_DOUBLE_EQ(m.w, 0.25 * kWn + 0.75 * kWt);
  const Drive r = drive(kWeld, c, m.onset, 1.1 * m.failure, 20000);
  EXPECT_NEAR(r.peak, m.fmax, 1e-6 * m.fmax);
  EXPECT_NEAR(r.dissipated, m.w, 1e-6 * m.w);
}

// k = 1, onset 1, failure 2: held at 1.5 the point keeps the envelope's 0.5,
// and unloads and reloads along the secant to it.
TEST(SpotWeldLaw, HeldSofteningPointKeepsItsForce) {
  const Weld w{1.0, 1.0, 1.0, 1.0, 1.0};
  spot_weld_law::Step s = spot_weld_law::step(w, 1.0, 1.5, 0.0);
  EXPECT_DOUBLE_EQ(s.damage, 0.5);
  EXPECT_DOUBLE_EQ(s.force, 0.5);
  Drive held;
  held.book(1.5, s.force);
  for (int i = 0; i < 3; ++i) {
    s = spot_weld_law::step(w, 1.0, 1.5, s.damage);
    EXPECT_DOUBLE_EQ(s.force, 0.5);
    const double before = held.dissipated;
    held.book(1.5, s.force);
    EXPECT_EQ(held.dissipated, before);
  }
  const spot_weld_law::Step back = spot_weld_law::step(w, 1.0, 0.75, s.damage);
  EXPECT_DOUBLE_EQ(back.force, 0.25);
  EXPECT_DOUBLE_EQ(back.damage, 0.5);
  // Unloading along the secant gives back its elastic energy only.
  const double before = held.dissipated;
  held.book(0.75, back.force);
  EXPECT_NEAR(held.dissipated, before, 1e-15);
  EXPECT_DOUBLE_EQ(held.elastic, 0.5 * 0.25 * 0.75);
}

// Softening in a few coarse steps, or while the mix turns, dissipates the
// work the force did: the failed point holds nothing and the booked
// dissipation is that work (the envelope's energy when the mix holds and the
// steps are fine).
TEST(SpotWeldLaw, CoarseOrTurningSofteningDissipatesTheWorkDone) {
  for (const int steps : {1, 2, 3, 5}) {
    for (const bool turning : {false, true}) {
      Drive r;
      const spot_weld_law::Mix m = spot_weld_law::mix(kWeld, 1.0);
      // Elastic up to the onset in 50 steps, then to 1.2 times the failure
      // elongation in `steps`, the cosine turning from 1 to 0.3 on the way.
      for (int i = 1; i <= 50 + steps; ++i) {
        const double t = i <= 50 ? 0.0 : (i - 50.0) / steps;
        const double delta =
            i <= 50 ? m.onset * i / 50.0 : m.onset + t * (1.2 * m.failure - m.onset);
        const double c = turning ? 1.0 - 0.7 * t : 1.0;
        const spot_weld_law::Step s = spot_weld_law::step(kWeld, c, delta, r.damage);
        r.damage = s.damage;
        r.book(delta, s.force);
        if (s.failed) break;
      }
      SCOPED_TRACE(testing::Message() << steps << " steps, turning " << turning);
      EXPECT_EQ(r.damage, 1.0);
      EXPECT_EQ(r.elastic, 0.0);
      EXPECT_NEAR(r.dissipated, r.work, 1e-12 * m.w);
      EXPECT_GT(r.dissipated, 0.0);
    }
  }
}

TEST(SpotWeldLaw, CompressionPushesApartWithoutDamage) {
  const spot_weld_law::Step s = spot_weld_law::step(kWeld, -1.0, -1e-3, 0.0);
  EXPECT_DOUBLE_EQ(s.force, -kK * 1e-3);
  EXPECT_EQ(s.damage, 0.0);
  Drive r;
  for (const double delta : {-1e-4, -1e-3, -5e-4, 0.0}) {
    r.book(delta, spot_weld_law::step(kWeld, -1.0, delta, 0.0).force);
    EXPECT_NEAR(r.elastic, 0.5 * kK * delta * delta, 1e-12);
  }
  EXPECT_NEAR(r.dissipated, 0.0, 1e-12);
}

// Strength 0 becomes 1e20: such a direction never softens, also for a point
// anchored in elements, whose elongation starts at 0 across its direction.
TEST(SpotWeldLaw, NoStrengthNeverFails) {
  const Weld none{kK, spot_weld_law::kNoFailure, spot_weld_law::kNoFailure, kWn, kWt};
  for (const double c : {-1.0, 0.0, 0.6}) {
    const Drive r = drive(none, c, 1.0, 10.0, 1000);
    EXPECT_EQ(r.damage, 0.0);
    EXPECT_LT(r.failed_at, 0.0);
    EXPECT_DOUBLE_EQ(r.peak, kK * 10.0);
  }
  const Weld no_shear{kK, kFn, spot_weld_law::kNoFailure, kWn, kWt};
  const spot_weld_law::Step first = spot_weld_law::step(no_shear, 0.0, 0.0, 0.0);
  EXPECT_EQ(first.damage, 0.0);
  EXPECT_FALSE(first.failed);
  EXPECT_EQ(first.force, 0.0);
}

// A cosine past 1 by rounding is taken as 1.
TEST(SpotWeldLaw, CosineRoundedPastOneIsClamped) {
  const spot_weld_law::Step s = spot_weld_law::step(kWeld, 1.0 + 1e-15, 0.9 * kFn / kK, 0.0);
  EXPECT_TRUE(std::isfinite(s.force));
  EXPECT_DOUBLE_EQ(s.force, 0.9 * kFn);
}

TEST(SpotWeldLaw, TimeStep) {
  EXPECT_DOUBLE_EQ(spot_weld_law::time_step(2e-3, 2e7), 0.5 * std::sqrt(1e-10));
}

}  // namespace
