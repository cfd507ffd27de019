// Component commands built in-process: boxes, irregular boxes, pipes and bolt
// sets as keyword-store records (counts, IDs, volumes, exact geometry), the
// echo of the info file and every message of their checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh/components/components.h"
#include "mesh_entry.h"
#include "model/build/build_setup_services.h"
#include "model/build/build_test_support.h"
#include "numerics.h"
#include "support/scratch_run.h"
#include "units.h"

namespace {

using P3 = std::array<double, 3>;

// Holds what the build added, not the deck's own nodes and elements. `node_ids` and `nodes` run in
// parallel in store order, so tests can index by position, while `at` finds a position by node ID.
// An element record has ten words: element ID, part ID, then eight node IDs starting at index 2.
struct Mesh {
  std::vector<int32_t> node_ids;
  std::vector<P3> nodes;
  std::map<int32_t, P3> at;
  std::vector<std::array<int32_t, 10>> hexahedra, prisms;
};

// Expansion along the first row. The sign matters here: a negative result means the element's
// corner order turns it inside out.
double det3(const double j[3][3]) {
  return j[0][0] * (j[1][1] * j[2][2] - j[1][2] * j[2][1]) -
         j[0][1] * (j[1][0] * j[2][2] - j[1][2] * j[2][0]) +
         j[0][2] * (j[1][0] * j[2][1] - j[1][1] * j[2][0]);
}

// Volume of a trilinear hexahedron (2x2x2 Gauss points, exact); a prism in
// the eight-field form is its degenerate hexahedron. Also the smallest
// Jacobian determinant at the points.
double hex_volume(const std::array<P3, 8>& x, double* smallest = nullptr) {
  // Signs of the local coordinates in the corner order of the element records: the lower ring
  // first, then the upper ring in the same sense. The order has to match `corners()`, since
  // another order would flip or twist the map and change the determinants.
  static constexpr int sg[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                   {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  // Abscissa of the two-point Gauss rule. Its weights are 1, so the determinants can be summed
  // below without factors.
  const double g = 1.0 / std::sqrt(3.0);
  double v = 0, low = 1e300;
  for (int a = 0; a < 8; ++a) {
    const double q[3] = {sg[a][0] * g, sg[a][1] * g, sg[a][2] * g};
    double j[3][3] = {};
    for (int n = 0; n < 8; ++n) {
      // Derivatives of the trilinear shape functions (1 ± q0)(1 ± q1)(1 ± q2)/8 with respect to
      // the three local coordinates. For a unit cube this gives j = diag(1/2, 1/2, 1/2) and a
      // determinant of 1/8 at each of the eight points, which sum to 1.
      const double d[3] = {sg[n][0] * (1 + sg[n][1] * q[1]) * (1 + sg[n][2] * q[2]) / 8,
                           sg[n][1] * (1 + sg[n][0] * q[0]) * (1 + sg[n][2] * q[2]) / 8,
                           sg[n][2] * (1 + sg[n][0] * q[0]) * (1 + sg[n][1] * q[1]) / 8};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) j[r][c] += d[r] * x[static_cast<size_t>(n)][static_cast<size_t>(c)];
    }
    const double det = det3(j);
    v += det;
    low = std::min(low, det);
  }
  // Callers that need just the volume pass nothing, so the pointer is tested before the write.
  if (smallest) *smallest = low;
  return v;
}

// Fixture that builds a deck text in-process and hands back the generated mesh. `generate()` notes
// how many nodes and elements the deck itself supplied, runs the build, and `generated()` then
// returns the records behind those counts. A test that needs a second model calls TearDown() and
// SetUp() between two `generate()` calls; the returned Mesh is a copy and outlives the restart.
class Components : public BuildTest {
 protected:
  // Offsets into the keyword store: records up to these counts belong to the deck, later ones to
  // the components. `generate()` overwrites them on each run.
  int32_t deck_nodes_ = 0, deck_hexahedra_ = 0, deck_prisms_ = 0;

  // Two parts, a fixed system 7 rotated about z and offset, a cylindrical
  // system 8 and a node system 9 with nodes 1 and 2 four apart; nodes 1..8
  // and element 40 of the deck come first.
  static std::string deck(const std::string& body, bool with_mesh = true) {
    // The body comes after the parts, systems and mesh, and before *END, so a test's commands can
    // refer to parts 1 and 2, systems 7 and 8 and nodes 1 to 8. The axes of system 7, (0.6, 0.8,
    // 0) and (-0.8, 0.6, 0), have unit length and are perpendicular, so lengths and volumes
    // survive the placement.
    std::ostringstream d;
    d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"p\"\n1, 0\n*PART\n\"q\"\n2, 0\n"
      << "*COORDINATE_SYSTEM_FIXED\n7, 1.0, 2.0, 3.0\n0.6, 0.8, 0.0, -0.8, 0.6, 0.0\n"
      << "*COORDINATE_SYSTEM_CYLINDRICAL\n8, 0.0, 0.0, 0.0\n0.0, 0.0, 1.0, 1.0, 0.0, 0.0\n";
    // Without the mesh the model has no node or element IDs to follow, which is how a test checks
    // that generated IDs then start at 1.
    if (with_mesh) {
      // The bits of k give the position: bit 0 selects x = 0 or 4, bit 1 selects y and bit 2
      // selects z. For example k = 5 writes node 6 at (4, 0, 1).
      d << "*NODE\n";
      for (int k = 0; k < 8; ++k)
        d << k + 1 << ", " << 4.0 * (k & 1) << ", " << ((k >> 1) & 1) << ", " << (k >> 2) << "\n";
      // Nodes 3 and 4 change places against the numbering, because node 3 is (0, 1, 0) and node 4
      // is (4, 1, 0). The ring 1, 2, 4, 3 goes round the lower face, and 5, 6, 8, 7 does the same
      // above it.
      d << "*ELEMENT_SOLID\n40, 1, 1, 2, 4, 3, 5, 6, 8, 7\n";
    }
    d << body << "*END\n";
    return d.str();
  }
  // Reads the deck and runs the build up to the generated keyword store.
  Mesh generate(const std::string& text) {
    read_deck_text(text);
    // The counts must be taken after reading and before the build. Taken later, they would include
    // the generated records, and `generated()` would return an empty mesh.
    deck_nodes_ = keyword_command_count(kKeywordNode);
    deck_hexahedra_ = keyword_command_count(kKeywordElementSolid);
    deck_prisms_ = keyword_command_count(kKeywordElementLprism);
    BuildState state;
    build_prologue(state);
    set_history_layout_();
    build_model_tables_1(state);
    return generated();
  }
  // Reads the keyword store directly, with 1-based record numbers. It begins one past the deck's
  // last node, so the order of `nodes` is the order in which the components were generated, which
  // the position formulas in the tests rely on.
  Mesh generated() const {
    Mesh m;
    const int32_t n = keyword_command_count(kKeywordNode);
    for (int32_t k = deck_nodes_ + 1; k <= n; ++k) {
      const int32_t id = db_at(db_sub(slot::ip_ikey, kKeywordNode), k);
      P3 x;
      // A node takes five real words, of which the first three are the coordinates. Node k
      // therefore starts at word 5(k - 1) + 1; node 9, the first generated after the deck's eight,
      // starts at word 41.
      for (int a = 0; a < 3; ++a) x[static_cast<size_t>(a)] = db_at(db_sub(slot::ip_rkey, kKeywordNode), 5LL * (k - 1) + a + 1);
      m.node_ids.push_back(id);
      m.nodes.push_back(x);
      m.at[id] = x;
    }
    // Shared by solids and prisms, which have the same ten-word record but separate stores. `from`
    // is the deck's count for that keyword, so element 40 of the deck is left out.
    auto read = [](int32_t kw, int32_t from, std::vector<std::array<int32_t, 10>>& out) {
      for (int32_t k = from + 1; k <= keyword_command_count(kw); ++k) {
        std::array<int32_t, 10> w{};
        for (int a = 0; a < 10; ++a) w[static_cast<size_t>(a)] = db_at(db_sub(slot::ip_ikey, kw), 10LL * (k - 1) + a + 1);
        out.push_back(w);
      }
    };
    read(kKeywordElementSolid, deck_hexahedra_, m.hexahedra);
    read(kKeywordElementLprism, deck_prisms_, m.prisms);
    return m;
  }
  // The lookup uses `at()`, which throws when an element refers to a node outside the generated
  // set. Words 0 and 1 are the element and part IDs, hence the offset of 2.
  static std::array<P3, 8> corners(const Mesh& m, const std::array<int32_t, 10>& e, bool prism) {
    std::array<P3, 8> x;
    // Eight-field prism a, b, c, d, e, e, f, f.
    for (int k = 0; k < 8; ++k) x[static_cast<size_t>(k)] = m.at.at(e[static_cast<size_t>(k + 2)]);
    (void)prism;
    return x;
  }
  // Sum of volumes; every element must be positive throughout.
  static double total_volume(const Mesh& m) {
    double v = 0;
    // Kind 0 runs over the hexahedra and kind 1 over the prisms, so tests on solid bars and sphere
    // sectors get the volume of the whole body in one sum.
    for (int kind = 0; kind < 2; ++kind)
      for (const auto& e : kind == 0 ? m.hexahedra : m.prisms) {
        double low = 0;
        const double ev = hex_volume(corners(m, e, kind == 1), &low);
        // A positive volume alone can hide an element that is folded in one corner, so the
        // smallest determinant is checked too. Its bound scales with the element's volume and lets
        // round-off through.
        EXPECT_GT(ev, 0.0) << "element " << e[0];
        EXPECT_GE(low, -1e-14 * std::abs(ev)) << "element " << e[0];
        v += ev;
      }
    return v;
  }
  // Node and element IDs consecutive from the deck's largest (8 and 40).
  static void expect_numbering(const Mesh& m, int32_t first_node = 9, int32_t first_element = 41) {
    // Nodes are compared in store order, so this also fixes the order of generation. A failed
    // ASSERT leaves just this helper, and the calling test carries on.
    for (size_t k = 0; k < m.node_ids.size(); ++k)
      ASSERT_EQ(m.node_ids[k], first_node + static_cast<int32_t>(k));
    // Hexahedra and prisms share one sequence of IDs but sit in two lists. They are merged and
    // sorted first, so that a gap or a repeated ID shows up as a mismatch at its position.
    std::vector<int32_t> ids;
    for (const auto& e : m.hexahedra) ids.push_back(e[0]);
    for (const auto& e : m.prisms) ids.push_back(e[0]);
    std::sort(ids.begin(), ids.end());
    for (size_t k = 0; k < ids.size(); ++k) ASSERT_EQ(ids[k], first_element + static_cast<int32_t>(k));
    // An element may refer to generated nodes only. One that took a node of the deck, or a node
    // that was merged away and never written, would fail here before `corners()` throws on it.
    for (const auto* list : {&m.hexahedra, &m.prisms})
      for (const auto& e : *list)
        for (int a = 2; a < 10; ++a) ASSERT_TRUE(m.at.count(e[static_cast<size_t>(a)])) << e[0];
  }
  std::string info_section() {
    // The info file is read back from disk, so lines still in the unit's buffer have to be written
    // out first.
    unit_flush(kUnitInfo);
    std::string text;
    for (const std::string& line : file_lines("kestrom.info")) text += line + "\n";
    // The section runs from its own heading to the next line that starts with "[ ". The length to
    // + 1 - from keeps the newline that ends the section's last line and drops the following
    // heading. If no heading follows, the rest of the file is returned; if the section is absent,
    // an empty string.
    const size_t from = text.find("[ COMPONENT DEFINITIONS ]");
    if (from == std::string::npos) return "";
    const size_t to = text.find("\n[ ", from + 1);
    return text.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
  }
};

// Map of the fixed system 7: origin (1, 2, 3), x = (0.6, 0.8, 0), y = (-0.8, 0.6, 0).
P3 system7(const P3& p) {
  // The local lower corner (0.5, -0.25, 1) of the test box, for instance, goes to (1 + 0.3 + 0.2,
  // 2 + 0.4 - 0.15, 3 + 1) = (1.5, 2.25, 4).
  return {1.0 + 0.6 * p[0] - 0.8 * p[1], 2.0 + 0.8 * p[0] + 0.6 * p[1], 3.0 + p[2]};
}

// ---- Boxes ------------------------------------------------------------------------------

const char* kBox = "*COMPONENT_BOX\n\"block\"\n5, 2, 4, 2, 3, 7\n0.5, -0.25, 1.0, 2.5, 0.75, 2.0\n";

// The box has 4 x 2 x 3 elements, so 5 x 3 x 4 = 60 nodes and 24 hexahedra. Its extents are 2 by 1
// by 1, and the volume of 2 is unchanged by system 7.
TEST_F(Components, BoxCountsVolumeAndPlacementInASystem) {
  const Mesh m = generate(deck(kBox));
  ASSERT_EQ(m.nodes.size(), 60u);
  ASSERT_EQ(m.hexahedra.size(), 24u);
  EXPECT_TRUE(m.prisms.empty());
  expect_numbering(m);
  EXPECT_NEAR(total_volume(m), 2.0, 1e-12);
  for (const auto& e : m.hexahedra) EXPECT_EQ(e[1], 2);
  // Node (i, j, k), i fastest: the local point lower corner + (i/4, j/2, k/3)
  // of the extents, placed by system 7.
  for (int k = 0; k <= 3; ++k)
    for (int j = 0; j <= 2; ++j)
      for (int i = 0; i <= 4; ++i) {
        // Parametric coordinates are single-precision quotients.
        const double r = static_cast<float>(i) / 4.0f, s = static_cast<float>(j) / 2.0f, t = static_cast<float>(k) / 3.0f;
        // The expected value has to use the same single-precision quotients as above. 1.0f/3.0f
        // differs from 1/3 by about 1e-8, far more than the tolerance of 1e-12 allows.
        const P3 want = system7({0.5 * (1 - r) + 2.5 * r, -0.25 * (1 - s) + 0.75 * s, 1.0 * (1 - t) + 2.0 * t});
        // Five nodes to a row and three rows to a layer, so a step in j adds 5 and a step in k
        // adds 15. The node IDs of the first element below show the same strides.
        const P3& got = m.nodes[static_cast<size_t>(i + 5 * (j + 3 * k))];
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[static_cast<size_t>(a)], want[static_cast<size_t>(a)], 1e-12);
      }
  // First element: nodes n, n + 1, n + Nx + 2, n + Nx + 1 and the same plus a layer.
  EXPECT_EQ((std::array<int32_t, 10>{41, 2, 9, 10, 15, 14, 24, 25, 30, 29}), m.hexahedra[0]);
}

// Corners given in reverse, as an irregular box, or with the upper face first all describe one
// body. The bit patterns are compared because a plain comparison would accept -0.0 for 0.0, and
// because equal inputs are expected to take the same arithmetic, not just a close one.
TEST_F(Components, BoxEquivalentInputsGiveTheSameMeshBitwise) {
  const Mesh base = generate(deck(kBox));
  struct Case {
    const char* name;
    std::string command;
  } cases[] = {
      {"reversed corners", "*COMPONENT_BOX\n\"block\"\n5, 2, 4, 2, 3, 7\n2.5, 0.75, 2.0, 0.5, -0.25, 1.0\n"},
      {"irregular box with the box's corners",
       "*COMPONENT_BOX_IRREGULAR\n\"block\"\n5, 2, 4, 2, 3, 7\n0.5, -0.25, 1.0, 2.5, -0.25, 1.0\n"
       "2.5, 0.75, 1.0, 0.5, 0.75, 1.0\n0.5, -0.25, 2.0, 2.5, -0.25, 2.0\n2.5, 0.75, 2.0, 0.5, 0.75, 2.0\n"},
      {"irregular box, left-handed order",
       "*COMPONENT_BOX_IRREGULAR\n\"block\"\n5, 2, 4, 2, 3, 7\n0.5, -0.25, 2.0, 2.5, -0.25, 2.0\n"
       "2.5, 0.75, 2.0, 0.5, 0.75, 2.0\n0.5, -0.25, 1.0, 2.5, -0.25, 1.0\n2.5, 0.75, 1.0, 0.5, 0.75, 1.0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model is needed for each command, otherwise the next deck would be read on top of
    // the last one. The order TearDown(), SetUp() also leaves the fixture set up for the
    // TearDown() that the framework calls at the end.
    TearDown();
    SetUp();
    const Mesh m = generate(deck(c.command));
    ASSERT_EQ(m.nodes.size(), base.nodes.size());
    for (size_t k = 0; k < m.nodes.size(); ++k)
      for (int a = 0; a < 3; ++a)
        EXPECT_EQ(std::bit_cast<uint64_t>(m.nodes[k][static_cast<size_t>(a)]),
                  std::bit_cast<uint64_t>(base.nodes[k][static_cast<size_t>(a)]));
    EXPECT_EQ(m.hexahedra, base.hexahedra);
  }
}

// Counts of 0 are taken as one element per direction and are not rejected. The result is eight
// nodes and a volume of 1 x 2 x 3 = 6. The command also has no title line.
TEST_F(Components, BoxWithBlankCountsIsOneElement) {
  const Mesh m = generate(deck("*COMPONENT_BOX\n1, 1, 0, 0, 0, 0\n0, 0, 0, 1, 2, 3\n"));
  EXPECT_EQ(m.nodes.size(), 8u);
  ASSERT_EQ(m.hexahedra.size(), 1u);
  EXPECT_NEAR(total_volume(m), 6.0, 1e-12);
}

// Irregular unit-cube-like block [0, 2] x [0, 1] x [0, 1], 4 x 2 x 2, with
// mid-edge records from card 6 on.
std::string irregular(const std::string& mid_edge_cards, bool left_handed = false) {
  // Corners of one face in ring order, two to a card. The lower face is at z = 0 and the upper one
  // at z = 1.
  const std::string bottom = "0, 0, 0, 2, 0, 0\n2, 1, 0, 0, 1, 0\n";
  const std::string top = "0, 0, 1, 2, 0, 1\n2, 1, 1, 0, 1, 1\n";
  // With the lower face first the corner order is right-handed; putting the upper face first makes
  // it left-handed without changing the body. The mid-edge cards always come last, as point number
  // and coordinates.
  return "*COMPONENT_BOX_IRREGULAR\n1, 1, 4, 2, 2, 0\n" + (left_handed ? top + bottom : bottom + top) +
         mid_edge_cards;
}

TEST_F(Components, MidEdgePointCurvesItsEdgeOnly) {
  const Mesh m = generate(deck(irregular("9, 1.0, -0.3, 0.0\n")));
  // Same node order as the regular box: five nodes along i, three rows along j.
  auto node = [&](int i, int j, int k) { return m.nodes[static_cast<size_t>(i + 5 * (j + 3 * k))]; };
  for (int i = 0; i <= 4; ++i) {
    const double r = static_cast<float>(i) / 4.0f;
    // The quadratic through (0, 0, 0), (1, -0.3, 0) and (2, 0, 0).
    const double n1 = (1 - r) * (1 - 2 * r), n2 = r * (2 * r - 1), n9 = 4 * r * (1 - r);
    const P3 want = {2 * n2 + 1.0 * n9, -0.3 * n9, 0.0};
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(node(i, 0, 0)[static_cast<size_t>(a)], want[static_cast<size_t>(a)], 1e-12) << i;
    (void)n1;
    // The opposite edges stay straight and evenly spaced.
    const P3 e11 = node(i, 2, 0), e13 = node(i, 0, 2);
    EXPECT_NEAR(e11[0], 0.5 * i, 1e-12);
    EXPECT_NEAR(e11[1], 1.0, 1e-12);
    EXPECT_NEAR(e13[0], 0.5 * i, 1e-12);
    EXPECT_NEAR(e13[1], 0.0, 1e-12);
    EXPECT_NEAR(e13[2], 1.0, 1e-12);
  }
  // Called for the checks inside it: the curved edge must not turn an element inside out. The sum
  // itself is not used.
  total_volume(m);
}

TEST_F(Components, MidEdgeListEndsAtPointNumberZero) {
  // A card has room for two points. The second group has number 0, which ends the list, so the
  // following card with point 10 must be ignored and the mesh must equal the one with point 9
  // alone.
  const Mesh with_stop = generate(deck(irregular("9, 1.0, -0.3, 0.0, 0, 0, 0, 0\n10, 2.5, 0.5, 0.0\n")));
  TearDown();
  SetUp();
  const Mesh alone = generate(deck(irregular("9, 1.0, -0.3, 0.0\n")));
  EXPECT_EQ(with_stop.nodes, alone.nodes);
}

// A left-handed order exchanges the faces with their mid-edge points: point 9
// given on the top face's first edge acts as point 13 of the right-handed order.
TEST_F(Components, LeftHandedOrderMovesMidEdgePointsWithTheirFaces) {
  // With the upper face first, corners 1 and 2 are (0, 0, 1) and (2, 0, 1), and point 9 lies
  // between them. In the right-handed order the same two corners are numbers 5 and 6, whose middle
  // point is 13. If the faces were exchanged without their mid-edge points, the bulge would appear
  // on the lower edge.
  const Mesh left = generate(deck(irregular("9, 1.0, -0.3, 1.0\n", true)));
  TearDown();
  SetUp();
  const Mesh right = generate(deck(irregular("13, 1.0, -0.3, 1.0\n")));
  EXPECT_EQ(left.nodes, right.nodes);
  EXPECT_EQ(left.hexahedra, right.hexahedra);
  total_volume(left);
}

// The two numbers after the box's corners are the refine and coarsen options. A box is registered
// when at least one of them is nonzero after truncation to an integer: 0.9 becomes 0 and registers
// nothing, while 3.7 becomes 3. The record starts with the box's first node ID, 9 after the deck's
// eight nodes, followed by its element counts.
TEST_F(Components, BoxRemeshRecords) {
  struct Case {
    const char* fields;
    bool registered;
    std::array<int32_t, 6> record;
  } cases[] = {{"2, 0", true, {9, 4, 2, 3, 2, 0}},
               {"0, 0", false, {}},
               {"0.9, 0.9", false, {}},
               {"0, 3.7", true, {9, 4, 2, 3, 0, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    TearDown();
    SetUp();
    generate(deck(std::string("*COMPONENT_BOX\n5, 2, 4, 2, 3, 0\n0, 0, 0, 2, 1, 1, ") + c.fields + "\n"));
    // The count is asserted, because the record words read below exist only when a box was
    // registered.
    ASSERT_EQ(ig(kRemeshBoxCount), c.registered ? 1 : 0);
    if (!c.registered) continue;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(db_at(slot::ip_remesh_box, k + 1), c.record[static_cast<size_t>(k)]);
  }
}

// Components continue the numbering of those before them. The box of 2 x 1 x 1 elements gives 12
// nodes and elements 41 and 42; the closed pipe gives 2 stations x 4 columns x 2 rings = 16 nodes.
TEST_F(Components, SecondCommandNumbersOnAndNoNodesStartsAtOne) {
  const Mesh m = generate(deck("*COMPONENT_BOX\n1, 1, 2, 1, 1, 0\n0, 0, 0, 2, 1, 1\n"
                               "*COMPONENT_PIPE\n2, 1, 1, 4, 1, 0, 0, 0\n0, 0, 5, 0, 0, 6, 1, 2\n"));
  expect_numbering(m);
  EXPECT_EQ(m.nodes.size(), 12u + 2u * 4u * 2u);
  EXPECT_EQ(m.hexahedra[2][0], 43);  // the pipe's first element follows the box's two
  TearDown();
  SetUp();
  const Mesh alone = generate(deck("*COMPONENT_BOX\n1, 1, 2, 1, 1, 0\n0, 0, 0, 2, 1, 1\n", false));
  expect_numbering(alone, 1, 1);
}

// ---- Pipes ------------------------------------------------------------------------------

TEST_F(Components, ClosedHollowPipeVolumeInASystem) {
  // A sector of 0 and one of 360 both mean a closed pipe. Its last column is its first one again,
  // so there are N2 columns of nodes and not N2 + 1.
  struct Case {
    int n1, n2, n3;
    double sector;
  } cases[] = {{3, 8, 2, 0.0}, {2, 5, 3, 360.0}, {1, 3, 1, 360.0}, {4, 16, 1, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n2);
    TearDown();
    SetUp();
    std::ostringstream cmd;
    cmd << "*COMPONENT_PIPE\n\"tube\"\n3, 2, " << c.n1 << ", " << c.n2 << ", " << c.n3 << ", 7, "
        << c.sector << ", 17.0\n0.5, 0.25, -1.0, 1.5, 2.25, 1.0, 0.7, 0.3\n";
    const Mesh m = generate(deck(cmd.str()));
    // The axis runs from (0.5, 0.25, -1) to (1.5, 2.25, 1). The difference (1, 2, 2) has length 3,
    // and system 7 preserves it.
    const double length = 3.0;
    // The mesh is a prism over a regular polygon, not a circle. A polygon of n corners at radius R
    // has the area (n/2) sin(2 pi/n) R^2, and the hole is subtracted the same way: 0.7^2 - 0.3^2 =
    // 0.49 - 0.09. With n = 8 this gives a volume of about 3.394.
    const double want = length * (c.n2 / 2.0) * std::sin(2 * std::numbers::pi / c.n2) * (0.49 - 0.09);
    EXPECT_NEAR(total_volume(m), want, 1e-9 * want);
    EXPECT_EQ(m.hexahedra.size(), static_cast<size_t>(c.n1 * c.n2 * c.n3));
    EXPECT_EQ(m.nodes.size(), static_cast<size_t>((c.n1 + 1) * c.n2 * (c.n3 + 1)));
    expect_numbering(m);
  }
}

// Pipe along z from the origin: node radii and angles are read directly.
struct Polar {
  double r, phi, z;
};
// The angle comes from atan2 in degrees, so it lies between -180 and 180. The tests that compare
// it stay within 10 to 100 degrees and never meet the jump.
Polar polar(const P3& x) {
  return {std::hypot(x[0], x[1]), std::atan2(x[1], x[0]) * 180 / std::numbers::pi, x[2]};
}

// With an inner radius of 0 and one ring, the inner face of each cell shrinks to the axis, so 3 x
// 6 prisms take the place of hexahedra. A station has six outer nodes and a single shared axis
// node, hence 4 x 7 nodes.
TEST_F(Components, SolidBarWithOneRingIsPrismsAroundTheAxis) {
  const Mesh m = generate(deck("*COMPONENT_PIPE\n1, 1, 3, 6, 1, 0, 0, 0\n0, 0, 0, 0, 0, 2, 0, 1\n"));
  EXPECT_TRUE(m.hexahedra.empty());
  EXPECT_EQ(m.prisms.size(), 18u);
  EXPECT_EQ(m.nodes.size(), 4u * 7u);
  expect_numbering(m);
  const double want = 2.0 * 3.0 * std::sin(2 * std::numbers::pi / 6);
  EXPECT_NEAR(total_volume(m), want, 1e-12);
  for (const auto& p : m.prisms) {
    // The eight-field prism a, b, c, d, e, e, f, f repeats its last two nodes. Those are the ones
    // on the axis, which is why field 6 must have radius 0.
    EXPECT_EQ(p[6], p[7]);
    EXPECT_EQ(p[8], p[9]);
    EXPECT_DOUBLE_EQ(polar(m.at.at(p[6])).r, 0.0);
  }
}

// The ring next to the axis gives 2 x 8 prisms and the two rings outside it 2 x 8 x 2 hexahedra.
// The radii are given as (2, 0) and have to be sorted before the axis is recognised.
TEST_F(Components, SolidBarWithRingsHasPrismsInsideAndHexahedraOutside) {
  const Mesh m = generate(deck("*COMPONENT_PIPE\n1, 1, 2, 8, 3, 0, 0, 0\n0, 0, 0, 0, 0, 2, 2, 0\n"));
  EXPECT_EQ(m.prisms.size(), 16u);
  EXPECT_EQ(m.hexahedra.size(), 32u);
  EXPECT_EQ(m.nodes.size(), 3u * (8u * 3u + 1u));
  expect_numbering(m);
  EXPECT_NEAR(total_volume(m), 2.0 * 4.0 * std::sin(2 * std::numbers::pi / 8) * 4.0, 1e-12);
}

TEST_F(Components, SectorColumnsAndRadii) {
  // 90 degrees over 3 elements from 10 degrees: four columns.
  const Mesh m = generate(deck("*COMPONENT_PIPE\n1, 1, 1, 3, 1, 0, 90, 10\n0, 0, 0, 0, 0, 1, 10, 6\n"));
  ASSERT_EQ(m.nodes.size(), 2u * 4u * 2u);
  EXPECT_EQ(m.hexahedra.size(), 3u);
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 2; ++k) {
      // An open sector keeps both end columns, so 3 elements give 4 columns. Within a station the
      // nodes run outward first and then by column, which puts ring k of column j at 2j + k.
      const Polar q = polar(m.nodes[static_cast<size_t>(2 * j + k)]);
      // The angle fraction is formed in single precision, as for the box. With 90 degrees and
      // thirds the difference is about 1e-6 degrees, well beyond the tolerance.
      EXPECT_NEAR(q.phi, 10.0 + 90.0 * static_cast<double>(static_cast<float>(j) / 3.0f), 1e-9);
      EXPECT_NEAR(q.r, k == 0 ? 6.0 : 10.0, 1e-12);  // radii (10, 6): inner 6, outer 10
    }
  total_volume(m);
}

// An outer radius of 0 at the second end means the first end is copied; an inner radius of 0
// beside a given outer one takes the inner radius of the first end. Pairs given in descending
// order are sorted at both ends.
TEST_F(Components, SecondEndDefaultsAndCone) {
  struct Case {
    const char* ends;
    double inner1, outer1;
  } cases[] = {{"0, 0, 0, 0, 0, 4, 2, 3\n0, 0\n", 2, 3},   // (0, 0) copies the first end
               {"0, 0, 0, 0, 0, 4, 2, 3\n0, 8\n", 2, 8},   // (0, 8): inner R1, outer 8
               {"0, 0, 0, 0, 0, 4, 3, 2\n5, 1\n", 1, 5}};  // a cone, both pairs sorted
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ends);
    TearDown();
    SetUp();
    const Mesh m = generate(deck(std::string("*COMPONENT_PIPE\n1, 1, 4, 4, 2, 0, 0, 0\n") + c.ends));
    // Station i of 4, rings k = 0, 1, 2: r = (1 - q) Rin + q Rout.
    for (int i = 0; i <= 4; ++i) {
      const double s = i / 4.0;
      // Inner and outer radius vary linearly along the axis from (2, 3) at the first end. In the
      // second case, halfway along, they are 2 and 5.5, and the middle ring must lie at 3.75.
      const double rin = c.inner1 * s + 2 * (1 - s), rout = c.outer1 * s + 3 * (1 - s);
      for (int k = 0; k <= 2; ++k) {
        // A station has 4 columns of 3 rings, 12 nodes, so i * 12 + k is ring k of the first
        // column at station i.
        const Polar q = polar(m.nodes[static_cast<size_t>(i * 12 + k)]);
        EXPECT_NEAR(q.r, (1 - k / 2.0) * rin + k / 2.0 * rout, 1e-12);
        EXPECT_NEAR(q.z, 4 * s, 1e-12);
      }
    }
    total_volume(m);
  }
}

// ---- Bolts ------------------------------------------------------------------------------

std::string bolt(const std::string& card1, const std::string& card2) {
  // Card 1 is the component ID, the part IDs of bolt, nut, washer 1 and washer 2, the coordinate
  // system and the table. Card 2 is the bolt diameter, its length, the plate thickness, the washer
  // thickness and, optionally, the outer and inner washer diameters.
  return "*COMPONENT_BOLT\n" + card1 + "\n" + card2 + "\n";
}

// A part ID of 0 leaves that piece out. The bolt has 161 nodes and 87 elements, the nut 60 and 15,
// and a washer 48 and 12, so the full set has 161 + 60 + 96 nodes and 87 + 15 + 24 elements.
TEST_F(Components, BoltSetPartsCountsAndVolumes) {
  struct Case {
    const char* parts;
    size_t nodes, elements;
  } cases[] = {{"1, 0, 1, 0, 0", 60, 15},
               {"1, 1, 0, 0, 0", 161, 87},
               {"1, 1, 2, 1, 2", 161 + 60 + 96, 87 + 15 + 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts);
    TearDown();
    SetUp();
    const Mesh m = generate(deck(bolt(std::string(c.parts) + ", 0, 0", "12, 40, 10, 2")));
    EXPECT_EQ(m.nodes.size(), c.nodes);
    EXPECT_EQ(m.hexahedra.size(), c.elements);
    expect_numbering(m);
    total_volume(m);
  }
}

TEST_F(Components, BoltHeadTipAndWasherRadii) {
  // D = 24, Lb = 60, tp = 10, tw = 2, washers of din 26, dout 44.
  const Mesh m = generate(deck(bolt("1, 1, 0, 2, 0, 0, 0", "24, 60, 10, 2, 44, 26")));
  // Height of the head's underside above the plate's top at y = 0: the washer thickness plus a gap
  // of 0.0001 times the plate thickness, here 2.001. The bolt's length counts from this level
  // down, so the tip is at -57.999.
  const double head = 0.0001 * 10 + 2;
  double top = -1e9, tip = 1e9;
  // The bolt is generated first, so its 161 nodes lead the list and the washer's nodes follow. The
  // bolt's axis is y, which makes height the second coordinate.
  for (size_t k = 0; k < 161; ++k) {
    top = std::max(top, m.nodes[k][1]);
    tip = std::min(tip, m.nodes[k][1]);
  }
  // The height of the head scales with the diameter: 6.253 for D = 12, so 12.506 for D = 24.
  EXPECT_NEAR(top, head + 6.253 * 24 / 12, 1e-12);
  EXPECT_NEAR(tip, -60 + head, 1e-12);
  double low = 1e9, high = 0;
  for (size_t k = 161; k < m.nodes.size(); ++k) {
    // Distance from the y axis. The washer's extremes must be half the given diameters, 26/2 = 13
    // and 44/2 = 22.
    const double r = std::hypot(m.nodes[k][0], m.nodes[k][2]);
    low = std::min(low, r);
    high = std::max(high, r);
  }
  EXPECT_NEAR(low, 13.0, 1e-9);
  EXPECT_NEAR(high, 22.0, 1e-9);
  TearDown();
  SetUp();
  // Without din the inner diameter is 1.05 D.
  const Mesh d = generate(deck(bolt("1, 0, 0, 2, 0, 0, 0", "24, 60, 10, 2, 44")));
  low = 1e9;
  for (const P3& x : d.nodes) low = std::min(low, std::hypot(x[0], x[2]));
  EXPECT_NEAR(low, 1.05 * 24 / 2, 1e-9);
}

// The nut's top lies at -1.0002 tp - tw under washer 2, whose top is just
// below the plate's bottom at -tp; washer 1 stands on the plate's top.
TEST_F(Components, NutAndWashersStackUnderThePlate) {
  const Mesh m = generate(deck(bolt("1, 0, 1, 2, 2, 0, 0", "12, 40, 10, 2")));
  // Pieces are generated as nut, washer 1, washer 2, and the index ranges below depend on this
  // order. The bolt is left out with a part ID of 0.
  ASSERT_EQ(m.nodes.size(), 60u + 48u + 48u);
  auto range = [&](size_t from, size_t to) {
    std::pair<double, double> r{1e9, -1e9};
    for (size_t k = from; k < to; ++k) {
      r.first = std::min(r.first, m.nodes[k][1]);
      r.second = std::max(r.second, m.nodes[k][1]);
    }
    return r;
  };
  const auto nut = range(0, 60), washer1 = range(60, 108), washer2 = range(108, 156);
  // Plate thickness 10 and washer thickness 2 put the top of the nut at -12.002, the 0.002 being
  // the gaps left for the washer between plate and nut.
  EXPECT_NEAR(nut.second, -1.0002 * 10 - 2, 1e-12);
  EXPECT_NEAR(nut.second - nut.first, 6.253, 1e-12);
  // No layer reaches into the plate, the head or the nut.
  EXPECT_LT(washer2.second, -10.0);
  EXPECT_GT(washer2.first, nut.second);
  EXPECT_GT(washer1.first, 0.0);
  EXPECT_LT(washer1.second, 0.001 + 2.0);
  // The washer has to fit between the plate at 0 and the head at 2.001 without touching either, so
  // its thickness is compared loosely while the bounds above are strict.
  EXPECT_NEAR(washer1.second - washer1.first, 2.0, 0.01);
  total_volume(m);
}

TEST_F(Components, BoltShankVolumeGrowsWithTheDiameterSquared) {
  auto shank = [&](const char* d) {
    TearDown();
    SetUp();
    const Mesh m = generate(deck(bolt("1, 1, 0, 0, 0, 0, 0", std::string(d) + ", 40, 10, 0")));
    // Level of the head's underside without a washer: 0.0001 times the plate thickness of 10.
    const double m0 = 0.0001 * 10;
    double v = 0;
    for (const auto& e : m.hexahedra) {
      const auto x = corners(m, e, false);
      // An element counts as shank when all eight corners lie at or below the head's underside.
      // The head has to stay out of the sum because its height grows with the diameter as well,
      // which would spoil the ratio of 4 for a doubled diameter at equal length.
      if (std::all_of(x.begin(), x.end(), [&](const P3& p) { return p[1] <= m0 + 1e-12; })) v += hex_volume(x);
    }
    return v;
  };
  const double v1 = shank("6"), v2 = shank("12");
  EXPECT_GT(v1, 0.0);
  EXPECT_NEAR(v2 / v1, 4.0, 4e-12);
}

TEST_F(Components, BoltSetsAtTableRows) {
  // Rows (x, y, z, dx, dy, dz): three sets pointing down -z, +x and -y; the
  // 7-column table has a leading label column.
  for (int columns : {6, 7}) {
    // The same three rows are given with and without a leading column. The value 99 in it must
    // have no effect; read as a coordinate, it would shift the first set far away.
    SCOPED_TRACE(columns);
    TearDown();
    SetUp();
    const std::string lead = columns == 7 ? "99, " : "";
    const std::string table = "*TABLE\n5, " + std::to_string(columns) + "\n" + lead + "0, 0, 0, 0, 0, -1\n" +
                              lead + "10, 0, 0, 2, 0, 0\n" + lead + "0, 10, 5, 0, -3, 0\n";
    const Mesh m = generate(deck(table + bolt("1, 1, 0, 0, 0, 0, 5", "12, 30, 5, 0")));
    ASSERT_EQ(m.nodes.size(), 3u * 161u);
    expect_numbering(m);
    total_volume(m);
    // Gap of 0.0001 x 5 plus the head's height of 6.253 for D = 12. The washer thickness is 0 here
    // and adds nothing.
    const double head = 0.0005 + 6.253;
    const P3 base[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 5}};
    // The head points against the row's direction, and the direction's length does not matter: (2,
    // 0, 0) gives the unit vector (-1, 0, 0) and (0, -3, 0) gives (0, 1, 0).
    const P3 up[3] = {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}};
    for (int s = 0; s < 3; ++s) {
      // The sets follow each other in blocks of 161 nodes, in the order of the table's rows. Index
      // 40 within a block is the node on the axis at the top of the head, so its position checks
      // both the base point and the direction.
      const P3& axis_top = m.nodes[static_cast<size_t>(161 * s + 40)];  // node 41
      for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(axis_top[static_cast<size_t>(a)], base[s][static_cast<size_t>(a)] + head * up[s][static_cast<size_t>(a)], 1e-12);
    }
  }
}

