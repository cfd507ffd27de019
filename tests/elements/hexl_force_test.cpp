// The hexl internal force without the derivative table (the point sums and
// the node butterfly of hexl_mode_forces) against the direct sum
// f_k = sum_q V_q sigma_q dN_k/dx(q) over the table's derivatives, on
// distorted elements with random stresses and rotations; the lane forms
// give the element body's bits; and the vector's equilibrium: no net
// force, and no net moment about any point when the inverse Jacobians are
// the element's own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "numerics.h"
#include "solid_kernels.h"
#include "solid_lanes_host.h"
#include "solid_mesh.h"

namespace {

using namespace solid_kernels;
using solid_test::SolidMesh;

// g[m][q] = 1 for one derivative m at one point q gives node k the table's
// dN_k/dxi_m(q) in every component: the node order, the signs and the
// points of the butterfly are the table's.
TEST_F(SolidMesh, HexlModeForcesReproduceTheDerivativeTable) {
  const double* dn = solid_dn_block_(kHexl);
  double worst = 0.0;
  for (int m = 0; m < 3; ++m)
    for (int q = 0; q < 8; ++q) {
      double g[9][8] = {}, f[24];
      for (int i = 0; i < 3; ++i) g[i + 3 * m][q] = 1.0;
      hexl_mode_forces(g, f);
      for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 3; ++i)
          worst = std::fmax(worst, std::fabs(f[3 * k + i] - dn[3 * (q + 8 * k) + m]));
    }
  EXPECT_LT(worst, 1e-15);
}

// One element's inputs: corner coordinates, point volumes and inverse
// Jacobians from those coordinates, stresses and rotations.
struct ElementInputs {
  std::vector<double> x, volume, dxi, stress, rmat;
};

// A unit cube scaled by `size` with each corner moved by up to `distortion`
// times size, its points' Jacobians inverted; stresses of scale `scale`
// (symmetric tensors in the rotated frame) and rotations about random axes.
ElementInputs random_element(std::mt19937_64& rng, double size, double distortion, double scale,
                             bool rotated, bool inverted, int invalid) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  ElementInputs in;
  for (int k = 0; k < 8; ++k)
    for (int d = 0; d < 3; ++d)
      in.x.push_back((inverted && d == 0 ? -size : size) * (c[k][d] + distortion * u(rng)));
  const double* dn = solid_dn_block_(kHexl);
  for (int q = 0; q < 8; ++q) {
    double j[9], inv[9], det;
    jacobian<kHexl>(in.x.data(), dn, q, j);
    inv_3x3_(j, inv, det);
    // A point the Jacobian pass finds invalid keeps a tiny volume and a zero
    // inverse Jacobian.
    if ((invalid >> q & 1) != 0) {
      det *= 1.0e-12;
      for (double& a : inv) a = 0.0;
    }
    in.volume.push_back(det);
    in.dxi.insert(in.dxi.end(), inv, inv + 9);
    for (int i = 0; i < 6; ++i) in.stress.push_back(scale * u(rng));
    double axis[3] = {u(rng), u(rng), u(rng)};
    const double norm = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const double angle = rotated ? 3.0 * u(rng) : 0.0, cs = std::cos(angle), sn = std::sin(angle);
    for (double& a : axis) a /= norm;
    // Rodrigues' rotation, column by column.
    for (int col = 0; col < 3; ++col)
      for (int row = 0; row < 3; ++row) {
        const double cross =
            row == col ? 0.0 : ((row + 1) % 3 == col ? -1.0 : 1.0) * axis[3 - row - col];
        in.rmat.push_back((row == col ? cs : 0.0) + (1.0 - cs) * axis[row] * axis[col] +
                          sn * cross);
      }
  }
  return in;
}

// The global stress of point q: R s R^T, its mean replaced by the element's
// volume-weighted mean (hexl's pressure averaging); 3x3, column by column.
std::vector<double> global_stress(const ElementInputs& in, int q) {
  double mean = 0.0, total = 0.0;
  for (int p = 0; p < 8; ++p) {
    const double* s = &in.stress[6 * p];
    mean += in.volume[p] * (s[0] + s[1] + s[2]) / 3.0;
    total += in.volume[p];
  }
  mean /= total;
  const double* s = &in.stress[6 * q];
  const double local[9] = {s[0], s[3], s[5], s[3], s[1], s[4], s[5], s[4], s[2]};
  const double* r = &in.rmat[9 * q];
  std::vector<double> sigma(9, 0.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l)
          sigma[i + 3 * j] += r[i + 3 * k] * local[k + 3 * l] * r[j + 3 * l];
  const double shift = mean - (s[0] + s[1] + s[2]) / 3.0;
  for (int i = 0; i < 3; ++i) sigma[4 * i] += shift;
  return sigma;
}

// f(3k + i) = sum_q V_q sum_j sigma_ij dN_k/dx_j with dN_k/dx_j formed per
// point from the table: dN_k/dx_j = sum_m dN_k/dxi_m dxi_m/dx_j.
std::vector<double> direct_forces(const ElementInputs& in) {
  const double* dn = solid_dn_block_(kHexl);
  std::vector<double> f(24, 0.0);
  for (int q = 0; q < 8; ++q) {
    const std::vector<double> sigma = global_stress(in, q);
    const double* a = &in.dxi[9 * q];
    for (int k = 0; k < 8; ++k) {
      const double* d = dn + 3 * (q + 8 * k);
      double grad[3];
      for (int j = 0; j < 3; ++j)
        grad[j] = d[0] * a[3 * j] + d[1] * a[1 + 3 * j] + d[2] * a[2 + 3 * j];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) f[3 * k + i] += in.volume[q] * sigma[i + 3 * j] * grad[j];
    }
  }
  return f;
}

