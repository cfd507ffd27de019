// Consistency of an explosive's JWL isentrope with its Chapman-Jouguet
// state: the isentrope constant C from the CJ data, the tangency point of
// the Rayleigh line by Newton's method, and a warning when the pressure or
// detonation velocity there misses the given CJ values by more than 2 %.
#include <cmath>

#include "fortio.h"
#include "sph/services/sph_services.h"
#include "units.h"

namespace sph {

void jwl_funcd_(double a, double b, double r1, double r2, double c, double omega, double v,
                double& f, double& df) {
  const double e1 = std::exp(-r1 * v), e2 = std::exp(-r2 * v);
  const double p = a * e1 + b * e2 + c * std::pow(v, -(1.0 + omega));
  const double dp = -a * r1 * e1 - b * r2 * e2 - (1.0 + omega) * c * std::pow(v, -(omega + 2.0));
  const double ddp = a * r1 * r1 * e1 + b * r2 * r2 * e2 +
                     (1.0 + omega) * (omega + 2.0) * c * std::pow(v, -(omega + 3.0));
  f = p - (v - 1.0) * dp;
  df = -(v - 1.0) * ddp;
}

void sph_cj_root_(const std::function<void(double, double&, double&)>& funcd, double& v, int32_t& n,
                  double& step) {
  double f = 0.0, df = 0.0;
  n = 0;
  step = 0.0;
  funcd(0.01, f, df);
  if (f == 0.0) {
    v = 0.01;
    return;
  }
  funcd(0.99, f, df);
  if (f == 0.0) {
    v = 0.99;
    return;
  }
  v = 0.5;
  funcd(v, f, df);
  n = 1;
  while (true) {
    step = f / df;
    const double previous = v;
    v -= step;
    if (v == previous || std::abs(step) < 1e-9) break;
    ++n;
    funcd(v, f, df);
    if (n >= 101) break;
  }
  if (n >= 100)
    list_write(kUnitScreen, "Warning : Max Iteration", n, "Root error =", std::abs(step));
}

CjState sph_cj_conditions_(std::span<const float> prop, int32_t geometry_id) {
  auto entry = [&](int e) { return static_cast<double>(prop[static_cast<size_t>(e - 1)]); };
  const double rho0 = entry(1), a = entry(11), b = entry(12), r1 = entry(13), r2 = entry(14);
  const double omega = entry(15), e0 = entry(16), d_cj = entry(17), p_cj = entry(19);
  CjState s;
  const double rayleigh = rho0 * d_cj * d_cj;
  s.v_cj = 1.0 - p_cj / rayleigh;
  const double v = s.v_cj;
  s.c = std::pow(v, omega + 2.0) *
        ((0.5 * p_cj * (1.0 - v) + e0) * r1 * r2 + rayleigh - p_cj * (r1 + r2)) /
        (1.0 + omega - (r1 + r2) * v + v * v * r1 * r2 / omega);
  double step = 0.0;
  sph_cj_root_(
      [&](double x, double& f, double& df) { jwl_funcd_(a, b, r1, r2, s.c, omega, x, f, df); }, s.v,
      s.iterations, step);
  s.p = a * std::exp(-r1 * s.v) + b * std::exp(-r2 * s.v) + s.c * std::pow(s.v, -(1.0 + omega));
  s.d = std::sqrt(s.p / ((1.0 - s.v) * rho0));
  s.dp = (s.p - p_cj) / p_cj;
  s.dd = (s.d - d_cj) / d_cj;
  // Data without a CJ volume or without a finite state are inconsistent too.
  const bool broken = !(s.v_cj > 0.0) || !std::isfinite(s.c) || !std::isfinite(s.v) ||
                      !std::isfinite(s.p) || !std::isfinite(s.d);
  s.warned = broken || !(std::abs(s.dp) <= 0.02) || !(std::abs(s.dd) <= 0.02);
  if (s.warned) {
    list_write(kUnitScreen, "Warning : Inconsistent JWL/CJ parameters for geometry", geometry_id);
    list_write(kUnitScreen, " dP(jwl-cj)/Pcj(%) =", 100.0 * s.dp);
    list_write(kUnitScreen, " dD(jwl-cj)/Dcj(%) =", 100.0 * s.dd);
  }
  return s;
}

}  // namespace sph
