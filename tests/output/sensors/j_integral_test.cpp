// The J-integral's flux: the plane-strain mode-I field of a crack tip gives
// J = K^2 (1 - nu^2) / E on circles of any radius, in a crack frame turned
// against the global axes; a uniform field gives J = 0 over a full circle.
#include "output/sensors/j_integral.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

constexpr double kE = 2.0e11, kNu = 0.3, kK = 3.0e7;

// Near-tip field in crack axes (x along the crack, y normal to it).
struct TipField {
  double mu = kE / (2.0 * (1.0 + kNu)), kappa = 3.0 - 4.0 * kNu;
  std::array<double, 2> u(double x, double y) const {
    const double r = std::hypot(x, y), t = std::atan2(y, x);
    const double c = kK / (2.0 * mu) * std::sqrt(r / (2.0 * M_PI));
    return {c * std::cos(t / 2) * (kappa - 1 + 2 * std::pow(std::sin(t / 2), 2)),
            c * std::sin(t / 2) * (kappa + 1 - 2 * std::pow(std::cos(t / 2), 2))};
  }
  // xx, yy, zz, xy
  std::array<double, 4> stress(double x, double y) const {
    const double r = std::hypot(x, y), t = std::atan2(y, x);
    const double a = kK / std::sqrt(2.0 * M_PI * r);
    const double sxx = a * std::cos(t / 2) * (1 - std::sin(t / 2) * std::sin(1.5 * t));
    const double syy = a * std::cos(t / 2) * (1 + std::sin(t / 2) * std::sin(1.5 * t));
    const double sxy = a * std::cos(t / 2) * std::sin(t / 2) * std::cos(1.5 * t);
    return {sxx, syy, kNu * (sxx + syy), sxy};
  }
};

// Crack frame: e1 along the crack, e3 along the front, both turned.
struct Frame {
  std::array<double, 3> origin{0.3, -0.2, 1.0}, e1{}, e2{}, e3{};
  Frame() {
    const double a = 0.4, b = 0.7;  // rotation about z by a, then about e1 by b
    e1 = {std::cos(a), std::sin(a), 0.0};
    const std::array<double, 3> y0 = {-std::sin(a), std::cos(a), 0.0}, z0 = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
      e2[i] = std::cos(b) * y0[i] + std::sin(b) * z0[i];
      e3[i] = -std::sin(b) * y0[i] + std::cos(b) * z0[i];
    }
  }
  std::array<double, 3> global(double x, double y, double z) const {
    return {origin[0] + x * e1[0] + y * e2[0] + z * e3[0],
            origin[1] + x * e1[1] + y * e2[1] + z * e3[1],
            origin[2] + x * e1[2] + y * e2[2] + z * e3[2]};
  }
  // Global components of a tensor given in the frame (T_g = Q^T T_l Q).
  std::array<double, 9> to_global(const double local[3][3]) const {
    const std::array<double, 3>* q[3] = {&e1, &e2, &e3};
    std::array<double, 9> g{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) g[i + 3 * j] += (*q[a])[i] * local[a][b] * (*q[b])[j];
    return g;
  }
};

double j_on_circle(double radius, int points) {
  const TipField f;
  const Frame frame;
  double j = 0.0;
  const double h = 1e-6 * radius;
  for (int k = 0; k < points; ++k) {
    const double t = -M_PI + (k + 0.5) * 2.0 * M_PI / points;
    const double x = radius * std::cos(t), y = radius * std::sin(t);
    const auto s = f.stress(x, y);
    const auto ux1 = f.u(x + h, y), ux0 = f.u(x - h, y), uy1 = f.u(x, y + h), uy0 = f.u(x, y - h);
    const double dux_dx = (ux1[0] - ux0[0]) / (2 * h), duy_dx = (ux1[1] - ux0[1]) / (2 * h);
    const double dux_dy = (uy1[0] - uy0[0]) / (2 * h), duy_dy = (uy1[1] - uy0[1]) / (2 * h);
    const double exy = 0.5 * (dux_dy + duy_dx);
    jintegral::PointState p;
    p.volume = 2.0;
    p.energy = p.volume * 0.5 * (s[0] * dux_dx + s[1] * duy_dy + 2.0 * s[3] * exy);
    const double sigma[3][3] = {{s[0], s[3], 0}, {s[3], s[1], 0}, {0, 0, s[2]}};
    const double fl[3][3] = {{1 + dux_dx, dux_dy, 0}, {duy_dx, 1 + duy_dy, 0}, {0, 0, 1}};
    const auto sg = frame.to_global(sigma), fg = frame.to_global(fl);
    const double stored[6] = {sg[0], sg[4], sg[8], sg[3], sg[7], sg[6]};
    std::copy(stored, stored + 6, p.stress);
    std::copy(fg.begin(), fg.end(), p.fmat);
    const auto xg = frame.global(x, y, 0.37);
    std::copy(xg.begin(), xg.end(), p.x);
    j += jintegral::point_flux(p, frame.origin, frame.e1, frame.e2, frame.e3) * radius * 2.0 *
         M_PI / points;
  }
  return j;
}

TEST(JIntegral, ModeOneTipFieldGivesItsEnergyReleaseRateAtAnyRadius) {
  const double expected = kK * kK * (1 - kNu * kNu) / kE;
  for (double radius : {1e-3, 2e-2})
    EXPECT_NEAR(j_on_circle(radius, 720), expected, 1e-4 * expected);
}

TEST(JIntegral, UniformFieldGivesZeroOverAFullCircle) {
  const Frame frame;
  jintegral::PointState p;
  const double s[6] = {3e8, -1e8, 2e8, 5e7, -4e7, 6e7};
  std::copy(s, s + 6, p.stress);
  const double f[9] = {1.001, 2e-4, -3e-4, 1e-4, 0.999, 5e-4, -2e-4, 4e-4, 1.002};
  std::copy(f, f + 9, p.fmat);
  p.energy = 7.0e5;
  double j = 0.0, scale = 0.0;
  const int n = 64;
  for (int k = 1; k <= n; ++k) {
    const double t = k * 2.0 * M_PI / n;
    const auto x = frame.global(0.01 * std::cos(t), 0.01 * std::sin(t), -0.2);
    std::copy(x.begin(), x.end(), p.x);
    const double flux = jintegral::point_flux(p, frame.origin, frame.e1, frame.e2, frame.e3);
    j += flux;
    scale += std::abs(flux);
  }
  EXPECT_LE(std::abs(j), 1e-10 * scale);
}

}  // namespace
