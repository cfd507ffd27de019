// The bubble of an underwater charge: the closed-form volume of the shock
// phase, the explicit step of the pulsation and buoyant migration, and the
// free-field pressure it sends out.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "loads/undex.h"

namespace {

// The decimal constants of the shock-phase volume, as 32-bit values.
constexpr double kV1 = static_cast<double>(1.5857f), kV2 = static_cast<double>(5.8293f);
// kV3 + kV4 equals kV2 (0.4609 + 5.3684 = 5.8293), so at time 0 the volume is exactly the charge
// sphere up to rounding.
constexpr double kV3 = static_cast<double>(0.4609f), kV4 = static_cast<double>(5.3684f);
constexpr double kE1 = static_cast<double>(1.338f), kE2 = static_cast<double>(0.1805f);
// Derivative factors of the volume law, to be changed only together with it: 0.4609 * 1.338 =
// 0.6167 and 5.3684 * 0.1805 = 0.969. The wall starts at rest, as 1.5857 - 0.6167 - 0.969 = 0.
constexpr double kR1 = static_cast<double>(0.6167f), kR2 = static_cast<double>(0.969f);
// Again the previous factors times the exponents; they sum to 1, so the second rate starts at 4 pi
// r0 pc / rho_w.
constexpr double kA1 = static_cast<double>(0.8251f), kA2 = static_cast<double>(0.1749f);
constexpr double kPi = std::numbers::pi;

}  // namespace

double vol_bubble_(double s, double tau, double r0, double pc, double rho_w) {
  const double x = s / tau;
  return 4.0 / 3.0 * kPi * r0 * r0 * r0 +
         4.0 * kPi * r0 * (pc / rho_w) * tau * tau *
             (kV1 * x - kV2 + kV3 * std::exp(-kE1 * x) + kV4 * std::exp(-kE2 * x));
}

double vol_rate_bubble_(double s, double tau, double r0, double pc, double rho_w) {
  const double x = s / tau;
  return 4.0 * kPi * r0 * (pc / rho_w) * tau *
         (kV1 - kR1 * std::exp(-kE1 * x) - kR2 * std::exp(-kE2 * x));
}

double vol_acc_bubble_(double s, double tau, double r0, double pc, double rho_w) {
  const double x = s / tau;
  return 4.0 * kPi * r0 * (pc / rho_w) * (kA1 * std::exp(-kE1 * x) + kA2 * std::exp(-kE2 * x));
}

// x / y is a radius ratio, hence the 3: at twice the radius and gamma 1.25 the pressure falls to
// 0.5^3.75, about 0.074 of p0.
double pressure_bubble_(double p0, double x, double y, double gamma) {
  return p0 * std::pow(x / y, 3.0 * gamma);
}

