// Augmentation factors and constraint levels of higher-order nodes: single
// hexq and hexc elements with all edges and faces of their own order or with
// one face shared with a linear element, MERGE ties in two-way and chained
// form, and a MERGE slave on a hanging edge.
#include "augmentation_factors.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "element_classes.h"
#include "globals.h"
#include "shape_functions.h"

namespace {

// Face nodes of the 9- and 16-node quadrilaterals by their (s, t) index in
// the 1-D node set, face node order.
constexpr int kQuad9[9][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0},
                              {2, 1}, {1, 2}, {0, 1}, {1, 1}};
constexpr int kQuad16[16][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {1, 0}, {2, 0}, {3, 1}, {3, 2},
                                {2, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 1}, {2, 1}, {2, 2}, {1, 2}};

// The two passes on hand-made tables; the arrays are sized as the model build
// sizes them between the passes.
struct Constraints {
  int32_t n = 0;
  std::vector<int32_t> hexq_node, hexc_node, pric_node, tetq_node, tetc_node, priq_node;
  std::vector<int32_t> face_1, face_4{1}, face_5, edge_1, node_type, split_face_neigh;
  std::vector<int32_t> icon1, jcon1, hanging, icon2, jcon2, node_merge, merge_type, free_list, cut,
      jcon_ptr_free, jcon_free, jcon_ptr_node, jcon_node, merge_info;
  std::vector<double> rcon2, scon2;
  int32_t naug = 0, ncon = 0, ncut = 0;
  std::map<int32_t, std::pair<int32_t, double>> merge_ties;  // slave -> (master, weight)

  void start(int32_t nodes) {
    n = nodes;
    icon1.assign(n + 1, 0);
    jcon1.assign(2 * (n + 1), 0);
    hanging.assign(n, 0);
    node_type.resize(n, 1);
    split_face_neigh.assign(face_1.size() / 6 + 1, 0);
    ig(kNodeCount) = n;
    ig(kEdgeCount) = static_cast<int32_t>(edge_1.size() / 6);
    ig(kFaceCount) = static_cast<int32_t>(face_1.size() / 6);
  }
  // A MERGE tie counted before pass 1 (one place, level 2).
  void tie(int32_t slave, int32_t master, double weight = 1.0) {
    jcon1[2 * (slave - 1)] += 1;
    jcon1[2 * (slave - 1) + 1] = 2;
    merge_ties[slave] = {master, weight};
  }
  void pass1() {
    const std::vector<int32_t> none;
    init_augfac_1_(tetq_node, tetc_node, hexq_node, hexc_node, priq_node, pric_node, none, none,
                   none, none, none, none, face_1, face_4, face_5, edge_1, icon1, jcon1,
                   split_face_neigh, hanging, naug, ncon);
    icon2.assign(naug + 1, 0);
    rcon2.assign(naug + 1, 0.0);
    jcon2.assign(ncon + 1, 0);
    scon2.assign(3 * (ncon + 1), 0.0);
    // The MERGE set-up writes its ties into their places between the passes.
    for (const auto& [slave, tie] : merge_ties) {
      const int32_t place = jcon1[2 * (slave - 1)];
      jcon2[place - 1] = tie.first;
      for (int k = 0; k < 3; ++k) scon2[3 * (place - 1) + k] = tie.second;
    }
  }
  void pass2() {
    node_merge.assign(n, -1);
    merge_type.assign(n, -1);
    free_list.assign(n, 0);
    cut.assign(n, 0);
    jcon_ptr_free.assign(10000, 0);
    jcon_ptr_node.assign(10000, 0);
    jcon_free.assign(n, 0);
    jcon_node.assign(n, 0);
    merge_info.assign(40 * n, 0);
    const std::vector<int32_t> none;
    init_augfac_2_(edge_1, face_1, face_4, face_5, icon1, icon2, rcon2, jcon1, jcon2, scon2,
                   node_merge, merge_type, free_list, cut, jcon_ptr_free, jcon_free, jcon_ptr_node,
                   jcon_node, hexq_node, hexc_node, pric_node, node_type, split_face_neigh, none,
                   none, none, merge_info, ncut);
  }

  int32_t level(int32_t i) const { return jcon1[2 * (i - 1) + 1]; }
  int32_t places(int32_t i) const { return jcon1[2 * i] - jcon1[2 * (i - 1)]; }
  // The augmentation list of node i as (node, factor).
  std::vector<std::pair<int32_t, double>> list(int32_t i) const {
    std::vector<std::pair<int32_t, double>> out;
    for (int32_t p = icon1[i - 1]; p < icon1[i]; ++p) out.push_back({icon2[p - 1], rcon2[p - 1]});
    return out;
  }
  // Constraint entry k of node i: master, force, velocity and mass weight.
  std::array<double, 4> entry(int32_t i, int32_t k) const {
    const int32_t p = jcon1[2 * (i - 1)] + k;
    return {static_cast<double>(jcon2[p - 1]), scon2[3 * (p - 1)], scon2[3 * (p - 1) + 1],
            scon2[3 * (p - 1) + 2]};
  }
};

