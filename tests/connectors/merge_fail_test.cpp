// Tie failure: the laws on plain values against their closed forms (area
// weights, split corners, failure indices, the two softening laws), and the
// failure records the model build makes for two tied blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>

#include "connectors/ties/merge_fail_laws.h"
#include "connectors_entry.h"
#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"

namespace {

namespace law = merge_fail_law;

// ---- Set-up laws ----------------------------------------------------------------------------

TEST(MergeFailLaws, AreaWeightsShareTheFaceAndKeepTheirPrecision) {
  const int counts[7] = {0, 3, 4, 6, 9, 10, 16};
  for (int type = 1; type <= 6; ++type) {
    double sum = 0.0;
    for (int k = 1; k <= counts[type]; ++k) sum += law::area_weight(type, k);
    EXPECT_NEAR(sum, 1.0, 2e-4) << type;
  }
  EXPECT_EQ(law::area_weight(3, 1), static_cast<double>(0.2381f));
  EXPECT_NE(law::area_weight(3, 1), 0.2381);
  EXPECT_EQ(law::area_weight(4, 9), 0.3892);
  EXPECT_EQ(law::area_weight(6, 16), static_cast<double>(0.13975f));
  // A linear triangle of area 3: one to each node.
  EXPECT_DOUBLE_EQ(3.0 * law::area_weight(1, 2), 1.0);
}

TEST(MergeFailLaws, SplitCornersOfTheEdgeThePointLiesOn) {
  const int32_t c[4] = {11, 12, 13, 14};
  const struct {
    bool triangle;
    double xi, eta;
    int32_t first, second;
  } table[] = {
      {false, 0.995, 0.2, 12, 13},     // on edge 2-3
      {false, 0.995, -0.995, 12, 12},  // at corner 2
      {false, 0.2, 0.3, 0, 0},         // inside
      {false, -0.995, 0.5, 11, 14},    // on edge 4-1
      {false, 0.3, 0.995, 14, 13},     // on edge 3-4
      {true, 0.005, 0.5, 12, 13},      // xi1 = 0: edge 2-3
      {true, 0.5, 0.005, 13, 11},      // xi2 = 0: edge 3-1
      {true, 0.3, 0.3, 0, 0},          // inside
  };
  for (const auto& t : table) {
    const law::Corners k = law::split_corners(t.triangle, c, t.xi, t.eta);
    EXPECT_EQ(k.first, t.first) << t.xi << " " << t.eta;
    EXPECT_EQ(k.second, t.second) << t.xi << " " << t.eta;
  }
  // A corner that cannot split is 0.
  const int32_t d[4] = {11, 0, 13, 14};
  const law::Corners k = law::split_corners(false, d, 0.995, 0.2);
  EXPECT_EQ(k.first, 13);
  EXPECT_EQ(k.second, 0);
}

// ---- Failure indices ------------------------------------------------------------------------

TEST(MergeFailLaws, CohesiveIndexOfOpeningShearAndPressure) {
  const double n[3] = {0.0, 0.0, 1.0};
  const double area = 0.5, sig = 10.0, tau = 20.0;
  const struct {
    double f[3];
    double lambda, normal, shear;
  } table[] = {
      {{0.0, 0.0, -sig * area}, 1.0, sig, 0.0},  // pulled straight off
      {{0.0, 0.0, 3.0 * area}, 0.0, 0.0, 0.0},   // pressed on
      {{-tau * area, 0.0, 0.0}, 1.0, 0.0, tau},  // sheared
      {{-0.6 * tau * area, 0.0, -0.8 * sig * area}, 1.0, 0.8 * sig, 0.6 * tau},
  };
  for (const auto& t : table) {
    const law::CohesiveIndex x = law::cohesive_index(t.f, n, area, sig, tau);
    EXPECT_NEAR(x.lambda, t.lambda, 1e-14);
    EXPECT_NEAR(x.normal, t.normal, 1e-12);
    EXPECT_NEAR(x.shear, t.shear, 1e-12);
  }
  // Without area or strengths the index is 0, never a release by x / 0.
  const double f[3] = {0.0, 0.0, -1.0};
  EXPECT_EQ(law::cohesive_index(f, n, 0.0, sig, tau).lambda, 0.0);
  EXPECT_EQ(law::cohesive_index(f, n, area, 0.0, tau).lambda, 0.0);
}

TEST(MergeFailLaws, ForceCriterionHoldsForItsFailureTime) {
  // p5 = 0.001, dt = 0.0004: 0.4, 0.8, 1.2, released in the third cycle.
  double state = 0.0;
  const double lambdas[] = {1.1, 1.2, 1.0};
  const double states[] = {0.4, 0.8, 1.2};
  for (int k = 0; k < 3; ++k) {
    const law::ForceStep s = law::force_step(lambdas[k], 0.001, 0.0004, state);
    EXPECT_NEAR(s.state, states[k], 1e-12) << k;
    EXPECT_EQ(s.release, k == 2) << k;
    state = s.state;
  }
  // One cycle below resets the count.
  EXPECT_EQ(law::force_step(1.5, 0.001, 0.0004, 0.4).state, 0.8);
  const law::ForceStep below = law::force_step(0.99, 0.001, 0.0004, 0.8);
  EXPECT_EQ(below.state, 0.0);
  EXPECT_FALSE(below.release);
  EXPECT_NEAR(law::force_step(1.5, 0.001, 0.0004, below.state).state, 0.4, 1e-15);
  // Without a failure time the first cycle above fails.
  EXPECT_TRUE(law::force_step(1.0, 0.0, 0.0004, 0.0).release);
}

TEST(MergeFailLaws, ForceIndexDefaultsExponentsAndCompression) {
  // Defaults (1e20, exponents 2): never near 1.
  EXPECT_LT(law::force_index(1e15, 1e15, 1e20, 1e20, 2.0, 2.0), 1e-4);
  // Pressed with F_n = -p1 at exponent 2 fails as pulled with p1.
  EXPECT_DOUBLE_EQ(law::force_index(-1000.0, 0.0, 1000.0, 1e20, 2.0, 2.0), 1.0);
  EXPECT_DOUBLE_EQ(law::force_index(1000.0, 0.0, 1000.0, 1e20, 2.0, 2.0), 1.0);
  // Exponent 1.5 under compression: finite, |F_n / p1|^1.5.
  const double l = law::force_index(-2000.0, 0.0, 1000.0, 1e20, 1.5, 2.0);
  EXPECT_TRUE(std::isfinite(l));
  EXPECT_DOUBLE_EQ(l, std::sqrt(std::pow(2.0, 1.5)));
  // Shear and normal combine.
  EXPECT_DOUBLE_EQ(law::force_index(600.0, 800.0, 1000.0, 1000.0, 2.0, 2.0), 1.0);
}

TEST(MergeFailLaws, BoltAxisFromACylinderAndNoneFromFlatFaces) {
  double r[3] = {0, 0, 0}, s[3] = {0, 0, 0};
  for (int k = 0; k < 8; ++k) {
    const double a = 0.7 * k;
    const double n[3] = {std::cos(a), std::sin(a), 0.0};
    law::bolt_axis(r, s, n);
  }
  const double length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  ASSERT_GT(length, 1.0);
  EXPECT_NEAR(std::fabs(s[2]) / length, 1.0, 1e-14);
  // Axial pull along the axis: the axial strength decides.
  const double e[3] = {0.0, 0.0, 1.0};
  const double f[3] = {0.0, 0.0, 500.0};
  EXPECT_DOUBLE_EQ(law::bolt_index(f, e, 500.0, 1e20, 2.0, 2.0), 1.0);
  // Flat faces: every normal the same, no axis; everything is shear.
  double r2[3] = {0, 0, 0}, s2[3] = {0, 0, 0};
  const double up[3] = {0.0, 0.0, 1.0};
  for (int k = 0; k < 4; ++k) law::bolt_axis(r2, s2, up);
  EXPECT_EQ(s2[0] * s2[0] + s2[1] * s2[1] + s2[2] * s2[2], 0.0);
  const double none[3] = {0.0, 0.0, 0.0};
  EXPECT_DOUBLE_EQ(law::bolt_index(f, none, 1.0, 500.0, 2.0, 2.0), 1.0);
}

// ---- Softening ------------------------------------------------------------------------------

law::Cohesive mode_one(double area) {
  law::Cohesive q;
  q.p1 = 10.0;
  q.p2 = 20.0;
  q.p3 = 0.5;  // critical opening 0.1
  q.p4 = 1.0;  // critical slide 0.1
  q.area = area;
  q.d_max = 0.0;
  return q;
}

TEST(MergeFailLaws, LinearLawInOpeningAndShear) {
  const double n[3] = {0.0, 0.0, 1.0};
  const double area = 2.0;
  const struct {
    double delta[3];
    int kind;
    double force[3], work;
  } table[] = {
      // Opening 0.05 (D = 0.5): traction 10 (1 - 0.5), W = 10 0.05 0.75 A.
      {{0.0, 0.0, 0.05}, 1, {0.0, 0.0, 5.0 * area}, 0.375 * area},
      // Opening 0.1 and beyond: separated with W = GI A.
      {{0.0, 0.0, 0.1}, 3, {0.0, 0.0, 0.0}, 0.5 * area},
      {{0.0, 0.0, 0.15}, 3, {0.0, 0.0, 0.0}, 0.5 * area},
      // Slide 0.05: shear traction 20 (1 - 0.5), W = 20 0.05 0.75 A.
      {{0.05, 0.0, 0.0}, 1, {10.0 * area, 0.0, 0.0}, 0.75 * area},
      {{0.1, 0.0, 0.0}, 3, {0.0, 0.0, 0.0}, 1.0 * area},
      // Pressed on: no force, no damage.
      {{0.0, 0.0, -0.01}, 0, {0.0, 0.0, 0.0}, 0.0},
  };
  for (const auto& t : table) {
    const law::CohesiveStep r = law::cohesive_linear(mode_one(area), t.delta, n);
    EXPECT_EQ(r.kind, t.kind) << t.delta[0] << " " << t.delta[2];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(r.p[c], t.force[c], 1e-12) << t.delta[2];
    EXPECT_NEAR(r.work, t.work, 1e-12) << t.delta[0] << " " << t.delta[2];
  }
  // Unloading from D = 0.5 to half the opening: half the force of the
  // damaged secant, and the largest separation stays.
  law::Cohesive q = mode_one(area);
  q.d_max = 0.5;
  const double back[3] = {0.0, 0.0, 0.025};
  const law::CohesiveStep u = law::cohesive_linear(q, back, n);
  EXPECT_NEAR(u.p[2], 0.5 * 5.0 * area, 1e-12);
  EXPECT_EQ(u.d_max, 0.5);
}

TEST(MergeFailLaws, GapClosedBelowTheSetUpDistanceLeavesShearOnly) {
  const double n[3] = {0.0, 0.0, 1.0};
  law::Cohesive q = mode_one(1.0);
  q.d0 = 0.01;
  const double delta[3] = {0.03, 0.0, 0.005};
  const law::CohesiveStep r = law::cohesive_linear(q, delta, n);
  ASSERT_EQ(r.kind, 1);
  EXPECT_EQ(r.p[2], 0.0);
  EXPECT_NEAR(r.p[0], 20.0 * (1.0 - 0.3), 1e-12);
}

TEST(MergeFailLaws, ReleaseForceRightAfterTheRelease) {
  const double n[3] = {0.0, 0.0, 1.0};
  // Still on the face point, and opened by less than 1e-4 of the critical
  // opening: the release force carries on.
  const double on[3] = {0.0, 0.0, 0.0}, little[3] = {0.0, 0.0, 0.5e-5};
  EXPECT_EQ(law::cohesive_linear(mode_one(1.0), on, n).kind, 2);
  EXPECT_EQ(law::cohesive_linear(mode_one(1.0), little, n).kind, 2);
  // Pressed on right after the release: no force.
  const double pressed[3] = {0.0, 0.0, -1e-6};
  EXPECT_EQ(law::cohesive_linear(mode_one(1.0), pressed, n).kind, 0);
  // At the first evaluation the slave is where its tie put it: a few last
  // bits into the face are round-off of the two interpolations and keep the
  // release force.
  law::Cohesive first = mode_one(1.0);
  first.first = true;
  const double bits[3] = {0.0, 0.0, -4.0e-16};
  EXPECT_EQ(law::cohesive_linear(first, bits, n).kind, 2);
  EXPECT_EQ(law::cohesive_linear(first, on, n).kind, 2);
}

TEST(MergeFailLaws, BilinearLawPeaksAtItsShapeAndEndsAtTheCriticalSeparation) {
  law::Cohesive q = mode_one(2.0);
  q.p6 = 0.5;
  q.share = 1.0;  // normal: critical separation 0.1, strength 10
  const struct {
    double e;
    int kind;
    double force, work;
  } table[] = {
      {0.025, 1, 5.0 * 2.0, 0.5 * 2.0 * 200.0 * 0.025 * 0.025},  // rising, elastic work
      {0.05, 1, 10.0 * 2.0, 0.5 * 2.0 * 10.0 * 0.05},            // the peak
      // Softening: the area under the curve, rise 0.5 plus 15 x 0.025.
      {0.075, 1, 5.0 * 2.0, 0.5 + 15.0 * 0.025},
      {0.1, 1, 0.0, 0.5 * 2.0 * 10.0 * 0.1},  // zero force, W = GI A
      {0.1001, 3, 0.0, 0.0},
  };
  for (const auto& t : table) {
    const double delta[3] = {0.0, 0.0, t.e};
    const law::CohesiveStep r = law::cohesive_bilinear(q, delta);
    EXPECT_EQ(r.kind, t.kind) << t.e;
    EXPECT_NEAR(r.p[2], t.force, 1e-9) << t.e;
    if (t.kind == 1) {
      EXPECT_TRUE(r.work_set) << t.e;
      EXPECT_NEAR(r.work, t.work, 1e-12) << t.e;
    }
  }
  // Shape 1: the softening branch has no length; reaching the critical
  // separation separates instead of dividing by zero.
  q.p6 = 1.0;
  const double at[3] = {0.0, 0.0, 0.1};
  const law::CohesiveStep r = law::cohesive_bilinear(q, at);
  EXPECT_EQ(r.kind, 3);
  EXPECT_TRUE(std::isfinite(r.p[2]));
  const double below[3] = {0.0, 0.0, 0.09};
  EXPECT_NEAR(law::cohesive_bilinear(q, below).p[2], 2.0 * 10.0 * 0.9, 1e-9);
}

// ---- Records of the model build -------------------------------------------------------------

std::string tied_blocks(const std::string& cards) {
  std::ostringstream d;
  d.precision(17);
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*MAT_ELASTIC\n1, 7800.0, 2e11, 0.0\n"
    << "*PART\n\"coarse\"\n1, 1\n*PART\n\"fine\"\n2, 1\n*NODE\n";
  const auto box = [&](int32_t n, int32_t first, double z0) {
    const int32_t m = n + 1;
    for (int32_t k = 0; k < m; ++k)
      for (int32_t j = 0; j < m; ++j)
        for (int32_t i = 0; i < m; ++i)
          d << first + 1 + i + m * (j + m * k) << ", " << double(i) / n << ", " << double(j) / n
            << ", " << z0 + double(k) / n << "\n";
  };
  box(2, 0, 0.0);
  box(4, 10000, 1.0);
  d << "*ELEMENT_SOLID\n";
  const auto elements = [&](int32_t n, int32_t first, int32_t e0, int32_t part) {
    const int32_t m = n + 1;
    const auto id = [&](int32_t i, int32_t j, int32_t k) {
      return first + 1 + i + m * (j + m * k);
    };
    int32_t e = e0;
    for (int32_t k = 0; k < n; ++k)
      for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i)
          d << ++e << ", " << part << ", " << id(i, j, k) << ", " << id(i + 1, j, k) << ", "
            << id(i + 1, j + 1, k) << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1) << ", "
            << id(i + 1, j, k + 1) << ", " << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1)
            << "\n";
  };
  elements(2, 0, 0, 1);
  elements(4, 10000, 1000, 2);
  d << cards << "*END\n";
  return d.str();
}

