// Vector and tensor numerics against known answers and identities.
#include "numerics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using Vec = std::array<double, 3>;
using Mat = std::array<double, 9>;  // column by column
using Sym = std::array<double, 6>;  // xx yy zz xy yz xz

constexpr double kPi = 3.14159265358979323846;

double& at(Mat& m, int i, int j) {
  return m[i + 3 * j];
}
double at(const Mat& m, int i, int j) {
  return m[i + 3 * j];
}

Mat multiply(const Mat& a, const Mat& b) {
  Mat c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) at(c, i, j) += at(a, i, k) * at(b, k, j);
  return c;
}

Mat transpose(const Mat& a) {
  Mat t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) at(t, i, j) = at(a, j, i);
  return t;
}

Mat full(const Sym& s) {
  return {s[kXX], s[kXY], s[kXZ], s[kXY], s[kYY], s[kYZ], s[kXZ], s[kYZ], s[kZZ]};
}

Sym symm(const Mat& m) {
  return {at(m, 0, 0),
          at(m, 1, 1),
          at(m, 2, 2),
          0.5 * (at(m, 0, 1) + at(m, 1, 0)),
          0.5 * (at(m, 1, 2) + at(m, 2, 1)),
          0.5 * (at(m, 0, 2) + at(m, 2, 0))};
}

Mat identity() {
  return {1, 0, 0, 0, 1, 0, 0, 0, 1};
}

double max_diff(const double* a, const double* b, int n) {
  double d = 0.0;
  for (int k = 0; k < n; ++k) d = std::max(d, std::fabs(a[k] - b[k]));
  return d;
}

double frobenius(const Mat& m) {
  double s = 0.0;
  for (double v : m) s += v * v;
  return std::sqrt(s);
}

// Rotation by angle about a unit axis (right-hand rule).
Mat rotation(Vec n, double angle) {
  double length;
  normalize_(n.data(), length);
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  Mat r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) at(r, i, j) = t * n[i] * n[j] + (i == j ? c : 0.0);
  at(r, 2, 1) += s * n[0];
  at(r, 1, 2) -= s * n[0];
  at(r, 0, 2) += s * n[1];
  at(r, 2, 0) -= s * n[1];
  at(r, 1, 0) += s * n[2];
  at(r, 0, 1) -= s * n[2];
  return r;
}

class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  double uniform(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(engine_); }
  Vec vector() { return {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}; }
  Mat matrix() {
    Mat m;
    for (double& v : m) v = uniform(-1, 1);
    return m;
  }
  Mat rotation() { return ::rotation(vector(), uniform(-kPi, kPi)); }

 private:
  std::mt19937_64 engine_;
};

// Q diag(l) Q^T as a symmetric tensor.
Sym with_eigenvalues(const Mat& q, const Vec& l) {
  Mat d{};
  at(d, 0, 0) = l[0];
  at(d, 1, 1) = l[1];
  at(d, 2, 2) = l[2];
  return symm(multiply(multiply(q, d), transpose(q)));
}

double norm_symm(const Sym& s) {
  return frobenius(full(s));
}

// Largest of |S v_k - lambda_k v_k| over the three eigenpairs.
double eigen_residual(const Sym& s, const double* values, const double* vectors) {
  double worst = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double* v = vectors + 3 * k;
    Vec sv{};
    numerics_detail::symm_times(s.data(), v, sv.data());
    double r = 0.0;
    for (int i = 0; i < 3; ++i) r += std::pow(sv[i] - values[k] * v[i], 2);
    worst = std::max(worst, std::sqrt(r));
  }
  return worst;
}

void expect_orthonormal_right_handed(const double* vectors, double tol) {
  Mat v;
  std::copy(vectors, vectors + 9, v.begin());
  const Mat vtv = multiply(transpose(v), v);
  const Mat i = identity();
  EXPECT_LT(max_diff(vtv.data(), i.data(), 9), tol);
  EXPECT_NEAR(determinant_(v.data()), 1.0, tol);
}

}  // namespace

// ---------------------------------------------------------------------------
// Vectors, determinants, inverses
// ---------------------------------------------------------------------------

