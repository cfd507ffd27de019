// The exact solution of the shock tube (the Riemann problem of two ideal
// gases at rest) and the profile measures the shock tube tests use.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace cfd_test {

// The exact solution of the Riemann problem of two ideal gases at rest.
struct Riemann {
  double p, u, rho_l, rho_r;          // star state
  double head, tail, contact, shock;  // wave speeds
};

inline Riemann exact_riemann(double rho_l, double p_l, double rho_r, double p_r, double gamma) {
  const double c_l = std::sqrt(gamma * p_l / rho_l), c_r = std::sqrt(gamma * p_r / rho_r);
  const double g1 = (gamma - 1.0) / (2.0 * gamma), g2 = (gamma + 1.0) / (2.0 * gamma);
  // f_K(p) and its slope: a shock above p_K, a rarefaction below.
  auto side = [&](double p, double rho, double pk, double ck, double& slope) {
    if (p > pk) {
      const double a = 2.0 / ((gamma + 1.0) * rho), b = (gamma - 1.0) / (gamma + 1.0) * pk;
      const double q = std::sqrt(a / (p + b));
      slope = q * (1.0 - 0.5 * (p - pk) / (p + b));
      return (p - pk) * q;
    }
    slope = 1.0 / (rho * ck) * std::pow(p / pk, -g2);
    return 2.0 * ck / (gamma - 1.0) * (std::pow(p / pk, g1) - 1.0);
  };
  double p = 0.5 * (p_l + p_r);
  for (int it = 0; it < 100; ++it) {
    double sl = 0.0, sr = 0.0;
    const double f = side(p, rho_l, p_l, c_l, sl) + side(p, rho_r, p_r, c_r, sr);
    const double next = std::max(p - f / (sl + sr), 1e-12 * p_r);
    if (std::fabs(next - p) < 1e-14 * p) break;
    p = next;
  }
  double sl = 0.0, sr = 0.0;
  Riemann r{};
  r.p = p;
  r.u = 0.5 * (side(p, rho_r, p_r, c_r, sr) - side(p, rho_l, p_l, c_l, sl));
  r.rho_l = rho_l * std::pow(p / p_l, 1.0 / gamma);
  const double k = (gamma - 1.0) / (gamma + 1.0);
  r.rho_r = rho_r * (p / p_r + k) / (k * p / p_r + 1.0);
  r.head = -c_l;
  r.tail = r.u - c_l * std::pow(p / p_l, g1);
  r.contact = r.u;
  r.shock = c_r * std::sqrt(g2 * p / p_r + g1);
  return r;
}

// Where a profile along the cell centres x first crosses `level`, searched
// from cell `from` toward cell `to` (linear between centres); NaN if never.
inline double crossing(const std::vector<double>& x, const std::vector<double>& v, double level, int from,
                int to) {
  const int s = to > from ? 1 : -1;
  for (int i = from; i != to; i += s) {
    const double a = v[i] - level, b = v[i + s] - level;
    if (a == 0.0) return x[i];
    if ((a < 0.0) != (b < 0.0)) return x[i] + (x[i + s] - x[i]) * a / (a - b);
  }
  return std::nan("");
}

inline double mean(const std::vector<double>& x, const std::vector<double>& v, double lo, double hi) {
  double s = 0.0;
  int n = 0;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i] >= lo && x[i] <= hi) s += v[i], ++n;
  return n > 0 ? s / n : std::nan("");
}

// Sod's tube in SI: 1 m, 200 cells, closed ends, to t = 0.2 L / sqrt(p_L/rho_L).
struct ShockTube {
  static constexpr double kRhoL = 1.0, kPL = 1e5, kRhoR = 0.125, kPR = 1e4, kGamma = 1.4;
  static constexpr double kCell = 0.005, kEnd = 6.325e-4;
  static constexpr int kCells = 200;
  std::vector<double> x, rho, p, u;
};

// The profiles at kEnd against the exact solution: the star state's means
// within 5 %, the shock, the contact and the fan edges within three cells.
inline void expect_exact_shock_tube(const ShockTube& s) {
  using T = ShockTube;
  const Riemann e = exact_riemann(T::kRhoL, T::kPL, T::kRhoR, T::kPR, T::kGamma);
  // The star state as the problem states it.
  EXPECT_NEAR(e.p / T::kPL, 0.30313, 1e-4);
  EXPECT_NEAR(e.u / std::sqrt(T::kPL / T::kRhoL), 0.92745, 1e-4);
  EXPECT_NEAR(e.rho_l, 0.42632, 1e-4);
  EXPECT_NEAR(e.rho_r, 0.26557, 1e-4);
  const double h = T::kCell, t_end = T::kEnd;
  const double x0 = 0.5, head = x0 + e.head * t_end, tail = x0 + e.tail * t_end;
  const double contact = x0 + e.contact * t_end, shock = x0 + e.shock * t_end;
  const double margin = 5 * h;
  EXPECT_NEAR(mean(s.x, s.p, tail + margin, shock - margin) / e.p, 1.0, 0.05);
  EXPECT_NEAR(mean(s.x, s.u, tail + margin, shock - margin) / e.u, 1.0, 0.05);
  EXPECT_NEAR(mean(s.x, s.rho, tail + margin, contact - margin) / e.rho_l, 1.0, 0.05);
  EXPECT_NEAR(mean(s.x, s.rho, contact + margin, shock - margin) / e.rho_r, 1.0, 0.05);

  // Waves: the shock and the contact where the density is half-way across
  // them, the fan edges by extending the fan's straight velocity profile
  // (u rises linearly from 0 to u*) from its quarter points.
  const int last = T::kCells - 1;
  const double shock_at = crossing(s.x, s.rho, 0.5 * (e.rho_r + T::kRhoR), last, 0);
  const double contact_at = crossing(s.x, s.rho, 0.5 * (e.rho_l + e.rho_r), 100, last);
  const double quarter = crossing(s.x, s.u, 0.25 * e.u, 0, last);
  const double three_quarters = crossing(s.x, s.u, 0.75 * e.u, 0, last);
  const double half_width = 0.5 * (three_quarters - quarter);
  EXPECT_NEAR(shock_at, shock, 3 * h);
  EXPECT_NEAR(contact_at, contact, 3 * h);
  EXPECT_NEAR(quarter - half_width, head, 3 * h);
  EXPECT_NEAR(three_quarters + half_width, tail, 3 * h);
}

}  // namespace cfd_test
