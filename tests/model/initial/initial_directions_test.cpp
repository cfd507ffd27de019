// Material frames of the points: the corner interpolation against linear
// fields on elements of every class, the texture frame (a, b, a x b), the
// vector command's frame, the wrap frame on a tube and the smoothing step.
#include <array>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "model/build/build_test_support.h"
#include "database.h"
#include "database/access_mesh.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "initial_states.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "shape_functions.h"

namespace {

using Vec3 = std::array<double, 3>;

// ---- Corner interpolation of a linear field --------------------------------------------

// Six linear fields of position.
std::array<double, 6> field(const Vec3& x) {
  std::array<double, 6> f{};
  for (int j = 0; j < 6; ++j)
    f[static_cast<size_t>(j)] = 1.0 + (0.3 + j) * x[0] - (0.2 + 0.5 * j) * x[1] + (0.7 - j) * x[2];
  return f;
}

struct InterpolationCase {
  int32_t cls;
  double tolerance;
};
class CornerInterpolation : public AccessMesh,
                            public testing::WithParamInterface<InterpolationCase> {};

// One element of the class on an affine image of its reference shape; its
// nodes carry the linear fields. At every integration point the corner
// interpolation equals the fields at the point's position (xi_coord_).
TEST_P(CornerInterpolation, ReproducesLinearFields) {
  const int32_t cls = GetParam().cls;
  const double a[3][3] = {{2.0, 0.3, -0.1}, {0.2, 1.5, 0.4}, {-0.3, 0.1, 1.2}};
  std::vector<int32_t> list;
  for (int32_t k = 1; k <= kClassNodes[cls]; ++k) {
    double pt[4] = {0, 0, 0, 0};
    solid_node_point_(cls, k, pt);
    // Three independent linear parametric coordinates of the family.
    const double g[3] = {pt[0], pt[1], is_prism(cls) ? pt[3] : pt[2]};
    Vec3 x{};
    for (int i = 0; i < 3; ++i) x[i] = 0.5 * i + a[i][0] * g[0] + a[i][1] * g[1] + a[i][2] * g[2];
    list.push_back(node(k, x[0], x[1], x[2]));
  }
  const int32_t m = material(1, 1, 1000.0);
  part(1, m);
  const int32_t e = element(cls, 1, 1, list);
  build();
  std::vector<double> table;
  for (const auto& n : nodes_) {
    const auto f = field({n.x[0], n.x[1], n.x[2]});
    table.insert(table.end(), f.begin(), f.end());
  }
  std::array<int32_t, kMaxElementNodes> nodes{};
  element_nodes_(e, cls, nodes);
  const std::span<const int32_t> corners(nodes.data(), static_cast<size_t>(kClassCorners[cls]));
  for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
    std::array<double, 4> xi{};
    solid_integration_point_(cls, p, xi.data());
    std::array<double, 3> x{};
    xi_coord_(e, cls, xi, x);
    const auto expected = field({x[0], x[1], x[2]});
    std::array<double, 6> got{};
    interpolate_corner_values_(cls, p, corners, table, got);
    for (size_t j = 0; j < 6; ++j)
      EXPECT_NEAR(got[j], expected[j], GetParam().tolerance * (1.0 + std::abs(expected[j])))
          << "class " << cls << " point " << p;
  }
}
INSTANTIATE_TEST_SUITE_P(
    Classes, CornerInterpolation,
    testing::Values(InterpolationCase{kTetl, 1e-12}, InterpolationCase{kHexl, 1e-12},
                    InterpolationCase{kTetq, 1e-12}, InterpolationCase{kHexq, 1e-12},
                    // tetc and pric tabulate points whose coordinates fall
                    // short of a sum of 1 by 1e-5 and 1e-7.
                    InterpolationCase{kTetc, 1e-4}, InterpolationCase{kHexc, 1e-12},
                    InterpolationCase{kPril, 1e-12}, InterpolationCase{kPriq, 1e-12},
                    InterpolationCase{kPric, 1e-6}));

