// The face side of the SPH contact on hand-made faces: the projection of a
// point onto flat and curved faces of each order, the inside test at an
// edge, the back side and reversed faces, the face check's velocities and
// weights, the bucket grid with its sweep, retries and face order, and the
// overlap clean-up's decision, compaction and ghost remap.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "globals.h"
#include "sph/contact/sph_contact.h"
#include "sph_contact_mesh.h"

namespace {

using namespace sph_contact;
using sph_test::ContactMesh;

std::vector<int32_t> record_of(const ContactMesh& m, int32_t f) {
  std::vector<int32_t> n(16, 0);
  pdomain::contact_face_nodes(m.faces(), f, n.data());
  return n;
}

// A point at height delta above the face centre projects onto the centre at
// distance delta for every flat face type.
TEST(SphContactProjection, FlatFacesOfEveryOrder) {
  struct Case {
    int32_t type;
    double x, y;    // centre of the face
    double q0, q1;  // its parametric point
  };
  const Case cases[] = {{1, 1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0 / 3},
                        {3, 1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0 / 3},
                        {2, 0.5, 0.5, 0.0, 0.0},
                        {4, 0.5, 0.5, 0.0, 0.0}};
  for (const Case& c : cases)
    for (double delta : {0.05, -0.02}) {
      ContactMesh m;
      const int32_t f = m.flat_face(c.type);
      const std::vector<int32_t> n = record_of(m, f);
      const double point[3] = {c.x, c.y, delta};
      Projection p;
      sph_face_parloc_(m.coord.data(), point, m.norm.data(), n.data(), c.type, 1.0, p);
      SCOPED_TRACE(testing::Message() << "type " << c.type << " delta " << delta);
      EXPECT_NEAR(p.q[0], c.q0, 1e-12);
      EXPECT_NEAR(p.q[1], c.q1, 1e-12);
      EXPECT_NEAR(p.d, delta, 1e-12);
      EXPECT_NEAR(p.normal[2], 1.0, 1e-12);
      EXPECT_NEAR(p.agreement, 1.0, 1e-12);
      EXPECT_TRUE(p.inside);
    }
}

// A quadratic quadrilateral on the unit sphere (radial nodal normals): a
// point at radius 1 - delta over the patch centre is found at depth delta
// within the interpolation error of the patch.
TEST(SphContactProjection, QuadraticSpherePatch) {
  ContactMesh m;
  const double a = 0.2;
  std::vector<int32_t> n;
  const double grid[9][2] = {{-a, -a}, {a, -a}, {a, a},  {-a, a}, {0, -a},
                             {a, 0},   {0, a},  {-a, 0}, {0, 0}};
  for (const auto& g : grid) {
    double x[3] = {g[0], g[1], 1.0};
    const double l = std::sqrt(x[0] * x[0] + x[1] * x[1] + 1.0);
    for (double& v : x) v /= l;
    n.push_back(m.node(x[0], x[1], x[2], {x[0], x[1], x[2]}));
  }
  const int32_t f = m.face(4, n);
  const std::vector<int32_t> rec = record_of(m, f);
  const double delta = 0.01;
  const double point[3] = {0.02, 0.01, 0.0};
  double x[3] = {point[0], point[1], std::sqrt(1.0 - 0.0005)};
  const double l = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  for (double& v : x) v *= (1.0 - delta) / l;
  Projection p;
  sph_face_parloc_(m.coord.data(), x, m.norm.data(), rec.data(), 4, 1.0, p);
  EXPECT_NEAR(p.d, -delta, 2e-4);
  EXPECT_TRUE(p.inside);
}

// On the edge L3 = 0 the outside measure is 0 and the point is inside;
// 0.003 beyond it (in area coordinates) it is not.
TEST(SphContactProjection, TriangleEdgeLimit) {
  struct Case {
    double beyond;
    bool inside;
  };
  for (const Case& c : {Case{0.0, true}, Case{0.0031, false}}) {
    ContactMesh m;
    const int32_t f = m.flat_face(1);
    const std::vector<int32_t> n = record_of(m, f);
    // L1 = 1 - x - y; the edge x + y = 1 at its middle, moved outward.
    const double s = 0.5 + c.beyond / 2.0;
    const double point[3] = {s, s, -0.01};
    Projection p;
    sph_face_parloc_(m.coord.data(), point, m.norm.data(), n.data(), 1, 1.0, p);
    EXPECT_NEAR(p.q[0], -c.beyond, 1e-12);
    EXPECT_EQ(p.inside, c.inside) << c.beyond;
  }
}

// The face check: in contact below the face, never on its back side; a face
// flagged -1 is checked reversed and the table keeps its order.
TEST(SphContactCheck, FrontBackAndReversedFaces) {
  struct Case {
    double z;
    bool reverse;
    bool contact;
  };
  const Case cases[] = {
      {-0.01, false, true}, {0.001, false, false}, {0.01, true, true}, {-0.01, true, false}};
  for (const Case& c : cases) {
    ContactMesh m;
    const int32_t f = m.flat_face(2);
    if (c.reverse) {
      m.face_ext[0] = -1;
      for (int k = 0; k < 4; ++k) m.norm[3 * k + 2] = -1.0;
    }
    const std::vector<int32_t> before = m.face_1;
    const auto nodes = m.node_tables();
    const double x[3] = {0.5, 0.5, c.z}, v[3] = {0, 0, 0};
    double estimate = 1e10;
    FaceContact hit;
    const bool found = sph_contact_check_face_(m.faces(), nodes, f, c.reverse, x, v, 0.05, 0.0,
                                               0.0f, estimate, hit);
    EXPECT_EQ(found, c.contact) << c.z << " " << c.reverse;
    EXPECT_EQ(m.face_1, before);
    EXPECT_LE(estimate, 1.0);
    if (found) {
      EXPECT_NEAR(hit.gap, -0.01, 1e-9);
      EXPECT_NEAR(hit.normal[2], c.reverse ? -1.0 : 1.0, 1e-12);
    }
  }
}

// A quadratic quadrilateral: the relative velocity takes the nine shape
// values at the contact point, the nodal weights are 1/36, 1/9 and 4/9.
TEST(SphContactCheck, QuadraticQuadVelocityAndWeights) {
  ContactMesh m;
  const int32_t f = m.flat_face(4);
  // Node velocities vz = node number: at (xi, eta) the face moves at sum N_k k.
  for (int32_t k = 1; k <= m.nodes(); ++k) m.velo[3 * (k - 1) + 2] = k;
  const auto nodes = m.node_tables();
  const double x[3] = {0.75, 0.25, -0.01}, v[3] = {0, 0, 0};
  double estimate = 1e10;
  FaceContact hit;
  ASSERT_TRUE(
      sph_contact_check_face_(m.faces(), nodes, f, false, x, v, 0.05, 0.0, 0.0f, estimate, hit));
  // (0.75, 0.25) is (xi, eta) = (0.5, -0.5).
  const double xi = 0.5, eta = -0.5;
  const double fx[3] = {0.5 * xi * (xi - 1), 1 - xi * xi, 0.5 * xi * (xi + 1)};
  const double fy[3] = {0.5 * eta * (eta - 1), 1 - eta * eta, 0.5 * eta * (eta + 1)};
  const int ij[9][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {2, 1}, {1, 2}, {0, 1}, {1, 1}};
  double vz = 0.0;
  for (int k = 0; k < 9; ++k) vz += fx[ij[k][0]] * fy[ij[k][1]] * (k + 1);
  EXPECT_NEAR(hit.w[2], -vz, 1e-12);
  EXPECT_NEAR(hit.v_normal, -vz, 1e-12);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(hit.weights[k], 1.0 / 36, 1e-6);
  for (int k = 4; k < 8; ++k) EXPECT_NEAR(hit.weights[k], 1.0 / 9, 1e-6);
  EXPECT_NEAR(hit.weights[8], 4.0 / 9, 1e-6);
}

// A row of unit quadrilaterals along x at z = 0.
ContactMesh strip(int32_t faces) {
  ContactMesh m;
  std::vector<int32_t> lo, hi;
  for (int32_t i = 0; i <= faces; ++i) lo.push_back(m.node(i, 0, 0)), hi.push_back(m.node(i, 1, 0));
  for (int32_t i = 0; i < faces; ++i) m.face(2, {lo[i], lo[i + 1], hi[i + 1], hi[i]});
  return m;
}

struct GridArrays {
  std::vector<int32_t> list, ptr, entries, ranges;
  explicit GridArrays(int32_t nf) : ptr(nf + 1), entries(80 * nf), ranges(6 * nf) {
    for (int32_t k = 1; k <= nf; ++k) list.push_back(k);
  }
};

std::vector<int32_t> all_nodes(const ContactMesh& m) {
  std::vector<int32_t> n;
  for (int32_t k = 1; k <= m.nodes(); ++k) n.push_back(k);
  return n;
}

// One node (a box of no volume) and no margin: no grid, nothing searched;
// every node free: the inverted box builds none either.
TEST(SphContactGrid, EmptyOrFlatBoxBuildsNoGrid) {
  ContactMesh m = strip(2);
  GridArrays g(2);
  auto nodes = m.node_tables();
  const std::vector<int32_t> one{1};
  FaceGrid grid =
      sph_contact_build_grid_(m.faces(), nodes, one.data(), 1, g.list.data(), 2, g.ptr.data(),
                              g.entries.data(), g.ranges.data(), 0.0, 0.0);
  EXPECT_FALSE(grid.built());
  for (int32_t& f : m.free_flags) f = 1;
  nodes = m.node_tables();
  const std::vector<int32_t> every = all_nodes(m);
  grid = sph_contact_build_grid_(m.faces(), nodes, every.data(), m.nodes(), g.list.data(), 2,
                                 g.ptr.data(), g.entries.data(), g.ranges.data(), 0.1, 0.0);
  EXPECT_FALSE(grid.built());
}

// A face moving in +x over the look-ahead reaches further cells on that side
// only; its range on the other side stays that of the face at rest.
TEST(SphContactGrid, FastFaceWidensItsRangeOnItsSideOfMotion) {
  auto ranges_with = [](double vx) {
    ContactMesh m = strip(8);
    for (int32_t k = 1; k <= m.nodes(); ++k)  // the nodes of face 5 (x = 4 .. 5)
      if (m.coord[3 * (k - 1)] == 4.0 || m.coord[3 * (k - 1)] == 5.0) m.velo[3 * (k - 1)] = vx;
    GridArrays g(8);
    auto nodes = m.node_tables();
    const std::vector<int32_t> every = all_nodes(m);
    const FaceGrid grid =
        sph_contact_build_grid_(m.faces(), nodes, every.data(), m.nodes(), g.list.data(), 8,
                                g.ptr.data(), g.entries.data(), g.ranges.data(), 0.5, 1.0);
    EXPECT_TRUE(grid.built());
    return std::vector<int32_t>(g.ranges.begin() + 24, g.ranges.begin() + 30);
  };
  const std::vector<int32_t> rest = ranges_with(0.0), moving = ranges_with(2.0);
  EXPECT_EQ(moving[0], rest[0]);
  EXPECT_GT(moving[3], rest[3]);
  for (int a : {1, 2, 4, 5}) EXPECT_EQ(moving[a], rest[a]);
}

// Faces that would fill more than 80 entries each make the grid coarser
// until they fit; every cell lists its faces in descending position.
TEST(SphContactGrid, RetriesUntilTheEntriesFitAndListsDescend) {
  // Faces moving far along x over the look-ahead cover the whole row.
  ContactMesh m = strip(4);
  for (size_t k = 0; k < m.velo.size(); k += 3) m.velo[k] = (k / 3) % 2 == 0 ? 50.0 : -50.0;
  GridArrays g(4);
  auto nodes = m.node_tables();
  const std::vector<int32_t> every = all_nodes(m);
  const FaceGrid grid =
      sph_contact_build_grid_(m.faces(), nodes, every.data(), m.nodes(), g.list.data(), 4,
                              g.ptr.data(), g.entries.data(), g.ranges.data(), 0.0, 1.0);
  ASSERT_TRUE(grid.built());
  const int64_t cells = int64_t{grid.n[0]} * grid.n[1] * grid.n[2];
  EXPECT_LE(cells, 4);
  EXPECT_LE(g.ptr[cells] - 1, 80 * 4);
  for (int64_t c = 0; c < cells; ++c)
    for (int32_t e = g.ptr[c]; e + 1 < g.ptr[c + 1]; ++e) EXPECT_GT(g.entries[e - 1], g.entries[e]);
  // One face over 10 x 10 cells: 100 entries exceed 80, the factor is
  // 0.9 x 80 / 100 and the lists are not filled.
  ContactMesh one = strip(1);
  auto one_nodes = one.node_tables();
  FaceGrid fine;
  fine.lo[0] = fine.lo[1] = 0.0, fine.lo[2] = -0.5;
  fine.d[0] = fine.d[1] = 0.1, fine.d[2] = 1.0;
  fine.n[0] = fine.n[1] = 10, fine.n[2] = 1;
  std::vector<int32_t> ptr(101, -7), entries(80, -7), ranges(6);
  int32_t retry = 0;
  double factor = 1.0;
  const int32_t list[1] = {1};
  sph_bucket_sort_faces_(one.faces(), one_nodes, list, 1, ptr.data(), entries.data(), ranges.data(),
                         fine, 0.0, retry, factor);
  EXPECT_EQ(retry, 1);
  EXPECT_NEAR(factor, 0.72, 1e-6);
  EXPECT_EQ(entries[0], -7);
}

// The overlap clean-up on arrays: particles 2 and 4 of 5 inside a cube.
struct Particles {
  std::vector<float> coord, velo, density, pres, eint, stress, history;
  std::vector<int32_t> part, geo, ghost, fail, idata = std::vector<int32_t>(50, 0);
  int64_t n = 0;
  explicit Particles(const std::vector<std::array<float, 3>>& at, int32_t h = 2)
      : n(static_cast<int64_t>(at.size())) {
    for (size_t i = 0; i < at.size(); ++i) {
      coord.insert(coord.end(), {at[i][0], at[i][1], at[i][2], 0.1f});
      velo.insert(velo.end(), {float(i + 1), 0, 0, 1.0f});
      density.push_back(1000.0f + i), pres.push_back(i), eint.push_back(i);
      part.push_back(1), geo.push_back(static_cast<int32_t>(i + 1)), ghost.push_back(0),
          fail.push_back(0);
    }
    for (int c = 1; c <= 6; ++c)
      for (int64_t i = 1; i <= n; ++i) stress.push_back(static_cast<float>(10 * c + i));
    for (int c = 1; c <= h; ++c)
      for (int64_t i = 1; i <= n; ++i) history.push_back(static_cast<float>(100 * c + i));
  }
  CleanupArrays arrays(const std::vector<int32_t>& faces, int64_t keep, int32_t h = 2) {
    CleanupArrays a;
    idata[2] = static_cast<int32_t>(faces.size());
    a.idata = idata.data();
    a.fail = fail.data();
    a.cont_face = faces.data();
    a.coord = coord.data(), a.velo = velo.data(), a.density = density.data();
    a.pres = pres.data(), a.eint = eint.data(), a.stress = stress.data();
    a.history = history.data(), a.part = part.data(), a.geo = geo.data(), a.ghost = ghost.data();
    a.history_count = h;
    a.n = n;
    a.keep = keep;
    return a;
  }
};

// The six faces of the cube [0, 1]^3 with outward normals.
ContactMesh cube(bool top_only = false) {
  ContactMesh m;
  int32_t n[8];
  for (int k = 0; k < 8; ++k) n[k] = m.node(k & 1, (k >> 1) & 1, (k >> 2) & 1);
  const int32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                               {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (int f = 0; f < 6; ++f) {
    if (top_only && f != 1) continue;
    m.face(2, {n[quads[f][0]], n[quads[f][1]], n[quads[f][2]], n[quads[f][3]]}, 1, 1, f + 1);
  }
  return m;
}

class NodeCount {
 public:
  explicit NodeCount(int32_t n) : saved_(ig(kNodeCount)) { ig(kNodeCount) = n; }
  ~NodeCount() { ig(kNodeCount) = saved_; }

 private:
  int32_t saved_;
};

TEST(SphOverlapCleanup, RemovesParticlesInsideAndCompactsInOrder) {
  ContactMesh m = cube();
  NodeCount nodes(m.nodes());
  Particles p({{-0.5f, 0.5f, 0.5f},
               {0.5f, 0.5f, 0.5f},
               {1.5f, 0.5f, 0.5f},
               {0.2f, 0.3f, 0.7f},
               {0.5f, 2.0f, 0.5f},
               {0.5f, -1.0f, 0.5f}});
  p.ghost[4] = 3;  // particle 5 mirrors particle 3
  p.fail[4] = 1;
  p.ghost[5] = 2;  // particle 6 mirrors particle 2, which goes: it goes with it
  const std::vector<int32_t> faces{1, 2, 3, 4, 5, 6};
  CleanupArrays a = p.arrays(faces, 0);
  ASSERT_EQ(init_sph_cleanup_2_(a, m.faces(), m.coord.data(), m.nodes()), 3);
  const int32_t old_of[3] = {1, 3, 5};
  for (int k = 0; k < 3; ++k) {
    const int32_t i = old_of[k];
    EXPECT_EQ(p.velo[4 * k], static_cast<float>(i));
    EXPECT_EQ(p.geo[k], i);
    EXPECT_EQ(p.density[k], 1000.0f + (i - 1));
    for (int c = 1; c <= 6; ++c)
      EXPECT_EQ(p.stress[3 * (c - 1) + k], static_cast<float>(10 * c + i));
    for (int c = 1; c <= 2; ++c)
      EXPECT_EQ(p.history[3 * (c - 1) + k], static_cast<float>(100 * c + i));
  }
  // Zeros beyond the new layout; the ghost names the new position of its
  // particle and is active.
  for (size_t j = 18; j < p.stress.size(); ++j) EXPECT_EQ(p.stress[j], 0.0f);
  EXPECT_EQ(p.history[6], 0.0f);
  EXPECT_EQ(p.ghost[2], 2);
  EXPECT_EQ(p.fail[2], 0);
}

TEST(SphOverlapCleanup, KeptCasesTable) {
  struct Case {
    const char* what;
    bool top_only;
    std::vector<int32_t> faces;
    int64_t keep;
    int64_t expected;
  };
  // Particles: one inside the cube, one below it.
  const Case cases[] = {{"no contact faces", false, {}, 0, 2},
                        {"included particle stays", false, {1, 2, 3, 4, 5, 6}, 1, 2},
                        {"open surface keeps the water under it", true, {1}, 0, 2},
                        {"closed cube removes the one inside", false, {1, 2, 3, 4, 5, 6}, 0, 1}};
  for (const Case& c : cases) {
    ContactMesh m = cube(c.top_only);
    NodeCount nodes(m.nodes());
    Particles p({{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -3.0f}});
    p.ghost[1] = 0;
    CleanupArrays a = p.arrays(c.faces, c.keep);
    EXPECT_EQ(init_sph_cleanup_2_(a, m.faces(), m.coord.data(), m.nodes()), c.expected) << c.what;
  }
}

// A shell face and an interior face do not enter the surface.
TEST(SphOverlapCleanup, ShellAndInteriorFacesAreLeftOut) {
  for (int variant = 0; variant < 2; ++variant) {
    ContactMesh m = cube();
    for (int f = 0; f < 6; ++f) {
      if (variant == 0) m.face_3[2 * f + 1] = pdomain::kShellClass;
      if (variant == 1) m.face_ext[f] = 0;
    }
    NodeCount nodes(m.nodes());
    Particles p({{0.5f, 0.5f, 0.5f}});
    const std::vector<int32_t> faces{1, 2, 3, 4, 5, 6};
    CleanupArrays a = p.arrays(faces, 0);
    EXPECT_EQ(init_sph_cleanup_2_(a, m.faces(), m.coord.data(), m.nodes()), 1);
  }
}

}  // namespace
