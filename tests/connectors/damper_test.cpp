// Curve dampers in-process: the laws on plain values, the capture and the
// anchor weights on hand-made nodes, and the set-up and pass on decks built
// as the model build builds them (two blocks facing each other across a
// gap, the damper axis along x), driven by moving the master block's nodes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "connectors/connector_anchors.h"
#include "connectors/springs/damper_laws.h"
#include "connectors/springs/dampers.h"
#include "connectors_entry.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"
#include "support/scratch_run.h"

namespace {

namespace law = damper_law;

// ---- Laws ---------------------------------------------------------------------------------

TEST(DamperLaws, AxialFactorFollowsTheDirectionOfTheDeformation) {
  // c = 0.25, D(|v|) = 0.6 where given.
  const struct {
    double va, da;
    bool curve;
    double factor;
  } table[] = {
      {2.0, 1.0, true, 0.6},     // compression grows: the velocity curve
      {2.0, 1.0, false, 1.0},    // ... without curve D: 1
      {2.0, 0.0, true, 0.6},     // from rest into compression
      {-2.0, 1.0, true, 0.75},   // compression decreases: 1 - c
      {-2.0, -1.0, true, 0.6},   // tension grows: the velocity curve
      {2.0, -1.0, false, 0.75},  // tension decreases: 1 - c
      {0.0, 1.0, true, 1.0},     // no motion: the curve value itself
  };
  for (const auto& c : table) {
    const int32_t rule = law::axial_rule(c.va, c.da);
    EXPECT_EQ(law::axial_factor(rule, 0.25, c.curve, 0.6), c.factor) << c.va << " " << c.da;
  }
  EXPECT_EQ(law::unloading_factor(-1e-9, 0.25), 0.75);
  EXPECT_EQ(law::unloading_factor(0.0, 0.25), 1.0);
  EXPECT_EQ(law::unloading_factor(3.0, 0.25), 1.0);
}

TEST(DamperLaws, RateLimitBoundsTheChangeOfTheEffectiveForce) {
  // k = 100, v dt = 0.01: the force may change by 1 per cycle.
  const struct {
    double factor, value, previous_factor, previous_value, k;
    double expected_factor, expected_force;
  } table[] = {
      {1.0, 10.0, 1.0, 9.5, 100.0, 1.0, 10.0},    // change 0.5 below the bound
      {1.0, 20.0, 1.0, 10.0, 100.0, 0.55, 11.0},  // change 10 bounded to 1
      {0.5, 20.0, 1.0, 20.0, 100.0, 1.05, 21.0},  // unloading jump bounded (v > 0 adds)
      {1.0, 20.0, 1.0, 10.0, 0.0, 1.0, 20.0},     // k = 0: no bound
      // A curve value of 0 under the bound: the bounded force itself, the
      // factor as it was (finite).
      {0.75, 0.0, 1.0, 10.0, 100.0, 0.75, 11.0},
  };
  for (const auto& c : table) {
    const law::Limited l =
        law::rate_limited(c.factor, c.value, c.previous_factor, c.previous_value, c.k, 1.0, 0.01);
    EXPECT_NEAR(l.factor, c.expected_factor, 1e-14) << c.value;
    EXPECT_NEAR(l.force, c.expected_force, 1e-12) << c.value;
    EXPECT_TRUE(std::isfinite(l.factor));
  }
}

TEST(DamperLaws, DissipationCountsTheReducedComponents) {
  const law::Component full{1.0, 2.0, 10.0, 12.0};
  // Axial: 0.5 |1 - 0.6| |2| |10 + 12| dt, dt = 0.1 -> 0.88.
  EXPECT_NEAR(law::dissipated({0.6, 2.0, 10.0, 12.0}, full, full, 0.1), 0.88, 1e-14);
  // An axial factor above 1 counts too, by its magnitude.
  EXPECT_NEAR(law::dissipated({1.4, -2.0, 10.0, 12.0}, full, full, 0.1), 0.88, 1e-14);
  // Lateral and bending count below 1 only: 0.5 (0.5 * 3 * 4 + 0.25 * 1 * 8) * 0.1.
  EXPECT_NEAR(law::dissipated(full, {0.5, -3.0, 1.0, 3.0}, {0.75, -1.0, 2.0, 6.0}, 0.1), 0.4,
              1e-14);
  EXPECT_EQ(law::dissipated(full, full, {1.2, 1.0, 2.0, 6.0}, 0.1), 0.0);
}

TEST(DamperLaws, KinematicsOfTheMasterAgainstTheSlave) {
  const double r0[3] = {2.0, 0.0, 0.0}, x[3] = {1.0, 0.0, 0.0};
  // Pushed 0.5 closer and 0.3 sideways: compression 0.5, lateral 0.3 along -y.
  const double r[3] = {1.5, -0.3, 0.0};
  const law::Kinematics k = law::kinematics(r, r0, x, x);
  EXPECT_DOUBLE_EQ(k.axial, 0.5);
  EXPECT_DOUBLE_EQ(k.lateral, 0.3);
  EXPECT_DOUBLE_EQ(k.lateral_dir[1], -1.0);
  EXPECT_EQ(k.angle, 0.0);
  EXPECT_EQ(k.bend_axis[2], 0.0);
  // The master axis turned by 30 degrees about z: angle 30, axis +z.
  const double em[3] = {std::cos(M_PI / 6), std::sin(M_PI / 6), 0.0};
  const law::Kinematics b = law::kinematics(r0, r0, x, em);
  EXPECT_NEAR(b.angle, 30.0, 1e-12);
  EXPECT_NEAR(b.bend_axis[2], 1.0, 1e-15);
  EXPECT_EQ(b.axial, 0.0);
  EXPECT_FALSE(std::signbit(b.axial));
  EXPECT_EQ(law::rate(1.0, 0.5, 0.0), 0.0);  // no step, no rate
}

TEST(DamperLaws, LinearWeightsCentreTheAnchorOnTheAxis) {
  // Four nodes at s = 0, 1, 2, 0 and t = 0, 0, 1, 2 about the axis: the
  // weights 1 + N s + M t have their centre at s = t = 0.
  const double s[4] = {-1.0, 1.0, 2.0, 0.5}, t[4] = {-1.0, -0.5, 1.0, 2.0};
  law::PlaneSums p;
  for (int j = 0; j < 4; ++j)
    p.ss += s[j] * s[j], p.tt += t[j] * t[j], p.st += s[j] * t[j], p.s += s[j], p.t += t[j];
  double N = 0.0, M = 0.0;
  law::linear_weight_coefficients(p, N, M);
  double ws = 0.0, wt = 0.0;
  for (int j = 0; j < 4; ++j) {
    const double w = 1.0 + N * s[j] + M * t[j];
    ws += w * s[j];
    wt += w * t[j];
  }
  EXPECT_NEAR(ws, 0.0, 1e-14);
  EXPECT_NEAR(wt, 0.0, 1e-14);
  // Nodes in a line: equal weights.
  law::PlaneSums line;
  for (double v : {-1.0, 0.0, 2.0}) line.ss += v * v, line.st += v * 2.0 * v, line.tt += 4 * v * v;
  line.s = 1.0, line.t = 2.0;
  law::linear_weight_coefficients(line, N, M);
  EXPECT_EQ(N, 0.0);
  EXPECT_EQ(M, 0.0);
}

// Nine nodes on a 3 x 3 grid of pitch P in the plane x = 0 (node n at
// coord[3n - 3]), equal weights, moment axis z, anchor axis x.
TEST(DamperLaws, CoupleForcesSumToZeroWithTheMoment) {
  constexpr double P = 0.5, Mm = 12.0;
  std::vector<double> coord;
  std::vector<int32_t> nodes;
  for (int j = -1; j <= 1; ++j)
    for (int k = -1; k <= 1; ++k) {
      coord.insert(coord.end(), {0.0, j * P, k * P});
      nodes.push_back(static_cast<int32_t>(nodes.size()) + 1);
    }
  const std::vector<double> w(9, 1.0 / 9.0);
  const double x0[3] = {0.0, 0.0, 0.0}, m[3] = {0.0, 0.0, 1.0}, e[3] = {1.0, 0.0, 0.0};
  const law::Couple c = law::couple(nodes.data(), w.data(), 9, coord.data(), x0, m, e);
  // Positive side y > 0 (3 nodes), the rest on the other: rho = 1/2,
  // S = P/3 + P/6.
  EXPECT_NEAR(c.ratio, 0.5, 1e-12);
  EXPECT_NEAR(c.sum, 0.5 * P, 1e-12);
  const double F[3] = {0.0, 0.0, 0.0};
  double sum = 0.0, moment = 0.0;
  for (int j = 0; j < 9; ++j) {
    double lever = 0.0, f[3];
    const bool positive = law::couple_side(&coord[3 * j], x0, m, e, lever);
    law::node_share(w[j], positive, F, e, Mm, c, f);
    sum += f[0];
    moment -= coord[3 * j + 1] * f[0];  // z moment of an x force at y
  }
  EXPECT_NEAR(sum, 0.0, 1e-12);
  EXPECT_NEAR(std::fabs(moment), Mm, 1e-12);
  // All nodes on one side of the moment axis: finite forces.
  const double far[3] = {0.0, -10.0, 0.0};
  const law::Couple one = law::couple(nodes.data(), w.data(), 9, coord.data(), far, m, e);
  EXPECT_TRUE(std::isfinite(one.ratio) && std::isfinite(one.sum));
  // No nodes: S = 2e-20, rho = 1.
  const law::Couple none = law::couple(nodes.data(), w.data(), 0, coord.data(), x0, m, e);
  EXPECT_EQ(none.ratio, 1.0);
  EXPECT_EQ(none.sum, 2e-20);
}

// ---- Capture and weights on hand-made nodes -----------------------------------------------

struct HandNodes {
  std::vector<double> coord, normal;
  std::vector<int32_t> mask;
  int32_t add(std::array<double, 3> x, std::array<double, 3> n) {
    coord.insert(coord.end(), x.begin(), x.end());
    normal.insert(normal.end(), n.begin(), n.end());
    mask.push_back(1);
    return static_cast<int32_t>(mask.size());
  }
};

TEST(DamperAnchors, CaptureChoosesEndNodesAllNodesOrAnElement) {
  const double o[3] = {0.0, 0.0, 0.0}, e1[3] = {1.0, 0.0, 0.0};
  anchors::CaptureRule rule;
  rule.radius = 1.0;
  rule.half_length = 0.5;
  // Nodes on the face x = -0.2 facing the origin (normal +x) are end nodes;
  // side nodes have normals across the axis, turned towards it.
  const struct {
    int ends, sides;
    anchors::AnchorKind kind;
  } table[] = {
      {6, 3, anchors::AnchorKind::kEndNodes}, {5, 0, anchors::AnchorKind::kEndNodes},
      {4, 2, anchors::AnchorKind::kAllNodes}, {0, 4, anchors::AnchorKind::kAllNodes},
      {2, 1, anchors::AnchorKind::kElement},  {0, 0, anchors::AnchorKind::kElement},
  };
  for (const auto& c : table) {
    HandNodes h;
    std::vector<int32_t> ends;
    for (int j = 0; j < c.ends; ++j) ends.push_back(h.add({-0.2, 0.1 * j, 0.0}, {1.0, 0.0, 0.0}));
    for (int j = 0; j < c.sides; ++j) h.add({0.1 * j, 0.5, 0.0}, {0.0, -1.0, 0.0});
    // Never captured: outside the radius, beyond the half-length, facing away.
    h.add({0.0, 1.5, 0.0}, {0.0, -1.0, 0.0});
    h.add({-0.6, 0.0, 0.0}, {1.0, 0.0, 0.0});
    h.add({-0.2, 0.3, 0.0}, {-1.0, 0.0, 0.0});
    h.mask.push_back(0);  // a node of another part
    h.coord.insert(h.coord.end(), {0.0, 0.0, 0.0});
    h.normal.insert(h.normal.end(), {1.0, 0.0, 0.0});
    const anchors::Captured got =
        anchors::capture_nodes(h.mask, h.coord.data(), h.normal.data(), o, e1, rule);
    EXPECT_EQ(got.end_nodes, ends) << c.ends << " " << c.sides;
    EXPECT_EQ(static_cast<int>(got.all_nodes.size()), c.ends + c.sides);
    EXPECT_EQ(anchors::choose_anchor(got, anchors::ChoiceRule{}), c.kind) << c.ends << c.sides;
  }
}

TEST(DamperAnchors, OnlyTheInnerSurfaceOfATubeIsCaptured) {
  // A tube about the axis: inner nodes at radius 0.5 (normals inwards),
  // outer nodes at radius 0.6 (normals outwards), capture radius 1.
  const double o[3] = {0.0, 0.0, 0.0}, e1[3] = {1.0, 0.0, 0.0};
  anchors::CaptureRule rule;
  rule.radius = 1.0;
  rule.half_length = 1.0;
  HandNodes h;
  std::vector<int32_t> inner;
  for (int j = 0; j < 8; ++j) {
    const double a = j * M_PI / 4, cy = std::cos(a), cz = std::sin(a);
    inner.push_back(h.add({0.1, 0.5 * cy, 0.5 * cz}, {0.0, -cy, -cz}));
    h.add({0.1, 0.6 * cy, 0.6 * cz}, {0.0, cy, cz});
  }
  const anchors::Captured got =
      anchors::capture_nodes(h.mask, h.coord.data(), h.normal.data(), o, e1, rule);
  EXPECT_EQ(got.all_nodes, inner);
  EXPECT_TRUE(got.end_nodes.empty());
}

TEST(DamperAnchors, WeightsOfNodeAnchors) {
  const double o[3] = {0.0, 0.0, 0.0}, a2[3] = {0.0, 1.0, 0.0}, a3[3] = {0.0, 0.0, 1.0};
  const struct {
    std::vector<std::array<double, 3>> x;
    bool equal;
  } table[] = {
      // Lopsided: the linear weights put the centre on the axis.
      {{{0.0, -1.0, -1.0}, {0.0, 1.0, -0.5}, {0.0, 2.0, 1.0}, {0.0, 0.5, 2.0}}, false},
      // In a line through the axis: equal weights.
      {{{0.0, -1.0, 0.0}, {0.0, 0.5, 0.0}, {0.0, 2.0, 0.0}}, true},
      // In a line off the axis the linear weights would sum to nothing: equal.
      {{{0.0, 1.0, -1.0}, {0.0, 1.0, 0.0}, {0.0, 1.0, 2.0}, {0.0, 1.0, 3.0}}, true},
  };
  for (const auto& c : table) {
    std::vector<double> coord;
    std::vector<int32_t> nodes;
    for (const auto& x : c.x) {
      coord.insert(coord.end(), x.begin(), x.end());
      nodes.push_back(static_cast<int32_t>(nodes.size()) + 1);
    }
    std::vector<double> w(nodes.size());
    double centre[3];
    damper_define_sfun_(nodes, w, coord.data(), a2, a3, o, centre, 0, 0, nullptr);
    double sum = 0.0;
    for (double v : w) sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-14);
    if (c.equal) {
      for (double v : w) EXPECT_NEAR(v, 1.0 / static_cast<double>(w.size()), 1e-15);
    } else {
      EXPECT_NEAR(centre[1], 0.0, 1e-14);
      EXPECT_NEAR(centre[2], 0.0, 1e-14);
    }
  }
}

