// Accelerations and time integration against known answers: constant force
// (exact parabola for any step sequence), merged chains, boundary codes,
// velocity cap, symmetry walls, non-finite forces and the work terms.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "database.h"
#include "elements_entry.h"
#include "globals.h"
#include "gpu_entry.h"
#include "main_loop.h"
#include "time_integration.h"

namespace {

// A model of n free-standing nodes in one merge level, each node's
// augmentation list holding the node itself. Merged nodes are added by
// level with their masters.
class NodeModel : public testing::Test {
 protected:
  void SetUp() override {
    set_global_defaults_();
    // The stages that limit the step report no limit, as they do in a run.
    for (int word : {kConnectorTimeStep, kDamperTimeStep, kRebarTimeStep, kParticleTimeStep,
                     kParticleContactTimeStep, kSphTimeStepLimit, kSphContactTimeStep,
                     kJointTimeStepLimit, kCfdTimeStep})
      rg(word) = 1e20;
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(4096, pool);
  }
  void TearDown() override { db_reset_(); }

  // levels[k] is the merge level of node k + 1 (1 = ordinary node), masters[k]
  // its master nodes (weights 1 / count) when it is merged.
  void build(std::vector<double> masses, std::vector<int32_t> levels = {},
             std::vector<std::vector<int32_t>> masters = {}) {
    const int32_t n = static_cast<int32_t>(masses.size());
    if (levels.empty()) levels.assign(masses.size(), 1);
    masters.resize(masses.size());
    ig(kNodeCount) = n;
    int32_t top = 1;
    for (int32_t l : levels) top = std::max(top, l);
    ig(kMergeLevelCount) = top;
    for (slot::R s :
         {slot::ip_node_force, slot::ip_node_eforce, slot::ip_node_acc, slot::ip_node_velo,
          slot::ip_node_coord, slot::ip_node_old_coord, slot::ip_node_disp})
      db_expand(s, 3 * n);
    for (slot::R s : {slot::ip_node_mass, slot::ip_node_addmass, slot::ip_node_vabs})
      db_expand(s, n);
    for (slot::I s : {slot::ip_node_free, slot::ip_node_bc, slot::ip_node_rigid, slot::ip_merge_n2f,
                      slot::ip_symm_plane_node})
      db_expand(s, n);
    db_expand(slot::ip_scratch_2, 6 * n);
    for (int32_t k = 1; k <= n; ++k) db_at(slot::ip_node_mass, k) = masses[k - 1];

    // Node-to-element lists: no elements.
    std::vector<int32_t> ones(n + 1, 1);
    db_append(slot::ip_node_ccon1, ones);
    // Level lists.
    std::vector<int32_t> ptr_free{1}, list_free, ptr_node{1}, list_node;
    for (int32_t l = 1; l <= top; ++l) {
      for (int32_t k = 1; k <= n; ++k) {
        if (levels[k - 1] != l) continue;
        if (masters[k - 1].empty())
          list_free.push_back(k);
        else
          list_node.push_back(k);
      }
      ptr_free.push_back(static_cast<int32_t>(list_free.size()) + 1);
      ptr_node.push_back(static_cast<int32_t>(list_node.size()) + 1);
    }
    db_append(slot::ip_jcon_ptr_free, ptr_free);
    db_append(slot::ip_jcon_free, list_free);
    db_append(slot::ip_jcon_ptr_node, ptr_node);
    db_append(slot::ip_jcon_node, list_node);
    // Augmentation lists (the node itself) and master lists.
    std::vector<int32_t> icon1, icon2, jcon1, jcon2;
    std::vector<double> rcon2, scon2;
    for (int32_t k = 1; k <= n; ++k) {
      icon1.push_back(static_cast<int32_t>(icon2.size()) + 1);
      icon2.push_back(k);
      rcon2.push_back(1.0);
      jcon1.push_back(static_cast<int32_t>(jcon2.size()) + 1);
      jcon1.push_back(0);
      for (int32_t m : masters[k - 1]) {
        jcon2.push_back(m);
        const double w = 1.0 / static_cast<double>(masters[k - 1].size());
        scon2.insert(scon2.end(), {w, 0.0, w});
      }
    }
    icon1.push_back(static_cast<int32_t>(icon2.size()) + 1);
    jcon1.push_back(static_cast<int32_t>(jcon2.size()) + 1);
    db_append(slot::ip_icon1, icon1);
    db_append(slot::ip_icon2, icon2);
    db_append(slot::ip_rcon2, rcon2);
    db_append(slot::ip_jcon1, jcon1);
    if (!jcon2.empty()) {
      db_append(slot::ip_jcon2, jcon2);
      db_append(slot::ip_scon2, scon2);
    }
  }

