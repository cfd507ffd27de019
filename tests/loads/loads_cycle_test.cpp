// Per-cycle load and prescription stages on free nodes against analytic
// answers: free fall, group forces and their work, velocity and
// displacement drives, fixed axes with their reactions, symmetry planes.
#include <cmath>

#include "node_model.h"

namespace {

constexpr double kG = 9.81;

void gravity_slot(int32_t b, int32_t direction, int32_t curve, int32_t on_added_mass) {
  gravity_direction(b) = direction;
  gravity_curve(b) = curve;
  gravity_on_added_mass(b) = on_added_mass;
  gravity_csys(b) = 0;
  gravity_scale(b) = 1.0;
}

// Node-load records of one LOAD_FORCE command.
void node_loads(const std::vector<std::pair<int32_t, double>>& shares, int32_t curve,
                int32_t direction, double start = 0.0, double end = 1e10) {
  for (auto [node, value] : shares) {
    db_append(slot::ip_node_iload, std::vector<int32_t>{node, curve, direction, 0, 7, 1, 0, 0, 0, 0});
    db_append(slot::ip_node_rload, std::vector<double>{value, start, end, 0, 0, 0, 0, 0, 0, 0});
  }
  db_append(slot::ip_load_ioutput, std::vector<int32_t>(10, 0));
  db_expand(slot::ip_load_routput, 10);
  ig(kLoadForceCount) = 1;
  ig(kNodeLoadCount) = static_cast<int32_t>(shares.size());
}

}  // namespace

// z = z0 - g t^2 / 2 for every node under a varying step.
TEST_F(NodeModel, FreeFallUnderVaryingSteps) {
  build({1.0, 2.5, 0.25});
  for (int32_t k = 1; k <= 3; ++k) x(k, 2) = 10.0 * k;
  gravity_slot(1, 3, constant(kG), 1);
  const std::vector<double> steps = {1e-3, 2.5e-4, 7e-4, 3e-4, 1.1e-3, 5e-5, 9e-4};
  run(steps);
  const double t = rg(kCurrentTime);
  for (int32_t k = 1; k <= 3; ++k) {
    const double expected = 10.0 * k - 0.5 * kG * t * t;
    EXPECT_NEAR(x(k, 2), expected, 1e-12 * std::abs(expected)) << "node " << k;
    EXPECT_EQ(x(k, 0), 0.0);
  }
  EXPECT_DOUBLE_EQ(gravity_value(1), kG);
}

// With gravity on the added mass a node with added mass falls at g; without
// it at g m / (m + m_a).
TEST_F(NodeModel, GravityOnAddedMassFollowsTheSwitch) {
  for (int32_t on_added : {1, 0}) {
    SetUp();
    build({2.0});
    db_at(slot::ip_node_addmass, 1) = 3.0;
    gravity_slot(1, 3, constant(kG), on_added);
    run({1e-3, 1e-3, 1e-3});
    const double t = rg(kCurrentTime);
    const double g = on_added == 1 ? kG : kG * 2.0 / 5.0;
    EXPECT_NEAR(x(1, 2), -0.5 * g * t * t, 1e-12 * g * t * t) << "switch " << on_added;
  }
}

// Three slots superpose along their axes; a slot with direction 0 ends the list.
TEST_F(NodeModel, GravitySlotsSuperposeUpToTheFirstEmptySlot) {
  build({2.0});
  gravity_slot(1, 1, constant(1.0), 1);
  gravity_slot(2, 0, constant(5.0), 1);
  gravity_slot(3, 3, constant(7.0), 1);
  gravity_();
  EXPECT_EQ(ef(1, 0), -2.0);
  EXPECT_EQ(ef(1, 1), 0.0);
  EXPECT_EQ(ef(1, 2), 0.0);
}

// A force F shared by mass over a free block moves it by F t^2 / (2 M); the
// command's work is F times the displacement at which the velocity was
// sampled (the start of the last cycle).
TEST_F(NodeModel, GroupForceMovesTheBlockAndAccumulatesItsWork) {
  build({1.0, 2.0, 3.0});
  const double f = 6.0, total = 6.0;
  node_loads({{1, f * 1.0 / total}, {2, f * 2.0 / total}, {3, f * 3.0 / total}}, constant(1.0), 1);
  const double dt = 1e-3;
  const int cycles = 9;
  run(std::vector<double>(cycles, dt));
  const double t = cycles * dt, a_block = f / total;
  for (int32_t k = 1; k <= 3; ++k)
    EXPECT_NEAR(x(k, 0), 0.5 * a_block * t * t, 1e-12 * a_block * t * t) << "node " << k;
  const double t0 = t - dt;
  const double work = db_at(slot::ip_load_routput, 4);
  EXPECT_NEAR(work, f * f * t0 * t0 / (2.0 * total), 1e-12 * f * f * t0 * t0);
  EXPECT_EQ(db_at(slot::ip_load_routput, 1), f);
}