TEST(Vectors, NormalizeDotCross) {
  Vec zero{0, 0, 0};
  double length = -1;
  normalize_(zero.data(), length);
  EXPECT_EQ(length, 0.0);
  EXPECT_EQ(zero, (Vec{0, 0, 0}));

  Vec v{3, 0, -4};
  EXPECT_EQ(normalize_(v.data(), length), 5.0);
  EXPECT_EQ(length, 5.0);
  EXPECT_DOUBLE_EQ(v[0], 0.6);
  EXPECT_DOUBLE_EQ(v[2], -0.8);

  const Vec x{1, 0, 0}, y{0, 1, 0};
  Vec z;
  cross_(x.data(), y.data(), z.data());
  EXPECT_EQ(z, (Vec{0, 0, 1}));
  Vec a{1, 2, 3};
  const Vec b{-2, 0.5, 4};
  EXPECT_DOUBLE_EQ(dot_(a.data(), b.data()), 11.0);
  cross_(a.data(), b.data(), a.data());  // in place
  EXPECT_EQ(a, (Vec{6.5, -10, 4.5}));

  EXPECT_TRUE(is_nan_(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(is_nan_(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(is_nan_(0.0));
}

TEST(Determinants, KnownValues) {
  // Column by column: [[2, 1, 0], [0, 3, 1], [4, 0, 5]] has det 2*15 - 1*(-4) = 34.
  const Mat a{2, 0, 4, 1, 3, 0, 0, 1, 5};
  EXPECT_DOUBLE_EQ(determinant_(a.data()), 34.0);
  const Sym s{2, 3, 4, 1, 0.5, -1};
  EXPECT_DOUBLE_EQ(det_symm_(s.data()), determinant_(full(s).data()));
  const Sym diag{2, 3, 4, 0, 0, 0};
  EXPECT_EQ(det_symm_(diag.data()), 24.0);
}

TEST(Inverse3, RandomAndSingular) {
  Random random(1);
  for (int n = 0; n < 100; ++n) {
    const Mat a = random.matrix();
    Mat inv;
    double det;
    inv_3x3_(a.data(), inv.data(), det);
    EXPECT_NEAR(det, determinant_(a.data()), 1e-15);
    const Mat p = multiply(a, inv);
    const Mat i = identity();
    EXPECT_LT(max_diff(p.data(), i.data(), 9), 1e-10 * frobenius(inv));
  }
  const Mat singular{1, 2, 3, 2, 4, 6, 0, 1, 1};  // second column = 2 x first
  Mat inv;
  inv.fill(7.0);
  double det = 1;
  inv_3x3_(singular.data(), inv.data(), det);
  EXPECT_EQ(det, 0.0);
  EXPECT_EQ(inv, Mat{});
}

TEST(Inverse4, RandomKnownAndSingular) {
  Random random(2);
  for (int n = 0; n < 100; ++n) {
    std::array<double, 16> a, inv;
    for (double& v : a) v = random.uniform(-1, 1);
    double det;
    ASSERT_EQ(inv_4x4_(a.data(), inv.data(), det), kNumericsRegular);
    double worst = 0.0;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        double p = 0.0;
        for (int k = 0; k < 4; ++k) p += a[i + 4 * k] * inv[k + 4 * j];
        worst = std::max(worst, std::fabs(p - (i == j ? 1.0 : 0.0)));
      }
    EXPECT_LT(worst, 1e-10);
  }
  // Upper triangular, column by column: det is the product of the diagonal,
  // and the inverse of [[2, 1, 0, 0], [0, 4, 0, 0], [0, 0, 5, 0], [0, 0, 0, 0.5]]
  // is [[0.5, -0.125, 0, 0], [0, 0.25, 0, 0], [0, 0, 0.2, 0], [0, 0, 0, 2]].
  const std::array<double, 16> t{2, 0, 0, 0, 1, 4, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0.5};
  const std::array<double, 16> expected{0.5, 0, 0, 0, -0.125, 0.25, 0, 0, 0, 0, 0.2, 0, 0, 0, 0, 2};
  std::array<double, 16> inv;
  double det;
  ASSERT_EQ(inv_4x4_(t.data(), inv.data(), det), kNumericsRegular);
  EXPECT_DOUBLE_EQ(det, 20.0);
  EXPECT_LT(max_diff(inv.data(), expected.data(), 16), 1e-15);

  // Singular: a zero column, two equal columns, and a collapsed tetrahedron
  // (volume matrix with four coplanar corners).
  const std::array<double, 16> cases[] = {
      {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 1, 0, 0, 1},
      {1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 9, 1, 0, 0, 1},
      {1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0},
  };
  for (const auto& c : cases) {
    inv.fill(3.0);
    EXPECT_EQ(inv_4x4_(c.data(), inv.data(), det), kNumericsSingular);
    EXPECT_EQ(inv, (std::array<double, 16>{}));
  }
}

// ---------------------------------------------------------------------------
// Frame transformations
// ---------------------------------------------------------------------------

TEST(Transform, VectorRoundTripAndAxes) {
  Random random(3);
  const Mat q = random.rotation();
  const Vec v{0.3, -1.2, 2.0};
  Vec local, back;
  transform_vector_(v.data(), local.data(), q.data(), 1);
  transform_vector_(local.data(), back.data(), q.data(), 0);
  EXPECT_LT(max_diff(v.data(), back.data(), 3), 1e-15);
  // The local components are the projections on the columns (axes) of Q.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(local[k], dot_(q.data() + 3 * k, v.data()), 1e-15);

  // Frame turned 90 degrees about z: local x is global y.
  const Mat qz = rotation({0, 0, 1}, kPi / 2);
  const Vec point{2, 3, 4}, origin{1, 1, 1};
  Vec w;
  transform_coordinate_(point.data(), w.data(), origin.data(), qz.data(), 1);
  EXPECT_NEAR(w[0], 2.0, 1e-15);
  EXPECT_NEAR(w[1], -1.0, 1e-15);
  EXPECT_NEAR(w[2], 3.0, 1e-15);
}

TEST(Transform, TensorUniaxialAt45Degrees) {
  // Uniaxial stress along global x seen in axes turned 45 degrees about z:
  // normal components sigma/2 and shear -sigma/2.
  const Sym s{10, 0, 0, 0, 0, 0};
  const Mat q = rotation({0, 0, 1}, kPi / 4);
  double s11, s22, s33, s12, s23, s13;
  transform_tensor_(s.data(), q.data(), s11, s22, s33, s12, s23, s13, 1);
  EXPECT_NEAR(s11, 5.0, 1e-14);
  EXPECT_NEAR(s22, 5.0, 1e-14);
  EXPECT_NEAR(s33, 0.0, 1e-14);
  EXPECT_NEAR(s12, -5.0, 1e-14);
  EXPECT_NEAR(s23, 0.0, 1e-14);
  EXPECT_NEAR(s13, 0.0, 1e-14);
}

TEST(Transform, TensorInvariantsAndRoundTrip) {
  Random random(4);
  for (int n = 0; n < 50; ++n) {
    const Mat q = random.rotation();
    const Sym s{random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1),
                random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1)};
    for (int flag : {0, 1}) {
      Sym t2, t3, back;
      transform_tensor2_(s.data(), q.data(), t2.data(), flag);
      transform_tensor3_(s.data(), q.data(), t3.data(), flag);
      EXPECT_LT(max_diff(t2.data(), t3.data(), 6), 1e-14);
      EXPECT_NEAR(t3[0] + t3[1] + t3[2], s[0] + s[1] + s[2], 1e-14);
      EXPECT_NEAR(det_symm_(t3.data()), det_symm_(s.data()), 1e-14);
      // Q^T S Q in matrix form for flag 1, Q S Q^T otherwise.
      const Mat expected = flag == 1 ? multiply(multiply(transpose(q), full(s)), q)
                                     : multiply(multiply(q, full(s)), transpose(q));
      const Sym e = symm(expected);
      EXPECT_LT(max_diff(t3.data(), e.data(), 6), 1e-14);
      transform_tensor3_(t3.data(), q.data(), back.data(), 1 - flag);
      EXPECT_LT(max_diff(back.data(), s.data(), 6), 1e-14);
      // In place.
      Sym in_place = s;
      transform_tensor3_(in_place.data(), q.data(), in_place.data(), flag);
      EXPECT_EQ(in_place, t3);
    }
  }
}

// ---------------------------------------------------------------------------
// Eigenvalues and eigenvectors
// ---------------------------------------------------------------------------

TEST(Eigen, DiagonalOrderIsLargestSmallestMiddle) {
  const Sym s{3, 1, 2, 0, 0, 0};
  double l[3], v[9];
  eigval_3x3_symm_(s.data(), l);
  EXPECT_NEAR(l[0], 3.0, 1e-15);
  EXPECT_NEAR(l[1], 1.0, 1e-15);
  EXPECT_NEAR(l[2], 2.0, 1e-15);
  eigvec_3x3_symm_(s.data(), l, v);
  const double expected[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(std::fabs(v[k]), expected[k], 1e-15);
  expect_orthonormal_right_handed(v, 1e-15);
}

TEST(Eigen, MultipleOfIdentity) {
  for (double a : {0.0, 5.0, -2.5, 0.1, 1e-30, 1e30}) {
    const Sym s{a, a, a, 0, 0, 0};
    double l[3], v[9];
    eigval_3x3_symm_(s.data(), l);
    EXPECT_EQ(l[0], l[1]);
    EXPECT_EQ(l[1], l[2]);
    EXPECT_NEAR(l[0], a, 1e-15 * std::fabs(a));
    eigvec_3x3_symm_(s.data(), l, v);
    EXPECT_EQ(std::vector<double>(v, v + 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  }
}

TEST(Eigen, RandomTensorsInvariantsAndResiduals) {
  Random random(5);
  for (int n = 0; n < 2000; ++n) {
    const double scale = std::pow(10.0, random.uniform(-6, 6));
    Sym s;
    for (double& c : s) c = scale * random.uniform(-1, 1);
    if (n % 4 == 0) {  // a large mean on a small deviator
      for (int k = 0; k < 3; ++k) s[k] += 1e3 * scale;
    }
    const double size = norm_symm(s);
    double l[3], v[9], w[9];
    eigval_3x3_symm_(s.data(), l);
    EXPECT_GE(l[0], l[2]);
    EXPECT_GE(l[2], l[1]);
    EXPECT_NEAR(l[0] + l[1] + l[2], s[0] + s[1] + s[2], 1e-12 * size);
    EXPECT_NEAR(l[0] * l[1] * l[2], det_symm_(s.data()), 1e-12 * size * size * size);
    eigvec_3x3_symm_(s.data(), l, v);
    EXPECT_LT(eigen_residual(s, l, v), 1e-10 * size);
    expect_orthonormal_right_handed(v, 1e-13);
    // The one-pass routine gives the same pairs.
    double m[3];
    eigen_3x3_symm_(s.data(), m, w);
    EXPECT_LT(max_diff(l, m, 3), 1e-14 * size);
    EXPECT_LT(eigen_residual(s, m, w), 1e-10 * size);
    expect_orthonormal_right_handed(w, 1e-13);
  }
}

TEST(Eigen, NearlyEqualEigenvaluesAreExact) {
  // Tensors built with known eigenvalues, two of them (or all three) nearly
  // equal, in a random frame: the values and the residuals stay at rounding
  // level of |S| whatever the gap.
  Random random(6);
  for (double gap : {1e-2, 1e-5, 1e-7, 1e-9, 1e-11, 1e-13, 1e-15, 0.0}) {
    for (int n = 0; n < 200; ++n) {
      const Mat q = random.rotation();
      const double base = random.uniform(-2, 2);
      Vec l;
      switch (n % 4) {
        case 0:
          l = {base, base + gap, base + 1.0};
          break;  // close pair below
        case 1:
          l = {base, base - gap, base - 1.0};
          break;  // close pair above
        case 2:
          l = {base, base + gap, base + 2.0 * gap};
          break;  // all three close
        default:
          l = {base + 100.0, base + 100.0 + gap, base + 99.0};
          break;
      }
      const Sym s = with_eigenvalues(q, l);
      const double size = norm_symm(s);
      double got[3], v[9];
      eigval_3x3_symm_(s.data(), got);
      std::array<double, 3> sorted_in = l, sorted_out{got[0], got[1], got[2]};
      std::sort(sorted_in.begin(), sorted_in.end());
      std::sort(sorted_out.begin(), sorted_out.end());
      EXPECT_LT(max_diff(sorted_in.data(), sorted_out.data(), 3), 1e-13 * size)
          << "gap " << gap << " case " << n % 4;
      eigvec_3x3_symm_(s.data(), got, v);
      EXPECT_LT(eigen_residual(s, got, v), 1e-12 * size) << "gap " << gap << " case " << n % 4;
      expect_orthonormal_right_handed(v, 1e-13);
    }
  }
}

TEST(Eigen, TwoEqualEigenvaluesGiveOrthonormalTriad) {
  const Sym cases[] = {{2, 1, 1, 0, 0, 0},
                       {1, 1, 2, 0, 0, 0},
                       {1, 2, 1, 0, 0, 0},
                       {2, 2, 2, 1, 1, 1}};  // the last has eigenvalues 4, 1, 1
  for (const Sym& s : cases) {
    double l[3], v[9];
    eigval_3x3_symm_(s.data(), l);
    eigvec_3x3_symm_(s.data(), l, v);
    expect_orthonormal_right_handed(v, 1e-14);
    EXPECT_LT(eigen_residual(s, l, v), 1e-14 * norm_symm(s));
  }
  const Sym s{2, 2, 2, 1, 1, 1};
  double l[3];
  eigval_3x3_symm_(s.data(), l);
  EXPECT_NEAR(l[0], 4.0, 1e-14);
  EXPECT_NEAR(l[1], 1.0, 1e-14);
  EXPECT_NEAR(l[2], 1.0, 1e-14);
}

TEST(Eigen, VectorsFollowTheGivenOrder) {
  const Sym s{3, 1, 2, 0, 0, 0};
  const double l[3] = {1, 2, 3};
  double v[9];
  eigvec_3x3_symm_(s.data(), l, v);
  EXPECT_NEAR(std::fabs(v[1]), 1.0, 1e-15);  // value 1 on the y axis
  EXPECT_NEAR(std::fabs(v[5]), 1.0, 1e-15);  // value 2 on the z axis
  EXPECT_NEAR(std::fabs(v[6]), 1.0, 1e-15);  // value 3 on the x axis
  expect_orthonormal_right_handed(v, 1e-15);
}

// ---------------------------------------------------------------------------
// Polar decomposition and strain increment
// ---------------------------------------------------------------------------

namespace {

struct Polar {
  Mat r;
  Sym u, u_inv;
};

Polar decompose(const Mat& f) {
  Polar p;
  polar_decomposition_(f.data(), p.r.data(), p.u.data(), p.u_inv.data());
  return p;
}

// F = I + H with the entries of H random times `size`.
Mat near_identity(Random& random, double size) {
  Mat f = random.matrix();
  for (double& v : f) v *= size;
  for (int k = 0; k < 9; k += 4) f[k] += 1.0;
  return f;
}

void expect_valid_polar(const Mat& f, const Polar& p, double tol) {
  const Mat ru = multiply(p.r, full(p.u));
  EXPECT_LT(max_diff(ru.data(), f.data(), 9), tol * frobenius(f));
  const Mat rtr = multiply(transpose(p.r), p.r), i = identity();
  EXPECT_LT(max_diff(rtr.data(), i.data(), 9), tol);
  EXPECT_NEAR(determinant_(p.r.data()), 1.0, tol);
  const Mat uu = multiply(full(p.u), full(p.u_inv));
  EXPECT_LT(max_diff(uu.data(), i.data(), 9), tol);
  double l[3];
  eigval_3x3_symm_(p.u.data(), l);
  EXPECT_GT(l[1], 0.0);
}

// F = I + H with |H| small: U - I equals sym(H) to one rounding of 1 +
// strain on the diagonal; the shears carry only the second-order term |H|^2
// (a sum of lambda_i n_i n_i^T would leave rounding of 1 in them too).
void expect_small_strain_digits(const Mat& f, const Polar& p) {
  Mat stored = f;  // H as rounded into F
  for (int k = 0; k < 3; ++k) at(stored, k, k) -= 1.0;
  const Sym e = symm(stored);
  Sym strain = p.u;
  for (int k = 0; k < 3; ++k) strain[k] -= 1.0;
  double diagonal = 0.0, shear = 0.0;
  for (int k = 0; k < 3; ++k) diagonal = std::max(diagonal, std::fabs(strain[k] - e[k]));
  for (int k = 3; k < 6; ++k) shear = std::max(shear, std::fabs(strain[k] - e[k]));
  EXPECT_LT(diagonal, 1.2e-16);
  EXPECT_LT(shear, 1e-17);
}

}  // namespace

TEST(Polar, SimpleShear) {
  // F = I + gamma e_x (x) e_y: U = [[2, g, 0], [g, 2 + g^2, 0], [0, 0, k]] / k and
  // R = [[2, g, 0], [-g, 2, 0], [0, 0, k]] / k with k = sqrt(4 + g^2): a rotation
  // by atan(g / 2) about -z.
  for (double g : {1.0, 0.1, 1e-4, 3.0}) {
    Mat f = identity();
    at(f, 0, 1) = g;
    const Polar p = decompose(f);
    const double k = std::sqrt(4.0 + g * g);
    const Sym u{2 / k, (2 + g * g) / k, 1, g / k, 0, 0};
    const Mat r{2 / k, -g / k, 0, g / k, 2 / k, 0, 0, 0, 1};
    EXPECT_LT(max_diff(p.u.data(), u.data(), 6), 1e-15 * (1 + g * g));
    EXPECT_LT(max_diff(p.r.data(), r.data(), 9), 4e-15);
    expect_valid_polar(f, p, 1e-12);
    if (g == 1.0) {
      Vec axis;
      double angle;
      r_to_vector_and_angle_(p.r.data(), axis.data(), angle);
      EXPECT_NEAR(std::fabs(angle) * 180.0 / kPi, 26.565051177077990, 1e-10);
    }
  }
}

TEST(Polar, PureRotationAndPureStretch) {
  const Mat q = rotation({1, -2, 0.5}, 2.2);
  Polar p = decompose(q);
  const Sym unit{1, 1, 1, 0, 0, 0};
  EXPECT_LT(max_diff(p.u.data(), unit.data(), 6), 1e-15);
  EXPECT_LT(max_diff(p.r.data(), q.data(), 9), 1e-15);

  const Mat stretch{2, 0, 0, 0, 1, 0, 0, 0, 1};
  p = decompose(stretch);
  const Sym u{2, 1, 1, 0, 0, 0}, ui{0.5, 1, 1, 0, 0, 0};
  EXPECT_LT(max_diff(p.u.data(), u.data(), 6), 1e-15);
  EXPECT_LT(max_diff(p.u_inv.data(), ui.data(), 6), 1e-15);
  const Mat i = identity();
  EXPECT_LT(max_diff(p.r.data(), i.data(), 9), 1e-15);
}

TEST(Polar, RandomRotationTimesStretchIsRecovered) {
  Random random(7);
  for (int n = 0; n < 500; ++n) {
    const Mat q = random.rotation();
    const Mat frame = random.rotation();
    Vec l{random.uniform(0.3, 3), random.uniform(0.3, 3), random.uniform(0.3, 3)};
    if (n % 3 == 0) l[1] = l[0] * (1 + 1e-12);  // nearly equal stretches
    const Sym u = with_eigenvalues(frame, l);
    const Mat f = multiply(q, full(u));
    const Polar p = decompose(f);
    EXPECT_LT(max_diff(p.u.data(), u.data(), 6), 1e-13);
    EXPECT_LT(max_diff(p.r.data(), q.data(), 9), 1e-13);
    expect_valid_polar(f, p, 1e-13);
  }
}

TEST(Polar, SmallStrainsKeepTheirDigits) {
  // F = I + H with |H| about 1e-9: U - I = sym(H) + O(|H|^2).
  Random random(8);
  for (int n = 0; n < 100; ++n) {
    const Mat f = near_identity(random, 1e-9);
    expect_small_strain_digits(f, decompose(f));
  }
}

TEST(Polar, CollapsedDirectionIsClamped) {
  const Mat f{0, 0, 0, 0, 1, 0, 0, 0, 1};
  const Polar p = decompose(f);
  EXPECT_NEAR(p.u[kXX], kMinStretch, 1e-30);
  EXPECT_NEAR(p.u_inv[kXX], 1.0 / kMinStretch, 1e5);
  EXPECT_EQ(p.u[kYY], 1.0);
  EXPECT_EQ(p.u_inv[kZZ], 1.0);
}

// The cosine of a third of the angle whose cosine is c, taken by Newton's
// method for the stretch eigenvalues: within a few ulp of the trigonometric
// form over the whole range, the ends exact, a NaN passed on.
TEST(Polar, ThirdAngleCosine) {
  using numerics_detail::stretch_angle_cosine;
  std::vector<double> cs = {0.0, 0.5, -0.5, 0.9999, -0.9999};
  for (int k = 1; k <= 16; ++k) {
    cs.push_back(-1.0 + std::pow(10.0, -k));
    cs.push_back(1.0 - std::pow(10.0, -k));
  }
  for (int k = 0; k <= 20000; ++k) cs.push_back(-1.0 + k / 10000.0);
  for (double c : cs) {
    const double expected = std::cos(std::acos(c) / 3.0);
    EXPECT_LE(std::fabs(stretch_angle_cosine(c) - expected), 4.0 * std::nextafter(1.0, 2.0) - 4.0)
        << c;
  }
  EXPECT_EQ(stretch_angle_cosine(1.0), 1.0);
  EXPECT_EQ(stretch_angle_cosine(1.5), 1.0);
  EXPECT_EQ(stretch_angle_cosine(-1.0), 0.5);
  EXPECT_EQ(stretch_angle_cosine(-3.0), 0.5);
  EXPECT_TRUE(std::isnan(stretch_angle_cosine(std::nan(""))));
}

// ---- Polar decomposition started from the previous stretch --------------------

namespace {

// polar_decomposition_from_ with the previous stretch u0; `near` tells
// whether the route from the previous stretch was taken.
Polar decompose_from(const Mat& f, const Sym& u0, bool* near = nullptr) {
  Polar p;
  polar_decomposition_from_(f.data(), u0.data(), p.r.data(), p.u.data(), p.u_inv.data());
  if (near != nullptr) {
    double e[6], u[6], ui[6];
    numerics_detail::green_strain_twice(f.data(), e);
    *near = numerics_detail::stretch_near<double, bool>(e, u0[kXX] + u0[kYY] + u0[kZZ], u, ui);
  }
  return p;
}

}  // namespace

TEST(SymmetricInverse, IsTheInverse) {
  Random random(11);
  for (int n = 0; n < 200; ++n) {
    const Vec l{random.uniform(0.2, 3), random.uniform(0.2, 3), random.uniform(0.2, 3)};
    const Sym u = with_eigenvalues(random.rotation(), l);
    Sym p;
    numerics_detail::symmetric_inverse(u.data(), p.data());
    const Mat product = multiply(full(u), full(p)), i = identity();
    EXPECT_LT(max_diff(product.data(), i.data(), 9), 1e-14);
  }
  const Sym unit{1, 1, 1, 0, 0, 0};
  Sym p;
  numerics_detail::symmetric_inverse(unit.data(), p.data());
  EXPECT_EQ(p, unit);
}

// Rotation times stretch with known eigenpairs, the previous stretch a little
// smaller along the same or a turned frame: U and R recovered to rounding,
// through the route from the previous stretch.
TEST(PolarFromPrevious, RotationTimesStretchIsRecovered) {
  Random random(12);
  struct Case {
    double low, high;  // range of the principal stretches
    double change;     // relative change of the stretches in the cycle
    bool equal;        // two stretches nearly equal, or all three equal
  };
  const Case cases[] = {{0.87, 1.12, 1e-4, false},
                        {0.87, 1.12, 3e-3, false},
                        {0.9, 1.1, 1e-6, true},
                        {0.999, 1.001, 1e-3, false}};
  for (const Case& c : cases) {
    for (int n = 0; n < 200; ++n) {
      const Mat q = random.rotation(), frame = random.rotation();
      Vec l{random.uniform(c.low, c.high), random.uniform(c.low, c.high),
            random.uniform(c.low, c.high)};
      if (c.equal) l[1] = n % 2 == 0 ? l[0] * (1 + 1e-12) : (l[2] = l[0]);
      const Sym u = with_eigenvalues(frame, l);
      const Vec l0{l[0] * (1 - c.change), l[1] * (1 - c.change), l[2] * (1 + c.change)};
      const Sym u0 = with_eigenvalues(frame, l0);
      const Mat f = multiply(q, full(u));
      bool near = false;
      const Polar p = decompose_from(f, u0, &near);
      EXPECT_TRUE(near) << c.change;
      EXPECT_LT(max_diff(p.u.data(), u.data(), 6), 2e-15) << c.change;
      EXPECT_LT(max_diff(p.r.data(), q.data(), 9), 4e-15) << c.change;
      expect_valid_polar(f, p, 1e-14);
      // Within rounding of the decomposition from scratch.
      const Polar scratch = decompose(f);
      EXPECT_LT(max_diff(p.u.data(), scratch.u.data(), 6), 2e-15);
      EXPECT_LT(max_diff(p.u_inv.data(), scratch.u_inv.data(), 6), 4e-15);
    }
  }
}

// Large stretches inside the route's range (a compressed impact end, a
// bar drawn out, near-equal pairs): U and U^-1 to rounding of their sizes,
// R to rounding times the stretches' spread.
TEST(PolarFromPrevious, LargeStretchesWithinTheRange) {
  Random random(21);
  const Vec stretches[] = {{0.35, 1.6, 1.7},  {2.8, 0.6, 0.6},
                           {1.8, 1.0, 0.55},  {2.0, 2.0 * (1 + 1e-12), 0.5},
                           {0.31, 1.75, 1.8}, {2.95, 1.0, 0.34}};
  for (const Vec& l : stretches) {
    const double high = std::max({l[0], l[1], l[2]}), low = std::min({l[0], l[1], l[2]});
    for (double change : {1e-4, 3e-3}) {
      for (int n = 0; n < 50; ++n) {
        const Mat q = random.rotation(), frame = random.rotation();
        const Sym u = with_eigenvalues(frame, l);
        const Vec l0{l[0] * (1 - change), l[1] * (1 + change), l[2] * (1 - change)};
        const Mat f = multiply(q, full(u));
        bool near = false;
        const Polar p = decompose_from(f, with_eigenvalues(frame, l0), &near);
        EXPECT_TRUE(near) << l[0] << " " << change;
        EXPECT_LT(max_diff(p.u.data(), u.data(), 6), 2e-15 * high) << l[0];
        EXPECT_LT(max_diff(p.r.data(), q.data(), 9), 4e-15 * high / low) << l[0];
        const Sym ui = with_eigenvalues(frame, Vec{1 / l[0], 1 / l[1], 1 / l[2]});
        EXPECT_LT(max_diff(p.u_inv.data(), ui.data(), 6), 2e-14 / low) << l[0];
        expect_valid_polar(f, p, 1e-13);
      }
    }
  }
}

TEST(PolarFromPrevious, SmallStrainsKeepTheirDigits) {
  // As for the decomposition from scratch: F = I + H, |H| about 1e-9, from
  // U0 = I and from a U0 of the same size of strain.
  Random random(13);
  for (int n = 0; n < 100; ++n) {
    const Mat f = near_identity(random, 1e-9);
    const Sym u0 = n % 2 == 0 ? Sym{1, 1, 1, 0, 0, 0} : Sym{1 + 2e-9, 1 - 1e-9, 1, 1e-9, 0, 0};
    bool near = false;
    const Polar p = decompose_from(f, u0, &near);
    EXPECT_TRUE(near);
    expect_small_strain_digits(f, p);
  }
}

// Where the route from the previous stretch does not hold (a large stretch,
// a start far off, a collapsed direction, a gradient that is not a number)
// the point is decomposed from scratch: the same bits as polar_decomposition_.
TEST(PolarFromPrevious, FarFromThePreviousStretchDecomposesFromScratch) {
  const Sym unit{1, 1, 1, 0, 0, 0};
  const Mat q = rotation({0.3, -1, 0.2}, 0.9);
  const Mat large = multiply(q, full(Sym{3.4, 1.0, 0.8, 0.1, 0, 0}));
  const Mat compressed = multiply(q, full(Sym{0.26, 1.0, 1.05, 0, 0.02, 0}));
  // All three stretches small: D = (l1 + l2)(l2 + l3)(l1 + l3) about 1.
  const Mat squeezed = multiply(q, full(Sym{0.5, 0.5, 0.52, 0, 0, 0.01}));
  const Mat moderate = multiply(q, full(Sym{1.15, 1.0, 0.95, 0, 0.02, 0}));
  const Mat collapsed{0, 0, 0, 0, 1, 0, 0, 0, 1};
  Mat nan = identity();
  at(nan, 1, 1) = std::nan("");
  struct Case {
    const char* name;
    Mat f;
    Sym u0;
  };
  const Case cases[] = {{"large", large, Sym{3.39, 1.0, 0.8, 0.1, 0, 0}},
                        {"compressed", compressed, Sym{0.261, 1.0, 1.05, 0, 0.02, 0}},
                        {"squeezed", squeezed, Sym{0.501, 0.5, 0.52, 0, 0, 0.01}},
                        {"far start", moderate, unit},
                        {"collapsed", collapsed, Sym{1e-3, 1, 1, 0, 0, 0}},
                        {"not a number", nan, unit}};
  for (const Case& c : cases) {
    bool near = true;
    const Polar p = decompose_from(c.f, c.u0, &near);
    EXPECT_FALSE(near) << c.name;
    const Polar scratch = decompose(c.f);
    EXPECT_EQ(0, std::memcmp(p.u.data(), scratch.u.data(), sizeof(double) * 6)) << c.name;
    EXPECT_EQ(0, std::memcmp(p.u_inv.data(), scratch.u_inv.data(), sizeof(double) * 6)) << c.name;
    EXPECT_EQ(0, std::memcmp(p.r.data(), scratch.r.data(), sizeof(double) * 9)) << c.name;
  }
}

// Starts on the other roots of the quartic of the stretch sum (l1 - l2 - l3
// and its like), on a point where Halley's step divides by zero, and
// gradients with an infinite entry: never taken as the stretch, the point is
// decomposed from scratch. Near the ends of the range (0.3 and 3, two equal
// stretches, a rotation of almost half a turn) the route holds.
TEST(PolarFromPrevious, WrongRootsAndInfinitiesDecomposeFromScratch) {
  const Mat q = rotation({0.4, 0.1, -1}, 1.3), frame = rotation({1, 2, 0.5}, 0.6);
  const Vec triples[] = {{1.1, 0.9, 1.0}, {0.5, 1.0, 3.0}, {1.0, 0.5, 2.5}, {0.35, 2.9, 2.9}};
  for (const Vec& l : triples) {
    const Mat f = multiply(q, full(with_eigenvalues(frame, l)));
    const double wrong[] = {l[0] - l[1] - l[2], l[1] - l[0] - l[2], l[2] - l[0] - l[1],
                            -(l[0] + l[1] + l[2]), 0.0};
    for (double root : wrong) {
      const Sym u0{root / 3, root / 3, root / 3, 0, 0, 0};
      bool near = true;
      const Polar p = decompose_from(f, u0, &near);
      EXPECT_FALSE(near) << l[0] << " " << root;
      const Polar scratch = decompose(f);
      EXPECT_EQ(0, std::memcmp(p.u.data(), scratch.u.data(), sizeof(double) * 6)) << root;
      EXPECT_EQ(0, std::memcmp(p.r.data(), scratch.r.data(), sizeof(double) * 9)) << root;
    }
  }
  const Sym unit{1, 1, 1, 0, 0, 0};
  for (int k : {0, 4, 7}) {
    for (double v : {HUGE_VAL, -HUGE_VAL}) {
      Mat f = identity();
      f[k] = v;
      bool near = true;
      decompose_from(f, unit, &near);
      EXPECT_FALSE(near) << k << " " << v;
    }
  }
}

TEST(PolarFromPrevious, EndsOfTheRange) {
  Random random(31);
  // Two equal stretches at the bottom of the range and one near the top
  // (D about 2.2), all three equal at either end, a rotation of nearly pi.
  const Vec stretches[] = {{0.301, 0.301, 2.99},
                           {0.31, 0.31, 1.62},
                           {2.99, 2.99, 2.99},
                           {0.32, 2.98, 2.98},
                           {0.6, 0.6, 0.85}};
  for (const Vec& l : stretches) {
    const double high = std::max({l[0], l[1], l[2]}), low = std::min({l[0], l[1], l[2]});
    for (int n = 0; n < 100; ++n) {
      const Mat q = n % 2 == 0 ? rotation(random.matrix()[0] > 0 ? Vec{1, 0.2, 0} : Vec{0, 1, 1},
                                          3.141592653589793 - 1e-9)
                               : random.rotation();
      const Mat frame = random.rotation();
      const Sym u = with_eigenvalues(frame, l);
      const Mat f = multiply(q, full(u));
      const Vec l0{l[0] * (1 + 1e-4), l[1] * (1 - 1e-4), l[2] * (1 + 2e-4)};
      bool near = false;
      const Polar p = decompose_from(f, with_eigenvalues(frame, l0), &near);
      EXPECT_TRUE(near) << l[0] << " " << l[2];
      const Sym ui = with_eigenvalues(frame, Vec{1 / l[0], 1 / l[1], 1 / l[2]});
      // U to rounding of its size, U^-1 and R to rounding times the spread of
      // the stretches (the condition of the inverse).
      EXPECT_LT(max_diff(p.u.data(), u.data(), 6), 2e-15 * high) << l[0] << " " << l[2];
      EXPECT_LT(max_diff(p.u_inv.data(), ui.data(), 6), 1e-14 * high / (low * low))
          << l[0] << " " << l[2];
      EXPECT_LT(max_diff(p.r.data(), q.data(), 9), 2e-15 * high / low) << l[0] << " " << l[2];
    }
  }
}

// Starts within kNearOneStep of the stretch sum end the search after one
// Halley step, starts just beyond it after two: either way U, U^-1 and R to
// the accuracy the route keeps, over the range and at its ends.
TEST(PolarFromPrevious, OneOrTwoHalleyStepsKeepTheAccuracy) {
  Random random(41);
  const Vec stretches[] = {{1.0, 1.0, 1.0},     {0.97, 1.02, 1.01}, {0.35, 1.6, 1.7},
                           {2.8, 0.6, 0.6},     {0.301, 0.301, 2.99}, {2.99, 2.99, 2.99},
                           {0.6, 0.6, 0.85}};
  const double offsets[] = {0.9 * numerics_detail::kNearOneStep,
                            -0.9 * numerics_detail::kNearOneStep,
                            3.0 * numerics_detail::kNearOneStep, -1e-3};
  for (const Vec& l : stretches) {
    const double high = std::max({l[0], l[1], l[2]}), low = std::min({l[0], l[1], l[2]});
    for (double offset : offsets) {
      for (int n = 0; n < 50; ++n) {
        const Mat q = random.rotation(), frame = random.rotation();
        const Sym u = with_eigenvalues(frame, l);
        // The previous stretch with its trace `offset` away from this one's.
        Sym u0 = u;
        for (int k = 0; k < 3; ++k) u0[k] += offset / 3.0;
        const Mat f = multiply(q, full(u));
        bool near = false;
        const Polar p = decompose_from(f, u0, &near);
        EXPECT_TRUE(near) << l[0] << " " << l[2] << " " << offset;
        const Sym ui = with_eigenvalues(frame, Vec{1 / l[0], 1 / l[1], 1 / l[2]});
        EXPECT_LT(max_diff(p.u.data(), u.data(), 6), 2e-15 * high) << l[0] << " " << offset;
        EXPECT_LT(max_diff(p.u_inv.data(), ui.data(), 6), 1e-14 * high / (low * low))
            << l[0] << " " << offset;
        EXPECT_LT(max_diff(p.r.data(), q.data(), 9), 2e-15 * high / low) << l[0] << " " << offset;
      }
    }
  }
}

// A rigid rotation on top of a stretch that does not change: the increment
// is zero (to rounding), the rotation followed.
TEST(PolarFromPrevious, RigidRotationGivesNoStrainIncrement) {
  const Sym u0 = with_eigenvalues(rotation({1, 1, 0}, 0.4), Vec{1.1, 0.95, 1.0});
  Sym p0;
  numerics_detail::symmetric_inverse(u0.data(), p0.data());
  for (double angle : {1e-6, 1e-3, 0.5, 3.0}) {
    const Mat q = rotation({0.2, -0.7, 1.0}, angle);
    const Polar p = decompose_from(multiply(q, full(u0)), u0);
    Sym de;
    strain_increment_(p.u.data(), u0.data(), p.u_inv.data(), p0.data(), de.data());
    for (int k = 0; k < 6; ++k) EXPECT_LT(std::fabs(de[k]), 1e-15) << angle << " " << k;
    EXPECT_LT(max_diff(p.r.data(), q.data(), 9), 4e-15) << angle;
  }
  // No deformation at all: exactly zero.
  const Sym unit{1, 1, 1, 0, 0, 0};
  const Polar p = decompose_from(identity(), unit);
  Sym de;
  strain_increment_(p.u.data(), unit.data(), p.u_inv.data(), unit.data(), de.data());
  EXPECT_EQ(de, Sym{});
  EXPECT_EQ(p.u, unit);
  EXPECT_EQ(p.r, identity());
}

// The stretch path of StrainIncrement.StretchSumsToLogarithmicStrain step by
// step from the previous stretch, the previous inverse formed from it: the
// same trapezoidal sum of the logarithmic strain.
TEST(PolarFromPrevious, StepsSumToLogarithmicStrain) {
  const Mat q = rotation({0.2, 1, -0.4}, 0.7);
  Vec n{1, 2, 2};
  double length;
  normalize_(n.data(), length);
  const int steps = 400;
  const double h = 0.4 / steps;  // 1 to 1.4, within the route's range
  Sym total{}, u0{1, 1, 1, 0, 0, 0};
  int near_steps = 0;
  for (int k = 1; k <= steps; ++k) {
    const double stretch = 1.0 + k * h;
    Mat f = identity();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) at(f, i, j) += (stretch - 1.0) * n[i] * n[j];
    bool near = false;
    const Polar now = decompose_from(multiply(q, f), u0, &near);
    near_steps += near ? 1 : 0;
    Sym p0, de;
    numerics_detail::symmetric_inverse(u0.data(), p0.data());
    strain_increment_(now.u.data(), u0.data(), now.u_inv.data(), p0.data(), de.data());
    for (int c = 0; c < 6; ++c) total[c] += de[c];
    u0 = now.u;
  }
  EXPECT_EQ(near_steps, steps);
  // The trapezoidal rule of ln over [1, 1.4] with steps h: error about
  // (h^2 / 12) (1 - 1 / 1.4^2).
  const double expected = std::log(1.4) + h * h / 12.0 * (1.0 - 1.0 / 1.96);
  const Sym e{expected * n[0] * n[0],     expected * n[1] * n[1],     expected * n[2] * n[2],
              2 * expected * n[0] * n[1], 2 * expected * n[1] * n[2], 2 * expected * n[0] * n[2]};
  EXPECT_LT(max_diff(total.data(), e.data(), 6), 1e-11);
}

TEST(StrainIncrement, NoChangeGivesZero) {
  const Sym u{1.1, 0.9, 1.0, 0.05, 0.01, -0.02};
  Sym p;
  Mat inv;
  double det;
  inv_3x3_(full(u).data(), inv.data(), det);
  p = symm(inv);
  Sym de;
  strain_increment_(u.data(), u.data(), p.data(), p.data(), de.data());
  EXPECT_EQ(de, Sym{});
}

TEST(StrainIncrement, StretchSumsToLogarithmicStrain) {
  // Stretch from 1 to 2 along a tilted direction n in N equal steps of the
  // stretch, with a fixed rigid rotation on top. Per step the increment is
  // (u1 - u0)(1/u1 + 1/u0)/2, the trapezoidal rule for ln: the sum is
  // ln 2 + h^2 (1 - 1/4) / 12 + O(h^4) = ln 2 + h^2/16 + O(h^4) along n n.
  const Mat q = rotation({0.2, 1, -0.4}, 0.7);
  Vec n{1, 2, 2};
  double length;
  normalize_(n.data(), length);
  for (int steps : {10, 100}) {
    const double h = 1.0 / steps;
    Sym total{};
    Polar old{};
    for (int k = 0; k <= steps; ++k) {
      const double stretch = 1.0 + k * h;
      Mat f = identity();
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) at(f, i, j) += (stretch - 1.0) * n[i] * n[j];
      const Polar now = decompose(multiply(q, f));
      if (k > 0) {
        Sym de;
        strain_increment_(now.u.data(), old.u.data(), now.u_inv.data(), old.u_inv.data(),
                          de.data());
        for (int c = 0; c < 6; ++c) total[c] += de[c];
      }
      old = now;
    }
    const double expected = std::log(2.0) + h * h / 16.0;
    const Sym e{expected * n[0] * n[0],     expected * n[1] * n[1],     expected * n[2] * n[2],
                2 * expected * n[0] * n[1], 2 * expected * n[1] * n[2], 2 * expected * n[0] * n[2]};
    // The O(h^4) remainder: (h^4 / 80)(1 - 1/16) with a margin.
    EXPECT_LT(max_diff(total.data(), e.data(), 6), 0.03 * h * h * h * h + 1e-13) << steps;
    const double error = total[kXX] / (n[0] * n[0]) - std::log(2.0);
    EXPECT_NEAR(error, h * h / 16.0, 0.02 * h * h) << steps;
  }
}

TEST(StrainIncrement, ShearIsWrittenAsEngineeringShear) {
  // U0 = P0 = I, U1 = I + E with E = e (e_x e_y + e_y e_x), P1 = U1^-1
  // = I + (E^2 - E) / (1 - e^2) in the xy block. Increment:
  // xx = yy = -e^2 / (2 (1 - e^2)), engineering xy = e + e / (1 - e^2).
  const double e = 0.01;
  const Sym u0{1, 1, 1, 0, 0, 0};
  const Sym u1{1, 1, 1, e, 0, 0};
  const double k = 1.0 - e * e;
  const Sym p1{1 / k, 1 / k, 1, -e / k, 0, 0};
  Sym de;
  strain_increment_(u1.data(), u0.data(), p1.data(), u0.data(), de.data());
  EXPECT_NEAR(de[kXX], -e * e / (2 * k), 1e-17);
  EXPECT_NEAR(de[kYY], -e * e / (2 * k), 1e-17);
  EXPECT_EQ(de[kZZ], 0.0);
  EXPECT_NEAR(de[kXY], e + e / k, 1e-17);
  EXPECT_EQ(de[kYZ], 0.0);
  EXPECT_EQ(de[kXZ], 0.0);
}

// ---------------------------------------------------------------------------
// Least squares
// ---------------------------------------------------------------------------

TEST(LeastSquare, TwoAndThreeUnknowns) {
  // Columns of three values: fit y = x0 + x1 t through (0, 1), (1, 3), (2, 4):
  // the regression line y = 7/6 + 1.5 t.
  const double a2[6] = {1, 1, 1, 0, 1, 2};
  const double b2[3] = {1, 3, 4};
  double x[3];
  ASSERT_EQ(leastsquare_(a2, x, b2, 3, 2), kNumericsRegular);
  EXPECT_NEAR(x[0], 7.0 / 6.0, 1e-14);
  EXPECT_NEAR(x[1], 1.5, 1e-14);
  // Only the first two rows count: the line through (0, 1) and (1, 3).
  ASSERT_EQ(leastsquare_(a2, x, b2, 2, 2), kNumericsRegular);
  EXPECT_NEAR(x[0], 1.0, 1e-14);
  EXPECT_NEAR(x[1], 2.0, 1e-14);
  // A regular 3x3 system is solved exactly.
  const double a3[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4};
  const double solution[3] = {1, -2, 0.5};
  double b3[3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) b3[i] += a3[i + 3 * j] * solution[j];
  ASSERT_EQ(leastsquare_(a3, x, b3, 3, 3), kNumericsRegular);
  EXPECT_LT(max_diff(x, solution, 3), 1e-14);
}

TEST(LeastSquare, SingularSystemsAreReported) {
  const double parallel[6] = {1, 2, 3, 2, 4, 6};
  const double b[3] = {1, 2, 3};
  double x[3] = {9, 9, 9};
  EXPECT_EQ(leastsquare_(parallel, x, b, 3, 2), kNumericsSingular);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_EQ(x[1], 0.0);
  const double dependent[9] = {1, 0, 1, 0, 1, 1, 1, 1, 2};  // third = first + second
  EXPECT_EQ(leastsquare_(dependent, x, b, 3, 3), kNumericsSingular);
  const double too_few_rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(leastsquare_(too_few_rows, x, b, 2, 3), kNumericsSingular);
}

TEST(LeastSquareDeathTest, OtherCountsStopWithMessage) {
  const double a[12] = {};
  const double b[3] = {};
  double x[4];
  struct Case {
    int32_t c, m;
  } cases[] = {{3, 4}, {3, 1}, {3, 0}, {4, 2}, {0, 3}};
  for (const Case& k : cases) {
    // The message goes to the screen (standard output), sent to stderr here
    // so the death test sees it.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          leastsquare_(a, x, b, k.c, k.m);
        },
        testing::ExitedWithCode(1), "Error: leastsquare")
        << k.c << " " << k.m;
  }
}

