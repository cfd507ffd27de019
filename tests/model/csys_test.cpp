// Local coordinate systems: frames from two directions, the angular velocity
// of the motion curves, the store lookups and the point transforms.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "coordinate_systems.h"
#include "model/sets/sets_test_support.h"

namespace {

struct FrameCase {
  const char* name;
  std::array<double, 3> a, b;
  std::array<double, 3> x, y, z;
  int32_t directions;
  bool degenerate;
};

constexpr double r = 0.70710678118654752;
const double q = 1.0 / std::sqrt(26.0);

class CsysFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(CsysFrame, AxesFromTwoDirections) {
  const FrameCase& c = GetParam();
  const ::CsysFrame f = csys_frame_from_directions(c.a.data(), c.b.data());
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(f.x[i], c.x[static_cast<size_t>(i)], 1e-12) << c.name << " x " << i;
    EXPECT_NEAR(f.y[i], c.y[static_cast<size_t>(i)], 1e-12) << c.name << " y " << i;
    EXPECT_NEAR(f.z[i], c.z[static_cast<size_t>(i)], 1e-12) << c.name << " z " << i;
  }
  EXPECT_EQ(f.directions, c.directions) << c.name;
  EXPECT_EQ(f.degenerate, c.degenerate) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CsysFrame,
    ::testing::Values(
        FrameCase{"none", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, false},
        FrameCase{"first_z", {0, 0, 2}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 1, false},
        FrameCase{"first_x", {3, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, false},
        FrameCase{"first_y", {0, -2, 0}, {0, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, 1, false},
        // Ties between the largest components go to x, then y.
        FrameCase{"tie_xy", {1, 1, 0}, {0, 0, 0}, {r, r, 0}, {-r, r, 0}, {0, 0, 1}, 1, false},
        // Without a first direction: x-axis along x, and b_y := 1 in the second.
        FrameCase{"second_only",
                  {0, 0, 0},
                  {0, 0, 5},
                  {1, 0, 0},
                  {0, q, 5 * q},
                  {0, -5 * q, q},
                  0,
                  false},
        FrameCase{"both", {1, 1, 0}, {0, 1, 0}, {r, r, 0}, {-r, r, 0}, {0, 0, 1}, 2, false},
        FrameCase{"skew", {0, 0, 1}, {1, 0, 1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 2, false},
        FrameCase{"parallel", {1, 1, 0}, {2, 2, 0}, {r, r, 0}, {0, 0, 0}, {0, 0, 0}, 2, true},
        FrameCase{"opposite", {0, 1, 0}, {0, -3, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A frame turned by omega dt about z: ohmz = sin(omega dt) / dt, the other
// components 0.
TEST(CsysMotion, AngularVelocityOfATurn) {
  for (const double dt : {1e-3, 1e-4, 0.05}) {
    const double omega = 7.0, t = omega * dt, c = std::cos(t), s = std::sin(t);
    const double before[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double after[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    double w[3];
    csys_angular_velocity(before, after, dt, w);
    EXPECT_NEAR(w[0], 0.0, 1e-12);
    EXPECT_NEAR(w[1], 0.0, 1e-12);
    EXPECT_NEAR(w[2], std::sin(omega * dt) / dt, 1e-12 * omega);
  }
  // About x: ohmx.
  const double dt = 0.01, t = 2.0 * dt, c = std::cos(t), s = std::sin(t);
  const double before[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double after[9] = {1, 0, 0, 0, c, s, 0, -s, c};
  double w[3];
  csys_angular_velocity(before, after, dt, w);
  EXPECT_NEAR(w[0], std::sin(t) / dt, 1e-12);
  EXPECT_NEAR(w[1], 0.0, 1e-12);
  EXPECT_NEAR(w[2], 0.0, 1e-12);
}

class CsysStore : public SetsMesh {
 protected:
  // Two systems: ID 4 at the global axes, ID 9 at origin o turned 90 degrees
  // about z and moving with velocity (1, 2, 3).
  void two_systems() {
    db_expand(slot::ip_csys_idat, 2 * kCsysIntWords);
    db_expand(slot::ip_csys_rdat, 2 * kCsysRealWords);
    ig(kCoordinateSystemCount) = 2;
    db_at(slot::ip_csys_idat, 1) = 4;
    db_at(slot::ip_csys_idat, kCsysIntWords + 1) = 9;
    db_at(slot::ip_csys_idat, kCsysIntWords + 2) = kCsysNode;
    const double first[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double second[17] = {1, 2, 3, 0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1, 2, 3};
    for (int k = 0; k < 12; ++k) db_at(slot::ip_csys_rdat, k + 1) = first[k];
    for (int k = 0; k < 17; ++k) db_at(slot::ip_csys_rdat, kCsysRealWords + k + 1) = second[k];
  }
};

TEST_F(CsysStore, DataByIdAndIndex) {
  two_systems();
  int32_t type = 0;
  std::array<double, 3> o{}, x{}, y{}, z{}, v{};
  get_csys_data_(9, 1, kKeywordLoadCentrifugal, type, o, x, y, z, v);
  EXPECT_EQ(type, kCsysNode);
  EXPECT_EQ(o, (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(y, (std::array<double, 3>{-1, 0, 0}));
  EXPECT_EQ(v, (std::array<double, 3>{1, 2, 3}));
  get_csys_data_(1, 2, 0, type, o, x, y, z, v);
  EXPECT_EQ(type, kCsysFixed);
  EXPECT_EQ(x, (std::array<double, 3>{1, 0, 0}));
}

// Quiet lookup of an unknown ID: type -1 and a zero frame.
TEST_F(CsysStore, UnknownIdQuiet) {
  two_systems();
  int32_t type = 0;
  std::array<double, 3> o{1, 1, 1}, x{1, 1, 1}, y{1, 1, 1}, z{1, 1, 1}, v{1, 1, 1};
  get_csys_data_(77, 1, 0, type, o, x, y, z, v);
  EXPECT_EQ(type, -1);
  for (const auto* a : {&o, &x, &y, &z, &v}) EXPECT_EQ(*a, (std::array<double, 3>{0, 0, 0}));
}

TEST_F(CsysStore, UnknownIdWithKeywordStops) {
  two_systems();
  auto lookup = [] {
    int32_t type = 0;
    std::array<double, 3> o{}, x{}, y{}, z{}, v{};
    get_csys_data_(77, 1, kKeywordLoadCentrifugal, type, o, x, y, z, v);
  };
  EXPECT_EXIT(lookup(), ::testing::ExitedWithCode(1), "");
}

TEST_F(CsysStore, TransformRoundTrip) {
  two_systems();
  const std::array<double, 3> p{4, -1, 2};
  std::array<double, 3> local{}, back{};
  csys_transform_coordinate_(p, local, 0, 1);
  EXPECT_EQ(local, p);
  csys_transform_coordinate_(p, local, 2, 1);
  // p - o = (3, -3, -1): along x' = (0, 1, 0) is -3, along y' = (-1, 0, 0) is -3.
  EXPECT_NEAR(local[0], -3.0, 1e-14);
  EXPECT_NEAR(local[1], -3.0, 1e-14);
  EXPECT_NEAR(local[2], -1.0, 1e-14);
  csys_transform_coordinate_(local, back, 2, 0);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(back[static_cast<size_t>(i)], p[static_cast<size_t>(i)], 1e-14);
}

}  // namespace

namespace {

// A Lagrangian system (type 5) written into the keyword store as the reader
// leaves it: ID, part, curve switch, type, transform; origin and directions.
class CsysLagrangian : public SetsMesh {
 protected:
  void lagrangian(int32_t id, std::array<double, 3> o, int32_t part = 0) {
    const std::vector<int32_t> ints{id, part, 0, kCsysLagrangian, 0};
    const std::vector<double> reals{o[0], o[1], o[2], 1, 0, 0, 0, 1, 0};
    db_append(db_sub(slot::ip_ikey, kKeywordCoordinateSystem), ints);
    db_append(db_sub(slot::ip_rkey, kKeywordCoordinateSystem), reals);
    db_append(db_sub(slot::ip_ckey, kKeywordCoordinateSystem), blank_padded("material", 160));
    keyword_record_length(kPoolI, kKeywordCoordinateSystem) = 5;
    keyword_record_length(kPoolR, kKeywordCoordinateSystem) = 9;
    keyword_record_length(kPoolC, kKeywordCoordinateSystem) = 160;
    ++keyword_command_count(kKeywordCoordinateSystem);
    ig(kCoordinateSystemCount) = keyword_command_count(kKeywordCoordinateSystem);
  }
  void set_up_systems() {
    db_expand(slot::ip_csys_idat, kCsysIntWords * ig(kCoordinateSystemCount));
    db_expand(slot::ip_csys_rdat, kCsysRealWords * ig(kCoordinateSystemCount));
    for (int mode = 1; mode <= 4; ++mode) init_csys_(mode);
  }
};

// An origin on the face shared by the two cubes (measure 0 in both) takes
// the first in class and index order; the frame then follows the material.
TEST_F(CsysLagrangian, SharedFaceTakesTheFirstElementAndMovesWithIt) {
  build_standard_mesh();
  lagrangian(3, {1.0, 0.5, 0.5});
  set_up_systems();
  EXPECT_EQ(db_at(slot::ip_csys_idat, 8), 1);
  EXPECT_EQ(db_at(slot::ip_csys_idat, 9), kHexl);
  // Translate the whole mesh by (0, 0, 2) and turn it 90 degrees about z.
  double* x = db_view(slot::ip_node_coord).data();
  for (int32_t n = 0; n < ig(kNodeCount); ++n) {
    const double px = x[3 * n], py = x[3 * n + 1];
    x[3 * n] = -py;
    x[3 * n + 1] = px;
    x[3 * n + 2] += 2.0;
  }
  update_csys_(1);
  int32_t type = 0;
  std::array<double, 3> o{}, ex{}, ey{}, ez{}, v{};
  get_csys_data_(3, 1, kKeywordLoadCentrifugal, type, o, ex, ey, ez, v);
  EXPECT_EQ(type, kCsysLagrangian);
  EXPECT_NEAR(o[0], -0.5, 1e-9);
  EXPECT_NEAR(o[1], 1.0, 1e-9);
  EXPECT_NEAR(o[2], 2.5, 1e-9);
  EXPECT_NEAR(ex[1], 1.0, 1e-6);
  EXPECT_NEAR(ey[0], -1.0, 1e-6);
  EXPECT_NEAR(ez[2], 1.0, 1e-6);
}

TEST_F(CsysLagrangian, OriginOutsideTheMeshStops) {
  build_standard_mesh();
  lagrangian(3, {10.0, 0.5, 0.5});
  EXPECT_STOP_SAYING(set_up_systems(), "The coordinate system origin is not inside an element");
}

TEST_F(CsysLagrangian, UnknownPartStops) {
  build_standard_mesh();
  lagrangian(3, {0.5, 0.5, 0.5}, 44);
  EXPECT_STOP_SAYING(set_up_systems(), "Invalid part ID");
}

}  // namespace
