// Lumping weights, mass shares, element command records, node marking by
// part and the part-ID change.
#include <numeric>

#include "model/tables/tables_internal.h"
#include "tables_fixture.h"

namespace {

// Helper routines of the table code are tested one at a time: weights that spread an element's
// mass over its nodes, access to element command records, marking the nodes of a part, and moving
// elements to another part. The mass tests fill a few database arrays by hand. The marking tests
// share one small deck, and the part-change tests reuse it, add their commands and then run the
// set-up passes in order. Part membership is read back from word 2 of the element commands,
// because the part change rewrites those records.
int32_t tables_part(int32_t cls, int32_t k) {
  return tables::element_word(cls, k, 2);
}

// ---- Lumping weights -------------------------------------------------------------------

struct WeightSum {
  int32_t cls;
  // The tolerance differs by class, since some expected sums are given to fewer digits.
  double sum, tolerance;
};
class LumpingWeights : public ::testing::TestWithParam<WeightSum> {};
TEST_P(LumpingWeights, SumOverTheNodes) {
  const WeightSum& c = GetParam();
  double sum = 0.0;
  for (int32_t j = 1; j <= kClassNodes[c.cls]; ++j) sum += lumping_weight(c.cls, j);
  EXPECT_NEAR(sum, c.sum, c.tolerance) << "class " << c.cls;
}
// Seven classes add up to 1 within rounding. The sums for kPriq and kPric lie slightly below 1,
// and the test fixes those values.
INSTANTIATE_TEST_SUITE_P(
    Classes, LumpingWeights,
    ::testing::Values(WeightSum{kTetl, 1.0, 1e-15}, WeightSum{kHexl, 1.0, 1e-15},
                      WeightSum{kTetq, 1.0, 1e-15}, WeightSum{kHexq, 1.0, 1e-15},
                      WeightSum{kTetc, 1.0, 1e-15}, WeightSum{kHexc, 1.0, 1e-15},
                      WeightSum{kPril, 1.0, 1e-15}, WeightSum{kPriq, 0.999993, 1e-12},
                      WeightSum{kPric, 0.99998661, 1e-8}));

class Shares : public TablesTest {
 public:
  // One element of class cls with mass m and mass-scale factor s.
  void one_element(int32_t cls, double m, double s) {
    // Element counts of the solid classes lie side by side, with class 1 at kSolidCountFirst.
    ig(kSolidCountFirst + cls - 1) = 1;
    // The arrays must be given room before db_at can write to them.
    db_expand(class_arrays(cls).mass, 1);
    db_expand(class_arrays(cls).mscale, 2);
    db_at(class_arrays(cls).mass, 1) = m;
    db_at(class_arrays(cls).mscale, 1) = s;
  }
};

TEST_F(Shares, HexqMassOnItsNodes) {
  // The mass 1728 is 12 cubed, which makes the shares whole numbers: 8 corners at 125, 12 edge
  // nodes at 50, 6 face nodes at 20 and the centre at 8 add up to 1000 + 600 + 120 + 8 = 1728.
  one_element(kHexq, 1728.0, 1.5);
  std::vector<double> shares(27, -1.0), added(27, -1.0);
  element_node_mass_(1, kHexq, shares, added);
  EXPECT_NEAR(shares[0], 125.0, 1e-12);
  EXPECT_NEAR(shares[8], 50.0, 1e-12);
  EXPECT_NEAR(shares[20], 20.0, 1e-12);
  EXPECT_NEAR(shares[26], 8.0, 1e-12);
  EXPECT_NEAR(std::accumulate(shares.begin(), shares.end(), 0.0), 1728.0, 1e-10);
  // Added mass is the node's share times s - 1, here 125 x 0.5.
  EXPECT_NEAR(added[0], 62.5, 1e-12);  // f = s - 1
}

TEST_F(Shares, NoAddedMassWithoutScaling) {
  // A factor below 1 must not give negative added mass; 0.5 is treated like 1.
  for (double s : {1.0, 0.5}) {
    one_element(kTetq, 2.0, s);
    std::vector<double> shares(10), added(10, -1.0);
    element_node_mass_(1, kTetq, shares, added);
    // Corners weigh 5/28 and mid-edge nodes 1/21, so 4 x 5/28 + 6 x 1/21 = 1.
    EXPECT_NEAR(shares[0], 2.0 * 5.0 / 28.0, 1e-15);
    EXPECT_NEAR(shares[9], 2.0 / 21.0, 1e-15);
    for (double a : added) EXPECT_EQ(a, 0.0);
    // one_element sizes its arrays anew in the next pass, so the database is emptied and its four
    // pools are allocated again.
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 16, pool);
  }
}

