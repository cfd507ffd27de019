// The contact set-up of a cycle on the device path, with the polygon and
// contact modules on one host device: only the face pressures without
// contact triangles, the largest node speed and its cap, the double buffers
// by cycle parity, the change flag as the preparation sees it (before this
// cycle's activity update) and the upload of this cycle's penetration
// limits and curvature.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "cycle_fixture.h"
#include "gpu/gpu_api_test_support.h"
#include "gpu/kestrom_solver.h"
#include "gpu_entry.h"

namespace {

const std::string kContact = "*CONTACT\n1\n6, 1, 6, 2, 0.0, 1.0e9\n";

std::string two_cubes() {
  ContactDeck d;
  d.part(1, 1).part(2, 1);
  d.hexahedron(1, {0.0, 0.0, 0.0}, {0.1, 0.1, 0.1});
  d.hexahedron(2, {0.0, 0.0, 0.1001}, {0.1, 0.1, 0.1});
  d.add(kContact);
  return d.str();
}

// ---- The largest node speed ---------------------------------------------------------------

struct SpeedCase {
  std::string name;
  std::vector<double> velocity;  // three per node
  std::vector<int32_t> free, ext;
  double cap, expected;
};

class NodeSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(NodeSpeed, NonFreeExteriorNodesUnderTheCap) {
  const SpeedCase& c = GetParam();
  double speed = -1.0;
  compute_max_node_velocity_(c.velocity, speed, c.free, c.ext);
  speed = capped_node_speed_(speed, c.cap);
  if (std::isnan(c.expected))
    EXPECT_TRUE(std::isnan(speed));
  else
    EXPECT_DOUBLE_EQ(speed, c.expected);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Setup, NodeSpeed,
    ::testing::Values(
        // Node 1 free, node 2 interior, node 3 the one that counts (3-4-0).
        SpeedCase{"OnlyNonFreeExteriorNodesCount",
                  {9, 9, 9, 8, 8, 8, 3, 4, 0},
                  {1, 0, 0},
                  {1, 0, 1},
                  0.0,
                  5.0},
        SpeedCase{"NoCountingNodeGivesZero", {9, 9, 9, 8, 8, 8}, {1, 0}, {1, 0}, 0.0, 0.0},
        SpeedCase{"CapZeroPassesTheSpeed", {0, 0, 7}, {0}, {1}, 0.0, 7.0},
        SpeedCase{"CapBelowPassesTheCap", {0, 0, 7}, {0}, {1}, 2.5, 2.5},
        SpeedCase{"CapAbovePassesTheSpeed", {0, 0, 7}, {0}, {1}, 20.0, 7.0},
        SpeedCase{"NanSpeedPassesTheCap", {kNaN, 0, 0}, {0}, {1}, 2.5, 2.5}),
    [](const auto& info) { return info.param.name; });

// ---- The set-up with the modules ----------------------------------------------------------

class DeviceSetup : public ContactCycleTest {
 protected:
  void SetUp() override {
    ContactCycleTest::SetUp();
    gpu_test::reset_layer(1);
    folder_ = std::filesystem::temp_directory_path() /
              ("kestrom_device_setup_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    gpu_destroy_();
    gpu_test::reset_layer(1);
    setGPUFilePath("");
    std::filesystem::remove_all(folder_);
    ContactCycleTest::TearDown();
  }
  void build_on_device() {
    build_model(two_cubes(), 0.0, 1e-6, [] { ig(kGpuContact) = 1; });
    std::array<int32_t, 70> table;
    table.fill(-1);
    const std::string prefix = folder_.string() + "/";
    std::vector<char> folder(prefix.begin(), prefix.end());
    folder.push_back('\0');
    const std::vector<char> version = {'1', '\0'};
    gpu_create_(ig(kNodeCount), version, folder, 1, -1, 0, table, 0, 0, 0, 1);
    create_gpu_modules_();
    ASSERT_NE(kestrom_solver, nullptr);
    ASSERT_NE(kestrom_solver->polygonCopy(0), nullptr);
  }
  // One cycle's contact set-up and search on the device path, then the
  // clock and counter advanced; the search flag of triangle_setup_.
  int32_t device_cycle(int32_t* flag_out = nullptr) {
    gpu_set_init_coord_();
    int32_t flag = 0;
    double bound = 0.0;
    triangle_setup_(flag, bound);
    if (flag_out != nullptr) *flag_out = flag;
    changed_ = ig(kContactRebuild);
    csup_gpu_setup_(flag, bound);
    gpu_contact_sync_();
    ig(kRunCycleCounter) += 1;
    rg(kCurrentTime) += rg(kTimeStep);
    return flag;
  }
  static void poison(slot::R buffer) {
    for (double& v : db_view(buffer).span()) v = 12345.0;
  }
  static bool untouched(slot::R buffer) {
    for (double v : db_view(buffer).span())
      if (v != 12345.0) return false;
    return true;
  }
  std::filesystem::path folder_;
  int32_t changed_ = 0;  // the change flag as triangle_setup_ left it
};

// With contact definitions but no contact triangles only the face pressures
// are cleared: the two results and the buffers are left.
TEST_F(DeviceSetup, NoTrianglesOnlyClearsTheFacePressures) {
  build_model(two_cubes());
  ig(kContactTriangleCount) = 0;
  for (float& p : db_view(slot::ip_face_pressure).span()) p = 3.0f;
  poison(slot::ip_csup_xf);
  int32_t flag = 7;
  double bound = 2.5;
  const double clock = clock_seconds(kClockContactSetup);
  triangle_setup_(flag, bound);
  EXPECT_EQ(flag, 7);
  EXPECT_EQ(bound, 2.5);
  EXPECT_EQ(clock_seconds(kClockContactSetup), clock);
  for (int64_t f = 0; f < ig(kFaceCount); ++f) EXPECT_EQ(db_view(slot::ip_face_pressure)[f], 0.0f);
  EXPECT_TRUE(untouched(slot::ip_csup_xf));
}

// Cycle 0 writes ip_csup_xc and ip_csup_xf (and, at the start, the previous
// slots too); cycle 1 writes ip_csup_xc0 and ip_csup_xf0 and leaves the
// other pair as cycle 0 left it.
TEST_F(DeviceSetup, BuffersAlternateByCycleParity) {
  build_on_device();
  poison(slot::ip_csup_xc);
  poison(slot::ip_csup_xf);
  for (float& d : db_view(slot::ip_csup_dmin).span()) d = 5.0f;
  device_cycle();
  // Every point's countdown is cleared: on the device path every point is
  // near in every cycle.
  for (int64_t j = 0; j < ig(kContactPointCount); ++j)
    ASSERT_EQ(db_view(slot::ip_csup_dmin)[2 * j], 0.0f) << j;
  EXPECT_FALSE(untouched(slot::ip_csup_xc));
  EXPECT_FALSE(untouched(slot::ip_csup_xf));
  const std::vector<double> xc(db_view(slot::ip_csup_xc).begin(), db_view(slot::ip_csup_xc).end());
  const std::vector<double> xf(db_view(slot::ip_csup_xf).begin(), db_view(slot::ip_csup_xf).end());
  poison(slot::ip_csup_xc0);
  poison(slot::ip_csup_xf0);
  move(9, 16, {0.0, 0.0, -1e-5});
  device_cycle();
  EXPECT_FALSE(untouched(slot::ip_csup_xc0));
  EXPECT_FALSE(untouched(slot::ip_csup_xf0));
  EXPECT_EQ(std::vector<double>(db_view(slot::ip_csup_xc).begin(), db_view(slot::ip_csup_xc).end()),
            xc);
  EXPECT_EQ(std::vector<double>(db_view(slot::ip_csup_xf).begin(), db_view(slot::ip_csup_xf).end()),
            xf);
  // The upper block's points of this cycle sit 1e-5 below those of cycle 0.
  const int64_t points = ig(kContactPointCount);
  int64_t lowered = 0;
  for (int64_t k = 0; k < points; ++k)
    if (std::fabs(db_view(slot::ip_csup_xc0)[3 * k + 2] - (xc[3 * k + 2] - 1e-5)) < 1e-12)
      ++lowered;
  EXPECT_EQ(lowered, points / 2);
}

// The preparation reads the change flag before the activity update of the
// same cycle: a triangle that this cycle's update switches back on sets the
// flag, but the preparation asks for no search; a flag set before the
// set-up makes it ask. The upload carries this cycle's penetration limits
// and curvature.
TEST_F(DeviceSetup, PreparationSeesTheFlagBeforeTheActivityUpdate) {
  build_on_device();
  set_velocity(9, 16, {0.0, 0.0, -1.0});
  EXPECT_EQ(device_cycle(), 1);  // the first cycle searches
  const Poly* polygons = kestrom_solver->polygonCopy(0);
  const int64_t triangles = ig(kContactTriangleCount);
  std::vector<float> pene(triangles), crv(2 * triangles);
  __copyArrayDtoH(triangles, sizeof(float), const_cast<Poly*>(polygons)->getPenetration(),
                  pene.data(), "src/test", __LINE__);
  __copyArrayDtoH(triangles, sizeof(float2), const_cast<Poly*>(polygons)->getCurvature(),
                  crv.data(), "src/test", __LINE__);
  for (int64_t t = 0; t < triangles; ++t) {
    EXPECT_EQ(pene[t], db_view(slot::ip_csup_gpu_pene)[t]) << t;
    EXPECT_EQ(crv[2 * t], db_view(slot::ip_csup_gpu_crv)[2 * t]) << t;
  }
  EXPECT_GT(*std::max_element(pene.begin(), pene.end()), 0.0f);  // raised at the start time

  // Nodes at rest: the budget of the first search lasts.
  set_velocity(9, 16, {0.0, 0.0, 0.0});
  hold();
  db_view(slot::ip_csup_active)[0] = 0;
  db_view(slot::ip_csup_dens)[0] = 0.0f;
  ig(kContactRebuild) = 0;
  int32_t flag = -1;
  device_cycle(&flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(changed_, 1);
  EXPECT_EQ(db_view(slot::ip_csup_active)[0], 1);
  hold();
  ig(kContactRebuild) = 1;
  device_cycle(&flag);
  EXPECT_EQ(flag, 1);
}

}  // namespace
