// Internal springs on hand-built tables: the cohesive and force laws of
// tied meshes, the node-to-face spring of a nine-node face with its
// effective mass, the tie spring of a cut node, and the automatic stiffness
// and free-node rule of the spring pass.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "connectors/springs/spring_laws.h"
#include "connectors/springs/springs.h"
#include "connectors_entry.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "mesh_access.h"
#include "model/build/build_placeholders.h"
#include "model/build/build_test_support.h"
#include "model_entry.h"
#include "support/scratch_run.h"

namespace {

using spring_law::cohesive_law;
using spring_law::force_law;

TEST(SpringLaws, CohesiveTieSoftensBetweenOnsetAndFinalElongation) {
  // sigma = min(2e6, 3e6), A = 1e-4, k = 1e6: delta0 = 2e-4; G = 320:
  // delta_f = 2 G / sigma + delta0 = 5.2e-4.
  const double sf = 2e6, tf = 3e6, g1 = 320.0, g2 = 400.0, area = 1e-4, k = 1e6;
  const double d0 = 2e-4, df = 5.2e-4, ag = area * 320.0;
  const struct {
    double e, scale, damage, elastic, dissipated;
    bool failed;
  } table[] = {
      {1e-4, 1.0, 0.0, 0.5e-4, 0.0, false},  // elastic below the onset
      {d0, 1.0, 0.0, 0.5 * d0, 0.0, false},  // at the onset
      // Half damaged: the onset energy 0.5 k d0^2 stays, per unit force
      // k e; elastic and dissipated add up to the work taken.
      {3.6e-4, (d0 / 3.6e-4) * 0.5, 0.5, 0.5 * d0 * d0 / 3.6e-4, 0.75 * ag, false},
      {1.01 * df, 0.0, 1.0, 0.0, ag, true},  // fails past delta_f
      {1e-3, 0.0, 1.0, 0.0, ag, true},
  };
  for (const auto& c : table) {
    const spring_law::CohesiveResult r = cohesive_law(sf, tf, g1, g2, area, c.e, k);
    EXPECT_NEAR(r.scale, c.scale, 1e-12) << c.e;
    EXPECT_NEAR(r.damage, c.damage, 1e-12) << c.e;
    EXPECT_NEAR(r.elastic, c.elastic, 1e-16) << c.e;  // per unit force
    EXPECT_NEAR(r.dissipated, c.dissipated, 1e-12) << c.e;
    EXPECT_EQ(r.failed, c.failed) << c.e;
    // A failed tie lets go of its onset energy, 0.5 k d0^2.
    EXPECT_NEAR(r.let_go, c.failed ? 0.5 * k * d0 * d0 : 0.0, 1e-16) << c.e;
  }
  // Unloaded below the onset the tie carries its full elastic force again.
  EXPECT_EQ(cohesive_law(sf, tf, g1, g2, area, 1e-4, k).scale, 1.0);
  // Strengths of 0 or below: never fails.
  EXPECT_FALSE(cohesive_law(0.0, -1.0, g1, g2, area, 1.0, k).failed);
  // A strength that is not a number gives way to the other.
  // sigma = 3e6: delta0 = 3e-4, delta_f - delta0 = 2 G / sigma.
  EXPECT_NEAR(cohesive_law(std::nan(""), tf, g1, g2, area, 4e-4, k).damage,
              1e-4 / (2.0 * 320.0 / tf), 1e-12);
}

TEST(SpringLaws, ForceTieReleasesOverItsTimeAndStopsAtOne) {
  // Limits Fn = 100, Fs = 50, p = q = 2, dt = 1e-3.
  const struct {
    double stored, previous, fn, fs, release_time, scale, damage, fraction;
  } table[] = {
      {0.0, 0.0, 60.0, 30.0, 0.01, 1.0, 0.0, 0.0},     // s = sqrt(0.72) < 1
      {0.0, 0.0, 80.0, 40.0, 0.0, 0.0, 1.0, 1.0},      // s > 1, T = 0: released
      {0.0, 0.3, 80.0, 40.0, 0.01, 0.6, 0.4, 0.4},     // ramp by dt / T
      {0.95, 0.95, 80.0, -40.0, 0.01, 0.0, 1.0, 1.0},  // capped at 1, never past
      {1.0, 1.0, 0.0, 0.0, 0.01, 0.0, 1.0, 1.0},       // released stays released
      {0.4, 0.4, 10.0, 0.0, 0.01, 1.0, 0.0, 0.0},      // criterion unmet: reset
  };
  for (const auto& c : table) {
    const spring_law::ForceLawResult r =
        force_law(c.stored, c.previous, c.fn, c.fs, 100.0, 50.0, 2.0, 2.0, c.release_time, 1e-3);
    EXPECT_NEAR(r.scale, c.scale, 1e-12) << c.previous;
    EXPECT_NEAR(r.damage, c.damage, 1e-12) << c.previous;
    EXPECT_NEAR(r.fraction, c.fraction, 1e-12) << c.previous;
    EXPECT_GE(r.scale, 0.0);
  }
}

TEST(SpringLaws, AutomaticStiffnessIsARunningMinimum) {
  // K = f (M + I) / dt^2, never rising. The start cycle of a fresh run
  // applies no force but stores K; a run continued from a dump keeps its own.
  const double f = spring_law::kTieStiffnessFactor;
  const spring_law::AutomaticStiffness k0 =
      spring_law::automatic_stiffness(0.0, 1.0, 1.0, 1e-3, 0.0, true);
  EXPECT_EQ(k0.k, 0.0);
  EXPECT_NEAR(k0.stored, 2e6 * f, 1e-6 * f);
  EXPECT_EQ(spring_law::automatic_stiffness(1e6, 1.0, 1.0, 1e-3, 0.0, true).k, 1e6);
  const spring_law::AutomaticStiffness k1 =
      spring_law::automatic_stiffness(k0.stored, 1.0, 1.0, 1e-3, 0.0, false);
  EXPECT_EQ(k1.k, k0.stored);
  EXPECT_EQ(spring_law::automatic_stiffness(k1.stored, 1.0, 1.0, 0.5e-3, 0.0, false).k, k1.k);
  EXPECT_NEAR(spring_law::automatic_stiffness(k1.stored, 1.0, 1.0, 2e-3, 0.0, false).k, 0.5e6 * f,
              1e-6 * f);
  // dt_min bounds the step the stiffness is made for.
  EXPECT_NEAR(spring_law::automatic_stiffness(1e20, 1.0, 1.0, 1e-3, 2e-3, false).k, 0.5e6 * f,
              1e-6 * f);
  // The tie's own step is the step it was made for over the root of f.
  EXPECT_NEAR(spring_law::stable_step(0.0, 2.0, k1.k), 1e-3 / std::sqrt(f), 1e-12);
}

TEST(SpringLaws, EffectiveElongationAndStep) {
  EXPECT_EQ(spring_law::effective_elongation(-0.1, 1), 0.0);
  EXPECT_EQ(spring_law::effective_elongation(0.1, 1), 0.1);
  EXPECT_EQ(spring_law::effective_elongation(0.1, 2), 0.0);
  EXPECT_EQ(spring_law::effective_elongation(-0.1, 2), -0.1);
  EXPECT_EQ(spring_law::effective_elongation(-0.1, 0), -0.1);
  // (sqrt(z^2 + 1) - z) sqrt(m / 2 / k); no stiffness: 1e10.
  EXPECT_NEAR(spring_law::build_step(0.75, 2.0, 100.0), 0.5 * 0.1, 1e-15);
  EXPECT_EQ(spring_law::build_step(0.5, 2.0, 0.0), 1e10);
}

// ---- Internal springs in the model database -----------------------------------------------

class InternalSprings : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("springs");
    start_scratch_run(folder_, 1000);
  }
  void TearDown() override { end_scratch_run(folder_); }

  template <class Slot, class T>
  static void put(Slot k, const std::vector<T>& values) {
    const int64_t have = db_view(k).size();
    const int64_t n = static_cast<int64_t>(values.size());
    if (have < n) db_expand(k, n - have);
    for (int64_t i = 0; i < n; ++i) db_at(k, i + 1) = values[static_cast<size_t>(i)];
  }
  // n nodes on the x axis at x = node index, masses 1 .. n, position class 1.
  void nodes(int32_t n) {
    ig(kNodeCount) = n;
    std::vector<double> x(3 * n, 0.0), mass(n), zero(3 * n, 0.0);
    for (int32_t i = 0; i < n; ++i) x[3 * i] = i + 1, mass[i] = i + 1;
    put(slot::ip_node_coord, x);
    put(slot::ip_node_velo, zero);
    put(slot::ip_node_force, zero);
    put(slot::ip_node_mass, mass);
    put(slot::ip_node_addmass, std::vector<double>(n, 0.0));
    put(slot::ip_node_free, std::vector<int32_t>(n, 0));
    put(slot::ip_node_type2, std::vector<int32_t>(n, 1));
  }
  static void table(int32_t springs) {
    put(slot::ip_spring_i2u, std::vector<int32_t>(springs, 0));
    put(slot::ip_spring_ptr_sn, std::vector<int32_t>(springs + 1, 0));
    put(slot::ip_spring_ptr_mn, std::vector<int32_t>(springs + 1, 0));
    put(slot::ip_spring_sn, std::vector<int32_t>(16 * springs, 0));
    put(slot::ip_spring_mn, std::vector<int32_t>(16 * springs, 0));
    put(slot::ip_spring_ssf, std::vector<double>(32 * springs, 0.0));
    put(slot::ip_spring_msf, std::vector<double>(32 * springs, 0.0));
    put(slot::ip_spring_data, std::vector<double>(20 * springs, 0.0));
  }
  static double word(int32_t i, int w) { return db_at(slot::ip_spring_data, 20 * (i - 1) + w); }

  std::filesystem::path folder_;
};