// The point positions of the interpolation are the element family's own.
TEST(InterpolationPoints, HexqAndHexcUseTheSinglePrecisionAbscissae) {
  double pt[4];
  solid_integration_point_(kHexq, 7, pt);
  EXPECT_EQ(pt[0], static_cast<double>(0.7746f));
  solid_integration_point_(kHexc, 7, pt);
  EXPECT_EQ(pt[0], static_cast<double>(0.8611f));
}

// ---- Smoothing step ----------------------------------------------------------------------

// Three neighbours: two with the global frame, one turned 30 degrees about z
// with e1 and e2 reversed. The reversed vectors are turned back before the
// frames are summed: e1 along (2 + cos 30, sin 30, 0), e3 = z.
TEST(SmoothedFrame, AveragesNeighbourFramesWithTheirSignsAligned) {
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  const std::array<double, 9> f1{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const std::array<double, 9> f2{-c, -s, 0, s, -c, 0, 0, 0, 1};
  const std::array<double, 9>* near[3] = {&f1, &f1, &f2};
  const auto f = smoothed_frame_(near);
  const double l = std::hypot(2 + c, s);
  EXPECT_NEAR(f[0], (2 + c) / l, 1e-12);
  EXPECT_NEAR(f[1], s / l, 1e-12);
  EXPECT_NEAR(f[2], 0.0, 1e-12);
  // The sign of the reference e2 (an eigenvector) is free: e3 = +-z.
  EXPECT_NEAR(std::abs(f[8]), 1.0, 1e-12);
  EXPECT_NEAR(f[0] * f[3] + f[1] * f[4] + f[2] * f[5], 0.0, 1e-12);
}
TEST(SmoothedFrame, NoNeighboursGiveTheZeroFrame) {
  const auto f = smoothed_frame_({});
  for (double v : f) EXPECT_EQ(v, 0.0);
}

// ---- Whole builds ------------------------------------------------------------------------

using InitialFrames = BuildTest;

std::string steel_block(int32_t n, const std::string& extra) {
  std::string deck = hexl_block_deck(n);
  deck.replace(deck.find("1, 0\n*NODE"), 4, "1, 1");
  deck.insert(deck.rfind("*END"), "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n" + extra);
  return deck;
}

// The elastic model has no texture slots: the tests lend it variables 1..9.
struct LentTexture {
  LentTexture() { location_of_texture_[0] = 1; }
  ~LentTexture() { location_of_texture_[0] = 0; }
};

std::array<double, 9> point_frame(int32_t e, int32_t p) {
  std::array<double, 9> f{};
  for (int32_t k = 1; k <= 9; ++k)
    get_history_variable_(e, kHexl, p, k, f[static_cast<size_t>(k - 1)]);
  return f;
}

// Uniform node values a, b: every point gets (a, b, a x b), not normalised;
// seven of eight corners given leave the element alone; a repeated card wins.
TEST_F(InitialFrames, TextureFromNodeValues) {
  std::string cards = "*INITIAL_STATE_TEXTURE\n";
  for (int32_t id = 1; id <= 27; ++id) {
    if (id == 27) continue;  // corner of element 8 only
    cards += std::to_string(id) + ", 9.0, 9.0, 9.0, 9.0, 9.0, 9.0\n";
  }
  for (int32_t id = 1; id <= 26; ++id)
    cards += std::to_string(id) + ", 2.0, 0.0, 0.0, 0.0, 3.0, 0.0\n";
  read_deck_text(steel_block(2, cards));
  run_build_to_initial_states();
  const LentTexture lent;
  init_state_texture_();
  for (int32_t e = 1; e <= 8; ++e)
    for (int32_t p = 1; p <= 8; ++p) {
      const auto f = point_frame(e, p);
      const std::array<double, 9> expected =
          e == 8 ? std::array<double, 9>{} : std::array<double, 9>{2, 0, 0, 0, 3, 0, 0, 0, 6};
      for (size_t k = 0; k < 9; ++k)
        EXPECT_NEAR(f[k], expected[k], 1e-12) << e << " " << p << " " << k;
    }
}

// A linear node field a = (1, 0, 0) on the bottom, (0, 1, 0) on the top of a
// unit hexahedron: a point between has a shorter vector, not normalised.
TEST_F(InitialFrames, TextureIsNotNormalised) {
  std::string cards = "*INITIAL_STATE_TEXTURE\n";
  for (int32_t id = 1; id <= 8; ++id)
    cards += std::to_string(id) + (id <= 4 ? ", 1.0, 0.0, 0.0" : ", 0.0, 1.0, 0.0") +
             ", 0.0, 0.0, 1.0\n";
  read_deck_text(steel_block(1, cards));
  run_build_to_initial_states();
  const LentTexture lent;
  init_state_texture_();
  const double g = 0.57735026918962584;
  const double low = (1 + g) / 2, high = (1 - g) / 2;  // weights of the bottom at zeta = -g
  const auto f = point_frame(1, 1);
  EXPECT_NEAR(f[0], low, 1e-5);
  EXPECT_NEAR(f[1], high, 1e-5);
  EXPECT_LT(f[0] * f[0] + f[1] * f[1], 1.0);
}

// Vector x = (1, 1, 0), y = (0, 0, 2): e1 along x, e3 along x x y, e2 =
// e3 x e1; with echo 1.0 one "(i8,6f10.5)" line per element.
TEST_F(InitialFrames, VectorCommandFrameAndEcho) {
  read_deck_text(steel_block(2,
                             "*INITIAL_MATERIAL_DIRECTION_VECTOR\n\"v\"\n"
                             "7, 6, 1\n1.0, 1.0, 0.0, 0.0, 0.0, 2.0, 0.0, 1.0\n"));
  run_build_to_initial_states();
  const LentTexture lent;
  init_mat_direction_();
  const double r = std::sqrt(0.5);
  const std::array<double, 9> expected{r, r, 0, 0, 0, 1, r, -r, 0};
  for (int32_t e = 1; e <= 8; ++e)
    for (int32_t p = 1; p <= 8; ++p) {
      const auto f = point_frame(e, p);
      for (size_t k = 0; k < 9; ++k) EXPECT_NEAR(f[k], expected[k], 1e-15) << e << " " << p;
    }
  std::ifstream side(output_folder_prefix() + "material_direction.out");
  std::string line;
  int lines = 0;
  while (std::getline(side, line)) {
    EXPECT_TRUE(
        std::regex_match(line, std::regex("       [1-8]   0\\.70711   0\\.70711   0\\.00000  [ "
                                          "-]0\\.00000   0\\.00000   1\\.00000")))
        << line;
    ++lines;
  }
  EXPECT_EQ(lines, 8);
}

// Parallel x and y give no frame: the points keep their values and the echo
// counts the elements.
TEST_F(InitialFrames, ParallelVectorsWriteNoFrame) {
  read_deck_text(steel_block(1,
                             "*INITIAL_MATERIAL_DIRECTION_VECTOR\n\"v\"\n"
                             "7, 6, 1\n1.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0\n"));
  run_build_to_initial_states();
  const LentTexture lent;
  for (int32_t p = 1; p <= 8; ++p) store_history_variable_(1, kHexl, p, 1, 0.5);
  init_mat_direction_();
  for (int32_t p = 1; p <= 8; ++p) {
    const auto f = point_frame(1, p);
    EXPECT_EQ(f[0], 0.5);
    for (size_t k = 1; k < 9; ++k) EXPECT_EQ(f[k], 0.0);
  }
}

// A tube of 12 x 2 linear hexahedra (radii 1 and 1.2, axis z, length 2) with
// every face given a wall thickness. Wrap about the z axis with 30 degrees:
// e3 is the outward normal of the outer face (the larger of the two faces
// parallel to the axis), e1 the axis turned 30 degrees towards e2, which
// runs round the tube.
std::string tube(const std::string& extra) {
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"tube\"\n1, 1\n*NODE\n";
  constexpr int kRound = 12;
  const auto id = [](int i, int r, int k) { return 1 + (i % kRound) + kRound * (r + 2 * k); };
  for (int k = 0; k <= 2; ++k)
    for (int r = 0; r <= 1; ++r)
      for (int i = 0; i < kRound; ++i) {
        const double phi = 2 * M_PI * i / kRound, radius = r == 0 ? 1.0 : 1.2;
        d.precision(17);
        d << id(i, r, k) << ", " << radius * std::cos(phi) << ", " << radius * std::sin(phi) << ", "
          << k << ".0\n";
      }
  d << "*ELEMENT_SOLID\n";
  int e = 1;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < kRound; ++i)
      d << e++ << ", 1, " << id(i, 0, k) << ", " << id(i, 1, k) << ", " << id(i + 1, 1, k) << ", "
        << id(i + 1, 0, k) << ", " << id(i, 0, k + 1) << ", " << id(i, 1, k + 1) << ", "
        << id(i + 1, 1, k + 1) << ", " << id(i + 1, 0, k + 1) << "\n";
  d << "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n" << extra << "*END\n";
  return d.str();
}

