// Mass-proportional damping of free nodes and the stiffness-damping body of
// one element against analytic answers: velocity decay per cycle, the scale
// factor that acts only while the elastic energy outruns the work, node kinds
// without damping, nodes of several commands, the damping stress of a steady
// strain rate and its relaxation, and the particle velocity decay.
#include <cmath>
#include <vector>

#include "damping_entry.h"
#include "loads/damping_body.h"
#include "node_model.h"

namespace {

// Damping commands on the node model: curve index, scale factor and node list
// of each command, laid out as the set-up leaves them.
struct DampingCommand {
  int32_t curve;
  double scale;
  std::vector<int32_t> nodes;
};
void damping_commands(const std::vector<DampingCommand>& commands) {
  const int32_t n = ig(kNodeCount);
  std::vector<int32_t> ptr{1}, list;
  for (const DampingCommand& c : commands) {
    std::vector<int32_t> idata(10, 0);
    std::vector<double> rdata(10, 0.0);
    idata[0] = c.curve;
    rdata[0] = c.scale;
    db_append(slot::ip_damp_idata, idata);
    db_append(slot::ip_damp_rdata, rdata);
    list.insert(list.end(), c.nodes.rbegin(), c.nodes.rend());
    ptr.push_back(static_cast<int32_t>(list.size()) + 1);
  }
  db_append(slot::ip_damp_ptr, ptr);
  if (!list.empty()) db_append(slot::ip_damp_list, list);
  db_expand(slot::ip_node_dforce, 3 * n);
  db_expand(slot::ip_node_type2, n);
  for (int32_t k = 1; k <= n; ++k) db_at(slot::ip_node_type2, k) = 1;
  ig(kDampingOn) = static_cast<int32_t>(commands.size());
}

// Energy snapshots: elastic energy and work, previous and current.
void snapshots(double elastic_previous, double elastic, double work_previous, double work) {
  double* h = &rg(kDampingHistoryFirst);
  h[0] = elastic_previous;
  h[1] = elastic;
  h[3] = work_previous;
  h[4] = work;
}

}  // namespace

// A free node at v0 keeps v0 in the first cycle (the start time) and then
// loses the factor 1 - alpha dt per cycle; the damping energy is the kinetic
// energy lost.
TEST_F(NodeModel, MassDampingTakesItsFactorPerCycleAfterTheFirst) {
  build({2.0, 0.5});
  const double alpha = 40.0, dt = 1e-3, v0 = 3.0;
  damping_commands({{constant(alpha), 0.0, {1, 2}}});
  v(1, 0) = v0;
  v(2, 2) = -v0;
  const int cycles = 25;
  for (int i = 1; i <= cycles; ++i) {
    cycle(i == 1 ? 1e-20 : dt, dt);
    const double expected = v0 * std::pow(1.0 - alpha * dt, i - 1);
    EXPECT_NEAR(v(1, 0), expected, 1e-12 * v0) << "cycle " << i;
    EXPECT_NEAR(v(2, 2), -expected, 1e-12 * v0) << "cycle " << i;
  }
  const double lost = 0.5 * 2.5 * (v0 * v0 - v(1, 0) * v(1, 0));
  EXPECT_NEAR(rg(kDampingEnergy), lost, 0.05 * lost);
  EXPECT_GT(rg(kDampingEnergy), 0.0);
}

// Added mass takes part in the damping force with the node mass.
TEST_F(NodeModel, MassDampingCountsTheAddedMass) {
  build({2.0});
  db_at(slot::ip_node_addmass, 1) = 3.0;
  damping_commands({{constant(10.0), 0.0, {1}}});
  v(1, 1) = 1.0;
  rg(kCurrentTime) = 1.0;
  damping_();
  EXPECT_DOUBLE_EQ(db_at(slot::ip_node_dforce, 2), -10.0 * 5.0);
}

// The scale factor acts only after Eel - W rose between the last two
// snapshots; a factor of 0 never scales.
TEST_F(NodeModel, ScaleFactorActsOnlyWhileElasticEnergyOutrunsTheWork) {
  struct Case {
    double scale, e_prev, e_cur, w_prev, w_cur, factor;
  };
  const Case cases[] = {
      {2.0, 1.0, 3.0, 0.0, 1.0, 2.0},  // Eel - W: 1 -> 2, rose
      {2.0, 1.0, 3.0, 0.0, 2.5, 1.0},  // 1 -> 0.5, fell
      {2.0, 1.0, 1.0, 0.0, 0.0, 1.0},  // unchanged
      {0.0, 1.0, 3.0, 0.0, 1.0, 1.0},  // no factor
      {0.5, 0.0, 1.0, 0.0, 0.0, 0.5},  // a factor below 1 scales down
  };
  for (const Case& c : cases) {
    SetUp();
    build({2.0});
    damping_commands({{constant(10.0), c.scale, {1}}});
    snapshots(c.e_prev, c.e_cur, c.w_prev, c.w_cur);
    v(1, 0) = 1.5;
    rg(kCurrentTime) = 1.0;
    damping_();
    EXPECT_DOUBLE_EQ(db_at(slot::ip_node_dforce, 1), -c.factor * 10.0 * 2.0 * 1.5)
        << "scale " << c.scale << " Eel " << c.e_prev << " -> " << c.e_cur;
  }
}

