// The run-time cut along trim lines on a plate of cubic hexahedra (4 x 2 x 1
// elements of 1 x 1 x 0.5): a straight line across x swept along z cuts it
// on the plane x = c. The kept part ends on the plane (every kept node at or
// before it, the moved corners on it), its volume is c/4 of the plate's, the
// column beyond goes, and the moved elements carry their deformation
// gradient; the corner-limit and 0.4 D rules, a line without a seed, a
// degenerate line, a part of linear hexahedra, the trigger and the single
// cut. The repairs on hand-made corner sets: the kink slide and the fold.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "elements/solid_mesh.h"
#include "elements_entry.h"
#include "globals.h"
#include "mesh/keyword_store_fixture.h"
#include "mesh/trim/trim_cut.h"
#include "mesh/trim/trim_lines.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "model/build/build_test_support.h"
#include "output/result_database.h"
#include "shape_functions.h"

namespace {

using mesh_fixture::num;

// Cubic hexahedra on a node grid of 3n + 1 points per direction: node
// (i, j, k) has ID 1 + i + gx (j + gy k) and lies at map(u, v, w) of the grid
// fractions u = i / (gx - 1), ...
template <class Map>
std::string hexc_grid(int nx, int ny, int nz, Map map) {
  const int gx = 3 * nx + 1, gy = 3 * ny + 1, gz = 3 * nz + 1;
  const auto id = [&](int i, int j, int k) { return 1 + i + gx * (j + gy * k); };
  std::ostringstream s;
  s << "*NODE\n";
  for (int k = 0; k < gz; ++k)
    for (int j = 0; j < gy; ++j)
      for (int i = 0; i < gx; ++i) {
        const std::array<double, 3> x =
            map(double(i) / (gx - 1), double(j) / (gy - 1), double(k) / (gz - 1));
        s << id(i, j, k) << ", " << num(x[0]) << ", " << num(x[1]) << ", " << num(x[2]) << "\n";
      }
  s << "*ELEMENT_CHEX\n";
  int e = 1;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        s << e++ << ", 1\n";
        for (int32_t n = 1; n <= 64; ++n) {
          double pt[4] = {};
          solid_node_point_(kHexc, n, pt);
          const auto grid = [](double p) { return static_cast<int>(std::lround(1.5 * (p + 1.0))); };
          s << id(3 * i + grid(pt[0]), 3 * j + grid(pt[1]), 3 * k + grid(pt[2]))
            << (n % 10 == 0 || n == 64 ? "\n" : ", ");
        }
      }
  return s.str();
}

std::string hexc_plate(int nx, int ny, int nz, std::array<double, 3> size) {
  return hexc_grid(nx, ny, nz, [&](double u, double v, double w) {
    return std::array<double, 3>{size[0] * u, size[1] * v, size[2] * w};
  });
}

// A quarter cylinder shell about the y axis (radii kShellRadius and
// kShellRadius + 0.1, 0 <= y <= 2): 8 x 2 x 1 cubic hexahedra, the grid's
// k along the radius.
constexpr double kShellRadius = 1.0, kShellThickness = 0.1;
std::string hexc_quarter_shell() {
  return hexc_grid(8, 2, 1, [](double u, double v, double w) {
    const double theta = 0.5 * M_PI * (1.0 - u), r = kShellRadius + kShellThickness * w;
    return std::array<double, 3>{r * std::cos(theta), 2.0 * v, r * std::sin(theta)};
  });
}

// A block of eight linear hexahedra (part 2) away from the plate.
std::string hexl_block() {
  const mesh_fixture::BlockText b = mesh_fixture::block(2, 5001, 101, {2, 2, 2}, {10, 0, 0}, {0.5, 0.5, 0.5});
  return "*NODE\n" + b.nodes + "*ELEMENT_SOLID\n" + b.elements;
}

std::string trim_line(int32_t part, int32_t seed, double time, double x, const char* corner = "",
                      bool reversed = false) {
  std::string a = num(x) + ", -1.0, 0.25\n", b = num(x) + ", 3.0, 0.25\n";
  return "*TRIM\n6, " + std::to_string(part) + ", " + std::to_string(seed) + ", " + num(time) +
         ", 0.0, 0.0, 1.0, " + corner + "\n" + (reversed ? b + a : a + b);
}

