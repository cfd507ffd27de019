// Shape functions of the nine solid classes, shells and rebar trusses, their
// positive bases, the integration rules and the table solid_n_.
//
// Every class is a Lagrange element on its node set. Node positions are kept
// as small integer tables: hexahedra by the index of each coordinate in the
// one-dimensional node set, tetrahedra and prisms by the multiples a_i / m of
// their volume or area coordinates (and the index of the axial coordinate).

#include <array>

#include "element_classes.h"
#include "shape_functions.h"
#include "solid_traits.h"

// Evaluates the nodal functions of the solid classes at a parametric point and tabulates their
// values and parametric derivatives at the integration points, next to the weights of those
// points. A class's fill goes through its points in order, gets the coordinates from
// solid_integration_point_, evaluates the functions there and writes one block of solid_n_ and one
// of solid_dn_. Node tables, point tables and weights are tied together by row order alone, so
// reordering one means reordering its partners. A point pt has four entries: tetrahedra use all as
// volume coordinates, hexahedra use the first three, and prisms hold area coordinates in pt[0..2]
// and the axial one in pt[3].
double solid_n_[kSolidNWords];

namespace {

// ---- Node positions -----------------------------------------------------------

// hexq: coordinates in {-1, 0, 1}.
constexpr int8_t kHexqNode[27][3] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1},  {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1},
    {-1, 1, 1},   {0, -1, -1}, {1, 0, -1},  {0, 1, -1},  {-1, 0, -1}, {0, -1, 1}, {1, 0, 1},
    {0, 1, 1},    {-1, 0, 1},  {-1, -1, 0}, {1, -1, 0},  {1, 1, 0},   {-1, 1, 0}, {-1, 0, 0},
    {1, 0, 0},    {0, -1, 0},  {0, 1, 0},   {0, 0, -1},  {0, 0, 1},   {0, 0, 0}};

// hexc: coordinates in {-3, -1, 1, 3} (thirds).
constexpr int8_t kHexcNode[64][3] = {
    {-3, -3, -3}, {3, -3, -3},  {3, 3, -3},  {-3, 3, -3},  {-3, -3, 3},  {3, -3, 3},   {3, 3, 3},
    {-3, 3, 3},   {-1, -3, -3}, {1, -3, -3}, {3, -1, -3},  {3, 1, -3},   {1, 3, -3},   {-1, 3, -3},
    {-3, 1, -3},  {-3, -1, -3}, {-1, -3, 3}, {1, -3, 3},   {3, -1, 3},   {3, 1, 3},    {1, 3, 3},
    {-1, 3, 3},   {-3, 1, 3},   {-3, -1, 3}, {-3, -3, -1}, {-3, -3, 1},  {3, -3, -1},  {3, -3, 1},
    {3, 3, -1},   {3, 3, 1},    {-3, 3, -1}, {-3, 3, 1},   {-3, -1, -1}, {-3, -1, 1},  {-3, 1, 1},
    {-3, 1, -1},  {3, -1, -1},  {3, 1, -1},  {3, 1, 1},    {3, -1, 1},   {-1, -3, -1}, {1, -3, -1},
    {1, -3, 1},   {-1, -3, 1},  {-1, 3, -1}, {-1, 3, 1},   {1, 3, 1},    {1, 3, -1},   {-1, -1, -3},
    {-1, 1, -3},  {1, 1, -3},   {1, -1, -3}, {-1, -1, 3},  {1, -1, 3},   {1, 1, 3},    {-1, 1, 3},
    {-1, -1, -1}, {1, -1, -1},  {1, 1, -1},  {-1, 1, -1},  {-1, -1, 1},  {1, -1, 1},   {1, 1, 1},
    {-1, 1, 1}};

// Tetrahedra: volume coordinates of node k as a_i / m.
constexpr int8_t kTetqNode[10][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 2},
                                     {1, 1, 0, 0}, {0, 1, 1, 0}, {1, 0, 1, 0}, {0, 1, 0, 1},
                                     {0, 0, 1, 1}, {1, 0, 0, 1}};
// Each row sums to 3, which simplex_lagrange needs for a function to vanish at the other nodes.
// The row order is the node numbering shared by the values, the derivatives and solid_node_point_.
constexpr int8_t kTetcNode[20][4] = {{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 3},
                                     {2, 1, 0, 0}, {1, 2, 0, 0}, {0, 2, 1, 0}, {0, 1, 2, 0},
                                     {1, 0, 2, 0}, {2, 0, 1, 0}, {0, 2, 0, 1}, {0, 1, 0, 2},
                                     {0, 0, 2, 1}, {0, 0, 1, 2}, {2, 0, 0, 1}, {1, 0, 0, 2},
                                     {1, 1, 1, 0}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};