// Node-kind weights: codes 4, 5 (corners and edges of quadratic hexahedra and
// prisms) get no force, the others their weight; a node of two commands gets
// the sum of both; at the start time nothing acts.
TEST_F(NodeModel, NodeKindsAndSeveralCommands) {
  struct Case {
    int32_t code;
    double weight;
  };
  const Case cases[] = {{1, 1.0}, {3, 1.0}, {4, 0.0}, {5, 0.0}, {6, 13.648}, {10, 0.052728}};
  for (const Case& c : cases) {
    SetUp();
    build({1.0, 1.0});
    damping_commands({{constant(3.0), 0.0, {1, 2}}, {constant(5.0), 0.0, {2}}});
    db_at(slot::ip_node_type2, 1) = c.code;
    db_at(slot::ip_node_type2, 2) = c.code;
    v(1, 0) = v(2, 0) = 1.0;
    damping_();
    EXPECT_EQ(db_at(slot::ip_node_dforce, 1), 0.0) << "start time";
    rg(kCurrentTime) = 0.5;
    damping_();
    EXPECT_DOUBLE_EQ(db_at(slot::ip_node_dforce, 1), -3.0 * c.weight) << "code " << c.code;
    EXPECT_DOUBLE_EQ(db_at(slot::ip_node_dforce, 4), -8.0 * c.weight) << "code " << c.code;
  }
}

// A node with higher-order augmentation entries is damped with the weighted
// velocity of its entries; a node without entries gets no force.
TEST_F(NodeModel, DampingVelocityComesFromTheAugmentationLists) {
  // Node 1: 0.5 v1 + 0.25 v2 + 0.25 v3; node 2: itself; node 3: no entries.
  build({1.0, 1.0, 1.0});
  damping_commands({{constant(1.0), 0.0, {1, 2, 3}}});
  db_at(slot::ip_icon1, 1) = 1;
  db_at(slot::ip_icon1, 2) = 4;
  db_at(slot::ip_icon1, 3) = 5;
  db_at(slot::ip_icon1, 4) = 5;
  db_expand(slot::ip_icon2, 1);
  db_expand(slot::ip_rcon2, 1);
  const int32_t nodes[] = {1, 2, 3, 2};
  const double weights[] = {0.5, 0.25, 0.25, 1.0};
  for (int i = 0; i < 4; ++i) {
    db_at(slot::ip_icon2, i + 1) = nodes[i];
    db_at(slot::ip_rcon2, i + 1) = weights[i];
  }
  v(1, 0) = 4.0;
  v(2, 0) = 8.0;
  v(3, 0) = 16.0;
  rg(kCurrentTime) = 1.0;
  damping_();
  EXPECT_DOUBLE_EQ(db_at(slot::ip_node_dforce, 1), -(2.0 + 2.0 + 4.0));
  EXPECT_DOUBLE_EQ(db_at(slot::ip_node_dforce, 4), -8.0);
  EXPECT_EQ(db_at(slot::ip_node_dforce, 7), 0.0);
}

// One point under a constant strain rate: with tau = 0 the damping stress is
// beta times the rate in every step (shear: half the engineering rate); with
// tau > 0 it relaxes as exp(-t / tau) once the motion stops. Phase 2 returns
// the stress to the material's value.
TEST(StiffDampingBody, ViscousStressAndRelaxation) {
  const double beta = 2.0e3, dt = 1e-6, rate = 50.0, volume = 1e-3;
  float data[2] = {static_cast<float>(beta), 0.0f};
  float damp[6] = {};
  double stress[6] = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
  double deps[6] = {rate * dt, 0.0, 0.0, rate * dt, 0.0, 0.0};
  const double vol[1] = {volume};
  StiffDampingArrays a{1, data, damp, stress, deps, vol};
  for (int i = 0; i < 3; ++i) {
    const double energy = stiff_damping_element(a, 0, 1, dt);
    EXPECT_NEAR(damp[0], beta * rate, 1e-6 * beta * rate);
    EXPECT_NEAR(damp[3], 0.5 * beta * rate, 1e-6 * beta * rate);
    EXPECT_NEAR(stress[0], 1.0 + damp[0], 1e-12 * beta * rate);
    EXPECT_NEAR(energy, volume * 1.5 * beta * rate * rate * dt,
                1e-6 * volume * beta * rate * rate * dt);
    stiff_damping_element(a, 0, 2, dt);
    const double material[6] = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(stress[k], material[k], 1e-9) << "component " << k;
  }
  // Relaxation: a decay time tau, build up then stop.
  const double tau = 2e-5;
  data[1] = static_cast<float>(tau);
  for (float& s : damp) s = 0.0f;
  for (int i = 0; i < 400; ++i) {
    stiff_damping_element(a, 0, 1, dt);
    stiff_damping_element(a, 0, 2, dt);
  }
  const double held = damp[0];
  EXPECT_NEAR(held, beta * rate, 1e-4 * beta * rate);
  deps[0] = deps[3] = 0.0;
  for (int i = 1; i <= 40; ++i) {
    stiff_damping_element(a, 0, 1, dt);
    stiff_damping_element(a, 0, 2, dt);
    EXPECT_NEAR(damp[0], held * std::exp(-i * dt / tau), 1e-5 * held) << "step " << i;
  }
  // An undamped element is left alone.
  data[0] = 0.0f;
  const float before = damp[0];
  EXPECT_EQ(stiff_damping_element(a, 0, 1, dt), 0.0);
  EXPECT_EQ(damp[0], before);
}