void undex_bubble_step(const BubbleConstants& c, BubbleState& s, double t, double dt) {
  if (t < c.t7) {
    const double v = vol_bubble_(t, c.tau, c.r0, c.pc, c.rho_w);
    s.a = std::cbrt(3.0 * v / (4.0 * kPi));
    s.a_dot = vol_rate_bubble_(t, c.tau, c.r0, c.pc, c.rho_w) / (4.0 * kPi * s.a * s.a);
    // No wall acceleration is needed here; the shock law works from vol_acc_bubble_ instead.
    s.a_ddot = 0.0;
    s.pg = pressure_bubble_(c.kc, c.r0, s.a, c.gamma);
    return;
  }
  const double a = s.a, a_dot = s.a_dot, u = s.u;
  const double pg = pressure_bubble_(c.kc, c.r0, a, c.gamma);
  const double rho_g = c.rho_e * std::pow(c.r0 / a, 3.0);
  const double cg = std::sqrt(c.kc * c.gamma / c.rho_e) * std::pow(c.r0 / a, 1.5 * (c.gamma - 1.0));
  const double delta = rho_g / c.rho_w, zeta = rho_g * cg / (c.rho_w * c.cw);
  const double kappa = 1.0 / (1.0 + zeta);
  const double g = c.g, cw = c.cw;
  // Must see psi1 and q as stored, zero on the first explicit step, because the block below
  // derives psi0 from this value.
  const double big_q = (pg - c.ph + c.rho_w * g * s.z) / c.rho_w +
                       ((s.psi1 / a) * (s.psi1 / a) - delta * (s.q / a) * (s.q / a)) / 3.0;
  const double drag = 0.375 * c.cd * std::pow(std::abs(u), c.ed) * u * std::pow(c.u0, 2.0 - c.ed);
  // Runs once, on the first step at or after t7, to start the potentials from the radius and wall
  // velocity reached so far.
  if (s.counter == 0) {
    s.psi0 = (a / cw) * big_q - a * a_dot * (1.0 + zeta - (1.0 - delta) * a_dot / (2.0 * cw));
    s.psi1 = 0.0;
    s.q = -(1.0 - delta) * g * a * a / (zeta * cw);
  }
  // Copied after the start block and before the update, so all three rates use the same old state.
  const double psi0 = s.psi0, psi1 = s.psi1, q = s.q;
  const double d_psi0 =
      kappa * ((0.5 + 0.5 * delta + zeta) * (a_dot * a_dot + u * u / 3.0) - cg * delta * psi0 / a +
               2.0 / 3.0 * (1.0 + zeta) * u * psi1 / a - big_q);
  const double d_psi1 = kappa * ((1.0 + delta + 2.0 * zeta) * a_dot * u - g * (1.0 - delta) * a -
                                 cg * delta * (q + 2.0 * psi1) / a + drag);
  const double d_q =
      kappa * ((2.0 + cg / cw + zeta) * a_dot * u + (1.0 - delta) * (cg / cw) * g * a -
               cg * (q + 2.0 * psi1) / a - (cg / cw) * drag);
  const double a_dot_new =
      -psi0 / a - (d_psi0 - a_dot * a_dot - u * u / 3.0 - 2.0 / 3.0 * u * psi1 / a) / cw;
  const double u_new = -2.0 * psi1 / a - (d_psi1 - 2.0 * a_dot * u) / cw;
  s.psi0 += dt * d_psi0;
  s.psi1 += dt * d_psi1;
  s.q += dt * d_q;
  s.a += dt * a_dot_new;
  s.z += dt * u_new;
  s.centre[c.axis - 1] += dt * u_new;
  // Stops at 2: the first explicit step leaves a_ddot at 0, since its velocity change spans the
  // switch from the closed form, and later steps use the difference quotient.
  s.counter = std::min(s.counter + 1, 2);
  s.a_ddot = s.counter == 2 && dt > 0.0 ? (a_dot_new - a_dot) / dt : 0.0;
  s.a_dot = a_dot_new;
  s.u = u_new;
  // Belongs to the radius at the start of the step, not to the one just updated.
  s.pg = pg;
}

double undex_arrival_time(const BubbleConstants& c, double r) {
  // A point inside the charge radius gets arrival time 0 rather than a negative one.
  return std::max(r - c.r0, 0.0) / c.cw;
}

double undex_free_field_pressure(const BubbleConstants& c, const BubbleState& s, double t, double r,
                                 double a_exp, double b_exp) {
  const double arrival = undex_arrival_time(c, r);
  if (t < arrival) return 0.0;
  // Time since arrival is shrunk by (r0 / r)^B, so farther points stay longer in the shock law. At
  // arrival itself the law gives pc (r0 / r)^(1 + A).
  const double t_r = (t - arrival) * std::pow(c.r0 / r, b_exp);
  if (t_r < c.t7)
    return c.rho_w * std::pow(c.r0 / r, a_exp) * vol_acc_bubble_(t_r, c.tau, c.r0, c.pc, c.rho_w) /
           (4.0 * kPi * r);
  // Same form as the shock law, rho_w V'' / (4 pi r), with V'' written out from the stepped radius
  // and its rates.
  return c.rho_w * (s.a * s.a * s.a_ddot + 2.0 * s.a * s.a_dot * s.a_dot) / r;
}

double undex_angle_factor(double t, double size, double cw) {
  if (size == 0.0) return 1.0;
  // With size 3 and sound speed 1500 the factor is 1 up to 2 ms, 0.5 at 3 ms and 0 from 4 ms on.
  // Times before arrival also give 1.
  return std::clamp(2.0 - cw * t / size, 0.0, 1.0);
}