// Prisms: area coordinates a_i / m, then the index of the axial position
// (priq: -1, 0, +1 as 0, 1, 2; pric: -1, -1/3, +1/3, +1 as 0..3).
constexpr int8_t kPriqNode[18][4] = {
    {2, 0, 0, 0}, {0, 2, 0, 0}, {0, 2, 0, 2}, {2, 0, 0, 2}, {0, 0, 2, 0}, {0, 0, 2, 2},
    {1, 1, 0, 0}, {0, 2, 0, 1}, {1, 1, 0, 2}, {2, 0, 0, 1}, {0, 0, 2, 1}, {1, 0, 1, 0},
    {0, 1, 1, 0}, {0, 1, 1, 2}, {1, 0, 1, 2}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
// The first three entries sum to 3; the fourth is an index into the axial basis and takes no part
// in that sum, so the simplex functions are called with dims = 3. Row {0, 3, 0, 1} is the point L2
// = 1 at axial position -1/3.
constexpr int8_t kPricNode[40][4] = {
    {3, 0, 0, 0}, {0, 3, 0, 0}, {0, 3, 0, 3}, {3, 0, 0, 3}, {0, 0, 3, 0}, {0, 0, 3, 3},
    {2, 1, 0, 0}, {1, 2, 0, 0}, {0, 3, 0, 1}, {0, 3, 0, 2}, {1, 2, 0, 3}, {2, 1, 0, 3},
    {3, 0, 0, 2}, {3, 0, 0, 1}, {0, 0, 3, 1}, {0, 0, 3, 2}, {2, 0, 1, 0}, {1, 0, 2, 0},
    {0, 2, 1, 0}, {0, 1, 2, 0}, {0, 2, 1, 3}, {0, 1, 2, 3}, {2, 0, 1, 3}, {1, 0, 2, 3},
    {2, 1, 0, 1}, {2, 1, 0, 2}, {1, 2, 0, 2}, {1, 2, 0, 1}, {0, 2, 1, 1}, {0, 2, 1, 2},
    {0, 1, 2, 2}, {0, 1, 2, 1}, {1, 0, 2, 1}, {1, 0, 2, 2}, {2, 0, 1, 2}, {2, 0, 1, 1},
    {1, 1, 1, 0}, {1, 1, 1, 3}, {1, 1, 1, 1}, {1, 1, 1, 2}};

// pril node k: the corner coordinate (0-based L index) and the side (-1, +1).
constexpr int8_t kPrilNode[6][2] = {{2, -1}, {1, -1}, {1, 1}, {2, 1}, {0, -1}, {0, 1}};

// ---- One-dimensional bases ----------------------------------------------------

// Lagrange through -1, 0, 1.
void lagrange2(double s, double* f) {
  // f[i] belongs to node i - 1, and the three always sum to 1. At s = 0.5 they are -0.125, 0.75
  // and 0.375, so interpolating values can be negative inside the element.
  f[0] = 0.5 * s * (s - 1.0);
  f[1] = 1.0 - s * s;
  f[2] = 0.5 * s * (s + 1.0);
}
// Lagrange through -1, -1/3, 1/3, 1.
void lagrange3(double s, double* f) {
  const double s2 = s * s, s3 = s2 * s;
  // Entries follow the nodes from left to right and sum to 1. At s = 0 they are -1/16, 9/16, 9/16
  // and -1/16.
  f[0] = -(9.0 * s3 - 9.0 * s2 - s + 1.0) / 16.0;
  f[1] = 9.0 * (3.0 * s3 - s2 - 3.0 * s + 1.0) / 16.0;
  f[2] = -9.0 * (3.0 * s3 + s2 - 3.0 * s - 1.0) / 16.0;
  f[3] = (9.0 * s3 + 9.0 * s2 - s - 1.0) / 16.0;
}
// Derivatives of the two Lagrange bases.
void lagrange2_derivative(double s, double* f) {
  // These sum to zero for every s because the values sum to the constant 1; a change to one basis
  // has to be carried into its derivative.
  f[0] = s - 0.5;
  f[1] = -2.0 * s;
  f[2] = s + 0.5;
}
void lagrange3_derivative(double s, double* f) {
  const double s2 = s * s;
  // Term-by-term derivatives of lagrange3 in the same node order. At s = 0 they are 1/16, -27/16,
  // 27/16 and -1/16, which sum to zero.
  f[0] = -(27.0 * s2 - 18.0 * s - 1.0) / 16.0;
  f[1] = 9.0 * (9.0 * s2 - 2.0 * s - 3.0) / 16.0;
  f[2] = -9.0 * (9.0 * s2 + 2.0 * s - 3.0) / 16.0;
  f[3] = (27.0 * s2 + 18.0 * s - 1.0) / 16.0;
}
// Positive quadratic basis on the nodes -1, 0, 1.
void positive2(double s, double* f) {
  // Non-negative on [-1, 1] with sum 1, but not interpolating at the middle node: s = 0 gives 3/8,
  // 1/4, 3/8. At the two ends the end function is 1 and the others are 0.
  f[0] = (1.0 - s) * (3.0 - s) / 8.0;
  f[1] = (1.0 - s * s) / 4.0;
  f[2] = (1.0 + s) * (3.0 + s) / 8.0;
}
// Positive cubic basis on the nodes -1, -1/3, 1/3, 1.
void positive3(double s, double* f) {
  // Non-negative on [-1, 1] with sum 1; at s = 0 all four are 1/4. The inner functions do not
  // reach 1 at their own nodes, so coefficients used with this basis are not nodal values.
  f[0] = (1.0 - s) * (1.0 - s) / 4.0;
  f[1] = (1.0 - s) * (1.0 - s) * (1.0 + s) / 4.0;
  f[2] = (1.0 + s) * (1.0 + s) * (1.0 - s) / 4.0;
  f[3] = (1.0 + s) * (1.0 + s) / 4.0;
}

// Simplex Lagrange function of degree m at the node with multiples a:
// prod_i prod_{p < a_i} (m L_i - p) / (p + 1).
double simplex_lagrange(const int8_t* a, const double* l, int dims, int m) {
  double v = 1.0;
  // A coordinate with a[i] = 0 contributes an empty product, 1. At another node of the lattice
  // some coordinate has a smaller multiple than a[i], and the factor with p equal to that multiple
  // is zero. For a = {2, 1, 0}, m = 3 at (2/3, 1/3, 0) the factors are 2, 1/2 and 1, giving 1.
  for (int i = 0; i < dims; ++i)
    for (int p = 0; p < a[i]; ++p) v *= (m * l[i] - p) / (p + 1);
  return v;
}

// Derivatives of simplex_lagrange with every L an independent variable.
void simplex_lagrange_derivative(const int8_t* a, const double* l, int dims, int m, double* d) {
  // Four entries bound dims to at most 4.
  double factor[4], slope[4];
  for (int i = 0; i < dims; ++i) {
    factor[i] = 1.0;
    slope[i] = 0.0;
    for (int p = 0; p < a[i]; ++p) {
      const double t = (m * l[i] - p) / (p + 1);
      // Product rule, one factor at a time; slope must be updated before factor because it needs
      // the product without t. For a[i] = 2, m = 3, l = 2/3 the slope goes 0, 3, 4.5 while the
      // factor goes 1, 2, 1, matching the derivative of 3l(3l - 1)/2.
      slope[i] = slope[i] * t + factor[i] * m / (p + 1);
      factor[i] *= t;
    }
  }
  for (int i = 0; i < dims; ++i) {
    // The other coordinates' factors are multiplied in one by one instead of dividing the full
    // product by factor[i], which is zero at many nodes.
    double v = slope[i];
    for (int j = 0; j < dims; ++j)
      if (j != i) v *= factor[j];
    d[i] = v;
  }
}

// Positive simplex basis of degree 2 or 3 at the node with multiples a.
double simplex_positive(const int8_t* a, const double* l, int dims, int m) {
  // The number of nonzero multiples tells the node's kind: one is a corner, two an edge node,
  // three a face node. With m at most 3 there can be no fourth.
  int nonzero[3] = {0, 0, 0}, count = 0;
  for (int i = 0; i < dims; ++i)
    if (a[i] > 0 && count < 3) nonzero[count++] = i;
  if (m == 2) {
    if (count == 2) return l[nonzero[0]] * l[nonzero[1]];
    const int i = nonzero[0];
    // With coordinates that sum to 1 this equals L(1 + L)/2. Halfway along an edge the two corners
    // give 0.375 each and the mid node 0.25, the same numbers as positive2 at s = 0.
    double sum = 0.0;
    for (int j = 0; j < dims; ++j)
      if (j != i) sum += l[i] * l[j];
    return l[i] - 0.5 * sum;
  }
  // The cubic functions L^2, 2 La^2 Lb and 6 La Lb Lc sum to 1 when the coordinates do, and along
  // an edge they reduce to positive3.
  if (count == 1) return l[nonzero[0]] * l[nonzero[0]];
  if (count == 3) return 6.0 * l[nonzero[0]] * l[nonzero[1]] * l[nonzero[2]];
  // The squared coordinate is that of the nearer corner, the one with multiple 2. For a = {1, 2,
  // 0} near is 1 and far is 0, giving 2 L2^2 L1 in one-based names.
  const int near = a[nonzero[0]] == 2 ? nonzero[0] : nonzero[1];
  const int far = near == nonzero[0] ? nonzero[1] : nonzero[0];
  return 2.0 * l[near] * l[near] * l[far];
}

// priq's triangle factor: La - 2 La Lb - 2 La Lc at a corner, 4 La Lb at a
// side midpoint.
double priq_triangle(const int8_t* a, const double* l) {
  // With area coordinates that sum to 1 the corner form equals La(2 La - 1). Its separate partial
  // derivatives differ from those of that shorter form, so solid_derivatives repeats this
  // expression and the two have to change together.
  for (int i = 0; i < 3; ++i) {
    if (a[i] == 2) {
      const int b = (i + 1) % 3, c = (i + 2) % 3;
      return l[i] - 2.0 * l[i] * l[b] - 2.0 * l[i] * l[c];
    }
  }
  // A side node has exactly one zero multiple; the other two coordinates form the product. For {1,
  // 0, 1} skip is 1 and the result is 4 L3 L1.
  const int skip = a[0] == 0 ? 0 : (a[1] == 0 ? 1 : 2);
  return 4.0 * l[(skip + 1) % 3] * l[(skip + 2) % 3];
}

// Multiplies one basis value per direction for each node. The map (coordinate + offset) / step
// turns a table entry into a basis index: 1 and 1 take -1, 0, 1 to 0, 1, 2, while 3 and 2 take -3,
// -1, 1, 3 to 0, 1, 2, 3.
template <int N>
void hex_tensor(const int8_t (*node)[3], int count, const double (*f)[N], int8_t offset,
                int8_t step, double* n) {
  for (int k = 0; k < count; ++k) {
    const int i = (node[k][0] + offset) / step, j = (node[k][1] + offset) / step,
              m = (node[k][2] + offset) / step;
    n[k] = f[0][i] * f[1][j] * f[2][m];
  }
}

void hexq_values(const double* pt, double* n, bool positive) {
  double f[3][3];
  // Each direction is evaluated once and reused by all 27 nodes; positive selects the basis while
  // the node order stays the same.
  for (int d = 0; d < 3; ++d) positive ? positive2(pt[d], f[d]) : lagrange2(pt[d], f[d]);
  hex_tensor<3>(kHexqNode, 27, f, 1, 1, n);
}

void hexc_values(const double* pt, double* n, bool positive) {
  double f[3][4];
  for (int d = 0; d < 3; ++d) positive ? positive3(pt[d], f[d]) : lagrange3(pt[d], f[d]);
  hex_tensor<4>(kHexcNode, 64, f, 3, 2, n);
}

void pril_values(const double* pt, double* n) {
  // The third area coordinate is derived here and pt[2] is not read, unlike in priq and pric,
  // which use all three as given.
  const double l[3] = {pt[0], pt[1], 1.0 - pt[0] - pt[1]};
  for (int k = 0; k < 6; ++k) n[k] = l[kPrilNode[k][0]] * (1.0 + kPrilNode[k][1] * pt[3]) * 0.5;
}

void priq_values(const double* pt, double* n, bool positive) {
  double f[3];
  positive ? positive2(pt[3], f) : lagrange2(pt[3], f);
  for (int k = 0; k < 18; ++k) {
    // The triangle factor comes from the first three table entries and the axial factor from the
    // fourth, which is already an index into f.
    const double t =
        positive ? simplex_positive(kPriqNode[k], pt, 3, 2) : priq_triangle(kPriqNode[k], pt);
    n[k] = t * f[kPriqNode[k][3]];
  }
}

void pric_values(const double* pt, double* n, bool positive) {
  double f[4];
  positive ? positive3(pt[3], f) : lagrange3(pt[3], f);
  for (int k = 0; k < 40; ++k) {
    const double t = positive ? simplex_positive(kPricNode[k], pt, 3, 3)
                              : simplex_lagrange(kPricNode[k], pt, 3, 3);
    n[k] = t * f[kPricNode[k][3]];
  }
}

void shell_values(const double* pt, double* n) {
  // Bilinear on [-1, 1] x [-1, 1], with nodes running counterclockwise from (-1, -1).
  const double s = pt[0], t = pt[1];
  n[0] = 0.25 * (1.0 - s) * (1.0 - t);
  n[1] = 0.25 * (1.0 + s) * (1.0 - t);
  n[2] = 0.25 * (1.0 + s) * (1.0 + t);
  n[3] = 0.25 * (1.0 - s) * (1.0 + t);
}

// ---- Integration rules --------------------------------------------------------

constexpr double kHexqGauss = static_cast<double>(0.7746f);
// The literals are rounded to single precision before widening, so they differ slightly from the
// double constants 0.8611 and 0.34 of the pric rule. Merging the two sets would change tabulated
// values.
constexpr double kHexcOuter = static_cast<double>(0.8611f);
constexpr double kHexcInner = static_cast<double>(0.34f);

// The first four points each lean toward one corner and the last six toward an edge. The rows pair
// by position with kTetcWeight.
constexpr double kTetcPoint[10][4] = {
    {0.579, 0.14033, 0.14033, 0.14033}, {0.14033, 0.579, 0.14033, 0.14033},
    {0.14033, 0.14033, 0.579, 0.14033}, {0.14033, 0.14033, 0.14033, 0.579},
    {0.043, 0.043, 0.457, 0.457},       {0.457, 0.043, 0.043, 0.457},
    {0.457, 0.457, 0.043, 0.043},       {0.043, 0.457, 0.043, 0.457},
    {0.457, 0.043, 0.457, 0.043},       {0.043, 0.457, 0.457, 0.043}};

// Columns are L1, L2 and the axial coordinate; solid_integration_point_ completes the third area
// coordinate and moves the axial one to pt[3].
constexpr double kPrilPoint[6][3] = {{0.2, 0.2, -0.57735}, {0.6, 0.2, -0.57735},
                                     {0.2, 0.6, -0.57735}, {0.2, 0.2, 0.57735},
                                     {0.6, 0.2, 0.57735},  {0.2, 0.6, 0.57735}};

// The first six points follow the order of the six corner nodes, and the last three lie in the
// middle layer. kPriqWeight is matched by row.
constexpr double kPriqPoint[9][4] = {
    {0.6666, 0.1667, 0.1667, -0.7746}, {0.1667, 0.6666, 0.1667, -0.7746},
    {0.1667, 0.6666, 0.1667, 0.7746},  {0.6666, 0.1667, 0.1667, 0.7746},
    {0.1667, 0.1667, 0.6666, -0.7746}, {0.1667, 0.1667, 0.6666, 0.7746},
    {0.6666, 0.1667, 0.1667, 0.0},     {0.1667, 0.6666, 0.1667, 0.0},
    {0.1667, 0.1667, 0.6666, 0.0}};

// pric: corner-near (a), mid-side (b, c) and centroid area coordinates.
constexpr double kPa = 0.7974269, kPb = 0.1012865, kPc = 0.470142, kPd = 0.0597159;
constexpr double kPe = 0.3333333, kPo = 0.8611, kPi = 0.34;
// Corner-near, mid-side and centroid points are interleaved across four axial layers, so each row
// must keep its partner in kPricWeight: row 7, {kPc, kPc, kPd, -kPo}, goes with 0.023026973.
constexpr double kPricPoint[28][4] = {
    {kPa, kPb, kPb, -kPo}, {kPb, kPa, kPb, -kPo}, {kPb, kPa, kPb, kPo},  {kPa, kPb, kPb, kPo},
    {kPb, kPb, kPa, -kPo}, {kPb, kPb, kPa, kPo},  {kPc, kPc, kPd, -kPo}, {kPb, kPa, kPb, -kPi},
    {kPb, kPa, kPb, kPi},  {kPc, kPc, kPd, kPo},  {kPa, kPb, kPb, kPi},  {kPa, kPb, kPb, -kPi},
    {kPb, kPb, kPa, -kPi}, {kPb, kPb, kPa, kPi},  {kPc, kPd, kPc, -kPo}, {kPd, kPc, kPc, -kPo},
    {kPd, kPc, kPc, kPo},  {kPc, kPd, kPc, kPo},  {kPc, kPc, kPd, -kPi}, {kPc, kPc, kPd, kPi},
    {kPd, kPc, kPc, -kPi}, {kPd, kPc, kPc, kPi},  {kPc, kPd, kPc, -kPi}, {kPc, kPd, kPc, kPi},
    {kPe, kPe, kPe, -kPo}, {kPe, kPe, kPe, kPo},  {kPe, kPe, kPe, -kPi}, {kPe, kPe, kPe, kPi}};

// Fills the class's block of solid_n_.
void fill_solid_n(int32_t cls) {
  const int32_t nip = kClassPoints[cls], nn = kClassNodes[cls];
  double pt[4], n[kMaxElementNodes];
  for (int32_t p = 1; p <= nip; ++p) {
    solid_integration_point_(cls, p, pt);
    iso_parametric_shapefun_solid_(cls, pt, n);
    // The point index runs fastest, then the node; the start offsets are 1-based, hence the - 1.
    // With 8 points, point 3 of node 2 lies 2 + 8 = 10 entries past the start of the block.
    for (int32_t k = 1; k <= nn; ++k)
      solid_n_[kSolidNStart[cls] - 1 + (p - 1) + nip * (k - 1)] = n[k - 1];
  }
}

}  // namespace