TEST_F(Components, BoltInANodeSystemSitsMidwayWithTheAxisReversed) {
  // System 9 by nodes 1 (0, 0, 0) and 2 (4, 0, 0): base at (2, 0, 0), axis -y.
  const Mesh m = generate(deck("*COORDINATE_SYSTEM_NODE\n9, 1, 2, 3\n" +
                               bolt("1, 1, 0, 0, 0, 9, 0", "12, 30, 5, 0")));
  const P3& axis_top = m.nodes[40];
  EXPECT_NEAR(axis_top[0], 2.0, 1e-12);
  // The axis is reversed, so the head's top lies on the negative y side at 0.0005 + 6.253 from the
  // base.
  EXPECT_NEAR(axis_top[1], -(0.0005 + 6.253), 1e-12);
  EXPECT_NEAR(axis_top[2], 0.0, 1e-12);
  total_volume(m);
}

// ---- Include transformations ------------------------------------------------------------

// Rotation about z by 90 degrees and the offset (10, 0, 0): (x, y, z) -> (10 - y, x, z).
const char* kRotation = "*TRANSFORM\nrot\n1, 1, 1\n0, 0, 0, 10, 0, 0\n0, 1, 0, -1, 0, 0, 0\n";
P3 rotated(const P3& x) {
  // The point (1, 2, 3) goes to (8, 1, 3). A second application would take it on to (9, 8, 3), so
  // a transformation applied twice cannot pass for one applied once.
  return {10 - x[1], x[0], x[2]};
}