TEST_F(InitialFrames, WrapFrameOnATube) {
  read_deck_text(
      tube("*INITIAL_MATERIAL_DIRECTION_WRAP\n\"wrap\"\n3, 6, 1\n"
           "0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 30.0, 0.0\n"));
  run_build_to_initial_states();
  for (int32_t g = 1; g <= ig(kFaceCount); ++g) db_at(slot::ip_face_thickness, g) = 0.01f;
  const LentTexture lent;
  init_mat_direction_();
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  for (int32_t e = 1; e <= 24; ++e) {
    std::array<double, 3> centre{};
    element_center_(e, kHexl, centre);
    const double phi = std::atan2(centre[1], centre[0]);
    const Vec3 radial{std::cos(phi), std::sin(phi), 0.0};
    const Vec3 round{-std::sin(phi), std::cos(phi), 0.0};
    const Vec3 axis{0.0, 0.0, 1.0};
    const auto f = point_frame(e, 1);
    // e2 = e3 x e1 = radial x axis = -round.
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(f[6 + i], radial[i], 1e-12) << e;
      EXPECT_NEAR(f[i], c * axis[i] - s * round[i], 1e-12) << e;
      EXPECT_NEAR(f[3 + i], -c * round[i] - s * axis[i], 1e-12) << e;
    }
  }
}

