// Contact polygon set-up and point kernels on the host device: normals,
// areas and altitudes of hand triangles against double values, point
// positions on every face type against its nodes (device and CPU shape
// functions), bounding spheres and the width jump rule, width binning and
// group classification, key start and end with the out-of-grid entry,
// counts, group widths and index conversion.
#if !defined(KESTROM_DEVICE_CUDA)

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "contact/contact_cycle_bodies.h"
#include "gpu/contact/contact_scene.h"
#include "gpu/kernel_contact.h"
#include "gpu/kernel_contact_point.h"
#include "gpu/kernel_contact_setup.h"
#include "gpu/kernel_test_support.h"

namespace {

using ContactSetupKernels = GpuLayerTest;
using Vec = std::array<double, 3>;

Vec sub(const Vec& a, const Vec& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const Vec& a) {
  return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

// Relative difference against a reference that is not 0.
double relative(double value, double reference) {
  return std::fabs(value - reference) / std::fabs(reference);
}

// The word is the polygon's entry in the active array. The cases below use 1, 4 and 5, which have
// bit 0 or bit 2 set and are computed; the words 0, 2 and 8 in the next test have neither bit and
// are skipped.
struct TriangleCase {
  const char* what;
  Vec x0, x1, x2;
  int32_t word;
};

// The kernel works from double coordinates and writes float results, so each case is compared with
// a reference worked out here in double. The outputs start at 9, so a polygon the kernel leaves
// out fails the comparison.
TEST_F(ContactSetupKernels, NormalsAreasAndAltitudesOfHandTriangles) {
  const TriangleCase cases[] = {
      {"right triangle in z = 0", {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1},
      {"equilateral, tilted", {0, 0, 0}, {1, 0, 0.5}, {0.5, 0.8660254037844386, 0.25}, 1},
      {"long and thin", {0, 0, 0}, {10, 0.1, 0}, {5, 0.3, 0.2}, 5},
      {"particle set only", {2, 1, 3}, {2.5, 1.2, 3.1}, {2.1, 1.7, 2.9}, 4},
      {"clockwise, off the origin", {-3, 2, 1}, {-3.2, 2.9, 1.1}, {-2.4, 2.3, 1.8}, 1},
  };
  const int32_t n = std::size(cases);
  std::vector<double> coord;
  std::vector<int4> polygons;
  std::vector<int32_t> active;
  for (int32_t i = 0; i < n; ++i) {
    for (const Vec* x : {&cases[i].x0, &cases[i].x1, &cases[i].x2})
      coord.insert(coord.end(), x->begin(), x->end());
    // Each triangle owns three consecutive nodes, so polygon i refers to nodes 3i, 3i + 1 and 3i +
    // 2 of the flat coordinate array. The cases share no nodes and cannot affect one another.
    polygons.push_back(int4{3 * i, 3 * i + 1, 3 * i + 2, 0});
    active.push_back(cases[i].word);
  }
  DeviceArray<double> dCoord(coord);
  DeviceArray<int4> dPolygons(polygons);
  DeviceArray<int32_t> dActive(active);
  DeviceArray<float4> dNormalArea(std::vector<float4>(n, float4{9, 9, 9, 9}));
  DeviceArray<float> dAltitude(std::vector<float>(n, 9.0f));
  kernelContactPolygonNormalArea(dActive.get(), dPolygons.get(), dCoord.get(), dNormalArea.get(),
                                 dAltitude.get(), n, nullptr);
  const auto normalArea = dNormalArea.read();
  const auto altitude = dAltitude.read();
  for (int32_t i = 0; i < n; ++i) {
    const TriangleCase& c = cases[i];
    // Both differences start from x0, so the two sign changes cancel and this equals (x1 - x0) x
    // (x2 - x0). For the first case (1, -1, 0) x (1, 0, 0) = (0, 0, 1): the length is twice the
    // area, which gives 0.5, and the corner order fixes the sign of the normal.
    const Vec nrm = cross(sub(c.x0, c.x1), sub(c.x0, c.x2));
    const double len = norm(nrm);
    const double edges[3] = {norm(sub(c.x1, c.x2)), norm(sub(c.x0, c.x2)), norm(sub(c.x1, c.x0))};
    // Altitude = twice the area / edge, so the shortest edge gives the largest altitude. The first
    // case has edges 1, 1 and sqrt(2) and a doubled area of 1, hence 1 / 1 = 1.
    const double largest = len / *std::min_element(edges, edges + 3);
    const float got[3] = {normalArea[i].x, normalArea[i].y, normalArea[i].z};
    // Components of a unit normal can be 0, as in the first case, so they take an absolute
    // tolerance. Area and altitude are nonzero in every case and take a relative one, which also
    // suits their different sizes.
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(got[d], nrm[d] / len, 1e-6) << c.what;
    EXPECT_LT(relative(normalArea[i].w, 0.5 * len), 1e-6) << c.what;
    EXPECT_LT(relative(altitude[i], largest), 1e-6) << c.what;
  }
}

// The triangle itself is valid, so the activity word alone must stop the kernel. With none of bits
// 0 and 2 set, both outputs keep the 7 they held before the launch; a kernel that cleared skipped
// entries would fail here.
TEST_F(ContactSetupKernels, PolygonsThatTakeNoPartKeepTheirNormals) {
  const std::vector<double> coord = {1, 0, 0, 0, 1, 0, 0, 0, 0};
  const int32_t words[] = {0, 2, 8};
  for (int32_t word : words) {
    DeviceArray<double> dCoord(coord);
    DeviceArray<int4> dPolygons(std::vector<int4>{int4{0, 1, 2, 0}});
    DeviceArray<int32_t> dActive(std::vector<int32_t>{word});
    DeviceArray<float4> dNormalArea(std::vector<float4>{float4{7, 7, 7, 7}});
    DeviceArray<float> dAltitude(std::vector<float>{7.0f});
    kernelContactPolygonNormalArea(dActive.get(), dPolygons.get(), dCoord.get(), dNormalArea.get(),
                                   dAltitude.get(), 1, nullptr);
    EXPECT_EQ(dNormalArea.read()[0].w, 7.0f) << word;
    EXPECT_EQ(dAltitude.read()[0], 7.0f) << word;
  }
}

// The comparison is exact: each component must be the double rounded once to float, as the cast
// does. Values such as 1/3 and 0.1 have no exact float, so the rounding matters. The fourth
// component starts at 9 and must be written as 0.
TEST_F(ContactSetupKernels, CoordinatesConvertToSinglePrecision) {
  const std::vector<double> coord = {1.0 / 3.0, -2.5, 1e10, 0.1, 0.2, 0.3};
  DeviceArray<double> dCoord(coord);
  DeviceArray<float4> dOut(std::vector<float4>(2, float4{9, 9, 9, 9}));
  kernelContactConvertCoordToFloat(dCoord.get(), dOut.get(), 2, nullptr);
  const auto out = dOut.read();
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(out[k].x, static_cast<float>(coord[3 * k]));
    EXPECT_EQ(out[k].y, static_cast<float>(coord[3 * k + 1]));
    EXPECT_EQ(out[k].z, static_cast<float>(coord[3 * k + 2]));
    EXPECT_EQ(out[k].w, 0.0f);
  }
}

// ---- Point positions on every face type ----------------------------------------------------

// Distinct scattered node coordinates, so that a wrong node order shows.
Vec scattered_node(int32_t a) {
  // The x value grows strictly with a, so no two nodes coincide, and the remainders scatter y and
  // z. Node 9, for example, lies at (8.38, 2.88, 2.24).
  return {1.0 + 0.37 * a + 0.05 * a * a, -2.0 + 0.61 * ((a * 7) % 11), 0.5 + 0.29 * ((a * 5) % 13)};
}

struct Placed {
  std::vector<float4> single;
  std::vector<double> dbl;
};

// Positions of points at the given (xi, eta) on one face of `type` whose
// nodes are `nodes` (double coordinates, node a at 3a).
Placed place_points(int32_t type, const std::vector<double>& nodes, const std::vector<float2>& at) {
  const int32_t count = static_cast<int32_t>(at.size());
  const int32_t nodeCount = static_cast<int32_t>(nodes.size() / 3);
  // Every point starts its node list at entry 1 because entry 0 of faceNodes is a filler for the
  // preceding face. A kernel that ignored the start index would read node 0 twice and miss the
  // last node, which moves the points.
  std::vector<int32_t> order(count), start(count, 1);
  // With three points the order is 2, 1, 0. The callers index the results by point number, so the
  // kernel must write to the point named by the order entry and not to its own loop position.
  for (int32_t k = 0; k < count; ++k) order[k] = count - 1 - k;  // any order of the slice
  std::vector<int32_t> faceNodes = {0};                          // a face before this one
  for (int32_t a = 0; a < nodeCount; ++a) faceNodes.push_back(a);
  DeviceArray<int32_t> dOrder(order), dStart(start), dFaceNodes(faceNodes);
  DeviceArray<float2> dAt(at);
  DeviceArray<double> dCoord(nodes);
  DeviceArray<float4> dPos(std::vector<float4>(count, float4{9, 9, 9, 9}));
  DeviceArray<double> dPosDouble(std::vector<double>(3 * count, 9.0));
  kernelContactPoint(dOrder.get(), dAt.get(), dStart.get(), dFaceNodes.get(), dCoord.get(),
                     dPos.get(), dPosDouble.get(), count, type, nullptr);
  return {dPos.read(), dPosDouble.read()};
}

// Each face type is sampled at its own node positions, where shape function a is 1 and all others
// are 0. Point a must then land on node a, which checks the functions and the node numbering
// together. The device kernel and the CPU routine are held to the same positions.
TEST_F(ContactSetupKernels, EveryFaceTypeReproducesItsNodesOnBothPaths) {
  for (int32_t type = 1; type <= 6; ++type) {
    const auto at = contact_scene::face_node_positions(type);
    const int32_t count = static_cast<int32_t>(at.size());
    // A fatal check, since the loops below index nodes, points and shape values by this count.
    ASSERT_EQ(count, kFaceTypeNodes[type]);
    std::vector<double> nodes;
    for (int32_t a = 0; a < count; ++a) {
      const Vec x = scattered_node(a);
      nodes.insert(nodes.end(), x.begin(), x.end());
    }
    std::vector<float2> points;
    for (const auto& p : at)
      points.push_back(float2{static_cast<float>(p[0]), static_cast<float>(p[1])});
    const Placed placed = place_points(type, nodes, points);
    for (int32_t a = 0; a < count; ++a) {
      // Device path: single-precision shape functions, double sums.
      for (int d = 0; d < 3; ++d) {
        EXPECT_NEAR(placed.dbl[3 * a + d], nodes[3 * a + d], 1e-5) << type << " node " << a;
        // The float position must be the double one rounded, not a separate single-precision sum,
        // hence the exact comparison. The index d steps through the x, y and z members of the
        // float4.
        EXPECT_EQ((&placed.single[a].x)[d], static_cast<float>(placed.dbl[3 * a + d]));
      }
      EXPECT_EQ(placed.single[a].w, 0.0f);
      // CPU path: the same functions in double, triangles with three area
      // coordinates.
      const double xi[3] = {at[a][0], at[a][1], 1.0 - at[a][0] - at[a][1]};
      double n[16];
      csup_face_shape_values_(type, xi, n);
      for (int32_t b = 0; b < count; ++b)
        EXPECT_NEAR(n[b], a == b ? 1.0 : 0.0, 1e-12) << type << " node " << a << " N" << b;
    }
  }
}

// Only the tenth function is nonzero at (1/3, 1/3), so the point must fall on node 9, whose
// coordinates begin at entry 27. This is the one position in the type 5 set that float cannot
// represent exactly, so it gets its own tolerance.
TEST_F(ContactSetupKernels, CentroidOfTheTenNodeTriangleIsItsTenthNode) {
  std::vector<double> nodes;
  for (int32_t a = 0; a < 10; ++a) {
    const Vec x = scattered_node(a);
    nodes.insert(nodes.end(), x.begin(), x.end());
  }
  const float third = 1.0f / 3.0f;
  const Placed placed = place_points(5, nodes, {float2{third, third}});
  const float single[3] = {placed.single[0].x, placed.single[0].y, placed.single[0].z};
  for (int d = 0; d < 3; ++d) {
    // Single-precision shape functions at the rounded (1/3, 1/3).
    const double tenth = nodes[27 + d];
    // The tolerance is relative for coordinates above 1 and absolute below: for x = 8.38 it is
    // 8.38e-6, while a coordinate smaller than 1 in size still gets 1e-6.
    EXPECT_NEAR(placed.dbl[d], tenth, 1e-6 * std::max(1.0, std::fabs(tenth)));
    EXPECT_NEAR(single[d], tenth, 1e-6 * std::max(1.0, std::fabs(tenth)));
  }
}

TEST_F(ContactSetupKernels, ShapeDerivativesReproduceAnAffineFace) {
  // Nodes on an affine image of the parametric plane: x = b + A (xi, eta),
  // so every type's interpolation and tangents are exact.
  const double b[3] = {0.3, -1.2, 2.0};
  // Row d holds the slopes of coordinate d, so the two columns are the exact tangents in xi and
  // eta. At (0.2, 0.3) the first coordinate is 0.3 + 1.5 * 0.2 + 0.2 * 0.3 = 0.66, with tangents
  // 1.5 and 0.2.
  const double A[3][2] = {{1.5, 0.2}, {-0.4, 0.9}, {0.25, 0.6}};
  const float sample[][2] = {{0.2f, 0.3f}, {0.6f, 0.1f}, {-0.5f, 0.7f}};
  auto check = [&](auto type) {
    // The face type is a template argument of the shape functions, so it must be a compile-time
    // constant. Passing an integral_constant object to the generic lambda carries it in the
    // argument's type, which is why the calls below are written out instead of looped.
    constexpr int32_t kType = decltype(type)::value;
    constexpr int32_t kNodes = kFaceTypeNodes[kType];
    const auto at = contact_scene::face_node_positions(kType);
    for (const auto& s : sample) {
      // The third sample, (-0.5, 0.7), lies outside the triangle's parameter range and is used for
      // the other face types only.
      if (is_triangle_face_type(kType) && s[0] < 0.0f) continue;
      float n[kNodes], dxi[kNodes], deta[kNodes];
      face_shape_derivatives_at<kType, float>(s[0], s[1], n, dxi, deta);
      for (int d = 0; d < 3; ++d) {
        double x = 0.0, xXi = 0.0, xEta = 0.0;
        for (int32_t a = 0; a < kNodes; ++a) {
          const double X = b[d] + A[d][0] * at[a][0] + A[d][1] * at[a][1];
          x += n[a] * X, xXi += dxi[a] * X, xEta += deta[a] * X;
        }
        EXPECT_NEAR(x, b[d] + A[d][0] * s[0] + A[d][1] * s[1], 2e-6) << kType;
        EXPECT_NEAR(xXi, A[d][0], 2e-5) << kType;
        EXPECT_NEAR(xEta, A[d][1], 2e-5) << kType;
      }
    }
  };
  check(std::integral_constant<int32_t, 1>{});
  check(std::integral_constant<int32_t, 2>{});
  check(std::integral_constant<int32_t, 3>{});
  check(std::integral_constant<int32_t, 4>{});
  check(std::integral_constant<int32_t, 5>{});
  check(std::integral_constant<int32_t, 6>{});
}

TEST_F(ContactSetupKernels, ShapeDerivativesMatchDifferencesOfTheValues) {
  // Central differences of the shape functions themselves: the quadratic
  // and cubic terms, which an affine face cancels, are checked too.
  const double sample[][2] = {{0.2, 0.3}, {0.6, 0.1}, {0.15, 0.7}, {-0.5, 0.7}, {0.8, -0.9}};
  // In double precision the truncation error of a central difference is of the order of step
  // squared, 1e-12, and the rounding error about 1e-16 / 1e-6 = 1e-10. Both stay well below the
  // tolerance of 1e-6; a much smaller step would let rounding dominate.
  const double step = 1e-6;
  auto check = [&](auto type) {
    constexpr int32_t kType = decltype(type)::value;
    constexpr int32_t kNodes = kFaceTypeNodes[kType];
    for (const auto& s : sample) {
      // Both coordinates are tested here because the samples include a negative xi and a negative
      // eta. Triangles therefore use the first three samples and the other types all five.
      if (is_triangle_face_type(kType) && (s[0] < 0.0 || s[1] < 0.0)) continue;
      double n[kNodes], dxi[kNodes], deta[kNodes];
      face_shape_derivatives_at<kType, double>(s[0], s[1], n, dxi, deta);
      double up[kNodes], down[kNodes], left[kNodes], right[kNodes];
      // Up and down are the steps in xi, right and left those in eta; the pairs must match dxi and
      // deta below.
      face_shape_values_at<kType, double>(s[0] + step, s[1], up);
      face_shape_values_at<kType, double>(s[0] - step, s[1], down);
      face_shape_values_at<kType, double>(s[0], s[1] + step, right);
      face_shape_values_at<kType, double>(s[0], s[1] - step, left);
      for (int32_t a = 0; a < kNodes; ++a) {
        EXPECT_NEAR(dxi[a], (up[a] - down[a]) / (2 * step), 1e-6)
            << "type " << kType << " node " << a << " at " << s[0] << ", " << s[1];
        EXPECT_NEAR(deta[a], (right[a] - left[a]) / (2 * step), 1e-6)
            << "type " << kType << " node " << a << " at " << s[0] << ", " << s[1];
      }
    }
  };
  check(std::integral_constant<int32_t, 1>{});
  check(std::integral_constant<int32_t, 2>{});
  check(std::integral_constant<int32_t, 3>{});
  check(std::integral_constant<int32_t, 4>{});
  check(std::integral_constant<int32_t, 5>{});
  check(std::integral_constant<int32_t, 6>{});
}

// Valid types run from 1 to 6, so 0, 7 and -1 cover both ends and a negative value. All nodes sit
// at (1, 1, 1), so an interpolation would write about 1 over the 9; finding 9 shows that neither
// output was touched.
TEST_F(ContactSetupKernels, AnotherFaceTypeLaunchesNothing) {
  for (int32_t type : {0, 7, -1}) {
    DeviceArray<int32_t> dOrder(std::vector<int32_t>{0}), dStart(std::vector<int32_t>{0}),
        dFaceNodes(std::vector<int32_t>{0, 1, 2});
    DeviceArray<float2> dAt(std::vector<float2>{float2{0.2f, 0.2f}});
    DeviceArray<double> dCoord(std::vector<double>(9, 1.0));
    DeviceArray<float4> dPos(std::vector<float4>{float4{9, 9, 9, 9}});
    DeviceArray<double> dPosDouble(std::vector<double>(3, 9.0));
    kernelContactPoint(dOrder.get(), dAt.get(), dStart.get(), dFaceNodes.get(), dCoord.get(),
                       dPos.get(), dPosDouble.get(), 1, type, nullptr);
    EXPECT_EQ(dPos.read()[0].x, 9.0f) << type;
    EXPECT_EQ(dPosDouble.read()[0], 9.0) << type;
  }
}

// ---- Bounding spheres and widths --------------------------------------------------------

struct BoxRun {
  // The centre is in x, y, z and the radius in w.
  std::vector<float4> spheres;
  // Two widths are kept because they differ for a polygon that has no box: width becomes 0 while
  // statWidth takes the default. Otherwise both hold the largest box extent, or the default after
  // a jump.
  std::vector<float> width, statWidth;
  std::vector<int32_t> active;
};

// One polygon (x0, x1, x2) through the bounding-box kernel.
BoxRun run_box(const std::vector<float>& corners, int32_t word, float previousStat, float2 curv,
               float pene, float defaultWidth, float h) {
  std::vector<float4> coord;
  for (int k = 0; k < 3; ++k)
    coord.push_back(float4{corners[3 * k], corners[3 * k + 1], corners[3 * k + 2], 0.0f});
  // The active word and the statistics width are both input and output: the kernel reads the
  // previous values and may replace them, so they are read back after the launch. The spheres and
  // the width start at 9, which shows whether they were written.
  DeviceArray<int32_t> dActive(std::vector<int32_t>{word});
  DeviceArray<float> dPene(std::vector<float>{pene});
  DeviceArray<int4> dPolygons(std::vector<int4>{int4{0, 1, 2, 0}});
  DeviceArray<float4> dCoord(coord);
  DeviceArray<float4> dSpheres(std::vector<float4>{float4{9, 9, 9, 9}});
  DeviceArray<float> dWidth(std::vector<float>{9.0f});
  DeviceArray<float> dStat(std::vector<float>{previousStat});
  DeviceArray<float2> dCurv(std::vector<float2>{curv});
  kernelContactPolygonBoundingBox(dActive.get(), dPene.get(), dPolygons.get(), dCoord.get(),
                                  dSpheres.get(), dWidth.get(), dStat.get(), dCurv.get(),
                                  defaultWidth, h, 1, nullptr);
  return {dSpheres.read(), dWidth.read(), dStat.read(), dActive.read()};
}

const std::vector<float> kFlat = {0, 0, 0, 1, 0, 0, 0, 1, 0};  // z = 0, normal +z

// With h = 0.25 the extents are 1.5, 1.5 and 0.5. The width is the largest, 1.5, and the radius is
// half the box diagonal, 0.5 * sqrt(4.75) = 1.09. The previous statistics width of 0 means there
// is nothing to compare with, so the word stays 1.
TEST_F(ContactSetupKernels, FlatTriangleGetsAZExtentOfTwiceTheHalfBudget) {
  const float h = 0.25f;
  const BoxRun r = run_box(kFlat, 1, 0.0f, float2{0, 0}, 0.0f, 3.0f, h);
  // x and y: corner extent 1 and no normal part, widened to 1 + 2h; z: 2h.
  const double ex = 1.0 + 2 * h, ez = 2 * h;
  EXPECT_FLOAT_EQ(r.spheres[0].x, 0.5f);
  EXPECT_FLOAT_EQ(r.spheres[0].y, 0.5f);
  EXPECT_FLOAT_EQ(r.spheres[0].z, 0.0f);
  EXPECT_FLOAT_EQ(r.spheres[0].w, 0.5 * std::sqrt(2 * ex * ex + ez * ez));
  EXPECT_FLOAT_EQ(r.width[0], ex);
  EXPECT_FLOAT_EQ(r.statWidth[0], ex);
  EXPECT_EQ(r.active[0], 1);
}

TEST_F(ContactSetupKernels, OffsetsAboveAndBelowShiftTheBox) {
  // Tiny triangle: the normal extent up + down = 0.9 is the width.
  const std::vector<float> tiny = {0, 0, 0, 0.01f, 0, 0, 0, 0.01f, 0};
  const BoxRun r = run_box(tiny, 1, 0.0f, float2{0.1f, 0.2f}, 0.05f, 3.0f, 0.25f);
  // up = 0.1 + 0.25 + 0.05 = 0.4, down = 0.2 + 0.25 + 0.05 = 0.5.
  EXPECT_NEAR(r.spheres[0].z, -0.05f, 1e-6);
  // The box runs from -down to +up along the normal, so its extent is 0.4 + 0.5 = 0.9 and its
  // centre lies at (0.4 - 0.5) / 2 = -0.05. In x and y the box is only 0.01 + 2 * 0.25 = 0.51
  // wide, which leaves z as the largest extent.
  EXPECT_NEAR(r.width[0], 0.9f, 1e-6);
  const double ex = 0.01 + 0.5;
  EXPECT_NEAR(r.spheres[0].w, 0.5 * std::sqrt(2 * ex * ex + 0.81), 1e-6);
}

struct JumpCase {
  const char* what;
  int32_t word;
  float ratio;  // new width over the previous statistics width (0: none)
  int32_t wordAfter;
  bool jumped;
};

// The ratios 999 and 1001 bracket the jump limit from both sides. A jump clears bit 0 and keeps
// the others, so 5 becomes 4 and 1 becomes 0, while 4 stays 4; flipping the bit instead would turn
// 4 into 5.
TEST_F(ContactSetupKernels, WidthJumpClearsBitZeroAndTakesTheDefaultWidth) {
  const float h = 0.25f, d = 3.0f;
  const float w = 1.5f;  // width of kFlat with h = 0.25
  const JumpCase cases[] = {
      {"1 to 1001: contact set polygon leaves the search", 5, 1001.0f, 4, true},
      {"contact only", 1, 1001.0f, 0, true},
      {"particle set only: bit 0 is never set", 4, 1001.0f, 4, true},
      {"1 to 999 keeps", 5, 999.0f, 5, false},
      {"no previous width", 5, 0.0f, 5, false},
  };
  for (const JumpCase& c : cases) {
    // The new width is fixed at 1.5, so the ratio is set through the previous one: 1.5 / 1001 is
    // about 0.0015. A ratio of 0 is passed on as a previous width of 0, which also avoids the
    // division by zero.
    const float previous = c.ratio > 0.0f ? w / c.ratio : 0.0f;
    const BoxRun r = run_box(kFlat, c.word, previous, float2{0, 0}, 0.0f, d, h);
    EXPECT_EQ(r.active[0], c.wordAfter) << c.what;
    EXPECT_FLOAT_EQ(r.width[0], c.jumped ? d : w) << c.what;
    EXPECT_FLOAT_EQ(r.statWidth[0], c.jumped ? d : w) << c.what;
    EXPECT_FLOAT_EQ(r.spheres[0].x, 0.5f) << c.what;  // the sphere is the new box's
  }
}

// The three corners of the degenerate triangle lie on one line, so it has no normal although its
// word is 1. In all three cases the search width becomes 0, the old statistics width of 0.7 is
// replaced by the default 3, and the word is left as it was.
TEST_F(ContactSetupKernels, PolygonsWithoutAWidthGetTheDefaultForStatistics) {
  const std::vector<float> degenerate = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  struct Case {
    const char* what;
    const std::vector<float>* corners;
    int32_t word;
  } cases[] = {{"takes no part", &kFlat, 2},
               {"inactive", &kFlat, 0},
               {"degenerate triangle", &degenerate, 1}};
  for (const Case& c : cases) {
    const BoxRun r = run_box(*c.corners, c.word, 0.7f, float2{0, 0}, 0.0f, 3.0f, 0.25f);
    EXPECT_EQ(r.width[0], 0.0f) << c.what;
    EXPECT_EQ(r.statWidth[0], 3.0f) << c.what;
    EXPECT_EQ(r.spheres[0].w, 9.0f) << c.what;  // no sphere written
    EXPECT_EQ(r.active[0], c.word) << c.what;
  }
}

// ---- Binning and classification ---------------------------------------------------------

std::vector<uint32_t> bin_widths(const std::vector<float>& widths, int32_t bins, float c) {
  const int32_t n = static_cast<int32_t>(widths.size());
  DeviceArray<float> dWidth(widths);
  DeviceArray<uint32_t> dIndex(n), dKey(n);
  // Bin k takes the widths above k c up to and including (k + 1) c, and the last bin also takes
  // everything wider. The key is the bin and the index is the polygon's own number, ready for a
  // sort by key; the identity is checked on every call.
  kernelSetBoxSizeOrderEven(dWidth.get(), dIndex.get(), dKey.get(), bins, n, c);
  const auto index = dIndex.read();
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(index[i], static_cast<uint32_t>(i));
  return dKey.read();
}

TEST_F(ContactSetupKernels, WidthsFallIntoTheFirstBinThatHoldsThem) {
  const float c = 0.1f;
  // The bound is formed by the same float product as in the kernel, so the width equals it bit for
  // bit. One float step up then belongs to bin 3, and one step down still to bin 2.
  const float bound3 = 3.0f * c;  // the upper bound of bin 2 as the kernel forms it
  const struct {
    const char* what;
    float width;
    uint32_t bin;
  } cases[] = {
      {"zero", 0.0f, 0},
      {"inside the first bin", 0.05f, 0},
      {"on the first bound", c, 0},
      {"on the bound of bin 2", bound3, 2},
      {"just above the bound of bin 2", std::nextafter(bound3, 1.0f), 3},
      {"just below the bound of bin 2", std::nextafter(bound3, 0.0f), 2},
      {"on the last bound", 10 * c, 9},
      {"above every bin", 25.0f, 9},
      {"NaN", std::numeric_limits<float>::quiet_NaN(), 0},
  };
  std::vector<float> widths;
  for (const auto& cs : cases) widths.push_back(cs.width);
  const auto keys = bin_widths(widths, 10, c);
  for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_EQ(keys[i], cases[i].bin) << cases[i].what;
}

// Each width is exactly the upper bound of bin k, where a bin found by dividing by c could round
// into a neighbour. A thousand bounds with a c that float cannot hold exactly give such rounding
// many chances to show.
TEST_F(ContactSetupKernels, EveryBinBoundStaysInItsBin) {
  const int32_t bins = 1000;
  const float c = 0.0137f;
  std::vector<float> widths;
  for (int32_t k = 0; k < bins; ++k) widths.push_back(static_cast<float>(k + 1) * c);
  const auto keys = bin_widths(widths, bins, c);
  for (int32_t k = 0; k < bins; ++k) EXPECT_EQ(keys[k], static_cast<uint32_t>(k));
}

// The group values are ascending upper bounds, each belonging to its own group: 1.5 and 2.0 go to
// group 1, and 10.0, above them all, to the last. NaN also ends in the last group here, unlike the
// even binning, which puts it in bin 0.
TEST_F(ContactSetupKernels, WidthsAboveEveryGroupGoToTheLastGroup) {
  const std::vector<float> groups = {1.0f, 2.0f, 4.0f};
  const std::vector<float> widths = {
      0.5f, 1.0f, 1.5f, 2.0f, 4.0f, 10.0f, std::numeric_limits<float>::quiet_NaN()};
  const std::vector<uint32_t> expected = {0, 0, 1, 1, 2, 2, 2};
  const int32_t n = static_cast<int32_t>(widths.size());
  DeviceArray<float> dWidth(widths);
  DeviceArray<uint32_t> dIndex(n), dKey(n);
  kernelSetBoxSizeOrder(dWidth.get(), dIndex.get(), dKey.get(), groups.data(), 3, n);
  EXPECT_EQ(dKey.read(), expected);
  // One group: everything in it.
  kernelSetBoxSizeOrder(dWidth.get(), dIndex.get(), dKey.get(), groups.data(), 1, n);
  EXPECT_EQ(dKey.read(), std::vector<uint32_t>(n, 0));
}

// ---- Start and end of sorted keys -------------------------------------------------------

struct Ranges {
  // The range of a key is half open: start is its first position and end is one past its last. A
  // key that does not occur has 0 in both, an empty range.
  std::vector<uint32_t> start, end;
};

// The start/end searches over sorted keys into tables of numKeys entries
// (kernelFindStartEnd) or numKeys + 2 (the grid's, with the out-of-grid
// key's entries), followed by guard entries up to numKeys + 4.
Ranges find_ranges(const std::vector<uint32_t>& keys, int32_t numKeys, bool grid) {
  // The four extra entries leave four guards behind the plain tables and two behind the grid's, so
  // a write just past either table shows up as a changed guard.
  const std::size_t entries = static_cast<std::size_t>(numKeys) + 4;
  DeviceArray<uint32_t> dKeys(keys);
  DeviceArray<uint32_t> dStart(std::vector<uint32_t>(entries, 0xabababab));
  DeviceArray<uint32_t> dEnd(std::vector<uint32_t>(entries, 0xabababab));
  const int32_t n = static_cast<int32_t>(keys.size());
  if (grid) {
    kernelContactFindCellStart(dStart.get(), dEnd.get(), dKeys.get(), n, numKeys, nullptr);
  } else {
    kernelFindStartEnd(dStart.get(), dEnd.get(), dKeys.get(), n, numKeys);
  }
  return {dStart.read(), dEnd.read()};
}

// The value must match the fill pattern in find_ranges.
constexpr uint32_t kGuard = 0xababababu;

// The occupied cell box of a group's sorted keys in a grid of 4 x 3 x 2
// cells (key = (z 3 + y) 4 + x; the out-of-grid key is 25): the smallest
// and largest x, y, z of the keys inside the grid, the smallest above the
// largest when there are none.
TEST_F(ContactSetupKernels, OccupiedCellsBoundTheKeysInsideTheGrid) {
  // An empty box has all ones as its lowest cell and 0 as its highest, the neutral starting values
  // of a minimum and a maximum. The first three words are the lowest x, y, z and the last three
  // the highest. Key 14 decodes as x = 14 % 4 = 2, then 14 / 4 = 3 gives y = 3 % 3 = 0 and z = 3 /
  // 3 = 1.
  const uint32_t none = 0xffffffffu;
  const struct {
    const char* name;
    std::vector<uint32_t> keys;
    uint32_t box[6];
  } rows[] = {
      // (1, 1, 0), (2, 0, 1), (0, 2, 1) twice: x 0 ... 2, y 0 ... 2, z 0 ... 1.
      {"three cells", {5, 14, 20, 20}, {0, 0, 0, 2, 2, 1}},
      // One cell (3, 2, 1) and two polygons outside the grid.
      {"one cell", {23, 25, 25}, {3, 2, 1, 3, 2, 1}},
      // The lowest cell three times.
      {"first cell", {0, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {"outside only", {25, 25}, {none, none, none, 0, 0, 0}},
  };
  for (const auto& r : rows) {
    DeviceArray<uint32_t> keys(r.keys), box(std::vector<uint32_t>(6, 7));
    kernelContactOccupiedCells(box.get(), keys.get(), static_cast<int32_t>(r.keys.size()),
                               uint3{4, 3, 2}, nullptr);
    const std::vector<uint32_t> got = box.read();
    for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], r.box[k]) << r.name << " word " << k;
  }
}

// Key 2 fills positions 3 to 7, so its range is [3, 8), and key 5 closes at the key count, 10.
// Keys 1, 3 and 4 are absent; since the tables start with the guard value, their zeros prove that
// the kernels clear the tables before filling them.
TEST_F(ContactSetupKernels, OneKeyOverPositionsThreeToSeven) {
  const std::vector<uint32_t> keys = {0, 0, 0, 2, 2, 2, 2, 2, 5, 5};
  for (bool grid : {false, true}) {
    const Ranges r = find_ranges(keys, 6, grid);
    const uint32_t start[6] = {0, 0, 3, 0, 0, 8};
    const uint32_t end[6] = {3, 0, 8, 0, 0, 10};
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(r.start[k], start[k]) << grid << " key " << k;
      EXPECT_EQ(r.end[k], end[k]) << grid << " key " << k;
    }
    const int used = grid ? 8 : 6;
    for (int k = 6; k < used; ++k) {  // the grid's spare entries, named by no key
      EXPECT_EQ(r.start[k], 0u);
      EXPECT_EQ(r.end[k], 0u);
    }
    for (int k = used; k < 10; ++k) {  // beyond the tables
      EXPECT_EQ(r.start[k], kGuard) << grid << " entry " << k;
      EXPECT_EQ(r.end[k], kGuard) << grid << " entry " << k;
    }
  }
}

TEST_F(ContactSetupKernels, OutOfGridKeyAtTheFullLimitStaysInsideItsTwoSpareEntries) {
  // 8 cells in use of 8: the out-of-grid key 9 has its entries at 9.
  const uint3 cells{2, 2, 2};
  // The out-of-grid key is the cell count plus one, 2 * 2 * 2 + 1 = 9, so key 8 is never used. The
  // grid's tables therefore need two entries more than there are cells, and entry 9 is the last
  // that may be written.
  const uint32_t out = contact::outOfGridKey(cells);
  ASSERT_EQ(out, 9u);
  const std::vector<uint32_t> keys = {1, 7, 7, out, out, out};
  const Ranges r = find_ranges(keys, 8, true);
  EXPECT_EQ(r.start[1], 0u);
  EXPECT_EQ(r.end[1], 1u);
  EXPECT_EQ(r.start[7], 1u);
  EXPECT_EQ(r.end[7], 3u);
  EXPECT_EQ(r.start[out], 3u);
  EXPECT_EQ(r.end[out], 6u);
  EXPECT_EQ(r.start[8], 0u);  // the first spare entry, named by no key
  EXPECT_EQ(r.end[8], 0u);
  EXPECT_EQ(r.start[10], kGuard);
  EXPECT_EQ(r.end[10], kGuard);
}

// Key 40 lies far outside the seven entries allocated here, so its own start and end must be
// dropped. Its position still matters: it is what ends the run of key 1 at 2.
TEST_F(ContactSetupKernels, KeysBeyondTheTablesAreNotWritten) {
  const std::vector<uint32_t> keys = {0, 1, 40};
  for (bool grid : {false, true}) {
    const Ranges r = find_ranges(keys, 3, grid);
    EXPECT_EQ(r.end[1], 2u) << grid;  // the run of key 1 still ends where key 40 starts
    for (std::size_t k = grid ? 5 : 3; k < r.start.size(); ++k) {
      EXPECT_EQ(r.start[k], kGuard) << grid;
      EXPECT_EQ(r.end[k], kGuard) << grid;
    }
  }
}

TEST_F(ContactSetupKernels, CountsGroupWidthsAndIndexConversion) {
  const std::vector<uint32_t> start = {0, 3, 3, 7}, end = {3, 3, 7, 9};
  DeviceArray<uint32_t> dStart(start), dEnd(end);
  DeviceArray<int32_t> dCounts(4);
  // The count is end minus start with an exclusive end: 3 - 0 = 3, 3 - 3 = 0 for the empty cell, 7
  // - 3 = 4 and 9 - 7 = 2.
  kernelCalcNumPerCell(dCounts.get(), dStart.get(), dEnd.get(), 4, nullptr);
  EXPECT_EQ(dCounts.read(), (std::vector<int32_t>{3, 0, 4, 2}));

  const std::vector<uint32_t> keys = {0, 0, 4, 4, 4, 9};
  // Unlike the cell ends above, these are the positions of the last member of each group. Sorted
  // keys make that member the widest, and its bin's upper bound becomes the group width: keys[4] =
  // 4 gives (4 + 1) * 0.5 = 2.5.
  const std::vector<uint32_t> ends = {1, 4, 5};
  DeviceArray<uint32_t> dKeys(keys), dEnds(ends);
  DeviceArray<float> dWidths(3);
  kernelGetWidth(dWidths.get(), dKeys.get(), dEnds.get(), 3, 0.5f);
  EXPECT_EQ(dWidths.read(), (std::vector<float>{0.5f, 2.5f, 5.0f}));

  const std::vector<uint32_t> table = {40, 41, 42, 43, 44};
  // The conversion works in place: each entry is a position in the table and is replaced by the
  // value found there, so 4, 0, 2 become 44, 40, 42. A second call on the same array would use the
  // converted values as positions.
  DeviceArray<uint32_t> dIndex(std::vector<uint32_t>{4, 0, 2}), dTable(table);
  kernelSetCorrectIndex(dIndex.get(), dTable.get(), 3, nullptr);
  EXPECT_EQ(dIndex.read(), (std::vector<uint32_t>{44, 40, 42}));
}

}  // namespace

#endif