// ---- Solid shape functions ----------------------------------------------------

void tetl_sf_(const double* pt, double* n) {
  for (int k = 0; k < 4; ++k) n[k] = pt[k];
}
void hexl_sf_(const double* pt, double* n) {
  for (int k = 0; k < 8; ++k) {
    // The first eight rows of kHexqNode are the corners, so the linear hexahedron shares its
    // numbering with them.
    const int8_t* s = kHexqNode[k];
    n[k] = 0.125 * (1.0 + s[0] * pt[0]) * (1.0 + s[1] * pt[1]) * (1.0 + s[2] * pt[2]);
  }
}
void tetq_sf_(const double* pt, double* n) {
  for (int k = 0; k < 10; ++k) n[k] = simplex_lagrange(kTetqNode[k], pt, 4, 2);
}
void hexq_sf_(const double* pt, double* n) {
  hexq_values(pt, n, false);
}
void tetc_sf_(const double* pt, double* n) {
  for (int k = 0; k < 20; ++k) n[k] = simplex_lagrange(kTetcNode[k], pt, 4, 3);
}
void hexc_sf_(const double* pt, double* n) {
  hexc_values(pt, n, false);
}
void pril_sf_(const double* pt, double* n) {
  pril_values(pt, n);
}
void priq_sf_(const double* pt, double* n) {
  priq_values(pt, n, false);
}
void pric_sf_(const double* pt, double* n) {
  pric_values(pt, n, false);
}