TEST_F(InternalSprings, NineNodeFaceSpringTakesTheSmallerSideMass) {
  nodes(10);
  ig(kSpringCount) = 0;
  table(1);
  ig(kMergeSpringCount) = 1;
  // Node 1 tied to the nine nodes 2..10 of a quadratic quadrilateral face;
  // nodes 3 and 4 carry weights 0 and -0.1, which count no mass in S2.
  const std::vector<int32_t> face = {2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<double> wx = {0.3, 0.0, -0.1, 0.2, 0.2, 0.1, 0.1, 0.1, 0.1};
  const std::vector<double> wv = {0.1, 0.1, 0.1, 0.1, 0.2, 0.1, 0.1, 0.1, 0.1};
  define_spring_connectivity_(1, 1, face, wx, wv, 4, 7);
  EXPECT_EQ(db_at(slot::ip_spring_ptr_sn, 2) - db_at(slot::ip_spring_ptr_sn, 1), 1);
  EXPECT_EQ(db_at(slot::ip_spring_ptr_mn, 2) - db_at(slot::ip_spring_ptr_mn, 1), 9);
  EXPECT_EQ(word(1, 6), 7.0);
  put(slot::ip_spring_fail, std::vector<int32_t>(1, 0));
  define_spring_data_();
  // S1 = m(1) = 1; S2 = sum over w > 0 of w m = 0.3*2 + 0.2*5 + 0.2*6 + 0.1*(7+8+9+10) = 6.2.
  const double I = 1.0;
  EXPECT_DOUBLE_EQ(word(1, 1), I);
  // Point 2: sum of w x = 0.3*2 + 0 - 0.1*4 + 0.2*5 + 0.2*6 + 0.1*34 = 5.8; L0 = 4.8.
  EXPECT_NEAR(word(1, 2), 4.8, 1e-12);
  EXPECT_EQ(word(1, 5), 1e20);
  // A node-to-face tie adds no mass to its nodes.
  for (int32_t n = 1; n <= 10; ++n) EXPECT_EQ(db_at(slot::ip_node_mass, n), n) << n;
}

TEST_F(InternalSprings, TieSpringOfACutNodeTakesItsListsWeights) {
  nodes(5);
  ig(kSpringCount) = 0;
  ig(kMergeSpringCount) = 0;
  table(1);
  // Node 3 is cut: its constraint list {3, 2, 4} (velocity weights 0.5,
  // 0.25, 0.25) and its masters {1, 5} with values (velocity, position, -).
  put(slot::ip_scratch_1, std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0});
  put(slot::ip_icon1, std::vector<int32_t>{1, 1, 1, 4, 4, 4});
  put(slot::ip_icon2, std::vector<int32_t>{3, 2, 4});
  put(slot::ip_rcon2, std::vector<double>{0.5, 0.25, 0.25});
  put(slot::ip_jcon1, std::vector<int32_t>{1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3});
  put(slot::ip_jcon2, std::vector<int32_t>{1, 5});
  put(slot::ip_scon2, std::vector<double>{0.4, 0.6, 9.0, 0.7, 0.3, 9.0});
  init_spring_merge_();
  ASSERT_EQ(ig(kMergeSpringCount), 1);
  const int32_t s = db_at(slot::ip_spring_ptr_sn, 1), m = db_at(slot::ip_spring_ptr_mn, 1);
  ASSERT_EQ(db_at(slot::ip_spring_ptr_sn, 2) - s, 3);
  ASSERT_EQ(db_at(slot::ip_spring_ptr_mn, 2) - m, 2);
  const struct {
    int32_t node;
    double wx, wv;
  } side1[] = {{3, 1.0, 0.5}, {2, 0.0, 0.25}, {4, 0.0, 0.25}},
    side2[] = {{1, 0.6, 0.4}, {5, 0.3, 0.7}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(db_at(slot::ip_spring_sn, s + k), side1[k].node);
    EXPECT_EQ(db_at(slot::ip_spring_ssf, 2 * (s + k - 1) + 1), side1[k].wx);
    EXPECT_EQ(db_at(slot::ip_spring_ssf, 2 * (s + k - 1) + 2), side1[k].wv);
  }
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(db_at(slot::ip_spring_mn, m + k), side2[k].node);
    EXPECT_EQ(db_at(slot::ip_spring_msf, 2 * (m + k - 1) + 1), side2[k].wx);
    EXPECT_EQ(db_at(slot::ip_spring_msf, 2 * (m + k - 1) + 2), side2[k].wv);
  }
}