  static double& x(int32_t k, int c) { return db_at(slot::ip_node_coord, 3 * (k - 1) + c + 1); }
  static double& v(int32_t k, int c) { return db_at(slot::ip_node_velo, 3 * (k - 1) + c + 1); }
  static double& a(int32_t k, int c) { return db_at(slot::ip_node_acc, 3 * (k - 1) + c + 1); }
  static double& f(int32_t k, int c) { return db_at(slot::ip_node_force, 3 * (k - 1) + c + 1); }
  static double& ef(int32_t k, int c) { return db_at(slot::ip_node_eforce, 3 * (k - 1) + c + 1); }
  // Damper forces: one damper present, a force slot per node component.
  static void add_damper_forces(int32_t n) {
    ig(kDamperCount) = 1;
    db_expand(slot::ip_node_jforce, 3 * n);
  }
  static double& jf(int32_t k, int c) { return db_at(slot::ip_node_jforce, 3 * (k - 1) + c + 1); }

  // One step of the given size (previous step as given).
  static void step(double previous, double dt) {
    rg(kPreviousTimeStep) = previous;
    rg(kTimeStep) = dt;
    compute_internal_forces_();
    compute_acceleration_();
    time_integration_();
  }
};

// Runs the loop's time stepping with a maximum step until the termination
// time, with a constant external force on every node each cycle.
int run_to_end(double t_end, double dt_max, const std::vector<std::array<double, 3>>& force) {
  rg(kTerminationTime) = t_end;
  rg(kTimeStepMax) = dt_max;
  rg(kTimeStepScaleFactor) = 0.9;
  rg(kCurrentTime) = 0.0;
  rg(kTimeStep) = 1e-20;
  rg(kPreviousTimeStep) = 1e-20;
  ig(kTerminateFlag) = 0;
  int cycles = 0;
  while (ig(kTerminateFlag) == 0 && cycles < 100000) {
    compute_time_step_size_();
    clip_final_step_();
    for (size_t k = 0; k < force.size(); ++k)
      for (int c = 0; c < 3; ++c)
        db_at(slot::ip_node_eforce, 3 * static_cast<int64_t>(k) + c + 1) = force[k][c];
    compute_internal_forces_();
    compute_acceleration_();
    time_integration_();
    advance_time_();
    ++cycles;
  }
  return cycles;
}

}  // namespace

// x(t) = x0 + a t^2 / 2 holds exactly for central differences with any step
// sequence, also when the last step is shortened to end at t_end.
TEST_F(NodeModel, ConstantForceFollowsTheParabolaToTheTerminationTime) {
  build({2.0});
  x(1, 0) = 1.0;
  x(1, 1) = -2.0;
  const std::array<double, 3> force{3.0, -1.0, 0.5};
  const double t_end = 0.01037;
  const int cycles = run_to_end(t_end, 1e-3, {force});
  EXPECT_EQ(cycles, 11);
  EXPECT_EQ(rg(kCurrentTime), t_end);
  const double x0[3] = {1.0, -2.0, 0.0};
  for (int c = 0; c < 3; ++c) {
    const double acc = force[c] / 2.0;
    EXPECT_NEAR(x(1, c), x0[c] + 0.5 * acc * t_end * t_end, 1e-12) << "component " << c;
  }
  // External work F . dx = |F|^2 t^2 / (2 m).
  const double f2 = 9.0 + 1.0 + 0.25;
  EXPECT_NEAR(rg(kExternalWork), f2 * t_end * t_end / 4.0, 1e-9 * f2 * t_end * t_end);
}

TEST_F(NodeModel, ParabolaIsExactForVaryingSteps) {
  build({0.5});
  const double steps[] = {1e-3, 2.5e-4, 7e-4, 3e-4, 1.1e-3, 5e-5};
  double previous = 1e-20, t = 0.0;
  for (double dt : steps) {
    ef(1, 2) = 4.0;
    step(previous, dt);
    previous = dt;
    t += dt;
  }
  EXPECT_NEAR(x(1, 2), 0.5 * 8.0 * t * t, 1e-14);
  EXPECT_NEAR(v(1, 2), 8.0 * (t - 0.5 * steps[5]), 1e-12);
}