TEST(LeastSquare2, RegularAndRankDeficient) {
  // Rows one after the other. Regular: an overdetermined consistent system.
  const double solution[3] = {0.5, -1, 2};
  const double a[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
  double b[4];
  for (int r = 0; r < 4; ++r) b[r] = dot_(a + 3 * r, solution);
  double x[3];
  for (int mode : {0, 1}) {
    ASSERT_EQ(leastsquare2_(a, x, b, 4, mode), kNumericsRegular);
    EXPECT_LT(max_diff(x, solution, 3), 1e-14);
  }
  // x + y = 2 and 2x + 2y = 4: the minimum-norm solution is (1, 1, 0).
  const double deficient[6] = {1, 1, 0, 2, 2, 0};
  const double rhs[2] = {2, 4};
  ASSERT_EQ(leastsquare2_(deficient, x, rhs, 2, 1), kNumericsRegular);
  EXPECT_NEAR(x[0], 1.0, 1e-14);
  EXPECT_NEAR(x[1], 1.0, 1e-14);
  EXPECT_NEAR(x[2], 0.0, 1e-14);
  // Without the cut the zero eigenvalue is reported.
  EXPECT_EQ(leastsquare2_(deficient, x, rhs, 2, 0), kNumericsSingular);
  EXPECT_EQ(x[0], 0.0);
}

// ---------------------------------------------------------------------------
// Effective stresses, inner product, rotation axis and angle
// ---------------------------------------------------------------------------

TEST(EffectiveStress, PureShearUniaxialHydrostatic) {
  const double tau = 7.0;
  const Sym shear{0, 0, 0, tau, 0, 0};
  EXPECT_NEAR(eff_mises_(shear.data()), std::sqrt(3.0) * tau, 1e-14);
  EXPECT_NEAR(eff_tresca_(shear.data()), 2.0 * tau, 1e-14);
  // The same shear in a turned frame.
  const Mat q = rotation({1, 2, 3}, 0.8);
  Sym turned;
  transform_tensor3_(shear.data(), q.data(), turned.data(), 1);
  EXPECT_NEAR(eff_mises_(turned.data()), std::sqrt(3.0) * tau, 1e-13);
  EXPECT_NEAR(eff_tresca_(turned.data()), 2.0 * tau, 1e-13);
  const double sigma = 3.0;
  const Sym uniaxial{2 * sigma / 3, -sigma / 3, -sigma / 3, 0, 0, 0};
  EXPECT_NEAR(eff_mises_(uniaxial.data()), sigma, 1e-14);
  EXPECT_NEAR(eff_tresca_(uniaxial.data()), sigma, 1e-14);
  const Sym hydrostatic{-5, -5, -5, 0, 0, 0};
  EXPECT_EQ(eff_tresca_(hydrostatic.data()), 0.0);
}

TEST(MaxInnerProduct, LargestEigenvalueOfSymmetricPart) {
  struct Case {
    Mat a;
    double expected;
  } cases[] = {
      {{2, 0, 0, 0, 1, 5, 0, 5, 1}, 6.0},  // eigenvalues 2, 6, -4
      {{0, 0, 0, 1, 0, 0, 0, 0, 0}, 0.5},  // n^T A n = nx ny at most 1/2
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 1.0},  {{-1, 0, 0, 0, -2, 0, 0, 0, -3}, -1.0},
      {{0, -3, 0, 3, 0, 0, 0, 0, 0}, 0.0},  // skew: n^T A n = 0
  };
  for (const Case& c : cases) EXPECT_NEAR(max_inner_product_(c.a.data()), c.expected, 1e-14);
}