// One hexahedron of class cls (hexq or hexc) with its edges and faces; the
// face at x = +1 is shared with a linear element when `linear_face` is set.
class Hexahedron : public ::testing::Test {
 protected:
  void SetUp() override { set_global_defaults_(); }

  void make(int32_t cls, bool linear_face) {
    const int order = cls == kHexq ? 2 : 3;
    const int32_t nn = kClassNodes[cls];
    std::vector<std::array<double, 3>> at(nn);
    for (int32_t k = 1; k <= nn; ++k) {
      double pt[4];
      solid_node_point_(cls, k, pt);
      at[k - 1] = {pt[0], pt[1], pt[2]};
    }
    auto find = [&](std::array<double, 3> x) {
      for (int32_t k = 0; k < nn; ++k)
        if (std::abs(at[k][0] - x[0]) + std::abs(at[k][1] - x[1]) + std::abs(at[k][2] - x[2]) <
            1e-4)
          return k + 1;
      return 0;
    };
    std::vector<int32_t> type(nn);
    for (int32_t k = 0; k < nn; ++k) {
      int inner = 0;
      for (int d = 0; d < 3; ++d) inner += std::abs(std::abs(at[k][d]) - 1.0) > 1e-4 ? 1 : 0;
      type[k] = inner + 1;
    }
    Constraints& c = con_;
    std::vector<int32_t>& nodes = cls == kHexq ? c.hexq_node : c.hexc_node;
    for (int32_t k = 1; k <= nn; ++k) nodes.push_back(k);
    ig(kSolidCountFirst + cls - 1) = 1;
    const double step = 2.0 / order;
    // Edges: corners differing in one coordinate.
    for (int32_t a = 1; a <= 8; ++a)
      for (int32_t b = a + 1; b <= 8; ++b) {
        int differ = -1, count = 0;
        for (int d = 0; d < 3; ++d)
          if (at[a - 1][d] != at[b - 1][d]) differ = d, ++count;
        if (count != 1) continue;
        std::array<int32_t, 2> inner{};
        for (int j = 1; j < order; ++j) {
          std::array<double, 3> x = at[a - 1];
          x[differ] = at[a - 1][differ] + (at[b - 1][differ] - at[a - 1][differ]) * j / order;
          inner[j - 1] = find(x);
        }
        const bool on_linear = linear_face && at[a - 1][0] == 1.0 && at[b - 1][0] == 1.0;
        c.edge_1.insert(c.edge_1.end(), {a, b, inner[0], inner[1], order, on_linear ? 1 : order});
      }
    // Faces: coordinate d at -1 or +1, in-plane axes u, v.
    for (int d = 0; d < 3; ++d)
      for (double side : {-1.0, 1.0}) {
        const int u = (d + 1) % 3, v = (d + 2) % 3;
        auto node_at = [&](int si, int ti) {
          std::array<double, 3> x{};
          x[d] = side;
          x[u] = -1.0 + step * si;
          x[v] = -1.0 + step * ti;
          return find(x);
        };
        const int count = order == 2 ? 9 : 16;
        std::vector<int32_t> fn;
        for (int k = 0; k < count; ++k)
          fn.push_back(order == 2 ? node_at(kQuad9[k][0], kQuad9[k][1])
                                  : node_at(kQuad16[k][0], kQuad16[k][1]));
        const int32_t t = order == 2 ? 4 : 6;
        const bool on_linear = linear_face && d == 0 && side == 1.0;
        c.face_1.insert(c.face_1.end(), {fn[0], fn[1], fn[2], fn[3], t, on_linear ? 2 : t});
        c.face_5.insert(c.face_5.end(), fn.begin() + 4, fn.end());
        c.face_4.push_back(c.face_4.back() + count - 4);
        if (on_linear) linear_nodes_ = fn;
      }
    c.start(nn);
    c.node_type = type;
  }

  void expect_lists_sum_to_one() const {
    for (int32_t i = 1; i <= con_.n; ++i) {
      double sum = 0.0;
      for (const auto& [node, f] : con_.list(i)) {
        EXPECT_GE(node, 1);
        sum += f;
      }
      EXPECT_NEAR(sum, 1.0, 1e-5) << "node " << i;
    }
  }

