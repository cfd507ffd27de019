// The gas step driver against a test double of the GPU gas module's entries:
// the sub-cycling rule, the geometry-update countdown, the switches that
// stop it, and the host copies it takes (none without a condition, one per
// gas step with one).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfd/cfd_records.h"
#include "cfd/step/cfd_driver.h"
#include "cfd_entry.h"
#include "cfd_step_support.h"

using namespace cfd_test;

namespace {

// What the double saw.
struct Calls {
  std::vector<float> steps;        // the step size a of each gas step
  std::vector<int32_t> countdowns; // the countdown d handed with it
  int gets = 0, sets = 0, ohm_sets = 0;
};
Calls calls;

void fake_run(int32_t*, float*, float*, float*, float*, float*, float*, float*, double*, double*,
              double*, double*, double*, const float* step, float* sound, float* speed,
              const double*, const float*, const int32_t* countdown) {
  calls.steps.push_back(*step);
  calls.countdowns.push_back(*countdown);
  *sound = 340.0f, *speed = 0.0f;  // the gas time step stays as the test set it
}
void fake_get(float*, float*, float*, float*, float*, float*, const int32_t*, float*) {
  ++calls.gets;
}
void fake_set(float*, float*, float*, float*, float*, float* ohm) {
  ++calls.sets;
  if (ohm != nullptr) ++calls.ohm_sets;
}
void fake_prop(float*) {}
void fake_pressure(float*, float*, float*, const double*, const float*) {}

class CfdDriver : public CfdStep {
 protected:
  static constexpr double kDt = 1e-6;
  void SetUp() override {
    CfdStep::SetUp();
    build_gas(deck(domain(box(), 1.0, "0, 0, 1, 1", "1, 1, 1, 1, 1, 1") + commands(),
                   "*UNIT_SYSTEM\nSI\n"));
    calls = Calls{};
    cfd::driver::gpu_entries() = {fake_run, fake_get, fake_set, fake_prop, fake_prop, fake_pressure};
    ig(kGpuCfd) = 1;
    rg(kTimeStep) = kDt;
    rg(kTimeStepScaleFactor) = 0.9;
    rg(kTimeStepMax) = 1e10;
  }
  void TearDown() override {
    cfd::driver::reset_gpu_entries();
    ig(kGpuCfd) = 0;
    CfdStep::TearDown();
  }
  virtual std::string box() const { return "0, 0, 0, 4, 3, 2"; }
  virtual std::string commands() const { return ""; }
  static int32_t& word(int k) { return db_at(slot::ip_cfd_idata, k); }
  // n structural cycles of kDt from t = 0: mode 2 then mode 1, as the loop.
  void cycles(int n) {
    for (int k = 0; k < n; ++k) {
      cfd_(2);
      cfd_(1);
      rg(kCurrentTime) += kDt;
    }
  }
};

TEST_F(CfdDriver, FirstCycleStepsWithTheCycleStep) {
  rg(kCfdTimeStep) = 1.0;  // far from due
  cycles(1);
  ASSERT_EQ(calls.steps.size(), 1u);
  EXPECT_EQ(calls.steps[0], static_cast<float>(kDt));
  EXPECT_EQ(word(cfd::idata::kGasStepped), 1);
  EXPECT_EQ(word(cfd::idata::kGasStepCount), 1);
}

// cfd_time_step 4.5 dt at scale 0.9: dt, 2dt and 3dt wait, 4dt steps.
TEST_F(CfdDriver, SubCyclesEveryFourthCycle) {
  cycles(1);  // the step at t = 0
  rg(kCfdTimeStep) = 4.5 * kDt;
  cycles(12);
  ASSERT_EQ(calls.steps.size(), 4u);
  for (size_t k = 1; k < calls.steps.size(); ++k)
    EXPECT_FLOAT_EQ(calls.steps[k], static_cast<float>(4 * kDt)) << k;
  EXPECT_EQ(word(cfd::idata::kGasStepped), 1);
  cycles(1);
  EXPECT_EQ(word(cfd::idata::kGasStepped), 0);
  EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_rdata, cfd::rdata::kGasStepSize), static_cast<float>(kDt));
}

// Geometry updates (countdown d = 0) by interval, every cycle a gas step.
TEST_F(CfdDriver, GeometryUpdatesByInterval) {
  struct Case {
    int32_t interval, countdown;
    std::vector<int> updates;  // gas steps (from 1) handed d = 0
  };
  const Case cases[] = {{3, 1, {1, 4, 7}}, {0, 0, {}}, {1, 1, {1, 2, 3, 4, 5, 6, 7, 8}}};
  for (const Case& c : cases) {
    calls = Calls{};
    rg(kCurrentTime) = 0.0;
    word(cfd::idata::kGeometryUpdateInterval) = c.interval;
    word(cfd::idata::kGeometryUpdateCountdown) = c.countdown;
    rg(kCfdTimeStep) = kDt;
    cycles(8);
    std::vector<int> updates;
    for (size_t k = 0; k < calls.countdowns.size(); ++k)
      if (calls.countdowns[k] == 0) updates.push_back(static_cast<int>(k) + 1);
    EXPECT_EQ(updates, c.updates) << "interval " << c.interval;
  }
  // Interval 0: a conversion of eroded elements sets the countdown to 1,
  // and the next gas step alone updates.
  calls = Calls{};
  word(cfd::idata::kGeometryUpdateInterval) = 0;
  word(cfd::idata::kGeometryUpdateCountdown) = 1;
  cycles(3);
  EXPECT_EQ(calls.countdowns, (std::vector<int32_t>{0, -1, -1}));
}