TEST(RotationAxisAngle, KnownRotations) {
  const double s = 1.0 / std::sqrt(2.0);
  struct Case {
    Vec axis;
    double angle;
    Vec expected_axis;
    double expected_angle;
  } cases[] = {
      {{s, s, 0}, 3.0, {s, s, 0}, 3.0},  // near pi about a diagonal axis
      {{s, s, 0}, -3.0, {s, s, 0}, -3.0},
      {{0, 0, 1}, kPi, {0, 0, 1}, kPi},
      {{0, 0, 1}, -0.5, {0, 0, 1}, -0.5},
      {{0, 0, -1}, 0.5, {0, 0, 1}, -0.5},
      {{1, 0, 0}, 1e-9, {1, 0, 0}, 1e-9},
      {{0.48, -0.6, 0.64}, 2.0, {0.48, -0.6, 0.64}, 2.0},
      {{0.48, -0.6, 0.64}, 3.1415, {0.48, -0.6, 0.64}, 3.1415},
      {{0.48, 0.6, -0.64}, 1.0, {-0.48, -0.6, 0.64}, -1.0},
  };
  for (const Case& c : cases) {
    const Mat r = rotation(c.axis, c.angle);
    Vec axis;
    double angle = 0.0;
    const double returned = r_to_vector_and_angle_(r.data(), axis.data(), angle);
    EXPECT_EQ(returned, angle);
    EXPECT_NEAR(angle, c.expected_angle, 1e-12) << c.angle;
    EXPECT_LT(max_diff(axis.data(), c.expected_axis.data(), 3), 1e-12) << c.angle;
  }
  const Mat i = identity();
  Vec axis;
  double angle = 1.0;
  r_to_vector_and_angle_(i.data(), axis.data(), angle);
  EXPECT_EQ(angle, 0.0);
  EXPECT_EQ(axis, (Vec{1, 0, 0}));
}