void iso_parametric_shapefun_solid_(int32_t cls, const double* pt, double* n) {
  using Fn = void (*)(const double*, double*);
  // Indexed directly by class number, so the order of the entries must follow the class constants;
  // entry 0 is no class.
  static constexpr Fn kBy[10] = {nullptr,  tetl_sf_, hexl_sf_, tetq_sf_, hexq_sf_,
                                 tetc_sf_, hexc_sf_, pril_sf_, priq_sf_, pric_sf_};
  // For a code that is not a solid class n is left as the caller passed it.
  if (is_solid_class(cls)) kBy[cls](pt, n);
}

void element_sfun_(const double* pt, int32_t code, double* n) {
  if (is_solid_class(code)) {
    iso_parametric_shapefun_solid_(code, pt, n);
  } else if (code == kShell) {
    shell_values(pt, n);
  } else if (code == kRebarTruss) {
    // The truss coordinate runs from 0 at the first node to 1 at the second, not from -1 to 1. A
    // code matching none of the branches leaves n untouched.
    n[0] = 1.0 - pt[0];
    n[1] = pt[0];
  }
}

// Evaluates the positive bases for the quadratic and cubic classes. The linear elements go to
// element_sfun_, since their ordinary functions are already non-negative inside the element.
void element_sfun_geo_(const double* pt, int32_t code, double* n) {
  switch (code) {
    case kTetq:
      for (int k = 0; k < 10; ++k) n[k] = simplex_positive(kTetqNode[k], pt, 4, 2);
      break;
    case kHexq:
      hexq_values(pt, n, true);
      break;
    case kTetc:
      for (int k = 0; k < 20; ++k) n[k] = simplex_positive(kTetcNode[k], pt, 4, 3);
      break;
    case kHexc:
      hexc_values(pt, n, true);
      break;
    case kPriq:
      priq_values(pt, n, true);
      break;
    case kPric:
      pric_values(pt, n, true);
      break;
    default:
      element_sfun_(pt, code, n);
      break;
  }
}

