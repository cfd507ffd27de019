// The crack list on class-array fixtures: a model built in-process whose
// material types are set to MMC afterwards (MMC decks are refused until the
// model exists), and the crack check on that list with fake point data.
#include "materials/damage/crack_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"

namespace {

// Element 1: the cube [1, 2]^3, element 2: the cube [0, 1]^3 (part 1,
// material 1); they share node 7 = (1, 1, 1), corner 1 of element 1 and
// corner 7 of element 2. Element 10: a linear tetrahedron of part 2
// (material 2) on nodes of its own.
constexpr const char* kDeck =
    "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n"
    "*MAT_JC\n1, 7850.0, 2.1e11, 0.3\n2.0e8, 0.0, 0.5\n"
    "*MAT_JC\n2, 7850.0, 2.1e11, 0.3\n2.0e8, 0.0, 0.5\n"
    "*PART\n\"cubes\"\n1, 1\n*PART\n\"tet\"\n2, 2\n*NODE\n"
    "1, 1.0, 1.0, 1.0\n2, 2.0, 1.0, 1.0\n3, 2.0, 2.0, 1.0\n4, 1.0, 2.0, 1.0\n"
    "5, 1.0, 1.0, 2.0\n6, 2.0, 1.0, 2.0\n7, 2.0, 2.0, 2.0\n8, 1.0, 2.0, 2.0\n"
    "11, 0.0, 0.0, 0.0\n12, 1.0, 0.0, 0.0\n13, 1.0, 1.0, 0.0\n14, 0.0, 1.0, 0.0\n"
    "15, 0.0, 0.0, 1.0\n16, 1.0, 0.0, 1.0\n18, 0.0, 1.0, 1.0\n"
    "21, 5.0, 0.0, 0.0\n22, 6.0, 0.0, 0.0\n23, 5.0, 1.0, 0.0\n24, 5.0, 0.0, 1.0\n"
    "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n2, 1, 11, 12, 13, 14, 15, 16, 1, 18\n"
    "*ELEMENT_LTET\n10, 2, 21, 22, 23, 24\n*END\n";

class CrackListTest : public BuildTest {
 protected:
  int32_t listed = 0, entries = 0;