TEST(RotationAxisAngle, RandomRotationsAreRebuilt) {
  Random random(9);
  for (int n = 0; n < 1000; ++n) {
    const Mat r = random.rotation();
    Vec axis;
    double angle;
    r_to_vector_and_angle_(r.data(), axis.data(), angle);
    const Mat back = rotation(axis, angle);
    EXPECT_LT(max_diff(back.data(), r.data(), 9), 1e-13);
    EXPECT_NEAR(dot_(axis.data(), axis.data()), 1.0, 1e-15);
    EXPECT_LE(std::fabs(angle), kPi);
  }
}

// ---------------------------------------------------------------------------
// Inverse error function and largest root of a cubic
// ---------------------------------------------------------------------------

TEST(InverseErf, KnownValues) {
  struct Case {
    double x, expected;
  } cases[] = {
      {0.5, 0.4769362762044699},   {0.9, 1.1630871536766741},  {0.99, 1.8213863677184496},
      {0.999, 2.3267537655135246}, {0.1, 0.08885599049425769}, {1e-10, 8.862269254527580e-11},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(inverf_(c.x), c.expected, 1e-9 * std::max(1.0, c.expected)) << c.x;
    EXPECT_NEAR(inverf_(c.x), c.expected, 4e-16 * c.expected) << c.x;
    EXPECT_EQ(inverf_(-c.x), -inverf_(c.x));
  }
  EXPECT_EQ(inverf_(0.0), 0.0);
  EXPECT_EQ(inverf_(1.0), std::numeric_limits<double>::infinity());
  EXPECT_EQ(inverf_(-1.0), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(inverf_(1.5)));
  EXPECT_TRUE(std::isnan(inverf_(std::numeric_limits<double>::quiet_NaN())));
}