  Constraints con_;
  std::vector<int32_t> linear_nodes_;  // face nodes of the face shared with a linear element
};

TEST_F(Hexahedron, HexqOfOneOrderHasFourFreeLevels) {
  make(kHexq, false);
  con_.pass1();
  EXPECT_EQ(con_.naug, 125);
  EXPECT_EQ(con_.ncon, 0);
  con_.pass2();
  expect_lists_sum_to_one();
  EXPECT_EQ(con_.ncut, 0);
  EXPECT_EQ(ig(kMergeLevelCount), 4);
  for (int32_t i = 1; i <= 27; ++i) {
    EXPECT_EQ(con_.level(i), con_.node_type[i - 1]) << "node " << i;
    EXPECT_EQ(con_.node_merge[i - 1], 0);
  }
  // Free nodes per level in node order: 8 corners, 12 edge nodes, 6 face centres, the centre.
  EXPECT_EQ((std::vector<int32_t>(con_.jcon_ptr_free.begin(), con_.jcon_ptr_free.begin() + 5)),
            (std::vector<int32_t>{1, 9, 21, 27, 28}));
  EXPECT_EQ(con_.jcon_free[26], 27);
  // The centre spreads over the element with the quadratic positive basis.
  const auto centre = con_.list(27);
  ASSERT_EQ(centre.size(), 27u);
  EXPECT_EQ(centre[0], (std::pair<int32_t, double>{27, 1.0 / 64.0}));
  EXPECT_DOUBLE_EQ(centre[1].second, 27.0 / 512.0);
  EXPECT_DOUBLE_EQ(centre[9].second, 9.0 / 256.0);
  EXPECT_DOUBLE_EQ(centre[21].second, 3.0 / 128.0);
  // A corner lists itself.
  EXPECT_EQ(con_.list(1), (std::vector<std::pair<int32_t, double>>{{1, 1.0}}));
}

TEST_F(Hexahedron, HexqWithALinearNeighbourFaceHangsThatFace) {
  make(kHexq, true);
  con_.pass1();
  EXPECT_EQ(con_.naug, 125);
  EXPECT_EQ(con_.ncon, 12);
  con_.pass2();
  expect_lists_sum_to_one();
  EXPECT_EQ(ig(kMergeLevelCount), 4);
  for (int k = 4; k < 8; ++k) {
    const int32_t m = linear_nodes_[k];
    EXPECT_EQ(con_.level(m), 2);
    EXPECT_EQ(con_.node_merge[m - 1], 1);
    ASSERT_EQ(con_.places(m), 2);
    for (int j = 0; j < 2; ++j) {
      const auto e = con_.entry(m, j);
      EXPECT_EQ(e[1], 0.5);
      EXPECT_EQ(e[3], 0.5);
    }
  }
  const int32_t centre = linear_nodes_[8];
  EXPECT_EQ(con_.level(centre), 3);
  ASSERT_EQ(con_.places(centre), 4);
  for (int j = 0; j < 4; ++j) {
    const auto e = con_.entry(centre, j);
    EXPECT_EQ(e[0], linear_nodes_[j]);
    EXPECT_EQ(e[1], 0.25);
  }
  EXPECT_EQ(con_.level(27), 4);
  // The constrained nodes, by level: four edge nodes, then the face centre.
  EXPECT_EQ(con_.jcon_ptr_node[1] - con_.jcon_ptr_node[0], 0);
  EXPECT_EQ(con_.jcon_ptr_node[2] - con_.jcon_ptr_node[1], 4);
  EXPECT_EQ(con_.jcon_ptr_node[3] - con_.jcon_ptr_node[2], 1);
}

TEST_F(Hexahedron, HexcOfOneOrder) {
  make(kHexc, false);
  con_.pass1();
  EXPECT_EQ(con_.naug, 1000);
  EXPECT_EQ(con_.ncon, 0);
  con_.pass2();
  expect_lists_sum_to_one();
  EXPECT_EQ(ig(kMergeLevelCount), 4);
  for (int32_t i = 1; i <= 64; ++i) EXPECT_EQ(con_.level(i), con_.node_type[i - 1]);
  // A cubic edge node keeps the stored decimals.
  const int32_t m1 = con_.edge_1[2];
  const auto edge = con_.list(m1);
  ASSERT_EQ(edge.size(), 4u);
  EXPECT_EQ(edge[0].second, 0.2963);
  EXPECT_EQ(edge[1].second, 0.44444);
}