constexpr double kDue = 1.0e-4;

class TrimCut : public BuildTest {
 protected:
  void build(const std::string& commands, bool with_block = false) {
    build_mesh(hexc_plate(4, 2, 1, {4.0, 2.0, 0.5}) + (with_block ? hexl_block() : "") + commands);
  }
  void build_mesh(const std::string& mesh) {
    if (built_) {
      TearDown();
      SetUp();
    }
    built_ = true;
    reset_result_database_for_tests();
    read_deck_text("*KEYWORD\n*TIME\n1e-3\n*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
                   "*PART\n\"plate\"\n1, 1\n*PART\n\"block\"\n2, 1\n" +
                   mesh + "*END\n");
    int32_t work_size = 0;
    build_model_stages(work_size);
  }
  bool built_ = false;
  static void cut_at(double t) {
    rg(kCurrentTime) = t;
    trimming_();
  }
  static std::vector<double> coords() {
    const double* x = db_view(slot::ip_node_coord).data();
    return {x, x + 3LL * ig(kNodeCount)};
  }
  static double x_of(int32_t node, int a) {
    return db_at(slot::ip_node_coord, 3LL * (node - 1) + a + 1);
  }
  // Column (0..3 along x) of hexc element e of the plate.
  static int column(int32_t e) { return (e - 1) % 4; }
  static double kept_volume() {
    double v = 0.0;
    for (int32_t e = 1; e <= solid_element_count(kHexc); ++e)
      if (element_fail_(e, kHexc) == 0) v += element_volume_(e, kHexc);
    return v;
  }
  // Nodes of the elements not failed.
  static std::vector<int32_t> kept_nodes() {
    std::vector<int32_t> nodes;
    for (int32_t e = 1; e <= solid_element_count(kHexc); ++e) {
      if (element_fail_(e, kHexc) != 0) continue;
      for (int k = 1; k <= 64; ++k) nodes.push_back(db_at(slot::ip_hexc_node, 64LL * (e - 1) + k));
    }
    return nodes;
  }
};