TEST_F(Shares, ShellSharesAndOtherClasses) {
  ig(kShellCount) = 2;
  db_expand(slot::ip_shell_mass, 2);
  db_expand(slot::ip_shell_node, 8);
  // The first shell repeats node 3 and counts as a triangle: its mass 3 goes to three nodes and
  // the repeated corner gets 0. The second has four distinct nodes with 1 each.
  const std::vector<int32_t> nodes = {1, 2, 3, 3, 1, 2, 3, 4};
  for (int j = 0; j < 8; ++j) db_at(slot::ip_shell_node, j + 1) = nodes[j];
  db_at(slot::ip_shell_mass, 1) = 3.0;
  db_at(slot::ip_shell_mass, 2) = 4.0;
  std::vector<double> shares(4), added(4, -1.0);
  element_node_mass_(1, kShell, shares, added);
  EXPECT_EQ(shares, (std::vector<double>{1.0, 1.0, 1.0, 0.0}));
  EXPECT_EQ(added, (std::vector<double>{0.0, 0.0, 0.0, 0.0}));
  element_node_mass_(2, kShell, shares, added);
  EXPECT_EQ(shares, (std::vector<double>{1.0, 1.0, 1.0, 1.0}));
  std::vector<double> untouched(4, 9.0), untouched_added(4, 9.0);
  // A class that is neither solid nor shell leaves the caller's arrays alone, so callers can't
  // rely on them being cleared.
  element_node_mass_(1, kRebarTruss, untouched, untouched_added);
  EXPECT_EQ(untouched, (std::vector<double>(4, 9.0)));
}

// ---- Element command records ----------------------------------------------------------------

TEST_F(TablesTest, PrismRecordReadAndWrittenBack) {
  // The prism is written as a hexahedron with doubled nodes, 5, 5, 6, 6, and reading reduces it to
  // six.
  element(kPril, 7, 3, {1, 2, 3, 4, 5, 5, 6, 6});
  int32_t id = 0, part_id = 0;
  std::vector<int32_t> nodes(6);
  get_element_keyword_data_(1, kPril, id, part_id, nodes);
  EXPECT_EQ(id, 7);
  EXPECT_EQ(part_id, 3);
  EXPECT_EQ(nodes, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  // Writing fills the two spare words with the last node, so the record ends in 5, 6, 6, 6 rather
  // than the pattern it was read from.
  set_element_keyword_data_(1, kPril, 8, 4, nodes);
  EXPECT_EQ(ints(db_sub(slot::ip_ikey, kKeywordElementLprism), 10),
            (std::vector<int32_t>{8, 4, 1, 2, 3, 4, 5, 6, 6, 6}));
}

// ---- Node marking ------------------------------------------------------------------------

class Marking : public TablesTest {
 public:
  void SetUp() override {
    TablesTest::SetUp();
    int32_t id = 1;
    // x runs fastest, then y, then z, giving nodes 10, 20, ... 120. Their sorted index is the ID
    // divided by ten, which makes the two ways of marking easy to compare.
    for (double z : {0.0, 1.0})
      for (double y : {0.0, 1.0})
        for (double x : {0.0, 1.0, 2.0}) node(10 * id++, x, y, z);
    materials({{1, 1, 1.0}, {2, 4, 1.0}});
    part({1}, 1);
    part({2}, 1);
    part({3}, 2);
    // The hexahedron takes the half with x from 0 to 1. It shares node 20 with the tetrahedron,
    // which in turn shares 30, 60 and 90 with the shell.
    element(kHexl, 1, 1, {10, 20, 50, 40, 70, 80, 110, 100});
    element(kTetl, 2, 2, {20, 30, 60, 90});
    shell(3, 3, 30, 60, 120, 90);
  }
  // Returns the marked positions counted from 1: user IDs for the command version, sorted indices
  // for the table version.
  std::vector<int32_t> marked(const std::vector<int32_t>& mask) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < mask.size(); ++i)
      if (mask[i] == 1) out.push_back(static_cast<int32_t>(i + 1));
    return out;
  }
};