// The curve of a node load is read at t - start: a step curve starting at 0
// gives its value as soon as the window opens, and nothing outside it.
TEST_F(NodeModel, NodeLoadWindowAndShiftedCurve) {
  struct Case {
    double t, expected;
  };
  const Case cases[] = {{0.5, 0.0}, {1.0, 4.0}, {1.5, 5.0}, {2.0, 6.0}, {2.5, 0.0}};
  for (const Case& c : cases) {
    SetUp();
    build({1.0});
    node_loads({{1, 2.0}}, curve({{0.0, 2.0}, {1.0, 3.0}}), 2, 1.0, 2.0);
    rg(kCurrentTime) = c.t;
    apply_node_forces_();
    EXPECT_DOUBLE_EQ(ef(1, 1), c.expected) << "t = " << c.t;
  }
}

// A velocity drive moves its node by v0 t at velocity v0; the free node
// next to it is untouched.
TEST_F(NodeModel, VelocityDriveMovesItsNodeAtConstantSpeed) {
  build({1.0, 1.0});
  const double v0 = 3.0;
  prescribe(1, {{1, 1, constant(v0), 1, 1, 1.0}});
  run({1e-3, 2e-3, 5e-4, 1.5e-3});
  const double t = rg(kCurrentTime);
  EXPECT_NEAR(x(1, 0), v0 * t, 1e-12 * v0 * t);
  EXPECT_EQ(v(1, 0), v0);
  EXPECT_EQ(x(2, 0), 0.0);
}

// A displacement curve moves its node by s f(t), also when f(0) != 0 (the
// value at the start time counts as 0) and under a varying step.
TEST_F(NodeModel, DisplacementCurveMovesItsNode) {
  build({1.0});
  const int32_t c = curve({{0.0, 0.5}, {0.002, 1.0}, {0.004, 0.2}, {1.0, 0.2}});
  prescribe(1, {{1, 3, c, 2, 1, 2.0}});
  const std::vector<double> steps = {7e-4, 3e-4, 1.1e-3, 4e-4, 9e-4, 2e-4};
  double previous = 1e-20, expected = 0.0;
  for (double dt : steps) {
    cycle(previous, dt);
    previous = dt;
    expected = 2.0 * curve_value_(c, rg(kCurrentTime));
    EXPECT_NEAR(x(1, 2), expected, 1e-12) << "t = " << rg(kCurrentTime);
  }
}

// A fixed axis holds its node against a force and reports the reaction.
TEST_F(NodeModel, FixedAxisTakesTheForceAsReaction) {
  build({2.0});
  prescribe(1, {{1, 1, 0, 0, 1, 0.0}});
  const double f = 5.0;
  for (int i = 0; i < 3; ++i) {
    ef(1, 0) = f;
    ef(1, 1) = 1.0;
    cycle(i == 0 ? 1e-20 : 1e-3, 1e-3);
    EXPECT_EQ(x(1, 0), 0.0);
    EXPECT_DOUBLE_EQ(db_at(slot::ip_presc_data, 7), -f) << "cycle " << i;
    EXPECT_EQ(db_at(slot::ip_presc_data, 8), 0.0);
  }
  EXPECT_GT(x(1, 1), 0.0);
}

// Two records on one node and axis: the later one in stored order wins.
TEST_F(NodeModel, LaterRecordOfOneAxisWins) {
  build({1.0});
  prescribe(2, {{1, 1, constant(5.0), 1, 2, 1.0}, {1, 1, constant(2.0), 1, 1, 1.0}});
  run({1e-3});
  EXPECT_EQ(v(1, 0), 2.0);
}

// A record acts from its activation time on.
TEST_F(NodeModel, RecordActsInsideItsWindowOnly) {
  build({1.0});
  prescribe(1, {{1, 1, constant(4.0), 1, 1, 1.0, 2e-3, 3e-3}});
  run({1e-3});
  EXPECT_EQ(v(1, 0), 0.0);
  run({1e-3, 1e-3});
  EXPECT_EQ(v(1, 0), 4.0);
}

