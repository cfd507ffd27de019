// The compiled user-material library through the solver's entry routines,
// on the test libraries of fixtures/user_elastic.c: the state-variable
// declaration, the routines of each user number, each type's own history
// exchange, the failure texts, and the elastic law along uniaxial strain,
// simple shear, hydrostatic compression and a rigid rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "globals.h"
#include "material_layout.h"
#include "materials/material_test_support.h"
#include "model/build/build_placeholders.h"
#include "scripting/user_material_library.h"
#include "scripting_entry.h"
#include "scripting/elastic_paths.h"

namespace {

constexpr double kLambda = 1.2e11;
constexpr double kMu = 8.0e10;

// Declares the layout once per process, as the model build does.
void open_library(const char* path) {
  ig(kUserMaterialLibrary) = 1;
  mat_user_create_(path);
  std::array<int32_t, 500> curves{};
  const int first = kFirstCompiledUserType - 1;
  mat_user_ssv_("mat_user_set_state_variables", {number_of_state_variables_ + first, 10},
                {location_of_texture_ + first, 10}, {location_of_temperature_ + first, 10},
                curves);
  EXPECT_EQ(curves[4 * kUserMaterialFlags + 2], 7);
}

std::vector<double> props(double lambda = kLambda, double mu = kMu, double failing = 0.0) {
  std::vector<double> p(200, 0.0);
  p[6] = lambda;
  p[7] = mu;
  p[8] = failing;
  return p;
}

// One stress call of routine `name` on a point.
struct Point {
  double strain[6] = {}, deps[6] = {}, stress[6] = {}, fmat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1},
         umat[6] = {};
  std::vector<double> hist = std::vector<double>(4, 0.0);
};
void calc(const char* name, Point& p, const std::vector<double>& r, double* stiff,
          int32_t& failed, int32_t point = 1) {
  int32_t erosion = 0;
  mat_user_calc_(name, p.strain, p.deps, p.stress, p.fmat, p.umat, failed, erosion,
                 p.hist.data(), r.data(), stiff, 1, point, 2, 1e-6, 0.0);
}

class UserMaterialLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::fill(std::begin(number_of_state_variables_), std::end(number_of_state_variables_), 0);
    open_library(KESTROM_USER_ELASTIC);
  }
};

TEST_F(UserMaterialLibrary, DeclaresTheHistoryLayout) {
  EXPECT_EQ(number_of_state_variables_[9], 3);
  EXPECT_EQ(number_of_state_variables_[10], 1);
  ASSERT_NE(user_mat, nullptr);
  EXPECT_EQ(user_mat->historyCount(), 3);
}

// The library declares through the solver's exported services: the output
// name of history value 1 and value 3 as the damage of type 10.
TEST_F(UserMaterialLibrary, DeclaresOutputNameAndDamageThroughTheServices) {
  EXPECT_EQ(user_variable_.flags[0][0], 1);
  EXPECT_STREQ(user_variable_.names[0][0], "User: calls");
  EXPECT_EQ(location_of_damage_level_[9], 3);
  EXPECT_EQ(user_variable_.damage[0], 1);
}

// Each user number calls its own routine with its own material's record.
TEST_F(UserMaterialLibrary, EachTypeAndMaterialItsOwnRoutineAndProperties) {
  struct Case {
    const char* name;
    double lambda, mu;
  };
  for (const Case& c : {Case{"mat_user_1", kLambda, kMu}, Case{"mat_user_2", 2 * kLambda, kMu},
                        Case{"mat_user_1", kLambda, 3 * kMu}}) {
    SCOPED_TRACE(c.name);
    Point p;
    p.deps[0] = 1e-4;
    double stiff[4] = {};
    int32_t failed = 0;
    calc(c.name, p, props(c.lambda, c.mu), stiff, failed);
    EXPECT_DOUBLE_EQ(p.stress[0], (c.lambda + 2 * c.mu) * 1e-4);
    EXPECT_DOUBLE_EQ(p.stress[1], c.lambda * 1e-4);
    EXPECT_DOUBLE_EQ(stiff[0], c.mu);
    EXPECT_DOUBLE_EQ(stiff[1], c.lambda + 2 * c.mu / 3);
  }
}

// Type 11 declares one history value: the call leaves the next point's
// values alone although the library's buffer holds three.
TEST_F(UserMaterialLibrary, EachTypeExchangesItsOwnHistoryCount) {
  Point p;
  p.hist = {5.0, -1.0, -2.0, -3.0};
  double stiff[4] = {};
  int32_t failed = 0;
  calc("mat_user_2", p, props(), stiff, failed);
  EXPECT_EQ(p.hist, (std::vector<double>{6.0, -1.0, -2.0, -3.0}));
  p.hist = {5.0, -1.0, -2.0, -3.0};
  calc("mat_user_1", p, props(), stiff, failed);
  EXPECT_EQ(p.hist, (std::vector<double>{6.0, 99.0, 0.0, -3.0}));
}

