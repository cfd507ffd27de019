// Symmetry planes on a block of hexahedra read from a deck: plane codes of
// surface nodes, snapped positions, face flags, tolerances and the faults.
#include <cmath>
#include <string>

#include "keyword_ids.h"
#include "loads.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"

namespace {

// A 2 x 2 x 2 block of unit hexahedra (0..2 on every axis) with the command.
std::string block_with(const std::string& command) {
  std::string text = hexl_block_deck(2);
  text.resize(text.size() - std::string("*END\n").size());
  return text + command + "*END\n";
}

class Symmetry : public BuildTest {
 protected:
  static int32_t node_at(double x, double y, double z) {
    for (int32_t k = 1; k <= ig(kNodeCount); ++k) {
      const double* p = &db_at(slot::ip_node_coord, 3LL * (k - 1) + 1);
      if (std::abs(p[0] - x) < 0.01 && std::abs(p[1] - y) < 0.01 && std::abs(p[2] - z) < 0.01) return k;
    }
    return 0;
  }
  static int32_t code(int32_t k) { return db_at(slot::ip_symm_plane_node, k); }
  static int32_t count_code(int32_t c) {
    int32_t n = 0;
    for (int32_t k = 1; k <= ig(kNodeCount); ++k) n += code(k) == c;
    return n;
  }
  // The node and face tables the set-up reads, as the topology phases
  // leave them: the grid coordinates, exterior flags of the block's surface
  // and the four faces of the x = 0 side.
  void build(const std::string& command) {
    build_deck(block_with(command));
    const int32_t n = 27;
    ensure_array(slot::ip_node_ini_coord, 3 * n);
    ensure_array(slot::ip_node_ext, n);
    for (int32_t k = 0; k < 27; ++k) {
      const int32_t g[3] = {k % 3, (k / 3) % 3, k / 9};
      bool surface = false;
      for (int c = 0; c < 3; ++c) {
        db_at(slot::ip_node_coord, 3LL * k + c + 1) = g[c];
        db_at(slot::ip_node_ini_coord, 3LL * k + c + 1) = g[c];
        surface = surface || g[c] != 1;
      }
      db_at(slot::ip_node_ext, k + 1) = surface ? 1 : 0;
      if (node_u2i_(k + 1, 0) == 0) db_at(slot::ip_node_u2i, k + 1) = k + 1;
    }
    auto id = [](int i, int j, int k) { return 1 + i + 3 * (j + 3 * k); };
    ig(kFaceCount) = 4;
    ensure_array(slot::ip_face_1, 24);
    ensure_array(slot::ip_face_4, 5);
    ensure_array(slot::ip_symm_plane_face, 4);
    int32_t f = 0;
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < 2; ++j, ++f) {
        const int32_t nodes[6] = {id(0, j, k), id(0, j + 1, k), id(0, j + 1, k + 1), id(0, j, k + 1), 2, 0};
        for (int w = 0; w < 6; ++w) db_at(slot::ip_face_1, 6LL * f + w + 1) = nodes[w];
      }
    for (int w = 1; w <= 5; ++w) db_at(slot::ip_face_4, w) = 1;
    ensure_array(slot::ip_symm_plane_dir, 18);
    ensure_array(slot::ip_symm_plane_coord, 9);
    ensure_array(slot::ip_symm_plane_node, n);
    rerun();
  }
  // Runs the set-up again on the current coordinates.
  static void rerun() {
    for (int32_t k = 1; k <= ig(kNodeCount); ++k) db_at(slot::ip_symm_plane_node, k) = 0;
    init_symmetry_();
  }
};
using SymmetryDeathTest = Symmetry;

}  // namespace

