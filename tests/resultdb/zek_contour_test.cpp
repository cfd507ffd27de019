// The contour catalogue: the fixed list, the locations per material type,
// which contours a class enables, and the values read at a point.
#include "output/resultdb/zek_contour.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "resultdb_fixture.h"

namespace {

TEST(ZekContourTable, ListHasItsFixedOrder) {
  ZekContour contour;
  // An element count of 0 stands for an empty class: the list still comes back with its rows,
  // names and numbers filled in, but with nothing enabled, which the last loop relies on.
  const ContourList list = contour.getContourInfo(ElementObject{0}, MaterialObject{}, 0);
  EXPECT_EQ(list[0].kind, 1010);
  EXPECT_EQ(list[0].tensorType, 4001);
  EXPECT_STREQ(list[0].name, "Stress");
  EXPECT_EQ(list[1].tensorType, 4000);
  EXPECT_EQ(list[2].tensorType, 4003);
  EXPECT_STREQ(list[2].name, "Back Stress");
  EXPECT_EQ(list[3].tensorType, 4002);
  EXPECT_EQ(list[4].kind, 1008);
  EXPECT_EQ(list[4].attribute, 1);
  EXPECT_STREQ(list[4].name, "Effective plastic strain");
  EXPECT_EQ(list[8].attribute, 4);
  EXPECT_STREQ(list[8].name, "Damage");
  EXPECT_EQ(list[108].attribute, 82);
  EXPECT_STREQ(list[108].name, "Damage matrix");
  // Every contour number once; 20, 22 and 50 are not scalar contours.
  std::set<int32_t> seen;
  // Rows 0 to 3 hold the tensors, so the scalar numbers start at row 4. A number used twice would
  // collapse in the set, so its size counts distinct numbers rather than rows.
  for (int k = 4; k < kContourCount; ++k) seen.insert(list[k].attribute);
  EXPECT_EQ(seen.size(), 105u);
  for (int32_t a : {20, 22, 50}) EXPECT_EQ(seen.count(a), 0u);
  // An empty class enables nothing.
  for (const ContourHistory& c : list) EXPECT_FALSE(c.enabled);
}

TEST(ZekContourTable, Locations) {
  struct Case {
    int32_t attribute, type, offset;
  };
  // Each row is attribute, material type, expected offset. Offsets count from 0, and -1 means that
  // the type does not keep the contour. Types 5, 99 and -3 put attribute 1 at offset 0, so even a
  // negative type number gets an answer other than -1.
  const Case cases[] = {
      {1, 0, 0},    {1, 5, 0},    {1, 99, 0},   {1, -3, 0},  {3, 5, -1},  {1, 1, -1},
      {3, 1, 6},    {41, 1, 8},   {86, 2, 3},   {4, 2, 3},   {20, 6, 7},  {20, 33, 13},
      {20, 3, -1},  {42, 3, -1},  {3, 4, 0},    {1, 4, -1},  {1, 23, -1}, {7, 23, 13},
      {19, 23, 25}, {67, 28, 60}, {40, 29, 20}, {59, 68, 9}, {1, 11, 0},  {104, 64, 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZekContour::getHistoryOffset(c.attribute, c.type), c.offset)
        << c.attribute << " of type " << c.type;
  // Types 34, 51 and 60 keep the same contours at the same offsets.
  for (int32_t a = 1; a <= 108; ++a) {
    EXPECT_EQ(ZekContour::getHistoryOffset(a, 51), ZekContour::getHistoryOffset(a, 34)) << a;
    EXPECT_EQ(ZekContour::getHistoryOffset(a, 60), ZekContour::getHistoryOffset(a, 34)) << a;
  }
  // No type keeps "Damage spalling".
  for (int32_t t = 0; t <= 100; ++t) EXPECT_EQ(ZekContour::getHistoryOffset(42, t), -1) << t;
}

// Values at one point: history of 20 variables per point, point 1.
TEST(ZekContourTable, ValuesAtAPoint) {
  struct Case {
    const char* what;
    int32_t attribute, type, damageModel;
    std::vector<std::pair<int, double>> stored;  // offset, value
    float expected;
  };
  // The first row takes the larger of 0.2 and 0.7. In the second both parts are negative and the
  // result is clamped to 0; the 0.9 at offset 5 must not be read as damage. The negative
  // temperature row shows that the clamp does not extend to non-damage contours.
  const Case cases[] = {
      {"type-53 damage: larger of crushing and tensile", 4, 53, 0, {{3, 0.2}, {4, 0.7}}, 0.7f},
      {"type-53 damage, both negative", 4, 53, 0, {{3, -0.2}, {4, -0.7}, {5, 0.9}}, 0.0f},
      {"type-2 damage model 12: ductile and tensile", 4, 2, 12, {{3, 0.3}, {4, 0.6}}, 0.6f},
      {"type-2 damage model 2", 4, 2, 2, {{3, 0.8}, {4, 0.6}}, 0.8f},
      {"negative damage reads 0", 4, 2, 0, {{3, -0.5}}, 0.0f},
      {"negative temperature stays", 3, 2, 0, {{2, -5.0}}, -5.0f},
      {"tensile damage clamped", 41, 2, 0, {{4, -1.0}}, 0.0f},
      // A type that keeps damage but no ductile part: its damage under
      // damage model 12 is its own damage variable.
      {"type-6 damage under damage model 12", 4, 6, 12, {{14, 0.45}}, 0.45f},
      {"type-1 damage under damage model 2", 4, 1, 2, {{7, 0.3}, {8, 0.1}}, 0.3f},
      {"type-22 damage under damage model 12", 4, 22, 12, {{8, 0.2}, {9, 0.5}}, 0.5f},
      {"damage of a type without damage", 4, 4, 12, {{0, 0.9}}, 0.0f},
      {"plastic strain of a default type", 1, 5, 0, {{0, 0.125}}, 0.125f},
  };
  constexpr int32_t h = 20;
  for (const Case& c : cases) {
    // Three points of zeros surround the stored values, so a read from point 0 or point 2 returns
    // 0 and misses a nonzero expectation.
    std::vector<double> history(3 * h, 0.0);
    // The start counts from 1 and the point from 0: offset 3 at point 1 lands at index 4 + 3 + 20
    // = 27.
    for (auto [o, v] : c.stored) history[4 + o + 1 * h] = v;  // start 5, point 1
    EXPECT_FLOAT_EQ(
        ZekContour::getHistoryData(c.attribute, c.type, c.damageModel, 5, 1, h, history.data()),
        c.expected)
        << c.what;
  }
  // A non-damage contour the type does not keep reads the marker value.
  std::vector<double> history(40, 1.0);
  // The buffer is filled with 1.0, so a stray read would give 1 instead of the marker. Damage
  // differs: in the table above, a type without it reads 0.
  EXPECT_EQ(ZekContour::getHistoryData(61, 2, 0, 1, 0, 10, history.data()), -1.0e20f);
}

class ZekContourClass : public ResultDbTest {
 protected:
  ContourList list_of(int32_t elementType) {
    const FrameInfo f = frame_info(elementType);
    return ZekContour().getContourInfo(ElementObject{elementType}, MaterialObject{},
                                       f.elementCount);
  }
  static std::set<int32_t> enabled_scalars(const ContourList& list) {
    std::set<int32_t> s;
    for (int k = 4; k < kContourCount; ++k)
      if (list[k].enabled) s.insert(list[k].attribute);
    return s;
  }
  static int enabled_tensors(const ContourList& list) {
    int n = 0;
    for (int k = 0; k < 4; ++k) n += list[k].enabled ? 1 : 0;
    return n;
  }
};

TEST_F(ZekContourClass, WhatAClassEnables) {
  struct Case {
    const char* what;
    std::vector<int32_t> types;  // material type of each element's part
    std::vector<int32_t> fail;
    int tensors;
    std::set<int32_t> scalars;
  };
  // Eroded elements enable nothing, even when another element keeps the class alive: type 1 eroded
  // beside a live type 4 leaves attribute 3 alone. Live types add up, so type 2 beside type 4
  // enables the four tensors and the scalars of type 2, although type 4 on its own enables no
  // tensor.
  const Case cases[] = {
      {"only type 4", {4, 4}, {0, 0}, 0, {3}},
      {"only user materials", {11, 15}, {0, 0}, 4, {}},
      {"elastic", {1}, {0}, 4, {3, 4, 41}},
      {"elastic eroded", {1}, {1}, 0, {}},
      {"elastic eroded beside type 4", {1, 4}, {1, 0}, 0, {3}},
      {"plasticity beside type 4", {2, 4}, {0, 0}, 4, {1, 3, 4, 86, 41, 23}},
      {"default type", {5}, {0}, 4, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Material> mats;
    std::vector<Part> ps;
    std::vector<int32_t> partOf;
    // Each element gets a part and a material entry of its own, all numbered k + 1, so the types
    // of a row never share a part.
    for (size_t k = 0; k < c.types.size(); ++k) {
      mats.push_back({c.types[k]});
      ps.push_back({static_cast<int32_t>(k + 1), static_cast<int32_t>(k + 1)});
      partOf.push_back(static_cast<int32_t>(k + 1));
      layout(c.types[k], 30);
    }
    materials(mats);
    parts(ps);
    nodes(8);
    solids(2, partOf, c.fail);
    const ContourList list = list_of(kTypeHexl);
    EXPECT_EQ(enabled_tensors(list), c.tensors);
    EXPECT_EQ(enabled_scalars(list), c.scalars);
    // The list agrees with the single-contour question.
    for (int k = 4; k < kContourCount; ++k)
      EXPECT_EQ(list[k].enabled,
                ZekContour().containsHistory(ElementObject{kTypeHexl}, MaterialObject{},
                                             list[k].attribute, frame_info(kTypeHexl).elementCount))
          << list[k].attribute;
  }
}

}  // namespace