TEST(DamperAnchors, NodeAxisIsTheSignAlignedSumOfTheNormals) {
  const double normal[9] = {1.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  const std::vector<int32_t> nodes = {1, 2, 3};
  const double reference[3] = {-2.0, 0.5, 0.0};
  double axis[3];
  damper_axial_direction_(0, 0, 0, nullptr, nodes, normal, reference, axis);
  EXPECT_EQ(axis[0], -1.0);
  EXPECT_EQ(axis[1], 0.0);
}

// ---- Set-up and pass on built decks -------------------------------------------------------

// Lengths are powers of 2: the symmetric anchors' centres lie exactly on the axis.
constexpr double kPitch = 0.03125, kThick = 0.03125, kGap = 0.0078125;
constexpr int32_t kMasterFirst = 101;

void block(std::ostringstream& d, int32_t first, int32_t first_element, int32_t part, double x0) {
  d << "*NODE\n";
  auto id = [first](int i, int j, int k) { return first + 25 * i + 5 * j + k; };
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 5; ++j)
      for (int k = 0; k < 5; ++k)
        d << id(i, j, k) << ", " << x0 + i * kThick << ", " << (j - 2) * kPitch << ", "
          << (k - 2) * kPitch << "\n";
  d << "*ELEMENT_SOLID\n";
  int32_t e = first_element;
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k)
      d << e++ << ", " << part << ", " << id(0, j, k) << ", " << id(1, j, k) << ", "
        << id(1, j + 1, k) << ", " << id(0, j + 1, k) << ", " << id(0, j, k + 1) << ", "
        << id(1, j, k + 1) << ", " << id(1, j + 1, k + 1) << ", " << id(0, j + 1, k + 1) << "\n";
}

