// The face bucket grid and the face location of the particle contacts: the
// bucket sort of the faces (one face, faces off the exterior or off the grid,
// an overflow and its ratio, the reverse order within a bucket), the node
// box, and the location of points on flat triangles and quadrilaterals
// against their known projections (corner, touch window, one-step
// convergence, the clamped-edge rule) and the SPH-contact twin.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "contact/contact_buckets.h"
#include "particles/contact/particle_contact.h"

namespace {

// A strip of unit squares along x in the plane z = 0, n + 1 node columns:
// nodes (i, 0), (i, 1) are 2 i + 1 and 2 i + 2 (i = 0..n).
struct Strip {
  std::vector<double> coord, velo, norm;
  std::vector<int32_t> face_1, face_ext, list;
  explicit Strip(int n) {
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= 1; ++j) {
        coord.insert(coord.end(), {double(i), double(j), 0.0});
        velo.insert(velo.end(), {0.0, 0.0, 0.0});
        norm.insert(norm.end(), {0.0, 0.0, 1.0});
      }
    for (int i = 0; i < n; ++i) {
      face_1.insert(face_1.end(), {2 * i + 1, 2 * i + 3, 2 * i + 4, 2 * i + 2, 2, 0});
      face_ext.push_back(1);
      list.push_back(i + 1);
    }
  }
};

struct Sorted {
  std::vector<int32_t> ptr, fbuk, facebuk;
  int32_t overflow = -1;
  double ratio = 0.0;
};

Sorted sort(const Strip& s, std::array<int32_t, 3> counts, std::array<double, 6> box,
            double t_sweep = 0.0, int32_t first = 1) {
  const int32_t nf = static_cast<int32_t>(s.list.size());
  Sorted r;
  r.ptr.assign(static_cast<size_t>(counts[0]) * counts[1] * counts[2] + 1, -5);
  r.fbuk.assign(40 * static_cast<size_t>(nf), -5);
  r.facebuk.assign(6 * static_cast<size_t>(nf), 77);
  const double sizes[3] = {(box[3] - box[0]) / counts[0], (box[4] - box[1]) / counts[1],
                           (box[5] - box[2]) / counts[2]};
  pdomain::particle_domain_bucket_sort_faces_(
      s.face_1.data(), nullptr, nullptr, s.face_ext.data(), s.coord.data(), s.velo.data(),
      s.list.data(), nf, r.ptr.data(), r.fbuk.data(), r.facebuk.data(), counts.data(), box.data(),
      sizes, first, t_sweep, r.overflow, r.ratio, 1.0);
  return r;
}

TEST(ContactFaceGrid, OneExteriorFaceFillsASingleBucketOnce) {
  Strip s(1);
  std::array<double, 6> box{-0.1, -0.1, -0.1, 1.1, 1.1, 0.1};
  double sizes[3];
  int32_t counts[3];
  bucket_size_(1, box, std::span<double, 3>(sizes, 3), std::span<int32_t, 3>(counts, 3));
  EXPECT_EQ(counts[0] * counts[1] * counts[2], 1);
  const Sorted r = sort(s, {1, 1, 1}, box, 0.0, 7);
  EXPECT_EQ(r.overflow, 0);
  EXPECT_EQ(r.ptr[0], 1);
  EXPECT_EQ(r.ptr[1], 2);
  EXPECT_EQ(r.fbuk[0], 7);  // the list position, not the face index
  EXPECT_DOUBLE_EQ(r.ratio, 40.0);
}

TEST(ContactFaceGrid, FacesOffTheExteriorOrTheGridAreInNoBucket) {
  Strip s(3);
  s.face_ext[1] = 0;                                           // interior face: row kept
  for (int k = 0; k < 4; ++k) s.coord[3 * (4 + k) + 2] = 5.0;  // face 3 lifted to z = 5
  const Sorted r = sort(s, {3, 1, 1}, {0.0, 0.0, -0.5, 3.0, 1.0, 0.5});
  EXPECT_EQ(r.overflow, 0);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(r.facebuk[6 + k], 77) << k;
  EXPECT_EQ(r.facebuk[12], -1);
  // Only face 1 is entered: its box (margin 0.3) reaches buckets 1 and 2.
  EXPECT_EQ(r.ptr[3] - r.ptr[0], 2);
  EXPECT_EQ(r.facebuk[0], 1);
  EXPECT_EQ(r.facebuk[3], 2);
}