// Between the accelerations and the integration step, v + a dt / 2 of the
// previous step is the velocity at the nodes' time: a t under a constant
// force from rest, for any step sequence; with the boundary factors. A rigid
// node stands where its body's update left it, at v0 + a dt (dt the coming
// step) with the acceleration a it wrote: it is measured from v0 with a over
// the mean step, as the others.
TEST_F(NodeModel, VelocitiesAtTheNodesTimeUnderAConstantForce) {
  build({0.5, 0.5, 0.5});
  db_at(slot::ip_node_bc, 2) = 3;     // z fixed
  db_at(slot::ip_node_rigid, 3) = 1;  // moved by its body, not here
  v(3, 0) = 7.0;
  const double steps[] = {1e-3, 2.5e-4, 7e-4, 3e-4, 1.1e-3};
  const std::array<double, 3> acc{2.0, -6.0, 8.0};  // force / mass
  double previous = 1e-20, t = 0.0;
  for (double dt : steps) {
    for (int32_t k = 1; k <= 3; ++k)
      for (int c = 0; c < 3; ++c) ef(k, c) = 0.5 * acc[c];
    step(previous, dt);
    previous = dt;
    t += dt;
  }
  for (int32_t k = 1; k <= 3; ++k)
    for (int c = 0; c < 3; ++c) ef(k, c) = 0.5 * acc[c];
  rg(kPreviousTimeStep) = previous;
  const double coming = 6e-4;
  rg(kTimeStep) = coming;
  compute_internal_forces_();
  compute_acceleration_();
  // The body's update of the rigid node.
  const std::array<double, 3> before{7.0, 0.0, -1.0}, rigid_acc{3.0, 1.0, -2.0};
  for (int c = 0; c < 3; ++c) {
    a(3, c) = rigid_acc[c];
    v(3, c) = before[c] + rigid_acc[c] * coming;
  }
  std::vector<double> at_time(9);
  node_velocities_at_time_(at_time);
  const double mean = 0.5 * (previous + coming);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(at_time[c], acc[c] * t, 1e-12) << "free node, component " << c;
    EXPECT_NEAR(at_time[3 + c], c == 2 ? 0.0 : acc[c] * t, 1e-12) << "z fixed, component " << c;
    EXPECT_NEAR(at_time[6 + c], before[c] + rigid_acc[c] * coming / mean * 0.5 * previous, 1e-12)
        << "rigid node, component " << c;
  }
}

// The kinetic measure at the nodes' time, at the start and after some
// cycles of a constant step dt: |v0|^2 at the start (the step before is
// 1e-20 s), then v(n-1/2).v(n+1/2), which under a constant acceleration a is
// |v0 + a t|^2 - |a|^2 dt^2 / 4; a fixed component adds nothing.
TEST_F(NodeModel, KineticMeasureAtTheNodesTime) {
  build({0.5, 0.5});
  db_at(slot::ip_node_bc, 2) = 3;  // z fixed
  const double dt = 1e-3;
  const std::array<double, 3> v0{3.0, 0.0, -1.0}, acc{2.0, -6.0, 8.0};  // acc = force / mass
  for (int c = 0; c < 3; ++c) v(1, c) = v(2, c) = v0[c];
  double previous = 1e-20;
  for (int n = 0; n <= 4; ++n) {
    for (int32_t j = 1; j <= 2; ++j)
      for (int c = 0; c < 3; ++c) ef(j, c) = 0.5 * acc[c];
    rg(kPreviousTimeStep) = previous;
    rg(kTimeStep) = dt;
    compute_internal_forces_();
    compute_acceleration_();
    std::vector<double> at_time(6), kinetic(2);
    node_velocities_at_time_(at_time, kinetic);
    const double t = n * dt;
    for (int32_t j = 0; j < 2; ++j) {
      double expected = 0.0;
      for (int c = 0; c < (j == 0 ? 3 : 2); ++c) {
        const double at_t = v0[c] + acc[c] * t;
        expected += at_t * at_t - (n == 0 ? 0.0 : acc[c] * acc[c] * dt * dt / 4.0);
      }
      EXPECT_NEAR(kinetic[j], expected, 1e-12) << "node " << j + 1 << " after " << n << " steps";
    }
    time_integration_();
    previous = dt;
  }
}

TEST_F(NodeModel, MergedChainHandsOnForceAndMass) {
  // Node 3 is merged to node 2, node 2 to node 1: a = sum F / sum m everywhere.
  build({1.0, 2.0, 3.0}, {1, 2, 3}, {{}, {1}, {2}});
  ef(1, 0) = 1.0;
  ef(2, 0) = 2.0;
  ef(3, 0) = 9.0;
  ef(3, 1) = -6.0;
  step(1e-20, 1e-3);
  EXPECT_NEAR(a(1, 0), 12.0 / 6.0, 1e-14);
  EXPECT_NEAR(a(1, 1), -6.0 / 6.0, 1e-14);
  for (int32_t k = 2; k <= 3; ++k)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(v(k, c), v(1, c)) << "node " << k;
      EXPECT_EQ(x(k, c), x(1, c)) << "node " << k;
    }
  EXPECT_NEAR(x(1, 0), 0.5 * 2.0 * 1e-6, 1e-18);
}

TEST_F(NodeModel, NodeMergedToTwoMastersSharesItsMass) {
  build({1.0, 1.0, 2.0}, {1, 1, 2}, {{}, {}, {1, 2}});
  ef(3, 2) = 8.0;
  step(1e-20, 1e-3);
  // Each master gets half the force (4) and half the mass (1): a = 4 / 2.
  EXPECT_NEAR(a(1, 2), 2.0, 1e-14);
  EXPECT_NEAR(a(2, 2), 2.0, 1e-14);
  EXPECT_NEAR(v(3, 2), v(1, 2), 1e-15);
}

TEST_F(NodeModel, ZeroMassKeepsItsAcceleration) {
  build({0.0});
  a(1, 0) = 7.0;
  ef(1, 0) = 3.0;
  step(1e-20, 1e-3);
  EXPECT_EQ(a(1, 0), 7.0);
}

