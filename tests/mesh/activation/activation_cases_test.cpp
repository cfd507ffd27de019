// The switching rules of element activation on a built bar of two linear
// hexahedra, step by step at set times: one table of cases (activation time 0
// over the first cycles, functions negative or 0 at the start, a
// deactivation function that goes off and on again, a flag-mode element
// switched off after the start never coming back, an element switched off
// under load coming back stress-free), the flag-mode stress factor and
// failure marking, the record selection (entity 100, unmarked mid-side
// nodes) and the report lines.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "activation_deck.h"
#include "class_arrays.h"
#include "database.h"
#include "element_state.h"
#include "elements_entry.h"
#include "globals.h"
#include "mesh/activation/activation.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "model/build/build_test_support.h"
#include "model_entry.h"
#include "output/result_database.h"

namespace {

using activation::kFlagOff;
using activation::kIntWords;
using activation::kState;

class Activation : public BuildTest {
 protected:
  void build(const std::string& commands, const std::string& deck_text = "") {
    BarDeck deck;
    deck.extra = commands;
    reset_result_database_for_tests();
    read_deck_text(deck_text.empty() ? deck.str() : deck_text);
    int32_t work_size = 0;
    build_model_stages(work_size);
    ig(kTimeStepCount) = 0;
  }
  // One switching step at time t after `steps` time-step computations.
  std::string step(double t, int32_t steps) {
    rg(kCurrentTime) = t;
    ig(kTimeStepCount) = steps;
    testing::internal::CaptureStdout();
    activate_element_();
    return (std::fflush(stdout), testing::internal::GetCapturedStdout());
  }
  static int32_t word(int32_t r, int64_t w) {
    return db_at(slot::ip_activate_idata, kIntWords * (r - 1) + w);
  }
  static int32_t fail(int32_t e) { return element_fail_(e, 2); }
  static double stress(int32_t e, int32_t p, int32_t c) {
    return db_at(class_arrays(2).stress, 48LL * (e - 1) + 6LL * (p - 1) + c);
  }
  static void set_stress(int32_t e, double value) {
    for (int32_t j = 1; j <= 48; ++j) db_at(class_arrays(2).stress, 48LL * (e - 1) + j) = value;
  }
  // Stretches the bar uniformly by the factor s in x.
  static void stretch(double s) {
    for (int32_t n = 1; n <= ig(kNodeCount); ++n)
      db_at(slot::ip_node_coord, 3LL * n - 2) = s * db_at(slot::ip_node_ini_coord, 3LL * n - 2);
  }
  static double largest_deviation_from_identity(int32_t e) {
    double d = 0.0;
    for (int32_t p = 1; p <= 8; ++p) {
      std::array<double, 9> f{};
      compute_fmat_(e, 2, p, f, 1);
      for (int k = 0; k < 9; ++k) d = std::max(d, std::abs(f[k] - (k % 4 == 0 ? 1.0 : 0.0)));
    }
    return d;
  }
};

std::string command(const std::string& on, const std::string& off, double xi,
                    const std::string& extra = "") {
  std::ostringstream d;
  d.precision(17);
  d << extra << "*ACTIVATE_ELEMENT\n\"case\"\n1, 6, 1, " << on << ", " << off << ", " << xi << "\n";
  return d.str();
}

// f(t) = t - 1e-5: negative at the start; g(t) = t: 0 at the start;
// w(t) positive for 2e-5 < t < 4e-5 only.
const std::string kFunctions =
    "*FUNCTION\n1\nt - 1.0e-5\n*FUNCTION\n2\nt\n"
    "*FUNCTION\n3\n(t - 2.0e-5) * (4.0e-5 - t)\n";

struct Step {
  double t;
  int32_t steps;   // time-step computations before it
  int32_t fail;    // failure flag of element 1 set before the step (-1: leave)
  int32_t expect;  // failure flag of element 1 after the step
  int32_t state;   // state word of record 1 after the step
};
struct Case {
  const char* name;
  std::string commands;
  std::vector<Step> steps;
};

TEST_F(Activation, SwitchingRulesStepByStep) {
  const Case cases[] = {
      {"activation time 0: a failure in the first cycles is undone, later it stays",
       command("0.0", "0.0", 0.0),
       {{0.0, 0, -1, 0, 0}, {1e-6, 1, 1, 0, 1}, {2e-6, 2, -1, 0, 1}}},
      {"activation time 0: the third time step is the last that undoes a failure",
       command("0.0", "0.0", 0.0),
       {{0.0, 0, -1, 0, 0}, {3e-6, 3, 1, 0, 1}}},
      {"activation time 0 after the third time step: the element stays failed",
       command("0.0", "0.0", 0.0),
       {{0.0, 0, -1, 0, 0}, {3e-6, 3, -1, 0, 0}, {4e-6, 4, 1, 1, 0}}},
      {"activation function negative at the start: off at once, on when positive",
       command("fcn(1)", "0.0", 0.0, kFunctions),
       {{0.0, 0, -1, 1, 0}, {5e-6, 1, -1, 1, 0}, {1.5e-5, 2, -1, 0, 1}}},
      {"activation function 0 at the start: on until the deactivation time",
       command("fcn(2)", "3.0e-5", 0.0, kFunctions),
       {{0.0, 0, -1, 0, 0}, {1e-5, 1, -1, 0, 0}, {3e-5, 2, -1, 1, 0}}},
      {"deactivation function: off while positive, on again after",
       command("0.0", "fcn(3)", 0.0, kFunctions),
       {{0.0, 0, -1, 0, 0}, {1e-5, 1, -1, 0, 0}, {3e-5, 2, -1, 1, 0}, {5e-5, 2, -1, 0, 1}}},
      {"activation time 1e-5: eroded at the start, back at 1e-5",
       command("1.0e-5", "0.0", 0.0),
       {{0.0, 0, -1, 1, 0}, {9.9e-6, 1, -1, 1, 0}, {1e-5, 2, -1, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.commands);
    ASSERT_EQ(ig(kActivationRecords), 2);
    for (const Step& s : c.steps) {
      if (s.fail >= 0) set_failure_flag_(1, 2, s.fail);
      step(s.t, s.steps);
      EXPECT_EQ(fail(1), s.expect) << "t = " << s.t;
      EXPECT_EQ(word(1, kState), s.state) << "t = " << s.t;
    }
    TearDown();
    SetUp();
  }
}

TEST_F(Activation, AfterTheThirdTimeStepAnActivationTime0NoLongerBringsItBack) {
  build(command("0.0", "fcn(3)", 0.0, kFunctions));
  step(0.0, 0);
  const std::string off = step(3e-5, 3);
  EXPECT_EQ(off, "\n Deactivating 2 elements at time 0.30000E-04\n\n");
  EXPECT_EQ(fail(1), 1);
  // The activation time 0 has become 1e20 after the third step: A fails and
  // the element stays off once the function drops.
  step(5e-5, 5);
  EXPECT_EQ(fail(1), 1);
}

TEST_F(Activation, AFlagModeElementSwitchedOffAfterTheStartNeverComesBack) {
  build(command("0.0", "fcn(3)", 1.0e-3, kFunctions));
  step(0.0, 0);
  EXPECT_EQ(word(1, kFlagOff), 0);
  step(3e-5, 1);
  EXPECT_EQ(word(1, kFlagOff), 1);
  EXPECT_EQ(word(1, kState), 2);
  step(5e-5, 2);  // the function is negative again
  EXPECT_EQ(word(1, kFlagOff), 1);
  EXPECT_EQ(word(1, kState), 2);
  EXPECT_EQ(fail(1), 0) << "flag mode marks the element only inside the brackets";
}

TEST_F(Activation, AnElementSwitchedOffUnderLoadComesBackStressFreeWithItsShapeAsReference) {
  build(command("0.0", "fcn(3)", 0.0, kFunctions));
  step(0.0, 0);
  stretch(1.01);
  set_stress(1, 4.0e8);
  for (int32_t p = 1; p <= 8; ++p) db_at(class_arrays(2).eint, 8LL * (1 - 1) + p) = 5.0F;
  step(3e-5, 1);
  ASSERT_EQ(fail(1), 1);
  stretch(1.02);
  const std::string out = step(5e-5, 2);
  EXPECT_NE(out.find("\n Activating 2 elements at time 5.0000000000000002E-05\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(fail(1), 0);
  for (int32_t p = 1; p <= 8; ++p)
    for (int32_t c = 1; c <= 6; ++c) EXPECT_EQ(stress(1, p, c), 0.0);
  for (int32_t p = 1; p <= 8; ++p)
    EXPECT_EQ(db_at(class_arrays(2).eint, p), 0.0F) << "no energy stored";
  EXPECT_LT(largest_deviation_from_identity(1), 1e-12);
}

TEST_F(Activation, FlagModeScalesTheStressAndMarksTheFailureOnlyInsideTheBrackets) {
  constexpr double xi = 1.0e-3;
  build(command("2.0e-5", "0.0", xi));
  step(0.0, 0);
  ASSERT_EQ(word(1, kFlagOff), 1);
  EXPECT_EQ(fail(1), 0);
  // The material sees the unscaled stress: divided by xi before the update,
  // multiplied after it.
  set_stress(1, 3.0e5);
  activate_element_scale_(2);
  EXPECT_NEAR(stress(1, 1, 1), 3.0e8, 1e-12 * 3.0e8);
  activate_element_scale_(1);
  EXPECT_NEAR(stress(1, 1, 1), 3.0e5, 1e-12 * 3.0e5);
  activate_element_set_fail_flag_(1);
  EXPECT_EQ(fail(1), 1);
  EXPECT_EQ(fail(2), 1);
  activate_element_set_fail_flag_(2);
  EXPECT_EQ(fail(1), 0);
  // Switching on: xi once more, the current shape as reference.
  stretch(1.01);
  const std::string out = step(2.0e-5, 1);
  EXPECT_EQ(word(1, kFlagOff), 0);
  EXPECT_EQ(word(1, kState), 1);
  EXPECT_NEAR(stress(1, 1, 1), 3.0e2, 1e-12 * 3.0e2);
  EXPECT_LT(largest_deviation_from_identity(1), 1e-12);
  EXPECT_NE(out.find(" Activating 2 elements at time "), std::string::npos) << out;
  // No longer scaled nor marked.
  activate_element_scale_(2);
  activate_element_set_fail_flag_(1);
  EXPECT_NEAR(stress(1, 1, 1), 3.0e2, 1e-12 * 3.0e2);
  EXPECT_EQ(fail(1), 0);
}

TEST_F(Activation, EverySwitchOnAsksForTheReferenceGradientsOnTheDevice) {
  for (double xi : {0.0, 1.0e-3}) {
    SCOPED_TRACE(xi);
    build(command("2.0e-5", "0.0", xi));
    step(0.0, 0);
    const auto call = [](double t) {
      rg(kCurrentTime) = t;
      int32_t upload = -1;
      testing::internal::CaptureStdout();
      activate_element_1_(db_view(slot::ip_activate_idata).span(),
                          db_view(slot::ip_activate_rdata).span(),
                          db_view(slot::ip_part_rdata).span(), upload);
      std::fflush(stdout);
      testing::internal::GetCapturedStdout();
      return upload;
    };
    EXPECT_EQ(call(1.0e-5), 0) << "no switch";
    EXPECT_EQ(call(2.0e-5), 1) << "switched on";
    EXPECT_EQ(call(3.0e-5), 0) << "on already";
    TearDown();
    SetUp();
  }
}

TEST_F(Activation, NothingIsReportedAtTheStartTime) {
  build(command("1.0e-5", "0.0", 0.0));
  EXPECT_EQ(step(0.0, 0), "");
  EXPECT_EQ(fail(1), 1);
}

TEST_F(Activation, Entity100SelectsTheElementsOfEveryPartWithAMaterial) {
  build("*ACTIVATE_ELEMENT\n\"all\"\n7, 100, 0, 1.0e-5, 0.0, 0.0\n");
  EXPECT_EQ(ig(kActivationRecords), 2);
  EXPECT_EQ(word(2, activation::kElement), 2);
  EXPECT_EQ(word(2, activation::kClass), 2);
}

TEST_F(Activation, AnElementWithUnmarkedMidSideNodesIsSelected) {
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n1.0e-4, 0.0, 0.0, 0.0\n*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.0e11, 0.0\n"
    << "*PART\n\"tet\"\n1, 1\n*NODE\n"
    << "1, 0.0, 0.0, 0.0\n2, 1.0, 0.0, 0.0\n3, 0.0, 1.0, 0.0\n4, 0.0, 0.0, 1.0\n"
    << "5, 0.5, 0.0, 0.0\n6, 0.5, 0.5, 0.0\n7, 0.0, 0.5, 0.0\n"
    << "8, 0.0, 0.0, 0.5\n9, 0.5, 0.0, 0.5\n10, 0.0, 0.5, 0.5\n"
    << "*ELEMENT_QTET\n1, 1\n1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n"
    << "*SET_NODE\n\"corners\"\n1\n1, 2, 3, 4\n"
    << "*ACTIVATE_ELEMENT\n\"corners\"\n2, 1, 1, 1.0e-5, 0.0, 0.0\n*END\n";
  build("", d.str());
  EXPECT_EQ(ig(kActivationRecords), 1);
  EXPECT_EQ(word(1, activation::kClass), 3);
}

TEST(ActivationText, SingularAndPluralLinesAndTheTimeForms) {
  EXPECT_EQ(activation::switch_text(true, 1, 2.0e-3),
            "Activating 1 element at time 2.0000000000000000E-03");
  EXPECT_EQ(activation::switch_text(true, 12, 0.1),
            "Activating 12 elements at time 1.0000000000000001E-01");
  EXPECT_EQ(activation::switch_text(false, 1, 1.25e-3),
            "Deactivating 1 element at time 0.12500E-02");
  EXPECT_EQ(activation::switch_text(false, 3, 1.25e-3),
            "Deactivating 3 elements at time 0.12500E-02");
}

TEST(ActivationDecision, OffIndicatorStateAndCriteria) {
  using activation::decide;
  using activation::kNoRequest;
  using activation::kOff;
  using activation::kOn;
  struct Row {
    int32_t o, state;
    bool at_start, a, d, n;
    int32_t request;
  };
  const Row rows[] = {
      {0, 0, true, true, false, true, kOn},    // at t0, N, A, not D
      {0, 0, true, false, false, true, kOff},  // at t0, N, not A
      {0, 0, true, true, true, true, kOff},    // at t0, N, A and D
      {0, 1, true, true, false, true, kOff},   // at t0, N, state not 0
      {0, 0, true, false, false, false, kOn},  // at t0 without N: o = 0 rule
      {1, 0, false, true, false, false, kOn},        {1, 0, false, false, false, false, kOff},
      {1, 2, false, true, false, false, kOff},  // never back after state 2
      {1, 1, false, true, false, false, kOff},  // switched on, failed later
      {0, 1, false, false, true, false, kOff},       {0, 1, false, false, false, false, kOn},
      {3, 0, false, true, false, false, kNoRequest},
  };
  for (const Row& r : rows) {
    int calls_a = 0, calls_d = 0, calls_n = 0;
    const int32_t got = decide(
        r.o, r.state, r.at_start, [&] { return ++calls_a, r.a; }, [&] { return ++calls_d, r.d; },
        [&] { return ++calls_n, r.n; });
    EXPECT_EQ(got, r.request) << r.o << " " << r.state << " " << r.at_start;
    EXPECT_LE(calls_a, 1);
    EXPECT_LE(calls_d, 1);
    EXPECT_LE(calls_n, 1);
  }
}

}  // namespace
