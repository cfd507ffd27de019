// Late set-up data of split nodes on built models: crack-tip flags at the
// front of a slit, threshold increments, constraint weights of a 9-node face
// over a 4-node partner, the face orders across a mixed-order split edge and
// the cohesive data of faces owned by cohesive materials.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "model/build/build_placeholders.h"
#include "model/build/build_test_support.h"
#include "split_invariants.h"
#include "split_mesh_deck.h"

namespace {

using split_check::rec;

class SplitSurface : public BuildTest {
 protected:
  void build(const SplitDeck& deck) {
    read_deck_text(deck.str());
    run_build_to_initial_states();
  }
  // The split node at the place; 0 when none.
  int32_t split_at(double x, double y, double z) {
    for (int32_t s = 1; s <= ig(kSplitRecordCount); ++s) {
      const int32_t n = rec(split_check::first(s), 1);
      if (std::abs(db_at(slot::ip_node_coord, 3LL * n - 2) - x) < 1e-9 &&
          std::abs(db_at(slot::ip_node_coord, 3LL * n - 1) - y) < 1e-9 &&
          std::abs(db_at(slot::ip_node_coord, 3LL * n) - z) < 1e-9)
        return s;
    }
    return 0;
  }
  // The copy of split node s owned by an element of class cls.
  int32_t copy_in_class(int32_t s, int32_t cls) {
    for (int32_t r = split_check::first(s); r < split_check::end(s); ++r)
      if (rec(r, 5) == cls) return rec(r, 1);
    return 0;
  }
};

TEST_F(SplitSurface, TheFrontOfASlitGetsTheCrackTipFlag) {
  // Two layers of two hexahedra; the lower two have nodes of their own on the
  // slit x = 1 below z = 1, and all four share the front nodes (1, y, 1).
  SplitDeck deck;
  deck.split_increment = 0.25;
  auto id = [](int32_t i, int32_t j, int32_t k) { return 1 + i + 3 * (j + 2 * k); };
  for (int32_t k = 0; k <= 2; ++k)
    for (int32_t j = 0; j <= 1; ++j)
      for (int32_t i = 0; i <= 2; ++i) deck.node(id(i, j, k), i, j, k);
  deck.node(100, 1.0, 0.0, 0.0);
  deck.node(101, 1.0, 1.0, 0.0);
  int32_t e = 1;
  for (int32_t k = 0; k < 2; ++k)
    for (int32_t i = 0; i < 2; ++i) {
      std::vector<int32_t> n = {id(i, 0, k),         id(i + 1, 0, k), id(i + 1, 1, k),
                                id(i, 1, k),         id(i, 0, k + 1), id(i + 1, 0, k + 1),
                                id(i + 1, 1, k + 1), id(i, 1, k + 1)};
      if (k == 0 && i == 1) n[0] = 100, n[3] = 101;
      deck.hexahedron(e++, 1, n);
    }
  build(deck);
  EXPECT_EQ(split_check::violations(), "");
  struct Row {
    double x, y, z;
    int32_t records, flag;
  } rows[] = {{1, 0, 1, 4, 1}, {1, 1, 1, 4, 1}, {0, 0, 1, 2, 0}, {1, 0, 2, 2, 0}, {2, 1, 1, 2, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.x << " " << row.y << " " << row.z);
    const int32_t s = split_at(row.x, row.y, row.z);
    ASSERT_NE(s, 0);
    EXPECT_EQ(split_check::end(s) - split_check::first(s), row.records);
    for (int32_t r = split_check::first(s); r < split_check::end(s); ++r)
      EXPECT_EQ(rec(r, 10), row.flag);
    EXPECT_EQ(db_at(slot::ip_split_rdata, 15LL * (s - 1) + 14), 0.25);
  }
}

TEST_F(SplitSurface, ANineNodeFaceOverAFourNodePartnerGetsItsWeightRows) {
  SplitDeck deck;
  deck.cube(4, "ELEMENT_QHEX", 1, 1, 0.0, 0.0, 0.0);
  deck.cube(2, "ELEMENT_SOLID", 2, 1, 1.0, 0.0, 0.0);
  build(deck);
  ASSERT_EQ(ig(kSplitRecordCount), 4);
  int32_t quadratic = 0, linear = 0;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    const int32_t g = db_at(slot::ip_split_face_neigh, f);
    if (g == 0) continue;
    const int32_t type = db_at(slot::ip_face_1, 6LL * (f - 1) + 5);
    if (type == 2) {
      ++linear;
      continue;
    }
    ASSERT_EQ(type, 4);
    ++quadratic;
    const int32_t first = db_at(slot::ip_face_4, f);
    ASSERT_EQ(db_at(slot::ip_face_4, f + 1) - first, 5);
    for (int32_t k = 1; k <= 5; ++k) {
      const int32_t node = db_at(slot::ip_face_5, first + k - 1);
      const int32_t start = db_at(slot::ip_icon1, node);
      const std::vector<double> expected =
          k <= 4 ? std::vector<double>{0.0, 0.5, 0.5}
                 : std::vector<double>{0.0, 0.25, 0.25, 0.25, 0.25, 0.0, 0.0, 0.0, 0.0};
      for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(db_at(slot::ip_rcon2, start + static_cast<int64_t>(i)), expected[i])
            << "node " << k << " entry " << i;
    }
  }
  EXPECT_EQ(quadratic, 1);
  EXPECT_EQ(linear, 1);
  // An edge of the linear side between two split nodes sees the quadratic face.
  const int32_t a = copy_in_class(split_at(1, 0, 0), 2), b = copy_in_class(split_at(1, 1, 0), 2);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  int32_t low = 1, high = 1;
  node_splitting_edge_order_(a, b, low, high);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 2);
  const int32_t plain = node_u2i_(1, 0);
  low = high = 1;
  node_splitting_edge_order_(plain, a, low, high);
  EXPECT_EQ(high, 1) << "an end node that is no copy leaves the orders";
}