// The two blocks, a coordinate system 5 at `origin` with axis x, the curves
// and the damper cards.
std::string two_blocks(const std::string& damper, const std::string& curves,
                       const std::string& origin = "0.0, 0.0, 0.0") {
  std::ostringstream d;
  d.precision(17);
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*MAT_ELASTIC\n1, 7800.0, 2.0e11, 0.3\n"
    << "*PART\n\"slave\"\n1, 1\n*PART\n\"master\"\n2, 1\n";
  block(d, 1, 1, 1, -kGap - kThick);
  block(d, kMasterFirst, 101, 2, kGap);
  d << "*COORDINATE_SYSTEM_FIXED\n5, " << origin << "\n1.0, 0.0, 0.0, 0.0, 1.0, 0.0\n"
    << curves << "*CONNECTOR_DAMPER\n"
    << damper << "*END\n";
  return d.str();
}

std::string damper_cards(const std::string& card2, const std::string& card3) {
  return "7\n" + card2 + "\n" + card3 + "\n";
}

std::string curve(int32_t id, std::initializer_list<std::pair<double, double>> points) {
  std::ostringstream d;
  d.precision(17);
  d << "*CURVE\n" << id << "\n";
  for (const auto& p : points) d << p.first << ", " << p.second << "\n";
  return d.str();
}