  void SetUp() override {
    BuildTest::SetUp();
    build_deck(kDeck);
  }
  // Material types of materials 1 and 2, then the list in both modes as the
  // model build makes it.
  void build_list(int32_t type1, int32_t type2) {
    db_at(slot::ip_mat_type, 1) = type1;
    db_at(slot::ip_mat_type, 2) = type2;
    create_array(slot::ip_crack_idata, 100);
    init_crack_list_(listed, entries, 1);
    create_array(slot::ip_crack_ptr, int64_t{listed} + 1);
    create_array(slot::ip_crack_list, 4LL * entries);
    create_array(slot::ip_crack_flag, 2 * std::max<int64_t>(listed, ig(kLargestElementId)));
    init_crack_list_(listed, entries, 2);
  }
  std::vector<int32_t> ptr() const {
    const auto v = db_view(slot::ip_crack_ptr);
    return {v.data(), v.data() + listed + 1};
  }
  std::array<int32_t, 4> entry(int32_t j) const {
    std::array<int32_t, 4> r{};
    for (int32_t w = 0; w < 4; ++w) r[w] = db_at(slot::ip_crack_list, 4LL * (j - 1) + w + 1);
    return r;
  }
  // Internal index of element `id` of class cls.
  int32_t element(int32_t id, int32_t cls) const {
    for (int32_t e = 1; e <= solid_element_count(cls); ++e)
      if (element_i2u_(e, cls) == id) return e;
    return 0;
  }
  // Rank of internal node n among the listed nodes (1-based).
  int32_t rank_of(int32_t n) const {
    std::set<int32_t> nodes;
    std::array<int32_t, kMaxElementNodes> en{};
    for (int32_t cls : {kTetl, kHexl})
      for (int32_t e = 1; e <= solid_element_count(cls); ++e) {
        if (element_mat_type_(e, cls) != kCrackMaterialType) continue;
        element_nodes_(e, cls, en);
        for (int32_t k = 0; k < kClassCorners[cls]; ++k) nodes.insert(en[k]);
      }
    return static_cast<int32_t>(std::distance(nodes.begin(), nodes.find(n))) + 1;
  }
  int32_t shared_node() const {
    std::array<int32_t, kMaxElementNodes> en{};
    element_nodes_(element(1, kHexl), kHexl, en);
    return en[0];
  }
};

TEST_F(CrackListTest, WithoutMmcElementsNothingIsListed) {
  build_list(2, 2);
  EXPECT_EQ(listed, 0);
  EXPECT_EQ(entries, 0);
  EXPECT_EQ(db_at(slot::ip_crack_idata, 1), 0);
  EXPECT_EQ(ptr(), std::vector<int32_t>{1});
}

TEST_F(CrackListTest, SharedNodeListsBothCornersInReverseVisitingOrder) {
  build_list(kCrackMaterialType, 2);
  EXPECT_EQ(listed, 15);
  EXPECT_EQ(entries, 16);
  EXPECT_EQ(db_at(slot::ip_crack_idata, 1), 15);
  const std::vector<int32_t> p = ptr();
  const int32_t k = rank_of(shared_node());
  ASSERT_EQ(p[k] - p[k - 1], 2);
  const int32_t e1 = element(1, kHexl), e2 = element(2, kHexl);
  EXPECT_EQ(entry(p[k - 1]), (std::array<int32_t, 4>{e2, kHexl, 7, 0}));
  EXPECT_EQ(entry(p[k - 1] + 1), (std::array<int32_t, 4>{e1, kHexl, 1, 0}));
  // Every other listed node holds one entry.
  for (int32_t j = 1; j <= listed; ++j)
    if (j != k) EXPECT_EQ(p[j] - p[j - 1], 1) << j;
}

TEST_F(CrackListTest, LinearTetrahedronEntriesCarryPointOne) {
  build_list(2, kCrackMaterialType);
  EXPECT_EQ(listed, 4);
  EXPECT_EQ(ptr(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  const int32_t e = element(10, kTetl);
  for (int32_t j = 1; j <= 4; ++j) EXPECT_EQ(entry(j), (std::array<int32_t, 4>{e, kTetl, 1, 0}));
}

// Point 7 of element 2 (points at the corners of a cube here) is cracked
// under a stress whose largest principal direction is (1, -1, 0)/sqrt(2):
// the plane through it holds points 1, 3 and 5 too and has points on both sides. The point itself
// and the first two of the others get the crack flag, element 2 is flagged, and the entry of
// element 1 at the shared node gets the flag passed on.
TEST_F(CrackListTest, CheckFlagsPointsNearThePlaneAndPassesTheFlagOn) {
  build_list(kCrackMaterialType, 2);
  const int32_t e1 = element(1, kHexl), e2 = element(2, kHexl);
  std::set<std::tuple<int32_t, int32_t, int32_t>> flagged;
  CrackPointAccess access;
  access.damage = [e2](int32_t e, int32_t cls, int32_t p) {
    return e == e2 && cls == kHexl && p == 7 ? 1.0 : 0.5;
  };
  access.stress = [](int32_t, int32_t, int32_t, double* s) {
    std::fill(s, s + 6, 0.0);
    s[3] = -1.0;
  };
  // Point q at corner q of the cube [-1, 1]^3 in the corner order.
  access.position = [](int32_t, int32_t, int32_t q, double* x) {
    static constexpr double kCorner[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                             {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    std::copy(kCorner[q - 1], kCorner[q - 1] + 3, x);
  };
  access.set_crack_flag = [&](int32_t e, int32_t cls, int32_t p) { flagged.insert({e, cls, p}); };
  access.user_id = [](int32_t e, int32_t cls) { return element_i2u_(e, cls); };
  auto run = [&] {
    check_damage_and_set_crack_flag_1_(
        db_view(slot::ip_crack_idata).span(), db_view(slot::ip_crack_ptr).span(),
        db_view(slot::ip_crack_list).span(), db_view(slot::ip_crack_flag).span(), access);
  };
  run();
  const std::set<std::tuple<int32_t, int32_t, int32_t>> expected = {
      {e2, kHexl, 7}, {e2, kHexl, 1}, {e2, kHexl, 3}, {e1, kHexl, 1}};
  EXPECT_EQ(flagged, expected);
  EXPECT_EQ(db_at(slot::ip_crack_flag, 2LL * (2 - 1) + 1), 1);
  EXPECT_EQ(db_at(slot::ip_crack_flag, 2LL * (1 - 1) + 1), 0);
  flagged.clear();
  run();  // element 2 is flagged already
  EXPECT_TRUE(flagged.empty());
}

}  // namespace