// Each command generated under the transformation equals the same command
// without it, mapped once; a box placed by a local system is not moved.
TEST_F(Components, IncludeTransformationAppliedOnce) {
  struct Case {
    const char* name;
    std::string command;
    bool moved;
  } cases[] = {
      {"box in global axes", "*COMPONENT_BOX\n1, 1, 2, 2, 2, 0\n0, 0, 0, 2, 1, 1\n", true},
      {"box in system 7", "*COMPONENT_BOX\n1, 1, 2, 2, 2, 7\n0, 0, 0, 2, 1, 1\n", false},
      {"pipe in global axes", "*COMPONENT_PIPE\n1, 1, 2, 6, 2, 0, 0, 0\n1, 2, 3, 1, 2, 6, 0.5, 1\n", true},
      {"pipe in system 7", "*COMPONENT_PIPE\n1, 1, 2, 6, 2, 7, 0, 0\n1, 2, 3, 1, 2, 6, 0.5, 1\n", false},
      {"bolt in global axes", bolt("1, 1, 1, 1, 1, 0, 0", "12, 30, 5, 2"), true},
      {"bolt sets at table rows",
       "*TABLE\n5, 6\n1, 2, 3, 0, 0, -1\n4, 0, 0, 1, 1, 0\n" + bolt("1, 1, 1, 0, 0, 0, 5", "12, 30, 5, 0"),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const Mesh plain = generate(deck(c.command));
    TearDown();
    SetUp();
    // The transformation has to stand ahead of the command it acts on. The plain and the mapped
    // deck differ in nothing else, so the nodes can be compared one by one in store order.
    const Mesh mapped = generate(deck(kRotation + c.command));
    ASSERT_EQ(mapped.nodes.size(), plain.nodes.size());
    for (size_t k = 0; k < plain.nodes.size(); ++k) {
      const P3 want = c.moved ? rotated(plain.nodes[k]) : plain.nodes[k];
      for (int a = 0; a < 3; ++a)
        ASSERT_NEAR(mapped.nodes[k][static_cast<size_t>(a)], want[static_cast<size_t>(a)], 1e-12) << k;
    }
    // The transformation moves points but must not change the connectivity. It is a rotation, so
    // the elements keep their positive volume without any reordering.
    EXPECT_EQ(mapped.hexahedra, plain.hexahedra);
  }
}

// ---- Echo -------------------------------------------------------------------------------

TEST_F(Components, EchoSection) {
  // Four commands in one deck, so the separation between their blocks is tested as well. The
  // pipe's radii (3, 1) are echoed sorted as 1 and 3, its second end (0, 5) as 1 and 5, and its
  // sector of 0 as 360.
  generate(deck(kBox + irregular("9, 1.0, -0.3, 0.0\n") +
                "*COMPONENT_PIPE\n3, 2, 1, 4, 1, 0, 0, 0\n0, 0, 0, 0, 0, 2, 3, 1\n0, 5\n" +
                bolt("4, 1, 0, 2, 0, 0, 0", "12, 30, 5, 1.5")));
  // Box sorted, irregular corners and the given mid-edge point as lists, the
  // pipe's radii after sorting and defaults, a blank line after each command.
  const char* want = R"([ COMPONENT DEFINITIONS ]

  TITLE                       block
  Component ID                5
  Component type              box
  Part ID                     2
  Nx                          4
  Ny                          2
  Nz                          3
  Coordinate system ID        7
  x0                          0.5
  y0                         -0.25
  z0                          1.0
  x1                          2.5
  y1                          0.75
  z1                          2.0

  TITLE                      -no title-
  Component ID                1
  Component type              irregular box
  Part ID                     1
  Nx                          4
  Ny                          2
  Nz                          2
  Coordinate system ID        0
  x1                          0.0000E+00  0.0000E+00  0.0000E+00
  x2                          2.0000E+00  0.0000E+00  0.0000E+00
  x3                          2.0000E+00  1.0000E+00  0.0000E+00
  x4                          0.0000E+00  1.0000E+00  0.0000E+00
  x5                          0.0000E+00  0.0000E+00  1.0000E+00
  x6                          2.0000E+00  0.0000E+00  1.0000E+00
  x7                          2.0000E+00  1.0000E+00  1.0000E+00
  x8                          0.0000E+00  1.0000E+00  1.0000E+00
  x9                          1.0000E+00 -3.0000E-01  0.0000E+00

  TITLE                      -no title-
  Component ID                3
  Component type              pipe
  Part ID                     2
  N1                          1
  N2                          4
  N3                          1
  x0                          0.0
  y0                          0.0
  z0                          0.0
  x1                          0.0
  y1                          0.0
  z1                          2.0
  R1                          1.0
  R2                          3.0
  R3                          1.0
  R4                          5.0
  Coordinate system ID        0
  Sector angle                360.0
  Start angle                 0.0

  TITLE                      -no title-
  Component ID                4
  Component type              bolt
  Bolt part ID                1
  Nut part ID                 0
  Washer 1 part ID            2
  Washer 2 part ID            0
  Coordinate system ID        0
  Table ID                    0
  Bolt diameter               12.0
  Bolt length                 30.0
  Plate thickness             5.0
  Washer thickness            1.5

)";
  // The whole section is compared as one string, so column widths, number formats and blank lines
  // are part of the expectation.
  EXPECT_EQ(info_section(), want);
}