TEST_F(InternalSprings, PassGivesNoForceAtTheStartThenTheAutomaticStiffness) {
  nodes(2);
  ig(kSpringCount) = 0;
  ig(kMergeSpringCount) = 1;
  table(1);
  const std::vector<int32_t> face = {2, 0, 0};
  const std::vector<double> w = {1.0, 0.0, 0.0};
  define_spring_connectivity_(1, 1, face, w, w, 1, 0);
  put(slot::ip_spring_fail, std::vector<int32_t>(1, 0));
  define_spring_data_();                // I = min(1, 2) = 1, L0 = 1
  db_at(slot::ip_node_coord, 4) = 2.5;  // stretched by 0.5
  db_at(slot::ip_node_addmass, 1) = 0.5;
  db_at(slot::ip_node_addmass, 2) = 3.0;
  rg(kStartTime) = rg(kCurrentTime) = 0.0;
  rg(kTimeStep) = 1e-3;
  rg(kTimeStepMin) = 0.0;
  rg(kAsciiInterval) = 1.0;
  rg(kAsciiAccumulator) = 0.0;
  // The start cycle applies no force but stores K = f (min(0.5, 3) + 1) /
  // dt^2, and the spring's step sqrt(1.5 / K) = dt / sqrt(f) is the run's.
  const double f = spring_law::kTieStiffnessFactor, K = f * 1.5e6;
  spring_forces_();
  EXPECT_EQ(db_at(slot::ip_node_force, 1), 0.0);
  EXPECT_NEAR(word(1, 3), K, 1e-6 * K);
  EXPECT_NEAR(rg(kConnectorTimeStep), 1e-3 / std::sqrt(f), 1e-15);
  // Then the force K e on node 1, -K e on node 2.
  rg(kCurrentTime) = 1e-3;
  spring_forces_();
  EXPECT_NEAR(word(1, 3), K, 1e-6 * K);
  EXPECT_NEAR(db_at(slot::ip_node_force, 1), 0.5 * K, 1e-6 * K);
  EXPECT_NEAR(db_at(slot::ip_node_force, 4), -0.5 * K, 1e-6 * K);
  // A node left without elements makes the spring inactive for the cycle.
  db_at(slot::ip_node_free, 2) = 1;
  db_at(slot::ip_node_force, 1) = 0.0;
  spring_forces_();
  EXPECT_EQ(db_at(slot::ip_spring_fail, 1), 2);
  EXPECT_EQ(db_at(slot::ip_node_force, 1), 0.0);
  db_at(slot::ip_node_free, 2) = 0;
  spring_forces_();
  EXPECT_EQ(db_at(slot::ip_spring_fail, 1), 0);
  EXPECT_NEAR(db_at(slot::ip_node_force, 1), 0.5 * K, 1e-6 * K);
}

}  // namespace