TEST(InverseErf, InvertsErfOverTheWholeRange) {
  for (double y = -5.5; y <= 5.5; y += 0.01) {
    const double x = std::erf(y);
    if (std::fabs(x) == 1.0) continue;
    const double back = inverf_(x);
    // erf is flat in the tails: compare through erfc there.
    if (std::fabs(y) > 1.0) {
      EXPECT_NEAR(std::erfc(std::fabs(back)), 1.0 - std::fabs(x),
                  1e-14 * (1.0 - std::fabs(x)) + 1e-300)
          << y;
    } else {
      EXPECT_NEAR(back, y, 1e-15) << y;
    }
  }
  for (double tail : {1e-6, 1e-10, 1e-14, 1.1102230246251565e-16}) {
    const double x = 1.0 - tail;
    const double back = inverf_(x);
    EXPECT_NEAR(std::erfc(back) / (1.0 - x), 1.0, 1e-13) << tail;
  }
}

TEST(CubicRootMax, Table) {
  struct Case {
    double a, b, c, d, expected;
  } cases[] = {
      {1, -6, 11, -6, 3},       // roots 1, 2, 3
      {1, 0, 3, -4, 1},         // root 1 and a complex pair
      {1, 6, 11, 6, -1e20},     // roots -1, -2, -3
      {1, 3, -9, 5, 1},         // double root 1, root -5
      {1, -6, 12, -8, 2},       // triple root 2
      {2, -4, -22, 24, 4},      // 2 (x - 1)(x + 3)(x - 4)
      {-1, 6, -11, 6, 3},       // negated leading coefficient
      {1, 0, 0, 8, -1e20},      // root -2 and a complex pair
      {1, 0, 0, -8, 2},         // root 2 and a complex pair
      {1, -1e3, -1, 1e3, 1e3},  // roots 1000, 1, -1: scales far apart
      {1, -2, 1, 0, 1},         // x (x - 1)^2: a zero root does not count
      {0, 1, -3, 2, 2},         // quadratic (x - 1)(x - 2)
      {0, 0, 2, -3, 1.5},       // linear
      {0, 1, 0, 4, -1e20},      // x^2 + 4: no real root
      {0, 0, 0, 1, -1e20},      // no equation
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(cubic_root_max_(c.a, c.b, c.c, c.d), c.expected,
                1e-12 * std::max(1.0, std::fabs(c.expected)))
        << c.a << " " << c.b << " " << c.c << " " << c.d;
  }
}

