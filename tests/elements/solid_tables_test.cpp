// The derivative table solid_dn_ of the nine solid classes and the reference
// set-up call: derivative sums, derivatives against difference quotients of
// the shape functions, pril's doubled table, identity deformation gradients
// and the stored-weight volumes of straight-sided elements; hexl's Jacobians
// from its corner combinations against the sums over the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "solid_kernels.h"
#include "solid_mesh.h"

namespace {

using namespace solid_test;

class SolidTables : public SolidMesh {};

double dn_value(int32_t cls, int p, int k, int c) {
  const int nc = kSolidDnComps[cls], nq = kClassPoints[cls];
  return solid_dn_block_(cls)[c + nc * p + nc * nq * k];
}

// Per class: the sum over the nodes of each derivative component.
TEST_F(SolidTables, DerivativeSumsPerClass) {
  struct Case {
    int32_t cls;
    double sums[4];
  };
  const Case cases[] = {{kTetl, {1, 1, 1, 1}}, {kHexl, {0, 0, 0}}, {kTetq, {3, 3, 3, 3}},
                        {kHexq, {0, 0, 0}},    {kHexc, {0, 0, 0}}, {kPril, {0, 0, 0}},
                        {kPriq, {1, 1, 1, 0}}};
  for (const Case& c : cases) {
    for (int p = 0; p < kClassPoints[c.cls]; ++p)
      for (int m = 0; m < kSolidDnComps[c.cls]; ++m) {
        double sum = 0.0;
        for (int k = 0; k < kClassNodes[c.cls]; ++k) sum += dn_value(c.cls, p, k, m);
        EXPECT_NEAR(sum, c.sums[m], 1e-12) << "class " << c.cls << " point " << p << " comp " << m;
      }
  }
}

// hexl's points in the order of the set-up's integration rule, and its
// Jacobians from the corner combinations: the sums x_k dN_k/dxi_s over the
// derivative table to round-off on distorted elements, translated and
// scaled; the gradient itself for an affine map.
TEST_F(SolidTables, HexlCornerCombinationsGiveTheTableJacobians) {
  for (int q = 0; q < 8; ++q) {
    double pt[4];
    solid_integration_point_(kHexl, q + 1, pt);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(solid_kernels::hexl_point_coordinate(q, s), pt[s]) << q;
  }
  struct Case {
    double size, offset, distortion;
    bool affine;
  };
  const Case cases[] = {{1.0, 0.0, 0.3, false},    {1.0e-3, 1.0e-2, 0.3, false},
                        {2.0, -15.0, 0.45, false}, {5.0e-2, 0.2, 0.0, false},
                        {1.0, 0.5, 0.0, true},     {1.0e-3, -4.0e-3, 0.0, true}};
  const int corner[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double* dn = solid_dn_block_(kHexl);
  for (const Case& c : cases) {
    for (int trial = 0; trial < 200; ++trial) {
      double A[9], x[24];
      for (int i = 0; i < 9; ++i)
        A[i] = 0.5 * c.size * ((i % 4 == 0 ? 1.0 : 0.0) + 0.2 * unit(random));
      for (int k = 0; k < 8; ++k)
        for (int r = 0; r < 3; ++r) {
          x[3 * k + r] = c.offset + c.distortion * 0.5 * c.size * unit(random);
          for (int s = 0; s < 3; ++s) x[3 * k + r] += A[r + 3 * s] * corner[k][s];
        }
      for (int q = 0; q < 8; ++q) {
        double j[9], sum[9] = {}, largest = 0.0, off = 0.0;
        solid_kernels::jacobian<kHexl>(x, dn, q, j);
        for (int k = 0; k < 8; ++k)
          for (int s = 0; s < 3; ++s)
            for (int r = 0; r < 3; ++r) sum[r + 3 * s] += x[3 * k + r] * dn[s + 3 * q + 24 * k];
        for (int i = 0; i < 9; ++i) {
          largest = std::max(largest, std::fabs(sum[i]));
          off = std::max(off, std::fabs(j[i] - (c.affine ? A[i] : sum[i])));
        }
        EXPECT_LE(off, 1e-13 * largest)
            << c.size << " " << c.offset << " trial " << trial << " point " << q;
      }
    }
  }
}

// Every stored derivative matches a central difference of the shape functions
// (pril: of the functions without their factor 1/2, that is twice the
// difference quotient of the stored values).
TEST_F(SolidTables, DerivativesMatchDifferenceQuotients) {
  constexpr double h = 1e-6;
  for (int32_t cls = 1; cls <= 9; ++cls) {
    const int nn = kClassNodes[cls];
    for (int p = 1; p <= kClassPoints[cls]; ++p) {
      double pt[4];
      solid_integration_point_(cls, p, pt);
      for (int m = 0; m < kSolidDnComps[cls]; ++m) {
        // Which record entry the component moves: pril's third is zeta.
        const int slot = cls == kPril && m == 2 ? 3 : m;
        double plus[4], minus[4], np[64], nm[64];
        for (int d = 0; d < 4; ++d) plus[d] = minus[d] = pt[d];
        plus[slot] += h;
        minus[slot] -= h;
        iso_parametric_shapefun_solid_(cls, plus, np);
        iso_parametric_shapefun_solid_(cls, minus, nm);
        const double factor = cls == kPril ? 2.0 : 1.0;
        for (int k = 0; k < nn; ++k)
          EXPECT_NEAR(dn_value(cls, p - 1, k, m), factor * (np[k] - nm[k]) / (2 * h), 1e-7)
              << "class " << cls << " point " << p << " node " << k + 1 << " comp " << m;
      }
    }
  }
}

// An undeformed straight-sided element: F = I at every point and volumes
// summing to the element volume times the stored weights' sum over the
// reference volume. tetc's points 1-4 and pric's points have volume
// coordinates summing to 0.99999 and 0.9999999: the derivative differences of
// the cubic forms taken there are off by about ten times that, which the
// tolerances of these two classes admit.
TEST_F(SolidTables, ReferenceSetUpGivesIdentityAndStoredWeightVolumes) {
  struct Case {
    int32_t cls;
    double volume;  // of the unit element
    double factor;  // sum of stored weights / reference volume
    double tolerance;
  };
  const Case cases[] = {{kTetl, 1.0 / 6, 1.0, 1e-12},
                        {kHexl, 1.0, 1.0, 1e-12},
                        {kTetq, 1.0 / 6, 1.0, 1e-12},
                        {kHexq, 1.0, 0.9999875, 1e-12},
                        {kTetc, 1.0 / 6, 1.0000068, 2e-4},
                        {kHexc, 1.0, 7.9992 / 8.0, 1e-7},
                        {kPril, 0.5, 1.0, 1e-12},
                        {kPriq, 0.5, 0.999996, 1e-7},
                        {kPric, 0.5, 1.0, 2e-6}};
  constexpr double L = 0.2;
  double x0 = 0.0;
  for (const Case& c : cases) {
    box_element(c.cls, L, {x0, 0, 0});
    x0 += 1.0;
  }
  build();
  for (const Case& c : cases) {
    const SolidArrays a = solid_arrays_(c.cls);
    const int nq = kClassPoints[c.cls];
    double sum = 0.0;
    for (int q = 0; q < nq; ++q) {
      sum += a.volume[q];
      EXPECT_EQ(a.volume[q], a.inivol[q]);
      EXPECT_GT(a.volume[q], 0.0);
      for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.fmat[9 * q + i], i % 4 == 0 ? 1.0 : 0.0, 1e-12) << "class " << c.cls;
    }
    EXPECT_NEAR(sum / (c.volume * L * L * L), c.factor, c.tolerance) << "class " << c.cls;
    EXPECT_EQ(a.fail[0], 0);
  }
}

// The 12-entry inverse: first row minus the sum of the others (three for
// tetrahedra, two for priq and pric).
TEST_F(SolidTables, TwelveEntryInverseFirstRow) {
  box_element(kTetq, 0.3);
  box_element(kPric, 0.3, {1, 0, 0});
  build();
  for (int32_t cls : {kTetq, kPric}) {
    const SolidArrays a = solid_arrays_(cls);
    for (int q = 0; q < kClassPoints[cls]; ++q)
      for (int j = 0; j < 3; ++j) {
        const double* col = a.dxi_dy + 12 * q + 4 * j;
        const double rest = cls == kTetq ? col[1] + col[2] + col[3] : col[1] + col[2];
        EXPECT_DOUBLE_EQ(col[0], -rest);
      }
  }
}

}  // namespace
