// Sheet forming: the node stacks of every class, the forming directions the
// set-up finds, and the sheet thickness and thinning of flat sheets under
// known homogeneous deformations.
#include "mesh/forming/sheet_forming.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "model/build/build_test_support.h"
#include "shape_functions.h"

namespace {

// ---- Node stacks ----------------------------------------------------------------------

struct StackClass {
  int32_t cls, stacks, length;
};
constexpr StackClass kStackClasses[] = {{kHexl, 4, 2}, {kHexq, 9, 3}, {kHexc, 16, 4},
                                        {kPril, 3, 2}, {kPriq, 6, 3}, {kPric, 10, 4}};

// The nodes of one stack in their order through the sheet.
std::vector<int32_t> stack_nodes(const std::array<int32_t, 64>& rows, int32_t s) {
  std::vector<int32_t> out;
  for (int32_t j = 0; j < 4; ++j)
    if (rows[4 * s + j] != 0) out.push_back(rows[4 * s + j]);
  return out;
}

// Every stack direction of every class holds each local node once; along a
// stack one parametric coordinate runs monotonically between the same two
// values for every stack (the faces 2d - 1 and 2d, prisms 4 and 5) while
// the others stay put; the first nodes of the linear classes are the face's
// corners.
TEST(ThicknessStacks, EveryNodeOnceFromFaceToFace) {
  for (const StackClass& c : kStackClasses) {
    EXPECT_EQ(forming_stack_count(c.cls), c.stacks) << c.cls;
    const int32_t nn = kClassNodes[c.cls];
    std::array<int32_t, 64> local{};
    for (int32_t k = 0; k < nn; ++k) local[static_cast<size_t>(k)] = k + 1;
    for (int32_t d = 1; d <= (is_hexahedron(c.cls) ? 3 : 1); ++d) {
      std::array<int32_t, 64> rows{};
      element_thickness_node_(c.cls, d, local, rows);
      std::multiset<int32_t> seen;
      double first_value = 0, last_value = 0;
      int32_t axis = -1;
      for (int32_t s = 0; s < 16; ++s) {
        const std::vector<int32_t> nodes = stack_nodes(rows, s);
        if (s >= c.stacks) {
          EXPECT_TRUE(nodes.empty()) << c.cls << " " << d << " " << s;
          continue;
        }
        ASSERT_EQ(static_cast<int32_t>(nodes.size()), c.length) << c.cls << " " << d << " " << s;
        // Slot 3 is the empty one of a quadratic stack.
        if (c.length == 3) EXPECT_EQ(rows[4 * s + 2], 0);
        if (c.length == 2) EXPECT_EQ(rows[4 * s + 1] + rows[4 * s + 2], 0);
        seen.insert(nodes.begin(), nodes.end());
        std::vector<std::array<double, 4>> pts(nodes.size());
        for (size_t k = 0; k < nodes.size(); ++k) solid_node_point_(c.cls, nodes[k], pts[k].data());
        std::vector<int32_t> varying;
        for (int32_t i = 0; i < 4; ++i)
          if (std::fabs(pts.front()[i] - pts.back()[i]) > 1e-12) varying.push_back(i);
        // Prisms measure along zeta; hexahedra along one of their axes.
        ASSERT_EQ(varying.size(), 1u) << c.cls << " " << d << " " << s;
        if (axis < 0) {
          axis = varying[0];
          first_value = pts.front()[axis];
          last_value = pts.back()[axis];
        }
        EXPECT_EQ(varying[0], axis) << c.cls << " " << d << " " << s;
        EXPECT_NEAR(pts.front()[axis], first_value, 1e-12);
        EXPECT_NEAR(pts.back()[axis], last_value, 1e-12);
        for (size_t k = 1; k < pts.size(); ++k) {
          for (int32_t i = 0; i < 4; ++i)
            if (i != axis) EXPECT_NEAR(pts[k][i], pts[0][i], 1e-12) << c.cls << " " << d;
          EXPECT_GT((pts[k][axis] - pts[k - 1][axis]) * (last_value - first_value), 0.0);
        }
      }
      EXPECT_EQ(static_cast<int32_t>(seen.size()), nn);
      for (int32_t k = 1; k <= nn; ++k)
        EXPECT_EQ(seen.count(k), 1u) << c.cls << " " << d << " " << k;
      // The first nodes lie on the face 2d - 1 (prisms: 4), the last on 2d (5).
      const int32_t fa = is_hexahedron(c.cls) ? 2 * d - 1 : 4, fb = fa + 1;
      std::set<int32_t> corners_a, corners_b, firsts, lasts;
      for (int32_t k = 1; k <= 4; ++k) {
        if (local_face_corner(c.cls, fa, k) != 0) corners_a.insert(local_face_corner(c.cls, fa, k));
        if (local_face_corner(c.cls, fb, k) != 0) corners_b.insert(local_face_corner(c.cls, fb, k));
      }
      for (int32_t s = 0; s < c.stacks; ++s) {
        const std::vector<int32_t> nodes = stack_nodes(rows, s);
        if (corners_a.count(nodes.front()) != 0) EXPECT_EQ(corners_b.count(nodes.back()), 1u);
        if (nodes.front() <= (is_hexahedron(c.cls) ? 8 : 6)) firsts.insert(nodes.front());
        if (nodes.back() <= (is_hexahedron(c.cls) ? 8 : 6)) lasts.insert(nodes.back());
      }
      EXPECT_EQ(firsts, corners_a) << c.cls << " " << d;
      EXPECT_EQ(lasts, corners_b) << c.cls << " " << d;
    }
  }
}

TEST(ThicknessStacks, TetrahedraAndOtherCodesGiveNoStacks) {
  std::array<int32_t, 64> local{}, rows{};
  for (int32_t k = 0; k < 64; ++k) local[static_cast<size_t>(k)] = k + 1;
  for (const int32_t cls : {kTetl, kTetq, kTetc, 100, 0}) {
    rows.fill(7);
    element_thickness_node_(cls, 1, local, rows);
    for (const int32_t v : rows) EXPECT_EQ(v, 0) << cls;
  }
}

// ---- Sheets -----------------------------------------------------------------------------

// A sheet of nx x ny cells of size a in the plane and layers of the given
// thicknesses (each layer its own part when `parts`), as hexahedra or as
// prisms (each cell split in two), raised to `order` by CHANGE_P-ORDER.
struct Sheet {
  int nx = 2, ny = 2;
  double a = 1.0;
  std::vector<double> layers{0.3};
  bool parts = false, prisms = false;
  int order = 1;
  int second_material = 1;  // material of the second part
  std::string extra;

