// Shape functions of the solid classes, shells and trusses, their positive
// bases, the integration-point table and the face shape functions.

#include "shape_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "element_classes.h"

namespace {

// A parametric point inside the element: hexahedra in the cube, tetrahedra
// volume coordinates summing to 1, prisms area coordinates and an axial one.
void random_point(int32_t cls, std::mt19937& rng, double* pt) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  if (is_hexahedron(cls)) {
    for (int i = 0; i < 3; ++i) pt[i] = 2.0 * u(rng) - 1.0;
    pt[3] = 0.0;
    return;
  }
  const int n = is_tetrahedron(cls) ? 4 : 3;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += (pt[i] = u(rng) + 0.01);
  for (int i = 0; i < n; ++i) pt[i] /= sum;
  if (!is_tetrahedron(cls)) pt[3] = 2.0 * u(rng) - 1.0;
}

TEST(SolidShapeFunctions, PartitionOfUnityForEveryClassAndBasis) {
  std::mt19937 rng(7);
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    for (int trial = 0; trial < 20; ++trial) {
      double pt[4], n[64], g[64];
      random_point(cls, rng, pt);
      element_sfun_(pt, cls, n);
      element_sfun_geo_(pt, cls, g);
      const int nn = kClassNodes[cls];
      EXPECT_NEAR(std::accumulate(n, n + nn, 0.0), 1.0, 1e-12) << cls;
      EXPECT_NEAR(std::accumulate(g, g + nn, 0.0), 1.0, 1e-12) << cls;
      for (int k = 0; k < nn; ++k) EXPECT_GE(g[k], -1e-15) << cls << " node " << k + 1;
    }
  }
}

// Linear fields are reproduced exactly: sum N_k f(x_k) = f(x) for the node
// positions of the class (recovered from the functions at their nodes).
TEST(SolidShapeFunctions, KroneckerPropertyAtTheCorners) {
  struct Corner {
    int32_t cls;
    double pt[4];
    int node;
  };
  const Corner corners[] = {{kHexl, {1, 1, -1, 0}, 3}, {kHexq, {-1, 1, 1, 0}, 8},
                            {kHexc, {1, -1, 1, 0}, 6}, {kTetq, {0, 0, 1, 0}, 3},
                            {kTetc, {0, 0, 0, 1}, 4},  {kPril, {0, 0, 1, 1}, 4},
                            {kPriq, {0, 0, 1, -1}, 5}, {kPric, {1, 0, 0, 1}, 4}};
  for (const auto& c : corners) {
    double n[64];
    element_sfun_(c.pt, c.cls, n);
    for (int k = 1; k <= kClassNodes[c.cls]; ++k)
      EXPECT_NEAR(n[k - 1], k == c.node ? 1.0 : 0.0, 1e-14) << c.cls << " " << k;
  }
  // A mid-edge node of a tetq: the positive basis gives 1/4 to it and 3/8 to
  // each end corner.
  const double mid[4] = {0.5, 0.5, 0.0, 0.0};
  double g[10];
  element_sfun_geo_(mid, kTetq, g);
  EXPECT_DOUBLE_EQ(g[4], 0.25);
  EXPECT_DOUBLE_EQ(g[0], 0.375);
  EXPECT_DOUBLE_EQ(g[1], 0.375);
}

TEST(SolidShapeFunctions, PrismsReadTheirCoordinatesByClass) {
  // Class 7 ignores the third entry; classes 8 and 9 read it.
  double a[4] = {0.2, 0.3, 0.5, 0.1}, b[4] = {0.2, 0.3, 0.9, 0.1}, na[40], nb[40];
  element_sfun_(a, kPril, na);
  element_sfun_(b, kPril, nb);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(na[k], nb[k]);
  element_sfun_(a, kPriq, na);
  element_sfun_(b, kPriq, nb);
  EXPECT_NE(na[0], nb[0]);
}

TEST(SolidShapeFunctions, ShellTrussAndUnknownCodes) {
  const double pt[4] = {0.5, -0.5, 0, 0};
  double n[4] = {9, 9, 9, 9};
  element_sfun_(pt, kShell, n);
  EXPECT_DOUBLE_EQ(n[0], 0.1875);
  EXPECT_DOUBLE_EQ(n[1], 0.5625);
  const double s[4] = {0.25, 0, 0, 0};
  element_sfun_(s, kRebarTruss, n);
  EXPECT_DOUBLE_EQ(n[0], 0.75);
  EXPECT_DOUBLE_EQ(n[1], 0.25);
  n[0] = 9.0;
  element_sfun_(pt, 10, n);
  iso_parametric_shapefun_solid_(0, pt, n);
  element_sfun_geo_(pt, 102, n);
  EXPECT_EQ(n[0], 9.0);
}