// A kept cut column (far corners on the plane, state carried), a failed one
// by the corner limit and one by the 0.4 D rule (their seed-side neighbours
// pulled onto the plane through the shared corners): the kept part ends on
// the plane in every case, with c/4 of the plate's volume.
TEST_F(TrimCut, StraightLineWithSeedCutsAlongThePlane) {
  const struct {
    double c;
    const char* corner;
    bool column_2_kept;
  } cases[] = {{2.7, "", true}, {2.7, "3", false}, {2.3, "", false}, {1.8, "", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.c << " limit '" << k.corner << "'");
    build(trim_line(1, 1, kDue, k.c, k.corner));
    const int cut_column = static_cast<int>(k.c);
    // The element volumes of the quadrature, the same rule before and after.
    const double plate = kept_volume();
    cut_at(2.0 * kDue);
    for (int32_t e = 1; e <= 8; ++e) {
      const bool kept = column(e) < cut_column || (column(e) == cut_column && k.column_2_kept);
      EXPECT_EQ(element_fail_(e, kHexc) == 0, kept) << "element " << e;
    }
    const double h = 1.0, tol = 1e-9 * h;
    for (const int32_t n : kept_nodes()) EXPECT_LE(x_of(n, 0), k.c + tol) << "node " << n;
    // Every projected node lies on the plane, at its y and z.
    int projected = 0;
    for (int32_t n = 1; n <= ig(kNodeCount); ++n) {
      if (db_at(slot::ip_trim_iproj, n) == 0) continue;
      ++projected;
      EXPECT_NEAR(x_of(n, 0), k.c, tol) << "node " << n;
    }
    // The corners of one grid plane of 2 x 1 elements, or of two.
    EXPECT_EQ(projected, k.column_2_kept ? 6 : 12);
    EXPECT_NEAR(kept_volume() / plate, k.c / 4.0, 1e-9);
    // The moved elements continue from the deformation gradient they had (the
    // identity): the move strains nothing.
    for (int32_t e = 1; e <= 8; ++e) {
      if (element_fail_(e, kHexc) != 0) continue;
      for (int32_t p = 1; p <= 64; p += 21) {
        std::array<double, 9> f{};
        compute_fmat_(e, kHexc, p, f, 1);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(f[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12);
      }
    }
    // The line has acted and does not act again.
    EXPECT_EQ(db_at(slot::ip_trim_rdata, kTrimTime), kTrimDone);
    const std::vector<double> after = coords();
    cut_at(3.0 * kDue);
    EXPECT_EQ(coords(), after);
  }
}

// The line acts in the first call whose time is strictly past its trim time.
TEST_F(TrimCut, NothingHappensUntilTheTimePassesTheTrimTime) {
  build(trim_line(1, 1, kDue, 2.7));
  const std::vector<double> before = coords();
  for (const double t : {0.0, 0.5 * kDue, kDue}) {
    cut_at(t);
    EXPECT_EQ(coords(), before) << t;
    EXPECT_FALSE(trim_line_due_()) << t;
  }
  rg(kCurrentTime) = std::nextafter(kDue, 1.0);
  EXPECT_TRUE(trim_line_due_());
  trimming_();
  EXPECT_NE(coords(), before);
  EXPECT_NE(element_fail_(4, kHexc), 0);
}

// Without a seed every crossed element fails with all its corners on the
// plane; nothing else fails, on either side, whichever way the points run.
TEST_F(TrimCut, WithoutSeedTheCrossedColumnGoes) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    build(trim_line(1, 0, kDue, 2.7, "", reversed));
    const double plate = kept_volume();
    cut_at(2.0 * kDue);
    for (int32_t e = 1; e <= 8; ++e) EXPECT_EQ(element_fail_(e, kHexc) != 0, column(e) == 2) << e;
    for (int32_t n = 1; n <= ig(kNodeCount); ++n)
      if (db_at(slot::ip_trim_iproj, n) != 0) EXPECT_NEAR(x_of(n, 0), 2.7, 1e-9);
    // Both neighbours reach the plane: 0..2.7 and 2.7..4 make the plate.
    EXPECT_NEAR(kept_volume() / plate, 1.0, 1e-9);
  }
}

// Lines that cut nothing: one segment along d (no cut surface), a single
// point with a seed (no segment). Everything stays connected to the seed.
TEST_F(TrimCut, DegenerateLinesCutNothing) {
  const std::string cases[] = {
      "*TRIM\n6, 1, 1, 1e-4, 0.0, 0.0, 1.0\n2.7, 1.0, 0.0\n2.7, 1.0, 3.0\n",
      "*TRIM\n6, 1, 1, 1e-4, 0.0, 0.0, 1.0\n2.7, 1.0, 0.0\n"};
  for (const std::string& line : cases) {
    build(line);
    const std::vector<double> before = coords();
    cut_at(2.0 * kDue);
    EXPECT_EQ(coords(), before);
    for (int32_t e = 1; e <= 8; ++e) EXPECT_EQ(element_fail_(e, kHexc), 0) << e;
  }
}

// A part of linear hexahedra: the seed search does not walk them, so a line
// with a seed fails them all; without a seed nothing changes. The plate
// (another part) is left alone.
TEST_F(TrimCut, LinearHexahedraAreOnlyRemoved) {
  for (const int32_t seed : {1, 0}) {
    SCOPED_TRACE(seed);
    build(trim_line(2, seed, kDue, 10.6), true);
    cut_at(2.0 * kDue);
    for (int32_t e = 1; e <= solid_element_count(kHexl); ++e)
      EXPECT_EQ(element_fail_(e, kHexl) != 0, seed != 0) << e;
    for (int32_t e = 1; e <= 8; ++e) EXPECT_EQ(element_fail_(e, kHexc), 0) << e;
  }
}