class MergeFailSetup : public BuildTest {
 protected:
  void build(const std::string& cards) {
    read_deck_text(tied_blocks(cards));
    run_build_to_initial_states();
  }
  // The tie of user node id (its ip_merge_n2f entry).
  int32_t tie(int32_t id) { return db_at(slot::ip_merge_n2f, node_u2i_(id, 0)); }
  int32_t word(int32_t j, int w) { return db_at(slot::ip_merge_ifail, 10LL * (j - 1) + w); }
  double real(int32_t j, int w) { return db_at(slot::ip_merge_rfail, 20LL * (j - 1) + w); }
  // The blocks under a cohesive definition of strength 1000, every tie
  // loaded by 100 and the failure test run: the inner node's released tie.
  int32_t released_inner_tie();
};

// An inner node of the fine tied face: four slave faces of 1/16 each give it
// area 1/16, so its size is L = 0.25.
constexpr int32_t kInner = 10001 + 6;

TEST_F(MergeFailSetup, WithoutDefinitionEveryTieHoldsAndNamesItsFirstTie) {
  build("*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n");
  EXPECT_EQ(ig(kMergeFailureCount), 25);
  for (int32_t j = 1; j <= 25; ++j) {
    EXPECT_EQ(word(j, 5), 0) << j;
    for (int w = 3; w <= 8; ++w) EXPECT_EQ(real(j, w), 0.0) << j;
    EXPECT_EQ(tie(node_i2u_(word(j, 1))), j);
    EXPECT_GT(word(j, 2), 0);
  }
  EXPECT_NEAR(real(tie(kInner), 9), 1.0 / 16.0, 1e-15);
  EXPECT_NEAR(real(tie(10001), 9), 1.0 / 64.0, 1e-15);
}