class DamperModel : public BuildTest {
 protected:
  void build(const std::string& text) {
    read_deck_text(text);
    BuildState state;
    run_build_to_particles(state);
    build_particles(state);
    build_connectors(state);
  }
  static double rword(int32_t i, int w) { return db_at(slot::ip_damper_rdata, 100 * (i - 1) + w); }
  static int32_t iword(int32_t i, int w) { return db_at(slot::ip_damper_idata, 100 * (i - 1) + w); }
  static std::vector<int32_t> anchor(slot::I ptr, slot::I list, int32_t i) {
    std::vector<int32_t> v;
    for (int32_t j = db_at(ptr, i); j < db_at(ptr, i + 1); ++j) v.push_back(db_at(list, j));
    return v;
  }
  // Moves the nodes of the master block by dx along x.
  static void move_master(double dx) {
    for (int32_t n = 1; n <= ig(kNodeCount); ++n)
      if (node_i2u_(n) >= kMasterFirst) db_at(slot::ip_node_coord, 3 * n - 2) += dx;
  }
  // One pass; returns the x force on the master anchor (sum over its nodes).
  static double pass(double dt) {
    rg(kTimeStep) = dt;
    rg(kAsciiAccumulator) = 0.0;
    rg(kAsciiInterval) = 1.0;
    damper_();
    double f = 0.0;
    const int32_t n = db_at(slot::ip_damper_ptr_mnode, 2) - 1;
    for (int32_t j = 1; j <= n; ++j) f += db_at(slot::ip_damper_mforce, 3 * j - 2);
    return f;
  }
  static int32_t internal(int32_t id) { return node_u2i_(id, 0); }
};

// The interior nodes (3 x 3) of the facing face of a block, descending.
std::vector<int32_t> face_interior(int32_t first, int i) {
  std::vector<int32_t> v;
  for (int j = 3; j >= 1; --j)
    for (int k = 3; k >= 1; --k) v.push_back(node_u2i_(first + 25 * i + 5 * j + k, 0));
  return v;
}