// Two lines due in the same call act in deck order, each once.
TEST_F(TrimCut, TwoLinesDueTogetherBothAct) {
  build(trim_line(1, 1, kDue, 3.7) + trim_line(1, 1, 0.5 * kDue, 2.7));
  const double plate = kept_volume();
  cut_at(2.0 * kDue);
  EXPECT_EQ(db_at(slot::ip_trim_rdata, kTrimTime), kTrimDone);
  EXPECT_EQ(db_at(slot::ip_trim_rdata, kTrimRecordWords + kTrimTime), kTrimDone);
  EXPECT_NEAR(kept_volume() / plate, 2.7 / 4.0, 1e-9);
  for (const int32_t n : kept_nodes()) EXPECT_LE(x_of(n, 0), 2.7 + 1e-9);
}

// A plate stretched uniformly (x = A X, F = A at every point) and stressed,
// then cut: every kept element continues from F = A, moved or not, and
// keeps its stress; the kept part ends on the plane.
TEST_F(TrimCut, APreDeformedPlateKeepsItsStateAcrossTheCut) {
  const double a[3] = {1.1, 0.95, 1.02};
  build(trim_line(1, 1, kDue, a[0] * 2.7));
  double* x = db_view(slot::ip_node_coord).data();
  for (int32_t n = 0; n < ig(kNodeCount); ++n)
    for (int c = 0; c < 3; ++c) x[3 * n + c] *= a[c];
  const ClassArrays& arrays = class_arrays(kHexc);
  double* fmat = db_view(arrays.fmat).data();
  double* stress = db_view(arrays.stress).data();
  const int64_t points = 64LL * solid_element_count(kHexc);
  for (int64_t q = 0; q < points; ++q) {
    for (int i = 0; i < 9; ++i) fmat[9 * q + i] = i % 4 == 0 ? a[i / 4] : 0.0;
    for (int i = 0; i < 6; ++i) stress[6 * q + i] = 1.0e8 * (i + 1);
  }
  const std::vector<double> stress_before(stress, stress + 6 * points);
  cut_at(2.0 * kDue);
  for (int32_t e = 1; e <= 8; ++e) EXPECT_EQ(element_fail_(e, kHexc) != 0, column(e) == 3) << e;
  for (const int32_t n : kept_nodes()) EXPECT_LE(x_of(n, 0), a[0] * 2.7 + 1e-9);
  const double* after = db_view(arrays.stress).data();
  EXPECT_EQ(std::vector<double>(after, after + 6 * points), stress_before);
  for (int32_t e = 1; e <= 8; ++e) {
    if (element_fail_(e, kHexc) != 0) continue;
    for (int32_t p = 1; p <= 64; ++p) {
      std::array<double, 9> f{};
      compute_fmat_(e, kHexc, p, f, 1);
      for (int i = 0; i < 9; ++i)
        ASSERT_NEAR(f[i], i % 4 == 0 ? a[i / 4] : 0.0, 1e-12) << e << " " << p << " " << i;
    }
  }
}

// One cubic prism on the unit triangle (0,0), (1,0), (0,1) times [0, 1],
// node j at its own parametric point.
std::string pric_unit() {
  std::ostringstream mesh;
  mesh << "*NODE\n";
  for (int32_t j = 1; j <= 40; ++j) {
    double pt[4] = {};
    solid_node_point_(kPric, j, pt);
    const solid_test::Vec3 u = solid_test::unit_position(kPric, pt);
    mesh << j << ", " << num(u[0]) << ", " << num(u[1]) << ", " << num(u[2]) << "\n";
  }
  mesh << "*ELEMENT_CPRISM\n1, 1\n";
  for (int32_t j = 1; j <= 40; ++j) mesh << j << (j % 10 == 0 ? "\n" : ", ");
  return mesh.str();
}