// Symmetry planes keep the velocity and acceleration in their plane (codes
// 1-3), along their line (4-6) or at rest (7), also against a drive.
TEST_F(NodeModel, SymmetryCodesHoldTheirPlanesAgainstADrive) {
  const double s = std::sqrt(0.5);
  struct Case {
    int32_t code;
    double m[3];
    double v[3];
  };
  const Case cases[] = {
      {1, {1, 0, 0}, {0, 2, 3}}, {2, {0, 1, 0}, {1, 0, 3}}, {3, {s, s, 0}, {-0.5, 0.5, 3}},
      {4, {0, 0, 1}, {0, 0, 3}}, {7, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SetUp();
    build({1.0});
    ig(kSymmetryPlaneFirst) = 1;
    db_at(slot::ip_symm_plane_node, 1) = c.code;
    db_expand(slot::ip_symm_plane_dir, 21);
    for (int i = 0; i < 3; ++i) db_at(slot::ip_symm_plane_dir, 3 * (c.code - 1) + i + 1) = c.m[i];
    v(1, 0) = 1.0;
    v(1, 1) = 2.0;
    v(1, 2) = 3.0;
    // The x drive is overruled where it leaves the plane.
    prescribe(1, {{1, 1, constant(1.0), 1, 1, 1.0}});
    rg(kTimeStep) = 1e-3;
    bc_motion_node_(2);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v(1, i), c.v[i], 1e-15) << "code " << c.code << " axis " << i;
  }
}

// Symmetry is re-imposed also without any prescribed motion.
TEST_F(NodeModel, SymmetryWithoutPrescribedMotion) {
  build({1.0});
  ig(kSymmetryPlaneFirst + 1) = 1;
  db_at(slot::ip_symm_plane_node, 1) = 2;
  db_expand(slot::ip_symm_plane_dir, 21);
  db_at(slot::ip_symm_plane_dir, 5) = 1.0;
  v(1, 1) = 4.0;
  a(1, 1) = 2.0;
  v(1, 2) = 1.0;
  bc_motion_node_(2);
  EXPECT_EQ(v(1, 1), 0.0);
  EXPECT_EQ(a(1, 1), 0.0);
  EXPECT_EQ(v(1, 2), 1.0);
}