TEST_F(MergeFailSetup, ForceDefinitionOfZerosNeverFails) {
  build("*MERGE\n6, 2, 6, 1, 0.0, 5, 0, 0, 0.0, 0\n*MERGE_FAILURE_FORCE\n5, 0.0, 0.0\n");
  const int32_t j = tie(kInner);
  EXPECT_EQ(word(j, 5), 2);
  EXPECT_EQ(real(j, 3), 1e20);
  EXPECT_EQ(real(j, 4), 1e20);
  EXPECT_EQ(real(j, 5), 2.0);
  EXPECT_EQ(real(j, 6), 2.0);
}

// Reference length 0.125 below the size 0.25: strengths times sqrt(0.5);
// the fracture energies are not scaled. One above the size, or none: as given.
class MergeFailScaling : public MergeFailSetup,
                         public ::testing::WithParamInterface<std::pair<double, double>> {};

TEST_P(MergeFailScaling, ReferenceLengthScalesTheStrengthsOfLargerNodes) {
  const auto [lref, scale] = GetParam();
  std::ostringstream cards;
  cards << "*MERGE\n6, 2, 6, 1, 0.0, 5, 0, 0, 0.0, 0\n*MERGE_FAILURE_COHESIVE\n5, 10.0, 20.0, "
           "1.0, 2.0, "
        << lref << "\n";
  build(cards.str());
  const int32_t j = tie(kInner);
  EXPECT_EQ(word(j, 5), 1);
  EXPECT_NEAR(real(j, 3), 10.0 * scale, 1e-13);
  EXPECT_NEAR(real(j, 4), 20.0 * scale, 1e-13);
  EXPECT_EQ(real(j, 5), 1.0);
  EXPECT_EQ(real(j, 6), 2.0);
}