TEST_F(DamperModel, NodeAnchorsAreTheFacingInteriorNodes) {
  build(two_blocks(damper_cards("1, 2, 5, 0.1, 0.015625, 0.9, 0.25, 0.0, 0", "1, 0, 0, 0"),
                   curve(1, {{-1.0, -3e5}, {1.0, 3e5}})));
  ASSERT_EQ(ig(kDamperCount), 1);
  // The slave block's face x = -gap is its second layer; the master's the first.
  EXPECT_EQ(anchor(slot::ip_damper_ptr_snode, slot::ip_damper_snode, 1), face_interior(1, 1));
  EXPECT_EQ(anchor(slot::ip_damper_ptr_mnode, slot::ip_damper_mnode, 1),
            face_interior(kMasterFirst, 0));
  for (int32_t j = 1; j <= 9; ++j) {
    EXPECT_EQ(db_at(slot::ip_damper_sfun, j), 1.0 / 9.0);
    EXPECT_EQ(db_at(slot::ip_damper_mfun, j), 1.0 / 9.0);
  }
  EXPECT_EQ(iword(1, 1), 7);
  EXPECT_EQ(iword(1, 3), 0);  // node anchors: no element
  EXPECT_EQ(iword(1, 6), 0);
  // Centres on the axis at -gap and +gap; r0 = 2 gap along x.
  EXPECT_DOUBLE_EQ(rword(1, 1), -kGap);
  EXPECT_EQ(rword(1, 2), 0.0);
  EXPECT_DOUBLE_EQ(rword(1, 4), kGap);
  EXPECT_DOUBLE_EQ(rword(1, 12), 2 * kGap);
  EXPECT_EQ(rword(1, 13), 0.0);
  for (int w : {21, 22, 23}) EXPECT_EQ(rword(1, w), 1.0);
  for (int w : {15, 16, 17, 18, 19, 20, 50}) EXPECT_EQ(rword(1, w), 0.0);
  // k = 0: the step bound from the slope of A alone.
  EXPECT_DOUBLE_EQ(rg(kDamperTimeStep), 0.5 * std::sqrt(0.9 / 3e5));
}

TEST_F(DamperModel, StepBoundTakesTheLargestOfKAndTheSlopes) {
  const std::string curves =
      curve(1, {{0.0, 0.0}, {1.0, 3e5}, {2.0, 4e5}}) + curve(2, {{0.0, 0.0}, {1.0, 7e5}});
  const struct {
    double k;
    std::string card3;
    double kdt;
  } table[] = {
      {0.0, "1, 2, 0, 0", 7e5},  // slopes of A and B
      {1e6, "1, 2, 0, 0", 1e6},  // k above them
      {0.0, "1, 0, 0, 0", 3e5},  // A alone
  };
  for (const auto& c : table) {
    std::ostringstream card2;
    card2 << "1, 2, 5, 0.1, 0.015625, 0.5, 0.0, " << c.k << ", 0";
    build(two_blocks(damper_cards(card2.str(), c.card3), curves));
    EXPECT_DOUBLE_EQ(rg(kDamperTimeStep), 0.5 * std::sqrt(0.5 / c.kdt)) << c.kdt;
    db_reset_();
    TearDown();
    SetUp();
  }
}

TEST_F(DamperModel, HalfTheMassGoesToEachAnchorByItsWeights) {
  const std::string text =
      two_blocks(damper_cards("1, 2, 5, 0.1, 0.015625, 0.9, 0.0, 0.0, 0", "0, 0, 0, 0"), "");
  build(text);
  std::vector<double> with(static_cast<size_t>(ig(kNodeCount)));
  for (int32_t n = 1; n <= ig(kNodeCount); ++n) with[n - 1] = db_at(slot::ip_node_mass, n);
  const std::vector<int32_t> s = face_interior(1, 1), m = face_interior(kMasterFirst, 0);
  double added = 0.0;
  // Each anchor node of the block carries 0.9 / 2 / 9 more than its mirror
  // node of the far face, which has the same element share.
  for (int j = 0; j < 9; ++j) {
    const int32_t far = node_u2i_(node_i2u_(s[j]) - 25, 0);
    added += with[s[j] - 1] - with[far - 1];
    EXPECT_NEAR(with[s[j] - 1] - with[far - 1], 0.05, 1e-12);
    const int32_t mfar = node_u2i_(node_i2u_(m[j]) + 25, 0);
    EXPECT_NEAR(with[m[j] - 1] - with[mfar - 1], 0.05, 1e-12);
  }
  EXPECT_NEAR(added, 0.45, 1e-12);
}