TEST_F(Marking, RawCommandsByNodeUserId) {
  // This version indexes the mask by user ID, so the mask must reach the largest ID, 120, rather
  // than the node count of 12.
  std::vector<int32_t> mask(120, 0);
  mark_nodes_in_part_kw_(2, mask);
  EXPECT_EQ(marked(mask), (std::vector<int32_t>{20, 30, 60, 90}));
  mark_nodes_in_part_kw_(3, mask);  // accumulates
  EXPECT_EQ(marked(mask), (std::vector<int32_t>{20, 30, 60, 90, 120}));
  mark_nodes_in_part_kw_(9, mask);  // no element: unchanged
  EXPECT_EQ(marked(mask).size(), 5u);
}

TEST_F(Marking, QuadraticPrismCommandsMarkAllEighteenNodes) {
  std::vector<int32_t> nodes(18);
  // Nodes 200 to 217 have no NODE command. Marking from the raw commands doesn't look them up, so
  // a long enough mask is all it needs.
  std::iota(nodes.begin(), nodes.end(), 200);
  element(kPriq, 50, 7, nodes);
  std::vector<int32_t> mask(300, 0);
  mark_nodes_in_part_kw_(7, mask);
  EXPECT_EQ(marked(mask).size(), 18u);
}

TEST_F(Marking, TablesSkipFailedSolidsButNotShells) {
  build_all();
  const int32_t n = ig(kNodeCount);
  // One entry per node is enough here, because the built tables use sorted indices.
  std::vector<int32_t> mask(n, 0);
  mark_nodes_in_part_(1, mask);
  EXPECT_EQ(marked(mask), (std::vector<int32_t>{1, 2, 4, 5, 7, 8, 10, 11}));
  db_expand(class_arrays(kTetl).fail, 1);
  // The tetrahedron is the sole element of part 2, so marking it as failed leaves nothing to mark.
  db_at(class_arrays(kTetl).fail, 1) = 1;
  // Marking adds to the mask, so the nodes of part 1 have to be cleared first.
  std::fill(mask.begin(), mask.end(), 0);
  mark_nodes_in_part_(2, mask);
  EXPECT_TRUE(marked(mask).empty());
  mark_nodes_in_part_(3, mask);
  EXPECT_EQ(marked(mask), (std::vector<int32_t>{3, 6, 9, 12}));
}

// ---- Part-ID change ---------------------------------------------------------------------

class ChangePartId : public Marking {
 public:
  void change(int32_t id, int32_t from, int32_t to, int32_t geometry, std::string_view title = "") {
    store(kKeywordChangePartId, {id, from, to, geometry}, {}, padded(title, 160));
  }
  // The driver's part of the sequence up to the part-ID change.
  void apply() {
    // The change checks its target part and the corner nodes of the elements, so the part and node
    // passes have to run before it.
    build_parts_first();
    build_part_info();
    counts_from_directory();
    init_node_1_();
    const int32_t n = keyword_command_count(kKeywordChangePartId);
    // One block of kChangePartIdInfoWords words per command, sized after the commands are stored
    // and starting from zero.
    info_.assign(static_cast<size_t>(kChangePartIdInfoWords) * n, 0);
    init_change_part_id_(info_, n);
  }
  std::vector<int32_t> info_;
};
using ChangePartIdDeathTest = ChangePartId;

