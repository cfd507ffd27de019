// Element IDs, solid and shell tables, incidence, part element lists,
// groups, order changes and part-ID changes.
#include "tables_fixture.h"

namespace {

// Checks how solid and shell commands become the model tables: ID look-up, class tables, node
// incidence, part lists, groups and polynomial orders. A test writes a small deck into the keyword
// store through the fixture's helpers, runs the build sequence and compares arrays or the text of
// the info file. The deck must be complete before build_all, because the first tables are sized
// from the command counts taken there. The death tests go the same way but expect the build to
// stop with a given message.
class Elements : public TablesTest {
 public:
  // A 2 x 1 x 1 block of nodes 1..12 (x = 0, 1, 2) for the elements below.
  void block_nodes() {
    // IDs run through x first, then y, then z, so the node at (x, y, z) is 1 + x + 3y + 6z: (1, 1,
    // 0) is node 5 and (0, 0, 1) is node 7. The corner lists in the tests rely on this order.
    int32_t id = 1;
    for (double z : {0.0, 1.0})
      for (double y : {0.0, 1.0})
        for (double x : {0.0, 1.0, 2.0}) node(id++, x, y, z);
  }
  // Materials: 1 elastic (type 1), 2 rigid (type 4).
  void two_materials() { materials({{1, 1, 7850.0}, {2, 4, 7850.0}}); }
  // An element ID owns three words of a 1-based table: the internal index, then two class words.
  // ID 30 with w = 2 reads entry 3 * 29 + 2 = 89. The table ends at the largest element ID, so id
  // must lie between 1 and that.
  int32_t u2i(int32_t id, int w) { return db_at(slot::ip_element_u2i, 3LL * (id - 1) + w); }
  // cls is the class after any order change and e the index within that class, not the user ID.
  // The buffer gets the full node count of the class before element_nodes_ fills it.
  std::vector<int32_t> nodes_of(int32_t cls, int32_t e) {
    std::vector<int32_t> v(static_cast<size_t>(kClassNodes[cls]));
    element_nodes_(e, cls, v);
    return v;
  }
  // The unit is still open for writing, so buffered lines have to be flushed before the file is
  // read from disk.
  std::string info() {
    unit_flush(kUnitInfo);
    return read_file("kestrom.info");
  }
};
using ElementsDeathTest = Elements;

// Part comes before ID in the sort: element 10 has the smallest ID but sits in part 2, so it takes
// index 3 behind 20 and 30 of part 1. Records count in input order, which is why index 3 leads
// back to record 2.
TEST_F(Elements, SortedByPartThenId) {
  block_nodes();
  two_materials();
  part({2, 1}, 1);
  element(kHexl, 30, 1, {1, 2, 5, 4, 7, 8, 11, 10});
  element(kHexl, 10, 2, {2, 3, 6, 5, 8, 9, 12, 11});
  element(kHexl, 20, 1, {2, 3, 6, 5, 8, 9, 12, 11});
  build_all();
  EXPECT_EQ(ig(kLargestElementId), 30);
  EXPECT_EQ(ints(class_arrays(kHexl).i2u, 3), (std::vector<int32_t>{20, 30, 10}));
  EXPECT_EQ(ints(class_arrays(kHexl).pid, 3), (std::vector<int32_t>{1, 1, 2}));
  EXPECT_EQ(u2i(30, 1), 2);
  EXPECT_EQ(u2i(30, 2), kHexl);
  EXPECT_EQ(u2i(30, 3), kHexl);
  int32_t index, cls;
  element_u2i_(10, index, cls);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(cls, kHexl);
  int32_t record, record_class;
  element_i2k_(3, kHexl, record, record_class);
  EXPECT_EQ(record, 2);
  // Index 2 is element 30, which was entered first, so its nodes come from record 1.
  EXPECT_EQ(nodes_of(kHexl, 2), (std::vector<int32_t>{1, 2, 5, 4, 7, 8, 11, 10}));
  EXPECT_EQ(largest_part_, 2);
}

TEST_F(Elements, NodeRunListsShellFirstThenSolids) {
  block_nodes();
  two_materials();
  part({1}, 1);
  part({2}, 2);
  element(kHexl, 5, 1, {1, 2, 5, 4, 7, 8, 11, 10});
  element(kTetl, 6, 1, {1, 2, 4, 7});
  shell(9, 2, 1, 3, 9, 9);  // a triangle: three incidences
  build_all();
  // Twelve nodes need 13 pointers, the last one closing node 12's run. The stored values count
  // from 1 but the vector from 0, so ccon1[0] is where node 1 starts and ccon1[1] where node 2
  // starts.
  const auto ccon1 = ints(slot::ip_node_ccon1, 13);
  ASSERT_EQ(ccon1[1] - ccon1[0], 3);
  std::vector<int32_t> run;
  // An incidence is a pair of words, internal index and class. All three elements are the first of
  // their class, so only the class tells them apart.
  for (int32_t j = ccon1[0]; j < ccon1[1]; ++j)
    for (int w : {1, 2}) run.push_back(db_at(slot::ip_node_ccon2, 2LL * (j - 1) + w));
  EXPECT_EQ(run, (std::vector<int32_t>{1, kShell, 1, kHexl, 1, kTetl}));  // first entered last
  // The repeated node of the triangle counts once, which gives 15 incidences and an end pointer of
  // 16.
  EXPECT_EQ(ccon1[12], 8 + 4 + 3 + 1);
  EXPECT_EQ(ints(slot::ip_shell_i2u, 1), (std::vector<int32_t>{9}));
  EXPECT_EQ(ints(slot::ip_shell_node, 4), (std::vector<int32_t>{1, 3, 9, 9}));
  EXPECT_EQ(ints(slot::ip_shell_pid, 1), (std::vector<int32_t>{2}));
}

// The three shells share one part, so the ID alone decides their order.
TEST_F(Elements, ShellsNumberedByAscendingId) {
  block_nodes();
  two_materials();
  part({2}, 2);
  shell(30, 2, 1, 2, 5, 4);
  shell(10, 2, 2, 3, 6, 5);
  shell(20, 2, 7, 8, 11, 10);
  build_all();
  EXPECT_EQ(ints(slot::ip_shell_i2u, 3), (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(u2i(30, 1), 3);
  EXPECT_EQ(u2i(30, 2), kShell);
}

TEST_F(Elements, PartSegmentListsElementsFromTheEnd) {
  block_nodes();
  two_materials();
  part({1}, 1);
  part({2}, 1);  // no elements: an empty segment
  element(kTetl, 1, 1, {1, 2, 4, 7});
  element(kTetl, 2, 1, {2, 3, 5, 8});
  element(kHexl, 3, 1, {1, 2, 5, 4, 7, 8, 11, 10});
  build_all();
  // Part 1 owns entries 1 to 3. Part 2 starts and ends at 4, which is how a part without elements
  // shows.
  EXPECT_EQ(ints(slot::ip_part_eptr, 3), (std::vector<int32_t>{1, 4, 4}));
  // Read as pairs of index and class: (1, hexl), (2, tetl), (1, tetl), the reverse of class and
  // index order.
  EXPECT_EQ(ints(slot::ip_part_elist, 6), (std::vector<int32_t>{1, 2, 2, 1, 1, 1}));
}

TEST_F(Elements, GroupsWithAnEmptyClass) {
  block_nodes();
  two_materials();
  part({1, 2}, 1);
  element(kTetl, 1, 2, {1, 2, 4, 7});
  element(kTetl, 2, 1, {2, 3, 5, 8});
  element(kTetl, 3, 1, {3, 2, 6, 9});
  element(kPril, 4, 2, {1, 2, 4, 7, 8, 10, 0, 0});
  build_all();
  // Sorting puts elements 2 and 3 of part 1 at tetl indices 1 and 2, and element 1 of part 2 at
  // index 3, hence two groups.
  EXPECT_EQ(ig(kSolidGroupFirst), 2);
  EXPECT_EQ(ig(kSolidGroupFirst + 1), 0);
  EXPECT_EQ(ig(kSolidGroupFirst + 6), 1);
  // Rows of ten columns follow each other, so column c of row r is g[10 * (r - 1) + c - 1]. Row r
  // holds the first element of group r, and the row after the last group holds one past the end.
  // Two groups thus need three rows, or 30 words.
  const auto g = ints(slot::ip_solid_group, 30);
  // Column 1 (tetl): groups at 1 and 3, end 4; column 2 (hexl) empty; column 7 (pril).
  EXPECT_EQ((std::vector<int32_t>{g[0], g[10], g[20]}), (std::vector<int32_t>{1, 3, 4}));
  // A class without groups still gets its end entry, 1, so a walk from the first element to the
  // end does nothing.
  EXPECT_EQ(g[1], 1);
  EXPECT_EQ((std::vector<int32_t>{g[6], g[16]}), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(g[9], 1);
}

TEST_F(Elements, HistoryPositionsFollowTheMaterialType) {
  block_nodes();
  // Indexed by material type minus one. It has to be set before the build, and the fixture clears
  // it for every test.
  number_of_state_variables_[0] = 5;  // type 1
  materials({{1, 1, 7850.0}});
  part({1}, 1);
  part({2}, 0);  // no material: no history
  element(kHexl, 1, 1, {1, 2, 5, 4, 7, 8, 11, 10});
  element(kHexl, 2, 2, {2, 3, 6, 5, 8, 9, 12, 11});
  element(kHexl, 3, 1, {2, 3, 6, 5, 8, 9, 12, 11});
  build_all();
  // A hexl takes 5 * 8 = 40 history values. Elements 1 and 3 of part 1 sort first and start at 1
  // and 41; element 2 has no material and gets 0. The class total is 80.
  EXPECT_EQ(ints(class_arrays(kHexl).lochis, 3), (std::vector<int32_t>{1, 41, 0}));
  EXPECT_EQ(history_[kHexl - 1], 80);
}

TEST_F(Elements, TetlRaisedToTetqKeepsItsCorners) {
  block_nodes();
  two_materials();
  part({1}, 1);
  part({2}, 1);
  element(kTetl, 1, 1, {1, 2, 4, 7});
  element(kTetl, 2, 2, {2, 3, 5, 8});
  // Entity type 6 names a part. Only part 1 goes to order 2, so both a tetq and a tetl exist
  // afterwards.
  store(kKeywordChangePOrder, {6, 1, 2, 0}, {}, padded("", 80));
  build_all();
  EXPECT_EQ(ig(kSolidCountFirst + kTetl - 1), 1);
  EXPECT_EQ(ig(kSolidCountFirst + kTetq - 1), 1);
  EXPECT_EQ(u2i(1, 2), kTetq);
  EXPECT_EQ(u2i(1, 3), kTetq);
  // The command holds four corners only, so the six further nodes of the tetq read as 0.
  EXPECT_EQ(nodes_of(kTetq, 1), (std::vector<int32_t>{1, 2, 4, 7, 0, 0, 0, 0, 0, 0}));
  // With element 1 gone to the other class, element 2 becomes tetl index 1.
  EXPECT_EQ(nodes_of(kTetl, 1), (std::vector<int32_t>{2, 3, 5, 8}));
  const std::string expected =
      "[ CHANGE POLYNOMIAL ORDER ]\n\n"
      "  TITLE                      -no title-\n"  // a leading "-" takes the label's last column
      "  Entity type                 Part\n"
      "  Entity ID                   1\n"
      "  Polynomial order            2\n"
      "  Geometry ID                 0\n"
      "  Converted elements          1\n\n";
  EXPECT_NE(info().find(expected), std::string::npos) << info();
}

// Commands act in input order, each on the result of the one before, so swapping the store calls
// would change the outcome. Element 5, for example, becomes cubic with all parts and linear again
// with part 2.
TEST_F(Elements, OrderChangesByPartSetSetAndLaterCommands) {
  block_nodes();
  two_materials();
  part({1}, 1);
  part({2}, 1);
  element(kTetq, 1, 1, {1, 2, 4, 7, 3, 5, 6, 8, 9, 10});
  // Repeating one node is enough here: the build asks for node IDs that exist, not for a sensible
  // shape.
  element(kHexc, 2, 1, std::vector<int32_t>(64, 1));
  element(kTetl, 3, 2, {2, 3, 5, 8});
  element(kTetc, 4, 2, std::vector<int32_t>(20, 2));
  element(kHexl, 5, 2, {1, 2, 5, 4, 7, 8, 11, 10});
  // The set names elements 4 and 3; the 0 between them is passed over and not reported as an
  // unknown ID.
  store(kKeywordSetElement, {77, 4, 0, 3, -14378});
  store(kKeywordChangePOrder, {5, 77, 2, 0}, {}, padded("", 80));  // set: tetc stays, tetl -> tetq
  store(kKeywordChangePOrder, {100, 0, 3, 0}, {}, padded("all", 80));
  store(kKeywordChangePOrder, {6, 2, 1, 0}, {}, padded("", 80));  // hexl part 2 back to linear
  build_all();
  EXPECT_EQ(u2i(1, 2), kTetc);  // all parts, order 3
  EXPECT_EQ(u2i(2, 2), kHexc);  // cubic keeps its class
  EXPECT_EQ(u2i(3, 2), kTetl);  // order 2 by the set, 3 by all parts, 1 by part 2
  EXPECT_EQ(u2i(4, 2), kTetc);
  EXPECT_EQ(u2i(5, 2), kHexl);
  const std::string text = info();
  // The count is 2 although element 4 keeps its cubic class.
  EXPECT_NE(text.find("  Entity type                 Element set\n"
                      "  Entity ID                   77\n"
                      "  Polynomial order            2\n"
                      "  Geometry ID                 0\n"
                      "  Converted elements          2\n"),
            std::string::npos)
      << text;
  // Of the five elements, 2 and 4 are cubic already, so the count is 3.
  EXPECT_NE(text.find("  TITLE                       all\n"
                      "  Entity type                 ALL\n"
                      "  Entity ID                   0\n"
                      "  Polynomial order            3\n"
                      "  Geometry ID                 0\n"
                      "  Converted elements          3\n"),
            std::string::npos)
      << text;
}

TEST_F(Elements, PrismWrittenWithRepeatedNodesReadsSixCorners) {
  block_nodes();
  two_materials();
  part({1}, 1);
  // The record has eight node fields for six corners. Fields 5 and 6 repeat one node and 7 and 8
  // another, so the last two corners are 8 and 10. The group test writes its prism the other way,
  // with six nodes and two zeros.
  element(kPril, 1, 1, {1, 2, 4, 7, 8, 8, 10, 10});
  build_all();
  EXPECT_EQ(nodes_of(kPril, 1), (std::vector<int32_t>{1, 2, 4, 7, 8, 10}));
}

TEST_F(Elements, UnknownPartInCheckRunPutsEveryElementInPartOne) {
  block_nodes();
  two_materials();
  part({1}, 1);
  part({2}, 1);
  // With this flag set, the unknown part 99 raises the error flag and the build goes on. The
  // UnknownPart deck leaves the flag alone and stops.
  ig(kCheckRunFlag) = 1;
  element(kTetl, 1, 2, {1, 2, 4, 7});
  element(kTetl, 2, 99, {2, 3, 5, 8});
  build_all();
  EXPECT_EQ(ig(kInputErrorFlag), 2);
  // Element 1 names the valid part 2, yet it ends up in part 1 as well.
  EXPECT_EQ(ints(class_arrays(kTetl).pid, 2), (std::vector<int32_t>{1, 1}));
}

TEST_F(Elements, ElementIdJustBelowTheLimitIsAccepted) {
  element(kTetl, 499999999, 1, {1, 2, 3, 4});
  counts_from_directory();
  init_element_1_();
  EXPECT_EQ(ig(kLargestElementId), 499999999);
}

// fill is a plain function pointer, so the lambdas below cannot capture anything and reach the
// fixture through their argument. The helpers they call therefore have to be public.
struct BadDeck {
  const char* name;
  void (*fill)(Elements&);
  const char* pattern;
};
class BadElementDeathTest : public Elements, public ::testing::WithParamInterface<BadDeck> {};
// The common deck has nodes 1 to 12, part 1 elastic and part 2 rigid; fill adds the commands that
// must stop the build. The pattern is a regular expression, hence the escaped brackets and
// asterisks.
TEST_P(BadElementDeathTest, StopsWithItsMessage) {
  EXPECT_STOP_SAYING(
      {
        block_nodes();
        two_materials();
        part({1}, 1);
        part({2}, 2);
        GetParam().fill(*this);
        build_all();
      },
      GetParam().pattern);
}
INSTANTIATE_TEST_SUITE_P(
    Decks, BadElementDeathTest,
    ::testing::Values(BadDeck{"SolidIdAtLimit",
                              [](Elements& t) {
                                // The limit itself is refused, while 499,999,999 passes in the
                                // test above.
                                t.element(kHexl, 500000000, 1, {1, 2, 5, 4, 7, 8, 11, 10});
                              },
                              "Element ID must be below 500,000,000"},
                      BadDeck{"SolidIdZero",
                              [](Elements& t) {
                                t.element(kTetl, 0, 1, {1, 2, 4, 7});
                              },
                              "Invalid element ID"},
                      BadDeck{"ShellIdAtLimit",
                              [](Elements& t) { t.shell(500000000, 2, 1, 2, 5, 4); },
                              "ELEMENT_SHELL(.*\n)*.*Element ID must be below 500,000,000"},
                      BadDeck{"ShellIdNegative", [](Elements& t) { t.shell(-3, 2, 1, 2, 5, 4); },
                              "Invalid element ID"},
                      BadDeck{"DuplicatedSolidIds",
                              [](Elements& t) {
                                // The two solids differ in class, so the check has to cover the
                                // solid classes together.
                                t.element(kTetl, 12, 1, {1, 2, 4, 7});
                                t.element(kHexl, 12, 1, {1, 2, 5, 4, 7, 8, 11, 10});
                              },
                              " Error in command \\*ELEMENT_SOLID\n The model contains duplicated "
                              "element ID's \\(see kestrom.info\\)"},
                      BadDeck{"ShellIdOfASolid",
                              [](Elements& t) {
                                // Solids and shells share one ID table, so a shell cannot take the
                                // ID of a solid.
                                t.element(kTetl, 12, 1, {1, 2, 4, 7});
                                t.shell(12, 2, 1, 2, 5, 4);
                              },
                              "Multiply defined element ID's"},
                      BadDeck{"UnknownHexCorner",
                              [](Elements& t) {
                                t.element(kHexl, 1, 1, {1, 2, 5, 4, 7, 8, 11, 40});
                              },
                              "Invalid node ID \\(40\\)"},
                      BadDeck{"UnknownPrismCorner",
                              [](Elements& t) {
                                // For a prism the message names the element, 8, and not the node
                                // as for the hexl.
                                t.element(kPril, 8, 1, {1, 2, 4, 7, 8, 40, 0, 0});
                              },
                              "Bad nodal connectivity of element \\(8\\)"},
                      BadDeck{"UnknownMidNode",
                              [](Elements& t) {
                                // The four corners exist and only the tenth node is unknown, so
                                // the check has to reach past the corners.
                                t.element(kTetq, 1, 1, {1, 2, 4, 7, 3, 5, 6, 8, 9, 40});
                              },
                              "Invalid node ID \\(40\\)"},
                      BadDeck{"UnknownPart",
                              [](Elements& t) {
                                t.element(kTetl, 1, 5, {1, 2, 4, 7});
                              },
                              "Invalid part ID"},
                      BadDeck{"ShellOnElasticPart", [](Elements& t) { t.shell(3, 1, 1, 2, 5, 4); },
                              "Shell elements must be rigid"},
                      BadDeck{"ShellOnUnknownPart", [](Elements& t) { t.shell(3, 7, 1, 2, 5, 4); },
                              "Invalid part ID"},
                      BadDeck{"ShellUnknownNode", [](Elements& t) { t.shell(3, 2, 1, 2, 5, 44); },
                              "Invalid node ID"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Elements, DuplicatedIdsListedInTheInfoFile) {
  EXPECT_EXIT(
      {
        block_nodes();
        two_materials();
        part({1}, 1);
        for (int32_t id : {12, 3, 4, 5, 6, 7, 8, 9, 10, 11})
          for (int copy = 0; copy < 2; ++copy) element(kTetl, id, 1, {1, 2, 4, 7});
        build_all();
      },
      ::testing::ExitedWithCode(1), "");
  // The stop ends the death test's child process, so the report is read from the file it left on
  // disk.
  const std::string text = read_file("kestrom.info");
  EXPECT_NE(text.find("  Error: The model contains duplicated element ID's\n\n"
                      "  List of duplicated elements:\n"),
            std::string::npos)
      << text;
  // ID 12 was entered first, but the list comes out sorted: 3 to 10 as a range, 11 and 12 written
  // out.
  EXPECT_NE(text.find("3..10"), std::string::npos) << text;
  EXPECT_NE(text.find("11, 12"), std::string::npos) << text;
}

}  // namespace

namespace {

struct BadOrder {
  const char* name;
  std::vector<int32_t> command;  // entity type, entity ID, order, geometry
  const char* pattern;
};
class BadOrderDeathTest : public Elements, public ::testing::WithParamInterface<BadOrder> {};
// Set 77 names elements 1 and 5, but the deck has only element 1. ID 5 is above the largest ID and
// so has no entry in the look-up table.
TEST_P(BadOrderDeathTest, StopsBeforeAnyConversion) {
  EXPECT_STOP_SAYING(
      {
        block_nodes();
        two_materials();
        part({1}, 1);
        element(kTetl, 1, 1, {1, 2, 4, 7});
        store(kKeywordSetElement, {77, 1, 5, -14378});
        store(kKeywordChangePOrder, GetParam().command, {}, padded("", 80));
        build_all();
      },
      GetParam().pattern);
}
// Entity types 5, 6 and 7 are element set, part and part set. Each row departs from a valid
// command in one respect; the deck defines no part sets and no geometries, so set 3 and geometry
// 12 are unknown, while geometry 0 asks for none.
INSTANTIATE_TEST_SUITE_P(
    Commands, BadOrderDeathTest,
    ::testing::Values(
        BadOrder{"Order", {6, 1, 4, 0}, "CHANGE_P-ORDER(.*\n)*.*Invalid polynomial order"},
        BadOrder{"EntityType", {9, 1, 2, 0}, "Invalid entity type"},
        BadOrder{"PartSet", {7, 3, 2, 0}, "Invalid part set ID"},
        BadOrder{"Part", {6, 8, 2, 0}, "Invalid part ID \\(8\\)"},
        BadOrder{"Geometry", {6, 1, 2, 12}, "Invalid geometry ID \\(12\\)"},
        BadOrder{"ElementSet", {5, 78, 2, 0}, "Invalid element set ID \\(78\\)"},
        BadOrder{"ElementInSet", {5, 77, 2, 0}, "Invalid element ID \\(5\\)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