// A flat at F0, D(v) = v / v1, c = 0.25, k = 0, compressed at a table of v.
TEST_F(DamperModel, FlatCurveScaledByTheVelocityCurveWhileCompressed) {
  constexpr double F0 = 5000.0, V1 = 4.0, dt = 1e-6;
  for (double v : {0.5, 2.0, 7.0, 12.5}) {
    build(two_blocks(
        damper_cards("1, 2, 5, 0.1, 0.015625, 0.01, 0.25, 0.0, 0", "1, 0, 0, 4"),
        curve(1, {{-1.0, F0}, {1.0, F0}}) + curve(4, {{0.0, 0.0}, {100.0, 100.0 / V1}})));
    rg(kConnectorTimeStep) = 3.5;
    const double bound = rg(kDamperTimeStep);
    // At rest: the curve value itself.
    EXPECT_EQ(pass(dt), F0);
    for (int cycle = 0; cycle < 20; ++cycle) {
      move_master(-v * dt);
      EXPECT_NEAR(pass(dt), F0 * v / V1, 1e-9 * F0 * v / V1) << v << " cycle " << cycle;
    }
    // Back out while still compressed: (1 - c) F0.
    for (int cycle = 0; cycle < 5; ++cycle) {
      move_master(v * dt);
      EXPECT_NEAR(pass(dt), 0.75 * F0, 1e-9 * F0) << v << " back " << cycle;
    }
    // The pass leaves both step words as they were.
    EXPECT_EQ(rg(kConnectorTimeStep), 3.5);
    EXPECT_EQ(rg(kDamperTimeStep), bound);
    // The slave anchor takes the opposite force.
    double fs = 0.0;
    for (int32_t j = 1; j <= 9; ++j) fs += db_at(slot::ip_damper_sforce, 3 * j - 2);
    EXPECT_NEAR(fs, -0.75 * F0, 1e-9 * F0);
    db_reset_();
    TearDown();
    SetUp();
  }
}

// A = K d, c = 0.5, unloading stiffness k: on the way back the force drops
// by k |d delta| per cycle until it meets (1 - c) K d, then follows it.
TEST_F(DamperModel, UnloadingStiffnessBoundsTheForceDrop) {
  constexpr double K = 1e6, k = 2e6, step = 1e-6, dt = 1e-6;
  build(two_blocks(damper_cards("1, 2, 5, 0.1, 0.015625, 0.01, 0.5, 2e6, 0", "1, 0, 0, 0"),
                   curve(1, {{-1.0, -K}, {1.0, K}})));
  EXPECT_EQ(pass(dt), 0.0);
  for (int cycle = 1; cycle <= 10; ++cycle) {
    move_master(-step);
    // Loading: the curve, the bound k step above each change K step.
    EXPECT_NEAR(pass(dt), K * cycle * step, 1e-6) << cycle;
  }
  double force = K * 10 * step, delta = 10 * step;
  int bounded = 0;
  for (int cycle = 1; cycle <= 8; ++cycle) {
    move_master(step);
    delta -= step;
    const double expected = std::max(force - k * step, 0.5 * K * delta);
    if (expected > 0.5 * K * delta) ++bounded;
    force = pass(dt);
    EXPECT_NEAR(force, expected, 1e-6) << cycle;
  }
  EXPECT_EQ(bounded, 3);  // 10 -> 8 -> 6 -> 4, then 0.5 K d
  EXPECT_NEAR(force, 0.5 * K * delta, 1e-6);
}

// The master block shifted sideways by d along y: the lateral curve gives
// B(d) against the shift, and the pair of forces across the lever r0 the
// moment B(d) |r0|, taken up by the anchors' couples.
TEST_F(DamperModel, LateralShiftGivesARestoringForceAndItsMoment) {
  constexpr double B = 3e6, d = 2e-4;
  build(two_blocks(damper_cards("1, 2, 5, 0.1, 0.015625, 0.01, 0.0, 0.0, 0", "0, 2, 0, 0"),
                   curve(2, {{0.0, 0.0}, {1.0, B}})));
  for (int32_t n = 1; n <= ig(kNodeCount); ++n)
    if (node_i2u_(n) >= kMasterFirst) db_at(slot::ip_node_coord, 3 * n - 1) += d;
  pass(1e-6);
  double fm[3] = {0.0, 0.0, 0.0}, fs[3] = {0.0, 0.0, 0.0};
  for (int32_t j = 1; j <= 9; ++j)
    for (int a = 0; a < 3; ++a) {
      fm[a] += db_at(slot::ip_damper_mforce, 3 * (j - 1) + a + 1);
      fs[a] += db_at(slot::ip_damper_sforce, 3 * (j - 1) + a + 1);
    }
  EXPECT_NEAR(fm[1], -B * d, 1e-9 * B * d);
  EXPECT_NEAR(fs[1], B * d, 1e-9 * B * d);
  EXPECT_NEAR(fm[0], 0.0, 1e-9 * B * d);
  EXPECT_NEAR(rword(1, 16), d, 1e-15);
  EXPECT_NEAR(rword(1, 19), B * d, 1e-9 * B * d);
  // Moment of the master anchor's forces about its centre: the couple
  // carries |F x r|.
  const std::vector<int32_t> nodes = anchor(slot::ip_damper_ptr_mnode, slot::ip_damper_mnode, 1);
  double mz = 0.0;
  for (size_t j = 0; j < nodes.size(); ++j) {
    const double* f = &db_at(slot::ip_damper_mforce, 3 * static_cast<int64_t>(j) + 1);
    const double* x = &db_at(slot::ip_node_coord, 3LL * nodes[j] - 2);
    mz += (x[0] - rword(1, 4)) * f[1] - (x[1] - rword(1, 5)) * f[0];
  }
  const double r = rword(1, 4) - rword(1, 1);
  EXPECT_NEAR(std::fabs(mz), B * d * r, 1e-9 * B * d * r);
}