INSTANTIATE_TEST_SUITE_P(ReferenceLengths, MergeFailScaling,
                         ::testing::Values(std::make_pair(0.125, std::sqrt(0.5)),
                                           std::make_pair(1.0, 1.0), std::make_pair(0.0, 1.0)));

TEST_F(MergeFailSetup, DefinitionWithoutIdGovernsCommandsWithoutOne) {
  build("*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n*MERGE_FAILURE_FORCE\n0, 1000.0, 0.0\n");
  EXPECT_EQ(word(tie(kInner), 5), 2);
  EXPECT_EQ(real(tie(kInner), 3), 1000.0);
}

TEST_F(MergeFailSetup, PenaltySpringTieNamesItsTieInItsSpringRecord) {
  build("*MERGE\n6, 2, 6, 1, 0.0, 5, 0, 1, 0.0, 0\n*MERGE_FAILURE_FORCE\n5, 1000.0, 0.0\n");
  ASSERT_EQ(ig(kMergeSpringCount), 25);
  for (int32_t j = 1; j <= 25; ++j) {
    const int32_t spring = word(j, 8);
    ASSERT_GT(spring, 0) << j;
    EXPECT_EQ(db_at(slot::ip_spring_data, 20LL * (spring - 1) + 10), j);
  }
}