TEST(ContactFaceGrid, EntriesWithinABucketStandInReverseListOrder) {
  Strip s(3);
  const Sorted r = sort(s, {1, 1, 1}, {0.0, 0.0, -0.5, 3.0, 1.0, 0.5});
  ASSERT_EQ(r.ptr[1] - r.ptr[0], 3);
  EXPECT_EQ(r.fbuk[r.ptr[0] - 1], 3);
  EXPECT_EQ(r.fbuk[r.ptr[0]], 2);
  EXPECT_EQ(r.fbuk[r.ptr[0] + 1], 1);
}

TEST(ContactFaceGrid, FiftyEntriesPerFaceOverflowWithRatio0792) {
  Strip s(1);
  const Sorted r = sort(s, {50, 1, 1}, {0.0, 0.0, -0.5, 1.0, 1.0, 0.5});
  EXPECT_EQ(r.overflow, 1);
  EXPECT_DOUBLE_EQ(r.ratio, 0.99 * 40.0 / 50.0);
  EXPECT_EQ(static_cast<int32_t>(50 * r.ratio), 39);
  for (int32_t v : r.fbuk) EXPECT_EQ(v, -5);  // not filled
}

TEST(ContactFaceGrid, SweptBoxesReachTheBucketsTheNodesMoveInto) {
  Strip s(1);
  for (int k = 0; k < 4; ++k) s.velo[3 * k] = 10.0;  // x speed 10 over t_sweep 0.2: to x = 3
  const Sorted r = sort(s, {4, 1, 1}, {0.0, 0.0, -0.5, 4.0, 1.0, 0.5}, 0.2);
  EXPECT_EQ(r.facebuk[0], 1);
  EXPECT_EQ(r.facebuk[3], 4);  // 3 + 0.3 * 3 = 3.9: bucket 4
}

TEST(ContactFaceGrid, NodeBoxCountsExteriorNodesOrEveryNodeAtMinusTen) {
  const std::vector<double> x{0, 0, 0, 2, 1, 1, -1, 5, 3};
  const std::vector<int32_t> nodes{1, 2, 3}, ext{1, 1, 0}, free{0, 1, 0}, every{-10};
  double box[6];
  pdomain::particle_domain_bucket_boundary_(x.data(), nodes.data(), ext.data(), free.data(), 3,
                                            box);
  EXPECT_EQ(box[0], 0.0);
  EXPECT_EQ(box[3], 0.0);
  pdomain::particle_domain_bucket_boundary_(x.data(), nodes.data(), every.data(), every.data(), 3,
                                            box);
  EXPECT_EQ(box[0], -1.0);
  EXPECT_EQ(box[4], 5.0);
  pdomain::particle_domain_bucket_boundary_(x.data(), nodes.data(), ext.data(), free.data(), 0,
                                            box);
  EXPECT_EQ(box[0], 1e20);
  EXPECT_EQ(box[5], -1e20);
}

// ---- Face location --------------------------------------------------------------