void solid_integration_point_(int32_t cls, int32_t p, double* pt) {
  // Hexahedra set three coordinates, so the fourth is cleared first and all entries of pt are
  // defined for every class. The point number p is 1-based and is not range-checked.
  pt[3] = 0.0;
  switch (cls) {
    case kTetl:
      pt[0] = pt[1] = pt[2] = pt[3] = 0.25;
      break;
    case kHexl:
      for (int d = 0; d < 3; ++d) pt[d] = kHexqNode[p - 1][d] * kHexlGauss;
      break;
    case kTetq:
      // Point p leans toward corner p; 0.5854 + 3 x 0.1382 = 1, so the volume coordinates stay
      // consistent.
      for (int d = 0; d < 4; ++d) pt[d] = d == p - 1 ? 0.5854 : 0.1382;
      break;
    case kHexq:
      // Points take the order of the 27 nodes, which lets WeightTables find each weight from the
      // same row of kHexqNode.
      for (int d = 0; d < 3; ++d) pt[d] = kHexqNode[p - 1][d] * kHexqGauss;
      break;
    case kTetc:
      for (int d = 0; d < 4; ++d) pt[d] = kTetcPoint[p - 1][d];
      break;
    case kHexc:
      for (int d = 0; d < 3; ++d) {
        const int v = kHexcNode[p - 1][d];
        // The node's sign is kept and its size replaced: entries of magnitude 3 go to the outer
        // abscissa, those of magnitude 1 to the inner. The row {-3, 1, 3} becomes (-0.8611, 0.34,
        // 0.8611).
        pt[d] = (v < 0 ? -1.0 : 1.0) * (v == 3 || v == -3 ? kHexcOuter : kHexcInner);
      }
      break;
    case kPril:
      pt[0] = kPrilPoint[p - 1][0];
      pt[1] = kPrilPoint[p - 1][1];
      pt[2] = 1.0 - pt[0] - pt[1];
      pt[3] = kPrilPoint[p - 1][2];
      break;
    case kPriq:
      for (int d = 0; d < 4; ++d) pt[d] = kPriqPoint[p - 1][d];
      break;
    case kPric:
      for (int d = 0; d < 4; ++d) pt[d] = kPricPoint[p - 1][d];
      break;
    default:
      pt[0] = pt[1] = pt[2] = 0.0;
      break;
  }
}