// A cubic prism (corners at x = 0 and x = 1) crossed by a line without a
// seed: failed, every corner on the plane, the higher-order nodes re-placed
// between them (all finite, within the element's old box).
TEST_F(TrimCut, CubicPrismCrossedWithoutSeedFails) {
  build_mesh(pric_unit() + "*TRIM\n6, 1, 0, 1e-4, 0.0, 0.0, 1.0\n0.4, -1.0, 0.5\n0.4, 2.0, 0.5\n");
  cut_at(2.0 * kDue);
  EXPECT_NE(element_fail_(1, kPric), 0);
  for (int32_t k = 1; k <= 6; ++k) {
    const int32_t n = db_at(slot::ip_pric_node, k);
    EXPECT_EQ(db_at(slot::ip_trim_iproj, n), 1) << k;
    EXPECT_NEAR(x_of(n, 0), 0.4, 1e-9) << k;
  }
  for (int32_t n = 1; n <= 40; ++n)
    for (int a = 0; a < 3; ++a) {
      EXPECT_TRUE(std::isfinite(x_of(n, a))) << n;
      EXPECT_GE(x_of(n, a), -1e-9) << n;
      EXPECT_LE(x_of(n, a), 1.0 + 1e-9) << n;
    }
}

// The same prism with a cubic hexahedron [-1, 0] x [0, 1]^2 on its face
// x = 0 (the seed must lie in a hexahedron), cut at x = 0.85 with the seed
// at the hexahedron's far corner: the prism's four corners at x = 0 are kept
// (0.85 beyond 0.4 D = 0.69, two corners beyond the surface within the limit
// of 4), so it stays with its two far corners moved onto the plane, inside
// its old faces, and no node beyond the plane.
TEST_F(TrimCut, CubicPrismCrossedWithSeedKeepsItsFarCornersOnThePlane) {
  const double c = 0.85, h = 1.0, tol = 1e-9 * h;
  std::vector<solid_test::Vec3> prism;
  for (int32_t j = 1; j <= 40; ++j) {
    double pt[4] = {};
    solid_node_point_(kPric, j, pt);
    prism.push_back(solid_test::unit_position(kPric, pt));
  }
  std::ostringstream nodes, hexc;
  hexc << "*ELEMENT_CHEX\n2, 1\n";
  int32_t next = 101, seed = 0;
  for (int32_t n = 1; n <= 64; ++n) {
    double pt[4] = {};
    solid_node_point_(kHexc, n, pt);
    solid_test::Vec3 x = solid_test::unit_position(kHexc, pt);
    x[0] -= 1.0;
    int32_t id = 0;
    for (int32_t j = 1; j <= 40 && id == 0; ++j)
      if (std::fabs(prism[j - 1][0] - x[0]) + std::fabs(prism[j - 1][1] - x[1]) +
              std::fabs(prism[j - 1][2] - x[2]) < 1e-12)
        id = j;
    if (id == 0) {
      id = next++;
      nodes << id << ", " << num(x[0]) << ", " << num(x[1]) << ", " << num(x[2]) << "\n";
    }
    if (x[0] == -1.0 && seed == 0) seed = id;
    hexc << id << (n % 10 == 0 || n == 64 ? "\n" : ", ");
  }
  ASSERT_EQ(next, 101 + 48);  // 16 nodes shared on the face x = 0
  build_mesh(pric_unit() + "*NODE\n" + nodes.str() + hexc.str() + "*TRIM\n6, 1, " +
             std::to_string(seed) + ", 1e-4, 0.0, 0.0, 1.0\n" + num(c) + ", -1.0, 0.5\n" + num(c) +
             ", 2.0, 0.5\n");
  const std::vector<double> before = coords();
  cut_at(2.0 * kDue);
  EXPECT_EQ(element_fail_(1, kPric), 0);
  int far = 0;
  for (int32_t k = 1; k <= 6; ++k) {
    const int32_t n = db_at(slot::ip_pric_node, k);
    const double x0 = before[3 * (n - 1)];
    SCOPED_TRACE(testing::Message() << "corner " << k << " at x = " << x0);
    if (x0 > 0.5) {
      ++far;
      EXPECT_EQ(db_at(slot::ip_trim_iproj, n), 1);
      EXPECT_NEAR(x_of(n, 0), c, tol);
      EXPECT_NEAR(x_of(n, 2), before[3 * (n - 1) + 2], tol);
    } else {
      EXPECT_EQ(db_at(slot::ip_trim_iproj, n), 0);
      for (int a = 0; a < 3; ++a) EXPECT_EQ(x_of(n, a), before[3 * (n - 1) + a]);
    }
  }
  EXPECT_EQ(far, 2);
  EXPECT_EQ(element_fail_(1, kHexc), 0);
  for (int32_t n = 1; n <= 40; ++n) {
    SCOPED_TRACE(n);
    for (int a = 0; a < 3; ++a) EXPECT_TRUE(std::isfinite(x_of(n, a)));
    EXPECT_LE(x_of(n, 0), c + tol);
    EXPECT_GE(x_of(n, 0), -tol);
    EXPECT_GE(x_of(n, 1), -tol);
    EXPECT_LE(x_of(n, 0) + x_of(n, 1), 1.0 + tol);
    EXPECT_GE(x_of(n, 2), -tol);
    EXPECT_LE(x_of(n, 2), 1.0 + tol);
  }
  EXPECT_GT(element_volume_(1, kPric), 0.0);
}