TEST_F(NodeModel, NegativeMassStillDividesTheForce) {
  // Only a mass of exactly zero keeps the previous acceleration: a node of
  // mass -2 under F = 3 gets a = -1.5, in the one-sweep path of independent
  // nodes and in the level path (node 2 merged to node 1 makes two levels).
  for (const bool merged : {false, true}) {
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(4096, pool);
    if (merged)
      build({-2.0, 0.0}, {1, 2}, {{}, {1}});
    else
      build({-2.0});
    a(1, 0) = 7.0;
    ef(1, 0) = 3.0;
    ef(1, 1) = -0.5;
    step(1e-20, 1e-3);
    EXPECT_EQ(a(1, 0), -1.5) << (merged ? "levels" : "independent");
    EXPECT_EQ(a(1, 1), 0.25) << (merged ? "levels" : "independent");
  }
}

TEST_F(NodeModel, BoundaryCodesScaleTheVelocity) {
  // Velocity factors (x, y, z) of codes 0..7: 1 fixes x, 2 y, 3 z, 4 x and y,
  // 5 y and z, 6 x and z, 7 all.
  constexpr double kFactors[8][3] = {{1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0},
                                     {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
  build(std::vector<double>(8, 1.0));
  for (int32_t code = 0; code < 8; ++code) {
    db_at(slot::ip_node_bc, code + 1) = code;
    for (int c = 0; c < 3; ++c) v(code + 1, c) = 1.0;
  }
  step(1e-3, 1e-3);
  for (int32_t code = 0; code < 8; ++code)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(v(code + 1, c), kFactors[code][c]) << "code " << code << " axis " << c;
  EXPECT_EQ(v(5, 2), 1.0);  // code 4 keeps only z
  EXPECT_EQ(v(5, 0), 0.0);
}

TEST_F(NodeModel, VelocityCapKeepsTheDirection) {
  build({1.0, 1.0});
  rg(kNodeVelocityCap) = 2.0;
  v(1, 0) = 3.2;
  v(1, 1) = -2.4;  // speed 4 = twice the cap
  v(2, 2) = 1.5;   // below the cap
  step(1e-3, 1e-3);
  EXPECT_NEAR(v(1, 0), 1.6, 1e-15);
  EXPECT_NEAR(v(1, 1), -1.2, 1e-15);
  EXPECT_EQ(v(2, 2), 1.5);
  rg(kNodeVelocityCap) = 0.0;  // a cap of 0 disables capping
  v(1, 0) = 100.0;
  step(1e-3, 1e-3);
  EXPECT_EQ(v(1, 0), 100.0);
}

TEST_F(NodeModel, SymmetryPlaneActsAsAWall) {
  build({1.0, 1.0});
  ig(kSymmetryPlaneFirst) = 1;  // plane x at x = 0.5, normal +x
  db_expand(slot::ip_symm_plane_coord, 9);
  db_expand(slot::ip_symm_plane_dir, 9);
  db_at(slot::ip_symm_plane_coord, 1) = 0.5;
  db_at(slot::ip_symm_plane_dir, 1) = 1.0;
  for (int32_t k = 1; k <= 2; ++k) {
    x(k, 0) = 0.501;
    v(k, 0) = -2.0;
    v(k, 1) = 0.5;
  }
  db_at(slot::ip_symm_plane_node, 2) = 1;  // node 2 lies on plane x: never pushed
  step(1e-3, 1e-3);
  const double s1 = 0.501 - 2e-3 - 0.5;
  EXPECT_NEAR(x(1, 0) - 0.5, -0.01 * s1, 1e-15);
  EXPECT_EQ(v(1, 0), 0.0);
  EXPECT_EQ(v(1, 1), 0.5);
  EXPECT_NEAR(x(2, 0), 0.499, 1e-15);
  EXPECT_EQ(v(2, 0), -2.0);
}

TEST_F(NodeModel, ThreeSymmetryPlanesPushBackEachCrossingOnItsOwn) {
  // Planes x = 0.5, y = -0.25, z = 2 (normals +x, +y, +z). Every node starts
  // 1e-3 on the positive side of each plane and moves -2e-3 across all
  // three in one step: it ends 1 % of its 1e-3 overshoot back on the start
  // side of each plane it does not lie on, with that velocity component
  // gone. Node 1: code 0; node 2: code 3 (on plane z); node 3: code 7 (all);
  // node 4: rigid. In the one-sweep path of independent nodes and in the
  // level path (node 5 merged to node 1).
  const double p[3] = {0.5, -0.25, 2.0}, dt = 1e-3;
  const bool lies_on[4][3] = {{false, false, false}, {false, false, true}, {true, true, true}};
  for (const bool merged : {false, true}) {
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(4096, pool);
    if (merged)
      build({1.0, 1.0, 1.0, 1.0, 1.0}, {1, 1, 1, 1, 2}, {{}, {}, {}, {}, {1}});
    else
      build({1.0, 1.0, 1.0, 1.0});
    db_expand(slot::ip_symm_plane_coord, 9);
    db_expand(slot::ip_symm_plane_dir, 9);
    for (int i = 0; i < 3; ++i) {
      ig(kSymmetryPlaneFirst + i) = 1;
      db_at(slot::ip_symm_plane_coord, 3 * i + i + 1) = p[i];
      db_at(slot::ip_symm_plane_dir, 3 * i + i + 1) = 1.0;
    }
    db_at(slot::ip_symm_plane_node, 2) = 3;
    db_at(slot::ip_symm_plane_node, 3) = 7;
    db_at(slot::ip_node_rigid, 4) = 1;
    for (int32_t k = 1; k <= 4; ++k)
      for (int c = 0; c < 3; ++c) {
        x(k, c) = p[c] + 1e-3;
        v(k, c) = -2.0;
      }
    step(dt, dt);
    for (int32_t k = 1; k <= 4; ++k)
      for (int c = 0; c < 3; ++c) {
        const bool pushed = k != 4 && !lies_on[k - 1][c];
        const double end = p[c] + 1e-3 - 2.0 * dt;
        EXPECT_NEAR(x(k, c), pushed ? p[c] - 0.01 * (end - p[c]) : end, 1e-15)
            << (merged ? "levels" : "independent") << " node " << k << " axis " << c;
        EXPECT_EQ(v(k, c), pushed ? 0.0 : -2.0)
            << (merged ? "levels" : "independent") << " node " << k << " axis " << c;
      }
  }
}

// A node that moves with another node's velocity (its augmentation list)
// takes that velocity as it was before a symmetry wall stopped the other
// node: the walls act after every node has moved.
TEST_F(NodeModel, AugmentedNodeMovesBeforeTheWallActs) {
  build({1.0, 1.0, 1.0});
  ig(kSymmetryPlaneFirst) = 1;  // plane x at x = 0.5, normal +x
  db_expand(slot::ip_symm_plane_coord, 9);
  db_expand(slot::ip_symm_plane_dir, 9);
  db_at(slot::ip_symm_plane_coord, 1) = 0.5;
  db_at(slot::ip_symm_plane_dir, 1) = 1.0;
  db_at(slot::ip_icon2, 3) = 1;  // node 3 moves with node 1
  for (int32_t k = 1; k <= 3; ++k) x(k, 0) = k == 1 ? 0.501 : 2.0;
  v(1, 0) = -2.0;
  step(1e-3, 1e-3);
  EXPECT_EQ(v(1, 0), 0.0);             // node 1 crossed the plane and was stopped
  EXPECT_NEAR(x(3, 0), 1.998, 1e-15);  // node 3 moved with node 1's velocity before
  EXPECT_EQ(x(2, 0), 2.0);
}

TEST_F(NodeModel, NonFiniteForceComponentsAreZeroed) {
  build({1.0, 1.0, 1.0});
  f(1, 0) = std::nan("");
  f(2, 1) = INFINITY;  // any component, infinite as well as NaN
  f(3, 2) = 4.0;
  compute_acceleration_();
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(f(1, c), 0.0);
    EXPECT_EQ(f(2, c), 0.0);
  }
  EXPECT_EQ(a(3, 2), 4.0);
}

// A non-finite force among many nodes on a team: every other node's
// acceleration takes its own, external and damper forces once, though the
// stage first tried the sweep that adds them in place, and the damper forces
// are cleared; the node of the non-finite force keeps its other forces.
TEST_F(NodeModel, NonFiniteForceAmongManyNodesAddsEachForceOnce) {
  constexpr int32_t n = 2000;
  build(std::vector<double>(n, 2.0));
  add_damper_forces(n);
  for (int32_t k = 1; k <= n; ++k)
    for (int c = 0; c < 3; ++c) {
      f(k, c) = 1.0 + k % 7;
      ef(k, c) = 0.5 * c;
      jf(k, c) = 0.25;
    }
  f(1234, 1) = std::nan("");
  const int threads_before = omp_get_max_threads();
  omp_set_num_threads(4);
  compute_acceleration_();
  omp_set_num_threads(threads_before);
  for (int32_t k = 1; k <= n; ++k)
    for (int c = 0; c < 3; ++c) {
      const double own = k == 1234 ? 0.0 : 1.0 + k % 7;
      ASSERT_EQ(a(k, c), (own + 0.5 * c + 0.25) / 2.0) << k << " " << c;
      ASSERT_EQ(jf(k, c), 0.0) << k << " " << c;
    }
}

// Non-finite forces on a team of any size, one of them at a massless node:
// the massless node keeps the acceleration it had, the others take their
// forces once, and every damper force is cleared.
TEST_F(NodeModel, NonFiniteForcesOnAnyTeamLeaveMasslessNodesAlone) {
  constexpr int32_t n = 1500;
  const int threads_before = omp_get_max_threads();
  for (int threads : {1, 3, 7, 8, 15}) {
    std::vector<double> masses(n, 4.0);
    masses[99] = 0.0;  // node 100
    build(masses);
    add_damper_forces(n);
    for (int32_t k = 1; k <= n; ++k)
      for (int c = 0; c < 3; ++c) {
        f(k, c) = 2.0 + k % 5;
        ef(k, c) = c;
        jf(k, c) = 1.0;
        a(k, c) = -7.0;
      }
    f(100, 0) = INFINITY;
    f(n, 2) = std::nan("");
    omp_set_num_threads(threads);
    compute_acceleration_();
    omp_set_num_threads(threads_before);
    for (int32_t k = 1; k <= n; ++k)
      for (int c = 0; c < 3; ++c) {
        const double own = k == n ? 0.0 : 2.0 + k % 5;
        ASSERT_EQ(a(k, c), k == 100 ? -7.0 : (own + c + 1.0) / 4.0)
            << threads << " threads, node " << k << " " << c;
        ASSERT_EQ(jf(k, c), 0.0) << threads << " threads, node " << k << " " << c;
      }
    for (int c = 0; c < 3; ++c) {
      ASSERT_EQ(f(100, c), 0.0 + c + 1.0) << threads;
    }
  }
}

TEST_F(NodeModel, FreeNodeKeepsOnlyItsExternalForce) {
  build({1.0});
  db_at(slot::ip_node_free, 1) = 1;
  f(1, 0) = 5.0;  // internal force of a free node is dropped
  ef(1, 0) = 2.0;
  compute_acceleration_();
  EXPECT_EQ(a(1, 0), 2.0);
}

TEST_F(NodeModel, LargestAccelerationUsesTheWorkingMass) {
  build({1.0, 0.0});
  ig(kLargestAccelerationRequest) = 1;
  db_at(slot::ip_node_addmass, 1) = 1.0;
  ef(1, 0) = 6.0;
  ef(2, 0) = 1.0;  // massless node: skipped, no infinite value
  compute_acceleration_();
  EXPECT_EQ(rg(kLargestAcceleration), 3.0);
}

TEST_F(NodeModel, WorkTermsNeedAPositiveStep) {
  build({1.0});
  v(1, 0) = 2.0;
  ef(1, 0) = 0.0;
  db_at(slot::ip_node_vabs, 1) = -1.0;
  step(1e-3, 0.0);
  EXPECT_EQ(db_at(slot::ip_node_vabs, 1), -1.0);
  EXPECT_EQ(rg(kExternalWork), 0.0);
  step(1e-3, 1e-3);
  EXPECT_NEAR(db_at(slot::ip_node_vabs, 1), 2.0, 1e-12);
  EXPECT_EQ(ef(1, 0), 0.0);  // external forces are reset after integration
}

// Many nodes (several summing blocks, some of them fixed) under external
// forces: a step gives bitwise the same external work, velocities and
// coordinates on 1 and 4 threads, and the work is the sum of F . dx over the
// nodes.
TEST_F(NodeModel, ExternalWorkOfManyNodesIsThreadCountInvariant) {
  constexpr int32_t n = 5000;
  build(std::vector<double>(n, 2.0));
  const double dt = 1e-3;
  const auto force = [](int32_t k, int c) { return std::sin(0.37 * k + 1.1 * c); };
  const auto speed = [](int32_t k, int c) { return std::cos(0.23 * k - 0.7 * c); };
  for (int32_t k = 1; k <= n; k += 7) db_at(slot::ip_node_bc, k) = 7;  // fixed
  double expected = 0.0;
  for (int32_t k = 1; k <= n; ++k) {
    if (db_at(slot::ip_node_bc, k) == 7) continue;
    for (int c = 0; c < 3; ++c)
      expected += force(k, c) * (speed(k, c) + force(k, c) / 2.0 * dt) * dt;
  }
  const int threads_before = omp_get_max_threads();
  double work[2];
  std::vector<double> coord[2], velo[2];
  for (int run = 0; run < 2; ++run) {
    omp_set_num_threads(run == 0 ? 1 : 4);
    rg(kExternalWork) = 0.0;
    for (int32_t k = 1; k <= n; ++k)
      for (int c = 0; c < 3; ++c) {
        x(k, c) = 0.01 * k + c;
        v(k, c) = speed(k, c);
        ef(k, c) = force(k, c);
      }
    step(dt, dt);
    work[run] = rg(kExternalWork);
    coord[run].assign(&x(1, 0), &x(1, 0) + 3 * n);
    velo[run].assign(&v(1, 0), &v(1, 0) + 3 * n);
  }
  omp_set_num_threads(threads_before);
  EXPECT_EQ(work[0], work[1]);
  EXPECT_EQ(coord[0], coord[1]);
  EXPECT_EQ(velo[0], velo[1]);
  EXPECT_NEAR(work[0], expected, 1e-12 * n);
  EXPECT_EQ(v(8, 0), 0.0);   // node 8 is fixed
  EXPECT_EQ(ef(n, 2), 0.0);  // external forces are reset after integration
}

// Every force source of a step (contact forces in single precision, gas,
// damping and damper forces besides the external ones) on several thousand
// nodes, some free: each node's acceleration is its summed force over its
// mass, added in the order of the sources, the same bits on 1 and 4 threads;
// the damper forces are cleared once added.
TEST_F(NodeModel, AccelerationOfEveryForceSourceIsThreadCountInvariant) {
  constexpr int32_t n = 3000;
  build(std::vector<double>(n, 3.0));
  ig(kContactCount) = 1;
  ig(kCfdOn) = 1;
  ig(kDampingOn) = 1;
  ig(kDamperCount) = 1;
  db_expand(slot::ip_csup_force, 3 * n);
  for (slot::R s : {slot::ip_node_cfd_force, slot::ip_node_dforce, slot::ip_node_jforce})
    db_expand(s, 3 * n);
  const auto term = [](int32_t k, int c, double phase) { return std::sin(0.31 * k + c + phase); };
  std::vector<double> expected(3 * n);
  std::vector<double> acc[2];
  const int threads_before = omp_get_max_threads();
  for (int run = 0; run < 2; ++run) {
    omp_set_num_threads(run == 0 ? 1 : 4);
    for (int32_t k = 1; k <= n; ++k) {
      db_at(slot::ip_node_free, k) = k % 11 == 0 ? 1 : 0;
      for (int c = 0; c < 3; ++c) {
        const int64_t i = 3 * (k - 1) + c + 1;
        f(k, c) = term(k, c, 0.0);
        db_at(slot::ip_csup_force, i) = static_cast<float>(term(k, c, 1.0));
        db_at(slot::ip_node_cfd_force, i) = term(k, c, 2.0);
        ef(k, c) = term(k, c, 3.0);
        db_at(slot::ip_node_dforce, i) = term(k, c, 4.0);
        db_at(slot::ip_node_jforce, i) = term(k, c, 5.0);
        // A free node loses its own forces; it keeps its contact forces (the
        // reaction on a node freed in the cycle).
        const bool free = k % 11 == 0;
        double sum = free ? 0.0 : term(k, c, 0.0);
        sum += static_cast<double>(static_cast<float>(term(k, c, 1.0)));
        sum += term(k, c, 2.0);
        sum += term(k, c, 3.0);
        sum += term(k, c, 4.0);
        sum += term(k, c, 5.0);
        expected[i - 1] = sum / 3.0;
      }
    }
    compute_acceleration_();
    acc[run].assign(&a(1, 0), &a(1, 0) + 3 * n);
  }
  omp_set_num_threads(threads_before);
  EXPECT_EQ(acc[0], acc[1]);
  EXPECT_EQ(acc[0], expected);
  for (int64_t i = 1; i <= 3 * n; ++i) ASSERT_EQ(db_at(slot::ip_node_jforce, i), 0.0) << i;
}

// The change of the step's energy when the step changes, 1/8 (dt-^2 - dt+^2)
// times the sum of m |a|^2 over the nodes that are not rigid, summed over
// several blocks of nodes: the same bits on 1 and 4 threads, and fixed
// directions of a node left out of its |a|^2.
TEST_F(NodeModel, StepChangeEnergyOfManyNodesIsThreadCountInvariant) {
  constexpr int32_t n = 4500;
  build(std::vector<double>(n, 2.0));
  rg(kStartTime) = 0.0;
  for (int32_t k = 1; k <= n; k += 5) db_at(slot::ip_node_rigid, k) = 1;
  for (int32_t k = 3; k <= n; k += 5) db_at(slot::ip_node_bc, k) = 7;  // fixed
  const double before = 2e-3, dt = 1e-3;
  double expected = 0.0;
  for (int32_t k = 1; k <= n; ++k) {
    if (db_at(slot::ip_node_rigid, k) != 0 || db_at(slot::ip_node_bc, k) == 7) continue;
    for (int c = 0; c < 3; ++c) expected += 2.0 * std::pow(std::cos(0.19 * k + c), 2);
  }
  expected *= 0.125 * (before * before - dt * dt);
  double energy[2];
  const int threads_before = omp_get_max_threads();
  for (int run = 0; run < 2; ++run) {
    omp_set_num_threads(run == 0 ? 1 : 4);
    rg(kCurrentTime) = 1.0;
    rg(kStepChangeEnergy) = 0.0;
    rg(kPreviousTimeStep) = before;
    rg(kTimeStep) = dt;
    for (int32_t k = 1; k <= n; ++k)
      for (int c = 0; c < 3; ++c) a(k, c) = std::cos(0.19 * k + c);
    time_integration_();
    energy[run] = rg(kStepChangeEnergy);
  }
  omp_set_num_threads(threads_before);
  EXPECT_EQ(energy[0], energy[1]);
  EXPECT_NEAR(energy[0], expected, 1e-12 * std::abs(expected));
  EXPECT_GT(energy[0], 0.0);
}

TEST_F(NodeModel, PetrifiedNodesStayFrozenUpToTheEndOfTheList) {
  build({1.0, 1.0, 1.0});
  ig(kPetrifyCount) = 1;
  db_append(slot::ip_petrify_node, std::vector<int32_t>{2, 0, 3});
  db_append(slot::ip_petrify_coord, std::vector<double>{7, 8, 9, 0, 0, 0, 4, 4, 4});
  for (int32_t k = 1; k <= 3; ++k) v(k, 0) = 1.0;
  step(1e-3, 1e-3);
  EXPECT_EQ(x(2, 0), 7.0);
  EXPECT_EQ(x(2, 2), 9.0);
  EXPECT_NEAR(x(3, 0), 1e-3, 1e-15);  // behind the first 0 of the list
}

TEST_F(NodeModel, DisplacementsFollowTheLevels) {
  // Node 1 (code 4: z only) is the master of node 2 (merged) and of node 3
  // (released, code 1: x fixed), which moves by its own list (itself).
  build({1.0, 1.0, 1.0}, {1, 2, 2}, {{}, {1}, {1}});
  db_at(slot::ip_merge_n2f, 3) = -1;
  db_at(slot::ip_node_bc, 1) = 4;
  db_at(slot::ip_node_bc, 3) = 1;
  const double v1[3] = {1.0, 2.0, 3.0}, v3[3] = {4.0, 5.0, 6.0}, dt = 1e-3;
  for (int c = 0; c < 3; ++c) {
    v(1, c) = v1[c];
    v(3, c) = v3[c];
  }
  step(dt, dt);
  const auto disp = [](int32_t k, int c) { return db_at(slot::ip_node_disp, 3 * (k - 1) + c + 1); };
  const double want1[3] = {0.0, 0.0, v1[2] * dt}, want3[3] = {0.0, v3[1] * dt, v3[2] * dt};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(disp(1, c), want1[c]) << c;
    EXPECT_EQ(x(1, c), want1[c]) << c;
    // The merged node takes its master's velocity and displacement.
    EXPECT_EQ(v(2, c), v(1, c)) << c;
    EXPECT_EQ(disp(2, c), want1[c]) << c;
    EXPECT_EQ(x(2, c), want1[c]) << c;
    // The released node keeps its own displacement and motion.
    EXPECT_EQ(disp(3, c), want3[c]) << c;
    EXPECT_EQ(x(3, c), want3[c]) << c;
  }
}