// Plane x = 0: the nine surface nodes there get code 1; the interior node
// does not exist on the plane; faces in the plane are flagged.
TEST_F(Symmetry, CartesianPlaneXMarksItsSurfaceNodes) {
  build("*BC_SYMMETRY\n1\n");
  EXPECT_EQ(ig(kSymmetryPlaneFirst), 1);
  EXPECT_EQ(ig(kSymmetryPlaneFirst + 1), 0);
  EXPECT_EQ(count_code(1), 9);
  EXPECT_EQ(code(node_at(0, 1, 1)), 1);
  EXPECT_EQ(code(node_at(1, 1, 1)), 0);
  int32_t flagged = 0;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) flagged += db_at(slot::ip_symm_plane_face, f);
  EXPECT_EQ(flagged, 4);
  EXPECT_NEAR(rg(kSymmetryTolerance), 2e-6, 1e-18);  // 1e-6 x the 2-long box
  EXPECT_EQ(db_at(slot::ip_symm_plane_dir, 1), 1.0);
}

// Codes 5 and 6 name planes (2, 3) and (1, 3); edges of two planes get the
// line codes and the corner all three.
TEST_F(Symmetry, PlaneCodesOfEdgesAndCorners) {
  struct Case {
    int32_t cartesian;
    int32_t flags[3];
  };
  const Case cases[] = {{5, {0, 1, 1}}, {6, {1, 0, 1}}, {7, {1, 1, 1}}};
  for (const Case& c : cases) {
    SetUp();
    build("*BC_SYMMETRY\n" + std::to_string(c.cartesian) + "\n");
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ig(kSymmetryPlaneFirst + k), c.flags[k]) << c.cartesian;
    if (c.cartesian == 7) {
      EXPECT_EQ(code(node_at(0, 0, 0)), 7);
      EXPECT_EQ(code(node_at(0, 0, 1)), 4);
      EXPECT_EQ(code(node_at(0, 1, 0)), 6);
      EXPECT_EQ(code(node_at(1, 0, 0)), 5);
      // Line directions: N1 x N2 = z, N2 x N3 = x, N3 x N1 = y.
      EXPECT_EQ(db_at(slot::ip_symm_plane_dir, 12), 1.0);
      EXPECT_EQ(db_at(slot::ip_symm_plane_dir, 13), 1.0);
      EXPECT_EQ(db_at(slot::ip_symm_plane_dir, 17), 1.0);
    }
    TearDown();
  }
}

// A node at exactly the tolerance lies on plane 1 but not on planes 2 or 3;
// every node a plane took stays snapped onto it, in both coordinate arrays.
TEST_F(Symmetry, ToleranceEdgeAndSnappedPositions) {
  build("*BC_SYMMETRY\n7, 0, 0, 0, 0.25\n");
  const int32_t a = node_at(0, 1, 1), b = node_at(1, 0, 1);
  db_at(slot::ip_node_coord, 3LL * (a - 1) + 1) = 0.25;
  db_at(slot::ip_node_coord, 3LL * (b - 1) + 2) = 0.25;
  const int32_t c = node_at(1, 1, 0);
  db_at(slot::ip_node_coord, 3LL * (c - 1) + 3) = 0.125;
  rerun();
  EXPECT_EQ(code(a), 1);
  EXPECT_EQ(db_at(slot::ip_node_coord, 3LL * (a - 1) + 1), 0.0);
  EXPECT_EQ(db_at(slot::ip_node_ini_coord, 3LL * (a - 1) + 1), 0.0);
  EXPECT_EQ(code(b), 0);
  EXPECT_EQ(code(c), 3);
  EXPECT_EQ(db_at(slot::ip_node_coord, 3LL * (c - 1) + 3), 0.0);
  EXPECT_EQ(db_at(slot::ip_node_ini_coord, 3LL * (c - 1) + 3), 0.0);
}

// Cartesian planes together with coordinate system 1 are an input error:
// no plane is defined, the run goes on to the end of the input checks.
TEST_F(Symmetry, CartesianWithCoordinateSystemIsAnInputError) {
  build("*BC_SYMMETRY\n1, 3\n");
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ig(kSymmetryPlaneFirst + k), 0);
  EXPECT_NE(ig(kInputErrorFlag), 0);
  EXPECT_EQ(count_code(1), 0);
}

TEST_F(SymmetryDeathTest, FaultsStop) {
  EXPECT_STOP_SAYING(build("*BC_SYMMETRY\n8\n"),
                     "Invalid combination of symmetry plane definitions");
  EXPECT_STOP_SAYING(build("*BC_SYMMETRY\n0, 999\n"), "Invalid coordinate system ID");
}
