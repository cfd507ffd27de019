// The *TIME curve and functions of the stable time step: the time-step curve
// caps the step at the current time, the minimum and maximum step functions
// overwrite their words every cycle with the step and time offered to them.
#include "curve_test_support.h"
#include "elements_entry.h"
#include "time_step.h"

namespace {

class TimeStepCurves : public CurveTest {
 protected:
  // A model without elements whose other stages impose no step limit.
  void run_at(double t) {
    init_load_curve_();
    ig(kModelBuildPhase) = 0;
    for (int word : {kConnectorTimeStep, kDamperTimeStep, kRebarTimeStep, kParticleTimeStep,
                     kParticleContactTimeStep, kSphTimeStepLimit, kSphContactTimeStep,
                     kJointTimeStepLimit, kCfdTimeStep, kContactTimeStep})
      rg(word) = 1e20;
    ig(kLogFilesFlag) = 0;
    rg(kTerminationTime) = 1.0;
    rg(kTimeStepScaleFactor) = 0.9;
    rg(kTimeStepMax) = 1e10;
    rg(kTimeStepMin) = 0.0;
    rg(kCurrentTime) = t;
    rg(kTimeStep) = 1e-6;
    compute_time_step_size_();
  }
};

TEST_F(TimeStepCurves, StepCurveCapsTheStepAtTheCurrentTime) {
  add_curve(3, {{0.0, 2e-7}, {1e-6, 4e-7}});
  ig(kTimeStepCurve) = 1;
  run_at(0.5e-6);
  EXPECT_DOUBLE_EQ(rg(kTimeStep), 3e-7);
}

TEST_F(TimeStepCurves, StepFunctionsSetTheStepLimitsEveryCycle) {
  add_curve(4, {{0.0, 5e-8}, {1.0, 5e-8}});  // minimum step
  add_curve(5, {{0.0, 1e-7}, {1.0, 3e-7}});  // maximum step
  ig(kMinTimeStepFunction) = 1;
  ig(kMaxTimeStepFunction) = 2;
  run_at(0.5);
  EXPECT_DOUBLE_EQ(rg(kTimeStepMin), 5e-8);
  EXPECT_DOUBLE_EQ(rg(kTimeStepMax), 2e-7);
  EXPECT_DOUBLE_EQ(rg(kTimeStep), 2e-7);
  // The step and time offered to the functions are those before the new step.
  EXPECT_EQ(rg(kFunctionTimeStep), 1e-6);
  EXPECT_EQ(rg(kFunctionTime), 0.5);
  EXPECT_EQ(rg(kFunctionKineticEnergy), 0.0);
}

}  // namespace
