// Out-of-line vector and tensor routines: least squares, rotation axis and
// angle, the inverse error function and the largest root of a cubic.
#include "numerics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "units.h"
#include "util.h"

namespace {

constexpr double kNoRoot = -1e20;
constexpr double kRealnessTolerance = 1e-4;

[[noreturn]] void leastsquare_error() {
  unit_write_line(kUnitScreen, "Error: leastsquare");
  stop_code_(1);
}

// 2x2 normal equations by Cramer's rule.
int32_t solve_normal_2(const double n[3][3], const double* g, double* x) {
  const double det = n[0][0] * n[1][1] - n[0][1] * n[1][0];
  if (!(det > kSingularTolerance * n[0][0] * n[1][1])) return kNumericsSingular;
  x[0] = (n[1][1] * g[0] - n[0][1] * g[1]) / det;
  x[1] = (n[0][0] * g[1] - n[1][0] * g[0]) / det;
  return kNumericsRegular;
}

// 3x3 normal equations by elimination in the natural order.
int32_t solve_normal_3(double n[3][3], double* g, double* x) {
  const double diagonal[3] = {n[0][0], n[1][1], n[2][2]};
  for (int k = 0; k < 3; ++k) {
    if (!(n[k][k] > kSingularTolerance * diagonal[k])) return kNumericsSingular;
    for (int i = k + 1; i < 3; ++i) {
      const double f = n[i][k] / n[k][k];
      for (int j = k; j < 3; ++j) n[i][j] -= f * n[k][j];
      g[i] -= f * g[k];
    }
  }
  for (int i = 2; i >= 0; --i) {
    double sum = g[i];
    for (int j = i + 1; j < 3; ++j) sum -= n[i][j] * x[j];
    x[i] = sum / n[i][i];
  }
  return kNumericsRegular;
}

// Values of p(x) = x^3 + b x^2 + c x + d and p'(x).
void cubic_value(double b, double c, double d, double x, double& p, double& dp) {
  p = ((x + b) * x + c) * x + d;
  dp = (3.0 * x + 2.0 * b) * x + c;
}

// Newton steps on the monic cubic, each kept only when it lowers |p|.
double polish_root(double b, double c, double d, double x) {
  for (int k = 0; k < 4; ++k) {
    double p, dp;
    cubic_value(b, c, d, x, p, dp);
    if (p == 0.0 || dp == 0.0) break;
    const double next = x - p / dp;
    double pn, dpn;
    cubic_value(b, c, d, next, pn, dpn);
    if (!(std::fabs(pn) < std::fabs(p))) break;
    x = next;
  }
  return x;
}

// A candidate root re + i im counts when |im| is below the realness tolerance
// times re (so never when re <= 0).
double better_root(double best, double re, double im) {
  return std::fabs(im) < kRealnessTolerance * re && re > best ? re : best;
}

// Largest positive real root of b x^2 + c x + d (linear when b = 0).
double quadratic_root_max(double b, double c, double d) {
  if (b == 0.0) {
    if (c == 0.0) return kNoRoot;
    return better_root(kNoRoot, -d / c, 0.0);
  }
  const double disc = c * c - 4.0 * b * d;
  if (disc < 0.0) return better_root(kNoRoot, -c / (2.0 * b), std::sqrt(-disc) / (2.0 * b));
  // Roots q / b and d / q without cancellation.
  const double q = -0.5 * (c + std::copysign(std::sqrt(disc), c));
  const double r1 = q / b;
  const double r2 = q != 0.0 ? d / q : r1;
  return better_root(better_root(kNoRoot, r1, 0.0), r2, 0.0);
}

}  // namespace

int32_t leastsquare_(const double* a, double* x, const double* b, int32_t c, int32_t m) {
  if ((m != 2 && m != 3) || c < 1 || c > 3) leastsquare_error();
  double n[3][3] = {};
  double g[3] = {};
  for (int j = 0; j < m; ++j) {
    for (int i = 0; i < c; ++i) g[j] += a[i + 3 * j] * b[i];
    for (int k = 0; k < m; ++k) {
      for (int i = 0; i < c; ++i) n[j][k] += a[i + 3 * j] * a[i + 3 * k];
    }
  }
  const int32_t status = m == 2 ? solve_normal_2(n, g, x) : solve_normal_3(n, g, x);
  if (status != kNumericsRegular) {
    for (int j = 0; j < m; ++j) x[j] = 0.0;
  }
  return status;
}