// Curves A, B and C of ID 0: their components stay 0 and are never evaluated.
TEST_F(DamperModel, MissingCurvesGiveNoForce) {
  build(two_blocks(damper_cards("1, 2, 5, 0.1, 0.015625, 0.01, 0.25, 1e5, 0", "0, 0, 0, 0"), ""));
  EXPECT_EQ(rg(kDamperTimeStep), 0.5 * std::sqrt(0.01 / 1e5));
  for (int cycle = 0; cycle < 3; ++cycle) {
    move_master(-1e-6);
    EXPECT_EQ(pass(1e-6), 0.0);
  }
  for (int w : {18, 19, 20}) EXPECT_EQ(rword(1, w), 0.0);
  EXPECT_NEAR(rword(1, 15), 3e-6, 1e-15);  // the moves in floating point
}

// The master block turned about z through its anchor centre by theta: no
// force, the moment C(theta) as couples on both anchors.
TEST_F(DamperModel, BendingMomentIsACoupleOnEachAnchor) {
  constexpr double C = 2e4, theta = 0.01;
  build(two_blocks(damper_cards("1, 2, 5, 0.1, 0.015625, 0.01, 0.0, 0.0, 0", "0, 0, 3, 0"),
                   curve(3, {{0.0, 0.0}, {10.0, 10.0 * C}})));
  const double xc = rword(1, 4);
  const double c = std::cos(theta), s = std::sin(theta);
  for (int32_t n = 1; n <= ig(kNodeCount); ++n) {
    if (node_i2u_(n) < kMasterFirst) continue;
    double* x = &db_at(slot::ip_node_coord, 3 * n - 2);
    double* nn = &db_at(slot::ip_node_norm, 3 * n - 2);
    const double dx = x[0] - xc, dy = x[1];
    x[0] = xc + c * dx - s * dy;
    x[1] = s * dx + c * dy;
    const double nx = nn[0], ny = nn[1];
    nn[0] = c * nx - s * ny;
    nn[1] = s * nx + c * ny;
  }
  pass(1e-6);
  const double degrees = theta * 180.0 / M_PI;
  const double expected = C * degrees;
  const struct {
    slot::I ptr, list;
    slot::R force;
    double centre[3];
  } sides[] = {
      {slot::ip_damper_ptr_snode,
       slot::ip_damper_snode,
       slot::ip_damper_sforce,
       {rword(1, 1), rword(1, 2), rword(1, 3)}},
      {slot::ip_damper_ptr_mnode,
       slot::ip_damper_mnode,
       slot::ip_damper_mforce,
       {rword(1, 4), rword(1, 5), rword(1, 6)}},
  };
  for (const auto& side : sides) {
    const std::vector<int32_t> nodes = anchor(side.ptr, side.list, 1);
    double sum[3] = {0.0, 0.0, 0.0}, moment[3] = {0.0, 0.0, 0.0};
    for (size_t j = 0; j < nodes.size(); ++j) {
      const double* f = &db_at(side.force, 3 * static_cast<int64_t>(j) + 1);
      const double* x = &db_at(slot::ip_node_coord, 3LL * nodes[j] - 2);
      const double r[3] = {x[0] - side.centre[0], x[1] - side.centre[1], x[2] - side.centre[2]};
      for (int a = 0; a < 3; ++a) sum[a] += f[a];
      moment[0] += r[1] * f[2] - r[2] * f[1];
      moment[1] += r[2] * f[0] - r[0] * f[2];
      moment[2] += r[0] * f[1] - r[1] * f[0];
    }
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(sum[a], 0.0, 1e-9 * expected / kPitch);
    EXPECT_NEAR(std::fabs(moment[2]), expected, 1e-9 * expected);
    EXPECT_NEAR(moment[0], 0.0, 1e-9 * expected);
    EXPECT_NEAR(moment[1], 0.0, 1e-9 * expected);
  }
  EXPECT_NEAR(rword(1, 17), degrees, 1e-12);
  EXPECT_NEAR(rword(1, 20), expected, 1e-12 * expected);
}

// The work: W -= dt/2 sum f . v at both calls of a step; the velocity of a
// node is the one its constraint entries give.
TEST_F(DamperModel, WorkTakesTheConstrainedVelocities) {
  build(two_blocks(damper_cards("1, 2, 5, 0.1, 0.015625, 0.01, 0.0, 0.0, 0", "1, 0, 0, 0"),
                   curve(1, {{-1.0, 100.0}, {1.0, 100.0}})));
  pass(1e-3);
  // Every master node moves at -2 along x; one master anchor node's entry
  // takes half of its own velocity.
  for (int32_t n = 1; n <= ig(kNodeCount); ++n)
    if (node_i2u_(n) >= kMasterFirst) db_at(slot::ip_node_velo, 3 * n - 2) = -2.0;
  const int32_t node = db_at(slot::ip_damper_mnode, 1);
  const int32_t entry = db_at(slot::ip_icon1, node);
  ASSERT_EQ(db_at(slot::ip_icon1, node + 1) - entry, 1);
  ASSERT_EQ(db_at(slot::ip_icon2, entry), node);
  db_at(slot::ip_rcon2, entry) = 0.5;
  rg(kTimeStep) = 1e-3;
  damper_energy_update_();
  // 100 N on the master anchor (weights 1/9), eight nodes at -2, one at -1.
  const double power = 100.0 / 9.0 * (8 * -2.0 + -1.0);
  EXPECT_NEAR(rword(1, 50), -0.5e-3 * power, 1e-15);
  damper_energy_update_();
  EXPECT_NEAR(rword(1, 50), -1e-3 * power, 1e-15);
}