TEST_F(MergeFailSetup, CohesiveTieWithoutAreaKeepsItsTie) {
  // A node set of one node has no slave face, so no area: its cohesive tie
  // holds instead of being released at once.
  build(
      "*SET_NODE\n7\n10007\n*MERGE\n1, 7, 6, 1, 0.0, 5, 0, 0, 0.0, 0\n"
      "*MERGE_FAILURE_COHESIVE\n5, 10.0, 20.0, 1.0, 2.0\n");
  ASSERT_EQ(ig(kMergeFailureCount), 1);
  EXPECT_EQ(real(1, 9), 0.0);
  EXPECT_EQ(word(1, 5), 0);
}

// ---- The run: release and softening of hand-set tie forces -------------------------------------

// The slave's own force g (words 10-12) set on every tie, no acceleration:
// each tie exerts f = -g on its slave.
void load_ties(double gz) {
  for (int32_t j = 1; j <= ig(kMergeFailureCount); ++j) {
    for (int c = 0; c < 3; ++c) db_at(slot::ip_merge_rfail, 20LL * (j - 1) + 10 + c) = 0.0;
    db_at(slot::ip_merge_rfail, 20LL * (j - 1) + 12) = gz;
  }
  const int64_t n = ig(kNodeCount);
  for (int64_t k = 1; k <= 3 * n; ++k) db_at(slot::ip_node_acc, k) = 0.0;
}