  std::string deck() const {
    std::ostringstream d;
    d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, "
         "0.3\n";
    const int nparts = parts ? static_cast<int>(layers.size()) : 1;
    for (int p = 1; p <= nparts; ++p)
      d << "*PART\n\"layer " << p << "\"\n" << p << ", " << (p == 2 ? second_material : 1) << "\n";
    d << "*OUTPUT_FORMING\n1\n*NODE\n";
    const auto id = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
    double z = 0.0;
    for (size_t k = 0; k <= layers.size(); ++k) {
      for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
          d << id(i, j, static_cast<int>(k)) << ", " << a * i << ", " << a * j << ", " << z << "\n";
      if (k < layers.size()) z += layers[k];
    }
    d << (prisms ? "*ELEMENT_LPRISM\n" : "*ELEMENT_SOLID\n");
    int e = 1;
    for (size_t k = 0; k < layers.size(); ++k) {
      const int part = parts ? static_cast<int>(k) + 1 : 1, kk = static_cast<int>(k);
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
          const int b00 = id(i, j, kk), b10 = id(i + 1, j, kk), b11 = id(i + 1, j + 1, kk),
                    b01 = id(i, j + 1, kk);
          const int t00 = id(i, j, kk + 1), t10 = id(i + 1, j, kk + 1),
                    t11 = id(i + 1, j + 1, kk + 1), t01 = id(i, j + 1, kk + 1);
          if (prisms) {
            // Bottom triangle (1, 2, 5), the nodes above them 4, 3, 6.
            for (const auto& tri : {std::array<int, 6>{b00, b11, b10, t00, t11, t10},
                                    std::array<int, 6>{b00, b01, b11, t00, t01, t11}})
              d << e++ << ", " << part << ", " << tri[0] << ", " << tri[1] << ", " << tri[4] << ", "
                << tri[3] << ", " << tri[2] << ", " << tri[2] << ", " << tri[5] << ", " << tri[5]
                << "\n";
          } else {
            d << e++ << ", " << part << ", " << b00 << ", " << b10 << ", " << b11 << ", " << b01
              << ", " << t00 << ", " << t10 << ", " << t11 << ", " << t01 << "\n";
          }
        }
    }
    if (order > 1)
      for (int p = 1; p <= nparts; ++p)
        d << "*CHANGE_P-ORDER\n6, " << p << ", " << order << ", 0\n";
    d << extra << "*END\n";
    return d.str();
  }
};

