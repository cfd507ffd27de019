// Added mass on free nodes against analytic answers: the acceleration of a
// loaded block with its added mass, the shares of the four distribution
// types, gravity on the added mass by the gravity switch, the totals, and the
// return of the nodal arrays after phase 2.
#include <cmath>
#include <vector>

#include "node_model.h"

namespace {

struct AddMassCommand {
  int32_t id, distribution;
  double mass;
  std::vector<int32_t> nodes;
  int32_t curve = 0;
};

// Commands laid out as the set-up leaves them; node areas and normals given.
void add_mass_commands(const std::vector<AddMassCommand>& commands) {
  const int32_t n = ig(kNodeCount);
  db_expand(slot::ip_node_area, n);
  db_expand(slot::ip_node_norm, 3 * n);
  db_expand(slot::ip_node_vecmass, 3 * n);
  std::vector<int32_t> list;
  for (const AddMassCommand& c : commands) {
    const int32_t first = static_cast<int32_t>(list.size()) + 1;
    list.insert(list.end(), c.nodes.begin(), c.nodes.end());
    std::vector<int32_t> idata = {
        c.id, c.curve, c.distribution, first, static_cast<int32_t>(list.size()), 0, 0, 0, 0, 0};
    db_append(slot::ip_addmass_idata, idata);
    std::vector<double> rdata(10, 0.0);
    rdata[0] = c.mass;
    db_append(slot::ip_addmass_rdata, rdata);
    if (c.distribution == 3) ig(kDirectionalAddedMass) = 1;
  }
  db_append(slot::ip_addmass_list, list);
  ig(kAddedMassCount) = static_cast<int32_t>(commands.size());
}

double& area(int32_t k) {
  return db_at(slot::ip_node_area, k);
}
double& normal(int32_t k, int c) {
  return db_at(slot::ip_node_norm, 3 * (k - 1) + c + 1);
}
double& added(int32_t k) {
  return db_at(slot::ip_node_addmass, k);
}
double& vecmass(int32_t k, int c) {
  return db_at(slot::ip_node_vecmass, 3 * (k - 1) + c + 1);
}

// A cycle of the node stages with the added-mass phases around the
// acceleration update, as the time loop runs them.
void mass_cycle(double previous, double dt) {
  rg(kPreviousTimeStep) = previous;
  rg(kTimeStep) = dt;
  compute_internal_forces_();
  apply_external_forces_();
  bc_motion_node_(1);
  added_mass_(1);
  compute_acceleration_();
  added_mass_(2);
  bc_motion_node_(2);
  time_integration_();
  rg(kCurrentTime) += dt;
}

void gravity_slot(int32_t b, int32_t curve, int32_t on_added_mass) {
  gravity_direction(b) = 3;
  gravity_curve(b) = curve;
  gravity_on_added_mass(b) = on_added_mass;
  gravity_csys(b) = 0;
  gravity_scale(b) = 1.0;
}

}  // namespace

// A force F on a free block of mass m with M added (by nodal mass): a = F / (m + M).
TEST_F(NodeModel, ForceOnBlockWithAddedMassAccelerates) {
  build({1.0, 3.0});
  const double f = 8.0, added_total = 4.0;
  add_mass_commands({{7, 0, added_total, {1, 2}}});
  // F shared by nodal mass so that the block moves as one.
  db_append(slot::ip_node_iload, std::vector<int32_t>{1, constant(1.0), 1, 0, 7, 1, 0, 0, 0, 0});
  db_append(slot::ip_node_rload, std::vector<double>{f * 0.25, 0, 1e10, 0, 0, 0, 0, 0, 0, 0});
  db_append(slot::ip_node_iload, std::vector<int32_t>{2, constant(1.0), 1, 0, 7, 1, 0, 0, 0, 0});
  db_append(slot::ip_node_rload, std::vector<double>{f * 0.75, 0, 1e10, 0, 0, 0, 0, 0, 0, 0});
  db_append(slot::ip_load_ioutput, std::vector<int32_t>(10, 0));
  db_expand(slot::ip_load_routput, 10);
  ig(kLoadForceCount) = 1;
  ig(kNodeLoadCount) = 2;
  const double dt = 1e-3;
  for (int i = 0; i < 6; ++i) {
    mass_cycle(i == 0 ? 1e-20 : dt, dt);
    for (int32_t k = 1; k <= 2; ++k)
      EXPECT_NEAR(a(k, 0), f / (4.0 + added_total), 1e-12) << "node " << k << " cycle " << i;
    // Phase 2 gave the nodes their own added mass back.
    EXPECT_NEAR(added(1), 0.0, 1e-15);
    EXPECT_NEAR(added(2), 0.0, 1e-15);
  }
  // Totals of the last phase 1: mass M, momentum M v, kinetic M v^2 / 2.
  EXPECT_NEAR(rg(kAddedMassTotal), added_total, 1e-12);
  const double v_before = v(1, 0) - f / 8.0 * dt;
  EXPECT_NEAR(rg(kAddedMassMomentumFirst), added_total * v_before, 1e-12);
  EXPECT_NEAR(rg(kAddedMassKinetic), 0.5 * added_total * v_before * v_before, 1e-12);
}

