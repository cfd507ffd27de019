// Positions of the generated interior nodes of hexq, hexc and pric elements,
// the re-placement of a hexc around moved corners, and the displacements of
// edge, face and hexc interior nodes under a rigid translation.
#include <cmath>
#include <map>

#include "augmentation_factors.h"
#include "mesh_access.h"
#include "model/topology/topology_internal.h"
#include "topology_fixture.h"

namespace {

using Vec = std::array<double, 3>;

// The static helpers take 1-based node numbers and write straight into the database arrays, so a
// test can displace a node, call the routine under test and read the result back without passing
// coordinates around.
class HigherOrder : public TopologyTest {
 public:
  // Node n keeps its three coordinates at 1-based positions 3n-2 to 3n, so node 2 starts at 4; the
  // 3LL factor makes the product 64-bit before it can overflow.
  static double* x(int32_t n) { return &db_at(slot::ip_node_coord, 3LL * n - 2); }
  static double* x0(int32_t n) { return &db_at(slot::ip_node_ini_coord, 3LL * n - 2); }
  static Vec at(int32_t n) { return {x(n)[0], x(n)[1], x(n)[2]}; }
  static void shift(int32_t n, Vec d) {
    for (int i = 0; i < 3; ++i) x(n)[i] += d[i];
  }
  static void set(int32_t n, Vec p) {
    for (int i = 0; i < 3; ++i) x(n)[i] = p[i];
  }
  static std::vector<int32_t> nodes_of(int32_t cls, int32_t e = 1) {
    std::vector<int32_t> v(64, 0);
    v.resize(static_cast<size_t>(element_nodes_(e, cls, v)));
    return v;
  }
  // One element of class cls: a unit hexahedron or a prism, raised to the order.
  void one_element(int32_t cls) {
    const bool prism = cls == kPril || cls == kPriq || cls == kPric;
    block_nodes(1, 1, 1);
    materials({{1, 1, 7850.0}});
    part({1}, 1);
    if (prism) {
      node(9, 2, 0.5, 0);
      node(10, 2, 0.5, 1);
      element(kPril, 1, 1, {4, 8, 6, 2, 9, 10});
    } else {
      element(kHexl, 1, 1, hex_nodes(0, 0, 0));
    }
    const int32_t order = cls == kHexq || cls == kPriq ? 2 : cls == kHexc || cls == kPric ? 3 : 1;
    if (order > 1) change_order(1, order);
    build_topology();
  }
};

void expect_near(const Vec& a, const Vec& b, double tol = 1e-14) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << i;
}

// ---- adjust_internal_nodes_ ---------------------------------------------------------------

struct HexqCase {
  const char* name;
  Vec offset;         // of node 27
  double face_shift;  // x shift of both face centres 21 and 22
  bool collapse_y;    // face centres 23 and 24 put on one point
  Vec expected;
};
class HexqCentre : public HigherOrder, public ::testing::WithParamInterface<HexqCase> {};