class SheetForming : public BuildTest {
 protected:
  void build(const Sheet& sheet) {
    read_deck_text(sheet.deck());
    BuildState state;
    run_build_to_particles(state);
  }
  static int64_t nodes() { return ig(kNodeCount); }
  static float thickness(int32_t n) { return db_at(slot::ip_forming_thick, n); }
  static float initial(int32_t n) { return db_at(slot::ip_forming_thick, nodes() + n); }
  static float thinning(int32_t n) { return db_at(slot::ip_forming_thick, 2 * nodes() + n); }
  static double z(int32_t n) { return db_at(slot::ip_node_coord, 3LL * n); }
  static int32_t direction(int32_t cls, int32_t e) {
    switch (cls) {
      case kHexl:
        return db_at(slot::ip_hexl_forming_dir, e);
      case kHexq:
        return db_at(slot::ip_hexq_forming_dir, e);
      case kHexc:
        return db_at(slot::ip_hexc_forming_dir, e);
      case kPril:
        return db_at(slot::ip_pril_forming_dir, e);
      case kPriq:
        return db_at(slot::ip_priq_forming_dir, e);
      default:
        return db_at(slot::ip_pric_forming_dir, e);
    }
  }
  // Maps every node (x, y, z) to (fx x, fy y, fz z).
  static void stretch(double fx, double fy, double fz) {
    for (int64_t n = 1; n <= nodes(); ++n) {
      db_at(slot::ip_node_coord, 3 * n - 2) *= fx;
      db_at(slot::ip_node_coord, 3 * n - 1) *= fy;
      db_at(slot::ip_node_coord, 3 * n) *= fz;
    }
  }
};

struct SheetClass {
  const char* name;
  int32_t cls;
  bool prisms;
  int order;
};
class SheetOfClass : public SheetForming, public testing::WithParamInterface<SheetClass> {};

// A flat sheet of thickness t: every element spans it (direction 3 for the
// hexahedra, 1 for the prisms), every node reads T = T0 = t and R = 0 at
// the build; squashed uniformly to s t, T = s t and R = (1 - s) 100;
// stretched in plane strain by 1.2 at constant volume, R = 16.67 %.
TEST_P(SheetOfClass, FlatSheetSquashedAndStretched) {
  const SheetClass& c = GetParam();
  constexpr double t = 0.3, s = 0.8, lambda = 1.2;
  Sheet sheet;
  sheet.prisms = c.prisms;
  sheet.order = c.order;
  build(sheet);
  const int32_t count = ig(kSolidCountFirst + c.cls - 1);
  ASSERT_EQ(count, c.prisms ? 8 : 4);
  for (int32_t e = 1; e <= count; ++e) EXPECT_EQ(direction(c.cls, e), c.prisms ? 1 : 3) << e;
  for (int32_t n = 1; n <= nodes(); ++n) {
    EXPECT_NEAR(thickness(n), t, 1e-6 * t) << n;
    EXPECT_EQ(initial(n), thickness(n)) << n;
    EXPECT_EQ(thinning(n), 0.0f) << n;
  }
  stretch(1.0, 1.0, s);
  compute_sheet_thickness_(0);
  for (int32_t n = 1; n <= nodes(); ++n) {
    EXPECT_NEAR(thickness(n), s * t, 1e-6 * t) << n;
    EXPECT_NEAR(initial(n), t, 1e-6 * t) << n;
    EXPECT_NEAR(thinning(n), (1.0 - s) * 100.0, 1e-6 * 20.0) << n;
  }
  stretch(lambda, 1.0, 1.0 / (s * lambda));
  compute_sheet_thickness_(0);
  for (int32_t n = 1; n <= nodes(); ++n) {
    EXPECT_NEAR(thickness(n), t / lambda, 1e-6 * t) << n;
    EXPECT_NEAR(thinning(n), (1.0 - 1.0 / lambda) * 100.0, 1e-4) << n;
  }
}
INSTANTIATE_TEST_SUITE_P(
    Classes, SheetOfClass,
    testing::Values(SheetClass{"hexl", kHexl, false, 1}, SheetClass{"hexq", kHexq, false, 2},
                    SheetClass{"hexc", kHexc, false, 3}, SheetClass{"pril", kPril, true, 1},
                    SheetClass{"priq", kPriq, true, 2}, SheetClass{"pric", kPric, true, 3}),
    [](const testing::TestParamInfo<SheetClass>& i) { return std::string(i.param.name); });

// One element: every face pair qualifies; the smallest centre distance wins
// and at equal distances the higher direction.
TEST_F(SheetForming, OneElementSmallestPairHigherOnTies) {
  struct Case {
    double a, t;
    int32_t d;
  };
  for (const Case& c :
       {Case{1.0, 0.3, 3}, Case{1.0, 1.0, 3}, Case{0.2, 1.0, 2}, Case{0.4, 0.4, 3}}) {
    Sheet sheet;
    sheet.nx = sheet.ny = 1;
    sheet.a = c.a;
    sheet.layers = {c.t};
    build(sheet);
    EXPECT_EQ(direction(kHexl, 1), c.d) << c.a << " " << c.t;
    TearDown();
    SetUp();
  }
}