namespace {

// Two unit cubes side by side, x in [0, 1] and [2, 3].
constexpr const char* kTwoCubes =
    "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n"
    "*MAT_ELASTIC\n\"elastic\"\n1, 1000.0, 1.0e9, 0.3\n*PART\n\"cubes\"\n1, 1\n*NODE\n"
    "1, 0.0, 0.0, 0.0\n2, 1.0, 0.0, 0.0\n3, 1.0, 1.0, 0.0\n4, 0.0, 1.0, 0.0\n"
    "5, 0.0, 0.0, 1.0\n6, 1.0, 0.0, 1.0\n7, 1.0, 1.0, 1.0\n8, 0.0, 1.0, 1.0\n"
    "11, 2.0, 0.0, 0.0\n12, 3.0, 0.0, 0.0\n13, 3.0, 1.0, 0.0\n14, 2.0, 1.0, 0.0\n"
    "15, 2.0, 0.0, 1.0\n16, 3.0, 0.0, 1.0\n17, 3.0, 1.0, 1.0\n18, 2.0, 1.0, 1.0\n"
    "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n2, 1, 11, 12, 13, 14, 15, 16, 17, 18\n*END\n";

class SpringsInTheMesh : public BuildTest {};

TEST_F(SpringsInTheMesh, ThreeDimensionalSpringPullsItsPointsAndFallsSilentOnAnErodedHost) {
  read_deck_text(kTwoCubes);
  int32_t work_size = 0;
  process_input_data_(work_size);
  const int32_t n = ig(kNodeCount);
  double mass_before = 0.0;
  for (int32_t i = 1; i <= n; ++i) mass_before += db_at(slot::ip_node_mass, i);
  // The cubes' centres, 2 apart; a 3-D spring of k = 100 and mass 0.4.
  const std::array<double, 4> centre = {0.0, 0.0, 0.0, 0.0};
  const int32_t first = ig(kSpring3dCount);
  init_spring_3d_(1, 2, kHexl, kHexl, centre, centre, 100.0, 0.4, 1);
  ASSERT_EQ(ig(kSpring3dCount), first + 1);
  double mass_after = 0.0;
  for (int32_t i = 1; i <= n; ++i) mass_after += db_at(slot::ip_node_mass, i);
  EXPECT_NEAR(mass_after - mass_before, 0.4, 1e-12);
  const double* rd = &db_at(slot::ip_spring_3d_rdata, 20LL * first + 1);
  EXPECT_NEAR(rd[9], 2.0, 1e-12);
  EXPECT_NEAR(rd[11], 0.5 * std::sqrt(0.4 / 100.0), 1e-15);
  // The second cube moved by 0.5 along x: 50 N pull the centres together.
  const int32_t moved = node_u2i_(11, 0);
  for (int32_t k = 0; k < 8; ++k) db_at(slot::ip_node_coord, 3LL * (moved + k - 1) + 1) += 0.5;
  const auto forces = [&] {
    for (int32_t i = 1; i <= 3 * n; ++i) db_at(slot::ip_node_force, i) = 0.0;
    spring_forces_();
    double a = 0.0, b = 0.0;
    for (int32_t k = 0; k < 8; ++k) {
      a += db_at(slot::ip_node_force, 3LL * (node_u2i_(1 + k, 0) - 1) + 1);
      b += db_at(slot::ip_node_force, 3LL * (node_u2i_(11 + k, 0) - 1) + 1);
    }
    return std::pair<double, double>{a, b};
  };
  const auto [a, b] = forces();
  EXPECT_NEAR(a, 50.0, 1e-9);
  EXPECT_NEAR(b, -50.0, 1e-9);
  EXPECT_NEAR(rg(kConnectorTimeStep), rd[11], 1e-18);
  // The host eroded: no force while it stays failed.
  set_element_failure_(2, kHexl, 1);
  const auto [c, d] = forces();
  EXPECT_EQ(c, 0.0);
  EXPECT_EQ(d, 0.0);
  set_element_failure_(2, kHexl, 0);
  EXPECT_NEAR(forces().first, 50.0, 1e-9);
}

}  // namespace