// An axial cut of the quarter cylinder shell at y = 1.7 (a straight line
// across x swept along z) keeps the crossed ring: its far corners go onto
// the plane, and its higher-order nodes on the inner and outer faces are
// pulled back onto the curved faces they came from instead of staying on
// the chords between the corners. The nodes of the old end y = 2 lean their
// normals towards it, yet every node of the new end stays on the plane; the
// element at z = 0, whose curved faces run almost along z, is pulled back
// like the others.
TEST_F(TrimCut, CutThroughACurvedShellKeepsTheNodesOnTheCylinder) {
  const double c = 1.7;
  build_mesh(hexc_quarter_shell() + "*TRIM\n6, 1, 1, 1e-4, 0.0, 0.0, 1.0\n-1.0, " + num(c) +
             ", 0.5\n2.0, " + num(c) + ", 0.5\n");
  const double whole = kept_volume();
  const std::vector<double> before = coords();
  const auto radius = [](const double* x) { return std::hypot(x[0], x[2]); };
  cut_at(2.0 * kDue);
  for (int32_t e = 1; e <= 16; ++e) EXPECT_EQ(element_fail_(e, kHexc), 0) << e;
  EXPECT_NEAR(kept_volume() / whole, c / 2.0, 1e-6);
  const double tol = 1e-6 * kShellRadius;
  int moved_on_faces = 0;
  // Elements 9-16 are the ring 1 <= y <= 2 that the plane crosses.
  for (int32_t e = 9; e <= 16; ++e)
    for (int32_t k = 1; k <= 64; ++k) {
      const int32_t n = db_at(slot::ip_hexc_node, 64LL * (e - 1) + k);
      const double* x0 = &before[3 * static_cast<size_t>(n - 1)];
      const double x[3] = {x_of(n, 0), x_of(n, 1), x_of(n, 2)};
      SCOPED_TRACE(testing::Message() << "element " << e << " node " << k);
      EXPECT_LE(x[1], c + 1e-9);
      if (db_at(slot::ip_trim_iproj, n) != 0) EXPECT_NEAR(x[1], c, 1e-9);
      const double r0 = radius(x0);
      for (const double face : {kShellRadius, kShellRadius + kShellThickness}) {
        if (std::fabs(r0 - face) > 1e-12) continue;
        EXPECT_NEAR(radius(x), face, tol);
        if (x[1] != x0[1]) ++moved_on_faces;
      }
    }
  // The check is not empty: nodes on the curved faces moved with the cut.
  EXPECT_GT(moved_on_faces, 0);
}