TEST(SolidShapeFunctions, IntegrationPointTableSumsToOne) {
  for (auto fill : {tetl_dn_dxi_, hexl_dn_dxi_, tetq_dn_dxi_, hexq_dn_dxi_, tetc_dn_dxi_,
                    hexc_dn_dxi_, pril_dn_dxi_, priq_dn_dxi_, pric_dn_dxi_})
    fill();
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const int32_t nip = kClassPoints[cls], nn = kClassNodes[cls];
    for (int32_t p = 1; p <= nip; ++p) {
      double sum = 0.0;
      for (int32_t k = 1; k <= nn; ++k) sum += solid_n_value(cls, p, k, nip);
      // tetc points 1-4 sum their coordinates to 0.99999 only.
      const double tol = cls == kTetc ? 1e-4 : (is_prism(cls) ? 2e-4 : 1e-12);
      EXPECT_NEAR(sum, 1.0, tol) << cls << " " << p;
    }
  }
  // hexl point 1 at (-0.57735)^3: node 1 weight (1.57735/2)^3.
  EXPECT_NEAR(solid_n_value(kHexl, 1, 1, 8), std::pow(1.57735 / 2.0, 3), 1e-15);
}

struct FaceCase {
  int32_t code;
  double pt[3];
};

TEST(FaceShapeFunctions, ValuesAndDerivativesOfEveryCode) {
  const FaceCase cases[] = {{1, {0.2, 0.3, 0}},  {2, {0.3, -0.4, 0}}, {3, {0.2, 0.3, 0}},
                            {4, {0.3, -0.4, 0}}, {5, {0.2, 0.3, 0}},  {6, {0.3, -0.4, 0}}};
  for (const auto& c : cases) {
    double n[16], dn[32], pt[3] = {c.pt[0], c.pt[1], c.pt[2]};
    const int nn = kFaceTypeNodes[c.code];
    if (is_triangle_face_type(c.code)) {
      shapefun_tri_(n, dn, pt, c.code);
      EXPECT_DOUBLE_EQ(pt[2], 0.5);
    } else {
      shapefun_quad_(n, dn, pt, c.code);
    }
    const int stride = is_triangle_face_type(c.code) ? 10 : 16;
    EXPECT_NEAR(std::accumulate(n, n + nn, 0.0), 1.0, 1e-14) << c.code;
    EXPECT_NEAR(std::accumulate(dn, dn + nn, 0.0), 0.0, 1e-13) << c.code;
    EXPECT_NEAR(std::accumulate(dn + stride, dn + stride + nn, 0.0), 0.0, 1e-13) << c.code;
    // Derivatives against central differences of the values.
    const double h = 1e-6;
    for (int dir = 0; dir < 2; ++dir) {
      double p1[3] = {pt[0], pt[1], 0}, p2[3] = {pt[0], pt[1], 0}, n1[16], n2[16];
      p1[dir] += h, p2[dir] -= h;
      p1[2] = 1.0 - p1[0] - p1[1], p2[2] = 1.0 - p2[0] - p2[1];
      shapefun_(p1, c.code, n1);
      shapefun_(p2, c.code, n2);
      for (int k = 0; k < nn; ++k)
        EXPECT_NEAR(dn[dir * stride + k], (n1[k] - n2[k]) / (2 * h), 1e-7) << c.code << " " << k;
    }
  }
}

TEST(FaceShapeFunctions, KnownValuesOfTheQuadraticTriangle) {
  const double pt[3] = {0.2, 0.3, 0.5};
  double n[6];
  shapefun_tri2_(n, pt, 3);
  const double expected[6] = {-0.12, -0.12, 0.0, 0.24, 0.6, 0.4};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(n[k], expected[k], 1e-15) << k;
}

TEST(FaceShapeFunctions, DerivativesOfLinearAndQuadraticFacesAtMovedPoints) {
  double n[16], dn[32], inside[16], dinside[32];
  const double out[3] = {1.5, 0.2, 0}, edge[3] = {1.0, 0.2, 0};
  shapefun_quad_(n, dn, out, 2);
  shapefun_quad_(inside, dinside, edge, 2);
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(dn[k], dinside[k]);
  EXPECT_NE(n[1], inside[1]);  // values follow the point
  double p[3] = {1.5, -0.2, 0}, node1[3] = {1.0, 0.0, 0};
  shapefun_tri_(n, dn, p, 3);
  shapefun_tri_(inside, dinside, node1, 3);
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(dn[k], dinside[k]);
}

}  // namespace