TEST_F(SplitSurface, CohesiveDataComeFromEachFacesOwnOwner) {
  SplitDeck deck;
  deck.block(2, 1, 1, 1.0, [](int32_t e) { return e == 2 ? 3 : 1; });
  deck.more_materials = "*MAT_JC\n\"other\"\n3, 7850.0, 2.1e11, 0.3, 10\n" + std::string(kJcCard) +
                        "*PART\n\"other\"\n3, 3\n";
  build(deck);
  ASSERT_EQ(ig(kSplitRecordCount), 4);
  EXPECT_EQ(ig(kCohesiveSoftening), 0);
  // The first material becomes a cohesive type 21 material.
  const int32_t m = element_mat_id_(1, 2);
  db_at(slot::ip_mat_type, m) = 21;
  db_at(slot::ip_mat_parm, 200LL * (m - 1) + 12) = 3.0e6;
  db_at(slot::ip_mat_parm, 200LL * (m - 1) + 83) = 150.0;
  init_node_splitting_csoft_();
  EXPECT_EQ(ig(kCohesiveSoftening), 1);
  int32_t with_law = 0, without = 0;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    if (db_at(slot::ip_split_face_neigh, f) == 0) continue;
    int32_t part = 0;
    get_face_part_(f, part);
    const double energy = db_at(slot::ip_split_csoft, 5LL * (f - 1) + 1);
    const double strength = db_at(slot::ip_split_csoft, 5LL * (f - 1) + 2);
    if (element_mat_id_(db_at(slot::ip_face_3, 2LL * db_at(slot::ip_face_2, f) - 1), 2) == m) {
      ++with_law;
      EXPECT_EQ(energy, 150.0);
      EXPECT_EQ(strength, 3.0e6);
    } else {
      ++without;
      EXPECT_EQ(energy, 0.0);
      EXPECT_EQ(strength, 0.0);
    }
  }
  EXPECT_EQ(with_law, 1);
  EXPECT_EQ(without, 1);
}

}  // namespace