TEST_F(MergeFailSetup, ReleaseWithoutLogFilesFreesTheNodeAndItsConstraint) {
  build("*MERGE\n6, 2, 6, 1, 0.0, 5, 0, 0, 0.0, 0\n*MERGE_FAILURE_FORCE\n5, 1000.0, 0.0\n");
  ig(kLogFilesFlag) = 0;
  ig(kContactRebuild) = 0;
  load_ties(100.0);  // 25 ties of 100: 2500 over the failure force of 1000
  merge_fail_(1);
  for (int32_t j = 1; j <= 25; ++j) {
    EXPECT_EQ(word(j, 3), 1) << j;
    const int32_t s = word(j, 1);
    EXPECT_EQ(db_at(slot::ip_merge_n2f, s), -j);
    const int32_t first = db_at(slot::ip_jcon1, 2LL * s - 1),
                  end = db_at(slot::ip_jcon1, 2LL * s + 1);
    ASSERT_GT(end, first);
    EXPECT_EQ(db_at(slot::ip_jcon2, first), s);
    for (int32_t e = first; e < end; ++e)
      for (int w = 1; w <= 3; ++w)
        EXPECT_EQ(db_at(slot::ip_scon2, 3LL * (e - 1) + w), e == first ? 1.0 : 0.0);
  }
  EXPECT_EQ(ig(kContactRebuild), 1);
  // A released force tie is completely failed in the next softening call.
  merge_fail_(2);
  for (int32_t j = 1; j <= 25; ++j) EXPECT_EQ(word(j, 3), 2) << j;
}

