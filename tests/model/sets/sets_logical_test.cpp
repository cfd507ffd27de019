// Node selection by logical expression against set algebra on the nodes of
// three parts in a row of cubes, a geometry and a part set.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "model_tables.h"
#include "sets_test_support.h"

namespace {

using Nodes = std::set<int32_t>;

// std::set_intersection needs sorted input, which std::set gives; its output is sorted too, so
// inserting at r.end() is the right hint each time.
Nodes operator&(const Nodes& a, const Nodes& b) {
  Nodes r;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(r, r.end()));
  return r;
}
Nodes operator|(const Nodes& a, const Nodes& b) {
  Nodes r = a;
  r.insert(b.begin(), b.end());
  return r;
}
Nodes operator-(const Nodes& a, const Nodes& b) {
  Nodes r;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(r, r.end()));
  return r;
}

// Parts 1, 2, 3: cubes at x 0..1, 1..2, 2..3 (neighbours share four nodes);
// geometry 2: 1.5 <= x <= 2.5; part set 3: part 2.
class SetsLogical : public SetsMesh {
 protected:
  void SetUp() override {
    SetsMesh::SetUp();
    const int32_t m = material(1, 1, 1.0);
    for (int32_t id = 1; id <= 3; ++id) part(id, m);
    hex_block(3, 1, 1, 1.0, {0, 0, 0}, kIdentity, 1, 1, 1);
    // The block's elements go to parts 1, 2, 3 in x order.
    for (int32_t e = 0; e < 3; ++e) elements_[static_cast<size_t>(e)].part = e + 1;
    build();
    // Nodes lie on the planes x = 0, 1, 2 and 3, so the range 1.5 to 2.5 holds just the four nodes
    // at x = 2, shared by parts 2 and 3.
    geometry(2, kGeoBox, {{6, 1.5}, {7, -1}, {8, -1}, {9, 2.5}, {10, 2}, {11, 2}});
    db_expand(slot::ip_part_set_id, 2);
    db_expand(slot::ip_part_set_ptr, 3);
    db_expand(slot::ip_part_set_list, 2);
    // Part set 3 is record 1. Its members are the list entries from ptr[1] up to but not including
    // ptr[2], here entry 1 alone, which names part 2.
    db_at(slot::ip_part_set_id, 1) = 3;
    db_at(slot::ip_part_set_ptr, 1) = 1;
    db_at(slot::ip_part_set_ptr, 2) = 2;
    db_at(slot::ip_part_set_list, 1) = 2;
    keyword_command_count(kKeywordSetPart) = 1;
    for (int32_t p = 1; p <= 3; ++p)
      part_nodes_[p] = selected([&](std::vector<int32_t>& m) { mark_nodes_in_part_(p, m); });
    // Like the part nodes, this reference comes from marking the entity directly, so the tests
    // compare the expression evaluator with the plain selections.
    geometry_nodes_ = selected([&](std::vector<int32_t>& m) {
      int32_t id = 2;
      mark_nodes_in_geometry_(id, m, 0);
    });
  }
  void TearDown() override {
    // Drops the definition a test has pushed before the base class tears down the mesh.
    logical_definitions_().clear();
    SetsMesh::TearDown();
  }

  // Runs one marking call on a fresh mask and returns the IDs of the marked nodes as a set, so
  // comparisons do not depend on order.
  template <class F>
  Nodes selected(F&& mark) {
    std::vector<int32_t> mask = node_mask();
    mark(mask);
    const std::vector<int32_t> ids = marked_ids(mask);
    return {ids.begin(), ids.end()};
  }
  Nodes evaluate(const std::string& text) {
    return selected([&](std::vector<int32_t>& m) { mark_nodes_in_logical_expression_1_(text, m); });
  }

  Nodes part_nodes_[4];
  Nodes geometry_nodes_;
};

TEST_F(SetsLogical, ExpressionsEqualSetAlgebra) {
  const Nodes &p1 = part_nodes_[1], &p2 = part_nodes_[2], &p3 = part_nodes_[3];
  const Nodes& g2 = geometry_nodes_;
  const Nodes& ps3 = p2;
  // The sizes are checked first because empty reference sets would let many of the comparisons
  // below hold without proving anything.
  ASSERT_EQ(p1.size(), 8u);
  ASSERT_EQ((p1 & p2).size(), 4u);
  ASSERT_EQ(g2.size(), 4u);
  struct Case {
    const char* text;
    Nodes expected;
  };
  // && and || have equal rank and go from left to right, while + binds more loosely. P1 || P2 &&
  // P3 thus gives the 4 nodes at x = 2, but P1 + P2 && P3 gives 12: the 8 of part 1 and those 4.
  // The C++ operators rank differently, hence the parentheses in the expected sets.
  const Case cases[] = {
      {"P1", p1},
      {"P1 && G2", p1 & g2},
      {"P2 && G2", p2 & g2},
      {"P1 || P2 - PS3", (p1 | p2) - ps3},
      {"P1 && P2 || P3", (p1 & p2) | p3},
      {"P1 || P2 && P3", (p1 | p2) & p3},
      {"P1 + P2 && P3", p1 | (p2 & p3)},
      {"P1 - (P2 + P3)", p1 - (p2 | p3)},
      {"P1 - [P2 + P3]", p1 - (p2 | p3)},
      {"(P1 || P3) - (P2 && G2)", (p1 | p3) - (p2 & g2)},
      {"N1 + NS2", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(evaluate(c.text), c.expected) << c.text;
}

TEST_F(SetsLogical, DefinitionsByIdAndEntityTypeTen) {
  logical_definitions_().push_back({4, "P1 && P2"});
  std::vector<int32_t> mask = node_mask();
  mask[15] = 1;  // kept: resolution adds to the mask
  int32_t type = kEntityLogical, id = 4;
  mark_nodes_in_entity_(mask, type, id, kKeywordBcMotion);
  const std::vector<int32_t> ids = marked_ids(mask);
  Nodes expected = part_nodes_[1] & part_nodes_[2];
  expected.insert(nodes_[15].id);
  EXPECT_EQ(Nodes(ids.begin(), ids.end()), expected);
  // No definition has ID 5, and the caller keyword turns that into a stop. The pattern lets other
  // lines stand between the keyword name and the message.
  id = 5;
  EXPECT_STOP_SAYING(mark_nodes_in_entity_(mask, type, id, kKeywordBcMotion),
                     "BC_MOTION(.|\n)*Invalid logical expression ID");
}

TEST_F(SetsLogical, FullListStorageStops) {
  // Four lists of every node exceed the storage of four node counts once a
  // fifth list is made.
  EXPECT_STOP_SAYING(evaluate("G9 + P1 + P2 + P3 + P1 + P2 + P3 + P1 + P2 + P3 + P1 + P2"),
                     "Not enough memory allocated");
}

}  // namespace
