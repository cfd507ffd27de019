// The contact force pass on hand-built arrays: which pairs a point tries, in
// which order, which partner it keeps and what it keeps of its state; the
// values the pass hands to the pair routine; the prologue and the epilogue.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "contact_entry.h"
#include "contact_worker.h"
#include "driver_fixture.h"
#include "globals.h"

namespace driver_test {
namespace {

struct PointCase {
  std::string name;
  std::function<void(DriverTest&)> set;
  std::vector<int32_t> tried;  // partner triangles in call order
  int32_t master;              // point 1's partner after the pass
  bool state_kept;             // penetration, offset and spring as before
};

class DriverPoints : public DriverTest, public ::testing::WithParamInterface<PointCase> {};

// Point 1 starts with partner 2 (or none) and the state (0.01, 0.002, 0.1);
// candidates fill columns from 1.
const std::vector<PointCase>& point_cases() {
  static const std::vector<PointCase> cases = {
      {"kept_partner_in_contact",
       [](DriverTest& t) {
         t.point_state(2, 0.01f, 0.002f, 0.1f);
         t.candidate(1) = 3;
         t.env.contact = {{2, true}, {3, true}};
       },
       {2},
       2,
       true},
      {"partner_not_exactly_active_goes_to_the_scan",
       [](DriverTest& t) {
         t.point_state(2, 0.01f, 0.002f, 0.1f);
         t.active[1] = 5;
         t.candidate(1) = 3;
         t.env.contact = {{2, true}, {3, true}};
       },
       {3},
       3,
       true},
      {"lost_partner_resets_the_gaps_and_scans",
       [](DriverTest& t) {
         t.point_state(2, 0.01f, 0.002f, 0.1f);
         t.candidate(1) = 2;
         t.candidate(2) = 3;
         t.gap(2) = 1.0f;  // far before the loss; 0 after it
         t.env.contact = {{2, false}, {3, true}};
       },
       {2, 3},
       3,
       true},
      {"partner_before_its_command_starts_keeps_everything",
       [](DriverTest& t) {
         t.point_state(2, 0.01f, 0.002f, 0.1f);
         t.rd(csup_rdat::kActivationTime) = 1.0;
         t.candidate(1) = 3;
         t.env.contact = {{3, true}};
       },
       {},
       2,
       true},
      {"partner_after_its_command_ends_keeps_everything",
       [](DriverTest& t) {
         t.point_state(2, 0.01f, 0.002f, 0.1f);
         t.rd(csup_rdat::kDeactivationTime) = 1e-4;
         t.candidate(1) = 3;
       },
       {},
       2,
       true},
      {"empty_row_keeps_everything",
       [](DriverTest& t) {
         t.point_state(2, 0.01f, 0.002f, 0.1f);
         t.env.contact = {{2, false}};
       },
       {},
       2,
       true},
      {"no_partner_clears_the_state",
       [](DriverTest& t) {
         t.point_state(0, 0.01f, 0.002f, 0.1f);
         t.candidate(1) = 3;
       },
       {3},
       0,
       false},
      {"pair_without_command_is_not_tried",
       [](DriverTest& t) {
         t.point_state(0, 0.01f, 0.002f, 0.1f);
         t.p2p.assign(4, 0);
         t.candidate(1) = 3;
         t.env.contact = {{3, true}};
       },
       {},
       0,
       false},
      {"facing_candidate_at_minus_0_707_goes_first",
       [](DriverTest& t) {
         t.point_state(0, 0.01f, 0.0f, 0.0f);
         t.normal(3, 0.0f, 0.866f, -0.5f);
         t.normal(4, 0.0f, 0.7071f, -0.707f);
         t.candidate(1) = 3;
         t.candidate(2) = 4;
         t.env.contact = {{3, true}, {4, true}};
       },
       {4},
       4,
       true},
      {"candidate_just_above_minus_0_707_waits_for_pass_two",
       [](DriverTest& t) {
         t.point_state(0, 0.01f, 0.0f, 0.0f);
         t.normal(3, 0.0f, 0.7072f, -0.706f);
         t.normal(4, 0.0f, 0.0f, -1.0f);
         t.candidate(1) = 3;
         t.candidate(2) = 4;
         t.env.contact = {{3, true}};
       },
       {4, 3},
       3,
       true},
      {"minus_0_8_gets_no_widening",
       [](DriverTest& t) {
         t.point_state(0, 0.0f, 0.0f, 0.0f);
         t.normal(4, 0.0f, 0.6f, -0.79999995f);
         t.candidate(1) = 4;
         t.gap(1) = 1e-3f;
         t.env.contact = {{4, true}};
       },
       {},
       0,
       false},
      {"below_minus_0_8_widens_the_limit",
       [](DriverTest& t) {
         t.point_state(0, 0.0f, 0.0f, 0.0f);
         t.normal(4, 0.0f, 0.6f, -0.8f);
         t.candidate(1) = 4;
         t.gap(1) = 1e-3f;  // below 0.5 h sqrt(1 - 0.64) = 0.3
         t.env.contact = {{4, true}};
       },
       {4},
       4,
       true},
      {"a_triangle_is_tried_once_per_point",
       [](DriverTest& t) {
         t.point_state(0, 0.01f, 0.0f, 0.0f);
         t.candidate(1) = 3;
         t.candidate(2) = 3;
         t.candidate(3) = 4;
       },
       {3, 4},
       0,
       false},
      {"row_ends_at_the_first_empty_column",
       [](DriverTest& t) {
         t.point_state(0, 0.01f, 0.0f, 0.0f);
         t.candidate(1) = 3;
         t.candidate(3) = 4;
       },
       {3},
       0,
       false},
      {"candidate_outside_the_active_flags",
       [](DriverTest& t) {
         t.point_state(0, 0.01f, 0.0f, 0.0f);
         t.active[2] = 3;  // bit value 2: outside its geometry
         t.candidate(1) = 3;
         t.candidate(2) = 4;
       },
       {4},
       0,
       false},
      {"candidate_on_an_interior_face",
       [](DriverTest& t) {
         t.point_state(0, 0.01f, 0.0f, 0.0f);
         t.face_ext[2] = 0;
         t.candidate(1) = 3;
       },
       {},
       0,
       false},
      {"excluded_face",
       [](DriverTest& t) {
         t.point_state(0, 0.01f, 0.0f, 0.0f);
         t.exclude[0] = 3;
         t.candidate(1) = 3;
         t.candidate(2) = 4;
       },
       {4},
       0,
       false},
      {"rigid_faces_facing_away",
       [](DriverTest& t) {
         t.point_state(0, 0.01f, 0.0f, 0.0f);
         t.env.material = {{1, 4}, {2, 4}};
         t.face_norm[2] = -1.0;  // face 1 points against triangle 1
         t.candidate(1) = 3;
       },
       {},
       0,
       false},
      {"shell_faces_facing_away",
       [](DriverTest& t) {
         t.point_state(0, 0.01f, 0.0f, 0.0f);
         t.element[1] = 100;
         t.element[5] = 100;
         t.face_norm[3 * 2 + 2] = 1.0;  // face 3 points against triangle 3
         t.candidate(1) = 3;
       },
       {},
       0,
       false},
      {"candidate_outside_its_command_window",
       [](DriverTest& t) {
         t.point_state(0, 0.01f, 0.0f, 0.0f);
         t.rd(csup_rdat::kActivationTime) = 1.0;
         t.candidate(1) = 3;
       },
       {},
       0,
       false},
  };
  return cases;
}

TEST_P(DriverPoints, TryKeepAndClear) {
  const PointCase& c = GetParam();
  c.set(*this);
  const float p = pene[0], o = offset[0], f = fvec[0];
  run();
  EXPECT_EQ(env.partners(), c.tried);
  EXPECT_EQ(master[0], c.master);
  if (c.state_kept) {
    EXPECT_EQ(pene[0], p);
    EXPECT_EQ(offset[0], o);
    EXPECT_EQ(fvec[0], f);
  } else {
    EXPECT_EQ(pene[0], 0.0f);
    EXPECT_EQ(offset[0], 0.0f);
    EXPECT_EQ(fvec[0], 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Pass, DriverPoints, ::testing::ValuesIn(point_cases()),
                         [](const auto& info) { return info.param.name; });

// The state the stand-in never touches stays exactly as it was.
TEST_F(DriverTest, KeptPartnerKeepsTheState) {
  point_state(2, 0.01f, 0.002f, 0.1f);
  env.contact = {{2, true}};
  candidate(1) = 3;
  run();
  EXPECT_EQ(pene[0], 0.01f);
  EXPECT_EQ(offset[0], 0.002f);
  EXPECT_EQ(fvec[2], 0.1f);
}

TEST_F(DriverTest, LostPartnerResetsEveryGapEstimate) {
  point_state(2, 0.01f, 0.002f, 0.1f);
  for (int32_t c = 1; c <= kCand; ++c) gap(c) = 1.0f;
  env.contact = {{2, false}};
  run();  // empty row after the partner: nothing tried beyond it
  EXPECT_EQ(env.partners(), std::vector<int32_t>{});
  point_state(2, 0.01f, 0.002f, 0.1f);
  candidate(1) = 2;
  env.distance = {{2, 0.25}};
  run();
  EXPECT_EQ(env.partners(), std::vector<int32_t>{2});
  for (int32_t c = 1; c <= kCand; ++c) EXPECT_EQ(gap(c), 0.0f) << c;
}

TEST_F(DriverTest, NoContactStoresTheDistanceAndTheNearestFarGap) {
  point_state(0, 0.0f, 0.0f, 0.0f);
  candidate(1) = 3;
  candidate(2) = 4;
  gap(2) = 0.04f;
  env.distance = {{3, 0.125}};
  run();
  EXPECT_EQ(env.partners(), std::vector<int32_t>{3});
  EXPECT_EQ(gap(1), 0.125f);
  EXPECT_EQ(dmin[0], 0.04f);  // the countdown takes the far candidate's gap
}

TEST_F(DriverTest, FarPointLowersItsGapsByTheTravel) {
  point_state(0, 0.0f, 0.0f, 0.0f);
  candidate(1) = 3;
  dmin[0] = 0.5f;
  for (int32_t n = 1; n <= 3; ++n) ndisp[4 * (n - 1) + 3] = 0.001f * n;  // triangle 1: 0.003
  ndisp[4 * 9 + 3] = 0.02f;                                              // triangle 4: tmax
  run();
  EXPECT_TRUE(env.calls.empty());
  EXPECT_FLOAT_EQ(dmin[0], 0.49f);
  EXPECT_FLOAT_EQ(gap(1), static_cast<float>(-1.1 * (0.003 + 0.02)));
  EXPECT_FLOAT_EQ(gap(4), static_cast<float>(-1.1 * (0.003 + 0.02)));
}

TEST_F(DriverTest, PassOneLowersTheGapByBothTriangles) {
  point_state(0, 0.0f, 0.0f, 0.0f);
  candidate(1) = 3;
  gap(1) = 1.0f;
  ndisp[3] = 0.01f;           // triangle 1
  ndisp[4 * 6 + 3] = 0.002f;  // triangle 3
  run();
  EXPECT_TRUE(env.calls.empty());
  EXPECT_FLOAT_EQ(gap(1), static_cast<float>(1.0 - 1.1 * 0.012));
}

// What the pass hands to the pair routine.
struct CallCase {
  std::string name;
  std::function<void(DriverTest&)> set;
  std::function<void(const CsupPairCall&)> check;
};

class DriverCalls : public DriverTest, public ::testing::WithParamInterface<CallCase> {};

const std::vector<CallCase>& call_cases() {
  static const std::vector<CallCase> cases = {
      {"card_stiffness_damping_and_two_way_weight", [](DriverTest&) {},
       [](const CsupPairCall& c) {
         EXPECT_EQ(c.cid, 1);
         EXPECT_DOUBLE_EQ(c.stiffness, 5.0);
         EXPECT_DOUBLE_EQ(c.tangential_stiffness, 0.5);
         EXPECT_DOUBLE_EQ(c.damping, std::sqrt(5.0) * 0.1);
         EXPECT_DOUBLE_EQ(c.side_weight, 2.0);
         EXPECT_EQ(c.wear_function_point, 7);
         EXPECT_EQ(c.wear_function_master, 8);
         EXPECT_DOUBLE_EQ(c.area_i, 1.0);
         EXPECT_DOUBLE_EQ(c.density_i, 7800.0);
         EXPECT_EQ(c.point_count, 1);
         EXPECT_DOUBLE_EQ(c.displacement_spread, 0.01);
         EXPECT_DOUBLE_EQ(c.reference_penetration, 0.01f);
         EXPECT_EQ(c.face_nodes_j[0], 7);
       }},
      {"stiffness_function_at_t", [](DriverTest& t) { t.id(csup_idat::kStiffnessFunction) = 3; },
       [](const CsupPairCall& c) { EXPECT_DOUBLE_EQ(c.stiffness, 3000.0 + 1e-3); }},
      {"automatic_stiffness_the_smaller_of_the_parts",
       [](DriverTest& t) {
         t.rd(csup_rdat::kPenaltyStiffness) = 0.0;
         t.pstiff = {4.0f, 2.5f};
       },
       [](const CsupPairCall& c) {
         EXPECT_DOUBLE_EQ(c.stiffness, 2.5);
         EXPECT_DOUBLE_EQ(c.damping, std::sqrt(2.5) * 0.1);
       }},
      {"one_way_pair_weight_one", [](DriverTest& t) { t.p2p[1] = 0; },
       [](const CsupPairCall& c) { EXPECT_DOUBLE_EQ(c.side_weight, 1.0); }},
      {"second_surface_swaps_the_wear_functions",
       [](DriverTest& t) {
         t.p2p[2] = -1;
         t.p2p[1] = 1;
       },
       [](const CsupPairCall& c) {
         EXPECT_EQ(c.cid, 1);
         EXPECT_EQ(c.wear_function_point, 8);
         EXPECT_EQ(c.wear_function_master, 7);
         EXPECT_DOUBLE_EQ(c.side_weight, 2.0);
       }},
      {"corner_point_is_sharp_for_any_edge_angle_below_100",
       [](DriverTest& t) {
         t.p2e[0] = -1;
         t.rd(csup_rdat::kEdgeAngle) = 99.0;
       },
       [](const CsupPairCall& c) { EXPECT_EQ(c.sharp_edge, 1); }},
      {"point_off_the_edges_has_sharpness_0",
       [](DriverTest& t) { t.rd(csup_rdat::kEdgeAngle) = 0.0; },
       [](const CsupPairCall& c) {
         EXPECT_EQ(c.sharp_edge, 0);
         EXPECT_EQ(c.edge_nodes[0], 0);
       }},
      {"second_edge_gives_the_sharpness_first_edge_the_record",
       [](DriverTest& t) {
         t.p2e[0] = 1;
         t.p2e[1] = 2;
         t.edge_sharp = {10.0, 50.0};
         t.edge_1 = {11, 12, 13, 14, 0, 0, 21, 22, 23, 24, 0, 0};
         t.rd(csup_rdat::kEdgeAngle) = 40.0;
       },
       [](const CsupPairCall& c) {
         EXPECT_EQ(c.sharp_edge, 1);
         EXPECT_EQ(c.edge_nodes[0], 11);
         EXPECT_EQ(c.edge_nodes[3], 14);
       }},
      {"second_edge_without_a_number_keeps_the_first",
       [](DriverTest& t) {
         t.p2e[0] = 2;
         t.p2e[1] = -1;
         t.edge_sharp = {10.0, 50.0};
         t.rd(csup_rdat::kEdgeAngle) = 40.0;
       },
       [](const CsupPairCall& c) { EXPECT_EQ(c.sharp_edge, 1); }},
      {"node_penetration_replaces_a_zero_penetration",
       [](DriverTest& t) {
         t.pene[0] = 0.0f;
         // Nodes 1..3 of triangle 1: values 0.02, 0.05, 0.03; node 2 faces away.
         const float along[3] = {1.0f, -1.0f, 1.0f}, value[3] = {0.02f, 0.05f, 0.03f};
         for (int n = 0; n < 3; ++n) {
           t.npene[5 * n + 1] = value[n];
           t.npene[5 * n + 4] = along[n];
         }
       },
       [](const CsupPairCall& c) { EXPECT_DOUBLE_EQ(c.reference_penetration, 0.03f); }},
  };
  return cases;
}

TEST_P(DriverCalls, Arguments) {
  point_state(0, 0.01f, 0.0f, 0.0f);
  candidate(1) = 3;
  GetParam().set(*this);
  run();
  ASSERT_EQ(env.calls.size(), 1u);
  GetParam().check(env.calls[0]);
}

INSTANTIATE_TEST_SUITE_P(Pass, DriverCalls, ::testing::ValuesIn(call_cases()),
                         [](const auto& info) { return info.param.name; });

// ---- Prologue and epilogue ----

TEST_F(DriverTest, PrologueClearsTheCycleResults) {
  rd(csup_rdat::kForceSumX) = 3.0;
  rd(csup_rdat::kContactArea) = 3.0;
  rd(csup_rdat::kFrictionEnergy) = 2.0;
  rd(csup_rdat::kFrictionWork) = 0.5;
  id(csup_idat::kDeepestNode) = 9;
  dt = std::vector<float>(2 * kTriangles, 1.0f);
  mscale[0] = 1.0f;
  run();
  EXPECT_EQ(pressure[4], 0.0f);
  EXPECT_EQ(friction[4], 0.0f);
  EXPECT_EQ(rd(csup_rdat::kForceSumX), 0.0);
  EXPECT_EQ(id(csup_idat::kDeepestNode), 0);
  EXPECT_EQ(dt[0], 0.0f);
  EXPECT_FLOAT_EQ(mscale[0], 0.99f);
  // The running total takes the cycle's work, which the prologue cleared.
  EXPECT_EQ(rd(csup_rdat::kFrictionEnergy), 2.0);
  EXPECT_EQ(rd(csup_rdat::kCriticalTimeStep), static_cast<double>(1e20f));
}

TEST_F(DriverTest, PrologueHandsTheDampingForceOnForOneCycle) {
  // A point's damping force of the last cycle waits for this cycle's
  // motion; one of the cycle before, which no pair took, is dropped.
  for (int d = 0; d < 5; ++d) {
    fdamp[d] = 7.0f;
    fdamp[5 + d] = static_cast<float>(d + 1);
  }
  run();
  for (int d = 0; d < 5; ++d) {
    EXPECT_EQ(fdamp[d], static_cast<float>(d + 1)) << d;
    EXPECT_EQ(fdamp[5 + d], 0.0f) << d;
  }
}

struct MassCase {
  std::string name;
  double min_time_step;
  float demand;  // face 2 before the pass's decay
  int32_t flag;
  float mass;    // added mass of nodes 4..6
  double reset;  // real 4 after the pass
};

class DriverMass : public DriverTest, public ::testing::WithParamInterface<MassCase> {};

TEST_P(DriverMass, AddedMassFromTheFaceDemand) {
  const MassCase& c = GetParam();
  a.min_time_step = c.min_time_step;
  mscale[2] = c.demand;
  mscale[3] = 1.0f;
  rd(csup_rdat::kAddedMassReset) = 7.0;
  run();
  EXPECT_EQ(added_mass_flag, c.flag);
  for (int n = 4; n <= 6; ++n) EXPECT_FLOAT_EQ(addmass[static_cast<size_t>(n - 1)], c.mass) << n;
  EXPECT_EQ(addmass[0], 0.0f);
  EXPECT_EQ(rd(csup_rdat::kAddedMassReset), c.reset);
}

INSTANTIATE_TEST_SUITE_P(
    Pass, DriverMass,
    ::testing::Values(MassCase{"minimum_step_zero_adds_nothing", 0.0, 0.5f, 0, 0.0f, 7.0},
                      MassCase{"demand_times_node_mass", 1e-7, 0.5f, 1, 2.0f * 0.99f * 0.5f, 0.0},
                      MassCase{"no_demand_no_mass", 1e-7, 0.0f, 0, 0.0f, 0.0}),
    [](const auto& info) { return info.param.name; });

TEST_F(DriverTest, CriticalStepFromTheTriangleStiffness) {
  arrays();
  // Triangles 3 and 4 of equal mass: the stiffer one gives the smaller step.
  dt[2 * 2] = 40.0f;
  dt[2 * 2 + 1] = 1.0f;
  dt[2 * 3] = 10.0f;
  dt[2 * 3 + 1] = 1.0f;
  csup_pass::epilogue(a, env);
  EXPECT_DOUBLE_EQ(rd(csup_rdat::kCriticalTimeStep), 2.0 * std::sqrt(0.1f * 1.0 / 40.0f));
}

TEST_F(DriverTest, CommandWithoutStiffnessKeepsNoStepLimit) {
  arrays();
  rd(csup_rdat::kCriticalTimeStep) = 0.0;
  csup_pass::epilogue(a, env);
  EXPECT_EQ(rd(csup_rdat::kCriticalTimeStep), static_cast<double>(1e20f));
}

struct AreaCase {
  std::string name;
  int32_t one_way;
  double area;
};
class DriverArea : public DriverTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(DriverArea, ContactAreaHalvedForTwoWayCommands) {
  arrays();
  id(csup_idat::kOneWayFlag) = GetParam().one_way;
  rd(csup_rdat::kContactArea) = 4.0;
  rd(csup_rdat::kFrictionEnergy) = 1.0;
  rd(csup_rdat::kFrictionWork) = 0.25;
  rd(csup_rdat::kDampingEnergy) = 2.0;
  rd(csup_rdat::kDampingWork) = 0.5;
  csup_pass::epilogue(a, env);
  EXPECT_EQ(rd(csup_rdat::kContactArea), GetParam().area);
  EXPECT_EQ(rd(csup_rdat::kFrictionEnergy), 1.25);
  EXPECT_EQ(rd(csup_rdat::kDampingEnergy), 2.5);
}

INSTANTIATE_TEST_SUITE_P(Pass, DriverArea,
                         ::testing::Values(AreaCase{"one_way_keeps_the_sum", 1, 4.0},
                                           AreaCase{"two_way_halves_the_sum", 0, 2.0}),
                         [](const auto& info) { return info.param.name; });

// A pair within reach of the next step (gap at most 2.2 times the two
// triangles' travel along the normal, here 2.2 (0.1 + 0.1) = 0.44; a
// sliding travel along the surface does not count), after the estimate was
// lowered by 1.1 times the travel, 0.22) that is not in contact
// bounds the command's step by half the critical step of the pair, as if
// all of it touched: 0.5 * 2 sqrt(m / (s k A)) with m = 0.1, k = 5, A = 1
// and s = 2 sides under a two-way command (0.1), 1 one-way (0.1414). A pair
// out of reach, or in contact (which bounds the step through the stiffness
// the pair routine adds), leaves 1e20.
struct ReachCase {
  const char* name;
  float countdown;  // the point's countdown before the cycle (spread 0.01)
  float estimate;   // the candidate's gap estimate
  double distance;  // returned by the pair routine
  bool contact;
  bool one_way;
  double step;  // 0 or -1 (sliding): no bound
};
class DriverReach : public DriverTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(DriverReach, PairsWithinReachBoundTheStepBeforeTheyTouch) {
  const ReachCase& c = GetParam();
  point_state(0, 0.0f, 0.0f, 0.0f);
  candidate(1) = 2;
  gap(1) = c.estimate;
  dmin[0] = c.countdown;
  for (int32_t n = 1; n <= 6; ++n) {  // triangles 1 and 2 close on each other by 0.1 each
    ndisp[4 * (n - 1) + 2] = n <= 3 ? 0.1f : -0.1f;
    ndisp[4 * (n - 1) + 3] = 0.1f;
  }
  env.distance = {{2, c.distance}};
  env.contact = {{2, c.contact}};
  if (c.one_way) p2p[1] = 0;
  if (c.step < 0.0)  // the same travel along x, in the surfaces' plane
    for (int32_t n = 1; n <= 6; ++n) std::swap(ndisp[4 * (n - 1)], ndisp[4 * (n - 1) + 2]);
  run();
  const double expected = c.step > 0.0 ? c.step : static_cast<double>(1e20f);  // -1: none
  EXPECT_NEAR(rd(csup_rdat::kCriticalTimeStep), expected, 1e-6 * expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pass, DriverReach,
    ::testing::Values(ReachCase{"tried_within_reach", 0.0f, 0.0f, 0.3, false, false, 0.1},
                      ReachCase{"tried_out_of_reach", 0.0f, 0.0f, 0.5, false, false, 0.0},
                      ReachCase{"tried_in_contact", 0.0f, 0.0f, 0.3, true, false, 0.0},
                      ReachCase{"one_way", 0.0f, 0.0f, 0.3, false, true, 0.1414213562},
                      ReachCase{"estimate_within_reach", 0.0f, 0.4f, 0.3, false, false, 0.1},
                      ReachCase{"estimate_out_of_reach", 0.0f, 0.7f, 0.3, false, false, 0.0},
                      ReachCase{"far_point_within_twice_the_spread", 0.025f, 0.6f, 0.3, false,
                                false, 0.1},
                      ReachCase{"far_point_beyond", 0.05f, 0.6f, 0.3, false, false, 0.0},
                      ReachCase{"sliding", 0.0f, 0.0f, 0.3, false, false, -1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Which pairs within reach count as closing: the same pair as
// tried_within_reach (bound 0.1) when each triangle travels `travel` towards
// the other with the pair routine's distance `distance`. Points hovering at
// a surface (a travel far below the triangles' height of 1) leave the step to
// the pairs in contact; in the first cycle nothing has travelled and every
// pair within reach counts; a penetration relaxation run takes no bound.
struct MovingCase {
  const char* name;
  double time;
  int32_t touch_bound;
  float travel;
  double distance;
  double step;  // 0: no bound
};
class DriverMoving : public DriverTest, public ::testing::WithParamInterface<MovingCase> {};

TEST_P(DriverMoving, OnlyPairsClosingAsAnImpactBoundTheStep) {
  const MovingCase& c = GetParam();
  point_state(0, 0.0f, 0.0f, 0.0f);
  candidate(1) = 2;
  gap(1) = 0.0f;
  dmin[0] = 0.0f;
  for (int32_t n = 1; n <= 6; ++n) {
    ndisp[4 * (n - 1) + 2] = n <= 3 ? c.travel : -c.travel;
    ndisp[4 * (n - 1) + 3] = c.travel;
  }
  env.distance = {{2, c.distance}};
  env.contact = {{2, false}};
  a.time = c.time;
  a.touch_bound = c.touch_bound;
  run();
  const double expected = c.step > 0.0 ? c.step : static_cast<double>(1e20f);
  EXPECT_NEAR(rd(csup_rdat::kCriticalTimeStep), expected, 1e-6 * expected);
}

INSTANTIATE_TEST_SUITE_P(Pass, DriverMoving,
                         ::testing::Values(MovingCase{"closing", 1e-3, 1, 0.1f, 0.3, 0.1},
                                           MovingCase{"hovering", 1e-3, 1, 1e-6f, 1e-6, 0.0},
                                           MovingCase{"first_cycle", 0.0, 1, 0.0f, 0.0, 0.1},
                                           MovingCase{"relaxation_run", 1e-3, 0, 0.1f, 0.3, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverTest, CountdownTakesTheNearestDistanceOfTheCycle) {
  arrays();
  dmin[0] = 0.5f;
  dmin[1] = 0.25f;
  dmin[2] = 0.1f;
  dmin[3] = 0.75f;
  csup_pass::epilogue(a, env);
  EXPECT_EQ(dmin[0], 0.25f);
  EXPECT_EQ(dmin[2], 0.1f);
}

// Without a contact command the worker is never started, and the pass
// returns at once.
TEST(DriverThread, NoCommandNoThread) {
  const int32_t saved = ig(kContactCount);
  ig(kContactCount) = 0;
  c_contact_(0, ig(kContactCount));
  EXPECT_FALSE(contact_worker_running());
  csup_();
  c_thread_join_(0, ig(kContactCount));
  ig(kContactCount) = saved;
}

}  // namespace
}  // namespace driver_test