TEST_F(Hexahedron, HexcWithALinearNeighbourFace) {
  make(kHexc, true);
  con_.pass1();
  EXPECT_EQ(con_.ncon, 32);
  con_.pass2();
  expect_lists_sum_to_one();
  // Edge nodes on the shared face: 2/3 and 1/3 of the force, 0.8 and 0.2 of the mass.
  for (size_t k = 0; k < con_.edge_1.size(); k += 6) {
    if (con_.edge_1[k + 5] != 1) continue;
    const int32_t m1 = con_.edge_1[k + 2], m2 = con_.edge_1[k + 3];
    EXPECT_EQ(con_.entry(m1, 0)[0], con_.edge_1[k]);
    EXPECT_NEAR(con_.entry(m1, 0)[1], 2.0 / 3.0, 1e-15);
    EXPECT_EQ(con_.entry(m1, 0)[3], 0.8);
    EXPECT_EQ(con_.entry(m2, 0)[3], 0.2);
    EXPECT_EQ(con_.level(m1), 2);
  }
  // Interior face nodes: bilinear weights, mass weights 3.24 w^2.
  const double mass[4] = {0.64, 0.16, 0.04, 0.16};
  const int32_t first = linear_nodes_[12];
  for (int j = 0; j < 4; ++j) {
    const auto e = con_.entry(first, j);
    EXPECT_EQ(e[0], linear_nodes_[j]);
    EXPECT_NEAR(e[3], mass[j], 1e-15);
  }
  EXPECT_EQ(con_.level(first), 3);
  EXPECT_EQ(ig(kMergeLevelCount), 4);
}

// ---- MERGE ties ------------------------------------------------------------------------

class MergeLevels : public ::testing::Test {
 protected:
  void SetUp() override { set_global_defaults_(); }
  Constraints con_;
};

TEST_F(MergeLevels, TwoWayTieCutsTheFirstNode) {
  con_.start(2);
  con_.tie(1, 2);
  con_.tie(2, 1);
  con_.pass1();
  con_.pass2();
  EXPECT_EQ(con_.ncut, 1);
  EXPECT_EQ(con_.merge_info[5], 2);
  EXPECT_EQ(con_.merge_type[0], 2);
  EXPECT_EQ(con_.cut[0], 1);
  EXPECT_EQ(con_.node_merge[0], 0);
  EXPECT_EQ(con_.level(1), 1);
  EXPECT_EQ(con_.node_merge[1], 1);
  EXPECT_EQ(con_.level(2), 2);
  EXPECT_EQ(ig(kMergeLevelCount), 2);
}

TEST_F(MergeLevels, ChainOfTiesStacksTheLevels) {
  con_.start(3);
  con_.tie(1, 2);
  con_.tie(2, 3);
  con_.pass1();
  con_.pass2();
  EXPECT_EQ(con_.ncut, 0);
  EXPECT_EQ(con_.level(1), 3);
  EXPECT_EQ(con_.level(2), 2);
  EXPECT_EQ(con_.level(3), 1);
  EXPECT_EQ(con_.node_merge[2], 0);
  EXPECT_EQ(ig(kMergeLevelCount), 3);
  EXPECT_EQ(con_.jcon_free[0], 3);
  EXPECT_EQ(con_.jcon_node[0], 2);
  EXPECT_EQ(con_.jcon_node[1], 1);
}

// A hanging edge node that is also a MERGE slave keeps its MERGE tie: it gets
// no hanging places and its tie is not overwritten.
TEST_F(Hexahedron, MergeSlaveOnAHangingEdgeKeepsItsTie) {
  make(kHexq, true);
  const int32_t slave = linear_nodes_[4];
  con_.tie(slave, 1, 1.0);
  con_.pass1();
  EXPECT_EQ(con_.ncon, 12 - 2 + 1);
  EXPECT_EQ(con_.places(slave), 1);
  con_.pass2();
  EXPECT_EQ(con_.entry(slave, 0), (std::array<double, 4>{1.0, 1.0, 1.0, 1.0}));
  EXPECT_EQ(con_.node_merge[slave - 1], 1);
  // The other hanging edge nodes are tied to their end corners.
  EXPECT_EQ(con_.entry(linear_nodes_[5], 0)[1], 0.5);
}

TEST(PricForceBasis, SumsToOneAndIsZeroOutsideItsNodes) {
  for (double zeta : {-1.0 / 3.0, 1.0 / 3.0, 0.7}) {
    double sum = 0.0;
    for (int32_t k = 1; k <= 40; ++k) {
      const double v = pric_sfun_force_(0.2, 0.3, 0.5, zeta, k);
      EXPECT_GE(v, 0.0);
      sum += v;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
  }
  EXPECT_EQ(pric_sfun_force_(0.2, 0.3, 0.5, 0.0, 0), 0.0);
  EXPECT_EQ(pric_sfun_force_(0.2, 0.3, 0.5, 0.0, 41), 0.0);
}

}  // namespace