// A path of two branches on both sides of a unit hexahedron (centre y = 0.5):
// along x at y = -1 (distance 1.5) and along z at y = 3.5 (distance 3). The
// tangents blend by distance, X = (2/3) x + (1/3) z; the face search takes a
// face normal to y, so e1 = X. With the far branch on the same side only the
// nearest counts.
struct PathCase {
  const char* second_branch;
  std::array<double, 3> e1;
};
class PathDirection : public BuildTest, public testing::WithParamInterface<PathCase> {};

TEST_P(PathDirection, BlendsTheBranchesOnBothSides) {
  const std::string path =
      std::string("*PATH\n5\n-10.0, -1.0, 0.5\n10.0, -1.0, 0.5\n1.0e11, 0.0, 0.0\n") +
      GetParam().second_branch;
  read_deck_text(
      steel_block(1, path + "*INITIAL_MATERIAL_DIRECTION_PATH\n\"p\"\n4, 6, 1, 5\n0.0\n"));
  run_build_to_initial_states();
  for (int32_t g = 1; g <= ig(kFaceCount); ++g) db_at(slot::ip_face_thickness, g) = 0.01f;
  const LentTexture lent;
  init_mat_direction_();
  const auto f = point_frame(1, 1);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(f[i], GetParam().e1[i], 1e-12) << i;
  EXPECT_NEAR(std::abs(f[7]), 1.0, 1e-12);  // e3 along y
}
INSTANTIATE_TEST_SUITE_P(
    Branches, PathDirection,
    testing::Values(PathCase{"0.5, 3.5, -10.0\n0.5, 3.5, 10.0\n",
                             {2.0 / std::sqrt(5.0), 0.0, 1.0 / std::sqrt(5.0)}},
                    PathCase{"0.5, -4.0, -10.0\n0.5, -4.0, 10.0\n", {1.0, 0.0, 0.0}}));

}  // namespace