// Two layers in one part: the inner faces are shared within the part and no
// element spans the sheet. In two parts the inner faces lie against another
// part: each layer is measured, and the shared nodes keep the value of the
// later elements (the upper layer).
TEST_F(SheetForming, TwoLayersInOneAndInTwoParts) {
  Sheet sheet;
  sheet.layers = {0.2, 0.3};
  build(sheet);
  for (int32_t e = 1; e <= 8; ++e) EXPECT_EQ(direction(kHexl, e), 0) << e;
  for (int32_t n = 1; n <= nodes(); ++n) EXPECT_EQ(thickness(n), 0.0f) << n;
  TearDown();
  SetUp();
  sheet.parts = true;
  build(sheet);
  for (int32_t e = 1; e <= 8; ++e) EXPECT_EQ(direction(kHexl, e), 3) << e;
  for (int32_t n = 1; n <= nodes(); ++n)
    EXPECT_NEAR(thickness(n), z(n) < 0.1 ? 0.2 : 0.3, 1e-7) << n;
}

// The nodes of a rigid body are marked, the others not.
TEST_F(SheetForming, RigidBodyNodesMarked) {
  Sheet sheet;
  sheet.layers = {0.2, 0.3};
  sheet.parts = true;
  sheet.second_material = 2;
  sheet.extra = "*MAT_RIGID\n\"rigid\"\n2, 7850.0, 2.1e11, 0.3\n";
  build(sheet);
  ASSERT_EQ(ig(kRigidBodyCount), 1);
  for (int32_t n = 1; n <= nodes(); ++n)
    EXPECT_EQ(db_at(slot::ip_forming_rigid, n), z(n) > 0.1 ? 1 : 0) << n;
}

// INITIAL_THICKNESS keeps T0 (a later record for a node wins), so R at the
// build is (1 - T / T0) 100; a node that turns free reads 0 from then on; a
// failed element no longer measures its nodes.
TEST_F(SheetForming, InitialThicknessFreeNodesAndFailedElements) {
  Sheet sheet;
  sheet.extra = "*INITIAL_THICKNESS\n1, 0.5\n2, 0.6\n1, 0.4\n";
  build(sheet);
  EXPECT_FLOAT_EQ(initial(1), 0.4f);
  EXPECT_FLOAT_EQ(initial(2), 0.6f);
  EXPECT_NEAR(thinning(1), 25.0, 1e-4);
  EXPECT_NEAR(thinning(2), 50.0, 1e-4);
  EXPECT_EQ(thinning(3), 0.0f);
  db_at(slot::ip_node_free, 5) = 1;
  compute_sheet_thickness_(0);
  EXPECT_EQ(thickness(5), 0.0f);
  EXPECT_EQ(initial(5), 0.0f);
  EXPECT_EQ(thinning(5), 0.0f);
  db_at(slot::ip_node_free, 5) = 0;
  compute_sheet_thickness_(0);
  EXPECT_EQ(initial(5), 0.0f);
  EXPECT_EQ(thinning(5), 0.0f);
  // Element 1 alone holds the corner nodes 1 (bottom) and 10 (top).
  set_element_failure_(1, kHexl, 1);
  compute_sheet_thickness_(0);
  EXPECT_EQ(thickness(1), 0.0f);
  EXPECT_EQ(thickness(10), 0.0f);
  EXPECT_NEAR(thickness(2), 0.3, 1e-7);
}

// A wavy, sheared cubic sheet: the thicknesses are the same bits at one and
// at four threads.
TEST_F(SheetForming, SameResultForAnyThreadCount) {
  Sheet sheet;
  sheet.nx = 4;
  sheet.ny = 3;
  sheet.order = 3;
  build(sheet);
  for (int64_t n = 1; n <= nodes(); ++n) {
    const double x = db_at(slot::ip_node_coord, 3 * n - 2),
                 y = db_at(slot::ip_node_coord, 3 * n - 1);
    db_at(slot::ip_node_coord, 3 * n) += 0.1 * std::sin(1.3 * x + 0.7 * y) + 0.05 * x;
    db_at(slot::ip_node_coord, 3 * n - 2) += 0.02 * std::cos(2.1 * y * x);
  }
  const int threads = omp_get_max_threads();
  std::vector<std::vector<float>> results;
  for (const int k : {1, 4}) {
    omp_set_num_threads(k);
    compute_sheet_thickness_(0);
    const float* t = &db_at(slot::ip_forming_thick, 1);
    results.emplace_back(t, t + 3 * nodes());
  }
  omp_set_num_threads(threads);
  EXPECT_EQ(results[0], results[1]);
  EXPECT_GT(*std::max_element(results[0].begin(), results[0].begin() + nodes()), 0.2f);
}

}  // namespace