// Cubics whose coefficients are far from one: x^3 + A (x - 1)(x - 2) has the
// roots near 1 and 2 and one near -A; the largest is 2 - 8 / A to first order.
TEST(CubicRootMax, IllScaledCoefficients) {
  struct Case {
    double a, b, c, d, expected;
  } cases[] = {
      {1, 1e12, -3e12, 2e12, 2.0 - 8e-12},    {1, 1e8, -3e8, 2e8, 2.0 - 8e-8},
      {1e-30, -6e-30, 11e-30, -6e-30, 3},      // tiny leading coefficient
      {1, -6e100, 11e200, -6e300, 3e100},      // huge roots
      {1, -6e-100, 11e-200, -6e-300, 3e-100},  // tiny roots
      {1, -1e6 - 3, 3e6 + 2, -2e6, 1e6},       // roots 1, 2, 1e6
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(cubic_root_max_(c.a, c.b, c.c, c.d), c.expected, 1e-12 * std::fabs(c.expected))
        << c.a << " " << c.b << " " << c.c << " " << c.d;
  }
}

TEST(CubicRootMax, RandomRealRoots) {
  Random random(10);
  for (int n = 0; n < 1000; ++n) {
    double r[3] = {random.uniform(-10, 10), random.uniform(-10, 10), random.uniform(0.1, 10)};
    const double a = random.uniform(0.5, 2) * (n % 2 ? 1 : -1);
    const double b = -a * (r[0] + r[1] + r[2]);
    const double c = a * (r[0] * r[1] + r[1] * r[2] + r[0] * r[2]);
    const double d = -a * r[0] * r[1] * r[2];
    const double largest = *std::max_element(r, r + 3);
    // Coefficients rounded to double move a root by about eps |p| / |p'(root)|.
    double gap = 1e300;
    for (double other : r)
      if (other != largest) gap = std::min(gap, largest - other);
    const double tol = 1e-13 * 1000.0 / std::max(gap, 1e-3);
    EXPECT_NEAR(cubic_root_max_(a, b, c, d), largest, std::max(tol, 1e-12));
  }
}