// Interval < 0: mode 2 copies nothing and loads nothing; suspended: no mode
// does anything; after the deactivation time the gas is frozen for good.
TEST_F(CfdDriver, SwitchesThatStopIt) {
  word(cfd::idata::kGeometryUpdateInterval) = -1;
  cfd_(2);
  EXPECT_EQ(calls.gets, 0);
  word(cfd::idata::kGeometryUpdateInterval) = 0;
  cfd_(2);
  EXPECT_EQ(calls.gets, 0);  // no face reads the gas
  word(cfd::idata::kCoupledFaceCount) = 1;
  word(cfd::idata::kGasStepped) = 1;
  cfd_(2);
  EXPECT_EQ(calls.gets, 1);  // the face values read it after a gas step
  word(cfd::idata::kGasStepped) = 0;
  cfd_(2);
  EXPECT_EQ(calls.gets, 1);  // between gas steps the last values act again
  word(cfd::idata::kCoupledFaceCount) = 0;

  calls = Calls{};
  word(cfd::idata::kGasStepSuspended) = 1;
  cycles(3);
  EXPECT_TRUE(calls.steps.empty());
  EXPECT_EQ(calls.gets, 0);
  word(cfd::idata::kGasStepSuspended) = 0;

  calls = Calls{};
  rg(kCurrentTime) = 0.0;
  db_at(slot::ip_cfd_rdata, cfd::rdata::kDeactivationTime) = 2e-6f;
  rg(kCfdTimeStep) = kDt;
  cycles(5);  // t = 0, 1, 2 us step; 3 and 4 us are past the end
  EXPECT_EQ(calls.steps.size(), 3u);
  EXPECT_EQ(rg(kCfdTimeStep), 1e20);
  EXPECT_EQ(calls.gets, 0);
  word(cfd::idata::kCoupledFaceCount) = 1;
  cfd_(2);
  cfd_(3);
  EXPECT_EQ(calls.gets, 0);  // frozen: no mode copies anything
}

// Mode 1 takes no host copy without a host consumer, and one copy per gas
// step (sent back only where a host stage changed the gas) with one.
TEST_F(CfdDriver, HostCopiesOnlyWithAConsumer) {
  rg(kCfdTimeStep) = kDt;
  for (int k = 0; k < 4; ++k) cfd_(1), rg(kCurrentTime) += kDt;
  EXPECT_EQ(calls.steps.size(), 4u);
  EXPECT_EQ(calls.gets, 0);
  EXPECT_EQ(calls.sets, 0);
  word(cfd::idata::kImpulseOutputOn) = 1;
  for (int k = 0; k < 4; ++k) cfd_(1), rg(kCurrentTime) += kDt;
  EXPECT_EQ(calls.gets, 4);
  EXPECT_EQ(calls.sets, 0);  // the impulse reads the gas, nothing changes it
}

}  // namespace

namespace {

// A state region on the GPU path: the host copy it changes goes back with
// its gamma - 1 before the next gas step, once per gas step.
class CfdDriverRegion : public CfdDriver {
 protected:
  std::string box() const override { return "0, 0, 0, 3, 3, 3"; }
  std::string commands() const override {
    return "*CURVE\n1\n0.0, 1.2\n10.0, 1.2\n*CURVE\n2\n0.0, 1e5\n10.0, 1e5\n"
           "*CFD_STATE\n5\n1.5, 1.5, 1.5, 0.4, 700, 1.4, 1, 2\n";
  }
};

TEST_F(CfdDriverRegion, ChangesReachTheDeviceWithGammaMinusOne) {
  rg(kCfdTimeStep) = kDt;
  const int64_t middle = grid.at(2, 2, 2);
  at(slot::ip_cfd_ohm, middle) = 0.1f;
  for (int k = 0; k < 3; ++k) cfd_(1), rg(kCurrentTime) += kDt;
  EXPECT_EQ(calls.steps.size(), 3u);
  EXPECT_EQ(calls.gets, 3);
  EXPECT_EQ(calls.ohm_sets, 3);
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_ohm, middle), 0.4f);
}

}  // namespace

namespace {

// Reactive particles on the GPU path: every gas step takes a host copy, the
// particles burn into it, and the state goes back with the reaction gas's
// gamma - 1 before the next step.
class CfdDriverReactive : public CfdDriver {
 protected:
  std::string box() const override { return "0, 0, 0, 3, 3, 3"; }
  std::string commands() const override {
    return "*CURVE\n7\n0.0, 1.0\n10.0, 1.0\n*TABLE\n5, 3\n1.5, 1.5, 1.5\n"
           "*CFD_REACTIVE_PARTICLE\n3\n5, 1000, 0.05, 1, 0, 1.2, 1e6, 0\n7, 0\n";
  }
};

TEST_F(CfdDriverReactive, ParticlesBurnIntoTheHostCopyAndItsGammaGoesBack) {
  rg(kCfdTimeStep) = kDt;
  const int64_t middle = grid.at(2, 2, 2);
  const float omega0 = at(slot::ip_cfd_ohm, middle);
  for (int k = 0; k < 3; ++k) cfd_(1), rg(kCurrentTime) += kDt;
  EXPECT_EQ(calls.steps.size(), 3u);
  EXPECT_EQ(calls.gets, 3);
  EXPECT_EQ(calls.ohm_sets, 3);
  EXPECT_LT(at(slot::ip_cfd_ohm, middle), omega0);
  EXPECT_LT(db_at(slot::ip_cfd_rp_state, 7), 0.05f);
}

}  // namespace