// One projected corner of a plate element moved along x in the bottom
// face: every node of the element ends on the trilinear map of its corners
// (edges at thirds, faces bilinear, the interior trilinear, the lines of
// direction 3 re-spaced); the pull-back onto the flat bottom face keeps them
// there. The other elements' positions are not touched.
TEST_F(TrimCut, OneProjectedCornerReplacesTheHigherOrderNodes) {
  build(trim_line(1, 1, 1.0, 2.7));
  TrimModel m = TrimModel::current();
  std::copy(m.coord, m.coord + 3LL * m.nodes, m.xproj);
  std::fill(m.iproj, m.iproj + m.nodes, 0);
  const int32_t e = 6, corner = m.hexc_nodes(e)[0];
  m.iproj[corner - 1] = 1;
  m.x(corner)[0] += 0.2;
  TrimScratch s;
  s.allocate(m.nodes, m.faces);
  const double d[3] = {0.0, 0.0, 1.0};
  const std::vector<double> before(m.xproj, m.xproj + 3LL * m.nodes);
  trim_adjust_internal_hexc_(e, d, m, s);
  double corners[8][3];
  for (int k = 0; k < 8; ++k)
    for (int a = 0; a < 3; ++a) corners[k][a] = m.x(m.hexc_nodes(e)[k])[a];
  const int sign[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                          {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  std::vector<bool> in_element(static_cast<size_t>(m.nodes) + 1, false);
  for (int32_t k = 1; k <= 64; ++k) {
    double pt[4] = {};
    solid_node_point_(kHexc, k, pt);
    double expected[3] = {0, 0, 0};
    for (int c = 0; c < 8; ++c) {
      const double w = (1 + sign[c][0] * pt[0]) * (1 + sign[c][1] * pt[1]) *
                       (1 + sign[c][2] * pt[2]) / 8.0;
      for (int a = 0; a < 3; ++a) expected[a] += w * corners[c][a];
    }
    const int32_t v = m.hexc_nodes(e)[k - 1];
    in_element[static_cast<size_t>(v)] = true;
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(m.x(v)[a], expected[a], 1e-9) << "node " << k;
  }
  for (int32_t v = 1; v <= m.nodes; ++v)
    if (!in_element[static_cast<size_t>(v)])
      for (int a = 0; a < 3; ++a) EXPECT_EQ(m.x(v)[a], before[3 * (v - 1) + a]) << v;
}

// ---- Repairs on hand-made corner sets ---------------------------------------------------

// One unit cube of corners 1-8 (the other 56 node slots unused) whose
// positions, projection flags and segments the cases set.
struct RepairCube {
  std::array<int32_t, 64> table{};
  std::vector<double> x = std::vector<double>(3 * 9, 0.0);
  std::vector<int32_t> iproj = std::vector<int32_t>(9, 0);
  TrimScratch s;
  TrimModel m;
  RepairCube() {
    const double c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                            {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int k = 0; k < 8; ++k) {
      table[static_cast<size_t>(k)] = k + 1;
      for (int a = 0; a < 3; ++a) x[3 * (k + 1) + a - 3] = c[k][a];
    }
    s.allocate(8, 0);
    m.nodes = 8;
    m.hexc = 1;
    m.hexc_node = table.data();
    m.xproj = x.data();
    m.iproj = iproj.data();
  }
  double* at(int32_t n) { return m.x(n); }
  void set_normal(int32_t n, std::array<double, 3> w) {
    for (int a = 0; a < 3; ++a) s.cut_normal[3 * static_cast<size_t>(n) + a] = w[a];
  }
};

// A line with a 90-degree kink at (1, 1): segment 3 along +x to the vertex,
// segment 4 along +y from it. Six corners projected; corners 5 and 6 carry
// no segment, so the chosen edge is the opposite of edge 5 (corners 5-6):
// edge 3 (corners 3, 4). Each slides onto the plane through the vertex
// normal to its own segment. Segments 3 and 5 repair only as first and last.
TEST(TrimRepairs, KinkCornersSlideOntoTheVertexPlanes) {
  const double points[] = {-2, 1, 0, -1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 2, 0, 1, 3, 0};
  const struct {
    int32_t seg_a, seg_b, first, last;
    bool moves;
  } cases[] = {{3, 4, 1, 6, true}, {3, 5, 1, 6, false}, {3, 5, 3, 6, true}};
  for (const auto& k : cases) {
    RepairCube c;
    TrimLineView line{points, k.first, k.last};
    for (int32_t n : {1, 2, 3, 4, 7, 8}) c.iproj[n - 1] = 1;
    // Corners 3 and 8 on segment a, the others on b; their cut normals differ.
    for (int32_t n : {1, 2, 3, 4, 7, 8}) {
      const bool on_a = n == 3 || n == 8;
      c.s.segment[n] = on_a ? k.seg_a : k.seg_b;
      c.set_normal(n, on_a ? std::array<double, 3>{0, 1, 0} : std::array<double, 3>{1, 0, 0});
    }
    c.at(3)[0] = 1.3;  // beyond the vertex along segment a (+x from Q3 = (0, 1))
    c.at(4)[1] = 0.6;
    const std::vector<double> before = c.x;
    trim_repair_kinks_(c.m, c.s, line);
    if (!k.moves) {
      EXPECT_EQ(c.x, before);
      continue;
    }
    if (k.seg_b == 4) {
      // Corner 3 on segment 3: onto x = 1 (the vertex Q4); corner 4 on
      // segment 4: onto y = 1.
      EXPECT_DOUBLE_EQ(c.at(3)[0], 1.0);
      EXPECT_DOUBLE_EQ(c.at(4)[1], 1.0);
    } else {
      // First and last: corner 3 (segment 3 = first) onto the plane through
      // Q3 normal to segment 3, corner 4 onto the one through Q6.
      EXPECT_DOUBLE_EQ(c.at(3)[0], 0.0);
      EXPECT_DOUBLE_EQ(c.at(4)[1], 3.0);
    }
    for (int32_t n : {1, 2, 5, 6, 7, 8})
      for (int a = 0; a < 3; ++a) EXPECT_EQ(c.at(n)[a], before[3 * (n - 1) + a]);
  }
}

// Cut normals that agree leave the element alone.
TEST(TrimRepairs, AgreeingCutNormalsNeedNoKinkRepair) {
  const double points[] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
  RepairCube c;
  for (int32_t n : {1, 2, 3, 4, 7, 8}) {
    c.iproj[n - 1] = 1;
    c.s.segment[n] = n < 4 ? 1 : 2;
    c.set_normal(n, {0, 1, 0});
  }
  const std::vector<double> before = c.x;
  trim_repair_kinks_(c.m, c.s, {points, 1, 3});
  EXPECT_EQ(c.x, before);
}

}  // namespace

namespace {

// A quadrilateral face p, a, b, q with a and b projected: the edge a-b turned
// back against p-a (g1) and along b-q (g2). A fold (g1 = -0.9, g2 = 0.7)
// collapses a-b to its midpoint; a turn that is no fold (g1 = -0.5) stays.
TEST(TrimRepairs, FoldedEdgeCollapsesToItsMidpoint) {
  for (const double g1 : {-0.9, -0.5}) {
    SCOPED_TRACE(g1);
    const double t = std::acos(g1), f = t + std::acos(0.7);
    std::vector<double> x = {0, 0, 0, 1, 0, 0};
    x.insert(x.end(), {1 + std::cos(t), std::sin(t), 0});
    x.insert(x.end(), {x[6] + std::cos(f), x[7] + std::sin(f), 0});
    std::vector<int32_t> iproj = {0, 1, 1, 0};
    const int32_t face[6] = {1, 2, 3, 4, 2, 0};
    const int32_t ccon1[5] = {1, 1, 1, 1, 1};
    TrimModel m;
    m.nodes = 4;
    m.faces = 1;
    m.face1 = face;
    m.ccon1 = ccon1;
    m.xproj = x.data();
    m.iproj = iproj.data();
    const std::vector<double> before = x;
    const double d[3] = {0, 0, 1};
    trim_repair_folds_(m, d);
    if (g1 > -0.8) {
      EXPECT_EQ(x, before);
      continue;
    }
    for (int a = 0; a < 3; ++a) {
      const double mid = 0.5 * (before[3 + a] + before[6 + a]);
      EXPECT_EQ(x[3 + a], mid);
      EXPECT_EQ(x[6 + a], mid);
      EXPECT_EQ(x[a], before[a]);
      EXPECT_EQ(x[9 + a], before[9 + a]);
    }
  }
}

}  // namespace
