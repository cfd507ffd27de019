// The bubble of an underwater charge: the shock-phase volume against its
// closed form, the face pressure near the charge, the angle factor, the first
// bubble step and the first bubble period of a TNT charge.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "loads/undex.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A 1 kg TNT charge 10 m deep in water (SI units; similitude constants of
// TNT: K = 52.12 MPa, A = 0.18, B = 0.185, k = 0.0895 ms; gas K_c =
// 1.047 GPa, gamma = 1.3).
BubbleConstants tnt(double depth) {
  BubbleConstants c{};
  c.rho_e = 1600.0;
  c.r0 = std::cbrt(3.0 / (4.0 * kPi * c.rho_e));
  c.pc = 52.12e6 * std::pow(1.0 / c.r0, 1.18);
  c.tau = 0.0895e-3 * std::pow(1.0 / c.r0, -0.185);
  c.t7 = 7.0 * c.tau;
  c.gamma = 1.3;
  c.kc = 1.047e9;
  c.cd = 0.0;
  c.ed = 2.0;
  c.u0 = 1.0;
  c.rho_w = 1000.0;
  c.cw = 1500.0;
  c.g = static_cast<double>(9.82f);
  c.ph = c.rho_w * c.g * depth + 101300.0;
  c.axis = 3;
  return c;
}

TEST(PairedUndex, ShockPhaseVolumeStartsAtTheChargeAndItsRatesAreItsDerivatives) {
  const BubbleConstants c = tnt(10.0);
  const double r0 = c.r0, tau = c.tau, pc = c.pc, rho = c.rho_w;
  EXPECT_NEAR(vol_bubble_(0.0, tau, r0, pc, rho) / (4.0 / 3.0 * kPi * r0 * r0 * r0), 1.0, 1e-4);
  const double scale = vol_rate_bubble_(tau, tau, r0, pc, rho);
  EXPECT_NEAR(vol_rate_bubble_(0.0, tau, r0, pc, rho) / scale, 0.0, 1e-4);
  EXPECT_NEAR(vol_acc_bubble_(0.0, tau, r0, pc, rho) / (4.0 * kPi * r0 * pc / rho), 1.0, 1e-4);
  for (double s : {0.1 * tau, tau, 3.0 * tau, 6.5 * tau}) {
    const double h = 1e-4 * tau;
    const double dv =
        (vol_bubble_(s + h, tau, r0, pc, rho) - vol_bubble_(s - h, tau, r0, pc, rho)) / (2.0 * h);
    const double rate = vol_rate_bubble_(s, tau, r0, pc, rho);
    // Relative to the rate's scale: the 32-bit constants cancel near s = 0.
    EXPECT_NEAR(dv / scale, rate / scale, 1e-4) << s / tau;
    const double da =
        (vol_rate_bubble_(s + h, tau, r0, pc, rho) - vol_rate_bubble_(s - h, tau, r0, pc, rho)) /
        (2.0 * h);
    const double peak = vol_acc_bubble_(0.0, tau, r0, pc, rho);
    EXPECT_NEAR(da / peak, vol_acc_bubble_(s, tau, r0, pc, rho) / peak, 1e-4) << s / tau;
  }
}

TEST(PairedUndex, FacePressureAtTheShockArrivalIsTwiceTheShockPeak) {
  const BubbleConstants c = tnt(10.0);
  BubbleState s{};
  undex_bubble_step(c, s, 0.0, 1e-7);
  const double a = 0.18, b = 0.185;
  for (double r : {0.5, 2.0, 10.0}) {
    const double arrival = (r - c.r0) / c.cw;
    EXPECT_NEAR(undex_arrival_time(c, r), arrival, 1e-15 * arrival) << r;
    // Nothing before the front arrives, the peak when it does.
    EXPECT_EQ(undex_free_field_pressure(c, s, 0.0, r, a, b), 0.0) << r;
    EXPECT_EQ(undex_free_field_pressure(c, s, 0.999 * arrival, r, a, b), 0.0) << r;
    const double p = undex_free_field_pressure(c, s, arrival, r, a, b);
    const double facing = p * (1.0 + undex_angle_factor(0.0, 0.0, c.cw) * 1.0);
    const double away = p * (1.0 + undex_angle_factor(0.0, 0.0, c.cw) * -1.0);
    EXPECT_NEAR(facing / (2.0 * c.pc * std::pow(c.r0 / r, 1.0 + a)), 1.0, 1e-4) << r;
    EXPECT_EQ(away, 0.0) << r;
    // One decay time of the shock later (scaled by (r0 / R)^B) the law has
    // decayed as the bubble's wall acceleration does.
    const double later = arrival + c.tau * std::pow(r / c.r0, b);
    const double ratio = undex_free_field_pressure(c, s, later, r, a, b) / p;
    EXPECT_NEAR(ratio,
                vol_acc_bubble_(c.tau, c.tau, c.r0, c.pc, c.rho_w) /
                    vol_acc_bubble_(0.0, c.tau, c.r0, c.pc, c.rho_w),
                1e-12)
        << r;
  }
  // Inside the charge the shock is there from the start.
  EXPECT_EQ(undex_arrival_time(c, 0.5 * c.r0), 0.0);
}

TEST(PairedUndex, AngleFactorFadesBetweenOneAndTwoTransitTimes) {
  const double size = 3.0, cw = 1500.0, transit = size / cw;
  struct Case {
    double t, w;
  };
  const Case cases[] = {
      {0.0, 1.0}, {transit, 1.0}, {1.5 * transit, 0.5}, {2.0 * transit, 0.0}, {5.0 * transit, 0.0}};
  for (const Case& k : cases) EXPECT_NEAR(undex_angle_factor(k.t, size, cw), k.w, 1e-12) << k.t;
  EXPECT_EQ(undex_angle_factor(1.0, 0.0, cw), 1.0);
}

TEST(PairedUndex, FirstBubbleStepHasNoWallAccelerationTheSecondHasItsQuotient) {
  const BubbleConstants c = tnt(10.0);
  BubbleState s{};
  const double dt = 1e-6;
  undex_bubble_step(c, s, c.t7 - dt, dt);  // last closed-form step
  EXPECT_EQ(s.counter, 0);
  undex_bubble_step(c, s, c.t7, dt);
  EXPECT_EQ(s.counter, 1);
  EXPECT_EQ(s.a_ddot, 0.0);
  const double before = s.a_dot;
  undex_bubble_step(c, s, c.t7 + dt, dt);
  EXPECT_EQ(s.counter, 2);
  EXPECT_DOUBLE_EQ(s.a_ddot, (s.a_dot - before) / dt);
}

TEST(PairedUndex, FirstBubblePeriodOfTntMatchesTheEmpiricalFormula) {
  for (double depth : {10.0, 50.0}) {
    const BubbleConstants c = tnt(depth);
    BubbleState s{};
    const double dt = 2e-6;
    double t = 0.0, largest = 0.0, period = 0.0, previous = 0.0;
    bool growing = true;
    for (int step = 0; step < 500000 && period == 0.0; ++step, t += dt) {
      undex_bubble_step(c, s, t, dt);
      if (growing && s.a < previous && t > c.t7) {
        growing = false;
        largest = previous;
      } else if (!growing && s.a > previous) {
        period = t;
      }
      previous = s.a;
    }
    const double expected = 2.11 / std::pow(depth + 10.1, 5.0 / 6.0);
    EXPECT_GT(largest, 0.0) << depth;
    EXPECT_NEAR(period / expected, 1.0, 0.2) << depth << " m: " << period << " s";
  }
}

}  // namespace