int32_t leastsquare2_(const double* a, double* x, const double* b, int32_t n, int32_t mode) {
  double normal[6] = {};
  double g[3] = {};
  for (int32_t r = 0; r < n; ++r) {
    const double* row = a + 3 * static_cast<int64_t>(r);
    normal[kXX] += row[0] * row[0];
    normal[kYY] += row[1] * row[1];
    normal[kZZ] += row[2] * row[2];
    normal[kXY] += row[0] * row[1];
    normal[kYZ] += row[1] * row[2];
    normal[kXZ] += row[0] * row[2];
    for (int i = 0; i < 3; ++i) g[i] += row[i] * b[r];
  }
  double mu[3], vectors[9];
  eigen_3x3_symm_(normal, mu, vectors);
  double largest = 0.0;
  for (double value : mu) largest = std::fabs(value) > largest ? std::fabs(value) : largest;
  x[0] = x[1] = x[2] = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double* v = vectors + 3 * k;
    double w;
    if (mode == 1) {
      w = std::fabs(mu[k]) > 1e-9 * largest ? 1.0 / mu[k] : 0.0;
    } else if (!(std::fabs(mu[k]) > kSingularTolerance * largest)) {
      x[0] = x[1] = x[2] = 0.0;
      return kNumericsSingular;
    } else {
      w = 1.0 / mu[k];
    }
    const double f = w * dot_(v, g);
    for (int i = 0; i < 3; ++i) x[i] += f * v[i];
  }
  return kNumericsRegular;
}