TEST_P(HexqCentre, NodeTwentySevenBetweenItsFaceCentres) {
  const auto& c = GetParam();
  one_element(kHexq);
  const auto n = nodes_of(kHexq);
  const int32_t centre = n[26];
  // adjust_internal_nodes_ moves only nodes numbered above its argument, so the test would prove
  // nothing if the centre were an input node.
  ASSERT_GT(centre, nf_);
  shift(centre, c.offset);
  shift(n[20], {c.face_shift, 0, 0});
  shift(n[21], {c.face_shift, 0, 0});
  // Two coincident centres give no direction to correct along. The offset 0.2 in y therefore stays
  // and y ends at 0.7, while the x offset 0.1 is still removed.
  if (c.collapse_y) {
    set(n[22], {0.5, 0.5, 0.5});
    set(n[23], {0.5, 0.5, 0.5});
  }
  adjust_internal_nodes_(nf_);
  expect_near(at(centre), c.expected);
  expect_near({x0(centre)[0], x0(centre)[1], x0(centre)[2]}, c.expected, 0.0);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, HexqCentre,
    ::testing::Values(
        HexqCase{"OffCentre", {0.1, 0.2, 0.3}, 0.0, false, {0.5, 0.5, 0.5}},
        HexqCase{"FacesMoved", {0.1, 0.0, 0.0}, 0.2, false, {0.7, 0.5, 0.5}},
        HexqCase{"CollapsedPairLeavesItsAxis", {0.1, 0.2, 0.0}, 0.0, true, {0.5, 0.7, 0.5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HigherOrder, InputInteriorNodesStay) {
  one_element(kHexq);
  const int32_t centre = nodes_of(kHexq)[26];
  shift(centre, {0.1, 0.2, 0.3});
  adjust_internal_nodes_(ig(kNodeCount));  // every node counts as an input node
  expect_near(at(centre), {0.6, 0.7, 0.8});
}

TEST_F(HigherOrder, HexcInteriorNodesBackAtTheThirds) {
  one_element(kHexc);
  const auto n = nodes_of(kHexc);
  std::vector<Vec> before;
  for (int m = 57; m <= 64; ++m) before.push_back(at(n[m - 1]));
  // One common shift leaves the eight nodes unchanged relative to each other, so a placement
  // worked out from them alone could not bring them back; it has to come from the surrounding
  // nodes.
  for (int m = 57; m <= 64; ++m) shift(n[m - 1], {0.05, -0.03, 0.02});
  adjust_internal_nodes_(nf_);
  for (int m = 57; m <= 64; ++m) {
    expect_near(at(n[m - 1]), before[static_cast<size_t>(m - 57)]);
    // Guards the reference itself: on the unit cube an interior coordinate must be 1/3 or 2/3,
    // otherwise a wrong build and a wrong adjustment could agree.
    for (double c : before[static_cast<size_t>(m - 57)])
      EXPECT_TRUE(std::abs(c - 1.0 / 3.0) < 1e-14 || std::abs(c - 2.0 / 3.0) < 1e-14);
  }
}

TEST_F(HigherOrder, PricNodesAtTheThirdsOfTheirSegment) {
  one_element(kPric);
  const auto n = nodes_of(kPric);
  ASSERT_EQ(n.size(), 40u);
  shift(n[38], {0.1, 0.1, 0.1});
  shift(n[39], {-0.1, 0.2, 0.0});
  adjust_internal_nodes_(nf_);
  // Local nodes 37 and 38 are the segment's ends. They are read after the call, so the thirds are
  // checked against wherever the ends finally lie; node 39 weighs a by 2/3 and node 40 by 1/3.
  const Vec a = at(n[36]), b = at(n[37]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(x(n[38])[i], (2 * a[i] + b[i]) / 3, 1e-15);
    EXPECT_NEAR(x(n[39])[i], (a[i] + 2 * b[i]) / 3, 1e-15);
    EXPECT_EQ(x0(n[39])[i], x(n[39])[i]);
  }
}

// ---- hexc_higher_order_node_coord_ ----------------------------------------------------------

TEST_F(HigherOrder, HexcReplacedAroundMovedCorners) {
  one_element(kHexc);
  const auto n = nodes_of(kHexc);
  std::array<int32_t, 64> nodes{};
  std::copy(n.begin(), n.end(), nodes.begin());
  std::vector<Vec> straight;
  for (int32_t v : n) straight.push_back(at(v));
  for (int k = 9; k <= 64; ++k) shift(n[k - 1], {0.01, 0.02, 0.03});
  const auto xs = db_view(slot::ip_node_coord).span();
  // No corner flagged: only the interior nodes are placed.
  std::array<int32_t, 64> flags{};
  // flags works both ways: entries 1 to 8 tell which corners moved, and entries 9 to 64 come back
  // as 1 for the nodes that were placed.
  hexc_higher_order_node_coord_(nodes, xs, flags);
  for (int k = 9; k <= 64; ++k) {
    EXPECT_EQ(flags[k - 1], k > 56 ? 1 : 0) << k;
    if (k > 56)
      expect_near(at(n[k - 1]), straight[k - 1]);
    else
      expect_near(at(n[k - 1]), {straight[k - 1][0] + 0.01, straight[k - 1][1] + 0.02,
                                 straight[k - 1][2] + 0.03});
  }
  // Corner 1 moved: the edges and faces at it follow, the others stay.
  shift(n[0], {-0.3, 0.0, 0.0});
  flags = {};
  flags[0] = 1;
  hexc_higher_order_node_coord_(nodes, xs, flags);
  int placed = 0;
  for (int k = 9; k <= 56; ++k) placed += flags[k - 1];
  // Three edges with two nodes each and three faces with four interior nodes each meet at corner
  // 1, which gives 18. Interior nodes 57 to 64 lie outside the counted range.
  EXPECT_EQ(placed, 3 * 2 + 3 * 4);
  const int32_t e1 = edge_node_position(kHexc, 1, 1);
  // Corner 1 now has x = -0.3 and the other end x = 1, so the node nearer corner 1 lies at (-0.6 +
  // 1) / 3 = 0.1333.
  EXPECT_NEAR(x(n[e1 - 1])[0], (2.0 * -0.3 + 1.0) / 3.0, 1e-15);
  const int32_t far = edge_node_position(kHexc, 7, 1);  // edge 7-8, away from corner 1
  EXPECT_EQ(flags[far - 1], 0);
}

// ---- displacements ----------------------------------------------------------------------

class RigidTranslation : public HigherOrder, public ::testing::WithParamInterface<int32_t> {};

// Every node translated by delta, the corners' u set to delta: the edge, face
// and hexc interior nodes get delta back.
TEST_P(RigidTranslation, InteriorNodesMoveWithTheCorners) {
  const int32_t cls = GetParam();
  one_element(cls);
  const int32_t n = ig(kNodeCount);
  const Vec delta = {0.125, -0.5, 0.75};
  std::vector<double> u(3 * static_cast<size_t>(n), 0.0);
  for (int32_t v = 1; v <= n; ++v) {
    for (int i = 0; i < 3; ++i) x0(v)[i] = x(v)[i];
    shift(v, delta);
  }
  const auto nodes = nodes_of(cls);
  const int corners = cls == kHexq || cls == kHexc ? 8 : 6;
  for (int k = 0; k < corners; ++k)
    for (int i = 0; i < 3; ++i) u[3 * (nodes[k] - 1) + i] = delta[i];
  // Exact hexc interior rows: the tensor product of the cubic edge row
  // (12, 8, 4, 3)/27 over the inner block, the rest on corner 1.
  std::vector<int32_t> icon1(static_cast<size_t>(n) + 1, 1), icon2;
  // rcon2 and icon2 hold the rows one after another: row v covers the 1-based entries icon1[v-1]
  // to icon1[v] - 1.
  std::vector<double> rcon2;
  std::map<int32_t, int32_t> inner;
  if (cls == kHexc)
    for (int32_t m = 1; m <= 8; ++m) inner[nodes[55 + m]] = m;
  for (int32_t v = 1; v <= n; ++v) {
    // Set before the lookup so that a node without a row also gets a start; its row is empty
    // because the next node starts at the same entry.
    icon1[static_cast<size_t>(v - 1)] = static_cast<int32_t>(icon2.size()) + 1;
    const auto it = inner.find(v);
    if (it == inner.end()) continue;
    double sum = 0.0;
    for (int32_t m = 1; m <= 8; ++m) {
      int same = 0;
      for (int d = 0; d < 3; ++d)
        same += topo::kHexCornerSide[it->second - 1][d] == topo::kHexCornerSide[m - 1][d];
      // same counts the axes on which both nodes lie on one side. The node itself weighs 512/19683
      // and the opposite one 64/19683; the eight weights add up to (12/27)^3 = 64/729.
      const double w = std::pow(8.0, same) * std::pow(4.0, 3 - same) / 19683.0;
      icon2.push_back(nodes[55 + m]);
      rcon2.push_back(w);
      sum += w;
    }
    icon2.push_back(nodes[0]);
    // The remainder, 665/729, makes the row sum to one, which a constant displacement field needs
    // to be reproduced.
    rcon2.push_back(1.0 - sum);
  }
  icon1[static_cast<size_t>(n)] = static_cast<int32_t>(icon2.size()) + 1;
  const auto xs = db_view(slot::ip_node_coord).span();
  const auto x0s = db_view(slot::ip_node_ini_coord).span();
  // The calls share u, which starts with the corners only, so the edge values are in place when
  // the faces are handled, and both when the interior is.
  edge_displacement_(xs, x0s, u);
  face_displacement_(xs, x0s, u);
  hexc_int_displacement_(xs, x0s, u, icon1, icon2, rcon2);
  std::vector<int32_t> checked;
  // Word 5 bounds the edge's extra nodes: 2 yields word 3 alone, 3 yields words 3 and 4, and 1
  // yields none.
  for (int32_t g = 1; g <= ig(kEdgeCount); ++g)
    for (int k = 3; k <= edge_word(g, 5) + 1; ++k) checked.push_back(edge_word(g, k));
  for (int32_t f = 1; f <= ig(kFaceCount); ++f)
    if (face_word(f, 5) >= 4)
      for (int32_t j = db_at(slot::ip_face_4, f); j < db_at(slot::ip_face_4, f + 1); ++j)
        checked.push_back(db_at(slot::ip_face_5, j));
  for (const auto& [v, m] : inner) checked.push_back(v);
  EXPECT_GT(checked.size(), 0u);
  for (int32_t v : checked)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(u[3 * (v - 1) + i], delta[i], 1e-13) << v;
}
INSTANTIATE_TEST_SUITE_P(Classes, RigidTranslation, ::testing::Values(kHexq, kHexc, kPriq, kPric));

TEST_F(HigherOrder, EdgeNodesFromFixedEnds) {
  for (int32_t order : {2, 3}) {
    SCOPED_TRACE(order);
    // Both orders run inside one test, so the fixture is torn down and set up by hand to give each
    // pass a fresh model.
    TearDown();
    SetUp();
    one_element(order == 2 ? kHexq : kHexc);
    const int32_t n = ig(kNodeCount);
    std::vector<double> u(3 * static_cast<size_t>(n), 0.0);
    for (int32_t v = 1; v <= n; ++v)
      for (int i = 0; i < 3; ++i) x0(v)[i] = x(v)[i];
    const int32_t g = 1;
    const double d = 0.01;
    for (int k = 3; k <= order + 1; ++k) shift(edge_word(g, k), {d, 0, 0});
    edge_displacement_(db_view(slot::ip_node_coord).span(), db_view(slot::ip_node_ini_coord).span(),
                       u);
    // The ends stay at zero, so u must exceed the shift. In the cubic row the two interior nodes
    // weigh 8/27 and 4/27, hence 12/27 u = 0.01 and u = 0.0225; the quadratic midpoint gives 0.04.
    for (int k = 3; k <= order + 1; ++k)
      EXPECT_NEAR(u[3 * (edge_word(g, k) - 1)], order == 2 ? 4 * d : 27 * d / 12, 1e-16);
  }
}

TEST_F(HigherOrder, LinearFacesPassedOver) {
  hexl_block(2, 1, 1);
  build_topology();
  const int32_t n = ig(kNodeCount);
  std::vector<double> u(3 * static_cast<size_t>(n), 0.0);
  for (int32_t v = 1; v <= n; ++v) shift(v, {1, 1, 1});
  face_displacement_(db_view(slot::ip_node_coord).span(), db_view(slot::ip_node_ini_coord).span(),
                     u);
  for (double c : u) EXPECT_EQ(c, 0.0);
}

}  // namespace

namespace {

// The hexc interior under a rigid translation with the augmentation rows the
// build makes (thirds stored as 0.33333): every interior node gets delta to
// within the rounding of those rows: delta (1 + 7.5e-6).
TEST_F(HigherOrder, HexcInteriorWithTheBuiltRows) {
  one_element(kHexc);
  const int32_t n = ig(kNodeCount);
  auto copy = [](slot::I k) {
    const auto s = db_view(k).span();
    return std::vector<int32_t>(s.begin(), s.end());
  };
  const std::vector<int32_t> none, hexc = copy(slot::ip_hexc_node), face_1 = copy(slot::ip_face_1),
                                   face_4 = copy(slot::ip_face_4), face_5 = copy(slot::ip_face_5),
                                   edge_1 = copy(slot::ip_edge_1);
  std::vector<int32_t> icon1(n + 1, 0), jcon1(2 * (n + 1), 0), hanging(n, 0),
      split(ig(kFaceCount) + 1, 0), node_type(n, 1);
  int32_t naug = 0, ncon = 0, ncut = 0;
  // The first pass delivers naug and ncon, and the arrays for the second pass are sized from them,
  // so the two calls cannot be swapped.
  init_augfac_1_(none, none, none, hexc, none, none, none, none, none, none, none, none, face_1,
                 face_4, face_5, edge_1, icon1, jcon1, split, hanging, naug, ncon);
  std::vector<int32_t> icon2(naug + 1, 0), jcon2(ncon + 1, 0), node_merge(n, -1), merge_type(n, -1),
      free_list(n, 0), cut(n, 0), ptr_free(10000, 0), ptr_node(10000, 0), jfree(n, 0), jnode(n, 0),
      merge_info(40 * n, 0);
  std::vector<double> rcon2(naug + 1, 0.0), scon2(3 * (ncon + 1), 0.0);
  init_augfac_2_(edge_1, face_1, face_4, face_5, icon1, icon2, rcon2, jcon1, jcon2, scon2,
                 node_merge, merge_type, free_list, cut, ptr_free, jfree, ptr_node, jnode, none,
                 hexc, none, node_type, split, none, none, none, merge_info, ncut);
  const Vec delta = {0.125, -0.5, 0.75};
  std::vector<double> u(3 * static_cast<size_t>(n), 0.0);
  for (int32_t v = 1; v <= n; ++v)
    for (int i = 0; i < 3; ++i) {
      x0(v)[i] = x(v)[i];
      x(v)[i] += delta[i];
      u[3 * (v - 1) + i] = delta[i];
    }
  const auto nodes = nodes_of(kHexc);
  // Only the interior entries are cleared, so whatever they hold afterwards was computed by the
  // call from the other nodes' delta.
  for (int m = 57; m <= 64; ++m)
    for (int i = 0; i < 3; ++i) u[3 * (nodes[m - 1] - 1) + i] = 0.0;
  hexc_int_displacement_(db_view(slot::ip_node_coord).span(),
                         db_view(slot::ip_node_ini_coord).span(), u, icon1, icon2, rcon2);
  for (int m = 57; m <= 64; ++m)
    for (int i = 0; i < 3; ++i) {
      const double ratio = u[3 * (nodes[m - 1] - 1) + i] / delta[i];
      EXPECT_NEAR(ratio, 1.0 + 7.5e-6, 1e-9) << m;
    }
}

}  // namespace