TEST_F(MergeFailSetup, TiesBelowTheCriterionHoldAndFeedTheSums) {
  build("*MERGE\n6, 2, 6, 1, 0.0, 5, 0, 0, 0.0, 0\n*MERGE_FAILURE_FORCE\n5, 1000.0, 0.0\n");
  ig(kLogFilesFlag) = 0;
  load_ties(10.0);
  merge_fail_(1);
  for (int32_t j = 1; j <= 25; ++j) EXPECT_EQ(word(j, 3), 0) << j;
  const double* m = &db_at(slot::ip_merge_data, 1);
  EXPECT_NEAR(m[2], -250.0, 1e-9);            // force sum
  EXPECT_NEAR(std::fabs(m[3]), 250.0, 1e-9);  // normal sum
  EXPECT_NEAR(m[4] * m[4] + m[5] * m[5], 0.0, 1e-18);
  // The softening call clears the sums after their row.
  merge_fail_(2);
  EXPECT_EQ(m[2], 0.0);
  EXPECT_EQ(m[3], 0.0);
}

int32_t MergeFailSetup::released_inner_tie() {
  build(
      "*MERGE\n6, 2, 6, 1, 0.0, 5, 0, 0, 0.0, 0\n*MERGE_FAILURE_COHESIVE\n5, 1000.0, 1000.0, "
      "10.0, 10.0\n");
  ig(kLogFilesFlag) = 0;
  const int32_t j = tie(kInner);
  load_ties(100.0);
  merge_fail_(1);
  return j;
}

TEST_F(MergeFailSetup, ReleasedCohesiveTieKeepsADecayingReleaseForce) {
  // The inner node's traction: 100 / (1/16) = 1600 over the strength 1000.
  const int32_t j = released_inner_tie();
  ASSERT_EQ(word(j, 3), 1);
  const double lambda = 1.6;
  const double fr = real(j, 18);
  EXPECT_NEAR(std::fabs(fr), 100.0 / lambda, 1e-9);
  // Nothing moved: the slave stays on its point and receives 0.99, 0.98, ...
  // times the force at release.
  double expected = std::fabs(fr);
  for (int k = 1; k <= 3; ++k) {
    merge_fail_(2);
    expected *= 0.99;
    EXPECT_NEAR(std::fabs(real(j, 18)), expected, 1e-9) << k;
    EXPECT_EQ(word(j, 3), 1);
  }
}

// The first evaluation after the release hands the slave 0.99 times the
// release force wherever the last bits of its coordinates put it about its
// face point: on it, into the face, out of it or along it.
struct SlaveBits {
  const char* name;
  int axis;       // coordinate moved (0: none)
  double toward;  // its last two bits moved towards this value
};
class MergeFailFirstForce : public MergeFailSetup,
                            public ::testing::WithParamInterface<SlaveBits> {};

TEST_P(MergeFailFirstForce, FirstForceAfterTheReleaseIgnoresTheLastBitsOfTheSlave) {
  const SlaveBits t = GetParam();
  const int32_t j = released_inner_tie();
  ASSERT_EQ(word(j, 3), 1);
  const int32_t s = word(j, 1);
  if (t.axis != 0) {
    double& x = db_at(slot::ip_node_coord, 3LL * (s - 1) + t.axis);
    x = std::nextafter(std::nextafter(x, t.toward), t.toward);
  }
  const double fr = real(j, 18);
  const double before = db_at(slot::ip_node_mforce, 3LL * s);
  merge_fail_(2);
  EXPECT_EQ(word(j, 3), 1);
  EXPECT_NEAR(real(j, 18), 0.99 * fr, 1e-12 * std::fabs(fr));
  EXPECT_NEAR(db_at(slot::ip_node_mforce, 3LL * s) - before, 0.99 * fr, 1e-12 * std::fabs(fr));
}