TEST_F(ChangePartId, CommandsActOnTheChangedRecords) {
  // Commands run in deck order on the records left by the one before. The first moves the
  // hexahedron from 1 to 2; the second moves it on to 3 together with the tetrahedron and counts
  // two. Part 2 is then empty, so the third counts none.
  change(5, 1, 2, 0, "First");
  change(6, 2, 3, 0);
  change(7, 2, 2, 0);
  change(8, 44, 1, 0);
  apply();
  EXPECT_EQ(tables_part(kHexl, 1), 3);
  EXPECT_EQ(tables_part(kTetl, 1), 3);
  // A block starts with ID, part from, part to, geometry and converted solids; the rebar count is
  // the sixth word. Blocks are ten words apart, so the second command's solid count is at 10 + 4.
  EXPECT_EQ(std::vector<int32_t>(info_.begin(), info_.begin() + 5),
            (std::vector<int32_t>{5, 1, 2, 0, 1}));
  EXPECT_EQ(info_[10 + 4], 2);  // the element moved by the first command, and the tetl
  EXPECT_EQ(info_[20 + 4], 0);
  EXPECT_EQ(info_[30 + 4], 0);  // unknown part from: nothing matches
  info_[5] = 4;                 // rebar count of the first command
  init_change_part_id_info_(info_, 4);
  // Flushed before the file is read, as the unit stays open.
  unit_flush(kUnitInfo);
  const std::string text = read_file("kestrom.info");
  EXPECT_NE(text.find("[ CHANGE PART ID ]\n\n"
                      "  TITLE                       First\n"
                      "  Command ID                  5\n"
                      "  Part from                   1\n"
                      "  Part to                     2\n"
                      "  Geometry ID                 0\n"
                      "  Converted solid elements    1\n"
                      "  Converted rebar elements    4\n\n"),
            std::string::npos)
      << text;
}

TEST_F(ChangePartId, EveryPartWithPartFromZero) {
  change(1, 0, 2, 0);
  apply();
  EXPECT_EQ(tables_part(kHexl, 1), 2);
  EXPECT_EQ(tables_part(kTetl, 1), 2);
  EXPECT_EQ(tables::int_word(kKeywordElementShell, 1, 2), 3);  // shells keep their part
  // The tetrahedron is already in part 2 but still counts as converted.
  EXPECT_EQ(info_[4], 2);
}

TEST_F(ChangePartIdDeathTest, Faults) {
  // An unknown part to stops the run, unlike an unknown part from, which merely matches nothing.
  EXPECT_STOP_SAYING(
      {
        change(1, 1, 9, 0);
        apply();
      },
      "Invalid part ID \\(9\\)");
  EXPECT_STOP_SAYING(
      {
        change(1, 1, 2, 4);
        apply();
      },
      "Invalid geometry ID \\(4\\)");
  // A corner without a NODE command stops before anything moves.
  EXPECT_STOP_SAYING(
      {
        element(kHexl, 9, 1, {10, 20, 50, 40, 70, 80, 110, 990});
        change(1, 1, 2, 0);
        apply();
      },
      "ELEMENT_SOLID(.*\n)*.*Invalid node ID \\(990\\)");
  // Node 990 is undefined here too, but the connectivity message is expected, so the prism's node
  // pattern is judged before its nodes are looked up.
  EXPECT_STOP_SAYING(
      {
        element(kPril, 9, 1, {10, 20, 50, 40, 70, 990, 0, 0});
        change(1, 1, 2, 0);
        apply();
      },
      "Bad nodal connectivity of element \\(9\\)");
}

}  // namespace