// Three nodes or fewer in reach: the element the axis crosses, with its
// shape functions at the parametric centre.
TEST_F(DamperModel, ElementAnchorWhenTooFewNodesAreInReach) {
  // h = gap + thickness.
  build(two_blocks(damper_cards("1, 2, 5, 1e-3, 0.0390625, 0.8, 0.0, 0.0, 0", "0, 0, 0, 0"), "",
                   "0.0, 0.015625, 0.015625"));
  for (int side = 0; side < 2; ++side) {
    const int slot0 = side == 0 ? 3 : 6;
    const int32_t element = iword(1, slot0);
    ASSERT_GT(element, 0) << side;
    EXPECT_EQ(iword(1, slot0 + 1), kHexl);
    EXPECT_EQ(iword(1, slot0 + 2), 1);  // across the block, along x
    // The element of the block's second row and column in y and z.
    EXPECT_EQ(element_i2u_(element, kHexl), (side == 0 ? 1 : 101) + 4 * 2 + 2);
    std::array<int32_t, kMaxElementNodes> nodes{};
    element_nodes_(element, kHexl, nodes);
    const auto list = side == 0 ? anchor(slot::ip_damper_ptr_snode, slot::ip_damper_snode, 1)
                                : anchor(slot::ip_damper_ptr_mnode, slot::ip_damper_mnode, 1);
    ASSERT_EQ(list.size(), 8u);
    for (int j = 0; j < 8; ++j) {
      EXPECT_EQ(list[j], nodes[j]);
      EXPECT_NEAR(db_at(side == 0 ? slot::ip_damper_sfun : slot::ip_damper_mfun, j + 1), 0.125,
                  1e-12);
    }
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(rword(1, (side == 0 ? 51 : 54) + a), 0.0, 1e-12);
  }
  // Centres at the elements' centres: x = -gap - thick / 2 and its mirror.
  EXPECT_NEAR(rword(1, 1), -kGap - 0.5 * kThick, 1e-12);
  EXPECT_NEAR(rword(1, 4), kGap + 0.5 * kThick, 1e-12);
  EXPECT_NEAR(rword(1, 2), 0.015625, 1e-12);
  // The element axes point along x, towards the other anchor.
  pass(1e-6);
  double axis[3];
  const double xi[4] = {0.0, 0.0, 0.0, 0.0};
  damper_axial_direction_(iword(1, 6), kHexl, 1, xi, {}, nullptr,
                          std::array<double, 3>{1.0, 0.0, 0.0}.data(), axis);
  EXPECT_NEAR(axis[0], 1.0, 1e-14);
}

using DamperModelDeathTest = DamperModel;

// Only hexahedra carry an element anchor: a part of tetrahedra whose
// element holds the axis has none.
TEST_F(DamperModelDeathTest, TetrahedraGiveNoElementAnchor) {
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*MAT_ELASTIC\n1, 7800.0, 2.0e11, 0.3\n"
    << "*PART\n\"slave\"\n1, 1\n*PART\n\"master\"\n2, 1\n*NODE\n";
  // Two ten-node tetrahedra, each with a face across the axis (at x = -1.5
  // and x = 0.5) and its fourth corner on the axis.
  const double corner[4][3] = {
      {0.0, -1.0, -1.0}, {0.0, 2.0, -1.0}, {0.0, -1.0, 2.0}, {1.0, 0.0, 0.0}};
  const int edges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
  for (int t = 0; t < 2; ++t) {
    const double shift = t == 0 ? -1.5 : 0.5;
    auto put = [&](int id, const double* x) {
      d << id << ", " << shift + x[0] << ", " << x[1] << ", " << x[2] << "\n";
    };
    for (int c = 0; c < 4; ++c) put(100 * t + c + 1, corner[c]);
    for (int e = 0; e < 6; ++e) {
      double m[3];
      for (int a = 0; a < 3; ++a) m[a] = 0.5 * (corner[edges[e][0]][a] + corner[edges[e][1]][a]);
      put(100 * t + 5 + e, m);
    }
  }
  d << "*ELEMENT_QTET\n";
  for (int t = 0; t < 2; ++t) {
    d << t + 1 << ", " << t + 1 << "\n";
    for (int k = 1; k <= 10; ++k) d << 100 * t + k << (k < 10 ? ", " : "\n");
  }
  d << "*COORDINATE_SYSTEM_FIXED\n5, 0.0, 0.0, 0.0\n1.0, 0.0, 0.0, 0.0, 1.0, 0.0\n"
    << "*CONNECTOR_DAMPER\n7\n1, 2, 5, 1e-3, 1.0, 0.5, 0.0, 0.0, 0\n0, 0, 0, 0\n*END\n";
  EXPECT_STOP_SAYING(build(d.str()),
                     "Error in command \\*CONNECTOR_DAMPER(.|\n)*Can not find enough nodes near "
                     "origin of coordinate system");
}

}  // namespace