struct ForceCase {
  const char* name;
  double size, distortion, scale;
  bool rotated;
  bool inverted = false;  // mirrored: every point's volume negative
  int invalid = 0;        // points (bits) with a zero inverse Jacobian
};

class HexlForce : public SolidMesh, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(HexlForce, MatchesTheDirectSumAndBalances) {
  const ForceCase c = GetParam();
  const HexlTables tables(kHexl, solid_dn_block_(kHexl));
  std::mt19937_64 rng(20261231);
  for (int trial = 0; trial < 50; ++trial) {
    const ElementInputs in =
        random_element(rng, c.size, c.distortion, c.scale, c.rotated, c.inverted, c.invalid);
    const ForceElement e{in.volume.data(), in.stress.data(), in.dxi.data(), in.rmat.data()};
    std::vector<double> f(24);
    force_element<kHexl>(e, solid_dn_block_(kHexl), f.data());
    std::vector<double> lanes(24);
    hexl_force_lanes<2>(e, tables.narrow, lanes.data());
    EXPECT_EQ(0, std::memcmp(lanes.data(), f.data(), sizeof(double) * 24)) << "trial " << trial;
    if (wide_lanes()) {
      // One spare double past the vector: the wide form writes none.
      std::vector<double> padded(25, 7.0);
      hexl_force_wide(e, tables.wide, padded.data(), nullptr);
      EXPECT_EQ(0, std::memcmp(padded.data(), f.data(), sizeof(double) * 24)) << "trial " << trial;
      EXPECT_EQ(padded[24], 7.0);
    }
    const std::vector<double> want = direct_forces(in);
    double largest = 0.0, worst = 0.0;
    for (int i = 0; i < 24; ++i) {
      largest = std::fmax(largest, std::fabs(want[i]));
      worst = std::fmax(worst, std::fabs(f[i] - want[i]));
    }
    ASSERT_GT(largest, 0.0);
    EXPECT_LT(worst, 1e-13 * largest) << "trial " << trial;
    // No net force; the moment sum_k x_k x f_k vanishes since
    // sum_k x_k dN_k/dx = I at every point and the stress is symmetric.
    // About the element's first corner, so that the lever arms are the
    // element's size.
    double net[3] = {0, 0, 0}, moment[3] = {0, 0, 0};
    for (int k = 0; k < 8; ++k) {
      double r[3];
      for (int d = 0; d < 3; ++d) {
        net[d] += f[3 * k + d];
        r[d] = in.x[3 * k + d] - in.x[d];
      }
      const double* fk = &f[3 * k];
      moment[0] += r[1] * fk[2] - r[2] * fk[1];
      moment[1] += r[2] * fk[0] - r[0] * fk[2];
      moment[2] += r[0] * fk[1] - r[1] * fk[0];
    }
    for (int d = 0; d < 3; ++d) {
      EXPECT_NEAR(net[d], 0.0, 1e-13 * largest) << "trial " << trial;
      EXPECT_NEAR(moment[d], 0.0, 1e-13 * largest * c.size) << "trial " << trial;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    DistortedElements, HexlForce,
    ::testing::Values(ForceCase{"Cube", 0.01, 0.0, 1e8, false},
                      ForceCase{"Distorted", 0.01, 0.2, 1e8, false},
                      ForceCase{"DistortedRotated", 0.01, 0.2, 1e8, true},
                      ForceCase{"StronglyDistortedRotated", 1.0, 0.3, 1.0, true},
                      ForceCase{"SmallElements", 1e-5, 0.15, 5e9, true},
                      ForceCase{"Inverted", 0.01, 0.2, 1e8, true, true},
                      ForceCase{"OneInvalidPoint", 0.01, 0.2, 1e8, true, false, 0x20},
                      ForceCase{"SevenInvalidPoints", 0.01, 0.2, 1e8, true, false, 0xfe},
                      ForceCase{"InvertedWithInvalidPoints", 0.01, 0.2, 1e8, true, true, 0x5a}),
    [](const ::testing::TestParamInfo<ForceCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A stress that is not a number at one point reaches every node's force in
// every form, as it does in the direct sum (each point's derivatives are
// nonzero at every node): the run's checks see it wherever they look.
TEST_F(SolidMesh, HexlForceCarriesANotANumberStressToEveryNode) {
  const HexlTables tables(kHexl, solid_dn_block_(kHexl));
  std::mt19937_64 rng(7);
  for (int q = 0; q < 8; ++q) {
    ElementInputs in = random_element(rng, 0.01, 0.2, 1e8, true, false, 0);
    in.stress[6 * q + 3] = std::nan("");
    const ForceElement e{in.volume.data(), in.stress.data(), in.dxi.data(), in.rmat.data()};
    double f[24], narrow[24], wide[24];
    force_element<kHexl>(e, solid_dn_block_(kHexl), f);
    hexl_force_lanes<2>(e, tables.narrow, narrow);
    if (wide_lanes())
      hexl_force_wide(e, tables.wide, wide, nullptr);
    else
      std::memcpy(wide, f, sizeof f);
    const std::vector<double> want = direct_forces(in);
    for (int i = 0; i < 24; ++i) {
      EXPECT_EQ(std::isnan(want[i]), std::isnan(f[i])) << "point " << q << ", entry " << i;
      EXPECT_TRUE(std::isnan(narrow[i]) && std::isnan(wide[i])) << "point " << q << ", entry " << i;
    }
  }
}

}  // namespace
