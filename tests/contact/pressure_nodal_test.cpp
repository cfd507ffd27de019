// Nodal contact pressure, friction, wear, load pressure and impulse
// intensity from force sums on hand-built node tables: division by the
// nodal area, hand-over from constrained and merged nodes to their masters,
// sums over split groups and the node-kind factors.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "contact/contact_pressure.h"

namespace {

// Four nodes of area 2 (node 4 without area); kinds 1, 7, 8, 9.
struct Model {
  std::vector<double> area{2.0, 2.0, 2.0, 0.0};
  std::vector<double> normal{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  std::vector<int32_t> kind{1, 7, 8, 9};
  NodalTables tables() const {
    NodalTables t;
    t.nodes = static_cast<int64_t>(area.size());
    t.area = area.data();
    t.normal = normal.data();
    t.kind = kind.data();
    return t;
  }
};

struct Fields {
  std::vector<float> p, s, r, e, w;
  explicit Fields(size_t n) : p(n, -9.0f), s(n, -9.0f), r(n, -9.0f), e(n, -9.0f), w(n, -9.0f) {}
  ContactPressureFields out() { return {p.data(), s.data(), r.data(), e.data(), w.data()}; }
};

TEST(NodalPressure, KindFactors) {
  const std::array<std::pair<int32_t, double>, 8> table{
      {{1, 1.0}, {6, 1.0}, {7, 1.05}, {8, 0.93}, {9, 1.24}, {10, 1.0}, {13, 1.0}, {0, 1.0}}};
  for (auto [kind, factor] : table) EXPECT_DOUBLE_EQ(node_kind_factor_(kind), factor) << kind;
}

// Without split groups every node's value is force / area, whatever its
// kind; a node without area gets 0 and its wear and load sums are cleared.
TEST(NodalPressure, ForcePerAreaWithoutSplitGroups) {
  Model m;
  const NodalTables t = m.tables();
  std::vector<float> pressure{4.0f, 6.0f, 0.0f, 5.0f}, friction{1.2f, 1.8f, 3.0f, 1.0f};
  std::vector<float> wear{0.2f, 0.4f, 0.6f, 0.8f};
  Fields f(4);
  contact_pressure2_1_(t, pressure.data(), friction.data(), wear.data(), f.out(), false);
  const float p[4] = {2.0f, 3.0f, 0.0f, 0.0f}, s[4] = {0.6f, 0.9f, 1.5f, 0.0f};
  // Friction ratio: friction over normal force; 0 where there is no normal force.
  const float r[4] = {0.3f, 0.3f, 0.0f, 0.0f}, w[4] = {0.1f, 0.2f, 0.3f, 0.0f};
  for (int n = 0; n < 4; ++n) {
    EXPECT_FLOAT_EQ(f.p[n], p[n]) << n;
    EXPECT_FLOAT_EQ(f.s[n], s[n]) << n;
    EXPECT_FLOAT_EQ(f.r[n], r[n]) << n;
    EXPECT_FLOAT_EQ(f.e[n], 0.0f) << n;
    EXPECT_FLOAT_EQ(f.w[n], w[n]) << n;
  }
  EXPECT_FLOAT_EQ(wear[3], 0.0f);
  EXPECT_FLOAT_EQ(pressure[3], 5.0f);  // the contact sums are not cleared

  std::vector<float> load{2.0f, 4.0f, 8.0f, 3.0f}, load_pressure(4, -1.0f);
  contact_pressure2_2_(t, load.data(), load_pressure.data());
  const float lp[4] = {1.0f, 2.0f, 4.0f, 0.0f};
  for (int n = 0; n < 4; ++n) EXPECT_FLOAT_EQ(load_pressure[n], lp[n]) << n;
  EXPECT_FLOAT_EQ(load[3], 0.0f);
}

TEST(NodalPressure, WearIsZeroAtTheStartTime) {
  Model m;
  std::vector<float> pressure(4, 1.0f), friction(4, 0.0f), wear(4, 1.0f);
  Fields f(4);
  contact_pressure2_1_(m.tables(), pressure.data(), friction.data(), wear.data(), f.out(), true);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(f.w[n], 0.0f) << n;
  EXPECT_FLOAT_EQ(f.p[0], 0.5f);
}

// A quadratic face's constrained node (node 3, level 1 of the free lists)
// hands its share to its masters 1 and 2 (weights 0.25 and 0.75); a merged
// node (node 4, level 1 of the node lists) hands on its current value
// through its merge factors and is cleared.
TEST(NodalPressure, ConstrainedNodesHandTheirShareToTheirMasters) {
  Model m;
  m.area = {2.0, 2.0, 2.0, 2.0};
  m.kind = {1, 1, 1, 1};
  NodalTables t = m.tables();
  const std::vector<int32_t> ptr_free{1, 2}, free_list{3}, ptr_node{1, 2}, node_list{4};
  const std::vector<int32_t> icon1{1, 1, 1, 3, 3}, icon2{1, 2};
  const std::vector<double> rcon2{0.25, 0.75};
  const std::vector<int32_t> jcon1{1, 0, 1, 0, 1, 0, 1, 0, 2, 0}, jcon2{1};
  const std::vector<double> scon2{0.5, 0.0, 0.0};
  const std::vector<int32_t> merge_n2f{0, 0, 0, 0};
  t.levels = 1;
  t.ptr_free = ptr_free.data(), t.free_list = free_list.data();
  t.ptr_node = ptr_node.data(), t.node_list = node_list.data();
  t.icon1 = icon1.data(), t.icon2 = icon2.data(), t.rcon2 = rcon2.data();
  t.jcon1 = jcon1.data(), t.jcon2 = jcon2.data(), t.scon2 = scon2.data();
  t.merge_n2f = merge_n2f.data();
  std::vector<float> pressure{0.0f, 0.0f, 8.0f, 4.0f}, friction(4, 0.0f);
  Fields f(4);
  contact_pressure2_1_(t, pressure.data(), friction.data(), nullptr, f.out(), false);
  // Node 1: 0.25 * 8 + 0.5 * 4 = 4; node 2: 0.75 * 8 = 6; nodes 3 and 4 keep nothing.
  const float p[4] = {2.0f, 3.0f, 0.0f, 0.0f};
  for (int n = 0; n < 4; ++n) EXPECT_FLOAT_EQ(f.p[n], p[n]) << n;
  EXPECT_FLOAT_EQ(f.w[0], -9.0f);  // no wear: not written
}

// Split group 1 has two sub-groups: entries (node 2, sub-group 1),
// (node 3, sub-group 1) and (node 4, sub-group 2). The copies in one
// sub-group get the summed force times their kind factor over the summed
// area; node 1 (never split) gets force x factor / area; node 4 alone in its
// sub-group has no area and gets 0.
TEST(NodalPressure, SplitGroupsSumPerSubGroup) {
  Model m;
  m.kind = {7, 8, 9, 1};
  NodalTables t = m.tables();
  const std::vector<int32_t> split_ptr{1, 4};
  std::vector<int32_t> split_list(36, 0);
  const int32_t entries[3][2] = {{2, 1}, {3, 1}, {4, 2}};
  for (int e = 0; e < 3; ++e)
    split_list[12 * e] = entries[e][0], split_list[12 * e + 1] = entries[e][1];
  std::vector<int32_t> split_idata(10, 0);
  split_idata[0] = 2;
  const std::vector<int32_t> split_n2g{0, 0, 1, 1, 2, 1, 3, 1};
  t.groups = 1;
  t.split_ptr = split_ptr.data(), t.split_list = split_list.data();
  t.split_idata = split_idata.data(), t.split_n2g = split_n2g.data();
  std::vector<float> pressure{4.0f, 2.0f, 6.0f, 0.0f}, friction{1.0f, 1.0f, 1.0f, 0.0f};
  Fields f(4);
  contact_pressure2_1_(t, pressure.data(), friction.data(), nullptr, f.out(), false);
  EXPECT_FLOAT_EQ(f.p[0], 4.0f * 1.05f / 2.0f);
  EXPECT_FLOAT_EQ(f.p[1], 8.0f * 0.93f / 4.0f);
  EXPECT_FLOAT_EQ(f.p[2], 8.0f * 1.24f / 4.0f);
  EXPECT_FLOAT_EQ(f.r[1], 0.25f);
  EXPECT_FLOAT_EQ(f.r[2], 0.25f);
  EXPECT_FLOAT_EQ(f.p[3], 0.0f);
  EXPECT_FLOAT_EQ(f.r[3], 0.0f);

  std::vector<float> load{2.0f, 2.0f, 2.0f, 0.0f}, load_pressure(4);
  contact_pressure2_2_(t, load.data(), load_pressure.data());
  EXPECT_FLOAT_EQ(load_pressure[0], 2.0f * 1.05f / 2.0f);
  EXPECT_FLOAT_EQ(load_pressure[1], 4.0f * 0.93f / 4.0f);
  EXPECT_FLOAT_EQ(load_pressure[3], 0.0f);
}

// Impulse intensity of one node of area 2, kind 7, normal (0, 0, 1), under
// the node force F: mode -1 takes -F along the normal (a negative part as 0
// with the clamp); other modes take F_x, less (t - F_y) 101300 Pa when F_y
// is not 0. It adds to what the node held.
TEST(NodalPressure, ImpulseBranches) {
  struct Case {
    int32_t mode, clamp;
    std::array<double, 3> force;
    double expected;
  };
  const double f = 1.05 / 2.0;
  const Case cases[] = {
      {-1, 0, {0.0, 0.0, -4.0}, 4.0 * f},
      {-1, 0, {3.0, 0.0, 4.0}, -4.0 * f},
      {-1, 1, {3.0, 0.0, 4.0}, 0.0},
      {1, 0, {3.0, 0.0, 4.0}, 3.0 * f},
      {2, 0, {3.0, 0.25, 4.0}, 3.0 * f - (1.0 - 0.25) * 101300.0 * 1e-6},
  };
  for (const Case& c : cases) {
    const std::vector<double> area{2.0, 0.0}, normal{0, 0, 1, 0, 0, 1};
    const std::vector<int32_t> kind{7, 1};
    NodalTables t;
    t.nodes = 2, t.area = area.data(), t.normal = normal.data(), t.kind = kind.data();
    const std::vector<double> force{c.force[0], c.force[1], c.force[2], 1.0, 1.0, 1.0};
    std::vector<float> impulse{1.0f, 5.0f};
    std::vector<double> scratch(12);
    contact_pressure_1_(t, force.data(), impulse.data(), scratch.data(), c.mode, c.clamp, 1.0,
                        1e-6);
    EXPECT_NEAR(impulse[0], 1.0 + c.expected, 1e-6) << c.mode << " " << c.clamp;
    EXPECT_EQ(impulse[1], 0.0f) << "a node without area is reset";
  }
}

// A split node's impulse uses its sub-group's summed force, the unit vector
// of the area-weighted normals and the summed area.
TEST(NodalPressure, ImpulseOfSplitNodes) {
  const std::vector<double> area{1.0, 3.0}, normal{1, 0, 0, 0, 0, 1};
  const std::vector<int32_t> kind{1, 1};
  const std::vector<int32_t> split_ptr{1, 3}, split_idata(10, 1), split_n2g{1, 1, 2, 1};
  std::vector<int32_t> split_list(24, 0);
  split_list[0] = 1, split_list[1] = 1, split_list[12] = 2, split_list[13] = 1;
  NodalTables t;
  t.nodes = 2, t.area = area.data(), t.normal = normal.data(), t.kind = kind.data();
  t.groups = 1, t.split_ptr = split_ptr.data(), t.split_list = split_list.data();
  t.split_idata = split_idata.data(), t.split_n2g = split_n2g.data();
  const std::vector<double> force{-2.0, 0.0, 0.0, 0.0, 0.0, -4.0};
  std::vector<float> impulse(2, 0.0f);
  std::vector<double> scratch(12);
  contact_pressure_1_(t, force.data(), impulse.data(), scratch.data(), -1, 0, 0.0, 1.0);
  // V = (2, 0, 4); n = (1, 0, 3) / sqrt(10); A = 4.
  const double expected = (2.0 + 12.0) / std::sqrt(10.0) / 4.0;
  EXPECT_NEAR(impulse[0], expected, 1e-6);
  EXPECT_NEAR(impulse[1], expected, 1e-6);
}

}  // namespace
