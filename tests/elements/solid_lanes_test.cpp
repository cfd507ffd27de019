// The hexl stages run the element bodies across the points of an element
// (two or four lanes); every point must get bitwise what the element bodies
// that the device calls give: inverse Jacobians, volumes and F (also with F0,
// an inverted point and the set-up call's shared arrays), rotations,
// stretches and strain increments (also beyond the interpolation's range),
// and the element force vector.
#include "solid_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "lanes.h"
#include "solid_lanes_host.h"
#include "solid_mesh.h"

namespace {

using namespace solid_kernels;
using solid_test::SolidMesh;

[[gnu::target("avx2")]] JacobianOutcome jacobian_wide(const JacobianElement& e,
                                                      const HexlLaneTables<4>& t,
                                                      const double* x0 = nullptr) {
  return hexl_jacobian_lanes<4>(e, t, x0);
}
[[gnu::target("avx2")]] void reference_inverses_wide(const double* x0, const HexlLaneTables<4>& t,
                                                     double* out) {
  lanes::Group<4, 2> a[9];
  hexl_inverse_jacobians<4>(x0, t, a);
  lanes::store_records<4, 2, 9>(a, out);
}
[[gnu::target("avx2")]] void strain_wide(const StrainElement& e) {
  hexl_strain_lanes<4>(e);
}
[[gnu::target("avx2")]] void force_wide(const ForceElement& e, const HexlLaneTables<4>& t,
                                        double* f) {
  hexl_force_lanes<4>(e, t, f);
}

bool wide_available() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Corner coordinates of a distorted hexahedron; inverted: corner `pushed`
// moved through the opposite face, so some points turn inside out.
std::vector<double> corners(double twist, bool inverted, int pushed = 6) {
  const int c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  std::vector<double> x;
  for (int k = 0; k < 8; ++k)
    for (int d = 0; d < 3; ++d)
      x.push_back(0.01 * (c[k][d] + 0.13 * std::sin(1.7 * k + 2.3 * d + twist)));
  if (inverted)
    for (int d = 0; d < 3; ++d) x[3 * pushed + d] = pushed == 6 ? -0.006 : 0.016;
  return x;
}

// A deformation gradient of point q: rotation about a tilted axis times a
// stretch; large gives principal stretches beyond the interpolation's range.
std::vector<double> gradient(int q, bool large) {
  const double angle = 0.3 + 0.4 * q, c = std::cos(angle), s = std::sin(angle);
  const double r[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  const double a = large && q % 3 == 0 ? 1.9 : 1.0 + 0.01 * q;
  const double u[9] = {a,      0.002 * q, 0.001,  0.002 * q,  1.0 - 0.003 * q,
                       0.0004, 0.001,     0.0004, 1.0 + 0.002};
  std::vector<double> f(9, 0.0);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) f[i + 3 * j] += r[i + 3 * k] * u[k + 3 * j];
  return f;
}

// A double spread over the lanes keeps its bits, the sign of zero and NaN
// included (0 + x would turn -0 into +0).
TEST(Lanes, SpreadValueKeepsItsBits) {
  for (double x : {-0.0, 0.0, -1.5, std::nan("")}) {
    const lanes::Lanes<2> narrow(x);
    for (int p = 0; p < 2; ++p) EXPECT_EQ(0, std::memcmp(&x, &narrow.v[p], sizeof x)) << x;
    const lanes::Lanes<4> wide(x);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(0, std::memcmp(&x, &wide.v[p], sizeof x)) << x;
  }
}

// hexl's Jacobian stage of one element: the element body (width 0) or the
// points across two or four lanes.
JacobianOutcome hexl_jacobian_by(const JacobianElement& e, int width) {
  const double* dn = solid_dn_block_(kHexl);
  if (width == 0) return jacobian_element<kHexl>(e, dn, solid_weights_(kHexl));
  if (width == 2) {
    HexlLaneTables<2> narrow;
    hexl_lane_tables(dn, narrow);
    return hexl_jacobian_lanes<2>(e, narrow);
  }
  HexlLaneTables<4> wide;
  hexl_lane_tables(dn, wide);
  return jacobian_wide(e, wide);
}

struct JacobianCase {
  bool inverted, with_f0, set_up;
  int pushed = 6;  // the corner moved through the element when inverted
};

class SolidLanesJacobian : public SolidMesh, public ::testing::WithParamInterface<JacobianCase> {};

TEST_P(SolidLanesJacobian, PointsMatchTheElementBody) {
  const JacobianCase c = GetParam();
  const std::vector<double> x = corners(0.4, c.inverted, c.pushed);
  std::vector<double> reference_inverse(72), reference_volume(8), f0(72);
  for (int q = 0; q < 8; ++q) {
    reference_volume[q] = 1e-6 * (1.0 + 0.01 * q);
    const std::vector<double> g = gradient(q, false);
    for (int i = 0; i < 9; ++i) {
      reference_inverse[9 * q + i] = 100.0 * (i % 4 == 0 ? 1.0 : 0.0) + 3.0 * std::sin(q + i);
      f0[9 * q + i] = g[i];
    }
  }
  struct Result {
    std::vector<double> dxi, volume, fmat;
    bool erode;
  };
  auto run = [&](int width) {
    Result r{reference_inverse, reference_volume, std::vector<double>(72, 0.0), false};
    std::vector<double> dxi_dy = reference_inverse, inivol = reference_volume;
    JacobianElement e;
    e.x = x.data();
    e.dxi_dx = r.dxi.data();
    e.dxi_dy = c.set_up ? r.dxi.data() : dxi_dy.data();
    e.volume = r.volume.data();
    e.inivol = c.set_up ? r.volume.data() : inivol.data();
    e.fmat = r.fmat.data();
    e.f0 = c.with_f0 ? f0.data() : nullptr;
    e.size_sf = nullptr;
    e.esize = nullptr;
    e.at_start_time = false;
    r.erode = hexl_jacobian_by(e, width).erode;
    return r;
  };
  const Result body = run(0);
  EXPECT_EQ(body.erode, c.inverted);
  for (int width : {2, 4}) {
    if (width == 4 && !wide_available()) continue;
    const Result lanes = run(width);
    EXPECT_EQ(lanes.erode, body.erode) << width;
    EXPECT_TRUE(same_bits(lanes.dxi, body.dxi)) << width;
    EXPECT_TRUE(same_bits(lanes.volume, body.volume)) << width;
    EXPECT_TRUE(same_bits(lanes.fmat, body.fmat)) << width;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SolidLanesJacobian,
    ::testing::Values(JacobianCase{false, false, false}, JacobianCase{false, true, false},
                      JacobianCase{true, false, false}, JacobianCase{true, true, false},
                      JacobianCase{false, false, true}, JacobianCase{true, false, true},
                      JacobianCase{true, true, false, 0}, JacobianCase{true, false, true, 0}));

// Reference inverses formed from the reference corners in the registers
// (the unstored layout) give the Jacobian stage the bits it gets from the
// same inverses stored and read back, with and without F0, on both widths.
TEST_F(SolidMesh, HexlFormedReferenceInversesGiveTheStoredOnesBits) {
  const double* dn = solid_dn_block_(kHexl);
  HexlLaneTables<2> narrow;
  hexl_lane_tables(dn, narrow);
  HexlLaneTables<4> wide;
  hexl_lane_tables(dn, wide);
  const std::vector<double> x0 = corners(0.4, false);
  std::vector<double> x = corners(1.1, false), f0(72);
  for (double& v : x) v *= 1.02;
  for (int q = 0; q < 8; ++q) {
    const std::vector<double> g = gradient(q, false);
    std::copy(g.begin(), g.end(), f0.begin() + 9 * q);
  }
  for (int width : {2, 4}) {
    if (width == 4 && !wide_available()) continue;
    std::vector<double> stored(72);
    if (width == 2) {
      lanes::Group<2, 4> a[9];
      hexl_inverse_jacobians<2>(x0.data(), narrow, a);
      lanes::store_records<2, 4, 9>(a, stored.data());
    } else {
      reference_inverses_wide(x0.data(), wide, stored.data());
    }
    for (bool with_f0 : {false, true}) {
      auto run = [&](bool formed, std::vector<double>& dxi, std::vector<double>& volume,
                     std::vector<double>& fmat) {
        const std::vector<double> inivol(8, 1e-6);
        dxi.assign(72, 0.0);
        volume.assign(8, 0.0);
        fmat.assign(72, 0.0);
        JacobianElement e{x.data(),    formed ? nullptr : stored.data(),
                          dxi.data(),  volume.data(),
                          inivol.data(), fmat.data(),
                          with_f0 ? f0.data() : nullptr,
                          nullptr,     nullptr,
                          false};
        const double* from = formed ? x0.data() : nullptr;
        return width == 2 ? hexl_jacobian_lanes<2>(e, narrow, from).erode
                          : jacobian_wide(e, wide, from).erode;
      };
      std::vector<double> dxi_a, vol_a, f_a, dxi_b, vol_b, f_b;
      EXPECT_FALSE(run(false, dxi_a, vol_a, f_a));
      EXPECT_FALSE(run(true, dxi_b, vol_b, f_b));
      EXPECT_TRUE(same_bits(dxi_a, dxi_b)) << width << " " << with_f0;
      EXPECT_TRUE(same_bits(vol_a, vol_b)) << width << " " << with_f0;
      EXPECT_TRUE(same_bits(f_a, f_b)) << width << " " << with_f0;
      // F maps the reference element onto the current one: not the identity.
      EXPECT_GT(std::fabs(f_b[0] - 1.0), 1e-3) << width;
    }
  }
}

// Elements the mesh may hold besides sound ones: a face collapsed to an
// edge, a corner on its neighbour, a sliver a millionth thick, a corner far
// out (1e6 element sizes) and a NaN coordinate. The lanes give the element body's
// bits, NaN included, and the same erosion; and an element mirrored in
// x (its corners renumbered so that xi runs the other way) has Jacobians of
// exactly the mirrored signs, so that a symmetric mesh stays symmetric; the
// Jacobians are the sums over the derivative table to round-off.
std::vector<double> odd_corners(int kind) {
  std::vector<double> x = corners(0.9, false);
  if (kind == 1)  // the face zeta = +1 collapsed to its edge 4-5
    for (int d = 0; d < 3; ++d) {
      x[18 + d] = x[15 + d];
      x[21 + d] = x[12 + d];
    }
  if (kind == 2)  // corner 6 on corner 5
    for (int d = 0; d < 3; ++d) x[18 + d] = x[15 + d];
  if (kind == 3)  // the top layer a millionth above the bottom one
    for (int k = 4; k < 8; ++k) x[3 * k + 2] = x[3 * (k - 4) + 2] + 1e-8;
  if (kind == 4) x[18] = 1e4;
  if (kind == 5) x[10] = std::nan("");
  return x;
}

class SolidLanesOddElements : public SolidMesh {};

TEST_F(SolidLanesOddElements, LanesKeepTheBitsAndMirrorsKeepTheSigns) {
  const double* dn = solid_dn_block_(kHexl);
  const int flip[8] = {1, 0, 3, 2, 5, 4, 7, 6};
  for (int kind = 0; kind <= 5; ++kind) {
    const std::vector<double> x = odd_corners(kind);
    auto run = [&](const std::vector<double>& xs, int width, std::vector<double>& dxi,
                   std::vector<double>& vol) {
      std::vector<double> ref(72, 0.0), refvol(8, 1.0), fmat(72, 0.0);
      for (int q = 0; q < 8; ++q)
        for (int i = 0; i < 9; i += 4) ref[9 * q + i] = 1.0;
      dxi.assign(72, 0.0);
      vol.assign(8, 0.0);
      JacobianElement e{xs.data(), ref.data(), dxi.data(), vol.data(), refvol.data(),
                        fmat.data(), nullptr, nullptr, nullptr, false};
      return hexl_jacobian_by(e, width).erode;
    };
    std::vector<double> dxi0, vol0;
    const bool erode0 = run(x, 0, dxi0, vol0);
    for (int width : {2, 4}) {
      if (width == 4 && !wide_available()) continue;
      std::vector<double> dxi, vol;
      EXPECT_EQ(run(x, width, dxi, vol), erode0) << kind << " " << width;
      EXPECT_TRUE(same_bits(dxi, dxi0)) << kind << " " << width;
      EXPECT_TRUE(same_bits(vol, vol0)) << kind << " " << width;
    }
    std::vector<double> m(24);
    for (int k = 0; k < 8; ++k)
      for (int d = 0; d < 3; ++d) m[3 * k + d] = (d == 0 ? -1.0 : 1.0) * x[3 * flip[k] + d];
    for (int q = 0; q < 8; ++q) {
      double j[9], jm[9];
      jacobian<kHexl>(x.data(), dn, q, j);
      jacobian<kHexl>(m.data(), dn, flip[q], jm);
      double sum[9] = {}, largest = 0.0, off = 0.0;
      for (int k = 0; k < 8; ++k)
        for (int s = 0; s < 3; ++s)
          for (int r = 0; r < 3; ++r) sum[r + 3 * s] += x[3 * k + r] * dn[s + 3 * q + 24 * k];
      for (int i = 0; i < 9; ++i) {
        largest = std::max(largest, std::fabs(sum[i]));
        off = std::max(off, std::fabs(j[i] - sum[i]));
      }
      if (kind != 5) EXPECT_LE(off, 1e-13 * largest) << kind << " point " << q;
      for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s) {
          const double sign = (r == 0) != (s == 0) ? -1.0 : 1.0;
          const double want = sign * j[r + 3 * s];
          if (std::isnan(want)) continue;
          EXPECT_EQ(0, std::memcmp(&want, &jm[r + 3 * s], sizeof want))
              << kind << " point " << q << " " << r << s << " " << want << " " << jm[r + 3 * s];
        }
    }
    if (kind == 5) EXPECT_TRUE(erode0);  // a NaN determinant is not positive
  }
}

class SolidLanesStrain : public SolidMesh, public ::testing::WithParamInterface<bool> {};

TEST_P(SolidLanesStrain, PointsMatchTheElementBody) {
  const bool large = GetParam();
  std::vector<double> fmat, umat(48), uinv(6), strain(48), volume(8), inivol(8);
  for (int q = 0; q < 8; ++q) {
    const std::vector<double> g = gradient(q, large);
    fmat.insert(fmat.end(), g.begin(), g.end());
    // The stretches of the cycle before: a slightly smaller deformation.
    double previous[9], r[9];
    for (int i = 0; i < 9; ++i) previous[i] = 0.999 * g[i] + (i % 4 == 0 ? 0.001 : 0.0);
    polar_decomposition_(previous, r, umat.data() + 6 * q, uinv.data());
    for (int i = 0; i < 6; ++i) strain[6 * q + i] = 0.001 * (q + 1) * (i + 1);
    volume[q] = 1e-6 * (1.0 + 0.02 * q);
    inivol[q] = 1e-6;
  }
  struct Result {
    std::vector<double> rmat, umat, strain, deps;
  };
  auto run = [&](int width) {
    Result r{std::vector<double>(72, 0.0), umat, strain, std::vector<double>(48, 0.0)};
    const StrainElement e{fmat.data(),   r.rmat.data(), r.umat.data(), r.strain.data(),
                          r.deps.data(), volume.data(), inivol.data()};
    if (width == 0) strain_element<kHexl>(e);
    if (width == 2) hexl_strain_lanes<2>(e);
    if (width == 4) strain_wide(e);
    return r;
  };
  const Result body = run(0);
  for (int width : {2, 4}) {
    if (width == 4 && !wide_available()) continue;
    const Result lanes = run(width);
    EXPECT_TRUE(same_bits(lanes.rmat, body.rmat)) << width;
    EXPECT_TRUE(same_bits(lanes.umat, body.umat)) << width;
    EXPECT_TRUE(same_bits(lanes.strain, body.strain)) << width;
    EXPECT_TRUE(same_bits(lanes.deps, body.deps)) << width;
  }
  if (large) {  // the eigenvector form ran: a principal stretch of 1.9
    const double* u = body.umat.data();
    EXPECT_NEAR(u[0] + u[1] + u[2], 1.9 + 1.0 + 1.002, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(SmallAndLargeStretches, SolidLanesStrain, ::testing::Bool());

// Kinds of point deformation: the lanes take different routes through the
// polar decomposition (all three eigenvalues equal, a nearly double one, the
// eigenvector form of a large stretch, a gradient that is not a number, a
// stretch too far from the previous one to start from it, one next to the
// previous one, whose first Halley step ends the search).
enum class Point {
  kSmall,
  kIdentity,
  kIsotropic,
  kRotation,
  kNearDouble,
  kLarge,
  kNotANumber,
  kFarStart,       // a moderate stretch far from the previous one: decomposed from scratch
  kCollapsed,      // collapsed along a turned direction in this cycle and the one before
  kFromCollapsed,  // a small stretch after a nearly collapsed one of the same trace
  kNearStart,      // the stretch of the cycle before 1e-8 smaller: one Halley step
};

// F of the cycle before: a slightly smaller deformation, or a collapsed one.
std::vector<double> previous_gradient(Point kind, int q) {
  switch (kind) {
    case Point::kCollapsed:  // I - n n^T with n = (1, 1, 0) / sqrt 2
      return {0.5, -0.5, 0, -0.5, 0.5, 0, 0, 0, 1};
    case Point::kFromCollapsed: {  // stretches 1e-14, 1.5, 1.5 along n, m, z
      const double a = 1e-14, b = 1.5, xx = 0.5 * (a + b), xy = 0.5 * (a - b);
      return {xx, xy, 0, xy, xx, 0, 0, 0, b};
    }
    case Point::kNearStart: {  // a first step of about 3e-8 (kSmall: 2e-3 and more)
      std::vector<double> f = gradient(q, false);
      for (double& x : f) x *= 1.0 - 1e-8;
      return f;
    }
    default: {
      std::vector<double> f(9);
      for (int i = 0; i < 9; ++i) f[i] = i % 4 == 0 ? 1.0 + 0.0005 * q : 0.0001 * i;
      return f;
    }
  }
}

std::vector<double> point_gradient(Point kind, int q) {
  std::vector<double> f = gradient(q, false);
  const double c = std::cos(0.2 + 0.3 * q), s = std::sin(0.2 + 0.3 * q);
  switch (kind) {
    case Point::kSmall:
      break;
    case Point::kIdentity:
      f = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      break;
    case Point::kIsotropic:
      f = {1.003, 0, 0, 0, 1.003, 0, 0, 0, 1.003};
      break;
    case Point::kRotation:
      f = {c, s, 0, -s, c, 0, 0, 0, 1};
      break;
    case Point::kNearDouble:  // stretches 1.01, 1.01 (1 + 1e-13), 0.99
      f = {1.01, 0, 0, 0, 1.01 + 1e-13, 0, 0, 0, 0.99};
      break;
    case Point::kLarge:
      f = gradient(0, true);
      break;
    case Point::kNotANumber:
      f[4] = std::nan("");
      break;
    case Point::kFarStart:
      f = {1.15 * c, 1.15 * s, 0, -s, c, 0, 0, 0, 0.95};
      break;
    case Point::kCollapsed:
      f = previous_gradient(kind, q);
      break;
    case Point::kFromCollapsed:
    case Point::kNearStart:
      break;
  }
  return f;
}

// Eight points of mixed kinds, both registers of four lanes (and all four of
// two) taking the different routes: every point bitwise as the element body.
struct PointMix {
  const char* name;
  std::vector<Point> kinds;
  friend std::ostream& operator<<(std::ostream& out, const PointMix& m) { return out << m.name; }
};

class SolidLanesMixedPoints : public SolidMesh, public ::testing::WithParamInterface<PointMix> {};

TEST_P(SolidLanesMixedPoints, PointsMatchTheElementBody) {
  const std::vector<Point>& kinds = GetParam().kinds;
  ASSERT_EQ(kinds.size(), 8u);
  std::vector<double> fmat, umat(48), uinv(6), strain(48), volume(8), inivol(8);
  for (int q = 0; q < 8; ++q) {
    const std::vector<double> g = point_gradient(kinds[q], q);
    fmat.insert(fmat.end(), g.begin(), g.end());
    double r[9];
    polar_decomposition_(previous_gradient(kinds[q], q).data(), r, umat.data() + 6 * q,
                         uinv.data());
    for (int i = 0; i < 6; ++i) strain[6 * q + i] = 0.002 * (q - 3) * (i + 1);
    strain[6 * q + 1] = -0.0;
    volume[q] = 1e-6 * (1.0 + 0.015 * q);
    inivol[q] = 1e-6 * (1.0 - 0.01 * q);
  }
  auto run = [&](int width) {
    std::vector<std::vector<double>> r = {std::vector<double>(72, 0.0), umat, strain,
                                          std::vector<double>(48, 0.0)};
    const StrainElement e{fmat.data(), r[0].data(),   r[1].data(),  r[2].data(),
                          r[3].data(), volume.data(), inivol.data()};
    if (width == 0) strain_element<kHexl>(e);
    if (width == 2) hexl_strain_lanes<2>(e);
    if (width == 4) strain_wide(e);
    return r;
  };
  const auto body = run(0);
  const char* names[4] = {"rmat", "umat", "strain", "deps"};
  for (int width : {2, 4}) {
    if (width == 4 && !wide_available()) continue;
    const auto lanes = run(width);
    for (int a = 0; a < 4; ++a) EXPECT_TRUE(same_bits(lanes[a], body[a])) << width << names[a];
  }
  // A collapsed or reopening point still gets a finite increment.
  for (int q = 0; q < 8; ++q)
    if (kinds[q] == Point::kCollapsed || kinds[q] == Point::kFromCollapsed)
      for (int k = 0; k < 6; ++k) EXPECT_TRUE(std::isfinite(body[3][6 * q + k])) << q << " " << k;
}

using P = Point;
INSTANTIATE_TEST_SUITE_P(
    Routes, SolidLanesMixedPoints,
    ::testing::Values(PointMix{"EveryFastRoute",
                               {P::kSmall, P::kIdentity, P::kIsotropic, P::kRotation,
                                P::kNearDouble, P::kSmall, P::kIdentity, P::kRotation}},
                      PointMix{"LargeInLastLane",
                               {P::kSmall, P::kSmall, P::kSmall, P::kSmall, P::kSmall, P::kSmall,
                                P::kSmall, P::kLarge}},
                      PointMix{"LargeInFirstLane",
                               {P::kLarge, P::kSmall, P::kSmall, P::kSmall, P::kSmall, P::kSmall,
                                P::kSmall, P::kSmall}},
                      PointMix{"AllLarge",
                               {P::kLarge, P::kLarge, P::kLarge, P::kLarge, P::kLarge, P::kLarge,
                                P::kLarge, P::kLarge}},
                      PointMix{"AllIdentity",
                               {P::kIdentity, P::kIdentity, P::kIdentity, P::kIdentity,
                                P::kIdentity, P::kIdentity, P::kIdentity, P::kIdentity}},
                      PointMix{"FarStarts",
                               {P::kSmall, P::kFarStart, P::kSmall, P::kRotation, P::kFarStart,
                                P::kFarStart, P::kFarStart, P::kFarStart}},
                      PointMix{"Collapsed",
                               {P::kSmall, P::kCollapsed, P::kSmall, P::kFromCollapsed, P::kSmall,
                                P::kSmall, P::kFromCollapsed, P::kCollapsed}},
                      PointMix{"OneAndTwoHalleySteps",
                               {P::kNearStart, P::kSmall, P::kNearStart, P::kNearStart,
                                P::kNearStart, P::kNearStart, P::kSmall, P::kNearStart}},
                      PointMix{"AllOneHalleyStep",
                               {P::kNearStart, P::kNearStart, P::kNearStart, P::kNearStart,
                                P::kNearStart, P::kNearStart, P::kNearStart, P::kNearStart}},
                      PointMix{"NotANumber",
                               {P::kSmall, P::kNotANumber, P::kSmall, P::kSmall, P::kNearDouble,
                                P::kSmall, P::kSmall, P::kSmall}}),
    [](const ::testing::TestParamInfo<PointMix>& info) { return std::string(info.param.name); });

TEST_F(SolidMesh, HexlLaneForcesMatchTheElementBody) {
  const double* dn = solid_dn_block_(kHexl);
  HexlLaneTables<2> narrow;
  HexlLaneTables<4> wide;
  hexl_lane_tables(dn, narrow);
  hexl_lane_tables(dn, wide);
  std::vector<double> volume(8), stress(48), dxi(72), rmat;
  for (int q = 0; q < 8; ++q) {
    volume[q] = 1e-6 * (1.0 + 0.03 * q);
    for (int i = 0; i < 6; ++i) stress[6 * q + i] = 1e8 * std::sin(0.7 * q + 1.3 * i);
    for (int i = 0; i < 9; ++i) dxi[9 * q + i] = 200.0 * std::cos(0.9 * q + 0.4 * i);
    std::vector<double> g = gradient(q, false), r(9), u(6), ui(6);
    polar_decomposition_(g.data(), r.data(), u.data(), ui.data());
    rmat.insert(rmat.end(), r.begin(), r.end());
  }
  const ForceElement e{volume.data(), stress.data(), dxi.data(), rmat.data()};
  // Unstressed points with negative zeros: the sums keep the element body's
  // sign of zero.
  for (int i = 0; i < 6; ++i) {
    stress[6 * 2 + i] = -0.0;
    stress[6 * 5 + i] = 0.0;
  }
  std::vector<double> body(24), lanes(24);
  force_element<kHexl>(e, dn, body.data());
  hexl_force_lanes<2>(e, narrow, lanes.data());
  EXPECT_TRUE(same_bits(lanes, body));
  if (wide_available()) {
    std::fill(lanes.begin(), lanes.end(), 0.0);
    force_wide(e, wide, lanes.data());
    EXPECT_TRUE(same_bits(lanes, body));
  }
  // The derivatives of the shape functions sum to zero: so do the forces.
  double sum[3] = {0, 0, 0}, largest = 0.0;
  for (int k = 0; k < 8; ++k)
    for (int i = 0; i < 3; ++i) {
      sum[i] += body[3 * k + i];
      largest = std::fmax(largest, std::fabs(body[3 * k + i]));
    }
  EXPECT_GT(largest, 0.0);
  for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-12 * largest);
}

// The four-wide hexl bodies exist in two builds, AVX2 and AVX-512VL, the
// second taken where the processor has it: both must give the same bits, so
// that a run on a processor without AVX-512 ends where it ends here. The
// bodies are run through the dispatch both ways (keep_to_avx2_bodies) on
// sound and odd elements, with stored and formed reference inverses, with and
// without F0.

// The choice of build from what the processor runs and the setting.
struct RegistersCase {
  bool avx2, avx512f, avx512vl;
  const char* setting;
  bool many;
};

TEST(HexlWideBuilds, ProcessorAndSettingChooseTheBuild) {
  const RegistersCase cases[] = {
      {true, true, true, nullptr, true},    {true, true, true, "", true},
      {true, true, true, "avx2", false},    {true, true, true, "avx512", true},
      {true, false, true, nullptr, false},  // VL reported without the foundation
      {true, true, false, nullptr, false},  {false, true, true, nullptr, false},
      {false, false, false, nullptr, false}};
  for (const RegistersCase& c : cases)
    EXPECT_EQ(lanes::many_registers_for(c.avx2, c.avx512f, c.avx512vl, c.setting), c.many)
        << c.avx2 << c.avx512f << c.avx512vl << " " << (c.setting ? c.setting : "(unset)");
  EXPECT_TRUE(lanes::wide_lanes_for(true, nullptr));
  EXPECT_TRUE(lanes::wide_lanes_for(true, "avx2"));
  EXPECT_FALSE(lanes::wide_lanes_for(true, "sse2"));
  EXPECT_FALSE(lanes::wide_lanes_for(false, nullptr));
  lanes::keep_to_avx2_bodies(true);
  EXPECT_FALSE(lanes::many_registers());
  lanes::keep_to_avx2_bodies(false);
  __builtin_cpu_init();
  const char* setting = std::getenv("KESTROM_HOST_LANES");
  EXPECT_EQ(
      lanes::many_registers(),
      lanes::many_registers_for(lanes::wide_lanes_for(__builtin_cpu_supports("avx2") != 0, setting),
                                __builtin_cpu_supports("avx512f") != 0,
                                __builtin_cpu_supports("avx512vl") != 0, setting));
}

// The elements of SolidLanesOddElements (odd_corners), an inverted one and
// one stretched 1e5 times along y.
enum class Kind {
  kSound,
  kCollapsedFace,
  kCornerOnNeighbour,
  kSliver,
  kFarCorner,
  kNotANumber,
  kInverted,
  kFarStretched
};
const char* kind_name(Kind k) {
  const char* names[] = {"sound",      "collapsed face", "corner on neighbour", "sliver",
                         "far corner", "NaN",            "inverted",            "far stretched"};
  return names[static_cast<int>(k)];
}
void PrintTo(Kind k, std::ostream* out) { *out << kind_name(k); }

std::vector<double> element_corners(Kind kind) {
  if (kind == Kind::kInverted) return corners(0.9, true);
  if (kind != Kind::kFarStretched) return odd_corners(static_cast<int>(kind));
  std::vector<double> x = odd_corners(0);
  for (int k = 0; k < 8; ++k) x[3 * k + 1] *= 1e5;
  return x;
}

// What the four bodies give for one element: its Jacobian stage (reference
// inverses stored or formed, F0 or not), strain and force stages.
struct Results {
  std::vector<std::vector<double>> values;
  std::vector<int> erode;
};

Results run_bodies(Kind kind, bool avx2_build) {
  lanes::keep_to_avx2_bodies(avx2_build);
  HexlLaneTables<4> t;
  hexl_lane_tables(solid_dn_block_(kHexl), t);
  std::vector<double> x0 = corners(0.4, false);
  if (kind == Kind::kNotANumber) x0[10] = std::nan("");
  std::vector<double> x = element_corners(kind);
  for (double& v : x) v *= 1.03;
  Results r;
  std::vector<double> reference(72, 0.0);
  hexl_reference_inverses_wide(x0.data(), t, reference.data());
  r.values.push_back(reference);
  std::vector<double> f0(72, 0.0), inivol(8);
  for (int q = 0; q < 8; ++q) {
    inivol[q] = 1.25e-7 * (1.0 + 0.01 * q);
    const double a = 0.2 + 0.3 * q, c = std::cos(a), s = std::sin(a);
    const double g[9] = {1.01 * c, s, 0.002, -s, c, 0, 0.001, 0, 0.99};
    std::copy(g, g + 9, f0.begin() + 9 * q);
  }
  std::vector<double> dxi(72), volume(8), fmat(72);
  for (int from_x0 = 0; from_x0 < 2; ++from_x0)
    for (int with_f0 = 0; with_f0 < 2; ++with_f0)
      for (int at_start = 0; at_start < 2; ++at_start) {
        std::fill(dxi.begin(), dxi.end(), 0.0);
        std::fill(volume.begin(), volume.end(), 0.0);
        std::fill(fmat.begin(), fmat.end(), 0.0);
        JacobianElement e{x.data(),
                          from_x0 ? nullptr : reference.data(),
                          dxi.data(),
                          volume.data(),
                          inivol.data(),
                          fmat.data(),
                          with_f0 ? f0.data() : nullptr,
                          nullptr,
                          nullptr,
                          at_start != 0};
        r.erode.push_back(hexl_jacobian_wide(e, t, from_x0 ? x0.data() : nullptr).erode);
        r.values.push_back(dxi);
        r.values.push_back(volume);
        r.values.push_back(fmat);
      }
  // The strain stage from the last F, the stretches of the cycle before a
  // slightly smaller deformation; then the force stage from its rotations.
  std::vector<double> rmat(72, 0.0), umat(48), strain(48), deps(48, 0.0);
  for (int q = 0; q < 8; ++q) {
    double previous[9], rot[9], uinv[6];
    for (int i = 0; i < 9; ++i) previous[i] = 0.999 * fmat[9 * q + i] + (i % 4 == 0 ? 0.001 : 0.0);
    polar_decomposition_(previous, rot, umat.data() + 6 * q, uinv);
    for (int i = 0; i < 6; ++i) strain[6 * q + i] = 0.001 * (q - 3) * (i + 1);
  }
  hexl_strain_wide({fmat.data(), rmat.data(), umat.data(), strain.data(), deps.data(),
                    volume.data(), inivol.data()});
  for (auto* v : {&rmat, &umat, &strain, &deps}) r.values.push_back(*v);
  std::vector<double> stress(48);
  for (int q = 0; q < 8; ++q)
    for (int i = 0; i < 6; ++i) stress[6 * q + i] = 1e8 * std::sin(0.7 * q + 1.3 * i);
  for (int i = 0; i < 6; ++i) stress[12 + i] = -0.0;
  const ForceElement fe{volume.data(), stress.data(), dxi.data(), rmat.data()};
  for (const double* from :
       {static_cast<const double*>(nullptr), static_cast<const double*>(x.data())}) {
    std::vector<double> f(24, 0.0);
    hexl_force_wide(fe, t, f.data(), from);
    r.values.push_back(f);
  }
  lanes::keep_to_avx2_bodies(false);
  return r;
}

class HexlWideBuildsBits : public SolidMesh, public ::testing::WithParamInterface<Kind> {};

TEST_P(HexlWideBuildsBits, BothBuildsGiveTheSameBits) {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") == 0) GTEST_SKIP() << "no four-wide bodies without AVX2";
  lanes::keep_to_avx2_bodies(false);
  if (!lanes::many_registers())
    GTEST_SKIP() << "the processor (or KESTROM_HOST_LANES) keeps to the AVX2 build";
  const Kind kind = GetParam();
  const Results wide = run_bodies(kind, false), avx2 = run_bodies(kind, true);
  ASSERT_EQ(wide.values.size(), avx2.values.size());
  EXPECT_EQ(wide.erode, avx2.erode) << kind_name(kind);
  for (std::size_t i = 0; i < wide.values.size(); ++i)
    EXPECT_TRUE(same_bits(wide.values[i], avx2.values[i])) << kind_name(kind) << " result " << i;
  // The odd elements take their odd routes: inverted points erode, NaN stays NaN.
  if (kind == Kind::kInverted || kind == Kind::kNotANumber)
    EXPECT_TRUE(wide.erode[0]) << kind_name(kind);
  if (kind == Kind::kSound) EXPECT_FALSE(wide.erode[0]);
}

INSTANTIATE_TEST_SUITE_P(Elements, HexlWideBuildsBits,
                         ::testing::Values(Kind::kSound, Kind::kCollapsedFace, Kind::kCornerOnNeighbour,
                                           Kind::kSliver, Kind::kFarCorner, Kind::kNotANumber,
                                           Kind::kInverted, Kind::kFarStretched),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           std::string name = kind_name(info.param);
                           std::string out;
                           bool upper = true;
                           for (char ch : name) {
                             if (ch == ' ') {
                               upper = true;
                               continue;
                             }
                             out += upper ? static_cast<char>(std::toupper(ch)) : ch;
                             upper = false;
                           }
                           return out;
                         });

}  // namespace
