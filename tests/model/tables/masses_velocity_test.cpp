// "INITIAL_VELOCITY" on nodes and particles, its echo and its messages, and
// the velocity correction at higher-order nodes.
#include <cmath>

#include "curves.h"
#include "deck_expressions.h"
#include "expressions.h"
#include "masses_fixture.h"
#include "python_engine.h"
#include "units_system.h"

using namespace masses_test;

namespace {

constexpr double kRho = 7850.0;

class VelocityTest : public MassesTest {
 public:
  double kinetic_energy() const {
    double e = 0.0;
    for (int32_t n = 1; n <= ig(kNodeCount); ++n) {
      const Vec3 v = velocity(n);
      e += 0.5 * node_mass(n) * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    return e;
  }
  // Coordinate system 1 with ID `id`, origin o and axes e1, e2, e3.
  void csys(int32_t id, const Vec3& o, const Vec3& e1, const Vec3& e2, const Vec3& e3) {
    std::vector<int32_t> idat(20, 0);
    idat[0] = id;
    put(slot::ip_csys_idat, idat);
    std::vector<double> rdat(100, 0.0);
    for (int i = 0; i < 3; ++i)
      rdat[i] = o[i], rdat[3 + i] = e1[i], rdat[6 + i] = e2[i], rdat[9 + i] = e3[i];
    put(slot::ip_csys_rdat, rdat);
    keyword_command_count(kKeywordCoordinateSystem) = 1;
  }
  // Include transformation 1: x -> t + A x (A given by rows).
  void include_rotation(const Vec3& t, const std::array<Vec3, 3>& rows) {
    const int32_t words[kIncludeTransformWords] = {0, 0, 0, 0, 0, 0};
    set_include_transform_record_(1, words);
    std::vector<double> state = {t[0], t[1], t[2]};
    for (int col = 0; col < 3; ++col)
      for (int row = 0; row < 3; ++row) state.push_back(rows[row][col]);
    state.insert(state.end(), {0.0, 0.0, 0.0});
    db_append(slot::ip_transform_rdat, state);
  }
};

TEST_F(VelocityTest, SpinAboutTheCentralAxisOfTheLumpedBlock) {
  block(kHexl);
  build();
  init_node_mass_();
  const double omega = 3.0;
  initial_velocity({.type = 6, .entity = 1, .spin = {0, 0, omega}, .x0 = {1.5, 1.0, 0.0}});
  init_velocity_(1);
  EXPECT_NEAR(kinetic_energy(), 0.5 * omega * omega * 17.0 * kRho, 1e-12 * 17.0 * kRho * omega);
  // v = omega x (x - c) at every node.
  for (int32_t n = 1; n <= ig(kNodeCount); ++n) {
    const double* x = node_coord_ptr(n);
    const Vec3 v = velocity(n);
    EXPECT_NEAR(v[0], -omega * (x[1] - 1.0), 1e-12);
    EXPECT_NEAR(v[1], omega * (x[0] - 1.5), 1e-12);
    EXPECT_EQ(v[2], 0.0);
    EXPECT_NEAR(db_at(slot::ip_node_vabs, n), std::hypot(v[0], v[1]), 1e-12);
  }
}

TEST_F(VelocityTest, TranslationPlusSpinWithGradient) {
  block(kHexl, 1, 1, 1);
  build();
  init_node_mass_();
  const Vec3 v0{1, 2, 3}, w{0.5, -1, 2}, c{0.2, 0.3, 0.4}, g{0.1, 0.2, 0.3};
  initial_velocity({.type = 6, .entity = 1, .v0 = v0, .spin = w, .x0 = c, .gradient = g});
  init_velocity_(1);
  for (int32_t n = 1; n <= 8; ++n) {
    const double* x = node_coord_ptr(n);
    const Vec3 d{x[0] - c[0], x[1] - c[1], x[2] - c[2]};
    const Vec3 want{v0[0] + w[1] * d[2] - w[2] * d[1] + g[0] * d[0],
                    v0[1] + w[2] * d[0] - w[0] * d[2] + g[1] * d[1],
                    v0[2] + w[0] * d[1] - w[1] * d[0] + g[2] * d[2]};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(velocity(n)[i], want[i], 1e-14);
  }
}

// Two cubes of parts A and B sharing a face: the shared nodes get the
// mass-weighted mean of the two part velocities.
TEST_F(VelocityTest, NodeSharedByTwoPartsTakesTheMassWeightedMean) {
  parts_ = {{1, 1, 0.0, "A"}, {2, 2, 0.0, "B"}};
  materials_ = {{1, 1, 1000.0}, {2, 1, 3000.0}};
  block(kHexl, 1, 1, 1, 1);
  for (int k = 0; k < 1; ++k) {
    const auto c = cell(1, 0, 0);
    solid(kHexl, {c.begin(), c.end()}, 1.0, 2);
  }
  build();
  init_node_mass_();
  initial_velocity({.type = 6, .entity = 1, .v0 = {1, 0, 0}});
  initial_velocity({.type = 6, .entity = 2, .v0 = {5, 0, 0}});
  init_velocity_(1);
  const double ma = 1000.0 / 8, mb = 3000.0 / 8;
  EXPECT_NEAR(velocity(lattice(1, 0, 0))[0], (ma * 1 + mb * 5) / (ma + mb), 1e-13);
  EXPECT_NEAR(velocity(lattice(0, 0, 0))[0], 1.0, 1e-13);
  EXPECT_NEAR(velocity(lattice(2, 1, 1))[0], 5.0, 1e-13);
}

TEST_F(VelocityTest, NodeSetTwiceAddsAndReplaceOverwrites) {
  block(kHexl, 1, 1, 1);
  node_set(50, {1, 2});
  build();
  init_node_mass_();
  initial_velocity({.type = 1, .entity = 50, .v0 = {1, 0, 0}});
  initial_velocity({.type = 1, .entity = 50, .v0 = {1, 0, 0}});
  init_velocity_(1);
  EXPECT_EQ(velocity(1)[0], 2.0);
  EXPECT_EQ(velocity(3)[0], 0.0);
  db_at(slot::ip_node_velo, 1) = db_at(slot::ip_node_velo, 4) = 0.0;
  // A third command with the replace flag overwrites.
  initial_velocity({.type = 1, .entity = 50, .replace = 1, .v0 = {0, 7, 0}});
  init_velocity_(1);
  EXPECT_EQ(velocity(2)[0], 0.0);
  EXPECT_EQ(velocity(2)[1], 7.0);
}

TEST_F(VelocityTest, RunOfNodeCommandsIsEchoedOnceAndSplitByAPartCommand) {
  block(kHexl, 1, 1, 1);
  build();
  init_node_mass_();
  initial_velocity({.type = 0, .entity = 1, .v0 = {1, -2, 0}});
  initial_velocity({.type = 0, .entity = 2, .v0 = {3, 0, 0}});
  initial_velocity({.type = 0, .entity = 3, .v0 = {2, 0, 5}});
  initial_velocity({.type = 100, .entity = 0, .replace = 0, .v0 = {0, 0, 0}, .title = "all"});
  initial_velocity({.type = 0, .entity = 4, .v0 = {0, 0, 1}});
  init_velocity_(1);
  const std::vector<std::string> expected = {
      "[ INITIAL VELOCITIES ]",
      "",
      info_line("  COMMAND ID", "1"),
      info_line("  Entity type", "Node"),
      info_line("  Number of nodes", "3"),
      info_line("  min vx", "1.0"),
      info_line("  min vy", "").substr(0, kInfoLabelWidth - 1) + "-2.0",
      info_line("  min vz", "0.0"),
      info_line("  max vx", "3.0"),
      info_line("  max vy", "0.0"),
      info_line("  max vz", "5.0"),
      "",
      info_line("  COMMAND ID", "4"),
      info_line("  TITLE", "all"),
      info_line("  Entity type", "ALL"),
      info_line("  Entity ID", "0"),
      info_line("  Coordinate system ID", "0"),
      info_line("  vx0", "0.0"),
      info_line("  vy0", "0.0"),
      info_line("  vz0", "0.0"),
      info_line("  spin_x", "0.0"),
      info_line("  spin_y", "0.0"),
      info_line("  spin_z", "0.0"),
      info_line("  x0", "0.0"),
      info_line("  y0", "0.0"),
      info_line("  z0", "0.0"),
      info_line("  dvx/dx", "0.0"),
      info_line("  dvy/dy", "0.0"),
      info_line("  dvz/dz", "0.0"),
      "",
      info_line("  COMMAND ID", "5"),
  };
  auto lines = info_block("[ INITIAL VELOCITIES ]");
  ASSERT_GE(lines.size(), expected.size());
  lines.resize(expected.size());
  EXPECT_EQ(lines, expected);
  // Node commands add whatever the replace flag and the share factor.
  EXPECT_EQ(velocity(1)[1], -2.0);
  EXPECT_EQ(velocity(4)[2], 1.0);
}

TEST_F(VelocityTest, CoordinateSystemTurnsTheDataAndShiftsTheCentreByItsOrigin) {
  block(kHexl, 1, 1, 1);
  build();
  init_node_mass_();
  // Axes: e1 = y, e2 = -x, e3 = z (a quarter turn about z), origin (10, 0, 0).
  csys(3, {10, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
  // The centre (0, 10, 0) is a point of the system: the global origin.
  initial_velocity(
      {.type = 6, .entity = 1, .csys = 3, .v0 = {2, 0, 0}, .spin = {0, 0, 1}, .x0 = {0, 10, 0}});
  init_velocity_(1);
  // v0 -> (0, 2, 0); x0 -> origin + R (0, 10, 0) = (10 - 10, 0, 0) = (0, 0, 0).
  for (int32_t n = 1; n <= 8; ++n) {
    const double* x = node_coord_ptr(n);
    EXPECT_NEAR(velocity(n)[0], -x[1], 1e-14);
    EXPECT_NEAR(velocity(n)[1], 2.0 + x[0], 1e-14);
  }
}

TEST_F(VelocityTest, IncludeTransformTurnsTheDataWhenNoSystemIsGiven) {
  block(kHexl, 1, 1, 1);
  build();
  init_node_mass_();
  include_rotation({0, 5, 0}, {Vec3{0, -1, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}});
  initial_velocity({.type = 6,
                    .entity = 1,
                    .transform = 1,
                    .v0 = {2, 0, 0},
                    .spin = {0, 0, 1},
                    .x0 = {-5, 0, 0}});
  init_velocity_(1);
  // v0 -> (0, 2, 0); centre -> (0, 5, 0) + (0, -5, 0) = origin.
  for (int32_t n = 1; n <= 8; ++n) {
    const double* x = node_coord_ptr(n);
    EXPECT_NEAR(velocity(n)[0], -x[1], 1e-14);
    EXPECT_NEAR(velocity(n)[1], 2.0 + x[0], 1e-14);
  }
}

// ---- Messages ---------------------------------------------------------------------------

struct MessageCase {
  const char* name;
  int32_t type, entity, csys;
  std::array<int32_t, 3> functions;
  const char* text;
};
class VelocityMessage : public VelocityTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(VelocityMessage, StopsTheRun) {
  const MessageCase c = GetParam();
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  block(kHexl, 1, 1, 1);
  build();
  init_node_mass_();
  initial_velocity({.type = c.type, .entity = c.entity, .csys = c.csys, .functions = c.functions});
  EXPECT_STOP_SAYING(init_velocity_(1), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, VelocityMessage,
    ::testing::Values(MessageCase{"part", 6, 9, 0, {}, "Invalid part ID"},
                      MessageCase{"node", 0, 99, 0, {}, "Invalid node ID"},
                      MessageCase{"csys", 6, 1, 4, {}, "Invalid coordinate system ID"},
                      MessageCase{"function", 6, 1, 0, {0, 12, 0}, "Invalid curve/function ID"},
                      MessageCase{"part_set", 7, 5, 0, {}, "Invalid part set ID"},
                      MessageCase{"node_set", 1, 5, 0, {}, "Invalid node set ID"},
                      MessageCase{"geometry", 9, 5, 0, {}, "Invalid geometry ID"},
                      MessageCase{"logical", 10, 5, 0, {}, "Invalid logical expression ID"},
                      MessageCase{"entity_type", 4, 1, 0, {}, "Invalid entity type"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Particles ------------------------------------------------------------------------------

class ParticleVelocity : public VelocityTest {
 public:
  // Two particle parts (IDs 11: particles 1-2, 12: particles 3-5).
  void domain(bool part_mode) {
    ig(kParticleDomainPresent) = 1;
    ig(kParticlePartMode) = part_mode ? 1 : 0;
    ig(kParticlePartCount) = 2;
    std::vector<int32_t> ipart(20, 0);
    ipart[0] = 11, ipart[2] = 2, ipart[10] = 12, ipart[12] = 3;
    put(slot::ip_pdomain_ipart, ipart);
    std::vector<int32_t> idata(40, 0);
    idata[0] = 0, idata[1] = 5;  // range 1..5 outside part mode
    put(slot::ip_pdomain_idata, idata);
    std::vector<float> x(20, 0.0f), v(20, 0.0f);
    for (int p = 0; p < 5; ++p) x[4 * p] = static_cast<float>(p);
    v[4 * 2] = 1.0f;  // particle 3 moves at (1, 0, 0)
    put(slot::ip_pdomain_coord, x);
    put(slot::ip_pdomain_velo, v);
    put(slot::ip_pdomain_mass, std::vector<float>(5, 2.0f));
  }
  float particle_vx(int p) const { return db_at(slot::ip_pdomain_velo, 4LL * (p - 1) + 1); }
};

TEST_F(ParticleVelocity, PartModeReplacesAndCountsOnlyTheEnergyChange) {
  block(kHexl, 1, 1, 1);
  build();
  domain(true);
  initial_velocity({.type = -7, .entity = 12, .replace = 1, .v0 = {3, 0, 0}});
  init_velocity_(2);
  EXPECT_EQ(particle_vx(1), 0.0f);
  EXPECT_EQ(particle_vx(3), 3.0f);
  EXPECT_EQ(particle_vx(5), 3.0f);
  // 0.5 m (9 - 1) for particle 3, 0.5 m 9 for particles 4 and 5.
  EXPECT_DOUBLE_EQ(rg(kParticleDomainEnergyInput), 0.5 * 2.0 * (8.0 + 9.0 + 9.0));
  // Pass 2 leaves the nodes alone.
  EXPECT_EQ(velocity(1)[0], 0.0);
}

TEST_F(ParticleVelocity, AddedVelocityCountsTheEnergyChange) {
  block(kHexl, 1, 1, 1);
  build();
  domain(false);
  initial_velocity({.type = -7, .entity = 0, .v0 = {1, 0, 0}});
  init_velocity_(2);
  // Outside part mode a particle command takes every particle of the range.
  for (int p = 1; p <= 5; ++p) EXPECT_EQ(particle_vx(p), p == 3 ? 2.0f : 1.0f);
  EXPECT_DOUBLE_EQ(rg(kParticleDomainEnergyInput), 0.5 * 2.0 * (4 * 1.0 + (4.0 - 1.0)));
}

// Outside part mode the SPH particles after the soil take the velocity too;
// a reserved slot out of play takes none and adds no energy.
TEST_F(ParticleVelocity, SphParticlesTakeItReservedSlotsDoNot) {
  block(kHexl, 1, 1, 1);
  build();
  domain(false);
  std::vector<int32_t> idata(40, 0);
  idata[0] = 0, idata[1] = 2, idata[2] = 1, idata[3] = 2;  // HE 1-2, soil 3, SPH 4-5
  idata[31] = 1;                                          // the soil counts
  put(slot::ip_pdomain_idata, idata);
  std::vector<int32_t> leak(5, 0);
  leak[4] = 1;  // SPH slot 5 reserved
  put(slot::ip_pdomain_leak, leak);
  initial_velocity({.type = -7, .entity = 0, .v0 = {1, 0, 0}});
  init_velocity_(2);
  for (int p = 1; p <= 5; ++p)
    EXPECT_EQ(particle_vx(p), p == 5 ? 0.0f : (p == 3 ? 2.0f : 1.0f)) << "particle " << p;
  EXPECT_DOUBLE_EQ(rg(kParticleDomainEnergyInput), 0.5 * 2.0 * (3 * 1.0 + (4.0 - 1.0)));
  // Without the soil (word 32 off) the SPH range still takes it, the soil not.
  for (int p = 1; p <= 5; ++p) db_at(slot::ip_pdomain_velo, 4LL * (p - 1) + 1) = 0.0f;
  idata[31] = 0;
  put(slot::ip_pdomain_idata, idata);
  init_velocity_(2);
  for (int p = 1; p <= 5; ++p)
    EXPECT_EQ(particle_vx(p), p == 3 || p == 5 ? 0.0f : 1.0f) << "particle " << p;
}

TEST_F(ParticleVelocity, UnknownParticlePartStops) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  block(kHexl, 1, 1, 1);
  build();
  domain(true);
  initial_velocity({.type = -7, .entity = 13, .v0 = {1, 0, 0}});
  EXPECT_STOP_SAYING(init_velocity_(2), "Invalid entity ID");
}

TEST_F(ParticleVelocity, NoDomainChangesNoParticle) {
  block(kHexl, 1, 1, 1);
  build();
  domain(true);
  ig(kParticleDomainPresent) = 0;
  initial_velocity({.type = -7, .entity = 12, .v0 = {1, 0, 0}});
  init_velocity_(2);
  EXPECT_EQ(particle_vx(4), 0.0f);
}

// ---- Velocity correction ----------------------------------------------------------------------

class CorrectionTest : public VelocityTest {
 public:
  // Rows per node: (node, weight) lists; type 1 for a node whose row is itself.
  void rows(const std::vector<std::vector<std::pair<int32_t, double>>>& list,
            const std::vector<int32_t>& types) {
    const int32_t n = static_cast<int32_t>(list.size());
    ig(kNodeCount) = n;
    std::vector<int32_t> icon1{1}, icon2;
    std::vector<double> rcon2;
    for (const auto& row : list) {
      for (auto [m, w] : row) icon2.push_back(m), rcon2.push_back(w);
      icon1.push_back(static_cast<int32_t>(icon2.size()) + 1);
    }
    put(slot::ip_icon1, icon1);
    put(slot::ip_icon2, icon2);
    put(slot::ip_rcon2, rcon2);
    put(slot::ip_node_type, types);
  }
};

// A quadratic edge (ends 1, 2, middle 3) and a 9-node face centre (4) over
// the face corners 1, 2, 5, 6 and its edge nodes 3, 7, 8, 9, with the
// augmentation weights of the quadratic hexahedron.
TEST_F(CorrectionTest, UniformTranslationIsAFixedPoint) {
  const double c = 0.140625, e = 0.09375;
  rows({{{1, 1.0}},
        {{2, 1.0}},
        {{3, 0.25}, {1, 0.375}, {2, 0.375}},
        {{4, 0.0625}, {1, c}, {2, c}, {5, c}, {6, c}, {3, e}, {7, e}, {8, e}, {9, e}},
        {{5, 1.0}},
        {{6, 1.0}},
        {{7, 0.25}, {2, 0.375}, {5, 0.375}},
        {{8, 0.25}, {5, 0.375}, {6, 0.375}},
        {{9, 0.25}, {6, 0.375}, {1, 0.375}}},
       {1, 1, 2, 3, 1, 1, 2, 2, 2});
  std::vector<double> v;
  for (int n = 0; n < 9; ++n) v.insert(v.end(), {1.5, -2.0, 0.25});
  const std::vector<double> before = v;
  correct_node_velocities_(v);
  for (size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(v[k], before[k], 1e-15);
}

TEST_F(CorrectionTest, AllCornerNodesComeBackUnchanged) {
  rows({{{1, 1.0}}, {{2, 1.0}}}, {1, 1});
  std::vector<double> v = {1, 2, 3, -4, 5, 6};
  const std::vector<double> before = v;
  correct_node_velocities_(v);
  EXPECT_EQ(v, before);
}

TEST_F(CorrectionTest, HigherOrderNodeWithEmptyListEndsAtRest) {
  rows({{{1, 1.0}}, {}}, {1, 2});
  std::vector<double> v = {1, 0, 0, 4, 5, 6};
  correct_node_velocities_(v);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[3], 0.0);
  EXPECT_EQ(v[4], 0.0);
  EXPECT_EQ(v[5], 0.0);
}

TEST_F(CorrectionTest, AllVelocitiesZeroStayZero) {
  rows({{{1, 1.0}}, {{2, 1.0}}, {{3, 0.25}, {1, 0.375}, {2, 0.375}}}, {1, 1, 2});
  std::vector<double> v(9, 0.0);
  correct_node_velocities_(v);
  EXPECT_EQ(v, std::vector<double>(9, 0.0));
}

// The middle node's wanted 2.5 between ends at 1 and 3 needs the coefficient
// 4, above the list's largest speed: the clamp keeps the sweeps from
// converging and the residual is reported.
TEST_F(CorrectionTest, UnconvergedSweepsAreReported) {
  rows({{{1, 1.0}}, {{2, 1.0}}, {{3, 0.25}, {1, 0.375}, {2, 0.375}}}, {1, 1, 2});
  std::vector<double> v = {1, 0, 0, 3, 0, 0, 2.5, 0, 0};
  correct_node_velocities_(v);
  EXPECT_LE(v[6] * v[6], 9.0 + 1e-12);
  const auto lines = lines_of(read_file("kestrom.info"));
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Warning: initial velocities at higher-order nodes not converged"),
            lines.end());
}

// A reachable target converges to the coefficient that reproduces it.
TEST_F(CorrectionTest, ReachableTargetIsReproduced) {
  rows({{{1, 1.0}}, {{2, 1.0}}, {{3, 0.25}, {1, 0.375}, {2, 0.375}}}, {1, 1, 2});
  std::vector<double> v = {1, 0, 0, 3, 0, 0, 2.25, 0, 0};
  correct_node_velocities_(v);
  EXPECT_NEAR(0.25 * v[6] + 0.375 * 1 + 0.375 * 3, 2.25, 1e-5);
  EXPECT_NEAR(v[6], 3.0, 1e-4);
}

}  // namespace

// ---- Functions of position ------------------------------------------------------------------

namespace {

class FunctionVelocity : public VelocityTest {
 public:
  // A *FUNCTION of the expression, with the stores it needs, built.
  void functions(const std::vector<std::pair<int32_t, std::string>>& list) {
    python_engine_reset_registry_();
    constexpr int32_t n = 16;
    db_expand(slot::ip_parm_size, n);
    db_expand(slot::ip_parm_nrow, n);
    db_expand(slot::ip_parm_unit, 2 * n);
    db_expand(slot::ip_parm_scope, 2 * n);
    db_expand(slot::ip_parm_used, n);
    db_expand(slot::ip_parm_type, n);
    db_expand(slot::ip_parm_name, kParameterNameWidth * n);
    db_expand(slot::ip_parm_value, kParameterValueSlots * n);
    db_expand(slot::ip_parm_unit_sf, n);
    ig(kParameterCount) = 0;
    unit_system_scale_factors_();
    ig(kModelBuildPhase) = 1;
    ig(kTableLookupContext) = 0;
    rg(kTerminationTime) = 1.0;
    for (const auto& [id, text] : list) {
      std::string expression = text;
      expression.resize(160, ' ');
      std::array<double, 100> values{};
      function_operand_values_(std::span<const char>(expression.data(), expression.size()), 0,
                               values);
      std::vector<double> reals = {0.0, 0.0};
      reals.insert(reals.end(), values.begin(), values.end());
      std::string chars(160, ' ');
      db_append(db_sub(slot::ip_ikey, kKeywordFunction),
                std::vector<int32_t>{id, 0, 0, 0, 0, 1, 0});
      db_append(db_sub(slot::ip_rkey, kKeywordFunction), reals);
      db_append(db_sub(slot::ip_ckey, kKeywordFunction), chars + expression);
      ++keyword_command_count(kKeywordFunction);
      add_keyword_position_record_(kKeywordFunction, file_,
                                   100 + 10 * keyword_command_count(kKeywordFunction), 0);
    }
    init_load_curve_();
  }
};

// The same velocity given by a constant and by a function, with a
// coordinate system and an include transformation: one rule for both (the
// system, when given, turns the data; the include transformation does not
// turn them again).
TEST_F(FunctionVelocity, FunctionAndConstantAgreeWithASystemAndAnInclude) {
  block(kHexl, 1, 1, 1);
  build();
  init_node_mass_();
  functions({{21, "3.0"}, {22, "x"}});
  csys(3, {0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
  include_rotation({0, 0, 0}, {Vec3{0, 0, 1}, Vec3{0, 1, 0}, Vec3{-1, 0, 0}});
  initial_velocity({.type = 1,
                    .entity = 50,
                    .csys = 3,
                    .transform = 1,
                    .v0 = {0, 1, 0},
                    .functions = {21, 0, 0}});
  node_set(50, {2});
  initial_velocity({.type = 1, .entity = 51, .csys = 3, .transform = 1, .v0 = {3, 1, 0}});
  node_set(51, {3});
  initial_velocity({.type = 1, .entity = 52, .csys = 3, .transform = 1, .functions = {22, 0, 0}});
  node_set(52, {7});
  init_velocity_(1);
  // (3, 1, 0) in the system: 3 e1 + 1 e2 = (-1, 3, 0).
  for (int32_t n : {2, 3}) {
    EXPECT_NEAR(velocity(n)[0], -1.0, 1e-14) << n;
    EXPECT_NEAR(velocity(n)[1], 3.0, 1e-14) << n;
    EXPECT_NEAR(velocity(n)[2], 0.0, 1e-14) << n;
  }
  // vx0 = x of the node, turned by the system.
  const double x = node_coord_ptr(7)[0];
  EXPECT_NEAR(velocity(7)[1], x, 1e-14);
  EXPECT_NEAR(velocity(7)[0], 0.0, 1e-14);
}

}  // namespace

namespace {

// Nodes of an element whose material is not defined (a dummy material) are
// left out of part and set commands; a node command still moves them.
TEST_F(VelocityTest, DummyMaterialNodesAreSkippedExceptByNodeCommands) {
  parts_ = {{1, 1, 0.0, "steel"}, {2, 2, 0.0, "dummy"}};
  materials_ = {{1, 1, kRho}};
  block(kHexl, 1, 1, 1, 1);
  const auto c = cell(1, 0, 0);
  solid(kHexl, {c.begin(), c.end()}, 1.0, 2);
  node_set(60, {lattice(1, 0, 0), lattice(2, 0, 0), lattice(0, 0, 0)});
  build();
  init_node_mass_();
  initial_velocity({.type = 1, .entity = 60, .v0 = {1, 0, 0}});
  initial_velocity({.type = 0, .entity = lattice(2, 1, 1), .v0 = {4, 0, 0}});
  init_velocity_(1);
  EXPECT_EQ(velocity(lattice(0, 0, 0))[0], 1.0);
  EXPECT_EQ(velocity(lattice(1, 0, 0))[0], 0.0);  // shared with the dummy element
  EXPECT_EQ(velocity(lattice(2, 0, 0))[0], 0.0);
  EXPECT_EQ(velocity(lattice(2, 1, 1))[0], 4.0);
}

}  // namespace

namespace {

// A cubic edge (ends 1, 2; inner nodes 3 near 1 and 4 near 2) with the
// decimal weights of the cubic hexahedron: a uniform translation comes back.
TEST_F(CorrectionTest, UniformTranslationOfACubicEdge) {
  rows({{{1, 1.0}},
        {{2, 1.0}},
        {{3, 0.2963}, {1, 0.44444}, {2, 0.11111}, {4, 0.14815}},
        {{4, 0.2963}, {1, 0.11111}, {2, 0.44444}, {3, 0.14815}}},
       {1, 1, 2, 2});
  std::vector<double> v;
  for (int n = 0; n < 4; ++n) v.insert(v.end(), {0.5, 2.0, -1.0});
  const std::vector<double> before = v;
  correct_node_velocities_(v);
  for (size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(v[k], before[k], 1e-12);
}

// An own weight at or below 1e-6 keeps the wanted velocity.
TEST_F(CorrectionTest, TinyOwnWeightKeepsTheWantedVelocity) {
  rows({{{1, 1.0}}, {{2, 1.0}}, {{3, 1e-7}, {1, 0.5}, {2, 0.5}}}, {1, 1, 2});
  std::vector<double> v = {1, 0, 0, 3, 0, 0, 2, 0, 0};
  correct_node_velocities_(v);
  EXPECT_EQ(v[6], 2.0);
}

}  // namespace

namespace {

// Nodes chosen by a logical expression take the velocity without a share
// factor; the selection's own work array may grow the integer pool.
TEST_F(VelocityTest, LogicalExpressionSelectsThePartNodes) {
  parts_ = {{1, 1, 0.0, "A"}, {2, 1, 0.0, "B"}};
  block(kHexl, 1, 1, 1, 1);
  const auto c = cell(1, 0, 0);
  solid(kHexl, {c.begin(), c.end()}, 1.0, 2);
  build();
  init_node_mass_();
  logical_definitions_().push_back({4, "P2"});
  initial_velocity({.type = 10, .entity = 4, .v0 = {0, 0, 2}});
  init_velocity_(1);
  logical_definitions_().clear();
  EXPECT_EQ(velocity(lattice(0, 0, 0))[2], 0.0);
  EXPECT_EQ(velocity(lattice(1, 0, 0))[2], 2.0);
  EXPECT_EQ(velocity(lattice(2, 1, 1))[2], 2.0);
}

}  // namespace