// The shares of the distribution types on two nodes of masses 1, 3 and areas
// 2, 4 (normals (1, 0, 0) and (0.6, 0.8, 0)).
TEST_F(NodeModel, SharesOfTheDistributionTypes) {
  struct Case {
    int32_t distribution;
    double added1, added2;    // ip_node_addmass
    double vec1[3], vec2[3];  // ip_node_vecmass
  };
  const double m = 6.0;
  const Case cases[] = {
      {0, m * 0.25, m * 0.75, {0, 0, 0}, {0, 0, 0}},                      // by nodal mass
      {1, m * 2.0 / 6.0, m * 4.0 / 6.0, {0, 0, 0}, {0, 0, 0}},            // by nodal area
      {2, m * 2.0, m * 4.0, {0, 0, 0}, {0, 0, 0}},                        // per unit area
      {3, 0.0, 0.0, {m * 2.0, 0, 0}, {0.6 * m * 4.0, 0.8 * m * 4.0, 0}},  // directional
      {5, 0.0, 0.0, {0, 0, 0}, {0, 0, 0}},                                // no such type
  };
  for (const Case& c : cases) {
    SetUp();
    build({1.0, 3.0});
    add_mass_commands({{1, c.distribution, m, {1, 2}}});
    area(1) = 2.0;
    area(2) = 4.0;
    normal(1, 0) = 1.0;
    normal(2, 0) = 0.6;
    normal(2, 1) = 0.8;
    added_mass_(1);
    EXPECT_NEAR(added(1), c.added1, 1e-12) << "type " << c.distribution;
    EXPECT_NEAR(added(2), c.added2, 1e-12) << "type " << c.distribution;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(vecmass(1, k), c.vec1[k], 1e-12) << "type " << c.distribution << " axis " << k;
      EXPECT_NEAR(vecmass(2, k), c.vec2[k], 1e-12) << "type " << c.distribution << " axis " << k;
    }
    added_mass_(2);
    for (int32_t j = 1; j <= 2; ++j) {
      EXPECT_NEAR(added(j), 0.0, 1e-12);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(vecmass(j, k), 0.0, 1e-12);
    }
    // Phase 0 forms the totals and adds nothing.
    added_mass_(0);
    EXPECT_EQ(added(1), 0.0);
    EXPECT_EQ(vecmass(2, 1), 0.0);
  }
}

// Doubling a node's area doubles its share per unit area; by area the
// command's total stays M.
TEST_F(NodeModel, AreaDoublingAndTotalByArea) {
  for (int32_t distribution : {1, 2}) {
    SetUp();
    build({1.0, 1.0});
    add_mass_commands({{1, distribution, 5.0, {1, 2}}});
    area(1) = area(2) = 1.5;
    added_mass_(1);
    const double before = added(1);
    added_mass_(2);
    area(1) = 3.0;
    added_mass_(1);
    if (distribution == 2) {
      EXPECT_NEAR(added(1), 2.0 * before, 1e-12);
    } else {
      EXPECT_NEAR(added(1) + added(2), 5.0, 1e-12);
    }
    EXPECT_NEAR(rg(kAddedMassTotal), distribution == 1 ? 5.0 : 5.0 * 4.5, 1e-12);
  }
}

// Directional mass adds nothing along an axis the normal lacks: a force along
// y accelerates the node by F / m, along x by F / (m + M A).
TEST_F(NodeModel, DirectionalMassActsAlongTheNormalOnly) {
  build({2.0});
  add_mass_commands({{1, 3, 3.0, {1}}});
  area(1) = 2.0;
  normal(1, 0) = 1.0;
  ef(1, 0) = ef(1, 1) = 8.0;
  added_mass_(1);
  compute_acceleration_();
  added_mass_(2);
  EXPECT_NEAR(a(1, 0), 8.0 / (2.0 + 6.0), 1e-12);
  EXPECT_NEAR(a(1, 1), 8.0 / 2.0, 1e-12);
}

// With gravity on the added mass a node falls at g; without it at g m / (m + M).
TEST_F(NodeModel, GravityOnAddedMassByTheSwitch) {
  const double g = 9.81, m = 2.0, added_total = 3.0;
  for (int32_t on : {1, 0}) {
    SetUp();
    build({m});
    add_mass_commands({{1, 0, added_total, {1}}});
    gravity_slot(1, constant(g), on);
    const double dt = 1e-3;
    for (int i = 0; i < 5; ++i) mass_cycle(i == 0 ? 1e-20 : dt, dt);
    const double expected = on == 1 ? g : g * m / (m + added_total);
    EXPECT_NEAR(a(1, 2), -expected, 1e-6 * g) << "switch " << on;
  }
}

// The centre of the added mass and its momentum over two nodes.
TEST_F(NodeModel, TotalsOfTwoNodes) {
  build({1.0, 1.0});
  add_mass_commands({{1, 0, 4.0, {1, 2}}});
  x(1, 0) = 1.0;
  x(2, 0) = 3.0;
  v(1, 2) = 2.0;
  v(2, 2) = 4.0;
  added_mass_(1);
  EXPECT_NEAR(rg(kAddedMassTotal), 4.0, 1e-12);
  EXPECT_NEAR(rg(kAddedMassMomentFirst) / rg(kAddedMassTotal), 2.0, 1e-12);
  EXPECT_NEAR(rg(kAddedMassMomentumFirst + 2), 2.0 * 2.0 + 2.0 * 4.0, 1e-12);
  EXPECT_NEAR(rg(kAddedMassKinetic), 0.5 * 2.0 * 4.0 + 0.5 * 2.0 * 16.0, 1e-12);
}