TEST_F(UserMaterialLibrary, InitReturnsHistoryAndStiffness) {
  std::vector<double> hist = {7.0, 1.0};
  double stress[6] = {}, strain[6] = {}, stiff[4] = {1, 2, 3, 4};
  const double coord[3] = {0.1, 0.2, 0.3};
  mat_user_init_("init_mat_user_2", hist.data(), props().data(), stress, strain, stiff, coord, 1,
                 1, 2);
  EXPECT_EQ(hist, (std::vector<double>{0.0, 1.0}));
  EXPECT_DOUBLE_EQ(stiff[0], kMu);
  EXPECT_DOUBLE_EQ(stiff[1], kLambda + 2 * kMu / 3);
  EXPECT_DOUBLE_EQ(stiff[2], 3.0);
}

// The closed-form answers of the elastic law, 1e-12 relative.
TEST_F(UserMaterialLibrary, ElasticPathsMatchTheClosedForm) {
  for (const ElasticPath& c : elastic_paths(kLambda, kMu)) {
    SCOPED_TRACE(c.path);
    for (const char* name : {"mat_user_1", "mat_user_4", "mat_user_5"}) {
      Point p;
      // Ten equal steps of the path.
      double stiff[4] = {};
      int32_t failed = 0;
      for (int step = 0; step < 10; ++step) {
        for (int i = 0; i < 6; ++i) p.deps[i] = c.deps[i] / 10;
        calc(name, p, props(), stiff, failed);
      }
      for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(p.stress[i], c.stress[i], 1e-12 * std::fabs(c.stress[0] + c.stress[3]))
            << name << " component " << i;
    }
  }
}

// A stretch then a rigid rotation of 90 degrees: the co-rotated stress and
// its invariants keep their size.
TEST_F(UserMaterialLibrary, RigidRotationKeepsTheStress) {
  Driven d{PointState(4)};
  const std::vector<double> r = props();
  auto update = [&](PointState& p, const double* deps) {
    double strain[6], de[6], fmat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, umat[6] = {}, stiff[4] = {};
    std::copy_n(p.strain, 6, strain);
    std::copy_n(deps, 6, de);
    int32_t failed = 0, erosion = 0;
    mat_user_calc_("mat_user_1", strain, de, p.stress, fmat, umat, failed, erosion,
                   p.hist.data(), r.data(), stiff, 1, 1, 2, 1e-6, 0.0);
  };
  const double stretch[9] = {1.001, 0.0002, 0.0, 0.0003, 0.9998, 0.0, 0.0, 0.0, 0.9999};
  for (int k = 1; k <= 50; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 50;
    drive(d, f, update);
  }
  double before[6];
  std::copy_n(d.point.stress, 6, before);
  rotate_rigidly(d, stretch, update);
  double scale = 0.0;
  for (double s : before) scale = std::max(scale, std::fabs(s));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], before[i], 1e-9 * scale) << i;
}

// The failed-point count comes back to the driver; the element rule
// (count >= max(1, points / 4)) is the material stage's.
TEST_F(UserMaterialLibrary, ReportsFailedPoints) {
  Point p;
  double stiff[4] = {};
  int32_t failed = 0;
  for (int32_t point = 1; point <= 8; ++point) calc("mat_user_1", p, props(kLambda, kMu, 2), stiff, failed, point);
  EXPECT_EQ(failed, 2);
}

// The failure texts and their exit code, each in a child process.
TEST(UserMaterialLibraryFailures, StopsWithTheTexts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  double hist[4] = {}, stress[6] = {}, strain[6] = {}, stiff[4] = {}, coord[3] = {};
  const std::vector<double> r(200, 0.0);
  EXPECT_EXIT(
      {
        ig(kUserMaterialLibrary) = 0;
        mat_user_init_("init_mat_user_1", hist, r.data(), stress, strain, stiff, coord, 1, 1, 2);
      },
      ::testing::ExitedWithCode(1), "^ Error, user material file not specified!\n$");
  EXPECT_EXIT(
      {
        open_library(KESTROM_USER_ELASTIC_NO3);
        mat_user_init_("init_mat_user_1", hist, r.data(), stress, strain, stiff, coord, 1, 1, 2);
        mat_user_init_("init_mat_user_3", hist, r.data(), stress, strain, stiff, coord, 1, 1, 2);
      },
      ::testing::ExitedWithCode(1), "^ Error, couldn't find subroutine: init_mat_user_3\n$");
  EXPECT_EXIT(
      {
        ig(kUserMaterialLibrary) = 1;
        mat_user_create_("/nonexistent/libnothing.so");
      },
      ::testing::ExitedWithCode(1), "^ Error: /nonexistent/libnothing.so: cannot open");
  // A library without the declaration routine stops the model build.
  EXPECT_EXIT(
      {
        open_library("libm.so.6");
      },
      ::testing::ExitedWithCode(1),
      "^ Error, couldn't find subroutine: mat_user_set_state_variables\n$");
}

}  // namespace