INSTANTIATE_TEST_SUITE_P(SlavePlaces, MergeFailFirstForce,
                         ::testing::Values(SlaveBits{"OnThePoint", 0, 0.0},
                                           SlaveBits{"IntoTheFace", 3, 0.0},
                                           SlaveBits{"OutOfTheFace", 3, 2.0},
                                           SlaveBits{"AlongTheFace", 1, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Split groups built by hand: the master corner in word 6 of a tie belongs
// to a group of two nodes, so a crack has reached the tie's edge.
void split_corner(int32_t j, int32_t corner) {
  const int64_t n = ig(kNodeCount);
  const auto grow = [](slot::I k, int64_t size) {
    const int64_t have = db_capacity(kPoolI, k);
    if (have < size) db_expand(k, size - have);
  };
  grow(slot::ip_split_n2g, 2 * n);
  grow(slot::ip_split_idata, 10);
  db_at(slot::ip_split_n2g, 2LL * corner - 1) = 1;
  db_at(slot::ip_split_n2g, 2LL * corner) = 1;
  db_at(slot::ip_split_idata, 1) = 2;
  db_at(slot::ip_merge_ifail, 10LL * (j - 1) + 6) = corner;
  db_at(slot::ip_merge_ifail, 10LL * (j - 1) + 7) = 0;
}

TEST_F(MergeFailSetup, TieOnASplitEdgeSeparatesOnceWithoutSoftening) {
  build(
      "*MERGE\n6, 2, 6, 1, 0.0, 5, 0, 0, 0.0, 0\n*MERGE_FAILURE_COHESIVE\n5, 1000.0, 1000.0, "
      "10.0, 10.0\n");
  ig(kLogFilesFlag) = 0;
  const int32_t j = tie(kInner);
  const int32_t face = word(j, 2);
  split_corner(j, db_at(slot::ip_face_1, 6LL * (face - 1) + 1));
  load_ties(0.0);  // no traction: only the crack frees the tie
  merge_fail_(1);
  EXPECT_EQ(word(j, 3), 2);
  for (int32_t k = 1; k <= 25; ++k)
    if (k != j) EXPECT_EQ(word(k, 3), 0) << k;
  const double area = real(j, 9);
  EXPECT_NEAR(db_at(slot::ip_merge_data, 9), area, 1e-15);
  // No softening and no second count of the area.
  merge_fail_(2);
  merge_fail_(2);
  EXPECT_EQ(word(j, 3), 2);
  EXPECT_NEAR(db_at(slot::ip_merge_data, 9), area, 1e-15);
  EXPECT_EQ(real(j, 15), 0.0);
}

// A second corner that cannot split keeps the tie of an edge whose other
// corner has split.
TEST_F(MergeFailSetup, TieBetweenASplitAndAnUnsplitCornerHolds) {
  build(
      "*MERGE\n6, 2, 6, 1, 0.0, 5, 0, 0, 0.0, 0\n*MERGE_FAILURE_COHESIVE\n5, 1000.0, 1000.0, "
      "10.0, 10.0\n");
  ig(kLogFilesFlag) = 0;
  const int32_t j = tie(kInner);
  const int32_t face = word(j, 2);
  split_corner(j, db_at(slot::ip_face_1, 6LL * (face - 1) + 1));
  db_at(slot::ip_merge_ifail, 10LL * (j - 1) + 7) = db_at(slot::ip_face_1, 6LL * (face - 1) + 2);
  load_ties(0.0);
  merge_fail_(1);
  EXPECT_EQ(word(j, 3), 0);
}

}  // namespace