void solid_node_point_(int32_t cls, int32_t k, double* pt) {
  // The entries are cleared first because the linear tetrahedron and pril set just the coordinate
  // that is 1 and rely on zeros elsewhere.
  for (int d = 0; d < 4; ++d) pt[d] = 0.0;
  const int i = k - 1;
  switch (cls) {
    case kTetl:
      pt[i] = 1.0;
      break;
    case kHexl:
    case kHexq:
      for (int d = 0; d < 3; ++d) pt[d] = kHexqNode[i][d];
      break;
    case kHexc:
      for (int d = 0; d < 3; ++d) pt[d] = kHexcNode[i][d] / 3.0;
      break;
    case kTetq:
      for (int d = 0; d < 4; ++d) pt[d] = kTetqNode[i][d] / 2.0;
      break;
    case kTetc:
      for (int d = 0; d < 4; ++d) pt[d] = kTetcNode[i][d] / 3.0;
      break;
    case kPril:
      pt[kPrilNode[i][0]] = 1.0;
      pt[3] = kPrilNode[i][1];
      break;
    case kPriq:
      for (int d = 0; d < 3; ++d) pt[d] = kPriqNode[i][d] / 2.0;
      pt[3] = kPriqNode[i][3] - 1.0;
      break;
    case kPric:
      for (int d = 0; d < 3; ++d) pt[d] = kPricNode[i][d] / 3.0;
      // Turns the axial index 0, 1, 2, 3 into -1, -1/3, 1/3, 1.
      pt[3] = (2.0 * kPricNode[i][3] - 3.0) / 3.0;
      break;
    default:
      break;
  }
}

// ---- Derivative table and integration weights --------------------------------------

double solid_dn_[kSolidDnWords];