// Particles of a command with a curve lose exp(-c dt) of their velocity and
// the kinetic energy goes to the damping total; other particles keep theirs.
TEST_F(NodeModel, ParticleVelocityDecays) {
  build({1.0});
  const int32_t c = constant(100.0);
  rg(kTimeStep) = 1e-3;
  rg(kCurrentTime) = 0.01;
  const std::vector<int32_t> idata = {c, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<int32_t> assignment = {1, 0, 2};
  std::vector<float> velocity = {1.0f, 2.0f, 0.0f, 9.0f, 3.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f};
  const std::vector<float> mass = {2.0f, 1.0f, 1.0f};
  rg(kDampingEnergy) = 0.0;
  particle_damping_1_(idata, assignment, velocity, mass);
  const double h = std::exp(-0.1);
  EXPECT_FLOAT_EQ(velocity[0], static_cast<float>(h));
  EXPECT_FLOAT_EQ(velocity[1], static_cast<float>(2.0 * h));
  EXPECT_EQ(velocity[3], 9.0f);   // the fourth value is not a velocity
  EXPECT_EQ(velocity[4], 3.0f);   // no command
  EXPECT_EQ(velocity[10], 4.0f);  // command without a curve
  EXPECT_NEAR(rg(kDampingEnergy), 0.5 * 2.0 * 5.0 * (1.0 - h * h), 1e-6);
}

// The stiffness-damping stage over a class: a damped element's stress carries
// its damping stress between the phases; a failed element, an element of a
// rigid material and every element at the start time are left as they are.
TEST_F(NodeModel, StiffDampingStageSkipsFailedRigidAndTheFirstCycle) {
  build({1.0});
  constexpr int32_t kPoints = 8, kElements = 3;
  ig(kSolidCountFirst + 1) = kElements;
  db_expand(slot::ip_hexl_stress, 6 * kPoints * kElements);
  db_expand(slot::ip_hexl_deps, 6 * kPoints * kElements);
  db_expand(slot::ip_hexl_volume, kPoints * kElements);
  db_expand(slot::ip_hexl_damp_stress, 6 * kPoints * kElements);
  db_append(slot::ip_hexl_fail, std::vector<int32_t>{0, 1, 0});
  db_append(slot::ip_hexl_pid, std::vector<int32_t>{1, 1, 2});
  db_append(slot::ip_part_matid, std::vector<int32_t>{1, 2});
  db_append(slot::ip_mat_type, std::vector<int32_t>{1, 4});
  db_append(slot::ip_hexl_damp_data, std::vector<float>{1e3f, 0.0f, 1e3f, 0.0f, 1e3f, 0.0f});
  for (int64_t k = 1; k <= 6 * kPoints * kElements; ++k) {
    db_at(slot::ip_hexl_deps, k) = 1e-6;
    db_at(slot::ip_hexl_stress, k) = 5.0;
  }
  for (int64_t k = 1; k <= kPoints * kElements; ++k) db_at(slot::ip_hexl_volume, k) = 1e-3;
  rg(kTimeStep) = 1e-6;
  auto stress = [](int32_t e) { return db_at(slot::ip_hexl_stress, 6 * kPoints * (e - 1) + 1); };
  damping_stiff_(1);
  for (int32_t e = 1; e <= kElements; ++e) EXPECT_EQ(stress(e), 5.0) << "start time, element " << e;
  rg(kCurrentTime) = 1e-3;
  rg(kDampingEnergy) = 0.0;
  damping_stiff_(1);
  // beta deps / dt = 1e3 on the normal components of the damped element.
  EXPECT_NEAR(stress(1), 5.0 + 1e3, 1e-6);
  EXPECT_EQ(stress(2), 5.0);
  EXPECT_EQ(stress(3), 5.0);
  EXPECT_NEAR(rg(kDampingEnergy), kPoints * 1e-3 * (3 * 1e3 + 3 * 0.5e3) * 1e-6, 1e-12);
  damping_stiff_(2);
  for (int32_t e = 1; e <= kElements; ++e) EXPECT_NEAR(stress(e), 5.0, 1e-12) << "element " << e;
  // The decay factor goes to word 4 of the stiffness record only with tau.
  db_expand(slot::ip_hexl_stiffness, 6 * kElements);
  db_at(slot::ip_hexl_damp_data, 2) = 2e-6f;
  damping_stiff_2_();
  EXPECT_NEAR(db_at(slot::ip_hexl_stiffness, 4), std::exp(-0.5), 1e-7);
  EXPECT_EQ(db_at(slot::ip_hexl_stiffness, 10), 0.0);
}
