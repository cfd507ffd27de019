// "OUTPUT_ELEMENT" and "OUTPUT_NODE": the two passes, their lists and their
// messages.
#include "masses_fixture.h"

using namespace masses_test;

namespace {

// Checks how output commands become the lists of elements and nodes to be written. The helpers
// store commands in the keyword tables; pass 1 of each init function counts the entries, the lists
// are expanded to those counts, and pass 2 fills them. The counts and lists live in the global
// stores, so the order of these steps matters. The parameterised cases at the end run pass 1 alone
// on bad commands and expect the run to stop with a message.
class OutputTest : public MassesTest {
 public:
  // The third word, which carries the curve in a node command, stays 0 here. A nonzero transform
  // selects an include transformation record.
  void output_element(int32_t type, int32_t id, int32_t transform = 0) {
    store(kKeywordOutputElement, {type, id, 0, transform});
  }
  void output_node(int32_t type, int32_t id, int32_t curve = 0, int32_t transform = 0) {
    store(kKeywordOutputNode, {type, id, curve, transform});
  }
  // Both passes with the lists created between them, as the build does.
  void run_both() {
    // Pass 1 must come first because the sizes below are read from the counts it sets.
    init_output_element_(1);
    init_output_node_(1);
    // Two words per entry, the element number and its type, so 4 entries need 8 words.
    db_expand(slot::ip_output_element, 2LL * ig(kOutputElementCount));
    db_expand(slot::ip_output_inode, ig(kOutputNodeCount));
    if (ig(kNodeMotionExportCount) != 0)
      db_expand(slot::ip_node_icurve, 2LL * ig(kNodeMotionExportCount));
    init_output_element_(2);
    init_output_node_(2);
  }
  // Store positions count from 1, hence j runs from 1 to n inclusive.
  static std::vector<int32_t> ints(slot::I s, int64_t n) {
    std::vector<int32_t> v;
    for (int64_t j = 1; j <= n; ++j) v.push_back(db_at(s, j));
    return v;
  }
};

// Elements keep command order and set order: 2, then 3 and 1 from set 8, then 2 again, giving 1 +
// 2 + 1 = 4 entries.
TEST_F(OutputTest, ElementSelectedTwiceIsListedTwice) {
  block(kHexl, 3, 1, 1);
  set_command(kKeywordSetElement, 8, {3, 1});
  build();
  output_element(4, 2);
  output_element(5, 8);
  output_element(4, 2);
  run_both();
  ASSERT_EQ(ig(kOutputElementCount), 4);
  EXPECT_EQ(ints(slot::ip_output_element, 8),
            (std::vector<int32_t>{2, kHexl, 3, kHexl, 1, kHexl, 2, kHexl}));
}

// Unlike elements, nodes are merged: 5 and 8 by ID plus 7, 2, 5 from the set leave four. The later
// command decides the curve, so node 2 ends with 6.
TEST_F(OutputTest, NodesOnceAscendingWithTheirLastCurve) {
  block(kHexl, 1, 1, 1);
  node_set(4, {7, 2, 5});
  build();
  output_node(0, 5, 9);
  output_node(0, 8);
  output_node(1, 4, 0);  // node 5 loses its curve, stays listed
  output_node(0, 2, 6);
  run_both();
  ASSERT_EQ(ig(kOutputNodeCount), 4);
  EXPECT_EQ(ints(slot::ip_output_inode, 4), (std::vector<int32_t>{2, 5, 7, 8}));
  ASSERT_EQ(ig(kNodeMotionExportCount), 1);
  EXPECT_EQ(ints(slot::ip_node_icurve, 2), (std::vector<int32_t>{2, 6}));
}

TEST_F(OutputTest, IncludeOffsetsApplyToElementAndNodeIds) {
  block(kHexl, 3, 1, 1);
  build();
  // The first word is added to node IDs and the second to element IDs: node 1 becomes 1 + 4 = 5,
  // element 1 becomes 1 + 2 = 3.
  const int32_t words[kIncludeTransformWords] = {4, 2, 0, 0, 0, 0};
  set_include_transform_record_(1, words);
  output_element(4, 1, 1);
  output_node(0, 1, 0, 1);
  run_both();
  EXPECT_EQ(ints(slot::ip_output_element, 2), (std::vector<int32_t>{3, kHexl}));
  EXPECT_EQ(ints(slot::ip_output_inode, 1), (std::vector<int32_t>{5}));
}

TEST_F(OutputTest, PassTwoLeavesTheListsAfterARecordedError) {
  block(kHexl, 1, 1, 1);
  build();
  output_element(4, 1);
  output_node(0, 3, 2);
  init_output_element_(1);
  init_output_node_(1);
  EXPECT_EQ(ig(kOutputElementCount), 1);
  EXPECT_EQ(ig(kOutputNodeCount), 1);
  // The lists are expanded by hand, since the error flag has to be raised between the passes.
  db_expand(slot::ip_output_element, 2);
  db_expand(slot::ip_output_inode, 1);
  db_expand(slot::ip_node_icurve, 2);
  ig(kInputErrorFlag) = 1;
  init_output_element_(2);
  init_output_node_(2);
  EXPECT_EQ(ints(slot::ip_output_element, 2), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(ints(slot::ip_output_inode, 1), (std::vector<int32_t>{0}));
  EXPECT_EQ(ints(slot::ip_node_icurve, 2), (std::vector<int32_t>{0, 0}));
}

// One bad command; element chooses which of the two pass 1 functions receives it.
struct OutputFault {
  const char* name;
  bool element;
  int32_t type, id;
  const char* text;
};
class OutputMessage : public OutputTest, public ::testing::WithParamInterface<OutputFault> {};

TEST_P(OutputMessage, StopsTheRun) {
  const OutputFault f = GetParam();
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  block(kHexl, 1, 1, 1);
  build();
  if (f.element) {
    output_element(f.type, f.id);
    EXPECT_STOP_SAYING(init_output_element_(1), f.text);
  } else {
    output_node(f.type, f.id);
    EXPECT_STOP_SAYING(init_output_node_(1), f.text);
  }
}

// The single cube has element 1 and nodes 1 to 8, so element 2 and node 99 do not exist. The last
// argument turns each name into the test's suffix, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Faults, OutputMessage,
    ::testing::Values(OutputFault{"element", true, 4, 2, "Invalid element ID"},
                      OutputFault{"negative_element", true, 4, -1, "Invalid element ID"},
                      OutputFault{"element_set", true, 5, 3, "Invalid element set ID"},
                      OutputFault{"element_type", true, 6, 1, "Invalid entity type"},
                      OutputFault{"node", false, 0, 99, "Invalid node ID"},
                      OutputFault{"node_set", false, 1, 3, "Invalid node set ID"},
                      OutputFault{"node_type", false, 4, 1, "Invalid entity type"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