TEST_F(NodeModel, ReleasedMasterFreesTheMerge) {
  build({1.0, 1.0}, {1, 2}, {{}, {1}});
  db_at(slot::ip_node_free, 1) = 1;
  ig(kContactRebuild) = 0;
  step(1e-3, 1e-3);
  EXPECT_EQ(db_at(slot::ip_merge_n2f, 2), -1);
  EXPECT_EQ(ig(kContactRebuild), 1);
}

TEST_F(NodeModel, VulnerableAreaModeWithGpuSwitchUpdatesVelocityOnce) {
  build({1.0});
  ig(kGpuTimeIntegration) = 1;
  ig(kVulnerableAreaMode) = 1;
  EXPECT_FALSE(gpu_time_integration_active());
  ef(1, 0) = 2.0;
  step(1e-3, 1e-3);
  EXPECT_NEAR(v(1, 0), 2.0 * 1e-3, 1e-15);
  EXPECT_NEAR(x(1, 0), 2.0 * 1e-6, 1e-18);
}

// The nodal stages go to the device only without the options the host alone
// handles, and only when the module was made: without a driver even an
// allowed model stays on the host.
TEST(GpuTimeIntegration, RunsOnlyWithoutClustersVulnerableAreaAndGas) {
  struct Case {
    int32_t gpu, nodes, clusters, vaa, cfd, linear, rolling, periodic, splitting;
    bool allowed;
  };
  const Case cases[] = {{1, 5, 0, 0, 0, 0, 0, 0, 0, true},  {0, 5, 0, 0, 0, 0, 0, 0, 0, false},
                        {1, 0, 0, 0, 0, 0, 0, 0, 0, false}, {1, 5, 2, 0, 0, 0, 0, 0, 0, false},
                        {1, 5, 0, 1, 0, 0, 0, 0, 0, false}, {1, 5, 0, 0, 1, 0, 0, 0, 0, false},
                        {1, 5, 0, 0, 0, 1, 0, 0, 0, false}, {1, 5, 0, 0, 0, 0, 1, 0, 0, false},
                        {1, 5, 0, 0, 0, 0, 0, 1, 0, false}, {1, 5, 0, 0, 0, 0, 0, 0, 3, false}};
  for (const Case& c : cases) {
    set_global_defaults_();
    ig(kGpuTimeIntegration) = c.gpu;
    ig(kNodeCount) = c.nodes;
    ig(kMassScalingClusterCount) = c.clusters;
    ig(kVulnerableAreaMode) = c.vaa;
    ig(kCfdOn) = c.cfd;
    ig(kSmsLinearCount) = c.linear;
    ig(kSmsRollingCount) = c.rolling;
    ig(kPeriodicPairCount) = c.periodic;
    ig(kNodeSplitting) = c.splitting;
    EXPECT_EQ(gpu_nodal_stages_allowed(), c.allowed);
    EXPECT_FALSE(gpu_time_integration_active());
  }
  set_global_defaults_();
}