// With a frequency cut-off the prescribed-motion stage marks the directions
// it prescribes in the cycle (active translational records and symmetry
// codes), so that the filter leaves them alone; the mask is rebuilt each
// cycle.
TEST_F(NodeModel, CutOffMaskMarksPrescribedDirections) {
  build({1.0, 1.0, 1.0, 1.0});
  ig(kFrequencyCutoffCount) = 1;
  db_expand(slot::ip_freq_cut_bc, 12);
  db_at(slot::ip_freq_cut_bc, 12) = 1;  // stale flag of an earlier cycle
  ig(kSymmetryPlaneFirst + 2) = 1;
  db_at(slot::ip_symm_plane_node, 4) = 3;
  db_expand(slot::ip_symm_plane_dir, 21);
  db_at(slot::ip_symm_plane_dir, 9) = 1.0;
  prescribe(1, {{2, 2, constant(1.0), 1, 1, 1.0},
                {3, 1, 0, 0, 1, 0.0},
                {1, 3, constant(1.0), 1, 1, 1.0, 5e-3, 6e-3},   // not yet active
                {1, 4, constant(1.0), 1, 1, 1.0}});              // rotation: not a direction
  rg(kTimeStep) = 1e-3;
  bc_motion_node_(2);
  const std::vector<int32_t> expected = {0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(db_at(slot::ip_freq_cut_bc, i + 1), expected[i]) << i;
}

TEST(NodeRecordConflicts, OverlappingWindowsConflictUnlessBothFixed) {
  struct Case {
    bool fixed_a;
    double a0, a1;
    bool fixed_b;
    double b0, b1;
    bool conflict;
  };
  const Case cases[] = {
      {false, 0, 2, false, 0, 1, true},   // nested, same start
      {false, 1, 2, false, 0, 1, false},  // sequential, reversed order
      {false, 0, 1, false, 1, 2, false},  // sequential
      {true, 0, 1e20, true, 0, 1e20, false},
      {true, 0, 1e20, false, 0, 1e20, true},  // fixed and driven on one axis
      {false, 0, 3, true, 2, 5, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(node_records_conflict(c.fixed_a, c.a0, c.a1, c.fixed_b, c.b0, c.b1), c.conflict)
        << c.a0 << ".." << c.a1 << " against " << c.b0 << ".." << c.b1;
}

TEST(ConstraintCodes, AxisFlagsRoundTrip) {
  for (int32_t c = 0; c < 8; ++c)
    EXPECT_EQ(constraint_code(kConstraintAxes[c][0], kConstraintAxes[c][1], kConstraintAxes[c][2]), c);
}

// Particles: the high-explosive kind is loaded; when the particles follow
// the solids the soil and SPH kinds are, leaking particles never, and the SPH
// particles get the hydrostatic start pressure rho g (h_max - h) at the start.
TEST_F(NodeModel, GravityOnParticles) {
  for (int32_t follow : {0, 1}) {
    SetUp();
    build({1.0});
    ig(kParticleDomainPresent) = 1;
    ig(kParticleFollowSolids) = follow;
    // One particle of each kind, then a second SPH particle that leaks.
    db_append(slot::ip_pdomain_idata, std::vector<int32_t>{1, 1, 1, 2});
    const int32_t count = 5;
    db_append(slot::ip_pdomain_leak, std::vector<int32_t>{0, 0, 0, 0, 1});
    std::vector<float> x(4 * count, 0.0f), velo(4 * count, 0.0f), mass(count, 2.0f);
    x[4 * 3 + 2] = 1.0f;
    x[4 * 4 + 2] = 3.0f;
    for (int32_t i = 0; i < count; ++i) velo[4 * i + 2] = -1.0f;
    db_append(slot::ip_pdomain_coord, x);
    db_append(slot::ip_pdomain_velo, velo);
    db_append(slot::ip_pdomain_mass, mass);
    db_expand(slot::ip_pdomain_force, 4 * count);
    db_expand(slot::ip_pdomain_pres0, count);
    // SPH columns (n_sph rows): sound speed, smoothing length, density.
    db_append(slot::ip_pdomain_cmat_sph, std::vector<float>{1500.0f, 1400.0f, 0.1f, 0.1f, 0.5f, 0.7f});
    gravity_slot(1, 3, constant(10.0), 1);
    rg(kTimeStep) = 0.01;
    rg(kCurrentTime) = rg(kStartTime);
    gravity_();
    const bool loaded[5] = {false, follow == 0, follow == 1, follow == 1, false};
    for (int32_t i = 0; i < count; ++i)
      EXPECT_EQ(db_at(slot::ip_pdomain_force, 4 * i + 3), loaded[i] ? -20.0f : 0.0f)
          << "particle " << i << " follow " << follow;
    // Work of the loaded particles: -(v.e) m g dt each.
    EXPECT_NEAR(rg(kExternalWork), (follow == 1 ? 2 : 1) * 0.2, 1e-7);
    EXPECT_EQ(db_at(slot::ip_pdomain_pres0, 4), follow == 1 ? 0.5f * 10.0f * 2.0f : 0.0f);
    EXPECT_EQ(db_at(slot::ip_pdomain_pres0, 5), 0.0f);
  }
}

// The hydrostatic start pressure takes each SPH particle's own density
// (column 3 of the SPH table, SPH-local rows) whatever number of air, HE and
// soil particles precede the SPH range.
TEST_F(NodeModel, SphStartPressureAfterOtherKinds) {
  struct Case {
    int32_t air, explosive, soil;
  };
  const Case cases[] = {{0, 0, 0}, {3, 0, 0}, {0, 0, 2}, {2, 1, 4}};
  const float density[3] = {1000.0f, 2000.0f, 500.0f};
  const float depth_z[3] = {4.0f, 1.0f, 2.5f};  // the first SPH particle is the highest
  for (const Case& c : cases) {
    SetUp();
    build({1.0});
    ig(kParticleDomainPresent) = 1;
    ig(kParticleFollowSolids) = 1;
    const int32_t pre = c.air + c.explosive + c.soil, ns = 3, count = pre + ns;
    db_append(slot::ip_pdomain_idata, std::vector<int32_t>{c.air, c.explosive, c.soil, ns});
    db_append(slot::ip_pdomain_leak, std::vector<int32_t>(count, 0));
    std::vector<float> x(4 * count, 0.0f);
    // Particles before the SPH range sit far above it: they never set h_max.
    for (int32_t i = 0; i < pre; ++i) x[4 * i + 2] = 100.0f;
    for (int32_t l = 0; l < ns; ++l) x[4 * (pre + l) + 2] = depth_z[l];
    db_append(slot::ip_pdomain_coord, x);
    db_append(slot::ip_pdomain_velo, std::vector<float>(4 * count, 0.0f));
    db_append(slot::ip_pdomain_mass, std::vector<float>(count, 1.0f));
    db_expand(slot::ip_pdomain_force, 4 * count);
    db_expand(slot::ip_pdomain_pres0, count);
    std::vector<float> cmat = {1480.0f, 1490.0f, 1500.0f, 0.2f, 0.2f, 0.2f};
    cmat.insert(cmat.end(), density, density + ns);
    db_append(slot::ip_pdomain_cmat_sph, cmat);
    gravity_slot(1, 3, constant(10.0), 1);
    rg(kTimeStep) = 0.01;
    rg(kCurrentTime) = rg(kStartTime);
    gravity_();
    for (int32_t i = 0; i < pre; ++i)
      EXPECT_EQ(db_at(slot::ip_pdomain_pres0, i + 1), 0.0f) << "pre " << pre << " particle " << i;
    for (int32_t l = 0; l < ns; ++l)
      EXPECT_FLOAT_EQ(db_at(slot::ip_pdomain_pres0, pre + l + 1),
                      density[l] * 10.0f * (depth_z[0] - depth_z[l]))
          << "pre " << pre << " SPH particle " << l + 1;
  }
}