// Triangle (0,0,0), (1,0,0), (0,1,0) and square (0,0,0)..(1,1,0), normals +z.
const std::vector<double> kCoord{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
const std::vector<double> kNormals{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
const int32_t kTriangle[16] = {1, 2, 3};
const int32_t kSquare[16] = {1, 2, 4, 3};

struct Located {
  double xi[3] = {0, 0, 0}, q = 0.0, n[3] = {}, shp[16] = {}, d_out = -1, m_out = -1, c = 0,
         size = 0;
  int32_t touch = 0;
};

Located locate(const int32_t* nodes, int32_t type, std::array<double, 3> p, double t_below,
               double t_above, int32_t edge) {
  Located r;
  const double pref[3] = {type == 1 ? 1.0 / 3 : 0.5, type == 1 ? 1.0 / 3 : 0.5, 0.0};
  pdomain::particle_domain_face_parloc_(kCoord.data(), p.data(), kNormals.data(), nodes, type, r.xi,
                                        r.q, r.n, r.shp, r.touch, 0, r.d_out, t_below, t_above,
                                        r.m_out, r.c, r.size, pref, edge);
  return r;
}

TEST(ContactFaceLocation, TriangleCornerAndTouchWindow) {
  const Located corner = locate(kTriangle, 1, {0.0, 0.0, 0.0}, 0.01, 0.01, 0);
  EXPECT_NEAR(corner.xi[0], 1.0, 1e-12);
  EXPECT_NEAR(corner.xi[1], 0.0, 1e-12);
  EXPECT_NEAR(corner.xi[2], 0.0, 1e-12);
  EXPECT_EQ(corner.d_out, 0.0);
  EXPECT_EQ(corner.touch, 1);
  EXPECT_NEAR(corner.size, 1.0, 1e-12);
  struct Case {
    double x;
    int32_t touch;
  } cases[] = {{-0.002, 1}, {-0.004, 0}};
  for (const Case& c : cases) {
    const Located r = locate(kTriangle, 1, {c.x, 0.3, 0.001}, 0.01, 0.01, 0);
    EXPECT_NEAR(r.xi[1], c.x, 1e-9) << c.x;  // distance from the edge x = 0, height 1
    EXPECT_NEAR(r.m_out, -c.x, 1e-9) << c.x;
    EXPECT_NEAR(r.d_out, -c.x, 1e-9) << c.x;
    EXPECT_NEAR(r.q, 0.001, 1e-12) << c.x;
    EXPECT_EQ(r.touch, c.touch) << c.x;
  }
}

TEST(ContactFaceLocation, GapTestsBoundTheNormalDistance) {
  struct Case {
    double z, below, above;
    int32_t touch;
  } cases[] = {{0.05, 0.01, 0.1, 1},
               {0.05, 0.1, 0.01, 0},
               {-0.05, 0.1, 0.01, 1},
               {-0.05, 0.01, 0.1, 0},
               {0.0, 0.01, 0.01, 1}};
  for (const Case& c : cases) {
    for (const int32_t type : {1, 2}) {
      const Located r =
          locate(type == 1 ? kTriangle : kSquare, type, {0.25, 0.25, c.z}, c.below, c.above, 0);
      EXPECT_EQ(r.touch, c.touch) << c.z << " type " << type;
      EXPECT_NEAR(r.q, c.z, 1e-12);
    }
  }
}

TEST(ContactFaceLocation, FlatQuadrilateralConvergesToTheProjection) {
  for (const double z : {0.3, -0.2}) {
    const Located r = locate(kSquare, 2, {0.5, 0.5, z}, 1.0, 1.0, 0);
    EXPECT_NEAR(r.xi[0], 0.0, 1e-12);
    EXPECT_NEAR(r.xi[1], 0.0, 1e-12);
    EXPECT_NEAR(r.q, z, 1e-12);
    EXPECT_NEAR(r.n[2], 1.0, 1e-12);
    EXPECT_EQ(r.touch, 1);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(r.shp[k], 0.25, 1e-12);
    EXPECT_NEAR(r.size, 1.0, 1e-12);  // the larger mid-line length
  }
  // Off centre: the bilinear map of the unit square is affine, one step.
  const Located r = locate(kSquare, 2, {0.8, 0.3, 0.1}, 1.0, 1.0, 0);
  EXPECT_NEAR(r.xi[0], 0.6, 1e-12);
  EXPECT_NEAR(r.xi[1], -0.4, 1e-12);
  EXPECT_NEAR(r.q, 0.1, 1e-12);
}

TEST(ContactFaceLocation, ClampedEdgeRuleBesideAQuadrilateral) {
  // Behind the face, beside the edge x = 1: the nodal normal makes a small
  // enough angle with the direction to the centre; measured from (1, 0.5, 0).
  const Located behind = locate(kSquare, 2, {1.05, 0.5, -0.2}, 1.0, 1.0, 0);
  const double dist = std::hypot(0.05, 0.2);
  EXPECT_NEAR(behind.q, -dist, 1e-9);
  EXPECT_NEAR(behind.n[0], -0.05 / dist, 1e-9);
  EXPECT_NEAR(behind.n[2], 0.2 / dist, 1e-9);
  EXPECT_NEAR(behind.xi[0], 1.0, 1e-12);
  EXPECT_EQ(behind.m_out, 0.0);
  EXPECT_EQ(behind.d_out, 0.0);
  // Nearly in the plane: cosine 0.071 < 0.1, no location.
  const Located flat = locate(kSquare, 2, {1.2, 0.5, -0.05}, 1.0, 1.0, 0);
  EXPECT_EQ(flat.q, 1e10);
  EXPECT_EQ(flat.touch, 0);
  // The gas contact's edge flag keeps the unclamped projection and its
  // plane distance.
  const Located gas = locate(kSquare, 2, {1.05, 0.5, -0.2}, 1.0, 1.0, 1);
  EXPECT_NEAR(gas.xi[0], 1.1, 1e-9);
  EXPECT_NEAR(gas.q, -0.2, 1e-9);
  EXPECT_NEAR(gas.m_out, 0.1, 1e-9);
  EXPECT_EQ(gas.touch, 0);
  // Touch windows with the edge flag: 0.01; without it a point beside the
  // edge and nearly in the plane is not located at all.
  struct Window {
    double x;
    int32_t edge, touch;
  } windows[] = {{1.002, 1, 1}, {1.004, 1, 1}, {1.006, 1, 0}, {1.002, 0, 0}};
  for (const Window& w : windows)
    EXPECT_EQ(locate(kSquare, 2, {w.x, 0.5, -0.01}, 1.0, 1.0, w.edge).touch, w.touch) << w.x;
}

TEST(ContactFaceLocation, PointsFarFromTheFaceFail) {
  // Beyond sqrt(A) above a quadrilateral.
  EXPECT_EQ(locate(kSquare, 2, {0.5, 0.5, 1.5}, 10.0, 10.0, 0).q, 1e10);
  // Outside the triangle's entry window: the linear estimate comes back.
  const Located far = locate(kTriangle, 1, {3.0, 0.0, 0.0}, 0.01, 0.01, 0);
  EXPECT_NEAR(far.xi[0], -2.0, 1e-12);
  EXPECT_EQ(far.touch, 0);
}

TEST(ContactFaceLocation, SphTwinLocatesAndGivesUpOnFarQuadrilaterals) {
  double xi[3] = {0, 0, 0}, q = 0, n[3], d_out = -1, size = 0, shp[16];
  const double p[3] = {0.8, 0.3, 0.1};
  pdomain::particle_sph_face_parloc_(kCoord.data(), p, kSquare, 2, xi, q, n, d_out, 1.0, size, shp);
  EXPECT_NEAR(xi[0], 0.6, 1e-9);
  EXPECT_NEAR(xi[1], -0.4, 1e-9);
  EXPECT_NEAR(q, 0.1, 1e-9);
  EXPECT_EQ(d_out, 0.0);
  double xt[3] = {0, 0, 0}, qt = 0;
  const double pt[3] = {0.2, 0.3, -0.05};
  pdomain::particle_sph_face_parloc_(kCoord.data(), pt, kTriangle, 1, xt, qt, n, d_out, 1.0, size,
                                     shp);
  EXPECT_NEAR(xt[0], 0.5, 1e-9);
  EXPECT_NEAR(xt[1], 0.2, 1e-9);
  EXPECT_NEAR(qt, -0.05, 1e-9);
  // Far beside the face: no iterate comes within a squared residual of 1.
  double xf[3] = {0, 0, 0}, qf = 0;
  const double pf[3] = {30.0, 0.5, 0.0};
  pdomain::particle_sph_face_parloc_(kCoord.data(), pf, kSquare, 2, xf, qf, n, d_out, 1.0, size,
                                     shp);
  EXPECT_EQ(qf, 1e10);
}

}  // namespace