namespace {

// Parametric derivatives of every node of the class at a parametric point, as
// kSolidDnComps[cls] components per node (component fastest).
void solid_derivatives(int32_t cls, const double* pt, double* d) {
  // Tetrahedra get four components, one per volume coordinate treated as independent; hexahedra
  // and pril get three; priq and pric get three area components plus the axial one. These counts
  // must agree with kSolidDnComps, which fill_solid_tables uses to read d.
  switch (cls) {
    case kTetl:
      for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 4; ++c) d[4 * k + c] = k == c ? 1.0 : 0.0;
      break;
    case kHexl:
      for (int k = 0; k < 8; ++k) {
        const int8_t* s = kHexqNode[k];
        const double a = 1.0 + s[0] * pt[0], b = 1.0 + s[1] * pt[1], c = 1.0 + s[2] * pt[2];
        d[3 * k] = 0.125 * s[0] * b * c;
        d[3 * k + 1] = 0.125 * s[1] * a * c;
        d[3 * k + 2] = 0.125 * s[2] * a * b;
      }
      break;
    case kTetq:
      // Corner: 4 L - 1 on its own coordinate; edge node a-b: 4 Lb, 4 La.
      for (int k = 0; k < 10; ++k) {
        for (int c = 0; c < 4; ++c) d[4 * k + c] = 0.0;
        // Every row of kTetqNode has one or two positive entries, so two slots are enough.
        int ends[2], count = 0;
        for (int c = 0; c < 4; ++c)
          if (kTetqNode[k][c] > 0) ends[count++] = c;
        if (count == 1) {
          d[4 * k + ends[0]] = 4.0 * pt[ends[0]] - 1.0;
        } else {
          d[4 * k + ends[0]] = 4.0 * pt[ends[1]];
          d[4 * k + ends[1]] = 4.0 * pt[ends[0]];
        }
      }
      break;
    case kHexq:
    case kHexc: {
      const bool quad = cls == kHexq;
      const int order = quad ? 3 : 4;
      // Sized for the cubic basis; the quadratic one leaves the last column unset, and the index
      // map below never reaches it.
      double f[3][4], g[3][4];
      for (int dim = 0; dim < 3; ++dim) {
        if (quad) {
          lagrange2(pt[dim], f[dim]);
          lagrange2_derivative(pt[dim], g[dim]);
        } else {
          lagrange3(pt[dim], f[dim]);
          lagrange3_derivative(pt[dim], g[dim]);
        }
      }
      const int count = quad ? 27 : 64;
      for (int k = 0; k < count; ++k) {
        const int8_t* node = quad ? kHexqNode[k] : kHexcNode[k];
        int i[3];
        // The same coordinate-to-index map as in hex_tensor: for the cubic nodes -1 becomes (-1 +
        // 3) / 2 = 1.
        for (int dim = 0; dim < 3; ++dim) i[dim] = quad ? node[dim] + 1 : (node[dim] + 3) / 2;
        d[3 * k] = g[0][i[0]] * f[1][i[1]] * f[2][i[2]];
        d[3 * k + 1] = f[0][i[0]] * g[1][i[1]] * f[2][i[2]];
        d[3 * k + 2] = f[0][i[0]] * f[1][i[1]] * g[2][i[2]];
      }
      (void)order;
      break;
    }
    case kTetc:
      for (int k = 0; k < 20; ++k) simplex_lagrange_derivative(kTetcNode[k], pt, 4, 3, d + 4 * k);
      break;
    case kPril: {
      // Lt (1 +- zeta) without the factor 1/2, in L1, L2 (L3 = 1 - L1 - L2) and zeta.
      const double l[3] = {pt[0], pt[1], 1.0 - pt[0] - pt[1]};
      for (int k = 0; k < 6; ++k) {
        const int corner = kPrilNode[k][0], side = kPrilNode[k][1];
        const double h = 1.0 + side * pt[3];
        // L3 depends on L1 and L2, so a node on the third corner has slope -h in both directions
        // while the other corners have h in their own one.
        d[3 * k] = corner == 0 ? h : (corner == 2 ? -h : 0.0);
        d[3 * k + 1] = corner == 1 ? h : (corner == 2 ? -h : 0.0);
        d[3 * k + 2] = l[corner] * side;
      }
      break;
    }
    case kPriq: {
      double f[3], g[3];
      lagrange2(pt[3], f);
      lagrange2_derivative(pt[3], g);
      for (int k = 0; k < 18; ++k) {
        const int8_t* a = kPriqNode[k];
        double t, dt[3] = {0.0, 0.0, 0.0};
        int corner = -1;
        for (int i = 0; i < 3; ++i)
          if (a[i] == 2) corner = i;
        if (corner >= 0) {
          const int b = (corner + 1) % 3, c = (corner + 2) % 3;
          t = pt[corner] - 2.0 * pt[corner] * pt[b] - 2.0 * pt[corner] * pt[c];
          // The partials follow priq_triangle with La, Lb and Lc independent. Moving from b toward
          // the corner, the difference of the partials is 4 La - 1 when the coordinates sum to 1,
          // the usual quadratic slope.
          dt[corner] = 1.0 - 2.0 * pt[b] - 2.0 * pt[c];
          dt[b] = -2.0 * pt[corner];
          dt[c] = -2.0 * pt[corner];
        } else {
          const int skip = a[0] == 0 ? 0 : (a[1] == 0 ? 1 : 2);
          const int u = (skip + 1) % 3, v = (skip + 2) % 3;
          t = 4.0 * pt[u] * pt[v];
          dt[u] = 4.0 * pt[v];
          dt[v] = 4.0 * pt[u];
        }
        // The triangle derivatives take the axial value, and the axial derivative takes the
        // triangle value.
        const double h = f[a[3]];
        for (int i = 0; i < 3; ++i) d[4 * k + i] = dt[i] * h;
        d[4 * k + 3] = t * g[a[3]];
      }
      break;
    }
    case kPric: {
      double f[4], g[4];
      lagrange3(pt[3], f);
      lagrange3_derivative(pt[3], g);
      for (int k = 0; k < 40; ++k) {
        const int8_t* a = kPricNode[k];
        double dt[3];
        simplex_lagrange_derivative(a, pt, 3, 3, dt);
        const double t = simplex_lagrange(a, pt, 3, 3);
        for (int i = 0; i < 3; ++i) d[4 * k + i] = dt[i] * f[a[3]];
        d[4 * k + 3] = t * g[a[3]];
      }
      break;
    }
    default:
      break;
  }
}

// Fills the class's blocks of solid_n_ and solid_dn_.
void fill_solid_tables(int32_t cls) {
  // Values and derivatives are taken at the same points because both loops call
  // solid_integration_point_ with the same class and numbers.
  fill_solid_n(cls);
  const int32_t nip = kClassPoints[cls], nn = kClassNodes[cls], nc = kSolidDnComps[cls];
  double pt[4], d[4 * kMaxElementNodes];
  for (int32_t p = 1; p <= nip; ++p) {
    solid_integration_point_(cls, p, pt);
    solid_derivatives(cls, pt, d);
    // The order changes on the way into the table: d runs over component then node, solid_dn_ over
    // component, point, node. With 3 components and 8 points, component 1 of node 2 at point 2 is
    // read from d[3] and stored 3 + 24 = 27 entries past the block start.
    for (int32_t k = 1; k <= nn; ++k)
      for (int32_t c = 1; c <= nc; ++c)
        solid_dn_[kSolidDnStart[cls] - 1 + (c - 1) + nc * (p - 1) + nc * nip * (k - 1)] =
            d[nc * (k - 1) + (c - 1)];
  }
}