double r_to_vector_and_angle_(const double* r, double* axis, double& angle) {
  // Quaternion (w, x, y, z) from the largest of 1 + trace and 1 + 2 R_ii - trace,
  // so that the root taken is never small.
  const double r11 = r[0], r22 = r[4], r33 = r[8];
  const double r21 = r[1], r31 = r[2], r12 = r[3], r32 = r[5], r13 = r[6], r23 = r[7];
  const double trace = r11 + r22 + r33;
  double q[4];
  if (trace >= r11 && trace >= r22 && trace >= r33) {
    q[0] = 0.5 * std::sqrt(1.0 + trace);
    const double f = 0.25 / q[0];
    q[1] = (r32 - r23) * f;
    q[2] = (r13 - r31) * f;
    q[3] = (r21 - r12) * f;
  } else if (r11 >= r22 && r11 >= r33) {
    q[1] = 0.5 * std::sqrt(1.0 + r11 - r22 - r33);
    const double f = 0.25 / q[1];
    q[0] = (r32 - r23) * f;
    q[2] = (r12 + r21) * f;
    q[3] = (r13 + r31) * f;
  } else if (r22 >= r33) {
    q[2] = 0.5 * std::sqrt(1.0 - r11 + r22 - r33);
    const double f = 0.25 / q[2];
    q[0] = (r13 - r31) * f;
    q[1] = (r12 + r21) * f;
    q[3] = (r23 + r32) * f;
  } else {
    q[3] = 0.5 * std::sqrt(1.0 - r11 - r22 + r33);
    const double f = 0.25 / q[3];
    q[0] = (r21 - r12) * f;
    q[1] = (r13 + r31) * f;
    q[2] = (r23 + r32) * f;
  }
  if (q[0] < 0.0) {
    for (double& component : q) component = -component;
  }
  const double s = std::sqrt(q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (s == 0.0) {
    axis[0] = 1.0;
    axis[1] = axis[2] = 0.0;
    angle = 0.0;
    return angle;
  }
  angle = 2.0 * std::atan2(s, q[0]);
  int largest = 0;
  for (int i = 1; i < 3; ++i) {
    if (std::fabs(q[i + 1]) > std::fabs(q[largest + 1])) largest = i;
  }
  const double sign = q[largest + 1] < 0.0 ? -1.0 : 1.0;
  for (int i = 0; i < 3; ++i) axis[i] = sign * q[i + 1] / s;
  angle *= sign;
  return angle;
}

double inverf_(double x) {
  if (!(x >= -1.0 && x <= 1.0)) return std::numeric_limits<double>::quiet_NaN();
  if (x == 1.0) return std::numeric_limits<double>::infinity();
  if (x == -1.0) return -std::numeric_limits<double>::infinity();
  if (x == 0.0) return x;
  const double ax = std::fabs(x);
  const double one_minus = 1.0 - ax;  // exact for ax >= 0.5
  // Starting value from the closed approximation with a = 0.147 (relative
  // error below 2e-3 over the whole range), then Halley steps on
  // erf(y) = ax, written with erfc near 1 so the residual keeps its digits.
  constexpr double kA = 0.147;
  constexpr double kPi = 3.14159265358979323846;
  const double ln = ax < 0.5 ? std::log1p(-ax * ax) : std::log(one_minus * (1.0 + ax));
  const double t = 2.0 / (kPi * kA) + 0.5 * ln;
  double y = std::sqrt(std::sqrt(t * t - ln / kA) - t);
  constexpr double kTwoOverSqrtPi = 1.1283791670955126;
  for (int k = 0; k < 3; ++k) {
    const double f = ax < 0.5 ? std::erf(y) - ax : one_minus - std::erfc(y);
    const double df = kTwoOverSqrtPi * std::exp(-y * y);
    if (f == 0.0 || df == 0.0) break;
    y -= f / (df + y * f);
  }
  return std::copysign(y, x);
}

double cubic_root_max_(double a, double b, double c, double d) {
  if (a == 0.0) return quadratic_root_max(b, c, d);
  double bb = b / a, cc = c / a, dd = d / a;
  // x = s y with s a power of two near the size of the roots: the scaled
  // coefficients are exact and of order one, whatever the units.
  const double size = std::max({std::fabs(bb), std::sqrt(std::fabs(cc)), std::cbrt(std::fabs(dd))});
  if (!std::isfinite(size)) return kNoRoot;
  if (size == 0.0) return kNoRoot;  // triple root 0
  int exponent = 0;
  std::frexp(size, &exponent);
  const double s = std::ldexp(1.0, exponent);
  bb = std::ldexp(bb, -exponent);
  cc = std::ldexp(cc, -2 * exponent);
  dd = std::ldexp(dd, -3 * exponent);

  // A real root of the largest size from the closed form (Cardano with one
  // real root, the trigonometric form with three), polished by Newton.
  const double shift = -bb / 3.0;
  const double p3 = (cc - bb * bb / 3.0) / 3.0;
  const double q2 = ((2.0 * bb * bb * bb - 9.0 * bb * cc) / 27.0 + dd) / 2.0;
  const double delta = p3 * p3 * p3 + q2 * q2;
  double r = shift;
  if (delta > 0.0) {
    const double u = std::cbrt(-q2 - std::copysign(std::sqrt(delta), q2));
    const double v = u != 0.0 ? -p3 / u : 0.0;
    r = u + v + shift;
  } else if (p3 != 0.0) {
    const double rad = std::sqrt(-p3);
    const double cosine = std::clamp(q2 / (p3 * rad), -1.0, 1.0);
    const double phi = std::acos(cosine) / 3.0;
    constexpr double kThird = 2.0943951023931957;  // 2 pi / 3
    for (int k = 0; k < 3; ++k) {
      const double x = 2.0 * rad * std::cos(phi - kThird * k) + shift;
      if (k == 0 || std::fabs(x) > std::fabs(r)) r = x;
    }
  }
  r = polish_root(bb, cc, dd, r);

  // The other two roots from (y - r)(y^2 + p y + q): a root of the largest
  // size is divided out through q = -d / r, a small one through p = b + r,
  // so that neither loses the digits of the other roots.
  double p, q;
  if (r != 0.0 && std::fabs(r * r * r) >= std::fabs(dd)) {
    q = -dd / r;
    p = (q - cc) / r;
  } else {
    p = bb + r;
    q = cc + r * p;
  }
  double best = better_root(kNoRoot, r, 0.0);
  const double disc = p * p - 4.0 * q;
  if (disc < 0.0) {
    best = better_root(best, -0.5 * p, 0.5 * std::sqrt(-disc));
  } else {
    const double t = -0.5 * (p + std::copysign(std::sqrt(disc), p));
    const double y1 = t;
    const double y2 = t != 0.0 ? q / t : 0.0;
    best = better_root(best, polish_root(bb, cc, dd, y1), 0.0);
    best = better_root(best, polish_root(bb, cc, dd, y2), 0.0);
  }
  return best == kNoRoot ? kNoRoot : best * s;
}
