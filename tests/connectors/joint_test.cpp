// Rigid-body joints in-process: the laws on plain values and the per-cycle
// stage on hand-made joint and body records (two unit bodies whose centres
// sit one unit either side of the joint point on x).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "connectors/joints/joint_laws.h"
#include "connectors/joints/joints.h"
#include "globals.h"

namespace {

namespace law = joint_law;
constexpr double kPi = law::kPi;

// ---- Laws ---------------------------------------------------------------------------------

TEST(JointLaws, FreeFlagsAndLimitsFollowTheConstraintCode) {
  const struct {
    int32_t code;
    double x, y, z;
  } table[] = {{0, 1, 1, 1}, {1, 0, 1, 1}, {2, 1, 0, 1}, {3, 1, 1, 0},
               {4, 0, 0, 1}, {5, 1, 0, 0}, {6, 0, 1, 0}, {7, 0, 0, 0}};
  for (const auto& c : table) {
    EXPECT_EQ(law::free_flag(c.code, 0), c.x) << c.code;
    EXPECT_EQ(law::free_flag(c.code, 1), c.y) << c.code;
    EXPECT_EQ(law::free_flag(c.code, 2), c.z) << c.code;
  }
  EXPECT_EQ(law::rotation_limit(-3.0, false, 1.0), -3.0);
  EXPECT_EQ(law::rotation_limit(-3.0, true, 1.0), 3.0);  // the sign of the field does not count
  EXPECT_EQ(law::rotation_limit(0.0, false, 1.0), -1e20);
  EXPECT_EQ(law::rotation_limit(0.0, true, 1.0), 1e20);
  EXPECT_EQ(law::rotation_limit(5.0, true, 0.0), 0.0);  // a locked axis: no play
}

TEST(JointLaws, ConstantsFromTheStiffnessOrFromTheLargestStep) {
  const double m = 2.0, I = 0.5, zeta = 0.3, dt = 1e-3;
  const law::Constants given = law::constants(800.0, zeta, m, I, dt);
  EXPECT_DOUBLE_EQ(given.k, 800.0);
  EXPECT_DOUBLE_EQ(given.c_t, 2 * zeta * std::sqrt(800.0 * m));
  EXPECT_DOUBLE_EQ(given.k_r, 800.0 * I / m);
  // The rotational damper is the rotational form of the translational one.
  EXPECT_DOUBLE_EQ(given.c_r, 2 * zeta * std::sqrt(given.k_r * I));
  EXPECT_DOUBLE_EQ(given.step, std::sqrt(0.1 * m / 800.0));
  const law::Constants automatic = law::constants(0.0, zeta, m, I, dt);
  EXPECT_DOUBLE_EQ(automatic.k, 0.1 * m / (dt * dt));
  EXPECT_DOUBLE_EQ(automatic.c_t, m * zeta / dt);
  EXPECT_DOUBLE_EQ(automatic.k_r, 0.1 * I / (dt * dt));
  EXPECT_DOUBLE_EQ(automatic.c_r, 0.1 * I / dt);
  EXPECT_EQ(automatic.step, 1e20);  // no step bound
}

TEST(JointLaws, AngleContinuesThroughPlusMinusPi) {
  const struct {
    double phi, previous, expected;
  } table[] = {
      {0.1, 0.0, 0.1},
      {-3.1, 3.1, 2 * kPi - 3.1},             // past +pi
      {3.1, -3.1, 3.1 - 2 * kPi},             // past -pi
      {-3.1, 7 * kPi - 0.04, 8 * kPi - 3.1},  // the third turn
      {0.2, 4 * kPi + 0.1, 4 * kPi + 0.2},
  };
  for (const auto& c : table)
    EXPECT_NEAR(law::unwrap(c.phi, c.previous), c.expected, 1e-12) << c.phi << " " << c.previous;
}

TEST(JointLaws, FrictionSticksUpToItsTorqueThenSlides) {
  const double k_r = 100.0, tau = 2.0;
  const struct {
    double theta, psi, torque, psi_after, dissipated;
  } table[] = {
      {0.01, 0.0, 1.0, 0.0, 0.0},       // held: the stick spring
      {0.05, 0.0, 2.0, 0.03, 0.06},     // slides forward by 0.03
      {-0.05, 0.0, -2.0, -0.03, 0.06},  // and backward
      {0.05, 0.04, 1.0, 0.04, 0.0},     // held again after sliding
  };
  for (const auto& c : table) {
    double psi = c.psi, e = 0.0;
    EXPECT_NEAR(law::friction(c.theta, psi, tau, k_r, e), c.torque, 1e-12) << c.theta;
    EXPECT_NEAR(psi, c.psi_after, 1e-12);
    EXPECT_NEAR(e, c.dissipated, 1e-12);
  }
}

TEST(JointLaws, FrameTurnsAboutTheSpin) {
  double frame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double w[3] = {0.0, 0.0, kPi / 2};
  law::joint_update_r_(frame, w, 1.0);
  // The x axis (values 1-3) becomes y, the y axis (4-6) becomes -x, z stays.
  EXPECT_NEAR(frame[0], 0.0, 1e-15);
  EXPECT_NEAR(frame[1], 1.0, 1e-15);
  EXPECT_NEAR(frame[3], -1.0, 1e-15);
  EXPECT_NEAR(frame[4], 0.0, 1e-15);
  EXPECT_EQ(frame[6], 0.0);
  EXPECT_EQ(frame[8], 1.0);
  const double none[3] = {0.0, 0.0, 0.0};
  double same[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  law::joint_update_r_(same, none, 1.0);
  EXPECT_EQ(same[0], 1.0);
  EXPECT_EQ(same[4], 1.0);
}

// ---- The stage on records -------------------------------------------------------------------

// One joint between body 1 (centre at -lever on x) and body 2 (centre at
// +lever), both of mass 1 with unit inertia, the joint point at the origin.
struct Joint {
  std::array<int32_t, 100> idata{};
  std::array<double, 100> rdata{};
  std::array<double, 200> rigid{};
  std::array<double, 12> force{};

  Joint(int32_t tcode, int32_t rcode, double k, double lever = 1.0) {
    idata[0] = idata[1] = 6;
    idata[2] = 1, idata[3] = 2;
    idata[4] = tcode, idata[5] = rcode;
    idata[6] = 9;
    rdata[6] = k;
    rdata[9] = 1.0;   // m_e
    rdata[10] = 1.0;  // I_e
    rdata[15] = 0.01;
    for (int a = 0; a < 6; ++a)
      rdata[40 + a] = law::rotation_limit(0.0, a % 2 == 1, law::free_flag(rcode, a / 2));
    for (int i = 0; i < 3; ++i) rdata[50 + 4 * i] = rdata[60 + 4 * i] = 1.0;
    for (int b = 0; b < 2; ++b) {
      double* r = rigid.data() + 100 * b;
      r[0] = 1.0;
      r[1] = r[7] = b == 0 ? -lever : lever;
    }
  }
  double* velocity(int b) { return rigid.data() + 100 * (b - 1) + 4; }
  double* spin(int b) { return rigid.data() + 100 * (b - 1) + 16; }
  void cycle(double t, double dt) {
    force.fill(0.0);
    rg(kCurrentTime) = t;
    rg(kTimeStep) = dt;
    joint_1_(idata.data(), rdata.data(), rigid.data(), force.data());
  }
};

class JointStage : public ::testing::Test {
 protected:
  void SetUp() override {
    ig(kJointCount) = 1;
    ig(kLogFilesFlag) = 0;
    rg(kStartTime) = 0.0;
  }
  void TearDown() override { ig(kJointCount) = 0; }
};

TEST_F(JointStage, NothingActsBeforeTheTimeReachesOneStep) {
  Joint j(7, 7, 100.0);
  j.velocity(2)[0] = 1.0;
  const auto before = j.rdata;
  j.cycle(0.5e-3, 1e-3);
  EXPECT_EQ(j.rdata, before);
  for (double f : j.force) EXPECT_EQ(f, 0.0);
}

TEST_F(JointStage, TranslationsAndRotationsByCode) {
  const double dt = 1e-3, k = 100.0, v = 2.0, w = 3.0;
  const law::Constants c = law::constants(k, 0.01, 1.0, 1.0, dt);
  const double d = v * dt, th = w * dt;
  // Body 2 moves along y or turns about z or x for one cycle; the force and
  // the moment each body receives.
  const double tilt = std::sin(th);
  const struct {
    int32_t tcode, rcode;
    double lever, vy, wz, wx;
    double fy2, mz2, mx2;
  } table[] = {
      // Locked translation: spring and damper on the gap; the moment of the
      // force about body 2's centre (lever -1 on x).
      {7, 7, 1.0, v, 0.0, 0.0, -(k * d + c.c_t * d / dt), (k * d + c.c_t * d / dt), 0.0},
      // A free translation carries nothing.
      {6, 7, 1.0, v, 0.0, 0.0, 0.0, 0.0, 0.0},
      // Locked rotation (centres at the joint point): the limit torque
      // k_r theta and the damper.
      {7, 7, 0.0, 0.0, w, 0.0, 0.0, -(c.k_r * th + c.c_r * th / dt), 0.0},
      // The hinge about z turns freely ...
      {7, 4, 0.0, 0.0, w, 0.0, 0.0, 0.0, 0.0},
      // ... and holds its axis: the tilt about x meets the limits 0.
      {7, 4, 0.0, 0.0, 0.0, w, 0.0, 0.0, -(c.k_r * tilt + c.c_r * tilt / dt)},
  };
  for (const auto& e : table) {
    Joint j(e.tcode, e.rcode, k, e.lever);
    j.velocity(2)[1] = e.vy;
    j.spin(2)[2] = e.wz;
    j.spin(2)[0] = e.wx;
    j.cycle(dt, dt);
    const double* f1 = j.force.data();
    const double* f2 = j.force.data() + 6;
    EXPECT_NEAR(f2[1], e.fy2, 1e-9) << e.tcode << " " << e.rcode;
    EXPECT_NEAR(f2[5], e.mz2, 1e-9) << e.tcode << " " << e.rcode;
    EXPECT_NEAR(f2[3], e.mx2, 1e-9) << e.tcode << " " << e.rcode;
    // Equal and opposite forces and torques.
    for (int a = 0; a < 3; ++a) EXPECT_EQ(f1[a], -f2[a]);
    if (e.lever == 0.0)
      for (int a = 3; a < 6; ++a) EXPECT_EQ(f1[a], -f2[a]);
  }
}

TEST_F(JointStage, AutomaticStiffnessTakesTheLargestStepAndSetsNoBound) {
  Joint j(7, 7, 0.0);
  j.cycle(2e-3, 2e-3);
  j.velocity(2)[1] = 1.0;
  j.cycle(3e-3, 1e-3);
  EXPECT_EQ(j.rdata[70], 2e-3);
  EXPECT_EQ(rg(kJointTimeStepLimit), 1e20);
  const law::Constants c = law::constants(0.0, 0.01, 1.0, 1.0, 2e-3);
  const double d = 1e-3;
  EXPECT_NEAR(j.force[7], -(c.k * d + c.c_t * d / 1e-3), 1e-9);
  Joint given(7, 7, 50.0);
  given.cycle(1e-3, 1e-3);
  EXPECT_DOUBLE_EQ(rg(kJointTimeStepLimit), std::sqrt(0.1 / 50.0));
}

TEST_F(JointStage, FrictionActsOnlyInsideTheLimits) {
  const double dt = 1e-3, w = 3.0, tau = 1e-3;
  const law::Constants c = law::constants(100.0, 0.01, 1.0, 1.0, dt);
  // Hinge about z with friction on z: the trial torque k_r theta exceeds
  // tau, so the joint slides with torque tau.
  Joint inside(7, 4, 100.0, 0.0);
  inside.rdata[33] = tau;
  inside.spin(2)[2] = w;
  inside.cycle(dt, dt);
  EXPECT_NEAR(inside.force[11], -tau, 1e-15);
  EXPECT_NEAR(inside.rdata[17], (w * dt - tau / c.k_r) * tau, 1e-15);
  // Locked z: the axis is outside its limits (0, 0) and takes no friction.
  Joint locked(7, 7, 100.0, 0.0);
  locked.rdata[33] = tau;
  locked.spin(2)[2] = w;
  locked.cycle(dt, dt);
  const double th = w * dt;
  EXPECT_NEAR(locked.force[11], -(c.k_r * th + c.c_r * th / dt), 1e-12);
}

}  // namespace