// ---- Messages ---------------------------------------------------------------------------

// ---- Spheres ----------------------------------------------------------------------------

// Faces of a hexahedron as sorted corner sets; a face met once is on the
// surface of the body.
int64_t free_faces(const Mesh& m) {
  // Local corner numbers of the six faces. Their order within a face is irrelevant, because the
  // keys are sorted before they are counted.
  static constexpr int kFace[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                      {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  std::map<std::array<int32_t, 4>, int> seen;
  for (const auto& e : m.hexahedra)
    for (const auto& f : kFace) {
      // Two elements that share a face list its nodes in different orders, and sorting makes the
      // keys equal. The offset of 2 skips the element and part IDs.
      std::array<int32_t, 4> key{};
      for (int a = 0; a < 4; ++a) key[static_cast<size_t>(a)] = e[static_cast<size_t>(2 + f[a])];
      std::sort(key.begin(), key.end());
      ++seen[key];
    }
  int64_t once = 0;
  for (const auto& [key, count] : seen) {
    // Three elements on one face would mean overlapping elements. A face counted once where the
    // body is meant to continue means that neighbours do not share their nodes.
    EXPECT_LE(count, 2);
    once += count == 1 ? 1 : 0;
  }
  return once;
}

double distance(const P3& a, const P3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// A solid sphere has a cube-like core of N^3 elements and six outer blocks of N^3 each, 7 N^3 in
// all. The core has (N + 1)^3 nodes and each of the N layers around it 6 N^2 + 2: for N = 4, 125 +
// 4 x 98. The hollow cases have a single layer, so two surfaces of nodes and 6 N^2 elements.
TEST_F(Components, SphereCountsSurfacesAndConformity) {
  struct Case {
    const char* name;
    int n;
    double r1, r2;
    size_t nodes, hexahedra;
    int64_t faces;  // free faces: the outer (and inner) surface only
  };
  const Case cases[] = {
      {"solid N=1", 1, 2.0, 0.0, 16, 7, 6},
      {"hollow N=1", 1, 2.0, 1.0, 16, 6, 12},
      {"solid N=4", 4, 2.0, 0.0, 125 + 4 * 98, 7 * 64, 6 * 16},
      {"hollow N=4", 4, 2.0, 1.5, 2 * 98, 6 * 16, 12 * 16},
      {"hollow N=4, radii the other way", 4, 1.5, 2.0, 2 * 98, 6 * 16, 12 * 16},
      {"solid N=5", 5, 2.0, 0.0, 216 + 5 * 152, 7 * 125, 6 * 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::ostringstream body;
    body << "*COMPONENT_SPHERE\n1, 2, " << c.n << ", 3, 0, 0\n1.0, -2.0, 0.5, " << c.r1 << ", " << c.r2 << "\n";
    const Mesh m = generate(deck(body.str()));
    ASSERT_EQ(m.nodes.size(), c.nodes);
    ASSERT_EQ(m.hexahedra.size(), c.hexahedra);
    EXPECT_TRUE(m.prisms.empty());
    expect_numbering(m);
    for (const auto& e : m.hexahedra) EXPECT_EQ(e[1], 2);
    // A solid sphere may show free faces only on its outer surface, 6 N^2 of them, and a shell
    // twice as many. Blocks that were not joined would add the faces between them.
    EXPECT_EQ(free_faces(m), c.faces);
    // No two nodes coincide.
    for (size_t a = 0; a < m.nodes.size(); ++a)
      for (size_t b = a + 1; b < m.nodes.size(); ++b) ASSERT_GT(distance(m.nodes[a], m.nodes[b]), 1e-9);
    // Surface nodes on the spheres; the mesh stays inside the outer one.
    const double outer = std::max(c.r1, c.r2), inner = std::min(c.r1, c.r2);
    const P3 centre{1.0, -2.0, 0.5};
    size_t on_outer = 0, on_inner = 0;
    for (const P3& x : m.nodes) {
      const double d = distance(x, centre);
      EXPECT_LE(d, outer * (1 + 1e-9));
      if (std::abs(d - outer) < 1e-9 * outer) ++on_outer;
      if (inner > 0) {
        EXPECT_GE(d, inner * (1 - 1e-9));
        if (std::abs(d - inner) < 1e-9 * outer) ++on_inner;
      }
    }
    // The surface is the grid of a cube's surface pushed out to the sphere: 6 N^2 quadrilaterals
    // have 6 N^2 + 2 nodes, 98 for N = 4.
    EXPECT_EQ(on_outer, 6u * c.n * c.n + 2);
    if (inner > 0) EXPECT_EQ(on_inner, 6u * c.n * c.n + 2);
    const double exact = 4.0 / 3.0 * std::numbers::pi * (outer * outer * outer - inner * inner * inner);
    const double v = total_volume(m);
    // Flat-sided elements with their nodes on the sphere stay short of the exact volume. The lower
    // bound is left out for N = 1, where so few elements are far from round.
    EXPECT_LT(v, exact);
    if (c.n >= 4) EXPECT_GT(v, 0.85 * exact);
  }
}

TEST_F(Components, SpherePlacedInASystemAndOnlyInGlobalAxesTransformed) {
  const Mesh m = generate(deck("*COMPONENT_SPHERE\n1, 1, 2, 0, 7, 0\n1.0, 0.5, -1.0, 3.0\n"));
  ASSERT_EQ(m.hexahedra.size(), 56u);
  const P3 centre = system7({1.0, 0.5, -1.0});
  // The farthest node from the placed centre must lie exactly one radius away. Had the system been
  // ignored or applied twice, the centre would be off and this distance larger.
  double far = 0;
  for (const P3& x : m.nodes) far = std::max(far, distance(x, centre));
  EXPECT_NEAR(far, 3.0, 1e-12);
  // The core's corner (-0.3, -0.3, -0.3) of the unit sphere comes first.
  const double k = 3.0 * static_cast<double>(0.3f);
  const P3 corner = system7({1.0 - k, 0.5 - k, -1.0 - k});
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(m.nodes[0][static_cast<size_t>(a)], corner[static_cast<size_t>(a)], 1e-12);
}

TEST_F(Components, SphereAfterABoxNumbersOn) {
  const Mesh m = generate(deck("*COMPONENT_BOX\n1, 1, 1, 1, 1, 0\n0, 0, 0, 1, 1, 1\n"
                               "*COMPONENT_SPHERE\n2, 1, 1, 0, 0, 0\n5, 0, 0, 1\n"));
  ASSERT_EQ(m.nodes.size(), 8u + 16u);
  ASSERT_EQ(m.hexahedra.size(), 8u);
  expect_numbering(m);
  // Element 0 is the box, with nodes 9 to 16. The sphere's seven elements must refer to nodes
  // above 16, so joining of coincident points stays within the component.
  for (size_t e = 1; e < 8; ++e)
    for (int a = 2; a < 10; ++a) EXPECT_GT(m.hexahedra[e][static_cast<size_t>(a)], 16);
}

// Eight distinct corners are returned unchanged with result 0. In the second set corners 1 and 4
// occur twice, which makes it a wedge: the four single corners 2, 6, 7, 3 go first and the doubled
// ones follow as 1, 1, 4, 4. That is the a, b, c, d, e, e, f, f form which the prism records use.
TEST(SphereSector, CheckPentaReordersWedges) {
  std::array<int64_t, 8> distinct{1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(components::component_check_penta_(distinct), 0);
  EXPECT_EQ(distinct, (std::array<int64_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  std::array<int64_t, 8> wedge{1, 2, 3, 4, 1, 6, 7, 4};
  EXPECT_EQ(components::component_check_penta_(wedge), 1);
  EXPECT_EQ(wedge, (std::array<int64_t, 8>{2, 6, 7, 3, 1, 1, 4, 4}));
}

// A sector is a flat half section turned about an axis in `nc` layers. A layer of the solid
// section has 5 N^2 / 2 elements, 40 for N = 4, of which the 3N that touch the axis are prisms. A
// layer of a shell has 2N elements, two of them prisms.
TEST_F(Components, SphereSectorCountsVolumesAndSeam) {
  struct Case {
    const char* name;
    int n, nc;
    double angle, r1, r2;
    size_t hexahedra, prisms;
    double volume_fraction;  // of the full sphere or shell
  };
  const Case cases[] = {
      {"solid 90", 2, 1, 90, 1.0, 0.0, 4, 6, 0.25},
      {"hollow 90", 2, 4, 90, 10.0, 5.0, 8, 8, 0.25},
      {"solid 180, finer", 4, 6, 180, 1.0, 0.0, (40 - 12) * 6, 12 * 6, 0.5},
      {"solid 360", 4, 8, 360, 1.0, 0.0, (40 - 12) * 8, 12 * 8, 1.0},
      {"hollow 360", 4, 8, 360, 2.0, 1.0, 6 * 8, 2 * 8, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::ostringstream body;
    body << "*COMPONENT_SPHERE\n1, 2, " << c.n << ", " << c.nc << ", 0, " << c.angle << "\n0, 0, 0, " << c.r1
         << ", " << c.r2 << "\n";
    const Mesh m = generate(deck(body.str()));
    ASSERT_EQ(m.hexahedra.size(), c.hexahedra);
    ASSERT_EQ(m.prisms.size(), c.prisms);
    expect_numbering(m);
    // Repeated nodes at the end of the record mark the prism form, with the doubled pair on the
    // edge that collapsed onto the axis.
    for (const auto& e : m.prisms) {
      EXPECT_EQ(e[6], e[7]);
      EXPECT_EQ(e[8], e[9]);
    }
    for (size_t a = 0; a < m.nodes.size(); ++a)
      for (size_t b = a + 1; b < m.nodes.size(); ++b) ASSERT_GT(distance(m.nodes[a], m.nodes[b]), 1e-9);
    const double outer = std::max(c.r1, c.r2), inner = std::min(c.r1, c.r2);
    for (const P3& x : m.nodes) {
      EXPECT_LE(std::hypot(x[0], x[1], x[2]), outer * (1 + 1e-9));
      // Up to half a turn the sector lies at z <= 0 (it runs from -angle to 0).
      if (c.angle <= 180) EXPECT_LE(x[2], 1e-12 * outer);
    }
    const double exact = 4.0 / 3.0 * std::numbers::pi * (outer * outer * outer - inner * inner * inner);
    const double v = total_volume(m);
    // Flat facets inscribed in the sphere cannot exceed its share of the exact volume. The lower
    // bound of one half is wide because the first case spans 90 degrees with a single layer.
    EXPECT_LT(v, c.volume_fraction * exact * (1 + 1e-12));
    EXPECT_GT(v, 0.5 * c.volume_fraction * exact);
  }
}

TEST_F(Components, FullRevolutionHasNoCrackAtItsSeam) {
  // Every interior face is shared by two elements: a cut through the seam
  // would show as free faces inside the body.
  const Mesh m = generate(deck("*COMPONENT_SPHERE\n1, 2, 4, 8, 0, 360\n0, 0, 0, 1.0\n"));
  static constexpr int kHexFace[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                         {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  std::map<std::vector<int32_t>, int> seen;
  // Prisms go through the same face table as hexahedra. For a, b, c, d, e, e, f, f the face e, e,
  // f, f keeps two distinct nodes and is dropped, and a, b, e, e becomes a triangle, so five real
  // faces remain. Sorting has to come first, since `unique` removes neighbouring duplicates only.
  auto add = [&](std::vector<int32_t> f) {
    std::sort(f.begin(), f.end());
    f.erase(std::unique(f.begin(), f.end()), f.end());
    if (f.size() >= 3) ++seen[f];
  };
  for (const auto& e : m.hexahedra)
    for (const auto& f : kHexFace) add({e[2 + f[0]], e[2 + f[1]], e[2 + f[2]], e[2 + f[3]]});
  for (const auto& e : m.prisms)
    for (const auto& f : kHexFace) add({e[2 + f[0]], e[2 + f[1]], e[2 + f[2]], e[2 + f[3]]});
  for (const auto& [face, count] : seen) {
    // Two elements at most may meet at a face. Those met once are checked further, because they
    // must be part of the outer surface.
    EXPECT_LE(count, 2);
    if (count != 1) continue;
    // A free face lies on the sphere.
    for (int32_t node : face) EXPECT_NEAR(std::hypot(m.at.at(node)[0], m.at.at(node)[1], m.at.at(node)[2]), 1.0, 1e-9);
  }
}

// ---- Cylinders --------------------------------------------------------------------------

// Distance of x from the z axis.
double radial(const P3& x) { return std::hypot(x[0], x[1]); }

// The cross section has 12 blocks of M x M elements, with M half of N2 after N2 is rounded up to
// an even number: N2 = 5 gives 6 and M = 3. A full layer then has 12 M^2 elements, 48 for N2 = 4.
// Symmetry option 1 keeps half of the blocks and 2 a quarter; the values 7 and -1 give the full
// section.
TEST_F(Components, CylinderOGridCountsConformityAndRadii) {
  struct Case {
    const char* name;
    int n1, n2, symmetry;
    double r1, r2;
    size_t hexahedra;
    int m;  // elements along a block side
    int blocks;
  };
  const Case cases[] = {
      {"full N2=2 N1=1", 1, 2, 0, 1.0, 0.0, 12, 1, 12},
      {"N2=5 taken as 6", 2, 5, 0, 1.0, 0.0, 3 * 36 * 2, 3, 12},
      {"half", 2, 4, 1, 1.0, 0.0, 3 * 16 * 2 / 2, 2, 6},
      {"quarter", 2, 4, 2, 1.0, 0.0, 3 * 16 * 2 / 4, 2, 3},
      {"option 7 is full", 1, 4, 7, 1.0, 0.0, 3 * 16, 2, 12},
      {"option -1 is full", 1, 4, -1, 1.0, 0.0, 3 * 16, 2, 12},
      {"cone", 3, 4, 0, 2.0, 0.5, 3 * 16 * 3, 2, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::ostringstream body;
    body << "*COMPONENT_CYLINDER\n1, 2, " << c.n1 << ", " << c.n2 << ", 0, " << c.symmetry << "\n0, 0, -1, 0, 0, 2, "
         << c.r1 << ", " << c.r2 << "\n";
    const Mesh m = generate(deck(body.str()));
    ASSERT_EQ(m.hexahedra.size(), c.hexahedra);
    expect_numbering(m);
    const int64_t mm = c.m;
    // Points per layer of a conforming O-grid: the core (2M+1)^2 and M rings
    // of 8M points, halved or quartered with the cut lines kept.
    const int64_t per_layer = c.blocks == 12 ? (2 * mm + 1) * (2 * mm + 1) + 8 * mm * mm
                              : c.blocks == 6 ? (mm + 1) * (2 * mm + 1) + 4 * mm * mm + mm
                                              : (mm + 1) * (mm + 1) + 2 * mm * mm + mm;
    EXPECT_EQ(static_cast<int64_t>(m.nodes.size()), per_layer * (c.n1 + 1));
    for (size_t a = 0; a < m.nodes.size(); ++a)
      for (size_t b = a + 1; b < m.nodes.size(); ++b) ASSERT_GT(distance(m.nodes[a], m.nodes[b]), 1e-9);
    // Free faces: the two ends and the outer (and cut) surfaces only.
    const int64_t ends = 2 * static_cast<int64_t>(c.hexahedra) / c.n1;
    // Free sides per layer in units of M: 8 on the full circle, 4 on the arc plus 4 along the cut
    // diameter for the half, and 2 on the arc plus 4 along the two cut radii for the quarter.
    const int64_t around = (c.blocks == 12 ? 8 : c.blocks == 6 ? 4 + 4 : 2 + 4) * mm * c.n1;
    EXPECT_EQ(free_faces(m), ends + around);
    // Every node within the cone, the outer ones at r(w) exactly.
    const double r2 = c.r2 == 0.0 ? c.r1 : c.r2;
    size_t outer = 0;
    for (const P3& x : m.nodes) {
      // The axis runs from z = -1 to z = 2, so w goes from 0 to 1 over a length of 3. In the cone
      // case the radius falls from 2 to 0.5 along it.
      const double w = (x[2] + 1.0) / 3.0, r = (1 - w) * c.r1 + w * r2;
      EXPECT_LE(radial(x), r * (1 + 1e-9));
      if (std::abs(radial(x) - r) < 1e-9 * c.r1) ++outer;
    }
    // Nodes on the outer circle of a layer: 8M for the full section. An arc that is cut open has
    // one more node than elements, so the half has 4M + 1 and the quarter 2M + 1.
    EXPECT_EQ(static_cast<int64_t>(outer), (c.blocks * 2 * mm / 3 + (c.blocks == 12 ? 0 : 1)) * (c.n1 + 1));
    total_volume(m);
  }
}

// The mesh is inscribed in the cylinder, so its volume falls short of the exact one. This
// shortfall goes with the square of the element size, and doubling N2 should divide it by about 4.
// One axial element is enough, since the walls are straight along the axis.
TEST_F(Components, CylinderVolumeConvergesAtSecondOrder) {
  std::vector<double> deficit;
  for (int n2 : {8, 16, 32}) {
    TearDown();
    SetUp();
    const Mesh m = generate(deck("*COMPONENT_CYLINDER\n1, 1, 1, " + std::to_string(n2) +
                                 ", 0, 0\n0, 0, 0, 0, 0, 2, 0.5, 0\n"));
    const double exact = std::numbers::pi * 0.25 * 2.0;
    const double v = total_volume(m);
    EXPECT_LT(v, exact);
    deficit.push_back(exact - v);
  }
  for (size_t k = 1; k < deficit.size(); ++k) {
    EXPECT_GT(deficit[k - 1] / deficit[k], 3.5);
    EXPECT_LT(deficit[k - 1] / deficit[k], 4.5);
  }
}

// With 1000 layers over a length of 1, neighbouring layers are 0.001 apart. If points of different
// layers were joined there, the nodes per layer would drop below the 17 found with 10 layers, or
// the total would no longer divide evenly.
TEST_F(Components, CylinderLayersDoNotMergeAtTheFinestAxialCount) {
  size_t nodes[2];
  const int counts[2] = {10, 1000};
  for (int k = 0; k < 2; ++k) {
    TearDown();
    SetUp();
    const Mesh m = generate(deck("*COMPONENT_CYLINDER\n1, 1, " + std::to_string(counts[k]) +
                                 ", 2, 0, 0\n0, 0, 0, 0, 0, 1, 0.5, 0\n"));
    nodes[k] = m.nodes.size() / static_cast<size_t>(counts[k] + 1);
    EXPECT_EQ(m.nodes.size() % static_cast<size_t>(counts[k] + 1), 0u);
  }
  EXPECT_EQ(nodes[0], 17u);
  EXPECT_EQ(nodes[1], nodes[0]);
}

TEST_F(Components, CylinderInASystemAlongAnyAxis) {
  // Axis along local x in system 7: the first end at radius 1, the second at 3.
  const Mesh m = generate(deck("*COMPONENT_CYLINDER\n1, 1, 2, 4, 7, 0\n1, 0, 0, 3, 0, 0, 1, 3\n"));
  ASSERT_EQ(m.hexahedra.size(), 3u * 16 * 2);
  // The local x axis of system 7 is (0.6, 0.8, 0) in global axes. It has no z component, which is
  // why the projection below uses two terms.
  const P3 o = system7({1, 0, 0}), axis{0.6, 0.8, 0.0};
  double far_first = 0, far_second = 0;
  for (const P3& x : m.nodes) {
    const P3 d{x[0] - o[0], x[1] - o[1], x[2] - o[2]};
    const double along = d[0] * axis[0] + d[1] * axis[1];
    // Distance from the axis by Pythagoras. For a node on the axis the difference can come out
    // slightly negative through round-off, and the maximum keeps the square root defined.
    const double across = std::sqrt(std::max(0.0, d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - along * along));
    if (std::abs(along) < 1e-12) far_first = std::max(far_first, across);
    if (std::abs(along - 2.0) < 1e-12) far_second = std::max(far_second, across);
  }
  EXPECT_NEAR(far_first, 1.0, 1e-12);
  EXPECT_NEAR(far_second, 3.0, 1e-12);
  // Volume of a cone frustum, pi L / 3 (r1^2 + r1 r2 + r2^2), with L = 2 and radii 1 and 3: about
  // 27.23.
  const double exact = std::numbers::pi / 3 * 2 * (1 + 3 + 9);
  EXPECT_LT(total_volume(m), exact);
  EXPECT_GT(total_volume(m), 0.95 * exact);
}

// ---- Element-free components -------------------------------------------------------------

// The solid cone of radius r1 at z = 0 to r2 at z = L integrated in slices:
// mass, centroid height and moments about the axis and a transverse axis
// through the centroid.
components::ConeMass sliced(double rho, double length, double r1, double r2) {
  // Slices are evaluated at mid-height, which gives an error that falls with the square of their
  // thickness. A thin disc of mass dm has the moment dm r^2 / 2 about the axis and dm r^2 / 4
  // about a diameter.
  const int n = 200000;
  double m = 0, mz = 0, axial = 0, second = 0, disc = 0;
  for (int k = 0; k < n; ++k) {
    const double z = (k + 0.5) * length / n, r = r1 + (r2 - r1) * z / length;
    const double dm = rho * std::numbers::pi * r * r * length / n;
    m += dm;
    mz += dm * z;
    axial += dm * r * r / 2;
    second += dm * z * z;
    disc += dm * r * r / 4;
  }
  const double zc = mz / m;
  // The transverse moment is summed about z = 0 and moved to the centroid by subtracting m zc^2.
  // The centroid is returned as a fraction of the length from the end with radius r1.
  return {m, zc / length, axial, disc + second - m * zc * zc};
}

TEST(ElementFreeComponents, ConeMassCentroidAndCentroidalInertia) {
  struct Case {
    double rho, length, r1, r2;
  };
  // A cylinder, a narrowing cone and a widening one, so that an exchange of the two ends would be
  // noticed. The transverse moment gets a wider tolerance, as the subtraction in `sliced` loses
  // some digits.
  for (const Case& c : {Case{7850, 2.0, 0.5, 0.5}, Case{1.0, 3.0, 2.0, 1.0}, Case{2.5, 0.7, 0.1, 0.9}}) {
    const components::ConeMass got = components::cone_mass(c.rho, c.length, c.r1, c.r2);
    const components::ConeMass want = sliced(c.rho, c.length, c.r1, c.r2);
    EXPECT_NEAR(got.mass, want.mass, 1e-9 * want.mass);
    EXPECT_NEAR(got.fraction, want.fraction, 1e-9);
    EXPECT_NEAR(got.axial, want.axial, 1e-9 * want.axial);
    EXPECT_NEAR(got.transverse, want.transverse, 1e-8 * want.transverse);
  }
  // Closed forms: equal radii, and radii 2 and 1 over a length 3.
  const double r = 0.5, l = 2.0, rho = 7850;
  const components::ConeMass cyl = components::cone_mass(rho, l, r, r);
  const double m = rho * std::numbers::pi * r * r * l;
  EXPECT_NEAR(cyl.mass, m, 1e-12 * m);
  EXPECT_NEAR(cyl.fraction, 0.5, 1e-15);
  EXPECT_NEAR(cyl.axial, m * r * r / 2, 1e-12 * m);
  EXPECT_NEAR(cyl.transverse, m * (r * r / 4 + l * l / 12), 1e-12 * m);
  // For radii 2 and 1 over length 3 and density 1 the mass is pi (4 + 2 + 1) = 7 pi. The centroid
  // is at (4 + 2 x 2 + 3 x 1) / (4 x 7) = 11/28 of the length, and the axial moment is 3/10 m (2^5
  // - 1) / (2^3 - 1).
  const components::ConeMass cone = components::cone_mass(1.0, 3.0, 2.0, 1.0);
  EXPECT_NEAR(cone.mass, 7 * std::numbers::pi, 1e-12);
  EXPECT_NEAR(cone.fraction, 11.0 / 28.0, 1e-15);
  EXPECT_NEAR(cone.axial, 0.3 * cone.mass * 31 / 7, 1e-12);
}

// Axial and cross-section counts of 0 on a rigid part record an element-free body in place of a
// mesh. The test follows it in two stages: end points and radii first, then mass properties after
// the completion call.
TEST_F(Components, ElementFreeCylinderRecordsTheMeshedBody) {
  // Radius 1 = 2 at the first card point, radius 2 = 1 at the second, in
  // system 7; and a second command with radius 2 left at 0.
  read_deck_text(deck("*MAT_RIGID\n3, 2.0, 2.1e11, 0.3\n*PART\n\"r\"\n3, 3\n"
                      "*COMPONENT_CYLINDER\n1, 3, 0, 0, 7, 0\n1, 0, 0, 1, 0, 3, 2, 1\n"
                      "*COMPONENT_CYLINDER\n2, 3, 0, 0, 0, 0\n0, 0, 0, 4, 0, 0, 0.5, 0\n"));
  const int32_t deck_nodes = keyword_command_count(kKeywordNode);
  BuildState state;
  build_prologue(state);
  set_history_layout_();
  build_model_tables_1(state);
  EXPECT_EQ(keyword_command_count(kKeywordNode), deck_nodes);  // no mesh
  // The materials, which the completion reads.
  build_time_command();
  build_output_command();
  build_model_tables_2(state);
  ASSERT_EQ(ig(kElementFreeComponentCount), 2);
  // Reads word w of component k, both counted from 1, in records of 100 real words.
  auto real = [](int k, int w) { return db_at(slot::ip_efc_rdata, 100LL * (k - 1) + w); };
  EXPECT_EQ(db_at(slot::ip_efc_idata, 1), 5);
  EXPECT_GT(db_at(slot::ip_efc_idata, 2), 0);
  // The contact reads radius 2 at P0 and radius 1 at P1.
  const P3 first = system7({1, 0, 0}), second = system7({1, 0, 3});
  for (int a = 0; a < 3; ++a) {
    // The end points are stored in reverse: words 1 to 3 hold the second card point and words 4 to
    // 6 the first. The radii in words 7 and 8 keep the order of the card.
    EXPECT_NEAR(real(1, 1 + a), second[static_cast<size_t>(a)], 1e-15);
    EXPECT_NEAR(real(1, 4 + a), first[static_cast<size_t>(a)], 1e-15);
  }
  EXPECT_EQ(real(1, 7), 2.0);
  EXPECT_EQ(real(1, 8), 1.0);
  // The second command leaves radius 2 at 0, so radius 1 is taken for both ends.
  EXPECT_EQ(real(2, 7), 0.5);
  EXPECT_EQ(real(2, 8), 0.5);
  // Fills in mass, centroid, frame and inertia, which the checks below read. It depends on the
  // material tables, so it comes after `build_model_tables_2`.
  define_element_free_component_2_(2);
  // m = 7 pi rho, the centroid 11/28 of the length from the radius-1 end.
  EXPECT_NEAR(real(1, 21), 7 * std::numbers::pi * 2.0, 1e-12);
  EXPECT_NEAR(real(1, 9), 11.0 / 28.0, 1e-15);
  // The centroid lies 33/28 of a unit along local z from the first card point, where the larger
  // radius is. Measuring from the stored first end, which is the second card point, would put it
  // on the wrong side.
  const P3 g = system7({1, 0, 3.0 * 11.0 / 28.0});
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(real(1, 22 + a), g[static_cast<size_t>(a)], 1e-12);
    // The first axis of the frame points from the second card point to the first, divided by the
    // length of 3.
    EXPECT_NEAR(real(1, 25 + a), -(second[static_cast<size_t>(a)] - first[static_cast<size_t>(a)]) / 3.0, 1e-15);
  }
  // Density 2, radius 0.5 and length 4 give a mass of 2 pi. Words 34, 38 and 42 hold the moments:
  // m r^2 / 2 about the axis, and the same m (r^2 / 4 + L^2 / 12) about both transverse
  // directions.
  const double mass = 2.0 * std::numbers::pi * 0.25 * 4.0;
  EXPECT_NEAR(real(2, 21), mass, 1e-12);
  EXPECT_NEAR(real(2, 34), mass * 0.25 / 2, 1e-12);
  EXPECT_NEAR(real(2, 38), mass * (0.25 / 4 + 16.0 / 12), 1e-12);
  EXPECT_EQ(real(2, 38), real(2, 42));
  // The frame is orthonormal and right-handed.
  const double* f = &db_at(slot::ip_efc_rdata, 100LL + 25);
  double c[3];
  cross_(f, f + 3, c);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(c[a], f[6 + a], 1e-15);
  EXPECT_NEAR(f[0] * f[3] + f[1] * f[4] + f[2] * f[5], 0.0, 1e-15);
}

// ---- Prepacked spheres -----------------------------------------------------------------

TEST(PrepackedSpheres, TableIsAPeriodicPackingOfRadius0024) {
  const auto table = components::prepacked_centres();
  ASSERT_EQ(table.size(), 10000u);
  const float first[5][3] = {{0.0471f, 0.141f, 0.773f}, {0.437f, 0.56f, 0.237f}, {0.0304f, 0.733f, 0.677f},
                             {0.956f, 0.427f, 0.52f}, {0.822f, 0.0098f, 0.0388f}};
  for (int k = 0; k < 5; ++k)
    for (int a = 0; a < 3; ++a) EXPECT_EQ(table[static_cast<size_t>(k)][static_cast<size_t>(a)], first[k][a]);
  // Smallest distance over minimum images, by cells of edge 1/20.
  constexpr int n = 20;
  // A cell edge of 0.05 is larger than the 0.048 under test. Two centres closer than that are
  // therefore in the same or in adjoining cells, and searching 27 cells around each point is
  // enough. More cells per axis would make the search miss pairs.
  std::map<std::array<int, 3>, std::vector<size_t>> cells;
  auto cell = [](const std::array<float, 3>& p) {
    return std::array<int, 3>{static_cast<int>(p[0] * n) % n, static_cast<int>(p[1] * n) % n, static_cast<int>(p[2] * n) % n};
  };
  for (size_t k = 0; k < table.size(); ++k) {
    for (float c : table[k]) ASSERT_TRUE(c >= 0.0f && c < 1.0f);
    cells[cell(table[k])].push_back(k);
  }
  double low = 1.0;
  for (size_t k = 0; k < table.size(); ++k) {
    const auto c = cell(table[k]);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          // Adding n before the remainder keeps the index from going negative: a step down from
          // cell 0 leads to cell 19, on the opposite side of the periodic cube.
          const auto found = cells.find({(c[0] + dx + n) % n, (c[1] + dy + n) % n, (c[2] + dz + n) % n});
          if (found == cells.end()) continue;
          for (size_t o : found->second) {
            if (o == k) continue;
            double s = 0;
            for (int a = 0; a < 3; ++a) {
              double d = std::abs(static_cast<double>(table[k][static_cast<size_t>(a)]) - table[o][static_cast<size_t>(a)]);
              // Distance to the nearest periodic image: coordinates 0.01 and 0.99 are 0.02 apart,
              // not 0.98.
              d = std::min(d, 1.0 - d);
              s += d * d;
            }
            low = std::min(low, std::sqrt(s));
          }
        }
  }
  // Twice the radius of 0.024, so spheres of that radius do not overlap, even across the sides of
  // the cube.
  EXPECT_GE(low, 0.048);
}

TEST_F(Components, PrepackedSpheresInABoxKeepTheInsideCentres) {
  // Edge 0.48, R = 0.01: cells of 0.41667, two per axis, 80,000 candidates;
  // N = 1 gives 7 hexahedra and 16 nodes per sphere.
  const Mesh m = generate(deck("*GEOMETRY_BOX\n9, 0\n0.1, 0.2, 0.3, 0.58, 0.68, 0.78\n"
                               "*COMPONENT_SPHERE_PREPACKED\n1, 2, 1, 0, 0, 0\n9, 0.01, 0, 0, 0\n"));
  // The table holds a packing of radius 0.024 in a unit cube. Scaling it to radius 0.01 shrinks
  // the cube to 0.41667, and two cubes per axis are needed to cover the edge of 0.48.
  const double s = 0.01 / 0.024;
  // The limits are single-precision here as well. 0.1f differs from 0.1 by about 1.5e-9, which
  // would show in a comparison to 1e-12.
  const float lower[3] = {0.1f, 0.2f, 0.3f}, upper[3] = {0.58f, 0.68f, 0.78f};
  // The expected centres are collected in the order of generation, cells with k fastest and table
  // order within a cell. Sphere number and position in this list must agree for the comparison
  // below.
  std::vector<P3> want;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k)
        for (const auto& q : components::prepacked_centres()) {
          const P3 c{lower[0] + i * s + s * q[0], lower[1] + j * s + s * q[1], lower[2] + k * s + s * q[2]};
          bool in = true;
          for (int a = 0; a < 3; ++a) in = in && c[static_cast<size_t>(a)] >= lower[a] && c[static_cast<size_t>(a)] <= upper[a];
          if (in) want.push_back(c);
        }
  // Guards against an empty or nearly empty list, with which the remaining checks would pass
  // without testing anything.
  ASSERT_GT(want.size(), 100u);
  ASSERT_EQ(m.hexahedra.size(), 7 * want.size());
  ASSERT_EQ(m.nodes.size(), 16 * want.size());
  expect_numbering(m);
  // Checks a sample, every 37th sphere. A sphere has 16 nodes, the first eight being the corners
  // of its core, and these lie symmetrically about the centre.
  for (size_t k = 0; k < want.size(); k += 37) {
    // The centre of sphere k: the mean of its core's eight corners.
    P3 centre{0, 0, 0};
    for (int c = 0; c < 8; ++c)
      for (int a = 0; a < 3; ++a) centre[static_cast<size_t>(a)] += m.nodes[16 * k + static_cast<size_t>(c)][static_cast<size_t>(a)] / 8;
    EXPECT_NEAR(distance(centre, want[k]), 0.0, 1e-12) << k;
  }
  // No two spheres overlap: the nodes of different spheres are at least 2R
  // minus the spheres' own extent apart through their centres.
  for (size_t a = 0; a < want.size(); ++a)
    for (size_t b = a + 1; b < want.size(); ++b) ASSERT_GE(distance(want[a], want[b]), 0.02 * (1 - 1e-6));
}

// Geometry 9 is not defined in this deck. The command then generates nothing and the run goes on,
// with no stop message.
TEST_F(Components, PrepackedSpheresOfAnUnknownGeometryGiveNothing) {
  const Mesh m = generate(deck("*COMPONENT_SPHERE_PREPACKED\n1, 2, 1, 0, 0, 0\n9, 0.01, 0, 0, 0\n"));
  EXPECT_TRUE(m.nodes.empty());
  EXPECT_TRUE(m.hexahedra.empty());
}

// ---- Blocks: merging and projection ---------------------------------------------------

components::Block grid(int32_t n, double shift, int64_t first) {
  // A unit cube of n x n x n cells moved along x by `shift`. The points get consecutive positive
  // numbers from `first` in storage order, i fastest, so a number that a merge has changed can be
  // traced back to its source point.
  components::Block b(n, n, n);
  for (int32_t k = 0; k <= n; ++k)
    for (int32_t j = 0; j <= n; ++j)
      for (int32_t i = 0; i <= n; ++i) {
        const size_t at = b.at(i, j, k);
        b.x[3 * at] = shift + static_cast<double>(i) / n;
        b.x[3 * at + 1] = static_cast<double>(j) / n;
        b.x[3 * at + 2] = static_cast<double>(k) / n;
        b.number[at] = first + static_cast<int64_t>(at);
      }
  return b;
}

TEST(ComponentBlocks, MergeOfBlocksSharingAFace) {
  const components::Block a = grid(2, 0.0, 1);
  components::Block b = grid(2, 1.0, 100);
  // Side i = 0 of the second block coincides with side i = 2 of the first at x = 1. A merged point
  // takes the negative number of its partner: the point (0, 0, 0) of `b` lies on point (2, 0, 0)
  // of `a`, which has number 3, and becomes -3. Points without a partner keep their own positive
  // number.
  components::component_merge_(a, b, {2, 2, 2}, {2, 2, 2}, 1e-4f);
  for (int32_t k = 0; k <= 2; ++k)
    for (int32_t j = 0; j <= 2; ++j)
      for (int32_t i = 0; i <= 2; ++i) {
        const size_t at = b.at(i, j, k);
        if (i == 0)
          EXPECT_EQ(b.number[at], -a.number[a.at(2, j, k)]);
        else
          EXPECT_EQ(b.number[at], 100 + static_cast<int64_t>(at));
      }
}

TEST(ComponentBlocks, CellSearchEqualsThePairwiseMerge) {
  // Two sphere-like blocks with points near, at and beyond the tolerance and
  // several sources within it: the last source in visiting order wins.
  components::Block a = grid(4, 0.0, 1), b = grid(4, 1.0 - 0.75e-4, 1000);
  // The blocks overlap by 0.75e-4 and the points are moved by up to 0.6e-4 more in each
  // coordinate, so the gaps fall on both sides of the tolerance of 1e-4.
  for (size_t w = 0; w < b.x.size(); ++w) b.x[w] += 0.6e-4 * std::sin(1.7 * static_cast<double>(w));
  a.number[a.at(4, 2, 2)] = -3;  // a marked point is no source
  // Both routines change the numbers in place, so each gets its own copy of the same block.
  components::Block pairwise = b;
  components::component_merge_(a, b, {4, 4, 4}, {4, 4, 4}, 1e-4f);
  components::component_merge_pairwise_(a, pairwise, {4, 4, 4}, {4, 4, 4}, 1e-4f);
  EXPECT_EQ(b.number, pairwise.number);
  // Shows that the case is not trivial: of the 25 points on the shared side, some but not all must
  // have been merged.
  int64_t marked = 0;
  for (int64_t v : b.number) marked += v < 0 ? 1 : 0;
  EXPECT_GT(marked, 5);
  EXPECT_LT(marked, 25);
  // Wide tolerance: many sources per point.
  components::Block wide = grid(4, 1.0 - 0.75e-4, 1000), wide_pairwise = wide;
  components::component_merge_(a, wide, {4, 4, 4}, {4, 4, 4}, 0.3f);
  components::component_merge_pairwise_(a, wide_pairwise, {4, 4, 4}, {4, 4, 4}, 0.3f);
  EXPECT_EQ(wide.number, wide_pairwise.number);
}

TEST(ComponentBlocks, SelfMergeKeepsTheFirstOfCoincidingPoints) {
  components::Block b = grid(1, 0.0, 1);
  // Point 7 (i=1, j=1, k=1) moved onto point 2 (i=1, j=0, k=0).
  for (int a = 0; a < 3; ++a) b.x[3 * 7 + static_cast<size_t>(a)] = b.x[3 * 1 + static_cast<size_t>(a)];
  // The block is passed as both source and target, with a negative tolerance whose magnitude is
  // the distance. The later point is marked with the first one's number: index 7 becomes -2, and
  // index 1 keeps its 2.
  components::component_merge_(b, b, {1, 1, 1}, {1, 1, 1}, -1e-4f);
  for (size_t at = 0; at < 8; ++at) EXPECT_EQ(b.number[at], at == 7 ? -2 : static_cast<int64_t>(at) + 1);
}

TEST(ComponentBlocks, MergeIsStrictlyBelowTheWidenedTolerance) {
  struct Case {
    double gap;
    bool merged;
  };
  // 0.001f widened to double is about 0.00100000005, slightly above 0.001. A gap of 0.001 is
  // therefore still below the tolerance and merges, while a gap equal to the widened value does
  // not.
  const double widened = static_cast<double>(0.001f);
  for (const Case& c : {Case{0.001, true}, Case{widened, false}, Case{0.0011, false}, Case{0.0009, true}}) {
    // Blocks with extents of 0 hold a single point, so the gap along x is the whole distance
    // between the two.
    components::Block a(0, 0, 0), b(0, 0, 0);
    a.number[0] = 5;
    b.number[0] = 6;
    b.x[0] = c.gap;
    components::component_merge_(a, b, {0, 0, 0}, {0, 0, 0}, 0.001f);
    EXPECT_EQ(b.number[0], c.merged ? -5 : 6) << c.gap;
  }
}

TEST(ComponentBlocks, ProjectionOfAFaceOntoASphere) {
  components::Block b = grid(4, 0.0, 1);
  // The original positions are needed afterwards, since the projection works in place and the
  // expected positions are given as displacements.
  const components::Block before = b;
  std::vector<double> scratch;
  components::Surface s;
  s.type = components::kSurfaceSphere;
  // Centre (-1, 0.5, 0.5) and radius 2.5. The side i = 4 at x = 1 is inside the sphere, so its
  // points are pushed outward.
  s.p = {-1.0, 0.5, 0.5, 2.5, 0, 0, 0};
  const double q[3] = {0, 0, 0};
  components::component_project_(b, scratch, {4, 4, 4}, 2, 1, q, s);
  for (int32_t k = 0; k <= 4; ++k)
    for (int32_t j = 0; j <= 4; ++j) {
      const size_t face = b.at(4, j, k);
      const double* f = &b.x[3 * face];
      EXPECT_NEAR(std::hypot(f[0] + 1.0, f[1] - 0.5, f[2] - 0.5), 2.5, 1e-12);
      for (int32_t i = 0; i < 4; ++i) {
        const size_t at = b.at(i, j, k);
        // The side's displacement fades out linearly across the block: points at i = 0 stay, those
        // at i = 2 move by half of it. This keeps the opposite side in place for the neighbouring
        // block. The scratch array holds the displacement of the side itself.
        const double w = i / 4.0;
        for (int a = 0; a < 3; ++a) {
          const double u = f[a] - before.x[3 * face + static_cast<size_t>(a)];
          EXPECT_NEAR(b.x[3 * at + static_cast<size_t>(a)], before.x[3 * at + static_cast<size_t>(a)] + w * u, 1e-14);
          EXPECT_NEAR(scratch[3 * face + static_cast<size_t>(a)], u, 1e-15);
        }
      }
    }
}

// A block of one point has no thickness across which a displacement could fade. The point stays
// where it is, and the scratch array is still sized to it and filled with zeros.
TEST(ComponentBlocks, ProjectionWithNoExtentsMovesNothing) {
  components::Block b(0, 0, 0);
  b.x = {3.0, 0.0, 0.0};
  std::vector<double> scratch;
  components::Surface s;
  s.p = {0, 0, 0, 1.0, 0, 0, 0};
  const double q[3] = {0, 0, 0};
  components::component_project_(b, scratch, {0, 0, 0}, 2, 1, q, s);
  EXPECT_EQ(b.x, (std::vector<double>{3.0, 0.0, 0.0}));
  EXPECT_EQ(scratch, (std::vector<double>{0.0, 0.0, 0.0}));
}

TEST(ComponentBlocks, WrapAroundTheYAxis) {
  components::Block b(0, 1, 4);
  for (int32_t k = 0; k <= 4; ++k)
    for (int32_t j = 0; j <= 1; ++j) {
      const size_t at = b.at(0, j, k);
      // The points of all k start at the same place. The angle therefore has to come from the
      // index k and not from the coordinates; x supplies the radius, and the z of 7 is
      // overwritten.
      b.x[3 * at] = 2.0;
      b.x[3 * at + 1] = 0.25 + j;
      b.x[3 * at + 2] = 7.0;
    }
  std::vector<double> scratch;
  components::Surface s;
  s.type = components::kSurfaceWrap;
  s.p = {std::numbers::pi / 2, 0, 0, 0, 0, 0, 0};
  const double q[3] = {0, 0, 0};
  components::component_project_(b, scratch, {0, 1, 4}, 0, 1, q, s);
  for (int32_t k = 0; k <= 4; ++k)
    for (int32_t j = 0; j <= 1; ++j) {
      const double* x = &b.x[3 * b.at(0, j, k)];
      // The angle runs from -90 degrees at k = 0 to 0 at k = 4, the range pi/2 given in `s.p`. For
      // k = 2 it is -45 degrees, which puts the point at x = 1.414 and z = -1.414.
      const double theta = (-90.0 + 22.5 * k) * std::numbers::pi / 180.0;
      EXPECT_NEAR(x[0], 2.0 * std::cos(theta), 1e-15);
      EXPECT_NEAR(x[2], 2.0 * std::sin(theta), 1e-15);
      EXPECT_EQ(x[1], 0.25 + j);
    }
}

TEST(ComponentBlocks, PointsTheSurfaceCannotTakeKeepTheirPlace) {
  struct Case {
    const char* name;
    int32_t type, mode;
    std::array<double, 7> p;
    P3 x;
  };
  // In none of these is there a target on the surface. A sphere's centre and a point on the
  // cylinder's axis have no outward direction. In the third case the ray from q at the origin
  // through (0, 3, 0.5) runs along y, while the cylinder of radius 1 stands at x = 5.
  const Case cases[] = {
      {"sphere at its centre", components::kSurfaceSphere, 1, {1, 2, 3, 1, 0, 0, 0}, {1, 2, 3}},
      {"cylinder mode 0 on the axis", components::kSurfaceCylinder, 0, {0, 0, 0, 0, 0, 1, 1}, {0, 0, 0.5}},
      {"cylinder mode 1 missing it", components::kSurfaceCylinder, 1, {5, 0, 0, 5, 0, 1, 1}, {0, 3, 0.5}},
  };
  for (const Case& c : cases) {
    // Two points along i: the whole region is projected, nothing smoothed.
    components::Block b(1, 0, 0);
    b.x = {c.x[0], c.x[1], c.x[2], c.x[0], c.x[1], c.x[2]};
    const std::vector<double> before = b.x;
    std::vector<double> scratch;
    components::Surface s;
    s.type = c.type;
    s.p = c.p;
    const double q[3] = {0, 0, 0};
    components::component_project_(b, scratch, {1, 0, 0}, 0, c.mode, q, s);
    // Exact equality, because the points must be left untouched; a division by a zero distance
    // would show up as a value that is not a number.
    EXPECT_EQ(b.x, before) << c.name;
  }
}

TEST(ComponentBlocks, CylinderModesReachTheRadius) {
  for (int32_t mode : {0, 1}) {
    components::Block b(1, 0, 0);
    b.x = {0.3, 0.2, 0.7, -0.4, 0.1, 1.2};
    std::vector<double> scratch;
    components::Surface s;
    s.type = components::kSurfaceCylinder;
    // Axis from the origin to (0, 0, 2) and radius 1.5. One of the points lies on each side of the
    // axis, and both are inside the cylinder.
    s.p = {0, 0, 0, 0, 0, 2, 1.5};
    const double q[3] = {0.1, -0.1, 0};
    components::component_project_(b, scratch, {1, 0, 0}, 0, mode, q, s);
    for (int p = 0; p < 2; ++p) {
      EXPECT_NEAR(std::hypot(b.x[3 * p], b.x[3 * p + 1]), 1.5, 1e-14) << mode;
      // The projection moves points at right angles to the axis, so z must not change at all, even
      // in mode 1, where q lies at a different height.
      EXPECT_EQ(b.x[3 * p + 2], p == 0 ? 0.7 : 1.2);
    }
    // Mode 0 keeps the direction from the axis, mode 1 the one from q.
    const double from[2] = {mode == 0 ? 0.0 : 0.1, mode == 0 ? 0.0 : -0.1};
    // Cross product of the old and the new direction in the x-y plane, zero when the point moved
    // along its line from the axis or from q. It is checked for the first point, (0.3, 0.2).
    EXPECT_NEAR((b.x[1] - from[1]) * (0.3 - from[0]) - (b.x[0] - from[0]) * (0.2 - from[1]), 0.0, 1e-14);
  }
}

// One faulty command and the message that it must stop with. `text` goes into a regular expression
// unchanged, so parentheses in it have to be escaped.
struct BadCommand {
  const char* name;
  std::string command;
  const char* context;  // keyword, then " at line L,F" counted from its keyword line
  const char* text;
};

// Joins the deck and build helpers of `Components` with the table of cases, so the faulty commands
// run through the same `generate()` as the valid ones.
class ComponentMessages : public Components, public ::testing::WithParamInterface<BadCommand> {};

// The context line names the file line: the keyword's line plus the line
// counted from it (the title line included).
TEST_P(ComponentMessages, StopWithTheNumberedMessage) {
  const BadCommand& c = GetParam();
  const std::string text = deck(c.command);
  std::string context = c.context;
  const size_t at = context.find(" at line ");
  std::string pattern = "Error in command \\*" + context.substr(0, at);
  // A context without a line number is allowed. The messages on unknown coordinate systems name
  // just the command, and the pattern then goes straight on to the message.
  if (at != std::string::npos) {
    const std::string keyword = "\n*" + context.substr(0, at) + "\n";
    const size_t where = text.find(keyword);
    const int32_t keyword_line = static_cast<int32_t>(std::count(text.begin(), text.begin() + where + 1, '\n')) + 1;
    const std::string rest = context.substr(at + 9);
    const size_t comma = rest.find(',');
    const int32_t line = keyword_line + std::stoi(rest.substr(0, comma));
    // The field number after the comma is copied as it stands. A message about a whole card has no
    // comma and ends with the line number.
    pattern += " at line " + std::to_string(line) + (comma == std::string::npos ? "" : rest.substr(comma)) +
               " in file ";
  }
  pattern += std::string(".*\n ") + c.text + "\n";
  // The stop is expected while the deck is read or built, so the whole of `generate()` runs inside
  // the check.
  EXPECT_STOP_SAYING(generate(text), pattern);
}

const std::string kTitled = "\"titled\"\n";
// The size cases follow from the element counts: 1000 x 1000 x 11 = 11 million for the box, 7 x
// 113^3 = 10,100,279 for the sphere and 3 x 60^2 x 1000 = 10.8 million for the cylinder. Counts of
// 3e9 do not fit a 32-bit integer and must still end in the same message. Names become part of the
// test names, so they have to be unique and consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, ComponentMessages,
    ::testing::Values(
        BadCommand{"BoxTooManyElements", "*COMPONENT_BOX\n1, 1, 1000, 1000, 11, 0\n0, 0, 0, 1, 1, 1\n",
                   "COMPONENT_BOX at line 1,3", "Too many elements"},
        BadCommand{"BoxHugeCountsDoNotOverflow", "*COMPONENT_BOX\n1, 1, 3e9, 3e9, 3e9, 0\n0, 0, 0, 1, 1, 1\n",
                   "COMPONENT_BOX at line 1,3", "Too many elements"},
        BadCommand{"BoxNegativeCount", "*COMPONENT_BOX\n" + kTitled + "1, 1, 2, -3, 1, 0\n0, 0, 0, 1, 1, 1\n",
                   "COMPONENT_BOX at line 2,4", "Invalid discretization of component \\(-3\\)"},
        BadCommand{"BoxUnknownPart", "*COMPONENT_BOX\n1, 9, 2, 2, 1, 0\n0, 0, 0, 1, 1, 1\n",
                   "COMPONENT_BOX at line 1,2", "Invalid part ID \\(9\\)"},
        BadCommand{"BoxZeroVolume", "*COMPONENT_BOX\n" + kTitled + "1, 1, 2, 2, 1, 0\n0, 0, 0, 0, 1, 1\n",
                   "COMPONENT_BOX at line 3", "Zero volume of component"},
        BadCommand{"BoxUnknownSystem", "*COMPONENT_BOX\n1, 1, 2, 2, 1, 6\n0, 0, 0, 1, 1, 1\n",
                   "COMPONENT_BOX", "Invalid coordinate system ID \\(6\\)"},
        BadCommand{"BoxCylindricalSystem", "*COMPONENT_BOX\n1, 1, 2, 2, 1, 8\n0, 0, 0, 1, 1, 1\n",
                   "COMPONENT_BOX at line 1,6", "Invalid coordinate system type"},
        BadCommand{"IrregularMidEdgeNumberOutside",
                   "*COMPONENT_BOX_IRREGULAR\n1, 1, 1, 1, 1, 0\n0, 0, 0, 1, 0, 0\n1, 1, 0, 0, 1, 0\n"
                   "0, 0, 1, 1, 0, 1\n1, 1, 1, 0, 1, 1\n9, 0.5, 0, 0, 21, 1, 0.5, 0\n",
                   "COMPONENT_BOX_IRREGULAR at line 6,5", "Invalid discretization of component \\(21\\)"},
        BadCommand{"PipeUnknownPart", "*COMPONENT_PIPE\n1, 9, 1, 4, 1, 0, 0, 0\n0, 0, 0, 0, 0, 1, 1, 2\n",
                   "COMPONENT_PIPE at line 1,2", "Invalid part ID \\(9\\)"},
        BadCommand{"PipeNegativeSector", "*COMPONENT_PIPE\n1, 1, 1, 4, 1, 0, -90, 0\n0, 0, 0, 0, 0, 1, 1, 2\n",
                   "COMPONENT_PIPE at line 1,7", "Invalid value"},
        BadCommand{"PipeSectorOver360", "*COMPONENT_PIPE\n1, 1, 1, 4, 1, 0, 400, 0\n0, 0, 0, 0, 0, 1, 1, 2\n",
                   "COMPONENT_PIPE at line 1,7", "Invalid value"},
        BadCommand{"PipeFullCircleThreeColumns", "*COMPONENT_PIPE\n" + kTitled + "1, 1, 1, 3, 1, 0, 0, 0\n0, 0, 0, 0, 0, 1, 1, 2\n",
                   "COMPONENT_PIPE at line 2,4", "Minimum number of elements in circumferential direction is 4"},
        BadCommand{"Pipe360TwoColumns", "*COMPONENT_PIPE\n1, 1, 1, 2, 1, 0, 360, 0\n0, 0, 0, 0, 0, 1, 1, 2\n",
                   "COMPONENT_PIPE at line 1,4", "Minimum number of elements in circumferential direction is 4"},
        BadCommand{"PipeTooManyElements", "*COMPONENT_PIPE\n1, 1, 10000, 100, 11, 0, 0, 0\n0, 0, 0, 0, 0, 1, 1, 2\n",
                   "COMPONENT_PIPE at line 1,3", "Too many elements"},
        BadCommand{"PipeNoAxialElements", "*COMPONENT_PIPE\n1, 1, 0, 4, 1, 0, 0, 0\n0, 0, 0, 0, 0, 1, 1, 2\n",
                   "COMPONENT_PIPE at line 1,3", "Invalid discretization of component \\(0\\)"},
        BadCommand{"PipeNoCircumferentialElements", "*COMPONENT_PIPE\n1, 1, 1, 0, 1, 0, 90, 0\n0, 0, 0, 0, 0, 1, 1, 2\n",
                   "COMPONENT_PIPE at line 1,4", "Invalid discretization of component \\(0\\)"},
        BadCommand{"PipeNoRadialElements", "*COMPONENT_PIPE\n1, 1, 1, 4, -1, 0, 0, 0\n0, 0, 0, 0, 0, 1, 1, 2\n",
                   "COMPONENT_PIPE at line 1,5", "Invalid discretization of component \\(-1\\)"},
        BadCommand{"PipeNoWall", "*COMPONENT_PIPE\n1, 1, 1, 4, 1, 0, 0, 0\n0, 0, 0, 0, 0, 1, 2, 2\n",
                   "COMPONENT_PIPE at line 2", "Zero volume of component"},
        BadCommand{"PipeNoLength", "*COMPONENT_PIPE\n" + kTitled + "1, 1, 1, 4, 1, 0, 0, 0\n1, 1, 1, 1, 1, 1, 1, 2\n",
                   "COMPONENT_PIPE at line 3", "Zero volume of component"},
        BadCommand{"PipeSolidThenHollow", "*COMPONENT_PIPE\n1, 1, 1, 4, 1, 0, 0, 0\n0, 0, 0, 0, 0, 1, 0, 2\n1, 2\n",
                   "COMPONENT_PIPE at line 3,1", "Invalid value"},
        // Second end given as (0, 1.5): its inner radius defaults to R1 = 2 > 1.5.
        BadCommand{"PipeDefaultedInnerBeyondOuter", "*COMPONENT_PIPE\n1, 1, 1, 4, 1, 0, 0, 0\n0, 0, 0, 0, 0, 1, 2, 3\n0, 1.5\n",
                   "COMPONENT_PIPE at line 3,2", "Invalid value"},
        BadCommand{"PipeNegativeRadius", "*COMPONENT_PIPE\n1, 1, 1, 4, 1, 0, 0, 0\n0, 0, 0, 0, 0, 1, -1, 2\n",
                   "COMPONENT_PIPE at line 2,7", "Invalid value"},
        BadCommand{"PipeUnknownSystem", "*COMPONENT_PIPE\n1, 1, 1, 4, 1, 6, 0, 0\n0, 0, 0, 0, 0, 1, 1, 2\n",
                   "COMPONENT_PIPE", "Invalid coordinate system ID \\(6\\)"},
        BadCommand{"PipeCylindricalSystem", "*COMPONENT_PIPE\n1, 1, 1, 4, 1, 8, 0, 0\n0, 0, 0, 0, 0, 1, 1, 2\n",
                   "COMPONENT_PIPE at line 1,6", "Invalid coordinate system type"},
        BadCommand{"BoltWasherWithoutThickness", "*COMPONENT_BOLT\n1, 0, 0, 0, 1, 0, 0\n12, 30, 5, 0\n",
                   "COMPONENT_BOLT at line 2,4", "Washer thickness must be defined"},
        // Washers that would be inside out: negative thickness, outer diameter not
        // beyond the inner one (given, or 1.05 D by default), negative inner one.
        BadCommand{"BoltWasherNegativeThickness", "*COMPONENT_BOLT\n1, 1, 0, 1, 0, 0, 0\n12, 30, 5, -1.5\n",
                   "COMPONENT_BOLT at line 2,4", "Invalid value"},
        BadCommand{"BoltWasherOuterInsideDefaultInner", "*COMPONENT_BOLT\n1, 1, 0, 0, 1, 0, 0\n12, 30, 5, 1.5, 10\n",
                   "COMPONENT_BOLT at line 2,5", "Invalid value"},
        BadCommand{"BoltWasherOuterInsideInner", "*COMPONENT_BOLT\n1, 1, 0, 1, 0, 0, 0\n12, 30, 5, 1.5, 24, 30\n",
                   "COMPONENT_BOLT at line 2,5", "Invalid value"},
        BadCommand{"BoltWasherNegativeInner", "*COMPONENT_BOLT\n1, 1, 0, 1, 0, 0, 0\n12, 30, 5, 1.5, 24, -13\n",
                   "COMPONENT_BOLT at line 2,6", "Invalid value"},
        BadCommand{"BoltUnknownBoltPart", "*COMPONENT_BOLT\n1, 9, 0, 0, 0, 0, 0\n12, 30, 5, 1\n",
                   "COMPONENT_BOLT at line 1,2", "Invalid part ID \\(9\\)"},
        BadCommand{"BoltUnknownNutPart", "*COMPONENT_BOLT\n1, 1, 9, 0, 0, 0, 0\n12, 30, 5, 1\n",
                   "COMPONENT_BOLT at line 1,3", "Invalid part ID \\(9\\)"},
        BadCommand{"BoltUnknownWasher1Part", "*COMPONENT_BOLT\n" + kTitled + "1, 1, 1, 9, 0, 0, 0\n12, 30, 5, 1\n",
                   "COMPONENT_BOLT at line 2,4", "Invalid part ID \\(9\\)"},
        BadCommand{"BoltUnknownWasher2Part", "*COMPONENT_BOLT\n1, 1, 1, 1, 9, 0, 0\n12, 30, 5, 1\n",
                   "COMPONENT_BOLT at line 1,5", "Invalid part ID \\(9\\)"},
        BadCommand{"BoltNoDiameter", "*COMPONENT_BOLT\n1, 1, 0, 0, 0, 0, 0\n0, 30, 5, 1\n",
                   "COMPONENT_BOLT at line 2,1", "Zero volume of component"},
        BadCommand{"BoltNoLength", "*COMPONENT_BOLT\n1, 1, 0, 0, 0, 0, 0\n12, -1, 5, 1\n",
                   "COMPONENT_BOLT at line 2,2", "Zero volume of component"},
        BadCommand{"BoltUnknownTable", "*COMPONENT_BOLT\n1, 1, 0, 0, 0, 0, 4\n12, 30, 5, 1\n",
                   "COMPONENT_BOLT at line 1,7", "Invalid table ID \\(4\\)"},
        BadCommand{"BoltTableOfFiveColumns", "*TABLE\n4, 5\n1, 2, 3, 4, 5\n*COMPONENT_BOLT\n1, 1, 0, 0, 0, 0, 4\n12, 30, 5, 1\n",
                   "COMPONENT_BOLT at line 1,7", "The table needs to have 6 or 7 data columns"},
        BadCommand{"BoltTableRowWithoutDirection",
                   "*TABLE\n4, 6\n0, 0, 0, 0, 0, 1\n5, 5, 5, 0, 0, 0\n*COMPONENT_BOLT\n1, 1, 0, 0, 0, 0, 4\n12, 30, 5, 1\n",
                   "TABLE at line 3,4", "Invalid value"},
        BadCommand{"BoltUnknownSystem", "*COMPONENT_BOLT\n1, 1, 0, 0, 0, 6, 0\n12, 30, 5, 1\n",
                   "COMPONENT_BOLT", "Invalid coordinate system ID \\(6\\)"},
        BadCommand{"SphereUnknownPart", "*COMPONENT_SPHERE\n1, 9, 2, 0, 0, 0\n0, 0, 0, 1, 0\n",
                   "COMPONENT_SPHERE at line 1,2", "Invalid part ID \\(9\\)"},
        BadCommand{"SphereNoDivisions", "*COMPONENT_SPHERE\n1, 1, 0, 0, 0, 0\n0, 0, 0, 1, 0\n",
                   "COMPONENT_SPHERE at line 1,3", "Invalid discretization of component \\(0\\)"},
        BadCommand{"SphereNoRadius", "*COMPONENT_SPHERE\n" + kTitled + "1, 1, 2, 0, 0, 0\n0, 0, 0, 0, 0\n",
                   "COMPONENT_SPHERE at line 3,4", "Zero volume of component"},
        BadCommand{"SphereNegativeSecondRadius", "*COMPONENT_SPHERE\n1, 1, 2, 0, 0, 0\n0, 0, 0, 2, -1\n",
                   "COMPONENT_SPHERE at line 2,5", "Zero volume of component"},
        BadCommand{"SphereShellWithoutThickness", "*COMPONENT_SPHERE\n1, 1, 2, 0, 0, 0\n0, 0, 0, 2, 2\n",
                   "COMPONENT_SPHERE at line 2,5", "Zero volume of component"},
        BadCommand{"SphereTooManyElements", "*COMPONENT_SPHERE\n1, 1, 113, 0, 0, 0\n0, 0, 0, 1, 0\n",
                   "COMPONENT_SPHERE at line 1,3", "Too many elements"},
        BadCommand{"SphereHugeCountDoesNotOverflow", "*COMPONENT_SPHERE\n1, 1, 3e9, 0, 0, 0\n0, 0, 0, 1, 0\n",
                   "COMPONENT_SPHERE at line 1,3", "Too many elements"},
        BadCommand{"SphereUnknownSystem", "*COMPONENT_SPHERE\n1, 1, 2, 0, 6, 0\n0, 0, 0, 1, 0\n",
                   "COMPONENT_SPHERE", "Invalid coordinate system ID \\(6\\)"},
        BadCommand{"CylinderUnknownPart", "*COMPONENT_CYLINDER\n1, 9, 1, 2, 0, 0\n0, 0, 0, 0, 0, 1, 1, 0\n",
                   "COMPONENT_CYLINDER at line 1,2", "Invalid part ID \\(9\\)"},
        BadCommand{"CylinderTooManyLayers", "*COMPONENT_CYLINDER\n1, 1, 1001, 2, 0, 0\n0, 0, 0, 0, 0, 1, 1, 0\n",
                   "COMPONENT_CYLINDER at line 1,3", "Invalid discretization of component \\(1001\\)"},
        BadCommand{"CylinderNoLayers", "*COMPONENT_CYLINDER\n1, 1, 0, 2, 0, 0\n0, 0, 0, 0, 0, 1, 1, 0\n",
                   "COMPONENT_CYLINDER at line 1,3", "Invalid discretization of component \\(0\\)"},
        BadCommand{"CylinderTooFine", "*COMPONENT_CYLINDER\n1, 1, 1, 351, 0, 0\n0, 0, 0, 0, 0, 1, 1, 0\n",
                   "COMPONENT_CYLINDER at line 1,4", "Invalid discretization of component \\(351\\)"},
        BadCommand{"CylinderNoCrossSection", "*COMPONENT_CYLINDER\n1, 1, 2, 0, 0, 0\n0, 0, 0, 0, 0, 1, 1, 0\n",
                   "COMPONENT_CYLINDER at line 1,4", "Invalid discretization of component \\(0\\)"},
        BadCommand{"CylinderNoRadius", "*COMPONENT_CYLINDER\n" + kTitled + "1, 1, 1, 2, 0, 0\n0, 0, 0, 0, 0, 1, 0, 1\n",
                   "COMPONENT_CYLINDER at line 3,7", "Zero volume of component"},
        BadCommand{"CylinderNegativeSecondRadius", "*COMPONENT_CYLINDER\n1, 1, 1, 2, 0, 0\n0, 0, 0, 0, 0, 1, 1, -1\n",
                   "COMPONENT_CYLINDER at line 2,8", "Invalid value"},
        BadCommand{"CylinderNoLength", "*COMPONENT_CYLINDER\n1, 1, 1, 2, 0, 0\n1, 1, 1, 1, 1, 1, 1, 0\n",
                   "COMPONENT_CYLINDER at line 2", "Zero volume of component"},
        BadCommand{"CylinderTooManyElements", "*COMPONENT_CYLINDER\n1, 1, 1000, 60, 0, 0\n0, 0, 0, 0, 0, 1, 1, 0\n",
                   "COMPONENT_CYLINDER at line 1,3", "Too many elements"},
        BadCommand{"CylinderCylindricalSystem", "*COMPONENT_CYLINDER\n1, 1, 1, 2, 8, 0\n0, 0, 0, 0, 0, 1, 1, 0\n",
                   "COMPONENT_CYLINDER at line 1,5", "Invalid coordinate system type"},
        BadCommand{"PrepackedTooManyElementsInAll", "*GEOMETRY_BOX\n9, 0\n0, 0, 0, 1, 1, 1\n*COMPONENT_SPHERE_PREPACKED\n1, 1, 10, 0, 0, 0\n9, 0.01, 0, 0, 0\n",
                   "COMPONENT_SPHERE_PREPACKED at line 1,3", "Too many elements"},
        BadCommand{"SectorWithoutLayers", "*COMPONENT_SPHERE\n1, 1, 2, 0, 0, 90\n0, 0, 0, 1, 0\n",
                   "COMPONENT_SPHERE at line 1,4", "Invalid discretization of component \\(0\\)"},
        BadCommand{"SectorBeyondAFullTurn", "*COMPONENT_SPHERE\n1, 1, 2, 2, 0, 400\n0, 0, 0, 1, 0\n",
                   "COMPONENT_SPHERE at line 1,6", "Invalid discretization of component"},
        BadCommand{"SectorNegativeAngle", "*COMPONENT_SPHERE\n1, 1, 2, 2, 0, -90\n0, 0, 0, 1, 0\n",
                   "COMPONENT_SPHERE at line 1,6", "Invalid discretization of component"},
        BadCommand{"BoltCylindricalSystem", "*COMPONENT_BOLT\n1, 1, 0, 0, 0, 8, 0\n12, 30, 5, 1\n",
                   "COMPONENT_BOLT at line 1,6", "Invalid coordinate system type"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