constexpr double single(float v) { return static_cast<double>(v); }

// pric weights by point (single precision).
constexpr double kPricWeight[28] = {
    single(0.021904277f), single(0.021904277f), single(0.021904277f), single(0.021904277f),
    single(0.021904277f), single(0.021904277f), single(0.023026973f), single(0.041065313f),
    single(0.041065313f), single(0.023026973f), single(0.041065313f), single(0.041065313f),
    single(0.041065313f), single(0.041065313f), single(0.023026973f), single(0.023026973f),
    single(0.023026973f), single(0.023026973f), single(0.043170102f), single(0.043170102f),
    single(0.043170102f), single(0.043170102f), single(0.043170102f), single(0.043170102f),
    single(0.03913367f),  single(0.03913367f),  single(0.07336633f),  single(0.07336633f)};

// Builds both weight sets once, during static initialisation. Entries past a class's last point
// stay zero.
struct WeightTables {
  double host[10][kMaxIntegrationPoints] = {};
  double device[10][kMaxIntegrationPoints] = {};
  WeightTables() {
    for (int p = 0; p < 27; ++p) {
      // The weight depends on how many coordinates are zero, since point p sits in the direction
      // of node p. The row (0, -1, -1) has one zero and takes entry 1.
      int zeros = 0;
      for (int d = 0; d < 3; ++d) zeros += kHexqNode[p][d] == 0 ? 1 : 0;
      host[kHexq][p] = kHexqWeightByZeros[zeros];
    }
    for (int p = 0; p < 64; ++p) {
      // Counts the coordinates on the inner abscissa, using the same magnitude test as the point
      // positions.
      int inner = 0;
      for (int d = 0; d < 3; ++d) inner += (kHexcNode[p][d] == 1 || kHexcNode[p][d] == -1) ? 1 : 0;
      host[kHexc][p] = kHexcWeightByInner[inner];
    }
    // The volume of the unit tetrahedron, 1/6; the four tetq weights of 1/24 add up to the same.
    host[kTetl][0] = 0.16666666666666666;
    for (int p = 0; p < 8; ++p) host[kHexl][p] = 1.0;
    for (int p = 0; p < 4; ++p) host[kTetq][p] = 0.041666666666666664;
    for (int p = 0; p < 10; ++p) host[kTetc][p] = kTetcWeight[p];
    // Dropping the factor 1/2 doubles all three derivative components, so a Jacobian determinant
    // formed from them is 8 times larger. The six weights sum to 1/8 and cancel that, giving the
    // reference prism volume of 1.
    for (int p = 0; p < 6; ++p) host[kPril][p] = 1.0 / 48.0;
    for (int p = 0; p < 9; ++p) host[kPriq][p] = kPriqWeight[p];
    for (int p = 0; p < 28; ++p) host[kPric][p] = kPricWeight[p];
    // The copy must come before the overrides below, which replace three classes with decimally
    // rounded weights. Device and host results for tetl, tetq and pril therefore differ in the
    // last digits.
    for (int c = 1; c <= 9; ++c)
      for (int p = 0; p < kMaxIntegrationPoints; ++p) device[c][p] = host[c][p];
    device[kTetl][0] = 0.166667;
    for (int p = 0; p < 4; ++p) device[kTetq][p] = 0.041667;
    for (int p = 0; p < 6; ++p) device[kPril][p] = 0.02083333333333;
  }
};
const WeightTables kWeights;

}  // namespace

// Returns a pointer into a static table, indexed from 0 by point and valid for the rest of the
// run; a code that is not a solid class gives null.
const double* solid_weights_(int32_t cls) {
  return is_solid_class(cls) ? kWeights.host[cls] : nullptr;
}
const double* solid_device_weights_(int32_t cls) {
  return is_solid_class(cls) ? kWeights.device[cls] : nullptr;
}
// Points at the first word of the class's derivative block. The class's fill has to run before the
// block is read.
const double* solid_dn_block_(int32_t cls) {
  return is_solid_class(cls) ? solid_dn_ + kSolidDnStart[cls] - 1 : nullptr;
}

// Like its siblings below, this also fills the class's block of solid_n_, not just the
// derivatives. Repeating the call rewrites the same numbers.
void tetl_dn_dxi_() {
  fill_solid_tables(kTetl);
}
void hexl_dn_dxi_() {
  fill_solid_tables(kHexl);
}
void tetq_dn_dxi_() {
  fill_solid_tables(kTetq);
}
void hexq_dn_dxi_() {
  fill_solid_tables(kHexq);
}
void tetc_dn_dxi_() {
  fill_solid_tables(kTetc);
}
// Writes 64 nodes at 64 points with three components each, 12288 derivative words.
void hexc_dn_dxi_() {
  fill_solid_tables(kHexc);
}
// pril keeps the unhalved derivatives of Lt (1 +- zeta) while its values
// carry the factor 1/2.
void pril_dn_dxi_() {
  fill_solid_tables(kPril);
}
void priq_dn_dxi_() {
  fill_solid_tables(kPriq);
}
// Writes 40 nodes at 28 points with four components each, 4480 derivative words.
void pric_dn_dxi_() {
  fill_solid_tables(kPric);
}
